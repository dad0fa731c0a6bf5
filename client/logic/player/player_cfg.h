// The player's configuration tables: playercfg.ini, the level tables levelup_P_0.txt, the three
// fatigue tables and the face table, with their creators and getters.
#pragma once

#include <cstdint>

#include "client/core/ini_config.h"
#include "client/core/tab_config.h"

// Keys of section 0 "PlayerCommonVar" that the native code reads.
enum : int32_t {
    PLAYERCFG_BOX_INITSIZE = 11,
    PLAYERCFG_STORE_INITSIZE = 12,
    PLAYERCFG_CHAT_MININTERVAL = 30,
    PLAYERCFG_DEATH_ITEM_GENERAL = 48,
    PLAYERCFG_BLOOD_LINE = 52,
    PLAYERCFG_INSTANCE_MOVIE = 53,
    PLAYERCFG_FATIGUE_NORMBUYTIMES = 84,
    PLAYERCFG_FRIEND_LIMIT_PRICE = 90,
    PLAYERCFG_GET_BACKPACK_SIZE_FUNC = 91,
    PLAYERCFG_BUY_FRIEND_LIMIT_CNT = 109,
    PLAYERCFG_CAPSKILL_RESET_COST_FUNCID = 111,
    PLAYERCFG_CAPSKILL_RESET_FREETIME = 112,
    PLAYERCFG_CAPSKILL_COMBATREFRESH_FUNCID = 114,
    PLAYERCFG_MAX_LV = 116,
    PLAYERCFG_COMMON_KEYS = 121,
};

// Columns of the level tables.
enum : int32_t {
    LV_LV = 0,
    LV_EXP_LOW = 1,
    LV_EXP_HIGH = 2,
    LV_LIFEUPLIMIT = 3,
    LV_EXPLODERESIST = 4,
    LV_EXPLODE = 5,
    LV_MINISTUN = 6,
    LV_MINISTUNRESIST = 7,
    LV_ATTACK = 8,
    LV_DEFENSE = 9,
    LV_MAGATTACK = 10,
    LV_MAGDEFENSE = 11,
    LV_BREAK = 12,
    LV_BREAK_RST = 13,
    LV_TIP = 14,
    LV_STATUS = 15,
};

// Columns of the fatigue tables.
enum : int32_t { FATIGUE_LEVEL_VALUE = 1, FATIGUE_CONSUME_IB = 1 };

// Main thread only, like every configuration object.
class SPlayerCfg : public SIniConfigHelper {
public:
    explicit SPlayerCfg(const SIniConfigCreator& creator) : SIniConfigHelper(creator) {}
    // A key of section 0; -1 when it is not loaded.
    int32_t GetCommon(int32_t key) const { return GetInt(0, key); }
};

class SPlayerCfgCreator : public SIniConfigCreatorT<SPlayerCfg> {
public:
    SPlayerCfgCreator();
};

// One profession's level table: row n - 1 describes level n.
class SPlayerLvCfg : public STabConfigHelper {
public:
    explicit SPlayerLvCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // Refuses a table whose experience of some row is negative.
    bool Load(ILogicCfg* earlier) override;
    // The experience a row asks for: "lv_exp_high" above "lv_exp_low" taken as unsigned; 0 for a
    // missing row.
    int64_t GetLvExp(int32_t level) const;
};

class SPlayerLvCreator : public STabConfigCreatorT<SPlayerLvCfg> {
public:
    explicit SPlayerLvCreator(int32_t prof);
};

class SFatigueLevelCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SFatigueRecoveryCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SFatigueConsumeIbCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SPlayerFaceSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SFatigueLevelCreator : public STabConfigCreatorT<SFatigueLevelCfg> {
public:
    SFatigueLevelCreator();
};
class SFatigueRecoveryCreator : public STabConfigCreatorT<SFatigueRecoveryCfg> {
public:
    SFatigueRecoveryCreator();
};
class SFatigueConsumeIbCreator : public STabConfigCreatorT<SFatigueConsumeIbCfg> {
public:
    SFatigueConsumeIbCreator();
};
class SPlayerFaceSetCreator : public STabConfigCreatorT<SPlayerFaceSet> {
public:
    SPlayerFaceSetCreator();
};

// Puts the player tables' creators in the configuration creators (the level tables under
// "PlayerLv00" to "PlayerLv30").
void SFillPlayerCfgCreators(SCfgListCreators& table);

// The loaded tables, or null. The level table exists for professions 0..3 and sub-table 0 only.
SPlayerCfg* SGetPlayerCfgIni();
SPlayerLvCfg* SGetPlayerLvCfg(int32_t prof, int32_t sub);
SFatigueLevelCfg* SGetFatigueLevelTable();
SFatigueConsumeIbCfg* SGetFatigueConsumeIbTable();

// A key of playercfg.ini's section 0; -1 without the file.
int32_t SGetPlayerCommonVar(int32_t key);

// The sex that goes with a profession: 0 for profession 0, 1 for professions 1 and 2, 0 otherwise.
int32_t SProfToSex(int32_t prof);
