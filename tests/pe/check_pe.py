#!/usr/bin/env python3
"""Checks what a host sees of the built module file without loading it: the
one export, the DLLs it imports and its version resource.

usage: check_pe.py glyphkiln.dll MACHINE
MACHINE: the target the build was made for, I386 or AMD64 (a host loads only
a module of its own machine).
"""
import struct
import sys

import pefile

EXPORTS = [b"luaopen_glyphkiln"]
# The system DLLs every Windows has and the host's Lua; nothing of the MinGW
# runtime (libgcc_s_*, libstdc++-6, libwinpthread-1) may be needed.
ALLOWED_IMPORTS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "lua51.dll"}
# Without it the module would carry a Lua of its own beside the host's.
REQUIRED_IMPORTS = {"lua51.dll"}

RT_VERSION = 16
VERSION_ID = 1
LANGUAGE = 0x0411
FIXED_INFO = {
    "signature": 0xFEEF04BD,
    "file_version_ms": 0x00000000,
    "file_version_ls": 0x00020000,
    "product_version_ms": 0x00000000,
    "product_version_ls": 0x00020000,
    "file_flags_mask": 0x3F,
    "file_flags": 0,
    "file_os": 0x40004,
    "file_type": 2,
    "file_subtype": 0,
    "file_date_ms": 0,
    "file_date_ls": 0,
}
FIXED_INFO_LAYOUT = ["signature", "struc_version", "file_version_ms", "file_version_ls",
                     "product_version_ms", "product_version_ls", "file_flags_mask",
                     "file_flags", "file_os", "file_type", "file_subtype",
                     "file_date_ms", "file_date_ls"]
STRING_TABLE = "041104b0"
STRINGS = [
    ("FileDescription", "for aviutl exedit lua"),
    ("FileVersion", "0.0.2.0"),
    ("InternalName", "glyphkiln.dll"),
    ("OriginalFilename", "glyphkiln.dll"),
    ("ProductVersion", "0.0.2.0"),
]
TRANSLATION = struct.pack("<HH", 0x0411, 1200)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
    return cond


def align4(n):
    return (n + 3) & ~3


def read_block(data, offset):
    """One node of the version tree: (key, type, value bytes, children), next offset."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    pos = align4(key_end + 2)
    size = value_length * 2 if kind == 1 else value_length
    value = data[pos:pos + size]
    pos = align4(pos + size)
    children = []
    while pos < end:
        child, pos = read_block(data, pos)
        children.append(child)
    return (key, kind, value, children), align4(end)


def text(value):
    return value.decode("utf-16-le").rstrip("\0")


def check_exports(pe):
    directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    names = [s.name for s in directory.symbols] if directory else []
    check(names == EXPORTS, f"exports are {names}, expected {EXPORTS}")


def check_imports(pe):
    imported = [e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    delayed = [e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    unexpected = sorted(set(imported + delayed) - ALLOWED_IMPORTS)
    check(not unexpected, f"imports {unexpected} beyond {sorted(ALLOWED_IMPORTS)}")
    missing = sorted(REQUIRED_IMPORTS - set(imported))
    check(not missing, f"does not import {missing}")


def version_resource(pe):
    """The bytes of the one RT_VERSION resource, after checking its id and language."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    types = [e for e in root.entries if e.id == RT_VERSION] if root else []
    if not check(len(types) == 1, f"{len(types)} version resource types, expected 1"):
        return None
    ids = [e.id if e.name is None else str(e.name) for e in types[0].directory.entries]
    if not check(ids == [VERSION_ID], f"version resource ids {ids}, expected [{VERSION_ID}]"):
        return None
    languages = types[0].directory.entries[0].directory.entries
    ids = [hex(e.id) for e in languages]
    if not check(ids == [hex(LANGUAGE)], f"version resource languages {ids}, expected [{hex(LANGUAGE)}]"):
        return None
    entry = languages[0].data.struct
    return pe.get_data(entry.OffsetToData, entry.Size)


def check_version(pe):
    data = version_resource(pe)
    if data is None:
        return
    (key, _, value, children), _ = read_block(data, 0)
    check(key == "VS_VERSION_INFO", f"root key {key!r}")
    if check(len(value) == 52, f"fixed info of {len(value)} bytes, expected 52"):
        fixed = dict(zip(FIXED_INFO_LAYOUT, struct.unpack("<13I", value)))
        for field, expected in FIXED_INFO.items():
            check(fixed[field] == expected, f"{field} is {fixed[field]:#x}, expected {expected:#x}")

    blocks = {}
    for child in children:
        check(child[0] not in blocks, f"second {child[0]} block")
        blocks[child[0]] = child
    check(sorted(blocks) == ["StringFileInfo", "VarFileInfo"], f"blocks {sorted(blocks)}")

    if "StringFileInfo" in blocks:
        tables = blocks["StringFileInfo"][3]
        keys = [t[0] for t in tables]
        if check(keys == [STRING_TABLE], f"string tables {keys}, expected [{STRING_TABLE!r}]"):
            strings = [(s[0], text(s[2])) for s in tables[0][3]]
            check(strings == STRINGS, f"strings {strings}, expected {STRINGS}")
            kinds = [s[1] for s in tables[0][3]]
            check(all(k == 1 for k in kinds), f"string value types {kinds}, expected text (1)")

    if "VarFileInfo" in blocks:
        entries = [(v[0], v[2]) for v in blocks["VarFileInfo"][3]]
        check(entries == [("Translation", TRANSLATION)],
              f"VarFileInfo {entries}, expected Translation 0x0411, 1200")


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("I386", "AMD64"):
        sys.exit(__doc__)
    pe = pefile.PE(sys.argv[1])
    machine = pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_" + sys.argv[2]]
    check(pe.FILE_HEADER.Machine == machine,
          f"machine {pe.FILE_HEADER.Machine:#x}, expected {sys.argv[2]} ({machine:#x})")
    check(pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"],
          "not a DLL")
    check_exports(pe)
    check_imports(pe)
    check_version(pe)
    for failure in failures:
        print(f"{sys.argv[1]}: {failure}")
    if failures:
        sys.exit(1)
    print(f"{sys.argv[1]}: exports, imports and version resource as expected")


main()
