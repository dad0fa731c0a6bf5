// Fonts: glyphs and metrics kept per (code point, font size, glyph type), text measuring, hit
// tests and drawing; font files and the font manager. Main (UI) thread only.
#pragma once

#include "zgui/image.h"
#include "zgui/named_xml_resource_manager.h"
#include "zgui/property_set.h"
#include "zgui/singleton.h"
#include "zgui/xml_attributes.h"

#include <map>

namespace ZGUI {

class GeometryBuffer;
class XMLSerializer;

struct GlyphEntry {
    const Image* image;
    // The image the glyph gave up to the glyph page cache; it may take it back.
    const Image* previousImage;
    float advance;
};

struct GlyphSet {
    GlyphEntry entries[GT_Count];
};

struct FontGlyphParam {
    float ascender;
    float descender;
    float lineSpacing;
    float underlinePosition;
    bool valid;
};

struct FontGlyphParams {
    FontGlyphParam params[GT_Count];
};

class Font : public PropertySet {
public:
    // Cells exist for code points 0 to CodepointLimit - 1.
    static const uint CodepointLimit = 65535;
    typedef std::map<uint8_t, GlyphSet> SizeGlyphMap;

    ~Font() override;

    uint getMemoryUsage() const override;
    Property* findProperty(const String& name) const override;
    void resetPropertyIterator() override;
    Property* nextProperty() override;

    const String& getName() const { return d_name; }
    const String& getTypeName() const { return d_type; }
    const String& getFileName() const { return d_filename; }
    const String& getResourceGroup() const { return d_resourceGroup; }
    static const String& getDefaultResourceGroup() { return d_defaultResourceGroup; }
    static void setDefaultResourceGroup(const String& group) { d_defaultResourceGroup = group; }
    // Moves whenever a font is destroyed: what keeps a font pointer, or text parsed with one,
    // compares it before use.
    static uint32_t getGeneration() { return ms_generation; }

    bool isCodepointAvailable(utf32 cp) const { return cp < CodepointLimit && d_cp[cp] != nullptr; }
    void setNativeResolution(const Size& size);
    const Size& getNativeResolution() const { return d_nativeResolution; }
    void setAutoScaled(bool auto_scaled);
    bool isAutoScaled() const { return d_autoScale; }
    float getHorzScaling() const { return d_horzScaling; }
    float getVertScaling() const { return d_vertScaling; }
    utf32 getMaxCodepoint() const { return d_maxCodepoint; }
    virtual void notifyDisplaySizeChanged(const Size& size);

    float getLineSpacing(uint8_t size, int type, float y_scale = 1.0f) const { return getLineSpacing_impl(size, type, y_scale); }
    float getFontHeight(uint8_t size, int type, float y_scale = 1.0f) const { return getFontHeight_impl(size, type, y_scale); }
    float getBaseline(uint8_t size, int type, float y_scale = 1.0f) const { return getBaseline_impl(size, type, y_scale); }
    float getUnderlinePos(uint8_t size, int type, float y_scale = 1.0f) const { return getUnderlinePos_impl(size, type, y_scale); }

    // The glyph, rasterised on first use; null for control characters and missing glyphs.
    const GlyphEntry* getGlyphData(utf32 cp, uint8_t size, int type) const {
        if (const GlyphEntry* g = readyAsciiGlyph(asciiSets(size), cp, type)) return g;
        return loadGlyphData(cp, size, type);
    }
    // The glyph page cache takes the image away; the glyph keeps it as its previous image.
    void releaseGlyphImage(utf32 cp, uint8_t size, int type);
    // The same for one slot image: a glyph holding it now gives it up, a glyph holding it as its
    // previous image forgets it; a glyph that has moved on to another image is left alone.
    void releaseGlyphImage(utf32 cp, uint8_t size, int type, const Image* image);
    // The entry as it stands, without rasterising; null when there is none.
    const GlyphEntry* peekGlyphData(utf32 cp, uint8_t size, int type) const { return findEntry(cp, size, type); }
    // A typed character can be shown: its glyph is known or can be made now. A scalable font
    // makes its glyphs on first use, so a letter not drawn yet has no table cell.
    bool canShowCodepoint(utf32 cp, uint8_t size, int type) const {
        return isCodepointAvailable(cp) || getGlyphData(cp, size, type) != nullptr;
    }

    float getTextExtent(const String& text, uint8_t size, int type, float x_scale = 1.0f) const;
    // The extent of `count` code points from `start`; once it passes `limit` it stops and returns
    // the extent so far.
    float getTextExtent(const String& text, String::size_type start, String::size_type count, uint8_t size,
                        int type, float x_scale, float limit) const;
    // Where word wrapping would cut a text: it sums the extents of the text's segments (from the end
    // of one word to the end of the next, each measured alone as getTextExtent measures it) until
    // the sum passes a limit.
    struct WrapScan {
        // The start of the segment that took the sum past the limit, or npos.
        String::size_type cut;
        // Without a cut: the start of the first segment not summed, and the sum before it.
        String::size_type resume;
        float sum;
    };
    // getTextExtent(text, 0, npos, size, type, 1, limit), and in the same pass the wrap scan of
    // `text` against `wrap_limit` with `delims` between words, as far as the measure went (and on
    // to the end of the segment it stopped in).
    float getWrapExtent(const String& text, uint8_t size, int type, float limit, float wrap_limit,
                        const String& delims, WrapScan& scan) const;
    float getAnsiTextExtent(const char* text, uint8_t size, int type, float x_scale = 1.0f) const;
    size_t getCharAtPixel(const String& text, size_t start_char, float pixel, uint8_t size, int type,
                          float x_scale = 1.0f) const;

