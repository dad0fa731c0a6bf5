// The tree: a hierarchy of tree items whose branches open and close by each item's button,
// selected one or many at a time by mouse or touch, with a sortable top level, two scrollbars
// that show as needed and item tooltips. It draws no rows itself: the renderer stores the item
// area and a derived tree draws the rows in drawItemList. UI thread only.
#pragma once

#include "zgui/window.h"
#include "zgui/elements/element_properties.h"
#include "zgui/elements/tree_item.h"

namespace ZGUI {

class Scrollbar;

class Tree : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    typedef TreeItem::LBItemList LBItemList;
    static constexpr const char* WidgetTypeName = "ZGUI/Tree";
    static const char* const VertScrollbarNameSuffix;  // "__auto_vscrollbar__"
    static const char* const HorzScrollbarNameSuffix;  // "__auto_hscrollbar__"

    Tree(const String& type, const String& name);
    // Destroys the auto-delete items; the others are detached.
    ~Tree() override;

    uint getMemoryUsage() const override;

    size_t getItemCount() const { return d_listItems.size(); }
    // Top-level items only.
    uint getSelectedCount() const;
    TreeItem* getFirstSelectedItem() const;
    TreeItem* getLastSelectedItem() const { return d_lastSelected; }
    bool isSortEnabled() const { return d_sorted; }
    bool isMultiselectEnabled() const { return d_multiselect; }
    bool isItemTooltipsEnabled() const { return d_itemTooltips; }
    bool isVertScrollbarAlwaysShown() const { return d_forceVertScroll; }
    bool isHorzScrollbarAlwaysShown() const { return d_forceHorzScroll; }
    Scrollbar* getVertScrollbar() const { return d_vertScrollbar; }
    Scrollbar* getHorzScrollbar() const { return d_horzScrollbar; }
    // True for a top-level item.
    bool isTreeItemInList(const TreeItem* item) const;
    float getTotalItemsHeight() const;
    // `pt` in window coordinates.
    TreeItem* getItemAtPoint(const Vector2& pt) const;
    TreeItem* findFirstItemWithText(const String& text);
    // After `start`: its descendants, then the later items of its own list with theirs.
    TreeItem* findNextItemWithText(const String& text, const TreeItem* start);
    TreeItem* findFirstItemWithID(uint id);
    TreeItem* findNextItemWithID(uint id, const TreeItem* start);

    void resetList();
    void addItem(TreeItem* item);
    // Before `position`, at the front for null; logged and nothing when `position` is not top-level.
    void insertItem(TreeItem* item, const TreeItem* position);
    void removeItem(const TreeItem* item);
    void clearAllSelections();
    void setSortingEnabled(bool setting);
    void setMultiselectEnabled(bool setting);
    void setShowVertScrollbar(bool setting);
    void setShowHorzScrollbar(bool setting);
    void setItemTooltipsEnabled(bool setting) { d_itemTooltips = setting; }
    void setItemSelectState(TreeItem* item, bool state);
    void setItemSelectState(size_t item_index, bool state);
    void ensureItemIsVisible(const TreeItem* item);
    // Written by the renderer before each render, in window coordinates.
    void setItemRenderArea(const Rect& r) { d_itemArea = r; }
    void configureScrollbars();
    void populateGeometryBuffer() override;

    // A removed or destroyed item is forgotten by the tooltip handlers of every tree.
    static void forgetItem(const TreeItem* item);
    // The item and every descendant of it.
    static bool isInSubtree(const TreeItem* root, const TreeItem* item);

    virtual void initialise();
    virtual Rect getTreeRenderArea() const { return d_itemArea; }
    virtual Window* createVertScrollbar(const String& name) const;
    virtual Window* createHorzScrollbar(const String& name) const;
    virtual void cacheTreeBaseImagery() {}
    virtual void getTotalItemsInListHeight(const LBItemList& itemList, float* heightSum) const;
    virtual TreeItem* getItemFromListAtPoint(const LBItemList& itemList, float* bottomY, const Vector2& pt) const;
    virtual bool resetList_impl();
    // Draws nothing here: a derived tree draws the rows and writes each item's button location.
    virtual void drawItemList(LBItemList& itemList, const Rect& itemsArea, float widest, Vector2& itemPos,
                              GeometryBuffer& geometry, float alpha, float scale) {}
    virtual void onListContentsChanged(WindowEventArgs& e);
    virtual void onSelectionChanged(TreeEventArgs& e);
    virtual void onSortModeChanged(WindowEventArgs& e);
    virtual void onMultiselectModeChanged(TreeEventArgs& e);
    virtual void onVertScrollbarModeChanged(WindowEventArgs& e);
    virtual void onHorzScrollbarModeChanged(WindowEventArgs& e);
    virtual void onBranchOpened(TreeEventArgs& e);
    virtual void onBranchClosed(TreeEventArgs& e);

    void setLookNFeel(const String& look) override;
    void onSized(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseWheel(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    void onTouchMove(TouchEventArgs& e) override;
    // Drops the pointer to a scrollbar that leaves the tree, so a destroyed bar is never used.
    void onChildRemoved(WindowEventArgs& e) override;

protected:
    // Items reach their tree's sort setting, last-selected item and notifications.
    friend class TreeItem;

    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Tree" || Window::testClassName_impl(class_name);
    }
    float getWidestItemWidthInList(const LBItemList& itemList, int depth, float widest) const;
    bool clearAllSelections_impl();
    static bool clearSelections(LBItemList& itemList);
    // Depth-first over open branches; `foundStart` lets the walk resume after `start`.
    TreeItem* getNextSelectedItemFromList(const LBItemList& itemList, const TreeItem* start, bool& foundStart) const;
    bool containsOpenItem(const LBItemList& itemList, const TreeItem* item) const;
    bool rowsAbove(const LBItemList& itemList, const TreeItem* item, float* top) const;
    template <typename Pred>
    TreeItem* findNextInList(const LBItemList& itemList, const TreeItem* start, Pred pred, bool& found,
                             bool& done);
    void lookUpScrollbars();
    bool handleScrollChange(const EventArgs& e);
    void selectAt(const Vector2& position, bool keepOthers);
    void trackTooltip(const Vector2& position, const TreeItem*& remembered);
    void notifyWindow(void (Tree::*handler)(WindowEventArgs&));
    void notifyItem(void (Tree::*handler)(TreeEventArgs&), TreeItem* item);

    bool d_sorted;
    bool d_multiselect;
    bool d_forceVertScroll;
    bool d_forceHorzScroll;
    bool d_itemTooltips;
    Scrollbar* d_vertScrollbar;
    Scrollbar* d_horzScrollbar;
    LBItemList d_listItems;
    TreeItem* d_lastSelected;
    Rect d_itemArea;

    static const TreeItem* s_mouseTipItem;
    static const TreeItem* s_touchTipItem;
};

}  // namespace ZGUI
