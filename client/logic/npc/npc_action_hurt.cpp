// The action kinds that show a character reacting with its body: hurt (flinch, knock-back,
// push), lying after a knock-down, jumping and falling, and dodging.
#include <cstdint>
#include <cstdlib>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_ctrl_notice.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/player/skill.h"

namespace {

// Hurt state words.
enum { HURT_COUNT = 0, HURT_SINCE_LAND = 1, HURT_LANDED = 3, HURT_BLOCK = 4, HURT_LAND_POS = 7, HURT_OTHER = 10,
       // HURT_BLOCK and HURT_LAND_POS each start a group of three words, x, y and z, so words 4 to
       // 6 and 7 to 9 are taken.
       HURT_BLOCKED = 13, HURT_IN_FLIGHT = 15 };
// Jump state words.
enum { JUMP_TYPE = 0, JUMP_LANDED = 1, JUMP_HANDLED = 2, JUMP_NEAR_FLOOR = 4 };
// Hurt types.
enum { HURT_FLINCH = 1, HURT_KNOCKBACK = 2, HURT_PUSH = 3 };
// Figure flags: no hurt flash in turn combat (0x40); the body leaves the map in flight (0x20).
constexpr int32_t kFigNoFlash = 0x40;
constexpr int32_t kFigPopup = 0x20;
// The hurt flash: its time, rise and fall in ms.
constexpr int32_t kHurtFlash[3] = {600, 100, 100};
// Motions.
enum { M_FLINCH = 7, M_FLINCH2 = 8, M_PUSH = 9, M_KNOCK = 10, M_KNOCK_HIGH = 11, M_LYING = 12, M_JUMP = 17,
       // M_JUMP, M_FIGHT_JUMP and M_DODGE are bases: jump type 2 plays motion 19, or 22 in a
       // fight, and the dodge directions 0 to 3 play motions 27 to 30.
       M_FIGHT_JUMP = 20, M_KNOCK_LOW = 26, M_DODGE = 27, M_FLINCH_PLAIN = 125 };

// Shared by all characters: alternates flinch motions 7 and 8.
uint32_t g_FlinchCounter = 0;

// These four take the packed hurt word apart. The mask comes after the shift, so a variant of 8 or
// more, which makes the word negative, still reads correctly.
int32_t HurtType(int32_t p4) { return (p4 >> 24) & 0xF; }
int32_t HurtVariant(int32_t p4) { return (p4 >> 28) & 0xF; }
int32_t HurtGravity(int32_t p4) { return (p4 >> 16) & 0xFF; }
int32_t HurtTopRate(int32_t p4) { return (p4 >> 8) & 0xFF; }

// Mind that the selector comes before the top rate in the arguments but lies below it in the word.
// Variant 1, type 2, gravity 10, selector 2 and rate 255 give 0x120AFF02. Values are cut to their
// field, not clamped: gravity 300 would be kept as 44.
int32_t PackHurt(int32_t variant, int32_t type, int32_t gravity, int32_t motionSel, int32_t topRate)
{
    return static_cast<int32_t>((static_cast<uint32_t>(variant) & 0xF) << 28 | (static_cast<uint32_t>(type) & 0xF) << 24 |
                                (static_cast<uint32_t>(gravity) & 0xFF) << 16 |
                                (static_cast<uint32_t>(topRate) & 0xFF) << 8 | (static_cast<uint32_t>(motionSel) & 0xFF));
}

int32_t FigureFlags(const SNpc& npc)
{
    SNpcFigureQueryer q(npc.GetFigureId());
    return q.IsValid() ? q.GetInt(NPCFIG_FLAG) : 0;
}

int32_t HurtAngleTo(int32_t dx, int32_t dy)
{
    if (!g_pMathUtility || !g_pMathUtility->IsReady() || (dx == 0 && dy == 0))
        return 0;
    return g_pMathUtility->RotByZAxis(dx, dy);
}

}  // namespace

int32_t SNpcAction::DefaultGravity() { return SNpc::GetDefgNormal(); }

