// Moving a playing action to a frame or control point, loops between control points, trigger
// switches per character, the loop flag of playing and waiting actions, and the instance scale.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"
#include "engine/skeletal/triggers/node_triggers.h"
#include "engine/skeletal/triggers/skill_key_frames.h"

namespace {

const size_t kMaxControlPoints = 32;

// A null b matches nothing, so callers may pass on a null action name without testing it first.
bool SameText(const std::string& a, const char* b) { return b && a == b; }

bool IsControlPoint(SMeshAnimTrigger* t) { return t && t->IsKindOf(&ZNV_RUNTIME_CLASS(SActionControlTrigger)); }

// The control points of a sequence by trigger frame; a sequence never has more than 32.
std::vector<SActionControlTrigger*> ControlPoints(SSkeletalMeshCFG* cfg, SAnimSequence* sequence)
{
    std::vector<SActionControlTrigger*> points;
    uint32_t count = 0;
    // With a null config or sequence the trigger array stays null, the loop below does nothing,
    // and the result is an empty list.
    SMeshAnimTrigger** triggers = cfg && sequence ? cfg->FindTriggers(sequence->GetName(), &count) : nullptr;
    for (uint32_t i = 0; triggers && i < count; ++i)
        if (IsControlPoint(triggers[i]))
            points.push_back(static_cast<SActionControlTrigger*>(triggers[i]));
    // The sort is stable, so points sharing a trigger frame keep the order of the config's trigger
    // array. Control point indices therefore stay the same from call to call.
    std::stable_sort(points.begin(), points.end(), [](SActionControlTrigger* a, SActionControlTrigger* b) {
        return a->GetTriggerFrame() < b->GetTriggerFrame();
    });
    // The cut comes after sorting, so the points with the latest trigger frames are the ones
    // dropped.
    if (points.size() > kMaxControlPoints)
        points.resize(kMaxControlPoints);
    return points;
}

// The index counts control points in frame order, not positions in the trigger array. The list is
// rebuilt on each call; a negative or too large index, or a null config or sequence, gives null.
SActionControlTrigger* ControlPoint(SSkeletalMeshCFG* cfg, SAnimSequence* sequence, int32_t index)
{
    const std::vector<SActionControlTrigger*> points = ControlPoints(cfg, sequence);
    return index >= 0 && static_cast<size_t>(index) < points.size() ? points[index] : nullptr;
}

// The channel's step, computed and kept when it is still 0.
float ChannelStep(SMeshAnimChannel& c)
{
    // Zero doubles as "not computed yet". If speed or rate is itself zero, the product is zero
    // again, and callers treat that as a channel that does not advance.
    if (c.m_fStep == 0.0f)
        c.m_fStep = c.m_fSpeed * c.m_fRate;
    return c.m_fStep;
}

// Drops the fraction towards zero on each axis, so 2.7 becomes 2 and -2.7 becomes -2; this is not
// a floor.
SVector3 Truncated(const SVector3& v)
{
    return SVector3(std::trunc(v.x), std::trunc(v.y), std::trunc(v.z));
}

}  // namespace

// ---- Seeking ------------------------------------------------------------------------------------

namespace {

// The first active channel (0, then 1) with a sequence playing the action.
int ChannelPlaying(SSkeletalInstance* node, const char* action)
{
    for (int i = 0; i < 2; ++i) {
        const SMeshAnimChannel& c = node->m_Channels[i];
        if (c.m_bActive && c.m_pSequence && SameText(c.m_ActionName, action))
            return i;
    }
    return -1;
}

// Gives the index of the other channel when that one is active, and 2 when it is idle. For channel
// 0 the answer is thus 1 or 2, for channel 1 it is 0 or 2.
int TransitionKind(SSkeletalInstance* node, int channel)
{
    if (channel == 1)
        return node->m_Channels[0].m_bActive ? 0 : 2;
    return node->m_Channels[1].m_bActive ? 1 : 2;
}

// The channel jumps to t; the triggers between its old time and t fire (control points do not
// loop it back).
void MoveChannel(SSkeletalInstance* node, int index, float t)
{
    SMeshAnimChannel& c = node->m_Channels[index];
    // The old time must be saved before the next line overwrites it, since it is the start of the
    // range whose triggers fire.
    const float old = c.m_fTime;
    c.m_fTime = c.m_fPrevTime = t;
    node->FireSequenceTriggers(index, old, t, c.m_pSequence, 0);
}

}  // namespace

