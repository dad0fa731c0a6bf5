// The combo box and its drop list: forwarding to the edit box and the list, re-fired events,
// opening, arming, accepting and closing the list, and keeping the texts in step.
#include "zgui/elements/combobox.h"

#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/window_manager.h"
#include "zgui/elements/button_base.h"
#include "zgui/elements/editbox.h"
#include "zgui/elements/scrollbar.h"

namespace ZGUI {

namespace {
void comboLog(const char* message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

// ---- drop list -----------------------------------------------------------------------------------

ComboDropList::ComboDropList(const String& type, const String& name)
    : Listbox(type, name), d_autoArm(false), d_armed(false), d_lastClickSelected(nullptr) {
    // The list starts closed; Combobox::showDropList() makes it visible.
    setVisible(false);
    setDistributesCapturedInputs(true);
}

// Both scroll bars must be found before either is changed; a missing one is logged and ends the
// set-up.
void ComboDropList::initialiseComponents() {
    Listbox::initialiseComponents();
    Scrollbar* vert = barIfPresent(VertScrollbarNameSuffix);
    Scrollbar* horz = barIfPresent(HorzScrollbarNameSuffix);
    if (!vert) {
        comboLog("ComboDropList::initialiseComponents(void): vertScrollbar is null. ");
        return;
    }
    if (!horz) {
        comboLog("ComboDropList::initialiseComponents(void): horzScrollbar is null. ");
        return;
    }
    // A bar that takes the capture while dragging gives it back to the list.
    vert->setRestoreCapture(true);
    horz->setRestoreCapture(true);
}

// d_lastClickSelected is a plain pointer to a row. It is dropped as soon as the row has left the
// list, before the base handler runs, so that onCaptureLost() does not use a removed row.
void ComboDropList::onListContentsChanged(WindowEventArgs& e) {
    if (d_lastClickSelected && !isListboxItemInList(d_lastClickSelected)) d_lastClickSelected = nullptr;
    Listbox::onListContentsChanged(e);
}

// A change while the list is inactive comes from code, not from the pointer, and becomes the
// remembered row. While the list is active, rows selected by hovering leave the remembered one
// alone until a release accepts one.
void ComboDropList::onSelectionChanged(WindowEventArgs& e) {
    if (!isActive()) d_lastClickSelected = getFirstSelectedItem();
    Listbox::onSelectionChanged(e);
}

// Once the list is armed, the row under the pointer is selected as it moves, and empty space below
// the rows clears the selection. With auto-arm on, the first move over the list arms it, without a
// press.
void ComboDropList::onMouseMove(MouseEventArgs& e) {
    Listbox::onMouseMove(e);
    if (isHit(e.position, false)) {
        // Over a child window, such as a scroll bar, the selection is left as it is.
        if (!getChildAtPosition(e.position)) {
            if (d_autoArm) d_armed = true;
            if (d_armed) {
                if (ListboxItem* row = getItemAtScreenPoint(e.position))
                    setItemSelectState(row, true);
                else
                    clearAllSelections();
            }
        }
        ++e.handled;
    } else if (e.sysKeys & LeftMouse) {
        // Dragging out with the left button held drops the selection, so letting go there accepts
        // nothing.
        clearAllSelections();
    }
}

// A press inside arms the list. A press outside cancels: the selection is cleared and the capture
// released, which closes the list through onCaptureLost().
void ComboDropList::onMouseButtonDown(MouseEventArgs& e) {
    Listbox::onMouseButtonDown(e);
    if (e.button != LeftButton) return;
    if (isHit(e.position, false)) {
        d_armed = true;
    } else {
        clearAllSelections();
        releaseInput();
    }
    ++e.handled;
}

void ComboDropList::onMouseButtonUp(MouseEventArgs& e) {
    Window::onMouseButtonUp(e);
    if (e.button != LeftButton) return;
    // Only an armed release counts as a choice, and one over a child such as a scroll bar does
    // not. If nothing is selected the list still closes, but without the accepted event.
    if (d_armed && !getChildAtPosition(e.position)) {
        if (getSelectedCount() > 0) {
            // The row is remembered before the event and the release of the capture, so that
            // onCaptureLost() keeps the new choice and not the previous one.
            d_lastClickSelected = getFirstSelectedItem();
            WindowEventArgs args(this);
            fireEvent(EventListSelectionAccepted, args);
        }
        releaseInput();
    } else {
        // The release that ends the opening click can arrive here before the list is armed. It
        // only arms the list, which therefore stays open for the real choice.
        d_armed = true;
    }
    ++e.handled;
}

// The common way to close the list: it is disarmed for the next opening and hidden. If row 2 was
// accepted earlier and the pointer then passed over row 5 before a press outside, row 2 is
// selected again at the end.
void ComboDropList::onCaptureLost(WindowEventArgs& e) {
    Window::onCaptureLost(e);
    d_armed = false;
    setVisible(false);
    ++e.handled;
    // Closing brings the accepted row back over whatever the pointer selected meanwhile.
    if (d_lastClickSelected && !d_lastClickSelected->isSelected()) {
        clearAllSelections_impl();
        setItemSelectState(d_lastClickSelected, true);
    }
}

// ---- combo box properties ------------------------------------------------------------------------

#define ZGUI_COMBO_PROPERTY(Cls, Name, Help, Type, Default, GetExpr, SetStmt) \
    ZGUI_ELEMENT_PROPERTY(ComboboxProperties, Cls, Combobox, Name, Help, Type, Default, true, false, GetExpr, SetStmt)

// The value lives in the edit box. Without that child a write is dropped and a read gives "False".
ZGUI_COMBO_PROPERTY(ReadOnly, "ComboReadOnly",
                    "Property to get/set the read-only setting for the Editbox.  Value is either \"True\" or \"False\".",
                    "bool", "False", PropertyHelper::boolToString(w->isReadOnly()),
                    w->setReadOnly(PropertyHelper::stringToBool(v)))
ZGUI_COMBO_PROPERTY(ValidationString, "ValidationString",
                    "Property to get/set the validation string Editbox.  Value is a text string.", "string", ".*",
                    w->getValidationString(), w->setValidationString(v))
ZGUI_COMBO_PROPERTY(CaratIndex, "CaratIndex",
                    "Property to get/set the current carat index.  Value is \"[uint]\".", "uint", "0",
                    PropertyHelper::uintToString(uint(w->getCaratIndex())),
                    w->setCaratIndex(PropertyHelper::stringToUint(v)))
ZGUI_COMBO_PROPERTY(EditSelectionStart, "EditSelectionStart",
                    "Property to get/set the zero based index of the selection start position within the text.  "
                    "Value is \"[uint]\".",
                    "uint", "0", PropertyHelper::uintToString(uint(w->getSelectionStartIndex())),
                    const size_t start = PropertyHelper::stringToUint(v);
                    w->setSelection(start, start + w->getSelectionLength()))
ZGUI_COMBO_PROPERTY(EditSelectionLength, "EditSelectionLength",
                    "Property to get/set the length of the selection (as a count of the number of code points "
                    "selected).  Value is \"[uint]\".",
                    "uint", "0", PropertyHelper::uintToString(uint(w->getSelectionLength())),
                    const size_t start = w->getSelectionStartIndex();
                    w->setSelection(start, start + PropertyHelper::stringToUint(v)))
ZGUI_COMBO_PROPERTY(MaxEditTextLength, "MaxEditTextLength",
                    "Property to get/set the the maximum allowed text length (as a count of code points).  "
                    "Value is \"[uint]\".",
                    "uint", "1073741824", PropertyHelper::uintToString(uint(w->getMaxTextLength())),
                    w->setMaxTextLength(PropertyHelper::stringToUint(v)))
ZGUI_COMBO_PROPERTY(SortList, "SortList",
                    "Property to get/set the sort setting of the list box.  Value is either \"True\" or \"False\".",
                    "bool", "False", PropertyHelper::boolToString(w->isSortEnabled()),
                    w->setSortingEnabled(PropertyHelper::stringToBool(v)))
ZGUI_COMBO_PROPERTY(ForceVertScrollbar, "ComForceVertScrollbar",
                    "Property to get/set the 'always show' setting for the vertical scroll bar of the list box.  "
                    "Value is either \"True\" or \"False\".",
                    "bool", "False", PropertyHelper::boolToString(w->isVertScrollbarAlwaysShown()),
                    w->setShowVertScrollbar(PropertyHelper::stringToBool(v)))
ZGUI_COMBO_PROPERTY(ForceHorzScrollbar, "ComForceHorzScrollbar",
                    "Property to get/set the 'always show' setting for the horizontal scroll bar of the list box.  "
                    "Value is either \"True\" or \"False\".",
                    "bool", "False", PropertyHelper::boolToString(w->isHorzScrollbarAlwaysShown()),
                    w->setShowHorzScrollbar(PropertyHelper::stringToBool(v)))
ZGUI_COMBO_PROPERTY(SingleClickMode, "SingleClickMode",
                    "Property to get/set the 'single click mode' setting for the combo box.  "
                    "Value is either \"True\" or \"False\".",
                    "bool", "False", PropertyHelper::boolToString(w->getSingleClickEnabled()),
                    w->setSingleClickEnabled(PropertyHelper::stringToBool(v)))
#undef ZGUI_COMBO_PROPERTY

ClassPropertyTable& Combobox::Initializer() {
    static ComboboxProperties::ReadOnly readOnly;
    static ComboboxProperties::ValidationString validationString;
    static ComboboxProperties::CaratIndex caratIndex;
    static ComboboxProperties::EditSelectionStart selectionStart;
    static ComboboxProperties::EditSelectionLength selectionLength;
    static ComboboxProperties::MaxEditTextLength maxEditTextLength;
    static ComboboxProperties::SortList sortList;
    static ComboboxProperties::ForceVertScrollbar forceVert;
    static ComboboxProperties::ForceHorzScrollbar forceHorz;
    static ComboboxProperties::SingleClickMode singleClickMode;
    // The table holds the addresses of the statics above, so a new property needs both its own
    // static and an entry here.
    static ClassPropertyTable table{&readOnly,          &validationString, &caratIndex, &selectionStart, &selectionLength,
                                    &maxEditTextLength, &sortList,         &forceVert,  &forceHorz,      &singleClickMode};
    return table;
}

// ---- combo box -----------------------------------------------------------------------------------

const char* const Combobox::EditboxNameSuffix = "__auto_editbox__";
// Added to the combo box's own name to find the child: for a combo box "Colours" the list must be
// named "Colours__auto_droplist__".
const char* const Combobox::DropListNameSuffix = "__auto_droplist__";
const char* const Combobox::ButtonNameSuffix = "__auto_button__";

Combobox::Combobox(const String& type, const String& name) : Window(type, name), d_singleClickOperation(false) {}

uint Combobox::getMemoryUsage() const { return Window::getMemoryUsage() + uint(sizeof(d_singleClickOperation)); }

// Asks whether the window is present before fetching it, so a child that has not been created
// gives null. The typed getters below go straight to getWindow().
Window* Combobox::findChild(const char* suffix) const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    const String name = d_name + suffix;
    return wm && wm->isWindowPresent(name) ? wm->getWindow(name) : nullptr;
}

// The cast gives null when the window under that name is of another type, so callers test for null
// even when the child exists.
Editbox* Combobox::getEditbox() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? dynamic_cast<Editbox*>(wm->getWindow(d_name + EditboxNameSuffix)) : nullptr;
}

ComboDropList* Combobox::getDropList() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? dynamic_cast<ComboDropList*>(wm->getWindow(d_name + DropListNameSuffix)) : nullptr;
}

