// The layout pass of SLayout: free-area lists, line filling, alignment and flow, and the queries.
#include "ui/gameui/richtext/layout.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Sums are made in 64 bits and clamped here, so extreme markup values end at the int limits
// instead of wrapping to the other sign.
int32_t Pin32(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int32_t>(v); }

int64_t RightOf(const SLORect& r) { return static_cast<int64_t>(r.x) + r.w; }
int64_t BottomOf(const SLORect& r) { return static_cast<int64_t>(r.y) + r.h; }

bool HasArea(const SLORect& r) { return r.w > 0 && r.h > 0; }

// The overlap of two rects with positive area ({0, 0, 0, 0} when they only touch or miss).
SLORect Overlap(const SLORect& a, const SLORect& b)
{
    // For {0, 0, 100, 20} and {80, 10, 50, 50} the shared part runs from x 80 to 100 and y 10 to
    // 20, so the result is {80, 10, 20, 10}.
    int64_t x0 = std::max(a.x, b.x);
    int64_t y0 = std::max(a.y, b.y);
    int64_t x1 = std::min(RightOf(a), RightOf(b));
    int64_t y1 = std::min(BottomOf(a), BottomOf(b));
    if (x1 <= x0 || y1 <= y0)
        return SLORect();
    return SLORect{Pin32(x0), Pin32(y0), Pin32(x1 - x0), Pin32(y1 - y0)};
}

SLORect MakeRect(int64_t x, int64_t y, int64_t w, int64_t h) { return SLORect{Pin32(x), Pin32(y), Pin32(w), Pin32(h)}; }

// Space, tab and the ideographic space. A newline is not among them, because it ends a line
// instead of hanging at its end.
bool IsSpaceUnit(uint16_t u) { return u == 0x20 || u == 0x09 || u == 0x3000; }

// Letters of scripts that put spaces between words; ideographs and kana may part anywhere.
bool IsWordUnit(uint16_t u) { return u > 0x20 && u < 0x2E80 && !IsSpaceUnit(u); }

// Where a run cut after k units should part so that no word is split: k itself when it falls
// between words, later past spaces (they hang at the line's end), else after the last space or
// ideograph before k; 0 when the run has no such place before k.
uint32_t WordCut(const uint16_t* units, uint32_t len, uint32_t k)
{
    if (k >= len)
        return k;
    // A cut that falls on a space moves past the whole row of spaces, so the next line starts with
    // a letter. With "one  two" and k = 3 the result is 5.
    if (IsSpaceUnit(units[k])) {
        while (k < len && IsSpaceUnit(units[k]))
            ++k;
        return k;
    }
    // Walks back to the nearest place where the units on both sides are not both word letters.
    // With "ab cd" and k = 4, the pair "c", "d" is refused and the pair " ", "c" is accepted, so
    // the result is 3 and "cd" moves on whole. units[j] is readable at the start because k < len.
    for (uint32_t j = k; j > 0; --j)
        if (!IsWordUnit(units[j - 1]) || !IsWordUnit(units[j]))
            return j;
    return 0;
}

