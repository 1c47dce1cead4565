#!/bin/sh
# usage: wine-run.sh PREFIX PROGRAM [ARG...]
# Runs one Windows program of the build in the build's own Wine prefix,
# without Wine's diagnostics and without the .NET and browser installers.
# GLYPHKILN_ADDRESS_SPACE_KB, when set, limits the program's address space
# (a test that runs a 64-bit process out of memory).
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "${GLYPHKILN_ADDRESS_SPACE_KB:-}" ]; then
    ulimit -v "$GLYPHKILN_ADDRESS_SPACE_KB"
fi
# Debian's wine command starts a 64-bit program through a 32-bit start.exe,
# a second process with its own 3 GiB of address space: in a 64-bit prefix
# the 64-bit loader runs it directly (and a 32-bit one through WoW64).
loader=wine
if [ -x /usr/lib/wine/wine64 ] && grep -m1 -qx '#arch=win64' "$WINEPREFIX/system.reg" 2>/dev/null; then
    loader=/usr/lib/wine/wine64
fi
exec "$loader" "$@"
