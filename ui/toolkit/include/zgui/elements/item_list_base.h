// Window-based lists: the item entry (a row that is itself a window) and the abstract item list
// that keeps entries in order, optionally sorted, sizes itself to them and lets a derived list
// place them. Entries are owned by the window system; lists only reference them.
// UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"

#include <vector>

namespace ZGUI {

class ItemListBase;

class ItemEntryWindowRenderer : public WindowRenderer {
public:
    explicit ItemEntryWindowRenderer(const String& name) : WindowRenderer(name, "ItemEntry") {}
    // The size the entry needs.
    virtual Size getItemPixelSize() const = 0;
};

class ItemEntry : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/ItemEntry";

    ItemEntry(const String& type, const String& name);
    ~ItemEntry() override {}

    // The renderer's answer; (0, 0), logged, without a renderer.
    Size getItemPixelSize() const;
    ItemListBase* getOwnerList() const { return d_ownerList; }
    bool isSelected() const { return d_selected; }
    bool isSelectable() const { return d_selectable; }
    void setSelected(bool setting) { setSelected_impl(setting, true); }
    // Ignored while the entry is not selectable; `notify` tells the owner list.
    void setSelected_impl(bool state, bool notify);
    // Making a selected entry unselectable deselects it first.
    void setSelectable(bool setting);

    virtual void onSelectionChanged(WindowEventArgs& e);

    void onMouseClicked(MouseEventArgs& e) override;
    bool validateWindowRenderer(const String& name) const override { return name == "ItemEntry"; }

protected:
    friend class ItemListBase;
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ItemEntry" || Window::testClassName_impl(class_name);
    }

    ItemListBase* d_ownerList;
    bool d_selected;
    bool d_selectable;
};

class ItemListBaseWindowRenderer : public WindowRenderer {
public:
    explicit ItemListBaseWindowRenderer(const String& name) : WindowRenderer(name, "ItemListBase") {}
    // Where the entries are laid out, in window pixels.
    virtual Rect getItemRenderArea() const = 0;
};

class ItemListBase : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    enum SortMode { Ascending = 0, Descending = 1, UserSort = 2 };
    // The less-than comparison of the UserSort mode.
    typedef bool (*SortCallback)(const ItemEntry* a, const ItemEntry* b);

    ItemListBase(const String& type, const String& name);
    ~ItemListBase() override {}

    size_t getItemCount() const { return d_listItems.size(); }
    // Null past the end.
    ItemEntry* getItemFromIndex(size_t index) const {
        return index < d_listItems.size() ? d_listItems[index] : nullptr;
    }
    // 0, logged, for an entry that is not in the list.
    size_t getItemIndex(const ItemEntry* item) const;
    // The renderer's answer; all zero, logged, without a renderer.
    Rect getItemRenderArea() const;
    // The window that holds the entry windows: the list itself unless a derived list sets one.
    Window* getContentPane() const { return d_pane; }

    bool isAutoResizeEnabled() const { return d_autoResize; }
    bool isSortEnabled() const { return d_sortEnabled; }
    SortMode getSortMode() const { return d_sortMode; }
    SortCallback getSortCallback() const { return d_sortCallback; }
    void setAutoResizeEnabled(bool setting);
    void setSortEnabled(bool setting);
    void setSortMode(SortMode mode);
    void setSortCallback(SortCallback callback) { d_sortCallback = callback; }

    // After entries changed: relayout, resize and announce (postponed while initialising).
    void handleUpdatedItemData(bool resort = false);

    virtual void sizeToContent() { sizeToContent_impl(); }
    virtual void notifyItemClicked(ItemEntry*) {}
    virtual void notifyItemSelectState(ItemEntry*, bool) {}
    virtual void sizeToContent_impl();
    virtual Size getContentSize() const = 0;
    virtual void layoutItemWidgets() = 0;
    virtual void onListContentsChanged(WindowEventArgs& e);
    virtual void onSortEnabledChanged(WindowEventArgs& e);
    virtual void onSortModeChanged(WindowEventArgs& e);

    void initialiseComponents() override;
    void performChildWindowLayout() override;
    void endInitialisation() override;
    void onParentSized(WindowEventArgs& e) override;
    // Also fires EventChildRemoved, so that an entry that leaves the list's own pane leaves
    // the list.
    void onChildRemoved(WindowEventArgs& e) override;
    bool validateWindowRenderer(const String& name) const override { return name == "ItemListBase"; }

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ItemListBase" || Window::testClassName_impl(class_name);
    }
    void addChild_impl(Window* wnd, bool atFront) override;
    // Entries in a look-made pane are written as the list's own children, in the list's order,
    // so that reading them back adds them to the list again.
    int writeChildWindowsXML(XMLSerializer& xml_stream) const override;
    bool writesChildInPlace(const Window& descendant) const override;
    bool isInitialising() const { return testFlag(WF_Initialising); }
    bool lessThan(const ItemEntry* a, const ItemEntry* b) const;
    void sortList(bool relayout = true);
    // The pane's child-removed subscriber: a departing entry leaves the list.
    bool handlePaneChildRemoved(const EventArgs& e);

    std::vector<ItemEntry*> d_listItems;
    bool d_autoResize;
    Window* d_pane;
    bool d_sortEnabled;
    SortMode d_sortMode;
    SortCallback d_sortCallback;
    bool d_resort;
};

}  // namespace ZGUI
