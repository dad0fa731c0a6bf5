// Material states (a material compiled for drawing), their pool, the render-state stack record,
// the shadow GL state records, the material lookup through filters, and the transfer of a
// render state into the pending GL state and its application to GL. Render thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/graphic/pre_shader_config.h"

class SMaterial;
class SOpenGLES2Texture;
class SOpenGLES2VertexDecl;
class SOpenGLES2VertexStream_VBO;
class SOpenGLES2IndexStream_IOB;
class SOpenGLES2Program;
class SOpenGLES2RenderInterface;

// Uniform ids of the applier (the generators register the same ids).
enum SShaderUniformType : int32_t {
    SU_LOCAL_TO_SCREEN = 0,
    SU_VIEW_PROJECTION = 1,
    SU_WORLD = 2,
    SU_LOCAL_TO_VIEW = 3,
    SU_BONES = 4,
    SU_TEXTURE0 = 5,
    SU_TEXTURE0_ALPHA = 13,
    SU_TEXMAT0 = 21,
    SU_AUTO_COORD_MAT = 29,
    SU_TFACTOR = 30,
    SU_ALPHA_AND_SCALE = 31,
    SU_FOG_DISTANCE = 32,
    SU_FOG_COLOR = 33,
    SU_AMBIENT_COLOR = 34,
    SU_BUMP_MAT = 35,
    SU_BUMP_SCALE = 36,
    SU_BUMP_OFFSET = 37,
    SU_EDGE_COLOR = 38,
    SU_EYE_DIR = 39,
    SU_TOTAL_TIME = 40,
    SU_TEXCOORD_SPEED = 41,
    SU_BLOOM_LUMINANCE = 42,
    SU_TEXCOORD_OFFSET = 43,
    SU_TEXCOORD_WEIGHT = 44,
    SU_BLOOM_INTENSITY = 45,
    SU_BASE_INTENSITY = 46,
    SU_BLOOM_SATURATION = 47,
    SU_BASE_SATURATION = 48,
    SU_DOF_PARAMS = 49,
    SU_DOF_COC_FILTER = 50,
    SU_PRE_PIXEL_PERCENT = 51,
    SU_BASE_PIXEL_PERCENT = 52,
    SU_VIEW_TO_LOCAL = 53,
    SU_LIGHT_DIRECTION = 54,
    SU_LIGHT_COLOR = 55,
    SU_POINT_LIGHT_COLOR = 56,
    SU_POINT_LIGHT_PR = 57,
    SU_NOISE_SPEED = 58,
    SU_NOISE_TIME = 59,
    SU_NOISE_TIME2 = 60,
    SU_NOISE_DISTORTION_POWER = 61,
    SU_NOISE_HEIGHT_POWER = 62,
    SU_POINT_SIZE = 63,
    SU_POINT_SCALE = 64,
};

struct SOpenGLES2TextureStage {
    SOpenGLES2Texture* pTexture = nullptr;
    GLenum nWrap[3] = {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    uint32_t nReserved = 0;
    SMatrix4 TexMatrix;
    GLenum nMagFilter = GL_LINEAR;
    GLenum nMinFilter = GL_LINEAR_MIPMAP_LINEAR;
    float afReserved[2] = {1.0f, 1.0f};
    SOpenGLES2Texture* pAlphaTexture = nullptr;
};

class SOpenGLES2MaterialState {
public:
    enum { MAX_STAGES = 16, MAX_BLUR_TAPS = 16, DOF_FILTER_VECTORS = 12 };

    int32_t nBlendEnable = 0;
    uint8_t nAlphaRef = 0;
    int32_t nAlphaTest = 0;
    GLenum nDepthFunc = GL_LEQUAL;
    int32_t nDepthWrite = 1;
    int32_t nTwoSided = 0;
    int32_t nReserved0 = 1;
    uint32_t nTFactor = 0;  // 0xAARRGGBB
    GLenum nBlendSrc = GL_ONE;
    GLenum nBlendDst = GL_ZERO;
    int32_t nOwnFogColor = 0;
    uint32_t nFogColor = 0;
    float afScale[3] = {1.0f, 1.0f, 1.0f};

