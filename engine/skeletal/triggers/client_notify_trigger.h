// The game notification triggers: the logic notify (a text to the game or a script line) and the
// client-notify trigger, whose SClientNotifyObject elements are the hits of an attack, with the
// processing of the targets the game registered on the channel.
// Shared by every node that plays the sequence; per-play state lives in the channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"
#include "engine/skeletal/triggers/skill_key_frames.h"

struct SChannelNotify;

class SNotifyLogicTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SNotifyLogicTrigger)
public:
    enum { MODE_CALLBACK = 0, MODE_SCRIPT = 1 };
    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* out) override;
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    void Reset() override;

    uint32_t m_Mode = MODE_CALLBACK;
    std::string m_Text;
};

class SClientNotifyObject : public SGraphicObject {
    ZNV_DECLARE_CLASS(SClientNotifyObject)
public:
    SClientNotifyObject() { m_HurtAway.m_HurtFlag = 255; }
    ~SClientNotifyObject() override;
    void Serialize(SArchive& archive) override;
    void PostLoad() override {}
    int Clone(SGraphicObject* out) override;

    // Each empties its name for a null text.
    void SetEffectName(const char* name) { m_EffectName = name ? name : ""; }
    void SetBeatenEffectName(const char* name) { m_BeatenEffectName = name ? name : ""; }
    void SetCallBackEffectName(const char* name) { m_CallBackEffectName = name ? name : ""; }

    // Direction of the attack near a point of the node's space.
    SVector3 GetPathDirection(const SVector3& point) const;
    // The rotation of the cast effect.
    SQuaternion GetRotation() const { return STriggerRotation(SVector3(m_RotX, m_RotY, m_RotZ)); }

    float m_Frame = 0.0f;
    float m_RotZ = 0.0f;
    float m_RotX = 0.0f;
    float m_RotY = 0.0f;
    SVector3 m_Offset;
    float m_EffectScale = 0.0f;
    std::string m_BoneName;
    // Non-zero: the hit is settled by a flying callback effect.
    uint32_t m_EffectNotify = 0;
    float m_HitStart = 0.0f;
    std::string m_HitBoneName;
    SVector3 m_BeatenOffset;
    float m_HitBox[6] = {0, 0, 0, 0, 0, 0};  // minimum x, y, z, maximum x, y, z in the hit bone's frame
    SVector3 m_DefaultDir = SVector3(-1.0f, -0.0f, -0.0f);
    std::vector<SVector3> m_Path;
    uint32_t m_PathCount = 0;
    std::string m_EffectName;
    std::string m_BeatenEffectName;
    std::string m_CallBackEffectName;
    uint32_t m_FlyParam = 0;
    SActionSkillHurtAway m_HurtAway;
    std::vector<SActionSkillMissle*> m_Missiles;  // one reference each
    std::string m_SequenceName;                   // not stored
    // Set with the engine position of a logic position given by the game.
    SVector3 m_EnginePosition;
    uint32_t m_bHasEnginePosition = 0;