// The meaning of x and y depends on the type: a flinch takes a count and a facing, a knock-back
// the velocity, a push the distance and the angle.
void SNpcAction::Hurt(int32_t variant, int32_t type, int32_t x, int32_t y, int32_t vz, int32_t gravity,
                      int32_t motionSel, int32_t topRate, int32_t extra)
{
    m_New.m_Kind = NPCDO_HURT;
    m_New.m_Param[0] = x;
    m_New.m_Param[1] = y;
    // Vertical speed and extra share one word: vz -3 and extra 5 give 0xFFFD0005, and shifting
    // right by 16 brings the -3 back with its sign.
    m_New.m_Param[2] = static_cast<int32_t>(static_cast<uint32_t>(vz) << 16 | (static_cast<uint32_t>(extra) & 0xFFFF));
    m_New.m_Param[3] = PackHurt(variant, type, gravity, motionSel, topRate);
    BeginHurt();
    m_New.m_Kind = 0;
}

// Decides first whether the hurt happens at all, then rewrites its words for special situations,
// and only then replaces the current action. An early return leaves the running action current.
void SNpcAction::BeginHurt()
{
    SNpc* npc = Owner();
    if (!npc || npc->GetRegionIndex() < 0 || npc->IsPendingRemoval() || npc->IsDead())
        return;
    // A working copy, because the steps below may turn the hurt into another type before it
    // starts.
    int32_t p[4] = {m_New.m_Param[0], m_New.m_Param[1], m_New.m_Param[2], m_New.m_Param[3]};
    // Turn combat: a character waiting for its strategy or casting only flashes.
    if (SCombatUnit* unit = npc->GetCombatUnit()) {
        const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
        // Both the hook and its answer count: without a hook nobody is taken to be waiting.
        const bool waits = hooks.CombatUnitWaitsStrategy && hooks.CombatUnitWaitsStrategy(unit);
        if (waits || m_Cur.m_Kind == NPCDO_SKILL) {
            if ((FigureFlags(*npc) & kFigNoFlash) == 0)
                npc->GetRepresent().Flash(kHurtFlash[0], kHurtFlash[1], kHurtFlash[2]);
            return;
        }
    }
    // The cast has the say: a skill that does not allow interruption by reason 2 makes the hurt
    // drop out. Otherwise the cast is marked as cancelled here and replaced below.
    if (m_Cur.m_Kind == NPCDO_SKILL && !InterruptCast(2))
        return;
    // An attached character only shows the flinch and stays attached; a knock-back goes on and
    // replaces the attachment.
    if (m_Cur.m_Kind == NPCDO_ATTACH && IsAttached()) {
        if (HurtType(p[3]) != HURT_KNOCKBACK) {
            npc->GetRepresent().PlayAni(M_FLINCH, 0, 3, 1.0f, 0, 0, 0);
            return;
        }
    }
    if (npc->GetPosCheck() == 0)
        return;
    // A knock-back in flight is taken over: the new hurt continues the flight.
    bool takeOver = false;
    if (m_Cur.m_Kind == NPCDO_HURT && HurtType(m_Cur.m_Param[3]) == HURT_KNOCKBACK && m_State[HURT_LANDED] == 0) {
        takeOver = true;
        // A weaker hurt must not stop the flight, so it is rewritten as a knock-back with the
        // present velocity. Special flag 0x8 switches this off, and a new knock-back uses its own
        // velocity.
        if ((npc->GetSpecialFlags() & 0x8) == 0 && HurtType(p[3]) != HURT_KNOCKBACK) {
            SLogicVectorBase vel, acc;
            m_Mover.GetChannel(0, vel, acc, 0);
            const int32_t keep = SGetNpcComVar(NPCCFG_HURTAWAY_LANDKEEP_FRAME);
            p[0] = vel.x;
            p[1] = vel.y;
            p[2] = static_cast<int32_t>(static_cast<uint32_t>(vel.z) << 16 | (static_cast<uint32_t>(keep) & 0xFFFF));
            // Gravity is packed as a positive number while the channel holds it as negative z
            // acceleration, hence the sign change: acc.z -10 becomes gravity 10. The rate 0xFF
            // means full speed at the top.
            p[3] = PackHurt(HurtVariant(p[3]), HURT_KNOCKBACK, -acc.z, 0, 0xFF);
        }
    }
    // Someone already down cannot be pushed away, so the push becomes a flinch as long as the push
    // motion. The landed flag belongs to the old action and has to be asked before Begin.
    if (HurtType(p[3]) == HURT_PUSH && GetLandedFlag()) {
        const SNpcMotion* push = nullptr;
        if (const SNpcMotionSet* set = SGetNpcMotionTable())
            push = set->GetMotion(npc->GetFigureId(), M_PUSH);
        p[0] = push ? push->m_FrameCount : 0;
        // A push angle tells where the body goes and a flinch angle where it looks, so it is
        // turned by half a circle: 40000 becomes 7232.
        p[1] = (p[1] + 32768) & 0xFFFF;
        p[2] = 0;
        p[3] = PackHurt(HurtVariant(p[3]), HURT_FLINCH, 0, 0, 0xFF);
    }
    // Gravity 0 stands for the default; the other fields are packed again unchanged.
    if (HurtGravity(p[3]) == 0)
        p[3] = PackHurt(HurtVariant(p[3]), HurtType(p[3]), DefaultGravity(), p[3] & 0xFF, HurtTopRate(p[3]));

    const int32_t leftKind = m_Cur.m_Kind;
    // The old action's words are needed further down, so they are taken before Begin makes the new
    // hurt current.
    const bool leftKnockLanded = leftKind == NPCDO_HURT && HurtType(m_Cur.m_Param[3]) == HURT_KNOCKBACK &&
                                 m_State[HURT_LANDED] != 0;
    const int32_t leftCount = leftKind == NPCDO_HURT ? m_State[HURT_COUNT] : 0;
    const int32_t leftLanded = GetLandedFlag();
    Begin(NPCDO_HURT, p, 0);
    const int32_t type = HurtType(p[3]);
    SNpcRepresent& rp = npc->GetRepresent();
    if (type == HURT_FLINCH) {
        // A flinch on a character lying after a knock-back keeps the count that is left from it;
        // otherwise the count comes with the hurt.
        m_State[HURT_COUNT] = leftKnockLanded && leftCount > 0 ? leftCount : p[0];
        // Carrying the landed flag over makes StepHurt go on to lying instead of ending the action
        // upright.
        m_State[HURT_LANDED] = leftLanded;
        int32_t rule = -1;
        // Variant 0 picks the motion by stance: the fight flinch if in a fight and available,
        // otherwise the plain one. -1 means that no motion was picked.
        if (HurtVariant(p[3]) == 0) {
            rule = npc->IsFightState() && HasMotion(M_FLINCH) ? M_FLINCH : M_FLINCH_PLAIN;
            if (!HasMotion(rule))
                rule = -1;
        }
        int32_t motion = rule;
        // Below 0x10000 the upper half, the vertical speed, is zero. Such a hurt, or one on a
        // landed character, gets a flinch motion even if none was picked.
        if (static_cast<uint32_t>(p[2]) < 0x10000u || leftLanded) {
            if (motion < 0)
                motion = M_FLINCH;
            if (motion == M_FLINCH) {
                // The value before the increment decides: 0 plays motion 7, 1 plays motion 8, 2
                // plays 7 again. A figure without motion 8 stays with 7.
                const uint32_t before = g_FlinchCounter++;
                if ((before & 1) && HasMotion(M_FLINCH2))
                    motion = M_FLINCH2;
            }
        }
        if (motion >= 0) {
            rp.PlayAni(motion, 2, 1, 1.0f, 0, 0, 0);
            m_Mover.Start(motion, 1.0f, 1, 0, 0);
        }
        if (npc->GetType() == NPC_TYPE_SCENEOBJ)
            rp.Flash(kHurtFlash[0], kHurtFlash[1], kHurtFlash[2]);
        else
            npc->Turn(p[1], 0, 1, 1, 0);
    } else if (type == HURT_KNOCKBACK) {
        int32_t facing = npc->GetDir();
        // The body faces against its flight. A velocity under 9 on both axes, such as 8 and -8,
        // gives no useful direction and keeps the present facing.
        if (std::abs(p[0]) >= 9 || std::abs(p[1]) >= 9)
            facing = (HurtAngleTo(p[0], p[1]) + 32768) & 0xFFFF;
        if (npc->GetType() != NPC_TYPE_SCENEOBJ)
            npc->Turn(facing, 0, 1, 1, 0);
        // The lower half is read as a signed 16-bit number and a negative one counts as 0, so
        // 0xFFFF gives 0.
        const int32_t extra = static_cast<int16_t>(p[2] & 0xFFFF);
        m_State[HURT_COUNT] = extra < 0 ? 0 : extra;
        m_State[HURT_LANDED] = 0;
        m_State[HURT_BLOCKED] = 0;
        m_State[HURT_IN_FLIGHT] = 1;
        const int32_t sel = p[3] & 0xFF;
        int32_t motion = sel == 1 ? M_KNOCK_HIGH : sel == 2 ? M_KNOCK_LOW : M_KNOCK;
        // A figure without the high or low variant falls back to the common knock motion.
        if (!HasMotion(motion))
            motion = M_KNOCK;
        npc->ChgPos(npc->GetPos(), 5, 1);
        if (!Owner())
            return;
        rp.PlayAni(motion, 2, 1, 1.0f, 0, 0, 0);
        m_Mover.Start(motion, 1.0f, 1, 0, 0);
        m_Mover.SetChannelsOn(1);
        m_Mover.SetCollisionMode(2);
        m_Mover.SetChannel0({p[0], p[1], p[2] >> 16}, {0, 0, -HurtGravity(p[3])});
        // A flight that is taken over has its take-off behind it, so the motion goes straight to
        // its first hold; the high knock starts there as well.
        if (takeOver || sel == 1)
            m_Mover.JumpToFirstHold(3, 0);
        if (npc->GetSpecialFlags() & 0x20)
            npc->UnregisterBody();
    } else if (type == HURT_PUSH) {
        m_State[HURT_LANDED] = 0;
        m_State[HURT_BLOCKED] = 0;
        const SLogicVectorBase pos = npc->GetPos();
        SLogicVector v;
        if (g_pMathUtility && g_pMathUtility->IsReady())
            v.ExtendByAngle(p[1], p[0]);
        rp.PlayAni(M_PUSH, 0, 1, 1.0f, 0, 0, 0);
        INpcMapLink* link = SGetNpcMapLink();
        const SLogicVectorBase want{pos.x + v.x, pos.y + v.y, pos.z + v.z};
        SLogicVectorBase end = want;
        // The map decides how far the push really gets and writes that point to end. Without a map
        // link the wanted point is used as it is.
        if (link)
            link->MoveNpcTo(npc->GetMapIndex(), npc->GetIndex(), pos, want, std::abs(p[0]), end);
        if (end.x != pos.x || end.y != pos.y) {
            npc->ChgPos(end, 1, 1);
            if (!Owner())
                return;
            // With a positive distance the character looks back to where it was pushed from; with
            // a negative one, a pull, it looks along its way.
            if (npc->GetType() != NPC_TYPE_SCENEOBJ)
                npc->Turn((HurtAngleTo(end.x - pos.x, end.y - pos.y) + (p[0] >= 1 ? 32768 : 0)) & 0xFFFF, 0, 1, 1, 0);
        }
        m_Mover.Start(M_PUSH, 1.0f, 0, 0, 0);
    }
}

