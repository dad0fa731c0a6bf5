// What the toolkit asks of the renderer the game UI framework hands it: geometry buffers,
// textures, render targets and the display. The framework implements these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zgui/rect.h"
#include "zgui/string.h"
#include "zgui/vector.h"
#include "zgui/colour.h"

namespace ZGUI {

class GeometryBuffer;
class Image;
class RenderingRoot;
class RenderQueue;
class StateImagery;
class Texture;
class TextureTarget;

// One vertex as appended to a geometry buffer.
struct Vertex {
    Vector3 position;
    Vector2 tex_coords;
    colour colour_val;
};

// A vertex in the form a buffer that takes packed vertices sends it on: the position, the
// colour as 0xAARRGGBB and the texture coordinates.
struct PackedVertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};

// `count` vertices in the packed form: the colour packed as getARGB packs it.
void packVertices(const Vertex* in, size_t count, PackedVertex* out);

// One call a look made into a geometry buffer, kept so that it can be made again.
struct DrawCall {
    // Packed: geometry kept as packed vertices (GeometryBuffer::takesPackedVertices).
    enum Kind : uint8_t { Texture, Geometry, Line, Effect, Image, Clipped, Packed };
    Kind kind;
    int flag;            // texture flag, render flag or effect id
    uint32_t first;      // the call's first vertex (of the packed ones for packed geometry)
    uint32_t count;      // its vertices
    const void* object;  // the texture or the image
    float x, y;          // where an effect goes
};

class Texture {
public:
    virtual ~Texture() {}
    virtual Size getSize() const = 0;
    virtual Size getOriginalDataSize() const = 0;
    virtual Vector2 getTexelScaling() const = 0;
    // flag 1: width x height 32-bit pixels, else 16-bit; the texture copies them.
    virtual void loadFromMemory(const void* buffer, uint width, uint height, int flag) = 0;
    // width x height two-byte grey+alpha pixels copied to (x, y); true on success.
    virtual bool loadFontFromMemory(const void* buffer, uint x, uint y, uint width, uint height, int pixelFormat) = 0;
    virtual void setAlphaBlend(bool blend, uint alphaTestValue) = 0;
    virtual bool testTransparent(uint x, uint y) = 0;
};

class GeometryBuffer {
public:
    virtual ~GeometryBuffer() {}
    virtual void draw() = 0;
    virtual bool setTranslation(const Vector3& v) = 0;
    virtual Vector3 getTranslation() const = 0;
    virtual bool setRotation(const Vector3& r) = 0;
    virtual bool setPivot(const Vector3& p) = 0;
    virtual void setClippingRegion(const Rect& region) = 0;
    virtual Rect getClippingRegion() const = 0;
    virtual void appendGeometry(const Vertex* vbuff, uint vertex_count, int renderFlag) = 0;
    virtual void appendLine(const Vertex& v1, const Vertex& v2) = 0;
    virtual void setActiveTexture(Texture* texture, int flag) = 0;
    virtual void reset() = 0;
    virtual void clearUIEffects() = 0;
    virtual Vector2 getScalePivot() const = 0;
    // Told when the window owning the buffer (or an ancestor) left its parent.
    virtual void onDetached() = 0;
    // The screen point where the window's local origin lands after every scale.
    virtual void setDrawTranslation(const Vector3& v) = 0;
    virtual Vector3 getDrawTranslation() const = 0;
    virtual int addUIEffect(int effect, float x, float y) = 0;
    virtual void addImage(const Image* image) = 0;
    virtual uint getMemoryUsage() const = 0;
    // Sends a changed transform without resubmitting the vertices.
    virtual void updateTransform() = 0;
    // setTranslation() and setDrawTranslation() with `translation`, then setClippingRegion(), as
    // those calls would, answering isClipped(): a window moved at its size in one call.
    virtual bool place(const Vector3& translation, const Rect& clip) {
        setTranslation(translation);
        setDrawTranslation(translation);
        setClippingRegion(clip);
        return isClipped();
    }
    virtual void clipped() = 0;
    // Whether anything drawn since the buffer was emptied was cut by the clipping region.
    virtual bool isClipped() const = 0;
    // Drawing tested `area` (in the clipping region's coordinates) against the clipping region:
    // `local` in the buffer's own, which the translation then moved to `area`.
    virtual void clipTested(const Rect& area, const Rect& local) {
        (void)area;
        (void)local;
    }
    // Everything the look drew since the buffer was emptied came from the resolved program of
    // `state` with images-only stamp `stamp` (StateImagery::getImagesOnlyStamp).
    virtual void drawnFromProgram(const StateImagery* state, uint32_t stamp) {
        (void)state;
        (void)stamp;
    }
    // Whether the buffer sends its vertices on as packed vertices: a look then writes them so
    // where it can, and what a window keeps of its look is kept so, for a redraw to copy.
    virtual bool takesPackedVertices() const { return false; }
    // The same as appending the vertices before they were packed (which the default does).
    virtual void appendPackedGeometry(const PackedVertex* vbuff, uint vertex_count, int renderFlag);
    // Makes again, in order, the calls a look made, over the vertices they appended, plain or
    // packed. The default makes them one by one; a buffer that can take them in one go overrides it.
    virtual void appendCalls(const DrawCall* calls, size_t count, const Vertex* vertices,
                             const PackedVertex* packed);
    // reset(), then appendCalls, then (with `thenUpdateTransform`) updateTransform(): a window's
    // redraw from what it kept, in one call.
    virtual void resetAndAppendCalls(const DrawCall* calls, size_t count, const Vertex* vertices,
                                     const PackedVertex* packed, bool thenUpdateTransform);
    // Where the buffer holds its clipping region, for a buffer whose setClippingRegion() only
    // stores it there (null for any other): a parent's size change gives every child that keeps
    // its area its clip, two buffers each, without a call.
    Rect* plainClipStore() const { return d_plainClipStore; }

protected:
    // Set by a buffer whose setClippingRegion() does nothing but store the region here.
    Rect* d_plainClipStore = nullptr;
};

