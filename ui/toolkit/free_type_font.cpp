// FreeType fonts: faces per size over the font file in memory, metrics, glyph rasterising into
// glyph page slots.
#include "zgui/free_type_font.h"

#include "zgui/glyph_page_cache.h"
#include "zgui/imageset.h"
#include "zgui/property_helper.h"
#include "zgui/renderer.h"
#include "zgui/system.h"
#include "zgui/xml_serializer.h"
#include "toolkit_shared.h"

#include FT_GLYPH_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <cstdio>
#include <vector>

namespace ZGUI {

namespace {

using ToolkitShared::logMessage;
using ToolkitShared::decimal;

// One row of the FreeType error table; a null message marks the end, since a code of 0 could also
// be a real entry.
struct ErrorText {
    int code;
    const char* message;
};

#undef FTERRORS_H_
// These macros turn FreeType's error header into array rows of value and text, dropping the
// symbolic name. The include guard is undefined above so that the header expands again even if it
// was read before.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
// The end macro supplies the closing brace and semicolon, so none follow the include.
const ErrorText ft_errors[] =
#include FT_ERRORS_H

int ceil64(FT_Pos value) { return int((value + 63) >> 6); }

// One coverage stamp of the bordered rasteriser.
void stamp(Pixel& p, uint8_t grey, int alphaFactor, int coverage) {
    // Coverage is weighted by alphaFactor out of 256: full coverage 255 with factor 127 gives e =
    // 126. On an empty black pixel with grey 64 that leaves alpha 126 and grey 8064 / 256 = 31,
    // and a second such stamp raises alpha to 252.
    const int e = alphaFactor * coverage / 256;
    const int alpha = p.alpha + e;
    p.alpha = uint8_t(alpha > 255 ? 255 : alpha);
    // Floor division: the grey may move down.
    const int num = (int(grey) - int(p.grey)) * e;
    // C++ division rounds towards zero, so negative values are rounded down by hand: num = -1
    // gives -1 here, where plain division would give 0.
    const int step = num >= 0 ? num / 256 : -((-num + 255) / 256);
    const int g = p.grey + step;
    p.grey = uint8_t(g > 255 ? 255 : (g < 0 ? 0 : g));
}

// A negative pitch means the rows are stored bottom up, so the top row is the last in memory: with
// 10 rows, y = 0 starts 9 strides past the buffer's start.
const uint8_t* bitmapRow(const FT_Bitmap& bitmap, uint y) {
    return bitmap.pitch >= 0 ? bitmap.buffer + size_t(y) * size_t(bitmap.pitch)
                             : bitmap.buffer + size_t(bitmap.rows - 1 - y) * size_t(-bitmap.pitch);
}

// Reading yields zero and writing does nothing, because this font keeps a face per size and takes
// the size with each call.
class PointSizeProperty : public Property {
public:
    PointSizeProperty() : Property("PointSize", "This is the point size of the font.", "float", "0.0") {}
    String get(const PropertyReceiver*) const override { return PropertyHelper::floatToString(0); }
    void set(PropertyReceiver*, const String&) override {}
};

class AntialiasedProperty : public Property {
public:
    AntialiasedProperty()
        : Property("Antialiased",
                   "This is a flag indicating whenever to render antialiased font or not. Value is either true or false.",
                   "bool") {}
    // The cast is unchecked, here and in set, so the receiver must be a FreeTypeFont.
    String get(const PropertyReceiver* receiver) const override {
        return PropertyHelper::boolToString(static_cast<const FreeTypeFont*>(receiver)->isAntiAliased());
    }
    void set(PropertyReceiver* receiver, const String& value) override {
        static_cast<FreeTypeFont*>(receiver)->setAntiAliased(PropertyHelper::stringToBool(value));
    }
};

// The map is filled on the first call, and the empty test keeps later calls from registering
// again. The properties are static too, so they stay alive for lookups after the call returns.
const PropertyMap& freeTypeProperties() {
    static PointSizeProperty pointSize;
    static AntialiasedProperty antialiased;
    static PropertyMap map;
    if (map.empty()) {
        PropertySet::registerProperty(&pointSize, map);
        PropertySet::registerProperty(&antialiased, map);
    }
    return map;
}

}  // namespace

// One FreeType library serves all fonts of this class: the first one constructed opens it and the
// last one destroyed closes it.
FT_Library FreeTypeFont::ms_library = nullptr;
int FreeTypeFont::ms_useCount = 0;

// Returns null for a code that is not in the table, so callers supply their own fallback text.
const char* FreeTypeFont::errorMessage(FT_Error error) {
    for (const ErrorText* e = ft_errors; e->message; ++e)
        if (e->code == error) return e->message;
    return nullptr;
}

FreeTypeFont::FreeTypeFont(const String& font_name, bool anti_aliased, const String& font_filename, float ui_scale,
                           const String& resource_group, bool auto_scaled, float native_horz_res,
                           float native_vert_res)
    : Font(font_name, "FreeType", font_filename, resource_group, auto_scaled, native_horz_res, native_vert_res),
      d_antiAliased(anti_aliased),
      d_uiScale(ui_scale) {
    if (ms_useCount++ == 0) FT_Init_FreeType(&ms_library);
    System* system = System::getSingletonPtr();
    ResourceProvider* provider = system ? system->getResourceProvider() : nullptr;
    if (provider) {
        provider->loadRawDataContainer(font_filename, d_fontData, "");
        // The alternative paths are tried in order only while no data has been loaded; the first
        // that delivers some ends the search.
        for (const String& path : system->getAlternativeFontPaths()) {
            if (d_fontData.getDataPtr()) break;
            provider->loadRawDataContainer(path, d_fontData, "");
        }
    }
    // Opening one face now makes an unusable font file show up in the log at construction. The
    // face stays in d_faces for later use.
    getFace(14);
}

FreeTypeFont::~FreeTypeFont() {
    // The order matters: faces read from d_fontData and belong to ms_library, so they go first,
    // then the data, then the library with the last font.
    for (auto& face : d_faces) FT_Done_Face(face.second);
    d_faces.clear();
    System* system = System::getSingletonPtr();
    if (system && system->getResourceProvider()) system->getResourceProvider()->unloadRawDataContainer(d_fontData);
    if (--ms_useCount == 0) {
        FT_Done_FreeType(ms_library);
        ms_library = nullptr;
    }
}

uint FreeTypeFont::getMemoryUsage() const { return Font::getMemoryUsage() + d_fontData.getSize() + 72; }

// The properties of this class are searched first and so win over base class ones of the same
// name.
Property* FreeTypeFont::findProperty(const String& name) const {
    if (Property* p = findInMap(freeTypeProperties(), name)) return p;
    return Font::findProperty(name);
}

// Without a renderer the limit is 0, which makes rasteriseGlyph turn down any glyph that has a
// width or height.
uint FreeTypeFont::maxTextureSize() const {
    System* system = System::getSingletonPtr();
    return system && system->getRenderer() ? system->getRenderer()->getMaxTextureSize() : 0;
}

// Faces are made on demand and kept per size. Null means no usable face; a failure is not stored,
// so the next call for that size tries again.
FT_Face FreeTypeFont::getFace(uint8_t size) const {
    auto it = d_faces.find(size);
    if (it != d_faces.end()) return it->second;
    if (!ms_library) return nullptr;
    FT_Face face = nullptr;
    // FreeType does not copy the memory it is given, so d_fontData must stay loaded and unmoved
    // until FT_Done_Face.
    const FT_Error error = FT_New_Memory_Face(ms_library, d_fontData.getDataPtr(), FT_Long(d_fontData.getSize()), 0, &face);
    if (error) {
        const char* message = errorMessage(error);
        logMessage("FreeTypeFont::updateFont: Failed to create face from font file '" + d_filename +
                   "'error was: " + (message ? message : "unknow error"));
        return nullptr;
    }
    // FreeType selects a Unicode charmap when it opens a face. With none selected, codepoints
    // could not be mapped to glyphs, so the face is released again.
    if (!face->charmap) {
        FT_Done_Face(face);
        logMessage("FreeTypeFont::updateFont: The font '" + d_name +
                   "' does not have a Unicode charmap, and cannot be used.");
        return nullptr;
    }
    load(face, size);
    d_faces[size] = face;
    return face;
}

bool FreeTypeFont::load(FT_Face face, uint8_t size) const {
    uint hdpi = 96, vdpi = 96;
    System* system = System::getSingletonPtr();
    if (system && system->getRenderer()) {
        hdpi = uint(system->getRenderer()->getDisplayDPI().d_x);
        vdpi = uint(system->getRenderer()->getDisplayDPI().d_y);
    }
    // Glyphs are made at the size they are drawn: the UI scale goes into the face's size, so the
    // bitmaps, the advances and the metrics all come out at the same scale.
    float width = float(size) * 64 * d_uiScale, height = float(size) * 64 * d_uiScale;
    if (d_autoScale) {
        width *= d_horzScaling;
        height *= d_vertScaling;
    }
    // The size is in 26.6 fixed point: 14 points at a UI scale of 1.5 give 14 * 64 * 1.5 = 1344,
    // which is 21 points, or 28 pixels at 96 dpi.
    if (FT_Set_Char_Size(face, FT_F26Dot6(width), FT_F26Dot6(height), hdpi, vdpi) == 0) return true;
    // Fonts with embedded bitmaps may offer only certain sizes, so the one closest to the target
    // is tried when the exact request fails.
    if (face->face_flags & FT_FACE_FLAG_FIXED_SIZES) {
        const float target = (vdpi ? float(size) * 72.0f / float(vdpi) : float(size)) * d_uiScale;
        float best = 99999;
        int choice = 0;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const float s = float(face->available_sizes[i].size) / 64.0f;
            const float d = std::fabs(s - target);
            if (d < best) {
                best = d;
                choice = int(s);
            }
        }
        // A width of 0 means the same as the height, and a resolution of 0 means 72 dpi, where a
        // point equals a pixel. A choice of 0 means that no size was picked.
        if (choice > 0 && FT_Set_Char_Size(face, 0, FT_F26Dot6(choice) * 64, 0, 0) == 0) return true;
    }
    logMessage("FreeTypeFont::load - The font '" + d_name + "' cannot be rasterised at a size of " + decimal(size) +
               " points, and cannot be used.");
    return false;
}

