// Animation triggers that act on the view: the camera shake, the timed screen blur of the followed
// character, and two kinds that only carry camera data (stop and follow).
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

class SCameraShakeTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_TRIGGER_KIND(SCameraShakeTrigger)
    // Its action on a frame window: shakes the current camera, weaker with the camera's distance
    // when m_ByDistance is set.

    float m_Duration = 1.0f;
    SVector3 m_ShakeVector = SVector3(10.0f, 10.0f, 10.0f);
    SVector3 m_Amplitude = SVector3(10.0f, 10.0f, 10.0f);
    SVector3 m_Frequency = SVector3(10.0f, 10.0f, 10.0f);
    float m_ShakeValue = 10.0f;
    float m_Range = 100.0f;  // in units of the world scale
    uint32_t m_ShakeFlagA = 1;
    uint32_t m_ShakeFlagB = 0;
    uint32_t m_ByDistance = 1;
    SVector3 m_ShakeExtra;  // not stored
    uint32_t m_NeedNode = 0;
};

class SCameraStopTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_TRIGGER_KIND(SCameraStopTrigger)
    // Its action on a frame window: 1 when m_StopC is above 0; nothing else.

    float m_StopA = 0.0f;
    float m_StopB = 0.0f;
    float m_StopC = 0.0f;
};

class SCameraFollowControl : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SCameraFollowControl)
public:
    void Serialize(SArchive& archive) override;
    int FireInRange(STriggerType, SSceneNode*, unsigned, float, float, SMeshAnimChannel*) override { return 0; }
    int OnActionStart(STriggerType, SSceneNode*, unsigned, float, float, SMeshAnimChannel*) override { return 0; }

    float m_FollowA = 0.0f;
    float m_FollowB = 0.0f;
    float m_FollowC = 0.1f;
};

class SAnimMoveFuzzyTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_TRIGGER_KIND(SAnimMoveFuzzyTrigger)
    // Its action on a frame window: starts the post processor's timed blur when the node is the
    // character the camera follows.

    float m_HoldTime = 0.2f;
    uint32_t m_FadeIn = 0;
    uint32_t m_FadeOut = 0;
    float m_FadeInTime = 0.0f;
    float m_FadeOutTime = 0.0f;
    float m_Strength = 1.0f;
};