// Modes 1 and 2 take the target from the sequence's first SActionSkilKeyFrames trigger and ignore
// the frame argument; any other mode uses the frame. The seek only goes ahead in the direction of
// play, and a target at or behind the current time changes nothing.
void SSkeletalInstance::SeekActionByFrame(const char* name, int32_t frame, int32_t mode, int32_t restart)
{
    if (!ResourcesLoaded())
        return;
    const int index = ChannelPlaying(this, name);
    if (index < 0)
        return;
    SMeshAnimChannel& c = m_Channels[index];
    SAnimSequence* sequence = c.m_pSequence;
    float a = 0.0f;
    if (mode == 1 || mode == 2) {
        SMeshAnimTrigger* keys = nullptr;
        uint32_t count = 0;
        SMeshAnimTrigger** triggers = Config()->FindTriggers(sequence->GetName(), &count);
        for (uint32_t i = 0; triggers && i < count && keys == nullptr; ++i)
            if (triggers[i] && triggers[i]->IsKindOf(&ZNV_RUNTIME_CLASS(SActionSkilKeyFrames)))
                keys = triggers[i];
        if (keys == nullptr)
            return;
        // Mode 1 stops a quarter frame short of the key trigger: one at frame 12 gives 11.75. A
        // trigger at frame 0 gives -0.25, which the check for negative targets below turns away.
        a = mode == 2 ? static_cast<SActionSkilKeyFrames*>(keys)->m_SkillEnd : keys->GetTriggerFrame() - 0.25f;
    } else {
        // Rescales the caller's frame to the sequence's own frames by m_FrameRate / 20. With
        // m_FrameRate 30, frame 10 becomes 15.
        a = static_cast<float>(frame) * sequence->m_FrameRate / 20.0f;
    }
    if (a < 0.0f)
        return;
    const float step = ChannelStep(c);
    if (step == 0.0f || sequence->m_FrameCount == 0)
        return;
    // Channel time is a fraction of the sequence, not a frame number: frame 15 of 60 is 0.25.
    const float t = a / static_cast<float>(sequence->m_FrameCount);
    // Dividing by the step makes the test work for both play directions. From 0.1 to 0.25 the
    // quotient is positive with step 0.5 and negative with step -0.5. The negated form also
    // rejects NaN.
    if (!((t - c.m_fTime) / step > 0.0f))
        return;
    // The transition has to start before MoveChannel, while the channel still holds the time it is
    // leaving.
    if (restart && c.m_bActive)
        BeginTransition(c, TransitionKind(this, index));
    MoveChannel(this, index, t);
}

