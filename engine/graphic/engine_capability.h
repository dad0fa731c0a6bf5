// SEngineCapability: one render-quality level. The quality table holds five; the renderer keeps a
// copy of the active one.
#pragma once

#include <cstdint>
#include <type_traits>

struct SEngineCapability {
    uint32_t m_UseDynamicLighting = 1;
    uint32_t m_SpecularEnable = 1;  // copied into the shader key at every state transfer
    uint32_t m_LightMapEnable = 1;
    uint32_t m_EnableAnimLOD = 1;
    uint32_t m_StartAnimLODIndex = 0;
    float m_AnimLODPower = 1.0f;
    uint32_t m_StartMipIdx = 0;  // top mip levels skipped at upload
    uint32_t m_RenderVegetation = 1;
    uint32_t m_ParticleDensity = 100;    // percent
    uint32_t m_EffectCullDistance = 30;  // world units before the facade's scale
    uint32_t m_UsePostRender = 1;
    uint32_t m_UsePostBloom = 1;
    uint32_t m_UsePostMotionBlur = 1;
    uint32_t m_UseDOF = 0;
    uint32_t m_UsePostNoiseEffect = 1;
    uint32_t m_ResetVBO = 0;  // non-zero: buffers are re-created, never updated in place
    uint32_t m_MaxEffectCount = 100000;
    uint32_t m_MaxParticleCount = 2000000;
    uint32_t m_ShadowTextureSize = 1024;  // texels
    uint32_t m_UseDynamicShadow = 0;
    uint32_t m_DownSampleEnable = 0;  // render targets at 3/2 of their size
};
static_assert(std::is_trivially_copyable<SEngineCapability>::value, "levels are copied as they are");
