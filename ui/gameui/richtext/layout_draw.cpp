// Drawing of SLayout: text runs, pictures, the selection highlight and the caret, through the
// layout's render.
#include <algorithm>
#include <climits>

#include "ui/gameui/richtext/layout.h"

namespace {

int32_t Pin(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int32_t>(v); }

}  // namespace

// Recolours plain runs only; text that stands for a game object keeps its own colours. The caret
// takes the new colours even when no run does.
void SLayout::SetTextColor(const SLOColorRect& colors)
{
    for (SLayoutSeg& seg : m_Root.m_Segs)
        for (SLayoutElement& e : seg.m_Elems)
            if (e.IsText() && !e.IsIndivisible() && e.m_GameObjType == SLOGOT_NOTHING)
                e.m_Colors = colors;
    m_CaretColors = colors;
}

SLOString SLayout::DrawnText(const SLayoutElement& e) const
{
    // Indivisible elements show their description, or their own text without one, and are not
    // masked.
    if (e.IsIndivisible()) {
        if (!e.m_Description.Empty())
            return e.m_Description;
        return e.IsText() ? e.m_Content : SLOString();
    }
    if (!e.IsText())
        return SLOString();
    if (!m_Masked)
        return e.m_Content;
    // One mask character per UTF-16 unit keeps the length equal to the content's, so selection
    // offsets and the draw count still fit.
    std::vector<uint16_t> mask(e.m_Content.Length(), m_MaskChar);
    SLOString s;
    s.Assign(mask.data(), static_cast<uint32_t>(mask.size()));
    return s;
}

void SLayout::DrawRun(const SLayoutElement& e, const SLOString& text, int64_t px, int64_t py, int tag, float scale,
                      float alpha)
{
    if (text.Empty())
        return;
    // The width is measured from the text passed in, as that may be only a part of the element.
    SLORect pos{Pin(px), Pin(py), TextWidth(e, text.Data(), text.Length()), e.m_Rect.h};
    m_Render->DrawText(text.Data(), e.m_FontFace, pos, e.m_Colors, alpha, m_Clip, tag, m_DrawParam,
                       (e.m_Flags & SLO_FLAG_UNDERLINE) ? 1 : 0, scale, e.m_FontSize, e.m_GlyphType);
}

void SLayout::DrawBrush(const SLORect& r, int tag, float scale, float alpha)
{
    if (!m_SelBrush.Empty())
        m_Render->DrawImage(m_SelBrush.Data(), r, m_SelColors, alpha, m_Clip, tag, scale);
}

void SLayout::Draw(int x, int y, int tag, float scale, float alpha)
{
    // Written as a negated comparison so that NaN is turned away along with nearly transparent
    // drawing.
    if (!(alpha >= 0.05f) || !m_Render)
        return;
    // Both drawing paths read the element rects, so a pending layout has to run first.
    if (m_Dirty)
        LayoutDocument();
    if (m_Anchor == m_Caret)
        DrawPlain(x, y, tag, scale, alpha);
    else
        DrawSelected(x, y, tag, scale, alpha);
    // The caret comes after the text and uses its own alpha, not the one passed in.
    if (m_CaretVisible)
        m_Render->DrawCarat(SLOPoint{Pin(static_cast<int64_t>(m_CaretPos.x) + x), Pin(static_cast<int64_t>(m_CaretPos.y) + y)},
                            m_CaretFace, m_CaretColors, m_CaretAlpha, m_Clip, scale, m_CaretSize, m_CaretGlyph);
}

