// Tests of the file-system, path and text primitives.
#include "system/filesys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using znvtest::FileExists;
using znvtest::ReadFile;
using znvtest::TempDir;
using znvtest::WriteFile;

// Pins down the behaviour of the file-system layer in two groups. The FileSysTest cases cover
// descriptors, folders and whole trees inside a temporary folder, building names with P and
// reading the disk back to judge the result. The PathText cases need no disk and run short inputs
// through buffers that the caller owns. Links are examined with lstat, which sees the link and not
// its target, because delete, copy and move are all required to treat a link as an entry of its
// own.
bool IsLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

class FileSysTest : public ::testing::Test {
protected:
    // Returns a temporary string, so P(...).c_str() may be passed straight to a call but not
    // stored for later.
    std::string P(const std::string& name) const { return m_Dir / name; }
    TempDir m_Dir;
};

// ---- descriptors ----

TEST_F(FileSysTest, CreateExclusiveFailsOnExistingFileAndTruncateEmptiesIt)
{
    WriteFile(P("f"), "hello");
    // Flag 2 alone refuses an existing file. The 10 further down is 2 | 8, and the added 8 empties
    // the file instead.
    EXPECT_EQ(-1, SCreateFile(P("f").c_str(), 2));
    EXPECT_EQ("hello", ReadFile(P("f")));

    int fd = SCreateFile(P("f").c_str(), 10);
    ASSERT_NE(-1, fd);
    EXPECT_EQ(0, SGetFileSize(fd));
    SCloseFile(fd);
    EXPECT_EQ("", ReadFile(P("f")));

    fd = SCreateFile(P("new").c_str(), 2);
    ASSERT_NE(-1, fd);
    SCloseFile(fd);
    EXPECT_EQ(-1, SCreateFile(nullptr, 10));
}

TEST_F(FileSysTest, CreatePermissionBits)
{
    // A zero umask lets the requested permission bits reach the file unfiltered.
    mode_t old = umask(0);
    int a = SCreateFile(P("plain").c_str(), 2);
    int b = SCreateFile(P("exec").c_str(), 2 | 4);
    // The umask belongs to the whole process. It is restored before the first ASSERT, which could
    // return early and leave the zero mask to later tests.
    umask(old);
    ASSERT_NE(-1, a);
    ASSERT_NE(-1, b);
    struct stat st;
    ASSERT_EQ(0, fstat(a, &st));
    EXPECT_EQ(0664u, st.st_mode & 0777);
    ASSERT_EQ(0, fstat(b, &st));
    // Flag 4 adds the execute bits: 0664 | 0111 = 0775.
    EXPECT_EQ(0775u, st.st_mode & 0777);
    SCloseFile(a);
    SCloseFile(b);
}

TEST_F(FileSysTest, OpenReadOnlyOrReadWriteWithTruncate)
{
    WriteFile(P("f"), "abc");
    int ro = SOpenFile(P("f").c_str(), 0);
    ASSERT_NE(-1, ro);
    int64_t n = 0;
    EXPECT_FALSE(SWriteFile(ro, "x", 1, &n));
    // n started at 0, so the -1 was stored by the failed write.
    EXPECT_EQ(-1, n);
    SCloseFile(ro);

    int rw = SOpenFile(P("f").c_str(), 2);
    ASSERT_NE(-1, rw);
    EXPECT_EQ(3, SGetFileSize(rw));
    SCloseFile(rw);

    int tr = SOpenFile(P("f").c_str(), 2 | 8);
    ASSERT_NE(-1, tr);
    EXPECT_EQ(0, SGetFileSize(tr));
    SCloseFile(tr);

    EXPECT_EQ(-1, SOpenFile(P("missing").c_str(), 0));
    EXPECT_EQ(-1, SOpenFile(nullptr, 0));
}

