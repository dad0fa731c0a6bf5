// Recording fakes of the renderer side for toolkit tests: a 1024x768 display at 72 DPI whose
// geometry buffers keep their batches, transform, clip and draw/reset counts.
#pragma once

#include "zgui/renderer.h"
#include "zgui/rendering_surface.h"
#include "zgui/res_hook.h"

#include <memory>
#include <string>
#include <vector>

namespace zgui_test {

// Stands in for the drawing back end without drawing anything: the renderer makes and owns
// textures, geometry buffers and texture targets, and each keeps what it was given in public
// fields. A buffer takes its active texture first and then geometry, and each append becomes one
// batch tagged with the texture set at that moment. Drawing a buffer only counts the draw and adds
// the buffer to the log shared through the renderer. Render targets pass draws and transform
// updates on to the queue they are given.
class RecordingTexture : public ZGUI::Texture {
public:
    ZGUI::Size getSize() const override { return d_size; }
    ZGUI::Size getOriginalDataSize() const override { return d_size; }
    ZGUI::Vector2 getTexelScaling() const override {
        // The size of one texel in texture coordinates: a width of 256 gives 1/256. A zero side
        // gives 1, which avoids dividing by zero.
        return ZGUI::Vector2(d_size.d_width ? 1 / d_size.d_width : 1, d_size.d_height ? 1 / d_size.d_height : 1);
    }
    void loadFromMemory(const void*, ZGUI::uint width, ZGUI::uint height, int) override {
        d_size = ZGUI::Size(float(width), float(height));
    }
    bool loadFontFromMemory(const void*, ZGUI::uint, ZGUI::uint, ZGUI::uint, ZGUI::uint, int) override {
        // Counted before the answer, so uploads made to fail through d_failFontUploads are in the
        // count too.
        ++d_fontUploads;
        return !d_failFontUploads;
    }
    void setAlphaBlend(bool blend, ZGUI::uint value) override {
        // The alpha test is the opposite of blending. The value is stored in either case and
        // capped at 255, so 300 becomes 255.
        d_alphaTest = !blend;
        d_alphaTestValue = value > 255 ? 255 : value;
    }
    bool testTransparent(ZGUI::uint, ZGUI::uint) override { return true; }

    ZGUI::Size d_size;
    ZGUI::String d_filename;
    ZGUI::String d_group;
    int d_fontUploads = 0;
    bool d_failFontUploads = false;
    bool d_alphaTest = false;
    ZGUI::uint d_alphaTestValue = 0;
};

class RecordingGeometryBuffer : public ZGUI::GeometryBuffer {
public:
    // A line batch holds its two end points and flag 0. The texture is not owned and is null when
    // none was set since the last reset.
    struct Batch {
        std::vector<ZGUI::Vertex> vertices;
        ZGUI::Texture* texture;
        int renderFlag;
        bool line;
    };

    void draw() override {
        ++d_drawCount;
        // The log holds addresses only, and destroying a buffer does not take its entries out.
        // Compare entries by address unless the buffer is known to be alive.
        if (d_drawLog) d_drawLog->push_back(this);
    }
    bool setTranslation(const ZGUI::Vector3& v) override { return store(d_translation, v); }
    ZGUI::Vector3 getTranslation() const override { return d_translation; }
    bool setRotation(const ZGUI::Vector3& r) override { return store(d_rotation, r); }
    bool setPivot(const ZGUI::Vector3& p) override { return store(d_pivot, p); }
    void setClippingRegion(const ZGUI::Rect& region) override { d_clip = region; }
    ZGUI::Rect getClippingRegion() const override { return d_clip; }
    void appendGeometry(const ZGUI::Vertex* vbuff, ZGUI::uint count, int renderFlag) override {
        // The vertices are copied, so the caller may reuse its array. Appends are not merged, even
        // with the same texture and flag.
        d_batches.push_back(Batch{std::vector<ZGUI::Vertex>(vbuff, vbuff + count), d_texture, renderFlag, false});
    }
    void appendLine(const ZGUI::Vertex& v1, const ZGUI::Vertex& v2) override {
        d_batches.push_back(Batch{{v1, v2}, d_texture, 0, true});
    }
    void setActiveTexture(ZGUI::Texture* texture, int) override { d_texture = texture; }
    // Drops the recorded content and the active texture, so the texture has to be set again before
    // new geometry. The clip region, transform, UI effects and counters stay.
    void reset() override {
        ++d_resetCount;
        d_batches.clear();
        d_images.clear();
        d_hook.clear();
        d_texture = nullptr;
        d_clipped = false;
    }
    // Only counts the call; entries in d_effects remain for the test to read.
    void clearUIEffects() override { ++d_clearEffectsCount; }
    ZGUI::Vector2 getScalePivot() const override { return d_scalePivot; }
    void onDetached() override { ++d_detachCount; }
    // Bypasses store(), so a new draw translation does not mark the transform dirty.
    void setDrawTranslation(const ZGUI::Vector3& v) override { d_drawTranslation = v; }
    ZGUI::Vector3 getDrawTranslation() const override { return d_drawTranslation; }
    int addUIEffect(int effect, float x, float y) override {
        d_effects.push_back(Effect{effect, x, y});
        return 1;
    }
    void addImage(const ZGUI::Image* image) override {
        d_images.push_back(image);
        d_hook.addImage(image);
    }
    ZGUI::uint getMemoryUsage() const override { return ZGUI::uint(sizeof(*this)); }
    // Tells calls from real work: d_refreshCount grows on each call, d_transformUpdates only when
    // something had changed. A new buffer starts dirty, so two calls in a row on it give 2 and 1.
    void updateTransform() override {
        ++d_refreshCount;
        if (d_transformDirty) ++d_transformUpdates;
        d_transformDirty = false;
    }
    void clipped() override { d_clipped = true; }
    bool isClipped() const override { return d_clipped; }

