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
class ISelectTracker;
class IUiData;
struct SUIScriptLinks;

// What the UI starts with: the shell's services and the screen. Init checks the renderer and its
// type; the rest may be null where a host has no such service.
struct SUIStartSettings {
    // The UI log writes here.
    SOutput* pLog = nullptr;
    // The engine's UI renderer, from the graphics facade.
    IUiRenderer* pRenderer = nullptr;
    int32_t nRendererType = 0;  // must be 0
    // The game's Lua state, on which UI scripts run.
    lua_State* pScriptState = nullptr;
    IGraphic* pGraphic = nullptr;
    // For UI sounds.
    IAudioSystem* pAudio = nullptr;
    // The screen in pixels.
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    IUIAppHelper* pApp = nullptr;
    // The toolkit's integer rotations.
    SLogicMath* pMath = nullptr;
    // Called with (0, progress argument) as each resource list loads; null for none.
    void (*pfnProgress)(int, int) = nullptr;
    int32_t nProgressArg = 0;
    // The UI scale is worked out from the screen size.
    bool bApplyScale = true;
};

// The UI manager: the UI toolkit on the client's script state, in its 40 slots. AddRef and GetRef
// count nothing; Release (or delete) tears the UI down. Main thread only.
class IUiManager : public IZenvor {
public:
    virtual ~IUiManager() = default;

    // Input (rows out of range answer 0). Key rows: 0 key down, 1 key up (scan codes, 28 Return,
    // 14 Backspace), 2 character (a UTF-16 unit; a surrogate pair is joined into one code point).
    virtual int InjectKeyInput(int32_t row, int32_t value) = 0;
    // Rows: 0 move, 1 wheel (delta x), 2/3 left down/up, 5/6 right down/up at (x, y); 4 and 7 nothing.
    virtual int InjectMouseInput(int32_t row, int32_t x, int32_t y) = 0;
    // Zero-terminated UTF-16 text to the active window as one string event.
    virtual int InjectString(const uint16_t* text) = 0;
    // Rows: 2 touch down, 0 moved, 1 ended; x, y in pixels.
    virtual int InjectTouchInput(int32_t row, int32_t id, int32_t x, int32_t y, int32_t a, int32_t b) = 0;
    virtual int InjectJoystickAxisPosition(int32_t axis, int32_t value) = 0;
    virtual int InjectJoystickAxisRotation(int32_t axis, int32_t value) = 0;
    virtual int InjectJoystickDirection(int32_t ignored, int32_t direction) = 0;
    virtual int InjectJoystickButtonDown(int32_t button) = 0;
    virtual int InjectJoystickButtonUp(int32_t button) = 0;
    virtual int TouchDown(int32_t id, int32_t x, int32_t y) = 0;
    virtual int TouchClick(int32_t id, int32_t x, int32_t y) = 0;
    virtual int TouchMove(int32_t id, int32_t x, int32_t y, int32_t prevX, int32_t prevY) = 0;
    virtual int InjectAcceleration(float x, float y, float z) = 0;
    virtual int InjectGyroscope(float x, float y, float z) = 0;
    virtual void Render() = 0;
    // The whole UI drawn again, then the selection frames when asked, then the frame ends.
    virtual void ForceRender(bool withSelection) = 0;
    // A file of the "lua_scripts" resource group.
    virtual void ExecuteScriptFile(const std::string& file) = 0;
    // Runs one Lua line at once.
    virtual void ExecuteScriptString(const std::string& line) = 0;
    // Starts the UI; false on failure (the UI log says why, naming a missing script link, and
    // what was made is undone).
    virtual bool Init(const SUIStartSettings& settings) = 0;
    // The toolkit without a renderer, for loading data.
    virtual int ReInit(lua_State* scriptEnv) = 0;
    virtual int ResetRenderer(SOutput* log, IUiRenderer* renderer, int32_t rendererType, int32_t width,
                              int32_t height) = 0;
    virtual int ReloadResources() = 0;
    virtual IUiData* GetUiData() = 0;
    virtual void SetDisplaySize(int32_t width, int32_t height, int32_t flag) = 0;
    virtual void Update(float seconds) = 0;
    // A redraw the UI makes on its own at a set time, with nothing else changing: the caret blink
    // of the focused text box. The flips so far, and the milliseconds from the last Update to
    // the next (kNoTimedRedraw: none is coming).
    static constexpr uint32_t kNoTimedRedraw = 0xffffffffu;
    virtual uint64_t GetTimedRedraws() const = 0;
    virtual uint32_t TimedRedrawDueIn() const = 0;
    virtual ISelectTracker* GetSelectTracker() = 0;
    // The app lost focus: nothing stays pressed, and the scripts hear of it.
    virtual void Deactivate() = 0;
    virtual int IsFadingFinished() = 0;
    virtual void CreateRootSheet(int32_t flag) = 0;
    virtual void ShowLogo() = 0;
    virtual void SwitchLogo() = 0;
    virtual int IsSystemCreated() = 0;
    virtual void SetResLang(const std::string& language) = 0;
    virtual std::string GetImagesetDir() = 0;
    virtual std::string GetLayoutDir() = 0;
    // Pixels from the bottom of the screen that must stay visible above the keyboard.
    virtual int32_t GetViewUpPos() = 0;
    virtual void SetAlternativeFontPath(const std::string& path) = 0;
};

// A new UI manager over the script links (kept by copy), not yet initialised; null on failure.
IUiManager* SCreateUIManager(const SUIScriptLinks& links);
