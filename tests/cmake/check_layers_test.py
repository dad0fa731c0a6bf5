"""The layer check on small trees written here, laid out by the real cmake/ZnvLayers.cmake, and on a
copy of the real tree with one upward dependency of each kind injected."""
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import check_compile
import check_layers

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "cmake"))
        shutil.copy(os.path.join(REPO, "cmake", "ZnvLayers.cmake"), os.path.join(self.root, "cmake"))
        # One header per folder the cases use.
        for header in ("system/fifo.h", "file/sfile.h", "client/core/login_state.h", "shell/gameios/ios_app.h",
                       "client/logic/world/logic_modules.h", "client/logic/player/player_set.h",
                       "ui/toolkit/include/zgui/window.h", "ui/toolkit/include/zgui/elements/button.h", "tests/support/temp_dir.h",
                       "tools/fake.h", "engine/graphic/igraphic.h", "audio/audio.h"):
            self.write(header, "#pragma once\n")
        self.links = []

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        args = ["--root", self.root]
        if self.links:
            self.write("links.txt", "\n".join(self.links) + "\n")
            args += ["--links", os.path.join(self.root, "links.txt")]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(args)
        return rc, out.getvalue()

    def test_includes(self):
        cases = [
            # (file, include line, passes)
            ("client/core/a.cpp", '#include "system/fifo.h"', True),
            ("shell/gameios/a.cpp", '#include "client/core/login_state.h"', True),
            ("client/logic/world/a.cpp", '#include "client/logic/player/player_set.h"', True),
            ("ui/toolkit/elements/a.cpp", "#include <zgui/window.h>", True),
            ("ui/gameui/a.cpp", '#include "zgui/elements/button.h"', True),
            ("ui/toolkit/include/zgui/a.h", "#include <zgui/elements/button.h>", True),
            ("client/logic/world/a.h", "#include <engine/graphic/igraphic.h>", True),
            ("tests/client/core/a_test.cpp", '#include "shell/gameios/ios_app.h"', True),
            ("tools/x/a.cpp", '#include "shell/gameios/ios_app.h"', True),
            ("system/a.cpp", "#include <vector>", True),
            # the deliberately upward include
            ("client/core/a.cpp", '#include "shell/gameios/ios_app.h"', False),
            ("system/a.cpp", '#include "file/sfile.h"', False),
            ("client/logic/player/a.cpp", '#include "client/logic/world/logic_modules.h"', False),
            ("client/core/a.cpp", "#include <zgui/window.h>", False),
            ("file/a.cpp", '#include "tests/support/temp_dir.h"', False),
            ("shell/gameios/a.cpp", '#include "tools/fake.h"', False),
            ("client/core/a.cpp", "#include <shell/gameios/ios_app.h>", False),
            ("system/a.cpp", "#include <zgui/window.h>", False),
            ("client/logic/world/a.cpp", '#include "zgui/elements/button.h"', False),
            ("ui/toolkit/include/zgui/a.h", '#include "shell/gameios/ios_app.h"', False),
            ("engine/graphic/a.h", '#include "audio/audio.h"', False),
            ("file/a.pkg", '$#include "client/core/login_state.h"', False),
            ("file/a.cpp", "#include <tests/support/temp_dir.h>", False),
        ]
        for rel, line, passes in cases:
            with self.subTest(file=rel, include=line):
                self.write(rel, "// case\n" + line + "\n")
                rc, out = self.run_check()
                os.remove(os.path.join(self.root, rel))
                self.assertEqual(rc == 0, passes, out)
                if not passes:
                    self.assertIn(rel + ":2:", out)

    def test_links(self):
        self.links = ["T client/core znv_client_core", "T client/logic/world znv_client_logic_world", "T system znv_system",
                      "L client/logic/world client/core znv_client_logic_world znv_client_core",
                      "L client/core system znv_client_core znv_system"]
        self.assertEqual(self.run_check()[0], 0)
        self.links.append("L client/core client/logic/world znv_client_core znv_client_logic_world")
        rc, out = self.run_check()
        self.assertEqual(rc, 1)
        self.assertIn("link: znv_client_core", out)

    def test_objects_built_into_a_library(self):
        # The toolkit's library holds the widgets' objects: the widgets use what the toolkit links.
        self.links = ["T ui/toolkit znv_ui_toolkit", "T ui/toolkit/elements znv_ui_toolkit_elements",
                      "T system znv_system", "L ui/toolkit system znv_ui_toolkit znv_system",
                      "O ui/toolkit ui/toolkit/elements znv_ui_toolkit znv_ui_toolkit_elements"]
        self.write("ui/toolkit/elements/a.cpp", '#include "system/fifo.h"\n#include "zgui/window.h"\n')
        self.assertEqual(self.run_check()[0], 0)
        # Objects of another layer are not a library's own.
        self.links.append("O system ui/toolkit/elements znv_system znv_ui_toolkit_elements")
        rc, out = self.run_check()
        self.assertEqual(rc, 1)
        self.assertIn("objects: system (layer foundation) is built with the objects of ui/toolkit/elements", out)

    def test_depfile_lists_what_was_read(self):
        self.write("client/core/a.cpp", '#include "system/fifo.h"\n')
        stamp = os.path.join(self.root, "stamp")
        depfile = os.path.join(self.root, "stamp.d")
        with contextlib.redirect_stdout(io.StringIO()):
            rc = check_layers.main(["--root", self.root, "--stamp", stamp, "--depfile", depfile])
        self.assertEqual(rc, 0)
        self.assertTrue(os.path.exists(stamp))
        with open(depfile, encoding="utf-8") as f:
            deps = f.read()
        self.assertTrue(deps.startswith(stamp + ":"))
        # The file and its folder: an edit or a new file reruns the check.
        self.assertIn(os.path.join(self.root, "client/core/a.cpp"), deps)
        self.assertIn(os.path.join(self.root, "client/core") + " ", deps)

    def test_an_include_needs_a_link(self):
        self.links = ["T client/core znv_client_core", "T file znv_file", "T script znv_script",
                      "L client/core script znv_client_core znv_script"]
        self.write("client/core/a.cpp", '#include "file/sfile.h"\n')
        rc, out = self.run_check()
        self.assertEqual(rc, 1)
        self.assertIn("does not link file", out)
        # Reaching it through another link is enough.
        self.links.append("L script file znv_script znv_file")
        self.assertEqual(self.run_check()[0], 0)


