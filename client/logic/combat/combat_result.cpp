// The combat manager's results, the deaths of fighters with their drops, and the server's
// combat messages (category 85).
#include <string>
#include <vector>

#include "base/ef_stat.h"
#include "client/core/client_cfg_data.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_script.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/combat_records.h"
#include "client/logic/player/skill_list.h"
#include "system/time.h"

namespace {

// Performance counter of the result and death script calls.
constexpr uint32_t kResultEventCounter = 5;
// String resources of the drop announcement: the format, experience and crystals.
constexpr uint32_t kDropFormatString = 421;
constexpr uint32_t kDropExpString = 422;
constexpr uint32_t kDropCrystalString = 423;

// The beaten side of a result.
int32_t BeatenSide(int32_t result) { return result == 1 ? 2 : 1; }

// Asks the script method G_CreatureMgr:GetCreatureTmpltName for the name. Without a script
// environment, or when the push, the call or the result fails, the name is empty and AnnounceDrop
// still shows the amount.
std::string CreatureName(uint32_t templateId)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return std::string();
    SScriptCallHelper call(env, SScriptFuncPath("G_CreatureMgr", "GetCreatureTmpltName"), true);
    std::string name;
    if (!call.PushArg(templateId) || !call.Call() || !call.GetResultByIdx(0, name))
        return std::string();
    return name;
}

}  // namespace

// A side is beaten when no fighter in it has life left: lives 0 and 0 give true, 0 and 35 give
// false. A side that exists but holds nobody counts as beaten, while a side that GetSide does not
// know does not.
bool SCombatMgr::SideBeaten(int32_t side) const
{
    const SSide* s = GetSide(side);
    if (!s)
        return false;
    for (const auto& entry : *s)
        if (entry.second->GetCurLife() != 0)
            return false;
    return true;
}

void SCombatMgr::KillSide(int32_t side)
{
    const SSide* s = GetSide(side);
    if (!s)
        return;
    // The fighters are copied first because KillSelf can run scripts that change the side's map,
    // which would invalidate an iterator over it.
    std::vector<SCombatUnit*> units;
    for (const auto& entry : *s)
        units.push_back(entry.second);
    for (SCombatUnit* unit : units) {
        // A death's scripts may end the fight and return the fighters to the pool.
        if (FindUnit(unit->GetUnitId()) != unit)
            continue;
        SNpc* npc = unit->GetNpc();
        // Fighters already dead are passed over, so a second call for the same side, as
        // ApplyResult and then OnResult can make, does not kill them again.
        if (npc && !npc->IsDead())
            npc->KillSelf(nullptr);
    }
}

// Decides the winner locally but does not apply it: it only fills m_Result and enters the waiting
// state. A map index of -1 means there is no fight and a result of -1 means it is still open, so a
// decision once made is not replaced here.
void SCombatMgr::ChkResult()
{
    if (m_CombatMapIndex == -1 || m_Result != -1)
        return;
    // Side 1 is tested first, so when both sides are down at once side 2 wins.
    if (SideBeaten(1)) {
        m_Result = 2;
    } else if (SideBeaten(2)) {
        m_Result = 1;
    } else {
        // The time limit counts only when the round number reaches the maximum: with a maximum of
        // 30, round 29 leaves the fight open and round 30 goes on to the timeout rule.
        if (m_Round < m_MaxRound)
            return;
        int32_t type = GetFightInt(IFC_TIMEOUT_RESULTTYPE);
        if (type < 0)
            type = 0;
        // Timeout rule 0, which also stands in for negative values, gives the win to side 2. Rule
        // 1 compares the sides' life values and needs side 1 to be strictly ahead, so 60 against
        // 60 goes to side 2. Other values leave the decision to a user function, which must set it
        // on the manager because its return value is ignored.
        if (type == 0) {
            m_Result = 2;
        } else if (type == 1) {
            m_Result = CalcCombatSideLifeP(1) > CalcCombatSideLifeP(2) ? 1 : 2;
        } else {
            int32_t ignored = 0;
            SCallCombatUserFuncInt(GetFightInt(IFC_TIMEOUT_USERFUNC), ignored, SSCRIPTOBJARG{this, "SCombatMgr"});
            // The function may have decided through Chk, which already applied the result.
            if (m_Result == -1 || m_State >= STATE_END_WAITING)
                return;
        }
    }
    m_State = STATE_END_WAITING;
    m_PlayTime = SGetMilliSecondes();
}

