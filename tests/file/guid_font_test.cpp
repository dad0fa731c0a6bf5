// GUID text form and FreeType faces read through the shared font file from paks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <set>

#include "file/font_stream.h"

#include FT_MODULE_H
#include "file/guid.h"
#include "file/pak_manager.h"
#include "file/sfile.h"
#include "tests/file/zip_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/provided.h"

namespace {

// Checks the text form and uniqueness of GUIDs, then FreeType faces whose data comes out of a pak
// through one shared SFile. The font fixture packs a system font twice, starts and publishes a pak
// manager, hands over the shared file and builds a FreeType library on its own memory object.
// Opening a face or stream occupies the shared file until it is closed, so one path-based stream
// can be open at a time.
TEST(GuidTest, TextFormReversesEachWord)
{
    SGUID g;
    // Sixteen bytes give 32 hex digits, and the last place is for the terminator, which the
    // returned length leaves out.
    char text[33];
    EXPECT_EQ(g.ToString(text), 32);
    EXPECT_STREQ(text, "00000000000000000000000000000000");
    for (int i = 0; i < 16; ++i)
        g.m_Bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(g.ToString(text), 32);
    // The bytes 00 to 0F are printed in groups of four, each group backwards: 00 01 02 03 becomes
    // 03020100.
    EXPECT_STREQ(text, "03020100070605040B0A09080F0E0D0C");
}

TEST(GuidTest, GeneratedIdsDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        SGUID g;
        EXPECT_EQ(g.Generate(), 1);
        char text[33];
        g.ToString(text);
        // The set drops duplicates, so a size of 100 means no id came twice.
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontFixture : ::testing::Test {
    znvtest::TempDir dir;
    // Stays empty until SetUp has read the working folder, which tells TearDown whether there is a
    // folder to return to.
    char oldCwd[PATH_MAX] = {};
    SPakfileMgr* mgr = nullptr;
    SFile shared;
    FT_Library lib = nullptr;
    FT_Memory memory = nullptr;
    std::string font;

    void SetUp() override
    {
        font = znvtest::ReadFile(kFont);
        ZNV_REQUIRE_PROVIDED(!font.empty(), "DejaVuSans.ttf (fonts-dejavu-core)");
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // The same font goes in once stored (method 0) and once deflated (method 8), so both read
        // paths are compared with identical bytes. The tests ask for the names in lower case.
        znvtest::WriteFile("paks/fonts.spk", znvtest::BuildZip({{"Fonts/Stored.ttf", font, 0}, {"Fonts/Deflated.ttf", font, 8}}));
        znvtest::WriteFile("paklist.txt", "[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n[Paks]\nfonts.spk\n\n[Local]\n0\n");
        mgr = new SPakfileMgr();
        ASSERT_TRUE(mgr->Init("paklist.txt"));
        SSetPakfileMgr(mgr);
        SSetFontFile(&shared);
        memory = SFontNewMemory();
        ASSERT_NE(memory, nullptr);
        ASSERT_EQ(FT_New_Library(memory, &lib), 0);
        // A library made by FT_New_Library has no font drivers; without this call no face could be
        // opened.
        FT_Add_Default_Modules(lib);
    }
    void TearDown() override
    {
        // The library goes before its memory object, because it frees its blocks through it. The
        // manager is unpublished before it is deleted, so no global pointer to it is left
        // dangling. TearDown also runs after a SetUp that stopped early, hence the null defaults
        // of the members.
        if (lib)
            FT_Done_Library(lib);
        SFontDoneMemory(memory);
        SSetFontFile(nullptr);
        SSetPakfileMgr(nullptr);
        delete mgr;
        if (oldCwd[0]) {
            EXPECT_EQ(chdir(oldCwd), 0);
        }
    }
};

TEST_F(FontFixture, FacesOpenFromStoredAndDeflatedEntries)
{
    for (const char* path : {"fonts/stored.ttf", "fonts/deflated.ttf"}) {
        FT_Face face = nullptr;
        ASSERT_EQ(SFontOpenFace(lib, path, 0, &face), 0) << path;
        EXPECT_STREQ(face->family_name, "DejaVu Sans");
        EXPECT_TRUE(shared.IsOpen());
        // A second path-based stream waits for the first one.
        FT_Face second = nullptr;
        EXPECT_EQ(SFontOpenFace(lib, path, 0, &second), FT_Err_Cannot_Open_Resource);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
        // Rendering a glyph makes FreeType read outline data through the stream, beyond what
        // opening the face needed.
        ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0) << path;
        EXPECT_GT(face->glyph->bitmap.rows, 0u);
        // Closing the face closes its stream and frees the shared file, which lets the next path
        // in the loop open.
        FT_Done_Face(face);
        EXPECT_FALSE(shared.IsOpen());
    }
    FT_Face face = nullptr;
    EXPECT_EQ(SFontOpenFace(lib, "fonts/missing.ttf", 0, &face), FT_Err_Cannot_Open_Resource);
}

TEST_F(FontFixture, StreamReadsAndSeeks)
{
    FT_StreamRec s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(SFontStreamOpen(nullptr, "fonts/stored.ttf"), FT_Err_Invalid_Stream_Handle);
    ASSERT_EQ(SFontStreamOpen(&s, "fonts/deflated.ttf"), 0);
    ASSERT_EQ(s.size, font.size());
    unsigned char buf[64];
    EXPECT_EQ(s.read(&s, 1000, buf, sizeof(buf)), sizeof(buf));
    EXPECT_EQ(memcmp(buf, font.data() + 1000, sizeof(buf)), 0);
    EXPECT_EQ(s.read(&s, 10, buf, 16), 16u);  // backward: the inflate restarts
    EXPECT_EQ(memcmp(buf, font.data() + 10, 16), 0);
    // In FreeType's read callback a count of 0 means a plain seek, and a nonzero result then means
    // failure, here for a position past the end.
    EXPECT_EQ(s.read(&s, s.size + 1, buf, 0), 1u);
    // Four bytes remain before the end, so a request for 16 returns 4.
    EXPECT_EQ(s.read(&s, s.size - 4, buf, 16), 4u);
    s.close(&s);
    EXPECT_EQ(s.size, 0u);
    EXPECT_EQ(s.descriptor.pointer, nullptr);
    EXPECT_FALSE(shared.IsOpen());

    // Without a shared file a stream cannot open, even for a path that opened before. The calls
    // below give the answers for null handles.
    SSetFontFile(nullptr);
    EXPECT_EQ(SFontStreamOpen(&s, "fonts/stored.ttf"), FT_Err_Cannot_Open_Resource);
    EXPECT_EQ(SFontFileOpen(nullptr, "x"), 0);
    EXPECT_EQ(SFontFileRead(buf, 1, nullptr), 0u);
    EXPECT_EQ(SFontFileSeek(nullptr, 0, 0), -1);
    EXPECT_EQ(SFontFileSize(nullptr), 0u);
}

}  // namespace
