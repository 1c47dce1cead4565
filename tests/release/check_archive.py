#!/usr/bin/env python3
"""Builds the release archive of a tested DLL twice and checks what a user
unpacks: exactly the expected files, the DLL byte for byte, the readmes and
the other texts as their sources with CRLF line ends, readme_ja.txt and the
host's scripts in code page 932, the manuals as HTML pages in UTF-8 that
hold every heading of their Markdown and whose links all lead to a heading
of the page or to a file of the archive; and the same bytes from both
builds, the second with another time zone and umask.

usage: check_archive.py TOOL ARCH DLL VERSION SOURCE_DIR WORK_DIR
"""
import html
import os
import re
import shutil
import subprocess
import sys
import urllib.parse
import zipfile

tool, arch, dll_path, version, source_dir, work = sys.argv[1:7]

# Name in the archive, source, how it is encoded there.
EXPECTED = {
    "glyphkiln.dll": (None, None),
    "readme_ja.txt": ("docs/release/readme_ja.txt", "cp932"),
    "readme_en.txt": ("docs/release/readme_en.txt", "ascii"),
    "LICENSE.txt": ("LICENSE", "ascii"),
    "manual_ja.html": ("docs/manual.ja.md", "html"),
    "manual_en.html": ("docs/manual.md", "html"),
    "first_call.lua": ("examples/first_call.lua", "ascii"),
}
# The host's scripts, for the 32-bit host alone.
if arch == "win32":
    EXPECTED.update({
        "glyphkiln_text.obj": ("examples/host/glyphkiln_text.obj", "cp932"),
        "glyphkiln_vertical.obj": ("examples/host/glyphkiln_vertical.obj", "cp932"),
        "glyphkiln_chars.obj": ("examples/host/glyphkiln_chars.obj", "cp932"),
    })

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def build(output_dir, env_changes, umask):
    shutil.rmtree(output_dir, ignore_errors=True)
    env = dict(os.environ, **env_changes)
    out = subprocess.run([sys.executable, tool, arch, dll_path, output_dir], env=env,
                         capture_output=True, text=True, preexec_fn=lambda: os.umask(umask))
    if out.returncode != 0:
        sys.exit(f"release_archive.py failed: {out.stdout}{out.stderr}")
    files = os.listdir(output_dir)
    name = f"glyphkiln-{version}-{arch}.zip"
    check(files == [name], f"{output_dir} holds {files}, expected [{name!r}]")
    check(out.stdout.strip() == os.path.join(output_dir, name), f"the tool printed {out.stdout.strip()!r}")
    if len(files) != 1:
        report()
    return os.path.join(output_dir, files[0])


def report():
    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)


def crlf_only(data):
    lines = data.split(b"\r\n")
    return data.endswith(b"\r\n") and not any(b"\r" in l or b"\n" in l for l in lines)


def check_manual(name, page, markdown_text):
    """The page holds every heading of its source, and each link leads to a
    heading of the page or to a file of the archive."""
    check(page.startswith("<!DOCTYPE html>") and '<meta charset="utf-8">' in page,
          f"{name} is not an HTML page in UTF-8")
    headings = [h.strip() for h in re.findall(r"^#+ (.*)$", markdown_text, re.M)]
    shown = [html.unescape(re.sub(r"<[^>]*>", "", h)).strip()
             for h in re.findall(r"<h[1-6][^>]*>(.*?)</h[1-6]>", page)]
    plain = [re.sub(r"`([^`]*)`", r"\1", h) for h in headings]
    check(shown == plain, f"{name}: headings {shown[:5]}..., expected {plain[:5]}...")
    ids = set(re.findall(r'id="([^"]*)"', page))
    for href in re.findall(r'href="([^"]*)"', page):
        target = urllib.parse.unquote(html.unescape(href))
        if target.startswith("#"):
            check(target[1:] in ids, f"{name}: link {target} leads to no heading")
        else:
            check(target.split("#")[0] in EXPECTED or target == "./",
                  f"{name}: link {target} leads to no file of the archive")


def check_contents(path):
    unpacked = os.path.join(work, "unpacked")
    shutil.rmtree(unpacked, ignore_errors=True)
    with zipfile.ZipFile(path) as archive:
        check(archive.testzip() is None, "an entry fails its CRC")
        names = archive.namelist()
        check(sorted(names) == sorted(EXPECTED), f"entries {names}, expected {sorted(EXPECTED)}")
        check(all("/" not in n and "\\" not in n for n in names), f"entries below the top level: {names}")
        archive.extractall(unpacked)
    found = sorted(os.listdir(unpacked))
    check(found == sorted(EXPECTED), f"unpacked {found}")

    with open(dll_path, "rb") as f:
        dll = f.read()
    for name, (source, encoding) in EXPECTED.items():
        target = os.path.join(unpacked, name)
        if not check(os.path.isfile(target), f"{name} is not in the archive"):
            continue
        with open(target, "rb") as f:
            data = f.read()
        if source is None:
            check(data == dll, f"{name} differs from {dll_path}")
            continue
        check(crlf_only(data), f"{name} has line ends other than CRLF")
        try:
            text = data.decode("utf-8" if encoding == "html" else encoding)
        except UnicodeDecodeError as error:
            check(False, f"{name} does not decode as {encoding}: {error}")
            continue
        with open(os.path.join(source_dir, source), encoding="utf-8", newline="") as f:
            original = f.read()
        if encoding == "html":
            check_manual(name, text.replace("\r\n", "\n"), original)
            continue
        check(text == original.replace("\n", "\r\n"), f"{name} is not {source} with CRLF line ends")
        if encoding == "cp932":
            check(not text.isascii(), f"{name} is plain ASCII")
        if name.startswith("readme_"):
            missing = [n for n in EXPECTED if n not in text]
            check(not missing, f"{name} does not list {missing}")


def main():
    first = build(os.path.join(work, "first"), {}, 0o022)
    check_contents(first)
    second = build(os.path.join(work, "second"), {"TZ": "Pacific/Kiritimati"}, 0o077)
    with open(first, "rb") as a, open(second, "rb") as b:
        check(a.read() == b.read(), "two builds of the archive differ")
    report()
    print(f"{os.path.basename(first)}: {len(EXPECTED)} files as expected, the same bytes twice")


main()
