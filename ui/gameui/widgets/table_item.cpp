// Table items, lines and their makers.
#include "ui/gameui/widgets/table_item.h"

#include <cstring>
#include <vector>

#include "system/codepage.h"
#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/layout_render.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/property_helper.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/script_module.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"

namespace ZGUI {

namespace {

// Builds the cells and lines a table draws, and carries them from a script's maker call to the
// screen. A maker creates an item, a line stores it by column and passes it the owner window, and
// later text or image changes invalidate that window so the cell is drawn again. Text items parse
// and lay out lazily, in Draw or GetItemHeight, and keep the result until text, colours, glyph
// type, font or cell width change it. Rich text goes through its own layout and one shared render,
// while window items only position a window that draws itself. Lines delete the items they still
// hold.
String FromCodePage(const char* text)
{
    return String(reinterpret_cast<const utf8*>(String::ansiToUtf8(text)));
}

// One parser serves the text items; it is built on first use. Each item keeps its parse result in
// its own m_Rendered, so the next parse does not disturb it.
BasicRenderedStringParser& SharedTableParser()
{
    static BasicRenderedStringParser parser;
    return parser;
}

// The script module forgets what it handed out for the dying object.
template <class T>
void ForgetInScripts(const T* object)
{
    // Items and lines can be destroyed while the System is already gone or has no script module;
    // there is nothing to notify then.
    System* sys = System::getSingletonPtr();
    if (ScriptModule* scripts = sys ? sys->getScriptingModule() : nullptr) scripts->notifyItemDestroyed(object);
}

// The caller owns the result. The formatter goes on reading the string it was given, so that
// string must outlive it: STableTextItemBase passes its member m_Rendered, declared before
// m_Formatter and therefore destroyed after it. An unknown format falls back to left aligned.
FormattedRenderedString* MakeFormatter(int format, const RenderedString& rs)
{
    switch (format) {
    case 1:
        return new RightAlignedRenderedString(rs);
    case 2:
        return new CentredRenderedString(rs);
    case 3:
        return new JustifiedRenderedString(rs);
    case 4:
        return new RenderedStringWordWrapper<LeftAlignedRenderedString>(rs);
    case 5:
        return new RenderedStringWordWrapper<RightAlignedRenderedString>(rs);
    case 6:
        return new RenderedStringWordWrapper<CentredRenderedString>(rs);
    case 7:
        return new RenderedStringWordWrapper<JustifiedRenderedString>(rs);
    default:
        return new LeftAlignedRenderedString(rs);
    }
}

}  // namespace

// ---- STableItem ------------------------------------------------------------------------------

STableItem::~STableItem() { ForgetInScripts(this); }

bool STableItem::operator<(const STableItem& other) const
{
    // String's operator< and compare(String) order by hash, which is no strict weak order;
    // the ranged compare walks the code points.
    const int byText = m_Text.compare(0, String::npos, other.m_Text, 0, String::npos);
    // The order is textual, not numeric: "10" comes before "9" because '1' is the lower code
    // point.
    if (byText != 0)
        return byText < 0;
    // Items with equal text, such as two image items that have none, are ordered by image name.
    // When both are equal, neither is less than the other.
    return m_Image.compare(0, String::npos, other.m_Image, 0, String::npos) < 0;
}

void STableItem::InvalidateOwner() const
{
    if (m_Owner)
        m_Owner->invalidate();
}

void STableItem::SetAnsiText(const char* text)
{
    // Null leaves the earlier text in place; an empty string is what clears it.
    if (!text)
        return;
    m_Text = FromCodePage(text);
    InvalidateOwner();
}

void STableItem::SetImage(const String& image)
{
    m_Image = image;
    InvalidateOwner();
}

// No redraw is requested, since none of the items draws its tooltip in the cell.
void STableItem::SetToolTip(const char* text)
{
    if (text)
        m_ToolTip = FromCodePage(text);
}

uint STableItem::GetMemoryUsage() const
{
    // sizeof(*this) is the size of STableItem here even when called for a derived item, so each
    // override adds the difference to its own size.
    return uint(m_Text.getMemoryUsage() + m_Image.getMemoryUsage() + m_ToolTip.getMemoryUsage() + sizeof(*this));
}

// ---- text item -------------------------------------------------------------------------------

STableTextItemBase::STableTextItemBase(int horzFormat, int vertFormat)
    : m_HorzFormat(horzFormat), m_VertFormat(vertFormat), m_AppliedFormat(horzFormat)
{
}

STableTextItemBase::~STableTextItemBase() = default;

// The result can differ between calls: an item without its own font follows the window that owns
// it, and gets the default font while it is in no table.
const Font* STableTextItemBase::GetFont() const
{
    if (m_Font)
        return m_Font;
    if (m_Owner)
        return m_Owner->getFont(true);
    System* sys = System::getSingletonPtr();
    return sys ? sys->getDefaultFont() : nullptr;
}

// The formatted text may hold a font destroyed since: it is laid out again from fonts that exist.
void STableTextItemBase::ForgetDestroyedFont()
{
    if (FontManager::forgetIfDestroyed(m_FontGeneration, m_Font))
        m_Formatted = false;
}

void STableTextItemBase::SetTextColor(const ColourRect& colours)
{
    m_TextColours = colours;
    // The colours are parsed into the rendered string, so a change needs a new parse and not just
    // another draw.
    m_Formatted = false;
}

void STableTextItemBase::SetTextColor(const String& colours)
{
    SetTextColor(PropertyHelper::stringToColourRect(colours));
}

void STableTextItemBase::SetAnsiText(const char* text)
{
    // Checked here as well as in the base, so that an ignored null does not throw away a valid
    // layout.
    if (!text)
        return;
    STableItem::SetAnsiText(text);
    m_Formatted = false;
}

// Clears the text only; colours, font size, formats, tooltip and id stay for the next text.
void STableTextItemBase::Reset()
{
    m_Text = String();
    m_Formatted = false;
    InvalidateOwner();
}

// Parses the text and lays it out for the area. Without a font it returns false and leaves the
// previous state untouched, so a later call tries again.
bool STableTextItemBase::Format(const Size& area)
{
    const Font* font = GetFont();
    if (!font)
        return false;
    m_Rendered = SharedTableParser().parse(m_Text, font, m_FontSize, m_GlyphType, &m_TextColours);
    // The formatter object is kept between texts and replaced only when the horizontal format
    // differs from the one it was made for.
    if (!m_Formatter || m_HorzFormat != m_AppliedFormat) {
        m_Formatter.reset(MakeFormatter(m_HorzFormat, m_Rendered));
        m_AppliedFormat = m_HorzFormat;
    }
    // The parse made a new string: the formatter must read that one.
    m_Formatter->setRenderedString(m_Rendered);
    m_Formatter->format(area);
    // Only the width is remembered, because the layout depends on it; Draw works out the vertical
    // position from the cell's height each time.
    m_FormatWidth = area.d_width;
    m_Formatted = true;
    return true;
}

void STableTextItemBase::Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect& colours,
                              float scale, int glyphType)
{
    // Must come before GetFont, which would otherwise return m_Font even after that font was
    // destroyed.
    ForgetDestroyedFont();
    if (!GetFont())
        return;
    if (glyphType != m_GlyphType) {
        m_GlyphType = glyphType;
        m_Formatted = false;
    }
    // A cell of another width (a column resized) lays the text out again.
    if ((!m_Formatted || !m_Formatter || m_FormatWidth != rect.getWidth()) && !Format(rect.getSize()))
        return;
    // With a cell from 100 to 140 and text 16 high, y is 100 for top, 100 + 24 / 2 = 112 for
    // centred and 124 for bottom. Text taller than the cell gives a negative difference and starts
    // above it when centred or bottom aligned.
    const float textHeight = m_Formatter->getVerticalExtent();
    float y = rect.d_top;
    if (m_VertFormat == 2)
        y += rect.getHeight() - textHeight;
    else if (m_VertFormat == 1)
        y += (rect.getHeight() - textHeight) / 2;
    // The formatter aligns within the full cell width, so shifting the origin by 4 keeps left text
    // off the left edge and right text off the right edge. Centred and justified text is not
    // shifted.
    float x = rect.d_left;
    if (m_HorzFormat == 0 || m_HorzFormat == 4)
        x += 4;
    else if (m_HorzFormat == 1 || m_HorzFormat == 5)
        x -= 4;
    m_Formatter->draw(buffer, Point(x, y), &colours, clip, scale, m_ShowUnderLine == 1, false);
}

