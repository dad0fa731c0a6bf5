// Status instances: their template table, piling, expiry, time triggers and script events.
#include "client/logic/npc/status.h"

#include <string>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_status_list.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// One entry of the column list that the creator's constructor walks; a positive length declares a
// string column of that size.
struct SStatusColDec {
    const char* m_Name;
    int32_t m_MaxLen;  // 0: an integer column
};

// The order must follow the STATUS_ enum, because rows are read by those numbers. For example,
// status_category_0 is entry 9, which is STATUS_CATEGORY, and IsCate reads 9, 10 and 11 from
// there.
const SStatusColDec kStatusCols[] = {
    {"status_id", 0},
    {"status_name", 64},
    {"status_persist", 0},
    {"status_event_mask", 0},
    {"status_precond", 0},
    {"status_time_triggertime", 0},
    {"status_time_trigger_param", 0},
    {"status_group", 0},
    {"status_level", 0},
    {"status_category_0", 0},
    {"status_category_1", 0},
    {"status_category_2", 0},
    {"status_pilecount", 0},
    {"status_replace", 0},
    {"status_share", 0},
    {"status_manual", 0},
    {"status_offline", 0},
    {"status_dead", 0},
    {"status_sync", 0},
    {"status_save", 0},
    {"status_extra_param_0", 0},
    {"status_extra_param_1", 0},
    {"status_extra_param_2", 0},
    {"status_icon", 64},
    {"status_desc", 300},
    {"status_custom_desc", 256},
    {"status_desc_paramaffect", 0},
    {"status_body_efid_0", 0},
    {"status_body_efid_1", 0},
    {"status_body_efid_2", 0},
    {"status_body_efid_3", 0},
    {"status_body_efid_4", 0},
    {"status_processbar", 0},
    {"status_value", 0},
    {"status_destroy_ef", 0},
};
// Compares only the number of entries with the enum. Two swapped entries still compile, so a new
// column needs the same position in both places.
static_assert(sizeof(kStatusCols) / sizeof(kStatusCols[0]) == STATUS_COLUMN_COUNT, "status.txt columns");

SSCRIPTOBJARG StatusNpcArg(int32_t poolIndex) { return SSCRIPTOBJARG{SGetLiveNpc(poolIndex), "SNpc"}; }

// "StatusEnv:<function>"(args...); result 0 read into out when given and present. False when the
// call did not run.
template <class R, class... A>
bool CallStatusEnv(const char* function, R* out, const A&... args)
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (!env)
        return false;
    // The arguments are pushed in the order given, so they must match the parameter list of the
    // script function.
    SScriptCallHelper call(env, SScriptFuncPath("StatusEnv", function), true);
    if (!call.PushArg(args...) || !call.Call()) {
        // The developer check of the combat data reads the failures on the NPC debug channel.
        if (SIsNpcDebugOut())
            SNpcDebugOut((std::string(function) + " failed").c_str());
        return false;
    }
    // An unreadable result also counts as failure, although the script has already run. Callers
    // therefore read into a separate variable and keep their default on false.
    if (out && !call.GetResultByIdx(0, *out))
        return false;
    return true;
}

}  // namespace

SStatusTemplateSetCreator::SStatusTemplateSetCreator() : STabConfigCreator("./settings/skill/status.txt")
{
    for (const SStatusColDec& c : kStatusCols) {
        if (c.m_MaxLen > 0)
            DecColStr(c.m_Name, c.m_MaxLen);
        else
            DecColInt(c.m_Name);
    }
}

void SFillStatusCfgCreator(SCfgListCreators& table)
{
    // The table keeps the creator's address, so the object is static and outlives this call.
    static SStatusTemplateSetCreator s_Creator;
    table.m_Creators["NpcStatus"] = &s_Creator;
}

const STabConfigHelper* SGetStatusTemplateTable()
{
    // The status template set comes first; the general configuration registry is used when that
    // set is absent or is not a STabConfigHelper.
    if (auto* t = dynamic_cast<STabConfigHelper*>(SGetStatusTemplateSet()))
        return t;
    return SGetCfgAs<STabConfigHelper>("NpcStatus");
}

