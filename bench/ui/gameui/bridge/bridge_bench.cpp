// appendGeometry of 6,000 vertices into an engine that takes the records and does nothing, against
// its floor: packing the same 24-byte vertices into a preallocated array. Allocations during the
// timed loop are counted (none are expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/recording_ui_renderer.h"
#include "ui/gameui/bridge/zgui_geometry_buffer.h"
#include "ui/gameui/bridge/zgui_renderer.h"

namespace {

std::atomic<uint64_t> g_Allocations{0};

class NullEngine : public znvtest::RecordingUiRenderer {
public:
    void AddBatchRenderData(const SUiVertexRecord* record) override { benchmark::DoNotOptimize(record->nCount); }
};

std::vector<ZGUI::Vertex> Vertices(size_t n)
{
    std::vector<ZGUI::Vertex> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i].position = ZGUI::Vector3(float(i % 640), float(i / 640), 0);
        v[i].tex_coords = ZGUI::Vector2(float(i % 7) / 7, float(i % 5) / 5);
        v[i].colour_val = ZGUI::colour(1, 1, 1, 1);
        v[i].colour_val.getARGB();
    }
    return v;
}

constexpr size_t kVertices = 6000;

void BM_AppendGeometry(benchmark::State& state)
{
    NullEngine engine;
    ZGUI::SZGUIRenderer renderer(&engine);
    ZGUI::GeometryBuffer& buffer = renderer.createGeometryBuffer();
    const std::vector<ZGUI::Vertex> v = Vertices(kVertices);
    const uint64_t before = g_Allocations.load();
    for (auto _ : state) buffer.appendGeometry(v.data(), uint(v.size()), 0);
    state.counters["allocations"] = double(g_Allocations.load() - before);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_AppendGeometry);

void BM_PackIntoArray(benchmark::State& state)
{
    const std::vector<ZGUI::Vertex> v = Vertices(kVertices);
    std::vector<_SUiVertex> out(kVertices);
    for (auto _ : state) {
        for (size_t i = 0; i < kVertices; ++i) {
            const ZGUI::Vertex& in = v[i];
            _SUiVertex& o = out[i];
            o.x = in.position.d_x;
            o.y = in.position.d_y;
            o.z = in.position.d_z;
            o.color = in.colour_val.getARGB();
            o.u = in.tex_coords.d_x;
            o.v = in.tex_coords.d_y;
        }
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
