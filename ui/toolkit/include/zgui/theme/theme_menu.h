// The menu renderers: "Theme/Menubar" draws a menu bar and gives its items the look's
// "ItemRenderArea"; "Theme/MenuItem" and "Theme/PopupMenu" draw nothing and answer with zero.
#pragma once

#include "zgui/elements/item_list_base.h"

namespace ZGUI {

class ThemeMenubar : public ItemListBaseWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Menubar"
    explicit ThemeMenubar(const String& type) : ItemListBaseWindowRenderer(type) {}

    void render() override;
    Rect getItemRenderArea() const override;
};

class ThemeMenuItem : public ItemEntryWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/MenuItem"
    explicit ThemeMenuItem(const String& type) : ItemEntryWindowRenderer(type) {}

    void render() override {}
    Size getItemPixelSize() const override { return Size(0, 0); }
};

class ThemePopupMenu : public ItemListBaseWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/PopupMenu"
    explicit ThemePopupMenu(const String& type) : ItemListBaseWindowRenderer(type) {}

    void render() override {}
    Rect getItemRenderArea() const override { return Rect(0, 0, 0, 0); }
};

}  // namespace ZGUI
