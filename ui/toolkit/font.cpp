// The font base: glyph table, measuring, hit tests, drawing with underline and strikeout; font
// files, the font manager and the properties every font shares.
#include "zgui/font.h"

#include "zgui/free_type_font.h"
#include "zgui/imageset.h"
#include "zgui/pixmap_font.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/window.h"
#include "zgui/window_manager.h"
#include "zgui/xml_parser.h"
#include "zgui/xml_serializer.h"
#include "kept_imagery.h"
#include "toolkit_shared.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::decimal;

// A 64-bit value takes at most 20 characters with its sign, so 24 bytes leave room for the
// terminator.
String signedDecimal(long long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", value);
    return String(buf);
}

// Comparing the lengths first keeps a mere prefix from matching: "Font" is not "Fonts".
bool sameText(const String& a, const char* b) {
    const String other(b);
    return a.length() == other.length() && a.compare(0, a.length(), other) == 0;
}

// The cast is unchecked, so the receiver has to be a Font. The properties below are reached
// through Font::findProperty().
Font& fontOf(PropertyReceiver* receiver) { return *static_cast<Font*>(receiver); }
const Font& fontOf(const PropertyReceiver* receiver) { return *static_cast<const Font*>(receiver); }

class NameProperty : public Property {
public:
    NameProperty() : Property("Name", "This is font name.  Value is a string.", "string") {}
    String get(const PropertyReceiver* receiver) const override { return fontOf(receiver).getName(); }
    // The name is read-only here: a new value is ignored without an error.
    void set(PropertyReceiver*, const String&) override {}
};

class NativeResProperty : public Property {
public:
    NativeResProperty()
        : Property("NativeRes", "Native screen resolution for this font. Value uses the 'w:# h:#' format", "string") {}
    String get(const PropertyReceiver* receiver) const override {
        return PropertyHelper::sizeToString(fontOf(receiver).getNativeResolution());
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        // Goes through the setter and not the field, so the font also works out its scaling again.
        fontOf(receiver).setNativeResolution(PropertyHelper::stringToSize(value));
    }
};

class AutoScaledProperty : public Property {
public:
    AutoScaledProperty()
        : Property("AutoScaled",
                   "This is a flag indicating whether to autoscale font depending on resolution.  Value is either true "
                   "or false.",
                   "bool") {}
    String get(const PropertyReceiver* receiver) const override {
        return PropertyHelper::boolToString(fontOf(receiver).isAutoScaled());
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        fontOf(receiver).setAutoScaled(PropertyHelper::stringToBool(value));
    }
};

// One set of property objects serves all fonts, since the receiver is passed in with each call.
// The map is filled on the first call and holds pointers to the statics, which live as long as the
// program.
const PropertyMap& fontProperties() {
    static NameProperty name;
    static NativeResProperty nativeRes;
    static AutoScaledProperty autoScaled;
    static PropertyMap map;
    if (map.empty()) {
        PropertySet::registerProperty(&name, map);
        PropertySet::registerProperty(&nativeRes, map);
        PropertySet::registerProperty(&autoScaled, map);
    }
    return map;
}

}  // namespace

String Font::d_defaultResourceGroup;
// Raised by each font destruction. Whoever keeps a Font pointer keeps the value last seen beside
// it, and FontManager::forgetIfDestroyed() compares the two.
uint32_t Font::ms_generation = 1;

Font::Font(const String& name, const String& type_name, const String& filename, const String& resourceGroup,
           bool auto_scaled, float native_horz_res, float native_vert_res)
    : d_name(name),
      d_type(type_name),
      d_filename(filename),
      d_resourceGroup(resourceGroup),
      d_autoScale(auto_scaled),
      d_nativeResolution(native_horz_res, native_vert_res),
      d_horzScaling(1.0f),
      d_vertScaling(1.0f),
      d_maxCodepoint(0),
      d_loggedPastTable(false),
      d_cp(),
      d_asciiSets() {}

// The arrays in d_asciiSets only point at glyph sets that live inside the d_cp cells. So the cells
// free the sets, and the arrays are freed without looking at what they point to.
Font::~Font() {
    ++ms_generation;
    for (SizeGlyphMap*& cell : d_cp) {
        delete cell;
        cell = nullptr;
    }
    for (const GlyphSet**& sets : d_asciiSets) {
        delete[] sets;
        sets = nullptr;
    }
}

