// What the skill hits and target selectors need of the turn combat: the fighter that a
// character fights as (its own random generator, its initial position, its side). The turn
// combat sits above the characters in the layers, so the logic world installs its
// implementation here before any module runs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/logic_math.h"

// Main thread only. Characters are named by pool index.
class ISkillCombatLink {
public:
    virtual ~ISkillCombatLink() = default;

    // A draw from the fighter's own generator with bound n (SCombatUnit::CombatRand); 0 without
    // a fighter.
    virtual int32_t CombatRand(int32_t npc, int32_t n) = 0;
    // The fighter's initial position; false without a fighter.
    virtual bool GetInitPos(int32_t npc, SLogicVectorBase& out) = 0;
    // The characters of the fighters of the character's own side, or of the other side, in the
    // side's order; empty without a fighter.
    virtual void GetSideNpcs(int32_t npc, bool otherSide, std::vector<int32_t>& out) = 0;
};

// The current logic world's link; none is a wiring fault that stops the client, naming it.
ISkillCombatLink& SGetSkillCombatLink();