// Flinch and push last as long as their motion. A knock-back is left alone here until OnCollide
// reports the landing; from then on its steps are counted, and it ends in lying.
void SNpcAction::StepHurt()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    const int32_t type = HurtType(m_Cur.m_Param[3]);
    if (type == HURT_FLINCH) {
        if (MotionEnded()) {
            if (m_State[HURT_LANDED])
                LieDown();
            else
                EndAction();
        }
        return;
    }
    if (type == HURT_PUSH) {
        if (MotionEnded())
            EndAction();
        return;
    }
    if (type != HURT_KNOCKBACK || !m_State[HURT_LANDED])
        return;
    if (FigureFlags(*npc) & kFigPopup) {
        // On the first step after landing the body slides on with a share of its speed at contact:
        // popup 30 with a speed of 200 gives 60. The product is taken in 64 bits before the
        // division.
        if (m_State[HURT_SINCE_LAND] == 0) {
            SNpcFigureQueryer q(npc->GetFigureId());
            const int32_t popup = q.IsValid() ? q.GetInt(NPCFIG_POPUP_P) : 0;
            m_Mover.SetChannel0({static_cast<int32_t>(int64_t{popup} * m_State[HURT_BLOCK] / 100),
                                 static_cast<int32_t>(int64_t{popup} * m_State[HURT_BLOCK + 1] / 100), 0},
                                {0, 0, 0});
        }
        SLogicVectorBase vel, acc;
        m_Mover.GetChannel(0, vel, acc, 1);
        // The slide stops on the motion's last frame, so the body does not drift on while lying.
        if (m_Mover.GetFrame() == m_Mover.GetFrameCount() - 1 && (vel.x != 0 || vel.y != 0))
            m_Mover.SetChannel0({0, 0, 0}, {0, 0, 0});
    }
    // Counted after the slide is set up, which is what limits that setup to the first landed step.
    ++m_State[HURT_SINCE_LAND];
    if (npc->GetType() == NPC_TYPE_PLAYER && m_State[HURT_SINCE_LAND] == 20)
        npc->GetRepresent().AddBodyEF(61, 0, 0);
    if (MotionEnded())
        LieDown();
}

