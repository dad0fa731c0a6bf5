// SEffect as a played instance: waiting for its resource, cloning, the per-frame update with
// dilation, loops, replays and pre-warming, drawing, scaling, stopping, fading and the game's
// progress notifications.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/light.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/resource_cache.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_trigger.h"
#include "engine/effect/emitters/beam_emitter.h"
#include "engine/effect/emitters/simple_emitter.h"
#include "engine/effect/emitters/trail_emitter.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/ui_effect_mgr.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"

namespace {

// Falls back to 1 without a graphics object, so callers can divide by the result or multiply with
// it unchanged.
float WorldScale()
{
    SGraphic* graphic = SGraphic::Instance();
    return graphic ? graphic->GetWorldScale() : 1.0f;
}

// "NotifyClientCall": the callback, its user data, the value and the three notify ids.
struct SCbNotifyClient {
    SCommandHeader h;
    SSceneNode::ClientCallback pfn;
    uintptr_t nUser;
    uint32_t nValue;
    uint32_t aIDs[3];
};
// "UINotifyCall": the callback and its user data.
struct SCbUiNotify {
    SCommandHeader h;
    SSceneNode::ClientCallback pfn;
    uintptr_t nUser;
};
// The records are zeroed with memset and read back from untyped bytes, which is valid only for
// trivially copyable types.
static_assert(std::is_trivially_copyable<SCbNotifyClient>::value && std::is_trivially_copyable<SCbUiNotify>::value,
              "notifications are flat copies");

// Works on a local copy of the record. The id array handed to the callback lies in that copy, so a
// callback that needs the ids later must copy them.
void ExecNotifyClient(void*, const void* data)
{
    SCbNotifyClient c = SLoadRecord<SCbNotifyClient>(data);
    if (c.pfn)
        c.pfn(SEffect::NOTIFY_PROGRESS, c.nUser, c.aIDs, static_cast<int32_t>(c.nValue));
}

void ExecUiNotify(void*, const void* data)
{
    SCbUiNotify c = SLoadRecord<SCbUiNotify>(data);
    if (c.pfn)
        c.pfn(SEffect::NOTIFY_UI_DROPPED, c.nUser, nullptr, 0);
}

}  // namespace

// True while the node carries the collected flag or its resource is absent or not loaded; false
// only once neither holds.
bool SEffect::IsNeedBreathe() const
{
    return (m_nNodeFlags & NODE_FLAG_COLLECTED) != 0 || m_pEffectRes == nullptr || !m_pEffectRes->IsLoaded();
}

// Records the new scale and leaves the emitters to ApplyScaleChange in the next loaded Update.
// With a range of 0.5 to 2 and a scale of 1, asking for 3 stores 2 and remembers 1 as the previous
// scale. Differences up to 0.0001 are ignored, so tiny steps don't rescale the emitters.
void SEffect::SetScale(float s)
{
    if (!m_bScaleEnabled)
        return;
    const float clamped = s < m_fScaleMin ? m_fScaleMin : (s < m_fScaleMax ? s : m_fScaleMax);
    if (std::fabs(clamped - m_fScale) > 1e-4f) {
        m_fPreviousScale = m_fScale;
        m_fScale = clamped;
        m_bScaleChanged = 1;
    }
}

// Only sets up the interpolation; Update adds its step each frame through SetScale, so the range
// still holds and a disabled scale doesn't move.
void SEffect::ScaleTo(float target, float duration)
{
    SQuadraticInterpolation<float>& q = m_ScaleInterpolator;
    q.m_Speed = 0.0f;
    // This acceleration covers the change when half the time speeds up and half slows down. From 1
    // to 3 in 2 seconds it is 2: each one-second half covers 1. A duration of 0 gives 0 instead of
    // a division by zero.
    q.m_Acceleration = duration > 0.0f ? (target - m_fScale) * 2.0f / duration * 2.0f / duration : 0.0f;
    q.m_Total = target - m_fScale;
    q.m_Accumulated = 0.0f;
    q.m_Step = 0.0f;
    q.m_bDecelerate = 1;
    q.m_fDuration = duration;
    q.m_fElapsed = 0.0;
    q.m_bActive = 1;
}

void SEffect::SetTargetBox(const float box[6])
{
    for (int i = 0; i < 6; ++i)
        m_TargetBox[i] = box[i];
}

// A UI-owned effect is pinned to the origin without rotation, and a zero-length emitter update
// passes that on without advancing time. Other effects report the change through the node.
void SEffect::RefreshPlacement(int flag)
{
    if (m_bUiOwned) {
        SetPosition(SVector3(0, 0, 0));
        SetRotation(SQuaternion(0, 0, 0, 1));
        UpdateEmitters(0.0f);
        return;
    }
    NotifyTransformChanged();
}

// Ends the supply of new rounds but removes no live particle. m_bFinishing lets AdvanceEmitters
// finish the effect once its emitters have run out.
int SEffect::StopSpawn()
{
    for (SParticleEmitter* e : m_Emitters) {
        if (e) {
            e->m_Respawn = 0;
            e->m_Loop = 0;
        }
    }
    m_bFinishing = 1;
    m_bLoop = 0;
    return 1;
}

