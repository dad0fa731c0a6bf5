// The facade's start-up and quality switches reach the quality table and the pre-shader file here.
#include <algorithm>
#include <iterator>

#include "engine/graphic/graphic_hooks.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/pre_shader_loader.h"

namespace {

SPreShaderConfigList* LoadPreShaders() { return SLoadPreShaderConfigs(); }

// The levels and the best level as they were before the running engine's card adjusted them.
struct SBeforeCard {
    bool bHeld = false;
    SEngineCapability Levels[SEngineCapabilityTable::LEVEL_COUNT];
    uint32_t nMaxLevel = 0;
};
SBeforeCard s_BeforeCard;

void ForgetGPUCard()
{
    if (!s_BeforeCard.bHeld) return;
    SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    std::copy(std::begin(s_BeforeCard.Levels), std::end(s_BeforeCard.Levels), std::begin(table.m_Levels));
    table.m_MaxRenderLevel = s_BeforeCard.nMaxLevel;
    s_BeforeCard.bHeld = false;
}

void LoadGPUCard(const char* gpuName, bool renderThread, bool allowDownSample, uint32_t width, uint32_t height)
{
    // A start whose engine never ended reads its card over the levels found before that one.
    ForgetGPUCard();
    const SEngineCapabilityTable& table = SGetEngineCapabilityTable();
    std::copy(std::begin(table.m_Levels), std::end(table.m_Levels), std::begin(s_BeforeCard.Levels));
    s_BeforeCard.nMaxLevel = table.m_MaxRenderLevel;
    s_BeforeCard.bHeld = true;
    SGPUCardContext context;
    context.bRenderThread = renderThread;
    context.bAllowDownSample = allowDownSample;
    context.nDisplayWidth = width;
    context.nDisplayHeight = height;
    SLoadGPUCardInfo(SGetEngineCapabilityTable(), gpuName, context);
}

int32_t SetRenderLevel(uint32_t level, int force, IAdapter* adapter)
{
    return SSetRenderLevel(SGetEngineCapabilityTable(), level, force, adapter);
}

int32_t SetSavePower(uint32_t on) { return SSetSavePowerRender(SGetEngineCapabilityTable(), on); }
uint32_t GetSavePower() { return SGetEngineCapabilityTable().m_SavePowerRender; }
uint32_t GetLevel() { return SGetEngineCapabilityTable().m_CurLevel; }
uint32_t GetMaxLevel() { return SGetEngineCapabilityTable().m_MaxRenderLevel; }

const SRenderQualityLinks s_Links = {&LoadPreShaders, &SFreePreShaderConfigs, &LoadGPUCard, &ForgetGPUCard,
                                     &SetRenderLevel, &SetSavePower,          &GetSavePower, &GetLevel,
                                     &GetMaxLevel};

}  // namespace

const SRenderQualityLinks* SWorldRenderQualityLinks() { return &s_Links; }

const SEngineCapability* SWorldCurrentCapability() { return &SGetEngineCapabilityTable().Current(); }
