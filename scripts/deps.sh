#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Does nothing when
# they are all present, so a second run costs a moment.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libfreetype-dev fonts-dejavu-core
  xvfb x11-apps
  libopenal-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  espeak-ng  # speaks the demo data's radio voice lines at build time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
