// Particle emitter: body round trips and old versions, pool sizing, rate and burst emission, spawn
// shapes, fades, curves, duration, cloning and creation by class name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>

#include "engine/core/graphic_object.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_sound.h"
#include "engine/graphic/special_material.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"

namespace {

// Scripted random draws: each value is a fraction of 2^31; once the script runs out, 0.
std::deque<double> g_Script;
// Each call takes one value from the front of the script and scales it by 2^31, so 0.5 becomes
// 1073741824. A scripted value must stay below 1.0, because 2^31 itself does not fit in an
// int32_t.
int32_t ScriptedRand()
{
    if (g_Script.empty())
        return 0;
    double u = g_Script.front();
    g_Script.pop_front();
    return static_cast<int32_t>(u * 2147483648.0);
}

class EmitterTest : public ::testing::Test {
protected:
    // The capability table, the random source and the archive failure state are global, so each
    // test starts by setting all three. The scripted source goes in before any emitter exists,
    // which makes every later draw repeatable.
    void SetUp() override
    {
        SGetEngineCapabilityTable().m_CurLevel = 1;  // density 100
        g_Script.clear();
        SSetEffectRandSource(&ScriptedRand);
        SArClearFailure();
        m_Effect = new SEffect;
    }
    void TearDown() override
    {
        // Releasing the effect also ends the emitters whose only reference it holds, so pointers
        // from NewEmitter are valid up to here and no test releases them itself.
        m_Effect->Release();
        SSetEffectRandSource(nullptr);
        SGetEngineCapabilityTable().m_CurLevel = 1;
        SArClearFailure();
    }

    // A plain emitter owned by m_Effect (the effect holds the only reference).
    SParticleEmitter* NewEmitter()
    {
        SParticleEmitter* e = new SParticleEmitter;
        m_Effect->AddEmitter(e);
        // Drops the reference that new gave. The one taken by AddEmitter keeps the emitter alive,
        // so returning the pointer is still valid.
        e->Release();
        return e;
    }

