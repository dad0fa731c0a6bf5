// The game's table, its properties and its two renderers.
#include "ui/gameui/widgets/table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/fast_math.h"
#include "ui/gameui/services/ui_logger.h"
#include "zgui/coord_converter.h"
#include "zgui/event_ids.h"
#include "zgui/exceptions.h"
#include "zgui/image.h"
#include "zgui/property_helper.h"
#include "zgui/system.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window_manager.h"
#include "zgui/xml_serializer.h"
#include "zgui/elements/scrollbar.h"

namespace ZGUI {

namespace {

// Whole decimal numbers only: a sign, a fraction or trailing text is refused.
bool ParseCount(const String& text, uint& out)
{
    const std::string s(text.c_str());
    // Nine digits make at most 999999999, which fits a 32-bit uint, so the sum below needs no
    // overflow check.
    if (s.empty() || s.size() > 9)
        return false;
    uint n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        // "12" gives 1 and then 1 * 10 + 2 = 12.
        n = n * 10 + uint(c - '0');
    }
    // The result is written only on success; a refused text leaves the caller's number alone.
    out = n;
    return true;
}

// Truncation toward zero, with zero counting as positive.
bool NonNegativeTrunc(float v) { return STruncToInt(v) >= 0; }

// Separator images are drawn with this colour, independent of the item and selected colours.
const ColourRect kWhite(colour(1.0f, 1.0f, 1.0f, 1.0f));

}  // namespace

// ---- properties ------------------------------------------------------------------------------

namespace STableProperties {

// The column number counts from 0 while the name AddColumn gives counts from 1: "ColumnWidth1"
// belongs to column 0.
SColumnWidth::SColumnWidth(const String& name, uint column)
    : Property(name, "The width of the column.", "udim", "{0,0}", false, false), m_Column(column)
{
}

String SColumnWidth::get(const PropertyReceiver* receiver) const
{
    // The cast is unchecked, so the property may only be added to an STable, as AddColumn does.
    const STable* table = static_cast<const STable*>(receiver);
    const STableColumn* column = table ? table->GetColumn(m_Column) : nullptr;
    // A column that does not exist reads as empty text.
    return column ? PropertyHelper::udimToString(column->width) : String();
}

void SColumnWidth::set(PropertyReceiver* receiver, const String& value)
{
    if (STable* table = static_cast<STable*>(receiver))
        table->SetColumnUDim(m_Column, PropertyHelper::stringToUDim(value));
}

// Writes the column widths that differ from their default nested in its own element, so that a
// layout read back makes the columns before it sets their widths.
class SColumnNum : public Property {
public:
    SColumnNum() : Property("ColumnNum", "The number of columns.", "uint", "0", true, false) {}
    String get(const PropertyReceiver* receiver) const override
    {
        const STable* table = static_cast<const STable*>(receiver);
        return table ? PropertyHelper::uintToString(table->GetColCount()) : String("0");
    }
    void set(PropertyReceiver* receiver, const String& value) override
    {
        STable* table = static_cast<STable*>(receiver);
        if (!table)
            return;
        uint n = 0;
        // A bad or too large count is refused whole and not cut to the limit, so the present
        // columns and their items stay.
        if (!ParseCount(value, n) || n > STable::MaxColumns) {
            SUiLog(kLogToolkit, "STable::SetColumnNum: refused the column count '%s'. ", value.c_str());
            return;
        }
        table->SetColumnNum(n);
    }
    bool isDefault(const PropertyReceiver* receiver) const override
    {
        if (!Property::isDefault(receiver))
            return false;
        const STable* table = static_cast<const STable*>(receiver);
        for (uint i = 0; table && i < table->GetColCount(); ++i)
            if (!table->GetColumn(i)->property->isDefault(receiver))
                return false;
        return true;
    }
    void writeXMLToStream(const PropertyReceiver* receiver, XMLSerializer& xml) const override
    {
        xml.openTag("Property").attribute("Name", d_name);
        const String value = get(receiver);
        if (value.find(utf32('\n')) != String::npos)
            xml.text(value);
        else
            xml.attribute("Value", value);
        const STable* table = static_cast<const STable*>(receiver);
        for (uint i = 0; table && i < table->GetColCount(); ++i) {
            const SColumnWidth& p = *table->GetColumn(i)->property;
            // Widths at their default are left out because SetColumnNum makes new columns with a
            // width of {0,0} anyway.
            if (p.isDefault(receiver))
                continue;
            xml.openTag("Property").attribute("Name", p.getName()).attribute("Value", p.get(receiver));
            xml.closeTag();
        }
        // The outer element is closed after the widths, which is what nests them inside the column
        // count.
        xml.closeTag();
    }
};

class SAutoResize : public Property {
public:
    SAutoResize() : Property("AutoResize", "", "bool", "", true, false) {}
    String get(const PropertyReceiver* receiver) const override
    {
        const STable* table = static_cast<const STable*>(receiver);
        return table ? PropertyHelper::boolToString(table->IsAutoResize()) : String("SFALSE");
    }
    void set(PropertyReceiver* receiver, const String& value) override
    {
        if (STable* table = static_cast<STable*>(receiver))
            table->SetAutoResize(PropertyHelper::stringToBool(value));
    }
};

}  // namespace STableProperties

