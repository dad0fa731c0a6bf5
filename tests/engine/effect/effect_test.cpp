// Effect node: body versions and entries, loading through the facade's cache and loader, scale
// and fade limits, time dilation, progress marks (direct and queued), spawn sounds and a short
// effect played from its file to its removal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_trigger.h"
#include "engine/effect/emitters/beam_emitter.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/trail_emitter.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_sound.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/world/engine_capability_table.h"
#include "file/archive.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/recording_audio.h"

namespace {

using znvtest::BodyBytes;
using znvtest::ReadBodyBytes;


// Drives effects with chosen time steps and compares the bodies, notices, sounds and live
// particles that result. Some tests build an effect in memory and mark it loaded; others save a
// resource, set its name on a second effect and update the engine and that effect until loading
// has finished. Results are caught in g_Notices, in the recording audio system and in a string
// log. Tests that start the engine release their effects first, then the engine, and last unset
// the graphic log, since the log is a local of the test.
size_t Count(const std::string& hay, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// Calls of the notify callback.
struct Notice {
    int32_t kind;
    uintptr_t user;
    // Copied from the callback's data, or zeros when the call came without any.
    uint32_t ids[3];
    int32_t value;
};
// RecordNotice is a plain function with no fixture to write to, so its calls gather in a global.
// SetUp empties it, or one test would count the notices of another.
std::vector<Notice> g_Notices;
void RecordNotice(int32_t kind, uintptr_t user, const void* data, int32_t value)
{
    // The ids are copied during the call, so a test can look at them later whatever becomes of
    // data. A non-null data must hold at least three 32-bit ids.
    Notice n{kind, user, {0, 0, 0}, value};
    if (data)
        std::memcpy(n.ids, data, sizeof(n.ids));
    g_Notices.push_back(n);
}

using znvtest::RecordingAudio;

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Notices.clear();
        SArClearFailure();
        // The quality level lives in a global table, so it is set again for each test and not left
        // to whichever ran before.
        SGetEngineCapabilityTable().m_CurLevel = 1;
    }
    void TearDown() override
    {
        // A random source installed by a test must not carry over into the next one.
        SSetEffectRandSource(nullptr);
        SArClearFailure();
    }
    // The engine over the fake adapter at 320x240, started; null where it did not start.
    static IGraphic* StartGraphic(SStrOutput& log, const SGraphicParts& parts, int multiThread = 0)
    {
        // The fake adapter is shared between tests, so what an earlier one left in it is cleared
        // before a new engine is made on it.
        TheFakeAdapter().Reset();
        IGraphic* graphic = SCreateGraphic(&log, parts);
        if (!graphic)
            return nullptr;
        SGraphicInitParam p;
        p.nWidth = 320;
        p.nHeight = 240;
        p.nMultiThread = multiThread;
        // A failed Init gives back the reference here, so a caller that gets null has nothing to
        // release.
        if (!graphic->Init(p)) {
            graphic->Release();
            return nullptr;
        }
        return graphic;
    }
    // Started as above with the recording audio system, which *audio then holds.
    static IGraphic* StartGraphicRecordingAudio(SStrOutput& log, RecordingAudio** audio)
    {
        IGraphic* graphic = StartGraphic(log, znvtest::EngineGraphicParts(&CreateFakeAdapter, &RecordingAudio::Create));
        if (graphic) {
            // The reference that GetAudioSystem hands out is dropped at once. *audio is therefore
            // borrowed and good while the engine lives, and it is left unset when the engine did
            // not start.
            graphic->GetAudioSystem()->Release();
            *audio = RecordingAudio::Last();
        }
        return graphic;
    }
};

TEST_F(EffectTest, FreshEffectBodyRoundTrips)
{
    SEffect a;
    const std::string bytes = BodyBytes(&a);
    SEffect b;
    ASSERT_TRUE(ReadBodyBytes(&b, bytes, 333));
    // Comparing the two saved bodies covers the saved fields together, including those not named
    // in the checks below.
    EXPECT_EQ(BodyBytes(&b), bytes);
    EXPECT_FLOAT_EQ(b.m_fFadeOutTime, 0.5f);
    EXPECT_FLOAT_EQ(b.m_fScaleMax, 4.0f);
    EXPECT_EQ(b.m_nSourceSearchMask, 15u);
    EXPECT_TRUE(b.m_Dilations.empty());
    EXPECT_EQ(b.GetEmitterCount(), 0);
}

TEST_F(EffectTest, Version331LacksTheMapHeightFlag)
{
    SEffect a;
    a.m_bMapHeight = 1;
    // The marker is an unusual word, so that searching the saved bytes for it finds this field's
    // place.
    a.m_nStored61 = 0x5A5A1234u;
    const std::string bytes = BodyBytes(&a);
    const size_t at = bytes.find(znvtest::Le32(0x5A5A1234u));
    ASSERT_NE(at, std::string::npos);
    // The map height flag is the four bytes right after the marker. Leaving them out gives a body
    // as version 331 laid it out, and reading that must leave the flag at 0 without shifting the
    // fields that follow.
    const std::string v331 = bytes.substr(0, at + 4) + bytes.substr(at + 8);
    SEffect b;
    ASSERT_TRUE(ReadBodyBytes(&b, v331, 331));
    EXPECT_EQ(b.m_bMapHeight, 0u);
    SEffect c;
    ASSERT_TRUE(ReadBodyBytes(&c, bytes, 333));
    EXPECT_EQ(c.m_bMapHeight, 1u);
}

