// The test combat of the developer check of the combat data: made on the client map's manager
// from one of the map's instance fights, with the local player's fighting character on side 1, and
// taken down again with everything its making changed put back.
#pragma once

#include <cstdint>

class SNpc;

// Main thread only. The fighting character, or null when no test combat could be made (no
// client map, player or instance fight of that id, or a fight running on the map); End is
// called either way.
SNpc* SBeginCheckCombat(uint32_t fightId);
void SEndCheckCombat();
