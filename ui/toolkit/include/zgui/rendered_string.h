// Text after markup parsing: runs of text, images and embedded windows arranged in lines, which
// measure, split for word wrap and draw themselves.
#pragma once

#include "zgui/image.h"
#include "zgui/base.h"
#include "zgui/rect.h"
#include "zgui/size.h"
#include "zgui/string.h"
#include "zgui/vector.h"
#include "zgui/colour.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ZGUI {

class Font;
class GeometryBuffer;
class Image;
class Window;

// Shared with the look's images and frame backgrounds, which can also tile.
enum VerticalFormatting {
    TopAligned = 0,
    CentreAligned = 1,
    BottomAligned = 2,
    Stretched = 3,
    Tiled = 4
};

class RenderedStringComponent {
public:
    RenderedStringComponent();
    virtual ~RenderedStringComponent();

    // vertical_space is the height of the line being drawn.
    virtual void draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
                      const Rect* clip_rect, float vertical_space, float space_extra, float positionScale,
                      bool underline, bool strikeout) const = 0;
    virtual void drawPolychrome(GeometryBuffer& buffer, const Point& position, const colour& top,
                                const colour& centre, const colour& bottom, const Rect* clip_rect,
                                float vertical_space, float space_extra, float positionScale, bool underline,
                                bool strikeout) const = 0;
    virtual Size getPixelSize() const = 0;
    // The width, or, once measuring has gone more than a pixel past `limit`, some width beyond
    // it: wrapping only asks whether a line is too wide.
    virtual float getWidthUpTo(float limit) const {
        (void)limit;
        return getPixelSize().d_width;
    }
    // getPixelSize().d_height, for callers that need no width.
    virtual float getPixelHeight() const { return getPixelSize().d_height; }
    // Nothing to show: wrapping made no progress when all it split off is empty.
    virtual bool isEmpty() const { return false; }
    virtual bool canSplit() const = 0;
    // The left part up to split_point pixels, or null; this component keeps the rest.
    virtual RenderedStringComponent* split(float split_point, bool first_component) = 0;
    virtual RenderedStringComponent* clone() const = 0;
    virtual size_t getSpaceCount() const = 0;

    void setPadding(const Rect& padding) { d_padding = padding; }
    const Rect& getPadding() const { return d_padding; }
    void setVerticalFormatting(VerticalFormatting fmt) { d_verticalFormatting = fmt; }
    VerticalFormatting getVerticalFormatting() const { return d_verticalFormatting; }
    void setAspectLock(bool setting) { d_aspectLock = setting; }
    bool getAspectLock() const { return d_aspectLock; }

protected:
    // How far down a line of vertical_space the component's top sits, and the vertical scale of a
    // stretched one (1 otherwise); false for a formatting this component does not know.
    bool placeInLine(float vertical_space, float* dy, float* y_scale) const;

    Rect d_padding;
    VerticalFormatting d_verticalFormatting;
    bool d_aspectLock;
};

class RenderedStringTextComponent : public RenderedStringComponent {
public:
    RenderedStringTextComponent();
    // An empty font name leaves the font null: the System's default font is used then.
    RenderedStringTextComponent(const String& text, const String& font_name, uint8_t font_size, int glyph_type);
    RenderedStringTextComponent(const String& text, const Font* font, uint8_t font_size, int glyph_type);
    // A copy measures again.
    RenderedStringTextComponent(const RenderedStringTextComponent& other);
    RenderedStringTextComponent& operator=(const RenderedStringTextComponent& other);

    void draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours, const Rect* clip_rect,
              float vertical_space, float space_extra, float positionScale, bool underline,
              bool strikeout) const override;
    void drawPolychrome(GeometryBuffer& buffer, const Point& position, const colour& top, const colour& centre,
                        const colour& bottom, const Rect* clip_rect, float vertical_space, float space_extra,
                        float positionScale, bool underline, bool strikeout) const override;
    Size getPixelSize() const override;
    float getWidthUpTo(float limit) const override;
    float getPixelHeight() const override;
    bool isEmpty() const override { return d_text.empty(); }
    bool canSplit() const override { return true; }
    RenderedStringComponent* split(float split_point, bool first_component) override;
    RenderedStringComponent* clone() const override { return new RenderedStringTextComponent(*this); }
    size_t getSpaceCount() const override;

    void setColours(const ColourRect& cr) { d_colours = cr; }
    void setColours(const colour& c) { d_colours = ColourRect(c); }
    const ColourRect& getColours() const { return d_colours; }
    const String& getText() const { return d_text; }
    const Font* getFont() const { return d_font; }
    uint8_t getFontSize() const { return d_fontSize; }
    int getGlyphType() const { return d_glyphType; }

