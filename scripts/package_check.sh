#!/bin/sh
# Checks the Debian packages from end to end, as root, on demand (it downloads from Debian's
# archive and takes minutes, so the tests do not run it):
#   1. builds them with dpkg-buildpackage from a clean checkout of HEAD (uncommitted changes
#      are not in it) and runs lintian, which must find no error;
#   2. makes a fresh Debian 12 root with debootstrap (its tarball is kept in build/, so a
#      second run unpacks it instead), installs the packages there with apt;
#   3. runs `zul -service` there against the reference update server on 127.0.0.1 and checks
#      that it asked for the address, sent the update and logged under /var/log/tovira-zul;
#      then runs the desktop program once as a user and checks its log under ~/.local/state;
#   4. purges the packages and checks that nothing of them is left: the root's file list equals
#      the one from before the install, apart from the package manager's own records and the
#      test user's home folder.
# Every phase prints how long it took. Work folder: build/package-check (ZUL_PACKAGE_CHECK_DIR).
set -eu
cd "$(dirname "$0")/.."
top="$(pwd)"

if [ "$(id -u)" -ne 0 ]; then
  echo "Run this script as root: it installs packages, makes a chroot and mounts /proc in it." >&2
  exit 1
fi

work="${ZUL_PACKAGE_CHECK_DIR:-$top/build/package-check}"
mirror="${ZUL_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
root="$work/root"
tarball="$work/cache/debian12-minbase.tar.gz"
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

refserver_pid=""
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  [ -z "$refserver_pid" ] || kill "$refserver_pid" 2>/dev/null || true
  if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc"; fi
}
trap cleanup EXIT INT TERM

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# The packages downloaded by an earlier run, so that a second one fetches only what changed.
apt_cache="$work/cache/apt"

# ---------------------------------------------------------------------------------------------
phase "tools and build dependencies"
export DEBIAN_FRONTEND=noninteractive
need="debhelper dpkg-dev lintian debootstrap git python3 systemd-container"
missing=""
for p in $need; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# shellcheck disable=SC2086
[ -z "$missing" ] || { apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing; }
unmet="$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*Unmet build dependencies: //p' |
         sed 's/([^)]*)//g; s/|[^ ]*//g')"
# shellcheck disable=SC2086
[ -z "$unmet" ] || apt-get install -y -qq --no-install-recommends $unmet

# ---------------------------------------------------------------------------------------------
phase "build the packages from a clean checkout of $(git rev-parse --short HEAD)"
rm -rf "$work/src" "$work/out"
mkdir -p "$work/src/tovira-zul" "$work/out" "$work/cache"
git archive HEAD | tar -x -C "$work/src/tovira-zul"
(cd "$work/src/tovira-zul" &&
 DEB_BUILD_OPTIONS="parallel=8" dpkg-buildpackage -b -us -uc > "$work/out/build.log" 2>&1) ||
  { tail -40 "$work/out/build.log"; fail "dpkg-buildpackage (log: $work/out/build.log)"; }
mv "$work/src/"*.deb "$work/src/"*.changes "$work/src/"*.buildinfo "$work/out/"
# The two packages a user installs (the debug symbols' package is left out).
packages="$(cd "$work/out" && ls tovira-zul_*.deb tovira-zul-service_*.deb)"
echo "$packages"

# ---------------------------------------------------------------------------------------------
phase "lintian"
lintian --fail-on error --display-info "$work/out/"*.changes | tee "$work/out/lintian.txt" ||
  fail "lintian found errors"
echo "lintian: $(grep -c '^E:' "$work/out/lintian.txt" || true) errors," \
     "$(grep -c '^W:' "$work/out/lintian.txt" || true) warnings"

# ---------------------------------------------------------------------------------------------
phase "a fresh Debian 12 root"
cleanup
if [ -d "$root" ]; then
  mountpoint -q "$root/proc" && fail "$root/proc is still mounted"
  rm -rf "$root"
fi
if [ ! -f "$tarball" ]; then
  debootstrap --variant=minbase bookworm "$work/root.new" "$mirror" > "$work/cache/debootstrap.log" 2>&1 ||
    { tail -20 "$work/cache/debootstrap.log"; fail "debootstrap"; }
  rm -rf "$work/root.new/var/cache/apt/archives/"*.deb
  tar -C "$work/root.new" -czf "$tarball.tmp" . && mv "$tarball.tmp" "$tarball"
  rm -rf "$work/root.new"
fi
mkdir -p "$root"
tar -C "$root" -xzf "$tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
# Nothing that a package installs is started in the root.
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
in_root useradd --create-home tester

