// Drawing emitters without a device: the simple emitter's billboards (corners, tiles, planes,
// indices), the sprite emitter's points, the spark emitter's lines, and the bodies of the three.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/emitter_draw.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/spark_emitter.h"
#include "engine/effect/emitters/sprite_emitter.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "tests/engine/effect/effect_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {

// Feeds hand-set particles to emitters and compares the vertices, indices and saved bodies that
// come out with values worked out here. The fixture fills the slots directly, so a test decides
// position, size, age and colour without spawning; the spawn tests call SpawnParticle on one slot
// instead. The drawing tests call Render with a null device first, and after that read the counts
// and fill a buffer of that size. A setting that Init works from, such as the spark segment ends,
// needs another Init after it is changed.
class BillboardTest : public EffectFixture {
protected:
    // An emitter of kind T owned by the effect, started with `slots` slots of which every one
    // holds a live particle at the origin with size 1, colour white and life 1.
    template <class T>
    T* Started(int slots)
    {
        T* e = new T;
        e->m_MaxParticles = slots;
        m_Effect->AddEmitter(e);
        // The effect holds its own reference after AddEmitter, so the one from new is given up
        // here. The returned pointer is borrowed: it lasts as long as the effect keeps the
        // emitter, and a test must not release it.
        e->Release();
        // Init has to come before the loop, which indexes m_Particles up to slots - 1.
        e->Init(slots);
        for (int i = 0; i < slots; ++i) {
            SParticle& p = e->m_Particles[static_cast<size_t>(i)];
            p.m_Flags = SParticle::FLAG_ALIVE;
            p.m_Size = SVector3(1, 1, 1);
            p.m_Life = 1.0f;
            // With -1 the tile follows from the particle's age, which the tile tests rely on. A
            // spawn with m_RandomTile set stores a fixed frame here instead.
            p.m_AtlasFrame = -1;
            for (float& c : p.m_Color)
                c = 1.0f;
        }
        // The slots were filled without SpawnParticle, so the mark that bounds the slots in use is
        // raised by hand too.
        e->m_nHighWater = slots;
        return e;
    }
};

// Renders first and sizes the buffer from the count that gives, then checks that the fill reports
// exactly that many bytes. Four vertices belong to one quad, so particle i starts at vertex 4 * i
// while there is a single plane.
std::vector<SSimpleVertex> SimpleVertices(SSimpleEmitter* e, SViewport* viewport)
{
    e->Render(nullptr, viewport);
    std::vector<SSimpleVertex> v(static_cast<size_t>(e->GetVertexCount()));
    EXPECT_EQ(e->FillVertices(v.data()), static_cast<int>(v.size() * sizeof(SSimpleVertex)));
    return v;
}

SVector3 CornerOf(const SSimpleVertex& v) { return SVector3(v.m_Corner[0], v.m_Corner[1], v.m_Corner[2]); }

