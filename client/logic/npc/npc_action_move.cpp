// The action kinds that move a character along the ground or turn it in place: run (and walk),
// turn and glide.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_math.h"
#include "client/logic/player/skill.h"

namespace {

using SNpcMath::IntSqrt;
using SNpcMath::AngleDistance;
using SNpcMath::TurnToward;

// Run state words of a run (kind 2).
enum { RUN_WALK = 0, RUN_SPEED = 1, RUN_DIR = 2, RUN_X = 3, RUN_Y = 4, RUN_FLAGS = 5, RUN_STEPS = 6, RUN_STOP = 7,
       // The ratio word holds the raw bits of a float, so read and write it through LoadRatio and
       // StoreRatio, not as an integer.
       RUN_RATIO = 8, RUN_COUNTDOWN = 9 };
// Glide state words (kind 14).
enum { GLIDE_SYNC = 0, GLIDE_DONE = 1, GLIDE_REPORTED = 2 };

// Angles divide the circle into 65536 parts, so 16384 is 90 degrees and masking with 0xFFFF wraps
// any sum back into range.
constexpr int32_t kQuarter = 16384;

float LoadRatio(const int32_t* run)
{
    float f = 1.0f;
    // Copying the bytes keeps the float exact inside an int32_t array without breaking the
    // aliasing rules.
    std::memcpy(&f, &run[RUN_RATIO], sizeof f);
    return f;
}

void StoreRatio(int32_t* run, float f) { std::memcpy(&run[RUN_RATIO], &f, sizeof f); }

// Side of a run relative to the facing: 0 forward, 1 backward, 2 clockwise, 3 counterclockwise.
int32_t RunSide(int32_t direction, int32_t facing)
{
    // 5461 is about 30 degrees, so forward and backward each cover a 60 degree cone and the two
    // sides share the rest.
    if (AngleDistance(direction, facing) <= 5461)
        return 0;
    if (AngleDistance(direction, facing + 32768) <= 5461)
        return 1;
    // With facing 0, a direction of 16384 gives 16384, which is below 32768 and so side 3; 49152
    // gives side 2.
    return ((direction - facing) & 0xFFFF) < 32768 ? 3 : 2;
}

// Rotation kinds of the model: the lower and the upper body.
constexpr int32_t kLowerBody = 0;
constexpr int32_t kUpperBody = 1;
constexpr int32_t kYawOnly = 2;

void TurnBodyPart(SNpcRepresent& rp, int32_t part, int32_t direction, int32_t ms)
{
    rp.GetMesh().ChangeActionRotation(part, direction & 0xFFFF, 0, 0, ms, kYawOnly);
}

// Where the legs point: against the run for a backward motion, across it for sideways ones; the
// local player aiming by the screen keeps them along its facing.
int32_t LowerBodyDir(int32_t direction, int32_t facing, const SNpcRunChoice& choice, bool screenAiming)
{
    if (choice.m_Side == 1 && choice.m_Backward)
        return (direction + 32768) & 0xFFFF;
    // The quarter turn brings the legs back near the facing. For side 3 with direction 16384 and
    // facing 0, 16384 - 16384 + 65536 wraps to 0. Adding 65536 keeps the sum positive before the
    // mask.
    if (choice.m_Side >= 2 && choice.m_Sideways) {
        if (screenAiming)
            return facing & 0xFFFF;
        return (direction + (choice.m_Side == 2 ? 16384 : -16384) + 65536) & 0xFFFF;
    }
    return direction & 0xFFFF;
}

int32_t AngleTo(const SLogicVectorBase& from, int32_t x, int32_t y)
{
    // Until the math tables are ready every direction is 0; the velocity code matches this with a
    // cosine of 65536 and a sine of 0.
    if (!g_pMathUtility || !g_pMathUtility->IsReady())
        return 0;
    return g_pMathUtility->RotByZAxis(x - from.x, y - from.y);
}

}  // namespace

