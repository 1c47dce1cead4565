"""Runs gdi_probe natively and under Wine and compares what they print.

usage: gdi_compare.py [--64-bit] NATIVE_PROGRAM -- WINDOWS_COMMAND...
Sizes, extents, line rows and every pixel must agree exactly. The report
gives how many cases agree byte for byte, and where the others differ.
--64-bit: the Windows program is a 64-bit one, which creates the bitmaps
that the stand-in refuses as a 32-bit process does.
"""
import subprocess
import sys

SHOWN = 20

# The bitmap sizes that a 32-bit Windows process refuses (and the stand-in
# with it), and a 64-bit one creates: under Wine any whose bytes fit in 32
# bits. Native and Windows output of each for a 64-bit program.
ROOMIER_IN_64_BIT = {"dib 16384 12288": (["created 0"], ["created 1"])}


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
            current = {"metrics": [], "pixels": {}}
            cases[rest] = current
            order.append(rest)
        elif kind == "row":
            y, *pixels = rest.split(" ")
            for p in pixels:
                x, value = p.split(":")
                current["pixels"][(int(x), int(y))] = int(value, 16)
        else:
            current["metrics"].append(line)
    return order, cases


def fill_of(metrics):
    for line in metrics:
        if line.startswith("pixels "):
            return int(line.split(" ")[4], 16)
    return 0


# Blue, green and red only: the fourth byte tells drawn (0) from untouched.
def colour_difference(a, b):
    return max(abs(((a >> s) & 0xFF) - ((b >> s) & 0xFF)) for s in (0, 8, 16))


def main():
    args = sys.argv[1:]
    windows_64_bit = args[:1] == ["--64-bit"]
    if windows_64_bit:
        args = args[1:]
    if len(args) < 3 or args[1] != "--":
        sys.exit(__doc__)
    native_program, _, *windows_command = args
    expected = ROOMIER_IN_64_BIT if windows_64_bit else {}
    order, native = parse(run([native_program]))
    windows_order, windows = parse(run(windows_command))
    if not order or set(order) != set(windows_order):
        sys.exit(f"gdi: the two programs probed different cases ({len(order)}, {len(windows_order)})")
    unprobed = sorted(set(expected) - set(order))
    if unprobed:
        sys.exit(f"gdi: no case {unprobed} to compare as a 64-bit process makes it")

    metric_failures = []
    pixel_failures = []
    identical = 0
    differing_pixels = 0
    largest = 0
    for name in order:
        n, w = native[name], windows[name]
        if name in expected:
            if (n["metrics"], w["metrics"]) != expected[name]:
                metric_failures.append((name, n["metrics"], w["metrics"]))
        elif n["metrics"] != w["metrics"]:
            metric_failures.append((name, n["metrics"], w["metrics"]))
        keys = set(n["pixels"]) | set(w["pixels"])
        differ = [k for k in keys if n["pixels"].get(k) != w["pixels"].get(k)]
        if not differ:
            identical += 1
            continue
        differing_pixels += len(differ)
        # An untouched pixel keeps the fill, which the probe leaves out.
        fill = fill_of(n["metrics"])
        worst = max(colour_difference(n["pixels"].get(k, fill), w["pixels"].get(k, fill))
                    for k in differ)
        largest = max(largest, worst)
        pixel_failures.append((name, len(differ), worst, sorted(differ)[:3]))

    total = len(order)
    as_64_bit = f" ({len(expected)} of them as a 64-bit process differs)" if expected else ""
    print(f"gdi: {total - len(metric_failures)} of {total} cases agree in size, extents and lines"
          + as_64_bit)
    print(f"gdi: {identical} of {total} cases agree pixel for pixel; "
          f"{differing_pixels} pixels differ in the others (largest colour difference {largest})")
    for name, n, w in metric_failures[:SHOWN]:
        print(f"  {name}\n    native: {n}\n    Wine:   {w}")
    for name, count, worst, first in pixel_failures[:SHOWN]:
        print(f"  {name}: {count} pixels differ (largest colour difference {worst}), first {first}")
    if metric_failures or pixel_failures:
        sys.exit(1)


main()
