// A fighter of the turn combat: binding, seeds, the act from preparation to return, the round
// steps and the target searches.
#include "client/logic/combat/combat_unit.h"

#include <cstring>
#include <limits>

#include "client/core/client_graphic.h"
#include "client/core/logic_links.h"
#include "client/core/logic_random.h"
#include "client/core/tab_config.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_combat_ef.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_math.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/player/player_cfg.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_template.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"

namespace {

// Characters that count as players in a fight; the "same type" list adds the partners.

// Cut-scene-free act values.
const int32_t kUnitStandRange2 = 256;    // within 16 units
const int32_t kUnitRunOnRange2 = 4095;   // 64 units or more: keep running
// A plain distance, not a square like the two ranges above, so it is compared after IntSqrt.
// Targets at 64 units or nearer leave the fighter's direction as it is.
const int32_t kUnitTurnDistance = 64;
const int32_t kUnitStrategyMotion = 84;
const int32_t kUnitPlayerAIType = 19;

// Squared distance on the ground plane; z is ignored. The operands are widened before the
// subtraction because squares outgrow 32 bits quickly: a difference of 50000 already gives
// 2500000000. Compare the result with squared ranges.
int64_t UnitDist2(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// The angle is kept in 0..65535, a full circle being 65536 and a half turn 32768. The fallback,
// usually the current direction, is returned while the maths utility is missing or not ready.
int32_t UnitAngleTo(const SLogicVectorBase& from, const SLogicVectorBase& to, int32_t fallback)
{
    if (!g_pMathUtility || !g_pMathUtility->IsReady())
        return fallback;
    return g_pMathUtility->RotByZAxis(to.x - from.x, to.y - from.y) & 0xFFFF;
}

// The cast motion of the skill for the character's figure, or null.
const SNpcMotion* UnitCastMotion(const SNpc* npc, const SSkill* skill)
{
    const SNpcMotionSet* set = SGetNpcMotionTable();
    if (!npc || !skill || !set)
        return nullptr;
    // An action id of -1 stands for no action of its own and is read as action 1. A negative
    // motion id ends in null, so callers must test the result.
    const int32_t action = skill->GetActionId();
    const int32_t motion = SGetCastMotionId(action == -1 ? 1 : action);
    return motion >= 0 ? set->GetMotion(npc->GetFigureId(), motion) : nullptr;
}

// A figure without a table row reads as 0, which the callers treat as "not configured". npc must
// not be null here.
int32_t UnitFigureInt(const SNpc* npc, int32_t col)
{
    SNpcFigureQueryer q(npc->GetFigureId());
    return q.IsValid() ? q.GetInt(col) : 0;
}

// The figure's combat run percent becomes the run speed's added value.
void UnitApplyRunP(SNpc* npc, int32_t col)
{
    // 130 percent passes 30 and 80 percent passes -20. With 0 or less nothing is set, so the value
    // from an earlier call stays in force.
    const int32_t p = UnitFigureInt(npc, col);
    if (p > 0)
        npc->SetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_APPEND, p - 100);
}

// The middle of a hit's frame window, rounded down: frames 10 to 15 give 12. i must be below the
// number of hits.
int32_t UnitMidFrame(const SNpcMotion* m, size_t i)
{
    return (m->m_Hits[i].GetFirstFrame() + m->m_Hits[i].GetLastFrame()) / 2;
}

// Both countdowns shrink by n, not below 0 (only where above 0).
void UnitShrink(int32_t& v, int32_t n)
{
    // With v = 5, a step of 8 gives 0, not -3. Values at or below 0 are left alone because 0 means
    // the countdown is not running.
    if (v > 0)
        v = v > n ? v - n : 0;
}

// A side's centre is known once the presentation gave the side a radius.
bool UnitSideCentre(const SCombatMgr* mgr, int32_t side, SLogicVectorBase& out)
{
    // On false, out is not written, so callers must use the result before the point.
    if (!mgr || mgr->GetSideR(side) <= 0)
        return false;
    out = mgr->GetSideCenter(side);
    return true;
}

// "inst_fight_special_flag"; no flags without a fight.
int32_t UnitSpecialFlag(const SCombatMgr* mgr)
{
    // Callers test single bits, and a negative value such as -1 would have every bit set, so it is
    // turned into "no flags".
    const int32_t flag = mgr ? mgr->GetFightSpecialFlag() : 0;
    return flag < 0 ? 0 : flag;
}

// Pushes the number, the character, the second number and the bool in that order. The result is
// false without a script environment or when a push or the call fails.
bool UnitCallEvent(const char* table, const char* fn, int32_t a, SNpc* npc, int32_t b, bool c)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return false;
    SScriptCallHelper call(env, SScriptFuncPath(table, fn), false);
    return call.PushArg(a, SSCRIPTOBJARG{npc, "SNpc"}, b, c) && call.Call();
}

}  // namespace

ICombatUnitLink& SGetCombatUnitLink() { return SGetLogicLink(&SLogicWorldLinks::pCombatUnit, "combat unit link"); }

// The binding class's player tests live with the fighters that use them.
bool SCombatMgr::IsCombatPlayerType(const SNpc* npc) { return npc && npc->IsGamerType(); }

bool SCombatMgr::IsCombatPlayerSameType(const SNpc* npc) { return npc && npc->IsCombatPlayer(); }

// ---- binding ----

bool SCombatUnit::Init(int32_t poolIndex, int32_t side, int32_t matrixPos, SCombatMgr* mgr, uint32_t unitId,
                       int32_t /*unused*/)
{
    // Fails before any member is written, so a failed Init leaves the unit as it was.
    SNpc* npc = SGetLiveNpc(poolIndex);
    if (!npc)
        return false;
    m_Handle.Set(npc->GetId(), poolIndex);
    m_MapIndex = npc->GetMapIndex();
    m_TemplateId = npc->GetTemplateId();
    // strncpy writes no terminator when the name fills the buffer, hence the explicit zero in the
    // last byte.
    std::strncpy(m_Name, npc->GetName(), NAME_LEN - 1);
    m_Name[NAME_LEN - 1] = 0;
    m_Side = side;
    m_MatrixPos = matrixPos;
    m_Mgr = mgr;
    m_UnitId = unitId;
    // The starting seed comes from the manager when there is one, else from the global generator.
    // A draw of 41 is kept as both gift seeds, and the fighter's own generator starts at 42.
    const int32_t a = mgr ? mgr->GiftRand(SEED_RANGE) : SLogicRand(SEED_RANGE);
    m_GiftSeed = a;
    m_OrgGiftSeed = a;
    m_Seed = a + 1;
    m_ActTick = 0;
    ClearActBlock();
    m_Strategy = 0;
    m_PendingStrategy = 0;
    m_ActVal = npc->GetActVal();
    m_Priority = 0;
    m_ArrangePos = 0;
    m_OrgCombatVal = npc->CalcCombatVal();
    m_OrgLifeUplimit = npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT);
    m_OrgPos = npc->GetPos();
    m_OrgDir = npc->GetDir();
    m_CameraDistance = 0;
    // The player and partner test comes first, so such a template gets kind 0 even if the
    // character's type is creature. Creatures get 1 and the rest 2.
    const int32_t mapTemplate = npc->GetMapTemplateId();
    if (SIsPlayerLikeTemplate(mapTemplate) || SIsPartnerTemplate(mapTemplate))
        m_NpcType = 0;
    else if (npc->GetType() == NPC_TYPE_CREATURE)
        m_NpcType = 1;
    else
        m_NpcType = 2;
    return true;
}