TEST_F(EffectTest, NonEmitterEntryGivesANullSlot)
{
    SEffect a;
    SParticleEmitter* e = new SParticleEmitter;
    e->SetName("flame");
    a.AddEmitter(e);
    e->Release();
    const std::string bytes = BodyBytes(&a);
    // The emitter list is the 4-byte count and the embedded records, then the material count.
    SParticleEmitter probe;
    probe.SetName("flame");
    // Rebuilds the bytes of the embedded emitter from a twin with the same name, to find where the
    // record lies in the effect's body.
    std::string record = znvtest::Le32(1) + znvtest::Text("SParticleEmitter") + znvtest::Text("flame") + BodyBytes(&probe);
    const size_t at = bytes.find(record);
    ASSERT_NE(at, std::string::npos);
    SParticleSound sound;
    const std::string other = znvtest::Le32(1) + znvtest::Text("SParticleSound") + znvtest::Text("s") + BodyBytes(&sound);
    // The count in the four bytes before the record becomes 2, and a sound's record goes in front
    // of the emitter's. The reader has to get past the first entry and keep its slot, so that the
    // emitter stays at index 1.
    std::string changed = bytes.substr(0, at - 4) + znvtest::Le32(2) + other + record + bytes.substr(at + record.size());
    SEffect b;
    ASSERT_TRUE(ReadBodyBytes(&b, changed, 333));
    ASSERT_EQ(b.GetEmitterCount(), 2);
    EXPECT_EQ(b.GetEmitter(0), nullptr);
    ASSERT_NE(b.GetEmitter(1), nullptr);
    EXPECT_STREQ(b.GetEmitter(1)->GetName(), "flame");
    b.FileOverlapAsynComplete(nullptr, 1);  // the loaded resource owns its emitters
    EXPECT_EQ(b.GetEmitter(1)->m_pOwner, &b);
    // A trigger entry that is not a trigger cannot be skipped: the load fails.
    SEffect t;
    const std::string plain = BodyBytes(&t);
    SSceneNode node;
    const size_t triggers = BodyBytes(&node).size() + 48;  // scene-node part, then fields 2 to 8
    // The offset is counted by hand. This makes sure a zero count stands there before the bytes
    // are spliced, so a change in the fields ahead of it is likely to show here first.
    ASSERT_EQ(plain.substr(triggers, 4), znvtest::Le32(0));
    // The count of 0 is replaced by 1 and a sound's record, in the place where a trigger is
    // expected.
    const std::string bad = plain.substr(0, triggers) + znvtest::Le32(1) + other + plain.substr(triggers + 4);
    SEffect u;
    EXPECT_FALSE(ReadBodyBytes(&u, bad, 333));
}

TEST_F(EffectTest, ScaleAndFadeLimits)
{
    // The speed is one over the time, held between 0.1 and 5. 0.5 s gives 2; 0.05 s would give 20
    // and is held at 5; 20 s would give 0.05 and is held at 0.1. A time of 0 gives 2, the speed of
    // the default 0.5 s.
    struct FadeCase {
        float time, speed;
    } fades[] = {{0.0f, 2.0f}, {0.05f, 5.0f}, {20.0f, 0.1f}, {0.5f, 2.0f}};
    for (const FadeCase& c : fades) {
        SEffect e;
        e.m_fFadeOutTime = c.time;
        e.Stop();
        EXPECT_NEAR(e.GetFadeSpeed(), c.speed, 1e-6f) << c.time;
        EXPECT_EQ(e.GetFadeFlags() & 7, SSceneNode::FADE_ACTIVE | SSceneNode::FADE_OUT);
        // Stop starts the fade but takes nothing off the alpha yet; that is left to the updates.
        EXPECT_FLOAT_EQ(e.GetFadeAlpha(), 1.0f);
        EXPECT_TRUE(e.IsFinishing());
    }
    // The upper limit is the default m_fScaleMax of 4, and a negative scale is held at 0.
    struct ScaleCase {
        float in, out;
    } scales[] = {{10.0f, 4.0f}, {-1.0f, 0.0f}, {2.0f, 2.0f}};
    for (const ScaleCase& c : scales) {
        SEffect e;
        e.SetScale(c.in);
        EXPECT_FLOAT_EQ(e.GetEffectScale(), c.out) << c.in;
    }
    SEffect e;
    // A change as small as 0.00005 is ignored. The comparison allows a few float steps, far less
    // than that, so taking the new scale over would fail it.
    e.SetScale(1.00005f);
    EXPECT_FLOAT_EQ(e.GetEffectScale(), 1.0f);
}