ZGUI_ELEMENT_PROPERTY(STableProperties, SDrawHorzLine, STable, "DrawHorzLine", "", "bool", "False", true, false,
                      PropertyHelper::boolToString(w->IsDrawHorzLine()),
                      w->SetDrawHorzLine(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(STableProperties, SDrawVertLine, STable, "DrawVertLine", "", "bool", "False", true, false,
                      PropertyHelper::boolToString(w->IsDrawVertLine()),
                      w->SetDrawVertLine(PropertyHelper::stringToBool(v)))
ZGUI_ELEMENT_PROPERTY(STableProperties, SHorzLineImage, STable, "HorzLineImage", "", "image", "", true, false,
                      w->GetHorzLineImage(), w->SetHorzLineImage(v))
ZGUI_ELEMENT_PROPERTY(STableProperties, SItemColor, STable, "ItemColor", "", "colorrect",
                      "tl:FF000000 tr:FF000000 bl:FF000000 br:FF000000", true, false,
                      PropertyHelper::colourRectToString(w->GetItemColor()),
                      w->SetItemColor(PropertyHelper::stringToColourRect(v)))
ZGUI_ELEMENT_PROPERTY(STableProperties, SLineHeight, STable, "TableLineHeight", "", "udim", "{0,0}", true, false,
                      PropertyHelper::udimToString(w->GetLineHeight()),
                      w->SetLineHeight(PropertyHelper::stringToUDim(v)))
ZGUI_ELEMENT_PROPERTY(STableProperties, SSelectedColor, STable, "SelectedColor", "", "colorrect",
                      "tl:FF000000 tr:FF000000 bl:FF000000 br:FF000000", true, false,
                      PropertyHelper::colourRectToString(w->GetSelectedColor()),
                      w->SetSelectedColor(PropertyHelper::stringToColourRect(v)))
ZGUI_ELEMENT_PROPERTY(STableProperties, SVertLineImage, STable, "VertLineImage", "", "image", "", true, false,
                      w->GetVertLineImage(), w->SetVertLineImage(v))
ZGUI_ELEMENT_PROPERTY(STableProperties, SSensitivity, STable, "SSensitivity", "", "float", "100", true, false,
                      PropertyHelper::floatToString(w->GetSensitivity()),
                      w->SetSensitivity(PropertyHelper::stringToFloat(v)))

ClassPropertyTable& STable::Initializer()
{
    static STableProperties::SColumnNum columnNum;
    static STableProperties::SDrawHorzLine drawHorzLine;
    static STableProperties::SDrawVertLine drawVertLine;
    static STableProperties::SHorzLineImage horzLineImage;
    static STableProperties::SItemColor itemColor;
    static STableProperties::SLineHeight lineHeight;
    static STableProperties::SSelectedColor selectedColor;
    static STableProperties::SVertLineImage vertLineImage;
    static STableProperties::SAutoResize autoResize;
    static STableProperties::SSensitivity sensitivity;
    // The table keeps pointers to the static properties above, so they are constructed before it
    // and live as long as the program needs it.
    static ClassPropertyTable table{&columnNum,  &drawHorzLine,  &drawVertLine,  &horzLineImage, &itemColor,
                                    &lineHeight, &selectedColor, &vertLineImage, &autoResize,    &sensitivity};
    return table;
}

// ---- table -----------------------------------------------------------------------------------

const char* const STable::ContainerNameSuffix = "__auto_container__";
const char* const STable::HScrollbarNameSuffix = "__auto_h_scrollbar__";
const char* const STable::VScrollbarNameSuffix = "__auto_v_scrollbar__";
// The order is a contract with DrawBrushFrame, which fetches the images by number: 0 is the
// background, 1 to 4 the corners and 5 to 8 the edges. Reordering the names means changing the
// numbers there.
const char* const STable::BrushNames[STable::BrushCount] = {
    "BrushBackground", "BrushTopLeft", "BrushTopRight", "BrushBottomLeft", "BrushBottomRight",
    "BrushLeft",       "BrushRight",   "BrushTop",      "BrushBottom"};

STable::STable(const String& type, const String& name) : Window(type, name) {}

STable::~STable()
{
    // The table owns the lines it holds. A line that should outlive it has to be taken out with
    // RemoveLineByIdx first.
    for (STableLine* line : m_Lines)
        delete line;
    // The property set holds plain pointers to objects the columns own, so they are taken out
    // before the columns are destroyed.
    for (STableColumn& c : m_Columns)
        removeProperty(c.property->getName());
}

void STable::initialiseComponents()
{
    // Cleared first, so that each early return below leaves the table without parts; the other
    // methods test these pointers before they use them.
    m_Container = nullptr;
    m_HScrollbar = m_VScrollbar = nullptr;
    WindowManager& wm = WindowManager::getSingleton();
    // The parts are found by name, as the table's own name followed by the suffix. The presence
    // test comes first because a missing part is an expected case here.
    auto find = [&](const char* suffix) -> Window* {
        const String name = getName() + suffix;
        return wm.isWindowPresent(name) ? wm.getWindow(name) : nullptr;
    };
    try {
        Window* container = find(ContainerNameSuffix);
        if (!container) {
            SUiLog(kLogToolkit, "STable::initialiseComponents: m_Container is null. ");
            return;
        }
        auto* hbar = dynamic_cast<Scrollbar*>(find(HScrollbarNameSuffix));
        if (!hbar) {
            SUiLog(kLogToolkit, "STable::initialiseComponents: m_HScrollbar is null. ");
            return;
        }
        auto* vbar = dynamic_cast<Scrollbar*>(find(VScrollbarNameSuffix));
        if (!vbar) {
            SUiLog(kLogToolkit, "STable::initialiseComponents: m_VScrollbar is null. ");
            return;
        }
        for (Scrollbar* bar : {hbar, vbar}) {
            bar->setClippedByParent(false);
            bar->hide();
            // Positions are fractions of the scrollable span.
            bar->setDocumentSize(1.0f);
            // With no part of the span taken by a page, position 0 is the start of the content and
            // 1 its end.
            bar->setPageSize(0.0f);
        }
        // The container lies over the table and receives the touches, so the table listens to its
        // events.
        container->subscribeEvent(EventTouchMove, SubscriberSlot(&STable::HandleTouchMove, this));
        container->subscribeEvent(EventTouchDown, SubscriberSlot(&STable::HandleTouchDown, this));
        container->subscribeEvent(EventTouchClick, SubscriberSlot(&STable::HandleTouchClick, this));
        container->subscribeEvent(EventTouchUp, SubscriberSlot(&STable::HandleTouchUp, this));
        hbar->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&STable::HandleHScroll, this));
        vbar->subscribeEvent(EventScrollPositionChanged, SubscriberSlot(&STable::HandleVScroll, this));
        // The members are set together after all checks and subscriptions, so the table has either
        // all three parts or none.
        m_Container = container;
        m_HScrollbar = hbar;
        m_VScrollbar = vbar;
        // Lines may have been added before the container existed. They get it now as their owner,
        // which SetItem later compares against.
        for (STableLine* line : m_Lines)
            line->SetOwnerWindow(m_Container);
        m_LayoutDirty = true;
    } catch (const Exception&) {
        // A failure in the toolkit ends as if no parts had been found, and the table goes on
        // without scrolling or content drawing.
        m_Container = nullptr;
        m_HScrollbar = m_VScrollbar = nullptr;
    }
}

