// Menu bars, popup menus and menu items: which popup is open, item rows and columns, popup fades
// and the press, hover and click rules of the items.
#include "zgui/elements/menu.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/mouse_cursor.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"

#include <algorithm>

namespace ZGUI {

typedef PropertyHelper PH;

// The last two macro arguments are the read and write expressions, with w as the menu and v as the
// text value. Writing goes through setItemSpacing, so a change made by property also lays the
// items out again.
ZGUI_ELEMENT_PROPERTY(MenuBaseProperties, ItemSpacing, MenuBase, "ItemSpacing",
                      "Property to get/set the item spacing of the menu.  Value is a float.", "float", "10.000000", true,
                      false, PH::floatToString(w->getItemSpacing()), w->setItemSpacing(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(MenuBaseProperties, AllowMultiplePopups, MenuBase, "AllowMultiplePopups",
                      "Property to get/set the state of the allow multiple popups setting for the menu.  Value is "
                      "either \"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isMultiplePopupsAllowed()),
                      w->setAllowMultiplePopups(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(PopupMenuProperties, FadeInTime, PopupMenu, "FadeInTime",
                      "Property to get/set the fade in time in seconds of the popup menu.  Value is a float.", "float",
                      "0.000000", true, false, PH::floatToString(w->getFadeInTime()),
                      w->setFadeInTime(PH::stringToFloat(v)))
ZGUI_ELEMENT_PROPERTY(PopupMenuProperties, FadeOutTime, PopupMenu, "FadeOutTime",
                      "Property to get/set the fade out time in seconds of the popup menu.  Value is a float.", "float",
                      "0.000000", true, false, PH::floatToString(w->getFadeOutTime()),
                      w->setFadeOutTime(PH::stringToFloat(v)))

ClassPropertyTable& MenuBase::Initializer() {
    // The property objects are static because the table keeps their addresses beyond this call.
    // They are declared before the table so that they exist when it is built.
    static MenuBaseProperties::ItemSpacing itemSpacing;
    static MenuBaseProperties::AllowMultiplePopups allowMultiplePopups;
    static ClassPropertyTable table{&itemSpacing, &allowMultiplePopups};
    return table;
}

ClassPropertyTable& PopupMenu::Initializer() {
    static PopupMenuProperties::FadeInTime fadeInTime;
    static PopupMenuProperties::FadeOutTime fadeOutTime;
    static ClassPropertyTable table{&fadeInTime, &fadeOutTime};
    return table;
}

// ---- menu base ---------------------------------------------------------------------------------

MenuBase::MenuBase(const String& type, const String& name)
    : ItemListBase(type, name), d_itemSpacing(0), d_popupItem(nullptr), d_allowMultiplePopups(false) {}

void MenuBase::setItemSpacing(float spacing) {
    d_itemSpacing = spacing;
    // The spacing counts towards both the content size and the item positions, so the list has to
    // be updated after a change.
    handleUpdatedItemData(false);
}

// Switches the menu to the given item's popup. In single-popup mode the previous popup is closed
// first, and null just closes it; asking for the current item does nothing. With multiple popups
// allowed, nothing is closed, null has no effect and d_popupItem names the item opened last. Both
// item calls pass false so that the item acts on its popup instead of calling back here.
void MenuBase::changePopupMenuItem(MenuItem* item) {
    if (!d_allowMultiplePopups) {
        if (item == d_popupItem) return;
        if (MenuItem* old = d_popupItem) {
            old->closePopupMenu(false);
            // Cleared before the closed event goes out, so that handlers of the event do not find
            // the old item still recorded as open.
            d_popupItem = nullptr;
            WindowEventArgs args(old->getPopupMenu());
            onPopupClosed(args);
        }
    }
    if (!item) return;
    d_popupItem = item;
    item->openPopupMenu(false);
    WindowEventArgs args(item->getPopupMenu());
    onPopupOpened(args);
}

void MenuBase::onPopupOpened(WindowEventArgs& e) { fireWindowEvent(EventPopupOpened, e); }

void MenuBase::onPopupClosed(WindowEventArgs& e) { fireWindowEvent(EventPopupClosed, e); }

void MenuBase::onChildRemoved(WindowEventArgs& e) {
    // The menu does not keep the item alive, so the pointer must go when the item leaves, or a
    // later change of popup would use a stale one.
    if (e.window && e.window == d_popupItem) d_popupItem = nullptr;
    ItemListBase::onChildRemoved(e);
}

// ---- menu bar ----------------------------------------------------------------------------------

Menubar::Menubar(const String& type, const String& name) : MenuBase(type, name) { d_itemSpacing = 10; }

// Items sit side by side: widths add up and the tallest item sets the height. Widths of 40, 50 and
// 60 with a spacing of 10 give 150 + 20 = 170.
Size Menubar::getContentSize() const {
    Size total(0, 0);
    for (const ItemEntry* item : d_listItems) {
        const Size sz = item->getItemPixelSize();
        total.d_width += sz.d_width;
        total.d_height = std::max(total.d_height, sz.d_height);
    }
    // Spacing goes between items only. The size test also keeps an empty list away from size() -
    // 1, which would wrap round to a huge unsigned number.
    if (d_listItems.size() >= 2) total.d_width += d_itemSpacing * float(d_listItems.size() - 1);
    return total;
}

void Menubar::layoutItemWidgets() {
    const Rect area = getItemRenderArea();
    // The running x starts at the left edge of the render area and moves by item width plus
    // spacing. From 0, items 40 and 50 wide with a spacing of 10 start at 0 and 50, and the next
    // one at 110.
    float x = area.d_left;
    for (ItemEntry* item : d_listItems) {
        const Size sz = item->getItemPixelSize();
        item->setVerticalAlignment(VA_CENTRE);
        item->setArea(UDim(0, x), UDim(0, 0), UDim(0, sz.d_width), UDim(0, sz.d_height));
        x += sz.d_width + d_itemSpacing;
    }
}

// ---- popup menu --------------------------------------------------------------------------------

PopupMenu::PopupMenu(const String& type, const String& name)
    : MenuBase(type, name),
      d_origAlpha(getAlpha()),
      d_fadeElapsed(0),
      d_fadeOutTime(0),
      d_fadeInTime(0),
      d_fading(false),
      d_fadingOut(false),
      d_isOpen(false) {
    d_itemSpacing = 2;
    d_autoResize = true;
    // A popup opens below or beside the item that is its parent, outside that item's area, so
    // clipping to the parent would cut it off.
    setClippedByParent(false);
    hide();
}

// Gives null for a popup that is not attached to a menu item, such as one used on its own; opening
// and closing then act on the popup directly.
MenuItem* PopupMenu::parentMenuItem() const {
    return d_parent && d_parent->testClassName("MenuItem") ? dynamic_cast<MenuItem*>(d_parent) : nullptr;
}

// With notify set, the request goes to the parent item, which passes it through its menu and comes
// back here with notify false. That detour keeps the item's d_opened and the menu's d_popupItem in
// step with the popup. A popup that is fading out still counts as open, so that case is let past
// the first test.
void PopupMenu::openPopupMenu(bool notify) {
    if (d_isOpen && !(d_fading && d_fadingOut)) return;
    if (notify) {
        if (MenuItem* item = parentMenuItem()) {
            item->openPopupMenu(true);
            return;
        }
    }
    if (d_fading && d_fadingOut) {
        // Reverse the fade-out from where it stands.
        d_fadeElapsed = d_fadeInTime > 0 && d_fadeOutTime > 0
                            ? d_fadeInTime * ((d_fadeOutTime - d_fadeElapsed) / d_fadeOutTime)
                            : 0;
        d_fadingOut = false;
    } else if (d_fadeInTime > 0) {
        // d_fading must be set before setAlpha(0). Otherwise onAlphaChanged would take the 0 for
        // the caller's own alpha and the popup would fade in to nothing.
        d_fading = true;
        d_fadingOut = false;
        setAlpha(0);
        d_fadeElapsed = 0;
    } else {
        d_fading = false;
        setAlpha(d_origAlpha);
    }
    show();
    moveToFront();
}

// Mirrors openPopupMenu: with notify set, the parent item takes over and calls back with false.
// When a fade-out time is set, the popup stays shown, and d_isOpen stays true, until updateSelf
// hides it at the end of the fade.
void PopupMenu::closePopupMenu(bool notify) {
    if (!d_isOpen) return;
    if (notify) {
        if (MenuItem* item = parentMenuItem()) {
            item->closePopupMenu(true);
            return;
        }
    }
    if (!d_fading || d_fadingOut) {
        if (d_fadeOutTime > 0) {
            d_fading = true;
            d_fadingOut = true;
            setAlpha(d_origAlpha);
            d_fadeElapsed = 0;
        } else {
            d_fading = false;
            hide();
        }
    } else {
        // Reverse the fade-in from where it stands.
        d_fadeElapsed = d_fadeOutTime > 0 && d_fadeInTime > 0
                            ? d_fadeOutTime * ((d_fadeInTime - d_fadeElapsed) / d_fadeInTime)
                            : 0;
        d_fadingOut = true;
    }
}

Size PopupMenu::getContentSize() const {
    Size total(0, 0);
    for (const ItemEntry* item : d_listItems) {
        const Size sz = item->getItemPixelSize();
        total.d_width = std::max(total.d_width, sz.d_width);
        total.d_height += sz.d_height;
    }
    // Rows are stacked, so here the spacing adds to the height: three rows of 20 with a spacing of
    // 2 need 64. Fewer than two rows have no gap.
    if (d_listItems.size() >= 2) total.d_height += d_itemSpacing * float(d_listItems.size() - 1);
    return total;
}

void PopupMenu::layoutItemWidgets() {
    const Rect area = getItemRenderArea();
    float y = area.d_top;
    for (ItemEntry* item : d_listItems) {
        const Size sz = item->getItemPixelSize();
        // Rows take the full width of the render area, not their own, so the hover and click area
        // reaches across the popup.
        item->setArea(UDim(0, area.d_left), UDim(0, y), UDim(0, area.getWidth()), UDim(0, sz.d_height));
        y += sz.d_height + d_itemSpacing;
    }
}

// Advances a running fade by the elapsed seconds and sets the alpha as a share of d_origAlpha.
// With an original alpha of 0.8 and 0.1 s of a 0.4 s fade-out gone, the alpha is 0.3 * 0.8 / 0.4 =
// 0.6. The divisions are reached only while the elapsed time is below the fade time, so a zero
// fade time ends the fade instead.
void PopupMenu::updateSelf(float elapsed) {
    MenuBase::updateSelf(elapsed);
    if (!d_fading) return;
    d_fadeElapsed += elapsed;
    if (d_fadingOut) {
        if (d_fadeElapsed >= d_fadeOutTime) {
            // Hiding comes before the alpha is restored, so the popup does not flash at full
            // opacity when the fade ends. The restored alpha is ready for the next opening.
            hide();
            d_fading = false;
            setAlpha(d_origAlpha);
        } else {
            setAlpha((d_fadeOutTime - d_fadeElapsed) * d_origAlpha / d_fadeOutTime);
        }
    } else if (d_fadeElapsed >= d_fadeInTime) {
        d_fading = false;
        setAlpha(d_origAlpha);
    } else {
        setAlpha(d_fadeElapsed * d_origAlpha / d_fadeInTime);
    }
}

void PopupMenu::onAlphaChanged(WindowEventArgs& e) {
    MenuBase::onAlphaChanged(e);
    // A caller's own alpha is what fades return to.
    if (!d_fading) d_origAlpha = getAlpha();
}

void PopupMenu::onShown(WindowEventArgs& e) {
    // The flag follows visibility itself, so a plain show() or hide() from outside keeps it right
    // as well.
    d_isOpen = true;
    MenuBase::onShown(e);
}

void PopupMenu::onHidden(WindowEventArgs& e) {
    d_isOpen = false;
    MenuBase::onHidden(e);
}

void PopupMenu::onDestructionStarted(WindowEventArgs& e) {
    // The parent item holds a raw pointer to this popup and must drop it before destruction goes
    // further.
    if (MenuItem* item = parentMenuItem()) item->setPopupMenu(nullptr);
    MenuBase::onDestructionStarted(e);
}

void PopupMenu::onMouseButtonDown(MouseEventArgs& e) {
    MenuBase::onMouseButtonDown(e);
    // Presses and releases on the popup count as handled whatever the button, including those that
    // land in a gap between rows. The touch handlers do the same.
    ++e.handled;
}

void PopupMenu::onMouseButtonUp(MouseEventArgs& e) {
    MenuBase::onMouseButtonUp(e);
    ++e.handled;
}

void PopupMenu::onTouchDown(TouchEventArgs& e) {
    MenuBase::onTouchDown(e);
    ++e.handled;
}

void PopupMenu::onTouchUp(TouchEventArgs& e) {
    MenuBase::onTouchUp(e);
    ++e.handled;
}

// ---- menu item ---------------------------------------------------------------------------------

MenuItem::MenuItem(const String& type, const String& name)
    : ItemEntry(type, name),
      d_pushed(false),
      d_hovering(false),
      d_opened(false),
      d_popup(nullptr),
      d_popupWasClosed(false) {
    // Every press toggles the popup, so rapid presses should count as separate ones rather than as
    // a double click.
    setWantsMultiClickEvents(false);
}

Vector2 MenuItem::cursorPosition() {
    MouseCursor* cursor = MouseCursor::getSingletonPtr();
    return cursor ? cursor->getPosition() : Vector2(0, 0);
}

// Works out whether the pointer is over this item and repaints on a change. While a window holds
// the input capture, only that window can hover; otherwise the item must also be the topmost
// target under the cursor, so that a window covering it blocks the hover.
void MenuItem::updateInternalState(const Vector2& position) {
    const bool old = d_hovering;
    d_hovering = false;
    if (Window* capture = getCaptureWindow()) {
        d_hovering = capture == this && isHit(position, false);
    } else {
        System* sys = System::getSingletonPtr();
        d_hovering = sys && sys->getTargetWindow(cursorPosition(), false) == this && isHit(position, false);
    }
    if (d_hovering == old) return;
    if (d_hovering && d_ownerList && d_ownerList->testClassName("MenuBase")) {
        // Moving across a menu with a popup open moves the popup along.
        const MenuBase* menu = dynamic_cast<const MenuBase*>(d_ownerList);
        // Hover opens a popup only when another item's popup is already recorded and just one is
        // allowed; the first popup needs a press. If this item has no popup, openPopupMenu returns
        // at once and the other one stays open.
        if (menu && menu->getPopupMenuItem() && menu->getPopupMenuItem() != this && !menu->isMultiplePopupsAllowed())
            openPopupMenu(true);
    }
    invalidate();
}

void MenuItem::setPopupMenu_impl(PopupMenu* popup, bool addAsChild) {
    if (popup == d_popup) return;
    PopupMenu* old = d_popup;
    // d_popup is set before any child is added or removed. addChild_impl also calls this method
    // for a popup child, and the equality test above then ends that second call.
    d_popup = popup;
    d_opened = false;
    if (old) {
        removeChildWindow(old);
        // The old popup is always detached, but destroyed only if it is marked to die with its
        // parent; otherwise it lives on for whoever holds it.
        if (old->isDestroyedByParent()) {
            if (WindowManager* wm = WindowManager::getSingletonPtr()) wm->destroyWindow(old);
        }
    }
    if (popup && addAsChild) addChildWindow(popup);
    invalidate();
}

void MenuItem::addChild_impl(Window* wnd, bool atFront) {
    ItemEntry::addChild_impl(wnd, atFront);
    // A popup added as an ordinary child becomes this item's popup. It is a child already, hence
    // addAsChild is false.
    if (wnd && wnd->testClassName("PopupMenu"))
        if (PopupMenu* popup = dynamic_cast<PopupMenu*>(wnd)) setPopupMenu_impl(popup, false);
}

// With notify set and a menu as owner, the item only places the popup and asks the menu, which
// closes the previous popup and calls back with false. That second call opens the popup and sets
// d_opened. An item without such an owner opens its popup directly.
void MenuItem::openPopupMenu(bool notify) {
    if (!d_popup || d_opened) return;
    if (notify && d_ownerList) {
        MenuBase* menu = dynamic_cast<MenuBase*>(d_ownerList);
        if (menu && d_ownerList->testClassName("Menubar")) {
            // Below the item in a menu bar, to its right in a popup menu: for an item of 80x20 the
            // popup goes to (0, 20) or (80, 0).
            d_popup->setPosition(UVector2(UDim(0, 0), UDim(0, getPixelSize().d_height)));
            menu->changePopupMenuItem(this);
            return;
        }
        if (menu && d_ownerList->testClassName("PopupMenu")) {
            d_popup->setPosition(UVector2(UDim(0, getPixelSize().d_width), UDim(0, 0)));
            menu->changePopupMenuItem(this);
            return;
        }
    }
    d_popup->openPopupMenu(false);
    d_opened = true;
    invalidate();
}

void MenuItem::closePopupMenu(bool notify) {
    if (!d_popup || !d_opened) return;
    if (notify && d_ownerList && d_ownerList->testClassName("MenuBase")) {
        MenuBase* menu = dynamic_cast<MenuBase*>(d_ownerList);
        if (menu && !menu->isMultiplePopupsAllowed()) {
            // Null makes the menu close its recorded popup, which comes back to that item with
            // notify false. Menus that allow several popups do not take this way, and the popup is
            // closed directly below.
            menu->changePopupMenuItem(nullptr);
            return;
        }
    }
    d_popup->closePopupMenu(false);
    d_opened = false;
    invalidate();
}

// The result tells which way the toggle was meant to go, not whether a popup appeared: an item
// without a popup returns true. press relies on this, since a plain item must still count as
// clicked on release.
bool MenuItem::togglePopupMenu() {
    if (d_opened) {
        closePopupMenu(true);
        return false;
    }
    openPopupMenu(true);
    return true;
}

// Climbs from this item through its popup to the item that opened it, closing one level at a time.
// It stops at an item whose owner is not a popup menu, such as one in a menu bar. A popup without
// a parent item is closed directly and ends the climb.
void MenuItem::closeAllMenuItemPopups() {
    if (!d_ownerList || !d_ownerList->testClassName("PopupMenu")) return;
    PopupMenu* owner = dynamic_cast<PopupMenu*>(d_ownerList);
    if (!owner) return;
    Window* parent = owner->getParent();
    MenuItem* item = parent && parent->testClassName("MenuItem") ? dynamic_cast<MenuItem*>(parent) : nullptr;
    if (item) {
        item->closePopupMenu(true);
        item->closeAllMenuItemPopups();
    } else {
        owner->closePopupMenu(false);
    }
}

void MenuItem::onClicked(WindowEventArgs& e) {
    // An item whose popup is now open keeps the menus up, as its submenu is in use. A plain item
    // closes the whole chain before the click event is fired.
    if (!(d_popup && d_opened) && !d_popupWasClosed) closeAllMenuItemPopups();
    d_popupWasClosed = false;
    fireWindowEvent(EventClicked, e);
}

void MenuItem::press(const Vector2& position) {
    d_popupWasClosed = false;
    // Without the capture the release might never arrive here, so nothing is toggled and the item
    // is not marked as pushed.
    if (!captureInput()) return;
    d_pushed = true;
    updateInternalState(position);
    // Remembers that this press closed the popup, so that the matching release is not taken as a
    // click.
    d_popupWasClosed = !togglePopupMenu();
    invalidate();
}

void MenuItem::release() {
    releaseInput();
    System* sys = System::getSingletonPtr();
    Window* sheet = sys ? sys->getGUISheet() : nullptr;
    // The click counts only if the pointer is still over this item, so dragging off before letting
    // go cancels it.
    if (!d_popupWasClosed && sheet && sheet->getTargetChildAtPosition(cursorPosition(), false) == this) {
        WindowEventArgs args(this);
        onClicked(args);
    }
}

void MenuItem::onMouseButtonDown(MouseEventArgs& e) {
    ItemEntry::onMouseButtonDown(e);
    if (e.button != LeftButton) return;
    press(e.position);
    ++e.handled;
}

void MenuItem::onTouchDown(TouchEventArgs& e) {
    ItemEntry::onTouchDown(e);
    press(e.position);
    ++e.handled;
}

void MenuItem::onMouseButtonUp(MouseEventArgs& e) {
    ItemEntry::onMouseButtonUp(e);
    if (e.button != LeftButton) return;
    release();
    ++e.handled;
}

void MenuItem::onTouchUp(TouchEventArgs& e) {
    ItemEntry::onTouchUp(e);
    release();
    ++e.handled;
}

void MenuItem::onMouseMove(MouseEventArgs& e) {
    ItemEntry::onMouseMove(e);
    updateInternalState(e.position);
    ++e.handled;
}

void MenuItem::onTouchMove(TouchEventArgs& e) {
    ItemEntry::onTouchMove(e);
    updateInternalState(e.position);
    ++e.handled;
}

void MenuItem::onCaptureLost(WindowEventArgs& e) {
    ItemEntry::onCaptureLost(e);
    // Cleared here rather than in release, so a press also ends when the capture is lost in some
    // other way. The hover state is then worked out afresh from the cursor, converted to this
    // window's unprojected position.
    d_pushed = false;
    updateInternalState(getUnprojectedPosition(cursorPosition()));
    invalidate();
    ++e.handled;
}

void MenuItem::onMouseLeaves(MouseEventArgs& e) {
    ItemEntry::onMouseLeaves(e);
    d_hovering = false;
    invalidate();
    ++e.handled;
}

void MenuItem::onTextChanged(WindowEventArgs& e) {
    ItemEntry::onTextChanged(e);
    // The text can change the item's size, so the list that holds the item must size and place its
    // rows again.
    if (d_parent && d_parent->testClassName("ItemListBase"))
        if (ItemListBase* list = dynamic_cast<ItemListBase*>(d_parent)) list->handleUpdatedItemData(false);
    ++e.handled;
}

}  // namespace ZGUI
