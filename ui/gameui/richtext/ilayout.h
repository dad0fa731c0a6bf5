// The rich-text layout engine's interface: ILayout (made by SCreateLayout) and the measuring and
// drawing callbacks ILayoutRender it lays out against. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/gameui/richtext/lo_types.h"

// Measures and draws for layouts. Fonts are a face (empty: the default font), a size and a glyph
// type; texts are 0-terminated UTF-16. Not owned by the layouts that use it.
class ILayoutRender {
public:
    virtual ~ILayoutRender() = default;

    // {0, 0, advance of ch, glyph height}; all 0 when the font or glyph is missing.
    virtual SLORect GetCharRect(unsigned short ch, const char* face, int size, int glyphType) = 0;
    // Line height in pixels; 0 for sizes above 64 or a missing font.
    virtual int GetFontHeight(const char* face, int size, int glyphType) = 0;
    // Pixel width; 0 for a null text or a missing font.
    virtual int GetTextWidth(const unsigned short* text, const char* face, int size, int glyphType) = 0;
    // The index of the first character from start whose right edge passes width pixels (the
    // text length when all fit; start when width <= 0).
    virtual int GetCharCountInWidth(const unsigned short* text, int start, int width, const char* face, int size,
                                    int glyphType) = 0;
    virtual void DrawText(const unsigned short* text, const char* face, const SLORect& pos, const SLOColorRect& colors,
                          float alpha, const SLORect& clip, int tag, int drawParam, int underline, float scale,
                          int size, int glyphType) = 0;
    // {0, 0, width, height} of the named image; all 0 when unknown.
    virtual SLORect GetImageRect(const unsigned short* imageName) = 0;
    // Called once per picture element at each layout pass.
    virtual void PreloadImage(const unsigned short* imageName) = 0;
    virtual void DrawImage(const unsigned short* imageName, const SLORect& dest, const SLOColorRect& colors,
                           float alpha, const SLORect& clip, int tag, float scale) = 0;
    virtual void DrawCarat(const SLOPoint& pos, const char* face, const SLOColorRect& colors, float alpha,
                           const SLORect& clip, float scale, int size, int glyphType) = 0;
};

// One rich-text document laid out into a page. The widget that made it owns it and deletes it.
class ILayout {
public:
    // Does nothing; 0.
    virtual int AddRef() = 0;
    // Empties the document (root back to defaults, no Segs) and returns 0; does not destroy.
    virtual int Release() = 0;
    virtual int GetRef() const = 0;
    virtual ~ILayout() = default;

    // Clears the document, reads markup, applies Seg inheritance and marks the layout dirty; 1.
    virtual int SetLayoutText(const char* markup) = 0;
    // Reads markup and adds it after what the document holds: the elements of its first Seg join
    // the last Seg, further Segs follow; an empty document takes the markup whole. Marks the
    // layout dirty; 1. What was read before is not read again.
    virtual int AppendLayoutText(const char* markup) = 0;
    // Drops the elements of the first Seg up to and including its first line break; 1 when a line
    // went, 0 when the Seg holds no line break (its last line stays). Marks the layout dirty.
    virtual int RemoveFirstLine() = 0;
    // {0, 0, content width or page width, content height}, margins included.
    virtual SLORect GetContentRect(bool contentWidth) const = 0;
    virtual SLORect GetFullRect() const = 0;
    // The first element whose rect strictly contains the point, copied into out.
    virtual bool PickElem(int x, int y, SLOElemInfo& out) const = 0;
    // Both clamped to GetLength; then the caret's pixel position and font follow the caret.
    virtual void SetSelection(uint32_t anchor, uint32_t caret) = 0;
    virtual void GetSelection(uint32_t& anchor, uint32_t& caret) const = 0;
    // Removes the selected range, lays out again and collapses the selection at its start.
    virtual void DeleteSelection() = 0;
    // Empties the document and resets the selection.
    virtual void Clear() = 0;
    virtual SLOPoint GetCaratPosAt(uint32_t index) const = 0;
    virtual void ShowCarat(bool show) = 0;
    // Pinned to 0..1.
    virtual void SetCaratAlpha(float alpha) = 0;
    virtual void SetCaratFontSize(int size) = 0;
    virtual bool HasContent() const = 0;
    // Deletes the selection and inserts a copy at the caret, which moves after it. The caller
    // runs Update so the new element is laid out.
    virtual void InsertElem(const SLOElemInfo& elem) = 0;
    // Lays the document out, then re-applies the selection.
    virtual void Update() = 0;
    // Appends one record per element (line-end markers included); returns the vector's size.
    virtual uint32_t GetElemInfos(std::vector<SLOElemInfo>& out) const = 0;
    // The caret index under a layout-local point.
    virtual uint32_t HitTest(int x, int y) const = 0;
    // Caret positions of the document (line-end markers excluded).
    virtual uint32_t GetLength() const = 0;
    // Turns each backslash followed by "n" into a newline byte, in place; 0.
    virtual int ConvertLineBreaks(char* text) = 0;
    virtual void SetMaskChar(unsigned short ch) = 0;
    virtual void SetMasked(uint32_t masked) = 0;
    // Takes effect at the next Update.
    virtual void SetLayoutWidth(int width) = 0;
    virtual SLOPoint GetCaratPos() const = 0;
    virtual void MoveCaratToElemEnd(bool extend) = 0;
    virtual void MoveCaratToPrevElem(bool extend) = 0;
    virtual void MoveCaratToNextElem(bool extend) = 0;
    virtual void MoveCaratTo(int x, int y, bool extend) = 0;
    // Takes effect at the next Update.
    virtual void SetMultiLine(uint32_t on) = 0;
    virtual uint32_t GetMemBytes() const = 0;
    virtual int GetCaratFontSize() const = 0;
    virtual const char* GetCaratFont() const = 0;
    virtual int GetCaratGlyphType() const = 0;

    // Draws the document offset by (x, y); nothing for alpha below 0.05. tag goes to the render
    // unread; scale to the toolkit's drawing; alpha multiplies every colour's alpha but the caret's.
    virtual void Draw(int x, int y, int tag, float scale, float alpha) = 0;
    // In the coordinates Draw draws in.
    virtual void SetClipRect(const SLORect& clip) = 0;
    // Colours of every plain text run without a game object, and of the caret.
    virtual void SetTextColor(const SLOColorRect& colors) = 0;
    virtual void SetSelectionBrush(const SLOString& image) = 0;
    virtual const SLOString& GetSelectionBrush() const = 0;
    virtual void SetSelectionColor(const SLOColorRect& colors) = 0;
    virtual const SLOColorRect& GetSelectionColor() const = 0;
    // Characters drawn (pictures are drawn until the count is reached); 0xFFFFFFFF: all.
    virtual void SetDrawCount(uint32_t n) = 0;
    virtual uint32_t GetDrawCount() const = 0;
    virtual void ResetDrawCount() = 0;
    virtual void SetDrawParam(int param) = 0;
};

// A new empty layout measuring through render (not owned, must outlive the layout).
ILayout* SCreateLayout(ILayoutRender* render);
