// The SClientMailMgr game logic module (categories 118).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientMailMgr : public IClientLogicModule {
};
