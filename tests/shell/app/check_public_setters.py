#!/usr/bin/env python3
"""The facade, the logic world and the UI manager are wired through their tables.

The program fills the tables in shell/app/client_wiring.cpp and each boundary takes its own at start.
Fails when a header of those boundaries declares a public setter (SSet...Hooks, ...Link,
...Creator, ...Facade, ...Host, ...World, ...Parts; SInstall...; SLink...) that is not on the list
below, and when a listed one is gone: the list only shrinks as the setters give way to the tables.
Like a `git grep` over the tree, but without needing git.
"""
import os
import re
import sys

# The folders behind the three tables and the program that fills them (missing ones are skipped).
FOLDERS = ("engine", "audio", "client", "ui", "bindings", "shell", "app")

# The setters still declared. None is left: each boundary takes its table when it is made.
ALLOWED = set()

# A free function declared at the start of a line (a static member setter is caught by its name).
SETTER = re.compile(
    r"^(?:[A-Za-z_][\w:<>*& ]*[ *&])?"
    r"(SSet\w*(?:Hook|Hooks|Link|Links|Creator|Creators|Facade|Host|World|Parts)|SInstall\w+|SLink\w+)\s*\("
)
STATIC_SETTER = re.compile(r"^\s*static\s+void\s+(SetHeadless)\s*\(")


def declared(root):
    found = {}
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith(".h"):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = SETTER.match(line) or STATIC_SETTER.match(line)
                        if m:
                            found.setdefault(m.group(1), f"{rel}:{number}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    found = declared(root)
    ok = True
    for name, where in sorted(found.items()):
        if name not in ALLOWED:
            print(f"{where}: {name} is a new public setter; put it in its boundary's table instead")
            ok = False
    for name in sorted(ALLOWED - set(found)):
        print(f"{name} is no longer declared: take it off the list in {os.path.relpath(__file__, root)}")
        ok = False
    print(f"{len(found)} public setters of the wired boundaries")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
