// SZGUIRenderer: the toolkit's renderer over the engine's UI renderer. It makes and owns every
// texture, geometry buffer and texture target of the UI; the engine knows each by a 32-bit id.
// Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "zgui/renderer.h"
#include "zgui/rendering_surface.h"

class IUiRenderer;

namespace ZGUI {

class SZGUIGeometryBuffer;
class SZGUITexture;
class SZGUITextureBase;
class SZGUITextureTarget;
class SZGUIViewportTarget;

class SZGUIRenderer : public Renderer {
public:
    // The engine renderer is not owned and no reference is taken.
    explicit SZGUIRenderer(IUiRenderer* engine);
    ~SZGUIRenderer() override;
    SZGUIRenderer(const SZGUIRenderer&) = delete;
    SZGUIRenderer& operator=(const SZGUIRenderer&) = delete;

    RenderingRoot& getDefaultRenderingRoot() override { return *m_pRoot; }
    uint getMaxTextureSize() const override { return 512; }
    Texture& createFontTexture() override;
    GeometryBuffer& createGeometryBuffer() override;
    // A buffer this renderer does not hold is left alone.
    void destroyGeometryBuffer(const GeometryBuffer& buffer) override;
    void destroyAllGeometryBuffers();
    TextureTarget* createTextureTarget() override;
    void destroyTextureTarget(TextureTarget* target) override;
    void destroyAllTextureTargets();
    // A texture with no content yet; the engine is not called.
    Texture& createTexture(int pixelFormat) override;
    Texture& createTexture(const String& filename, const String& resourceGroup, bool testTransparent) override;
    // A plain texture made empty at that size.
    Texture& createTexture(const Size& size);
    // A render-target texture made empty at that size; texture targets draw into it.
    SZGUITexture& createRenderTargetTexture(const Size& size);
    Texture& createAnimationTexture(const String& name) override;
    void destroyTexture(Texture* texture) override;
    void destroyAllTextures();
    void beginRendering() override;
    void endRendering() override;
    void setDisplaySize(const Size& sz) override { m_DisplaySize = sz; }
    const Size& getDisplaySize() const override { return m_DisplaySize; }
    const Vector2& getDisplayDPI() const override { return m_DisplayDPI; }
    void forceUpdate() override;

    // The side of a glyph page in texels, as the engine answers it.
    uint getFontTextureSize() const;
    // A block of 16-bit texels into a font texture; the engine's answer (1 done or queued).
    int writeFontTexture(Texture& texture, const void* buffer, uint x, uint y, uint width, uint height);
    const String& getIdentifierString() const { return m_Identifier; }
    IUiRenderer* getUiRenderer() const { return m_pEngine; }

    // After the graphics device was lost: every texture makes its engine side again when it is
    // next used, memory textures included.
    void notifyDeviceLost();

    // While a texture target draws, its texture; buffers then queue into it.
    bool isRenderingToTexture() const { return m_bRenderingToTexture; }
    SZGUITexture* getTargetTexture() const { return m_pTargetTexture; }
    void setTargetTexture(SZGUITexture* texture);

    // Fresh engine ids (serials from the engine; from a local counter without one).
    uint32_t newTextureHandle();
    uint32_t newBufferId();

    // The bridge texture behind a toolkit texture, or null. The last answer is remembered until a
    // texture goes: a window's quads mostly share one texture.
    SZGUITextureBase* ownTexture(Texture* texture);

    size_t getTextureCount() const { return m_Textures.size(); }
    size_t getGeometryBufferCount() const { return m_Buffers.size(); }
    size_t getTextureTargetCount() const { return m_Targets.size(); }

private:
    template <class T>
    T& addTexture(T* texture);

    IUiRenderer* m_pEngine;
    Size m_DisplaySize;
    Vector2 m_DisplayDPI;
    SZGUIViewportTarget* m_pViewport;
    RenderingRoot* m_pRoot;
    std::vector<SZGUITextureTarget*> m_Targets;
    std::vector<SZGUIGeometryBuffer*> m_Buffers;
    // Each buffer's place in m_Buffers: a window's end gives its buffers back one by one, and a
    // search of the whole list for each made closing the interface quadratic in its windows.
    std::unordered_map<const GeometryBuffer*, size_t> m_BufferSlots;
    std::vector<SZGUITextureBase*> m_Textures;
    String m_Identifier;
    bool m_bRenderingToTexture = false;
    SZGUITexture* m_pTargetTexture = nullptr;
    uint32_t m_nLocalSerial = 0;
    Texture* m_pLastTexture = nullptr;
    SZGUITextureBase* m_pLastOwn = nullptr;
};

}  // namespace ZGUI
