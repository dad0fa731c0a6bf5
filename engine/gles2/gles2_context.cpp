// The EAGL context: view set-up, context creation, framebuffer life cycle and present.
#include "engine/gles2/gles2_context.h"

#include <algorithm>
#include <cstdio>

#include "engine/gles2/gles2_ext.h"
#include "engine/core/graphic_log.h"
#include "platform/eagl.h"
#include "platform/view.h"

namespace {

// The log line's float pieces: the sink takes them as they are.
class SScaleText {
public:
    explicit SScaleText(float v) { std::snprintf(m_Text, sizeof(m_Text), "%g", v); }
    const char* c_str() const { return m_Text; }

private:
    // Ample for %g, which prints six significant digits by default: -1.17549e-38 takes 12
    // characters and the terminator.
    char m_Text[32];
};

}  // namespace

SGLES2EAGLContext::SGLES2EAGLContext()
    : m_pLayer(nullptr), m_pView(nullptr), m_nWidth(0), m_nHeight(0), m_nColorRenderBuffer(0), m_nFrameBuffer(0),
      m_nDepthRenderBuffer(0), m_nBackBufferBits(0), m_nDepthBits(0), m_nFrameBufferCreated(0)
{
}

SGLES2EAGLContext::~SGLES2EAGLContext() { HandleWindowTerm(); }

// Runs in a fixed order: size the view, configure its layer, make the context current, set the
// scale, then build the framebuffer from the layer. The result is that of CreateFrameBuffer, so 1
// means there is a complete framebuffer to draw into.
int32_t SGLES2EAGLContext::Init(uint32_t, uint32_t, void* view, int32_t, int32_t, int32_t)
{
    m_pView = static_cast<plat::View*>(view);
    const plat::Screen screen = plat::MainScreen();
    const float scale = screen.scale > 0.0f ? screen.scale : 1.0f;
    const int32_t w = screen.present ? static_cast<int32_t>(screen.applicationFrame.width) : 0;
    const int32_t h = screen.present ? static_cast<int32_t>(screen.applicationFrame.height) : 0;
    SGraphicLogLine() << "EAGLInit Width: " << w << " Height: " << h << " " << SScaleText(scale).c_str();

    // The longer side becomes the width whatever orientation the screen reports: 320 by 480 gives
    // a view of 480 by 320.
    const int32_t longer = std::max(w, h), shorter = std::min(w, h);
    if (!m_pView ||
        !m_pView->InitWithFrame(plat::Rect{0, 0, static_cast<float>(longer), static_cast<float>(shorter)})) {
        SGraphicLogLine() << "Warning: Init Context Failed: initWidthFrame Failed W: " << longer << " H: " << shorter;
        m_pView = nullptr;
        return 0;
    }
    m_pLayer = &m_pView->Layer();
    m_pLayer->SetDrawableProperties(false, plat::ColorFormat::RGB565);

    // Whatever context is current on this thread is unset first; a failure to do so is only logged
    // and creation goes on.
    if (plat::EaglContext::Current()) {
        SGraphicLogLine() << "Warning Already Have Context!";
        if (!plat::EaglContext::SetCurrent(nullptr)) SGraphicLogLine() << "Warning ClearContext Failed!";
    }
    m_pContext = plat::EaglContext::Create(2);
    if (!m_pContext || !plat::EaglContext::SetCurrent(m_pContext.get())) {
        SGraphicLogLine() << "Warning: CreateEAGLContext Failed ";
        // Dropping the context keeps later calls consistent: MakeCurrent and CreateFrameBuffer
        // both return 0 while it is null.
        m_pContext.reset();
        return 0;
    }
    // Set before the framebuffer is made, because the colour buffer takes its storage from the
    // view's layer.
    m_pView->SetContentScaleFactor(scale);
    return CreateFrameBuffer();
}

// Needs a finished framebuffer as well as a context, so code that runs before one exists or while
// replacing it must set the context directly. Skips the switch when the context is already
// current.
int32_t SGLES2EAGLContext::MakeCurrent()
{
    if (!m_nFrameBufferCreated || !m_pContext) return 0;
    if (plat::EaglContext::Current() == m_pContext.get()) return 1;
    return plat::EaglContext::SetCurrent(m_pContext.get()) ? 1 : 0;
}

int32_t SGLES2EAGLContext::CreateFrameBuffer()
{
    // Releases the previous set first, so a repeated call does not leak its GL names.
    DestroyFresentFrameBuffer();
    if (!m_pContext || !m_pLayer) return 0;
    glGenRenderbuffers(1, &m_nColorRenderBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_nColorRenderBuffer);
    if (!m_pContext->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, m_pLayer)) {
        SGraphicLogLine() << "renderbufferStorage Failed! ";
        glDeleteRenderbuffers(1, &m_nColorRenderBuffer);
        m_nColorRenderBuffer = 0;
        return 0;
    }
    // The size is read back from GL, not taken from the screen, so it is the real pixel size. The
    // depth buffer below uses the same numbers, since OpenGL ES 2.0 requires attachments of equal
    // dimensions.
    GLint w = 0, h = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    m_nWidth = w;
    m_nHeight = h;

    glGenFramebuffers(1, &m_nFrameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_nFrameBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_nColorRenderBuffer);

    glGenRenderbuffers(1, &m_nDepthRenderBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_nDepthRenderBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_nDepthRenderBuffer);

    // These match the RGB565 layer format set in Init and the 24-bit depth storage requested
    // above.
    m_nBackBufferBits = 16;
    m_nDepthBits = 24;

    glBindFramebuffer(GL_FRAMEBUFFER, m_nFrameBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        SGraphicLogLine() << "Warning: glCheckFramebufferStatus Failed State: " << static_cast<uint32_t>(status);
        // The names stay until the next destroy or creation; the flag stays clear.
        glDeleteFramebuffers(1, &m_nFrameBuffer);
        glDeleteRenderbuffers(1, &m_nColorRenderBuffer);
        glDeleteRenderbuffers(1, &m_nDepthRenderBuffer);
        m_nFrameBuffer = m_nColorRenderBuffer = m_nDepthRenderBuffer = 0;
        return 0;
    }
    SGraphicLogLine() << "Frame Buffer Created!";
    // Set only after the completeness check; this flag is what lets MakeCurrent, StartRender and
    // Present do any work.
    m_nFrameBufferCreated = 1;
    return 1;
}

