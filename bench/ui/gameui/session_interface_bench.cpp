// The sample game interface's frame under bad input, loaded by its own scripts over the bindings,
// with an engine that takes everything and keeps nothing: the login screen's server table holding
// 10,000 lines, redrawn as a scroll redraws it (target: under 2 ms a frame, as with a few lines,
// since only the visible lines are drawn), and the chat box's page holding a message of 10 KB full
// of markup, laid out again by the chat store and drawn (target: under 16 ms, one frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/support/recording_ui_renderer.h"
#include "tests/support/ui_manager_kit.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace {

// One UI for one benchmark: the toolkit system is a process singleton, so it goes with the run.
struct SessionUi {
    SessionUi()
    {
        mgr.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        const SUIStartSettings settings = znvtest::UiStartSettings(&log, &engine, root.Lua(), nullptr, 1136, 640);
        ok = root.Written() && SStartUIManager(*mgr, settings, "") == SUIStartResult::kStarted;
        if (!ok) return;
        mgr->ExecuteScriptString(znvtest::SampleInterfaceScript());
        lua_getglobal(root.Lua(), "InterfaceUp");
        ok = lua_tointeger(root.Lua(), -1) == 1;
        lua_pop(root.Lua(), 1);
    }
    ~SessionUi() { mgr.reset(); }
    void Frame()
    {
        mgr->Update(0.033f);
        mgr->Render();
    }

    znvtest::UiDataRoot root;
    znvtest::RecordingUiRenderer engine;
    SStrOutput log;
    std::unique_ptr<SUIManager> mgr;
    bool ok = false;
};

void BM_ServerTableOfTenThousandLines(benchmark::State& state)
{
    SessionUi ui;
    if (!ui.ok) {
        state.SkipWithError("the sample interface did not load");
        return;
    }
    ui.mgr->ExecuteScriptString(
        "local servers = LoginScreen.Table()\n"
        "for i = 1, 10000 do\n"
        "  local line = servers:AddLine()\n"
        "  line:SetID(i)\n"
        "  servers:SetItem(ZGUI.CreateTableTextItem(string.format('Server %05d', i)), line, 0)\n"
        "  servers:SetItem(ZGUI.CreateTableTextItem(tostring(7000 + i)), line, 1)\n"
        "end\n"
        "servers:SetSelectedLineByID(1)\n");
    ZGUI::Window* table = ZGUI::WindowManager::getSingleton().getWindow("ls_servers");
    ui.Frame();
    for (auto _ : state) {
        table->invalidate(true);
        ui.Frame();
        ui.engine.Clear();
    }
}
BENCHMARK(BM_ServerTableOfTenThousandLines)->Unit(benchmark::kMicrosecond);

void BM_ChatPageWithATenKilobyteMessage(benchmark::State& state)
{
    SessionUi ui;
    if (!ui.ok) {
        state.SkipWithError("the sample interface did not load");
        return;
    }
    ui.mgr->ExecuteScriptString(
        "MainUI.Show()\n"
        "UiKit.Show('ls_root', false)\n"
        "MainUI.AddChatMessage('World', 'Bad', string.rep('<I=1|1|0|1|3|0> </E><E t=pic>set:ZnvSession image:Life</E> ', 200))\n");
    for (int i = 0; i < 6; ++i) ui.Frame();
    for (auto _ : state) {
        ui.mgr->ExecuteScriptString("MainUI.QueueChat()");
        ui.Frame();
        ui.engine.Clear();
    }
}
BENCHMARK(BM_ChatPageWithATenKilobyteMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
