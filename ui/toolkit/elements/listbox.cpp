// The list box: rows, sorting, selection by mouse and touch, hit testing, scrollbars and row
// tooltips.
#include "zgui/elements/listbox.h"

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
// Keeps rows that are plain objects, not child windows, and works out by arithmetic where they
// lie: hit testing, scrolling and the bars all sum row heights. Public changes alter d_listItems
// or the rows' selected flags first and then call notify, whose handler repaints, refits the bars
// where needed and fires the event. Methods ending in _impl change state without an event, so that
// callers can combine steps and report once. Rows that are auto-deleted belong to the list, and
// dropItem clears the remembered pointers to a row before it goes.
void listboxLog(const char* message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

// Getter and Setter are bare member names, because the macro adds the object and the call itself.
// It serves the five flags below and is then undefined.
#define ZGUI_LISTBOX_FLAG(Cls, Name, Help, Getter, Setter)                                                        \
    ZGUI_ELEMENT_PROPERTY(ListboxProperties, Cls, Listbox, Name, Help, "bool", "False", true, false,               \
                          PropertyHelper::boolToString(w->Getter()), w->Setter(PropertyHelper::stringToBool(v)))

ZGUI_LISTBOX_FLAG(Sort, "ListboxSort",
                  "Property to get/set the sort setting of the list box.  Value is either \"True\" or \"False\".",
                  isSortEnabled, setSortingEnabled)
ZGUI_LISTBOX_FLAG(MultiSelect, "ListBoxMultiSelect",
                  "Property to get/set the multi-select setting of the list box.  Value is either \"True\" or "
                  "\"False\".",
                  isMultiselectEnabled, setMultiselectEnabled)
ZGUI_LISTBOX_FLAG(ForceVertScrollbar, "ListForceVertScrollbar",
                  "Property to get/set the 'always show' setting for the vertical scroll bar of the list box.  "
                  "Value is either \"True\" or \"False\".",
                  isVertScrollbarAlwaysShown, setShowVertScrollbar)
ZGUI_LISTBOX_FLAG(ForceHorzScrollbar, "ListForceHorzScrollbar",
                  "Property to get/set the 'always show' setting for the horizontal scroll bar of the list box.  "
                  "Value is either \"True\" or \"False\".",
                  isHorzScrollbarAlwaysShown, setShowHorzScrollbar)
ZGUI_LISTBOX_FLAG(ItemTooltips, "ListboxItemTooltips",
                  "Property to access the show item tooltips setting of the list box.  Value is either \"True\" or "
                  "\"False\".",
                  isItemTooltipsEnabled, setItemTooltipsEnabled)
#undef ZGUI_LISTBOX_FLAG

ClassPropertyTable& Listbox::Initializer() {
    static ListboxProperties::Sort sort;
    static ListboxProperties::MultiSelect multiSelect;
    static ListboxProperties::ForceHorzScrollbar forceHorz;
    static ListboxProperties::ForceVertScrollbar forceVert;
    static ListboxProperties::ItemTooltips itemTooltips;
    static ClassPropertyTable table{&sort, &multiSelect, &forceHorz, &forceVert, &itemTooltips};
    return table;
}

const char* const Listbox::VertScrollbarNameSuffix = "__auto_vscrollbar__";
const char* const Listbox::HorzScrollbarNameSuffix = "__auto_hscrollbar__";
// Static, so all list boxes share one remembered row for the mouse and one for touch. dropItem
// resets them, or they could point at a deleted row.
const ListboxItem* Listbox::s_mouseTipItem = nullptr;
const ListboxItem* Listbox::s_touchTipItem = nullptr;

Listbox::Listbox(const String& type, const String& name)
    : Window(type, name),
      d_sorted(false),
      d_multiselect(false),
      d_forceVertScroll(false),
      d_forceHorzScroll(false),
      d_itemTooltips(false),
      d_lastSelected(nullptr) {}

// Owners are cleared first because resetList_impl empties the list. The owner test leaves alone a
// row that has since been given to another window. The _impl variant is used so that no contents
// event fires from a list being destroyed.
Listbox::~Listbox() {
    // Rows that outlive the list must not name it as their owner.
    for (ListboxItem* item : d_listItems)
        if (!item->isAutoDeleted() && item->getOwnerWindow() == this) item->setOwnerWindow(nullptr);
    resetList_impl();
}

Scrollbar* Listbox::getVertScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? static_cast<Scrollbar*>(wm->getWindow(d_name + VertScrollbarNameSuffix)) : nullptr;
}

