// The set-piece action kinds: death, appearing, special acts (played a number of times,
// optionally moving), attaching to another character and named acts.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/core/engine_wrappers.h"
#include "client/core/text_format.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_upper_hooks.h"

namespace {

// Death state words and modes.
enum { DEATH_COUNT = 0, DEATH_TIMEOUT = 1, DEATH_SECOND = 2 };
// The mode sits in the top four bits of the fourth parameter. DEATH_PLAY goes to DEATH_COUNTDOWN
// when the motion ends, and countdown or DEATH_WAIT_MOTION go to DEATH_DONE, which is final.
enum { DEATH_PLAY = 0, DEATH_COUNTDOWN = 1, DEATH_WAIT_MOTION = 2, DEATH_DONE = 3 };
// Special act state words: moving, the run state from word 1, the shown motion, the rate.
enum { SPECIAL_MOVING = 0, SPECIAL_RUN = 1, SPECIAL_SHOWN = 11, SPECIAL_RATE = 12 };
// Attach state words.
enum { ATTACH_HOST = 0, ATTACH_RELEASE = 1 };
// Named act state words.
enum { NAMED_MIN_STEPS = 0, NAMED_END_LOOP = 1 };
// Motions.
enum { M_DEATH = 14, M_DEATH2 = 15, M_APPEAR = 16, M_CAUGHT = 37 };
constexpr int32_t kRepeatForever = 255;
// Bit 24 lies just above the packed facing and repeat: the largest real value is 0x00FFFFFF, so
// one unsigned comparison tells "keep the facing" from an explicit one.
constexpr int32_t kKeepFacing = 0x1000000;
// Body effect of a player character that appears.
constexpr int32_t kPlayerReviveEF = 12;

// The shift is done unsigned so that a set top bit cannot turn the mode negative.
int32_t DeathMode(int32_t p4) { return static_cast<int32_t>(static_cast<uint32_t>(p4) >> 28); }

// Rates share the integer state words with the run state, so their bits are copied unchanged; a
// cast would convert the value, and a pointer cast would break the aliasing rules.
float LoadActFloat(const int32_t* w)
{
    float f = 1.0f;
    std::memcpy(&f, w, sizeof f);
    return f;
}

void StoreActFloat(int32_t* w, float f) { std::memcpy(w, &f, sizeof f); }

// A missing table or name gives an empty string, so callers can format or pass on the result
// without a null check.
const char* CommonName(const char* key)
{
    const SNpcResSet* res = SGetNpcResTable();
    const char* s = res ? res->GetCommonName(key) : nullptr;
    return s ? s : "";
}

}  // namespace

// ---- death ----

void SNpcAction::Die(int32_t p1, int32_t p2, int32_t p3, int32_t a, int32_t b)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    // Only the low 16 bits are kept; bit 15 survives as the sign, which BeginDeath tests to choose
    // an open-ended death.
    const int32_t lie = npc->GetDeathLieFrame() & 0xFFFF;
    // Packs lie frame in bits 0-15, gravity in 16-23 and b in 24-27. Lie 30, gravity 10 and b 1
    // give 0x010A001E. Bits 28-31 stay 0, so a death from here starts in DEATH_PLAY.
    const int32_t params[4] = {p1, p2, p3,
                               static_cast<int32_t>(static_cast<uint32_t>(lie) | (static_cast<uint32_t>(a) & 0xFF) << 16 |
                                                    (static_cast<uint32_t>(b) & 0xF) << 24)};
    // The kind stands in m_New only while the begin function runs. A command that was waiting
    // there is overwritten and does not start after the death.
    m_New.m_Kind = NPCDO_DEATH;
    BeginDeath(params);
    m_New.m_Kind = 0;
}

