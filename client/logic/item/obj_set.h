// The SObjSet game logic module (categories 112-113).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SObjSet : public IClientLogicModule {
};
