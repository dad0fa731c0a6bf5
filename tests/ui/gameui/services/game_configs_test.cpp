// The settings files: file format, the load rules, typed values and the first-of-two rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "ui/gameui/services/game_configs.h"

namespace {

// Exercises the settings store on real files in a temporary directory. Each test points the
// store's user folder at its own directory, loads a name, changes values, saves, and then checks
// either the file's text and mode or the values read back. Load decides the path that Save writes
// to, so even a load that finds no file matters to the later save. The last test checks the shared
// instances and touches no files.
class Settings : public ::testing::Test {
protected:
    // The user folder is set through the class and not through m_Cfg, so other objects, such as
    // the second reader in the first test, use it too.
    void SetUp() override { SUIGameConfigs::SetUserDir(m_Dir / "users"); }
    std::string Users(const std::string& name) const { return m_Dir / ("users/" + name); }

    // Declared before m_Cfg, so the directory is removed only after the settings object is
    // destroyed.
    znvtest::TempDir m_Dir;
    SUIGameConfigs m_Cfg;
};

TEST_F(Settings, ASavedValueGivesTheFiveLineFileReadableByItsOwnerOnly)
{
    // 0 because no file exists yet, but the path is now set and the save below can use it.
    EXPECT_EQ(m_Cfg.Load("common_configs"), 0u);
    m_Cfg.SetUInt("GameConfigs", "MusicVolume", 80);
    ASSERT_TRUE(m_Cfg.Save());
    EXPECT_EQ(znvtest::ReadFile(Users("common_configs.cfg")),
              "<Root>\n"
              "    <Section Name=\"GameConfigs\">\n"
              "        <Key Name=\"MusicVolume\" Value=\"80\" />\n"
              "    </Section>\n"
              "</Root>\n");
    struct stat st;
    ASSERT_EQ(stat(Users("common_configs.cfg").c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Read back by a second object; a file left readable by others becomes private at the next save.
    ASSERT_EQ(chmod(Users("common_configs.cfg").c_str(), 0644), 0);
    SUIGameConfigs again;
    EXPECT_EQ(again.Load("common_configs"), 1u);
    EXPECT_EQ(again.GetUInt("GameConfigs", "MusicVolume", 0), 80u);
    again.SetString("LoginInfo", "Password", "secret");
    ASSERT_TRUE(again.Save());
    ASSERT_EQ(stat(Users("common_configs.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Load returns 1 for "b" without reading it while "a" is still loaded, so a return of 1 does not
// prove that the named file was read. The third argument forces the switch, and pending changes
// are then written to the old file first.
TEST_F(Settings, ALoadedFileStaysUntilAForcedLoadWhichSavesTheOldFirst)
{
    znvtest::WriteFile(Users("a.cfg"), "<Root><Section Name=\"S\"><Key Name=\"k\" Value=\"from a\"/></Section></Root>");
    znvtest::WriteFile(Users("b.cfg"), "<Root><Section Name=\"S\"><Key Name=\"k\" Value=\"from b\"/></Section></Root>");
    EXPECT_EQ(m_Cfg.Load("a"), 1u);
    EXPECT_EQ(m_Cfg.Load("b"), 1u);
    EXPECT_EQ(m_Cfg.GetString("S", "k", ""), "from a");

    m_Cfg.SetString("S", "k", "changed");
    EXPECT_EQ(m_Cfg.Load("b", "", 1), 1u);
    EXPECT_EQ(m_Cfg.GetString("S", "k", ""), "from b");
    EXPECT_NE(znvtest::ReadFile(Users("a.cfg")).find("changed"), std::string::npos);
}

// The sub folder is joined directly to the user folder, so the caller supplies the leading slash:
// users plus "/1234" gives users/1234/acc.cfg.
TEST_F(Settings, SubFoldersAreMadeAndAppendedWithoutASeparator)
{
    EXPECT_EQ(m_Cfg.Load("acc", "/1234"), 0u);
    EXPECT_EQ(m_Cfg.GetPath(), Users("1234/acc.cfg"));
    m_Cfg.SetBool("UI", "Shown", 1);
    EXPECT_TRUE(m_Cfg.Save());
    EXPECT_TRUE(znvtest::FileExists(Users("1234/acc.cfg")));
}

// Both the file name and the sub folder are checked. After a refusal values can still be set, but
// Save fails.
TEST_F(Settings, NamesThatLeaveTheUsersFolderAreRefused)
{
    EXPECT_EQ(m_Cfg.Load("../escape"), 0u);
    EXPECT_EQ(m_Cfg.Load("x", "/../..", 1), 0u);
    m_Cfg.SetString("S", "k", "v");
    EXPECT_FALSE(m_Cfg.Save());
    EXPECT_FALSE(znvtest::FileExists(m_Dir / "escape.cfg"));
}

TEST_F(Settings, TypedValues)
{
    m_Cfg.SetInt("S", "neg", -5);
    m_Cfg.SetBool("S", "on", 1);
    m_Cfg.SetString("S", "word", "true");
    m_Cfg.SetString("S", "empty", "");
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so it survives only if it is
    // handled as unsigned.
    m_Cfg.SetUInt("S", "big", 4000000000u);
    EXPECT_EQ(m_Cfg.GetString("S", "neg", ""), "-5");
    EXPECT_EQ(m_Cfg.GetInt("S", "neg", 0), -5);
    EXPECT_EQ(m_Cfg.GetUInt("S", "big", 0), 4000000000u);
    EXPECT_EQ(m_Cfg.GetBool("S", "on", 0), 1u);
    // "true" is not read as a number: the result is 0, not the default of 1, because the key has a
    // value.
    EXPECT_EQ(m_Cfg.GetBool("S", "word", 1), 0u);
    // An empty value gives the default to number and bool reads, and the 7 shows that a bool
    // default is returned as it is. GetString below returns the empty value itself.
    EXPECT_EQ(m_Cfg.GetBool("S", "empty", 7), 7u);
    EXPECT_EQ(m_Cfg.GetInt("S", "empty", 9), 9);
    EXPECT_EQ(m_Cfg.GetString("S", "empty", "d"), "");
    EXPECT_EQ(m_Cfg.GetUInt("S", "missing", 11), 11u);
    EXPECT_EQ(m_Cfg.GetString("T", "missing", "d"), "d");
    EXPECT_TRUE(m_Cfg.HasKey("S", "empty"));
    EXPECT_FALSE(m_Cfg.HasKey("S", "missing"));
    EXPECT_FALSE(m_Cfg.HasKey(nullptr, "neg"));
}

// The nested section comes earliest in the text but is not chosen, as only sections directly under
// the root count. A key found only in the second section is treated as missing, and setting it
// adds it to the first.
TEST_F(Settings, TheFirstOfTwoSameNamedSectionsIsReadAndWritten)
{
    znvtest::WriteFile(Users("twice.cfg"),
                       "<Root><Group><Section Name=\"S\"><Key Name=\"k\" Value=\"deep\"/></Section></Group>"
                       "<Section Name=\"S\"><Key Name=\"k\" Value=\"first\"/></Section>"
                       "<Section Name=\"S\"><Key Name=\"only\" Value=\"second\"/></Section></Root>");
    ASSERT_EQ(m_Cfg.Load("twice"), 1u);
    EXPECT_EQ(m_Cfg.GetString("S", "k", ""), "first");
    EXPECT_FALSE(m_Cfg.HasKey("S", "only"));
    m_Cfg.SetString("S", "only", "new");
    m_Cfg.SetString("S", "k", "changed");
    ASSERT_TRUE(m_Cfg.Save());
    const std::string text = znvtest::ReadFile(Users("twice.cfg"));
    EXPECT_NE(text.find("<Key Name=\"k\" Value=\"deep\" />"), std::string::npos);
    // The match spans two lines to prove that the new key landed in the same section, after the
    // existing one. The nested and the second section must survive the save.
    EXPECT_NE(text.find("<Key Name=\"k\" Value=\"changed\" />\n        <Key Name=\"only\" Value=\"new\" />"),
              std::string::npos);
    EXPECT_NE(text.find("<Key Name=\"only\" Value=\"second\" />"), std::string::npos);
}

TEST_F(Settings, BrokenFilesLoadEmptyAndSavingWithoutAPathFails)
{
    // Nothing has been loaded, so there is no path to write to.
    EXPECT_FALSE(m_Cfg.Save());
    // An unclosed section, plain text, a byte order mark followed by a lone bracket, and an empty
    // file.
    const char* const broken[] = {"<Root><Section Name=\"S\">", "not xml at all", "\xEF\xBB\xBF<", ""};
    for (const char* text : broken) {
        znvtest::WriteFile(Users("bad.cfg"), text);
        // The same name is loaded each round, and the forcing argument makes sure the new content
        // is read.
        EXPECT_EQ(m_Cfg.Load("bad", "", 1), 0u) << text;
        EXPECT_FALSE(m_Cfg.HasKey("S", "k"));
    }
    // The path of the failed load still takes values set afterwards.
    m_Cfg.SetString("S", "k", "v");
    EXPECT_TRUE(m_Cfg.Save());
    EXPECT_NE(znvtest::ReadFile(Users("bad.cfg")).find("Value=\"v\""), std::string::npos);
}

TEST_F(Settings, SavingFailsWhenTheFileCannotBeWritten)
{
    EXPECT_EQ(m_Cfg.Load("gone", "/sub"), 0u);
    // Load already created the folder. That rmdir succeeds also shows it was empty, so loading
    // wrote no file.
    ASSERT_EQ(rmdir(Users("sub").c_str()), 0);
    m_Cfg.SetString("S", "k", "v");
    // Save does not create the folder again, so it reports failure.
    EXPECT_FALSE(m_Cfg.Save());
}

// Repeated calls must return the same pointer, since callers share values through these objects.
TEST(SettingsInstances, ThreeDistinctProcessWideObjects)
{
    EXPECT_EQ(SGetCommonConfigs(), SUIGameConfigs::GetCommonConfigs());
    EXPECT_NE(SUIGameConfigs::GetCommonConfigs(), SUIGameConfigs::GetUserConfigs());
    EXPECT_NE(SUIGameConfigs::GetUserConfigs(), SUIGameConfigs::GetAccountConfigs());
    EXPECT_EQ(SUIGameConfigs::GetUserConfigs(), SUIGameConfigs::GetUserConfigs());
}

}  // namespace
