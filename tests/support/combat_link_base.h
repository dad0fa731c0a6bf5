// The bases of the tests' fakes of the fighters' links to the modules above them: no cut-scene
// moves, nothing is shown, no target slows an act; the combat world's own "none" answers.
// Installed before each test where the table has no link.
#pragma once

#include <cstdint>

#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "tests/support/logic_link_bases.h"

namespace znvtest {

class CombatUnitLinkBase : public ICombatUnitLink {
public:
    bool IsCombatMoving() override { return false; }
    void PlayCombatMovie(int32_t, SNpc*) override {}
    void PlayEffect(const char*, const SLogicVectorBase&, int32_t) override {}
    void ShowTransitionEffect(bool) override {}
    bool NeedsSlowDown(const SNpc*) override { return false; }
};

class CombatWorldBase : public ICombatWorld {};

}  // namespace znvtest

ZNV_LINK_BASE(ICombatUnitLink, CombatUnitLinkBase, pCombatUnit);
ZNV_LINK_BASE(ICombatWorld, CombatWorldBase, pCombatWorld);