PushButton* Combobox::getPushButton() const {
    WindowManager* wm = WindowManager::getSingletonPtr();
    return wm ? dynamic_cast<PushButton*>(wm->getWindow(d_name + ButtonNameSuffix)) : nullptr;
}

// Expands to a lookup and a return, so it has to be the last thing in a method body. The
// expression sees the child as eb, and the second argument is the answer when there is no edit
// box.
#define ZGUI_COMBO_EDIT(expr, otherwise)                                                \
    const Editbox* eb = dynamic_cast<const Editbox*>(findChild(EditboxNameSuffix));     \
    return eb ? (expr) : (otherwise)
// Expands to an if without braces, so it takes a single statement. Without an edit box the call
// has no effect and nothing is logged.
#define ZGUI_COMBO_EDIT_SET(stmt)                                                       \
    if (Editbox* eb = dynamic_cast<Editbox*>(findChild(EditboxNameSuffix))) stmt

// The keyboard focus sits in the edit box and not in the combo box window, so the question is
// passed on to it.
bool Combobox::hasInputFocus() const { ZGUI_COMBO_EDIT(eb->hasInputFocus(), false); }
bool Combobox::isReadOnly() const { ZGUI_COMBO_EDIT(eb->isReadOnly(), false); }
bool Combobox::isTextValid() const { ZGUI_COMBO_EDIT(eb->isTextValid(), false); }
String Combobox::getValidationString() const { ZGUI_COMBO_EDIT(eb->getValidationString(), String()); }
size_t Combobox::getCaratIndex() const { ZGUI_COMBO_EDIT(eb->getCaratIndex(), size_t(0)); }
size_t Combobox::getSelectionStartIndex() const { ZGUI_COMBO_EDIT(eb->getSelectionStartIndex(), size_t(0)); }
size_t Combobox::getSelectionEndIndex() const { ZGUI_COMBO_EDIT(eb->getSelectionEndIndex(), size_t(0)); }
size_t Combobox::getSelectionLength() const { ZGUI_COMBO_EDIT(eb->getSelectionLength(), size_t(0)); }
size_t Combobox::getMaxTextLength() const { ZGUI_COMBO_EDIT(eb->getMaxTextLength(), size_t(0)); }
void Combobox::setReadOnly(bool setting) { ZGUI_COMBO_EDIT_SET(eb->setReadOnly(setting)); }
void Combobox::setValidationString(const String& text) { ZGUI_COMBO_EDIT_SET(eb->setValidationString(text)); }
void Combobox::setCaratIndex(size_t pos) { ZGUI_COMBO_EDIT_SET(eb->setCaratIndex(pos)); }
void Combobox::setSelection(size_t start, size_t end) { ZGUI_COMBO_EDIT_SET(eb->setSelection(start, end)); }
void Combobox::setMaxTextLength(size_t len) { ZGUI_COMBO_EDIT_SET(eb->setMaxTextLength(len)); }
// An edit box that is already active is left alone, so it is not activated a second time.
void Combobox::activateEditbox() { ZGUI_COMBO_EDIT_SET(if (!eb->isActive()) eb->activate()); }
#undef ZGUI_COMBO_EDIT
#undef ZGUI_COMBO_EDIT_SET

