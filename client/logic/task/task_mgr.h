// The STaskMgr game logic module (categories 115).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class STaskMgr : public IClientLogicModule {
};
