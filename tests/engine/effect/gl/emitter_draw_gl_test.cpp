// Emitters drawn alone through the OpenGL ES 2 device on Mesa.
#include <gtest/gtest.h>

#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/beam_emitter.h"
#include "engine/effect/emitters/mesh_emitter.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/spark_emitter.h"
#include "engine/effect/emitters/trail_emitter.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/texture.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/static_mesh.h"
#include "tests/engine/effect/gl/effect_gl_fixture.h"

namespace {

// Draws one emitter kind at a time and judges the result by reading pixels back from the black
// 960x640 frame. The Emitter template puts the emitter in the fixture's effect and writes its
// particles by hand, so the picture does not depend on emission. A test then adjusts the emitter,
// calls Draw and checks regions or single pixels. The spark, trail and beam tests call Init a
// second time after changing settings, and write the particle state they rely on after that call.
class EmitterGlTest : public effectgltest::EffectGlFixture {
protected:
    // An emitter of kind T in the effect with `count` live white particles at the given positions
    // (clip space: the view and projection are the identity).
    template <class T>
    T* Emitter(const std::vector<SVector3>& positions)
    {
        // The capacity is set before Init, which makes the slots that the loop below fills by
        // index.
        T* e = new T;
        const int n = static_cast<int>(positions.size());
        e->m_MaxParticles = n;
        e->SetMaterial(m_Material);
        m_Effect->AddEmitter(e);
        // The effect keeps the emitter from here on, so the returned pointer stays usable until
        // TearDown releases the effect.
        e->Release();
        e->Init(n);
        for (int i = 0; i < n; ++i) {
            SParticle& p = e->m_Particles[static_cast<size_t>(i)];
            p.m_Flags = SParticle::FLAG_ALIVE;
            p.m_Position = positions[static_cast<size_t>(i)];
            p.m_Size = SVector3(0.1f, 0.1f, 0.1f);
            p.m_Life = 1.0f;
            p.m_AtlasFrame = -1;
            for (float& c : p.m_Color)
                c = 1.0f;
        }
        // One past the last used slot: with particles in slots 0 and 1 this is 2.
        e->m_nHighWater = n;
        return e;
    }