// The state words are shared between action kinds, so the ratio is read only during a run and is a
// neutral 1.0 otherwise.
float SNpcAction::GetRunRatio() const { return m_Cur.m_Kind == NPCDO_RUN ? LoadRatio(m_State) : 1.0f; }

// Fills the choice with a motion, its side and which sides the figure can show. Callers must use
// the returned walk flag, since a walk turns into a run when the forward walk motion is missing.
int32_t SNpcAction::ChooseRunMotion(int32_t walk, int32_t direction, int32_t facing, bool fight,
                                    SNpcRunChoice& choice) const
{
    const int32_t d = AngleDistance(direction, facing);
    int32_t side = RunSide(direction, facing);
    static const int32_t kWalk[2][4] = {{24, 25, 35, 36}, {118, 119, 116, 117}};
    static const int32_t kRun[2][4] = {{3, 4, 31, 32}, {5, 6, 33, 34}};
    const int32_t f = fight ? 1 : 0;
    if (walk && side == 0 && !HasMotion(kWalk[f][0]))
        walk = 0;
    const int32_t* set = walk ? kWalk[f] : kRun[f];
    // Fight-state runs fall back to the plain run of a side the figure lacks.
    auto pick = [&](int32_t s) {
        if (!walk && fight && !HasMotion(kRun[1][s]))
            return kRun[0][s];
        return set[s];
    };
    // Both sideways motions must exist for the flag to be set; one alone does not count.
    choice.m_Sideways = HasMotion(pick(2)) && HasMotion(pick(3)) ? 1 : 0;
    choice.m_Backward = HasMotion(pick(1)) ? 1 : 0;
    // A missing sideways motion becomes backward when the run is more than 112.5 degrees (20480)
    // off the facing, otherwise forward.
    if (side >= 2 && !HasMotion(pick(side))) {
        side = d > 20480 ? 1 : 0;
        choice.m_Sideways = 0;
    }
    choice.m_Motion = pick(side);
    // Without a backward motion the forward one is used. Nothing checks that the forward motion
    // exists, so the result must be tested before it is played.
    if (side == 1 && !choice.m_Backward) {
        choice.m_Motion = pick(0);
        side = 0;
    }
    choice.m_Side = side;
    return walk;
}

// Returns -1 when no stop motion fits. On success side is 0 to 3 for a direct match, or 4 (along
// the run) or 5 (against it) when a sideways stop was replaced.
int32_t SNpcAction::ChooseStopMotion(int32_t direction, int32_t facing, bool fight, bool lowLife,
                                     int32_t& side) const
{
    side = RunSide(direction, facing);
    const auto find = [&](int32_t s) {
        // The figure's own state is tried first: 100 to 103 in a fight, 96 to 99 outside it. Low
        // life may then borrow the fight set, and a fight may borrow the plain set.
        const int32_t base = fight ? 100 : 96;
        if (HasMotion(base + s))
            return base + s;
        if (lowLife && HasMotion(100 + s))
            return 100 + s;
        if (fight && HasMotion(96 + s))
            return 96 + s;
        return -1;
    };
    int32_t motion = find(side);
    if (motion < 0 && side >= 2) {
        side = AngleDistance(direction, facing) > 20480 ? 1 : 0;
        motion = find(side);
        // The sideways stop fell back: the caller faces along (or against) the run.
        if (motion >= 0)
            side += 4;
    }
    return motion;
}

