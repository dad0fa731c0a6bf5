// The list box: a vertical list of rows that can be kept sorted, selected one or many at a time
// by mouse or touch, found by index, id, text or position, scrolled by two scrollbars that show
// as needed, with the row under the pointer able to drive the tooltip. The renderer gives the
// area rows are laid out in and draws them. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/element_properties.h"
#include "zgui/elements/listbox_item.h"

#include <vector>

namespace ZGUI {

class Scrollbar;

class ListboxWindowRenderer : public WindowRenderer {
public:
    explicit ListboxWindowRenderer(const String& name) : WindowRenderer(name, "Listbox") {}
    // Where rows are laid out from top to bottom, in window coordinates.
    virtual Rect getListRenderArea() const = 0;
};

class Listbox : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Listbox";
    static const char* const VertScrollbarNameSuffix;  // "__auto_vscrollbar__"
    static const char* const HorzScrollbarNameSuffix;  // "__auto_hscrollbar__"
    // The index of a row that is not in the list.
    static const uint NoIndex = 0xFFFFFFFFu;

    Listbox(const String& type, const String& name);
    // Destroys the auto-delete rows; the others are only dropped.
    ~Listbox() override;

    uint getItemCount() const { return uint(d_listItems.size()); }
    uint getSelectedCount() const;
    ListboxItem* getFirstSelectedItem() const;
    // From the first row when `start` is null or not in the list.
    ListboxItem* getNextSelected(const ListboxItem* start) const;
    ListboxItem* getListboxItemFromIndex(uint index) const;
    ListboxItem* getListboxItemByID(uint id) const;
    uint getItemIndex(const ListboxItem* item) const;
    bool isItemSelected(uint index) const;
    ListboxItem* findItemWithText(const String& text, const ListboxItem* start) const;
    bool isListboxItemInList(const ListboxItem* item) const;
    bool isSortEnabled() const { return d_sorted; }
    bool isMultiselectEnabled() const { return d_multiselect; }
    bool isItemTooltipsEnabled() const { return d_itemTooltips; }
    bool isVertScrollbarAlwaysShown() const { return d_forceVertScroll; }
    bool isHorzScrollbarAlwaysShown() const { return d_forceHorzScroll; }
    // Looked up by name on each call; null (logged by the manager) when the look made none.
    Scrollbar* getVertScrollbar() const;
    Scrollbar* getHorzScrollbar() const;
    float getTotalItemsHeight() const;
    float getWidestItemWidth() const;
    ListboxItem* getItemAtScreenPoint(const Vector2& pt) const;

    void resetList();
    void addItem(ListboxItem* item);
    // Before `position`, at the front for null; nothing when `position` is not in the list.
    void insertItem(ListboxItem* item, const ListboxItem* position);
    void removeItem(const ListboxItem* item);
    void clearAllSelections();
    void setSortingEnabled(bool setting);
    void setMultiselectEnabled(bool setting);
    void setShowVertScrollbar(bool setting);
    void setShowHorzScrollbar(bool setting);
    void setItemTooltipsEnabled(bool setting) { d_itemTooltips = setting; }
    void setItemSelectState(ListboxItem* item, bool state);
    void setItemSelectState(uint item_index, bool state);
    void setItemSelectStateByID(uint id, bool state);
    // After rows changed their text or size: re-sort, lay the scrollbars out, redraw.
    void handleUpdatedItemData();
    void ensureItemIsVisible(uint item_index);
    void ensureItemIsVisible(const ListboxItem* item);

    void initialiseComponents() override;
    bool validateWindowRenderer(const String& name) const override { return name == "Listbox"; }

    virtual Rect getListRenderArea() const;
    virtual void onListContentsChanged(WindowEventArgs& e);
    virtual void onSelectionChanged(WindowEventArgs& e);
    virtual void onSortModeChanged(WindowEventArgs& e);
    virtual void onMultiselectModeChanged(WindowEventArgs& e);
    virtual void onVertScrollbarModeChanged(WindowEventArgs& e);
    virtual void onHorzScrollbarModeChanged(WindowEventArgs& e);

    void onSized(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Listbox" || Window::testClassName_impl(class_name);
    }
    // `pt` in window coordinates.
    ListboxItem* getItemAtPoint(const Vector2& pt) const;
    void configureScrollbars();
    void selectRange(uint start, uint end);
    bool clearAllSelections_impl();
    bool resetList_impl();
    void sortList();
    bool handleScrollChange(const EventArgs& e);
    // Selection by a press at `position` (screen); the keys decide adding and ranges.
    void selectAt(const Vector2& position, bool keepOthers, bool range);
    void trackTooltip(const Vector2& position, const ListboxItem*& remembered);
    void notify(void (Listbox::*handler)(WindowEventArgs&));
    // The bar without logging its absence: layout and hit tests run often and treat it as absent.
    Scrollbar* barIfPresent(const char* suffix) const;
    // The row leaves this list: the tooltip handlers forget it, auto-delete rows are destroyed.
    void dropItem(ListboxItem* item);

    // The row under the pointer as last seen by the mouse and the touch handler, shared by all
    // list boxes.
    static const ListboxItem* s_mouseTipItem;
    static const ListboxItem* s_touchTipItem;

    bool d_sorted;
    bool d_multiselect;
    bool d_forceVertScroll;
    bool d_forceHorzScroll;
    bool d_itemTooltips;
    std::vector<ListboxItem*> d_listItems;
    ListboxItem* d_lastSelected;
};

}  // namespace ZGUI