void STable::Redraw()
{
    // The lines are drawn into the container's geometry, so invalidating the table alone would
    // leave the old content on screen.
    invalidate();
    if (m_Container)
        m_Container->invalidate();
}

uint STable::getMemoryUsage() const
{
    uint bytes = Window::getMemoryUsage() + uint(sizeof(STable) - sizeof(Window)) + 36u * uint(m_Columns.size());
    for (const STableLine* line : m_Lines)
        bytes += line->GetTotalSize();
    return bytes;
}

// ---- columns ---------------------------------------------------------------------------------

void STable::AddColumn(const UDim& width)
{
    if (m_Columns.size() >= MaxColumns) {
        SUiLog(kLogToolkit, "STable::AddColumn: too many columns. ");
        return;
    }
    const uint index = uint(m_Columns.size());
    STableColumn column;
    // The property carries the column's index for good. That works because columns are added and
    // removed at the end only, so an index never shifts.
    column.property.reset(new STableProperties::SColumnWidth(
        "ColumnWidth" + PropertyHelper::uintToString(index + 1), index));
    column.width = width;
    // A property of that name already in the set stays as it is.
    if (!findProperty(column.property->getName()))
        addProperty(column.property.get());
    // Moving the column hands over the pointer and not the property object, so the address given
    // to the property set above stays valid.
    m_Columns.push_back(std::move(column));
    m_LayoutDirty = true;
}

void STable::RemoveLastColumn()
{
    if (m_Columns.empty())
        return;
    const uint index = uint(m_Columns.size() - 1);
    STableColumn& column = m_Columns.back();
    // The property is taken out only if the set holds this column's own object. One of the same
    // name that was there before the column, which AddColumn left in place, is not this column's
    // to remove.
    PropertyMap::iterator own = d_properties.find(column.property->getNameHash());
    if (own != d_properties.end() && own->second == column.property.get())
        removeProperty(column.property->getName());
    // This destroys the column's property, so it has to follow its removal from the set.
    m_Columns.pop_back();
    // Each line drops its item in the removed column, so a column added later at this index starts
    // empty.
    for (STableLine* line : m_Lines)
        line->DestroyItem(index);
    // The removed item may have been the tallest of its line, so the sum has to be taken again.
    m_TotalHeightValid = false;
    m_LayoutDirty = true;
}

void STable::SetColumnNum(uint n)
{
    if (n > MaxColumns) {
        SUiLog(kLogToolkit, "STable::SetColumnNum: too many columns. ");
        return;
    }
    // Going from 3 to 5 columns adds two of zero width; going from 5 to 3 removes the last two
    // together with their items.
    while (m_Columns.size() < n)
        AddColumn(UDim(0, 0));
    while (m_Columns.size() > n)
        RemoveLastColumn();
    Redraw();
}

const STableColumn* STable::GetColumn(uint column) const
{
    // The pointer leads into the column vector and holds until a column is added or removed.
    return column < m_Columns.size() ? &m_Columns[column] : nullptr;
}

void STable::SetColumnUDim(uint column, const UDim& width)
{
    if (column >= m_Columns.size())
        return;
    m_Columns[column].width = width;
    m_LayoutDirty = true;
}

void STable::SetColumnWidth(uint column, float scale, float offset) { SetColumnUDim(column, UDim(scale, offset)); }

float STable::GetColAbsWidth(uint column) const
{
    if (column >= m_Columns.size())
        return 0.0f;
    const UDim& w = m_Columns[column].width;
    // The scale refers to the table's width, not the container's, whose width is itself the sum of
    // the columns. In a table 400 wide, scale 0.25 and offset 10 give 110.
    return getPixelSize().d_width * w.d_scale + w.d_offset;
}

float STable::GetTotalItemsWidth() const
{
    float w = 0;
    for (uint i = 0; i < m_Columns.size(); ++i)
        w += GetColAbsWidth(i);
    return w;
}

// ---- lines -----------------------------------------------------------------------------------

void STable::AttachLine(STableLine* line)
{
    // The common end of all ways to add a line. Before initialiseComponents the container is still
    // null, and the owner is filled in there.
    line->SetOwnerWindow(m_Container);
    m_TotalHeightValid = false;
    m_LayoutDirty = true;
    Redraw();
}

STableLine* STable::AddLine()
{
    auto* line = new STableLine();
    m_Lines.push_back(line);
    AttachLine(line);
    return line;
}

STableLine* STable::InsertNewLine(uint index)
{
    // An index equal to the line count is allowed and appends.
    if (index > m_Lines.size())
        return nullptr;
    auto* line = new STableLine();
    m_Lines.insert(m_Lines.begin() + index, line);
    AttachLine(line);
    return line;
}

// The table takes ownership of an accepted line. A refused one is dropped without a message and
// stays the caller's to delete.
void STable::InsertLine(uint index, STableLine* line)
{
    // A line another table (or this one) holds would be owned twice.
    if (!line || index > m_Lines.size() || line->GetOwnerWindow() ||
        std::find(m_Lines.begin(), m_Lines.end(), line) != m_Lines.end())
        return;
    // The line may still be marked from an earlier table. Left set, it would be highlighted here
    // without being the selected line.
    line->SetSelected(false);
    m_Lines.insert(m_Lines.begin() + index, line);
    AttachLine(line);
}

