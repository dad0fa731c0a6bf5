// Actions of the animated node: routing to the channels, the channel time model, stops, rates,
// facial tracks and the action rotation with the upper-body turn.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"
#include "system/time.h"

namespace {

// Returns 0 when there is no graphic object. Start frames and later readings are then all 0, so
// BeginTransition takes each channel as started this very frame and starts no transition.
uint32_t FrameCounter()
{
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetFrameCount() : 0;
}

// Brings an angle into the range from 0 up to one full turn. The truncation removes whole turns
// but keeps the sign, so a negative rest needs one more turn: -7.0 becomes -0.717 and then 5.566.
float WrapAngle(float a)
{
    a = a - SMath::TWO_PI * std::trunc(a / SMath::TWO_PI);
    return a < 0.0f ? a + SMath::TWO_PI : a;
}

// Turns a difference of angles into the shorter way round. It corrects by one turn at most, which
// is enough for the difference of two results of WrapAngle: 5.9 becomes about -0.383.
float IntoHalfTurn(float d)
{
    if (d > SMath::PI)
        return d - SMath::TWO_PI;
    if (d < -SMath::PI)
        return d + SMath::TWO_PI;
    return d;
}

// Compares by name and not by pointer, because triggers are looked up by sequence name too. A null
// on either side counts as different.
bool SameName(const SAnimSequence* a, const SAnimSequence* b) { return a && b && strcmp(a->GetName(), b->GetName()) == 0; }

// Calls f for each trigger the mesh configuration holds under the sequence's name. A null
// configuration, a null sequence, a null list and null entries are all skipped, so callers need no
// checks of their own.
template <class F>
void ForEachTrigger(SSkeletalMeshCFG* cfg, const SAnimSequence* sequence, F f)
{
    if (cfg == nullptr || sequence == nullptr)
        return;
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = cfg->FindTriggers(sequence->GetName(), &count);
    for (uint32_t i = 0; triggers && i < count; ++i)
        if (triggers[i])
            f(triggers[i]);
}

}  // namespace

// ---- Playing -------------------------------------------------------------------------------------

void SSkeletalInstance::QueueAction(const char* name, uint32_t bySequence, uint32_t mode, uint32_t loop,
                                    uint32_t bodyPart, float weight, float rate, uint32_t userValue,
                                    float holdDuration, uint32_t actionFlags, const SQuaternion& rotation)
{
    // While this flag is set the request is dropped, so m_DelayActions does not grow through here.
    if (m_Flags2 & FLAG2_REPLAYING_DELAYED)
        return;
    // A full queue gives up its oldest entry, so the latest requests are the ones that survive.
    if (m_DelayActions.size() >= MAX_DELAY_ACTIONS)
        m_DelayActions.erase(m_DelayActions.begin());
    SDelayPlatAction a;
    a.m_ActionName = name ? name : "";
    a.m_bLoop = loop;
    a.m_fRate = rate;
    a.m_nType = 1;
    // Tells which kind of name the entry holds: PlayAction queues an action name with 0,
    // DoPlayAction a sequence name with 1. SetActionRate uses it to pick the entries it may
    // change.
    a.m_bBySequence = bySequence;
    a.m_nBodyPart = bodyPart;
    a.m_nMode = mode;
    a.m_fWeight = weight;
    a.m_nUserValue = userValue;
    a.m_fHoldDuration = holdDuration;
    a.m_nActionFlags = actionFlags;
    a.m_Rotation = rotation;
    m_DelayActions.push_back(a);
}

// Resolves the action name to a sequence and plays it at once if the animation has it. An action
// that does not resolve is dropped, while a missing animation or sequence puts the request in the
// queue under its action name.
void SSkeletalInstance::PlayAction(const char* actionName, uint32_t mode, uint32_t loop, uint32_t bodyPart,
                                   float weight, float rate, uint32_t userValue, float holdDuration,
                                   uint32_t actionFlags, const SQuaternion& rotation)
{
    if (m_pMesh == nullptr)
        return;
    if (actionName == nullptr) {
        SGraphicLogLine() << "Waring: ActionName is null, play anim failed";
        return;
    }
    if (EnsureAnimation()) {
        const char* resolved = ResolveAction(actionName);
        if (resolved == nullptr)
            return;
        const std::string sequence = resolved;
        if (HasSequence(sequence.c_str())) {
            DoPlayAction(mode, sequence.c_str(), loop, actionName, bodyPart, rate, weight, userValue, holdDuration,
                         actionFlags, rotation);
            return;
        }
    }
    QueueAction(actionName, 0, mode, loop, bodyPart, weight, rate, userValue, holdDuration, actionFlags, rotation);
}

// Lets a pose die away in the overlay channel: the copy stands still, with a step of 0, while its
// weight goes from 1 to 0. An overlay that is already active is left alone, and then there is no
// fade.
void SSkeletalInstance::FadeOutCopy(const SMeshAnimChannel& source)
{
    SMeshAnimChannel& fade = m_Channels[CHANNEL_OVERLAY];
    if (fade.m_bActive)
        return;
    fade.CopyBlend(source);
    fade.m_fWeight = 1.0f;
    fade.m_fTargetWeight = 0.0f;
    fade.m_fFadeDir = -1.0f;
    fade.m_fStep = 0.0f;
    fade.m_bFading = 1;
}

