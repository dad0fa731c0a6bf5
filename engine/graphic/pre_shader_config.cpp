// The shader key: its hashes and its reader.
#include "engine/graphic/pre_shader_config.h"

#include "base/crc32.h"
#include "file/archive.h"

namespace {

// Hashes the shader key and fills one from a stream. The hashes run over the struct's raw bytes,
// so field order in memory is part of every key. The readers name the fields one by one instead,
// because the file's order differs from the memory order and shifts with the version;
// SReadPreShaderConfig reads the leading words, then passes each stage record and the version to
// SReadPixelStageProperty.
void ReadWord(SInput& in, int32_t& v)
{
    int x = v;
    in >> x;
    v = x;
}

void ReadWord(SInput& in, uint32_t& v)
{
    unsigned int x = v;
    in >> x;
    v = x;
}

}  // namespace

uint32_t SPreShaderConfigKey(const SPreShaderConfig& config)
{
    return SToCrc32(&config, static_cast<int>(sizeof(config)));
}

uint32_t SPreShaderConfigVertexKey(const SPreShaderConfig& config)
{
    // The vertex kind is at byte 8 and the stages start at byte 32, which gives 24 bytes; two keys
    // that differ only in pixel type or pixel flags share this hash.
    return SToCrc32(&config.nVertexKind, static_cast<int>(offsetof(SPreShaderConfig, Stages) -
                                                          offsetof(SPreShaderConfig, nVertexKind)));
}

void SReadPixelStageProperty(SInput& in, SPixelStageProperty& s, uint32_t version)
{
    ReadWord(in, s.nAlphaArg0);
    ReadWord(in, s.nAlphaArg1);
    ReadWord(in, s.nAlphaArg2);
    ReadWord(in, s.nAlphaOp);
    ReadWord(in, s.nCubeMap);
    ReadWord(in, s.nLightMapStage);
    ReadWord(in, s.nBumpStage);
    ReadWord(in, s.nColorArg0);
    ReadWord(in, s.nColorArg1);
    ReadWord(in, s.nColorArg2);
    ReadWord(in, s.nColorOp);
    ReadWord(in, s.nResultTarget);
    ReadWord(in, s.nTexCoordSource);
    ReadWord(in, s.nHasTexture);
    ReadWord(in, s.nReserved);
    ReadWord(in, s.nHasTexMatrix);
    if (version > 4) ReadWord(in, s.nHasAlphaTexture);
}

void SReadPreShaderConfig(SInput& in, SPreShaderConfig& c, uint32_t version)
{
    // This word comes first up to version 2 and after the auto coordinate target from version 3,
    // so one of the two reads runs for any version.
    if (version <= 2) ReadWord(in, c.nProjectiveDivide);
    ReadWord(in, c.nSpecular);
    ReadWord(in, c.nPixelFlags);
    ReadWord(in, c.nPixelType);
    ReadWord(in, c.nStageCount);
    ReadWord(in, c.nAutoCoordMode);
    if (version >= 2) ReadWord(in, c.nVertexFlags);
    ReadWord(in, c.nVertexKind);
    if (version >= 3) {
        ReadWord(in, c.nAutoCoordTarget);
        ReadWord(in, c.nProjectiveDivide);
        ReadWord(in, c.nDivideByW);
    }
    if (version >= 4) {
        ReadWord(in, c.nCompilerWord0);
        ReadWord(in, c.nCompilerWord1);
    }
    // All sixteen records are in the file whatever nStageCount says.
    for (SPixelStageProperty& s : c.Stages) SReadPixelStageProperty(in, s, version);
}
