// SEngineCapabilityTable: the five quality levels and the active one. For now it holds the built-in
// defaults of the values the effects read; the rest of each level, the GPU settings file and the
// facade's level switch join it with the world environment.
#pragma once

#include <cstdint>

struct SEngineCapabilityTable {
    enum { LEVEL_COUNT = 5 };

    struct SLevel {
        uint32_t m_UseDynamicLighting;
        uint32_t m_ParticleDensity;     // percent
        uint32_t m_EffectCullDistance;  // world units before the world scale
        uint32_t m_MaxEffectCount;
        uint32_t m_MaxParticleCount;
    };

    SLevel m_Levels[LEVEL_COUNT];
    uint32_t m_CurLevel;
    uint32_t m_SavePowerRender;
    uint32_t m_MaxRenderLevel;

    SEngineCapabilityTable();
    // Engine thread: the record of the active level.
    const SLevel& Current() const { return m_Levels[m_CurLevel < LEVEL_COUNT ? m_CurLevel : 1]; }
};

// The process-wide table. Engine thread.
SEngineCapabilityTable& SGetEngineCapabilityTable();
// Makes level (0..4) the active one; other values change nothing.
void SSetRenderLevel(SEngineCapabilityTable& table, uint32_t level, int force);
