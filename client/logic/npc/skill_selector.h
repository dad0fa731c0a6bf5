// The two short-lived objects a skill hands its scripts while it works out an act: one adds
// targets to the launcher's damage pre-calculation list, the other walks the list's records in
// the order of their angle from the launcher's facing and picks the records that take damage.
// Made on the stack for one script call; scripts never keep them.
#pragma once

#include <cstdint>

#include "base/logic_math.h"

class SDamagePreDataList;
class SNpc;
class SSkill;

// Script class "SSkillUserSelector". Main thread only.
class SSkillUserSelector {
public:
    SSkillUserSelector(SSkill* skill, SDamagePreDataList* list, int32_t launcher, const SLogicVectorBase& pos,
                       int32_t a, int32_t b, int32_t c)
        : m_pSkill(skill), m_pList(list), m_Launcher(launcher), m_Pos(pos), m_Values{a, b, c}
    {
    }

    // A fresh record for the character; the list refuses one on another map or past 128.
    void SelTarget(SNpc* npc);
    // Every fighter's character of the launcher's side (flag 0) or of the other side that is not
    // combat-dead; only while the launcher fights on a map.
    void SelAll(int32_t flag);

    SSkill* GetSkill() const { return m_pSkill; }
    int32_t GetLauncher() const { return m_Launcher; }
    const SLogicVectorBase& GetPos() const { return m_Pos; }
    int32_t GetValue(int32_t i) const { return i >= 0 && i < 3 ? m_Values[i] : 0; }

private:
    SSkill* m_pSkill;
    SDamagePreDataList* m_pList;
    int32_t m_Launcher;
    SLogicVectorBase m_Pos;
    int32_t m_Values[3];
};

// Script class "SSkillDamageApplySelector". Main thread only.
class SSkillDamageApplySelector {
public:
    enum { MAX_ENTRIES = 128 };
    struct SPair {
        int32_t m_Index;
        int32_t m_Value;
    };

    SSkillDamageApplySelector(SDamagePreDataList* list, int32_t launcher);

    // Orders the records by their angle from the launcher's facing; flag not 0 does nothing.
    void Sort(int32_t flag);
    SNpc* RestartIterMightDmg();
    SNpc* NextMightDmg();
    // 0 past the last record.
    int32_t GetCurSortedVal() const;
    int32_t IsCurDmged() const;
    // Appends the record at the iterator with 100 percent; ignored when 128 are selected.
    void SelCurToDmg();
    void ChgSeledRecApplyP(int32_t p);
    int32_t GetSeledCnt() const { return m_SelCount; }
    // -1 outside 0..count - 1.
    int32_t GetSeledRecIdx(int32_t i) const { return i >= 0 && i < m_SelCount ? m_Selected[i].m_Index : -1; }
    int32_t GetSeledRecApplyP(int32_t i) const { return i >= 0 && i < m_SelCount ? m_Selected[i].m_Value : -1; }

private:
    // The record index at the iterator, -1 past the held records.
    int32_t CurIndex() const;
    SNpc* CurTarget() const;

    SDamagePreDataList* m_pList;
    SPair m_Sorted[MAX_ENTRIES];
    SPair m_Selected[MAX_ENTRIES];
    int32_t m_SelCount = 0;
    int32_t m_Launcher;
    int32_t m_Iter = 0;
};
