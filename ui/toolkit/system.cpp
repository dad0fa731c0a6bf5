// The toolkit's System: singleton, services, the managers it owns and the log.
#include "zgui/system.h"

#include "zgui/config_xml_handler.h"
#include "zgui/event_ids.h"
#include "zgui/exceptions.h"
#include "zgui/input_event.h"
#include "zgui/font.h"
#include "zgui/glyph_page_cache.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/interpolation.h"
#include "zgui/logger.h"
#include "zgui/mouse_cursor.h"
#include "zgui/resource_provider.h"
#include "zgui/scheme.h"
#include "zgui/script_module.h"
#include "zgui/sound_effect_manager.h"
#include "zgui/sound_player.h"
#include "zgui/ui_effect_manager.h"
#include "zgui/widget_look_manager.h"
#include "zgui/widgets.h"
#include "zgui/window_data_manager.h"
#include "zgui/window_factory.h"
#include "zgui/window_manager.h"
#include "zgui/window_renderer.h"
#include "zgui/renderer.h"
#include "zgui/rendering_surface.h"
#include "zgui/xml_parser.h"

#include "system/time.h"

#include <algorithm>
#include <clocale>

namespace ZGUI {

namespace {
// The standard window types, in their registration order.
void addStandardWindowFactories() {
    // Registration runs after the factory and window managers are constructed and before the
    // configuration loads any resources, so a layout or scheme loaded there can already ask for
    // these types.
    WindowFactoryManager::addFactory<GUISheet>();
    WindowFactoryManager::addFactory<DragContainer>();
    WindowFactoryManager::addFactory<ScrolledContainer>();
    WindowFactoryManager::addFactory<ClippedContainer>();
    WindowFactoryManager::addFactory<Checkbox>();
    WindowFactoryManager::addFactory<PushButton>();
    WindowFactoryManager::addFactory<RadioButton>();
    WindowFactoryManager::addFactory<Combobox>();
    WindowFactoryManager::addFactory<ComboDropList>();
    WindowFactoryManager::addFactory<Editbox>();
    WindowFactoryManager::addFactory<FrameWindow>();
    WindowFactoryManager::addFactory<ItemEntry>();
    WindowFactoryManager::addFactory<Listbox>();
    WindowFactoryManager::addFactory<Menubar>();
    WindowFactoryManager::addFactory<PopupMenu>();
    WindowFactoryManager::addFactory<MenuItem>();
    WindowFactoryManager::addFactory<MultiLineEditbox>();
    WindowFactoryManager::addFactory<ProgressBar>();
    WindowFactoryManager::addFactory<ScrollablePane>();
    WindowFactoryManager::addFactory<Scrollbar>();
    WindowFactoryManager::addFactory<Slider>();
    WindowFactoryManager::addFactory<Spinner>();
    WindowFactoryManager::addFactory<TabButton>();
    WindowFactoryManager::addFactory<TabControl>();
    WindowFactoryManager::addFactory<Thumb>();
    WindowFactoryManager::addFactory<Titlebar>();
    WindowFactoryManager::addFactory<Tooltip>();
    WindowFactoryManager::addFactory<ItemListbox>();
    WindowFactoryManager::addFactory<GroupBox>();
    WindowFactoryManager::addFactory<Tree>();
}
}  // namespace

// Returns a reference to a heap object that the caller must not delete directly; destroy() does
// that. The image codec and the second string are accepted but not used.
System& System::create(Renderer& renderer, ResourceProvider* resourceProvider, XMLParser* xmlParser, ImageCodec*,
                       ScriptModule* scriptModule, const String& configFile, const String&,
                       WindowRendererModule* windowRendererModule, SoundPlayer* soundPlayer, void* fastTrigTable) {
    return *new System(&renderer, resourceProvider, xmlParser, scriptModule, configFile, windowRendererModule,
                       soundPlayer, fastTrigTable);
}

// Builds a System with no renderer, so the rendering paths below test d_renderer before using it.
// The parser is null too, which makes the constructor create one, and the empty configuration name
// skips the configuration file.
System& System::create(ResourceProvider* resourceProvider, ScriptModule* scriptModule) {
    return *new System(nullptr, resourceProvider, nullptr, scriptModule, String(), nullptr, nullptr, nullptr);
}

// Deleting a null pointer does nothing, so calling this when no System exists is harmless.
void System::destroy() { delete getSingletonPtr(); }

// Builds everything in dependency order: resource provider, parser, configuration, managers,
// window types, resources, defaults and finally scripts. The renderer, sound player and script
// module are only borrowed; a provider or parser is owned only when it had to be made here, which
// the two owns flags record.
System::System(Renderer* renderer, ResourceProvider* resourceProvider, XMLParser* xmlParser, ScriptModule* scriptModule,
               const String& configFile, WindowRendererModule* windowRendererModule, SoundPlayer* soundPlayer,
               void* fastTrigTable)
    : d_redrawRequested(false),
      d_drawListChanged(false),
      d_logWindowDestruction(false),
      d_systemScale(1.0f),
      d_renderer(renderer),
      d_windowRendererModule(windowRendererModule),
      d_soundPlayer(soundPlayer),
      d_fastTrigTable(fastTrigTable),
      d_guiSheet(nullptr),
      d_modalTarget(nullptr),
      d_defaultTooltip(nullptr),
      d_ownsDefaultTooltip(false),
      d_defaultStringParser(nullptr),
      d_defaultFont(nullptr),
      d_defaultMouseCursor(nullptr),
      d_sysKeys(0),
      d_mouseKeys(0),
      d_modifiers{false, false, false, false, false, false},
      d_singleClickTimeout(0.0),
      d_multiClickTimeout(0.33),
      d_multiClickAreaSize(12, 12),
      d_generateMultiClicks(true),
      d_uiEffectManager(nullptr),
      d_curTimeElapsed(0),
      d_resourceProvider(resourceProvider),
      d_ownsResourceProvider(false),
      d_xmlParser(xmlParser),
      d_ownsXMLParser(false),
      d_scriptModule(scriptModule),
      d_logSink(nullptr),
      d_shieldingEventWindow(nullptr),
      d_menuWindow(nullptr),
      d_mouseMoveScaling(1.0f),
      d_forceUpdateRequested(false),
      d_axisPositionFlags(0),
      d_lastAxisPositionFlags(0),
      d_axisRotationFlags(0),
      d_lastAxisRotationFlags(0),
      d_hatFlags(0),
      d_lastHatFlags(0),
      d_touchCount(0),
      d_longPressTimer(0),
      d_touchDownTime(0),
      d_touchDownWindow(nullptr),
      d_longPressFired(false),
      d_touchState(0) {
    for (JoystickPart& p : d_partSummary) p = JoystickPart{-1, 0};
    for (JoystickButton& b : d_buttons) b = JoystickButton{-1, -1, false};
    // A key never pressed counts as released, so that its first press starts the double-press
    // interval (otherwise the first two quick presses of a key would never make a double).
    for (ClickTracker& k : d_keyClickTrackers) k.released = true;
    // Numbers in the toolkit's files use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // A failure part-way releases what was made, so that a later create starts clean.
    try {
        // The ownership flag is set only after the allocation succeeds, so cleanup after a failure
        // deletes just what was made here and leaves a supplied provider alone.
        if (!d_resourceProvider) {
            d_resourceProvider = new DefaultResourceProvider();
            d_ownsResourceProvider = true;
        }
        if (!d_xmlParser) {
            d_xmlParser = createParser();
            d_ownsXMLParser = true;
        }
        // A supplied parser is initialised here as well, which is why releaseSingletons() calls
        // cleanup() on any parser but destroys only an owned one.
        d_xmlParser->initialise();
        Config_xmlHandler config;
        // With no file name the handler keeps the state it was constructed with, and the apply
        // steps below still run on it.
        if (!configFile.empty()) d_xmlParser->parseXMLFile(config, configFile, "ZGUIConfig.xsd", String());
        config.applyLoggingSettings();
        // A provider of the framework keeps its own directories.
        if (d_ownsResourceProvider) config.applyResourceDirectories();
        config.applyXMLParserSetting();
        config.applyDefaultResourceGroups();
        // The results of these new expressions are not kept because each manager is reached
        // through its singleton pointer. releaseSingletons() is what deletes them, so a manager
        // added here needs a matching delete there.
        new ImagesetManager();
        new FontManager();
        new WindowFactoryManager();
        new WindowManager();
        new WindowDataManager();
        new SchemeManager();
        new MouseCursor();
        new GlobalEventSet();
        new WidgetLookManager();
        new WindowRendererManager();
        new SoundEffectManager();
        new InterpolationManager();
        addStandardWindowFactories();
        // Lets "DefaultGUISheet" be used as a type name that resolves to the plain GUISheet type.
        // The target factory has to be registered first, which the line above does.
        WindowFactoryManager::getSingleton().addWindowTypeAlias("DefaultGUISheet", GUISheet::WidgetTypeName);
        // Resources load before the default font, cursor and sheet are applied, because those
        // defaults can name things the resources define.
        config.loadAutoResources();
        config.applyDefaultFont();
        config.applyDefaultMouseCursor();
        config.applyDefaultGUISheet();
        // Bindings exist before the init script runs, so the script can use them. The name of the
        // terminate script is copied now because the handler is local to this block, while the
        // destructor needs the name much later.
        if (d_scriptModule) {
            d_scriptModule->createBindings();
            config.runInitScript();
            d_termScriptName = config.getTerminateScript();
        }
    } catch (...) {
        // When a constructor throws, its own destructor does not run, so the teardown has to be
        // done here. The factory manager is checked for null since the failure may have come
        // before it was created.
        if (WindowFactoryManager* wfm = WindowFactoryManager::getSingletonPtr()) wfm->removeAllFactories();
        releaseSingletons();
        throw;
    }
    // A cursor at the end means that no pass is under way; the next pulse then starts from the
    // beginning of the map.
    d_timerCursor = d_timerWindows.end();
    d_autoActionCursor = d_autoActionWindows.end();
}

// Shared by the destructor and by the constructor's failure path. It copes with a half-built
// System because deleting a null singleton does nothing, and it clears the parser and provider
// pointers with their flags so that neither can be released twice.
void System::releaseSingletons() {
    // The glyph pages go before the fonts and imagesets their statuses name.
    delete GlyphPageCache::getSingletonPtr();
    delete SchemeManager::getSingletonPtr();
    delete WindowManager::getSingletonPtr();
    delete WindowDataManager::getSingletonPtr();
    delete WindowFactoryManager::getSingletonPtr();
    delete WidgetLookManager::getSingletonPtr();
    delete WindowRendererManager::getSingletonPtr();
    // Cleared first, so that deleting the fonts fires no default-font change during teardown.
    d_defaultFont = nullptr;
    // Fonts and imagesets go after the window manager, so windows are gone before the fonts and
    // images they draw with.
    delete FontManager::getSingletonPtr();
    delete MouseCursor::getSingletonPtr();
    delete ImagesetManager::getSingletonPtr();
    delete GlobalEventSet::getSingletonPtr();
    delete SoundEffectManager::getSingletonPtr();
    delete InterpolationManager::getSingletonPtr();
    // The parser and the provider go last, after the managers that load through them.
    if (d_xmlParser) d_xmlParser->cleanup();
    if (d_ownsXMLParser) destroyParser(d_xmlParser);
    d_xmlParser = nullptr;
    d_ownsXMLParser = false;
    if (d_ownsResourceProvider) delete d_resourceProvider;
    d_resourceProvider = nullptr;
    d_ownsResourceProvider = false;
}

// Teardown runs from the most dependent to the least: terminate script, tooltip, windows,
// factories, script bindings, then the managers and services.
System::~System() {
    d_logWindowDestruction = false;
    // Runs while the windows and bindings still exist, so the script can reach both.
    // executeScriptFile() catches what the script throws; an exception leaving a destructor would
    // end the program.
    if (!d_termScriptName.empty()) executeScriptFile(d_termScriptName);
    // The tooltip is taken out of whatever window it hangs on before the mass destruction, so it
    // is not torn down as somebody's child.
    if (d_defaultTooltip) {
        if (Window* parent = d_defaultTooltip->getParent()) parent->removeChildWindow(d_defaultTooltip);
        d_defaultTooltip->hide();
    }
    WindowManager& wm = WindowManager::getSingleton();
    wm.lock();
    // Destroyed windows wait in the dead pool until it is cleaned, so the pool is emptied here,
    // ahead of removing the factories. notifyWindowDestroyed() can still be reached during this
    // step, and the fields it touches are all still alive.
    wm.destroyAllWindows();
    wm.cleanDeadPool();
    WindowFactoryManager::getSingleton().removeAllFactories();
    if (d_scriptModule) d_scriptModule->destroyBindings();
    releaseSingletons();
    d_shieldingWindowList.clear();
}

// Two flags steer a frame. d_redrawRequested decides whether the sheet is walked at all, and
// d_drawListChanged decides whether old geometry is thrown away first. With neither set, the frame
// only ends rendering, empties the dead pool and serves a pending forced update.
void System::renderGUI() {
    if (d_drawListChanged && d_renderer) d_renderer->beginRendering();
    if (d_redrawRequested) {
        if (d_guiSheet) {
            if (d_drawListChanged) {
                if (RenderingSurface* s = d_guiSheet->getTargetRenderingSurface()) s->clearGeometry();
            }
            d_guiSheet->render(false);
        } else if (d_renderer) {
            // Without a sheet there is nothing to draw, so the default root is emptied; otherwise
            // the last sheet's geometry would stay on screen.
            d_renderer->getDefaultRenderingRoot().clearGeometry();
        }
        d_redrawRequested = false;
    }
    d_drawListChanged = false;
    if (d_renderer) d_renderer->endRendering();
    // Cleaned after drawing, so windows destroyed earlier in the frame are freed only once the
    // sheet has been walked.
    WindowManager::getSingleton().cleanDeadPool();
    // A forced update is served once per request, after the frame has ended, and the request is
    // cleared even when there is no renderer.
    if (d_forceUpdateRequested) {
        if (d_renderer) d_renderer->forceUpdate();
        d_forceUpdateRequested = false;
    }
}

// Unlike renderGUI(), this begins rendering unconditionally and, when a redraw is requested,
// clears the sheet's surface without looking at d_drawListChanged. A pending forced update stays
// pending for renderGUI().
void System::renderGUIForced() {
    if (d_renderer) d_renderer->beginRendering();
    if (d_redrawRequested) {
        if (d_guiSheet) {
            if (RenderingSurface* s = d_guiSheet->getTargetRenderingSurface()) {
                s->clearGeometry();
                // A rendering window is itself drawn through geometry held by its owner surface,
                // so that copy has to be cleared along with its own contents.
                if (s->isRenderingWindow()) static_cast<RenderingWindow*>(s)->getOwner().clearGeometry();
            }
            d_guiSheet->render(false);
        } else if (d_renderer) {
            d_renderer->getDefaultRenderingRoot().clearGeometry();
        }
    }
    d_redrawRequested = false;
    d_drawListChanged = false;
    WindowManager::getSingleton().cleanDeadPool();
}

void System::notifyDisplaySizeChanged(const Size& new_size) {
    // Auto-scaled imagesets and fonts stale the kept imagery themselves; windows whose area or
    // clip follows the display draw anew through their own key.
    if (d_renderer) d_renderer->setDisplaySize(new_size);
    if (ImagesetManager* imagesets = ImagesetManager::getSingletonPtr()) imagesets->notifyDisplaySizeChanged(new_size);
    if (FontManager* fonts = FontManager::getSingletonPtr()) fonts->notifyDisplaySizeChanged(new_size);
    if (MouseCursor* cursor = MouseCursor::getSingletonPtr()) cursor->notifyDisplaySizeChanged(new_size);
    if (d_guiSheet) {
        // The root's parent size is the display: its area and every child's follow.
        WindowEventArgs parentSized(nullptr);
        d_guiSheet->onParentSized(parentSized);
        d_guiSheet->invalidate(true);
        d_guiSheet->invalidateRenderingSurface();
    }
    // Fired last, so handlers see the windows already laid out for the new size.
    DisplayEventArgs args(new_size);
    fireEvent(EventDisplaySizeChanged, args);
}

void System::invalidateGUISheet() {
    if (d_guiSheet) d_guiSheet->invalidate(true);
}

void System::playSound(const String& name) {
    SoundEffectManager* effects = SoundEffectManager::getSingletonPtr();
    // Without a sound player the call is silently ignored. Without an effect manager the player is
    // still called, with an empty file name.
    if (d_soundPlayer) d_soundPlayer->play(effects ? effects->getSoundEffectFile(name) : String());
}

// The old module drops its bindings before the new one creates its own, so the two sets never
// overlap. The old module is not deleted; it stays with whoever supplied it. Null is allowed and
// simply leaves scripting off.
void System::setScriptingModule(ScriptModule* scriptModule) {
    if (d_scriptModule) d_scriptModule->destroyBindings();
    d_scriptModule = scriptModule;
    if (d_scriptModule) d_scriptModule->createBindings();
}

// Messages are dropped while no sink is set, which is the state right after construction starts.
void System::logEvent(const String& message) {
    if (d_logSink) d_logSink->logEvent(String("Zenvor GameUI ") + message, 2);
}

// Both bounds are exclusive, and 0 means the value is in range. With min 0 and max 10, a value of
// 5 returns 0, while 0 and 10 each log the message and return 1.
int System::checkRange(int min, int max, int value, const String& message) {
    if (min < value && value < max) return 0;
    logEvent(message);
    return 1;
}

// Hands the previous sheet back without destroying it. The event's arguments carry that old sheet,
// while the new one is already in place when handlers run. A null sheet is allowed.
Window* System::setGUISheet(Window* sheet) {
    Window* old = d_guiSheet;
    d_guiSheet = sheet;
    if (sheet) {
        WindowEventArgs args(nullptr);
        sheet->onParentSized(args);
    }
    WindowEventArgs changed(old);
    fireEvent(EventGUISheetChanged, changed);
    return old;
}

// The new font is stored before anyone is told, so windows that fall back on the default pick it
// up in their handlers. The global event follows once the windows have adjusted.
void System::setDefaultFont(Font* font) {
    d_defaultFont = font;
    if (WindowManager* wm = WindowManager::getSingletonPtr()) {
        // Copied: a font handler may create or destroy windows.
        std::vector<Window*> windows;
        for (const auto& entry : wm->getRegistry()) windows.push_back(entry.second);
        for (Window* w : windows) {
            // Windows with a font of their own are not affected by the default and are skipped.
            if (w->getFont(false)) continue;
            WindowEventArgs changed(w);
            w->onFontChanged(changed);
        }
    }
    EventArgs args;
    fireEvent(EventDefaultFontChanged, args);
}

// An empty name clears the default font instead of looking one up.
void System::setDefaultFont(const String& name) {
    setDefaultFont(name.empty() ? nullptr : &FontManager::getSingleton().get(name));
}

void System::destroyOwnedDefaultTooltip() {
    // The fields are cleared before the window is destroyed, because destruction reports back
    // through notifyWindowDestroyed() and must not find a stale default. A tooltip supplied from
    // outside is only forgotten, not destroyed.
    Tooltip* owned = d_ownsDefaultTooltip ? d_defaultTooltip : nullptr;
    d_ownsDefaultTooltip = false;
    d_defaultTooltip = nullptr;
    if (owned)
        if (WindowManager* wm = WindowManager::getSingletonPtr()) wm->destroyWindow(owned);
}

void System::setDefaultTooltip(Tooltip* tooltip) {
    // The tooltip already in place, handed back, stays (and stays owned if it was made here).
    if (tooltip == d_defaultTooltip) return;
    // This clears the ownership flag too, so a tooltip passed in by pointer stays the caller's.
    destroyOwnedDefaultTooltip();
    d_defaultTooltip = tooltip;
}

void System::setDefaultTooltip(const String& type) {
    // The old tooltip must go first, since its replacement is created under the same reserved
    // name. An empty type therefore just removes the tooltip made here.
    destroyOwnedDefaultTooltip();
    if (type.empty()) return;
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm) return;
    Window* made = nullptr;
    try {
        // An unknown type is tolerated and leaves the System with no default tooltip; other
        // exceptions pass to the caller.
        made = wm->createWindow(type, DefaultTooltipName);
    } catch (const UnknownObjectException&) {
        made = nullptr;
    }
    d_defaultTooltip = dynamic_cast<Tooltip*>(made);
    // A type that is no tooltip must not linger under the reserved name.
    if (made && !d_defaultTooltip) wm->destroyWindow(made);
    d_ownsDefaultTooltip = d_defaultTooltip != nullptr;
}

