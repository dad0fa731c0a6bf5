/*
 * Lays out and draws styled text as lines of components: runs of text, images and embedded
 * windows. RenderedString owns the components in one flat vector, and a line record holds the
 * index of its first component and a count, so removing components at the front calls for
 * renumbering. Drawing finds the line height first, then hands it to each component in turn and
 * moves on by that component's width. Text components cache their measurements, and the scan that
 * finds a line too wide also leaves behind the cut that split can reuse.
 */
#include "zgui/rendered_string.h"

#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/system.h"
#include "zgui/text_utils.h"
#include "zgui/u_dim.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "toolkit_shared.h"

#include <algorithm>
#include <limits>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;

}  // namespace

// ---- components ---------------------------------------------------------------------------------

RenderedStringComponent::RenderedStringComponent() : d_verticalFormatting(BottomAligned), d_aspectLock(false) {}

RenderedStringComponent::~RenderedStringComponent() {}

// A null d_measuredFont marks the cache as empty: keyMeasurements compares it with the address of
// a real font, so the first measurement starts afresh.
RenderedStringTextComponent::RenderedStringTextComponent()
    : d_font(nullptr), d_fontSize(10), d_glyphType(GT_Normal), d_colours(colour(0xFFFFFFFFu)),
      d_measuredFont(nullptr), d_measuredHorzScale(0), d_measuredVertScale(0) {}

// An empty name leaves d_font null, which getEffectiveFont turns into the default font at each
// use. The same happens if no FontManager exists at construction.
RenderedStringTextComponent::RenderedStringTextComponent(const String& text, const String& font_name,
                                                         uint8_t font_size, int glyph_type)
    : d_text(text), d_font(nullptr), d_fontSize(font_size), d_glyphType(glyph_type), d_colours(colour(0xFFFFFFFFu)),
      d_measuredFont(nullptr), d_measuredHorzScale(0), d_measuredVertScale(0) {
    if (!font_name.empty()) {
        // An unknown name keeps the default font rather than failing the whole text.
        if (FontManager* fonts = FontManager::getSingletonPtr()) d_font = fonts->get(font_name.get_hash_val());
    }
}

RenderedStringTextComponent::RenderedStringTextComponent(const String& text, const Font* font, uint8_t font_size,
                                                         int glyph_type)
    : d_text(text), d_font(font), d_fontSize(font_size), d_glyphType(glyph_type), d_colours(colour(0xFFFFFFFFu)),
      d_measuredFont(nullptr), d_measuredHorzScale(0), d_measuredVertScale(0) {}

// The cache is not copied, so the copy measures itself on first use. The split method starts from
// such a copy and then hands over the part of the cache that still holds.
RenderedStringTextComponent::RenderedStringTextComponent(const RenderedStringTextComponent& other)
    : RenderedStringComponent(other), d_text(other.d_text), d_font(other.d_font), d_fontSize(other.d_fontSize),
      d_glyphType(other.d_glyphType), d_colours(other.d_colours), d_measuredFont(nullptr), d_measuredHorzScale(0),
      d_measuredVertScale(0) {}

RenderedStringTextComponent& RenderedStringTextComponent::operator=(const RenderedStringTextComponent& other) {
    RenderedStringComponent::operator=(other);
    d_text = other.d_text;
    d_font = other.d_font;
    d_fontSize = other.d_fontSize;
    d_glyphType = other.d_glyphType;
    d_colours = other.d_colours;
    // With no font recorded, keyMeasurements takes a new height and clears d_measuredWidth before
    // either is read, so neither needs a reset here.
    d_measuredFont = nullptr;
    d_measuredPartial = false;
    d_wrapValid = false;
    return *this;
}

