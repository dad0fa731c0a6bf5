// Post-render processor: when the scene goes into a target, the composition chain a quality
// level selects, and the timed screen blur's phases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/graphic/special_material.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/post_render.h"
#include "tests/support/engine_test_util.h"
#include "tests/support/recording_render_interface.h"

namespace {

// The quality table is shared by the whole process and these tests change it freely, so the
// fixture copies it before each test and puts the whole copy back afterwards.
class PostRenderTest : public ::testing::Test {
protected:
    void SetUp() override { m_Saved = SGetEngineCapabilityTable(); }
    void TearDown() override { SGetEngineCapabilityTable() = m_Saved; }
    // Refers to the level that is current at the time of the call, so a test that changes
    // m_CurLevel gets another entry from then on.
    SEngineCapability& Level() { return SGetEngineCapabilityTable().m_Levels[SGetEngineCapabilityTable().m_CurLevel]; }
    // Strength after advancing the timed blur to t seconds in steps of dt.
    void AdvanceTo(float t, float dt = 0.05f)
    {
        // The small margin absorbs the rounding of the summed steps. A time that is no multiple of
        // dt stops at the step before it: AdvanceTo(1.58f) ends at 1.55. Time is kept between
        // calls, so each call continues from the last.
        while (m_Time + dt <= t + 1e-4f) {
            m_Post.UpdateFuzzy(dt);
            m_Time += dt;
        }
    }

    SEngineCapabilityTable m_Saved;
    SRenderPostProcessor m_Post;
    znvtest::RecordingRenderInterface m_Render;
    float m_Time = 0.0f;
};

TEST_F(PostRenderTest, WithoutPostRenderingTheSceneDrawsStraightToTheScreen)
{
    SGetEngineCapabilityTable().m_CurLevel = 2;
    EXPECT_EQ(m_Post.CreateTargets(960, 640), 0u);
    EXPECT_EQ(m_Post.BeginScene(&m_Render), 0u);
    EXPECT_EQ(m_Render.Count("SetRenderTarget"), 0u);
    // A count with no emitters behind it. Even when nothing is rendered through targets, the batch
    // must be emptied, or it would keep filling from frame to frame.
    m_Post.GetDistortBatch().nCount = 3;
    m_Post.EndScene(&m_Render, nullptr);
    m_Post.Render(&m_Render, nullptr);
    EXPECT_EQ(m_Render.Count("PopState"), 0u);
    EXPECT_EQ(m_Post.GetDistortBatch().nCount, 0u);
}

TEST_F(PostRenderTest, PowerSavingMakesTargetsAtLevelsWithoutPostRendering)
{
    SGetEngineCapabilityTable().m_CurLevel = 3;
    SGetEngineCapabilityTable().m_SavePowerRender = 1;
    ASSERT_EQ(m_Post.CreateTargets(480, 320), 1u);
    EXPECT_EQ(m_Post.GetTarget(0).m_nWidth, 480u);
    // The scene draws into them: both test depth.
    EXPECT_EQ(m_Post.GetTarget(0).IsHasDepth(), 1);
    EXPECT_EQ(m_Post.GetTarget(1).IsHasDepth(), 1);
    // The bloom works at half size, so a width of 480 gives 240.
    EXPECT_EQ(m_Post.GetBloom().GetTarget(0).m_nWidth, 240u);
    // Existing targets are not made again, and the second call reports 0 for that; ReleaseTargets
    // has to come first.
    EXPECT_EQ(m_Post.CreateTargets(480, 320), 0u) << "made twice";
    EXPECT_TRUE(m_Post.IsActive());
    m_Post.ReleaseTargets();
    EXPECT_FALSE(m_Post.IsActive());
}

// Each row gives the switches, the material of the last draw and the number of draws. With bloom
// and blur both on there are two draws and the bloom comes last; with bloom and depth of field,
// the depth of field comes last.
TEST_F(PostRenderTest, LevelsChooseTheirChain)
{
    struct Case {
        uint32_t bloom, dof, fuzzy;
        const char* material;  // of the last draw
        size_t draws;
    };
    const Case cases[] = {
        {0, 0, 0, "SetMaterial SRenderTargetTexture", 1},
        {0, 0, 1, "SetMaterial SMotionBlurMaterial", 1},
        {1, 0, 0, "SetMaterial SBloomPostRenderMaterial", 1},
        // The blur goes into a target first, then the bloom adds over it.
        {1, 0, 1, "SetMaterial SBloomPostRenderMaterial", 2},
        {1, 1, 0, "SetMaterial SDepthOfFieldMaterial", 2},
    };
    for (const Case& c : cases) {
        SRenderPostProcessor post;
        Level().m_UsePostRender = 1;
        Level().m_UsePostBloom = c.bloom;
        Level().m_UseDOF = c.dof;
        // Motion blur is allowed in all the cases, so whether it is drawn depends on the timed
        // blur being started below.
        Level().m_UsePostMotionBlur = 1;
        post.m_TargetsCreated = 1;  // at the size the frame reports (none here)
        if (c.fuzzy) post.SetFuzzyMode(1);
        // The recorder is shared by the cases, so it is cleared to keep the draw counts and the
        // last material from including earlier ones.
        m_Render.Clear();
        ASSERT_EQ(post.BeginScene(&m_Render), 1u);
        post.EndScene(&m_Render, nullptr);
        EXPECT_EQ(post.m_ReadIndex, 0u) << "the scene target is read";
        post.Render(&m_Render, nullptr);
        EXPECT_EQ(m_Render.Count("DrawPrimitive"), c.draws) << c.material;
        size_t last = 0;
        for (size_t i = 0; i < m_Render.log.size(); ++i)
            if (m_Render.log[i].compare(0, 12, "SetMaterial ") == 0) last = i;
        EXPECT_EQ(m_Render.log[last], c.material);
        // An unbalanced push would leave render state behind for whatever is drawn next.
        EXPECT_EQ(m_Render.Count("PushState"), m_Render.Count("PopState")) << c.material;
    }
}

// The first bloomed frame says so once, and the first blurred one; a chain without bloom or blur
// never does.
TEST_F(PostRenderTest, TheFirstBloomedAndBlurredFramesAreLoggedOnce)
{
    const struct {
        uint32_t bloom, fuzzy;
        size_t bloomLines, blurLines;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};
    const auto count = [](const std::string& text, const char* line) {
        size_t n = 0;
        for (size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) ++n;
        return n;
    };
    for (const auto& c : cases) {
        znvtest::LogCapture log;
        // A new processor for each case: bloom is expected to be reported again in the last row
        // although the second row reported it already, so the once-only memory belongs to the
        // processor and not to the process.
        SRenderPostProcessor post;
        Level().m_UsePostRender = 1;
        Level().m_UsePostBloom = c.bloom;
        Level().m_UseDOF = 0;
        Level().m_UsePostMotionBlur = 1;
        post.m_TargetsCreated = 1;  // at the size the frame reports (none here)
        post.SetFuzzy(int32_t(c.fuzzy));
        // Three frames, so that a line written per frame would be counted three times instead of
        // once.
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_EQ(post.BeginScene(&m_Render), 1u);
            post.EndScene(&m_Render, nullptr);
            post.Render(&m_Render, nullptr);
        }
        const std::string text = log.Text();
        EXPECT_EQ(count(text, "PostRender Bloom Drawn: "), c.bloomLines) << text;
        EXPECT_EQ(count(text, "PostRender Motion Blur Drawn"), c.blurLines) << text;
    }
}

