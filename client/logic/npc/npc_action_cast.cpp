// The skill-cast action (kind 3): turns toward the cast's target, plays the skill's cast motion
// at the skill's cast speed, carries a run or a jump on while casting and hands over to a run,
// a fall or standing at its end.
#include <cstdint>
#include <cstring>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_ctrl_notice.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_math.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_template.h"

namespace {

// Cast state words.
enum { CAST_TARGET_ID = 0, CAST_MOVE = 1, CAST_RUN = 2, CAST_SPEED = 12, CAST_FLAGS = 13, CAST_STEPS = 14,
       // Words 2 to 11 are one block that a carried run and a carried jump share: RunSetup,
       // RunStep and LandingCheck get the address of word 2 and use it as if it were the start of
       // their own action's state.
       CAST_PITCH_MODE = 15, CAST_COMBO = 16, CAST_REQ_YAW = 17, CAST_REQ_PITCH = 18, CAST_REQ_THIRD = 19 };
// Move states of a cast.
enum { CAST_STILL = 0, CAST_MOVING = 1, CAST_IN_AIR = 2 };
// Bits of the CAST_FLAGS word. OnSkillDone sets the triggered bit, CancelCast the cancelled bit,
// and both stay set while the cast lasts.
constexpr int32_t kCastTriggered = 4;
constexpr int32_t kCastCancelled = 8;
// Skill special flag: the cast does not carry a jump on.
constexpr int32_t kNoAirCast = 8;
constexpr int32_t kPointTriggerKind = 512;
// The model's upper body part, turned by yaw only, over a short blend.
constexpr int32_t kCastUpperBody = 1;
constexpr int32_t kCastYawOnly = 2;
constexpr int32_t kCastUpperTurnMs = 60;
// Words 0..4 of the jump state.
constexpr int32_t kJumpWords = 5;

// The state words are integers, so the cast speed is kept as its raw bits. Copying with memcpy
// keeps the fraction and avoids reading an integer through a float pointer.
float LoadCastFloat(const int32_t* w)
{
    float f = 1.0f;
    std::memcpy(&f, w, sizeof f);
    return f;
}

void StoreCastFloat(int32_t* w, float f) { std::memcpy(w, &f, sizeof f); }

// Angles run in 65536 parts of a full turn. Yaw 0 is also the answer when both points coincide or
// the math utility is not ready.
int32_t CastAngleTo(const SLogicVectorBase& from, int32_t x, int32_t y)
{
    if (!g_pMathUtility || !g_pMathUtility->IsReady() || (x == from.x && y == from.y))
        return 0;
    return g_pMathUtility->RotByZAxis(x - from.x, y - from.y);
}

// A missing template row reads as 0, so callers that test a bit or compare with 1 take the skill
// as not having the property.
int32_t SkillRowInt(int32_t skillId, int32_t col)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(skillId);
    return row.IsValid() ? row.GetInt(col) : 0;
}

}  // namespace

// The skill is looked up by id at every call instead of being kept as a pointer, so a skill that
// has left the list gives null here. Callers must test for that.
SSkill* SNpcAction::CastSkill() const
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_SKILL)
        return nullptr;
    return npc->GetSkillList().FindSkill(m_Cur.m_Param[0]);
}

// p2 selects the aim. With -1, p3 is the target's index and p4 packs yaw in the high half and
// pitch in the low half; with -2, p3 is a yaw and p4 a pitch; with other values p2, p3 and p4 are
// a point's x, y and z. The result tells whether a cast is the current action afterwards.
bool SNpcAction::StartCast(int32_t skill, int32_t p2, int32_t p3, int32_t p4)
{
    SNpc* npc = Owner();
    if (!npc || npc->IsDead() || npc->GetRegionIndex() < 0 || p3 < 0)
        return false;
    SSkill* s = npc->GetSkillList().FindSameSubSkill(skill);
    if (!s)
        return false;
    // From here on the id of the skill that was found counts, not the id that was asked for.
    const int32_t id = s->GetId();
    m_New.m_Kind = NPCDO_SKILL;
    m_New.m_Param[0] = id;
    m_New.m_Param[1] = p2;
    m_New.m_Param[2] = p3;
    m_New.m_Param[3] = p4;
    // BeginCast takes its input from m_New, so the four words must be filled before the call. The
    // kind is cleared again right after it.
    BeginCast();
    m_New.m_Kind = 0;
    if (SClientPlayerCtrMgr* ctrl = SNpcLocalCtrl(Owner()))
        ctrl->OnCastBegin(id);
    // The calls above may end the action or change the skill list, so the owner is asked for again
    // and the skill is looked up anew by id instead of going on with the earlier pointer.
    if (!Owner() || !npc->GetSkillList().FindSkill(id))
        return m_Cur.m_Kind == NPCDO_SKILL;
    npc->GetSkillList().FindSkill(id)->RunActScript(npc->GetIndex());
    return m_Cur.m_Kind == NPCDO_SKILL;
}

