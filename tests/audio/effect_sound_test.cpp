// Effect sounds end to end: an emitter's sound entry, played when a particle spawns, is heard on the
// loopback device.
#include <cmath>

#include "engine/effect/effect.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_sound.h"
#include "tests/audio/facade_audio_fixture.h"

namespace {

class EffectSoundTest : public znvtest::FacadeAudioFixture {};

TEST_F(EffectSoundTest, SpawnedParticlePlaysItsSoundEntry)
{
    ASSERT_EQ(SGraphic::GetExistingAudioSystem(), m_pAudio);
    WriteSound("audio/spark.ogg", 1, 0.5);
    SEffect* effect = new SEffect;
    SParticleEmitter* emitter = new SParticleEmitter;
    SParticleSound* entry = new SParticleSound;
    entry->m_SoundPath = "audio/spark.ogg";
    emitter->m_Sounds.push_back(entry);
    emitter->m_SoundMode = 1;
    emitter->m_Rate = 0.0f;
    effect->AddEmitter(emitter);
    emitter->Release();
    emitter->Init(1);
    emitter->SpawnParticle(0, 0, 0, 0, SVector3(0, 0, 0));
    m_Loader.RunLoads();
    double energy = 0.0;
    for (float s : Run(200))
        energy += std::fabs(s);
    EXPECT_GT(energy, 0.0);
    effect->Stop();
    effect->Release();
}

}  // namespace