// Computes the metrics once per size and type and then serves them from d_glyphParams. Without a
// face the entry is returned unfilled and stays invalid, so a later call can still fill it.
const FontGlyphParam& FreeTypeFont::getFontParam(uint8_t size, int type) const {
    FT_Face face = getFace(size);
    if (System* system = System::getSingletonPtr()) {
        if (system->checkRange(-1, 4, type, "FreeTypeFont::getFontParam")) type = 0;
    } else if (type < 0 || type > 3) {
        // type indexes the params array below, so a bad one becomes 0.
        type = 0;
    }
    auto it = d_glyphParams.find(size);
    if (it == d_glyphParams.end()) it = d_glyphParams.emplace(size, FontGlyphParams()).first;
    FontGlyphParam& param = it->second.params[type];
    if (param.valid || !face) return param;
    if (face->face_flags & FT_FACE_FLAG_SCALABLE) {
        // y_scale is a 16.16 factor from font units to 26.6 pixels; dividing by both scales gives
        // pixels per unit. With 2048 units per em at 28 pixels, y_scale is 57344 and k is 28 /
        // 2048, about 0.0137.
        const float k = float(face->size->metrics.y_scale) / 64.0f / 65536.0f;
        param.ascender = float(face->ascender) * k;
        param.descender = float(face->descender) * k;
        param.lineSpacing = float(face->height) * k;
        // FreeType gives positions below the baseline as negative, so subtracting yields a
        // distance downwards: -150 units with that k and a UI scale of 1 give about 3.05.
        param.underlinePosition = d_uiScale - float(face->underline_position) * k;
        // Bordered glyphs are drawn two pixels taller, so lines and underline move apart to make
        // room.
        if (type == GT_Bordered || type == GT_BoldBordered) {
            param.lineSpacing += 2 * d_uiScale;
            param.underlinePosition += 2 * d_uiScale;
        }
    } else {
        // A face that does not scale has no use for font units; its metrics come from the selected
        // size, in 1/64 pixel.
        param.ascender = float(face->size->metrics.ascender) / 64.0f;
        param.descender = float(face->size->metrics.descender) / 64.0f;
        param.lineSpacing = float(face->size->metrics.height) / 64.0f;
    }
    param.valid = true;
    return param;
}