void SNpcAction::BeginDeath(const int32_t* given)
{
    SNpc* npc = Owner();
    // The latch refuses a second death even when the current kind is no longer NPCDO_DEATH, so
    // OnDeath runs once per latch.
    if (!npc || m_Cur.m_Kind == NPCDO_DEATH || m_DeathLatch)
        return;
    m_DeathLatch = 1;
    int32_t p[4] = {given[0], given[1], given[2], given[3]};
    // Gravity byte 0 means "default" and is filled in before Begin, so the stored command carries
    // the actual value. The other bits of the word are kept.
    if (((p[3] >> 16) & 0xFF) == 0)
        p[3] = static_cast<int32_t>((static_cast<uint32_t>(p[3]) & 0xFF00FFFFu) |
                                    (static_cast<uint32_t>(DefaultGravity()) & 0xFF) << 16);
    // The notice can lead to the character's removal, so the owner is looked up again before any
    // state is changed.
    npc->OnDeath();
    if (!Owner())
        return;
    Begin(NPCDO_DEATH, p, 0);
    const int16_t lie = static_cast<int16_t>(p[3] & 0xFFFF);
    m_State[DEATH_COUNT] = lie;
    // A negative lie frame leaves the count negative, which StepDeath never counts down, and the
    // timeout is practically endless. Otherwise the count becomes 2 and the timeout 200 steps, 10
    // seconds at 50 ms a step.
    if (p[3] & 0x8000) {
        m_State[DEATH_TIMEOUT] = INT_MAX;
    } else {
        m_State[DEATH_COUNT] = 2;
        m_State[DEATH_TIMEOUT] = 200;
    }
    SNpcRepresent& rp = npc->GetRepresent();
    // A death that arrives past DEATH_PLAY skips the movie and the first motion and shows the
    // second one directly.
    if (DeathMode(p[3]) != DEATH_PLAY) {
        rp.PlayAni(M_DEATH2, 0, 1, 1.0f, 0, 0, 0);
        m_Mover.Start(M_DEATH2, 1.0f, 0, 0, 0);
        m_State[DEATH_SECOND] = 1;
        return;
    }
    if (const int32_t movie = npc->GetDeathMovieId(); movie > 0) {
        const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
        if (hooks.PlayDeathMovie) {
            hooks.PlayDeathMovie(movie, npc->GetPos(), npc->GetDir());
            // The movie's scripts may have removed the character.
            if (Owner() != npc || m_Cur.m_Kind != NPCDO_DEATH)
                return;
        }
    }
    rp.PlayAni(M_DEATH, 0, 1, 1.0f, 0, 0, 0);
    m_Mover.Start(M_DEATH, 1.0f, 0, 0, 0);
    m_State[DEATH_SECOND] = 0;
}

// Advances the death by one step: the timeout can end it in whatever mode it is, otherwise the
// mode decides. The mode is then written back into the fourth parameter.
void SNpcAction::StepDeath()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    int32_t mode = DeathMode(m_Cur.m_Param[3]);
    if (mode == DEATH_DONE)
        return;
    // Stays true when the timeout is already 0 or runs from 1 to 0 in this step, so a motion that
    // never reports its end cannot keep the death open. With 200 the 200th step finishes it.
    bool finish = true;
    if (m_State[DEATH_TIMEOUT] != 0) {
        const int32_t before = m_State[DEATH_TIMEOUT]--;
        if (before != 1) {
            finish = false;
            switch (mode) {
            case DEATH_WAIT_MOTION:
                finish = MotionEnded();
                break;
            case DEATH_COUNTDOWN:
                // A count of 2 goes to 1 in the first countdown step and finishes in the second. A
                // count of 0 finishes at once, and a negative one waits for the timeout.
                if (m_State[DEATH_COUNT] == 0)
                    finish = true;
                else if (m_State[DEATH_COUNT] > 0)
                    finish = m_State[DEATH_COUNT]-- == 1;
                break;
            case DEATH_PLAY:
                // The end of the motion only switches the mode; the countdown starts with the next
                // step, so the fade gets those steps before the death is done.
                if (MotionEnded()) {
                    m_State[DEATH_SECOND] = 1;
                    npc->GetRepresent().EnableFade(1);
                    mode = DEATH_COUNTDOWN;
                }
                break;
            default:
                break;
            }
        }
    }
    // Storing DEATH_DONE makes later steps return at the top, so the combat state is reset once
    // per death.
    if (finish) {
        mode = DEATH_DONE;
        m_Cur.m_Param[3] = static_cast<int32_t>((static_cast<uint32_t>(m_Cur.m_Param[3]) & 0x0FFFFFFFu) |
                                                static_cast<uint32_t>(mode) << 28);
        npc->ResetCombatState();
        return;
    }
    m_Cur.m_Param[3] =
        static_cast<int32_t>((static_cast<uint32_t>(m_Cur.m_Param[3]) & 0x0FFFFFFFu) | static_cast<uint32_t>(mode) << 28);
}