TEST_F(FileSysTest, ReadReportsDataEndAndError)
{
    WriteFile(P("f"), "12345");
    int fd = SOpenFile(P("f").c_str(), 0);
    ASSERT_NE(-1, fd);
    char buf[16];
    int64_t n = 99;
    EXPECT_TRUE(SReadFile(fd, buf, 3, &n));
    EXPECT_EQ(3, n);
    // Three of five bytes are read, so the position is 3 and the end is not reached.
    EXPECT_FALSE(SIsFileEnd(fd));
    // Asking for 16 bytes with 2 left is a short read, which still counts as success.
    EXPECT_TRUE(SReadFile(fd, buf, sizeof(buf), &n));
    EXPECT_EQ(2, n);
    // The end is reported as soon as the last byte has been read, without needing a further read
    // that returns nothing.
    EXPECT_TRUE(SIsFileEnd(fd));
    // At the end: false with count 0.
    EXPECT_FALSE(SReadFile(fd, buf, sizeof(buf), &n));
    EXPECT_EQ(0, n);
    SCloseFile(fd);

    // A read error is a failure, not a success with count -1.
    int dir = SOpenFile(m_Dir.path().c_str(), 0);
    // A folder can be opened read-only, but reading it fails with EISDIR, which gives a real read
    // error on demand.
    ASSERT_NE(-1, dir);
    n = 0;
    EXPECT_FALSE(SReadFile(dir, buf, sizeof(buf), &n));
    EXPECT_EQ(-1, n);
    SCloseFile(dir);

    EXPECT_FALSE(SReadFile(-1, buf, sizeof(buf), &n));
    EXPECT_FALSE(SReadFile(fd, nullptr, 1, &n));
}

TEST_F(FileSysTest, SeekTellSizeAndClose)
{
    int fd = SCreateFile(P("f").c_str(), 10);
    ASSERT_NE(-1, fd);
    int64_t n = 0;
    EXPECT_TRUE(SWriteFile(fd, "abcdef", 6, &n));
    EXPECT_EQ(6, n);
    EXPECT_EQ(6, STellFile(fd));
    // The file has 6 bytes: 2 from the start gives 2, one further gives 3, and one back from the
    // end gives 6 - 1 = 5. The 7 is no valid origin and yields -1.
    EXPECT_EQ(2, SSeekFile(fd, 2, SSEEK_BEGIN));
    EXPECT_EQ(3, SSeekFile(fd, 1, SSEEK_CURRENT));
    EXPECT_EQ(5, SSeekFile(fd, -1, SSEEK_END));
    EXPECT_EQ(-1, SSeekFile(fd, 0, 7));
    EXPECT_EQ(6, SGetFileSize(fd));
    EXPECT_EQ(6, SGetPathSize(P("f").c_str()));
    EXPECT_EQ(0, SCloseFile(fd));

    EXPECT_EQ(-1, SCloseFile(-1));
    EXPECT_EQ(-1, STellFile(-1));
    EXPECT_EQ(-1, SGetFileSize(-1));
    EXPECT_EQ(-1, SGetPathSize(nullptr));
    EXPECT_EQ(-1, SGetPathSize(P("missing").c_str()));
    // A bad descriptor counts as being at the end, so a loop that reads until the end stops.
    EXPECT_TRUE(SIsFileEnd(-1));
}

// ---- folders ----

TEST_F(FileSysTest, CreateDirectoryMakesMissingLevels)
{
    ASSERT_TRUE(SCreateDirectory(P("a").c_str(), false));
    // Only "a" exists so far, so this one call has to make both "b" and "c".
    EXPECT_TRUE(SCreateDirectory(P("a/b/c").c_str(), false));
    EXPECT_TRUE(SIsDirectory(P("a/b").c_str()));
    EXPECT_TRUE(SIsDirectory(P("a/b/c").c_str()));
    // An existing folder is success.
    EXPECT_TRUE(SCreateDirectory(P("a/b/c").c_str(), false));
    EXPECT_FALSE(SCreateDirectory(nullptr, false));

    // A file in the way is not a folder.
    WriteFile(P("file"), "x");
    EXPECT_FALSE(SCreateDirectory(P("file").c_str(), false));
    EXPECT_FALSE(SCreateDirectory(P("file/sub").c_str(), false));
}

