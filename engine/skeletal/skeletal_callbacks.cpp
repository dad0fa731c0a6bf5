// Answers of the animated node to the game logic: action ends, hit registrations and their
// notify answers, through the facade's callback ring (render thread) or its post lists.
#include <cstring>
#include <list>
#include <string>

#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_callbacks.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"

namespace {

SClientNotifyTrigger* FindNotifyTrigger(SSkeletalMeshCFG* cfg, const SAnimSequence* sequence)
{
    if (cfg == nullptr || sequence == nullptr)
        return nullptr;
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = cfg->FindTriggers(sequence->GetName(), &count);
    for (uint32_t i = 0; triggers && i < count; ++i)
        if (triggers[i] && triggers[i]->IsKindOf(&ZNV_RUNTIME_CLASS(SClientNotifyTrigger)))
            return static_cast<SClientNotifyTrigger*>(triggers[i]);
    return nullptr;
}

// The record's name may fill its field without a terminator.
std::string RecordName(const char (&name)[64]) { return std::string(name, strnlen(name, sizeof(name))); }

void LogNoCallback(const SAnimSequence* sequence)
{
    SGraphicLogLine() << "No Fun " << (sequence ? sequence->GetName() : "");
}

}  // namespace

void SSkeletalInstance::PostEndCallback(SSkelNotifyFun callback, uintptr_t user, uint32_t arg, const char* name,
                                        const char* desc)
{
    if (callback == nullptr)
        return;
    SAnimEndCallback c;
    memset(&c, 0, sizeof(c));
    c.pfnCallback = callback;
    c.nUser = user;
    // The name (its last byte always 0), then the argument.
    if (name)
        strncpy(reinterpret_cast<char*>(c.Payload), name, 63);
    memcpy(c.Payload + 64, &arg, sizeof(arg));
    c.nWord = 3;
    if (SGraphic* graphic = SGraphic::Instance())
        graphic->PostAnimEndCallback(c, desc);
    else
        callback(c.nWord, user, c.Payload, 1);
}

void SSkeletalInstance::PostNotify(uint32_t notifyIndex, int32_t userValue, SSkelNotifyFun callback, uintptr_t arg1,
                                   uintptr_t arg2, const char* desc)
{
    STriggerCallback c;
    memset(&c, 0, sizeof(c));
    c.nWord1 = static_cast<int32_t>(notifyIndex);
    c.nWord2 = userValue;
    c.pfnCallback = callback;
    c.nUser = arg1;
    c.nWord3 = static_cast<int32_t>(arg2);
    c.nWord4 = 0;
    if (SGraphic* graphic = SGraphic::Instance()) {
        graphic->PostTriggerCallback(c, desc);
    } else if (callback) {
        const int32_t words[3] = {c.nWord1, c.nWord2, c.nWord3};
        callback(1, arg1, words, 0);
    }
}

void SSkeletalInstance::SetCallBackTrigger(const SSkelCallBackTrigger& record)
{
    const std::string name = RecordName(record.szAction);
    if (name.empty())
        return;
    SMeshAnimChannel* channel = nullptr;
    for (int i = 0; i < 2 && channel == nullptr; ++i)
        if (m_Channels[i].m_bActive && m_Channels[i].m_ActionName == name)
            channel = &m_Channels[i];
    if (channel == nullptr) {
        ForceCallBack(record);
        return;
    }
    if (channel->m_pSequence == nullptr)
        return;
    SClientNotifyTrigger* trigger = FindNotifyTrigger(Config(), channel->m_pSequence);
    if (trigger == nullptr)
        return;
    SChannelNotify node;
    node.m_Callback.m_pfn = record.pfnQueued;
    node.m_Callback.m_User = record.nArg1;
    node.m_Callback.m_Extra = record.nArg2;
    node.m_nTargetId = record.nTargetId;
    node.m_nNotifyIndex = static_cast<uint32_t>(record.nNotifyIndex);
    node.m_nBeatenValue = record.nValue;
    node.m_nFlags = record.nNotifyFlags;
    if (record.nFlags & 1) {
        if (record.nNotifyIndex >= 0 && static_cast<uint32_t>(record.nNotifyIndex) > channel->m_nNotifyCursor) {
            if (channel->m_Notifies.size() >= SMeshAnimChannel::MAX_NOTIFIES)
                SGraphicLogLine() << "warning: notify count is too much";
            else
                channel->m_Notifies.push_back(node);
        } else {
            const float frame = channel->m_fTime * static_cast<float>(channel->m_pSequence->m_FrameCount);
            int32_t index = -1;
            SClientNotifyObject* object = trigger->FindNotifyObject(frame, &index, record.nNotifyIndex);
            if (object && object->m_EffectNotify == 1) {
                // Settled by the trigger's flying effect when its frame pass reaches it.
                channel->m_Notifies.push_back(node);
                return;
            }
            if (object) {
                if (record.pfnQueued)
                    PostNotify(static_cast<uint32_t>(index), record.nNotifyIndex, record.pfnQueued, record.nArg1,
                               record.nArg2, "SetCallBackTrigger");
                else
                    LogNoCallback(channel->m_pSequence);
            }
        }
    }
    if (record.nFlags & 4) {
        channel->m_NotifyCallback.m_pfn = record.pfnDirect;
        channel->m_NotifyCallback.m_User = record.nArg1;
        channel->m_NotifyCallback.m_Extra = record.nArg2;
    }
}