// Slows the flight down at its top and restores normal speed when the fall begins. Mover and
// display get the same rate so that the shown motion keeps pace with the movement.
void SNpcAction::OnFallNotice(bool top)
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_HURT || HurtType(m_Cur.m_Param[3]) != HURT_KNOCKBACK)
        return;
    if (top) {
        if (!m_State[HURT_IN_FLIGHT])
            return;
        // The rate byte is a share of 255: 128 gives about half speed and 255 normal speed.
        const float rate = static_cast<float>(HurtTopRate(m_Cur.m_Param[3])) / 255.0f;
        m_Mover.SetRate(rate);
        const SNpcMotion* record = nullptr;
        if (const SNpcMotionSet* set = SGetNpcMotionTable())
            record = set->GetMotion(npc->GetFigureId(), m_Mover.GetMotion());
        if (record && record->m_KeyFrames.size() > 1)
            m_Mover.SkipHold();
        npc->GetRepresent().SetSpeedFactor(rate);
    } else {
        m_Mover.SetRate(1.0f);
        npc->GetRepresent().SetSpeedFactor(1.0f);
    }
    npc->ChgPos(npc->GetPos(), 5, 1);
}

void SNpcAction::OnFallTop() { OnFallNotice(true); }
void SNpcAction::OnFallBegin() { OnFallNotice(false); }

