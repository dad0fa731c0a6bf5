// The animated node's frame: readiness, channel advance, trigger firing, pose, root motion, LOD
// choice and the per-frame marks; the facade's seek; the replay of queued plays.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/material.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"
#include "engine/world/engine_capability_table.h"

namespace {

// Runs the frame of an animated node. UpdateAnimation gets resources and queued requests in order,
// then moves the channels through UpdateBlendChannel, which leaves a previous time, a current time
// and a wrap count in each. Update reads those three to fire triggers, and also handles pose,
// ground placement, level of detail, attachments, flash, fade and pulse. Channel times are
// fractions of a sequence and become frame numbers only when triggers fire. AdvanceTime seeks by
// moving the channels itself and running Update with m_bSeekStep set, and FlushDelayedActions
// replays plays, seeks and rates that had to wait.
bool RenderThreaded()
{
    SGraphic* g = SGraphic::Instance();
    return g && g->IsMultiThread();
}

bool IsKind(SMeshAnimTrigger* t, const SCRuntime& kind) { return t->IsKindOf(&kind); }

// The box comes by value, so the mesh keeps its own box unchanged. A box that is not finite is
// stored without the transform.
void SetBox(SSkeletalInstance* node, SBox box, const SMatrix4& m)
{
    if (box.IsFinite())
        box.TransByMatrix(m);
    node->SetLocalBox(box);
    node->MarkWorldBoxDirty();
}

// A looping channel whose advance went round its sequence and on past where it stood, or round it
// more than once: its frame passed every frame of the sequence, and the windows from where it stood
// to the end and from the start to where it stands would leave out those it passed on its way.
bool PassedTheWholeSequence(const SMeshAnimChannel& c)
{
    // With one wrap, going from 0.4 to 0.6 passed everything, while going from 0.8 to 0.3 is still
    // covered by the two windows 0.8 to 1 and 0 to 0.3.
    return c.m_nWraps > 1 || (c.m_nWraps == 1 && c.m_fTime >= c.m_fPrevTime);
}

}  // namespace

// ---- The frame ---------------------------------------------------------------------------------

