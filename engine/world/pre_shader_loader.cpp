// The pre-shader file: version, magic "ZNVN", count, then the records in the version's layout.
#include "engine/world/pre_shader_loader.h"

#include <cstring>
#include <new>

#include "engine/core/graphic_log.h"
#include "engine/graphic/pre_shader_config.h"
#include "file/archive.h"

namespace {

enum {
    LEGACY_BLOCK = 1052,
    LEGACY_STAGE_WORDS = 16,
};

uint32_t Word(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

int32_t Signed(uint32_t v)
{
    int32_t s;
    std::memcpy(&s, &v, sizeof(s));
    return s;
}

// Bytes of one record as versions 2 and later write it.
uint32_t RecordBytes(uint32_t version)
{
    uint32_t words = 7;                 // T1 H1 H0 T0 H3 H2, and H6 up to version 2
    if (version >= 2) words += 1;       // H4
    if (version >= 3) words += 3 - 1;   // H5 H6 H7 replace the leading H6
    if (version >= 4) words += 2;       // T2 T3
    words += MAX_PIXEL_STAGES * (version >= 5 ? 17 : 16);
    return words * 4;
}

// Versions 0 and 1: a dropped word, then a raw block cut short by the end of the file.
void ReadLegacyRecord(SGMemArchive& in, SPreShaderConfig& c)
{
    unsigned int dropped = 0;
    in >> dropped;
    unsigned char block[LEGACY_BLOCK];
    PutWord(block + 0, static_cast<uint32_t>(c.nPixelType));
    PutWord(block + 4, c.nPixelFlags);
    PutWord(block + 8, 3);
    PutWord(block + 12, 0);
    static const uint32_t kOldStage[LEGACY_STAGE_WORDS] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0};
    for (int s = 0; s < MAX_PIXEL_STAGES; ++s)
        for (int w = 0; w < LEGACY_STAGE_WORDS; ++w) PutWord(block + 16 + (s * LEGACY_STAGE_WORDS + w) * 4, kOldStage[w]);
    PutWord(block + 1040, static_cast<uint32_t>(c.nStageCount));
    PutWord(block + 1044, static_cast<uint32_t>(c.nProjectiveDivide));
    PutWord(block + 1048, static_cast<uint32_t>(c.nSpecular));
    in.Read(reinterpret_cast<char*>(block), LEGACY_BLOCK);

    c.nPixelType = Signed(Word(block + 0));
    c.nPixelFlags = Word(block + 4);
    c.nVertexKind = Signed(Word(block + 8));
    c.nAutoCoordMode = Signed(Word(block + 12));
    for (int s = 0; s < MAX_PIXEL_STAGES; ++s) {
        const unsigned char* o = block + 16 + s * LEGACY_STAGE_WORDS * 4;
        SPixelStageProperty& p = c.Stages[s];
        // Old words O0..O15 fill P0, P1, P3..P16; P2 keeps its default.
        int32_t* const targets[LEGACY_STAGE_WORDS] = {
            &p.nHasTexture, &p.nCubeMap,   &p.nReserved,   &p.nColorOp,       &p.nAlphaOp,    &p.nColorArg0,
            &p.nColorArg1,  &p.nColorArg2, &p.nResultTarget, &p.nAlphaArg0,  &p.nAlphaArg1,  &p.nAlphaArg2,
            &p.nHasTexMatrix, &p.nTexCoordSource, &p.nBumpStage, &p.nLightMapStage};
        for (int w = 0; w < LEGACY_STAGE_WORDS; ++w) *targets[w] = Signed(Word(o + w * 4));
    }
    c.nStageCount = Signed(Word(block + 1040));
    c.nProjectiveDivide = Signed(Word(block + 1044));
    c.nSpecular = Signed(Word(block + 1048));
}

SPreShaderConfigList* EmptyList() { return new SPreShaderConfigList{nullptr, 0}; }

SPreShaderConfigList* ReadList(SGMemArchive& in)
{
    unsigned int version = 0;
    char magic[4] = {};
    in >> version;
    in.Read(magic, sizeof(magic));
    in.SetVersion(static_cast<int>(version));
    if (std::memcmp(magic, "ZNVN", 4) != 0) return EmptyList();
    unsigned int count = 0;
    in >> count;
    if (count == 0) return EmptyList();

    const uint64_t left = in.Size() - in.Tell();
    // A legacy record is its dropped word and the block; only the last one may be cut short.
    const uint64_t least = version >= 2 ? static_cast<uint64_t>(count) * RecordBytes(version)
                                        : (count - 1ull) * (4 + LEGACY_BLOCK) + 4;
    if (least > left) {
        SGraphicLogLine() << "Warning PreShaderConfig: " << static_cast<uint32_t>(count) << " records in "
                          << static_cast<uint32_t>(left) << " bytes";
        return EmptyList();
    }
    SPreShaderConfig* records = new (std::nothrow) SPreShaderConfig[count];
    if (!records) return EmptyList();
    for (unsigned int i = 0; i < count; ++i) {
        if (version >= 2)
            SReadPreShaderConfig(in, records[i], version);
        else
            ReadLegacyRecord(in, records[i]);
    }
    return new SPreShaderConfigList{records, count};
}

}  // namespace

SPreShaderConfigList* SLoadPreShaderConfigs(const char* path)
{
    SGMemArchive in;
    if (!path || !in.Open(path)) return EmptyList();
    return ReadList(in);
}

SPreShaderConfigList* SLoadPreShaderConfigs(const char* data, uint32_t size)
{
    if (!data) return EmptyList();
    SGMemArchive in(data, size);
    return ReadList(in);
}

void SFreePreShaderConfigs(SPreShaderConfigList* list)
{
    if (!list) return;
    delete[] list->pConfigs;
    delete list;
}
