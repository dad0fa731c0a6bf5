// The skill series, level cost, enhancement and numeric tables.
#include "client/logic/player/skill_tables.h"

#include <cstdio>
#include <string>

#include "client/core/client_cfg_data.h"
#include "client/logic/player/skill_template.h"
#include "file/pak_manager.h"

namespace {

// Declares the columns of the skill, audio and combat camera tables, derives lookup data when some
// of the skill tables load, and answers queries on them. SFillSkillCfgCreators hands the creators
// to the config list; after the rows are read, a table's Load builds the arrays its getters use.
// The free query functions find their table through this template, which takes the object passed
// in if it casts to T and otherwise the config registered under the name; with neither they return
// a fixed fallback. Main series are numbered from 1, so the row is the series minus 1 and 0 means
// none.
template <class T>
T* TableOf(ILogicCfg* fromData, const char* name)
{
    if (auto* t = dynamic_cast<T*>(fromData))
        return t;
    return SGetCfgAs<T>(name);
}

}  // namespace

SMainSeriesRelationSetCreator::SMainSeriesRelationSetCreator()
    : STabConfigCreatorT<SMainSeriesRelationSet>("./settings/skill/mainskill.txt")
{
    DecColInt("mainseries_id");
    DecColStr("mainseries_name", 64);
    DecColStr("mainseries_icon", 64);
    DecColInt("mainseries_learntype");
    char name[48];
    // These columns must stay adjacent and in order: the readers reach cell i by adding i to the
    // number of the first one.
    for (int i = 0; i < MAINSERIES_SKILLS; ++i) {
        std::snprintf(name, sizeof name, "mainseries_subskill_%d", i);
        DecColInt(name);
    }
}

// Derives the number of listed skills per series and the reverse map from skill to series. The
// base Load has to run first, because both loops depend on its rows.
bool SMainSeriesRelationSet::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    // Cleared so that a repeated Load keeps nothing from the previous rows.
    for (uint8_t& s : m_SeriesOf)
        s = 0;
    m_Counts.assign(static_cast<size_t>(GetRowNum()), 0);
    m_Listed.clear();
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        for (int32_t i = 0; i < MAINSERIES_SKILLS; ++i) {
            const int32_t id = GetInt(row, MAINSERIES_SKILL + i);
            // Skips empty cells and keeps the write to m_SeriesOf in range; a skipped cell is not
            // counted either. A skill listed in two rows counts in both but maps to the later one.
            if (id < 1 || id > SKILL_ID_MAX)
                continue;
            ++m_Counts[static_cast<size_t>(row)];
            // A byte, as the table keeps it: rows past 255 wrap.
            m_SeriesOf[id] = static_cast<uint8_t>(row + 1);
            m_Listed.push_back(id);
        }
    }
    return true;
}

// Here i is the cell position, not a rank among the filled cells: with cells 7, 0, 9 the count is
// 2, yet skill 9 sits at i = 2. To see every skill, walk up to MAINSERIES_SKILLS and pass over
// zeros.
int32_t SMainSeriesRelationSet::GetSkill(int32_t series, int32_t i) const
{
    if (series < 1 || series > GetRowNum() || i < 0 || i >= MAINSERIES_SKILLS)
        return 0;
    const int32_t id = GetInt(series - 1, MAINSERIES_SKILL + i);
    return id > 0 ? id : 0;
}

int32_t SMainSeriesRelationSet::GetSkillCount(int32_t series) const
{
    if (series < 1 || series > static_cast<int32_t>(m_Counts.size()))
        return 0;
    return m_Counts[static_cast<size_t>(series - 1)];
}

// Gives the series counted from 1, or 0 for an id that is out of range or that no row lists.
int32_t SMainSeriesRelationSet::GetSeriesOfSkill(int32_t skillId) const
{
    return skillId >= 1 && skillId <= SKILL_ID_MAX ? m_SeriesOf[skillId] : 0;
}

SProfMainSeriesRelationSetCreator::SProfMainSeriesRelationSetCreator()
    : STabConfigCreatorT<SProfSkillMainSeriesRelationSet>("./settings/skill/profseriesskill.txt")
{
    // Load and GetSeriesId read these columns by number: 0 is the prof, 1 the series, and 2 + i
    // the main series in cell i. Reordering them breaks both.
    DecColInt("prof_main_prof");
    DecColInt("prof_main_series");
    char name[48];
    for (int i = 0; i < SProfSkillMainSeriesRelationSet::SERIES; ++i) {
        std::snprintf(name, sizeof name, "prof_main_mainseries_%d", i);
        DecColInt(name);
    }
}