// Picks the channel for a new action, clears the way for it and starts it. A bodyPart of 0 plays
// on c1, 1 and 2 play on c0, and mode 3 goes to the overlay. The result is null on failure, when
// the request was queued, and also when the same loop was already running, so null alone does not
// mean that nothing plays.
SMeshAnimChannel* SSkeletalInstance::DoPlayAction(uint32_t mode, const char* sequenceName, uint32_t loop,
                                                  const char* actionName, uint32_t bodyPart, float rate, float weight,
                                                  uint32_t userValue, float holdDuration, uint32_t actionFlags,
                                                  const SQuaternion& rotation)
{
    // A rate of -2 becomes 0 and 250 becomes 100. This comes before the queueing below, so the
    // queued entry holds the limited rate.
    rate = std::min(std::max(rate, 0.0f), 100.0f);
    if (m_pMesh == nullptr)
        return nullptr;
    if (!EnsureAnimation()) {
        // Queued by sequence name, since the action has already been resolved by this point.
        QueueAction(sequenceName, 1, mode, loop, bodyPart, weight, rate, userValue, holdDuration, actionFlags,
                    rotation);
        return nullptr;
    }
    if (m_Flags & FLAG_FACADE_PLAY)
        m_DelayActions.clear();
    // The overlay path leaves the other two channels untouched. It takes no user value, hold
    // duration, action flags or rotation, so these are dropped for mode 3.
    if (mode == 3)
        return PlayOverlayAction(sequenceName, loop, actionName, bodyPart, weight, rate);
    SAnimSequence* sequence = FindSequence(sequenceName);
    if (sequence == nullptr)
        return nullptr;
    const std::string action = actionName ? actionName : "";
    SMeshAnimChannel& c0 = m_Channels[CHANNEL_PARTIAL];
    SMeshAnimChannel& c1 = m_Channels[CHANNEL_WHOLE];
    // Read before anything is stopped: the transition kinds below depend on what was playing when
    // the call came in, not on what is left after Stop.
    const bool bothActive = c0.m_bActive && c1.m_bActive;
    SMeshAnimChannel* n = nullptr;
    SMeshAnimChannel* o = nullptr;
    uint32_t root = 0;
    // A loop asked for again with the same sequence and action name must not jump back to its
    // start, so this case is caught before the channel is stopped.
    auto sameRunningLoop = [&](const SMeshAnimChannel& c) {
        return c.m_bActive && c.m_pSequence == sequence && c.m_ActionName == action && c.m_bLoop && loop;
    };
    // Updates a running loop without restarting it. If the other channel plays the same sequence
    // at another time, say 0.55 against 0.30, it is set to 0.30 and its old pose fades out in the
    // overlay to hide the jump.
    auto refresh = [&](SMeshAnimChannel& running, SMeshAnimChannel& other) {
        running.m_bLoop = loop;
        running.m_ActionName = action;
        running.m_nUserValue = userValue;
        if (other.m_bActive && other.m_pSequence == sequence && std::fabs(other.m_fTime - running.m_fTime) > 1e-4f) {
            FadeOutCopy(other);
            other.m_fTime = running.m_fTime;
        }
    };

    if (bodyPart != 0) {
        n = &c0;
        o = &c1;
        if (bodyPart > 2) {
            UpdateMoveType();
            return nullptr;
        }
        // Mode 2 keeps the running action: it is handed to c1 so that c0 is free for the new one.
        // It is not stopped, so the notifications and trigger release in Stop do not run for it.
        if (bodyPart == 1 && mode == 2 && c0.m_bActive && !c1.m_bActive) {
            c1.CopyBlend(c0);
            c0.m_bActive = 0;
            c0.ResetTrigger();
        }
        root = sequence->m_AnimatesRoot;
        if (mode == 0 || mode == 1) {
            if (c0.m_bActive) {
                // The trigger end and the transition must come before Stop, which clears the
                // sequence and marks the channel idle. BeginTransition returns at once for such a
                // channel, and no old pose would be saved to blend from.
                ProcessSequenceTriggerEnd(c0);
                BeginTransition(c0, bothActive ? 1 : 2);
                Stop(0, 0);
            }
            if (c1.m_bActive) {
                if (c0.m_bActive || mode == 1) {
                    ProcessSequenceTriggerEnd(c1);
                    BeginTransition(c1, bothActive ? 0 : 2);
                }
                Stop(1, 0);
            }
        }
        // Modes 0 and 1 have just stopped c0, so a match is possible only in the other modes.
        if (sameRunningLoop(c0)) {
            refresh(c0, c1);
            return nullptr;
        }
        if (mode == 2 && c0.m_bActive) {
            ProcessSequenceTriggerEnd(c0);
            BeginTransition(c0, bothActive ? 1 : 2);
            Stop(0, 0);
        } else if (mode == 2 && c1.m_bActive) {
            // c1 goes on playing here. Only its current pose is saved, so that the new action on
            // c0 can blend in from it.
            BeginTransition(c1, 1);
        }
    } else {
        n = &c1;
        o = &c0;
        const bool c0WasActive = c0.m_bActive != 0;
        bool toTail = false;
        // Mirror image of the handover above: with only c1 playing, its action moves to c0 and c1
        // becomes free. With c1 idle there is nothing to move or stop, and toTail skips the next
        // three steps.
        if (mode == 2) {
            if (!c1.m_bActive) {
                toTail = true;
            } else if (!c0.m_bActive) {
                c0.CopyBlend(c1);
                c1.m_bActive = 0;
                c1.ResetTrigger();
            }
        }
        if (!toTail && mode == 1) {
            root = sequence->m_AnimatesRoot;
            if (!c0.m_bActive && c1.m_bActive) {
                m_bActionLooping = 0;
                Stop(0, 0);
                toTail = true;
            }
        }
        if (!toTail && (mode == 0 || mode == 2)) {
            root = 0;
            // In this step root motion is taken up in one case only: c1 plays alone, its sequence
            // does not animate the root and the new one does. Otherwise root stays 0, even if the
            // new sequence animates the root.
            if (!c0.m_bActive && c1.m_bActive && c1.m_pSequence && c1.m_pSequence->m_AnimatesRoot == 0 &&
                sequence->m_AnimatesRoot == 1)
                root = 1;
        }
        if (!toTail && (mode == 0 || mode == 1)) {
            // Mode 1 blends out of the partial action before it is stopped, mode 0 stops it
            // without a transition.
            if (c0WasActive && mode == 1) {
                ProcessSequenceTriggerEnd(c0);
                BeginTransition(c0, bothActive ? 1 : 2);
            }
            m_bActionLooping = 0;
            Stop(0, 0);
        }
        if (c1.m_bActive) {
            // Must be tested before the stop below, which clears the sequence and name it
            // compares.
            if (sameRunningLoop(c1)) {
                refresh(c1, c0);
                return nullptr;
            }
            ProcessSequenceTriggerEnd(c1);
            BeginTransition(c1, bothActive ? 0 : 2);
            Stop(1, 0);
        } else if (c0.m_bActive && mode == 2) {
            BeginTransition(c0, 0);
        }
    }

    // Mode 0 is a cut: the branches above may have begun a transition from the old pose, and it is
    // switched off again here. The weight fade that SetupChannel starts is separate and still
    // runs.
    if (mode == 0)
        m_TransitionWeight.m_bActive = 0;
    // The new sequence's triggers are woken before the pass further down, which fires those that
    // are active for this node and have fire mode 0.
    ActivateSequenceTriggers(sequence);
    NotifySequenceStopped(sequence);
    if (m_pAnimation == nullptr)
        return nullptr;
    // Stop posts the end callback only while this is 0, so a new action has to clear the mark left
    // by the one before.
    n->m_bEndDone = 0;
    // Fails for a sequence without frames. The old channels may have been stopped by then, so the
    // previous action does not come back on failure.
    if (!SetupChannel(*n, *o, action.c_str(), sequence, bodyPart, loop, rate))
        return nullptr;
    n->m_fHoldDuration = holdDuration;
    // Two channels on the same sequence share one time, so both halves of the body stay in step:
    // with the other channel at 0.4, this one starts at 0.4 and not at 0.
    if (c0.m_pSequence && c0.m_pSequence == c1.m_pSequence)
        n->m_fTime = o->m_fTime;
    // Follows the time just taken over, so that no span between previous and current time is left
    // from the jump.
    n->m_fPrevTime = n->m_fTime;
    n->m_nUserValue = userValue;
    n->m_fRate = rate;
    // Triggers that fire once when the action starts.
    ForEachTrigger(Config(), sequence, [&](SMeshAnimTrigger* t) {
        if (t->IsActiveFor(this) && t->m_FireMode == 0)
            t->ForceTriggered(this, 0, 0.0f, 0.0f, n);
    });
    n->m_nActionFlags = actionFlags;
    n->m_ActionRotation = rotation;
    // Bit 0 marks an action with a rotation of its own, which Stop later folds into the node.
    // Turns still queued are dropped for it, but only when no action runs on the other channel.
    if ((actionFlags & 1) && !o->m_bActive) {
        m_YawTurns.clear();
        m_PitchTurns.clear();
        m_Flags2 &= static_cast<uint8_t>(~FLAG2_TURNING);
    }
    n->m_bRootMotion = root;
    if (root) {
        // The start point is the first key of the first track, brought through the mesh's local
        // matrix. Its height is set to 0, so only the horizontal part is kept. Without keys the
        // default vector is used.
        SVector3 start;
        if (!sequence->m_Chunk.m_Tracks.empty() && !sequence->m_Chunk.m_Tracks[0].m_Positions.empty())
            start = sequence->m_Chunk.m_Tracks[0].m_Positions[0].TransformCoord(m_pMesh->GetLocalMatrix());
        start.y = 0.0f;
        n->m_RootStart = start;
    }
    return n;
}