// Only leaves marks in the state of the current action; the step methods act on them later. The
// same word number means something else in each kind, so the kind must be tested first.
void SNpcAction::OnCollide(int32_t flags, int32_t landed)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    switch (m_Cur.m_Kind) {
    case NPCDO_RUN:
        m_State[7] = 1;
        // Held across: the local control's walk hears it (a landing stops no run's way).
        if ((flags & 3) != 0) {
            if (SClientPlayerCtrMgr* ctrl = SNpcLocalCtrl(npc))
                ctrl->OnRunBlocked();
        }
        break;
    case NPCDO_SKILL:
        // Word 1 is the cast's move state, 2 meaning in the air and 1 moving, and its shared block
        // starts at word 2. The landing therefore goes to word 3, where LandingCheck looks for it,
        // and the run's word 7 lies at word 9.
        if (landed && m_State[1] == 2)
            m_State[2 + JUMP_LANDED] = 1;
        else if (m_State[1] == 1)
            m_State[2 + 7] = 1;
        break;
    case NPCDO_HURT:
        if (HurtType(m_Cur.m_Param[3]) != HURT_KNOCKBACK)
            break;
        m_State[HURT_BLOCKED] = 1;
        {
            // Speed and place of the latest contact are kept, as StepHurt derives the slide from
            // them. Hitting something without landing gets this far too, but does not set the
            // landed flag.
            SLogicVectorBase vel, acc;
            m_Mover.GetChannel(0, vel, acc, 0);
            m_State[HURT_BLOCK] = vel.x;
            m_State[HURT_BLOCK + 1] = vel.y;
            m_State[HURT_BLOCK + 2] = vel.z;
            const SLogicVectorBase& pos = npc->GetPos();
            m_State[HURT_LAND_POS] = pos.x;
            m_State[HURT_LAND_POS + 1] = pos.y;
            m_State[HURT_LAND_POS + 2] = pos.z;
        }
        // The pitch of the ground is worked out at the first landing only; later contacts leave it
        // alone.
        if (m_State[HURT_LANDED] == 0 && landed) {
            npc->CalcGroundPitch();
            m_State[HURT_LANDED] = 1;
        }
        break;
    case NPCDO_DEATH:
        // Word 2 is the landed flag of a death, the one GetLandedFlag returns for that kind.
        if (landed && m_State[2] == 0) {
            npc->CalcGroundPitch();
            m_State[2] = 1;
        }
        break;
    case NPCDO_JUMP:
        if (landed)
            m_State[JUMP_LANDED] = 1;
        break;
    default:
        break;
    }
}

