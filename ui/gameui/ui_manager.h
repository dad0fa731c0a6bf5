// SUIManager: the game's UI manager. It brings the toolkit up over the engine's UI renderer on the
// client's Lua state, runs each UI frame, shows the start-up logo, and routes input; input that no
// window takes goes to the game's scripts as calls of the Lua table `Ctrl`. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

#include "ui/gameui/iui_manager.h"
#include "ui/gameui/ui_editor_data.h"
#include "ui/gameui/ui_script_links.h"
#include "zgui/script_module.h"

class SUISelectTracker;

namespace ZGUI {
class SZGUIRenderer;
class SResourceProvider;
class ScriptModule;
class Window;
}  // namespace ZGUI

class SUIManager : public IUiManager {
public:
    explicit SUIManager(const SUIScriptLinks& links);
    // Tears down in the order of Release: tracker, toolkit system, script module, effect hook,
    // renderer bridge, resource provider.
    ~SUIManager() override;
    SUIManager(const SUIManager&) = delete;
    SUIManager& operator=(const SUIManager&) = delete;

    int AddRef() override { return 0; }
    int Release() override;
    int GetRef() const override { return 0; }

    int InjectKeyInput(int32_t row, int32_t value) override;
    int InjectMouseInput(int32_t row, int32_t x, int32_t y) override;
    int InjectString(const uint16_t* text) override;
    int InjectTouchInput(int32_t row, int32_t id, int32_t x, int32_t y, int32_t a, int32_t b) override;
    int InjectJoystickAxisPosition(int32_t axis, int32_t value) override;
    int InjectJoystickAxisRotation(int32_t axis, int32_t value) override;
    int InjectJoystickDirection(int32_t ignored, int32_t direction) override;
    int InjectJoystickButtonDown(int32_t button) override;
    int InjectJoystickButtonUp(int32_t button) override;
    int TouchDown(int32_t id, int32_t x, int32_t y) override;
    int TouchClick(int32_t id, int32_t x, int32_t y) override;
    int TouchMove(int32_t id, int32_t x, int32_t y, int32_t prevX, int32_t prevY) override;
    int InjectAcceleration(float x, float y, float z) override;
    int InjectGyroscope(float x, float y, float z) override;
    void Render() override;
    void ForceRender(bool withSelection) override;
    void ExecuteScriptFile(const std::string& file) override;
    void ExecuteScriptString(const std::string& line) override;
    bool Init(const SUIStartSettings& settings) override;
    int ReInit(lua_State* scriptEnv) override;
    int ResetRenderer(SOutput* log, IUiRenderer* renderer, int32_t rendererType, int32_t width,
                      int32_t height) override;
    int ReloadResources() override;
    IUiData* GetUiData() override { return m_pUiData; }
    void SetDisplaySize(int32_t width, int32_t height, int32_t flag) override;
    void Update(float seconds) override;
    uint64_t GetTimedRedraws() const override;
    uint32_t TimedRedrawDueIn() const override;
    ISelectTracker* GetSelectTracker() override;
    void Deactivate() override;
    int IsFadingFinished() override { return m_nRootSheetMade; }
    void CreateRootSheet(int32_t flag) override;
    void ShowLogo() override;
    void SwitchLogo() override;
    int IsSystemCreated() override;
    void SetResLang(const std::string& language) override;
    std::string GetImagesetDir() override;
    std::string GetLayoutDir() override;
    int32_t GetViewUpPos() override;
    void SetAlternativeFontPath(const std::string& path) override;

    ZGUI::Window* GetFirstLogo() const { return m_pFirstLogo; }
    ZGUI::Window* GetSecondLogo() const { return m_pSecondLogo; }
    int32_t GetRendererType() const { return m_nRendererType; }

    // Registers the game window factories: the table's rows, then the two template factories.
    static void RegisterWindowFactories();

private:
    typedef int (SUIManager::*TouchRow)(int32_t id, int32_t x, int32_t y, int32_t a, int32_t b);
    typedef int (SUIManager::*MouseRow)(int32_t x, int32_t y);
    typedef int (SUIManager::*KeyRow)(int32_t value);
    typedef int (SUIManager::*RendererMaker)(IUiRenderer* renderer);
    typedef void (SUIManager::*RendererDestroyer)();

    // Touch rows call the virtual operations, so an override is reached.
    int RowTouchMove(int32_t id, int32_t x, int32_t y, int32_t a, int32_t b) { return TouchMove(id, x, y, a, b); }
    int RowTouchClick(int32_t id, int32_t x, int32_t y, int32_t, int32_t) { return TouchClick(id, x, y); }
    int RowTouchDown(int32_t id, int32_t x, int32_t y, int32_t, int32_t) { return TouchDown(id, x, y); }
    int MouseMove(int32_t x, int32_t y);
    int MouseWheel(int32_t x, int32_t y);
    int MouseLeftDown(int32_t x, int32_t y);
    int MouseLeftUp(int32_t x, int32_t y);
    int MouseRightDown(int32_t x, int32_t y);
    int MouseRightUp(int32_t x, int32_t y);
    int KeyDown(int32_t value);
    int KeyUp(int32_t value);
    int KeyChar(int32_t value);

    int MakeRenderer0(IUiRenderer* renderer);
    void DestroyRenderer0();
    int MakeRenderer(int32_t type, IUiRenderer* renderer);
    // The start sequence of Init and, without a renderer (withRenderer false), of ReInit.
    int Start(const SUIStartSettings& settings, bool withRenderer);
    int ApplyUIConfig(int32_t width, int32_t height, int32_t applyScale);
    int LoadResources(void (*progress)(int, int), int progressArg);
    // Undoes a failed Init: toolkit system, script module, effect hook, bridge and provider.
    void UndoInit();
    void DestroyScriptModule();
    // The game's script functions get input as values, not as formatted source text.
    void CallCtrl(const char* function, std::initializer_list<ZGUI::ScriptArg> args);

    const SUIScriptLinks m_ScriptLinks;
    ZGUI::SZGUIRenderer* m_pRenderer = nullptr;
    ZGUI::SResourceProvider* m_pResourceProvider = nullptr;
    ZGUI::ScriptModule* m_pLuaScriptModule = nullptr;
    SUISelectTracker* m_pSelectTracker = nullptr;
    SUIEditorData* m_pUiData = nullptr;
    IGraphic* m_pGraphic = nullptr;
    ZGUI::Window* m_pFirstLogo = nullptr;
    ZGUI::Window* m_pSecondLogo = nullptr;
    int32_t m_nRendererType = -1;
    // This manager made the toolkit system (it is a process singleton) and Init completed.
    bool m_bSystemMade = false;
    bool m_bInitDone = false;
    int32_t m_nRootSheetMade = 0;
    int32_t m_nLogoFlag = 1;
    // A high surrogate of key row 2 waiting for its low half; 0 when none waits.
    uint32_t m_nHighSurrogate = 0;
    SLogicMath* m_pLogicMath = nullptr;
    // Touches whose press no window took, until their release: their moves turn the game's view
    // wherever the finger goes, also over windows, which never hear of them.
    std::set<int32_t> m_WorldTouches;
    TouchRow m_TouchRows[3];
    MouseRow m_MouseRows[8];
    KeyRow m_KeyRows[3];
    RendererMaker m_RendererMakers[2];
    RendererDestroyer m_RendererDestroyer;
};
