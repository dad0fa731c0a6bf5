// Pooled allocation for container nodes: the size-class pools behind SNedPoolingPolicy.
#include "base/stl_allocator.h"

#include <cstdlib>
#include <mutex>

#include "base/mempool.h"

namespace {

// Serves small blocks from per-size pools and larger ones from malloc. The byte count alone picks
// the route, on release as on allocation, so both calls must pass the same count. Each pool is
// used only under its own class lock.
constexpr std::size_t kClassStep = 16;
constexpr std::size_t kClassCount = SNedPoolingPolicy::MAX_POOLED / kClassStep;
static_assert(kClassStep % SMEMPOOL_ALIGN == 0 || SMEMPOOL_ALIGN % kClassStep == 0, "size classes keep alignment");

struct SizeClass {
    std::mutex lock;
    SFixedMemPool pool;
};

struct NodePools {
    SizeClass classes[kClassCount];
    NodePools() {
        for (std::size_t i = 0; i < kClassCount; ++i) classes[i].pool.Init(static_cast<int>((i + 1) * kClassStep), -1);
    }
};

// Never destroyed: containers with static storage may release nodes after every other
// static object is gone.
NodePools& Pools() {
    static NodePools* pools = new NodePools;
    return *pools;
}

// Counts 1 to 16 give class 0, 17 gives 1 and 256 gives 15, the last. Zero is handled apart
// because count - 1 would wrap.
std::size_t ClassOf(std::size_t count) { return count == 0 ? 0 : (count - 1) / kClassStep; }

}  // namespace

void* SNedPoolingPolicy::AllocateBytes(std::size_t count) {
    if (count > MAX_POOLED) return std::malloc(count);
    SizeClass& c = Pools().classes[ClassOf(count)];
    std::lock_guard<std::mutex> hold(c.lock);
    return c.pool.Alloc();
}

void SNedPoolingPolicy::DeallocateBytes(void* ptr, std::size_t count) {
    if (!ptr) return;
    if (count > MAX_POOLED) {
        std::free(ptr);
        return;
    }
    SizeClass& c = Pools().classes[ClassOf(count)];
    std::lock_guard<std::mutex> hold(c.lock);
    c.pool.Free(ptr);
}