void SEffect::Stop()
{
    StopSpawn();
    IAudioSystem* audio = SGraphic::GetExistingAudioSystem();
    for (SParticleEmitter* e : m_Emitters) {
        if (e == nullptr)
            continue;
        // Cuts off rate-based emission at once, where StopSpawn alone only clears respawning and
        // looping.
        e->m_bNoRateEmission = 1;
        if (audio)
            audio->StopMatchedSound(this, nullptr, -1);
    }
    // A fade time of 0 means 0.5 here, which also avoids the division by zero below.
    const float t = m_fFadeOutTime == 0.0f ? 0.5f : m_fFadeOutTime;
    m_nFadeFlags = static_cast<uint8_t>((m_nFadeFlags & ~FADE_IN) | FADE_ACTIVE | FADE_OUT);
    m_fFadeAlpha = 1.0f;
    // The rate is the inverse of the fade time within limits: 0.5 gives 2, 0.1 would give 10 and
    // is held at 5, and 20 would give 0.05 and is raised to 0.1.
    m_fFadeSpeed = SClampF(1.0f / t, 0.1f, 5.0f);
}

// The longest emitter duration, but at least 2: durations of 1.5 and 3 give 3, and an empty list
// gives 2. Update compares it with the effect's age to drop one whose resource came too late.
float SEffect::GetLifeTime() const
{
    if (m_bLoop)
        return std::numeric_limits<float>::infinity();
    float life = 2.0f;
    for (SParticleEmitter* e : m_Emitters)
        if (e && e->GetDuration() > life)
            life = e->GetDuration();
    return life;
}

// One respawning or looping emitter is enough, even when the effect's own loop word is 0.
bool SEffect::IsLooping() const
{
    if (m_bLoop)
        return true;
    for (SParticleEmitter* e : m_Emitters)
        if (e && (e->m_Respawn || e->m_Loop))
            return true;
    return false;
}

// Answers true in doubt. False is left for a loaded, running loop without a callback, progress
// marks, a time dilation request or a trigger that finishes it.
bool SEffect::RaisesEvents() const
{
    if (!IsLoaded() || !m_bStarted || m_bEnded || m_bFinishing || !IsLooping() || GetClientCallback() ||
        !m_NotifyTimes.empty() || m_bTimeDilationRequest)
        return true;
    // Its own sounds (a spawn's, a particle's hit) are ambience; a trigger that ends it is not.
    const SEffect* res = m_pEffectRes ? m_pEffectRes : this;
    for (const SGraphicObject* t : res->m_Triggers)
        if (t && t->IsKindOf(&ZNV_RUNTIME_CLASS(SEffectTrigger)) &&
            static_cast<const SEffectTrigger*>(t)->m_Action == SEffectTrigger::ACTION_FINISH)
            return true;
    return false;
}

// Sets the clocks and counters for the first round. It runs from Update, Fire or Render, whichever
// comes first, and each checks m_bStarted so that it happens once.
void SEffect::Start()
{
    m_nDensitySnapshot = SGetParticleDensity();
    m_fReplayTimer = m_ReplayInterval.Pick();
    m_LastPosition = m_Position;
    m_fLocalTime = 0.0f;
    m_fDilationClock = 0.0f;
    m_bStarted = 1;
    m_nReplaysLeft = m_nReplayCount;
    if (m_bScaleEnabled) {
        // Converts the size to a factor of the world scale and clamps it: size 300 at world scale
        // 100 gives 3, held at a maximum of 2. It sets only the emitters' spawn scale; a pending
        // scale change, applied after Start in Update, overrides it.
        float e = m_fSize / WorldScale();
        e = e > m_fScaleMax ? m_fScaleMax : e;
        e = e < m_fScaleMin ? m_fScaleMin : e;
        for (SParticleEmitter* em : m_Emitters)
            if (em)
                em->m_fSpawnScale = e;
    }
    // Offered last, with m_bStarted already set, so a trigger that fires this effect retriggers
    // its emitters instead of starting it again.
    OfferEvent(SEffectTrigger::EVENT_START, 0);
}

// Offers the event to each trigger of the resource, or of the effect itself when it has none, and
// passes this instance as the one to act on. Entries that are no triggers are skipped.
void SEffect::OfferEvent(int32_t type, unsigned value)
{
    // The list belongs to the resource; an action never changes it, so it is walked as it stands.
    const SEffect* res = m_pEffectRes ? m_pEffectRes : this;
    for (SGraphicObject* t : res->m_Triggers)
        if (t && t->IsKindOf(&ZNV_RUNTIME_CLASS(SEffectTrigger)))
            static_cast<SEffectTrigger*>(t)->Triggered(type, this, value);
}

