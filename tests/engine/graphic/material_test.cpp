// Material base: the render-state body and its versions, filter inputs, blend modes, depth tests.
#include <gtest/gtest.h>

#include "tests/engine/graphic/resource_test_util.h"
#include "tests/support/engine_fixture.h"

using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

// Builds the stored form of a material in reading order: depth write 0, four flags of 1, texture
// scale 2.5, alpha reference 128, blend mode, text, the reserved word 9, and the alpha blend word
// where the version has one. The depth function has no place in it.
std::string MaterialBody(uint32_t blendMode, const std::string& text, bool withAlphaBlend)
{
    return Le32(0) + Le32(1) + Le32(1) + Le32(1) + Le32(1) + LeF32(2.5f) + Le32(128) + Le32(blendMode) + Text(text) +
           Le32(9) + (withAlphaBlend ? Le32(1) : std::string());
}

}  // namespace

using MaterialTest = znvtest::ResourceClassesTest;

TEST_F(MaterialTest, RoundTripKeepsEveryFieldButTheDepthFunction)
{
    STestMaterial* m = new STestMaterial;
    m->SetName("mat");
    m->m_nDepthWrite = 0;
    m->m_nCompilerFlag = 1;
    m->m_nTranslucent = 1;
    m->m_nAlphaTest = 1;
    m->m_nTwoSided = 1;
    // Set to a value other than the default 3, so that reading back 3 proves it was not written.
    m->m_nDepthFunc = 7;
    m->m_fTexCoordScale = 3.5f;
    m->m_nAlphaRef = 200;
    m->m_nBlendMode = 8;
    m->m_strText = "some text";
    m->m_nReserved = 4;
    m->m_nAlphaBlend = 1;
    std::string image = znvtest::ResourceBytes(m);
    // Comparing whole images fixes the order and width of each field. A round trip alone would
    // miss a change made to the writer and the reader alike.
    EXPECT_EQ(image, ResourceImage("mat", Le32(0) + Le32(1) + Le32(1) + Le32(1) + Le32(1) + LeF32(3.5f) + Le32(200) +
                                              Le32(8) + Text("some text") + Le32(4) + Le32(1)));

    STestMaterial* back = new STestMaterial;
    ASSERT_TRUE(ReadImage(back, image));
    EXPECT_EQ(back->m_nDepthWrite, 0u);
    EXPECT_EQ(back->m_nCompilerFlag, 1u);
    EXPECT_EQ(back->m_nTranslucent, 1u);
    EXPECT_EQ(back->m_nAlphaTest, 1u);
    EXPECT_EQ(back->m_nTwoSided, 1u);
    EXPECT_EQ(back->m_nDepthFunc, 3u);  // the class default, not stored
    EXPECT_EQ(back->m_fTexCoordScale, 3.5f);
    EXPECT_EQ(back->m_nAlphaRef, 200u);
    EXPECT_EQ(back->m_nBlendMode, 8u);
    EXPECT_EQ(back->m_strText, "some text");
    EXPECT_EQ(back->m_nReserved, 4u);
    EXPECT_EQ(back->m_nAlphaBlend, 1u);
    // Nine is the length of "some text".
    EXPECT_EQ(back->GetMemBytes(), 9u);
    EXPECT_EQ(back->GetCacheID(), SCACHE_ID_NONE);
    EXPECT_EQ(back->GetCacheRevision(), 0u);
    back->Release();
    m->Release();
}

