// The font made of ready-made images of an imageset, one image per code point, for font size 0
// and glyph type 0 only.
#pragma once

#include "zgui/font.h"

namespace ZGUI {

class Imageset;

class PixmapFont : public Font {
public:
    // A resource group of "*" names an existing imageset, which the font does not own.
    PixmapFont(const String& font_name, const String& imageset_filename, const String& resource_group,
               bool auto_scaled, float native_horz_res, float native_vert_res);
    ~PixmapFont() override;

    // Images of an imageset go (one, or all when `image` is null; with the imageset itself when
    // `imageset_gone`): the fonts mapping glyphs from them drop those glyphs.
    static void notifyImagesGone(const Imageset& set, const Image* image, bool imageset_gone);

    Property* findProperty(const String& name) const override;

    // An advance of -1 takes the image's width and offset.
    void defineMapping(utf32 codepoint, const String& image_name, float horz_advance);
    // Reads "codepoint,advance,imagename"; throws InvalidRequestException when a part is missing.
    void defineMapping(const String& value);
    const Imageset* getImageset() const { return d_glyphImages; }
    // Binds the existing imageset of that name.
    void setImageset(const String& name);

protected:
    void updateFont() override;
    void writeXMLToStream_impl(XMLSerializer& xml_stream) const override;
    float getLineSpacing_impl(uint8_t, int, float y_scale) const override { return y_scale * d_height; }
    float getFontHeight_impl(uint8_t, int, float y_scale) const override { return y_scale * (d_ascender - d_descender); }
    float getBaseline_impl(uint8_t, int, float y_scale) const override { return y_scale * d_ascender; }
    float getUnderlinePos_impl(uint8_t, int, float y_scale) const override { return y_scale * d_underlinePosition; }

private:
    void reloadImageset();
    // Lets go of the glyph imageset: destroyed when this font made it and no other font maps from it.
    void releaseImageset();

    Imageset* d_glyphImages;
    float d_origHorzScaling;
    bool d_imagesetOwner;
    float d_ascender;
    float d_descender;
    float d_height;
    float d_underlinePosition;
};

}  // namespace ZGUI
