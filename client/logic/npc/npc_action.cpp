/*
 * Drives one character's action state machine: commands come in, one action runs at a time, and
 * elapsed time is cut into fixed steps that advance it. A request is written to m_New, then a
 * start routine goes through Begin, which has Leave tidy up the old action before m_Cur is
 * overwritten and m_State is cleared. Update steps the mover first, then the current kind's own
 * step, then the ground check, which can end the action or start a fall. m_State is scratch space
 * whose slots mean different things per kind, so read it only alongside m_Cur.m_Kind.
 */
#include "client/logic/npc/npc_action.h"

#include "base/ef_stat.h"
#include "client/core/engine_wrappers.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_ctrl_notice.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/player/skill.h"
#include "system/time.h"

// Looks the character up by index on each call instead of holding a pointer, so a character that
// goes away mid-action shows up as null. Callers test the result again after steps that may remove
// it.
SNpc* SNpcAction::Owner() const { return SGetLiveNpc(m_Owner); }

void SNpcAction::Init(int32_t owner)
{
    m_Owner = owner;
    m_Interruptible = 1;
    m_PauseTicks = 0;
    m_CarriedTime = 0;
    m_Cur.Clear();
    m_New.Clear();
    for (int32_t& w : m_State)
        w = 0;
    m_Mover.Init(owner);
    m_StepInterval = 1;
    m_DeathLatch = 0;
    m_GroundCheck = 0;
    m_TurnLockTime = 0;
    m_HurtCount = 0;
}

bool SNpcAction::HasMotion(int32_t motion) const
{
    const SNpc* npc = Owner();
    const SNpcMotionSet* set = SGetNpcMotionTable();
    return npc && set && set->GetMotion(npc->GetFigureId(), motion) != nullptr;
}

bool SNpcAction::IsLowLife() const
{
    const SNpc* npc = Owner();
    if (!npc)
        return false;
    SNpcTemplateQueryer q(npc->GetTemplateId());
    // The -1 fallback makes the test false when the template is not valid. With a threshold of 30,
    // a character at 30 percent already counts as low and one at 31 does not.
    const int32_t perc = q.IsValid() ? q.GetInt(NPCTA_HURTSTATE_BLOODPERC) : -1;
    return perc >= 0 && npc->GetLifePercent() <= perc;
}

// Undoes what the current action set up. It must run while m_Cur still holds the old action,
// because the switch below picks the cleanup from it; newKind is only used to tell a change of
// kind from a restart of the same kind.
void SNpcAction::Leave(int32_t newKind, int32_t /*newParam1*/)
{
    SNpc* npc = Owner();
    m_Mover.SetChannel0Limited({0, 0, 0}, {0, 0, 0}, -1);
    m_Mover.SetMoveTarget({-1, -1, -1});
    m_Mover.Stop();
    // Asks for a fresh ground check on the next step, since the new action may begin where the old
    // one left the character off the floor.
    m_GroundCheck = 1;
    if (!npc)
        return;
    SClientPlayerCtrMgr* ctrl = SNpcLocalCtrl(npc);
    // The controller hears about a run only at its edges. Going from one run straight into another
    // calls neither OnRunStart nor OnRunStop.
    if (ctrl && newKind == NPCDO_RUN && m_Cur.m_Kind != NPCDO_RUN)
        ctrl->OnRunStart();
    switch (m_Cur.m_Kind) {
    case NPCDO_STAND:
        LocalFacingHook(false);
        npc->GetRepresent().SetAniLoop(npc->GetRepresent().GetLoopAni(), false);
        break;
    case NPCDO_RUN:
        if (ctrl && newKind != NPCDO_RUN)
            ctrl->OnRunStop();
        // The step interval belongs to the run. Left above 1, it would keep adding pause ticks to
        // whatever action follows.
        m_StepInterval = 1;
        break;
    case NPCDO_SKILL:
        npc->SetPitch(0, 0);
        m_Mover.SetChannelMotion(1, {0, 0, 0}, {0, 0, 0}, 1);
        break;
    case NPCDO_HURT:
        npc->SetPitch(0, 0);
        break;
    case NPCDO_DEATH:
        npc->SetPitch(0, 0);
        npc->RegisterBody();
        if (npc == SGetLocalPlayerNpc())
            SSetGraphicStateFlag(0);
        // A death that follows a death keeps the latch; any other action releases it.
        if (newKind != NPCDO_DEATH)
            m_DeathLatch = 0;
        break;
    case NPCDO_ATTACH: {
        npc->RegisterBody();
        SNpcRepresent& rp = npc->GetRepresent();
        // Detach the mesh first, then place it at the character's own logical position and
        // direction, which take over again from whatever it was attached to.
        rp.GetMesh().Detach();
        rp.ResetPickFlag(npc == SGetLocalPlayerNpc() ? 0 : 2);
        rp.MoveTo(npc->GetPos(), 1);
        rp.Turn(npc->GetDir(), 1, 0, 0, 0);
        break;
    }
    case NPCDO_SPECIALACTION:
        npc->GetRepresent().SetAniLoop(npc->GetRepresent().GetLoopAni(), false);
        break;
    default:
        break;
    }
}

