// The scalable font: one FreeType face per size over the font file kept in memory, glyphs
// rasterised on first use into glyph page slots, in plain, bold and bordered forms.
#pragma once

#include "zgui/font.h"
#include "zgui/resource_provider.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <vector>

namespace ZGUI {

// Grey level, then alpha.
struct Pixel {
    uint8_t grey;
    uint8_t alpha;
};
static_assert(sizeof(Pixel) == 2, "glyph buffers upload two bytes per pixel");

class FreeTypeFont : public Font {
public:
    FreeTypeFont(const String& font_name, bool anti_aliased, const String& font_filename, float ui_scale,
                 const String& resource_group, bool auto_scaled, float native_horz_res, float native_vert_res);
    ~FreeTypeFont() override;

    uint getMemoryUsage() const override;
    Property* findProperty(const String& name) const override;

    bool isAntiAliased() const { return d_antiAliased; }
    void setAntiAliased(bool anti_aliased) { d_antiAliased = anti_aliased; }
    float getUIScale() const { return d_uiScale; }
    uint32_t getFontDataSize() const { return d_fontData.getSize(); }

    // The face of a size, opened on first use; null when the font data gives none.
    FT_Face getFace(uint8_t size) const;
    const FontGlyphParam& getFontParam(uint8_t size, int type) const;

    // The rasterisers, on the current glyph bitmap: plain types add the coverage to a white
    // buffer; bordered types stamp a grey outline around a white body one pixel in.
    static void drawGlyphNormal(const FT_Bitmap& bitmap, Pixel* buffer, uint buf_width);
    static void drawGlyphBordered(const FT_Bitmap& bitmap, Pixel* buffer, uint buf_width);
    // The slot size for a glyph of this many pixels: a power of two from 32, at most max_size.
    static uint slotSizeFor(uint width, uint height, int type, uint max_size);
    // FreeType's message for an error code, or null for codes it has none for.
    static const char* errorMessage(FT_Error error);

protected:
    bool rasteriseGlyph(utf32 cp, uint8_t size, int type) const override;
    void updateFont() override {}
    void writeXMLToStream_impl(XMLSerializer& xml_stream) const override;
    float getLineSpacing_impl(uint8_t size, int type, float y_scale) const override;
    float getFontHeight_impl(uint8_t size, int type, float y_scale) const override;
    float getBaseline_impl(uint8_t size, int type, float y_scale) const override;
    float getUnderlinePos_impl(uint8_t size, int type, float y_scale) const override;

private:
    bool load(FT_Face face, uint8_t size) const;
    void defineGlyph(FT_Face face, utf32 cp, uint8_t size, int type);
    bool renderGlyph(FT_Face face, Image* slot, utf32 cp, uint slot_size, uint8_t size, int type);
    uint maxTextureSize() const;

    bool d_antiAliased;
    mutable std::map<uint8_t, FT_Face> d_faces;
    float d_uiScale;
    RawDataContainer d_fontData;
    // The glyph buffer, kept between glyphs so that rasterising allocates nothing.
    std::vector<Pixel> d_glyphBuffer;

    static FT_Library ms_library;
    static int ms_useCount;
};

}  // namespace ZGUI
