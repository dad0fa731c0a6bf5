// The frame of the session's fight on Mesa's software renderer, with the game interface shown
// against the same frame with it hidden: the UI's share of the frame. The facade takes the
// program's parts (the tests' wiring kit), the UI manager and its scripts are the program's, on the
// sample data. The fighters are the client's character units (the role and the Bandit side by side
// on the meadow at the fight's centre, the camera following the role), placed directly rather than
// by the combat module; the interface is as the session's scripts leave it during the fight: the
// role's life, the Bandit in the target frame, the chat lines, the first skill slot cooling down,
// the task tracker and the open bag.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/output.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/mesh_unit.h"
#include "engine/core/graphic_log.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "platform/eagl.h"
#include "platform/view.h"
#include "system/time.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/ui_manager_kit.h"
#include "tools/content/content_writer.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/system.h"
#include "zgui/window.h"

namespace {

using znvcontent::SampleWorld;

constexpr int kWidth = 1136, kHeight = 640;
constexpr uint32_t kUiTickMs = 33;

// What the session's scripts have shown by the time the fight's first round is chosen.
const char* const kFightInterface =
    "dofile('./scripts/ui/ui_kit.lua')\n"
    "dofile('./scripts/ui/login_screen.lua')\n"
    "dofile('./scripts/ui/role_screen.lua')\n"
    "dofile('./scripts/ui/main_ui.lua')\n"
    "UiKit.LoadScreen('main_ui.layout')\n"
    "UiKit.LoadScreen('role_screen.layout')\n"
    "UiKit.LoadScreen('login_screen.layout')\n"
    "RoleScreen.Roles = { { Name = 'Rowan', Level = 8 } }\n"
    "RoleScreen.Selected = 1\n"
    "MainUI.BagOpen = true\n"
    "MainUI.Target = 'Bandit'\n"
    "MainUI.Show()\n"
    "UiKit.SetText('mu_target_name', MainUI.Target, 16)\n"
    "UiKit.SetText('mu_task_text', 'Drive off the bandits', 14)\n"
    "MainUI.AddChat('Guide: Welcome to the meadow')\n"
    "MainUI.AddChat('Rowan: hello')\n"
    "MainUI.AddChat('You receive Medicine x3')\n"
    "MainUI.AddChat('A fight begins')\n"
    "MainUI.LastSkillSlot = 1\n"
    "OnSkillEvent.AddSkillCD(1, 1, 30)\n"
    "FightInterfaceReady = 1\n";

// The facade on Mesa at the program's screen size with the program's parts, the sample world and
// UI written into a scratch data root, the fighters on the meadow and the UI manager over it all.
struct FightFrame {
    FightFrame()
    {
        if (!root.Written()) return;
        SSetGraphicLog(&log);
        screen.scale = 2.0f;
        screen.applicationFrame = plat::Rect{0, 0, kWidth / 2, kHeight / 2};
        plat::SetMainScreen(&screen);
        SSetTestMilliSecondes(now);
        parts = znvtest::EngineGraphicParts(&SCreateOpenGLES2Adapter);
        std::string error;
        if (!znvcontent::WriteSampleWorld(&error)) return;
        graphic = static_cast<SGraphic*>(SCreateGraphic(&log));
        SGraphicInitParam p;
        p.pRenderView = &view;
        p.nWidth = kWidth;
        p.nHeight = kHeight;
        p.pParts = &parts;
        if (!graphic || !graphic->Init(p)) return;
        ui = graphic->GetUiRenderer();
        if (!ui) return;
        mgr.reset(static_cast<SUIManager*>(SCreateUIManager(znvtest::UiScriptLinks())));
        if (!mgr->Init(znvtest::UiStartSettings(&uiLog, ui, root.Lua(), graphic, kWidth, kHeight)))
            return;
        mgr->SetResLang("UTF-8");
        mgr->SetDisplaySize(kWidth, kHeight, 0);
        mgr->CreateRootSheet(1);
        mgr->ExecuteScriptString(kFightInterface);
        lua_getglobal(root.Lua(), "FightInterfaceReady");
        const bool scripted = lua_tointeger(root.Lua(), -1) == 1;
        lua_pop(root.Lua(), 1);
        if (!scripted) return;

        SSetClientGraphic(graphic);
        SClientScene& scene = SGetClientScene();
        scene.LoadScene(SampleWorld::kMap);
        scene.SwitchMap(SampleWorld::kMap);
        // The fight's centre on the meadow (the session's spawn group "centre").
        role.Create(0, nullptr, 1);
        role.SetAnimationRes(0, SampleWorld::kCharacter);
        role.SetPos(3200, 3480, 0);
        role.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        bandit.Create(0, nullptr, 1);
        bandit.SetAnimationRes(0, SampleWorld::kCharacter);
        bandit.SetPos(3380, 3480, 0);
        bandit.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        scene.Camera().SetFollow(&role, 0, 1, 0, nullptr, nullptr);
        for (int i = 0; i < 200; ++i) {
            Frame();
            SSleepMs(2);
        }
        ok = true;
    }
    ~FightFrame()
    {
        mgr.reset();
        if (ui) ui->Release();
        bandit.Destroy();
        role.Destroy();
        SGetClientScene().UnloadScene();
        SSetClientGraphic(nullptr);
        if (graphic) graphic->Release();
        SClearTestMilliSecondes();
        plat::SetMainScreen(nullptr);
        SSetGraphicLog(nullptr);
    }

    // One step of the program's main loop without a render thread: the UI tick, the facade's
    // callbacks, the engine frame (drawn and read back as the facade presents).
    void Frame()
    {
        now += kUiTickMs;
        SSetTestMilliSecondes(now);
        mgr->Update(kUiTickMs * 0.001f);
        mgr->Render();
        graphic->ProcessCallbacks();
        graphic->Update();
    }
    void ShowUi(bool on) { ZGUI::System::getSingleton().getGUISheet()->setVisible(on); }

    // The data root is the current folder from here on; the world's files go into it too.
    znvtest::UiDataRoot root;
    SStrOutput log, uiLog;
    plat::Screen screen;
    plat::GameView view{2.0f};
    SGraphicParts parts;
    uint32_t now = 1000;
    SGraphic* graphic = nullptr;
    IUiRenderer* ui = nullptr;
    std::unique_ptr<SUIManager> mgr;
    SMeshUnit role, bandit;
    bool ok = false;
};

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
    FightFrame f;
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