// Indexes the rows by prof, so their order in the file is free. A single row with a prof out of
// range or a nonzero second column fails the whole load.
bool SProfSkillMainSeriesRelationSet::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    for (int p = 0; p < PROFS; ++p) {
        // -1 marks a prof without a row, which GetSeriesId tests before it reads a cell.
        m_Row[p] = -1;
        m_Count[p] = 0;
    }
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        const int32_t prof = GetInt(row, 0);
        if (prof < 0 || prof >= PROFS || GetInt(row, 1) != 0)
            return false;
        m_Row[prof] = row;
        for (int32_t i = 0; i < SERIES; ++i)
            if (GetInt(row, 2 + i) > 0)
                ++m_Count[prof];
    }
    return true;
}

// Load accepts only rows of series 0, so any other series has a count of 0.
int32_t SProfSkillMainSeriesRelationSet::GetSeriesCount(int32_t prof, int32_t series) const
{
    return prof >= 0 && prof < PROFS && series == 0 ? m_Count[prof] : 0;
}

int32_t SProfSkillMainSeriesRelationSet::GetSeriesId(int32_t prof, int32_t series, int32_t i) const
{
    if (prof < 0 || prof >= PROFS || series != 0 || m_Row[prof] < 0 || i < 0 || i >= SERIES)
        return 0;
    const int32_t id = GetInt(m_Row[prof], 2 + i);
    return id > 0 ? id : 0;
}

SSkillLvRtCfgCreator::SSkillLvRtCfgCreator()
    : STabConfigCreatorT<SSkillLvRtCfg>("./settings/skill/skllrtcfg.txt",
                                        {STabInt("skill_lv_rt"), STabInt("skill_lv_costenergyp"),
                                         STabInt("skill_lv_costcrystal"), STabInt("skill_lv_boundary_limit")})
{
}

// Builds running totals: m_Sums[k - 1] is the cost of levels 1 to k. Costs of 10, 20 and 30 give
// the sums 10 and 30; the last row is left out because a refund covers only the levels below the
// given one.
bool SSkillLvRtCfg::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    m_Sums.clear();
    int32_t sum = 0;
    for (int32_t k = 1; k < GetRowNum() && k < MAX_LEVEL; ++k) {
        // Wraps as the 32-bit sum would; the table's data never comes near.
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(GetInt(k - 1, 1)));
        m_Sums.push_back(sum);
    }
    return true;
}

// A level past the table costs as much as the last row: with 3 rows, level 5 reads row index 2.
int32_t SSkillLvRtCfg::GetLevelCost(int32_t level) const
{
    const int32_t rows = GetRowNum();
    if (rows <= 0 || level < 1)
        return 0;
    return GetInt((level < rows ? level : rows) - 1, 1);
}

// Sums the costs of the levels below the given one. With costs 10, 20 and 30, level 3 gives 10 +
// 20 = 30, and level 5 gives 30 too. A level outside 1 to MAX_LEVEL gives the largest 32-bit
// value, so adding to the result can overflow.
int32_t SSkillLvRtCfg::GetRefund(int32_t level) const
{
    if (level == 1)
        return 0;
    if (level < 2 || level > MAX_LEVEL)
        return 2147483647;
    const size_t k = static_cast<size_t>(level - 1);
    // A level past the table's sums gives the largest sum there is.
    if (m_Sums.empty())
        return 0;
    return k <= m_Sums.size() ? m_Sums[k - 1] : m_Sums.back();
}

SSkillEnhanceSetCreator::SSkillEnhanceSetCreator()
    : STabConfigCreatorT<SSkillEnhanceSet>("./settings/skill/skillenhance.txt")
{
    DecColInt("skill_enhance_cfg_attr_id");
    DecColStr("skill_enhance_cfg_attr_name", 64);
    DecColStr("skill_enhance_cfg_attr_desc", 256);
    DecColStr("skill_enhance_cfg_attr_image", 64);
    DecColInt("skill_enhance_cfg_attr_status_id");
    DecColInt("skill_enhance_cfg_attr_dehance_status_id");
    char name[64];
    // Two groups of five columns follow the six above, three numbers and then two texts in each,
    // so group 0 starts at column 6 and group 1 at column 11.
    for (int i = 0; i < 2; ++i) {
        std::snprintf(name, sizeof name, "skill_attr_enhance_cfg_rpenhance_%d_type", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "skill_attr_enhance_cfg_rpenhance_%d_param0", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "skill_attr_enhance_cfg_rpenhance_%d_param1", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "skill_attr_enhance_cfg_rpenhance_%d_strparam0", i);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "skill_attr_enhance_cfg_rpenhance_%d_strparam1", i);
        DecColStr(name, 64);
    }
}

namespace {
std::string NumericPath(int32_t index)
{
    char path[64];
    std::snprintf(path, sizeof path, "./settings/skill/numeric_%d.txt", index);
    return path;
}
}  // namespace

