// The league tables.
#include "client/logic/social/league_cfg.h"

#include <cstdio>

#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/logic_cfg.h"
#include "system/time.h"

// Declares the columns and keys of the league's settings files and answers questions about them,
// such as member limits, task names and war times. Each creator names its file and fields in its
// constructor and lives as a single shared object behind a getter. The table getters give the
// loaded data in its concrete type. War times rest on the order in which SLeagueCfgCreator
// declares its keys, because SLeagueCfg reads them by number.
int32_t SLeagueLvCfg::GetMaxMem(int32_t level) const
{
    // Levels count from 1 and rows from 0, so level 1 reads row 0. A level outside the table gives
    // 0.
    return level >= 1 && level <= GetRowNum() ? GetInt(level - 1, LEAGUELV_MAX_MEM) : 0;
}

SLeagueLvCfgCreator::SLeagueLvCfgCreator() : STabConfigCreatorT<SLeagueLvCfg>("./settings/task/leaguelvcfg.txt")
{
    for (const char* n :
         {"leaguelvcfg_lv", "leaguelvcfg_expend_exp", "leaguelvcfg_max_mem", "leaguelvcfg_regist_battle_cost",
          "leaguelvcfg_rollpoint_expend", "leaguelvcfg_rollpoint_profit", "leaguelvcfg_rollpoint_addexp",
          "leaguelvcfg_max_viceleader", "leaguelvcfg_max_official", "leaguelvcfg_max_elite",
          "leaguelvcfg_pray_lvup_cost", "leaguelvcfg_pray_award_fatigue", "leaguelvcfg_pray_award_contribate",
          "leaguelvcfg_pray_addexp", "leaguelvcfg_store_memcnt"})
        DecColInt(n);
}

SLeagueLvCfgCreator& SGetLeagueLvCfgCreator()
{
    // Built on the first call, which C++ makes thread-safe, and shared from then on. The other
    // creator getters work the same way.
    static SLeagueLvCfgCreator s_Creator;
    return s_Creator;
}

SLeagueLvCfg* SGetLeagueLvTable()
{
    // The cast gives null both when no table is set and when it is of another type; in either case
    // the table is looked up by name instead.
    if (auto* t = dynamic_cast<SLeagueLvCfg*>(SGetLeagueLvCfg()))
        return t;
    return SGetCfgAs<SLeagueLvCfg>("LeagueLvCfg");
}

const char* SLeagueTaskSet::GetTaskName(int32_t id) const
{
    // Ids count from 1 like the league levels. An unknown id gives an empty string, so callers
    // need no null check.
    return id >= 1 && id <= GetRowNum() ? GetStr(id - 1, LEAGUETASK_NAME) : "";
}

SLeagueTaskSetCreator::SLeagueTaskSetCreator() : STabConfigCreatorT<SLeagueTaskSet>("./settings/task/leaguetask.txt")
{
    DecColInt("leaguetask_attr_id");
    DecColInt("leaguetask_attr_taskid");
    DecColInt("leaguetask_attr_enable");
    DecColStr("leaguetask_attr_name", LEAGUETASK_NAME_BYTES);
    DecColInt("leaguetask_attr_buffid");
}

SLeagueBuildSetCreator::SLeagueBuildSetCreator()
    : STabConfigCreatorT<SLeagueBuildSet>("./settings/task/leaguebuild.txt")
{
    for (const char* n : {"leaguebuild_attr_lv", "leaguebuild_attr_memcnt_lmt", "leaguebuild_attr_resource_lmt",
                          "leaguebuild_attr_money_lmt", "leaguebuild_attr_discuss", "leaguebuild_attr_medicine_rfh",
                          "leaguebuild_attr_exchange_cnt"})
        DecColInt(n);
}

SLeagueBuildUpgradeSetCreator::SLeagueBuildUpgradeSetCreator()
    : STabConfigCreatorT<SLeagueBuildUpgradeSet>("./settings/task/leaguebuildupgrade.txt")
{
    for (const char* n :
         {"leaguebuildupgrade_level", "leaguebuildupgrade_scale_canupgrade", "leaguebuildupgrade_scale_needbuildcnt",
          "leaguebuildupgrade_scale_needbuildlv", "leaguebuildupgrade_scale_costgold",
          "leaguebuildupgrade_scale_costprosperity", "leaguebuildupgrade_scale_costpopularity",
          "leaguebuildupgrade_scale_needprogress", "leaguebuildupgrade_build_canupgrade",
          "leaguebuildupgrade_coffers_costgold", "leaguebuildupgrade_shop_costgold",
          "leaguebuildupgrade_house_costgold", "leaguebuildupgrade_store_costgold",
          "leaguebuildupgrade_college_costgold", "leaguebuildupgrade_build_costprosperity",
          "leaguebuildupgrade_build_costpopularity", "leaguebuildupgrade_build_needprogress"})
        DecColInt(n);
}

// Gives the start of war n on the current server day, or 0 when the index is out of range, the war
// is not on this weekday or the time cannot be converted.
uint32_t SLeagueCfg::GetBeginTimeStamp(int32_t n) const
{
    if (n < 0 || n >= LEAGUECFG_WARS)
        return 0;
    SDateTime now{};
    SToDataTime(SSvrUnixTimeStamp(), &now);
    // Key 0 of the section is the duration and each war takes three keys after it: weekday, hour,
    // minute. War 0 reads keys 1 to 3, war 1 reads keys 4 to 6.
    if (now.WeekDay != GetInt(LEAGUECFG_WARTIME, 1 + 3 * n))
        return 0;
    // Only the time of day is replaced and the date stays. With hour 20 and minute 30, a clock at
    // 21:17:45 gives 20:30:00 of the same day.
    now.Hour = GetInt(LEAGUECFG_WARTIME, 2 + 3 * n);
    now.Minute = GetInt(LEAGUECFG_WARTIME, 3 + 3 * n);
    now.Second = 0;
    const uint32_t begin = SFromDataTime(&now);
    // UINT32_MAX marks a failed conversion and is turned into the 0 that callers test for.
    return begin == UINT32_MAX ? 0 : begin;
}

