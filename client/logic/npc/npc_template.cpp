// The NPC template table and its row accessor.
#include "client/logic/npc/npc_template.h"

#include <cstdio>

#include "client/core/client_cfg_data.h"

namespace {

// Turns a compact list of column runs into the full column declaration of the NPC template table,
// and gives access to the loaded rows. The creator expands the runs in list order, so a column's
// position has to equal its NPCTA_ index in the header; inserting or resizing a run shifts the
// columns after it. Loading then rewrites the revive delay in place. The row accessor looks the
// table up anew when it is constructed, in the client's configuration data first and the registry
// second.
struct SColRun {
    const char* m_Format;  // with one %d, or two for the dot curves
    int32_t m_Count;       // columns of the run (two-%d runs: columns per first number)
    bool m_Str;
    int32_t m_Width;
    int32_t m_Outer;  // 0: one %d; n: the first %d runs 0..n-1
};

// The declared order of the columns; runs of numbered columns count from 0.
const SColRun kColumns[] = {
    {"npcta_id", 1, false, 0, 0},
    {"npcta_mapid", 1, false, 0, 0},
    {"npcta_name", 1, true, 32, 0},
    {"npcta_type", 1, false, 0, 0},
    {"npcta_npc_combattype", 1, false, 0, 0},
    {"npcta_npc_combatactval", 1, false, 0, 0},
    {"npcta_cate_%d", 3, false, 0, 0},
    {"npcta_npc_quality", 1, false, 0, 0},
    {"npcta_headimage", 1, true, 64, 0},
    {"npcta_res", 1, false, 0, 0},
    {"npcta_radius", 1, false, 0, 0},
    {"npcta_extend_h", 1, false, 0, 0},
    {"npcta_buffid_onrevive", 1, false, 0, 0},
    {"npcta_buffid_ondeath", 1, false, 0, 0},
    {"npcta_drop", 1, false, 0, 0},
    {"npcta_instance_drop_%d", 3, false, 0, 0},
    {"npcta_dlgtime", 1, false, 0, 0},
    {"npcta_dlgstyle", 1, false, 0, 0},
    {"npcta_dlgid", 1, false, 0, 0},
    {"npcta_function", 1, false, 0, 0},
    {"npcta_function_param", 1, false, 0, 0},
    {"npcta_runspeed", 1, false, 0, 0},
    {"npcta_attackspeed", 1, false, 0, 0},
    {"npcta_special_flag", 1, false, 0, 0},
    {"npcta_summon_count", 1, false, 0, 0},
    {"npcta_reviveframe", 1, false, 0, 0},
    {"npcta_deathlieframe", 1, false, 0, 0},
    {"npcta_deathmovieid", 1, false, 0, 0},
    {"npcta_aitype", 1, false, 0, 0},
    {"npcta_server_aiflags", 1, false, 0, 0},
    {"npcta_ai_atkattr", 1, false, 0, 0},
    {"npcta_ai_param_%d", 20, false, 0, 0},
    {"npcta_killexp_%d", 12, false, 0, 0},
    {"npcta_life_%d", 12, false, 0, 0},
    {"npcta_ministun_%d", 12, false, 0, 0},
    {"npcta_ministunresist_%d", 12, false, 0, 0},
    {"npcta_explode_%d", 12, false, 0, 0},
    {"npcta_exploderist_%d", 12, false, 0, 0},
    {"npcta_break_%d", 12, false, 0, 0},
    {"npcta_breakrist_%d", 12, false, 0, 0},
    {"npcta_dot%d_damage_low_%d", 12, false, 0, 2},
    {"npcta_dot%d_defense_%d", 12, false, 0, 2},
    {"npcta_save_uuid", 1, true, 33, 0},
    {"npcta_cansave", 1, false, 0, 0},
    {"npcta_npc_autopath", 1, true, 64, 0},
    {"npcta_skill_%d", 10, false, 0, 0},
    {"npcta_skill_passive", 1, false, 0, 0},
    {"npcta_barrier", 1, false, 0, 0},
    {"npcta_barrier_autoflag", 1, false, 0, 0},
    {"npcta_ignore_resist_%d", 12, false, 0, 0},
    {"npcta_dec_dmg_%d", 12, false, 0, 0},
    {"npcta_force_use_figureflag", 1, false, 0, 0},
    {"npcta_figure_flag", 1, false, 0, 0},
    {"npcta_taskstep_ef", 1, false, 0, 0},
    {"npcta_delta_heated_pause", 1, false, 0, 0},
    {"npcta_force_ministun_type", 1, false, 0, 0},
    {"npcta_force_ministun_param", 1, false, 0, 0},
    {"npcta_healthbar_size_%d", 3, false, 0, 0},
    {"npcta_hurtstate_bloodperc", 1, false, 0, 0},
    {"npcta_introduce", 1, true, 128, 0},
    {"npcta_spawn_flag", 1, false, 0, 0},
    {"npcta_npc_autopath_fix", 1, true, 128, 0},
    {"npcta_drop_%d", 3, false, 0, 0},
    {"npcta_rpscale", 1, false, 0, 0},
};

}  // namespace