// Updates only the model: motion, body direction and playback speed. It reads the walk and
// direction words from run, so they must be set before the call.
void SNpcAction::ShowRun(const int32_t* run, int32_t twist, bool turnMode1, float ratio)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    SNpcRepresent& rp = npc->GetRepresent();
    const int32_t direction = run[RUN_DIR];
    const int32_t facing = npc->GetDir();
    SNpcRunChoice choice;
    const int32_t walk = ChooseRunMotion(run[RUN_WALK], direction, facing, npc->IsFightState(), choice);
    // A motion that is already playing is left alone, because this runs on each step and would
    // otherwise restart it.
    if (HasMotion(choice.m_Motion) && !rp.IsAniPlaying(choice.m_Motion))
        rp.PlayAni(choice.m_Motion, 0, -1, 1.0f, 0, 0, 0);
    // Aiming by the screen turns the legs quicker and the upper body slower.
    const bool aiming = IsLocalScreenAiming();
    const int32_t lower = LowerBodyDir(direction, facing, choice, aiming);
    if (twist) {
        TurnBodyPart(rp, kLowerBody, lower, aiming ? 64 : 80);
        if (!turnMode1) {
            // The limits are 45 degrees for a player and about 60 for others. The upper body keeps
            // the facing unless the legs are further away than this and there are no sideways
            // motions.
            const int32_t t = npc->GetType() == NPC_TYPE_PLAYER ? 8192 : 10922;
            int32_t upper = facing;
            if (choice.m_Side == 1 && !choice.m_Backward)
                upper = direction;
            else if (!choice.m_Sideways && AngleDistance(lower, facing) > t)
                upper = TurnToward(lower, facing, t);
            TurnBodyPart(rp, kUpperBody, upper, aiming ? 300 : 150);
        }
    } else {
        rp.Turn(turnMode1 ? facing : lower, 0, 0, aiming ? 64 : 150, 0);
    }
    // Uses the walk flag returned by the choice, so a walk shown as a run takes the run attribute.
    // A ratio of 0.8 at 150 percent gives a speed factor of 1.2.
    const int32_t percent = npc->GetCompoundAttr(walk ? NPC_CA_WALKSPEED : NPC_CA_RUNSPEED, COMPOUND_CURRENT);
    rp.SetSpeedFactor(ratio * static_cast<float>(percent) / 100.0f);
    // Straight runs follow the logic's velocity; sideways and pushed ones let the model's speed.
    rp.GetMesh().EnableUseInputSpeed(choice.m_Side <= 1 && m_Mover.ArePushesIdle() ? 0 : 1);
}

// A plain run twists only when its motion has root motion and the figure has a backward motion. A
// run carried by another action twists in every turn mode except 3.
int32_t SNpcAction::RunTwist(int32_t turnMode, const SNpcRunChoice& choice) const
{
    if (m_Cur.m_Kind == NPCDO_RUN)
        return m_Mover.HasRootMotion(choice.m_Motion) && choice.m_Backward ? 1 : 0;
    return turnMode != 3 ? 1 : 0;
}

int32_t SNpcAction::RunTurnMode(int32_t walk) const { return m_Mover.HasRootMotion(walk ? 24 : 3) ? 2 : 3; }

void SNpcAction::StartRun()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    const int32_t* p = m_New.m_Param;
    // The checks up to Begin leave without starting a run, so a character with no speed or no
    // valid map keeps its current action.
    const int32_t speed = p[2] == 1 ? npc->CalcWalkSpeed(1, 0) : npc->CalcRunSpeed(1, 0);
    if (speed <= 0 || !SIsValidNpcMap(npc->GetMapIndex()))
        return;
    if (!CanInterrupt())
        return;
    // The parameters are copied out of the request, so the calls below do not depend on m_New
    // staying unchanged.
    const int32_t params[4] = {p[0], p[1], p[2], p[3]};
    // A skill that allows moving takes the run into the cast and stays the current action. Any
    // other cast must be interruptible or be broken by InterruptCast first.
    if (m_Cur.m_Kind == NPCDO_SKILL) {
        const SSkill* skill = CastSkill();
        if (skill && skill->CanMoveCast()) {
            TakeRunInCast(params);
            return;
        }
        if (!m_Interruptible && !InterruptCast(1))
            return;
    }
    if (m_Cur.m_Kind == NPCDO_SPECIALACTION && TakeRunInSpecial(params))
        return;
    if (!m_Interruptible)
        return;
    Begin(NPCDO_RUN, params, 1);
    // The last parameter packs the expected distance above an 8 bit flag field: 0x1F405 gives 500
    // and flags 5. The unsigned cast keeps the shift from spreading a sign bit. Begin has already
    // replaced the old action, so a failed setup has to end in Stand.
    if (!RunSetup(params[0], params[1], 0, RunTurnMode(params[2] == 1), params[2] == 1 ? 1 : 0, m_State,
                  static_cast<int32_t>(static_cast<uint32_t>(params[3]) >> 8), params[3] & 0xFF))
        Stand();
}

