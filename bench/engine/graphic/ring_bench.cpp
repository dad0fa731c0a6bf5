// Command ring throughput: 64-byte commands from a producer thread to a consumer thread, against
// a mutex-guarded memcpy queue of the same records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/support/thread_time.h"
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

double NowMicros()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double>& v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The two hand-overs above in turn with one consumer thread that lives for the whole run, so that
// neither pays a thread start and both see the same machine; the counter "ratio" is the ring's
// median batch time over the locked memcpy window's (medians: a batch during which the machine
// took a thread away does not weigh). Odd rounds drain the ring, even rounds the window.
void BM_RingWriteRead64Interleaved(benchmark::State& state)
{
    SThreadParamData ring;
    ring.Create(4194304, 131104);
    std::vector<char> window(static_cast<size_t>(kBatch) * kRecord);
    std::mutex lock;
    std::atomic<int> written{0};
    std::atomic<int> round{0}, finished{0};
    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        char sink[kRecord];
        int seen = 0;
        for (;;) {
            int r = 0;
            while ((r = round.load(std::memory_order_acquire)) == seen)
                if (stop.load(std::memory_order_relaxed)) return;
            seen = r;
            if (r % 2) {
                uint32_t len = 0;
                for (int i = 0; i < kBatch;) {
                    if (const void* p = ring.Read(&len)) {
                        memcpy(sink, p, len);
                        benchmark::DoNotOptimize(sink);
                        ++i;
                    }
                }
            } else {
                for (int i = 0; i < kBatch; ++i) {
                    while (written.load(std::memory_order_acquire) <= i) {
                    }
                    std::lock_guard<std::mutex> g(lock);
                    memcpy(sink, &window[static_cast<size_t>(i) * kRecord], kRecord);
                    benchmark::DoNotOptimize(sink);
                }
            }
            finished.store(r, std::memory_order_release);
        }
    });
    char rec[kRecord] = {1};
    std::vector<double> spent[2];
    int r = 0;
    for (auto _ : state) {
        double start = NowMicros();
        round.store(++r, std::memory_order_release);
        for (int i = 0; i < kBatch; ++i) ring.Write(rec, kRecord, 0, "Bench");
        while (finished.load(std::memory_order_acquire) != r) {
        }
        spent[0].push_back(NowMicros() - start);

        written.store(0, std::memory_order_relaxed);
        start = NowMicros();
        round.store(++r, std::memory_order_release);
        for (int i = 0; i < kBatch; ++i) {
            {
                std::lock_guard<std::mutex> g(lock);
                memcpy(&window[static_cast<size_t>(i) * kRecord], rec, kRecord);
            }
            written.store(i + 1, std::memory_order_release);
        }
        while (finished.load(std::memory_order_acquire) != r) {
        }
        spent[1].push_back(NowMicros() - start);
    }
    stop.store(true, std::memory_order_relaxed);
    consumer.join();
    const double bound = Median(spent[1]);
    state.counters["ratio"] = bound > 0 ? Median(spent[0]) / bound : 0;
    state.SetItemsProcessed(state.iterations() * kBatch * 2);
}
BENCHMARK(BM_RingWriteRead64Interleaved)->UseRealTime();

// The same two hand-overs on one thread, a batch written and then read back, timed by the thread's
// CPU time: the work of each side without the scheduling of a second thread, which on a loaded
// machine swamps the two-thread runs. The counter "ratio" is the ring's time over the window's.
void BM_RingWriteRead64InterleavedOneThread(benchmark::State& state)
{
    SThreadParamData ring;
    ring.Create(4194304, 131104);
    std::vector<char> window(static_cast<size_t>(kBatch) * kRecord);
    std::mutex lock;
    std::atomic<int> written{0};
    char rec[kRecord] = {1};
    char sink[kRecord];
    double spent[2] = {0, 0};
    for (auto _ : state) {
        double start = SBenchThreadMicros();
        for (int i = 0; i < kBatch; ++i) ring.Write(rec, kRecord, 0, "Bench");
        uint32_t len = 0;
        for (int i = 0; i < kBatch; ++i) {
            if (const void* p = ring.Read(&len)) {
                memcpy(sink, p, len);
                benchmark::DoNotOptimize(sink);
            }
        }
        spent[0] += SBenchThreadMicros() - start;

        written.store(0, std::memory_order_relaxed);
        start = SBenchThreadMicros();
        for (int i = 0; i < kBatch; ++i) {
            {
                std::lock_guard<std::mutex> g(lock);
                memcpy(&window[static_cast<size_t>(i) * kRecord], rec, kRecord);
            }
            written.store(i + 1, std::memory_order_release);
        }
        for (int i = 0; i < kBatch; ++i) {
            while (written.load(std::memory_order_acquire) <= i) {
            }
            std::lock_guard<std::mutex> g(lock);
            memcpy(sink, &window[static_cast<size_t>(i) * kRecord], kRecord);
            benchmark::DoNotOptimize(sink);
        }
        spent[1] += SBenchThreadMicros() - start;
    }
    state.counters["ratio"] = spent[1] > 0 ? spent[0] / spent[1] : 0;
    state.SetItemsProcessed(state.iterations() * kBatch * 2);
}
BENCHMARK(BM_RingWriteRead64InterleavedOneThread);

}  // namespace
