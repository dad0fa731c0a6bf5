/*
 * Keeps the worked-out outcome of an act for each target, and bounded lists of those outcomes and
 * of the life and status changes noted along the way. Records name characters by handle or pool
 * index instead of by pointer, so a lookup goes back through SGetLiveNpc. Reset empties the lists;
 * Add and AddChange then fill them from the front, and the Note methods extend a character's
 * latest change record before opening another. ComputeCentre uses the positions at the time of the
 * call, so GetCentre is as fresh as the last such call.
 */
#include "client/logic/npc/damage_pre_data.h"

#include "client/logic/npc/npc.h"

SNpc* SDamagePreData::GetLauncher() const { return SGetLiveNpc(m_Launcher); }

SNpc* SDamagePreData::GetTarget() const
{
    return m_Target.IsOnMapOfNpc(m_Launcher) ? SGetLiveNpc(m_Target.GetIndex()) : nullptr;
}

int32_t SDamagePreData::Get(int32_t i) const
{
    return i >= 0 && i < DMG_NUM ? m_Dmg[i].Get(COMPOUND_CURRENT) : 0;
}

int32_t SDamagePreData::Calc() const
{
    // Three values near the 32-bit limit would overflow an int: three times 2000000000 is
    // 6000000000, which comes back as 2147483647.
    int64_t sum = 0;
    for (const SCompoundVar& v : m_Dmg)
        sum += v.Get(COMPOUND_CURRENT);
    // Three saturated results: clamp the sum the same way.
    if (sum > 2147483647)
        sum = 2147483647;
    if (sum < -2147483647)
        sum = -2147483647;
    return static_cast<int32_t>(sum);
}

void SDamagePreData::Set(int32_t i, int32_t a)
{
    SCompoundVar* v = Dmg(i);
    if (!v)
        return;
    // Writing all three parts drops whatever ModV and ModP had added to this value before.
    v->Set(COMPOUND_BASE, a);
    v->Set(COMPOUND_APPEND, 0);
    v->Set(COMPOUND_PERCENT, 100);
}

void SDamagePreData::ModAllV(int32_t a)
{
    for (SCompoundVar& v : m_Dmg)
        Mod(&v, COMPOUND_APPEND, a);
}

void SDamagePreData::ModAllP(int32_t a)
{
    for (SCompoundVar& v : m_Dmg)
        Mod(&v, COMPOUND_PERCENT, a);
}

void SDamagePreData::Mod(SCompoundVar* v, int32_t component, int32_t a)
{
    if (v && a != 0)
        v->Modify(component, a);
}

bool SDamageChangeRecord::AddStatus(int32_t statusId, int16_t value, int32_t added)
{
    if (m_StatusCount < 0 || m_StatusCount >= 2)
        return false;
    m_Status[m_StatusCount] = {statusId, value, added ? 1 : 0};
    ++m_StatusCount;
    return true;
}

void SDamagePreDataList::Reset()
{
    // Old records lose just their target and launcher here; their other values stay until Add
    // overwrites the whole record, and GetAt hides them because the count is 0.
    for (SDamagePreData& r : m_Records) {
        r.SetTarget(SNpcHandle());
        r.SetLauncherIndex(-1);
    }
    for (SDamageChangeRecord& c : m_Changes)
        c.Clear();
    m_Count = 0;
    m_ChangeCount = 0;
    m_Centre = {0, 0, 0};
}

bool SDamagePreDataList::Add(const SDamagePreData& record)
{
    // The target is checked against the launcher's map, so a record whose launcher is no longer
    // live is refused too.
    if (m_Count >= MAX_RECORDS || !record.GetTargetHandle().IsOnMapOfNpc(record.GetLauncherIndex()))
        return false;
    m_Records[m_Count++] = record;
    return true;
}

bool SDamagePreDataList::AddChange(const SDamageChangeRecord& record)
{
    if (m_ChangeCount >= MAX_RECORDS)
        return false;
    m_Changes[m_ChangeCount++] = record;
    return true;
}

SDamageChangeRecord* SDamagePreDataList::LastChangeOf(const SNpcHandle& npc)
{
    // Searched from the newest entry, since a character can own several change records once its
    // status entries run out.
    for (int32_t i = m_ChangeCount - 1; i >= 0; --i) {
        const SNpcHandle& h = m_Changes[i].m_Npc;
        if (h.GetId() == npc.GetId() && h.GetIndex() == npc.GetIndex())
            return &m_Changes[i];
    }
    return nullptr;
}

bool SDamagePreDataList::NoteDamage(const SNpcHandle& npc, int32_t damage)
{
    if (SDamageChangeRecord* rec = LastChangeOf(npc)) {
        // Added in 64 bits and saturated, so many hits cannot flip the sign of the total.
        const int64_t sum = int64_t{rec->m_LifeChange} + damage;
        rec->m_LifeChange = static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
        return true;
    }
    SDamageChangeRecord rec;
    rec.m_Npc = npc;
    rec.m_LifeChange = damage;
    return AddChange(rec);
}

bool SDamagePreDataList::NoteStatus(const SNpcHandle& npc, uint32_t statusId, int32_t templateId, int32_t added)
{
    // The entry's 16-bit value carries the template id.
    const int16_t value = static_cast<int16_t>(static_cast<uint16_t>(templateId));
    SDamageChangeRecord* rec = LastChangeOf(npc);
    if (rec && rec->AddStatus(static_cast<int32_t>(statusId), value, added))
        return true;
    // Reached for a character without a record or for its third status; later damage then adds up
    // in this newer record.
    SDamageChangeRecord fresh;
    fresh.m_Npc = npc;
    fresh.AddStatus(static_cast<int32_t>(statusId), value, added);
    return AddChange(fresh);
}

SDamagePreData* SDamagePreDataList::FindByNpcId(int32_t id)
{
    for (int32_t i = 0; i < m_Count; ++i) {
        const SNpc* npc = SGetLiveNpc(m_Records[i].GetTargetHandle().GetIndex());
        // Both the id in the handle and that of the character now in the slot must match, so a
        // reused slot is not mistaken for the old target.
        if (npc && npc->GetId() == id && m_Records[i].GetTargetHandle().GetId() == id)
            return &m_Records[i];
    }
    return nullptr;
}

void SDamagePreDataList::ClearMarks()
{
    for (int32_t i = 0; i < m_Count; ++i)
        m_Records[i].SetDamaged(0);
}

void SDamagePreDataList::ComputeCentre()
{
    int64_t sum[3] = {0, 0, 0};
    int64_t n = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
        const SNpcHandle& h = m_Records[i].GetTargetHandle();
        const SNpc* npc = SGetLiveNpc(h.GetIndex());
        if (!npc || npc->GetId() != h.GetId())
            continue;
        const SLogicVectorBase& p = npc->GetPos();
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
        ++n;
    }
    if (n == 0) {
        m_Centre = {0, 0, 0};
        return;
    }
    m_Centre = {static_cast<int32_t>(sum[0] / n), static_cast<int32_t>(sum[1] / n), static_cast<int32_t>(sum[2] / n)};
}

SNpc* SDamagePreDataList::TargetOf(int32_t i) const
{
    return i >= 0 && i < m_Count ? m_Records[i].GetTarget() : nullptr;
}