// Starts a sequence on the overlay channel. The given weight applies at once, without a fade-in or
// a transition, and an overlay that is already playing is simply overwritten.
SMeshAnimChannel* SSkeletalInstance::PlayOverlayAction(const char* sequenceName, uint32_t loop,
                                                       const char* actionName, uint32_t bodyPart, float weight,
                                                       float rate)
{
    SAnimSequence* sequence = FindSequence(sequenceName);
    if (sequence == nullptr)
        return nullptr;
    ActivateSequenceTriggers(sequence);
    if (m_pAnimation == nullptr)
        return nullptr;
    SMeshAnimChannel& c = m_Channels[CHANNEL_OVERLAY];
    c.m_bEndDone = 0;
    c.m_fWeight = weight;
    const uint32_t frames = sequence->m_FrameCount;
    if (rate > 0.0f || loop) {
        if (frames == 0)
            return nullptr;
        c.m_pSequence = sequence;
        // Same normalised time as in SetupChannel: 30 frames at 15 frames per second give a speed
        // of 0.5, and the end lies at 29/30, about 0.967.
        c.m_fSpeed = sequence->m_FrameRate / frames;
        c.m_fStep = rate * c.m_fSpeed;
        c.m_fEndTime = 1.0f - 1.0f / frames;
        c.m_bLoop = loop ? 1 : 0;
        c.m_ActionName = actionName ? actionName : "";
        c.m_nBodyPart = static_cast<int32_t>(bodyPart);
        c.m_fTime = loop ? 0.0001f : 0.001f;
        // One frame makes the end 1 - 1/1 = 0. The time then becomes -1 and the step 0, so the
        // channel does not advance.
        if (c.m_fEndTime == 0.0f) {
            c.m_fTime = -1.0f / frames;
            c.m_fStep = 0.0f;
        }
        c.m_bActive = 1;
    } else {
        if (rate != 0.0f)
            return &c;
        // Rate 0 without a loop holds the sequence at time 0, as step and end are 0 as well. A
        // frame count of 0 is accepted here, with the speed set to 0 to avoid the division.
        c.m_pSequence = sequence;
        c.m_fSpeed = frames ? sequence->m_FrameRate / frames : 0.0f;
        c.m_fTime = c.m_fStep = c.m_fEndTime = 0.0f;
        c.m_bLoop = 0;
        c.m_bActive = 1;
    }
    c.ResetTrigger();
    return &c;
}

