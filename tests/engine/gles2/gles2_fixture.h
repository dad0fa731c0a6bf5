// A real adapter on Mesa over a temporary data root, with the engine log captured, and small
// sources (bitmaps, vertex and index streams) for the GPU resource tests.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "engine/gles2/gles2_ext.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/render_interface.h"
#include "engine/graphic/texture.h"
#include "engine/core/graphic_log.h"
#include "engine/core/stream.h"
#include "platform/eagl.h"
#include "platform/view.h"
#include "tests/support/temp_dir.h"

namespace gles2test {

// A position and one texture coordinate per vertex.
struct TexVertex {
    float x, y, z;
    float u, v;
};

class TexVertexStream : public SRawVertexStream<TexVertex> {
public:
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
        out[1] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
        return 2;
    }
};

// A bitmap with its levels in memory (face-major for cube maps).
class FakeBitmap : public SGLES2BitmapSource {
public:
    int32_t kind = KIND_TEXTURE;
    std::string name = "tex";
    uint64_t cacheID = SNewCacheID(CACHE_KIND_BITMAP);
    uint32_t revision = 1;
    int32_t ready = 1;
    int32_t loadingOrFailed = 0;
    uint32_t width = 4, height = 4, format = 1;
    uint32_t minFilter = 2, magFilter = 2, addressU = 1, addressV = 1;
    int32_t depth = 0;
    // levels[face][mip]
    std::vector<std::vector<std::vector<uint8_t>>> levels;
    int loadRequests = 0;
    int frees = 0;

    // One face (six for a cube map) of `mips` levels of a solid RGBA colour.
    void FillRGBA(uint32_t mips, uint32_t rgba, int faces = 1)
    {
        levels.assign(faces, {});
        for (int f = 0; f < faces; ++f)
            for (uint32_t m = 0; m < mips; ++m) {
                const uint32_t w = std::max(width >> m, 1u), h = std::max(height >> m, 1u);
                std::vector<uint8_t> px(w * h * 4);
                for (size_t i = 0; i < px.size(); i += 4) {
                    px[i] = static_cast<uint8_t>(rgba >> 24);
                    px[i + 1] = static_cast<uint8_t>(rgba >> 16);
                    px[i + 2] = static_cast<uint8_t>(rgba >> 8);
                    px[i + 3] = static_cast<uint8_t>(rgba);
                }
                levels[f].push_back(px);
            }
    }

    int32_t GetKind() const override { return kind; }
    const char* GetName() const override { return name.c_str(); }
    uint64_t GetCacheID() const override { return cacheID; }
    uint32_t GetCacheRevision() const override { return revision; }
    int32_t IsDataReady() const override { return ready; }
    int32_t IsLoadingOrFailed() const override { return loadingOrFailed; }
    void RequestAsyncLoad() override
    {
        ++loadRequests;
        loadingOrFailed = 1;
    }
    uint32_t GetWidth() const override { return width; }
    uint32_t GetHeight() const override { return height; }
    uint32_t GetMips() const override { return levels.empty() ? 1 : static_cast<uint32_t>(levels[0].size()); }
    uint32_t GetPixelFormat() const override { return format; }
    const void* GetTextureData(uint32_t face, uint32_t mip, uint32_t* w, uint32_t* h) override
    {
        if (face >= levels.size() || mip >= levels[face].size()) return nullptr;
        *w = std::max(width >> mip, 1u);
        *h = std::max(height >> mip, 1u);
        return levels[face][mip].data();
    }
    uint32_t GetAddressU() const override { return addressU; }
    uint32_t GetAddressV() const override { return addressV; }
    uint32_t GetMinFilter() const override { return minFilter; }
    uint32_t GetMagFilter() const override { return magFilter; }
    void FreeData() override { ++frees; }
    int32_t IsHasDepth() const override { return depth; }
};

struct ColorVertex {
    float x, y, z;
    uint32_t color;  // stored B, G, R, A
};

class ColorVertexStream : public SRawVertexStream<ColorVertex> {
public:
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
        out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
        return 2;
    }
};

// Raw bytes with a chosen stride (one float per 4 bytes).
class ByteStream : public SRawVertexStream<uint8_t> {
public:
    explicit ByteStream(uint32_t bytes, uint32_t stride = 1) : m_nStride(stride) { m_Data.assign(bytes, 0x5A); }
    uint32_t GetStride() const override { return m_nStride; }
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT1, VU_POSITION);
        return 1;
    }

private:
    uint32_t m_nStride;
};

