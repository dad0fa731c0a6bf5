// A character's statuses: admission rules, the tick, combat events and their display.
#include "client/logic/npc/npc_status_list.h"

#include <vector>

#include "client/core/client_graphic.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/player/skill_mgr.h"
#include "script/script_call.h"

namespace {

void RaiseStatusEvent(const char* table, const char* function, SStatus* status)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, function), false, nullptr, 0,
                     SSCRIPTOBJARG{status, "SStatus"});
}

// A fighter's status shown with the fighter's formation slot.
void RaiseCombatStatusEvent(const char* function, SStatus* status, SNpc* npc)
{
    // Characters outside combat have no formation slot to pass, so nothing is raised for them.
    if (npc->GetCombatUnit())
        SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnStatusEvent", function), false, nullptr, 0,
                         SSCRIPTOBJARG{status, "SStatus"}, npc->GetCombatMatrixPos(), SSCRIPTOBJARG{npc, "SNpc"});
}

// False without a local player's character, so callers need no check of their own.
bool IsLocalTargetOf(const SNpc* npc)
{
    SNpc* me = SGetLocalPlayerNpc();
    return me && me->GetTargetNpc() == npc;
}

}  // namespace

// Expects an empty list: the listener counts start at 0 without looking at the statuses, and from
// then on must match the list's contents.
void SNpcStatusList::Init(int32_t carrier)
{
    m_Carrier = carrier;
    m_Cursor = m_Statuses.begin();
    for (int32_t& n : m_Listeners)
        n = 0;
}

void SNpcStatusList::Clear()
{
    SStatusNodes nodes;
    // The nodes are moved out first, so whatever reaches this list during the releases finds it
    // empty. The cursor is reset because its old position belongs to the moved nodes. No removal
    // display is raised from here.
    nodes.swap(m_Statuses);
    m_Cursor = m_Statuses.end();
    for (SStatus* s : nodes)
        SStatusMgr::ReleaseStatus(s);
    for (int32_t& n : m_Listeners)
        n = 0;
}

// Removal has two stages: elsewhere a status is only flagged, and this tick unlinks and releases
// it. A status flagged during its own Update is passed over now and goes on the next tick.
void SNpcStatusList::TimeTrigger1FPS()
{
    for (auto it = m_Statuses.begin(); it != m_Statuses.end();) {
        SStatus* s = *it;
        if (!s->IsRemoving()) {
            s->Update(1000);
            ++it;
            continue;
        }
        // Gives back exactly the counts AddStatus took. A count left too low would make
        // ForEachLive skip an event that a remaining status still listens to.
        for (int32_t bit = 0; bit < STATUS_EV_COUNT; ++bit) {
            if (s->Listens(bit))
                --m_Listeners[bit];
        }
        // Erasing invalidates iterators to the node, so an outside walk standing on it is moved to
        // the next one first.
        if (m_Cursor == it)
            ++m_Cursor;
        // Unlinked before it is released, so the list never holds a pointer to a released status.
        it = m_Statuses.erase(it);
        SStatusMgr::ReleaseStatus(s);
    }
}

