/*
 * Drives one character through a motion in fixed slices of STEP_MS. For each slice Step adds the
 * motion's own movement (OwnDisplacement) to that of the velocity channels (IntegrateChannels),
 * moves the character against the map (CollisionMove) and lets the key frames choose the next
 * frame (NextFrame, KeyStep). m_ActiveKey names the hold the motion is in, -1 for none, and
 * decides whether movement comes from move keys or from velocity and acceleration. Hooks called on
 * the way can end the motion or the character, so Owner and Record are looked up again after them.
 * Channel values are in 1/1024 of a map unit, motion data in whole units.
 */
#include "client/logic/npc/npc_mover.h"

#include <cmath>
#include <cstdlib>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/player/skill_mgr.h"

namespace {

// Clamps instead of wrapping, so an oversized movement keeps its direction: 3000000000 gives
// 2147483647.
int32_t Sat32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

bool IsZero(const SLogicVectorBase& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

int64_t ISqrt(int64_t v)
{
    // Keeps a negative value away from the floating-point root, whose NaN has no integer value.
    if (v <= 0)
        return 0;
    if (g_pMathUtility && g_pMathUtility->IsReady())
        return g_pMathUtility->Sqrt(v);
    return static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
}

// A local-frame movement turned to map axes by the facing.
SLogicVectorBase ToWorld(const SLogicVectorBase& local, int32_t facing)
{
    // Height is not affected by the facing. Until the math tables are ready, x and y pass through
    // unturned as well.
    SLogicVectorBase out = local;
    if (g_pMathUtility && g_pMathUtility->IsReady() && (local.x != 0 || local.y != 0))
        g_pMathUtility->TransDeltaLocalToWorld(local.x, local.y, facing, out.x, out.y);
    return out;
}

// v shortened to len along dir.
SLogicVectorBase AlongDir(const SLogicVectorBase& dir, int32_t len)
{
    if (g_pMathUtility && g_pMathUtility->IsReady()) {
        SLogicVector v(0, 0, 0);
        v.Extend(dir, len);
        return v;
    }
    // Plain scaling for the time before the tables are ready: (3, 4, 0) has length 5, so a len of
    // 10 gives (6, 8, 0).
    const double n = std::sqrt(static_cast<double>(dir.x) * dir.x + static_cast<double>(dir.y) * dir.y +
                               static_cast<double>(dir.z) * dir.z);
    if (n == 0)
        return {0, 0, 0};
    return {static_cast<int32_t>(dir.x * len / n), static_cast<int32_t>(dir.y * len / n),
            static_cast<int32_t>(dir.z * len / n)};
}

// Act-done trigger of a motion: (owner index x 65536 + start serial).
void OnActDoneTrigger(int32_t, uintptr_t user, const void*, int32_t)
{
    // Undoes the packing made in Start: 327687 is owner 5 with serial 7. The serial goes along so
    // that a trigger of an earlier start can be told from the current one.
    SNpc* npc = SGetLiveNpc(static_cast<int32_t>(user >> 16));
    if (npc)
        npc->GetAction().GetMover().OnActDone(static_cast<uint16_t>(user & 0xFFFF));
}

}  // namespace

void SNpcMover::Init(int32_t owner)
{
    m_Owner = owner;
    // Without a motion Record answers null, which makes IsFinished true and the frame count 0.
    m_Motion = -1;
    m_Rate = 1.0f;
    m_Frame = m_CarriedTime = m_ReachedFrame = 0;
    m_LastMoveKey = -1;
    m_Accum[0] = m_Accum[1] = m_Accum[2] = 0;
    m_ActiveKey = 0;
    m_CollisionMode = 1;
    m_ChannelsOn = 1;
    m_StoppedAtStart = 1;
    // All three at -1 mean that there is no target; CollisionMove and Predict then follow the
    // displacement itself.
    m_MoveTarget = {-1, -1, -1};
    m_FallNotices = 0;
    m_NoRootMotion = 1;
    m_FigureVariant = -1;
    m_Done = 0;
    // Written directly and not through SendVelocities, so Init does not touch the character's
    // representation.
    m_Send = 0;
    m_Serial = 0;
    for (SNpcMoveChannel& c : m_Channels)
        c = SNpcMoveChannel{};
    m_Fraction[0] = m_Fraction[1] = m_Fraction[2] = 0;
}

SNpc* SNpcMover::Owner() const { return SGetLiveNpc(m_Owner); }

SNpcAction* SNpcMover::Action() const
{
    SNpc* npc = Owner();
    return npc ? &npc->GetAction() : nullptr;
}

// The record depends on the figure as well as on the motion id, so a change of figure gives
// another record for the same m_Motion; Step stops the motion in that case.
const SNpcMotion* SNpcMover::Record() const
{
    const SNpc* npc = Owner();
    const SNpcMotionSet* set = SGetNpcMotionTable();
    if (!npc || !set || m_Motion < 0)
        return nullptr;
    return set->GetMotion(npc->GetFigureId(), m_Motion);
}

void SNpcMover::Start(int32_t motion, float rate, int32_t send, int32_t hold, int32_t noRootMotion)
{
    SNpc* npc = Owner();
    const SNpcMotionSet* set = SGetNpcMotionTable();
    const SNpcMotion* rec = npc && set ? set->GetMotion(npc->GetFigureId(), motion) : nullptr;
    // An unknown, disabled or empty motion ends the current one rather than leaving it running.
    if (!rec) {
        Stop();
        return;
    }
    m_Motion = motion;
    m_Rate = rate;
    m_Frame = m_CarriedTime = 0;
    m_FigureVariant = npc->GetFigureId();
    m_ReachedFrame = 0;
    m_LastMoveKey = -1;
    m_Accum[0] = m_Accum[1] = m_Accum[2] = 0;
    m_ActiveKey = -1;
    m_CollisionMode = rec->m_StartCollisionMode;
    m_ChannelsOn = rec->m_ChannelsOn;
    m_FallNotices = 0;
    m_NoRootMotion = noRootMotion;
    m_StoppedAtStart = 0;
    m_MoveTarget = {-1, -1, -1};
    m_Hold = hold;
    m_Done = 0;
    // Raised before it is packed below, so the new trigger carries the number of this start.
    ++m_Serial;
    const uintptr_t user = static_cast<uintptr_t>(static_cast<uint32_t>(m_Owner)) * 65536u + m_Serial;
    npc->GetRepresent().ResetActDoneTriggerProp(motion, &OnActDoneTrigger, user);
    npc->GetRepresent().ResetSkillDoneTriggerProp(motion, static_cast<uintptr_t>(m_Owner));
    // Comes last because it uses the new rate. The channels are not reset by a start, so a push
    // begun earlier carries on through the new motion.
    SendVelocities(send);
}

void SNpcMover::Stop()
{
    m_Done = 1;
    SNpc* npc = Owner();
    // The trigger is removed under the old motion id, so this has to come before m_Motion is
    // reset.
    if (npc && m_Motion >= 0)
        npc->GetRepresent().ResetActDoneTriggerProp(m_Motion, nullptr, 0);
    // Clears the shown velocity only; the channels keep their values and Step goes on integrating
    // them.
    SendVelocities(0);
    m_Motion = -1;
    m_Rate = 1.0f;
    m_Frame = m_CarriedTime = m_ReachedFrame = 0;
    m_FigureVariant = -1;
    m_Accum[0] = m_Accum[1] = m_Accum[2] = 0;
    m_ActiveKey = -1;
    m_CollisionMode = 1;
    m_ChannelsOn = 1;
    m_StoppedAtStart = 1;
    m_FallNotices = 0;
}

void SNpcMover::Step(int32_t ms)
{
    SNpc* npc = Owner();
    if (ms == 0 || !npc)
        return;
    if (npc->GetAction().GetCurKind() == NPCDO_STAND) {
        // A standing character's mover runs only while pushes move it on maps of other types.
        INpcMapLink* link = SGetNpcMapLink();
        const int32_t type = link && npc->GetMapIndex() >= 0 ? link->GetMapType(npc->GetMapIndex()) : 0;
        // Without a map link the type is 0, so a standing character is not stepped then either.
        if (npc->GetMapIndex() < 0 || type == 0 || type == 4 || ArePushesIdle())
            return;
    }
    // The frame and key indices belong to the old figure's record and would point at unrelated
    // keys in the new one.
    if (m_FigureVariant != -1 && m_FigureVariant != npc->GetFigureId())
        Stop();
    // The rate stretches time, not distance: 40 ms at rate 1.5 with 10 carried over make 70 ms to
    // split into slices.
    const uint32_t total = static_cast<uint32_t>(static_cast<float>(ms) * m_Rate) + static_cast<uint32_t>(m_CarriedTime);
    const uint32_t steps = total / STEP_MS;
    for (uint32_t s = 0; s < steps; ++s) {
        // The hooks of the previous slice may have removed the character.
        npc = Owner();
        if (!npc)
            return;
        SLogicVectorBase d{0, 0, 0};
        // Taken before anything moves, so one state decides both the own movement and the frame
        // advance. A finished motion adds nothing, but the channels still run.
        const bool finished = IsFinished();
        if (!finished) {
            AdvanceReached();
            // Motion data is in the character's local frame and is turned by the facing; channel
            // velocities are already in map axes and are added as they are.
            d = ToWorld(OwnDisplacement(*npc), npc->GetDir());
        }
        if (m_ChannelsOn) {
            const SLogicVectorBase c = IntegrateChannels(STEP_MS);
            d = {Sat32(int64_t{d.x} + c.x), Sat32(int64_t{d.y} + c.y), Sat32(int64_t{d.z} + c.z)};
        }
        if (!IsZero(d))
            CollisionMove(d);
        npc = Owner();
        if (!npc)
            return;
        // A hook may have stopped the motion during the move; advancing then would overwrite the
        // frame that Stop reset.
        if (!finished && m_Motion >= 0) {
            if (m_ActiveKey >= 0 && IsZero(d))
                npc->GetAction().SetGroundCheckNeeded();
            // The vertical state tested by key condition 1: 2 in collision mode 1, else 1 rising,
            // 3 falling, 0 level. CollisionMove may have set d.z to 0, so a fall stopped in this
            // slice counts as level.
            const int32_t c = m_CollisionMode == 1 ? 2 : (d.z > 0 ? 1 : (d.z < 0 ? 3 : 0));
            const int32_t next = NextFrame(m_Frame, c);
            // A jump sets the reached frame even backwards, as when a hold returns from 20 to 12;
            // a plain advance can only raise it.
            if (next != m_Frame + 1 || m_ReachedFrame < next)
                m_ReachedFrame = next;
            m_Frame = next;
        }
    }
    // The rest is kept in time already scaled by the rate, so short calls add up without losing
    // any.
    m_CarriedTime = static_cast<int32_t>(total - steps * STEP_MS);
}

void SNpcMover::AdvanceReached()
{
    const SNpcMotion* rec = Record();
    if (!rec)
        return;
    // At most two frames ahead and not past the end: of 30 frames, frame 10 allows 12 and frame 29
    // allows 30.
    const int32_t limit = rec->m_FrameCount < m_Frame + 2 ? rec->m_FrameCount : m_Frame + 2;
    while (m_ReachedFrame < limit) {
        const SMotionCtrlKeyFrame* key = nullptr;
        if (m_ActiveKey >= 0 && static_cast<size_t>(m_ActiveKey) < rec->m_KeyFrames.size()) {
            key = &rec->m_KeyFrames[static_cast<size_t>(m_ActiveKey)];
        } else {
            for (const SMotionCtrlKeyFrame& k : rec->m_KeyFrames)
                if (k.m_EndFrame == m_ReachedFrame) {
                    key = &k;
                    break;
                }
        }
        // Stops at the end frame of a hold key, since whether the motion goes on from there is not
        // known yet. While a hold is active the loop ends at once.
        if (key && key->m_KeyMode == 1)
            break;
        ++m_ReachedFrame;
    }
}

SLogicVectorBase SNpcMover::OwnDisplacement(SNpc& npc)
{
    const SNpcMotion* rec = Record();
    if (!rec)
        return {0, 0, 0};
    const int32_t index = npc.GetIndex();
    for (size_t i = 0; i < rec->m_Hits.size(); ++i) {
        // A hit fires at the middle of its range, rounded down: 10..15 fires at 12. Only that
        // exact frame counts, so a jump over it skips the hit and a hold passing it again repeats
        // it.
        const int64_t mid = (int64_t{rec->m_Hits[i].GetFirstFrame()} + rec->m_Hits[i].GetLastFrame()) / 2;
        if (mid == m_Frame) {
            SCombatCalcGuard guard;
            npc.GetAction().OnMotionHit(static_cast<int32_t>(i));
            // The hit may have removed the character or changed its motion. The saved index is
            // used for the check because npc may no longer be valid.
            if (!SGetLiveNpc(index) || Record() != rec)
                return {0, 0, 0};
        }
    }
    // Tested after the hits, so a motion started without root motion still deals them.
    if (m_NoRootMotion)
        return {0, 0, 0};
    if (m_ActiveKey < 0 || static_cast<size_t>(m_ActiveKey) >= rec->m_KeyFrames.size()) {
        const auto& keys = rec->m_MoveKeys;
        int32_t found = -1;
        // In ordinary play the next key is the one after the last used; the full search is for the
        // first key after a jump.
        const size_t after = static_cast<size_t>(m_LastMoveKey + 1);
        if (after < keys.size() && keys[after].m_Frame == m_Frame) {
            found = static_cast<int32_t>(after);
        } else {
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i].m_Frame == m_Frame) {
                    found = static_cast<int32_t>(i);
                    break;
                }
        }
        if (found < 0) {
            // A frame without a key does not move, and the cleared values keep GetMoveOffset from
            // reporting the previous frame's movement.
            m_Accum[0] = m_Accum[1] = m_Accum[2] = 0;
            return {0, 0, 0};
        }
        const SMotionTransKeyFrame& k = keys[static_cast<size_t>(found)];
        m_Accum[0] = k.m_Dx;
        m_Accum[1] = k.m_Dy;
        m_Accum[2] = k.m_Dz;
        m_LastMoveKey = found;
        return {k.m_Dx, k.m_Dy, k.m_Dz};
    }
    const SMotionCtrlKeyFrame& k = rec->m_KeyFrames[static_cast<size_t>(m_ActiveKey)];
    // The mean of the old and new per-frame velocity, at the character's scale (per mille).
    const int64_t scale = npc.GetScaleP();
    int32_t out[3];
    for (int a = 0; a < 3; ++a) {
        // With velocity 10, acceleration -4 and scale 1000 this gives 1000 * (-4 + 20) / 2000 = 8,
        // the mean of 10 and 6; the velocity is then 6.
        out[a] = Sat32(scale * (int64_t{k.m_Acc[a]} + 2 * int64_t{m_Accum[a]}) / 2000);
        m_Accum[a] = Sat32(int64_t{m_Accum[a]} + k.m_Acc[a]);
    }
    return {out[0], out[1], out[2]};
}

