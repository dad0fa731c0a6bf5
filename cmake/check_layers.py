#!/usr/bin/env python3
"""Fails when an include or a link points up the layers of cmake/ZnvLayers.cmake.

A folder may use the folders of lower layers and the folders listed before it in its own layer.
tools/, tests/ and bench/ stand above every layer: they may use anything, nothing may use them.
Includes of every form ("quoted", <angle-bracketed>, tolua's $#include) are read from the sources;
links from the graph CMake writes (znv_write_link_graph) and, once CMake has answered the file
API's query, from its codemodel (generator expressions resolved). With --symbols it checks what
each library's objects leave to the linker instead. cmake/check_compile.py checks what each
compile read. A public header root such as ui/toolkit/include/zgui/
belongs to the folder PUBLIC_ROOTS names. With the graph, a folder that includes another folder's
headers must also link that folder's target (directly or through its other links).
The build runs it before compiling anything (target znv_layer_check): a failure fails the build.
"""
import argparse
import os
import re
import sys

TOP = ("tools", "tests", "bench")
SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp", ".inl", ".pkg")
INCLUDE_RE = re.compile(r'^\s*\$?#\s*include\s*([<"])([^>"]+)[>"]')
LAYER_RE = re.compile(r"^\s*znv_layer\(\s*(\w+)([^)]*)\)", re.M | re.S)
# Public header roots outside their folder (added to the include path as <root>/..): root -> folder.
PUBLIC_ROOTS = {"ui/toolkit/include/zgui": "ui/toolkit"}


def read_layers(root):
    """Folder -> (layer index, position in the layer, layer name), in declared order."""
    with open(os.path.join(root, "cmake", "ZnvLayers.cmake"), encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    ranks = {}
    for index, match in enumerate(LAYER_RE.finditer(text)):
        for pos, folder in enumerate(match.group(2).split()):
            ranks[folder] = (index, pos, match.group(1))
    if not ranks:
        raise SystemExit("check_layers: no znv_layer() in cmake/ZnvLayers.cmake")
    return ranks


class Layers:
    def __init__(self, root):
        self.root = root
        self.ranks = read_layers(root)
        self.top_rank = (len(self.ranks) + 1, 0, "top")
        # Longest prefix first, so a listed sub-folder wins over the folder it is in.
        self.prefixes = sorted(
            [(folder, folder) for folder in self.ranks] +
            [(public, folder) for public, folder in PUBLIC_ROOTS.items() if folder in self.ranks],
            key=lambda p: -len(p[0]))
        self.read = set()  # every file and folder read, for the build's dependency file
        # Includes resolved so far: one check sees the same header named from the same folder
        # thousands of times, each a search through every folder's include path.
        self.resolved = {}

    def folder_of(self, rel):
        """The declared folder a repository path belongs to, a top folder, or None."""
        rel = rel.replace("\\", "/")
        for prefix, folder in self.prefixes:
            if rel == prefix or rel.startswith(prefix + "/"):
                return folder
        if rel.startswith("tests/support/"):
            return "tests/support"
        head = rel.split("/", 1)[0]
        return head if head in TOP else None

    def rank(self, folder):
        return self.ranks.get(folder, self.top_rank)

    def allowed(self, user, used):
        if user == used:
            return True
        a, b = self.rank(user), self.rank(used)
        if a[0] != b[0]:
            return b[0] < a[0]
        if a[0] == self.top_rank[0]:
            return True
        return b[1] < a[1]

    def describe(self, folder):
        return "%s (layer %s)" % (folder, self.rank(folder)[2])


def resolve_include(layers, path, quoted, including_dir):
    """The repository-relative file an include names, or None for a system or generated header.

    The compiler finds both forms on the same search path (the repository root, the public roots,
    a folder's include/), a quoted one first next to the including file.
    """
    key = (path, quoted, including_dir if quoted else None)
    if key not in layers.resolved:
        layers.resolved[key] = search_include(layers, path, quoted, including_dir)
    return layers.resolved[key]


def search_include(layers, path, quoted, including_dir):
    candidates = []
    if quoted:
        candidates.append(os.path.normpath(os.path.join(including_dir, path)))
    candidates.append(os.path.normpath(path))
    for public in PUBLIC_ROOTS:
        candidates.append(os.path.dirname(public) + "/" + path)
    for folder in layers.ranks:
        candidates.append(folder + "/include/" + path)
    for c in candidates:
        c = c.replace(os.sep, "/")
        if not c.startswith("..") and not os.path.isabs(c) and os.path.isfile(os.path.join(layers.root, c)):
            return c
    return None


def source_files(layers):
    """(repository path, folder it belongs to) of every source of the listed folders and public roots."""
    bases = [(folder, folder) for folder in layers.ranks]
    bases += [(public, folder) for public, folder in PUBLIC_ROOTS.items() if folder in layers.ranks]
    for base, owner in bases:
        top = os.path.join(layers.root, base)
        if not os.path.isdir(top):
            continue
        for dirpath, dirnames, filenames in os.walk(top):
            rel_dir = os.path.relpath(dirpath, layers.root).replace(os.sep, "/")
            layers.read.add(dirpath)
            # A listed sub-folder is checked as itself.
            dirnames[:] = sorted(d for d in dirnames if rel_dir + "/" + d not in layers.ranks)
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXT):
                    yield rel_dir + "/" + name, owner


