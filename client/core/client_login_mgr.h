// The SClientLoginMgr game logic module (category 3; the login road).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientLoginMgr : public IClientLogicModule {
};
