// ZGUI::STree ("ZGUI/STree"): the game's tree over the toolkit's tree, with four item kinds (text,
// multi-column, rich-text and centre-aligned), searches by text in the UI code page and by user id,
// and in-place editing of an item's text in the game's rich-text edit box. "Theme/STree" draws the
// look and the rows of every item kind. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/widgets/game_window.h"
#include "zgui/u_dim.h"
#include "zgui/window_renderer.h"
#include "zgui/elements/tree.h"

namespace ZGUI {

class SEditBox;

// Item kinds, as GetType reports them.
enum STreeItemType { STreeItemType_Text = 0, STreeItemType_MultiCol = 1, STreeItemType_Layout = 2, STreeItemType_Center = 3 };

class STreeItemBase : public TreeItem {
public:
    // `text` in the UI code page. The user id starts as the id's bits.
    STreeItemBase(const char* text, uint id, void* data, bool disabled, bool autoDelete, int type);

    // Row-relative areas: where the selection brush and the frame are drawn.
    void SetBrushArea(const URect& area) { m_BrushArea = area; }
    const URect& GetBrushArea() const { return m_BrushArea; }
    void SetFrameArea(const URect& area) { m_FrameArea = area; }
    const URect& GetFrameArea() const { return m_FrameArea; }
    // The open flag alone: no redraw, no event.
    void Open() { d_isOpen = true; }
    void SetFontSize(uint8_t size);
    void SetBtnOffset(float x, float y) { m_BtnOffset = Vector2(x, y); }
    const Vector2& GetBtnOffset() const { return m_BtnOffset; }
    int GetType() const { return m_Type; }
    void SetUserID(int32_t id) { m_UserID = id; }
    int32_t GetUserID() const { return m_UserID; }
    void SetCanEdit(uint32_t flag) { m_CanEdit = flag; }
    uint32_t GetCanEdit() const { return m_CanEdit; }

    // The row's content inside `row` (the selection and the button are the tree's).
    virtual void DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                             int glyphType) const;

protected:
    URect m_BrushArea;
    URect m_FrameArea;
    Vector2 m_BtnOffset{0, 0};
    int32_t m_UserID;
    int32_t m_Type;
    uint32_t m_CanEdit = 0;
};

class STreeItem : public STreeItemBase {
public:
    STreeItem(const char* text, uint id = 0, void* data = nullptr, bool disabled = false, bool autoDelete = true)
        : STreeItemBase(text, id, data, disabled, autoDelete, STreeItemType_Text)
    {
    }
    void SetUnderline(uint32_t flag) { m_Underline = flag; }
    uint32_t GetUnderline() const { return m_Underline; }
    void SetTextOffset(float x, float y) { m_TextOffset = Vector2(x, y); }
    void DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                     int glyphType) const override;

private:
    uint32_t m_Underline = 0;
    Vector2 m_TextOffset{0, 0};
};

class SMultiColumnItem : public STreeItemBase {
public:
    struct ColItem {
        String text;
        Font* font;
        // The font generation `font` was last checked at.
        uint32_t fontGeneration;
        uint8_t fontSize;
        ColourRect colours;
        float width;
        int glyphType;
        bool underline;
    };

    // Always enabled, whatever `disabled` says.
    SMultiColumnItem(const char* text, uint id = 0, void* data = nullptr, bool disabled = false,
                     bool autoDelete = true);
    // Null is ignored; then the owning tree's contents-changed handling runs.
    void AddColItem(const char* text, float width, uint32_t underline = 0);
    // All four corners; nothing for a bad index.
    void SetColColor(uint32_t index, uint32_t argb);
    const std::vector<ColItem>& GetColItems() const { return m_Cols; }
    Size getPixelSize() const override;
    void DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                     int glyphType) const override;

private:
    // A column whose font was destroyed takes the item's font as it is now.
    void ForgetDestroyedFonts() const;

    mutable std::vector<ColItem> m_Cols;
};

// The text is rich-text markup, laid out in the item's own layout.
class SLayoutTreeItem : public STreeItemBase {
public:
    SLayoutTreeItem(const char* text, uint id = 0, void* data = nullptr, bool disabled = false,
                    bool autoDelete = true);
    ~SLayoutTreeItem() override;
    void setAnsiText(const char* text) override;
    ILayout* GetLayout() const { return m_Layout.get(); }
    Size getPixelSize() const override;
    void DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                     int glyphType) const override;

