// Pre-shader file: records per version, the legacy block, bad headers and counts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/graphic/pre_shader_config.h"
#include "engine/world/pre_shader_loader.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_limit.h"

namespace {

using znvtest::Le32;

// Builds pre-shader files in memory and checks what the loader makes of them. PreShaderHeader
// gives the 12 leading bytes (version, four magic bytes, count) and PreShaderRecord the numbered
// words behind them, so an expected field value also tells its position in the file. The bytes
// pass through ListHolder, which loads when constructed and frees when destroyed; the last test
// writes a real file and calls the loader without arguments. Some tests follow the record layout
// from version to version, others demand an empty list when the body cannot satisfy the header.
std::string PreShaderHeader(uint32_t version, uint32_t count, const char* magic = "ZNVN")
{
    return Le32(version) + std::string(magic, 4) + Le32(count);
}

// One record of a version-2+ file; word values count up from `first` in file order.
std::string PreShaderRecord(uint32_t version, uint32_t first)
{
    // Head words, then 16 stages. Version 2 gives 8 + 16 * 16 = 264 words, version 3 gives 266,
    // version 4 gives 268 and version 5 gives 12 + 16 * 17 = 284. The values expected in the tests
    // follow from these sizes.
    uint32_t words = 7 + (version >= 2 ? 1 : 0) + (version >= 3 ? 2 : 0) + (version >= 4 ? 2 : 0) +
                     16 * (version >= 5 ? 17 : 16);
    std::string out;
    for (uint32_t i = 0; i < words; ++i) out += Le32(first + i);
    return out;
}

// Owns one loaded list for the length of a scope. Keep it a plain local: a copy would hold the
// same pointer, and both destructors would free it.
struct ListHolder {
    explicit ListHolder(const std::string& bytes)
        : list(SLoadPreShaderConfigs(bytes.data(), static_cast<uint32_t>(bytes.size())))
    {
    }
    ~ListHolder() { SFreePreShaderConfigs(list); }
    SPreShaderConfigList* list;
};

TEST(PreShaderLoader, Version2StartsWithH6AndLeavesLaterFieldsAtDefaults)
{
    // The eight head words take 100 to 107, so stage 0 holds 108 to 123 and stage 1 starts at 124.
    ListHolder h(PreShaderHeader(2, 1) + PreShaderRecord(2, 100));
    ASSERT_NE(h.list, nullptr);
    ASSERT_EQ(h.list->nCount, 1u);
    const SPreShaderConfig& c = h.list->pConfigs[0];
    EXPECT_EQ(c.nProjectiveDivide, 100);  // H6
    EXPECT_EQ(c.nSpecular, 101);          // T1
    EXPECT_EQ(c.nPixelFlags, 102u);       // H1
    EXPECT_EQ(c.nPixelType, 103);         // H0
    EXPECT_EQ(c.nStageCount, 104);        // T0
    EXPECT_EQ(c.nAutoCoordMode, 105);     // H3
    EXPECT_EQ(c.nVertexFlags, 106u);      // H4
    EXPECT_EQ(c.nVertexKind, 107);        // H2
    EXPECT_EQ(c.Stages[0].nAlphaArg0, 108);  // P10 first
    EXPECT_EQ(c.Stages[0].nHasTexMatrix, 123);  // P13 last
    EXPECT_EQ(c.Stages[1].nAlphaArg0, 124);
    const SPreShaderConfig defaults;
    EXPECT_EQ(c.nAutoCoordTarget, defaults.nAutoCoordTarget);  // H5
    EXPECT_EQ(c.nDivideByW, defaults.nDivideByW);              // H7
    EXPECT_EQ(c.nCompilerWord0, -1);                           // T2
    EXPECT_EQ(c.nCompilerWord1, -1);                           // T3
    for (const SPixelStageProperty& s : c.Stages) EXPECT_EQ(s.nHasAlphaTexture, 0);  // P2
}

TEST(PreShaderLoader, Version5CarriesEveryField)
{
    // The second record is numbered from 1000, so a wrong step between records shows at once.
    // Twelve head words put stage 0 at 1012 and its 17th word at 1028.
    ListHolder h(PreShaderHeader(5, 2) + PreShaderRecord(5, 1) + PreShaderRecord(5, 1000));
    ASSERT_EQ(h.list->nCount, 2u);
    const SPreShaderConfig& c = h.list->pConfigs[1];
    EXPECT_EQ(c.nSpecular, 1000);                // T1 first from version 3 on
    EXPECT_EQ(c.nVertexFlags, 1005u);            // H4
    EXPECT_EQ(c.nVertexKind, 1006);              // H2
    EXPECT_EQ(c.nAutoCoordTarget, 1007);         // H5
    EXPECT_EQ(c.nProjectiveDivide, 1008);        // H6 after H5
    EXPECT_EQ(c.nDivideByW, 1009);               // H7
    EXPECT_EQ(c.nCompilerWord0, 1010);           // T2
    EXPECT_EQ(c.nCompilerWord1, 1011);           // T3
    EXPECT_EQ(c.Stages[0].nHasAlphaTexture, 1028);  // P2 ends each stage
    EXPECT_EQ(c.Stages[15].nHasAlphaTexture, 1012 + 16 * 17 - 1);
}

TEST(PreShaderLoader, EqualRecordsGiveOneKey)
{
    ListHolder h(PreShaderHeader(4, 3) + PreShaderRecord(4, 7) + PreShaderRecord(4, 7) + PreShaderRecord(4, 9));
    ASSERT_EQ(h.list->nCount, 3u);
    std::map<uint32_t, int> keys;
    for (uint32_t i = 0; i < h.list->nCount; ++i) ++keys[SPreShaderConfigKey(h.list->pConfigs[i])];
    EXPECT_EQ(keys.size(), 2u);
}

TEST(PreShaderLoader, LegacyBlockMapsOldStagesAndKeepsDefaultsWhereShort)
{
    // No expected field takes up 0xDEAD, the word in front of the block. The data stops after
    // stage 0, at 84 of a possible 1056 bytes, so stage 1 must keep its defaults.
    std::string block = Le32(0xDEAD) + Le32(5) + Le32(0x201) + Le32(4) + Le32(6);
    for (uint32_t w = 0; w < 16; ++w) block += Le32(50 + w);  // stage 0: O0..O15
    ListHolder h(PreShaderHeader(1, 1) + block);
    ASSERT_EQ(h.list->nCount, 1u);
    const SPreShaderConfig& c = h.list->pConfigs[0];
    EXPECT_EQ(c.nPixelType, 5);
    EXPECT_EQ(c.nPixelFlags, 0x201u);
    EXPECT_EQ(c.nVertexKind, 4);
    EXPECT_EQ(c.nAutoCoordMode, 6);
    const SPixelStageProperty& s = c.Stages[0];
    EXPECT_EQ(s.nHasTexture, 50);
    EXPECT_EQ(s.nCubeMap, 51);
    EXPECT_EQ(s.nHasAlphaTexture, 0);  // P2 not in the old layout
    EXPECT_EQ(s.nReserved, 52);
    EXPECT_EQ(s.nColorOp, 53);
    EXPECT_EQ(s.nLightMapStage, 65);
    const SPixelStageProperty fresh;
    EXPECT_EQ(c.Stages[1].nColorOp, fresh.nColorOp);
    EXPECT_EQ(c.Stages[1].nAlphaArg2, fresh.nAlphaArg2);
    EXPECT_EQ(c.nSpecular, 1);
    EXPECT_EQ(c.nStageCount, 0);
    EXPECT_EQ(c.nCompilerWord0, -1);
}

TEST(PreShaderLoader, BadHeadersAndCountsGiveAnEmptyList)
{
    // The wrong magic comes with a complete record, so nothing else can cause the refusal.
    // 0x40000000 times any record size divisible by four is 0 in 32 bits, so a size check without
    // wider arithmetic would let that count pass.
    const std::string cases[] = {
        PreShaderHeader(5, 1, "ZNVX") + PreShaderRecord(5, 1),
        PreShaderHeader(5, 0),
        PreShaderHeader(5, 2) + PreShaderRecord(5, 1),           // one record short
        PreShaderHeader(3, 0xFFFFFFFFu) + PreShaderRecord(3, 1),  // count the file cannot hold
        PreShaderHeader(0, 0x40000000u) + Le32(0),
        std::string("\x05\x00", 2),
        std::string(),
    };
    for (const std::string& bytes : cases) {
        ListHolder h(bytes);
        ASSERT_NE(h.list, nullptr);
        EXPECT_EQ(h.list->nCount, 0u);
        EXPECT_EQ(h.list->pConfigs, nullptr);
    }
    SFreePreShaderConfigs(nullptr);
}

// Legacy records take 1136 bytes in memory for at most 1056 in the file (the last may be short).
TEST(PreShaderLoader, LegacyCountIsBoundedByWholeRecords)
{
    // Only the last record may be short, and it still needs its leading word: n records take at
    // least (n - 1) * 1056 + 4 bytes. For two records 1060 bytes are enough, while 1059 refuse the
    // whole file.
    constexpr uint32_t kRecord = 4 + 1052;
    const struct {
        uint32_t count;
        std::string body;
        uint32_t loaded;
    } cases[] = {
        {2, std::string(kRecord + 4, '\0'), 2},
        {2, std::string(kRecord + 3, '\0'), 0},
        {3, std::string(2 * kRecord + 100, '\0'), 3},
        {1u << 18, std::string(1u << 20, '\0'), 0},  // 298 MB of records from a 1 MiB file
        {0xFFFFFFFFu, std::string(1u << 20, '\0'), 0},
    };
    for (const auto& c : cases) {
        const std::string bytes = PreShaderHeader(0, c.count) + c.body;
        // The count has to be refused before memory is requested for it; a 1 MiB body can hold at
        // most 993 records, the last one short.
        EXPECT_TRUE(znvtest::UnderMemoryLimit(16u << 20, [&bytes, &c] {
            ListHolder h(bytes);
            return h.list->nCount == c.loaded;
        })) << c.count;
    }
}

TEST(PreShaderLoader, ReadsTheSettingsFileUnderTheDataRoot)
{
    znvtest::EngineDataRoot root;
    SPreShaderConfigList* missing = SLoadPreShaderConfigs();
    EXPECT_EQ(missing->nCount, 0u);
    SFreePreShaderConfigs(missing);

    znvtest::WriteFile(root / "settings/graphic/preshadercfg.sh", PreShaderHeader(5, 1) + PreShaderRecord(5, 40));
    // The earlier miss must not be remembered: this call has to find the file just written.
    SPreShaderConfigList* list = SLoadPreShaderConfigs();
    ASSERT_EQ(list->nCount, 1u);
    EXPECT_EQ(list->pConfigs[0].nSpecular, 40);
    SFreePreShaderConfigs(list);
}

}  // namespace
