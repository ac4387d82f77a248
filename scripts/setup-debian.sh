#!/usr/bin/env bash
# Installs the Debian 12 packages TeskReverb needs to build and test.
# Runs as root, or through sudo; installs only what is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libcurl4-openssl-dev
    libflac-dev libsndfile1-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth xdotool python3 fonts-dejavu-core
    clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 sordi lv2-dev liblilv-dev lilv-utils lv2file sox jackd2
    help2man man-db desktop-file-utils dpkg-dev lintian
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
