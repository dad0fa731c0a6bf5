// The game's combo box and its rows.
#include "ui/gameui/widgets/combo_box.h"

#include <cstring>

#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/edit_box.h"
#include "zgui/event_ids.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/input_event.h"
#include "zgui/property_helper.h"
#include "zgui/subscriber_slot.h"
#include "zgui/system.h"

namespace ZGUI {

namespace {

// Keeps three things in step: the combo box's own text, its edit box and the selected row of its
// drop list. After the toolkit has built the child windows, the box replaces several of their
// event handlers with its own, which copy an accepted row into the edit box, open the list of a
// read-only box and mirror edits into the box's text. Mouse moves over the list mark one row as
// hovered, and rows ask the box for their colours when they draw. The hovered row is a borrowed
// pointer, so it has to be dropped once the list no longer holds that row.
ColourRect TimesAlpha(const ColourRect& c, float alpha)
{
    ColourRect out(c);
    out.d_top_left.setAlpha(c.d_top_left.getAlpha() * alpha);
    out.d_top_right.setAlpha(c.d_top_right.getAlpha() * alpha);
    out.d_bottom_left.setAlpha(c.d_bottom_left.getAlpha() * alpha);
    out.d_bottom_right.setAlpha(c.d_bottom_right.getAlpha() * alpha);
    return out;
}

}  // namespace

// ---- rows --------------------------------------------------------------------------------------------

SComboBoxItem::SComboBoxItem(const char* text, uint item_id, void* item_data, bool disabled, bool auto_delete)
    : ListboxTextItem(text, item_id, item_data, disabled, auto_delete)
{
}

// Allocates the row with new; auto_delete tells the toolkit's list whether the row is its to
// delete.
SComboBoxItem* SComboBoxItem::CreateComboBoxItem(const char* text, uint item_id, void* item_data, bool disabled,
                                                 bool auto_delete)
{
    return new SComboBoxItem(text, item_id, item_data, disabled, auto_delete);
}

// A null name sets a null brush, and draw then leaves the highlight out.
void SComboBoxItem::SetSelectionBrush(const char* image)
{
    setSelectionBrushImage(image ? PropertyHelper::stringToImage(image) : nullptr);
}

void SComboBoxItem::draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper,
                         float scale, int glyphType) const
{
    // Hovering alone is enough for the highlight, so a hovered row and a different selected row
    // can both show it.
    if ((m_Hovering != 0 || d_selected) && d_selectBrush)
        d_selectBrush->draw(buffer, targetRect, clipper, scale, getModulateAlphaColourRect(d_selectCols, alpha),
                            TopLeftToBottomRight, 0);
    const Font* font = getFont();
    if (!font)
        return;
    // The parsed text is kept between draws. It is rebuilt when the glyph type differs from that
    // of the last parse, or when something has marked it invalid.
    if (glyphType != d_renderedGlyphType) {
        d_renderedGlyphType = glyphType;
        parseTextString();
    } else if (!d_renderedStringValid) {
        parseTextString();
    }
    // Starts half of the spare line spacing below the top: with a spacing of 24 and a font height
    // of 20 the text begins 2 pixels down.
    Vector2 pen(targetRect.d_left, targetRect.d_top + (font->getLineSpacing(d_fontSize, glyphType, 1.0f) -
                                                       font->getFontHeight(d_fontSize, glyphType, 1.0f)) *
                                                          0.5f);
    ColourRect colours(colour(1.0f, 1.0f, 1.0f, 1.0f));
    // The row's owner is the drop list, and the combo box is that list's parent. A row placed in
    // some other list fails the cast and stays white.
    const Window* owner = getOwnerWindow();
    if (const SComboBox* box = owner ? dynamic_cast<const SComboBox*>(owner->getParent()) : nullptr) {
        if (m_Hovering != 0)
            colours = box->GetHoveredColours();
        else if (d_selected)
            colours = box->GetSelectedColours();
        else
            colours = box->GetNormalColours();
    }
    const ColourRect modulate = TimesAlpha(colours, alpha);
    // Each line moves the pen down by its own height, so lines of different heights do not
    // overlap.
    for (size_t i = 0; i < d_renderedString.getLineCount(); ++i) {
        d_renderedString.draw(i, buffer, pen, &modulate, clipper, 0, scale, false, false);
        pen.d_y += d_renderedString.getPixelSize(i).d_height;
    }
}

