// Column declarations of the social tables.
#include "client/logic/social/social_cfg.h"

#include <cstdio>

#include "client/core/logic_cfg.h"

// Declares, for each settings table, its file and its columns with their types, and registers
// creators under the names by which the tables are looked up. Readers address columns by number,
// as SRewardMgr does with COL_ITEM0 + i, so a declaration that is moved or inserted must stay in
// step with the column constants.
SLoginRewardCfgCreator::SLoginRewardCfgCreator() : STabConfigCreatorT<SLoginRewardCfg>("./settings/task/loginreward.txt")
{
    char name[64];
    DecColInt("login_reward_date_cnt");
    for (int i = 0; i < SLoginRewardCfg::ITEM_NUM; ++i) {
        std::snprintf(name, sizeof name, "login_reward_item%d", i);
        DecColStr(name, 64);
    }
}

STargetRewardCfgCreator::STargetRewardCfgCreator()
    : STabConfigCreatorT<STargetRewardCfg>("./settings/task/targetreward.txt")
{
    DecColInt("target_reward_order_idx");
    DecColStr("target_reward_name", 64);
    DecColStr("target_reward_icon", 64);
    DecColInt("target_reward_task_id");
    DecColStr("target_reward_condition", 64);
    DecColStr("target_reward_func_desc", 64);
}

SVIPCfgCreator::SVIPCfgCreator() : STabConfigCreatorT<SVIPCfg>("./settings/ib/vipdesc.txt")
{
    char name[64];
    DecColInt("vip_lv");
    DecColInt("vip_score");
    // Declares vip_gift_id_0 and vip_gift_id_1 as text, unlike the integer day gift ids below.
    for (int i = 0; i < 2; ++i) {
        std::snprintf(name, sizeof name, "vip_gift_id_%d", i);
        DecColStr(name, 64);
    }
    for (const char* col :
         {"vip_append_buff", "vip_deppend_buff", "vip_times_recovery_fatigue", "vip_times_smeltgold",
          "vip_times_buy_friendlimit", "vip_times_receive_fatigue", "vip_gift_daygift_id", "vip_gift_daygift2_id",
          "vip_buy_arena_challenge_times", "vip_globalboss_beat_chance_increment", "vip_pointrace_match_times",
          "vip_buy_pointrace_match_times", "vip_leagueboss_beat_chance_increment", "vip_herogroup_reset_times",
          "vip_times_buy_colosseum_challenge", "vip_times_colosseum_inspire"})
        DecColInt(col);
    DecColStr("vip_privilege_desc", 64);
    // An integer column again, kept out of the loop above because the text column stands between
    // them.
    DecColInt("vip_times_add_fatigue");
}

SAssistantCfgCreator::SAssistantCfgCreator() : STabConfigCreatorT<SAssistantCfg>("./settings/other/assistantcfg.txt")
{
    DecColInt("assistant_cfg_order");
    DecColStr("assistant_cfg_funcname", 64);
    DecColInt("assistant_cfg_functype");
    DecColStr("assistant_cfg_funcicon", 64);
    DecColStr("assistant_cfg_funcdesc", 64);
    DecColStr("assistant_cfg_callback", 64);
    DecColStr("assistant_cfg_residue_time", 64);
}

SSignupRuleSetCreator::SSignupRuleSetCreator() : STabConfigCreatorT<SSignupRuleSet>("./settings/item/sign_in_rule.txt")
{
    char name[64];
    DecColInt("signin_rule_id");
    DecColInt("signin_times");
    for (int i = 0; i < 7; ++i) {
        std::snprintf(name, sizeof name, "signin_rewards_item%d", i);
        DecColStr(name, 64);
    }
    // The counts follow as a second block, not paired with the items. Counting from 0, the items
    // take positions 2 to 8 and the counts 9 to 15, so item 3 is at 5 and its count at 12.
    for (int i = 0; i < 7; ++i) {
        std::snprintf(name, sizeof name, "signin_rewards_item_cnt%d", i);
        DecColInt(name);
    }
}

void SFillSocialCfgCreators(SCfgListCreators& table)
{
    // Function statics are built on the first call and last until the program ends, so the raw
    // pointers stored below stay valid after the return. A further call stores the same pointers
    // again.
    static SLoginRewardCfgCreator s_LoginReward;
    static STargetRewardCfgCreator s_TargetReward;
    static SVIPCfgCreator s_Vip;
    static SAssistantCfgCreator s_Assistant;
    // This key and the next must match the names reward_mgr.cpp passes to SGetCfgAs, including
    // their case.
    table.m_Creators["TaskLoginReward"] = &s_LoginReward;
    table.m_Creators["TaskTargetReward"] = &s_TargetReward;
    table.m_Creators["vipcfg"] = &s_Vip;
    table.m_Creators["AssistantCfg"] = &s_Assistant;
}
