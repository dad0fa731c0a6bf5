// The one object through which the game UI framework starts, drives and stops the toolkit.
// Main (UI) thread only.
#pragma once

#include "zgui/image.h"
#include "zgui/event_args.h"
#include "zgui/event_set.h"
#include "zgui/script_module.h"
#include "zgui/singleton.h"
#include "zgui/string.h"
#include "zgui/u_dim.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

namespace ZGUI {

class Font;
class Image;
class ImageCodec;
class Logger;
class RenderedStringParser;
class Renderer;
class ResourceProvider;
class ScriptModule;
class SoundPlayer;
class Tooltip;
class UIEffectManager;
class Window;
class WindowRendererModule;
class XMLParser;

// One multi-click counter. Its clock is SGetMilliSecondes, which tests set.
struct ClickTracker {
    ClickTracker();
    void restartTimer();
    // Seconds since the last restart.
    double elapsed() const;

    uint32_t timer;  // milliseconds of the last restart
    int clickCount;
    bool released;              // key trackers: the key went up since its last press
    bool doubleKeyDownEnabled;  // key trackers: a second press may count as a double press
    Rect clickArea;
    Window* targetWindow;
};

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
    // Never set: windows fall back to their own parsers.
    RenderedStringParser* getDefaultRenderedStringParser() const { return d_defaultStringParser; }
    // A tooltip the System made from a type name is destroyed when another one replaces it.
    void setDefaultTooltip(Tooltip* tooltip);
    // Makes the default tooltip, named DefaultTooltipName, from a window type; an empty type or
    // one that makes no tooltip leaves none.
    void setDefaultTooltip(const String& type);
    static constexpr const char* DefaultTooltipName = "ZGUI::System::default__auto_tooltip__";
    void signalRedraw() { d_redrawRequested = true; }
    bool isRedrawRequested() const { return d_redrawRequested; }
    // The window manager tells the System that a window is gone.
    void notifyWindowDestroyed(const Window* window);

    // ---- per-frame work ------------------------------------------------------------------
    // False (and nothing happens) without a visible GUI sheet. Windows and automatic actions
    // get at most 0.066 s; timers and the time sum get the whole step.
    bool injectTimePulse(float timeElapsed);
    // Redraws what was invalidated, then frees the windows destroyed during the frame.
    void renderGUI();
    // A full frame with the redraw flags the caller set: begins the renderer's frame and draws the
    // root window into the default surface, but leaves the frame open: the caller ends it
    // (endRendering of the renderer), so it can draw on top of the whole UI first.
    void renderGUIForced();
    void forceUpdateGUI() { d_forceUpdateRequested = true; }
    // After the graphics device was lost.
    void invalidateGUISheet();
    // The display changed size: the renderer, imagesets, fonts and cursor learn it, the root
    // window is laid out again, and EventDisplaySizeChanged fires.
    void notifyDisplaySizeChanged(const Size& new_size);
    float getCurTimeElapsed() const { return d_curTimeElapsed; }
    // While a time pulse is delivered: its length as given, before the windows' cap on it; 0
    // outside a pulse. A blink kept on this runs at its own rate when pulses come far apart.
    float getTimePulse() const { return d_timePulse; }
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
    // Held system keys, modifier keys and mouse buttons are forgotten (the app lost focus).
    void clearInputState() { resetSystemKeys(); }
    // Throws InvalidRequestException for a value that is no mouse button.
    static uint mouseButtonToSyskey(uint btn);
    // Tracks the modifier keys; yields the system key that changed, or 0.
    uint keyCodeToSyskey(uint key, bool pressed);
    // Keys 0 to 254 only.
    void setDoubleKeyDownEnabled(uint key, bool setting);
    float getMouseMoveScaling() const { return d_mouseMoveScaling; }
    void setMouseMoveScaling(float scaling) { d_mouseMoveScaling = scaling; }

    // ---- input injection: each returns whether some handler marked the input handled ---------
    bool injectTouchDown(uint id, float x, float y);
    bool injectTouchMove(uint id, float x, float y, float refX, float refY);
    // A move of a touch that belongs to the game beneath the windows: the touch's place and its
    // drag state follow the finger as injectTouchMove keeps them, and no window hears of it.
    void trackTouchMove(uint id, float x, float y, float refX, float refY);
    bool injectTouchUp(uint id, float x, float y);
    Vector2 getTouchPosition(uint id) const;
    // Pointer moves reach the window that holds the input capture (drags of thumbs, drag
    // containers, panes); without a capture they only move the cursor.
    bool injectMousePosition(float x, float y);
    bool injectMouseMove(float dx, float dy);
    bool injectMouseButtonDown(uint button);
    bool injectMouseButtonUp(uint button);
    bool injectMouseWheelChange(float delta);
    bool injectKeyDown(uint key);
    bool injectKeyUp(uint key);
    bool injectChar(utf32 codepoint);
    bool injectString(const String& text);
    bool injectJoystickButtonDown(uint button);
    bool injectJoystickButtonUp(uint button);
    bool injectJoystickAxisPosition(int axis, int power);
    bool injectJoystickAxisRotation(int axis, int power);
    bool injectJoystickDirection(int direction);
    bool injectAcceleration(float x, float y, float z);
    bool injectGyroscope(float x, float y, float z);
    Window* getKeyboardTargetWindow() const;
    Window* getTargetWindow(const Vector2& point, bool allowDisabled) const;