// A scale change reaches the emitters with sizes of their own: a beam's lengths, noise and jitter
// are multiplied by the new scale itself, a trail's point widths by the change; a trail growing
// from a scale of 0 keeps its widths (no ratio to take).
TEST_F(EffectTest, AScaleChangeReachesBeamLengthsAndTrailWidths)
{
    // Makes the protected step callable, so that the test can apply a scale without an update
    // moving the emitters as well.
    struct ScalingEffect : SEffect {
        using SEffect::ApplyScaleChange;
    };
    ScalingEffect e;
    SBeamEmitter* beam = new SBeamEmitter;
    e.AddEmitter(beam);
    beam->Release();
    STrailEmitter* trail = new STrailEmitter;
    // Point 0 keeps a width of 0 as a control: multiplied by any ratio it has to stay 0, while
    // point 1 shows the scaling.
    trail->m_Points.assign(2, STrailPoint{});
    trail->m_Points[1].m_Width = 1.5f;
    e.AddEmitter(trail);
    trail->Release();
    // The cases run in order on one effect, each from the values the last one left. From scale 2
    // to 3 the beam length goes from 100 to 100 * 3 = 300, while the trail width goes from 3 to 3
    // * 3 / 2 = 4.5. After scale 0 both stay 0, since a product cannot bring them back.
    struct Case {
        float scale;
        float length, noise, jitter, width;
    } cases[] = {
        {2.0f, 100.0f, 6.0f, -1.0f, 3.0f},
        {3.0f, 300.0f, 18.0f, -3.0f, 4.5f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        e.SetScale(c.scale);
        e.ApplyScaleChange();
        EXPECT_FLOAT_EQ(beam->m_fSpawnScale, c.scale) << c.scale;
        EXPECT_FLOAT_EQ(trail->m_fSpawnScale, c.scale) << c.scale;
        EXPECT_FLOAT_EQ(beam->m_LengthMax, c.length) << c.scale;
        EXPECT_FLOAT_EQ(beam->m_LengthMin, c.length) << c.scale;
        EXPECT_FLOAT_EQ(beam->m_NoiseRange[1].first, c.noise) << c.scale;
        EXPECT_FLOAT_EQ(beam->m_JitterRange[2].second, c.jitter) << c.scale;
        EXPECT_FLOAT_EQ(trail->m_Points[1].m_Width, c.width) << c.scale;
        EXPECT_FLOAT_EQ(trail->m_Points[0].m_Width, 0.0f) << c.scale;
    }
}

TEST_F(EffectTest, DilationCurveScalesTheTimeStep)
{
    SEffect e;
    e.SetLoaded(true);
    e.m_bDilationEnabled = 1;
    // A key holds a factor and then its time. Halfway between factor 2 at time 0 and 0.5 at time 1
    // the factor is 1.25, so a step of 0.5 s moves local time by 0.625 s.
    e.m_Dilations = {{2.0f, 0.0f}, {0.5f, 1.0f}};
    SParticleEmitter* em = new SParticleEmitter;
    em->m_Loop = 1;
    e.AddEmitter(em);
    em->Release();
    e.Update(0.0f);  // starts: local time and dilation clock from 0
    e.Update(0.5f);
    EXPECT_NEAR(e.GetLocalTime(), 0.5f * 1.25f, 1e-5f);
    e.Update(0.5f);  // clock 1.0: past the last segment
    // Past the last key the factor is 1 and not the last key's 0.5, so the full 0.5 s is added.
    // The clock that picks the factor runs on undilated time: it stands at 1.0 here, not at 1.125.
    EXPECT_NEAR(e.GetLocalTime(), 0.625f + 0.5f, 1e-5f);
}

TEST_F(EffectTest, ProgressMarksNotifyTheGame)
{
    SEffect e;
    e.SetNotify(&RecordNotice, 77);
    // Two marks. Passing one sends a single notice, whose middle id is m_NotifyIDs[1] plus the
    // index of the mark: 20, then 21.
    e.m_NotifyTimes = {0.5f, 1.0f};
    e.m_nNotifyValue = 9;
    e.m_NotifyIDs[0] = 10;
    e.m_NotifyIDs[1] = 20;
    e.m_NotifyIDs[2] = 30;
    e.SetFinishing(true);
    SParticleEmitter* em = new SParticleEmitter;
    em->m_Loop = 1;
    em->m_Respawn = 1;
    e.AddEmitter(em);
    em->Release();

    // The result is 1 while a mark is still ahead and 0 once the last one has been passed.
    EXPECT_EQ(e.NotifyProgress(0.4f, false), 1);
    EXPECT_TRUE(g_Notices.empty());
    EXPECT_EQ(e.NotifyProgress(0.6f, false), 1);
    ASSERT_EQ(g_Notices.size(), 1u);
    EXPECT_EQ(g_Notices[0].kind, 1);
    EXPECT_EQ(g_Notices[0].user, 77u);
    EXPECT_EQ(g_Notices[0].value, 0);  // kind 0
    EXPECT_EQ(g_Notices[0].ids[1], 20u);  // index 0
    EXPECT_EQ(em->m_Loop, 1u);

    // 0.9 lies between the marks, so the notice for the first mark must not be sent a second time.
    e.NotifyProgress(0.9f, false);
    EXPECT_EQ(e.NotifyProgress(1.1f, false), 0);
    ASSERT_EQ(g_Notices.size(), 2u);
    // The value set in m_nNotifyValue comes with the last mark; the mark before it reported 0.
    EXPECT_EQ(g_Notices[1].value, 9);     // kind 1
    EXPECT_EQ(g_Notices[1].ids[1], 21u);  // index 1
    EXPECT_EQ(em->m_Loop, 0u);            // finishing: spawning stops
    EXPECT_EQ(em->m_Respawn, 0u);
    // With both marks used up, further progress sends nothing.
    e.NotifyProgress(1.5f, false);
    EXPECT_EQ(g_Notices.size(), 2u);
}

TEST_F(EffectTest, ThreadedNotificationsAreQueued)
{
    SStrOutput log;
    // The last argument turns multithreading on, which is what makes notices wait in a queue.
    IGraphic* graphic = StartGraphic(log, znvtest::EngineGraphicParts(&CreateFakeAdapter), 1);
    ASSERT_NE(graphic, nullptr);
    {
        // The effect lives in a block of its own, so it is gone before the engine is released.
        SEffect e;
        e.SetNotify(&RecordNotice, 5);
        e.m_NotifyTimes = {0.5f};
        e.NotifyProgress(0.6f, false);
        EXPECT_TRUE(g_Notices.empty());
        // The queue is emptied on the thread that calls ProcessCallbacks; until then the callback
        // has not run, as the check before this shows.
        graphic->ProcessCallbacks();
        ASSERT_EQ(g_Notices.size(), 1u);
        EXPECT_EQ(g_Notices[0].user, 5u);
        e.UINotifyCall();
        graphic->ProcessCallbacks();
        ASSERT_EQ(g_Notices.size(), 2u);
        EXPECT_EQ(g_Notices[1].kind, SEffect::NOTIFY_UI_DROPPED);
    }
    graphic->Release();
    SSetGraphicLog(nullptr);
}

// A stand-alone facade with the recording audio system made (single-threaded).
class SoundTest : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        // The facade is built directly and never given an Init, so no device is set up; the sound
        // tests need just its audio system.
        m_Graphic = new SGraphic(znvtest::EngineGraphicParts(&CreateFakeAdapter, &RecordingAudio::Create));
        m_Graphic->GetAudioSystem()->Release();
        m_Audio = RecordingAudio::Last();
        m_Effect = new SEffect;
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the effect and its emitters go while the audio
        // system they play through still exists. m_Audio is borrowed and is not released here.
        m_Effect->Release();
        delete m_Graphic;
        EffectTest::TearDown();
    }
    // An emitter of `entries` sound entries named "0", "1", ...
    SParticleEmitter* SoundEmitter(int entries, uint32_t mode, SValuePair window)
    {
        SParticleEmitter* e = new SParticleEmitter;
        for (int i = 0; i < entries; ++i) {
            SParticleSound* s = new SParticleSound;
            s->m_SoundPath = std::to_string(i);
            s->m_SoundLoop = 1;
            // The list takes over the reference from new, so no Release follows, unlike with
            // AddEmitter below.
            e->m_Sounds.push_back(s);
        }
        e->m_SoundMode = mode;
        e->m_SoundWindow = window;
        // A rate of 0 keeps the emitter from spawning by itself, so the recorded sounds come from
        // the SpawnParticle calls of the test.
        e->m_Rate = 0.0f;
        m_Effect->AddEmitter(e);
        e->Release();
        // Ten slots, enough for the slot numbers up to 5 that the tests spawn into.
        e->Init(10);
        return e;
    }

    SGraphic* m_Graphic = nullptr;
    RecordingAudio* m_Audio = nullptr;
    SEffect* m_Effect = nullptr;
};

