// The test combat of the developer check of the combat data: made on the client map's manager
// from the map's first instance fight, with the local player's fighting character on side 1, and
// taken down again with everything its making changed put back.
#pragma once

class SNpc;

// Main thread only. The fighting character, or null when no test combat could be made (no
// client map, player or instance fight, or a fight running on the map); End is called either way.
SNpc* SBeginCheckCombat();
void SEndCheckCombat();
