// An idle UI frame (a redraw asked for, nothing invalidated, the draw order unchanged) over 500
// windows, against its floor: a walk of the same tree calling one virtual operation per window.
#include "bench/support/thread_time.h"
#include "tests/support/zgui_recording_renderer.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace ZGUI;

namespace {

class RenderBench {
public:
    RenderBench() {
        System::create(d_renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
        WindowManager& wm = WindowManager::getSingleton();
        d_sheet = wm.createWindow("DefaultWindow", "Sheet");
        d_sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
        System::getSingleton().setGUISheet(d_sheet);
        // 50 panels of 9 children: 500 windows with the sheet.
        for (int i = 0; i < 50; ++i) {
            Window* panel = wm.createWindow("DefaultWindow");
            panel->setArea(UDim(0, float(i * 20)), UDim(0, 10), UDim(0, 200), UDim(0, 300));
            d_sheet->addChildWindow(panel);
            for (int j = 0; j < 9; ++j) {
                Window* child = wm.createWindow("DefaultWindow");
                child->setArea(UDim(0, 5), UDim(0, float(j * 30)), UDim(0, 150), UDim(0, 25));
                panel->addChildWindow(child);
            }
        }
        System::getSingleton().renderGUI();
    }
    ~RenderBench() { System::destroy(); }
    Window* sheet() const { return d_sheet; }

private:
    zgui_test::RecordingRenderer d_renderer;
    Window* d_sheet = nullptr;
};

void BM_RenderGUIIdleFrame500(benchmark::State& state) {
    RenderBench bench;
    System& sys = System::getSingleton();
    for (auto _ : state) {
        sys.signalRedraw();
        sys.renderGUI();
    }
}
BENCHMARK(BM_RenderGUIIdleFrame500);

// The UI's time pulse over the same 500 still windows, as a resting frame loop gives it.
void BM_TimePulseIdle500(benchmark::State& state) {
    RenderBench bench;
    System& sys = System::getSingleton();
    for (auto _ : state) sys.injectTimePulse(0.1f);
}
BENCHMARK(BM_TimePulseIdle500);

// The floor: the same 500 windows visited, one virtual call that does nothing each.
void walk(Window* w, size_t& n) {
    n += w->getText().length();
    ++n;
    for (Window* child : w->getDrawList()) walk(child, n);
}

void BM_RenderGUIFloorVirtualWalk500(benchmark::State& state) {
    RenderBench bench;
    for (auto _ : state) {
        size_t n = 0;
        walk(bench.sheet(), n);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RenderGUIFloorVirtualWalk500);

// A sheet with `panels` panels of 9 children each (10 windows a panel, plus the sheet).
Window* buildSheet(const String& name, int panels) {
    WindowManager& wm = WindowManager::getSingleton();
    Window* sheet = wm.createWindow("DefaultWindow", name);
    sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    for (int i = 0; i < panels; ++i) {
        Window* panel = wm.createWindow("DefaultWindow");
        panel->setArea(UDim(0, float(i % 50) * 20), UDim(0, 10), UDim(0, 200), UDim(0, 300));
        sheet->addChildWindow(panel);
        for (int j = 0; j < 9; ++j) {
            Window* child = wm.createWindow("DefaultWindow");
            child->setArea(UDim(0, 5), UDim(0, float(j * 30)), UDim(0, 150), UDim(0, 25));
            panel->addChildWindow(child);
        }
    }
    return sheet;
}

// Sheets of about N, 2N and 4N windows (N = the argument) in one system, framed in turn in every
// iteration, each with the same tree walk as its floor; the counters are the time of one frame at
// each size, the growths to N (4 is linear) and the ratios to the floor. `full` invalidates the
// whole sheet before each frame; otherwise the frame is idle.
void growthRun(benchmark::State& state, bool full) {
    zgui_test::RecordingRenderer renderer;
    System& sys = System::create(renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
    const int n = int(state.range(0));
    Window* sheets[3];
    for (int k = 0; k < 3; ++k) {
        sheets[k] = buildSheet(String("Sheet") + std::to_string(k).c_str(), (n << k) / 10);
        sys.setGUISheet(sheets[k]);
        sys.renderGUI();
    }
    const int framesPerTurn = 16;
    double frame[3] = {0, 0, 0};
    double floorWalk[3] = {0, 0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            sys.setGUISheet(sheets[k]);
            sys.invalidateGUISheet();
            sys.renderGUI();
            double start = SBenchThreadMicros();
            for (int f = 0; f < framesPerTurn; ++f) {
                if (full) sheets[k]->invalidate(true);
                sys.signalRedraw();
                sys.renderGUI();
            }
            frame[k] += SBenchThreadMicros() - start;
            start = SBenchThreadMicros();
            for (int f = 0; f < framesPerTurn; ++f) {
                size_t visited = 0;
                walk(sheets[k], visited);
                benchmark::DoNotOptimize(visited);
            }
            floorWalk[k] += SBenchThreadMicros() - start;
        }
    }
    const double frames = double(state.iterations()) * framesPerTurn;
    const char* const suffix[3] = {"N", "2N", "4N"};
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string("us_") + suffix[k]] = frame[k] / frames;
        state.counters[std::string("ratio_") + suffix[k]] = floorWalk[k] > 0 ? frame[k] / floorWalk[k] : 0;
    }
    state.counters["growth_2N"] = frame[0] > 0 ? frame[1] / frame[0] : 0;
    state.counters["growth_4N"] = frame[0] > 0 ? frame[2] / frame[0] : 0;
    System::destroy();
}

// One size at a time, for profiling.
void BM_RenderGUIIdleFrameAt(benchmark::State& state) {
    zgui_test::RecordingRenderer renderer;
    System& sys = System::create(renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
    sys.setGUISheet(buildSheet("Sheet", int(state.range(0)) / 10));
    sys.renderGUI();
    for (auto _ : state) {
        sys.signalRedraw();
        sys.renderGUI();
    }
    System::destroy();
}
BENCHMARK(BM_RenderGUIIdleFrameAt)->Arg(250)->Arg(2000);

void BM_RenderGUIIdleFrameGrowth(benchmark::State& state) { growthRun(state, false); }
BENCHMARK(BM_RenderGUIIdleFrameGrowth)->Unit(benchmark::kMicrosecond)->Arg(250)->Arg(500);

void BM_RenderGUIFullFrameGrowth(benchmark::State& state) { growthRun(state, true); }
BENCHMARK(BM_RenderGUIFullFrameGrowth)->Unit(benchmark::kMicrosecond)->Arg(250)->Arg(500);

}  // namespace

namespace {

// One time pulse with 200 windows each turning and fading for ever; the goal is per window.
void BM_TimePulse200AnimatingWindows(benchmark::State& state) {
    zgui_test::RecordingRenderer renderer;
    System& sys = System::create(renderer, nullptr, nullptr, nullptr, nullptr, "", "", nullptr, nullptr, nullptr);
    WindowManager& wm = WindowManager::getSingleton();
    Window* sheet = wm.createWindow("DefaultWindow", "Sheet");
    sheet->setArea(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
    sys.setGUISheet(sheet);
    for (int i = 0; i < 200; ++i) {
        Window* w = wm.createWindow("DefaultWindow");
        w->setArea(UDim(0, float(i)), UDim(0, 10), UDim(0, 50), UDim(0, 20));
        sheet->addChildWindow(w);
        w->startAutozZRotation(360, 1e9f);
        w->setAutoToAndFroDistance(10);
        w->setAutoToAndFroInterval(0.5f);
        w->startAutoToAndFro(1);
    }
    for (auto _ : state) sys.injectTimePulse(0.016f);
    state.counters["windows"] = 200;
    System::destroy();
}
BENCHMARK(BM_TimePulse200AnimatingWindows);

}  // namespace