TEST_F(SoundTest, SequentialWindowLoopsOnlyInSlotZero)
{
    // A window of (0, 0) stands for the whole list, not for entry 0 alone: the four entries play
    // in turn and the fifth spawn wraps around to the first.
    SParticleEmitter* e = SoundEmitter(4, 1, SValuePair(0, 0));
    for (int i = 0; i < 5; ++i)
        e->SpawnParticle(i, 0, 0, 0, SVector3(0, 0, 0));
    ASSERT_EQ(m_Audio->played.size(), 5u);
    const char* expect[] = {"0", "1", "2", "3", "0"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_Audio->played[i].path, expect[i]);
        EXPECT_EQ(m_Audio->played[i].owner, m_Effect);
        // The first and the fifth spawn play the same entry, which asks for a loop. The slot
        // decides, so the fifth gets no loop flag.
        EXPECT_EQ(m_Audio->played[i].flags, i == 0 ? 1 : 0);  // loop only in slot 0
        EXPECT_FLOAT_EQ(m_Audio->played[i].range, 1000.0f);
        EXPECT_FLOAT_EQ(m_Audio->played[i].volume, 1.0f);
    }
}

TEST_F(SoundTest, OwnerSoundFlagsAndWindows)
{
    SParticleEmitter* e = SoundEmitter(4, 1, SValuePair(2, 2));
    // Bit 1 of the sound flags switches sound on and bit 2 the roll-off. With the roll-off bit
    // clear, the play call carries flag 8.
    m_Effect->SetSoundFlags(1);  // roll-off bit clear
    m_Effect->SetSoundVolume(0.5f);
    // Starts at slot 1, because slot 0 would add the loop flag to the flags checked below.
    for (int i = 1; i < 4; ++i)
        e->SpawnParticle(i, 0, 0, 0, SVector3(0, 0, 0));
    ASSERT_EQ(m_Audio->played.size(), 3u);
    // The window gives entry 2, then 3, then 3 again: it neither returns to 2 nor wraps to the
    // start of the list.
    EXPECT_EQ(m_Audio->played[0].path, "2");
    EXPECT_EQ(m_Audio->played[1].path, "3");
    EXPECT_EQ(m_Audio->played[2].path, "3");
    EXPECT_EQ(m_Audio->played[0].flags, 8);
    EXPECT_FLOAT_EQ(m_Audio->played[0].volume, 0.5f);
    m_Effect->SetSoundFlags(2);  // sound disabled
    e->SpawnParticle(4, 0, 0, 0, SVector3(0, 0, 0));
    EXPECT_EQ(m_Audio->played.size(), 3u);
    // Both bits are set again, so that the zero chance alone accounts for the silence after the
    // next spawn.
    m_Effect->SetSoundFlags(3);
    e->m_SoundChance = SValuePair(0, 0);
    e->SpawnParticle(5, 0, 0, 0, SVector3(0, 0, 0));
    EXPECT_EQ(m_Audio->played.size(), 3u);
    m_Effect->Stop();
    // Stop reaches the audio system with the effect as the owner, the same key under which its
    // sounds were played.
    EXPECT_FALSE(m_Audio->stoppedFor.empty());
    EXPECT_EQ(m_Audio->stoppedFor[0], m_Effect);
}

