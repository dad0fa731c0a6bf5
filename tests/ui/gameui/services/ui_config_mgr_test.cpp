// The UI configuration reader and the list files.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "ui/gameui/services/ui_config_mgr.h"

namespace {

// Supplies one XML text that the configuration tests write to a temporary file, load and query.
// Lookups fall back to neutral answers (an empty string, 1.0 or a count of 0) rather than failing,
// so the tests pair hits with near misses. The list-file reader is a static function and needs no
// loaded configuration.
const char* const kConfig =
    "<UIConfigs>\n"
    "  <Files>\n"
    "    <Deep><Group FileIdentifyName=\"imagesets\"><V Name=\"FileDir\" Value=\"./ui/deep\"/></Group></Deep>\n"
    "  </Files>\n"
    "  <Group FileIdentifyName=\"imagesets\"><V Name=\"ResourceGroup\" Value=\"imagesets\"/></Group>\n"
    "  <Group FileIdentifyName=\"schemes\"><V Name=\"FileDir\" Value=\"./ui/schemes\"/>"
    "<V Name=\"FileName\" Value=\"game.scheme\"/></Group>\n"
    "  <Resolution><R Width=\"1024\" Height=\"768\" Value=\"0.8\"/><R Width=\"2048\" Height=\"1536\" Value=\"1.6\"/>"
    "<R Width=\"1136\" Height=\"1536\" Value=\"1.2\"/></Resolution>\n"
    "  <AlternativeFont Count=\"3\"><F FileName=\"a.ttf\"/><F FileName=\"b.ttf\"/></AlternativeFont>\n"
    "</UIConfigs>\n";

class UiConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        znvtest::WriteFile(m_Dir / "uiconfigs.cfg", kConfig);
        // A failed load ends SetUp, and the test body is then skipped instead of querying an empty
        // reader.
        ASSERT_TRUE(m_Cfg.Load(m_Dir / "uiconfigs.cfg"));
    }
    znvtest::TempDir m_Dir;
    SUIConfigMgr m_Cfg;
};

// The deep group comes earlier in the text, so a depth-first walk would meet it first and answer
// "./ui/deep". Missing groups, missing names and an empty group name give "".
TEST_F(UiConfig, GroupsAreTheFirstFoundBreadthFirst)
{
    // The shallower "imagesets" group is met first; the deeper one's FileDir is never read.
    EXPECT_EQ(m_Cfg.GetFileIdentifyValue("imagesets", "FileDir"), "");
    EXPECT_EQ(m_Cfg.GetFileIdentifyValue("imagesets", "ResourceGroup"), "imagesets");
    EXPECT_EQ(m_Cfg.GetFileIdentifyValue("schemes", "FileName"), "game.scheme");
    // Value names are case-sensitive: "FileName" is found and "filename" is not.
    EXPECT_EQ(m_Cfg.GetFileIdentifyValue("schemes", "filename"), "");
    EXPECT_EQ(m_Cfg.GetFileIdentifyValue("fonts", "FileDir"), "");
    EXPECT_EQ(m_Cfg.GetFileIdentifyValue("", "FileDir"), "");
}

TEST_F(UiConfig, ResolutionsMatchExactlyElseOne)
{
    // Width 1136 has a row, but with height 1536. Both numbers must match, so no nearest row is
    // chosen and the factor is 1.
    EXPECT_FLOAT_EQ(m_Cfg.GetResolutionValue(1136, 640), 1.0f);
    EXPECT_FLOAT_EQ(m_Cfg.GetResolutionValue(1024, 768), 0.8f);
    EXPECT_FLOAT_EQ(m_Cfg.GetResolutionValue(2048, 1536), 1.6f);
    EXPECT_FLOAT_EQ(m_Cfg.GetResolutionValue(1136, 1536), 1.2f);
}

TEST_F(UiConfig, AlternativeFontsBeyondTheChildrenAreEmpty)
{
    // The count is the Count attribute, 3, although there are two children; callers that loop up
    // to it must expect an empty name.
    EXPECT_EQ(m_Cfg.GetAlternativeFontCount(), 3);
    EXPECT_EQ(m_Cfg.GetAlternativeFontName(0), "a.ttf");
    EXPECT_EQ(m_Cfg.GetAlternativeFontName(1), "b.ttf");
    EXPECT_EQ(m_Cfg.GetAlternativeFontName(2), "");
}

TEST_F(UiConfig, ASecondLoadKeepsTheFirstFile)
{
    znvtest::WriteFile(m_Dir / "other.cfg", "<R><G FileIdentifyName=\"schemes\"><V Name=\"FileName\" Value=\"x\"/></G></R>");
    // Returns true because a configuration is already loaded, not because the new file took
    // effect.
    EXPECT_TRUE(m_Cfg.Load(m_Dir / "other.cfg"));
    EXPECT_EQ(m_Cfg.GetFileIdentifyValue("schemes", "FileName"), "game.scheme");
}

TEST(UiConfigLoad, AMissingOrBrokenFileFailsAndCanBeRetried)
{
    znvtest::TempDir dir;
    SUIConfigMgr cfg;
    EXPECT_FALSE(cfg.Load(dir / "none.cfg"));
    // Cut off inside a tag, so the file exists but cannot be parsed.
    znvtest::WriteFile(dir / "bad.cfg", "<Root><Resolution><R Width=\"1\"");
    EXPECT_FALSE(cfg.Load(dir / "bad.cfg"));
    EXPECT_FALSE(cfg.IsLoaded());
    // After failed loads the getters can still be called and give their defaults.
    EXPECT_FLOAT_EQ(cfg.GetResolutionValue(1, 0), 1.0f);
    EXPECT_EQ(cfg.GetAlternativeFontCount(), 0);
    znvtest::WriteFile(dir / "good.cfg", kConfig);
    // A failure does not mark the reader as loaded; otherwise this call would keep the empty
    // state.
    EXPECT_TRUE(cfg.Load(dir / "good.cfg"));
    EXPECT_TRUE(cfg.IsLoaded());
}

TEST(UiFileList, FilesLoadInTheOrderOfTheirKeyNames)
{
    znvtest::TempDir dir;
    znvtest::WriteFile(dir / "imagesetlist.cfg",
                       "<Root><Section Name=\"Imageset\"><Key Name=\"b\" Value=\"second.imageset\"/>"
                       "<Key Name=\"a\" Value=\"first.imageset\"/><Key Name=\"B\" Value=\"upper.imageset\"/>"
                       "</Section><Section Name=\"Font\"><Key Name=\"0\" Value=\"f.font\"/></Section></Root>");
    std::vector<std::string> files;
    ASSERT_TRUE(SUIConfigMgr::ReadFileList(dir / "imagesetlist.cfg", "Imageset", files));
    // Sorted by key name in byte order, where capitals precede small letters: "B", "a", "b". The
    // file has them as b, a, B, and the Font section is left out.
    EXPECT_EQ(files, (std::vector<std::string>{"upper.imageset", "first.imageset", "second.imageset"}));
    // Emptied first so that the last check shows the failed read added nothing.
    files.clear();
    EXPECT_FALSE(SUIConfigMgr::ReadFileList(dir / "none.cfg", "Font", files));
    EXPECT_TRUE(files.empty());
}

}  // namespace