// A looping round that ended inside this step starts its next one there, with the rest of the
// step: a long step would otherwise end with no particle at all until the next one.
void SEffect::ReplayWithinStep()
{
    // Goes ahead only when every visible emitter is finished with no delay left. The smallest
    // empty time belongs to the emitter that ended last, so it tells how long the whole effect has
    // been empty.
    bool ended = false;
    float emptyFor = std::numeric_limits<float>::infinity();
    for (SParticleEmitter* e : m_Emitters) {
        if (e == nullptr || e->m_bHidden)
            continue;
        if (!e->m_bFinished || e->m_fDelayLeft > 0.0f)
            return;
        // A negative empty time doesn't count as an end inside this step.
        if (e->m_fEmptyFor >= 0.0f) {
            ended = true;
            emptyFor = std::min(emptyFor, e->m_fEmptyFor);
        }
    }
    if (!ended || !(emptyFor > 0.0f))
        return;
    // AdvanceEmitters saw an emitter still running in this step and took nothing off the timer, so
    // the empty part is taken off here. With 0.02 left and 0.05 empty, the timer falls to -0.03
    // and the new round gets 0.03.
    m_fReplayTimer -= emptyFor;
    if (m_fReplayTimer > 0.0f)
        return;
    // Limited to the empty time, because the timer may have been below 0 before: -0.04 less 0.05
    // is -0.09, yet only 0.05 of this step was empty.
    const float rest = std::min(emptyFor, -m_fReplayTimer);
    ReplayEmitters();
    UpdateEmitters(rest);
}

// Begins a new round: both clocks return to 0, so the dilation curve runs again, and the random
// offset and replay interval are drawn afresh. The replay count is left to the caller.
void SEffect::ReplayEmitters()
{
    m_fLocalTime = 0.0f;
    m_fDilationClock = 0.0f;
    m_RandomOffset = m_OffsetRange.GetRand();
    m_fReplayTimer = m_ReplayInterval.Pick();
    for (SParticleEmitter* e : m_Emitters)
        if (e)
            e->Restart();
}

// The first call starts the effect; later calls retrigger the running emitters without touching
// the clocks or the replay count.
void SEffect::Fire()
{
    if (!m_bStarted) {
        Start();
        return;
    }
    for (SParticleEmitter* e : m_Emitters) {
        if (e) {
            // Set before Retrigger, since AdvanceEmitters may not yet have given this emitter its
            // owner.
            e->m_pOwner = this;
            e->Retrigger();
        }
    }
}

// Ends the effect for good: spawning is shut off, the node is marked for removal, and a flight
// still under way is reported to the game as landed.
void SEffect::Finish()
{
    for (SParticleEmitter* e : m_Emitters) {
        if (e) {
            e->m_Respawn = 0;
            e->m_HideWhenFinished = 0;
            e->m_RateFromLife = 0;
            e->m_Loop = 0;
            e->m_bNoSpawn = 1;
        }
    }
    m_bEnded = 1;
    m_bFinishing = 1;
    m_bLoop = 0;
    MarkRemoved();
    SAutoMoveBlend& move = GetAutoMoveBlend();
    if (move.active && m_nType == TYPE_TRIGGER) {
        // Cleared before the notifications, so a second Finish doesn't report the same flight
        // again.
        move.active = 0;
        if (move.duration != 0.0f && move.kind == 6)
            NotifyClient();
        // Stops Update from sending progress marks after the final notification below.
        m_bTrackProgress = 0;
        if (move.kind == 1 || move.kind == 4 || move.kind == 6)
            NotifyProgress(0.0f, true);
    }
}

// Returns 0 when tracking is over and 1 while more may come; Update clears m_bTrackProgress on 0.
// With finished set, the time is ignored and only the final notification goes out.
int SEffect::NotifyProgress(float t, bool finished)
{
    if (finished) {
        NotifyClientCall(1, 0);
        if (m_bFinishing)
            StopSpawn();
        return 0;
    }
    const float previous = m_fLastNotifyTime;
    m_fLastNotifyTime = t;
    const size_t n = m_NotifyTimes.size();
    if (n == 0 && m_nType == TYPE_TRIGGER) {
        // A flying callback effect without marks still owes the game its hit: it lands now.
        NotifyClientCall(1, 0);
        if (m_bFinishing)
            StopSpawn();
        return 0;
    }
    for (size_t i = 0; i < n; ++i) {
        // The span includes its start and excludes its end, so a mark is sent once. With marks at
        // 0.2 and 0.5, a call from 0.1 to 0.3 sends the first; one from 0.1 to 0.6 sends both in
        // order. A mark equal to t waits for the next call.
        if (!(previous <= m_NotifyTimes[i] && m_NotifyTimes[i] < t))
            continue;
        if (i + 1 < n) {
            NotifyClientCall(0, static_cast<uint32_t>(i));
            continue;
        }
        // Passing the last mark is the final notification, of kind 1, and ends tracking.
        NotifyClientCall(1, static_cast<uint32_t>(n - 1));
        if (m_bFinishing)
            StopSpawn();
        return 0;
    }
    return 1;
}