// Mode 1 leaves the loop by jumping just past the control point and switching the point off; mode
// 0 jumps to the point's loop start. With another mode, an unknown point or an empty sequence
// nothing happens, not even the move to position.
void SSkeletalInstance::SeekControlAction(const char* name, int32_t index, int32_t mode, const SVector3& position,
                                          int32_t restart, int32_t seek, int32_t placeNode)
{
    if (!ResourcesLoaded())
        return;
    const int ci = ChannelPlaying(this, name);
    if (ci < 0)
        return;
    SMeshAnimChannel& c = m_Channels[ci];
    SAnimSequence* sequence = c.m_pSequence;
    SActionControlTrigger* point = ControlPoint(Config(), sequence, index);
    if (point == nullptr || (mode != 0 && mode != 1) || sequence->m_FrameCount == 0)
        return;
    const float frames = static_cast<float>(sequence->m_FrameCount);
    // Only sequences that neither animate the root nor carry an offset translation have the root
    // motion offset rewritten by the jumps below.
    const bool ownMotion = !sequence->m_AnimatesRoot && !sequence->m_IsOffsetTranslation;
    bool moved = false;
    if (mode == 1) {
        const float p = point->GetTriggerFrame();
        const float step = ChannelStep(c);
        // The point must lie ahead in the direction of play by more than a tiny part of a step, so
        // a channel already standing on it does not jump again.
        if (step != 0.0f && seek && (p / frames - c.m_fTime) / step > 0.00001f) {
            // Lands 0.0001 frame beyond the trigger frame, so that in forward play the range fired
            // by MoveChannel takes in the point's own frame. Frame 30 of 60 gives slightly more
            // than 0.5.
            const float b = (p + 0.0001f) / frames;
            // The delta is cleared and the offset read again at the new time, so root motion
            // continues from the target of the jump rather than from the old time.
            m_RootMotionDelta = SVector3();
            if (ownMotion)
                GetOffsetTranslation(sequence, b, m_RootMotionOffset);
            if (restart && c.m_bActive)
                BeginTransition(c, TransitionKind(this, ci));
            MoveChannel(this, ci, b);
            // MoveChannel made both times equal before firing the triggers, so this matters only
            // when one of them changed m_fTime.
            if (placeNode)
                c.m_fPrevTime = c.m_fTime;
            moved = true;
        }
        // Done even when no jump took place, so the point is released wherever the channel stands.
        point->DeactivateFor(this, &c);
        m_bLoopOffsetsValid = 0;
    } else {
        const float p = point->m_LoopStart;
        // Jumps only when the loop start is at or after the current time, or when the channel is
        // not advancing. With a loop start at frame 12 of 60, a channel at 0.1 jumps to 0.2 and
        // one at 0.4 stays.
        if (seek && (p / frames >= c.m_fTime || ChannelStep(c) == 0.0f)) {
            if (ownMotion) {
                m_RootMotionOffset = point->m_ControlTail;
                m_RootMotionDelta = SVector3();
            }
            if (restart && c.m_bActive)
                BeginTransition(c, TransitionKind(this, ci));
            MoveChannel(this, ci, p / frames);
            moved = true;
        }
    }
    const SMeshAnimChannel& other = m_Channels[1 - ci];
    // When both channels play the same sequence, this one takes the other's time so that the two
    // run in step.
    if (moved && other.m_bActive && other.m_pSequence == sequence)
        c.m_fTime = other.m_fTime;
    // Placing the node does not depend on the jump; it happens whenever the checks at the top have
    // passed.
    if (placeNode)
        ForceMoveTo(Truncated(position));
}

// ---- Control-point loops ------------------------------------------------------------------------

void SSkeletalInstance::StartNodeActionLooping(const char* name, int32_t index, const SVector3& position,
                                               uint32_t flags)
{
    if (!ResourcesLoaded() || name == nullptr)
        return;
    if (m_pAnimation && m_pAnimation->IsLoaded()) {
        StartActionLooping(name, index, position, flags);
        return;
    }
    // While the animation is not loaded, the request is stored on the waiting actions of that
    // name. Entries waiting by sequence are passed over.
    for (SDelayPlatAction& a : m_DelayActions)
        if (!a.m_bBySequence && a.m_ActionName == name) {
            a.m_bLoopRequest = 1;
            a.m_nLoopIndex = index;
            a.m_LoopPosition = position;
            a.m_nLoopFlags = flags;
        }
}

void SSkeletalInstance::StartActionLooping(const char* name, int32_t index, const SVector3& position, uint32_t flags)
{
    if (name == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive)
            continue;
        // The name may be that of the action or of the sequence itself.
        if (!SameText(c.m_ActionName, name) && !(c.m_pSequence && strcmp(c.m_pSequence->GetName(), name) == 0))
            continue;
        SAnimSequence* sequence = c.m_pSequence;
        if (sequence == nullptr)
            return;
        SActionControlTrigger* point = ControlPoint(Config(), sequence, index);
        if (point == nullptr || sequence->m_FrameCount == 0)
            continue;
        const float frames = static_cast<float>(sequence->m_FrameCount);
        const float frame = point->GetTriggerFrame();
        // Remembered so that the end of the loop body can tell whether the calls in between moved
        // the channel forward.
        const float b = c.m_fTime;
        bool reached = false;
        // The point counts as reached when playback has passed its frame or the channel stands
        // still. For a point at frame 30 of 60, a channel at 0.6 has reached it and one at 0.4 has
        // not. Only then does flag bit 2 place the node.
        if (ChannelStep(c) == 0.0f || frame / frames <= b) {
            if (flags & 2)
                ForceMoveTo(Truncated(position));
            reached = true;
        }
        point->ActivateFor(this, &c);
        if (reached && !c.m_bLoop) {
            if (c.m_bActive)
                BeginTransition(c, TransitionKind(this, i));
            // Playback is already past the point and the channel does not repeat, so the point is
            // fired directly through a narrow window around its own frame. It was activated just
            // above, before this call.
            point->FireInRange(0, this, 0, frame - 0.0001f, frame + 0.0001f, &c);
        }
        // This loop state exists once per instance. If both channels match, the values from
        // channel 1 replace those from channel 0.
        m_LoopSequence = sequence->GetName();
        m_bActionLooping = 1;
        m_fLoopStart = point->m_LoopStart;
        m_fLoopRestart = frame;
        // Both offsets are scaled by the channel's rate, so at rate 2 they are twice the point's
        // values.
        m_LoopMoveOffset = point->m_TurnA * c.m_fRate;
        m_LoopMoveOffset2 = point->m_TurnB * c.m_fRate;
        m_bLoopOffsetsValid = 1;
        if (b < c.m_fTime)
            FireSequenceTriggers(i, b, c.m_fTime, sequence, 1);
    }
}

