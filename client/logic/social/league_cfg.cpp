// The league tables.
#include "client/logic/social/league_cfg.h"

#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"

int32_t SLeagueLvCfg::GetMaxMem(int32_t level) const
{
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
    static SLeagueLvCfgCreator s_Creator;
    return s_Creator;
}

SLeagueLvCfg* SGetLeagueLvTable()
{
    if (auto* t = dynamic_cast<SLeagueLvCfg*>(SGetLeagueLvCfg()))
        return t;
    return SGetCfgAs<SLeagueLvCfg>("LeagueLvCfg");
}
