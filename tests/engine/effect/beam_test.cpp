// Beam emitter without a device: beam shape at spawn, strips, drift, counts, aiming, spawning along
// the beam and the body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/beam_emitter.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "tests/engine/effect/effect_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {

// Passed for velocity, noise and jitter to take chance out of a beam, so a test can compare exact
// positions.
const SRangeVector kBeamZero(0.0f);

class BeamTest : public EffectFixture {
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // The camera stands level with the middle of a default beam (height 25 of 50) and off to
        // one side, so its line of sight is not parallel to the beam.
        m_Viewport.m_Camera.SetPosition(SVector3(0, 25, -100));
    }
    // A beam emitter in the effect, started with room for `slots` particles.
    SBeamEmitter* Beam(int slots = 1, bool straight = false)
    {
        // Each call adds one more beam emitter to the same effect, so a test that calls this twice
        // has both in it.
        SBeamEmitter* e = Add(new SBeamEmitter);
        e->m_MaxParticles = slots;
        e->m_VelocityRange = kBeamZero;
        e->m_SizeRange = SRangeVector(2.0f);
        // With noise and jitter at zero the inner points lie exactly on the line between the two
        // ends.
        if (straight) {
            e->m_NoiseRange = kBeamZero;
            e->m_JitterRange = kBeamZero;
        }
        // Init comes after the settings above. Tests that change the strip, noise or point count
        // afterwards call it again before they spawn.
        e->Init(slots);
        return e;
    }
    // Spawns into slot and makes its particle white and alive.
    static SParticle& BeamSpawn(SBeamEmitter* e, int slot)
    {
        // The spawn itself lays out the beam and noise points, so target mode, ranges and radius
        // must be set before this call.
        e->SpawnParticle(slot, 0.0f, 0, 0, SVector3(0, 0, 0));
        SParticle& p = e->m_Particles[static_cast<size_t>(slot)];
        EXPECT_TRUE(p.m_Flags & SParticle::FLAG_ALIVE);
        for (float& c : p.m_Color)
            c = 1.0f;
        // Size 2 reaches to both sides of the line, which makes each strip 4 wide. It is fixed
        // here so that vertex checks do not depend on the rolled size.
        p.m_Size = SVector3(2, 2, 2);
        // The high-water mark is one past the highest slot used, so slot 3 gives 4. Spawning
        // directly into a slot leaves it to the caller, and the maximum keeps a lower slot from
        // shrinking it.
        e->m_nHighWater = std::max(e->m_nHighWater, slot + 1);
        return p;
    }
    // Render must come first, because the counts that size the buffer are read after it. It also
    // applies drift, so calling this can move the beam's points.
    std::vector<SStripVertex> BeamVertices(SBeamEmitter* e)
    {
        e->Render(nullptr, &m_Viewport);
        std::vector<SStripVertex> v(static_cast<size_t>(e->GetVertexCount()));
        EXPECT_EQ(e->FillVertices(v.data()), e->GetVertexDataSize());
        return v;
    }
    static SVector3 BeamPos(const SStripVertex& v) { return SVector3(v.m_Position[0], v.m_Position[1], v.m_Position[2]); }
};

