#!/usr/bin/env python3
"""Checks the sources of the release archives' readmes: both list
drawtextcalcalpha's arguments in the order of its signature, and give the
same statuses, function names and numbers; readme_en.txt is ASCII. A copy
of a host script that a readme shows between "---- NAME ----" lines is
left out of the comparison: the scripts themselves are run by tests/host.

usage: check_readmes.py SOURCE_DIR
"""
import os
import re
import sys

source_dir = sys.argv[1]
READMES = ["docs/release/readme_en.txt", "docs/release/readme_ja.txt"]
START = re.compile(r"^---- (\S+\.obj) ----\n", re.M)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def read(path):
    with open(os.path.join(source_dir, path), encoding="utf-8", newline="") as f:
        return f.read()


def without_examples(text):
    """The text without the copies of host scripts it shows."""
    while True:
        start = START.search(text)
        if not start:
            return text
        end = text.find("\n---- ", start.end() - 1)
        if end < 0:
            return text[:start.start()]
        text = text[:start.start()] + text[text.find("\n", end + 1) + 1:]


def facts(path, text):
    """What both readmes must give alike."""
    signature = re.search(r"drawtextcalcalpha\(([^)]*)\)", text)
    if not check(signature, f"{path}: no drawtextcalcalpha(...) signature"):
        return {}
    names = re.split(r",\s*", signature.group(1).strip())
    listed = re.findall(r"^  ([1-9]) (\w+) ", text, re.M)
    check(listed == [(str(n), a) for n, a in enumerate(names, 1)],
          f"{path}: the argument list {listed} is not the signature's {names}")
    return {
        "arguments": names,
        "statuses": sorted(set(re.findall(r"^  (-\d)  ", text, re.M))),
        "functions": sorted(set(re.findall(r"glyphkiln\.\w+", text))),
        "numbers": sorted(set(re.findall(r"(?<![\w.])-?\d+(?:\.\d+)*|0x\w+|\{\w+\}", text))),
    }


def main():
    found = {}
    for path in READMES:
        text = read(path)
        check("\r" not in text, f"{path}: carriage returns (sources keep LF)")
        found[path] = facts(path, without_examples(text))
    check(read(READMES[0]).isascii(), f"{READMES[0]}: characters beyond ASCII")
    check(found[READMES[0]].get("statuses") == ["-1", "-2", "-3"],
          f"{READMES[0]}: statuses listed {found[READMES[0]].get('statuses')}")
    english, japanese = (found[p] for p in READMES)
    for key in english:
        ours, theirs = english[key], japanese.get(key, [])
        if key != "arguments":
            ours, theirs = sorted(set(ours) - set(theirs)), sorted(set(theirs) - set(ours))
        check(ours == theirs, f"{key}: {ours} in {READMES[0]}, {theirs} in {READMES[1]}")
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("the readmes agree")


main()