    SOpenGLES2MaterialState* pPoolNext = nullptr;

    int32_t nStageCount = 0;
    SOpenGLES2TextureStage Stages[MAX_STAGES];
    int32_t nTextureUnitsUsed = 0;
    // Point sprites: [1] the distance-scaling switch, [2..7] size, least and greatest size in
    // pixels, and the three distance factors.
    float afCompiler[8] = {0.0f, 0.0f, 1.0f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f};

    SPreShaderConfig Key;

    int32_t nRef = 0;

    SMatrix4 BumpMatrix;
    float fBumpOffset = 0.0f;
    float fBumpScale = 1.0f;
    uint32_t nEdgeColor = 0xFFFFFFFFu;
    float afEyeDir[3] = {1.0f, 0.0f, 0.0f};
    SMatrix4 AutoCoordMatrix;
    float afTexCoordSpeed[2] = {0.005f, 0.005f};
    int32_t nBlurTaps = 10;
    float fBloomLuminance = 0.5f;
    float afBlurOffsets[MAX_BLUR_TAPS] = {};
    float afBlurWeights[MAX_BLUR_TAPS] = {};
    float fBloomIntensity = 1.3f;
    float fBaseIntensity = 1.0f;
    float fBloomSaturation = 1.0f;
    float fBaseSaturation = 1.0f;
    float afDofFilter[DOF_FILTER_VECTORS][4] = {};
    float afPrePixelPercent[4] = {};
    float afBasePixelPercent[4] = {};

    // Copies everything but the pool link and the reference count.
    void CopyFrom(const SOpenGLES2MaterialState& other);
};

// Recycles material states through a free list; they are freed only with the pool.
class SOpenGLES2MaterialStatePool {
public:
    SOpenGLES2MaterialStatePool() = default;
    ~SOpenGLES2MaterialStatePool();
    SOpenGLES2MaterialStatePool(const SOpenGLES2MaterialStatePool&) = delete;
    SOpenGLES2MaterialStatePool& operator=(const SOpenGLES2MaterialStatePool&) = delete;

    // A state with one reference, a copy of the template when one is given.
    SOpenGLES2MaterialState* AllocState(const SOpenGLES2MaterialState* templ);
    void AddRef(SOpenGLES2MaterialState* state) { ++state->nRef; }
    // Back onto the free list when the count reaches 0.
    void Release(SOpenGLES2MaterialState* state);
    // States made so far and states waiting on the free list.
    uint32_t GetAllocated() const { return m_nAllocated; }
    uint32_t GetFree() const { return m_nFree; }

private:
    SOpenGLES2MaterialState* m_pFree = nullptr;
    uint32_t m_nAllocated = 0;
    uint32_t m_nFree = 0;
};

// One render state of the render interface's stack.
struct SOpenGLES2SavedState {
    enum { MAX_STREAMS = 16, MAX_MATERIAL_STATES = 8 };