TEST_F(BeamTest, DefaultBeamEndsFiftyUpWithTwentyVertices)
{
    SBeamEmitter* e = Beam();
    const SParticle& p = BeamSpawn(e, 0);
    // The w of a point is its share of the way along the beam, from 0 to 1, and ends up as the
    // first texture coordinate.
    const SVector4* points = e->BeamPoints(0);
    EXPECT_EQ(points[0].XYZ(), p.m_Position);
    EXPECT_EQ(points[9].XYZ(), p.m_Position + SVector3(0, 50, 0));
    EXPECT_EQ(points[0].w, 0.0f);
    EXPECT_EQ(points[9].w, 1.0f);
    // Inner points stay within the noise and jitter of the line.
    for (int s = 1; s < 9; ++s) {
        // 3.5 is the default noise of 3 plus the default jitter of 0.5.
        EXPECT_LE(std::fabs(points[s].x - p.m_Position.x), 3.5f) << s;
        // Along the beam a point may also sit up to one segment (50 / 9, about 5.6) away from its
        // even share.
        EXPECT_NEAR(points[s].y - p.m_Position.y, 50.0f * static_cast<float>(s) / 9.0f, 3.5f + 50.0f / 9.0f) << s;
    }
    const std::vector<SStripVertex> v = BeamVertices(e);
    ASSERT_EQ(v.size(), 20u);
    // Ten points make nine segments, each with two triangles: 9 * 6 = 54 indices.
    EXPECT_EQ(e->GetIndexCount(), 54);
    for (size_t i = 0; i < v.size(); ++i) {
        // Each point gives two vertices, so vertex 5 belongs to point 2 and, being odd, lies on
        // the side with second coordinate 1.
        EXPECT_FLOAT_EQ(v[i].m_Tex[0], points[i / 2].w) << i;
        EXPECT_EQ(v[i].m_Tex[1], i % 2 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(v[i].m_Colour, 0xFFFFFFFFu);
    }
    std::vector<uint16_t> idx(54);
    e->FillIndices(idx.data());
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    // The ninth segment starts at vertex 16, so its indices are 16, 17, 18, 17, 19, 18.
    EXPECT_EQ(idx[53], 18);
}

TEST_F(BeamTest, StripsTurnAboutTheBeamByEqualAngles)
{
    // Strips share half a turn, 180 / count degrees apart, since a strip turned by 180 degrees
    // would cover itself. A count of zero still draws one strip.
    const struct {
        int32_t strips;
        std::vector<float> degrees;
    } cases[] = {{0, {0}}, {1, {0}}, {2, {0, 90}}, {3, {0, 60, 120}}};
    for (const auto& c : cases) {
        SBeamEmitter* e = Beam(1, true);
        e->m_StripCount = c.strips;
        e->Init(1);
        BeamSpawn(e, 0);
        const std::vector<SStripVertex> v = BeamVertices(e);
        ASSERT_EQ(v.size(), c.degrees.size() * 20) << c.strips;
        // The side of each strip at its third point, against the first strip's.
        const SVector3 first = BeamPos(v[4]) - BeamPos(v[5]);
        for (size_t j = 0; j < c.degrees.size(); ++j) {
            const SVector3 side = BeamPos(v[j * 20 + 4]) - BeamPos(v[j * 20 + 5]);
            EXPECT_NEAR(side.Length(), 4.0f, 1e-3f);
            // Both sides are 4 long, so their dot product is 16 times the cosine: 0 gives 90
            // degrees, 8 gives 60. The clamp stops rounding from pushing the value outside the
            // domain of acos, which would give NaN.
            const float angle = std::acos(std::max(-1.0f, std::min(1.0f, side.Dot(first) / 16.0f))) * 57.29578f;
            EXPECT_NEAR(angle, c.degrees[j], 0.1f) << c.strips << " strip " << j;
            // Every side stays square to the beam (the beam runs along y).
            EXPECT_NEAR(side.y, 0.0f, 1e-3f);
        }
    }
}

TEST_F(BeamTest, DriftMovesOnlyThePointsBetweenItsBoundsOncePerStrip)
{
    SBeamEmitter* e = Beam(1, true);
    // With a zero period each strip drawn takes one drift step, whatever the clock says.
    e->m_DriftPeriodMax = e->m_DriftPeriodMin = 0.0f;
    e->m_DriftRange = SRangeVector(1.0f);
    e->m_StripCount = 2;
    e->Init(1);
    BeamSpawn(e, 0);
    // A copy is needed because BeamPoints gives the emitter's own storage, which the next render
    // changes.
    std::vector<SVector4> before(e->BeamPoints(0), e->BeamPoints(0) + 10);
    BeamVertices(e);
    for (int s = 0; s < 10; ++s) {
        const SVector3 moved = e->BeamPoints(0)[s].XYZ() - before[static_cast<size_t>(s)].XYZ();
        // Two strips with a step of 1 each move the point by 2 on every axis. With the default
        // bounds point 3 is the one that drifts.
        EXPECT_EQ(moved, s == 3 ? SVector3(2, 2, 2) : SVector3(0, 0, 0)) << s;
    }
    // A period owes whole steps from the clock and keeps the rest.
    e->m_DriftPeriodMax = e->m_DriftPeriodMin = 0.1f;
    e->m_StripCount = 1;
    e->Init(1);
    BeamSpawn(e, 0);
    // A clock of 0.35 holds three whole periods of 0.1, so the point moves 3 steps of 1 and 0.05
    // stays on the clock.
    e->m_fDriftClock = 0.35f;
    const SVector3 start = e->BeamPoints(0)[3].XYZ();
    BeamVertices(e);
    EXPECT_NEAR(e->BeamPoints(0)[3].x - start.x, 3.0f, 1e-4f);
    EXPECT_NEAR(e->m_fDriftClock, 0.05f, 1e-4f);
}

TEST_F(BeamTest, TargetModesShapeTheBeam)
{
    // Mode 3: zero length, all noise points around the particle.
    SBeamEmitter* e = Beam();
    e->m_TargetMode = 3;
    const SParticle& p = BeamSpawn(e, 0);
    // Noise of up to 3 on each axis can put a point at most 3 * sqrt(3), about 5.2, from the
    // particle.
    for (int n = 0; n < 5; ++n)
        EXPECT_LE((e->NoisePoints(0)[n] - p.m_Position).Length(), 3.0f * std::sqrt(3.0f) + 1e-4f) << n;
    // Mode 1: the particle moves on at unit speed along the beam.
    e = Beam();
    e->m_TargetMode = 1;
    // The rolled velocity (3, 4, 0) has length 5, so a result of length 1 shows that it was
    // normalised.
    e->m_VelocityRange = SRangeVector(SValuePair(3, 3), SValuePair(4, 4), SValuePair(0, 0));
    const SParticle& q = BeamSpawn(e, 0);
    EXPECT_NEAR(q.m_Velocity.Length(), 1.0f, 1e-5f);
    // Noisy end: the last point keeps its noise and jitter.
    e = Beam();
    e->m_NoisyEnd = 1;
    e->m_NoiseRange = SRangeVector(SValuePair(5, 5), SValuePair(0, 0), SValuePair(0, 0));
    e->m_JitterRange = SRangeVector(SValuePair(1, 1), SValuePair(0, 0), SValuePair(0, 0));
    const SParticle& r = BeamSpawn(e, 0);
    // Noise of 5 plus jitter of 1 on x gives 6. Without the noisy end the last point sits exactly
    // on the end of the line.
    EXPECT_FLOAT_EQ(e->BeamPoints(0)[9].x - r.m_Position.x, 6.0f);
    // Mode 8 without a hit ends at the effect's position plus forward times the mean length.
    e = Beam();
    e->m_TargetMode = 8;
    e->m_LengthMax = 60.0f;
    e->m_LengthMin = 40.0f;
    m_Effect->SetPosition(SVector3(10, 0, 0));
    BeamSpawn(e, 0);
    // The mean of 40 and 60 is 50, laid along z from the effect at x = 10 and not from the
    // particle.
    EXPECT_EQ(e->BeamPoints(0)[9].XYZ(), SVector3(10, 0, 50));
}

TEST_F(BeamTest, CircleLaysTheNoisePointsRoundTheLine)
{
    SBeamEmitter* e = Beam(1, true);
    e->m_CircleRadius = 10.0f;
    e->m_TargetMode = 3;
    const SParticle& p = BeamSpawn(e, 0);
    const SVector3* noise = e->NoisePoints(0);
    // Five noise points cover a full turn in quarter steps, so the last one falls on the first
    // again.
    const SVector3 expected[5] = {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 0, -10}, {10, 0, 0}};
    for (int n = 0; n < 5; ++n) {
        EXPECT_NEAR(noise[n].x - p.m_Position.x, expected[n].x, 2e-3f) << n;
        EXPECT_NEAR(noise[n].z - p.m_Position.z, expected[n].z, 2e-3f) << n;
    }
    EXPECT_EQ(e->BeamPoints(0)[9].XYZ(), noise[4]);
}

