/*
 * Declares the columns of the map template table and binds a queryer to the row of one template.
 * The creator's constructor walks the column tables below, expanding numbered names, and declares
 * each column as text or integer. The queryer's constructor then finds the loaded table and turns
 * a template id into a row.
 */
#include "client/logic/map/map_template.h"

#include <cstdio>

#include "client/core/client_cfg_data.h"
#include "client/logic/map/numbered_cols.h"

namespace {

// A run of columns that share a name pattern and a type. With a count above 1 the format must hold
// one %d; with a count of 1 the name is used as written, without formatting.
struct SColRun {
    const char* m_Format;
    int32_t m_Count;
    bool m_Str;
};

// In file order; runs with a count above 1 number their columns from 0.
const SColRun kColumns[] = {
    {"map_id", 1, false},
    {"map_name", 1, true},
    {"map_res_name", 1, true},
    {"map_load_res_name", 1, true},
    {"map_desc", 1, true},
    {"map_width", 1, false},
    {"map_hight", 1, false},
    {"map_cate", 1, false},
    {"map_type", 1, false},
    {"map_isinstance", 1, false},
    {"map_normal_instance_rwd_id", 1, false},
    {"map_hero_instance_rwd_id", 1, false},
    {"map_arena_instance_rwd_id", 1, false},
    {"map_instance_max_playercount", 1, false},
    {"map_instance_lifetime", 1, false},
    {"map_instance_fatigue_%d", 3, false},
    {"map_instance_rempos_map_id", 1, false},
    {"map_instance_rempos_rev_id", 1, false},
    {"map_instance_revivepos_id", 1, false},
    {"map_instance_director_npc_id", 1, false},
    {"map_instance_reenterable", 1, false},
    {"map_instance_reenterofflinelimit", 1, false},
    {"map_offsetx", 1, false},
    {"map_offsety", 1, false},
    {"map_monster_music", 1, true},
    {"map_boos_music", 1, true},
    {"map_def_enterpos", 1, false},
    {"map_camp_rp_style", 1, false},
    {"map_flags", 1, false},
    {"map_activity_autochg_id", 1, false},
    {"map_skill_limit_cate_%d", 5, false},
    {"map_item_limit_cate_%d", 5, false},
    {"map_swap_music", 1, true},
    {"map_parent_id", 1, false},
    {"map_enter_status", 1, false},
    {"map_leave_status", 1, false},
    {"map_on_start", 1, false},
    {"map_on_close", 1, false},
    {"map_enter_rp_func", 1, false},
    {"map_leave_rp_func", 1, false},
    {"map_end_game_rp_func", 1, false},
    {"map_user_rwd", 1, false},
    {"map_ef_playercount", 1, false},
    {"map_ef_recycletime", 1, false},
};

// Grouped by level rather than by name: the constructor goes through this whole list for level 0,
// then for 1 and 2.
const SNumberedCol kLevelColumns[] = {
    SIntCol("map_instance_timeslimit_lv_%d"),   SIntCol("map_instance_timeslimittype_lv_%d"),
    SIntCol("map_instance_playerlimit_lv_%d"),  SIntCol("map_instance_playerexpect_lv_%d"),
    SIntCol("map_instance_precond_task_id_%d"),
};

// Normal and hero drops alternate, so the list is declared once per number from 0 to 5.
const SNumberedCol kDropColumns[] = {SStrCol("map_instance_drop_item%d"), SStrCol("map_instance_hero_drop_item%d")};

const SColRun kTail[] = {
    {"map_ef_npcfindlimit", 1, false},
    {"map_ef_bossid", 1, false},
    {"map_spawn_ef", 1, false},
    {"map_user_revive_detail", 1, false},
    {"map_defenter_map_id", 1, false},
    {"map_defenter_map_pos", 1, false},
};

}  // namespace

// The calls follow the order of the file's columns, which is why the level and drop groups sit
// between the runs. A new column belongs at its place in that order.
SMapTemplateSetCreator::SMapTemplateSetCreator() : STabConfigCreator("./settings/map/maptemplate.txt")
{
    char name[64];
    auto declare = [&](const SColRun& run) {
        for (int32_t i = 0; i < run.m_Count; ++i) {
            const char* n = run.m_Format;
            // For example, map_instance_fatigue_%d with a count of 3 becomes
            // map_instance_fatigue_0, _1 and _2.
            if (run.m_Count > 1) {
                std::snprintf(name, sizeof name, run.m_Format, i);
                n = name;
            }
            if (run.m_Str)
                DecColStr(n);
            else
                DecColInt(n);
        }
    };
    for (const SColRun& run : kColumns)
        declare(run);
    for (int32_t lv = 0; lv < 3; ++lv)
        SDecNumberedCols(*this, kLevelColumns, lv);
    for (const SColRun& run : kTail)
        declare(run);
    for (int32_t i = 0; i < 6; ++i)
        SDecNumberedCols(*this, kDropColumns, i);
    // Adds map_instance_fight_0 to _4 as integers, then map_scene_ef_lv0 to lv2 as text.
    declare({"map_instance_fight_%d", 5, false});
    declare({"map_scene_ef_lv%d", 3, true});
}

SMapTemplateQueryer::SMapTemplateQueryer(int32_t templateId)
{
    // The client data's table, or (before the client data exists) the registry's.
    const auto* table = dynamic_cast<const STabConfigHelper*>(SGetMapTemplateSet());
    // The cast gives null both when there is no set yet and when the set is not a table helper, so
    // either case goes to the registry.
    if (!table)
        table = SGetCfgAsTab("MapTemplate");
    // Template ids count from 1 and rows from 0, so id 1 reads row 0. For an id below 1 or without
    // a table the queryer is not bound to a row, so callers should check IsValid first.
    if (table && templateId > 0)
        table->GetQueryer(templateId - 1, *this);
}
