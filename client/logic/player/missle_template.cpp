// The missile template table.
#include "client/logic/player/missle_template.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "client/core/client_cfg_data.h"


// Turns the text columns of the missile template rows into ready-to-use lookups and finds rows by
// template id. Load reads the rows and then BuildLookups resolves, for each row, the move line
// through the creator's finder and the turn angles through this parser; the getters at the end map
// id to row id - 1. The parser scales degrees so that 65536 is a full turn: "90;-90" gives 16384
// and -16384, and "450" gives 16384 again. "30,40x,50" yields only the first entry, and null text
// yields none.
int32_t SParseMissleChgAngles(const char* text, int32_t (&angles)[SMissleTemplateLookup::MAX_CHG_ANGLES])
{
    int32_t count = 0;
    if (!text)
        return 0;
    const char* p = text;
    while (count < SMissleTemplateLookup::MAX_CHG_ANGLES) {
        // The test of *p has to come first, because strchr also finds the terminating zero and the
        // loop would run past the end of the text.
        while (*p && std::strchr(",;| \t", *p))
            ++p;
        if (!*p)
            break;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        const long degrees = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || (*end && !std::strchr(",;| \t", *end)))
            break;
        // Whole turns add nothing: keep the degrees within one turn before scaling.
        angles[count++] = static_cast<int32_t>((degrees % 360) * 65536 / 360);
        p = end;
    }
    return count;
}

SMissleTemplateSet::SMissleTemplateSet(const STabConfigCreator& creator) : STabConfigHelper(creator)
{
    // Only SMissleTemplateSetCreator carries a finder. With another kind of creator the cast gives
    // null, the finder stays null and no row gets a move line.
    if (const auto* own = dynamic_cast<const SMissleTemplateSetCreator*>(&creator))
        m_MoveLineFinder = own->GetMoveLineFinder();
}

bool SMissleTemplateSet::Load(ILogicCfg* earlier)
{
    // When the rows fail to load, the lookups are left as they were.
    if (!STabConfigHelper::Load(earlier))
        return false;
    BuildLookups();
    return true;
}

// Starts from fresh defaults for every row, so a row without a move line keeps -1. Pointers handed
// out earlier by GetLookup must not be used after a rebuild, since the vector's contents are
// replaced.
void SMissleTemplateSet::BuildLookups()
{
    m_Lookups.assign(static_cast<size_t>(GetRowNum() > 0 ? GetRowNum() : 0), SMissleTemplateLookup());
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        SMissleTemplateLookup& l = m_Lookups[static_cast<size_t>(row)];
        const char* line = GetStr(row, MISSLET_COM_MOVELINE);
        if (m_MoveLineFinder && line && *line)
            l.m_MoveLine = m_MoveLineFinder(line);
        l.m_ChgAngleCount = SParseMissleChgAngles(GetStr(row, MISSLET_COLIDE_CHGANGLE), l.m_ChgAngles);
        // "0", the table's blank, turns nothing: no list.
        bool turns = false;
        // One non-zero entry keeps the whole list, zeros included, because the position of an
        // entry decides which hit it belongs to: "0,90" keeps both entries, while "0,0" or "360"
        // ends with a count of 0.
        for (int32_t i = 0; i < l.m_ChgAngleCount; ++i)
            turns = turns || l.m_ChgAngles[i] != 0;
        if (!turns)
            l.m_ChgAngleCount = 0;
    }
}

const SMissleTemplateLookup* SMissleTemplateSet::GetLookup(int32_t row) const
{
    // The sign is tested before the cast, as a negative row would turn into a huge unsigned index.
    return row >= 0 && static_cast<size_t>(row) < m_Lookups.size() ? &m_Lookups[static_cast<size_t>(row)] : nullptr;
}