// Spends m_DrawCount in text units: with a count of 5, "abc" and "defg" draw as "abc" and "de".
// Pictures cost nothing but are no longer drawn once the count is used up.
void SLayout::DrawPlain(int x, int y, int tag, float scale, float alpha)
{
    uint64_t drawn = 0;
    for (const SLayoutSeg& seg : m_Root.m_Segs)
        for (const SLayoutElement& e : seg.m_Elems) {
            if (drawn >= m_DrawCount)
                return;
            if (e.IsLineEnd())
                continue;
            SLOString text = DrawnText(e);
            uint64_t n = text.Length();
            if (drawn + n > m_DrawCount)
                text = text.Sub(0, static_cast<uint32_t>(m_DrawCount - drawn));
            bool inside = true;
            // An element is left out unless its whole line fits the clip's height, so no line
            // shows cut in half. Its units still count as drawn.
            if (m_Root.m_Clip) {
                int64_t top = static_cast<int64_t>(e.m_LineRect.y) + y;
                inside = top >= m_Clip.y &&
                         top + e.m_LineRect.h <= static_cast<int64_t>(m_Clip.y) + m_Clip.h;
            }
            int64_t px = static_cast<int64_t>(e.m_Rect.x) + x;
            int64_t py = static_cast<int64_t>(e.m_Rect.y) + y;
            if (inside) {
                if (!e.IsText() && !e.IsIndivisible())
                    m_Render->DrawImage(e.m_Content.Data(), SLORect{Pin(px), Pin(py), e.m_Rect.w, e.m_Rect.h},
                                        e.m_Colors, alpha, m_Clip, tag, scale);
                else
                    DrawRun(e, text, px, py, tag, scale, alpha);
            }
            drawn += n;
        }
}

void SLayout::DrawSelected(int x, int y, int tag, float scale, float alpha)
{
    int64_t lo = std::min(m_Anchor, m_Caret);
    int64_t hi = std::max(m_Anchor, m_Caret);
    for (const ElemRef& ref : Elements(0)) {
        const SLayoutElement& e = *ref.it;
        if (e.IsLineEnd())
            continue;
        int64_t s = ref.start;
        int64_t n = ref.length;
        // For start 3 and length 4 a selection that begins at 7 or ends at 3 does not overlap. The
        // values are signed, so an empty element at 0 gives -1 instead of wrapping.
        bool overlaps = s + n - 1 >= lo && s < hi;
        int64_t px = static_cast<int64_t>(e.m_Rect.x) + x;
        int64_t py = static_cast<int64_t>(e.m_Rect.y) + y;
        SLORect rect{Pin(px), Pin(py), e.m_Rect.w, e.m_Rect.h};
        if (e.IsIndivisible()) {
            DrawRun(e, DrawnText(e), px, py, tag, scale, alpha);
            if (overlaps)
                DrawBrush(rect, tag, scale, alpha);
        } else if (e.IsText()) {
            SLOString text = DrawnText(e);
            uint32_t len = text.Length();
            // Without an overlap both cuts stay at the end, and the whole text is drawn as the
            // part before the selection.
            uint32_t a = len;
            uint32_t b = len;
            if (overlaps) {
                // A run at 3 with length 4 and a selection from 5 to 20 gives cuts 2 and 4.
                a = static_cast<uint32_t>(std::clamp<int64_t>(lo - s, 0, len));
                b = static_cast<uint32_t>(std::clamp<int64_t>(hi - s, 0, len));
            }
            SLOString before = text.Sub(0, a);
            SLOString selected = text.Sub(a, b);
            SLOString after = text.Sub(b, len);
            int64_t wb = before.Empty() ? 0 : TextWidth(e, before.Data(), before.Length());
            int64_t ws = selected.Empty() ? 0 : TextWidth(e, selected.Data(), selected.Length());
            DrawRun(e, before, px, py, tag, scale, alpha);
            // The brush is issued before the selected text, which then goes over it; for pictures
            // and indivisible elements it comes afterwards.
            if (!selected.Empty())
                DrawBrush(SLORect{Pin(px + wb), Pin(py), Pin(ws), e.m_Rect.h}, tag, scale, alpha);
            DrawRun(e, selected, px + wb, py, tag, scale, alpha);
            DrawRun(e, after, px + wb + ws, py, tag, scale, alpha);
        } else {
            m_Render->DrawImage(e.m_Content.Data(), rect, overlaps ? m_SelColors : e.m_Colors, alpha, m_Clip, tag,
                                scale);
            if (overlaps)
                DrawBrush(rect, tag, scale, alpha);
        }
    }
}