// Takes the line out without deleting it, so ownership passes to the caller. The removing and
// deleting methods all come through here.
STableLine* STable::DetachLine(uint index)
{
    if (index >= m_Lines.size())
        return nullptr;
    STableLine* line = m_Lines[index];
    // The selection is given up first, with its event, so m_SelectedLine never names a line
    // outside the table.
    if (line == m_SelectedLine)
        SetSelectedLine(nullptr);
    // The selection event may have changed the lines.
    auto it = std::find(m_Lines.begin(), m_Lines.end(), line);
    // The search compares addresses only, so it works even if a handler has deleted the line; null
    // then keeps callers from deleting it again.
    if (it == m_Lines.end())
        return nullptr;
    m_Lines.erase(it);
    // A line without an owner can go into another table; InsertLine refuses one that still has it.
    line->SetOwnerWindow(nullptr);
    m_TotalHeightValid = false;
    m_LayoutDirty = true;
    Redraw();
    return line;
}

// The returned line now belongs to the caller, who has to insert it elsewhere or delete it.
STableLine* STable::RemoveLineByIdx(uint index) { return DetachLine(index); }

// An index out of range gives null here, and deleting null does nothing.
void STable::DeleteLineByIdx(uint index) { delete DetachLine(index); }

void STable::RemoveLineByID(uint id)
{
    for (uint i = 0; i < m_Lines.size(); ++i)
        if (m_Lines[i]->GetID() == id) {
            delete DetachLine(i);
            // The loop must not go on after a removal, since the later lines have moved down by
            // one. With duplicate numbers only the first match goes.
            return;
        }
}

void STable::RemoveSelectedLine()
{
    if (!m_SelectedLine)
        return;
    auto it = std::find(m_Lines.begin(), m_Lines.end(), m_SelectedLine);
    if (it != m_Lines.end())
        delete DetachLine(uint(it - m_Lines.begin()));
}

STableLine* STable::GetLineByID(uint id) const
{
    for (STableLine* line : m_Lines)
        if (line->GetID() == id)
            return line;
    return nullptr;
}

STableItem* STable::SetItem(STableItem* item, STableLine* line, uint column)
{
    // Comparing the owner with this table's container refuses a line of another table. It also
    // means that items cannot be set before the container exists.
    if (!item || !line || !m_Container || line->GetOwnerWindow() != m_Container)
        return nullptr;
    STableItem* previous = line->SetItem(item, column);
    m_TotalHeightValid = false;
    m_LayoutDirty = true;
    Redraw();
    return previous;
}

STableItem* STable::SetItemAtIdx(STableItem* item, uint column, uint lineIndex)
{
    STableLine* line = GetLineAtIdx(lineIndex);
    return line ? SetItem(item, line, column) : nullptr;
}

STableItem* STable::GetItemAtIdx(uint lineIndex, uint column) const
{
    STableLine* line = GetLineAtIdx(lineIndex);
    return line ? line->GetItem(column) : nullptr;
}

STableItem* STable::GetItemAtPos(const Vector2& screen) const
{
    if (!isHit(screen, false))
        return nullptr;
    const Vector2 p = CoordConverter::screenToWindow(*this, screen);
    // Measuring may store a line's height in the line, so the method needs a non-const table
    // although its result changes nothing visible.
    STable* self = const_cast<STable*>(this);
    float sum = 0;
    size_t line = 0;
    for (; line < m_Lines.size(); ++line) {
        sum += self->CalcLineHeight(m_Lines[line]);
        if (sum > p.d_y && p.d_y > 0)
            break;
    }
    sum = 0;
    uint column = 0;
    for (; column < m_Columns.size(); ++column) {
        sum += GetColAbsWidth(column);
        if (sum > p.d_x && p.d_x > 0)
            break;
    }
    // An index that ran to its count means the point lies beyond the last line or column.
    if (line >= m_Lines.size() || column >= m_Columns.size())
        return nullptr;
    return m_Lines[line]->GetItem(column);
}

STableLine* STable::GetLineAtPos(const Vector2& screen) const
{
    // The container is the scrolled window, so in its coordinates the lines start at 0 however far
    // the table is scrolled.
    const Window* frame = m_Container ? m_Container : this;
    const Vector2 p = CoordConverter::screenToWindow(*frame, screen);
    const Image* sep = PropertyHelper::stringToImage(m_HorzLineImage);
    const float s = sep ? sep->getHeight() : 0.0f;
    STable* self = const_cast<STable*>(this);
    float sum = 0;
    for (STableLine* line : m_Lines) {
        // A separator counts to the line above it: with lines of 20 and a separator of 2, y = 21
        // is still the first line and y = 23 the second.
        sum += self->CalcLineHeight(line) + s;
        if (sum > p.d_y && p.d_y > 0)
            return line;
    }
    return nullptr;
}

uint STable::GetSelectedLineIdx() const
{
    auto it = std::find(m_Lines.begin(), m_Lines.end(), m_SelectedLine);
    // Without a selection the search ends at the end, so the result is the line count. Callers
    // have to compare against it before using the index.
    return uint(it - m_Lines.begin());
}

void STable::SetSelectedLine(STableLine* line)
{
    if (line == m_SelectedLine)
        return;
    // The old and new lines are marked and the member is set before the event, so a handler sees
    // the finished selection.
    if (m_SelectedLine)
        m_SelectedLine->SetSelected(false);
    m_SelectedLine = line;
    if (line)
        line->SetSelected(true);
    WindowEventArgs args(this);
    OnSelectionChanged(args);
    Redraw();
}

void STable::SetSelectedLineByID(uint id)
{
    // An unknown number leaves the present selection as it is.
    if (STableLine* line = GetLineByID(id))
        SetSelectedLine(line);
}

// Drops the selection without the event that SetSelectedLine(nullptr) would fire.
void STable::ClearSelection()
{
    if (m_SelectedLine)
        m_SelectedLine->SetSelected(false);
    m_SelectedLine = nullptr;
    if (m_Container)
        Redraw();
}