void SSkeletalInstance::Update(float dt)
{
    SSceneNode::Update(dt);
    const bool followsGround = (GetNodeFlags() & NODE_FLAG_LOGIC) != 0;
    if (m_pMesh == nullptr) {
        // Nothing to draw, yet the node stands where the game put it: a camera that focuses it
        // (a fight's focus) must not find it at the world's origin.
        if (!m_bIsAttachment && followsGround)
            GroundPlacement(dt);
        return;
    }
    SSkeletalMeshCFG* cfg = Config();
    // A node without an animation can still be ready, but one whose animation is set and not yet
    // loaded cannot.
    const bool ready = m_pMesh->IsLoaded() && cfg && cfg->IsLoaded() && !(m_pAnimation && !m_pAnimation->IsLoaded());
    if (!ready) {
        if (!m_bIsAttachment && followsGround) {
            GroundPlacement(dt);
            // Until the real bounds are known, a cube of 200 units a side gives the node a finite
            // box.
            SetLocalBox(SBox(SVector3(-100, -100, -100), SVector3(100, 100, 100)));
            MarkWorldBoxDirty();
        }
        // The load is requested only while neither mesh nor config is pending, so waiting frames
        // do not ask again.
        if (!m_pMesh->IsLoaded() && !m_pMesh->IsLoadPending() && (cfg == nullptr || !cfg->IsLoadPending()))
            m_pMesh->RequestAsyncLoad();
        else if (m_pMesh->IsLoadPending() || (cfg && cfg->IsLoadPending()))
            m_pMesh->WaitLoadHook();
        return;
    }
    CheckMaterials();
    // Without a bone map there is no pose to take bounds from, so the mesh's saved box serves for
    // both boxes, and the frame ends before any trigger fires.
    if (GetBoneMap() == nullptr && ((m_Flags & FLAG_USE_OWNER_SKELETON) || m_pMesh->m_AnimationSet)) {
        SetBox(this, m_pMesh->m_SavedBox, m_pMesh->GetLocalMatrix());
        m_BoneBox = GetLocalBox();
        if (m_BoneBox.IsFinite())
            m_BoneBox.TransByMatrix(GetWorldMatrix());
        m_bBoneBoxInWorld = 1;
        if (!m_bIsAttachment && followsGround)
            GroundPlacement(dt);
        return;
    }
    // An invisible node skips triggers, pose and everything further down, but its attachments
    // still get the time step.
    if (!IsVisible() && !(m_Flags & FLAG_ALWAYS_ANIMATE)) {
        UpdateAttachments(dt, dt);
        return;
    }

    // Action control triggers get their own pass before the pose is computed. Channels moved by a
    // seek carry a non-zero m_nUpdateFlag and fire nothing here.
    for (int i = 0; i < 3; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive || c.m_pSequence == nullptr || c.m_nUpdateFlag)
            continue;
        if (PassedTheWholeSequence(c)) {
            FireActionControlTriggers(i, 0.0f, 1.0f, c.m_pSequence);
        } else if (c.m_fTime < c.m_fPrevTime) {
            // The channel went over the end, so the window is split: from 0.9 to 0.1 it becomes
            // 0.9 to 1 and then 0 to 0.1, in playing order.
            FireActionControlTriggers(i, c.m_fPrevTime, 1.0f, c.m_pSequence);
            FireActionControlTriggers(i, 0.0f, c.m_fTime, c.m_pSequence);
        } else {
            FireActionControlTriggers(i, c.m_fPrevTime, c.m_fTime, c.m_pSequence);
        }
    }
    // A node that uses its owner's skeleton computes no pose of its own.
    if (!(m_Flags & FLAG_USE_OWNER_SKELETON))
        ComputePose(this, this, 0, 0);

    // This must follow the pose, because the fallback below reads the first bone matrix.
    if (!m_bIsAttachment && !m_FrameData[0].m_BoneMatrices.empty()) {
        const uint32_t playingOffset = IsPlayingOffsetTranslation();
        const bool animateOnGround = !(m_Flags & FLAG_ALWAYS_ANIMATE) && followsGround;
        if (animateOnGround && GetAttachedTo() == nullptr) {
            // The delta is computed before the ground placement, so that the placement finds this
            // frame's root motion and not the last one's.
            ComputeRootDelta();
            GroundPlacement(dt);
        }
        if (animateOnGround && playingOffset) {
            SVector3 offset;
            int found = -1;
            // Only channels 0 and 1 are asked, and the lower one wins when both are active.
            for (int i = 0; i < 2 && found < 0; ++i)
                if (m_Channels[i].m_bActive && m_Channels[i].m_pSequence)
                    found = i;
            if (found >= 0) {
                GetOffsetTranslation(m_Channels[found].m_pSequence, m_Channels[found].m_fTime, offset);
            } else {
                // With no channel to sample, the offset is taken from the first bone of the pose,
                // brought through the mesh matrix. A scale within 0.005 of 1 is treated as 1.
                SMatrix4 meshMatrix = m_pMesh->GetLocalMatrix();
                if (std::fabs(m_fScale - 1.0f) > 0.005f)
                    GetScaledMeshMatrix(meshMatrix);
                offset = m_FrameData[0].m_BoneMatrices[0].GetTranslation().TransformCoord(meshMatrix);
            }
            SAnimSequence* current = GetCurSequence();
            if (SSequenceSpeed* speed = current ? cfg->FindSequenceSpeed(current->GetName()) : nullptr) {
                // The sequence's speed record picks which of x and z stays in the offset; a
                // dropped axis is not compensated below.
                if (speed->m_Axis != 0)
                    offset.z = 0.0f;
                else
                    offset.x = 0.0f;
            }
            SQuaternion rotation = GetRotation();
            // The pose already contains the offset, so the node is moved back by it. Without
            // rotation, a placed position of x 10 and an offset of 2 put the node at 8, and the
            // pose then appears at 10.
            SetPosition(GetPlacedPosition() - rotation * offset);
            NotifyTransformChanged();
            // The box is read after the move, so that it is transformed by the new world matrix.
            SBox box = GetLocalBox();
            if (box.IsFinite())
                box.TransByMatrix(GetWorldMatrix());
            m_BoneBox = box;
            m_bBoneBoxInWorld = 1;
        }
    }

    float scaledStep = dt;
    bool first = true;
    for (int i = 0; i < 3; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive)
            continue;
        // The first active channel sets the pace of the attachments: a rate of 2 turns a step of
        // 0.02 into 0.04. With no active channel they get the plain step.
        if (first) {
            scaledStep = c.m_fRate * dt;
            first = false;
        }
        if (c.m_pSequence && !c.m_nUpdateFlag) {
            // While an action loops over a range, a step back is a jump to the restart point and
            // not a trip round the end, so the window is not split. A window whose start lies
            // after its end contains no frame for ordinary triggers.
            if (!m_bActionLooping && PassedTheWholeSequence(c)) {
                FireSequenceTriggers(i, 0.0f, 1.0f, c.m_pSequence, 1);
            } else if (!m_bActionLooping && c.m_fTime < c.m_fPrevTime) {
                FireSequenceTriggers(i, c.m_fPrevTime, 1.0f, c.m_pSequence, 1);
                FireSequenceTriggers(i, 0.0f, c.m_fTime, c.m_pSequence, 1);
            } else {
                FireSequenceTriggers(i, c.m_fPrevTime, c.m_fTime, c.m_pSequence, 1);
            }
        }
        // The end is processed after the channel's last triggers have fired. The mark is cleared
        // in either case, so an end met during a seek is not processed later.
        if (c.m_bEndPosted && !c.m_nUpdateFlag)
            ProcessSequenceTriggerEnd(c);
        c.m_bEndPosted = 0;
    }
    SGraphic* graphic = SGraphic::Instance();
    if (SCamera* camera = graphic ? graphic->GetPassCamera() : nullptr)
        SelectLod(camera);
    UpdateAttachments(scaledStep, dt);

    if (m_fFlashLeft > 0.0f) {
        // Full strength between the rise and the fall; the colour's channels scale with it.
        const float age = m_fFlashTotal - m_fFlashLeft;
        // The smaller of the two ramps wins. With a total of 1, a rise of 0.2 and a fall of 0.4,
        // 0.9 left means age 0.1 and strength 0.5, while 0.1 left gives 0.25. The tests for a
        // positive rise and fall also keep the divisions from meeting zero.
        float k = 1.0f;
        if (m_fFlashRise > 0.0f && age < m_fFlashRise)
            k = std::min(k, age / m_fFlashRise);
        if (m_fFlashFall > 0.0f && m_fFlashLeft < m_fFlashFall)
            k = std::min(k, m_fFlashLeft / m_fFlashFall);
        // The top byte is kept and the three lower ones are scaled: 0xFF804020 at half strength
        // gives 0xFF402010.
        uint32_t scaled = m_FlashColor & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const float v = static_cast<float>((m_FlashColor >> shift) & 0xFF) * k;
            scaled |= static_cast<uint32_t>(std::min(std::max(v, 0.0f), 255.0f)) << shift;
        }
        SetCoverRequest(true, scaled);
        m_fFlashLeft -= dt;
    }
    // The pending colour and flag are taken over and then cleared, so a cover lasts one frame
    // unless it is asked for again, as a running flash does.
    m_CoverColor = m_PendingCoverColor;
    m_PendingCoverColor = 0;
    SetFlag(FLAG_COVER_ON, (m_Flags & FLAG_COVER_PENDING) != 0);
    m_Flags &= ~(FLAG_COVER_PENDING | FLAG_SKIN_MATRICES_VALID | FLAG_ATTACHMENTS_PREPARED);

    // A finished fade-out keeps the node's active bit, so the fade counts as running only while
    // it still fades in or out: otherwise a fade-out would never end.
    if (!(GetFadeFlags() & (FADE_IN | FADE_OUT))) {
        // State 2 is a fade-in and simply ends. State 1 is a fade-out, which hides the node only
        // when its alpha has really come down to 0.
        if (m_nFadeState == 2) {
            m_nFadeState = 0;
        } else if (m_nFadeState == 1 && GetFadeAlpha() <= 0.0f) {
            m_nFadeState = 0;
            m_Flags &= ~FLAG_FADE_VISIBLE;
        }
    }
    if (m_nPulseState == 1 || m_nPulseState == 2) {
        // The interpolator holds a running total, so only the growth of this step is added: a
        // total going from 0.2 to 0.35 adds 0.15.
        const float before = m_PulseInterp.m_Accumulated;
        const bool running = m_PulseInterp.Interpolation(dt);
        m_fPulseIntensity += m_PulseInterp.m_Accumulated - before;
        // A finished state 1 moves to 3, which this block leaves alone, so the intensity stays
        // where it is; a finished state 2 goes back to 0.
        if (!running)
            m_nPulseState = m_nPulseState == 1 ? 3 : 0;
        m_fPulseIntensity = std::min(std::max(m_fPulseIntensity, 0.0f), 1.0f);
    }
}