// Writes the time model, fade and names into n, and only reads o, to take over its time. The two
// checksums are written before the early returns, so they change even when the rest of the channel
// does not.
int SSkeletalInstance::SetupChannel(SMeshAnimChannel& n, SMeshAnimChannel& o, const char* actionName,
                                    SAnimSequence* sequence, uint32_t bodyPart, uint32_t loop, float rate)
{
    n.m_nActionCrc = (actionName && actionName[0]) ? SSkelNameCrc(actionName) : 0;
    n.m_nSequenceCrc = sequence ? SSkelNameCrc(sequence->GetName()) : 0;
    if (!loop && rate < 0.0f) {
        UpdateMoveType();
        return 1;
    }
    // A sequence without frames has no time model.
    if (sequence == nullptr || sequence->m_FrameCount == 0)
        return 0;
    const float frames = static_cast<float>(sequence->m_FrameCount);
    const float fps = sequence->m_FrameRate;
    const float duration = fps != 0.0f ? frames / fps : 0.0f;
    // Short actions fade in over 2% of their length, with 0.2 seconds as the limit: 5 seconds give
    // 0.1, and 10 seconds or more give 0.2. Loops use a fixed 0.2.
    const float fade = std::min(0.2f, 0.02f * duration);
    auto fadeIn = [&](float time) {
        // Body part 2 gets no fade-in: its weight and fade fields stay as they were.
        if (bodyPart == 2)
            return;
        n.m_fWeight = 0.0f;
        n.m_fFadeTime = time;
        n.m_fTargetWeight = 1.0f;
        n.m_fFadeDir = 1.0f;
        n.m_bFading = 1;
    };
    if (loop || rate > 0.0f) {
        // Channel time is a fraction of the sequence, so the speed is one over its length in
        // seconds. With 60 frames at 30 per second the speed is 0.5, a rate of 2 makes the step
        // 1.0, and the last frame starts at 59/60, about 0.983.
        n.m_fSpeed = fps / frames;
        n.m_fStep = n.m_fSpeed * rate;
        n.m_fEndTime = 1.0f - 1.0f / frames;
        n.m_bLoop = loop ? 1 : 0;
        fadeIn(loop ? 0.2f : fade);
    } else {
        n.m_fSpeed = fps / frames;
        n.m_fStep = 0.0f;
        n.m_fEndTime = 0.0f;
        n.m_bLoop = 0;
        fadeIn(fade);
    }
    n.m_pSequence = sequence;
    n.m_ActionName = actionName ? actionName : "";
    n.m_nBodyPart = static_cast<int32_t>(bodyPart);
    // BeginTransition compares this with the current frame and refuses a channel that was started
    // in the same one.
    n.m_nStartFrame = FrameCounter();
    n.m_bActive = 1;
    if (n.m_fEndTime == 0.0f && (loop || rate > 0.0f)) {
        // A one-frame sequence shows its frame and does not run.
        n.m_fTime = -1.0f / frames;
        n.m_fStep = 0.0f;
    } else {
        n.m_fTime = 0.0f;
    }
    n.m_fPrevTime = n.m_fTime;
    if (o.m_bActive && o.m_pSequence == sequence)
        n.m_fTime = o.m_fTime;
    // Has to follow the lines that set the sequence and the active mark, because the move type is
    // read from the current sequence.
    UpdateMoveType();
    n.ResetTrigger();
    return 1;
}

// ---- Stopping ------------------------------------------------------------------------------------