// Common entry for a new action. Leave has to come before the m_Cur writes, and the latch is set
// after it, because Leave may clear it. m_State is zeroed here, so a start routine must fill in
// its slots after this call, as Stand does.
void SNpcAction::Begin(int32_t kind, const int32_t* params, int32_t interruptible)
{
    Leave(kind, params[0]);
    m_Cur.m_Kind = kind;
    for (int i = 0; i < 4; ++i)
        m_Cur.m_Param[i] = params[i];
    m_Cur.m_Name = m_New.m_Name;
    m_Interruptible = interruptible;
    for (int32_t& w : m_State)
        w = 0;
    if (kind == NPCDO_DEATH)
        m_DeathLatch = 1;
    // Counts only hurts whose low four bits of the top parameter byte equal 1: 0x01000000 and
    // 0x21000000 count, 0x02000000 does not.
    if (kind == NPCDO_HURT && ((params[3] >> 24) & 0xF) == 1)
        ++m_HurtCount;
}

// Picks the idle motion by priority: the set's model character, then having a target, then low
// life in combat, then fight stance, then the plain stand. Apart from the model motion, a special
// motion is chosen only if the figure has it, so a figure lacking one falls through to the next
// choice.
int32_t SNpcAction::ChooseStandMotion() const
{
    SNpc* npc = Owner();
    if (!npc)
        return MOTION_STAND;
    const SNpcSet* set = SNpcSet::Instance();
    if (set && set->GetModelNpc(0) == npc)
        return MOTION_MODEL_STAND;
    if (npc->GetTargetNpc() && HasMotion(MOTION_TARGET_STAND))
        return MOTION_TARGET_STAND;
    if (npc->IsFightState()) {
        if (IsLowLife() && npc->IsInCombatUnit() && HasMotion(MOTION_LOW_LIFE))
            return MOTION_LOW_LIFE;
        if (HasMotion(MOTION_FIGHT_STAND))
            return MOTION_FIGHT_STAND;
    }
    return MOTION_STAND;
}

bool SNpcAction::IsAtRest() const
{
    // At rest means nothing is left for a step to change: no request, pause, ground check or push
    // outstanding, and the idle motion being shown is still the one that would be chosen now.
    return m_Cur.m_Kind == NPCDO_STAND && m_New.m_Kind == 0 && m_PauseTicks == 0 && m_GroundCheck == 0 &&
           m_Mover.ArePushesIdle() && ChooseStandMotion() == m_State[1];
}

bool SNpcAction::IsLocalScreenAiming() const
{
    const SNpc* npc = Owner();
    if (!npc || npc != SGetLocalPlayerNpc())
        return false;
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    return hooks.IsScreenAiming && hooks.IsScreenAiming();
}

void SNpcAction::LocalFacingHook(bool standing)
{
    SNpc* npc = Owner();
    if (!npc || npc != SGetLocalPlayerNpc())
        return;
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    // During god viewing the camera rotation flag is left as it is, neither set nor cleared.
    if (hooks.IsGodViewing && hooks.IsGodViewing())
        return;
    npc->GetRepresent().SetCameraRotation(standing && IsLocalScreenAiming() ? 1 : 0);
}

