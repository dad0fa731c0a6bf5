// The registry of named windows and its dead pool.
#include "zgui/window_manager.h"

#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_factory.h"
#include "toolkit_shared.h"

#include <cstdio>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
}  // namespace

WindowManager::WindowManager() : d_uid_counter(0), d_lockCount(0) {}

// The order matters: destroying the windows only moves them to the dead pool, and cleanDeadPool
// then frees what is in it.
WindowManager::~WindowManager() {
    destroyAllWindows();
    cleanDeadPool();
}

// Gives null when locked, when the name is taken, or when no factory or window can be had. The
// registry is changed only at the end, so a failed call leaves it as it was.
Window* WindowManager::createWindow(const String& type, const String& name) {
    if (isLocked()) {
        logMessage("WindowManager::createWindow - WindowManager is in the locked state.");
        return nullptr;
    }
    String finalName = name;
    if (finalName.empty()) {
        // The longest 64-bit value has 20 digits, so the number and its terminator fit.
        char num[32];
        std::snprintf(num, sizeof(num), "%lu", d_uid_counter++);
        finalName = String(Window::GeneratedNamePrefix) + num;
    }
    if (isWindowPresent(finalName)) {
        logMessage("WindowManager::createWindow - A Window object with the name '" + name +
                   "' already exists within the system.");
        return nullptr;
    }
    WindowFactoryManager* wfm = WindowFactoryManager::getSingletonPtr();
    WindowFactory* factory = wfm ? wfm->getFactory(type) : nullptr;
    // The factory manager has logged the unknown type.
    if (!factory) return nullptr;
    Window* window = factory->createWindow(finalName);
    if (!window) return nullptr;
    // wfm cannot be null here, since the factory was obtained through it.
    if (wfm->isThemeMappedType(type)) {
        const WindowFactoryManager::ThemeWindowMapping* mapping = wfm->getThemeMappingForType(type);
        window->setThemeType(type);
        window->setWindowRenderer(mapping->d_rendererType);
        window->setLookNFeel(mapping->d_lookName);
        window->setLookNFeelAfter(mapping->d_lookAfterName);
    }
    d_windowRegistry[finalName] = window;
    return window;
}

// An existing window is returned whatever its type: the type argument counts only when the name is
// free.
Window* WindowManager::createWindowUnique(const String& type, const String& name) {
    WindowRegistry::const_iterator it = d_windowRegistry.find(name);
    if (it != d_windowRegistry.end()) return it->second;
    return createWindow(type, name);
}

Window* WindowManager::getWindow(const String& name) const {
    WindowRegistry::const_iterator it = d_windowRegistry.find(name);
    if (it != d_windowRegistry.end()) return it->second;
    logMessage("WindowManager::getWindow - A Window object with the name '" + name +
               "' does not exist within the system");
    return nullptr;
}

void WindowManager::destroyWindow(const String& name) {
    WindowRegistry::iterator it = d_windowRegistry.find(name);
    if (it == d_windowRegistry.end()) return;
    Window* window = it->second;
    // Unfiled before destroy(), so a nested call for the same name finds nothing and returns. The
    // object itself stays allocated in the dead pool until cleanDeadPool, which keeps the pointer
    // valid for the notification below.
    d_windowRegistry.erase(it);
    window->destroy();
    System* sys = System::getSingletonPtr();
    if (sys && sys->d_logWindowDestruction) logMessage("Destroy window, name is. ");
    d_deathrow.push_back(window);
    if (sys) sys->notifyWindowDestroyed(window);
}

void WindowManager::destroyWindow(Window* window) {
    if (window) destroyWindow(window->getName());
}

// No iterator is held across the call, so further removals inside it do no harm. The key is copied
// because the call erases the entry that owns it.
void WindowManager::destroyAllWindows() {
    while (!d_windowRegistry.empty()) destroyWindow(String(d_windowRegistry.begin()->first));
}

void WindowManager::cleanDeadPool() {
    WindowFactoryManager* wfm = WindowFactoryManager::getSingletonPtr();
    while (!d_deathrow.empty()) {
        Window* window = d_deathrow.back();
        // Taken off the pool before it is freed, so a nested call cannot meet the same window
        // again.
        d_deathrow.pop_back();
        WindowFactory* factory = wfm ? wfm->getFactory(window->getClassType()) : nullptr;
        if (factory) {
            factory->destroyWindow(window);
        } else {
            // Its factory went away first: the window still has to be freed.
            delete window;
        }
    }
}

bool WindowManager::renameWindow(const String& name, const String& new_name) {
    return renameWindow(getWindow(name), new_name);
}

// The registry is keyed by name, so the entry is taken out first and filed again under the new
// name, or under the saved old one if the window refuses.
bool WindowManager::renameWindow(Window* window, const String& new_name) {
    if (!window) return false;
    WindowRegistry::iterator it = d_windowRegistry.find(window->getName());
    if (it == d_windowRegistry.end()) return false;
    const String oldName = window->getName();
    d_windowRegistry.erase(it);
    const bool ok = window->rename(new_name);
    d_windowRegistry[ok ? new_name : oldName] = window;
    return ok;
}

// One Property object serves both windows: it reads its text from the source and parses it into
// the target. The iteration position lives in the target, hence the reset.
void WindowManager::copyWindowProperties(Window* source, Window* target) {
    if (!source || !target) return;
    if (source->getType().compare(0, String::npos, target->getType()) != 0) {
        logMessage("Copy poperty to wrong type window! Src: " + source->getName() + " Dst: " + target->getName());
        return;
    }
    target->resetPropertyIterator();
    while (Property* p = target->nextProperty()) {
        if (p->isWriteXML()) p->set(target, p->get(source));
    }
}

// If new_name is already in use, that window is reused and its properties are overwritten.
Window* WindowManager::copyWindow(Window* source, const String& new_name) {
    if (!source) return nullptr;
    Window* copy = createWindowUnique(source->getType(), new_name);
    copyWindowProperties(source, copy);
    return copy;
}

// Copies depth first. With prefix "A_", a source "Box" holding "Ok" gives "A_Box" holding "A_Ok".
Window* WindowManager::copyWindowWithChild(Window* source, const String& name_prefix) {
    if (!source) return nullptr;
    Window* copy = copyWindow(source, name_prefix + source->getName());
    if (!copy) return nullptr;
    for (size_t i = 0; i < source->getChildCount(); ++i)
        copy->addChildWindow(copyWindowWithChild(source->getChildAtIdx(i), name_prefix));
    return copy;
}

}  // namespace ZGUI
