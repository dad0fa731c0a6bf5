// The leaves of a widget look: frame, image and text components, each drawing into the
// rectangle of its component area within the window's geometry buffer.
#pragma once

#include "zgui/image.h"
#include "zgui/rendered_string.h"
#include "zgui/colour.h"
#include "zgui/theme/theme_dimensions.h"

#include <memory>

namespace ZGUI {

class Image;
class FormattedRenderedString;
class FlatImagery;

class ThemeComponentBase {
public:
    ThemeComponentBase();
    virtual ~ThemeComponentBase() {}

    void render(const Window& srcWindow, float scale, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;
    void render(const Window& srcWindow, float scale, const Rect& baseRect, const ColourRect* modColours = nullptr,
                const Rect* clipper = nullptr, bool clipToDisplay = false) const;

    const ComponentArea& getComponentArea() const { return d_area; }
    void setComponentArea(const ComponentArea& area) { d_area = area; }
    const ColourRect& getColours() const { return d_colours; }
    void setColours(const ColourRect& cols) { d_colours = cols; }
    // A "color" definition, or a "colorrect" one when isRect is set.
    void setColoursPropertySource(const PropertyDefinitionBase* property, bool isRect) {
        d_colourProperty = property;
        d_colourPropertyIsRect = isRect;
    }
    void setVertFormattingPropertySource(const PropertyDefinitionBase* property) { d_vertFormatProperty = property; }
    void setHorzFormattingPropertySource(const PropertyDefinitionBase* property) { d_horzFormatProperty = property; }

protected:
    friend class FlatImagery;
    virtual void render_impl(const Window& srcWindow, Rect& destRect, const ColourRect* modColours,
                             const Rect* clipper, bool clipToDisplay, float scale) const = 0;

    // The component colours for the window, modulated when colours are given.
    ColourRect initColoursRect(const Window& wnd, const ColourRect* modCols) const;
    // The gray flag for the window: the render mode property's value when one is named.
    static int resolveRenderMode(const Window& wnd, const String& property, int grayMode);
    int vertFormatFromProperty(const Window& wnd, int stored, bool text) const;
    int horzFormatFromProperty(const Window& wnd, int stored, bool text) const;

    ComponentArea d_area;
    ColourRect d_colours;
    const PropertyDefinitionBase* d_colourProperty;
    bool d_colourPropertyIsRect;
    const PropertyDefinitionBase* d_vertFormatProperty;
    const PropertyDefinitionBase* d_horzFormatProperty;
};

class ImageryComponent : public ThemeComponentBase {
public:
    ImageryComponent();

    const Image* getImage() const { return d_image; }
    void setImage(const Image* image) { d_image = image; }
    // Nothing changes when either name is empty; an unknown imageset or image leaves no image.
    void setImage(const String& imageset, const String& image);
    void setImagePropertySource(const PropertyDefinitionBase* property) { d_imageProperty = property; }
    void setVerticalFormatting(VerticalFormatting fmt) { d_vertFormatting = fmt; }
    void setHorizontalFormatting(HorizontalFormatting fmt) { d_horzFormatting = fmt; }
    void setRenderModeProperty(const String& property) { d_renderModeProperty = property; }
    void setRenderMode(int gray) { d_grayMode = gray; }

protected:
    void render_impl(const Window& srcWindow, Rect& destRect, const ColourRect* modColours, const Rect* clipper,
                     bool clipToDisplay, float scale) const override;

    friend class FlatImagery;
    ImageRef d_image;
    VerticalFormatting d_vertFormatting;
    HorizontalFormatting d_horzFormatting;
    const PropertyDefinitionBase* d_imageProperty;
    String d_renderModeProperty;
    int d_grayMode;
};

class FrameComponent : public ThemeComponentBase {
public:
    FrameComponent();

    void setBackgroundVerticalFormatting(VerticalFormatting fmt) { d_vertFormatting = fmt; }
    void setBackgroundHorizontalFormatting(HorizontalFormatting fmt) { d_horzFormatting = fmt; }
    const Image* getImage(FrameImageComponent part) const;
    void setImage(FrameImageComponent part, const Image* image);
    void setImage(FrameImageComponent part, const String& imageset, const String& image);
    void setImagePropertySource(FrameImageComponent part, const PropertyDefinitionBase* property);
    void setRenderModeProperty(const String& property) { d_renderModeProperty = property; }
    void setRenderMode(int gray) { d_grayMode = gray; }

protected:
    void render_impl(const Window& srcWindow, Rect& destRect, const ColourRect* modColours, const Rect* clipper,
                     bool clipToDisplay, float scale) const override;

private:
    const Image* partImage(const Window& wnd, int part) const;