void SNpcAction::ShowStand()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    const int32_t motion = ChooseStandMotion();
    // m_State[1] holds the idle motion being shown. This is called on each standing step, so
    // without the test the animation would restart from its first frame every time.
    if (motion == m_State[1])
        return;
    m_State[1] = motion;
    m_Mover.Start(motion, 1.0f, 0, 1, 0);
    npc->GetRepresent().PlayAni(motion, 0, -1, 1.0f, 0, 0, 0);
    npc->GetRepresent().SetAniLoop(motion, true);
}

void SNpcAction::Stand()
{
    if (m_Cur.m_Kind == NPCDO_STAND)
        return;
    const int32_t params[4] = {0, 0, 0, 0};
    Begin(NPCDO_STAND, params, 1);
    m_State[0] = 0;
    // Begin has just zeroed the slot; MOTION_NONE marks it as showing nothing, so ShowStand takes
    // the chosen motion as a change and plays it.
    m_State[1] = MOTION_NONE;
    ShowStand();
}

void SNpcAction::ForceStand()
{
    // Overwriting the pending kind and clearing it afterwards also discards a deferred command. A
    // character already standing keeps its motion running.
    m_New.m_Kind = NPCDO_STAND;
    Stand();
    m_New.m_Kind = 0;
}

void SNpcAction::RunTo(int32_t x, int32_t y, int32_t mode, int32_t flags)
{
    // StartRun takes no arguments, so the destination, mode and flags are handed over through
    // m_New. The kind is cleared afterwards so that Update does not treat the same run as
    // deferred.
    m_New.m_Kind = NPCDO_RUN;
    m_New.m_Param[0] = x;
    m_New.m_Param[1] = y;
    m_New.m_Param[2] = mode;
    m_New.m_Param[3] = flags;
    StartRun();
    m_New.m_Kind = 0;
}

// Runs a command at once, except for a turn requested during a turn. The interruptible flag is
// forced on so the old action cannot block the command, and is put back if the requested kind did
// not become current. When the start succeeds, the value set by the new action stays.
void SNpcAction::DoCmd(int32_t kind, int32_t p1, int32_t p2, int32_t p3, int32_t p4)
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    m_New.m_Kind = kind;
    m_New.m_Param[0] = p1;
    m_New.m_Param[1] = p2;
    m_New.m_Param[2] = p3;
    m_New.m_Param[3] = p4;
    const int32_t remembered = m_Interruptible;
    m_Interruptible = 1;
    int32_t params[4] = {p1, p2, p3, p4};
    switch (kind) {
    case NPCDO_STAND:
        Stand();
        break;
    case NPCDO_RUN:
        // A position check of 0 means the last check found no ground, so the character is put on
        // the floor before the run starts.
        if (npc->GetPosCheck() == 0)
            DropToGround(*npc);
        RunTo(p1, p2, p3, p4);
        break;
    case NPCDO_SKILL:
        // With p2 at -1, p3 carries a character ID rather than an index. It is resolved here
        // because the cast takes an index; if no live character matches, the command is dropped
        // and the current action goes on with its old flag.
        if (p2 == -1) {
            const SNpcSet* set = SNpcSet::Instance();
            const int32_t index = set ? set->FindNpcIndexByID(static_cast<uint32_t>(p3)) : -1;
            if (!SGetLiveNpc(index)) {
                m_New.m_Kind = 0;
                m_Interruptible = remembered;
                return;
            }
            params[2] = index;
        }
        // Characters other than the local player may be told to cast a skill their list does not
        // hold, so it is added before the cast starts.
        if (npc != SGetLocalPlayerNpc() && !npc->GetSkillList().FindSameSubSkill(p1))
            npc->GetSkillList().AddSkill(p1, 1, 2);
        StartCast(params[0], params[1], params[2], params[3]);
        break;
    case NPCDO_JUMP:
        BeginJump(params);
        break;
    case NPCDO_TURN:
        if (m_Cur.m_Kind == NPCDO_TURN) {
            // Deferred: starts at the first step after the current turn.
            m_Interruptible = remembered;
            return;
        }
        BeginTurn(params);
        break;
    case NPCDO_GLIDE:
        Glide(p1, p2, p3, p4);
        break;
    case NPCDO_HURT:
        BeginHurt();
        break;
    case NPCDO_DEATH:
        BeginDeath(params);
        break;
    case NPCDO_REVIVE:
        BeginAppear();
        break;
    case NPCDO_SPECIALACTION:
        BeginSpecial(params);
        break;
    case NPCDO_ATTACH:
        BeginAttach(params);
        break;
    case NPCDO_DODGE:
        BeginDodge(params);
        break;
    default:
        break;
    }
    m_New.m_Kind = 0;
    if (m_Cur.m_Kind != kind)
        m_Interruptible = remembered;
}

