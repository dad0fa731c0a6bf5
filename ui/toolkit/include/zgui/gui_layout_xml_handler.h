// The reader of layout files: builds a window tree from "GUILayout" documents, setting properties,
// selecting auto windows, subscribing script handlers and importing other layouts.
#pragma once

#include "zgui/window_manager.h"
#include "zgui/xml_attributes.h"

#include <utility>
#include <vector>

namespace ZGUI {

class Window;

class GUILayout_xmlHandler : public XMLHandler {
public:
    GUILayout_xmlHandler(const String& name_prefix, WindowManager::PropertyCallback callback, void* userdata);
    ~GUILayout_xmlHandler() override;

    void elementStart(const String& element, const XMLAttributes& attributes) override;
    void elementEnd(const String& element) override;
    void text(const String& text) override;

    // The first window of the file, or null when there was none or loading was aborted.
    Window* getLayoutRootWindow() const { return d_root; }

private:
    typedef std::pair<Window*, bool> WindowStackEntry;  // window, created by this load

    void elementGUILayoutStart(const XMLAttributes& attributes);
    void elementWindowStart(const XMLAttributes& attributes);
    void elementAutoWindowStart(const XMLAttributes& attributes);
    void elementPropertyStart(const XMLAttributes& attributes);
    void elementLayoutImportStart(const XMLAttributes& attributes);
    void elementEventStart(const XMLAttributes& attributes);
    void elementGUILayoutEnd();
    void elementWindowEnd();
    void elementAutoWindowEnd();
    void elementPropertyEnd();
    void setPropertyOnTop(const String& name, const String& value);
    // Destroys what this load created and forgets the root; the rest of the file still runs.
    void cleanupLoadedWindows();

    Window* d_root;
    std::vector<WindowStackEntry> d_stack;
    const String& d_namingPrefix;
    String d_layoutParent;
    String d_propertyName;
    String d_propertyValue;
    WindowManager::PropertyCallback d_propertyCallback;
    void* d_userData;
};

}  // namespace ZGUI
