// appendGeometry of 6,000 vertices into an engine that takes the records and does nothing, against
// its floor: packing the same 24-byte vertices into a preallocated array. Allocations during the
// timed loop are counted (none are expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/support/ui_vertex_floor.h"
#include "tests/support/recording_ui_renderer.h"
#include "ui/gameui/bridge/zgui_geometry_buffer.h"
#include "ui/gameui/bridge/zgui_renderer.h"

namespace {

std::atomic<uint64_t> g_Allocations{0};

class NullEngine : public znvtest::RecordingUiRenderer {
public:
    void AddBatchRenderData(const SUiVertexRecord* record) override { benchmark::DoNotOptimize(record->nCount); }
};

constexpr size_t kVertices = 6000;

void BM_AppendGeometry(benchmark::State& state)
{
    NullEngine engine;
    ZGUI::SZGUIRenderer renderer(&engine);
    ZGUI::GeometryBuffer& buffer = renderer.createGeometryBuffer();
    const std::vector<ZGUI::Vertex> v = SBenchUiVertices(kVertices);
    const uint64_t before = g_Allocations.load();
    for (auto _ : state) buffer.appendGeometry(v.data(), uint(v.size()), 0);
    state.counters["allocations"] = double(g_Allocations.load() - before);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_AppendGeometry);

void BM_PackIntoArray(benchmark::State& state)
{
    const std::vector<ZGUI::Vertex> v = SBenchUiVertices(kVertices);
    std::vector<_SUiVertex> out(kVertices);
    for (auto _ : state) {
        SBenchPackUiVertices(v, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_PackIntoArray);

}  // namespace

// Every allocation of the program counts; the replacement pair keeps malloc and free together.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t n)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