void STable::OnSelectionChanged(WindowEventArgs& args) { fireWindowEvent(EventSelectionChanged, args); }

void STable::ClearAllItems()
{
    std::vector<STableLine*> lines;
    // The lines leave the table and the selection is cleared before the first delete, so the table
    // never holds a pointer to a deleted line. No selection event is fired.
    lines.swap(m_Lines);
    m_SelectedLine = nullptr;
    for (STableLine* line : lines)
        delete line;
    // A swing still running would otherwise go on scrolling whatever is filled in next.
    m_InertiaActive = false;
    m_InertiaVelocity = m_InertiaAcceleration = 0;
    m_TotalHeightValid = false;
    m_LayoutDirty = true;
    if (m_HScrollbar)
        m_HScrollbar->setScrollPosition(0);
    if (m_VScrollbar)
        m_VScrollbar->setScrollPosition(0);
    Redraw();
}

void STable::ResetAllItems()
{
    // The lines and the selection stay; only the content of the lines is reset.
    for (STableLine* line : m_Lines)
        line->ResetItems();
    m_TotalHeightValid = false;
    m_LayoutDirty = true;
    Redraw();
}

void STable::SortByCol(uint column)
{
    // Stable: lines that compare equal keep their order, and the order is the same every time.
    std::stable_sort(m_Lines.begin(), m_Lines.end(), [column](const STableLine* a, const STableLine* b) {
        const STableItem* ia = a->GetItem(column);
        const STableItem* ib = b->GetItem(column);
        // Empty cells sort before filled ones, and two empty cells count as equal. Both answers
        // are needed for the consistent order that stable_sort requires.
        if (!ia || !ib)
            return !ia && ib;
        return *ia < *ib;
    });
    // Sorting changes the order but no size, so a redraw is enough. The selection is held by
    // pointer and stays with its line.
    Redraw();
}

// ---- sizes -----------------------------------------------------------------------------------

float STable::GetLineAbsHeight() const
{
    // In a table 300 high, scale 0.1 and offset 5 give lines of 35 pixels.
    return getPixelSize().d_height * m_LineHeight.d_scale + m_LineHeight.d_offset;
}

float STable::CalcLineHeight(STableLine* line)
{
    if (!m_AutoResize)
        return GetLineAbsHeight();
    // Measuring items is the costly part, so the height is kept in the line until something marks
    // it invalid.
    if (line->IsContentHeightValid())
        return line->GetContentHeight();
    float h = 0;
    bool any = false;
    for (const auto& entry : line->GetItems()) {
        // Items at an index beyond the present columns are not drawn and must not stretch the
        // line.
        if (entry.first >= m_Columns.size())
            continue;
        // The height is asked for at the column's width, since an item may need more height in a
        // narrow column. Each item gets 8 extra pixels: items of 20 and 35 make a line of 43.
        const float ih = entry.second->GetItemHeight(GetColAbsWidth(entry.first)) + 8.0f;
        h = any ? std::max(h, ih) : ih;
        any = true;
    }
    // A line with no items is stored with height 0, and the container's renderer draws nothing for
    // it.
    line->SetContentHeight(h);
    return h;
}

float STable::GetTotalItemsHeight()
{
    // The result covers the lines alone; UpdateContent adds the separators.
    if (!m_AutoResize)
        return GetLineAbsHeight() * float(m_Lines.size());
    if (!m_TotalHeightValid) {
        float total = 0;
        for (STableLine* line : m_Lines)
            total += CalcLineHeight(line);
        m_TotalHeight = total;
        m_TotalHeightValid = true;
    }
    return m_TotalHeight;
}

void STable::SetLineHeight(const UDim& height)
{
    m_LineHeight = height;
    m_TotalHeightValid = false;
    m_LayoutDirty = true;
    Redraw();
}

// ---- look ------------------------------------------------------------------------------------

void STable::SetSelectedColor(const ColourRect& c)
{
    m_SelectedColour = c;
    Redraw();
}

void STable::SetItemColor(const ColourRect& c)
{
    m_ItemColour = c;
    Redraw();
}

void STable::SetFrontBrush(uint front)
{
    if (front == m_FrontBrush)
        return;
    m_FrontBrush = front;
    Redraw();
}

void STable::SetDrawHorzLine(bool on)
{
    if (on == m_DrawHorzLine)
        return;
    m_DrawHorzLine = on;
    m_LayoutDirty = true;
    Redraw();
}

void STable::SetDrawVertLine(bool on)
{
    if (on == m_DrawVertLine)
        return;
    m_DrawVertLine = on;
    m_LayoutDirty = true;
    Redraw();
}

void STable::SetHorzLineImage(const String& image)
{
    m_HorzLineImage = image;
    m_LayoutDirty = true;
    Redraw();
}

void STable::SetVertLineImage(const String& image)
{
    m_VertLineImage = image;
    m_LayoutDirty = true;
    Redraw();
}

void STable::SetAutoResize(bool on)
{
    if (on == m_AutoResize)
        return;
    m_AutoResize = on;
    m_TotalHeightValid = false;
    // These heights were measured when the mode was last on, and the column widths may have
    // changed since.
    for (STableLine* line : m_Lines)
        line->InvalidateContentHeight();
    m_LayoutDirty = true;
    Redraw();
}

void STable::UpdateBrushImages()
{
    WidgetLookManager* wlm = WidgetLookManager::getSingletonPtr();
    if (!wlm || getLookNFeel().empty())
        return;
    const WidgetLookFeel* wlf = wlm->getWidgetLook(getLookNFeel());
    if (!wlf)
        return;
    if (m_BrushLook != getLookNFeel()) {
        // Definitions belong to a look: another look has its own.
        for (const PropertyDefinitionBase*& def : m_BrushDefs)
            def = nullptr;
        m_BrushLook = getLookNFeel();
    }
    for (int i = 0; i < BrushCount; ++i) {
        // The lookup is kept per look. A name the look does not define is searched for again at
        // the next call.
        if (!m_BrushDefs[i])
            m_BrushDefs[i] = wlf->findPropertyDefinition(BrushNames[i]);
        // The definition is kept but its value is read anew each time, so a changed image property
        // shows at the next drawing.
        if (m_BrushDefs[i])
            m_BrushImages[i] = themeImageValue(m_BrushDefs[i], *this);
    }
}

