// The quality table's built-in defaults.
#include "engine/world/engine_capability_table.h"

SEngineCapabilityTable::SEngineCapabilityTable()
    : m_Levels{
          {1, 100, 200, 10000, 200000},
          {1, 100, 200, 1000, 20000},
          {1, 50, 150, 600, 6000},
          {0, 20, 120, 400, 3000},
          {0, 10, 50, 200, 1000},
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

void SSetRenderLevel(SEngineCapabilityTable& table, uint32_t level, int force)
{
    if (level < SEngineCapabilityTable::LEVEL_COUNT)
        table.m_CurLevel = level;
}
