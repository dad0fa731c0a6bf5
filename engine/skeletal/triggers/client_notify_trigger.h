// The client-notify trigger: the hits of an attack, each an SClientNotifyObject with its frame and
// hit window, and the lookups the character node makes when the game registers for a hit.
// Shared by every node that plays the sequence; per-play state lives in the channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

class SClientNotifyObject : public SGraphicObject {
    ZNV_DECLARE_CLASS(SClientNotifyObject)
public:
    // Each empties its name for a null text.
    void SetEffectName(const char* name) { m_EffectName = name ? name : ""; }
    void SetBeatenEffectName(const char* name) { m_BeatenEffectName = name ? name : ""; }
    void SetCallBackEffectName(const char* name) { m_CallBackEffectName = name ? name : ""; }

    float m_Frame = 0.0f;
    SVector3 m_Offset;
    std::string m_BoneName;
    // Non-zero: the hit is settled by a flying callback effect.
    uint32_t m_EffectNotify = 0;
    float m_HitStart = 0.0f;
    std::string m_HitBoneName;
    SVector3 m_BeatenOffset;
    SVector3 m_DefaultDir = SVector3(-1.0f, -0.0f, -0.0f);
    std::vector<SVector3> m_Path;
    uint32_t m_PathCount = 0;
    std::string m_EffectName;
    std::string m_BeatenEffectName;
    std::string m_CallBackEffectName;
    // Set with the engine position of a logic position given by the game.
    SVector3 m_EnginePosition;
    uint32_t m_bHasEnginePosition = 0;

    // Direction of the attack near a point of the node's space.
    SVector3 GetPathDirection(const SVector3& point) const;
};

class SClientNotifyTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SClientNotifyTrigger)
public:
    ~SClientNotifyTrigger() override;

    // Counts the hits whose frames the window passed on the channel's notify counter.
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                SMeshAnimChannel* channel) override;
    void Reset() override { m_Runtime = 0; }

    // The hit for a time: by its window when m_SelectByTime is set (else the last one), or by the
    // fallback index; null and index -1 for an empty list.
    SClientNotifyObject* FindNotifyObject(float time, int32_t* index, int32_t fallback) const;
    // The hit direction toward a target point of the node's space.
    SVector3 ComputeHitVector(const SClientNotifyObject* object, const SVector3& target) const;
    // Takes a reference on the element.
    void AddObject(SClientNotifyObject* object);

    uint32_t m_SelectByTime = 1;
    uint32_t m_EffectParam = 0;
    uint32_t m_Runtime = 0;
    // Registrations wait for the frame pass instead of being settled at once.
    uint32_t m_bDefer = 0;
    std::vector<SClientNotifyObject*> m_Objects;  // one reference each
};