// The size is a half extent: a size of 2 by 3 gives a quad 4 wide and 6 high. The corners come in
// the order bottom left, bottom right, top left, top right.
TEST_F(BillboardTest, CameraFacingQuadSpansTheParticleSizeAroundItsCentre)
{
    SSimpleEmitter* e = Started<SSimpleEmitter>(1);
    SParticle& p = e->m_Particles[0];
    p.m_Position = SVector3(10, 20, 30);
    p.m_Size = SVector3(2, 3, 1);
    // The camera turned a quarter about y: right is -z, up stays y.
    m_Viewport.m_Camera.SetOrientation(SQuaternion(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    const SVector3 cr = m_Viewport.m_Camera.GetOrientation(0) * SVector3(1, 0, 0);
    const SVector3 cu(0, 1, 0);
    const std::vector<SSimpleVertex> v = SimpleVertices(e, &m_Viewport);
    ASSERT_EQ(v.size(), 4u);
    const SVector3 c = p.m_Position;
    // With the centre at (10, 20, 30) and right along -z, vertex 0 is (10, 17, 32) and vertex 3 is
    // (10, 23, 28).
    const SVector3 want[4] = {c - cr * 2 - cu * 3, c + cr * 2 - cu * 3, c - cr * 2 + cu * 3, c + cr * 2 + cu * 3};
    // v is 1 along the lower edge and 0 along the upper one, so the top of the texture is at the
    // top of the quad.
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR((CornerOf(v[k]) - want[k]).Length(), 0.0f, 1e-4f) << k;
        EXPECT_EQ(v[k].m_Tex0[0], uv[k][0]) << k;
        EXPECT_EQ(v[k].m_Tex0[1], uv[k][1]) << k;
        // The effect sits at the origin unrotated: the matrix rows are the identity.
        EXPECT_EQ(std::memcmp(v[k].m_Rows, SMatrix4().m, sizeof(v[k].m_Rows)), 0);
    }
}

TEST_F(BillboardTest, ColourBytesAreTruncatedRedFirst)
{
    // 0.5 * 255 is 127.5, which truncates to 0x7F; rounding would give 0x80 and fail the check
    // below.
    const float half[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    const uint32_t packed = SPackVertexColour(half);
    uint8_t bytes[4];
    std::memcpy(bytes, &packed, 4);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x7F);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
    // Out-of-range channels stay within their byte.
    const float wild[4] = {2.0f, -1.0f, 0.999f, 0.0f};
    // Red 2.0 is held at 0xFF, green -1.0 at 0, and blue 0.999 * 255 = 254.7 truncates to 0xFE.
    // Red is the lowest byte of the word, hence 0x00FE00FF.
    EXPECT_EQ(SPackVertexColour(wild), 0x00FE00FFu);

    SSimpleEmitter* e = Started<SSimpleEmitter>(1);
    std::memcpy(e->m_Particles[0].m_Color, half, sizeof(half));
    EXPECT_EQ(SimpleVertices(e, &m_Viewport)[0].m_Colour, packed);
}

TEST_F(BillboardTest, PlanesMultiplyVerticesAndIndices)
{
    SSimpleEmitter* e = Started<SSimpleEmitter>(10);
    // A segment count of 2 gives three quads to a particle: 10 * 3 * 4 = 120 vertices and 10 * 3 *
    // 6 = 180 indices of two bytes.
    e->m_SegmentCount = 2;
    e->Render(nullptr, &m_Viewport);
    EXPECT_EQ(e->GetVertexCount(), 120);
    EXPECT_EQ(e->GetIndexCount(), 180);
    EXPECT_EQ(e->GetIndexDataSize(), 360);
    EXPECT_EQ(e->GetVertexDataSize(), 120 * 96);
    // Three quads 60 degrees apart about the height axis.
    const std::vector<SSimpleVertex> v = SimpleVertices(e, &m_Viewport);
    // These are the lower edges of the first particle's three quads, which start at vertices 0, 4
    // and 8.
    const SVector3 b0 = CornerOf(v[1]) - CornerOf(v[0]);
    const SVector3 b1 = CornerOf(v[5]) - CornerOf(v[4]);
    const SVector3 b2 = CornerOf(v[9]) - CornerOf(v[8]);
    EXPECT_NEAR(std::acos(b0.Dot(b1) / (b0.Length() * b1.Length())), 3.14f / 3, 1e-3f);
    // The angle is built from 3.14, not from pi. Two thirds of pi is 2.09440 against 2.09333 here,
    // a gap of 0.00106 that is just over the tolerance, so a change to exact pi fails this line.
    EXPECT_NEAR(std::acos(b0.Dot(b2) / (b0.Length() * b2.Length())), 2 * 3.14f / 3, 1e-3f);

    std::vector<uint16_t> idx(180);
    // The offset serves a single fill and must be set again before the next one that needs it.
    // Indices are 16 bits wide, so offset plus vertex count has to stay within 65536.
    e->SetIndexOffset(100);
    EXPECT_EQ(e->FillIndices(idx.data()), 1);
    // Two triangles, 0 2 1 and 1 2 3, share the edge between vertices 1 and 2.
    const uint16_t first[6] = {100, 102, 101, 101, 102, 103};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(idx[k], first[k]);
    EXPECT_EQ(idx[179], 100 + 119);
    e->FillIndices(idx.data());  // the offset was used up
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[179], 119);
}