void System::setDefaultMouseCursor(const Image* image) {
    // An address with all bits set is a marker for "no cursor" and is stored as null, so later
    // readers need to test for null only.
    d_defaultMouseCursor = image == reinterpret_cast<const Image*>(~uintptr_t(0)) ? nullptr : image;
    EventArgs args;
    fireEvent(EventDefaultMouseCursorChanged, args);
}

void System::setDefaultMouseCursor(const String& imageset, const String& image_name) {
    setDefaultMouseCursor(ImagesetManager::getSingleton().get(imageset).getImage(image_name));
}

// Drops each raw pointer the System holds to the window, so none dangles. The window is only
// compared and asked for its name. A new field that remembers a window needs a line here as well.
void System::notifyWindowDestroyed(const Window* window) {
    if (d_guiSheet == window) d_guiSheet = nullptr;
    if (d_modalTarget == window) d_modalTarget = nullptr;
    if (d_defaultTooltip == window) {
        d_defaultTooltip = nullptr;
        d_ownsDefaultTooltip = false;
    }
    if (d_shieldingEventWindow == window) d_shieldingEventWindow = nullptr;
    // A destroyed menu must not be hidden again at the next press.
    if (d_menuWindow == window) d_menuWindow = nullptr;
    // A new window at the same address must not count as the same click target.
    if (d_touchDownWindow == window) d_touchDownWindow = nullptr;
    for (ClickTracker& t : d_mouseClickTrackers)
        if (t.targetWindow == window) t.targetWindow = nullptr;
    for (ClickTracker& t : d_keyClickTrackers)
        if (t.targetWindow == window) t.targetWindow = nullptr;
    // A drag in progress must not tell a destroyed drop target that it leaves.
    if (auto* drag = dynamic_cast<DragContainer*>(Window::getCaptureWindow())) drag->forgetDropTarget(window);
    // The shielding list holds names rather than pointers, so the entry is found by name, and only
    // the first match is removed.
    auto name = std::find(d_shieldingWindowList.begin(), d_shieldingWindowList.end(), window->getName());
    if (name != d_shieldingWindowList.end()) d_shieldingWindowList.erase(name);
    // The next pulse erases these entries at its cursor.
    Window* key = const_cast<Window*>(window);
    // The entry is marked instead of erased because a timer callback may destroy a window while
    // injectTimePulse() is walking this map, and erasing the entry its cursor stands on would
    // break the walk.
    auto t = d_timerWindows.find(key);
    if (t != d_timerWindows.end()) t->second = false;
    auto a = d_autoActionWindows.find(key);
    if (a != d_autoActionWindows.end()) a->second = 0;
}

