// Answers of the animated node to the game logic: action ends, hit registrations and their
// notify answers, through the facade's callback ring (render thread) or its post lists.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <string>

#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_services.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_callbacks.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"

namespace {

// Takes the first trigger of the notify class in the sequence's list; a later one of the same
// class is not looked at. A null config or sequence gives null, so callers can pass the result of
// a failed lookup straight in and test only the trigger.
SClientNotifyTrigger* FindNotifyTrigger(SSkeletalMeshCFG* cfg, const SAnimSequence* sequence)
{
    if (cfg == nullptr || sequence == nullptr)
        return nullptr;
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = cfg->FindTriggers(sequence->GetName(), &count);
    // A null array counts as empty whatever the count says, and null slots are stepped over. The
    // class test has to come before the cast, since the list holds triggers of other kinds too.
    for (uint32_t i = 0; triggers && i < count; ++i)
        if (triggers[i] && triggers[i]->IsKindOf(&ZNV_RUNTIME_CLASS(SClientNotifyTrigger)))
            return static_cast<SClientNotifyTrigger*>(triggers[i]);
    return nullptr;
}

// The element of a hit whose frame has passed: its own, so that it shows as it would have at its
// frame (chosen by the time instead, a later element's show would stand in for it); null when the
// index names none.
SClientNotifyObject* OwnElement(SClientNotifyTrigger* trigger, int32_t notifyIndex, int32_t* index)
{
    // On this path the index is left as it was, so a fallback preset by the caller survives. The
    // element in a valid slot can still be null, and then the index has been written all the same;
    // callers that fall back must set it again.
    if (notifyIndex < 0 || static_cast<size_t>(notifyIndex) >= trigger->m_Objects.size())
        return nullptr;
    *index = notifyIndex;
    return trigger->m_Objects[static_cast<size_t>(notifyIndex)];
}

// The record's name may fill its field without a terminator.
std::string RecordName(const char (&name)[64]) { return std::string(name, strnlen(name, sizeof(name))); }

void LogNoCallback(const SAnimSequence* sequence)
{
    SGraphicLogLine() << "No Fun " << (sequence ? sequence->GetName() : "");
}

// A target the game registered only after its notify's frame had passed (a slow frame), or one
// still pending when its action ended: shown and reported then, not at its frame.
void LogLateNotify(const SAnimSequence* sequence, int32_t notifyIndex, int32_t targetId)
{
    SGraphicLogLine() << "Late Notify " << (sequence ? sequence->GetName() : "") << " " << notifyIndex << " On Node "
                      << targetId;
}

}  // namespace

