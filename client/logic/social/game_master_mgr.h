// The SClientGameMasterMgr game logic module (categories 123).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientGameMasterMgr : public IClientLogicModule {
};