private:
    std::unique_ptr<ILayout> m_Layout;
};

class SCenterAlignedTreeItem : public STreeItemBase {
public:
    SCenterAlignedTreeItem(const char* text, uint id = 0, void* data = nullptr, bool disabled = false,
                           bool autoDelete = true)
        : STreeItemBase(text, id, data, disabled, autoDelete, STreeItemType_Center)
    {
    }
    void DrawContent(GeometryBuffer& buffer, const Rect& row, float alpha, const Rect* clip, float scale,
                     int glyphType) const override;
};

class STree : public Tree {
    ZGUI_ELEMENT_PROPERTY_SET(Tree)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/STree";
    // Fired on the tree when an in-place edit was accepted.
    static constexpr int EventEditTreeItemFinished = 179;
    static const char* const EditboxNameSuffix;  // "__auto_editbox__"
    // Longest item text the "ItemTexts" property takes, in bytes.
    static constexpr size_t MaxItemTextBytes = 4096;

    STree(const String& type, const String& name);
    ~STree() override;

    // `text` in the UI code page; depth-first over the whole tree, closed branches included.
    TreeItem* FindFirstItemWithAnsiText(const char* text);
    // The next match after `start` in the same walk; null after the last or for a start not held.
    TreeItem* FindNextItemWidthAnsiText(const char* text, const TreeItem* start);
    // Direct children of `parent` (the top level for null) whose user id has the bits of `id`.
    TreeItem* FindTopItemWithID(uint32_t id, TreeItem* parent = nullptr);

    // Made on first use, as a hidden child; null when no edit box can be made.
    SEditBox* getEditbox();
    void SetEditMaxLength(uint32_t length) const;
    // Puts the edit box over the item's row with its text; nothing for an item that cannot edit.
    void StartEdit(TreeItem* item);
    // While an item is edited: accept takes the box's text, else the saved text comes back; the box
    // hides; accepting fires EventEditTreeItemFinished.
    void FinishEdit(bool accept);
    TreeItem* GetEditingItem() const { return m_pEditItem; }
    void SetSwitchEdit(bool on) { m_SwitchEdit = on; }
    bool GetSwitchEdit() const { return m_SwitchEdit; }
    void SetIsDrawHover(uint32_t flag) { m_DrawHover = flag; }
    // Depth-first, the first item whose user id has the bits of `id`; a selectable one is
    // (de)selected, single selection clearing the others first, and the selection event runs.
    void SetItemSelectStateByID(uint32_t id, bool selected);

    // Layouts: "|"-separated texts replace the top level with text items of ids 1, 2, ...
    void SetItemTexts(const String& texts);
    String GetItemTexts() const;

    // The look's scrollbars when it has them; a look without them is no fault.
    Window* createVertScrollbar(const String& name) const override;
    Window* createHorzScrollbar(const String& name) const override;
    void drawItemList(LBItemList& itemList, const Rect& itemsArea, float widest, Vector2& itemPos,
                      GeometryBuffer& geometry, float alpha, float scale) override;
    void onListContentsChanged(WindowEventArgs& e) override;
    void onTouchDown(TouchEventArgs& e) override;
    // Forgets the edit box when it leaves the tree.
    void onChildRemoved(WindowEventArgs& e) override;

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "STree" || Tree::testClassName_impl(class_name);
    }

private:
    void DrawRows(LBItemList& itemList, int depth, const Rect& itemsArea, Vector2& itemPos, GeometryBuffer& geometry,
                  float alpha, float scale);
    bool HoldsItem(const TreeItem* item) const;
    void EndEdit();

    SEditBox* m_pEditBox = nullptr;
    TreeItem* m_pEditItem = nullptr;
    String m_SavedText;
    uint32_t m_EditMaxLength = 0;
    bool m_SwitchEdit = false;
    uint32_t m_DrawHover = 0;
};

class STreeFactory : public SGameWindowFactory<STree> {
public:
    STreeFactory() : SGameWindowFactory<STree>(STree::WidgetTypeName) {}
};

// "Theme/STree": the look's "Enabled" or "Disabled" state; the rows inside the named area
// "ItemRenderingArea" (the whole window without it), a selected row under the look's
// "ItemSelected" state over its brush area, then the item's content by its kind.
class SFalTree : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalTree(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI
