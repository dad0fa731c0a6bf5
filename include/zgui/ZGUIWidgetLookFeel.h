// What the window core asks of a widget look. The look-and-feel engine defines looks; until it
// is built no look is ever registered, so these are never reached.
#pragma once

#include "zgui/ZGUIRect.h"
#include "zgui/ZGUIString.h"

namespace ZGUI {

class Window;

class WidgetLookFeel {
public:
    // Creates the look's child windows, adds its properties and applies its initial values.
    void initialiseWidget(Window& widget) const;
    // Destroys the look's child windows and removes its properties.
    void cleanUpWidget(Window& widget) const;
    void layoutChildWidgets(const Window& owner) const;
    bool isNamedAreaDefined(const String& name) const;
    // The named area's pixel rect within `container` of the window.
    Rect getNamedAreaPixelRect(const String& name, const Window& wnd, const Rect& container) const;
};

}  // namespace ZGUI