// An estimate built from fixed sizes, not a measurement. Codepoints without a cell add nothing to
// the sum in the loop, while a cell holding two sizes adds 24 + 2 * 49 = 122.
uint Font::getMemoryUsage() const {
    uint size = PropertySet::getMemoryUsage() + 262204 + 4 * CodepointLimit;
    for (const SizeGlyphMap* cell : d_cp)
        if (cell) size += 24 + 49 * uint(cell->size());
    size += 79 * uint(d_glyphParams.size());
    size += d_defaultResourceGroup.getMemoryUsage() + d_filename.getMemoryUsage() + d_name.getMemoryUsage() +
            d_resourceGroup.getMemoryUsage() + d_type.getMemoryUsage();
    return size - 20;
}

// The font's own properties come before the shared ones, so one registered on the font under the
// same name wins.
Property* Font::findProperty(const String& name) const {
    if (Property* p = PropertySet::findProperty(name)) return p;
    return findInMap(fontProperties(), name);
}

void Font::resetPropertyIterator() { PropertySet::resetPropertyIterator(); }

Property* Font::nextProperty() { return PropertySet::nextProperty(); }

void Font::setNativeResolution(const Size& size) {
    d_nativeResolution = size;
    System* system = System::getSingletonPtr();
    Renderer* renderer = system ? system->getRenderer() : nullptr;
    // Without a renderer there is no display size to ask for, and the new native resolution stands
    // in for it.
    notifyDisplaySizeChanged(renderer ? renderer->getDisplaySize() : size);
}

void Font::setAutoScaled(bool auto_scaled) {
    // An unchanged flag costs nothing: kept text stays and the font is not updated.
    if (auto_scaled == d_autoScale) return;
    d_autoScale = auto_scaled;
    // Text kept as drawn at the other scaling is stale.
    KeptImagery::resourcesChanged();
    updateFont();
}

// Must read the old scale factors before they are reset: a font that is no longer auto-scaled but
// was drawn at another scale still has stale text. Only an auto-scaled font is then updated,
// starting from factors of 1.
void Font::notifyDisplaySizeChanged(const Size&) {
    // Text drawn at the old scaling is stale.
    if (d_autoScale || d_horzScaling != 1.0f || d_vertScaling != 1.0f) KeptImagery::resourcesChanged();
    d_horzScaling = 1.0f;
    d_vertScaling = 1.0f;
    if (d_autoScale) updateFont();
}

// Finds or creates the set for one codepoint and size. It indexes the table without a range check,
// so the caller must pass a codepoint below CodepointLimit. ASCII sets are also entered in a table
// by size and codepoint, which lets the measuring loops skip the map search.
GlyphSet& Font::glyphSet(utf32 cp, uint8_t size) {
    if (!d_cp[cp]) d_cp[cp] = new SizeGlyphMap();
    SizeGlyphMap::iterator it = d_cp[cp]->find(size);
    if (it == d_cp[cp]->end()) {
        it = d_cp[cp]->emplace(size, GlyphSet()).first;
        if (cp < AsciiLimit) {
            // Map nodes never move and cells are only freed with the font: the pointer stays good.
            if (!d_asciiSets[size]) d_asciiSets[size] = new const GlyphSet*[AsciiLimit]();
            d_asciiSets[size][cp] = &it->second;
        }
    }
    return it->second;
}

// Looks without creating anything. The range test has to come first because the codepoint indexes
// the table. An entry that is found may still have no image, as the set holds one entry for every
// glyph type.
GlyphEntry* Font::findEntry(utf32 cp, uint8_t size, int type) const {
    if (cp >= CodepointLimit || !d_cp[cp] || type < 0 || type >= GT_Count) return nullptr;
    SizeGlyphMap::iterator it = d_cp[cp]->find(size);
    return it == d_cp[cp]->end() ? nullptr : &it->second.entries[type];
}

void Font::logCodepointPastTable(utf32 cp) const {
    // Text from outside may hold many such characters: one line per font is enough.
    if (d_loggedPastTable) return;
    d_loggedPastTable = true;
    logMessage("Failed to get glyph data. The codepoint is: " + decimal(cp));
}

