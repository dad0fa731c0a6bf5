// Resets and copies of the animated node's records.
#include "engine/skeletal/anim_channel.h"

// Puts the animation records back to their starting values so that they can be used again. For a
// channel the work is split: Init covers playback, blending and the current action, while
// ResetTrigger covers callbacks, trigger state and root motion, and neither calls the other. A
// channel that must keep nothing of its last use needs both.
void SMeshAnimChannel::Init()
{
    m_nStartFrame = 0;
    m_pSequence = nullptr;
    m_fStep = 0.0f;
    m_fRate = 1.0f;
    m_fTime = 0.0f;
    m_fPrevTime = 0.0f;
    m_bEndPosted = 0;
    m_nWraps = 0;
    m_fHoldDuration = 0.2f;
    m_bHolding = 0;
    m_fEndTime = 0.0f;
    m_fSpeed = 0.0f;
    m_bLoop = 0;
    m_bFading = 0;
    m_bActive = 0;
    m_nUpdateFlag = 0;
    m_fWeight = 0.0f;
    m_fFadeTime = 0.0f;
    m_fTargetWeight = 0.0f;
    m_fFadeDir = 0.0f;
    m_nActionCrc = 0;
    m_nSequenceCrc = 0;
    m_ActionName.clear();
    m_nBodyPart = 2;
    m_nUserValue = 0;
    m_nActionFlags = 0;
    m_ActionRotation = SQuaternion();
    m_RootStart = SVector3();
    m_bEndDone = 0;
    m_Notifies.clear();
    m_nNotifyCursor = 0;
}

void SMeshAnimChannel::ResetTrigger()
{
    m_bHolding = 0;
    m_nActionFlags = 0;
    m_ActionRotation = SQuaternion();
    m_bRootMotion = 0;
    m_pfnEndCallback = nullptr;
    m_EndUserData = 0;
    m_EndArg = 0;
    m_TriggerParam[0] = m_TriggerParam[1] = 0;
    m_bForceTriggers = 0;
    m_bNotifySuppress = 0;
    m_TriggerState[0] = m_TriggerState[1] = 0;
    m_SkillEndCallback = SChannelCallback();
    m_KeyFrameCallback = SChannelKeyCallback();
    m_LogicCallback = SChannelCallback();
    m_Notifies.clear();
    m_nNotifyCursor = 0;
    // Only the function pointer is cleared here, whereas the three callbacks above are replaced
    // whole.
    m_NotifyCallback.m_pfn = nullptr;
    m_NotifyOffset = SVector3();
}

void SMeshAnimChannel::CopyBlend(const SMeshAnimChannel& source)
{
    // Assigns the whole record, not just the blend fields; passing the channel itself changes
    // nothing.
    if (&source != this)
        *this = source;  // the list copy makes new entries in the same order
}

void SChannelSnapshot::Reset()
{
    m_pSequence = nullptr;
    m_fPrevTime = m_fTime = m_fWeight = 0.0f;
    // The same starting body part as in SMeshAnimChannel::Init; keep the two in step.
    m_nBodyPart = 2;
    m_nActionFlags = 0;
    m_ActionRotation = SQuaternion();
    m_bRootMotion = 0;
    m_RootStart = SVector3();
}

void SFrameThreadData::Init()
{
    m_BoneMatrices.clear();
    // The snapshots are reset in place, so their number stays as it was.
    for (SChannelSnapshot& s : m_ChannelStates)
        s.Reset();
    m_States[0] = m_States[1] = m_States[2] = 0;
    m_nState = 0;
    m_Rotation = SQuaternion();
    m_nIndex = -1;
    m_nPart = 2;
    m_nFlag = 1;
    m_States2[0] = m_States2[1] = 0;
}

// The starting state is not all zeros: visible is 1 and the skin slot is -1, so zero-filling the
// record is no substitute for this call.
void SDynamicAttachInfo::Init()
{
    m_nVisible = 1;
    m_bHidden = 0;
    m_nWord0 = 0;
    m_nWord1 = 0;
    m_nSkinSlot = -1;
    m_Text.clear();
    m_SkinClass.clear();
    m_SkinName.clear();
    m_GroupName.clear();
    m_nGroupCrc = 0;
}
