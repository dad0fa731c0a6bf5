// The bridge's textures: SZGUITexture (from a file, from memory, empty at a size, or a glyph
// page) and SZGUIAnimationTexture (a named texture whose content the engine produces). The
// engine knows a texture by its handle; the bridge keeps only what it needs to make the engine
// side again. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "zgui/renderer.h"

class IUiRenderer;

namespace ZGUI {

class SZGUIRenderer;

class SZGUITextureBase : public Texture {
public:
    enum : uint32_t { KIND_TEXTURE = 0, KIND_ANIMATION = 1 };

    SZGUITextureBase(uint32_t kind, uint32_t handle) : m_nKind(kind), m_nHandle(handle) {}
    uint32_t getKind() const { return m_nKind; }
    // The engine's id of this texture.
    uint32_t getHandle() const { return m_nHandle; }

    virtual void setSize(const Size& size) = 0;
    virtual void loadFromFile(const String& filename, const String& resourceGroup, int flag) = 0;
    virtual void saveToMemory(void* buffer) = 0;
    virtual uint getMemoryUsage() const = 0;
    // Makes the engine side again when it is missing; called whenever the texture becomes active.
    virtual void restore(SZGUIRenderer* renderer) = 0;
    // The engine side is gone (device lost): make it again at the next restore.
    virtual void invalidate() = 0;

private:
    uint32_t m_nKind;
    uint32_t m_nHandle;
};

class SZGUITexture final : public SZGUITextureBase {
public:
    enum { RENDER_STATE_WORDS = 10 };

    SZGUITexture(SZGUIRenderer* renderer, uint32_t handle);
    // Releases the engine texture.
    ~SZGUITexture() override;
    SZGUITexture(const SZGUITexture&) = delete;
    SZGUITexture& operator=(const SZGUITexture&) = delete;

    Size getSize() const override { return m_Size; }
    void setSize(const Size&) override {}
    Size getOriginalDataSize() const override { return m_ReportedDataSize; }
    Vector2 getTexelScaling() const override { return m_TexelScaling; }
    void loadFromFile(const String& filename, const String& resourceGroup, int flag) override;
    // Pixel format 0: 2 bytes a texel, else 4; the texture keeps a copy for the engine.
    void loadFromMemory(const void* buffer, uint width, uint height, int pixelFormat) override;
    bool loadFontFromMemory(const void* buffer, uint x, uint y, uint width, uint height, int pixelFormat) override;
    void saveToMemory(void*) override {}
    void setAlphaBlend(bool blend, uint alphaTestValue) override;
    bool testTransparent(uint x, uint y) override;
    uint getMemoryUsage() const override;
    // Called for every kept draw that names the texture: the ready check stays inline.
    void restore(SZGUIRenderer*) override
    {
        if (m_nEngineReady == 0) remake();
    }
    void invalidate() override;

    // Made empty at a size: plain, or a render target.
    void makeEmpty(const Size& size, bool renderTarget);
    // A glyph page whose engine texture was just made.
    void makeFontPage();
    // Logs the first glyph block the engine refused for this page.
    void noteGlyphRefused(int answer);
    void setRenderParam(const int32_t* words);
    const int32_t* getRenderState() const { return m_anRenderState; }
    int32_t getEngineReady() const { return m_nEngineReady; }
    // For textures whose engine side another party makes (a model view's render target).
    void setEngineReady(int32_t answer) { m_nEngineReady = answer; }
    const std::vector<uint8_t>& getMemoryCopy() const { return m_Memory; }
    const String& getFileName() const { return m_FileName; }
    bool isPlain() const { return m_nPlain != 0; }

private:
    IUiRenderer* engine() const;
    // Makes the engine side again when the engine is there.
    void remake();
    // Logs the first refused creation of this texture.
    void noteCreation(int32_t answer, const char* what);

    int32_t m_anRenderState[RENDER_STATE_WORDS] = {0, 2, 0, 3, 1, 1, 1, 1, 0, 0};
    SZGUIRenderer* m_pRenderer;
    Size m_Size{1, 1};
    Size m_DataSize{1, 1};
    Size m_ReportedDataSize{1, 1};
    Vector2 m_TexelScaling{1, 1};
    String m_FileName;
    String m_ResourceGroup;
    int32_t m_nMadeAtSize = 0;
    int32_t m_nEngineReady = 0;
    int32_t m_nPlain = 0;
    int32_t m_nFileFlag = 0;
    std::vector<uint8_t> m_Memory;
    uint32_t m_nMemoryWidth = 0, m_nMemoryHeight = 0;
    uint32_t m_nMemoryFormat = 2;
    // The engine keeps no memory textures: they are asked for once, and again after a device loss.
    bool m_bMemoryAsked = false;
    bool m_bFontPage = false;
    bool m_bRefusalLogged = false;
    bool m_bGlyphRefusalLogged = false;
};

class SZGUIAnimationTexture : public SZGUITextureBase {
public:
    SZGUIAnimationTexture(uint32_t handle, const String& name);

    Size getSize() const override { return m_Size; }
    void setSize(const Size& size) override { m_Size = size; }
    Size getOriginalDataSize() const override { return m_Size; }
    Vector2 getTexelScaling() const override { return Vector2(1, 1); }
    void loadFromFile(const String&, const String&, int) override {}
    void loadFromMemory(const void*, uint, uint, int) override {}
    bool loadFontFromMemory(const void*, uint, uint, uint, uint, int) override { return true; }
    void saveToMemory(void*) override {}
    void setAlphaBlend(bool, uint) override {}
    bool testTransparent(uint, uint) override { return false; }
    uint getMemoryUsage() const override { return uint(sizeof(*this)); }
    void restore(SZGUIRenderer* renderer) override;
    void invalidate() override { m_nEngineAnswer = 0; }

    // Asks the engine for the texture; the answer is kept.
    void create(IUiRenderer* engine);
    int32_t getEngineAnswer() const { return m_nEngineAnswer; }
    const String& getName() const { return m_Name; }

private:
    int32_t m_nEngineAnswer = 0;
    String m_Name;
    Size m_Size{0, 0};
    bool m_bRefusalLogged = false;
};

// Writes a bridge message into the toolkit's log when the toolkit system exists.
void SZGUIBridgeLog(const String& message);

}  // namespace ZGUI
