// Textures: fixture textures of each kind load back with their fields; level copies, data
// readiness, companion versions, frame stepping, cube faces, the font glyph table.
#include <gtest/gtest.h>

#include "engine/graphic/file_loader.h"
#include "engine/graphic/font_character.h"
#include "engine/graphic/texture.h"
#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"

using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

// A data root, a cache and a loader run by the test thread.
class TextureTest : public ::testing::Test {
protected:
    // The rings have to exist before the loader is installed as the global one. A failed ASSERT in
    // SetUp makes gtest skip the test body, so no test runs on a half-built loader.
    void SetUp() override
    {
        znvtest::RegisterResourceTestClasses();
        ASSERT_TRUE(loader.CreateRings());
        SSetResourceLoader(&loader);
    }
    void TearDown() override
    {
        // The global pointer is dropped while the loader member still exists, because the
        // fixture's members are destroyed only after TearDown.
        SSetResourceLoader(nullptr);
        SClearTestMaterialTime();
    }

    // The cached object of class and name, loaded through the loader.
    template <class T>
    T* Load(const char* className, const char* name)
    {
        // T has to match className, since the cast at the end is unchecked. The caller owns one
        // reference and releases it, and null means that the cache gave no object. Request,
        // processing and completion all run here on the test thread, so the load has succeeded or
        // failed by the time this returns.
        SGraphicObject* object = cache->GetOrCreate(className, name, 1);
        if (object == nullptr)
            return nullptr;
        object->RequestAsyncLoad();
        loader.ProcessRequests();
        loader.ProcessCompleted();
        return static_cast<T*>(object);
    }

    // Members are destroyed in reverse order: the loader goes first, then the cache, and the data
    // root last.
    znvtest::EngineDataRoot root;
    ScopedCache cache;
    SFileAsynLoader loader;
};

}  // namespace

TEST_F(TextureTest, CheckerTextureLoadsBackWithItsFields)
{
    ASSERT_TRUE(znvtest::WriteCheckerTexture("checker"));
    STexture* t = Load<STexture>("STexture", "checker");
    ASSERT_TRUE(t->IsLoaded());
    EXPECT_EQ(t->GetWidth(), 4u);
    EXPECT_EQ(t->GetHeight(), 4u);
    EXPECT_EQ(t->GetPixelFormat(), 1u);
    // A 4x4 texture with a full chain has the levels 4x4, 2x2 and 1x1.
    EXPECT_EQ(t->GetMips(), 3u);
    EXPECT_EQ(t->GetAddressU(), 1u);
    EXPECT_EQ(t->GetMinFilter(), 2u);
    EXPECT_EQ(t->GetUSize(), 4.0f);
    EXPECT_EQ(t->IsDataReady(), 1);
    // Just the low 16 bits are compared; the upper part of the id is left open.
    EXPECT_EQ(t->GetCacheID() & 0xFFFF, 17u);
    EXPECT_EQ(t->GetCacheRevision(), 1u);
    unsigned w = 0, h = 0;
    const uint8_t* texels = static_cast<const uint8_t*>(t->GetTextureData(0, w, h));
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(texels[0], 0xFF);      // white at (0, 0)
    EXPECT_EQ(texels[4], 0x00);      // black at (1, 0)
    // Texels take 4 bytes and rows 4 texels, so (1, 1) is texel 1 * 4 + 1 = 5, at byte 20.
    EXPECT_EQ(texels[4 * 5], 0xFF);  // white at (1, 1)
    EXPECT_NE(t->GetTextureData(2, w, h), nullptr);
    EXPECT_EQ(w, 1u);
    // Level 3 is the first index past the chain, and it has to give null, not the last level.
    EXPECT_EQ(t->GetTextureData(3, w, h), nullptr);
    // The count covers the object, its three mip records and their texels at 4 bytes each: 4x4 is
    // 64, 2x2 is 16 and 1x1 is 4.
    EXPECT_EQ(t->GetMemBytes(), sizeof(STexture) + 3 * sizeof(STextureData) + 64 + 16 + 4);
    t->Release();
}

