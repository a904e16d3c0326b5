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

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Run this script as root (or install them with apt-get) first." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
