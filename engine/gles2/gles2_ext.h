// The OpenGL ES extensions the adapter probes, their process-wide flags and entry points.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>

// Probe order of the extension names (index into SGLES2ExtensionName).
enum EGLES2Extension {
    GLES2_EXT_ETC1 = 0,
    GLES2_EXT_DEPTH24 = 2,
    GLES2_EXT_MAPBUFFER = 7,
    GLES2_EXT_DISCARD_FRAMEBUFFER = 23,
    GLES2_EXT_BGRA8888 = 26,
    GLES2_EXT_PVRTC = 32,
    GLES2_EXTENSION_COUNT = 42,
};

const char* SGLES2ExtensionName(int index);
// Render thread (the engine's); set by the adapter's capability check.
int32_t SGLES2HasExtension(int index);
void SGLES2SetExtension(int index, int32_t supported);

// Entry points, stored only while their extension is supported (null otherwise).
extern PFNGLMAPBUFFEROESPROC g_pfnMapBufferOES;
extern PFNGLUNMAPBUFFEROESPROC g_pfnUnmapBufferOES;
extern PFNGLDISCARDFRAMEBUFFEREXTPROC g_pfnDiscardFramebufferEXT;