// Kind 1 is the final notification and carries m_nNotifyValue; other kinds send 0. Without a
// callback nothing happens, not even on the hit character. The result is 1 in every case.
int SEffect::NotifyClientCall(uint32_t kind, uint32_t index)
{
    const uint32_t v = kind == 1 ? m_nNotifyValue : 0;
    if (m_pfnClient == nullptr)
        return 1;
    if (SGraphic* graphic = SGraphic::Instance()) {
        // Looked up by id at the time of the call, so a node that is gone is simply not found. The
        // class check must precede the cast, as the id may belong to another kind of node.
        SSceneNode* hit = m_nHitNodeID != -1 ? graphic->FindSceneNode(m_nHitNodeID) : nullptr;
        if (hit && hit->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)))
            static_cast<SSkeletalInstance*>(hit)->AdvanceNotifyCursor(m_strHitAction.c_str(), 1);
    }
    // The index shifts only the second id: ids 7, 20, 3 with index 2 are sent as 7, 22, 3.
    const uint32_t ids[3] = {m_NotifyIDs[0], m_NotifyIDs[1] + index, m_NotifyIDs[2]};
    if (kind == 1 && m_nType == TYPE_TRIGGER)
        SGraphicLogLine() << "Flying Effect " << GetEffectResName() << " Landed On Node " << m_nTargetNode;
    SGraphic* graphic = SGraphic::Instance();
    // In multi-threaded mode the callback is posted as a record and runs later. The ids are copied
    // into it because the local array ends with this function.
    if (graphic && graphic->IsMultiThread()) {
        SCbNotifyClient c;
        std::memset(&c, 0, sizeof(c));
        c.h.pfnExec = &ExecNotifyClient;
        c.pfn = m_pfnClient;
        c.nUser = m_nClientUser;
        c.nValue = v;
        std::memcpy(c.aIDs, ids, sizeof(ids));
        graphic->PostCallback(c, "NotifyClientCall");
    } else {
        m_pfnClient(NOTIFY_PROGRESS, m_nClientUser, ids, static_cast<int32_t>(v));
    }
    return 1;
}

// Takes the same two routes as NotifyClientCall, posted or direct, but sends no ids and the value
// 0.
void SEffect::UINotifyCall()
{
    if (m_pfnClient == nullptr)
        return;
    SGraphic* graphic = SGraphic::Instance();
    if (graphic && graphic->IsMultiThread()) {
        SCbUiNotify c;
        std::memset(&c, 0, sizeof(c));
        c.h.pfnExec = &ExecUiNotify;
        c.pfn = m_pfnClient;
        c.nUser = m_nClientUser;
        graphic->PostCallback(c, "UINotifyCall");
    } else {
        m_pfnClient(NOTIFY_UI_DROPPED, m_nClientUser, nullptr, 0);
    }
}

// Adds up to eight lights near the effect and the ambient colour at its position, each channel
// held to 0 to 1. Without a scene or a current map it answers white, which leaves colours
// unchanged.
SColor SEffect::ComputeLightColour()
{
    SOctreeSceneManager* scene = GetScene();
    SMap* map = SGetCurrentMap();
    if (scene == nullptr || map == nullptr)
        return SColor(1, 1, 1, 1);
    // Lights add to black: added to white and clamped, a light could never tint the effect.
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const SBox& box = GetBox();
    const SVector3 centre = box.GetCenter();
    // Searches within twice the box's diagonal: a 3 by 4 by 0 box has a diagonal of 5 and a radius
    // of 10. An infinite box searches everywhere, and one neither finite nor infinite gets radius
    // 0.
    const float radius = box.IsInfinite() ? std::numeric_limits<float>::infinity()
                         : box.IsFinite() ? 2.0f * (box.max - box.min).Length()
                                          : 0.0f;
    SLight* lights[8] = {};
    const int n = scene->GetLights(centre, radius, lights, 1, 8);
    for (int i = 0; i < n; ++i) {
        const SLight* light = lights[i];
        SVector3 point = m_Position, normal;
        if (light->m_LightType == SLight::TYPE_POINT) {
            // The normal points straight at the light, so the effect is lit as if it faced it. At
            // practically no distance there is no direction, and a zero vector avoids the
            // division.
            normal = light->GetPosition() - m_Position;
            normal = normal.Length() < 1e-8f ? SVector3(0, 0, 0) : normal * (1.0f / normal.Length());
        } else if (light->m_LightType == SLight::TYPE_DIRECTIONAL) {
            // A directional light is measured at the origin with an upward normal, so the effect's
            // position doesn't change it.
            normal = SVector3(0, 1, 0);
            point = SVector3(0, 0, 0);
        } else {
            continue;
        }
        const float w = light->GetIntensityAt(point, normal, false);
        c[0] += w * light->m_Colour.r / 255.0f;
        c[1] += w * light->m_Colour.g / 255.0f;
        c[2] += w * light->m_Colour.b / 255.0f;
        c[3] += w * light->m_Colour.a / 255.0f;
    }
    uint32_t ambient = 0;
    scene->GetVolumeAt(m_Position, &ambient, 0);
    const float k = map->m_EffectLightScale;
    // The ambient word holds alpha in its top byte, then red, green and blue. It stays 0, adding
    // nothing, when the lookup doesn't write it.
    c[0] += static_cast<float>((ambient >> 16) & 0xFF) / 255.0f * k;
    c[1] += static_cast<float>((ambient >> 8) & 0xFF) / 255.0f * k;
    c[2] += static_cast<float>(ambient & 0xFF) / 255.0f * k;
    c[3] += static_cast<float>(ambient >> 24) / 255.0f * k;
    for (float& v : c)
        v = SClampF(v, 0.0f, 1.0f);
    return SColor(c[0], c[1], c[2], c[3]);
}

