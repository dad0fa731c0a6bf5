// Geometry buffers of the bridge: vertex records, lines, transforms, UI effects and texture targets.
#include <cmath>
#include <cstring>

#include "tests/ui/gameui/bridge/bridge_test_util.h"

namespace {

using bridgetest::BridgeFixture;
using ZGUI::SZGUIGeometryBuffer;

// Position encodes the index: vertex i sits at (i, i + 0.5), so a test can tell from a sent vertex
// which one it was and whether any was lost, repeated or reordered. The other values are the same
// for every vertex; the half-transparent red shows how a fractional alpha is packed.
std::vector<ZGUI::Vertex> Vertices(size_t n)
{
    std::vector<ZGUI::Vertex> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i].position = ZGUI::Vector3(float(i), float(i) + 0.5f, 0.25f);
        v[i].tex_coords = ZGUI::Vector2(0.125f, 0.75f);
        v[i].colour_val = ZGUI::colour(1.0f, 0.0f, 0.0f, 0.5f);
    }
    return v;
}

using BridgeBufferTest = BridgeFixture;

TEST_F(BridgeBufferTest, AppendGeometrySendsChunksOf64WithTheBuffersIdTextureAndFlag)
{
    struct Case {
        size_t count;
        bool textured;
        int flag;
        // The vertex count expected in each record, in sending order: 130 vertices go out as 64 +
        // 64 + 2, 128 fill two records with no empty third, and 0 send none.
        std::vector<uint32_t> chunks;
    };
    const Case cases[] = {
        {130, true, 1, {64, 64, 2}},
        {128, false, 0, {64, 64}},
        {0, true, 0, {}},
    };
    ZGUI::Texture& texture = m_Renderer.createTexture(ZGUI::Size(8, 8));
    const uint32_t handle = static_cast<ZGUI::SZGUITexture&>(texture).getHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SZGUIGeometryBuffer& b = Buffer();
        // Sending the transform first leaves the dirty flag clear, so the check at the end of the
        // case can tell whether appending set it again.
        b.updateTransform();
        ASSERT_FALSE(b.isTransformDirty());
        if (c.textured) b.setActiveTexture(&texture, 0);
        const std::vector<ZGUI::Vertex> v = Vertices(c.count);
        b.appendGeometry(v.data(), uint(c.count), c.flag);
        // No earlier record may be in this buffer, since the whole list is compared with the
        // case's chunks.
        const auto& records = m_Engine.BufferOf(b.getBufferId()).records;
        ASSERT_EQ(records.size(), c.chunks.size());
        // Runs on across the records instead of restarting in each, so the second record must
        // begin with vertex 64.
        size_t at = 0;
        for (size_t k = 0; k < records.size(); ++k) {
            const SUiVertexRecord& r = records[k];
            // 64 vertices of six 4-byte values take 1536 bytes, and the six 4-byte fields checked
            // below take the other 24.
            static_assert(sizeof(r) == 1560, "the engine's record");
            EXPECT_EQ(r.nCount, c.chunks[k]);
            EXPECT_EQ(r.nBufferID, b.getBufferId());
            EXPECT_EQ(r.nTexture, c.textured ? handle : SUI_NO_TEXTURE);
            EXPECT_EQ(r.nGray, uint32_t(c.flag));
            EXPECT_EQ(r.nKind, 0u);
            EXPECT_EQ(r.nReserved, 0u);
            for (uint32_t i = 0; i < r.nCount; ++i, ++at) {
                EXPECT_EQ(r.Vertices[i].x, float(at));
                EXPECT_EQ(r.Vertices[i].y, float(at) + 0.5f);
                EXPECT_EQ(r.Vertices[i].z, 0.25f);
                // Packed as alpha, red, green, blue. Alpha 0.5 gives 127.5 of 255, which is cut to
                // 0x7F and not rounded up to 0x80.
                EXPECT_EQ(r.Vertices[i].color, 0x7FFF0000u);
                EXPECT_EQ(r.Vertices[i].u, 0.125f);
                EXPECT_EQ(r.Vertices[i].v, 0.75f);
            }
        }
        // Appending zero vertices must leave the buffer as it was: no geometry, and a transform
        // that is still clean.
        EXPECT_EQ(b.hasGeometry(), c.count != 0);
        EXPECT_EQ(b.isTransformDirty(), c.count != 0);
    }
}

