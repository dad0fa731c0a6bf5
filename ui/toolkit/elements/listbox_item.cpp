// List rows: text, selection tint and brush; the text row's parse, measure and draw.
#include "zgui/elements/listbox_item.h"

#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/property_helper.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/script_module.h"
#include "zgui/system.h"
#include "zgui/window.h"

namespace ZGUI {

namespace {
// The parser is a function-local static, built on the first call and then shared by the text rows,
// so parsing a row does not construct a new one.
BasicRenderedStringParser& listboxTextParser() {
    static BasicRenderedStringParser parser;
    return parser;
}
}  // namespace

const colour ListboxItem::DefaultSelectionColour(0xFFFFFFFFu);
const colour ListboxTextItem::DefaultTextColour(0xFFFFFFFFu);

ListboxItem::ListboxItem(const char* text, uint item_id, void* item_data, bool disabled, bool auto_delete)
    : d_itemID(item_id),
      d_itemData(item_data),
      d_selected(false),
      d_disabled(disabled),
      d_autoDelete(auto_delete),
      d_owner(nullptr),
      d_selectCols(DefaultSelectionColour),
      d_selectBrush(nullptr) {
    // The qualified call bypasses virtual dispatch, which could not reach a derived override from
    // this constructor anyway. Null text leaves d_itemText empty.
    ListboxItem::setAnsiText(text);
}

ListboxItem::~ListboxItem() {
    // The System may already be gone when a row dies, so both pointers are checked. Script code is
    // told last of all: the derived part of the row is already destroyed here, and virtual calls
    // through the pointer reach ListboxItem's own versions.
    System* sys = System::getSingletonPtr();
    if (ScriptModule* scripts = sys ? sys->getScriptingModule() : nullptr) scripts->notifyItemDestroyed(this);
}

void ListboxItem::setAnsiText(const char* text) {
    // Null means no change rather than empty text; pass "" to clear the row.
    if (!text) return;
    d_itemText = String(String::ansiToUtf8(text));
}

void ListboxItem::setSelectionColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right) {
    d_selectCols = ColourRect(top_left, top_right, bottom_left, bottom_right);
}

void ListboxItem::setSelectionBrushImage(const String& imageset, const String& image) {
    setSelectionBrushImage(ImagesetManager::getSingleton().get(imageset).getImage(image));
}

ColourRect ListboxItem::getModulateAlphaColourRect(const ColourRect& cols, float alpha) {
    // Works on a copy because draw passes the stored selection colours on each call; fading those
    // in place would compound the alpha from frame to frame.
    ColourRect out(cols);
    out.modulateAlpha(alpha);
    return out;
}

// ---- text row ------------------------------------------------------------------------------------

ListboxTextItem::ListboxTextItem(const char* text, uint item_id, void* item_data, bool disabled, bool auto_delete)
    : ListboxItem(text, item_id, item_data, disabled, auto_delete),
      d_textCols(DefaultTextColour),
      d_font(nullptr),
      d_fontSize(10),
      d_renderedStringValid(false),
      d_renderedGlyphType(0) {}

void ListboxTextItem::setAnsiText(const char* text) {
    ListboxItem::setAnsiText(text);
    d_renderedStringValid = false;
}

// A destroyed font is let go of, as though the row had named none, and the text is parsed again:
// its parts may have been measured with that font.
void ListboxTextItem::forgetDestroyedFont() const {
    if (FontManager::forgetIfDestroyed(d_fontGeneration, d_font)) d_renderedStringValid = false;
}

// Looks for a font in order: the row's own, the owner's, then the system default. A row with an
// owner returns the owner's answer as it is, even null, so callers must check the result. The call
// can also clear d_renderedStringValid, so ask for the font before testing that flag.
Font* ListboxTextItem::getFont() const {
    forgetDestroyedFont();
    if (d_font) return d_font;
    if (d_owner) return d_owner->getFont(true);
    System* sys = System::getSingletonPtr();
    return sys ? sys->getDefaultFont() : nullptr;
}

