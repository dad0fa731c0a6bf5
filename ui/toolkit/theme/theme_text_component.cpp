// Text components: a fixed text, a window property or the window's own text, formatted into
// the component's area.
#include "theme_log.h"
#include "zgui/exceptions.h"
#include "zgui/font.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/window.h"
#include "zgui/theme/theme_components.h"
#include "zgui/theme/theme_property_definitions.h"

namespace ZGUI {

// Draws one piece of text into a rectangle: render_impl picks the font, picks and parses the text,
// formats it, aligns it vertically and draws it in plain or polychrome colours. Settings can be
// fixed in the component or read from a window property at each draw. The formatter is kept
// between draws and replaced only when the horizontal mode changes, so d_lastHorzFormatting has to
// name the mode of the formatter held; the constructor starts both as left aligned.
TextComponent::TextComponent()
    : d_formattedRenderedString(std::make_shared<LeftAlignedRenderedString>(d_renderedString)),
      d_lastHorzFormatting(HTF_LEFT_ALIGNED),
      d_vertFormatting(VTF_TOP_ALIGNED),
      d_horzFormatting(HTF_LEFT_ALIGNED),
      d_topColour(colour(0xFF000000u)),
      d_centreColour(colour(0xFF000000u)),
      d_bottomColour(colour(0xFF000000u)),
      d_topColourProperty(nullptr),
      d_centreColourProperty(nullptr),
      d_bottomColourProperty(nullptr),
      d_usePolychromeText(false) {}

// Returns a new object that the caller owns. The formatter refers to the given text, which
// therefore has to outlive it or be replaced with setRenderedString.
FormattedRenderedString* createTextFormatter(HorizontalTextFormatting fmt, const RenderedString& text) {
    switch (fmt) {
    case HTF_RIGHT_ALIGNED:
        return new RightAlignedRenderedString(text);
    case HTF_CENTRE_ALIGNED:
        return new CentredRenderedString(text);
    case HTF_JUSTIFIED:
        return new JustifiedRenderedString(text);
    case HTF_WORDWRAP_LEFT_ALIGNED:
        return new RenderedStringWordWrapper<LeftAlignedRenderedString>(text);
    case HTF_WORDWRAP_RIGHT_ALIGNED:
        return new RenderedStringWordWrapper<RightAlignedRenderedString>(text);
    case HTF_WORDWRAP_CENTRE_ALIGNED:
        return new RenderedStringWordWrapper<CentredRenderedString>(text);
    case HTF_WORDWRAP_JUSTIFIED:
        return new RenderedStringWordWrapper<JustifiedRenderedString>(text);
    // Left alignment also catches values outside the enum, so the result is never null.
    default:
        return new LeftAlignedRenderedString(text);
    }
}

void TextComponent::setupStringFormatter(HorizontalTextFormatting fmt, const RenderedString& text) const {
    if (fmt == d_lastHorzFormatting && d_formattedRenderedString) {
        // The mode is the same, so only the text is swapped. This is needed on each call: the text
        // may be the component's own or a window's, and a copy of the component may have pointed a
        // shared formatter elsewhere.
        d_formattedRenderedString->setRenderedString(text);
        return;
    }
    d_lastHorzFormatting = fmt;
    FormattedRenderedString* f = createTextFormatter(fmt, text);
    // Copies of the component that still hold the old formatter keep it alive.
    d_formattedRenderedString.reset(f);
}

// Vertical alignment is done by moving the top of destRect, so the caller's rectangle is changed.
// Nothing is drawn without a buffer or a font.
void TextComponent::render_impl(const Window& srcWindow, Rect& destRect, const ColourRect* modColours,
                                const Rect* clipper, bool, float scale) const {
    GeometryBuffer* buffer = srcWindow.getGeometryBuffer();
    if (!buffer) return;

    // A font named by a window property comes first, then the component's fixed font, then the
    // window's own. An unknown name ends the draw quietly instead of throwing out of the render.
    const Font* font = nullptr;
    try {
        if (!d_fontPropertyName.empty()) {
            font = &FontManager::getSingleton().get(srcWindow.getProperty(d_fontPropertyName));
        } else if (!d_font.empty()) {
            font = &FontManager::getSingleton().get(d_font);
        } else {
            font = srcWindow.getFont(true);
        }
    } catch (UnknownObjectException&) {
        return;
    }
    if (!font) return;

    // Text is chosen in the same manner: property, then fixed text, then the window's text. The
    // pointer starts at the component's own string, which the parsing branches fill, and is
    // redirected only when the window's cached string will do.
    const RenderedString* text = &d_renderedString;
    RenderedStringParser& parser = srcWindow.getRenderedStringParser();
    if (!d_textPropertyName.empty()) {
        d_renderedString = parser.parse(srcWindow.getProperty(d_textPropertyName), font, srcWindow.getFontSize(),
                                        srcWindow.getGlyphType(), modColours);
    } else if (!d_textLogical.empty()) {
        d_renderedString =
            parser.parse(d_textLogical, font, srcWindow.getFontSize(), srcWindow.getGlyphType(), modColours);
    } else if (font == srcWindow.getFont(true)) {
        // The window's own text in its own font: its cached parse is drawn as it is.
        text = &srcWindow.getRenderedString();
    } else {
        // The window's cached parse was made with another font, so its text is parsed again with
        // the component's font.
        d_renderedString =
            parser.parse(srcWindow.getText(), font, srcWindow.getFontSize(), srcWindow.getGlyphType(), modColours);
    }

    const HorizontalTextFormatting horz = HorizontalTextFormatting(horzFormatFromProperty(srcWindow, d_horzFormatting, true));
    // The text has to be in the formatter before format measures it, and the height read after
    // that is what the alignment below relies on.
    setupStringFormatter(horz, *text);
    d_formattedRenderedString->format(Size(destRect.getWidth(), destRect.getHeight()));
    const float textHeight = d_formattedRenderedString->getVerticalExtent();

    // For a rectangle from 0 to 50 and text 20 high, bottom alignment moves the top to 30 and
    // centring moves it to 15. The bottom edge stays put, and the drawing position is taken from
    // the top afterwards.
    switch (vertFormatFromProperty(srcWindow, d_vertFormatting, true)) {
    case VTF_BOTTOM_ALIGNED:
        destRect.d_top = destRect.d_bottom - textHeight;
        break;
    case VTF_CENTRE_ALIGNED:
        destRect.d_top += (destRect.getHeight() - textHeight) * 0.5f;
        break;
    default:
        break;
    }

    const bool underline = srcWindow.testFlag(Window::WF_UnderLine);
    const bool strikeout = srcWindow.testFlag(Window::WF_Strikeout);
    // A named property overrides the component's own flag.
    const bool polychrome = d_usePolychromeTextProperty.empty()
                                ? d_usePolychromeText
                                : PropertyHelper::stringToBool(srcWindow.getProperty(d_usePolychromeTextProperty));
    const Point position(destRect.d_left, destRect.d_top);
    if (polychrome) {
        colour top = d_topColourProperty ? themeColourValue(d_topColourProperty, srcWindow) : d_topColour;
        colour centre = d_centreColourProperty ? themeColourValue(d_centreColourProperty, srcWindow) : d_centreColour;
        colour bottom = d_bottomColourProperty ? themeColourValue(d_bottomColourProperty, srcWindow) : d_bottomColour;
        if (modColours) {
            // Each polychrome colour is a single value, so only the top left corner of the
            // modulating colours is used for all three.
            const colour& m = modColours->d_top_left;
            auto modulate = [&m](colour& c) {
                // Channels are multiplied one by one: an alpha of 0.5 modulated by 0.5 becomes
                // 0.25.
                c.set(c.getRed() * m.getRed(), c.getGreen() * m.getGreen(), c.getBlue() * m.getBlue(),
                      c.getAlpha() * m.getAlpha());
            };
            modulate(top);
            modulate(centre);
            modulate(bottom);
        }
        d_formattedRenderedString->drawPolychrome(*buffer, position, top, centre, bottom, clipper, scale, underline,
                                                  strikeout);
        return;
    }
    // In plain drawing the modulating colours are handed to initColoursRect along with the window,
    // giving one colour per corner.
    const ColourRect cols = initColoursRect(srcWindow, modColours);
    d_formattedRenderedString->draw(*buffer, position, &cols, clipper, scale, underline, strikeout);
}

}  // namespace ZGUI
