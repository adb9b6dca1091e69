#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Lernwick needs.
# Safe to run again: apt-get skips what is already there. Runs apt-get as root (sudo when not root).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  qt6-speech-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev qt6-multimedia-dev
  qt6-qpa-plugins qt6-image-formats-plugins libgl-dev libxcb1-dev
  libx11-dev libxext-dev libxtst-dev xvfb
  zlib1g-dev libminizip-dev libsnappy-dev libavahi-compat-libdnssd-dev avahi-daemon libnss-mdns
  libuchardet-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  bubblewrap poppler-utils
  dpkg-dev debhelper lintian appstream help2man
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
