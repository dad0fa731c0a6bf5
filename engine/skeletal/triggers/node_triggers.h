// Animation triggers that change the character itself: action loops by control point,
// visibility by frame range, facial actions, attachment switches and afterimages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

// A control point of an action: crossing its frame loops the action back to m_LoopStart.
class SActionControlTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_TRIGGER_KIND(SActionControlTrigger)
    // The frame is the control point's identity: it never moves.
    void SetTriggerFrame(float) override {}
    // A null node counts as inactive.
    int IsActiveFor(SSceneNode* node) override;

    uint32_t m_LoopOn = 0;
    uint32_t m_ControlB = 0;
    uint32_t m_Active = 0;  // acts only when 1
    float m_LoopStart = 0.0f;
    float m_ControlValue = -1.0f;
    SVector3 m_TurnA;
    SVector3 m_TurnB;
    uint32_t m_ControlC = 1;
    uint32_t m_ControlD = 0;
    float m_ControlVectors[6] = {0, 0, 0, 0, 0, 0};
    SVector3 m_ControlTail;  // not set by Reset
};

// Hides the character while the play frame lies in [m_RangeStart, m_RangeEnd).
class SVisibleControlTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_TRIGGER_KIND(SVisibleControlTrigger)
    // Shows the character again at once.
    void DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr) override;

    float m_RangeEnd = 0.0f;
    float m_RangeStart = 0.0f;
    uint32_t m_Fade = 0;
    float m_FadeTime = 0.0f;
    uint32_t m_Disabled = 0;
};

class SFaceActionTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SFaceActionTrigger)
public:
    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* out) override;
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    // Stops the facial action and turns the default face back on.
    void DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr) override;

    std::string m_FaceAction;
    uint32_t m_FaceFlag = 1;
};

// Switches attachments off and on at two frames.
class SAttachedEventTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SAttachedEventTrigger)
public:
    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* out) override;
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    int OnActionStart(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                      SMeshAnimChannel* channel) override;
    void Reset() override;
    // Switches the attachments back on when m_RestoreOnSleep is set.
    void DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr) override;

    // Sets v on what m_Group, m_MatchMode and the attachment name select.
    void Switch(SSkeletalInstance* character, uint32_t v) const;

    uint32_t m_Group = 2;  // 0 "OwnerStatic", 1 "Effect", else the group named m_Name
    uint32_t m_MatchMode = 0;
    // Attachment or group name; the stored body has its own name besides the trigger's.
    std::string m_Name;
    float m_SwitchOffFrame = 0.0f;
    float m_SwitchOnFrame = 0.0f;
    uint32_t m_RestoreOnSleep = 1;
    uint32_t m_OnFirst = 1;  // computed after reading: on frame at or before the off frame
};

// One afterimage frame; the afterimage start takes it whole.
struct SPhontom {
    float m_Frame = -1.0f;
    float m_ParamA = 0.0f;
    float m_ParamB = 1.0f;
    float m_ParamC = 0.0f;
    uint32_t m_Mode = 2;
};

class SPhontomTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(SPhontomTrigger)
public:
    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* out) override;
    // Starts an afterimage for every element whose frame the window crosses.
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                    SMeshAnimChannel* channel) override;
    // Starts the first element at once.
    void ForceTriggered(SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                        SMeshAnimChannel* channel) override;
    void Reset() override;
    // Beyond any frame: the ordinary frame window never reaches it.
    float GetTriggerFrame() const override { return 1000000.0f; }

    std::vector<SPhontom> m_Phantoms;
    uint32_t m_PhantomValue = 0;
    uint32_t m_Named = 0;
    std::string m_PhantomName;
    uint32_t m_Reserved = 0;
    std::string m_PhantomName2;  // empty: none

protected:
    // One afterimage of element on the character (now: the forced start).
    virtual void StartPhantom(SSkeletalInstance* character, const SPhontom& element, bool now);
};