TEST_F(EffectTest, MissingFileIsLoggedAndTheEffectRemoved)
{
    znvtest::EngineDataRoot root;
    SStrOutput log;
    IGraphic* graphic = StartGraphic(log, znvtest::EngineGraphicParts(&CreateFakeAdapter));
    ASSERT_NE(graphic, nullptr);
    SEffect* e = static_cast<SEffect*>(SCRuntime::CreateObjectByName("SEffect"));
    ASSERT_NE(e, nullptr);
    e->SetEffectRes("nofile");
    // Loading goes on in the background, so frames are run with a short sleep between them until
    // the effect is removed. The limit of 2000 turns a load that does not finish into a failed
    // check instead of a hang.
    for (int frame = 0; frame < 2000 && !e->IsRemoved(); ++frame) {
        graphic->Update();
        e->Update(1.0f / 30);
        if (!e->IsRemoved())
            SSleep();
    }
    EXPECT_TRUE(e->IsRemoved());
    const std::string text = log.GetString();
    EXPECT_EQ(Count(text, "Zenvor Graphic SEffect Load Failed! Name : nofile"), 1u) << text;
    EXPECT_EQ(Count(text, "Zenvor Graphic Waring: Effect nofile Load Failed "), 1u) << text;
    // The loader's own line must come before the effect's warning, which follows once the effect
    // has heard of the failure.
    EXPECT_LT(text.find("SEffect Load Failed!"), text.find("Waring: Effect"));
    e->Release();
    graphic->Release();
    SSetGraphicLog(nullptr);
}

TEST_F(EffectTest, EffectFilePlaysToItsRemoval)
{
    znvtest::EngineDataRoot root;
    SStrOutput log;
    RecordingAudio* audio = nullptr;
    IGraphic* graphic = StartGraphicRecordingAudio(log, &audio);
    ASSERT_NE(graphic, nullptr);
    {
        // The file: simple, trail and plain emitters, the plain one with a sound entry.
        SEffect resource;
        resource.SetName("spark");
        resource.m_NotifyTimes = {0.5f, 1.5f};
        // The pointers stay usable after the Release in the loop, because the resource holds the
        // emitters until the block ends.
        SParticleEmitter* kinds[] = {new SSimpleEmitter, new STrailEmitter, new SParticleEmitter};
        for (SParticleEmitter* k : kinds) {
            k->m_Loop = 1;
            k->m_Rate = 20.0f;
            k->m_Life = SValuePair(0.5f, 0.5f);
            resource.AddEmitter(k);
            k->Release();
        }
        SParticleSound* s = new SParticleSound;
        s->m_SoundPath = "AUDIO/spark.ogg";
        kinds[2]->m_Sounds.push_back(s);
        kinds[2]->m_SoundMode = 1;
        // The resource goes out of scope right after saving, while the effect below is given just
        // its name and gets its emitters through the loader.
        ASSERT_TRUE(znvtest::SaveResource(&resource));
    }
    SEffect* e = static_cast<SEffect*>(SCRuntime::CreateObjectByName("SEffect"));
    e->SetEffectRes("spark");
    e->SetNotify(&RecordNotice, 1);
    e->StartProgressTracking();
    int liveFrames = 0;
    for (int frame = 0; frame < 2000 && !e->AreEmittersCloned(); ++frame) {
        graphic->Update();
        // A step of zero lets the effect take up the loaded file without using any of its playing
        // time, so the 60 frames below start from the beginning.
        e->Update(0.0f);
        if (!e->AreEmittersCloned())
            SSleep();
    }
    ASSERT_TRUE(e->AreEmittersCloned());
    ASSERT_EQ(e->GetEmitterCount(), 3);
    EXPECT_STREQ(e->GetEmitter(0)->GetClass()->m_pszClassName, "SSimpleEmitter");
    // 60 frames of 1/30 s make 2 s, which is past both marks at 0.5 and 1.5.
    for (int frame = 0; frame < 60; ++frame) {
        e->Update(1.0f / 30);
        int live = 0;
        for (int i = 0; i < e->GetEmitterCount(); ++i)
            for (const SParticle& pt : e->GetEmitter(i)->m_Particles)
                live += (pt.m_Flags & SParticle::FLAG_ALIVE) ? 1 : 0;
        liveFrames += live > 0 ? 1 : 0;
    }
    // At 20 particles a second with 0.5 s of life, something should be alive nearly all the time;
    // the margin leaves room for empty frames at the start.
    EXPECT_GT(liveFrames, 50);
    ASSERT_EQ(g_Notices.size(), 2u);
    // No ids were set, so the middle id of the second notice is just its index, 1.
    EXPECT_EQ(g_Notices[1].ids[1], 1u);
    EXPECT_FALSE(audio->played.empty());
    EXPECT_EQ(audio->played[0].path, "AUDIO/spark.ogg");
    e->Stop();
    EXPECT_EQ(e->GetFadeFlags() & SSceneNode::FADE_OUT, SSceneNode::FADE_OUT);
    // The default fade of 0.5 s takes about 15 of these frames. The limit of 120 is there so that
    // a fade that does not finish fails the check below.
    for (int frame = 0; frame < 120 && !e->IsRemoved(); ++frame)
        e->Update(1.0f / 30);
    EXPECT_TRUE(e->IsRemoved());
    EXPECT_TRUE(e->IsEnded());
    e->Release();
    graphic->Release();
    SSetGraphicLog(nullptr);
}

