// The figure table "./settings/npc/npcfigures.txt": one row per figure (its resource name, size
// and movement speeds); the figure index of a row is its 1-based data row number.
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"

enum : int32_t {
    NPCFIG_ID = 0,
    NPCFIG_RES = 1,
    NPCFIG_FLAG = 2,
    NPCFIG_R = 3,
    NPCFIG_H = 4,
    NPCFIG_HURT_EF = 5,
    NPCFIG_DEATH_RES = 6,
    NPCFIG_SKILLWAIT_RES = 7,
    NPCFIG_PICK_EF = 8,
    NPCFIG_DEATH_EF = 9,
    NPCFIG_REVIVE_EF = 10,
    NPCFIG_RUN_DISTANCE = 11,
    NPCFIG_WALK_DISTANCE = 12,
    NPCFIG_RUNBACK_DISTANCE = 13,
    NPCFIG_WALKBACK_DISTANCE = 14,
    NPCFIG_POPUP_P = 15,
    NPCFIG_POPUP_SPEED_LIMIT = 16,  // per second in the file, per 50 ms frame once loaded
    NPCFIG_POPUP_TIMES_LIMIT = 17,
    NPCFIG_BODYTYPE = 18,
    NPCFIG_COMBATFORWARD_RUN_P = 19,
    NPCFIG_COMBATBACKWARD_RUN_P = 20,
    NPCFIG_COMBATBACKWARD_TYPE = 21,
    NPCFIG_COLUMN_COUNT = 22,
};

class SNpcFigureSetCreator : public STabConfigCreator {
public:
    SNpcFigureSetCreator();
    ILogicCfg* CreateCfg() override;
};

// After the load every pop-up speed limit other than -1 (no limit) is divided by 20, truncated.
class SNpcFigureSet : public STabConfigHelper {
public:
    explicit SNpcFigureSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    bool Load(ILogicCfg* earlier) override;
    // The 1-based index of the first row whose resource name is exactly name; 0 for none.
    int32_t FindByRes(const char* name) const;
};

// The loaded figure table, or null.
const SNpcFigureSet* SGetNpcFigureTable();

// Row index - 1 of the figure table; unbound outside.
class SNpcFigureQueryer : public STabConfigQueryer {
public:
    explicit SNpcFigureQueryer(int32_t figureIndex);
};
