// Strip emitters without a device: trails (ring size, pinning, expiry, strip vertices and
// indices), trace ribbons (laying by particle time, strips around the path, ageing) and ribbons
// (samples, fading, bone fallback), with their bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/ribbon_emitter.h"
#include "engine/effect/emitters/trace_ribbon_emitter.h"
#include "engine/effect/emitters/trail_emitter.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "tests/engine/effect/effect_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {

// Checks strip emitters by placing a particle or its path points, stepping the emitter, and
// reading back the points, vertices and indices. Trails are stepped with Breathe after the
// particle is moved by hand; trace ribbons and ribbons are stepped with Update, or trace points
// are pushed in directly. Render works with a null device here and settles the vertex and index
// counts, so it comes before the counts are read and the buffers filled. Fields that Init clamps
// or copies are set before it runs. A derived fixture swaps in fake bones, so ribbons need no real
// skeleton.
class StripTest : public EffectFixture {
protected:
    // A trail emitter with one particle spawned at the origin.
    STrailEmitter* OneTrail(int32_t pointsPerTrail = 30)
    {
        STrailEmitter* e = Add(new STrailEmitter);
        e->m_MaxParticles = 1;
        // A rate of 0 keeps the emitter from adding particles of its own beside the one spawned
        // below.
        e->m_Rate = 0.0f;
        e->m_PointsPerTrail = pointsPerTrail;
        // Init clamps the points per trail and sizes the ring from them, so the count must be set
        // before this call.
        e->Init(1);
        e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
        e->m_nHighWater = 1;
        return e;
    }
};

TEST_F(StripTest, TrailRingHoldsAtLeastTwoPoints)
{
    // 0 and 1 are raised to 2, while 2 and 7 are kept. With a single trail the total equals the
    // ring size.
    for (int32_t p : {0, 1, 2, 7}) {
        STrailEmitter* e = OneTrail(p);
        EXPECT_EQ(e->m_PointsPerTrail, p < 2 ? 2 : p);
        EXPECT_EQ(e->m_TotalPoints, p < 2 ? 2 : p);
        ASSERT_NE(e->Trail(0), nullptr);
        // A new trail already holds two points, the pinned one at index 0 and the head at index 1,
        // so it can form a strip from the start.
        EXPECT_EQ(e->Trail(0)->m_Count, 2);
        EXPECT_EQ(e->Trail(0)->m_Head, 1);
    }
    // A count the file makes huge stays within the bounds.
    STrailEmitter* big = OneTrail(0x7FFFFFFF);
    EXPECT_EQ(big->m_nRing, static_cast<int32_t>(STrailEmitter::MAX_POINTS_PER_TRAIL));
}

TEST_F(StripTest, TrailPinsPointsAtItsSpacing)
{
    struct Case {
        float move;
        // The default spacing is 2, and a move lays one point per whole spacing on top of the
        // first two: 1.5 lays none, 2 lays one, 4 lays two, and 7 lays three (at 2, 4 and 6) with
        // the head at 7, which makes 5.
        int countAfter;
    } cases[] = {{1.5f, 2}, {2.0f, 3}, {4.0f, 4}, {7.0f, 5}};
    for (const Case& c : cases) {
        STrailEmitter* e = OneTrail();
        SParticle& p = e->m_Particles[0];
        p.m_Position = SVector3(c.move, 0, 0);
        // With a time step of 0, only the move made by hand can change the trail.
        e->Breathe(0.0f, 0);
        const STrailHead* t = e->Trail(0);
        EXPECT_EQ(t->m_Count, c.countAfter) << c.move;
        // The head sits on the particle.
        const STrailPoint& head = e->Point(0, t->m_Head);
        EXPECT_EQ(head.m_Position[0], c.move);
    }
    // Exactly 2s: the old head pinned at s, a point at 2s and the head at 2s.
    STrailEmitter* e = OneTrail();
    e->m_Particles[0].m_Position = SVector3(4, 0, 0);
    e->Breathe(0.0f, 0);
    const STrailHead* t = e->Trail(0);
    EXPECT_EQ(t->m_Count, 4);
    EXPECT_EQ(e->Point(0, 1).m_Position[0], 2.0f);
    EXPECT_EQ(e->Point(0, 2).m_Position[0], 4.0f);
    EXPECT_EQ(e->Point(0, 3).m_Position[0], 4.0f);
    // The next spacing is measured from the last pinned point, not from where the head happened to
    // be.
    EXPECT_EQ(t->m_LastPinned[0], 4.0f);
}

