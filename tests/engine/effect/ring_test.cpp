// Ring emitter without a device: radii by inner mode, ring and band geometry, counts and body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/scene_batch.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/ring_emitter.h"
#include "engine/graphic/special_material.h"
#include "engine/world/emitter_batch.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/post_render.h"
#include "file/archive.h"
#include "tests/engine/effect/effect_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/recording_render_interface.h"

namespace {

// The geometry tests need no device: Render with a null interface works out the counts, and the
// Fill methods then write into plain vectors that the tests measure.
class RingTest : public EffectFixture {
protected:
    // A ring emitter with one live particle of the given size at the origin.
    SRingEmitter* OneRing(float size)
    {
        SRingEmitter* e = Add(new SRingEmitter);
        // Two slots with only one alive: the vertex counts in the tests would double if the dead
        // one were built too.
        e->m_MaxParticles = 2;
        e->Init(2);
        SParticle& p = e->m_Particles[0];
        p.m_Flags = SParticle::FLAG_ALIVE;
        p.m_Size = SVector3(size, size, size);
        p.m_BaseSize = p.m_Size;
        p.m_Life = 1.0f;
        for (float& c : p.m_Color)
            c = 1.0f;
        e->m_nHighWater = 2;  // slot 1 stays dead
        return e;
    }
    std::vector<SStripVertex> Vertices(SRingEmitter* e)
    {
        // Render has to come first, since it settles the vertex count that sizes the buffer below.
        e->Render(nullptr, &m_Viewport);
        std::vector<SStripVertex> v(static_cast<size_t>(e->GetVertexCount()));
        // FillVertices returns the bytes it wrote, which must match the size announced for the
        // buffer.
        EXPECT_EQ(e->FillVertices(v.data()), e->GetVertexDataSize());
        return v;
    }
    // Distance from the y axis. It equals the ring's radius only because the particle sits at the
    // origin and the ring lies flat.
    static float RadiusOf(const SStripVertex& v) { return std::hypot(v.m_Position[0], v.m_Position[2]); }
};

TEST_F(RingTest, DefaultRingIsAnAnnulusAroundTheParticle)
{
    SRingEmitter* e = OneRing(25.0f);
    const std::vector<SStripVertex> v = Vertices(e);
    // Twelve segments need thirteen outer and inner pairs, 26 vertices, as the first pair is
    // repeated at the end. Each segment is two triangles, so 12 * 6 = 72 indices.
    ASSERT_EQ(v.size(), 26u);
    EXPECT_EQ(e->GetIndexCount(), 72);
    // Even vertices lie on the outer edge and odd ones on the inner edge.
    for (size_t k = 0; k < v.size(); k += 2) {
        EXPECT_NEAR(RadiusOf(v[k]), 25.0f, 1e-3f) << k;
        EXPECT_NEAR(RadiusOf(v[k + 1]), 15.0f, 1e-3f) << k;
        EXPECT_EQ(v[k].m_Tex[1], 0.0f);
        EXPECT_EQ(v[k + 1].m_Tex[1], 1.0f);
        EXPECT_EQ(v[k].m_Position[1], 0.0f);
    }
    // The repeated pair exists for its texture coordinate: u reaches 1 there, where sharing the
    // first pair would send it back to 0.
    EXPECT_EQ(v[24].m_Tex[0], 1.0f);  // the closing pair
    std::vector<uint16_t> idx(72);
    // The offset is added to every index, so a ring can sit behind other vertices in a shared
    // buffer. The first segment then uses outer 4 and 6 with inner 5 and 7.
    e->SetIndexOffset(4);
    EXPECT_EQ(e->FillIndices(idx.data()), 1);
    const uint16_t first[6] = {4, 6, 5, 5, 6, 7};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(idx[static_cast<size_t>(k)], first[k]);
    // The last index names the last of the 26 vertices, 25, plus the offset.
    EXPECT_EQ(idx[71], 4 + 25);
}

TEST_F(RingTest, InnerRadiusByMode)
{
    struct Case {
        uint32_t mode;
        float size, inner;
    } cases[] = {{0, 8, 0}, {0, 25, 15}, {1, 10, 7}, {2, 10, 9}, {7, 25, 15}};
    // Mode 0 fits size less 10 with a floor at zero: 25 gives 15, and 8 gives 0 instead of -2. An
    // unknown mode such as 7 falls back to the same rule.
    for (const Case& c : cases) {
        SRingEmitter* e = OneRing(c.size);
        e->m_InnerMode = c.mode;
        EXPECT_NEAR(e->InnerRadius(e->m_Particles[0]), c.inner, 1e-5f) << c.mode << " " << c.size;
    }
}

TEST_F(RingTest, BandsStandAtTheMidRadius)
{
    SRingEmitter* both = OneRing(25.0f);
    both->m_RingShape = 1;
    const std::vector<SStripVertex> v = Vertices(both);
    // Shape 1 writes the flat ring first and the upright band after it, 26 vertices each, so the
    // band starts at vertex 26.
    ASSERT_EQ(v.size(), 52u);
    EXPECT_EQ(both->GetIndexCount(), 144);
    // The band stands midway between the edges, (25 + 15) / 2 = 20, and is as tall as the ring is
    // wide: 10, from 5 down to -5.
    EXPECT_NEAR(RadiusOf(v[26]), 20.0f, 1e-3f);
    EXPECT_NEAR(v[26].m_Position[1], 5.0f, 1e-4f);
    EXPECT_NEAR(v[27].m_Position[1], -5.0f, 1e-4f);

    SRingEmitter* band = OneRing(25.0f);
    // Shape 2 leaves the flat ring out, so the band starts at vertex 0.
    band->m_RingShape = 2;
    const std::vector<SStripVertex> b = Vertices(band);
    ASSERT_EQ(b.size(), 26u);
    EXPECT_NEAR(RadiusOf(b[0]), 20.0f, 1e-3f);
    EXPECT_NEAR(b[0].m_Position[1] - b[1].m_Position[1], 10.0f, 1e-4f);
}

TEST_F(RingTest, FacingTheCameraTurnsTheRingAxisToTheEye)
{
    SRingEmitter* e = OneRing(10.0f);
    // Without this the ring would lie flat, with y at 0 instead of z.
    e->m_FaceCamera = 1;
    // The default camera looks along +z: the ring lies in the x-y plane.
    for (const SStripVertex& v : Vertices(e))
        EXPECT_NEAR(v.m_Position[2], 0.0f, 1e-4f);
}

TEST_F(RingTest, BodyRoundTripsAndSegmentsStayBounded)
{
    SRingEmitter ring;
    ring.m_InnerMode = 2;
    ring.m_Segments = 30;
    ring.m_FaceCamera = 1;
    const std::string bytes = znvtest::BodyBytes(&ring);
    SParticleEmitter plain;
    EXPECT_EQ(bytes.size(), znvtest::BodyBytes(&plain).size() + 28);
    SRingEmitter* read = OneRing(1.0f);
    ASSERT_TRUE(znvtest::ReadBodyBytes(read, bytes, 333));
    EXPECT_EQ(znvtest::BodyBytes(read), bytes);
    SRingEmitter copy;
    EXPECT_EQ(read->Clone(&copy), 1);
    EXPECT_EQ(copy.m_Segments, 30);
    // The count is set straight on the member, so the bound has to hold at render time and not
    // just on reading. Zero and negative counts build nothing; the largest int is cut to
    // MAX_SEGMENTS before (segments + 1) * 2 could overflow.
    for (int32_t segments : {0, -5, 0x7FFFFFFF}) {
        SRingEmitter* e = OneRing(5.0f);
        e->m_Segments = segments;
        e->Render(nullptr, &m_Viewport);
        EXPECT_EQ(e->GetVertexCount(), segments > 0 ? (SRingEmitter::MAX_SEGMENTS + 1) * 2 : 0) << segments;
    }
}

}  // namespace

