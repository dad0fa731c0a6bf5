/*
 * Declares the figure table's columns, loads its rows and answers lookups on them. The creator's
 * column list feeds the load, which then rescales one column in place, so later readers see the
 * converted value. Lookups speak in 1-based figure indexes while the rows underneath are 0-based,
 * and index 0 stands for no figure.
 */
#include "client/logic/npc/npc_figure.h"

#include <cstring>
#include <new>

#include "client/core/client_cfg_data.h"

// The columns are read by position through the NPCFIG_ constants, so this list must keep the order
// of that enum.
SNpcFigureSetCreator::SNpcFigureSetCreator()
    : STabConfigCreator(
          "./settings/npc/npcfigures.txt",
          {STabInt("npc_figure_id"), STabStr("npc_figure_res", 128), STabInt("npc_figure_flag"), STabInt("npc_figure_r"),
           STabInt("npc_figure_h"), STabStr("npc_figure_hurt_ef", 64), STabStr("npc_figure_death_res", 64),
           STabInt("npc_figure_skillwait_res"), STabStr("npc_figure_pick_ef", 64), STabStr("npc_figure_death_ef", 64),
           STabStr("npc_figure_revive_ef", 64), STabInt("npc_figure_run_distance"), STabInt("npc_figure_walk_distance"),
           STabInt("npc_figure_runback_distance"), STabInt("npc_figure_walkback_distance"), STabInt("npc_figure_popup_p"),
           STabInt("npc_figure_popup_speed_limit"), STabInt("npc_figure_popup_times_limit"),
           STabInt("npc_figure_bodytype"), STabInt("npc_figure_combatforward_run_p"),
           STabInt("npc_figure_combatbackward_run_p"), STabInt("npc_figure_combatbackward_type")})
{}

ILogicCfg* SNpcFigureSetCreator::CreateCfg() { return new (std::nothrow) SNpcFigureSet(*this); }

bool SNpcFigureSet::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        const int32_t limit = GetInt(r, NPCFIG_POPUP_SPEED_LIMIT);
        // Integer division: 50 becomes 2, and 1 to 19 become 0. The -1 is skipped because -1 / 20
        // would turn it into 0.
        if (limit != -1)
            SetInt(r, NPCFIG_POPUP_SPEED_LIMIT, limit / 20);
    }
    return true;
}

int32_t SNpcFigureSet::FindByRes(const char* name) const
{
    if (!name || !*name)
        return 0;
    for (int32_t r = 0; r < GetRowNum(); ++r)
        if (std::strcmp(GetStr(r, NPCFIG_RES), name) == 0)
            return r + 1;
    return 0;
}

const SNpcFigureSet* SGetNpcFigureTable()
{
    // The cast gives null for a null pointer or another type; the lookup by configuration name
    // then takes over.
    if (const auto* t = dynamic_cast<const SNpcFigureSet*>(SGetNpcFigureSet()))
        return t;
    return SGetCfgAs<SNpcFigureSet>("NpcFigure");
}

SNpcFigureQueryer::SNpcFigureQueryer(int32_t figureIndex)
{
    const SNpcFigureSet* table = SGetNpcFigureTable();
    // An index of 0, as FindByRes returns for no match, binds nothing.
    if (table && figureIndex >= 1)
        table->GetQueryer(figureIndex - 1, *this);
}