bool SLeagueCfg::IsEnterWarTime(int32_t n) const
{
    if (n < 0 || n >= LEAGUECFG_WARS)
        return false;
    // 0 means "not today": a clock near the epoch must not count as inside the war.
    const uint32_t begin = GetBeginTimeStamp(n);
    if (begin == 0)
        return false;
    const int64_t t = SSvrUnixTimeStamp();
    // The start counts as inside and the end does not: a start of 1000 with a duration of 600
    // covers 1000 to 1599. The sum is made in 64 bits so that it cannot wrap.
    return begin <= t && t < static_cast<int64_t>(begin) + GetWarLastTime();
}

SLeagueCfgCreator::SLeagueCfgCreator() : SIniConfigCreatorT<SLeagueCfg>("./settings/task/leaguecfg.ini")
{
    char name[64];
    BeginDecSection("LeagueCommonVar");
    for (const char* k :
         {"league_create_lv", "league_create_viplv", "league_create_gold", "league_create_ib", "league_task_id",
          "league_gold_max_perday", "league_ib_max_perday", "league_gold_convert_num", "league_gold_convert_conb_num",
          "league_gold_convert_exp_num", "league_ib_convert_num", "league_ib_convert_conb_num",
          "league_ib_convert_exp_num", "league_scale_maxlv", "league_regist_gold", "leaguerollpoint_min_openlv",
          "leaguepray_min_openlv", "league_impeach_day", "league_impeach_contribute"})
        DecKeyInt(k);
    EndDecSection();
    BeginDecSection("LeaguePosition");
    // Declares league_posname0 to league_posname4, each a text with a size of 64.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "league_posname%d", i);
        DecKeyStr(name, 64);
    }
    EndDecSection();
    BeginDecSection("LeagueRollPoint");
    for (const char* k : {"rollpoint_free_cnt", "rollpoint_lower_limit", "rollpoint_upper_limit",
                          "rollpoint_mark_lower_limit", "rollpoint_mark_upper_limit"})
        DecKeyInt(k);
    EndDecSection();
    BeginDecSection("LeagueBoss");
    for (const char* k : {"revive_angel_price", "revive_price", "revive_time"})
        DecKeyInt(k);
    // The text key stands between integer keys, so the loop is split around it to keep the keys in
    // this order.
    DecKeyStr("boss_name", 64);
    for (const char* k : {"beat_blood_percence", "beat_limit_time", "lasting_time", "calc_random_beat",
                          "killer_gift_id", "templatemap_id", "open_level", "open_consume", "revive_min_op_time"})
        DecKeyInt(k);
    EndDecSection();
    BeginDecSection("LeagueWar");
    for (const char* k : {"win_point", "lose_point", "shutdown_point"})
        DecKeyInt(k);
    // All three exp keys come before the three fund keys, hence two loops and not one.
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "rank%d_league_exp", i);
        DecKeyInt(name);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "rank%d_league_fund", i);
        DecKeyInt(name);
    }
    EndDecSection();
    BeginDecSection("LeagueWarTime");
    // Has to stay first in its section: it is key 0, and the war keys are counted from 1.
    DecKeyInt("leaguewar_last_time");
    // The outer loop runs over the wars, so the three keys of one war lie side by side, as
    // GetBeginTimeStamp expects. War 0 gets type0_time0, type1_time0 and type2_time0, which are
    // its weekday, hour and minute. Swapping the loops would mix up the wars.
    for (int t = 0; t < LEAGUECFG_WARS; ++t)
        for (int r = 0; r < 3; ++r) {
            std::snprintf(name, sizeof name, "warbegin_warrule_type%d_time%d", r, t);
            DecKeyInt(name);
        }
    EndDecSection();
}

SLeagueTaskSetCreator& SGetLeagueTaskSetCreator()
{
    static SLeagueTaskSetCreator s_Creator;
    return s_Creator;
}

SLeagueBuildSetCreator& SGetLeagueBuildSetCreator()
{
    static SLeagueBuildSetCreator s_Creator;
    return s_Creator;
}

SLeagueBuildUpgradeSetCreator& SGetLeagueBuildUpgradeSetCreator()
{
    static SLeagueBuildUpgradeSetCreator s_Creator;
    return s_Creator;
}

SLeagueCfgCreator& SGetLeagueCfgCreator()
{
    static SLeagueCfgCreator s_Creator;
    return s_Creator;
}

// Looked up by name alone, without first trying a table that is already set, as the level table
// and the league settings do.
SLeagueTaskSet* SGetLeagueTaskTable() { return SGetCfgAs<SLeagueTaskSet>("LeagueTask"); }

SLeagueCfg* SGetLeagueCfgObj()
{
    // Same two steps as in SGetLeagueLvTable: the object already set if its type fits, otherwise
    // the one registered by name.
    if (auto* c = dynamic_cast<SLeagueCfg*>(SGetLeagueCfg()))
        return c;
    return SGetCfgAs<SLeagueCfg>("LeagueCfg");
}
