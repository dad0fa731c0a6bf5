/*
 * Declares the columns of the instance choice and instance fight tables and answers lookups on
 * them. The creators name the columns in their constructors; loading the choice table then builds
 * a group list sorted by order and two arrays indexed by map id, so map lookups need no scan of
 * the rows. NextIter walks the sorted list with a cursor kept in the table itself, so its callers
 * share one position. The free functions at the end find the current table and read single cells
 * by group number, giving 0 when there is nothing to read.
 */
#include "client/logic/map/instance_cfg.h"

#include <algorithm>
#include <cstdio>

#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"
#include "client/logic/map/numbered_cols.h"

// ---- instance choice ----

bool SInstanceChoice::Load(ILogicCfg* earlier)
{
    // When the base load fails the indexes below are left untouched.
    if (!STabConfigHelper::Load(earlier))
        return false;
    // 0 means that a map has no group. Clearing first keeps entries of an earlier load from
    // surviving.
    std::fill(std::begin(m_MapGroup), std::end(m_MapGroup), 0);
    std::fill(std::begin(m_MapSub), std::end(m_MapSub), 0);
    m_SubMaps.clear();
    m_Groups.clear();
    m_GroupPos.clear();
    m_Cursor = 0;
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        const int32_t order = GetInt(r, ICH_GROUP_ORDER);
        // A row without a positive order is left out altogether: its maps are not indexed either.
        if (order <= 0)
            continue;
        // The group number is the row number plus one, not the id column, which leaves 0 free for
        // "none". Skipped rows still count: orders 20, 0 and 10 give groups 1 and 3, sorted as 3,
        // 1.
        const int32_t g = r + 1;
        m_Groups.push_back(SGroupInfo{g, order});
        const int32_t groupMap = GetInt(r, ICH_GROUP_MAPID);
        // The group's own map gets no sub index here, so its m_MapSub stays 0 unless a sub list
        // names it too.
        if (groupMap >= 0 && groupMap < INST_CHOICE_MAPS)
            m_MapGroup[groupMap] = g;
        for (int32_t s = 0; s < INST_CHOICE_SUBS; ++s) {
            const int32_t m = GetInt(r, SInstChoiceSubCol(s, ICH_MAP_ID));
            // A 0 ends the row's sub list; so does an id beyond the index.
            if (m == 0 || m >= INST_CHOICE_MAPS || m < 0)
                break;
            // If a map is listed more than once, the later row or sub replaces the earlier one.
            m_MapGroup[m] = g;
            m_MapSub[m] = s;
            m_SubMaps.insert(m);
        }
    }
    // std::sort is not stable, so groups with equal orders may end up in either order.
    std::sort(m_Groups.begin(), m_Groups.end(),
              [](const SGroupInfo& a, const SGroupInfo& b) { return a.m_Order < b.m_Order; });
    // Has to follow the sort, since it stores positions in the sorted list.
    for (size_t i = 0; i < m_Groups.size(); ++i)
        m_GroupPos[m_Groups[i].m_GroupId] = i;
    return true;
}

int32_t SInstanceChoice::NextIter()
{
    // 0 marks the end, and the cursor stays there, so further calls keep returning 0 until Load
    // sets it back.
    if (m_Cursor >= m_Groups.size())
        return 0;
    return m_Groups[m_Cursor++].m_GroupId;
}

int32_t SInstanceChoice::GetGroupId(int32_t mapId) const
{
    return mapId >= 0 && mapId < INST_CHOICE_MAPS ? m_MapGroup[mapId] : 0;
}

// 0 is the answer for the first sub, for a map without a group and for an id out of range.
// GetMapGroup tells whether the map has a group at all.
int32_t SInstanceChoice::GetGroupSubIdx(int32_t mapId) const
{
    return mapId >= 0 && mapId < INST_CHOICE_MAPS ? m_MapSub[mapId] : 0;
}

bool SInstanceChoice::GetMapGroup(int32_t mapId, int32_t& group) const
{
    // The output is written in both cases; it is 0 when the function returns false.
    group = GetGroupId(mapId);
    return group != 0;
}

int32_t SInstanceChoice::GetPrevGroupId(int32_t groupId) const
{
    auto it = m_GroupPos.find(groupId);
    if (it == m_GroupPos.end())
        return 0;
    // The first group is its own predecessor. With the sorted list 3, 1 the answer for 1 is 3, for
    // 3 it is 3, and for the unlisted 2 it is 0.
    if (it->second == 0)
        return groupId;
    return m_Groups[it->second - 1].m_GroupId;
}

SInstanceChoiceCreator::SInstanceChoiceCreator() : STabConfigCreatorT<SInstanceChoice>("./settings/map/instancechoice.txt")
{
    // Cells are read by number, through the ICH constants and SInstChoiceSubCol, not by these
    // names, so the order of the declarations has to stay in step with them.
    DecColInt("instance_choice_group_id");
    DecColInt("instance_choice_group_order");
    DecColStr("instance_choice_group_name", 64);
    DecColInt("instance_choice_group_normal_rwd");
    DecColInt("instance_choice_group_hero_rwd");
    DecColInt("instance_choice_group_mapid");
    DecColStr("instance_choice_group_desc", 512);
    DecColStr("instance_choice_group_image", 64);
    DecColInt("instance_choice_group_mapcount");
    static const SNumberedCol kSub[] = {
        SIntCol("instance_choice_map_id%d_lv0"),      SStrCol("instance_choice_map_flag%d", 64),
        SIntCol("instance_choice_map_enterpos%d"),    SStrCol("instance_choice_map_desc%d", 512),
        SStrCol("instance_choice_map_hero_desc%d", 512), SStrCol("instance_choice_map_subimage%d", 64),
        SIntCol("instance_choice_map_lvmask%d"),      SIntCol("instance_choice_map_boss_modelid%d"),
        SIntCol("instance_choice_map_cond_taskid%d"), SIntCol("instance_choice_cond_priority%d"),
    };
    // Lays the ten columns out sub by sub, numbered from 0: the whole block of sub 0, starting
    // with instance_choice_map_id0_lv0, comes before that of sub 1.
    for (int s = 0; s < INST_CHOICE_SUBS; ++s)
        SDecNumberedCols(*this, kSub, s);
}

