#!/usr/bin/env bash
# Installs the native module with `luarocks make` into a private tree, from a
# copy of the source tree, and loads it from there with lua5.1.
# usage: luarocks_make.sh SOURCE_DIR WORK_DIR LUA51
set -euo pipefail
source_dir=$1 work=$2 lua=$3

rm -rf "$work"
mkdir -p "$work/src" "$work/home"
# luarocks builds in the folder it runs in (build.luarocks/): a copy keeps
# the checkout clean.
tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude=./build.luarocks -cf - . |
    tar -C "$work/src" -xf -

# A private home: no user configuration or cache of this machine's takes part.
export HOME=$work/home
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
(cd "$work/src" && luarocks --lua-version 5.1 --tree "$work/tree" make glyphkiln-0.2.0-1.rockspec) \
    >"$work/luarocks.log" 2>&1 || { cat "$work/luarocks.log"; exit 1; }

installed=$(cd "$work/tree/lib/lua/5.1" && ls)
if [[ $installed != glyphkiln.so ]]; then
    echo "expected glyphkiln.so alone in the tree's module folder, found: $installed"
    exit 1
fi

# The tree's own entry of the search path luarocks gives, and nothing else:
# a module installed elsewhere on this machine cannot answer.
cpath=$(luarocks --lua-version 5.1 --tree "$work/tree" path --lr-cpath)
cpath=${cpath%%;*}
[[ $cpath == "$work/tree/"* ]] || { echo "unexpected first cpath entry: $cpath"; exit 1; }
version=$(LUA_CPATH=$cpath "$lua" -e 'local g = require "glyphkiln"
    assert(package.loaded.glyphkiln == g)
    local _, width = g.drawtextcalcalpha("A", "DejaVu Sans", -16, 0, 0, 400, 0, 0)
    assert(width >= 1, "the installed module draws nothing: " .. tostring(width))
    print(g.get_ver())')
echo "get_ver: $version (package.cpath $cpath)"
if [[ $version != $'0\t2\t0' ]]; then
    echo "expected get_ver to print 0 2 0"
    exit 1
fi