def check_includes(layers, graph=None):
    """Upward includes; with a link graph also includes of folders the target does not link."""
    problems = []
    for rel, user in source_files(layers):
        rel_dir = os.path.dirname(rel)
        path = os.path.join(layers.root, rel)
        layers.read.add(path)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                target = resolve_include(layers, m.group(2), m.group(1) == '"', rel_dir)
                if target is None:
                    continue
                used = layers.folder_of(target)
                if used is None or used == user:
                    continue
                if not layers.allowed(user, used):
                    problems.append("%s:%d: %s includes %s from %s" % (
                        rel, number, layers.describe(user), target, layers.describe(used)))
                elif graph is not None and graph.undeclared(user, used):
                    problems.append("%s:%d: %s includes %s but does not link %s" % (
                        rel, number, user, target, used))
    return problems


class LinkGraph:
    def __init__(self, path):
        self.targets = {}  # folder -> its targets
        self.edges = []    # (user folder, used folder, target, dependency)
        self.holders = {}  # folder -> folders whose library is built with its objects
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0] == "T":
                    self.targets.setdefault(parts[1], set()).add(parts[2])
                elif len(parts) == 5 and parts[0] == "L":
                    self.edges.append(tuple(parts[1:]))
                elif len(parts) == 5 and parts[0] == "O":
                    self.holders.setdefault(parts[2], set()).add(parts[1])
        self.uses = {}
        for user, used, _, _ in self.edges:
            self.uses.setdefault(user, set()).add(used)
        self.reached = {}  # folder -> every folder its links reach, once asked

    def reaches(self, user):
        if user not in self.reached:
            self.reached[user] = self.walk(user)
        return self.reached[user]

    def walk(self, user):
        seen, stack = set(), [user]
        while stack:
            for used in self.uses.get(stack.pop(), ()):
                if used not in seen:
                    seen.add(used)
                    stack.append(used)
        return seen

    def undeclared(self, user, used):
        """True when both folders have targets and user's links never reach used."""
        if user not in self.targets or used not in self.targets:
            return False
        # Objects built into a library link with everything that library uses.
        reached = set(self.reaches(user))  # a copy: the walk's own set is kept for the next ask
        for holder in self.holders.get(user, ()):
            reached |= {holder} | self.reaches(holder)
        return used not in reached


def check_links(layers, graph):
    problems = []
    for used, holders in graph.holders.items():
        for user in holders:
            if layers.rank(user)[0] != layers.rank(used)[0]:
                problems.append("objects: %s is built with the objects of %s" % (
                    layers.describe(user), layers.describe(used)))
    for user, used, target, dep in graph.edges:
        if not layers.allowed(user, used):
            problems.append("link: %s (%s) links %s (%s)" % (
                target, layers.describe(user), dep, layers.describe(used)))
    return problems


def read_codemodel(reply, layers):
    """Links between library targets as CMake resolved them (the file API's codemodel reply):
    (user folder, used folder, target, dependency); None when CMake has written no reply yet.
    Every file read is added to layers.read."""
    import glob
    import json
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    layers.read.add(reply)
    if not indexes:
        return None
    layers.read.add(indexes[-1])
    with open(indexes[-1], encoding="utf-8") as f:
        index = json.load(f)
    models = [o for o in index.get("objects", []) if o.get("kind") == "codemodel"]
    if not models:
        return None
    with open(os.path.join(reply, models[0]["jsonFile"]), encoding="utf-8") as f:
        model = json.load(f)
    source_root = model.get("paths", {}).get("source", layers.root)
    targets = {}
    for config in model.get("configurations", [])[:1]:
        for entry in config.get("targets", []):
            with open(os.path.join(reply, entry["jsonFile"]), encoding="utf-8") as f:
                targets[entry["id"]] = json.load(f)
    libraries = ("STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY", "MODULE_LIBRARY")
    edges = []
    for target in targets.values():
        user = layers.folder_of(os.path.relpath(os.path.join(source_root, target["paths"]["source"]), source_root))
        if user is None or target.get("type") not in libraries:
            continue
        for dep in target.get("dependencies", []):
            used_target = targets.get(dep["id"])
            if used_target is None or used_target.get("type") not in libraries:
                continue
            used = layers.folder_of(used_target["paths"]["source"])
            if used_target["type"] == "OBJECT_LIBRARY" and used in layers.ranks and user in layers.ranks \
                    and layers.rank(used)[0] == layers.rank(user)[0]:
                continue  # objects built into a library of their own layer are its own code
            if used is not None and used != user:
                edges.append((user, used, target["name"], used_target["name"]))
    # CMake lists a library's dependencies through its links too: keep the link that was written,
    # so a message names the edited pair, not every library above it.
    deps = {}
    for _, _, name, dep in edges:
        deps.setdefault(name, set()).add(dep)
    return [e for e in edges if not any(e[3] in deps.get(other, ()) for other in deps[e[2]] if other != e[3])]


