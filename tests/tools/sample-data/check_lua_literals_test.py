"""The sample Lua check on small trees of its own."""
import contextlib
import io
import os
import tempfile
import unittest

import check_lua_literals

LUA6 = "".join('    "%s\\r\\n"\n' % l for l in
               ["-- A script.", "local t = {}", "function t.f()", "  return 1", "end", "T = t"])


class SampleLuaCheck(unittest.TestCase):
    def run_on(self, sources, lua=()):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in sources.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            for rel in lua:
                path = os.path.join(root, "tools", "sample-data", "lua", rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                open(path, "w").close()
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = check_lua_literals.main(root)
            return code, out.getvalue()

    def test_literals(self):
        cases = [
            ("six Lua lines in adjacent literals", "const char* const k =\n" + LUA6 + ";\n", 1),
            ("five Lua lines", "const char* const k =\n" + LUA6.split("\n", 1)[1] + ";\n", 0),
            ("a raw string of Lua", 'const char* k = R"x(' + "-- a\nlocal a\nlocal b\nend\nend\nend\n" + ')x";\n', 1),
            ("a usage text of options", 'const char* u = "' + "\\n".join("  --opt%d N" % i for i in range(9)) + '";\n', 0),
            ("an INI file", 'const char* i = "' + "\\r\\n".join("Key%d=1" % i for i in range(9)) + '";\n', 0),
            ("Lua in comments", "// -- a\n// local a\n// end\n// end\n// end\n// end\n// end\n", 0),
        ]
        for name, src, want in cases:
            with self.subTest(name):
                code, out = self.run_on({"tools/x/a.cpp": src})
                self.assertEqual(code, want, out)
                if want:
                    self.assertIn("tools/x/a.cpp:", out)

    def test_lua_files_and_their_readers(self):
        reader = 'void W() { SSampleLua("./scripts/a.lua"); }\n'
        self.assertEqual(self.run_on({"tools/sample-data/w.cpp": reader}, ["scripts/a.lua"])[0], 0)
        code, out = self.run_on({"tools/sample-data/w.cpp": reader}, ["scripts/a.lua", "scripts/b.lua"])
        self.assertEqual(code, 1)
        self.assertIn("scripts/b.lua: no SSampleLua", out)
        code, out = self.run_on({"tools/sample-data/w.cpp": reader})
        self.assertEqual(code, 1)
        self.assertIn("no tools/sample-data/lua/scripts/a.lua", out)


if __name__ == "__main__":
    unittest.main()
