// The meadow frame (the client's scene, the hero followed by the camera) against its own GL calls
// replayed raw (bench/support/frame_replay_bench.h), and what the frame costs at each quality level.
#include <memory>

#include "bench/support/frame_replay_bench.h"
#include "engine/gles2/gles2_gl.h"
#include "engine/graphic/graphic.h"
#include "tests/support/sample_world_kit.h"

namespace {

// Counts the switches of the world's quality level. A switch remakes the engine's targets and
// programs, which a recorded frame names by their ids: replayed after it, the recording drew
// through objects that are gone, a fraction of the frame's work, and the frame seemed to cost three
// times its floor.
int g_meadowLevelSwitches = 0;

// A whole gap of the engine's clock: every frame draws. Recorded again after a level switch.
znvbench::ReplayedFrame& Meadow()
{
    znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
    static std::unique_ptr<znvbench::ReplayedFrame> f;
    static int recordedAt = -1;
    if (!f || recordedAt != g_meadowLevelSwitches) {
        f.reset();
        f = std::make_unique<znvbench::ReplayedFrame>([&w] { w.Frame(40); }, w.Error());
        recordedAt = g_meadowLevelSwitches;
    }
    return *f;
}

ZNV_FRAME_REPLAY_BENCHMARKS(Meadow);

// One meadow frame's process CPU (`frame_ms`) at quality level `level`, Mesa's rasteriser threads
// included, with the power-saving render on or off; the world's level and switch come back after.
void MeasureMeadowFrame(benchmark::State& state, int32_t level, bool savePower)
{
    znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
    if (!w.Ok()) return state.SkipWithError(w.Error().c_str());
    SGraphic* graphic = w.Graphic();
    const int32_t before = graphic->GetRenderLevel();
    graphic->SetRenderQuality(level);
    ++g_meadowLevelSwitches;
    if (savePower) graphic->EnableSavePowerRender(1);
    // A whole gap of the engine's clock, which is longer while saving power: every frame draws.
    const uint32_t gap = savePower ? 75 : 40;
    // The post targets and textures of the new level are made in the first frames after the switch.
    for (int i = 0; i < 3; ++i) w.Frame(gap);
    double cpu = 0.0;
    uint64_t drawn = 0;
    for (auto _ : state) {
        const uint64_t draws = SGLES2GetCallCounts().nDraw;
        const double t0 = znvbench::ProcessCpuSeconds();
        w.Frame(gap);
        cpu += znvbench::ProcessCpuSeconds() - t0;
        if (SGLES2GetCallCounts().nDraw != draws) ++drawn;
    }
    state.counters["frame_ms"] = cpu * 1e3 / double(state.iterations());
    state.counters["drawn"] = double(drawn) / double(state.iterations());
    state.counters["level"] = double(graphic->GetRenderLevel());
    if (savePower) graphic->EnableSavePowerRender(0);
    graphic->SetRenderQuality(before);
    for (int i = 0; i < 3; ++i) w.Frame(gap);
}

// The meadow at 1136x640 at quality level `range(0)` (0 best .. 4 cheapest): what a player who lowers
// the level saves on a software renderer. The engine's goal is a frame within 40 ms.
void BM_MeadowFrameAtLevel(benchmark::State& state) { MeasureMeadowFrame(state, int32_t(state.range(0)), false); }
BENCHMARK(BM_MeadowFrameAtLevel)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

// The same with the power-saving render ("EnableSavePowerRender"): the scene drawn at half the
// display's size in each direction into the post targets, which exist at every level then, and
// drawn up to the screen; the engine then draws at most every 75 ms.
void BM_MeadowFrameSavingPower(benchmark::State& state) { MeasureMeadowFrame(state, int32_t(state.range(0)), true); }
BENCHMARK(BM_MeadowFrameSavingPower)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

// The meadow's GL work at quality level `range(0)`, pass by pass: a frame at that level recorded and
// replayed with its work finished at each change of pass (as BM_FrameReplayPasses does at the
// world's own level), so that each pass the level keeps shows what it costs a software renderer.
void BM_MeadowPassesAtLevel(benchmark::State& state)
{
    znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
    if (!w.Ok()) return state.SkipWithError(w.Error().c_str());
    SGraphic* graphic = w.Graphic();
    const int32_t before = graphic->GetRenderLevel();
    graphic->SetRenderQuality(static_cast<int32_t>(state.range(0)));
    ++g_meadowLevelSwitches;
    for (int i = 0; i < 3; ++i) w.Frame(40);
    {
        const znvbench::ReplayedFrame f([&w] { w.Frame(40); }, w.Error());
        if (f.error.empty())
            znvbench::MeasureReplayPasses(state, f);
        else
            state.SkipWithError(f.error.c_str());
    }
    state.counters["level"] = double(graphic->GetRenderLevel());
    graphic->SetRenderQuality(before);
    for (int i = 0; i < 3; ++i) w.Frame(40);
}
BENCHMARK(BM_MeadowPassesAtLevel)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

}  // namespace
