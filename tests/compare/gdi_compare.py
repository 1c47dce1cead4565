"""Runs gdi_probe natively and under Wine and compares what they print.

usage: gdi_compare.py NATIVE_PROGRAM -- WINDOWS_COMMAND...
Sizes, extents, line rows and every pixel must agree exactly. The report
gives how many cases agree byte for byte, and where the others differ.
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
    native_program, separator, *windows_command = sys.argv[1:]
    if separator != "--" or not windows_command:
        sys.exit(__doc__)
    order, native = parse(run([native_program]))
    windows_order, windows = parse(run(windows_command))
    if not order or set(order) != set(windows_order):
        sys.exit(f"gdi: the two programs probed different cases ({len(order)}, {len(windows_order)})")

    metric_failures = []
    pixel_failures = []
    identical = 0
    differing_pixels = 0
    largest = 0
    for name in order:
        n, w = native[name], windows[name]
        if n["metrics"] != w["metrics"]:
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
    print(f"gdi: {total - len(metric_failures)} of {total} cases agree in size, extents and lines")
    print(f"gdi: {identical} of {total} cases agree pixel for pixel; "
          f"{differing_pixels} pixels differ in the others (largest colour difference {largest})")
    for name, n, w in metric_failures[:SHOWN]:
        print(f"  {name}\n    native: {n}\n    Wine:   {w}")
    for name, count, worst, first in pixel_failures[:SHOWN]:
        print(f"  {name}: {count} pixels differ (largest colour difference {worst}), first {first}")
    if metric_failures or pixel_failures:
        sys.exit(1)


main()
