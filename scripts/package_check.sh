#!/bin/sh
# Checks the Debian packages from end to end on one Debian release, as root, on demand (it
# downloads from Debian's archive and takes minutes, so the tests do not run it):
#
#   sh scripts/package_check.sh [RELEASE]      RELEASE: 12 (bookworm, the default) or 13 (trixie)
#
#   1. builds them with dpkg-buildpackage from a clean checkout of HEAD (uncommitted changes
#      are not in it) inside a build root of that release, made with debootstrap and holding
#      build-essential, debhelper, the Build-Depends and lintian: packages built on one release
#      need not install on another (library packages are renamed between them). lintian runs
#      there and must find neither an error nor a warning;
#   2. makes a fresh root of the same release, installs the packages' dependencies there but
#      the CJK font, and checks that the root has no font for Traditional Chinese;
#   3. installs the packages with apt, and checks that the font came with them
#      (fc-list :lang=zh-tw);
#   4. runs `zul -service` there against the reference update server on 127.0.0.1 and checks
#      that it asked for the address, sent the update and logged under /var/log/tovira-zul;
#      then runs the desktop program once as a user and checks its log under ~/.local/state,
#      and checks that its main window, drawn on a private Xvfb display, differs from the same
#      window drawn while fontconfig hides every font for Traditional Chinese (empty boxes for
#      each character);
#   5. boots a copy of the root as a container and checks there the service under the packaged
#      unit and every kind of task it runs (scripts/unit_check.sh);
#   6. purges the packages with what only they needed (the font) and checks that nothing of
#      them is left: the root's file list equals the one from before the install, apart from
#      the package manager's own records and the test user's home folder.
#
# Every phase prints how long it took. Work folder: build/package-check (ZUL_PACKAGE_CHECK_DIR);
# its cache folder keeps, for each release, the tarballs of the minimal and the build root and
# the packages downloaded, so that a second run fetches only what changed. debootstrap takes
# its own default mirror; ZUL_DEBIAN_MIRROR names another.
set -eu
cd "$(dirname "$0")/.."
top="$(pwd)"

release="${1:-12}"
case "$release" in
  12) suite=bookworm ;;
  13) suite=trixie ;;
  *) echo "usage: $0 [12|13]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  echo "Run this script as root: it installs packages, makes chroots and mounts /proc in them." >&2
  exit 1
fi

work="${ZUL_PACKAGE_CHECK_DIR:-$top/build/package-check}"
cache="$work/cache"
minbase_tarball="$cache/debian$release-minbase.tar.zst"
build_tarball="$cache/debian$release-build.tar.zst"
apt_cache="$cache/debian$release-apt"
build_root="$work/debian$release/build-root"
root="$work/debian$release/root"
out="$work/debian$release/out"
started=$(date +%s)
phase_start=""

phase() {
  now=$(date +%s)
  [ -z "$phase_start" ] || echo "   ($((now - phase_start)) s)"
  phase_start=$now
  echo "== $*"
}

fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}

unmount_proc() {
  if mountpoint -q "$1/proc" 2>/dev/null; then umount "$1/proc"; fi
}

refserver_pid=""
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  [ -z "$refserver_pid" ] || kill "$refserver_pid" 2>/dev/null || true
  unmount_proc "$build_root"
  unmount_proc "$root"
}
trap cleanup EXIT INT TERM

chroot_in() {
  dir="$1"
  shift
  chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root \
    DEBIAN_FRONTEND=noninteractive "$@"
}
in_root() { chroot_in "$root" "$@"; }

# The minimal root of the release, unpacked from its tarball (made by debootstrap once) into a
# fresh folder, with /proc mounted and the host's resolver.
fresh_root() {
  dir="$1"
  unmount_proc "$dir"
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -C "$dir" -I zstd -xf "${2:-$minbase_tarball}"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  mount -t proc proc "$dir/proc"
  # Nothing that a package installs is started in the root.
  printf '#!/bin/sh\nexit 101\n' > "$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
}

make_minbase_tarball() {
  [ ! -f "$minbase_tarball" ] || return 0
  # In the release's own folder, so that checks of two releases can run at the same time.
  new_root="$work/debian$release/root.new"
  rm -rf "$new_root"
  mkdir -p "$work/debian$release"
  # shellcheck disable=SC2086
  debootstrap --variant=minbase "$suite" "$new_root" ${ZUL_DEBIAN_MIRROR:-} \
    > "$cache/debootstrap-$release.log" 2>&1 ||
    { tail -20 "$cache/debootstrap-$release.log"; fail "debootstrap $suite"; }
  rm -rf "$new_root/var/cache/apt/archives/"*.deb
  tar -C "$new_root" -I "zstd -T0" -cf "$minbase_tarball.tmp" . &&
    mv "$minbase_tarball.tmp" "$minbase_tarball"
  rm -rf "$new_root"
}

