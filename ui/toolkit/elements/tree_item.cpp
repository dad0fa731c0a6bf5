// Tree items: text and tooltip, sub-items kept in their tree's order, measuring and drawing.
#include "zgui/elements/tree_item.h"

#include "zgui/font.h"
#include "zgui/image.h"
#include "zgui/imageset.h"
#include "zgui/imageset_manager.h"
#include "zgui/rendered_string_parser.h"
#include "zgui/script_module.h"
#include "zgui/system.h"
#include "zgui/elements/tree.h"

#include "item_order.h"

#include <algorithm>

namespace ZGUI {

namespace {
// The parser is built on the first call and then shared by the items in this file that parse text,
// so no item carries one of its own.
BasicRenderedStringParser& treeTextParser() {
    static BasicRenderedStringParser parser;
    return parser;
}

// Does nothing while there is no System, so items can be used before one exists or after it has
// gone.
void treeItemLog(const char* message) {
    if (System* sys = System::getSingletonPtr()) sys->logEvent(message);
}
}  // namespace

const colour TreeItem::DefaultTextColour(0xFFFFFFFFu);
const colour TreeItem::DefaultSelectionColour(0xFFFFFFFFu);

// A null font means that getFont() falls back to the owner's font or the default one. The item
// starts without an owner, so addItem() refuses sub-items until setOwnerWindow() has given it a
// Tree.
TreeItem::TreeItem(const char* text, uint item_id, void* item_data, bool disabled, bool auto_delete)
    : d_itemID(item_id),
      d_itemData(item_data),
      d_selected(false),
      d_canSelect(true),
      d_disabled(disabled),
      d_autoDelete(auto_delete),
      d_owner(nullptr),
      d_selectCols(DefaultSelectionColour),
      d_selectBrush(nullptr),
      d_textCols(DefaultTextColour),
      d_font(nullptr),
      d_fontSize(10),
      d_iconImage(nullptr),
      d_isOpen(false),
      d_renderedStringValid(false),
      d_renderedGlyphType(0) {
    // The qualified name binds the call to this class's version. A null text leaves d_itemText
    // empty.
    TreeItem::setAnsiText(text);
}

// The tree and the script module hear of the item first, while its sub-items and owner are still
// in place; reset() then deletes or detaches the sub-items and clears the owner.
TreeItem::~TreeItem() {
    Tree::forgetItem(this);
    System* sys = System::getSingletonPtr();
    if (ScriptModule* scripts = sys ? sys->getScriptingModule() : nullptr) scripts->notifyItemDestroyed(this);
    reset();
}

// Null is ignored, so the old text stays. Parsing is put off: the cleared flag makes the next
// getPixelSize() or draw() do it.
void TreeItem::setAnsiText(const char* text) {
    if (!text) return;
    d_itemText = String(String::ansiToUtf8(text));
    d_renderedStringValid = false;
}

void TreeItem::setText(const String& text) {
    d_itemText = text;
    d_renderedStringValid = false;
}

void TreeItem::setAnsiTooltipText(const char* text) {
    if (!text) return;
    d_tooltipText = String(String::ansiToUtf8(text));
}

// Passes the owner down the whole branch. addItem() and removeItem() look for the Tree in d_owner,
// so an item deep in the branch needs it as much as the top one.
void TreeItem::setOwnerWindow(Window* owner) {
    d_owner = owner;
    for (TreeItem* child : d_listItems) child->setOwnerWindow(owner);
}

// A destroyed font is let go of, as though the row had named none, and the text is parsed again:
// its parts may have been measured with that font.
void TreeItem::forgetDestroyedFont() const {
    // The call returns true after the destruction of any font, not just of d_font, so the text is
    // parsed again even when this item's own font lives on.
    if (FontManager::forgetIfDestroyed(d_fontGeneration, d_font)) d_renderedStringValid = false;
}

// The item's own font comes first, then the owner's, then the system default. With an owner set,
// its answer is final, and without an owner or a System the result is null, which callers have to
// check.
Font* TreeItem::getFont() const {
    forgetDestroyedFont();
    if (d_font) return d_font;
    if (d_owner) return d_owner->getFont(true);
    System* sys = System::getSingletonPtr();
    return sys ? sys->getDefaultFont() : nullptr;
}

void TreeItem::setFont(Font* font) {
    d_font = font;
    // Stored with the pointer so that fonts destroyed before this call cause no lookup. One
    // destroyed later makes forgetDestroyedFont() ask the manager whether this font still exists.
    d_fontGeneration = Font::getGeneration();
    d_renderedStringValid = false;
}

void TreeItem::setFont(const String& font_name) { setFont(&FontManager::getSingleton().get(font_name)); }

void TreeItem::setTextColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right) {
    d_textCols = ColourRect(top_left, top_right, bottom_left, bottom_right);
    // The parser is handed the text colours, so new ones need a new parse. The selection colours
    // are read at each draw and need none.
    d_renderedStringValid = false;
}

void TreeItem::setSelectionColours(colour top_left, colour top_right, colour bottom_left, colour bottom_right) {
    d_selectCols = ColourRect(top_left, top_right, bottom_left, bottom_right);
}

void TreeItem::setSelectionBrushImage(const String& imageset, const String& image) {
    setSelectionBrushImage(ImagesetManager::getSingleton().get(imageset).getImage(image));
}

// Works on a copy, so the stored colours keep their own alpha and repeated draws do not fade them
// further.
ColourRect TreeItem::getModulateAlphaColourRect(const ColourRect& cols, float alpha) {
    ColourRect out(cols);
    out.modulateAlpha(alpha);
    return out;
}