// Turning advances as soon as the mesh is loaded, but the rest waits for the config and then the
// animation. Setup and queued requests come before the channels move, so a play replayed here can
// already advance in this frame.
void SSkeletalInstance::UpdateAnimation(float dt, int32_t seeking)
{
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded())
        return;
    // An attached node drops its turns, including those still running.
    if (m_bIsAttachment || GetAttachedTo()) {
        m_Flags2 &= static_cast<uint8_t>(~FLAG2_TURNING);
        m_YawTurns.clear();
        m_PitchTurns.clear();
    }
    if (m_Flags2 & FLAG2_TURNING) {
        for (int part = 0; part < 2; ++part) {
            std::vector<SQuadraticInterpolation<float>>& turns = part == 0 ? m_YawTurns : m_PitchTurns;
            float sum = 0.0f;
            for (auto it = turns.begin(); it != turns.end();) {
                const float before = it->m_Accumulated;
                // Several turns may run on one axis at once, so their growth is summed. The second
                // test counts the last piece of a turn that ends in this step, before it is
                // erased.
                if (it->Interpolation(dt) || it->m_Accumulated != before) {
                    sum += it->m_Accumulated - before;
                }
                if (!it->m_bActive)
                    it = turns.erase(it);
                else
                    ++it;
            }
            if (sum != 0.0f)
                (part == 0 ? m_fTurnYaw : m_fTurnPitch) += sum;
        }
        // The flag goes off only when no turn is left, no client blend exists and the node's
        // actual yaw and pitch have reached the wanted ones within 0.001 radians.
        if (m_YawTurns.empty() && m_PitchTurns.empty() && GetClientRotBlend(false) == nullptr) {
            SQuaternion q = GetRotation();
            q.Normalize();
            const float yaw = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
            // Rounding can push the value slightly past 1, for which asin returns NaN, hence the
            // clamp.
            const float s = std::min(std::max(2.0f * (q.w * q.x - q.y * q.z), -1.0f), 1.0f);
            const float pitch = std::asin(s);
            auto wrap = [](float a) {
                // Angles are brought into one positive turn, so that -0.5 and 5.783 compare as
                // equal.
                a = a - SMath::TWO_PI * std::trunc(a / SMath::TWO_PI);
                return a < 0.0f ? a + SMath::TWO_PI : a;
            };
            if (std::fabs(wrap(pitch) - wrap(m_fTurnPitch)) <= 0.001f && std::fabs(wrap(yaw) - wrap(m_fTurnYaw)) <= 0.001f)
                m_Flags2 &= static_cast<uint8_t>(~FLAG2_TURNING);
        }
    }
    SSkeletalMeshCFG* cfg = Config();
    if (cfg == nullptr || !cfg->IsLoaded())
        return;
    if (m_ScaleInterp.m_bActive) {
        // As with the turns, only this step's growth goes into the scale, which keeps whatever
        // value it had when the interpolation began.
        const float before = m_ScaleInterp.m_Accumulated;
        m_ScaleInterp.Interpolation(dt);
        m_fScale += m_ScaleInterp.m_Accumulated - before;
    }
    SSkelAnimation* set = m_pMesh->m_AnimationSet;
    SSkelAnimation* fallback = m_pMesh->m_FallbackAnimationSet;
    if (set && set != m_pAnimation && set->IsLoaded())
        SetAnimation(set);
    else if (fallback && fallback != m_pAnimation && fallback->IsLoaded())
        SetAnimation(fallback);
    if (m_pAnimation == nullptr || !m_pAnimation->IsLoaded())
        return;
    // The flag is set whatever the call found, so a node whose infos stay empty does not repeat it
    // every frame.
    if (m_SequenceInfos.empty() && !(m_Flags & FLAG_SEQUENCE_INFOS_LOADED)) {
        ResolveAction("");
        m_Flags |= FLAG_SEQUENCE_INFOS_LOADED;
    }
    if (!(m_Flags & FLAG_SETUP_DONE)) {
        SetupOwnerStatic();
        m_Flags |= FLAG_SETUP_DONE;
    }
    ResourcesReadySetup();
    FlushAttachRequests();
    if (!m_DefaultFace.empty()) {
        if (m_Flags2 & FLAG2_DEFAULT_FACE_ON) {
            // If a face group exists, the default face plays on the characters attached in it;
            // otherwise it plays on this node.
            auto faces = m_AttachedGroups.find(SSkelNameCrc("face"));
            if (faces == m_AttachedGroups.end()) {
                StartFaceTrack(m_DefaultFace.c_str(), 1.0f, 1);
            } else {
                for (auto& e : faces->second)
                    if (e.second && e.second->m_pNode &&
                        e.second->m_pNode->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
                        static_cast<SSkeletalInstance*>(e.second->m_pNode)
                            ->StartFaceTrack(m_DefaultFace.c_str(), 1.0f, 1);
            }
        } else {
            StopFacialAction(m_DefaultFace.c_str());
        }
    }
    // During a seek AdvanceTime has already moved the channels, and moving them again would count
    // the step twice.
    if (!m_bSeekStep)
        UpdateBlendChannel(dt, seeking);
    if (!m_TransitionWeight.m_bActive)
        m_pTransitionSequence = nullptr;
    else if (m_bTransitionFresh)
        m_bTransitionFresh = false;
    else
        m_TransitionWeight.Interpolation(dt);
    // The iterator moves on only for a track that stays, because erase already returns the next
    // one.
    for (auto it = m_FaceTracks.begin(); it != m_FaceTracks.end();) {
        SPoseTrackBlendChannel& t = *it;
        if (!t.m_bActive) {
            it = m_FaceTracks.erase(it);
            continue;
        }
        t.m_fTime += dt * t.m_fSpeed;
        if (t.m_fTime > t.m_fDuration) {
            if (!t.m_bLoop) {
                it = m_FaceTracks.erase(it);
                continue;
            }
            // Whole durations are taken off until the time fits: 1.2 in a track of 0.5 becomes 0.7
            // and then 0.2. The limit ends the loop for a zero or tiny duration, and the track
            // then restarts at 0.
            int n = 0;
            while (t.m_fTime > t.m_fDuration && n < 1000) {
                t.m_fTime -= t.m_fDuration;
                ++n;
            }
            if (n >= 1000)
                t.m_fTime = 0.0f;
        }
        ++it;
    }
    SSceneNode* parent = GetAttachedTo();
    // This comes after the channels have moved, so the parent's time replaces the one computed
    // here. Only channels playing the same action, compared by CRC, are brought into step.
    if (parent && (m_Flags & FLAG_SYNC_WITH_PARENT) && parent->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance))) {
        SSkeletalInstance* p = static_cast<SSkeletalInstance*>(parent);
        for (int pi = 0; pi < 2; ++pi) {
            if (!p->m_Channels[pi].m_bActive)
                continue;
            for (int i = 0; i < 2; ++i)
                if (m_Channels[i].m_bActive && m_Channels[i].m_nActionCrc == p->m_Channels[pi].m_nActionCrc)
                    m_Channels[i].m_fTime = p->m_Channels[pi].m_fTime;
        }
    }
    FlushDelayedAttachSelf();
}

