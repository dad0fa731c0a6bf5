// The material compiler: turns a material graph into the texture stages, render states and
// shader key of the material state that SetMaterial has just allocated. Render thread only.
#pragma once

#include <cstdint>

#include "engine/gles2/material_state.h"

class SMaterial;
class SBitmapMaterial;
class SOpenGLES2RenderInterface;

// Tries the material kinds in their order and compiles the first that matches into the last
// material state of the current render state; false when none matches or compiling failed.
bool SGLES2CompileMaterial(SOpenGLES2RenderInterface* render, SMaterial* material, SFilterInfo* info);

// Building blocks shared by the compile routines.
bool SGLES2CompileNode(SOpenGLES2RenderInterface* render, SMaterial* node, SFilterInfo* info);
bool SGLES2BindTexture(SOpenGLES2RenderInterface* render, SOpenGLES2TextureStage* stage, SPixelStageProperty* key,
                       SBitmapMaterial* material);
bool SGLES2SetTexCoords(SOpenGLES2RenderInterface* render, SOpenGLES2TextureStage* stage,
                        SOpenGLES2MaterialState* state, SPixelStageProperty* key, const SFilterInfo* info);
void SGLES2ApplyBlendMode(SOpenGLES2MaterialState* state, uint32_t mode);
// A draw whose vertex colour carries its fade: the colour tints the result and its alpha reaches the
// blend, also for a material that is opaque on its own.
void SGLES2BlendByVertexAlpha(SOpenGLES2MaterialState* state);
bool SGLES2AddLightMapStage(SOpenGLES2RenderInterface* render, SOpenGLES2MaterialState* state);
// The first free transformed coordinate set (0x100 .. 0x8000), marked used; 0 when none is left.
uint32_t SGLES2AllocTexCoordSet(SPreShaderConfig* key);
// The compile routine of bitmap materials: the bitmap as a node, then the common finishing.
bool SGLES2CompileBitmapMaterial(SOpenGLES2RenderInterface* render, SBitmapMaterial* material, SFilterInfo* info);
