// A character's skills: the held skills by id, the local player's skill points, five groups of
// six shortcut slots and the main-series iteration of the skill screens. Script events go to
// "OnSkillEvent" and only for the client's own player.
#pragma once

#include <cstdint>
#include <map>

#include "client/logic/player/skill.h"

// Category 74: the category byte, points, reset count, capture result and the slot grid.
enum : uint32_t { SKILL_LIST_MSG_HEADER = 69, SKILL_LIST_MSG_ENTRY = 9 };

// Main thread only.
class SRecordValues;

class SNpcSkillList {
public:
    enum { GROUPS = 5, SLOTS = 6, MAX_SKILLS = 256, MAX_LEVEL = 120 };

    SNpcSkillList() = default;
    ~SNpcSkillList() { Clear(); }
    SNpcSkillList(const SNpcSkillList&) = delete;
    SNpcSkillList& operator=(const SNpcSkillList&) = delete;

    void Init(int32_t owner);
    // Returns every held skill to the pool.
    void Clear();
    int32_t GetOwner() const { return m_Owner; }

    // Null for ids outside 1..4000 or not held.
    SSkill* FindSkill(int32_t id) const;
    // Without the range check.
    SSkill* FindSameSubSkill(int32_t id) const;
    int32_t GetSkillCount() const { return static_cast<int32_t>(m_Skills.size()); }
    // Creates the skill (state, level) when fewer than 256 are held; true when created.
    bool AddSkill(int32_t id, int32_t state, int32_t level);
    bool ProcessAddSkill(int32_t id, int32_t state, int32_t level) { return AddSkill(id, state, level); }
    void RemoveSkill(int32_t id);
    void ProcessRemoveSkill(int32_t id) { RemoveSkill(id); }
    void ProcessSkillLevelUp(int32_t id);
    // The held skill's cast check; 1 when it is not held. outSkill may be null.
    int32_t CanCastSkill(int32_t id, int32_t x, int32_t y, int32_t z, int32_t flags, SSkillCastOut* out,
                         SSkill** outSkill);
    // Creates a held skill (pool, owner, added hook); null when held already or the pool refuses.
    SSkill* NewSkill(int32_t id, int32_t state);
    // The hooks of a skill that became usable or stopped being usable.
    void OnSkillAdded(SSkill* skill);
    void OnSkillRemoved(SSkill* skill);
    void SetSkillLevel(SSkill* skill, int32_t level);

    int32_t GetSkillPoint() const { return m_SkillPoints; }
    // Category 88: stores the points and raises "SkillPointChged".
    void SetSkillPoints(int32_t points);
    bool ModSkillPoint(int32_t d);
    int32_t GetBasicSkillId() const { return m_BasicSkill; }
    int32_t GetCapSkillId() const { return m_CapSkill; }
    int32_t GetCapResult() const { return m_CapResult; }
    int32_t GetResetCount() const { return m_ResetCount; }

    int32_t GetResetCost() const;
    bool ReqResetPoints();
    void DoResetPoints(bool check);
    bool ChkLevelUpCond(int32_t id) const;
    int32_t GetAveMaxLv(int32_t id) const;
    bool CanLevelUpSkill(int32_t id) const;
    bool LevelUpSkill(int32_t id, int32_t value);
    bool SendReqSkillLevelUp(int32_t id, int32_t value);
    bool ReqRmvSkill(int32_t id);
    bool ReqChgUsingSkill(int32_t group, int32_t slot, int32_t id, int32_t oldSlot);
    // Slot -1 and old slot -1 mean none; a given old slot is cleared, or swapped with the slot.
    void DoChgUsingSkill(int32_t group, int32_t slot, int32_t id, int32_t oldSlot);
    int32_t GetUsingSkillId(int32_t group, int32_t slot) const;
    bool IsSkillPassiveUsing(int32_t id) const;
    void RefreshSkillPassive(SSkill* skill);
    void OnCombatPrepare();
    void AddSkillToGroup(int32_t group, int32_t id, int32_t level);
    int32_t GetTotalCombatVal() const;
    int32_t GetCapSkillLv() const;
    void AcptCapSkill();
    void OnCapRandResult(int32_t v) { m_CapResult = v; }
    SSkill* FindSkillByDefFunc(int32_t type) const;
    SSkill* BeginInterator();
    SSkill* NextInterator();
    // Calls f(skill) for every held skill by ascending id; f must not change the list.
    template <class F>
    void ForEachSkill(F f) const
    {
        for (const auto& kv : m_Skills)
            f(*kv.second);
    }