TEST_F(BeamTest, SpawningAlongNeedsAnotherStartedEmitter)
{
    SParticleEmitter* other = new SParticleEmitter;
    m_Effect->AddEmitter(other);
    // Drops the creating reference; the test goes on using the pointer through the effect's hold
    // on it.
    other->Release();
    other->m_MaxParticles = 64;
    SBeamEmitter* e = Beam();
    e->m_SpawnAlong = 1;
    // A chance of 1 and a fixed count of 2 make the number of spawned particles certain.
    e->m_SpawnChanceMax = e->m_SpawnChanceMin = 1.0f;
    e->m_SpawnCountMax = e->m_SpawnCountMin = 2.0f;
    // Index 0 is the other emitter, since it was added first, and 1 is the beam itself. 5 is past
    // the end and -1 names none, so neither spawns anything.
    const struct {
        int32_t index;
        bool started;
        int spawned;
    } cases[] = {{1, true, 0}, {0, false, 0}, {5, true, 0}, {-1, true, 0}, {0, true, 8}};
    for (const auto& c : cases) {
        // This also takes the emitter back to its unstarted state. The second case relies on that,
        // because the first has already called Init.
        other->ClearParticles();
        if (c.started)
            other->Init(64);
        e->m_SpawnEmitter = c.index;
        const SParticle& p = BeamSpawn(e, 0);
        EXPECT_EQ(other->m_nHighWater, c.spawned) << c.index;
        // Beam points 1 to 4 spawn two particles each, with the beam particle's age and life.
        for (int i = 0; i < c.spawned; ++i) {
            const SParticle& q = other->m_Particles[static_cast<size_t>(i)];
            EXPECT_EQ(q.m_Life, p.m_Life);
            // Two particles share a point: i = 0 and 1 sit on point 1, i = 6 and 7 on point 4.
            EXPECT_EQ(q.m_Position, e->BeamPoints(0)[1 + i / 2].XYZ()) << i;
        }
    }
}