// ---- Channels ----------------------------------------------------------------------------------

void SSkeletalInstance::UpdateBlendChannel(float dt, int32_t seeking)
{
    // Channel 0 must be moved before channel 1, which copies its time when both play the same
    // sequence. Channel 2 differs from the others in that it goes inactive at its end.
    for (int i = 0; i < 3; ++i) {
        SMeshAnimChannel& c = m_Channels[i];
        if (!c.m_bActive || c.m_pSequence == nullptr)
            continue;
        c.m_nUpdateFlag = static_cast<uint32_t>(seeking);
        // The wrap count belongs to one step; left standing, it would make Update see a full pass
        // again.
        c.m_nWraps = 0;
        // A step of 0 marks a channel that stands still. Setting the previous time to the current
        // one leaves no window for the triggers.
        if (c.m_fStep <= 0.0f) {
            c.m_fPrevTime = c.m_fTime;
            if (!c.m_bHolding)
                continue;
            c.m_fHoldTime += dt;
            // A channel that ended while the other was still moving keeps its last pose for
            // m_fHoldDuration. The transition is begun before the channel is stopped and made
            // inactive.
            if (c.m_fHoldTime > c.m_fHoldDuration) {
                if (i == 1)
                    BeginTransition(c, m_Channels[0].m_bActive ? 0 : 2);
                else if (i == 0)
                    BeginTransition(c, m_Channels[1].m_bActive ? 1 : 2);
                Stop(i, 0);
                c.m_bHolding = 0;
                c.m_bActive = 0;
            }
            continue;
        }
        // The range applies only to the channel playing the looped sequence, even though the
        // looping flag belongs to the whole node.
        const bool rangeLoop = m_bActionLooping && m_LoopSequence == c.m_pSequence->GetName();
        if (i != 0 && c.m_bFading && dt > 0.0f) {
            // Each step adds its share of the fade time: 0.1 of 0.4 seconds adds 0.25, and a fade
            // time of 0 adds the full amount at once. Channel 1 stops exactly at its target
            // weight, while channel 2 goes inactive once its weight is below 0.
            const float step = c.m_fFadeTime > 0.0f ? std::min(1.0f, dt / c.m_fFadeTime) : 1.0f;
            c.m_fWeight += c.m_fFadeDir * step;
            if (i == 1) {
                if ((c.m_fFadeDir >= 0.0f && c.m_fWeight >= c.m_fTargetWeight) ||
                    (c.m_fFadeDir < 0.0f && c.m_fWeight <= c.m_fTargetWeight)) {
                    c.m_fWeight = c.m_fTargetWeight;
                    c.m_bFading = 0;
                }
            } else if (c.m_fWeight < 0.0f) {
                c.m_bActive = 0;
            }
        }
        // This is the start of the trigger window, so it must be saved before the time moves and
        // stay untouched through all passes below.
        c.m_fPrevTime = c.m_fTime;
        c.m_bEndPosted = 0;
        if (dt <= 0.0f)
            continue;
        float step = dt;
        const float frames = static_cast<float>(c.m_pSequence->m_FrameCount);
        // One pass covers the time up to a start or a wrap, and the next one uses what is left of
        // the step. Four passes bound the work of a very long frame; time left after them is
        // dropped.
        for (int pass = 0; pass < 4; ++pass) {
            const float old = c.m_fTime;
            if (old < 0.0f) {
                const float moved = old + step * c.m_fStep;
                if (moved < 0.0f) {
                    c.m_fTime = 0.0f;
                    break;
                }
                c.m_fTime = 0.0f;
                // Only the part of the step after the start point remains: from -0.1 with a move
                // of 0.3 the channel would reach 0.2, so two thirds of the step go to the next
                // pass.
                step = step * moved / (moved - old);
                continue;
            }
            float now = old + step * c.m_fStep;
            // Both channels show the same sequence, so channel 1 takes the time of channel 0 and
            // cannot drift away from it.
            if (i == 1 && m_Channels[0].m_bActive && m_Channels[0].m_pSequence == c.m_pSequence)
                now = m_Channels[0].m_fTime;
            c.m_fTime = now;
            if (now < c.m_fEndTime) {
                // With threaded rendering the end callback is posted slightly early, when less
                // than a tenth of a frame is left: at 30 frames and an end of 1, a time of 0.997
                // leaves 0.09 frames. Clearing the pointer and setting the done mark keep it from
                // being posted again at the real end.
                if (!c.m_bLoop && !rangeLoop && (c.m_fEndTime - now) * frames < 0.1f && c.m_pfnEndCallback &&
                    !c.m_bEndDone && RenderThreaded()) {
                    PostEndCallback(c.m_pfnEndCallback, c.m_EndUserData, c.m_EndArg,
                                    c.m_ActionName.empty() ? c.m_pSequence->GetName() : c.m_ActionName.c_str(),
                                    "UpdateBlendChannel");
                    c.m_bEndPosted = 1;
                    c.m_pfnEndCallback = nullptr;
                    c.m_EndUserData = 0;
                    c.m_bEndDone = 1;
                }
                break;
            }
            if (rangeLoop) {
                // The jump back counts no wrap, so the trigger code does not take it for a full
                // pass.
                if (now > m_fLoopRestart)
                    c.m_fTime = m_fLoopRestart + 0.01f;
                break;
            }
            if (c.m_bLoop) {
                // The unused time is carried over: from 0.9 with a step of 0.5 at speed 1 the time
                // reaches 1.4, so 0.4 is left and the next pass goes from 0 to 0.4. If the time
                // did not move, nothing is left and the division is avoided.
                const float rest = now != old ? step * (now - c.m_fEndTime) / (now - old) : 0.0f;
                c.m_fTime = 0.0f;
                ++c.m_nWraps;
                if (rest > 0.0f) {
                    step = rest;
                    continue;
                }
                break;
            }
            // While action looping is on, the leading channel does not end here: it keeps its step
            // and its callback.
            if ((i == 0 || (i == 1 && !m_Channels[0].m_bActive)) && m_bActionLooping)
                break;
            c.m_fTime = c.m_fEndTime;
            // An inactive channel gets no triggers from Update, and the equal times leave an empty
            // window as well.
            if (i == 2) {
                c.m_bActive = 0;
                c.m_fPrevTime = c.m_fEndTime;
            }
            SMeshAnimChannel& c0 = m_Channels[0];
            SMeshAnimChannel& c1 = m_Channels[1];
            // The channel holds its last pose only if its partner is still moving; the hold time
            // is then counted from 0 by the standing branch above.
            if (i == 1 && c0.m_bActive && c0.m_fStep > 0.0f) {
                c.m_bHolding = 1;
                c.m_fHoldTime = 0.0f;
            } else if (i == 0 && c1.m_bActive && c1.m_fStep > 0.0f) {
                c.m_bHolding = 1;
                c.m_fHoldTime = 0.0f;
            }
            // The previous time stays where this frame began: the triggers between it and the end
            // fire below, however long the frame was.
            c.m_fStep = 0.0f;
            const bool threaded = RenderThreaded();
            // The done mark blocks a second callback only with threaded rendering, where the early
            // post above can have happened. The posted mark tells Update to process the end after
            // the triggers.
            if (c.m_pfnEndCallback && (!c.m_bEndDone || !threaded)) {
                c.m_bEndPosted = 1;
                PostEndCallback(c.m_pfnEndCallback, c.m_EndUserData, c.m_EndArg,
                                c.m_ActionName.empty() ? c.m_pSequence->GetName() : c.m_ActionName.c_str(),
                                "UpdateBlendChannel");
                c.m_bEndDone = 1;
                c.m_pfnEndCallback = nullptr;
                c.m_EndUserData = 0;
            }
            break;
        }
    }
}

