// Stand-ins for the standard widget classes until each widget is built: plain windows under
// their widget type names, so that factories, layouts and scripts can name them already.
#pragma once

#include "zgui/window.h"

namespace ZGUI {

#define ZGUI_STANDARD_WIDGET(Class, TypeName)                                              \
    class Class : public Window {                                                          \
    public:                                                                                \
        static constexpr const char* WidgetTypeName = TypeName;                            \
        Class(const String& type, const String& name) : Window(type, name) {}              \
        ~Class() override {}                                                               \
                                                                                           \
    protected:                                                                             \
        bool testClassName_impl(const String& class_name) const override {                \
            return class_name == #Class || Window::testClassName_impl(class_name);         \
        }                                                                                  \
    };


#undef ZGUI_STANDARD_WIDGET

}  // namespace ZGUI