// Saves what the old action leaves behind, makes the cast current, restores a carried run or jump,
// then faces the aim and starts the motion. The saving has to come before Begin, because m_Cur
// describes the new cast from then on.
void SNpcAction::BeginCast()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    int32_t params[4] = {m_New.m_Param[0], m_New.m_Param[1], m_New.m_Param[2], m_New.m_Param[3]};
    // A cast starts level: a direction cast loses its pitch word, and a target cast keeps the yaw
    // half and loses the pitch half, so 0x40000123 becomes 0x40000000.
    if (params[1] == -2)
        params[3] = 0;
    else if (params[1] == -1)
        params[3] &= static_cast<int32_t>(0xFFFF0000u);

    // What the left action carries over.
    const int32_t leftKind = m_Cur.m_Kind;
    const int32_t leftSkill = m_Cur.m_Param[0];
    int32_t leftMove = CAST_STILL;
    int32_t leftJump[kJumpWords] = {};
    if (leftKind == NPCDO_SKILL) {
        leftMove = m_State[CAST_MOVE];
        // The block is copied whatever it holds, and used further down only if the old cast was in
        // the air. A jump keeps the same five words at the start of its state.
        std::memcpy(leftJump, &m_State[CAST_RUN], sizeof leftJump);
    } else if (leftKind == NPCDO_JUMP) {
        std::memcpy(leftJump, m_State, sizeof leftJump);
    }
    const int32_t leftCombo = leftKind == NPCDO_SKILL ? m_State[CAST_COMBO] : 0;
    const SLogicVectorBase leftTarget = GetMoveTarget();
    SLogicVectorBase vel0, acc0;
    m_Mover.GetChannel(0, vel0, acc0, 0);
    const bool inAir = npc->GetPosCheck() == 0;

    Begin(NPCDO_SKILL, params, 0);
    // -1 stands for "no turn asked for", since 0 is a valid yaw.
    m_State[CAST_REQ_YAW] = m_State[CAST_REQ_PITCH] = m_State[CAST_REQ_THIRD] = -1;
    SSkill* skill = npc->GetSkillList().FindSkill(params[0]);
    if (!skill)
        return;

    // Carry a run or a jump on.
    if ((leftKind == NPCDO_RUN || (leftKind == NPCDO_SKILL && leftMove == CAST_MOVING)) && skill->CanMoveCast()) {
        MoveCast(leftTarget.x, leftTarget.y, skill->GetMixRunType(), 0);
    } else if (inAir && ((leftKind == NPCDO_JUMP) || (leftKind == NPCDO_SKILL && leftMove == CAST_IN_AIR)) &&
               (leftKind == NPCDO_SKILL || (skill->GetSpecialFlag() & kNoAirCast) == 0)) {
        // The skill's flag against air casts is asked only when the cast follows the jump itself;
        // a cast that follows an airborne cast keeps the flight in any case. The saved jump words
        // let LandingCheck go on where it was, and the saved velocity and acceleration keep the
        // arc.
        m_State[CAST_MOVE] = CAST_IN_AIR;
        std::memcpy(&m_State[CAST_RUN], leftJump, sizeof leftJump);
        m_Mover.SetChannel0(vel0, acc0);
    }

    StoreCastFloat(&m_State[CAST_SPEED], skill->GetCastSpeedFactor(npc->GetIndex()));
    m_State[CAST_PITCH_MODE] = -1;
    // Counts direct repeats of one skill: a cast with count 2 that is followed by the same skill
    // gives 3. A different skill does not take the count over.
    if (leftKind == NPCDO_SKILL && leftSkill == params[0])
        m_State[CAST_COMBO] = leftCombo + 1;

    const int32_t actionId = skill->GetActionId();
    const int32_t motion = SGetCastMotionId(actionId == -1 ? 1 : actionId);

    // Facing.
    const SLogicVectorBase pos = npc->GetPos();
    int32_t facing = npc->GetDir();
    // The three kinds of aim are told apart here: a given yaw, a target, or a point on the map.
    if (params[1] == -2) {
        facing = params[2];
    } else if (params[1] == -1) {
        SNpc* target = SGetLiveNpc(params[2]);
        if (!target)
            return;
        // An index alone does not identify the target, as another character may come to use it.
        // The id kept here is compared in StepCast and GetCastTargetNpc.
        m_State[CAST_TARGET_ID] = target->GetId();
        const SLogicVectorBase& tp = target->GetPos();
        const bool attachedToMe =
            target->GetAction().GetCurKind() == NPCDO_ATTACH && target->GetAction().GetAttachHost() == npc->GetIndex();
        // The differences are taken in 64 bits so that far apart coordinates cannot overflow.
        // Within 7 units on both axes, such as dx 5 and dy -7, the angle to the target is not
        // used: a player takes the direction from the cast's words and other characters keep their
        // facing. dx 8 is already far enough to turn.
        const int64_t dx = int64_t{tp.x} - pos.x, dy = int64_t{tp.y} - pos.y;
        if (!attachedToMe && (dx > 7 || dx < -7 || dy > 7 || dy < -7)) {
            facing = CastAngleTo(pos, tp.x, tp.y);
        } else if (npc->GetType() == NPC_TYPE_PLAYER) {
            int32_t yaw = facing, pitch = 0;
            SSkill::CalcCastDir(pos, params[1], params[2], params[3], yaw, pitch);
            facing = yaw;
        }
    } else {
        facing = CastAngleTo(pos, params[1], params[2]);
    }
    npc->Turn(facing, 0, 1, 1, 0);
    npc->ChgPos(npc->GetPos(), 5, 1);
    // Turning and the position change may have ended or replaced this action, and the motion must
    // not start on top of another one.
    if (!Owner() || m_Cur.m_Kind != NPCDO_SKILL)
        return;

    const float speed = LoadCastFloat(&m_State[CAST_SPEED]);
    const bool moving = m_State[CAST_MOVE] == CAST_MOVING;
    npc->GetRepresent().PlayAni(motion, moving ? 2 : 0, actionId == -1 ? -1 : 1, speed, 0, 0, 0);
    // The cast's results wait in its group for the motion's hit frames.
    npc->GetCombatEF().BeginCast(params[0]);
    // A point-style cast hands its ground point to the motion's callback trigger.
    if (skill->IsPosStyle() && params[1] != -1 && params[1] != -2)
        npc->GetRepresent().ResetCallbackTriggerProp(motion, kPointTriggerKind, params[1], params[2], params[3]);
    const SNpcMotion* record = nullptr;
    if (const SNpcMotionSet* set = SGetNpcMotionTable())
        record = set->GetMotion(npc->GetFigureId(), motion);
    const int32_t send = record && record->m_SecondFlag == 0 && !moving ? 1 : 0;
    m_Mover.Start(motion, speed, send, 1, moving ? 1 : 0);
}