    SEffect* m_Effect = nullptr;
};

using znvtest::BodyBytes;
using znvtest::ReadBodyBytes;


// Returns the offset of the needle and expects exactly one match, since a second one could send a
// caller to the wrong field. The checks do not stop the test: a missing needle returns npos. In
// that case at + 1 wraps to 0, the second search finds nothing either, and only the first
// expectation fails.
size_t Find(const std::string& hay, const std::string& needle)
{
    size_t at = hay.find(needle);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(hay.find(needle, at + 1), std::string::npos) << "marker not unique";
    return at;
}

// Fills many fields with values that differ from each other, so a field that is dropped or stored
// in the wrong place changes the bytes or a later check. A field newly added to the body should
// get a value here too, or the round trip says little about it.
void MakeNonDefault(SParticleEmitter* e)
{
    e->m_Acceleration = SVector3(1, 2, 3);
    e->m_MaxParticles = 33;
    e->m_Loop = 0;
    e->m_Rate = 12.5f;
    e->m_BoxRange = SRangeVector(SValuePair(-1, 2), SValuePair(3, 4), SValuePair(5, 6));
    e->m_FollowEmitter = 2;
    e->m_Shape = 3;
    e->m_ColorCurve = {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {1, 0.5f, 0.25f, 0.125f, 1}};
    e->m_UseRevolution = 1;
    e->m_RevolutionSpeedCurve = {{1, 2, 3, 0.5f}};
    e->m_RevolutionRadiusCurve = {{7, 0.25f}, {8, 1}};
    e->m_SpinCurve = {{4, 5, 6, 1}};
    e->m_SizeCurve = {{2, 2, 2, 0.5f}};
    e->m_VelocityCurve = {{0.5f, 0.5f, 0.5f, 1}};
    e->m_AlphaTestCurve = {{0.75f, 0.5f}};
    e->m_Life = SValuePair(1.5f, 2.5f);
    e->m_Jitter = SRangeVector(SValuePair(-2, 2), SValuePair(9, 9), SValuePair(-3, 1));
    e->m_PathRange = SValuePair(0.25f, 0.75f);
    e->m_SoundMode = 3;
    e->m_ShakeB = SVector3(1, 1, 1);
    e->m_StickToFollowed = 1;
    e->m_ShakeStrength = 2.5f;
    e->m_Spare6 = 42;
    e->m_Spare14 = SVector3(7, 8, 9);
    e->m_Position = SVector3(10, 20, 30);
    // A unit quaternion: 0.36 + 0.64 = 1.
    e->m_Rotation = SQuaternion(0, 0.6f, 0, 0.8f);
    e->m_NoBatch = 1;
    e->m_Scripts = {{"a = 1"}, {"Effect.Spawn()"}};
    SParticleSound* sound = new SParticleSound;
    sound->SetName("hit");
    sound->m_SoundPath = "AUDIO/hit.ogg";
    sound->m_SoundLoop = 1;
    // The list keeps the reference that new gave the sound; nothing here releases it. The null
    // second entry makes the round trip cover a list with a hole.
    e->m_Sounds = {sound, nullptr};
}

// Writes one emitter, reads the bytes into a second and writes that again. Equal bytes cover every
// stored field without naming it; the field checks below add what bytes cannot show, such as a
// field that neither the writer nor the reader handles.
TEST_F(EmitterTest, NonDefaultBodyRoundTrips)
{
    SParticleEmitter* a = NewEmitter();
    MakeNonDefault(a);
    const std::string bytes = BodyBytes(a);
    SParticleEmitter* b = NewEmitter();
    ASSERT_TRUE(ReadBodyBytes(b, bytes, 333));
    EXPECT_EQ(BodyBytes(b), bytes);
    EXPECT_EQ(b->m_MaxParticles, 33);
    EXPECT_EQ(b->m_UseRevolution, 1u);
    ASSERT_EQ(b->m_ColorCurve.size(), 2u);
    EXPECT_FLOAT_EQ(b->m_ColorCurve[0].a, 0.4f);
    ASSERT_EQ(b->m_Scripts.size(), 2u);
    EXPECT_EQ(b->m_Scripts[1].m_Line, "Effect.Spawn()");
    ASSERT_EQ(b->m_Sounds.size(), 2u);
    // Stops the test on null, because the checks below dereference this entry.
    ASSERT_NE(b->m_Sounds[0], nullptr);
    EXPECT_EQ(b->m_Sounds[1], nullptr);
    EXPECT_STREQ(b->m_Sounds[0]->GetName(), "hit");
    EXPECT_EQ(b->m_Sounds[0]->m_SoundPath, "AUDIO/hit.ogg");
    EXPECT_EQ(b->m_Sounds[0]->m_SoundLoop, 1u);
}

TEST_F(EmitterTest, ColourKeysAreStoredAlphaFirst)
{
    SParticleEmitter* e = NewEmitter();
    // Five different values, so any swap shows. In memory the key runs r, g, b, a, time; in the
    // body it must come out as 0.4, 0.1, 0.2, 0.3, 0.5. The 24 bytes compared below are the 4-byte
    // count plus five 4-byte floats, and their offset holds only while the fields before the curve
    // keep their total size.
    e->m_ColorCurve = {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}};
    const std::string bytes = BodyBytes(e);
    // Run A is 168 bytes; then the key count and the key.
    EXPECT_EQ(bytes.substr(168, 24), znvtest::Le32(1) + znvtest::LeF32(0.4f) + znvtest::LeF32(0.1f) +
                                         znvtest::LeF32(0.2f) + znvtest::LeF32(0.3f) + znvtest::LeF32(0.5f));
}

