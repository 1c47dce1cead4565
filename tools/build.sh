#!/usr/bin/env bash
# Sets up a Debian 12 machine and builds the native module.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLYPHKILN_BUILD_DIR:-$root/build}

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build/native" -G Ninja -DGLYPHKILN_BUILD_TESTS=OFF
cmake --build "$build/native" -j "$(nproc)"
echo "native module: $build/native/glyphkiln.so"
