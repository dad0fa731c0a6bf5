// What the look renderers' properties share: reaching the renderer of the window that a
// property is read or written on, and flag properties that only store their value.
#pragma once

#include "zgui/property.h"
#include "zgui/property_helper.h"
#include "zgui/window.h"

namespace ZGUI {

// Null when the receiver is no window or its renderer is not an R.
template <typename R>
R* themeRendererOf(const PropertyReceiver* receiver) {
    const Window* w = dynamic_cast<const Window*>(receiver);
    return w ? dynamic_cast<R*>(w->getWindowRenderer()) : nullptr;
}

// A "bool" property over a renderer flag: "True" or "False" on read, stored as parsed on write,
// with no redraw.
template <typename R, bool (R::*Get)() const, void (R::*Set)(bool)>
class ThemeFlagProperty : public Property {
public:
    ThemeFlagProperty(const String& name, const String& help) : Property(name, help, "bool", "False") {}
    String get(const PropertyReceiver* receiver) const override {
        const R* r = themeRendererOf<R>(receiver);
        return PropertyHelper::boolToString(r && (r->*Get)());
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        if (R* r = themeRendererOf<R>(receiver)) (r->*Set)(PropertyHelper::stringToBool(value));
    }
};

}  // namespace ZGUI
