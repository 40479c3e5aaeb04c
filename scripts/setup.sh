#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the run command need.
set -euo pipefail
# clang builds the sanitize preset; its sanitizer runtimes are only recommended by it.
pkgs=(cmake g++ clang libclang-rt-dev lld ninja-build pkg-config python3 clang-format
      qt6-base-dev qt6-webengine-dev libxml2-dev zlib1g-dev libpng-dev libgif-dev libjpeg62-turbo-dev libsdl2-dev
      libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool libjpeg-turbo-progs twm
      x11-utils libx11-dev libxfixes-dev libxi-dev x11-xserver-utils)
# The recording's frames are inflated by libdeflate.
pkgs+=(libdeflate-dev)
# Links and documents open through xdg-open.
pkgs+=(xdg-utils)
# The windows are laid out for, and their layout tests measure with, Debian's default sans font.
pkgs+=(fonts-dejavu-core)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