// ---- Triggers ----------------------------------------------------------------------------------

void SSkeletalInstance::FireActionControlTriggers(int channel, float from, float to, SAnimSequence* sequence)
{
    SSkeletalMeshCFG* cfg = Config();
    if (cfg == nullptr || sequence == nullptr)
        return;
    // The triggers are found by sequence name, so channels playing the same sequence share one
    // list.
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = cfg->FindTriggers(sequence->GetName(), &count);
    const float frames = static_cast<float>(sequence->m_FrameCount);
    SMeshAnimChannel& c = m_Channels[channel];
    for (uint32_t i = 0; triggers && i < count; ++i) {
        SMeshAnimTrigger* t = triggers[i];
        // A channel with a non-zero user value fires these triggers even where IsActiveFor
        // refuses. The window is handed over in frames: 0.5 to 0.6 of 30 frames is 15 to 18.
        if (t && IsKind(t, ZNV_RUNTIME_CLASS(SActionControlTrigger)) && (c.m_nUserValue != 0 || t->IsActiveFor(this)))
            t->FireInRange(0, this, 0, from * frames, to * frames, &c);
    }
}

void SSkeletalInstance::FireSequenceTriggers(int channel, float from, float to, SAnimSequence* sequence, int allow)
{
    // An empty sequence is refused because the trigger frames are divided by its frame count
    // below.
    SSkeletalMeshCFG* cfg = Config();
    if (cfg == nullptr || sequence == nullptr || sequence->m_FrameCount == 0)
        return;
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = cfg->FindTriggers(sequence->GetName(), &count);
    if (triggers == nullptr || count == 0)
        return;
    bool far = false;
    SGraphic* graphic = SGraphic::Instance();
    if (SCamera* camera = graphic ? graphic->GetPassCamera() : nullptr) {
        const bool followsGround = (GetNodeFlags() & NODE_FLAG_LOGIC) != 0;
        // A node on the ground may have been shifted to cancel its root offset, so its distance is
        // measured from the placed position.
        const SVector3 at = followsGround && !(m_Flags & FLAG_ALWAYS_ANIMATE) ? GetPlacedPosition()
                                                                               : GetWorldMatrix().GetTranslation();
        // The limit is squared and stands for 5000 units. Without a camera nothing counts as far.
        far = (camera->GetPosition(0) - at).SquaredLength() > 2.5e7f;
    }
    const float frames = static_cast<float>(sequence->m_FrameCount);
    SMeshAnimChannel& c = m_Channels[channel];
    for (uint32_t i = 0; i < count; ++i) {
        SMeshAnimTrigger* t = triggers[i];
        if (t == nullptr)
            continue;
        const bool phantom = IsKind(t, ZNV_RUNTIME_CLASS(SPhontomTrigger));
        const bool notify = IsKind(t, ZNV_RUNTIME_CLASS(SClientNotifyTrigger));
        const bool control = IsKind(t, ZNV_RUNTIME_CLASS(SActionControlTrigger));
        const bool skill = IsKind(t, ZNV_RUNTIME_CLASS(SActionSkilKeyFrames));
        const bool event = IsKind(t, ZNV_RUNTIME_CLASS(SAttachedEventTrigger));
        const bool follow = IsKind(t, ZNV_RUNTIME_CLASS(SCameraFollowControl));
        const float f = t->GetTriggerFrame() / frames;
        const bool awake = t->IsActiveFor(this) != 0;
        // The window leaves out its start and includes its end, so a trigger at 0.3 fires in the
        // window 0.2 to 0.3 and not again in 0.3 to 0.4. The kinds listed here are handled below
        // instead, because they need the range on every frame and not only on their own.
        if (from < f && f <= to && !phantom && !notify && !control && !skill && !event && !follow) {
            if (!far && awake)
                t->FireInRange(0, this, 0, from * frames, to * frames, &c);
            continue;
        }
        // Ordinary triggers outside their frame and the special kinds get a chance to end here,
        // before it is decided whether they fire.
        if (awake)
            t->CheckEndAt(this, from * frames, to * frames, &c);
        // Each kind has its own condition: skill key frames fire regardless of distance and
        // activity, phantoms need the node near, and notifications stop once the channel's end is
        // done. An ordinary trigger outside its window stays silent.
        bool fire = false;
        if (skill)
            fire = true;
        else if (control)
            fire = allow && (c.m_nUserValue != 0 || awake);
        else if (phantom)
            fire = !far && awake;
        else if (notify)
            fire = !c.m_bEndDone;
        else if (IsKind(t, ZNV_RUNTIME_CLASS(SVisibleControlTrigger)) || event || follow)
            fire = awake;
        if (fire)
            t->FireInRange(0, this, 0, from * frames, to * frames, &c);
    }
}

