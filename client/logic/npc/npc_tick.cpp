// The character's 20-per-second step, its head display and the per-character script reports.
#include "client/logic/npc/npc.h"

#include "client/core/client_graphic.h"
#include "client/core/logic_links.h"
#include "client/logic/npc/npc_player_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_template.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Runs a character's 50 ms step, decides what is shown over its head and reports changes to the
// scripts. The step drives the AI first, then the head display, turning, the once-a-second work
// and the action. What is currently shown sits in m_HeadState, indexed by these values, and is
// compared with what is wanted, so that show and hide events go out on a change. m_ChangeFlags
// carries pending reports between the methods: 0x1 for own attributes, 0x2 for the name, 0x4 for
// the blood display.
enum { kHeadShown = 0, kNameShown = 1, kBloodShown = 2, kHeadRefresh = 3 };

constexpr int32_t kFuncBoss = 0x100;
constexpr int32_t kFuncBox = 0x80;
constexpr int32_t kFuncCollect = 0x400;
constexpr int32_t kFuncSpecialMask = 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000;
constexpr uint32_t kLifeBarKeepMs = 4000;

template <class... T>
void RaiseNpcEventWith(const char* table, const char* function, SNpc* npc, const T&... args)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr, 0,
                     SSCRIPTOBJARG{npc, "SNpc"}, args...);
}

}  // namespace

INpcPlayerLink& SGetNpcPlayerLink() { return SGetLogicLink(&SLogicWorldLinks::pNpcPlayer, "npc player link"); }

void SNpc::TimeTrigger20FPS()
{
    // Restores the outer depth on every way out, the early return included. The destructor writes
    // to m_Stepping, so the character's memory has to outlive the step even when a script removed
    // it.
    struct StepScope {
        uint32_t& depth;
        const uint32_t outer;
        explicit StepScope(uint32_t& d) : depth(d), outer(d) { depth = outer + 1; }
        ~StepScope() { depth = outer; }
    } scope(m_Stepping);
    ++m_TickCount;
    m_AI.TimeTrigger();
    // The AI's scripts may have removed the character.
    if (!IsValid())
        return;
    if (m_HeadState[kHeadRefresh])
        UpdateHeadInfo();
    const uint32_t id = static_cast<uint32_t>(m_Id);
    // The id spreads the characters' updates over different steps: id 20 updates at counts 2, 8,
    // 14 and so on, every 300 ms.
    if (m_TickCount % 6 == id % 6)
        UpdateHeadInfo();
    TurnStep();
    // Once in 20 steps, again offset by id (id 45: counts 5, 25, 45). The attribute report
    // precedes the status tick, so a change flagged by that tick waits for the next second.
    if (m_TickCount % 20 == id % 20) {
        if (m_AttrChanged) {
            SGetNpcPlayerLink().OnCombatValChanged(m_PlayerIndex);
            m_AttrChanged = 0;
        }
        m_StatusList.TimeTrigger1FPS();
        m_CombatEF.Tick();
    }
    m_Action.Update(50);
}

// GetCount includes ended statuses, so one that has ended still keeps this false until the list's
// tick drops it.
bool SNpc::IsAtRest() const
{
    return !m_PendingRemoval && !m_InCombatUnit && !m_MovieControlled && !m_AI.IsActive() &&
           !m_HeadState[kHeadRefresh] && m_LastLifeChange == 0 && m_WantedDir == m_Dir && !m_AttrChanged &&
           m_StatusList.GetCount() == 0 && m_CombatEF.GetGroups().empty() && m_Action.IsAtRest();
}

// Pairs each step with 50 ms of representation time so both advance equally; a count of 3 covers
// 150 ms, and 0 or less does nothing.
void SNpc::FastForward(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        TimeTrigger20FPS();
        m_Represent.Update(50);
    }
}

void SNpc::RequestHeadRefresh()
{
    // Set before the update because drawing or hiding the blood display clears it; until one of
    // these happens, each step repeats the update.
    m_HeadState[kHeadRefresh] = 1;
    UpdateHeadInfo();
}

bool SNpc::CurNeedShowName() const { return m_HeadState[kHeadShown] != 0; }

void SNpc::UpdateNameInfo()
{
    // Without a local player the name flag stays unset, so a later UpdateHeadInfo that wants the
    // name tries again.
    if (!SGetLocalPlayerNpc())
        return;
    SRaiseNpcEvent("OnRepresentEvent", "UpdateNameInfo", this);
    m_HeadState[kNameShown] = 1;
    m_ChangeFlags &= ~0x2u;
}

