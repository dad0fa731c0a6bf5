// The UI manager's frame over 200 static windows of the sample look, with an engine that takes
// everything and keeps nothing: a frame where nothing changed (target < 0.2 ms), and a full redraw
// (also after a display-size change that moves no window or every window, after a new window
// opens and after a change of an imageset the windows do not or do draw from) against its floor,
// packing the same vertices into a preallocated array (target <= 5x).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/ui_vertex_floor.h"
#include "tests/support/recording_ui_renderer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

class NullUiEngine : public znvtest::RecordingUiRenderer {
public:
    void ClearRenderQueue() override {}
    void AddRenderQueue(uint32_t id) override { benchmark::DoNotOptimize(id); }
    void DoRender() override {}
    void Reserved37() override {}
    void AddBatchRenderData(const SUiVertexRecord* record) override { m_nVertices += record ? record->nCount : 0; }
    void ClearBatchRenderData(uint32_t id) override { benchmark::DoNotOptimize(id); }
    // The engine forgets a closed window's buffer: a log of every one would grow over the run and
    // scatter the heap the measured windows are allocated from.
    void DestoryGeomeBuffer(uint32_t id) override { benchmark::DoNotOptimize(id); }
    void UpdateBatchRenderVerticesTransform(uint32_t id, const SVector3&, const SVector3&, const SVector3&) override
    {
        benchmark::DoNotOptimize(id);
    }
    uint64_t m_nVertices = 0;
};

constexpr int kWindows = 200;

// One UI for the whole program: the toolkit system is a process singleton.
struct StaticUi {
    StaticUi()
    {
        mgr.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        mgr->Init(znvtest::UiStartSettings(&log, &engine, root.Lua(), nullptr, 1136, 640));
        mgr->SetDisplaySize(1136, 640, 0);
        mgr->CreateRootSheet(1);
        ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
        for (int i = 0; i < kWindows; ++i) {
            ZGUI::Window* w = ZGUI::WindowManager::getSingleton().createWindow("Znv/Panel", "");
            w->setArea(ZGUI::UDim(0, float(i % 20) * 56), ZGUI::UDim(0, float(i / 20) * 64), ZGUI::UDim(0, 50),
                       ZGUI::UDim(0, 50));
            sheet->addChildWindow(w);
        }
        for (int i = 0; i < 3; ++i) {
            mgr->Update(0.033f);
            mgr->Render();
        }
    }
    ~StaticUi() { mgr.reset(); }

    znvtest::UiDataRoot root;
    NullUiEngine engine;
    SStrOutput log;
    std::unique_ptr<SUIManager> mgr;
};

StaticUi& Ui()
{
    static StaticUi s_Ui;
    return s_Ui;
}

void BM_StaticFrame(benchmark::State& state)
{
    StaticUi& ui = Ui();
    for (auto _ : state) {
        ui.mgr->Update(0.033f);
        ui.mgr->Render();
    }
}
BENCHMARK(BM_StaticFrame)->Unit(benchmark::kMicrosecond);

// Vertices of one full redraw of the 200 windows.
uint64_t FullRedrawVertices()
{
    StaticUi& ui = Ui();
    ui.engine.m_nVertices = 0;
    ZGUI::System::getSingleton().getGUISheet()->invalidate(true);
    ui.mgr->Render();
    return ui.engine.m_nVertices;
}

