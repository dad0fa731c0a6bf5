// The meadow frame against its floor: the same frame's GL calls, recorded once and replayed raw
// on the same Mesa context (the same programs, textures, buffers and states, the same uploads and
// uniforms, the same read-back of the present). What the frame costs above its replay is the
// engine's; the replay is what llvmpipe charges for those calls, cut by the frame's pass marks.
// Every CPU column counts the whole process: Mesa rasterises on threads of its own.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/support/gl_frame_recorder.h"
#include "tests/support/sample_world_kit.h"

namespace {

// A whole gap of the engine's clock: every frame draws.
constexpr uint32_t kFrameMs = 40;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The meadow's frame, recorded once per program; empty with `error` set when it cannot be.
const znvtest::GlFrameRecording* Recorded(std::string* error)
{
    static znvtest::GlFrameRecording recording;
    static std::string why;
    static bool done = false;
    if (!done) {
        done = true;
        znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
        if (!w.Ok()) {
            why = w.Error();
        } else {
            w.Frame(kFrameMs);
            {
                znvtest::GlFrameRecorder recorder(&recording);
                w.Frame(kFrameMs);
            }
            if (!recording.Error().empty())
                why = recording.Error();
            else if (recording.Draws() == 0)
                why = "the recorded frame drew nothing";
        }
    }
    *error = why;
    return why.empty() ? &recording : nullptr;
}

void BM_MeadowFrame(benchmark::State& state)
{
    std::string error;
    if (!Recorded(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
    for (auto _ : state) w.Frame(kFrameMs);
}
BENCHMARK(BM_MeadowFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

void BM_MeadowFrameReplay(benchmark::State& state)
{
    std::string error;
    const znvtest::GlFrameRecording* recording = Recorded(&error);
    if (!recording) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) recording->Replay();
    state.counters["draws"] = double(recording->Draws());
    state.counters["calls"] = double(recording->Calls());
}
BENCHMARK(BM_MeadowFrameReplay)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

// The frame and its replay taken in turns, so that both see the same machine: the counters give
// each one's process CPU per frame and their ratio (the goal: at most 1.3).
void BM_MeadowFrameAgainstReplay(benchmark::State& state)
{
    std::string error;
    const znvtest::GlFrameRecording* recording = Recorded(&error);
    if (!recording) {
        state.SkipWithError(error.c_str());
        return;
    }
    znvtest::SampleWorldOnMesa& w = znvtest::SharedSampleWorld();
    double frame = 0.0, replay = 0.0;
    for (auto _ : state) {
        const double t0 = ProcessCpuSeconds();
        w.Frame(kFrameMs);
        const double t1 = ProcessCpuSeconds();
        recording->Replay();
        const double t2 = ProcessCpuSeconds();
        frame += t1 - t0;
        replay += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = frame * 1e3 / n;
    state.counters["replay_ms"] = replay * 1e3 / n;
    state.counters["ratio"] = replay > 0.0 ? frame / replay : 0.0;
}
BENCHMARK(BM_MeadowFrameAgainstReplay)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime();

// The replay with its GL work finished at every change of pass: each pass's share of the replay
// (percent) and its CPU per frame. The finishes cost a little parallelism; the shares are what
// the numbers are for.
void BM_MeadowReplayPasses(benchmark::State& state)
{
    std::string error;
    const znvtest::GlFrameRecording* recording = Recorded(&error);
    if (!recording) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> total(recording->Passes().size(), 0.0), once;
    for (auto _ : state) {
        recording->ReplayByPass(&once);
        for (size_t p = 0; p < once.size(); ++p) total[p] += once[p];
    }
    double sum = 0.0;
    for (double t : total) sum += t;
    const double n = double(state.iterations());
    for (size_t p = 0; p < total.size(); ++p) {
        const std::string& pass = recording->Passes()[p];
        state.counters[pass + "_pct"] = sum > 0.0 ? 100.0 * total[p] / sum : 0.0;
        state.counters[pass + "_ms"] = total[p] * 1e3 / n;
        state.counters[pass + "_draws"] = double(recording->Draws(pass));
    }
}
BENCHMARK(BM_MeadowReplayPasses)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

}  // namespace