// The frame is the whole part of age * loops / life, taken as a phase within one loop, times the
// 16 tiles. At age 0.9 with four loops that is 3.6, so phase 0.6 and 0.6 * 16 = 9.6, frame 9.
TEST_F(BillboardTest, TileOrderAndPlayOnce)
{
    struct Case {
        // Order 0 counts down the columns and order 1 along the rows. In a 4 by 4 atlas frame 6 is
        // 6 / 4 = 1 and 6 % 4 = 2, read as column and row in order 0 and as row and column in
        // order 1.
        uint32_t order, playOnce;
        int32_t loops;
        // The first three ages lie half a frame past a frame's start, so float rounding cannot tip
        // them into a neighbouring tile.
        float age;  // life 1
        float uA, vA;
    } cases[] = {
        {0, 0, 1, 6.5f / 16, 0.25f, 0.5f},   // frame 6: column 1, row 2
        {1, 0, 1, 6.5f / 16, 0.5f, 0.25f},   // frame 6: column 2, row 1
        {1, 0, 1, 5.5f / 16, 0.25f, 0.25f},  // frame 5 is the same in both orders
        {1, 1, 4, 0.245f, 0.75f, 0.75f},     // 4 t / L = 0.98: tile 15
        {1, 1, 4, 0.9f, 0.75f, 0.75f},       // held at tile 15 for the rest of the life
        {1, 0, 4, 0.9f, 0.25f, 0.5f},        // without PlayOnce the loops go on: phase 0.6, frame 9
    };
    for (const Case& c : cases) {
        SSimpleEmitter* e = Started<SSimpleEmitter>(1);
        e->m_AtlasColumns = 4;
        e->m_AtlasRows = 4;
        e->m_TileOrder = c.order;
        e->m_PlayOnce = c.playOnce;
        e->m_FrameLoops = c.loops;
        e->m_Particles[0].m_Age = c.age;
        const std::vector<SSimpleVertex> v = SimpleVertices(e, &m_Viewport);
        // Vertex 2 carries (uA, vA).
        EXPECT_FLOAT_EQ(v[2].m_Tex0[0], c.uA) << c.order << " " << c.age;
        EXPECT_FLOAT_EQ(v[2].m_Tex0[1], c.vA) << c.order << " " << c.age;
    }
}

TEST_F(BillboardTest, ZeroLifeShowsTheWholeTextureAndZeroLoopsBecomeOne)
{
    SSimpleEmitter* e = Started<SSimpleEmitter>(2);
    e->m_AtlasColumns = 4;
    e->m_AtlasRows = 4;
    // A life of zero leaves no age to life ratio to pick a tile by, so this quad spans the full 0
    // to 1 range in spite of the 4 by 4 atlas.
    e->m_Particles[0].m_Life = 0.0f;
    e->m_Particles[1].m_Age = 0.5f;
    const std::vector<SSimpleVertex> v = SimpleVertices(e, &m_Viewport);
    EXPECT_EQ(v[3].m_Tex0[0], 1.0f);
    EXPECT_EQ(v[3].m_Tex0[1], 0.0f);
    EXPECT_EQ(e->m_FrameLoops, 1);
    // Vertex 6 is the third corner of the second particle. Its age gives 0.5 * 16 = frame 8, and
    // column 0, row 2 also shows that a fresh emitter counts along the rows.
    EXPECT_FLOAT_EQ(v[6].m_Tex0[0], 0.0f);  // frame 8: column 0, row 2
    EXPECT_FLOAT_EQ(v[6].m_Tex0[1], 0.5f);
}

