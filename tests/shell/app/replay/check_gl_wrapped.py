#!/usr/bin/env python3
"""Every GL entry point the client's libraries call is wrapped by the frame recorder.

Usage: check_gl_wrapped.py BUILD_DIR NAME... (the names znv_test_gl_recorder wraps). Reads the
undefined symbols of the objects of the client's libraries (not the test kits') with nm and fails
naming each gl* function that no wrapper records: a frame's replay would miss its calls.
"""
import os
import re
import subprocess
import sys


def main():
    build, wrapped = sys.argv[1], set(sys.argv[2:])
    objects = []
    for folder, _, files in os.walk(build):
        targets = [p for p in folder.split(os.sep) if re.match(r"znv_.*\.dir$", p)]
        if not targets or targets[-1].startswith("znv_test_"):
            continue
        objects += [os.path.join(folder, f) for f in files if f.endswith(".o")]
    if not objects:
        print("no objects of the client's libraries below " + build)
        return 1
    called = set()
    for i in range(0, len(objects), 200):
        out = subprocess.run(["nm", "-u", "--format=just-symbols"] + objects[i:i + 200],
                             capture_output=True, text=True, check=True).stdout
        called |= {s for s in out.split() if re.match(r"gl[A-Z]\w*$", s)}
    missing = sorted(called - wrapped)
    for name in missing:
        print("called but not recorded: " + name)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
