// The SMissleSet game logic module (no server record category).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SMissleSet : public IClientLogicModule {
};