float FreeTypeFont::getLineSpacing_impl(uint8_t size, int type, float y_scale) const {
    return y_scale * getFontParam(size, type).lineSpacing;
}

float FreeTypeFont::getFontHeight_impl(uint8_t size, int type, float y_scale) const {
    const FontGlyphParam& p = getFontParam(size, type);
    // The descender is negative below the baseline, so subtracting adds it: 26 and -6 make 32.
    return y_scale * (p.ascender - p.descender);
}

float FreeTypeFont::getBaseline_impl(uint8_t size, int type, float y_scale) const {
    return y_scale * getFontParam(size, type).ascender;
}

float FreeTypeFont::getUnderlinePos_impl(uint8_t size, int type, float y_scale) const {
    return y_scale * getFontParam(size, type).underlinePosition;
}

void FreeTypeFont::writeXMLToStream_impl(XMLSerializer& xml_stream) const {
    // Written only when antialiasing is off; an antialiased font leaves the attribute out.
    if (!d_antiAliased) xml_stream.attribute("AntiAlias", "False");
}

// Slots are square, start at 32 and double until the glyph and its border fit: a bordered glyph 31
// wide needs 33 and gets 64. Doubling also stops once max_size is reached, so the result may be
// too small and the caller must check the glyph against the limit.
uint FreeTypeFont::slotSizeFor(uint width, uint height, int type, uint max_size) {
    const uint border = (type == GT_Bordered || type == GT_BoldBordered) ? 2 : 0;
    uint size = 32;
    while (size < max_size && (size < width + border || size < height + border)) size *= 2;
    return size;
}