// Returns a ready glyph or has it rasterised on the spot. Control characters below 32 give null
// without a log line. An entry without an image counts as not ready and goes to rasteriseGlyph()
// again.
const GlyphEntry* Font::loadGlyphData(utf32 cp, uint8_t size, int type) const {
    if (cp < 32) return nullptr;
    if (cp >= CodepointLimit) {
        logCodepointPastTable(cp);
        return nullptr;
    }
    if (const GlyphEntry* entry = findEntry(cp, size, type))
        if (entry->image) return entry;
    if (!rasteriseGlyph(cp, size, type)) return nullptr;
    // Looked up again because the entry may not have existed before the glyph was rasterised. Its
    // image can still be null, which callers test before drawing or measuring.
    return findEntry(cp, size, type);
}

// The image moves to previousImage instead of being dropped, and the empty slot makes
// loadGlyphData() rasterise the glyph at its next use.
void Font::releaseGlyphImage(utf32 cp, uint8_t size, int type) {
    if (cp >= CodepointLimit) {
        logCodepointPastTable(cp);
        return;
    }
    if (GlyphEntry* entry = findEntry(cp, size, type)) {
        entry->previousImage = entry->image;
        entry->image = nullptr;
    }
}

// Acts only on the image named, so a late release cannot remove a newer one. If A is current, the
// first release makes it the previous image; once B has taken its place, a second release of A
// clears only previousImage and leaves B. Any other image is ignored.
void Font::releaseGlyphImage(utf32 cp, uint8_t size, int type, const Image* image) {
    GlyphEntry* entry = findEntry(cp, size, type);
    if (!entry || !image) return;
    if (entry->image == image) {
        entry->previousImage = image;
        entry->image = nullptr;
    } else if (entry->previousImage == image) {
        entry->previousImage = nullptr;
    }
}

float Font::getTextExtent(const String& text, uint8_t size, int type, float x_scale) const {
    // An infinite limit keeps the sum from stopping early, so the result is the full width.
    return getTextExtent(text, 0, String::npos, size, type, x_scale, std::numeric_limits<float>::infinity());
}

// cur is where the next glyph starts and max the furthest right edge of an image so far. At scale
// 1, a glyph 10 wide with an advance of 8 gives max 10 and cur 8; one 6 wide with the same advance
// then gives 14 and 16. A true result tells the caller to stop, as the limit has been passed.
bool Font::addGlyph(const GlyphEntry& g, float x_scale, float limit, ExtentSum& sum) {
    const float w = g.image ? x_scale * (g.image->getWidth() + g.image->getScaledOffsets().d_x) : 0;
    if (sum.cur + w > sum.max) sum.max = sum.cur + w;
    sum.cur += x_scale * g.advance;
    return sum.max > limit || sum.cur > limit;
}

// Out of line and free of calls, so that the sums stay in registers.
[[gnu::noinline]] String::size_type Font::sumReadyGlyphs(const GlyphSet* const* ascii, const utf32* cps,
                                                         String::size_type i, String::size_type end, int type,
                                                         float x_scale, float limit, ExtentSum& sum_out) {
    ExtentSum sum = sum_out;
    for (; i < end; ++i) {
        const GlyphEntry* g = readyAsciiGlyph(ascii, cps[i], type);
        // Stops at the first glyph that is not in the ASCII table, so that the caller can load it;
        // the returned index says which one.
        if (!g) break;
        if (addGlyph(*g, x_scale, limit, sum)) {
            // Reports the limit as though the text had ended: the caller stops in both cases.
            i = end;
            break;
        }
    }
    sum_out = sum;
    return i;
}

// Ready ASCII glyphs are summed in runs by sumReadyGlyphs(), and the loop body loads the glyph
// that ended a run before the next one starts. Once the limit is passed, the result tells only
// that the text is wider than the limit, not how wide it is.
float Font::getTextExtent(const String& text, String::size_type start, String::size_type count, uint8_t size,
                          int type, float x_scale, float limit) const {
    ExtentSum sum{0, 0};
    // Clips count to the text without overflowing on npos. For a length of 5 and a start of 3 it
    // gives 2 characters and an end of 5; a start of 8 leaves 0 characters, so the loop does not
    // run.
    const String::size_type end = start + std::min(count, text.length() - std::min(start, text.length()));
    const utf32* cps = text.ptr();
    for (String::size_type i = start; i < end; ++i) {
        // The table is asked for anew at each run because loading a glyph may have created it for
        // this size.
        i = sumReadyGlyphs(asciiSets(size), cps, i, end, type, x_scale, limit, sum);
        if (i == end) break;
        const utf32 cp = cps[i];
        if (const GlyphEntry* g = loadGlyphData(cp, size, type)) {
            if (addGlyph(*g, x_scale, limit, sum)) break;
        } else if (cp > 127 && cp < CodepointLimit) {
            logMessage("Can't get glyph. Codepoint is: " + decimal(cp) + ", glyph type is: " + signedDecimal(type) +
                       ", font size is: " + decimal(size));
        }
    }
    return sum.cur > sum.max ? sum.cur : sum.max;
}

