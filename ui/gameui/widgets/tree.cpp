// The game tree, its item kinds and its renderer.
#include "ui/gameui/widgets/tree.h"

#include <algorithm>
#include <string>

#include "ui/gameui/services/ui_logger.h"
#include "ui/gameui/widgets/edit_box.h"
#include "ui/gameui/widgets/layout_render.h"
#include "zgui/coord_converter.h"
#include "zgui/event_args.h"
#include "zgui/font.h"
#include "zgui/property_helper.h"
#include "zgui/widget_look_feel.h"
#include "zgui/widget_look_manager.h"
#include "zgui/window_manager.h"
#include "zgui/elements/scrollbar.h"

namespace ZGUI {

namespace {

// Scale 0 to 1 with no offset, so the areas of a new item cover its entire row.
const URect kWholeRow(UDim(0, 0), UDim(0, 0), UDim(1, 0), UDim(1, 0));
// Indent per level of depth, as the toolkit tree measures its widest row.
constexpr float kIndent = 20.0f;

// Each edge is the row's origin plus scale times the row's size plus the offset. In a row starting
// at x = 10 and 200 wide, an x of scale 0.5 and offset 4 lands at 10 + 100 + 4 = 114.
Rect AreaInRow(const URect& area, const Rect& row)
{
    const float w = row.getWidth(), h = row.getHeight();
    return Rect(row.d_left + area.d_min.d_x.d_scale * w + area.d_min.d_x.d_offset,
                row.d_top + area.d_min.d_y.d_scale * h + area.d_min.d_y.d_offset,
                row.d_left + area.d_max.d_x.d_scale * w + area.d_max.d_x.d_offset,
                row.d_top + area.d_max.d_y.d_scale * h + area.d_max.d_y.d_offset);
}

// Depth-first, closed branches included: the items in walk order.
void Flatten(const TreeItem::LBItemList& list, std::vector<TreeItem*>& out)
{
    for (TreeItem* item : list) {
        out.push_back(item);
        Flatten(item->getItemList(), out);
    }
}

bool HasUserID(const TreeItem* item, uint32_t id)
{
    // Items of the game's own kinds are matched by their user ID, others by the toolkit's ID. The
    // signed user ID is compared as unsigned, so -1 matches 0xFFFFFFFF.
    if (const auto* base = dynamic_cast<const STreeItemBase*>(item)) return uint32_t(base->GetUserID()) == id;
    return item->getID() == id;
}

const WidgetLookFeel* AvailableLookOf(const Window& w)
{
    WidgetLookManager* mgr = WidgetLookManager::getSingletonPtr();
    // The look is fetched only after the manager reports it as available. Callers take null to
    // mean drawing without look imagery.
    if (!mgr || w.getLookNFeel().empty() || !mgr->isWidgetLookAvailable(w.getLookNFeel())) return nullptr;
    return mgr->getWidgetLook(w.getLookNFeel());
}

}  // namespace

// ---- items ----------------------------------------------------------------------------------------

STreeItemBase::STreeItemBase(const char* text, uint id, void* data, bool disabled, bool autoDelete, int type)
    : TreeItem(text, id, data, disabled, autoDelete),
      m_BrushArea(kWholeRow),
      m_FrameArea(kWholeRow),
      m_UserID(int32_t(id)),
      m_Type(type)
{
}

void STreeItemBase::SetFontSize(uint8_t size)
{
    d_fontSize = size;
    // The cached rendered string was built with the old size, so it has to be rebuilt before the
    // next use.
    d_renderedStringValid = false;
}

void STreeItemBase::DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                                int glyphType) const
{
    // The tree draws the selection itself.
    const bool selected = d_selected;
    // The flag is down only during the base call and is put back right after, so other code still
    // sees the item as selected. DrawRows has painted the selection by then.
    const_cast<STreeItemBase*>(this)->d_selected = false;
    TreeItem::draw(buffer, row, alpha, clip, scale, glyphType);
    const_cast<STreeItemBase*>(this)->d_selected = selected;
}

void STreeItem::DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                            int glyphType) const
{
    Rect r(row);
    r.offset(m_TextOffset);
    const Font* font = getFont();
    // Only the exact value 1 underlines. Without a font the item takes the ordinary path as well,
    // since the direct drawing below needs one.
    if (m_Underline != 1 || !font) {
        STreeItemBase::DrawContent(buffer, r, alpha, clip, scale, glyphType);
        return;
    }
    font->drawText(buffer, d_itemText, Vector2(r.d_left, r.d_top), clip, scale,
                   getModulateAlphaColourRect(d_textCols, alpha), d_fontSize, glyphType, 0.0f, 1.0f, 1.0f, true);
}