SLogicVectorBase SNpcMover::IntegrateChannels(int32_t ms)
{
    int64_t total[3] = {0, 0, 0};
    for (int32_t i = 0; i < CHANNELS; ++i) {
        SNpcMoveChannel& ch = m_Channels[i];
        if (!ch.m_Vel[0] && !ch.m_Vel[1] && !ch.m_Vel[2] && !ch.m_Acc[0] && !ch.m_Acc[1] && !ch.m_Acc[2])
            continue;
        // The distance was used up in an earlier slice, whose last stretch still counted; the
        // velocity ends here, and the representation is told while velocities are being sent.
        if ((ch.m_Limited & 1) && ch.m_Remain == 0) {
            ch.m_Vel[0] = ch.m_Vel[1] = ch.m_Vel[2] = 0;
            if (m_Send)
                SendVelocities(1);
            continue;
        }
        int64_t dv[3];
        // Accelerations are per 50 ms: 1024 over 25 ms adds 512 to the velocity.
        for (int a = 0; a < 3; ++a)
            dv[a] = int64_t{ms} * ch.m_Acc[a] / 50;
        // Gravity never rounds to zero.
        const int64_t az = int64_t{ms} * ch.m_Acc[2];
        // With a product of -30 the division gives 0, and a body at the top of its path would hang
        // there; -1 keeps it falling.
        if (ch.m_Acc[2] < 0 && az >= -49)
            dv[2] = -1;
        int64_t mean[3];
        int64_t disp[3];
        for (int a = 0; a < 3; ++a) {
            // The mean of old and new velocity is used, so the path does not depend much on the
            // slice length: velocity 2048 losing 1024 gives 1536, or 1.5 units in 50 ms.
            mean[a] = (dv[a] + 2 * int64_t{ch.m_Vel[a]}) / 2;
            disp[a] = int64_t{ms} * mean[a] / 50;
        }
        if (ch.m_Limited & 1) {
            const int64_t sq = disp[0] * disp[0] + disp[1] * disp[1] + disp[2] * disp[2];
            const int64_t len = (disp[0] > 3037000000LL || disp[0] < -3037000000LL) ? INT32_MAX : ISqrt(sq) / 1024;
            if (ch.m_Remain < len) {
                const SLogicVectorBase dir{Sat32(mean[0]), Sat32(mean[1]), Sat32(mean[2])};
                // Only the remaining distance is travelled, along the mean direction. It is kept
                // in whole units, so 3 left become a movement of length 3072.
                const SLogicVectorBase s = AlongDir(dir, Sat32(int64_t{ch.m_Remain} * 1024));
                disp[0] = s.x;
                disp[1] = s.y;
                disp[2] = s.z;
                ch.m_Remain = 0;
            } else {
                ch.m_Remain = Sat32(ch.m_Remain - len);
            }
        }
        for (int a = 0; a < 3; ++a) {
            total[a] += disp[a];
            // Updated after the displacement, which needed the old velocity.
            ch.m_Vel[a] = Sat32(ch.m_Vel[a] + dv[a]);
        }
        // Channel 0 alone reports the fall, each notice once per motion. With an acceleration of
        // -100 the top is reported at a velocity of 200 or less and the fall at -200 or less, in
        // separate slices because of the else.
        if (i == 0 && ch.m_Acc[2] < 0) {
            SNpcAction* action = Action();
            const int64_t vz = ch.m_Vel[2];
            if (!(m_FallNotices & 1) && -2 * int64_t{ch.m_Acc[2]} >= vz) {
                m_FallNotices |= 1;
                if (action)
                    action->OnFallTop();
            } else if ((m_FallNotices & 1) && !(m_FallNotices & 2) && 2 * int64_t{ch.m_Acc[2]} >= vz) {
                m_FallNotices |= 2;
                if (action)
                    action->OnFallBegin();
            }
        }
    }
    SLogicVectorBase out;
    int32_t* o = &out.x;
    for (int a = 0; a < 3; ++a) {
        total[a] += m_Fraction[a];
        // The shift rounds down, so the carried part stays in 0..1023 for negative sums too: -100
        // gives -1 unit and carries 924. Carrying it lets movement slower than one unit per slice
        // add up.
        const int64_t units = total[a] >> 10;
        m_Fraction[a] = static_cast<int32_t>(total[a] - units * 1024);
        o[a] = Sat32(units);
    }
    return out;
}