def read_archive_symbols(nm, archive):
    """(strong definitions, undefined references) of a static library, mangled names."""
    import subprocess
    out = subprocess.run([nm, "-P", "-g", archive], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or parts[0].endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind in "TDBRC":
            defined.add(name)
        elif kind in "WVu":
            # Inline functions and templates: any library may hold its own copy.
            defined.add(name)
    return defined, undefined


def demangle(names):
    import subprocess
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout
        return out.splitlines()
    except OSError:
        return list(names)


def check_symbols(layers, archives_file, nm):
    """Symbols a library leaves undefined that only a library of a higher layer defines."""
    libraries = []
    with open(archives_file, encoding="utf-8") as f:
        for line in f:
            parts = line.split(None, 1)
            if len(parts) == 2 and os.path.isfile(parts[1].strip()):
                libraries.append((parts[0], parts[1].strip()))
    symbols = {path: read_archive_symbols(nm, path) for _, path in libraries}
    strong_owner = {}
    for folder, path in libraries:
        for name in symbols[path][0]:
            strong_owner.setdefault(name, []).append((folder, path))
    found = []
    for folder, path in libraries:
        defined, undefined = symbols[path]
        for name in sorted(undefined - defined):
            owners = strong_owner.get(name, [])
            if owners and not any(layers.allowed(folder, owner) for owner, _ in owners):
                owner, owner_path = owners[0]
                found.append((path, folder, name, owner_path, owner))
    problems = []
    for (path, folder, _, owner_path, owner), pretty in zip(found, demangle([f[2] for f in found])):
        problems.append("symbol: %s (%s) calls %s, defined in %s (%s)" % (
            os.path.basename(path), layers.describe(folder), pretty, os.path.basename(owner_path),
            layers.describe(owner)))
    return problems


def target_folders(links):
    """Each library's folder, from the link graph's "T folder target" lines."""
    folders = {}
    with open(links, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "T":
                folders[parts[2]] = parts[1]
    return folders


def write_compile_rules(layers, links, path):
    """The table the compiled launcher (cmake/check_compile.cpp) checks each compile with: which
    folder a repository path belongs to ("P prefix folder", longest prefix first, as folder_of
    matches) and, per library of a listed folder, the folders it may not read ("T target folder...")."""
    order = list(layers.prefixes) + [("tests/support", "tests/support")] + [(top, top) for top in TOP]
    folders = sorted({folder for _, folder in order})
    lines = ["P %s %s" % pair for pair in order]
    for target, user in sorted(target_folders(links).items()):
        if user in layers.ranks:
            denied = [used for used in folders if used != user and not layers.allowed(user, used)]
            lines.append(" ".join(["T", target] + denied))
    text = "\n".join(lines) + "\n"
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_depfile(path, output, inputs):
    def escape(p):
        return p.replace("\\", "\\\\").replace(" ", "\\ ").replace("#", "\\#").replace("$", "$$")
    with open(path, "w", encoding="utf-8") as f:
        f.write(escape(output) + ":")
        for p in sorted(inputs):
            f.write(" \\\n  " + escape(p))
        f.write("\n")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="repository root")
    parser.add_argument("--links", help="link graph written by CMake")
    parser.add_argument("--stamp", help="file touched when the check passes")
    parser.add_argument("--depfile", help="dependency file for the stamp (every file and folder read)")
    parser.add_argument("--links-only", action="store_true", help="check only the link graph")
    parser.add_argument("--codemodel", help="CMake file API reply folder: the links as CMake resolved them")
    parser.add_argument("--symbols", help="'folder archive' lines: check what each library leaves to the linker")
    parser.add_argument("--nm", default="nm", help="the nm of the toolchain")
    parser.add_argument("--compile-rules", help="write the compiled launcher's table here (needs --links)")
    args = parser.parse_args(argv)
    layers = Layers(os.path.abspath(args.root))
    if args.compile_rules and args.links:
        write_compile_rules(layers, args.links, args.compile_rules)
    graph = LinkGraph(args.links) if args.links else None
    if args.symbols:
        problems = check_symbols(layers, args.symbols, args.nm)
    else:
        problems = [] if args.links_only else check_includes(layers, graph)
        if graph is not None:
            problems += check_links(layers, graph)
        if args.codemodel:
            for user, used, target, dep in read_codemodel(args.codemodel, layers) or []:
                if not layers.allowed(user, used):
                    problems.append("link: %s (%s) links %s (%s), as CMake resolved it" % (
                        target, layers.describe(user), dep, layers.describe(used)))
    for p in problems:
        print(p)
    if problems:
        print("%d dependencies point up the layers of cmake/ZnvLayers.cmake" % len(problems))
        return 1
    if args.stamp:
        if args.depfile:
            inputs = set(layers.read) | {os.path.join(layers.root, "cmake", "ZnvLayers.cmake"),
                                         os.path.abspath(__file__)}
            if args.links:
                inputs.add(os.path.abspath(args.links))
            write_depfile(args.depfile, os.path.abspath(args.stamp), inputs)
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("layers checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