int32_t SGetStatusTemplateCount()
{
    const STabConfigHelper* t = SGetStatusTemplateTable();
    return t ? t->GetRowNum() : 0;
}

STabConfigQueryer SGetStatusTemplateRow(int32_t templateId)
{
    STabConfigQueryer q;
    const STabConfigHelper* t = SGetStatusTemplateTable();
    // Ids start at 1 and rows at 0, so id 1 reads row 0. Callers must test IsValid before reading,
    // since a bad id returns an unbound row.
    if (t && templateId >= 1)
        t->GetQueryer(templateId - 1, q);
    return q;
}

// ---- instance ----

bool SStatus::Init(uint32_t id, int32_t templateId)
{
    if (templateId <= 0)
        return false;
    // Instances are reused from a pool, so the previous status's state is reset before the row
    // lookup. If the row is missing, the event mask stays 0 and no masked script event can run.
    m_Id = id;
    m_TemplateId = templateId;
    m_Life = 0;
    m_PileCount = 0;
    m_Removing = 0;
    m_TriggerAccum = 0;
    m_LastDayTrigger = 0;
    m_EventMask = 0;
    m_Carrier = -1;
    m_StartTime = SGetMilliSecondes();
    m_Launcher.Clear();
    m_Guard = 0;
    m_Ints[0] = m_Ints[1] = m_Ints[2] = m_Ints[3] = 0;
    const STabConfigQueryer row = SGetStatusTemplateRow(templateId);
    if (!row.IsValid())
        return false;
    // The persist value becomes the remaining life in milliseconds; a negative one never runs out
    // in Update.
    m_Life = row.GetInt(STATUS_PERSIST);
    m_EventMask = static_cast<uint32_t>(row.GetInt(STATUS_EVENT_MASK));
    m_PileCount = 1;
    m_TriggerParam = row.GetInt(STATUS_TIME_TRIGGER_PARAM);
    return true;
}

// Resets only what marks the instance as free; Init resets the other running state on reuse. With
// template id 0 the template helpers fall back to 0 or an empty string.
void SStatus::Clear()
{
    m_Id = 0;
    m_TemplateId = 0;
    m_Carrier = -1;
}

int32_t SStatus::TemplateInt(int32_t col) const
{
    const STabConfigQueryer row = SGetStatusTemplateRow(m_TemplateId);
    return row.IsValid() ? row.GetInt(col) : 0;
}

const char* SStatus::TemplateStr(int32_t col) const
{
    const STabConfigQueryer row = SGetStatusTemplateRow(m_TemplateId);
    return row.IsValid() ? row.GetStr(col) : "";
}

bool SStatus::IsCate(int32_t category) const
{
    // 0 marks an unused category column, so asking for it must not match a status that leaves a
    // column empty.
    if (category == 0)
        return false;
    const STabConfigQueryer row = SGetStatusTemplateRow(m_TemplateId);
    if (!row.IsValid())
        return false;
    for (int32_t i = 0; i < 3; ++i) {
        if (row.GetInt(STATUS_CATEGORY + i) == category)
            return true;
    }
    return false;
}

bool SStatus::HasCate() const
{
    const STabConfigQueryer row = SGetStatusTemplateRow(m_TemplateId);
    if (!row.IsValid())
        return false;
    for (int32_t i = 0; i < 3; ++i) {
        if (row.GetInt(STATUS_CATEGORY + i) != 0)
            return true;
    }
    return false;
}

SNpc* SStatus::GetTarget() const { return SGetLiveNpc(m_Carrier); }

SNpc* SStatus::GetLauncher() const
{
    // The launcher counts only while its handle is on the carrier's map; otherwise scripts get
    // null even if that character is still live.
    if (m_Launcher.IsEmpty() || !m_Launcher.IsOnMapOfNpc(m_Carrier))
        return nullptr;
    return SGetLiveNpc(m_Launcher.GetIndex());
}

// Unsigned subtraction stays right when the millisecond counter wraps: a start of 4294967290 and a
// current value of 4 give 10. This is the age since Init, not the remaining life in m_Life.
uint32_t SStatus::GetLife() const { return SGetMilliSecondes() - m_StartTime; }