// Ties the cache to one font at one scaling. On a mismatch it takes the new height at once, which
// doesn't involve the text, and marks the width, the partial width and the wrap scan as stale. The
// measuring methods call it before they read the cache; split compares the key itself.
void RenderedStringTextComponent::keyMeasurements(const Font& font) const {
    if (d_measuredFont == &font && d_measuredHorzScale == font.getHorzScaling() &&
        d_measuredVertScale == font.getVertScaling())
        return;
    d_measuredSize = Size(0, font.getFontHeight(d_fontSize, d_glyphType));
    d_measuredWidth = false;
    d_measuredPartial = false;
    d_wrapValid = false;
    d_measuredFont = &font;
    d_measuredHorzScale = font.getHorzScaling();
    d_measuredVertScale = font.getVertScaling();
}

Size RenderedStringTextComponent::measure(const Font& font) const {
    keyMeasurements(font);
    if (!d_measuredWidth) {
        d_measuredSize.d_width = font.getTextExtent(d_text, d_fontSize, d_glyphType);
        d_measuredWidth = true;
    }
    return d_measuredSize;
}

// The default font is looked up on each call and not stored, so a component without its own font
// follows a change of default, and keyMeasurements then measures again. The result can be null,
// which callers must check.
const Font* RenderedStringTextComponent::getEffectiveFont() const {
    if (d_font) return d_font;
    System* system = System::getSingletonPtr();
    return system ? system->getDefaultFont() : nullptr;
}

// Without a font only the padding counts. Otherwise a text of 50 by 12 with a padding of 2 on each
// side gives 54 by 16; an empty text still has the height of the font.
Size RenderedStringTextComponent::getPixelSize() const {
    Size sz(d_padding.d_left + d_padding.d_right, d_padding.d_top + d_padding.d_bottom);
    const Font* font = getEffectiveFont();
    if (!font) return sz;
    // The message is built only for a glyph type out of range.
    if (d_glyphType < 0 || d_glyphType >= GT_Count)
        if (System* system = System::getSingletonPtr())
            system->checkRange(-1, GT_Count, d_glyphType, "RenderedStringTextComponent::getPixelSize: " + d_text);
    const Size text = measure(*font);
    sz.d_width += text.d_width;
    sz.d_height += text.d_height;
    return sz;
}

// Measures no further than needed to tell whether the component passes limit. A result above limit
// + 1 may be a partial width and proves only that the limit is passed; a smaller one is the full
// width. With limit 100 and 4 of horizontal padding, stop is 97, so a text that goes past it
// returns more than 101.
float RenderedStringTextComponent::getWidthUpTo(float limit) const {
    const Font* font = getEffectiveFont();
    // A glyph type getPixelSize reports goes the full way.
    if (!font || d_glyphType < 0 || d_glyphType >= GT_Count) return getPixelSize().d_width;
    keyMeasurements(*font);
    const float padding = d_padding.d_left + d_padding.d_right;
    // A known full width answers for any limit without a scan. The wrap data may then belong to an
    // earlier limit, which is why split compares d_wrapLimit.
    if (d_measuredWidth) return padding + d_measuredSize.d_width;
    // The margin keeps a stopped sum clearly past the limit after rounding; a full pass measures
    // exactly as getPixelSize does.
    const float stop = limit - padding + 1.0f;
    if (d_measuredPartial && d_partialStop == stop) return padding + d_partialWidth;
    Font::WrapScan scan;
    const float text =
        font->getWrapExtent(d_text, d_fontSize, d_glyphType, stop, limit, TextUtils::DefaultWrapDelimiters, scan);
    // Kept for split, so that it need not walk the same words again. The values hold for this
    // limit only.
    d_wrapValid = true;
    d_wrapLimit = limit;
    d_wrapCut = scan.cut;
    d_wrapResume = scan.resume;
    d_wrapSum = scan.sum;
    if (text > stop) {
        d_measuredPartial = true;
        d_partialStop = stop;
        d_partialWidth = text;
        return padding + text;
    }
    d_measuredSize.d_width = text;
    d_measuredWidth = true;
    return padding + text;
}