// Answers the id of a new lasting status. 0 covers a refusal, a pile added to an existing status
// and an instant status; the out pointer tells them apart, being null on refusal, the existing
// status for a pile, and the new one, already flagged for removal, for an instant.
uint32_t SNpcStatusList::AddStatus(int32_t launcher, int32_t templateId, int32_t value, int32_t extra, int32_t int0,
                                   int32_t int1, SStatus** out, int32_t int2, int32_t int3, int32_t life)
{
    if (out)
        *out = nullptr;
    const STabConfigQueryer row = SGetStatusTemplateRow(templateId);
    if (!SGetLiveNpc(launcher) || !row.IsValid())
        return 0;
    // During a combat calculation only statuses with all three categories 0 may come in: 0, 0, 0
    // passes, while 0, 3, 0 is refused with a debug line.
    if (SSkillMgr::IsCombatCalc() &&
        (row.GetInt(STATUS_CATEGORY) != 0 || row.GetInt(STATUS_CATEGORY + 1) != 0 || row.GetInt(STATUS_CATEGORY + 2) != 0)) {
        SNpcDebugOut("Invalid AddStatus");
        return 0;
    }
    // Statuses already carried may swap or refuse the new one. Example: asked for 40, the first
    // step answers 41, and the second step then starts from 41; a result below 1 at either step
    // refuses.
    int32_t tid = static_cast<int32_t>(OnStatusIn(launcher, templateId));
    if (tid < 1)
        return 0;
    tid = static_cast<int32_t>(OnStatusOut(m_Carrier, tid));
    if (tid < 1)
        return 0;
    SStatus* s = SStatusMgr::CreateStatus(tid, 0);
    if (!s)
        return 0;
    s->SetCarrier(m_Carrier);
    s->SetLauncher(launcher);
    s->SetIntVal(0, int0);
    s->SetIntVal(1, int1);
    s->SetIntVal(2, int2);
    s->SetIntVal(3, int3);
    // A life of -2 keeps the duration the status was created with; another value replaces it.
    if (life != -2)
        s->SetPersist(life);
    // Asked only after carrier, launcher and the four values are set, so the condition can read
    // them. The status is not in the list yet, so a refusal must release it here.
    if (row.GetInt(STATUS_PRECOND) != 0 && s->PreCond(launcher, value, extra) == 0) {
        SStatusMgr::ReleaseStatus(s);
        return 0;
    }
    const int32_t group = row.GetInt(STATUS_GROUP);
    const int32_t level = row.GetInt(STATUS_LEVEL);
    // Settles the new status against the live ones of its group. The walk uses a copy because the
    // calls inside may change the list.
    for (SStatus* e : std::vector<SStatus*>(m_Statuses.begin(), m_Statuses.end())) {
        if (e->IsRemoving() || e->GetGroup() != group)
            continue;
        if (e->GetTempID() != tid) {
            // Between different templates the level decides: a new level 2 against an existing 3
            // is refused, while 3 against 3 or 2 pushes the existing one out.
            if (level < e->GetLevel()) {
                SStatusMgr::ReleaseStatus(s);
                return 0;
            }
            e->Remove();
        } else if (row.GetInt(STATUS_REPLACE) != 0) {
            e->Remove();
        } else if (row.GetInt(STATUS_SHARE) == 0) {
            // The same template without replace or share grows the existing status by a pile, and
            // the new object is dropped. With share set neither branch applies, and both stand
            // side by side.
            e->AddPile(launcher, value, extra);
            if (out)
                *out = e;
            SStatusMgr::ReleaseStatus(s);
            return 0;
        }
    }
    // Listed and counted before OnAdd, so that lookups and events raised from inside OnAdd already
    // reach the new status.
    m_Statuses.push_back(s);
    for (int32_t bit = 0; bit < STATUS_EV_COUNT; ++bit) {
        if (s->Listens(bit))
            ++m_Listeners[bit];
    }
    s->OnAdd(launcher, value, extra, 0);
    if (out)
        *out = s;
    // While a fighter's act is calculated, the addition shows at the act's last hit.
    if (SNpc* calc = SNpc::GetCombatCalcNpc()) {
        const SNpc* carrier = SGetLiveNpc(m_Carrier);
        if (carrier)
            calc->GetAction().GetDamagePreList().NoteStatus(SNpcHandle(carrier->GetId(), m_Carrier), s->GetID(), tid,
                                                            1);
    } else {
        OnStatusAdded(s);
    }
    const uint32_t id = s->GetID();
    // A duration of 0 marks an instant status: its effect came from OnAdd, and it is flagged for
    // removal at once. Looking it up by id skips it when a script has already flagged it.
    if (s->GetPersist() != 0)
        return id;
    if (SStatus* instant = FindStatus(id))
        RmvStatus(instant);
    return 0;
}

// Only flags the status; the node stays until the next tick, which lets hooks remove statuses
// during a walk. Null and already flagged statuses are ignored. As with adding, a status with a
// category cannot be removed during a combat calculation.
void SNpcStatusList::RmvStatus(SStatus* status)
{
    if (!status || status->IsRemoving())
        return;
    if (status->HasCate() && SSkillMgr::IsCombatCalc()) {
        SNpcDebugOut("Invalid RmvStatus");
        return;
    }
    status->Remove();
}

// An unknown id gives null, which RmvStatus ignores.
void SNpcStatusList::RmvStatusByID(uint32_t id) { RmvStatus(FindStatus(id)); }

void SNpcStatusList::RmvStatusByTemplateID(int32_t templateId)
{
    // Goes through the whole list, since shared statuses of one template can stand side by side.
    for (SStatus* s : std::vector<SStatus*>(m_Statuses.begin(), m_Statuses.end())) {
        if (!s->IsRemoving() && s->GetTempID() == templateId)
            RmvStatus(s);
    }
}

void SNpcStatusList::RmvStatusByCate(int32_t category)
{
    for (SStatus* s : std::vector<SStatus*>(m_Statuses.begin(), m_Statuses.end())) {
        if (!s->IsRemoving() && s->IsCate(category))
            RmvStatus(s);
    }
}

SStatus* SNpcStatusList::FindStatus(uint32_t id) const
{
    for (SStatus* s : m_Statuses) {
        if (!s->IsRemoving() && s->GetID() == id)
            return s;
    }
    return nullptr;
}

// With several of one template, the one added first is found.
SStatus* SNpcStatusList::FindStatusByTpltID(int32_t templateId) const
{
    for (SStatus* s : m_Statuses) {
        if (!s->IsRemoving() && s->GetTempID() == templateId)
            return s;
    }
    return nullptr;
}

