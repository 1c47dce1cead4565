#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds glyphkiln.dll (32-bit and 64-bit
# Windows) and the native module without running tests, renders the gallery
# through the native module and packs the DLLs' release archives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLYPHKILN_BUILD_DIR:-$root/build}
jobs=$(nproc)

bash "$root/tools/setup.sh" "$build/lua5.1-src"

# The same trees as tools/test.sh's, so that the two scripts share them; only
# the modules are built here. The Windows tree's comparison settings are
# test.sh's to give (a cached value stays as it is).
cmake -S "$root" -B "$build/native" -G Ninja -DGLYPHKILN_BUILD_TESTS=ON
cmake --build "$build/native" -j "$jobs" --target glyphkiln pngwrite

cmake -S "$root" -B "$build/windows" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
    -DGLYPHKILN_LUA_SOURCE_DIR="$build/lua5.1-src"
cmake --build "$build/windows" -j "$jobs" --target glyphkiln

cmake -S "$root" -B "$build/windows64" -G Ninja --toolchain "$root/cmake/mingw-x86_64.cmake" \
    -DGLYPHKILN_LUA_SOURCE_DIR="$build/lua5.1-src"
cmake --build "$build/windows64" -j "$jobs" --target glyphkiln

lua5.1 "$root/examples/gallery.lua" --cpath "$build/native/?.so" "$build/gallery"

# What the host's users download: the DLL with its readmes, licence and
# example, one archive per architecture.
archive_win32=$(/usr/bin/python3 "$root/tools/release_archive.py" win32 "$build/windows/bin/glyphkiln.dll" "$build/dist")
archive_win64=$(/usr/bin/python3 "$root/tools/release_archive.py" win64 "$build/windows64/bin/glyphkiln.dll" "$build/dist")

echo "glyphkiln.dll:  $build/windows/bin/glyphkiln.dll (32-bit)"
echo "                $build/windows64/bin/glyphkiln.dll (64-bit)"
echo "native module:  $build/native/glyphkiln.so"
echo "gallery:        $build/gallery/gallery.png"
echo "archives:       $archive_win32"
echo "                $archive_win64"