// Gets the height without the width, so that asking for a line's height does not walk the text. A
// missing font or a glyph type out of range takes the path through getPixelSize.
float RenderedStringTextComponent::getPixelHeight() const {
    const Font* font = getEffectiveFont();
    if (!font || d_glyphType < 0 || d_glyphType >= GT_Count) return getPixelSize().d_height;
    keyMeasurements(*font);
    return d_padding.d_top + d_padding.d_bottom + d_measuredSize.d_height;
}

size_t RenderedStringTextComponent::getSpaceCount() const {
    size_t n = 0;
    for (String::size_type i = 0; i < d_text.length(); ++i)
        if (d_text[i] == ' ') ++n;
    return n;
}

// Turns the vertical formatting into an offset and a scale within a line of height vertical_space.
// For a line of 20 and a component of 12, padding included, dy is 0 at the top, 4 centred and 8 at
// the bottom; stretching leaves dy at 0 and scales by 20 / 12. False means an unknown formatting,
// and the caller then logs and draws nothing.
bool RenderedStringComponent::placeInLine(float vertical_space, float* dy, float* y_scale) const {
    *dy = 0.0f;
    *y_scale = 1.0f;
    switch (d_verticalFormatting) {
    case TopAligned:
        return true;
    case CentreAligned:
        *dy = (vertical_space - getPixelSize().d_height) * 0.5f;
        return true;
    case BottomAligned:
        *dy = vertical_space - getPixelSize().d_height;
        return true;
    case Stretched: {
        // The test below avoids dividing by a height of zero; such a component keeps scale 1.
        const float h = getPixelSize().d_height;
        *y_scale = h > 0 ? vertical_space / h : 1.0f;
        return true;
    }
    default:
        return false;
    }
}

// Finds the font and the point where the glyphs start, for draw and drawPolychrome. Null means no
// font or an unknown formatting; start is then not written, so callers must stop. The offset is
// worked out for the padded height, so the padding is added after it.
const Font* RenderedStringTextComponent::startInLine(const Point& position, float vertical_space, Point* start,
                                                     float* y_scale) const {
    const Font* font = getEffectiveFont();
    if (!font) return nullptr;
    float dy = 0.0f;
    if (!placeInLine(vertical_space, &dy, y_scale)) {
        logMessage("RenderedStringTextComponent::draw: unknown VerticalFormatting option specified.");
        return nullptr;
    }
    *start = position;
    start->d_y += dy;
    start->d_x += d_padding.d_left;
    start->d_y += d_padding.d_top;
    return font;
}

void RenderedStringTextComponent::draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
                                       const Rect* clip_rect, float vertical_space, float space_extra,
                                       float positionScale, bool underline, bool strikeout) const {
    Point pos;
    float y_scale = 1.0f;
    const Font* font = startInLine(position, vertical_space, &pos, &y_scale);
    if (!font) return;
    ColourRect colours(d_colours);
    if (mod_colours) colours *= *mod_colours;
    font->drawText(buffer, d_text, pos, clip_rect, positionScale, colours, d_fontSize, d_glyphType, space_extra, 1.0f,
                   y_scale, underline, strikeout);
}

void RenderedStringTextComponent::drawPolychrome(GeometryBuffer& buffer, const Point& position, const colour& top,
                                                 const colour& centre, const colour& bottom, const Rect* clip_rect,
                                                 float vertical_space, float space_extra, float positionScale,
                                                 bool underline, bool strikeout) const {
    // Polychrome text is not stretched: a stretched component keeps its top.
    Point pos;
    float y_scale = 1.0f;
    const Font* font = startInLine(position, vertical_space, &pos, &y_scale);
    if (!font) return;
    font->drawPolychromeText(buffer, d_text, pos, clip_rect, positionScale, top, centre, bottom, d_fontSize,
                             d_glyphType, space_extra, underline, strikeout);
}