SLORect FirstOf(std::vector<SLORect>& list)
{
    if (list.empty())
        return SLORect();
    // Topmost first, then leftmost, which is reading order. The list itself is sorted, so asking
    // for the first area also reorders the stored rects.
    std::stable_sort(list.begin(), list.end(),
                     [](const SLORect& a, const SLORect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return list.front();
}

// The working copy of the page's free area, shared by all layouts (UI thread only).
SLayoutFreeArea& ScratchFreeArea()
{
    static SLayoutFreeArea area;
    return area;
}

// A 0-terminated copy of units for the render, shared by all layouts (UI thread only).
const uint16_t* Terminated(const uint16_t* units, uint32_t count)
{
    static std::vector<uint16_t> scratch;
    // The copy replaces the one before it, so a returned pointer is good only until the next call.
    scratch.assign(units, units + count);
    scratch.push_back(0);
    return scratch.data();
}

}  // namespace

void SLayoutFreeArea::Reset(const SLORect& r)
{
    m_V.clear();
    m_H.clear();
    // A page without area leaves both lists empty, and layout then places nothing.
    if (!HasArea(r))
        return;
    m_V.push_back(r);
    m_H.push_back(r);
}

void SLayoutFreeArea::Occupy(const SLORect& o)
{
    if (!HasArea(o))
        return;
    // These buffers are shared by all free areas so that their memory is reused; each cut clears
    // them before use. Like the other scratch data here, they allow one user at a time.
    static std::vector<SLORect> pieces;
    static std::vector<SLORect> kept;
    // Both lists describe the same free area, cut in two ways. Taking {40, 40, 20, 20} out of {0,
    // 0, 100, 100} leaves the vertical list with full-height sides such as {0, 0, 40, 100}, and
    // the horizontal list with full-width strips such as {0, 0, 100, 40}. FillLine can thus be
    // offered either a wide box or a tall one.
    auto cut = [&](std::vector<SLORect>& list, bool vertical) {
        pieces.clear();
        kept.clear();
        for (const SLORect& f : list) {
            SLORect x = Overlap(f, o);
            if (!HasArea(x)) {
                kept.push_back(f);
                continue;
            }
            SLORect parts[4];
            if (vertical) {
                parts[0] = MakeRect(x.x, f.y, x.w, static_cast<int64_t>(x.y) - f.y);
                parts[1] = MakeRect(f.x, f.y, static_cast<int64_t>(x.x) - f.x, f.h);
                parts[2] = MakeRect(RightOf(x), f.y, RightOf(f) - RightOf(x), f.h);
                parts[3] = MakeRect(x.x, BottomOf(x), x.w, BottomOf(f) - BottomOf(x));
            } else {
                parts[0] = MakeRect(f.x, f.y, f.w, static_cast<int64_t>(x.y) - f.y);
                parts[1] = MakeRect(f.x, x.y, static_cast<int64_t>(x.x) - f.x, x.h);
                parts[2] = MakeRect(RightOf(x), x.y, RightOf(f) - RightOf(x), x.h);
                parts[3] = MakeRect(f.x, BottomOf(x), f.w, BottomOf(f) - BottomOf(x));
            }
            // An obstacle at the edge of a free rect yields parts of zero or negative size. They
            // are dropped here, so the lists hold only rects with area.
            for (const SLORect& p : parts)
                if (HasArea(p))
                    pieces.push_back(p);
        }
        list.assign(pieces.begin(), pieces.end());
        list.insert(list.end(), kept.begin(), kept.end());
    };
    // Both lists must be cut by the same rect, or they would no longer describe the same free
    // area.
    cut(m_V, true);
    cut(m_H, false);
}

SLORect SLayoutFreeArea::FirstH() { return FirstOf(m_H); }

SLORect SLayoutFreeArea::FirstV() { return FirstOf(m_V); }

SLayout::SLayout(ILayoutRender* render) : m_Render(render) {}

ILayout* SCreateLayout(ILayoutRender* render) { return new SLayout(render); }

int SLayout::Release()
{
    m_Root = SLayoutRoot();
    return 0;
}

int SLayout::SetLayoutText(const char* markup)
{
    m_Root = SLayoutRoot();
    SReadLayoutMarkup(markup, m_Root);
    // Only marks the layout as stale; the elements get their places when LayoutDocument runs.
    m_Dirty = true;
    return 1;
}

int SLayout::AppendLayoutText(const char* markup)
{
    SLayoutRoot more;
    SReadLayoutMarkup(markup, more);
    // With nothing to append to, the new root is taken whole, with its page size and margins.
    // Otherwise the current root's settings stay.
    if (m_Root.m_Segs.empty()) {
        m_Root = std::move(more);
    } else if (!more.m_Segs.empty()) {
        std::list<SLayoutElement>& last = m_Root.m_Segs.back().m_Elems;
        // The first appended segment continues the last existing one, so its elements take on that
        // segment's alignment and flow. Two segments plus three appended ones make four. Splicing
        // moves the list nodes, so no text is copied.
        last.splice(last.end(), more.m_Segs.front().m_Elems);
        more.m_Segs.pop_front();
        m_Root.m_Segs.splice(m_Root.m_Segs.end(), more.m_Segs);
    }
    m_Dirty = true;
    return 1;
}

int SLayout::RemoveFirstLine()
{
    if (m_Root.m_Segs.empty())
        return 0;
    std::list<SLayoutElement>& elems = m_Root.m_Segs.front().m_Elems;
    // A line here ends at a line-end element or at a run whose last unit is a newline; lines that
    // were merely wrapped do not count. A newline in the middle of a run is not seen until
    // LayoutSeg has cut the run there.
    const auto end = std::find_if(elems.begin(), elems.end(),
                                  [](const SLayoutElement& e) { return e.IsLineEnd() || e.EndsWithNewline(); });
    if (end == elems.end())
        return 0;
    // The element that ends the line goes with it, hence the step past end.
    elems.erase(elems.begin(), std::next(end));
    // Positions counted in the old text mean nothing now.
    m_Anchor = m_Caret = 0;
    m_Dirty = true;
    return 1;
}

void SLayout::Clear()
{
    m_Root = SLayoutRoot();
    m_Dirty = false;
    m_CaretVisible = false;
    m_Anchor = m_Caret = 0;
    m_CaretPos = SLOPoint();
    // The fresh root must already be in place, since the free area is reset to its page size.
    m_Free.Reset(SLORect{0, 0, m_Root.m_Width, m_Root.m_Height});
}

void SLayout::Update()
{
    // The selection is set again after the pass, because the pass joins, cuts and moves the
    // elements that the positions refer to.
    LayoutDocument();
    SetSelection(m_Anchor, m_Caret);
}

int SLayout::FontHeight(const SLayoutElement& e) const
{
    return m_Render ? m_Render->GetFontHeight(e.m_FontFace, e.m_FontSize, e.m_GlyphType) : 0;
}

int SLayout::TextWidth(const SLayoutElement& e, const uint16_t* units, uint32_t count) const
{
    if (!m_Render)
        return 0;
    // Texts that end where asked are measured in place.
    const uint16_t* text = units[count] == 0 ? units : Terminated(units, count);
    // The render gets no length, so the text must end in 0. The test above reads units[count], so
    // callers must pass a buffer in which that unit is readable.
    return m_Render->GetTextWidth(text, e.m_FontFace, e.m_FontSize, e.m_GlyphType);
}

int SLayout::MaskWidth(const SLayoutElement& e, uint32_t count) const
{
    // The extra unit holds the terminator, so TextWidth measures the mask in place without a
    // second copy.
    std::vector<uint16_t> mask(count + 1, m_MaskChar);
    mask[count] = 0;
    return TextWidth(e, mask.data(), count);
}

int SLayout::CharAdvance(const SLayoutElement& e, uint16_t ch) const
{
    return m_Render ? m_Render->GetCharRect(ch, e.m_FontFace, e.m_FontSize, e.m_GlyphType).w : 0;
}

void SLayout::LayoutDocument()
{
    const SLayoutRoot& r = m_Root;
    // The free area starts as the whole page, and the left, right and top margins are taken out.
    // Each segment is then laid out in what remains and its box removed, so the order of segments
    // decides who gets the space. The bottom margin is not removed; GetContentRect adds it to the
    // height.
    m_Free.Reset(SLORect{0, 0, r.m_Width, r.m_Height});
    m_Free.Occupy(SLORect{0, 0, r.m_MarginLeft, r.m_Height});
    m_Free.Occupy(MakeRect(static_cast<int64_t>(r.m_Width) - r.m_MarginRight, 0, r.m_MarginRight, r.m_Height));
    m_Free.Occupy(SLORect{0, 0, r.m_Width, r.m_MarginTop});
    for (SLayoutSeg& seg : m_Root.m_Segs) {
        SLORect box = LayoutSeg(seg);
        switch (seg.m_Flow) {
        // The box reaches a full page width to the right of its x, so nothing can follow on that
        // side. The part beyond the page does no harm, as Occupy cuts only where rects overlap.
        case SLOFLOW_LEFT: box.w = r.m_Width; break;
        case SLOFLOW_RIGHT:
            // Everything from the page's left edge to the segment's right edge is taken: x 300 and
            // width 100 become x 0 and width 400. The width must be computed before x is cleared.
            box.w = Pin32(static_cast<int64_t>(box.w) + box.x);
            box.x = 0;
            break;
        case SLOFLOW_WRAP:
            // The full page width is taken, so later segments find no room beside this one.
            box.x = 0;
            box.w = r.m_Width;
            break;
        case SLOFLOW_WIDTH:
            // The set width is reserved even if the text turned out narrower; without one the
            // measured box stands.
            if (seg.m_SegWidth >= 1)
                box.w = seg.m_SegWidth;
            break;
        default: break;
        }
        m_Free.Occupy(box);
    }
    m_Dirty = false;
}

SLORect SLayout::LayoutSeg(SLayoutSeg& seg)
{
    std::list<SLayoutElement>& elems = seg.m_Elems;
    // Runs split at line ends by the last pass join again.
    for (ElemIt it = elems.begin(); it != elems.end(); ++it) {
        if (!it->IsText() || it->IsIndivisible())
            continue;
        ElemIt next = std::next(it);
        // Joining first lets text flow again after the page width changes; otherwise the cuts of
        // the last pass would stay as breaks. The inner loop keeps adding to the same run until a
        // neighbour differs, and the joined run keeps the attributes of its first part.
        while (next != elems.end() && next->IsText() && !next->IsIndivisible() && it->CanMergeWith(*next)) {
            it->m_Content.Append(next->m_Content);
            next = elems.erase(next);
        }
    }

    SLayoutFreeArea& g = ScratchFreeArea();
    // Lines are taken out of a copy. m_Free loses only the finished box of the segment, whose
    // shape depends on its flow.
    g = m_Free;

    if (m_MultiLine && !elems.empty()) {
        // The marker of the last pass is removed and made anew, since text may have been appended
        // after it was set. It gives the empty line after a final newline an element with a height
        // of its own.
        if (elems.back().IsLineEnd())
            elems.pop_back();
        if (!elems.empty() && elems.back().IsText() && elems.back().EndsWithNewline()) {
            SLayoutElement marker = SLayoutElement::MarkupDefault();
            marker.m_ElemType = SLOET_LINEEND;
            const uint16_t nl = '\n';
            marker.m_Content.Assign(&nl, 1);
            elems.push_back(std::move(marker));
        }
    }

    // Hard line breaks: a run is cut after each newline. An indivisible element stays one unit.
    for (ElemIt it = elems.begin(); it != elems.end(); ++it) {
        if (it->m_ElemType == SLOET_IMAGE) {
            if (m_Render)
                m_Render->PreloadImage(it->m_Content.Data());
            continue;
        }
        if (!it->IsText() || it->IsIndivisible())
            continue;
        // The handle is kept apart from the element because the element's content is replaced
        // below, after the pieces have been taken from it.
        const SLOString content = it->m_Content;
        uint32_t n = content.Length();
        uint32_t begin = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // A newline that ends the run needs no cut. "a\nb\nc" becomes "a\n" and "b\n",
            // inserted before the element, which keeps "c"; "a\n" stays as it is.
            if (content[i] != '\n' || i + 1 == n)
                continue;
            elems.insert(it, it->WithContent(content.Sub(begin, i + 1)));
            begin = i + 1;
        }
        if (begin > 0)
            it->m_Content = content.Sub(begin, n);
    }

    // The band is the vertical span of the current row. Boxes beside an obstacle can share a row,
    // and the band grows to the tallest line in it.
    int64_t bandTop = 0;
    int64_t bandBottom = 0;
    std::vector<ElemIt> placed;
    ElemIt next = elems.begin();
    while (next != elems.end()) {
        if (!g.HasFree())
            break;
        SLORect bh = g.FirstH();
        SLORect bv = g.FirstV();
        SLORect common = Overlap(bh, bv);
        // A box that starts inside the band would begin a line halfway down the current row. Its
        // part above the band's bottom is taken instead: with a band from 0 to 20 and a common
        // area {60, 5, 40, 95}, the taken rect is {60, 5, 40, 15}, and the rest starts at 20.
        if (bandTop < bh.y && bh.y < bandBottom) {
            SLORect down = HasArea(common) ? MakeRect(common.x, common.y, common.w, bandBottom - common.y) : SLORect();
            // Without a common area the band itself is taken, so the pass always moves on.
            g.Occupy(HasArea(down) ? down : bh);
            continue;
        }
        // A box at or below the band's bottom opens a new row. One level with the band's top meets
        // neither test and carries on the same row, for instance on the other side of an obstacle.
        if (bh.y >= bandBottom) {
            g.Occupy(SLORect{0, 0, 10000, bh.y});
            bandTop = bandBottom = bh.y;
        }
        int64_t lineWidth = 0;
        int64_t lineHeight = 0;
        SLORect used = bh;
        ElemIt after = FillLine(seg, next, bh, placed, lineWidth, lineHeight);
        // The wide box is tried first. If its height or width cannot hold the next element, the
        // taller box may, so the line is tried again there.
        if (placed.empty()) {
            used = bv;
            after = FillLine(seg, next, bv, placed, lineWidth, lineHeight);
        }
        // Neither box holds the element, so their common area is given up and the same element is
        // tried further on. Each such round removes some free area, which is what ends the loop
        // when an element fits nowhere.
        if (placed.empty()) {
            g.Occupy(HasArea(common) ? common : bh);
            continue;
        }
        next = after;

        // Alignment works within the segment width when that is narrower than the box. With a box
        // of 200, a segment width of 120 and a line of 80, centring shifts the line by 20 and
        // right alignment by 40.
        int64_t limit = seg.m_SegWidth > 0 && seg.m_SegWidth < used.w ? seg.m_SegWidth : used.w;
        int64_t offset = 0;
        if (seg.m_HAlign == SLOHA_CENTER)
            offset = (limit - lineWidth) / 2;
        else if (seg.m_HAlign == SLOHA_RIGHT)
            offset = limit - lineWidth;
        for (ElemIt e : placed) {
            // FillLine puts each element at the top of the line, as the line's height is known
            // only when it is full. In a line of 30, an element of 20 moves down by 5 for value 2
            // and by 10 for value 1.
            int64_t dy = 0;
            if (e->m_VAlign == 2)
                dy = (lineHeight - e->m_Rect.h) / 2;
            else if (e->m_VAlign == 1)
                dy = lineHeight - e->m_Rect.h;
            e->m_Rect.x = Pin32(e->m_Rect.x + offset);
            e->m_Rect.y = Pin32(e->m_Rect.y + dy);
            e->m_LineRect = MakeRect(used.x, used.y, lineWidth, lineHeight);
        }
        // After a newline the whole row is taken, so the next text starts below. A wrapped line
        // takes only its own box, so text may go on in another free box of the same row.
        const SLayoutElement& last = *placed.back();
        if (last.IsText() && last.EndsWithNewline())
            g.Occupy(MakeRect(0, used.y, 100000, lineHeight));
        else
            g.Occupy(MakeRect(used.x, used.y, used.w, lineHeight));
        bandBottom = std::max(bandBottom, static_cast<int64_t>(used.y) + lineHeight);
    }

    if (elems.empty()) {
        int32_t x0 = 0;
        if (seg.m_HAlign == SLOHA_RIGHT)
            x0 = m_Free.FirstH().w;
        else if (seg.m_HAlign == SLOHA_CENTER)
            x0 = m_Free.FirstH().w / 2;
        // The rect has no height, so Occupy ignores it whatever width the flow gives it, and an
        // empty segment takes no room from the next ones.
        seg.m_Rect = SLORect{x0, 0, 0, 0};
        return seg.m_Rect;
    }
    // The list is not empty here, so the first element replaces all four start values, and the
    // result is the smallest rect around the elements.
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const SLayoutElement& e : elems) {
        x0 = std::min<int64_t>(x0, e.m_Rect.x);
        y0 = std::min<int64_t>(y0, e.m_Rect.y);
        x1 = std::max(x1, RightOf(e.m_Rect));
        y1 = std::max(y1, BottomOf(e.m_Rect));
    }
    seg.m_Rect = MakeRect(x0, y0, x1 - x0, y1 - y0);
    return seg.m_Rect;
}

