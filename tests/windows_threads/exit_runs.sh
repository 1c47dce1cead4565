#!/bin/sh
# usage: exit_runs.sh RUNS THREADS main|thread PROGRAM [ARG...]
# Runs PROGRAM THREADS RUN CALLER [ARG...] for RUN = 0 .. RUNS-1, each a fresh
# process (PROGRAM may be an emulator followed by the program): every run
# must exit with status 0 and write nothing to the standard error. The
# runs are made from here, not from a Windows parent: Wine sometimes keeps a
# process that ended this way in its books, and a parent waiting for it
# under Wine would wait forever.
# Wine's server kills a process still ending a second after it began to
# (status 137); a loaded machine can make a clean exit miss that second, so
# such a run is made once more. An exit that hangs is killed both times.
runs=$1 threads=$2 caller=$3
shift 3
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
failed=0
run=0
while [ "$run" -lt "$runs" ]; do
    status=0
    "$@" "$threads" "$run" "$caller" > /dev/null 2> "$errors" || status=$?
    if [ "$status" -eq 137 ]; then
        echo "run $run: killed while ending (status 137), made again"
        status=0
        "$@" "$threads" "$run" "$caller" > /dev/null 2> "$errors" || status=$?
    fi
    if [ "$status" -ne 0 ] || [ -s "$errors" ]; then
        failed=$((failed + 1))
        echo "run $run: exit status $status"
        head -c 2000 "$errors"
    fi
    run=$((run + 1))
done
case $caller in
main) by="the main thread" ;;
*) by="a drawing thread" ;;
esac
echo "$((runs - failed)) of $runs runs with $threads threads ended cleanly (exit() by $by)"
[ "$failed" -eq 0 ]
