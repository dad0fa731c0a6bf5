// Caret, selection and editing of SLayout.
#include <algorithm>
#include <climits>
#include <cstring>

#include "base/utf16.h"
#include "ui/gameui/richtext/layout.h"

namespace {

// Edges are summed in 64 bits, so a rectangle near INT_MAX gives its true edge instead of an
// overflow. The result is one past the last column.
int64_t RightEdge(const SLORect& r) { return static_cast<int64_t>(r.x) + r.w; }
int64_t BottomEdge(const SLORect& r) { return static_cast<int64_t>(r.y) + r.h; }
int32_t Clamp32(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int32_t>(v); }

}  // namespace

// Starts depend on the marker length: for "ab", a line end and "cd" they are 0, 2, 3 with length
// 1, and 0, 2, 2 with length 0. HitTest and the caret moves count with 1; DeleteSelection and
// InsertElem count with 0, so there a marker owns no position.
std::vector<SLayout::ElemRef> SLayout::Elements(uint32_t markerLength) const
{
    std::vector<ElemRef> out;
    uint32_t s = 0;
    // The document is the layout's own; the walk hands out iterators the editing calls change through.
    SLayoutRoot& root = const_cast<SLayoutRoot&>(m_Root);
    for (SLayoutSeg& seg : root.m_Segs)
        for (ElemIt it = seg.m_Elems.begin(); it != seg.m_Elems.end(); ++it) {
            uint32_t n = it->IsLineEnd() ? markerLength : it->Length();
            out.push_back(ElemRef{&seg, it, s, n});
            s += n;
        }
    return out;
}

// Adds up element lengths until one holds v. The font is copied on the way, so it ends as that of
// the element reached, or of the last one when the walk runs out; pos then holds the last right
// edge. With no Segs the stored caret position comes back and font stays as given.
SLOPoint SLayout::CaretPosition(uint32_t v, CaretFont& font) const
{
    SLOPoint pos = m_CaretPos;
    uint32_t s = 0;
    for (const SLayoutSeg& seg : m_Root.m_Segs) {
        if (seg.m_Elems.empty()) {
            pos = SLOPoint{seg.m_Rect.x, seg.m_Rect.y};
            continue;
        }
        for (const SLayoutElement& e : seg.m_Elems) {
            if (e.IsLineEnd()) {
                pos = SLOPoint{0, e.m_Rect.y};
                return pos;
            }
            memcpy(font.face, e.m_FontFace, sizeof(font.face));
            font.face[sizeof(font.face) - 1] = 0;
            font.size = e.m_FontSize;
            font.glyph = e.m_GlyphType;
            pos.y = e.m_Rect.y;
            uint32_t len = e.Length();
            bool plainText = e.IsText() && !e.IsIndivisible();
            // An index on the border of two elements belongs to the later one: start 3 and length
            // 4 cover 3 to 6, and 7 starts the next. Comparing v - s after s <= v avoids a sum
            // that could wrap.
            if (s <= v && v - s < len) {
                int64_t x = e.m_Rect.x;
                if (plainText)
                    x += m_Masked ? MaskWidth(e, v - s) : TextWidth(e, e.m_Content.Data(), v - s);
                pos.x = Clamp32(x);
                return pos;
            }
            s += len;
            // In masked mode the end is measured in mask characters too, so it agrees with the
            // positions worked out inside the run.
            pos.x = plainText && m_Masked ? Clamp32(e.m_Rect.x + static_cast<int64_t>(MaskWidth(e, len)))
                                          : Clamp32(RightEdge(e.m_Rect));
        }
    }
    return pos;
}

// Line-end markers take no position here. Pictures and indivisible elements take theirs but answer
// 0, so they cannot pass for half of a surrogate pair.
uint16_t SLayout::UnitAt(uint32_t index) const
{
    uint32_t s = 0;
    for (const SLayoutSeg& seg : m_Root.m_Segs)
        for (const SLayoutElement& e : seg.m_Elems) {
            if (e.IsLineEnd())
                continue;
            const uint32_t len = e.Length();
            if (index >= s && index - s < len)
                return e.IsText() && !e.IsIndivisible() && index - s < e.m_Content.Length() ? e.m_Content[index - s]
                                                                                           : 0;
            s += len;
        }
    return 0;
}