// ---- content and scrolling ---------------------------------------------------------------------

float STable::VertRange() const
{
    // The distance the content can scroll: a container 500 high in a table 200 high gives 300. The
    // result is negative when the content is shorter than the table.
    return m_Container ? m_Container->getPixelSize().d_height - getPixelSize().d_height : 0.0f;
}

void STable::UpdateContent()
{
    // Both renderers call this. The flag lets the first one after a change do the work and makes
    // the other calls cheap.
    if (!m_LayoutDirty)
        return;
    float width = GetTotalItemsWidth();
    float height = GetTotalItemsHeight();
    // Separators stand between lines, so n lines have n - 1 of them; the test for an empty table
    // keeps the unsigned count from wrapping.
    if (m_DrawHorzLine && !m_Lines.empty())
        if (const Image* img = PropertyHelper::stringToImage(m_HorzLineImage))
            height += img->getHeight() * float(m_Lines.size() - 1);
    if (m_DrawVertLine)
        if (const Image* img = PropertyHelper::stringToImage(m_VertLineImage))
            width += img->getWidth();
    if (m_Container) {
        // Column widths from a layout may be negative: a window has no negative size.
        m_Container->setSize(UVector2(UDim(0, std::max(0.0f, width)), UDim(0, std::max(0.0f, height))));
        UpdateScrollbars();
    }
    m_LayoutDirty = false;
}

void STable::UpdateScrollbars()
{
    if (!m_Container || !m_HScrollbar || !m_VScrollbar)
        return;
    m_HScrollbar->setVisible(getPixelSize().d_width < GetTotalItemsWidth());
    // Each new layout puts the horizontal position back to the start, while the vertical one is
    // carried over below.
    m_HScrollbar->setScrollPosition(0);
    const float h = getPixelSize().d_height;
    const float t = GetTotalItemsHeight();
    float pos = 0;
    if (h < t && t > 0) {
        if (m_VScrollbar->isVisible(true)) {
            const float range = VertRange();
            // The place is read back from the container in pixels, so that changed content does
            // not make the view jump. At y = -150, a new range of 600 gives 0.25 where a range of
            // 300 gave 0.5.
            pos = range > 0 ? -m_Container->getAbsoluteYPosition() / range : 0.0f;
        } else {
            // A bar that was hidden until now starts at the top, as pos is still 0.
            m_VScrollbar->show();
        }
    } else {
        m_VScrollbar->hide();
    }
    m_VScrollbar->setScrollPosition(pos);
    // The bar clamps; the container follows the clamped position even when the bar did not move.
    HandleHScroll(WindowEventArgs(m_HScrollbar));
    HandleVScroll(WindowEventArgs(m_VScrollbar));
}

bool STable::HandleHScroll(const EventArgs&)
{
    if (!m_Container || !m_HScrollbar)
        return true;
    const float range = m_Container->getPixelSize().d_width - getPixelSize().d_width;
    // Scrolling moves the container to the left: position 0.5 with 300 pixels to spare gives x =
    // -150. Content that fits is held at 0.
    const float x = range <= 0 ? 0.0f : -m_HScrollbar->getScrollPosition() * range;
    // Returning when nothing moved saves a redraw, as UpdateScrollbars calls this after each
    // layout.
    if (m_Container->getXPosition() == UDim(0, x))
        return true;
    m_Container->setXPosition(UDim(0, x));
    // The container draws only what the table shows: another place needs another drawing.
    m_Container->invalidate();
    return true;
}

bool STable::HandleVScroll(const EventArgs&)
{
    if (!m_Container || !m_VScrollbar)
        return true;
    const float range = VertRange();
    // The inverse of the calculation in UpdateScrollbars, which turns this offset back into a
    // position; the two have to change together.
    const float y = range <= 0 ? 0.0f : -m_VScrollbar->getScrollPosition() * range;
    if (m_Container->getYPosition() == UDim(0, y))
        return true;
    m_Container->setYPosition(UDim(0, y));
    m_Container->invalidate();
    return true;
}

void STable::ScrollVertTo(float oldPos, float newPos)
{
    if (!m_VScrollbar)
        return;
    // Content that fits does not scroll: the span would be zero or negative.
    if (VertRange() <= 0 || !(newPos == newPos))
        return;
    // The events mark the crossing of an end and not the stay there: from 0.9 to 1.1 fires the end
    // event, while a further pull from 1 fires nothing.
    WindowEventArgs args(this);
    if (newPos <= 0 && oldPos > 0)
        fireWindowEvent(EventScrollReachedStart, args);
    else if (newPos >= 1 && oldPos < 1)
        fireWindowEvent(EventScrollReachedEnd, args);
    // Tested again because handlers of the events above may have changed the table's parts in the
    // meantime.
    if (m_VScrollbar)
        m_VScrollbar->setScrollPosition(newPos);
}

bool STable::HandleTouchDown(const EventArgs& e)
{
    const auto& te = static_cast<const TouchEventArgs&>(e);
    // A new touch stops a running swing, so the content stays under the finger.
    m_InertiaActive = false;
    m_InertiaVelocity = m_InertiaAcceleration = 0;
    // Pending means that it is still open whether the touch is a tap or a drag. HandleTouchMove
    // decides it, and HandleTouchClick selects only while it is set.
    m_TouchPending = true;
    m_TouchDown = te.position;
    m_Travel = m_Speed = 0;
    m_LastY = te.position.d_y;
    m_SampleTime = 0;
    return true;
}