    int32_t GetMainSeriesNum() const;
    int32_t GetMainSeriesId(int32_t i) const;
    int32_t GetMainSeriesSkillCnt(int32_t series) const;
    int32_t GetMainSeriesSkill(int32_t series, int32_t i) const;
    const char* GetMainSeriesName(int32_t series) const;
    const char* GetMainSeriesIcon(int32_t series) const;
    void BeginInteratorMainSeries(int32_t series, int32_t count);
    SSkill* NextInteratorMainSeries();

    void OpenLearnSkill(int32_t a, int32_t b, int32_t c, int32_t d);
    bool IsCurCanLearn(int32_t id) const;
    bool ModEnhance(int32_t id, int32_t) const { return FindSkill(id) != nullptr; }
    bool ModDehance(int32_t id, int32_t) const { return FindSkill(id) != nullptr; }
    bool CanEnergyLearn() const { return false; }
    void ModExtraCastTimeScale(int32_t, int32_t) {}
    void ModExtraContiLimitTime(int32_t, int32_t) {}
    void ModExtraAtkWidth(int32_t id, int32_t v);
    void ModExtraAtkRadius(int32_t id, int32_t v);
    void ModExtraAtkAngle(int32_t id, int32_t degrees);
    void ModExtraFlags(int32_t id, int32_t bits, bool on);
    void ModTriggerFlag(int32_t id, int32_t index, bool on);
    void ModExtraMinistun(int32_t id, int32_t delta) { ModScriptExtra(id, SKILL_XV_MINISTUN, delta); }
    void ModExtraMinistunRist(int32_t id, int32_t delta) { ModScriptExtra(id, SKILL_XV_MINISTUN_RIST, delta); }
    void ModExtraAtkMinistumTime(int32_t id, int32_t delta) { ModScriptExtra(id, SKILL_XV_MINISTUN_TIME, delta); }
    void ModExtraAtkHurtDist(int32_t id, int32_t delta) { ModScriptExtra(id, SKILL_XV_HURT_DIST, delta); }
    void ModExtraAtkHurtAway(int32_t id, int32_t a, int32_t b, int32_t c, int32_t d);

    // Category 74 after its header: the points, reset count and capture result, the entries
    // (9 bytes each: id, level, state, unused, remaining cooldown ms) and the 5 x 6 slot grid.
    // The caller has checked that the record holds the header and grid.
    void ApplySkillListMsg(const SRecordValues& v);
    // Category 76: the server values of a held skill; false when the skill is not held.
    bool ApplySkillValuesMsg(const SRecordValues& v);

private:
    // Script-kept extra value i of the skill of id's sub-series.
    void ModScriptExtra(int32_t id, int32_t i, int32_t delta);
    bool IsClientPlayer() const;
    void DetachPassive(SSkill* skill);
    void ApplyPassiveInCombat(SSkill* skill);

    std::map<uint32_t, SSkill*> m_Skills;
    std::map<uint32_t, SSkill*>::iterator m_Iter = m_Skills.end();
    int32_t m_Owner = 0;
    int32_t m_SkillPoints = 0;
    int32_t m_BasicSkill = 0;
    int32_t m_CapSkill = 0;
    int32_t m_CapResult = 0;
    int32_t m_Slots[GROUPS][SLOTS] = {};
    int32_t m_ResetCount = 0;
    int32_t m_SeriesCursor = 0;
    int32_t m_SeriesId = 0;
};