// Payload layout: bytes 0 to 63 hold the name, the argument follows at 64. With a facade the
// record is queued there; without one the callback runs before this returns, on a payload that
// lives on this stack frame, so it must copy what it wants to keep.
void SSkeletalInstance::PostEndCallback(SSkelNotifyFun callback, uintptr_t user, uint32_t arg, const char* name,
                                        const char* desc)
{
    if (callback == nullptr)
        return;
    SAnimEndCallback c;
    // The zeroing is what ends the name: the copy below stops at 63 characters and adds no
    // terminator to a longer one. A 70 character name arrives as its first 63, and a null name as
    // an empty string.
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

// Carries two forms of the index: the element that was settled on, and the value the game gave,
// which may differ from it. For a registration with index -1, AnswerUnshown sends 0 and -1.
void SSkeletalInstance::PostNotify(uint32_t notifyIndex, int32_t userValue, SSkelNotifyFun callback, uintptr_t arg1,
                                   uintptr_t arg2, const char* desc)
{
    STriggerCallback c;
    memset(&c, 0, sizeof(c));
    c.nWord1 = static_cast<int32_t>(notifyIndex);
    c.nWord2 = userValue;
    c.pfnCallback = callback;
    c.nUser = arg1;
    // Only the low 32 bits travel. The callers widen nExtra through a signed type, so -1 becomes
    // all ones and comes out here as -1 again.
    c.nWord3 = static_cast<int32_t>(arg2);
    c.nWord4 = 0;
    if (SGraphic* graphic = SGraphic::Instance()) {
        graphic->PostTriggerCallback(c, desc);
    } else if (callback) {
        // The direct call hands over the words in the order element, user value, extra. They sit
        // on the stack, so they are valid only during the call.
        const int32_t words[3] = {c.nWord1, c.nWord2, c.nWord3};
        callback(1, arg1, words, 0);
    }
}

// Routes a registration by where its action stands. No active channel plays it: ForceCallBack
// decides. It plays but has no notify trigger: answered at once. Otherwise the hit waits on the
// channel or is settled late, by the cursor. In the record nValues holds target, beaten value and
// notify index in that order; mode bit 1 asks for the hit, bit 4 for the channel callback.
void SSkeletalInstance::SetCallBackTrigger(const SCallBackTriggerDesc& record)
{
    const std::string name = RecordName(record.szTrigger);
    if (name.empty())
        return;
    SMeshAnimChannel* channel = nullptr;
    // Channel 0 wins when both play the same action. Inactive channels may still hold an old name,
    // hence the test of the active flag.
    for (int i = 0; i < 2 && channel == nullptr; ++i)
        if (m_Channels[i].m_bActive && m_Channels[i].m_ActionName == name)
            channel = &m_Channels[i];
    if (channel == nullptr) {
        ForceCallBack(record);
        return;
    }
    SClientNotifyTrigger* trigger = FindNotifyTrigger(Config(), channel->m_pSequence);
    if (trigger == nullptr) {
        // Only the hit is answered: the channel callback of mode 4 has no hit list to follow.
        SCallBackTriggerDesc hit = record;
        // Mode 5 becomes 1 and the hit is answered; mode 4 becomes 0 and AnswerUnshown posts
        // nothing.
        hit.nMode &= 1;
        AnswerUnshown(hit, "SetCallBackTrigger");
        return;
    }
    const int32_t notifyIndex = record.nValues[2];
    SChannelNotify node;
    node.m_Callback.m_pfn = record.pfnCallback;
    node.m_Callback.m_User = record.nUser;
    node.m_Callback.m_Extra = static_cast<uintptr_t>(static_cast<intptr_t>(record.nExtra));
    node.m_nTargetId = record.nValues[0];
    node.m_nNotifyIndex = static_cast<uint32_t>(notifyIndex);
    node.m_nBeatenValue = record.nValues[1];
    node.m_nFlags = record.nNotifyFlags;
    if (record.nMode & 1) {
        // Only an index strictly past the cursor can still wait. With the cursor at 2, index 3 is
        // queued, while 2 and below are handled now. The sign is tested first because -1 cast to
        // unsigned would look like a far later element.
        if (notifyIndex >= 0 && static_cast<uint32_t>(notifyIndex) > channel->m_nNotifyCursor) {
            if (channel->m_Notifies.size() >= SMeshAnimChannel::MAX_NOTIFIES)
                SGraphicLogLine() << "warning: notify count is too much";
            else
                channel->m_Notifies.push_back(node);
        } else {
            // The channel time is a fraction of the sequence here: 0.5 of 40 frames is frame 20.
            const float frame = channel->m_fTime * static_cast<float>(channel->m_pSequence->m_FrameCount);
            int32_t index = -1;
            // Below the cursor the hit gets its own element. An index equal to the cursor, or a
            // negative one (which turns into a huge unsigned number), fails this test and goes to
            // the search by frame below.
            SClientNotifyObject* object = static_cast<uint32_t>(notifyIndex) < channel->m_nNotifyCursor
                                              ? OwnElement(trigger, notifyIndex, &index)
                                              : nullptr;
            if (object == nullptr)
                object = trigger->FindNotifyObject(frame, &index, notifyIndex);
            if (object && object->m_EffectNotify == 1) {
                // Settled by the trigger's flying effect when its frame pass reaches it.
                channel->m_Notifies.push_back(node);
                return;
            }
            if (object) {
                LogLateNotify(channel->m_pSequence, notifyIndex, node.m_nTargetId);
                trigger->SettleLate(object, this, node, index, "SetCallBackTrigger");
            }
        }
    }
    // The channel has one slot for this callback, so a later record with bit 4 replaces the
    // earlier one. It shares the user value and extra with the hit.
    if (record.nMode & 4) {
        channel->m_NotifyCallback.m_pfn = record.pfnEndCallback;
        channel->m_NotifyCallback.m_User = record.nUser;
        channel->m_NotifyCallback.m_Extra = node.m_Callback.m_Extra;
    }
}

// Both callbacks can be posted for one record: mode 5 posts the hit's first, then the end
// callback, with the same index values.
void SSkeletalInstance::AnswerUnshown(const SCallBackTriggerDesc& record, const char* desc)
{
    // Nothing of this node shows the hit (no hit list on the action, or no action will play it):
    // the game still hears of it at once, so its result lands instead of waiting for ever.
    const uintptr_t extra = static_cast<uintptr_t>(static_cast<intptr_t>(record.nExtra));
    const int32_t notifyIndex = record.nValues[2];
    // A negative index is reported as element 0, while the untouched value still goes along as the
    // user value.
    const uint32_t element = notifyIndex < 0 ? 0u : static_cast<uint32_t>(notifyIndex);
    if ((record.nMode & 1) && record.pfnCallback)
        PostNotify(element, notifyIndex, record.pfnCallback, record.nUser, extra, desc);
    if ((record.nMode & 4) && record.pfnEndCallback)
        PostNotify(element, notifyIndex, record.pfnEndCallback, record.nUser, extra, desc);
}

// For a registration whose action is on no active channel. Tried in order: an action still delayed
// keeps the record, a node without its resources or an action without a notify trigger answers at
// once, and otherwise the action is taken as already over and the hit is settled now.
void SSkeletalInstance::ForceCallBack(const SCallBackTriggerDesc& record)
{
    const std::string name = RecordName(record.szTrigger);
    // The action waits for the node's files to start: its hits wait with it.
    for (SDelayPlatAction& a : m_DelayActions)
        if (a.m_nType != 0 && a.m_ActionName == name) {
            // The whole record is kept, callbacks included, and only the first matching entry
            // takes it. Returning here leaves the hit unanswered for now.
            a.m_HitRegistrations.push_back(record);
            return;
        }
    if (!ResourcesLoaded()) {
        AnswerUnshown(record, "ForceCallBack");
        return;
    }
    // A name that resolves to nothing needs no branch of its own: the null sequence gives a null
    // trigger, which is answered below.
    const char* sequenceName = ResolveAction(name.c_str());
    SAnimSequence* sequence = sequenceName ? FindSequence(sequenceName) : nullptr;
    SClientNotifyTrigger* trigger = FindNotifyTrigger(Config(), sequence);
    if (trigger == nullptr) {
        AnswerUnshown(record, "ForceCallBack");
        return;
    }
    const uint32_t frames = static_cast<uint32_t>(trigger->m_Objects.size());
    const uint32_t last = frames - 1;
    const uintptr_t extra = static_cast<uintptr_t>(static_cast<intptr_t>(record.nExtra));
    if ((record.nMode & 1) && frames > 0) {
        // The action played (and ended) before the registration came: its hit shows now.
        LogLateNotify(sequence, record.nValues[2], record.nValues[0]);
        SChannelNotify node;
        node.m_Callback.m_pfn = record.pfnCallback;
        node.m_Callback.m_User = record.nUser;
        node.m_Callback.m_Extra = extra;
        node.m_nTargetId = record.nValues[0];
        node.m_nNotifyIndex = static_cast<uint32_t>(record.nValues[2]);
        node.m_nBeatenValue = record.nValues[1];
        node.m_nFlags = record.nNotifyFlags;
        int32_t index = static_cast<int32_t>(last);
        SClientNotifyObject* object = OwnElement(trigger, record.nValues[2], &index);
        // Falls back to the last element: with 5 elements, index 7 or -1 shows element 4. The
        // index is set again because OwnElement has already overwritten it if the slot exists but
        // is null.
        if (object == nullptr) {
            index = static_cast<int32_t>(last);
            object = trigger->m_Objects[last];
        }
        if (object)
            trigger->SettleLate(object, this, node, index, "ForceCallBack");
        else if (record.pfnCallback)
            PostNotify(last, record.nValues[2], record.pfnCallback, record.nUser, extra, "ForceCallBack");
        else
            LogNoCallback(sequence);
    }
    // The direct answer goes to the game thread like every other: never on the engine thread.
    if ((record.nMode & 4) && record.pfnEndCallback)
        PostNotify(last, record.nValues[2], record.pfnEndCallback, record.nUser, extra, "ForceCallBack");
}

// While the mesh or animation is still loading, the callback is stored with the delayed action.
// Once loaded, it is hung on the active channel that plays the action, or, if none does, posted at
// once as if the action had ended. A node with no mesh at all passes the loading test, but one
// with no animation does not.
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
            // Copies the raw field, terminator or not, so m_EndName must not be larger than the 64
            // bytes of szAction.
            memcpy(a.m_EndName, record.szAction, sizeof(a.m_EndName));
        }
        return;
    }
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive)
            continue;
        // Either name will do, the action's or that of the sequence it resolved to.
        // SetCallBackTrigger accepts only the action name.
        if (c.m_ActionName == name || (c.m_pSequence && name == c.m_pSequence->GetName())) {
            c.m_pfnEndCallback = record.pfnCallback;
            c.m_EndUserData = record.nUser;
            c.m_EndArg = record.nArg;
            // Reset with the new callback, so that an end already marked as done on this channel
            // does not count for it.
            c.m_bEndDone = 0;
            return;
        }
    }
    if (record.pfnCallback)
        PostEndCallback(record.pfnCallback, record.nUser, record.nArg, name.c_str(), "SetAnimEndTrigger");
}