void SSkeletalInstance::EndNodeActionLooping(const char* name, int32_t index, uint32_t flags)
{
    if (!ResourcesLoaded() || name == nullptr)
        return;
    if (m_pAnimation == nullptr || !m_pAnimation->IsLoaded()) {
        // Withdraws the request from each waiting action of this name, including those waiting by
        // sequence, which StartNodeActionLooping never marks.
        for (SDelayPlatAction& a : m_DelayActions)
            if (a.m_ActionName == name)
                a.m_bLoopRequest = 0;
        return;
    }
    // The scan ends once a channel has cleared m_bActionLooping, and does not run at all when no
    // loop is on. StopLoopControlPoint at the end runs in either case.
    for (int i = 0; i < 2 && m_bActionLooping; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        SAnimSequence* sequence = c.m_pSequence;
        if (!c.m_bActive || sequence == nullptr)
            continue;
        if (!SameText(c.m_ActionName, name) && strcmp(sequence->GetName(), name) != 0)
            continue;
        SActionControlTrigger* point = ControlPoint(Config(), sequence, index);
        if (point == nullptr)
            continue;
        if (point->IsActiveFor(this)) {
            m_bActionLooping = 0;
            m_LoopSequence.clear();
            if (!sequence->m_IsOffsetTranslation && sequence->m_FrameCount != 0) {
                if (flags & 1) {
                    // m_fLoopRestart is a frame and is converted to channel time here: 30 in a
                    // sequence of 60 frames gives 0.5. The transition starts only if that lies
                    // ahead of the current time, but the time is set regardless.
                    const float restart = m_fLoopRestart / static_cast<float>(sequence->m_FrameCount);
                    if (c.m_bActive && restart - c.m_fTime >= 0.00001f)
                        BeginTransition(c, TransitionKind(this, i));
                    c.m_fTime = c.m_fPrevTime = restart;
                }
                m_bLoopOffsetsValid = 0;
                const SMeshAnimChannel& other = m_Channels[1 - i];
                if (other.m_bActive && other.m_pSequence == sequence)
                    c.m_fTime = other.m_fTime;
            }
        }
        point->DeactivateFor(this, &c);
    }
    // Clears the loop flags even if no channel matched above, and looks the point up again through
    // the action's resolved sequence.
    StopLoopControlPoint(name, index);
}

void SSkeletalInstance::StopLoopControlPoint(const char* name, int32_t index)
{
    m_bActionLooping = 0;
    m_bLoopOffsetsValid = 0;
    if (name == nullptr)
        return;
    // If the name does not resolve as an action, it is tried as a sequence name.
    const char* resolved = ResolveAction(name);
    SActionControlTrigger* point = ControlPoint(Config(), FindSequence(resolved ? resolved : name), index);
    if (point == nullptr)
        return;
    // Compares action names only and does not ask whether the channel is active. The first match
    // ends the search.
    for (int i = 0; i < 2; ++i)
        if (SameText(m_Channels[i].m_ActionName, name)) {
            point->DeactivateFor(this, &m_Channels[i]);
            return;
        }
}

void SSkeletalInstance::EnableActionLoop(const char* name, uint32_t loop)
{
    if (name == nullptr)
        return;
    // The first waiting action with a non-zero type decides alone: its loop flag changes if the
    // name fits, and the call ends either way. Playing channels are reached only when there is no
    // such entry.
    for (SDelayPlatAction& a : m_DelayActions)
        if (a.m_nType != 0) {
            if (a.m_ActionName == name)
                a.m_bLoop = loop;
            return;
        }
    for (SMeshAnimChannel& c : m_Channels)
        if (c.m_bActive &&
            (SameText(c.m_ActionName, name) || (c.m_pSequence && strcmp(c.m_pSequence->GetName(), name) == 0)))
            c.m_bLoop = loop;
}