bool SNpcStatusList::HasStatusByGroup(int32_t group) const
{
    for (SStatus* s : m_Statuses) {
        if (!s->IsRemoving() && s->GetGroup() == group)
            return true;
    }
    return false;
}

bool SNpcStatusList::IsHaveStatusByCate(int32_t category) const
{
    for (SStatus* s : m_Statuses) {
        if (!s->IsRemoving() && s->IsCate(category))
            return true;
    }
    return false;
}

int32_t SNpcStatusList::GetStatusCateCount(int32_t category) const
{
    int32_t n = 0;
    for (SStatus* s : m_Statuses) {
        // Adds up piles, not statuses: two statuses of the category with 3 and 1 piles give 4.
        if (s->IsCate(category))
            n += s->GetCurPileCount();
    }
    return n;
}

// There is one cursor per list, so two walks cannot run at the same time. It steps on before
// answering, and statuses flagged for removal are handed out too.
SStatus* SNpcStatusList::NextIterator()
{
    if (m_Cursor == m_Statuses.end())
        return nullptr;
    SStatus* s = *m_Cursor;
    ++m_Cursor;
    return s;
}

// Common walk of the event hooks. The count for the bit only decides whether to walk at all; after
// that each live status is called, not just the listeners. A bit of -1 skips the count, and fn
// answers false to stop.
template <class F>
void SNpcStatusList::ForEachLive(int32_t bit, F fn)
{
    if (bit >= 0 && m_Listeners[bit] == 0)
        return;
    // Works on a copy because hooks may add statuses, which then miss the current event. The flag
    // is read just before each call, so a status removed by an earlier hook is left out.
    for (SStatus* s : std::vector<SStatus*>(m_Statuses.begin(), m_Statuses.end())) {
        if (!s->IsRemoving() && !fn(s))
            return;
    }
}

// Each status is asked about the original id and the last answer stands; a 0 refuses and ends the
// walk. Without listeners the id comes back unchanged.
uint32_t SNpcStatusList::OnStatusIn(int32_t launcher, int32_t templateId)
{
    uint32_t r = static_cast<uint32_t>(templateId);
    ForEachLive(STATUS_EV_STATUS_IN, [&](SStatus* s) {
        r = s->OnStatusIn(launcher, templateId);
        return r != 0;
    });
    return r;
}

// Here the answers are chained: 40 may become 41 at the first status, and the second is then asked
// about 41. A 0 does not end the walk.
uint32_t SNpcStatusList::OnStatusOut(int32_t carrier, int32_t templateId)
{
    uint32_t r = static_cast<uint32_t>(templateId);
    ForEachLive(STATUS_EV_STATUS_OUT, [&](SStatus* s) {
        r = s->OnStatusOut(carrier, static_cast<int32_t>(r));
        return true;
    });
    return r;
}

// One status answering 0 is enough to refuse the skill, yet the rest still hear of it. Without
// listeners the answer is 1.
uint32_t SNpcStatusList::OnSkillIn(int32_t index, SSkill* skill)
{
    uint32_t r = 1;
    ForEachLive(STATUS_EV_SKILL_IN, [&](SStatus* s) {
        if (s->OnSkillIn(index, skill) == 0)
            r = 0;
        return true;
    });
    return r;
}

// Only a notice: the hooks cannot change the template that is returned.
uint32_t SNpcStatusList::OnSkillOut(int32_t index, int32_t skillTemplate)
{
    ForEachLive(STATUS_EV_SKILL_OUT, [&](SStatus* s) {
        s->OnSkillOut(index, skillTemplate);
        return true;
    });
    return static_cast<uint32_t>(skillTemplate);
}

void SNpcStatusList::OnDotIn(int32_t index, SDamagePreData* damage, int32_t a, uint32_t b)
{
    ForEachLive(STATUS_EV_DOT_IN, [&](SStatus* s) {
        s->OnDotIn(index, damage, a, b);
        return true;
    });
}

void SNpcStatusList::OnDotOut(int32_t index, SDamagePreData* damage, int32_t a, uint32_t b)
{
    ForEachLive(STATUS_EV_DOT_OUT, [&](SStatus* s) {
        s->OnDotOut(index, damage, a, b);
        return true;
    });
}

// Each status gets the damage the one before it left: 100 cut to 50 by the first and lowered by 10
// by the second ends as 40. A starting 0 calls no hook; negative amounts pass through like
// positive ones.
int32_t SNpcStatusList::OnBloodDmgIn(int32_t index, int32_t damage, int32_t a, uint32_t b)
{
    if (damage == 0)
        return 0;
    ForEachLive(STATUS_EV_BLOOD_DMG_IN, [&](SStatus* s) {
        damage = s->OnBloodDmgIn(index, damage, a, b);
        return true;
    });
    return damage;
}