SLayout::ElemIt SLayout::FillLine(SLayoutSeg& seg, ElemIt it, const SLORect& box, std::vector<ElemIt>& placed,
                                  int64_t& lineWidth, int64_t& lineHeight)
{
    // LayoutSeg may call twice for one line, so the results start fresh each time. A run is cut
    // only when its piece is placed at once, so a try that places nothing leaves the element list
    // unchanged.
    placed.clear();
    lineWidth = 0;
    lineHeight = 0;
    auto place = [&](ElemIt e, int64_t width, int64_t height) {
        e->m_Rect = MakeRect(box.x + lineWidth, box.y, width, height);
        lineWidth += width;
        lineHeight = std::max(lineHeight, height);
        placed.push_back(e);
    };
    while (it != seg.m_Elems.end()) {
        SLayoutElement& e = *it;
        if (e.IsIndivisible()) {
            // The description, if there is one, is measured in place of the content. The element
            // is placed whole or not at all.
            const SLOString& text = e.m_Description.Empty() ? e.m_Content : e.m_Description;
            int64_t width = TextWidth(e, text.Data(), text.Length());
            int64_t height = static_cast<int64_t>(FontHeight(e)) + e.m_Leading;
            if (box.h < height || box.w < lineWidth + width)
                break;
            place(it++, width, height);
        } else if (e.IsText() || e.IsLineEnd()) {
            int64_t height = static_cast<int64_t>(FontHeight(e)) + e.m_Leading;
            if (box.h < height)
                break;
            // The segment width narrows text here, while indivisible elements and pictures are
            // checked against the box alone.
            int64_t limit = seg.m_SegWidth > 0 && seg.m_SegWidth < box.w ? seg.m_SegWidth : box.w;
            uint32_t len = e.m_Content.Length();
            // How much fits is asked first: a long run is then measured only as far as one line,
            // not whole at every line it is cut into.
            int n = m_Render ? m_Render->GetCharCountInWidth(e.m_Content.Data(), 0, Pin32(limit - lineWidth),
                                                             e.m_FontFace, e.m_FontSize, e.m_GlyphType)
                             : static_cast<int>(len);
            // The count says that the whole run may fit, or is negative. The measured width
            // decides, and if it is too large the run is cut below.
            if (n < 0 || static_cast<uint32_t>(n) >= len) {
                int64_t width = TextWidth(e, e.m_Content.Data(), len);
                if (lineWidth + width <= limit) {
                    bool ends = e.EndsWithNewline();
                    place(it++, width, height);
                    if (ends)
                        break;
                    continue;
                }
            }
            // Nothing fits, or a single unit was counted as fitting but measured too wide. One
            // unit cannot be cut, so the run waits for another box.
            if (n <= 0 || (n == 1 && len == 1))
                break;
            // The count covered the whole run but its width did not fit, so one unit is held back:
            // for five units k is 4. This leaves a remainder for the next line.
            uint32_t k = static_cast<uint32_t>(n) >= len ? len - 1 : static_cast<uint32_t>(n);
            if (k == 0)
                break;
            // Words move whole to the next line; only a word longer than a whole line is cut.
            const uint32_t word = WordCut(e.m_Content.Data(), len, k);
            // The run's first word does not fit behind what is already on the line. On an empty
            // line the code goes on with k as it is and cuts the word there.
            if (word == 0 && lineWidth > 0)
                break;
            if (word >= len) {
                // Only spaces overhang: the run stays whole, its spaces hung.
                const bool ends = e.EndsWithNewline();
                place(it++, std::min<int64_t>(TextWidth(e, e.m_Content.Data(), len), limit - lineWidth), height);
                if (ends)
                    break;
                continue;
            }
            // WordCut may also return more than k, when spaces follow the cut. For "one two" with
            // k = 3 the piece is "one " and the remainder "two", with the space hung.
            if (word > 0)
                k = word;
            // The placed piece is the new node and the remainder stays in it, so cutting a long run
            // line by line moves its units instead of allocating a copy of the rest each time.
            ElemIt piece = seg.m_Elems.insert(it, e.WithContent(e.m_Content.Sub(0, k)));
            // The iterator is not advanced: it now stands on the remainder, which the loop tries
            // next. If no more fits, that remainder is returned as the start of the next line.
            e.m_Content.Erase(0, k);
            // Spaces hung past the limit take no room.
            int64_t width = std::min<int64_t>(TextWidth(*piece, piece->m_Content.Data(), k), limit - lineWidth);
            place(piece, width, height);
        } else if (e.m_ElemType == SLOET_IMAGE) {
            SLORect image = m_Render ? m_Render->GetImageRect(e.m_Content.Data()) : SLORect();
            // A size given in the element wins over the picture's own, separately for width and
            // height.
            int64_t width = e.m_PicWidth >= 1 ? e.m_PicWidth : image.w;
            int64_t height = e.m_PicHeight >= 1 ? e.m_PicHeight : image.h;
            if (box.h < height || box.w < lineWidth + width) {
                if (!placed.empty())
                    break;
                // A picture wider than the page on an empty line is squeezed to the page.
                if (box.w == m_Root.m_Width && box.h >= height)
                    width = box.w;
                else
                    break;
            }
            place(it++, width, height);
        } else {
            // Other element types get a place without size, so they keep their position in the
            // order and do not stop the line.
            place(it++, 0, 0);
        }
    }
    return it;
}

