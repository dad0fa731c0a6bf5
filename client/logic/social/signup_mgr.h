// The SSignupMgr game logic module (categories 125).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SSignupMgr : public IClientLogicModule {
};