void SSkeletalInstance::Stop(int index, int fireEnd)
{
    SMeshAnimChannel& c0 = m_Channels[CHANNEL_PARTIAL];
    SMeshAnimChannel& c1 = m_Channels[CHANNEL_WHOLE];
    // Puts a channel to rest. The sequence name is needed for the loop check, so the pointer is
    // cleared last. If this was the looping sequence, the loop mark and its name go too.
    auto clear = [&](SMeshAnimChannel& c) {
        if (c.m_pSequence && m_LoopSequence == c.m_pSequence->GetName()) {
            m_LoopSequence.clear();
            m_bActionLooping = 0;
        }
        c.m_ActionName.clear();
        c.m_fStep = 0.0f;
        c.m_fWeight = 0.0f;
        c.m_bActive = 0;
        c.m_pSequence = nullptr;
    };
    // Index -1 stops all three channels. Attached actions, end triggers and transitions are
    // handled for the first two only, and the overlay is just cleared and its triggers released.
    if (index == -1) {
        for (int i = 0; i < 3; ++i) {
            SMeshAnimChannel& c = m_Channels[i];
            if (!c.m_bActive || c.m_pSequence == nullptr)
                continue;
            SAnimSequence* sequence = c.m_pSequence;
            NotifySequenceStopped(sequence);
            if (i < 2)
                StopAttachedActions(sequence->GetName(), fireEnd, i == 0 ? 1 : 0);
            if (fireEnd && i < 2) {
                ProcessSequenceTriggerEnd(c);
                // The kind is 2 when the other channel is idle, otherwise 0 for the whole-body
                // channel and 1 for the partial one. The partial channel is cleared first, so the
                // whole-body one normally gets 2 here.
                BeginTransition(c, i == 1 ? (c0.m_bActive ? 0 : 2) : (c1.m_bActive ? 1 : 2));
            }
            clear(c);
            c.ResetTrigger();
            // Released once the channel has let the sequence go: one that still held it would
            // count as playing it and keep its triggers awake.
            ReleaseSequenceTriggers(sequence);
        }
        if (!fireEnd)
            m_Channels[CHANNEL_OVERLAY].m_bActive = 0;
        return;
    }
    // The overlay cannot be stopped by its own index, only through -1.
    if (index != 0 && index != 1)
        return;
    SMeshAnimChannel& c = m_Channels[index];
    if (!c.m_bActive || c.m_pSequence == nullptr)
        return;
    SGraphic* graphic = SGraphic::Instance();
    // A one-shot action cut off before its end still reports back when rendering is
    // multi-threaded. The callback is posted before the names are cleared, then removed and marked
    // as done, so that it goes out once.
    if (!c.m_bEndDone && !c.m_bLoop && c.m_pfnEndCallback && graphic && graphic->IsMultiThread()) {
        PostEndCallback(c.m_pfnEndCallback, c.m_EndUserData, c.m_EndArg,
                        c.m_ActionName.empty() ? c.m_pSequence->GetName() : c.m_ActionName.c_str(), "Stop");
        c.m_pfnEndCallback = nullptr;
        c.m_EndUserData = 0;
        c.m_bEndDone = 1;
    }
    // Kept in a local because clear sets the channel's pointer to null, and the release of the
    // triggers comes after that.
    SAnimSequence* sequence = c.m_pSequence;
    NotifySequenceStopped(sequence);
    StopAttachedActions(sequence->GetName(), fireEnd, index == 0 ? 2 : 0);
    if (fireEnd) {
        ProcessSequenceTriggerEnd(c);
        BeginTransition(c, index == 1 ? (c0.m_bActive ? 0 : 2) : (c1.m_bActive ? 1 : 2));
    }
    clear(c);
    ReleaseSequenceTriggers(sequence);
    // The action's flags and rotation outlive the stop: the fold below reads them.
    const uint32_t flags = c.m_nActionFlags;
    const SQuaternion rotation = c.m_ActionRotation;
    c.ResetTrigger();
    c.m_nActionFlags = flags;
    c.m_ActionRotation = rotation;
    // An action with bit 0 set leaves its turn behind: its rotation is multiplied into the node's,
    // both normalised first. The whole-body channel does this only while the partial one is idle.
    if ((flags & 1) && (index == 0 || !c0.m_bActive)) {
        SQuaternion n = GetRotation();
        n.Normalize();
        SQuaternion a = rotation;
        a.Normalize();
        SetRotation(a * n);
    }
    SyncAttachedActions();
}

// Stops each of the first two channels whose action or sequence matches the name, so both may stop
// in one call. A null name stops the whole-body channel whatever it plays. The overlay is not
// searched.
void SSkeletalInstance::StopAction(const char* name, int bySequence, int fireEnd)
{
    if (name == nullptr) {
        Stop(1, fireEnd);
        UpdateMoveType();
        return;
    }
    const char* resolved = bySequence ? name : ResolveAction(name);
    const std::string key = resolved ? resolved : "";
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive)
            continue;
        const bool match = bySequence ? (c.m_pSequence && key == c.m_pSequence->GetName()) : c.m_ActionName == name;
        if (match)
            Stop(i, fireEnd);
    }
    UpdateMoveType();
}

