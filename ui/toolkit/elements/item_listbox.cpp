// The scrolled item list base and the item list box: content pane and scrollbars, stacking,
// and the selection rules of clicks, ranges and keys.
#include "zgui/elements/item_listbox.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/elements/scrolled_container.h"

#include <algorithm>

namespace ZGUI {

// Shows a list's entries in a clipped pane that scrolls behind the item area, and decides which
// entries a click, range or key selects. initialiseComponents creates the pane and connects the
// scrollbars, which are looked up by name. layoutItemWidgets stacks the entries and hands the
// measured content to configureScrollbars, which sets the bars, the clip area and the pane's
// place; later scroll events only move the pane. Clicks and state changes arrive from the entries
// through the two notify methods, and d_lastSelected carries the anchor for Shift ranges between
// them.
typedef PropertyHelper PH;

ZGUI_ELEMENT_PROPERTY(ScrolledItemListBaseProperties, ForceVertScrollbar, ScrolledItemListBase,
                      "ItemForceVertScrollbar",
                      "Property to get/set the state of the force vertical scrollbar setting for the "
                      "ScrolledItemListBase.  Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isVertScrollbarAlwaysShown()),
                      w->setShowVertScrollbar(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ScrolledItemListBaseProperties, ForceHorzScrollbar, ScrolledItemListBase,
                      "ItemForceHorzScrollbar",
                      "Property to get/set the state of the force horizontal scrollbar setting for the "
                      "ScrolledItemListBase.  Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isHorzScrollbarAlwaysShown()),
                      w->setShowHorzScrollbar(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ItemListboxProperties, MultiSelect, ItemListbox, "ItemListMultiSelect",
                      "Property to get/set the state of the multiselect enabled setting for the ItemListbox.  Value "
                      "is either \"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isMultiSelectEnabled()),
                      w->setMultiSelectEnabled(PH::stringToBool(v)))

ClassPropertyTable& ScrolledItemListBase::Initializer() {
    static ScrolledItemListBaseProperties::ForceVertScrollbar forceVert;
    static ScrolledItemListBaseProperties::ForceHorzScrollbar forceHorz;
    static ClassPropertyTable table{&forceVert, &forceHorz};
    return table;
}

ClassPropertyTable& ItemListbox::Initializer() {
    static ItemListboxProperties::MultiSelect multiSelect;
    static ClassPropertyTable table{&multiSelect};
    return table;
}

// ---- scrolled item list base ---------------------------------------------------------------------

const char* const ScrolledItemListBase::VertScrollbarNameSuffix = "__auto_vscrollbar__";
// Child windows are found by the list's name plus a suffix: a list called "Items" looks for
// "Items__auto_hscrollbar__". A bar created under another name is not found.
const char* const ScrolledItemListBase::HorzScrollbarNameSuffix = "__auto_hscrollbar__";
const char* const ScrolledItemListBase::ContentPaneNameSuffix = "__auto_content_pane__";

ScrolledItemListBase::ScrolledItemListBase(const String& type, const String& name)
    : ItemListBase(type, name), d_forceVScroll(false), d_forceHScroll(false) {
    // The content pane comes with the components.
    d_pane = nullptr;
}

Scrollbar* ScrolledItemListBase::getVertScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? dynamic_cast<Scrollbar*>(wm->getWindow(d_name + VertScrollbarNameSuffix)) : nullptr;
}

Scrollbar* ScrolledItemListBase::getHorzScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? dynamic_cast<Scrollbar*>(wm->getWindow(d_name + HorzScrollbarNameSuffix)) : nullptr;
}

void ScrolledItemListBase::setShowVertScrollbar(bool setting) {
    if (setting == d_forceVScroll) return;
    d_forceVScroll = setting;
    WindowEventArgs args(this);
    onVertScrollbarModeChanged(args);
}

void ScrolledItemListBase::setShowHorzScrollbar(bool setting) {
    if (setting == d_forceHScroll) return;
    d_forceHScroll = setting;
    WindowEventArgs args(this);
    onHorzScrollbarModeChanged(args);
}

void ScrolledItemListBase::onVertScrollbarModeChanged(WindowEventArgs& e) {
    fireWindowEvent(EventVertScrollbarModeChanged, e);
}

void ScrolledItemListBase::onHorzScrollbarModeChanged(WindowEventArgs& e) {
    fireWindowEvent(EventHorzScrollbarModeChanged, e);
}

// The pane must exist before the base call, which subscribes to its child-removed event; without
// that subscription, removed entries would stay in d_listItems. The test for a null pane keeps a
// second call from creating another. The pane itself is no ItemEntry, so addChild_impl attaches it
// to the list as a plain child.
void ScrolledItemListBase::initialiseComponents() {
    if (!d_pane) {
        ClippedContainer* pane = static_cast<ClippedContainer*>(
            WindowManager::getSingleton().createWindow("ClippedContainer", d_name + ContentPaneNameSuffix));
        d_pane = pane;
        pane->setClipperWindow(this);
        addChildWindow(pane);
    }
    ItemListBase::initialiseComponents();
    Scrollbar* vert = getVertScrollbar();
    Scrollbar* horz = getHorzScrollbar();
    if (vert) {
        vert->setAlwaysOnTop(true);
        vert->subscribeEvent(EventScrollPositionChanged,
                             SubscriberSlot::fromFunctor([this](const EventArgs& e) { return handleVScroll(e); }));
        vert->setVisible(false);
    }
    if (horz) {
        horz->setAlwaysOnTop(true);
        horz->subscribeEvent(EventScrollPositionChanged,
                             SubscriberSlot::fromFunctor([this](const EventArgs& e) { return handleHScroll(e); }));
        horz->setVisible(false);
    }
}

bool ScrolledItemListBase::handleVScroll(const EventArgs& e) {
    const Scrollbar* bar = static_cast<const Scrollbar*>(static_cast<const WindowEventArgs&>(e).window);
    // Scrolling down moves the pane up: an item area starting at 5 with a scroll position of 30
    // puts the pane at -25.
    if (d_pane && bar) d_pane->setYPosition(UDim(0, getItemRenderArea().d_top - bar->getScrollPosition()));
    return true;
}

bool ScrolledItemListBase::handleHScroll(const EventArgs& e) {
    const Scrollbar* bar = static_cast<const Scrollbar*>(static_cast<const WindowEventArgs&>(e).window);
    if (d_pane && bar) d_pane->setXPosition(UDim(0, getItemRenderArea().d_left - bar->getScrollPosition()));
    return true;
}

void ScrolledItemListBase::configureScrollbars(const Size& content) {
    Scrollbar* vert = getVertScrollbar();
    Scrollbar* horz = getHorzScrollbar();
    if (!vert || !horz) return;
    Rect area = getItemRenderArea();
    vert->setVisible(d_forceVScroll || content.d_height > area.getHeight());
    horz->setVisible(d_forceHScroll || content.d_width > area.getWidth());
    // Read again because the render area may depend on which bars are visible. The clip area, the
    // page sizes and the pane below all use this second value.
    area = getItemRenderArea();
    if (ClippedContainer* pane = dynamic_cast<ClippedContainer*>(d_pane)) pane->setClipArea(area);
    fitScrollbar(vert, content.d_height, area.getHeight(), std::max(area.getHeight() / 10.0f, 1.0f));
    fitScrollbar(horz, content.d_width, area.getWidth(), std::max(area.getWidth() / 10.0f, 1.0f));
    // The pane spans the item area, or the content when that is larger: items take its width.
    if (d_pane && d_pane != this) {
        // The scroll positions are read after fitScrollbar, which may have changed them. With an
        // item area of 180 x 200 at (5, 5), content of 150 x 600 and a vertical position of 40,
        // the pane runs from 5 to 185 across and from -35 to 565 down.
        const float left = area.d_left - horz->getScrollPosition();
        const float top = area.d_top - vert->getScrollPosition();
        d_pane->setArea(URect(UDim(0, left), UDim(0, top), UDim(0, left + std::max(content.d_width, area.getWidth())),
                              UDim(0, top + std::max(content.d_height, area.getHeight()))));
    }
}

void ScrolledItemListBase::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    if (d_listItems.empty() || !d_pane) return;
    Scrollbar* vert = getVertScrollbar();
    if (!vert || !vert->isVisible(true)) return;
    // The step is the pane height divided by the item count, about one average row: 600 / 20 = 30,
    // so a wheel change of 1 moves the position from 90 to 60. The test for an empty list above
    // keeps the divisor from being zero.
    const float step = d_pane->getUnclippedOuterRect().getHeight() / float(d_listItems.size());
    vert->setScrollPosition(vert->getScrollPosition() - step * e.wheelChange);
    ++e.handled;
}

