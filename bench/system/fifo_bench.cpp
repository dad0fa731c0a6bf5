// Ring write + read of one record against a plain memcpy of the same bytes into a window that
// moves through as many bytes as the ring holds, so both touch the same amount of memory.
#include "system/fifo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kRingSize = 524288;
constexpr uint32_t kMaxRecord = 12288;

void BM_FifoWriteRead(benchmark::State& state) {
    const uint32_t len = static_cast<uint32_t>(state.range(0));
    SFifo fifo;
    if (!fifo.Create(kRingSize, kMaxRecord)) {
        state.SkipWithError("ring not created");
        return;
    }
    std::vector<char> payload(len, 'a');
    for (auto _ : state) {
        fifo.Write(payload.data(), len);
        uint32_t got = 0;
        char* p = fifo.Read(got);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * len);
}

void BM_MemcpyWindow(benchmark::State& state) {
    const size_t len = static_cast<size_t>(state.range(0));
    const size_t window = kRingSize - kMaxRecord - 4;
    std::vector<char> src(len, 'a');
    std::vector<char> dst(window + len);
    size_t pos = 0;
    for (auto _ : state) {
        memcpy(dst.data() + pos, src.data(), len);
        benchmark::DoNotOptimize(dst.data() + pos);
        benchmark::ClobberMemory();
        pos += len;
        if (pos >= window) pos = 0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(len));
}

}  // namespace

BENCHMARK(BM_FifoWriteRead)->Arg(64)->Arg(4096);
BENCHMARK(BM_MemcpyWindow)->Arg(64)->Arg(4096);
