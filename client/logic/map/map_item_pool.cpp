// The map and item subsystem's element pool.
#include "client/logic/map/map_item_pool.h"

#include <memory>

namespace {
struct SMapItemPoolElem {
    int32_t m_Data[16];
};
std::unique_ptr<SMtFLArray<SMapItemPoolElem>> g_MapItemPool;
}  // namespace

bool SCreateMapItemPool() {
    if (g_MapItemPool) return false;
    auto pool = std::make_unique<SMtFLArray<SMapItemPoolElem>>();
    if (!pool->Init(MAP_ITEM_POOL_ELEMENTS)) return false;
    g_MapItemPool = std::move(pool);
    return true;
}
SMtFLArrayBase* SGetMapItemPool() { return g_MapItemPool.get(); }
void SDestroyMapItemPool() { g_MapItemPool.reset(); }
