// The animated node's records: animation channels, the frame record, the per-group dynamic
// attachment record, queued play requests and facial tracks.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphic/igraphic.h"

class SAnimSequence;

// Game callbacks as the facade hands them over: (code, user word, payload or null, value).
typedef void (*SSkelNotifyFun)(int32_t code, uintptr_t user, const void* data, int32_t value);

// The key-frame callback answers whether the hit's effect is shown (non-zero: show it).
typedef int32_t (*SSkelKeyFrameFun)(int32_t code, uintptr_t user, const void* data, int32_t value);

// A callback of the node to the game: function, user data, extra word. Function null = none.
struct SChannelCallback {
    SSkelNotifyFun m_pfn = nullptr;
    uintptr_t m_User = 0;
    uintptr_t m_Extra = 0;
};

struct SChannelKeyCallback {
    SSkelKeyFrameFun m_pfn = nullptr;
    uintptr_t m_User = 0;
    uintptr_t m_Extra = 0;
};

// A hit notification waiting on a channel for its notify frame.
struct SChannelNotify {
    int32_t m_nTargetId = -1;
    uint32_t m_nNotifyIndex = 0;
    int32_t m_nBeatenValue = -1;
    uint32_t m_nFlags = 0;
    SChannelCallback m_Callback;
};

// One animation channel. Channel 0 plays partial-body actions, channel 1 whole-body actions,
// channel 2 overlays and fade-out copies. Engine thread only.
struct SMeshAnimChannel {
    // Most pending notifications a channel keeps.
    enum { MAX_NOTIFIES = 500 };

    uint32_t m_nStartFrame = 0;
    SAnimSequence* m_pSequence = nullptr;  // not counted: the node's animation set owns it
    float m_fStep = 0.0f;
    float m_fRate = 1.0f;
    float m_fTime = 0.0f;
    float m_fPrevTime = 0.0f;
    uint32_t m_bEndPosted = 0;
    // How often the last advance went past the end of a looping sequence and started it again.
    uint32_t m_nWraps = 0;
    float m_fHoldTime = 0.0f;
    float m_fHoldDuration = 0.2f;
    uint32_t m_bHolding = 0;
    float m_fEndTime = 0.0f;
    float m_fSpeed = 0.0f;
    uint32_t m_bLoop = 0;
    uint32_t m_bFading = 0;
    uint32_t m_bActive = 0;
    uint32_t m_nUpdateFlag = 0;
    float m_fWeight = 0.0f;
    float m_fFadeTime = 0.0f;
    float m_fTargetWeight = 0.0f;
    float m_fFadeDir = 0.0f;
    uint32_t m_nActionCrc = 0;
    uint32_t m_nSequenceCrc = 0;
    std::string m_ActionName;
    int32_t m_nBodyPart = 2;
    uint32_t m_nUserValue = 0;
    uint32_t m_nActionFlags = 0;
    SQuaternion m_ActionRotation;
    uint32_t m_bRootMotion = 0;
    SVector3 m_RootStart;
    SSkelNotifyFun m_pfnEndCallback = nullptr;
    uintptr_t m_EndUserData = 0;
    uint32_t m_EndArg = 0;
    uint32_t m_bEndDone = 0;
    uint32_t m_TriggerParam[2] = {0, 0};
    // Further trigger state: action-control triggers fire without being awake; client-notify
    // triggers are not called every pass.
    uint32_t m_bForceTriggers = 0;
    uint32_t m_bNotifySuppress = 0;
    uint32_t m_TriggerState[2] = {0, 0};
    // The skill side's callbacks of the playing action: its key frames and its logic-notify texts.
    // Reset clears them, so they are set after the action starts.
    void SetGameCallbacks(const SChannelKeyCallback& keyFrames, const SChannelCallback& logic)
    {
        m_KeyFrameCallback = keyFrames;
        m_LogicCallback = logic;
    }