# The committed tree, as dpkg-buildpackage finds it in the build root.
source_tree() {
  mkdir -p "$build_root/build/tovira-zul"
  git archive HEAD | tar -x -C "$build_root/build/tovira-zul"
}

# apt-get in the chroot $1 (apt-get install or build-dep, logged to $2), with the packages that
# earlier runs downloaded; what it fetches is kept for the next run.
apt_get() {
  dir="$1"
  log="$2"
  shift 2
  mkdir -p "$apt_cache"
  link_debs "$apt_cache" "$dir/var/cache/apt/archives"
  chroot_in "$dir" apt-get -y -qq --no-install-recommends "$@" > "$log" 2>&1 ||
    { tail -20 "$log"; fail "apt-get $* (log: $log)"; }
  link_debs "$dir/var/cache/apt/archives" "$apt_cache"
}

# Hard links in folder $2 to the packages of folder $1 that $2 lacks.
link_debs() {
  for deb in "$1"/*.deb; do
    [ -e "$deb" ] || continue
    [ -e "$2/${deb##*/}" ] || ln "$deb" "$2/${deb##*/}"
  done
}

# ---------------------------------------------------------------------------------------------
phase "tools on this machine"
export DEBIAN_FRONTEND=noninteractive
# The roots and their tarballs, the reference update server, the display with its picture tools,
# and the booted container of the unit check.
need="debootstrap zstd git python3 xvfb xdotool x11-utils imagemagick systemd-container"
missing=""
for p in $need; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# shellcheck disable=SC2086
[ -z "$missing" ] || { apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing; }
mkdir -p "$cache"
rm -rf "$out"
mkdir -p "$out"

# ---------------------------------------------------------------------------------------------
phase "a Debian $release ($suite) build root"
make_minbase_tarball
if [ -f "$build_tarball" ]; then
  fresh_root "$build_root" "$build_tarball"
  source_tree
else
  fresh_root "$build_root"
  source_tree
  chroot_in "$build_root" apt-get update -qq
  apt_get "$build_root" "$out/build-root.log" install build-essential debhelper lintian
fi
# A tarball made before the Build-Depends last changed lacks what was added since.
if ! chroot_in "$build_root" sh -c 'cd /build/tovira-zul && dpkg-checkbuilddeps' > /dev/null 2>&1
then
  [ ! -f "$build_tarball" ] || chroot_in "$build_root" apt-get update -qq
  apt_get "$build_root" "$out/build-deps.log" build-dep /build/tovira-zul
  unmount_proc "$build_root"
  rm -rf "$build_root/var/cache/apt/archives/"*.deb
  tar -C "$build_root" --exclude=./build -I "zstd -T0" -cf "$build_tarball.tmp" . &&
    mv "$build_tarball.tmp" "$build_tarball"
  mount -t proc proc "$build_root/proc"
fi

# ---------------------------------------------------------------------------------------------
phase "build the packages from a clean checkout of $(git rev-parse --short HEAD)"
chroot_in "$build_root" DEB_BUILD_OPTIONS="parallel=8" \
  sh -c 'cd /build/tovira-zul && dpkg-buildpackage -b -us -uc' > "$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log"; fail "dpkg-buildpackage (log: $out/build.log)"; }
cp "$build_root/build/"*.deb "$build_root/build/"*.changes "$build_root/build/"*.buildinfo "$out/"
# The two packages a user installs (the debug symbols' package is left out).
packages="$(cd "$out" && ls tovira-zul_*.deb tovira-zul-service_*.deb)"
echo "$packages"
echo "Static-Built-Using: $(dpkg-deb -f "$out/$(echo "$packages" | grep service)" \
                            Static-Built-Using)"

# ---------------------------------------------------------------------------------------------
phase "lintian"
# As a user: lintian warns when it runs with root's rights.
chroot --userspec=nobody:nogroup "$build_root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
  HOME=/tmp sh -c 'lintian --fail-on error,warning --display-info /build/*.changes' \
  > "$out/lintian.txt" 2>&1 || { cat "$out/lintian.txt"; fail "lintian found errors or warnings"; }
