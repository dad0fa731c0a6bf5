"""The formatted-Lua check on small trees written here, and on the real tree."""
import contextlib
import io
import os
import shutil
import tempfile
import unittest

import check_script_text

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class ScriptTextCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.allowed = dict(check_script_text.ALLOWED)
        check_script_text.ALLOWED.clear()

    def tearDown(self):
        check_script_text.ALLOWED.clear()
        check_script_text.ALLOWED.update(self.allowed)
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self, root=None):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = check_script_text.main(["--root", root or self.root])
        return code, out.getvalue()

    def test_formatted_and_concatenated_sources_fail(self):
        cases = [
            ("printf into a script run", 'RunFormatted("Ctrl.TouchDown(%d,%d,%d)", x, y, id);\n'),
            ("a method whose name is formatted", 'snprintf(t, n, "MovieEnv:Load%d();", id);\n'),
            ("a text conversion", 'snprintf(t, n, "SkillMgr:Modify(\'%s\',%f)", a, b);\n'),
            ("concatenation into a run", 'sys->executeScriptString((cb + "(" + std::to_string(id) + ")").c_str());\n'),
            ("a quoted value put together", 'env->DoString(("F(" + SLuaQuote(text) + ")").c_str());\n'),
        ]
        for name, line in cases:
            with self.subTest(name):
                self.write("ui/gameui/x.cpp", "void F()\n{\n    " + line + "}\n")
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                self.assertIn("ui/gameui/x.cpp:3:", out)

    def test_values_paths_comments_and_other_folders_pass(self):
        self.write("ui/gameui/x.cpp",
                   '// RunFormatted("Ctrl.TouchDown(%d)") was the old way\n'
                   'void F() { sys->executeScriptFunction("Ctrl.TouchDown", {x, y, id}); }\n'
                   'void G() { snprintf(t, n, "./scripts/movie/%d.lua", id); env->DoString(text); }\n'
                   'void H() { snprintf(t, n, "Box_%d_%d", a, b); sys->executeScriptString("MainUI.Deactivate( )"); }\n')
        self.write("tests/ui/x_test.cpp", 'const char* k = "Ctrl.TouchDown(%d)";\n')
        self.write("tools/sample-data/x.cpp", 'env->DoString(("F(" + s + ")").c_str());\n')
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_an_allowed_file_that_formats_no_more_must_leave_the_list(self):
        self.write("client/logic/task/player_task.cpp", "void F() {}\n")
        check_script_text.ALLOWED["client/logic/task/player_task.cpp"] = "gone"
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("take it off the list", out)

    def test_the_real_tree_passes(self):
        check_script_text.ALLOWED.update(self.allowed)
        code, out = self.run_check(REPO)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
