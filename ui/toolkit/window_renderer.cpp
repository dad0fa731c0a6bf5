// Window renderers, their factories, the manager and the modules that register factories.
#include "zgui/window_renderer.h"

#include "zgui/property.h"
#include "zgui/rendering_surface.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window.h"
#include "toolkit_shared.h"

#include <algorithm>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
}  // namespace

// Gives a window its look and rendering context, and keeps the registry through which such
// renderers are created and destroyed by name. A module's registerers add factories to the
// manager's registry, and the manager finds a factory there both to create a renderer and to
// destroy it. Some factories are also held in a static list that outlives the manager, so a later
// manager starts with them. A renderer works on the window it is attached to, and remembers the
// last look found together with what it was found for.
WindowRenderer::WindowRenderer(const String& name, const String& class_name)
    : d_window(nullptr), d_name(name), d_class(class_name) {}

// Keeps one answer, valid for one window, look name hash and generation together. If the
// generation moves from 7 to 8, the comparison fails and the look is fetched again, so a pointer
// from before the change is not returned.
const WidgetLookFeel* WindowRenderer::getLookNFeel() const {
    WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr();
    if (!wlm || !d_window) return nullptr;
    // Every layout and draw asks; looks are only added or replaced, which moves the generation.
    const uint32_t name = d_window->getLookNFeel().get_hash_val();
    const uint32_t generation = WidgetLookManager::getGeneration();
    if (d_foundLook && d_foundFor == d_window && d_foundName == name && d_foundGeneration == generation)
        return d_foundLook;
    // A missing look is logged at every ask: it is not kept.
    d_foundLook = wlm->getWidgetLook(name);
    // Noted along with the look so that laysOutNothing() can answer without a lookup of its own.
    d_foundNoComponents = d_foundLook && d_foundLook->getWidgetComponents().empty();
    d_foundFor = d_window;
    d_foundName = name;
    d_foundGeneration = generation;
    return d_foundLook;
}

// True means a layout can be skipped; false also covers "not known". Nothing is looked up here, so
// a window with a named look gets false until getLookNFeel() has run for its present name and
// generation.
bool WindowRenderer::laysOutNothing() const {
    if (!d_emptyLayout || !d_window) return false;
    const String& look = d_window->getLookNFeel();
    if (look.empty()) return true;
    // Only a look found for this window under its name and the looks as they stand.
    return d_foundNoComponents && d_foundFor == d_window && d_foundName == look.get_hash_val() &&
           d_foundGeneration == WidgetLookManager::getGeneration();
}

// Needs an attached window: the outer rect is read before the look is asked for. Without a look,
// or without that area in it, the inner rect is the outer one.
Rect WindowRenderer::getUnclippedInnerRect() const {
    const Rect outer = d_window->getUnclippedOuterRect();
    const WidgetLookFeel* look = getLookNFeel();
    // Every layout asks: the name's hash is worked out once.
    static const String innerRect("inner_rect");
    if (look && look->isNamedAreaDefined(innerRect)) return look->getNamedAreaPixelRect(innerRect, *d_window, outer);
    return outer;
}

void WindowRenderer::getRenderingContext(RenderingContext& ctx) const { d_window->getRenderingContext_impl(ctx); }

uint WindowRenderer::getMemoryUsage() const {
    return d_name.getMemoryUsage() + d_class.getMemoryUsage() + uint(d_properties.capacity() * sizeof(Property*)) +
           20;
}

// The window pointer must be set already, and must still be set in onDetach(), as both reach the
// window through it.
void WindowRenderer::onAttach() {
    for (Property* p : d_properties) d_window->addProperty(p);
}

void WindowRenderer::onDetach() {
    for (auto it = d_properties.rbegin(); it != d_properties.rend(); ++it) d_window->removeProperty((*it)->getName());
}

// ---- manager -------------------------------------------------------------------------------