SLORect SLayout::GetContentRect(bool contentWidth) const
{
    const SLayoutRoot& r = m_Root;
    int64_t bottom = 0;
    int64_t right = 0;
    bool any = false;
    for (const SLayoutSeg& seg : r.m_Segs) {
        // The first segment replaces the starting 0 instead of being compared with it, so an edge
        // below zero is not hidden.
        bottom = any ? std::max(bottom, BottomOf(seg.m_Rect)) : BottomOf(seg.m_Rect);
        right = any ? std::max(right, RightOf(seg.m_Rect)) : RightOf(seg.m_Rect);
        any = true;
    }
    int64_t h = bottom - r.m_MarginTop;
    int64_t w = contentWidth ? right - r.m_MarginLeft
                             : static_cast<int64_t>(r.m_Width) - r.m_MarginLeft - r.m_MarginRight;
    // Segment rects count from the page's corner, so the left and top margins are already in them;
    // they are subtracted above and added back here. A bottom edge of 130 with margins of 10 above
    // and 5 below gives a height of 135.
    return MakeRect(0, 0, w + r.m_MarginLeft + r.m_MarginRight, h + r.m_MarginTop + r.m_MarginBottom);
}

SLORect SLayout::GetFullRect() const
{
    const SLayoutRoot& r = m_Root;
    SLORect content = GetContentRect(false);
    return MakeRect(0, 0, static_cast<int64_t>(r.m_Width) + r.m_MarginLeft + r.m_MarginRight, content.h);
}

