#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev
  libopenal-dev libsndfile1-dev libbullet-dev python3-scipy python3-numpy python3-ephem
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libcurl4-openssl-dev libjpeg62-turbo-dev libenet-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation python3-fonttools
  xvfb xauth imagemagick netpbm ffmpeg sox libxml2-utils lua5.4 xdotool
  assimp-utils view3dscene python3-enet
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
