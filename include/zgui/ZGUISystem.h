// The one object through which the game UI framework starts, drives and stops the toolkit.
// Main (UI) thread only.
#pragma once

#include "zgui/ZGUIEventSet.h"
#include "zgui/ZGUISingleton.h"
#include "zgui/ZGUIString.h"

namespace ZGUI {

class ImageCodec;
class Logger;
class Renderer;
class ResourceProvider;
class ScriptModule;
class SoundPlayer;
class Tooltip;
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
    ResourceProvider* d_resourceProvider;
    ScriptModule* d_scriptModule;
    Logger* d_logSink;
};

}  // namespace ZGUI
