// The sample world on Mesa's software renderer. A frame of the meadow (the client's scene, the
// hero followed by the camera); its floor, the same frame's GL calls replayed raw, is in
// frame_replay_bench.cpp. The map's load through the facade against its floor: reading the bytes
// of the files it reads.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/graphic/graphic.h"
#include "engine/world/map.h"
#include "system/thread.h"
#include "tests/support/sample_world_kit.h"
#include "tools/content/content_writer.h"

namespace {

using znvcontent::SampleWorld;

// One world for the whole program: the facade and the client scene are process singletons.
znvtest::SampleWorldOnMesa& TheWorld() { return znvtest::SharedSampleWorld(); }

void BM_SampleMapFrame(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    SGLES2ResetCallCounts();
    uint64_t frames = 0;
    for (auto _ : state) {
        w.Frame();
        ++frames;
    }
    const SGLES2CallCounts& c = SGLES2GetCallCounts();
    state.counters["draws"] = double(frames ? c.nDraw / frames : 0);
    state.counters["vertices"] = double(frames ? c.nElements / frames : 0);
}
// The CPU column counts every thread of the process: Mesa's rasterising threads do most of a frame.
BENCHMARK(BM_SampleMapFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->UseRealTime();

// Opening the map through the facade until it is loaded (its nodes placed, its navigation ready),
// drawing nothing meanwhile; the cache is emptied between runs so every run reads the files.
void BM_SampleMapLoad(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    w.Graphic()->EnableRender(0);
    for (auto _ : state) {
        state.PauseTiming();
        w.Graphic()->CloseMap(SampleWorld::kMap);
        w.Frame();
        if (SResourceCache* cache = SGetResourceCache()) cache->PurgeAll();
        state.ResumeTiming();
        if (!w.Graphic()->OpenMap(SampleWorld::kMap)) {
            state.SkipWithError("the map did not open");
            break;
        }
        SMap* map = w.Map(SampleWorld::kMap);
        for (int i = 0; map && !map->IsLoaded() && i < 100000; ++i) {
            w.Frame();
            if (!map->IsLoaded()) SSleepMs(0);
        }
    }
    w.Graphic()->SwitchMap(SampleWorld::kMap);
    w.Graphic()->EnableRender(1);
}
// The map loads on the engine's loader thread: the CPU column counts every thread of the process.
BENCHMARK(BM_SampleMapLoad)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->UseRealTime();

// Reading the same files' bytes.
void BM_SampleMapBytesFloor(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = TheWorld();
    if (!w.Ok()) {
        state.SkipWithError(w.Error().c_str());
        return;
    }
    std::string bytes;
    for (auto _ : state) {
        for (const char* ext : {".SMap", ".Nav"}) {
            FILE* f = std::fopen((std::string("Map/") + SampleWorld::kMap + ext).c_str(), "rb");
            if (!f) continue;
            char chunk[65536];
            size_t n = 0;
            bytes.clear();
            while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.append(chunk, n);
            std::fclose(f);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
BENCHMARK(BM_SampleMapBytesFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