// Lays the text out with height 0, as only the width matters for the extent. A Draw with the same
// width then reuses this layout.
float STableTextItemBase::GetItemHeight(float width)
{
    ForgetDestroyedFont();
    if (!m_Formatted && !Format(Size(width, 0)))
        return 0;
    return m_Formatter ? m_Formatter->getVerticalExtent() : 0;
}

uint STableTextItemBase::GetMemoryUsage() const
{
    uint bytes = STableItem::GetMemoryUsage() + uint(sizeof(*this) - sizeof(STableItem));
    return m_Formatter ? bytes + m_Formatter->getMemoryUsage() : bytes;
}

// ---- image item ------------------------------------------------------------------------------

void STableImageItem::SetSize(float width, float height)
{
    m_Width = width;
    m_Height = height;
    InvalidateOwner();
}

void STableImageItem::SetDisble(bool disabled)
{
    m_Disabled = disabled ? 1u : 0u;
    InvalidateOwner();
}

void STableImageItem::Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect& colours,
                           float scale, int)
{
    // The name is looked up at each draw, so a name without an image draws nothing and the item
    // keeps no image pointer.
    const Image* image = PropertyHelper::stringToImage(m_Image);
    if (!image)
        return;
    const float w = m_Width > 0 ? m_Width : image->getWidth();
    const float h = m_Height > 0 ? m_Height : image->getHeight();
    // A 32 by 32 image in a 100 by 40 cell at (10, 0) lands at x = 10 + 68 / 2 = 44 and y = 4. An
    // image larger than the cell sticks out equally on both sides and is held back only by clip.
    const float x = rect.d_left + (rect.getWidth() - w) / 2;
    const float y = rect.d_top + (rect.getHeight() - h) / 2;
    image->draw(buffer, Rect(x, y, x + w, y + h), clip, scale, colours, TopLeftToBottomRight, int(m_Disabled));
}