// Drives one tick: sheet update, glyph page sweep, long press, timers, then auto actions. With no
// visible sheet it returns false and nothing advances, not even the elapsed time.
bool System::injectTimePulse(float timeElapsed) {
    if (!d_guiSheet || !d_guiSheet->isVisible()) return false;
    // A long frame is capped for the sheet update and the auto actions, while timers and the
    // running total get the real time. For a frame of 0.2 seconds the sheet sees 0.066 and the
    // timers see 0.2.
    const float clamped = double(timeElapsed) > 0.066 ? 0.066f : timeElapsed;
    {
        // The pulse value is reset by a destructor so that it returns to zero even if a window's
        // update throws.
        struct PulseScope {
            float& pulse;
            ~PulseScope() { pulse = 0; }
        } scope{d_timePulse};
        d_timePulse = timeElapsed;
        d_guiSheet->update(clamped);
    }
    d_curTimeElapsed += timeElapsed;
    if (GlyphPageCache* glyphPages = GlyphPageCache::getSingletonPtr()) glyphPages->sweep();
    if (d_touchState == 1) {
        // Held as far as input was taken in: a lift still queued behind a slow frame is not
        // seen yet, and the frame's length says nothing of the finger.
        uint32_t seen = SGetMilliSecondes();
        uint32_t taken = 0;
        // The signed difference keeps the comparison right when the millisecond counter wraps. If
        // the clock reads 5000, input was taken up to 4800 and the finger went down at 4600, the
        // hold counts as 200 ms rather than 400, so no long press is raised yet.
        if (SGetInputTakenTime(&taken) && int32_t(seen - taken) > 0) seen = taken;
        // Input may have been taken in only up to a moment before the touch began, which would
        // give a negative hold; that counts as zero.
        const int32_t heldMs = std::max<int32_t>(0, int32_t(seen - d_touchDownTime));
        d_longPressTimer = float(heldMs) / 1000.0f;
        if (heldMs >= 300) raiseLongPress();
    }
    // The cursor is a member, so a pass cut short by an exception resumes after the entry that
    // threw instead of starting over.
    if (d_timerCursor == d_timerWindows.end()) d_timerCursor = d_timerWindows.begin();
    while (d_timerCursor != d_timerWindows.end()) {
        // The cursor moves on before the entry is used, so erasing the entry leaves the cursor
        // valid.
        auto entry = d_timerCursor++;
        if (entry->second) {
            entry->first->updateTimers(timeElapsed);
        } else {
            d_timerWindows.erase(entry);
        }
    }
    if (d_autoActionCursor == d_autoActionWindows.end()) d_autoActionCursor = d_autoActionWindows.begin();
    while (d_autoActionCursor != d_autoActionWindows.end()) {
        auto entry = d_autoActionCursor++;
        // An entry with no bits left is removed here, since the functions that clear bits leave it
        // in the map.
        if (entry->second != 0) {
            entry->first->updateAutoActions(clamped);
        } else {
            d_autoActionWindows.erase(entry);
        }
    }
    return true;
}