// Takes a final result and either applies it at once or parks it in m_DeferredResult while blows
// are still pending. A later call during the wait replaces the parked result.
void SCombatMgr::Chk(int32_t result)
{
    // The beaten fall only once the blows that beat them were shown.
    if (m_CombatMapIndex != -1 && (m_State == STATE_PLAYING || m_State == STATE_END_WAITING) && BlowsPending()) {
        // The clock starts only on entry into the waiting state, so a fight already waiting does
        // not have its wait prolonged by another result.
        if (m_State != STATE_END_WAITING)
            m_PlayTime = SGetMilliSecondes();
        m_State = STATE_END_WAITING;
        m_DeferredResult = result;
        return;
    }
    ApplyResult(result);
}

// One fighter of either side with a pending combat effect is enough. Fighters without an npc have
// nothing to show and do not hold the result back.
bool SCombatMgr::BlowsPending() const
{
    for (const SSide& side : m_Sides)
        for (const auto& entry : side)
            if (SNpc* npc = entry.second->GetNpc())
                if (npc->GetCombatEF().HasPending())
                    return true;
    return false;
}

void SCombatMgr::ApplyResult(int32_t result)
{
    // The parked result is cleared before anything else, so scripts run by the deaths below do not
    // find it still waiting.
    m_DeferredResult = -1;
    // When the result differs from the local decision, the given one wins. Its beaten side falls
    // before m_Result changes, so death scripts still see the old value. When both agree, the
    // killing is left to OnResult.
    if (result != m_Result) {
        KillSide(BeatenSide(result));
        m_Result = result;
    }
    OnResult();
}

void SCombatMgr::OnResult()
{
    // The state is set before the hook, so scripts already see a finished fight. A hook that
    // answers 1 replaces all the steps after it, the killing of the beaten side included.
    m_State = STATE_FINISHED;
    if (CallHook("OnResult"))
        return;
    {
        SEFStatTimer timer(kResultEventCounter);
        SCallCombatEvent("OnSkillEvent", "OnCombatResult", static_cast<int>(m_Result));
    }
    KillSide(BeatenSide(m_Result));
    ICombatWorld& world = SGetCombatWorld();
    if (world.IsCombatCameraOn())
        world.ZoomCombatCamera(m_CameraScale, 2000);
    // A lost fight moves the local player on to the revive step. A won one frees the winners
    // instead: they stand up and stop waiting for a strategy.
    if (m_Result != m_SelfSide) {
        world.TransToCombatRevive(world.GetClientMapIndex());
    } else if (SSide* winners = GetSide(m_Result)) {
        for (auto& entry : *winners) {
            if (SNpc* npc = entry.second->GetNpc())
                npc->ForceStand();
            entry.second->StopStrategyWait();
        }
    }
    // The steps below run only with sync type 0. There a result function, if the fight has one,
    // takes the place of the plain instance step request.
    if (m_SyncType != 0)
        return;
    SPlayer* player = world.GetLocalPlayer();
    if (m_ResultFunc != 0) {
        int32_t ignored = 0;
        SCallCombatUserFuncInt(m_ResultFunc, ignored, SSCRIPTOBJARG{GetCombatMap(), "SLMap"},
                               SSCRIPTOBJARG{player, "SPlayer"}, m_Result == m_SelfSide);
    } else if (player && world.IsGamingInstance(world.GetPlayerMapIndex(player))) {
        world.ReqInstStep(player, 0);
    }
}

