// The tree: items, branches, selection by mouse and touch, searches, hit tests, scrollbars and
// item tooltips.
#include "zgui/elements/tree.h"

#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/elements/tooltip.h"

#include "item_order.h"

#include <algorithm>

namespace ZGUI {

namespace {
void treeLog(const char* message) {
    // Without a System there is nowhere to log, and the message is dropped.
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

// Builds one boolean property from a getter and a setter of the tree. The default "False" holds
// for each use because the constructor clears all five flags.
#define ZGUI_TREE_FLAG(Cls, Name, Help, Getter, Setter)                                                            \
    ZGUI_ELEMENT_PROPERTY(TreeProperties, Cls, Tree, Name, Help, "bool", "False", true, false,                       \
                          PropertyHelper::boolToString(w->Getter()), w->Setter(PropertyHelper::stringToBool(v)))

ZGUI_TREE_FLAG(Sort, "TreeSort", "Property to get/set the sort setting of the tree.  Value is either \"True\" or \"False\".",
               isSortEnabled, setSortingEnabled)
ZGUI_TREE_FLAG(MultiSelect, "TreeMultiSelect",
               "Property to get/set the multi-select setting of the tree.  Value is either \"True\" or \"False\".",
               isMultiselectEnabled, setMultiselectEnabled)
ZGUI_TREE_FLAG(ForceVertScrollbar, "TreeForceVertScrollbar",
               "Property to get/set the 'always show' setting for the vertical scroll bar of the tree.  "
               "Value is either \"True\" or \"False\".",
               isVertScrollbarAlwaysShown, setShowVertScrollbar)
ZGUI_TREE_FLAG(ForceHorzScrollbar, "TreeForceHorzScrollbar",
               "Property to get/set the 'always show' setting for the horizontal scroll bar of the tree.  "
               "Value is either \"True\" or \"False\".",
               isHorzScrollbarAlwaysShown, setShowHorzScrollbar)
ZGUI_TREE_FLAG(ItemTooltips, "TreeItemTooltips",
               "Property to access the show item tooltips setting of the tree.  Value is either \"True\" or \"False\".",
               isItemTooltipsEnabled, setItemTooltipsEnabled)
#undef ZGUI_TREE_FLAG

ClassPropertyTable& Tree::Initializer() {
    // Declared before the table, so they outlive the pointers it holds.
    static TreeProperties::Sort sort;
    static TreeProperties::MultiSelect multiSelect;
    static TreeProperties::ForceVertScrollbar forceVert;
    static TreeProperties::ForceHorzScrollbar forceHorz;
    static TreeProperties::ItemTooltips itemTooltips;
    static ClassPropertyTable table{&sort, &multiSelect, &forceVert, &forceHorz, &itemTooltips};
    return table;
}

// Appended to the tree's own name to find its scrollbars, so a bar window must be named exactly so
// to be picked up.
const char* const Tree::VertScrollbarNameSuffix = "__auto_vscrollbar__";
const char* const Tree::HorzScrollbarNameSuffix = "__auto_hscrollbar__";
// Shared by all trees: one remembered item for the mouse and one for touch. They do not own the
// item, so forgetItem has to clear them when it leaves its tree.
const TreeItem* Tree::s_mouseTipItem = nullptr;
const TreeItem* Tree::s_touchTipItem = nullptr;

Tree::Tree(const String& type, const String& name)
    : Window(type, name),
      d_sorted(false),
      d_multiselect(false),
      d_forceVertScroll(false),
      d_forceHorzScroll(false),
      d_itemTooltips(false),
      d_vertScrollbar(nullptr),
      d_horzScrollbar(nullptr),
      d_lastSelected(nullptr) {
    for (int id : {EventListContentsChanged, EventSelectionChanged, EventSortModeChanged, EventMultiselectModeChanged,
                   EventVertScrollbarModeChanged, EventHorzScrollbarModeChanged, EventBranchOpened, EventBranchClosed})
        addEvent(id);
}

// Deletes or releases the items without firing EventListContentsChanged.
Tree::~Tree() { resetList_impl(); }

uint Tree::getMemoryUsage() const {
    // Adds the part of Tree beyond Window and the reserved pointer array. The items themselves are
    // not counted.
    return Window::getMemoryUsage() + uint(sizeof(Tree) - sizeof(Window)) +
           uint(d_listItems.capacity() * sizeof(TreeItem*));
}

// Runs a handler with fresh arguments that name this tree. The handlers do the invalidating and
// fire the events, so changes go through them rather than calling fireWindowEvent directly.
void Tree::notifyWindow(void (Tree::*handler)(WindowEventArgs&)) {
    WindowEventArgs args(this);
    (this->*handler)(args);
}

// The item is null when a change concerns no single item, as when all selections are cleared, so
// event handlers must check for it.
void Tree::notifyItem(void (Tree::*handler)(TreeEventArgs&), TreeItem* item) {
    TreeEventArgs args(this);
    args.treeItem = item;
    (this->*handler)(args);
}

// Must run while the address still means this item: once it is deleted, a new item could get the
// same address and be taken for the remembered one.
void Tree::forgetItem(const TreeItem* item) {
    if (s_mouseTipItem == item) s_mouseTipItem = nullptr;
    if (s_touchTipItem == item) s_touchTipItem = nullptr;
}

// The root counts as part of its own subtree. Closed branches are searched too, because an item
// keeps its place in the tree whether shown or not.
bool Tree::isInSubtree(const TreeItem* root, const TreeItem* item) {
    if (!item) return false;
    if (root == item) return true;
    for (const TreeItem* child : root->getItemList())
        if (isInSubtree(child, item)) return true;
    return false;
}

// ---- scrollbars ----------------------------------------------------------------------------------

Window* Tree::createVertScrollbar(const String& name) const {
    // Creates nothing: it looks up a window that already exists under this name. Without a window
    // manager there is no bar.
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? wm->getWindow(name) : nullptr;
}

Window* Tree::createHorzScrollbar(const String& name) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? wm->getWindow(name) : nullptr;
}

void Tree::lookUpScrollbars() {
    // Fills only the pointers that are still null, so repeated calls are cheap. The cast turns a
    // window of this name that is no Scrollbar into null.
    if (!d_vertScrollbar) d_vertScrollbar = dynamic_cast<Scrollbar*>(createVertScrollbar(d_name + VertScrollbarNameSuffix));
    if (!d_horzScrollbar) d_horzScrollbar = dynamic_cast<Scrollbar*>(createHorzScrollbar(d_name + HorzScrollbarNameSuffix));
}

bool Tree::handleScrollChange(const EventArgs&) {
    // A redraw is enough, as populateGeometryBuffer and the hit test read the scroll positions
    // afresh each time.
    invalidate();
    return true;
}

void Tree::initialise() {
    // Old pointers are dropped first, because lookUpScrollbars would otherwise keep them and never
    // find the bars of a new look.
    d_vertScrollbar = nullptr;
    d_horzScrollbar = nullptr;
    lookUpScrollbars();
    for (Scrollbar* bar : {d_vertScrollbar, d_horzScrollbar}) {
        // Either bar may be missing. The rest of the class checks for null and treats the scroll
        // position as 0.
        if (!bar) continue;
        addChildWindow(bar);
        bar->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&Tree::handleScrollChange, this));
    }
    // Only now are the bars known and attached, so their sizes can be taken into account.
    configureScrollbars();
    performChildWindowLayout();
}

