/*
 * Describes how the NPC common values, the drop table and the scale table are laid out in their
 * files, and hands out the common values by key. The order of the declaring calls fixes the number
 * of each key or column, so they must follow the enums in the header exactly. Loading converts
 * three keys in place, and readers get the converted numbers.
 */
#include "client/logic/npc/npc_cfg.h"

#include <cstdio>

#include "client/core/client_cfg_data.h"

bool SNpcCfg::Load(ILogicCfg* earlier)
{
    // A failed parse returns before the divisions, so they apply only to freshly read values.
    if (!SIniConfigHelper::Load(earlier))
        return false;
    // The value is overwritten, so this may run only once per parse; a second pass would divide
    // again. 1999 becomes 4.
    SetInt(0, NPCCFG_DEFG_NORMAL, GetInt(0, NPCCFG_DEFG_NORMAL) / 400);
    // Milliseconds become 50 ms frames: 1000 is held as 20, and anything under 50 as 0.
    SetInt(0, NPCCFG_RELAX_INTERVAL, GetInt(0, NPCCFG_RELAX_INTERVAL) / 50);
    SetInt(0, NPCCFG_HURTAWAY_LANDKEEP_FRAME, GetInt(0, NPCCFG_HURTAWAY_LANDKEEP_FRAME) / 50);
    return true;
}

SNpcCfgCreator::SNpcCfgCreator() : SIniConfigCreatorT<SNpcCfg>("./settings/npc/npccfg.ini")
{
    // The lists and numbered loops join up without gaps: keys 0 to 5, 6 to 9, 10 to 23, 24 to 39
    // and 40 to 49. A name inserted in one list shifts every key after it.
    static const char* const kKeys[] = {
        "npc_drop_persist_time", "npc_drop_money_log_amount", "npc_statistic_interval", "npc_defg_normal",
        "npc_relax_interval", "npc_hurtaway_landkeep_frame",
    };
    static const char* const kMiddle[] = {
        "npc_ministun_resist_common", "npc_value_param", "npc_def_explode_p", "npc_min_explode_p",
        "npc_max_explode_p", "npc_def_break_p", "npc_min_break_p", "npc_max_break_p", "npc_def_explode_v",
        "npc_min_explode_v", "npc_max_explode_v", "npc_dmg_rist_p", "npc_ignore_base", "npc_nodmg_base",
    };
    static const char* const kTail[] = {
        "npc_combat_limit_h", "npc_material_effect_id", "npc_crown_effect_id", "npc_min_damage_fix",
        "npc_hel_damage_explode_p", "npc_hel_damage_explode_c", "npc_hel_explode_append_p",
        "npc_combat_matrix_offset", "npc_combat_limit_r", "npc_dec_dmg_rate",
    };
    char name[64];
    BeginDecSection("NpcCommonVar");
    for (const char* k : kKeys)
        DecKeyInt(k);
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "npc_ministun_resist_prof_%d", i);
        DecKeyInt(name);
    }
    for (const char* k : kMiddle)
        DecKeyInt(k);
    for (int i = 0; i < 16; ++i) {
        std::snprintf(name, sizeof name, "npc_attr_combat_val_%d", i);
        DecKeyInt(name);
    }
    for (const char* k : kTail)
        DecKeyInt(k);
    EndDecSection();
}

SNpcDropSetCreator::SNpcDropSetCreator() : STabConfigCreator("./settings/npc/npcdrop.txt")
{
    char name[64];
    DecColInt("npc_drop_id");
    DecColStr("npc_drop_desc", 64);
    DecColInt("npc_drop_maxrand_rate");
    DecColInt("npc_drop_methord");
    DecColInt("npc_drop_exp");
    DecColInt("npc_drop_money");
    DecColInt("npc_drop_crystal");
    // Item i starts at column 7 + 3 * i, so the rate of item 2 is column 15.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "npc_drop_item%d_id", i);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "npc_drop_item%d_count", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "npc_drop_item%d_rate", i);
        DecColInt(name);
    }
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "npc_drop_resource%d_id", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "npc_drop_resource%d_num", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "npc_drop_resource%d_rate", i);
        DecColInt(name);
    }
    // These pairs start at column 37, right after the five resource groups, and end the table at
    // 41 columns.
    for (int i = 0; i < 2; ++i) {
        std::snprintf(name, sizeof name, "npc_drop_creature_info%d", i);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "npc_drop_creature_rate%d", i);
        DecColInt(name);
    }
}

SNpcScaleCfgCreator::SNpcScaleCfgCreator()
    : STabConfigCreator("settings/npc/npcscale.txt",
                        {STabInt("npc_scale_type"), STabStr("npc_scale_desc", 64), STabInt("npc_scale_val")})
{}

int32_t SGetNpcComVar(int32_t key)
{
    // A caller cannot tell this -1 from a configured value of -1.
    if (key < 0 || key >= NPCCFG_KEY_COUNT)
        return -1;
    const auto* cfg = dynamic_cast<const SIniConfigHelper*>(SGetNpcCfg());
    // If the direct accessor yields no usable table, the configuration is looked up by name.
    if (!cfg)
        cfg = dynamic_cast<const SIniConfigHelper*>(SGetCfgAs<SIniConfigHelper>("NpcCfg"));
    return cfg ? cfg->GetInt(0, key) : -1;
}