// ---- Root motion -------------------------------------------------------------------------------

void SSkeletalInstance::GetOffsetTranslation(SAnimSequence* sequence, float time, SVector3& out)
{
    // The result is zero whenever the sequence, mesh, config or samples are not available, so
    // callers can use it without a check.
    out = SVector3();
    SSkeletalMeshCFG* cfg = Config();
    if (sequence == nullptr || m_pMesh == nullptr || !m_pMesh->IsLoaded() || cfg == nullptr || !cfg->IsLoaded())
        return;
    auto it = cfg->m_OffsetTranslations.find(SSkelNameCrc(sequence->GetName()));
    if (it == cfg->m_OffsetTranslations.end() || it->second.m_Offsets.empty())
        return;
    const std::vector<SVector3>& samples = it->second.m_Offsets;
    const float fps = sequence->m_FrameRate;
    // Samples lie 60 to the second: half of a 30-frame sequence at 30 frames per second is 0.5
    // seconds, so index 30. A frame rate of 0 gives the first sample.
    const float index = fps != 0.0f ? time * static_cast<float>(sequence->m_FrameCount) / fps * 60.0f : 0.0f;
    const size_t count = samples.size();
    // Written this way the test also sends NaN to the first sample. The next branch stops at the
    // last one, so reading sample k + 1 stays in range.
    if (!(index > 0.0f)) {
        out = samples[0];
    } else if (index >= static_cast<float>(count - 1)) {
        out = samples[count - 1];
    } else {
        const size_t k = static_cast<size_t>(std::floor(index));
        // The fraction blends two neighbours: index 2.25 takes sample 2 plus a quarter of the way
        // to sample 3.
        const float f = index - static_cast<float>(k);
        out = samples[k] + (samples[k + 1] - samples[k]) * f;
    }
    if (std::fabs(m_fScale - 1.0f) > 0.01f)
        out *= m_fScale;
}