int32_t SNpcMover::CollisionMove(SLogicVectorBase& d)
{
    SNpc* npc = Owner();
    if (!npc)
        return 0;
    const SLogicVectorBase pos = npc->GetPos();
    // A negative position is answered as a collision on every side, without moving or calling the
    // collision hook.
    if (pos.x < 0 || pos.y < 0 || pos.z < 0)
        return 7;
    INpcMapLink* link = SGetNpcMapLink();
    const int32_t map = npc->GetMapIndex();
    if (!link || map < 0)
        return 0;
    const int32_t moveKind = m_Send ? 0 : 4;
    const int32_t index = npc->GetIndex();
    if (m_CollisionMode == 2) {
        SLogicVectorBase end = pos;
        int32_t flags = link->SweepNpc3D(map, index, pos, d, end);
        // The position is set before the collision is reported, so the hook already sees where the
        // character ended up.
        npc->ChgPos(end, moveKind, 1);
        // In the first frames of a motion a downward contact is ignored, so the ground the
        // character starts from is not taken for a landing.
        if (m_Motion >= 0 && (flags & 4) && d.z < 0 && m_Frame < EarlyFrames())
            flags &= ~4;
        if (flags == 0)
            return 0;
        // Runs before the hook and may set d.z to 0, in which case the hook's second argument is
        // 0.
        if (flags & 4)
            VerticalResponse(d);
        if (SNpcAction* action = Action())
            action->OnCollide(flags, (flags & 4) && d.z < 0 ? 1 : 0);
        Resync();
        // The response above may have stopped channels, so the shown velocity has to be replaced
        // after the position was synchronised.
        if (m_Send)
            SendVelocities(1);
        return flags;
    }
    if (m_CollisionMode == 1) {
        SLogicVectorBase end = pos;
        bool blocked = false;
        if (m_MoveTarget.x != -1 || m_MoveTarget.y != -1 || m_MoveTarget.z != -1) {
            // With a target only the length of the horizontal movement counts, the direction being
            // the target's: (3, 4) moves 5.
            const int32_t len = Sat32(ISqrt(int64_t{d.x} * d.x + int64_t{d.y} * d.y));
            blocked = link->MoveNpcTo(map, index, pos, m_MoveTarget, len, end);
        } else {
            blocked = link->MoveNpc2D(map, index, pos, d.x, d.y, end);
        }
        npc->ChgPos(end, moveKind, 1);
        if (!blocked)
            return 0;
        if (SNpcAction* action = Action())
            action->OnCollide(7, 0);
        Resync();
        if (m_Send)
            SendVelocities(1);
        return 7;
    }
    // In other collision modes the displacement is dropped and the character stays where it is.
    return 0;
}

