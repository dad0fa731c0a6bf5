/*
 * Draws multi-line text one line at a time and works out the layout figures each alignment needs.
 * Formatting fills two per-line vectors, one of horizontal offsets and one of extra width per
 * space. The draw calls hand both to a shared walk over the lines, which turns them into a
 * position and a spacing for each. The vectors are only as fresh as the last formatting, so a
 * changed string or area has to be formatted again before drawing or measuring justified text.
 */
#include "zgui/formatted_rendered_string.h"

namespace ZGUI {

namespace {
// Each line at its place: down by the heights of the lines above, right by its offset, with its
// space extra.
template <class Draw>
void eachLine(const RenderedString& string, const Point& position, const std::vector<float>* offsets,
              const std::vector<float>* space_extras, Draw draw) {
    Point pos(position);
    for (size_t i = 0; i < string.getLineCount(); ++i) {
        // A null or too short vector counts as zero, so a line without an entry is drawn at the
        // left edge with normal spacing.
        const float dx = offsets && i < offsets->size() ? (*offsets)[i] : 0.0f;
        const float extra = space_extras && i < space_extras->size() ? (*space_extras)[i] : 0.0f;
        draw(i, Point(position.d_x + dx, pos.d_y), extra);
        pos.d_y += string.getPixelSize(i).d_height;
    }
}
}  // namespace

void FormattedRenderedString::drawLines(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
                                        const Rect* clip_rect, float positionScale, bool underline, bool strikeout,
                                        const std::vector<float>* offsets,
                                        const std::vector<float>* space_extras) const {
    // Capturing by reference works because eachLine runs the lambda before it returns and keeps no
    // copy of it.
    eachLine(*d_renderedString, position, offsets, space_extras, [&](size_t i, const Point& at, float extra) {
        d_renderedString->draw(i, buffer, at, mod_colours, clip_rect, extra, positionScale, underline, strikeout);
    });
}

void FormattedRenderedString::drawLinesPolychrome(GeometryBuffer& buffer, const Point& position, const colour& top,
                                                  const colour& centre, const colour& bottom, const Rect* clip_rect,
                                                  float positionScale, bool underline, bool strikeout,
                                                  const std::vector<float>* offsets,
                                                  const std::vector<float>* space_extras) const {
    eachLine(*d_renderedString, position, offsets, space_extras, [&](size_t i, const Point& at, float extra) {
        d_renderedString->drawPolychrome(i, buffer, at, top, centre, bottom, clip_rect, extra, positionScale, underline,
                                         strikeout);
    });
}

// Measures natural widths without any justification, and gives 0 for a string with no lines.
float FormattedRenderedString::widestLine() const {
    float w = 0;
    for (size_t i = 0; i < d_renderedString->getLineCount(); ++i) {
        const float lw = d_renderedString->getPixelSize(i).d_width;
        if (lw > w) w = lw;
    }
    return w;
}

float FormattedRenderedString::sumOfLineHeights() const {
    float h = 0;
    for (size_t i = 0; i < d_renderedString->getLineCount(); ++i) h += d_renderedString->getLineHeight(i);
    return h;
}

void LineFormattedRenderedString::draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
                                       const Rect* clip_rect, float positionScale, bool underline,
                                       bool strikeout) const {
    drawLines(buffer, position, mod_colours, clip_rect, positionScale, underline, strikeout, &d_offsets,
              &d_spaceExtras);
}

void LineFormattedRenderedString::drawPolychrome(GeometryBuffer& buffer, Point position, const colour& top,
                                                 const colour& centre, const colour& bottom, const Rect* clip_rect,
                                                 float positionScale, bool underline, bool strikeout) const {
    drawLinesPolychrome(buffer, position, top, centre, bottom, clip_rect, positionScale, underline, strikeout,
                        &d_offsets, &d_spaceExtras);
}

// share is the part of the free width put to the left of a line: 0 keeps it left, 0.5 centres it,
// 1 pushes it right. With an area 200 wide, a line of 120 and a share of 0.5 the offset is 40. A
// line wider than the area gets a negative offset for a share above 0.
void LineFormattedRenderedString::offsetLines(const Size& area_size, float share) {
    // Emptied first because entries are matched to lines by index; appending to old ones would
    // shift them.
    d_offsets.clear();
    for (size_t i = 0; i < d_renderedString->getLineCount(); ++i)
        d_offsets.push_back((area_size.d_width - d_renderedString->getPixelSize(i).d_width) * share);
}

// Spreads the free width evenly over the spaces of a line: 180 wide in an area of 200 with 4
// spaces gives 5 more per space. A line that has no spaces, which would divide by zero, or that
// already fills the area gets 0, which still keeps the indices in step.
void JustifiedRenderedString::format(const Size& area_size) {
    d_spaceExtras.clear();
    for (size_t i = 0; i < d_renderedString->getLineCount(); ++i) {
        const size_t spaces = d_renderedString->getSpaceCount(i);
        const float width = d_renderedString->getPixelSize(i).d_width;
        d_spaceExtras.push_back(spaces > 0 && width < area_size.d_width ? (area_size.d_width - width) / float(spaces)
                                                                        : 0.0f);
    }
}

// Adds back what format spread over the spaces, so a stretched line measures as wide as the area.
// Before format has run the extras count as 0 and the natural widths remain.
float JustifiedRenderedString::getHorizontalExtent() const {
    float w = 0;
    for (size_t i = 0; i < d_renderedString->getLineCount(); ++i) {
        const float extra = i < d_spaceExtras.size() ? d_spaceExtras[i] : 0.0f;
        const float lw =
            d_renderedString->getPixelSize(i).d_width + float(d_renderedString->getSpaceCount(i)) * extra;
        if (lw > w) w = lw;
    }
    return w;
}

// Explicit instantiations put the wrapper's code for these four line types into this translation
// unit; a further line type used elsewhere needs its own entry or visible member definitions.
template class RenderedStringWordWrapper<LeftAlignedRenderedString>;
template class RenderedStringWordWrapper<RightAlignedRenderedString>;
template class RenderedStringWordWrapper<CentredRenderedString>;
template class RenderedStringWordWrapper<JustifiedRenderedString>;

}  // namespace ZGUI
