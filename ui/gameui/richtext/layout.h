// SLayout, the one implementation of ILayout, and the free-area lists of its layout pass.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "ui/gameui/richtext/ilayout.h"
#include "ui/gameui/richtext/layout_doc.h"

// The free space of a page, kept twice: V cut into full-height columns beside occupied rects,
// H cut into full-width bands above and below them. Both describe the same region.
class SLayoutFreeArea {
public:
    // An empty r leaves no free space.
    void Reset(const SLORect& r);
    void Occupy(const SLORect& o);
    // The top-most, then left-most rectangle ({0, 0, 0, 0} when none); sorts the list.
    SLORect FirstH();
    SLORect FirstV();
    bool HasFree() const { return !m_H.empty(); }

private:
    std::vector<SLORect> m_V;
    std::vector<SLORect> m_H;
};

class SLayout final : public ILayout {
public:
    explicit SLayout(ILayoutRender* render);

    int AddRef() override { return 0; }
    int Release() override;
    int GetRef() const override { return 0; }

    int SetLayoutText(const char* markup) override;
    int AppendLayoutText(const char* markup) override;
    int RemoveFirstLine() override;
    SLORect GetContentRect(bool contentWidth) const override;
    SLORect GetFullRect() const override;
    bool PickElem(int x, int y, SLOElemInfo& out) const override;
    void SetSelection(uint32_t anchor, uint32_t caret) override;
    void GetSelection(uint32_t& anchor, uint32_t& caret) const override;
    void DeleteSelection() override;
    void Clear() override;
    SLOPoint GetCaratPosAt(uint32_t index) const override;
    void ShowCarat(bool show) override { m_CaretVisible = show; }
    void SetCaratAlpha(float alpha) override;
    void SetCaratFontSize(int size) override { m_CaretSize = size; }
    bool HasContent() const override;
    void InsertElem(const SLOElemInfo& elem) override;
    void Update() override;
    uint32_t GetElemInfos(std::vector<SLOElemInfo>& out) const override;
    uint32_t HitTest(int x, int y) const override;
    uint32_t GetLength() const override;
    int ConvertLineBreaks(char* text) override;
    void SetMaskChar(unsigned short ch) override { m_MaskChar = ch; }
    void SetMasked(uint32_t masked) override { m_Masked = masked != 0; }
    void SetLayoutWidth(int width) override { m_Root.m_Width = width; }
    SLOPoint GetCaratPos() const override { return m_CaretPos; }
    void MoveCaratToElemEnd(bool extend) override;
    void MoveCaratToPrevElem(bool extend) override;
    void MoveCaratToNextElem(bool extend) override;
    void MoveCaratTo(int x, int y, bool extend) override;
    void SetMultiLine(uint32_t on) override { m_MultiLine = on != 0; }
    uint32_t GetMemBytes() const override;
    int GetCaratFontSize() const override { return m_CaretSize; }
    const char* GetCaratFont() const override { return m_CaretFace; }
    int GetCaratGlyphType() const override { return m_CaretGlyph; }

    void Draw(int x, int y, int tag, float scale, float alpha) override;
    void SetClipRect(const SLORect& clip) override { m_Clip = clip; }
    void SetTextColor(const SLOColorRect& colors) override;
    void SetSelectionBrush(const SLOString& image) override { m_SelBrush = image; }
    const SLOString& GetSelectionBrush() const override { return m_SelBrush; }
    void SetSelectionColor(const SLOColorRect& colors) override { m_SelColors = colors; }
    const SLOColorRect& GetSelectionColor() const override { return m_SelColors; }
    void SetDrawCount(uint32_t n) override { m_DrawCount = n; }
    uint32_t GetDrawCount() const override { return m_DrawCount; }
    void ResetDrawCount() override { m_DrawCount = 0xFFFFFFFFu; }
    void SetDrawParam(int param) override { m_DrawParam = param; }
    const SLORect& GetClipRect() const { return m_Clip; }

    const SLayoutRoot& Root() const { return m_Root; }
    bool IsDirty() const { return m_Dirty; }
    bool IsCaratVisible() const { return m_CaretVisible; }
    float GetCaratAlpha() const { return m_CaretAlpha; }

private:
    using ElemIt = std::list<SLayoutElement>::iterator;
    // An element with the caret index it starts at.
    struct ElemRef {
        SLayoutSeg* seg;
        ElemIt it;
        uint32_t start;
        uint32_t length;
    };
    struct CaretFont {
        char face[SLO_FONT_FACE_SIZE];
        int size;
        int glyph;
    };

    // The layout pass.
    void LayoutDocument();
    SLORect LayoutSeg(SLayoutSeg& seg);
    // Places elements from it on one line in box; returns the first element not placed.
    ElemIt FillLine(SLayoutSeg& seg, ElemIt it, const SLORect& box, std::vector<ElemIt>& placed, int64_t& lineWidth,
                    int64_t& lineHeight);

    // Every element in document order; line-end markers take markerLength positions.
    std::vector<ElemRef> Elements(uint32_t markerLength) const;
    // The plain text's UTF-16 unit at a caret index; 0 where none stands.
    uint16_t UnitAt(uint32_t index) const;
    // An index between the two halves of a character beyond the BMP goes to the character's start
    // (leftward) or its end.
    uint32_t OffPairMiddle(uint32_t index, bool leftward) const;
    // Where the caret stands at index (and the font it takes from there).
    SLOPoint CaretPosition(uint32_t index, CaretFont& font) const;

    // Measuring through the render, in the element's font.
    int TextWidth(const SLayoutElement& e, const uint16_t* units, uint32_t count) const;
    int MaskWidth(const SLayoutElement& e, uint32_t count) const;
    int FontHeight(const SLayoutElement& e) const;
    int CharAdvance(const SLayoutElement& e, uint16_t ch) const;

    // Drawing.
    void DrawPlain(int x, int y, int tag, float scale, float alpha);
    void DrawSelected(int x, int y, int tag, float scale, float alpha);
    // The text an element draws (masked for plain runs in masked mode); empty for pictures.
    SLOString DrawnText(const SLayoutElement& e) const;
    void DrawRun(const SLayoutElement& e, const SLOString& text, int64_t px, int64_t py, int tag, float scale,
                 float alpha);
    void DrawBrush(const SLORect& r, int tag, float scale, float alpha);

    ILayoutRender* m_Render;
    SLayoutRoot m_Root;
    SLayoutFreeArea m_Free;
    bool m_Dirty = false;
    bool m_CaretVisible = false;
    bool m_Masked = false;
    SLORect m_Clip{0, 0, 1024, 100000};
    uint32_t m_Anchor = 0;
    uint32_t m_Caret = 0;
    unsigned short m_MaskChar = 0;
    SLOPoint m_CaretPos;
    char m_CaretFace[SLO_FONT_FACE_SIZE] = {};
    int m_CaretGlyph = 0;
    int m_CaretSize = 10;
    SLOColorRect m_CaretColors;
    float m_CaretAlpha = 1.0f;
    bool m_MultiLine = false;
    SLOString m_SelBrush;
    SLOColorRect m_SelColors;
    uint32_t m_DrawCount = 0xFFFFFFFFu;
    int m_DrawParam = 0;
};