// While its list collects, a ring goes into the emitter batch instead of drawing; the sky's
// effects collect into the first list.
TEST(RingBatchTest, CollectingListTakesTheRingInsteadOfADraw)
{
    SGetEngineCapabilityTable().m_CurLevel = 1;
    SEffect* effect = new SEffect;
    SRingEmitter* e = new SRingEmitter;
    effect->AddEmitter(e);
    e->Release();
    SParticleMaterial* material = new SParticleMaterial;
    e->SetMaterial(material);
    material->Release();
    e->m_MaxParticles = 1;
    e->Init(1);
    e->m_Particles[0].m_Flags = SParticle::FLAG_ALIVE;
    e->m_Particles[0].m_Size = SVector3(25, 25, 25);
    e->m_nHighWater = 1;
    SViewport viewport;
    SSceneBatches batches;
    SCreateEmitterBatches(batches);
    // The lists are looked up only after the batches have been created.
    SEmitterBatch* map = SGetEmitterBatch(EMITTER_BATCH_MAP);
    SEmitterBatch* other = SGetEmitterBatch(EMITTER_BATCH_OTHER);
    // From here until the batches are rendered, Render files the ring in a list and issues no
    // draw.
    SBeginSceneBatches(batches);
    znvtest::RecordingRenderInterface ri;
    e->Render(&ri, &viewport);
    EXPECT_EQ(ri.Count("DrawPrimitive"), 0u);
    ASSERT_EQ(other->m_Order.size(), 1u);
    EXPECT_EQ(other->m_Order[0]->m_Kind, 4u);
    EXPECT_EQ(other->m_Order[0]->m_VertexCount, 26u);
    EXPECT_EQ(other->m_Order[0]->m_IndexCount, 72u);
    EXPECT_TRUE(map->m_Order.empty());
    // The same emitter now goes to the other list, so each list ends up with one entry.
    effect->SetSkyFlag(1);
    e->Render(&ri, &viewport);
    EXPECT_EQ(map->m_Order.size(), 1u);
    SRenderSceneBatches(batches, &ri, &viewport);
    // One draw for each list, of 72 / 3 = 24 triangles.
    EXPECT_EQ(ri.Count("DrawPrimitive 3 24"), 2u);
    // Not collecting: the ring draws itself.
    ri.Clear();
    e->Render(&ri, &viewport);
    EXPECT_EQ(ri.Count("DrawPrimitive"), 1u);
    SDestroyEmitterBatches(batches);
    effect->Release();
}