// Handles one fighter's death in order: the hook, which can replace everything, the script event,
// then the drop. The drop is rolled, added to the fight's total, shown on the body and announced.
void SCombatMgr::OnUnitDeath(SCombatUnit* unit)
{
    if (!unit || CallHook("UnitDeath", unit))
        return;
    SNpc* npc = unit->GetNpc();
    if (npc) {
        SEFStatTimer timer(kResultEventCounter);
        SCallCombatEvent("OnCombatEvent", "OnUnitDeath", static_cast<int>(unit->GetMatrixPos()),
                         SSCRIPTOBJARG{npc, "SNpc"});
    }
    ICombatWorld& world = SGetCombatWorld();
    if (!world.GetMap(m_ParentMapIndex))
        return;
    // The instance level picks one of three consecutive template attributes: level 0 reads
    // NPCTA_DROP_N itself and level 2 the one two places later. Other levels give no drop, nor
    // does a drop id below 1.
    const int32_t level = world.GetInstanceLv(m_ParentMapIndex);
    if (level < 0 || level > 2)
        return;
    const int32_t dropId = SNpcTemplateQueryer(unit->GetTemplateId()).GetInt(NPCTA_DROP_N + level);
    if (dropId < 1)
        return;
    SDefPlayerRwder rwd;
    // The seed is a local copy, so the fighter's own gift seed stays unchanged whatever the roll
    // does with it.
    uint32_t seed = static_cast<uint32_t>(unit->GetGiftSeed());
    world.RollDrop(dropId, seed, rwd);
    // m_Rwd gathers the drops of the whole fight, while rwd holds this death alone for the effects
    // and the messages.
    m_Rwd.Combine(rwd);
    if (SGetLiveNpc(m_FightingNpc))
        if (SNpc* dead = unit->GetNpc())
            dead->PlayRewardEffects(rwd, SGetLiveNpc(m_FightingNpc));
    AnnounceDrop(rwd);
}

void SCombatMgr::OnNpcUnitDied(SCombatUnit* unit, SNpc* /*npc*/)
{
    if (unit && unit->GetMgr())
        unit->GetMgr()->OnUnitDeath(unit);
}

// Tells the other living fighters of both sides about a death through status event 24, with the id
// and side of the fallen one.
void SCombatMgr::OnNpcDeathSeen(SCombatUnit* unit, SNpc* npc)
{
    SCombatMgr* mgr = unit ? unit->GetMgr() : nullptr;
    if (!mgr)
        return;
    std::vector<SCombatUnit*> others;
    for (int32_t side = 1; side <= 2; ++side)
        for (const auto& entry : *mgr->GetSide(side))
            if (entry.second != unit)
                others.push_back(entry.second);
    // Both values are read before the loop because the event handlers may return the fallen
    // fighter to the pool.
    const int32_t unitId = static_cast<int32_t>(unit->GetUnitId());
    const int32_t side = unit->GetSide();
    for (SCombatUnit* other : others) {
        // An earlier handler may have removed this fighter. Looking it up by id and comparing
        // pointers keeps stale entries of the copied list out.
        if (mgr->FindUnit(other->GetUnitId()) != other)
            continue;
        SNpc* target = other->GetNpc();
        if (target && target != npc && !target->IsCombatDead())
            target->GetStatusList().OnCommonEvent(24, unitId, side);
    }
}

