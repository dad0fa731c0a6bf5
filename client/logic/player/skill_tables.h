// The skill classes' other tables: the main skill series (mainskill.txt), the series of each
// profession (profseriesskill.txt), the level cost table (skllrtcfg.txt), the enhancement table
// and the numeric parameter tables numeric_0..9.txt, with the lookups built after loading.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/tab_config.h"

// mainskill.txt: series id, name, icon, learn type, then 36 skill ids.
enum : int32_t { MAINSERIES_NAME = 1, MAINSERIES_ICON = 2, MAINSERIES_LEARNTYPE = 3, MAINSERIES_SKILL = 4,
                 MAINSERIES_SKILLS = 36 };

class SMainSeriesRelationSet : public STabConfigHelper {
public:
    explicit SMainSeriesRelationSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // Builds the series of each skill id, the per-row counts and the list of listed ids.
    bool Load(ILogicCfg* earlier) override;
    // Skill id i (0-based cell) of the series; 0 for series 0, past the rows or an empty cell.
    int32_t GetSkill(int32_t series, int32_t i) const;
    int32_t GetSkillCount(int32_t series) const;
    // The series (row + 1 of the last row listing it) of a skill id; 0 outside 1..4000 or unlisted.
    int32_t GetSeriesOfSkill(int32_t skillId) const;
    const std::vector<int32_t>& GetListedSkills() const { return m_Listed; }

private:
    uint8_t m_SeriesOf[4001] = {};
    std::vector<int32_t> m_Counts;
    std::vector<int32_t> m_Listed;
};

class SMainSeriesRelationSetCreator : public STabConfigCreatorT<SMainSeriesRelationSet> {
public:
    SMainSeriesRelationSetCreator();
};

// profseriesskill.txt: profession 0..3, series value (must be 0), ten main series ids.
class SProfSkillMainSeriesRelationSet : public STabConfigHelper {
public:
    enum { PROFS = 4, SERIES = 10 };
    explicit SProfSkillMainSeriesRelationSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // Refuses a row whose profession is outside 0..3 or whose series value is not 0.
    bool Load(ILogicCfg* earlier) override;
    int32_t GetSeriesCount(int32_t prof, int32_t series) const;
    int32_t GetSeriesId(int32_t prof, int32_t series, int32_t i) const;

private:
    int32_t m_Row[PROFS] = {-1, -1, -1, -1};
    int32_t m_Count[PROFS] = {};
};

class SProfMainSeriesRelationSetCreator : public STabConfigCreatorT<SProfSkillMainSeriesRelationSet> {
public:
    SProfMainSeriesRelationSetCreator();
};

// skllrtcfg.txt: row n - 1 describes reaching level n; column 1 is its skill-point cost.
class SSkillLvRtCfg : public STabConfigHelper {
public:
    enum { MAX_LEVEL = 120 };
    explicit SSkillLvRtCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // Builds the running sums of the costs of rows 1 .. rows - 1.
    bool Load(ILogicCfg* earlier) override;
    // Cost column of level n, n capped at the row count; 0 without rows or for n below 1.
    int32_t GetLevelCost(int32_t level) const;
    // The points a reset gives back for level L: 0 for 1, the sum for 2..120, 2147483647 else.
    int32_t GetRefund(int32_t level) const;

private:
    std::vector<int32_t> m_Sums;  // m_Sums[k - 1] = cost of rows 1..k
};

class SSkillLvRtCfgCreator : public STabConfigCreatorT<SSkillLvRtCfg> {
public:
    SSkillLvRtCfgCreator();
};

// skillenhance.txt, loaded as it is.
class SSkillEnhanceSet : public STabConfigHelper {
public:
    explicit SSkillEnhanceSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SSkillEnhanceSetCreator : public STabConfigCreatorT<SSkillEnhanceSet> {
public:
    SSkillEnhanceSetCreator();
};

// numeric_%d.txt: five integer and five text parameters per row.
class SSkillNumeric : public STabConfigHelper {
public:
    explicit SSkillNumeric(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SSkillNumericCreator : public STabConfigCreatorT<SSkillNumeric> {
public:
    explicit SSkillNumericCreator(int32_t index);
};

// What a kind-2 numeric cell gives an action.
struct SSkillNumericAct {
    int32_t m_Values[6] = {};
};

// Parses text cell (row, column) of numeric table `table` (0..4) as up to seven comma-separated
// integers: answers the first (the kind; 0 for a missing cell). Kind 2 fills act with the second
// and third numbers / 20, the fourth / 400, then the fifth to seventh; kind 1 fills only byte.
int32_t SParseSkillNumericCell(int32_t table, int32_t row, int32_t column, SSkillNumericAct* act, uint8_t* byte);
// The same for a text.
int32_t SParseSkillNumericText(const char* text, SSkillNumericAct* act, uint8_t* byte);

// Hands the skill tables' creators to the start-up registration lists (once) and registers the
// numeric tables whose files exist after list 5.
// audiocfg.txt ("AudioCfg"): one column, audio_name; row id - 1 holds audio id id.
class SAudioCfg : public STabConfigHelper {
public:
    explicit SAudioCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SAudioCfgCreator : public STabConfigCreatorT<SAudioCfg> {
public:
    SAudioCfgCreator();
};

// combatcameractrl.txt ("CombatCameraCtrl"): the row id, then eleven columns for each of three
// camera slots. The three camera-position columns of a slot share the one name
// "camera_combat_%d_camerapos_x", as the data files have them; only their order tells them apart.
class SCameraCombatCfg : public STabConfigHelper {
public:
    explicit SCameraCombatCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SCameraCombatCfgCreator : public STabConfigCreatorT<SCameraCombatCfg> {
public:
    enum { SLOTS = 3, SLOT_COLUMNS = 11 };
    SCameraCombatCfgCreator();
};

// Puts the skill, audio and combat camera tables' creators in the configuration creators, and
// the numbered skill tables after list 5.
void SFillSkillCfgCreators(SCfgListCreators& table);
// Registers "SkillNumeric_%d" for each existing "./settings/skill/numeric_%d.txt"; false at the
// first failed registration.
bool SRegisterSkillNumericCfgs(ILogicCfgMgr* mgr);

// The loaded tables, or null.
SMainSeriesRelationSet* SGetMainSeriesTable();
SProfSkillMainSeriesRelationSet* SGetProfSeriesTable();
SSkillLvRtCfg* SGetSkillLvRtTable();

// Series queries (0 without the tables).
int32_t SGetMainSeriesSkill(int32_t series, int32_t i);
int32_t SGetMainSeriesSkillCnt(int32_t series);
int32_t SGetSkillMainSeries(int32_t skillId);
int32_t SGetProfSeriesCount(int32_t prof, int32_t series);
int32_t SGetProfSeriesId(int32_t prof, int32_t series, int32_t i);
// Column 3 of the series row; -1 without it. Column 1 and 2: "" without it.
int32_t SGetMainSeriesLearnType(int32_t series);
const char* SGetMainSeriesName(int32_t series);
const char* SGetMainSeriesIcon(int32_t series);
// The skill-point cost of reaching level n for the skill (scaled by skill_attr_lvup_percent); 0
// when the skill has no template row.
int32_t SGetSkillLvUpCost(int32_t skillId, int32_t level);
// The reset refund of level L (not scaled).
int32_t SGetSkillLvRefund(int32_t level);
