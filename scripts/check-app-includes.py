#!/usr/bin/env python3
"""Checks that no source of app/ includes a Qt header or <windows.h>, directly
or through any header it includes: the windows are written against platform/'s
own types only.

Usage: check-app-includes.py BUILD_DIR [FOLDER] (a configured build with
compile_commands.json, of either backend; FOLDER is app by default). Each app/ source is preprocessed
with its own compile command and -MM (system headers included: -M); every
header in the list that is Qt's or <windows.h> is reported. Exit status 0 when
there is none, 1 otherwise, 2 when there was nothing to check.
"""
import json
import os
import re
import shlex
import subprocess
import sys

FORBIDDEN = re.compile(r"(/Qt[A-Za-z]*/|/qt6?/|/windows\.h$)", re.IGNORECASE)


def dependencies(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        kept.append(arg)
    out = subprocess.run(kept + ["-M"], cwd=entry["directory"], check=True,
                         capture_output=True, text=True).stdout
    return [p for p in out.replace("\\\n", " ").split()[1:] if p != "\\"]


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    with open(os.path.join(sys.argv[1], "compile_commands.json")) as f:
        entries = json.load(f)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[2] if len(sys.argv) == 3 else "app"
    prefix = os.path.join(root, folder) + os.sep
    sources = {os.path.abspath(e["file"]): e for e in entries
               if os.path.abspath(e["file"]).startswith(prefix) and e["file"].endswith(".cc")}
    if not sources:
        print(f"no {folder}/ sources in", sys.argv[1])
        return 2
    bad = 0
    for _, entry in sorted(sources.items()):
        deps = dependencies(entry)
        found = sorted({d for d in deps if FORBIDDEN.search(d)})
        name = os.path.relpath(entry["file"], root)
        if found:
            bad += 1
            print(f"FAIL  {name}: {len(found)} window-system headers, e.g. {found[0]}")
        else:
            print(f"ok    {name}: {len(deps)} headers, none of Qt or <windows.h>")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