// ---- item list box -------------------------------------------------------------------------------

ItemListbox::ItemListbox(const String& type, const String& name)
    : ScrolledItemListBase(type, name), d_multiSelect(false), d_lastSelected(nullptr) {}

void ItemListbox::setMultiSelectEnabled(bool setting) {
    if (setting == d_multiSelect) return;
    d_multiSelect = setting;
    WindowEventArgs args(this);
    onMultiSelectModeChanged(args);
}

void ItemListbox::onSelectionChanged(WindowEventArgs& e) { fireWindowEvent(EventSelectionChanged, e); }

void ItemListbox::onMultiSelectModeChanged(WindowEventArgs& e) { fireWindowEvent(EventMultiSelectModeChanged, e); }

void ItemListbox::fireSelectionChanged() {
    WindowEventArgs args(this);
    onSelectionChanged(args);
}

// Passes false for notify, since notifyItemSelectState calls this method and would otherwise be
// entered again for each deselected entry. It also drops the anchor, so a caller that still needs
// d_lastSelected must copy it first.
void ItemListbox::clearAllSelections() {
    for (ItemEntry* item : d_listItems) item->setSelected_impl(false, false);
    d_lastSelected = nullptr;
    fireSelectionChanged();
}

// Takes the ends in either order and brings them into range: a last index past the end becomes n -
// 1, a first index past the end becomes 0. With 5 items, (4, 1) selects 1 to 4 and (7, 9) selects
// all. The anchor moves to the higher end, whichever end was clicked.
void ItemListbox::selectRange(size_t a, size_t z) {
    const size_t n = d_listItems.size();
    if (n == 0) return;
    z = std::min(z, n - 1);
    if (a >= n) a = 0;
    const size_t lo = std::min(a, z);
    const size_t hi = std::max(a, z);
    for (size_t i = lo; i <= hi; ++i) d_listItems[i]->setSelected_impl(true, false);
    d_lastSelected = d_listItems[hi];
    fireSelectionChanged();
}

