// SAudioSystem: the silent sound system body.
#include "audio/audio_system.h"

#include <new>

namespace {

SAudioSystem* s_pAudio = nullptr;

}  // namespace

SAudioSystem* SAudioSystem::Create()
{
    if (!s_pAudio) s_pAudio = new (std::nothrow) SAudioSystem;
    if (s_pAudio) s_pAudio->AddRef();
    return s_pAudio;
}

SAudioSystem* SAudioSystem::Instance() { return s_pAudio; }

int SAudioSystem::Release()
{
    if (m_nRef > 0) --m_nRef;
    if (m_nRef != 0) return m_nRef;
    if (s_pAudio == this) s_pAudio = nullptr;
    delete this;
    return 0;
}

bool SAudioSystem::Init(float distanceScale, int32_t maxChannels, int32_t ignored, bool useAudioSession)
{
    m_fDistanceScale = distanceScale;
    // No sources exist without a device: the count stays what was asked for.
    m_nChannels = maxChannels > 0 ? maxChannels : 0;
    m_fSoundVolume = 0.7f;
    m_fMusicVolume = 0.7f;
    m_bInitialised = true;
    return true;
}

bool SAudioSystem::PlaySound(const char* path, float volume, float ignored, bool loop, int32_t ignored2, int32_t key,
                             int32_t loopGapMs)
{
    return m_bInitialised && path && *path;
}

bool SAudioSystem::PlayNodeSound(const char* path, float volume, bool loop, int32_t nodeID, int32_t mode, uint32_t tag)
{
    return m_bInitialised && path && *path;
}

IAudioSystem* SCreateAudioSystem() { return SAudioSystem::Create(); }