// Releases the character without touching the other fields. With the handle empty GetNpc returns
// null, and the life and death queries then report 0 and dead.
void SCombatUnit::Unit()
{
    m_Handle.Clear();
    m_MapIndex = -1;
}

// Looks the character up afresh on each call. Once it has left the fight's map the handle is
// dropped for good, so later calls return null as well. Scripts and status events can remove a
// character, so callers fetch it again after running them instead of keeping the old pointer.
SNpc* SCombatUnit::GetNpc()
{
    if (m_Handle.IsEmpty())
        return nullptr;
    if (!m_Handle.IsOnMap(m_MapIndex)) {
        m_Handle.Clear();
        return nullptr;
    }
    return SGetLiveNpc(m_Handle.GetIndex());
}

// A zero m_CastSkill is what the other methods read as "no act". Strategy, act value, tick count
// and the running seed are not part of the block and survive.
void SCombatUnit::ClearActBlock()
{
    m_ActEnd = 0;
    m_DmgStart = 0;
    m_DmgEnd = 0;
    m_CastSkill = 0;
    m_ActDir = 0;
    m_SavedSeed = 0;
    m_SavedMgrSeed = 0;
    m_ActState = COMBAT_ACT_NONE;
    m_TargetPoint = SLogicVectorBase{0, 0, 0};
    m_TargetCentre = SLogicVectorBase{0, 0, 0};
    m_TargetRadius = 0;
    m_Delayed = 0;
}

// ---- life and kind ----

int32_t SCombatUnit::GetCurLife()
{
    // This is the pre-calculated life. A missing character gives 0, so a test for 0 covers both
    // the fallen and the vanished.
    SNpc* npc = GetNpc();
    return npc ? npc->GetPrecalcLife() : 0;
}

bool SCombatUnit::IsCombatDead()
{
    SNpc* npc = GetNpc();
    return !npc || npc->IsCombatDead();
}

bool SCombatUnit::IsClientPlayer()
{
    SNpc* npc = GetNpc();
    const SNpc* local = SGetLocalPlayerNpc();
    // The match is by name, not by pointer or id, and needs both characters to exist.
    return npc && local && std::strcmp(npc->GetName(), local->GetName()) == 0;
}

bool SCombatUnit::IsAllyPartner() const
{
    // Works from the side and template id stored by Init, so the answer stays the same after the
    // character has gone.
    return m_Mgr && m_Side == m_Mgr->GetSelfSide() && SIsPartnerTemplate(m_TemplateId);
}

bool SCombatUnit::IsEnemyPlayer() const
{
    // The same partner template test for the side that is not the local one; here the template row
    // must exist too.
    return m_Mgr && m_Side != m_Mgr->GetSelfSide() && SNpcTemplateQueryer(m_TemplateId).IsValid() &&
           SIsPartnerTemplate(m_TemplateId);
}

bool SCombatUnit::IsAllyCreature() const
{
    if (!m_Mgr || m_Side != m_Mgr->GetSelfSide())
        return false;
    SNpcTemplateQueryer q(m_TemplateId);
    return q.IsValid() && q.GetInt(NPCTA_TYPE) == NPC_TYPE_CREATURE;
}

bool SCombatUnit::IsEnemyCreature() const
{
    if (!m_Mgr || m_Side == m_Mgr->GetSelfSide())
        return false;
    SNpcTemplateQueryer q(m_TemplateId);
    return q.IsValid() && q.GetInt(NPCTA_TYPE) == NPC_TYPE_CREATURE;
}

int32_t SCombatUnit::CalcCnt(int32_t side)
{
    // Counts the side opposite the argument: 1 counts side 2, and any other value counts side 1.
    // Fighters that are combat-dead are left out.
    const SCombatMgr::SSide* units = m_Mgr ? m_Mgr->GetSide(side == 1 ? 2 : 1) : nullptr;
    if (!units)
        return 0;
    int32_t n = 0;
    for (const auto& e : *units)
        if (!e.second->IsCombatDead())
            ++n;
    return n;
}

int32_t SCombatUnit::GetOrgActVal()
{
    SNpc* npc = GetNpc();
    // Prefers the character's own value. The fallback is the unit's copy, which Delay may have
    // moved since Init.
    return npc ? npc->GetActVal() : m_ActVal;
}

// ---- random numbers ----

int32_t SCombatUnit::CombatRand(int32_t n)
{
    // During a calculation a draw is accepted only while a unit is acting. A refused draw returns
    // 0 and does not advance the seed.
    if (SSkillMgr::IsCombatCalc() && !SSkillMgr::GetActingUnit()) {
        SNpcDebugOut("Invalid CombatRand");
        return 0;
    }
    // The fighter's sequence depends on m_Seed alone, so putting an earlier value back repeats the
    // same draws. CancelAct relies on this.
    uint32_t seed = static_cast<uint32_t>(m_Seed);
    const int32_t r = SCombatMgr::DrawSeed(seed, n);
    m_Seed = static_cast<int32_t>(seed);
    return r;
}

// One draw is spent whatever the percent is, so the seed's progress does not depend on the chance
// asked for.
bool SCombatUnit::CombatRandP(int32_t percent) { return CombatRand(100) < percent; }

// ---- strategy and round step ----

bool SCombatUnit::ChgStrategy(int32_t skillId)
{
    // A result of -1 means the fight is still undecided. A strategy that is still pending blocks a
    // new one until OnStep has taken it over or StopStrategyWait has dropped it.
    if ((m_Mgr && m_Mgr->GetResult() != -1) || m_PendingStrategy != 0)
        return false;
    SNpc* npc = GetNpc();
    if (npc && GetCurLife() == 0)
        return false;
    if (!SGetSkillTemplateRow(skillId).IsValid())
        return false;
    // Must be set before OnStep, which moves it to m_Strategy and adds the skill's waiting time to
    // the act value.
    m_PendingStrategy = skillId;
    OnStep();
    return true;
}

void SCombatUnit::StopStrategyWait()
{
    m_Strategy = 0;
    m_PendingStrategy = 0;
}

void SCombatUnit::Delay(int32_t n)
{
    // Changing the act value moves the fighter in the turn order, so it is refused while a
    // calculation is running.
    if (SSkillMgr::IsCombatCalc()) {
        SNpcDebugOut("Invalid Delay");
        return;
    }
    m_ActVal += n;
    // The manager's order depends on the act values and has to be sorted again after the change.
    if (m_Mgr)
        m_Mgr->Resort();
}

