// ZGUI::STable ("ZGUI/Table"): the game's grid of lines of cells (rankings, mail, shop and team
// lists). Columns are sized relative to the table by the instance properties "ColumnWidth1".."N";
// lines are drawn by the container child ("Theme/TableContainer"), which the table sizes to its
// content and moves to scroll, vertically by touch drag with inertia and through two scroll bars
// whose positions are fractions (0 start, 1 end). One line can be selected. Main (UI) thread only.
#pragma once

#include <memory>
#include <vector>

#include "ui/gameui/widgets/game_window.h"
#include "ui/gameui/widgets/table_item.h"
#include "zgui/image.h"
#include "zgui/window.h"
#include "zgui/window_renderer.h"

namespace ZGUI {

class Image;
class PropertyDefinitionBase;
class Scrollbar;
class STable;

namespace STableProperties {
// "ColumnWidth" + n: the width of column n - 1; added to and removed from the table's own set.
class SColumnWidth : public Property {
public:
    SColumnWidth(const String& name, uint column);
    String get(const PropertyReceiver* receiver) const override;
    void set(PropertyReceiver* receiver, const String& value) override;
    uint GetColumn() const { return m_Column; }

private:
    uint m_Column;
};
}  // namespace STableProperties

struct STableColumn {
    std::unique_ptr<STableProperties::SColumnWidth> property;
    UDim width;
};

class STable : public Window {
    ZGUI_ELEMENT_PROPERTY_SET(Window)

public:
    static constexpr const char* WidgetTypeName = "ZGUI/Table";
    static const char* const ContainerNameSuffix;    // "__auto_container__"
    static const char* const HScrollbarNameSuffix;   // "__auto_h_scrollbar__"
    static const char* const VScrollbarNameSuffix;   // "__auto_v_scrollbar__"
    // The vertical scroll reached its end, its start.
    static constexpr int EventScrollReachedEnd = 181;
    static constexpr int EventScrollReachedStart = 182;
    static constexpr int BrushCount = 9;
    // Names of the look's highlight-frame images, in the order of the brush table.
    static const char* const BrushNames[BrushCount];
    // More columns than this from a layout or a script are refused.
    static constexpr uint MaxColumns = 4096;

    STable(const String& type, const String& name);
    ~STable() override;

    void initialiseComponents() override;
    void updateSelf(float elapsed) override;
    uint getMemoryUsage() const override;

    virtual STableLine* AddLine();
    virtual void OnSelectionChanged(WindowEventArgs& args);

    // ---- columns ---------------------------------------------------------------------------
    void AddColumn(const UDim& width);
    void SetColumnNum(uint n);
    void SetColumnWidth(uint column, float scale, float offset);
    float GetColAbsWidth(uint column) const;
    uint GetColCount() const { return uint(m_Columns.size()); }
    // Null past the end.
    const STableColumn* GetColumn(uint column) const;
    void SetColumnUDim(uint column, const UDim& width);

    // ---- lines and items -------------------------------------------------------------------
    STableLine* InsertNewLine(uint index);
    void InsertLine(uint index, STableLine* line);
    void DeleteLineByIdx(uint index);
    STableLine* RemoveLineByIdx(uint index);
    void RemoveLineByID(uint id);
    void RemoveSelectedLine();
    STableItem* SetItemAtIdx(STableItem* item, uint column, uint lineIndex);
    STableItem* SetItem(STableItem* item, STableLine* line, uint column);
    STableItem* GetItemAtIdx(uint lineIndex, uint column) const;
    STableItem* GetItemAtPos(const Vector2& screen) const;
    STableItem* GetItemAtPos(float x, float y) const { return GetItemAtPos(Vector2(x, y)); }
    STableLine* GetLineAtPos(const Vector2& screen) const;
    STableLine* GetLineAtPos(float x, float y) const { return GetLineAtPos(Vector2(x, y)); }
    STableLine* GetLineAtIdx(uint index) const { return index < m_Lines.size() ? m_Lines[index] : nullptr; }
    STableLine* GetLineByID(uint id) const;
    uint GetLineCount() const { return uint(m_Lines.size()); }
    STableLine* GetSelectedLine() const { return m_SelectedLine; }
    uint GetSelectedLineIdx() const;
    void SetSelectedLine(STableLine* line);
    void SetSelectedLineByID(uint id);
    void ClearSelection();
    void ClearAllItems();
    void ResetAllItems();
    // Lines without an item in the column first; equal lines keep their order.
    void SortByCol(uint column);

    // ---- sizes -----------------------------------------------------------------------------
    float GetTotalItemsHeight();
    float GetTotalItemsWidth() const;
    float GetLineAbsHeight() const;
    float CalcLineHeight(STableLine* line);
    const UDim& GetLineHeight() const { return m_LineHeight; }
    void SetLineHeight(const UDim& height);
    void SetLineHeight(float scale, float offset) { SetLineHeight(UDim(scale, offset)); }