void ListboxTextItem::setFont(Font* font) {
    d_font = font;
    // The generation is stored together with the pointer, since forgetDestroyedFont hands both to
    // FontManager to find out whether the font still exists. Null is accepted and puts the row
    // back on the owner's or default font.
    d_fontGeneration = Font::getGeneration();
    d_renderedStringValid = false;
}

void ListboxTextItem::setFont(const String& font_name) { setFont(&FontManager::getSingleton().get(font_name)); }

void ListboxTextItem::setTextColours(const ColourRect& cols) {
    d_textCols = cols;
    // The colours are handed to the parser, so text parsed earlier still carries the old ones
    // until it is parsed again.
    d_renderedStringValid = false;
}

void ListboxTextItem::setTextColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right) {
    setTextColours(ColourRect(top_left, top_right, bottom_left, bottom_right));
}

void ListboxTextItem::setTextColoursByString(const String& text) {
    setTextColours(PropertyHelper::stringToColourRect(text));
}

void ListboxTextItem::parseTextString() const {
    d_renderedString = listboxTextParser().parse(d_itemText, getFont(), d_fontSize, d_renderedGlyphType, &d_textCols);
    d_renderedStringValid = true;
}

// Width is that of the widest line and height is the sum of the lines plus 2 pixels for each.
// Lines of 50x14 and 80x14 give 80x32. Without a font the size is zero. Parsing uses the glyph
// type of the last draw.
Size ListboxTextItem::getPixelSize() const {
    if (!getFont()) return Size(0, 0);
    if (!d_renderedStringValid) parseTextString();
    Size size(0, 0);
    for (size_t i = 0; i < d_renderedString.getLineCount(); ++i) {
        const Size line = d_renderedString.getPixelSize(i);
        size.d_height += line.d_height + 2;
        if (line.d_width > size.d_width) size.d_width = line.d_width;
    }
    return size;
}

void ListboxTextItem::draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper,
                           float scale, int glyphType) const {
    // The brush is never clipped, even where the text is.
    if (d_selected && d_selectBrush) {
        const float w = d_selectBrush->getWidth();
        const float h = d_selectBrush->getHeight();
        // Centres the brush on the row, then shifts it 5 pixels left. With a row starting at 100,
        // 60 wide, and a brush 20 wide, left is 100 + 30 - 10 - 5 = 115.
        const float left = targetRect.d_left + targetRect.getWidth() * 0.5f - w * 0.5f - 5;
        const float top = targetRect.d_top + targetRect.getHeight() * 0.5f - h * 0.5f;
        d_selectBrush->draw(buffer, Rect(left, top, left + w, top + h), nullptr, scale,
                            getModulateAlphaColourRect(d_selectCols, alpha), TopLeftToBottomRight, 0);
    }
    const Font* font = getFont();
    // Without a font the text is skipped, but a selected row has already drawn its brush.
    if (!font) return;
    // Half of the spare line spacing goes above the text: a spacing of 20 and a font height of 16
    // start the pen 2 pixels down.
    Vector2 pen(targetRect.d_left, targetRect.d_top + (font->getLineSpacing(d_fontSize, glyphType, 1.0f) -
                                                       font->getFontHeight(d_fontSize, glyphType, 1.0f)) *
                                                          0.5f);
    // The parsed text belongs to one glyph type, so a change of type forces a new parse even when
    // the cached string is still valid.
    if (glyphType != d_renderedGlyphType) {
        d_renderedGlyphType = glyphType;
        parseTextString();
    } else if (!d_renderedStringValid) {
        parseTextString();
    }
    const ColourRect modulate(colour(1, 1, 1, alpha));
    for (size_t i = 0; i < d_renderedString.getLineCount(); ++i) {
        d_renderedString.draw(i, buffer, pen, &modulate, clipper, 0, scale, false, false);
        pen.d_y += d_renderedString.getPixelSize(i).d_height;
    }
}

}  // namespace ZGUI
