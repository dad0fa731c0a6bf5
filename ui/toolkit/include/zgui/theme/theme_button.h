// The button-family renderers: "Theme/Button" draws a ButtonBase window from its pushed, hovered,
// selected and disabled state; "Theme/ToggleButton" draws the same states prefixed with
// "Selected" while the window is selected; "Theme/SystemButton" is a button under another name;
// "Theme/TabButton" and "Theme/Titlebar" draw nothing of their own.
#pragma once

#include "zgui/window_renderer.h"

namespace ZGUI {

// Attach to ButtonBase windows only: the class asks for "Window" but reads the button's state.
class ThemeButton : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Button"
    explicit ThemeButton(const String& type);

    void render() override;
    bool keepsImagery() const override { return true; }
    // The name looked up in the look for a base state name.
    virtual String actualStateName(const String& name) const { return name; }
};

class ThemeToggleButton : public ThemeButton {
public:
    static const char* const TypeName;  // "Theme/ToggleButton"
    explicit ThemeToggleButton(const String& type) : ThemeButton(type) {}
    // "Selected" + name while the window's "Selected" property is true.
    String actualStateName(const String& name) const override;
};

class ThemeSystemButton : public ThemeButton {
public:
    static const char* const TypeName;  // "Theme/SystemButton"
    explicit ThemeSystemButton(const String& type) : ThemeButton(type) {}
};

class ThemeTabButton : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/TabButton"
    explicit ThemeTabButton(const String& type) : WindowRenderer(type, "TabButton") {}
    void render() override {}
};

class ThemeTitlebar : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Titlebar"
    explicit ThemeTitlebar(const String& type) : WindowRenderer(type, "Titlebar") {}
    void render() override {}
};

}  // namespace ZGUI
