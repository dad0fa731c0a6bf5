#!/usr/bin/env python3
"""Compiler launcher: runs the compile, then checks every header the compiler read against the layers.

Usage: check_compile.py --root REPO --links GRAPH [--env NAME=VALUE]... [--compiled] -- [ccache] compiler args...

The build starts the compiled launcher (check_compile.cpp) with these arguments: it runs the
compile and checks it from a table written at configure time, and only when that finds an upward
header does it start this script with --compiled (the compile has run) for the messages.

The compiler's dependency file (-MF) lists what it really opened, whatever form the include took
(a macro, a comment or a line break inside the directive, a header reached through another
header). The object's library comes from its path (CMakeFiles/<target>.dir/), its folder from the
link graph CMake writes. An upward header fails the compile: the object and its dependency file
are removed, so the next build compiles it again.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

TARGET_RE = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
UNITY_NAME_RE = re.compile(r"/Unity/unity_\d+_cx*\.cx*$")
UNITY_SOURCE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def option_value(args, flag):
    for i, a in enumerate(args):
        if a == flag and i + 1 < len(args):
            return args[i + 1]
        if a.startswith(flag) and len(a) > len(flag) and flag in ("-o", "-MF"):
            return a[len(flag):]
    return None


def read_depfile(path):
    """The prerequisites a make-style dependency file lists (escaped spaces kept)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read().replace("\\\n", " ")
    deps = []
    for line in text.splitlines():
        colon = line.find(": ")
        if colon < 0 and line.rstrip().endswith(":"):
            continue
        body = line[colon + 2:] if colon >= 0 else line
        for token in re.split(r"(?<!\\) +", body.strip()):
            if token:
                deps.append(token.replace("\\ ", " ").replace("$$", "$"))
    return deps


def sources_of(source, root):
    """What a compile unit holds, repository-relative: a batch of several sources names each."""
    path = source if os.path.isabs(source) else os.path.abspath(source)
    if not UNITY_NAME_RE.search(path):
        return [os.path.relpath(path, root)]
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            inner = UNITY_SOURCE_RE.findall(f.read())
    except OSError:
        return [source]
    return [os.path.relpath(p, root) for p in inner] or [source]


def upward(layers, root, user, deps):
    """The repository headers among deps that user may not read, with their folders."""
    found = []
    for dep in deps:
        path = os.path.normpath(dep if os.path.isabs(dep) else os.path.abspath(dep))
        rel = os.path.relpath(path, root)
        if rel.startswith(".."):
            continue
        used = layers.folder_of(rel)
        if used is not None and used != user and not layers.allowed(user, used):
            found.append((rel, used))
    return found


def own_dependencies(command, source):
    """What the compiler reads for one source alone, with the flags of a batch's command."""
    skip_next = {"-o", "-MF", "-MT", "-MQ", "-c"}
    args, skip = [], False
    for a in command:
        if skip:
            skip = False
        elif a in skip_next:
            skip = True
        elif a not in ("-MD", "-MMD"):
            args.append(a)
    out = subprocess.run(args + ["-M", source], capture_output=True, text=True)
    if out.returncode != 0:
        return []
    text = out.stdout.replace("\\\n", " ")
    return [t for t in re.split(r"(?<!\\) +", text.split(":", 1)[-1].strip()) if t]


def check(root, links, obj, depfile, source, command=None):
    """Problems of one compiled object; empty when its library is not in the layers."""
    target = TARGET_RE.search(obj.replace("\\", "/"))
    if not target:
        return []
    user = check_layers.target_folders(links).get(target.group(1))
    layers = check_layers.Layers(root)
    if user is None or user not in layers.ranks:
        return []
    found = upward(layers, root, user, read_depfile(depfile))
    if not found:
        return []
    sources = sources_of(source, root) if source else [obj]
    if len(sources) > 1 and command:
        # A batch: name the source that reads each header.
        problems = []
        for rel in sources:
            for header, used in upward(layers, root, user, own_dependencies(command, os.path.join(root, rel))):
                problems.append("%s: %s includes %s from %s" % (
                    rel, layers.describe(user), header, layers.describe(used)))
        if problems:
            return problems
    return ["%s: %s includes %s from %s" % (", ".join(sources), layers.describe(user), header,
                                             layers.describe(used)) for header, used in found]


def main(argv):
    if "--" not in argv:
        print("check_compile: usage: check_compile.py --root REPO --links GRAPH -- compiler args...")
        return 2
    split = argv.index("--")
    own, command = argv[:split], argv[split + 1:]
    root = own[own.index("--root") + 1]
    links = own[own.index("--links") + 1]
    env = None
    for i, a in enumerate(own):
        if a == "--env" and i + 1 < len(own):
            env = dict(os.environ) if env is None else env
            name, _, value = own[i + 1].partition("=")
            env[name] = value
    if "--compiled" not in own:
        rc = subprocess.call(command, env=env)
        if rc != 0:
            return rc
    obj, depfile = option_value(command, "-o"), option_value(command, "-MF")
    if not obj or not depfile or not os.path.isfile(depfile) or not os.path.isfile(links):
        return 0
    problems = check(os.path.abspath(root), links, obj, depfile, option_value(command, "-c"), command)
    if not problems:
        return 0
    for p in problems:
        print(p)
    print("%d upward headers (cmake/ZnvLayers.cmake)" % len(problems))
    for path in (obj, depfile):
        try:
            os.remove(path)
        except OSError:
            pass
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