    // Counts the pixels with any colour in a rectangle whose right and bottom edges are excluded,
    // so a fully lit one gives (x1 - x0) * (y1 - y0). Alpha is the low byte and is shifted out, so
    // opaque black counts as dark.
    static int Lit(const plat::Frame& frame, int x0, int y0, int x1, int y1)
    {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((frame.PixelRGBA(x, y) >> 8) != 0)
                    ++lit;
        return lit;
    }

};

TEST_F(EmitterGlTest, SimpleEmitterParticlesShowOnTheBackground)
{
    Emitter<SSimpleEmitter>({SVector3(-0.5f, 0, 0.5f), SVector3(0.5f, 0, 0.5f)});
    const plat::Frame frame = Draw();
    ASSERT_GT(frame.width, 0) << m_Log.GetString();
    // Each quad spans 0.2 of clip space around its particle: 96 x 64 pixels of the 960 x 640 frame.
    const int left = Lit(frame, 240 - 30, 320 - 20, 240 + 30, 320 + 20);
    const int right = Lit(frame, 720 - 30, 320 - 20, 720 + 30, 320 + 20);
    // Clip x -0.5 falls on column 240 and 0.5 on column 720. The 60 x 40 probe lies wholly inside
    // the 96 x 64 quad, so an exact count is expected.
    EXPECT_EQ(left, 60 * 40) << m_Log.GetString();
    EXPECT_EQ(right, 60 * 40);
    // Between and around them the background stays.
    EXPECT_EQ(Lit(frame, 300, 0, 660, 640), 0);
    // The quads reach from row 288 to row 352, well below this region.
    EXPECT_EQ(Lit(frame, 0, 0, 960, 200), 0);
}

TEST_F(EmitterGlTest, SparkLinesShowOnTheBackground)
{
    SSparkEmitter* e = Emitter<SSparkEmitter>({SVector3(0, 0, 0.5f)});
    e->m_SegmentsMin = e->m_SegmentsMax = 4;
    // Init runs again now that the segment count is fixed at four. The live flag, the age and the
    // high-water mark follow it, so they hold whatever Init does to the pool.
    e->Init(1);
    e->m_Particles[0].m_Flags = SParticle::FLAG_ALIVE;
    e->m_Particles[0].m_Age = 1.0f;
    e->m_nHighWater = 1;
    e->m_Sparks[0].m_fStep = 0.25f;
    e->m_Sparks[0].m_StartPosition = SVector3(-0.5f, 0, 0.5f);
    // Four steps of 0.25 at speed 1 cover one unit, from x -0.5 to 0.5.
    e->m_Sparks[0].m_StartVelocity = SVector3(1, 0, 0);
    const plat::Frame frame = Draw();
    // A horizontal line from x -0.5 to 0.5 across the middle row.
    EXPECT_GT(Lit(frame, 300, 310, 660, 330), 300) << m_Log.GetString();
    EXPECT_EQ(Lit(frame, 0, 0, 960, 300), 0);
}

TEST_F(EmitterGlTest, TrailStripShowsOnTheBackground)
{
    STrailEmitter* e = Emitter<STrailEmitter>({SVector3(-0.5f, 0, 0.5f)});
    e->m_Spacing = 0.25f;
    e->m_PointLife = 0.0f;
    e->Init(1);
    e->m_Life = SValuePair(10, 10);
    e->m_SizeRange = SRangeVector(0.1f);
    // Spawning may draw size and colour from the emitter's ranges, so both are overwritten below.
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    e->m_nHighWater = 1;
    SParticle& p = e->m_Particles[0];
    p.m_Size = SVector3(0.1f, 0.1f, 0.1f);
    for (float& c : p.m_Color)
        c = 1.0f;
    // Each step moves the head by exactly m_Spacing: -0.5, -0.25, 0, 0.25, 0.5.
    for (int step = 0; step <= 4; ++step) {
        p.m_Position = SVector3(-0.5f + 0.25f * static_cast<float>(step), 0, 0.5f);
        e->Breathe(0.0f, 0);
    }
    // Draw uses identity transforms, so this does not shift the picture; the camera reaches the
    // emitter through the viewport given to Render.
    m_Viewport.m_Camera.SetPosition(SVector3(0, 0, -10));
    const plat::Frame frame = Draw();
    // A band along the middle from x -0.5 to 0.5.
    EXPECT_GT(Lit(frame, 300, 300, 660, 340), 1000) << m_Log.GetString();
    // Row 250 is clip y of about 0.22, so a band much wider than its size would light pixels here.
    EXPECT_EQ(Lit(frame, 0, 0, 960, 250), 0);
}

TEST_F(EmitterGlTest, VertexColoursKeepRedAndBlueApart)
{
    // A red particle on the left, a blue one on the right.
    SSimpleEmitter* e = Emitter<SSimpleEmitter>({SVector3(-0.5f, 0, 0.5f), SVector3(0.5f, 0, 0.5f)});
    const float colours[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            e->m_Particles[static_cast<size_t>(i)].m_Color[c] = colours[i][c];
    const plat::Frame frame = Draw();
    const uint32_t left = frame.PixelRGBA(240, 320), right = frame.PixelRGBA(720, 320);
    // Red is the top byte and blue the one above alpha. Swapped channels would fail both the
    // bright check and the zero check.
    EXPECT_GT(left >> 24, 0xC0u) << std::hex << left;
    EXPECT_EQ((left >> 8) & 0xFF, 0u) << std::hex << left;
    EXPECT_EQ(right >> 24, 0u) << std::hex << right;
    EXPECT_GT((right >> 8) & 0xFF, 0xC0u) << std::hex << right;
}

TEST_F(EmitterGlTest, BeamStripShowsOnTheBackground)
{
    SBeamEmitter* e = Emitter<SBeamEmitter>({SVector3(-0.5f, 0, 0.5f)});
    // Both ends of each pair are equal, so nothing is random: the beam runs from the offset at x
    // -0.5 by one unit to 0.5, and zero noise and jitter keep it straight.
    e->m_TargetRange = SRangeVector(SValuePair(1, 1), SValuePair(0, 0), SValuePair(0, 0));
    e->m_NoiseRange = SRangeVector(0.0f);
    e->m_JitterRange = SRangeVector(0.0f);
    e->m_VelocityRange = SRangeVector(0.0f);
    e->m_Offset = SVector3(-0.5f, 0, 0.5f);
    e->Init(1);
    e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
    e->m_nHighWater = 1;
    SParticle& p = e->m_Particles[0];
    p.m_Size = SVector3(0.1f, 0.1f, 0.1f);
    for (float& c : p.m_Color)
        c = 1.0f;
    m_Viewport.m_Camera.SetPosition(SVector3(0, 0, -10));
    const plat::Frame frame = Draw();
    // A band across the middle from x -0.5 to 0.5.
    EXPECT_GT(Lit(frame, 300, 300, 660, 340), 1000) << m_Log.GetString();
    EXPECT_EQ(Lit(frame, 0, 0, 960, 250), 0);
}

TEST_F(EmitterGlTest, MeshCopiesShowOnTheBackground)
{
    // A quad of 0.2 by 0.2 around its origin, one section of two triangles.
    SStaticMesh* mesh = new SStaticMesh;
    const float corners[4][2] = {{-0.1f, -0.1f}, {0.1f, -0.1f}, {-0.1f, 0.1f}, {0.1f, 0.1f}};
    for (const auto& c : corners) {
        mesh->m_VertexStream.GetArray().push_back({c[0], c[1], 0, 0, 0, -1});
        // All corners sample the middle of the white texture, leaving the colour to the particle.
        mesh->m_UVStreams[0].GetArray().push_back({0.5f, 0.5f});
    }
    for (uint16_t i : {0, 2, 1, 1, 2, 3})
        mesh->m_IndexStream.AddIndex(i);
    mesh->m_Sections.push_back({0, 0, 4, 2});
    mesh->m_BoundingBox.SetExtents(SVector3(-0.1f, -0.1f, 0), SVector3(0.1f, 0.1f, 0));
    mesh->SetLoaded(true);
    SMeshEmitter* e = Emitter<SMeshEmitter>({SVector3(-0.5f, 0, 0.5f), SVector3(0.5f, 0, 0.5f)});
    e->SetParticleMesh(mesh);
    mesh->Release();
    // Size scales the mesh here: the 0.1 set by Emitter would shrink the 0.2 quad to 0.02, while 1
    // gives the same 96 x 64 pixels as a simple particle.
    for (SParticle& p : e->m_Particles)
        p.m_Size = SVector3(1, 1, 1);
    const plat::Frame frame = Draw();
    ASSERT_GT(frame.width, 0) << m_Log.GetString();
    EXPECT_EQ(Lit(frame, 240 - 30, 320 - 20, 240 + 30, 320 + 20), 60 * 40) << m_Log.GetString();
    EXPECT_EQ(Lit(frame, 720 - 30, 320 - 20, 720 + 30, 320 + 20), 60 * 40);
    EXPECT_EQ(Lit(frame, 300, 0, 660, 640), 0);
}

}  // namespace
