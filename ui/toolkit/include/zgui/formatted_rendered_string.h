// Formatters that lay the lines of a rendered string out in an area: left, right, centred or
// justified, each with or without word wrapping.
#pragma once

#include "zgui/rendered_string.h"

#include <vector>

namespace ZGUI {

class FormattedRenderedString {
public:
    virtual ~FormattedRenderedString() {}

    virtual void format(const Size& area_size) = 0;
    virtual void draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
                      const Rect* clip_rect, float positionScale, bool underline, bool strikeout) const = 0;
    virtual void drawPolychrome(GeometryBuffer& buffer, Point position, const colour& top, const colour& centre,
                                const colour& bottom, const Rect* clip_rect, float positionScale, bool underline,
                                bool strikeout) const = 0;
    virtual size_t getFormattedLineCount() const = 0;
    virtual float getHorizontalExtent() const = 0;
    virtual float getVerticalExtent() const = 0;
    virtual uint getMemoryUsage() const { return 8 + (d_renderedString ? d_renderedString->getMemoryUsage() : 0); }

    // Not owned.
    void setRenderedString(const RenderedString& string) { d_renderedString = &string; }
    const RenderedString& getRenderedString() const { return *d_renderedString; }

protected:
    explicit FormattedRenderedString(const RenderedString& string) : d_renderedString(&string) {}

    // Draws every line, each moved right by its offset and with its space extra.
    void drawLines(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours, const Rect* clip_rect,
                   float positionScale, bool underline, bool strikeout, const std::vector<float>* offsets,
                   const std::vector<float>* space_extras) const;
    void drawLinesPolychrome(GeometryBuffer& buffer, const Point& position, const colour& top,
                             const colour& centre, const colour& bottom, const Rect* clip_rect, float positionScale,
                             bool underline, bool strikeout, const std::vector<float>* offsets,
                             const std::vector<float>* space_extras) const;
    float widestLine() const;
    float sumOfLineHeights() const;

    const RenderedString* d_renderedString;
};

// The lines of the string one under the other, each moved right by its offset and with its space
// extra (none: at the left, with plain spaces); each alignment fills in what it needs.
class LineFormattedRenderedString : public FormattedRenderedString {
public:
    void draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours, const Rect* clip_rect,
              float positionScale, bool underline, bool strikeout) const override;
    void drawPolychrome(GeometryBuffer& buffer, Point position, const colour& top, const colour& centre,
                        const colour& bottom, const Rect* clip_rect, float positionScale, bool underline,
                        bool strikeout) const override;
    size_t getFormattedLineCount() const override { return d_renderedString->getLineCount(); }
    float getHorizontalExtent() const override { return widestLine(); }
    float getVerticalExtent() const override { return sumOfLineHeights(); }

protected:
    explicit LineFormattedRenderedString(const RenderedString& string) : FormattedRenderedString(string) {}

    // Each line moved right by share of the room the area leaves beside it.
    void offsetLines(const Size& area_size, float share);

    std::vector<float> d_offsets;
    std::vector<float> d_spaceExtras;
};

class LeftAlignedRenderedString : public LineFormattedRenderedString {
public:
    explicit LeftAlignedRenderedString(const RenderedString& string) : LineFormattedRenderedString(string) {}

    void format(const Size&) override {}
};

class RightAlignedRenderedString : public LineFormattedRenderedString {
public:
    explicit RightAlignedRenderedString(const RenderedString& string) : LineFormattedRenderedString(string) {}

    void format(const Size& area_size) override { offsetLines(area_size, 1.0f); }

    const std::vector<float>& getOffsets() const { return d_offsets; }
};

class CentredRenderedString : public LineFormattedRenderedString {
public:
    explicit CentredRenderedString(const RenderedString& string) : LineFormattedRenderedString(string) {}

    void format(const Size& area_size) override { offsetLines(area_size, 0.5f); }

    const std::vector<float>& getOffsets() const { return d_offsets; }
};

class JustifiedRenderedString : public LineFormattedRenderedString {
public:
    explicit JustifiedRenderedString(const RenderedString& string) : LineFormattedRenderedString(string) {}

    void format(const Size& area_size) override;
    float getHorizontalExtent() const override;

    const std::vector<float>& getSpaceExtras() const { return d_spaceExtras; }
};