void SNpc::HideBloodInfo()
{
    if (!m_HeadState[kBloodShown])
        return;
    SRaiseNpcEvent("OnRepresentEvent", "HeadUnSensitive", this);
    m_HeadState[kBloodShown] = 0;
    m_HeadState[kHeadRefresh] = 0;
}

void SNpc::UpdateHeadInfo()
{
    SNpcSet* set = SNpcSet::Instance();
    const int32_t func = GetFunctionType();
    if (m_MovieControlled || !NeedHeadInfo()) {
        if (!m_HeadState[kHeadShown])
            return;
        if ((func & kFuncBoss) && set)
            set->ClearBossTarget(this);
        SRaiseNpcEvent("OnRepresentEvent", "HideHeadInfo", this);
        m_HeadState[kHeadShown] = 0;
        return;
    }
    if ((func & kFuncBoss) && set)
        set->SetBossTarget(this);
    const bool showName = NeedShowName();
    if (!m_HeadState[kHeadShown]) {
        SRaiseNpcEvent("OnRepresentEvent", "ShowHeadInfo", this);
        m_HeadState[kHeadShown] = 1;
        m_HeadState[kNameShown] = 0;
        // The name is drawn with a new head even when it is not wanted; the name branch below then
        // hides it.
        UpdateNameInfo();
        // HideBloodInfo does nothing while the flag is 0, so it is set first to make a new head
        // receive HeadUnSensitive.
        m_HeadState[kBloodShown] = 1;
        HideBloodInfo();
    }
    if (showName) {
        if ((m_ChangeFlags & 0x2) || !m_HeadState[kNameShown])
            UpdateNameInfo();
    } else if (m_HeadState[kNameShown]) {
        SRaiseNpcEvent("OnRepresentEvent", "HideNameInfo", this);
        m_HeadState[kNameShown] = 0;
    }
    bool wantBlood = false;
    if (m_InCombatUnit)
        wantBlood = (func & kFuncBoss) || m_Type != NPC_TYPE_DIALOGER;
    // 0 means no recent life change. A change at 10000 keeps the bar through 14000; the first
    // update after that clears the time and falls through to the hide.
    if (m_LastLifeChange != 0 && SGetMilliSecondes() - m_LastLifeChange > kLifeBarKeepMs)
        m_LastLifeChange = 0;
    if (wantBlood && m_LastLifeChange != 0) {
        // A bar already on display is redrawn only while 0x4 is pending.
        if (!m_HeadState[kBloodShown] || (m_ChangeFlags & 0x4)) {
            RaiseNpcEventWith("OnRepresentEvent", "UpdateBloodInfo", this, static_cast<int>(m_CombatUnitId));
            m_HeadState[kBloodShown] = 1;
            m_HeadState[kHeadRefresh] = 0;
            m_ChangeFlags &= ~0x4u;
        }
        return;
    }
    HideBloodInfo();
}

// The script decides unless the call fails or answers -1; then the rules below apply, where being
// in a combat unit hides the name before the other tests.
bool SNpc::NeedShowName()
{
    if (IScriptEnv* env = SGetClientScriptEnv()) {
        SScriptCallHelper call(env, SScriptFuncPath("G_NpcSet", "NeedShowName"), false);
        int answer = -1;
        if (call.PushArg(SSCRIPTOBJARG{this, "SNpc"}) && call.Call() && call.GetResultByIdx(0, answer) && answer != -1)
            return answer != 0;
    }
    if (m_InCombatUnit)
        return false;
    const int32_t dlger = SGetNpcPlayerLink().GetLastDlgerIndex();
    if ((dlger >= 0 && dlger == m_PoolIndex) || m_Type == NPC_TYPE_PLAYER)
        return true;
    return m_TemplateId != 0 && m_TemplateId == SGetNpcPlayerLink().GetNameShowTemplate();
}

