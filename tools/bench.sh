#!/usr/bin/env bash
# Builds the benchmarks (Release, native) and runs them: glyphkiln against
# SDL2_ttf and a plain FreeType program, and micro-benchmarks of its parts.
# Extra arguments go to the benchmark program (Google Benchmark flags).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLYPHKILN_BUILD_DIR:-$root/build}

bash "$root/tools/setup.sh"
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
cmake --build "$build/bench" -j "$(nproc)" --target glyphkiln_bench
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
"$build/bench/bench/glyphkiln_bench" "$@"
