// The combat's link to the modules above it, from the current logic world's table.
#include "client/logic/combat/combat_world.h"

#include "client/core/logic_links.h"

ICombatWorld& SGetCombatWorld() { return SGetLogicLink(&SLogicWorldLinks::pCombatWorld, "combat world"); }