SSkillNumericCreator::SSkillNumericCreator(int32_t index) : STabConfigCreatorT<SSkillNumeric>(NumericPath(index).c_str())
{
    char name[48];
    // The numbers take columns 0 to 4 and the texts 5 to 9, so the first text is column 5 for
    // SParseSkillNumericCell.
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "skill_numeric_param_%d", i);
        DecColInt(name);
    }
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "skill_numeric_param_str_%d", i);
        DecColStr(name, 256);
    }
}

// The first number picks the output: 2 fills act, 1 stores the second number in byte, cut to 8
// bits (300 becomes 44). It is returned even if the matching pointer is null or the kind writes
// nothing, so a nonzero result does not prove that an output was set.
int32_t SParseSkillNumericText(const char* text, SSkillNumericAct* act, uint8_t* byte)
{
    int v[7] = {};
    // Fewer than seven numbers are accepted and the rest stay 0. Null, empty or non-numeric text
    // returns 0 and leaves both outputs untouched.
    if (!text || std::sscanf(text, "%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) < 1)
        return 0;
    if (v[0] == 2 && act) {
        // Integer division drops the fraction: "2,50,100,800,1,2,3" gives 2, 5, 2, 1, 2, 3.
        act->m_Values[0] = v[1] / 20;
        act->m_Values[1] = v[2] / 20;
        act->m_Values[2] = v[3] / 400;
        act->m_Values[3] = v[4];
        act->m_Values[4] = v[5];
        act->m_Values[5] = v[6];
    } else if (v[0] == 1 && byte) {
        *byte = static_cast<uint8_t>(v[1]);
    }
    return v[0];
}

int32_t SParseSkillNumericCell(int32_t table, int32_t row, int32_t column, SSkillNumericAct* act, uint8_t* byte)
{
    const STabConfigHelper* t = SGetSkillNumericCfg(table);
    // Only tables 0 to 4 fall back to the config registered by name, although up to ten are
    // registered.
    if (!t && table >= 0 && table < 5) {
        char name[32];
        std::snprintf(name, sizeof name, "SkillNumeric_%d", table);
        t = SGetCfgAs<SSkillNumeric>(name);
    }
    if (!t || row < 0 || row >= t->GetRowNum())
        return 0;
    return SParseSkillNumericText(t->GetStr(row, column), act, byte);
}

bool SRegisterSkillNumericCfgs(ILogicCfgMgr* mgr)
{
    // Each creator is made once, then kept and reused, so a repeated call registers the same
    // objects again.
    static SSkillNumericCreator* s_Creators[10] = {};
    if (!mgr)
        return false;
    char name[32];
    for (int32_t i = 0; i < 10; ++i) {
        // A missing file is no error: its number is skipped and later ones are still tried. A
        // refused registration, however, stops the loop and leaves the earlier ones in place.
        if (!SPakfileMgr::IsFileExist(NumericPath(i).c_str()))
            continue;
        if (!s_Creators[i])
            s_Creators[i] = new SSkillNumericCreator(i);
        std::snprintf(name, sizeof name, "SkillNumeric_%d", i);
        if (!mgr->RegisterCfg(name, s_Creators[i], 0))
            return false;
    }
    return true;
}

SAudioCfgCreator::SAudioCfgCreator() : STabConfigCreatorT<SAudioCfg>("./settings/other/audiocfg.txt")
{
    DecColStr("audio_name", 64);
}

SCameraCombatCfgCreator::SCameraCombatCfgCreator()
    : STabConfigCreatorT<SCameraCombatCfg>("./settings/other/combatcameractrl.txt")
{
    DecColInt("combat_camera_id");
    char name[48];
    for (int i = 0; i < SLOTS; ++i) {
        // The texts of a slot come before its numbers, and a slot's columns are complete before
        // the next slot begins.
        for (const char* text : {"resname", "circlename", "routinename"}) {
            std::snprintf(name, sizeof name, "camera_combat_%d_%s", i, text);
            DecColStr(name, 64);
        }
        for (const char* num : {"pos_x", "pos_y", "pos_z", "camerapos_x", "camerapos_x", "camerapos_x", "dir",
                                "dist"}) {
            std::snprintf(name, sizeof name, "camera_combat_%d_%s", i, num);
            DecColInt(name);
        }
    }
}

void SFillSkillCfgCreators(SCfgListCreators& table)
{
    // The table stores plain pointers to the creators, so they must be static; locals would dangle
    // after the return.
    static SSkillTemplateSetCreator s_Template;
    static SMainSeriesRelationSetCreator s_Main;
    static SProfMainSeriesRelationSetCreator s_Prof;
    static SSkillLvRtCfgCreator s_LvRt;
    static SSkillEnhanceSetCreator s_Enhance;
    // The keys for the main series, prof and level cost tables must match the names the getters
    // below pass to TableOf, or their fallback finds nothing.
    table.m_Creators["SkillTemplate"] = &s_Template;
    table.m_Creators["MainSkill"] = &s_Main;
    table.m_Creators["ProfSeriesSkill"] = &s_Prof;
    table.m_Creators["SkillRtCfg"] = &s_LvRt;
    table.m_Creators["SkillEnhance"] = &s_Enhance;
    static SAudioCfgCreator s_Audio;
    static SCameraCombatCfgCreator s_CombatCamera;
    table.m_Creators["AudioCfg"] = &s_Audio;
    table.m_Creators["CombatCameraCtrl"] = &s_CombatCamera;
    // The numeric tables go in through a function because which of them exist is known only after
    // looking for their files.
    table.m_Registrars[5] = &SRegisterSkillNumericCfgs;
}

SMainSeriesRelationSet* SGetMainSeriesTable()
{
    return TableOf<SMainSeriesRelationSet>(SGetMainSeriesRelationSet(), "MainSkill");
}
SProfSkillMainSeriesRelationSet* SGetProfSeriesTable()
{
    return TableOf<SProfSkillMainSeriesRelationSet>(SGetProfSkillMainSeriesRelationSet(), "ProfSeriesSkill");
}
SSkillLvRtCfg* SGetSkillLvRtTable() { return TableOf<SSkillLvRtCfg>(SGetSkillLvRtCfg(), "SkillRtCfg"); }

int32_t SGetMainSeriesSkill(int32_t series, int32_t i)
{
    const SMainSeriesRelationSet* t = SGetMainSeriesTable();
    return t ? t->GetSkill(series, i) : 0;
}
int32_t SGetMainSeriesSkillCnt(int32_t series)
{
    const SMainSeriesRelationSet* t = SGetMainSeriesTable();
    return t ? t->GetSkillCount(series) : 0;
}
int32_t SGetSkillMainSeries(int32_t skillId)
{
    const SMainSeriesRelationSet* t = SGetMainSeriesTable();
    return t ? t->GetSeriesOfSkill(skillId) : 0;
}
int32_t SGetProfSeriesCount(int32_t prof, int32_t series)
{
    const SProfSkillMainSeriesRelationSet* t = SGetProfSeriesTable();
    return t ? t->GetSeriesCount(prof, series) : 0;
}
int32_t SGetProfSeriesId(int32_t prof, int32_t series, int32_t i)
{
    const SProfSkillMainSeriesRelationSet* t = SGetProfSeriesTable();
    return t ? t->GetSeriesId(prof, series, i) : 0;
}
int32_t SGetMainSeriesLearnType(int32_t series)
{
    const SMainSeriesRelationSet* t = SGetMainSeriesTable();
    // -1 for a series that does not exist, so that no learn type matches it.
    if (!t || series < 1 || series > t->GetRowNum())
        return -1;
    return t->GetInt(series - 1, MAINSERIES_LEARNTYPE);
}
const char* SGetMainSeriesName(int32_t series)
{
    const SMainSeriesRelationSet* t = SGetMainSeriesTable();
    return t && series >= 1 ? t->GetStr(series - 1, MAINSERIES_NAME) : "";
}
const char* SGetMainSeriesIcon(int32_t series)
{
    const SMainSeriesRelationSet* t = SGetMainSeriesTable();
    return t && series >= 1 ? t->GetStr(series - 1, MAINSERIES_ICON) : "";
}

int32_t SGetSkillLvUpCost(int32_t skillId, int32_t level)
{
    const STabConfigQueryer row = SGetSkillTemplateRow(skillId);
    const SSkillLvRtCfg* t = SGetSkillLvRtTable();
    if (!row.IsValid() || !t)
        return 0;
    // The value is in thousandths, and an unset or negative one counts as 1000, the plain level
    // cost. A level cost of 250 at 1500 gives 375.
    int32_t percent = row.GetInt(SKILLT_LVUP_PERCENT);
    if (percent <= 0)
        percent = 1000;
    // Multiplied in 64 bits, since a cost of 3000000 at 1000 already exceeds 32 bits; the division
    // then rounds toward zero.
    return static_cast<int32_t>(static_cast<int64_t>(t->GetLevelCost(level)) * percent / 1000);
}

int32_t SGetSkillLvRefund(int32_t level)
{
    const SSkillLvRtCfg* t = SGetSkillLvRtTable();
    // Without the table the answers match GetRefund on an empty one: 0 for levels 1 to MAX_LEVEL,
    // the largest 32-bit value outside them.
    if (!t)
        return level == 1 ? 0 : level >= 2 && level <= SSkillLvRtCfg::MAX_LEVEL ? 0 : 2147483647;
    return t->GetRefund(level);
}
