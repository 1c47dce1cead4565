#!/usr/bin/env python3
"""check_manual_tables.py against translations with one fault each: every
fault must fail the check, the translation as it is must pass.

usage: check_manual_tables_test.py CHECK ORIGINAL.md TRANSLATION.md WORK_DIR
"""
import os
import subprocess
import sys

check, original, translation, work = sys.argv[1:5]
text = open(translation, encoding="utf-8").read()

# (fault, text replaced, its replacement, what the check must say)
FAULTS = [
    ("a status changed", "| −3 | bitmap creation failed", "| −4 | bitmap creation failed",
     "number '-4'"),
    ("an argument renamed", "| 7 | `italic` |", "| 7 | `slant` |", "code 'slant'"),
    ("an argument row dropped", "| 8 | `strikeout` | 整数 | 0 以外なら取り消し線を引く | | 0 |\n", "",
     "8 rows against 7"),
    ("a cell dropped from a row", "| 5 | 0（予約） | 0 |", "| 5 | 0（予約） |", "3 cells against 2"),
    ("a limit's number changed", "4080 単位まで", "4096 単位まで", "number '4096'"),
    ("a result's code removed", "| 4 | `origin_x`:", "| 4 | origin_x:", "code 'origin_x'"),
    ("a function name misspelt in the text", "**`glyphkiln.get_ver ()`**",
     "**`glyphkiln.getver ()`**", "code 'glyphkiln.getver ()'"),
    ("a table split in two", "| `{0}` |", "\n| `{0}` |", "tables against"),
    ("a link to a missing heading", "[制限](#制限)", "[制限](#上限)", "#上限, no such heading"),
    ("a section the original lacks", "## 制限", "## スレッド\n\n本文。\n\n## 制限", "sections"),
    ("an emoji replaced", "| `{1F600}` | 😀", "| `{1F600}` | 😃", "symbol"),
]

os.makedirs(work, exist_ok=True)
problems = []
clean = subprocess.run([sys.executable, check, original, translation], capture_output=True, text=True)
if clean.returncode != 0:
    problems.append(f"the translation as it is fails:\n{clean.stdout}")
for fault, old, new, message in FAULTS:
    if old not in text:
        problems.append(f"{fault}: {old!r} is not in {translation}")
        continue
    path = os.path.join(work, "faulty.md")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))
    out = subprocess.run([sys.executable, check, original, path], capture_output=True, text=True)
    if out.returncode == 0:
        problems.append(f"{fault}: passed the check")
    elif message not in out.stdout:
        problems.append(f"{fault}: the check did not say {message!r}:\n{out.stdout}")

for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
