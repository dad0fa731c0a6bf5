#!/usr/bin/env python3
"""The facade, the logic world and the UI manager are wired through their tables.

The program fills the tables in shell/app/client_wiring.cpp and each boundary takes its own at start.
Fails when a product header declares a process-wide setter that stores a pointer or a function (a
free SSet..., SInstall... or SLink..., or a static member Set...) and is not on the list below, and
when a listed one is gone: the list only shrinks as the setters give way to the tables. A setter
of plain values (a level, a seed, a flag, a text) stores no way into another part and passes.
Like a `git grep` over the tree, but without needing git.
"""
import os
import re
import sys

# The product folders (missing ones are skipped).
FOLDERS = ("system", "base", "platform", "file", "script", "engine", "audio", "voice", "client", "ui",
           "bindings", "shell", "app")

# The setters that stay, and why. A new one goes into its boundary's table instead.
ALLOWED = {
    # The foundation's injected sinks and gates, set by the program before its threads start.
    "SSetLogSink": "the log sink every layer writes through",
    "SSetLogOutput": "a log channel's file, opened by the layer that owns it",
    "SSetThreadLogSink": "the thread layer's fault lines, below the log sink",
    "SSetMemPoolAllocGate": "the pools' allocation gate of out-of-memory tests",
    "SSetEFStatMgr": "the performance counters' owner",
    "SSetTransportArrivalListener": "the transport's wake-up of the main loop",
    "SSetPakfileMgr": "the pak manager the shell makes at start",
    "SSetFontFile": "the font stream of the UI's font loader",
    "SetCurrent": "the calling thread's GL context, as the platform's context API has it",
    # Installs of the facade's start and stop, from its own table.
    "SSetResourceCache": "the facade's resource cache, set by its Init",
    "SSetResourceLoader": "the facade's loader, set by its Init",
    "SSetSceneServices": "the facade's scene services, set by its Init: the scene graph asks them from places "
                         "that have no owner to be handed them (camera tracks, the view controller, culling)",
    "SetReadHook": "the loader thread's read hook of the load-order tests",
    # Seams of the effect tests over the program's own default; the program never sets them.
    "SSetRibbonBoneReader": "the ribbons' bone reader, else the character's own bones",
    "SSetEffectRandSource": "the effects' random source, else rand()",
    # The client core's process-wide parts, published by the logic world's start.
    "SSetClientLog": "the client log's file",
    "SSetGraphicLog": "the engine log's file",
    "SSetClientCore": "the client core of the running program",
    "SSetClientCfgData": "the client settings of the running program",
    "SSetClientCommunication": "the connection of the running program",
    "SSetLogicCfgMgr": "the configuration tables' registry",
    "SSetClientGraphic": "the facade the logic drives",
    "SSetClientAudioSystem": "the audio system the logic drives",
    "SSetClientScriptEnv": "the script host the logic calls",
    "SSetClientSecondFun": "the server's second of the logic clock",
    "SSetStartupProgress": "the launcher's progress callback",
    # The shell and the bindings.
    "SSetLauncherStartup": "the launcher's start procedure",
    "SetScheduleHook": "the push package's scheduler of the shell",
}

# A declaration at the start of a line: a free SSet/SInstall/SLink, or a static member Set.
DECL = re.compile(
    r"^[ \t]*(?:(?:inline|extern|\[\[\w+\]\])\s+)*(?:[A-Za-z_][\w:<>]*[\s*&]+)+(SSet\w+|SInstall\w+|SLink\w+)\s*\(",
    re.M)
STATIC_DECL = re.compile(r"^[ \t]*static\s+(?:[A-Za-z_][\w:<>]*[\s*&]+)+(Set\w+)\s*\(", re.M)
# Names of function or pointer types: typedef R (*Name)(...); using Name = R (*)(...) / std::function.
FUNC_TYPEDEF = re.compile(r"typedef\s+[^;]*?\(\s*\*\s*(\w+)\s*\)\s*\(")
FUNC_USING = re.compile(r"using\s+(\w+)\s*=\s*[^;]*?(?:\(\s*\*\s*\)|std::function)")
STRING_PTR = re.compile(r"\b(?:const\s+)?char\s*\*")


def headers(root):
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith(".h"):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        yield os.path.relpath(path, root), f.read()


def arguments(text, start):
    """The text between the parenthesis that opens at start - 1 and its match."""
    depth, i = 1, start
    while i < len(text) and depth:
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        i += 1
    return text[start:i - 1]


def stores_a_way(params, func_types):
    # A first argument taken by reference is the object set, not a process-wide place.
    if re.match(r"\s*(?:[\w:<>]+\s+)+&|\s*[\w:<>]+\s*&", params.split(",")[0]) and "const" not in params.split(",")[0]:
        return False
    if "std::function" in params or "(*" in params.replace(" ", ""):
        return True
    if "*" in STRING_PTR.sub("", params):
        return True
    return any(t in func_types for t in re.findall(r"\w+", params))


def declared(root):
    files = list(headers(root))
    func_types = set()
    for _, text in files:
        func_types.update(FUNC_TYPEDEF.findall(text))
        func_types.update(FUNC_USING.findall(text))
    found = {}
    for rel, text in files:
        for pattern in (DECL, STATIC_DECL):
            for m in pattern.finditer(text):
                if stores_a_way(arguments(text, m.end()), func_types):
                    line = text.count("\n", 0, m.start(1)) + 1
                    found.setdefault(m.group(1), f"{rel}:{line}")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    found = declared(root)
    ok = True
    for name, where in sorted(found.items()):
        if name not in ALLOWED:
            print(f"{where}: {name} is a new public setter; put it in its boundary's table instead")
            ok = False
    for name in sorted(set(ALLOWED) - set(found)):
        print(f"{name} is no longer declared: take it off the list in {os.path.relpath(__file__, root)}")
        ok = False
    print(f"{len(found)} public setters of pointers or functions, {len(ALLOWED)} allowed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