uint32_t SLayout::OffPairMiddle(uint32_t index, bool leftward) const
{
    // Index 0 is sorted out first, as index - 1 would wrap. For a pair at units 4 and 5, index 5
    // becomes 4 going left and 6 otherwise; an unpaired low half is left alone.
    if (index == 0 || !SIsUtf16Low(UnitAt(index)) || !SIsUtf16High(UnitAt(index - 1)))
        return index;
    return leftward ? index - 1 : index + 1;
}

// Limits both ends to the text, then refreshes the caret's position and font through
// CaretPosition. The position is read from element rects, so it is only as fresh as the last
// layout pass.
void SLayout::SetSelection(uint32_t anchor, uint32_t caret)
{
    uint32_t n = GetLength();
    anchor = std::min(anchor, n);
    caret = std::min(caret, n);
    // A character beyond the BMP is two units, and nothing typed or deleted may stand between them:
    // an index moved onto its middle goes on to its start when it moved left, else to its end.
    m_Anchor = OffPairMiddle(anchor, anchor < m_Anchor);
    m_Caret = OffPairMiddle(caret, caret < m_Caret);
    // Seeded with the present font, so that the caret keeps it in a document without elements.
    CaretFont font{};
    memcpy(font.face, m_CaretFace, sizeof(font.face));
    font.size = m_CaretSize;
    font.glyph = m_CaretGlyph;
    m_CaretPos = CaretPosition(m_Caret, font);
    memcpy(m_CaretFace, font.face, sizeof(m_CaretFace));
    m_CaretSize = font.size;
    m_CaretGlyph = font.glyph;
}

void SLayout::GetSelection(uint32_t& anchor, uint32_t& caret) const
{
    anchor = m_Anchor;
    caret = m_Caret;
}

SLOPoint SLayout::GetCaratPosAt(uint32_t index) const
{
    // The font goes into a throwaway, so asking for a position leaves the caret's own font
    // unchanged.
    CaretFont font{};
    return CaretPosition(index, font);
}

void SLayout::SetCaratAlpha(float alpha)
{
    // NaN counts as below 0.
    m_CaretAlpha = alpha > 1.0f ? 1.0f : alpha >= 0.0f ? alpha : 0.0f;
}

uint32_t SLayout::HitTest(int x, int y) const
{
    uint32_t total = 0;
    for (const ElemRef& r : Elements(1)) {
        const SLayoutElement& e = *r.it;
        total = r.start + r.length;
        const SLORect& b = e.m_Rect;
        if (x < b.x || x > RightEdge(b) || y < b.y || y >= BottomEdge(b))
            continue;
        // The halves of a picture count as before and after it: at width 21 an offset of 9 gives
        // its start, 10 the index behind it.
        if (e.m_ElemType == SLOET_IMAGE || e.IsIndivisible())
            return static_cast<int64_t>(x) - b.x >= b.w / 2 ? r.start + 1 : r.start;
        if (r.length == 1)
            return r.start;
        // Finds the character under the point, not the nearest gap: with advances of 10, offset 15
        // passes edge 10, stops at edge 20 and gives start + 1. The last unit is not measured, as
        // whatever is left over belongs to it.
        int64_t edge = 0;
        uint32_t i = 0;
        for (; i + 1 < r.length; ++i) {
            edge += CharAdvance(e, e.m_Content[i]);
            if (edge > static_cast<int64_t>(x) - b.x)
                break;
        }
        return r.start + i;
    }
    return total;
}

