#!/usr/bin/env python3
"""Writes the host's scripts as the release archive holds them into a
folder, with scripts.txt naming them one a line, for run_host_scripts.lua.

usage: unpack_host_scripts.py TOOL OUT_DIR [ARCH DLL]

With ARCH and DLL the archive is built by TOOL and the scripts are taken
out of it; without, they are the bytes TOOL packs (no DLL to pack natively).
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import zipfile

if len(sys.argv) not in (3, 5):
    sys.exit(__doc__)
tool_path, out = sys.argv[1:3]
spec = importlib.util.spec_from_file_location("release_archive", tool_path)
tool = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tool)

shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
if len(sys.argv) == 5:
    arch, dll = sys.argv[3:5]
    dist = os.path.join(out, "dist")
    built = subprocess.run([sys.executable, tool_path, arch, dll, dist],
                           capture_output=True, text=True)
    if built.returncode != 0:
        sys.exit(f"release_archive.py failed: {built.stdout}{built.stderr}")
    with zipfile.ZipFile(built.stdout.strip()) as archive:
        entries = [(n, archive.read(n)) for n in archive.namelist()]
else:
    entries = tool.text_entries()

scripts = [(n, data) for n, data in entries if n.endswith(tool.HOST_SCRIPT_SUFFIXES)]
if not scripts:
    sys.exit("the archive holds no host script")
for name, data in scripts:
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
with open(os.path.join(out, "scripts.txt"), "w", newline="\n") as f:
    f.write("".join(n + "\n" for n, _ in scripts))
print(f"{len(scripts)} host scripts in {out}")
