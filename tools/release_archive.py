#!/usr/bin/python3
"""Packs a built glyphkiln.dll with its readmes, the licence and the examples
that run on Windows into the release archive glyphkiln-VERSION-ARCH.zip.

usage: release_archive.py ARCH DLL [OUTPUT_DIR]

ARCH is win32 or win64 and must match the DLL. OUTPUT_DIR defaults to
$GLYPHKILN_BUILD_DIR/dist (build/dist). The version is cmake/version.cmake's.
Prints the archive's path.

The same inputs give the same bytes: fixed entry order, times and
permissions. Text files go in with CRLF line ends, readme_ja.txt and the host's
scripts (*.obj, win32 only) in code page 932, as the host and its users read
them. The
manuals, which hold characters beyond it, go in as HTML pages in UTF-8, made
from their Markdown with Debian's python3-markdown: run this tool with the
system's /usr/bin/python3. The Japanese page loses the source's line breaks
between Japanese characters, which a browser would show as blanks; a manual
that links to a file the archive lacks is refused.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# PE machine types of the DLL each archive is for.
MACHINES = {"win32": 0x014C, "win64": 0x8664}

# Archive name, source, encoding. preview.lua and gallery.lua need the
# native-only PNG writer, so they stay out.
TEXT_FILES = [
    ("readme_ja.txt", "docs/release/readme_ja.txt", "cp932"),
    ("readme_en.txt", "docs/release/readme_en.txt", "ascii"),
    ("LICENSE.txt", "LICENSE", "ascii"),
    ("first_call.lua", "examples/first_call.lua", "ascii"),
]

# The scripts of AviUtl's ExEdit, which loads only the 32-bit DLL: the win64
# archive goes without them.
HOST_SCRIPTS = [
    ("glyphkiln_text.obj", "examples/host/glyphkiln_text.obj", "cp932"),
    ("glyphkiln_vertical.obj", "examples/host/glyphkiln_vertical.obj", "cp932"),
    ("glyphkiln_chars.obj", "examples/host/glyphkiln_chars.obj", "cp932"),
]
SCRIPT_ARCHES = ("win32",)

# Archive name, Markdown source, language: the manuals as HTML pages.
MANUALS = [
    ("manual_ja.html", "docs/manual.ja.md", "ja"),
    ("manual_en.html", "docs/manual.md", "en"),
]

# Where the manuals' links to the repository's files lead in the archive; a
# link to any other file is refused, as a reader of the archive could not
# follow it.
ARCHIVE_LINKS = {
    "manual.ja.md": "manual_ja.html",
    "manual.md": "manual_en.html",
    "../examples/first_call.lua": "first_call.lua",
}

MARKDOWN_LINK = re.compile(r"\[([^\]]*)\]\(([^)#\s]*)(#[^)\s]*)?\)")

PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.6;
       font-family: sans-serif; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #999; padding: 0.2em 0.5em; vertical-align: top; }}
code, pre {{ background: #f4f4f4; }}
pre {{ padding: 0.5em; overflow-x: auto; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""

# The host's script files: Lua read as code page 932 bytes.
HOST_SCRIPT_SUFFIXES = (".obj", ".anm")

# Characters that code page 932 holds but that JIS-based decoders read as
# others (wave dash, double vertical line, minus, cent, pound, not sign):
# a readme with one of them reads differently in different editors.
AMBIGUOUS_IN_CP932 = "\uff5e\u2225\uff0d\uffe0\uffe1\uffe2"

DATE_TIME = (1980, 1, 1, 0, 0, 0)
FILE_MODE = 0o100644


class ReleaseError(Exception):
    pass


def encode_text(text, encoding, name):
    """The text with CRLF line ends in the encoding, or ReleaseError for a
    character it cannot hold as it is."""
    if "\r" in text:
        raise ReleaseError(f"{name}: carriage return in the source (sources keep LF line ends)")
    if not text.endswith("\n"):
        raise ReleaseError(f"{name}: the last line has no line end")
    for number, line in enumerate(text.split("\n"), 1):
        for char in line:
            bad = char in AMBIGUOUS_IN_CP932 if encoding == "cp932" else False
            try:
                # Python's cp932 maps some characters to look-alikes
                # (U+2212 to U+FF0D): what decodes differently is refused.
                bad = bad or char.encode(encoding).decode(encoding) != char
            except UnicodeEncodeError:
                bad = True
            if bad:
                raise ReleaseError(f"{name}:{number}: U+{ord(char):04X} {char!r} "
                                   f"has no exact form in {encoding}")
            # A second byte 0x5C is a backslash to Lua: in a string it
            # escapes the next byte and the character arrives broken.
            if (name.endswith(HOST_SCRIPT_SUFFIXES) and not char.isascii()
                    and b"\\" in char.encode(encoding)):
                raise ReleaseError(f"{name}:{number}: U+{ord(char):04X} {char!r} ends in "
                                   f"a backslash byte in {encoding}: write it as "
                                   f"{{{ord(char):X}}}")
    return text.replace("\n", "\r\n").encode(encoding)


def wide(char):
    """A character of Japanese running text: kana, kanji, full-width
    punctuation. Full-width Latin letters and digits are not: a blank
    beside them is part of a name (ＭＳ ゴシック)."""
    return unicodedata.east_asian_width(char) in "WF" \
        and not ("\uff10" <= char <= "\uff5a" and char.isalnum())


def punctuation(char):
    """Full-width punctuation and brackets, which carry their own room."""
    return unicodedata.east_asian_width(char) in "WF" and unicodedata.category(char)[0] == "P"


def joins_without_blank(before, after):
    """Whether Japanese text puts no blank between these two characters:
    both Japanese, or one of them full-width punctuation."""
    return (wide(before) and wide(after)) or punctuation(before) or punctuation(after)


# Lines that start a Markdown block of their own rather than continue a
# paragraph, and lines that no following line continues.
BLOCK_START = re.compile(r"\s*(?:$|#|\||```|>|[-*+] |\d+\. )")
NOT_CONTINUED = re.compile(r"\s*(?:$|#|\||```)")


def joined_lines(markdown_text):
    """The Markdown with a paragraph's line breaks removed where Japanese
    text puts no blank: a browser shows each break as a space."""
    lines = markdown_text.split("\n")
    out, fenced = [], False
    for line in lines:
        if line.startswith("```"):
            fenced = not fenced
        elif (out and not fenced and not NOT_CONTINUED.match(out[-1])
              and not out[-1].endswith("  ") and not BLOCK_START.match(line)
              and joins_without_blank(out[-1][-1], line.lstrip()[0])):
            out[-1] += line.lstrip()
            continue
        out.append(line)
    return "\n".join(out)


def archive_link(match, name):
    text, target, anchor = match.group(1), match.group(2), match.group(3) or ""
    if not target:
        return match.group(0)
    if target not in ARCHIVE_LINKS:
        raise ReleaseError(f"{name}: a link to {target}, which the archive lacks")
    return f"[{text}]({ARCHIVE_LINKS[target]}{anchor})"


def manual_page(markdown_text, lang, name):
    """The manual as one HTML page, its links leading where the archive has
    the files."""
    try:
        import markdown
        from markdown.extensions.toc import slugify_unicode
    except ImportError:
        raise ReleaseError("the manuals need python3-markdown: run this tool with "
                           "/usr/bin/python3") from None
    if "\r" in markdown_text:
        raise ReleaseError(f"{name}: carriage return in the source (sources keep LF line ends)")
    title = markdown_text.split("\n", 1)[0].lstrip("# ").strip()
    if lang == "ja":
        markdown_text = joined_lines(markdown_text)
    body = markdown.markdown(MARKDOWN_LINK.sub(lambda m: archive_link(m, name), markdown_text),
                             extensions=["tables", "fenced_code", "toc"],
                             # Headings keep their Japanese in their anchors,
                             # as the manuals' own links spell them.
                             extension_configs={"toc": {"slugify": slugify_unicode}},
                             output_format="html")
    page = PAGE.format(lang=lang, title=title, body=body)
    return page.replace("\n", "\r\n").encode("utf-8")


def dll_machine(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        raise ReleaseError("the DLL is not a PE file")
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        raise ReleaseError("the DLL is not a PE file")
    return struct.unpack_from("<H", data, offset + 4)[0]


def module_version():
    out = subprocess.run(["cmake", "-P", os.path.join(ROOT, "cmake", "version.cmake")],
                         capture_output=True, text=True, check=True)
    return out.stdout.strip()


def source_text(source):
    """A source file of the repository, as it is (UTF-8, LF line ends)."""
    with open(os.path.join(ROOT, source), encoding="utf-8", newline="") as f:
        return f.read()


def text_entries(arch="win32"):
    """[(name, bytes)] of the archive's texts, in archive order."""
    files = TEXT_FILES + (HOST_SCRIPTS if arch in SCRIPT_ARCHES else [])
    return [(name, encode_text(source_text(source), encoding, source))
            for name, source, encoding in files]