// One pass answers two questions: how wide the text is, as far as limit, and where its first line
// breaks at wrap_limit. A segment is a word with the delimiters before it. With glyphs of 10, "ab
// cd ef" has segments of 20, 30 and 30; for a wrap_limit of 60 the first two fit with 50, the
// third makes 80, so cut is 5, the end of "cd".
float Font::getWrapExtent(const String& text, uint8_t size, int type, float limit, float wrap_limit,
                          const String& delims, WrapScan& scan) const {
    const utf32* const delimsBegin = delims.ptr();
    const utf32* const delimsEnd = delimsBegin + delims.length();
    // A cheap first test: a character above the highest delimiter needs no search through the
    // list.
    const utf32 highestDelim = delimsBegin == delimsEnd ? 0 : *std::max_element(delimsBegin, delimsEnd);
    const auto isDelim = [&](utf32 cp) {
        return cp <= highestDelim && std::find(delimsBegin, delimsEnd, cp) != delimsEnd;
    };
    const auto extent = [](const ExtentSum& e) { return e.cur > e.max ? e.cur : e.max; };
    // Taken once. Glyphs that this table does not hold come through loadGlyphData() below.
    const GlyphSet* const* ascii = asciiSets(size);
    const String::size_type len = text.length();
    const utf32* cps = text.ptr();
    // A cut of npos means that no break has been found. resume is the end of the last word that
    // fitted, and sum the width up to there.
    scan.cut = String::npos;
    scan.resume = 0;
    scan.sum = 0;
    ExtentSum whole{0, 0}, segment{0, 0};
    bool measured = false, inWord = false;
    String::size_type i = 0;
    for (; i < len; ++i) {
        const utf32 cp = cps[i];
        const bool delim = isDelim(cp);
        if (delim && inWord) {
            inWord = false;
            if (scan.cut == String::npos) {
                // A word ended: its segment is summed as getTextExtent would measure it alone.
                const float sum = scan.sum + extent(segment);
                if (sum > wrap_limit) {
                    // The break goes to the end of the last word that fitted, which is 0 when the
                    // first word alone is too wide.
                    scan.cut = scan.resume;
                } else {
                    scan.sum = sum;
                    scan.resume = i;
                }
                // The delimiter at hand has not been added yet, so it becomes the start of the
                // next segment.
                segment = ExtentSum{0, 0};
                // Once the text has passed limit, the scan goes on only to the next word end.
                // resume then shows how far it got, even if no cut was found.
                if (measured) break;
            }
        }
        // Done before the glyph is looked up, so a character without a glyph still counts as part
        // of a word, though it adds no width.
        if (!delim) inWord = true;
        const GlyphEntry* g = readyAsciiGlyph(ascii, cp, type);
        if (!g) g = loadGlyphData(cp, size, type);
        if (!g) {
            if (cp > 127 && cp < CodepointLimit)
                logMessage("Can't get glyph. Codepoint is: " + decimal(cp) + ", glyph type is: " +
                           signedDecimal(type) + ", font size is: " + decimal(size));
            continue;
        }
        // As addGlyph adds at scale 1, once for both sums.
        const float w = g->image ? g->image->getWidth() + g->image->getScaledOffsets().d_x : 0;
        // Segments matter only until the first cut; after it the pass goes on just for the total
        // width.
        if (scan.cut == String::npos) {
            if (segment.cur + w > segment.max) segment.max = segment.cur + w;
            segment.cur += g->advance;
        }
        if (!measured) {
            if (whole.cur + w > whole.max) whole.max = whole.cur + w;
            whole.cur += g->advance;
            if (whole.max > limit || whole.cur > limit) {
                measured = true;
                // Both answers are known, so the rest of the text need not be read.
                if (scan.cut != String::npos) break;
            }
        }
    }
    // The last word has no delimiter after it to settle it, so that happens here. Delimiters at
    // the very end belong to no word and leave resume at the end of the last one. An early break
    // does not get here, as i is then short of len.
    if (i == len && inWord && scan.cut == String::npos) {
        const float sum = scan.sum + extent(segment);
        if (sum > wrap_limit) {
            scan.cut = scan.resume;
        } else {
            scan.sum = sum;
            scan.resume = len;
        }
    }
    return extent(whole);
}