// Cuts the text at the last word boundary that fits in split_point. The new component returned
// holds the front part and belongs to the caller; this one keeps the rest, without the delimiters
// at its start. With a space as delimiter, "red blue green" split where only "red blue" fits has
// cut 8, and the rest, " green", becomes "green". Without a font the result is null and the text
// is unchanged.
RenderedStringComponent* RenderedStringTextComponent::split(float split_point, bool first_component) {
    const Font* font = getEffectiveFont();
    if (!font) {
        logMessage("RenderedStringTextComponent::split: unable to split with no font set.");
        return nullptr;
    }
    RenderedStringTextComponent* left = new RenderedStringTextComponent(*this);
    const String& delims = TextUtils::DefaultWrapDelimiters;
    const String::size_type len = d_text.length();
    const utf32* const text = d_text.ptr();
    const utf32* const delimsBegin = delims.ptr();
    const utf32* const delimsEnd = delimsBegin + delims.length();
    // Most code points are above every delimiter: they are turned away with one compare.
    const utf32 highestDelim = delimsBegin == delimsEnd ? 0 : *std::max_element(delimsBegin, delimsEnd);
    const auto isDelim = [&](utf32 cp) {
        return cp <= highestDelim && std::find(delimsBegin, delimsEnd, cp) != delimsEnd;
    };
    String::size_type cut = 0;
    // The measure that found the line too wide has summed the words before the cut already.
    const bool scanned = d_wrapValid && d_wrapLimit == split_point && d_measuredFont == font &&
                         d_measuredHorzScale == font->getHorzScaling();
    // RenderedString::split passes the same difference to getWidthUpTo and to this method, so the
    // exact comparison of the limits can match. If the scan has no cut to offer, the loop below
    // goes on from d_wrapResume with d_wrapSum.
    if (scanned && d_wrapCut != String::npos) {
        cut = d_wrapCut;
        // At cut 0 not even the first word fits. A component that starts the line is then broken
        // inside the word; a later one gives an empty left part, and its word stays whole for the
        // next line.
        if (cut == 0 && first_component) cut = font->getCharAtPixel(d_text, 0, split_point, d_fontSize, d_glyphType);
    } else {
        float sum = scanned ? d_wrapSum : 0;
        // Each turn adds one word together with the delimiters before it. If "red" is 30 wide and
        // " blue" 40, a split point of 60 sees sums of 30 and 70, and the cut falls at index 3,
        // before the space.
        for (String::size_type c = scanned ? d_wrapResume : 0;;) {
            String::size_type start = c;
            while (start < len && isDelim(text[start])) ++start;
            // No word is left, so all of them fit. The cut falls right behind the last one, and
            // trailing blanks do not count against the width.
            if (start >= len) {
                cut = c;
                break;
            }
            String::size_type end = start;
            while (end < len && !isDelim(text[end])) ++end;
            sum += font->getTextExtent(d_text, c, end - c, d_fontSize, d_glyphType, 1.0f,
                                       std::numeric_limits<float>::infinity());
            if (sum > split_point) {
                cut = c;
                if (c == 0 && first_component) {
                    cut = font->getCharAtPixel(d_text, 0, split_point, d_fontSize, d_glyphType);
                }
                break;
            }
            c = end;
        }
    }
    // A first component always gives up at least one code point, so that wrapping ends even on an
    // area narrower than one character or on a run of blanks.
    if (first_component && cut == 0 && len > 0) {
        cut = font->getCharAtPixel(d_text, 0, split_point, d_fontSize, d_glyphType);
        if (cut == 0) cut = 1;
    }
    left->d_text = d_text.substr(0, cut);
    // Both parts keep the font height; only their widths change.
    left->d_measuredFont = d_measuredFont;
    left->d_measuredHorzScale = d_measuredHorzScale;
    left->d_measuredVertScale = d_measuredVertScale;
    left->d_measuredSize = d_measuredSize;
    // The copied size still carries the width of the whole text, so both parts must measure theirs
    // again.
    left->d_measuredWidth = false;
    d_measuredWidth = false;
    d_measuredPartial = false;
    d_wrapValid = false;
    // The left part no longer shares the text, so the rest closes up in place.
    const String::size_type rest = d_text.find_first_not_of(delims, cut);
    // If only delimiters follow the cut, rest is not found and they stay as the remaining text:
    // "red" with two spaces behind it, cut at 3, leaves the two spaces.
    d_text.erase(0, rest != String::npos && rest < len ? rest : cut);
    return left;
}