    int32_t nViewport[4] = {0, 0, 0, 0};
    int32_t nReserved0 = 0;
    SMatrix4 World, View, Projection;
    SOpenGLES2VertexDecl* pDecl = nullptr;
    SOpenGLES2VertexStream_VBO* pVertexBuffers[MAX_STREAMS] = {};
    uint32_t nStrides[MAX_STREAMS] = {};
    uint32_t nOffsets[MAX_STREAMS] = {};
    uint32_t nStreamCount = 0;
    SOpenGLES2IndexStream_IOB* pIndexBuffer = nullptr;
    uint32_t nIndexOffset = 0;
    int32_t nCullMode = 2;
    int32_t nReserved1 = 1;
    int32_t nLighting = 0;
    int32_t nLighting2 = 0;
    void* pLightMap = nullptr;  // the SBitmapMaterial of SetLightingState
    float afAmbient[4] = {0, 0, 0, 0};
    int32_t nVertexColor = 0;
    int32_t nOverbright = 0;
    int32_t nLightMapCoordSet = 1;
    int32_t nVertexKind = 3;
    int32_t nReserved2 = 1;
    GLuint nFrameBuffer = 0;
    // Directional light: the view-space direction and the colour.
    float afDirLightPos[3] = {0, 0, 0};
    float afDirLightDir[3] = {0, 0, 0};
    float afDirLightColor[4] = {0, 0, 0, 0};
    int32_t nDirLight = 0;
    // Point light: the view-space position, the colour, the range and three further floats.
    float afPointLightPos[3] = {0, 0, 0};
    float afPointLightColor[4] = {0, 0, 0, 0};
    float fPointLightRange = 0.0f;
    float afPointLightExtra[3] = {0, 0, 0};
    int32_t nPointLight = 0;
    int32_t nFog = 0;
    uint32_t nFogColor = 0;
    float fFogStart = 0.0f;
    float fFogEnd = 0.0f;
    float fReserved = 1.0f;
    SOpenGLES2MaterialState* pMaterialStates[MAX_MATERIAL_STATES] = {};
    int32_t nMaterialStates = 0;
    int32_t nReserved3[3] = {0, 1, 0};
    uint32_t nDrawState[6] = {0, 0, 0, 0, 0, 0};
};

// What the material lookup gathers from the filters on the way to a node.
struct SFilterInfo {
    int32_t nHasTransform = 0;
    SMatrix4 Transform;
    uint32_t nColorFilter = 0;  // 0xAARRGGBB
    int32_t nHasColorFilter = 0;
    uint32_t nColorOp = 0;
    int32_t nAutoCoord = 0;
    uint32_t nAutoCoordMode = 0;
    uint32_t nCoordValues[2] = {0, 0};
};

// The node of the wanted class reached from material through its filters (stopping at blend and
// bump operators), or null; with info, the texture-coordinate and colour filters of the whole
// chain are gathered into it.
SMaterial* SGetMaterial(SMaterial* material, const SCRuntime* wanted, SFilterInfo* info);
template <class T>
T* SGetMaterial(SMaterial* material, SFilterInfo* info)
{
    return static_cast<T*>(SGetMaterial(material, T::StaticClass(), info));
}

struct SGLES2TextureUnit {
    int32_t nEnabled = 0;
    int32_t nCube = 0;
    GLuint nTexture = 0;
    GLenum nTarget = GL_TEXTURE_2D;
    SMatrix4 Matrix;
    int32_t nHasMatrix = 0;
    int32_t nAlpha = 0;
    int32_t nAlphaStage = 0;

    bool operator==(const SGLES2TextureUnit& o) const;
    bool operator!=(const SGLES2TextureUnit& o) const { return !(*this == o); }
};

// A shadow of the GL state: the adapter keeps the current one (what GL holds) and the pending one.
struct SGLES2GLState {
    enum { MAX_ATTRIBUTES = 9, MAX_UNITS = 8 };
    GLenum nDepthFunc = GL_LEQUAL;
    uint8_t nDepthWrite = 1;
    uint8_t nBlend = 0;
    GLenum nBlendSrc = GL_SRC_ALPHA;
    GLenum nBlendDst = GL_ONE_MINUS_SRC_ALPHA;
    uint8_t nColorMask[4] = {1, 1, 1, 1};
    int32_t nCull = 1;
    GLenum nCullFace = GL_FRONT;
    SOpenGLES2VertexDecl* pDecl = nullptr;
    uint32_t nStreamOffset = 0;
    uint32_t nStride = 0;
    GLuint nVertexBuffer = 0;
    uint32_t nVertexBase = 0;
    uint8_t nAttributes[MAX_ATTRIBUTES] = {};
    GLuint nIndexBuffer = 0;
    uint32_t nIndexOffset = 0;
    uint32_t nIndexBase = 0;
    SGLES2TextureUnit Units[MAX_UNITS];
    SOpenGLES2Program* pProgram = nullptr;
};

// Sends the initial record's values to GL so that the current record tells the truth.
void SGLES2ResetGLState(SGLES2GLState* current);

// Moves the current render state and the material state into the adapter's pending record; the
// second pass is the depth-of-field pass of a blended material.
bool SGLES2TransferState(SOpenGLES2RenderInterface* render, SOpenGLES2MaterialState* material, bool firstPass);
// Issues the GL calls that make GL match the pending record.
bool SGLES2ApplyState(SOpenGLES2RenderInterface* render, SOpenGLES2MaterialState* material);