void SStatus::SetLauncher(int32_t poolIndex)
{
    // An index with no live character leaves the earlier launcher in place.
    if (SNpc* npc = SGetLiveNpc(poolIndex))
        m_Launcher.Set(npc->GetId(), poolIndex);
}

void SStatus::AddPile(int32_t launcher, int32_t value, int32_t extra)
{
    if (m_Removing)
        return;
    const STabConfigQueryer row = SGetStatusTemplateRow(m_TemplateId);
    if (!row.IsValid())
        return;
    const int32_t most = row.GetInt(STATUS_PILECOUNT);
    // Init starts at one pile, so a limit of 1 refuses every further pile, as do 0 and negative
    // limits.
    if (most <= 0 || m_PileCount >= most)
        return;
    // The script hears the removal with the old count and the addition with the new one, so it can
    // undo the old strength before applying the new. Going from 2 to 3 piles runs OnRmv at 2, then
    // OnAdd at 3, both with pile flag 1. The remaining life is not changed here.
    End(1);
    ++m_PileCount;
    OnAdd(launcher, value, extra, 1);
}

void SStatus::DecPile()
{
    // The last pile takes the whole status with it, through Remove and pile flag 0.
    if (m_PileCount <= 1) {
        Remove();
        return;
    }
    End(1);
    --m_PileCount;
    // No character causes a reduction, so the script gets launcher index -1 and zero values.
    OnAdd(-1, 0, 0, 1);
}

void SStatus::Remove()
{
    if (m_Removing)
        return;
    // Marked before End runs, so a script that calls back into Remove or AddPile from the removal
    // event returns at once instead of ending the status twice.
    m_Removing = 1;
    End(0);
}

void SStatus::End(int32_t pileFlag)
{
    // While a fighter's act is calculated, a removal marked for it shows at the act's last hit.
    if (pileFlag == 0) {
        if (SNpc* carrier = SGetLiveNpc(m_Carrier)) {
            // The note goes to the list of the character being calculated, not the carrier's, and
            // carries the carrier's handle so that the right character can be found later. Only
            // templates with STATUS_DESTROY_EF at 1 take this path; others tell the carrier's
            // status list immediately.
            SNpc* calc = SNpc::GetCombatCalcNpc();
            if (calc && TemplateInt(STATUS_DESTROY_EF) == 1)
                calc->GetAction().GetDamagePreList().NoteStatus(SNpcHandle(carrier->GetId(), carrier->GetIndex()),
                                                                m_Id, m_TemplateId, 0);
            else
                carrier->GetStatusList().OnStatusRemoved(this);
        }
    }
    // Runs for pile changes and for the final end, even when the carrier is no longer live. The
    // flag lets the script tell the two apart.
    OnRmv(pileFlag);
}

// Time triggers run before the life is reduced, so triggers due in the last step still fire. With
// a life of 1000, a period of 500 and a step of 1000, OnTime runs twice and then the status ends.
void SStatus::Update(int32_t elapsedMs)
{
    const STabConfigQueryer row = SGetStatusTemplateRow(m_TemplateId);
    if (Listens(STATUS_EV_TIME) && row.IsValid()) {
        // Kind 1 goes by the hour of the clock and kind 0 by accumulated update time; other kinds
        // do not call OnTime.
        const int32_t kind = row.GetInt(STATUS_TIME_TRIGGERTIME);
        if (kind == 1) {
            const uint32_t now = SGetTime();
            SDateTime t;
            SToDataTime(now, &t);
            if (now - m_LastDayTrigger >= 31 && t.Hour == m_TriggerParam) {
                OnTime();
                m_LastDayTrigger = now;
            }
        } else if (kind == 0) {
            m_TriggerAccum += static_cast<uint32_t>(elapsedMs);
            // Also keeps a zero period out of the division below.
            if (m_TriggerParam >= 1) {
                const uint32_t period = static_cast<uint32_t>(m_TriggerParam);
                const uint32_t n = m_TriggerAccum / period;
                // The remainder carries over, so uneven steps lose no time. With a period of 1000,
                // 700 already stored and a step of 2500, the total of 3200 gives three calls and
                // leaves 200.
                m_TriggerAccum %= period;
                for (uint32_t i = 0; i < n; ++i)
                    OnTime();
            }
        }
    }
    // Tested after the triggers because an OnTime script may have removed the status; without
    // this, End would run a second time.
    if (m_Removing || m_Life < 0)
        return;
    // A life of 0 skips the countdown and ends in this update.
    if (m_Life > 0) {
        m_Life -= elapsedMs;
        if (m_Life > 0)
            return;
    }
    // Overshoot must not remain, since a negative life means endless: 300 left and a step of 500
    // would leave -200.
    m_Life = 0;
    m_Removing = 1;
    End(0);
}

