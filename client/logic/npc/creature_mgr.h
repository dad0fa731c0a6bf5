// The SCreatureMgr game logic module (categories 124).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SCreatureMgr : public IClientLogicModule {
};
