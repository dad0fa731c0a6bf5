// The render interface's frame bracket, state stack, viewport, clear and scissor.
#include "engine/gles2/render_interface.h"

#include "engine/gles2/gles2_ext.h"

void SOpenGLES2RenderInterface::BeginFrame(const SRenderTargetDesc& desc, GLuint defaultFrameBuffer)
{
    m_nDepth = 0;
    SOpenGLES2SavedState& s = m_States[0];
    s.nViewport[0] = 0;
    s.nViewport[1] = 0;
    s.nViewport[2] = desc.nWidth;
    s.nViewport[3] = desc.nHeight;
    s.nFrameBuffer = defaultFrameBuffer;
    glViewport(0, 0, desc.nWidth, desc.nHeight);
    PushState();
}

void SOpenGLES2RenderInterface::EndFrame() { PopState(); }

bool SOpenGLES2RenderInterface::PushState()
{
    if (m_nDepth + 1 >= STATE_STACK) return false;
    m_States[m_nDepth + 1] = m_States[m_nDepth];
    ++m_nDepth;
    return true;
}

bool SOpenGLES2RenderInterface::PopState()
{
    if (m_nDepth == 0) return true;
    const SOpenGLES2SavedState& popped = m_States[m_nDepth];
    --m_nDepth;
    const SOpenGLES2SavedState& s = m_States[m_nDepth];
    if (s.nFrameBuffer != popped.nFrameBuffer) {
        if (SGLES2HasExtension(GLES2_EXT_DISCARD_FRAMEBUFFER) && g_pfnDiscardFramebufferEXT) {
            const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            g_pfnDiscardFramebufferEXT(GL_FRAMEBUFFER, 2, attachments);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, s.nFrameBuffer);
        glViewport(s.nViewport[0], s.nViewport[1], s.nViewport[2], s.nViewport[3]);
    } else if (s.nViewport[0] != popped.nViewport[0] || s.nViewport[1] != popped.nViewport[1] ||
               s.nViewport[2] != popped.nViewport[2] || s.nViewport[3] != popped.nViewport[3]) {
        glViewport(s.nViewport[0], s.nViewport[1], s.nViewport[2], s.nViewport[3]);
    }
    return true;
}

bool SOpenGLES2RenderInterface::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glViewport(x, y, width, height);
    SOpenGLES2SavedState& s = m_States[m_nDepth];
    s.nViewport[0] = x;
    s.nViewport[1] = y;
    s.nViewport[2] = width;
    s.nViewport[3] = height;
    return true;
}

bool SOpenGLES2RenderInterface::Clear(bool clearColor, uint32_t color, bool clearDepth, float depth,
                                      bool clearStencil, uint32_t stencil)
{
    GLbitfield bits = 0;
    if (clearColor) {
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>((color >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        glClearDepthf(depth);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil) {
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    return true;
}

bool SOpenGLES2RenderInterface::SetScissor(int32_t enable, int32_t y0, int32_t y1, int32_t x0, int32_t x1)
{
    if (enable) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    return true;
}
