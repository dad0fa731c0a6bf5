// The map and item subsystem's element pool, made in the client's global data step.
#pragma once

#include "base/mempool.h"

enum { MAP_ITEM_POOL_ELEMENTS = 512 };

// Creates the pool with MAP_ITEM_POOL_ELEMENTS elements; false when it exists or cannot be made.
bool SCreateMapItemPool();
SMtFLArrayBase* SGetMapItemPool();
void SDestroyMapItemPool();