RenderedStringImageComponent::RenderedStringImageComponent(const Image* image)
    : d_image(image), d_colours(colour(0xFFFFFFFFu)), d_size(0, 0) {}

// An axis of d_size that is 0 falls back to the image's own extent: a 64 by 48 image with d_size
// (32, 0) measures 32 by 48, plus padding. With no image even the padding is dropped.
Size RenderedStringImageComponent::getPixelSize() const {
    if (!d_image) return Size(0, 0);
    return Size((d_size.d_width != 0 ? d_size.d_width : d_image->getWidth()) + d_padding.d_left + d_padding.d_right,
                (d_size.d_height != 0 ? d_size.d_height : d_image->getHeight()) + d_padding.d_top +
                    d_padding.d_bottom);
}

void RenderedStringImageComponent::draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
                                        const Rect* clip_rect, float vertical_space, float, float positionScale,
                                        bool, bool) const {
    if (!d_image) return;
    Point pos(position);
    float dy = 0.0f, y_scale = 1.0f;
    if (!placeInLine(vertical_space, &dy, &y_scale)) {
        logMessage("RenderedStringImageComponent::draw: unknown VerticalFormatting option specified.");
        return;
    }
    pos.d_y += dy;
    const float w = d_size.d_width != 0 ? d_size.d_width : d_image->getWidth();
    // Stretching changes the height only. The width stays as getPixelSize reports it, so the
    // components that follow keep their place.
    const float h = y_scale * (d_size.d_height != 0 ? d_size.d_height : d_image->getHeight());
    Rect dest(pos.d_x, pos.d_y, pos.d_x + w, pos.d_y + h);
    dest.offset(Point(d_padding.d_left, d_padding.d_top));
    ColourRect colours(d_colours);
    if (mod_colours) colours *= *mod_colours;
    d_image->draw(buffer, dest, clip_rect, positionScale, colours, TopLeftToBottomRight, 0);
}

void RenderedStringImageComponent::drawPolychrome(GeometryBuffer& buffer, const Point& position, const colour&,
                                                  const colour&, const colour&, const Rect* clip_rect,
                                                  float vertical_space, float, float positionScale, bool underline,
                                                  bool strikeout) const {
    draw(buffer, position, nullptr, clip_rect, vertical_space, 0.0f, positionScale, underline, strikeout);
}

RenderedStringComponent* RenderedStringImageComponent::split(float, bool) {
    logMessage("RenderedStringImageComponent::split: this component does not support being split.");
    return nullptr;
}

// The window is looked up here, at construction. If it is absent, d_window stays null, and the
// component then has no size and does nothing when drawn.
RenderedStringWidgetComponent::RenderedStringWidgetComponent(const String& window_name) : d_window(nullptr) {
    WindowManager* windows = WindowManager::getSingletonPtr();
    if (windows && windows->isWindowPresent(window_name)) d_window = windows->getWindow(window_name);
}

Size RenderedStringWidgetComponent::getPixelSize() const {
    if (!d_window) return Size(0, 0);
    const Size& sz = d_window->getPixelSize();
    return Size(sz.d_width + d_padding.d_left + d_padding.d_right, sz.d_height + d_padding.d_top + d_padding.d_bottom);
}

