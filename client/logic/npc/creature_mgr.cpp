/*
 * Declares the layout of the creature config files and serves lookups and ordered lists built from
 * the template table. The creators name the columns and keys to load. The template table is then
 * reached through SGetCreatureTemplateTable, by single id through a queryer or row by row in
 * BuildCfg. BuildCfg must run before the Begin and Next calls can yield ids. Template ids are row
 * numbers plus one throughout, which leaves 0 free to mean none.
 */
#include "client/logic/npc/creature_mgr.h"

#include <cstdio>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "script/script_env.h"

// Readers fetch cells by CREATURE_ATTR_ constants rather than by these names, so check any change
// in the columns or their order against those constants.
SCreatureTemplateSetCreator::SCreatureTemplateSetCreator()
    : STabConfigCreatorT<SCreatureTemplateSet>("./settings/npc/creature.txt")
{
    char name[64];
    DecColInt("creature_attr_id");
    DecColInt("creature_attr_sort_idx");
    DecColStr("creature_attr_name", 17);
    DecColStr("creature_attr_desc", 64);
    DecColStr("creature_attr_intro", 64);
    DecColStr("creature_attr_square_icon", 64);
    for (const char* col : {"creature_attr_lock_type", "creature_attr_npc_tmp_id", "creature_attr_npc_model_id",
                            "creature_attr_type", "creature_attr_use_type", "creature_attr_min_color",
                            "creature_attr_max_color", "creature_attr_upgrade_stone",
                            "creature_attr_upgrade_stone_num", "creature_attr_append_exp",
                            "creature_attr_sell_price_fix", "creature_attr_common_skillid",
                            "creature_attr_active_skillid"})
        DecColInt(col);
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "creature_attr_passive_skillid%d", i);
        DecColInt(name);
    }
    DecColInt("creature_attr_manual_skillid");
    // The upper bound is inclusive, giving 17 columns from creature_attr_quality0_attrid to
    // creature_attr_quality16_attrid. The longest of these names has 30 characters and fits the
    // buffer.
    for (int i = 0; i <= 16; ++i) {
        std::snprintf(name, sizeof name, "creature_attr_quality%d_attrid", i);
        DecColInt(name);
    }
    for (const char* col : {"creature_attr_patch_resource_id", "creature_attr_patch_need_num",
                            "creature_attr_omni_patch_num", "creature_attr_fightsoul_rand_id",
                            "creature_attr_log_event"})
        DecColInt(col);
}

SCreatureCfgCreator::SCreatureCfgCreator() : SIniConfigCreatorT<SCreatureCfg>("./settings/npc/creaturecfg.ini")
{
    // Keys belong to the section opened last, so each Begin needs its End before the next section
    // starts.
    BeginDecSection("CreatureCommonVar");
    for (const char* key : {"bag_extend_size", "bag_extend_cost", "initial_bag_num", "max_bag_num"})
        DecKeyInt(key);
    EndDecSection();
    BeginDecSection("CreatureTraining");
    DecKeyInt("resource_cost");
    DecKeyInt("ib_cost");
    EndDecSection();
}

SCreatureQualityCfgCreator::SCreatureQualityCfgCreator()
    : STabConfigCreatorT<SCreatureQualityCfg>("./settings/npc/creaturequality.txt")
{
    DecColInt("creature_quality_lv");
    DecColStr("creature_quality_lv_desc", 64);
    for (const char* col : {"creature_quality_atk_ef_id", "creature_quality_defense_ef_id",
                            "creature_quality_heal_ef_id", "creature_quality_lv_limit", "creature_quality_exp_param_k",
                            "creature_quality_exp_param_b", "creature_quality_sell_param_k",
                            "creature_quality_sell_param_b"})
        DecColInt(col);
    char name[64];
    // Nine stems with two parameters each give 18 columns, paired by stem: phy_atk_param0,
    // phy_atk_param1, then mag_atk_param0 and so on.
    for (const char* stem : {"phy_atk", "mag_atk", "phy_def", "mag_def", "health", "break", "break_rst", "explode",
                             "explode_rst"}) {
        for (int i = 0; i < 2; ++i) {
            std::snprintf(name, sizeof name, "creature_quality_%s_param%d", stem, i);
            DecColInt(name);
        }
    }
    DecColInt("creature_quality_creature_color");
    DecColInt("creature_quality_creature_num");
    DecColStr("creature_quality_material_name", 64);
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "creature_quality_material%d", i);
        DecColInt(name);
    }
    DecColInt("creature_quality_crystal_need");
}

const SCreatureTemplateSet* SGetCreatureTemplateTable()
{
    // The cast yields null both when no set is installed and when it is of another type. Either
    // way the loaded config named "creature" is used instead.
    if (const auto* t = dynamic_cast<const SCreatureTemplateSet*>(SGetCreatureTemplateSet()))
        return t;
    return SGetCfgAs<SCreatureTemplateSet>("creature");
}

