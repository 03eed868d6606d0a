#!/usr/bin/env bash
# Installs the build and test tools Vellaro needs when they are missing.
# Debian/Ubuntu only; uses sudo when not run as root. Safe to run again.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libsqlite3-dev
          dpkg-dev file  # dpkg-shlibdeps and file for cpack -G DEB
          libcairo2-dev libfontconfig-dev libfreetype-dev pkg-config
          fonts-liberation2 poppler-utils python3 "$@")
# Headless Chromium renders the portable draft's HTML in its end-to-end test.
packages+=(chromium)
# zlib for the PNG encoder; Pillow reads the rendered pages in the tests.
packages+=(zlib1g-dev python3-pil)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Wait for the lock when another apt-get or dpkg is running instead of
# failing at once.
apt=(apt-get -o DPkg::Lock::Timeout=600)
$sudo "${apt[@]}" update -qq
$sudo "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
