// The centre-aligned list box row.
#include "ui/gameui/widgets/center_aligned_text_item.h"

#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/property_helper.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/system.h"
#include "zgui/window.h"

namespace ZGUI {

namespace {

// Draws a list row's text centred, keeping the work between frames in three stages: the text is
// parsed into a rendered string, the string is laid out for a target size, and the layout is
// drawn. Two flags record which stages are still valid. Changing the text, the colours, the glyph
// type or the fonts clears both, and the next measure or draw redoes what is missing. The cached
// fields are mutable because measuring and drawing are const. The parser is one static object
// shared by the rows.
BasicRenderedStringParser& SharedParser()
{
    static BasicRenderedStringParser parser;
    return parser;
}

}  // namespace

SCenterAlignedTextItem::SCenterAlignedTextItem(const char* text, uint item_id, void* item_data, bool disabled,
                                               bool auto_delete)
    : ListboxItem(text, item_id, item_data, disabled, auto_delete)
{
}

SCenterAlignedTextItem* SCreateCenterAlignedTextItem(const char* text, uint item_id, void* item_data, int disabled,
                                                     int auto_delete)
{
    return new SCenterAlignedTextItem(text, item_id, item_data, disabled == 1, auto_delete == 1);
}

void SCenterAlignedTextItem::SetTextColours(const String& colours)
{
    // The colours go into the parse itself, so a new layout alone would still show the old ones.
    m_TextColours = PropertyHelper::stringToColourRect(colours);
    m_Parsed = m_Formatted = false;
}

void SCenterAlignedTextItem::setAnsiText(const char* text)
{
    ListboxItem::setAnsiText(text);
    m_Parsed = m_Formatted = false;
}

const Font* SCenterAlignedTextItem::ItemFont() const
{
    // The row's own font wins, then the owning list's, then the system default. Null is possible,
    // so callers test for it before parsing.
    if (m_Font)
        return m_Font;
    if (d_owner)
        return d_owner->getFont(true);
    System* sys = System::getSingletonPtr();
    return sys ? sys->getDefaultFont() : nullptr;
}

// The parsed text may hold a font destroyed since: it is parsed again from fonts that exist.
void SCenterAlignedTextItem::ForgetDestroyedFont() const
{
    if (FontManager::forgetIfDestroyed(m_FontGeneration, m_Font))
        m_Parsed = m_Formatted = false;
}

void SCenterAlignedTextItem::Parse() const
{
    m_Rendered = SharedParser().parse(d_itemText, ItemFont(), m_FontSize, m_GlyphType, &m_TextColours);
    // The centred layout is built over the fresh m_Rendered and has no lines placed yet, hence
    // m_Formatted goes false until draw formats it.
    m_Centred.reset(new CentredRenderedString(m_Rendered));
    m_Parsed = true;
    m_Formatted = false;
}

Size SCenterAlignedTextItem::getPixelSize() const
{
    ForgetDestroyedFont();
    if (!ItemFont())
        return Size(0, 0);
    if (!m_Parsed)
        Parse();
    Size size(0, 0);
    for (size_t i = 0; i < m_Rendered.getLineCount(); ++i) {
        Size line = m_Rendered.getPixelSize(i);
        if (line.d_width > size.d_width)
            size.d_width = line.d_width;
        // Two lines of 80x20 and 60x20 give 80 wide and 22 + 22 = 44 high.
        size.d_height += line.d_height + 2;
    }
    return size;
}

void SCenterAlignedTextItem::draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper,
                                  float scale, int glyphType) const
{
    if (d_selected && d_selectBrush) {
        // The brush keeps its own height and is centred in the row: a 20 pixel brush in a 30 pixel
        // row starts 5 pixels down.
        float h = d_selectBrush->getHeight();
        float top = targetRect.d_top + (targetRect.getHeight() - h) / 2;
        d_selectBrush->draw(buffer, Rect(targetRect.d_left, top, targetRect.d_right, top + h), clipper, scale,
                            getModulateAlphaColourRect(d_selectCols, alpha), TopLeftToBottomRight, 0);
    }
    // This must come before Parse, which reads m_GlyphType.
    if (glyphType != m_GlyphType) {
        m_GlyphType = glyphType;
        m_Parsed = m_Formatted = false;
    }
    ForgetDestroyedFont();
    if (!ItemFont())
        return;
    if (!m_Parsed)
        Parse();
    if (!m_Formatted) {
        m_Centred->format(targetRect.getSize());
        m_Formatted = true;
    }
    // White leaves the parsed colours as they are, so only the alpha fades the text.
    ColourRect white = getModulateAlphaColourRect(ColourRect(colour(1.0f, 1.0f, 1.0f, 1.0f)), alpha);
    m_Centred->draw(buffer, targetRect.getPosition(), &white, clipper, scale, false, false);
}

}  // namespace ZGUI
