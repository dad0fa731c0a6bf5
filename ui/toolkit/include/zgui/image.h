// A named rectangle of an imageset's texture, drawn into geometry buffers, with a use count that
// tells holders of recyclable images (glyph pages) which ones are still on screen.
#pragma once

#include "zgui/rect.h"
#include "zgui/string.h"
#include "zgui/colour.h"

#include <cstdint>

#include <map>

namespace ZGUI {

class GeometryBuffer;
class Imageset;
struct KeptQuad;

// Which diagonal splits a quad into its two triangles.
enum QuadSplitMode {
    TopLeftToBottomRight = 0,
    BottomLeftToTopRight = 1
};

class Image {
public:
    // Throws NullObjectException for a null owner.
    Image(const Imageset* owner, const String& name, const Rect& area, const Point& render_offset,
          float textureWidth, float textureHeight, float scale);
    // A copy starts with the initial glyph fields and use count.
    Image(const Image& image);
    Image& operator=(const Image&) = delete;

    const String& getName() const { return d_name; }
    const String& getImagesetName() const;
    const Imageset* getImageset() const { return d_owner; }
    const Rect& getSourceTextureArea() const { return d_area; }
    const Rect& getTextureRect() const { return d_textureRect; }
    const Point& getOffsets() const { return d_offset; }
    float getWidth() const { return d_scaledWidth; }
    float getHeight() const { return d_scaledHeight; }
    const Point& getScaledOffsets() const { return d_scaledOffset; }
    float getScale() const { return d_scale; }
    // Moves on whenever the area, offset or scale changes: what was worked out from them is
    // current while it stands.
    uint32_t getRevision() const { return d_revision; }

    // New source area; the texture rect follows the owner's current texture width and height.
    void setArea(const Rect& area);
    void setOffset(const Point& offset);
    void setScale(float scale);

    // With `keep`, the quad written whole is kept there (Imageset::draw).
    void draw(GeometryBuffer& buffer, const Rect& dest_rect, const Rect* clip_rect, float positionScale,
              const ColourRect& colours, QuadSplitMode quad_split_mode, int renderFlag,
              KeptQuad* keep = nullptr) const;
    // position to position + the scaled size.
    void draw(GeometryBuffer& buffer, const Point& position, const Rect* clip_rect, float positionScale,
              const ColourRect& colours, QuadSplitMode quad_split_mode = TopLeftToBottomRight) const;
    void draw(GeometryBuffer& buffer, const Point& position, const Size& size, const Rect* clip_rect,
              float positionScale, const colour& top_left, const colour& top_right, const colour& bottom_left,
              const colour& bottom_right, QuadSplitMode quad_split_mode = TopLeftToBottomRight) const;

    // x, y in source pixels from the image's top-left corner; outside the area: transparent.
    bool testTransparent(float x, float y) const;

    // ---- glyph images (written by the glyph rasteriser) ------------------------------------
    utf32 getGlyphCodePoint() const { return d_codePoint; }
    int getGlyphType() const { return d_glyphType; }
    uint8_t getGlyphFontSize() const { return d_fontSize; }
    void setGlyph(utf32 codePoint, int glyphType, uint8_t fontSize) {
        d_codePoint = codePoint;
        d_glyphType = glyphType;
        d_fontSize = fontSize;
    }

    // ---- use by geometry buffers -------------------------------------------------------------
    int getUseCount() const { return d_useCount; }
    uint32_t getLastUseTime() const { return d_lastUseTime; }
    void updateLastUseTime() const;
    void addUse(int n) const { d_useCount += n; }
    // Stamps the last-use tick when the count reaches 0 exactly.
    void releaseUse(int n) const;

private:
    friend class Imageset;
    void updateTextureRect(float textureWidth, float textureHeight);
    void updateScaled();

    const Imageset* d_owner;
    Rect d_area;
    Rect d_textureRect;
    Point d_offset;
    utf32 d_codePoint;
    int d_glyphType;
    uint8_t d_fontSize;
    mutable uint32_t d_lastUseTime;
    mutable int d_useCount;
    float d_scaledWidth;
    float d_scaledHeight;
    float d_scale;
    Point d_scaledOffset;
    uint32_t d_revision = 0;
    String d_name;
};

// A frame set of an imageset, read by the game's animate widget. No imageset keeps one yet.
class ImageAnimation {
public:
    typedef std::map<uint, Image> FrameMap;

    ImageAnimation(const Imageset* owner, const String& name) : d_owner(owner), d_name(name) {}

    // Draws the frame of that order; true when the frame is missing.
    bool drawFrame(uint order, GeometryBuffer& buffer, const Rect& dest_rect, const Rect* clip_rect,
                   float positionScale, const ColourRect& colours, QuadSplitMode quad_split_mode) const;
    // Milliseconds the frame of that order stays; 0 for a frame not defined.
    uint getPlayInterval(uint order) const;
    // The frame of that order becomes a copy of the image (replacing one there).
    void defineFrame(uint order, const Image& image, uint playInterval = 0) {
        d_frames.erase(order);
        d_frames.emplace(order, image);
        d_intervals[order] = playInterval;
    }
    uint getFrameCount() const { return uint(d_frames.size()); }
    // The frame of that order; null when missing.
    const Image* getFrame(uint order) const;
    void setScale(float scale);
    String getImagesetName() const;
    const String& getName() const { return d_name; }
    const Imageset* getImageset() const { return d_owner; }

private:
    const Imageset* d_owner;
    String d_name;
    FrameMap d_frames;
    std::map<uint, uint> d_intervals;
};

// What a holder keeps of a part of an imageset (an image, an animation): the part while its set
// lives; once the set is destroyed or read again, the part of the same name in the set that then
// holds the set's name, or none. It never points into a freed set.
class ImagesetLink {
protected:
    void link(const Imageset* set);
    // True when sets changed since the part was last looked up.
    bool stale() const;
    // The set that stands for the linked one now, or null; the part is then current.
    const Imageset* currentSet() const;

private:
    mutable uint32_t d_epoch = 0;
    uint32_t d_setSerial = 0;
    uint32_t d_setHash = 0;
};

class ImageRef : private ImagesetLink {
public:
    ImageRef() {}
    ImageRef(const Image* image) { set(image); }
    ImageRef& operator=(const Image* image) {
        set(image);
        return *this;
    }
    const Image* get() const;
    operator const Image*() const { return get(); }
    const Image* operator->() const { return get(); }

private:
    void set(const Image* image);
    mutable const Image* d_image = nullptr;
    uint32_t d_nameHash = 0;
};

class ImageAnimationRef : private ImagesetLink {
public:
    ImageAnimationRef() {}
    ImageAnimationRef(const ImageAnimation* animation) { set(animation); }
    ImageAnimationRef& operator=(const ImageAnimation* animation) {
        set(animation);
        return *this;
    }
    const ImageAnimation* get() const;
    operator const ImageAnimation*() const { return get(); }
    const ImageAnimation* operator->() const { return get(); }

private:
    void set(const ImageAnimation* animation);
    mutable const ImageAnimation* d_animation = nullptr;
    String d_name;
};

}  // namespace ZGUI
