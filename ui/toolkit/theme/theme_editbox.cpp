// The edit box renderer with its three properties.
#include "zgui/theme/theme_editbox.h"

#include "theme_caret_blink.h"
#include "theme_log.h"
#include "zgui/coord_converter.h"
#include "zgui/font.h"
#include "zgui/property.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_feel.h"
#include "zgui/theme/theme_imagery.h"

namespace ZGUI {

// Draws an edit box in the order state imagery, selection, text in three runs, caret, and turns a
// screen position into a character index. While the box has input focus, render moves the text
// sideways just enough to keep the caret inside the text area. It leaves that offset in
// d_lastTextOffset, where the next render starts from and which getTextIndexFromPosition
// subtracts, so a position is read against the last completed drawing. update steps the blink
// state that render consults before it draws the caret. One static object of each property serves
// all renderers, so HorzFormatting looks its renderer up from the receiver at each call.
const char* const ThemeEditbox::TypeName = "Theme/Editbox";

namespace {

// Gives null when the receiver is not a Window, or when its renderer is missing or of another
// type; dynamic_cast passes a null pointer through as null. The receiver is const but the renderer
// returned is not, so get and set can share this lookup.
ThemeEditbox* themeEditboxOf(const PropertyReceiver* receiver) {
    const Window* w = dynamic_cast<const Window*>(receiver);
    return w ? dynamic_cast<ThemeEditbox*>(w->getWindowRenderer()) : nullptr;
}

}  // namespace

namespace ThemeEditboxProperties {

typedef ThemeBlinkCaretProperty<ThemeEditbox> BlinkCaret;
typedef ThemeBlinkCaretTimeoutProperty<ThemeEditbox> BlinkCaretTimeout;

class HorzFormatting : public Property {
public:
    HorzFormatting()
        : Property("TextHorzFormatting",
                   "Property to get/set the horizontal formatting mode.  Value is one of the HorzFormatting "
                   "strings.",
                   "string", "LeftAligned") {}
    String get(const PropertyReceiver* receiver) const override {
        const ThemeEditbox* r = themeEditboxOf(receiver);
        // Without a renderer the answer is LeftAligned, the same as the default string given to
        // the Property constructor.
        switch (r ? r->getTextFormatting() : ThemeEditbox::LeftAligned) {
        case ThemeEditbox::RightAligned:
            return "RightAligned";
        case ThemeEditbox::HorzCentred:
            return "HorzCentred";
        default:
            return "LeftAligned";
        }
    }
    // Does nothing for a receiver without this renderer. A string other than the two tested here,
    // an empty one included, selects LeftAligned and is not reported.
    void set(PropertyReceiver* receiver, const String& value) override {
        ThemeEditbox* r = themeEditboxOf(receiver);
        if (!r) return;
        if (value == "RightAligned") {
            r->setTextFormatting(ThemeEditbox::RightAligned);
        } else if (value == "HorzCentred") {
            r->setTextFormatting(ThemeEditbox::HorzCentred);
        } else {
            r->setTextFormatting(ThemeEditbox::LeftAligned);
        }
    }
};

// The constructor registers the addresses of these three objects, so they need static storage and
// must not become locals or members.
BlinkCaret d_blinkCaretProperty;
BlinkCaretTimeout d_blinkCaretTimeoutProperty;
HorzFormatting d_horzFormattingProperty;

}  // namespace ThemeEditboxProperties

ThemeEditbox::ThemeEditbox(const String& type)
    : EditboxWindowRenderer(type),
      d_textFormatting(LeftAligned),
      d_lastTextOffset(0),
      d_blinkCaret(false),
      d_caratBlinkTimeout(0.66f),
      d_caratBlinkElapsed(0),
      d_showCarat(true) {
    registerProperty(&ThemeEditboxProperties::d_blinkCaretProperty);
    registerProperty(&ThemeEditboxProperties::d_blinkCaretTimeoutProperty);
    registerProperty(&ThemeEditboxProperties::d_horzFormattingProperty);
}

// An unchanged format returns early and so causes no redraw. Without a window the value is still
// stored, and the next render uses it.
void ThemeEditbox::setTextFormatting(HorzFormatting format) {
    if (format == d_textFormatting) return;
    d_textFormatting = format;
    if (d_window) d_window->invalidate();
}

// Falls back to opaque black when the window lacks the property. The window's effective alpha is
// multiplied in last, so the text fades together with its window.
ColourRect ThemeEditbox::getPropertyColours(const Window& wnd, const String& name) {
    colour c(0xFF000000u);
    if (wnd.isPropertyPresent(name)) c = PropertyHelper::stringToColour(wnd.getProperty(name));
    ColourRect cols(c);
    cols.modulateAlpha(wnd.getEffectiveAlpha());
    return cols;
}

void ThemeEditbox::render() {
    const WidgetLookFeel* wlf = getLookNFeel();
    if (!wlf) {
        themeLog("ThemeEditbox::render: wlf is null. ");
        return;
    }
    // The cast is unchecked: this renderer must be attached to an Editbox.
    const Editbox& w = static_cast<const Editbox&>(*d_window);
    const float scale = d_window->getEffectiveScale();
    // Disabled wins over ReadOnly when both hold.
    const char* state = d_window->isDisabled() ? "Disabled" : w.isReadOnly() ? "ReadOnly" : "Enabled";
    wlf->getStateImagery(state).render(*d_window, scale);

    Rect area = wlf->getNamedArea("EditTextArea").getArea().getPixelRect(*d_window);
    const Font* font = d_window->getFont(true);
    if (!font) return;
    const uint8_t size = d_window->getFontSize();
    const int type = d_window->getGlyphType();

    const float textWidth = font->getTextExtent(w.getText(), size, type, 1.0f);
    float shift = 0;
    if (d_textFormatting == HorzCentred) {
        // Half of the free space: an area 200 wide with text 80 wide shifts by 60. Text wider than
        // the area gives a negative shift.
        shift = (area.getWidth() - textWidth) * 0.5f;
    } else if (d_textFormatting == RightAligned) {
        shift = area.getWidth() - textWidth;
    }
    // Both edges move by the same amount, so the width used for the caret limits below is
    // unchanged.
    area.d_left += shift;
    area.d_right += shift;

    // Masked text gets one mask character for each real one, so caret and selection indices into
    // the real text fit this string too.
    const String editText =
        w.isTextMasked() ? String(w.getText().length(), w.getMaskCodePoint()) : d_window->getTextVisual();
    const size_t carat = w.getCaratIndex();
    const float extentToCarat = font->getTextExtent(editText.substr(0, String::size_type(carat)), size, type, 1.0f);

    const ImagerySection* caratImagery = wlf->getImagerySection("Carat");
    if (!caratImagery) {
        themeLog("ThemeEditbox::render: caratImagery is null. ");
        return;
    }
    const float caratWidth = caratImagery->getBoundingRect(*d_window, area).getWidth();

    // Starts from the last offset and changes it only when the caret would leave the area. With
    // width 100, caret width 2 and caret extent 150, offset 0 becomes -52, which puts the caret at
    // 98. Moving back to extent 30 gives -22, below zero, so the offset becomes -30 and the caret
    // sits at 0.
    float offset = d_lastTextOffset;
    if (w.hasInputFocus()) {
        if (offset + extentToCarat < 0) {
            offset = -extentToCarat;
        } else if (offset + extentToCarat >= area.getWidth() - caratWidth) {
            offset = area.getWidth() - extentToCarat - caratWidth;
        }
    }

    const float fontHeight = font->getFontHeight(size, type, 1.0f);
    Point textPos(area.d_left + offset, area.d_top + (area.getHeight() - fontHeight) * 0.5f);
    const bool active = !w.isReadOnly() && w.hasInputFocus();

    const size_t selStart = w.getSelectionStartIndex();
    const size_t selEnd = w.getSelectionEndIndex();
    if (w.getSelectionLength() != 0) {
        const float startWidth = font->getTextExtent(editText.substr(0, String::size_type(selStart)), size, type);
        const float endWidth = font->getTextExtent(editText.substr(0, String::size_type(selEnd)), size, type);
        // The right edge is a placeholder until the next line. With extents 20 and 50 the
        // rectangle starts 20 into the text and is 30 wide.
        Rect sel(area.d_left + offset + startWidth, area.d_top, 0, area.d_bottom);
        sel.d_right = sel.d_left + (endWidth - startWidth);
        wlf->getStateImagery(active ? "ActiveSelection" : "InactiveSelection").render(*d_window, scale, sel, nullptr,
                                                                                      &area);
    }

    if (GeometryBuffer* buffer = d_window->getGeometryBuffer()) {
        const ColourRect normal = getPropertyColours(*d_window, "NormalTextColour");
        const ColourRect selected = getPropertyColours(*d_window, "SelectedTextColour");
        // The text is cut at the selection so that the middle run can take its own colour.
        // "abcdef" with selection 2 to 4 draws as "ab", "cd" and "ef", and textPos advances by the
        // extent of each run.
        const String before = editText.substr(0, String::size_type(selStart));
        font->drawText(*buffer, before, textPos, &area, scale, normal, size, type);
        textPos.d_x += font->getTextExtent(before, size, type);
        const String inside = editText.substr(String::size_type(selStart), String::size_type(w.getSelectionLength()));
        font->drawText(*buffer, inside, textPos, &area, scale, selected, size, type);
        textPos.d_x += font->getTextExtent(inside, size, type);
        const String after = selEnd < editText.length() ? editText.substr(String::size_type(selEnd)) : String();
        font->drawText(*buffer, after, textPos, &area, scale, normal, size, type);
    }

    d_lastTextOffset = offset;

    // With blinking off, the caret shows steadily whatever d_showCarat holds.
    if (active && (!d_blinkCaret || d_showCarat)) {
        Rect caratRect(area);
        caratRect.d_left = area.d_left + offset + extentToCarat;
        caratImagery->render(*d_window, scale, caratRect, nullptr, &area);
    }
}

void ThemeEditbox::update(float elapsed) {
    themeStepCaretBlink<Editbox>(d_window, d_blinkCaret, d_caratBlinkTimeout, elapsed, d_caratBlinkElapsed,
                                 d_showCarat);
}

size_t ThemeEditbox::getTextIndexFromPosition(const Vector2& pt) const {
    if (!d_window) return 0;
    const Editbox& w = static_cast<const Editbox&>(*d_window);
    // No font to measure with: the start of the text.
    const Font* font = d_window->getFont(true);
    if (!font) return 0;
    const float x = CoordConverter::screenToWindowX(*d_window, pt.d_x) - d_lastTextOffset;
    // The same choice of text as in render, so the glyphs measured are the glyphs drawn.
    const String text =
        w.isTextMasked() ? String(w.getText().length(), w.getMaskCodePoint()) : d_window->getTextVisual();
    return font->getCharAtPixel(text, 0, x, d_window->getFontSize(), d_window->getGlyphType(), 1.0f);
}

}  // namespace ZGUI