void SNpcAction::DropToGround(SNpc& npc)
{
    INpcMapLink* link = SGetNpcMapLink();
    int32_t floor = 0;
    const SLogicVectorBase pos = npc.GetPos();
    if (!link || npc.GetMapIndex() < 0 || !link->FindFloor(npc.GetMapIndex(), npc.GetIndex(), pos, floor))
        return;
    npc.ChgPos({pos.x, pos.y, floor}, 0, 1);
    npc.SetPosCheck(-1);
}

// Sets the step counter and pauses the animation for the matching time. Zero ticks clears only the
// counter and leaves the animation alone; StopPauseAction resets both.
void SNpcAction::PauseAction(int32_t ticks)
{
    m_PauseTicks = ticks;
    SNpc* npc = Owner();
    if (npc && ticks != 0)
        npc->GetRepresent().PauseAni(ticks * STEP_MS);
}

void SNpcAction::StopPauseAction()
{
    m_PauseTicks = 0;
    if (SNpc* npc = Owner())
        npc->GetRepresent().PauseAni(0);
}

void SNpcAction::LockTurn(uint32_t ms) { m_TurnLockTime = SGetMilliSecondes() + ms; }

// Comparing the signed difference rather than the two times keeps the answer right when the
// millisecond counter wraps: a lock ending at 0x10 seen from 0xFFFFFFF0 gives -32, so the turn is
// still locked.
bool SNpcAction::CanChgDir() const { return static_cast<int32_t>(SGetMilliSecondes() - m_TurnLockTime) >= 0; }

// Turns real time into whole action steps. Time is scaled by the character's speed, clamped to 0
// to 255 percent, and what does not fill a step is carried to the next call. At 150 percent, 40 ms
// counts as 60 ms; at 0 percent no time is added.
void SNpcAction::Update(int32_t elapsed)
{
    SEFStatTimer timer(8);
    SNpc* npc = Owner();
    if (!npc)
        return;
    int32_t speed = npc->GetActSpeedPercent();
    speed = speed < 0 ? 0 : (speed > 255 ? 255 : speed);
    npc->GetRepresent().SetAniRate(static_cast<float>(speed) / 100.0f);
    const uint32_t total =
        static_cast<uint32_t>(m_CarriedTime) + static_cast<uint32_t>(speed) * static_cast<uint32_t>(elapsed) / 100u;
    const uint32_t steps = total / STEP_MS;
    for (uint32_t s = 0; s < steps; ++s) {
        if (!Owner())
            return;
        // A pause tick ends the whole call, not just this step, so neither the mover nor the
        // action advances until the count reaches zero.
        if (m_PauseTicks > 0) {
            --m_PauseTicks;
            return;
        }
        const int32_t deferred = m_New.m_Kind;
        bool keep = false;
        if (deferred == NPCDO_RUN) {
            // A deferred run gets one chance. If the current action cannot be interrupted, the
            // request is cleared below rather than retried.
            if (m_Interruptible)
                RunTo(m_New.m_Param[0], m_New.m_Param[1], m_New.m_Param[2], m_New.m_Param[3]);
        } else if (deferred == NPCDO_SPECIALACTION) {
            const int32_t params[4] = {m_New.m_Param[0], m_New.m_Param[1], m_New.m_Param[2], m_New.m_Param[3]};
            BeginSpecial(params);
        } else if (deferred == NPCDO_TURN) {
            // The turn stays pending for as long as another turn is running, which is why the kind
            // must survive this step.
            if (m_Cur.m_Kind == NPCDO_TURN)
                keep = true;
            else
                BeginTurn(m_New.m_Param);
        }
        if (!keep)
            m_New.m_Kind = 0;
        // The mover goes first so that the action's step sees the motion's new frame and position.
        // The owner is looked up again after both, since either may have ended with the character
        // gone.
        m_Mover.Step(STEP_MS);
        if (!Owner())
            return;
        StepKind();
        if (!Owner())
            return;
        GroundUpdate();
        // An interval of 1 adds nothing; an interval of 3 adds two pause ticks after each step,
        // slowing the action down.
        m_PauseTicks += m_StepInterval - 1;
    }
    m_CarriedTime = static_cast<int32_t>(total - steps * STEP_MS);
}