uint32_t SLayout::GetLength() const
{
    // Line-end markers are left out because the layout pass adds them itself; counting them would
    // make the length change without any change of the text.
    uint32_t n = 0;
    for (const SLayoutSeg& seg : m_Root.m_Segs)
        for (const SLayoutElement& e : seg.m_Elems)
            if (!e.IsLineEnd())
                n += e.Length();
    return n;
}

bool SLayout::HasContent() const { return !m_Root.m_Segs.empty() && !m_Root.m_Segs.front().m_Elems.empty(); }

uint32_t SLayout::GetElemInfos(std::vector<SLOElemInfo>& out) const
{
    out.reserve(out.size() + 100 * m_Root.m_Segs.size());
    for (const SLayoutSeg& seg : m_Root.m_Segs)
        for (const SLayoutElement& e : seg.m_Elems) {
            out.emplace_back();
            e.CopyTo(out.back());
        }
    // Elements are appended to what out already held, and the result is the full size of out, not
    // the number added.
    return static_cast<uint32_t>(out.size());
}

bool SLayout::PickElem(int x, int y, SLOElemInfo& out) const
{
    for (const SLayoutSeg& seg : m_Root.m_Segs)
        for (const SLayoutElement& e : seg.m_Elems) {
            const SLORect& r = e.m_Rect;
            // Points on the edges do not count: with x 10 and width 20, only 11 to 29 hit. The
            // first match in document order wins.
            if (x > r.x && x < RightOf(r) && y > r.y && y < BottomOf(r)) {
                e.CopyTo(out);
                return true;
            }
        }
    return false;
}

