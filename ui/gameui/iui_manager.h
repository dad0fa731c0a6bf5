// The game UI as the application shell sees it: IUiManager, the app helper the UI scripts call
// (ui/gameui/services/iui_app_helper.h) and the settings files (ui/gameui/services/game_configs.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "ui/gameui/services/game_configs.h"
#include "ui/gameui/services/iui_app_helper.h"

class SOutput;
class IUiRenderer;
class IGraphic;
class IAudioSystem;
class SLogicMath;
struct lua_State;

// The UI manager: the UI toolkit on the client's script state. Main thread only.
class IUiManager {
public:
    virtual ~IUiManager() = default;

    // Starts the UI on the script state with the screen size in pixels; false on failure (the UI
    // logs why). The shell passes renderer type 0, an empty resource root and 0, 0, 1.
    virtual bool Init(SOutput* log, IUiRenderer* renderer, lua_State* scriptEnv, int32_t rendererType,
                      IGraphic* graphic, IAudioSystem* audio, int32_t width, int32_t height, const char* resRoot,
                      IUIAppHelper* app, SLogicMath* math, int32_t a, int32_t b, int32_t c) = 0;
    // Runs one Lua line at once.
    virtual void ExecuteScriptString(const std::string& line) = 0;
    virtual void Update(float seconds) = 0;
    virtual void Render() = 0;
    virtual void SetResLang(const std::string& language) = 0;
    virtual void SetDisplaySize(int32_t width, int32_t height, int32_t flag) = 0;
    virtual void CreateRootSheet(int32_t flag) = 0;
    virtual void ShowLogo() = 0;
    virtual void SwitchLogo() = 0;
    // kind 0 key down, 1 key up (code: scan code, 28 Return, 14 Backspace), 2 character (UTF-16 unit).
    virtual void InjectKeyInput(int32_t kind, int32_t code) = 0;
    // phase 2 began, 0 moved, 1 ended; x, y in pixels.
    virtual void InjectTouchInput(int32_t phase, int32_t id, int32_t x, int32_t y, int32_t a, int32_t b) = 0;
    // Pixels from the bottom of the screen that must stay visible above the keyboard.
    virtual int32_t GetViewUpPos() = 0;
};

// A new UI manager, not yet initialised; null on failure.
IUiManager* SCreateUIManager();
