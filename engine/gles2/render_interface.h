// SOpenGLES2RenderInterface: the render interface of the adapter. So far the frame bracket, the
// state stack of viewport and framebuffer, viewport, clear and scissor; the other operations
// refuse (false) until materials and streams draw through it.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/graphic/iadapter.h"
#include "engine/graphic/irender_interface.h"

class SOpenGLES2Adapter;

struct SOpenGLES2SavedState {
    int32_t nViewport[4] = {0, 0, 0, 0};
    GLuint nFrameBuffer = 0;
};

class SOpenGLES2RenderInterface final : public IRenderInterface {
public:
    enum { STATE_STACK = 32 };
    explicit SOpenGLES2RenderInterface(SOpenGLES2Adapter* adapter) : m_pAdapter(adapter) {}
    ~SOpenGLES2RenderInterface() = default;

    // Frame bracket of the adapter's BeginRender and EndRender.
    void BeginFrame(const SRenderTargetDesc& desc, GLuint defaultFrameBuffer);
    void EndFrame();
    int32_t GetDepth() const { return m_nDepth; }
    const SOpenGLES2SavedState& CurrentState() const { return m_States[m_nDepth]; }

    bool PushState() override;
    bool PopState() override;
    bool SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Clear(bool clearColor, uint32_t color, bool clearDepth, float depth, bool clearStencil,
               uint32_t stencil) override;
    bool SetRenderTarget(SBitmapMaterial*) override { return false; }
    bool SetCullMode(int32_t) override { return true; }
    bool SetAmbientColor(uint32_t) override { return true; }
    bool SetLightingState(int32_t, int32_t, int32_t, int32_t, SBitmapMaterial*, int32_t) override { return true; }
    bool SetLight(int32_t, const SLight*) override { return true; }
    bool SetFog(int32_t, float, float, uint32_t) override { return true; }
    bool Reserved10() override { return true; }
    const SMatrix4* SetTransform(int32_t, const SMatrix4&) override { return nullptr; }
    bool Reserved12() override { return true; }
    bool Reserved13() override { return true; }
    bool Reserved14() override { return true; }
    bool EnableGray(int32_t) override { return true; }
    bool SetVertexStream(int32_t, SVertexStream*) override { return false; }
    bool SetDynamicVertexStream(int32_t, SVertexStream*, int32_t) override { return false; }
    bool SetVertexStreams(int32_t, SVertexStream**, int32_t) override { return false; }
    bool SetIndexStream(SIndexStream*) override { return false; }
    bool SetDynamicIndexStream(SIndexStream*, int32_t) override { return false; }
    bool SetMaterial(SMaterial*) override { return false; }
    bool DrawPrimitive(int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool SetSkinnedBoneMatries(int32_t, const SMatrix4*) override { return true; }
    bool SetZFunction(int32_t, int32_t) override { return true; }
    bool SetScissor(int32_t enable, int32_t y0, int32_t y1, int32_t x0, int32_t x1) override;
    bool CopyBackBuffer(SBitmapMaterial*) override { return true; }
    bool SetDepthOfField(int32_t, float, float, float) override { return true; }
    bool SetDynamicVertexMode(int32_t, int32_t) override { return false; }
    bool AddDynamicVertexStream(SVertexStream*, int32_t) override { return false; }
    bool SetDynamicIndexMode(int32_t, int32_t) override { return false; }
    bool AddDynamicIndexStream(SIndexStream*, int32_t) override { return false; }

private:
    SOpenGLES2Adapter* m_pAdapter;
    SOpenGLES2SavedState m_States[STATE_STACK];
    int32_t m_nDepth = 0;
};