void SCombatUnit::OnStep()
{
    // A hook that returns true replaces the whole step, and a pending strategy then stays pending.
    if (CallHook("UnitStep"))
        return;
    if (m_PendingStrategy == 0)
        return;
    m_Strategy = m_PendingStrategy;
    m_PendingStrategy = 0;
    // With an act value of 100 and a wait of 30 the fighter goes on at 130. A strategy without a
    // template row adds no delay.
    STabConfigQueryer row = SGetSkillTemplateRow(m_Strategy);
    if (row.IsValid())
        Delay(row.GetInt(SKILLT_COMBAT_WAIT));
}

// ---- scripts ----

bool SCombatUnit::CallHook(const char* hook) { return SCombatMgr::CallHook(hook, this); }

void SCombatUnit::RaiseCombatSchule()
{
    SNpc* npc = GetNpc();
    if (!npc)
        return;
    // Cleared before and after the AI callback, so a mark from an earlier turn does not reach it
    // and one set inside it does not outlive it.
    m_Delayed = 0;
    npc->GetAI().OnCombatSchule(this);
    m_Delayed = 0;
}

void SCombatUnit::NotifyAI()
{
    // With a sync type other than 0 the AI is asked only while the manager is processing.
    if (m_Mgr && m_Mgr->GetSyncType() != 0 && !m_Mgr->IsProcessing())
        return;
    SNpc* npc = GetNpc();
    // Type 19 is left out because UnitAcEnd raises the schedule for it when its act is over.
    if (!npc || npc->GetAI().GetAIType() == kUnitPlayerAIType || !npc->GetAI().IsActive())
        return;
    if (GetCurLife() == 0 || IsStrategyWaiting())
        return;
    RaiseCombatSchule();
}

void SCombatUnit::UnitRoundBegin()
{
    if (!GetNpc() || GetCurLife() == 0)
        return;
    CallHook("UnitRoundBegin");
}

void SCombatUnit::UnitRoundEnd()
{
    // A hook that returns true replaces both the status event and the AI callback.
    if (CallHook("UnitRoundEnd"))
        return;
    SNpc* npc = GetNpc();
    if (!npc)
        return;
    npc->GetStatusList().OnCommonEvent(19, 0, 0);
    // The status event can remove the character, so it is looked up again before npc is used once
    // more.
    if (GetNpc())
        npc->GetAI().OnCombatRoundEnd(this);
}

// ---- the act ----

int32_t SCombatUnit::ActSkillId()
{
    // The chosen strategy goes before the basic skill. 0 means there is nothing to cast.
    if (m_Strategy != 0)
        return m_Strategy;
    SNpc* npc = GetNpc();
    return npc ? npc->GetSkillList().GetBasicSkillId() : 0;
}

SSkill* SCombatUnit::FindActSkill(SNpc* npc, int32_t skillId)
{
    return npc && skillId != 0 ? npc->GetSkillList().FindSkill(skillId) : nullptr;
}

// Gives an act without targets one target from the wanted side. The result tells whether a record
// was really added to the damage list.
bool SCombatUnit::AddFallbackTarget(SNpc* npc, bool ownSide)
{
    const SCombatMgr::SSide* units = m_Mgr ? m_Mgr->GetSide(ownSide ? m_Side : GetOtherSide()) : nullptr;
    if (!units)
        return false;
    SCombatUnit* pick = nullptr;
    for (const auto& e : *units)
        if (e.second->GetNpc() && !e.second->IsAlmostDead()) {
            // The first pass takes the first fighter in side order that is not almost dead.
            pick = e.second;
            break;
        }
    // The second pass takes fighters marked combat-dead that still have pre-calculated life. It
    // has no break, so the last match wins.
    if (!pick)
        for (const auto& e : *units)
            if (e.second->IsCombatDead() && e.second->GetCurLife() > 0)
                pick = e.second;
    SNpc* target = pick ? pick->GetNpc() : nullptr;
    if (!target)
        return false;
    SDamagePreData record;
    record.SetTarget(SNpcHandle(target->GetId(), target->GetIndex()));
    record.SetLauncherIndex(npc->GetIndex());
    return npc->GetAction().GetDamagePreList().Add(record);
}

