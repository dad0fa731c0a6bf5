// The NPC template table ("NpcTemplate", npctemplate.txt): its 256 columns, the table class that
// converts the revive delay after loading, and the row accessor by template id.
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"

// Column indexes in declared order. A level curve is a run of 12 columns (three grades of four).
enum : int32_t {
    NPCTA_ID = 0,
    NPCTA_MAPID = 1,
    NPCTA_NAME = 2,
    NPCTA_TYPE = 3,
    NPCTA_COMBATTYPE = 4,
    NPCTA_COMBATACTVAL = 5,
    NPCTA_CATE = 6,  // 3 columns
    NPCTA_QUALITY = 9,
    NPCTA_HEADIMAGE = 10,
    NPCTA_RES = 11,  // figure id, the model of login-scene roles
    NPCTA_RADIUS = 12,
    NPCTA_EXTEND_H = 13,
    NPCTA_BUFFID_ONREVIVE = 14,
    NPCTA_BUFFID_ONDEATH = 15,
    NPCTA_DROP = 16,
    NPCTA_INSTANCE_DROP = 17,  // 3 columns
    NPCTA_DLGTIME = 20,
    NPCTA_DLGSTYLE = 21,
    NPCTA_DLGID = 22,
    NPCTA_FUNCTION = 23,
    NPCTA_FUNCTION_PARAM = 24,
    NPCTA_RUNSPEED = 25,
    NPCTA_ATTACKSPEED = 26,
    NPCTA_SPECIAL_FLAG = 27,
    NPCTA_SUMMON_COUNT = 28,
    NPCTA_REVIVEFRAME = 29,
    NPCTA_DEATHLIEFRAME = 30,
    NPCTA_DEATHMOVIEID = 31,
    NPCTA_AITYPE = 32,
    NPCTA_SERVER_AIFLAGS = 33,
    NPCTA_AI_ATKATTR = 34,
    NPCTA_AI_PARAM = 35,  // 20 columns
    NPCTA_KILLEXP = 55,
    NPCTA_LIFE = 67,
    NPCTA_MINISTUN = 79,
    NPCTA_MINISTUNRESIST = 91,
    NPCTA_EXPLODE = 103,
    NPCTA_EXPLODERIST = 115,
    NPCTA_BREAK = 127,
    NPCTA_BREAKRIST = 139,
    NPCTA_DOT_DAMAGE = 151,   // two curves: dot0, dot1
    NPCTA_DOT_DEFENSE = 175,  // two curves
    NPCTA_SAVE_UUID = 199,
    NPCTA_CANSAVE = 200,
    NPCTA_NPC_AUTOPATH = 201,
    NPCTA_SKILL = 202,  // 10 columns
    NPCTA_SKILL_PASSIVE = 212,
    NPCTA_BARRIER = 213,
    NPCTA_BARRIER_AUTOFLAG = 214,
    NPCTA_IGNORE_RESIST = 215,
    NPCTA_DEC_DMG = 227,
    NPCTA_FORCE_USE_FIGUREFLAG = 239,
    NPCTA_FIGURE_FLAG = 240,
    NPCTA_TASKSTEP_EF = 241,
    NPCTA_DELTA_HEATED_PAUSE = 242,
    NPCTA_FORCE_MINISTUN_TYPE = 243,
    NPCTA_FORCE_MINISTUN_PARAM = 244,
    NPCTA_HEALTHBAR_SIZE = 245,  // 3 columns
    NPCTA_HURTSTATE_BLOODPERC = 248,
    NPCTA_INTRODUCE = 249,
    NPCTA_SPAWN_FLAG = 250,
    NPCTA_NPC_AUTOPATH_FIX = 251,
    NPCTA_DROP_N = 252,  // 3 columns
    NPCTA_RPSCALE = 255,
    NPCTA_COLUMN_COUNT = 256,
    NPCTA_CURVE_COLUMNS = 12,
};

// Declares the 256 columns on "./settings/npc/npctemplate.txt"; makes SNpcTemplateSet tables.
class SNpcTemplateSetCreator : public STabConfigCreator {
public:
    SNpcTemplateSetCreator();
    ILogicCfg* CreateCfg() override;
};

// After every successful load, npcta_reviveframe of 1 or more (milliseconds in the file) is held
// in 50 ms frames, the remainder dropped; 0 and below stay.
class SNpcTemplateSet : public STabConfigHelper {
public:
    explicit SNpcTemplateSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    bool Load(ILogicCfg* earlier) override;

protected:
    ~SNpcTemplateSet() override = default;
};

// The loaded template table: the client's configuration data, else the registry's "NpcTemplate";
// null when neither is loaded.
const STabConfigHelper* SGetNpcTemplateTable();
// Number of template rows; 0 without a table.
int32_t SGetNpcTemplateCount();

// Short-lived: bound while the table it read from stays loaded. Template ids are 1-based; an
// unknown id leaves it unbound (GetInt -1, GetStr ""). Main thread only.
class SNpcTemplateQueryer : public STabConfigQueryer {
public:
    explicit SNpcTemplateQueryer(int32_t templateId);
    int32_t GetModel() const { return GetInt(NPCTA_RES); }
    // The block of four curve columns for a grade: -1 and 0 the first, 1 the second, 2 the
    // third; false for a grade above 2.
    bool GetCurve(int32_t firstColumn, int32_t grade, int32_t out[4]) const;
};