// Goes by the action name alone, so a channel that is not active can take the values too. The
// first match ends the search.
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

// Unlike SetTriggerParam, this reaches only an active channel.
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

// Settles the hits still waiting when the action ends. Each is shown by its own element where it
// has one, otherwise by the element found for the channel's current frame.
void SSkeletalInstance::ProcessSequenceTriggerEnd(SMeshAnimChannel& channel)
{
    if (channel.m_pSequence == nullptr || !ResourcesLoaded())
        return;
    SClientNotifyTrigger* trigger = FindNotifyTrigger(Config(), channel.m_pSequence);
    if (trigger == nullptr)
        return;
    const float frame = channel.m_fTime * static_cast<float>(channel.m_pSequence->m_FrameCount);
    int32_t last = -1;
    SClientNotifyObject* atEnd = trigger->FindNotifyObject(frame, &last, -1);
    // Taken whole first: a callback or a hit effect run at once may register again.
    std::list<SChannelNotify> pending;
    pending.swap(channel.m_Notifies);
    for (const SChannelNotify& n : pending) {
        // Set anew for each hit, since OwnElement may have changed it for the one before.
        int32_t index = last;
        SClientNotifyObject* object = OwnElement(trigger, static_cast<int32_t>(n.m_nNotifyIndex), &index);
        if (object == nullptr) {
            object = atEnd;
            index = last;
        }
        if (object == nullptr)
            continue;
        LogLateNotify(channel.m_pSequence, static_cast<int32_t>(n.m_nNotifyIndex), n.m_nTargetId);
        trigger->SettleLate(object, this, n, index, "ProcessSequenceTriggerEnd");
    }
    channel.m_Notifies.clear();
}