void SNpcAction::LieDown()
{
    if (m_Cur.m_Kind == NPCDO_LYING)
        return;
    SNpc* npc = Owner();
    if (!npc)
        return;
    // A figure without a lying motion gets up at once instead of staying in an action that has
    // nothing to play.
    if (!HasMotion(M_LYING)) {
        Stand();
        return;
    }
    const int32_t params[4] = {0, 0, 0, 0};
    Begin(NPCDO_LYING, params, 0);
    npc->GetRepresent().PlayAni(M_LYING, 0, 1, 1.0f, 0, 0, 0);
    m_Mover.Start(M_LYING, 1.0f, 0, 0, 0);
}

void SNpcAction::StepLying()
{
    if (MotionEnded())
        Stand();
}

void SNpcAction::Jump(int32_t x, int32_t y, int32_t z, int32_t type, int32_t flags)
{
    if (!Owner())
        return;
    // The type takes the low byte and the flags the bits above it: flags 1 with type 2 give 258.
    const int32_t params[4] = {x, y, z, static_cast<int32_t>(static_cast<uint32_t>(flags) << 8 | (type & 0xFF))};
    m_New.m_Kind = NPCDO_JUMP;
    BeginJump(params);
    m_New.m_Kind = 0;
}

void SNpcAction::BeginJump(const int32_t* params)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    // The words are copied first so that Begin cannot change them, even if the caller's array is
    // part of the action itself.
    const int32_t p[4] = {params[0], params[1], params[2], params[3]};
    Begin(NPCDO_JUMP, p, 0);
    const int32_t type = p[3] & 0xFF;
    int32_t motion = type + M_JUMP;
    if (npc->IsFightState() && HasMotion(type + M_FIGHT_JUMP))
        motion = type + M_FIGHT_JUMP;
    m_State[JUMP_TYPE] = type;
    npc->ChgPos(npc->GetPos(), 5, 1);
    if (!Owner())
        return;
    npc->GetRepresent().PlayAni(motion, 2, 1, 1.0f, 0, 0, 0);
    npc->GetRepresent().Turn(npc->GetDir(), 1, 0, 0, 0);
    m_Mover.Start(motion, 1.0f, 1, 0, 0);
    // The jump starts with no acceleration. StartFall finds it at zero and puts in the gravity.
    m_Mover.SetChannel0({p[0], p[1], p[2]}, {0, 0, 0});
    m_Mover.SetCollisionMode(2);
    // With flags given, the motion is entered further on instead of from its start.
    if ((static_cast<uint32_t>(p[3]) >> 8) != 0 && HasMotion(motion))
        m_Mover.SeekShown(1, 2);
    if (SClientPlayerCtrMgr* ctrl = SNpcLocalCtrl(npc))
        ctrl->NotifyJump(type);
}