// Moves the window to its place in the line and paints nothing itself, which is why the buffer,
// the clip area and the colours go unused.
void RenderedStringWidgetComponent::draw(GeometryBuffer&, const Point& position, const ColourRect*, const Rect*,
                                         float vertical_space, float, float, bool, bool) const {
    if (!d_window) return;
    float dx = 0, dy = 0;
    if (Window* parent = d_window->getParent()) {
        // The offset of the parent's inner area is taken off the position. With the outer left
        // edge at 100 and the inner one at 108, dx is 8, and a component at x 50 without padding
        // is set to 42.
        const Rect inner = parent->getUnclippedInnerRect();
        const Rect outer = parent->getUnclippedOuterRect();
        dx = inner.d_left - outer.d_left;
        dy = inner.d_top - outer.d_top;
    }
    float y = position.d_y;
    switch (d_verticalFormatting) {
    case TopAligned:
        break;
    case BottomAligned:
        y += vertical_space - getPixelSize().d_height;
        break;
    case CentreAligned:
    // The window is not resized here, so stretching is treated as centring: a height of 20 in a
    // line of 30 moves down by 5.
    case Stretched:
        y += (vertical_space - getPixelSize().d_height) * 0.5f;
        break;
    default:
        logMessage("RenderedStringWidgetComponent::draw: unknown VerticalFormatting option specified.");
        return;
    }
    d_window->setPosition(UVector2(UDim(0, position.d_x + d_padding.d_left - dx), UDim(0, y + d_padding.d_top - dy)));
}

void RenderedStringWidgetComponent::drawPolychrome(GeometryBuffer& buffer, const Point& position, const colour&,
                                                   const colour&, const colour&, const Rect* clip_rect,
                                                   float vertical_space, float, float positionScale, bool underline,
                                                   bool strikeout) const {
    draw(buffer, position, nullptr, clip_rect, vertical_space, 0.0f, positionScale, underline, strikeout);
}

RenderedStringComponent* RenderedStringWidgetComponent::split(float, bool) {
    logMessage("RenderedStringWidgetComponent::split: this component does not support being split.");
    return nullptr;
}

// ---- the string -----------------------------------------------------------------------------------

RenderedString::RenderedString() { d_lines.push_back(LineInfo(0, 0)); }

// The line records can be copied as they are because the clones are stored in the same order, so
// the indices still match.
RenderedString::RenderedString(const RenderedString& other) : d_lines(other.d_lines) { cloneComponentsFrom(other); }

RenderedString& RenderedString::operator=(const RenderedString& other) {
    // Without this test a self-assignment would delete the components before cloning them.
    if (this == &other) return *this;
    clearComponents();
    cloneComponentsFrom(other);
    d_lines = other.d_lines;
    return *this;
}

RenderedString::~RenderedString() { clearComponents(); }

void RenderedString::cloneComponentsFrom(const RenderedString& other) {
    d_components.reserve(other.d_components.size());
    for (const RenderedStringComponent* c : other.d_components) d_components.push_back(c->clone());
}

uint RenderedString::getMemoryUsage() const {
    return uint(d_components.capacity() * sizeof(RenderedStringComponent*) + d_lines.capacity() * sizeof(LineInfo) +
                28);
}

// Stores a clone, so the caller keeps its own component and may pass a temporary. The clone joins
// the last line.
void RenderedString::appendComponent(const RenderedStringComponent& component) {
    d_components.push_back(component.clone());
    ++d_lines.back().second;
}

// The new line starts where the last one ends and holds nothing yet: after (0, 2) comes (2, 0).
void RenderedString::appendLineBreak() {
    const LineInfo& last = d_lines.back();
    d_lines.push_back(LineInfo(last.first + last.second, 0));
}

// Leaves d_lines alone, so its counts no longer match the components. A caller must replace or
// clear the lines, unless the string is being destroyed.
void RenderedString::clearComponents() {
    for (RenderedStringComponent* c : d_components) delete c;
    d_components.clear();
}

// Widths add up and the highest component sets the height: 30 by 12 next to 50 by 20 gives 80 by
// 20. An empty line is 0 by 0; so is an invalid one, which is also logged.
Size RenderedString::getPixelSize(size_t line) const {
    if (line >= d_lines.size()) {
        logMessage("RenderedString::getPixelSize: line number specified is invalid.");
        return Size(0, 0);
    }
    Size sz(0, 0);
    const LineInfo& info = d_lines[line];
    for (uint32_t i = info.first; i < info.first + info.second; ++i) {
        const Size c = d_components[i]->getPixelSize();
        sz.d_width += c.d_width;
        if (c.d_height > sz.d_height) sz.d_height = c.d_height;
    }
    return sz;
}

