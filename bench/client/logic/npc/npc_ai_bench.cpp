// One logic tick of N characters at 20 Hz with their AI, against the same tick with the AI
// switched off (the characters' own cost, the natural floor for the AI's share), at N, 2N and 4N
// characters (256..2048). The growth runs tick the first N, 2N and 4N characters of one pool in
// turn within each iteration and report time(2N)/time(N) and time(4N)/time(N): 4 is linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "system/time.h"

namespace {

// The pool filled with characters; each AI (when on) runs a fast and a slow timer, both
// statistics and an inter-act event a second, so every phase of its step has work.
class SBenchPool {
public:
    SBenchPool(bool withAI, int count)
    {
        SSetTestMilliSecondes(1000);
        // The program's pool holds 1024; a larger one only for the 2048 runs.
        m_Ok = SCreateNpcPool(count > NPC_POOL_ELEMENTS ? count : NPC_POOL_ELEMENTS);
        SMtFLArray<SNpc>* pool = SGetNpcPool();
        if (!m_Ok || !pool)
            return;
        for (int i = 0; i < count; ++i) {
            // The last one takes the slot kept for the local player's character.
            const int index = i + 1 < count ? pool->Require() : SGetReservedNpcIndex();
            SNpc* npc = index >= 0 ? pool->Get(index) : nullptr;
            if (!npc)
                break;
            npc->Init(index, 1000 + index);
            npc->SetPos(SLogicVectorBase{1000 + index, 2000, 0});
            if (withAI) {
                SNpcAI& ai = npc->GetAI();
                ai.SetAIType(1);
                ai.SetTimer(0, 500, 1, 1);
                ai.SetTimer(1, 2000, 2, 0);
                ai.SetStscInfo(0, 1000, 5);
                ai.SetStscSwitch(0, 1);
                ai.SetStscInfo(1, 1000, 5);
                ai.SetStscSwitch(1, 1);
            }
            m_Npcs.push_back(npc);
        }
    }
    ~SBenchPool()
    {
        if (m_Ok)
            SDestroyNpcPool();
        SClearTestMilliSecondes();
    }
    bool IsReady(int count) const { return m_Ok && static_cast<int>(m_Npcs.size()) == count; }
    // Ticks the first `count` characters.
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            SNpc* npc = m_Npcs[i];
            if (m_WithEvents && (npc->GetTickCount() % 20) == 0)
                npc->GetAI().PushInterActEvent(m_Npcs[(i + 1) % count], 1, 2, 3, 4, 5);
            npc->TimeTrigger20FPS();
        }
        SAdvanceTestMilliSecondes(50);
    }
    void AIOnly(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Npcs[i]->GetAI().TimeTrigger();
        SAdvanceTestMilliSecondes(50);
    }
    bool m_WithEvents = true;

private:
    bool m_Ok = false;
    std::vector<SNpc*> m_Npcs;
};

void BM_NpcTickWithAI(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    SBenchPool pool(true, count);
    if (!pool.IsReady(count)) {
        state.SkipWithError("pool set-up failed");
        return;
    }
    for (auto _ : state)
        pool.Tick(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NpcTickWithAI)->Unit(benchmark::kMicrosecond)->RangeMultiplier(2)->Range(256, 2048);

void BM_NpcTickWithoutAI(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    SBenchPool pool(false, count);
    if (!pool.IsReady(count)) {
        state.SkipWithError("pool set-up failed");
        return;
    }
    pool.m_WithEvents = false;
    for (auto _ : state)
        pool.Tick(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NpcTickWithoutAI)->Unit(benchmark::kMicrosecond)->RangeMultiplier(2)->Range(256, 2048);

void BM_AIStepsOnly(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    SBenchPool pool(true, count);
    if (!pool.IsReady(count)) {
        state.SkipWithError("pool set-up failed");
        return;
    }
    for (auto _ : state)
        pool.AIOnly(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AIStepsOnly)->Unit(benchmark::kMicrosecond)->Arg(1024);

// N, 2N and 4N characters ticked in turn in every iteration (N = the argument); the counters
// are the time of one tick at each size and the growths to N.
void NpcTickGrowth(benchmark::State& state, bool withAI)
{
    const int n = static_cast<int>(state.range(0));
    SBenchPool pool(withAI, 4 * n);
    if (!pool.IsReady(4 * n)) {
        state.SkipWithError("pool set-up failed");
        return;
    }
    pool.m_WithEvents = withAI;
    using Clock = std::chrono::steady_clock;
    double spent[3] = {0, 0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const auto start = Clock::now();
            pool.Tick(n << k);
            spent[k] += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
    }
    const double its = static_cast<double>(state.iterations());
    state.counters["us_N"] = spent[0] / its;
    state.counters["us_2N"] = spent[1] / its;
    state.counters["us_4N"] = spent[2] / its;
    state.counters["growth_2N"] = spent[0] > 0 ? spent[1] / spent[0] : 0;
    state.counters["growth_4N"] = spent[0] > 0 ? spent[2] / spent[0] : 0;
}
void BM_NpcTickGrowthWithAI(benchmark::State& state) { NpcTickGrowth(state, true); }
void BM_NpcTickGrowthWithoutAI(benchmark::State& state) { NpcTickGrowth(state, false); }
BENCHMARK(BM_NpcTickGrowthWithAI)->Unit(benchmark::kMicrosecond)->Arg(256)->Arg(512);
BENCHMARK(BM_NpcTickGrowthWithoutAI)->Unit(benchmark::kMicrosecond)->Arg(256)->Arg(512);

}  // namespace