// The unnamed parameter is the disabled flag: it is ignored, and the item always starts enabled.
SMultiColumnItem::SMultiColumnItem(const char* text, uint id, void* data, bool, bool autoDelete)
    : STreeItemBase(text, id, data, false, autoDelete, STreeItemType_MultiCol)
{
}

void SMultiColumnItem::AddColItem(const char* text, float width, uint32_t underline)
{
    if (!text) return;
    const Window* owner = getOwnerWindow();
    // The column copies the item's font, size and colours as they are now, so a later change to
    // the item leaves existing columns alone. The font generation is stored with it to let
    // ForgetDestroyedFonts notice a font that has gone.
    m_Cols.push_back(ColItem{String(String::ansiToUtf8(text)), getFont(), Font::getGeneration(), d_fontSize,
                             d_textCols, width, owner ? owner->getGlyphType() : 0, underline == 1});
    // A new column can make the row wider or taller, so the owning tree is told its contents
    // changed. An item not yet in a tree skips this.
    if (auto* tree = dynamic_cast<Tree*>(d_owner)) {
        WindowEventArgs args(tree);
        tree->onListContentsChanged(args);
    }
}

void SMultiColumnItem::SetColColor(uint32_t index, uint32_t argb)
{
    // An index past the last column is ignored; columns have to be added before they can be
    // coloured.
    if (index >= m_Cols.size()) return;
    m_Cols[index].colours = ColourRect(colour(argb));
}

// Must run before any use of a column's font, as getPixelSize and DrawContent both do, because the
// stored pointer may outlive the font.
void SMultiColumnItem::ForgetDestroyedFonts() const
{
    for (ColItem& c : m_Cols) {
        const Font* had = c.font;
        // Only a column that had a font and just lost it gets the item's current one. A column
        // that never had a font stays without, and draws nothing.
        if (FontManager::forgetIfDestroyed(c.fontGeneration, c.font) && had && !c.font)
            c.font = getFont();
    }
}

Size SMultiColumnItem::getPixelSize() const
{
    ForgetDestroyedFonts();
    Size size = STreeItemBase::getPixelSize();
    float width = 0;
    for (const ColItem& c : m_Cols) {
        // A column without a font still counts towards the width, just as DrawContent still steps
        // over it. Columns of 60 and 80 make the item at least 140 wide.
        width += c.width;
        if (c.font) size.d_height = std::max(size.d_height, c.font->getLineSpacing(c.fontSize, c.glyphType));
    }
    size.d_width = std::max(size.d_width, width);
    return size;
}

void SMultiColumnItem::DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip,
                                   float scale, int) const
{
    ForgetDestroyedFonts();
    float x = row.d_left;
    for (const ColItem& c : m_Cols) {
        if (c.font) {
            // With the row at x = 10 and widths 60 and 80, the cells span 10 to 70 and 70 to 150.
            const Rect cell(x, row.d_top, x + c.width, row.d_bottom);
            // Clipping to the cell keeps a long text from running into the next column.
            const Rect cellClip = clip ? cell.getIntersection(*clip) : cell;
            c.font->drawText(buffer, c.text, Vector2(x, row.d_top), &cellClip, scale,
                             getModulateAlphaColourRect(c.colours, alpha), c.fontSize, c.glyphType, 0.0f, 1.0f, 1.0f,
                             c.underline);
        }
        x += c.width;
    }
}

SLayoutTreeItem::SLayoutTreeItem(const char* text, uint id, void* data, bool disabled, bool autoDelete)
    : STreeItemBase(text, id, data, disabled, autoDelete, STreeItemType_Layout),
      m_Layout(SCreateLayout(&SLayoutRender::Instance()))
{
    // The base constructor has stored the text, but the layout did not exist then, so it is filled
    // here. The qualified call makes plain that no override in a derived class runs during
    // construction.
    SLayoutTreeItem::setAnsiText(text);
}

SLayoutTreeItem::~SLayoutTreeItem() = default;