uint STableImageItem::GetMemoryUsage() const
{
    return STableItem::GetMemoryUsage() + uint(sizeof(*this) - sizeof(STableItem));
}

// ---- rich-text item --------------------------------------------------------------------------

STableLayoutItem::STableLayoutItem() : m_Layout(SCreateLayout(&SLayoutRender::Instance())) {}

STableLayoutItem::~STableLayoutItem() = default;

// Without a layout the text is not even stored, so m_Text and the layout's content change
// together.
void STableLayoutItem::SetAnsiText(const char* text)
{
    if (!text || !m_Layout)
        return;
    STableItem::SetAnsiText(text);
    // ConvertLineBreaks works on a writable buffer, so the caller's constant text is copied, with
    // the + 1 keeping its terminating zero.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    m_Layout->ConvertLineBreaks(copy.data());
    m_Layout->SetLayoutText(copy.data());
    m_Layout->Update();
}

void STableLayoutItem::Reset()
{
    m_Text = String();
    if (m_Layout)
        m_Layout->SetLayoutText("");
    InvalidateOwner();
}

void STableLayoutItem::Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect&,
                            float scale, int)
{
    if (!m_Layout)
        return;
    // The layout takes position and size rather than edges: a clip from (10, 20) to (110, 70)
    // becomes {10, 20, 100, 50}. A rectangle is set without a clip too, so that the one from an
    // earlier draw does not stay in force.
    if (clip)
        m_Layout->SetClipRect(SLORect{int(clip->d_left), int(clip->d_top), int(clip->getWidth()),
                                      int(clip->getHeight())});
    else
        m_Layout->SetClipRect(SLORect{0, 0, 1024, 100000});
    const int h = m_Layout->GetContentRect(true).h;
    SLayoutRender& render = SLayoutRender::Instance();
    // The render is shared by the layout items, so each draw points it at its own buffer first and
    // clears it afterwards; no pointer to the buffer is left behind.
    render.SetTargetBuffer(&buffer);
    m_Layout->Draw(int(rect.d_left), int(rect.d_top + (rect.getHeight() - float(h)) / 2), 0, scale, 1.0f);
    render.SetTargetBuffer(nullptr);
}