void BM_FullRedraw(benchmark::State& state)
{
    StaticUi& ui = Ui();
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    for (auto _ : state) {
        sheet->invalidate(true);
        ui.mgr->Render();
    }
    state.counters["vertices"] = double(FullRedrawVertices());
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// What a player pays when the display size changes (a rotation, a new window size): the manager
// takes the new size, every window is laid out again and the next frame draws them all; a look is
// read anew only where the change moved, cut or rescaled what it drew. The size goes back and
// forth between two, so each turn is a change; the floor is the same packing.
void BM_FullRedrawAfterDisplaySizeChange(benchmark::State& state)
{
    StaticUi& ui = Ui();
    int turn = 0;
    ui.engine.m_nVertices = 0;
    for (auto _ : state) {
        ui.mgr->SetDisplaySize(1136, (turn++ & 1) ? 640 : 642, 0);
        ui.mgr->Render();
    }
    // What the measured frames sent, each: the floor packs the full redraw's.
    state.counters["frame_vertices"] = double(ui.engine.m_nVertices) / double(state.iterations());
    ui.mgr->SetDisplaySize(1136, 640, 0);
    state.counters["vertices"] = double(FullRedrawVertices());
}
BENCHMARK(BM_FullRedrawAfterDisplaySizeChange)->Unit(benchmark::kMicrosecond);

// The same when the change moves every window at its size: the 200 placed by a share of the
// display's width for the run, the width going back and forth between two. A window that only
// moved sends what it drew from its new place; the floor is the same packing.
void BM_FullRedrawAfterDisplaySizeChangeMovingWindows(benchmark::State& state)
{
    StaticUi& ui = Ui();
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    const auto place = [sheet](bool byShare) {
        for (size_t i = 0; i < sheet->getChildCount(); ++i) {
            const float x = float(i % 20) * 56;
            sheet->getChildAtIdx(i)->setArea(byShare ? ZGUI::UDim(x / 1136, 0) : ZGUI::UDim(0, x),
                                             ZGUI::UDim(0, float(i / 20) * 64), ZGUI::UDim(0, 50), ZGUI::UDim(0, 50));
        }
    };
    place(true);
    ui.mgr->Render();
    int turn = 0;
    ui.engine.m_nVertices = 0;
    for (auto _ : state) {
        ui.mgr->SetDisplaySize((turn++ & 1) ? 1136 : 1140, 640, 0);
        ui.mgr->Render();
    }
    state.counters["frame_vertices"] = double(ui.engine.m_nVertices) / double(state.iterations());
    ui.mgr->SetDisplaySize(1136, 640, 0);
    place(false);
    ui.mgr->Render();
    state.counters["vertices"] = double(FullRedrawVertices());
}
BENCHMARK(BM_FullRedrawAfterDisplaySizeChangeMovingWindows)->Unit(benchmark::kMicrosecond);

// A window opened over the 200: the frame that shows it. Closing it again is not counted. The
// windows close a batch at a time: pausing the clock costs more than a tenth of what it stops, so
// pausing after every window would count the pauses; a batch's windows add up to 8 % more windows
// the later frames walk, which counts against the frame.
void BM_FullRedrawAfterNewWindow(benchmark::State& state)
{
    constexpr int kBatch = 32;
    StaticUi& ui = Ui();
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    ZGUI::WindowManager& windows = ZGUI::WindowManager::getSingleton();
    uint64_t sent = 0;
    std::vector<ZGUI::Window*> opened;
    opened.reserve(kBatch);
    while (state.KeepRunningBatch(kBatch)) {
        for (int i = 0; i < kBatch; ++i) {
            ZGUI::Window* w = windows.createWindow("Znv/Panel", "");
            w->setArea(ZGUI::UDim(0, 100 + float(i)), ZGUI::UDim(0, 100), ZGUI::UDim(0, 300), ZGUI::UDim(0, 200));
            sheet->addChildWindow(w);
            const uint64_t before = ui.engine.m_nVertices;
            ui.mgr->Render();
            sent += ui.engine.m_nVertices - before;
            opened.push_back(w);
        }
        state.PauseTiming();
        for (ZGUI::Window* w : opened) windows.destroyWindow(w);
        opened.clear();
        ui.mgr->Render();
        state.ResumeTiming();
    }
    state.counters["frame_vertices"] = double(sent) / double(state.iterations());
    state.counters["vertices"] = double(FullRedrawVertices());
}
BENCHMARK(BM_FullRedrawAfterNewWindow)->Unit(benchmark::kMicrosecond);

// What a player pays when an imageset changes (one loaded, replaced or rescaled): whatever any
// look drew may have come from it, so each look state is resolved anew; a window whose look
// resolves to what it drew before sends what it kept. A scratch set no window draws from changes
// its scale back and forth; the floor is the same packing.
void BM_FullRedrawAfterImagesetChange(benchmark::State& state)
{
    StaticUi& ui = Ui();
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    const uint32_t pixels[16] = {};
    ZGUI::Imageset& scratch = ZGUI::ImagesetManager::getSingleton().createFromMemory("BenchScratch", pixels, 4, 4, 0);
    int turn = 0;
    ui.engine.m_nVertices = 0;
    for (auto _ : state) {
        scratch.setImageScale((turn++ & 1) ? 1.0f : 2.0f);
        sheet->invalidate(true);
        ui.mgr->Render();
    }
    state.counters["frame_vertices"] = double(ui.engine.m_nVertices) / double(state.iterations());
    ZGUI::ImagesetManager::getSingleton().destroy("BenchScratch");
    state.counters["vertices"] = double(FullRedrawVertices());
}
BENCHMARK(BM_FullRedrawAfterImagesetChange)->Unit(benchmark::kMicrosecond);

// The same when the imageset every window draws from is rescaled: every look state resolves to
// new image measures; the first window draws its look again and the others, of its size, send
// what it drew. The look stretches its image over the window, so each scale draws the same
// vertices.
void BM_FullRedrawAfterDrawnImagesetChange(benchmark::State& state)
{
    StaticUi& ui = Ui();
    ZGUI::Window* sheet = ZGUI::System::getSingleton().getGUISheet();
    ZGUI::Imageset& logo = ZGUI::ImagesetManager::getSingleton().get("ZnvLogo");
    const bool autoScaled = logo.isAutoScaled();
    const float scale = logo.getImageScale();
    logo.setAutoScalingEnabled(true);
    int turn = 0;
    ui.engine.m_nVertices = 0;
    for (auto _ : state) {
        logo.setImageScale((turn++ & 1) ? 1.0f : 2.0f);
        sheet->invalidate(true);
        ui.mgr->Render();
    }
    state.counters["frame_vertices"] = double(ui.engine.m_nVertices) / double(state.iterations());
    logo.setImageScale(scale);
    logo.setAutoScalingEnabled(autoScaled);
    state.counters["vertices"] = double(FullRedrawVertices());
}
BENCHMARK(BM_FullRedrawAfterDrawnImagesetChange)->Unit(benchmark::kMicrosecond);

void BM_PackFullRedrawVertices(benchmark::State& state)
{
    const size_t n = size_t(FullRedrawVertices());
    const std::vector<ZGUI::Vertex> v = SBenchUiVertices(n);
    std::vector<_SUiVertex> out(n);
    for (auto _ : state) {
        SBenchPackUiVertices(v, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(n);
}
BENCHMARK(BM_PackFullRedrawVertices)->Unit(benchmark::kMicrosecond);

}  // namespace