// Needs the glyph of cp loaded in the face, as the advance is read from there: 704 / 64 + 1 = 12
// at a UI scale of 1. The entry is replaced whole, so its image pointers are lost.
void FreeTypeFont::defineGlyph(FT_Face face, utf32 cp, uint8_t size, int type) {
    if (cp > d_maxCodepoint) d_maxCodepoint = cp;
    GlyphSet& set = glyphSet(cp, size);
    if (type >= 0 && type < GT_Count)
        // The face is already at the drawn size; the pixel of spacing past its advance grows with
        // the scale like everything else.
        set.entries[type] = GlyphEntry{nullptr, nullptr, float(face->glyph->advance.x) / 64.0f + d_uiScale};
}

// Makes sure the entry has an image and returns whether it does, trying the cheapest way first:
// the current image, then the previous one, then a fresh render. The face holds a single loaded
// glyph, so nothing may load another into it between FT_Load_Glyph and the end of renderGlyph.
bool FreeTypeFont::rasteriseGlyph(utf32 cp, uint8_t size, int type) const {
    FreeTypeFont* self = const_cast<FreeTypeFont*>(this);
    FT_Face face = getFace(size);
    if (!face) return false;
    if (cp >= CodepointLimit) {
        logCodepointPastTable(cp);
        return false;
    }
    if (type < 0 || type >= GT_Count) return false;
    // Embedded bitmaps are ignored in both modes, so that outlines are used; the hinting follows
    // the render mode chosen later in renderGlyph.
    const FT_Int32 flags = d_antiAliased ? (FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT)
                                         : (FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
    // A codepoint the font lacks maps to index 0, the font's missing-glyph shape, and is not an
    // error here.
    const FT_Error error = FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), flags);
    if (error) {
        const char* message = errorMessage(error);
        logMessage(String("Failed to load freetype char. Error was: ") + (message ? message : "unknown error") +
                   ". Error codepoint was: " + decimal(cp));
        return false;
    }
    GlyphEntry* entry = findEntry(cp, size, type);
    // No images and no advance mark an entry that was never filled in. Defining it now gives text
    // layout an advance even if rendering fails later.
    if (!entry || (!entry->image && !entry->previousImage && entry->advance == 0)) {
        self->defineGlyph(face, cp, size, type);
        entry = findEntry(cp, size, type);
    }
    // Emboldening grows the outline and its metrics, so it has to come before the slot size is
    // measured.
    if (type == GT_BoldNormal || type == GT_BoldBordered) FT_GlyphSlot_Embolden(face->glyph);
    const uint maxSize = maxTextureSize();
    // Metrics are in 1/64 pixel and are rounded up so that no part of the shape is lost: 641
    // becomes 704 >> 6 = 11.
    const uint width = uint(ceil64(face->glyph->metrics.width));
    const uint height = uint(ceil64(face->glyph->metrics.height));
    const uint slotSize = slotSizeFor(width, height, type, maxSize);
    if (entry->image) return true;
    GlyphPageCache* cache = GlyphPageCache::getSingletonPtr();
    // The cache may still hold the earlier image; getting it back saves rendering and uploading.
    // The pointer then moves to image, so the entry does not list it twice.
    if (entry->previousImage && cache) {
        if (Image* image = cache->reclaim(entry->previousImage, slotSize)) {
            entry->image = image;
            entry->previousImage = nullptr;
            return true;
        }
    }
    // Reached only when nothing could be reclaimed, so the stale previous pointer is dropped here
    // while the advance is set anew.
    self->defineGlyph(face, cp, size, type);
    if (width > maxSize || height > maxSize || !cache) return false;
    Image* slot = cache->allocate(d_name, slotSize, cp, type, size, d_uiScale);
    return self->renderGlyph(face, slot, cp, slotSize, size, type);
}

