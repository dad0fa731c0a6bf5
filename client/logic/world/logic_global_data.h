// What the client's start phases and core need of the logic modules' pools, for the logic world's
// links.
#pragma once

struct SLogicGlobalData;

// The pools of the global data step (made and destroyed by the start phases), the NPC start table
// and the player's server time.
const SLogicGlobalData* SLogicGlobalDataHooks();