TEST_F(StripTest, TrailTinySpacingOverALongMoveFillsOnlyTheRing)
{
    // A spacing from a damaged file far below the move: the trail ends at once with its ring full
    // of the points nearest the particle.
    for (float spacing : {1e-3f, 1e-9f}) {
        STrailEmitter* e = OneTrail();
        e->m_Spacing = spacing;
        e->m_Particles[0].m_Position = SVector3(90000, 0, 0);
        e->Breathe(0.0f, 0);
        const STrailHead* t = e->Trail(0);
        EXPECT_EQ(t->m_Count, 30) << spacing;
        EXPECT_EQ(e->Point(0, t->m_Head).m_Position[0], 90000.0f);
        // Walks back from the head; adding the ring size of 30 keeps the index from going
        // negative. The oldest point is 29 spacings behind, at most 0.029, well inside the
        // tolerance of 0.1.
        for (int k = 1; k < t->m_Count; ++k)
            EXPECT_NEAR(e->Point(0, (t->m_Head - k + 30) % 30).m_Position[0], 90000.0f, 0.1f) << spacing;
    }
}

TEST_F(StripTest, TrailStripFacesTheCameraAndEndsBeforeOne)
{
    STrailEmitter* e = OneTrail();
    // With this spacing the moves to 2, 4 and 6 pin points at 1.5, 3, 4.5 and 6, and the last one
    // shares its place with the head.
    e->m_Spacing = 1.5f;
    e->m_Particles[0].m_Size = SVector3(0.5f, 0.5f, 0.5f);
    for (int step = 1; step <= 3; ++step) {
        e->m_Particles[0].m_Position = SVector3(2.0f * step, 0, 0);
        e->Breathe(0.0f, 0);
    }
    const int n = e->Trail(0)->m_Count;
    ASSERT_GE(n, 3);
    // The strip is turned to face the camera, so the camera is placed before Render.
    m_Viewport.m_Camera.SetPosition(SVector3(0, 0, -10));
    e->Render(nullptr, &m_Viewport);
    // Each point gives two vertices and each pair of neighbouring points one quad of six indices,
    // so n points make n - 1 quads.
    ASSERT_EQ(e->GetVertexCount(), 2 * n);
    ASSERT_EQ(e->GetIndexCount(), 6 * (n - 1));
    std::vector<SStripVertex> v(static_cast<size_t>(2 * n));
    // The return value is a size in bytes, at 24 bytes a vertex.
    EXPECT_EQ(e->FillVertices(v.data()), 2 * n * 24);
    // The camera 10 behind the trail looks along +z: the side is vertical, the width 0.5 each way
    // (point 1; the head shares its place with the point laid at 2s, so its tangent is zero).
    EXPECT_NEAR(std::fabs(v[2].m_Position[1] - v[3].m_Position[1]), 1.0f, 1e-5f);
    EXPECT_EQ(v[2].m_Position[2], 0.0f);
    EXPECT_EQ(v[0].m_Tex[1], 1.0f);
    EXPECT_EQ(v[1].m_Tex[1], 0.0f);
    // The texture runs as point number over n, not over n - 1, so the last point stops short of 1:
    // with 6 points it gets 5/6.
    EXPECT_FLOAT_EQ(v[2 * n - 1].m_Tex[0], static_cast<float>(n - 1) / n);
    std::vector<uint16_t> idx(static_cast<size_t>(6 * (n - 1)));
    e->SetIndexOffset(10);
    e->FillIndices(idx.data());
    // The first quad joins vertices 0 to 3 as triangles (0, 2, 1) and (1, 2, 3), with the offset
    // of 10 added to each index.
    const uint16_t first[6] = {10, 12, 11, 11, 12, 13};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(idx[static_cast<size_t>(k)], first[k]);

    // Cross with facing 0 draws the same strip twice.
    e->m_Cross = 1;
    e->Render(nullptr, &m_Viewport);
    EXPECT_EQ(e->GetVertexCount(), 4 * n);
    EXPECT_EQ(e->GetIndexCount(), 12 * (n - 1));
}

