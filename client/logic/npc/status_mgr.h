// The SStatusMgr game logic module (categories 89-93).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SStatusMgr : public IClientLogicModule {
};
