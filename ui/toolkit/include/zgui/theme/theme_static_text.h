// "Theme/StaticText": a static window with its text, formatted into the look's text area and
// drawn in four corner colours or in three polychrome bands. The formatted text is cached until
// the text, the size or the formatting changes.
#pragma once

#include "zgui/event.h"
#include "zgui/colour.h"
#include "zgui/theme/theme_static.h"

#include <memory>
#include <vector>

namespace ZGUI {

class EventArgs;
class FormattedRenderedString;

class ThemeStaticText : public ThemeStatic {
public:
    enum HorzFormatting {
        LeftAligned,
        RightAligned,
        HorzCentred,
        HorzJustified,
        WordWrapLeftAligned,
        WordWrapRightAligned,
        WordWrapCentred,
        WordWrapJustified
    };
    enum VertFormatting { TopAligned, VertCentred, BottomAligned };

    static const char* const TypeName;  // "Theme/StaticText"
    explicit ThemeStaticText(const String& type);
    ~ThemeStaticText() override;

    void render() override;
    // Formatting and scrolling state of its own: drawn anew every time.
    bool keepsImagery() const override { return false; }
    uint getMemoryUsage() const override;
    void onLookNFeelAssigned() override;
    void onLookNFeelUnassigned() override;
    // Drops the subscriptions too, so that no event reaches a renderer that left its window.
    void onDetach() override;

    // The look's text area for the frame setting; all zero without a look.
    Rect getTextRenderArea() const;
    // Format first when needed.
    float getHorizontalTextExtent() const;
    float getVerticalTextExtent() const;

    HorzFormatting getHorizontalFormatting() const { return d_horzFormatting; }
    VertFormatting getVerticalFormatting() const { return d_vertFormatting; }
    const ColourRect& getTextColours() const { return d_textCols; }
    bool isVerticalScrollbarEnabled() const { return d_enableVertScrollbar; }
    bool isHorizontalScrollbarEnabled() const { return d_enableHorzScrollbar; }
    bool isUsingPolychromeText() const { return d_usePolychromeText; }
    const colour& getPolychromeTopColour() const { return d_topColour; }
    const colour& getPolychromeCentreColour() const { return d_centreColour; }
    const colour& getPolychromeBottomColour() const { return d_bottomColour; }
    const FormattedRenderedString* getFormatter() const { return d_formattedRenderedString.get(); }

    void setTextColours(const ColourRect& colours);
    void setVerticalFormatting(VertFormatting v);
    // An equal value keeps the formatter.
    void setHorizontalFormatting(HorzFormatting h);
    void setVerticalScrollbarEnabled(bool setting);
    void setHorizontalScrollbarEnabled(bool setting);
    void setUsePolychromeText(bool setting);
    void setPolychromeTopColour(const colour& c);
    void setPolychromeCentreColour(const colour& c);
    void setPolychromeBottomColour(const colour& c);

private:
    void setupStringFormatter() const;
    void updateFormatting(const Size& areaSize) const;
    bool formatCurrent() const;
    void disconnectAll();
    void invalidateWindow() const;

    bool onTextChanged(const EventArgs& e);
    bool onSized(const EventArgs& e);
    bool onFontChanged(const EventArgs& e);
    bool onMouseWheel(const EventArgs& e);

    HorzFormatting d_horzFormatting;
    VertFormatting d_vertFormatting;
    ColourRect d_textCols;
    bool d_enableVertScrollbar;
    bool d_enableHorzScrollbar;
    bool d_usePolychromeText;
    mutable std::unique_ptr<FormattedRenderedString> d_formattedRenderedString;
    std::vector<Event::Connection> d_connections;
    mutable bool d_formatValid;
    mutable uint32_t d_formatFontGeneration = 0;
    colour d_topColour;
    colour d_centreColour;
    colour d_bottomColour;
};

}  // namespace ZGUI