// ---- appear ----

void SNpcAction::Appear()
{
    m_New.m_Kind = NPCDO_REVIVE;
    BeginAppear();
    m_New.m_Kind = 0;
}

void SNpcAction::BeginAppear()
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind == NPCDO_REVIVE)
        return;
    const int32_t params[4] = {0, 0, 0, 0};
    Begin(NPCDO_REVIVE, params, 0);
    INpcMapLink* link = SGetNpcMapLink();
    const SLogicVectorBase pos = npc->GetPos();
    if (link && npc->GetMapIndex() >= 0) {
        int32_t floor = pos.z;
        // The search starts 200 above the character so that a floor slightly over its feet is
        // found too. Near INT_MAX the height is clamped, because the addition would overflow.
        const SLogicVectorBase probe{pos.x, pos.y, pos.z > INT_MAX - 200 ? INT_MAX : pos.z + 200};
        const bool found = link->FindFloor(npc->GetMapIndex(), npc->GetIndex(), probe, floor);
        // Computed in 64 bits, as the difference of two 32-bit heights may not fit in 32. It is
        // negative when the floor is above the character.
        const int64_t drop = found ? int64_t{pos.z} - floor : 0;
        // Snaps to the floor only over a short drop: from height 1000 a floor at 950 is taken, one
        // at 850 leaves the character in the air. Without a floor the position is set again
        // unchanged.
        if (drop <= 99)
            npc->ChgPos(found ? SLogicVectorBase{pos.x, pos.y, floor} : pos, 1, 1);
        // The move may have removed the character, so nothing below may touch it before this
        // check.
        if (!Owner())
            return;
    }
    SNpcRepresent& rp = npc->GetRepresent();
    const bool hasMotion = HasMotion(M_APPEAR);
    if (hasMotion)
        rp.PlayAni(M_APPEAR, 0, 1, 1.0f, 0, 0, 0);
    if (npc->GetType() != NPC_TYPE_PLAYER) {
        SNpcFigureQueryer q(npc->GetFigureId());
        const char* ef = q.IsValid() ? q.GetStr(NPCFIG_REVIVE_EF) : "";
        if (ef && ef[0])
            rp.PlayEffectByName(ef, 1, nullptr, -1);
    } else {
        rp.AddBodyEF(kPlayerReviveEF, 0, 0);
    }
    // Without an appear motion there is no end to wait for, so the action is closed within the
    // same call, after the effect has been started.
    if (hasMotion)
        m_Mover.Start(M_APPEAR, 1.0f, 0, 0, 0);
    else
        EndAppear();
}

void SNpcAction::StepAppear()
{
    // The motion is looked up on each step, so the appearance also ends if the figure no longer
    // has it.
    if (!HasMotion(M_APPEAR) || MotionEnded())
        EndAppear();
}

void SNpcAction::EndAppear()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    Stand();
    EndAction();
    // The revive is reported last, once the action has been left, and only if the character still
    // exists.
    if (Owner())
        npc->ReportRevive();
}

// ---- special act ----

