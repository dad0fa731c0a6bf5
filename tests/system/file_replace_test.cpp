// Replacing files: the old file survives every failure, and the new one keeps the old one's mode.
#include "system/filesys.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using znvtest::FileSizeLimit;
using znvtest::ReadFile;
using znvtest::TempDir;
using znvtest::WriteFile;

// Tries the different ways of replacing a file's content: from memory, through a writer object, by
// copy and by move. The parameterised cases run against a folder holding "target" and "source",
// once under a file size limit and once without it. Single tests cover modes, abandoned writers,
// missing paths and special files. Besides the return value, the tests look at the disk: the
// content, the permission bits and the names left in the folder, so a leftover temporary file
// shows up as an extra entry.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Keeps the permission bits plus setuid, setgid and sticky. The -1 for a failed stat equals no
// mode, so a missing file fails the comparison.
int Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// 65536 bytes, sixteen times the 4096-byte limit used below, so the new content cannot fit under
// it.
const std::string kBig(64 * 1024, 'n');

struct ReplaceCase {
    const char* name;
    // Replaces dir/"target" with kBig; a source file, when used, is dir/"source".
    std::function<bool(const TempDir&)> replace;
};

const ReplaceCase kReplaceCases[] = {
    {"bytes", [](const TempDir& d) { return SReplaceFile((d / "target").c_str(), kBig.data(), kBig.size()); }},
    {"writer",
     [](const TempDir& d) {
         // The first 1000 bytes fit under the 4096-byte limit and the other 64536 do not, so the
         // failure can come after a write that succeeded.
         SFileReplacer r;
         return r.Begin((d / "target").c_str()) && r.Write(kBig.data(), 1000) &&
                r.Write(kBig.data() + 1000, kBig.size() - 1000) && r.Commit();
     }},
    {"copy", [](const TempDir& d) { return SReplaceFileByCopy((d / "source").c_str(), (d / "target").c_str()); }},
    {"copy path", [](const TempDir& d) { return SCopyPath((d / "source").c_str(), (d / "target").c_str(), true); }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceTest : public ::testing::TestWithParam<ReplaceCase> {
protected:
    void SetUp() override
    {
        WriteFile(m_Dir / "target", "old");
        // Differs from the 0664 that a new file gets, so a lost mode is noticed.
        chmod((m_Dir / "target").c_str(), 0640);
        WriteFile(m_Dir / "source", kBig);
    }
    TempDir m_Dir;
};

TEST_P(ReplaceTest, FullDiskKeepsTheOldFileAndLeavesNothingBehind)
{
    {
        // The block ends the life of the limit object before the checks below run.
        FileSizeLimit full(4096);
        EXPECT_FALSE(GetParam().replace(m_Dir));
    }
    EXPECT_EQ("old", ReadFile(m_Dir / "target"));
    EXPECT_EQ(0640, Mode(m_Dir / "target"));
    std::vector<std::string> names = Entries(m_Dir.path());
    // readdir promises no order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"source", "target"}), names);
}

TEST_P(ReplaceTest, SuccessReplacesTheContent)
{
    ASSERT_TRUE(GetParam().replace(m_Dir));
    EXPECT_EQ(kBig, ReadFile(m_Dir / "target"));
    EXPECT_EQ(2u, Entries(m_Dir.path()).size());
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& i) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "copy path" becomes "copy_path".
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

class FileReplaceTest : public ::testing::Test {
protected:
    TempDir m_Dir;
};

TEST_F(FileReplaceTest, ModeIsKeptForAnOldFileAndChosenForANewOne)
{
    const std::string old = m_Dir / "old";
    WriteFile(old, "x");
    chmod(old.c_str(), 0600);
    ASSERT_TRUE(SReplaceFile(old.c_str(), "yz", 2));
    EXPECT_EQ(0600, Mode(old));
    EXPECT_EQ("yz", ReadFile(old));

    const std::string fresh = m_Dir / "fresh";
    ASSERT_TRUE(SReplaceFile(fresh.c_str(), "a", 1));
    // With a umask of 022, plain creation would leave 0644; the test expects the full 0664.
    EXPECT_EQ(0664, Mode(fresh));
    const std::string secret = m_Dir / "secret";
    ASSERT_TRUE(SReplaceFile(secret.c_str(), "a", 1, 0600));
    EXPECT_EQ(0600, Mode(secret));
}

TEST_F(FileReplaceTest, AnAbandonedWriterKeepsTheOldFile)
{
    const std::string path = m_Dir / "f";
    WriteFile(path, "old");
    {
        // Goes out of scope without Commit, which must discard the written bytes.
        SFileReplacer r;
        ASSERT_TRUE(r.Begin(path.c_str()));
        ASSERT_TRUE(r.Write("new", 3));
    }
    {
        SFileReplacer r;
        ASSERT_TRUE(r.Begin(path.c_str()));
        r.Fail();  // the producer of the bytes reported an error
        EXPECT_FALSE(r.Commit());
    }
    EXPECT_EQ("old", ReadFile(path));
    EXPECT_EQ(1u, Entries(m_Dir.path()).size());
}

TEST_F(FileReplaceTest, MissingFolderOrSourceFailsWithoutTouchingTheTarget)
{
    EXPECT_FALSE(SReplaceFile((m_Dir / "no/such").c_str(), "a", 1));
    EXPECT_FALSE(SReplaceFile("", "a", 1));
    EXPECT_FALSE(SReplaceFile(nullptr, "a", 1));
    WriteFile(m_Dir / "target", "old");
    EXPECT_FALSE(SReplaceFileByCopy((m_Dir / "missing").c_str(), (m_Dir / "target").c_str()));
    EXPECT_FALSE(SReplaceFileByMove((m_Dir / "missing").c_str(), (m_Dir / "target").c_str()));
    EXPECT_EQ("old", ReadFile(m_Dir / "target"));
    EXPECT_EQ(1u, Entries(m_Dir.path()).size());
}

TEST_F(FileReplaceTest, MoveTakesTheTargetsModeAndRemovesTheSource)
{
    const std::string target = m_Dir / "target";
    const std::string source = m_Dir / "download.tmp";
    WriteFile(target, "old");
    chmod(target.c_str(), 0600);
    WriteFile(source, "new");
    // Unlike the target's 0600, so the mode check below tells whose mode won; a bare rename would
    // carry 0644 over.
    chmod(source.c_str(), 0644);
    ASSERT_TRUE(SReplaceFileByMove(source.c_str(), target.c_str()));
    EXPECT_EQ("new", ReadFile(target));
    EXPECT_EQ(0600, Mode(target));
    EXPECT_EQ(1u, Entries(m_Dir.path()).size());
}

TEST_F(FileReplaceTest, CopyRefusesSpecialFiles)
{
    WriteFile(m_Dir / "target", "old");
    // A blocking open of a FIFO for reading waits for a writer, and none comes here, so a copy
    // that opened it that way would hang.
    ASSERT_EQ(0, mkfifo((m_Dir / "pipe").c_str(), 0600));
    EXPECT_FALSE(SReplaceFileByCopy((m_Dir / "pipe").c_str(), (m_Dir / "target").c_str()));
    EXPECT_EQ("old", ReadFile(m_Dir / "target"));
}

}  // namespace