// Only marks the entry, for the same reason as in notifyWindowDestroyed(); the next pass of
// injectTimePulse() removes it.
void System::unregisterTimerWindow(Window* window) {
    auto it = d_timerWindows.find(window);
    if (it != d_timerWindows.end()) it->second = false;
}

// A window not yet in the map starts from zero bits. Setting 1 and then 4 returns 1 and then 5.
uint System::setAutoActionFlag(Window* window, uint bits) {
    uint& entry = d_autoActionWindows[window];
    entry |= bits;
    return entry;
}

void System::clearAutoActionFlag(Window* window, uint bits) {
    auto it = d_autoActionWindows.find(window);
    // Clearing 1 from an entry of 5 leaves 4. An entry that reaches 0 stops receiving auto actions
    // and waits for the next pulse to erase it.
    if (it != d_autoActionWindows.end()) it->second &= ~bits;
}

void System::setSingleClickTimeout(double timeout) {
    // Stored before the event fires, so handlers read the new value; the event fires even when the
    // value is unchanged.
    d_singleClickTimeout = timeout;
    EventArgs args;
    fireEvent(EventSingleClickTimeoutChanged, args);
}

void System::setMultiClickTimeout(double timeout) {
    d_multiClickTimeout = timeout;
    EventArgs args;
    fireEvent(EventMultiClickTimeoutChanged, args);
}