// Chooses the skill and its targets and works out the act's three countdowns in ticks: start of
// damage, end of damage, end of act. On success the state is PREPARED and nothing counts yet;
// Trigger starts the act.
bool SCombatUnit::PrepareTrigger()
{
    SNpc* npc = GetNpc();
    if (!npc || GetCurLife() == 0 || m_ActVal >= SKIP_ACT_VAL)
        return false;
    const int32_t skillId = ActSkillId();
    SSkill* skill = FindActSkill(npc, skillId);
    if (!skill || skill->IsCooling())
        return false;

    SCombatPrecalcGuard precalc;
    const SNpcMotion* motion = UnitCastMotion(npc, skill);
    if (!motion)
        return false;
    // A previous act must be closed first, since UnitAcEnd clears the block that the next lines
    // fill.
    if (m_CastSkill != 0)
        UnitAcEnd();

    m_CastSkill = static_cast<uint32_t>(skillId);
    m_ActDir = npc->GetDir();
    // Taken before the target selection, whose scripts may draw numbers, so that CancelAct can go
    // back to this point.
    m_SavedSeed = m_Seed;
    m_SavedMgrSeed = m_Mgr ? m_Mgr->GetCombatRandSeed() : 0;
    // Has to be in force before CalcMoveSpeed is asked for the run to the targets.
    UnitApplyRunP(npc, NPCFIG_COMBATFORWARD_RUN_P);

    SDamagePreDataList& list = npc->GetAction().GetDamagePreList();
    // The list belongs to the character's action and may still hold the targets of its last act.
    list.Reset();
    skill->SelectTargets(list, npc->GetIndex(), m_OrgPos, npc->GetDir(), 0, 0);
    // The selection ran scripts.
    if (GetNpc() != npc) {
        // The character was removed or replaced while the scripts ran, so npc must not be used
        // from here on.
        ClearActBlock();
        return false;
    }
    SCombatCalcGuard calc;
    // Skills without damage look for a substitute on their own side, the others on the opposing
    // side.
    if (list.GetCount() == 0)
        AddFallbackTarget(npc, skill->IsNoDamage());
    if (list.GetCount() == 0) {
        // Without this m_CastSkill would stay set, and ChkTrigger would take the fighter for one
        // whose act is already under way.
        ClearActBlock();
        return false;
    }

    const int32_t frames = motion->m_FrameCount;
    const int32_t exTime = skill->GetCombatExTime();
    // 0x15 covers the bits 1, 4 and 16. A target type of 2 or 8 has none of them and takes the
    // melee branch.
    if ((skill->GetTargetType() & 0x15) == 0) {
        // Melee: run to the targets, strike, come back.
        SLogicVectorBase centre{0, 0, 0};
        // The sums are 64 bits wide so that adding several positions cannot overflow before the
        // division.
        int64_t sx = 0, sy = 0, sz = 0;
        int32_t count = 0;
        int32_t radius = 0;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            SNpc* t = list.TargetOf(i);
            if (!t)
                continue;
            const SCombatUnit* tu = t->GetCombatUnit();
            // A fighter counts with its formation slot, not its present position, because it may
            // be away from the slot in an act of its own.
            const SLogicVectorBase p = tu ? tu->GetOrgPos() : t->GetPos();
            sx += p.x;
            sy += p.y;
            sz += p.z;
            ++count;
            // The largest radius is kept, so the run stops short of the widest target.
            if (t->GetR() > radius)
                radius = t->GetR();
        }
        if (count > 0)
            centre = SLogicVectorBase{static_cast<int32_t>(sx / count), static_cast<int32_t>(sy / count),
                                      static_cast<int32_t>(sz / count)};
        m_TargetCentre = centre;
        m_TargetRadius = radius;
        const int32_t dist = SNpcMath::IntSqrt(UnitDist2(centre, m_OrgPos));
        // Very close to the centre the angle says little, so the present direction is kept.
        if (dist > kUnitTurnDistance) {
            m_ActDir = UnitAngleTo(m_OrgPos, centre, npc->GetDir());
            npc->Turn(m_ActDir, 1, 1, 1, 0);
        } else {
            m_ActDir = npc->GetDir();
        }
        // The cast range is scaled in thousandths: 200 at a scale of 1500 gives 300. The product
        // is formed in 64 bits.
        const int32_t stop =
            static_cast<int32_t>(int64_t{SGetSkillTemplateRow(skillId).GetInt(SKILLT_CAST_MAX)} * npc->GetScaleP() / 1000);
        // The part of the way that must be run. A distance of 1000 with radius 50 and range 150
        // leaves 800, which at speed 40 takes 20 ticks.
        const int32_t excess = dist - radius - stop;
        int32_t runTicks = 0;
        if (excess > 0) {
            const int32_t speed = npc->CalcMoveSpeed(m_ActDir, 0, 0);
            if (speed == 0)
                return false;
            // The run ends that far along the act's direction, measured from the fighter's own
            // slot and not from where it stands.
            SLogicVector to(m_OrgPos);
            to.ExtendByAngle(m_ActDir, excess);
            m_TargetPoint = to;
            runTicks = excess / speed;
        } else {
            m_TargetPoint = m_OrgPos;
        }
        // With a no-interrupt time of 20 and 20 run ticks the damage starts at 34. A negative
        // value becomes 1; exactly 0 stays 0.
        m_DmgStart = skill->GetActNoInterruptTime(npc->GetIndex()) + runTicks - 6;
        if (m_DmgStart < 0)
            m_DmgStart = 1;
        // The longer of extra time and turn frame counts: 10 and 25 with 20 run ticks give 47.
        const int32_t turnFrame = motion->m_TurnFrame;
        m_DmgEnd = (exTime > turnFrame ? exTime : turnFrame) + runTicks + 2;
        // The way back has its own run percent, so it must be set before the speed is measured in
        // the reversed direction.
        UnitApplyRunP(npc, NPCFIG_COMBATBACKWARD_RUN_P);
        int32_t back = npc->CalcMoveSpeed((m_ActDir + 32768) & 0xFFFF, 0, 0);
        // Keeps the division below from dividing by zero.
        if (back == 0)
            back = 1;
        // 800 units at speed 50 give 16 ticks, plus 3 spare ones, so 19.
        int32_t returnTicks = SNpcMath::IntSqrt(UnitDist2(m_TargetPoint, m_OrgPos)) / back + 3;
        if (returnTicks < 1)
            returnTicks = 1;
        // Return, run and the longer of extra time and motion: 19 + 20 + 30 + 2 = 71 for a motion
        // of 30 frames.
        m_ActEnd = returnTicks + runTicks + (exTime > frames ? exTime : frames) + 2;
        // The act may not end before its damage does, because UnitAcDone has to come ahead of
        // UnitAcEnd.
        if (m_ActEnd < m_DmgEnd)
            m_ActEnd = m_DmgEnd + 1;
    } else {
        // Ranged: strike from the formation slot.
        m_TargetPoint = m_OrgPos;
        m_DmgStart = skill->GetActNoInterruptTime(npc->GetIndex());
        // With 30 frames and an extra time of 40 the damage ends at 42 and the act at 43. With the
        // two swapped both end at 42, and CountDown then still handles the damage end first.
        m_DmgEnd = (frames > exTime ? frames : exTime) + 2;
        m_ActEnd = frames + 2 < m_DmgEnd ? m_DmgEnd + 1 : frames + 2;
        m_TargetCentre = m_OrgPos;
        m_TargetRadius = npc->GetR();
        // Skills with this flag turn the fighter to the mean position of its targets, unless that
        // lies within 64 units.
        if ((skill->GetSpecialFlag() & 0x80) != 0) {
            list.ComputeCentre();
            const SLogicVectorBase& mean = list.GetCentre();
            if (SNpcMath::IntSqrt(UnitDist2(mean, npc->GetPos())) > kUnitTurnDistance)
                npc->Turn(UnitAngleTo(npc->GetPos(), mean, npc->GetDir()), 1, 1, 1, 0);
        }
    }
    m_ActState = COMBAT_ACT_PREPARED;
    return true;
}

// Tells whether the fighter's turn may start now, preparing the act on the way if none is set. An
// act set by an earlier call is not prepared again; its state alone decides.
bool SCombatUnit::ChkTrigger()
{
    if (m_CastSkill != 0)
        return m_ActState == COMBAT_ACT_PREPARED;
    SCombatUnit* cur = m_Mgr ? m_Mgr->GetCurTriggering() : nullptr;
    // A turn without a usable act may still go through, and UnitAcBegin then skips it. It waits
    // only while a living fighter's act still has damage to come.
    if (!PrepareTrigger())
        return !(cur && cur->GetCurLife() > 0 && cur->IsActing() && cur->m_DmgEnd > 0);
    if (!cur || cur->GetCurLife() == 0)
        return true;
    // The fighter is still registered for its own running act and cannot start another.
    if (cur == this)
        return false;
    SNpc* npc = GetNpc();
    // Two acts may overlap only if neither fighter is a target of the other, no target needs
    // slowing down, flag 0x2 is not set, the fight is not player against player and no cut-scene
    // is running.
    const bool overlap = npc && GetCurLife() > 0 && !IsActTargeting(cur->GetNpc()) && !cur->IsActTargeting(npc) &&
                         !NeedActSlowDown() && (UnitSpecialFlag(m_Mgr) & 0x2) == 0 && !m_Mgr->IsPvp() &&
                         !SGetCombatUnitLink().IsCombatMoving();
    // The new damage must not start before the current one has ended. With 20 ticks left there, a
    // start at 25 passes and a start at 10 has to wait.
    if (overlap)
        return cur->GetActDmgEndFrame() - m_DmgStart <= 0;
    return cur->m_ActEnd <= 0;
}