TEST_F(BeamTest, SecondLiveBeamIndicesFollowTheFirst)
{
    SBeamEmitter* e = Beam(4);
    e->m_StripCount = 2;
    e->Init(4);
    // Slots 0 and 2 stay dead, so the live beams must be packed without gaps in the buffers.
    BeamSpawn(e, 1);
    BeamSpawn(e, 3);
    e->m_nHighWater = 4;
    EXPECT_EQ(BeamVertices(e).size(), 2u * 2 * 10 * 2);
    std::vector<uint16_t> idx(static_cast<size_t>(e->GetIndexCount()));
    ASSERT_EQ(idx.size(), 2u * 2 * 9 * 6);
    e->SetIndexOffset(100);
    e->FillIndices(idx.data());
    EXPECT_EQ(idx[0], 100);
    // The first beam takes 2 strips * 10 points * 2 = 40 vertices, so the second begins at 100 +
    // 40 = 140.
    EXPECT_EQ(idx[idx.size() / 2], 100 + 2 * 2 * 10);
    // The base vertex applies to one build only.
    e->FillIndices(idx.data());
    EXPECT_EQ(idx[0], 0);
    // Without live particles nothing is counted.
    for (SParticle& p : e->m_Particles)
        p.m_Flags = 0;
    e->Render(nullptr, &m_Viewport);
    EXPECT_EQ(e->GetVertexCount(), 0);
    EXPECT_EQ(e->GetIndexCount(), 0);
}

TEST_F(BeamTest, BodyRoundTripsAndShapelessBeamsDrawNothing)
{
    SBeamEmitter beam;
    beam.m_TargetMode = 5;
    beam.m_NoiseKeys = {{0.5f, 1, 2, 0.25f}, {1, 1, 1, 1}};
    beam.m_JitterKeys = {{2, 2, 2, 0.5f}};
    beam.m_SpawnEmitter = 3;
    const std::string bytes = znvtest::BodyBytes(&beam);
    SParticleEmitter plain;
    // The beam, with its three keys set, writes 268 bytes more than a plain emitter.
    EXPECT_EQ(bytes.size(), znvtest::BodyBytes(&plain).size() + 268);
    SBeamEmitter* read = Beam();
    ASSERT_TRUE(znvtest::ReadBodyBytes(read, bytes, 333));
    // Writing the read emitter out again compares the whole body at once, including fields not
    // checked by name below.
    EXPECT_EQ(znvtest::BodyBytes(read), bytes);
    SBeamEmitter copy;
    EXPECT_EQ(read->Clone(&copy), 1);
    EXPECT_EQ(copy.m_NoiseKeys.size(), 2u);
    EXPECT_EQ(copy.m_SpawnEmitter, 3);
    EXPECT_EQ(copy.m_TargetMode, 5u);
    // Scaling stretches lengths, noise and jitter.
    copy.Scale(2.0f);
    EXPECT_EQ(copy.m_LengthMax, 100.0f);
    EXPECT_EQ(copy.m_NoiseRange.x.first, 6.0f);
    // In a value pair first is the upper bound and second the lower, so -0.5 doubles to -1.
    EXPECT_EQ(copy.m_JitterRange.z.second, -1.0f);
    // No noise points, a single point with no segment to draw, a negative count, and one point
    // more than the maximum.
    const struct {
        int32_t noise, points;
    } bad[] = {{0, 10}, {5, 1}, {-3, 10}, {5, SBeamEmitter::MAX_POINTS + 1}};
    for (const auto& c : bad) {
        SBeamEmitter* e = Beam();
        e->m_NoiseCount = c.noise;
        e->m_PointCount = c.points;
        e->Init(1);
        // Spawns directly because BeamSpawn expects a live particle, which a shapeless beam need
        // not give.
        e->SpawnParticle(0, 0.0f, 0, 0, SVector3(0, 0, 0));
        e->m_nHighWater = 1;
        e->Update(0.1f);
        e->Render(nullptr, &m_Viewport);
        EXPECT_EQ(e->GetVertexCount(), 0) << c.noise << " " << c.points;
        EXPECT_EQ(e->GetIndexCount(), 0);
    }
}

TEST_F(BeamTest, UpdateWidensTheEffectBoxAroundTheBeams)
{
    SBeamEmitter* e = Beam(1, true);
    BeamSpawn(e, 0);
    // Clears the box after the spawn, so that what is checked below comes from Update.
    m_Effect->SetLocalBox(SBox());
    // A zero time step keeps the particle from ageing or moving before the box is measured.
    e->Update(0.0f);
    const SBox& box = m_Effect->GetLocalBox();
    ASSERT_TRUE(box.IsFinite());
    // Size 2 around the beam from the particle to 50 above it.
    const SVector3 p = e->m_Particles[0].m_Position;
    EXPECT_LE(box.min.y, p.y - 2.0f);
    // 52 is the beam length of 50 plus the size of 2.
    EXPECT_GE(box.max.y, p.y + 52.0f);
}

}  // namespace