void Tree::setLookNFeel(const String& look) {
    Window::setLookNFeel(look);
    // Follows the base call, so the bars are looked up by name only after the new look has been
    // applied.
    initialise();
}

void Tree::onChildRemoved(WindowEventArgs& e) {
    if (e.window == d_vertScrollbar) d_vertScrollbar = nullptr;
    if (e.window == d_horzScrollbar) d_horzScrollbar = nullptr;
    Window::onChildRemoved(e);
}

// Decides which bars are needed, trims a local copy of the render area by the bars shown, and fits
// each bar's range to what is left. Call it after each change to items, open branches, size or the
// force flags.
void Tree::configureScrollbars() {
    lookUpScrollbars();
    Scrollbar* vert = d_vertScrollbar;
    Scrollbar* horz = d_horzScrollbar;
    Rect area = getTreeRenderArea();
    float total = 0;
    getTotalItemsInListHeight(d_listItems, &total);
    const float widest = getWidestItemWidthInList(d_listItems, 0, 0);
    const float vertWidth = vert ? vert->getWidth().d_offset : 0.0f;
    const float vertX = vert ? vert->getXPosition().d_offset : 0.0f;
    const float horzHeight = horz ? horz->getHeight().d_offset : 0.0f;
    // A hidden bar is also scrolled back to 0. Otherwise the list would stay shifted with no
    // visible bar to bring it back.
    auto hide = [](Scrollbar* bar) {
        if (!bar) return;
        bar->setVisible(false);
        bar->setScrollPosition(0);
    };
    if (total > area.getHeight() || d_forceVertScroll) {
        if (vert) vert->setVisible(true);
        // The bar takes width away, so the widest item has to be tested against the smaller area.
        // With 200 wide, a bar 15 wide at x 0 and an item of 190, only 185 remain and the
        // horizontal bar is needed as well.
        area.d_right -= vertWidth + vertX;
        if (widest > area.getWidth() || d_forceHorzScroll) {
            if (horz) horz->setVisible(true);
            area.d_bottom -= horzHeight;
        } else {
            hide(horz);
        }
    } else if (widest > area.getWidth() || d_forceHorzScroll) {
        if (horz) horz->setVisible(true);
        area.d_bottom -= horzHeight;
        // The same dependence the other way round: 95 of rows fit into a height of 100, but not
        // into the 85 left once a horizontal bar 15 high is shown.
        if (total > area.getHeight() || d_forceVertScroll) {
            if (vert) vert->setVisible(true);
            area.d_right -= vertWidth;
        } else {
            hide(vert);
        }
    } else {
        hide(vert);
        hide(horz);
    }
    if (vert) {
        // The first item stands for the row height of the whole list. An empty list uses 10, so
        // front() is never called on it.
        const float rowHeight = d_listItems.empty() ? 10.0f : d_listItems.front()->getPixelSize().d_height;
        // The step is the number of rows that fit: a height of 100 with rows of 20 gives 5. A row
        // height of 0 is caught before the division, and the result is at least 1.
        const float step = std::max(1.0f, rowHeight != 0 ? area.getHeight() / rowHeight : 0.0f);
        fitScrollbar(vert, total, area.getHeight(), step);
    }
    // The horizontal step is a twentieth of the visible width, so 300 gives 15, and again at least
    // 1.
    if (horz) fitScrollbar(horz, widest + vertWidth, area.getWidth(), std::max(1.0f, area.getWidth() / 20.0f));
}