float Font::getAnsiTextExtent(const char* text, uint8_t size, int type, float x_scale) const {
    const char* converted = String::ansiToUtf8(text);
    // If the conversion yields null, empty text is measured and the width is 0.
    return getTextExtent(converted ? String(reinterpret_cast<const utf8*>(converted)) : String(), size, type, x_scale);
}

// Finds the character under a pixel counted from the left edge of start_char. With glyphs of 10,
// pixel 25 passes the edges at 10 and 20 and falls before 30, so the result is start_char + 2. A
// pixel on an edge belongs to the character after it, and one past the last glyph gives the text
// length.
size_t Font::getCharAtPixel(const String& text, size_t start_char, float pixel, uint8_t size, int type,
                            float x_scale) const {
    if (pixel <= 0 || start_char >= text.length()) return start_char;
    float cur = 0, max = 0;
    for (size_t i = start_char; i < text.length(); ++i) {
        const GlyphEntry* g = getGlyphData(text[String::size_type(i)], size, type);
        if (!g) continue;
        const float w = g->image ? x_scale * (g->image->getWidth() + g->image->getScaledOffsets().d_x) : 0;
        const float next = cur + x_scale * g->advance;
        if (cur + w > max) max = cur + w;
        // The edge is the larger of the advance and the furthest image edge, so a glyph that
        // overhangs its advance can still be hit there.
        if (pixel < (next > max ? next : max)) return i;
        cur = next;
    }
    return text.length();
}

// position is the top left corner of the line; glyphs are placed from the baseline derived from
// it. Characters without a glyph are left out and do not move the pen.
void Font::drawText(GeometryBuffer& buffer, const String& text, const Point& position, const Rect* clip_rect,
                    float positionScale, const ColourRect& colours, uint8_t size, int type, float space_extra,
                    float x_scale, float y_scale, bool underline, bool strikeout) const {
    const float base_y = position.d_y + getBaseline_impl(size, type, y_scale);
    float x = position.d_x;
    for (String::size_type i = 0; i < text.length(); ++i) {
        const utf32 cp = text[i];
        const GlyphEntry* g = getGlyphData(cp, size, type);
        if (!g) continue;
        if (const Image* img = g->image) {
            const float offset_y = img->getScaledOffsets().d_y;
            // Corrects for an image offset that is not scaled with y_scale. At scale 1 the
            // correction is 0; an offset of -12 at scale 2 moves the top up by another 12.
            const float top = base_y - (offset_y - offset_y * y_scale);
            const Rect dest(x, top, x + x_scale * img->getWidth(), top + y_scale * img->getHeight());
            img->draw(buffer, dest, clip_rect, positionScale, colours, TopLeftToBottomRight, 0);
            buffer.addImage(img);
        }
        x += x_scale * g->advance;
        // The extra space is added as it is, without x_scale, and only after codepoint 32, so
        // words move apart while their letters keep their spacing.
        if (cp == 32) x += space_extra;
    }
    drawLines(buffer, text, position, clip_rect, positionScale, colours, size, type, underline, strikeout);
}