// A distorting ring is not drawn by itself: the post-render chain draws its triangles over the
// copied scene with its material.
TEST(RingBatchTest, ADistortingRingIsDrawnByThePostRenderChainOnly)
{
    // The capability table is global and this test edits a level in it, so a full copy is kept and
    // put back at the end.
    const SEngineCapabilityTable saved = SGetEngineCapabilityTable();
    SGetEngineCapabilityTable().m_CurLevel = 1;
    SEngineCapability& level = SGetEngineCapabilityTable().m_Levels[1];
    // Only the noise effect stays on beside post-rendering itself, so bloom and depth of field add
    // no draws to the counts below.
    level.m_UsePostRender = 1;
    level.m_UsePostBloom = 0;
    level.m_UseDOF = 0;
    level.m_UsePostNoiseEffect = 1;
    SEffect* effect = new SEffect;
    SRingEmitter* e = new SRingEmitter;
    effect->AddEmitter(e);
    e->Release();
    SParticleMaterial* material = new SParticleMaterial;
    e->SetMaterial(material);
    material->Release();
    e->m_Distortion = 1;
    e->m_MaxParticles = 1;
    e->Init(1);
    e->m_Particles[0].m_Flags = SParticle::FLAG_ALIVE;
    e->m_Particles[0].m_Size = SVector3(25, 25, 25);
    e->m_nHighWater = 1;
    SViewport viewport;
    znvtest::RecordingRenderInterface ri;
    ri.readIndexStreams = true;
    e->Render(&ri, &viewport);
    // The distortion switch alone keeps the ring from drawing, as no batch is collecting here.
    EXPECT_EQ(ri.Count("DrawPrimitive"), 0u);
    SRenderPostProcessor chain;
    ASSERT_EQ(chain.CreateTargets(64, 64), 1u);
    // Without a facade the frame reports no size: the targets take it, as a resize would.
    chain.GetTarget(0).m_nWidth = chain.GetTarget(0).m_nHeight = 0;
    // The ring has to be in the distort batch before the chain renders, as the chain draws what
    // that batch holds.
    ASSERT_TRUE(SPostEffectDistortVertexStream::AddEmitter(&chain.GetDistortBatch(), e, true));
    ASSERT_EQ(chain.BeginScene(&ri), 1u);
    chain.EndScene(&ri, &viewport);
    chain.Render(&ri, &viewport);
    EXPECT_EQ(ri.Count("SetMaterial SDistortMaterial"), 1u);
    // The ring's 24 triangles appear exactly once, drawn by the chain.
    EXPECT_EQ(ri.Count("DrawPrimitive 3 24"), 1u);
    chain.ReleaseTargets();
    effect->Release();
    SGetEngineCapabilityTable() = saved;
}
