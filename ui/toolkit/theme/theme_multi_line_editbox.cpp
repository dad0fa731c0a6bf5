// The multi-line edit box renderer with its two properties.
#include "zgui/theme/theme_multi_line_editbox.h"

#include "theme_caret_blink.h"
#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/property.h"
#include "zgui/property_helper.h"
#include "zgui/elements/scrollbar.h"
#include "zgui/theme/theme_editbox.h"
#include "theme_scrolled_area.h"

#include <algorithm>

namespace ZGUI {

// Draws the text of a multi-line edit box. render() asks getTextRenderArea() for the space inside
// the visible scroll bars and hands it to cacheTextLines(), which shifts the text by the scroll
// positions and draws a range of rows clipped to that space. A line touched by the selection is
// drawn in up to three pieces, each placed after the measured width of the one before. Caret
// blinking is separate: update() steps the state that the constructor sets up.
const char* const ThemeMultiLineEditbox::TypeName = "Theme/MultiLineEditbox";

namespace ThemeMultiLineEditboxProperties {

typedef ThemeBlinkCaretProperty<ThemeMultiLineEditbox> BlinkCaret;
typedef ThemeBlinkCaretTimeoutProperty<ThemeMultiLineEditbox> BlinkCaretTimeout;

// One object of each property serves every renderer, since the constructor registers these same
// two addresses; the blink settings themselves live in the renderer.
BlinkCaret d_blinkCaretProperty;
BlinkCaretTimeout d_blinkCaretTimeoutProperty;

}  // namespace ThemeMultiLineEditboxProperties

ThemeMultiLineEditbox::ThemeMultiLineEditbox(const String& type)
    : MultiLineEditboxWindowRenderer(type),
      d_blinkCaret(false),
      d_caratBlinkTimeout(0.66f),
      d_caratBlinkElapsed(0),
      d_showCarat(true) {
    registerProperty(&ThemeMultiLineEditboxProperties::d_blinkCaretProperty);
    registerProperty(&ThemeMultiLineEditboxProperties::d_blinkCaretTimeoutProperty);
}

// The box less its visible scroll bars, so its lines wrap and show inside it.
Rect ThemeMultiLineEditbox::getTextRenderArea() const {
    const MultiLineEditbox* box = dynamic_cast<const MultiLineEditbox*>(d_window);
    // A window of another class, or none, gives an empty rectangle.
    if (!box) return Rect(0, 0, 0, 0);
    return themeScrolledArea(*box, box->getVertScrollbar(), box->getHorzScrollbar());
}

void ThemeMultiLineEditbox::render() { cacheTextLines(getTextRenderArea()); }

void ThemeMultiLineEditbox::cacheTextLines(const Rect& dest_area) {
    if (!d_window) return;
    const MultiLineEditbox& w = static_cast<const MultiLineEditbox&>(*d_window);
    GeometryBuffer* buffer = d_window->getGeometryBuffer();
    const Font* font = d_window->getFont(true);
    if (!buffer || !font) return;
    const Scrollbar* vert = w.getVertScrollbar();
    const Scrollbar* horz = w.getHorzScrollbar();
    const float vertPos = vert ? vert->getScrollPosition() : 0.0f;
    const float horzPos = horz ? horz->getScrollPosition() : 0.0f;
    // Only this copy is moved by the scroll positions. dest_area stays put, because every draw
    // call below clips against it.
    Rect drawArea(dest_area);
    drawArea.d_left -= horzPos;
    drawArea.d_right -= horzPos;
    drawArea.d_top -= vertPos;
    drawArea.d_bottom -= vertPos;

    const ColourRect normal = ThemeEditbox::getPropertyColours(*d_window, "NormalTextColour");
    const ColourRect selected = ThemeEditbox::getPropertyColours(*d_window, "SelectedTextColour");
    const ColourRect brushCols = ThemeEditbox::getPropertyColours(
        *d_window, w.hasInputFocus() ? "ActiveSelectionColour" : "InactiveSelectionColour");

    const uint8_t size = d_window->getFontSize();
    const int type = d_window->getGlyphType();
    const float spacing = font->getLineSpacing(size, type, 1.0f);
    const float fontHeight = font->getFontHeight(size, type, 1.0f);
    // Spacing divides the scroll position and the height below, so zero, negative and NaN values
    // must stop here.
    if (!(spacing > 0)) return;
    const MultiLineEditbox::LineList& lines = w.getFormattedLines();
    // Whole rows above the view are skipped. With a spacing of 20 and a scroll position of 50,
    // firstLine is 2 and the row starts at -50 + 40, 10 pixels above the area.
    const size_t firstLine = vertPos > 0 ? size_t(vertPos / spacing) : 0;
    drawArea.d_top += float(firstLine) * spacing;
    const float rows = dest_area.getHeight() > 0 ? dest_area.getHeight() / spacing : 0.0f;
    // The list's size caps the range. If the scroll position lies beyond the last line, endLine is
    // below firstLine and the loop does not run.
    const size_t endLine = std::min(lines.size(), firstLine + size_t(rows) + 1);
    const float scale = d_window->getEffectiveScale();
    const String& text = d_window->getTextVisual();
    const size_t selStart = w.getSelectionStartIndex();
    const size_t selEnd = w.getSelectionEndIndex();
    const Image* brush = w.getSelectionBrushImage();

    for (size_t i = firstLine; i < endLine; ++i) {
        const MultiLineEditbox::LineInfo& line = lines[i];
        const Rect lineRect(drawArea);
        const String lineText = text.substr(String::size_type(line.d_startIdx), String::size_type(line.d_length));
        // Centres the glyphs in the row: a spacing of 20 and a font height of 16 push the text
        // down by 2.
        const float textTop = lineRect.d_top + (spacing - fontHeight) * 0.5f;
        // Both ranges exclude their end. A line starting at 10 with length 5 and a selection from
        // 12 to 14 gives 2 characters before, a run from 2 to 4 and 1 character after. Without a
        // brush image, the line is drawn as if unselected.
        if (line.d_startIdx < selEnd && line.d_startIdx + line.d_length > selStart && brush) {
            float selOffset = 0;
            if (line.d_startIdx < selStart) {
                const String before = lineText.substr(0, String::size_type(selStart - line.d_startIdx));
                font->drawText(*buffer, before, Point(lineRect.d_left, textTop), &dest_area, scale, normal, size,
                               type);
                selOffset = font->getTextExtent(before, size, type, 1.0f);
            }
            const size_t runStart = selStart > line.d_startIdx ? selStart - line.d_startIdx : 0;
            // A selection that goes on into later lines is cut at this line's length. The
            // subtraction cannot wrap, because the test above requires the line to start before
            // selEnd.
            const size_t runEnd = std::min(line.d_length, selEnd - line.d_startIdx);
            const String run = lineText.substr(String::size_type(runStart), String::size_type(runEnd - runStart));
            const float runWidth = font->getTextExtent(run, size, type, 1.0f);
            const Rect brushRect(drawArea.d_left + selOffset, lineRect.d_top, drawArea.d_left + selOffset + runWidth,
                                 lineRect.d_top + spacing);
            // The brush goes in before the run, so that the selected text lies on top of it.
            brush->draw(*buffer, brushRect, &dest_area, scale, brushCols, TopLeftToBottomRight, 0);
            font->drawText(*buffer, run, Point(drawArea.d_left + selOffset, textTop), &dest_area, scale, selected, size,
                           type);
            if (runEnd < line.d_length) {
                font->drawText(*buffer, lineText.substr(String::size_type(runEnd)),
                               Point(drawArea.d_left + selOffset + runWidth, textTop), &dest_area, scale, normal, size,
                               type);
            }
        } else {
            font->drawText(*buffer, lineText, Point(lineRect.d_left, textTop), &dest_area, scale, normal, size, type);
        }
        drawArea.d_top += spacing;
    }
}

void ThemeMultiLineEditbox::update(float elapsed) {
    themeStepCaretBlink<MultiLineEditbox>(d_window, d_blinkCaret, d_caratBlinkTimeout, elapsed, d_caratBlinkElapsed,
                                          d_showCarat);
}

}  // namespace ZGUI