void SLayoutTreeItem::setAnsiText(const char* text)
{
    if (!text) return;
    STreeItemBase::setAnsiText(text);
    // The item's own text is already updated at this point, so it changes even if there is no
    // layout to fill.
    if (!m_Layout) return;
    m_Layout->SetLayoutText(text);
    // Markup without a page width of its own: wide enough for any row.
    if (m_Layout->GetContentRect(false).w <= 0) m_Layout->SetLayoutWidth(1024);
    m_Layout->Update();
}

Size SLayoutTreeItem::getPixelSize() const
{
    // An item without content has no height, so its row takes no space in the tree.
    if (!m_Layout->HasContent()) return Size(0, 0);
    const SLORect r = m_Layout->GetContentRect(true);
    return Size(float(r.w), float(r.h));
}

void SLayoutTreeItem::DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                                  int) const
{
    if (!m_Layout->HasContent()) return;
    const Rect c = clip ? *clip : row;
    // The layout wants whole pixels and a width and height, not right and bottom edges. The
    // rectangle is set anew for each draw because the visible area can change between draws;
    // without a clip, the row itself bounds the text.
    m_Layout->SetClipRect(SLORect{int(c.d_left), int(c.d_top), int(c.getWidth()), int(c.getHeight())});
    SLayoutRender& render = SLayoutRender::Instance();
    // As with the tooltips, the renderer is shared by all layouts, so it points at this buffer for
    // the one Draw only.
    render.SetTargetBuffer(&buffer);
    m_Layout->Draw(int(row.d_left), int(row.d_top), 0, scale, alpha);
    render.SetTargetBuffer(nullptr);
}

void SCenterAlignedTreeItem::DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip,
                                         float scale, int glyphType) const
{
    Rect r(row);
    // Half the free width goes to the left: a text 80 wide in a row of 200 moves by 60. A text
    // wider than the row would give a negative shift, so it starts at the left edge instead.
    r.offset(Vector2(std::max(0.0f, (row.getWidth() - getPixelSize().d_width) / 2), 0));
    STreeItemBase::DrawContent(buffer, r, alpha, clip, scale, glyphType);
}

// ---- tree -----------------------------------------------------------------------------------------

const char* const STree::EditboxNameSuffix = "__auto_editbox__";

// Writing this property replaces the tree's whole contents; reading it joins the texts of the
// top-level items.
ZGUI_ELEMENT_PROPERTY(STreeProperties, SItemTexts, STree, "ItemTexts", "", "string", "", true, false,
                      w->GetItemTexts(), w->SetItemTexts(v))
ZGUI_ELEMENT_PROPERTY(STreeProperties, SSwitchEdit, STree, "SwitchEdit", "", "bool", "False", true, false,
                      PropertyHelper::boolToString(w->GetSwitchEdit()), w->SetSwitchEdit(PropertyHelper::stringToBool(v)))

ClassPropertyTable& STree::Initializer()
{
    static STreeProperties::SItemTexts itemTexts;
    static STreeProperties::SSwitchEdit switchEdit;
    static ClassPropertyTable table{&itemTexts, &switchEdit};
    return table;
}

STree::STree(const String& type, const String& name) : Tree(type, name) {}

STree::~STree() { m_pEditItem = nullptr; }

TreeItem* STree::FindFirstItemWithAnsiText(const char* text) { return FindNextItemWidthAnsiText(text, nullptr); }

// Searches the whole tree in walk order, closed branches included, for an exact match of the full
// text. Passing the previous result as `start` finds the next one.
TreeItem* STree::FindNextItemWidthAnsiText(const char* text, const TreeItem* start)
{
    if (!text) return nullptr;
    const String wanted(String::ansiToUtf8(text));
    std::vector<TreeItem*> walk;
    Flatten(d_listItems, walk);
    auto it = walk.begin();
    if (start) {
        // The search begins after `start`, never at it. A start that is not in this tree ends the
        // search with null rather than beginning again from the top.
        it = std::find(walk.begin(), walk.end(), start);
        if (it == walk.end()) return nullptr;
        ++it;
    }
    for (; it != walk.end(); ++it)
        if ((*it)->getText() == wanted) return *it;
    return nullptr;
}

TreeItem* STree::FindTopItemWithID(uint32_t id, TreeItem* parent)
{
    // Looks at one level only: the direct children of `parent`, or the top-level items when it is
    // null. Deeper items are not searched, unlike in SetItemSelectStateByID.
    for (TreeItem* item : parent ? parent->getItemList() : d_listItems)
        if (HasUserID(item, id)) return item;
    return nullptr;
}