    // ---- look ------------------------------------------------------------------------------
    const ColourRect& GetSelectedColor() const { return m_SelectedColour; }
    void SetSelectedColor(const ColourRect& c);
    const ColourRect& GetItemColor() const { return m_ItemColour; }
    void SetItemColor(const ColourRect& c);
    void SetFrontBrush(uint front);
    uint IsFrontBrush() const { return m_FrontBrush; }
    void SetDrawHorzLine(bool on);
    bool IsDrawHorzLine() const { return m_DrawHorzLine; }
    void SetDrawVertLine(bool on);
    bool IsDrawVertLine() const { return m_DrawVertLine; }
    void SetHorzLineImage(const String& image);
    const String& GetHorzLineImage() const { return m_HorzLineImage; }
    void SetVertLineImage(const String& image);
    const String& GetVertLineImage() const { return m_VertLineImage; }
    void SetAutoResize(bool on);
    bool IsAutoResize() const { return m_AutoResize; }
    void SetSensitivity(float s) { m_Sensitivity = s; }
    float GetSensitivity() const { return m_Sensitivity; }
    // Fetches the nine highlight-frame images the look yields for this table now.
    void UpdateBrushImages();
    const Image* GetBrushImage(int index) const { return m_BrushImages[index]; }

    // Sizes the container to the content and sets the scroll bars, when the layout is dirty.
    void UpdateContent();
    Window* GetContainer() const { return m_Container; }
    Scrollbar* GetHScrollbar() const { return m_HScrollbar; }
    Scrollbar* GetVScrollbar() const { return m_VScrollbar; }
    bool IsInertiaActive() const { return m_InertiaActive; }

    // Invalidates the table and its container.
    void Redraw();

protected:
    bool testClassName_impl(const String& class_name) const override
    {
        return class_name == "Table" || Window::testClassName_impl(class_name);
    }

private:
    void AttachLine(STableLine* line);
    // Takes the line out; the selection is cleared first (with its event).
    STableLine* DetachLine(uint index);
    void RemoveLastColumn();
    void UpdateScrollbars();
    // Moves the vertical position, firing 182 or 181 when it reaches the start or the end.
    void ScrollVertTo(float oldPos, float newPos);
    float VertRange() const;

    bool HandleTouchDown(const EventArgs& e);
    bool HandleTouchMove(const EventArgs& e);
    bool HandleTouchClick(const EventArgs& e);
    bool HandleTouchUp(const EventArgs& e);
    bool HandleHScroll(const EventArgs& e);
    bool HandleVScroll(const EventArgs& e);

    std::vector<STableColumn> m_Columns;
    std::vector<STableLine*> m_Lines;
    UDim m_LineHeight{0, 0};
    ColourRect m_SelectedColour{colour(0.0f, 0.0f, 0.0f, 1.0f)};
    ColourRect m_ItemColour{colour(0.0f, 0.0f, 0.0f, 1.0f)};
    STableLine* m_SelectedLine = nullptr;
    Scrollbar* m_HScrollbar = nullptr;
    Scrollbar* m_VScrollbar = nullptr;
    Window* m_Container = nullptr;
    bool m_DrawHorzLine = false;
    bool m_DrawVertLine = false;
    String m_HorzLineImage;
    String m_VertLineImage;
    uint m_FrontBrush = 0;
    ImageRef m_BrushImages[BrushCount];
    const PropertyDefinitionBase* m_BrushDefs[BrushCount] = {};
    String m_BrushLook;
    bool m_AutoResize = false;
    bool m_TotalHeightValid = false;
    float m_TotalHeight = 0;
    bool m_LayoutDirty = true;
    float m_InertiaVelocity = 0;
    float m_InertiaAcceleration = 0;
    bool m_InertiaActive = false;
    bool m_TouchPending = true;
    Vector2 m_TouchDown{0, 0};
    float m_Travel = 0;
    float m_Speed = 0;
    float m_LastY = 0;
    float m_SampleTime = 0;
    float m_Sensitivity = 100;
    float m_Displacement = 0;
};

class STableFactory : public SGameWindowFactory<STable> {
public:
    STableFactory() : SGameWindowFactory<STable>(STable::WidgetTypeName) {}
};

// "Theme/Table": brings the table's content up to date before it draws.
class SFalTable : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalTable(const String& type) : WindowRenderer(type, "Table") {}
    void render() override;
};

// "Theme/TableContainer": the lines of the parent table, their separators and highlight frames;
// only the lines and cells inside the table's visible area are drawn.
class SFalTableContainer : public WindowRenderer {
public:
    static const char* const TypeName;
    explicit SFalTableContainer(const String& type) : WindowRenderer(type, "Window") {}
    void render() override;
};

}  // namespace ZGUI