// Normally this just begins the act and TimeTrigger20FPS carries it on. While the manager is
// processing, the whole act is resolved within this call. The state is still BEGUN only if
// UnitAcBegin neither skipped the act nor left it to a hook.
void SCombatUnit::Trigger()
{
    UnitAcBegin();
    if (m_Mgr && m_Mgr->IsProcessing() && m_ActState == COMBAT_ACT_BEGUN) {
        // Jumps straight to the start of the damage: countdowns of 34, 47 and 71 become 0, 13 and
        // 37.
        const int32_t n = m_DmgStart;
        m_ActTick += n;
        m_DmgStart = 0;
        UnitShrink(m_DmgEnd, n);
        UnitShrink(m_ActEnd, n);
        m_ActState = COMBAT_ACT_DELIVERING;
        SNpc* npc = GetNpc();
        if (m_CastSkill != 0 && npc) {
            SCombatCalcGuard calc;
            SSkill* skill = FindActSkill(npc, static_cast<int32_t>(m_CastSkill));
            if (skill) {
                npc->DoCastSkill(static_cast<int32_t>(m_CastSkill), npc);
                const SNpcMotion* motion = UnitCastMotion(npc, skill);
                if (motion) {
                    for (size_t i = 0; i < motion->m_Hits.size(); ++i) {
                        // The first hit falls on the start of the damage. Later ones move the
                        // clock by the gap between the hits' middle frames, so middles of 12 and
                        // 18 add 6.
                        if (i > 0) {
                            const int32_t step = UnitMidFrame(motion, i) - UnitMidFrame(motion, i - 1);
                            m_ActTick += step;
                            UnitShrink(m_DmgEnd, step);
                            UnitShrink(m_ActEnd, step);
                        }
                        npc->GetAction().OnMotionHit(static_cast<int32_t>(i));
                    }
                    // The time left without the 2 spare ticks: 13 adds 11. A negative rest counts
                    // as 1.
                    m_Mgr->AddProcTime(m_DmgEnd - 2 < 0 ? 1 : m_DmgEnd - 2);
                }
            }
        }
        // No tick will run these down, so they are cleared by hand before the closing steps.
        m_DmgEnd = 0;
        m_DmgStart = 0;
        m_ActEnd = 0;
        UnitAcDone();
        m_ActState = COMBAT_ACT_RETURNING;
        UnitAcEnd();
    }
}

// Takes back an act without running its closing hooks or counting it. Nothing happens if no act is
// set or the character is gone.
void SCombatUnit::CancelAct()
{
    if (!GetNpc() || m_CastSkill == 0)
        return;
    if (m_Mgr && m_Mgr->GetCurTriggering() == this)
        m_Mgr->RegTriggering(nullptr);
    // Must come before ClearActBlock, which sets the saved seed to 0.
    m_Seed = m_SavedSeed;
    ClearActBlock();
}

void SCombatUnit::UnitAcBegin()
{
    if (m_ActVal >= SKIP_ACT_VAL)
        m_Delayed = 1;
    // The fighter goes to the end of the queue first, whether the act then runs or is skipped.
    if (m_Mgr)
        m_Mgr->QueueToEnd(this);
    SNpc* npc = GetNpc();
    // A skipped turn still moves the queue on and passes through both closing steps, so the fight
    // does not stall on a fighter that cannot act.
    const auto skipAct = [this]() {
        if (m_Mgr)
            m_Mgr->TriggerQueue();
        NotifyAI();
        UnitAcDone();
        UnitAcEnd();
    };
    if (!npc || GetCurLife() == 0 || m_CastSkill == 0) {
        skipAct();
        return;
    }
    SSkill* skill = FindActSkill(npc, static_cast<int32_t>(m_CastSkill));
    const SNpcMotion* motion = UnitCastMotion(npc, skill);
    if (!skill || !motion) {
        skipAct();
        return;
    }
    // CombatRand refuses draws in a calculation without an acting unit, so the damage steps below
    // belong inside this scope.
    SCombatActingScope acting(this);
    {
        // A hook that returns true replaces all of the steps below, including registration and the
        // queue step; the state stays as it was.
        if (CallHook("UnitAcBegin"))
            return;
        SDamagePreDataList& list = npc->GetAction().GetDamagePreList();
        // The outcome is worked out here, before the fighter has moved. Run, cast and return
        // follow in later ticks.
        skill->PreCalcDamageAll(list, npc->GetIndex());
        npc->CanTakeSkillStatus(-1, static_cast<int32_t>(m_CastSkill));
        // Every hit of the motion in pre-calculation (no cast target: -2).
        for (size_t i = 0; i < motion->m_Hits.size(); ++i)
            skill->ApplyHit(list, npc->GetIndex(), -2, 0, 0, 0, static_cast<int32_t>(i));
        list.ClearMarks();
        skill->CoolDown(-1, m_Mgr ? m_Mgr->GetActCnt() : 0);
        // The strategy is used up only if it is the skill being cast; a newer choice made after
        // the preparation is kept for the next turn.
        if (m_Strategy == static_cast<int32_t>(m_CastSkill))
            m_Strategy = 0;
        // Registration and state come before the queue step, so that a ChkTrigger made from there
        // sees this fighter as the current one.
        if (m_Mgr)
            m_Mgr->RegTriggering(this);
        m_ActState = COMBAT_ACT_BEGUN;
        if (m_Mgr)
            m_Mgr->TriggerQueue();
        NotifyAI();
    }
}

void SCombatUnit::UnitAcDone()
{
    // Cleared before the hook runs, so UnitAcEnd does not close the damage a second time.
    m_DmgEnd = 0;
    CallHook("UnitAcDone");
}

// Closes the act: damage end if still open, act count, registration, then the hook or the built-in
// ending. A hook that returns true also takes over the clearing of the act block.
void SCombatUnit::UnitAcEnd()
{
    if (m_DmgEnd > 0)
        UnitAcDone();
    // Turns without a skill do not raise the act count.
    if (m_CastSkill != 0 && m_Mgr)
        m_Mgr->AddActCnt();
    if (m_Mgr && m_Mgr->GetCurTriggering() == this)
        m_Mgr->RegTriggering(nullptr);
    if (!CallHook("UnitAcEnd")) {
        FaceOpposingSide();
        // Read before ClearActBlock sets it to 0.
        const int32_t skillId = static_cast<int32_t>(m_CastSkill);
        ClearActBlock();
        SNpc* npc = GetNpc();
        SSkill* skill = FindActSkill(npc, skillId);
        if (skill && npc) {
            npc->GetStatusList().OnSkillEnd(static_cast<uint32_t>(npc->GetIndex()), static_cast<uint32_t>(skillId));
            const int32_t cd = skill->GetCoolDown();
            // The script is told about cooldowns of the local side only, in whole thousands: 4500
            // is passed as 4.
            if (cd > 0 && m_Mgr && m_Side == m_Mgr->GetSelfSide()) {
                IScriptEnv* env = SGetClientScriptEnv();
                if (env) {
                    SScriptCallHelper call(env, SScriptFuncPath("OnSkillEvent", "AddSkillCD"), false);
                    if (call.PushArg(m_MatrixPos, skillId, cd / 1000))
                        call.Call();
                }
            }
            // The status event and the script may have removed the character. AI type 19, which
            // NotifyAI passes over, gets its next schedule here.
            npc = GetNpc();
            if (npc && npc->GetAI().GetAIType() == kUnitPlayerAIType && npc->GetAI().IsActive() && GetCurLife() > 0 &&
                !IsStrategyWaiting())
                RaiseCombatSchule();
        }
    }
    m_Delayed = 0;
}

