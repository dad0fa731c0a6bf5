// The skill target selectors handed to skill scripts.
#include "client/logic/npc/skill_selector.h"

#include <algorithm>
#include <vector>

#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/skill_combat_link.h"

namespace {

// The launcher fights in a combat unit on a map.
SNpc* SelectorFighter(int32_t launcher)
{
    // A launcher that is no longer live, stands on no valid map or is outside a combat unit gives
    // null, and both SelAll and Sort then return without touching their list.
    SNpc* npc = SGetLiveNpc(launcher);
    return npc && npc->GetMapIndex() >= 0 && SIsValidNpcMap(npc->GetMapIndex()) && npc->IsInCombatUnit() ? npc
                                                                                                          : nullptr;
}

}  // namespace

void SSkillUserSelector::SelTarget(SNpc* npc)
{
    if (!npc || !m_pList)
        return;
    SDamagePreData rec;
    rec.SetTarget(SNpcHandle(npc->GetId(), npc->GetIndex()));
    rec.SetLauncherIndex(m_Launcher);
    m_pList->Add(rec);
}

// Works in two steps: the combat link fills a list of pool indices for one side, then each index
// is looked up again so that missing or combat-dead characters are skipped before SelTarget adds a
// record.
void SSkillUserSelector::SelAll(int32_t flag)
{
    if (!SelectorFighter(m_Launcher))
        return;
    std::vector<int32_t> npcs;
    SGetSkillCombatLink().GetSideNpcs(m_Launcher, flag != 0, npcs);
    for (int32_t index : npcs) {
        SNpc* npc = SGetLiveNpc(index);
        if (npc && !npc->IsCombatDead())
            SelTarget(npc);
    }
}

SSkillDamageApplySelector::SSkillDamageApplySelector(SDamagePreDataList* list, int32_t launcher)
    : m_pList(list), m_Launcher(launcher)
{
    // Starts with slot i pointing at record i, so a walk without a successful Sort visits the
    // records in list order.
    for (int32_t i = 0; i < MAX_ENTRIES; ++i) {
        m_Sorted[i] = {i, 0};
        m_Selected[i] = {0, 0};
    }
}

void SSkillDamageApplySelector::Sort(int32_t flag)
{
    const SNpc* launcher = SelectorFighter(m_Launcher);
    if (flag != 0 || !launcher || !m_pList)
        return;
    const int32_t count = std::min<int32_t>(m_pList->GetCount(), MAX_ENTRIES);
    const SLogicVectorBase& from = launcher->GetPos();
    ISkillCombatLink& combat = SGetSkillCombatLink();
    std::vector<SPair> pairs;
    for (int32_t i = 0; i < count; ++i) {
        const SNpc* t = m_pList->TargetOf(i);
        SLogicVectorBase at{0, 0, 0};
        // A target without a combat position gets its own record index as sort value, so record 3
        // sorts as if it stood 3 units off the facing.
        if (!t || !t->IsInCombatUnit() || !combat.GetInitPos(t->GetIndex(), at)) {
            pairs.push_back({i, i});
            continue;
        }
        int32_t angle = 0;
        if (g_pMathUtility && g_pMathUtility->IsReady() && (at.x != from.x || at.y != from.y))
            angle = g_pMathUtility->RotByZAxis(at.x - from.x, at.y - from.y);
        // Brings the difference into -32768..32768, where 65536 is a full turn. With angle 60000
        // and facing 1000, 59000 becomes -6536, a small turn to the other side.
        int32_t v = angle - launcher->GetDir();
        if (v > 32768)
            v -= 65536;
        if (v < -32768)
            v += 65536;
        pairs.push_back({i, v});
    }
    // Values run from most negative to most positive, not by closeness to the facing. The stable
    // sort keeps list order among equal angles.
    std::stable_sort(pairs.begin(), pairs.end(), [](const SPair& a, const SPair& b) { return a.m_Value < b.m_Value; });
    std::copy(pairs.begin(), pairs.end(), m_Sorted);
}

int32_t SSkillDamageApplySelector::CurIndex() const
{
    if (!m_pList || m_Iter < 0 || m_Iter >= m_pList->GetCount() || m_Iter >= MAX_ENTRIES)
        return -1;
    const int32_t index = m_Sorted[m_Iter].m_Index;
    // The stored index is checked as well as the iterator: if five records were sorted and the
    // list now holds three, slot 0 may still name record 4.
    return index >= 0 && index < m_pList->GetCount() ? index : -1;
}

SNpc* SSkillDamageApplySelector::CurTarget() const
{
    const int32_t index = CurIndex();
    return index < 0 ? nullptr : m_pList->TargetOf(index);
}

SNpc* SSkillDamageApplySelector::RestartIterMightDmg()
{
    m_Iter = 0;
    return CurTarget();
}

SNpc* SSkillDamageApplySelector::NextMightDmg()
{
    // The iterator stops at MAX_ENTRIES, so further calls keep returning null.
    if (m_Iter < MAX_ENTRIES)
        ++m_Iter;
    return CurTarget();
}

int32_t SSkillDamageApplySelector::GetCurSortedVal() const
{
    if (!m_pList || m_Iter < 0 || m_Iter >= m_pList->GetCount() || m_Iter >= MAX_ENTRIES)
        return 0;
    return m_Sorted[m_Iter].m_Value;
}

int32_t SSkillDamageApplySelector::IsCurDmged() const
{
    const int32_t index = CurIndex();
    const SDamagePreData* rec = index < 0 ? nullptr : m_pList->GetAt(index);
    return rec ? rec->GetDamaged() : 0;
}

void SSkillDamageApplySelector::SelCurToDmg()
{
    const int32_t index = CurIndex();
    if (index < 0 || m_SelCount >= MAX_ENTRIES)
        return;
    // There is no duplicate check: two calls at the same iterator position select the record
    // twice, each with its own percentage.
    m_Selected[m_SelCount++] = {index, 100};
}

void SSkillDamageApplySelector::ChgSeledRecApplyP(int32_t p)
{
    // Changes only the latest selection, so it must follow the SelCurToDmg it belongs to. The
    // value is stored without clamping.
    if (m_SelCount >= 1 && m_SelCount <= MAX_ENTRIES)
        m_Selected[m_SelCount - 1].m_Value = p;
}