void SCombatMgr::AnnounceDrop(const SDefPlayerRwder& rwd)
{
    const SStringRes* res = SGetStringRes();
    if (!res)
        return;
    const char* format = res->IdToText(kDropFormatString);
    // Each message uses the same format with an amount and a name. A text that is not found
    // becomes an empty name instead of a null pointer.
    auto show = [&](long long amount, const char* name) {
        ShowCombatMsg(SFormatText(format, amount, name ? name : "").c_str());
    };
    if (rwd.m_Money != 0)
        show(rwd.m_Money, res->MoneyName(0));
    if (rwd.m_Exp != 0)
        show(rwd.m_Exp, res->IdToText(kDropExpString));
    if (rwd.m_Crystal != 0)
        show(rwd.m_Crystal, res->IdToText(kDropCrystalString));
    for (int32_t i = 0; i < SDefPlayerRwder::MAX_ENTRIES; ++i) {
        const uint32_t count = rwd.GetRwdResourceCntByIdx(i);
        if (count != 0)
            show(count, res->ItemResSring(static_cast<uint32_t>(rwd.GetRwdResourceByIdx(i))));
    }
    for (int32_t i = 0; i < SDefPlayerRwder::MAX_ENTRIES; ++i) {
        const SItemTemplateId* id = rwd.GetRwdItemIdByIdx(i);
        const uint32_t count = rwd.GetRwdDescItemCntByIdx(i);
        if (!id || count == 0)
            continue;
        const char* name = SGetCombatWorld().GetItemName(*id);
        if (!name)
            return;
        show(count, name);
    }
    // The creature getter is called through a non-const reference, hence the cast. The entries are
    // only read here.
    SDefPlayerRwder& creatures = const_cast<SDefPlayerRwder&>(rwd);
    for (int32_t i = 0; i < SDefPlayerRwder::MAX_ENTRIES; ++i) {
        const SRwdCreature* creature = creatures.GetRwdCreatureByIdx(i);
        // The temporary name lives until the end of the full expression, so its character pointer
        // stays valid while the message is built.
        if (creature && creature->Count != 0)
            show(creature->Count, CreatureName(creature->CreatureTmpId).c_str());
    }
}

// --- the server's combat messages ---

void SCombatMgr::ApplySvrAct(uint32_t unitId, int32_t skillId, int32_t seedD, int32_t seedC, int32_t seedB,
                             int32_t seedA)
{
    SCombatUnit* unit = FindUnit(unitId);
    if (!unit)
        return;
    SNpc* npc = unit->GetNpc();
    // The preparation is done only when the npc has the skill. Without it the act goes straight to
    // the trigger with the second pair of seeds.
    if (npc && npc->GetSkillList().FindSkill(skillId)) {
        SCombatUnit* acting = m_CurTriggering;
        // A fighter still casting is run one frame past its end, for instance to 41 when the end
        // frame is 40, so that its act is over before the next begins. This comes before the
        // seeding, so random draws made on the way cannot disturb the new seeds.
        if (acting && acting->GetActEndFrame() >= 1) {
            SNpc* actingNpc = acting->GetNpc();
            if (actingNpc && actingNpc->IsCasting())
                actingNpc->FastForward(acting->GetActEndFrame() + 1);
        }
        SetCombatRandSeed(seedD);
        unit->ResetSeed(seedC);
        unit->PrepareTrigger();
    }
    // Scripts run by the fast-forward or the preparation may have ended the fight.
    if (FindUnit(unitId) != unit)
        return;
    // Both generators are seeded again, so the trigger starts from the server's values however
    // many numbers the preparation drew.
    SetCombatRandSeed(seedB);
    unit->ResetSeed(seedA);
    unit->Trigger();
}

void SCombatMgr::ApplySvrStrategy(uint32_t unitId, int32_t skillId)
{
    SCombatUnit* unit = FindUnit(unitId);
    if (!unit)
        return;
    // Skill 0 stands for no new strategy: the fighter just stops waiting.
    if (skillId != 0)
        unit->ChgStrategy(skillId);
    else
        unit->StopStrategyWait();
}

// Overwrites the local fight with the server's picture. The queue and the acting fighter are
// dropped first, then each record sets a fighter's act value, place, death and life.
void SCombatMgr::ApplySvrSync(const SRecordValues& v)
{
    const SCombatRecords::SSync r = SRecordAs<SCombatRecords::SSync>(v);
    m_CurStep = static_cast<int32_t>(r.step);
    m_CombatSeed = static_cast<uint32_t>(r.seed);
    m_Queue.clear();
    m_CurTriggering = nullptr;
    const int32_t current = r.current;
    int32_t k = -1;
    r.units.Each<SCombatRecords::SSyncUnit>([this, &k, current](const SCombatRecords::SSyncUnit& e) {
        // The index advances before the lookup, so records of unknown fighters count too. With
        // current at 2, the third record names the acting fighter even if the second was not
        // found.
        ++k;
        const uint32_t unitId = e.unit, dead = e.dead;
        const int32_t life = e.life;
        const uint32_t actVal = e.act;
        SCombatUnit* unit = FindUnit(unitId);
        if (!unit)
            return;
        unit->SetActVal(actVal);
        if (SNpc* npc = unit->GetNpc()) {
            npc->SetPos(unit->GetOrgPos());
            if (dead == 0 && npc->IsDead())
                npc->Reborn(0);
            else if (dead == 1 && !npc->IsDead())
                npc->KillSelf(nullptr);
            // A death's scripts may have ended the fight.
            if (FindUnit(unitId) != unit)
                return;
            // The npc is fetched again after the revival or death. Life is written last, so the
            // server's value stands over whatever those steps left.
            if (SNpc* still = unit->GetNpc())
                still->SetLife(life);
        }
        if (k == current)
            m_CurTriggering = unit;
    });
}

