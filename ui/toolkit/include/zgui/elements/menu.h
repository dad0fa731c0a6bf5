// Menus: the menu base (an item list of menu items that keeps one item's popup open at a time),
// the horizontal menu bar, the vertical popup menu that fades in and out, and the menu item that
// tracks hover and press, opens its popup and reports clicks. UI thread only.
#pragma once

#include "zgui/elements/item_list_base.h"

namespace ZGUI {

class MenuItem;
class PopupMenu;

class MenuBase : public ItemListBase {
    ZGUI_ELEMENT_PROPERTY_SET(ItemListBase)

public:
    MenuBase(const String& type, const String& name);
    ~MenuBase() override {}

    float getItemSpacing() const { return d_itemSpacing; }
    // Relayouts and announces the contents change.
    void setItemSpacing(float spacing);
    bool isMultiplePopupsAllowed() const { return d_allowMultiplePopups; }
    void setAllowMultiplePopups(bool setting) { d_allowMultiplePopups = setting; }
    MenuItem* getPopupMenuItem() const { return d_popupItem; }
    // Opens the item's popup (null: none) and, unless several may be open, closes the old one.
    void changePopupMenuItem(MenuItem* item);

    virtual void onPopupOpened(WindowEventArgs& e);
    virtual void onPopupClosed(WindowEventArgs& e);

    void onChildRemoved(WindowEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "MenuBase" || ItemListBase::testClassName_impl(class_name);
    }

    float d_itemSpacing;
    MenuItem* d_popupItem;
    bool d_allowMultiplePopups;
};

class Menubar : public MenuBase {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/Menubar";

    Menubar(const String& type, const String& name);
    ~Menubar() override {}

    Size getContentSize() const override;
    // A row from the item area's left, each item centred vertically.
    void layoutItemWidgets() override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Menubar" || MenuBase::testClassName_impl(class_name);
    }
};

class PopupMenu : public MenuBase {
    ZGUI_ELEMENT_PROPERTY_SET(MenuBase)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/PopupMenu";

    // Starts hidden, sized to its items and not clipped by its parent.
    PopupMenu(const String& type, const String& name);
    ~PopupMenu() override {}

    // With notify and a menu item parent, the item opens it (so its menu knows).
    void openPopupMenu(bool notify = true);
    void closePopupMenu(bool notify = true);
    float getFadeInTime() const { return d_fadeInTime; }
    float getFadeOutTime() const { return d_fadeOutTime; }
    // 0: open or close at once.
    void setFadeInTime(float seconds) { d_fadeInTime = seconds; }
    void setFadeOutTime(float seconds) { d_fadeOutTime = seconds; }
    bool isPopupMenuOpen() const { return d_isOpen; }

    Size getContentSize() const override;
    // A column over the item area's full width.
    void layoutItemWidgets() override;

    void onAlphaChanged(WindowEventArgs& e) override;
    void onShown(WindowEventArgs& e) override;
    void onHidden(WindowEventArgs& e) override;
    void onDestructionStarted(WindowEventArgs& e) override;
    // Presses on a popup never reach the windows behind it.
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    // Advances a running fade.
    void updateSelf(float elapsed) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "PopupMenu" || MenuBase::testClassName_impl(class_name);
    }
    MenuItem* parentMenuItem() const;

    float d_origAlpha;
    float d_fadeElapsed;
    float d_fadeOutTime;
    float d_fadeInTime;
    bool d_fading;
    bool d_fadingOut;
    bool d_isOpen;
};

class MenuItem : public ItemEntry {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/MenuItem";

    MenuItem(const String& type, const String& name);
    ~MenuItem() override {}

    bool isHovering() const { return d_hovering; }
    bool isPushed() const { return d_pushed; }
    bool isOpened() const { return d_opened; }
    PopupMenu* getPopupMenu() const { return d_popup; }
    // Replaces the popup; the old one leaves the item and goes when destroyed by its parent.
    void setPopupMenu(PopupMenu* popup) { setPopupMenu_impl(popup, true); }
    // With notify and an owner menu, the menu opens it (below a bar item, beside a popup item).
    void openPopupMenu(bool notify = true);
    void closePopupMenu(bool notify = true);
    // True when it opened the popup.
    bool togglePopupMenu();
    // Closes every popup of the chain above this item.
    void closeAllMenuItemPopups();
    void updateInternalState(const Vector2& position);

    virtual void onClicked(WindowEventArgs& e);

    void onTextChanged(WindowEventArgs& e) override;
    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseLeaves(MouseEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchUp(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "MenuItem" || ItemEntry::testClassName_impl(class_name);
    }
    // A popup menu added as a child becomes the item's popup.
    void addChild_impl(Window* wnd, bool atFront) override;
    void setPopupMenu_impl(PopupMenu* popup, bool addAsChild);
    void press(const Vector2& position);
    void release();
    static Vector2 cursorPosition();

    bool d_pushed;
    bool d_hovering;
    bool d_opened;
    PopupMenu* d_popup;
    bool d_popupWasClosed;
};

}  // namespace ZGUI
