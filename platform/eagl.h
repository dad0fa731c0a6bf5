// The EAGL context over EGL: a headless OpenGL ES 2 context whose present copies to memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/view.h"

namespace plat {

// An OpenGL ES 2 rendering context. Headless: EGL on Mesa's surfaceless platform, or the
// default display with a 1x1 pbuffer when that platform is missing; no window system.
// The renderer's framebuffer colour attachment gets its storage from a view's drawable layer
// (RenderbufferStorageFromDrawable), and PresentRenderbuffer copies that renderbuffer's
// pixels into the layer (DrawableLayer::LatestFrame), where tests and the desktop window
// read them.
// Thread rules: a context is current on at most one thread at a time; SetCurrent and
// Current concern the calling thread; the other operations need the context current on the
// calling thread.
class EaglContext {
public:
    // api: 2 for OpenGL ES 2.0 (the only one offered). Null when EGL cannot give a context;
    // the reason is in LastError and on the debug output.
    static std::unique_ptr<EaglContext> Create(int api = 2);
    ~EaglContext();
    EaglContext(const EaglContext&) = delete;
    EaglContext& operator=(const EaglContext&) = delete;

    // Makes the context current on the calling thread (null: none). False on failure.
    static bool SetCurrent(EaglContext* context);
    static EaglContext* Current();

    // Allocates storage for the renderbuffer bound to target (GL_RENDERBUFFER) with the
    // layer's pixel size and colour format (RGB565 or RGBA8), and remembers the layer for
    // that renderbuffer. False when no renderbuffer is bound, the layer has no pixels or GL
    // refuses the storage.
    bool RenderbufferStorageFromDrawable(uint32_t target, DrawableLayer* layer);
    // Copies the pixels of the renderbuffer bound to target into its layer (rows top first,
    // RGBA bytes). The framebuffer binding is left as it was. False when the bound
    // renderbuffer got no storage from a layer or cannot be read.
    bool PresentRenderbuffer(uint32_t target);

    // Entry point of a GL or EGL extension function (eglGetProcAddress), or null.
    static void* GetProcAddress(const char* name);

    // Which EGL path the process uses: "surfaceless" or "pbuffer" (empty before the first
    // successful Create).
    static std::string DisplayKind();
    static std::string LastError();

private:
    EaglContext() = default;

    void* m_Context = nullptr;  // EGLContext
    void* m_Surface = nullptr;  // EGLSurface (pbuffer path), else null
    uint32_t m_ReadFramebuffer = 0;
    // Storage kept from frame to frame: the read-back rows and the frame the layer gave back.
    std::vector<uint8_t> m_ReadBack;
    Frame m_Spare;
    std::map<uint32_t, DrawableLayer*> m_Drawables;
};

// The main screen as the renderer's context reads it: its scale and its application frame in
// points. By default from the device facts (device.h); tests replace it.
struct Screen {
    bool present = true;  // false: there is no main screen (the frame reads as zero)
    float scale = 2.0f;
    Rect applicationFrame;
};
Screen MainScreen();
// Replaces the main screen (null: back to the device facts). Set before the renderer starts.
void SetMainScreen(const Screen* screen);

}  // namespace plat