// The triggers an effect file holds answer the effect's start: one plays its sound, one hides the
// second emitter; one that waits for a particle hit does nothing yet.
TEST_F(EffectTest, AnEffectsTriggersAnswerItsStart)
{
    znvtest::EngineDataRoot root;
    SStrOutput log;
    RecordingAudio* audio = nullptr;
    IGraphic* graphic = StartGraphicRecordingAudio(log, &audio);
    ASSERT_NE(graphic, nullptr);
    {
        SEffect resource;
        resource.SetName("chime");
        for (int i = 0; i < 2; ++i) {
            SParticleEmitter* e = new SSimpleEmitter;
            e->m_Loop = 1;
            e->m_Rate = 20.0f;
            resource.AddEmitter(e);
            e->Release();
        }
        auto trigger = [&](uint32_t event, uint32_t action, const char* sound) {
            SEffectTrigger* t = new SEffectTrigger;
            t->m_EventType = event;
            t->m_Action = action;
            // The index is set on all three triggers, but it matters for the hiding one: it names
            // the second emitter.
            t->m_EmitterIndex = 1;
            if (sound) {
                SParticleSound* s = new SParticleSound;
                s->m_SoundPath = sound;
                // SetSound keeps a reference of its own, so the one from new is released after it.
                // The trigger itself is handed over to m_Triggers and is not released.
                t->SetSound(s);
                s->Release();
            }
            resource.m_Triggers.push_back(t);
        };
        trigger(SEffectTrigger::EVENT_START, SEffectTrigger::ACTION_SOUND, "AUDIO/chime.ogg");
        trigger(SEffectTrigger::EVENT_START, SEffectTrigger::ACTION_HIDE_EMITTER, nullptr);
        trigger(SEffectTrigger::EVENT_PARTICLE_HIT, SEffectTrigger::ACTION_SOUND, "AUDIO/click.ogg");
        ASSERT_TRUE(znvtest::SaveResource(&resource));
    }
    SEffect* e = static_cast<SEffect*>(SCRuntime::CreateObjectByName("SEffect"));
    e->SetEffectRes("chime");
    for (int frame = 0; frame < 2000 && !e->IsStarted(); ++frame) {
        graphic->Update();
        e->Update(0.0f);
        if (!e->IsStarted())
            SSleep();
    }
    ASSERT_TRUE(e->IsStarted());
    ASSERT_EQ(e->GetEmitterCount(), 2);
    // One sound, not two: the trigger that waits for a hit has not played its click at the start.
    ASSERT_EQ(audio->played.size(), 1u);
    EXPECT_EQ(audio->played[0].path, "AUDIO/chime.ogg");
    EXPECT_EQ(e->GetEmitter(0)->m_bHidden, 0u);
    EXPECT_EQ(e->GetEmitter(1)->m_bHidden, 1u);
    // Frames without a particle meeting anything offer nothing more.
    for (int frame = 0; frame < 30; ++frame)
        e->Update(1.0f / 30);
    EXPECT_EQ(audio->played.size(), 1u);
    e->Release();
    graphic->Release();
    SSetGraphicLog(nullptr);
}

}  // namespace

TEST_F(EffectTest, CallBackEffectSitsOutsideTheBoxFaceTheBlowComesThrough)
{
    SStrOutput log;
    SGraphic* graphic = static_cast<SGraphic*>(StartGraphic(log, znvtest::EngineGraphicParts(&CreateFakeAdapter)));
    ASSERT_NE(graphic, nullptr);
    {
        SOctreeSceneManager scene;
        SSceneNode* node = new SSceneNode;
        // The box reaches from -50 to 50 in z and from 0 to 170 in y, so the blow from z = -550
        // meets the face at z = -50.
        node->SetLocalBox(SBox(SVector3(-50, 0, -50), SVector3(50, 170, 50)));
        ASSERT_TRUE(scene.AddSceneNode(node));
        SSceneNode* source = new SSceneNode;  // faces +z, towards the box
        graphic->RegisterSceneNode(source);
        // Counted once the target node is in the scene, so that any increase comes from an effect
        // that was added.
        const size_t before = scene.GetNodeCount();

        // Nothing without a name or outside a scene.
        node->PlayCallBackEffect(SVector3(0, 0, -550), 170, source->GetID(), "");
        SSceneNode* loose = new SSceneNode;
        loose->PlayCallBackEffect(SVector3(0, 0, -550), 170, source->GetID(), "cbspark");
        EXPECT_EQ(scene.GetNodeCount(), before);

        // A blow from 500 units in front of the box lands 30 units before its face.
        node->PlayCallBackEffect(SVector3(0, 0, -550), 170, source->GetID(), "cbspark");
        ASSERT_EQ(scene.GetNodeCount(), before + 1);
        SEffect* effect = nullptr;
        // The call returns no effect, so it is looked for among the ids handed out after the
        // source's. The cast passes over nodes of other kinds that may have taken an id in
        // between.
        for (int32_t id = source->GetID() + 1; id < source->GetID() + 32 && effect == nullptr; ++id)
            if (SSceneNode* n = scene.FindSceneNode(id))
                effect = dynamic_cast<SEffect*>(n);
        ASSERT_NE(effect, nullptr);
        // The face at -50 less the 30 units in front of it gives -80; the height of 85 is half of
        // 170.
        EXPECT_NEAR(effect->GetPosition().z, -80.0f, 1e-3f);
        EXPECT_NEAR(effect->GetPosition().y, 85.0f, 1e-3f);
        EXPECT_NEAR(effect->GetEffectScale(), 1.0f, 1e-5f);
        EXPECT_STREQ(effect->GetEffectResName(), "cbspark");
        EXPECT_TRUE(effect->IsFinishing());
        graphic->UnregisterSceneNode(source->GetID());
        source->Release();  // the registry's reference
        // The test's own reference from new, next to the one the registry held.
        source->Release();
        loose->Release();
        node->Release();
    }
    graphic->Release();
    SSetGraphicLog(nullptr);
}