// An emitter of the screen distortion: a fan of its vertex count.
class PostDistortEmitter : public IDistortEmitter {
public:
    PostDistortEmitter(SParticleMaterial* material, uint32_t vertices, uint32_t indices)
        : m_pMaterial(material), m_nVertices(vertices), m_nIndices(indices)
    {
    }
    bool HasDistortMaterial() const override { return m_pMaterial != nullptr; }
    uint32_t GetDistortVertexCount() override { return m_nVertices; }
    uint32_t GetDistortIndexCount() override { return m_nIndices; }
    uint32_t WriteDistortVertices(void* dst) override
    {
        // A vertex takes 24 bytes here. The contents do not matter to the test, but the returned
        // size has to agree with the vertex count.
        std::memset(dst, 0, 24 * m_nVertices);
        return 24 * m_nVertices;
    }
    void SetDistortBaseVertex(uint32_t base) override { m_nBase = base; }
    uint32_t WriteDistortIndices(void* dst) override
    {
        uint16_t* out = static_cast<uint16_t*>(dst);
        // Indices are offset by the base vertex because the emitters share one vertex stream. With
        // 4 vertices, 6 indices and base 0 this writes 0, 1, 2, 3, 0, 1; an emitter placed after
        // it with base 4 and 3 vertices writes 4, 5, 6. The vertex count must not be zero.
        for (uint32_t i = 0; i < m_nIndices; ++i) out[i] = static_cast<uint16_t>(m_nBase + i % m_nVertices);
        return 2 * m_nIndices;
    }
    SParticleMaterial* GetDistortMaterial() override { return m_pMaterial; }

private:
    SParticleMaterial* m_pMaterial;
    uint32_t m_nVertices, m_nIndices, m_nBase = 0;
};

