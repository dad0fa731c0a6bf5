#!/usr/bin/env python3
"""Server records are read by the one decoder of record layouts (client/core/record_schema.cpp).

Fails when a source file under client/ reads a record at raw offsets (U32(msg + 22), msg[19],
SLoadLe32 on a record, the older SRecordReader or SWireFields helpers) and is not on the list
below, and when a listed file no longer does: the list only shrinks as modules declare their
records. Fails likewise wherever a handler reads a decoded record's field by its name string
(v.U("channel")) instead of through its layout's struct (SRecordAs). Like a `git grep` over the
tree, but without needing git.
"""
import os
import re
import sys

# Files that read bytes at offsets and are no module reading a server record: the dispatcher's own
# framing (bundles, echoes, acknowledgements) and routing by category, the login module's routing
# by category and sub-id, the writers of the client's own login records, the bounded readers the
# decoder is built on, and the parsers of the characters' motion files.
ALLOWED = {
    "client/core/client_communication.cpp",
    "client/core/client_login_mgr.cpp",
    "client/core/login_records.cpp",
    "client/core/logic_world.cpp",
    "client/core/record_reader.h",
    "client/core/record_schema.cpp",
    "client/logic/npc/npc_motion.cpp",
    "client/logic/npc/skill_hit.cpp",
}

PATTERNS = [
    re.compile(r"\b(?:U8|U16|U32|I16|I32)\(\s*\w+\s*\+\s*\w+"),
    re.compile(r"\bSLoadLe(?:16|32)\("),
    re.compile(r"\b(?:msg|data|rec|record|body|e)\[\d+\](?!\s*=[^=])"),
    re.compile(r"\bSRecordReader\b"),
    re.compile(r"\bSWireFields\b"),
]


# A buffer declared for a record the client sends.
DECLARATION = re.compile(r"^\s*(?:const\s+)?(?:u?int\d+_t|(?:unsigned\s+)?char)\s+\w+\[")


def raw_reads(path):
    hits = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            code = line.split("//", 1)[0]
            # The refusal line names the record by its category and sub-id bytes.
            if "SRefuseRecord(" in code or DECLARATION.search(code):
                continue
            if any(p.search(code) for p in PATTERNS):
                hits.append((number, line.strip()))
    return hits


# A field a handler asks the decoded values for by its name.
ASKED = re.compile(r"\.(?:U|I|Str|Area|Count|ForEach)\(\s*\"([^\"]+)\"")


def code_lines(root):
    """(relative path, line number, code without its comment) of every client source line."""
    for top in ("client/core", "client/logic"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        yield rel, number, line.split("//", 1)[0]


def name_reads(root):
    """Every line that reads a decoded record's field by its name."""
    return [f"{rel}:{number}: a record field read by its name; read the record as its layout's struct "
            "(SRecordAs)" for rel, number, code in code_lines(root) if ASKED.search(code)]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    allowed = set(ALLOWED)
    failures = []
    seen = set()
    for folder, _, files in (w for top in ("client/core", "client/logic") for w in os.walk(os.path.join(root, top))):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            hits = raw_reads(path)
            if hits and rel not in allowed:
                number, text = hits[0]
                failures.append(f"{rel}:{number}: raw record read outside the record layouts: {text}")
            if hits:
                seen.add(rel)
    for rel in sorted(allowed - seen):
        if os.path.exists(os.path.join(root, rel)):
            failures.append(f"{rel}: reads no record at raw offsets any more; take it off the list")
    failures.extend(name_reads(root))
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
