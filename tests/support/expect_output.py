"""Runs a command and passes only when it exits with status 0 and its
standard output (CR LF read as LF) matches a regular expression.

usage: expect_output.py REGEX -- COMMAND...
CTest's pass expression alone would ignore the exit status: a crash after the
last line (closing the state, unloading the module, exiting) would pass.
"""
import re
import subprocess
import sys


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[1] != "--":
        sys.exit(__doc__)
    pattern, _, *command = args
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    output = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    sys.stdout.write(output)
    if done.returncode != 0:
        sys.exit(f"expect_output: exit status {done.returncode}")
    if not re.search(pattern, output):
        sys.exit(f"expect_output: the output does not match {pattern!r}")


main()