    // ---- shielding window, menu ----------------------------------------------------------------
    void setShieldingEventWindow(Window* window) { d_shieldingEventWindow = window; }
    Window* getShieldingEventWindow() const { return d_shieldingEventWindow; }
    void addToShieldingWindowList(const String& name, bool recursive);
    bool isInShieldingWindowList(const String& name) const;
    void deleteFromShieldingWindowList(const String& name, bool recursive);
    void clearShieldingWindowList() { d_shieldingWindowList.clear(); }
    void showMenu(Window* menu, float x, float y);
    void positionMenu(Window* menu, float x, float y);
    void hideMenu();
    Window* getMenuWindow() const { return d_menuWindow; }

    // ---- scripts -----------------------------------------------------------------------------
    // Each forwards to the script module and logs (never passes on) what it throws.
    void executeScriptFile(const String& filename, const String& resourceGroup = String()) const;
    int executeScriptGlobal(const String& function_name) const;
    void executeScriptString(const char* str) const;
    // The function at a dotted path ("Ctrl.TouchDown") called with values, never source text.
    void executeScriptFunction(const char* path, std::initializer_list<ScriptArg> args) const;

    // ---- fonts, UI effects -------------------------------------------------------------------
    Font* getDefaultFont() const { return d_defaultFont; }
    // Fires EventDefaultFontChanged.
    void setDefaultFont(Font* font);
    // An empty name sets no font; an unknown name throws the font manager's error.
    void setDefaultFont(const String& name);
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

    const Image* getDefaultMouseCursor() const { return d_defaultMouseCursor; }
    // The all-bits-set pointer value means no cursor. Fires EventDefaultMouseCursorChanged.
    void setDefaultMouseCursor(const Image* image);
    // The named image of a held imageset; an unknown imageset throws the manager's error.
    void setDefaultMouseCursor(const String& imageset, const String& image_name);
    // The script run when the System is destroyed (from the configuration file).
    const String& getTerminateScriptName() const { return d_termScriptName; }

    ResourceProvider* getResourceProvider() const { return d_resourceProvider; }
    XMLParser* getXMLParser() const { return d_xmlParser; }
    // The parser chosen at creation stays.
    void setXMLParser(const String&) {}
    // Plays the file that the sound-effect table gives for the name (empty when it has none).
    void playSound(const String& name);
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
    System(Renderer* renderer, ResourceProvider* resourceProvider, XMLParser* xmlParser, ScriptModule* scriptModule,
           const String& configFile, WindowRendererModule* windowRendererModule, SoundPlayer* soundPlayer,
           void* fastTrigTable);
    ~System() override;
    // Deletes the singletons the System made; shared by destruction and a failed construction.
    void releaseSingletons();
    void updateClickTracker(ClickTracker& tracker, const Vector2& p, Window* target, int limit, bool touch);
    void closeMenuAfterPress(Window* target);
    // Hands a pointer move to the window that holds the capture, if one does.
    bool moveToCapture(const Vector2& from);
    void destroyOwnedDefaultTooltip();
    void raiseLongPress();
    // Joystick: the two inputs held together, from the per-part counts.
    struct JoystickPart {
        int kind;
        int activeCount;
    };
    struct JoystickButton {
        int kind;
        int index;
        bool pressed;
    };
    void updateJoystickCombination();
    int highestActiveInput(int part, int below) const;
    bool injectJoystickAxis(int axis, int power, bool rotation);
    bool injectJoystickButton(uint button, bool down);

    Renderer* d_renderer;
    WindowRendererModule* d_windowRendererModule;
    SoundPlayer* d_soundPlayer;
    void* d_fastTrigTable;
    Window* d_guiSheet;
    Window* d_modalTarget;
    Tooltip* d_defaultTooltip;
    bool d_ownsDefaultTooltip;
    RenderedStringParser* d_defaultStringParser;
    Font* d_defaultFont;
    ImageRef d_defaultMouseCursor;
    String d_termScriptName;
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
    float d_timePulse = 0;
    std::vector<String> d_alternativeFontPaths;
    ResourceProvider* d_resourceProvider;
    bool d_ownsResourceProvider;
    XMLParser* d_xmlParser;
    bool d_ownsXMLParser;
    ScriptModule* d_scriptModule;
    Logger* d_logSink;

    Window* d_shieldingEventWindow;
    std::vector<String> d_shieldingWindowList;
    Window* d_menuWindow;
    float d_mouseMoveScaling;
    bool d_forceUpdateRequested;
    ClickTracker d_mouseClickTrackers[5];
    ClickTracker d_keyClickTrackers[255];
    JoystickPart d_partSummary[4];
    JoystickButton d_buttons[32];
    JoystickCombinationKey d_combination;
    uint d_axisPositionFlags, d_lastAxisPositionFlags;
    uint d_axisRotationFlags, d_lastAxisRotationFlags;
    uint d_hatFlags, d_lastHatFlags;
    int d_touchCount;
    // Seconds the touch has been held, measured from its press on the millisecond clock: a pulse
    // that a rest or a slow frame stretched must not turn a click into a long press.
    float d_longPressTimer;
    uint32_t d_touchDownTime;  // milliseconds of the press
    Vector2 d_touchDownPosition;
    Window* d_touchDownWindow;
    bool d_longPressFired;
    std::map<uint, Vector2> d_touchPositions;
    // 0 idle, 1 pressed (waiting for a long press), 2 released, 3 moved away.
    int d_touchState;
};

}  // namespace ZGUI