Scrollbar* Listbox::getHorzScrollbar() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? static_cast<Scrollbar*>(wm->getWindow(d_name + HorzScrollbarNameSuffix)) : nullptr;
}

// Checks that the window exists before fetching it, for the callers that can work with one bar or
// none.
Scrollbar* Listbox::barIfPresent(const char* suffix) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    const String name = d_name + suffix;
    return wm && wm->isWindowPresent(name) ? static_cast<Scrollbar*>(wm->getWindow(name)) : nullptr;
}

void Listbox::notify(void (Listbox::*handler)(WindowEventArgs&)) {
    WindowEventArgs args(this);
    (this->*handler)(args);
}

// ---- queries -------------------------------------------------------------------------------------

uint Listbox::getSelectedCount() const {
    uint count = 0;
    for (const ListboxItem* item : d_listItems) count += item->isSelected();
    return count;
}

ListboxItem* Listbox::getFirstSelectedItem() const { return getNextSelected(nullptr); }

// Searches from the row after start, or from the top when start is null or not listed. Only the
// index of start matters, not whether it is still selected; setMultiselectEnabled depends on that.
// The NoIndex case is kept apart so that no 1 is added to it.
ListboxItem* Listbox::getNextSelected(const ListboxItem* start) const {
    const uint at = start ? getItemIndex(start) : NoIndex;
    for (size_t i = at == NoIndex ? 0 : at + 1; i < d_listItems.size(); ++i)
        if (d_listItems[i]->isSelected()) return d_listItems[i];
    return nullptr;
}

ListboxItem* Listbox::getListboxItemFromIndex(uint index) const {
    return index < d_listItems.size() ? d_listItems[index] : nullptr;
}

ListboxItem* Listbox::getListboxItemByID(uint id) const {
    for (ListboxItem* item : d_listItems)
        if (item->getID() == id) return item;
    return nullptr;
}

uint Listbox::getItemIndex(const ListboxItem* item) const {
    auto it = std::find(d_listItems.begin(), d_listItems.end(), item);
    return it == d_listItems.end() ? NoIndex : uint(it - d_listItems.begin());
}

bool Listbox::isItemSelected(uint index) const {
    return index < d_listItems.size() && d_listItems[index]->isSelected();
}

// Starts by the same rule as getNextSelected, so passing each result back in walks through all
// rows with that text.
ListboxItem* Listbox::findItemWithText(const String& text, const ListboxItem* start) const {
    const uint at = start ? getItemIndex(start) : NoIndex;
    for (size_t i = at == NoIndex ? 0 : at + 1; i < d_listItems.size(); ++i)
        if (d_listItems[i]->getText() == text) return d_listItems[i];
    return nullptr;
}

bool Listbox::isListboxItemInList(const ListboxItem* item) const { return getItemIndex(item) != NoIndex; }

float Listbox::getTotalItemsHeight() const {
    float height = 0;
    for (const ListboxItem* item : d_listItems) height += item->getPixelSize().d_height;
    return height;
}

float Listbox::getWidestItemWidth() const {
    float widest = 0;
    for (const ListboxItem* item : d_listItems) widest = std::max(widest, item->getPixelSize().d_width);
    return widest;
}

ListboxItem* Listbox::getItemAtScreenPoint(const Vector2& pt) const {
    return getItemAtPoint(CoordConverter::screenToWindow(*this, pt));
}

// Adds up row heights from the scrolled top until one passes the point. With the area's top at 5,
// a scroll position of 30 and rows 20 high, y = 12 meets bottoms at -5 and 15, so the second row
// is hit. A point exactly on a bottom edge belongs to the next row, and one below the last row
// gives null.
ListboxItem* Listbox::getItemAtPoint(const Vector2& pt) const {
    const Rect area = getListRenderArea();
    if (!area.isPointInRect(pt)) return nullptr;
    const Scrollbar* vert = barIfPresent(VertScrollbarNameSuffix);
    float bottom = area.d_top - (vert ? vert->getScrollPosition() : 0.0f);
    if (pt.d_y < bottom) return nullptr;
    for (ListboxItem* item : d_listItems) {
        bottom += item->getPixelSize().d_height;
        if (pt.d_y < bottom) return item;
    }
    return nullptr;
}

Rect Listbox::getListRenderArea() const {
    if (const ListboxWindowRenderer* wr = dynamic_cast<const ListboxWindowRenderer*>(d_windowRenderer))
        return wr->getListRenderArea();
    return Rect();
}

// ---- contents ------------------------------------------------------------------------------------