def manual_entries():
    """[(name, bytes)] of the manuals' pages, in archive order."""
    return [(name, manual_page(source_text(source), lang, source))
            for name, source, lang in MANUALS]


def archive_entries(arch, dll_path):
    """[(name, bytes)] in archive order."""
    with open(dll_path, "rb") as f:
        dll = f.read()
    machine = dll_machine(dll)
    if machine != MACHINES[arch]:
        raise ReleaseError(f"{dll_path} is for machine {machine:#06x}, {arch} needs {MACHINES[arch]:#06x}")
    return [("glyphkiln.dll", dll)] + text_entries(arch) + manual_entries()


def write_archive(path, entries):
    """Writes the zip beside its final path first: no half-written archive
    under the real name."""
    directory = os.path.dirname(path)
    os.makedirs(directory, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=directory, suffix=".zip.part")
    try:
        with os.fdopen(fd, "wb") as f, zipfile.ZipFile(f, "w") as archive:
            for name, data in entries:
                info = zipfile.ZipInfo(name, date_time=DATE_TIME)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.create_system = 3
                info.external_attr = FILE_MODE << 16
                archive.writestr(info, data, compresslevel=9)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in MACHINES:
        sys.exit(__doc__)
    arch, dll_path = argv[1], argv[2]
    build = os.environ.get("GLYPHKILN_BUILD_DIR") or os.path.join(ROOT, "build")
    output_dir = argv[3] if len(argv) == 4 else os.path.join(build, "dist")
    path = os.path.join(output_dir, f"glyphkiln-{module_version()}-{arch}.zip")
    try:
        write_archive(path, archive_entries(arch, dll_path))
    except (ReleaseError, OSError) as error:
        sys.exit(f"release_archive.py: {error}")
    print(path)


if __name__ == "__main__":
    main(sys.argv)
