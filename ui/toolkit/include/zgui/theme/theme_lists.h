// The list renderers: "Theme/Listbox" draws a list box and its visible rows, "Theme/ItemListbox"
// an item list box and where its entries go, "Theme/ItemEntry" one entry and its size, and
// "Theme/Tree" a tree's base imagery before the tree draws its rows. The item areas are named
// areas of the look chosen by which scrollbars show.
#pragma once

#include "zgui/window_renderer.h"
#include "zgui/elements/item_list_base.h"
#include "zgui/elements/listbox.h"

namespace ZGUI {

class WidgetLookFeel;

// base + "H" with the horizontal bar shown + "V" with the vertical one + "Scroll".
String themeScrollAreaName(const char* base, bool horzVisible, bool vertVisible);

class ThemeListbox : public ListboxWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Listbox"
    explicit ThemeListbox(const String& type) : ListboxWindowRenderer(type) {}

    // Every row is measured; only rows that reach into the list area are drawn.
    void render() override;
    Rect getListRenderArea() const override;
};

class ThemeItemListbox : public ItemListBaseWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/ItemListbox"
    explicit ThemeItemListbox(const String& type) : ItemListBaseWindowRenderer(type), d_lookAssigned(false) {}

    void render() override;
    // The item area in screen pixels once a look is assigned, the outer rect before.
    Rect getUnclippedInnerRect() const override;
    void onLookNFeelAssigned() override { d_lookAssigned = true; }
    void onLookNFeelUnassigned() override { d_lookAssigned = false; }
    Rect getItemRenderArea() const override;

private:
    bool d_lookAssigned;
};

class ThemeItemEntry : public ItemEntryWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/ItemEntry"
    explicit ThemeItemEntry(const String& type) : ItemEntryWindowRenderer(type) {}

    void render() override;
    // The size of the look's "ContentSize" area.
    Size getItemPixelSize() const override;
};

// Attach to trees only: the class asks for "Window" but reads the tree's scrollbars.
class ThemeTree : public WindowRenderer {
public:
    static const char* const TypeName;  // "Theme/Tree"
    explicit ThemeTree(const String& type) : WindowRenderer(type, "Window") {}

    // Hands the tree its item area, then draws the base imagery and lets the tree draw its rows.
    void render() override;
    Rect getTreeRenderArea() const;
};

}  // namespace ZGUI