void ItemListbox::selectAllItems() {
    if (!d_multiSelect) return;
    for (ItemEntry* item : d_listItems) item->setSelected_impl(true, false);
    d_lastSelected = d_listItems.empty() ? nullptr : d_listItems.back();
    fireSelectionChanged();
}

// The width is that of the render area, so sizing to the content changes only the height: 180 +
// (200 - 180) gives back a window width of 200.
Size ItemListbox::getContentSize() const {
    float height = 0;
    for (const ItemEntry* item : d_listItems) height += item->getItemPixelSize().d_height;
    return Size(getItemRenderArea().getWidth(), height);
}

// Entries are placed in pane coordinates, one below the other: heights 20, 20 and 30 give tops 0,
// 20 and 40 and a content height of 70. The right edge is relative, so rows follow the pane's
// width.
void ItemListbox::layoutItemWidgets() {
    float y = 0;
    float widest = 0;
    for (ItemEntry* item : d_listItems) {
        const Size sz = item->getItemPixelSize();
        item->setArea(URect(UDim(0, 0), UDim(0, y), UDim(1, 0), UDim(0, y + sz.d_height)));
        y += sz.d_height;
        widest = std::max(widest, sz.d_width);
    }
    configureScrollbars(Size(widest, y));
}

void ItemListbox::notifyItemClicked(ItemEntry* item) {
    System* sys = System::getSingletonPtr();
    const uint keys = sys ? sys->getSystemKeys() : 0;
    if (!d_multiSelect) {
        // Remembered before the clear wipes it, so that clicking the selected entry deselects it.
        const bool wasSelected = item->isSelected();
        clearAllSelections();
        if (!wasSelected) {
            item->setSelected_impl(true, false);
            d_lastSelected = item;
        }
    } else {
        // Copied because clearAllSelections resets d_lastSelected, and a Shift click needs the old
        // anchor after the clear.
        ItemEntry* anchor = d_lastSelected;
        bool state = true;
        if (keys & Control) {
            state = !item->isSelected();
        } else {
            clearAllSelections();
        }
        // Shift selects from the anchor to the clicked entry: anchor 1 and a click on 4 give 1 to
        // 4. With Control held too, the earlier selection stays. Without an anchor, Shift acts
        // like a plain click.
        if (anchor && (keys & Shift)) {
            selectRange(getItemIndex(anchor), getItemIndex(item));
        } else {
            item->setSelected_impl(state, false);
            if (state) {
                d_lastSelected = item;
            } else if (d_lastSelected == item) {
                d_lastSelected = nullptr;
            }
        }
    }
    fireSelectionChanged();
}

// Reached when an entry changes state with notify set. In single-select mode the clear also
// deselects the entry that has just been selected, so it is set again. The clear raises its own
// event, so listeners can see an empty selection before the final one.
void ItemListbox::notifyItemSelectState(ItemEntry* item, bool state) {
    if (state && !d_multiSelect) {
        clearAllSelections();
        item->setSelected_impl(true, false);
        d_lastSelected = item;
    } else if (!state && item == d_lastSelected) {
        d_lastSelected = nullptr;
    }
    fireSelectionChanged();
}

void ItemListbox::initialiseComponents() {
    ScrolledItemListBase::initialiseComponents();
    // Runs after the base call, which creates the pane. Forgetting a removed entry keeps
    // d_lastSelected from pointing at a window that may be destroyed.
    if (d_pane)
        d_pane->subscribeEvent(EventChildRemoved, SubscriberSlot::fromFunctor([this](const EventArgs& e) {
                                   if (static_cast<const WindowEventArgs&>(e).window == d_lastSelected)
                                       d_lastSelected = nullptr;
                                   return true;
                               }));
}

void ItemListbox::onKeyDown(KeyEventArgs& e) {
    Window::onKeyDown(e);
    if (d_multiSelect && e.scancode == Key::A && (e.sysKeys & Control)) {
        selectAllItems();
        ++e.handled;
    }
}

}  // namespace ZGUI