// Prepares the given state words and starts the mover. A speed of 0 or less means the speed is
// calculated from the character. A false result can leave some words already written, so the
// caller must not step that run.
bool SNpcAction::RunSetup(int32_t x, int32_t y, int32_t speed, int32_t turnMode, int32_t walk, int32_t* run,
                          int32_t expected, int32_t flags)
{
    SNpc* npc = Owner();
    if (!npc)
        return false;
    const SLogicVectorBase pos = npc->GetPos();
    const int32_t direction = AngleTo(pos, x, y);
    SNpcRunChoice choice;
    walk = ChooseRunMotion(walk, direction, npc->GetDir(), npc->IsFightState(), choice);
    const int32_t moveSpeed = speed > 0 ? speed : npc->CalcMoveSpeed(direction, walk, 0);
    run[RUN_WALK] = walk;
    run[RUN_SPEED] = speed;
    run[RUN_DIR] = direction;
    run[RUN_FLAGS] = flags;
    run[RUN_STOP] = 0;
    const int64_t dx = int64_t{x} - pos.x, dy = int64_t{y} - pos.y;
    // The 64 bit differences keep the squares from overflowing. The added 1 keeps the distance
    // above zero, and results under 4 are treated as already there.
    const int32_t distance = IntSqrt(dx * dx + dy * dy) + 1;
    if (distance < 4)
        return false;
    if (m_Cur.m_Kind == NPCDO_RUN &&
        (moveSpeed < 8 || (moveSpeed >= 1024 && moveSpeed < 8192) || !npc->IsFightState()))
        m_StepInterval = 2;
    float ratio = 1.0f;
    // Two arrivals end a run: the first stops the movement but keeps the action for one more step,
    // the second finishes it.
    run[RUN_COUNTDOWN] = 2;
    // Differences up to 64 are ignored. Beyond that, an expected 1000 and a real 1200 give 1.2, so
    // the longer way is covered faster. Others are held between 0.7 and 1.3; the local player has
    // only the lower limit, and ratios within 5 percent of 1 become 1.
    if (expected > 0 && (expected - distance > 64 || distance - expected > 64)) {
        ratio = static_cast<float>(distance) / static_cast<float>(expected);
        if (npc == SGetLocalPlayerNpc()) {
            if (std::fabs(ratio - 1.0f) <= 0.05f)
                ratio = 1.0f;
        } else if (ratio > 1.3f) {
            ratio = 1.3f;
        }
        if (ratio < 0.7f)
            ratio = 0.7f;
    }
    StoreRatio(run, ratio);
    const int32_t magnitude = static_cast<int32_t>(static_cast<float>(moveSpeed * m_StepInterval) * ratio);
    ShowRun(run, RunTwist(turnMode, choice), turnMode == 1, ratio);
    // ShowRun has already used the old facing at this point. A backward run is left out so that
    // the character keeps facing away from its movement.
    if (turnMode == 3 && choice.m_Side != 1)
        npc->Turn(direction, 0, 1, 1, 0);
    m_Mover.SendVelocities(0);
    const int32_t c = g_pMathUtility && g_pMathUtility->IsReady() ? g_pMathUtility->AngleCos(direction) : 65536;
    const int32_t s = g_pMathUtility && g_pMathUtility->IsReady() ? g_pMathUtility->AngleSin(direction) : 0;
    const int32_t raw = moveSpeed * m_StepInterval > 1024 ? 1 : 0;
    // Sine and cosine are fixed point with 65536 as 1, so a magnitude of 50 and a cosine of 32768
    // give 25. The product is taken in 64 bits before the shift.
    m_Mover.SetChannel0Limited({static_cast<int32_t>(int64_t{magnitude} * c >> 16),
                                static_cast<int32_t>(int64_t{magnitude} * s >> 16), 0},
                               {0, 0, 0}, distance, raw);
    run[RUN_X] = x;
    run[RUN_Y] = y;
    run[RUN_STEPS] = 0;
    m_Mover.SetMoveTarget({x, y, 0});
    m_Mover.SetChannelsOn(1);
    return true;
}

