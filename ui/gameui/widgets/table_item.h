// The cells of the game's table: items that draw themselves into a cell (formatted text, an
// image, rich text over their own layout, an existing window placed in the cell), the lines that
// hold them by column and the makers scripts call. An item belongs to whoever made it until a line
// takes it; a line destroys its items. Main (UI) thread only.
#pragma once

#include <map>
#include <memory>

#include "ui/gameui/richtext/ilayout.h"
#include "zgui/formatted_rendered_string.h"
#include "zgui/rect.h"
#include "zgui/rendered_string.h"
#include "zgui/string.h"
#include "zgui/colour.h"

namespace ZGUI {

class Font;
class GeometryBuffer;
class Window;

class STableItem {
public:
    STableItem() = default;
    STableItem(const STableItem&) = delete;
    STableItem& operator=(const STableItem&) = delete;
    // Scripts holding the item stop reaching it.
    virtual ~STableItem();

    // rect is the cell, clip the rectangle drawing stays inside (null: none).
    virtual void Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect& colours,
                      float scale, int glyphType) = 0;
    virtual void Reset() = 0;
    // By text, then by image name: a strict weak order.
    virtual bool operator<(const STableItem& other) const;
    virtual void SetOwnerWindow(Window* owner) { m_Owner = owner; }
    // UI code page; null is ignored.
    virtual void SetAnsiText(const char* text);
    virtual void SetImage(const String& image);
    virtual void SetToolTip(const char* text);
    virtual uint GetMemoryUsage() const;
    virtual float GetItemHeight(float width) = 0;

    Window* GetOwnerWindow() const { return m_Owner; }
    // UI code page; valid until the next conversion.
    const char* GetAnsiText() const { return m_Text.toAnsi(); }
    const String& GetText() const { return m_Text; }
    const String& GetImage() const { return m_Image; }
    const char* GetToolTip() const { return m_ToolTip.toAnsi(); }
    void SetID(uint id) { m_ID = id; }
    uint GetID() const { return m_ID; }

protected:
    void InvalidateOwner() const;

    Window* m_Owner = nullptr;
    String m_Text;
    String m_Image;
    String m_ToolTip;
    uint m_ID = 0;
};

// Text formatted in its cell: horizontal 0 left, 1 right, 2 centred, 3 justified, 4..7 the same
// word-wrapped; vertical 0 top, 1 centred, 2 bottom. Left and right text stays 4 pixels inside.
class STableTextItemBase : public STableItem {
public:
    STableTextItemBase(int horzFormat, int vertFormat);
    ~STableTextItemBase() override;

    void Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect& colours, float scale,
              int glyphType) override;
    void Reset() override;
    void SetAnsiText(const char* text) override;
    uint GetMemoryUsage() const override;
    float GetItemHeight(float width) override;

    // Its own font, else the owner window's, else the System's default; null without any.
    const Font* GetFont() const;
    void SetTextColor(const ColourRect& colours);
    // A colour-rect property string such as "tl:FF000000 tr:FF000000 bl:FF000000 br:FF000000".
    void SetTextColor(const String& colours);
    void SetFontSize(uint8_t size) { m_FontSize = size; }
    void SetShowUnderLine(int show) { m_ShowUnderLine = show; }
    int GetHorzFormat() const { return m_HorzFormat; }
    int GetVertFormat() const { return m_VertFormat; }

private:
    bool Format(const Size& area);
    void ForgetDestroyedFont();

    ColourRect m_TextColours{colour(1.0f, 1.0f, 1.0f, 1.0f)};
    Font* m_Font = nullptr;
    // The font generation m_Font and the formatted text were last checked at.
    uint32_t m_FontGeneration = 0;
    uint8_t m_FontSize = 9;
    int m_GlyphType = 0;
    int m_HorzFormat;
    int m_VertFormat;
    int m_AppliedFormat;
    int m_ShowUnderLine = 0;
    RenderedString m_Rendered;
    std::unique_ptr<FormattedRenderedString> m_Formatter;
    bool m_Formatted = false;
    float m_FormatWidth = 0;
};

// Centred both ways.
class STableTextItem : public STableTextItemBase {
public:
    STableTextItem() : STableTextItemBase(2, 1) {}
};

// An image by name ("set:... image:..."), centred in the cell at its own size or at SetSize.
class STableImageItem : public STableItem {
public:
    void Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect& colours, float scale,
              int glyphType) override;
    void Reset() override { m_Image = String(); }
    float GetItemHeight(float) override { return m_Height; }
    uint GetMemoryUsage() const override;

    // 0 keeps the image's own size in that direction.
    void SetSize(float width, float height);
    void SetDisble(bool disabled);

