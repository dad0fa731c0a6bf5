// The frame of the session's fight on Mesa's software renderer, with the game interface shown
// against the same frame with it hidden: the UI's share of the frame. The facade takes the
// program's parts (the tests' wiring kit), the UI manager and its scripts are the program's, on the
// sample data. The fighters are the client's character units (the role and the Bandit side by side
// on the meadow at the fight's centre, the camera following the role), placed directly rather than
// by the combat module; the interface is as the session's scripts leave it during the fight: the
// role's life, the Bandit in the target frame, the chat lines, the first skill slot cooling down,
// the task tracker and the open bag.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/fight_frame_kit.h"

namespace {

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU time of every thread of the process (Mesa's rasterising threads do most of a frame): work
// that other programs on a shared machine do meanwhile does not count.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Frames with the interface and without it in turn, four of each per iteration, so that both see
// the same machine; after each switch one frame settles untimed (the switch redraws the whole UI,
// which the fight's frames do not). The counter "ratio" is the shown frames' median CPU time over
// the hidden ones' (the process's CPU time, Mesa's threads included); "ratio_wall" the same of the
// real time; "ui_ms" and "bare_ms" are the median real times of one frame.
void BM_FightFrameUiShare(benchmark::State& state)
{
    znvtest::FightFrameOnMesa& f = znvtest::SharedFightFrame();
    if (!f.ok) {
        state.SkipWithError(("the fight frame did not open: " + f.log.GetString() + f.uiLog.GetString() + f.root.Log()).c_str());
        return;
    }
    constexpr int kFrames = 4;
    std::vector<double> wall[2], cpu[2];
    for (auto _ : state) {
        for (int shown = 1; shown >= 0; --shown) {
            f.ShowUi(shown != 0);
            f.Frame();
            const double start = NowMs(), startCpu = ProcessCpuMs();
            for (int i = 0; i < kFrames; ++i) f.Frame();
            cpu[shown ? 0 : 1].push_back(ProcessCpuMs() - startCpu);
            wall[shown ? 0 : 1].push_back(NowMs() - start);
        }
    }
    f.ShowUi(true);
    const double bareCpu = Median(cpu[1]), bareWall = Median(wall[1]);
    state.counters["ratio"] = bareCpu > 0 ? Median(cpu[0]) / bareCpu : 0;
    state.counters["ratio_wall"] = bareWall > 0 ? Median(wall[0]) / bareWall : 0;
    state.counters["ui_ms"] = Median(wall[0]) / kFrames;
    state.counters["bare_ms"] = bareWall / kFrames;
}
BENCHMARK(BM_FightFrameUiShare)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace
