// The SNpcSet game logic module (categories 23-73).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SNpcSet : public IClientLogicModule {
};