// The first match wins, so the order of the tests is part of the result: a combat side outranks
// the own player, and a shared team outranks relation.
int32_t SNpc::GetUIShowType()
{
    // Five kinds are reused in turn: side 1 gives 15, side 5 gives 19, side 6 gives 15 again.
    if (m_CombatSide != 0)
        return 15 + (m_CombatSide - 1) % 5;
    if (m_PlayerIndex == 0)
        return 7;
    SNpc* local = SGetLocalPlayerNpc();
    if (!local || m_Type == NPC_TYPE_SCENEOBJ)
        return 0;
    const int32_t func = GetFunctionType();
    // A function of 0 passes on to the later tests; only a nonzero one without any special bit
    // ends here.
    if (func != 0 && (func & kFuncSpecialMask) == 0)
        return 8;
    const int32_t team = GetNumeric(NPC_NUM_TEAMID);
    if (team != 0 && team == local->GetNumeric(NPC_NUM_TEAMID))
        return 6;
    if (m_Type == NPC_TYPE_DIALOGER)
        return (func & (0x400 | 0x800)) ? 12 : 8;
    SNpcSet* set = SNpcSet::Instance();
    const int32_t relation = set ? set->GetRelation(m_PoolIndex, local->GetIndex()) : NPC_RELATION_NONE;
    if (m_Type == NPC_TYPE_PLAYER)
        return relation == NPC_RELATION_ENEMY ? 11 : 9;
    if ((func & (0x1000 | kFuncBoss)) || m_Type == NPC_TYPE_CREATURE) {
        // Tested before the boss bit, so a creature that is also a boss gives 14, not 5.
        if (m_Type == NPC_TYPE_CREATURE)
            return 14;
        return (func & kFuncBoss) ? 5 : 13;
    }
    if (func & kFuncBox)
        return IsDead() ? 2 : 3;
    if (relation == NPC_RELATION_ENEMY)
        return 4;
    return relation == NPC_RELATION_FRIEND ? 10 : 8;
}

void SNpc::CommonUpdate()
{
    const int32_t kind = GetUIShowType();
    if (kind == m_LastInfoKind)
        return;
    RaiseNpcEventWith("OnMapEvent", "NpcInfoUpdate", this, static_cast<int>(kind));
    // Makes the next UpdateHeadInfo that wants the name redraw it, even if it is already shown.
    m_ChangeFlags |= 0x2;
    m_LastInfoKind = kind;
    if (SNpcSet* set = SNpcSet::Instance())
        set->SetMinimapDirty();
}

void SNpc::NpcCommonUpdate()
{
    // Kept in a local because the member may no longer be usable for the lookup once the scripts
    // have run.
    const int32_t index = m_PoolIndex;
    CommonUpdate();
    // The scripts of the report may have removed the character.
    if (SGetLiveNpc(index) == this)
        SRaiseNpcEvent("OnRepresentEvent", "NpcCommonUpdate", this);
}

void SNpc::SetTaskState(uint32_t flags)
{
    if (flags == m_TaskFlags)
        return;
    const int32_t func = GetFunctionType();
    const int32_t effect = (func & kFuncCollect) ? SNpcTemplateQueryer(m_TemplateId).GetInt(NPCTA_TASKSTEP_EF) : 0;
    // Judged by the old flags, so it has to run before m_TaskFlags is replaced.
    if (m_TaskFlags & 0x7)
        m_Represent.RmvBodyEF(effect);
    m_TaskFlags = flags;
    // The highest of the three bits wins: 0x6 gives 3, 0x3 gives 2, 0x1 gives 1. Flags with none
    // of them give 0 and add no effect, but are still reported.
    const int32_t state = (flags & 0x4) ? 3 : (flags & 0x2) ? 2 : static_cast<int32_t>(flags & 1);
    if ((flags & 0x4) || state != 0)
        m_Represent.AddBodyEF(effect, func == 0 ? 1 : 0, 1);
    RaiseNpcEventWith("OnTaskEvent", "UpdateNpcTaskState", this, static_cast<int>(state));
    if (SNpcSet* set = SNpcSet::Instance())
        set->SetMinimapDirty();
}

void SNpc::ReportSelfAttr()
{
    if (this != SGetLocalPlayerNpc() || !(m_ChangeFlags & 0x1))
        return;
    SRaiseNpcEvent("OnPlayerEvent", "SelfAttrChged", this);
    m_ChangeFlags &= ~0x1u;
}

void SNpc::ReportAllChanged()
{
    // Sets 0x1, 0x4 and 0x8. Without 0x1 the ReportSelfAttr call below would return at once; 0x4
    // asks for a blood redraw.
    m_ChangeFlags |= 0xD;
    SRaiseNpcEvent("OnPlayerEvent", "LifeChged", this);
    SRaiseNpcEvent("OnPlayerEvent", "ManaChged", this);
    ReportSelfAttr();
}

void SNpc::UpdateTabMap()
{
    if (IsCate(9))
        RaiseNpcEventWith("OnPlayerEvent", "UpdateNpcByTabMap", this, 0);
}