TEST_F(StripTest, TrailPointsExpireButTheNewestTwoStay)
{
    STrailEmitter* e = OneTrail();
    e->m_PointLife = 0.5f;
    for (int step = 1; step <= 3; ++step) {
        e->m_Particles[0].m_Position = SVector3(2.0f * step, 0, 0);
        e->Breathe(0.0f, 0);
    }
    // The first two points and one more for each move of exactly one spacing.
    EXPECT_EQ(e->Trail(0)->m_Count, 5);
    // Every point's expiry is on the effect's local time, which has not moved: push them past it.
    for (int k = 0; k < e->m_nRing; ++k)
        e->Point(0, k).m_Expiry = -1.0f;
    e->Breathe(0.0f, 0);
    // The newest two have expired as well, yet they are kept, because a strip needs two points.
    EXPECT_EQ(e->Trail(0)->m_Count, 2);
}

TEST_F(StripTest, TraceRibbonLaysAPointEveryStepOfParticleTime)
{
    STraceRibbonEmitter* e = Add(new STraceRibbonEmitter);
    e->m_Life = SValuePair(10, 10);
    // A fixed speed of 10 along x makes one step of 0.1 s equal to 1 unit, so the expected places
    // can be read off directly.
    e->m_VelocityRange = SRangeVector(SValuePair(10, 10), SValuePair(0, 0), SValuePair(0, 0));
    e->m_AxisMode = 1;  // the owner's y axis
    e->Init(1);
    e->EmitParticles(1);
    ASSERT_TRUE(e->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE);
    // The first update, with no time passed, lays the two points the ribbon starts from; later
    // ones are added between them.
    e->Update(0.0f);
    ASSERT_EQ(e->m_TracePoints.size(), 2u);
    e->Update(0.35f);
    // 0.35 s of particle time at the default step 0.1 lays 3 points behind the head.
    EXPECT_EQ(e->m_TracePoints.size(), 5u);
    // Points are held newest first: the head at 3.5, then 3, 2 and 1, and the starting point last.
    EXPECT_NEAR(e->m_TracePoints[1].m_Position.x, 3.0f, 1e-3f);
    EXPECT_NEAR(e->m_TracePoints[2].m_Position.x, 2.0f, 1e-3f);
    EXPECT_NEAR(e->m_TracePoints[0].m_Position.x, 3.5f, 1e-3f);

    e->Render(nullptr, &m_Viewport);
    // 5 points of two vertices each, and 4 quads of six indices.
    EXPECT_EQ(e->GetVertexCount(), 10);
    EXPECT_EQ(e->GetIndexCount(), 24);
}

TEST_F(StripTest, TraceRibbonStripsSitAroundThePath)
{
    STraceRibbonEmitter* e = Add(new STraceRibbonEmitter);
    e->m_StripCount = 3;
    // Less than a strip needs, so Init must raise it to 2.
    e->m_MaxPoints = 0;
    e->Init(1);
    EXPECT_EQ(e->m_nStrips, 3);
    EXPECT_EQ(e->m_MaxPoints, 2);
    // The particle is made alive by hand and the points are pushed in below, so neither emission
    // nor Update can alter the path being drawn.
    e->m_Particles[0].m_Flags = SParticle::FLAG_ALIVE;
    e->m_Particles[0].m_Life = 1.0f;
    for (int k = 0; k < 2; ++k) {
        STraceRibbonPoint point;
        point.m_Position = SVector3(static_cast<float>(k), 0, 0);
        point.m_Axis = SVector3(0, 1, 0);
        point.m_Width = 2.0f;
        e->m_TracePoints.push_back(point);
    }
    // With the pivot at 0 the whole width of 2 lies on edge A's side, which is why edge A is
    // expected 2 away from the path.
    e->m_Pivot = 0.0f;
    e->Render(nullptr, &m_Viewport);
    ASSERT_EQ(e->GetVertexCount(), 12);  // 2 points, 3 strips
    EXPECT_EQ(e->GetIndexCount(), 18);   // one quad per strip
    std::vector<SStripVertex> v(12);
    e->FillVertices(v.data());
    // Edge A of point 0 in strip j is the axis turned by j x 60 degrees about the path (x).
    for (int j = 0; j < 3; ++j) {
        // Strips are stored one after another, and each takes 2 points of two vertices, so strip j
        // starts at vertex 4j.
        const SStripVertex& a = v[static_cast<size_t>(4 * j)];
        const float angle = std::atan2(a.m_Position[2], a.m_Position[1]);
        // Three strips share a half turn: 0, 60 and 120 degrees. The absolute value leaves the
        // direction of the turn open.
        EXPECT_NEAR(std::fabs(angle), j == 0 ? 0.0f : (j == 1 ? 3.14159265f / 3 : 2 * 3.14159265f / 3), 1e-4f) << j;
        EXPECT_NEAR(std::hypot(a.m_Position[1], a.m_Position[2]), 2.0f, 1e-4f);
    }
}

