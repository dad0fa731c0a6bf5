// Map traps: spheres and boxes placed on a map, one table per map template id
// ("./settings/map/trap/%d.txt", registered as "MTrap_%d"), and the checker each logic map
// embeds that tells which trap a move enters.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/core/tab_config.h"

class ILogicCfgMgr;

enum : int32_t {
    MTRAP_ID = 0,
    MTRAP_SHAPE = 1,  // 0 sphere, 1 box
    MTRAP_X = 2,
    MTRAP_Y = 3,
    MTRAP_Z = 4,
    MTRAP_DIR = 5,
    MTRAP_PITCH = 6,
    MTRAP_ROL = 7,
    MTRAP_RANGE = 8,
    MTRAP_NAME = 9,
    MTRAP_MAP_ID = 10,
    MTRAP_TOREVIVE_ID = 11,
    MTRAP_ENTER_STATUS_ID = 12,
    MTRAP_LEAVE_STATUS_ID = 13,
    MTRAP_INSCHOICE_ID = 14,
    MTRAP_MOVIE_ID = 15,
    MTRAP_TEAMWAIT = 16,
    MTRAP_CUBE_HALF_X = 17,
    MTRAP_CUBE_HALF_Y = 18,
    MTRAP_CUBE_HALF_Z = 19,
    MTRAP_STYLE = 20,  // -1: movement triggers it
    MTRAP_COMBAT_ID = 21,
    MTRAP_COLUMN_COUNT = 22,
};

enum { MTRAP_STYLE_MOVE = -1, MTRAP_STYLE_ANY = -2 };

// Row N (1-based) is trap N.
class SMapTrapCfg : public STabConfigHelper {
public:
    explicit SMapTrapCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}

    // 0 (null for texts) for trap 0 or beyond the last row.
    int32_t GetIntAttr(int32_t trap, int32_t column) const;
    const char* GetStrAttr(int32_t trap, int32_t column) const;
    // The first sphere of the style (any style for MTRAP_STYLE_ANY) strictly containing the
    // point; boxes are never reported. 0 for none.
    int32_t FindTrapAt(int32_t x, int32_t y, int32_t z, int32_t style) const;
    // The horizontally nearest trap of the style within radius (any distance for radius <= 0);
    // the first of equally near ones. 0 for none.
    int32_t FindNearestTrap(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t style) const;
};

class SMapTrapCfgCreatorImp : public STabConfigCreatorT<SMapTrapCfg> {
public:
    SMapTrapCfgCreatorImp();
};

bool SGlobalRegMapTrapCfg(ILogicCfgMgr* mgr);
SMapTrapCfg* SGetMapTrapTable(int32_t templateId);

// Embedded in each logic map.
class SMapTrapChecker {
public:
    void SetMapIndex(int32_t mapIndex) { m_MapIndex = mapIndex; }
    int32_t GetMapIndex() const { return m_MapIndex; }
    void Reset() { m_MapIndex = -1; }
    // The trap a move from `from` to `to` enters: points every 100 units along a walk longer
    // than 100 (the end is the next move's start), else the end point. 0 for none.
    int32_t CheckSegment(const SLogicVectorBase& from, const SLogicVectorBase& to, bool walk) const;

private:
    int32_t m_MapIndex = -1;
};
