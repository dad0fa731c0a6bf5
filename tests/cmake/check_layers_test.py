"""The layer check on small trees written here, laid out by the real cmake/ZnvLayers.cmake."""
import contextlib
import io
import os
import shutil
import tempfile
import unittest

import check_layers

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        os.makedirs(os.path.join(self.root, "cmake"))
        shutil.copy(os.path.join(REPO, "cmake", "ZnvLayers.cmake"), os.path.join(self.root, "cmake"))
        # One header per folder the cases use.
        for header in ("system/fifo.h", "file/sfile.h", "client/core/login_state.h", "client/gameios/ios_app.h",
                       "client/logic/logic_modules.h", "client/logic/player/player_set.h",
                       "ui/toolkit/include/zgui/window.h", "tests/support/temp_dir.h", "tools/fake.h"):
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
            ("client/gameios/a.cpp", '#include "client/core/login_state.h"', True),
            ("client/logic/a.cpp", '#include "client/logic/player/player_set.h"', True),
            ("ui/toolkit/elements/a.cpp", "#include <zgui/window.h>", True),
            ("tests/client/core/a_test.cpp", '#include "client/gameios/ios_app.h"', True),
            ("tools/x/a.cpp", '#include "client/gameios/ios_app.h"', True),
            ("system/a.cpp", "#include <vector>", True),
            # the deliberately upward include
            ("client/core/a.cpp", '#include "client/gameios/ios_app.h"', False),
            ("system/a.cpp", '#include "file/sfile.h"', False),
            ("client/logic/player/a.cpp", '#include "client/logic/logic_modules.h"', False),
            ("client/core/a.cpp", "#include <zgui/window.h>", False),
            ("file/a.cpp", '#include "tests/support/temp_dir.h"', False),
            ("client/gameios/a.cpp", '#include "tools/fake.h"', False),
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
        self.links = ["T client/core znv_client_core", "T client/logic znv_client_logic", "T system znv_system",
                      "L client/logic client/core znv_client_logic znv_client_core",
                      "L client/core system znv_client_core znv_system"]
        self.assertEqual(self.run_check()[0], 0)
        self.links.append("L client/core client/logic znv_client_core znv_client_logic")
        rc, out = self.run_check()
        self.assertEqual(rc, 1)
        self.assertIn("link: znv_client_core", out)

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


if __name__ == "__main__":
    unittest.main()
