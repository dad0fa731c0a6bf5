// Command ring throughput: 64-byte commands from a producer thread to a consumer thread, against
// a mutex-guarded memcpy queue of the same records.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/graphic/thread_param_data.h"

namespace {

constexpr int kRecord = 64;
constexpr int kBatch = 4096;

void BM_RingWriteRead64(benchmark::State& state)
{
    SThreadParamData ring;
    ring.Create(4194304, 131104);
    char rec[kRecord] = {1};
    for (auto _ : state) {
        std::atomic<int> consumed{0};
        std::thread consumer([&] {
            uint32_t len = 0;
            char sink[kRecord];
            while (consumed.load(std::memory_order_relaxed) < kBatch) {
                if (const void* p = ring.Read(&len)) {
                    memcpy(sink, p, len);
                    benchmark::DoNotOptimize(sink);
                    consumed.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
        for (int i = 0; i < kBatch; ++i) ring.Write(rec, kRecord, 0, "Bench");
        consumer.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kRecord);
}
BENCHMARK(BM_RingWriteRead64)->UseRealTime();

// Lower bound: the same hand-over as one locked memcpy in and one out of a flat array.
void BM_LockedMemcpy64(benchmark::State& state)
{
    std::vector<char> buffer(static_cast<size_t>(kBatch) * kRecord);
    std::mutex lock;
    char rec[kRecord] = {1};
    for (auto _ : state) {
        std::atomic<int> written{0};
        std::thread consumer([&] {
            char sink[kRecord];
            for (int i = 0; i < kBatch; ++i) {
                while (written.load(std::memory_order_acquire) <= i) {
                }
                std::lock_guard<std::mutex> g(lock);
                memcpy(sink, &buffer[static_cast<size_t>(i) * kRecord], kRecord);
                benchmark::DoNotOptimize(sink);
            }
        });
        for (int i = 0; i < kBatch; ++i) {
            {
                std::lock_guard<std::mutex> g(lock);
                memcpy(&buffer[static_cast<size_t>(i) * kRecord], rec, kRecord);
            }
            written.store(i + 1, std::memory_order_release);
        }
        consumer.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * kRecord);
}
BENCHMARK(BM_LockedMemcpy64)->UseRealTime();

}  // namespace
