// The SUserFuncMgr game logic module (no server record category; user function scripts).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SUserFuncMgr : public IClientLogicModule {
};
