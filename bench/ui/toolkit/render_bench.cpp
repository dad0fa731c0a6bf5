// An idle UI frame (a redraw asked for, nothing invalidated, the draw order unchanged) over 500
// windows, against its floor: a walk of the same tree calling one virtual operation per window.
#include "tests/support/zgui_recording_renderer.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

#include <benchmark/benchmark.h>

#include <cstdio>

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
