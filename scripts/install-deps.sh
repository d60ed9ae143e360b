#!/usr/bin/env bash
# Installs the Debian packages Zolva builds and runs with; installs only what is missing.
# Usage: scripts/install-deps.sh [PACKAGE...] (the packages named instead, as the peer harness does)
set -euo pipefail

packages=(
  build-essential clang clang-format cmake ninja-build ccache pkg-config lld python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libmonoboehm-2.0-dev mono-mcs mono-runtime
  libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation
  libbox2d-dev
  libglu1-mesa-dev
  liblzma-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libx11-dev libxext-dev xvfb xauth xdotool
  libbullet-dev
  libenet-dev
  libcurl4-openssl-dev nettle-dev
  libsparsehash-dev flex bison
  libmpg123-dev libxmp-dev libmp3lame-dev libtwolame-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
)
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
