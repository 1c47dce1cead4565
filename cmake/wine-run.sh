#!/bin/sh
# usage: wine-run.sh PREFIX PROGRAM [ARG...]
# Runs one Windows program of the build in the build's own Wine prefix,
# without Wine's diagnostics and without the .NET and browser installers.
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
