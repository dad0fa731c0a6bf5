#!/usr/bin/env python3
"""Product code hands scripts values, never Lua source it formatted.

Fails on, in the program's source folders (tests and tools are not product code):
- a string literal that is a Lua call with a printf conversion in it ("Ctrl.TouchDown(%d,%d)",
  "MovieEnv:Load%d()"): source text waiting for a format function;
- a script run (DoString, ...ScriptString, QueueScriptLine, ...RunScript...) whose argument
  is put together in the call by concatenation or number-to-text conversion.
Call the function by its path with the values as arguments instead (SScriptCallHelper in the
logic, ZGUI::System::executeScriptFunction in the UI). The list below holds the sites still left;
it only shrinks.
"""
import argparse
import os
import re
import sys

FOLDERS = ("system", "base", "platform", "file", "script", "engine", "audio", "voice", "client", "ui", "bindings",
           "shell", "app")
SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".mm")

# file -> why it still formats: the text is sent to the server, never run here.
ALLOWED = {
    # A game master's chat command: the text goes to the server, nothing runs here.
    "client/logic/player/skill_mgr.cpp": "a chat line sent to the server",
}

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# A dotted or colon path, a bracket: a Lua call; a printf conversion somewhere after the name.
LUA_CALL = re.compile(r"^\s*[A-Za-z_]\w*(?:[.:][\w%]+)+\s*\(")
CONVERSION = re.compile(r"%[-+ #0-9.]*(?:l|ll|z|h)?[diouxXsfgcq]")
SCRIPT_RUN = re.compile(r"\b(DoString|\w*[Ss]criptString|QueueScriptLine|\w*RunScript\w*)\s*\(")
BUILT = re.compile(r'"\s*\+|\+\s*"|\bstd::to_string\s*\(|\bSLuaQuote\s*\(')


# Where a string, a character or a comment may begin: the text between is copied whole.
SPECIAL = re.compile(r"[\"'/]")


def strip_comments(text):
    """Comments blanked, strings and line numbers kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        m = SPECIAL.search(text, i)
        if not m:
            out.append(text[i:])
            break
        if m.start() > i:
            out.append(text[i:m.start()])
            i = m.start()
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def call_argument(text, start):
    """The text between the bracket at start and its partner (or the rest of the line)."""
    depth, i = 0, start
    while i < len(text):
        c = text[i]
        if c == '"':
            m = LITERAL.match(text, i)
            i = m.end() if m else i + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        elif c == ";" and depth <= 1:
            break
        i += 1
    return text[start + 1:i]


def findings(rel, text):
    text = strip_comments(text)
    found = []
    for m in LITERAL.finditer(text):
        body = m.group(1)
        if LUA_CALL.match(body) and CONVERSION.search(body):
            line = text.count("\n", 0, m.start()) + 1
            found.append(f"{rel}:{line}: Lua source with a format conversion: \"{body}\"")
    for m in SCRIPT_RUN.finditer(text):
        arg = call_argument(text, m.end() - 1)
        if BUILT.search(arg):
            line = text.count("\n", 0, m.start()) + 1
            found.append(f"{rel}:{line}: {m.group(1)} runs source put together from values")
    return found


def scan(root):
    result = {}
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    hits = findings(rel, f.read())
                if hits:
                    result[rel] = hits
    return result


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.getcwd())
    args = parser.parse_args(argv)
    result = scan(args.root)
    ok = True
    for rel, hits in sorted(result.items()):
        if rel in ALLOWED:
            continue
        for hit in hits:
            print(hit + "; call the function by its path with the values instead")
        ok = False
    for rel in sorted(set(ALLOWED) - set(result)):
        print(f"{rel} formats no Lua source any more: take it off the list in {os.path.basename(__file__)}")
        ok = False
    print(f"{sum(len(h) for h in result.values())} formatted Lua source sites, {len(ALLOWED)} allowed file(s)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