void SNpcAction::StepKind()
{
    switch (m_Cur.m_Kind) {
    case NPCDO_STAND:
        ++m_State[0];
        LocalFacingHook(true);
        // Choosing again on each step lets the idle motion follow changes in target, fight state
        // and life without a new command.
        ShowStand();
        break;
    case NPCDO_RUN:
        StepRun();
        break;
    case NPCDO_TURN:
        StepTurn();
        break;
    case NPCDO_GLIDE:
        StepGlide();
        break;
    case NPCDO_SKILL:
        StepCast();
        break;
    case NPCDO_HURT:
        StepHurt();
        break;
    case NPCDO_DEATH:
        StepDeath();
        break;
    case NPCDO_REVIVE:
        StepAppear();
        break;
    case NPCDO_SPECIALACTION:
        StepSpecial();
        break;
    case NPCDO_ATTACH:
        StepAttach();
        break;
    case NPCDO_NAMEDACT:
        StepNamedAct();
        break;
    case NPCDO_JUMP:
        StepJump();
        break;
    case NPCDO_LYING:
        StepLying();
        break;
    case NPCDO_DODGE:
        StepDodge();
        break;
    default:
        break;
    }
}

void SNpcAction::GroundUpdate()
{
    SNpc* npc = Owner();
    INpcMapLink* link = SGetNpcMapLink();
    if (!npc || !link || npc->GetMapIndex() < 0 || npc->IsMovieControlled())
        return;
    if ((npc->GetSpecialFlags() & 0x800) || !m_GroundCheck)
        return;
    // The request is used up before the check runs, so that an action started below can ask for
    // another one through Leave.
    m_GroundCheck = 0;
    int32_t body = -1;
    const int32_t state = link->CheckGround(npc->GetMapIndex(), npc->GetIndex(), npc->GetPos(), body);
    npc->SetPosCheck(state);
    // No ground underfoot. Standing and running go through EndAction, which either snaps to a
    // nearby floor or starts a fall. Casts, deaths and special acts fall only in collision mode 1,
    // a hurt waits for its motion to end, and a jump falls only once m_State[1] is set.
    if (state == 0) {
        switch (m_Cur.m_Kind) {
        case NPCDO_STAND:
        case NPCDO_RUN:
            EndAction();
            break;
        case NPCDO_SKILL:
        case NPCDO_DEATH:
        case NPCDO_SPECIALACTION:
            if (m_Mover.GetCollisionMode() == 1)
                StartFall();
            break;
        case NPCDO_HURT:
            if (MotionEnded())
                StartFall();
            break;
        case NPCDO_JUMP:
            if (m_State[1])
                StartFall();
            break;
        default:
            break;
        }
        return;
    }
    // When a live character is reported as the body, the check is repeated on the next step,
    // because that body can move away.
    if (state == 1 && SGetLiveNpc(body))
        m_GroundCheck = 1;
    // A carrier's body (state 2) would place the character where the carrier puts it; the map's
    // carrier hook gives no point, so the character stays where it is.
}

