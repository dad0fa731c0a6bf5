// The player's configuration tables.
#include "client/logic/player/player_cfg.h"

#include <cstdio>

#include "client/core/logic_cfg.h"

namespace {

// Declares the player's configuration files and gives typed access to them once loaded. The
// creators name each file and its keys or columns, SFillPlayerCfgCreators registers them under
// table names, and the getters at the end look the loaded tables up by those same names, so a name
// has to be changed in both places. The level tables come one per prof value, 0 to 3, and get an
// extra check on load because their experience values are split over two 32-bit columns. This
// array supplies the integer keys of the ini file's first section, in order.
const char* const kCommonKeys[] = {
    "player_newrole_mapid_0", "player_newrole_map_revive_0", "player_newrole_mapid_1",
    "player_newrole_map_revive_1", "player_newrole_mapid_2", "player_newrole_map_revive_2",
    "player_newrole_mapid_3", "player_newrole_map_revive_3", "playersave_max_interval",
    "playersave_total_interval", "playerlog_exp_add_amount", "player_box_initsize", "player_store_initsize",
    "player_hurt_dly", "player_team_share_range", "player_team_share_param_a", "player_team_share_param_b",
    "player_team_share_param_c", "player_money_chg_logline", "player_bind_money_chg_logline",
    "player_sendmail_text_tax", "player_sendmail_plus_tax", "player_recvmail_maxnum",
    "player_auction_max_validtime", "player_auction_long_time", "player_auction_long_time_tax_p",
    "player_auction_short_time_tax_p", "player_auction_req_add_max_cnt", "player_statistic_interval",
    "player_itembank_on", "player_chat_mininterval", "player_chat_globalroom_mininterval",
    "player_chat_localroom_mininterval", "player_chat_maproom_mininterval", "player_chat_min_level_in_globalroom",
    "player_chat_min_level_in_maproom", "player_team_invite_expire_time", "player_fatigue_time",
    "player_fatigue_chg_logline", "player_friend_invite_expire_time", "player_frd_appellation_intimiy_minval_0",
    "player_frd_appellation_intimiy_minval_1", "player_frd_appellation_intimiy_minval_2",
    "player_frd_appellation_intimiy_minval_3", "player_frd_appellation_intimiy_minval_4",
    "player_frd_appellation_intimiy_minval_5", "player_trade_def_fix", "player_trade_def_p",
    "player_death_item_general", "player_death_item_detail", "player_death_item_particular",
    "player_death_item_level", "player_blood_line", "player_instance_movie", "player_battle_score_max",
    "player_drop_maxexchange_fatigue", "player_exp_normalupline", "player_exp_userlv_level",
    "player_daytask_hour", "player_weaktask_wday", "player_doubleexptime", "player_tribbleexptime",
    "player_double_lv", "player_tribble_lv", "player_common_friend_base_cnt", "player_common_day_give_status",
    "player_common_week_give_status", "player_chnl_recycle_cnt", "playersave_max_interval_normal",
    "playersave_max_interval_low", "player_fatigue_ref_val", "player_fatigue_interval",
    "player_fatigue_interval_val", "player_first_enter_func", "player_inst_score_a", "player_inst_score_b",
    "player_inst_score_c", "player_inst_score_d", "player_value_skill", "player_value_beast",
    "player_value_creature", "player_value_equip", "player_value_prof", "player_value_atker",
    "player_fatigue_normbuytimes", "player_alc_critical_rate", "player_alc_critical_multiple",
    "player_alc_com_cnt", "player_friend_recfatigue_value", "player_friend_blacklist_limit",
    "player_friend_limit_price", "player_get_backpack_size_func", "player_fight_score_0",
    "player_fight_score_1", "player_arena_challenge_times", "player_series_win_banner_func_id",
    "player_instcooperate_mapid", "player_pointrace_open_week", "player_pointrace_last_time",
    "player_pointrace_initial_score", "player_pointrace_calc_score_funcid",
    "player_pointrace_serieswin_banner_funcid", "player_pointrace_map_template_id",
    "player_pointrace_wait_map_time", "player_lottery_ib_price", "player_series_lottery_ib_price",
    "player_lottery_friendpoint_price", "player_series_lottery_friendpoint_price", "player_lottery_ibarch_price",
    "player_buy_friend_limit_cnt", "player_series_login_gift_max_day", "player_capskill_reset_cost_funcid",
    "player_capskill_reset_freetime", "player_capskill_reset_do_funcid", "player_capskill_combatrefresh_funcid",
    "player_reset_herogroup_ibcost", "player_max_lv", "player_colosseum_challenge_times",
    "player_colosseum_inspire_money", "player_colosseum_heapup_limit", "player_colosseum_inspire_damage_rate",
};
// Catches an added or dropped key at build time, but not two keys that have changed places.
static_assert(sizeof(kCommonKeys) / sizeof(kCommonKeys[0]) == PLAYERCFG_COMMON_KEYS, "121 keys in section 0");

// For prof 2 this gives ./settings/player/playerlv/levelup_2_0.txt; the second number is fixed at
// 0. It returns a string because the buffer ends with the call.
std::string LevelPath(int32_t prof)
{
    char path[80];
    std::snprintf(path, sizeof path, "./settings/player/playerlv/levelup_%d_%d.txt", prof, 0);
    return path;
}

}  // namespace