void SSkeletalInstance::ForceCallBack(const SSkelCallBackTrigger& record)
{
    const std::string name = RecordName(record.szAction);
    const char* sequenceName = ResolveAction(name.c_str());
    if (sequenceName == nullptr || !ResourcesLoaded())
        return;
    SAnimSequence* sequence = FindSequence(sequenceName);
    SClientNotifyTrigger* trigger = FindNotifyTrigger(Config(), sequence);
    if (trigger == nullptr)
        return;
    const uint32_t frames = static_cast<uint32_t>(trigger->m_Objects.size());
    const uint32_t last = frames - 1;
    if ((record.nFlags & 1) && frames > 0) {
        if (record.pfnQueued)
            PostNotify(last, record.nNotifyIndex, record.pfnQueued, record.nArg1, record.nArg2, "ForceCallBack");
        else
            LogNoCallback(sequence);
    }
    // The direct answer goes to the game thread like every other: never on the engine thread.
    if ((record.nFlags & 4) && record.pfnDirect)
        PostNotify(last, record.nNotifyIndex, record.pfnDirect, record.nArg1, record.nArg2, "ForceCallBack");
}

void SSkeletalInstance::SetAnimEndTrigger(const SSkelAnimEndTrigger& record)
{
    const std::string name = RecordName(record.szAction);
    if ((m_pMesh && !m_pMesh->IsLoaded()) || m_pAnimation == nullptr || !m_pAnimation->IsLoaded()) {
        for (SDelayPlatAction& a : m_DelayActions) {
            if (a.m_ActionName != name)
                continue;
            a.m_pfnEndCallback = record.pfnCallback;
            a.m_EndUserData = record.nUser;
            a.m_EndArg = record.nArg;
            memcpy(a.m_EndName, record.szAction, sizeof(a.m_EndName));
        }
        return;
    }
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive)
            continue;
        if (c.m_ActionName == name || (c.m_pSequence && name == c.m_pSequence->GetName())) {
            c.m_pfnEndCallback = record.pfnCallback;
            c.m_EndUserData = record.nUser;
            c.m_EndArg = record.nArg;
            c.m_bEndDone = 0;
            return;
        }
    }
    if (record.pfnCallback)
        PostEndCallback(record.pfnCallback, record.nUser, record.nArg, name.c_str(), "SetAnimEndTrigger");
}

void SSkeletalInstance::SetTriggerParam(const char* actionName, uint32_t first, uint32_t second)
{
    if (actionName == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        if (m_Channels[i].m_ActionName == actionName) {
            m_Channels[i].m_TriggerParam[0] = first;
            m_Channels[i].m_TriggerParam[1] = second;
            return;
        }
    }
}

void SSkeletalInstance::SetNotifyOffset(const char* actionName, const SVector3& offset)
{
    if (actionName == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        if (m_Channels[i].m_bActive && m_Channels[i].m_ActionName == actionName) {
            m_Channels[i].m_NotifyOffset = offset;
            return;
        }
    }
}

void SSkeletalInstance::ProcessSequenceTriggerEnd(SMeshAnimChannel& channel)
{
    if (channel.m_pSequence == nullptr || !ResourcesLoaded())
        return;
    SClientNotifyTrigger* trigger = FindNotifyTrigger(Config(), channel.m_pSequence);
    if (trigger == nullptr)
        return;
    const float frame = channel.m_fTime * static_cast<float>(channel.m_pSequence->m_FrameCount);
    int32_t index = -1;
    if (trigger->FindNotifyObject(frame, &index, -1)) {
        // Taken whole first: a callback run at once may register again.
        std::list<SChannelNotify> pending;
        pending.swap(channel.m_Notifies);
        for (const SChannelNotify& n : pending) {
            if (n.m_Callback.m_pfn)
                PostNotify(static_cast<uint32_t>(index), static_cast<int32_t>(n.m_nNotifyIndex), n.m_Callback.m_pfn,
                           n.m_Callback.m_User, n.m_Callback.m_Extra, "ProcessSequenceTriggerEnd");
            else
                LogNoCallback(channel.m_pSequence);
        }
    }
    channel.m_Notifies.clear();
}

void SSkeletalInstance::AdvanceNotifyCursor(const char* sequenceName, uint32_t n)
{
    if (sequenceName == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (c.m_bActive && c.m_pSequence && strcmp(c.m_pSequence->GetName(), sequenceName) == 0) {
            c.m_nNotifyCursor += n;
            return;
        }
    }
}
