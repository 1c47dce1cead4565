"""Runs shaping_probe natively and under Wine and compares what they print.

usage: shaping_compare.py NATIVE_PROGRAM -- WINDOWS_COMMAND...
Every pixel must agree exactly, and the measured extents too, save in one
place where Wine is known to differ from Windows: letters that join and
ligatures (cases marked "r 1") Wine measures unshaped, each character by its
own advance, while it draws the shaped glyphs. There the DLL's extents must be exactly
those of the characters measured alone, and the native build's (shaped, as
Windows measures them) are printed beside them.
"""
import subprocess
import sys

SHOWN = 20


def run(command):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True)
    # Windows text mode writes CRLF.
    return [line.rstrip("\r") for line in done.stdout.decode("ascii").split("\n") if line]


def parse(lines):
    cases = {}
    order = []
    current = None
    for line in lines:
        kind, _, rest = line.partition(" ")
        if kind == "case":
            current = {"size": None, "alone": None, "rows": []}
            cases[rest] = current
            order.append(rest)
        elif kind in ("size", "alone"):
            current[kind] = rest
        elif kind in ("row", "no"):
            current["rows"].append(line)
    return order, cases


def shaped_extents_wrong(native, wine):
    """Why the native (shaped) extents cannot be those of the run Wine measures
    unshaped, or None: the same height and count, extents that never fall and
    end at the width, and a width at most Wine's but for rounding (a ligature's
    advance is rounded once, its characters' once each: at most a pixel a unit)."""
    n, w = native.split(), wine.split()
    cx, cy, extents = int(n[0]), int(n[1]), [int(e) for e in n[3:]]
    if cy != int(w[1]) or len(extents) != len(w) - 3:
        return "of another height or count"
    if not 0 < cx <= int(w[0]) + len(extents):
        return "wider than the characters alone"
    if any(b < a for a, b in zip(extents, extents[1:])) or extents[-1] != cx or extents[0] < 0:
        return "that fall, or do not end at the width"
    return None


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[1] != "--":
        sys.exit(__doc__)
    native_program, _, *windows_command = args
    order, native = parse(run([native_program]))
    windows_order, windows = parse(run(windows_command))
    if not order or order != windows_order:
        sys.exit(f"shaping: the two programs probed different cases ({len(order)}, {len(windows_order)})")

    failures = []
    identical = 0
    unshaped = []
    for name in order:
        n, w = native[name], windows[name]
        reshaped = " r 1 " in name
        if n["rows"] != w["rows"]:
            differ = len(set(n["rows"]) ^ set(w["rows"]))
            failures.append(f"{name}: {differ} rows of pixels differ")
        elif not n["rows"]:
            failures.append(f"{name}: nothing drawn")
        if n["alone"] != w["alone"]:
            failures.append(f"{name}: characters alone\n    native: {n['alone']}\n    Wine:   {w['alone']}")
        if n["size"] == w["size"]:
            if n["rows"] == w["rows"]:
                identical += 1
        elif reshaped and w["size"] == w["alone"]:
            why = shaped_extents_wrong(n["size"], w["size"])
            if why:
                failures.append(f"{name}: native extents {why}\n    native: {n['size']}\n    Wine:   {w['size']}")
            else:
                unshaped.append((name, n["size"], w["size"]))
        else:
            failures.append(f"{name}: extents\n    native: {n['size']}\n    Wine:   {w['size']}")

    total = len(order)
    print(f"shaping: {identical} of {total} cases agree in extents and pixel for pixel")
    print(f"shaping: {len(unshaped)} cases of joined letters or ligatures agree pixel for pixel; "
          f"Wine measures them unshaped, the native build as Windows does")
    for name, n, w in unshaped[:SHOWN]:
        print(f"  {name}\n    native (shaped): {n}\n    Wine (unshaped): {w}")
    for failure in failures[:SHOWN]:
        print(f"  {failure}")
    if failures or identical + len(unshaped) != total:
        sys.exit(1)


main()
