// Quality levels: built-in table, the card file's per-GPU adjustments and the level switch.
#include <gtest/gtest.h>

#include <string>

#include "engine/world/engine_capability_table.h"
#include "tests/support/temp_dir.h"

namespace {

// Each Load applies its keys to the same m_Table, so several loads in one test build on each
// other. A test that needs the built-in values again must assign a new table first.
class GPUCardTest : public ::testing::Test {
protected:
    // Writes the card file with one section and loads it for gpu.
    void Load(const std::string& gpu, const std::string& section, const std::string& keys)
    {
        znvtest::WriteFile(m_Path, "[" + section + "]\r\n" + keys);
        // The context only borrows the string's buffer, so m_Path must stay unchanged while the
        // context is in use.
        m_Context.pPath = m_Path.c_str();
        SLoadGPUCardInfo(m_Table, gpu.c_str(), m_Context);
    }

    znvtest::TempDir m_Dir;
    // Initialised from m_Dir, which must therefore be declared before it.
    std::string m_Path = m_Dir / "gpucardinfo.cfg";
    SGPUCardContext m_Context;
    SEngineCapabilityTable m_Table;
};

TEST(EngineCapabilityTable, BuiltInLevelsAndFreshRecord)
{
    SEngineCapabilityTable t;
    EXPECT_EQ(t.m_CurLevel, 1u);
    EXPECT_EQ(t.m_MaxRenderLevel, 1u);
    EXPECT_EQ(t.m_SavePowerRender, 0u);
    // Index 0 is the richest level and index 4 the poorest.
    const uint32_t cull[5] = {200, 200, 150, 120, 50};
    const uint32_t specular[5] = {1, 1, 0, 0, 0};
    const uint32_t shadow[5] = {1024, 512, 256, 256, 256};
    const float power[5] = {1.0f, 1.0f, 3.0f, 3.0f, 5.0f};
    for (int l = 0; l < 5; ++l) {
        EXPECT_EQ(t.m_Levels[l].m_EffectCullDistance, cull[l]) << l;
        EXPECT_EQ(t.m_Levels[l].m_SpecularEnable, specular[l]) << l;
        EXPECT_EQ(t.m_Levels[l].m_ShadowTextureSize, shadow[l]) << l;
        EXPECT_FLOAT_EQ(t.m_Levels[l].m_AnimLODPower, power[l]) << l;
        EXPECT_EQ(t.m_Levels[l].m_EnableAnimLOD, l == 0 ? 0u : 1u) << l;
    }
    // A record on its own does not carry the values of any built-in level: its cull distance is
    // 30, while the table's lowest is 50.
    SEngineCapability fresh;
    EXPECT_EQ(fresh.m_EffectCullDistance, 30u);
    EXPECT_EQ(fresh.m_UseDOF, 0u);
    EXPECT_EQ(fresh.m_UsePostBloom, 1u);
    EXPECT_EQ(fresh.m_MaxParticleCount, 2000000u);
}

TEST(EngineCapabilityTable, SectionNameDropsBlanksAndLowersCase)
{
    const struct {
        const char* gpu;
        const char* section;
    } cases[] = {
        {"PowerVR SGX 535_IOS", "powervrsgx535_ios"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)_IOS", "llvmpipe(llvm15.0.6,256bits)_ios"},
        {"default", "default"},
        {"   ", ""},
        {nullptr, ""},
    };
    // Only blanks and letter case change; brackets, commas, dots and underscores stay. A blank or
    // null name gives an empty section name.
    for (const auto& c : cases) {
        char out[256];
        SGPUCardSection(c.gpu, out, sizeof(out));
        EXPECT_STREQ(out, c.section);
    }
    // The buffer would hold 399 characters and the terminator, yet the name is cut at 255, so the
    // limit does not come from the buffer size given here.
    const std::string longName(400, 'A');
    char out[400];
    SGPUCardSection(longName.c_str(), out, sizeof(out));
    EXPECT_EQ(std::string(out), std::string(255, 'a'));
}

TEST_F(GPUCardTest, EffectCullDistanceSetsTheBestLevelsAndCapsTheRest)
{
    Load("PowerVR SGX 535_IOS", "powervrsgx535_ios", "EffectCullDistance=100\r\n");
    // Levels 0 to 3 come down from 200, 200, 150 and 120, while level 4 keeps its 50 because the
    // cap never raises a value.
    const uint32_t want[5] = {100, 100, 100, 100, 50};
    for (int l = 0; l < 5; ++l) EXPECT_EQ(m_Table.m_Levels[l].m_EffectCullDistance, want[l]) << l;
}

TEST_F(GPUCardTest, KeysApplyPerLevelBySetAtLeastAndAtMost)
{
    Load("Card", "card",
         "LightMapEnable=0\r\nStartMipIdx=3\r\nAnimLODPower=4.5\r\nParticleDensity=30\r\nResetVBO=1\r\n"
         "DownSampleEnable=1\r\n");
    for (int l = 0; l < 5; ++l) {
        EXPECT_EQ(m_Table.m_Levels[l].m_LightMapEnable, 0u) << l;
        EXPECT_EQ(m_Table.m_Levels[l].m_StartMipIdx, 3u) << l;
        // AnimLODPower acts as a lower bound here: 1, 1, 3 and 3 rise to 4.5, and the last level
        // keeps its 5.
        EXPECT_FLOAT_EQ(m_Table.m_Levels[l].m_AnimLODPower, l < 4 ? 4.5f : 5.0f) << l;
        // The key leaves level 0 at 0 and reaches only the levels below it.
        EXPECT_EQ(m_Table.m_Levels[l].m_ResetVBO, l == 0 ? 0u : 1u) << l;
        // Down-sampling is read only when the facade allows it.
        EXPECT_EQ(m_Table.m_Levels[l].m_DownSampleEnable, 0u) << l;
    }
    // A density of 30 is an upper bound for the last two levels, which stay at 20 and 10.
    const uint32_t density[5] = {30, 30, 30, 20, 10};
    for (int l = 0; l < 5; ++l) EXPECT_EQ(m_Table.m_Levels[l].m_ParticleDensity, density[l]) << l;

    m_Context.bAllowDownSample = true;
    Load("Card", "card", "DownSampleEnable=1\r\n");
    for (int l = 0; l < 5; ++l) EXPECT_EQ(m_Table.m_Levels[l].m_DownSampleEnable, 1u) << l;
}

TEST_F(GPUCardTest, DynamicShadowIsOffUntilACardSwitchesItOnForTheBestLevels)
{
    for (const SEngineCapability& level : m_Table.m_Levels) EXPECT_EQ(level.m_UseDynamicShadow, 0u);
    Load("Card", "card", "UseDynamicShadow=1\r\n");
    // Only levels 0 and 1 take the switch; the other three stay off even though the card asks for
    // it.
    for (int l = 0; l < 5; ++l) EXPECT_EQ(m_Table.m_Levels[l].m_UseDynamicShadow, l < 2 ? 1u : 0u) << l;
}

TEST_F(GPUCardTest, OnlyTheCardsOwnSectionIsRead)
{
    // The GPU name becomes the section "othergpu", which this file lacks, so neither key may have
    // an effect.
    Load("Other GPU", "card", "EffectCullDistance=100\r\nMaxRenderLevel=Lowest\r\n");
    EXPECT_EQ(m_Table.m_Levels[0].m_EffectCullDistance, 200u);
    EXPECT_EQ(m_Table.m_MaxRenderLevel, 1u);

    SEngineCapabilityTable untouched;
    // A named string keeps the path alive for both loads below, since the context stores only the
    // pointer.
    const std::string missing = m_Dir / "missing.cfg";
    m_Context.pPath = missing.c_str();
    SLoadGPUCardInfo(untouched, "Card", m_Context);
    EXPECT_EQ(untouched.m_Levels[0].m_EffectCullDistance, 200u);
    // Nothing is checked afterwards: the call with a null GPU name only has to return.
    SLoadGPUCardInfo(untouched, nullptr, m_Context);
}

TEST_F(GPUCardTest, BestLevelFromNameRenderThreadAndPixelCount)
{
    // Low is level 3, and a render thread improves it to 2 unless ThreadNotCaseRenderLevel=0;
    // Lowest stays 4. Names are case-sensitive, so "low" leaves 1. RenderLevelS is a pixel limit:
    // 2048 * 1536 = 3145728 exceeds 1000000 and moves High from 1 to 2, while 960 * 640 = 614400
    // does not. Low is not moved by it, and a limit of 0 switches the check off.
    const struct {
        const char* keys;
        bool renderThread;
        uint32_t width, height;
        uint32_t maxLevel;
    } cases[] = {
        {"MaxRenderLevel=Low\r\n", false, 960, 640, 3},
        {"MaxRenderLevel=Low\r\n", true, 960, 640, 2},
        {"MaxRenderLevel=Low\r\nThreadNotCaseRenderLevel=0\r\n", true, 960, 640, 3},
        {"MaxRenderLevel=Lowest\r\n", true, 960, 640, 4},
        {"MaxRenderLevel=low\r\n", false, 960, 640, 1},
        {"MaxRenderLevel=High\r\nRenderLevelS=1000000\r\n", false, 2048, 1536, 2},
        {"MaxRenderLevel=High\r\nRenderLevelS=1000000\r\n", false, 960, 640, 1},
        {"MaxRenderLevel=Low\r\nRenderLevelS=1000000\r\n", false, 2048, 1536, 3},
        {"MaxRenderLevel=High\r\nRenderLevelS=0\r\n", false, 2048, 1536, 1},
    };
    for (const auto& c : cases) {
        // Without a new table, the level set by one case would be the starting point of the next.
        m_Table = SEngineCapabilityTable();
        m_Context.bRenderThread = c.renderThread;
        m_Context.nDisplayWidth = c.width;
        m_Context.nDisplayHeight = c.height;
        Load("Card", "card", c.keys);
        EXPECT_EQ(m_Table.m_MaxRenderLevel, c.maxLevel) << c.keys << c.renderThread << c.width;
    }
}

TEST(EngineCapabilityTable, LevelSwitchForceClampAndBloomReset)
{
    SEngineCapabilityTable t;
    EXPECT_EQ(SSetRenderLevel(t, 1, 0), 0);
    EXPECT_EQ(SSetRenderLevel(t, 0, 0), 0);  // bloom on at 0 and 1
    EXPECT_EQ(t.m_CurLevel, 0u);
    EXPECT_EQ(SSetRenderLevel(t, 2, 0), 1);  // bloom off: the display resets
    // Level 9 is clamped to 4. Neither 2 nor 4 uses bloom, so no display reset is reported.
    EXPECT_EQ(SSetRenderLevel(t, 9, 0), 0);
    EXPECT_EQ(t.m_CurLevel, 4u);
    // Comparing addresses shows that Current() refers to the table's own entry, so a change to the
    // level is seen through it.
    EXPECT_EQ(&t.Current(), &t.m_Levels[4]);
    EXPECT_EQ(SSetRenderLevel(t, 4, 1), 0);
    EXPECT_EQ(t.m_CurLevel, 4u);

    // The result tells whether the value changed, so repeating the same value returns 0.
    EXPECT_EQ(SSetSavePowerRender(t, 1), 1);
    EXPECT_EQ(SSetSavePowerRender(t, 1), 0);
    EXPECT_EQ(t.m_SavePowerRender, 1u);
    EXPECT_EQ(SSetSavePowerRender(t, 0), 1);
}

}  // namespace
