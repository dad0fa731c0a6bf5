// Window factories by type name, aliases and look mappings.
#include "zgui/window_factory.h"

#include "zgui/system.h"
#include "toolkit_shared.h"

#include <algorithm>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
}  // namespace

// The list is created on first use, so factories can be queued before a manager exists, and it
// outlives each manager. A factory on it is owned here and gets deleted when it is removed.
std::vector<WindowFactory*>& WindowFactoryManager::ownedFactories() {
    static std::vector<WindowFactory*> owned;
    return owned;
}

// Replays the list in order, so of two factories with the same type name the first is registered
// and the second stays listed but unregistered.
WindowFactoryManager::WindowFactoryManager() {
    for (WindowFactory* factory : ownedFactories()) addFactory(factory);
}

// The registry holds plain pointers, so clearing it deletes no factory. Owned ones stay listed for
// the next manager.
WindowFactoryManager::~WindowFactoryManager() {
    d_factoryRegistry.clear();
    d_aliasRegistry.clear();
    d_themeMappingRegistry.clear();
}

// The pointer is stored without taking ownership. A refused factory is neither stored nor deleted.
void WindowFactoryManager::addFactory(WindowFactory* factory) {
    if (!factory) {
        logMessage("WindowFactoryManager::addFactory - The provided WindowFactory pointer was invalid.");
        return;
    }
    if (d_factoryRegistry.count(factory->getTypeName())) {
        logMessage("WindowFactoryManager::addFactory - A WindowFactory for type '" + factory->getTypeName() +
                   "' is already registered.");
        return;
    }
    d_factoryRegistry[factory->getTypeName()] = factory;
}

void WindowFactoryManager::removeFactory(const String& name) {
    FactoryRegistry::iterator it = d_factoryRegistry.find(name);
    if (it == d_factoryRegistry.end()) return;
    WindowFactory* factory = it->second;
    // Unregister before deleting, so that the registry does not hold a dangling pointer. A factory
    // that is not on the owned list is only forgotten and left alive.
    d_factoryRegistry.erase(it);
    std::vector<WindowFactory*>& owned = ownedFactories();
    std::vector<WindowFactory*>::iterator o = std::find(owned.begin(), owned.end(), factory);
    if (o != owned.end()) {
        owned.erase(o);
        delete factory;
    }
}

// The registry must be emptied before the owned list is freed, or it would keep pointers to
// deleted factories. Aliases and mappings stay in place.
void WindowFactoryManager::removeAllFactories() {
    while (!d_factoryRegistry.empty()) removeFactory(String(d_factoryRegistry.begin()->first));
    // What is left on the owned list are duplicates that never got registered: without this
    // they would be registered (and duplicated again) by the next manager, and never freed.
    std::vector<WindowFactory*>& owned = ownedFactories();
    for (WindowFactory* factory : owned) delete factory;
    owned.clear();
}

// A mapping counts as present without its base type being followed, so true does not promise that
// getFactory will find a factory.
bool WindowFactoryManager::isFactoryPresent(const String& name) const {
    const String type = getDereferencedAliasType(name);
    return d_factoryRegistry.count(type) || d_themeMappingRegistry.count(type);
}

// A factory wins over a mapping of the same name. With alias "A" for "M", "M" mapped to base "B"
// and a factory for "B", the first pass finds mapping "M" and the second returns the factory. One
// mapping allows exactly these two passes. Callers must expect null.
WindowFactory* WindowFactoryManager::getFactory(const String& type) const {
    String resolved = getDereferencedAliasType(type);
    // A mapping's base type may itself be an alias or a mapping; the walk is bounded so that
    // a mapping naming itself cannot loop.
    for (size_t guard = 0; guard <= d_themeMappingRegistry.size(); ++guard) {
        FactoryRegistry::const_iterator f = d_factoryRegistry.find(resolved);
        if (f != d_factoryRegistry.end()) return f->second;
        ThemeMappingRegistry::const_iterator m = d_themeMappingRegistry.find(resolved);
        if (m == d_themeMappingRegistry.end()) break;
        resolved = getDereferencedAliasType(m->second.d_baseType);
    }
    logMessage("WindowFactoryManager::getFactory - A WindowFactory object, an alias, or mapping for '" + type +
               "' Window objects is not registered with the system.");
    return nullptr;
}