// Finishes an action by settling the character on the floor and standing, or by starting a fall if
// the floor is too far below. Dead characters are left alone so they do not get up.
void SNpcAction::EndAction()
{
    SNpc* npc = Owner();
    if (!npc || npc->IsDead())
        return;
    if (npc->GetSpecialFlags() & 0x800) {
        Stand();
        return;
    }
    INpcMapLink* link = SGetNpcMapLink();
    const SLogicVectorBase pos = npc->GetPos();
    int32_t floor = pos.z;
    bool found = false;
    if (link && npc->GetMapIndex() >= 0) {
        // The search starts 200 units above the feet so that a floor slightly higher than the
        // character is found too. The sum is tested in 64 bits and capped to avoid overflow near
        // the top of the range.
        const SLogicVectorBase probe{pos.x, pos.y, static_cast<int32_t>(int64_t{pos.z} + 200 > INT32_MAX ? INT32_MAX : pos.z + 200)};
        found = link->FindFloor(npc->GetMapIndex(), npc->GetIndex(), probe, floor);
    }
    // From height 1000, a floor at 850 gives a drop of 150 and a fall, while one at 930 gives 70
    // and a direct snap. A position check of 1, or no floor found, counts as no drop.
    const int64_t drop = (npc->GetPosCheck() == 1 || !found) ? 0 : int64_t{pos.z} - floor;
    if (drop > 100 && HasMotion(MOTION_FALL)) {
        // Standing first lets the old action be cleaned up before the fall takes over.
        Stand();
        BeginFall();
        return;
    }
    npc->ChgPos(found ? SLogicVectorBase{pos.x, pos.y, floor} : pos, 0, 1);
    Stand();
}

void SNpcAction::Restart()
{
    m_GroundCheck = 1;
    if (m_Cur.m_Kind == NPCDO_RUN) {
        // The parameters are passed by value, so the run can be issued again from m_Cur even
        // though starting it rewrites m_Cur.
        RunTo(m_Cur.m_Param[0], m_Cur.m_Param[1], m_Cur.m_Param[2], m_Cur.m_Param[3]);
        return;
    }
    if (m_Interruptible) {
        if (m_Cur.m_Kind == NPCDO_STAND) {
            // Forgetting the shown motion forces ShowStand to play it again; calling Stand would
            // return early because the kind is already standing.
            m_State[1] = MOTION_NONE;
            ShowStand();
        }
        else
            Stand();
    }
}

// Replays the motion after the model changes. A dead character repeats its present motion instead
// of standing up. A living one goes to standing whether or not its action is interruptible, unlike
// in Restart.
void SNpcAction::RefreshModel()
{
    SNpc* npc = Owner();
    if (!npc)
        return;
    if (npc->IsDead()) {
        const int32_t motion = m_Mover.GetMotion();
        if (motion >= 0) {
            m_Mover.Start(motion, m_Mover.GetRate(), 0, 1, 0);
            npc->GetRepresent().PlayAni(motion, 0, -1, 1.0f, 0, 0, 0);
        }
        return;
    }
    if (m_Cur.m_Kind == NPCDO_STAND) {
        m_State[1] = MOTION_NONE;
        ShowStand();
    } else {
        Stand();
    }
}

void SNpcAction::GetCurCmd(int32_t& kind, int32_t& p1, int32_t& p2, int32_t& p3, int32_t& p4) const
{
    kind = m_Cur.m_Kind;
    p1 = m_Cur.m_Param[0];
    p2 = m_Cur.m_Param[1];
    p3 = m_Cur.m_Param[2];
    p4 = m_Cur.m_Param[3];
}

int32_t SNpcAction::GetCurAct() const
{
    switch (m_Cur.m_Kind) {
    case NPCDO_STAND: {
        const SNpc* npc = Owner();
        // Looser than ChooseStandMotion: low life alone is enough here, without fight state or a
        // combat unit, so the result can differ from the motion on screen.
        if (IsLowLife() && HasMotion(MOTION_LOW_LIFE))
            return MOTION_LOW_LIFE;
        if (npc && npc->IsFightState() && HasMotion(MOTION_FIGHT_STAND))
            return MOTION_FIGHT_STAND;
        return MOTION_STAND;
    }
    case NPCDO_RUN:
        return 3;
    case NPCDO_ATTACH:
        return MOTION_NONE;
    default:
        return m_Mover.GetMotion();
    }
}

bool SNpcAction::MotionEnded() const
{
    if (m_Mover.IsFinished())
        return true;
    SNpc* npc = Owner();
    // With a negative node id in the representation, reaching the last frame counts as the end
    // even if the mover does not report itself finished.
    return npc && npc->GetRepresent().GetNodeId() < 0 && m_Mover.GetFrame() >= m_Mover.GetFrameCount();
}

