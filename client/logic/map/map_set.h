// The SMapSet game logic module (categories 127).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SMapSet : public IClientLogicModule {
};