TEST_F(TextureTest, FixtureTexturesOfEachCodeLoadBack)
{
    // The level 0 sizes follow from the formats: 8 * 4 texels at 2 bytes are 64, 8 * 8 ETC1 texels
    // at half a byte are 32, and 2 * 2 at 4 bytes are 16.
    struct {
        const char* name;
        uint32_t code;
        uint32_t width, height, levels;
        uint32_t level0Bytes;
    } cases[] = {
        {"rgb565", znvtest::FIXTURE_RGB565, 8, 4, 2, 64},
        {"etc1", znvtest::FIXTURE_ETC1, 8, 8, 2, 32},
        {"rgba", znvtest::FIXTURE_RGBA, 2, 2, 1, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(znvtest::WriteTexture(c.name, c.code, c.width, c.height, c.levels));
        STexture* t = Load<STexture>("STexture", c.name);
        ASSERT_TRUE(t->IsDataReady());
        EXPECT_EQ(t->GetPixelFormat(), c.code);
        EXPECT_EQ(t->GetMips(), c.levels);
        EXPECT_EQ(t->m_Mips[0].bytes.size(), c.level0Bytes);
        // The modulo keeps the index inside a one-level texture: 1 % 1 is 0, so level 0 is
        // compared with the full width. With two levels it picks level 1, which has half the
        // width.
        EXPECT_EQ(t->m_Mips[1 % c.levels].width, c.levels > 1 ? c.width / 2 : c.width);
        t->Release();
    }
}

TEST_F(TextureTest, CopyingReadChecksFormatLevelAndPitch)
{
    ASSERT_TRUE(znvtest::WriteTexture("t565", znvtest::FIXTURE_RGB565, 4, 2, 1));
    STexture* t = Load<STexture>("STexture", "t565");
    // The filler value shows which bytes a copy touched. The buffer is larger than the level, so
    // writes past the end show up as well.
    std::vector<uint8_t> dst(64, 0xEE);
    EXPECT_EQ(t->GetTextureData(0, dst.data(), 8, 1), 0);  // wrong format
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0xEE));
    EXPECT_EQ(t->GetTextureData(1, dst.data(), 8, 3), 0);  // no such level
    EXPECT_EQ(t->GetTextureData(0, nullptr, 8, 3), 0);
    // A row of 4 texels at 2 bytes needs 8 bytes, so with a pitch of 4 each row would overwrite
    // half of the one before.
    EXPECT_EQ(t->GetTextureData(0, dst.data(), 4, 3), 0);  // pitch below the row

    ASSERT_EQ(t->GetTextureData(0, dst.data(), 8, 3), 1);  // pitch equal to the row: one copy
    EXPECT_TRUE(std::equal(t->m_Mips[0].bytes.begin(), t->m_Mips[0].bytes.end(), dst.begin()));
    // Two rows of 8 bytes fill bytes 0 to 15, so byte 16 is the first that has to keep the filler.
    EXPECT_EQ(dst[16], 0xEE);

    std::fill(dst.begin(), dst.end(), 0xEE);
    // The source rows stay packed at 8 bytes while the copies start at bytes 0 and 12, so the
    // second row is compared with source byte 8.
    ASSERT_EQ(t->GetTextureData(0, dst.data(), 12, 3), 1);  // rows 12 bytes apart
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 8, t->m_Mips[0].bytes.begin()));
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(dst[i], 0xEE);  // between the rows: untouched
    EXPECT_TRUE(std::equal(dst.begin() + 12, dst.begin() + 20, t->m_Mips[0].bytes.begin() + 8));
    t->Release();
}