float STableLayoutItem::GetItemHeight(float)
{
    return m_Layout ? float(m_Layout->GetContentRect(true).h) : 0.0f;
}

uint STableLayoutItem::GetMemoryUsage() const
{
    uint bytes = STableItem::GetMemoryUsage() + uint(sizeof(*this) - sizeof(STableItem));
    return m_Layout ? bytes + m_Layout->GetMemBytes() : bytes;
}

// ---- window item -----------------------------------------------------------------------------

STableWindowItem::STableWindowItem(const String& windowName, int destroyWindow)
    : m_WndName(windowName), m_Destroy(destroyWindow)
{
}

// The window is looked up again because it may have been destroyed since the item was made.
// Without the destroy flag it survives the item, detached from its parent and hidden.
STableWindowItem::~STableWindowItem()
{
    Window* w = FindWindow();
    if (!w)
        return;
    if (m_Destroy) {
        WindowManager::getSingleton().destroyWindow(w);
        return;
    }
    if (Window* parent = w->getParent())
        parent->removeChildWindow(w);
    w->hide();
}

Window* STableWindowItem::FindWindow() const
{
    // The manager may already be gone when items die late, and getWindow is asked only for a name
    // known to exist.
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm || m_WndName.empty() || !wm->isWindowPresent(m_WndName))
        return nullptr;
    return wm->getWindow(m_WndName);
}

// Null only clears the stored owner: the window keeps its parent until the item gets another owner
// or is destroyed.
void STableWindowItem::SetOwnerWindow(Window* owner)
{
    m_Owner = owner;
    if (!owner)
        return;
    Window* w = FindWindow();
    if (!w) {
        if (!m_WndName.empty())
            SUiLog(kLogToolkit, "STableWindowItem::SetOwnerWindow: pWnd is null. ");
        return;
    }
    // A window cannot become its own child, and one already under this owner is not added again.
    if (w != owner && w->getParent() != owner)
        owner->addChildWindow(w);
    w->show();
}

// Draws nothing itself: it moves the window to the middle of the cell, as pixel offsets with no
// relative part, and the window is drawn as a child of its parent.
void STableWindowItem::Draw(GeometryBuffer&, const Rect& rect, const Rect*, const ColourRect&, float, int)
{
    Window* w = FindWindow();
    if (!w) {
        if (!m_WndName.empty())
            SUiLog(kLogToolkit, "STableWindowItem::Draw: pWnd is null. ");
        return;
    }
    const Size& size = w->getPixelSize();
    const UVector2 pos(UDim(0, rect.d_left + (rect.getWidth() - size.d_width) / 2),
                       UDim(0, rect.d_top + (rect.getHeight() - size.d_height) / 2));
    // Skipped when the window is already in place, so that repeated draws do not keep moving it.
    if (!(w->getPosition() == pos))
        w->setPosition(pos);
}

float STableWindowItem::GetItemHeight(float)
{
    Window* w = FindWindow();
    return w ? w->getPixelSize().d_height : 0.0f;
}

uint STableWindowItem::GetMemoryUsage() const
{
    return STableItem::GetMemoryUsage() + uint(sizeof(*this) - sizeof(STableItem)) + uint(m_WndName.getMemoryUsage());
}

// ---- line ------------------------------------------------------------------------------------

STableLine::STableLine() = default;

STableLine::~STableLine()
{
    for (auto& entry : m_Items)
        delete entry.second;
    ForgetInScripts(this);
}

// The previous item is read before the map changes, and passes to the caller, who must delete it
// or use it elsewhere. If column 2 holds A, storing B returns A without an owner. Storing B again
// returns null, so the caller cannot delete an item the line still holds. A null item empties the
// column and returns B.
STableItem* STableLine::SetItem(STableItem* item, uint column)
{
    STableItem* previous = GetItem(column);
    if (item)
        m_Items[column] = item;
    else
        m_Items.erase(column);
    m_ContentHeightValid = false;
    if (item)
        item->SetOwnerWindow(m_Owner);
    if (previous && previous != item)
        previous->SetOwnerWindow(nullptr);
    return previous == item ? nullptr : previous;
}