// Old bodies are not stored as samples but cut from a current one: filler goes in where older
// files had extra bytes, and the fields they lack are taken off the end.
TEST_F(EmitterTest, OlderVersionsSkipBytesAndLackNewFields)
{
    SParticleEmitter* a = NewEmitter();
    // Unusual values serve as markers, so that Find can locate these two fields by their bytes
    // alone.
    a->m_StickToFollowed = 0xA5A55A5Au;
    a->m_ShakeStrength = 1234.5f;
    a->m_NoBatch = 1;
    // An empty list is written as its 4-byte count only, which is why dropping exactly 4 bytes
    // below removes the whole list.
    a->m_Scripts.clear();
    const std::string bytes = BodyBytes(a);
    // The added 4 steps past the marker, so both offsets point just behind their field, where the
    // filler belongs.
    const size_t stick = Find(bytes, znvtest::Le32(0xA5A55A5Au)) + 4;
    const size_t strength = Find(bytes, znvtest::LeF32(1234.5f)) + 4;
    // The body ends with the empty script list, which files before 333 lack; m_NoBatch is there
    // from 322 on.
    const std::string tail = bytes.substr(strength, bytes.size() - 4 - strength);
    // Version 331 has 8 extra bytes after the stick field and 4 after the strength. The filler is
    // nonzero, so a reader that took it for field data would get wrong values instead of harmless
    // zeros.
    const std::string v331 = bytes.substr(0, stick) + std::string(8, '\x7f') + bytes.substr(stick, strength - stick) +
                             std::string(4, '\x7f') + tail;
    SParticleEmitter* b = NewEmitter();
    ASSERT_TRUE(ReadBodyBytes(b, v331, 331));
    EXPECT_EQ(b->m_StickToFollowed, 0xA5A55A5Au);
    // Right only if the 8 filler bytes were skipped; the m_NoBatch check after it likewise depends
    // on the 4 behind the strength.
    EXPECT_FLOAT_EQ(b->m_ShakeStrength, 1234.5f);
    EXPECT_EQ(b->m_NoBatch, 1u);

    // Version 332 has no filler any more and differs from the current body only by the missing
    // script list.
    const std::string v332 = bytes.substr(0, bytes.size() - 4);
    SParticleEmitter* c = NewEmitter();
    ASSERT_TRUE(ReadBodyBytes(c, v332, 332));
    EXPECT_EQ(c->m_NoBatch, 1u);
    // Without the script list m_NoBatch is the last field, so 4 bytes fewer give a body from
    // before 322. The emitter must then keep its default of 0, although the source had 1.
    const std::string v321 = v331.substr(0, v331.size() - 4);
    SParticleEmitter* d = NewEmitter();
    ASSERT_TRUE(ReadBodyBytes(d, v321, 321));
    EXPECT_EQ(d->m_NoBatch, 0u);
}

TEST_F(EmitterTest, DamagedBodiesAreRefused)
{
    SParticleEmitter* a = NewEmitter();
    MakeNonDefault(a);
    const std::string bytes = BodyBytes(a);
    // The cuts hit an empty body, the middle of the first field, the middle of the colour key
    // count at 168 to 171, the half, and a body short of one byte. Each read gets a new emitter,
    // so nothing left by an earlier one can affect it.
    for (size_t cut : {size_t(0), size_t(3), size_t(170), bytes.size() / 2, bytes.size() - 1}) {
        SParticleEmitter* b = NewEmitter();
        EXPECT_FALSE(ReadBodyBytes(b, bytes.substr(0, cut), 333)) << cut;
    }
    // A colour key count that asks for more than is left is refused before anything is allocated.
    std::string huge = bytes;
    // At 20 bytes a key this count asks for 5368709100 bytes, more than 32 bits can hold, so a
    // size check done in 32 bits would see a wrapped number.
    const std::string count = znvtest::Le32(0x0FFFFFFFu);
    huge.replace(168, 4, count);
    SParticleEmitter* c = NewEmitter();
    EXPECT_FALSE(ReadBodyBytes(c, huge, 333));
    EXPECT_TRUE(c->m_ColorCurve.empty());
}

// The null sits between two sounds, so the reader has to carry on after it and keep the third
// sound at index 2 rather than close the gap.
TEST_F(EmitterTest, SoundListWithEmptyEntryWritesTheSameBytes)
{
    SParticleEmitter* a = NewEmitter();
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            a->m_Sounds.push_back(nullptr);
            continue;
        }
        SParticleSound* s = new SParticleSound;
        s->SetName(i == 0 ? "one" : "three");
        a->m_Sounds.push_back(s);
    }
    const std::string bytes = BodyBytes(a);
    SParticleEmitter* b = NewEmitter();
    ASSERT_TRUE(ReadBodyBytes(b, bytes, 333));
    ASSERT_EQ(b->m_Sounds.size(), 3u);
    EXPECT_NE(b->m_Sounds[0], nullptr);
    EXPECT_EQ(b->m_Sounds[1], nullptr);
    EXPECT_NE(b->m_Sounds[2], nullptr);
    EXPECT_EQ(BodyBytes(b), bytes);
}