TEST_F(StripTest, TextureByLengthFollowsEachEdge)
{
    STraceRibbonEmitter* e = Add(new STraceRibbonEmitter);
    e->m_MaxPoints = 4;
    e->Init(1);
    e->m_Particles[0].m_Flags = SParticle::FLAG_ALIVE;
    e->m_Particles[0].m_Life = 1.0f;
    // Points at x 0, 1 and 4: the middle pair lies a quarter of the way along.
    for (float x : {0.0f, 1.0f, 4.0f}) {
        STraceRibbonPoint point;
        point.m_Position = SVector3(x, 0, 0);
        point.m_Axis = SVector3(0, 1, 0);
        point.m_Width = 1.0f;
        e->m_TracePoints.push_back(point);
    }
    e->m_TexScaleU = 2.0f;
    std::vector<SStripVertex> v(6);
    for (uint32_t byLength : {0u, 1u}) {
        e->m_TexByLength = byLength;
        e->Render(nullptr, &m_Viewport);
        ASSERT_EQ(e->GetVertexCount(), 6);
        e->FillVertices(v.data());
        // By length the middle pair gets 0.25 * 2 = 0.5. By point number it is halfway, 1 of 2
        // steps, and gets 0.5 * 2 = 1.
        const float middle = byLength ? 0.25f * 2.0f : 0.5f * 2.0f;
        EXPECT_NEAR(v[2].m_Tex[0], middle, 1e-5f) << byLength;
        EXPECT_NEAR(v[3].m_Tex[0], middle, 1e-5f) << byLength;
        EXPECT_EQ(v[4].m_Tex[0], byLength ? 0.0f : 2.0f);
    }
    std::vector<uint16_t> idx(static_cast<size_t>(e->GetIndexCount()));
    e->SetIndexOffset(10);
    e->FillIndices(idx.data());
    // Two quads share the middle pair of vertices. Each splits into (0, 1, 2) and (1, 3, 2) from
    // its first vertex, the opposite winding to the trail's, with 10 added.
    const uint16_t expected[12] = {10, 11, 12, 11, 13, 12, 12, 13, 14, 13, 15, 14};
    ASSERT_EQ(idx.size(), 12u);
    for (size_t k = 0; k < 12; ++k)
        EXPECT_EQ(idx[k], expected[k]) << k;
}

// Bones of a fake character: two named bones at fixed positions.
std::map<std::string, int> g_FakeBones;
// The bones differ in y alone, so one coordinate tells which bone a sample came from.
SVector3 g_FakeBonePositions[2] = {SVector3(0, 10, 0), SVector3(0, 20, 0)};
// A name that is not in the table gives -1, which is how the emitter learns that a bone is missing
// and falls back to the other.
int FakeBoneIndex(SSkeletalInstance*, const char* name)
{
    auto it = g_FakeBones.find(name);
    return it == g_FakeBones.end() ? -1 : it->second;
}
void FakeBoneFrame(SSkeletalInstance*, int bone, SQuaternion* rotation, SVector3* position)
{
    *rotation = SQuaternion();
    *position = g_FakeBonePositions[bone];
}
SMatrix4 FakeWorld(SSkeletalInstance*) { return SMatrix4(); }
// The emitter reads through a pointer to this table, so it is a global that outlives every test
// using it.
const SRibbonBoneReader kFakeReader = {&FakeBoneIndex, &FakeBoneFrame, &FakeWorld};