void Tree::setShowVertScrollbar(bool setting) {
    // Setting the same value again does no layout and fires no event.
    if (d_forceVertScroll == setting) return;
    d_forceVertScroll = setting;
    configureScrollbars();
    notifyWindow(&Tree::onVertScrollbarModeChanged);
}

void Tree::setShowHorzScrollbar(bool setting) {
    if (d_forceHorzScroll == setting) return;
    d_forceHorzScroll = setting;
    // The layout is brought up to date first, so a handler of the mode event sees the new state of
    // the bars.
    configureScrollbars();
    notifyWindow(&Tree::onHorzScrollbarModeChanged);
}

// ---- measuring and hit tests ---------------------------------------------------------------------

void Tree::getTotalItemsInListHeight(const LBItemList& itemList, float* heightSum) const {
    // Adds to *heightSum and never resets it, so the first caller must start from 0. That lets the
    // recursion use one running sum.
    for (const TreeItem* item : itemList) {
        *heightSum += item->getPixelSize().d_height;
        // Children of a closed branch take up no rows. The same rule holds in the hit test, in
        // rowsAbove and in the width measurement, and they must agree or rows and clicks drift
        // apart.
        if (item->getIsOpen() && item->getItemCount() > 0) getTotalItemsInListHeight(item->getItemList(), heightSum);
    }
}