def first_file(root, folder, ext):
    names = sorted(n for n in os.listdir(os.path.join(root, folder)) if n.endswith(ext))
    if not names:
        raise unittest.SkipTest("no %s file in %s" % (ext, folder))
    return folder + "/" + names[0]


class RealTreeTest(unittest.TestCase):
    """The real sources and link graph pass; each kind of upward dependency injected into a copy fails."""

    @classmethod
    def setUpClass(cls):
        cls.graph = os.environ.get("ZNV_LINK_GRAPH")
        if not cls.graph or not os.path.isfile(cls.graph):
            raise unittest.SkipTest("ZNV_LINK_GRAPH names no link graph (CTest sets it)")
        cls.root = tempfile.mkdtemp()
        layers = check_layers.Layers(REPO)
        files = [rel for rel, _ in check_layers.source_files(layers)]
        files += ["cmake/ZnvLayers.cmake"]
        files += ["tests/support/" + n for n in os.listdir(os.path.join(REPO, "tests/support"))]
        for rel in files:
            os.makedirs(os.path.dirname(os.path.join(cls.root, rel)), exist_ok=True)
            shutil.copy(os.path.join(REPO, rel), os.path.join(cls.root, rel))
        with open(cls.graph, encoding="utf-8") as f:
            cls.links = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def run_check(self, extra_links=""):
        links = os.path.join(self.root, "links.txt")
        with open(links, "w", encoding="utf-8") as f:
            f.write(self.links + extra_links)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(["--root", self.root, "--links", links])
        return rc, out.getvalue()

    def test_the_tree_passes(self):
        rc, out = self.run_check()
        self.assertEqual(rc, 0, out)

    def test_each_upward_dependency_fails(self):
        zgui = first_file(self.root, "ui/toolkit/include/zgui", ".h")
        cases = [
            # (what, file to add a line to, line, extra link, lower layer, higher layer)
            ("quoted include", first_file(self.root, "client/core", ".cpp"),
             '#include "%s"' % first_file(self.root, "shell/gameios", ".h"), "", "core", "shell"),
            ("angle-bracket include", first_file(self.root, "system", ".cpp"),
             "#include <%s>" % first_file(self.root, "engine/graphic", ".h"), "", "foundation", "engine"),
            ("toolkit header", first_file(self.root, "client/logic/world", ".cpp"),
             "#include <%s>" % zgui[len("ui/toolkit/include/"):], "", "logic", "ui"),
            ("link to a higher library", None, None,
             "L base client/core znv_base znv_client_core\n", "foundation", "core"),
            ("header-only use", first_file(self.root, "engine/core", ".h"),
             '#include "%s"' % first_file(self.root, "audio", ".h"), "", "engine", "audio"),
            ("test support in a product library", first_file(self.root, "platform", ".cpp"),
             '#include "tests/support/temp_dir.h"', "", "foundation", "top"),
        ]
        for what, rel, line, extra, lower, higher in cases:
            with self.subTest(what):
                path = os.path.join(self.root, rel) if rel else None
                if path:
                    with open(path, encoding="utf-8") as f:
                        kept = f.read()
                    with open(path, "a", encoding="utf-8") as f:
                        f.write("\n" + line + "\n")
                try:
                    rc, out = self.run_check(extra)
                finally:
                    if path:
                        with open(path, "w", encoding="utf-8") as f:
                            f.write(kept)
                self.assertEqual(rc, 1, out)
                self.assertIn("(layer %s)" % lower, out)
                self.assertIn("(layer %s)" % higher, out)
                if rel:
                    self.assertIn(rel + ":", out)