// Gives the same height as getPixelSize but through getPixelHeight, which spares text the width
// measurement. An invalid line goes to getPixelSize for its log message.
float RenderedString::getLineHeight(size_t line) const {
    if (line >= d_lines.size()) return getPixelSize(line).d_height;
    float h = 0;
    const LineInfo& info = d_lines[line];
    for (uint32_t i = info.first; i < info.first + info.second; ++i) {
        const float c = d_components[i]->getPixelHeight();
        if (c > h) h = c;
    }
    return h;
}

bool RenderedString::isLineWiderThan(size_t line, float width) const {
    if (line >= d_lines.size()) return getPixelSize(line).d_width > width;
    // Summed in getPixelSize's order, so that a line measured to its end compares the same.
    float sum = 0;
    const LineInfo& info = d_lines[line];
    for (uint32_t i = info.first; i < info.first + info.second; ++i) {
        // Each component gets only the room that is left: with a width of 100 and a first
        // component of 60, the second is measured against 40.
        sum += d_components[i]->getWidthUpTo(width - sum);
        // A scan that broke off returns more than its limit plus 1, so its partial width ends the
        // loop here. A smaller overshoot is settled by the exact comparison after the loop.
        if (sum > width + 1.0f) return true;
    }
    return sum > width;
}

bool RenderedString::hasContent() const {
    for (const RenderedStringComponent* c : d_components)
        if (!c->isEmpty()) return true;
    return false;
}

void RenderedString::swap(RenderedString& other) noexcept {
    d_components.swap(other.d_components);
    d_lines.swap(other.d_lines);
}

size_t RenderedString::getSpaceCount(size_t line) const {
    if (line >= d_lines.size()) {
        logMessage("RenderedString::getSpaceCount: line number specified is invalid.");
        return 0;
    }
    size_t n = 0;
    const LineInfo& info = d_lines[line];
    for (uint32_t i = info.first; i < info.first + info.second; ++i) n += d_components[i]->getSpaceCount();
    return n;
}

void RenderedString::draw(size_t line, GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
                          const Rect* clip_rect, float space_extra, float positionScale, bool underline,
                          bool strikeout) const {
    if (line >= d_lines.size()) {
        logMessage("RenderedString::draw: line number specified is invalid.");
        return;
    }
    // The height of the whole line goes to each component as vertical_space, so that they all
    // align against the tallest one.
    const float h = getPixelSize(line).d_height;
    Point pos(position);
    const LineInfo& info = d_lines[line];
    for (uint32_t i = info.first; i < info.first + info.second; ++i) {
        d_components[i]->draw(buffer, pos, mod_colours, clip_rect, h, space_extra, positionScale, underline,
                              strikeout);
        pos.d_x += d_components[i]->getPixelSize().d_width;
    }
}

void RenderedString::drawPolychrome(size_t line, GeometryBuffer& buffer, const Point& position, const colour& top,
                                    const colour& centre, const colour& bottom, const Rect* clip_rect,
                                    float space_extra, float positionScale, bool underline, bool strikeout) const {
    if (line >= d_lines.size()) {
        logMessage("RenderedString::draw: line number specified is invalid.");
        return;
    }
    const float h = getPixelSize(line).d_height;
    Point pos(position);
    const LineInfo& info = d_lines[line];
    for (uint32_t i = info.first; i < info.first + info.second; ++i) {
        d_components[i]->drawPolychrome(buffer, pos, top, centre, bottom, clip_rect, h, space_extra, positionScale,
                                        underline, strikeout);
        pos.d_x += d_components[i]->getPixelSize().d_width;
    }
}

// Rebuilds the start indices from the counts, needed once components have left the front. Counts
// of 2 and 3 give starts of 0 and 2.
void RenderedString::renumberLines() {
    uint32_t first = 0;
    for (LineInfo& info : d_lines) {
        info.first = first;
        first += info.second;
    }
}

