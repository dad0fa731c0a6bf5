// SGLES2Context and its EAGL implementation: the view's drawable, the GL context and the
// framebuffer the engine draws into.
#pragma once

#include <cstdint>
#include <memory>

namespace plat {
class EaglContext;
class View;
class DrawableLayer;
}  // namespace plat

// The rendering context the adapter owns. Engine thread only.
class SGLES2Context {
public:
    virtual ~SGLES2Context() = default;
    // Width, height, the two pass-through words and the flag are not used: the size comes from
    // the screen. 1 on success.
    virtual int32_t Init(uint32_t width, uint32_t height, void* view, int32_t pass0, int32_t pass1, int32_t flag) = 0;
    virtual int32_t MakeCurrent() = 0;
    // 0 when presented; 1 when the platform refused the present; 0 without a framebuffer.
    virtual int32_t Present() = 0;
    virtual void StartRender() = 0;
    virtual void GetProcAddress(void** out, const char* name) = 0;
    virtual int32_t GetBackBufferBits() = 0;
    virtual int32_t ResetDisplayHandle(void* handle, uint32_t width, uint32_t height) = 0;
    virtual int32_t RecreateFrameBuffer() = 0;
    virtual void UnInit() = 0;
    virtual void HandleWindowTerm() = 0;
    virtual int32_t DestroyFresentFrameBuffer() = 0;
    virtual int32_t IsFrameBufferCreated() = 0;
    // Makes the context current on the calling thread whether or not a framebuffer exists, so
    // that GPU objects can be deleted from the thread that tears the device down.
    virtual void AcquireForTeardown() {}
};

class SGLES2EAGLContext final : public SGLES2Context {
public:
    SGLES2EAGLContext();
    ~SGLES2EAGLContext() override;
    SGLES2EAGLContext(const SGLES2EAGLContext&) = delete;
    SGLES2EAGLContext& operator=(const SGLES2EAGLContext&) = delete;

    // view: a plat::View (the shell's render view).
    int32_t Init(uint32_t width, uint32_t height, void* view, int32_t pass0, int32_t pass1, int32_t flag) override;
    int32_t MakeCurrent() override;
    int32_t Present() override;
    void StartRender() override;
    void GetProcAddress(void** out, const char* name) override {}
    int32_t GetBackBufferBits() override { return m_nBackBufferBits; }
    // A desktop window's resize: the view already has its new size; the framebuffer follows the
    // drawable and is left bound. 1 when it did (or when none exists: the next one is made at the
    // new size).
    int32_t ResetDisplayHandle(void* handle, uint32_t width, uint32_t height) override;
    int32_t RecreateFrameBuffer() override;
    void UnInit() override {}
    void HandleWindowTerm() override;
    int32_t DestroyFresentFrameBuffer() override;
    int32_t IsFrameBufferCreated() override { return m_nFrameBufferCreated; }
    void AcquireForTeardown() override;

    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    uint32_t GetFrameBuffer() const { return m_nFrameBuffer; }
    uint32_t GetColorRenderBuffer() const { return m_nColorRenderBuffer; }
    uint32_t GetDepthRenderBuffer() const { return m_nDepthRenderBuffer; }

private:
    int32_t CreateFrameBuffer();

    plat::DrawableLayer* m_pLayer;
    std::unique_ptr<plat::EaglContext> m_pContext;
    plat::View* m_pView;
    int32_t m_nWidth;
    int32_t m_nHeight;
    uint32_t m_nColorRenderBuffer;
    uint32_t m_nFrameBuffer;
    uint32_t m_nDepthRenderBuffer;
    int32_t m_nBackBufferBits;
    int32_t m_nDepthBits;
    int32_t m_nFrameBufferCreated;
};