// The drop list counterpart of the edit box macros: rows, sorting and scroll bar settings are kept
// in the list, and the fallback is returned when the list is absent.
#define ZGUI_COMBO_LIST(expr, otherwise)                                                \
    const ComboDropList* dl = dynamic_cast<const ComboDropList*>(findChild(DropListNameSuffix)); \
    return dl ? (expr) : (otherwise)
#define ZGUI_COMBO_LIST_SET(stmt)                                                       \
    if (ComboDropList* dl = dynamic_cast<ComboDropList*>(findChild(DropListNameSuffix))) stmt

uint Combobox::getItemCount() const { ZGUI_COMBO_LIST(dl->getItemCount(), 0u); }
ListboxItem* Combobox::getSelectedItem() const { ZGUI_COMBO_LIST(dl->getFirstSelectedItem(), nullptr); }
ListboxItem* Combobox::getListboxItemFromIndex(uint index) const {
    ZGUI_COMBO_LIST(dl->getListboxItemFromIndex(index), nullptr);
}
uint Combobox::getItemIndex(const ListboxItem* item) const { ZGUI_COMBO_LIST(dl->getItemIndex(item), 0u); }
bool Combobox::isItemSelected(uint index) const { ZGUI_COMBO_LIST(dl->isItemSelected(index), false); }
ListboxItem* Combobox::findItemWithText(const String& text, const ListboxItem* start) const {
    ZGUI_COMBO_LIST(dl->findItemWithText(text, start), nullptr);
}
bool Combobox::isListboxItemInList(const ListboxItem* item) const {
    ZGUI_COMBO_LIST(dl->isListboxItemInList(item), false);
}
bool Combobox::isSortEnabled() const { ZGUI_COMBO_LIST(dl->isSortEnabled(), false); }
bool Combobox::isVertScrollbarAlwaysShown() const { ZGUI_COMBO_LIST(dl->isVertScrollbarAlwaysShown(), false); }
bool Combobox::isHorzScrollbarAlwaysShown() const { ZGUI_COMBO_LIST(dl->isHorzScrollbarAlwaysShown(), false); }
bool Combobox::isDropDownListVisible() const { ZGUI_COMBO_LIST(dl->isVisible(false), false); }
void Combobox::resetList() { ZGUI_COMBO_LIST_SET(dl->resetList()); }
void Combobox::addItem(ListboxItem* item) { ZGUI_COMBO_LIST_SET(dl->addItem(item)); }
void Combobox::insertItem(ListboxItem* item, const ListboxItem* position) {
    ZGUI_COMBO_LIST_SET(dl->insertItem(item, position));
}
void Combobox::removeItem(const ListboxItem* item) { ZGUI_COMBO_LIST_SET(dl->removeItem(item)); }
void Combobox::clearAllSelections() { ZGUI_COMBO_LIST_SET(dl->clearAllSelections()); }
void Combobox::setSortingEnabled(bool setting) { ZGUI_COMBO_LIST_SET(dl->setSortingEnabled(setting)); }
void Combobox::setShowVertScrollbar(bool setting) { ZGUI_COMBO_LIST_SET(dl->setShowVertScrollbar(setting)); }
void Combobox::setShowHorzScrollbar(bool setting) { ZGUI_COMBO_LIST_SET(dl->setShowHorzScrollbar(setting)); }
void Combobox::handleUpdatedListItemData() { ZGUI_COMBO_LIST_SET(dl->handleUpdatedItemData()); }
// The flag is kept here, and the list receives it as auto-arm. The list then arms on the first
// pointer move over it, so one release on a row is enough to accept it. Without a list only the
// flag is stored.
void Combobox::setSingleClickEnabled(bool setting) {
    d_singleClickOperation = setting;
    ZGUI_COMBO_LIST_SET(dl->setAutoArmEnabled(setting));
}
#undef ZGUI_COMBO_LIST
#undef ZGUI_COMBO_LIST_SET