TEST_F(EmitterTest, EmbeddedNamesAreCutTo127)
{
    // Builds an embedded object by hand: a leading 1, the class name, the object name and then the
    // body. The 200-character name goes in directly, without passing through SetName.
    std::string record = znvtest::Le32(1) + znvtest::Text("SParticleSound") + znvtest::Text(std::string(200, 'n'));
    SParticleSound body;
    record += BodyBytes(&body);
    SArClearFailure();
    SGMemArchive archive(record.data(), static_cast<unsigned>(record.size()), 333);
    SGraphicObject* object = nullptr;
    SReadEmbeddedObject(archive, &object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::string(object->GetName()), std::string(127, 'n'));
    // The object read belongs to the caller, who has to release it.
    object->Release();
}

// The pool takes the density's share of m_MaxParticles but never less than one slot: 10 at 50
// percent gives 5, 7 at 50 percent is 3.5 and gives 4, and 0 still gives 1.
TEST_F(EmitterTest, PoolSizeFollowsParticleDensity)
{
    struct Case {
        int32_t maxParticles;
        uint32_t level;  // density 100, 100, 50, 20, 10
        int32_t slots;
    } cases[] = {{10, 2, 5}, {10, 4, 1}, {0, 1, 1}, {10, 1, 10}, {7, 2, 4}};
    for (const Case& c : cases) {
        // The level has to be set before Restart, which sizes the pool from it.
        SGetEngineCapabilityTable().m_CurLevel = c.level;
        SParticleEmitter* e = NewEmitter();
        e->m_MaxParticles = c.maxParticles;
        e->Restart();
        EXPECT_EQ(e->m_nSlotCount, c.slots) << c.maxParticles << " at level " << c.level;
        EXPECT_EQ(e->m_nCapacity, c.slots);
    }
}

// A restart forgets every slot's earlier use, whether the pool kept its size, grew with the density
// or shrank with it: the slots it gains are as new as a fresh pool's.
TEST_F(EmitterTest, RestartForgetsEverySlotsUseWhateverThePoolsNewSize)
{
    // The cases keep the size, grow from 5 to 10, shrink from 10 to 5, and grow from 1 to 2.
    struct Case {
        uint32_t levelBefore, levelAfter;  // density 100, 100, 50, 20, 10
        size_t slots;
    } cases[] = {{1, 1, 10}, {2, 1, 10}, {1, 2, 5}, {4, 3, 2}};
    const SParticle fresh{};
    for (const Case& c : cases) {
        SGetEngineCapabilityTable().m_CurLevel = c.levelBefore;
        SParticleEmitter* e = NewEmitter();
        e->m_MaxParticles = 10;
        e->m_Life = SValuePair(1, 1);
        e->Init(10);
        e->EmitParticles(e->m_nCapacity);
        // Every slot must be marked as used first; otherwise the zeros expected after the restart
        // would prove nothing.
        for (const SParticle& p : e->m_Particles) ASSERT_EQ(p.m_UsedBefore, 1u);
        // Taken before Restart changes the pool. Slots below this index existed already and only
        // need their use mark cleared; those from it on are new and are compared whole. Going from
        // level 4 to 3, kept is min(2, 1) = 1, so slot 1 is compared.
        const size_t kept = std::min(c.slots, e->m_Particles.size());
        SGetEngineCapabilityTable().m_CurLevel = c.levelAfter;
        e->Restart();
        ASSERT_EQ(e->m_Particles.size(), c.slots) << c.levelBefore << " to " << c.levelAfter;
        for (size_t i = 0; i < e->m_Particles.size(); ++i) {
            EXPECT_EQ(e->m_Particles[i].m_UsedBefore, 0u) << "slot " << i << ", " << c.levelBefore << " to " << c.levelAfter;
            if (i >= kept) {
                EXPECT_EQ(std::memcmp(&e->m_Particles[i], &fresh, sizeof(SParticle)), 0) << "slot " << i;
            }
        }
    }
}

