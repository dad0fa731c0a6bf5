// The caret blink the single- and multi-line edit box renderers share: their two blink
// properties and the blink step. Renderer is ThemeEditbox or ThemeMultiLineEditbox.
#pragma once

#include "zgui/property.h"
#include "zgui/property_helper.h"
#include "zgui/window.h"

namespace ZGUI {

template <class Renderer>
Renderer* themeCaretRendererOf(const PropertyReceiver* receiver) {
    const Window* w = dynamic_cast<const Window*>(receiver);
    return w ? dynamic_cast<Renderer*>(w->getWindowRenderer()) : nullptr;
}

template <class Renderer>
class ThemeBlinkCaretProperty : public Property {
public:
    ThemeBlinkCaretProperty()
        : Property("BlinkCaret",
                   "Property to get/set whether the Editbox caret should blink.  Value is either \"True\" or "
                   "\"False\".",
                   "bool", "False") {}
    String get(const PropertyReceiver* receiver) const override {
        const Renderer* r = themeCaretRendererOf<Renderer>(receiver);
        return PropertyHelper::boolToString(r && r->isCaratBlinkEnabled());
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        if (Renderer* r = themeCaretRendererOf<Renderer>(receiver))
            r->setCaratBlinkEnabled(PropertyHelper::stringToBool(value));
    }
};

template <class Renderer>
class ThemeBlinkCaretTimeoutProperty : public Property {
public:
    ThemeBlinkCaretTimeoutProperty()
        : Property("BlinkCaretTimeout",
                   "Property to get/set the caret blink timeout / speed.  Value is a float value indicating the "
                   "timeout in seconds.",
                   "float", "0.66") {}
    String get(const PropertyReceiver* receiver) const override {
        const Renderer* r = themeCaretRendererOf<Renderer>(receiver);
        return PropertyHelper::floatToString(r ? r->getCaratBlinkTimeout() : 0.66f);
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        if (Renderer* r = themeCaretRendererOf<Renderer>(receiver))
            r->setCaratBlinkTimeout(PropertyHelper::stringToFloat(value));
    }
};

// Advances the blink of a caret in `box` (an edit box of type Box, or null) while it is
// writable and focused; the caret flips and the box redraws once `timeout` has passed.
template <class Box>
void themeStepCaretBlink(Window* box, bool enabled, float timeout, float elapsed, float& sinceFlip, bool& shown) {
    if (!enabled || !box) return;
    const Box& w = static_cast<const Box&>(*box);
    if (w.isReadOnly() || !w.hasInputFocus()) return;
    sinceFlip += elapsed;
    if (sinceFlip > timeout) {
        sinceFlip = 0;
        shown = !shown;
        box->invalidate();
    }
}

}  // namespace ZGUI