void SNpcAction::SpecialAct(int32_t motion, int32_t showMode, int32_t /*unused*/, int32_t repeat, int32_t facing,
                            int32_t moveFlags, int32_t interruptible, int32_t rate, int32_t flagByte)
{
    // Repeat takes bits 0-7 and the facing bits 8-23: facing 0x4000 with repeat 3 gives
    // 0x00400003. A negative facing sets the keep bit instead.
    const uint32_t p4 = facing < 0 ? static_cast<uint32_t>(kKeepFacing) | (static_cast<uint32_t>(repeat) & 0xFF)
                                   : (static_cast<uint32_t>(facing) & 0xFFFF) << 8 | (static_cast<uint32_t>(repeat) & 0xFF);
    // The second word holds the flag byte, the show mode from bit 8 and the rate in percent from
    // bit 16. The third holds the interruptible value in its low half and the permission to move
    // in bit 16.
    const int32_t params[4] = {
        motion,
        static_cast<int32_t>((static_cast<uint32_t>(flagByte) & 0xFF) | (static_cast<uint32_t>(showMode) & 0xFF) << 8 |
                             (static_cast<uint32_t>(rate) & 0xFFFF) << 16),
        static_cast<int32_t>((static_cast<uint32_t>(interruptible) & 0xFFFF) | (moveFlags & 1 ? 0x10000u : 0u)),
        static_cast<int32_t>(p4)};
    m_New.m_Kind = NPCDO_SPECIALACTION;
    BeginSpecial(params);
    m_New.m_Kind = 0;
}

void SNpcAction::BeginSpecial(const int32_t* given)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    int32_t p[4] = {given[0], given[1], given[2], given[3]};
    const int32_t show = (p[1] >> 8) & 0xFF;
    // Show mode 2 gets through even when the current action is not interruptible. An unknown mode
    // or a motion the figure lacks leaves the current action untouched.
    if (!(show == 2 || m_Interruptible) || !HasMotion(p[0]) || show > 2)
        return;
    const int32_t facing = static_cast<uint32_t>(p[3]) >= static_cast<uint32_t>(kKeepFacing)
                               ? npc->GetDir()
                               : static_cast<int32_t>((static_cast<uint32_t>(p[3]) >> 8) & 0xFFFF);
    // What a run or a moving special act leaves to this one.
    const int32_t leftKind = m_Cur.m_Kind;
    // The leftovers are read before Begin, because it replaces the current command that tells how
    // the state words are laid out: a run keeps its state from word 0, a special act from
    // SPECIAL_RUN.
    const bool leftMoving = leftKind == NPCDO_RUN || (leftKind == NPCDO_SPECIALACTION && m_State[SPECIAL_MOVING]);
    const int32_t leftWalk = leftKind == NPCDO_RUN ? m_State[0] : m_State[SPECIAL_RUN];
    const float leftRatio = leftKind == NPCDO_RUN ? GetRunRatio() : LoadActFloat(&m_State[SPECIAL_RATE]);
    const SLogicVectorBase leftTarget = GetMoveTarget();

    Begin(NPCDO_SPECIALACTION, p, p[2] & 0xFFFF);
    m_State[SPECIAL_SHOWN] = MOTION_NONE;
    // The rate is a percentage, so 150 plays at 1.5.
    StoreActFloat(&m_State[SPECIAL_RATE], static_cast<float>(static_cast<uint32_t>(p[1]) >> 16) / 100.0f);
    // The movement goes on only if there was one, the request allows it and the motion has root
    // motion. The old ratio then replaces the requested rate, so the speed does not jump.
    if (leftMoving && (p[2] & 0x10000) && m_Mover.HasRootMotion(p[0])) {
        if ((m_Cur.m_Param[1] & 0xFF) == 0)
            m_Cur.m_Param[1] |= 1;
        StoreActFloat(&m_State[SPECIAL_RATE], leftRatio);
        if (RunSetup(leftTarget.x, leftTarget.y, 0, 1, leftWalk, &m_State[SPECIAL_RUN], 0, 0)) {
            m_State[SPECIAL_MOVING] = 1;
        } else {
            // No run could be set up, so the velocity left from the old action is cleared and
            // sent; otherwise the character would slide on.
            m_Mover.SetChannel0({0, 0, 0}, {0, 0, 0});
            m_Mover.SendVelocities(1);
        }
    }
    const bool moving = m_State[SPECIAL_MOVING] != 0;
    SNpcRepresent& rp = npc->GetRepresent();
    const int32_t repeat = p[3] & 0xFF;
    const float rate = LoadActFloat(&m_State[SPECIAL_RATE]);
    // With show mode 1 or 2 a motion already playing is not restarted, so the picture stays
    // continuous.
    if (!(rp.IsAniPlaying(p[0]) && show != 0))
        rp.PlayAni(p[0], moving ? 2 : 1, repeat == kRepeatForever ? -1 : 1, rate, 0, 0, 0);
    if (repeat == kRepeatForever)
        rp.SetAniLoop(p[0], true);
    if (facing != npc->GetDir())
        npc->Turn(facing, 0, 1, 1, 0);
    SpecialShow(facing);
    if (m_Mover.GetMotion() != p[0])
        m_Mover.Start(p[0], 1.0f, moving ? 0 : 1, 1, moving ? 1 : 0);
    if (show == 2) {
        // If there is no hold key to jump to, the act cannot be shown as asked and the character
        // stands instead.
        if (!m_Mover.JumpToHoldKey(3, 0, 0, 0))
            Stand();
    } else if (show == 1) {
        m_Mover.JumpToFirstHold(3, 0);
    }
}