void SNpcMover::VerticalResponse(SLogicVectorBase& d)
{
    const SNpcMotion* rec = Record();
    // Bit 0 stops the vertical part, bit 1 stops everything on a downward contact; without a
    // record both apply.
    const int32_t flags = rec ? rec->m_CollisionResponse : 3;
    for (SNpcMoveChannel& ch : m_Channels) {
        // Only movement in the direction of the contact ends, so a channel lifting the character
        // survives touching the ground.
        if ((flags & 1) && Sign(ch.m_Vel[2]) == Sign(d.z))
            ch.m_Vel[2] = 0;
        if (d.z < 0 && (flags & 2)) {
            ch.m_Vel[0] = ch.m_Vel[1] = ch.m_Vel[2] = 0;
            // Gravity is removed with the velocity, or the channel would start falling again in
            // the next slice; an upward acceleration stays.
            if (ch.m_Acc[2] < 0)
                ch.m_Acc[2] = 0;
        }
    }
    SNpc* npc = Owner();
    if (d.z < 0 && (flags & 2) && npc && npc->GetPosCheck() == 1) {
        d.z = 0;
        if (rec && !rec->m_KeyFrames.empty()) {
            const SMotionCtrlKeyFrame& last = rec->m_KeyFrames.back();
            // Once the frame has reached the end of a closing hold with condition 3, the rest of
            // the motion moves in 2D. The mode is set directly because CollisionMove synchronises
            // afterwards.
            if (last.m_CondType == 3 && last.m_KeyMode == 1 && m_Frame >= last.m_EndFrame)
                m_CollisionMode = 1;
        }
    }
    if (flags & 1)
        d.z = 0;
}