def tool(name):
    path = shutil.which(name)
    if path is None:
        raise unittest.SkipTest("no %s on the path" % name)
    return path


class ToolchainTest(unittest.TestCase):
    """What the compiler, the archiver and CMake saw: every way of pointing up that the text of an
    include line hides still fails, naming the file and both layers."""

    LOWER, UPPER = "client/core", "shell/gameios"

    def setUp(self):
        self.cxx = tool(os.environ.get("CXX", "c++"))
        self.root = tempfile.mkdtemp()
        self.build = os.path.join(self.root, "build")
        os.makedirs(os.path.join(self.build, "CMakeFiles"))
        os.makedirs(os.path.join(self.root, "cmake"))
        shutil.copy(os.path.join(REPO, "cmake", "ZnvLayers.cmake"), os.path.join(self.root, "cmake"))
        self.links = os.path.join(self.build, "links.txt")
        with open(self.links, "w", encoding="utf-8") as f:
            f.write("T client/core znv_client_core\nT shell/gameios znv_shell_gameios\n")
        self.write("shell/gameios/up.h", "#pragma once\ninline int up() { return 1; }\n")
        self.write("ui/toolkit/include/zgui/up.h", "#pragma once\n")
        self.write("tests/support/up.h", "#pragma once\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def compile(self, rel, target, checker=None):
        """Compiles through the script, or through the compiled launcher the build uses (checker)."""
        obj_dir = os.path.join(self.build, "CMakeFiles", target + ".dir")
        os.makedirs(obj_dir, exist_ok=True)
        obj = os.path.join(obj_dir, os.path.basename(rel) + ".o")
        command = [self.cxx, "-I", self.root, "-I", os.path.join(self.root, "ui", "toolkit", "include"), "-MD",
                   "-MF", obj + ".d", "-o", obj, "-c", os.path.join(self.root, rel)]
        args = ["--root", self.root, "--links", self.links, "--"] + command
        if checker:
            rules = os.path.join(self.build, "rules.txt")
            self.assertEqual(check_layers.main(["--root", self.root, "--links", self.links, "--links-only",
                                                "--compile-rules", rules]), 0)
            script = os.path.join(REPO, "cmake", "check_compile.py")
            done = subprocess.run([checker, rules, sys.executable, "-S", script] + args, cwd=self.build,
                                  capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr, obj
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_compile.main(args)
        return rc, out.getvalue(), obj

    def launchers(self):
        """The script, and the compiled launcher when the build names it."""
        checker = os.environ.get("ZNV_COMPILE_CHECKER")
        return [("script", None)] + ([("compiled", checker)] if checker else [])

    def test_every_include_form_fails_the_compile(self):
        for launcher, checker in self.launchers():
            with self.subTest(launcher):
                self.every_include_form_fails(checker)

    def test_the_compiled_launcher_passes_on_what_the_compile_gave(self):
        checker = os.environ.get("ZNV_COMPILE_CHECKER")
        if not checker:
            self.skipTest("no compiled launcher named (ZNV_COMPILE_CHECKER)")
        cases = [
            # what, source text, exit status, object kept
            ("a compile error", "int a( { return 0; }\n", 1, False),
            ("its own folder and a lower one", '#include "client/core/mid.h"\nint a() { return 0; }\n', 0, True),
        ]
        self.write("client/core/mid.h", "#pragma once\n")
        for what, text, status, kept in cases:
            with self.subTest(what):
                self.write("client/core/a.cpp", text)
                rc, out, obj = self.compile("client/core/a.cpp", "znv_client_core", checker)
                self.assertEqual(rc, status, out)
                self.assertEqual(os.path.exists(obj), kept, out)
                self.assertNotIn("upward", out)
        # Without the table it leaves the check to the script, which still refuses an upward header.
        self.write("client/core/a.cpp", '#include "shell/gameios/up.h"\nint a() { return 0; }\n')
        script = os.path.join(REPO, "cmake", "check_compile.py")
        obj = os.path.join(self.build, "CMakeFiles", "znv_client_core.dir", "a.cpp.o")
        done = subprocess.run([checker, os.path.join(self.build, "none.txt"), sys.executable, "-S", script,
                               "--root", self.root, "--links", self.links, "--", self.cxx, "-I", self.root, "-MD",
                               "-MF", obj + ".d", "-o", obj, "-c", os.path.join(self.root, "client/core/a.cpp")],
                              cwd=self.build, capture_output=True, text=True)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("(layer shell)", done.stdout)
        self.assertFalse(os.path.exists(obj))

    def every_include_form_fails(self, checker):
        cases = [
            ("relative", '#include "../../shell/gameios/up.h"', "shell"),
            ("include/", '#include "ui/toolkit/include/zgui/up.h"', "ui"),
            ("angle", "#include <shell/gameios/up.h>", "shell"),
            ("macro", '#define UP "shell/gameios/up.h"\n#include UP', "shell"),
            ("comment in the directive", '#include /* up */ "shell/gameios/up.h"', "shell"),
            ("line continuation", '#include \\\n  "shell/gameios/up.h"', "shell"),
            ("through a header of its own folder", '#include "client/core/mid.h"', "shell"),
            ("test support", '#include "tests/support/up.h"', "top"),
        ]
        self.write("client/core/mid.h", '#pragma once\n#include "shell/gameios/up.h"\n')
        for what, line, higher in cases:
            with self.subTest(what):
                self.write("client/core/a.cpp", line + "\nint a() { return 0; }\n")
                rc, out, obj = self.compile("client/core/a.cpp", "znv_client_core", checker)
                self.assertEqual(rc, 1, out)
                self.assertIn("client/core/a.cpp", out)
                self.assertIn("(layer core)", out)
                self.assertIn("(layer %s)" % higher, out)
                self.assertFalse(os.path.exists(obj), "a refused object is not kept")
        # The same lines from the higher folder compile.
        self.write("shell/gameios/b.cpp", '#include "client/core/mid.h"\nint b() { return up(); }\n')
        rc, out, obj = self.compile("shell/gameios/b.cpp", "znv_shell_gameios", checker)
        self.assertEqual(rc, 0, out)
        self.assertTrue(os.path.exists(obj))

    def test_a_forward_declared_call_fails_at_the_archives(self):
        ar, nm = tool("ar"), tool("nm")
        self.write("client/core/a.cpp", "int up_call();\nint a() { return up_call(); }\n")
        self.write("shell/gameios/b.cpp", "int up_call() { return 2; }\n")
        archives = []
        for rel, target in (("client/core/a.cpp", "znv_client_core"), ("shell/gameios/b.cpp", "znv_shell_gameios")):
            rc, out, obj = self.compile(rel, target)
            self.assertEqual(rc, 0, out)
            archive = os.path.join(self.build, "lib%s.a" % target)
            subprocess.run([ar, "rcs", archive, obj], check=True)
            archives.append("%s %s" % (os.path.dirname(rel), archive))
        listing = self.write("build/archives.txt", "\n".join(archives) + "\n")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(["--root", self.root, "--symbols", listing, "--nm", nm])
        self.assertEqual(rc, 1, out.getvalue())
        self.assertIn("libznv_client_core.a (client/core (layer core)) calls up_call()", out.getvalue())
        self.assertIn("(layer shell)", out.getvalue())

    def test_links_as_cmake_resolved_them(self):
        cmake = tool("cmake")
        for what, link in (("a link", "znv_shell_gameios"), ("a generator-expression link",
                                                            "$<$<BOOL:1>:znv_shell_gameios>")):
            with self.subTest(what):
                self.write("CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(scratch CXX)\n"
                           "add_subdirectory(shell/gameios)\nadd_subdirectory(client/core)\n"
                           "add_subdirectory(client/logic/player)\n")
                # A library above the edited one reaches the upward link only through it.
                self.write("client/logic/player/CMakeLists.txt", "add_library(znv_client_logic_player STATIC c.cpp)\n"
                           "target_link_libraries(znv_client_logic_player PUBLIC znv_client_core)\n")
                self.write("client/logic/player/c.cpp", "int c() { return 3; }\n")
                self.write("shell/gameios/CMakeLists.txt", "add_library(znv_shell_gameios STATIC b.cpp)\n")
                self.write("shell/gameios/b.cpp", "int b() { return 2; }\n")
                self.write("client/core/CMakeLists.txt", "add_library(znv_client_core STATIC a.cpp)\n"
                           "target_link_libraries(znv_client_core PUBLIC %s)\n" % link)
                self.write("client/core/a.cpp", "int a() { return 1; }\n")
                self.write("build/cm/.cmake/api/v1/query/codemodel-v2", "")
                subprocess.run([cmake, "-S", self.root, "-B", os.path.join(self.build, "cm")], check=True,
                               capture_output=True)
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    rc = check_layers.main(["--root", self.root, "--codemodel",
                                            os.path.join(self.build, "cm", ".cmake", "api", "v1", "reply")])
                self.assertEqual(rc, 1, out.getvalue())
                self.assertIn("link: znv_client_core (client/core (layer core)) links znv_shell_gameios "
                              "(shell/gameios (layer shell))", out.getvalue())
                self.assertNotIn("znv_client_logic_player", out.getvalue())
                shutil.rmtree(os.path.join(self.build, "cm"))


if __name__ == "__main__":
    unittest.main()
