// The SClientIBShop game logic module (categories 121).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientIBShop : public IClientLogicModule {
};