void SSkeletalInstance::ComputeRootDelta()
{
    // The delta starts at zero, and each early return leaves it so; only a playing offset sequence
    // gives the node movement for this frame.
    m_RootMotionDelta = SVector3();
    if (m_bIsAttachment || m_FrameData[0].m_BoneMatrices.empty()) {
        m_RootMotionOffset = SVector3();
        return;
    }
    SSkeletalMeshCFG* cfg = Config();
    SAnimSequence* current = GetCurSequence();
    const bool animatesRoot = current && current->m_AnimatesRoot != 0;
    int found = -1;
    for (int i = 0; i < 2 && found < 0; ++i)
        if (m_Channels[i].m_bActive && m_Channels[i].m_pSequence)
            found = i;
    if (!m_pMesh->IsLoaded() || cfg == nullptr || !cfg->IsLoaded() || m_pMesh->m_Bones.empty() || animatesRoot ||
        !IsPlayingOffsetTranslation()) {
        m_RootMotionOffset = SVector3();
        // A sequence that animates the root itself gives no delta, but a channel marked for root
        // motion may still supply its stored start as the offset.
        if (animatesRoot && found >= 0 && m_Channels[found].m_bRootMotion &&
            m_Channels[found].m_pSequence->m_Value <= 35.0f)
            m_RootMotionOffset = m_Channels[found].m_RootStart;
        return;
    }
    if (found < 0) {
        m_RootMotionOffset = SVector3();
        return;
    }
    SMeshAnimChannel& c = m_Channels[found];
    SVector3 now, prev;
    GetOffsetTranslation(c.m_pSequence, c.m_fTime, now);
    GetOffsetTranslation(c.m_pSequence, c.m_fPrevTime, prev);
    m_RootMotionOffset = now;
    if (c.m_fTime > c.m_fPrevTime) {
        m_RootMotionDelta = now - prev;
    } else if (c.m_fTime < c.m_fPrevTime) {
        SVector3 end, start;
        GetOffsetTranslation(c.m_pSequence, 1.0f, end);
        GetOffsetTranslation(c.m_pSequence, 0.0f, start);
        // After a wrap the movement is the way to the end plus the way from the start: with
        // samples running from 0 to 100, going from 90 to 10 gives 10 + 10 = 20 and not -80. Equal
        // times give zero.
        m_RootMotionDelta = (end - prev) + (now - start);
    }
    // A jump back to the restart point would look like a wrap and push the node forward, so a
    // looping action moves nothing.
    if (m_bActionLooping)
        m_RootMotionDelta = SVector3();
}

// ---- Level of detail, readiness and materials --------------------------------------------------

void SSkeletalInstance::SelectLod(SCamera* camera)
{
    if (m_bIsAttachment || camera == nullptr || m_pMesh == nullptr || m_pMesh->m_LODModels.empty())
        return;
    const SEngineCapability& q = SGetEngineCapabilityTable().Current();
    // The subtraction cannot run below zero, because an empty list has already returned.
    const uint32_t last = static_cast<uint32_t>(m_pMesh->m_LODModels.size()) - 1;
    const uint32_t start = std::min(q.m_StartAnimLODIndex, last);
    uint32_t lod = 0;
    if (q.m_EnableAnimLOD == 0 || m_pMesh->m_UiLodEnable == 0 || !(m_Flags & FLAG_USE_LOD)) {
        // With the choice switched off by the capability table, the mesh or the node, model 0 is
        // used whatever the start index says.
        lod = 0;
    } else if (start == last) {
        lod = start;
    } else {
        SBox box = m_pMesh->m_SavedBox;
        float width = 0.0f, height = 0.0f;
        if (SGraphic* g = SGraphic::Instance()) {
            if (SViewport* vp = g->GetMainViewport()) {
                width = static_cast<float>(vp->m_nWidth);
                height = static_cast<float>(vp->m_nHeight);
            }
        }
        // If the viewport or a finite box is missing, the ratio stays 0 and the highest index
        // allowed is chosen.
        float r = 0.0f;
        if (box.IsFinite() && width > 0.0f && height > 0.0f) {
            box.TransByMatrix(m_pMesh->GetLocalMatrix() * GetWorldMatrix() * camera->GetViewProjMatrix());
            // The projected box goes from the range -1 to 1 into pixels, with y turned over. A box
            // from -0.5 to 0.5 on both axes covers half the width and half the height, a ratio of
            // 0.25.
            const float x0 = (1.0f + box.min.x) * width * 0.5f, x1 = (1.0f + box.max.x) * width * 0.5f;
            const float y0 = (1.0f - box.max.y) * height * 0.5f, y1 = (1.0f - box.min.y) * height * 0.5f;
            r = std::fabs((x1 - x0) * (y1 - y0)) / (width * height);
        }
        lod = LodFromScreenRatio(r, m_pMesh->m_LodScale * q.m_AnimLODPower, start, last);
    }
    if (m_nLod != lod)
        m_nLod = lod;
}

uint32_t SSkeletalInstance::LodFromScreenRatio(float r, float s, uint32_t start, uint32_t last)
{
    // The factor s scales all three limits, so a larger one changes models while the node is still
    // bigger on screen. With s 1, start 0 and last 2, a ratio of 0.0015 gives 1, and 0.0003 gives
    // 3, which is cut to 2.
    const uint32_t lod = r >= 0.002f * s ? start : r >= 0.001f * s ? start + 1 : r >= 0.0004f * s ? start + 2 : start + 3;
    return std::min(lod, last);
}

void SSkeletalInstance::ResourcesReadySetup()
{
    // The mesh pointer is used without a test, so the caller must have checked it, as
    // UpdateAnimation does.
    SSkeletalMeshCFG* cfg = Config();
    if (!m_pMesh->IsLoaded() || m_pMesh->IsLoadPending() || cfg == nullptr || !cfg->IsLoaded() ||
        cfg->IsLoadPending())
        return;
    // The mesh's full bounding box is set a single time; the flag keeps later frames from
    // overwriting the node's box.
    if (!(m_Flags & FLAG_BOX_FROM_MESH)) {
        SMatrix4 meshMatrix = m_pMesh->GetLocalMatrix();
        if (std::fabs(m_fScale - 1.0f) > 0.005f)
            GetScaledMeshMatrix(meshMatrix);
        SetBox(this, m_pMesh->m_BoundingBox, meshMatrix);
        m_Flags |= FLAG_BOX_FROM_MESH;
    }
    // A waiting seek or rate needs the replay even when no play is queued.
    if (!m_DelayActions.empty() || (m_Flags & (FLAG_SEEK_PENDING | FLAG_PENDING_RATE)))
        FlushDelayedActions();
}

