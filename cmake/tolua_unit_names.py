#!/usr/bin/env python3
"""Gives the file-scope helpers of a generated tolua++ unit names of its own package.

Usage: tolua_unit_names.py UNIT PACKAGE

tolua++ names its static helpers (the type registration, the collectors, the field getters and
setters) the same in every unit, so two units of one library could not be compiled in one batch.
Every function defined `static` at file scope whose name does not already carry the package's
prefix takes it ("tolua_reg_types" -> "tolua_<package>_reg_types"); the exported open functions
and the bound functions already carry it. The helpers are only ever referred to by address inside
the unit, so nothing outside it sees the change. Running it again changes nothing.
"""
import re
import sys

STATIC_RE = re.compile(r"^static\s[^(;={]*?\b([A-Za-z_]\w*)\s*\(", re.M)


def own_names(text, package):
    prefix = "tolua_%s_" % package
    names = set()
    for name in STATIC_RE.findall(text):
        if not name.startswith(prefix):
            names.add(name)
    if not names:
        return text
    rest = lambda name: name[len("tolua_"):] if name.startswith("tolua_") else name
    pattern = re.compile(r"\b(%s)\b" % "|".join(sorted(map(re.escape, names), key=len, reverse=True)))
    return pattern.sub(lambda m: prefix + rest(m.group(1)), text)


def main(argv):
    if len(argv) != 2:
        print("tolua_unit_names: usage: tolua_unit_names.py UNIT PACKAGE")
        return 2
    path, package = argv
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    renamed = own_names(text, package)
    if renamed != text:
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(renamed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