// Lays a run into the cast's own block, so the run proceeds while the current action stays a cast.
// If no run can be set up, channel 0 is zeroed and the stop is sent out.
bool SNpcAction::MoveCast(int32_t x, int32_t y, int32_t walk, int32_t expected)
{
    if (RunSetup(x, y, 0, 1, walk, &m_State[CAST_RUN], expected, 0)) {
        m_State[CAST_MOVE] = CAST_MOVING;
        return true;
    }
    m_Mover.SetChannel0({0, 0, 0}, {0, 0, 0});
    m_Mover.SendVelocities(1);
    return false;
}

// Lets a running cast absorb a run request. True means that the cast took the request, even if
// MoveCast then found no way; false means that the cast cannot move, be it for its skill, its
// motion or because it is in the air.
bool SNpcAction::TakeRunInCast(const int32_t* request)
{
    SSkill* skill = CastSkill();
    if (!skill || m_State[CAST_MOVE] >= CAST_IN_AIR || !skill->CanMoveCast() ||
        !m_Mover.HasRootMotion(m_Mover.GetMotion()))
        return false;
    // Before the cancel point the skill decides how its caster moves; after it walk type 0 is
    // used.
    const int32_t walk = m_Mover.IsPastCancel() ? 0 : skill->GetMixRunType();
    // The upper 24 bits hold the expected value. The shift is done unsigned so that a set top bit
    // is not smeared down: 0x00000A01 gives 10.
    MoveCast(request[0], request[1], walk, static_cast<int32_t>(static_cast<uint32_t>(request[3]) >> 8));
    return true;
}

