// Textures and the renderer of the bridge: render state, sizes, memory copies, engine ids, engine
// refusals and device loss.
#include <set>

#include "tests/ui/gameui/bridge/bridge_test_util.h"

namespace {

using bridgetest::BridgeFixture;
using bridgetest::BridgeSystemFixture;
using ZGUI::SZGUITexture;

using BridgeTextureTest = BridgeFixture;

// The cast is unchecked, so it is valid only for textures that the bridge's own renderer created
// as SZGUITexture. Animation textures are cast to their own type in the tests below.
SZGUITexture& AsTexture(ZGUI::Texture& t) { return static_cast<SZGUITexture&>(t); }

TEST_F(BridgeTextureTest, TheRendererReportsItsFixedFacts)
{
    EXPECT_EQ(m_Renderer.getMaxTextureSize(), 512u);
    EXPECT_EQ(m_Renderer.getDisplayDPI().d_x, 96.0f);
    EXPECT_EQ(m_Renderer.getDisplayDPI().d_y, 96.0f);
    // The glyph page side is larger than the 512 reported above, so that maximum does not bound
    // glyph pages.
    EXPECT_EQ(m_Renderer.getFontTextureSize(), 1024u);
    EXPECT_EQ(m_Renderer.getUiRenderer(), &m_Engine);
}

TEST_F(BridgeTextureTest, AlphaBlendSetsTheAlphaTestWords)
{
    SZGUITexture& t = AsTexture(m_Renderer.createTexture(0));
    // A new texture starts with ten state words, and only the last two change below: word 8 turns
    // to 1 when blending is off, and word 9 holds the alpha reference.
    EXPECT_EQ(std::vector<int32_t>(t.getRenderState(), t.getRenderState() + 10),
              (std::vector<int32_t>{0, 2, 0, 3, 1, 1, 1, 1, 0, 0}));
    // The reference is capped at 255, so 300 is stored as 255, while 10 further down is stored as
    // it is.
    t.setAlphaBlend(false, 300);
    EXPECT_EQ(t.getRenderState()[8], 1);
    EXPECT_EQ(t.getRenderState()[9], 255);
    t.setAlphaBlend(true, 10);
    EXPECT_EQ(t.getRenderState()[8], 0);
    EXPECT_EQ(t.getRenderState()[9], 10);
}

TEST_F(BridgeTextureTest, EachFlavourAsksTheEngineAndKeepsItsSize)
{
    SZGUITexture& sized = AsTexture(m_Renderer.createTexture(ZGUI::Size(100, 50)));
    // Texel scaling is one over the size: 1/100 gives 0.01 and 1/50 gives 0.02.
    EXPECT_FLOAT_EQ(sized.getTexelScaling().d_x, 0.01f);
    EXPECT_FLOAT_EQ(sized.getTexelScaling().d_y, 0.02f);
    EXPECT_EQ(sized.getEngineReady(), 1);
    EXPECT_TRUE(sized.isPlain());
    EXPECT_EQ(m_Engine.CallsOf("CreateEmptyTexture")[0].args,
              (std::vector<double>{double(sized.getHandle()), 100, 50, 0}));

    SZGUITexture& file = AsTexture(m_Renderer.createTexture("ui/a.STexture", "images", true));
    // A texture made from a file name reports size 0 by 0 here. Its scaling has to fall back to 1,
    // since dividing by that size would give infinity.
    EXPECT_EQ(file.getSize(), ZGUI::Size(0, 0));
    EXPECT_EQ(file.getTexelScaling().d_x, 1.0f) << "no infinite coordinates";
    EXPECT_EQ(file.getOriginalDataSize(), ZGUI::Size(1, 1));
    EXPECT_EQ(file.getEngineReady(), 1);
    const auto created = m_Engine.CallsOf("CreateTexture");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].text, "ui/a.STexture");
    EXPECT_EQ(created[0].args, (std::vector<double>{double(file.getHandle()), 1}));

    struct Memory {
        int format;
        size_t bytes;
    };
    // A 4 by 4 image has 16 texels, so format 0 copies 2 bytes for each (32) and formats 1 and 7
    // copy 4 (64). The 64-byte source is large enough for all three.
    for (const Memory& m : {Memory{0, 32}, Memory{1, 64}, Memory{7, 64}}) {
        SZGUITexture& t = AsTexture(m_Renderer.createTexture(0));
        const std::vector<uint8_t> pixels(64, 0xAB);
        t.loadFromMemory(pixels.data(), 4, 4, m.format);
        EXPECT_EQ(t.getMemoryCopy().size(), m.bytes) << m.format;
        EXPECT_EQ(t.getEngineReady(), 0) << "the engine keeps no memory textures";
    }

    SZGUITexture& font = AsTexture(m_Renderer.createFontTexture());
    EXPECT_EQ(m_Engine.CountFor("CreateFontTexture", font.getHandle()), 1u);
    EXPECT_EQ(font.getEngineReady(), 1);
    // The glyph block is 16 by 16 texels of 16 bits, written at x 32, y 0. The page still reports
    // its full 1024 by 1024 size afterwards, not the size of the block.
    std::vector<uint16_t> glyph(16 * 16, 0xFFFF);
    EXPECT_TRUE(font.loadFontFromMemory(glyph.data(), 32, 0, 16, 16, 1));
    EXPECT_EQ(font.getSize(), ZGUI::Size(1024, 1024));
    EXPECT_FLOAT_EQ(font.getTexelScaling().d_x, 1.0f / 1024);
    EXPECT_EQ(m_Engine.CallsOf("DrawBatchTexToFont")[0].args,
              (std::vector<double>{double(font.getHandle()), 32, 0, 16, 16}));
}

