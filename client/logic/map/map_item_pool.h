// The map and item subsystem's element pool: the regions of every live map (at most 64 each),
// made in the client's global data step.
#pragma once

#include "base/mempool.h"
#include "client/logic/map/logic_map.h"

enum { MAP_ITEM_POOL_ELEMENTS = 512 };

// Creates the pool with MAP_ITEM_POOL_ELEMENTS regions; false when it exists or cannot be made.
bool SCreateMapItemPool();
SMtFLArray<SMapRegion>* SGetMapItemPool();
void SDestroyMapItemPool();
