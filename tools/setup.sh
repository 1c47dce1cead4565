#!/usr/bin/env bash
# Installs everything the builds and tests need on Debian 12 (run as root).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    liblua5.1-0-dev lua5.1 luajit
    libgtest-dev googletest
    libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
    fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji fonts-liberation
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