// Gives `buffer` the clipping region `clip`, as setClippingRegion() would.
inline void storeClippingRegion(GeometryBuffer& buffer, const Rect& clip) {
    // As one 16-byte copy: every child of a sized parent stores one or two.
    if (Rect* const at = buffer.plainClipStore())
        std::memcpy(static_cast<void*>(at), &clip, sizeof(Rect));
    else
        buffer.setClippingRegion(clip);
}

// Makes `calls` on `buffer` in order. Through a buffer's own final type the calls are direct.
template <class Buffer>
void makeDrawCalls(Buffer& buffer, const DrawCall* calls, size_t count, const Vertex* vertices,
                   const PackedVertex* packed) {
    for (const DrawCall* c = calls; c != calls + count; ++c) {
        switch (c->kind) {
        case DrawCall::Texture:
            buffer.setActiveTexture(static_cast<Texture*>(const_cast<void*>(c->object)), c->flag);
            break;
        case DrawCall::Geometry:
            buffer.appendGeometry(vertices + c->first, c->count, c->flag);
            break;
        case DrawCall::Line:
            buffer.appendLine(vertices[c->first], vertices[c->first + 1]);
            break;
        case DrawCall::Effect:
            buffer.addUIEffect(c->flag, c->x, c->y);
            break;
        case DrawCall::Image:
            buffer.addImage(static_cast<const Image*>(c->object));
            break;
        case DrawCall::Clipped:
            buffer.clipped();
            break;
        case DrawCall::Packed:
            buffer.appendPackedGeometry(packed + c->first, c->count, c->flag);
            break;
        }
    }
}

class RenderTarget {
public:
    virtual ~RenderTarget() {}
    virtual void draw(const RenderQueue& queue) = 0;
    virtual void updateTransforms(const RenderQueue& queue) = 0;
    virtual bool isImageryCache() const = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};

class TextureTarget : public RenderTarget {
public:
    virtual void clear() = 0;
    virtual Texture& getTexture() const = 0;
    virtual void declareRenderSize(const Size& sz) = 0;
    virtual bool isRenderingInverted() const = 0;
};

class Renderer {
public:
    virtual ~Renderer() {}
    // The surface over the display, owned by the renderer.
    virtual RenderingRoot& getDefaultRenderingRoot() = 0;
    virtual uint getMaxTextureSize() const = 0;
    virtual Texture& createFontTexture() = 0;
    virtual GeometryBuffer& createGeometryBuffer() = 0;
    virtual void destroyGeometryBuffer(const GeometryBuffer& buffer) = 0;
    // Null when no texture target can be made.
    virtual TextureTarget* createTextureTarget() = 0;
    virtual void destroyTextureTarget(TextureTarget* target) = 0;
    virtual Texture& createTexture(int pixelFormat) = 0;
    virtual Texture& createTexture(const String& filename, const String& resourceGroup, bool testTransparent) = 0;
    virtual Texture& createAnimationTexture(const String& name) = 0;
    // Null is accepted.
    virtual void destroyTexture(Texture* texture) = 0;
    virtual void beginRendering() = 0;
    virtual void endRendering() = 0;
    virtual void setDisplaySize(const Size& sz) = 0;
    virtual const Size& getDisplaySize() const = 0;
    virtual const Vector2& getDisplayDPI() const = 0;
    virtual void forceUpdate() = 0;
};

}  // namespace ZGUI
