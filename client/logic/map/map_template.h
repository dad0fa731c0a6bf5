// The map template table "./settings/map/maptemplate.txt": one row per kind of map, keyed by
// position (map template id N is row N).
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"

// Column numbers of the 95 columns.
enum : int32_t {
    MAPT_ID = 0,
    MAPT_NAME = 1,
    MAPT_RES_NAME = 2,
    MAPT_LOAD_RES_NAME = 3,
    MAPT_DESC = 4,
    MAPT_WIDTH = 5,
    MAPT_HIGHT = 6,
    MAPT_CATE = 7,
    MAPT_TYPE = 8,
    MAPT_ISINSTANCE = 9,
    MAPT_NORMAL_INSTANCE_RWD_ID = 10,  // + instance level 0..2
    MAPT_INSTANCE_MAX_PLAYERCOUNT = 13,
    MAPT_INSTANCE_LIFETIME = 14,
    MAPT_INSTANCE_FATIGUE = 15,  // 3 columns
    MAPT_INSTANCE_REMPOS_MAP_ID = 18,
    MAPT_INSTANCE_REMPOS_REV_ID = 19,
    MAPT_INSTANCE_REVIVEPOS_ID = 20,
    MAPT_INSTANCE_DIRECTOR_NPC_ID = 21,
    MAPT_INSTANCE_REENTERABLE = 22,
    MAPT_INSTANCE_REENTEROFFLINELIMIT = 23,
    MAPT_OFFSETX = 24,
    MAPT_OFFSETY = 25,
    MAPT_MONSTER_MUSIC = 26,
    MAPT_BOOS_MUSIC = 27,
    MAPT_DEF_ENTERPOS = 28,
    MAPT_CAMP_RP_STYLE = 29,
    MAPT_FLAGS = 30,
    MAPT_ACTIVITY_AUTOCHG_ID = 31,
    MAPT_SKILL_LIMIT_CATE = 32,  // 5 columns
    MAPT_ITEM_LIMIT_CATE = 37,   // 5 columns
    MAPT_SWAP_MUSIC = 42,
    MAPT_PARENT_ID = 43,
    MAPT_ENTER_STATUS = 44,
    MAPT_LEAVE_STATUS = 45,
    MAPT_ON_START = 46,
    MAPT_ON_CLOSE = 47,
    MAPT_ENTER_RP_FUNC = 48,
    MAPT_LEAVE_RP_FUNC = 49,
    MAPT_END_GAME_RP_FUNC = 50,
    MAPT_USER_RWD = 51,
    MAPT_EF_PLAYERCOUNT = 52,
    MAPT_EF_RECYCLETIME = 53,
    MAPT_INSTANCE_LV = 54,  // 3 levels of 5 columns: time limit, its type, player limit, expected, task
    MAPT_EF_NPCFINDLIMIT = 69,
    MAPT_EF_BOSSID = 70,
    MAPT_SPAWN_EF = 71,
    MAPT_USER_REVIVE_DETAIL = 72,
    MAPT_DEFENTER_MAP_ID = 73,
    MAPT_DEFENTER_MAP_POS = 74,
    MAPT_INSTANCE_DROP_ITEM = 75,  // 6 pairs: normal, hero
    MAPT_INSTANCE_FIGHT = 87,      // 5 columns
    MAPT_SCENE_EF_LV = 92,         // 3 columns
    MAPT_COLUMN_COUNT = 95,
};

// Registered as "MapTemplate"; its tables need nothing beyond the base load.
class SMapTemplateSetCreator : public STabConfigCreator {
public:
    SMapTemplateSetCreator();
};

// Row templateId - 1 of the loaded template table; unbound (IsValid false, -1 and "") for 0, a
// missing row or a missing table.
class SMapTemplateQueryer : public STabConfigQueryer {
public:
    explicit SMapTemplateQueryer(int32_t templateId);
};