// A looping effect whose round of particles ends inside one long step starts its next round within
// that step: the particles born after the round's end are there when the step is drawn. Steps
// short or long, the pool is never empty at the end of an update once it first filled.
TEST_F(EffectTest, ALoopingRoundThatEndsInsideALongStepStartsTheNextOneThere)
{
    auto live = [](const SParticleEmitter* e) {
        int n = 0;
        for (int32_t i = 0; i < e->m_nHighWater && i < static_cast<int32_t>(e->m_Particles.size()); ++i)
            n += (e->m_Particles[static_cast<size_t>(i)].m_Flags & SParticle::FLAG_ALIVE) ? 1 : 0;
        return n;
    };
    struct Case {
        const char* name;
        std::vector<float> steps;
    } cases[] = {
        {"one long step past every life", {0.2f, 0.5f}},
        {"a long step that ends just after the round", {0.2f, 0.3f}},
        {"short steps over two rounds", std::vector<float>(40, 0.03f)},
    };
    for (const Case& c : cases) {
        SEffect e;
        e.SetLoaded(true);
        e.m_bLoop = 1;
        SParticleEmitter* em = new SParticleEmitter;
        em->m_MaxParticles = 12;
        em->m_Rate = 60.0f;  // the pool fills in 0.2 s
        // Filling takes 0.2 s and the last particle lives 0.2 s more, so a round ends about 0.4 s
        // after its start. That falls inside the second step of the first two cases, which run
        // from 0.2 s to 0.7 s and to 0.5 s.
        em->m_Life = SValuePair(0.2f, 0.2f);
        e.AddEmitter(em);
        em->Release();
        e.Update(0.0f);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            e.Update(c.steps[i]);
            // Checked after each step and not just at the end, so a pool that runs empty between
            // two rounds is caught as well.
            EXPECT_GT(live(em), 0) << c.name << ", step " << i;
        }
    }
}

// A playing loop changes only the picture and its ambience; what tells the game, or ends it, is
// heard of.
TEST_F(EffectTest, ALoopRaisesEventsOnlyThroughACallbackAnEndOrAFinishingTrigger)
{
    enum Extra { NONE, NOT_LOOPING, CALLBACK, SOUND_TRIGGER, FINISH_TRIGGER };
    const struct {
        const char* what;
        Extra extra;
        bool raises;
    } cases[] = {
        {"a loop", NONE, false},
        {"one round", NOT_LOOPING, true},
        {"a loop that calls back", CALLBACK, true},
        {"a loop clicking as its particles hit", SOUND_TRIGGER, false},
        {"a loop that a trigger finishes", FINISH_TRIGGER, true},
    };
    for (const auto& c : cases) {
        SEffect e;
        e.SetLoaded(true);
        e.m_bLoop = c.extra == NOT_LOOPING ? 0 : 1;
        SParticleEmitter* em = new SParticleEmitter;
        em->m_MaxParticles = 4;
        em->m_Rate = 10.0f;
        em->m_Life = SValuePair(1.0f, 1.0f);
        // Ending after one round takes more than clearing the effect's loop: the emitter must
        // neither respawn its dead nor start over.
        if (c.extra == NOT_LOOPING) em->m_Respawn = em->m_Loop = 0;
        e.AddEmitter(em);
        em->Release();
        // A callback that does nothing is enough: what counts is that one is set, not what it does
        // with the notice.
        if (c.extra == CALLBACK) e.SetNotify([](int32_t, uintptr_t, const void*, int32_t) {}, 0);
        if (c.extra == SOUND_TRIGGER || c.extra == FINISH_TRIGGER) {
            SEffectTrigger* t = new SEffectTrigger;
            t->m_EventType = SEffectTrigger::EVENT_PARTICLE_HIT;
            // Both triggers wait for the same event, so the action alone makes the difference
            // between the two cases.
            t->m_Action = c.extra == SOUND_TRIGGER ? SEffectTrigger::ACTION_SOUND : SEffectTrigger::ACTION_FINISH;
            e.m_Triggers.push_back(t);
        }
        e.Update(0.0f);
        e.Update(0.1f);
        // All the cases must be playing at this point, so that a false from RaisesEvents cannot
        // come from an effect that is idle.
        EXPECT_TRUE(e.IsAnimating()) << c.what;
        EXPECT_EQ(e.RaisesEvents(), c.raises) << c.what;
    }
}

namespace {

int LiveParticles(const SParticleEmitter* e)
{
    int n = 0;
    // m_nHighWater bounds the slots that may hold a live particle, and the second test keeps the
    // index inside the vector should the mark exceed its size.
    for (int32_t i = 0; i < e->m_nHighWater && i < static_cast<int32_t>(e->m_Particles.size()); ++i)
        n += (e->m_Particles[static_cast<size_t>(i)].m_Flags & SParticle::FLAG_ALIVE) ? 1 : 0;
    return n;
}

// Marks a hit in every update it gets and counts the bursts the hit trigger asks of it.
class HitEveryUpdateEmitter : public SParticleEmitter {
public:
    // The base Update is not called, so no particles are simulated: the count shows how many steps
    // the effect cut the frame into, and each step leaves one hit waiting.
    void Update(float) override
    {
        ++m_Updates;
        ++m_nPendingHits;
    }
    void Retrigger() override { ++m_Bursts; }
    int m_Updates = 0;
    int m_Bursts = 0;
};

}  // namespace