void SNpcAction::SpecialShow(int32_t facing)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    if (facing < 0)
        facing = npc->GetDir();
    SNpcRepresent& rp = npc->GetRepresent();
    // While moving, facing and run direction can differ, so the body is rotated by part and the
    // run display gets the twist that fits the chosen run side. Standing, the whole model simply
    // turns.
    if (m_State[SPECIAL_MOVING]) {
        rp.GetMesh().ChangeActionRotation(1, facing & 0xFFFF, 0, 0, 60, 2);
        const int32_t* run = &m_State[SPECIAL_RUN];
        SNpcRunChoice choice;
        ChooseRunMotion(run[0], run[2], npc->GetDir(), npc->IsFightState(), choice);
        ShowRun(run, RunTwist(1, choice), true, LoadActFloat(&m_State[SPECIAL_RATE]));
        return;
    }
    rp.Turn(facing & 0xFFFF, 0, 1, 200, 0);
}

void SNpcAction::StepSpecial()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    const int32_t repeat = m_Cur.m_Param[3] & 0xFF;
    // An endless act returns before the end test, so it stays until another command replaces it.
    if (repeat == kRepeatForever)
        return;
    if (MotionEnded()) {
        // Copied first, because EndSpecialAct makes another command current.
        const int32_t p[3] = {m_Cur.m_Param[0], m_Cur.m_Param[1], m_Cur.m_Param[2]};
        EndSpecialAct();
        if (repeat <= 1 || !Owner() || npc->IsDead())
            return;
        // Each replay is a new act with the count lowered by one: repeat 3 is followed by 2 and
        // then 1, three plays in all. A moving act has just been turned back into a run, which
        // BeginSpecial picks up again as its movement.
        const int32_t again[4] = {p[0], p[1], p[2], (repeat - 1) + npc->GetDir() * 256};
        m_New.m_Kind = NPCDO_SPECIALACTION;
        BeginSpecial(again);
        m_New.m_Kind = 0;
        return;
    }
    SpecialShow(-1);
    // When the run reaches its end the act does not: the velocity is cleared and the motion plays
    // on in place.
    if (m_State[SPECIAL_MOVING] && !RunStep(1, &m_State[SPECIAL_RUN])) {
        m_State[SPECIAL_MOVING] = 0;
        m_Mover.SetChannel0({0, 0, 0}, {0, 0, 0});
        m_Mover.SendVelocities(1);
    }
}

// A moving act hands its target and walk flag back to an ordinary run, whose state now starts at
// word 0. If that run cannot be set up, or the act stood still, the action simply ends.
void SNpcAction::EndSpecialAct()
{
    if (m_State[SPECIAL_MOVING]) {
        const SLogicVectorBase target = GetMoveTarget();
        const int32_t walk = m_State[SPECIAL_RUN];
        const int32_t params[4] = {target.x, target.y, walk, 0};
        Begin(NPCDO_RUN, params, 1);
        if (RunSetup(target.x, target.y, 0, RunTurnMode(walk), walk, m_State, 0, 0))
            return;
    }
    EndAction();
}