void SNpcMover::Resync()
{
    SNpc* npc = Owner();
    if (npc)
        npc->GetRepresent().SyncMotion(m_Motion, npc->GetPos(), m_Frame);
}

int32_t SNpcMover::NextFrame(int32_t frame, int32_t c)
{
    const SNpcMotion* rec = Record();
    if (!rec)
        return frame + 1;
    const int32_t count = rec->m_FrameCount;
    if (count < frame)
        return count;
    int32_t result = -1;
    // The active hold is asked first; the loop leaves it out, and an answer from another key
    // replaces its result.
    if (m_ActiveKey >= 0)
        result = KeyStep(m_ActiveKey, frame, c);
    for (size_t i = 0; i < rec->m_KeyFrames.size(); ++i) {
        // Key steps can stop the motion through the hooks they call.
        if (Record() != rec)
            break;
        const SMotionCtrlKeyFrame& k = rec->m_KeyFrames[i];
        // A hold key acts throughout its range, the other modes at their end frame alone.
        const bool match = k.m_KeyMode == 1 ? (k.m_StartFrame <= frame && frame <= k.m_EndFrame) : k.m_EndFrame == frame;
        if (match && static_cast<int32_t>(i) != m_ActiveKey) {
            const int32_t r = KeyStep(static_cast<int32_t>(i), frame, c);
            if (r != -1)
                result = r;
        }
        // Relies on the keys being sorted by end frame. The test comes after the key's own step,
        // so a hold that reaches past this frame is still handled.
        if (k.m_EndFrame > frame)
            break;
    }
    // -1 means that no key chose a frame, so the motion simply goes on; the result never passes
    // the frame count.
    const int32_t next = result == -1 ? frame + 1 : result;
    return next < count ? next : count;
}

int32_t SNpcMover::KeyStep(int32_t i, int32_t frame, int32_t c)
{
    const SNpcMotion* rec = Record();
    SNpc* npc = Owner();
    if (!rec || !npc || i < 0 || static_cast<size_t>(i) >= rec->m_KeyFrames.size())
        return -1;
    // Copied because the calls below reach outside code that may change the motion.
    const SMotionCtrlKeyFrame k = rec->m_KeyFrames[static_cast<size_t>(i)];
    bool holds = false;
    switch (k.m_CondType) {
    case 1:
        holds = c == k.m_CondValue;
        break;
    case 2:
        holds = true;
        break;
    case 3:
        holds = npc->GetPosCheck() == 0;
        break;
    case 4:
        holds = npc->GetPosCheck() == 1;
        break;
    default:
        break;
    }
    if (holds) {
        if (k.m_KeyMode == 3) {
            // For modes 2 and 3 m_StartFrame is not a frame but the value to set.
            SetChannelsOn(k.m_StartFrame);
        } else if (k.m_KeyMode == 2) {
            SetCollisionMode(k.m_StartFrame);
        } else if (k.m_KeyMode == 1) {
            if (m_ActiveKey < 0) {
                m_ActiveKey = i;
                // The hold starts from the key's own velocity; from here on m_Accum is the running
                // velocity and no longer a single frame's movement.
                for (int a = 0; a < 3; ++a)
                    m_Accum[a] = k.m_Vel[a];
                npc->GetRepresent().OnMotionHold(1, m_Hold);
                SendVelocities(m_Send);
            }
            // The loop of a hold: with a range of 12..20, frame 20 returns to 12 for as long as
            // the condition holds.
            if (frame == k.m_EndFrame)
                return k.m_StartFrame;
        }
        return -1;
    }
    // A failed condition matters only for a hold, which it ends or skips.
    if (k.m_KeyMode != 1)
        return -1;
    // Either the hold was running and is released, or a condition 3 hold was never entered and the
    // shown motion must jump over it as the frame does below.
    if (i == m_ActiveKey)
        npc->GetRepresent().OnMotionHold(0, m_Hold);
    else if (k.m_CondType == 3 && frame >= k.m_StartFrame)
        npc->GetRepresent().JumpMotionTo(m_Motion, k.m_EndFrame + 1);
    SendVelocities(m_Send);
    m_ActiveKey = -1;
    const int32_t end = k.m_EndFrame + 1;
    // Goes on behind the hold: end frame 20 gives 21, or the frame count if that is smaller.
    return rec->m_FrameCount < end ? rec->m_FrameCount : end;
}