TEST_F(EmitterTest, EmitByRateSpawnsWithTheTimeItWasDue)
{
    SParticleEmitter* e = NewEmitter();
    e->m_Life = SValuePair(1, 1);
    e->Init(10);
    // The carry of 0.6 plus 10 * 0.1 makes 1.6: one particle is born and 0.6 is carried on. The
    // missing 0.4 was reached 0.04 s into the frame, so the particle is already 0.06 s old at its
    // end.
    const float carry = e->EmitByRate(0.6f, 10.0f, 0.1f);
    EXPECT_NEAR(carry, 0.6f, 1e-5f);
    EXPECT_EQ(e->m_nHighWater, 1);
    EXPECT_NEAR(e->m_Particles[0].m_Age, 0.06f, 1e-5f);
    EXPECT_TRUE(e->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE);
    EXPECT_TRUE(e->m_Particles[0].m_Flags & SParticle::FLAG_RATE_SPAWNED);
    EXPECT_FALSE(e->m_Particles[1].m_Flags & SParticle::FLAG_ALIVE);
}

// Its frame ages a rate-born particle only by the time since it was due: in a frame longer than
// half its life it is still there to be drawn, and the next frame ages it as any other.
TEST_F(EmitterTest, RateBornParticleAgesOnceInItsFrame)
{
    SParticleEmitter* e = NewEmitter();
    e->m_Rate = 30.0f;
    e->m_Life = SValuePair(1, 1);
    e->Init(1);
    // The particle is due after 1/30 s and so ends the frame at about 0.567. Ageing it by the full
    // 0.6 as well would give 1.167, past its life of 1, and it would die undrawn.
    e->Update(0.6f);
    ASSERT_TRUE(e->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE);
    EXPECT_NEAR(e->m_Particles[0].m_Age, 0.6f - 1.0f / 30.0f, 1e-5f);
    // The flag holds for the birth frame only. Left set, it would keep the next Update from ageing
    // the particle normally.
    EXPECT_FALSE(e->m_Particles[0].m_Flags & SParticle::FLAG_RATE_SPAWNED);
    e->Update(0.3f);
    ASSERT_TRUE(e->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE);
    EXPECT_NEAR(e->m_Particles[0].m_Age, 0.9f - 1.0f / 30.0f, 1e-5f);
    // The age would now reach about 1.167, beyond the life of 1, so the particle dies.
    e->Update(0.3f);
    EXPECT_FALSE(e->m_Particles[0].m_Flags & SParticle::FLAG_ALIVE);
}

TEST_F(EmitterTest, BurstIsReleasedThroughTheRate)
{
    SParticleEmitter* e = NewEmitter();
    e->m_Rate = 0.0f;
    e->m_Retrigger = 1;
    e->m_RetriggerRestarts = 0;
    e->m_BurstCount = SValuePair(5, 5);
    e->Init(10);
    // Retrigger only queues the burst; Update releases it. The counts below fit 5 particles a
    // second: 0.5 is gathered in the first frame, which spawns nothing, and 1.0 in the second,
    // which spawns one and lowers the pending count to 4.
    e->Retrigger();
    EXPECT_EQ(e->m_nPendingBurst, 5);
    e->Update(0.1f);
    EXPECT_EQ(e->m_nHighWater, 0);
    e->Update(0.1f);
    EXPECT_EQ(e->m_nHighWater, 1);
    EXPECT_EQ(e->m_nPendingBurst, 4);
}

TEST_F(EmitterTest, FinishedOnlyWithoutRespawn)
{
    for (uint32_t respawn : {0u, 1u}) {
        SParticleEmitter* e = NewEmitter();
        e->m_Life = SValuePair(0.5f, 0.5f);
        e->m_Respawn = respawn;
        e->Init(10);
        // Three seconds against a life of 0.5 s leave time for all ten slots to be used and
        // emptied. The high-water mark does not drop when particles die, so it reads 10 in both
        // cases.
        for (int i = 0; i < 30; ++i)
            e->Update(0.1f);
        EXPECT_EQ(e->m_nHighWater, 10);
        EXPECT_EQ(e->m_bFinished, respawn ? 0u : 1u);
    }
}