private:
    float m_Width = 0;
    float m_Height = 0;
    uint32_t m_Disabled = 0;
};

// Rich text over its own layout, drawn vertically centred through the shared layout render.
class STableLayoutItem : public STableItem {
public:
    STableLayoutItem();
    ~STableLayoutItem() override;

    void Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect& colours, float scale,
              int glyphType) override;
    void Reset() override;
    // Markup: line breaks written as backslash-n, then a layout pass.
    void SetAnsiText(const char* text) override;
    uint GetMemoryUsage() const override;
    float GetItemHeight(float width) override;
    ILayout* GetLayout() const { return m_Layout.get(); }

private:
    std::unique_ptr<ILayout> m_Layout;
};

// An existing window, found by name at each use, placed centred in the cell as a child of the
// table's container. It is destroyed with the item only when the destroy flag is set.
class STableWindowItem : public STableItem {
public:
    STableWindowItem(const String& windowName, int destroyWindow);
    ~STableWindowItem() override;

    void Draw(GeometryBuffer& buffer, const Rect& rect, const Rect* clip, const ColourRect& colours, float scale,
              int glyphType) override;
    void Reset() override {}
    void SetOwnerWindow(Window* owner) override;
    uint GetMemoryUsage() const override;
    float GetItemHeight(float width) override;
    const String& GetWndName() const { return m_WndName; }

private:
    // Null when no window of that name exists any more.
    Window* FindWindow() const;

    String m_WndName;
    int m_Destroy;
};

// One row of the table: items by column index (owned), an id, selection and hover flags and a
// tooltip text.
class STableLine {
public:
    static constexpr size_t TooltipCapacity = 2048;

    STableLine();
    STableLine(const STableLine&) = delete;
    STableLine& operator=(const STableLine&) = delete;
    ~STableLine();

    // Stores the item in the column and hands the previous one back (not destroyed, no owner).
    STableItem* SetItem(STableItem* item, uint column);
    STableItem* GetItem(uint column) const;
    // Destroys the column's item.
    void DestroyItem(uint column);
    void ResetItems();
    const std::map<uint, STableItem*>& GetItems() const { return m_Items; }

    // The table's container; also given to every item.
    void SetOwnerWindow(Window* owner);
    Window* GetOwnerWindow() const { return m_Owner; }
    void SetID(uint id) { m_ID = id; }
    uint GetID() const { return m_ID; }
    // Keeps at most 2047 bytes, cut at a character boundary of the UI code page; null is ignored.
    void SetLineTooltipText(const char* text);
    const char* GetLineTooltipText() const { return m_TooltipText; }
    bool HasTooltip() const { return m_HasTooltip; }
    void SetCanBeHover(bool on) { m_CanBeHover = on; }
    bool CanBeHover() const { return m_CanBeHover; }
    void SetSelected(bool on) { m_Selected = on; }
    bool IsSelected() const { return m_Selected; }
    void SetHovered(bool on) { m_Hovered = on; }
    bool IsHovered() const { return m_Hovered; }

    bool IsContentHeightValid() const { return m_ContentHeightValid; }
    float GetContentHeight() const { return m_ContentHeight; }
    void SetContentHeight(float h)
    {
        m_ContentHeight = h;
        m_ContentHeightValid = true;
    }
    void InvalidateContentHeight() { m_ContentHeightValid = false; }
    uint GetTotalSize() const;

private:
    float m_ContentHeight = 0;
    bool m_ContentHeightValid = false;
    std::map<uint, STableItem*> m_Items;
    bool m_Selected = false;
    bool m_Hovered = false;
    bool m_CanBeHover = true;
    uint m_ID = 0;
    bool m_HasTooltip = false;
    char m_TooltipText[TooltipCapacity] = {};
    Window* m_Owner = nullptr;
};

// Makers for scripts: the caller owns the item until a line takes it.
STableTextItemBase* CreateTableTextItemBase(const char* text, int horzFormat, int vertFormat);
STableTextItem* CreateTableTextItem(const char* text);
STableImageItem* CreateTableImageItem(const char* image);
STableLayoutItem* CreateTableLayoutItem();
// Null when no window of that name exists.
STableWindowItem* CreateTableWindowItem(const char* windowName, int destroyWindow);
STableWindowItem* CreateTableWindowItem(Window* window, int destroyWindow);

}  // namespace ZGUI