void System::setMultiClickToleranceAreaSize(const Size& sz) {
    d_multiClickAreaSize = sz;
    EventArgs args;
    fireEvent(EventMultiClickAreaSizeChanged, args);
}

// Key, mouse button and modifier state are held in separate fields, so all three are cleared
// together to keep them in agreement.
void System::resetSystemKeys() {
    d_sysKeys = 0;
    d_mouseKeys = 0;
    for (bool& m : d_modifiers) m = false;
}

uint System::mouseButtonToSyskey(uint btn) {
    switch (btn) {
    case LeftButton:
        return LeftMouse;
    case RightButton:
        return RightMouse;
    case MiddleButton:
        return MiddleMouse;
    case X1Button:
        return X1Mouse;
    case X2Button:
        return X2Mouse;
    default:
        throw InvalidRequestException(
            "System::mouseButtonToSyskey - the parameter 'btn' is not a valid MouseButton value.", __FILE__,
            __LINE__);
    }
}

// Script failures are logged and go no further, and without a script module the call does nothing.
// The const_cast is needed because logEvent() is not const.
void System::executeScriptFile(const String& filename, const String& resourceGroup) const {
    if (!d_scriptModule) return;
    try {
        d_scriptModule->executeScriptFile(filename, resourceGroup);
    } catch (...) {
        const_cast<System*>(this)->logEvent(
            "System::executeScriptFile - An exception was thrown during the execution of the script file.");
    }
}

