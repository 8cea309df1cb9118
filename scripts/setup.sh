#!/usr/bin/env bash
# Installs every Debian package Tobrin needs and builds it into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  libsqlcipher-dev sqlcipher libicu-dev libxlsxwriter-dev zlib1g-dev libssl-dev libical-dev libzip-dev
  libtesseract-dev libleptonica-dev libpng-dev tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-eng tesseract-ocr-osd tesseract-ocr-script-hans
  libime-bin libime-data
  fonts-noto-cjk xvfb xauth
  openssl python3 python3-openpyxl unzip
  clang-format git
  radicale python3-passlib qtkeychain-qt6-dev curl
  librsvg2-bin desktop-file-utils appstream dpkg-dev file
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j2
