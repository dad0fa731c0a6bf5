// The skill template table.
#include "client/logic/player/skill_template.h"

#include "client/core/client_cfg_data.h"

namespace {

// One entry of the column list below. The length does two jobs: above 0 it marks a text column and
// sets the limit passed to its declaration, and 0 marks an integer column.
struct SSkillColDec {
    const char* m_Name;
    int32_t m_MaxLen;  // 0: integer column
};

// The constructor declares the columns in exactly this order, and Load addresses cells by SKILLT_
// numbers, so an entry's place has to agree with its number. Adding or moving one means changing
// both. The fixed size catches only part of a slip: an entry too many does not compile, but one
// too few leaves a last entry with a null name.
const SSkillColDec kSkillCols[SKILLT_COLUMN_COUNT] = {
    {"skill_attr_id", 0},
    {"skill_attr_name", 64},
    {"skill_attr_tips_desc", 256},
    {"skill_attr_upgrade_desc", 128},
    {"skill_attr_initusable", 0},
    {"skill_attr_style", 0},
    {"skill_attr_act_style", 0},
    {"skill_attr_basictype", 0},
    {"skill_attr_lv", 0},
    {"skill_attr_player_lv", 0},
    {"skill_attr_max_lv", 0},
    {"skill_attr_target", 0},
    {"skill_attr_threat", 0},
    {"skill_attr_interruptmode", 0},
    {"skill_attr_group", 0},
    {"skill_attr_mostattack", 0},
    {"skill_attr_hurtpercent", 0},
    {"skill_attr_category_0", 0},
    {"skill_attr_category_1", 0},
    {"skill_attr_category_2", 0},
    {"skill_attr_castspeed", 0},
    {"skill_attr_castacion", 0},
    {"skill_attr_npcdamage_percent", 0},
    {"skill_attr_npcdamage_percent_lv_scale", 0},
    {"skill_attr_damage_avalable", 0},
    {"skill_attr_damage_type", 0},
    {"skill_attr_damage_val_0", 0},
    {"skill_attr_damage_lvp_0", 0},
    {"skill_attr_damage_lvp2_0", 0},
    {"skill_attr_damage_val_1", 0},
    {"skill_attr_damage_lvp_1", 0},
    {"skill_attr_damage_lvp2_1", 0},
    {"skill_attr_damage_val_2", 0},
    {"skill_attr_damage_lvp_2", 0},
    {"skill_attr_damage_lvp2_2", 0},
    {"skill_attr_cast_radius", 0},
    {"skill_attr_attack_radius", 0},
    {"skill_attr_attack_h", 0},
    {"skill_attr_canmovecast", 0},
    {"skill_attr_canturncast", 0},
    {"skill_attr_cost_type", 0},
    {"skill_attr_cost_val", 0},
    {"skill_attr_cost_p", 0},
    {"skill_attr_possensitive", 0},
    {"skill_attr_dirsensitive", 0},
    {"skill_attr_incostatus_0", 0},
    {"skill_attr_incostatus_prb0", 0},
    {"skill_attr_incostatus_tgt0", 0},
    {"skill_attr_filter_type", 0},
    {"skill_attr_filter_param1", 0},
    {"skill_attr_filter_param2", 0},
    {"skill_attr_icon", 64},
    {"skill_attr_cast_ef_name", 64},
    {"skill_attr_affect_ef_name", 64},
    {"skill_attr_hurt_ef_name", 64},
    {"skill_attr_hurt_away_efname", 64},
    {"skill_attr_hurtback_prob", 0},
    {"skill_attr_hurtback_dist", 0},
    {"skill_attr_hurtland", 0},
    {"skill_attr_hurtnormal_type", 0},
    {"skill_attr_casttype", 0},
    {"skill_attr_intterupt_cond", 0},
    {"skill_attr_ministun", 0},
    {"skill_attr_ministunresist_doing", 0},
    {"skill_attr_ministunresist_done", 0},
    {"skill_attr_ministuntime", 0},
    {"skill_attr_force_ctrl", 0},
    {"skill_insect_lv", 0},
    {"skill_mixrun_type", 0},
    {"skill_attr_chgdir_flag", 0},
    {"skill_attr_chgdir_angle_limit", 0},
    {"skill_attr_save", 0},
    {"skill_attr_ctrltype", 0},
    {"skill_attr_fadehurt_allow", 0},
    {"skill_attr_def_use_type", 0},
    {"skill_attr_switchdef_l", 0},
    {"skill_attr_act_script", 64},
    {"skill_attr_notify_trigger_flag", 0},
    {"skill_attr_actno_interruptime", 0},
    {"skill_attr_conticancel_cond", 0},
    {"skill_special_flag", 0},
    {"skill_extra_cd_skill_id", 0},
    {"skill_unable_image", 64},
    {"skill_attr_damage_use_self_filter", 0},
    {"skill_attr_original_lv_max", 0},
    {"skill_special_userdata_0", 0},
    {"skill_special_userdatalvchg_0", 0},
    {"skill_special_userdatalvchg2_0", 0},
    {"skill_user_data_valdisplaytype_0", 0},
    {"skill_special_userdata_1", 0},
    {"skill_special_userdatalvchg_1", 0},
    {"skill_special_userdatalvchg2_1", 0},
    {"skill_user_data_valdisplaytype_1", 0},
    {"skill_special_userdata_2", 0},
    {"skill_special_userdatalvchg_2", 0},
    {"skill_special_userdatalvchg2_2", 0},
    {"skill_user_data_valdisplaytype_2", 0},
    {"skill_special_userdata_3", 0},
    {"skill_special_userdatalvchg_3", 0},
    {"skill_special_userdatalvchg2_3", 0},
    {"skill_user_data_valdisplaytype_3", 0},
    {"skill_attr_learntype", 0},
    {"skill_attr_passive_statusdettach", 0},
    {"skill_attr_movie_0", 0},
    {"skill_attr_movie_1", 0},
    {"skill_attr_movie_2", 0},
    {"skill_attr_movie_3", 0},
    {"skill_attr_movie_4", 0},
    {"skill_attr_movie_5", 0},
    {"skill_attr_movie_enmey_0", 0},
    {"skill_attr_movie_enmey_1", 0},
    {"skill_attr_movie_enmey_2", 0},
    {"skill_attr_movie_enmey_3", 0},
    {"skill_attr_movie_enmey_4", 0},
    {"skill_attr_movie_enmey_5", 0},
    {"skill_attr_cast_max", 0},
    {"skill_attr_cast_min", 0},
    {"skill_attr_damage_use_filter", 0},
    {"skill_attr_lvup_percent", 0},
    {"skill_attr_combatval_calc_c_square", 0},
    {"skill_attr_combatval_calc_c_scale", 0},
    {"skill_attr_combatval_calc_c_fix", 0},
    {"skill_attr_combat_cd", 0},
    {"skill_attr_combat_wait", 0},
    {"skill_attr_combat_targetsel_func", 0},
    {"skill_attr_inner_status", 0},
    {"skill_attr_combat_extime", 0},
    {"skill_attr_combat_applysel_func", 0},
    {"skill_attr_quality", 0},
    {"skill_attr_capef_desc", 64},
    {"skill_attr_combat_teamfunc", 0},
    {"skill_attr_combateffect_id", 0},
    {"skill_attr_tips_desc_user_id", 0},
};

}  // namespace

