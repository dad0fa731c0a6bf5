// The SLeagueMgr game logic module (categories 122).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SLeagueMgr : public IClientLogicModule {
};
