// The session's fight on Mesa, opened with the program's parts and scripts.
#include "tests/support/fight_frame_kit.h"

#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "engine/core/graphic_log.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/graphic/graphic.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/sample_world_once.h"
#include "tools/content/content_writer.h"
#include "ui/gameui/ui_manager.h"
#include "zgui/system.h"
#include "zgui/window.h"

namespace znvtest {

namespace {

using znvcontent::SampleWorld;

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

}  // namespace

// Builds the fight in stages and returns early when one fails, leaving ok false. Check ok before
// calling Frame, which uses mgr and graphic without testing them. An early return still completes
// construction, so the destructor runs and has to cope with a null ui or graphic.
FightFrameOnMesa::FightFrameOnMesa()
{
    if (!root.Written()) return;
    SSetGraphicLog(&log);
    screen.scale = 2.0f;
    // The frame is in points: 568 x 320 at scale 2 gives the 1136 x 640 pixels passed to the
    // facade.
    screen.applicationFrame = plat::Rect{0, 0, kWidth / 2, kHeight / 2};
    plat::SetMainScreen(&screen);
    SSetTestMilliSecondes(now);
    parts = EngineGraphicParts(&SCreateOpenGLES2Adapter);
    std::string error;
    if (!WriteSampleWorldHere(&error)) return;
    graphic = static_cast<SGraphic*>(SCreateGraphic(&log, parts));
    SGraphicInitParam p;
    p.pRenderView = &view;
    p.nWidth = kWidth;
    p.nHeight = kHeight;
    if (!graphic || !graphic->Init(p)) return;
    ui = graphic->GetUiRenderer();
    if (!ui) return;
    mgr.reset(static_cast<SUIManager*>(SCreateUIManager(UiScriptLinks())));
    if (SStartUIManager(*mgr, UiStartSettings(&uiLog, ui, root.Lua(), graphic, kWidth, kHeight), "") !=
        SUIStartResult::kStarted)
        return;
    mgr->ExecuteScriptString(kFightInterface);
    // The script sets this in its last statement, so an error in an earlier one leaves it nil,
    // which reads as 0.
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
    // Lets the scene settle: the test clock moves 200 x 33 = 6600 ms, while the sleeps add at
    // least 400 ms of real time for work that does not follow that clock.
    for (int i = 0; i < 200; ++i) {
        Frame();
        SSleepMs(2);
    }
    ok = true;
}

// The order matters: the UI manager goes before the renderer it was started with, the units before
// their scene, and the client's facade pointer is cleared before the facade is released. The
// screen and log pointers refer to members, so they are reset before those members are destroyed.
FightFrameOnMesa::~FightFrameOnMesa()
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

void FightFrameOnMesa::Frame(uint32_t ms)
{
    // The clock moves first, so the UI tick and the engine frame see the same time. The default 33
    // ms is shorter than the facade's 40 ms gap, so not every call presents a frame.
    now += ms;
    SSetTestMilliSecondes(now);
    mgr->Update(float(ms) * 0.001f);
    mgr->Render();
    graphic->ProcessCallbacks();
    graphic->Update();
}

FightFrameOnMesa& SharedFightFrame()
{
    // Built by the first caller, which also changes the current folder, and kept until the program
    // exits. A failed build is not tried again: every later caller gets the same object with ok
    // false.
    static FightFrameOnMesa fight;
    return fight;
}

// Hides the root sheet only; Frame goes on updating and rendering the manager. The UI system must
// already exist.
void FightFrameOnMesa::ShowUi(bool on) { ZGUI::System::getSingleton().getGUISheet()->setVisible(on); }

}  // namespace znvtest
