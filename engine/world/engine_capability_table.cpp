// The quality table: built-in levels, the card file's per-GPU adjustments, the level switch.
#include "engine/world/engine_capability_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/graphic/iadapter.h"
#include "engine/world/shadow_project.h"
#include "file/ini_file.h"

namespace {

// Holds five quality rows in one process-wide table and switches between them. The rows start with
// built-in values, and the card file then adjusts them once the GPU name has been turned into a
// section name. Each key carries one rule per level, so a card can overwrite the better levels
// while the cheaper ones are only pushed further down. Card adjustments edit the rows but notify
// nobody; only the level switch hands a row to the adapter and the shadow projection. Both setters
// return 1 when the caller has to reset its display.
SEngineCapability MakeLevel(uint32_t lighting, uint32_t specular, uint32_t lightMap, uint32_t animLOD,
                            uint32_t startAnimLOD, float lodPower, uint32_t startMip, uint32_t vegetation,
                            uint32_t density, uint32_t cull, uint32_t post, uint32_t maxEffects,
                            uint32_t maxParticles, uint32_t shadowSize)
{
    SEngineCapability c;
    c.m_UseDynamicLighting = lighting;
    c.m_SpecularEnable = specular;
    c.m_LightMapEnable = lightMap;
    c.m_EnableAnimLOD = animLOD;
    c.m_StartAnimLODIndex = startAnimLOD;
    c.m_AnimLODPower = lodPower;
    c.m_StartMipIdx = startMip;
    c.m_RenderVegetation = vegetation;
    c.m_ParticleDensity = density;
    c.m_EffectCullDistance = cull;
    // One argument drives four switches: post render, bloom, motion blur and noise. A card key can
    // still set each of them separately afterwards.
    c.m_UsePostRender = post;
    c.m_UsePostBloom = post;
    c.m_UsePostMotionBlur = post;
    // Depth of field, like the VBO reset, dynamic shadow and down-sampling below, starts at 0 on
    // every level, so only a card key turns it on.
    c.m_UseDOF = 0;
    c.m_UsePostNoiseEffect = post;
    c.m_ResetVBO = 0;
    c.m_MaxEffectCount = maxEffects;
    c.m_MaxParticleCount = maxParticles;
    c.m_ShadowTextureSize = shadowSize;
    c.m_UseDynamicShadow = 0;
    c.m_DownSampleEnable = 0;
    return c;
}

// SET overwrites, AT_LEAST only raises, AT_MOST only lowers, and SKIP leaves the level's value
// alone.
enum EApply { SET, AT_LEAST, AT_MOST, SKIP };

// How one key applies to levels 0..4.
struct SCardKey {
    const char* pKey;
    // Null marks the one float setting, AnimLODPower, which a pointer to a uint32_t member cannot
    // address; the loader handles it in its own branch.
    uint32_t SEngineCapability::*pField;
    EApply Apply[SEngineCapabilityTable::LEVEL_COUNT];
};

const SCardKey kCardKeys[] = {
    {"UseDynamicLighting", &SEngineCapability::m_UseDynamicLighting, {SET, SET, SET, SKIP, SKIP}},
    {"SpecularEnable", &SEngineCapability::m_SpecularEnable, {SET, SET, SKIP, SKIP, SKIP}},
    {"LightMapEnable", &SEngineCapability::m_LightMapEnable, {SET, SET, SET, SKIP, SKIP}},
    {"StartAnimLODIndex", &SEngineCapability::m_StartAnimLODIndex, {SET, SET, SET, AT_LEAST, AT_LEAST}},
    {"AnimLODPower", nullptr, {SET, SET, SET, AT_LEAST, AT_LEAST}},
    {"StartMipIdx", &SEngineCapability::m_StartMipIdx, {SET, SET, SET, AT_LEAST, AT_LEAST}},
    {"RenderVegetation", &SEngineCapability::m_RenderVegetation, {SET, SET, SET, SKIP, SKIP}},
    {"ParticleDensity", &SEngineCapability::m_ParticleDensity, {SET, SET, AT_MOST, SKIP, SKIP}},
    {"EffectCullDistance", &SEngineCapability::m_EffectCullDistance, {SET, SET, AT_MOST, AT_MOST, AT_MOST}},
    {"UsePostRender", &SEngineCapability::m_UsePostRender, {SET, SET, SKIP, SKIP, SKIP}},
    {"DownSampleEnable", &SEngineCapability::m_DownSampleEnable, {SET, SET, SET, SET, SET}},
    {"UsePostBloom", &SEngineCapability::m_UsePostBloom, {SET, SET, SKIP, SKIP, SKIP}},
    {"UsePostMotionBlur", &SEngineCapability::m_UsePostMotionBlur, {SET, SET, SKIP, SKIP, SKIP}},
    {"UseDOF", &SEngineCapability::m_UseDOF, {SET, SET, SKIP, SKIP, SKIP}},
    {"UsePostNoiseEffect", &SEngineCapability::m_UsePostNoiseEffect, {SET, SET, SKIP, SKIP, SKIP}},
    {"ResetVBO", &SEngineCapability::m_ResetVBO, {SKIP, SET, SET, SET, SET}},
    // Off at every built-in level; a card may switch the dynamic shadow on at the two best.
    {"UseDynamicShadow", &SEngineCapability::m_UseDynamicShadow, {SET, SET, SKIP, SKIP, SKIP}},
};

// Applies one value by its rule. With EffectCullDistance 100, levels 0 and 1 are set to 100,
// levels 2 and 3 drop from 150 and 120 to 100, and level 4 keeps its lower 50.
template <typename T>
void ApplyValue(T& field, T value, EApply apply)
{
    if (apply == SET || (apply == AT_LEAST && field < value) || (apply == AT_MOST && field > value)) field = value;
}

}  // namespace