STableItem* STableLine::GetItem(uint column) const
{
    auto it = m_Items.find(column);
    return it == m_Items.end() ? nullptr : it->second;
}

void STableLine::DestroyItem(uint column)
{
    auto it = m_Items.find(column);
    if (it == m_Items.end())
        return;
    STableItem* item = it->second;
    // Erased before the delete, so the line no longer holds the item while its destructor runs,
    // which may destroy a window.
    m_Items.erase(it);
    delete item;
    m_ContentHeightValid = false;
}

void STableLine::ResetItems()
{
    for (auto& entry : m_Items)
        entry.second->Reset();
    // Emptied cells can be lower than before, so the cached height has to be measured again.
    m_ContentHeightValid = false;
}

void STableLine::SetOwnerWindow(Window* owner)
{
    m_Owner = owner;
    for (auto& entry : m_Items)
        entry.second->SetOwnerWindow(owner);
}

void STableLine::SetLineTooltipText(const char* text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    if (n >= TooltipCapacity) {
        // One byte is reserved for the terminating zero, so a text of exactly 2048 bytes is
        // already cut.
        n = TooltipCapacity - 1;
        // Drop the bytes of a character that the cut split; a multi-byte character has at most 4.
        System* sys = System::getSingletonPtr();
        const char* cp = sys ? sys->d_codePage.c_str() : "";
        std::vector<uint16_t> units(2 * n + 2);
        const int room = int(units.size() * sizeof(uint16_t));
        size_t tried = 0;
        // A cut in the middle of a character makes the conversion fail, and bytes are dropped
        // until it succeeds. With only 3-byte characters, 2047 = 682 * 3 + 1, so one byte goes and
        // 2046 remain. The converted units are not used. An empty code page name skips the test.
        while (*cp && n > 0 && tried < 4 && SConvertToUTF16LE(text, int(n), units.data(), room, cp) < 0) {
            --n;
            ++tried;
        }
        // A split character leaves at most three bytes to drop. Four failures mean the text is
        // invalid for another reason, so the plain cut at 2047 is used.
        if (tried == 4 || n == 0)
            n = TooltipCapacity - 1;
    }
    std::memcpy(m_TooltipText, text, n);
    m_TooltipText[n] = '\0';
    m_HasTooltip = true;
}

uint STableLine::GetTotalSize() const
{
    // Already includes the tooltip buffer, which is part of the line; the map's own nodes are not
    // counted.
    uint bytes = uint(sizeof(*this));
    for (const auto& entry : m_Items)
        bytes += entry.second->GetMemoryUsage();
    return bytes;
}

// ---- makers ----------------------------------------------------------------------------------

STableTextItemBase* CreateTableTextItemBase(const char* text, int horzFormat, int vertFormat)
{
    // Tested before the allocation, so a null text creates no item.
    if (!text)
        return nullptr;
    auto* item = new STableTextItemBase(horzFormat, vertFormat);
    item->SetAnsiText(text);
    return item;
}

STableTextItem* CreateTableTextItem(const char* text)
{
    if (!text)
        return nullptr;
    auto* item = new STableTextItem();
    item->SetAnsiText(text);
    return item;
}

STableImageItem* CreateTableImageItem(const char* image)
{
    auto* item = new STableImageItem();
    // The image name is taken as UTF-8, unlike item text, which is converted from the UI code
    // page. A null name gives an item that draws nothing until SetImage.
    if (image)
        item->SetImage(String(reinterpret_cast<const utf8*>(image)));
    return item;
}

STableLayoutItem* CreateTableLayoutItem() { return new STableLayoutItem(); }

STableWindowItem* CreateTableWindowItem(const char* windowName, int destroyWindow)
{
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!windowName || !wm)
        return nullptr;
    const String name(reinterpret_cast<const utf8*>(windowName));
    if (!wm->isWindowPresent(name))
        return nullptr;
    return new STableWindowItem(name, destroyWindow);
}

// Only the window's name is kept, not the pointer, so the item finds the window through the
// manager like one made by name.
STableWindowItem* CreateTableWindowItem(Window* window, int destroyWindow)
{
    return window ? new STableWindowItem(window->getName(), destroyWindow) : nullptr;
}

}  // namespace ZGUI
