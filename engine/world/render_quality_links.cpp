// The facade's start-up and quality switches reach the quality table and the pre-shader file here.
#include "engine/graphic/graphic_hooks.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/pre_shader_loader.h"

namespace {

SPreShaderConfigList* LoadPreShaders() { return SLoadPreShaderConfigs(); }

void LoadGPUCard(const char* gpuName, bool renderThread, bool allowDownSample, uint32_t width, uint32_t height)
{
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

const SRenderQualityLinks s_Links = {&LoadPreShaders, &SFreePreShaderConfigs, &LoadGPUCard, &SetRenderLevel,
                                     &SetSavePower,   &GetSavePower,          &GetLevel,    &GetMaxLevel};

}  // namespace

const SRenderQualityLinks* SWorldRenderQualityLinks() { return &s_Links; }

const SEngineCapability* SWorldCurrentCapability() { return &SGetEngineCapabilityTable().Current(); }
