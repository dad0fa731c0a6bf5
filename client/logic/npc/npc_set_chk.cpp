// The developer check of the combat data: the hit functions of every figure's cast motions and
// the hooks of every status row, run on the local player's fighting character in a test combat.
#include <cstdio>
#include <vector>

#include "client/core/client_log.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_combat_ef.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_status_list.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/npc/status.h"
#include "client/logic/player/skill_events.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"

namespace {

enum : int32_t {
    CHK_REVIVE_ACTION = 16,
    CHK_CAST_SLOTS = 32,
    CHK_MIN_TAIL_FRAMES = 5,
    CHK_STATUS_ROUNDS = 10,
    CHK_DAMAGE_STEP = 1000,
    CHK_HOOK_VALUE = 100,
    // The common event of an act's last hit.
    CHK_FINAL_HIT_EVENT = 20,
};

// The character's current skill: its basic skill, the one a fighter acts with when no strategy
// was chosen. Looked up anew after every script call, which can change the list.
SSkill* ChkCurSkill(SNpc& npc)
{
    SNpcSkillList& skills = npc.GetSkillList();
    return skills.FindSkill(skills.GetBasicSkillId());
}

// Runs a hit's user function with the prefix naming it; a function that is missing or fails is
// reported under that prefix, as are the edits the calculation guard refuses inside it.
void ChkHitFunc(SNpc& npc, const char* figure, int32_t slot, int32_t hit, int32_t func, bool self)
{
    char prefix[256];
    if (self)
        std::snprintf(prefix, sizeof(prefix), "Invalid %s Attack%d ,nHitIdx: %d SelfFunc %d \n", figure, slot, hit, func);
    else
        std::snprintf(prefix, sizeof(prefix), "Invalid %s Attack%d ,nHitIdx: %d TargetFunc %d\n", figure, slot, hit, func);
    SSetNpcDebugPrefix(prefix);
    if (!SCallSkillUserFunc(func, nullptr, SSCRIPTOBJARG{&npc, "SNpc"}, SSCRIPTOBJARG{ChkCurSkill(npc), "SSkill"},
                            SSCRIPTOBJARG{&npc, "SNpc"}))
        SNpcDebugOut("user function missing or failed");
    SSetNpcDebugPrefix(nullptr);
}

void ChkMotionHits(int32_t index)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    const SNpcMotionSet* motions = SGetNpcMotionTable();
    if (!ChkCurSkill(*npc) || !motions)
        return;
    SCombatCalcGuard guard;
    char line[256];
    for (int32_t figure = 1; figure <= motions->GetFigureCount(); ++figure) {
        const char* res = SNpcFigureQueryer(figure).GetStr(NPCFIG_RES);
        const char* name = res ? res : "";
        if (motions->GetMotion(figure, CHK_REVIVE_ACTION)) {
            std::snprintf(line, sizeof(line), "Invalid %s Revive", name);
            SClientLog(kLogClient, "%s", line);
        }
        for (int32_t slot = 0; slot < CHK_CAST_SLOTS; ++slot) {
            const int32_t motionId = SGetCastMotionId(slot);
            const SNpcMotion* motion = motionId > 0 ? motions->GetMotion(figure, motionId) : nullptr;
            if (!motion || motion->m_Hits.empty())
                continue;
            // The hits are copied: the user functions run between reads.
            const std::vector<SMotionSkillDmgKeyFrame> hits = motion->m_Hits;
            const int32_t frames = motion->m_FrameCount;
            for (size_t h = 0; h < hits.size(); ++h) {
                // The scripts can take the character or its skill away.
                if (!(npc = SGetLiveNpc(index)) || !ChkCurSkill(*npc))
                    return;
                const int32_t target = hits[h].GetTargetFunc();
                if (target != 0)
                    ChkHitFunc(*npc, name, slot, static_cast<int32_t>(h), target, false);
                if (!(npc = SGetLiveNpc(index)) || !ChkCurSkill(*npc))
                    return;
                const int32_t self = hits[h].GetSelfFunc();
                if (self != 0)
                    ChkHitFunc(*npc, name, slot, static_cast<int32_t>(h), self, true);
            }
            if (hits.back().GetFirstFrame() > frames - CHK_MIN_TAIL_FRAMES) {
                std::snprintf(line, sizeof(line), "%s Attack:%d Too fast end!", name, slot);
                SClientLog(kLogClient, "%s", line);
            }
        }
    }
}

// Names the status and the hook about to run, so that what fails in it is reported under both.
void ChkStatusPrefix(int32_t row, const char* hook)
{
    char prefix[128];
    std::snprintf(prefix, sizeof(prefix), "Buff:%d%s Invalid ", row, hook);
    SSetNpcDebugPrefix(prefix);
}