// Moves the lines before the given one, and as much of that line as fits in split_point, into
// left; the rest stays here. Components move as pointers and ownership goes with them, so the
// erase calls must not be joined by a delete. What left held before is deleted, but an invalid
// line returns before left is touched.
void RenderedString::split(size_t line, float split_point, RenderedString& left) {
    if (line >= d_lines.size()) {
        logMessage("RenderedString::split: line number specified is invalid.");
        return;
    }
    left.clearComponents();
    left.d_lines.clear();
    if (d_components.empty()) return;

    // These lines move over unchanged. Their start indices already count from 0, so left needs no
    // renumbering, while the lines that stay do.
    if (line > 0) {
        const uint32_t moved = d_lines[line].first;
        left.d_components.assign(d_components.begin(), d_components.begin() + moved);
        d_components.erase(d_components.begin(), d_components.begin() + moved);
        left.d_lines.assign(d_lines.begin(), d_lines.begin() + std::ptrdiff_t(line));
        d_lines.erase(d_lines.begin(), d_lines.begin() + std::ptrdiff_t(line));
        renumberLines();
    }

    // The line to split is now the first.
    const uint32_t count = d_lines[0].second;
    // The component that reaches the split point is measured no further than that.
    float sum = 0, before = 0;
    uint32_t stop = count;
    for (uint32_t i = 0; i < count; ++i) {
        // Widths of 40, 50 and 30 with a split point of 100 give sums of 40, 90 and 120: stop is
        // 2, before is 90, and the third component has 10 left to fill. A component that ends
        // exactly on the split point also counts as the one that reaches it.
        before = sum;
        sum += d_components[i]->getWidthUpTo(split_point - sum);
        if (split_point <= sum) {
            stop = i;
            break;
        }
    }

    // The line is empty or stays short of the split point, so it moves over whole and nothing is
    // cut.
    if (stop == count) {
        const uint32_t leftFirst = left.d_lines.empty() ? 0 : left.d_lines.back().first + left.d_lines.back().second;
        left.d_components.insert(left.d_components.end(), d_components.begin(), d_components.begin() + count);
        d_components.erase(d_components.begin(), d_components.begin() + count);
        left.d_lines.push_back(LineInfo(leftFirst, count));
        d_lines.erase(d_lines.begin());
        // A string keeps at least one line.
        if (d_lines.empty()) d_lines.push_back(LineInfo(0, 0));
        renumberLines();
        return;
    }

    if (left.d_lines.empty())
        left.d_lines.push_back(LineInfo(0, 0));
    else
        left.appendLineBreak();
    // Room for the whole components, the split part and a component moved down a line.
    left.d_components.reserve(left.d_components.size() + stop + 2);
    left.d_components.insert(left.d_components.end(), d_components.begin(), d_components.begin() + stop);
    d_components.erase(d_components.begin(), d_components.begin() + stop);
    left.d_lines.back().second += stop;
    d_lines[0].second -= stop;

    RenderedStringComponent* comp = d_components.front();
    if (comp->canSplit()) {
        // A stop of 0 tells the component that it starts the line and must give something up, or
        // wrapping would not move on. On a null part comp stays here as it is.
        if (RenderedStringComponent* part = comp->split(split_point - before, stop == 0)) {
            left.d_components.push_back(part);
            ++left.d_lines.back().second;
        }
    } else if (comp->getPixelSize().d_width >= split_point) {
        // A fresh line would not help a component at least as wide as split_point, so it gets a
        // line of its own in left. With a split point of 100, an image of 120 moves over, while
        // one of 30 that no longer fits behind other components stays and starts the rest.
        left.appendLineBreak();
        left.d_components.push_back(comp);
        d_components.erase(d_components.begin());
        ++left.d_lines.back().second;
        --d_lines[0].second;
    }
    renumberLines();
}

}  // namespace ZGUI