// Copies the flight speed and time into the blend, turns the effect towards its aim if asked, and
// puts it at the start point. move.start and move.targetPoint must be set before the call.
void SEffect::StartFlight()
{
    SAutoMoveBlend& move = GetAutoMoveBlend();
    move.speed = m_fFlightSpeed;
    move.duration = m_fFlightTime;
    if (move.aimMode) {
        SVector3 aim = move.targetPoint;
        if (SGraphic* graphic = SGraphic::Instance()) {
            // A target that can't be found leaves the aim at move.targetPoint.
            if (SSceneNode* target = graphic->FindSceneNode(m_nTargetNode)) {
                const bool centre = m_nType == TYPE_TRIGGER && m_bStartAtSourceCentre;
                aim = centre ? target->GetBox().GetCenter() : target->GetPosition();
            }
        }
        SVector3 d = aim - move.start;
        d.Normalize();
        // Forward is +Z: a direction along +X gives a yaw of 90 degrees, and one straight up a
        // pitch of 90. The angles are halved because quaternions take half angles.
        const float yaw = std::atan2(d.x, d.z);
        const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
        float ys, yc, ps, pc;
        SFastSinCos(&ys, &yc, yaw * 0.5f);
        SFastSinCos(&ps, &pc, -pitch * 0.5f);
        SetRotation(SQuaternion(0, ys, 0, yc) * SQuaternion(ps, 0, 0, pc));
    }
    SetPosition(move.start);
}

// Chooses the blend kind from the effect's type, its link and its moving flag. Update calls it
// once, right after the clone, because the fields read here may come from the resource.
void SEffect::SetupMovement()
{
    SAutoMoveBlend& move = GetAutoMoveBlend();
    // Kind 10 for a world effect needs both point names; with one missing, a linked effect falls
    // back to kind 9, or to kind 1 when moving.
    const bool bothNames = !m_strSourcePoint.empty() && !m_strTargetPoint.empty();
    switch (m_nType) {
    case TYPE_RESOURCE:
        if (m_bLink) {
            move.kind = 10;
            move.active = 1;
            move.socketFlag = m_bLink;
        }
        break;
    case TYPE_WORLD:
        if (!m_bMoving && m_bLink) {
            move.kind = bothNames ? 10 : 9;
            move.active = 1;
            move.socketFlag = m_bLink;
        } else if (m_bMoving) {
            move.active = 1;
            move.socketFlag = m_bLink;
            if (m_bLink && bothNames) {
                move.kind = 10;
            } else {
                move.kind = 1;
                move.start = m_Position;
                StartFlight();
            }
        }
        break;
    case TYPE_TRIGGER:
        move.kind = 1;
        move.active = 1;
        // Aimed at the target node, or landing where it starts without one.
        move.hasTargetNode = m_nTargetMode == 2 ? 1 : 0;
        move.targetNode = m_nTargetMode == 2 ? m_nTargetNode : -1;
        if (m_nTargetMode != 2)
            move.targetPoint = m_Position;
        // A linked effect aims at the target point it names on a character.
        move.socketFlag = m_bLink;
        move.start = m_Position;
        if (m_bStartAtSourceCentre) {
            move.hasTargetNode = 1;
            SGraphic* graphic = SGraphic::Instance();
            // Without a source node or a scene, the flight starts at the target point instead of
            // the source's centre.
            SSceneNode* source = graphic ? graphic->FindSceneNode(move.secondNode) : nullptr;
            move.start = source && GetScene() ? source->GetBox().GetCenter() : move.targetPoint;
            move.targetPoint = move.start;
        }
        StartFlight();
        break;
    case TYPE_UI:
    case TYPE_UI_FLYING:
        if (m_bMoving) {
            // Kind 1 for a placed UI effect, kind 4 for a flying one. StartFlight isn't used here,
            // so speed, time and position are set directly and the rotation stays.
            move.kind = m_nType == TYPE_UI ? 1 : 4;
            move.active = 1;
            move.speed = m_fFlightSpeed;
            move.duration = m_fFlightTime;
            move.hasTargetNode = 0;
            if (m_nType == TYPE_UI)
                move.aimMode = 0;
            SetPosition(move.start);
        }
        FitUiEmitters();
        break;
    default:
        break;
    }
}

// Overwrites the size range of simple emitters that ask to fill the screen or the effect's
// rectangle. Sizes are half extents, so a placed effect on a 1920 wide screen gets 961 with its
// margin. Both ends of each range are equal, which leaves no random spread.
void SEffect::FitUiEmitters()
{
    SUiEffectMgr* player = SUiEffectMgr::Instance();
    // A placed UI effect's screen quads reach one pixel past each edge; a flying one's do not.
    const float margin = m_nType == TYPE_UI ? 1.0f : 0.0f;
    const float screenX = player ? player->GetWidth() * 0.5f + margin : 0.0f;
    const float screenY = player ? player->GetHeight() * 0.5f + margin : 0.0f;
    const float rectX = static_cast<float>(m_nUiWidth) * 0.5f;
    const float rectY = static_cast<float>(m_nUiHeight) * 0.5f;
    for (SParticleEmitter* e : m_Emitters) {
        // The cast also gives null for an empty slot, so one test covers both cases.
        SSimpleEmitter* simple = dynamic_cast<SSimpleEmitter*>(e);
        if (simple == nullptr)
            continue;
        if (simple->m_FitToScreen != 0 && player) {
            simple->m_SizeRange.x = SValuePair(screenX, screenX);
            simple->m_SizeRange.y = SValuePair(screenY, screenY);
            simple->m_SizeRange.z = SValuePair(0.0f, 0.0f);
        }
        // Comes second, so the rectangle wins when an emitter asks for both fits.
        if (simple->m_FitToRect != 0) {
            simple->m_SizeRange.x = SValuePair(rectX, rectX);
            simple->m_SizeRange.y = SValuePair(rectY, rectY);
            simple->m_SizeRange.z = SValuePair(0.0f, 0.0f);
        }
    }
}