// A frame longer than a particle's life shows what many short frames over the same time show: the
// particles born late in it are there at its end, in a loop's first round and in a later one.
TEST_F(EffectTest, ALongFrameShowsTheParticlesShortFramesShow)
{
    struct Kind {
        const char* name;
        int32_t capacity;
        float rate;
        float life;
        uint32_t respawn;
    } kinds[] = {
        {"a glow of one second", 8, 8.0f, 1.0f, 0},
        {"a haze of 1.5 s", 6, 4.0f, 1.5f, 0},
        {"sparks thrown again as they die", 24, 24.0f, 1.2f, 1},
    };
    // Builds a looping effect with one emitter and starts it with a step of zero. The caller
    // releases the effect; the emitter in *out is borrowed from it.
    auto make = [](const Kind& k, SParticleEmitter** out) {
        SEffect* e = new SEffect;
        e->SetLoaded(true);
        e->m_bLoop = 1;
        SParticleEmitter* em = new SParticleEmitter;
        em->m_MaxParticles = k.capacity;
        em->m_Rate = k.rate;
        em->m_Life = SValuePair(k.life, k.life);
        em->m_Respawn = k.respawn;
        e->AddEmitter(em);
        em->Release();
        e->Update(0.0f);
        *out = em;
        return e;
    };
    const float shortFrame = 1.0f / 30.0f;
    for (const Kind& k : kinds) {
        // With 0 the long frame falls in the first round; after 4 s of short frames it falls in a
        // later one, where old particles are alive already.
        for (float warm : {0.0f, 4.0f}) {
            for (float frame : {1.5f, 2.3f, 5.5f}) {
                SParticleEmitter* once = nullptr;
                SParticleEmitter* many = nullptr;
                SEffect* a = make(k, &once);
                SEffect* b = make(k, &many);
                // Adding 0.5 rounds to the nearest whole number. Without it, a quotient a hair
                // under 120 would be cut to 119.
                const int warmFrames = static_cast<int>(warm / shortFrame + 0.5f);
                for (int i = 0; i < warmFrames; ++i) {
                    a->Update(shortFrame);
                    b->Update(shortFrame);
                }
                a->Update(frame);
                // 2.3 s becomes 69 short frames. Each is then the frame's length divided by that
                // number, so both effects cover the same time.
                const int frames = static_cast<int>(frame / shortFrame + 0.5f);
                for (int i = 0; i < frames; ++i)
                    b->Update(frame / static_cast<float>(frames));
                const int expected = LiveParticles(many);
                EXPECT_GT(expected, 0) << k.name;
                EXPECT_GT(LiveParticles(once), 0) << k.name << ", after " << warm << " s, a frame of " << frame << " s";
                // The two need not agree exactly, since births and deaths fall on different step
                // borders. The margin grows with the count: 8 live particles allow a difference of
                // 3, and 24 allow 7.
                EXPECT_NEAR(LiveParticles(once), expected, 1 + expected / 4)
                    << k.name << ", after " << warm << " s, a frame of " << frame << " s";
                a->Release();
                b->Release();
            }
        }
    }
}

// However many steps a long frame takes, the particles' hits are offered to the triggers once in
// it, as in a short one.
TEST_F(EffectTest, HitsAreOfferedOnceAFrameHoweverLongTheFrame)
{
    SEffect e;
    e.SetLoaded(true);
    e.m_bLoop = 1;
    HitEveryUpdateEmitter* em = new HitEveryUpdateEmitter;
    em->m_Loop = 1;
    e.AddEmitter(em);
    em->Release();
    SEffectTrigger* t = new SEffectTrigger;
    t->m_EventType = SEffectTrigger::EVENT_PARTICLE_HIT;
    // Offering the hits runs Retrigger on emitter 0, which counts a burst, so bursts stand for the
    // number of times the hits were offered.
    t->m_Action = SEffectTrigger::ACTION_RETRIGGER;
    t->m_EmitterIndex = 0;
    e.m_Triggers.push_back(t);

    struct Frame {
        float dt;
        // A frame is cut into steps of at most 0.1 s: 0.25 s takes 3 and 2 s takes 20. 60 s would
        // take 600 and stops at MAX_EMITTER_STEPS.
        int updates;
    } frames[] = {{1.0f / 30.0f, 1}, {0.1f, 1}, {0.25f, 3}, {2.0f, 20}, {60.0f, SEffect::MAX_EMITTER_STEPS}};
    e.Update(0.0f);
    for (const Frame& f : frames) {
        // The counters run on over the frames, so the values before the update are kept and the
        // differences compared.
        const int updates = em->m_Updates;
        const int bursts = em->m_Bursts;
        e.Update(f.dt);
        EXPECT_EQ(em->m_Updates - updates, f.updates) << "a frame of " << f.dt << " s";
        // The frame of 2 s leaves 20 hits behind, one from each step, yet they must bring a single
        // burst.
        EXPECT_EQ(em->m_Bursts - bursts, 1) << "a frame of " << f.dt << " s";
    }
}