void SNpcMover::SetChannel(int32_t i, const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t limited,
                           int32_t distance, int32_t raw)
{
    if (i < 0 || i >= CHANNELS || !Owner())
        return;
    SetChannelMotion(i, vel, acc, raw);
    // Bit 0 makes the distance count; it is in whole units even when the velocities are given raw.
    m_Channels[i].m_Limited = limited;
    m_Channels[i].m_Remain = distance;
}

void SNpcMover::SetChannelMotion(int32_t i, const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t raw)
{
    if (i < 0 || i >= CHANNELS || !Owner())
        return;
    SNpcMoveChannel& ch = m_Channels[i];
    // Whole units become 1/1024 units, so 5 is stored as 5120; raw values are in that scale
    // already.
    const int64_t k = raw ? 1 : 1024;
    ch.m_Vel[0] = Sat32(vel.x * k);
    ch.m_Vel[1] = Sat32(vel.y * k);
    ch.m_Vel[2] = Sat32(vel.z * k);
    ch.m_Acc[0] = Sat32(acc.x * k);
    ch.m_Acc[1] = Sat32(acc.y * k);
    ch.m_Acc[2] = Sat32(acc.z * k);
    if (m_Send)
        SendVelocities(1);
}

void SNpcMover::GetChannel(int32_t i, SLogicVectorBase& vel, SLogicVectorBase& acc, int32_t raw) const
{
    // Cleared first, so a bad index or a missing character reads as no movement.
    vel = acc = {0, 0, 0};
    if (i < 0 || i >= CHANNELS || !Owner())
        return;
    const SNpcMoveChannel& ch = m_Channels[i];
    // Shifting rounds down: 1536 reads as 1 and -1 as -1. Raw values avoid that loss when they are
    // written back.
    const int shift = raw ? 0 : 10;
    vel = {ch.m_Vel[0] >> shift, ch.m_Vel[1] >> shift, ch.m_Vel[2] >> shift};
    acc = {ch.m_Acc[0] >> shift, ch.m_Acc[1] >> shift, ch.m_Acc[2] >> shift};
}

bool SNpcMover::IsChannelIdle(int32_t i) const
{
    if (!Owner() || i < 0 || i >= CHANNELS)
        return true;
    const SNpcMoveChannel& ch = m_Channels[i];
    // Velocity alone decides, so a channel with an acceleration that has not acted yet counts as
    // idle.
    return ch.m_Vel[0] == 0 && ch.m_Vel[1] == 0 && ch.m_Vel[2] == 0;
}

void SNpcMover::SetRate(float rate)
{
    if (!Owner())
        return;
    m_Rate = rate;
    // The sent velocity grows with the rate and the acceleration with its square, so both are out
    // of date after a change.
    SendVelocities(m_Send);
}

void SNpcMover::SetChannelsOn(int32_t v)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    m_ChannelsOn = v;
    npc->GetRepresent().SyncMotion(m_Motion, npc->GetPos(), m_Frame);
    SendVelocities(m_Send);
}

void SNpcMover::SetCollisionMode(int32_t v)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    m_CollisionMode = v;
    npc->GetRepresent().SyncMotion(m_Motion, npc->GetPos(), m_Frame);
    SendVelocities(m_Send);
}

bool SNpcMover::IsFinished() const
{
    const SNpcMotion* rec = Record();
    if (!rec)
        return true;
    // Both are needed: a motion on its last frame goes on until it is marked done, and one marked
    // done still plays to its end.
    return m_Done && m_Frame >= rec->m_FrameCount;
}

bool SNpcMover::IsPastCancel() const
{
    const SNpcMotion* rec = Record();
    // A motion without a cancel frame in its file has 0 here and can be cancelled from the start.
    return !rec || m_Frame >= rec->m_CancelFrame;
}

int32_t SNpcMover::GetFrameCount() const
{
    const SNpcMotion* rec = Record();
    return rec ? rec->m_FrameCount : 0;
}

int32_t SNpcMover::HasRootMotion(int32_t motion) const
{
    const SNpc* npc = Owner();
    const SNpcMotionSet* set = SGetNpcMotionTable();
    const SNpcMotion* rec = npc && set ? set->GetMotion(npc->GetFigureId(), motion) : nullptr;
    return rec ? rec->m_RootMotion : 0;
}

bool SNpcMover::IsMovingKey() const
{
    const SNpcMotion* rec = Record();
    if (!rec || m_ActiveKey < 0 || static_cast<size_t>(m_ActiveKey) >= rec->m_KeyFrames.size())
        return false;
    // Judged by the hold's starting x velocity in the file, in either direction; exactly 16 does
    // not count.
    return std::abs(static_cast<long long>(rec->m_KeyFrames[static_cast<size_t>(m_ActiveKey)].m_Vel[0])) > 16;
}

bool SNpcMover::HasAirHold() const
{
    const SNpcMotion* rec = Record();
    if (!rec)
        return false;
    for (const SMotionCtrlKeyFrame& k : rec->m_KeyFrames)
        if (k.m_KeyMode == 1 && k.m_CondType == 3)
            return true;
    return false;
}

const SMotionSkillDmgKeyFrame* SNpcMover::GetHitFrame(int32_t i) const
{
    const SNpcMotion* rec = Record();
    if (!rec || i < 0 || static_cast<size_t>(i) >= rec->m_Hits.size())
        return nullptr;
    return &rec->m_Hits[static_cast<size_t>(i)];
}

bool SNpcMover::IsHitNear() const
{
    const SMotionSkillDmgKeyFrame* hit = GetHitFrame(0);
    // True from one frame before the first hit on: a first frame of 10 answers true from 9. A
    // motion without hits answers true throughout.
    return !hit || m_Frame > hit->GetFirstFrame() - 2;
}

