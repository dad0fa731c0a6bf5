// What the skill hits and target selectors need of the turn combat: the fighter that a
// character fights as (its own random generator, its initial position, its side). The turn
// combat sits above the characters in the layers, so it installs its implementation here;
// without one no character has a fighter and the defaults below answer.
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
    virtual int32_t CombatRand(int32_t /*npc*/, int32_t /*n*/) { return 0; }
    // The fighter's initial position; false without a fighter.
    virtual bool GetInitPos(int32_t /*npc*/, SLogicVectorBase& /*out*/) { return false; }
    // The characters of the fighters of the character's own side, or of the other side, in the
    // side's order; empty without a fighter.
    virtual void GetSideNpcs(int32_t /*npc*/, bool /*otherSide*/, std::vector<int32_t>& out) { out.clear(); }
};

// Null uninstalls. The link must outlive its installation.
void SSetSkillCombatLink(ISkillCombatLink* link);
// Never null: the default link while none is installed.
ISkillCombatLink& SGetSkillCombatLink();
