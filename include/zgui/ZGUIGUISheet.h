// The plain root window ("DefaultWindow").
#pragma once

#include "zgui/ZGUIWindow.h"

namespace ZGUI {

// Behaves as Window does, handing it type and name; its class-name test accepts "GUISheet" itself
// and leaves other names to the base class's test.
class GUISheet : public Window {
public:
    static const char* const WidgetTypeName;  // "DefaultWindow"

    GUISheet(const String& type, const String& name) : Window(type, name) {}
    ~GUISheet() override {}

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "GUISheet" || Window::testClassName_impl(class_name);
    }
};

}  // namespace ZGUI
