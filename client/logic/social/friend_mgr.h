// The SClientFriendMgr game logic module (categories 117).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SClientFriendMgr : public IClientLogicModule {
};