// The engine's device on Mesa, initialised on a 480 x 320 point screen at scale 2.
class AdapterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        m_OldCwd = cwd;
        ASSERT_EQ(0, chdir(m_Root.path().c_str()));
        SSetGraphicLog(&m_Log);
        plat::Screen screen;
        screen.scale = 2.0f;
        screen.applicationFrame = plat::Rect{0, 0, m_ScreenW, m_ScreenH};
        plat::SetMainScreen(&screen);
        m_pAdapter = SOpenGLES2Adapter::Create();
        ASSERT_NE(m_pAdapter, nullptr);
        if (m_bInit) InitAdapter();
    }
    void TearDown() override
    {
        if (m_pAdapter) m_pAdapter->Release();
        EXPECT_EQ(SOpenGLES2Adapter::Instance(), nullptr);
        plat::SetMainScreen(nullptr);
        SSetGraphicLog(nullptr);
        ASSERT_EQ(0, chdir(m_OldCwd.c_str()));
    }
    void InitAdapter()
    {
        SPreShaderConfigList list{nullptr, 0};
        ASSERT_EQ(1, m_pAdapter->SetPreShaderConfigs(&list));
        SDisplayParam display{&m_View, 960, 640, 0, 1, 0};
        ASSERT_EQ(1, m_pAdapter->Init(display, nullptr)) << m_Log.GetString();
    }
    bool Logged(const std::string& text) const { return m_Log.GetString().find(text) != std::string::npos; }
    size_t CountLogged(const std::string& text) const
    {
        const std::string log = m_Log.GetString();
        size_t n = 0;
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
        return n;
    }

    float m_ScreenW = 480, m_ScreenH = 320;
    bool m_bInit = true;
    znvtest::TempDir m_Root;
    std::string m_OldCwd;
    SStrOutput m_Log;
    plat::GameView m_View{2.0f};
    SOpenGLES2Adapter* m_pAdapter = nullptr;
};

// The device initialised, with frames drawn through its render interface; the materials the test
// makes through Own are released at its end.
class MaterialFrameFixture : public AdapterFixture {
protected:
    void TearDown() override
    {
        for (SMaterial* m : m_Owned) m->Release();
        AdapterFixture::TearDown();
    }
    template <class T>
    T* Own(T* m)
    {
        m_Owned.push_back(m);
        return m;
    }
    // A frame on the 960 x 640 target, cleared to opaque black.
    SOpenGLES2RenderInterface* Begin()
    {
        IRenderInterface* r = m_pAdapter->BeginRender(SRenderTargetDesc{0, 0, 0, 960, 640, 0, 1});
        EXPECT_NE(r, nullptr);
        r->Clear(true, 0xFF000000u, true, 1.0f, false, 0);
        return static_cast<SOpenGLES2RenderInterface*>(r);
    }
    void End(SOpenGLES2RenderInterface* r)
    {
        m_pAdapter->EndRender(r);
        m_pAdapter->Present(SRenderTargetDesc{});
    }

    std::vector<SMaterial*> m_Owned;
};

// A loaded w x h texture whose texel (x, y) is texel(x, y), bytes R, G, B, A from the top.
template <class Texel>
STexture* MakeTexture(uint32_t w, uint32_t h, Texel texel)
{
    STexture* t = new STexture;
    t->m_nWidth = w;
    t->m_nHeight = h;
    t->m_nPixelFormat = 1;
    STextureData level;
    level.width = w;
    level.height = h;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = texel(static_cast<int>(x), static_cast<int>(y));
            for (int s = 24; s >= 0; s -= 8) level.bytes.push_back(static_cast<uint8_t>(c >> s));
        }
    t->m_Mips.push_back(level);
    t->SetLoaded(true);
    return t;
}

// Reads the pixel (x, y) of a texture's level 0 through a framebuffer of its own (RGBA bytes
// as 0xRRGGBBAA); 0 when the texture cannot be attached.
inline uint32_t ReadTexel(GLuint texture, int x, int y)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t px[4] = {0, 0, 0, 0};
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return (uint32_t(px[0]) << 24) | (uint32_t(px[1]) << 16) | (uint32_t(px[2]) << 8) | px[3];
}

// Each channel within the RGB565 rounding of the drawable.
inline bool Near(uint32_t rgba, uint8_t r, uint8_t g, uint8_t b, int tolerance = 8)
{
    auto close = [&](int got, int want) { return got >= want - tolerance && got <= want + tolerance; };
    return close(rgba >> 24 & 0xFF, r) && close(rgba >> 16 & 0xFF, g) && close(rgba >> 8 & 0xFF, b);
}

}  // namespace gles2test
