#!/usr/bin/env python3
"""Checks the sources of the release archives' readmes: both carry the
first host script, examples/host/glyphkiln_text.obj (readme_ja.txt as it
is, readme_en.txt its code without the header lines and comments, which
are Japanese), list drawtextcalcalpha's arguments in the order of its
signature, and give the same statuses, function names and numbers;
readme_en.txt is ASCII.

usage: check_readmes.py SOURCE_DIR
"""
import os
import re
import sys

source_dir = sys.argv[1]
READMES = ["docs/release/readme_en.txt", "docs/release/readme_ja.txt"]
EXAMPLE = "examples/host/glyphkiln_text.obj"
START = "---- glyphkiln_text.obj ----\n"
# The readme that carries the example whole; the other, its code lines.
WHOLE = "docs/release/readme_ja.txt"

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def read(path):
    with open(os.path.join(source_dir, path), encoding="utf-8", newline="") as f:
        return f.read()


def code_lines(text):
    return [l for l in text.split("\n") if l.strip() and not l.lstrip().startswith("--")]


def without_example(path, text, example):
    """The text with the example cut out, after checking that it is the
    example file as it is (WHOLE) or holds the same code."""
    start = text.find(START)
    if not check(start >= 0, f"{path}: no line {START.strip()!r}"):
        return text
    body = start + len(START)
    end = text.find("\n---- ", body - 1)
    if not check(end >= 0, f"{path}: the example has no end line"):
        return text
    shown = text[body:end + 1]
    if path == WHOLE:
        check(shown == example, f"{path}: the example differs from {EXAMPLE}")
    else:
        check(code_lines(shown) == code_lines(example),
              f"{path}: the example's code differs from {EXAMPLE}'s")
    return text[:start] + text[text.find("\n", end + 1):]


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
    example = read(EXAMPLE)
    found = {}
    for path in READMES:
        text = read(path)
        check("\r" not in text, f"{path}: carriage returns (sources keep LF)")
        found[path] = facts(path, without_example(path, text, example))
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