// Fires a child's event again as the combo box's own. New arguments are built around this window,
// so listeners see the combo box as the source and the child's arguments are not passed on. The
// functor holds a bare this pointer, so the combo box must outlive any event the child still
// fires.
void Combobox::forward(Window* source, int id, void (Combobox::*handler)(WindowEventArgs&)) {
    source->subscribeEvent(id, SubscriberSlot::fromFunctor([this, handler](const EventArgs&) {
                               WindowEventArgs args(this);
                               (this->*handler)(args);
                               return true;
                           }));
}

// All three children are looked up before anything is subscribed, so a missing one leaves no
// half-connected combo box. The children must already exist under their suffixed names.
void Combobox::initialiseComponents() {
    Editbox* editbox = getEditbox();
    ComboDropList* droplist = getDropList();
    PushButton* button = getPushButton();
    if (!editbox) {
        comboLog("Combobox::initialiseComponents(void): editbox is null. ");
        return;
    }
    if (!droplist) {
        comboLog("Combobox::initialiseComponents(void): droplist is null. ");
        return;
    }
    if (!button) {
        comboLog("Combobox::initialiseComponents(void): button is null. ");
        return;
    }
    droplist->setFont(getFont(true));
    editbox->setFont(getFont(true));

    // The list opens when the button is released, not when it is pressed.
    button->subscribeEvent(EventMouseButtonUp, SubscriberSlot(&Combobox::button_PressHandler, this));
    droplist->subscribeEvent(EventListSelectionAccepted,
                             SubscriberSlot(&Combobox::droplist_SelectionAcceptedHandler, this));
    droplist->subscribeEvent(EventHidden, SubscriberSlot(&Combobox::droplist_HiddenHandler, this));
    // Subscribed for any edit box, but the handler opens the list only if the box is read-only at
    // the time of the press.
    editbox->subscribeEvent(EventMouseButtonDown, SubscriberSlot(&Combobox::editbox_MouseDownHandler, this));
    forward(editbox, EventReadOnlyModeChanged, &Combobox::onReadOnlyChanged);
    forward(editbox, EventValidationStringChanged, &Combobox::onValidationStringChanged);
    forward(editbox, EventMaximumTextLengthChanged, &Combobox::onMaximumTextLengthChanged);
    forward(editbox, EventTextInvalidated, &Combobox::onTextInvalidated);
    forward(editbox, EventInvalidEntryAttempted, &Combobox::onInvalidEntryAttempted);
    forward(editbox, EventCaratMoved, &Combobox::onCaratMoved);
    forward(editbox, EventTextSelectionChanged, &Combobox::onTextSelectionChanged);
    forward(editbox, EventEditboxFull, &Combobox::onEditboxFull);
    forward(editbox, EventTextAccepted, &Combobox::onTextAccepted);
    // Text changes are not forwarded like the events above. The handler copies the text into the
    // combo box, whose own onTextChanged() then takes over.
    editbox->subscribeEvent(EventTextChanged, SubscriberSlot(&Combobox::editbox_TextChangedHandler, this));
    forward(droplist, EventListContentsChanged, &Combobox::onListContentsChanged);
    forward(droplist, EventSelectionChanged, &Combobox::onListSelectionChanged);
    forward(droplist, EventSortModeChanged, &Combobox::onSortModeChanged);
    forward(droplist, EventVertScrollbarModeChanged, &Combobox::onVertScrollbarModeChanged);
    forward(droplist, EventHorzScrollbarModeChanged, &Combobox::onHorzScrollbarModeChanged);
    performChildWindowLayout();
}