int32_t SNpcMover::GetKeyStart(int32_t i) const
{
    const SNpcMotion* rec = Record();
    if (!rec || i < 0 || static_cast<size_t>(i) >= rec->m_KeyFrames.size())
        return -1;
    const SMotionCtrlKeyFrame& k = rec->m_KeyFrames[static_cast<size_t>(i)];
    // In the other modes the field is a setting, so it is not given out as a frame.
    return k.m_KeyMode == 1 ? k.m_StartFrame : -1;
}

void SNpcMover::Seek(int32_t frame)
{
    const SNpcMotion* rec = Record();
    SNpc* npc = Owner();
    if (!rec || !npc || frame == m_Frame)
        return;
    m_Frame = frame;
    if (m_ActiveKey >= 0 && static_cast<size_t>(m_ActiveKey) < rec->m_KeyFrames.size()) {
        const SMotionCtrlKeyFrame& k = rec->m_KeyFrames[static_cast<size_t>(m_ActiveKey)];
        // A seek inside the hold's range keeps the hold and its velocity; outside it the hold is
        // released and the representation is told.
        if (k.m_KeyMode == 1 && (frame < k.m_StartFrame || frame > k.m_EndFrame)) {
            m_ActiveKey = -1;
            m_ReachedFrame = frame;
            npc->GetRepresent().OnMotionHold(0, m_Hold);
            SendVelocities(m_Send);
        }
    }
}

void SNpcMover::SkipHold()
{
    const SNpcMotion* rec = Record();
    SNpc* npc = Owner();
    if (!rec || !npc || m_ActiveKey < 0 || static_cast<size_t>(m_ActiveKey) >= rec->m_KeyFrames.size())
        return;
    // Goes to the frame KeyStep would choose when the hold's condition fails, without waiting for
    // it.
    const int32_t end = rec->m_KeyFrames[static_cast<size_t>(m_ActiveKey)].m_EndFrame + 1;
    m_Frame = rec->m_FrameCount < end ? rec->m_FrameCount : end;
    m_ActiveKey = -1;
    m_ReachedFrame = m_Frame;
    npc->GetRepresent().OnMotionHold(0, m_Hold);
    SendVelocities(m_Send);
}

void SNpcMover::SeekShown(int32_t /*mode*/, int32_t frame)
{
    SNpc* npc = Owner();
    if (!npc || frame > GetFrameCount())
        return;
    Seek(frame);
    npc->GetRepresent().JumpMotionTo(m_Motion, frame);
}

int32_t SNpcMover::JumpToHoldKey(int32_t flags, int32_t /*mode*/, int32_t last, int32_t /*blend*/)
{
    const SNpcMotion* rec = Record();
    SNpc* npc = Owner();
    if (!rec || !npc)
        return 0;
    int32_t found = -1;
    for (size_t i = 0; i < rec->m_KeyFrames.size(); ++i)
        if (rec->m_KeyFrames[i].m_KeyMode == 1) {
            found = static_cast<int32_t>(i);
            // Takes the first hold key, or with last at 1 goes on to the final one.
            if (last != 1)
                break;
        }
    if (found < 0)
        return 0;
    const SMotionCtrlKeyFrame& k = rec->m_KeyFrames[static_cast<size_t>(found)];
    // The two bits are independent: bit 0 moves the logic frame behind the hold, bit 1 moves the
    // shown motion to the hold's start. Neither reports the end of a hold, unlike SkipHold.
    if (flags & 1) {
        const int32_t end = k.m_EndFrame + 1;
        m_Frame = rec->m_FrameCount < end ? rec->m_FrameCount : end;
        m_ActiveKey = -1;
        m_ReachedFrame = m_Frame;
    }
    if (flags & 2)
        npc->GetRepresent().JumpMotionTo(m_Motion, k.m_StartFrame);
    return 1;
}

void SNpcMover::JumpToFirstHold(int32_t flags, int32_t /*mode*/)
{
    const SNpcMotion* rec = Record();
    SNpc* npc = Owner();
    // Applies only when the very first key is a hold; a later hold is not searched for.
    if (!rec || !npc || rec->m_KeyFrames.empty() || rec->m_KeyFrames[0].m_KeyMode != 1)
        return;
    if (flags & 1)
        Seek(rec->m_KeyFrames[0].m_StartFrame);
    if (flags & 2)
        npc->GetRepresent().JumpMotionTo(m_Motion, rec->m_KeyFrames[0].m_StartFrame);
}

void SNpcMover::GetMoveOffset(SLogicVectorBase& out) const
{
    const SNpc* npc = Owner();
    if (!npc) {
        out = {0, 0, 0};
        return;
    }
    // m_Accum is the movement of one frame at rate 1; at a higher rate more frames pass in the
    // same time, so the offset grows with it.
    const SLogicVectorBase local{static_cast<int32_t>(static_cast<float>(m_Accum[0]) * m_Rate),
                                 static_cast<int32_t>(static_cast<float>(m_Accum[1]) * m_Rate),
                                 static_cast<int32_t>(static_cast<float>(m_Accum[2]) * m_Rate)};
    out = ToWorld(local, npc->GetDir());
}

