// EAGL context over EGL (surfaceless or pbuffer) with a present that reads pixels back.
#include "platform/eagl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <mutex>

#include "platform/device.h"
#include "system/sysinfo.h"

namespace plat {

namespace {

// Keeps one EGL display for the whole process and builds OpenGL ES 2 contexts on it that need no
// window. Create picks up the display that was set up on first use, SetCurrent binds a context to
// the calling thread, and the drawing calls then check that binding before they touch GL. A
// renderbuffer first gets its storage from a layer, which is remembered under the renderbuffer's
// name; presenting looks that layer up, reads the pixels back, turns them top row first and hands
// them over. Failures go through one shared error text, guarded by its own mutex because contexts
// may live on several threads.
struct DisplayState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool surfaceless = false;
    bool ok = false;
    std::string kind;
};

std::mutex g_EaglErrorMutex;
std::string g_LastEaglError;

// The lock covers only the copy of the text, so no thread waits for the debug output while it
// holds the mutex.
void Fail(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(g_EaglErrorMutex);
        g_LastEaglError = text;
    }
    SDebugPrint(("EAGL: " + text).c_str());
}

// Matches whole names in a space-separated list. A plain strstr would find "EGL_KHR_image" inside
// "EGL_KHR_image_base"; here the character after the match is '_', so the search goes on. A null
// list counts as empty.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// The process's EGL display, set up once: the surfaceless platform first, then the default
// display with pbuffers.
DisplayState& Display() {
    static DisplayState state;
    static std::once_flag once;
    // Threads that arrive during the setup wait for it to end, so they see a finished state. A
    // failed setup is kept too and is not tried again.
    std::call_once(once, [] {
        // Asking without a display gives the client extensions, or null where EGL does not support
        // that query; HasExtension takes the null as "not there".
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
            auto getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay) {
                EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                EGLint major = 0, minor = 0;
                if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
                    const char* ext = eglQueryString(d, EGL_EXTENSIONS);
                    // Without this extension a context could not be made current with no surface,
                    // so the display is given up and the pbuffer path gets its turn.
                    if (HasExtension(ext, "EGL_KHR_surfaceless_context")) {
                        state.display = d;
                        state.surfaceless = true;
                        state.kind = "surfaceless";
                        // When contexts can do without a config, config stays null and Create
                        // passes EGL_NO_CONFIG_KHR instead.
                        if (!HasExtension(ext, "EGL_KHR_no_config_context")) {
                            const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
                            EGLint n = 0;
                            if (!eglChooseConfig(d, attrs, &state.config, 1, &n) || n < 1) state.display = EGL_NO_DISPLAY;
                        }
                    } else {
                        eglTerminate(d);
                    }
                }
            }
        }
        if (state.display == EGL_NO_DISPLAY) {
            EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            EGLint major = 0, minor = 0;
            if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
                const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_NONE};
                EGLint n = 0;
                if (eglChooseConfig(d, attrs, &state.config, 1, &n) && n >= 1) {
                    state.display = d;
                    state.surfaceless = false;
                    state.kind = "pbuffer";
                }
            }
        }
        state.ok = state.display != EGL_NO_DISPLAY;
    });
    return state;
}

// Follows what SetCurrent last bound on this thread. It changes only after eglMakeCurrent
// succeeds, so a failed switch leaves the earlier context recorded.
thread_local EaglContext* t_Current = nullptr;

std::mutex g_ScreenMutex;
bool g_ScreenSet = false;
Screen g_Screen;

}  // namespace

// Returns a copy, so a later SetMainScreen does not change a Screen already handed out. Device()
// is called after the lock is released.
Screen MainScreen() {
    {
        std::lock_guard<std::mutex> lock(g_ScreenMutex);
        if (g_ScreenSet) return g_Screen;
    }
    const DeviceFacts& facts = Device();
    Screen s;
    s.scale = facts.screenScale;
    s.applicationFrame = Rect{0, 0, facts.screenWidth, facts.screenHeight};
    return s;
}

void SetMainScreen(const Screen* screen) {
    std::lock_guard<std::mutex> lock(g_ScreenMutex);
    g_ScreenSet = screen != nullptr;
    if (screen) g_Screen = *screen;
}

void* EaglContext::GetProcAddress(const char* name) {
    return name ? reinterpret_cast<void*>(eglGetProcAddress(name)) : nullptr;
}

// Runs the one-time display setup if nothing has asked for the display yet.
std::string EaglContext::DisplayKind() { return Display().kind; }

std::string EaglContext::LastError() {
    std::lock_guard<std::mutex> lock(g_EaglErrorMutex);
    return g_LastEaglError;
}