TEST_F(BridgeBufferTest, AVertexColourIsPackedOnceAndCachedInTheToolkitVertex)
{
    SZGUIGeometryBuffer& b = Buffer();
    ZGUI::Vertex v;
    v.colour_val = ZGUI::colour(0.0f, 1.0f, 0.0f, 1.0f);
    ASSERT_EQ(v.colour_val.d_argbValid, 0);
    // The packed colour is written back into the caller's own vertex, which is why the checks
    // below can read it from v.
    b.appendVertex(v);
    EXPECT_NE(v.colour_val.d_argbValid, 0);
    EXPECT_EQ(v.colour_val.d_argb, 0xFF00FF00u);
    EXPECT_EQ(m_Engine.BufferOf(b.getBufferId()).records.back().Vertices[0].color, 0xFF00FF00u);
}

TEST_F(BridgeBufferTest, TransformsGoToTheEngineOnlyWhenChangedAndOnlyAtDraw)
{
    SZGUIGeometryBuffer& b = Buffer();
    const uint32_t id = b.getBufferId();
    // The first draw sends a transform although none was set. That one entry is the baseline for
    // the counts below.
    b.draw();
    ASSERT_EQ(m_Engine.BufferOf(id).transforms.size(), 1u) << "a new buffer sends its transform once";
    // The setters return whether the value changed. A new buffer already sits at the origin, so
    // this one reports false.
    EXPECT_FALSE(b.setTranslation(ZGUI::Vector3(0, 0, 0)));
    EXPECT_TRUE(b.setTranslation(ZGUI::Vector3(5, 6, 0)));
    EXPECT_TRUE(b.setRotation(ZGUI::Vector3(0, 0, 90)));
    EXPECT_TRUE(b.setPivot(ZGUI::Vector3(1, 2, 0)));
    // Replaces the position the engine gets, not the stored one: (5, 6) was set above, yet (10,
    // 12) is what arrives.
    b.setDrawTranslation(ZGUI::Vector3(10, 12, 0));
    EXPECT_EQ(m_Engine.BufferOf(id).transforms.size(), 1u);
    // The four changes above go out as one transform with the first of these draws. The second
    // draw only queues the buffer, which makes two transforms against three queue entries.
    b.draw();
    b.draw();
    const auto& t = m_Engine.BufferOf(id).transforms;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].translation.x, 10.0f) << "the engine draws at the scaled position";
    EXPECT_EQ(t[1].translation.y, 12.0f);
    EXPECT_EQ(t[1].rotation.z, 90.0f);
    EXPECT_EQ(t[1].pivot.y, 2.0f);
    EXPECT_EQ(m_Engine.CountFor("AddRenderQueue", id), 3u);

    // The stored value again changes nothing.
    EXPECT_FALSE(b.setRotation(ZGUI::Vector3(0, 0, 90)));
    EXPECT_FALSE(b.isTransformDirty());
}

TEST_F(BridgeBufferTest, ResetDropsTheEngineBatchOnlyWhenItHoldsOne)
{
    SZGUIGeometryBuffer& b = Buffer();
    const uint32_t id = b.getBufferId();
    // Nothing was appended yet, so this reset must not reach the engine.
    b.reset();
    EXPECT_EQ(m_Engine.BufferOf(id).cleared, 0);
    const std::vector<ZGUI::Vertex> v = Vertices(3);
    b.setActiveTexture(&m_Renderer.createTexture(ZGUI::Size(4, 4)), 0);
    b.appendGeometry(v.data(), 3, 0);
    b.clipped();
    b.reset();
    EXPECT_EQ(m_Engine.BufferOf(id).cleared, 1);
    EXPECT_EQ(b.getActiveTexture(), nullptr);
    EXPECT_FALSE(b.isClipped());
    EXPECT_FALSE(b.hasGeometry());
    // Appending without setting a texture shows that the reset dropped the old one for the
    // engine's records too, not just for the getter.
    b.appendGeometry(v.data(), 3, 0);
    EXPECT_EQ(m_Engine.BufferOf(id).records.back().nTexture, SUI_NO_TEXTURE);
}

