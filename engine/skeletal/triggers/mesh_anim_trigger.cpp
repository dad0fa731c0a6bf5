// STrigger and SMeshAnimTrigger: resource body, cloning, awake list and the end-frame test.
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

#include <algorithm>

#include "base/fast_math.h"
#include "engine/core/scene_node.h"
#include "engine/skeletal/skeletal_instance.h"

// Holds what the animation trigger kinds have in common: the stored fields at the head of a body,
// copying and resetting them, the awake list and the end-frame test. A kind calls Serialize,
// Clone, Reset and DeactivateFor here before it handles its own fields. As one trigger serves many
// nodes, waking is recorded by node id in m_AwakeNodes and not by a flag. The end-frame checks
// share one test, which looks only at the frame window and the trigger's own fields.
ZNV_IMPLEMENT_ABSTRACT_CLASS(STrigger)
ZNV_IMPLEMENT_ABSTRACT_CLASS(SMeshAnimTrigger)

void SMeshAnimTrigger::Serialize(SArchive& archive)
{
    STrigger::Serialize(archive);
    if (archive.IsStoring()) {
        archive << m_TriggerFrame << m_Name << m_AutoWake << m_Reserved << m_HasEndFrame << m_EndFrame
                << m_ManualLaunch << m_FireMode;
        return;
    }
    SArRead(archive, m_TriggerFrame);
    SArReadText(archive, m_Name);
    SArRead(archive, m_AutoWake);
    SArRead(archive, m_Reserved);
    // The pad has to be read even though its value is dropped; otherwise m_HasEndFrame would take
    // the pad and each later field would be shifted. Storing writes no pad.
    if (archive.Version() < VERSION_NO_PAD) {
        uint32_t pad = 0;
        SArRead(archive, pad);
    }
    SArRead(archive, m_HasEndFrame);
    SArRead(archive, m_EndFrame);
    SArRead(archive, m_ManualLaunch);
    SArRead(archive, m_FireMode);
}

int SMeshAnimTrigger::Clone(SGraphicObject* out)
{
    // The result is 1 whether or not anything was copied, so callers learn of a mismatch from
    // STriggerCloneBase.
    if (out == nullptr || !out->IsKindOf(GetClass()))
        return 1;
    SMeshAnimTrigger* t = static_cast<SMeshAnimTrigger*>(out);
    t->m_TriggerFrame = m_TriggerFrame;
    t->m_Name = m_Name;
    t->m_AutoWake = m_AutoWake;
    t->m_Reserved = m_Reserved;
    t->m_HasEndFrame = m_HasEndFrame;
    t->m_EndFrame = m_EndFrame;
    t->m_ManualLaunch = m_ManualLaunch;
    t->m_FireMode = m_FireMode;
    return 1;
}

void SMeshAnimTrigger::Reset()
{
    m_TriggerFrame = 0.0f;
    m_Name.clear();
    m_AutoWake = 0;
    m_Reserved = 0;
    m_AwakeNodes.clear();
    m_SequenceName.clear();
    m_HasEndFrame = 0;
    m_EndFrame = 0.0f;
    m_ManualLaunch = 0;
    m_FireMode = 1;
}

int SMeshAnimTrigger::CrossesEndFrame(float prevFrame, float curFrame) const
{
    // An end frame of 0 counts as none. With m_EndFrame 12, the window 11.5 to 12 gives 1 and the
    // next, 12 to 12.5, gives 0, so playing forward reports the end once.
    return (m_HasEndFrame != 0 && m_EndFrame != 0.0f && prevFrame < m_EndFrame && curFrame >= m_EndFrame) ? 1 : 0;
}

int SMeshAnimTrigger::CheckEnd(STriggerType, SSceneNode*, unsigned, float prevFrame, float curFrame, SMeshAnimChannel*)
{
    return CrossesEndFrame(prevFrame, curFrame);
}

int SMeshAnimTrigger::CheckEndAt(SSceneNode*, float prevFrame, float curFrame, SMeshAnimChannel*)
{
    return CrossesEndFrame(prevFrame, curFrame);
}

int SMeshAnimTrigger::OnActionStart(STriggerType, SSceneNode*, unsigned, float prevFrame, float curFrame,
                                    SMeshAnimChannel*)
{
    return CrossesEndFrame(prevFrame, curFrame);
}

int SMeshAnimTrigger::IsActiveFor(SSceneNode* node)
{
    if (node == nullptr)
        return 1;
    const uint32_t id = static_cast<uint32_t>(node->GetID());
    return std::find(m_AwakeNodes.begin(), m_AwakeNodes.end(), id) != m_AwakeNodes.end() ? 1 : 0;
}

void SMeshAnimTrigger::ActivateFor(SSceneNode* node, SMeshAnimChannel*)
{
    if (node == nullptr)
        return;
    const uint32_t id = static_cast<uint32_t>(node->GetID());
    if (std::find(m_AwakeNodes.begin(), m_AwakeNodes.end(), id) == m_AwakeNodes.end())
        m_AwakeNodes.push_back(id);
}

void SMeshAnimTrigger::DeactivateFor(SSceneNode* node, SMeshAnimChannel*)
{
    if (node == nullptr)
        return;
    const uint32_t id = static_cast<uint32_t>(node->GetID());
    m_AwakeNodes.erase(std::remove(m_AwakeNodes.begin(), m_AwakeNodes.end(), id), m_AwakeNodes.end());
}

void SMeshAnimTrigger::SetSequenceName(const char* name)
{
    // A null name keeps the earlier one.
    if (name)
        m_SequenceName = name;
}

SSkeletalInstance* SMeshAnimTrigger::AsCharacter(SSceneNode* node)
{
    return SAsCharacter(node);
}

SQuaternion STriggerRotation(const SVector3& degrees)
{
    const float toRadians = 0.017453292f;
    float sx, cx, sy, cy, sz, cz;
    // The quaternion needs half angles. For x = 90 and the others 0, sx and cx are both about
    // 0.707, giving (0.707, 0, 0, 0.707).
    SFastSinCos(&sx, &cx, degrees.x * toRadians * 0.5f);
    SFastSinCos(&sy, &cy, degrees.y * toRadians * 0.5f);
    SFastSinCos(&sz, &cz, degrees.z * toRadians * 0.5f);
    return SQuaternion(cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
                       cy * cx * cz + sy * sx * sz);
}
