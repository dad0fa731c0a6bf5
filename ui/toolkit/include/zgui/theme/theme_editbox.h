// "Theme/Editbox": draws an edit box's state, selection, text and blinking caret from its look,
// keeps the caret inside the text area by scrolling the text sideways, and maps screen points to
// text indices for the edit box.
#pragma once

#include "zgui/colour.h"
#include "zgui/elements/editbox.h"

namespace ZGUI {

class ThemeEditbox : public EditboxWindowRenderer {
public:
    enum HorzFormatting { LeftAligned = 0, RightAligned = 1, HorzCentred = 2 };

    static const char* const TypeName;  // "Theme/Editbox"
    explicit ThemeEditbox(const String& type);

    void render() override;
    // Advances the caret blink while the edit box is writable and focused.
    void update(float elapsed) override;
    size_t getTextIndexFromPosition(const Vector2& pt) const override;

    bool isCaratBlinkEnabled() const { return d_blinkCaret; }
    float getCaratBlinkTimeout() const { return d_caratBlinkTimeout; }
    HorzFormatting getTextFormatting() const { return d_textFormatting; }
    // Stored without a redraw.
    void setCaratBlinkEnabled(bool setting) { d_blinkCaret = setting; }
    void setCaratBlinkTimeout(float seconds) { d_caratBlinkTimeout = seconds; }
    // Redraws when the value changes.
    void setTextFormatting(HorzFormatting format);

    // The window property `name` as a colour in all four corners (opaque black when the window
    // has no such property), its alpha multiplied by the window's effective alpha.
    static ColourRect getPropertyColours(const Window& wnd, const String& name);

    float getLastTextOffset() const { return d_lastTextOffset; }
    bool isCaratShown() const { return d_showCarat; }

protected:
    HorzFormatting d_textFormatting;
    // 0 or negative: how far the text is scrolled left to keep the caret in view.
    float d_lastTextOffset;
    bool d_blinkCaret;
    float d_caratBlinkTimeout;
    float d_caratBlinkElapsed;
    bool d_showCarat;
};

}  // namespace ZGUI