// ---- Trigger switches ---------------------------------------------------------------------------

namespace {

bool NamedTrigger(SMeshAnimTrigger* t, const char* name)
{
    return t && (t->m_Name == name || strcmp(t->GetName(), name) == 0);
}

// Calls fn (trigger, channel) on the triggers named triggerName of the sequences playing on
// channels 0 and 1 that match (by action or, when bySequence, also by sequence name).
template <class Fn>
void ForNamedTriggers(SSkeletalInstance* node, SSkeletalMeshCFG* cfg, const char* triggerName,
                      const char* actionName, bool bySequence, Fn fn)
{
    // A null actionName accepts both channels. When both play the same sequence, fn runs once per
    // channel for the same trigger. cfg is used without a check, so callers test ResourcesLoaded
    // first.
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = node->m_Channels[i];
        if (!c.m_bActive || c.m_pSequence == nullptr)
            continue;
        if (actionName && !SameText(c.m_ActionName, actionName) &&
            !(bySequence && strcmp(c.m_pSequence->GetName(), actionName) == 0))
            continue;
        uint32_t count = 0;
        SMeshAnimTrigger** triggers = cfg->FindTriggers(c.m_pSequence->GetName(), &count);
        for (uint32_t k = 0; triggers && k < count; ++k)
            if (NamedTrigger(triggers[k], triggerName))
                fn(triggers[k], c);
    }
}

}  // namespace

void SSkeletalInstance::SleepTrigger(const char* triggerName, const char* actionName)
{
    if (triggerName == nullptr || !ResourcesLoaded())
        return;
    // Sleeping also accepts a sequence name as actionName, whereas WakeUpTrigger matches by action
    // name only.
    ForNamedTriggers(this, Config(), triggerName, actionName, true,
                     [this](SMeshAnimTrigger* t, SMeshAnimChannel& c) { t->DeactivateFor(this, &c); });
}

void SSkeletalInstance::WakeUpTrigger(const char* triggerName, const char* actionName)
{
    if (triggerName == nullptr || !ResourcesLoaded())
        return;
    ForNamedTriggers(this, Config(), triggerName, actionName, false, [this](SMeshAnimTrigger* t, SMeshAnimChannel& c) {
        // These three kinds cannot be woken by name. Control points are activated by
        // StartActionLooping instead, together with the loop state that belongs to them.
        if (t->IsKindOf(&ZNV_RUNTIME_CLASS(SClientNotifyTrigger)) || IsControlPoint(t) ||
            t->IsKindOf(&ZNV_RUNTIME_CLASS(SActionSkilKeyFrames)))
            return;
        t->ActivateFor(this, &c);
    });
}

void SSkeletalInstance::LaunchActionTriggers(const char* actionName)
{
    const int index = ChannelPlaying(this, actionName);
    SSkeletalMeshCFG* cfg = Config();
    if (index < 0 || cfg == nullptr)
        return;
    SMeshAnimChannel& c = m_Channels[index];
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = cfg->FindTriggers(c.m_pSequence->GetName(), &count);
    // Launches the triggers marked for manual launch directly, whatever the channel's current
    // time. ChannelPlaying has already ensured that the channel has a sequence.
    for (uint32_t k = 0; triggers && k < count; ++k)
        if (triggers[k] && triggers[k]->m_ManualLaunch)
            triggers[k]->LaunchTrigger(this, &c);
}

// ---- Scale ----------------------------------------------------------------------------------------

void SSkeletalInstance::SetScale(float scale)
{
    m_fScale = scale;
    // Stops a running scale change, which would otherwise go on altering the value just set.
    m_ScaleInterp.m_bActive = 0;
}

void SSkeletalInstance::ChangeScale(float scale, float seconds)
{
    // The interpolation is started with the difference, not the target: going from 1.0 to 1.5
    // passes 0.5.
    const float delta = scale - m_fScale;
    if (std::fabs(delta) < 0.00001f)
        return;
    // A duration of practically zero, or a negative one, applies the scale at once instead of
    // starting an interpolation.
    if (seconds < 0.00001f) {
        SetScale(scale);
        return;
    }
    // Accelerates over the first half and brakes over the second.
    m_ScaleInterp.Start(delta, seconds);
    m_ScaleInterp.m_bDecelerate = 1;
}
