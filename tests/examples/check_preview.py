"""Runs examples/preview.lua as a user would and checks what it leaves.

usage: check_preview.py LUA PREVIEW_SCRIPT MODULE_PATTERN PROBE_PATTERN WORK_DIR

The PNG is decoded here (zlib, the five PNG filters) and compared pixel for
pixel with the buffer that the same drawtextcalcalpha call returns, read
through the test-only probe module.
"""
import os
import struct
import subprocess
import sys
import zlib

lua, preview, module_pattern, probe_pattern, work = sys.argv[1:6]
os.makedirs(work, exist_ok=True)
failures = []


def check(cond, message):
    if not cond:
        failures.append(message)
    return cond


def run_preview(*args):
    return subprocess.run([lua, preview, "--cpath", module_pattern, *args],
                          capture_output=True, text=True, timeout=120)


def results_of(stdout):
    values = {}
    for line in stdout.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] in ("width", "height", "origin_x", "reserved"):
            values[parts[0]] = int(parts[1])
    return values


def read_png(path):
    """(width, height, RGBA bytes) of an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in %r" % kind)
        chunks.append((kind, body))
        pos += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise ValueError("chunk order")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError("not 8-bit RGBA non-interlaced: %d %d %d" % (depth, colour, interlace))
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride, bpp = width * 4, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError("filter %d" % kind)
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


REFERENCE = r"""
package.cpath = arg[1] .. ";" .. arg[2] .. ";" .. package.cpath
local glyphkiln, probe = require "glyphkiln", require "glyphkiln_probe"
local args = {}
for i = 5, select("#", ...) do args[i - 4] = tonumber(arg[i]) or arg[i] end
local buffer, width = glyphkiln.drawtextcalcalpha(unpack(args, 1, 8))
assert(width >= 1, "reference call failed")
local f = assert(io.open(arg[3], "wb"))
f:write(probe.bytes(buffer))
f:close()
"""


def reference_bytes(call):
    """BGRA bytes of the call made directly, through the probe."""
    script = os.path.join(work, "reference.lua")
    out = os.path.join(work, "reference.bgra")
    with open(script, "w") as f:
        f.write(REFERENCE)
    subprocess.run([lua, script, module_pattern, probe_pattern, out, "-", *call],
                   check=True, capture_output=True, timeout=120)
    with open(out, "rb") as f:
        return f.read()


def check_drawing(name, preview_args, call, traces):
    out = os.path.join(work, name + ".png")
    if os.path.exists(out):
        os.remove(out)
    r = run_preview("-o", out, *preview_args)
    if not check(r.returncode == 0, "%s: exit %d: %s" % (name, r.returncode, r.stderr)):
        return {}
    results = results_of(r.stdout)
    check(results.get("reserved") == 0, "%s: reserved result %r" % (name, results.get("reserved")))
    trace_lines = [l for l in r.stdout.splitlines() if l.startswith("16, ")]
    check(trace_lines == traces, "%s: trace lines %r" % (name, trace_lines))
    try:
        width, height, rgba = read_png(out)
    except (OSError, ValueError, zlib.error) as e:
        check(False, "%s: PNG: %s" % (name, e))
        return {}
    check((width, height) == (results.get("width"), results.get("height")),
          "%s: PNG %dx%d, results %r" % (name, width, height, results))
    bgra = reference_bytes(call)
    if not check(len(bgra) == len(rgba), "%s: %d PNG bytes, buffer %d" % (name, len(rgba), len(bgra))):
        return {}
    expected = bytearray(bgra)
    expected[0::4], expected[2::4] = bgra[2::4], bgra[0::4]
    check(bytes(expected) == rgba, "%s: PNG pixels differ from the buffer's" % name)
    alphas = set(rgba[3::4])
    check(0 in alphas and 255 in alphas and len(alphas) > 2,
          "%s: alpha should hold empty, full and partial coverage, has %d values" % (name, len(alphas)))
    return results


def check_failure(name, preview_args, status_name):
    out = os.path.join(work, name + ".png")
    if os.path.exists(out):
        os.remove(out)
    r = run_preview("-o", out, *preview_args)
    check(r.returncode == 1, "%s: exit %d, expected 1" % (name, r.returncode))
    check(status_name in r.stderr, "%s: %r not in %r" % (name, status_name, r.stderr))
    check(not os.path.exists(out), "%s: a PNG was written" % name)


# Every argument set, a colour in hexadecimal, a negative height.
check_drawing("all_arguments",
              ["Ag{1F600}", "DejaVu Sans", "-32", "0x3366CC", "3", "700", "1", "1"],
              ["Ag{1F600}", "DejaVu Sans", "-32", str(0x3366CC), "3", "700", "1", "1"],
              ["16, {1F600}"])
# Negative spacing beyond the advances: the origin moves right.
results = check_drawing("negative_spacing", ["WW", "DejaVu Sans", "40", "0", "-60"],
                        ["WW", "DejaVu Sans", "40", "0", "-60"], [])
check(results.get("origin_x", 0) > 0, "negative_spacing: origin_x %r" % results.get("origin_x"))
# UTF-8 text becomes escapes for the same drawing.
check_drawing("utf8", ["-u", "A\u00e9\U0001F600", "DejaVu Sans", "-24", "0xFF0000"],
              ["A{E9}{1F600}", "DejaVu Sans", "-24", str(0xFF0000)],
              ["16, {E9}", "16, {1F600}"])

# A ninth argument names the PNG, in place of -o.
ninth = os.path.join(work, "ninth.png")
if os.path.exists(ninth):
    os.remove(ninth)
r = run_preview("{1F600} Hello", "DejaVu Sans", "48", "0xff8800", "0", "700", "0", "0", ninth)
check(r.returncode == 0 and os.path.exists(ninth) and read_png(ninth)[:2] == (
          results_of(r.stdout).get("width"), results_of(r.stdout).get("height")),
      "ninth argument: exit %d, %r" % (r.returncode, r.stderr))

check_failure("no_face", ["Hello"], "no input")
check_failure("empty_text", ["", "DejaVu Sans", "-32"], "bitmap creation failed")

r = run_preview("-o", os.path.join(work, "usage.png"), "Hi", "DejaVu Sans", "tall")
check(r.returncode == 2 and "height: not a number: tall" in r.stderr,
      "usage error: exit %d, %r" % (r.returncode, r.stderr))

for f in failures:
    print("FAIL:", f)
print("check_preview: %s" % ("failed" if failures else "ok"))
sys.exit(1 if failures else 0)