    // Content data kept and written back unchanged, in stored order.
    uint32_t m_Stored1to4[4] = {0, 0, 0, 0};
    float m_Stored5to6[2] = {0, 0};
    uint32_t m_Stored7 = 0;
    int32_t m_Stored8 = 0;
    uint32_t m_Stored9 = 32;
    uint32_t m_Stored10 = 0;
    float m_Stored11to21[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    float m_Stored22to24[3] = {0, 0, 0};
    uint32_t m_Stored25 = 0;
    uint32_t m_Stored26to29[4] = {0, 0, 0, 0};
    int32_t m_Stored30 = -1;
    int32_t m_Stored31 = 1;
    uint32_t m_Stored32 = 0;
    int32_t m_Stored33 = -1;
    int32_t m_Stored34 = -1;
    float m_Stored35[3] = {0, 0, 0};
    float m_Stored36 = 0.0f;
    float m_Stored37[6] = {0, 0, 0, 0, 0, 0};
    float m_Stored38 = 0.0f;
    float m_Stored39 = 0.0f;
    uint32_t m_Stored40 = 0;
    float m_Stored41[3] = {0, 0, 0};
    uint32_t m_Stored42 = 0;
    uint32_t m_Stored43 = 0;
};

class SClientNotifyTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SClientNotifyTrigger)
public:
    ~SClientNotifyTrigger() override;
    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* out) override;

    // Settles the registered targets of every element, then reports the elements whose frames the
    // window passed and counts them on the channel's notify counter.
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    void Reset() override;
    void SetSequenceName(const char* name) override;

    // The hit for a time: by its window when m_SelectByTime is set (else the last one), or by the
    // fallback index; null and index -1 for an empty list.
    SClientNotifyObject* FindNotifyObject(float time, int32_t* index, int32_t fallback) const;
    // The hit direction toward a target point of the node's space.
    SVector3 ComputeHitVector(const SClientNotifyObject* object, const SVector3& target) const;
    // Takes a reference on the element.
    void AddObject(SClientNotifyObject* object);

    // The channel's pending targets for element i, settled by its hit box or its frame.
    void ProcessTriggerNotify(SClientNotifyObject* element, SSkeletalInstance* node, SMeshAnimChannel* channel,
                              float prevFrame, float curFrame, int32_t i);
    // The same for an element settled by a flying callback effect; late: a registration that came
    // after the element's frame.
    void ProcessEffectNotify(SClientNotifyObject* element, SSkeletalInstance* node, SMeshAnimChannel* channel,
                             float prevFrame, float curFrame, int32_t i, int late);
    // A target settled by the node outside the frame pass (a registration after its element's
    // frame, or one still pending at the action's end): it is shown as at its frame (the beaten
    // effect at the target, the cast effect, or a flying element's flight, reported where it
    // lands) and reported under the command name desc.
    void SettleLate(SClientNotifyObject* element, SSkeletalInstance* node, const SChannelNotify& entry, int32_t i,
                    const char* desc);

    uint32_t m_SelectByTime = 1;
    uint32_t m_EffectParam = 0;
    uint32_t m_Runtime = 0;
    // Registrations wait for the frame pass instead of being settled at once.
    uint32_t m_bDefer = 0;
    std::vector<SClientNotifyObject*> m_Objects;  // one reference each

private:
    typedef void (SClientNotifyTrigger::*SettleFun)(SClientNotifyObject*, SSkeletalInstance*, SMeshAnimChannel*,
                                                    const SChannelNotify&, int32_t);
    // The three passes over the channel's pending entries for this element: overdue ones (when
    // asked), those whose targets the hit box touches from windowStart to the element's frame,
    // and every one left when the frame is passed.
    void SettlePending(SClientNotifyObject* element, SSkeletalInstance* node, SMeshAnimChannel* channel,
                       float prevFrame, float curFrame, int32_t i, float windowStart, bool overdue, SettleFun settle);
    void SettleTarget(SClientNotifyObject* element, SSkeletalInstance* node, SMeshAnimChannel* channel,
                      const SChannelNotify& entry, int32_t i);
    // The shown part of settling a target: its beaten effect (unless the entry asks for none) and
    // the element's cast effect.
    void ShowHit(SClientNotifyObject* element, SSkeletalInstance* node, const SChannelNotify& entry);
    void SettleByEffect(SClientNotifyObject* element, SSkeletalInstance* node, SMeshAnimChannel* channel,
                        const SChannelNotify& entry, int32_t i);
    // Launches the element's flying callback effect for a target; false when none could be made.
    bool LaunchCallBackEffect(SClientNotifyObject* element, SSkeletalInstance* node, SMeshAnimChannel* channel,
                              const SChannelNotify& entry, int32_t i);
};

// Posts a processed target to the game (command "ProcessTriggerNotify", "ProcessEffectNotify", ...).
void SPostProcessedTarget(int32_t elementIndex, uint32_t notifyIndex, const SChannelNotify& entry, const char* desc);
