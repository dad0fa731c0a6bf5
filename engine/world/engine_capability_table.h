// SEngineCapabilityTable: the five quality levels, the active one, the power-saving flag and the
// best level the device may use; adjusted once per GPU from the card file, then switched by the game.
#pragma once

#include <cstdint>

#include "engine/graphic/engine_capability.h"

class IAdapter;

struct SEngineCapabilityTable {
    enum { LEVEL_COUNT = 5 };
    using SLevel = SEngineCapability;

    SEngineCapability m_Levels[LEVEL_COUNT];  // 0 best .. 4 cheapest
    uint32_t m_CurLevel;
    uint32_t m_SavePowerRender;
    uint32_t m_MaxRenderLevel;

    SEngineCapabilityTable();
    // Engine thread: the record of the active level.
    const SEngineCapability& Current() const { return m_Levels[m_CurLevel < LEVEL_COUNT ? m_CurLevel : 1]; }
};

// The process-wide table. Engine thread.
SEngineCapabilityTable& SGetEngineCapabilityTable();

// What the card file's adjustments depend on besides the GPU name.
struct SGPUCardContext {
    const char* pPath = "./settings/graphic/gpucardinfo.cfg";
    bool bRenderThread = false;     // the engine runs a render thread
    bool bAllowDownSample = false;  // the facade was created with down-sampling allowed
    uint32_t nDisplayWidth = 0;
    uint32_t nDisplayHeight = 0;
};

// The card file's section for a GPU identifier: its characters without blanks, lower-cased, at
// most 255 of them.
void SGPUCardSection(const char* gpuName, char* out, uint32_t size);
// Adjusts the levels and the best level from the GPU's section of the card file. A null or empty
// name, a missing file or section change nothing.
void SLoadGPUCardInfo(SEngineCapabilityTable& table, const char* gpuName, const SGPUCardContext& context = {});

// Makes level the active one (values past 4 are clamped to 4); with force 0 the active level is
// left alone. Hands the new record to the adapter when one is given. Returns 1 when the bloom
// switch changed, so the caller must reset its display; else 0.
int32_t SSetRenderLevel(SEngineCapabilityTable& table, uint32_t level, int force, IAdapter* adapter = nullptr);
// Sets or clears power-saving rendering. Returns 1 when the flag changed (the display must be reset).
int32_t SSetSavePowerRender(SEngineCapabilityTable& table, uint32_t on);

struct SRenderQualityLinks;
// The facade's links to this table and to the pre-shader loader (its table's quality entry).
const SRenderQualityLinks* SWorldRenderQualityLinks();
// The active row (the facade's table's quality-level entry).
const SEngineCapability* SWorldCurrentCapability();