TEST_F(BillboardTest, FacingAxisIsNormalisedAtInitOnly)
{
    SSimpleEmitter* e = Started<SSimpleEmitter>(1);
    EXPECT_EQ(e->m_FacingAxisNorm, SVector3(0, 1, 0));
    SSimpleEmitter other;
    other.m_FacingAxis = SVector3(0, 0, 0);
    const std::string bytes = znvtest::BodyBytes(&other);
    // Reading a body replaces the raw axis but leaves the normalised copy as the last Init made
    // it, so a reader of m_FacingAxisNorm sees the old axis until Init runs again.
    ASSERT_TRUE(znvtest::ReadBodyBytes(e, bytes, 333));
    EXPECT_EQ(e->m_FacingAxis, SVector3(0, 0, 0));
    EXPECT_EQ(e->m_FacingAxisNorm, SVector3(0, 1, 0));
    e->Init(1);
    // A zero axis comes out as zero, not as the NaN that a division by its length would give.
    EXPECT_EQ(e->m_FacingAxisNorm, SVector3(0, 0, 0));
}

TEST_F(BillboardTest, CompactFillIsTheStreamFillInWorldSpace)
{
    m_Effect->SetPosition(SVector3(100, 0, 0));
    SSimpleEmitter* e = Started<SSimpleEmitter>(1);
    e->m_LocalSpace = 1;
    e->m_Particles[0].m_Position = SVector3(1, 2, 3);
    const std::vector<SSimpleVertex> v = SimpleVertices(e, &m_Viewport);
    SCompactVertex compact[4];
    // Four vertices of 24 bytes. Unlike the stream vertex they carry no matrix rows, so the
    // effect's offset of 100 has to be in the position already.
    EXPECT_EQ(SParticleEmitter::FillDistortVertices(e, compact), 96);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(compact[k].m_Position[0], v[k].m_Corner[0] + 100, 1e-4f);
        EXPECT_NEAR(compact[k].m_Position[1], v[k].m_Corner[1], 1e-4f);
        EXPECT_EQ(v[k].m_Rows[12], 100.0f);  // translation row
    }
}

TEST_F(BillboardTest, SpawnDrawsTheAxisAndTheTile)
{
    SSimpleEmitter* e = Started<SSimpleEmitter>(4);
    e->m_RandomAxis = 1;
    // Equal ends leave the draw no choice: the axis is (3, 0, 4), whose length of 5 makes it (0.6,
    // 0, 0.8) once normalised. The frame range from 5 to 5 works the same way.
    e->m_AxisRange = SRangeVector(SValuePair(3, 3), SValuePair(0, 0), SValuePair(4, 4));
    e->m_RandomTile = 1;
    e->m_FirstFrame = 5;
    e->m_LastFrame = 5;
    e->SpawnParticle(2, 0.0f, 0, 0, SVector3(0, 0, 0));
    const SParticle& p = e->m_Particles[2];
    EXPECT_NEAR(p.m_KindValues[0], 0.6f, 1e-6f);
    EXPECT_NEAR(p.m_KindValues[2], 0.8f, 1e-6f);
    EXPECT_EQ(p.m_AtlasFrame, 5);
}