int32_t SGLES2EAGLContext::DestroyFresentFrameBuffer()
{
    // Having nothing to destroy counts as success, so repeated calls are harmless.
    if (!m_nFrameBufferCreated) return 1;
    // The names belong to this context: make it current when another one is.
    if (m_pContext && plat::EaglContext::Current() != m_pContext.get()) plat::EaglContext::SetCurrent(m_pContext.get());
    glDeleteFramebuffers(1, &m_nFrameBuffer);
    m_nFrameBuffer = 0;
    glDeleteRenderbuffers(1, &m_nColorRenderBuffer);
    m_nColorRenderBuffer = 0;
    glDeleteRenderbuffers(1, &m_nDepthRenderBuffer);
    m_nDepthRenderBuffer = 0;
    SGraphicLogLine() << "Destroy Frame Buffer";
    m_nFrameBufferCreated = 0;
    return 1;
}

// MakeCurrent would refuse once the framebuffer is gone, so this checks the context alone.
void SGLES2EAGLContext::AcquireForTeardown()
{
    if (m_pContext && plat::EaglContext::Current() != m_pContext.get()) plat::EaglContext::SetCurrent(m_pContext.get());
}

int32_t SGLES2EAGLContext::RecreateFrameBuffer()
{
    if (m_pContext && plat::EaglContext::Current() != m_pContext.get()) plat::EaglContext::SetCurrent(m_pContext.get());
    return CreateFrameBuffer();
}

// Compares the layer's present pixel size with the size stored at creation. A layer now 1280 by
// 720 against a stored 1024 by 768 rebuilds the buffers; equal sizes keep them and only bind.
int32_t SGLES2EAGLContext::ResetDisplayHandle(void*, uint32_t, uint32_t)
{
    if (!m_pContext || !m_pLayer) return 0;
    if (!m_nFrameBufferCreated) return 1;
    if (m_pLayer->PixelWidth() != m_nWidth || m_pLayer->PixelHeight() != m_nHeight) return RecreateFrameBuffer();
    // Left bound either way, as a re-made one is.
    if (MakeCurrent()) glBindFramebuffer(GL_FRAMEBUFFER, m_nFrameBuffer);
    return 1;
}

void SGLES2EAGLContext::StartRender()
{
    if (!m_nFrameBufferCreated) return;
    if (!MakeCurrent()) {
        SGraphicLogLine() << "Waring StartRender Failed MakeCurrentContext Failed!";
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_nFrameBuffer);
}

int32_t SGLES2EAGLContext::Present()
{
    if (!m_nFrameBufferCreated) return 0;
    if (!MakeCurrent()) {
        SGraphicLogLine() << "MakeCurrentContext Failed!";
        return 0;
    }
    if (SGLES2HasExtension(GLES2_EXT_DISCARD_FRAMEBUFFER) && g_pfnDiscardFramebufferEXT) {
        // The depth buffer is not needed after the frame; the colour buffer is about to be shown.
        const GLenum attachments[1] = {GL_DEPTH_ATTACHMENT};
        // The discard acts on the bound framebuffer, and drawing to a texture may have left
        // another one bound.
        glBindFramebuffer(GL_FRAMEBUFFER, m_nFrameBuffer);
        g_pfnDiscardFramebufferEXT(GL_FRAMEBUFFER, 1, attachments);
    }
    // The present shows the renderbuffer bound here. CreateFrameBuffer leaves the depth buffer
    // bound, so the colour buffer has to be bound explicitly.
    glBindRenderbuffer(GL_RENDERBUFFER, m_nColorRenderBuffer);
    if (!m_pContext->PresentRenderbuffer(GL_RENDERBUFFER)) {
        SGraphicLogLine() << "Warning presentRenderbuffer Failed! ";
        return 1;
    }
    return 0;
}

void SGLES2EAGLContext::HandleWindowTerm()
{
    // Must come before the context is released, because deleting the GL names needs it current.
    // The destructor runs this again after an explicit call, which then finds the flag clear and
    // the context null.
    DestroyFresentFrameBuffer();
    if (m_pContext) {
        // Unsets the current context only if it is this one, leaving another owner's context
        // alone.
        if (plat::EaglContext::Current() == m_pContext.get()) plat::EaglContext::SetCurrent(nullptr);
        m_pContext.reset();
    }
    m_pLayer = nullptr;
    m_pView = nullptr;
}
