#!/bin/sh
# usage: wine-server.sh start PREFIX win32|win64
#        wine-server.sh stop PREFIX
# start: creates the prefix once, of the given architecture, and keeps one
# wineserver for the whole test run, so that each test process starts in a
# fraction of a second. A prefix of the other architecture (one made before
# the tree said which) is made anew. The prefix's background services
# outlive the process that starts them and keep its output open, so they are
# started here with their output in a log.
# stop: ends the server and the services.
set -eu
mode=$1
WINEPREFIX=$2
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log=$WINEPREFIX.log

case $mode in
start)
    # The server gives a new prefix its width, so it needs WINEARCH too.
    WINEARCH=$3
    export WINEARCH
    # A server left over from an interrupted run may not be persistent.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w
    if [ -f "$WINEPREFIX/system.reg" ] && ! grep -qx "#arch=$WINEARCH" "$WINEPREFIX/system.reg"; then
        rm -rf "$WINEPREFIX"
    fi
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >>"$log" 2>&1
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i </dev/null >>"$log" 2>&1
    fi
    wine cmd /c exit </dev/null >>"$log" 2>&1
    ;;
stop)
    wineserver -k </dev/null >>"$log" 2>&1 || true
    wineserver -w
    ;;
*)
    echo "usage: $0 start PREFIX win32|win64 | stop PREFIX" >&2
    exit 2
    ;;
esac
