// The scrolled item list base (an item list whose entries live in a clipped content pane moved by
// two scrollbars) and the item list box built on it: entries stacked at full width with a single
// or multiple selection driven by clicks, Shift, Control and Control+A. UI thread only.
#pragma once

#include "zgui/elements/item_list_base.h"

namespace ZGUI {

class Scrollbar;

class ScrolledItemListBase : public ItemListBase {
    ZGUI_ELEMENT_PROPERTY_SET(ItemListBase)

public:
    static const char* const VertScrollbarNameSuffix;  // "__auto_vscrollbar__"
    static const char* const HorzScrollbarNameSuffix;  // "__auto_hscrollbar__"
    static const char* const ContentPaneNameSuffix;    // "__auto_content_pane__"

    ScrolledItemListBase(const String& type, const String& name);
    ~ScrolledItemListBase() override {}

    // Null (logged by the window manager) when the look made none.
    Scrollbar* getVertScrollbar() const;
    Scrollbar* getHorzScrollbar() const;
    bool isVertScrollbarAlwaysShown() const { return d_forceVScroll; }
    bool isHorzScrollbarAlwaysShown() const { return d_forceHScroll; }
    // The scrollbars follow at the next layout.
    void setShowVertScrollbar(bool setting);
    void setShowHorzScrollbar(bool setting);

    virtual void onVertScrollbarModeChanged(WindowEventArgs& e);
    virtual void onHorzScrollbarModeChanged(WindowEventArgs& e);

    void initialiseComponents() override;
    void onMouseWheel(MouseEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ScrolledItemListBase" || ItemListBase::testClassName_impl(class_name);
    }
    // Shows, hides and sizes both scrollbars for content of the given size.
    void configureScrollbars(const Size& content);
    bool handleVScroll(const EventArgs& e);
    bool handleHScroll(const EventArgs& e);

    bool d_forceVScroll;
    bool d_forceHScroll;
};

class ItemListbox : public ScrolledItemListBase {
    // Its names resolve in its own table and then the Window's, skipping the list bases' tables.
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/ItemListbox";

    ItemListbox(const String& type, const String& name);
    ~ItemListbox() override {}

    bool isMultiSelectEnabled() const { return d_multiSelect; }
    // The current selection stays.
    void setMultiSelectEnabled(bool setting);
    ItemEntry* getLastSelectedItem() const { return d_lastSelected; }
    void clearAllSelections();
    // Indices are clamped into the list; an empty list does nothing.
    void selectRange(size_t a, size_t z);
    // Multi-select mode only.
    void selectAllItems();

    Size getContentSize() const override;
    // Top to bottom at the pane's full width.
    void layoutItemWidgets() override;
    void notifyItemClicked(ItemEntry* item) override;
    void notifyItemSelectState(ItemEntry* item, bool state) override;

    virtual void onSelectionChanged(WindowEventArgs& e);
    virtual void onMultiSelectModeChanged(WindowEventArgs& e);

    void initialiseComponents() override;
    void onKeyDown(KeyEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ItemListbox" || ScrolledItemListBase::testClassName_impl(class_name);
    }
    void fireSelectionChanged();

    bool d_multiSelect;
    ItemEntry* d_lastSelected;  // not owned
};

}  // namespace ZGUI