// One round of the status hooks; the damage pre-calculation of the round stands in the
// character's act records while they run.
void ChkStatusRound(int32_t index, int32_t row, int32_t round)
{
    SNpc* npc = SGetLiveNpc(index);
    if (!npc)
        return;
    SDamagePreDataList& records = npc->GetAction().GetDamagePreList();
    records.Reset();
    if (round > 0) {
        SDamagePreData pre;
        pre.SetLauncherIndex(index);
        pre.SetTarget(SNpcHandle(npc->GetId(), index));
        pre.ModAllV(round < 5 ? CHK_DAMAGE_STEP : -CHK_DAMAGE_STEP);
        records.Add(pre);
    }
    const SSkill* skill = ChkCurSkill(*npc);
    const uint32_t skillId = skill ? static_cast<uint32_t>(skill->GetId()) : 0;
    // Each hook is looked up again: a hook may take the character away.
    const auto list = [index]() -> SNpcStatusList* {
        SNpc* n = SGetLiveNpc(index);
        return n ? &n->GetStatusList() : nullptr;
    };
    SNpcStatusList* s = nullptr;
    ChkStatusPrefix(row, "OnBloodDmgIn");
    if ((s = list()) != nullptr)
        s->OnBloodDmgIn(index, CHK_HOOK_VALUE, 0, 0);
    if ((s = list()) != nullptr)
        s->OnBloodDmgIn(index, -CHK_HOOK_VALUE, 0, 0);
    ChkStatusPrefix(row, "OnManaDmgIn");
    if ((s = list()) != nullptr)
        s->OnManaDmgIn(index, CHK_HOOK_VALUE, 0, 0);
    if ((s = list()) != nullptr)
        s->OnManaDmgIn(index, -CHK_HOOK_VALUE, 0, 0);
    ChkStatusPrefix(row, "OnSkillDoneTrigger");
    if ((s = list()) != nullptr)
        s->OnSkillDone(static_cast<uint32_t>(index));
    ChkStatusPrefix(row, "OnSkillIn");
    if ((s = list()) != nullptr)
        s->OnSkillIn(index, ChkCurSkill(*SGetLiveNpc(index)));
    ChkStatusPrefix(row, "status_common_event_finalhit");
    if ((s = list()) != nullptr)
        s->OnCommonEvent(CHK_FINAL_HIT_EVENT, 0, 0);
    ChkStatusPrefix(row, "OnSkillEnd");
    if ((s = list()) != nullptr)
        s->OnSkillEnd(static_cast<uint32_t>(index), skillId);
    ChkStatusPrefix(row, "OnSkillCancel");
    if ((s = list()) != nullptr)
        s->OnSkillCancel(static_cast<uint32_t>(index), static_cast<int32_t>(skillId));
    SSetNpcDebugPrefix(nullptr);
    if ((npc = SGetLiveNpc(index)) != nullptr)
        npc->GetAction().GetDamagePreList().Reset();
}

void ChkStatusHooks(int32_t index)
{
    const int32_t rows = SGetStatusTemplateCount();
    for (int32_t row = 1; row <= rows; ++row) {
        SNpc* npc = SGetLiveNpc(index);
        if (!npc)
            return;
        npc->GetStatusList().AddStatus(index, row, 0, 0, 0, 0, nullptr, 0, 0, -2);
        for (int32_t round = 0; round < CHK_STATUS_ROUNDS; ++round)
            ChkStatusRound(index, row, round);
        if ((npc = SGetLiveNpc(index)) != nullptr)
            npc->GetStatusList().RmvStatusByTemplateID(row);
    }
}

}  // namespace

void SNpcSet::ChkCombatCfgs()
{
    // A script the check runs may ask for the check again: the test combat is there only once.
    static bool s_Running = false;
    if (!SGetLocalPlayerNpc() || s_Running)
        return;
    s_Running = true;
    const bool wasOn = SIsNpcDebugOut();
    SSetNpcDebugOut(true);
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    SNpc* fighter = hooks.BeginCheckCombat ? hooks.BeginCheckCombat() : nullptr;
    if (!fighter) {
        SClientLog(kLogClient, "ChkCombatCfgs: no test combat on this map");
    } else {
        const int32_t index = fighter->GetIndex();
        ChkMotionHits(index);
        ChkStatusHooks(index);
        if (SNpc* npc = SGetLiveNpc(index))
            npc->ClearCombatUnit();
    }
    if (hooks.EndCheckCombat)
        hooks.EndCheckCombat();
    SSetNpcDebugPrefix(nullptr);
    SSetNpcDebugOut(wasOn);
    s_Running = false;
}