TreeItem* TreeItem::getTreeItemFromIndex(size_t index) const {
    return index < d_listItems.size() ? d_listItems[index] : nullptr;
}

// Works only on an item that already belongs to a Tree. Otherwise it logs and returns with the new
// item untouched, still the caller's to deal with.
void TreeItem::addItem(TreeItem* item) {
    if (!item) return;
    Tree* tree = dynamic_cast<Tree*>(d_owner);
    if (!tree) {
        treeItemLog("TreeItem::addItem - the item is not attached to a Tree.");
        return;
    }
    // Reaches the whole branch: a branch that removeItem() took out lost its owner at every depth
    // and gets it back here.
    item->setOwnerWindow(tree);
    insertItemInOrder(d_listItems, item, tree->isSortEnabled());
    WindowEventArgs args(tree);
    tree->onListContentsChanged(args);
}

// Looks among the direct sub-items only; an item deeper down or unknown is ignored. The const
// pointer serves for the search, and the changes go through the pointer held in the list.
void TreeItem::removeItem(const TreeItem* item) {
    if (!item) return;
    auto it = std::find(d_listItems.begin(), d_listItems.end(), item);
    if (it == d_listItems.end()) return;
    Tree* tree = dynamic_cast<Tree*>(d_owner);
    if (!tree) {
        treeItemLog("TreeItem::removeItem - the item is not attached to a Tree.");
        return;
    }
    TreeItem* child = *it;
    child->setOwnerWindow(nullptr);
    d_listItems.erase(it);
    // The last-selected item may sit anywhere below the removed one.
    if (Tree::isInSubtree(child, tree->d_lastSelected)) tree->d_lastSelected = nullptr;
    // An item that is not auto-deleted outlives this call, so its destructor does not tell the
    // tree now; this line does.
    Tree::forgetItem(child);
    // Must follow the subtree test above, which starts from child.
    if (child->isAutoDeleted()) delete child;
    // Sent last, so that whoever handles the change sees the list without the item.
    WindowEventArgs args(tree);
    tree->onListContentsChanged(args);
}

// Empties the branch. Auto-deleted sub-items are deleted, and their destructors come back here for
// their own sub-items; the others stay allocated but are emptied and lose their owner.
void TreeItem::reset() {
    std::vector<TreeItem*> children;
    // The member list is empty before the first delete, so code reached from a sub-item's
    // destructor finds no pointers to items already gone.
    children.swap(d_listItems);
    for (TreeItem* child : children) {
        if (child->isAutoDeleted())
            delete child;
        else
            child->reset();
    }
    d_owner = nullptr;
}

void TreeItem::parseTextString() const {
    d_renderedString = treeTextParser().parse(d_itemText, getFont(), d_fontSize, d_renderedGlyphType, &d_textCols);
    // Set after the parse because getFont(), called for its arguments, may itself clear the flag.
    d_renderedStringValid = true;
}

Size TreeItem::getPixelSize() const {
    // More than a null test: getFont() also drops a destroyed font and clears the valid flag, so
    // it has to run before the flag is read on the next line.
    if (!getFont()) return Size(0, 0);
    if (!d_renderedStringValid) parseTextString();
    Size size(0, 0);
    // Heights add up and the widest line sets the width: lines of 40x12 and 60x14 give 60x26.
    for (size_t i = 0; i < d_renderedString.getLineCount(); ++i) {
        const Size line = d_renderedString.getPixelSize(i);
        size.d_height += line.d_height;
        if (line.d_width > size.d_width) size.d_width = line.d_width;
    }
    return size;
}

void TreeItem::draw(GeometryBuffer& buffer, const Rect& targetRect, float alpha, const Rect* clipper, float scale,
                    int glyphType) const {
    // The icon is a square as high as the row. With a left edge of 10 and a height of 20 it covers
    // 10 to 30, and the selection brush and text start at 30.
    const float h = targetRect.d_bottom - targetRect.d_top;
    Rect text(targetRect);
    if (d_iconImage) {
        d_iconImage->draw(buffer, Rect(text.d_left, text.d_top, text.d_left + h, text.d_top + h), clipper, scale,
                          ColourRect(colour(1, 1, 1, alpha)), TopLeftToBottomRight, 0);
        text.d_left += h;
    }
    if (d_selected && d_selectBrush)
        d_selectBrush->draw(buffer, text, clipper, scale, getModulateAlphaColourRect(d_selectCols, alpha),
                            TopLeftToBottomRight, 0);
    // Asked for before the valid flag is tested, since it may clear it. Without a font the icon
    // and brush are still drawn and only the text is left out.
    const Font* font = getFont();
    if (!font) return;
    // The parse takes the glyph type from d_renderedGlyphType, so a change of type makes the kept
    // result stale.
    if (glyphType != d_renderedGlyphType) {
        d_renderedGlyphType = glyphType;
        d_renderedStringValid = false;
    }
    // Raises the text by half the space below the baseline plus one pixel: a line spacing of 16
    // and a baseline of 12 put the pen 3 pixels above the top of the row.
    Vector2 pen(text.d_left, text.d_top - ((font->getLineSpacing(d_fontSize, glyphType, 1.0f) -
                                            font->getBaseline(d_fontSize, glyphType, 1.0f)) *
                                               0.5f +
                                           1));
    if (!d_renderedStringValid) parseTextString();
    const ColourRect modulate(colour(1, 1, 1, alpha));
    for (size_t i = 0; i < d_renderedString.getLineCount(); ++i) {
        d_renderedString.draw(i, buffer, pen, &modulate, clipper, 0, scale, false, false);
        pen.d_y += d_renderedString.getPixelSize(i).d_height;
    }
}

}  // namespace ZGUI