// Chained in the same way as the blood damage, with a listener count of its own.
int32_t SNpcStatusList::OnManaDmgIn(int32_t index, int32_t damage, int32_t a, uint32_t b)
{
    if (damage == 0)
        return 0;
    ForEachLive(STATUS_EV_MANA_DMG_IN, [&](SStatus* s) {
        damage = s->OnManaDmgIn(index, damage, a, b);
        return true;
    });
    return damage;
}

void SNpcStatusList::OnDeathOut(int32_t index)
{
    ForEachLive(STATUS_EV_DEATH_OUT, [&](SStatus* s) {
        s->OnDeathOut(index);
        return true;
    });
}

// Uses -1 to reach each live status, because one that must go on death need not listen to any
// death event. Its hook runs before it is flagged.
void SNpcStatusList::OnDeathIn(int32_t index)
{
    ForEachLive(-1, [&](SStatus* s) {
        s->OnDeathIn(index);
        if (s->IsDeadRemove())
            RmvStatus(s);
        return true;
    });
}

void SNpcStatusList::OnSkillEnd(uint32_t a, uint32_t b)
{
    ForEachLive(STATUS_EV_SKILL_END, [&](SStatus* s) {
        s->OnSkillEnd(a, b);
        return true;
    });
}

void SNpcStatusList::OnSkillCancel(uint32_t a, int32_t b)
{
    ForEachLive(STATUS_EV_SKILL_CANCEL, [&](SStatus* s) {
        s->OnSkillCancel(a, b);
        return true;
    });
}

void SNpcStatusList::OnSkillDone(uint32_t a)
{
    ForEachLive(STATUS_EV_SKILL_DONE, [&](SStatus* s) {
        s->OnSkillDone(a);
        return true;
    });
}

void SNpcStatusList::OnCommonEvent(int32_t a, int32_t b, int32_t c)
{
    ForEachLive(STATUS_EV_COMMON, [&](SStatus* s) {
        s->OnCommonEvent(a, b, c);
        return true;
    });
}

void SNpcStatusList::OnStatusAdded(SStatus* status)
{
    // Kept in a local so that the lookups after each script call do not depend on this list still
    // belonging to the character.
    const int32_t carrier = m_Carrier;
    SNpc* c = SGetLiveNpc(carrier);
    if (!c || !status)
        return;
    // Without an icon no add event is raised, but the progress bar and body effects below still
    // apply.
    if (status->GetIcon()[0] != 0) {
        if (c->IsClientPlayer())
            RaiseStatusEvent("OnStatusEvent", "SelfAdd", status);
        if ((c = SGetLiveNpc(carrier)) != nullptr && IsLocalTargetOf(c))
            RaiseStatusEvent("OnStatusEvent", "TargetAdd", status);
        if ((c = SGetLiveNpc(carrier)) != nullptr)
            RaiseCombatStatusEvent("CombatAdd", status, c);
        // The scripts can take the character away.
        if ((c = SGetLiveNpc(carrier)) == nullptr)
            return;
    }
    const int32_t bar = status->GetProcessBar();
    if (bar != -1) {
        SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnDlyAction", "New"), false, nullptr, 0,
                         status->GetTotalPersist(), 2, bar);
    }
    for (int32_t i = 0; i < 5; ++i) {
        // Five effect slots; values of 0 or below are empty.
        const int32_t ef = status->GetBodyEF(i);
        if (ef > 0)
            c->GetRepresent().AddBodyEF(ef, 1, 1);
    }
}

void SNpcStatusList::OnStatusRemoved(SStatus* status)
{
    const int32_t carrier = m_Carrier;
    SNpc* c = SGetLiveNpc(carrier);
    if (!c || !status)
        return;
    if (c->IsClientPlayer())
        RaiseStatusEvent("OnStatusEvent", "SelfRmv", status);
    // -1 means the status has no bar, so its end must not cancel one.
    if (status->GetProcessBar() != -1)
        SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath("OnDlyAction", "Cancel"), false, nullptr, 0, 2);
    // Looked up again after the script calls above, which may have taken the character away.
    if ((c = SGetLiveNpc(carrier)) != nullptr && IsLocalTargetOf(c))
        RaiseStatusEvent("OnStatusEvent", "TargetRmv", status);
    if ((c = SGetLiveNpc(carrier)) != nullptr)
        RaiseCombatStatusEvent("CombatDel", status, c);
    // The scripts can take the character away.
    if ((c = SGetLiveNpc(carrier)) == nullptr)
        return;
    // Takes down the effects of the same five slots that OnStatusAdded put up.
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t ef = status->GetBodyEF(i);
        if (ef > 0)
            c->GetRepresent().RmvBodyEF(ef);
    }
}
