// "Theme/MultiLineEditbox": supplies a multi-line edit box's text area and draws its visible
// lines with the selection brush. Its text area is empty, so nothing it draws is visible.
#pragma once

#include "zgui/elements/multi_line_editbox.h"

namespace ZGUI {

class ThemeMultiLineEditbox : public MultiLineEditboxWindowRenderer {
public:
    static const char* const TypeName;  // "Theme/MultiLineEditbox"
    explicit ThemeMultiLineEditbox(const String& type);

    // All zero.
    Rect getTextRenderArea() const override;
    void render() override;
    // Advances the caret blink while the edit box is writable and focused.
    void update(float elapsed) override;

    bool isCaratBlinkEnabled() const { return d_blinkCaret; }
    float getCaratBlinkTimeout() const { return d_caratBlinkTimeout; }
    // Stored without a redraw.
    void setCaratBlinkEnabled(bool setting) { d_blinkCaret = setting; }
    void setCaratBlinkTimeout(float seconds) { d_caratBlinkTimeout = seconds; }
    bool isCaratShown() const { return d_showCarat; }

protected:
    // The visible lines, scrolled by the edit box's scrollbars and clipped to `dest_area`.
    void cacheTextLines(const Rect& dest_area);

    bool d_blinkCaret;
    float d_caratBlinkTimeout;
    float d_caratBlinkElapsed;
    bool d_showCarat;
};

}  // namespace ZGUI