// Returns 1 while the flight goes on and 0 from the landing onward. The state may be a jump's own
// or the block inside a cast; with show off the words are kept up to date but the motion is not
// touched.
int32_t SNpcAction::LandingCheck(int32_t* state, bool show)
{
    SNpc* npc = Owner();
    if (!npc || !m_Mover.HasAirHold())
        return 1;
    if (state[JUMP_NEAR_FLOOR] == 0) {
        INpcMapLink* link = SGetNpcMapLink();
        const SLogicVectorBase pos = npc->GetPos();
        int32_t floor = pos.z;
        int64_t drop = 0;
        // The drop stays 0 when the character is on the ground or no floor is found, and that
        // counts as near.
        if (npc->GetPosCheck() != 1 && link && npc->GetMapIndex() >= 0 &&
            link->FindFloor(npc->GetMapIndex(), npc->GetIndex(), pos, floor))
            drop = int64_t{pos.z} - floor;
        SLogicVectorBase offset{0, 0, 0};
        m_Mover.GetMoveOffset(offset);
        // Near the floor means moving down with less than 32 units to go, once the early frames
        // are over: height 500 over a floor at 470 counts, over one at 460 it does not yet. It is
        // noted once per flight.
        if (offset.z < 0 && drop < 32 && m_Mover.GetFrame() >= m_Mover.EarlyFrames()) {
            state[JUMP_NEAR_FLOOR] = 1;
            if (show)
                m_Mover.JumpToHoldKey(2, 0, 1, 0);
        }
    }
    // Not landed yet gives 1; a landing that was dealt with in an earlier step gives 0 again.
    if (state[JUMP_LANDED] == 0 || state[JUMP_HANDLED])
        return state[JUMP_HANDLED] == 0 ? 1 : 0;
    // Key 1 follows the approach shown by the near-floor step; a landing that came without it goes
    // to key 3.
    if (show)
        m_Mover.JumpToHoldKey(state[JUMP_NEAR_FLOOR] ? 1 : 3, 0, 1, 0);
    state[JUMP_HANDLED] = 1;
    // Setting the type back to 0 also lets CanJump accept a new jump, as it asks for a type below
    // 2.
    state[JUMP_TYPE] = 0;
    return 0;
}

void SNpcAction::StepJump()
{
    if (LandingCheck(m_State, true) == 0)
        m_Interruptible = 1;
    if (MotionEnded())
        Stand();
}

// Keeps the present velocity, so a jump passes smoothly into its fall. An acceleration that is
// already set is kept too; default gravity is used only if all three parts are zero.
void SNpcAction::StartFall()
{
    SLogicVectorBase vel, acc;
    m_Mover.GetChannel(0, vel, acc, 0);
    if (acc.x == 0 && acc.y == 0 && acc.z == 0)
        acc.z = -DefaultGravity();
    m_Mover.SetChannel0(vel, acc);
    if (!m_Mover.GetChannelsOn())
        m_Mover.SetChannelsOn(1);
    m_Mover.SetCollisionMode(2);
}