void Listbox::dropItem(ListboxItem* item) {
    // The shared tip pointers and the range anchor must let go of the row before it may be
    // deleted. The caller has already taken it out of d_listItems.
    if (s_mouseTipItem == item) s_mouseTipItem = nullptr;
    if (s_touchTipItem == item) s_touchTipItem = nullptr;
    if (d_lastSelected == item) d_lastSelected = nullptr;
    if (item->isAutoDeleted()) delete item;
}

bool Listbox::resetList_impl() {
    if (d_listItems.empty()) return false;
    // Rows that are not deleted keep their owner as it was.
    std::vector<ListboxItem*> items;
    // Swapped out first, so that the list is already empty while the rows are being deleted.
    items.swap(d_listItems);
    for (ListboxItem* item : items) dropItem(item);
    d_lastSelected = nullptr;
    return true;
}

void Listbox::resetList() {
    if (resetList_impl()) notify(&Listbox::onListContentsChanged);
}

// A row may be listed only once: resetList_impl drops each element, so an auto-deleted row listed
// twice would be deleted twice.
void Listbox::addItem(ListboxItem* item) {
    if (!item) return;
    item->setOwnerWindow(this);
    insertItemInOrder(d_listItems, item, d_sorted);
    notify(&Listbox::onListContentsChanged);
}

// A sorted list ignores position, since the order decides the place. In an unsorted list an
// unknown position leaves everything as it was: no insertion, no owner, no event.
void Listbox::insertItem(ListboxItem* item, const ListboxItem* position) {
    if (d_sorted) {
        addItem(item);
        return;
    }
    if (!item || !insertItemBefore(d_listItems, item, position)) return;
    item->setOwnerWindow(this);
    notify(&Listbox::onListContentsChanged);
}

void Listbox::removeItem(const ListboxItem* item) {
    if (!item) return;
    auto it = std::find(d_listItems.begin(), d_listItems.end(), item);
    if (it == d_listItems.end()) return;
    // Keeps a non-const pointer from the list, as the argument is const and the iterator ends with
    // the erase. After dropItem the row may be gone, so nothing below touches it.
    ListboxItem* row = *it;
    row->setOwnerWindow(nullptr);
    d_listItems.erase(it);
    dropItem(row);
    notify(&Listbox::onListContentsChanged);
}

// std::sort may swap rows that compare equal, whereas adding a row places it after its equals. It
// neither repaints nor fires an event; the callers see to the repaint.
void Listbox::sortList() { sortItems(d_listItems); }

void Listbox::setSortingEnabled(bool setting) {
    if (d_sorted == setting) return;
    d_sorted = setting;
    if (d_sorted) sortList();
    notify(&Listbox::onSortModeChanged);
}

// Brings the list in step with rows that were changed in place: their order, the bars and the
// picture. No contents event is fired.
void Listbox::handleUpdatedItemData() {
    if (d_sorted) sortList();
    configureScrollbars();
    invalidate();
}

// ---- selection -----------------------------------------------------------------------------------

bool Listbox::clearAllSelections_impl() {
    // Reports whether a row was really deselected, so that callers fire no event for nothing.
    // d_lastSelected is left alone on purpose of the range step in selectAt, which reads it after
    // this call.
    bool changed = false;
    for (ListboxItem* item : d_listItems) {
        if (item->isSelected()) {
            item->setSelected(false);
            changed = true;
        }
    }
    return changed;
}

void Listbox::clearAllSelections() {
    if (clearAllSelections_impl()) notify(&Listbox::onSelectionChanged);
}

void Listbox::setItemSelectState(uint item_index, bool state) {
    if (item_index >= d_listItems.size()) return;
    ListboxItem* item = d_listItems[item_index];
    // Tested before the clear, so asking for the state a row already has changes nothing else and
    // fires nothing. Otherwise the clear and the new state share one event.
    if (item->isSelected() == state) return;
    if (state && !d_multiselect) clearAllSelections_impl();
    item->setSelected(state);
    notify(&Listbox::onSelectionChanged);
}

void Listbox::setItemSelectState(ListboxItem* item, bool state) {
    const uint index = getItemIndex(item);
    if (index != NoIndex) setItemSelectState(index, state);
}

void Listbox::setItemSelectStateByID(uint id, bool state) {
    if (ListboxItem* item = getListboxItemByID(id)) setItemSelectState(item, state);
}