// Selects the row that matches the edit box's text and scrolls to it, or clears the selection if
// no row matches. This comes before the list is shown, because a change made while it is inactive
// also sets the row that a cancelled choice returns to.
void Combobox::openListForText(ComboDropList* droplist, Editbox* editbox) {
    if (ListboxItem* row = droplist->findItemWithText(editbox->getText(), nullptr)) {
        droplist->setItemSelectState(row, true);
        droplist->ensureItemIsVisible(row);
    } else {
        droplist->clearAllSelections();
    }
    showDropList();
}

bool Combobox::button_PressHandler(const EventArgs&) {
    ComboDropList* droplist = getDropList();
    if (!droplist) {
        comboLog("Combobox::button_PressHandler(const EventArgs&): droplist is null. ");
        return false;
    }
    Editbox* editbox = getEditbox();
    if (!editbox) {
        comboLog("Combobox::button_PressHandler(const EventArgs&): editbox is null. ");
        return false;
    }
    openListForText(droplist, editbox);
    return true;
}

// The cast relies on this handler being subscribed to the mouse button event alone. In an editable
// box the click is left unhandled and the list stays closed; in a read-only one it opens the list
// as the button does.
bool Combobox::editbox_MouseDownHandler(const EventArgs& e) {
    if (static_cast<const MouseEventArgs&>(e).button != LeftButton) return false;
    Editbox* editbox = getEditbox();
    ComboDropList* droplist = getDropList();
    if (!editbox || !droplist || !editbox->isReadOnly()) return false;
    openListForText(droplist, editbox);
    return true;
}

