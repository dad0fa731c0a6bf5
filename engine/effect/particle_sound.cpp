// SParticleSound's body: the path, nine floats and the loop word, the same in every version.
#include "engine/effect/particle_sound.h"

#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/particle_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"

ZNV_IMPLEMENT_CLASS(SParticleSound)

void SParticleSound::Serialize(SArchive& archive)
{
    SBodyIO io(archive);
    io.Text(m_SoundPath);
    io.Fields(m_RangeMax, m_RangeMin, m_VolumeMax, m_VolumeMin, m_ChanceMax, m_ChanceMin, m_Reserved, m_RollOff,
              m_MaxDistance, m_SoundLoop);
}

// The spawn step's sound: one entry chosen by the emitter's mode and window, played when its
// chance comes up, for the owner node at the spawn's anchor.
void SParticleEmitter::PlaySpawnSound(int slot, const SVector3& position)
{
    IAudioSystem* audio = SGraphic::GetExistingAudioSystem();
    if (m_Sounds.empty() || audio == nullptr || m_SoundMode == 0)
        return;
    SEffect* owner = m_pOwner;
    if (owner && !(owner->GetSoundFlags() & 1))
        return;
    int32_t flags = owner && !(owner->GetSoundFlags() & 2) ? 8 : 0;
    const float volumeFactor = owner ? owner->GetSoundVolume() : 1.0f;
    int64_t v = 0;
    if (m_SoundMode == 3)
        v = STruncToInt(SEffectRandUnit() * 1000.0f);
    else if (m_SoundMode == 1 || m_SoundMode == 2)
        v = m_nSoundCursor++;
    const float lo = m_SoundWindow.Min(), hi = m_SoundWindow.Max();
    const int64_t size = static_cast<int64_t>(m_Sounds.size());
    int64_t n = hi - lo == 0.0f ? size : STruncToInt(hi - lo + 1.0f);
    if (n <= 0)
        n = 1;  // a window whose bounds round to nothing still names its low entry
    int64_t i = v % n + STruncToInt(lo);
    i = i < 0 ? 0 : (i > size - 1 ? size - 1 : i);
    const SParticleSound* entry = m_Sounds[static_cast<size_t>(i)];
    if (entry == nullptr)
        return;
    const float u = SEffectRandUnit();
    const float entryChance = entry->m_ChanceMin + (entry->m_ChanceMax - entry->m_ChanceMin) * SEffectRandUnit();
    const float chance = entryChance * m_SoundChance.Pick();
    if (u > chance)
        return;
    const float range = entry->m_RangeMin + (entry->m_RangeMax - entry->m_RangeMin) * SEffectRandUnit();
    const float volume =
        (entry->m_VolumeMin + (entry->m_VolumeMax - entry->m_VolumeMin) * SEffectRandUnit()) * volumeFactor;
    if (entry->m_SoundLoop && slot == 0)
        flags |= 1;
    audio->PlaySceneSound(owner, entry->m_SoundPath.c_str(), flags, range, volume, position, entry->m_RollOff,
                          entry->m_MaxDistance);
}
