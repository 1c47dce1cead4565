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
    ulimit -v "$GLYPHKILN_ADDRESS_SPACE_KB" || exit 1
fi
# Debian's wine command starts a 64-bit program through a 32-bit start.exe,
# a second process with its own 3 GiB of address space: in a 64-bit prefix
# (the one with a syswow64 folder from its creation on; the registry reaches
# the disk only when the server ends) the 64-bit loader runs it directly.
loader=wine
if [ -x /usr/lib/wine/wine64 ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    loader=/usr/lib/wine/wine64
fi
exec "$loader" "$@"