float Tree::getTotalItemsHeight() const {
    float total = 0;
    getTotalItemsInListHeight(d_listItems, &total);
    return total;
}

float Tree::getWidestItemWidthInList(const LBItemList& itemList, int depth, float widest) const {
    for (const TreeItem* item : itemList) {
        const Rect& button = item->getButtonLocation();
        // Each level indents by 20: at depth 2, a button 10 wide and an item 80 wide need 40 + 10
        // + 80 = 130.
        float w = depth * 20.0f + (button.d_right - button.d_left) + item->getPixelSize().d_width;
        if (d_horzScrollbar) w += d_horzScrollbar->getScrollPosition() / 20.0f;
        widest = std::max(widest, w);
        if (item->getIsOpen() && item->getItemCount() > 0)
            widest = getWidestItemWidthInList(item->getItemList(), depth + 1, widest);
    }
    return widest;
}

// Walks the visible rows from top to bottom while *bottomY holds the lower edge of the current
// one. It tests only that edge, so the caller must rule out points above the first row.
TreeItem* Tree::getItemFromListAtPoint(const LBItemList& itemList, float* bottomY, const Vector2& pt) const {
    for (TreeItem* item : itemList) {
        *bottomY += item->getPixelSize().d_height;
        // With rows of 20 starting at 0, y 30 is not below 20 but is below 40, so the second row
        // is hit. A point exactly on an edge belongs to the row beneath.
        if (pt.d_y < *bottomY) return item;
        if (item->getItemCount() > 0 && item->getIsOpen())
            if (TreeItem* hit = getItemFromListAtPoint(item->getItemList(), bottomY, pt)) return hit;
    }
    return nullptr;
}

TreeItem* Tree::getItemAtPoint(const Vector2& pt) const {
    // Expects window coordinates, not screen coordinates. Callers convert first.
    const Rect area = getTreeRenderArea();
    if (!area.isPointInRect(pt)) return nullptr;
    // Scrolling moves the first row up: scrolled by 30, it starts 30 pixels above the area.
    float bottom = area.d_top - (d_vertScrollbar ? d_vertScrollbar->getScrollPosition() : 0.0f);
    // Needed because the walk below would count any point above the first row as a hit on it.
    if (pt.d_y < bottom) return nullptr;
    return getItemFromListAtPoint(d_listItems, &bottom, pt);
}

void Tree::populateGeometryBuffer() {
    cacheTreeBaseImagery();
    const float widest = getWidestItemWidthInList(d_listItems, 0, 0);
    // Same scroll shift as in getItemAtPoint, so a row is drawn where a click finds it.
    Vector2 itemPos(d_itemArea.d_left - (d_horzScrollbar ? d_horzScrollbar->getScrollPosition() : 0.0f),
                    d_itemArea.d_top - (d_vertScrollbar ? d_vertScrollbar->getScrollPosition() : 0.0f));
    if (GeometryBuffer* geometry = getGeometryBuffer())
        drawItemList(d_listItems, d_itemArea, widest, itemPos, *geometry, getEffectiveAlpha(), getEffectiveScale());
}

// ---- contents ------------------------------------------------------------------------------------

bool Tree::isTreeItemInList(const TreeItem* item) const {
    // Looks at the top level only. An item nested in a branch gives false.
    return std::find(d_listItems.begin(), d_listItems.end(), item) != d_listItems.end();
}

