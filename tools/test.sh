#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds every target and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLYPHKILN_BUILD_DIR:-$root/build}
jobs=$(nproc)

bash "$root/tools/setup.sh" "$build/lua5.1-src"

# Unit, platform, threaded and harness tests once more under AddressSanitizer
# and UndefinedBehaviorSanitizer (the platform's pixel loops read in blocks; a
# thread that ends must leave nothing behind; memory errors unwind the call).
cmake -S "$root" -B "$build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLYPHKILN_SANITIZE=ON
cmake --build "$build/sanitize" -j "$jobs" --target unit_tests platform_tests threads_host glyphkiln \
    drawing_harness allocation_failure_test
(cd "$build/sanitize" && ctest -j "$jobs" -L 'unit|platform|threads|harness' --output-on-failure)

# The threaded tests under ThreadSanitizer.
cmake -S "$root" -B "$build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLYPHKILN_TSAN=ON
cmake --build "$build/tsan" -j "$jobs" --target threads_host glyphkiln
(cd "$build/tsan" && ctest -j "$jobs" -L threads --output-on-failure)

# Fuzz targets (clang, libFuzzer, both sanitizers): a bounded run of each,
# about a minute in all, in parallel.
CC=clang CXX=clang++ cmake -S "$root" -B "$build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGLYPHKILN_FUZZ=ON -DGLYPHKILN_BUILD_TESTS=OFF
cmake --build "$build/fuzz" -j "$jobs" --target fuzzers
(cd "$build/fuzz" && ctest -L fuzz -j 4 --output-on-failure)

# Tests on by name: a tree configured earlier without them keeps its cache.
# setup.sh has installed every tool the tests use: none may be missing.
cmake -S "$root" -B "$build/native" -G Ninja -DGLYPHKILN_BUILD_TESTS=ON -DGLYPHKILN_REQUIRE_TEST_TOOLS=ON
cmake --build "$build/native" -j "$jobs"
(cd "$build/native" && ctest -j "$jobs" --output-on-failure)

# The same sources built for 32-bit Linux, against the i386 FreeType Wine
# draws with: the native side of the exact comparisons below.
cmake -S "$root" -B "$build/native32" -G Ninja --toolchain "$root/cmake/linux-i386.cmake" \
    -DGLYPHKILN_BUILD_TESTS=OFF -DGLYPHKILN_BUILD_EXAMPLES=OFF -DGLYPHKILN_BUILD_COMPARED=ON \
    -DGLYPHKILN_LUA_SOURCE_DIR="$build/lua5.1-src"
cmake --build "$build/native32" -j "$jobs"

# The product: glyphkiln.dll cross-built for 32-bit Windows, tested under Wine.
cmake -S "$root" -B "$build/windows" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
    -DGLYPHKILN_LUA_SOURCE_DIR="$build/lua5.1-src" \
    -DGLYPHKILN_NATIVE_CP932_DUMP="$build/native32/tests/compare/cp932_dump" \
    -DGLYPHKILN_NATIVE_GDI_PROBE="$build/native32/tests/compare/gdi_probe" \
    -DGLYPHKILN_NATIVE_BUILD_DIR="$build/native32" \
    -DGLYPHKILN_NATIVE_LUA="$build/native32/lua"
cmake --build "$build/windows" -j "$jobs"
(cd "$build/windows" && ctest -j "$jobs" --output-on-failure)

# The DLL for 64-bit Windows hosts, tested under 64-bit Wine; the native side
# of its exact comparisons is the amd64 tree above (Wine's amd64 FreeType).
cmake -S "$root" -B "$build/windows64" -G Ninja --toolchain "$root/cmake/mingw-x86_64.cmake" \
    -DGLYPHKILN_LUA_SOURCE_DIR="$build/lua5.1-src" \
    -DGLYPHKILN_NATIVE_CP932_DUMP="$build/native/tests/compare/cp932_dump" \
    -DGLYPHKILN_NATIVE_GDI_PROBE="$build/native/tests/compare/gdi_probe" \
    -DGLYPHKILN_NATIVE_BUILD_DIR="$build/native" \
    -DGLYPHKILN_NATIVE_LUA="$(command -v lua5.1)"
cmake --build "$build/windows64" -j "$jobs"
(cd "$build/windows64" && ctest -j "$jobs" --output-on-failure)