// Answers 1 for whatever cannot be running: a mesh not yet loaded, a null name or an action that
// does not resolve. A channel with step 0 counts as finished too, so a one-frame or rate 0 action
// is finished from the start.
int SSkeletalInstance::IsActionFinished(const char* name, int bySequence)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || name == nullptr)
        return 1;
    if (!bySequence && ResolveAction(name) == nullptr)
        return 1;
    for (int i = 0; i < 2; ++i) {
        const SMeshAnimChannel& c = m_Channels[i];
        const bool match = bySequence ? (c.m_pSequence && strcmp(c.m_pSequence->GetName(), name) == 0)
                                      : c.m_ActionName == name;
        if (match && c.m_bActive && c.m_fStep != 0.0f)
            return 0;
    }
    return 1;
}

float SSkeletalInstance::GetActionRate() const
{
    return (m_Channels[0].m_bActive || m_Channels[1].m_bActive) ? m_Channels[0].m_fRate : 0.0f;
}

// Turns the normalised time of channel 0 into a fractional frame: 0.25 in a sequence of 40 frames
// gives 10.
float SSkeletalInstance::GetCurFrame() const
{
    const SMeshAnimChannel& c = m_Channels[0];
    return (c.m_bActive && c.m_pSequence) ? c.m_fTime * c.m_pSequence->m_FrameCount : 0.0f;
}

// Changes the rate of running and queued actions. With all set, the name no longer limits which of
// the two channels are changed, but it still filters the queue.
void SSkeletalInstance::SetActionRate(float rate, const char* name, int all)
{
    rate = std::min(std::max(rate, 0.0f), 100.0f);
    // Without an animation the rate is kept for later. There is room for one such request, so a
    // second call replaces the first.
    if (!EnsureAnimation() && name) {
        m_Flags |= FLAG_PENDING_RATE;
        SetFlag(FLAG_PENDING_RATE_ALL, all != 0);
        m_PendingRateAction = name;
        m_fPendingRate = rate;
        return;
    }
    if (name && !all && ResolveAction(name) == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive || (name && !all && c.m_ActionName != name))
            continue;
        c.m_fRate = rate;
        // The speed stays as set at the start and only the step is worked out again, so the action
        // goes on from its present time. A rate of 0 freezes it there.
        c.m_fStep = rate * c.m_fSpeed;
        // An action started with rate 0 has an end time of 0, so the real end is restored here
        // before it begins to move.
        if (c.m_pSequence && c.m_pSequence->m_FrameCount)
            c.m_fEndTime = 1.0f - 1.0f / c.m_pSequence->m_FrameCount;
    }
    // With all set, only entries queued by sequence name are changed, otherwise only those queued
    // by action name. A null name matches every entry of that kind.
    for (SDelayPlatAction& a : m_DelayActions)
        if (a.m_bBySequence == static_cast<uint32_t>(all != 0) && (name == nullptr || a.m_ActionName == name))
            a.m_fRate = rate;
}

// ---- Transitions, move type and triggers ---------------------------------------------------------

void SSkeletalInstance::BeginTransition(SMeshAnimChannel& channel, int kind)
{
    // The channel must still hold its sequence, so callers come here before Stop. A channel
    // started in this same frame is refused, and so are attachments and sequences marked as having
    // no transition.
    if (m_bIsAttachment || !channel.m_bActive || channel.m_pSequence == nullptr ||
        channel.m_nStartFrame == FrameCounter() || !ResourcesLoaded() || channel.m_pSequence->m_NoTransition)
        return;
    m_nTransitionKind = kind;
    m_bSplitTold = false;
    m_bSplitTurning = (m_Flags2 & FLAG2_TURNING) != 0;
    m_bTransitionFresh = true;
    // A sequence's own blend time counts only above 0.16: 0.1 is raised to 0.16, 0.4 stays 0.4.
    m_TransitionWeight.Start(0.0f, 1.0f, std::max(channel.m_pSequence->m_BlendTime, 0.16f));
    m_pTransitionSequence = channel.m_pSequence;
    // The pose is sampled once, at the channel's current time, so the channel can be stopped or
    // reused right afterwards. Bones beyond the map keep the default pose, as do all of them when
    // the map or the sequence is not found.
    m_SavedPose.assign(m_pMesh->m_Bones.size(), SPoseTransHelp());
    uint32_t count = 0;
    const uint16_t* map = GetBoneMap(&count);
    SAnimSequence* own = m_pAnimation ? m_pAnimation->FindSequence(channel.m_pSequence->GetName()) : nullptr;
    if (map == nullptr || own == nullptr)
        return;
    for (size_t i = 0; i < m_SavedPose.size() && i < count; ++i)
        SampleBoneTrack(own->m_Chunk, map[i], channel.m_fTime, m_SavedPose[i].m_Rotation, m_SavedPose[i].m_Position);
}

// The move type is a stored copy taken from the current sequence, so it must be refreshed whenever
// the channels change. Without a sequence it is 0 and the flag is cleared.
void SSkeletalInstance::UpdateMoveType()
{
    SAnimSequence* s = GetCurSequence();
    m_MoveType = s ? static_cast<int32_t>(s->m_MoveType) : 0;
    SetFlag(FLAG_SEQUENCE_MOVE, s && (s->m_Flags & 1));
}

void SSkeletalInstance::ActivateSequenceTriggers(SAnimSequence* sequence)
{
    ForEachTrigger(Config(), sequence, [&](SMeshAnimTrigger* t) {
        if (t->m_AutoWake)
            t->ActivateFor(this);
    });
}