void SNpcAction::SetJumpVelocity(int32_t x, int32_t y, int32_t z)
{
    SLogicVectorBase vel, acc;
    m_Mover.GetChannel(0, vel, acc, 0);
    // Only the velocity is replaced; the acceleration stays, so gravity goes on working.
    m_Mover.SetChannel0({x, y, z}, acc);
    m_Cur.m_Param[0] = x;
    m_Cur.m_Param[1] = y;
    ++m_HurtCount;
}

// The bits choose what is changed: 1 the velocity, 4 the acceleration, 2 the shown frame. What is
// not chosen keeps its current value, so flags 5 replace both vectors and leave the motion where
// it is.
void SNpcAction::SetChannels(int32_t flags, int32_t frame, const SLogicVectorBase& vel, const SLogicVectorBase& acc)
{
    if (flags & 2)
        m_Mover.SeekShown(1, frame);
    SLogicVectorBase v, a;
    m_Mover.GetChannel(0, v, a, 0);
    if (flags & 1)
        v = vel;
    if (flags & 4)
        a = acc;
    m_Mover.SetChannel0(v, a);
}

bool SNpcAction::IsHurtInAir() const
{
    SNpc* npc = Owner();
    return npc && m_Cur.m_Kind == NPCDO_HURT && npc->GetPosCheck() == 0;
}

// Each kind keeps the flag in a place of its own, and a dodge counts as landed when its second
// word is 1. BeginHurt relies on this to tell whether a character is already down.
int32_t SNpcAction::GetLandedFlag() const
{
    switch (m_Cur.m_Kind) {
    case NPCDO_HURT:
        return m_State[HURT_LANDED];
    case NPCDO_DEATH:
        return m_State[2];
    case NPCDO_DODGE:
        return m_Cur.m_Param[1] == 1 ? 1 : 0;
    default:
        return 0;
    }
}

bool SNpcAction::CanJump() const
{
    if (!HasMotion(18))
        return false;
    // An interruptible action allows the jump whatever its kind. Otherwise a cast leaves it to its
    // skill, and a jump allows another one while its type is 0 or 1.
    if (m_Interruptible)
        return true;
    if (m_Cur.m_Kind == NPCDO_SKILL) {
        const SSkill* skill = CastSkill();
        return skill && skill->IsTurnInterruptible();
    }
    return m_Cur.m_Kind == NPCDO_JUMP && m_State[JUMP_TYPE] < 2;
}

void SNpcAction::BeginDodge(const int32_t* params)
{
    SNpc* npc = Owner();
    if (!npc || params[0] < 0 || params[0] > 3 || params[1] < 0 || params[1] > 2)
        return;
    const int32_t p[4] = {params[0], params[1], params[2], 0};
    Begin(NPCDO_DODGE, p, 0);
    // Only mode 0 has a motion for each direction, 27 to 30; the modes 1 and 2 use motion 0.
    const int32_t motion = p[1] == 0 ? M_DODGE + p[0] : 0;
    if (!HasMotion(motion))
        return;
    // OnSkillDone sets this word to 1, and until then StepDodge does not open the dodge for
    // interruption.
    m_State[0] = 0;
    npc->ChgPos(npc->GetPos(), 5, 1);
    if (!Owner())
        return;
    npc->GetRepresent().PlayAni(motion, 0, 1, 1.0f, 0, 0, 0);
    npc->GetRepresent().Turn(npc->GetDir(), 1, 0, 0, 0);
    m_Mover.Start(motion, 1.0f, 0, 0, 0);
    // On request the dodge begins at its first key, provided that key has a known start.
    if (p[2] && m_Mover.GetKeyStart(0) >= 0)
        m_Mover.SeekShown(1, m_Mover.GetKeyStart(0));
}

void SNpcAction::StepDodge()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    // Same rule as for a cast: the skill is done, the cancel point is passed and the character
    // stands on the ground.
    if (!m_Interruptible && m_State[0] && m_Mover.IsPastCancel() && npc->GetPosCheck() == 1)
        m_Interruptible = 1;
    if (MotionEnded())
        EndAction();
}
