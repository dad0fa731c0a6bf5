// One entry of a tree: a line of text with an optional icon, selection state, colours, an open
// state and its own sub-items. A plain object, not a window; it asks its owner tree for the sort
// setting and tells it of changes. UI thread only; the parser and conversion buffer are shared.
#pragma once

#include "zgui/image.h"
#include "zgui/rect.h"
#include "zgui/rendered_string.h"
#include "zgui/string.h"
#include "zgui/colour.h"

#include <vector>

namespace ZGUI {

class Font;
class GeometryBuffer;
class Image;
class Window;

class TreeData {};

class TreeItem : public TreeData {
public:
    typedef std::vector<TreeItem*> LBItemList;

    // Opaque white.
    static const colour DefaultTextColour;
    static const colour DefaultSelectionColour;

    // `text` is in the UI code page.
    TreeItem(const char* text, uint item_id = 0, void* item_data = nullptr, bool disabled = false,
             bool auto_delete = true);
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;
    // Resets first: auto-delete children go with it, the others are detached. Script references to
    // the item stop reaching it.
    virtual ~TreeItem();

    // Valid until the next conversion.
    virtual const char* getAnsiText() const { return d_itemText.toAnsi(); }
    // Null is ignored.
    virtual void setAnsiText(const char* text);
    const String& getText() const { return d_itemText; }
    void setText(const String& text);
    const String& getTooltipText() const { return d_tooltipText; }
    void setAnsiTooltipText(const char* text);

    uint getID() const { return d_itemID; }
    void setID(uint id) { d_itemID = id; }
    void* getUserData() const { return d_itemData; }
    void setUserData(void* data) { d_itemData = data; }
    // The flags alone: no event, no redraw.
    bool isSelected() const { return d_selected; }
    void setSelected(bool setting) { d_selected = setting; }
    bool canSelect() const { return d_canSelect; }
    void setCanSelect(bool setting) { d_canSelect = setting; }
    bool isDisabled() const { return d_disabled; }
    void setDisabled(bool setting) { d_disabled = setting; }
    bool isAutoDeleted() const { return d_autoDelete; }
    void setAutoDeleted(bool setting) { d_autoDelete = setting; }
    // The expand button's rectangle in the tree's coordinates, written by whoever draws the rows.
    const Rect& getButtonLocation() const { return d_buttonLocation; }
    void setButtonLocation(const Rect& r) { d_buttonLocation = r; }
    bool getIsOpen() const { return d_isOpen; }
    // The flag alone; the tree's branch events come only from its own button handling.
    void toggleIsOpen() { d_isOpen = !d_isOpen; }
    const Image* getIcon() const { return d_iconImage; }
    void setIcon(const Image* image) { d_iconImage = image; }

    Window* getOwnerWindow() const { return d_owner; }
    // On this item and every descendant.
    void setOwnerWindow(Window* owner);

    // The own font, else the owner's (default allowed), else the System's default; may be null.
    Font* getFont() const;
    void setFont(const String& font_name);
    void setFont(Font* font);
    uint8_t getFontSize() const { return d_fontSize; }

    const ColourRect& getTextColours() const { return d_textCols; }
    void setTextColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right);
    void setTextColours(colour col) { setTextColours(col, col, col, col); }
    const ColourRect& getSelectionColours() const { return d_selectCols; }
    void setSelectionColours(const ColourRect& cols) { d_selectCols = cols; }
    void setSelectionColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right);
    void setSelectionColours(colour col) { setSelectionColours(col, col, col, col); }
    const Image* getSelectionBrushImage() const { return d_selectBrush; }
    void setSelectionBrushImage(const Image* image) { d_selectBrush = image; }
    void setSelectionBrushImage(const String& imageset, const String& image);

    size_t getItemCount() const { return d_listItems.size(); }
    LBItemList& getItemList() { return d_listItems; }
    const LBItemList& getItemList() const { return d_listItems; }
    TreeItem* getTreeItemFromIndex(size_t index) const;
    // Sorted when the owner tree sorts; without an owner tree nothing happens (logged).
    void addItem(TreeItem* item);
    void removeItem(const TreeItem* item);

    // The widest line by the sum of the line heights; (0, 0) without a font.
    virtual Size getPixelSize() const;
    virtual void draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper, float scale,
                      int glyphType) const;
    virtual bool operator<(const TreeItem& rhs) const { return d_itemText.compare(rhs.d_itemText) < 0; }
    virtual bool operator>(const TreeItem& rhs) const { return d_itemText.compare(rhs.d_itemText) > 0; }
    // Children are destroyed (auto delete) or reset and detached; this item's owner is cleared.
    virtual void reset();

protected:
    static ColourRect getModulateAlphaColourRect(const ColourRect& cols, float alpha);
    void parseTextString() const;
    void forgetDestroyedFont() const;

    String d_itemText;
    String d_tooltipText;
    uint d_itemID;
    void* d_itemData;
    bool d_selected;
    bool d_canSelect;
    bool d_disabled;
    bool d_autoDelete;
    Rect d_buttonLocation;
    Window* d_owner;
    ColourRect d_selectCols;
    ImageRef d_selectBrush;
    ColourRect d_textCols;
    mutable Font* d_font;
    // The font generation d_font and the parsed text were last checked at.
    mutable uint32_t d_fontGeneration = 0;
    uint8_t d_fontSize;
    ImageRef d_iconImage;
    LBItemList d_listItems;
    bool d_isOpen;
    mutable RenderedString d_renderedString;
    mutable bool d_renderedStringValid;
    mutable int d_renderedGlyphType;
};

}  // namespace ZGUI
