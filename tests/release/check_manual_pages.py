#!/usr/bin/env python3
"""Checks the manuals' HTML pages as release_archive.py makes them, as a
reader of the archive sees them: no blank inside Japanese text that the
Markdown's line breaks or a stray space put there, links whose label names
the file they open, and no mention of a file the archive does not hold.

usage: check_manual_pages.py TOOL
"""
import html
import importlib.util
import re
import sys

spec = importlib.util.spec_from_file_location("release_archive", sys.argv[1])
tool = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tool)

BLOCK_TAGS = r"p|li|ul|ol|td|th|tr|table|thead|tbody|h[1-6]|body|blockquote|hr|br|div"
# A repository path or Markdown file a reader of the archive cannot open.
REPOSITORY_FILE = re.compile(r"[\w.-]+\.md\b|(?<![\w/])(?:docs|examples|tests|tools|platform|build)/")
# A link label that names a file or folder.
FILE_NAME = re.compile(r"[\w./-]*(?:\.[\w-]+|/)")


def text_blocks(page):
    """The body's running text, one string per block; code shows as one
    Latin letter, so that a blank beside it is judged as beside a word."""
    body = page[page.find("<body>"):]
    body = re.sub(r"<pre>.*?</pre>", "\0", body, flags=re.S)
    body = re.sub(r"<code>.*?</code>", "x", body, flags=re.S)
    body = re.sub(rf"</?(?:{BLOCK_TAGS})\b[^>]*>", "\0", body)
    body = html.unescape(re.sub(r"<[^>]*>", "", body))
    return [b for b in body.split("\0") if b.strip()]


def stray_blanks(page):
    """[(excerpt)] of each blank that Japanese text does not take."""
    found = []
    for block in text_blocks(page):
        for m in re.finditer(r"(\S)(\s+)(?=(\S))", block):
            if tool.joins_without_blank(m.group(1), m.group(3)):
                start = max(0, m.start() - 8)
                found.append(block[start:m.end() + 9].replace("\n", "⏎"))
    return found


def link_faults(name, page, archive_files):
    faults = []
    for href, label in re.findall(r'<a href="([^"]*)"[^>]*>(.*?)</a>', page, re.S):
        target = html.unescape(href).split("#")[0]
        shown = html.unescape(re.sub(r"<[^>]*>", "", label)).strip()
        if target and target not in archive_files:
            faults.append(f"{name}: link to {target}, which the archive lacks")
        if target and FILE_NAME.fullmatch(shown) and shown != target:
            faults.append(f"{name}: the link {shown!r} opens {target}")
    for block in text_blocks(page):
        for m in REPOSITORY_FILE.finditer(block):
            faults.append(f"{name}: mentions {m.group(0)!r}, not a file of the archive: "
                          f"{block[max(0, m.start() - 20):m.end() + 20]!r}")
    return faults


def main():
    archive_files = {"glyphkiln.dll"} | {n for n, _, _ in tool.TEXT_FILES} \
        | {n for n, _, _ in tool.MANUALS}
    failures = []
    try:
        pages = tool.manual_entries()
    except tool.ReleaseError as error:
        sys.exit(f"FAIL: the tool refuses the manuals: {error}")
    for name, data in pages:
        page = data.decode("utf-8").replace("\r\n", "\n")
        if name == "manual_ja.html":
            blanks = stray_blanks(page)
            failures += [f"{name}: a blank in Japanese text: {b!r}" for b in blanks]
        failures += link_faults(name, page, archive_files)
    for f in failures:
        print("FAIL:", f)
    if failures:
        print(f"{len(failures)} faults")
        sys.exit(1)
    print("the manuals' pages read cleanly")


main()