bool Tree::resetList_impl() {
    // The result tells resetList whether anything was removed, so an empty tree fires no event.
    if (d_listItems.empty()) return false;
    LBItemList items;
    // The items are moved out first, so the tree is already empty while they are being deleted and
    // nothing can reach a deleted one through d_listItems.
    items.swap(d_listItems);
    for (TreeItem* item : items) {
        forgetItem(item);
        // Auto-deleted items belong to the tree and die here. The others belong to someone else
        // and only lose their owner window.
        if (item->isAutoDeleted())
            delete item;
        else
            item->setOwnerWindow(nullptr);
    }
    // It may point to an item just deleted, so it cannot be kept.
    d_lastSelected = nullptr;
    return true;
}

void Tree::resetList() {
    if (resetList_impl()) notifyWindow(&Tree::onListContentsChanged);
}

void Tree::addItem(TreeItem* item) {
    // A null item is ignored without an event.
    if (!item) return;
    item->setOwnerWindow(this);
    insertItemInOrder(d_listItems, item, d_sorted);
    // The handler also refits the scrollbars, which the added row may have made necessary.
    notifyWindow(&Tree::onListContentsChanged);
}

void Tree::insertItem(TreeItem* item, const TreeItem* position) {
    // In a sorted tree the order decides the place, so the requested position is ignored.
    if (d_sorted) {
        addItem(item);
        return;
    }
    if (!item) return;
    // On failure the item is not taken over: its owner window stays as it was, no event is fired,
    // and it remains the caller's to delete.
    if (!insertItemBefore(d_listItems, item, position)) {
        treeLog("Tree::insertItem - the specified TreeItem for parameter 'position' is not attached to this Tree.");
        return;
    }
    item->setOwnerWindow(this);
    notifyWindow(&Tree::onListContentsChanged);
}

// Works on top-level items only, so a nested item is not found and nothing happens.
void Tree::removeItem(const TreeItem* item) {
    if (!item) return;
    auto it = std::find(d_listItems.begin(), d_listItems.end(), item);
    if (it == d_listItems.end()) return;
    // Kept because the erase below invalidates the iterator, and because the parameter is const
    // while the owner window has to be changed.
    TreeItem* removed = *it;
    removed->setOwnerWindow(nullptr);
    d_listItems.erase(it);
    // The last-selected item may sit anywhere below the removed one.
    if (isInSubtree(removed, d_lastSelected)) d_lastSelected = nullptr;
    // This and the subtree check above must come before the delete, as both need the item's
    // address or its children.
    forgetItem(removed);
    if (removed->isAutoDeleted()) delete removed;
    // Fired last, so handlers and the scrollbar layout see the list without the item.
    notifyWindow(&Tree::onListContentsChanged);
}

void Tree::setSortingEnabled(bool setting) {
    if (d_sorted == setting) return;
    d_sorted = setting;
    // Turning sorting off leaves the items in the order they have. Only later insertions are
    // affected.
    if (d_sorted) sortItems(d_listItems);
    notifyWindow(&Tree::onSortModeChanged);
}

// ---- selection -----------------------------------------------------------------------------------

uint Tree::getSelectedCount() const {
    // Counts the top-level list only, without descending into branches. Each selected item adds
    // true as 1.
    uint count = 0;
    for (const TreeItem* item : d_listItems) count += item->isSelected();
    return count;
}

// Returns the first selected item after start in display order, never start itself. foundStart is
// shared by reference through the recursion, so a start found deep in one branch also counts for
// the rows that follow it. Closed branches are skipped.
TreeItem* Tree::getNextSelectedItemFromList(const LBItemList& itemList, const TreeItem* start,
                                            bool& foundStart) const {
    for (TreeItem* item : itemList) {
        if (foundStart) {
            if (item->isSelected()) return item;
        } else if (item == start) {
            foundStart = true;
        }
        if (item->getIsOpen() && item->getItemCount() > 0)
            if (TreeItem* found = getNextSelectedItemFromList(item->getItemList(), start, foundStart)) return found;
    }
    return nullptr;
}

