// The combo box: an edit box showing the chosen text, a button that opens a drop list of rows,
// and the drop list itself, a list box that holds the capture while open, follows the pointer
// once armed and announces the accepted row. The combo box forwards to its children and re-fires
// their events as its own. UI thread only.
#pragma once

#include "zgui/event_ids.h"
#include "zgui/elements/listbox.h"

namespace ZGUI {

class Editbox;
class PushButton;

class ComboDropList : public Listbox {
public:
    static constexpr const char* WidgetTypeName = "ZGUI/ComboDropList";

    // Hidden at first; hands captured input to its scrollbars.
    ComboDropList(const String& type, const String& name);
    ~ComboDropList() override {}

    bool isArmed() const { return d_armed; }
    void setArmed(bool setting) { d_armed = setting; }
    bool isAutoArmEnabled() const { return d_autoArm; }
    void setAutoArmEnabled(bool setting) { d_autoArm = setting; }

    void initialiseComponents() override;

    void onListContentsChanged(WindowEventArgs& e) override;
    void onSelectionChanged(WindowEventArgs& e) override;
    void onCaptureLost(WindowEventArgs& e) override;
    void onMouseMove(MouseEventArgs& e) override;
    void onMouseButtonDown(MouseEventArgs& e) override;
    void onMouseButtonUp(MouseEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "ComboDropList" || Listbox::testClassName_impl(class_name);
    }

    bool d_autoArm;
    bool d_armed;
    ListboxItem* d_lastClickSelected;
};

class Combobox : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Combobox";
    static const char* const EditboxNameSuffix;   // "__auto_editbox__"
    static const char* const DropListNameSuffix;  // "__auto_droplist__"
    static const char* const ButtonNameSuffix;    // "__auto_button__"

    Combobox(const String& type, const String& name);
    ~Combobox() override {}

    uint getMemoryUsage() const override;

    // Looked up by name on each call; null (logged by the manager) when the look made none.
    Editbox* getEditbox() const;
    ComboDropList* getDropList() const;
    PushButton* getPushButton() const;

    // Edit box side: without an edit box the queries answer false, 0 or empty and setters do nothing.
    bool hasInputFocus() const;
    bool isReadOnly() const;
    bool isTextValid() const;
    String getValidationString() const;
    size_t getCaratIndex() const;
    size_t getSelectionStartIndex() const;
    size_t getSelectionEndIndex() const;
    size_t getSelectionLength() const;
    size_t getMaxTextLength() const;
    void setReadOnly(bool setting);
    void setValidationString(const String& validation_string);
    void setCaratIndex(size_t carat_pos);
    void setSelection(size_t start_pos, size_t end_pos);
    void setMaxTextLength(size_t max_len);
    void activateEditbox();

    // Drop list side: without a drop list the queries answer 0, null or false and changes do nothing.
    uint getItemCount() const;
    ListboxItem* getSelectedItem() const;
    ListboxItem* getListboxItemFromIndex(uint index) const;
    uint getItemIndex(const ListboxItem* item) const;
    bool isItemSelected(uint index) const;
    ListboxItem* findItemWithText(const String& text, const ListboxItem* start) const;
    bool isListboxItemInList(const ListboxItem* item) const;
    bool isSortEnabled() const;
    bool isVertScrollbarAlwaysShown() const;
    bool isHorzScrollbarAlwaysShown() const;
    bool isDropDownListVisible() const;
    void resetList();
    void addItem(ListboxItem* item);
    void insertItem(ListboxItem* item, const ListboxItem* position);
    void removeItem(const ListboxItem* item);
    void clearAllSelections();
    void setSortingEnabled(bool setting);
    void setShowVertScrollbar(bool setting);
    void setShowHorzScrollbar(bool setting);
    void handleUpdatedListItemData();
    // Both fire EventListSelectionAccepted, even when the row's state did not change.
    void setItemSelectState(ListboxItem* item, bool state);
    void setItemSelectState(uint item_index, bool state);

