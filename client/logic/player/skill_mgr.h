// The SSkillMgr game logic module (categories 74-88): the skill pool's front, a ring of 32
// descriptive skills, the script-visible skill queries, and the counters behind the combat
// calculation scopes: while a calculation runs, plain edits of characters are refused, and
// while a unit acts or a precalculation runs, life reads answer the precalculated life.
#pragma once

#include <cstdint>
#include <string>

#include "client/core/logic_module.h"
#include "client/logic/player/def_player_rwder.h"
#include "client/logic/player/skill.h"

class SCombatUnit;

// Main thread only.
class SSkillMgr : public IClientLogicModule {
public:
    enum { DESC_RING = 32 };

    // Registers the module as "SkillMgr" in the environment "Client" (when there is one) and
    // clears the ring cursor and the combat scopes.
    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    // Every record is checked against the fields its category reads; a short one is refused
    // with one log line.
    // Records 74..88, decoded by their layouts (category 85 also by its sub-id's).
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;

    // A pooled skill initialised with the id and state; null for a state above 2, an id of 0
    // or below, an id past the template table or a full pool.
    static SSkill* CreateSkill(int32_t id, int32_t state);
    // Back to the pool; null is ignored.
    static void DestorySkill(SSkill* skill);

    // The next ring slot initialised as the id at its template level (state 2, no owner); null
    // without the template row. Valid until 32 further descriptive skills were handed out.
    SSkill* GetDescSkill(int32_t id);
    SSkill* GetClientDsplySkill(int32_t id, int32_t level, bool copy);
    SSkill* GetClientDsplyOrgLvSkill(int32_t id, int32_t level);
    int32_t GetClientDsplySkillOrgLv(int32_t id);
    int32_t GetClientDsplySkillLv(int32_t id);
    int32_t GetSkillLearnExp(int32_t id);
    int32_t GetSkillLearnLv(int32_t id);
    int32_t GetSkillLearnMoney(int32_t id);
    int32_t GetSkillLearnProfeciency(int32_t id);
    int32_t GetSkillInitStatus(int32_t id);
    bool IsSameSubSkill(int32_t a, int32_t b) const { return a == b; }
    static bool IsCate(int32_t id, int32_t cate);
    static bool IsCreatureSkill(int32_t id);
    static bool IsShortcutSkill(int32_t id);
    static bool NeedPressCast(int32_t id);
    static int32_t GetSkillLearnType(int32_t id);
    static int32_t GetMainSeriesLearnType(int32_t series);
    static bool MatchLearnSeries(int32_t series, int32_t type) { return type == GetMainSeriesLearnType(series); }
    static bool MatchLearnSkill(int32_t id, int32_t type) { return type == GetSkillLearnType(id); }
    int32_t GetSkillUplimitEnhanceExp(int32_t, int32_t) const { return 0; }
    void ReplayCacheCombat() {}
    void ModifySkillDmgParam(const char* motion, const char* action, int32_t hit, int32_t value, float timeA,
                             float timeB);
    // Code 0..20 of the cast-failure table as a system message (string 0 shows an empty text).
    static void ShowCastFailed(int32_t code);
    // "OnSkillEvent.CastFailed" with the code.
    static void OnCastFailed(int32_t code);
    static int32_t GetCastFailedStringId(int32_t code);
    int32_t GetRingCursor() const { return m_RingCursor; }
    // The module's own reward record, which scripts fill and read.
    SDefPlayerRwder& GetRwdCache() { return m_RwdCache; }

    // The tooltip text a tooltip user function built last.
    static std::string& TipText();

    static int32_t GetCalcCounter() { return s_CalcCounter; }
    static int32_t GetPrecalcCounter() { return s_PrecalcCounter; }
    static SCombatUnit* GetActingUnit() { return s_ActingUnit; }
    // A combat calculation is open: plain edits are refused.
    static bool IsCombatCalc() { return s_CalcCounter > 0; }
    // Life reads answer the precalculated life.
    static bool UsePrecalcLife() { return s_ActingUnit != nullptr || s_PrecalcCounter > 0; }
    // Clears the acting unit and both counters (the module's Init).
    static void ResetCombatScopes();

private:
    friend class SCombatCalcGuard;
    friend class SCombatPrecalcGuard;
    friend class SCombatActingScope;
    static int32_t s_CalcCounter;
    static int32_t s_PrecalcCounter;
    static SCombatUnit* s_ActingUnit;

    void OnSkillList(const SRecordValues& v);
    void OnCastResult(const SRecordValues& v);
    void OnSkillValues(const SRecordValues& v);
    void OnSkillPoints(const SRecordValues& v);
    void OnFormationSlots(const SRecordValues& v);

    SSkill m_DescRing[DESC_RING];
    int32_t m_RingCursor = 0;
    SDefPlayerRwder m_RwdCache;
};

// The turn-combat records of category 85 by their sub-ids.
const SRecordSchema& SGetCombatRecordSchema();
// The skill module's records (categories 74 to 88), the missile records among them.
const SRecordSchema& SGetSkillRecordSchema();

class SCombatCalcGuard {
public:
    SCombatCalcGuard() { ++SSkillMgr::s_CalcCounter; }
    ~SCombatCalcGuard() { --SSkillMgr::s_CalcCounter; }
    SCombatCalcGuard(const SCombatCalcGuard&) = delete;
    SCombatCalcGuard& operator=(const SCombatCalcGuard&) = delete;
};

class SCombatPrecalcGuard {
public:
    SCombatPrecalcGuard() { ++SSkillMgr::s_PrecalcCounter; }
    ~SCombatPrecalcGuard() { --SSkillMgr::s_PrecalcCounter; }
    SCombatPrecalcGuard(const SCombatPrecalcGuard&) = delete;
    SCombatPrecalcGuard& operator=(const SCombatPrecalcGuard&) = delete;
};

class SCombatActingScope {
public:
    explicit SCombatActingScope(SCombatUnit* unit) { SSkillMgr::s_ActingUnit = unit; }
    ~SCombatActingScope() { SSkillMgr::s_ActingUnit = nullptr; }
    SCombatActingScope(const SCombatActingScope&) = delete;
    SCombatActingScope& operator=(const SCombatActingScope&) = delete;
};