// Returns 1 while the run goes on and 0 when it is over; the caller then decides what follows.
int32_t SNpcAction::RunStep(int32_t turnMode, int32_t* run)
{
    SNpc* npc = Owner();
    if (!npc)
        return 0;
    ++run[RUN_STEPS];
    const bool pushes = !m_Mover.ArePushesIdle();
    // While pushes are active, arrival depends on the run channel being idle, because the position
    // is also moved by the pushes. Otherwise it is the stop word or being less than 4 units from
    // the target.
    bool arrived = m_Mover.IsChannelIdle(0);
    if (!pushes) {
        const SLogicVectorBase pos = npc->GetPos();
        const int64_t dx = int64_t{run[RUN_X]} - pos.x, dy = int64_t{run[RUN_Y]} - pos.y;
        arrived = run[RUN_STOP] != 0 || dx * dx + dy * dy < 16;
    }
    if (arrived) {
        --run[RUN_COUNTDOWN];
        if (run[RUN_COUNTDOWN] < 1 || turnMode == 0)
            return 0;
        // Clears the run's velocity and sends that, while the action itself lasts until the
        // countdown runs out.
        m_Mover.SetChannel0Limited({0, 0, 0}, {0, 0, 0}, -1);
        m_Mover.SendVelocities(1);
        return 1;
    }
    const float ratio = LoadRatio(run);
    const int32_t speed = run[RUN_SPEED] > 0 ? run[RUN_SPEED] : npc->CalcMoveSpeed(run[RUN_DIR], run[RUN_WALK], 0);
    const int32_t magnitude = static_cast<int32_t>(static_cast<float>(speed) * ratio) * m_StepInterval;
    // The counter was raised above, so velocity is refreshed on the second, fourth and later even
    // steps, while the model is updated on each moving step.
    if ((run[RUN_STEPS] & 1) == 0) {
        const int32_t c = g_pMathUtility && g_pMathUtility->IsReady() ? g_pMathUtility->AngleCos(run[RUN_DIR]) : 65536;
        const int32_t s = g_pMathUtility && g_pMathUtility->IsReady() ? g_pMathUtility->AngleSin(run[RUN_DIR]) : 0;
        const SLogicVectorBase vel{static_cast<int32_t>(int64_t{magnitude} * c >> 16),
                                   static_cast<int32_t>(int64_t{magnitude} * s >> 16), 0};
        const int32_t raw = magnitude > 1024 ? 1 : 0;
        // Without pushes the channel is limited to the distance left, so the run does not pass its
        // target. With pushes it gets the velocity without that limit.
        if (!pushes) {
            const SLogicVectorBase pos = npc->GetPos();
            const int64_t dx = int64_t{run[RUN_X]} - pos.x, dy = int64_t{run[RUN_Y]} - pos.y;
            m_Mover.SetChannel0Limited(vel, {0, 0, 0}, IntSqrt(dx * dx + dy * dy), raw);
        } else {
            m_Mover.SetChannelMotion(0, vel, {0, 0, 0}, raw);
        }
    }
    SNpcRunChoice choice;
    // Facing and fight state can change during a run, so the choice is made again on each moving
    // step.
    ChooseRunMotion(run[RUN_WALK], run[RUN_DIR], npc->GetDir(), npc->IsFightState(), choice);
    ShowRun(run, RunTwist(turnMode, choice), turnMode == 1, ratio);
    return 1;
}

