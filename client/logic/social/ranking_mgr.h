// The SClientRankingMgr game logic module (categories 120).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientRankingMgr : public IClientLogicModule {
};
