// Extension names, flags and entry points.
#include "engine/gles2/gles2_ext.h"

namespace {

// Positions are the contract: each EGLES2Extension value indexes this table and s_Flags alike.
// GL_EXT_discard_framebuffer, for example, sits at 23, the value of GLES2_EXT_DISCARD_FRAMEBUFFER.
// Inserting or reordering a name means renumbering the enum.
const char* const s_Names[GLES2_EXTENSION_COUNT] = {
    "GL_OES_compressed_ETC1_RGB8_texture", "GL_OES_compressed_paletted_texture", "GL_OES_depth24",
    "GL_OES_depth32", "GL_OES_EGL_image", "GL_OES_element_index_uint", "GL_OES_get_program_binary",
    "GL_OES_mapbuffer", "GL_OES_packed_depth_stencil", "GL_OES_rgb8_rgba8", "GL_OES_standard_derivatives",
    "GL_OES_stencil1", "GL_OES_stencil4", "GL_OES_texture_3D", "GL_OES_texture_half_float",
    "GL_OES_vertex_array_object", "GL_OES_vertex_type_10_10_10_2", "GL_OES_EGL_image_external",
    "GL_AMD_compressed_3DC_texture", "GL_AMD_compressed_ATC_texture", "GL_AMD_performance_monitor",
    "GL_AMD_program_binary_Z400", "GL_EXT_blend_minmax", "GL_EXT_discard_framebuffer", "GL_EXT_read_format_bgra",
    "GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_format_BGRA8888", "GL_EXT_texture_type_2_10_10_10_REV",
    "GL_EXT_texture_compression_dxt1", "GL_IMG_program_binary", "GL_IMG_read_format", "GL_IMG_shader_binary",
    "GL_IMG_texture_compression_pvrtc", "GL_IMG_multisampled_render_to_texture", "GL_NV_fence",
    "GL_NV_coverage_sample", "GL_NV_depth_nonlinear", "GL_QCOM_extended_get2", "GL_QCOM_extended_get",
    "GL_QCOM_perfmon_global_mode", "GL_QCOM_writeonly_rendering", "GL_QCOM_tiled_rendering",
};

// Zero-initialised, so every extension reads as unsupported until SGLES2SetExtension marks it.
int32_t s_Flags[GLES2_EXTENSION_COUNT] = {};

}  // namespace

PFNGLMAPBUFFEROESPROC g_pfnMapBufferOES = nullptr;
PFNGLUNMAPBUFFEROESPROC g_pfnUnmapBufferOES = nullptr;
// Present tests both this pointer and the extension flag before calling through it.
PFNGLDISCARDFRAMEBUFFEREXTPROC g_pfnDiscardFramebufferEXT = nullptr;

// Valid indices run from 0 to 41; 42 or a negative index gives null, so a caller can pass any
// integer.
const char* SGLES2ExtensionName(int index)
{
    return index >= 0 && index < GLES2_EXTENSION_COUNT ? s_Names[index] : nullptr;
}

int32_t SGLES2HasExtension(int index)
{
    return index >= 0 && index < GLES2_EXTENSION_COUNT ? s_Flags[index] : 0;
}

// Stores any nonzero value as 1 and ignores an index outside the table, which would otherwise
// write past the array.
void SGLES2SetExtension(int index, int32_t supported)
{
    if (index >= 0 && index < GLES2_EXTENSION_COUNT) s_Flags[index] = supported ? 1 : 0;
}