// Takes the ends in either order and clamps them: with 5 rows, (4, 1) selects 1 to 4, while (9, 2)
// starts from 0 and selects 0 to 2. It fires no event, leaving that to the caller.
void Listbox::selectRange(uint start, uint end) {
    if (d_listItems.empty()) return;
    const uint count = uint(d_listItems.size());
    if (end >= count) end = count - 1;
    if (start >= count) start = 0;
    if (start > end) std::swap(start, end);
    for (uint i = start; i <= end; ++i) d_listItems[i]->setSelected(true);
}

void Listbox::setMultiselectEnabled(bool setting) {
    if (d_multiselect == setting) return;
    d_multiselect = setting;
    // Single-select mode allows one selected row, so the first is kept: of rows 1, 3 and 4 only
    // row 1 stays. Each step searches on from the row just deselected. The selection event comes
    // before the mode event.
    if (!d_multiselect && getSelectedCount() > 1) {
        ListboxItem* keep = getFirstSelectedItem();
        for (ListboxItem* item = getNextSelected(keep); item; item = getNextSelected(item)) item->setSelected(false);
        notify(&Listbox::onSelectionChanged);
    }
    notify(&Listbox::onMultiselectModeChanged);
}

// ---- scrollbars ----------------------------------------------------------------------------------

void Listbox::setShowVertScrollbar(bool setting) {
    if (d_forceVertScroll == setting) return;
    d_forceVertScroll = setting;
    configureScrollbars();
    notify(&Listbox::onVertScrollbarModeChanged);
}

void Listbox::setShowHorzScrollbar(bool setting) {
    if (d_forceHorzScroll == setting) return;
    d_forceHorzScroll = setting;
    configureScrollbars();
    notify(&Listbox::onHorzScrollbarModeChanged);
}

// A repaint is enough, because hit testing reads the scroll position from the bar each time.
bool Listbox::handleScrollChange(const EventArgs&) {
    invalidate();
    return true;
}

void Listbox::initialiseComponents() {
    Scrollbar* vert = getVertScrollbar();
    if (!vert) {
        listboxLog("Listbox::initialiseComponents(void): vertScrollbar is null. ");
        return;
    }
    Scrollbar* horz = getHorzScrollbar();
    if (!horz) {
        listboxLog("Listbox::initialiseComponents(void): horzScrollbar is null. ");
        return;
    }
    vert->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&Listbox::handleScrollChange, this));
    horz->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&Listbox::handleScrollChange, this));
    configureScrollbars();
    performChildWindowLayout();
}

// A look without one of the bars lays out the one it has.
void Listbox::configureScrollbars() {
    Scrollbar* vert = barIfPresent(VertScrollbarNameSuffix);
    Scrollbar* horz = barIfPresent(HorzScrollbarNameSuffix);
    const float total = getTotalItemsHeight();
    const float widest = getWidestItemWidth();
    auto show = [](Scrollbar* bar, bool visible) {
        if (bar) bar->setVisible(visible);
    };
    // Showing one bar can shrink the area and make the other necessary, so the area is read again
    // after each step. Say a visible bar takes 15 pixels of a 200 x 100 area: content of 190 x 120
    // needs the vertical bar, which leaves a width of 185, and so the horizontal one too. The
    // second branch covers the reverse: 220 x 95 needs the horizontal bar, and the 85 left in
    // height calls for the vertical.
    if (total > getListRenderArea().getHeight() || d_forceVertScroll) {
        show(vert, true);
        show(horz, widest > getListRenderArea().getWidth() || d_forceHorzScroll);
    } else if (widest > getListRenderArea().getWidth() || d_forceHorzScroll) {
        show(horz, true);
        show(vert, total > getListRenderArea().getHeight() || d_forceVertScroll);
    } else {
        show(vert, false);
        show(horz, false);
    }
    // Read once the visibility is settled, so that the page sizes match what is shown. The step
    // passed along is a tenth of the page but at least 1.
    const Rect area = getListRenderArea();
    if (vert) fitScrollbar(vert, total, area.getHeight(), std::max(1.0f, area.getHeight() / 10.0f));
    if (horz) fitScrollbar(horz, widest, area.getWidth(), std::max(1.0f, area.getWidth() / 10.0f));
}

