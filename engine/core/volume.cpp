// Volume defaults and stored record.
#include "engine/core/volume.h"

#include "engine/core/octree_scene_manager.h"

// Keeps the fog, sound, ambient, weather and sky settings of a region and stores them in a fixed
// field order. The sky is an owned object that loading and the destructor both exchange through
// SetSky. An update runs the base node first and then hands the sky to the scene's hook. A stored
// record ends with a flag that tells whether a sky's name and body follow.
ZNV_IMPLEMENT_CLASS(SVolume)

namespace {
float g_WorldUnit = 1.0f;
}

// The constructor reads this factor, so volumes that exist already keep their distances. A scale
// of 100 makes a new fog start 3000.
void SVolume::SetWorldUnitScale(float u) { g_WorldUnit = u; }

SVolume::SVolume() : m_fFogStart(30.0f * g_WorldUnit), m_fFogEnd(100.0f * g_WorldUnit)
{
    m_LocalBox.SetExtents(SVector3(-10000, -10000, -10000), SVector3(10000, 10000, 10000));
}

SVolume::~SVolume() { SetSky(nullptr); }

// Takes over the caller's reference without adding one. Setting the same sky again must not
// release it, as it stays in use.
void SVolume::SetSky(SGraphicObject* sky)
{
    if (m_pSky && m_pSky != sky)
        m_pSky->Release();
    m_pSky = sky;
}

void SVolume::PostLoad()
{
    if (m_pSky)
        m_pSky->PostLoad();
}

void SVolume::Update(float seconds)
{
    SSceneNode::Update(seconds);
    // Without a scene, or in one made without the world part, a sky is kept but does not turn.
    const SOctreeSceneManager* scene = GetScene();
    const SSkyHooks* hooks = scene ? scene->GetSkyHooks() : nullptr;
    if (m_pSky && hooks && hooks->pfnUpdate)
        hooks->pfnUpdate(m_pSky, seconds);
}

void SVolume::Serialize(SArchive& archive)
{
    SSceneNode::Serialize(archive);
    if (archive.IsStoring()) {
        // The reads below follow this order; a field added here must be added there at the same
        // place.
        archive << m_fFogStart << m_fFogEnd << m_nFogColor << m_fFogTransitionTime << m_bFogEnabled << m_nSettingW2
                << m_fSoundVolume << m_strSoundName << m_nAmbientColor << m_bAmbientEnabled << m_nAmbientColor2
                << m_fSettingF1 << m_strSettingT1 << m_fSoundFadeTime << m_fSoundTime << m_fSettingF2 << m_fSettingF3
                << m_fSettingF4 << m_strWeatherEffect << m_fWeather1 << m_fWeather2;
        if (m_pSky) {
            archive << 1u << m_pSky->GetName();
            m_pSky->Serialize(archive);
        } else {
            archive << 0u;
        }
        return;
    }
    SArRead(archive, m_fFogStart);
    SArRead(archive, m_fFogEnd);
    SArRead(archive, m_nFogColor);
    SArRead(archive, m_fFogTransitionTime);
    SArRead(archive, m_bFogEnabled);
    SArRead(archive, m_nSettingW2);
    SArRead(archive, m_fSoundVolume);
    SArReadText(archive, m_strSoundName);
    SArRead(archive, m_nAmbientColor);
    SArRead(archive, m_bAmbientEnabled);
    SArRead(archive, m_nAmbientColor2);
    SArRead(archive, m_fSettingF1);
    SArReadText(archive, m_strSettingT1);
    SArRead(archive, m_fSoundFadeTime);
    SArRead(archive, m_fSoundTime);
    SArRead(archive, m_fSettingF2);
    SArRead(archive, m_fSettingF3);
    SArRead(archive, m_fSettingF4);
    // Older records have no weather fields; reading them anyway would eat into the sky flag.
    if (archive.Version() >= VERSION_WEATHER) {
        SArReadText(archive, m_strWeatherEffect);
        SArRead(archive, m_fWeather1);
        SArRead(archive, m_fWeather2);
    }
    uint32_t hasSky = 0;
    if (!SArRead(archive, hasSky) || hasSky == 0) {
        SetSky(nullptr);
        return;
    }
    std::string name;
    if (!SArReadText(archive, name, SKY_NAME_MAX))
        return;
    SObject* created = SCRuntime::CreateObject(&ZNV_RUNTIME_CLASS(SSky));
    if (created == nullptr) {
        // Without a sky body the rest of the record cannot be found.
        SArFail("volume sky");
        return;
    }
    SGraphicObject* sky = static_cast<SGraphicObject*>(created);
    sky->Serialize(archive);
    // Set after Serialize, so the name stored by the volume is the one that stays.
    sky->SetName(name.c_str());
    SetSky(sky);
}