// Keeps what each distortion draw was handed.
class PostDistortRender : public znvtest::RecordingRenderInterface {
public:
    struct Seen {
        SMaterial* screen;
        SParticleMaterial* particle;
        SMatrix4 view;
    };
    std::vector<Seen> seen;
    // Notes the two textures' sources and the view transform in force at this moment, before
    // passing the call on, since later draws may change them. Other materials go straight through.
    bool SetMaterial(SMaterial* material) override
    {
        if (material && material->IsKindOf(SDistortMaterial::StaticClass())) {
            SDistortMaterial* d = static_cast<SDistortMaterial*>(material);
            seen.push_back(Seen{d->m_pScreen, d->m_pParticle, Transform(1)});
        }
        return RecordingRenderInterface::SetMaterial(material);
    }
};

TEST_F(PostRenderTest, DistortionEmittersShiftTheCopiedSceneThroughTheSceneCamera)
{
    znvtest::LogCapture log;
    Level().m_UsePostRender = 1;
    Level().m_UsePostBloom = 1;
    Level().m_UseDOF = 0;
    Level().m_UsePostNoiseEffect = 1;
    SParticleMaterial* material = new SParticleMaterial;
    PostDistortEmitter fan(material, 4, 6), single(material, 3, 3), bare(nullptr, 3, 3);
    SPostEffectDistortBatch& batch = m_Post.GetDistortBatch();
    // An emitter is refused while there are no targets, and further down one without a distortion
    // material is refused too, which leaves two in the batch.
    EXPECT_FALSE(SPostEffectDistortVertexStream::AddEmitter(&batch, &fan, true)) << "no targets yet";
    ASSERT_EQ(m_Post.CreateTargets(64, 32), 1u);
    // Without a facade the frame reports no size: the targets take it, as a resize would.
    m_Post.GetTarget(0).m_nWidth = m_Post.GetTarget(0).m_nHeight = 0;
    ASSERT_TRUE(SPostEffectDistortVertexStream::AddEmitter(&batch, &fan, true));
    ASSERT_TRUE(SPostEffectDistortVertexStream::AddEmitter(&batch, &single, true));
    EXPECT_FALSE(SPostEffectDistortVertexStream::AddEmitter(&batch, &bare, true));
    SViewport viewport;
    // Moved off the origin so that the view matrix is not the identity, and a draw made with no
    // view set would be noticed.
    viewport.m_Camera.SetPosition(SVector3(10, 20, 30));
    viewport.m_Camera.UpdateMatrices();
    PostDistortRender render;
    render.readIndexStreams = true;
    ASSERT_EQ(m_Post.BeginScene(&render), 1u);
    m_Post.EndScene(&render, &viewport);
    // Taken between EndScene and Render, because the read index may move on as the chain is drawn.
    SRenderTargetTexture* scene = &m_Post.GetTarget(int(m_Post.m_ReadIndex));
    m_Post.Render(&render, &viewport);
    ASSERT_EQ(render.seen.size(), 2u);
    for (const PostDistortRender::Seen& s : render.seen) {
        EXPECT_EQ(s.screen, scene);
        EXPECT_EQ(s.particle, material);
        EXPECT_EQ(s.view, viewport.m_Camera.GetViewMatrix());
    }
    const size_t first = render.Find("SetMaterial SDistortMaterial");
    // Six indices make two triangles for the fan and three make one for the single emitter. The
    // second draw comes three log entries after the first material, so nothing but its own
    // material is set between the two.
    EXPECT_EQ(render.log[first + 1], "DrawPrimitive 3 2");
    EXPECT_EQ(render.Find("DrawPrimitive 3 1", first), first + 3);
    EXPECT_LT(first, render.Find("SetMaterial SBloomPostRenderMaterial")) << "drawn into the copy the bloom reads";
    ASSERT_GE(render.firstIndices.size(), 3u);
    EXPECT_EQ(render.firstIndices[1], 0);
    // The second emitter's indices follow the fan's in the shared stream, so its draw starts at
    // index 6.
    EXPECT_EQ(render.firstIndices[2], 6);
    EXPECT_EQ(batch.nCount, 0u);
    // The first frame it bent says so, with the emitters drawn.
    EXPECT_NE(log.Text().find("PostRender Distortion Drawn: 2"), std::string::npos) << log.Text();

    // A level without the noise effect draws no distortion.
    Level().m_UsePostNoiseEffect = 0;
    batch.nCount = 0;
    ASSERT_TRUE(SPostEffectDistortVertexStream::AddEmitter(&batch, &fan, true));
    render.seen.clear();
    ASSERT_EQ(m_Post.BeginScene(&render), 1u);
    m_Post.EndScene(&render, &viewport);
    m_Post.Render(&render, &viewport);
    EXPECT_TRUE(render.seen.empty());
    EXPECT_EQ(batch.nCount, 0u);
    EXPECT_EQ(log.Text().find("PostRender Distortion Drawn"), log.Text().rfind("PostRender Distortion Drawn")) << "said once";
    m_Post.ReleaseTargets();
    material->Release();
}