// A quad has colours only at its corners, so three colours from top to bottom take two draws. The
// glyph is drawn twice over the same area, clipped once to its upper half and once to its lower
// half.
void Font::drawPolychromeText(GeometryBuffer& buffer, const String& text, const Point& position, const Rect* clip_rect,
                              float positionScale, const colour& top, const colour& centre, const colour& bottom,
                              uint8_t size, int type, float space_extra, bool underline, bool strikeout) const {
    const float base_y = position.d_y + getBaseline_impl(size, type, 1.0f);
    const ColourRect upperColours(top, top, centre, centre);
    const ColourRect lowerColours(centre, centre, bottom, bottom);
    float x = position.d_x;
    for (String::size_type i = 0; i < text.length(); ++i) {
        const utf32 cp = text[i];
        const GlyphEntry* g = getGlyphData(cp, size, type);
        if (!g) continue;
        if (const Image* img = g->image) {
            // The area the glyph covers, image offsets included, is needed to split it into
            // halves. dest below leaves the offsets out, as in drawText().
            const Rect screen(x + img->getScaledOffsets().d_x, base_y + img->getScaledOffsets().d_y,
                              x + img->getScaledOffsets().d_x + img->getWidth(),
                              base_y + img->getScaledOffsets().d_y + img->getHeight());
            const float middle = screen.d_top + screen.getHeight() / 2;
            Rect upper(screen.d_left, screen.d_top, screen.d_right, middle);
            Rect lower(screen.d_left, middle, screen.d_right, screen.d_bottom);
            if (clip_rect) {
                // A draw takes one clip rectangle, so the caller's clip has to be merged into each
                // half.
                upper = upper.getIntersection(*clip_rect);
                lower = lower.getIntersection(*clip_rect);
            }
            const Rect dest(x, base_y, x + img->getWidth(), base_y + img->getHeight());
            img->draw(buffer, dest, &upper, positionScale, upperColours, TopLeftToBottomRight, 0);
            img->draw(buffer, dest, &lower, positionScale, lowerColours, TopLeftToBottomRight, 0);
            buffer.addImage(img);
        }
        x += g->advance;
        if (cp == 32) x += space_extra;
    }
    // Lines sit low in the text and have no gradient of their own, so they take the bottom colour.
    drawLines(buffer, text, position, clip_rect, positionScale, ColourRect(bottom), size, type, underline, strikeout);
}

void Font::drawLines(GeometryBuffer& buffer, const String& text, const Point& position, const Rect* clip_rect,
                     float positionScale, const ColourRect& colours, uint8_t size, int type, bool underline,
                     bool strikeout) const {
    if (!underline && !strikeout) return;
    const float width = getTextExtent(text, size, type, 1.0f);
    const float line_y = position.d_y + getBaseline_impl(size, type, 1.0f) + getUnderlinePos_impl(size, type, 1.0f);
    if (underline) drawLine(buffer, clip_rect, positionScale, colours, type, position.d_x, position.d_x + width, line_y);
    if (strikeout)
        drawLine(buffer, clip_rect, positionScale, colours, type, position.d_x, position.d_x + width,
                 line_y + getFontHeight_impl(size, type, 1.0f) * -0.4f);
}

// The coordinates are those of the buffer before its translation. The line is clipped by hand,
// then scaled around the buffer's pivot and added without a texture.
void Font::drawLine(GeometryBuffer& buffer, const Rect* clip_rect, float positionScale, const ColourRect& colours,
                    int type, float x0, float x1, float y) const {
    const Vector3 t = buffer.getTranslation();
    Rect region = buffer.getClippingRegion();
    const Rect local(x0, y - 2, x1, y + 1);
    Rect tested = local;
    tested.offset(Point(t.d_x, t.d_y));
    buffer.clipTested(tested, local);
    // Brings the clipping region into the line's own coordinates: with a translation of 100, a
    // region starting at 150 starts at 50 here. Only then can it be intersected with clip_rect.
    region.offset(Point(-t.d_x, -t.d_y));
    if (clip_rect) {
        const Rect area = clip_rect->getIntersection(region);
        if (y < area.d_top || y > area.d_bottom) return;
        // Both ends are clamped to the visible area: for 10 to 50, a line from 0 to 80 becomes 10
        // to 50. A line wholly to one side ends up with both ends on the same edge, and the test
        // for equal ends below drops it.
        x0 = x0 < area.d_left ? area.d_left : (x0 > area.d_right ? area.d_right : x0);
        x1 = x1 < area.d_left ? area.d_left : (x1 > area.d_right ? area.d_right : x1);
    }
    if (x0 == x1) return;
    buffer.setActiveTexture(nullptr, 0);
    const Vector2 pivot = buffer.getScalePivot();
    auto scaled = [&](float px, float py) {
        // Scales the distance from the pivot: with a pivot of 100 and a scale of 2, 110 becomes
        // 120.
        return Vector3(pivot.d_x + positionScale * (px - pivot.d_x), pivot.d_y + positionScale * (py - pivot.d_y), 0);
    };
    // Bordered text gets a black band behind its lines too, from 2 above to 1 below the line. It
    // is added before the line itself, so that the line lies on top.
    if (type == GT_Bordered || type == GT_BoldBordered) {
        Rect band(x0, y - 2, x1, y + 1);
        if (clip_rect) band = band.getIntersection(*clip_rect);
        band = band.getIntersection(region);
        if (band.getWidth() != 0 && band.getHeight() != 0) {
            // Widened after clipping, so the border still shows a pixel beyond each end of the
            // visible line.
            band.d_left -= 1;
            band.d_right += 1;
            const colour left(0, 0, 0, colours.d_bottom_left.getAlpha());
            const colour right(0, 0, 0, colours.d_bottom_right.getAlpha());
            const Vertex tl = {scaled(band.d_left, band.d_top), Vector2(0, 0), left};
            const Vertex bl = {scaled(band.d_left, band.d_bottom), Vector2(0, 0), left};
            const Vertex tr = {scaled(band.d_right, band.d_top), Vector2(0, 0), right};
            const Vertex br = {scaled(band.d_right, band.d_bottom), Vector2(0, 0), right};
            // Two triangles that share the diagonal from top left to bottom right.
            const Vertex quad[6] = {tl, br, bl, tl, tr, br};
            buffer.appendGeometry(quad, 6, 0);
        }
    }
    // The ends take the bottom left and bottom right colours, so a gradient across the text
    // carries on along the line.
    const Vertex start = {scaled(x0, y), Vector2(0, 0), colours.d_bottom_left};
    const Vertex end = {scaled(x1, y), Vector2(0, 0), colours.d_bottom_right};
    buffer.appendLine(start, end);
}