cat "$out/lintian.txt"
echo "lintian $(chroot_in "$build_root" dpkg-query -W -f='${Version}' lintian):" \
     "$(grep -c '^E:' "$out/lintian.txt" || true) errors," \
     "$(grep -c '^W:' "$out/lintian.txt" || true) warnings"
unmount_proc "$build_root"
rm -rf "$build_root"

# ---------------------------------------------------------------------------------------------
phase "a fresh Debian $release root with the packages' dependencies, but no CJK font"
fresh_root "$root"
in_root useradd --create-home tester
mkdir -p "$root/tmp/debs"
for deb in $packages; do cp "$out/$deb" "$root/tmp/debs/"; done
# The first of each dependency's alternatives; the font is left to the packages themselves.
deps="$(for deb in $packages; do dpkg-deb -f "$out/$deb" Depends; echo ,; done |
        tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep -v '^$' |
        grep -v -e '^tovira-zul' -e '^fonts-' | sort -u | tr '\n' ' ')"
echo "Depends: $deps"
in_root apt-get update -qq
# shellcheck disable=SC2086
apt_get "$root" "$out/deps.log" install $deps
[ -z "$(in_root fc-list :lang=zh-tw)" ] ||
  fail "the root has a font for Traditional Chinese already"
echo "fc-list :lang=zh-tw: (nothing)"

# The package manager's own records and the user's home change by design; everything else must
# come back as it was.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./home -o -path ./var/cache \
      -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/log/apt \) -prune -o -print |
   grep -v -e '^./var/log/dpkg.log$' -e '^./var/log/alternatives.log$' -e '^./etc/ld.so.cache$' |
   sort)
}
snapshot > "$out/files.before"

# ---------------------------------------------------------------------------------------------
phase "install with apt"
debs="$(for deb in $packages; do printf '/tmp/debs/%s ' "$deb"; done)"
# shellcheck disable=SC2086
apt_get "$root" "$out/install.log" install $debs
for f in /usr/bin/zul /usr/bin/zul-reg /usr/share/man/man1/zul.1.gz \
         /usr/share/applications/com.tovira.Zul.desktop \
         /usr/share/icons/hicolor/48x48/apps/tovira-zul.png; do
  [ -e "$root$f" ] || fail "$f is not installed"
done
cjk_fonts="$(in_root fc-list :lang=zh-tw)"
[ -n "$cjk_fonts" ] || fail "no font for Traditional Chinese came with the packages"
echo "fc-list :lang=zh-tw:"; echo "$cjk_fonts" | sed 's/^/   /'

# ---------------------------------------------------------------------------------------------
phase "run the service against the reference update server on 127.0.0.1"
python3 tools/refserver/zul_refserver.py --port 0 --accounts tools/refserver/demo_accounts.json \
  --log "$out/refserver.log" > "$out/refserver.out" 2>&1 &
refserver_pid=$!
rm -f "$out/refserver.log"
for _ in $(seq 50); do grep -q '^listening' "$out/refserver.out" 2>/dev/null && break; sleep 0.1; done
port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$out/refserver.out")"
[ -n "$port" ] || fail "the reference update server did not start: $(cat "$out/refserver.out")"
server="http://127.0.0.1:$port"

# The account of the demo, in the machine store (root's) and in the test user's store.
store_account() {
  "$@" set UpdateServer sz "$server"
  "$@" set Username sz demo@example.com
  "$@" set Password protected demo
  "$@" set Hosts sz 'office,pc1|office,pc2|#,nas|laptop|'
  "$@" set Checked sz 'office|laptop|'
  "$@" set TrayPassword protected ''
}
store_account in_root /usr/bin/zul-reg --machine
# Never without the update server on this machine: nothing may leave it.
[ "$(in_root /usr/bin/zul-reg --machine get UpdateServer)" = "$server" ] ||
  fail "the machine store does not point at $server"

# chroot and env replace themselves with zul, so the process started is the service itself.
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 /usr/bin/zul -service \
  > "$out/service.out" 2>&1 &
service_pid=$!
updated=""
for _ in $(seq 150); do
  if grep -q '"path": "/zulupdate.php"' "$out/refserver.log" 2>/dev/null; then updated=1; break; fi
  sleep 0.2
done
kill -TERM "$service_pid" 2>/dev/null || true
wait "$service_pid" || true
service_pid=""
grep -q '"path": "/ip.php"' "$out/refserver.log" || fail "the service did not ask for the address"
[ -n "$updated" ] || fail "the service sent no update (service output: $out/service.out)"
log="$root/var/log/tovira-zul/Service.log"
[ -f "$log" ] || fail "no /var/log/tovira-zul/Service.log"
grep -q 'Logging started' "$log" && grep -q 'Logging ending' "$log" ||
  fail "Service.log lacks its first or last line"
