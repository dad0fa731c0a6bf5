// The bridge's render targets: the viewport (the screen, under the renderer's default rendering
// root) and texture targets that draw into a texture of the renderer. Main thread only.
#pragma once

#include "zgui/renderer.h"
#include "zgui/rendering_surface.h"

namespace ZGUI {

class SZGUIRenderer;
class SZGUITexture;

// What both targets share, over either base of the toolkit.
template <class Base>
class SZGUIRenderTargetOf : public Base {
public:
    explicit SZGUIRenderTargetOf(SZGUIRenderer* renderer) : m_pRenderer(renderer) {}

    void draw(GeometryBuffer& buffer) { buffer.draw(); }
    void draw(const RenderQueue& queue) override { queue.draw(); }
    void updateTransforms(const RenderQueue& queue) override { queue.refresh(); }
    void setArea(const Rect& area) { m_Area = area; }
    const Rect& getArea() const { return m_Area; }
    void activate() override {}
    void deactivate() override {}
    // The screen point in the local space of the buffer; nothing without an engine or a buffer.
    void unprojectPoint(const GeometryBuffer* buffer, const Vector2& in, Vector2& out) const;

protected:
    SZGUIRenderer* m_pRenderer;
    Rect m_Area;
};

class SZGUIViewportTarget : public SZGUIRenderTargetOf<RenderTarget> {
public:
    using SZGUIRenderTargetOf<RenderTarget>::SZGUIRenderTargetOf;
    bool isImageryCache() const override { return false; }
};

class SZGUITextureTarget : public SZGUIRenderTargetOf<TextureTarget> {
public:
    explicit SZGUITextureTarget(SZGUIRenderer* renderer);
    // Destroys its texture through the renderer.
    ~SZGUITextureTarget() override;
    SZGUITextureTarget(const SZGUITextureTarget&) = delete;
    SZGUITextureTarget& operator=(const SZGUITextureTarget&) = delete;

    // The buffers go into the texture, then the engine renders.
    void draw(const RenderQueue& queue) override;
    bool isImageryCache() const override { return true; }
    void clear() override {}
    // Before any declared size, the texture of the initial 512 x 512 area.
    Texture& getTexture() const override;
    // The texture only grows: a power of two up to 1024 a side.
    void declareRenderSize(const Size& sz) override;
    bool isRenderingInverted() const override { return false; }
    SZGUITexture* getTexturePtr() const { return m_pTexture; }

private:
    SZGUITexture* m_pTexture = nullptr;
};

}  // namespace ZGUI
