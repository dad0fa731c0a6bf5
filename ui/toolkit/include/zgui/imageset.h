// A texture and the named images cut from it, found by the hash of their names.
#pragma once

#include "zgui/image.h"
#include "zgui/rect.h"
#include "zgui/renderer.h"
#include "zgui/string.h"

#include <map>

namespace ZGUI {

class GeometryBuffer;
class Texture;

// A quad as an imageset last wrote it whole (no clip cut it), for a caller that draws the same
// quad, from the same source with the same colours and split, into many buffers: the vertices
// depend only on what it was written for, so they are sent again where a buffer's clip leaves
// the same destination whole.
struct KeptQuad {
    Rect dest;
    float positionScale = 0;
    int renderFlag = 0;
    bool valid = false;
    bool packs = false;  // which of the two forms was written
    PackedVertex packed[6];
    Vertex plain[6];
};

class Imageset {
public:
    typedef std::map<uint32_t, Image> ImageRegistry;

    // Native resolution 640 x 480.
    Imageset(const String& name, Texture& texture);
    // Without a renderer the imageset stays without texture and without "full_image".
    Imageset(const String& name, const String& filename, const String& resourceGroup, bool testTransparent,
             bool animation = false, const String& animationName = String());
    // width x height 32-bit pixels, copied by the texture.
    Imageset(const String& name, const void* pixelBuffer, uint width, uint height, int pixelFormat);
    ~Imageset();
    Imageset(const Imageset&) = delete;
    Imageset& operator=(const Imageset&) = delete;

    const String& getName() const { return d_name; }
    Texture* getTexture() const { return d_texture; }
    const String& getTextureFilename() const { return d_textureFilename; }
    uint getImageCount() const { return uint(d_images.size()); }
    bool isImageDefined(const String& name) const { return findImage(name) != nullptr; }
    // The named image, or (logged) "full_image"; null when neither exists.
    const Image* getImage(const String& name) const;
    const Image* getImageByHash(uint32_t hash) const;
    // Writable access for holders that recycle images (glyph pages); null when absent.
    Image* getImageForUpdate(const String& name);
    const ImageRegistry& getImages() const { return d_images; }

    // A name whose hash is taken is logged and changes nothing.
    void defineImage(const String& name, const Rect& image_rect, const Point& render_offset);
    void defineImage(const String& name, const Point& position, const Size& size, const Point& render_offset) {
        defineImage(name, Rect(position, size), render_offset);
    }
    // Both change nothing on a glyph page (logged).
    void undefineImage(const String& name);
    void undefineAllImages();

    void setNativeResolution(const Size& size);
    const Size& getNativeResolution() const { return d_nativeResolution; }
    void setAutoScalingEnabled(bool setting);
    bool isAutoScaled() const { return d_autoScale; }
    void notifyDisplaySizeChanged(const Size& size);
    void setImageScale(float scale);
    float getImageScale() const { return d_imageScale; }
    // Divisors of the texture rects of images defined later.
    void setTextureWidth(float width) { d_textureWidth = width; }
    void setTextureHeight(float height) { d_textureHeight = height; }
    float getTextureWidth() const { return d_textureWidth; }
    float getTextureHeight() const { return d_textureHeight; }
    void setAlphaBlend(bool alphaBlend, uint alphaTestValue);
    bool testTransparent(float x, float y) const;

    void draw(GeometryBuffer& buffer, const Rect& source_rect, const Rect& dest_rect, const Rect* clip_rect,
              float positionScale, const ColourRect& colours, QuadSplitMode quad_split_mode, int renderFlag) const {
        draw(buffer, source_rect, dest_rect, clip_rect, positionScale, colours, quad_split_mode, renderFlag, nullptr);
    }
    // The same, keeping in `keep` (when not null) the quad written when no clip cut it; `keep`
    // is left invalid otherwise.
    void draw(GeometryBuffer& buffer, const Rect& source_rect, const Rect& dest_rect, const Rect* clip_rect,
              float positionScale, const ColourRect& colours, QuadSplitMode quad_split_mode, int renderFlag,
              KeptQuad* keep) const;
    // Sends `quad`, written by this imageset, again into `buffer` as draw() would write it for
    // the same destination with no clip rect; false (nothing done) when the buffer's clip would
    // cut it.
    bool drawKept(GeometryBuffer& buffer, const KeptQuad& quad) const;

    // Frames of the animation named by the group, by order; a second frame of one order replaces
    // the first. Frames are no images of the set: getImage does not find them.
    void defineAnimateImage(const String& name, const Rect& image_rect, const Point& render_offset,
                            const String& group, uint order, uint playInterval);
    // The animation of that group; null when no frame named it.
    const ImageAnimation* getAnimate(const String& name) const;
    uint getAnimateCount() const { return uint(d_animations.size()); }

    // Held images and animations look themselves up again when this moves on: an imageset or an
    // image went, or an imageset took a name.
    static uint32_t getChangeEpoch() { return s_changeEpoch; }
    static void notifyChanged();
    // Never reused; 0 is no imageset.
    uint32_t getSerial() const { return d_serial; }
    // The imageset of that serial while it lives, else null.
    static const Imageset* findLive(uint32_t serial);

    static const String& getDefaultResourceGroup() { return d_defaultResourceGroup; }
    static void setDefaultResourceGroup(const String& group) { d_defaultResourceGroup = group; }

private:
    const Image* findImage(const String& name) const;
    void forgetAllImages();
    void updateImageScalingFactors();
    void defineFullImage();
    void enlist();

    uint32_t d_serial = 0;
    String d_name;
    ImageRegistry d_images;
    std::map<String, ImageAnimation> d_animations;
    Texture* d_texture;
    String d_textureFilename;
    bool d_autoScale;
    float d_imageScale;
    Size d_nativeResolution;
    float d_textureWidth;
    float d_textureHeight;

    static String d_defaultResourceGroup;
    static uint32_t s_changeEpoch;
};

}  // namespace ZGUI