    bool getSingleClickEnabled() const { return d_singleClickOperation; }
    // Also the drop list's auto arm.
    void setSingleClickEnabled(bool setting);
    void showDropList();
    // Releases the drop list's capture; the list hides itself when it loses it.
    void hideDropList();

    // Never hit itself: only its children are.
    bool isHit(const Vector2&, bool = false) const override { return false; }
    void initialiseComponents() override;

    virtual void onReadOnlyChanged(WindowEventArgs& e) { fireWindowEvent(EventReadOnlyModeChanged, e); }
    virtual void onValidationStringChanged(WindowEventArgs& e) { fireWindowEvent(EventValidationStringChanged, e); }
    virtual void onMaximumTextLengthChanged(WindowEventArgs& e) { fireWindowEvent(EventMaximumTextLengthChanged, e); }
    virtual void onTextInvalidated(WindowEventArgs& e) { fireWindowEvent(EventTextInvalidated, e); }
    virtual void onInvalidEntryAttempted(WindowEventArgs& e) { fireWindowEvent(EventInvalidEntryAttempted, e); }
    virtual void onCaratMoved(WindowEventArgs& e) { fireWindowEvent(EventCaratMoved, e); }
    virtual void onTextSelectionChanged(WindowEventArgs& e) { fireWindowEvent(EventTextSelectionChanged, e); }
    virtual void onEditboxFull(WindowEventArgs& e) { fireWindowEvent(EventEditboxFull, e); }
    virtual void onTextAccepted(WindowEventArgs& e) { fireWindowEvent(EventTextAccepted, e); }
    virtual void onListContentsChanged(WindowEventArgs& e) { fireWindowEvent(EventListContentsChanged, e); }
    virtual void onListSelectionChanged(WindowEventArgs& e) { fireWindowEvent(EventListSelectionChanged, e); }
    virtual void onSortModeChanged(WindowEventArgs& e) { fireWindowEvent(EventSortModeChanged, e); }
    virtual void onVertScrollbarModeChanged(WindowEventArgs& e) { fireWindowEvent(EventVertScrollbarModeChanged, e); }
    virtual void onHorzScrollbarModeChanged(WindowEventArgs& e) { fireWindowEvent(EventHorzScrollbarModeChanged, e); }
    virtual void onDropListDisplayed(WindowEventArgs& e) { fireWindowEvent(EventDropListDisplayed, e); }
    virtual void onDroplistRemoved(WindowEventArgs& e) { fireWindowEvent(EventDropListRemoved, e); }
    virtual void onListSelectionAccepted(WindowEventArgs& e) { fireWindowEvent(EventListSelectionAccepted, e); }

    void onTextChanged(WindowEventArgs& e) override;
    void onFontChanged(WindowEventArgs& e) override;
    void onActivated(ActivationEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override {
        return class_name == "Combobox" || Window::testClassName_impl(class_name);
    }
    // Children looked up without logging their absence.
    Window* findChild(const char* suffix) const;
    // Subscribes `handler` of this combo box to `id` of `source`: a new argument record for the
    // combo box, and the child's event counted handled.
    void forward(Window* source, int id, void (Combobox::*handler)(WindowEventArgs&));
    bool button_PressHandler(const EventArgs& e);
    bool droplist_SelectionAcceptedHandler(const EventArgs& e);
    bool droplist_HiddenHandler(const EventArgs& e);
    bool editbox_MouseDownHandler(const EventArgs& e);
    bool editbox_TextChangedHandler(const EventArgs& e);
    // Selects the row matching the edit box's text and shows the list.
    void openListForText(ComboDropList* droplist, Editbox* editbox);
    void updateTextFromSelection(const ListboxItem* item, bool state, bool wasSelected);

    bool d_singleClickOperation;
};

}  // namespace ZGUI
