#!/usr/bin/env python3
"""The sample's Lua is kept in .lua files (tools/sample-data/lua/, by their path in the bundle).

Fails when a C++ source under tools/ holds Lua in a string literal (adjacent literals, or a raw
string) of more than MAX_LINES lines, when a file below tools/sample-data/lua/ is asked for by
no SSampleLua("...") call, and when such a call names a file that is not there.
Usage: check_lua_literals.py REPO_ROOT
"""
import os
import re
import sys

MAX_LINES = 5
# Lines only Lua has among the sample's texts (INI, XML, tables): comments, blocks, keywords.
LUA_LINE = re.compile(
    r"^\s*(--(?:\s|\[|$)|local\s|function[\s(]|end\b|elseif\b|else\b|return\b|if\s.*\sthen\b|(for|while)\s.*\sdo\b)")


def literals(src):
    """(line, text) of each run of adjacent string literals; escapes are left as written except
    the line breaks."""
    runs, i, n = [], 0, len(src)
    run, run_line, gap_ok = None, 0, False
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            i = src.find("\n", i)
            i = n if i < 0 else i
            continue
        if src.startswith("/*", i):
            i = src.find("*/", i + 2)
            i = n if i < 0 else i + 2
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', src[i:i + 20])
        if raw and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
            end = src.find(")" + raw.group(1) + '"', i + raw.end())
            end = n if end < 0 else end
            text = src[i + raw.end():end]
            i = end + len(raw.group(1)) + 2
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == "\\" else 1
            text = src[i + 1:j].replace("\\r\\n", "\n").replace("\\n", "\n")
            i = j + 1
            if c == "'":
                run = None
                continue
        else:
            if not c.isspace():
                run = None
            i += 1
            continue
        if run is None:
            run = [src.count("\n", 0, i) + 1, ""]
            runs.append(run)
        run[1] += text
    return runs


def main(root):
    faults = []
    asked = set()
    for base, _, files in os.walk(os.path.join(root, "tools")):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".cc", ".hpp", ".in")):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            with open(path, encoding="utf-8", errors="replace") as f:
                src = f.read()
            asked.update(re.findall(r'SSampleLua\("\./([^"]+)"\)', src))
            for line, text in literals(src):
                lines = text.rstrip("\n").split("\n")
                if len(lines) > MAX_LINES and sum(1 for l in lines if LUA_LINE.match(l)) >= 2:
                    faults.append(f"{rel}:{line}: {len(lines)} lines of Lua in a string literal; keep them in a .lua "
                                  "file below tools/sample-data/lua/ read through SSampleLua")
    folder = os.path.join(root, "tools", "sample-data", "lua")
    kept = set()
    for base, _, files in os.walk(folder):
        kept.update(os.path.relpath(os.path.join(base, f), folder).replace(os.sep, "/") for f in files
                    if f.endswith(".lua"))
    faults += [f"tools/sample-data/lua/{f}: no SSampleLua(\"./{f}\") writes it into the sample" for f in sorted(kept - asked)]
    faults += [f"SSampleLua(\"./{f}\"): no tools/sample-data/lua/{f}" for f in sorted(asked - kept)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