// Puts the fake bone reader in place for each test and takes it out afterwards, so that no later
// test reads the fake bones. The character is made only by the test that needs bones and is
// released here.
class RibbonTest : public StripTest {
protected:
    void SetUp() override
    {
        StripTest::SetUp();
        g_FakeBones = {{"hand", 0}, {"blade", 1}};
        SSetRibbonBoneReader(&kFakeReader);
    }
    void TearDown() override
    {
        SSetRibbonBoneReader(nullptr);
        if (m_Character)
            m_Character->Release();
        StripTest::TearDown();
    }
    SRibbonEmitter* Ribbon()
    {
        SRibbonEmitter* e = Add(new SRibbonEmitter);
        e->m_MaxParticles = 1;
        // The long life and the large point limit keep the particle alive and the points
        // untrimmed, so the counts depend only on the samples taken.
        e->m_Life = SValuePair(100, 100);
        e->m_MaxPoints = 1000;
        e->Init(1);
        e->EmitParticles(1);
        return e;
    }
    SSkeletalInstance* m_Character = nullptr;
};

TEST_F(RibbonTest, SamplesPerUpdateAreClampedAndAStillFrameAddsNone)
{
    struct Case {
        int32_t samples;
        size_t added;
    } cases[] = {{1, 2}, {50, 20}, {7, 7}};
    for (const Case& c : cases) {
        SRibbonEmitter* e = Ribbon();
        e->m_SamplesPerUpdate = c.samples;
        e->Update(0.1f);
        EXPECT_EQ(e->m_RibbonPoints.size(), c.added) << c.samples;
        e->Update(0.0f);
        EXPECT_EQ(e->m_RibbonPoints.size(), c.added) << c.samples;
    }
}

TEST_F(RibbonTest, FadeDelayCountsDownThenFades)
{
    SRibbonEmitter* e = Ribbon();
    e->m_SamplesPerUpdate = 2;
    e->m_FadeDelay = 0.5f;
    e->m_FadeTime = 1000.0f;
    // Each update takes 0.2 off the delay. The third one crosses zero but still leaves the alpha
    // at 1; fading begins only with the update after it.
    const float delays[3] = {0.3f, 0.1f, -0.1f};
    for (float want : delays) {
        e->Update(0.2f);
        EXPECT_NEAR(e->m_FadeDelay, want, 1e-5f);
        EXPECT_EQ(e->m_Particles[0].m_Color[3], 1.0f);
    }
    e->Update(0.2f);  // the fourth update fades
    // The fade runs in milliseconds: 0.2 s counts as 200, and the alpha is 1 - 200 / 1000 = 0.8.
    EXPECT_NEAR(e->m_FadeElapsed, 200.0f, 1e-3f);
    EXPECT_NEAR(e->m_Particles[0].m_Color[3], 0.8f, 1e-5f);
    const size_t kept = e->m_RibbonPoints.size();
    // 4 updates of 2 samples. Fading dims the ribbon but removes no points while it lasts.
    EXPECT_EQ(kept, 8u);

    SRibbonEmitter* quick = Ribbon();
    // A delay already below zero starts the fade on the first update, and a fade time of 0 ends it
    // there, which clears the points.
    quick->m_FadeDelay = -1.0f;
    quick->m_FadeTime = 0.0f;
    quick->Update(0.1f);
    EXPECT_TRUE(quick->m_RibbonPoints.empty());
}

TEST_F(RibbonTest, MissingBoneFallsBackToTheOther)
{
    m_Character = new SSkeletalInstance;
    struct Case {
        const char* a;
        const char* b;
        float baseY, tipY;
        // With one bone missing, base and tip both come from the one found, so their heights
        // agree. With both missing no sample is taken.
        bool points;
    } cases[] = {{"hand", "blade", 10, 20, true},
                 {"hand", "nothing", 10, 10, true},
                 {"nothing", "blade", 20, 20, true},
                 {"nothing", "none", 0, 0, false}};
    for (const Case& c : cases) {
        SRibbonEmitter* e = Ribbon();
        e->m_Instance = m_Character;
        e->m_BoneA = c.a;
        e->m_BoneB = c.b;
        e->m_SamplesPerUpdate = 2;
        e->Update(0.1f);
        ASSERT_EQ(e->m_RibbonPoints.empty(), !c.points) << c.a << " " << c.b;
        if (!c.points)
            continue;
        const SRibbonPoint& p = e->m_RibbonPoints[0];
        EXPECT_NEAR(p.m_Base.y, c.baseY, 1e-4f) << c.a << " " << c.b;
        // A point stores its tip as a direction and a distance from the base, so the tip has to be
        // worked out; for a single bone the distance comes to 0.
        EXPECT_NEAR(p.m_Base.y + p.m_Direction.y * p.m_Distance, c.tipY, 1e-4f) << c.a << " " << c.b;
    }
}

