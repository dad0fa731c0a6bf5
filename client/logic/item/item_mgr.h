// The SItemMgr game logic module (categories 94-111).
#pragma once

#include "client/core/logic_module.h"

// Main thread only.
class SItemMgr : public IClientLogicModule {
};