// ---- script events ----

void SStatus::OnAdd(int32_t launcher, int32_t value, int32_t extra, int32_t pileFlag)
{
    // While the add script runs, its guard bit blocks a nested OnAdd on this instance. If that
    // script calls DecPile with several piles left, the count drops and OnRmv may run, but the
    // inner OnAdd is skipped.
    if (Enter(STATUS_EV_ADD)) {
        CallStatusEnv<int>("OnAdd", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"},
                                          StatusNpcArg(launcher), value, extra, pileFlag);
        Leave(STATUS_EV_ADD);
    }
}

void SStatus::OnRmv(int32_t pileFlag)
{
    // Add and remove have separate guard bits, so a removal started inside OnAdd still reaches the
    // script.
    if (Enter(STATUS_EV_RMV)) {
        CallStatusEnv<int>("OnRmv", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, pileFlag);
        Leave(STATUS_EV_RMV);
    }
}

void SStatus::OnTime()
{
    if (Enter(STATUS_EV_TIME)) {
        CallStatusEnv<int>("OnTime", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"});
        Leave(STATUS_EV_TIME);
    }
}

uint32_t SStatus::OnStatusIn(int32_t launcher, int32_t templateId)
{
    // The incoming template id is the default answer. It comes back unchanged when the event is
    // not listened to, is already running on this instance, or its call fails.
    unsigned int r = static_cast<uint32_t>(templateId);
    if (Enter(STATUS_EV_STATUS_IN)) {
        unsigned int out = r;
        if (CallStatusEnv("OnStatusIn", &out, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(launcher),
                          templateId))
            r = out;
        Leave(STATUS_EV_STATUS_IN);
    }
    return r;
}

uint32_t SStatus::OnStatusOut(int32_t carrier, int32_t templateId)
{
    unsigned int r = static_cast<uint32_t>(templateId);
    if (Enter(STATUS_EV_STATUS_OUT)) {
        unsigned int out = r;
        if (CallStatusEnv("OnStatusOut", &out, templateId, SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(carrier),
                          templateId))
            r = out;
        Leave(STATUS_EV_STATUS_OUT);
    }
    return r;
}

uint32_t SStatus::OnSkillIn(int32_t npc, SSkill* skill)
{
    // Here the default is 1 instead of an input value, so a status that does not listen answers 1
    // for every skill.
    unsigned int r = 1;
    if (Enter(STATUS_EV_SKILL_IN)) {
        unsigned int out = 1;
        if (CallStatusEnv("OnSkillIn", &out, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(npc),
                          SSCRIPTOBJARG{skill, "SSkill"}))
            r = out;
        Leave(STATUS_EV_SKILL_IN);
    }
    return r;
}

uint32_t SStatus::OnSkillOut(int32_t npc, int32_t skillTemplate)
{
    // As in OnStatusIn, the input is the default: skill template 40 comes back as 40 unless the
    // script returns another number.
    unsigned int r = static_cast<uint32_t>(skillTemplate);
    if (Enter(STATUS_EV_SKILL_OUT)) {
        unsigned int out = r;
        if (CallStatusEnv("OnSkillOut", &out, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(npc),
                          skillTemplate))
            r = out;
        Leave(STATUS_EV_SKILL_OUT);
    }
    return r;
}

void SStatus::OnDotIn(int32_t npc, SDamagePreData* damage, int32_t a, uint32_t b)
{
    if (Enter(STATUS_EV_DOT_IN)) {
        CallStatusEnv<int>("OnDotIn", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"},
                                          StatusNpcArg(npc), SSCRIPTOBJARG{damage, "SDamagePreData"},
                                          SSCRIPTOBJARG{damage, "SDamagePreData"}, a, b);
        Leave(STATUS_EV_DOT_IN);
    }
}

void SStatus::OnDotOut(int32_t npc, SDamagePreData* damage, int32_t a, uint32_t b)
{
    if (Enter(STATUS_EV_DOT_OUT)) {
        CallStatusEnv<int>("OnDotOut", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"},
                                          StatusNpcArg(npc), SSCRIPTOBJARG{damage, "SDamagePreData"},
                                          SSCRIPTOBJARG{damage, "SDamagePreData"}, a, b);
        Leave(STATUS_EV_DOT_OUT);
    }
}

int32_t SStatus::OnBloodDmgIn(int32_t npc, int32_t damage, int32_t a, uint32_t b)
{
    // The result is the damage to go on with. An incoming 120 stays 120 unless the script answers;
    // if a handler causes blood damage that reaches this same status again, the inner amount
    // passes through unchanged, which stops endless recursion.
    int r = damage;
    if (Enter(STATUS_EV_BLOOD_DMG_IN)) {
        int out = r;
        if (CallStatusEnv("OnBloodDmgIn", &out, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(npc), damage,
                          a, b))
            r = out;
        Leave(STATUS_EV_BLOOD_DMG_IN);
    }
    return r;
}

int32_t SStatus::OnManaDmgIn(int32_t npc, int32_t damage, int32_t a, uint32_t b)
{
    // Same scheme as blood damage but with its own mask and guard bit, so a blood damage script
    // may cause mana damage that this status still hears.
    int r = damage;
    if (Enter(STATUS_EV_MANA_DMG_IN)) {
        int out = r;
        if (CallStatusEnv("OnManaDmgIn", &out, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(npc), damage,
                          a, b))
            r = out;
        Leave(STATUS_EV_MANA_DMG_IN);
    }
    return r;
}

void SStatus::OnDeathOut(int32_t npc)
{
    if (Enter(STATUS_EV_DEATH_OUT)) {
        CallStatusEnv<int>("OnDeathOut", nullptr, m_TemplateId,
                                                               SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(npc));
        Leave(STATUS_EV_DEATH_OUT);
    }
}

void SStatus::OnDeathIn(int32_t npc)
{
    if (Enter(STATUS_EV_DEATH_IN)) {
        CallStatusEnv<int>("OnDeathIn", nullptr, m_TemplateId,
                                                              SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(npc));
        Leave(STATUS_EV_DEATH_IN);
    }
}

void SStatus::OnSkillEnd(uint32_t a, uint32_t b)
{
    if (Enter(STATUS_EV_SKILL_END)) {
        CallStatusEnv<int>("OnSkillEnd", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, a, b);
        Leave(STATUS_EV_SKILL_END);
    }
}

void SStatus::OnSkillCancel(uint32_t a, int32_t b)
{
    if (Enter(STATUS_EV_SKILL_CANCEL)) {
        CallStatusEnv<int>("OnSkillCancel", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, a, b);
        Leave(STATUS_EV_SKILL_CANCEL);
    }
}

void SStatus::OnSkillDone(uint32_t a)
{
    if (Enter(STATUS_EV_SKILL_DONE)) {
        CallStatusEnv<int>("OnSkillDone", nullptr, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, a);
        Leave(STATUS_EV_SKILL_DONE);
    }
}

void SStatus::OnCommonEvent(int32_t a, int32_t b, int32_t c)
{
    // The guard belongs to the instance, so a common event raised from this script is dropped for
    // this status but can still reach others.
    if (Enter(STATUS_EV_COMMON)) {
        CallStatusEnv<int>("OnCommonEvent", nullptr, m_TemplateId,
                                                            SSCRIPTOBJARG{this, "SStatus"}, a, b, c);
        Leave(STATUS_EV_COMMON);
    }
}


uint32_t SStatus::PreCond(int32_t launcher, int32_t value, int32_t extra)
{
    unsigned int r = 0;
    // Goes around Enter, so neither the event mask nor the guard applies: the check runs even for
    // a template that listens to no events, and nothing here stops it from being entered again.
    if (!CallStatusEnv("PreCond", &r, m_TemplateId, SSCRIPTOBJARG{this, "SStatus"}, StatusNpcArg(launcher), value,
                       extra))
        return 0;
    return r;
}
