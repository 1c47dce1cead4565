#!/usr/bin/env bash
# Builds the benchmarks (Release, native) and runs them: glyphkiln against
# SDL2_ttf and a plain FreeType program, and micro-benchmarks of its parts.
# Extra arguments go to the benchmark program (Google Benchmark flags).
# Then the resident memory and throughput of many drawing threads.
# Then the same drawings through glyphkiln.dll under Wine, for information.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLYPHKILN_BUILD_DIR:-$root/build}

bash "$root/tools/setup.sh" "$build/lua5.1-src"
# Only the benchmarks need these.
missing=()
for p in libbenchmark-dev libsdl2-ttf-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGLYPHKILN_BUILD_BENCH=ON -DGLYPHKILN_BUILD_TESTS=OFF
cmake --build "$build/bench" -j "$(nproc)" --target glyphkiln_bench glyphkiln_thread_memory

# The product, its own Release tree without the tests: the DLL and a plain
# Windows timing program (no Google Benchmark for MinGW).
windows=$build/bench-windows
cmake -S "$root" -B "$windows" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGLYPHKILN_BUILD_TESTS=OFF \
    -DGLYPHKILN_LUA_SOURCE_DIR="$build/lua5.1-src"
cmake --build "$windows" -j "$(nproc)" --target glyphkiln_dll_bench

machine="$(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "machine: $machine"
"$build/bench/bench/glyphkiln_bench" "$@"
echo
# Resident memory per drawing thread, and throughput, each in fresh processes.
# GLYPHKILN_BENCH_COMPARE names other builds' glyphkiln_thread_memory to
# measure beside this one.
"$build/bench/bench/glyphkiln_thread_memory" ${GLYPHKILN_BENCH_COMPARE:-}

# Headless, in the tree's own prefix, as the Windows tests run.
prefix=$windows/wine
sh "$root/cmake/wine-server.sh" start "$prefix" win32
trap 'sh "$root/cmake/wine-server.sh" stop "$prefix"' EXIT
echo
echo "glyphkiln.dll under Wine"
echo "machine: $machine, $(wine --version)"
echo
sh "$root/cmake/wine-run.sh" "$prefix" "$windows/bin/glyphkiln_dll_bench.exe"
