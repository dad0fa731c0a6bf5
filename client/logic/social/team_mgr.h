// The SClientTeamMgr game logic module (categories 116).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientTeamMgr : public IClientLogicModule {
};