// Declares two sections, each closed before the next is opened. Their order matters:
// PlayerCommonVar has to come first to be section 0, and PlayerPray follows with the keys
// player_pray_skillgroup_id_0 to player_pray_skillgroup_id_3.
SPlayerCfgCreator::SPlayerCfgCreator() : SIniConfigCreatorT<SPlayerCfg>("./settings/player/playercfg.ini")
{
    BeginDecSection("PlayerCommonVar");
    for (const char* k : kCommonKeys)
        DecKeyInt(k);
    EndDecSection();
    BeginDecSection("PlayerPray");
    char name[64];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "player_pray_skillgroup_id_%d", i);
        DecKeyInt(name);
    }
    EndDecSection();
}

// Refuses the whole table if a single row holds a bad experience value, so GetLvExp can join the
// two halves without checking them again.
bool SPlayerLvCfg::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        // A negative high half would make the 64-bit total negative. A negative low half is
        // refused only when high is 0, where -1 would read as 4294967295; with a high half above 0
        // it is accepted as the plain lower 32 bits.
        const int32_t high = GetInt(row, LV_EXP_HIGH);
        if (high < 0 || (high == 0 && GetInt(row, LV_EXP_LOW) < 0))
            return false;
    }
    return true;
}

// Level 1 is row 0, and the row's position alone decides the level; the lv_lv column is not
// consulted. Levels outside the table give 0, which a caller cannot tell from a row that really
// holds 0.
int64_t SPlayerLvCfg::GetLvExp(int32_t level) const
{
    if (level < 1 || level > GetRowNum())
        return 0;
    // Both halves become unsigned before they are joined, otherwise a negative low half would be
    // sign-extended over the high one. High 1 with low -1294967296 gives 4294967296 + 3000000000 =
    // 7294967296.
    const uint32_t low = static_cast<uint32_t>(GetInt(level - 1, LV_EXP_LOW));
    const uint32_t high = static_cast<uint32_t>(GetInt(level - 1, LV_EXP_HIGH));
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// Column order counts, because Load and GetLvExp read the experience halves by the LV_ indices.
// The path is a temporary string that lives only until the base constructor returns.
SPlayerLvCreator::SPlayerLvCreator(int32_t prof)
    : STabConfigCreatorT<SPlayerLvCfg>(LevelPath(prof).c_str(),
                                      {STabInt("lv_lv"), STabInt("lv_exp_low"), STabInt("lv_exp_high"),
                                       STabInt("lv_lifeuplimit"), STabInt("lv_exploderesist"), STabInt("lv_explode"),
                                       STabInt("lv_ministun"), STabInt("lv_ministunresist"), STabInt("lv_attack"),
                                       STabInt("lv_defense"), STabInt("lv_magattack"), STabInt("lv_magdefense"),
                                       STabInt("lv_break"), STabInt("lv_break_rst"), STabStr("lv_tip", 128),
                                       STabInt("lv_status")})
{
}

SFatigueLevelCreator::SFatigueLevelCreator()
    : STabConfigCreatorT<SFatigueLevelCfg>("./settings/player/fatiguelevelcfg.txt",
                                          {STabInt("fatigue_player_level"), STabInt("fatigue_value"),
                                           STabInt("fatigue_lvrecovery")})
{
}

SFatigueRecoveryCreator::SFatigueRecoveryCreator()
    : STabConfigCreatorT<SFatigueRecoveryCfg>("./settings/player/fatiguerecoverycfg.txt",
                                             {STabInt("fatigue_recovery_time"), STabInt("fatigue_recovery_value")})
{
}

SFatigueConsumeIbCreator::SFatigueConsumeIbCreator()
    : STabConfigCreatorT<SFatigueConsumeIbCfg>("./settings/player/fatigueconsumeibcfg.txt",
                                              {STabInt("fatigue_recovery_times"), STabInt("fatigue_consume_ib")})
{
}

SPlayerFaceSetCreator::SPlayerFaceSetCreator()
    : STabConfigCreatorT<SPlayerFaceSet>("./settings/player/face.txt", {STabInt("face_id"), STabStr("face_image", 64)})
{
}

// The table receives plain pointers, so the creators are function statics: they are built on the
// first call and stay at the same address afterwards. A repeated call just stores the same
// pointers again.
void SFillPlayerCfgCreators(SCfgListCreators& table)
{
    static SPlayerCfgCreator s_Cfg;
    static SPlayerLvCreator s_Lv0(0), s_Lv1(1), s_Lv2(2), s_Lv3(3);
    // Lets the loop below pair each prof with its creator by index.
    SPlayerLvCreator* const lv[4] = {&s_Lv0, &s_Lv1, &s_Lv2, &s_Lv3};
    static SFatigueLevelCreator s_FatigueLevel;
    static SFatigueRecoveryCreator s_FatigueRecovery;
    static SFatigueConsumeIbCreator s_FatigueConsumeIb;
    static SPlayerFaceSetCreator s_Face;
    table.m_Creators["PlayerCfg"] = &s_Cfg;
    char name[16];
    for (int32_t p = 0; p < 4; ++p) {
        // Builds the key that SGetPlayerLvCfg builds again for its lookup: prof 2 is registered as
        // "PlayerLv20" and reads levelup_2_0.txt.
        std::snprintf(name, sizeof name, "PlayerLv%d%d", p, 0);
        table.m_Creators[name] = lv[p];
    }
    table.m_Creators["FatigueLevelValue"] = &s_FatigueLevel;
    table.m_Creators["FatigueRecoveryTime"] = &s_FatigueRecovery;
    table.m_Creators["FatigueConsumeIb"] = &s_FatigueConsumeIb;
    table.m_Creators["PlayerFace"] = &s_Face;
}

SPlayerCfg* SGetPlayerCfgIni() { return SGetCfgAs<SPlayerCfg>("PlayerCfg"); }

SPlayerLvCfg* SGetPlayerLvCfg(int32_t prof, int32_t sub)
{
    // Matches exactly what is registered, prof 0 to 3 with sub 0; other pairs get null without a
    // lookup. A further prof needs this bound, the creators and the loop in SFillPlayerCfgCreators
    // extended together.
    if (prof < 0 || prof > 3 || sub != 0)
        return nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "PlayerLv%d%d", prof, sub);
    return SGetCfgAs<SPlayerLvCfg>(name);
}

SFatigueLevelCfg* SGetFatigueLevelTable() { return SGetCfgAs<SFatigueLevelCfg>("FatigueLevelValue"); }
SFatigueConsumeIbCfg* SGetFatigueConsumeIbTable() { return SGetCfgAs<SFatigueConsumeIbCfg>("FatigueConsumeIb"); }

// Gives -1 while the ini is not loaded, so a caller cannot tell that case from a key whose stored
// value is -1.
int32_t SGetPlayerCommonVar(int32_t key)
{
    const SPlayerCfg* cfg = SGetPlayerCfgIni();
    return cfg ? cfg->GetCommon(key) : -1;
}

// Profs 1 and 2 give 1. Everything else gives 0, which covers 0 and 3 but also values out of range
// such as -1, so the result does not show that prof was valid.
int32_t SProfToSex(int32_t prof) { return prof == 1 || prof == 2 ? 1 : 0; }