// One step of the cast. The checks that can end or cancel it come first, then facing, then the
// carried movement, and the end of the motion last, so that a cast which lost its skill or target
// does not turn or move any more in that step.
void SNpcAction::StepCast()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    // The count stops at 65535 instead of running on.
    if (m_State[CAST_STEPS] < 65535)
        ++m_State[CAST_STEPS];
    if (!CastSkill()) {
        EndCast();
        return;
    }
    // A target cast is cancelled as soon as its target is gone, dead, on another map, or its index
    // belongs to a character with another id. After a cancel the test is skipped, so the rest of
    // the motion can play out without a target.
    if (!(m_State[CAST_FLAGS] & kCastCancelled) && m_Cur.m_Param[1] == -1) {
        SNpc* target = SGetLiveNpc(m_Cur.m_Param[2]);
        if (!target || target->GetId() != m_State[CAST_TARGET_ID] || target->GetMapIndex() != npc->GetMapIndex() ||
            target->IsDead()) {
            CancelCast(0);
            return;
        }
    }
    TrackCastFacing();
    if (!Owner() || m_Cur.m_Kind != NPCDO_SKILL)
        return;
    if (m_State[CAST_MOVE] == CAST_MOVING) {
        // A false result means that the run is over. The cast itself goes on, now standing still.
        if (!RunStep(1, &m_State[CAST_RUN])) {
            m_State[CAST_MOVE] = CAST_STILL;
            m_Mover.SetChannel0({0, 0, 0}, {0, 0, 0});
            m_Mover.SendVelocities(1);
        }
    } else if (m_State[CAST_MOVE] == CAST_IN_AIR) {
        // With show off, LandingCheck follows the landing without moving the cast motion to a jump
        // key.
        if (LandingCheck(&m_State[CAST_RUN], false) == 0)
            m_State[CAST_MOVE] = CAST_STILL;
    }
    // All three must hold before another action may cut in: the skill has done its work, the
    // character is on the ground and the motion is past its cancel point.
    if ((m_State[CAST_FLAGS] & kCastTriggered) && npc->GetPosCheck() == 1 && m_Mover.IsPastCancel())
        m_Interruptible = 1;
    if (MotionEnded())
        EndCast();
}

void SNpcAction::TrackCastFacing()
{
    SNpc* npc = Owner();
    SSkill* skill = CastSkill();
    if (!npc || !skill || npc->GetMapIndex() < 0)
        return;
    const int32_t limit = skill->GetChgDirAngleLimit();
    // Skills without a limit have nothing to follow up here, as RequestCastTurn turns them at
    // once.
    if (limit < 1)
        return;
    // Degrees per second at 20 steps a second.
    const int32_t step = static_cast<int32_t>(int64_t{limit} * 65535 / 7200);
    int32_t yaw = npc->GetDir(), pitch = 0;
    SSkill::CalcCastDir(npc->GetPos(), m_Cur.m_Param[1], m_Cur.m_Param[2], m_Cur.m_Param[3], yaw, pitch);
    int32_t applyYaw = yaw, applyPitch = pitch;
    // The current direction moves by at most one step toward the requested one; an axis without a
    // request keeps its value. The request is not cleared on arrival, so the direction stays held
    // to it until a new request or a new cast.
    if (m_State[CAST_REQ_YAW] != -1) {
        applyYaw = SNpcMath::TurnToward(yaw, m_State[CAST_REQ_YAW], step);
        applyPitch = m_State[CAST_REQ_PITCH] != -1 ? SNpcMath::TurnToward(pitch, m_State[CAST_REQ_PITCH], step) : pitch;
    } else if (m_State[CAST_REQ_PITCH] != -1) {
        applyPitch = SNpcMath::TurnToward(pitch, m_State[CAST_REQ_PITCH], step);
    } else {
        return;
    }
    SetCastDir(applyYaw, applyPitch, m_State[CAST_PITCH_MODE]);
}