void SNpcMover::SendVelocities(int32_t on)
{
    // Remembered so that later changes can repeat the current state by passing m_Send, and know
    // whether to send at all.
    m_Send = on;
    SNpc* npc = Owner();
    if (!npc)
        return;
    if (!on) {
        npc->GetRepresent().SetMoveVelocity({0, 0, 0}, {0, 0, 0});
        return;
    }
    // At least 1, because the interval divides below.
    const int32_t interval = npc->GetAction().GetStepInterval() > 0 ? npc->GetAction().GetStepInterval() : 1;
    const double k = 2.0 * m_Rate / interval;
    int64_t v[3] = {0, 0, 0};
    int64_t a[3] = {0, 0, 0};
    for (const SNpcMoveChannel& ch : m_Channels)
        for (int i = 0; i < 3; ++i) {
            v[i] += ch.m_Vel[i];
            a[i] += ch.m_Acc[i];
        }
    SLogicVectorBase vel;
    SLogicVectorBase acc;
    int32_t* pv = &vel.x;
    int32_t* pa = &acc.x;
    for (int i = 0; i < 3; ++i) {
        // At rate 1 and interval 4 the factor is 0.5, so a channel sum of 10240 is sent as 5
        // units. Accelerations take the square of the factor, as they are per step twice over.
        pv[i] = Sat32(static_cast<int64_t>(k * static_cast<double>(v[i]))) >> 10;
        pa[i] = Sat32(static_cast<int64_t>(k * k * static_cast<double>(a[i]))) >> 10;
    }
    npc->GetRepresent().SetMoveVelocity(vel, acc);
}

void SNpcMover::Predict(int32_t ms, SLogicVectorBase& out) const
{
    const SNpc* npc = Owner();
    INpcMapLink* link = SGetNpcMapLink();
    // Leaves the output as it was, so the caller needs a value of its own in it.
    if (!npc || npc->GetMapIndex() < 0 || !link)
        return;
    const SLogicVectorBase pos = npc->GetPos();
    int64_t d[3] = {0, 0, 0};
    const SNpcMotion* rec = Record();
    if (rec)
        ms = static_cast<int32_t>(static_cast<float>(ms) * m_Rate);
    if (rec && !m_NoRootMotion) {
        // Works on a copy, so a prediction does not disturb the running hold.
        int32_t accum[3] = {m_Accum[0], m_Accum[1], m_Accum[2]};
        const bool held = m_ActiveKey >= 0 && static_cast<size_t>(m_ActiveKey) < rec->m_KeyFrames.size();
        for (int32_t i = 0; i < ms / STEP_MS; ++i) {
            SLogicVectorBase local{0, 0, 0};
            if (held) {
                const SMotionCtrlKeyFrame& k = rec->m_KeyFrames[static_cast<size_t>(m_ActiveKey)];
                int32_t* l = &local.x;
                for (int a = 0; a < 3; ++a) {
                    l[a] = Sat32((int64_t{k.m_Acc[a]} + 2 * int64_t{accum[a]}) / 2);
                    accum[a] = Sat32(int64_t{accum[a]} + k.m_Acc[a]);
                }
            } else {
                // Looks at the frames in plain order from the current one and does not foresee
                // holds or jumps on the way.
                for (const SMotionTransKeyFrame& k : rec->m_MoveKeys)
                    if (k.m_Frame == m_Frame + i) {
                        local = {k.m_Dx, k.m_Dy, k.m_Dz};
                        break;
                    }
            }
            const SLogicVectorBase w = ToWorld(local, npc->GetDir());
            d[0] += w.x;
            d[1] += w.y;
            d[2] += w.z;
        }
    }
    // Each channel is integrated once over the whole time instead of slice by slice, without the
    // carried fraction, so the result can differ slightly from what Step does.
    if (m_ChannelsOn) {
        int64_t sum[3] = {0, 0, 0};
        for (const SNpcMoveChannel& ch : m_Channels) {
            int64_t disp[3];
            int64_t mean[3];
            for (int a = 0; a < 3; ++a) {
                const int64_t dv = int64_t{ms} * ch.m_Acc[a] / 50;
                mean[a] = (dv + 2 * int64_t{ch.m_Vel[a]}) / 2;
                disp[a] = int64_t{ms} * mean[a] / 50;
            }
            if (ch.m_Limited & 1) {
                const int64_t len = ISqrt(disp[0] * disp[0] + disp[1] * disp[1] + disp[2] * disp[2]) / 1024;
                // The remaining distance caps the prediction but is not used up by it.
                if (ch.m_Remain < len) {
                    const SLogicVectorBase s = AlongDir({Sat32(mean[0]), Sat32(mean[1]), Sat32(mean[2])},
                                                       Sat32(int64_t{ch.m_Remain} * 1024));
                    disp[0] = s.x;
                    disp[1] = s.y;
                    disp[2] = s.z;
                }
            }
            for (int a = 0; a < 3; ++a)
                sum[a] += disp[a];
        }
        for (int a = 0; a < 3; ++a)
            d[a] += sum[a] >> 10;
    }
    const SLogicVectorBase delta{Sat32(d[0]), Sat32(d[1]), Sat32(d[2])};
    SLogicVectorBase end = pos;
    if (m_CollisionMode == 2) {
        // Only the end point is taken: the character is not moved and no collision is reported.
        link->SweepNpc3D(npc->GetMapIndex(), npc->GetIndex(), pos, delta, end);
    } else if (m_CollisionMode == 1) {
        if (m_MoveTarget.x != -1 || m_MoveTarget.y != -1 || m_MoveTarget.z != -1)
            link->MoveNpcTo(npc->GetMapIndex(), npc->GetIndex(), pos, m_MoveTarget,
                            Sat32(ISqrt(int64_t{delta.x} * delta.x + int64_t{delta.y} * delta.y)), end);
        else
            link->MoveNpc2D(npc->GetMapIndex(), npc->GetIndex(), pos, delta.x, delta.y, end);
    } else {
        end = delta;
    }
    out = end;
}
