// Pool allocation against the heap it stands in for: fixed blocks, linear pieces, pool
// elements and pooled map nodes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "base/mempool.h"
#include "base/stl_allocator.h"

namespace {

// Compares pool allocation with malloc and with std::map's default allocator. Apart from the map
// runs, an iteration takes kBatch pieces before giving any back, so the allocators work with many
// live blocks and not one block reused at once. Items are counted per piece, which makes the rates
// comparable between benchmarks.
constexpr int kBatch = 256;

void BM_FixedPoolAllocFree(benchmark::State& state) {
    SFixedMemPool pool;
    pool.Init(static_cast<int>(state.range(0)), -1);
    std::vector<void*> held(kBatch);
    for (auto _ : state) {
        for (auto& p : held) p = pool.Alloc();
        benchmark::DoNotOptimize(held.data());
        for (void* p : held) pool.Free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FixedPoolAllocFree)->Arg(24)->Arg(204);

void BM_MallocFree(benchmark::State& state) {
    std::vector<void*> held(kBatch);
    for (auto _ : state) {
        for (auto& p : held) p = std::malloc(static_cast<std::size_t>(state.range(0)));
        // Lets the pointers escape; otherwise the compiler may remove matching malloc and free
        // calls altogether.
        benchmark::DoNotOptimize(held.data());
        for (void* p : held) std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MallocFree)->Arg(24)->Arg(204);

void BM_LinearPoolStrings(benchmark::State& state) {
    SLinearMemPool pool(32768);
    for (auto _ : state) {
        // Sizes cycle from 1 to 32 bytes: i = 31 asks for 32 and i = 32 for 1 again.
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(pool.Alloc(1 + (i & 31)));
        state.PauseTiming();
        // Pieces are dropped all together, with the clock stopped, so only Alloc is measured.
        pool.FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LinearPoolStrings);

// One pool shared by all benchmark threads, as the game's object pools are.
SMtFLArrayBase& SharedElementPool() {
    // Initialising a local static is thread-safe: one thread builds the pool while others wait. It
    // is never deleted, so no thread can outlive it.
    static SMtFLArrayBase* pool = [] {
        auto* p = new SMtFLArrayBase;
        p->Init(204, 4096);
        return p;
    }();
    return *pool;
}

void BM_ElementPoolRequireRelease(benchmark::State& state) {
    SMtFLArrayBase& pool = SharedElementPool();
    std::vector<int> held(kBatch);
    for (auto _ : state) {
        for (auto& i : held) i = pool.RequireIndex();
        benchmark::DoNotOptimize(held.data());
        for (int i : held) pool.ReleaseIndex(i);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ElementPoolRequireRelease)->Threads(1)->Threads(4);

template <typename Map>
void MapChurn(benchmark::State& state) {
    for (auto _ : state) {
        Map m;
        // 1009 is prime and i stays below it, so the keys are distinct (0, 856, 703, ...) and
        // every emplace adds a node. The map dies within the iteration, so freeing the nodes is
        // timed too.
        for (int i = 0; i < kBatch; ++i) m.emplace(i * 7919 % 1009, i);
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MapPooledNodes(benchmark::State& state) {
    MapChurn<std::map<int, int, std::less<int>, STLAllocator<std::pair<const int, int>>>>(state);
}
BENCHMARK(BM_MapPooledNodes);

void BM_MapHeapNodes(benchmark::State& state) { MapChurn<std::map<int, int>>(state); }
BENCHMARK(BM_MapHeapNodes);

}  // namespace