TEST_F(BridgeTextureTest, AMemoryTextureIsAskedForAgainOnlyAfterADeviceLoss)
{
    SZGUITexture& t = AsTexture(m_Renderer.createTexture(0));
    const std::vector<uint8_t> pixels(4 * 4 * 4, 1);
    t.loadFromMemory(pixels.data(), 4, 4, 1);
    ZGUI::SZGUIGeometryBuffer& b = static_cast<ZGUI::SZGUIGeometryBuffer&>(m_Renderer.createGeometryBuffer());
    // Three uses in a row must leave a single request in total, although the texture never counts
    // as ready in the engine. Readiness alone therefore cannot decide whether to ask again.
    for (int i = 0; i < 3; ++i) b.setActiveTexture(&t, 0);
    EXPECT_EQ(m_Engine.CountFor("CreateTextureFromMemory", t.getHandle()), 1u);
    // The loss allows exactly one more request: the first use after it raises the count to 2 and
    // the second use adds nothing. The pixels are not loaded again, so the request has to be
    // served from the texture's memory copy.
    m_Renderer.notifyDeviceLost();
    b.setActiveTexture(&t, 0);
    b.setActiveTexture(&t, 0);
    EXPECT_EQ(m_Engine.CountFor("CreateTextureFromMemory", t.getHandle()), 2u);
    EXPECT_EQ(m_Engine.CallsOf("CreateTextureFromMemory").back().args,
              (std::vector<double>{double(t.getHandle()), 4, 4, 2}));

    // After the loss a sized texture and a glyph page are made again once, at their next use.
    SZGUITexture& sized = AsTexture(m_Renderer.createTexture(ZGUI::Size(8, 8)));
    SZGUITexture& font = AsTexture(m_Renderer.createFontTexture());
    m_Renderer.notifyDeviceLost();
    // Creation made one request for each texture and the first round makes the second. The second
    // round would bring the counts to 3 if the remade textures were not remembered as ready.
    for (int i = 0; i < 2; ++i) {
        b.setActiveTexture(&sized, 0);
        b.setActiveTexture(&font, 0);
    }
    EXPECT_EQ(m_Engine.CountFor("CreateEmptyTexture", sized.getHandle()), 2u);
    EXPECT_EQ(m_Engine.CountFor("CreateFontTexture", font.getHandle()), 2u);
}

