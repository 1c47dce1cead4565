#!/usr/bin/env python3
"""Checks that a translated manual gives the same reference as the original:
section by section the same tables, row by row the same argument names,
numbers, statuses and code; the same code spans and statuses in the whole
text; and links to headings that exist in each file.

usage: check_manual_tables.py ORIGINAL.md TRANSLATION.md
"""
import re
import sys
import unicodedata

CODE_SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
# Numbers outside code spans; a minus sign (U+2212 or a hyphen that follows
# no letter or digit) belongs to the number: statuses are -1, -2, -3.
NUMBER = re.compile(r"0x[0-9A-Fa-f]+|U\+[0-9A-Fa-f]+|(?:(?<![\w.])[\u2212-])?\d+(?:\.\d+)?")


def sections(path):
    """[(heading, lines)] for the text before the first level-2 heading and
    each level-2 section, fenced code blocks left out."""
    result = [("", [])]
    fenced = False
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        if line.startswith("## "):
            result.append((line[3:].strip(), []))
        else:
            result[-1][1].append(line)
    return result


def tables(lines):
    """Each table as a list of rows, each row a list of cells, separator
    rows left out."""
    found, current = [], None
    for line in lines:
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if current is None:
                current = []
                found.append(current)
            if not all(re.fullmatch(r":?-+:?", c) for c in cells):
                current.append(cells)
        else:
            current = None
    return found


def tokens(text):
    """What a translation keeps as it is: code spans, file links, numbers,
    and symbols such as emoji."""
    spans = set(CODE_SPAN.findall(text))
    rest = CODE_SPAN.sub(" ", text)
    links = {t for t in LINK.findall(rest) if not t.startswith("#")}
    rest = LINK.sub("]", rest)
    numbers = {n.replace("\u2212", "-") for n in NUMBER.findall(rest)}
    symbols = {c for c in rest if ord(c) > 0xFFFF or unicodedata.category(c) == "So"}
    return {("code", s) for s in spans} | {("link", l) for l in links} \
        | {("number", n) for n in numbers} | {("symbol", s) for s in symbols}


def describe(items):
    return ", ".join(f"{kind} {value!r}" for kind, value in sorted(items)) or "nothing"


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = CODE_SPAN.sub(lambda m: m.group(1), heading).lower()
    text = "".join(c for c in text if c in " -_" or unicodedata.category(c)[0] in "LN")
    return text.replace(" ", "-")


def check_anchors(path, parts, failures):
    anchors = {slug(h) for h, _ in parts if h}
    for line in open(path, encoding="utf-8"):
        for m in re.finditer(r"^(#{1,6}) (.+)$", line):
            anchors.add(slug(m.group(2)))
    for _, lines in parts:
        for target in LINK.findall("\n".join(lines)):
            if target.startswith("#") and target[1:] not in anchors:
                failures.append(f"{path}: link to {target}, no such heading")


def compare(original, translation):
    failures = []
    ours, theirs = sections(original), sections(translation)
    check_anchors(original, ours, failures)
    check_anchors(translation, theirs, failures)
    if len(ours) != len(theirs):
        failures.append(f"{len(ours) - 1} sections in {original}, {len(theirs) - 1} in {translation}: "
                        f"{[h for h, _ in ours[1:]]} and {[h for h, _ in theirs[1:]]}")
    for (heading, a_lines), (their_heading, b_lines) in zip(ours, theirs):
        where = f"section {heading!r} / {their_heading!r}" if heading else "the introduction"
        a_tables, b_tables = tables(a_lines), tables(b_lines)
        if len(a_tables) != len(b_tables):
            failures.append(f"{where}: {len(a_tables)} tables against {len(b_tables)}")
        for n, (a, b) in enumerate(zip(a_tables, b_tables), 1):
            name = f"{where}, table {n} ({' | '.join(a[0])})"
            if len(a) != len(b):
                failures.append(f"{name}: {len(a) - 1} rows against {len(b) - 1}")
            if len(a[0]) != len(b[0]):
                failures.append(f"{name}: {len(a[0])} columns against {len(b[0])}")
            # The header row is free text; every other row keeps its tokens.
            for row, (a_row, b_row) in enumerate(zip(a[1:], b[1:]), 1):
                if len(a_row) != len(b_row):
                    failures.append(f"{name}, row {row}: {len(a_row)} cells against {len(b_row)}")
                for col, (x, y) in enumerate(zip(a_row, b_row), 1):
                    tx, ty = tokens(x), tokens(y)
                    if tx != ty:
                        failures.append(f"{name}, row {row}, column {col}: only in the original: "
                                        f"{describe(tx - ty)}; only in the translation: {describe(ty - tx)}")
    # The whole text: every code span (argument and function names) and
    # every negative number (statuses) of one appears in the other.
    whole = [{t for t in tokens("\n".join(l for _, ls in parts for l in ls))
              if t[0] == "code" or (t[0] == "number" and t[1].startswith("-"))}
             for parts in (ours, theirs)]
    if whole[0] != whole[1]:
        failures.append(f"only in {original}: {describe(whole[0] - whole[1])}; "
                        f"only in {translation}: {describe(whole[1] - whole[0])}")
    return failures


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    failures = compare(*sys.argv[1:])
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print(f"{sys.argv[2]} gives the tables of {sys.argv[1]}")


main()