    struct Effect {
        int id;
        float x, y;
    };
    // What every frame and every redraw read first, so that a frame over many buffers touches
    // few cache lines.
    ZGUI::Rect d_clip;
    bool d_transformDirty = true;
    bool d_clipped = false;
    int d_drawCount = 0;
    int d_transformUpdates = 0;
    int d_refreshCount = 0;
    int d_resetCount = 0;
    ZGUI::Texture* d_texture = nullptr;
    std::vector<Batch> d_batches;
    // Every image recorded since the last reset, glyph or not.
    std::vector<const ZGUI::Image*> d_images;
    ZGUI::ResHook d_hook;
    // The renderer's log of buffer draws, in order.
    std::vector<const RecordingGeometryBuffer*>* d_drawLog = nullptr;
    // Every UI effect added, in order.
    std::vector<Effect> d_effects;
    ZGUI::Vector3 d_translation, d_rotation, d_pivot, d_drawTranslation;
    ZGUI::Vector2 d_scalePivot;
    int d_clearEffectsCount = 0;
    int d_detachCount = 0;

private:
    // Returns whether the value changed, which is also the answer of the three setters. Setting an
    // equal value leaves the dirty flag alone, so it causes no further transform update.
    bool store(ZGUI::Vector3& field, const ZGUI::Vector3& v) {
        if (field == v) return false;
        field = v;
        d_transformDirty = true;
        return true;
    }
};

// Counts what is asked of it; a queue draw draws every buffer of the queue.
class RecordingRenderTarget : public ZGUI::RenderTarget {
public:
    void draw(const ZGUI::RenderQueue& queue) override {
        ++d_queueDraws;
        queue.draw();
    }
    void updateTransforms(const ZGUI::RenderQueue& queue) override { queue.refresh(); }
    bool isImageryCache() const override { return false; }
    void activate() override { ++d_activations; }
    void deactivate() override {}

    int d_queueDraws = 0;
    int d_activations = 0;
};

// Unlike the root's target it reports itself as an imagery cache, and it counts clears rather than
// queue draws.
class RecordingTextureTarget : public ZGUI::TextureTarget {
public:
    void draw(const ZGUI::RenderQueue& queue) override { queue.draw(); }
    void updateTransforms(const ZGUI::RenderQueue& queue) override { queue.refresh(); }
    bool isImageryCache() const override { return true; }
    void activate() override {}
    void deactivate() override {}
    void clear() override { ++d_clears; }
    ZGUI::Texture& getTexture() const override { return d_texture; }
    // The declared size is taken over exactly, with no rounding up, and shows as the size of the
    // texture.
    void declareRenderSize(const ZGUI::Size& sz) override { d_texture.d_size = sz; }
    bool isRenderingInverted() const override { return d_inverted; }