// Matches the sequence name, not the action name. The cursor decides in SetCallBackTrigger whether
// a hit may still wait: moved from 2 to 3, it makes a registration for index 3 late, while index 4
// is still queued.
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

// ---- Hit effects ------------------------------------------------------------------------------------

namespace {

// A vector too short to have a direction becomes zero instead of being divided by a length near
// zero.
SVector3 UnitOrZero(const SVector3& v)
{
    const float length = v.Length();
    return length < 1e-8f ? SVector3(0, 0, 0) : v / length;
}

}  // namespace

// Works in stages: pick the effect name, find a start point on this node, move it onto the
// target's box, turn the effect against the blow, then create, place and start it. A target that
// is no longer in the scene, or an empty name, ends it without any effect.
void SSkeletalInstance::SpawnHitEffect(const char* effectName, const char* bone, const SVector3& boneOffset,
                                       int32_t targetId, const SVector3& hitVector, int pullBack)
{
    ISceneServices* services = SGetSceneServices();
    SSceneNode* target = services ? services->FindSceneNode(targetId) : nullptr;
    if (target == nullptr)
        return;
    const std::string& beaten = target->GetBeatenEffectName();
    // The target's own beaten effect, if it has one, takes the place of the one passed in.
    const char* name = !beaten.empty() ? beaten.c_str() : effectName;
    if (name == nullptr || *name == '\0')
        return;
    const SBox box = target->GetBox();
    const SVector3 boxCentre = box.GetCenter();

    SVector3 p;
    // An unknown bone is no error: the start point is then the centre of the body box, or the
    // node's position when there is no such box.
    if (bone && GetBoneIndex(bone) >= 0) {
        SMatrix4 m;
        GetAttachMatrix(bone, SQuaternion(), boneOffset, SVector3(1, 1, 1), m);
        p = m.GetTranslation();
    } else {
        SBox body;
        p = GetBodyBox(&body) ? body.GetCenter() : GetPosition();
    }
    SVector3 d = UnitOrZero(boxCentre - p);
    SVector3 f = hitVector.TransformNormal(GetWorldMatrix());
    // A blow that points away from the target's centre means the start point is already past it.
    // With the centre at x 0, the point at 30 and f of (1,0,0), the point goes back to -70 and the
    // direction to the centre turns to +x. The step scales with the length of f, which is not
    // normalised here.
    if (pullBack && f.Dot(d) < 0.0f) {
        p = p - f * 100.0f;
        d = UnitOrZero(boxCentre - p);
    }
    // A point already inside the box stays where it is, and so does any point when the box is
    // infinite, as that has no face to reach.
    if (!box.IsInfinite() && !(box.IsFinite() && box.Contains(p))) {
        // Onto the face of the box the hit comes through.
        const SVector3 flat = UnitOrZero(SVector3(d.x, 0.0f, d.z));
        float distance = 0.0f;
        // The level ray is tried first because it keeps the height of the blow. If it passes over
        // or under the box, the ray to the centre is used, and if that misses too, the centre
        // itself.
        if (SRayHitBox(SRay(p, flat), box, &distance))
            p = p + flat * distance;
        else if (SRayHitBox(SRay(p, d), box, &distance))
            p = p + d * distance;
        else
            p = boxCentre;
    }
    // Without a usable blow direction the basis below could not be built, so a fixed one stands
    // in.
    if (f.Length() < 1e-4f)
        f = SVector3(-1.0f, 0.0f, 0.0f);
    const SVector3 fu = UnitOrZero(f);
    const SVector3 c = UnitOrZero(boxCentre - GetBox().GetCenter());
    const SVector3 side = UnitOrZero(fu.Cross(c));
    // The double cross product leaves the part of c at right angles to the blow. For fu (1,0,0)
    // and c (0,1,0), side is (0,0,1) and up is (0,1,0).
    const SVector3 up = UnitOrZero(fu.Cross(c).Cross(fu));
    // The first row is the blow reversed, so the effect's x axis points back towards where the hit
    // came from.
    const SMatrix4 basis(-fu.x, -fu.y, -fu.z, 0, side.x, side.y, side.z, 0, up.x, up.y, up.z, 0, 0, 0, 0, 1);
    const SQuaternion rotation = SQuaternion::FromRotationMatrix(basis);

    ISkelEffects& effects = SSkelEffects();
    SOctreeSceneManager* scene = GetScene();
    SSceneNode* effect = scene ? scene->CreateSceneNode("SEffect") : nullptr;
    if (effect == nullptr || !effects.IsEffect(effect)) {
        SGraphicLogLine() << " Create scenenode failure" << name;
        return;
    }
    effects.SetEffectRes(effect, name);
    effects.SetCallerValue(effect, 1);
    // Held until Restart at the end, so that nothing is emitted before the effect has its
    // position, rotation and scale.
    effects.StopSpawn(effect);
    effect->SetNodeFlags(effect->GetNodeFlags() | NODE_FLAG_ANY_DISTANCE);
    effects.MarkHitEffect(effect, targetId, GetID());
    SGraphicLogLine() << "Beaten Effect " << name << " On Node " << targetId;
    SSkeletalInstance* victim = target->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))
                                    ? static_cast<SSkeletalInstance*>(target)
                                    : nullptr;
    if (victim && (victim->GetNodeFlags() & NODE_FLAG_LOGIC)) {
        // The effect keeps to the target's logic position as it moves.
        const SVector3 e = services->LogicToEnginePos(victim->GetLogicPosition());
        // The offset is taken from the logic position: p at (10,0,5) and e at (8,0,5) attach the
        // effect at (2,0,0).
        victim->AttachNode(effect, nullptr, SQuaternion(), p - e, SVector3(1, 1, 1), nullptr, 1, 1, nullptr, 0);
    }
    effect->SetPosition(p);
    effect->SetRotation(rotation);
    effects.SetScale(effect, SSceneNode::GetCallBackEffectScale(box));

    SSkeletalMeshCFG* cfg = Config();
    SSkelMeshAttachedInfo* hurt =
        victim && victim->ResourcesLoaded() && cfg && cfg->IsLoaded() ? cfg->FindAttachedInfoByName("Effect", "hurt_tag")
                                                                     : nullptr;
    if (hurt) {
        // The scene needs no test here, since the first effect was created from it. This second
        // one shares position and rotation but is not attached to the victim, so it stays where
        // the hit landed.
        SSceneNode* second = scene->CreateSceneNode("SEffect");
        if (second && effects.IsEffect(second)) {
            effects.SetEffectRes(second, hurt->m_ResourceName.c_str());
            effects.SetCallerValue(second, 1);
            effects.StopSpawn(second);
            second->SetPosition(p);
            second->SetRotation(rotation);
            effects.Restart(second);
        }
    }
    effects.Restart(effect);
    // The effect takes over this node's transparency, not the target's, with alpha held to 0 to 1:
    // 1.3 becomes 1.
    effect->SetTransparent(GetTransparent());
    effect->SetAlpha(std::max(0.0f, std::min(1.0f, GetAlpha())));
}
