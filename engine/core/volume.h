// SVolume: an invisible node whose box gives a region of a map its fog, ambient colours, sound,
// weather and sky.
#pragma once

#include <string>

#include "engine/core/scene_node.h"

class IRenderInterface;
class SViewport;

// What a volume's sky does each frame and where the scene draws it: the world part's, where the sky
// class lives, handed to the scene when it is made (SSceneParts). Engine thread only.
struct SSkyHooks {
    void (*pfnUpdate)(SGraphicObject* sky, float seconds);
    // Inside the opaque render groups.
    void (*pfnRender)(SGraphicObject* sky, IRenderInterface* ri, SViewport* viewport);
    // After everything else the scene draws.
    void (*pfnRenderPost)(SGraphicObject* sky, IRenderInterface* ri, SViewport* viewport);
    // Whether the sky's picture changes by itself (a turning layer or strip, a playing effect).
    bool (*pfnIsMoving)(const SGraphicObject* sky);
};

class SVolume : public SSceneNode {
    ZNV_DECLARE_CLASS(SVolume)
public:
    enum { VERSION_WEATHER = 311, PICK_FLAG = 0x40, SKY_NAME_MAX = 255 };

    SVolume();
    ~SVolume() override;

    void Serialize(SArchive& archive) override;
    void PostLoad() override;
    void Update(float seconds) override;
    int GetRenderGroup() const override { return 8; }
    // The sky a volume chooses is the scene's to judge.
    bool IsAnimating() const override { return IsChangingByItself(); }
    bool RaisesEvents() const override { return false; }
    bool CanPick(uint32_t pickFlags) override { return (pickFlags & PICK_FLAG) != 0; }

    // The sky is owned; null removes it.
    void SetSky(SGraphicObject* sky);
    SGraphicObject* GetSky() const { return m_pSky; }
    // The sound name of the ground at a world point (footsteps); empty for a plain volume.
    virtual std::string GetSurfaceSound(const SVector3& point) { return std::string(); }

    float m_fFogStart;
    float m_fFogEnd;
    uint32_t m_nFogColor = 0xFFFF8040u;
    float m_fFogTransitionTime = 5.0f;
    float m_fSettingF1 = 0.0f;
    uint32_t m_bFogEnabled = 0;
    std::string m_strSoundName;
    float m_fSoundVolume = 1.0f;
    float m_fSoundFadeTime = 5.0f;
    float m_fSoundTime = 30.0f;
    uint32_t m_nSettingW2 = 0;
    uint32_t m_nAmbientColor = 0xFF1A1A1Au;
    uint32_t m_nAmbientColor2 = 0;
    uint32_t m_bAmbientEnabled = 0;
    float m_fSettingF2 = 45.0f, m_fSettingF3 = 0.0f, m_fSettingF4 = 1000.0f;
    std::string m_strSettingT1;
    std::string m_strWeatherEffect;
    float m_fWeather1 = 0.0f, m_fWeather2 = 0.0f;

    // The facade's world unit scale for the fog defaults of new volumes.
    static void SetWorldUnitScale(float u);

private:
    SGraphicObject* m_pSky = nullptr;
};