void SNpcAction::StepRun()
{
    if (RunStep(RunTurnMode(m_State[RUN_WALK]), m_State))
        return;
    SNpc* npc = Owner();
    // Walks and runs ended by the stop word go straight to standing; only a run that finished
    // otherwise plays a stop motion.
    if (!npc || m_State[RUN_WALK] || m_State[RUN_STOP]) {
        Stand();
        return;
    }
    const int32_t direction = m_State[RUN_DIR];
    const int32_t facing = npc->GetDir();
    int32_t side = 0;
    const int32_t motion = ChooseStopMotion(direction, facing, npc->IsFightState(), IsLowLife(), side);
    if (motion < 0) {
        Stand();
        return;
    }
    int32_t final = facing;
    if (side >= 4) {
        // A missing sideways stop: the character ends facing along the run (or against it).
        const int32_t step = npc->GetType() == NPC_TYPE_PLAYER ? 8192 : 10922;
        // Side 4 aims along the run and 5 against it, with the turn limited to 45 degrees for a
        // player and about 60 for others.
        final = TurnToward(side == 4 ? direction : (direction + 32768) & 0xFFFF, facing, step);
    }
    BeginStopMotion(motion, final);
}

void SNpcAction::BeginStopMotion(int32_t motion, int32_t facing)
{
    // A special act of one repeat at rate 100, interruptible, ending at the final facing.
    const int32_t params[4] = {motion, 0x640001, 1, (facing & 0xFFFF) * 256 + 1};
    // The request kind is set just for the BeginSpecial call and is 0 afterwards.
    m_New.m_Kind = NPCDO_SPECIALACTION;
    BeginSpecial(params);
    m_New.m_Kind = 0;
}

void SNpcAction::StopRunSoon()
{
    // Does not halt the character by itself: the next step that finds the run arrived ends it at
    // once, without the extra resting step.
    if (m_Cur.m_Kind == NPCDO_RUN)
        m_State[RUN_COUNTDOWN] = 1;
}

// ---- turn ----

void SNpcAction::BeginTurn(const int32_t* given)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    // A start angle of -1 means the current facing, and a rate of 0 becomes 1 so that it never
    // divides by zero later.
    int32_t params[4] = {given[0], given[1], given[2] == 0 ? 1 : given[2], 0};
    if (params[0] == -1)
        params[0] = npc->GetDir();
    Begin(NPCDO_TURN, params, 0);
    // Motions 107 and 109 serve the two turning directions; in a fight 111 and 113 replace them
    // where the figure has them.
    int32_t motion = params[1] == 1 ? 107 : 109;
    if (npc->IsFightState() && HasMotion(motion + 4))
        motion += 4;
    if (!HasMotion(motion))
        return;
    npc->Turn(params[0], 1, 1, 1, 0);
    // The same rate, at most double speed, goes to the model and the mover, so the shown motion
    // and the frame count that drives the turn agree.
    const float rate = static_cast<float>(params[2] < 200 ? params[2] : 200) / 100.0f;
    npc->GetRepresent().PlayAni(motion, 0, 1, rate, 0, 0, 0);
    m_Mover.Start(motion, rate, 0, 0, 0);
}

void SNpcAction::StepTurn()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    const int32_t* p = m_Cur.m_Param;
    const int32_t quarter = p[1] == 1 ? kQuarter : -kQuarter;
    if (m_Mover.IsFinished()) {
        // The last step sets the full quarter from the start angle, so rounding in earlier steps
        // does not add up. A start of 60000 plus 16384 wraps to 10848.
        npc->Turn((p[0] + quarter) & 0xFFFF, 1, 1, 1, 0);
        Stand();
        return;
    }
    // Frames are scaled by the rate: 40 frames at 200 percent give 20, so frame 5 has turned 16384
    // * 5 / 20 = 4096. A divisor of 0 applies the whole quarter at once.
    const int32_t divisor = p[2] > 0 ? m_Mover.GetFrameCount() * 100 / p[2] : 0;
    const int32_t part = divisor == 0 ? quarter : quarter * m_Mover.GetFrame() / divisor;
    npc->Turn((p[0] + part) & 0xFFFF, 1, 1, 1, 0);
}

// ---- glide ----