[ ! -e "$root/usr/bin/Service.log" ] || fail "a log was written beside the executable"
echo "Service.log:"; sed 's/^/   /' "$log"

# ---------------------------------------------------------------------------------------------
phase "run the desktop program once as a user"
as_tester() {
  chroot --userspec=tester:tester "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME=/home/tester QT_QPA_PLATFORM=offscreen "$@"
}
store_account as_tester /usr/bin/zul-reg --user
[ "$(as_tester /usr/bin/zul-reg --user get UpdateServer)" = "$server" ] ||
  fail "the user's store does not point at $server"
as_tester /usr/bin/timeout 60 /usr/bin/zul -once > "$out/desktop.out" 2>&1 ||
  fail "the desktop program did not end after its round (output: $out/desktop.out)"
user_log="$root/home/tester/.local/state/tovira-zul/Zul - tester.log"
[ -f "$user_log" ] || fail "no ~/.local/state/tovira-zul/Zul - tester.log"
grep -q 'Logging ending' "$user_log" || fail "the user's log lacks its last line"

# ---------------------------------------------------------------------------------------------
phase "the main window with the font, and drawn without one"
# No splash, and the same place and size for both pictures.
for setting in "DisplaySplash dword 0" "ZulTop dword 40" "ZulLeft dword 40" \
               "ZulWidth dword 420" "ZulHeight dword 560"; do
  # shellcheck disable=SC2086
  as_tester /usr/bin/zul-reg --user set $setting
done
# fontconfig as the root has it, less every font that covers Traditional Chinese.
cat > "$root/tmp/no-cjk-fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont>
    <pattern><patelt name="lang"><string>zh-tw</string></patelt></pattern>
  </rejectfont></selectfont>
</fontconfig>
EOF
[ -z "$(in_root env FONTCONFIG_FILE=/tmp/no-cjk-fonts.conf fc-list :lang=zh-tw)" ] ||
  fail "the fontconfig file that hides the CJK fonts still lists one"
caption="Tovira Zul v$(dpkg-deb -f "$out/$(echo "$packages" | grep -v service)" Version)"
python3 scripts/package_window_shot.py "$root" tester "$caption" "$out/main_window.png" ||
  fail "no picture of the main window"
python3 scripts/package_window_shot.py "$root" tester "$caption" "$out/main_window_no_cjk.png" \
  FONTCONFIG_FILE=/tmp/no-cjk-fonts.conf || fail "no picture of the main window without the font"
differing="$(compare -metric AE "$out/main_window.png" "$out/main_window_no_cjk.png" null: 2>&1 ||
             true)"
echo "pixels that differ: $differing (pictures: $out/main_window.png, $out/main_window_no_cjk.png)"
[ "${differing%% *}" -gt 0 ] 2>/dev/null || fail "the window looks the same without the font"

# ---------------------------------------------------------------------------------------------
phase "the packaged unit and its tasks under systemd, in a booted copy of the root"
sh "$top/scripts/unit_check.sh" "$root" || fail "the unit check (scripts/unit_check.sh)"

# ---------------------------------------------------------------------------------------------
phase "purge, and compare the root with its state before the install"
# The unit exactly as the program writes it when root installs the service, enabled as
# systemctl enable links it: the purge must take both away.
cat > "$root/etc/systemd/system/ToviraZulService.service" <<EOF
[Unit]
Description=Tovira Zul dynamic DNS update client

[Service]
Type=notify
ExecStart="/usr/bin/zul" "-service"

[Install]
WantedBy=multi-user.target
EOF
mkdir -p "$root/etc/systemd/system/multi-user.target.wants"
ln -s /etc/systemd/system/ToviraZulService.service \
  "$root/etc/systemd/system/multi-user.target.wants/ToviraZulService.service"
# What only the packages needed, the font, goes with them, as apt-get autoremove would take it.
in_root apt-get purge --autoremove -y -qq tovira-zul tovira-zul-service > "$out/purge.log" 2>&1 ||
  { tail -20 "$out/purge.log"; fail "apt-get purge"; }
snapshot > "$out/files.after"
if ! diff -u "$out/files.before" "$out/files.after" > "$out/files.diff"; then
  cat "$out/files.diff"
  fail "the purge left files behind or took others away"
fi
echo "nothing of the packages is left"

phase "done"
echo "package check of Debian $release passed in $(( $(date +%s) - started )) s;" \
     "packages, pictures and logs in $out"
