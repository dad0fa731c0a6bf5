// One logic tick of a full pool of 1024 characters at 20 Hz with their AI, against the same tick
// with the AI switched off (the characters' own cost, the natural floor for the AI's share).
#include <benchmark/benchmark.h>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "system/time.h"

namespace {

constexpr int kChars = 1024;

// The pool filled with characters; each AI (when on) runs a fast and a slow timer, both
// statistics and an inter-act event a second, so every phase of its step has work.
class SBenchPool {
public:
    explicit SBenchPool(bool withAI)
    {
        SSetTestMilliSecondes(1000);
        m_Ok = SCreateNpcPool();
        SMtFLArray<SNpc>* pool = SGetNpcPool();
        if (!m_Ok || !pool)
            return;
        for (int i = 0; i < kChars; ++i) {
            // The last one takes the slot kept for the local player's character.
            const int index = i + 1 < kChars ? pool->Require() : SGetReservedNpcIndex();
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
            m_Npcs[m_Count++] = npc;
        }
    }
    ~SBenchPool()
    {
        if (m_Ok)
            SDestroyNpcPool();
        SClearTestMilliSecondes();
    }
    bool IsReady() const { return m_Ok && m_Count == kChars; }
    void Tick()
    {
        for (int i = 0; i < m_Count; ++i) {
            SNpc* npc = m_Npcs[i];
            if (m_WithEvents && (npc->GetTickCount() % 20) == 0)
                npc->GetAI().PushInterActEvent(m_Npcs[(i + 1) % m_Count], 1, 2, 3, 4, 5);
            npc->TimeTrigger20FPS();
        }
        SAdvanceTestMilliSecondes(50);
    }
    void AIOnly()
    {
        for (int i = 0; i < m_Count; ++i)
            m_Npcs[i]->GetAI().TimeTrigger();
        SAdvanceTestMilliSecondes(50);
    }
    bool m_WithEvents = true;

private:
    bool m_Ok = false;
    int m_Count = 0;
    SNpc* m_Npcs[kChars] = {};
};

void BM_NpcTickWithAI(benchmark::State& state)
{
    SBenchPool pool(true);
    if (!pool.IsReady()) {
        state.SkipWithError("pool set-up failed");
        return;
    }
    for (auto _ : state)
        pool.Tick();
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_NpcTickWithAI)->Unit(benchmark::kMicrosecond);

void BM_NpcTickWithoutAI(benchmark::State& state)
{
    SBenchPool pool(false);
    if (!pool.IsReady()) {
        state.SkipWithError("pool set-up failed");
        return;
    }
    pool.m_WithEvents = false;
    for (auto _ : state)
        pool.Tick();
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_NpcTickWithoutAI)->Unit(benchmark::kMicrosecond);

void BM_AIStepsOnly(benchmark::State& state)
{
    SBenchPool pool(true);
    if (!pool.IsReady()) {
        state.SkipWithError("pool set-up failed");
        return;
    }
    for (auto _ : state)
        pool.AIOnly();
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_AIStepsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