TEST_F(BillboardTest, KindBodiesRoundTripAndClone)
{
    SSimpleEmitter simple;
    // The values set here are meant to survive the trip through a body; a field left out of the
    // reading or the cloning would show as a difference in the bytes.
    simple.m_FacingMode = 7;
    simple.m_AxisRange.z = SValuePair(-1, 2);
    simple.m_PivotY = 0.25f;
    simple.m_FitToRect = 1;
    simple.m_ReverseAnim = 1;
    SSpriteEmitter sprite;
    sprite.m_PointFlag = 0;
    sprite.m_PointParams[5] = 9.0f;
    SSparkEmitter spark;
    spark.m_SegmentsMax = 7.9f;
    spark.m_StepMin = 0.05f;
    SGraphicObject* sources[] = {&simple, &sprite, &spark};
    for (SGraphicObject* source : sources) {
        const std::string bytes = znvtest::BodyBytes(source);
        SObject* copy = SCRuntime::CreateObjectByName(source->GetClass()->m_pszClassName);
        SGraphicObject* read = static_cast<SGraphicObject*>(copy);
        ASSERT_TRUE(znvtest::ReadBodyBytes(read, bytes, 333)) << source->GetClass()->m_pszClassName;
        EXPECT_EQ(znvtest::BodyBytes(read), bytes);
        SGraphicObject* clone = static_cast<SGraphicObject*>(SCRuntime::CreateObjectByName(read->GetClass()->m_pszClassName));
        EXPECT_EQ(read->Clone(clone), 1);
        EXPECT_EQ(znvtest::BodyBytes(clone), bytes);
        // A short body is refused.
        SGraphicObject* cut = static_cast<SGraphicObject*>(SCRuntime::CreateObjectByName(read->GetClass()->m_pszClassName));
        // Two bytes short cuts the last four-byte field in half.
        EXPECT_FALSE(znvtest::ReadBodyBytes(cut, bytes.substr(0, bytes.size() - 2), 333));
        cut->Release();
        clone->Release();
        read->Release();
    }
    // The simple part is 80 bytes with m_FitToRect last; the sprite part 28; the spark part 24.
    const size_t base = znvtest::BodyBytes(static_cast<SParticleEmitter*>(&simple)).size();
    SParticleEmitter plain;
    const size_t plainSize = znvtest::BodyBytes(&plain).size();
    EXPECT_EQ(base, plainSize + 80);
    EXPECT_EQ(znvtest::BodyBytes(&simple).substr(plainSize + 76), znvtest::Le32(1));
    EXPECT_EQ(znvtest::BodyBytes(&sprite).size(), plainSize + 28);
    EXPECT_EQ(znvtest::BodyBytes(&spark).size(), plainSize + 24);
    // Cloning into another kind copies nothing of the kind's own.
    SSpriteEmitter other;
    EXPECT_EQ(simple.Clone(&other), 0);
}

TEST_F(BillboardTest, SpritesWriteOnePointPerLiveParticle)
{
    SSpriteEmitter* e = Started<SSpriteEmitter>(10);
    // Dead slots at the front, in the middle and at the very end leave seven points of 20 bytes.
    // They are packed in slot order without gaps, so slot 2 becomes vertex 1.
    for (int dead : {1, 4, 9})
        e->m_Particles[static_cast<size_t>(dead)].m_Flags = 0;
    for (int i = 0; i < 10; ++i)
        e->m_Particles[static_cast<size_t>(i)].m_Position = SVector3(static_cast<float>(i), 0, 0);
    e->m_Particles[2].m_Size.x = 7.0f;
    e->Render(nullptr, &m_Viewport);
    EXPECT_EQ(e->GetVertexCount(), 7);
    EXPECT_EQ(e->GetVertexDataSize(), 140);
    SSpriteVertex v[7];
    EXPECT_EQ(e->FillVertices(v), 140);
    const float xs[7] = {0, 2, 3, 5, 6, 7, 8};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(v[k].m_Position[0], xs[k]) << k;
    EXPECT_EQ(v[1].m_Size, 7.0f);
    SVertexComponent comps[8];
    EXPECT_EQ(e->GetVertexComponents(comps), 3);
    EXPECT_EQ(comps[2].m_nUsage, 4u);
}

