// The SClientPlayerCtrMgr game logic module (no server record category).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientPlayerCtrMgr : public IClientLogicModule {
};
