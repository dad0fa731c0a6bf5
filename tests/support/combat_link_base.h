// The base of the tests' fakes of the fighters' link to the modules above them: no cut-scene
// moves, nothing is shown, no target slows an act. Installed before each test where no link is.
#pragma once

#include <cstdint>

#include "client/logic/combat/combat_unit.h"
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

}  // namespace znvtest

ZNV_LINK_BASE(ICombatUnitLink, CombatUnitLinkBase, SSetCombatUnitLink);
