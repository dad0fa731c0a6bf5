// The toolkit's System: singleton, services, the managers it owns and the log.
#include "zgui/ZGUISystem.h"

#include "zgui/ZGUIEventIds.h"
#include "zgui/ZGUIInterpolation.h"
#include "zgui/ZGUILogger.h"
#include "zgui/ZGUIMouseCursor.h"
#include "zgui/ZGUIScriptModule.h"
#include "zgui/ZGUIWidgetLookManager.h"
#include "zgui/ZGUIWidgets.h"
#include "zgui/ZGUIWindowFactory.h"
#include "zgui/ZGUIWindowManager.h"

#include <clocale>

namespace ZGUI {

namespace {
// The standard window types, in their registration order.
void addStandardWindowFactories() {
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

// The constructor's alias "DefaultGUISheet" points at this name.
const char* const GUISheet::WidgetTypeName = "DefaultWindow";

// The parser, the codec and both strings are unnamed parameters and have no effect here. The
// object lives on the heap until destroy() deletes it through the singleton pointer.
System& System::create(Renderer& renderer, ResourceProvider* resourceProvider, XMLParser*, ImageCodec*,
                       ScriptModule* scriptModule, const String&, const String&,
                       WindowRendererModule* windowRendererModule, SoundPlayer* soundPlayer, void* fastTrigTable) {
    return *new System(&renderer, resourceProvider, scriptModule, windowRendererModule, soundPlayer, fastTrigTable);
}

// Leaves the renderer null, so code that asks this System for one has to cope with null.
System& System::create(ResourceProvider* resourceProvider, ScriptModule* scriptModule) {
    return *new System(nullptr, resourceProvider, scriptModule, nullptr, nullptr, nullptr);
}

void System::destroy() { delete getSingletonPtr(); }

System::System(Renderer* renderer, ResourceProvider* resourceProvider, ScriptModule* scriptModule,
               WindowRendererModule* windowRendererModule, SoundPlayer* soundPlayer, void* fastTrigTable)
    : d_redrawRequested(false),
      d_drawListChanged(false),
      d_logWindowDestruction(false),
      d_renderer(renderer),
      d_windowRendererModule(windowRendererModule),
      d_soundPlayer(soundPlayer),
      d_fastTrigTable(fastTrigTable),
      d_guiSheet(nullptr),
      d_modalTarget(nullptr),
      d_defaultTooltip(nullptr),
      d_resourceProvider(resourceProvider),
      d_scriptModule(scriptModule),
      d_logSink(nullptr) {
    // Numbers in the toolkit's files use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // The pointers are not kept: the destructor finds these objects again through their
    // singletons. The factory manager comes first because the standard types and the alias below
    // are registered with it.
    new WindowFactoryManager();
    new WindowManager();
    new MouseCursor();
    new GlobalEventSet();
    new WidgetLookManager();
    new InterpolationManager();
    addStandardWindowFactories();
    WindowFactoryManager::getSingleton().addWindowTypeAlias("DefaultGUISheet", GUISheet::WidgetTypeName);
    // Bindings come last, when the managers and window types that a script may reach already
    // exist.
    if (d_scriptModule) d_scriptModule->createBindings();
}

System::~System() {
    d_logWindowDestruction = false;
    // The tooltip is taken off its parent before the mass destruction below, so it does not go
    // down as the child of another window.
    if (d_defaultTooltip) {
        if (Window* parent = d_defaultTooltip->getParent()) parent->removeChildWindow(d_defaultTooltip);
        d_defaultTooltip->hide();
    }
    WindowManager& wm = WindowManager::getSingleton();
    // Windows go first, while their factories and the other managers still exist. The dead pool is
    // emptied before the factories are removed, so no window outlives the factory that made it.
    wm.lock();
    wm.destroyAllWindows();
    wm.cleanDeadPool();
    WindowFactoryManager::getSingleton().removeAllFactories();
    // Only the bindings are undone; the module itself is not deleted and stays with whoever passed
    // it in.
    if (d_scriptModule) d_scriptModule->destroyBindings();
    delete WindowManager::getSingletonPtr();
    delete WindowFactoryManager::getSingletonPtr();
    delete WidgetLookManager::getSingletonPtr();
    delete MouseCursor::getSingletonPtr();
    delete GlobalEventSet::getSingletonPtr();
    delete InterpolationManager::getSingletonPtr();
}

void System::setScriptingModule(ScriptModule* scriptModule) {
    // The old module drops its bindings before the new one makes its own. Passing the same module
    // again rebuilds them, and null leaves scripting off.
    if (d_scriptModule) d_scriptModule->destroyBindings();
    d_scriptModule = scriptModule;
    if (d_scriptModule) d_scriptModule->createBindings();
}

void System::logEvent(const String& message) {
    // The sink starts as null, so messages logged before one is set, including those from
    // construction, are dropped.
    if (d_logSink) d_logSink->logEvent(String("Zenvor GameUI ") + message, 2);
}

int System::checkRange(int min, int max, int value, const String& message) {
    // Both bounds are exclusive and 0 means in range: with min 0 and max 10, 5 gives 0, while 0
    // and 10 are logged and give 1.
    if (min < value && value < max) return 0;
    logEvent(message);
    return 1;
}

Window* System::setGUISheet(Window* sheet) {
    // The old sheet is handed back, not destroyed. The event carries it too, while handlers find
    // the new one already in place and sized. A null sheet skips the sizing but still fires the
    // event.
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

void System::setDefaultTooltip(Tooltip* tooltip) { d_defaultTooltip = tooltip; }

void System::notifyWindowDestroyed(const Window* window) {
    // Only addresses are compared, so the window's contents are not touched. The tests are
    // separate because one window may hold several of these roles, and a pointer left behind would
    // dangle.
    if (d_guiSheet == window) d_guiSheet = nullptr;
    if (d_modalTarget == window) d_modalTarget = nullptr;
    if (d_defaultTooltip == window) d_defaultTooltip = nullptr;
}

}  // namespace ZGUI
