// The SClientChatMgr game logic module (categories 114).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientChatMgr : public IClientLogicModule {
};
