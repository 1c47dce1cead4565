#!/bin/sh
# The module file must export the Lua entry and nothing else.
set -eu
exports=$(nm -D --defined-only "$1" | awk '{print $3}')
if [ "$exports" != "luaopen_glyphkiln" ]; then
    echo "unexpected exports of $1:"
    echo "$exports"
    exit 1
fi
echo "exports: $exports"