TreeItem* Tree::getFirstSelectedItem() const {
    // Pretends that the start has been passed already, so the very first item can be returned.
    bool found = true;
    return getNextSelectedItemFromList(d_listItems, nullptr, found);
}

// Goes through closed branches as well, so no hidden item stays selected. It fires no event; the
// result lets callers decide whether to.
bool Tree::clearSelections(LBItemList& itemList) {
    bool changed = false;
    for (TreeItem* item : itemList) {
        if (item->isSelected()) {
            item->setSelected(false);
            changed = true;
        }
        if (clearSelections(item->getItemList())) changed = true;
    }
    return changed;
}

bool Tree::clearAllSelections_impl() { return clearSelections(d_listItems); }

void Tree::clearAllSelections() {
    if (clearAllSelections_impl()) notifyItem(&Tree::onSelectionChanged, nullptr);
}

// Finds an item only if each branch above it is open. One inside a closed branch counts as not
// contained, even though it belongs to the tree.
bool Tree::containsOpenItem(const LBItemList& itemList, const TreeItem* item) const {
    for (const TreeItem* i : itemList) {
        if (i == item) return true;
        if (i->getIsOpen() && containsOpenItem(i->getItemList(), item)) return true;
    }
    return false;
}

void Tree::setItemSelectState(TreeItem* item, bool state) {
    if (!item) return;
    // The containment test comes first and compares addresses only, so canSelect() is called just
    // on an item that is really in this tree.
    if (!containsOpenItem(d_listItems, item) || !item->canSelect()) {
        treeLog("Tree::setItemSelectState - the specified TreeItem is not attached to this Tree or not visible.");
        return;
    }
    // The others are cleared before the item is selected. The other way round, the new selection
    // would be wiped as well.
    if (state && !d_multiselect) clearAllSelections_impl();
    item->setSelected(state);
    d_lastSelected = state ? item : nullptr;
    notifyItem(&Tree::onSelectionChanged, item);
}

void Tree::setItemSelectState(size_t item_index, bool state) {
    // The index counts top-level items only, whatever branches are open between them.
    if (item_index >= d_listItems.size()) {
        treeLog("Tree::setItemSelectState - the value passed in the 'item_index' parameter is out of range for this "
                "Tree.");
        return;
    }
    TreeItem* item = d_listItems[item_index];
    // An unchanged state ends here without an event, whereas the overload taking an item fires one
    // even then.
    if (item->isSelected() == state || !item->canSelect()) return;
    if (state && !d_multiselect) clearAllSelections_impl();
    item->setSelected(state);
    d_lastSelected = item->isSelected() ? item : nullptr;
    notifyItem(&Tree::onSelectionChanged, item);
}

void Tree::setMultiselectEnabled(bool setting) {
    if (d_multiselect == setting) return;
    d_multiselect = setting;
    // With several items selected, the first keeps its selection and the later ones lose theirs,
    // as single selection allows just one.
    if (!d_multiselect && getSelectedCount() > 1) {
        TreeItem* first = getFirstSelectedItem();
        bool found = false;
        // Each search runs again from the top of the list until it passes the previous item, so
        // found has to be reset to false. With A, C and D selected, A stays, C is cleared, and the
        // search from C then finds D.
        for (TreeItem* item = getNextSelectedItemFromList(d_listItems, first, found); item;
             found = false, item = getNextSelectedItemFromList(d_listItems, item, found))
            item->setSelected(false);
        notifyItem(&Tree::onSelectionChanged, nullptr);
    }
    // Fired for each change of mode, even when no selection had to be dropped.
    notifyItem(&Tree::onMultiselectModeChanged, nullptr);
}

// ---- searches ------------------------------------------------------------------------------------