void SEffect::ApplyScaleChange()
{
    for (SParticleEmitter* e : m_Emitters) {
        if (!e)
            continue;
        e->m_fSpawnScale = m_fScale;
        // A beam takes the absolute scale, while a trail takes the ratio to the previous one:
        // going from 1 to 2 doubles its widths.
        if (SBeamEmitter* beam = dynamic_cast<SBeamEmitter*>(e)) {
            beam->ScaleBeam(m_fScale);
        } else if (STrailEmitter* trail = dynamic_cast<STrailEmitter*>(e)) {
            // A trail's points grow by the change; from a scale of 0 there is no ratio to take.
            if (m_fPreviousScale > 0.0f)
                trail->ScaleWidths(m_fScale / m_fPreviousScale);
        }
    }
    m_bScaleChanged = 0;
}

// Runs an emitter ahead once, so that it appears already filled. Hidden emitters and those with no
// pre-warm are passed over.
void SEffect::PreWarm()
{
    for (SParticleEmitter* e : m_Emitters) {
        if (e == nullptr || e->m_bHidden || e->m_bPreWarmed || e->m_PreWarm == 0.0f)
            continue;
        // The pre-warm counts in average particle lives: 2 with lives from 1 to 3 is 4 seconds,
        // run in steps of 0.1.
        const float total = e->m_PreWarm * (e->m_Life.first + e->m_Life.second) / 2.0f;
        float done = 0.0f;
        // Bounded: a file's pre-warm of hours must not stall the engine thread.
        for (int steps = 0; done < total - 0.1f && steps < 3000; ++steps) {
            e->Update(0.1f);
            done += 0.1f;
        }
        // Takes the remainder in one update: normally about 0.1 at most, or all that is left when
        // the step limit ended the loop.
        if (total - done > 0.0f)
            e->Update(total - done);
        e->m_bPreWarmed = 1;
    }
}