// Targets need not be registered yet. If "B" is already an alias for "A" and "A" has no targets,
// adding "B" as a target of "A" resolves to "A" and is refused.
void WindowFactoryManager::addWindowTypeAlias(const String& aliasName, const String& targetType) {
    // The new target becomes the alias's active one: refuse it when it leads back here.
    if (getDereferencedAliasType(targetType).compare(0, String::npos, aliasName) == 0) {
        logMessage("WindowFactoryManager::addWindowTypeAlias - The alias '" + aliasName + "' for type '" +
                   targetType + "' would refer to itself.");
        return;
    }
    d_aliasRegistry[aliasName].d_targets.push_back(targetType);
}

// Removes only the first equal target, so a target added twice needs two removals.
void WindowFactoryManager::removeWindowTypeAlias(const String& aliasName, const String& targetType) {
    TypeAliasRegistry::iterator it = d_aliasRegistry.find(aliasName);
    if (it == d_aliasRegistry.end()) return;
    std::vector<String>& targets = it->second.d_targets;
    for (std::vector<String>::iterator t = targets.begin(); t != targets.end(); ++t) {
        if (t->compare(0, String::npos, targetType) == 0) {
            targets.erase(t);
            break;
        }
    }
    // An alias entry must hold at least one target, because getDereferencedAliasType asks each
    // entry it finds for its active one.
    if (targets.empty()) d_aliasRegistry.erase(it);
}

// A name that is no alias comes back unchanged. With "A" to "B" and "B" to "C", two passes reach
// "C" and the third finds no alias and stops.
String WindowFactoryManager::getDereferencedAliasType(const String& type) const {
    String resolved = type;
    // Removing an alias target can expose an older one that loops; the walk stays bounded.
    for (size_t guard = 0; guard <= d_aliasRegistry.size(); ++guard) {
        TypeAliasRegistry::const_iterator it = d_aliasRegistry.find(resolved);
        if (it == d_aliasRegistry.end()) break;
        resolved = it->second.getActiveTarget();
    }
    return resolved;
}

// Replaces an earlier mapping for newType. The base type is stored unresolved and looked up in
// getFactory, so it may be registered later.
void WindowFactoryManager::addThemeWindowMapping(const String& newType, const String& targetType,
                                                 const String& lookName, const String& renderer,
                                                 const String& lookAfterName) {
    ThemeWindowMapping mapping;
    mapping.d_windowType = newType;
    mapping.d_lookName = lookName;
    mapping.d_baseType = targetType;
    mapping.d_rendererType = renderer;
    mapping.d_lookAfterName = lookAfterName;
    d_themeMappingRegistry[newType] = mapping;
}

void WindowFactoryManager::removeThemeWindowMapping(const String& type) { d_themeMappingRegistry.erase(type); }

bool WindowFactoryManager::isThemeMappedType(const String& type) const {
    return d_themeMappingRegistry.count(getDereferencedAliasType(type)) != 0;
}

// The result points into the registry, so it must not be deleted or used after the mapping is
// removed. Calling isThemeMappedType first avoids the log entry on a miss.
const WindowFactoryManager::ThemeWindowMapping* WindowFactoryManager::getThemeMappingForType(
    const String& type) const {
    ThemeMappingRegistry::const_iterator it = d_themeMappingRegistry.find(getDereferencedAliasType(type));
    if (it != d_themeMappingRegistry.end()) return &it->second;
    logMessage("WindowFactoryManager::getThemeMappingForType - Window factory type '" + type +
               "' is not a theme mapped type (or an alias for one).");
    return nullptr;
}

}  // namespace ZGUI