template <typename Pred>
TreeItem* Tree::findNextInList(const LBItemList& itemList, const TreeItem* start, Pred pred, bool& found,
                               bool& done) {
    // Depth-first search that enters closed branches too, so hidden items can be found. found
    // tells whether start has been passed; done stops the outer levels.
    for (TreeItem* item : itemList) {
        // Tested before found is set for this item, so start itself is never returned and repeated
        // searches move forward.
        if (found && pred(item)) return item;
        const bool wasFound = found;
        if (item == start) found = true;
        if (item->getItemCount() > 0) {
            TreeItem* hit = findNextInList(item->getItemList(), start, pred, found, done);
            // A null result with done set means "stop looking", not "go on with the next sibling".
            if (hit || done) return hit;
            // The start sat below this item: the search ends with the start's own list.
            if (!wasFound && found && item != start) {
                // If A holds A1 and A2 and is followed by B, a search from A1 tests A2 and then
                // ends without testing B. A search from A itself goes on to B.
                done = true;
                return nullptr;
            }
        }
    }
    return nullptr;
}

TreeItem* Tree::findFirstItemWithText(const String& text) { return findNextItemWithText(text, nullptr); }

TreeItem* Tree::findNextItemWithText(const String& text, const TreeItem* start) {
    // A null start counts as passed, which makes the first item a candidate. findFirstItemWithText
    // relies on this.
    bool found = start == nullptr, done = false;
    return findNextInList(
        d_listItems, start, [&text](const TreeItem* i) { return i->getText() == text; }, found, done);
}

TreeItem* Tree::findFirstItemWithID(uint id) { return findNextItemWithID(id, nullptr); }

TreeItem* Tree::findNextItemWithID(uint id, const TreeItem* start) {
    // The ID search shares the same walk, so it has the same start and stop rules as the text
    // search.
    bool found = start == nullptr, done = false;
    return findNextInList(
        d_listItems, start, [id](const TreeItem* i) { return i->getID() == id; }, found, done);
}

// ---- visibility ----------------------------------------------------------------------------------

bool Tree::rowsAbove(const LBItemList& itemList, const TreeItem* item, float* top) const {
    // Adds up the heights of the visible rows before item. The sum in *top is meaningful only when
    // true is returned; after false it covers all rows walked.
    for (const TreeItem* i : itemList) {
        // Tested before the height is added, so the item's own row is left out: the third of rows
        // 20 high gives 40.
        if (i == item) return true;
        *top += i->getPixelSize().d_height;
        if (i->getIsOpen() && rowsAbove(i->getItemList(), item, top)) return true;
    }
    return false;
}

void Tree::ensureItemIsVisible(const TreeItem* item) {
    // Without a vertical bar there is nothing to scroll.
    if (!item || !d_vertScrollbar) return;
    float rows = 0;
    // An item in a closed branch has no row, so the view stays where it is.
    if (!rowsAbove(d_listItems, item, &rows)) return;
    scrollRowIntoView(*d_vertScrollbar, rows, item->getPixelSize().d_height, getTreeRenderArea().getHeight(), false);
}

// ---- notifications -------------------------------------------------------------------------------

void Tree::onListContentsChanged(WindowEventArgs& e) {
    // Items may have come or gone, so the bars are refitted before the redraw and before listeners
    // are told.
    configureScrollbars();
    invalidate();
    fireWindowEvent(EventListContentsChanged, e);
}

void Tree::onSelectionChanged(TreeEventArgs& e) {
    // Selected rows look different, so the tree is redrawn even if no listener is attached.
    invalidate();
    fireWindowEvent(EventSelectionChanged, e);
}

void Tree::onSortModeChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventSortModeChanged, e);
}

void Tree::onMultiselectModeChanged(TreeEventArgs& e) { fireWindowEvent(EventMultiselectModeChanged, e); }

void Tree::onVertScrollbarModeChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventVertScrollbarModeChanged, e);
}

void Tree::onHorzScrollbarModeChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventHorzScrollbarModeChanged, e);
}