void SCombatUnit::FaceOpposingSide()
{
    SNpc* npc = GetNpc();
    if (!npc)
        return;
    SLogicVectorBase centre{0, 0, 0};
    // Without a known centre, or within 16 units of it, the fighter goes back to the direction it
    // had at Init.
    if (UnitSideCentre(m_Mgr, GetOtherSide(), centre) &&
        UnitDist2(centre, npc->GetPos()) > int64_t{kUnitStandRange2}) {
        npc->Turn(UnitAngleTo(npc->GetPos(), centre, npc->GetDir()), 1, 1, 1, 0);
        return;
    }
    npc->Turn(m_OrgDir, 1, 1, 1, 0);
}

void SCombatUnit::Deliver(SNpc* npc)
{
    m_ActState = COMBAT_ACT_DELIVERING;
    if (!npc)
        return;
    // The turn, the cast and what the scripts show for them start in the same engine frame: a hit
    // text placed a frame late would be placed from a view the act has already turned.
    SGraphicCommandGroup group(SGetClientGraphic());
    npc->Turn(m_ActDir, 1, 1, 1, 0);
    npc->DoCastSkill(static_cast<int32_t>(m_CastSkill), npc);
    // The combat cut-scene pick draws from the global generator on every client alike.
    const int32_t v = SLogicRand(6);
    // Each side has a run of table columns starting at its own base, and the draw is the offset: 3
    // picks the fourth column.
    const bool self = m_Mgr && m_Side == m_Mgr->GetSelfSide();
    const int32_t movie =
        SGetSkillTemplateRow(static_cast<int32_t>(m_CastSkill)).GetInt((self ? SKILLT_MOVIE_0 : SKILLT_MOVIE_ENMEY_0) + v);
    // The draw is already made, so a running cut-scene or flag 0x4 stops the playback without
    // changing the sequence of random numbers.
    if (movie > 0 && !SGetCombatUnitLink().IsCombatMoving() && (UnitSpecialFlag(m_Mgr) & 0x4) == 0)
        SGetCombatUnitLink().PlayCombatMovie(movie, npc);
    npc = GetNpc();
    if (!npc)
        return;
    UnitCallEvent("OnCombatEvent", "OnSkillOut", m_MatrixPos, npc, static_cast<int32_t>(m_CastSkill),
                      npc->GetSkillList().GetBasicSkillId() == static_cast<int32_t>(m_CastSkill));
}

// The per-tick upkeep when the "Rp" hook does not replace it. The character is fetched again after
// each step that may have removed it.
void SCombatUnit::RpCheck()
{
    SNpc* npc = GetNpc();
    if (!npc)
        return;
    // A fighter waiting for the player's strategy holds its waiting pose.
    if (IsStrategyWaiting() && !npc->IsRunning() && (m_CastSkill == 0 || m_ActState == COMBAT_ACT_PREPARED) &&
        !npc->IsDoSpecial(kUnitStrategyMotion))
        npc->StartSpecial(kUnitStrategyMotion, 0, 0, 255, 0, 0, -1, 1, 0);
    npc = GetNpc();
    if (!npc)
        return;
    if (m_Mgr && m_Side == m_Mgr->GetSelfSide() && SCombatMgr::IsCombatPlayerType(npc)) {
        // False is passed on as well, so the effect goes off when life rises above the line or the
        // fight is decided.
        const bool low = npc->GetLifePercent() < SGetPlayerCommonVar(PLAYERCFG_BLOOD_LINE) && m_Mgr->GetResult() == -1;
        SGetCombatUnitLink().ShowTransitionEffect(low);
    }
    npc = GetNpc();
    if (!npc)
        return;
    npc->NpcCommonUpdate();
    npc = GetNpc();
    SLogicVectorBase centre{0, 0, 0};
    // An idle, standing fighter keeps facing the other side. One that is in an act or on its way
    // back is left alone.
    if (npc && !npc->IsDead() && npc->GetDoing() == NPCDO_STAND && m_ActState != COMBAT_ACT_RETURNING &&
        m_CastSkill == 0 && UnitSideCentre(m_Mgr, GetOtherSide(), centre))
        npc->TurnToPos(centre, 1, 0);
}

// Each end fires on the tick its countdown reaches 0, and 0 then means stopped. Damage end is
// handled first, so when both fall on one tick UnitAcDone still precedes UnitAcEnd.
void SCombatUnit::CountDown()
{
    if (m_DmgEnd > 0 && --m_DmgEnd == 0)
        UnitAcDone();
    if (m_DmgStart > 0)
        --m_DmgStart;
    if (m_ActEnd > 0 && --m_ActEnd == 0)
        UnitAcEnd();
}

