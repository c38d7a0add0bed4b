#!/usr/bin/env python3
"""Fails when a file under src/ includes a folder on a higher floor or a
sibling folder on its own floor. The floors come from tools/floors.txt; an
include that must stay for now is listed, with its reason, in
tools/floors-exceptions.txt ("file included/path  reason")."""

import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
src = root / "src"
tools = root / "tools"

floor_of = {}
for line in (tools / "floors.txt").read_text().splitlines():
    line = line.split("#", 1)[0].split()
    if line:
        for folder in line[1:]:
            floor_of[folder] = int(line[0])

exceptions = set()
exceptions_file = tools / "floors-exceptions.txt"
if exceptions_file.exists():
    for line in exceptions_file.read_text().splitlines():
        parts = line.split("#", 1)[0].split()
        if len(parts) >= 2:
            exceptions.add((parts[0], parts[1]))

include = re.compile(r'^\s*#\s*include\s*"([^"/]+)/([^"]*)"')
errors = []
used_exceptions = set()
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp") or not path.is_file():
        continue
    rel = path.relative_to(src)
    folder = rel.parts[0]
    if folder not in floor_of:
        errors.append(f"src/{rel}: folder '{folder}' has no floor in tools/floors.txt")
        continue
    mine = floor_of[folder]
    for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(text)
        if not m or m.group(1) not in floor_of or m.group(1) == folder:
            continue
        theirs = floor_of[m.group(1)]
        if theirs < mine:
            continue
        target = f"{m.group(1)}/{m.group(2)}"
        key = (f"src/{rel}", target)
        if key in exceptions:
            used_exceptions.add(key)
            continue
        kind = "a higher floor" if theirs > mine else "a sibling on the same floor"
        errors.append(f"src/{rel}:{number}: includes \"{target}\": {folder} (floor {mine}) "
                      f"may not include {m.group(1)} (floor {theirs}, {kind})")

for key in sorted(exceptions - used_exceptions):
    errors.append(f"tools/floors-exceptions.txt: '{key[0]} {key[1]}' no longer needed; remove it")

for e in errors:
    print(e)
if errors:
    print(f"floors check: {len(errors)} problem(s)")
    sys.exit(1)
print(f"floors check: passed ({len(exceptions)} listed exception(s))")
