// The SClientAuctionMgr game logic module (categories 119).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientAuctionMgr : public IClientLogicModule {
};
