// SParticleSound's body: the path, nine floats and the loop word, the same in every version.
#include "engine/effect/particle_sound.h"

#include "engine/effect/body_io.h"
#include "engine/effect/particle_emitter.h"

ZNV_IMPLEMENT_CLASS(SParticleSound)

void SParticleSound::Serialize(SArchive& archive)
{
    SBodyIO io(archive);
    io.Text(m_SoundPath);
    io.F32(m_RangeMax);
    io.F32(m_RangeMin);
    io.F32(m_VolumeMax);
    io.F32(m_VolumeMin);
    io.F32(m_ChanceMax);
    io.F32(m_ChanceMin);
    io.F32(m_Reserved);
    io.F32(m_RollOff);
    io.F32(m_MaxDistance);
    io.U32(m_SoundLoop);
}

// The spawn step's sound: the audio system's scene sounds are not reachable from the engine yet,
// so spawning plays nothing.
void SParticleEmitter::PlaySpawnSound(int slot, const SVector3& position) {}
