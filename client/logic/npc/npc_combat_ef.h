// The combat effects helper of a character: it holds the combat results of its owner's casts
// until the cast's animation reaches their hit, then lands them on their targets.
#pragma once

#include <cstdint>

// One combat result as the messages hand it over: kind 3 hurt action, 4 kill (values 0..2 the
// position, 3..9 the action or death values).
struct SNpcCombatResultDesc {
    int32_t m_HitIndex = 0;
    uint32_t m_TargetId = 0;
    int32_t m_Kind = 0;
    int32_t m_Source = 0;
    int32_t m_Code = 0;
    int32_t m_SkillId = 0;
    int32_t m_Amount = 0;
    int32_t m_Values[10] = {};
    int32_t m_Split = 0;
    int32_t m_Extra = 0;
};

// Main thread only. Until casts open their result groups (the skill-cast action), the helper
// holds no group: every result is handed back to the caller, which plays it at once.
class SNpcCombatEFHelper {
public:
    void Init(int32_t owner)
    {
        m_Owner = owner;
        m_CurGroup = 0;
    }
    void Uninit() { m_Owner = -1; }
    // True when the helper took the result (held for its hit or landed); false when the caller
    // must play it now.
    bool AddCombatResult(const SNpcCombatResultDesc& /*result*/) { return m_CurGroup != 0; }
    // The current group's last reported hit (-1 without a group) and skill (0 without one).
    int32_t GetCurLastHit() const { return -1; }
    int32_t GetCurSkill() const { return 0; }
    // Drops expired groups: nothing while no group is opened.
    void Tick() {}
    int32_t GetOwner() const { return m_Owner; }

private:
    uint32_t m_CurGroup = 0;
    int32_t m_Owner = -1;
};