// ---- properties ----------------------------------------------------------------------------------

ZGUI_ELEMENT_PROPERTY(SComboBoxProperties, SItemHoveredColor, SComboBox, "ItemHoveredColor", "", "colorrect",
                      "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF", true, false,
                      PropertyHelper::colourRectToString(w->GetHoveredColours()),
                      w->SetHoveredColours(PropertyHelper::stringToColourRect(v)))
ZGUI_ELEMENT_PROPERTY(SComboBoxProperties, SItemNormalColor, SComboBox, "ItemNormalColor", "", "colorrect",
                      "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF", true, false,
                      PropertyHelper::colourRectToString(w->GetNormalColours()),
                      w->SetNormalColours(PropertyHelper::stringToColourRect(v)))
ZGUI_ELEMENT_PROPERTY(SComboBoxProperties, SItemSelectedColor, SComboBox, "ItemSelectedColor", "", "colorrect",
                      "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF", true, false,
                      PropertyHelper::colourRectToString(w->GetSelectedColours()),
                      w->SetSelectedColours(PropertyHelper::stringToColourRect(v)))

ClassPropertyTable& SComboBox::Initializer()
{
    // The table holds the addresses of these objects, so they are static and live as long as it
    // does. A new property needs both its macro above and an entry here.
    static SComboBoxProperties::SItemHoveredColor hovered;
    static SComboBoxProperties::SItemNormalColor normal;
    static SComboBoxProperties::SItemSelectedColor selected;
    static ClassPropertyTable table{&hovered, &normal, &selected};
    return table;
}

// ---- the box -------------------------------------------------------------------------------------

SComboBox::SComboBox(const String& type, const String& name) : Combobox(type, name) {}

uint SComboBox::getMemoryUsage() const
{
    // The size difference covers the fields this class adds, so a new field is counted without a
    // change here. Heap memory behind the fields is not.
    return Combobox::getMemoryUsage() + static_cast<uint>(sizeof(SComboBox) - sizeof(Combobox));
}

void SComboBox::SetNormalColours(const ColourRect& c)
{
    m_NormalColours = c;
    invalidate();
}

void SComboBox::SetNormalColor(const char* colours)
{
    // Null leaves the present colours alone.
    if (colours)
        SetNormalColours(PropertyHelper::stringToColourRect(colours));
}

void SComboBox::SetTextColor(const char* colours)
{
    if (SEditBox* editbox = dynamic_cast<SEditBox*>(getEditbox()))
        editbox->SetTextColor(colours);
}

void SComboBox::ClearAllItems()
{
    // Cleared before resetList, which can delete the rows. The contents handler that the reset may
    // trigger then finds no stale pointer to look up.
    m_Hovered = nullptr;
    resetList();
    ClearText();
}

void SComboBox::ClearText()
{
    if (SEditBox* editbox = dynamic_cast<SEditBox*>(getEditbox()))
        editbox->ClearText();
}

// Rows are searched from the top and the search ends at the first one with this ID, so later rows
// sharing the ID are not reached. An unknown ID changes nothing.
void SComboBox::SetItemSelectStateByID(uint32_t id, bool state)
{
    ComboDropList* droplist = getDropList();
    if (!droplist) {
        SUiLog(kLogToolkit, "SComboBox::SetItemSelectStateByID( SUI32 uID, bool bState ): pDropList is null. ");
        return;
    }
    for (uint i = 0; i < droplist->getItemCount(); ++i) {
        ListboxItem* item = droplist->getListboxItemFromIndex(i);
        if (item && item->getID() == id) {
            if (!item->isSelected())
                setItemSelectState(item, state);
            return;
        }
    }
}