// Walks the list once and declares each column by its length: skill_attr_name with 64 becomes a
// text column, skill_attr_id with 0 an integer one.
SSkillTemplateSetCreator::SSkillTemplateSetCreator() : STabConfigCreatorT<SSkillTemplateSet>("./settings/skill/skilltemplate.txt")
{
    for (const SSkillColDec& c : kSkillCols) {
        if (c.m_MaxLen > 0)
            DecColStr(c.m_Name, c.m_MaxLen);
        else
            DecColInt(c.m_Name);
    }
}

// Checks and converts the rows in a single pass, writing the converted values back into the table.
// The first bad row fails the whole load, and by then the rows before it have already been
// converted. A table without rows passes.
bool SSkillTemplateSet::Load(ILogicCfg* earlier)
{
    // The base load has to come first, since the loop works on the rows it brings in.
    if (!STabConfigHelper::Load(earlier))
        return false;
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        // The unsigned cast lets one comparison refuse both ends: -1 turns into 4294967295, which
        // is above 3. So the style stays in 0..3 and the basic type in 0..1.
        if (static_cast<uint32_t>(GetInt(row, SKILLT_STYLE)) > 3 || static_cast<uint32_t>(GetInt(row, SKILLT_BASICTYPE)) > 1)
            return false;
        // Both levels start at 1, while target, hurt percent and cost may be 0. The damage type is
        // 0 or 1, with negatives refused by the same cast.
        if (GetInt(row, SKILLT_LV) < 1 || GetInt(row, SKILLT_MAX_LV) < 1 || GetInt(row, SKILLT_TARGET) < 0 ||
            GetInt(row, SKILLT_HURTPERCENT) < 0 || GetInt(row, SKILLT_COST_VAL) < 0 ||
            static_cast<uint32_t>(GetInt(row, SKILLT_DAMAGE_TYPE)) > 1)
            return false;
        // These three columns are divided by 50 in place, so later readers get the converted
        // number: 1000 becomes 20, 99 becomes 1 and 49 becomes 0. The step must run once per
        // loaded row, as a second pass would turn that 20 into 0.
        for (int32_t col : {SKILLT_MINISTUNTIME, SKILLT_COMBAT_EXTIME, SKILLT_ACTNO_INTERRUPTIME}) {
            const int32_t ms = GetInt(row, col);
            // Zero and negative values are kept as the file has them.
            if (ms >= 1)
                SetInt(row, col, ms / 50);
        }
        // Only filter type 2 has its first parameter converted; for other types the number stays
        // as loaded.
        if (GetInt(row, SKILLT_FILTER_TYPE) == 2) {
            // Degrees into angle units; a full turn is 65535 here, not 65536.
            const int64_t deg = GetInt(row, SKILLT_FILTER_PARAM1);
            // The product is taken in 64 bits because in 32 it would overflow above 32768 degrees.
            // The division drops the fraction: 90 gives 16383 and 360 gives 65535.
            SetInt(row, SKILLT_FILTER_PARAM1, static_cast<int32_t>(deg * 65535 / 360));
        }
    }
    return true;
}

// Takes the set that SGetSkillTemplateSet answers if it really is of this class. The cast gives
// null for a null pointer or another type, and then the table is looked up by its name.
SSkillTemplateSet* SGetSkillTemplateTable()
{
    if (auto* t = dynamic_cast<SSkillTemplateSet*>(SGetSkillTemplateSet()))
        return t;
    return SGetCfgAs<SSkillTemplateSet>("SkillTemplate");
}

// Skill ids start at 1, so id 1 reads row 0. The row is found by position alone and skill_attr_id
// is not compared, so the file has to list its ids in order without gaps. An id below 1 or a
// missing table returns the queryer as it was constructed.
STabConfigQueryer SGetSkillTemplateRow(int32_t id)
{
    STabConfigQueryer q;
    const SSkillTemplateSet* t = SGetSkillTemplateTable();
    if (t && id >= 1)
        t->GetQueryer(id - 1, q);
    return q;
}

// A missing table counts as 0 rows, so a caller can't tell it from an empty one.
int32_t SGetSkillTemplateRowCount()
{
    const SSkillTemplateSet* t = SGetSkillTemplateTable();
    return t ? t->GetRowNum() : 0;
}
