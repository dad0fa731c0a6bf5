// SPreShaderConfig: the 1136-byte shader key the material compiler writes and the shader
// generators read; its CRC-32 keys the program cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One texture stage of the key (17 words).
struct SPixelStageProperty {
    int32_t nHasTexture = 0;
    int32_t nCubeMap = 0;
    int32_t nHasAlphaTexture = 0;
    int32_t nReserved = 0;
    int32_t nColorOp = 1;
    int32_t nAlphaOp = 1;
    int32_t nColorArg0 = 2;
    int32_t nColorArg1 = 2;
    int32_t nColorArg2 = 2;
    int32_t nResultTarget = 2;
    int32_t nAlphaArg0 = 2;
    int32_t nAlphaArg1 = 2;
    int32_t nAlphaArg2 = 2;
    int32_t nHasTexMatrix = 0;
    // 0..255: plain varying TexCoord n; 0x100 << k: TransTexCoord k; anything else: TransTexCoord0.
    int32_t nTexCoordSource = 0;
    int32_t nBumpStage = 0;
    int32_t nLightMapStage = 0;
};
static_assert(sizeof(SPixelStageProperty) == 68, "a stage record is 17 words");

// Pixel flag bits (nPixelFlags).
enum EPixelFlag : uint32_t {
    PF_DIRECTIONAL_LIGHT = 0x1,
    PF_TFACTOR = 0x2,
    PF_DECLARE_TFACTOR = 0x4,
    PF_DIFFUSE = 0x8,
    PF_COMBINER_NO_DIFFUSE = 0x10,
    PF_EDGE_ADD = 0x20,
    PF_EDGE_REPLACE = 0x40,
    PF_ALPHA_TEST = 0x80,
    PF_LIGHT_MAP = 0x100,
    PF_FOG = 0x200,
    PF_GRAY = 0x400,
    PF_ALPHA_FROM_COLOR = 0x1000,
    PF_NO_ALPHA_MASK = 0x2000,
};

// Vertex flag bits (nVertexFlags); 0x100 << k: TransTexCoord k is used.
enum EVertexFlag : uint32_t {
    VF_DOF = 0x1,
    VF_FOG = 0x2,
    VF_POINT_LIGHT = 0x4,
    VF_VIEW_POS = 0x8,
    VF_EDGE0 = 0x10,
    VF_EDGE1 = 0x20,
    VF_NOISE_DIFFUSE = 0x40,
    VF_NOISE_COORDS = 0x80,
    VF_TRANS_TEXCOORD0 = 0x100,
};

enum { MAX_PIXEL_STAGES = 16 };

// The shader key. Byte-exact (no padding): its bytes are hashed and stored.
struct SPreShaderConfig {
    int32_t nPixelType = 0;
    uint32_t nPixelFlags = 0;
    int32_t nVertexKind = 3;
    int32_t nAutoCoordMode = 0;
    uint32_t nVertexFlags = 0;
    uint32_t nAutoCoordTarget = 0;
    int32_t nProjectiveDivide = 0;
    int32_t nDivideByW = 0;
    SPixelStageProperty Stages[MAX_PIXEL_STAGES];
    int32_t nStageCount = 0;
    int32_t nSpecular = 1;
    int32_t nCompilerWord0 = -1;
    int32_t nCompilerWord1 = -1;
};
static_assert(sizeof(SPreShaderConfig) == 1136, "the shader key is 1136 bytes");
static_assert(offsetof(SPreShaderConfig, nPixelFlags) == 4, "first flags word at byte 4");
static_assert(offsetof(SPreShaderConfig, nVertexFlags) == 16, "second flags word at byte 16");
static_assert(offsetof(SPreShaderConfig, Stages) == 32, "stage records from byte 32");
static_assert(offsetof(SPreShaderConfig, nStageCount) == 1120, "stage count at byte 1120");
static_assert(std::is_trivially_copyable<SPreShaderConfig>::value, "the key is hashed as bytes");

// CRC-32 of the key's 1136 bytes.
uint32_t SPreShaderConfigKey(const SPreShaderConfig& config);
// CRC-32 of the vertex part: the 24 bytes from the vertex kind to the divide-by-w field.
uint32_t SPreShaderConfigVertexKey(const SPreShaderConfig& config);

class SInput;
// Reads one key of the pre-shader configuration file, written in the file's format version:
// fields a version does not carry keep their constructor values.
void SReadPreShaderConfig(SInput& in, SPreShaderConfig& config, uint32_t version);
void SReadPixelStageProperty(SInput& in, SPixelStageProperty& stage, uint32_t version);
