// The one check of paths taken from outside before they are joined below a folder.
#include "system/filesys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

using znvtest::TempDir;
using znvtest::WriteFile;

// Checks which relative paths are accepted before they are joined below a folder. The first test
// judges the text alone. The second passes a real folder as well, so that components existing on
// disk are also tested for being links, while missing ones are allowed.
struct PathCase {
    std::string path;
    bool safe;
};

TEST(SafeRelativePath, TextRules)
{
    // ".." is refused only as a whole component, so "..a" and "a/.../b" pass. The last case gives
    // its length of 3, since otherwise the string would end at the NUL and be the accepted "a".
    const PathCase cases[] = {
        {"a", true},
        {"./a/b.txt", true},
        {"a/b.spk", true},
        {"..a", true},
        {"a..b", true},
        {"a/.../b", true},
        {"a/..b/c", true},
        {"dir/", true},
        {"", false},
        {".", false},
        {"./", false},
        {"/etc/passwd", false},
        {"/a", false},
        {"..", false},
        {"../a", false},
        {"a/..", false},
        {"a/../b", false},
        {"a/../../x", false},
        {"\\a", false},
        {"a\\b", false},
        {"a\\..\\b", false},
        {std::string("a\0b", 3), false},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.safe, SIsSafeRelativePath(c.path)) << '"' << c.path << '"';
}

TEST(SafeRelativePath, LinksBelowTheFolderAreRefused)
{
    TempDir dir;
    TempDir outside;
    WriteFile(dir / "real/file", "x");
    ASSERT_EQ(0, symlink(outside.path().c_str(), (dir / "link").c_str()));
    // Points to a file in the same folder and is still refused: being a link decides, not where it
    // leads.
    ASSERT_EQ(0, symlink("file", (dir / "real/filelink").c_str()));
    const char* folder = dir.path().c_str();
    EXPECT_TRUE(SIsSafeRelativePath("real/file", folder));
    EXPECT_TRUE(SIsSafeRelativePath("real/new/deeper", folder));
    EXPECT_TRUE(SIsSafeRelativePath("missing/x", folder));
    EXPECT_FALSE(SIsSafeRelativePath("link", folder));
    EXPECT_FALSE(SIsSafeRelativePath("link/x", folder));
    EXPECT_FALSE(SIsSafeRelativePath("./link/x", folder));
    EXPECT_FALSE(SIsSafeRelativePath("real/filelink", folder));
    // Without a folder only the text is checked.
    EXPECT_TRUE(SIsSafeRelativePath("link/x"));
}

}  // namespace