TEST_F(MaterialTest, AlphaBlendWordOnlyFromVersion324)
{
    // 323 and 324 stand on either side of the change.
    struct {
        uint32_t version;
        bool word;
        uint32_t alphaBlend;
    } cases[] = {{323, false, 0}, {324, true, 1}, {333, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // A filter after the body shows whether the reader stopped at the right byte.
        STestFilter* f = new STestFilter;
        // The words after the body are the link value 6 and two zeros for no input. A reader that
        // wrongly expected the alpha blend word in version 323 would take the 6 for it and read a
        // link of 0; one that missed it in version 324 would read a link of 1.
        std::string body = MaterialBody(2, "t", c.word) + Le32(6) + Le32(0) + Le32(0);
        ASSERT_TRUE(ReadImage(f, ResourceImage("f", body, c.version)));
        EXPECT_EQ(f->m_nAlphaBlend, c.alphaBlend);
        EXPECT_EQ(f->m_nReserved, 9u);
        EXPECT_EQ(f->m_nLink, 6u);
        EXPECT_EQ(f->GetInput(), nullptr);
        f->Release();
    }
}

TEST_F(MaterialTest, FilterInputByReferenceOrEmbedded)
{
    ScopedCache cache;
    STestMaterial* inner = new STestMaterial;
    inner->SetName("inner");
    inner->m_nBlendMode = 2;
    STestFilter* outer = new STestFilter;
    outer->SetName("outer");
    outer->SetInput(inner);
    outer->m_nLink = 3;
    outer->SetFallbackSize(64.0f, 32.0f);
    // The image carries the inner material itself, so reading it makes a new object with the same
    // name and blend mode, not a second pointer to the first.
    STestFilter* back = new STestFilter;
    ASSERT_TRUE(ReadImage(back, znvtest::ResourceBytes(outer)));
    ASSERT_NE(back->GetInput(), nullptr);
    EXPECT_NE(back->GetInput(), inner);  // embedded: a copy
    EXPECT_STREQ(back->GetInput()->GetName(), "inner");
    EXPECT_EQ(back->GetInput()->m_nBlendMode, 2u);
    EXPECT_EQ(back->m_nLink, 3u);
    EXPECT_EQ(back->NeedSorting(), 0);
    EXPECT_STREQ(back->GetDesc(), "STestFilter");
    EXPECT_EQ(back->GetMatrix(), nullptr);
    EXPECT_EQ(back->GetColor().ToARGB(), 0u);
    back->Release();

    // No input: sizes fall back to the filter's own.
    outer->SetInput(nullptr);
    EXPECT_EQ(outer->GetUSize(), 64.0f);
    EXPECT_EQ(outer->GetVSize(), 32.0f);
    outer->Release();
    inner->Release();
}

TEST_F(MaterialTest, Version300FilterHasNoKindWordBeforeItsReference)
{
    ScopedCache cache;
    // After the link value 0 there is a single word before the class name, where the newer layout
    // in the next test has two. Reading a kind word here would shift everything by one word and
    // take the start of the class name for a number. The alpha blend word is absent too, as 300 is
    // below 324.
    std::string body = MaterialBody(0, "", false) + Le32(0) + Le32(1) + Text("STestMaterial") + Text("ref");
    STestFilter* f = new STestFilter;
    ASSERT_TRUE(ReadImage(f, ResourceImage("f", body, 300)));
    ASSERT_NE(f->GetInput(), nullptr);
    EXPECT_STREQ(f->GetInput()->GetName(), "ref");
    f->Release();
}

TEST_F(MaterialTest, InputThatIsNotAMaterialIsDropped)
{
    ScopedCache cache;
    // The reference is well formed and its class exists, but a mesh cannot serve as input. The
    // read as a whole still succeeds and only the input stays null.
    std::string body = MaterialBody(0, "", true) + Le32(0) + Le32(1) + Le32(1) + Text("STestMesh") + Text("mesh");
    STestFilter* f = new STestFilter;
    ASSERT_TRUE(ReadImage(f, ResourceImage("f", body)));
    EXPECT_EQ(f->GetInput(), nullptr);
    f->Release();
    // The filter is released before the purge, so a count above zero would mean that the rejected
    // mesh was still being held.
    cache->PurgeAll();
    EXPECT_EQ(cache->GetCount(), 0u);  // the mesh was released again
}

TEST_F(MaterialTest, BlendModesAndDepthTests)
{
    // 10 is the highest mode accepted and 11 the first refused. 0xFFFFFFFF covers a value that
    // would turn into -1 if treated as signed. Mode 1 is the only one here with an override red
    // that is not 0.
    struct {
        uint32_t mode;
        bool known;
        uint32_t src, dst;
        bool blending, overrideColor;
        uint8_t r;
    } cases[] = {
        {0, true, BLEND_ONE, BLEND_ZERO, false, false, 0},
        {1, true, BLEND_DST_COLOR, BLEND_SRC_COLOR, true, true, 127},
        {2, true, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, true, false, 0},
        {3, true, BLEND_ONE, BLEND_ONE, true, true, 0},
        {10, true, BLEND_ONE_MINUS_DST_COLOR, BLEND_ONE_MINUS_SRC_COLOR, true, true, 0},
        {11, false, 0, 0, false, false, 0},
        {0xFFFFFFFFu, false, 0, 0, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SBlendModeDesc d{};
        ASSERT_EQ(SMaterial::GetBlendModeDesc(c.mode, &d), c.known);
        // For an unknown mode only the false result counts; what the descriptor then holds is not
        // checked.
        if (!c.known)
            continue;
        EXPECT_EQ(d.nSrcFactor, c.src);
        EXPECT_EQ(d.nDstFactor, c.dst);
        EXPECT_EQ(d.bBlending, c.blending);
        EXPECT_EQ(d.bOverrideColor, c.overrideColor);
        EXPECT_EQ(d.nOverrideR, c.r);
    }
    STestMaterial* m = new STestMaterial;
    // Values up to 7 are returned unchanged, and from 8 on the result is DEPTH_LEQUAL, so a
    // damaged value still gives a usable depth test.
    for (uint32_t f : {0u, 3u, 7u, 8u, 100u}) {
        m->m_nDepthFunc = f;
        EXPECT_EQ(m->GetDepthTest(), f <= 7 ? f : static_cast<uint32_t>(DEPTH_LEQUAL));
    }
    m->Release();
}
