// The list box, item list box, item entry and tree renderers.
#include "zgui/theme/theme_lists.h"

#include "theme_log.h"
#include "zgui/coord_converter.h"
#include "zgui/exceptions.h"
#include "zgui/widget_look_feel.h"
#include "zgui/elements/item_listbox.h"
#include "zgui/elements/listbox_item.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/elements/tree.h"
#include "zgui/theme/theme_imagery.h"

#include <algorithm>

namespace ZGUI {

// Draws list boxes, item list boxes, item entries and trees, and works out the rectangle their
// items may occupy. The look's enabled or disabled imagery gives the background, and the item area
// is a named area of the look chosen by which scrollbars are shown. The list box then draws its
// rows itself and the tree has its window fill the geometry buffer, while the item list box draws
// only its imagery. Failures in finding an item area end as an empty rectangle.
const char* const ThemeListbox::TypeName = "Theme/Listbox";
const char* const ThemeItemListbox::TypeName = "Theme/ItemListbox";
const char* const ThemeItemEntry::TypeName = "Theme/ItemEntry";
const char* const ThemeTree::TypeName = "Theme/Tree";

// "ItemRenderArea" with both bars gives "ItemRenderAreaHVScroll", and with only the vertical one
// "ItemRenderAreaVScroll". With neither bar it would still add "Scroll", so callers use the plain
// base name in that case.
String themeScrollAreaName(const char* base, bool horzVisible, bool vertVisible) {
    String name = base;
    if (horzVisible) name += "H";
    if (vertVisible) name += "V";
    name += "Scroll";
    return name;
}

namespace {

// Only the bar's own flag counts, whatever its ancestors.
bool listBarShown(const Window* bar) { return bar && bar->isVisible(true); }

void renderEnabledOrDisabled(const WidgetLookFeel& wlf, const Window& wnd) {
    wlf.getStateImagery(wnd.isDisabled() ? "Disabled" : "Enabled").render(wnd, wnd.getEffectiveScale());
}

}  // namespace

// ---- ThemeListbox ----------------------------------------------------------------------------

Rect ThemeListbox::getListRenderArea() const {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeListbox::getListRenderArea: wlf is null. ");
        return Rect(0, 0, 0, 0);
    }
    // A window that is no list box has no bars either.
    const Listbox* lb = dynamic_cast<const Listbox*>(d_window);
    // `vert` is null when the window is no list box, so the check below also guards the use of
    // `lb` for the horizontal bar.
    const Scrollbar* vert = lb ? lb->getVertScrollbar() : nullptr;
    if (!vert) {
        themeLog("ThemeListbox::getListRenderArea(void) const: vertScrollbar is null. ");
        return Rect(0, 0, 0, 0);
    }
    const Scrollbar* horz = lb->getHorzScrollbar();
    if (!horz) {
        themeLog("ThemeListbox::getListRenderArea(void) const: horzScrollbar is null. ");
        return Rect(0, 0, 0, 0);
    }
    try {
        const bool h = listBarShown(horz), v = listBarShown(vert);
        if (h || v) {
            // Looks may name the area either way, and the first spelling wins when both are
            // defined. If neither has a variant for the bars shown, the plain area below is used.
            for (const char* base : {"ItemRenderingArea", "ItemRenderArea"}) {
                const String name = themeScrollAreaName(base, h, v);
                if (wlf->isNamedAreaDefined(name)) return wlf->getNamedArea(name).getArea().getPixelRect(*d_window);
            }
        }
        const char* plain = wlf->isNamedAreaDefined("ItemRenderingArea") ? "ItemRenderingArea" : "ItemRenderArea";
        // The fallback name is not checked: a look that defines neither spelling ends in the catch
        // below with an empty rectangle.
        return wlf->getNamedArea(plain).getArea().getPixelRect(*d_window);
    } catch (Exception&) {
        return Rect(0, 0, 0, 0);
    }
}

void ThemeListbox::render() {
    if (const WidgetLookFeel* wlf = getLookNFeel())
        renderEnabledOrDisabled(*wlf, *d_window);
    else
        themeLog("ThemeListbox::cacheListboxBaseImagery: wlf is null. ");

    const Listbox* lb = dynamic_cast<const Listbox*>(d_window);
    if (!lb) return;
    const float widest = lb->getWidestItemWidth();
    // In the window's own pixels, as are the row rectangles below.
    const Rect area = getListRenderArea();
    const Scrollbar* vert = lb->getVertScrollbar();
    const Scrollbar* horz = lb->getHorzScrollbar();
    // Scrolling moves the rows the opposite way: with the area's left at 5 and the bar at 20, rows
    // start at x = -15 and are cut at the area's edge by the clip.
    const float x = area.d_left - (horz ? horz->getScrollPosition() : 0.0f);
    float y = area.d_top - (vert ? vert->getScrollPosition() : 0.0f);
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    if (!buffer) return;
    const float alpha = d_window->getEffectiveAlpha();
    const float scale = d_window->getEffectiveScale();
    const int glyphType = d_window->getGlyphType();
    // Rows share one right edge, reaching at least the area's width and at least the widest item.
    // With an area 100 wide and a widest item of 160, each row is 160 wide, so it still fills the
    // area when scrolled fully across.
    const float right = x + std::max(area.getWidth(), widest);
    for (uint i = 0; i < lb->getItemCount(); ++i) {
        const ListboxItem* item = lb->getListboxItemFromIndex(i);
        const Size size = item->getPixelSize();
        const Rect itemRect(x, y, right, y + size.d_height);
        const Rect clip = itemRect.getIntersection(area);
        // A row whose visible part has no width is not drawn; a row partly inside the area is
        // drawn with the clip cutting it.
        if (clip.getWidth() != 0) item->draw(*buffer, itemRect, alpha, &clip, scale, glyphType);
        // Advances for skipped rows too, since the position of each row is the sum of the heights
        // before it.
        y += size.d_height;
    }
}