// Puts the triggers to sleep unless one of the first two channels still holds a sequence of that
// name. The caller must clear its own channel first. All triggers of the sequence are released,
// not only those that wake by themselves.
void SSkeletalInstance::ReleaseSequenceTriggers(SAnimSequence* sequence)
{
    for (int i = 0; i < 2; ++i)
        if (SameName(m_Channels[i].m_pSequence, sequence))
            return;
    ForEachTrigger(Config(), sequence, [&](SMeshAnimTrigger* t) { t->DeactivateFor(this); });
}

// Drops only the looping mark. The remembered loop name stays until Stop clears the channel.
void SSkeletalInstance::NotifySequenceStopped(SAnimSequence* sequence)
{
    if (sequence && m_bActionLooping && m_LoopSequence == sequence->GetName())
        m_bActionLooping = 0;
}

// ---- Facial tracks -------------------------------------------------------------------------------

void SSkeletalInstance::PlayFacialAction(const char* name, uint32_t loop, float speed, int stopAll)
{
    // The default face cannot be asked for by name here, the call simply returns.
    if (name == nullptr || m_pMesh == nullptr || !m_pMesh->IsLoaded() || m_DefaultFace == name)
        return;
    // Any other face pushes the default one out. Stopping it by name, before the general clearing
    // below, is what records its stop time.
    StopFacialAction(m_DefaultFace.c_str());
    if (stopAll)
        StopFacialAction(nullptr);
    StartFaceTrack(name, speed, loop);
}

void SSkeletalInstance::StartFaceTrack(const char* name, float speed, uint32_t loop)
{
    if (!ResourcesLoaded() || name == nullptr)
        return;
    auto it = Config()->m_VertexTracks.find(SSkelNameCrc(name));
    if (it == Config()->m_VertexTracks.end())
        return;
    for (const SPoseTrackBlendChannel& t : m_FaceTracks)
        if (t.m_bActive && t.m_Name == name)
            return;
    // After being stopped, the default face has to wait for its own length before it may start
    // again: a track of 2.5 seconds is refused for 2500 milliseconds.
    if (m_DefaultFace == name &&
        SGetMilliSecondes() - m_nDefaultFaceStopTime < static_cast<uint32_t>(1000.0f * it->second.m_Duration))
        return;
    SPoseTrackBlendChannel track;
    track.m_Name = name;
    track.m_fDuration = it->second.m_Duration;
    track.m_fSpeed = speed;
    track.m_bLoop = loop;
    track.m_bActive = 1;
    m_FaceTracks.push_back(track);
}

// Removes the first track with this name. A null name clears them all without recording a stop
// time for the default face.
void SSkeletalInstance::StopFacialAction(const char* name)
{
    if (name == nullptr) {
        m_FaceTracks.clear();
        return;
    }
    for (auto it = m_FaceTracks.begin(); it != m_FaceTracks.end(); ++it) {
        if (it->m_Name == name) {
            if (m_DefaultFace == name)
                m_nDefaultFaceStopTime = SGetMilliSecondes();
            m_FaceTracks.erase(it);
            return;
        }
    }
}

void SSkeletalInstance::SetDefaultFaceAction(const char* name)
{
    const std::string value = name ? name : "";
    if (value == m_DefaultFace)
        return;
    // Stopped before the name changes, because StopFacialAction compares with m_DefaultFace to
    // record the stop time. The new face is not started here.
    StopFacialAction(m_DefaultFace.c_str());
    m_DefaultFace = value;
}

void SSkeletalInstance::SetDefaultFaceOn(int on)
{
    m_Flags2 = on ? static_cast<uint8_t>(m_Flags2 | FLAG2_DEFAULT_FACE_ON)
                  : static_cast<uint8_t>(m_Flags2 & ~FLAG2_DEFAULT_FACE_ON);
}

// ---- Action rotation -----------------------------------------------------------------------------

void SSkeletalInstance::CurrentYawPitch(float* yaw, float* pitch) const
{
    SQuaternion q = GetRotation();
    q.Normalize();
    float roll = 0.0f;
    q.ToRotationYawPitchRoll(*yaw, *pitch, roll);
}