// True means the request is used up, even when RunSetup fails and the act goes on as it was. False
// leaves the request to the caller.
bool SNpcAction::TakeRunInSpecial(const int32_t* request)
{
    if (m_State[SPECIAL_MOVING] >= 2 || !(m_Cur.m_Param[2] & 0x10000) || !m_Mover.HasRootMotion(m_Mover.GetMotion()))
        return false;
    if (RunSetup(request[0], request[1], 0, 1, request[2] == 1 ? 1 : 0, &m_State[SPECIAL_RUN],
                 static_cast<int32_t>(static_cast<uint32_t>(request[3]) >> 8), 0))
        m_State[SPECIAL_MOVING] = 1;
    return true;
}

// ---- attach ----

void SNpcAction::BeginAttach(const int32_t* given)
{
    SNpc* npc = Owner();
    if (!npc || npc->GetRegionIndex() < 0 || npc->IsDead())
        return;
    const int32_t params[4] = {given[0], given[1], given[2], 0};
    Begin(NPCDO_ATTACH, params, 0);
    // Host -1 means not linked yet; StepAttach searches until it finds the host. Release -1 means
    // no release was asked, which is what IsAttached tests.
    m_State[ATTACH_HOST] = -1;
    m_State[ATTACH_RELEASE] = -1;
    // A third parameter of 0 means caught, and the second then picks the motion: 2 gives motion
    // 39, looped. Other values mean riding, and no motion is started here.
    if (params[2] == 0) {
        npc->GetRepresent().PlayAni(M_CAUGHT + params[1], 0, -1, 1.0f, 0, 0, 0);
        npc->GetRepresent().SetAniLoop(M_CAUGHT + params[1], true);
    }
    npc->UnregisterBody();
}

void SNpcAction::StepAttach()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    if (m_State[ATTACH_RELEASE] >= 0) {
        // Release stores 1: the first step lowers it to 0, the second finds 0 and ends the action.
        if (m_State[ATTACH_RELEASE]-- == 0)
            EndAction();
        return;
    }
    SNpc* host = SGetLiveNpc(m_State[ATTACH_HOST]);
    // Reached before the first link and again when the stored host has gone from its slot; the ID
    // is then looked up anew.
    if (!host) {
        const SNpcSet* set = SNpcSet::Instance();
        const int32_t index = set ? set->FindNpcIndexByID(static_cast<uint32_t>(m_Cur.m_Param[0])) : -1;
        host = SGetLiveNpc(index);
        // The host must have a scene node to hang on. Until then nothing is stored, so the next
        // step tries again.
        if (!host || host->GetRepresent().GetNodeId() < 0)
            return;
        // A rider sits on the host's second unit (a mount) only when the host has one; the
        // caught one hangs on the host's main unit.
        SNpcRepresent& hostRp = host->GetRepresent();
        if (m_Cur.m_Param[2] != 0) {
            const int32_t mount = hostRp.GetSecondUnit().GetNode();
            if (mount >= 0) {
                // Ride tags are numbered from 1, so index 0 asks for tag 1; the catch tags below
                // use the index as it is.
                const std::string tag = SFormatText(CommonName("CommonRideTagName"), m_Cur.m_Param[1] + 1);
                npc->GetRepresent().AttachTo(0, tag.c_str(), mount, CommonName("CommonRideSeatName"));
            }
        } else {
            const std::string tag = SFormatText(CommonName("CatchTagFmt"), m_Cur.m_Param[1]);
            const std::string seat = SFormatText(CommonName("CatchedTagFmt"), m_Cur.m_Param[1]);
            npc->GetRepresent().AttachTo(0, tag.c_str(), hostRp.GetNodeId(), seat.c_str());
        }
        if (host == SGetLocalPlayerNpc())
            npc->GetRepresent().ResetPickFlag(0);
        m_State[ATTACH_HOST] = host->GetIndex();
    }
    // Attaching moves only the model, so the logic position is copied from the host on every step.
    npc->ChgPos(host->GetPos(), 1, 1);
}