TEST_F(BridgeTextureTest, DestroyingATextureTwiceReleasesTheEngineTextureOnce)
{
    ZGUI::Texture& t = m_Renderer.createTexture(ZGUI::Size(2, 2));
    // The handle is copied out before the destroy, so the later count does not have to read
    // through the texture.
    const uint32_t handle = AsTexture(t).getHandle();
    m_Renderer.destroyTexture(&t);
    // A repeated destroy and a null pointer must both do nothing: the engine gets one release and
    // the live count stays at 0.
    m_Renderer.destroyTexture(&t);
    m_Renderer.destroyTexture(nullptr);
    EXPECT_EQ(m_Engine.CountFor("DestroyTexture", handle), 1u);
    EXPECT_EQ(m_Renderer.getTextureCount(), 0u);

    ZGUI::GeometryBuffer& b = m_Renderer.createGeometryBuffer();
    const uint32_t id = static_cast<ZGUI::SZGUIGeometryBuffer&>(b).getBufferId();
    m_Renderer.destroyGeometryBuffer(b);
    m_Renderer.destroyGeometryBuffer(b);
    // The command name is matched as text, so its spelling here has to be the recorder's own.
    EXPECT_EQ(m_Engine.CountFor("DestoryGeomeBuffer", id), 1u);
}

TEST_F(BridgeTextureTest, AnAnimationTextureRefusedOnceIsMadeAtItsNextRestoreAndNeverAgain)
{
    // The answer is keyed by texture name and must be set before the creation, because creating
    // the texture already asks the engine.
    m_Engine.m_CreateTextureAnswers["hero_view"] = 0;
    auto& t = static_cast<ZGUI::SZGUIAnimationTexture&>(m_Renderer.createAnimationTexture("hero_view"));
    EXPECT_EQ(t.getEngineAnswer(), 0);
    EXPECT_EQ(t.getKind(), ZGUI::SZGUITextureBase::KIND_ANIMATION);
    m_Engine.m_CreateTextureAnswers.clear();
    t.restore(&m_Renderer);
    EXPECT_EQ(t.getEngineAnswer(), 1);
    // Once the engine has accepted, restore returns without asking, which is also why a null
    // renderer is harmless here. The count of 2 is the refused creation plus the first restore.
    t.restore(&m_Renderer);
    t.restore(nullptr);
    EXPECT_EQ(m_Engine.CountFor("CreateTexture", t.getHandle()), 2u);
    EXPECT_EQ(m_Engine.CallsOf("CreateTexture").back().text, "hero_view");

    const uint32_t handle = t.getHandle();
    m_Renderer.destroyTexture(&t);
    EXPECT_EQ(m_Engine.CountFor("DestroyTexture", handle), 0u) << "the engine keeps what it produces";
}

// The same retry as above, but reached through setActiveTexture instead of a direct restore. The
// creation and the first use make 2 requests, and the second use adds none.
TEST_F(BridgeTextureTest, ABufferTakingARefusedAnimationTextureAsksTheEngineOnceMore)
{
    m_Engine.m_CreateTextureAnswers["hero_view"] = 0;
    auto& t = static_cast<ZGUI::SZGUIAnimationTexture&>(m_Renderer.createAnimationTexture("hero_view"));
    m_Engine.m_CreateTextureAnswers.clear();
    auto& b = static_cast<ZGUI::SZGUIGeometryBuffer&>(m_Renderer.createGeometryBuffer());
    for (int i = 0; i < 2; ++i) b.setActiveTexture(&t, 0);
    EXPECT_EQ(t.getEngineAnswer(), 1);
    EXPECT_EQ(m_Engine.CountFor("CreateTexture", t.getHandle()), 2u);
    EXPECT_EQ(b.getActiveTexture(), &t);
}