private:
    // The font and the point the text starts at in a line of vertical_space, with its vertical
    // scale; null without a font or for an unknown formatting (logged).
    const Font* startInLine(const Point& position, float vertical_space, Point* start, float* y_scale) const;
    const Font* getEffectiveFont() const;
    // The text's extent and the font height, measured once per font and font scale: word wrapping
    // measures the same components many times.
    Size measure(const Font& font) const;
    // Keys the measurements to the font and its scale; a new key forgets the width and takes the
    // font height.
    void keyMeasurements(const Font& font) const;

    String d_text;
    const Font* d_font;
    uint8_t d_fontSize;
    int d_glyphType;
    ColourRect d_colours;
    mutable const Font* d_measuredFont;
    mutable float d_measuredHorzScale;
    mutable float d_measuredVertScale;
    mutable Size d_measuredSize;
    // d_measuredSize.d_width holds the text's extent.
    mutable bool d_measuredWidth = false;
    // The last measurement getWidthUpTo stopped early, and where it was told to stop: a line is
    // asked whether it is too wide and then split at the same limit.
    mutable bool d_measuredPartial = false;
    mutable float d_partialStop = 0;
    mutable float d_partialWidth = 0;
    // Where a split at d_wrapLimit cuts, found by the last measure of getWidthUpTo: the split then
    // measures no word twice.
    mutable bool d_wrapValid = false;
    mutable float d_wrapLimit = 0;
    mutable String::size_type d_wrapCut = 0;
    mutable String::size_type d_wrapResume = 0;
    mutable float d_wrapSum = 0;
};

class RenderedStringImageComponent : public RenderedStringComponent {
public:
    explicit RenderedStringImageComponent(const Image* image = nullptr);

    void draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours, const Rect* clip_rect,
              float vertical_space, float space_extra, float positionScale, bool underline,
              bool strikeout) const override;
    void drawPolychrome(GeometryBuffer& buffer, const Point& position, const colour& top, const colour& centre,
                        const colour& bottom, const Rect* clip_rect, float vertical_space, float space_extra,
                        float positionScale, bool underline, bool strikeout) const override;
    Size getPixelSize() const override;
    bool canSplit() const override { return false; }
    RenderedStringComponent* split(float split_point, bool first_component) override;
    RenderedStringComponent* clone() const override { return new RenderedStringImageComponent(*this); }
    size_t getSpaceCount() const override { return 0; }

    const Image* getImage() const { return d_image; }
    void setColours(const ColourRect& cr) { d_colours = cr; }
    void setColours(const colour& c) { d_colours = ColourRect(c); }
    const ColourRect& getColours() const { return d_colours; }
    // A 0 member stands for the image's own scaled width or height.
    void setSize(const Size& sz) { d_size = sz; }
    const Size& getSize() const { return d_size; }

private:
    ImageRef d_image;
    ColourRect d_colours;
    Size d_size;
};

class RenderedStringWidgetComponent : public RenderedStringComponent {
public:
    // A name the window manager does not know leaves the window null.
    explicit RenderedStringWidgetComponent(const String& window_name);

    // Places the window in its parent; the window draws itself.
    void draw(GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours, const Rect* clip_rect,
              float vertical_space, float space_extra, float positionScale, bool underline,
              bool strikeout) const override;
    void drawPolychrome(GeometryBuffer& buffer, const Point& position, const colour& top, const colour& centre,
                        const colour& bottom, const Rect* clip_rect, float vertical_space, float space_extra,
                        float positionScale, bool underline, bool strikeout) const override;
    Size getPixelSize() const override;
    bool canSplit() const override { return false; }
    RenderedStringComponent* split(float split_point, bool first_component) override;
    RenderedStringComponent* clone() const override { return new RenderedStringWidgetComponent(*this); }
    size_t getSpaceCount() const override { return 0; }

    Window* getWindow() const { return d_window; }

private:
    Window* d_window;
};

class RenderedString {
public:
    // (first component index, component count)
    typedef std::pair<uint32_t, uint32_t> LineInfo;

    RenderedString();
    RenderedString(const RenderedString& other);
    RenderedString& operator=(const RenderedString& other);
    virtual ~RenderedString();
    // Exchanges components and lines without copying them (copies measure again).
    void swap(RenderedString& other) noexcept;

    virtual uint getMemoryUsage() const;

    // Appends a clone to the last line.
    void appendComponent(const RenderedStringComponent& component);
    void appendLineBreak();
    // The line table stays as it is.
    void clearComponents();

    size_t getComponentCount() const { return d_components.size(); }
    const RenderedStringComponent* getComponent(size_t idx) const { return d_components[idx]; }
    size_t getLineCount() const { return d_lines.size(); }
    const LineInfo& getLine(size_t line) const { return d_lines[line]; }

    Size getPixelSize(size_t line) const;
    // getPixelSize(line).d_height without measuring any text.
    float getLineHeight(size_t line) const;
    // getPixelSize(line).d_width > width, measuring no further than needed to tell.
    bool isLineWiderThan(size_t line, float width) const;
    // Whether any component has something to show.
    bool hasContent() const;
    size_t getSpaceCount(size_t line) const;

    void draw(size_t line, GeometryBuffer& buffer, const Point& position, const ColourRect* mod_colours,
              const Rect* clip_rect, float space_extra, float positionScale, bool underline, bool strikeout) const;
    void drawPolychrome(size_t line, GeometryBuffer& buffer, const Point& position, const colour& top,
                        const colour& centre, const colour& bottom, const Rect* clip_rect, float space_extra,
                        float positionScale, bool underline, bool strikeout) const;

    // Moves lines 0 to line - 1 and the part of `line` up to split_point pixels into `left`.
    void split(size_t line, float split_point, RenderedString& left);

private:
    void cloneComponentsFrom(const RenderedString& other);
    void renumberLines();

    std::vector<RenderedStringComponent*> d_components;
    std::vector<LineInfo> d_lines;
};

}  // namespace ZGUI