SNpcTemplateSetCreator::SNpcTemplateSetCreator() : STabConfigCreator("./settings/npc/npctemplate.txt")
{
    char name[64];
    for (const SColRun& run : kColumns) {
        const int32_t outer = run.m_Outer > 0 ? run.m_Outer : 1;
        // The outer number changes slowest: the damage run gives dot0 0 to 11 at columns 151 to
        // 162, then dot1 0 to 11 at 163 to 174, which is the layout NPCTA_DOT_DAMAGE relies on.
        for (int32_t o = 0; o < outer; ++o) {
            for (int32_t i = 0; i < run.m_Count; ++i) {
                // A run of one column skips formatting and uses its format text as the name.
                const char* n = run.m_Format;
                if (run.m_Outer > 0) {
                    std::snprintf(name, sizeof name, run.m_Format, o, i);
                    n = name;
                } else if (run.m_Count > 1) {
                    std::snprintf(name, sizeof name, run.m_Format, i);
                    n = name;
                }
                if (run.m_Str)
                    DecColStr(n, run.m_Width);
                else
                    DecColInt(n);
            }
        }
    }
}

// Answers null when the allocation fails instead of throwing.
ILogicCfg* SNpcTemplateSetCreator::CreateCfg() { return new (std::nothrow) SNpcTemplateSet(*this); }

bool SNpcTemplateSet::Load(ILogicCfg* earlier)
{
    // The rows have to be loaded before they can be converted; a failed load answers false with no
    // conversion.
    if (!STabConfigHelper::Load(earlier))
        return false;
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        // The column is overwritten, so loaded content may be converted only once: 3000 becomes
        // 60, and a second pass would make that 1. Values from 1 to 49 become 0.
        const int32_t ms = GetInt(row, NPCTA_REVIVEFRAME);
        if (ms >= 1)
            SetInt(row, NPCTA_REVIVEFRAME, ms / 50);
    }
    return true;
}

const STabConfigHelper* SGetNpcTemplateTable()
{
    // The cast gives null both for a missing set and for one that is not a tab table; either way
    // the registry is asked.
    const auto* table = dynamic_cast<const STabConfigHelper*>(SGetNpcTemplateSet());
    return table ? table : SGetCfgAsTab("NpcTemplate");
}

int32_t SGetNpcTemplateCount()
{
    const STabConfigHelper* table = SGetNpcTemplateTable();
    return table ? table->GetRowNum() : 0;
}

SNpcTemplateQueryer::SNpcTemplateQueryer(int32_t templateId)
{
    const STabConfigHelper* table = SGetNpcTemplateTable();
    // The id is a row position, not a search in npcta_id: id 1 reads row 0, and the last valid id
    // equals the row count.
    if (table && templateId >= 1 && templateId <= table->GetRowNum())
        table->GetQueryer(templateId - 1, *this);
}

bool SNpcTemplateQueryer::GetCurve(int32_t firstColumn, int32_t grade, int32_t out[4]) const
{
    // A refused grade leaves out untouched.
    if (grade > 2)
        return false;
    // Every negative grade counts as 0. For NPCTA_LIFE (67), grade 1 reads columns 71 to 74 and
    // grade 2 reads 75 to 78. An unbound accessor still answers true, with -1 in the four slots.
    const int32_t block = grade < 0 ? 0 : grade;
    for (int32_t i = 0; i < 4; ++i)
        out[i] = GetInt(firstColumn + block * 4 + i);
    return true;
}