void Font::writeXMLToStream(XMLSerializer& xml_stream) const {
    xml_stream.openTag("Font").attribute("Name", d_name).attribute("Filename", d_filename).attribute("Type", d_type);
    if (!d_resourceGroup.empty()) xml_stream.attribute("ResourceGroup", d_resourceGroup);
    // The font type adds its own data while the Font tag is still open, so its attributes and
    // child elements end up inside it.
    writeXMLToStream_impl(xml_stream);
    xml_stream.closeTag();
}

// ---- font files --------------------------------------------------------------------------------

Font_xmlHandler::Font_xmlHandler(const String& filename, const String& resource_group)
    : d_font(nullptr), d_objectRead(false) {
    // The whole file is parsed within the constructor, and the callbacks below fill d_font. The
    // members must be set before this, which the initialiser list does.
    System::getSingleton().getXMLParser()->parseXMLFile(
        *this, filename, "Font.xsd", resource_group.empty() ? Font::getDefaultResourceGroup() : resource_group);
}

// The handler owns the font until getObject() has handed it out, so a font nobody asked for is
// freed here.
Font_xmlHandler::~Font_xmlHandler() {
    if (!d_objectRead) delete d_font;
}

const String& Font_xmlHandler::getName() const {
    if (!d_font)
        throw InvalidRequestException("Font_xmlHandler::getName: Attempt to access null object.", "ZGUIFont_xmlHandler",
                                      90);
    return d_font->getName();
}

Font& Font_xmlHandler::getObject() const {
    if (!d_font)
        throw InvalidRequestException("Font_xmlHandler::getObject: Attempt to access null object.",
                                      "ZGUIFont_xmlHandler", 100);
    // From here on the font belongs to the caller. The flag is changed in a const method, as the
    // getter also marks the handover.
    d_objectRead = true;
    return *d_font;
}

// Elements with other names are passed over without a message.
void Font_xmlHandler::elementStart(const String& element, const XMLAttributes& attributes) {
    if (sameText(element, "Font"))
        elementFontStart(attributes);
    else if (sameText(element, "Mapping"))
        elementMappingStart(attributes);
}

// The Type attribute picks the class. An unknown type is logged, and a font read earlier from the
// same file is kept, as the return comes before it is replaced.
void Font_xmlHandler::elementFontStart(const XMLAttributes& attributes) {
    const String type(attributes.getValueAsString("Type"));
    const String name(attributes.getValueAsString("Name"));
    const String filename(attributes.getValueAsString("Filename"));
    const String group(attributes.getValueAsString("ResourceGroup"));
    const bool autoScaled = attributes.getValueAsBool("AutoScaled", false);
    const float horz = attributes.getValueAsFloat("NativeHorzRes", 640);
    const float vert = attributes.getValueAsFloat("NativeVertRes", 480);
    Font* font = nullptr;
    if (sameText(type, "FreeType")) {
        font = new FreeTypeFont(name, attributes.getValueAsBool("AntiAlias", true), filename,
                                System::getSingleton().getSystemScale(), group, autoScaled, horz, vert);
    } else if (sameText(type, "Pixmap")) {
        font = new PixmapFont(name, filename, group, autoScaled, horz, vert);
    } else {
        logMessage("Font_xmlHandler::elementFontStart: Encountered unknown font type of '" + type + "'");
        return;
    }
    // A second Font element replaces the first font, which nobody holds yet.
    delete d_font;
    d_font = font;
}

