// The SClientVerifyMgr game logic module (category 129; verification).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientVerifyMgr : public IClientLogicModule {
};