int32_t SNpcAction::GetCastTurnStep() const
{
    SSkill* skill = CastSkill();
    const int32_t limit = skill ? skill->GetChgDirAngleLimit() : 0;
    // 7200 is 360 degrees times 20 steps, so a limit of 180 degrees a second gives 180 * 65535 /
    // 7200 = 1638 angle units per step. 0 means that the turn is not limited or no cast runs.
    return limit < 1 ? 0 : static_cast<int32_t>(int64_t{limit} * 65535 / 7200);
}

// Writes the direction back into the action's words as well as to the character, because
// CalcCastDir and OnMotionHit read it from there. For a cast at a point only the facing changes
// and the point stays.
void SNpcAction::SetCastDir(int32_t yaw, int32_t pitch, int32_t mode)
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_SKILL)
        return;
    yaw &= 0xFFFF;
    if (m_Cur.m_Param[1] == -1) {
        // Same packing as in StartCast. The pitch is cut to 16 bits so a negative one cannot spill
        // into the yaw: yaw 0x4000 with pitch -2 gives 0x4000FFFE.
        m_Cur.m_Param[3] = static_cast<int32_t>(static_cast<uint32_t>(yaw) << 16 | (static_cast<uint32_t>(pitch) & 0xFFFF));
    } else if (m_Cur.m_Param[1] == -2) {
        m_Cur.m_Param[2] = yaw;
        m_Cur.m_Param[3] = pitch;
    }
    // Mode -1 leaves the stored mode alone.
    if (mode != -1)
        m_State[CAST_PITCH_MODE] = mode;
    npc->SetDirection(yaw);
    // A cast on the move turns its upper body to the aim while the legs keep to the way.
    if (m_State[CAST_MOVE] == CAST_MOVING)
        npc->GetRepresent().GetMesh().ChangeActionRotation(kCastUpperBody, yaw, 0, 0, kCastUpperTurnMs, kCastYawOnly);
}

void SNpcAction::RequestCastTurn(int32_t yaw, int32_t pitch, int32_t third)
{
    SSkill* skill = CastSkill();
    if (!skill)
        return;
    if (skill->GetChgDirAngleLimit() > 0) {
        // The mask also keeps a yaw of -1 from being read as "no request": it is stored as 65535.
        m_State[CAST_REQ_YAW] = yaw & 0xFFFF;
        m_State[CAST_REQ_PITCH] = pitch;
        m_State[CAST_REQ_THIRD] = third;
        return;
    }
    SetCastDir(yaw, pitch, third);
}

// A cast that still moves hands its way over to a real run. The move target and the walk type must
// be read before Begin, since the walk type sits in the state that the run takes over.
void SNpcAction::EndCast()
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_SKILL)
        return;
    npc->GetRepresent().StopAni(m_Mover.GetMotion());
    if (m_State[CAST_MOVE] == CAST_MOVING) {
        const int32_t* run = &m_State[CAST_RUN];
        const SLogicVectorBase target = GetMoveTarget();
        const int32_t walk = run[0];
        const int32_t params[4] = {target.x, target.y, walk, 0};
        Begin(NPCDO_RUN, params, 1);
        // Now the run is the action itself, so its state starts at word 0 and no longer at
        // CAST_RUN. If the run cannot be set up, the action ends like that of a standing cast.
        if (RunSetup(target.x, target.y, 0, RunTurnMode(walk), walk, m_State, 0, 0))
            return;
    }
    EndAction();
}

void SNpcAction::OnMotionHit(int32_t hitIndex)
{
    if (m_Cur.m_Kind != NPCDO_SKILL)
        return;
    // A skill that left the list ends the cast.
    SSkill* skill = CastSkill();
    SNpc* npc = Owner();
    if (!skill || !npc) {
        EndCast();
        return;
    }
    // The words are passed as they stand at this hit, so a turn made during the cast counts for
    // the hits that follow it.
    skill->ApplyHit(m_DamagePre, npc->GetIndex(), m_Cur.m_Param[1], m_Cur.m_Param[2], m_Cur.m_Param[3], -1, hitIndex);
}