void Combobox::showDropList() {
    ComboDropList* droplist = getDropList();
    if (!droplist) {
        comboLog("Combobox::showDropList(void): droplist is null. ");
        return;
    }
    // The list is shown and activated before it takes the capture, and the displayed event comes
    // last, when the list is ready.
    droplist->setVisible(true);
    droplist->activate();
    // With the capture the list also receives presses outside its area, which its
    // onMouseButtonDown() needs in order to close.
    droplist->captureInput();
    WindowEventArgs args(this);
    onDropListDisplayed(args);
}

// Releases the capture instead of hiding the list directly, so that ComboDropList::onCaptureLost()
// disarms it, hides it and brings back the accepted row.
void Combobox::hideDropList() {
    if (ComboDropList* droplist = getDropList()) droplist->releaseInput();
}

// Bound to the list's hidden event, so it reports the closing whether a row was accepted or the
// choice was cancelled.
bool Combobox::droplist_HiddenHandler(const EventArgs&) {
    WindowEventArgs args(this);
    onDroplistRemoved(args);
    return true;
}

// Runs while the list is still open, since the list fires this event before it releases the
// capture. Without a selected row or an edit box there is nothing to take over.
bool Combobox::droplist_SelectionAcceptedHandler(const EventArgs&) {
    ComboDropList* droplist = getDropList();
    Editbox* editbox = getEditbox();
    ListboxItem* row = droplist ? droplist->getFirstSelectedItem() : nullptr;
    if (!row || !editbox) return true;
    // Changing the edit box is enough: its text event reaches editbox_TextChangedHandler(), which
    // brings the combo box's own text into step.
    editbox->setText(row->getText());
    const size_t length = row->getText().length();
    if (!editbox->isReadOnly()) {
        editbox->setSelection(0, length);
        editbox->setCaratIndex(length);
    }
    editbox->setCaratIndex(0);
    WindowEventArgs args(this);
    onListSelectionAccepted(args);
    // Activated after listeners have been told, so the edit box is the active window when the
    // handler ends.
    editbox->activate();
    return true;
}