// An edit box that uses a layout gives its game text, not its plain text. The text comparison, the
// mirror into the box and the row lookup all read through here, so they agree on one form.
std::string SComboBox::EditText(Editbox* editbox) const
{
    if (SEditBox* box = dynamic_cast<SEditBox*>(editbox))
        if (box->IsUsingLayout())
            return box->GetGameText();
    return editbox->getAnsiText();
}

void SComboBox::initialiseComponents()
{
    // The base call comes first because the children and the base's own subscriptions have to
    // exist before they can be changed below.
    Combobox::initialiseComponents();
    ComboDropList* droplist = getDropList();
    Editbox* editbox = getEditbox();
    if (droplist) {
        droplist->subscribeEvent(EventMouseMove, SubscriberSlot(&SComboBox::DropListMouseMoveHandler, this));
        droplist->subscribeEvent(EventListContentsChanged, SubscriberSlot(&SComboBox::DropListContentsHandler, this));
        // Removing the event drops the handlers already attached to it. Without this the earlier
        // handler would run as well as the box's own. The mouse move and contents events above are
        // only added to, so existing handlers stay.
        droplist->removeEvent(EventListSelectionAccepted);
        droplist->subscribeEvent(EventListSelectionAccepted,
                                 SubscriberSlot(&SComboBox::DropListSelectionAcceptedHandler, this));
    }
    if (editbox) {
        // Both events are taken over in full, for the same reason as the list's accepted event.
        editbox->removeEvent(EventMouseButtonDown);
        editbox->removeEvent(EventTextChanged);
        editbox->subscribeEvent(EventMouseButtonDown, SubscriberSlot(&SComboBox::EditBoxMouseDownHandler, this));
        editbox->subscribeEvent(EventTextChanged, SubscriberSlot(&SComboBox::EditBoxTextChangedHandler, this));
    }
}

bool SComboBox::DropListMouseMoveHandler(const EventArgs& e)
{
    ComboDropList* droplist = getDropList();
    if (!droplist)
        return true;
    const MouseEventArgs& me = static_cast<const MouseEventArgs&>(e);
    ListboxItem* item = droplist->getItemAtScreenPoint(me.position);
    // Work and redraw happen only when the pointer reaches a different row. Over empty space the
    // item is null: the old row loses its mark, both casts cope with null, and m_Hovered becomes
    // null.
    if (item != m_Hovered) {
        // The old row may have been deleted since the last move, so the list is asked whether it
        // still holds the pointer before the row is touched.
        if (m_Hovered && droplist->isListboxItemInList(m_Hovered))
            if (SComboBoxItem* old = dynamic_cast<SComboBoxItem*>(m_Hovered))
                old->SetHovering(0);
        if (SComboBoxItem* now = dynamic_cast<SComboBoxItem*>(item))
            now->SetHovering(1);
        m_Hovered = item;
        invalidate(true);
    }
    return true;
}

bool SComboBox::DropListContentsHandler(const EventArgs&)
{
    ComboDropList* droplist = getDropList();
    // A removed row is gone: never touch it again.
    if (m_Hovered && (!droplist || !droplist->isListboxItemInList(m_Hovered)))
        m_Hovered = nullptr;
    // False leaves the event unhandled, as this handler only tidies its own pointer.
    return false;
}