TEST_F(PostRenderTest, TimedBlurFadesInHoldsAndFadesOut)
{
    // Set by hand because the blur does not advance without targets.
    m_Post.m_TargetsCreated = 1;
    m_Post.SetFuzzyMode(1);
    m_Post.SetFuzzyHoldTime(1.0f);
    m_Post.SetFuzzyFadeIn(1, 0.3f);
    m_Post.SetFuzzyFadeOut(1, 0.3f);
    AdvanceTo(0.15f);
    EXPECT_NEAR(m_Post.m_FuzzyCurStrength, 0.5f, 1e-3f);
    AdvanceTo(0.35f);
    EXPECT_FLOAT_EQ(m_Post.m_FuzzyCurStrength, 1.0f);
    AdvanceTo(1.25f);
    EXPECT_FLOAT_EQ(m_Post.m_FuzzyCurStrength, 1.0f);
    AdvanceTo(1.45f);
    EXPECT_NEAR(m_Post.m_FuzzyCurStrength, 0.5f, 1e-2f);
    EXPECT_EQ(m_Post.m_FuzzyMode, 1u);
    AdvanceTo(1.58f);
    EXPECT_EQ(m_Post.m_FuzzyMode, 1u);
    EXPECT_NEAR(m_Post.m_FuzzyCurStrength, 1.0f / 6.0f, 1e-3f);  // at 1.55 s
    AdvanceTo(1.65f);  // the first update at or after 1.6 s
    EXPECT_EQ(m_Post.m_FuzzyMode, 0u);
    EXPECT_FLOAT_EQ(m_Post.m_FuzzyCurStrength, 0.0f);

    // Without fades: full strength until the hold ends; a new start runs again from 0.
    m_Post.SetFuzzyMode(1);
    m_Post.SetFuzzyFadeIn(0, 0.3f);
    m_Post.SetFuzzyFadeOut(0, 0.3f);
    // The fixture's own clock must restart together with the blur, or AdvanceTo would see its goal
    // as already passed and run no updates. With both fades off their 0.3 seconds do not count, so
    // the blur ends at 1.0.
    m_Time = 0.0f;
    AdvanceTo(0.95f);
    EXPECT_EQ(m_Post.m_FuzzyMode, 1u);
    EXPECT_FLOAT_EQ(m_Post.m_FuzzyCurStrength, 1.0f);
    AdvanceTo(1.05f);
    EXPECT_EQ(m_Post.m_FuzzyMode, 0u);
}

TEST_F(PostRenderTest, ContinuousBlurHoldsFullStrengthAndTheTimedBlurItsTime)
{
    m_Post.m_TargetsCreated = 1;
    m_Post.SetFuzzy(1);
    m_Post.UpdateFuzzy(0.1f);
    EXPECT_FLOAT_EQ(m_Post.m_FuzzyCurStrength, 1.0f);
    m_Post.SetFuzzyMode(1);
    // The continuous blur is still on, so even a five-second step leaves the timed one at its
    // start, with its mode set and no time used up.
    m_Post.UpdateFuzzy(5.0f);
    EXPECT_EQ(m_Post.m_FuzzyMode, 1u);
    EXPECT_FLOAT_EQ(m_Post.m_FuzzyElapsed, 0.0f);
    // Without targets nothing advances.
    m_Post.SetFuzzy(0);
    m_Post.m_TargetsCreated = 0;
    m_Post.UpdateFuzzy(5.0f);
    EXPECT_FLOAT_EQ(m_Post.m_FuzzyElapsed, 0.0f);
}

TEST_F(PostRenderTest, ScreenMatrixMapsPixelsToClipSpace)
{
    // For 200 by 100 pixels, x goes from 0..200 to -1..1 and y from 0..100 to 1..-1. The y axis is
    // turned over because pixel rows count downward while clip space points up.
    const SMatrix4 m = SRenderPostProcessor::ScreenMatrix(200.0f, 100.0f);
    const SVector3 corner = SVector3(0, 0, 0.5f).TransformCoord(m);
    EXPECT_FLOAT_EQ(corner.x, -1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    EXPECT_FLOAT_EQ(corner.z, -0.5f);
    const SVector3 far = SVector3(200, 100, 0).TransformCoord(m);
    EXPECT_FLOAT_EQ(far.x, 1.0f);
    EXPECT_FLOAT_EQ(far.y, -1.0f);
}

}  // namespace