TEST_F(FileSysTest, CreateDirectoryWithDeleteFirstEmptiesIt)
{
    WriteFile(P("d/old.txt"), "x");
    EXPECT_TRUE(SCreateDirectory(P("d").c_str(), true));
    EXPECT_TRUE(SIsDirectory(P("d").c_str()));
    EXPECT_FALSE(FileExists(P("d/old.txt")));
}

TEST_F(FileSysTest, TooLongPathFailsWithoutOverflow)
{
    std::string longName(300, 'x');
    EXPECT_FALSE(SCreateDirectory((P("deep") + "/" + longName + "/y").c_str(), false));
    // Checked straight after the call, before anything else can change errno. The 300-character
    // name is over the Linux limit of 255 bytes for one component.
    EXPECT_EQ(ENAMETOOLONG, errno);

    // A folder whose entries cannot be joined within the path buffer is not deleted half-way.
    std::string dir = P("d");
    // Each turn adds 11 characters, so a shorter start ends at 240 to 250. The slash and the
    // 40-character leaf then bring the full path to between 281 and 291.
    while (dir.size() < 240)
        dir += "/dddddddddd";
    ASSERT_TRUE(SCreateDirectory(dir.c_str(), false));
    std::string leaf = std::string(40, 'f');
    WriteFile(dir + "/" + leaf, "keep");
    EXPECT_FALSE(SDeletePath(P("d").c_str()));
    EXPECT_EQ("keep", ReadFile(dir + "/" + leaf));
    // Nor moved: the source keeps the entry it could not move.
    EXPECT_FALSE(SMovePath(P("d").c_str(), P("e").c_str(), false));
    EXPECT_EQ("keep", ReadFile(dir + "/" + leaf));
}

TEST_F(FileSysTest, DeleteRemovesTreeButNotLinkTargets)
{
    WriteFile(P("outside/precious.txt"), "keep");
    WriteFile(P("tree/a/b.txt"), "1");
    WriteFile(P("tree/c.txt"), "2");
    // One link leads to a folder and the next to a file, so following either kind during the
    // delete could cost precious.txt.
    ASSERT_EQ(0, symlink(P("outside").c_str(), P("tree/link").c_str()));
    ASSERT_EQ(0, symlink(P("outside/precious.txt").c_str(), P("tree/a/flink").c_str()));

    EXPECT_TRUE(SDeletePath(P("tree").c_str()));
    EXPECT_FALSE(FileExists(P("tree")));
    EXPECT_EQ("keep", ReadFile(P("outside/precious.txt")));

    // A link given directly is removed as a link.
    ASSERT_EQ(0, symlink(P("outside").c_str(), P("top").c_str()));
    EXPECT_TRUE(SDeletePath(P("top").c_str()));
    // IsLink asks about the link itself, so a link left behind is noticed whatever has become of
    // its target.
    EXPECT_FALSE(IsLink(P("top")));
    EXPECT_EQ("keep", ReadFile(P("outside/precious.txt")));

    EXPECT_FALSE(SDeletePath(nullptr));
    EXPECT_FALSE(SDeletePath(P("missing").c_str()));
}

TEST_F(FileSysTest, CopyWithoutOverwriteLeavesTargetUnchanged)
{
    WriteFile(P("src"), "new content");
    WriteFile(P("dst"), "old");
    // Success is returned although nothing was copied, so the result does not tell a caller
    // whether the target now holds the new bytes.
    EXPECT_TRUE(SCopyPath(P("src").c_str(), P("dst").c_str(), false));
    EXPECT_EQ("old", ReadFile(P("dst")));
    EXPECT_TRUE(SCopyPath(P("src").c_str(), P("dst").c_str(), true));
    EXPECT_EQ("new content", ReadFile(P("dst")));
}