SEditBox* STree::getEditbox()
{
    // The box is found or made on first use and then kept; onChildRemoved drops the pointer when
    // the box leaves the tree.
    if (m_pEditBox) return m_pEditBox;
    WindowManager* wm = WindowManager::getSingletonPtr();
    if (!wm) return nullptr;
    const String name = getName() + EditboxNameSuffix;
    // A window that already has the expected name is used first. One is created only if the edit
    // box factory is registered.
    Window* w = wm->isWindowPresent(name) ? wm->getWindow(name) : nullptr;
    if (!w && WindowFactoryManager::getSingletonPtr() &&
        WindowFactoryManager::getSingleton().isFactoryPresent(SEditBox::WidgetTypeName))
        w = wm->createWindow(SEditBox::WidgetTypeName, name);
    // A window of another type under that name also ends up as null here, so callers must be ready
    // to go without a box.
    m_pEditBox = dynamic_cast<SEditBox*>(w);
    if (!m_pEditBox) {
        SUiLog(kLogUi, "STree::getEditbox: no edit box %s. ", name.c_str());
        return nullptr;
    }
    if (m_pEditBox->getParent() != this) addChildWindow(m_pEditBox);
    m_pEditBox->hide();
    if (m_EditMaxLength) m_pEditBox->setMaxTextLength(m_EditMaxLength);
    return m_pEditBox;
}

void STree::SetEditMaxLength(uint32_t length) const
{
    auto* self = const_cast<STree*>(this);
    // The length is stored before the box is asked for, so it is kept even if no box can be had
    // yet; getEditbox applies it when one appears.
    self->m_EditMaxLength = length;
    if (SEditBox* box = self->getEditbox()) box->setMaxTextLength(length);
}

void STree::StartEdit(TreeItem* item)
{
    auto* base = dynamic_cast<STreeItemBase*>(item);
    // Editing needs an item of the game's own kinds that allows it and that is in this tree;
    // anything else is ignored silently.
    if (!base || !base->GetCanEdit() || !HoldsItem(item)) return;
    SEditBox* box = getEditbox();
    if (!box) return;
    float top = 0;
    rowsAbove(d_listItems, item, &top);
    const Rect area = getTreeRenderArea();
    // Row positions are counted from the top of the list, so the scroll position is taken off.
    // With the area at 5, 60 pixels of rows above and a scroll of 20, the box goes to y = 45.
    const float y = area.d_top + top - (d_vertScrollbar ? d_vertScrollbar->getScrollPosition() : 0.0f);
    box->setArea(UVector2(UDim(0, area.d_left), UDim(0, y)),
                 UVector2(UDim(0, area.getWidth()), UDim(0, std::max(item->getPixelSize().d_height, 16.0f))));
    m_pEditItem = item;
    // Kept so that FinishEdit(false) can put the old text back.
    m_SavedText = item->getText();
    // A box with its own layout is emptied and written to in the UI code page; an ordinary one
    // takes the String directly.
    if (box->IsUsingLayout()) {
        box->ClearText();
        box->Write(item->getAnsiText());
    } else {
        box->setText(item->getText());
    }
    box->show();
    box->activate();
    invalidate();
}

void STree::EndEdit()
{
    // Only forgets the item and never touches it, so this also works when the item has already
    // been deleted. No text is written back here; that is FinishEdit's part.
    m_pEditItem = nullptr;
    if (m_pEditBox) m_pEditBox->hide();
    invalidate();
}

void STree::FinishEdit(bool accept)
{
    // A repeated call does nothing, because EndEdit has cleared the item and hidden the box.
    if (!m_pEditItem || !m_pEditBox || !m_pEditBox->isVisible()) return;
    TreeItem* item = m_pEditItem;
    if (accept) {
        if (m_pEditBox->IsUsingLayout())
            item->setText(String(reinterpret_cast<const utf8*>(m_pEditBox->GetUtf8Text().c_str())));
        else
            item->setText(m_pEditBox->getText());
    } else {
        item->setText(m_SavedText);
    }
    // The edit is closed before the event goes out, so a handler finds no edit in progress and may
    // start another. Cancelling fires no event.
    EndEdit();
    if (!accept) return;
    WindowEventArgs args(this);
    fireWindowEvent(EventEditTreeItemFinished, args);
}