// Runs in two phases. Until the resource is cloned, it fetches or waits for it and updates only
// the node and emitters. After that it applies dilation, steps the emitters, moves the node, then
// reports hits and progress.
void SEffect::Update(float dt)
{
    m_bUpdated = 1;
    if (m_ScaleInterpolator.Interpolation(dt))
        SetScale(m_fScale + m_ScaleInterpolator.m_Step);
    // A zero step keeps the old velocity, since there is no time to divide by.
    if (dt != 0.0f)
        m_EffectVelocity = (m_Position - m_LastPosition) / dt;
    m_LastPosition = m_Position;
    m_fAge += dt;
    SGraphic* graphic = SGraphic::Instance();
    if (graphic)
        graphic->AddEffectCount();

    if (!m_nLoaded) {
        if (m_pEffectRes == nullptr) {
            SResourceCache* cache = SGetResourceCache();
            // The effect's own name is the cache key. An object of the wrong class is released
            // again, and the search is repeated in the next Update.
            SGraphicObject* object = cache ? cache->GetOrCreate("SEffect", GetName(), 1) : nullptr;
            if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect))) {
                m_pEffectRes = static_cast<SEffect*>(object);
            } else {
                if (object)
                    object->Release();
                SGraphicLogLine() << "Warning: Effect Is None !";
                return;
            }
        }
        bool waiting = true;
        if (m_pEffectRes == this) {
            SGraphicLogLine() << "error : Effect is itself" << GetName();
            m_pEffectRes->Release();
            m_pEffectRes = nullptr;
        } else if (m_pEffectRes->IsLoaded()) {
            // A loop the caller asked for before the resource arrived outlasts its copy.
            const uint32_t loop = m_bLoop;
            if (!m_pEffectRes->Clone(this)) {
                MarkRemoved();
                return;
            }
            if (loop)
                m_bLoop = loop;
            m_nLoadPending = 0;
            m_nLoaded = 1;
            m_nLoadFailed = 0;
            // The age counts the wait as well: an effect 6 seconds old with a lifetime of 4 is
            // removed instead of playing late.
            if (GetLifeTime() < m_fAge) {
                MarkRemoved();
                return;
            }
            SetupMovement();
            // A stop asked for during the wait is applied again, to the emitters as the clone left
            // them.
            if (m_bFinishing)
                StopSpawn();
            waiting = false;
        } else {
            if (m_pEffectRes->IsLoadPending())
                m_pEffectRes->WaitLoadHook();
            else if (!m_pEffectRes->IsLoadFailed())
                m_pEffectRes->RequestAsyncLoad();
            // Checked after the request, so a load that fails at once is caught in the same frame.
            if (m_pEffectRes->IsLoadFailed()) {
                SGraphicLogLine() << "Waring: Effect " << m_pEffectRes->GetName() << " Load Failed ";
                MarkRemoved();
            }
        }
        // Returns before the local clock moves, so waiting uses up none of the effect's playing
        // time.
        if (waiting || !m_nLoaded) {
            if (m_bUiOwned) {
                SetPosition(SVector3(0, 0, 0));
                SetRotation(SQuaternion(0, 0, 0, 1));
                UpdateEmitters(dt);
            } else {
                UpdateEmitters(dt);
                SSceneNode::Update(dt);
            }
            return;
        }
    }

    // The box is emptied so that this update can rebuild it; the saved one returns at the end if
    // nothing was added.
    const SBox savedBox = m_LocalBox;
    m_LocalBox.SetNull();

    m_fDilationClock += dt;
    if (m_bDilationEnabled && m_Dilations.size() >= 2) {
        for (size_t i = 0; i + 1 < m_Dilations.size(); ++i) {
            const SEffectDilation& a = m_Dilations[i];
            const SEffectDilation& b = m_Dilations[i + 1];
            // Finds the pair of keys around the clock and blends their rates. With rate 1 at time
            // 0 and 0.5 at time 2, a clock of 1 gives 0.75, so a step of 0.1 becomes 0.075.
            // Outside the keys the step is unchanged. The strict upper bound keeps the division
            // from being by zero.
            if (a.m_fTime <= m_fDilationClock && m_fDilationClock < b.m_fTime) {
                const float f = SClampF((m_fDilationClock - a.m_fTime) / (b.m_fTime - a.m_fTime), 0.0f, 1.0f);
                dt *= a.m_fRate + f * (b.m_fRate - a.m_fRate);
                break;
            }
        }
    }
    // Tested before the clock advances below. A replay sets the clock back to 0, so a new round
    // asks for the dilation again.
    if (m_bTimeDilationRequest && m_fLocalTime == 0.0f && dt > 0.0f && graphic)
        graphic->AddTimeDilation(m_fTimeDilationDuration, m_fTimeDilationFactor);
    m_fLocalTime += dt;
    if (!m_bStarted)
        Start();
    if (m_bScaleChanged)
        ApplyScaleChange();

    // A long frame advances the emitters in steps no longer than MAX_EMITTER_STEP, so a particle
    // that lives shorter than the frame but was born late in it is alive at its end, as on a
    // fast machine; what happens once a frame (the node's own movement, progress marks, the
    // particles' hits offered to the triggers) still happens once.
    const int steps = EmitterStepCount(dt);
    const float step = steps > 1 ? dt / static_cast<float>(steps) : dt;
    for (int i = 0; i < steps; ++i) {
        // False means that Finish has run, so the rest of the frame, with the node's movement and
        // the progress marks, is skipped.
        if (!AdvanceEmitters(step, graphic)) {
            if (!m_bOwnedByEmitter)
                OfferHits();  // those of the steps before the end
            return;
        }
        if (i + 1 < steps && m_bLoop && !m_bFinishing)
            ReplayWithinStep();
    }
    if (!m_bUiOwned)
        SSceneNode::Update(dt);
    // Handles the last step after the node has updated, so a round begun here starts from the
    // node's new place.
    if (m_bLoop && !m_bFinishing)
        ReplayWithinStep();
    if (!m_bOwnedByEmitter)
        OfferHits();
    if (m_bTrackProgress) {
        // Uses the dilated step, so the marks follow the effect's own time and not the clock's.
        m_fProgressElapsed += dt;
        if (NotifyProgress(m_fProgressElapsed, false) == 0)
            m_bTrackProgress = 0;
    }
    PreWarm();
    m_LastPosition = m_Position;
    // With no emitters there is nothing left to play, so the effect ends after this one update.
    if (m_Emitters.empty())
        Finish();
    const SEngineCapabilityTable::SLevel& level = SGetEngineCapabilityTable().Current();
    // When the particle density setting changes, a looping effect starts a new round and records
    // the new level; one that doesn't loop plays on undisturbed.
    if (m_nDensitySnapshot != level.m_ParticleDensity && IsLooping()) {
        ReplayEmitters();
        m_nDensitySnapshot = level.m_ParticleDensity;
    }
    if (m_LocalBox.IsNull())
        m_LocalBox = savedBox;
}

// Rounds up, so with a limit of 0.05 a step of 0.12 becomes three of 0.04. Beyond the maximum
// count the steps grow longer instead of more numerous. The count is compared as a float, since a
// huge value would not fit an int.
int SEffect::EmitterStepCount(float dt)
{
    if (!(dt > MAX_EMITTER_STEP))
        return 1;
    const float n = std::ceil(dt / MAX_EMITTER_STEP);
    return n < static_cast<float>(MAX_EMITTER_STEPS) ? static_cast<int>(n) : MAX_EMITTER_STEPS;
}