TEST_F(EmitterTest, FadeInLowersAlpha)
{
    SParticleEmitter* e = NewEmitter();
    e->m_Rate = 0.0f;
    e->m_Life = SValuePair(1, 1);
    e->m_UseFadeIn = 1;
    e->m_FadeInTime = 0.5f;
    e->m_FadeInAmount[3] = 1.0f;
    e->Init(10);
    e->SpawnParticle(0, 0.3f, 0, 0, SVector3(0, 0, 0));
    // SpawnParticle is called directly here, so the test sets the high-water mark itself to bring
    // slot 0 into the range that Update handles.
    e->m_nHighWater = 1;
    e->Update(0.1f);
    EXPECT_EQ(e->m_nBlendMode, 2u);
    EXPECT_NEAR(e->m_Particles[0].m_Age, 0.4f, 1e-5f);
    // The age is 0.3 + 0.1 = 0.4, which is 0.4 / 0.5 = 0.8 of the fade-in time, and with a fade
    // amount of 1 the alpha is that same fraction.
    EXPECT_NEAR(e->m_Particles[0].m_Color[3], 0.8f, 1e-5f);
}

TEST_F(EmitterTest, SphereShellPutsParticlesAtItsRadius)
{
    // Takes the scripted source out. With an empty script every particle would get the same draws,
    // and the test would check one direction fifty times.
    SSetEffectRandSource(nullptr);
    SParticleEmitter* e = NewEmitter();
    e->m_Shape = 1;
    e->m_SphereRadius = SValuePair(2, 2);
    e->m_MaxParticles = 50;
    e->Init(50);
    for (int i = 0; i < 50; ++i)
        e->SpawnParticle(i, 0, 0, 0, SVector3(0, 0, 0));
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR(e->m_Particles[i].m_Position.Length(), 2.0f, 1e-4f);
}

// Start and step are an azimuth, a polar angle and a radius. The polar angle of 90 keeps the
// points in the xz plane, and particle i stands at 36 * i degrees, measured from z towards x. The
// rise moves it only in y, by rise * i, so the distance in xz stays 5 for the spiral too.
TEST_F(EmitterTest, SphericalByIndexMakesACircleAndASpiral)
{
    for (float rise : {0.0f, 1.0f}) {
        SParticleEmitter* e = NewEmitter();
        e->m_Shape = 2;
        e->m_SphericalByIndex = 1;
        e->m_SphericalStart = SVector3(0, 90, 5);
        e->m_SphericalStep = SVector3(36, 0, 0);
        e->m_SpiralRise = rise;
        e->Init(10);
        for (int i = 0; i < 10; ++i) {
            e->SpawnParticle(i, 0, 0, 0, SVector3(0, 0, 0));
            const SVector3& p = e->m_Particles[i].m_Position;
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 5.0f, 1e-3f) << i;
            EXPECT_NEAR(p.y, rise * i, 1e-3f) << i;
            // atan2 gives -180 to 180, so the check adds 360 and wraps: particle 6 stands at 216
            // degrees, comes out as -144 and becomes 216 again.
            const float angle = std::atan2(p.x, p.z) * 180.0f / 3.14159265f;
            EXPECT_NEAR(std::fmod(angle + 360.0f, 360.0f), std::fmod(36.0f * i, 360.0f), 0.05f) << i;
        }
    }
}

TEST_F(EmitterTest, CurveRule)
{
    // A key is four values followed by its time, so this one is all zeros at 0.5.
    std::vector<SParticleColorScale> keys = {{0, 0, 0, 0, 0.5f}};
    float v[4];
    // One key at 0.5 read at 0.25: halfway between the implicit white key and the key.
    ASSERT_TRUE(SEvalCurve(keys, 0.25f, 0.0f, false, 1.0f, v));
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    // Past the last key there is nothing to blend towards, so the function returns false, as it
    // does for an empty curve.
    EXPECT_FALSE(SEvalCurve(keys, 0.75f, 0.0f, false, 1.0f, v));
    std::vector<SParticleColorScale> none;
    EXPECT_FALSE(SEvalCurve(none, 0.5f, 0.0f, false, 1.0f, v));
    // An upper key at time 0 gives exactly its values.
    std::vector<SParticleColorScale> zero = {{0.3f, 0.3f, 0.3f, 0.3f, 0.0f}};
    // The implicit key and this one share time 0, so the span between them is zero and cannot be
    // divided by.
    ASSERT_TRUE(SEvalCurve(zero, 0.0f, 0.0f, false, 1.0f, v));
    EXPECT_FLOAT_EQ(v[1], 0.3f);
    // Repeat 1 at life fraction 0.5, and repeat 0 at 1.0, read the last key of a curve ending at 1.
    std::vector<SParticleColorScale> two = {{0.2f, 0.2f, 0.2f, 0.2f, 0.5f}, {0.9f, 0.9f, 0.9f, 0.9f, 1.0f}};
    // The curve position is 0.5 * (1 + 1) = 1.0. It must count as the end of the curve; wrapped to
    // 0 it would give the implicit white key instead of 0.9.
    ASSERT_TRUE(SEvalCurve(two, 0.5f, 1.0f, false, 1.0f, v));
    EXPECT_FLOAT_EQ(v[0], 0.9f);
    ASSERT_TRUE(SEvalCurve(two, 1.0f, 0.0f, false, 1.0f, v));
    EXPECT_FLOAT_EQ(v[0], 0.9f);
}

