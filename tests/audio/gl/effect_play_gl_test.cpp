// An effect file played through the facade end to end on Mesa, single-threaded: its simple, trail
// and sound emitters spawn, its batches draw, its notify marks reach the game, and the loopback
// audio device renders its sound; stopped, it fades and is removed.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/audio_system.h"
#include "audio/ogg_stream.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/trail_emitter.h"
#include "engine/effect/particle_sound.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/texture.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/ogg_writer.h"
#include "tests/support/world_gl_fixture.h"

namespace {

// Plays one small effect file through the facade and checks what comes out: changed pixels, notify
// marks and samples from the loopback device. SetUp plugs the loopback audio system into the
// facade and starts the ogg streams without a thread. WriteEffect saves the resources, then
// PlayFrames moves the clock, facade, stream slots and audio rendering on in step. The notify
// callback is a plain function, so it records into a file global that SetUp empties before each
// test.
struct SPlayGlMarks {
    std::vector<int32_t> values;
    std::vector<uint32_t> indices;
};
SPlayGlMarks g_PlayGlMarks;

// Keeps progress notifications that carry ids and drops the rest. The ids are read as 32-bit
// values, the second of which is the index of the mark.
void PlayGlNotify(int32_t kind, uintptr_t, const void* ids, int32_t value)
{
    if (kind != SEffect::NOTIFY_PROGRESS || !ids) return;
    g_PlayGlMarks.values.push_back(value);
    g_PlayGlMarks.indices.push_back(static_cast<const uint32_t*>(ids)[1]);
}

class EffectPlayGlTest : public znvtest::WorldGlTest {
protected:
    void SetUp() override
    {
        g_PlayGlMarks = SPlayGlMarks();
        // The streams are a process-wide singleton, so whatever an earlier test left is dropped
        // before Init. The false means no thread: PlayFrames has to serve the slots.
        SOggStream::Instance().Shutdown();
        ASSERT_TRUE(SOggStream::Instance().Init(SAudioSystem::STREAM_SLOTS, false));
        // The factory must be in the parts before the base SetUp, which creates the facade.
        m_Parts.pfnCreateAudioSystem = &znvtest::CreateLoopbackAudioSystem;
        WorldGlTest::SetUp();
        IAudioSystem* audio = m_pGraphic->GetAudioSystem();
        ASSERT_NE(audio, nullptr);
        // GetAudioSystem hands out a counted reference, given back at once; m_pAudio is a borrowed
        // pointer and is not released in TearDown.
        audio->Release();
        m_pAudio = static_cast<SAudioSystem*>(SGraphic::GetExistingAudioSystem());
        ASSERT_TRUE(m_pAudio->Init(1.0f, 32, 0, false));
    }
    void TearDown() override
    {
        // The facade goes first, while the stream singleton is still up for its audio system.
        WorldGlTest::TearDown();
        SOggStream::Instance().Shutdown();
    }

    // Frames of 1/30 s (the test clock moves in whole milliseconds); the loopback device renders
    // each frame's samples, whose absolute sum is added to the energy.
    void PlayFrames(int n)
    {
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        for (int i = 0; i < n; ++i) {
            // 33, 33 and 34 ms make 100 ms, so 30 frames are exactly 1000 ms and 60 are 2000 ms.
            // The frame count runs on between calls, which keeps the pattern unbroken.
            const uint32_t ms = (m_nFrames % 3 == 2) ? 34 : 33;
            ++m_nFrames;
            m_Now += ms;
            SSetTestMilliSecondes(m_Now);
            m_pGraphic->Update();
            SOggStream::Instance().ProcessSlots();
            // Two interleaved channels: at 44100 Hz, 33 ms gives 1455 frames, so 2910 floats.
            // Dividing before doubling keeps the size even, and half of it is the frame count
            // passed to the device.
            std::vector<float> samples(size_t(ms) * znvtest::kRate / 1000 * 2);
            render(m_pAudio->GetDevice(), samples.data(), ALCsizei(samples.size() / 2));
            for (float s : samples) m_fEnergy += std::fabs(s);
        }
    }

    int ChangedPixels(const plat::Frame& before, const plat::Frame& after) const
    {
        int n = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x)
                if (before.PixelRGBA(x, y) != after.PixelRGBA(x, y)) ++n;
        return n;
    }

    // "Effect/fx.SEffect": a simple emitter, a trail emitter and a silent emitter whose particles
    // play "audio/fxhit.ogg", all over a written white texture; marks at 0.5 and 1.0 s.
    void WriteEffect()
    {
        STexture* white = znvtest::MakeTexture("fxwhite", znvtest::FIXTURE_RGBA, 4, 4, 1);
        ASSERT_TRUE(znvtest::SaveResource(white));
        SEffect* fx = new SEffect;
        fx->SetName("fx");
        fx->m_NotifyTimes = {0.5f, 1.0f};
        SSimpleEmitter* simple = new SSimpleEmitter;
        simple->m_MaxParticles = 20;
        simple->m_Rate = 30.0f;
        simple->m_Respawn = 1;
        simple->m_SizeRange = SRangeVector(40.0f);
        STrailEmitter* trail = new STrailEmitter;
        trail->m_MaxParticles = 4;
        trail->m_Rate = 4.0f;
        SParticleEmitter* sound = new SParticleEmitter;
        sound->m_MaxParticles = 1;
        sound->m_Rate = 2.0f;
        sound->m_SoundMode = 1;
        SParticleSound* entry = new SParticleSound;
        entry->m_SoundPath = "audio/fxhit.ogg";
        sound->m_Sounds.push_back(entry);
        // The casts give the list a single element type, without which the range could not be
        // deduced. The order matters too: the simple emitter becomes emitter 0, the one searched
        // for live particles.
        for (SParticleEmitter* e : {static_cast<SParticleEmitter*>(simple), static_cast<SParticleEmitter*>(trail),
                                    sound}) {
            SParticleMaterial* material = new SParticleMaterial;
            material->SetTexture(white);
            e->SetMaterial(material);
            material->Release();
            fx->AddEmitter(e);
            e->Release();
        }
        ASSERT_TRUE(znvtest::SaveResource(fx));
        fx->Release();
        white->Release();
        znvtest::WriteFile(m_Root / "audio/fxhit.ogg",
                           znvtest::EncodeOgg(1, znvtest::kRate, znvtest::kRate, znvtest::Sine(440.0, znvtest::kRate, 0.5f)));
    }

