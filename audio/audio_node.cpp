// SAudio: the sound-emitter node's body, its range test and its plays.
#include "audio/audio_node.h"

#include "audio/audio_system.h"
#include "engine/graphic/graphic.h"
#include "file/archive.h"
#include "system/time.h"

ZNV_IMPLEMENT_CLASS(SAudio)

SAudio::SAudio()
{
    SetLocalBox(SBox(SVector3(-100, -100, -100), SVector3(100, 100, 100)));
}

SAudio::~SAudio() { Stop(); }

void SAudio::Serialize(SArchive& archive)
{
    SSceneNode::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_fVolume << m_fSecondScale << m_fRefDistance << m_fMaxDistance << m_strPath << m_fRolloff
                << m_fInterval;
        return;
    }
    SArRead(archive, m_fVolume);
    SArRead(archive, m_fSecondScale);
    SArRead(archive, m_fRefDistance);
    SArRead(archive, m_fMaxDistance);
    SArReadText(archive, m_strPath);
    m_bResolved = false;
    SArRead(archive, m_fRolloff);
    SArRead(archive, m_fInterval);
}

uint32_t SAudio::GetMemBytes()
{
    return SSceneNode::GetMemBytes() + static_cast<uint32_t>(m_strPath.capacity() + sizeof(*this));
}

void SAudio::Update(float seconds)
{
    SSceneNode::Update(seconds);
    SAudioSystem* audio = SAudioSystem::Instance();
    if (!audio || !audio->IsInitialised()) return;
    int32_t state = audio->GetPlayState(this, Resource(audio), -1);
    SGraphic* g = SGraphic::Instance();
    if (g && g->IsAmbientSoundDisabled() && m_fRefDistance <= AMBIENT_SWITCH_LIMIT) {
        if (state != 1) Stop();
        return;
    }
    // The facade hands the active camera's place to the audio system every frame as the listener.
    const SVector3& camera = audio->GetListenerPosition();
    SVector3 d = GetPosition() - camera;
    float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    if (squared > m_fMaxDistance * m_fMaxDistance) {
        if (state == 0 || state == 2) Stop();
        return;
    }
    if (state == 2) audio->PauseMatchedSound(this, Resource(audio), false, -1);
    else if (state == 1) Play();
}

void SAudio::Play()
{
    uint32_t now = SGetMilliSecondes();
    if (m_nLastPlay != 0 && static_cast<float>(now - m_nLastPlay) < m_fInterval * 1000.0f) return;
    SAudioSystem* audio = SAudioSystem::Instance();
    if (!audio) return;
    m_nLastPlay = now;
    // Without a resource the play would fail anyway, after logging the path's message again.
    if (!Resource(audio)) return;
    audio->PlaySceneSound(this, m_strPath.c_str(), m_fInterval <= 0.0f ? SAUDIO_FLAG_LOOP : 0, m_fRefDistance,
                          m_fVolume, GetPosition(), m_fRolloff, m_fMaxDistance);
}

void SAudio::Stop()
{
    m_nLastPlay = 0;
    SAudioSystem* audio = SAudioSystem::Instance();
    if (!audio || !audio->IsInitialised()) return;
    SAudioFile* resource = Resource(audio);
    // Without a resource the match would stop every sound of the system.
    if (resource) audio->StopMatchedSound(this, resource, -1);
}

SAudioFile* SAudio::Resource(SAudioSystem* audio)
{
    // Only found resources can be freed by the cache; a path that names none stays so.
    if (m_bResolved && (!m_pResource || m_nResourceGeneration == audio->GetCacheGeneration())) return m_pResource;
    m_pResource = audio->FindSound(m_strPath.c_str());
    m_nResourceGeneration = audio->GetCacheGeneration();
    m_bResolved = true;
    return m_pResource;
}