bool SComboBox::DropListSelectionAcceptedHandler(const EventArgs&)
{
    ComboDropList* droplist = getDropList();
    if (!droplist) {
        SUiLog(kLogToolkit, "SComboBox::DropListSelectionAcceptedHandler( const EventArgs& e ): pDropList is null. ");
        return true;
    }
    SEditBox* editbox = dynamic_cast<SEditBox*>(getEditbox());
    if (!editbox) {
        SUiLog(kLogToolkit, "SComboBox::DropListSelectionAcceptedHandler( const EventArgs& e ): pEditBox is null. ");
        return true;
    }
    ListboxItem* item = droplist->getFirstSelectedItem();
    // Accepting with no row selected leaves the edit box's text as it was.
    if (!item)
        return true;
    editbox->Overwrite(item->getAnsiText());
    // An editable box selects the whole new text, so typing replaces it: a five character row
    // selects 0 to 5. A read-only box gets the empty range 0 to 0.
    const uint32_t length = isReadOnly() ? 0 : static_cast<uint32_t>(item->getText().length());
    editbox->SetSelection(0, length);
    // The list's event is passed on as the combo box's own, with this box as its window. The edit
    // box already holds the new text by then, so subscribers can read it.
    WindowEventArgs args(this);
    onListSelectionAccepted(args);
    editbox->activate();
    return true;
}

bool SComboBox::EditBoxMouseDownHandler(const EventArgs& e)
{
    if (static_cast<const MouseEventArgs&>(e).button != LeftButton)
        return false;
    ComboDropList* droplist = getDropList();
    if (!droplist) {
        SUiLog(kLogToolkit, "SComboBox::EditBoxMouseDownHandler( const EventArgs& e ): pDropList is null. ");
        return false;
    }
    Editbox* editbox = getEditbox();
    if (!editbox) {
        SUiLog(kLogToolkit, "SComboBox::EditBoxMouseDownHandler( const EventArgs& e ): pEditBox is null. ");
        return false;
    }
    // An editable box does not open its list from here; the press is just reported as handled.
    if (!isReadOnly())
        return true;
    // The edit box gives text in the UI code page while rows are searched by String, so it goes
    // through UTF-8 first. A null conversion result becomes an empty text.
    const std::string ansi = EditText(editbox);
    const char* utf8 = String::ansiToUtf8(ansi.c_str());
    const String text(reinterpret_cast<const ZGUI::utf8*>(utf8 ? utf8 : ""));
    // The list opens with the row matching the current text selected and scrolled into view. With
    // no match, an older selection is cleared so that it does not look like the current value.
    if (ListboxItem* row = droplist->findItemWithText(text, nullptr)) {
        droplist->setItemSelectState(row, true);
        droplist->ensureItemIsVisible(row);
    } else {
        droplist->clearAllSelections();
    }
    showDropList();
    return true;
}

// Carries an edit into the box's own text. This leads to onTextChanged, which finds both texts
// equal and does not write back, so the two handlers do not chase each other.
bool SComboBox::EditBoxTextChangedHandler(const EventArgs&)
{
    if (Editbox* editbox = getEditbox())
        setAnsiText(EditText(editbox).c_str());
    return true;
}

void SComboBox::onTextChanged(WindowEventArgs& e)
{
    Editbox* editbox = dynamic_cast<Editbox*>(findChild(EditboxNameSuffix));
    if (!editbox) {
        SUiLog(kLogToolkit, "SComboBox::onTextChanged( WindowEventArgs& e ): pEditBox is null. ");
    } else {
        const std::string own = getAnsiText();
        // Only a real difference is written. If a script sets the box to "abc" while the edit box
        // holds "ab", "abc" is copied over; a change event from that copy brings back the same
        // text, and the round ends here.
        if (EditText(editbox) != own) {
            if (SEditBox* box = dynamic_cast<SEditBox*>(editbox))
                box->Overwrite(own.c_str());
            else
                editbox->setAnsiText(own.c_str());
            ++e.handled;
        }
    }
    // Calls Window's handler directly, past Combobox's, because the edit box has been brought up
    // to date above. It also runs when the edit box was not found.
    Window::onTextChanged(e);
}

}  // namespace ZGUI