// One tick of the fighter. An act goes from BEGUN (run to the target point) through DELIVERING
// (cast) to RETURNING. It is ended by m_ActEnd, not by arriving at the slot.
void SCombatUnit::TimeTrigger20FPS()
{
    ++m_ActTick;
    SNpc* npc = GetNpc();
    if (npc) {
        npc->TimeTrigger20FPS();
        if (GetNpc() && !CallHook("Rp"))
            RpCheck();
        npc = GetNpc();
    }
    if (m_CastSkill != 0) {
        bool counting = true;
        switch (m_ActState) {
        case COMBAT_ACT_PREPARED:
            // A prepared act has not started, so its countdowns stand still until Trigger.
            counting = false;
            break;
        case COMBAT_ACT_BEGUN:
            if (!npc) {
                // A vanished fighter still moves on, and the countdowns bring its act to a regular
                // end.
                m_ActState = COMBAT_ACT_DELIVERING;
            } else if (m_TargetPoint.x < 0 || m_TargetPoint.y < 0 || m_TargetPoint.z < 0 ||
                       UnitDist2(npc->GetPos(), m_TargetPoint) < kUnitStandRange2) {
                Deliver(npc);
            } else if (npc->IsRunning() || UnitDist2(npc->GetPos(), m_TargetPoint) > kUnitRunOnRange2) {
                // The run is ordered once and not repeated while it lasts. A target point equal to
                // the own slot needs no run.
                if (!npc->IsRunning() &&
                    (m_TargetPoint.x != m_OrgPos.x || m_TargetPoint.y != m_OrgPos.y || m_TargetPoint.z != m_OrgPos.z))
                    npc->GetAction().RunTo(m_TargetPoint.x, m_TargetPoint.y, 0, 0);
            } else {
                // Standing still between 16 and 64 units away is near enough: at 40 units the
                // square is 1600, and the cast starts from there.
                Deliver(npc);
            }
            break;
        case COMBAT_ACT_DELIVERING:
            // The way back waits until the cast has triggered and the mover has finished.
            if (npc && npc->IsCastTriggered() && npc->GetAction().GetMover().IsFinished()) {
                UnitApplyRunP(npc, NPCFIG_COMBATBACKWARD_RUN_P);
                m_ActState = COMBAT_ACT_RETURNING;
            }
            break;
        case COMBAT_ACT_RETURNING:
            if (npc) {
                if (UnitDist2(npc->GetPos(), m_OrgPos) < kUnitStandRange2) {
                    FaceOpposingSide();
                } else if (!npc->IsRunning()) {
                    // Figures of backward type 1 turn to their slot before running; the others get
                    // the run order without that turn.
                    if (!npc->IsDead() && UnitFigureInt(npc, NPCFIG_COMBATBACKWARD_TYPE) == 1)
                        npc->TurnToPos(m_OrgPos, 1, 0);
                    npc->GetAction().RunTo(m_OrgPos.x, m_OrgPos.y, 0, 0);
                }
            }
            break;
        default:
            break;
        }
        if (counting)
            CountDown();
    }
    // A character marked for removal goes through the NPC module.
    if (!m_Handle.IsEmpty()) {
        // The pool slot is read directly and the ids are compared, so a slot that has passed to
        // another character is not destroyed.
        SNpc* slot = SGetLiveNpc(m_Handle.GetIndex());
        if (slot && slot->GetId() == m_Handle.GetId() && slot->IsPendingRemoval()) {
            if (SNpcSet* set = SNpcSet::Instance())
                set->Destroy(m_Handle.GetIndex());
            m_Handle.Clear();
        }
    }
}

// ---- targets ----

bool SCombatUnit::IsActTargeting(const SNpc* npc)
{
    SNpc* own = GetNpc();
    // Without an act the list may still hold old targets, so it is not consulted.
    if (m_CastSkill == 0 || !own || !npc)
        return false;
    SDamagePreDataList& list = own->GetAction().GetDamagePreList();
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list.TargetOf(i) == npc)
            return true;
    return false;
}

bool SCombatUnit::NeedActSlowDown()
{
    SNpc* own = GetNpc();
    if (m_CastSkill == 0 || !own)
        return false;
    SDamagePreDataList& list = own->GetAction().GetDamagePreList();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        SNpc* t = list.TargetOf(i);
        if (t && SGetCombatUnitLink().NeedsSlowDown(t))
            return true;
    }
    return false;
}

bool SCombatUnit::IsRefTo(SCombatUnit* other)
{
    if (!other)
        return false;
    // During an act whose skill has flag 0x40 the fighter counts as related to any other;
    // otherwise the manager decides.
    if (m_CastSkill != 0) {
        SNpc* npc = GetNpc();
        SSkill* skill = FindActSkill(npc, static_cast<int32_t>(m_CastSkill));
        if (skill && (skill->GetSpecialFlag() & 0x40) != 0)
            return true;
    }
    return m_Mgr && m_Mgr->IsRef(this, other);
}

// skipSelf matters for the own side, where the fighter itself would win at distance 0. On equal
// distances the first in side order is kept.
SNpc* SCombatUnit::SearchNearest(int32_t side, bool skipSelf)
{
    SNpc* own = GetNpc();
    const SCombatMgr::SSide* units = m_Mgr ? m_Mgr->GetSide(side) : nullptr;
    if (!own || !units)
        return nullptr;
    SNpc* best = nullptr;
    int64_t bestD = std::numeric_limits<int64_t>::max();
    for (const auto& e : *units) {
        SNpc* n = e.second->GetNpc();
        if (!n || n->IsCombatDead() || (skipSelf && e.second == this))
            continue;
        const int64_t d = UnitDist2(own->GetPos(), n->GetPos());
        if (d < bestD) {
            bestD = d;
            best = n;
        }
    }
    return best;
}

// Collects the fighters that share the best priority and draws one of them. The list belongs to
// the manager and is shared with SearchNpc, so neither may hold it across a call to the other.
SNpc* SCombatUnit::SearchByPriority(int32_t side, bool highest)
{
    const SCombatMgr::SSide* units = m_Mgr ? m_Mgr->GetSide(side) : nullptr;
    if (!units)
        return nullptr;
    std::list<SCombatUnit*>& sel = m_Mgr->GetSelUtility();
    sel.clear();
    for (const auto& e : *units) {
        SNpc* n = e.second->GetNpc();
        if (!n || n->IsCombatDead())
            continue;
        if (!sel.empty()) {
            const int32_t p = e.second->GetPriority();
            const int32_t cur = sel.front()->GetPriority();
            // With highest set and priorities 3, 5, 5 the 3 is taken, the first 5 clears it and
            // the second 5 joins.
            if (highest ? p < cur : p > cur)
                continue;
            if (p != cur)
                sel.clear();
        }
        sel.push_back(e.second);
    }
    // Queue neighbours only when nothing else is left.
    size_t others = 0;
    for (SCombatUnit* u : sel)
        if (!IsRefTo(u))
            ++others;
    if (others > 0)
        for (auto it = sel.begin(); it != sel.end();)
            it = IsRefTo(*it) ? sel.erase(it) : std::next(it);
    SNpc* pick = nullptr;
    if (!sel.empty()) {
        // A draw is spent even for a single candidate, which keeps the seed's progress tied to the
        // search and not to its outcome.
        int32_t k = CombatRand(static_cast<int32_t>(sel.size()));
        auto it = sel.begin();
        while (k-- > 0 && std::next(it) != sel.end())
            ++it;
        pick = (*it)->GetNpc();
    }
    sel.clear();
    return pick;
}

SNpc* SCombatUnit::SearchLowestLifeP(int32_t side)
{
    const SCombatMgr::SSide* units = m_Mgr ? m_Mgr->GetSide(side) : nullptr;
    if (!units)
        return nullptr;
    SNpc* best = nullptr;
    int64_t bestP = std::numeric_limits<int64_t>::max();
    for (const auto& e : *units) {
        SNpc* n = e.second->GetNpc();
        if (!n || n->IsCombatDead())
            continue;
        const int64_t limit = n->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT);
        // Whole percent, limited to 0..100, so small differences tie: 5 and 9 of 1000 both give 0,
        // and the first in side order wins. A limit of 0 counts as 0 percent.
        int64_t p = limit > 0 ? int64_t{n->GetPrecalcLife()} * 100 / limit : 0;
        p = p < 0 ? 0 : p > 100 ? 100 : p;
        if (p < bestP) {
            bestP = p;
            best = n;
        }
    }
    return best;
}

