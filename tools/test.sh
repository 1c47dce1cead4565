#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds every target and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLYPHKILN_BUILD_DIR:-$root/build}
jobs=$(nproc)

bash "$root/tools/setup.sh"

# Unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S "$root" -B "$build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLYPHKILN_SANITIZE=ON
cmake --build "$build/sanitize" -j "$jobs" --target unit_tests
(cd "$build/sanitize" && ctest -L unit --output-on-failure)

cmake -S "$root" -B "$build/native" -G Ninja
cmake --build "$build/native" -j "$jobs"
(cd "$build/native" && ctest -j "$jobs" --output-on-failure)
