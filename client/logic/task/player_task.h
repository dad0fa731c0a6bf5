// SPlayerTask: the local player's task part: the 1024 task values and the hooks other parts call
// when the player's bag changes or a task item is lost. Holds its owner's pool index.
#pragma once

#include <cstdint>

#include "client/core/derived_cfg.h"

// Told when task value 53, the extended new-role flags, of an owner changes (the player raises
// its event); null for none.
typedef void (*SNewroleFlagExHook)(int32_t owner);
void SSetNewroleFlagExHook(SNewroleFlagExHook hook);

// Main thread only, like the player.
class SPlayerTask {
public:
    enum : int32_t { TASK_VALUES = 1024, TASK_VAL_NEWROLE_EX = 53 };

    void Init(int32_t owner);
    void Reset();
    int32_t GetOwner() const { return m_Owner; }

    // Values 1..1024; others read as 0 and are never written.
    int32_t GetTaskVal(int32_t i) const { return IsValid(i) ? m_Values[i - 1] : 0; }
    uint32_t GetTaskUVal(int32_t i) const { return static_cast<uint32_t>(GetTaskVal(i)); }
    void ChgTaskVal(int32_t i, int32_t v);

    // The item list's hooks.
    void OnBagChged();
    void OnItemLost(const SItemTemplateId& id);

private:
    static bool IsValid(int32_t i) { return i >= 1 && i <= TASK_VALUES; }

    int32_t m_Owner = -1;
    int32_t m_Values[TASK_VALUES] = {};
};