// ---- ThemeItemListbox ------------------------------------------------------------------------

Rect ThemeItemListbox::getItemRenderArea() const {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeItemListbox::getItemRenderArea: wlf is null. ");
        return Rect(0, 0, 0, 0);
    }
    const ItemListbox* lb = dynamic_cast<const ItemListbox*>(d_window);
    try {
        const bool h = lb && listBarShown(lb->getHorzScrollbar());
        const bool v = lb && listBarShown(lb->getVertScrollbar());
        // The variant for the bars shown is preferred, but a look need not define it; the plain
        // area then serves with bars showing as well.
        if (h || v) {
            const String name = themeScrollAreaName("ItemRenderArea", h, v);
            if (wlf->isNamedAreaDefined(name)) return wlf->getNamedArea(name).getArea().getPixelRect(*d_window);
        }
        return wlf->getNamedArea("ItemRenderArea").getArea().getPixelRect(*d_window);
    } catch (Exception&) {
        return Rect(0, 0, 0, 0);
    }
}

Rect ThemeItemListbox::getUnclippedInnerRect() const {
    // Until a look is assigned there is no item area to ask for, so the whole outer rectangle
    // stands in.
    if (!d_lookAssigned) return d_window->getUnclippedOuterRect();
    // The item area is relative to the window, while an inner rectangle is wanted in screen terms,
    // as the outer one is.
    return CoordConverter::windowToScreen(*d_window, getItemRenderArea());
}

void ThemeItemListbox::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeItemListbox::render: wlf is null. ");
        return;
    }
    renderEnabledOrDisabled(*wlf, *d_window);
}

// ---- ThemeItemEntry --------------------------------------------------------------------------

void ThemeItemEntry::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeItemEntry::render: wlf is null. ");
        return;
    }
    const ItemEntry* entry = dynamic_cast<const ItemEntry*>(d_window);
    const bool disabled = d_window->isDisabled();
    // The selected states need an entry that is both selectable and selected; one marked selected
    // but not selectable is drawn as a plain entry.
    const char* state = entry && entry->isSelectable() && entry->isSelected() ? (disabled ? "SelectedDisabled" : "SelectedEnabled")
                                                                      : (disabled ? "Disabled" : "Enabled");
    wlf->getStateImagery(state).render(*d_window, d_window->getEffectiveScale());
}

Size ThemeItemEntry::getItemPixelSize() const {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeItemEntry::getItemPixelSize: wlf is null. ");
        return Size(0, 0);
    }
    // Only the size of the look's "ContentSize" area is used; its position does not matter.
    return wlf->getNamedArea("ContentSize").getArea().getPixelRect(*d_window).getSize();
}

// ---- ThemeTree -------------------------------------------------------------------------------

Rect ThemeTree::getTreeRenderArea() const {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeTree::getTreeRenderArea: wlf is null. ");
        return Rect(0, 0, 0, 0);
    }
    const Tree* tree = dynamic_cast<const Tree*>(d_window);
    try {
        // A window that is no tree counts as having no bars and gets the plain area.
        const bool h = tree && listBarShown(tree->getHorzScrollbar());
        const bool v = tree && listBarShown(tree->getVertScrollbar());
        if (h || v) {
            const String name = themeScrollAreaName("ItemRenderingArea", h, v);
            if (wlf->isNamedAreaDefined(name)) return wlf->getNamedArea(name).getArea().getPixelRect(*d_window);
        }
        return wlf->getNamedArea("ItemRenderingArea").getArea().getPixelRect(*d_window);
    } catch (Exception&) {
        return Rect(0, 0, 0, 0);
    }
}

void ThemeTree::render() {
    Tree* tree = dynamic_cast<Tree*>(d_window);
    const Rect area = getTreeRenderArea();
    // The tree is told its item area before anything else, even without a look, when the area is
    // empty. The later calls on the tree can then rely on the area being set for this draw.
    if (tree) tree->setItemRenderArea(area);
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeTree::render: wlf is null. ");
        return;
    }
    renderEnabledOrDisabled(*wlf, *d_window);
    if (!tree) return;
    // The bars are set up before the tree fills the buffer, and both steps follow the look's
    // imagery, so the tree's own output is added after the background.
    tree->configureScrollbars();
    tree->populateGeometryBuffer();
}

}  // namespace ZGUI