TEST_F(BridgeTextureTest, TenThousandLiveTexturesAndBuffersHaveDistinctIds)
{
    // No recorded call is inspected here, so records are switched off for the 20,000 creations.
    m_Engine.m_bKeepRecords = false;
    std::set<uint32_t> ids;
    // Nothing is destroyed in the loop, so all ids are live together. Both kinds go into one set,
    // so a texture and a buffer sharing an id would also lower the final size.
    for (int i = 0; i < 10000; ++i) {
        ids.insert(AsTexture(m_Renderer.createTexture(0)).getHandle());
        ids.insert(static_cast<ZGUI::SZGUIGeometryBuffer&>(m_Renderer.createGeometryBuffer()).getBufferId());
    }
    EXPECT_EQ(ids.size(), 20000u);
    // Neither 0 nor SUI_NO_TEXTURE may be given to a live object.
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(ids.count(SUI_NO_TEXTURE), 0u);
}

TEST_F(BridgeTextureTest, TestTransparentAsksTheEngine)
{
    SZGUITexture& t = AsTexture(m_Renderer.createTexture("a.STexture", "", true));
    EXPECT_TRUE(t.testTransparent(3, 4));
    m_Engine.m_nTestTransparent = 0;
    EXPECT_FALSE(t.testTransparent(3, 4));
    EXPECT_EQ(m_Engine.CallsOf("TestTransparent").back().args, (std::vector<double>{double(t.getHandle()), 3, 4}));
    // With no engine to ask, creation still works and the test answers true.
    ZGUI::SZGUIRenderer engineless(nullptr);
    EXPECT_TRUE(engineless.createTexture(0).testTransparent(0, 0));
}

using BridgeRefusalTest = BridgeSystemFixture;

// This needs the system fixture because the log lines are counted through the logger it installs.
TEST_F(BridgeRefusalTest, RefusedCreationsAndGlyphBlocksAreLoggedOncePerTexture)
{
    m_Engine.m_CreateTextureAnswers["missing.STexture"] = 0;
    SZGUITexture& file = AsTexture(m_pRenderer->createTexture("missing.STexture", "", false));
    ZGUI::GeometryBuffer& b = m_pRenderer->createGeometryBuffer();
    for (int i = 0; i < 3; ++i) b.setActiveTexture(&file, 0);
    // One request at creation plus one for each of the three uses makes 4, yet the four refusals
    // share one log line.
    EXPECT_EQ(m_Engine.CountFor("CreateTexture", file.getHandle()), 4u) << "retried at every use";
    EXPECT_EQ(m_Log.count("missing.STexture"), 1u);

    m_Engine.m_nCreateEmptyTexture = 0;
    SZGUITexture& sized = AsTexture(m_pRenderer->createTexture(ZGUI::Size(4, 4)));
    b.setActiveTexture(&sized, 0);
    // The closing full stop keeps handle 1 from also matching a line about handle 12. Creation and
    // first use were both refused by now, still with one line.
    EXPECT_EQ(m_Log.count("refused texture " + std::to_string(sized.getHandle()) + "."), 1u);
    // A refusal is not final: when the engine starts accepting, the next use makes the texture
    // ready.
    m_Engine.m_nCreateEmptyTexture = 1;
    b.setActiveTexture(&sized, 0);
    EXPECT_EQ(sized.getEngineReady(), 1);

    // A glyph block over 64 texels a side never fits the engine's command.
    ZGUI::Texture& page = m_pRenderer->createFontTexture();
    std::vector<uint16_t> big(80 * 80);
    EXPECT_FALSE(page.loadFontFromMemory(big.data(), 0, 0, 80, 80, 1));
    // The direct write refuses the same block with 0 and adds no second line for this page. A 16
    // by 16 block is still accepted afterwards, so one refusal does not shut the page.
    EXPECT_EQ(m_pRenderer->writeFontTexture(page, big.data(), 0, 0, 80, 80), 0);
    EXPECT_EQ(m_pRenderer->writeFontTexture(page, big.data(), 0, 0, 16, 16), 1);
    EXPECT_EQ(m_Log.count("glyph block"), 1u);
    ZGUI::Texture& other = m_pRenderer->createFontTexture();
    // One side over the limit is enough, as 65 by 1 shows. This page has not logged yet, so the
    // total rises to 2.
    EXPECT_FALSE(other.loadFontFromMemory(big.data(), 0, 0, 65, 1, 1));
    EXPECT_EQ(m_Log.count("glyph block"), 2u);
}

}  // namespace
