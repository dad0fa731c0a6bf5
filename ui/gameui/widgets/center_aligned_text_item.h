// ZGUI::SCenterAlignedTextItem: a list box row whose text is drawn centred, one or more lines,
// through the toolkit's rendered strings. Scripts make it for lists and tables. UI thread only.
#pragma once

#include <memory>

#include "zgui/formatted_rendered_string.h"
#include "zgui/rendered_string.h"
#include "zgui/elements/listbox_item.h"

namespace ZGUI {

class SCenterAlignedTextItem : public ListboxItem {
public:
    SCenterAlignedTextItem(const char* text, uint item_id, void* item_data, bool disabled, bool auto_delete);

    // A colour-rect property string; the text is parsed and formatted again.
    void SetTextColours(const String& colours);
    void setAnsiText(const char* text) override;
    // (0, 0) without a font; else the widest line and the sum of line heights + 2 each.
    Size getPixelSize() const override;
    void draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper, float scale,
              int glyphType) const override;

    const ColourRect& GetTextColours() const { return m_TextColours; }
    bool IsFormatted() const { return m_Formatted; }

private:
    const Font* ItemFont() const;
    void ForgetDestroyedFont() const;
    void Parse() const;

    ColourRect m_TextColours{colour(1.0f, 1.0f, 1.0f, 1.0f)};
    mutable Font* m_Font = nullptr;
    // The font generation m_Font and the parsed text were last checked at.
    mutable uint32_t m_FontGeneration = 0;
    uint8_t m_FontSize = 10;
    mutable RenderedString m_Rendered;
    mutable std::unique_ptr<CentredRenderedString> m_Centred;
    mutable bool m_Parsed = false;
    mutable bool m_Formatted = false;
    mutable int m_GlyphType = 0;
};

// Scripts' maker: disabled and auto delete are on only when passed as 1.
SCenterAlignedTextItem* SCreateCenterAlignedTextItem(const char* text, uint item_id, void* item_data, int disabled,
                                                     int auto_delete);

}  // namespace ZGUI
