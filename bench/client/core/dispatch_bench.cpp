// Dispatch of small server records (length check, category routing, a module) against the plain
// ring read loop that brings them in.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/core/client_communication.h"
#include "client/core/logic_world.h"
#include "system/fifo.h"

namespace {

constexpr int kRecords = 1024;

class SSumModule : public IClientLogicModule {
public:
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override { m_Sum += data[length - 1]; }
    uint64_t m_Sum = 0;
};

// A ring filled with kRecords records of the given categories and sizes, refilled per pass.
void Fill(SFifo& fifo, const std::vector<std::vector<uint8_t>>& recs)
{
    for (int i = 0; i < kRecords; ++i) {
        const auto& r = recs[static_cast<size_t>(i) % recs.size()];
        fifo.Write(r.data(), static_cast<uint32_t>(r.size()));
    }
}

std::vector<std::vector<uint8_t>> SmallRecords()
{
    std::vector<uint8_t> fixed(60, 1);  // category 4: exactly 60 bytes
    fixed[0] = 4;
    std::vector<uint8_t> open(16, 2);  // category 200: any length
    open[0] = 200;
    return {fixed, open};
}

void BM_RingReadOnly(benchmark::State& state)
{
    SFifo fifo;
    if (!fifo.Create(1 << 20, 12288)) {
        state.SkipWithError("ring create failed");
        return;
    }
    const auto recs = SmallRecords();
    uint64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(fifo, recs);
        state.ResumeTiming();
        uint32_t len = 0;
        while (const char* p = fifo.Read(len))
            sum += static_cast<uint8_t>(p[len - 1]);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RingReadOnly);

void BM_RingReadAndDispatch(benchmark::State& state)
{
    SSetRecordLengthAny(131, 255);
    SFifo fifo;
    if (!fifo.Create(1 << 20, 12288)) {
        state.SkipWithError("ring create failed");
        return;
    }
    SLogicWorldLinks links;  // the module measured reaches no link
    SClientLogicWorld world{links, SClientLogicWorld::SNoModules{}};
    SSumModule mod;
    world.Register(&mod, 4, 4);
    world.Register(&mod, 200, 200);
    SClientCommunication comm;
    SClientCommContext ctx;
    ctx.m_pWorld = &world;
    comm.SetContext(ctx);
    const auto recs = SmallRecords();
    for (auto _ : state) {
        state.PauseTiming();
        Fill(fifo, recs);
        state.ResumeTiming();
        uint32_t len = 0;
        while (const char* p = fifo.Read(len))
            comm.Dispatch(reinterpret_cast<const uint8_t*>(p), len);
    }
    benchmark::DoNotOptimize(mod.m_Sum);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RingReadAndDispatch);

}  // namespace