// A mapping applies to the Font element read before it, so the order in the file matters. Mappings
// for other font types are ignored.
void Font_xmlHandler::elementMappingStart(const XMLAttributes& attributes) {
    if (!d_font) {
        logMessage("Font_xmlHandler::elementMappingStart: Attempt to access null object.");
        return;
    }
    // The cast below rests on this test of the type name.
    if (!sameText(d_font->getTypeName(), "Pixmap")) return;
    static_cast<PixmapFont*>(d_font)->defineMapping(utf32(attributes.getValueAsInteger("Codepoint", 0)),
                                                     attributes.getValueAsString("Image"),
                                                     attributes.getValueAsFloat("HorzAdvance", -1.0f));
}

// ---- the manager -------------------------------------------------------------------------------

FontManager::FontManager() : NamedXMLResourceManager<Font, Font_xmlHandler>("Font") {}

// Called here and not left to a base class destructor, where a virtual call would no longer reach
// this class's destroyObject().
FontManager::~FontManager() { destroyAll(); }

void FontManager::doPostObjectAdditionAction(Font& object) {
    // Runs once the font is in the collection, so a size of 1 means that it is the only one. The
    // same happens to the first font added after the others have all been destroyed.
    if (d_objects.size() == 1) System::getSingleton().setDefaultFont(&object);
}

void FontManager::destroyObject(ObjectRegistry::iterator ob) {
    Font* const font = ob->second;
    // Out of the collection first: text parsed again while the windows hear of it finds the font
    // gone by name, and a handler that destroys fonts cannot reach it twice.
    d_objects.erase(ob);
    System* system = System::getSingletonPtr();
    // Done before the windows are told, so that those falling back to the default font are not
    // handed the one being destroyed.
    if (system && system->getDefaultFont() == font) system->setDefaultFont(static_cast<Font*>(nullptr));
    // A window that named the font falls back to the default one, as though it had named none; any
    // other window may use it through markup in its text, so each one measures its text again.
    if (WindowManager* wm = WindowManager::getSingletonPtr()) {
        // Copied: a font handler may create or destroy windows.
        std::vector<Window*> windows;
        for (const auto& entry : wm->getRegistry()) windows.push_back(entry.second);
        for (Window* w : windows) {
            // Asks with false, where TreeItem::getFont() passes true, to find the windows that use
            // this font themselves.
            if (w->getFont(false) == font) {
                w->setFont(static_cast<Font*>(nullptr));
            } else {
                WindowEventArgs changed(w);
                w->onFontChanged(changed);
            }
        }
    }
    // Comes last, as the windows were compared with the font and told of the change while it still
    // existed. The destructor raises the generation, by which tree items notice that their pointer
    // may be stale.
    delete font;
}

// Compares addresses only and reads nothing through font, so it can be asked about a font that has
// already been destroyed. It goes through the whole collection, which is why forgetIfDestroyed()
// first compares generations.
bool FontManager::holds(const Font* font) const {
    for (const ObjectRegistry::value_type& entry : d_objects)
        if (entry.second == font) return true;
    return false;
}

// True means that some font was destroyed since the caller last asked, not that this one was. With
// 3 kept and 5 current, the caller's value becomes 5 and the font is looked up; if it is still
// held, the pointer stays and the result is still true. Without a manager the pointer is cleared.
bool FontManager::forgetIfDestroyed(uint32_t& generation, Font*& font) {
    if (generation == Font::getGeneration()) return false;
    generation = Font::getGeneration();
    FontManager* fonts = getSingletonPtr();
    if (font && !(fonts && fonts->holds(font))) font = nullptr;
    return true;
}

void FontManager::notifyDisplaySizeChanged(const Size& size) {
    for (ObjectRegistry::value_type& entry : d_objects) entry.second->notifyDisplaySizeChanged(size);
}

}  // namespace ZGUI