void STree::SetItemSelectStateByID(uint32_t id, bool selected)
{
    std::vector<TreeItem*> walk;
    Flatten(d_listItems, walk);
    auto it = std::find_if(walk.begin(), walk.end(), [id](const TreeItem* i) { return HasUserID(i, id); });
    // An unknown ID or an item that cannot be selected leaves the selection as it was and notifies
    // nobody.
    if (it == walk.end() || !(*it)->canSelect()) return;
    TreeItem* item = *it;
    // In single-selection mode the old selection goes first; clearing after setSelected would undo
    // the new one.
    if (selected && !d_multiselect) clearAllSelections_impl();
    item->setSelected(selected);
    d_lastSelected = selected ? item : nullptr;
    notifyItem(&Tree::onSelectionChanged, item);
}

void STree::SetItemTexts(const String& texts)
{
    resetList();
    const std::string all(texts.c_str());
    uint id = 1;
    // The bound includes the end of the string, so a trailing '|' yields a last empty item. "a||b"
    // gives three items with IDs 1, 2 and 3, the second one empty.
    for (size_t at = 0; at <= all.size(); ++id) {
        size_t end = all.find('|', at);
        if (end == std::string::npos) end = all.size();
        const std::string text = all.substr(at, end - at);
        at = end + 1;
        if (text.size() > MaxItemTextBytes) {
            SUiLog(kLogUi, "STree ItemTexts: item %u is %zu bytes, more than %zu; left out. ", id,
                           text.size(), MaxItemTextBytes);
            // The loop still advances the ID, so the items after a skipped one keep the numbers of
            // their places in the list.
            continue;
        }
        auto* item = new STreeItem("", id);
        item->setText(String(reinterpret_cast<const utf8*>(text.c_str())));
        addItem(item);
    }
}

String STree::GetItemTexts() const
{
    String out;
    for (size_t i = 0; i < d_listItems.size(); ++i) {
        if (i) out += "|";
        out += d_listItems[i]->getText();
    }
    return out;
}

Window* STree::createVertScrollbar(const String& name) const
{
    WindowManager* wm = WindowManager::getSingletonPtr();
    // Nothing is created here: the scrollbar must already exist under this name. Null is a
    // possible result, which is why StartEdit checks for a scrollbar before reading its position.
    return wm && wm->isWindowPresent(name) ? wm->getWindow(name) : nullptr;
}

Window* STree::createHorzScrollbar(const String& name) const { return createVertScrollbar(name); }

bool STree::HoldsItem(const TreeItem* item) const
{
    for (const TreeItem* top : d_listItems)
        if (isInSubtree(top, item)) return true;
    return false;
}

void STree::onListContentsChanged(WindowEventArgs& e)
{
    // An edited item that left the tree may be gone.
    if (m_pEditItem && !HoldsItem(m_pEditItem)) EndEdit();
    Tree::onListContentsChanged(e);
}

void STree::onChildRemoved(WindowEventArgs& e)
{
    if (e.window && e.window == m_pEditBox) {
        // Both pointers are dropped without EndEdit, which would call into the box that is
        // leaving. The next getEditbox looks for a box afresh.
        m_pEditBox = nullptr;
        m_pEditItem = nullptr;
    }
    Tree::onChildRemoved(e);
}

void STree::onTouchDown(TouchEventArgs& e)
{
    // Read before the base handler runs, since that handler may change the selection. Afterwards
    // it is only compared with the touched item, never followed.
    TreeItem* before = d_lastSelected;
    Tree::onTouchDown(e);
    if (!m_SwitchEdit || !before) return;
    TreeItem* hit = getItemAtPoint(CoordConverter::screenToWindow(*this, e.position));
    if (hit == before) {
        // A second touch on the selected item: it stays selected and its text opens for editing.
        if (!hit->isSelected()) {
            hit->setSelected(true);
            d_lastSelected = hit;
        }
        StartEdit(hit);
    }
}

