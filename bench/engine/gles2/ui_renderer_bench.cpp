// The UI batch rebuild of 4800 vertices whose buffers all moved (75 buffers of 64 vertices, one
// texture) against its floor: copying the vertices once and moving each by one 4x4 transform.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/gles2/ui_renderer.h"

namespace {

// Times the UI renderer when every queued buffer has a new transform, and then the bare vertex
// arithmetic as its floor. The renderer run adds and queues all buffers once, then each pass
// changes every transform and renders again. Both runs count vertices as items, so their rates
// compare directly.
constexpr uint32_t kUiBenchBuffers = 75;
constexpr uint32_t kUiBenchVertices = kUiBenchBuffers * SUiVertexRecord::MAX_VERTICES;

void BM_UiRebuildDirtyVertices(benchmark::State& state)
{
    SUiRenderer* ui = static_cast<SUiRenderer*>(SCreateUiRendererObject());
    SUiVertexRecord record;
    memset(&record, 0, sizeof(record));
    record.nCount = SUiVertexRecord::MAX_VERTICES;
    record.nTexture = 1;
    for (uint32_t i = 0; i < SUiVertexRecord::MAX_VERTICES; ++i)
        record.Vertices[i] = _SUiVertex{float(i), float(i * 2), 0.0f, 0xFFFFFFFFu, 0.5f, 0.5f};
    for (uint32_t b = 1; b <= kUiBenchBuffers; ++b) {
        record.nBufferID = b;
        ui->AddBatchRenderData(&record);
        ui->AddRenderQueue(b);
    }
    // The first render happens untimed, so the loop measures rebuilds alone.
    ui->DoRender();
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 1.0f;
        for (uint32_t b = 1; b <= kUiBenchBuffers; ++b)
            ui->UpdateBatchRenderVerticesTransform(b, SVector3(angle, 2.0f, 0.0f), SVector3(0.0f, 0.0f, angle),
                                                   SVector3(5.0f, 5.0f, 0.0f));
        ui->DoRender();
        benchmark::DoNotOptimize(ui->GetCurrentStream().GetArray().data());
    }
    // A lost or doubled buffer would make the timing meaningless, so the stream must hold 75 * 64
    // = 4800 vertices.
    if (ui->GetCurrentStream().GetCount() != kUiBenchVertices) state.SkipWithError("wrong vertex count");
    ui->Release();
    state.SetItemsProcessed(state.iterations() * kUiBenchVertices);
}
BENCHMARK(BM_UiRebuildDirtyVertices);

void BM_UiRebuildFloorMemcpyAndTransform(benchmark::State& state)
{
    std::vector<_SUiVertex> source(kUiBenchVertices), out(kUiBenchVertices);
    for (uint32_t i = 0; i < kUiBenchVertices; ++i) source[i] = _SUiVertex{float(i), float(i * 2), 0.0f, 0xFFFFFFFFu, 0.5f, 0.5f};
    const SMatrix4 m = SUiBufferMatrix(SVector3(1.0f, 2.0f, 0.0f), SVector3(0.0f, 0.0f, 30.0f), SVector3(5.0f, 5.0f, 0.0f));
    for (auto _ : state) {
        // Starts each pass from the source again; otherwise the transform would pile up on the
        // last result.
        memcpy(out.data(), source.data(), source.size() * sizeof(_SUiVertex));
        const float* t = m.m;
        for (_SUiVertex& v : out) {
            // Copies are needed because v.x is overwritten before v.y and v.z are worked out from
            // it.
            const float x = v.x, y = v.y, z = v.z;
            // The translation sits in t[12] to t[14]: vertex 0, at the origin, lands exactly
            // there.
            v.x = x * t[0] + y * t[4] + z * t[8] + t[12];
            v.y = x * t[1] + y * t[5] + z * t[9] + t[13];
            v.z = x * t[2] + y * t[6] + z * t[10] + t[14];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kUiBenchVertices);
}
BENCHMARK(BM_UiRebuildFloorMemcpyAndTransform);

}  // namespace
