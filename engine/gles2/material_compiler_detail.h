// Small helpers shared by the material compiler's building blocks and its kind routines.
#pragma once

#include <GLES2/gl2.h>

#include "engine/core/graphic_log.h"
#include "engine/gles2/material_compiler.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/render_interface.h"
#include "engine/graphic/color_material.h"
#include "engine/graphic/texture.h"

namespace sgles2compile {

// Colour and alpha argument codes of a stage, with the one-minus and alpha-replicate modifiers.
enum : int32_t {
    ARG_DIFFUSE = 0x1,
    ARG_CURRENT = 0x2,
    ARG_TEXTURE = 0x4,
    ARG_TFACTOR = 0x8,
    ARG_TEMP = 0x10,
    ARG_TEMP2 = 0x20,
    ARG_INVERT = 0x40,
    ARG_ALPHA_REPLICATE = 0x80,
};

inline SOpenGLES2MaterialState* State(SOpenGLES2RenderInterface* render) { return render->GetLastMaterialState(); }

inline int32_t DeviceUnits(SOpenGLES2RenderInterface* render) { return render->GetAdapter()->GetCapability()[12]; }

// A stage that binds a texture needs a free unit.
inline bool UnitFree(SOpenGLES2RenderInterface* render, const char* text)
{
    if (State(render)->nTextureUnitsUsed < DeviceUnits(render)) return true;
    if (text) SGraphicLogLine() << text;
    return false;
}

// The next stage, or -1 when all 16 are taken (a key holds no more).
inline int32_t NextStage(SOpenGLES2MaterialState* s)
{
    if (s->nStageCount < SOpenGLES2MaterialState::MAX_STAGES && s->Key.nStageCount < MAX_PIXEL_STAGES)
        return s->nStageCount;
    SGraphicLogLine() << "Material Needs More Than 16 Stages! ";
    return -1;
}

inline void AddStage(SOpenGLES2MaterialState* s)
{
    ++s->nStageCount;
    ++s->Key.nStageCount;
}

inline GLenum GLBlendFactor(uint32_t f)
{
    switch (f) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case BLEND_ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case BLEND_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DST_COLOR: return GL_DST_COLOR;
    case BLEND_ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

inline GLenum DepthFunc(uint32_t f)
{
    static const GLenum funcs[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 8 ? funcs[f] : GL_LEQUAL;
}

inline bool HasSeparateAlpha(SPixelFormat f)
{
    switch (f) {
    case 2: case 3: case 9: case 10: case 13: case 14: case 15: case 18: case 19: case 20: case 21: return true;
    default: return false;
    }
}

inline SBitmapMaterial* BitmapOf(SMaterial* m, SFilterInfo* info) { return SGetMaterial<SBitmapMaterial>(m, info); }
inline SVertexColor* VertexColorOf(SMaterial* m) { return SGetMaterial<SVertexColor>(m, nullptr); }
inline SColorArgument* ColorSourceOf(SMaterial* m) { return SGetMaterial<SColorArgument>(m, nullptr); }

// A bitmap bound into a new stage with its coordinates; -1 on failure, else the stage.
inline int32_t BindStage(SOpenGLES2RenderInterface* render, SBitmapMaterial* bitmap, const SFilterInfo& info)
{
    SOpenGLES2MaterialState* s = State(render);
    const int32_t i = NextStage(s);
    if (i < 0) return -1;
    if (!SGLES2BindTexture(render, &s->Stages[i], &s->Key.Stages[i], bitmap)) return -1;
    if (!SGLES2SetTexCoords(render, &s->Stages[i], s, &s->Key.Stages[i], &info)) return -1;
    return i;
}

// The filter info SetMaterial starts from: no transform, colour operation 6.
inline SFilterInfo FreshInfo()
{
    SFilterInfo info;
    info.nColorOp = 6;
    return info;
}

}  // namespace sgles2compile
