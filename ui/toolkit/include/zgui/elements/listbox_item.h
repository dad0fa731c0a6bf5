// The rows of list boxes and combo box drop lists: plain objects (not windows) with a text, an
// id, user data, selection state and tint; the text row parses its text once and measures and
// draws it. UI thread only; the conversion buffer and the parser are shared by all rows.
#pragma once

#include "zgui/image.h"
#include "zgui/rendered_string.h"
#include "zgui/string.h"
#include "zgui/colour.h"

namespace ZGUI {

class Font;
class GeometryBuffer;
class Image;
class Window;

class ListboxItem {
public:
    // Opaque white.
    static const colour DefaultSelectionColour;

    // `text` is in the UI code page.
    ListboxItem(const char* text, uint item_id = 0, void* item_data = nullptr, bool disabled = false,
                bool auto_delete = true);
    ListboxItem(const ListboxItem&) = delete;
    ListboxItem& operator=(const ListboxItem&) = delete;
    // Script references to the item stop reaching it.
    virtual ~ListboxItem();

    // Null is ignored.
    virtual void setAnsiText(const char* text);
    // Valid until the next conversion.
    const char* getAnsiText() const { return d_itemText.toAnsi(); }
    const String& getText() const { return d_itemText; }
    const String& getTooltipText() const { return d_tooltipText; }
    void setTooltipText(const String& text) { d_tooltipText = text; }

    uint getID() const { return d_itemID; }
    void setID(uint id) { d_itemID = id; }
    void* getUserData() const { return d_itemData; }
    void setUserData(void* data) { d_itemData = data; }
    // The flag alone: the list box neither redraws nor announces it.
    bool isSelected() const { return d_selected; }
    void setSelected(bool setting) { d_selected = setting; }
    bool isDisabled() const { return d_disabled; }
    void setDisabled(bool setting) { d_disabled = setting; }
    bool isAutoDeleted() const { return d_autoDelete; }
    void setAutoDeleted(bool setting) { d_autoDelete = setting; }
    const Window* getOwnerWindow() const { return d_owner; }
    void setOwnerWindow(const Window* owner) { d_owner = owner; }

    const ColourRect& getSelectionColours() const { return d_selectCols; }
    void setSelectionColours(const ColourRect& cols) { d_selectCols = cols; }
    void setSelectionColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right);
    void setSelectionColours(colour col) { setSelectionColours(col, col, col, col); }
    const Image* getSelectionBrushImage() const { return d_selectBrush; }
    void setSelectionBrushImage(const Image* image) { d_selectBrush = image; }
    void setSelectionBrushImage(const String& imageset, const String& image);

    virtual Size getPixelSize() const = 0;
    virtual void draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper, float scale,
                      int glyphType) const = 0;
    virtual bool operator<(const ListboxItem& rhs) const { return d_itemText.compare(rhs.d_itemText) < 0; }
    virtual bool operator>(const ListboxItem& rhs) const { return d_itemText.compare(rhs.d_itemText) > 0; }

protected:
    // A copy with each corner's alpha multiplied by `alpha`.
    static ColourRect getModulateAlphaColourRect(const ColourRect& cols, float alpha);

    String d_itemText;
    String d_tooltipText;
    uint d_itemID;
    void* d_itemData;
    bool d_selected;
    bool d_disabled;
    bool d_autoDelete;
    const Window* d_owner;
    ColourRect d_selectCols;
    ImageRef d_selectBrush;
};

class ListboxTextItem : public ListboxItem {
public:
    // Opaque white.
    static const colour DefaultTextColour;

    ListboxTextItem(const char* text, uint item_id = 0, void* item_data = nullptr, bool disabled = false,
                    bool auto_delete = true);
    ~ListboxTextItem() override {}

    void setAnsiText(const char* text) override;

    // The own font, else the owner's (default allowed), else the System's default; may be null.
    Font* getFont() const;
    void setFont(Font* font);
    void setFont(const String& font_name);
    uint8_t getFontSize() const { return d_fontSize; }

    const ColourRect& getTextColours() const { return d_textCols; }
    void setTextColours(const ColourRect& cols);
    void setTextColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right);
    void setTextColours(colour col) { setTextColours(col, col, col, col); }
    // Eight hex digits colour all four corners; otherwise "tl:%8X tr:%8X bl:%8X br:%8X".
    void setTextColoursByString(const String& text);

    // Each line is its height plus 2 pixels high; (0, 0) without a font.
    Size getPixelSize() const override;
    void draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper, float scale,
              int glyphType) const override;

protected:
    void parseTextString() const;
    void forgetDestroyedFont() const;

    ColourRect d_textCols;
    mutable Font* d_font;
    // The font generation d_font and the parsed text were last checked at.
    mutable uint32_t d_fontGeneration = 0;
    uint8_t d_fontSize;
    mutable RenderedString d_renderedString;
    mutable bool d_renderedStringValid;
    mutable int d_renderedGlyphType;
};

}  // namespace ZGUI