void SLayout::MoveCaratTo(int px, int py, bool extend)
{
    const SLayoutRoot& root = m_Root;
    std::vector<ElemRef> elems = Elements(1);
    SLORect content = GetContentRect(true);
    int64_t left = static_cast<int64_t>(root.m_Width) - root.m_MarginLeft - root.m_MarginRight;
    for (const ElemRef& r : elems)
        left = std::min<int64_t>(left, r.it->m_Rect.x);
    int64_t right = RightEdge(content);
    int64_t x = std::min<int64_t>(std::max<int64_t>(px, left), right);
    int64_t y = std::min<int64_t>(std::max<int64_t>(py, 0), BottomEdge(content));

    const ElemRef* chosen = nullptr;
    const ElemRef* remembered = nullptr;
    bool pastEnd = false;
    for (const ElemRef& r : elems) {
        const SLORect& b = r.it->m_Rect;
        bool onRow = y >= b.y && y <= BottomEdge(b);
        if (onRow && x >= b.x && x <= RightEdge(b)) {
            chosen = &r;
            break;
        }
        // The point lies in a gap left of this element. Its offset comes out negative below, which
        // puts the caret at the element's start.
        if (onRow && b.x > x) {
            chosen = &r;
            break;
        }
        if (onRow && RightEdge(b) < x)
            remembered = &r;
        // The walk has come to a lower row, so the point was right of everything on its own row
        // and the last element there takes the caret.
        if (b.y > y && remembered) {
            chosen = remembered;
            pastEnd = true;
            break;
        }
    }
    // A point right of the last line stands past its last element.
    if (!chosen && remembered) {
        chosen = remembered;
        pastEnd = true;
    }
    if (!chosen) {
        SetSelection(m_Anchor, m_Caret);
        return;
    }
    const SLayoutElement& e = *chosen->it;
    const SLORect& b = e.m_Rect;
    // Past the end the offset is simply huge, but a quarter of the range, so that doubling it
    // below cannot overflow.
    int64_t dx = pastEnd ? INT64_MAX / 4 : x - b.x;
    uint32_t index = chosen->start;
    if (e.m_ElemType == SLOET_IMAGE || e.IsIndivisible()) {
        if (dx > b.w / 2)
            ++index;
    } else {
        int64_t advance = 0;
        for (uint32_t i = 0; i < chosen->length && i < e.m_Content.Length(); ++i) {
            uint16_t ch = e.m_Content[i];
            // The caret stops before a newline, since the position after it belongs to the next
            // line.
            if (ch == '\n')
                break;
            int64_t w = CharAdvance(e, m_Masked ? m_MaskChar : ch);
            // Picks the nearest gap, doubled to avoid halving odd widths. With advances of 10, an
            // offset of 14 stops in front of the second character (28 < 30), while 15 goes on
            // behind it.
            if (dx * 2 < advance * 2 + w)
                break;
            advance += w;
            ++index;
        }
    }
    // Stored before SetSelection compares against it, so the move does not count as leftward and a
    // gap inside a surrogate pair goes on to the pair's end.
    m_Caret = index;
    if (!extend)
        m_Anchor = index;
    SetSelection(m_Anchor, m_Caret);
}

void SLayout::MoveCaratToElemEnd(bool extend)
{
    for (const ElemRef& r : Elements(1)) {
        if (!(r.start <= m_Caret && m_Caret - r.start < r.length))
            continue;
        const SLayoutElement& e = *r.it;
        if (e.IsText() && e.EndsWithNewline()) {
            m_Caret = r.start + r.length - 1;
            if (!extend)
                m_Anchor = m_Caret;
            SetSelection(m_Anchor, m_Caret);
        } else {
            m_Caret = r.start + r.length;
            if (!extend)
                m_Anchor = m_Caret;
            // The position is set directly: CaretPosition would take this index for the start of
            // the next element, which may stand on another line.
            m_CaretPos = SLOPoint{Clamp32(RightEdge(e.m_Rect)), e.m_Rect.y};
        }
        return;
    }
}

void SLayout::MoveCaratToPrevElem(bool extend)
{
    std::vector<ElemRef> elems = Elements(1);
    size_t at = elems.size();
    for (size_t i = 0; i < elems.size(); ++i)
        if (elems[i].start <= m_Caret && m_Caret - elems[i].start < elems[i].length) {
            at = i;
            break;
        }
    // A caret behind the last unit lies in no element, so it counts as being in the last one.
    if (at == elems.size() && !elems.empty() && m_Caret >= elems.back().start + elems.back().length)
        at = elems.size() - 1;
    if (at == elems.size() || at == 0) {
        SetSelection(m_Caret, m_Caret);
        return;
    }
    const ElemRef& cur = elems[at];
    const ElemRef& prev = elems[at - 1];
    uint32_t o = m_Caret - cur.start;
    // The offset within the element is kept where it fits: offset 5 going to an element of length
    // 3 lands on its last unit, start + 2.
    uint32_t index = o < prev.length ? prev.start + o : prev.start + prev.length - 1;
    SetSelection(extend ? m_Anchor : index, index);
}