void Listbox::ensureItemIsVisible(uint item_index) {
    Scrollbar* vert = barIfPresent(VertScrollbarNameSuffix);
    if (!vert) {
        listboxLog("Listbox::ensureItemIsVisible: vertScrollbar is null. ");
        return;
    }
    // An index past the end scrolls to the bottom: a document of 600 with a page of 200 gives
    // position 400.
    if (item_index >= d_listItems.size()) {
        vert->setScrollPosition(vert->getDocumentSize() - vert->getPageSize());
        return;
    }
    // The row's top in content coordinates is the sum of the heights above it: index 3 with rows
    // 20 high gives 60.
    float top = 0;
    for (uint i = 0; i < item_index; ++i) top += d_listItems[i]->getPixelSize().d_height;
    scrollRowIntoView(*vert, top, d_listItems[item_index]->getPixelSize().d_height, getListRenderArea().getHeight(),
                      true);
}

void Listbox::ensureItemIsVisible(const ListboxItem* item) { ensureItemIsVisible(getItemIndex(item)); }

// ---- notifications -------------------------------------------------------------------------------

void Listbox::onListContentsChanged(WindowEventArgs& e) {
    // The bars are refitted before the event, so a listener that reads or sets the scroll position
    // works with the new contents.
    configureScrollbars();
    invalidate();
    fireWindowEvent(EventListContentsChanged, e);
}

void Listbox::onSelectionChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventSelectionChanged, e);
}

void Listbox::onSortModeChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventSortModeChanged, e);
}

void Listbox::onMultiselectModeChanged(WindowEventArgs& e) { fireWindowEvent(EventMultiselectModeChanged, e); }

void Listbox::onVertScrollbarModeChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventVertScrollbarModeChanged, e);
}

void Listbox::onHorzScrollbarModeChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventHorzScrollbarModeChanged, e);
}

// ---- input ---------------------------------------------------------------------------------------

void Listbox::selectAt(const Vector2& position, bool keepOthers, bool range) {
    // The clear leaves d_lastSelected in place, so a range can still start there: with row 2 last
    // and a Shift click on row 5, all is cleared and 2 to 5 are selected. Without a range, the
    // toggle selects a row that has just been cleared, and flips it when the others are kept.
    const bool cleared = keepOthers ? false : clearAllSelections_impl();
    ListboxItem* row = getItemAtPoint(CoordConverter::screenToWindow(*this, position));
    if (row) {
        if (range && d_lastSelected)
            selectRange(getItemIndex(row), getItemIndex(d_lastSelected));
        else
            row->setSelected(!row->isSelected());
        // The clicked row becomes the start of the next range, unless the toggle has just
        // deselected it.
        d_lastSelected = row->isSelected() ? row : nullptr;
        notify(&Listbox::onSelectionChanged);
    } else if (cleared) {
        notify(&Listbox::onSelectionChanged);
    }
}

void Listbox::onMouseButtonDown(MouseEventArgs& e) {
    Window::onMouseButtonDown(e);
    if (e.button != LeftButton) return;
    // Control and Shift count only with multi-select on; otherwise a click clears the old
    // selection first.
    selectAt(e.position, (e.sysKeys & Control) && d_multiselect, (e.sysKeys & Shift) && d_multiselect);
    ++e.handled;
}

void Listbox::onTouchDown(TouchEventArgs& e) {
    Window::onTouchDown(e);
    // Touch has no modifier keys, so multi-select turns on both options: a touch extends from the
    // last selected row if there is one, else toggles the row, and the others stay selected.
    selectAt(e.position, d_multiselect, d_multiselect);
    ++e.handled;
}

void Listbox::onMouseWheel(MouseEventArgs& e) {
    Window::onMouseWheel(e);
    scrollByWheel(barIfPresent(VertScrollbarNameSuffix), barIfPresent(HorzScrollbarNameSuffix), e.wheelChange);
    ++e.handled;
}

void Listbox::onSized(WindowEventArgs& e) {
    Window::onSized(e);
    // A new size changes the visible area, and with it which bars are needed and their page sizes.
    configureScrollbars();
    ++e.handled;
}

// remembered refers to one of the two static pointers, so mouse and touch each track their own
// row. Off the rows, row is null and is passed on like that.
void Listbox::trackTooltip(const Vector2& position, const ListboxItem*& remembered) {
    if (!d_itemTooltips) return;
    const ListboxItem* row = getItemAtPoint(CoordConverter::screenToWindow(*this, position));
    showItemTooltip(*this, row, remembered);
}

void Listbox::onMouseMove(MouseEventArgs& e) {
    trackTooltip(e.position, s_mouseTipItem);
    Window::onMouseMove(e);
}

void Listbox::onTouchMove(TouchEventArgs& e) {
    trackTooltip(e.position, s_touchTipItem);
    Window::onTouchMove(e);
}

}  // namespace ZGUI