SCreatureTemplateQueryer::SCreatureTemplateQueryer(int32_t templateId)
{
    const SCreatureTemplateSet* table = SGetCreatureTemplateTable();
    // Id 1 is row 0. With an id below 1 or no table the queryer is left unfilled, which is why
    // callers test IsValid before reading.
    if (table && templateId >= 1)
        table->GetQueryer(templateId - 1, *this);
}

SCreatureMgr::SCreatureMgr()
{
    // Each cursor starts at the end of its own list. Adding to or sorting a std::list leaves its
    // end iterator valid, so BuildCfg does not disturb them.
    for (int32_t i = 0; i < CREATURE_TYPE_NUM; ++i)
        m_Cursors[i] = m_Lists[i].end();
}

bool SCreatureMgr::Init()
{
    // Without the environment (tools, tests of the world alone) there is no script object to set.
    IScriptEnv* env = SGetClientScriptEnv();
    // The object must be pushed before SetByPath can bind it to the global name. If either step
    // fails, Init returns false.
    return !env || (env->PushObject(SSCRIPTOBJARG{this, "SCreatureMgr"}) && env->SetByPath("G_CreatureMgr"));
}

// Appends to the lists without emptying them, so it expects to run once on fresh lists. Without a
// table they stay empty.
void SCreatureMgr::BuildCfg()
{
    const SCreatureTemplateSet* table = SGetCreatureTemplateTable();
    for (int32_t r = 0; table && r < table->GetRowNum(); ++r) {
        const int32_t colour = table->GetInt(r, CREATURE_ATTR_MIN_COLOR);
        const int32_t type = table->GetInt(r, CREATURE_ATTR_TYPE);
        const int32_t sortIdx = table->GetInt(r, CREATURE_ATTR_SORT_IDX);
        // A sort index of 0 or less keeps a row out of the lists, though it can still be looked up
        // by id. The type is checked here because it indexes m_Lists below.
        if (sortIdx <= 0 || type < 0 || type >= CREATURE_TYPE_NUM)
            continue;
        m_Lists[type].push_back(SCreatureInfo{static_cast<uint32_t>(r + 1), colour, sortIdx});
    }
    // std::list::sort is a stable merge sort.
    for (SInfoList& list : m_Lists) {
        // Orders by sort index, then by colour: the pairs (2,1), (1,5), (1,3) become (1,3), (1,5),
        // (2,1). Colours compare as unsigned, so -1 would come last among equal sort indexes. Rows
        // equal in both keep their table order.
        list.sort([](const SCreatureInfo& a, const SCreatureInfo& b) {
            if (a.m_SortIdx != b.m_SortIdx)
                return a.m_SortIdx < b.m_SortIdx;
            return static_cast<uint32_t>(a.m_MinColor) < static_cast<uint32_t>(b.m_MinColor);
        });
    }
}

const char* SCreatureMgr::GetSquareIcon(int32_t templateId) const
{
    // An unknown id gives an empty string rather than null, so callers can use the result
    // directly.
    SCreatureTemplateQueryer q(templateId);
    return q.IsValid() ? q.GetStr(CREATURE_ATTR_SQUARE_ICON) : "";
}

const char* SCreatureMgr::GetCreatureName(int32_t templateId) const
{
    SCreatureTemplateQueryer q(templateId);
    return q.IsValid() ? q.GetStr(CREATURE_ATTR_NAME) : "";
}

int32_t SCreatureMgr::GetCreatureColor(int32_t templateId) const
{
    SCreatureTemplateQueryer q(templateId);
    // Here -1 marks an unknown template.
    return q.IsValid() ? q.GetInt(CREATURE_ATTR_MIN_COLOR) : -1;
}

void SCreatureMgr::BeginCreatureTmpIdIter(int32_t type)
{
    // The cast turns a negative type into a huge number, so one comparison rejects both ends of
    // the range.
    if (static_cast<uint32_t>(type) >= CREATURE_TYPE_NUM)
        return;
    // Begin also restarts a walk already under way. Types have separate cursors and can be walked
    // side by side, but two loops over the same type would share one.
    m_Cursors[type] = m_Lists[type].begin();
    m_CursorSet[type] = true;
}

uint32_t SCreatureMgr::NextCreatureTmpIdIter(int32_t type)
{
    // A cursor never placed by Begin reads as the end.
    if (static_cast<uint32_t>(type) >= CREATURE_TYPE_NUM || !m_CursorSet[type] || m_Cursors[type] == m_Lists[type].end())
        return 0;
    // Returns the current id and then advances. A list holding 7 and 9 gives 7, 9 and then 0 on
    // every call until Begin is called again.
    return (m_Cursors[type]++)->m_TemplateId;
}
