#!/bin/sh
# Installs every Debian package the build, the program and the tests need. Safe to run again.
set -eu

PACKAGES="
  g++ cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools
  libcurl4-openssl-dev libsqlite3-dev libsodium-dev
  googletest libgtest-dev
  python3 python3-pytest
  xvfb xauth faketime procps iproute2 openssl ca-certificates
  xdotool imagemagick x11-utils trayer
  locales systemd
  fonts-wqy-microhei
  librsvg2-bin desktop-file-utils appstream mandoc groff-base
"

# The packages of those named that are not installed, each after a blank.
missing_of() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
  done
}

# Installs the packages of the blank-separated list given, if any.
install_packages() {
  [ -n "$1" ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$1" >&2
    echo "Run this script as root (or install them with apt-get) first." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $1
}

# shellcheck disable=SC2086
install_packages "$(missing_of $PACKAGES)"
# The build takes the folder of packaged systemd units from systemd.pc, which Debian 12 ships in
# systemd and Debian 13 in systemd-dev, a package that Debian 12 does not have.
pkg-config --exists systemd || install_packages " systemd-dev"