// Sets the rotation without a blend. Kind 1 turns the node, kind 2 turns the node and brings the
// upper-body angles along, and any other kind sets only the upper-body angles. An angle not chosen
// in parts keeps its value, and an attached node is left alone.
void SSkeletalInstance::ApplyActionRotation(float yaw, float pitch, int kind, uint32_t parts)
{
    if (GetAttachedTo())
        return;
    float curYaw = 0.0f;
    float curPitch = 0.0f;
    CurrentYawPitch(&curYaw, &curPitch);
    const bool useYaw = (parts & TURN_YAW) != 0;
    const bool usePitch = (parts & TURN_PITCH) != 0;
    const bool turning = (m_Flags2 & FLAG2_TURNING) != 0;
    if ((kind == 1 || kind == 2) && (useYaw || usePitch)) {
        // An angle not chosen is filled in from the current rotation. Roll is always set to 0.
        SetRotation(SQuaternion::FromYawPitchRoll(useYaw ? yaw : curYaw, usePitch ? pitch : curPitch, 0.0f));
        NotifyTransformChanged();
        if (kind == 2) {
            if (useYaw && usePitch) {
                m_YawTurns.clear();
                m_PitchTurns.clear();
                m_fTurnYaw = yaw;
                m_fTurnPitch = pitch;
                m_Flags2 &= static_cast<uint8_t>(~FLAG2_TURNING);
            } else {
                // Outside a turn the stored angles may be out of date, so both are first taken
                // from the node. Otherwise the angle not chosen here would keep an old value.
                if (!turning) {
                    m_fTurnYaw = curYaw;
                    m_fTurnPitch = curPitch;
                }
                if (useYaw) {
                    m_YawTurns.clear();
                    m_fTurnYaw = yaw;
                } else {
                    m_PitchTurns.clear();
                    m_fTurnPitch = pitch;
                }
            }
        }
    } else if (kind != 1 && kind != 2) {
        if (!turning) {
            m_fTurnYaw = curYaw;
            m_fTurnPitch = curPitch;
        }
        if (useYaw) {
            m_YawTurns.clear();
            m_fTurnYaw = yaw;
            m_Flags2 |= FLAG2_TURNING;
        }
        if (usePitch) {
            m_PitchTurns.clear();
            m_fTurnPitch = pitch;
            m_Flags2 |= FLAG2_TURNING;
        }
    }
    // Read again because the node may have been turned above. The turn is over once no steps are
    // queued and both angles lie within 0.001 radians of the node's.
    CurrentYawPitch(&curYaw, &curPitch);
    if (m_YawTurns.empty() && m_PitchTurns.empty() &&
        std::fabs(WrapAngle(curYaw) - WrapAngle(m_fTurnYaw)) <= 0.001f &&
        std::fabs(WrapAngle(curPitch) - WrapAngle(m_fTurnPitch)) <= 0.001f)
        m_Flags2 &= static_cast<uint8_t>(~FLAG2_TURNING);
}

// Timed counterpart of ApplyActionRotation: kind 1 blends only the node, kind 2 the node and the
// upper body, and other kinds only the upper body.
void SSkeletalInstance::ChangeActionRotation(float yaw, float pitch, float time, int kind, uint32_t parts)
{
    if (GetAttachedTo())
        return;
    if (kind != 1)
        BlendActionRotation(yaw, pitch, time, parts);
    if ((kind != 1 && kind != 2) || (parts & (TURN_YAW | TURN_PITCH)) == 0)
        return;
    float curYaw = 0.0f;
    float curPitch = 0.0f;
    CurrentYawPitch(&curYaw, &curPitch);
    const float y = (parts & TURN_YAW) ? yaw : curYaw;
    const float p = (parts & TURN_PITCH) ? pitch : curPitch;
    SClientRotBlend* blend = GetClientRotBlend(true);
    blend->target = SQuaternion::FromYawPitchRoll(y, p, 0.0f);
    // The blend starts from the rotation of this moment, so a new call during a running blend goes
    // on from where the node is now.
    blend->start = GetRotation();
    blend->duration = time;
    blend->elapsed = 0.0f;
}

// Queues one turn for each chosen angle. New turns are measured from where the queued ones will
// end, not from the present angle, so requests follow one another without overlapping.
void SSkeletalInstance::BlendActionRotation(float yaw, float pitch, float time, uint32_t parts)
{
    for (int part = 0; part < 2; ++part) {
        const bool isYaw = part == 0;
        if (!(parts & (isYaw ? TURN_YAW : TURN_PITCH)))
            continue;
        std::vector<SQuadraticInterpolation<float>>& turns = isYaw ? m_YawTurns : m_PitchTurns;
        float& angle = isYaw ? m_fTurnYaw : m_fTurnPitch;
        float remaining = 0.0f;
        // The sum of what the queued turns still have to cover: with the angle at 1.0 and 0.3 and
        // 0.2 left, the new turn starts from 1.5.
        for (const SQuadraticInterpolation<float>& t : turns)
            remaining += t.GetRemaining();
        const bool turning = (m_Flags2 & FLAG2_TURNING) != 0;
        float base;
        if (turning) {
            base = WrapAngle(angle + remaining);
        } else {
            float curYaw = 0.0f;
            float curPitch = 0.0f;
            CurrentYawPitch(&curYaw, &curPitch);
            base = WrapAngle((isYaw ? curYaw : curPitch) + remaining);
            angle = base;
        }
        const float raw = WrapAngle(isYaw ? yaw : pitch) - base;
        // Takes the short way round. From a base of 6.0 to a yaw of 0.5 the raw difference is
        // -5.5, which becomes about 0.783.
        const float d = IntoHalfTurn(raw);
        const float test = (isYaw && turning) ? raw : d;
        // Differences below 0.001 radians are not worth a turn. With the queue full the new
        // request is dropped and the queued ones stay.
        if (std::fabs(test) < 0.001f || turns.size() >= MAX_TURNS)
            continue;
        if (time <= 0.0f) {
            // A turn without time ends at once.
            angle = WrapAngle(angle + d);
        } else {
            SQuadraticInterpolation<float> turn;
            // The turn runs at an even pace, without acceleration: 0.783 radians in 0.5 seconds
            // give a speed of about 1.57.
            turn.m_Speed = d / time;
            turn.m_Acceleration = 0.0f;
            turn.m_bDecelerate = 0;
            turn.m_Total = d;
            turn.m_fDuration = time;
            turn.m_bActive = 1;
            turns.push_back(turn);
        }
        if (!turning)
            m_Flags2 |= FLAG2_TURNING;
    }
}