SNpc* SCombatUnit::SearchByCombatType(int32_t side, int32_t type)
{
    // The strongest fighter (initial combat value) of the wanted combat type.
    const SCombatMgr::SSide* units = m_Mgr ? m_Mgr->GetSide(side) : nullptr;
    if (!units)
        return nullptr;
    SNpc* best = nullptr;
    int32_t bestVal = std::numeric_limits<int32_t>::min();
    for (const auto& e : *units) {
        SNpc* n = e.second->GetNpc();
        // A type of -1 accepts every combat type. On equal combat values the first one found
        // stays.
        if (!n || n->IsCombatDead() || (type != -1 && n->GetCombatType() != type))
            continue;
        if (!best || e.second->GetOrgCombatVal() > bestVal) {
            bestVal = e.second->GetOrgCombatVal();
            best = n;
        }
    }
    return best;
}

// Sends each search kind to its rule. arg is a combat type, a status category or a value for the
// script, depending on the kind. Callers must expect null when nobody fits.
SNpc* SCombatUnit::SearchNpc(int32_t kind, int32_t arg)
{
    SNpc* own = GetNpc();
    const int32_t enemy = GetOtherSide();
    const SCombatMgr::SSide* mine = m_Mgr ? m_Mgr->GetSide(m_Side) : nullptr;
    const SCombatMgr::SSide* theirs = m_Mgr ? m_Mgr->GetSide(enemy) : nullptr;
    switch (kind) {
    case SEARCH_NEAREST_ENEMY:
        return SearchNearest(enemy, false);
    case SEARCH_WEAKEST_ENEMY:
    case SEARCH_WEAKEST_ALLY: {
        const SCombatMgr::SSide* units = kind == SEARCH_WEAKEST_ENEMY ? theirs : mine;
        if (!units)
            return nullptr;
        // Compares absolute pre-calculated life, unlike the lowest-percent searches: 50 of 60 goes
        // before 80 of 1000.
        SNpc* best = nullptr;
        for (const auto& e : *units) {
            SNpc* n = e.second->GetNpc();
            if (n && !n->IsCombatDead() && (!best || n->GetPrecalcLife() < best->GetPrecalcLife()))
                best = n;
        }
        return best;
    }
    case SEARCH_SELF:
        return own;
    case SEARCH_NEAREST_ALLY:
        return SearchNearest(m_Side, true);
    case SEARCH_ALLY_BY_COMBAT_TYPE:
        return SearchByCombatType(m_Side, arg);
    case SEARCH_ENEMY_BY_COMBAT_TYPE:
        return SearchByCombatType(enemy, arg);
    case SEARCH_ALLY_WITH_STATUS:
    case SEARCH_ENEMY_WITH_STATUS: {
        const SCombatMgr::SSide* units = kind == SEARCH_ALLY_WITH_STATUS ? mine : theirs;
        if (!units)
            return nullptr;
        for (const auto& e : *units) {
            SNpc* n = e.second->GetNpc();
            if (n && !n->IsCombatDead() && n->GetStatusList().IsHaveStatusByCate(arg))
                return n;
        }
        return nullptr;
    }
    case SEARCH_ENEMY_LOW_PRIORITY:
        return SearchByPriority(enemy, false);
    case SEARCH_RANDOM_ENEMY: {
        if (!theirs)
            return nullptr;
        int32_t k = CombatRand(static_cast<int32_t>(theirs->size()));
        for (const auto& e : *theirs) {
            SNpc* n = e.second->GetNpc();
            if (!n || n->IsCombatDead())
                continue;
            if (k-- == 0)
                return n;
        }
        return nullptr;
    }
    case SEARCH_ALLY_LOWEST_LIFE_P:
        return SearchLowestLifeP(m_Side);
    case SEARCH_ENEMY_LOWEST_LIFE_P:
        return SearchLowestLifeP(enemy);
    case SEARCH_LINKED: {
        if (!own)
            return nullptr;
        SNpc* linked = own->GetOwner();
        // A missing or dead owner makes the fighter itself the answer.
        return linked && !linked->IsDead() ? linked : own;
    }
    case SEARCH_ENEMY_PLAYER: {
        if (!theirs || !m_Mgr)
            return nullptr;
        std::list<SCombatUnit*>& sel = m_Mgr->GetSelUtility();
        sel.clear();
        for (const auto& e : *theirs) {
            SNpc* n = e.second->GetNpc();
            if (n && !n->IsCombatDead() && SCombatMgr::IsCombatPlayerSameType(n))
                sel.push_back(e.second);
        }
        // Without a player or partner on the other side the low-priority search takes over. It
        // uses the same shared list, which is empty at this point.
        if (sel.empty())
            return SearchByPriority(enemy, false);
        int32_t k = CombatRand(static_cast<int32_t>(sel.size()));
        auto it = sel.begin();
        while (k-- > 0 && std::next(it) != sel.end())
            ++it;
        // Read before the list is cleared, which makes the iterator invalid.
        SNpc* pick = (*it)->GetNpc();
        sel.clear();
        return pick;
    }
    case SEARCH_ALLY_HIGH_PRIORITY:
        return SearchByPriority(m_Side, true);
    case SEARCH_SCRIPT: {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return nullptr;
        SScriptCallHelper call(env, SScriptFuncPath("SCombatMgr", "FilterSearchNpc"), true);
        if (!call.PushArg(arg) || !call.Call())
            return nullptr;
        SNpc* found = nullptr;
        return call.GetResultByIdx(0, found) ? found : nullptr;
    }
    default:
        return nullptr;
    }
}

// placeKind 0 puts the effect at the fighter and 1 at its cast target; any other kind passes on
// (-1, -1, -1).
void SCombatUnit::CastEF(int32_t placeKind, int32_t dirKind, int32_t distance, const char* name)
{
    SNpc* npc = GetNpc();
    if (!npc || !name)
        return;
    int32_t dir = npc->GetDir();
    SLogicVectorBase target{-1, -1, -1};
    const bool hasTarget = npc->GetAction().GetCastTargetPoint(target);
    // Kind 1 is a half turn: 50000 becomes 17232. Kind 2 looks towards the target and keeps the
    // fighter's direction if there is none.
    if (dirKind == 1)
        dir = (dir + 32768) & 0xFFFF;
    else if (dirKind == 2 && hasTarget)
        dir = UnitAngleTo(npc->GetPos(), target, dir);
    SLogicVector place(-1, -1, -1);
    if (placeKind == 0)
        place = SLogicVector(npc->GetPos());
    else if (placeKind == 1)
        place = SLogicVector(target);
    // The offset follows the direction chosen above, so it must come after it. Other place kinds
    // are skipped to keep their -1 values intact.
    if (distance != 0 && (placeKind == 0 || placeKind == 1))
        place.ExtendByAngle(dir, distance);
    SGetCombatUnitLink().PlayEffect(name, place, dir);
}
