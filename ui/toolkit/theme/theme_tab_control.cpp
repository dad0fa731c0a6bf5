// The tab control renderer.
#include "zgui/theme/theme_tab_control.h"

#include "theme_log.h"
#include "theme_renderer_property.h"
#include "zgui/window_manager.h"

namespace ZGUI {

// Creates the buttons of a tab control as windows of a configurable type. The type name arrives
// through the TabButtonType property, which finds the renderer behind the receiver and stores the
// text in it. It has to be set before createTabButton is called, as there is no built-in default.
const char* const ThemeTabControl::TypeName = "Theme/TabControl";

namespace ThemeTabControlProperties {

// A receiver without this renderer reads as an empty string and ignores writes.
class TabButtonType : public Property {
public:
    TabButtonType()
        : Property("TabButtonType", "Property to get/set the widget type used when creating tab buttons.  Value "
                                    "should be \"[widgetTypeName]\".",
                   "string", "") {}
    String get(const PropertyReceiver* receiver) const override {
        const ThemeTabControl* r = themeRendererOf<ThemeTabControl>(receiver);
        return r ? r->getTabButtonType() : String();
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        if (ThemeTabControl* r = themeRendererOf<ThemeTabControl>(receiver)) r->setTabButtonType(value);
    }
};

TabButtonType d_tabButtonTypeProperty;

}  // namespace ThemeTabControlProperties

ThemeTabControl::ThemeTabControl(const String& type) : TabControlWindowRenderer(type) {
    registerProperty(&ThemeTabControlProperties::d_tabButtonTypeProperty);
}

// Returns null after logging when no type is set, so callers have to test the result. Otherwise
// the window manager creates the window under the given name.
Window* ThemeTabControl::createTabButton(const String& name) const {
    if (d_tabButtonType.empty()) {
        themeLog("ThemeTabControl::createTabButton - d_tabButtonType has not been set!");
        return nullptr;
    }
    return WindowManager::getSingleton().createWindow(d_tabButtonType, name);
}

}  // namespace ZGUI