// `itemPos` is shared by the whole recursion: its y moves down one row per item, while its x stays
// put and the indent comes from `depth`.
void STree::DrawRows(LBItemList& itemList, int depth, const Rect& itemsArea, Vector2& itemPos,
                     GeometryBuffer& geometry, float alpha, float scale)
{
    const WidgetLookFeel* wlf = AvailableLookOf(*this);
    for (TreeItem* item : itemList) {
        const float h = item->getPixelSize().d_height;
        const Rect row(itemsArea.d_left, itemPos.d_y, itemsArea.d_right, itemPos.d_y + h);
        const float indent = depth * kIndent;
        auto* base = dynamic_cast<STreeItemBase*>(item);
        // Rows outside the area are not drawn, but they still advance y and their open children
        // are still visited, so later rows land in the right place.
        if (row.d_bottom >= itemsArea.d_top && row.d_top <= itemsArea.d_bottom) {
            if (item->isSelected()) {
                const Rect brush = base ? AreaInRow(base->GetBrushArea(), row) : row;
                // The look's own selection imagery wins; the item's brush image is used only when
                // the look has none.
                if (wlf && wlf->isStateImageryPresent("ItemSelected")) {
                    ColourRect mod(colour(1, 1, 1, alpha));
                    wlf->getStateImagery("ItemSelected").render(*this, scale, brush, &mod, &itemsArea);
                } else if (const Image* img = item->getSelectionBrushImage()) {
                    ColourRect cols(item->getSelectionColours());
                    cols.modulateAlpha(alpha);
                    img->draw(geometry, brush, &itemsArea, scale, cols, TopLeftToBottomRight, 0);
                }
            }
            // The open/close button: a square of the row's height at the indent.
            Rect button(itemPos.d_x + indent, row.d_top, itemPos.d_x + indent + h, row.d_bottom);
            if (base) button.offset(base->GetBtnOffset());
            const bool hasChildren = item->getItemCount() > 0;
            // Items without children get an empty rectangle, which clears any button place left
            // from when they had some.
            item->setButtonLocation(hasChildren ? button : Rect(0, 0, 0, 0));
            if (hasChildren && wlf) {
                const char* state = item->getIsOpen() ? "CloseButton" : "OpenButton";
                if (wlf->isStateImageryPresent(state)) wlf->getStateImagery(state).render(*this, scale, button, nullptr, &itemsArea);
            }
            Rect content(itemPos.d_x + indent + (hasChildren ? h : 0), row.d_top, row.d_right, row.d_bottom);
            // The game's items go through DrawContent, which leaves the selection out because it
            // has been painted above. Other items use the toolkit's draw.
            if (base)
                base->DrawContent(geometry, content, alpha, &itemsArea, scale, getGlyphType());
            else
                item->draw(geometry, content, alpha, &itemsArea, scale, getGlyphType());
        }
        itemPos.d_y += h;
        if (item->getIsOpen() && item->getItemCount() > 0)
            DrawRows(item->getItemList(), depth + 1, itemsArea, itemPos, geometry, alpha, scale);
    }
}

void STree::drawItemList(LBItemList& itemList, const Rect& itemsArea, float, Vector2& itemPos,
                         GeometryBuffer& geometry, float alpha, float scale)
{
    // The unnamed float is not needed, as rows span the items area. Top-level items start at depth
    // 0.
    DrawRows(itemList, 0, itemsArea, itemPos, geometry, alpha, scale);
}

const char* const SFalTree::TypeName = "Theme/STree";

void SFalTree::render()
{
    auto* tree = dynamic_cast<STree*>(d_window);
    const WidgetLookFeel* wlf = getLookNFeel();
    // The whole window serves as the item area unless the look defines one.
    Rect area(Vector2(0, 0), d_window->getPixelSize());
    if (wlf && wlf->isNamedAreaDefined("ItemRenderingArea"))
        area = wlf->getNamedArea("ItemRenderingArea").getArea().getPixelRect(*d_window);
    // Set before the scrollbars and the geometry below, which depend on the area the rows may use.
    if (tree) tree->setItemRenderArea(area);
    if (!wlf) {
        SUiLog(kLogUi, "SFalTree::render: wlf is null. ");
    } else {
        // Unlike the tooltip's look, there is no fallback: a disabled tree whose look lacks
        // "Disabled" gets no background, though its items are still drawn.
        const char* state = d_window->isDisabled() ? "Disabled" : "Enabled";
        if (wlf->isStateImageryPresent(state)) wlf->getStateImagery(state).render(*d_window, d_window->getEffectiveScale());
    }
    if (!tree) return;
    // Scrollbars are settled first, because the scroll position decides where the rows are drawn.
    tree->configureScrollbars();
    tree->populateGeometryBuffer();
}

}  // namespace ZGUI