// MakeLevel takes its arguments by position, so a new column must be added to all five rows in the
// same place. Level 1 is active at the start, not the best level 0.
SEngineCapabilityTable::SEngineCapabilityTable()
    : m_Levels{
          MakeLevel(1, 1, 1, 0, 0, 1.0f, 0, 1, 100, 200, 1, 10000, 200000, 1024),
          MakeLevel(1, 1, 1, 1, 0, 1.0f, 0, 1, 100, 200, 1, 1000, 20000, 512),
          MakeLevel(1, 0, 1, 1, 0, 3.0f, 0, 1, 50, 150, 0, 600, 6000, 256),
          MakeLevel(0, 0, 0, 1, 1, 3.0f, 1, 0, 20, 120, 0, 400, 3000, 256),
          MakeLevel(0, 0, 0, 1, 1, 5.0f, 2, 0, 10, 50, 0, 200, 1000, 256),
      },
      m_CurLevel(1),
      m_SavePowerRender(0),
      m_MaxRenderLevel(1)
{
}

SEngineCapabilityTable& SGetEngineCapabilityTable()
{
    static SEngineCapabilityTable s_Table;
    return s_Table;
}

void SGPUCardSection(const char* gpuName, char* out, uint32_t size)
{
    if (!out || size == 0) return;
    uint32_t n = 0;
    // Stops one short of size so the terminator fits, and skips only the space character: "Card X
    // 10" becomes "cardx10". A null name gives an empty string.
    for (const char* p = gpuName; p && *p && n < 255 && n + 1 < size; ++p)
        if (*p != ' ') out[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    out[n] = '\0';
}

void SLoadGPUCardInfo(SEngineCapabilityTable& table, const char* gpuName, const SGPUCardContext& context)
{
    // 255 characters plus the terminator, the longest section name the helper produces.
    char section[256];
    SGPUCardSection(gpuName, section, sizeof(section));
    if (section[0] == '\0') return;
    SIniFile ini;
    if (!context.pPath || !ini.Load(context.pPath)) return;
    SGraphicLogLine() << "RenderName: " << section;

    char text[64];
    if (ini.GetStr(section, "MaxRenderLevel", nullptr, text, sizeof(text))) {
        static const char* const kNames[] = {"High", "Normal", "Low", "Lowest"};
        // The match is exact, including case, and gives 1 for High up to 4 for Lowest. Other text
        // leaves the best level as it was.
        for (uint32_t i = 0; i < 4; ++i)
            if (std::strcmp(text, kNames[i]) == 0) table.m_MaxRenderLevel = i + 1;
    }
    for (const SCardKey& key : kCardKeys) {
        // Without permission from the context the key is not even read, so every level keeps its
        // down-sampling value.
        if (key.pField == &SEngineCapability::m_DownSampleEnable && !context.bAllowDownSample) continue;
        if (!key.pField) {
            float value = 0.0f;
            if (!ini.GetFloat(section, key.pKey, 0.0f, value)) continue;
            for (uint32_t l = 0; l < SEngineCapabilityTable::LEVEL_COUNT; ++l)
                ApplyValue(table.m_Levels[l].m_AnimLODPower, value, key.Apply[l]);
            continue;
        }
        int value = 0;
        // An absent key skips the whole row, so the default of 0 never reaches the levels.
        if (!ini.GetInt(section, key.pKey, 0, value)) continue;
        for (uint32_t l = 0; l < SEngineCapabilityTable::LEVEL_COUNT; ++l)
            ApplyValue(table.m_Levels[l].*key.pField, static_cast<uint32_t>(value), key.Apply[l]);
    }

    // With a render thread the best level moves one step up, 3 to 2 or 2 to 1, unless the section
    // has this key; its text does not matter.
    if (!ini.GetStr(section, "ThreadNotCaseRenderLevel", nullptr, text, sizeof(text)) && context.bRenderThread &&
        (table.m_MaxRenderLevel == 2 || table.m_MaxRenderLevel == 3))
        --table.m_MaxRenderLevel;
    int pixels = 0;
    if (ini.GetInt(section, "RenderLevelS", 0, pixels) && pixels != 0) {
        // Widened before multiplying so that large displays cannot overflow 32 bits.
        const uint64_t display = static_cast<uint64_t>(context.nDisplayWidth) * context.nDisplayHeight;
        // Runs after the render thread step and works on its result. With RenderLevelS 1000000, a
        // 1920 x 1080 display has 2073600 pixels, so a best level of 1 becomes 2; levels 3 and 4
        // stay.
        if (display > static_cast<uint32_t>(pixels) && table.m_MaxRenderLevel <= 2) ++table.m_MaxRenderLevel;
    }
}

int32_t SSetRenderLevel(SEngineCapabilityTable& table, uint32_t level, int force, IAdapter* adapter)
{
    // Clamped before the comparison, so asking for 9 while level 4 is active counts as no change.
    if (level >= SEngineCapabilityTable::LEVEL_COUNT) level = SEngineCapabilityTable::LEVEL_COUNT - 1;
    if (level == table.m_CurLevel && force == 0) return 0;
    // Read before m_CurLevel moves, because Current() follows it. Between built-in levels 1 and 2
    // bloom goes from 1 to 0 and the result is 1; between 0 and 1 it is 0.
    const uint32_t bloomBefore = table.Current().m_UsePostBloom;
    table.m_CurLevel = level;
    const SEngineCapability& row = table.m_Levels[level];
    if (adapter) adapter->SetEngineCapability(&row);
    if (SShadowProject* shadow = SGetShadowProject()) shadow->SetTextureSize(row.m_ShadowTextureSize);
    return row.m_UsePostBloom != bloomBefore ? 1 : 0;
}

int32_t SSetSavePowerRender(SEngineCapabilityTable& table, uint32_t on)
{
    // Any non-zero value becomes 1, so passing 5 while the flag is already 1 reports no change.
    on = on ? 1u : 0u;
    if (on == table.m_SavePowerRender) return 0;
    table.m_SavePowerRender = on;
    return 1;
}
