// The session's fight on Mesa as the benchmarks open it: the facade on Mesa at the program's screen
// size with the program's parts, the sample world and UI written into a scratch data root, the
// fighters on the meadow (the role and the Bandit side by side at the fight's centre, the camera
// following the role, placed directly rather than by the combat module) and the UI manager over it
// all, showing what the session's scripts show during the fight: the role's life, the Bandit in
// the target frame, the chat lines, the first skill slot cooling down, the task tracker and the
// open bag.
#pragma once

#include <memory>

#include "base/output.h"
#include "client/core/mesh_unit.h"
#include "engine/graphic/graphic_parts.h"
#include "platform/eagl.h"
#include "platform/view.h"
#include "tests/support/ui_manager_kit.h"

class IUiRenderer;
class SGraphic;
class SUIManager;

namespace znvtest {

struct FightFrameOnMesa {
    static constexpr int kWidth = 1136, kHeight = 640;
    static constexpr uint32_t kUiTickMs = 33;

    FightFrameOnMesa();
    ~FightFrameOnMesa();
    FightFrameOnMesa(const FightFrameOnMesa&) = delete;
    FightFrameOnMesa& operator=(const FightFrameOnMesa&) = delete;

    // One step of the program's main loop without a render thread, `ms` of the test clock later:
    // the UI tick, the facade's callbacks, the engine frame (drawn and read back as the facade
    // presents, when its 40 ms gap has passed).
    void Frame(uint32_t ms = kUiTickMs);
    void ShowUi(bool on);

    // The data root is the current folder from here on; the world's files go into it too.
    UiDataRoot root;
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

// The one fight of a program (the facade, the client scene and the UI system are process
// singletons), made on first use: what the benchmarks of one program share.
FightFrameOnMesa& SharedFightFrame();

}  // namespace znvtest