uint32_t SLayout::GetMemBytes() const
{
    uint64_t n = sizeof(SLayout);
    for (const SLayoutSeg& seg : m_Root.m_Segs) {
        n += sizeof(SLayoutSeg);
        for (const SLayoutElement& e : seg.m_Elems)
            n += sizeof(SLayoutElement) + e.m_Content.AllocatedBytes() + e.m_Description.AllocatedBytes();
    }
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

int SLayout::ConvertLineBreaks(char* text)
{
    if (!text)
        return 0;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        // Turns a backslash followed by "n" into one newline, in place. The text can only get
        // shorter, so the write position never passes the read position. On the last character
        // in[1] is the terminator, so a lone backslash at the end is copied as it is.
        if (in[0] == '\\' && in[1] == 'n') {
            *out++ = '\n';
            ++in;
        } else {
            *out++ = *in;
        }
    }
    *out = 0;
    return 0;
}

bool SLayoutElement::CanMergeWith(const SLayoutElement& o) const
{
    return IsText() && o.IsText() && !IsIndivisible() && !o.IsIndivisible() && m_FontSize == o.m_FontSize &&
           strncmp(m_FontFace, o.m_FontFace, sizeof(m_FontFace)) == 0 && m_GameObjType == o.m_GameObjType &&
           m_Colors.SameAs(o.m_Colors);
}

SLayoutElement SLayoutElement::WithContent(SLOString content) const
{
    SLayoutElement e;
    // Only the plain base part is copied, so the old content is not copied just to be replaced.
    static_cast<SLOElemPlain&>(e) = *this;
    e.m_Description = m_Description;
    e.m_Content = std::move(content);
    return e;
}

void SLayoutElement::CopyTo(SLOElemInfo& info) const
{
    static_cast<SLOElemPlain&>(info) = *this;
    info.m_Content = m_Content;
    info.m_Description = m_Description;
    // The caller may pass a record that was used before, so the extra strings are emptied to keep
    // nothing of an earlier element.
    for (SLOString& s : info.m_Extra)
        s = SLOString();
}
