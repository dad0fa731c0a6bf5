/*
 * Owns the single region pool of the process; it is stored only once Init has succeeded, so the
 * getter gives either null or a ready pool.
 */
#include "client/logic/map/map_item_pool.h"

#include <memory>

#include "client/logic/map/logic_map.h"

namespace {
std::unique_ptr<SMtFLArray<SMapRegion>> g_MapItemPool;
}  // namespace

bool SCreateMapItemPool()
{
    if (g_MapItemPool)
        return false;
    auto pool = std::make_unique<SMtFLArray<SMapRegion>>();
    if (!pool->Init(MAP_ITEM_POOL_ELEMENTS))
        return false;
    g_MapItemPool = std::move(pool);
    return true;
}

SMtFLArray<SMapRegion>* SGetMapItemPool() { return g_MapItemPool.get(); }

void SDestroyMapItemPool() { g_MapItemPool.reset(); }
