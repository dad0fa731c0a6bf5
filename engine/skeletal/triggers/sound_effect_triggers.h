// Animation triggers that make sound or particles: a sound at a frame, an effect on a bone or at a
// place, and a ribbon band between two bones.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/math.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

class SParticleMaterial;

// What a sound trigger stores, with its defaults; Stored() lists the fields in file order. The
// trigger copies and resets it whole.
struct SAnimSoundBody {
    std::string m_SoundPath;
    float m_Range = 600.0f;
    float m_Volume = 1.0f;
    uint32_t m_GroundSound = 0;
    float m_RollOff = 1.0f;
    float m_MaxDistance = 10000.0f;
    uint32_t m_FadeOnSleep = 0;
    float m_MinInterval = 0.0f;
    uint32_t m_LoopOnce = 0;

    auto Stored()
    {
        return std::tie(m_SoundPath, m_Volume, m_Range, m_GroundSound, m_RollOff, m_MaxDistance, m_FadeOnSleep,
                        m_MinInterval, m_LoopOnce);
    }
};

class SAnimSoundTrigger : public SMeshAnimTrigger, public SAnimSoundBody {
    ZNV_DECLARE_CLASS(SAnimSoundTrigger)
public:
    void Serialize(SArchive& archive) override;
    void PostLoad() override {}
    int Clone(SGraphicObject* out) override;
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    void Reset() override;
    // Plays at the action's start when the trigger sits on its first frame.
    int OnActionStart(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                      SMeshAnimChannel* channel) override;
    // Fades the node's sound of this path out when m_FadeOnSleep is set.
    void DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr) override;

    // Shared by every character of the configuration: one interval clock for all of them.
    uint32_t m_LastPlayMs = 0;
    uint32_t m_bPlayed = 0;

private:
    // False while the interval since the last play has not passed; records the play time.
    bool TakeInterval();
    // The ground's sound under the node when the trigger asks for it, else the stored path;
    // empty when neither gives one.
    std::string PathFor(SSceneNode* node) const;
};

// What an effect trigger stores, with its defaults; Stored() lists the fields in file order.
struct SAnimEffectBody {
    std::string m_BoneName;
    std::string m_AttachParam;
    uint32_t m_PassTransform = 0;
    float m_RotZ = 0.0f;
    float m_RotY = 0.0f;
    float m_RotX = 0.0f;
    float m_AimY = 0.0f;
    float m_AimZ = 0.0f;
    float m_AimX = 0.0f;
    SVector3 m_Offset;
    SVector3 m_Offset2;
    SVector3 m_Scale = SVector3(1.0f, 1.0f, 1.0f);
    SVector3 m_Scale2 = SVector3(1.0f, 1.0f, 1.0f);
    std::string m_EffectName;
    uint32_t m_UseBone = 1;
    uint32_t m_LaunchMode = 1;
    float m_StopDelay = -1.0f;
    uint32_t m_FocusOnly = 0;

    auto Stored()
    {
        return std::tie(m_RotX, m_RotZ, m_RotY, m_Offset, m_BoneName, m_Scale, m_UseBone, m_LaunchMode, m_AimX,
                        m_AimY, m_AimZ, m_Offset2, m_AttachParam, m_Scale2, m_PassTransform, m_StopDelay,
                        m_FocusOnly, m_EffectName);
    }
};

class SAnimEffectTrigger : public SMeshAnimTrigger, public SAnimEffectBody {
    ZNV_DECLARE_CLASS(SAnimEffectTrigger)
public:
    void Serialize(SArchive& archive) override;
    void PostLoad() override {}
    int Clone(SGraphicObject* out) override;
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    void Reset() override;
    int CheckEnd(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                 SMeshAnimChannel* channel) override;
    int CheckEndAt(SSceneNode* node, float prevFrame, float curFrame, SMeshAnimChannel* channel) override;
    int OnActionStart(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                      SMeshAnimChannel* channel) override;
    void ForceTriggered(SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                        SMeshAnimChannel* channel) override;
    void LaunchTrigger(SSkeletalInstance* node, SMeshAnimChannel* channel) override;
    // Ends the effects it launched on the node, unless m_StopDelay keeps them running.
    void DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr) override;
};

// One key of a streamer's colour curve.
struct STrigerColorScale {
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_Key = 0.0f;
};

class SStreamerTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SStreamerTrigger)
public:
    ~SStreamerTrigger() override;
    void Serialize(SArchive& archive) override;
    void PostLoad() override {}
    int Clone(SGraphicObject* out) override;
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    void Reset() override;
    // Ends the band it hung on the node at once.
    void DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr) override;
    // Takes a reference; null clears.
    void SetMaterial(SParticleMaterial* material);

    std::string m_BoneA;
    std::string m_BoneB;
    SVector3 m_BaseOffset;
    SVector3 m_TipOffset = SVector3(0.0f, 1.0f, 1.0f);
    uint32_t m_SamplesPerUpdate = 10;
    float m_Length = 0.0f;
    uint32_t m_MaxPoints = 80;
    float m_MaxAge = 1.0f;
    SParticleMaterial* m_Material = nullptr;  // one reference
    uint32_t m_TexByLength = 0;
    float m_EmitTime = 0.0f;
    float m_Life = 2.0f;
    float m_Opacity = 1.0f;
    float m_FadeTime = 0.0f;
    float m_FadeDelayFrame = 0.0f;
    uint32_t m_TaperToTail = 0;
    uint32_t m_TaperToHead = 0;
    uint32_t m_Distortion = 0;
    uint32_t m_DrawNormally = 0;
    uint32_t m_UseColorCurve = 0;
    std::vector<STrigerColorScale> m_ColorCurve;
};
