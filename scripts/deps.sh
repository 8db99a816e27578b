#!/usr/bin/env bash
# Installs what building and testing need on Debian 12: the compilers and
# test libraries, the JPEG tools used as oracles, Qt 6 for the window, a
# Japanese font, and a virtual X server with xdotool to see and drive it.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
      libjpeg-turbo-progs imagemagick libimage-exiftool-perl
      qt6-base-dev libqt6svg6 fonts-noto-cjk xvfb xdotool x11-utils python3-pil)
# "test": also what only the tests use (a browser to look at the split page).
if [ "${1:-}" = test ]; then pkgs+=(chromium); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