TEST_F(RibbonTest, BandRunsFromTipToBase)
{
    SRibbonEmitter* e = Ribbon();
    e->m_Instance = nullptr;  // the fallback samples: bases 30 apart up y, tips 0.2 off
    e->m_SamplesPerUpdate = 3;
    e->m_Length = 0.0f;
    e->Update(0.1f);
    ASSERT_EQ(e->m_RibbonPoints.size(), 3u);
    e->Render(nullptr, &m_Viewport);
    ASSERT_EQ(e->GetVertexCount(), 6);
    ASSERT_EQ(e->GetIndexCount(), 12);
    std::vector<SStripVertex> v(6);
    e->FillVertices(v.data());
    EXPECT_NEAR(v[0].m_Position[0], 0.2f, 1e-5f);  // tip first
    EXPECT_EQ(v[1].m_Position[0], 0.0f);
    EXPECT_EQ(v[0].m_Tex[0], 0.0f);
    // As with the trail, the last point stops short of 1.
    EXPECT_FLOAT_EQ(v[4].m_Tex[0], 2.0f / 3);  // (N - 1) / N at the last point
    EXPECT_EQ(v[1].m_Tex[1], 1.0f);
    std::vector<uint16_t> idx(12);
    e->FillIndices(idx.data());
    // No index offset is set here, so the first quad starts at vertex 0.
    const uint16_t want[6] = {0, 1, 2, 1, 3, 2};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(idx[static_cast<size_t>(k)], want[k]);
}

TEST_F(StripTest, StripBodiesRoundTripAndClone)
{
    STrailEmitter trail;
    trail.m_Facing = 2;
    trail.m_PointLife = 3.5f;
    STraceRibbonEmitter trace;
    // The curve and list fields vary the body's length, so these sources also test that counts and
    // entries are read back in step.
    trace.m_AgeCurve = {{2.0f, 0.5f}, {1.0f, 1.0f}};
    trace.m_StripWidths = {1.0f, 0.5f, 0.25f};
    trace.m_StripCount = 3;
    SRibbonEmitter ribbon;
    ribbon.m_ReservedList = {4.0f};
    ribbon.m_TipOffset = SVector3(0, 0, 80);
    ribbon.m_TexByLength = 1;
    SParticleEmitter plain;
    const size_t base = znvtest::BodyBytes(&plain).size();
    EXPECT_EQ(znvtest::BodyBytes(&trail).size(), base + 32);
    SGraphicObject* sources[] = {&trail, &trace, &ribbon};
    for (SGraphicObject* source : sources) {
        const std::string bytes = znvtest::BodyBytes(source);
        // The class name taken from the source lets one loop make fresh objects of the right kind
        // for all three emitters.
        const char* name = source->GetClass()->m_pszClassName;
        SGraphicObject* read = static_cast<SGraphicObject*>(SCRuntime::CreateObjectByName(name));
        ASSERT_TRUE(znvtest::ReadBodyBytes(read, bytes, 333)) << name;
        EXPECT_EQ(znvtest::BodyBytes(read), bytes) << name;
        SGraphicObject* clone = static_cast<SGraphicObject*>(SCRuntime::CreateObjectByName(name));
        EXPECT_EQ(read->Clone(clone), 1);
        // The clone is compared through its stored bytes, so a stored field that Clone leaves out
        // shows up if its value is not the default.
        EXPECT_EQ(znvtest::BodyBytes(clone), bytes) << name;
        // A list count beyond what is left is refused.
        SGraphicObject* cut = static_cast<SGraphicObject*>(SCRuntime::CreateObjectByName(name));
        // One byte short is the smallest cut, and the reader must report it and not accept a body
        // that is nearly whole.
        EXPECT_FALSE(znvtest::ReadBodyBytes(cut, bytes.substr(0, bytes.size() - 1), 333)) << name;
        cut->Release();
        clone->Release();
        read->Release();
    }
}

}  // namespace