// Holds a wrapped piece's text ahead of the formatter that lays it out.
struct WrappedPieceText {
    explicit WrappedPieceText(RenderedString& string) { held.swap(string); }
    RenderedString held;
};

// A formatter that owns the piece it lays out, so that a wrapped line is one allocation.
template <typename F>
class OwningFormatter final : private WrappedPieceText, public F {
public:
    // Takes the contents of `string`, leaving it empty.
    explicit OwningFormatter(RenderedString& string) : WrappedPieceText(string), F(held) {}
};

// Splits the lines wider than the area into pieces, each laid out by a T; the pieces own copies of
// the text.
template <typename T>
class RenderedStringWordWrapper : public FormattedRenderedString {
public:
    explicit RenderedStringWordWrapper(const RenderedString& string) : FormattedRenderedString(string) {}
    ~RenderedStringWordWrapper() override { deleteFormatters(); }
    RenderedStringWordWrapper(const RenderedStringWordWrapper&) = delete;
    RenderedStringWordWrapper& operator=(const RenderedStringWordWrapper&) = delete;

    void format(const Size& area_size) override;
    void draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours, const Rect* clip_rect,
              float positionScale, bool underline, bool strikeout) const override {
        Point pos(position);
        for (const FormattedRenderedString* f : d_lines) {
            f->draw(buffer, pos, mod_colours, clip_rect, positionScale, underline, strikeout);
            pos.d_y += f->getVerticalExtent();
        }
    }
    void drawPolychrome(GeometryBuffer& buffer, Point position, const colour& top, const colour& centre,
                        const colour& bottom, const Rect* clip_rect, float positionScale, bool underline,
                        bool strikeout) const override {
        for (const FormattedRenderedString* f : d_lines) {
            f->drawPolychrome(buffer, position, top, centre, bottom, clip_rect, positionScale, underline, strikeout);
            position.d_y += f->getVerticalExtent();
        }
    }
    size_t getFormattedLineCount() const override { return d_lines.size(); }
    float getHorizontalExtent() const override {
        float w = 0;
        for (const FormattedRenderedString* f : d_lines)
            if (f->getHorizontalExtent() > w) w = f->getHorizontalExtent();
        return w;
    }
    float getVerticalExtent() const override {
        float h = 0;
        for (const FormattedRenderedString* f : d_lines) h += f->getVerticalExtent();
        return h;
    }

    const std::vector<FormattedRenderedString*>& getFormatters() const { return d_lines; }

protected:
    // The formatter for what remains after the last split.
    FormattedRenderedString* makeLastFormatter(RenderedString& string) const {
        return new OwningFormatter<T>(string);
    }

    void deleteFormatters() {
        for (FormattedRenderedString* f : d_lines) delete f;
        d_lines.clear();
    }

    std::vector<FormattedRenderedString*> d_lines;
};

// The last line of justified text is not stretched.
template <>
inline FormattedRenderedString* RenderedStringWordWrapper<JustifiedRenderedString>::makeLastFormatter(
    RenderedString& string) const {
    return new OwningFormatter<LeftAlignedRenderedString>(string);
}

template <typename T>
void RenderedStringWordWrapper<T>::format(const Size& area_size) {
    deleteFormatters();
    RenderedString lstr(*d_renderedString);
    RenderedString rstr;
    // A line of width 0 is never split, even into an area of negative width.
    const float limit = area_size.d_width < 0 ? 0.0f : area_size.d_width;
    for (size_t line = 0; line < lstr.getLineCount();) {
        if (!lstr.isLineWiderThan(line, limit)) {
            ++line;
            continue;
        }
        lstr.split(line, area_size.d_width, rstr);
        // The lines before `line` have moved out: the split line is now the first. One that gave
        // nothing up (a text without a font, padding alone wider than the area) is left as it is.
        if (!rstr.hasContent()) {
            line = 1;
            continue;
        }
        FormattedRenderedString* formatter = new OwningFormatter<T>(rstr);
        formatter->format(area_size);
        d_lines.push_back(formatter);
        line = 0;
    }
    FormattedRenderedString* last = makeLastFormatter(lstr);
    last->format(area_size);
    d_lines.push_back(last);
}

}  // namespace ZGUI
