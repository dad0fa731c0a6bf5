// SPlayerCombat: the local player's part for turn combat: two formations of eight slots holding
// the player's own character and companion creatures, the fight value they add, and the step
// request of an instance fight. A member of the player, holding its pool index. Until the player
// combat part is built, formations keep the player's own slot only.
#pragma once

#include <cstdint>

// Main thread only, like the player.
class SPlayerCombat {
public:
    enum { FORMATIONS = 2, SLOTS = 8, UNIT_PLAYER = 1, UNIT_CREATURE = 2 };

    // Slot 0 of formation 0 becomes the player's own character.
    void Init(int32_t owner);
    void Reset() { m_Owner = -1; }

    // Slot s of formation f; 0 outside 0..7 and 0..1.
    int32_t GetCombatUnitType(int32_t s, int32_t f) const;
    uint32_t GetCombatUnitID(int32_t s, int32_t f) const;
    // The fight value the creatures of formation f add; 0 for f > 1.
    int32_t CalcCombatVal(int32_t f) const;
    // "ReqProcGame" with the result, step and identity sum of the map's combat, ensured and
    // without time-out; nothing unless the player's character is on a map.
    void ReqStep();

private:
    struct SSlot {
        int32_t m_Type;
        uint32_t m_UnitId;
        int32_t m_AttendId;
        int32_t m_Pos;
    };
    int32_t m_Owner = -1;
    SSlot m_Slots[FORMATIONS][SLOTS] = {};
};