void SSkeletalInstance::CheckMaterials()
{
    if (m_Flags2 & FLAG2_MATERIALS_CHECKED)
        return;
    // A failed mesh or one without materials has nothing to wait for, so the check is closed at
    // once.
    if (m_pMesh == nullptr || m_pMesh->IsLoadFailed() || (m_pMesh->IsLoaded() && m_pMesh->m_Materials.empty())) {
        m_Flags2 |= FLAG2_MATERIALS_CHECKED;
        return;
    }
    if (!m_pMesh->IsLoaded())
        return;
    for (const SSkelMeshMaterial& m : m_pMesh->m_Materials) {
        // Leaving without the flag makes the next frame look again, until every material is
        // loaded.
        if (m.m_Material && !m.m_Material->IsLoaded())
            return;
    }
    // Materials carry no special render group switch yet: every loaded set passes.
    m_Flags2 |= FLAG2_MATERIALS_CHECKED;
}

// ---- Seek and replay ---------------------------------------------------------------------------

void SSkeletalInstance::AdvanceTime(float dt)
{
    SSkeletalMeshCFG* cfg = Config();
    if (m_pMesh == nullptr || !m_pMesh->IsLoaded() || (m_pMesh->m_AnimationSet && !m_pMesh->m_AnimationSet->IsLoaded()) ||
        cfg == nullptr || !cfg->IsLoaded()) {
        // The time is kept for FlushDelayedActions to seek once the resources are there. There is
        // one slot, so a later seek replaces an earlier one.
        m_fPendingSeekTime = dt;
        m_Flags |= FLAG_SEEK_PENDING;
    }
    // The argument 1 marks the channels as seeking, so Update neither fires triggers for them nor
    // processes their end.
    UpdateBlendChannel(dt, 1);
    // Attached characters seek by the same time first, each running its own frame and passing the
    // seek on to its own attachments.
    for (auto& group : m_AttachedGroups)
        for (auto& e : group.second)
            if (e.second && e.second->m_pNode && e.second->m_pNode->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
                static_cast<SSkeletalInstance*>(e.second->m_pNode)->AdvanceTime(dt);
    // The frame below must not advance the channels a second time.
    m_bSeekStep = 1;
    Update(dt);
    m_bSeekStep = 0;
}

void SSkeletalInstance::FlushDelayedActions()
{
    m_Flags2 |= FLAG2_REPLAYING_DELAYED;
    // A replayed play may queue or clear requests: work on a copy.
    std::vector<SDelayPlatAction> requests;
    requests.swap(m_DelayActions);
    for (SDelayPlatAction& a : requests) {
        // Type 0 marks an empty entry.
        if (a.m_nType == 0)
            continue;
        // Attachments and plays by sequence go straight to DoPlayAction; the others go through
        // PlayAction, and a requested range loop is started only after the play it belongs to.
        if (m_bIsAttachment || a.m_bBySequence)
            DoPlayAction(a.m_nMode, a.m_ActionName.c_str(), a.m_bLoop, "", a.m_nBodyPart, a.m_fRate, 0.0f,
                         a.m_nUserValue, a.m_fHoldDuration, a.m_nActionFlags, a.m_Rotation);
        else {
            PlayAction(a.m_ActionName.c_str(), a.m_nMode, a.m_bLoop, a.m_nBodyPart, 1.0f, a.m_fRate, a.m_nUserValue,
                       a.m_fHoldDuration, a.m_nActionFlags, a.m_Rotation);
            if (a.m_bLoopRequest)
                StartActionLooping(a.m_ActionName.c_str(), a.m_nLoopIndex, a.m_LoopPosition, a.m_nLoopFlags);
            a.m_bLoopRequest = 0;
        }
        for (const SCallBackTriggerDesc& r : a.m_HitRegistrations)
            SetCallBackTrigger(r);
        a.m_HitRegistrations.clear();
        if (a.m_pfnEndCallback) {
            SSkelAnimEndTrigger end;
            end.pfnCallback = a.m_pfnEndCallback;
            end.nUser = a.m_EndUserData;
            end.nArg = a.m_EndArg;
            memcpy(end.szAction, a.m_EndName, sizeof(end.szAction));
            // The name is copied at full size, so the last byte is set to zero to guarantee an
            // end.
            end.szAction[sizeof(end.szAction) - 1] = '\0';
            SetAnimEndTrigger(end);
        }
        a.m_nType = 0;
        a.m_pfnEndCallback = nullptr;
    }
    m_DelayActions.clear();
    m_Flags2 &= static_cast<uint8_t>(~FLAG2_REPLAYING_DELAYED);
    if (m_Flags & FLAG_SEEK_PENDING) {
        // The flag is cleared before the call because AdvanceTime sets it again if the seek has to
        // wait once more; clearing it afterwards would lose that request.
        m_Flags &= ~FLAG_SEEK_PENDING;
        AdvanceTime(m_fPendingSeekTime);
    }
    if (m_Flags & FLAG_PENDING_RATE) {
        // The rate comes after the replayed plays, so that the actions it names have already been
        // started.
        m_Flags &= ~FLAG_PENDING_RATE;
        SetActionRate(m_fPendingRate, m_PendingRateAction.c_str(), (m_Flags & FLAG_PENDING_RATE_ALL) ? 1 : 0);
    }
}