void SNpcAction::Glide(int32_t x, int32_t y, int32_t z, int32_t distance)
{
    // The distance is the length of one step, so a value of zero or less could never reach the
    // target and leaves the current action as it was.
    if (distance <= 0 || !Owner())
        return;
    const int32_t params[4] = {x, y, z, distance};
    Begin(NPCDO_GLIDE, params, 0);
    m_State[GLIDE_SYNC] = m_State[GLIDE_DONE] = m_State[GLIDE_REPORTED] = 0;
}

// Returns true when the move ended somewhere other than intended, or when there is no owner. False
// covers a full move and also the case where there was nothing to do.
bool SNpcAction::GlideMove(int32_t distance)
{
    SNpc* npc = Owner();
    if (!npc)
        return true;
    const SLogicVectorBase pos = npc->GetPos();
    SLogicVector delta(m_Cur.m_Param[0] - pos.x, m_Cur.m_Param[1] - pos.y, m_Cur.m_Param[2] - pos.z);
    if (delta.IsZero() || !g_pMathUtility || !g_pMathUtility->IsReady())
        return false;
    SLogicVector step;
    step.Extend(delta, distance);
    INpcMapLink* link = SGetNpcMapLink();
    const SLogicVectorBase want{pos.x + step.x, pos.y + step.y, pos.z + step.z};
    // The map test may shorten the move, and its result is the position used. Without a map link
    // the wanted position is taken unchecked.
    const SLogicVectorBase end = link ? link->MoveTest3D(npc->GetMapIndex(), npc->GetIndex(), pos, step) : want;
    npc->ChgPos(end, 3, 1);
    return end.x != want.x || end.y != want.y || end.z != want.z;
}

void SNpcAction::StepGlide()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    const int32_t step = m_Cur.m_Param[3];
    // Sync mode 2 skips the distance check, so the glide makes one last move and ends in this
    // step.
    if (m_State[GLIDE_SYNC] != 2) {
        const SLogicVectorBase pos = npc->GetPos();
        const int64_t dx = int64_t{m_Cur.m_Param[0]} - pos.x, dy = int64_t{m_Cur.m_Param[1]} - pos.y,
                      dz = int64_t{m_Cur.m_Param[2]} - pos.z;
        const int64_t d2 = dx * dx + dy * dy + dz * dz;
        // Goes on only while the target is more than 10 units and more than one step away. With a
        // step of 30, a squared distance of 1600 continues and 900 finishes.
        if (d2 > 100 && d2 > int64_t{step} * step) {
            ++m_State[GLIDE_DONE];
            if (GlideMove(step)) {
                const SLogicVectorBase reached = npc->GetPos();
                // A blocked glide takes the reached point as its target before ending, so the
                // action's parameters match where the character stands.
                m_Cur.m_Param[0] = reached.x;
                m_Cur.m_Param[1] = reached.y;
                m_Cur.m_Param[2] = reached.z;
                EndAction();
            }
            return;
        }
    }
    GlideMove(step);
    EndAction();
}

void SNpcAction::GlideSync(int32_t mode, int32_t steps)
{
    if (m_Cur.m_Kind != NPCDO_GLIDE)
        return;
    // A step count of -1 changes only the mode and leaves the counters alone.
    if (steps == -1) {
        m_State[GLIDE_SYNC] = mode;
        return;
    }
    // A glide that is behind catches up in one move: 8 reported steps against 5 done at 30 each
    // give 90, capped at INT32_MAX. One that is ahead is not moved back.
    const int32_t ahead = steps - m_State[GLIDE_DONE];
    if (mode == 1 && ahead > 0)
        GlideMove(static_cast<int32_t>(int64_t{ahead} * m_Cur.m_Param[3] > INT32_MAX ? INT32_MAX
                                                                                     : ahead * m_Cur.m_Param[3]));
    m_State[GLIDE_SYNC] = mode;
    // The reported count replaces the local one in either case, so the next sync measures from it.
    m_State[GLIDE_DONE] = m_State[GLIDE_REPORTED] = steps;
}
