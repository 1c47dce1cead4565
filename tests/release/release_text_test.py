#!/usr/bin/env python3
"""What release_archive.py makes of texts and DLLs it must refuse or
convert: characters code page 932 cannot hold exactly, stray carriage
returns, a DLL of the other architecture; which line breaks of a Japanese
manual it removes, and the links it refuses.

usage: release_text_test.py TOOL
"""
import importlib.util
import struct
import sys
import tempfile

spec = importlib.util.spec_from_file_location("release_archive", sys.argv[1])
tool = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tool)

# (what, text, encoding, bytes expected or None for a refusal)
TEXTS = [
    ("Japanese, LF to CRLF", "日本語\nかな\n", "cp932",
     b"\x93\xfa\x96\x7b\x8c\xea\r\n\x82\xa9\x82\xc8\r\n"),
    ("ASCII hyphen, tilde and backslash stay single bytes", "-1 ~ .\\?.dll\n", "cp932",
     b"-1 ~ .\\?.dll\r\n"),
    ("full-width forms that read alike everywhere", "（）：、。\n", "cp932",
     b"\x81\x69\x81\x6a\x81\x46\x81\x41\x81\x42\r\n"),
    ("U+2212 minus, which cp932 turns into U+FF0D", "\u22121\n", "cp932", None),
    ("U+301C wave dash, which cp932 turns into U+FF5E", "1\u301c9\n", "cp932", None),
    ("U+FF5E full-width tilde, a wave dash to JIS decoders", "1\uff5e9\n", "cp932", None),
    ("U+2016 double vertical line", "\u2016\n", "cp932", None),
    ("U+FFE2 full-width not sign", "\uffe2\n", "cp932", None),
    ("an emoji", "\U0001F600\n", "cp932", None),
    ("a non-ASCII letter in an ASCII text", "caf\u00e9\n", "ascii", None),
    ("a carriage return in the source", "a\r\nb\n", "ascii", None),
    ("no line end after the last line", "a\nb", "ascii", None),
    ("UTF-8 with a byte order mark, once", "𠮟 😀\nb\n", "utf-8-sig",
     b"\xef\xbb\xbf\xf0\xa0\xae\x9f \xf0\x9f\x98\x80\r\nb\r\n"),
]

# Host scripts: (what, text, bytes expected or None for a refusal). A second
# byte 0x5C would end a Lua string escape early.
SCRIPTS = [
    ("kana and kanji whose bytes hold no backslash", 't = "縦書き"\n',
     b't = "\x8f\x63\x8f\x91\x82\xab"\r\n'),
    ("the ASCII backslash itself", 'p = ".\\\\?.dll"\n', b'p = ".\\\\?.dll"\r\n'),
    ("表, 0x95 0x5C", 't = "表"\n', None),
    ("ソ, 0x83 0x5C", "-- ソ\n", None),
    ("能, 0x94 0x5C", 'f = "能"\n', None),
]


def pe_stub(machine):
    """The smallest header dll_machine reads: MZ, e_lfanew, PE signature."""
    data = bytearray(0x48)
    data[:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x40)
    data[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<H", data, 0x44, machine)
    return bytes(data)


failures = []
for what, text, encoding, expected in TEXTS:
    try:
        got = tool.encode_text(text, encoding, "case")
    except tool.ReleaseError as error:
        got = None
        message = str(error)
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")
    elif expected is None and "case" not in message:
        failures.append(f"{what}: the refusal does not name the file: {message}")

for what, text, expected in SCRIPTS:
    try:
        got = tool.encode_text(text, "cp932", "case.obj")
        message = ""
    except tool.ReleaseError as error:
        got = None
        message = str(error)
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")
    elif expected is None and not ("case.obj" in message and "{" in message):
        failures.append(f"{what}: the refusal names neither the file nor the escape: {message}")
    # The same text is fine outside a script.
    if expected is None and tool.encode_text(text, "cp932", "case.txt") is None:
        failures.append(f"{what}: refused outside a script")

# Japanese Markdown: (what, source, what the page is made from). A break
# goes where Japanese text takes no blank; blocks and code stay as they are.
JOINS = [
    ("kana on both sides", "これは\nテスト\n", "これはテスト\n"),
    ("after full-width punctuation", "読めますが、\n`buffer` で\n", "読めますが、`buffer` で\n"),
    ("before a full-width bracket", "glyphkiln\n（DLL）\n", "glyphkiln（DLL）\n"),
    ("kana beside a Latin word keeps its blank", "モジュール\nLua 5.1\n", "モジュール\nLua 5.1\n"),
    ("a full-width name's own blank", "ＭＳ\nゴシック\n", "ＭＳ\nゴシック\n"),
    ("a list item's continuation", "- 文字は\n  縦棒になる\n", "- 文字は縦棒になる\n"),
    ("a new list item", "次のとおり。\n- 「ー」は縦棒\n", "次のとおり。\n- 「ー」は縦棒\n"),
    ("a table row", "| あ |\n| い |\n", "| あ |\n| い |\n"),
    ("a heading", "## 見出し\n本文\n", "## 見出し\n本文\n"),
    ("a paragraph break", "段落\n\n次の段落\n", "段落\n\n次の段落\n"),
    ("fenced code", "```\n-- 縦書き\nあ\n```\n", "```\n-- 縦書き\nあ\n```\n"),
    ("a hard line break", "一行目  \n二行目\n", "一行目  \n二行目\n"),
]
for what, source, expected in JOINS:
    got = tool.joined_lines(source)
    if got != expected:
        failures.append(f"joined lines, {what}: got {got!r}, expected {expected!r}")

# Manual links: (what, Markdown, accepted).
LINKS = [
    ("the other manual", "[English](manual.md#limits)\n", True),
    ("an example of the archive", "[first_call.lua](../examples/first_call.lua)\n", True),
    ("a page the archive lacks", "[native.md](native.md)\n", False),
    ("a heading of the page", "[Limits](#limits)\n", True),
]
for what, source, accepted in LINKS:
    try:
        tool.manual_page(source, "en", "case.md")
        ok = True
    except tool.ReleaseError as error:
        ok = False
        if "case.md" not in str(error):
            failures.append(f"{what}: the refusal does not name the file: {error}")
    if ok != accepted:
        failures.append(f"link to {what}: {'refused' if accepted else 'accepted'}")

# (what, DLL bytes, architecture, accepted)
DLLS = [
    ("a 32-bit DLL for win32", pe_stub(0x014C), "win32", True),
    ("a 64-bit DLL for win64", pe_stub(0x8664), "win64", True),
    ("a 64-bit DLL for win32", pe_stub(0x8664), "win32", False),
    ("a 32-bit DLL for win64", pe_stub(0x014C), "win64", False),
    ("not a PE file", b"\x7fELF" + bytes(60), "win32", False),
]
for what, data, arch, accepted in DLLS:
    with tempfile.NamedTemporaryFile(suffix=".dll") as f:
        f.write(data)
        f.flush()
        try:
            entries = tool.archive_entries(arch, f.name)
            ok = entries[0] == ("glyphkiln.dll", data)
        except tool.ReleaseError:
            ok = False
    if ok != accepted:
        failures.append(f"{what}: {'refused' if accepted else 'accepted'}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
