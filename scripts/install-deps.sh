#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, test and benchmark the project.
# Runs apt-get update only when something is missing; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libjsoncpp-dev libpugixml-dev libminizip-dev zlib1g-dev
  darts
  wordnet-base
  iso-codes
  unzip
  opencc uchardet libuchardet-dev clang
  libopencc-data unicode-data bzip2
  python3-jieba
  nodejs hyperfine
  libarchive-dev libgmime-3.0-dev
  python3 antiword poppler-utils catdoc pandoc libxml2-utils libxml2-dev
  libreoffice-writer-nogui
  libsvm-dev libsvm-tools
  libvectorscan-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