    void drawText(GeometryBuffer& buffer, const String& text, const Point& position, const Rect* clip_rect,
                  float positionScale, const ColourRect& colours, uint8_t size, int type, float space_extra = 0.0f,
                  float x_scale = 1.0f, float y_scale = 1.0f, bool underline = false, bool strikeout = false) const;
    void drawPolychromeText(GeometryBuffer& buffer, const String& text, const Point& position, const Rect* clip_rect,
                            float positionScale, const colour& top, const colour& centre, const colour& bottom,
                            uint8_t size, int type, float space_extra = 0.0f, bool underline = false,
                            bool strikeout = false) const;

    void writeXMLToStream(XMLSerializer& xml_stream) const;

protected:
    Font(const String& name, const String& type_name, const String& filename, const String& resourceGroup,
         bool auto_scaled, float native_horz_res, float native_vert_res);

    virtual bool rasteriseGlyph(utf32, uint8_t, int) const { return false; }
    virtual void updateFont() = 0;
    virtual void writeXMLToStream_impl(XMLSerializer& xml_stream) const = 0;
    virtual float getLineSpacing_impl(uint8_t size, int type, float y_scale) const = 0;
    virtual float getFontHeight_impl(uint8_t size, int type, float y_scale) const = 0;
    virtual float getBaseline_impl(uint8_t size, int type, float y_scale) const = 0;
    virtual float getUnderlinePos_impl(uint8_t size, int type, float y_scale) const = 0;

    // The cell of cp (created when missing) and its set for `size`; cp must be below the limit.
    GlyphSet& glyphSet(utf32 cp, uint8_t size);
    // Below this code point a set is also reached through a flat table per size, so measuring
    // common text needs no map search.
    static const utf32 AsciiLimit = 128;
    // The table of `size` (null until a set of that size is made); sets live as long as the font.
    const GlyphSet* const* asciiSets(uint8_t size) const { return d_asciiSets[size]; }
    // The entry when the table holds a set with an image for cp, else null.
    static const GlyphEntry* readyAsciiGlyph(const GlyphSet* const* sets, utf32 cp, int type) {
        if (!sets || cp - 32 >= AsciiLimit - 32 || static_cast<unsigned>(type) >= unsigned(GT_Count)) return nullptr;
        const GlyphSet* set = sets[cp];
        return set && set->entries[type].image ? &set->entries[type] : nullptr;
    }
    // getGlyphData past the flat table: looks the glyph up in its cell and rasterises it.
    const GlyphEntry* loadGlyphData(utf32 cp, uint8_t size, int type) const;
    // An extent being summed: the pen position and the farthest pixel so far.
    struct ExtentSum {
        float cur;
        float max;
    };
    // Adds one glyph; true once the sum is past limit.
    static bool addGlyph(const GlyphEntry& g, float x_scale, float limit, ExtentSum& sum);
    // Sums the glyphs from i on while the flat table has them ready; returns where it stopped
    // (end once the sum is past limit).
    static String::size_type sumReadyGlyphs(const GlyphSet* const* ascii, const utf32* cps, String::size_type i,
                                            String::size_type end, int type, float x_scale, float limit,
                                            ExtentSum& sum);
    GlyphEntry* findEntry(utf32 cp, uint8_t size, int type) const;
    // Logs a code point past the glyph table, once per font.
    void logCodepointPastTable(utf32 cp) const;
    void drawLine(GeometryBuffer& buffer, const Rect* clip_rect, float positionScale, const ColourRect& colours,
                  int type, float x0, float x1, float y) const;
    void drawLines(GeometryBuffer& buffer, const String& text, const Point& position, const Rect* clip_rect,
                   float positionScale, const ColourRect& colours, uint8_t size, int type, bool underline,
                   bool strikeout) const;

    String d_name;
    String d_type;
    String d_filename;
    String d_resourceGroup;
    mutable std::map<uint8_t, FontGlyphParams> d_glyphParams;
    bool d_autoScale;
    Size d_nativeResolution;
    float d_horzScaling;
    float d_vertScaling;
    utf32 d_maxCodepoint;
    mutable bool d_loggedPastTable;
    SizeGlyphMap* d_cp[CodepointLimit];
    const GlyphSet** d_asciiSets[256];

    static String d_defaultResourceGroup;
    static uint32_t ms_generation;
};

// Builds one font from a font file.
class Font_xmlHandler : public XMLHandler {
public:
    Font_xmlHandler(const String& filename, const String& resource_group);
    ~Font_xmlHandler() override;

    const String& getName() const;
    Font& getObject() const;

    void elementStart(const String& element, const XMLAttributes& attributes) override;

private:
    void elementFontStart(const XMLAttributes& attributes);
    void elementMappingStart(const XMLAttributes& attributes);

    Font* d_font;
    mutable bool d_objectRead;
};

class FontManager : public Singleton<FontManager>, public NamedXMLResourceManager<Font, Font_xmlHandler> {
public:
    FontManager();
    ~FontManager() override;

    void notifyDisplaySizeChanged(const Size& size);
    // Whether the font is one the manager holds; the pointer is compared, never read.
    bool holds(const Font* font) const;
    // For a holder that keeps its own font pointer: false while no font was destroyed since
    // `generation`; otherwise brings `generation` up to date, lets go of `font` if it was among
    // them, and returns true (text measured with any destroyed font wants parsing again).
    static bool forgetIfDestroyed(uint32_t& generation, Font*& font);

protected:
    // The first font becomes the System's default font.
    void doPostObjectAdditionAction(Font& object) override;
    // A destroyed default font leaves the System without one rather than with a dangling pointer.
    void destroyObject(ObjectRegistry::iterator ob) override;
};

}  // namespace ZGUI