// One step for all emitters: initialise, count down delays, restart or hide the finished ones,
// decide on a replay or the end, then update. Returns false only when Finish has ended the effect.
bool SEffect::AdvanceEmitters(float dt, SGraphic* graphic)
{
    const SEngineCapabilityTable::SLevel& level = SGetEngineCapabilityTable().Current();
    bool running = false, waitingEmitter = false;
    for (size_t i = 0; i < m_Emitters.size(); ++i) {
        SParticleEmitter* e = m_Emitters[i];
        if (e == nullptr || e->m_bHidden)
            continue;
        e->m_pOwner = this;
        e->m_nIndexInOwner = static_cast<int32_t>(i);
        if (!e->m_bStarted) {
            // Above the particle budget an emitter is initialised with a single particle instead
            // of its scaled count.
            const bool overBudget = graphic && graphic->GetParticleCount() > level.m_MaxParticleCount;
            e->Init(overBudget ? 1 : SScaleParticleCount(e->m_MaxParticles, level.m_ParticleDensity));
        }
        if (e->m_fDelayLeft != 0.0f) {
            e->m_fDelayLeft -= dt;
            // A delayed emitter counts as waiting, which keeps the effect from being taken for
            // finished before it has begun.
            if (e->m_fDelayLeft > 0.0f) {
                waitingEmitter = true;
                continue;
            }
            e->m_fDelayLeft = 0.0f;
        }
        e->m_SpawnShift = m_RandomOffset;
        if (!e->m_bFinished) {
            // A finished emitter can loop by itself only while the effect doesn't loop; otherwise
            // the effect's replay restarts all of them together.
            running = true;
        } else if (e->m_Loop && !m_bLoop) {
            e->m_fLoopWait -= dt;
            if (e->m_fLoopWait <= 0.0f)
                e->Restart();
        } else if (e->m_HideWhenFinished && !m_bFinishing) {
            e->m_bHidden = 1;
        }
    }
    if (!running && !waitingEmitter) {
        const bool looping = m_bLoop != 0;
        if (m_bFinishing && !looping)
            m_bEnded = 1;
        bool allHidden = true;
        for (SParticleEmitter* e : m_Emitters)
            if (e && !e->m_bHidden)
                allHidden = false;
        if (!m_Emitters.empty() && !allHidden && m_bFinishing) {
            // A finishing effect first plays its remaining replays, one each time the timer runs
            // out. At 0 it finishes, and the emitters must not be updated after that.
            if (m_nReplaysLeft == 0) {
                Finish();
                return false;
            }
            m_fReplayTimer -= dt;
            if (m_fReplayTimer <= 0.0f) {
                ReplayEmitters();
                --m_nReplaysLeft;
            }
        }
        // A looping effect replays without a count. The timer falls only while no emitter is
        // running or waiting, so the interval is a pause between rounds.
        if (looping && !m_bFinishing) {
            m_fReplayTimer -= dt;
            if (m_fReplayTimer <= 0.0f)
                ReplayEmitters();
        }
    }

    // Repeated before each emitter update, so a UI-owned effect never emits from a stray position.
    if (m_bUiOwned) {
        SetPosition(SVector3(0, 0, 0));
        SetRotation(SQuaternion(0, 0, 0, 1));
    }
    UpdateEmitters(dt);
    return true;
}

void SEffect::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (!m_nLoaded || viewport == nullptr || !(viewport->m_nRenderFlags & 8))
        return;
    // A looping effect disappears with the node it follows, when that is invisible or wasn't
    // drawn. A node that can't be found hides nothing, and an effect that doesn't loop is drawn
    // regardless.
    if (m_nFollowedNode != -1 && IsLooping()) {
        SGraphic* graphic = SGraphic::Instance();
        if (SSceneNode* followed = graphic ? graphic->FindSceneNode(m_nFollowedNode) : nullptr)
            if (!followed->IsVisible() || !(followed->GetNodeFlags() & NODE_FLAG_DRAWN))
                return;
    }
    // UI-owned effects are drawn over the UI by the UI effect player.
    if (m_bUiOwned) {
        if (SUiEffectMgr* player = SUiEffectMgr::Instance())
            player->AddDeferred(this);
        return;
    }
    // Rendered before its first full update, the effect is only started and draws nothing this
    // time.
    if (!m_bStarted) {
        Start();
        return;
    }
    // With a nonzero projection type distance doesn't matter. Otherwise the limit grows with the
    // world scale: 50 at a scale of 100 reaches 5000.
    bool near = viewport->m_Camera.GetProjectionType() != 0;
    if (!near) {
        const float limit = static_cast<float>(SGetEngineCapabilityTable().Current().m_EffectCullDistance) * WorldScale();
        near = viewport->m_Camera.GetPosition(0).Distance(m_Position) <= limit;
    }
    bool coloured = false;
    for (SParticleEmitter* e : m_Emitters) {
        if (e == nullptr)
            continue;
        // The light is gathered at most once per call, and only if an emitter uses it.
        if (e->m_UseEffectColor && !coloured) {
            const SColor c = ComputeLightColour();
            const float w = m_fLightInfluence;
            // Blends from white to the light by the influence: 0.25 with a channel of 0.2 gives
            // 0.75 + 0.05 = 0.8, and 0 leaves white.
            m_LightColour = SColor((1 - w) + w * c.r, (1 - w) + w * c.g, (1 - w) + w * c.b, (1 - w) + w * c.a);
            coloured = true;
            // One line as the light around the effect first colours it.
            if (!m_bLitLogged) {
                m_bLitLogged = true;
                const auto byte = [](float v) { return static_cast<int32_t>(SClampF(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
                SGraphicLogLine() << "Effect " << GetEffectResName() << " Lit " << byte(m_LightColour.r) << ","
                                  << byte(m_LightColour.g) << "," << byte(m_LightColour.b);
            }
        }
        // Distant emitters are marked and not skipped: each still gets its Render call below, with
        // m_bVisible at 0.
        e->m_bVisible = near ? 1 : 0;
        e->m_pOwner = this;
    }
    for (SParticleEmitter* e : m_Emitters)
        if (e)
            e->Render(ri, viewport);
}