TEST_F(BillboardTest, SparkSegmentsFollowTheBallisticPath)
{
    // The count is the larger end cut to a whole number, at least 2 and at most MAX_SEGMENTS: 1.5
    // cuts to 1 and is raised to 2. 1e30 does not fit an int32_t, so the cap must come before the
    // conversion.
    struct Case {
        float min, max;
        int32_t segments;
    } cases[] = {{7.9f, 7.9f, 7}, {1.5f, 1.5f, 2}, {3.0f, 6.5f, 6}, {1e30f, 0, SSparkEmitter::MAX_SEGMENTS}};
    for (const Case& c : cases) {
        SSparkEmitter* e = Started<SSparkEmitter>(1);
        e->m_SegmentsMin = c.min;
        e->m_SegmentsMax = c.max;
        e->Init(1);
        EXPECT_EQ(e->m_Segments, c.segments) << c.min;
    }

    SSparkEmitter* e = Started<SSparkEmitter>(2);
    e->m_SegmentsMin = e->m_SegmentsMax = 4;
    // Init picks up the new segment ends. It runs after Started filled the slots, so flags, ages
    // and the high-water mark are set again below.
    e->Init(2);
    for (int i = 0; i < 2; ++i) {
        SParticle& p = e->m_Particles[static_cast<size_t>(i)];
        p.m_Flags = SParticle::FLAG_ALIVE;
        p.m_Age = i == 0 ? 0.0f : 2.0f;
        e->m_Sparks[static_cast<size_t>(i)].m_fStep = 0.25f;
        e->m_Sparks[static_cast<size_t>(i)].m_StartPosition = SVector3(5, 0, 0);
        e->m_Sparks[static_cast<size_t>(i)].m_StartVelocity = SVector3(0, 10, 0);
    }
    e->m_nHighWater = 2;
    e->Render(nullptr, &m_Viewport);
    // Two particles with four segments of two ends each.
    ASSERT_EQ(e->GetVertexCount(), 16);
    std::vector<SStripVertex> v(16);
    EXPECT_EQ(e->FillVertices(v.data()), 16 * 24);
    // Age 0: every line collapses onto the spawn point.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(v[k].m_Position[0], 5.0f);
        EXPECT_EQ(v[k].m_Position[1], 0.0f);
    }
    // Age 2 without acceleration: a straight line of |v| K step = 10 from y 20 down to 10.
    EXPECT_FLOAT_EQ(v[8].m_Position[1], 20.0f);
    // The path is sampled back in time: four steps of 0.25 s from age 2 reach age 1, where y is
    // 10. For the particle of age 0 the same steps would fall before its spawn, and they stay at
    // the spawn point.
    EXPECT_FLOAT_EQ(v[15].m_Position[1], 10.0f);
    EXPECT_EQ(v[8].m_Tex[0], 0.0f);
    EXPECT_EQ(v[9].m_Tex[0], 1.0f);
    // The second coordinate is the segment's number over the count, 3 / 4 for the last segment, so
    // it does not reach 1 at the tail.
    EXPECT_FLOAT_EQ(v[15].m_Tex[1], 0.75f);
}

TEST_F(BillboardTest, SparkSpawnKeepsWhereAndHowFastTheParticleStarted)
{
    SSparkEmitter* e = Started<SSparkEmitter>(3);
    e->m_VelocityRange = SRangeVector(SValuePair(0, 0), SValuePair(4, 4), SValuePair(0, 0));
    e->m_StepMin = 0.1f;
    e->m_StepMax = 0.3f;
    e->SpawnParticle(1, 0.0f, 0, 0, SVector3(0, 0, 0));
    // Spark records share the slot index of the particles, so slot 1 is compared with particle 1.
    const SParticleSparkData& r = e->m_Sparks[1];
    EXPECT_EQ(r.m_StartVelocity, e->m_Particles[1].m_Velocity);
    EXPECT_EQ(r.m_StartPosition, e->m_Particles[1].m_Position);
    EXPECT_GE(r.m_fStep, 0.1f);
    EXPECT_LE(r.m_fStep, 0.3f);
}

}  // namespace