// The columns must stand in the order of the MISSLET_ enum, since rows are read by those indices:
// missle_com_moveline is entry 37, as MISSLET_COM_MOVELINE says. A new column needs both places
// and MISSLET_COLUMN_COUNT changed.
SMissleTemplateSetCreator::SMissleTemplateSetCreator(SMissleMoveLineFinder finder)
    : STabConfigCreatorT<SMissleTemplateSet>(
          "./settings/skill/missletemplate.txt",
          {
              STabInt("missle_id"),
              STabStr("missle_desc"),
              STabInt("missle_move_kind"),
              STabInt("missle_move_style"),
              STabInt("missle_speed"),
              STabInt("missle_accelerate"),
              STabInt("missle_accelerateex"),
              STabInt("missle_speedmax"),
              STabInt("missle_speedmin"),
              STabInt("missle_lifetime"),
              STabInt("missle_hight"),
              STabInt("missle_zspeed"),
              STabInt("missle_autoexplode"),
              STabInt("missle_damageinterval"),
              STabInt("missle_canrepeatdamage"),
              STabInt("missle_atkp"),
              STabInt("missle_zacceleration"),
              STabInt("missle_colide_range"),
              STabInt("missle_colide_vanlish"),
              STabInt("missle_max_hitcount"),
              STabInt("missle_max_hitcount_pertime"),
              STabStr("missle_colide_chgangle"),
              STabInt("missle_colide_stop"),
              STabInt("missle_startwaittime"),
              STabInt("missle_mcolide_flag"),
              STabInt("missle_represent_flag"),
              STabInt("missle_mcolide_z"),
              STabInt("missle_atkfollower"),
              STabInt("missle_collide_followerskill"),
              STabInt("missle_mcolideflloweref"),
              STabInt("missle_ignore_barrier"),
              STabInt("missle_followhurtaway"),
              STabInt("missle_followskillstate"),
              STabInt("missle_follow_style"),
              STabInt("missle_follow_selecttype"),
              STabInt("missle_max_flyed_dist"),
              STabInt("missle_max_flyed_g"),
              STabStr("missle_com_moveline"),
              STabInt("missle_com_moveline_scale_x"),
              STabInt("missle_com_moveline_scale_y"),
              STabInt("missle_com_moveline_scale_z"),
              STabInt("missle_com_moveline_rol"),
              STabInt("missle_com_moveline_pitch"),
              STabInt("missle_com_moveline_yaw"),
              STabInt("missle_com_moveline_autochgdir"),
              STabInt("missle_com_moveline_loop"),
              STabStr("missle_ef_0"),
              STabStr("missle_ef_1"),
              STabStr("missle_ef_2"),
              STabStr("missle_ef_3"),
              STabStr("missle_ef_4"),
              STabStr("missle_ef_5"),
              STabInt("missle_subskill_id"),
              STabInt("missle_subskill_casttime"),
              STabInt("missle_subskill_id_ex"),
              STabInt("missle_subskill_casttime_ex"),
              STabInt("missle_collideef_flag"),
              STabInt("missle_colliderange_scale_speed"),
              STabInt("missle_colliderange_scale_max"),
              STabInt("missle_revivetime"),
              STabInt("missle_skilldamage_enable"),
              STabInt("missle_damage_land"),
              STabInt("missle_damage_filter_self"),
              STabInt("missle_damage_filter_type"),
              STabInt("missle_exchg_id_0"),
              STabInt("missle_exchg_prob_0"),
              STabInt("missle_exchg_id_1"),
              STabInt("missle_exchg_prob_1"),
              STabInt("missle_exchg_id_2"),
              STabInt("missle_exchg_prob_2"),
              STabInt("missle_exchg_id_3"),
              STabInt("missle_exchg_prob_3"),
              STabInt("missle_exchg_id_4"),
              STabInt("missle_exchg_prob_4"),
              STabInt("missle_exchg_enable"),
              STabInt("missle_follow_rechginterval"),
              STabInt("missle_follow_chgangle_limit")
          }),
      m_MoveLineFinder(finder)
{}

// Prefers the set that SGetMissleTemplateSet returns, and falls back to the configuration
// registered as "MissleTemplate" when that is null or of another type.
SMissleTemplateSet* SGetMissleTemplateTable()
{
    if (auto* t = dynamic_cast<SMissleTemplateSet*>(SGetMissleTemplateSet()))
        return t;
    return SGetCfgAs<SMissleTemplateSet>("MissleTemplate");
}

STabConfigQueryer SGetMissleTemplateRow(int32_t id)
{
    STabConfigQueryer q;
    const SMissleTemplateSet* t = SGetMissleTemplateTable();
    // Ids start at 1, so id 1 is row 0. For id 0, a negative id or a missing table the queryer
    // goes back unbound.
    if (t && id >= 1)
        t->GetQueryer(id - 1, q);
    return q;
}

// Only the lower bound is checked here; GetLookup answers null for ids past the last row.
const SMissleTemplateLookup* SGetMissleTemplateLookup(int32_t id)
{
    const SMissleTemplateSet* t = SGetMissleTemplateTable();
    return t && id >= 1 ? t->GetLookup(id - 1) : nullptr;
}