TEST_F(EmitterTest, RangesPickBetweenTheirBounds)
{
    SSetEffectRandSource(nullptr);
    // The bounds may come in either order, and equal bounds must give their value exactly.
    const SValuePair equal(3, 3), swapped(5, -5);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(equal.Pick(), 3.0f);
        const float v = swapped.Pick();
        EXPECT_GE(v, -5.0f);
        EXPECT_LE(v, 5.0f);
    }
}

TEST_F(EmitterTest, DurationScaleAndClone)
{
    SParticleEmitter* e = NewEmitter();
    e->m_Loop = 0;
    e->m_Rate = 10;
    e->m_Life = SValuePair(1, 3);
    e->m_StartDelay = SValuePair(0.5f, 0);
    e->m_nCapacity = 20;
    // The longest case counts: start delay 0.5, then 20 particles at 10 a second for 2 s, then the
    // longest life of 3, in all 5.5. The delay's larger bound is its first, so the order of the
    // bounds does not matter.
    EXPECT_FLOAT_EQ(e->GetDuration(), 5.5f);
    e->m_Loop = 1;
    EXPECT_EQ(e->GetDuration(), std::numeric_limits<float>::infinity());

    e->m_Offset = SVector3(1, 1, 1);
    e->m_SphericalRange.z = SValuePair(2, 3);
    e->m_BoxRange.x = SValuePair(1, -1);
    // Scaling doubles the spherical radius, the box and the size, but leaves the offset as it was.
    e->Scale(2);
    EXPECT_EQ(e->m_Offset, SVector3(1, 1, 1));
    EXPECT_EQ(e->m_SphericalRange.z.first, 4.0f);
    EXPECT_EQ(e->m_BoxRange.x.second, -2.0f);
    EXPECT_EQ(e->m_SizeRange.y.first, 10.0f);

    SParticleMaterial* material = new SParticleMaterial;
    e->SetMaterial(material);
    // One reference is the test's and one the emitter's. The clone shares the material instead of
    // copying it, which makes three, and releasing the clone gives its reference back.
    EXPECT_EQ(material->GetRef(), 2);
    EXPECT_TRUE(material->IsLoaded());
    SParticleEmitter* copy = new SParticleEmitter;
    ASSERT_EQ(e->Clone(copy), 1);
    EXPECT_EQ(material->GetRef(), 3);
    EXPECT_EQ(copy->m_nCapacity, 20);
    EXPECT_EQ(copy->m_SphericalRange.z.first, 4.0f);
    copy->Release();
    EXPECT_EQ(material->GetRef(), 2);
    SParticleSound other;
    // Cloning into an object that is not an emitter is refused with 0.
    EXPECT_EQ(e->Clone(&other), 0);
    material->Release();
}