# ---------------------------------------------------------------------------------------------
phase "the packages' dependencies"
mkdir -p "$root/tmp/debs"
for deb in $packages; do cp "$work/out/$deb" "$root/tmp/debs/"; done
deps="$(for deb in $packages; do dpkg-deb -f "$work/out/$deb" Depends; echo ,; done |
        tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep -v '^$' |
        grep -v '^tovira-zul' | sort -u | tr '\n' ' ')"
echo "Depends: $deps"
in_root apt-get update -qq
mkdir -p "$apt_cache"
find "$apt_cache" -name '*.deb' -exec cp {} "$root/var/cache/apt/archives/" \;
# shellcheck disable=SC2086
in_root apt-get install -y -qq --no-install-recommends $deps > "$work/out/deps.log" 2>&1 ||
  { tail -20 "$work/out/deps.log"; fail "installing the dependencies"; }
find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n {} "$apt_cache/" \;

# The package manager's own records and the user's home change by design; everything else must
# come back as it was.
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./home -o -path ./var/cache \
      -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/log/apt \) -prune -o -print |
   grep -v -e '^./var/log/dpkg.log$' -e '^./var/log/alternatives.log$' -e '^./etc/ld.so.cache$' |
   sort)
}
snapshot > "$work/out/files.before"

# ---------------------------------------------------------------------------------------------
phase "install with apt"
debs="$(for deb in $packages; do printf '/tmp/debs/%s ' "$deb"; done)"
# shellcheck disable=SC2086
in_root apt-get install -y -qq --no-install-recommends $debs > "$work/out/install.log" 2>&1 ||
  { tail -20 "$work/out/install.log"; fail "apt-get install of the packages"; }
for f in /usr/bin/zul /usr/bin/zul-reg /usr/share/man/man1/zul.1.gz \
         /usr/share/applications/com.tovira.Zul.desktop \
         /usr/share/icons/hicolor/48x48/apps/tovira-zul.png; do
  [ -e "$root$f" ] || fail "$f is not installed"
done

# ---------------------------------------------------------------------------------------------
phase "run the service against the reference update server on 127.0.0.1"
python3 tools/refserver/zul_refserver.py --port 0 --accounts tools/refserver/demo_accounts.json \
  --log "$work/out/refserver.log" > "$work/out/refserver.out" 2>&1 &
refserver_pid=$!
rm -f "$work/out/refserver.log"
for _ in $(seq 50); do grep -q '^listening' "$work/out/refserver.out" 2>/dev/null && break; sleep 0.1; done
port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/out/refserver.out")"
[ -n "$port" ] || fail "the reference update server did not start: $(cat "$work/out/refserver.out")"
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
  > "$work/out/service.out" 2>&1 &
service_pid=$!
updated=""
for _ in $(seq 150); do
  if grep -q '"path": "/zulupdate.php"' "$work/out/refserver.log" 2>/dev/null; then updated=1; break; fi
  sleep 0.2
done
kill -TERM "$service_pid" 2>/dev/null || true
wait "$service_pid" || true
service_pid=""
grep -q '"path": "/ip.php"' "$work/out/refserver.log" || fail "the service did not ask for the address"
[ -n "$updated" ] || fail "the service sent no update (service output: $work/out/service.out)"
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
as_tester /usr/bin/timeout 60 /usr/bin/zul -once > "$work/out/desktop.out" 2>&1 ||
  fail "the desktop program did not end after its round (output: $work/out/desktop.out)"
user_log="$root/home/tester/.local/state/tovira-zul/Zul - tester.log"
[ -f "$user_log" ] || fail "no ~/.local/state/tovira-zul/Zul - tester.log"
grep -q 'Logging ending' "$user_log" || fail "the user's log lacks its last line"

# ---------------------------------------------------------------------------------------------
phase "the packaged unit under systemd, in a booted copy of the root"
sh scripts/unit_check.sh "$root" || fail "the unit check"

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
in_root apt-get purge -y -qq tovira-zul tovira-zul-service > "$work/out/purge.log" 2>&1 ||
  { tail -20 "$work/out/purge.log"; fail "apt-get purge"; }
snapshot > "$work/out/files.after"
if ! diff -u "$work/out/files.before" "$work/out/files.after" > "$work/out/files.diff"; then
  cat "$work/out/files.diff"
  fail "the purge left files behind or took others away"
fi
echo "nothing of the packages is left"

phase "done"
echo "package check passed in $(( $(date +%s) - started )) s; packages and logs in $work/out"