void SNpcAction::Release()
{
    // Once a release is under way IsAttached is false, so a second call cannot restart the
    // countdown.
    if (IsAttached())
        m_State[ATTACH_RELEASE] = 1;
}

int32_t SNpcAction::GetAttachHost() const
{
    if (!IsAttached())
        return -1;
    // The stored index may outlive the host, so the slot is checked before it is given out.
    return SGetLiveNpc(m_State[ATTACH_HOST]) ? m_State[ATTACH_HOST] : -1;
}

// ---- named act ----

void SNpcAction::NamedAct(const char* name, int32_t count, int32_t backwards, int32_t duration)
{
    const int32_t params[4] = {count, backwards, duration, 0};
    m_New.m_Kind = NPCDO_NAMEDACT;
    m_New.m_Name = name ? name : "";
    // The name is passed by reference into m_New, so it may be cleared only after BeginNamedAct
    // has copied it into the current command.
    BeginNamedAct(params, m_New.m_Name);
    m_New.m_Kind = 0;
    m_New.m_Name.clear();
}

void SNpcAction::BeginNamedAct(const int32_t* given, const std::string& name)
{
    SNpc* npc = Owner();
    if (!npc || npc->IsDead())
        return;
    const int32_t zero[4] = {0, 0, 0, 0};
    Begin(NPCDO_NAMEDACT, zero, 1);
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    const bool movie = hooks.MoviePlaying && hooks.MoviePlaying();
    // The duration is the animation's; the mesh plays it at its own length. Both units play it.
    // Its control points stay asleep (flag 1) until `SNpc::EnableActLooping` starts a loop at one:
    // played with them awake, an act whose control point loops could never be let go.
    SNpcRepresent& rp = npc->GetRepresent();
    // While a movie plays the count given to the units is -1 instead of the requested one; a set
    // backwards parameter plays at speed -1.
    for (SMeshUnit* unit : {&rp.GetMesh(), &rp.GetSecondUnit()})
        unit->PlayAction(name.c_str(), 0, movie ? -1 : given[0], given[1] ? -1.0f : 1.0f, 0, 0, 1, 0, 0);
    m_Cur.m_Name = name;
    m_Cur.m_Param[0] = given[0];
    m_State[NAMED_MIN_STEPS] = 8;
    m_State[NAMED_END_LOOP] = 0;
}

void SNpcAction::StepNamedAct()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    --m_State[NAMED_MIN_STEPS];
    // Ending needs the ninth step or later (8 falls below 0 only then), the loop-end request and a
    // mesh that has finished the action. Without ClientEndNormalActLoop the act does not end here.
    if (m_State[NAMED_MIN_STEPS] < 0 && m_State[NAMED_END_LOOP] &&
        npc->GetRepresent().GetMesh().IsActionFree(m_Cur.m_Name.c_str(), m_Cur.m_Param[0]))
        EndAction();
}

void SNpcAction::ClientEndNormalActLoop()
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_NAMEDACT)
        return;
    SMeshUnit& mesh = npc->GetRepresent().GetMesh();
    if (mesh.GetNode() >= 0) {
        const char* name = mesh.GetActionName(1);
        if (name)
            mesh.EnableActionLoop(name, 0);
    }
    // Set even when the mesh has no node or no action name, so that StepNamedAct can still end the
    // act.
    m_State[NAMED_END_LOOP] = 1;
}

void SNpcAction::ShowTilt(int32_t tilt, int32_t atOnce)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    // Only hurt, death and cast show a tilt; for other kinds the part stays -1 and the call does
    // nothing.
    int32_t part = -1;
    if (m_Cur.m_Kind == NPCDO_HURT || m_Cur.m_Kind == NPCDO_DEATH)
        part = 2;
    else if (m_Cur.m_Kind == NPCDO_SKILL)
        part = 0;
    // Only the pitch of the action rotation carries the tilt (mask 1).
    if (part >= 0)
        npc->GetRepresent().GetMesh().ChangeActionRotation(part, 0, tilt, 0, atOnce ? 0 : 200, 1);
}