// Renders the loaded glyph into a memory buffer, uploads it to the slot and only then enters the
// slot in the glyph entry. When rendering or uploading fails the slot goes back to the cache and
// the entry is left as it was.
bool FreeTypeFont::renderGlyph(FT_Face face, Image* slot, utf32 cp, uint slot_size, uint8_t size, int type) {
    if (!slot) {
        logMessage("Null point of glyph image. ");
        return false;
    }
    GlyphPageCache* cache = GlyphPageCache::getSingletonPtr();
    const bool bordered = type == GT_Bordered || type == GT_BoldBordered;
    if (FT_Render_Glyph(face->glyph, d_antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
        logMessage("Can't load font from memory! Codepoint is: " + decimal(cp) + ", font size is: " + decimal(size) +
                   ", glyph type is: " + decimal(type));
        cache->discard(slot, slot_size);
        return false;
    }
    // The buffer is a member so that its memory is reused from glyph to glyph; assign overwrites
    // every pixel, so nothing of the last glyph remains.
    std::vector<Pixel>& buffer = d_glyphBuffer;
    // Both start fully transparent. Bordered glyphs start black because their stamps blend the
    // grey upwards; normal ones start white, so that only alpha shapes them.
    buffer.assign(size_t(slot_size) * slot_size, bordered ? Pixel{0, 0} : Pixel{255, 0});
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    uint rows = bitmap.rows, width = bitmap.width;
    if (bordered) {
        drawGlyphBordered(bitmap, buffer.data(), slot_size);
        // One more pixel on each side for the outline.
        rows += 2;
        width += 2;
    } else {
        drawGlyphNormal(bitmap, buffer.data(), slot_size);
    }
    const Rect& area = slot->getSourceTextureArea();
    // The origin is copied before setArea below changes the slot's area.
    const float left = area.d_left, top = area.d_top;
    // A line feed has nothing to show, so the upload is skipped, yet it still receives a slot and
    // an entry like other glyphs.
    if (cp != 10) {
        Texture* texture = slot->getImageset()->getTexture();
        // The full square is sent, not just the glyph, so pixels left in the slot by an earlier
        // glyph are cleared.
        if (!texture || !texture->loadFontFromMemory(buffer.data(), uint(left), uint(top), slot_size, slot_size, 1)) {
            logMessage("Can't load font from memory! Codepoint is: " + decimal(cp) + ", font size is: " +
                       decimal(size) + ", glyph type is: " + decimal(type));
            cache->discard(slot, slot_size);
            return false;
        }
    }
    slot->setGlyph(cp, type, size);
    slot->setArea(Rect(left, top, left + float(width), top + float(rows)));
    // The vertical bearing is measured upwards from the baseline while screen coordinates grow
    // downwards, hence the minus: 1280 gives -20.
    slot->setOffset(Point(float(face->glyph->metrics.horiBearingX) / 64.0f,
                          -float(face->glyph->metrics.horiBearingY) / 64.0f));
    GlyphEntry* entry = findEntry(cp, size, type);
    entry->previousImage = entry->image;
    entry->image = slot;
    return true;
}

void FreeTypeFont::drawGlyphNormal(const FT_Bitmap& bitmap, Pixel* buffer, uint buf_width) {
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return;
    // The slot covers the glyph's metrics; a bitmap a pixel wider is cut rather than overrun.
    const uint rows = bitmap.rows < buf_width ? bitmap.rows : buf_width;
    const uint cols = bitmap.width < buf_width ? bitmap.width : buf_width;
    for (uint y = 0; y < rows; ++y) {
        const uint8_t* src = bitmapRow(bitmap, y);
        Pixel* dst = buffer + size_t(y) * buf_width;
        for (uint x = 0; x < cols; ++x) {
            const int c = src[x];
            if (c == 0) continue;
            // Coverage counts one and a half times to strengthen thin strokes: 100 becomes 150,
            // and from 170 on the pixel is opaque.
            const int alpha = dst[x].alpha + c + c / 2;
            dst[x].alpha = uint8_t(alpha > 255 ? 255 : alpha);
            // Moves the grey towards white; on the white buffer from renderGlyph the difference is
            // 0 and it stays 255.
            const int grey = dst[x].grey + c * (255 - dst[x].grey) / 256;
            dst[x].grey = uint8_t(grey > 255 ? 255 : grey);
        }
    }
}

// Each covered source pixel marks a 3 by 3 block, with its own place at the centre. That shifts
// the glyph by one pixel right and down and leaves room for the outline at the top and left.
void FreeTypeFont::drawGlyphBordered(const FT_Bitmap& bitmap, Pixel* buffer, uint buf_width) {
    if (!bitmap.buffer) return;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    struct Pass {
        uint8_t grey;
        int alphaFactor;
        bool outline;
    };
    // The dark outline is finished for the whole glyph before the white fill starts; done pixel by
    // pixel, the outline of a neighbour would darken pixels already filled.
    for (const Pass& pass : {Pass{64, 127, true}, Pass{255, 255, false}}) {
        for (uint y = 0; y < bitmap.rows; ++y) {
            const uint8_t* src = bitmapRow(bitmap, y);
            for (uint x = 0; x < bitmap.width; ++x) {
                // Mono bitmaps pack eight pixels into a byte, highest bit first: x = 10 is bit 5
                // of byte 1.
                const int c = mono ? ((src[x >> 3] >> (7 - (x & 7))) & 1) : src[x];
                if (c == 0) continue;
                for (uint dy = 0; dy < 3; ++dy) {
                    for (uint dx = 0; dx < 3; ++dx) {
                        // The outline pass skips the centre of the block and the fill pass skips
                        // everything but the centre.
                        if ((dx == 1 && dy == 1) == pass.outline) continue;
                        const uint px = x + dx, py = y + dy;
                        // Cuts off what would leave the slot; without the check on px, a mark
                        // would wrap into the next row.
                        if (px >= buf_width || py >= buf_width) continue;
                        Pixel& p = buffer[size_t(py) * buf_width + px];
                        // Mono pixels are simply replaced, while grey ones build up. A full fill
                        // stamp on an outline pixel of grey 31 and alpha 126 gives e = 254, alpha
                        // capped at 255 and grey 31 + 222 = 253.
                        if (mono)
                            p = Pixel{pass.grey, 255};
                        else
                            stamp(p, pass.grey, pass.alphaFactor, c);
                    }
                }
            }
        }
    }
}

}  // namespace ZGUI