std::vector<std::unique_ptr<WindowRendererFactory>>& WindowRendererManager::ownedFactories() {
    // Built on first use, so it does not depend on a manager existing.
    static std::vector<std::unique_ptr<WindowRendererFactory>> owned;
    return owned;
}

WindowRendererManager::WindowRendererManager() {
    for (const auto& f : ownedFactories()) addFactory(f.get());
}

// Drops the names alone; the owned factories stay in the static list for the next manager.
WindowRendererManager::~WindowRendererManager() { d_wrReg.clear(); }

void WindowRendererManager::addFactory(WindowRendererFactory* factory) {
    if (!factory) return;
    // The first factory under a name wins: emplace leaves the existing entry alone and the
    // newcomer is only logged.
    if (!d_wrReg.emplace(factory->getName(), factory).second)
        logMessage("A WindowRendererFactory named '" + factory->getName() + "' already exist");
}

WindowRendererFactory* WindowRendererManager::getFactory(const String& name) const {
    WR_Registry::const_iterator it = d_wrReg.find(name);
    if (it != d_wrReg.end()) return it->second;
    logMessage("There is no WindowRendererFactory named '" + name + "' available");
    return nullptr;
}

void WindowRendererManager::removeFactory(const String& name) {
    WR_Registry::iterator it = d_wrReg.find(name);
    if (it == d_wrReg.end()) return;
    WindowRendererFactory* factory = it->second;
    // The entry goes before the factory is destroyed, so the registry does not point at a dead
    // one. A factory missing from the owned list is unregistered but not deleted.
    d_wrReg.erase(it);
    std::vector<std::unique_ptr<WindowRendererFactory>>& owned = ownedFactories();
    for (auto own = owned.begin(); own != owned.end(); ++own) {
        if (own->get() == factory) {
            owned.erase(own);
            return;
        }
    }
}

WindowRenderer* WindowRendererManager::createWindowRenderer(const String& name) {
    WindowRendererFactory* factory = getFactory(name);
    return factory ? factory->create() : nullptr;
}

void WindowRendererManager::destroyWindowRenderer(WindowRenderer* wr) {
    if (!wr) return;
    if (WindowRendererFactory* factory = getFactory(wr->getName())) factory->destroy(wr);
}

// ---- modules -------------------------------------------------------------------------------

void WRFactoryRegisterer::registerFactory() const {
    WindowRendererManager* wrm = WindowRendererManager::getSingletonPtr();
    // Asking first makes a repeated registration do nothing, without the duplicate message from
    // addFactory().
    if (wrm && !wrm->isFactoryPresent(d_type)) doFactoryAdd();
}

void WRFactoryRegisterer::unregisterFactory() const {
    if (WindowRendererManager* wrm = WindowRendererManager::getSingletonPtr()) wrm->removeFactory(d_type);
}

void WindowRendererModule::registerFactory(const String& type_name) {
    for (WRFactoryRegisterer* r : d_registry) {
        if (type_name == r->getTypeName()) {
            r->registerFactory();
            return;
        }
    }
    logMessage("No factory for WindowRenderere type '" + type_name + "' in this module.");
}

// Returns how many registerers the module has, not how many factories were added: with five, two
// of them already registered, the result is still 5.
uint WindowRendererModule::registerAllFactories() {
    for (WRFactoryRegisterer* r : d_registry) r->registerFactory();
    return uint(d_registry.size());
}

// Unlike registerFactory(), a type this module does not have is passed over without a message.
void WindowRendererModule::unregisterFactory(const String& type_name) {
    for (WRFactoryRegisterer* r : d_registry) {
        if (type_name == r->getTypeName()) {
            r->unregisterFactory();
            return;
        }
    }
}

uint WindowRendererModule::unregisterAllFactories() {
    for (WRFactoryRegisterer* r : d_registry) r->unregisterFactory();
    return uint(d_registry.size());
}

}  // namespace ZGUI