// Returns 0 both without a module and after an exception, so a caller cannot tell those cases from
// a script that returned 0.
int System::executeScriptGlobal(const String& function_name) const {
    if (!d_scriptModule) return 0;
    try {
        return d_scriptModule->executeScriptGlobal(function_name);
    } catch (...) {
        const_cast<System*>(this)->logEvent(
            "System::executeScriptGlobal - An exception was thrown during execution of the scripted function.");
    }
    return 0;
}

void System::executeScriptString(const char* str) const {
    if (!d_scriptModule) return;
    try {
        // A null string is run as an empty script, so the module is never handed null.
        d_scriptModule->executeScriptString(str ? str : "");
    } catch (...) {
        const_cast<System*>(this)->logEvent(
            "System::executeScriptString - An exception was thrown during execution of the script code.");
    }
}

void System::executeScriptFunction(const char* path, std::initializer_list<ScriptArg> args) const {
    if (!d_scriptModule || !path) return;
    try {
        // The arguments are passed as a pointer and a count into the initializer list, whose
        // storage lasts only for the caller's full expression, so the module must not keep the
        // pointer.
        d_scriptModule->executeScriptFunction(path, args.begin(), args.size());
    } catch (...) {
        const_cast<System*>(this)->logEvent(
            "System::executeScriptFunction - An exception was thrown during execution of the scripted function.");
    }
}