    VerticalFormatting d_vertFormatting;
    HorizontalFormatting d_horzFormatting;
    ImageRef d_frameImages[FIC_FRAME_IMAGE_COUNT];
    const PropertyDefinitionBase* d_frameImageProperties[FIC_FRAME_IMAGE_COUNT];
    String d_renderModeProperty;
    int d_grayMode;
};

// Where a formatted image's tiles fall in dest: the first tile's corner, a tile's size and how
// many columns and rows.
struct ImageTiling {
    float x, y, width, height;
    unsigned columns, rows;
};
enum class TilingFault { None, Horizontal, Vertical };
TilingFault themeTileFormattedImage(const Image& image, const Rect& dest, int horz, int vert, ImageTiling* out);
inline Rect themeTileRect(const ImageTiling& t, unsigned column, unsigned row) {
    return Rect(t.x + column * t.width, t.y + row * t.height, t.x + column * t.width + t.width,
                t.y + row * t.height + t.height);
}

// Tiles, aligns or stretches one image over dest, as an image component or a frame background
// does. False (after logging with `who`) for an unknown formatting value.
bool themeDrawFormattedImage(const Image& image, const Window& wnd, const Rect& dest, int horz, int vert,
                             const Rect* clipper, const ColourRect& colours, float scale, int gray,
                             const char* who);

// A new formatter of the given kind over `text`; the caller owns it.
FormattedRenderedString* createTextFormatter(HorizontalTextFormatting fmt, const RenderedString& text);

class TextComponent : public ThemeComponentBase {
public:
    TextComponent();

    const String& getText() const { return d_textLogical; }
    void setText(const String& text) { d_textLogical = text; }
    const String& getFont() const { return d_font; }
    void setFont(const String& font) { d_font = font; }
    void setVerticalFormatting(VerticalTextFormatting fmt) { d_vertFormatting = fmt; }
    void setHorizontalFormatting(HorizontalTextFormatting fmt) { d_horzFormatting = fmt; }
    void setTextPropertySource(const String& property) { d_textPropertyName = property; }
    void setFontPropertySource(const String& property) { d_fontPropertyName = property; }
    void setTopColour(const colour& c) { d_topColour = c; }
    void setCentreColour(const colour& c) { d_centreColour = c; }
    void setBottomColour(const colour& c) { d_bottomColour = c; }
    void setTopColourPropertySource(const PropertyDefinitionBase* p) { d_topColourProperty = p; }
    void setCentreColourPropertySource(const PropertyDefinitionBase* p) { d_centreColourProperty = p; }
    void setBottomColourPropertySource(const PropertyDefinitionBase* p) { d_bottomColourProperty = p; }
    void setUsePolychromeText(bool use) { d_usePolychromeText = use; }
    bool isUsingPolychromeText() const { return d_usePolychromeText; }
    void setUsePolychromeTextProperty(const String& property) { d_usePolychromeTextProperty = property; }
    // The formatter in use, for tests of its reuse.
    const FormattedRenderedString* getFormatter() const { return d_formattedRenderedString.get(); }

protected:
    void render_impl(const Window& srcWindow, Rect& destRect, const ColourRect* modColours, const Rect* clipper,
                     bool clipToDisplay, float scale) const override;

private:
    void setupStringFormatter(HorizontalTextFormatting fmt, const RenderedString& text) const;

    String d_textLogical;
    // Drawing state kept between renders; copies of the component share the formatter.
    mutable RenderedString d_renderedString;
    mutable std::shared_ptr<FormattedRenderedString> d_formattedRenderedString;
    mutable HorizontalTextFormatting d_lastHorzFormatting;
    String d_font;
    VerticalTextFormatting d_vertFormatting;
    HorizontalTextFormatting d_horzFormatting;
    String d_textPropertyName;
    String d_fontPropertyName;
    colour d_topColour;
    colour d_centreColour;
    colour d_bottomColour;
    const PropertyDefinitionBase* d_topColourProperty;
    const PropertyDefinitionBase* d_centreColourProperty;
    const PropertyDefinitionBase* d_bottomColourProperty;
    bool d_usePolychromeText;
    String d_usePolychromeTextProperty;
};

}  // namespace ZGUI
