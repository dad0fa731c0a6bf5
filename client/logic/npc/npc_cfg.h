// The NPC common values (npccfg.ini), the drop table (npcdrop.txt) and the scale table
// (npcscale.txt): small shared configurations, read-only once loaded.
#pragma once

#include <cstdint>

#include "client/core/ini_config.h"
#include "client/core/tab_config.h"

// Keys of the section "NpcCommonVar", in declared order.
enum : int32_t {
    NPCCFG_DROP_PERSIST_TIME = 0,
    NPCCFG_DROP_MONEY_LOG_AMOUNT = 1,
    NPCCFG_STATISTIC_INTERVAL = 2,
    NPCCFG_DEFG_NORMAL = 3,             // gravity; held divided by 400
    NPCCFG_RELAX_INTERVAL = 4,          // held in 50 ms frames
    NPCCFG_HURTAWAY_LANDKEEP_FRAME = 5, // held in 50 ms frames
    NPCCFG_MINISTUN_RESIST_PROF = 6,    // 4 keys, one per profession
    NPCCFG_MINISTUN_RESIST_COMMON = 10,
    NPCCFG_VALUE_PARAM = 11,
    NPCCFG_DEF_EXPLODE_P = 12,
    NPCCFG_MIN_EXPLODE_P = 13,
    NPCCFG_MAX_EXPLODE_P = 14,
    NPCCFG_DEF_BREAK_P = 15,
    NPCCFG_MIN_BREAK_P = 16,
    NPCCFG_MAX_BREAK_P = 17,
    NPCCFG_DEF_EXPLODE_V = 18,
    NPCCFG_MIN_EXPLODE_V = 19,
    NPCCFG_MAX_EXPLODE_V = 20,
    NPCCFG_DMG_RIST_P = 21,
    NPCCFG_IGNORE_BASE = 22,
    NPCCFG_NODMG_BASE = 23,
    NPCCFG_ATTR_COMBAT_VAL = 24,  // 16 keys: the combat value divisor of attribute k
    NPCCFG_COMBAT_LIMIT_H = 40,
    NPCCFG_MATERIAL_EFFECT_ID = 41,
    NPCCFG_CROWN_EFFECT_ID = 42,
    NPCCFG_MIN_DAMAGE_FIX = 43,
    NPCCFG_HEL_DAMAGE_EXPLODE_P = 44,
    NPCCFG_HEL_DAMAGE_EXPLODE_C = 45,
    NPCCFG_HEL_EXPLODE_APPEND_P = 46,
    NPCCFG_COMBAT_MATRIX_OFFSET = 47,
    NPCCFG_COMBAT_LIMIT_R = 48,
    NPCCFG_DEC_DMG_RATE = 49,
    NPCCFG_KEY_COUNT = 50,
};

// Drop table columns.
enum : int32_t {
    NPCDROP_ID = 0,
    NPCDROP_DESC = 1,
    NPCDROP_MAXRAND_RATE = 2,
    NPCDROP_METHORD = 3,
    NPCDROP_EXP = 4,
    NPCDROP_MONEY = 5,
    NPCDROP_CRYSTAL = 6,
    NPCDROP_ITEM = 7,       // 5 groups of id (text), count, rate
    NPCDROP_RESOURCE = 22,  // 5 groups of id, amount, rate
    NPCDROP_CREATURE = 37,  // 2 groups of info (text), rate
    NPCDROP_COLUMN_COUNT = 41,
};

enum : int32_t { NPCSCALE_TYPE = 0, NPCSCALE_DESC = 1, NPCSCALE_VAL = 2 };

// After a successful parse three keys are held in run-time units: gravity / 400 and the two
// intervals / 50 (milliseconds to 50 ms frames), each truncated toward zero.
class SNpcCfg : public SIniConfigHelper {
public:
    explicit SNpcCfg(const SIniConfigCreator& creator) : SIniConfigHelper(creator) {}
    bool Load(ILogicCfg* earlier) override;
};

class SNpcCfgCreator : public SIniConfigCreatorT<SNpcCfg> {
public:
    SNpcCfgCreator();
};

class SNpcDropSetCreator : public STabConfigCreator {
public:
    SNpcDropSetCreator();
};

class SNpcScaleCfgCreator : public STabConfigCreator {
public:
    SNpcScaleCfgCreator();
};

// Key of section 0 of the loaded common values; -1 for a key outside 0..49 or no table.
int32_t SGetNpcComVar(int32_t key);
