#!/usr/bin/env python3
"""Fails when an include or a link points up the layers of cmake/ZnvLayers.cmake.

A folder may use the folders of lower layers and the folders listed before it in its own layer.
tools/, tests/ and bench/ stand above every layer: they may use anything, nothing may use them.
Includes are read from the sources; links from the graph CMake writes (znv_write_link_graph).
With the graph, a folder that includes another folder's headers must also link that folder's
target (directly or through its other links), so every target declares what it uses.
"""
import argparse
import os
import re
import sys

TOP = ("tools", "tests", "bench")
SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp", ".inl", ".pkg")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LAYER_RE = re.compile(r"^\s*znv_layer\(\s*(\w+)([^)]*)\)", re.M | re.S)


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

    def folder_of(self, rel):
        """The declared folder a repository path belongs to (longest prefix), a top folder, or None."""
        rel = rel.replace("\\", "/")
        best = None
        for folder in self.ranks:
            if rel == folder or rel.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        if best is None and rel.split("/", 1)[0] in TOP:
            return rel.split("/", 1)[0] if not rel.startswith("tests/support") else "tests/support"
        return best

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
        r = self.rank(folder)
        return "%s (layer %s)" % (folder, r[2])


def resolve_include(layers, path, quoted, including_dir):
    """The repository-relative file an include names, or None for a system header."""
    candidates = []
    if quoted:
        candidates.append(os.path.normpath(os.path.join(including_dir, path)))
        candidates.append(path)
    for folder in layers.ranks:
        candidates.append(folder + "/include/" + path)
    for c in candidates:
        if not c.startswith("..") and os.path.isfile(os.path.join(layers.root, c)):
            return c.replace(os.sep, "/")
    return None


def check_includes(layers, graph=None):
    """Upward includes; with a link graph also includes of folders the target does not link."""
    problems = []
    for folder in list(layers.ranks):
        base = os.path.join(layers.root, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            rel_dir = os.path.relpath(dirpath, layers.root).replace(os.sep, "/")
            # A listed sub-folder is checked as itself.
            dirnames[:] = [d for d in dirnames if rel_dir + "/" + d not in layers.ranks]
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXT):
                    continue
                rel = rel_dir + "/" + name
                user = layers.folder_of(rel)
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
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
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0] == "T":
                    self.targets.setdefault(parts[1], set()).add(parts[2])
                elif len(parts) == 5 and parts[0] == "L":
                    self.edges.append(tuple(parts[1:]))
        self.uses = {}
        for user, used, _, _ in self.edges:
            self.uses.setdefault(user, set()).add(used)

    def reaches(self, user):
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
        return used not in self.reaches(user)


def check_links(layers, graph):
    problems = []
    for user, used, target, dep in graph.edges:
        if not layers.allowed(user, used):
            problems.append("link: %s (%s) links %s (%s)" % (
                target, layers.describe(user), dep, layers.describe(used)))
    return problems


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="repository root")
    parser.add_argument("--links", help="link graph written by CMake")
    args = parser.parse_args(argv)
    layers = Layers(os.path.abspath(args.root))
    graph = LinkGraph(args.links) if args.links else None
    problems = check_includes(layers, graph)
    if graph is not None:
        problems += check_links(layers, graph)
    for p in problems:
        print(p)
    if problems:
        print("%d dependencies point up the layers of cmake/ZnvLayers.cmake" % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
