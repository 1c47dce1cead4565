"""Runs a dump program natively and under Wine and compares the lines exactly.

usage: compare_dumps.py NAME NATIVE_PROGRAM -- WINDOWS_COMMAND...
Prints how many lines agree and the first differences; fails on any.
"""
import subprocess
import sys

SHOWN_DIFFERENCES = 20


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True)
    # Windows text mode writes CRLF.
    return [line.rstrip("\r") for line in done.stdout.decode("ascii").split("\n") if line]


def main():
    name, native_program, separator, *windows_command = sys.argv[1:]
    if separator != "--" or not windows_command:
        sys.exit(__doc__)
    native = run([native_program])
    windows = run(windows_command)
    if not native or not windows:
        sys.exit(f"{name}: no output (native {len(native)} lines, Wine {len(windows)} lines)")

    differences = [(n, w) for n, w in zip(native, windows) if n != w]
    agree = min(len(native), len(windows)) - len(differences)
    total = max(len(native), len(windows))
    print(f"{name}: {agree} of {total} lines agree (native {len(native)}, Wine {len(windows)})")
    for n, w in differences[:SHOWN_DIFFERENCES]:
        print(f"  native: {n}\n  Wine:   {w}")
    if agree != total:
        sys.exit(1)


main()
