// The SSkillMgr game logic module (categories 74-88), with the counters behind the combat
// calculation scopes: while a calculation runs, plain edits of characters are refused, and
// while a unit acts or a precalculation runs, life reads answer the precalculated life.
#pragma once

#include <cstdint>

#include "client/core/logic_module.h"

class SCombatUnit;

// Main thread only.
class SSkillMgr : public IClientLogicModule {
public:
    bool Init() override;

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
};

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