TEST(TextureRowLayoutTest, RowsByFormat)
{
    // Each case gives the bytes in a row and the number of rows for a format and size. Where 2x2
    // or 2x1 texels yield 4 rows, the size is rounded up to a whole 4x4 block: format 13 at 2x1
    // gives 2 * 4 = 8 bytes. At 8x8 the same format gives 4 * 8 = 32. The last three formats have
    // no row layout, so the function has to return false for them.
    struct {
        uint32_t format, width, height;
        bool ok;
        uint32_t row, rows;
    } cases[] = {
        {0, 4, 2, true, 16, 2},  {19, 3, 3, true, 12, 3}, {8, 5, 1, true, 5, 1},  {3, 4, 4, true, 8, 4},
        {20, 2, 2, true, 4, 2},  {11, 8, 8, true, 8, 8},  {11, 2, 2, true, 4, 4}, {13, 8, 8, true, 4, 8},
        {13, 2, 1, true, 2, 4},  {10, 16, 4, true, 8, 4}, {14, 8, 8, false, 0, 0}, {17, 8, 8, false, 0, 0},
        {21, 8, 8, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        uint32_t row = 0, rows = 0;
        ASSERT_EQ(SGetTextureRowLayout(c.format, c.width, c.height, &row, &rows), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(TextureTest, BlockCopyNeverReadsPastAShortLevel)
{
    // An ETC1 level of 4x4 texels stored with fewer bytes than its rows need.
    STexture* t = znvtest::MakeTexture("short", znvtest::FIXTURE_ETC1, 4, 4, 1);
    // One 4x4 ETC1 block takes 8 bytes, counted as 4 rows of 2, so 7 bytes are one short of what
    // the copy would read.
    t->m_Mips[0].bytes.resize(7);
    // A texture that is not loaded gives out no texels at all, so without this flag the copy would
    // be refused for another reason than the short level.
    t->SetLoaded(true);
    std::vector<uint8_t> dst(64, 0);
    // The level, the format and the pitch of 2 all fit, which leaves the missing byte as the one
    // reason to refuse.
    EXPECT_EQ(t->GetTextureData(0, dst.data(), 2, znvtest::FIXTURE_ETC1), 0);
    t->Release();
}

TEST_F(TextureTest, DataReadinessAndFreeing)
{
    STexture* empty = new STexture;
    // Being loaded is not enough to be ready: the texture also needs texels, and this one has no
    // levels.
    empty->SetLoaded(true);
    EXPECT_EQ(empty->IsDataReady(), 0);  // no mip records
    empty->Release();

    ASSERT_TRUE(znvtest::WriteCheckerTexture("c"));
    STexture* t = Load<STexture>("STexture", "c");
    EXPECT_EQ(t->IsDataReady(), 1);
    // Freeing drops the texels but leaves the loaded state alone, so code that needs texels has to
    // ask IsDataReady and not IsLoaded.
    t->FreeData();
    EXPECT_EQ(t->IsDataReady(), 0);
    EXPECT_TRUE(t->IsLoaded());  // loaded in name
    unsigned w, h;
    EXPECT_EQ(t->GetTextureData(0, w, h), nullptr);

    STexture* frame = znvtest::MakeCheckerTexture("frame");
    frame->SetLoaded(true);
    // The frame mark has to be set before FreeData, because it is what makes FreeData keep the
    // texels.
    frame->SetFrame(true);
    frame->FreeData();
    EXPECT_EQ(frame->IsDataReady(), 1);  // frames keep their texels
    frame->Release();
    t->Release();

    // Here the texels exist but the loaded flag does not, the reverse of the empty texture above,
    // and the texture is again not ready.
    STexture* notLoaded = znvtest::MakeCheckerTexture("n");
    EXPECT_EQ(notLoaded->GetTextureData(0, w, h), nullptr);
    EXPECT_EQ(notLoaded->IsDataReady(), 0);
    notLoaded->Release();
}

TEST_F(TextureTest, CompanionReferenceFromVersion327)
{
    STexture* source = znvtest::MakeTexture("withc", 1, 2, 2, 1);
    STexture* companion = znvtest::MakeTexture("comp", 1, 2, 2, 1);
    source->SetCompanion(companion);
    // The body is taken while the companion is set, so it ends with the reference: a word, the
    // class name and the object name.
    std::string body = znvtest::BodyBytes(source);
    source->Release();
    companion->Release();

    STexture* v333 = new STexture;
    // ResourceImage runs twice, once for the bytes and once for their length. Both temporary
    // strings live until the full expression ends, so the data pointer stays valid during the
    // read.
    ASSERT_TRUE(SReadResource(v333, ResourceImage("withc", body).data(), static_cast<uint32_t>(ResourceImage("withc", body).size())));
    ASSERT_NE(v333->GetCompanion(), nullptr);
    EXPECT_STREQ(v333->GetCompanion()->GetName(), "comp");

    // Version 326: no reference word at all; a trailing reference would be extra bytes.
    std::string old = body.substr(0, body.size() - (4 + 4 + 8 + 4 + 4));
    // A version 326 reader must not take the extra word for a reference. The read still succeeds,
    // so bytes left over at the end of a body are accepted.
    std::string image = ResourceImage("withc", old + Le32(0xABCDEF01), 326);
    STexture* v326 = new STexture;
    ASSERT_TRUE(SReadResource(v326, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(v326->GetCompanion(), nullptr);
    EXPECT_EQ(v326->m_Mips.size(), 1u);
    v326->Release();
    v333->Release();
}

TEST_F(TextureTest, CompanionOfTheWrongClassIsDropped)
{
    STexture* source = znvtest::MakeTexture("t", 1, 2, 2, 1);
    std::string body = znvtest::BodyBytes(source);
    source->Release();
    // Without a companion the body ends in a single reference word. It is replaced by a 1 followed
    // by a class and a name, which makes a well-formed reference to an object that is no texture.
    std::string wrong = body.substr(0, body.size() - 4) + Le32(1) + Text("STestMaterial") + Text("m");
    std::string image = ResourceImage("t", wrong);
    STexture* t = new STexture;
    // A wrong companion costs just the reference; the texture itself still loads.
    ASSERT_TRUE(SReadResource(t, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(t->GetCompanion(), nullptr);
    t->Release();
}

TEST_F(TextureTest, DamagedMipRecordsFail)
{
    STexture* source = znvtest::MakeTexture("t", 1, 2, 2, 1);
    std::string body = znvtest::BodyBytes(source);
    source->Release();
    // This gives 44 + 48 = 92, the offset of the mip record count. The byte count of the first
    // record lies 12 bytes further on, and its texels start at 16.
    const size_t countAt = 11 * 4 + 12 * 4;  // the SMaterial body with an empty text, 12 words
    // The first two cases claim far more than the image holds, so the reader has to check counts
    // against the remaining bytes. The third keeps 4 of the 16 texel bytes of a 2x2 level.
    struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"huge record count", body.substr(0, countAt) + Le32(0xFFFFFFFFu) + body.substr(countAt + 4)},
        {"huge byte count", body.substr(0, countAt + 12) + Le32(0x7FFFFFFFu) + body.substr(countAt + 16)},
        {"cut texels", body.substr(0, countAt + 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::string image = ResourceImage("t", c.body);
        STexture* t = new STexture;
        EXPECT_FALSE(SReadResource(t, image.data(), static_cast<uint32_t>(image.size())));
        EXPECT_TRUE(log.Has("Texture/t.STexture Load Failed! "));
        t->Release();
    }
}

TEST_F(TextureTest, AnimatedTextureLoadsItsFramesAndSteps)
{
    // The two frames are files of their own that the animated texture refers to, and loading the
    // animation has to bring them in.
    ASSERT_TRUE(znvtest::WriteAnimatedTexture("anim", 2, 30.0f));
    SAniTexture* t = Load<SAniTexture>("SAniTexture", "anim");
    ASSERT_TRUE(t->IsLoaded());
    ASSERT_EQ(t->GetFrames().size(), 2u);
    for (STexture* frame : t->GetFrames()) {
        EXPECT_TRUE(frame->IsFrame());
        EXPECT_TRUE(frame->IsLoaded());  // the completion is passed on
    }
    // The first byte of a frame's texels is its index plus one, so a 2 shows that the second frame
    // really came from its own file.
    EXPECT_EQ(t->GetFrames()[1]->m_Mips[0].bytes[0], 2);
    EXPECT_EQ(t->m_fFrameRate, 30.0f);

    // Polled every 10 ms at 30 frames per second: a switch at every fourth call.
    std::vector<int> switches;
    STexture* last = t->GetFrames()[0];
    for (int call = 1; call <= 12; ++call) {
        // The cycle clock is held at 0 while the engine time runs, so the steps below can only
        // come from the engine time.
        SSetTestMaterialTime(0.010f * call, 0.0f);
        STexture* now = t->GetCurrentFrame();
        if (now != last)
            switches.push_back(call);
        last = now;
    }
    // A frame lasts 33.3 ms, so the first switch comes at 40 ms. The wait then starts again from
    // that call, and 80 and 120 ms follow. Counting from a fixed grid would instead switch at 70
    // ms, the seventh call.
    EXPECT_EQ(switches, (std::vector<int>{4, 8, 12}));

    t->m_fFrameRate = 0.0f;  // a new frame at every call
    STexture* a = t->GetCurrentFrame();
    STexture* b = t->GetCurrentFrame();
    EXPECT_NE(a, b);
    // With two frames and a step at each call, the third call is back at the first result.
    EXPECT_EQ(t->GetCurrentFrame(), a);
    t->Release();
}

TEST_F(TextureTest, AnimatedTextureWithoutFramesOrNotLoaded)
{
    // The frames are there but the loaded flag was never set, and that alone makes GetCurrentFrame
    // return null.
    SAniTexture* t = znvtest::MakeAnimatedTexture("a", 2, 30.0f);
    EXPECT_EQ(t->GetCurrentFrame(), nullptr);  // not loaded
    t->Release();
    SAniTexture* none = new SAniTexture;
    none->SetLoaded(true);
    EXPECT_EQ(none->GetCurrentFrame(), nullptr);
    none->Release();
}

TEST_F(TextureTest, FailedAnimatedTextureLogsAndLeavesItsFrames)
{
    LogCapture log;
    SAniTexture* t = static_cast<SAniTexture*>(cache->GetOrCreate("SAniTexture", "missing", 1));
    t->RequestAsyncLoad();
    loader.ProcessRequests();
    // Clearing the log here leaves just what the completion step writes, so the exact comparison
    // below is not upset by messages from the failed read.
    log.Clear();
    loader.ProcessCompleted();
    EXPECT_TRUE(t->IsLoadFailed());
    EXPECT_EQ(log.Text(), "Zenvor Graphic AniTexture Load Failed! Name : missing\n");
    t->Release();
}

TEST_F(TextureTest, CubeMapLoadsItsFaces)
{
    ASSERT_TRUE(znvtest::WriteCubeMapTexture("sky"));
    SCubeMapTexture* t = Load<SCubeMapTexture>("SCubeMapTexture", "sky");
    ASSERT_TRUE(t->IsDataReady());
    EXPECT_EQ(t->m_Faces.size(), 6u);
    EXPECT_EQ(t->GetMips(), 1u);  // the stored mip count
    // The mip count is a stored field. The texels belong to the faces, so the texture's own level
    // list stays empty.
    EXPECT_TRUE(t->m_Mips.empty());
    unsigned w = 0, h = 0;
    const uint8_t* face5 = static_cast<const uint8_t*>(t->GetFaceData(5, 0, w, h));
    ASSERT_NE(face5, nullptr);
    // Each face is filled with its index plus one, so face 5 starts with 6, which tells a mixed-up
    // face order from a right one.
    EXPECT_EQ(face5[0], 6);
    EXPECT_EQ(w, 2u);
    // Faces run from 0 to 5 and each has one level, so face 6 and level 1 are the first indices
    // out of range.
    EXPECT_EQ(t->GetFaceData(6, 0, w, h), nullptr);
    EXPECT_EQ(t->GetFaceData(0, 1, w, h), nullptr);
    EXPECT_EQ(t->GetMemBytes(), sizeof(SCubeMapTexture) + 6 * 16);
    t->FreeData();
    EXPECT_EQ(t->IsDataReady(), 0);
    t->Release();
}

TEST(BitmapTest, RenderTargetAndNeutralAnswers)
{
    SRenderTargetTexture* rt = static_cast<SRenderTargetTexture*>(SCRuntime::CreateObjectByName("SRenderTargetTexture"));
    ASSERT_NE(rt, nullptr);
    // A render target has no texels to load, so it is ready from the start.
    EXPECT_EQ(rt->IsDataReady(), 1);
    rt->m_nWidth = 64;
    rt->m_nHasDepth = 1;
    EXPECT_EQ(rt->GetWidth(), 64u);
    EXPECT_EQ(rt->IsHasDepth(), 1);
    EXPECT_EQ(rt->GetAddressU(), 3u);
    EXPECT_EQ(rt->GetMagFilter(), 2u);
    EXPECT_EQ(rt->GetMips(), 0u);
    EXPECT_NE(rt->GetCacheID(), SCACHE_ID_NONE);
    SRenderTargetTexture* other = new SRenderTargetTexture;
    // Two targets alive at once must not share a cache id, or one could be taken for the other.
    EXPECT_NE(other->GetCacheID(), rt->GetCacheID());
    other->Release();
    rt->Release();
    EXPECT_EQ(SCRuntime::CreateObjectByName("SBitmapMaterial"), nullptr);
    SObject* ui = SCRuntime::CreateObjectByName("SUiSceneNodeTexture");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(static_cast<SUiSceneNodeTexture*>(ui)->m_nID, -1);
    ui->Release();
}

TEST(FontCharacterTest, GlyphTable)
{
    // The cache is declared before the table, so the table is destroyed first and can still give
    // back its texture.
    ScopedCache cache;
    SFontCharacterTable table;
    // The table covers the printable ASCII characters from space (32) to tilde (126): 126 - 32 + 1
    // = 95.
    EXPECT_EQ(table.GetCount(), 95u);
    // The glyphs lie in two rows, each 36 high. The backquote (96) is the last one checked in the
    // upper row, and 'a' (97) starts the lower row at x 0 and y 37.
    struct {
        char c;
        SFontCharacter rect;
    } cases[] = {
        {'A', {438, 0, 459, 36}}, {' ', {0, 0, 1, 36}}, {'`', {1005, 0, 1011, 36}},
        {'a', {0, 37, 15, 73}},   {'~', {394, 37, 410, 73}}, {'0', {173, 0, 189, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        SFontCharacter g{};
        ASSERT_TRUE(table.Find(c.c, &g));
        EXPECT_EQ(g.left, c.rect.left);
        EXPECT_EQ(g.top, c.rect.top);
        EXPECT_EQ(g.right, c.rect.right);
        EXPECT_EQ(g.bottom, c.rect.bottom);
    }
    // 0x7F and 0x1F are the direct neighbours of the range, so an error of one at either end shows
    // up here.
    EXPECT_FALSE(table.Find('\x7F', nullptr));
    EXPECT_FALSE(table.Find('\x1F', nullptr));
    ASSERT_NE(table.GetTexture(), nullptr);
    EXPECT_STREQ(table.GetTexture()->GetName(), "znv_font_max");
    EXPECT_EQ(table.GetTexture()->GetRef(), 2);  // the cache's and the table's
}