void Tree::onBranchOpened(TreeEventArgs& e) {
    invalidate();
    fireWindowEvent(EventBranchOpened, e);
}

void Tree::onBranchClosed(TreeEventArgs& e) {
    invalidate();
    fireWindowEvent(EventBranchClosed, e);
}

// ---- input ---------------------------------------------------------------------------------------

void Tree::selectAt(const Vector2& position, bool keepOthers) {
    // Event positions are in screen coordinates, while rows and buttons are held in window
    // coordinates.
    const Vector2 pt = CoordConverter::screenToWindow(*this, position);
    TreeItem* item = getItemAtPoint(pt);
    // The button is tested before the row: a press on it opens or closes the branch and leaves the
    // selection alone. Both its edges count as inside.
    const Rect* button = item ? &item->getButtonLocation() : nullptr;
    if (button && pt.d_x >= button->d_left && pt.d_x <= button->d_right && pt.d_y >= button->d_top &&
        pt.d_y <= button->d_bottom) {
        // Read before the toggle, as it decides which of the two events is fired.
        const bool wasOpen = item->getIsOpen();
        item->toggleIsOpen();
        if (wasOpen) {
            notifyItem(&Tree::onBranchClosed, item);
        } else {
            // The last child is brought into view first and the item itself second. If the branch
            // is taller than the view, the second call wins and the opened item stays visible.
            if (item->getItemCount() > 0) ensureItemIsVisible(item->getItemList().back());
            ensureItemIsVisible(item);
            notifyItem(&Tree::onBranchOpened, item);
        }
        // Opening or closing changes the number of visible rows, so the bars are needed or sized
        // differently.
        configureScrollbars();
    } else if (item) {
        if (item->canSelect()) {
            // Clearing comes before the toggle. A plain press on a selected item thus clears it
            // and selects it again, while with keepOthers the same press deselects it.
            if (!keepOthers) clearAllSelections_impl();
            item->setSelected(!item->isSelected());
            d_lastSelected = item->isSelected() ? item : nullptr;
            notifyItem(&Tree::onSelectionChanged, item);
        }
    } else if (!keepOthers && clearAllSelections_impl()) {
        // A press on empty space clears the selection, and the event is fired only if something
        // was selected.
        notifyItem(&Tree::onSelectionChanged, nullptr);
    }
    invalidate();
}

void Tree::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    if (e.button != LeftButton) return;
    // Control adds to the selection only in a multi-select tree. Otherwise a press replaces it.
    selectAt(e.position, (e.sysKeys & Control) && d_multiselect);
    ++e.handled;
}

void Tree::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    // A touch has no Control key, so in a multi-select tree each touch toggles its item and keeps
    // the others.
    selectAt(e.position, d_multiselect);
    ++e.handled;
}

void Tree::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    // Both bars are handed over, and either may be null.
    scrollByWheel(d_vertScrollbar, d_horzScrollbar, e.wheelChange);
    ++e.handled;
}

void Tree::onSized(WindowEventArgs& e) {
    Window::onSized(e);
    // Which bars are needed depends on the render area, so they are worked out again after Window
    // has handled the new size.
    configureScrollbars();
    ++e.handled;
}

// Mouse and touch each pass their own remembered item by reference, so moving one does not disturb
// the other's. The item is null when the position is over no row.
void Tree::trackTooltip(const Vector2& position, const TreeItem*& remembered) {
    if (!d_itemTooltips) return;
    const TreeItem* item = getItemAtPoint(CoordConverter::screenToWindow(*this, position));
    showItemTooltip(*this, item, remembered);
}

void Tree::onMouseMove(MouseEventArgs& e) {
    trackTooltip(e.position, s_mouseTipItem);
    Window::onMouseMove(e);
}

void Tree::onTouchMove(TouchEventArgs& e) {
    trackTooltip(e.position, s_touchTipItem);
    Window::onTouchMove(e);
}

}  // namespace ZGUI