// The clip is given in screen coordinates and the vertices in the buffer's own, so the translation
// is taken off the clip first: (0, 0)-(100, 50) less (20, 10) is (-20, -10)-(80, 40). A line from
// x -40 to 200 is therefore cut to -20 and 80. A line wholly outside still sends a record of two
// vertices.
TEST_F(BridgeBufferTest, LinesAreCutToTheClipMovedByTheTranslation)
{
    struct Case {
        float x0, y0, x1, y1;
        float ex0, ey0, ex1, ey1;
    };
    // Clip (0, 0)-(100, 50) on screen; the buffer sits at (20, 10).
    const Case cases[] = {
        {10, 5, 60, 5, 10, 5, 60, 5},          // inside
        {10, 30, 10, 5, 10, 30, 10, 5},        // vertical, kept in its direction
        {-40, 5, 200, 5, -20, 5, 80, 5},       // cut at both sides
        {10, 70, 10, -70, 10, 40, 10, -10},    // cut at bottom and top
        {500, 500, 600, 600, 0, 0, 0, 0},      // wholly outside: a point at the origin
    };
    SZGUIGeometryBuffer& b = Buffer();
    b.setClippingRegion(ZGUI::Rect(0, 0, 100, 50));
    b.setTranslation(ZGUI::Vector3(20, 10, 0));
    ZGUI::Vertex a, c;
    a.colour_val = c.colour_val = ZGUI::colour(1, 1, 1, 1);
    for (const Case& k : cases) {
        a.position = ZGUI::Vector3(k.x0, k.y0, 0);
        c.position = ZGUI::Vector3(k.x1, k.y1, 0);
        b.appendLine(a, c);
        // One buffer collects the lines of all cases, so the newest record is the one to check.
        const SUiVertexRecord& r = m_Engine.BufferOf(b.getBufferId()).records.back();
        SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << " " << k.x1 << "," << k.y1);
        EXPECT_EQ(r.nKind, 1u);
        EXPECT_EQ(r.nCount, 2u);
        EXPECT_EQ(r.nTexture, SUI_NO_TEXTURE);
        EXPECT_EQ(r.nGray, 0u);
        EXPECT_FLOAT_EQ(r.Vertices[0].x, k.ex0);
        EXPECT_FLOAT_EQ(r.Vertices[0].y, k.ey0);
        EXPECT_FLOAT_EQ(r.Vertices[1].x, k.ex1);
        EXPECT_FLOAT_EQ(r.Vertices[1].y, k.ey1);
        EXPECT_EQ(r.Vertices[0].color, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(b.hasGeometry());
}

// The head flag is static and so shared by all buffers. While it is set, addUIEffect still returns
// 1 but stores the effect in the buffer and makes no engine call.
TEST_F(BridgeBufferTest, WhileTheHeadFlagIsSetUIEffectsAreCollectedInsteadOfDrawn)
{
    SZGUIGeometryBuffer& b = Buffer();
    const uint32_t id = b.getBufferId();
    EXPECT_EQ(b.addUIEffect(7, 10.9f, -3.7f), 1);
    ASSERT_EQ(m_Engine.Count("AddRenderEffect"), 1u);
    const auto call = m_Engine.CallsOf("AddRenderEffect")[0];
    // Positions are cut toward zero: 10.9 becomes 10 and -3.7 becomes -3, where rounding down
    // would give -4.
    EXPECT_EQ(call.args, (std::vector<double>{double(id), 7, 10, -3}));

    SZGUIGeometryBuffer::setHeadRender(true);
    EXPECT_EQ(b.addUIEffect(8, 1.5f, 2.5f), 1);
    // Must be put back, or buffers used later would go on collecting their effects.
    SZGUIGeometryBuffer::setHeadRender(false);
    EXPECT_EQ(m_Engine.Count("AddRenderEffect"), 1u);
    ASSERT_EQ(b.getUIEffects().size(), 1u);
    EXPECT_EQ(b.getUIEffects()[0].effect, 8);
    EXPECT_EQ(b.getUIEffects()[0].x, 1);

    // Removes only what the engine holds for this buffer; the collected list is emptied by reset.
    b.clearUIEffects();
    EXPECT_EQ(m_Engine.CountFor("RemoveRenderEffect", id), 1u);
    EXPECT_EQ(b.getUIEffects().size(), 1u) << "the collected effects stay for the billboards";
    b.reset();
    EXPECT_TRUE(b.getUIEffects().empty());
    b.clearUIEffects();
    EXPECT_EQ(m_Engine.CountFor("RemoveRenderEffect", id), 1u) << "nothing held, nothing removed";

    // With no engine, adding an effect reports 0 and must not make the buffer count as having
    // geometry.
    ZGUI::SZGUIRenderer engineless(nullptr);
    auto& alone = static_cast<SZGUIGeometryBuffer&>(engineless.createGeometryBuffer());
    EXPECT_EQ(alone.addUIEffect(1, 0, 0), 0);
    EXPECT_FALSE(alone.hasGeometry());
}

TEST_F(BridgeBufferTest, ATextureTargetQueuesItsBuffersIntoItsTextureThenRenders)
{
    ZGUI::TextureTarget* target = m_Renderer.createTextureTarget();
    // A target has no texture until a size is declared, so this comes before getTexture.
    target->declareRenderSize(ZGUI::Size(100, 40));
    const uint32_t texture = static_cast<ZGUI::SZGUITexture&>(target->getTexture()).getHandle();
    SZGUIGeometryBuffer& b = Buffer();
    ZGUI::RenderQueue queue;
    queue.addGeometryBuffer(b);
    // Drops the calls that made the texture and buffer, so that the list below holds the draw
    // alone.
    m_Engine.Clear();
    target->draw(queue);
    // The transform goes out before the target's queue is opened, and DoRender follows at once,
    // inside the target's own draw.
    const std::vector<std::string> ops{"UpdateBatchRenderVerticesTransform", "BeginAddRenderTargetQueue",
                                       "AddRenderTargetQueue", "EndAddRenderTargetQueue", "DoRender"};
    EXPECT_EQ(m_Engine.Ops(), ops);
    EXPECT_EQ(m_Engine.CallsOf("BeginAddRenderTargetQueue")[0].args, (std::vector<double>{double(texture), 0, 0}));
    EXPECT_EQ(m_Engine.CallsOf("AddRenderTargetQueue")[0].args,
              (std::vector<double>{double(texture), double(b.getBufferId())}));
    EXPECT_FALSE(m_Renderer.isRenderingToTexture());

    // Back on the screen the buffer goes to the frame's draw list.
    m_Engine.Clear();
    m_Renderer.getDefaultRenderingRoot().getRenderTarget().draw(queue);
    // The transform is already with the engine and is not sent again. There is no DoRender either,
    // as drawing the screen's target only queues.
    EXPECT_EQ(m_Engine.Ops(), (std::vector<std::string>{"AddRenderQueue"}));
}

TEST_F(BridgeBufferTest, DeclaredSizesRoundUpToPowersOfTwoAndOnlyEverGrow)
{
    struct Step {
        float w, h;
        float side;
        bool newTexture;
    };
    // The longer side decides and the texture is square: 300 x 200 gives 512, 600 x 10 gives 1024.
    // A smaller request keeps the 1024 texture, and so does 2000, which is not rounded up to 2048.
    const Step steps[] = {
        {300, 200, 512, true}, {600, 10, 1024, true}, {100, 100, 1024, false}, {2000, 2000, 1024, false},
    };
    auto* target = static_cast<ZGUI::SZGUITextureTarget*>(m_Renderer.createTextureTarget());
    EXPECT_EQ(target->getTexturePtr(), nullptr);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        // 0 stands for no texture yet, so the first step counts as getting a new one.
        const uint32_t before = target->getTexturePtr() ? target->getTexturePtr()->getHandle() : 0;
        const size_t emptyBefore = m_Engine.Count("CreateEmptyTexture");
        target->declareRenderSize(ZGUI::Size(s.w, s.h));
        EXPECT_EQ(target->getArea().getWidth(), s.side);
        EXPECT_EQ(target->getArea().getHeight(), s.side);
        ASSERT_NE(target->getTexturePtr(), nullptr);
        EXPECT_EQ(target->getTexturePtr()->getSize(), ZGUI::Size(s.side, s.side));
        EXPECT_EQ(target->getTexturePtr()->getHandle() != before, s.newTexture);
        EXPECT_EQ(m_Engine.Count("CreateEmptyTexture") - emptyBefore, s.newTexture ? 1u : 0u);
    }
    const auto made = m_Engine.CallsOf("CreateEmptyTexture");
    EXPECT_EQ(made.back().args[3], 1) << "a render-target texture";
    EXPECT_EQ(m_Renderer.getTextureCount(), 1u) << "the smaller texture was destroyed";

    auto* fresh = static_cast<ZGUI::SZGUITextureTarget*>(m_Renderer.createTextureTarget());
    // An empty size still makes a texture, of size 0 x 0. Its texel scaling must stay finite, so
    // it cannot be a plain division by the size.
    fresh->declareRenderSize(ZGUI::Size(0, 0));
    EXPECT_EQ(fresh->getArea().getWidth(), 0.0f);
    ASSERT_NE(fresh->getTexturePtr(), nullptr);
    EXPECT_EQ(fresh->getTexturePtr()->getSize(), ZGUI::Size(0, 0));
    EXPECT_TRUE(std::isfinite(fresh->getTexturePtr()->getTexelScaling().d_x));

    m_Renderer.destroyTextureTarget(fresh);
    m_Renderer.destroyTextureTarget(target);
    // Destroying a target takes its texture with it, the empty one included.
    EXPECT_EQ(m_Renderer.getTextureCount(), 0u);
}

}  // namespace
