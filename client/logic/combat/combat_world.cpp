// The installed link to the modules above the combat.
#include "client/logic/combat/combat_world.h"

namespace {

ICombatWorld g_NoCombatWorld;
ICombatWorld* g_CombatWorld = &g_NoCombatWorld;

}  // namespace

void SSetCombatWorld(ICombatWorld* world) { g_CombatWorld = world ? world : &g_NoCombatWorld; }

ICombatWorld& SGetCombatWorld() { return *g_CombatWorld; }