    SChannelCallback m_SkillEndCallback;
    SChannelKeyCallback m_KeyFrameCallback;
    SChannelCallback m_LogicCallback;
    std::list<SChannelNotify> m_Notifies;
    uint32_t m_nNotifyCursor = 0;
    SChannelCallback m_NotifyCallback;  // client-notify callback
    SVector3 m_NotifyOffset;

    // Playback state back to idle.
    void Init();
    // Trigger and notify state, action flags and rotation, root motion and hold back to rest.
    void ResetTrigger();
    // This channel becomes a complete copy of source, its own notify list a copy of the source's.
    void CopyBlend(const SMeshAnimChannel& source);
};

// Copies of a channel's fields kept with the frame record.
struct SChannelSnapshot {
    SAnimSequence* m_pSequence = nullptr;
    float m_fPrevTime = 0.0f;
    float m_fTime = 0.0f;
    float m_fWeight = 0.0f;
    int32_t m_nBodyPart = 2;
    uint32_t m_nActionFlags = 0;
    SQuaternion m_ActionRotation;
    uint32_t m_bRootMotion = 0;
    SVector3 m_RootStart;
    std::string m_ActionName;

    void Reset();
};

// The node's frame record: the bone matrices of the last evaluated pose.
struct SFrameThreadData {
    std::vector<SMatrix4> m_BoneMatrices;
    SChannelSnapshot m_ChannelStates[4];
    uint32_t m_States[3] = {0, 0, 0};
    SBox m_BoneBox;
    uint32_t m_nState = 0;
    SQuaternion m_Rotation;
    int32_t m_nIndex = -1;
    uint32_t m_nPart = 2;
    uint32_t m_nFlag = 1;
    uint32_t m_States2[2] = {0, 0};

    // Empties the matrices (keeping their storage) and resets the snapshots and words.
    void Init();
};

// Visibility and skin override of one attachment group.
struct SDynamicAttachInfo {
    uint32_t m_nVisible = 0;
    uint32_t m_bHidden = 0;
    uint32_t m_nWord0 = 0;
    float m_Factors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_nWord1 = 0;
    int32_t m_nSkinSlot = 0;
    std::string m_Text;
    std::string m_SkinClass;
    std::string m_SkinName;
    std::string m_GroupName;
    uint32_t m_nGroupCrc = 0;

    void Init();
};

// A play request waiting for the resources.
struct SDelayPlatAction {
    std::string m_ActionName;
    uint32_t m_bLoop = 0;
    float m_fRate = 1.0f;
    uint32_t m_nType = 1;  // 1 = play
    uint32_t m_bBySequence = 0;
    uint32_t m_nBodyPart = 2;
    uint32_t m_nMode = 0;
    float m_fWeight = 0.5f;
    uint32_t m_nUserValue = 0;
    float m_fHoldDuration = 0.2f;
    uint32_t m_nActionFlags = 0;
    SQuaternion m_Rotation;
    SSkelNotifyFun m_pfnEndCallback = nullptr;
    uintptr_t m_EndUserData = 0;
    uint32_t m_EndArg = 0;
    char m_EndName[64] = {0};
    uint32_t m_Reserved[5] = {0, 0, 0, 0, 0};
    uint32_t m_nCount = 3;
    // A control-point loop asked for before the play could start.
    uint32_t m_bLoopRequest = 0;
    int32_t m_nLoopIndex = 0;
    SVector3 m_LoopPosition;
    uint32_t m_nLoopFlags = 0;
    // Hit registrations for this action that came before it could start: made once it plays.
    std::vector<SCallBackTriggerDesc> m_HitRegistrations;
};

// One facial track playing.
struct SPoseTrackBlendChannel {
    std::string m_Name;
    float m_fDuration = 0.0f;
    float m_fSpeed = 1.0f;
    float m_fTime = 0.0f;
    uint32_t m_bLoop = 0;
    uint32_t m_nWord = 0;
    uint32_t m_bActive = 0;
};