TEST_F(FileSysTest, CopyFileKeepsBytesAndPermissions)
{
    std::string big(20000, '\0');
    // As 7 is odd, i * 7 runs through all 256 byte values before repeating. The data therefore
    // holds NUL, CR and LF, and a copy that stops at NUL or translates line ends would differ.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    WriteFile(P("src"), big);
    ASSERT_EQ(0, chmod(P("src").c_str(), 0640));
    EXPECT_TRUE(SCopyPath(P("src").c_str(), P("dst").c_str(), false));
    EXPECT_EQ(big, ReadFile(P("dst")));
    struct stat st;
    ASSERT_EQ(0, stat(P("dst").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);

    EXPECT_FALSE(SCopyPath(nullptr, P("x").c_str(), false));
    EXPECT_FALSE(SCopyPath(P("missing").c_str(), P("x").c_str(), false));
}

TEST_F(FileSysTest, CopyFolderRecursivelyCopiesLinksAsLinks)
{
    WriteFile(P("outside/secret.txt"), "secret");
    WriteFile(P("src/a/one.txt"), "1");
    WriteFile(P("src/two.txt"), "2");
    ASSERT_EQ(0, symlink(P("outside").c_str(), P("src/link").c_str()));

    EXPECT_TRUE(SCopyPath(P("src").c_str(), P("dst").c_str(), false));
    EXPECT_EQ("1", ReadFile(P("dst/a/one.txt")));
    EXPECT_EQ("2", ReadFile(P("dst/two.txt")));
    // Had the link been followed, dst/link would be a real folder with its own copy of secret.txt.
    EXPECT_TRUE(IsLink(P("dst/link")));

    // Overwrite recreates the target folder.
    WriteFile(P("dst/stale.txt"), "x");
    EXPECT_TRUE(SCopyPath(P("src").c_str(), P("dst").c_str(), true));
    EXPECT_FALSE(FileExists(P("dst/stale.txt")));
    EXPECT_EQ("1", ReadFile(P("dst/a/one.txt")));
}

TEST_F(FileSysTest, CopyFolderReportsAFailedEntry)
{
    WriteFile(P("src/ok.txt"), "1");
    ASSERT_EQ(0, mkfifo(P("src/pipe").c_str(), 0600));
    EXPECT_FALSE(SCopyPath(P("src").c_str(), P("dst").c_str(), false));
    // The folder may list "pipe" before "ok.txt", so this holds in either order only if copying
    // carries on after a failed entry. The failure still makes the overall result false.
    EXPECT_EQ("1", ReadFile(P("dst/ok.txt")));
}

TEST_F(FileSysTest, MoveFileAndFolder)
{
    WriteFile(P("f"), "data");
    EXPECT_TRUE(SMovePath(P("f").c_str(), P("g").c_str(), false));
    EXPECT_FALSE(FileExists(P("f")));
    EXPECT_EQ("data", ReadFile(P("g")));

    WriteFile(P("src/a/one.txt"), "1");
    WriteFile(P("src/two.txt"), "2");
    WriteFile(P("outside/keep.txt"), "k");
    ASSERT_EQ(0, symlink(P("outside").c_str(), P("src/link").c_str()));
    EXPECT_TRUE(SMovePath(P("src").c_str(), P("dst").c_str(), false));
    EXPECT_FALSE(FileExists(P("src")));
    EXPECT_EQ("1", ReadFile(P("dst/a/one.txt")));
    EXPECT_EQ("2", ReadFile(P("dst/two.txt")));
    EXPECT_TRUE(IsLink(P("dst/link")));
    // Moving the link must leave the folder it points to where it was, with its content.
    EXPECT_EQ("k", ReadFile(P("outside/keep.txt")));

    EXPECT_FALSE(SMovePath(P("missing").c_str(), P("x").c_str(), false));
}

TEST_F(FileSysTest, ForEachEntryListsNamesWithoutDots)
{
    WriteFile(P("d/a"), "");
    // On POSIX a backslash is an ordinary character in a file name. The listing hands this entry
    // out as "b/c", which as a path would mean "c" inside a folder "b", so a reported name cannot
    // always be used to open its entry.
    WriteFile(P("d/b\\c"), "");
    std::vector<std::string> names;
    // A lambda without captures converts to a plain function pointer, so the vector travels
    // through the user argument. push_back copies the name, which need not outlive the callback.
    auto collect = [](const char* name, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
    };
    EXPECT_TRUE(SForEachEntry(P("d").c_str(), collect, &names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a", "b/c"}), names);

    EXPECT_FALSE(SForEachEntry(P("missing").c_str(), collect, &names));
    EXPECT_FALSE(SForEachEntry(nullptr, collect, &names));
    EXPECT_FALSE(SForEachEntry(P("d").c_str(), nullptr, &names));
}

TEST_F(FileSysTest, PathTestsAndCurrentDir)
{
    WriteFile(P("f"), "");
    EXPECT_TRUE(SIsPathExist(P("f").c_str()));
    EXPECT_FALSE(SIsDirectory(P("f").c_str()));
    EXPECT_TRUE(SIsDirectory(m_Dir.path().c_str()));
    EXPECT_FALSE(SIsPathExist(P("missing").c_str()));
    EXPECT_FALSE(SIsPathExist(nullptr));
    EXPECT_FALSE(SIsDirectory(nullptr));

    char old[4096];
    ASSERT_NE(nullptr, getcwd(old, sizeof(old)));
    EXPECT_TRUE(SSetCurrentDir(m_Dir.path().c_str()));
    // The relative name is found only if the working directory really changed.
    EXPECT_TRUE(SIsPathExist("f"));
    // The working directory is shared by the whole process, so it is put back before the temporary
    // folder goes away.
    EXPECT_TRUE(SSetCurrentDir(old));
    EXPECT_FALSE(SSetCurrentDir(nullptr));
    EXPECT_FALSE(SSetCurrentDir(P("missing").c_str()));
}

// ---- path text ----

TEST(PathText, PathAppendJoinsWithOneSlash)
{
    struct Case {
        const char* path;
        const char* name;
        const char* want;
    };
    // Exactly one slash joins the parts, whichever side brings one, and backslashes on both sides
    // are turned round. An empty path stays empty and still reports success, so the name does not
    // turn into the absolute "/x".
    const Case cases[] = {
        {"dir/", "/x", "dir/x"},
        {"dir", "x", "dir/x"},
        {"dir/", "x", "dir/x"},
        {"dir", "/x", "dir/x"},
        {"", "x", ""},
        {"a\\b", "c\\d", "a/b/c/d"},
        {"dir\\", "x", "dir/x"},
    };
    for (const Case& c : cases) {
        char buf[SPATH_BUF];
        std::strcpy(buf, c.path);
        EXPECT_TRUE(SPathAppend(buf, sizeof(buf), c.name)) << c.path << " + " << c.name;
        EXPECT_STREQ(c.want, buf) << c.path << " + " << c.name;
    }
}

TEST(PathText, PathAppendRefusesWhatDoesNotFit)
{
    char buf[8] = "abc";
    EXPECT_TRUE(SPathAppend(buf, sizeof(buf), "def"));  // "abc/def" + NUL = 8
    EXPECT_STREQ("abc/def", buf);
    char small[8] = "abc";
    // "abc/defg" and its NUL need 9 bytes, one more than there are. The buffer must keep its old
    // text, not a cut-off join.
    EXPECT_FALSE(SPathAppend(small, sizeof(small), "defg"));
    EXPECT_STREQ("abc", small);
    char guard[16] = "abc";
    // The array has 16 bytes but the call is told 4, so only the size passed in may count: "abc/d"
    // with its NUL needs 6.
    EXPECT_FALSE(SPathAppend(guard, 4, "d"));
    EXPECT_STREQ("abc", guard);
}

TEST(PathText, NormalizePakPath)
{
    struct Case {
        const char* in;
        bool dropSlash;
        const char* want;
    };
    // One leading dot is dropped, together with a slash right after it: ".hidden" gives "hidden",
    // while "../x" loses one dot only and gives "./x". The line end is cut, and dropSlash removes
    // a single trailing slash, so "PakDir//" keeps one. Only ASCII letters are lowered; the bytes
    // C4 and D6 pass unchanged.
    const Case cases[] = {
        {"./Settings\\Graphic\\MapCurve.txt\r\n", false, "settings/graphic/mapcurve.txt"},
        {".\\Data\\A.PAK", false, "data/a.pak"},
        {".hidden", false, "hidden"},
        {"../x", false, "./x"},
        {"PakDir/", true, "pakdir"},
        {"PakDir//", true, "pakdir/"},
        {"PakDir/", false, "pakdir/"},
        {"./", true, ""},
        {"\xC4\xD6/Ab", false, "\xC4\xD6/ab"},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        SNormalizePakPath(buf, c.dropSlash);
        EXPECT_STREQ(c.want, buf) << c.in;
    }
}

TEST(PathText, SlashesLowerParentAndCopy)
{
    // An array and not a pointer to a literal, because the text is changed in place.
    char a[] = "a\\b\\c";
    SNormalizeSlashes(a);
    EXPECT_STREQ("a/b/c", a);

    char b[] = "MiXeD/Path";
    SStrLower(b);
    EXPECT_STREQ("mixed/path", b);

    char parent[SPATH_BUF];
    EXPECT_TRUE(SGetParentDir("a/b/c.txt", parent, sizeof(parent)));
    EXPECT_STREQ("a/b", parent);
    // Without a slash there is no parent to return, which is reported as failure.
    EXPECT_FALSE(SGetParentDir("noslash", parent, sizeof(parent)));
    char tiny[3];
    // "abc" with its NUL needs 4 bytes and only 3 are offered.
    EXPECT_FALSE(SGetParentDir("abc/d", tiny, sizeof(tiny)));

    char dst[SPATH_BUF];
    SCopyPathNormalized("x\\y", dst, sizeof(dst));
    EXPECT_STREQ("x/y", dst);
    std::string longText(400, 'q');
    SCopyPathNormalized(longText.c_str(), dst, sizeof(dst));
    // This copy cuts the text to fit and terminates it, whereas SPathAppend and SGetParentDir
    // refuse what is too long.
    EXPECT_EQ(SPATH_BUF - 1, std::strlen(dst));
}

TEST(PathText, AToI64)
{
    EXPECT_EQ(0, SAToI64(nullptr));
    // Text without digits gives 0, so a caller cannot tell it from a real "0".
    EXPECT_EQ(0, SAToI64("abc"));
    EXPECT_EQ(123, SAToI64("123abc"));
    EXPECT_EQ(-42, SAToI64("  -42"));
    // This is 2 to the power 33, which would become 0 if it passed through 32 bits.
    EXPECT_EQ(8589934592LL, SAToI64("8589934592"));
}

TEST(PathText, ToHexString)
{
    const unsigned char bytes[] = {0x0A, 0xFF};
    char out[8];
    // The count covers the digits only; the NUL takes a fifth byte of the buffer.
    EXPECT_EQ(4, SToHexString(bytes, out, 2));
    EXPECT_STREQ("0AFF", out);

    // The filler proves that the terminator is written even when there are no bytes to convert.
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(0, SToHexString(bytes, out, 0));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, SToHexString(bytes, out, -3));
    EXPECT_STREQ("", out);
}

}  // namespace