bool SNpcAction::IsMoving() const
{
    switch (m_Cur.m_Kind) {
    case NPCDO_RUN:
        return true;
    case NPCDO_SKILL:
        return m_State[1] == 1;
    case NPCDO_SPECIALACTION:
        return m_State[0] == 1;
    default:
        return false;
    }
}

// The run state of the current movement (run, moving cast, moving special act), or null.
const int32_t* SNpcAction::MoveRunState() const
{
    if (m_Cur.m_Kind == NPCDO_RUN)
        return m_State;
    // The same run block sits at a different offset for each kind: slot 0 for a run, 2 for a
    // moving cast, 1 for a moving special act. The direction at run[2] is therefore m_State[2],
    // m_State[4] or m_State[3].
    if (m_Cur.m_Kind == NPCDO_SKILL && m_State[1] == 1)
        return &m_State[2];
    if (m_Cur.m_Kind == NPCDO_SPECIALACTION && m_State[0] == 1)
        return &m_State[1];
    return nullptr;
}

int32_t SNpcAction::GetMoveDir() const
{
    const SNpc* npc = Owner();
    if (!npc)
        return 0;
    if (const int32_t* run = MoveRunState())
        return run[2];
    return npc->GetDir();
}

SLogicVectorBase SNpcAction::GetMoveTarget() const
{
    const SNpc* npc = Owner();
    if (!npc)
        return {-1, -1, -1};
    if (const int32_t* run = MoveRunState())
        return {run[3], run[4], npc->GetPos().z};
    return npc->GetPos();
}

bool SNpcAction::CanInterrupt() const
{
    if (m_Interruptible)
        return true;
    if (m_Cur.m_Kind == NPCDO_SPECIALACTION)
        return ((m_Cur.m_Param[2] >> 16) & 1) != 0;
    if (m_Cur.m_Kind == NPCDO_SKILL) {
        const SSkill* skill = CastSkill();
        return skill && (skill->CanMoveCast() || skill->IsMoveInterruptible());
    }
    return false;
}

SLogicVectorBase SNpcAction::PredictPos(int32_t ms, int32_t& dir) const
{
    const SNpc* npc = Owner();
    if (!npc) {
        dir = 0;
        return {-1, -1, -1};
    }
    dir = npc->GetDir();
    // Scaled by speed, then divided by the step interval: 4 at 150 percent is 6, and with an
    // interval of 2 it becomes 3, which is predicted as 3 * STEP_MS. The 64-bit type keeps the
    // products from overflowing before the cap.
    const int64_t scaled = (int64_t{ms} * npc->GetActSpeedPercent() / 100) / (m_StepInterval > 0 ? m_StepInterval : 1);
    if (scaled == 0)
        return npc->GetPos();
    // Hurts and jumps can carry the character in a direction it is not facing, so the reported
    // direction stays its facing.
    if (m_Cur.m_Kind == NPCDO_HURT || m_Cur.m_Kind == NPCDO_JUMP) {
        SLogicVectorBase out = npc->GetPos();
        m_Mover.Predict(static_cast<int32_t>(scaled * STEP_MS > INT32_MAX ? INT32_MAX : scaled * STEP_MS), out);
        return out;
    }
    // A moving cast or special act: the mover's prediction toward its move target.
    if (m_Cur.m_Kind != NPCDO_RUN && IsMoving()) {
        const SLogicVectorBase pos = npc->GetPos();
        SLogicVectorBase out = pos;
        m_Mover.Predict(static_cast<int32_t>(scaled * STEP_MS > INT32_MAX ? INT32_MAX : scaled * STEP_MS), out);
        // The direction comes from the predicted displacement, not the facing. It is 0 when x and
        // y do not change or the math utility is not ready.
        dir = 0;
        if ((out.x != pos.x || out.y != pos.y) && g_pMathUtility && g_pMathUtility->IsReady())
            dir = g_pMathUtility->RotByZAxis(out.x - pos.x, out.y - pos.y);
        return out;
    }
    return npc->GetPos();
}