    // Mutable because getTexture() is const yet hands out a reference that can be written through.
    mutable RecordingTexture d_texture;
    bool d_inverted = false;
    int d_clears = 0;
};

// The counters and logs are public for tests, while the lists of buffers and textures are private
// and change only through the create and destroy methods. Every object still alive is freed with
// the renderer, so pointers to them must not be used after that.
class RecordingRenderer : public ZGUI::Renderer {
public:
    RecordingRenderer() : d_displaySize(1024, 768), d_dpi(72, 72), d_root(d_rootTarget) {}

    ZGUI::RenderingRoot& getDefaultRenderingRoot() override { return d_root; }

    ZGUI::uint getMaxTextureSize() const override { return d_maxTextureSize; }
    ZGUI::Texture& createFontTexture() override { return addTexture(); }
    ZGUI::GeometryBuffer& createGeometryBuffer() override;
    void destroyGeometryBuffer(const ZGUI::GeometryBuffer& buffer) override;
    // Null unless d_textureTargets is set.
    ZGUI::TextureTarget* createTextureTarget() override;
    void destroyTextureTarget(ZGUI::TextureTarget* target) override;
    // The requested size is not used; the texture keeps its default size until loadFromMemory()
    // sets one.
    ZGUI::Texture& createTexture(int) override { return addTexture(); }
    ZGUI::Texture& createTexture(const ZGUI::String& filename, const ZGUI::String& group, bool) override {
        RecordingTexture& t = addTexture();
        t.d_filename = filename;
        t.d_group = group;
        // No file is read. The size is copied at creation, so d_fileTextureSize must be set before
        // the texture is made and later changes do not reach it.
        t.d_size = d_fileTextureSize;
        return t;
    }
    // Takes the image file route, so it too reports d_fileTextureSize and is listed by name when
    // destroyed.
    ZGUI::Texture& createAnimationTexture(const ZGUI::String& name) override { return createTexture(name, "", false); }
    void destroyTexture(ZGUI::Texture* texture) override;
    void beginRendering() override { ++d_beginCount; }
    void endRendering() override { ++d_endCount; }
    void setDisplaySize(const ZGUI::Size& sz) override { d_displaySize = sz; }
    const ZGUI::Size& getDisplaySize() const override { return d_displaySize; }
    const ZGUI::Vector2& getDisplayDPI() const override { return d_dpi; }
    void forceUpdate() override { ++d_forceUpdateCount; }

    size_t liveTextures() const { return d_textures.size(); }
    size_t liveBuffers() const { return d_buffers.size(); }
    const std::vector<std::unique_ptr<RecordingGeometryBuffer>>& buffers() const { return d_buffers; }

    // Only reported, not enforced: larger textures are accepted.
    ZGUI::uint d_maxTextureSize = 512;
    // Font uploads into every texture made so far, the destroyed ones too.
    int fontUploads() const {
        // Starting from the destroyed textures' share keeps the total from falling: 2 uploads in a
        // destroyed texture and 3 in a live one give 5.
        int n = d_destroyedFontUploads;
        for (const auto& t : d_textures) n += t->d_fontUploads;
        return n;
    }
    int d_destroyedFontUploads = 0;
    // File names of the destroyed textures, in order.
    std::vector<std::string> d_destroyedTextures;
    // The size that textures made from image files report.
    ZGUI::Size d_fileTextureSize;
    // Running totals that do not go down, unlike liveBuffers(), which gives the buffers alive now.
    int d_buffersCreated = 0;
    int d_buffersDestroyed = 0;
    int d_beginCount = 0;
    int d_endCount = 0;
    int d_forceUpdateCount = 0;
    // Off by default, so callers get null and have to manage without a texture target.
    bool d_textureTargets = false;
    // Every buffer draw, in order.
    std::vector<const RecordingGeometryBuffer*> d_drawLog;
    std::vector<std::unique_ptr<RecordingTextureTarget>> d_targets;
    // Must stay declared before d_root, which is constructed from it and destroyed before it.
    RecordingRenderTarget d_rootTarget;

private:
    RecordingTexture& addTexture();

    ZGUI::Size d_displaySize;
    ZGUI::Vector2 d_dpi;
    // Held by pointer so that references handed out stay valid when the list grows or other
    // entries are erased.
    std::vector<std::unique_ptr<RecordingGeometryBuffer>> d_buffers;
    std::vector<std::unique_ptr<RecordingTexture>> d_textures;
    ZGUI::RenderingRoot d_root;
};

}  // namespace zgui_test