    SAudioSystem* m_pAudio = nullptr;
    double m_fEnergy = 0.0;
    int m_nFrames = 0;
};

TEST_F(EffectPlayGlTest, AnEffectFilePlaysThroughTheFacadeAndEnds)
{
    SMap* map = nullptr;
    {
        SMap* made = new SMap;
        made->SetName("fxmap");
        ASSERT_TRUE(znvtest::SaveResource(made));
        made->Release();
    }
    WriteEffect();
    map = OpenAndShow("fxmap");
    ASSERT_NE(map, nullptr) << m_Log.GetString();
    PlayFrames(2);
    const plat::Frame before = m_View.Layer().LatestFrame();

    SPlayEffectDesc desc;
    memset(&desc, 0, sizeof(desc));
    strcpy(desc.szName, "fx");
    // The facade takes logic coordinates: a loaded map's navigation converts them.
    const SVector3 at = m_pGraphic->EngineToLogicPosOrZero(Ahead(600.0f));
    desc.Pos = SLogicVectorBase{int32_t(at.x), int32_t(at.y), int32_t(at.z)};
    desc.nTargetNode = -1;
    desc.nSize = 100;
    const int32_t id = m_pGraphic->PlayEffect(desc, &PlayGlNotify, 7);
    ASSERT_NE(id, -1);
    SEffect* effect = dynamic_cast<SEffect*>(m_pGraphic->FindSceneNode(id));
    ASSERT_NE(effect, nullptr);

    // 2 s of clock: the later mark needs 1 s of effect time, which leaves up to 1 s for loading.
    PlayFrames(60);
    ASSERT_TRUE(effect->AreEmittersCloned()) << m_Log.GetString();
    ASSERT_EQ(effect->GetEmitterCount(), 3);
    int alive = 0;
    for (const SParticle& p : effect->GetEmitter(0)->m_Particles) alive += (p.m_Flags & SParticle::FLAG_ALIVE) ? 1 : 0;
    EXPECT_GT(alive, 0);
    EXPECT_GT(ChangedPixels(before, m_View.Layer().LatestFrame()), 0) << "the batches drew nothing";
    // Kind 0 index 0 at 0.5 s, then kind 1 (value = the notify value) index 1 at 1.0 s.
    ASSERT_EQ(g_PlayGlMarks.indices.size(), 2u);
    EXPECT_EQ(g_PlayGlMarks.indices[0], 0u);
    EXPECT_EQ(g_PlayGlMarks.indices[1], 1u);
    EXPECT_GT(m_fEnergy, 0.0) << "the loopback device heard nothing";

    m_pGraphic->StopPlayEffect(id);
    bool gone = false;
    // At most 300 frames, 10 s of clock. The node is looked up by id each time because the effect
    // pointer may dangle once the node is removed.
    for (int i = 0; i < 300 && !gone; ++i) {
        PlayFrames(1);
        gone = m_pGraphic->FindSceneNode(id) == nullptr;
    }
    EXPECT_TRUE(gone) << "the stopped effect was never removed";
}

}  // namespace

namespace {

TEST_F(EffectPlayGlTest, UiEffectsKeepRealTimeUnderATimeDilation)
{
    WriteEffect();
    SUiEffectDesc desc;
    memset(&desc, 0, sizeof(desc));
    strcpy(desc.szName, "fx");
    desc.nTargetNode = -1;
    desc.nStartX = 480;
    desc.nStartY = 320;
    desc.nScale = 100;
    m_pGraphic->SetTimeDeltaDilation(0.5f);
    const int32_t id = m_pGraphic->PlayUiEffect(desc, nullptr, 0);
    ASSERT_NE(id, -1);
    IUiEffectPlayer* player = m_pGraphic->GetUiEffectPlayer();
    ASSERT_NE(player, nullptr);
    SEffect* effect = dynamic_cast<SEffect*>(player->FindEffect(id));
    ASSERT_NE(effect, nullptr);
    // The age is sampled only once the emitters exist, so loading does not blur the measurement.
    ASSERT_TRUE(FramesUntil([&] { return effect->AreEmittersCloned(); })) << m_Log.GetString();
    const float age = effect->GetAge();
    // The clock moves 1.0 s in 30 frames; an effect slowed by the dilation would age 0.5 s, far
    // outside the tolerance.
    PlayFrames(30);
    EXPECT_NEAR(effect->GetAge() - age, 1.0f, 0.02f);
    // The dilation was still set while the effect aged at full speed.
    EXPECT_NEAR(m_pGraphic->GetTimeScale(), 0.5f, 1e-5f);
}

}  // namespace