// ---- instance fights ----

SInstFightSetCreator::SInstFightSetCreator() : STabConfigCreatorT<SInstFightSet>("./settings/map/instfight.txt")
{
    static const char* const kHead[] = {"inst_fight_id", "inst_cost_fatigue", "inst_clean_time", "inst_min_viewtime",
                                        "inst_min_showtimetype"};
    for (const char* c : kHead)
        DecColInt(c);
    DecColStr("inst_fight_music", 64);
    static const char* const kRwd[] = {"inst_atk_score_a", "inst_atk_score_b", "inst_rwd_exp", "inst_rwd_money",
                                       "inst_rwd_histroy", "inst_rwd_energy", "inst_rwd_skillp", "inst_rwd_itemset",
                                       "inst_rwd_itemset_single", "inst_fight_map_spawn"};
    for (const char* c : kRwd)
        DecColInt(c);
    DecColStr("inst_fight_center", 64);
    DecColStr("inst_fight_self", 64);
    DecColStr("inst_fight_elem", 64);
    DecColInt("inst_fight_enemy_template");
    static const SNumberedCol kExchange[] = {
        SStrCol("inst_fight_%d_exchge_spawn_name", 64), SIntCol("inst_fight_%d_exchge_npc"),
        SIntCol("inst_fight_%d_exchge_lv"), SIntCol("inst_fight_%d_exchge_num"),
    };
    // Ten blocks of four columns, 40 in all, with the number in the middle of the name.
    for (int i = 0; i < 10; ++i)
        SDecNumberedCols(*this, kExchange, i);
    char name[64];
    DecColInt("inst_on_rp_enter");
    DecColInt("inst_off_rp_enter");
    DecColInt("inst_off_rp_recnpcid");
    // Three cameras with three text and five integer columns, 24 in all. The longest name, such as
    // inst_fight_camera_0_rltive_dist, has 31 characters and fits the buffer.
    for (int c = 0; c < 3; ++c) {
        static const char* const kStr[] = {"mapname", "circlename", "circlenode"};
        static const char* const kInt[] = {"rltive_x", "rltive_y", "rltive_z", "rltive_dir", "rltive_dist"};
        for (const char* f : kStr) {
            std::snprintf(name, sizeof name, "inst_fight_camera_%d_%s", c, f);
            DecColStr(name, 64);
        }
        for (const char* f : kInt) {
            std::snprintf(name, sizeof name, "inst_fight_camera_%d_%s", c, f);
            DecColInt(name);
        }
    }
    static const char* const kTail[] = {"inst_combat_type", "inst_on_start", "inst_on_stop", "inst_max_round",
                                        "inst_ui_show", "inst_arrange_type", "inst_ui_endtype",
                                        "inst_runtime_arrange_id", "inst_fight_camera_scale",
                                        "inst_fight_special_flag"};
    for (const char* c : kTail)
        DecColInt(c);
    DecColStr("inst_fight_special_ef", 64);
    static const char* const kEnd[] = {"inst_fight_cate", "inst_equal_rule", "inst_canjump_func",
                                       "inst_timeout_resulttype", "inst_timeout_userfunc"};
    for (const char* c : kEnd)
        DecColInt(c);
}

SInstanceChoiceCreator& SGetInstanceChoiceCreator()
{
    // Built on the first call, so the columns are declared when the creator is first asked for and
    // not at program start.
    static SInstanceChoiceCreator s_Creator;
    return s_Creator;
}

SInstFightSetCreator& SGetInstFightSetCreator()
{
    static SInstFightSetCreator s_Creator;
    return s_Creator;
}

SInstanceChoice* SGetInstanceChoiceTable()
{
    // The cast gives null both for a missing table and for one of another type; in either case the
    // table is looked up by name instead.
    if (auto* t = dynamic_cast<SInstanceChoice*>(SGetInstanceChoice()))
        return t;
    return SGetCfgAs<SInstanceChoice>("InstanceChoice");
}

SInstFightSet* SGetInstFightTable()
{
    if (auto* t = dynamic_cast<SInstFightSet*>(SGetInstFightSet()))
        return t;
    return SGetCfgAs<SInstFightSet>("InstFight");
}

STabConfigQueryer SInstChoiceGroupRow(int32_t g)
{
    STabConfigQueryer q;
    if (const SInstanceChoice* t = SGetInstanceChoiceTable())
        t->GetQueryer(g - 1, q);
    return q;
}

int32_t SInstChoiceGroupInt(int32_t g, int32_t col)
{
    STabConfigQueryer q = SInstChoiceGroupRow(g);
    return q.IsValid() ? q.GetInt(col) : 0;
}

int32_t SInstChoiceSubInt(int32_t g, int32_t s, int32_t field)
{
    // The range test comes before the column is worked out, because a sub outside the range would
    // point at a column of something else.
    return s >= 0 && s < INST_CHOICE_SUBS ? SInstChoiceGroupInt(g, SInstChoiceSubCol(s, field)) : 0;
}