void SCombatMgr::ApplySvrFinishRound()
{
    // The count is fixed at the start, so fighters queued during the loop do not lengthen it. The
    // extra test for an empty queue covers scripts that clear it midway.
    const size_t n = m_Queue.size();
    for (size_t i = 0; i < n && !m_Queue.empty(); ++i) {
        SCombatUnit* head = m_Queue.front().m_Unit;
        head->ChkTrigger();
        // Checking may have changed the queue (a script, a cancelled act).
        if (!m_Queue.empty() && m_Queue.front().m_Unit == head)
            head->Trigger();
    }
    // Sends the remaining entries to the end of their turn. If the queue did not change size, the
    // front is removed by hand, so the same entry cannot block the loop. At most 25 passes are
    // made.
    for (int32_t i = 0; i < 25 && !m_Queue.empty(); ++i) {
        const size_t before = m_Queue.size();
        QueueToEnd(m_Queue.front().m_Unit);
        if (m_Queue.size() == before)
            m_Queue.pop_front();
    }
    // The round closes only with an empty queue. The number goes up before EndRound, which
    // therefore sees the new round, 4 after round 3.
    if (m_Queue.empty()) {
        ++m_Round;
        EndRound();
    }
}

void SCombatMgr::OnSvrCombatMsg(const SRecordValues& v)
{
    if (v.GetCategory() != 85)
        return;
    const uint8_t sub = v.GetSubId();
    ICombatWorld& world = SGetCombatWorld();
    // Partner messages concern the local player and need no running fight, so they are handled
    // before the fight is looked up. Sub id 2 adds a partner and 3 removes the one in the slot.
    if (sub == 2 || sub == 3) {
        SPlayer* player = world.GetLocalPlayer();
        if (!player)
            return;
        const SCombatRecords::SPartner r = SRecordAs<SCombatRecords::SPartner>(v);
        const int32_t slot = static_cast<int32_t>(r.slot);
        if (sub == 2)
            world.AddPartner(player, r.partner.data, r.partner.size, slot);
        else
            world.RmvPartner(player, slot);
        return;
    }
    SCombatMgr* mgr = world.GetMapCombat(world.GetClientMapIndex());
    if (!mgr)
        return;
    switch (sub) {
    case 0: mgr->ApplySvrBeginFight(v); break;
    case 4: {
        const SCombatRecords::SAct r = SRecordAs<SCombatRecords::SAct>(v);
        mgr->ApplySvrAct(r.unit, static_cast<int32_t>(r.skill), r.seed1, r.seed2, r.seed3, r.seed4);
        break;
    }
    case 5: {
        const SCombatRecords::SStrategy r = SRecordAs<SCombatRecords::SStrategy>(v);
        mgr->ApplySvrStrategy(r.unit, static_cast<int32_t>(r.skill));
        break;
    }
    case 6: mgr->ApplySvrSync(v); break;
    // The server's result goes through Chk and not directly to ApplyResult, so pending blows are
    // still shown before the beaten fall.
    case 7: mgr->Chk(SRecordAs<SCombatRecords::SResult>(v).result); break;
    case 8: mgr->ApplySvrFinishRound(); break;
    default: break;
    }
}