bool STable::HandleTouchMove(const EventArgs& e)
{
    const auto& te = static_cast<const TouchEventArgs&>(e);
    const float y = te.position.d_y;
    if (m_TouchPending) {
        const float moved = (y - m_TouchDown.d_y) / getPixelSize().d_height;
        // Comparing squares covers both directions: 0.0016 is 0.04 squared, so a drag begins at 4
        // percent of the table's height, or 20 pixels in a table 500 high. m_LastY is left alone
        // until then, so the first scroll step makes up for the whole distance.
        if (moved * moved < 0.0016f)
            return true;
    }
    if (!m_VScrollbar)
        return true;
    const float range = VertRange();
    if (range > 0) {
        const float old = m_VScrollbar->getScrollPosition();
        // The content follows the finger: 30 pixels down with a range of 300 lowers the position
        // by 0.1, towards the start.
        ScrollVertTo(old, old - (y - m_LastY) / range);
    }
    // Input is captured only when a drag begins, so a plain tap goes through without it.
    if (m_TouchPending && m_Container)
        m_Container->captureInput();
    m_TouchPending = false;
    // HandleTouchUp leaves this point at zero, so a move that comes without a new press takes its
    // own position as the starting point.
    if (m_TouchDown.d_y == 0)
        m_TouchDown = te.position;
    // The travel adds up distances without sign and serves the speed alone; the direction of a
    // swing comes from m_Displacement.
    m_Travel += std::fabs(y - m_LastY);
    m_LastY = y;
    m_Displacement = y - m_TouchDown.d_y;
    return true;
}

bool STable::HandleTouchClick(const EventArgs& e)
{
    if (!m_TouchPending)
        return true;
    // The event arrives const while onTouchClick takes a reference it may change, so it gets a
    // copy.
    TouchEventArgs args = static_cast<const TouchEventArgs&>(e);
    // A tap below the last line finds no line and so clears the selection, with its event.
    SetSelectedLine(GetLineAtPos(args.position));
    onTouchClick(args);
    return true;
}

bool STable::HandleTouchUp(const EventArgs& e)
{
    TouchEventArgs args = static_cast<const TouchEventArgs&>(e);
    // The speed is in pixels per second, as updateSelf measures it. A slower release ends the drag
    // without a swing.
    if (m_Speed >= m_Sensitivity) {
        m_InertiaVelocity = m_Speed * 0.5f;
        if (m_Displacement < 0)
            m_InertiaVelocity = -m_InertiaVelocity;
        // Braking equal and opposite to the starting velocity would stop the swing after one
        // second. A speed of 400 starts at 200, brakes by 200 per second and covers about 100
        // pixels.
        m_InertiaAcceleration = m_InertiaVelocity == 0 ? 0.0f : -m_InertiaVelocity;
        m_InertiaActive = true;
    }
    m_TouchDown = Vector2(0, 0);
    if (m_Container && m_Container->isCapturedByThis())
        m_Container->releaseInput();
    // The container received the release, so it is fired again from the table for those who listen
    // there.
    fireWindowEvent(EventTouchUp, args);
    return true;
}

void STable::updateSelf(float elapsed)
{
    Window::updateSelf(elapsed);
    const float t = elapsed;
    if (m_InertiaActive) {
        const float v = m_InertiaVelocity;
        const float a = m_InertiaAcceleration;
        // Distance under constant braking, v * t + a * t * t / 2: with v = 200, a = -200 and t =
        // 0.05 the step is 10 - 0.25 = 9.75 pixels.
        const float step = v * t + t * (a * t) * 0.5f;
        m_InertiaVelocity = v + a * t;
        // Braking opposes the motion, so equal signs mean that the velocity has run out or turned.
        // A step below one pixel ends the swing as well, before it becomes an endless creep.
        if (NonNegativeTrunc(v) == NonNegativeTrunc(a) || STruncToInt(step) == 0) {
            m_InertiaActive = false;
            m_InertiaVelocity = m_InertiaAcceleration = 0;
        } else if (m_VScrollbar) {
            const float range = VertRange();
            if (range > 0) {
                const float old = m_VScrollbar->getScrollPosition();
                // The same sign as in HandleTouchMove, so the swing goes on in the direction of
                // the drag.
                ScrollVertTo(old, old - step / range);
            }
        }
    }
    if (!m_TouchPending) {
        // The speed covers a short stretch of recent time: 60 pixels in 0.15 seconds give 400.
        // Starting again after 0.2 seconds lets a finger that rests before the release lose its
        // speed, so no swing follows.
        if (m_SampleTime > 0.2f)
            m_SampleTime = m_Travel = m_Speed = 0;
        m_SampleTime += t;
        m_Speed = m_SampleTime > 0 ? m_Travel / m_SampleTime : 0.0f;
    }
}

// ---- renderers -------------------------------------------------------------------------------

const char* const SFalTable::TypeName = "Theme/Table";

void SFalTable::render()
{
    // Nothing is drawn here. The table's renderer brings the container's size and place up to
    // date, and SFalTableContainer draws the lines.
    if (STable* table = dynamic_cast<STable*>(d_window))
        table->UpdateContent();
}

const char* const SFalTableContainer::TypeName = "Theme/TableContainer";