TEST_F(EmitterTest, EveryEmitterClassIsCreatedByName)
{
    const char* names[] = {"SParticleSound", "SParticleEmitter", "SSpriteEmitter", "SSimpleEmitter", "STrailEmitter",
                           "STraceRibbonEmitter", "SSparkEmitter", "SRibbonEmitter", "SBeamEmitter", "SProjectEmitter",
                           "SFogEmitter", "SAnimCoverEmitter", "SLightEmitter", "SRingEmitter", "SEffectEmitter",
                           "SSkeletalmeshEmitter", "SMeshEmitter"};
    for (const char* name : names) {
        SObject* object = SCRuntime::CreateObjectByName(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetClass()->m_pszClassName, name);
        EXPECT_EQ(object->GetRef(), 1);
        // SParticleSound can be created by name like the others but is the one entry that is not
        // an emitter.
        const bool emitter = object->IsKindOf(&ZNV_RUNTIME_CLASS(SParticleEmitter));
        EXPECT_EQ(emitter, std::strcmp(name, "SParticleSound") != 0) << name;
        object->Release();
    }
    EXPECT_EQ(SCRuntime::CreateObjectByName("SNoSuchEmitter"), nullptr);
}

TEST_F(EmitterTest, LocalSpaceEmitterWithoutParticlesGivesTheDefaultBox)
{
    SParticleEmitter* e = NewEmitter();
    e->m_LocalSpace = 1;
    e->m_Rate = 0.0f;
    e->Init(10);
    // Starts from an empty box, so the box found afterwards must have been set by Update.
    m_Effect->SetLocalBox(SBox());
    e->Update(0.1f);
    const SBox& box = m_Effect->GetLocalBox();
    ASSERT_TRUE(box.IsFinite());
    EXPECT_EQ(box.min, SVector3(-50, -50, -50));
    EXPECT_EQ(box.max, SVector3(50, 50, 50));
}

TEST_F(EmitterTest, StickingCopiesTheChosenAxes)
{
    // m_StickAxes is a code, not a mask with one bit per axis: 0 copies all three, 5 copies y and
    // z, 6 copies x and z, and 7 copies none. An axis that is not copied stays at the sticker's 0.
    struct Case {
        uint32_t axes;
        SVector3 expect;
    } cases[] = {{6, SVector3(1, 0, 3)}, {7, SVector3(0, 0, 0)}, {0, SVector3(1, 2, 3)}, {5, SVector3(0, 2, 3)}};
    for (const Case& c : cases) {
        SEffect* effect = new SEffect;
        SParticleEmitter* followed = new SParticleEmitter;
        SParticleEmitter* sticker = new SParticleEmitter;
        // The order matters: the sticker follows emitter 0, which is an index into the effect.
        // That is why each case builds its own effect.
        effect->AddEmitter(followed);
        effect->AddEmitter(sticker);
        followed->m_Rate = 0.0f;
        followed->Init(1);
        followed->SpawnParticle(0, 0, 0, 0, SVector3(1, 2, 3));
        followed->m_nHighWater = 1;
        sticker->m_Rate = 0.0f;
        sticker->m_FollowEmitter = 0;
        sticker->m_StickToFollowed = 1;
        sticker->m_StickAxes = c.axes;
        sticker->Init(1);
        sticker->SpawnParticle(0, 0, 0, 0, SVector3(0, 0, 0));
        // Puts the particle at the origin after its spawn, so any other coordinate found later
        // comes from the sticking in Update.
        sticker->m_Particles[0].m_Position = SVector3(0, 0, 0);
        sticker->m_nHighWater = 1;
        sticker->Update(0.01f);
        EXPECT_EQ(sticker->m_Particles[0].m_Position, c.expect) << c.axes;
        followed->Release();
        sticker->Release();
        effect->Release();
    }
}

TEST_F(EmitterTest, ImpossibleStartAgeIsRespawnedOnce)
{
    SParticleEmitter* e = NewEmitter();
    e->m_Rate = 0.0f;
    e->m_Life = SValuePair(1, 1);
    e->Init(1);
    // Init clears a start age above the life; set after it, the respawn takes the remainder once.
    e->m_StartAge = SValuePair(3, 3);
    e->SpawnParticle(0, 0, 0, 0, SVector3(0, 0, 0));
    // The age fits a second spawn that begins with the remainder 3 mod 1 = 0 and adds the start
    // age of 3 again. That is still above the life, so without the limit of one respawn the
    // spawning would never end. The counter of 2 shows the limit holds.
    EXPECT_FLOAT_EQ(e->m_Particles[0].m_Age, 3.0f);
    EXPECT_EQ(e->m_nSpawnCounter, 2);
}

}  // namespace
