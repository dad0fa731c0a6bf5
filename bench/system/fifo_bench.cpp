// Ring write + read of one record against a plain memcpy of the same bytes.
#include "system/fifo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_FifoWriteRead(benchmark::State& state) {
    const uint32_t len = static_cast<uint32_t>(state.range(0));
    SFifo fifo;
    if (!fifo.Create(524288, 12288)) {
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

void BM_Memcpy(benchmark::State& state) {
    const size_t len = static_cast<size_t>(state.range(0));
    std::vector<char> src(len, 'a');
    std::vector<char> dst(len);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), len);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(len));
}

}  // namespace

BENCHMARK(BM_FifoWriteRead)->Arg(64)->Arg(4096);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(4096);