// The effect manager is optional and starts out null, so these effect calls do nothing without it.
// Here that gives -1, the same value getInvalidUIEffectHandle() returns in that case, so callers
// can compare the two.
int System::createUIEffect(const char* name, int playOnce, const Vector2* screenPosition) {
    return d_uiEffectManager ? d_uiEffectManager->createEffect(name, playOnce, screenPosition) : -1;
}

// Without a manager the result is 0.
int System::removeUIEffectWithResult(int handle) {
    return d_uiEffectManager ? d_uiEffectManager->removeEffect(handle) : 0;
}

void System::removeUIEffect(int handle) {
    if (d_uiEffectManager) d_uiEffectManager->removeEffect(handle);
}

int System::getInvalidUIEffectHandle() const {
    return d_uiEffectManager ? d_uiEffectManager->getInvalidHandle() : -1;
}

void System::setUIEffectVisible(int handle, bool visible) {
    if (d_uiEffectManager) d_uiEffectManager->setEffectVisible(handle, visible);
}

void System::setUIEffectScale(int handle, float scale) {
    if (d_uiEffectManager) d_uiEffectManager->setEffectScale(handle, scale);
}

void System::attachUIEffect(int handle, float x, float y, int playOnce, Window* window) {
    if (d_uiEffectManager) d_uiEffectManager->attachEffect(handle, x, y, playOnce, window);
}

}  // namespace ZGUI
