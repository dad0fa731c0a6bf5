// The glyph images a geometry buffer draws, with how often: it keeps the images' use counts,
// by which the glyph pages tell which glyphs may be dropped.
#pragma once

#include "zgui/string.h"

#include <map>

namespace ZGUI {

class Image;

class ResHook {
public:
    struct ImageInfo {
        int refCount;
        utf32 codePoint;
        int glyphType;
        uint8_t fontSize;
        const Image* image;
    };

    ResHook() {}
    ~ResHook() { clear(); }
    ResHook(const ResHook&) = delete;
    ResHook& operator=(const ResHook&) = delete;

    // Images that are not glyphs are not recorded.
    void addImage(const Image* image);
    void addImages(const ResHook& other);
    // Every buffer is reset at each of its redraws; most hold no glyph.
    void clear() {
        if (!d_images.empty()) releaseAll();
    }
    uint getMemoryUsage() const { return uint(24 * d_images.size() + 24); }
    size_t size() const { return d_images.size(); }
    // Null when the image is not recorded.
    const ImageInfo* find(const Image* image) const;

private:
    void releaseAll();

    std::map<const Image*, ImageInfo> d_images;
};

}  // namespace ZGUI
