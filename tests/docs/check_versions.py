#!/usr/bin/env python3
"""Checks that every place that states the module's version states the build's
one (cmake/version.cmake): the rockspec's file name and fields, the versions
the README, the manuals and the release readmes write, and, given an
interpreter, what the built module's get_ver returns.

usage: check_versions.py VERSION SOURCE_DIR [LUA MODULE_PATTERN]
"""
import glob
import os
import re
import subprocess
import sys

# Dotted numbers of three or four parts: module and resource versions.
DOTTED = re.compile(r"(?<![\w.])\d+\.\d+\.\d+(?:\.\d+)?(?![\w.]*\d)")
# get_ver's numbers as a text gives them, the first numbers after the name.
GET_VER = re.compile(r"get_ver[^0-9]{0,80}?(\d+), (\d+), (\d+)(?!,? ?\d)", re.S)
ROCKSPEC_NAME = re.compile(r"glyphkiln-[0-9][0-9A-Za-z.]*-\d+\.rockspec")

# File, and what it must mention: the module version (dotted), the resource
# version, get_ver's numbers, the rockspec's name.
MENTIONS = [
    ("README.md", {"version", "resource", "get_ver"}),
    ("docs/manual.md", {"version", "resource", "get_ver"}),
    ("docs/manual.ja.md", {"version", "resource", "get_ver"}),
    ("docs/native.md", {"rockspec"}),
    ("docs/release/readme_en.txt", {"version", "get_ver"}),
    ("docs/release/readme_ja.txt", {"version", "get_ver"}),
    ("tests/luarocks/luarocks_make.sh", {"rockspec"}),
]

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def rockspec(source_dir, version):
    """The one rockspec's file name, after checking its name and fields."""
    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(source_dir, "*.rockspec")))
    if not check(len(names) == 1, f"rockspecs {names}, expected one"):
        return None
    name = names[0]
    match = re.fullmatch(r"glyphkiln-(.+)-(\d+)\.rockspec", name)
    if not check(match, f"rockspec name {name} is not glyphkiln-VERSION-REVISION.rockspec"):
        return None
    check(match.group(1) == version, f"{name} is for version {match.group(1)}, the build's is {version}")
    text = open(os.path.join(source_dir, name), encoding="utf-8").read()
    fields = dict(re.findall(r'^(package|version)\s*=\s*"([^"]*)"', text, re.M))
    check(fields.get("package") == "glyphkiln", f"{name}: package is {fields.get('package')!r}")
    expected = f"{match.group(1)}-{match.group(2)}"
    check(fields.get("version") == expected,
          f"{name}: version is {fields.get('version')!r}, its file name says {expected!r}")
    for mention in ROCKSPEC_NAME.findall(text):
        check(mention == name, f"{name} names {mention}")
    return name


def check_mentions(source_dir, version, rockspec_name):
    resource = "0." + version
    triple = tuple(version.split("."))
    for path, required in MENTIONS:
        full = os.path.join(source_dir, path)
        if not check(os.path.exists(full), f"{path} is missing"):
            continue
        text = open(full, encoding="utf-8").read()
        found = set()
        if path.endswith((".md", ".txt")):
            for token in DOTTED.findall(text):
                check(token in (version, resource),
                      f"{path} mentions version {token}, the build's is {version} ({resource})")
                found.add({version: "version", resource: "resource"}.get(token))
            for numbers in GET_VER.findall(text):
                check(numbers == triple, f"{path}: get_ver gives {', '.join(numbers)}, "
                                         f"the build's is {', '.join(triple)}")
                found.add("get_ver")
        for mention in ROCKSPEC_NAME.findall(text):
            check(mention == rockspec_name, f"{path} names {mention}, the rockspec is {rockspec_name}")
            found.add("rockspec")
        for kind in sorted(required - found):
            check(False, f"{path} does not mention the {kind} ({version})")


def check_module(lua, pattern, version):
    out = subprocess.run(
        [lua, "-e", f"package.cpath = {pattern!r}; print(require('glyphkiln').get_ver())"],
        capture_output=True, text=True)
    check(out.returncode == 0, f"get_ver failed: {out.stderr.strip()}")
    got = out.stdout.strip().split("\t")
    check(got == version.split("."), f"the built module's get_ver gives {got}, the build's is {version}")


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    version, source_dir = sys.argv[1:3]
    name = rockspec(source_dir, version)
    check_mentions(source_dir, version, name)
    if len(sys.argv) == 5:
        check_module(sys.argv[3], sys.argv[4], version)
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print(f"version {version} everywhere")


main()