// Every failure records its reason through Fail and returns null. The new context is not made
// current; the caller does that with SetCurrent.
std::unique_ptr<EaglContext> EaglContext::Create(int api) {
    if (api != 2) {
        Fail("only OpenGL ES 2.0 contexts are offered");
        return nullptr;
    }
    DisplayState& d = Display();
    if (!d.ok) {
        Fail("no EGL display (surfaceless or default)");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        Fail("eglBindAPI failed");
        return nullptr;
    }
    const EGLint attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLConfig config = d.config ? d.config : EGL_NO_CONFIG_KHR;
    EGLContext ctx = eglCreateContext(d.display, config, EGL_NO_CONTEXT, attrs);
    if (ctx == EGL_NO_CONTEXT) {
        Fail("eglCreateContext failed: " + std::to_string(eglGetError()));
        return nullptr;
    }
    std::unique_ptr<EaglContext> out(new EaglContext());
    out->m_Context = ctx;
    if (!d.surfaceless) {
        // The 1x1 surface exists only so that the context has something to be current with;
        // drawing goes to renderbuffers, so its size does not matter.
        const EGLint pb[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface s = eglCreatePbufferSurface(d.display, d.config, pb);
        if (s == EGL_NO_SURFACE) {
            eglDestroyContext(d.display, ctx);
            // Cleared because out is destroyed on return, and its destructor would otherwise
            // destroy the same context a second time.
            out->m_Context = nullptr;
            Fail("eglCreatePbufferSurface failed: " + std::to_string(eglGetError()));
            return nullptr;
        }
        out->m_Surface = s;
    }
    return out;
}

EaglContext::~EaglContext() {
    DisplayState& d = Display();
    // GL names can be deleted only while their context is current, so the framebuffer goes first,
    // then the binding, then the context and its surface.
    if (t_Current == this) {
        if (m_ReadFramebuffer) glDeleteFramebuffers(1, &m_ReadFramebuffer);
        eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_Current = nullptr;
    }
    if (m_Context) eglDestroyContext(d.display, static_cast<EGLContext>(m_Context));
    if (m_Surface) eglDestroySurface(d.display, static_cast<EGLSurface>(m_Surface));
}

bool EaglContext::SetCurrent(EaglContext* context) {
    DisplayState& d = Display();
    if (!context) {
        if (!t_Current) return true;
        if (!eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) return false;
        t_Current = nullptr;
        return true;
    }
    // The bound API belongs to the thread, and this thread may not be the one that ran Create.
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLSurface s = context->m_Surface ? static_cast<EGLSurface>(context->m_Surface) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(d.display, s, s, static_cast<EGLContext>(context->m_Context))) {
        Fail("eglMakeCurrent failed: " + std::to_string(eglGetError()));
        return false;
    }
    t_Current = context;
    return true;
}

EaglContext* EaglContext::Current() { return t_Current; }

// Needs this context current and a renderbuffer bound. The layer's size is read once here, so a
// layer that changes size needs another call to get matching storage.
bool EaglContext::RenderbufferStorageFromDrawable(uint32_t target, DrawableLayer* layer) {
    if (t_Current != this || !layer || target != GL_RENDERBUFFER) return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    const int w = layer->PixelWidth(), h = layer->PixelHeight();
    if (bound == 0 || w <= 0 || h <= 0) return false;
    // Empties the queue of older errors, so that the check after the storage call reports that
    // call alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLenum format = layer->Format() == ColorFormat::RGB565 ? GL_RGB565 : GL_RGBA8_OES;
    glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    if (glGetError() != GL_NO_ERROR) {
        Fail("renderbuffer storage refused");
        return false;
    }
    // The layer is not owned: it must stay alive as long as this renderbuffer may be presented. A
    // second call for the same renderbuffer replaces the entry.
    m_Drawables[static_cast<uint32_t>(bound)] = layer;
    return true;
}

bool EaglContext::PresentRenderbuffer(uint32_t target) {
    if (t_Current != this || target != GL_RENDERBUFFER) return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    auto it = m_Drawables.find(static_cast<uint32_t>(bound));
    if (bound == 0 || it == m_Drawables.end()) return false;
    // A name that GL no longer knows loses its entry, so the stale layer pointer is not used.
    if (!glIsRenderbuffer(static_cast<GLuint>(bound))) {
        m_Drawables.erase(it);
        return false;
    }
    // The size comes from the storage itself, not from the layer, so the read always fits what was
    // allocated.
    GLint w = 0, h = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    if (w <= 0 || h <= 0) return false;

    // Read through a framebuffer of our own so the renderer's bindings stay untouched.
    GLint previous = 0, packAlign = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlign);
    if (!m_ReadFramebuffer) glGenFramebuffers(1, &m_ReadFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ReadFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, static_cast<GLuint>(bound));
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Both buffers keep their size from frame to frame: no allocation and no clearing per frame.
    Frame frame = std::move(m_Spare);
    if (ok) {
        frame.width = w;
        frame.height = h;
        // With the default screen, 568 x 320 points at scale 2, this is 1136 * 640 * 4 = 2908160
        // bytes.
        const size_t bytes = static_cast<size_t>(w) * h * 4;
        m_ReadBack.resize(bytes);
        // Rows must follow each other without padding, as the copy below steps by w * 4 bytes. An
        // alignment of 8 left by the renderer would pad rows of an odd width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_ReadBack.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlign);
        ok = glGetError() == GL_NO_ERROR;
        // GL rows start at the bottom; frames keep the top row first.
        frame.rgba.resize(bytes);
        const size_t row = static_cast<size_t>(w) * 4;
        // For h = 640, GL row 0 lands in frame row 639 and GL row 639 in frame row 0.
        for (GLint y = 0; y < h; ++y) std::memcpy(&frame.rgba[(h - 1 - y) * row], &m_ReadBack[y * row], row);
    }
    // Detached so that this framebuffer does not keep the storage alive after the renderer deletes
    // its renderbuffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
    if (!ok) {
        // The frame goes back to the spare, so its storage is still there for the next present.
        m_Spare = std::move(frame);
        Fail("present: the renderbuffer cannot be read");
        return false;
    }
    // The layer takes the new frame and gives one back, whose storage the next present fills.
    m_Spare = it->second->Deliver(std::move(frame));
    return true;
}

}  // namespace plat
