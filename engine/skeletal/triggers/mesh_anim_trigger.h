// The animation trigger bases: STrigger and SMeshAnimTrigger, with the per-node awake list, the
// resource body every trigger kind starts with, and the end-frame test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"

class SSceneNode;
class SSkeletalInstance;
struct SMeshAnimChannel;

// The declaration of a trigger kind with a body of its own: its descriptor and the four slots each
// such kind fills (its body, its copy, its action for a frame window, its defaults). The class
// goes on public.
#define ZNV_DECLARE_TRIGGER_KIND(Class)                                                                   \
    ZNV_DECLARE_CLASS(Class)                                                                              \
public:                                                                                                   \
    void Serialize(SArchive& archive) override;                                                           \
    int Clone(SGraphicObject* out) override;                                                              \
    int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame, \
                    SMeshAnimChannel* channel) override;                                                  \
    void Reset() override;

// Kind of event handed to Triggered and FireInRange; the frame pass always passes 0.
typedef int32_t STriggerType;

// Base of both trigger families (animation triggers here, effect triggers in effect bodies).
class STrigger : public SGraphicObject {
    ZNV_DECLARE_CLASS(STrigger)
public:
    virtual int Triggered(STriggerType type, SSceneNode* node, unsigned value) { return 0; }
};

// A trigger of one animation sequence, shared by every node that plays the sequence; per-node
// state lives in the node, its channel or the awake list. Engine thread only; only the awake list
// changes after loading.
class SMeshAnimTrigger : public STrigger {
    ZNV_DECLARE_CLASS(SMeshAnimTrigger)
public:
    enum {
        // Files below this version carry 4 more bytes after m_Reserved.
        VERSION_NO_PAD = 320,
    };

    SMeshAnimTrigger() = default;

    void Serialize(SArchive& archive) override;
    // Copies the parameters (not the awake list or sequence name) into a trigger of this kind.
    int Clone(SGraphicObject* out) override;

    // The kind's action for the frame window (prevFrame, curFrame].
    virtual int FireInRange(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                        SMeshAnimChannel* channel) = 0;
    virtual void Reset();
    virtual int CheckEnd(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                         SMeshAnimChannel* channel);
    virtual int CheckEndAt(SSceneNode* node, float prevFrame, float curFrame, SMeshAnimChannel* channel);
    virtual int OnActionStart(STriggerType type, SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                              SMeshAnimChannel* channel);
    virtual void ForceTriggered(SSceneNode* node, unsigned value, float prevFrame, float curFrame,
                                SMeshAnimChannel* channel) {}
    virtual void LaunchTrigger(SSkeletalInstance* node, SMeshAnimChannel* channel) {}
    virtual float GetTriggerFrame() const { return m_TriggerFrame; }
    virtual void SetTriggerFrame(float frame) { m_TriggerFrame = frame; }
    // 1 for a null node or a node whose id is in the awake list.
    virtual int IsActiveFor(SSceneNode* node);
    // Adds the node's id unless present; null does nothing.
    virtual void ActivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr);
    // Removes the node's id, keeping the order of the rest; kinds undo their state on the node.
    virtual void DeactivateFor(SSceneNode* node, SMeshAnimChannel* channel = nullptr);
    virtual void SetSequenceName(const char* name);

    // End-frame test shared by CheckEnd, CheckEndAt and OnActionStart.
    int CrossesEndFrame(float prevFrame, float curFrame) const;

    // The node as a character, or null (also for a node of another class).
    static SSkeletalInstance* AsCharacter(SSceneNode* node);

    float m_TriggerFrame = 0.0f;
    std::string m_Name;
    uint32_t m_AutoWake = 0;
    uint32_t m_Reserved = 0;
    std::vector<uint32_t> m_AwakeNodes;  // node object ids; not stored, not cloned
    std::string m_SequenceName;          // set by the configuration reader
    uint32_t m_HasEndFrame = 0;
    float m_EndFrame = 0.0f;
    uint32_t m_ManualLaunch = 0;
    uint32_t m_FireMode = 1;
};

// The rotation of three angles in degrees about x, y and z: qY * qX * qZ, by the table sine.
SQuaternion STriggerRotation(const SVector3& degrees);

// The base part copied into out; true when out is of self's kind, so the caller's own part follows.
inline bool STriggerCloneBase(SMeshAnimTrigger* self, SGraphicObject* out)
{
    self->SMeshAnimTrigger::Clone(out);
    return out != nullptr && out->IsKindOf(self->GetClass());
}

// Whether a frame lies in (prevFrame, curFrame].
inline bool STriggerCrossed(float frame, float prevFrame, float curFrame) { return prevFrame < frame && frame <= curFrame; }