// What the notice does depends on the current action: it marks a cast as triggered, frees a push
// hurt (type 3 in bits 24 to 27) for interruption, and sets the word that StepDodge waits for.
void SNpcAction::OnSkillDone()
{
    switch (m_Cur.m_Kind) {
    case NPCDO_SKILL:
        m_State[CAST_FLAGS] |= kCastTriggered;
        break;
    case NPCDO_HURT:
        if (((m_Cur.m_Param[3] >> 24) & 0xF) == 3)
            m_Interruptible = 1;
        break;
    case NPCDO_DODGE:
        m_State[0] = 1;
        break;
    default:
        break;
    }
}

// Cancelling does not end the action: it marks the cast and moves the motion on, and StepCast ends
// it once the motion is over. The flag makes a second call do nothing, so the local control hears
// the end once per cast.
void SNpcAction::CancelCast(int32_t keepMotion)
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_SKILL || m_Cur.m_Param[0] < 1 || m_Cur.m_Param[0] > 4000 ||
        (m_State[CAST_FLAGS] & kCastCancelled) || !CastSkill())
        return;
    if (SClientPlayerCtrMgr* ctrl = SNpcLocalCtrl(npc))
        ctrl->OnCastEnd(m_Cur.m_Param[0]);
    m_State[CAST_FLAGS] |= kCastCancelled;
    if (!keepMotion)
        m_Mover.JumpToHoldKey(3, 0, 0, 0);
}

// Reasons 64 and 1 ask the skill itself; other reasons are bits tested against the template's
// interrupt column, so reason 2 passes with 6 in the column and fails with 4. The answer is also 1
// for a cast that had been cancelled before.
int32_t SNpcAction::InterruptCast(int32_t reason)
{
    SSkill* skill = CastSkill();
    if (!skill)
        return 0;
    bool can = false;
    if (reason == 64)
        can = skill->IsTurnInterruptible();
    else if (reason == 1)
        can = skill->IsMoveInterruptible();
    else
        can = (reason & SkillRowInt(skill->GetId(), SKILLT_INTERRUPTMODE)) != 0;
    if (!can)
        return 0;
    // Reason 2 comes from BeginHurt, which goes on to its own reaction, so the cast motion is not
    // moved to its hold key.
    CancelCast(reason == 2 ? 1 : 0);
    return 1;
}

void SNpcAction::ChkCancelSkill()
{
    if (m_Cur.m_Kind != NPCDO_SKILL || !SGetSkillTemplateRow(m_Cur.m_Param[0]).IsValid() ||
        SkillRowInt(m_Cur.m_Param[0], SKILLT_CASTTYPE) != 1)
        return;
    // With this bit set the cancel has to wait until the mover is on a key with a known start;
    // without it the cast is cancelled at once.
    if (SkillRowInt(m_Cur.m_Param[0], SKILLT_CONTICANCEL_COND) & 1) {
        if (m_Mover.GetActiveKey() >= 0 && m_Mover.GetKeyStart(m_Mover.GetActiveKey()) >= 0)
            CancelCast(0);
        return;
    }
    if (!(m_State[CAST_FLAGS] & kCastCancelled))
        CancelCast(0);
}

// Chains another skill onto the running cast and reuses its aim: the same target, the same
// direction, or, for the other styles, the character's own position as the point. A target skill
// without a valid target leaves the running cast as it is.
void SNpcAction::ContiCast(int32_t skillId)
{
    SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_SKILL)
        return;
    SSkill* skill = npc->GetSkillList().FindSkill(skillId);
    if (!skill)
        return;
    // Starting a cast sets the pitch mode to -1, so it is saved here and put back at the end if
    // the new cast runs and may turn.
    const int32_t keep = m_State[CAST_PITCH_MODE];
    if (skill->IsTargetStyle()) {
        SNpc* target = GetCastTargetNpc();
        if (!target)
            return;
        int32_t yaw = npc->GetDir(), pitch = 0;
        SSkill::CalcCastDir(npc->GetPos(), m_Cur.m_Param[1], m_Cur.m_Param[2], m_Cur.m_Param[3], yaw, pitch);
        StartCast(skillId, -1, target->GetIndex(),
                  static_cast<int32_t>(static_cast<uint32_t>(yaw) << 16 | (static_cast<uint32_t>(pitch) & 0xFFFF)));
    } else if (skill->IsSelfStyle()) {
        StartCast(skillId, -2, m_Cur.m_Param[2], m_Cur.m_Param[3]);
    } else {
        const SLogicVectorBase pos = npc->GetPos();
        StartCast(skillId, pos.x, pos.y, pos.z);
    }
    if (Owner() && m_Cur.m_Kind == NPCDO_SKILL && CanChgDir())
        m_State[CAST_PITCH_MODE] = keep;
}

