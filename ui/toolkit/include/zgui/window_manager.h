// The registry of named windows: creation by type, lookup, renaming, copying and deferred
// destruction through a dead pool emptied after each frame. UI thread only.
#pragma once

#include "zgui/event_set.h"
#include "zgui/singleton.h"
#include "zgui/string.h"

#include <iosfwd>
#include <map>
#include <vector>

namespace ZGUI {

class Window;

class WindowManager : public Singleton<WindowManager>, public EventSet {
public:
    typedef std::map<String, Window*, String::FastLessCompare> WindowRegistry;
    // Asked before each property of a layout is set; the property is set only on true.
    typedef bool (*PropertyCallback)(Window* window, const String& propname, const String& propvalue,
                                     void* userdata);

    WindowManager();
    ~WindowManager() override;

    // Null when locked, when the name is taken or when the type has no factory.
    Window* createWindow(const String& type, const String& name = String());
    Window* createWindowUnique(const String& type, const String& name = String());
    Window* getWindow(const String& name) const;
    bool isWindowPresent(const String& name) const { return d_windowRegistry.count(name) != 0; }
    void destroyWindow(const String& name);
    void destroyWindow(Window* window);
    void destroyAllWindows();
    bool isDeadPoolEmpty() const { return d_deathrow.empty(); }
    void cleanDeadPool();
    bool renameWindow(const String& name, const String& new_name);
    bool renameWindow(Window* window, const String& new_name);
    void copyWindowProperties(Window* source, Window* target);
    Window* copyWindow(Window* source, const String& new_name);
    Window* copyWindowWithChild(Window* source, const String& name_prefix);
    // Imports inside imports stop at this depth.
    static constexpr int MaxLayoutImportDepth = 16;
    // The root of the loaded tree, or null; errors are logged, never thrown. While it loads, pixel
    // quantities of property values are multiplied by the System's scale.
    Window* loadWindowLayout(const String& filename, const String& name_prefix = String(),
                             const String& resourceGroup = String(), PropertyCallback callback = nullptr,
                             void* userdata = nullptr);
    Window* loadWindowLayoutUnique(const String& filename, const String& name_prefix = String(),
                                   const String& resourceGroup = String(), PropertyCallback callback = nullptr,
                                   void* userdata = nullptr) {
        return loadWindowLayout(filename, name_prefix, resourceGroup, callback, userdata);
    }
    // Writes the window's subtree as a layout document; `flag` changes nothing.
    void writeWindowLayoutToStream(const Window& window, std::ostream& out, bool writeParent = false,
                                   bool flag = false) const;
    void writeWindowLayoutToStream(const String& window, std::ostream& out, bool writeParent = false,
                                   bool flag = false) const;
    bool windowLayoutLoaded(const String& filename) const { return d_loadedLayouts.count(filename) != 0; }
    const WindowRegistry& getRegistry() const { return d_windowRegistry; }

    void lock() { ++d_lockCount; }
    void unlock() {
        if (d_lockCount != 0) --d_lockCount;
    }
    bool isLocked() const { return d_lockCount != 0; }

    static const String& getDefaultResourceGroup() { return defaultResourceGroup(); }
    static void setDefaultResourceGroup(const String& group) { defaultResourceGroup() = group; }

private:
    static String& defaultResourceGroup() {
        static String group;
        return group;
    }

    WindowRegistry d_windowRegistry;
    std::vector<Window*> d_deathrow;
    unsigned long d_uid_counter;
    int d_lockCount;
    std::map<String, Window*, String::FastLessCompare> d_loadedLayouts;
};

}  // namespace ZGUI