namespace {

// The highlight frame: corners at their own size, edges stretched between them, the background
// filling what the edges enclose. A missing image leaves its part out.
void DrawBrushFrame(const STable& table, GeometryBuffer& buffer, const Rect& r, const Rect* clip, float scale)
{
    // The numbers follow STable::BrushNames and have to stay in its order.
    const Image* bg = table.GetBrushImage(0);
    const Image* tl = table.GetBrushImage(1);
    const Image* tr = table.GetBrushImage(2);
    const Image* bl = table.GetBrushImage(3);
    const Image* br = table.GetBrushImage(4);
    const Image* l = table.GetBrushImage(5);
    const Image* rt = table.GetBrushImage(6);
    const Image* t = table.GetBrushImage(7);
    const Image* b = table.GetBrushImage(8);
    auto w = [](const Image* i) { return i ? i->getWidth() : 0.0f; };
    auto h = [](const Image* i) { return i ? i->getHeight() : 0.0f; };
    const ColourRect& c = table.GetSelectedColor();
    auto draw = [&](const Image* i, float x0, float y0, float x1, float y1) {
        // In a line smaller than its corners the space between them is empty or inverted, and such
        // a part is left out.
        if (i && x1 > x0 && y1 > y0)
            i->draw(buffer, Rect(x0, y0, x1, y1), clip, scale, c, TopLeftToBottomRight, 0);
    };
    const float leftW = std::max(w(l), std::max(w(tl), w(bl)));
    const float rightW = std::max(w(rt), std::max(w(tr), w(br)));
    const float topH = std::max(h(t), std::max(h(tl), h(tr)));
    const float bottomH = std::max(h(b), std::max(h(bl), h(br)));
    draw(bg, r.d_left + leftW, r.d_top + topH, r.d_right - rightW, r.d_bottom - bottomH);
    draw(tl, r.d_left, r.d_top, r.d_left + w(tl), r.d_top + h(tl));
    draw(tr, r.d_right - w(tr), r.d_top, r.d_right, r.d_top + h(tr));
    draw(bl, r.d_left, r.d_bottom - h(bl), r.d_left + w(bl), r.d_bottom);
    draw(br, r.d_right - w(br), r.d_bottom - h(br), r.d_right, r.d_bottom);
    // The edges stretch along the line between the corners but keep their own thickness across it.
    draw(t, r.d_left + w(tl), r.d_top, r.d_right - w(tr), r.d_top + h(t));
    draw(b, r.d_left + w(bl), r.d_bottom - h(b), r.d_right - w(br), r.d_bottom);
    draw(l, r.d_left, r.d_top + h(tl), r.d_left + w(l), r.d_bottom - h(bl));
    draw(rt, r.d_right - w(rt), r.d_top + h(tr), r.d_right, r.d_bottom - h(br));
}

}  // namespace

void SFalTableContainer::render()
{
    // The lines belong to the parent, so this renderer draws only in a window placed directly
    // inside an STable.
    STable* table = d_window ? dynamic_cast<STable*>(d_window->getParent()) : nullptr;
    GeometryBuffer* buffer = d_window ? d_window->getGeometryBuffer() : nullptr;
    if (!table || !buffer)
        return;
    // The container may be drawn without its table having been drawn first, so the layout is
    // brought up to date here too, before positions are read.
    table->UpdateContent();
    table->UpdateBrushImages();
    const float scale = table->getEffectiveScale();
    const int glyphType = table->getGlyphType();
    const float totalW = table->GetTotalItemsWidth();
    const Image* sep = table->IsDrawHorzLine() ? PropertyHelper::stringToImage(table->GetHorzLineImage()) : nullptr;
    const float sepH = sep ? sep->getHeight() : 0.0f;
    // The table's area in the container's pixels.
    const float visTop = -d_window->getAbsoluteYPosition();
    // The container's offset is negative when scrolled, so its negation is the top of the visible
    // part: at y = -150 in a table 200 high, 150 to 350 can be seen.
    const float visBottom = visTop + table->getPixelSize().d_height;
    const float visLeft = -d_window->getAbsoluteXPosition();
    const float visRight = visLeft + table->getPixelSize().d_width;
    const bool front = table->IsFrontBrush() != 0;
    const uint count = table->GetLineCount();
    const uint columns = table->GetColCount();

    uint first = 0;
    float y = 0;
    if (!table->IsAutoResize()) {
        // Lines of one height: start at the first visible one without walking those above.
        const float pitch = table->GetLineAbsHeight() + sepH;
        if (pitch > 0 && visTop > 0) {
            const float skip = std::floor(visTop / pitch);
            // The comparison is made in float before the conversion, because a value too large for
            // uint has no defined result there.
            first = skip >= float(count) ? count : uint(skip);
            y = float(first) * pitch;
        }
    }
    // Lines are stacked downwards, so the first one at or below the visible bottom ends the work.
    for (uint i = first; i < count && y < visBottom; ++i) {
        STableLine* line = table->GetLineAtIdx(i);
        const float h = table->CalcLineHeight(line);
        // Written as a negation so that NaN is caught along with zero and negative heights. The
        // separator's space is still added, in step with the height UpdateContent gave the
        // container.
        if (!(h > 0)) {
            y += sepH;
            continue;
        }
        // With automatic heights the walk starts at the first line, and those above the view only
        // add their height to y.
        if (y + h > visTop) {
            const Rect lineRect(0, y, totalW, y + h);
            const bool highlight = line->IsSelected() || (line->IsHovered() && line->CanBeHover());
            // The frame goes either under the items here or over them after the cell loop, as the
            // front brush setting says.
            if (highlight && !front)
                DrawBrushFrame(*table, *buffer, lineRect, nullptr, scale);
            float x = 0;
            for (uint c = 0; c < columns; ++c) {
                const float w = table->GetColAbsWidth(c);
                const Rect cell(x, y, x + w, y + h);
                // x moves on before the visibility test, so a skipped column still takes up its
                // width.
                x += w;
                if (cell.d_right <= visLeft || cell.d_left >= visRight)
                    continue;
                // The cell serves both as the place and as the clip, so long content does not
                // spill into the next column. A cell without an item stays empty.
                if (STableItem* item = line->GetItem(c))
                    item->Draw(*buffer, cell, &cell, table->GetItemColor(), scale, glyphType);
            }
            if (highlight && front)
                DrawBrushFrame(*table, *buffer, lineRect, nullptr, scale);
        }
        // No separator follows the last line, which matches the n - 1 counted in UpdateContent.
        if (sep && i + 1 < count)
            sep->draw(*buffer, Rect(0, y + h, totalW, y + h + sepH), nullptr, scale, kWhite, TopLeftToBottomRight, 0);
        y += h + sepH;
    }
}

}  // namespace ZGUI
