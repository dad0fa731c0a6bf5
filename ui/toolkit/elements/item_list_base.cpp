// Item entries and the item list base: selection of an entry, the list's order, sorting,
// resizing to the content and the postponed work of a list built from a layout.
#include "zgui/elements/item_list_base.h"

#include "zgui/event_ids.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"

#include <algorithm>

namespace ZGUI {

// Keeps an ordered list of item entries beside the window tree, and the selected state of an
// entry. addChild_impl attaches an entry to the pane, records it in d_listItems and sets
// d_ownerList; handlePaneChildRemoved undoes the record when the pane loses the entry. Both report
// through handleUpdatedItemData to onListContentsChanged, which resizes, sorts, lays out and fires
// the event. While the window is initialising that work is skipped, and endInitialisation does it
// once at the end. An entry passes clicks and selection changes to its owner list, where a derived
// class applies the selection rules.
typedef PropertyHelper PH;

namespace {

void itemListLog(const String& message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}

// Must stay the inverse of itemListSortModeFromText, since the SortMode property reads with one
// and writes with the other. A text that function does not recognise reads back as Ascending.
String itemListSortModeText(ItemListBase::SortMode mode) {
    switch (mode) {
    case ItemListBase::Descending:
        return "Descending";
    case ItemListBase::UserSort:
        return "UserSort";
    default:
        return "Ascending";
    }
}

ItemListBase::SortMode itemListSortModeFromText(const String& text) {
    if (text == "Descending") return ItemListBase::Descending;
    if (text == "UserSort") return ItemListBase::UserSort;
    return ItemListBase::Ascending;
}

}  // namespace

ZGUI_ELEMENT_PROPERTY(ItemEntryProperties, Selectable, ItemEntry, "Selectable",
                      "Property to get/set the state of the selectable setting for the ItemEntry.  Value is either "
                      "\"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isSelectable()),
                      w->setSelectable(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ItemEntryProperties, Selected, ItemEntry, "ItemEntrySelected",
                      "Property to get/set the state of the selected setting for the ItemEntry.  Value is either "
                      "\"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isSelected()),
                      w->setSelected(PH::stringToBool(v)))

ZGUI_ELEMENT_PROPERTY(ItemListBaseProperties, AutoResizeEnabled, ItemListBase, "AutoResizeEnabled",
                      "Property to get/set the state of the auto resizing enabled setting for the ItemListBase.  "
                      "Value is either \"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isAutoResizeEnabled()),
                      w->setAutoResizeEnabled(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ItemListBaseProperties, SortEnabled, ItemListBase, "SortEnabled",
                      "Property to get/set the state of the sorting enabled setting for the ItemListBase.  Value is "
                      "either \"True\" or \"False\".",
                      "bool", "False", true, false, PH::boolToString(w->isSortEnabled()),
                      w->setSortEnabled(PH::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(ItemListBaseProperties, SortMode, ItemListBase, "SortMode",
                      "Property to get/set the sorting mode for the ItemListBase.  Value is either \"Ascending\", "
                      "\"Descending\" or \"UserSort\".",
                      "string", "Ascending", true, false, itemListSortModeText(w->getSortMode()),
                      w->setSortMode(itemListSortModeFromText(v)))

ClassPropertyTable& ItemEntry::Initializer() {
    static ItemEntryProperties::Selectable selectable;
    static ItemEntryProperties::Selected selected;
    static ClassPropertyTable table{&selectable, &selected};
    return table;
}

ClassPropertyTable& ItemListBase::Initializer() {
    static ItemListBaseProperties::AutoResizeEnabled autoResize;
    static ItemListBaseProperties::SortEnabled sortEnabled;
    static ItemListBaseProperties::SortMode sortMode;
    static ClassPropertyTable table{&autoResize, &sortEnabled, &sortMode};
    return table;
}

// ---- item entry --------------------------------------------------------------------------------

ItemEntry::ItemEntry(const String& type, const String& name)
    : Window(type, name), d_ownerList(nullptr), d_selected(false), d_selectable(false) {}

Size ItemEntry::getItemPixelSize() const {
    if (const ItemEntryWindowRenderer* wr = dynamic_cast<const ItemEntryWindowRenderer*>(d_windowRenderer))
        return wr->getItemPixelSize();
    itemListLog("ItemEntry::getItemPixelSize - This function must be implemented by the window renderer module");
    return Size(0, 0);
}

// Ignores a non-selectable entry and an unchanged state, so neither fires an event. With notify
// set the owner list may apply its own rules and change d_selected again; a list that is itself
// setting entries passes false, which keeps the call from coming back to it.
void ItemEntry::setSelected_impl(bool state, bool notify) {
    if (!d_selectable || state == d_selected) return;
    d_selected = state;
    if (d_ownerList && notify) d_ownerList->notifyItemSelectState(this, state);
    WindowEventArgs args(this);
    onSelectionChanged(args);
}

void ItemEntry::setSelectable(bool setting) {
    if (setting == d_selectable) return;
    // Deselects while d_selectable still has its old value: setSelected_impl ignores
    // non-selectable entries, so assigning first would leave the entry selected. When the setting
    // is being turned on, this call has no effect.
    setSelected_impl(false, true);
    d_selectable = setting;
}

void ItemEntry::onSelectionChanged(WindowEventArgs& e) {
    invalidate();
    fireWindowEvent(EventSelectionChanged, e);
}

void ItemEntry::onMouseClicked(MouseEventArgs& e) {
    Window::onMouseClicked(e);
    if (!d_selectable || e.button != LeftButton) return;
    if (d_ownerList) {
        d_ownerList->notifyItemClicked(this);
    } else {
        setSelected_impl(!d_selected, true);
    }
    ++e.handled;
}

// ---- item list base ----------------------------------------------------------------------------

ItemListBase::ItemListBase(const String& type, const String& name)
    : Window(type, name),
      d_autoResize(false),
      d_pane(this),
      d_sortEnabled(false),
      d_sortMode(Ascending),
      d_sortCallback(nullptr),
      d_resort(false) {}

// Returns 0 with a log entry when the item is not listed. As 0 is also the index of the first
// entry, callers must pass an attached item.
size_t ItemListBase::getItemIndex(const ItemEntry* item) const {
    auto it = std::find(d_listItems.begin(), d_listItems.end(), item);
    if (it != d_listItems.end()) return size_t(it - d_listItems.begin());
    itemListLog("ItemListBase::getItemIndex - the specified ItemEntry is not attached to this ItemListBase.");
    return 0;
}

Rect ItemListBase::getItemRenderArea() const {
    if (const ItemListBaseWindowRenderer* wr = dynamic_cast<const ItemListBaseWindowRenderer*>(d_windowRenderer))
        return wr->getItemRenderArea();
    itemListLog("ItemListBase::getItemRenderArea - This function must be implemented by the window renderer module");
    return Rect(0, 0, 0, 0);
}

void ItemListBase::setAutoResizeEnabled(bool setting) {
    const bool old = d_autoResize;
    d_autoResize = setting;
    if (!old && setting && !isInitialising()) sizeToContent();
}

// Turning sorting on sorts before the event fires, so a handler sees the new order; turning it off
// leaves the entries as they stand.
void ItemListBase::setSortEnabled(bool setting) {
    if (setting == d_sortEnabled) return;
    d_sortEnabled = setting;
    if (setting && !isInitialising()) sortList();
    WindowEventArgs args(this);
    onSortEnabledChanged(args);
}

void ItemListBase::setSortMode(SortMode mode) {
    if (mode == d_sortMode) return;
    d_sortMode = mode;
    if (d_sortEnabled && !isInitialising()) sortList();
    WindowEventArgs args(this);
    onSortModeChanged(args);
}

// The order behind both sortList and the sorted insertion in addChild_impl. It must be a strict
// weak ordering: equal texts compare false both ways, and a user callback has to keep to the same
// rule. UserSort without a callback orders like Ascending.
bool ItemListBase::lessThan(const ItemEntry* a, const ItemEntry* b) const {
    switch (d_sortMode) {
    case Descending:
        return a->getText().compare(b->getText()) > 0;
    case UserSort:
        if (d_sortCallback) return d_sortCallback(a, b);
        return a->getText().compare(b->getText()) < 0;
    default:
        return a->getText().compare(b->getText()) < 0;
    }
}

// std::sort may reorder entries that compare equal. A caller that lays out afterwards, as
// onListContentsChanged does, passes false to avoid placing the entries twice.
void ItemListBase::sortList(bool relayout) {
    std::sort(d_listItems.begin(), d_listItems.end(),
              [this](const ItemEntry* a, const ItemEntry* b) { return lessThan(a, b); });
    if (relayout) layoutItemWidgets();
}

// A sort request stays in d_resort until onListContentsChanged uses and clears it, and takes
// effect only with sorting enabled. Calls during initialisation are dropped together with their
// request, because endInitialisation asks for a full update.
void ItemListBase::handleUpdatedItemData(bool resort) {
    if (isInitialising()) return;
    d_resort |= resort;
    WindowEventArgs args(this);
    onListContentsChanged(args);
}

void ItemListBase::onListContentsChanged(WindowEventArgs& e) {
    if (isInitialising()) return;
    invalidate();
    if (d_autoResize) sizeToContent();
    if (d_resort && d_sortEnabled) sortList(false);
    d_resort = false;
    layoutItemWidgets();
    fireWindowEvent(EventListContentsChanged, e);
}

void ItemListBase::onSortEnabledChanged(WindowEventArgs& e) { fireWindowEvent(EventSortEnabledChanged, e); }

void ItemListBase::onSortModeChanged(WindowEventArgs& e) { fireWindowEvent(EventSortModeChanged, e); }

// Keeps the frame around the item area by adding the difference between window and render area to
// the content size. A window 200 wide with a render area of 180 and content of 150 becomes 150 +
// (200 - 180) = 170.
void ItemListBase::sizeToContent_impl() {
    const Rect render = getItemRenderArea();
    const Rect wnd = getArea().asAbsolute(getParentPixelSize());
    const Size content = getContentSize();
    const float width = content.d_width + (wnd.getWidth() - render.getWidth());
    const float height = content.d_height + (wnd.getHeight() - render.getHeight());
    setSize(UVector2(UDim(0, width), UDim(0, height)));
}

// Listening on the pane catches entries removed from a separate pane too. When the list is its own
// pane, onChildRemoved below fires the event.
void ItemListBase::initialiseComponents() {
    if (d_pane)
        d_pane->subscribeEvent(EventChildRemoved,
                               SubscriberSlot::fromFunctor([this](const EventArgs& e) { return handlePaneChildRemoved(e); }));
}

// Clearing the owner stops the entry from reporting to a list it has left. Children that are not
// listed entries are ignored. The remaining entries keep their order, so no new sort is requested.
bool ItemListBase::handlePaneChildRemoved(const EventArgs& e) {
    Window* w = static_cast<const WindowEventArgs&>(e).window;
    ItemEntry* entry = w && w->testClassName("ItemEntry") ? dynamic_cast<ItemEntry*>(w) : nullptr;
    auto it = std::find(d_listItems.begin(), d_listItems.end(), entry);
    if (!entry || it == d_listItems.end()) return false;
    entry->d_ownerList = nullptr;
    d_listItems.erase(it);
    // A list that is itself going away has nothing left to lay out.
    if (!testFlag(WF_DestructionStarted)) handleUpdatedItemData(false);
    return false;
}

void ItemListBase::onChildRemoved(WindowEventArgs& e) {
    Window::onChildRemoved(e);
    fireWindowEvent(EventChildRemoved, e);
}

void ItemListBase::performChildWindowLayout() {
    Window::performChildWindowLayout();
    if (!isInitialising()) layoutItemWidgets();
}

void ItemListBase::endInitialisation() {
    Window::endInitialisation();
    // Has to follow the base call, as handleUpdatedItemData returns early while isInitialising()
    // holds. Passing true sorts whatever was added while the layout loaded.
    handleUpdatedItemData(true);
}

void ItemListBase::onParentSized(WindowEventArgs& e) {
    Window::onParentSized(e);
    if (d_autoResize) sizeToContent();
}

// Answers false for a listed entry directly inside a separate pane: writeChildWindowsXML writes
// those itself, and they would otherwise appear twice.
bool ItemListBase::writesChildInPlace(const Window& descendant) const {
    if (!d_pane || d_pane == this || descendant.getParent() != d_pane) return true;
    return std::find(d_listItems.begin(), d_listItems.end(), &descendant) == d_listItems.end();
}

// Entries in a separate pane are written as children of the list, in list order. When they are
// added to a list again, addChild_impl passes them on to its pane.
int ItemListBase::writeChildWindowsXML(XMLSerializer& xml_stream) const {
    int count = Window::writeChildWindowsXML(xml_stream);
    if (!d_pane || d_pane == this) return count;
    for (const ItemEntry* entry : d_listItems) {
        if (entry->getParent() != d_pane) continue;
        entry->writeXMLToStream(xml_stream);
        ++count;
    }
    return count;
}

void ItemListBase::addChild_impl(Window* wnd, bool atFront) {
    ItemEntry* entry = wnd && wnd->testClassName("ItemEntry") ? dynamic_cast<ItemEntry*>(wnd) : nullptr;
    if (!entry) {
        Window::addChild_impl(wnd, atFront);
        return;
    }
    // Entries always join the end of the pane's children.
    if (!d_pane || d_pane == this) {
        Window::addChild_impl(wnd, false);
    } else {
        d_pane->addChildWindow(wnd);
    }
    // An entry that already names this list as owner has its place in d_listItems and must not be
    // recorded twice.
    if (entry->d_ownerList == this) return;
    if (d_sortEnabled) {
        // Goes after the entries that compare equal: with texts A, B, B, C a new B lands at index
        // 3. This relies on the list already being sorted by lessThan, and it is why the update
        // below requests no full sort.
        auto at = std::upper_bound(d_listItems.begin(), d_listItems.end(), entry,
                                   [this](const ItemEntry* a, const ItemEntry* b) { return lessThan(a, b); });
        d_listItems.insert(at, entry);
    } else {
        d_listItems.push_back(entry);
    }
    entry->d_ownerList = this;
    handleUpdatedItemData(false);
}

}  // namespace ZGUI