// Carries the text from the edit box to the combo box; onTextChanged() carries it the other way.
bool Combobox::editbox_TextChangedHandler(const EventArgs&) {
    if (Editbox* editbox = getEditbox()) setText(editbox->getText());
    return true;
}

// Passes the combo box's text on to the edit box. If "abc" is set here, the edit box takes it and
// its event calls setText("abc") on the combo box again; the texts now agree, so the exchange
// ends.
void Combobox::onTextChanged(WindowEventArgs& e) {
    Editbox* editbox = dynamic_cast<Editbox*>(findChild(EditboxNameSuffix));
    if (!editbox) {
        // Without an edit box there is nothing to keep in step, and the change is handled as in a
        // plain window.
        Window::onTextChanged(e);
        return;
    }
    if (editbox->getText() == getText()) return;
    // The edit box is updated before the base handler, so that listeners called from there find
    // both texts equal.
    editbox->setText(getText());
    ++e.handled;
    Window::onTextChanged(e);
}

// Uses findChild() because the font can change before the children exist; initialiseComponents()
// hands it to them later.
void Combobox::onFontChanged(WindowEventArgs& e) {
    if (Window* editbox = findChild(EditboxNameSuffix)) editbox->setFont(getFont(true));
    if (Window* droplist = findChild(DropListNameSuffix)) droplist->setFont(getFont(true));
    Window::onFontChanged(e);
}

void Combobox::onActivated(ActivationEventArgs& e) {
    // Tested before the base handler runs. A combo box that is already active does not push the
    // focus back to its edit box.
    if (isActive()) return;
    Window::onActivated(e);
    activateEditbox();
}

// Follows real changes only: selecting a row that was already selected leaves the text alone.
// Deselecting "Red" empties the text only while it still reads "Red", so other text typed since
// then is kept.
void Combobox::updateTextFromSelection(const ListboxItem* item, bool state, bool wasSelected) {
    if (state && !wasSelected)
        setText(item->getText());
    else if (!state && getText() == item->getText())
        setText(String());
}

void Combobox::setItemSelectState(ListboxItem* item, bool state) {
    if (!item) return;
    // Read before the list changes the row, since updateTextFromSelection() has to compare the old
    // state with the new one.
    const bool wasSelected = item->isSelected();
    ComboDropList* droplist = getDropList();
    if (!droplist) {
        comboLog("Combobox::setItemSelectState(ListboxItem* item, bool state): droplist is null. ");
        return;
    }
    droplist->setItemSelectState(item, state);
    updateTextFromSelection(item, state, wasSelected);
    WindowEventArgs args(this);
    // Fires for a deselection and for an unchanged state too, not only when a row has been picked.
    onListSelectionAccepted(args);
}

void Combobox::setItemSelectState(uint item_index, bool state) {
    ComboDropList* droplist = getDropList();
    if (!droplist) {
        comboLog("Combobox::setItemSelectState(size_t item_index, bool state): droplist is null. ");
        return;
    }
    // An index past the last row is ignored without a log entry, and no event is fired.
    if (item_index >= droplist->getItemCount()) return;
    // The row is fetched before the change because its old state and its text are both needed to
    // update the combo box's text.
    ListboxItem* item = droplist->getListboxItemFromIndex(item_index);
    const bool wasSelected = item->isSelected();
    droplist->setItemSelectState(item_index, state);
    updateTextFromSelection(item, state, wasSelected);
    WindowEventArgs args(this);
    onListSelectionAccepted(args);
}

}  // namespace ZGUI
