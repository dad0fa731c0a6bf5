// A frame against its floor: the same frame's GL calls, recorded once and replayed raw on the same
// Mesa context (the same programs, textures, buffers and states, the same uploads and uniforms, the
// same read-back of the present). What the frame costs above its replay is the engine's; the
// replay is what llvmpipe charges for those calls, cut by the frame's pass marks. The bodies here
// serve every bench program that registers a frame (BENCHMARK_CAPTURE with its subject); the
// program must link znv_test_gl_recorder. Every CPU column counts the whole process: Mesa
// rasterises on threads of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gl_frame_recorder.h"

namespace znvbench {

// A frame to measure, recorded as it is made: `frame` runs one engine frame that draws; an
// `error` (the frame's world did not open) leaves it unrecorded, and so does a frame that cannot
// be replayed.
struct ReplayedFrame {
    ReplayedFrame(std::function<void()> run, std::string why) : frame(std::move(run)), error(std::move(why))
    {
        if (!error.empty()) return;
        frame();
        {
            znvtest::GlFrameRecorder recorder(&recording);
            frame();
        }
        if (!recording.Error().empty())
            error = recording.Error();
        else if (recording.Draws() == 0)
            error = "the recorded frame drew nothing";
    }

    std::function<void()> frame;
    std::string error;
    znvtest::GlFrameRecording recording;
};

using ReplayedFrameFun = ReplayedFrame& (*)();

inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline void BM_Frame(benchmark::State& state, ReplayedFrameFun subject)
{
    ReplayedFrame& f = subject();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    for (auto _ : state) f.frame();
}

inline void BM_FrameReplay(benchmark::State& state, ReplayedFrameFun subject)
{
    ReplayedFrame& f = subject();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    for (auto _ : state) f.recording.Replay();
    state.counters["draws"] = double(f.recording.Draws());
    state.counters["calls"] = double(f.recording.Calls());
    state.counters["made"] = double(f.recording.Made());
}

// The frame and its replay taken in turns, so that both see the same machine: the counters give
// each one's process CPU per frame and their ratio (the goal: at most 1.3).
inline void BM_FrameAgainstReplay(benchmark::State& state, ReplayedFrameFun subject)
{
    ReplayedFrame& f = subject();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    double frame = 0.0, replay = 0.0;
    for (auto _ : state) {
        const double t0 = ProcessCpuSeconds();
        f.frame();
        const double t1 = ProcessCpuSeconds();
        f.recording.Replay();
        const double t2 = ProcessCpuSeconds();
        frame += t1 - t0;
        replay += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = frame * 1e3 / n;
    state.counters["replay_ms"] = replay * 1e3 / n;
    state.counters["ratio"] = replay > 0.0 ? frame / replay : 0.0;
}

// The replay with its GL work finished at every change of pass: each pass's share of the replay
// (percent), its CPU per frame and its draws. The finishes cost a little of the rasterisers'
// overlap; the shares are what the numbers are for.
inline void MeasureReplayPasses(benchmark::State& state, const ReplayedFrame& f)
{
    const std::vector<std::string>& passes = f.recording.Passes();
    std::vector<double> total(passes.size(), 0.0), once;
    for (auto _ : state) {
        f.recording.ReplayByPass(&once);
        for (size_t p = 0; p < once.size(); ++p) total[p] += once[p];
    }
    double sum = 0.0;
    for (double t : total) sum += t;
    const double n = double(state.iterations());
    for (size_t p = 0; p < total.size(); ++p) {
        state.counters[passes[p] + "_pct"] = sum > 0.0 ? 100.0 * total[p] / sum : 0.0;
        state.counters[passes[p] + "_ms"] = total[p] * 1e3 / n;
        state.counters[passes[p] + "_draws"] = double(f.recording.Draws(passes[p]));
    }
}

inline void BM_FrameReplayPasses(benchmark::State& state, ReplayedFrameFun subject)
{
    ReplayedFrame& f = subject();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    MeasureReplayPasses(state, f);
}

}  // namespace znvbench

// The four benchmarks of one subject (a ReplayedFrame& (*)() named `subject`), at namespace scope.
#define ZNV_FRAME_REPLAY_BENCHMARKS(subject)                                                                    \
    using znvbench::BM_Frame;                                                                                  \
    using znvbench::BM_FrameReplay;                                                                            \
    using znvbench::BM_FrameAgainstReplay;                                                                     \
    using znvbench::BM_FrameReplayPasses;                                                                      \
    BENCHMARK_CAPTURE(BM_Frame, subject, &subject)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime(); \
    BENCHMARK_CAPTURE(BM_FrameReplay, subject, &subject)                                                       \
        ->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();                               \
    BENCHMARK_CAPTURE(BM_FrameAgainstReplay, subject, &subject)                                                \
        ->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime();                               \
    BENCHMARK_CAPTURE(BM_FrameReplayPasses, subject, &subject)                                                 \
        ->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()