void SNpcAction::SetCastPush(const SLogicVectorBase& vel, const SLogicVectorBase& acc, int32_t distance)
{
    if (m_Cur.m_Kind != NPCDO_SKILL)
        return;
    // The push has channel 1 to itself, so it adds to a run or jump on channel 0 without replacing
    // it.
    m_Mover.SetChannel(1, vel, acc, distance > 0 ? 1 : 0, distance > 0 ? distance : 0, 0);
}

bool SNpcAction::IsCastType1Skill(bool needId) const
{
    if (m_Cur.m_Kind != NPCDO_SKILL || (needId && m_Cur.m_Param[0] == 0))
        return false;
    return SkillRowInt(m_Cur.m_Param[0], SKILLT_CASTTYPE) == 1;
}

// Without a cast the answer is true; false means that a cast is running and has not been triggered
// yet.
bool SNpcAction::IsCastTriggered() const
{
    return m_Cur.m_Kind != NPCDO_SKILL || (m_State[CAST_FLAGS] & kCastTriggered) != 0;
}

// The index must still lead to the character the cast began with, on the same map; otherwise the
// cast counts as having no target.
SNpc* SNpcAction::GetCastTargetNpc() const
{
    const SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_SKILL || m_Cur.m_Param[1] != -1)
        return nullptr;
    SNpc* target = SGetLiveNpc(m_Cur.m_Param[2]);
    if (!target || target->GetId() != m_State[CAST_TARGET_ID] || target->GetMapIndex() != npc->GetMapIndex())
        return nullptr;
    return target;
}

// Turns each kind of aim into a point: a direction becomes the spot at cast range along the yaw, a
// target its present position, and a point is returned as given. Without the math utility a
// direction cast answers with the character's own position.
bool SNpcAction::GetCastTargetPoint(SLogicVectorBase& out) const
{
    const SNpc* npc = Owner();
    SSkill* skill = CastSkill();
    if (!npc || !skill)
        return false;
    if (m_Cur.m_Param[1] == -2) {
        const SLogicVectorBase pos = npc->GetPos();
        out = pos;
        if (g_pMathUtility && g_pMathUtility->IsReady()) {
            SLogicVector v;
            v.ExtendByAngle(m_Cur.m_Param[2], skill->GetCastRange());
            out = {pos.x + v.x, pos.y + v.y, pos.z + v.z};
        }
        return true;
    }
    if (m_Cur.m_Param[1] == -1) {
        SNpc* target = GetCastTargetNpc();
        if (!target)
            return false;
        out = target->GetPos();
        return true;
    }
    out = {m_Cur.m_Param[1], m_Cur.m_Param[2], m_Cur.m_Param[3]};
    return true;
}

int32_t SNpcAction::GetCastPitch() const
{
    const SNpc* npc = Owner();
    if (!npc || m_Cur.m_Kind != NPCDO_SKILL)
        return 0;
    int32_t yaw = 0, pitch = 0;
    SSkill::CalcCastDir(npc->GetPos(), m_Cur.m_Param[1], m_Cur.m_Param[2], m_Cur.m_Param[3], yaw, pitch);
    return pitch;
}

int32_t SNpcAction::GetMiniStunResist() const
{
    if (m_Cur.m_Kind != NPCDO_SKILL)
        return 0;
    // The resistance has two columns, one until the skill is triggered and one from then on.
    return SkillRowInt(m_Cur.m_Param[0], (m_State[CAST_FLAGS] & kCastTriggered) ? SKILLT_MINISTUNRESIST_DONE
                                                                              : SKILLT_MINISTUNRESIST_DOING);
}

bool SNpcAction::IsJumpCast() const
{
    return m_Cur.m_Kind == NPCDO_JUMP || (m_Cur.m_Kind == NPCDO_SKILL && m_State[CAST_MOVE] == CAST_IN_AIR);
}