void SLayout::MoveCaratToNextElem(bool extend)
{
    std::vector<ElemRef> elems = Elements(1);
    size_t at = elems.size();
    for (size_t i = 0; i < elems.size(); ++i)
        if (elems[i].start <= m_Caret && m_Caret - elems[i].start < elems[i].length) {
            at = i;
            break;
        }
    if (at + 1 >= elems.size()) {
        SetSelection(m_Caret, m_Caret);
        return;
    }
    const ElemRef& cur = elems[at];
    const ElemRef& next = elems[at + 1];
    uint32_t o = m_Caret - cur.start;
    uint32_t index;
    if (o < next.length) {
        index = next.start + o;
    } else {
        // An offset too large for the next element goes to its end, or in front of its closing
        // newline: for length 4 that is start + 4 or start + 3.
        index = next.start + next.length;
        if (next.it->IsText() && next.it->EndsWithNewline())
            --index;
    }
    SetSelection(extend ? m_Anchor : index, index);
}

void SLayout::DeleteSelection()
{
    if (m_Anchor == m_Caret)
        return;
    uint32_t a = std::min(m_Anchor, m_Caret);
    uint32_t b = std::max(m_Anchor, m_Caret);
    uint32_t c = a;
    // Offsets stay in the numbering from before the deletion, and erasing from a std::list leaves
    // the other saved iterators valid. With lengths 3, 4 and 5, deleting 2 to 9 cuts the last unit
    // of the first, removes the second and cuts two units off the third.
    for (const ElemRef& r : Elements(0)) {
        if (r.start >= b)
            break;
        // Elements without length, line-end markers among them, fail this test and so survive the
        // deletion.
        if (!(r.start <= c && c - r.start < r.length))
            continue;
        uint32_t from = c - r.start;
        uint32_t to = r.start + r.length >= b ? b - r.start : r.length;
        if (from == 0 && to == r.length)
            r.seg->m_Elems.erase(r.it);
        else
            r.it->m_Content.Erase(from, to);
        c = r.start + r.length;
    }
    m_Anchor = m_Caret = a;
    // The layout must come before SetSelection, which reads the new rects to place the caret.
    LayoutDocument();
    SetSelection(a, a);
}

void SLayout::InsertElem(const SLOElemInfo& info)
{
    if (m_Root.m_Segs.empty())
        return;
    DeleteSelection();
    SLayoutElement elem(info);
    // Taken now, because elem may be moved from before the caret is advanced by it.
    uint32_t len = elem.Length();
    SLayoutSeg& first = m_Root.m_Segs.front();
    if (first.m_Elems.empty()) {
        first.m_Elems.push_back(std::move(elem));
    } else {
        std::vector<ElemRef> elems = Elements(0);
        const ElemRef* found = nullptr;
        uint32_t offset = 0;
        for (const ElemRef& r : elems) {
            if (r.it->IsLineEnd())
                continue;
            // The end counts as inside, unlike in CaretPosition, so at a border the earlier
            // element is the one typed into.
            if (r.start <= m_Caret && m_Caret - r.start <= r.length) {
                found = &r;
                offset = m_Caret - r.start;
                break;
            }
        }
        if (!found) {
            found = &elems.back();
            offset = found->length > 0 ? found->length - 1 : 0;
        }
        SLayoutElement& target = *found->it;
        if (target.CanMergeWith(elem)) {
            target.m_Content.Insert(offset, elem.m_Content);
        } else {
            bool merged = false;
            // When the earlier element cannot take the text, the one behind the border may, at its
            // front; this avoids a needless extra run.
            if (offset == found->length) {
                size_t i = static_cast<size_t>(found - elems.data()) + 1;
                if (i < elems.size() && elems[i].it->CanMergeWith(elem)) {
                    elems[i].it->m_Content.Insert(0, elem.m_Content);
                    merged = true;
                }
            }
            if (!merged) {
                std::list<SLayoutElement>& list = found->seg->m_Elems;
                if (offset == 0) {
                    list.insert(found->it, std::move(elem));
                } else if (offset >= found->length) {
                    list.insert(std::next(found->it), std::move(elem));
                } else {
                    // Splits the run around the new element: "abcdef" at offset 2 becomes "ab",
                    // the new element, "cdef". The tail is a full copy, so it keeps the run's
                    // formatting.
                    SLayoutElement tail = target;
                    tail.m_Content = target.m_Content.Sub(offset, target.m_Content.Length());
                    target.m_Content.Erase(offset, target.m_Content.Length());
                    ElemIt after = list.insert(std::next(found->it), std::move(tail));
                    list.insert(after, std::move(elem));
                }
            }
        }
    }
    m_Caret += len;
    SetSelection(m_Caret, m_Caret);
    // The layout is put off until Draw finds this flag.
    m_Dirty = true;
}
