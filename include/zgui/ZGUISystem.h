// The one object through which the game UI framework starts, drives and stops the toolkit.
// Main (UI) thread only.
#pragma once

#include "zgui/ZGUIEventSet.h"
#include "zgui/ZGUISingleton.h"
#include "zgui/ZGUIString.h"
#include "zgui/ZGUIUDim.h"

#include <map>
#include <vector>

namespace ZGUI {

class ImageCodec;
class Logger;
class Renderer;
class ResourceProvider;
class ScriptModule;
class SoundPlayer;
class Tooltip;
class UIEffectManager;
class Window;
class WindowRendererModule;
class XMLParser;

class System : public Singleton<System>, public EventSet {
public:
    static System& create(Renderer& renderer, ResourceProvider* resourceProvider, XMLParser* xmlParser,
                          ImageCodec* imageCodec, ScriptModule* scriptModule, const String& configFile,
                          const String& logFile, WindowRendererModule* windowRendererModule,
                          SoundPlayer* soundPlayer, void* fastTrigTable);
    // A System without rendering, for loading data.
    static System& create(ResourceProvider* resourceProvider, ScriptModule* scriptModule);
    static void destroy();

    Renderer* getRenderer() const { return d_renderer; }
    WindowRendererModule* getWindowRendererModule() const { return d_windowRendererModule; }
    SoundPlayer* getSoundPlayer() const { return d_soundPlayer; }
    void* getFastTrigTable() const { return d_fastTrigTable; }
    Window* getGUISheet() const { return d_guiSheet; }
    // Returns the previous sheet.
    Window* setGUISheet(Window* sheet);
    Window* getModalTarget() const { return d_modalTarget; }
    void setModalTarget(Window* target) { d_modalTarget = target; }
    Tooltip* getDefaultTooltip() const { return d_defaultTooltip; }
    void setDefaultTooltip(Tooltip* tooltip);
    void signalRedraw() { d_redrawRequested = true; }
    bool isRedrawRequested() const { return d_redrawRequested; }
    // The window manager tells the System that a window is gone.
    void notifyWindowDestroyed(const Window* window);

    // ---- per-frame work ------------------------------------------------------------------
    // False (and nothing happens) without a visible GUI sheet. Windows and automatic actions
    // get at most 0.066 s; timers and the time sum get the whole step.
    bool injectTimePulse(float timeElapsed);
    float getCurTimeElapsed() const { return d_curTimeElapsed; }
    void registerTimerWindow(Window* window) { d_timerWindows[window] = true; }
    void unregisterTimerWindow(Window* window);
    uint setAutoActionFlag(Window* window, uint bits);
    void clearAutoActionFlag(Window* window, uint bits);
    float getSystemScale() const { return d_systemScale; }

    // ---- click settings --------------------------------------------------------------------
    double getSingleClickTimeout() const { return d_singleClickTimeout; }
    double getMultiClickTimeout() const { return d_multiClickTimeout; }
    const Size& getMultiClickToleranceAreaSize() const { return d_multiClickAreaSize; }
    void setSingleClickTimeout(double timeout);
    void setMultiClickTimeout(double timeout);
    void setMultiClickToleranceAreaSize(const Size& sz);
    bool isMultiClickGenerationEnabled() const { return d_generateMultiClicks; }
    uint getSystemKeys() const { return d_sysKeys; }
    bool isSystemKeyDown(uint mask) const { return (d_sysKeys & mask) != 0; }
    void resetSystemKeys();
    // Throws InvalidRequestException for a value that is no mouse button.
    static uint mouseButtonToSyskey(uint btn);

    // ---- scripts -----------------------------------------------------------------------------
    // Each forwards to the script module and logs (never passes on) what it throws.
    void executeScriptFile(const String& filename, const String& resourceGroup = String()) const;
    int executeScriptGlobal(const String& function_name) const;
    void executeScriptString(const String& str) const;

    // ---- fonts, UI effects -------------------------------------------------------------------
    void setAlternativeFontPath(const String& path) {
        if (!path.empty()) d_alternativeFontPaths.push_back(path);
    }
    const std::vector<String>& getAlternativeFontPaths() const { return d_alternativeFontPaths; }
    void setUIEffectManager(UIEffectManager* manager) { d_uiEffectManager = manager; }
    UIEffectManager* getUIEffectManager() const { return d_uiEffectManager; }
    int createUIEffect(const char* name, int playOnce, const Vector2* screenPosition);
    int removeUIEffectWithResult(int handle);
    void removeUIEffect(int handle);
    int getInvalidUIEffectHandle() const;
    void setUIEffectVisible(int handle, bool visible);
    void setUIEffectScale(int handle, float scale);
    void attachUIEffect(int handle, float x, float y, int playOnce, Window* window);

    ResourceProvider* getResourceProvider() const { return d_resourceProvider; }
    ScriptModule* getScriptingModule() const { return d_scriptModule; }
    void setScriptingModule(ScriptModule* scriptModule);

    // Writes "Zenvor GameUI " + message to the log sink at level 2; nothing without a sink.
    void logEvent(const String& message);
    void setLogSink(Logger* sink) { d_logSink = sink; }
    Logger* getLogSink() const { return d_logSink; }

    // 0 when min < value < max; otherwise logs `message` and returns 1.
    int checkRange(int min, int max, int value, const String& message);
    static uint combineNumbers(uint a, uint b, uint c, uint d) { return (a << 24) | (b << 16) | (c << 8) | d; }

    // Name of the local code page for the toolkit's Ansi conversions; written by the framework.
    String d_codePage;
    // Set by windows whose drawing changed, consumed by rendering.
    bool d_redrawRequested;
    // Set when the draw order or visibility of something visible changed.
    bool d_drawListChanged;
    // When set, every window logs its destruction.
    bool d_logWindowDestruction;
    // UI scale factor, written by the framework from the display size.
    float d_systemScale;

private:
    System(Renderer* renderer, ResourceProvider* resourceProvider, ScriptModule* scriptModule,
           WindowRendererModule* windowRendererModule, SoundPlayer* soundPlayer, void* fastTrigTable);
    ~System() override;

    Renderer* d_renderer;
    WindowRendererModule* d_windowRendererModule;
    SoundPlayer* d_soundPlayer;
    void* d_fastTrigTable;
    Window* d_guiSheet;
    Window* d_modalTarget;
    Tooltip* d_defaultTooltip;
    std::map<Window*, bool> d_timerWindows;
    std::map<Window*, uint> d_autoActionWindows;
    // The per-frame walks keep their place here so that a window may add or end its own entry.
    std::map<Window*, bool>::iterator d_timerCursor;
    std::map<Window*, uint>::iterator d_autoActionCursor;
    uint d_sysKeys;
    uint d_mouseKeys;
    bool d_modifiers[6];
    double d_singleClickTimeout;
    double d_multiClickTimeout;
    Size d_multiClickAreaSize;
    bool d_generateMultiClicks;
    UIEffectManager* d_uiEffectManager;
    float d_curTimeElapsed;
    std::vector<String> d_alternativeFontPaths;
    ResourceProvider* d_resourceProvider;
    ScriptModule* d_scriptModule;
    Logger* d_logSink;
};

}  // namespace ZGUI
