// The skill template table's checks and conversions, and the series, level and numeric tables.
#include "tests/client/logic/player/skill_test_util.h"

namespace {

using skilltest::SkillRow;

// Fixture for checks that load a template table of their own. LoadTemplate writes the rows to a
// second file and reads it through a second creator that is never registered, so the table
// SkillFixture loaded, the one SGetSkillTemplateRow reads, is not replaced.
class SkillTablesTest : public skilltest::SkillFixture {
protected:
    // Loads a template table of the rows on its own; null when it is refused.
    SSkillTemplateSet* LoadTemplate(const std::vector<SkillRow>& rows)
    {
        const std::string path = m_Dir / "other_template.txt";
        znvtest::WriteFile(path, skilltest::TemplateText(rows));
        m_Other.SetFilePath(path.c_str());
        // A null from DoCreate stays null through the cast, so a refused table and an object of
        // another type both reach the test as null.
        return dynamic_cast<SSkillTemplateSet*>(m_Other.DoCreate());
    }
    SSkillTemplateSetCreator m_Other;
};

TEST_F(SkillTablesTest, RowsBreakingARuleRefuseTheTable)
{
    struct Case {
        int32_t m_Col;
        const char* m_Value;
        bool m_Accepted;
    };
    // Each case alters one cell of an otherwise valid row, so a refusal can only come from that
    // cell. The pairs around a limit show where it lies: style 3 loads, while 4 and -1 do not.
    const Case cases[] = {
        {SKILLT_STYLE, "3", true},        {SKILLT_STYLE, "4", false},         {SKILLT_STYLE, "-1", false},
        {SKILLT_BASICTYPE, "2", false},   {SKILLT_LV, "0", false},            {SKILLT_MAX_LV, "0", false},
        {SKILLT_TARGET, "-1", false},     {SKILLT_HURTPERCENT, "-1", false},  {SKILLT_COST_VAL, "-1", false},
        {SKILLT_DAMAGE_TYPE, "2", false}, {SKILLT_DAMAGE_TYPE, "1", true},
    };
    for (const Case& c : cases) {
        // The cell goes into the second row behind a valid first one, which shows that a single
        // bad row refuses the whole table rather than being skipped.
        std::vector<SkillRow> rows{SkillRow(1), SkillRow(2)};
        rows[1].Set(c.m_Col, c.m_Value);
        EXPECT_EQ(LoadTemplate(rows) != nullptr, c.m_Accepted) << "column " << c.m_Col << " = " << c.m_Value;
    }
    // A table with no rows at all still loads; only a bad row refuses it.
    EXPECT_NE(LoadTemplate({}), nullptr);
}

TEST_F(SkillTablesTest, MsColumnsBecomeTicksAndFilterDegreesBecomeAngleUnits)
{
    struct Case {
        int32_t m_Ms;
        int32_t m_Ticks;
    };
    // A tick is 50 ms and the division drops the remainder: 49 gives 0, 99 gives 1, 100 gives 2. A
    // negative value is not divided: -7 stays -7, where a plain division by 50 would give 0.
    const Case cases[] = {{1, 0}, {49, 0}, {50, 1}, {99, 1}, {100, 2}, {0, 0}, {-7, -7}};
    std::vector<SkillRow> rows;
    for (const Case& c : cases) {
        // Ids run from 1 in case order, so case i sits in row i. The seven cases take rows 0 to 6,
        // and the two filter rows below become rows 7 and 8.
        SkillRow r(static_cast<int>(rows.size()) + 1);
        r.Set(SKILLT_MINISTUNTIME, c.m_Ms).Set(SKILLT_COMBAT_EXTIME, c.m_Ms).Set(SKILLT_ACTNO_INTERRUPTIME, c.m_Ms);
        rows.push_back(r);
    }
    // Both rows hold the same 360, so the filter type alone decides whether the parameter is
    // converted: type 2 takes it as degrees, type 1 keeps the plain number.
    rows.push_back(SkillRow(8).Set(SKILLT_FILTER_TYPE, 2).Set(SKILLT_FILTER_PARAM1, 360));
    rows.push_back(SkillRow(9).Set(SKILLT_FILTER_TYPE, 1).Set(SKILLT_FILTER_PARAM1, 360));
    SSkillTemplateSet* t = LoadTemplate(rows);
    ASSERT_NE(t, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int32_t row = static_cast<int32_t>(i);
        EXPECT_EQ(t->GetInt(row, SKILLT_MINISTUNTIME), cases[i].m_Ticks) << cases[i].m_Ms;
        EXPECT_EQ(t->GetInt(row, SKILLT_COMBAT_EXTIME), cases[i].m_Ticks);
        EXPECT_EQ(t->GetInt(row, SKILLT_ACTNO_INTERRUPTIME), cases[i].m_Ticks);
    }
    // A full turn comes out as 65535 and not 65536, which still fits in 16 bits.
    EXPECT_EQ(t->GetInt(7, SKILLT_FILTER_PARAM1), 65535);
    EXPECT_EQ(t->GetInt(8, SKILLT_FILTER_PARAM1), 360);
}

TEST_F(SkillTablesTest, RowReaderOfAMissingRowIsUnbound)
{
    EXPECT_TRUE(SGetSkillTemplateRow(10).IsValid());
    EXPECT_EQ(SGetSkillTemplateRow(10).GetInt(SKILLT_ID), 10);
    // The fixture's ids are 1 to 10, so 0 and 11 are the nearest misses on either side.
    for (int32_t id : {0, 11, -3}) {
        const STabConfigQueryer q = SGetSkillTemplateRow(id);
        EXPECT_FALSE(q.IsValid());
        // An unbound reader answers -1 for numbers and an empty text for strings. A cell may hold
        // -1 as well, so IsValid is what tells a missing row from such a value.
        EXPECT_EQ(q.GetInt(SKILLT_LV), -1);
        EXPECT_STREQ(q.GetStr(SKILLT_NAME), "");
    }
}

class SkillSeriesTest : public skilltest::SkillFixture {
protected:
    // Runs inside SetUp after the template table is registered and before LoadAll, so these tables
    // load together with the templates.
    void RegisterMoreCfgs() override
    {
        // Series 1 lists 3 and 5, series 2 lists 5 (the later row wins), 0 and 4001 are empty.
        AddTable("MainSkill", m_Main, "mainskill.txt",
                 {{"1", "Fire", "fire.png", "7", "3", "5", "0", "4001"}, {"2", "Ice", "ice.png", "8", "5"}});
        // The zero between series 2 and 1 is a gap: it is left out of the count but keeps its
        // place, so series 1 is found at index 2.
        AddTable("ProfSeriesSkill", m_Prof, "profseriesskill.txt", {{"1", "0", "2", "0", "1"}});
        // 50 levels costing 10 each but level 3 (costing 30).
        std::vector<std::vector<std::string>> costs;
        for (int i = 1; i <= 50; ++i)
            costs.push_back({std::to_string(i), i == 3 ? "30" : "10", "0", "0"});
        AddTable("SkillRtCfg", m_Rt, "skllrtcfg.txt", costs);
    }
    std::vector<SkillRow> Templates() override
    {
        std::vector<SkillRow> rows = SkillFixture::Templates();
        // Index 1 is skill 2. Its level 3 cost becomes 30 * 1500 / 1000 = 45, while skill 1 pays
        // the plain 30.
        rows[1].Set(SKILLT_LVUP_PERCENT, 1500);
        return rows;
    }
    // The creators are members because the manager is handed their addresses; TearDown releases
    // the manager while they still exist.
    SMainSeriesRelationSetCreator m_Main;
    SProfMainSeriesRelationSetCreator m_Prof;
    SSkillLvRtCfgCreator m_Rt;
};

TEST_F(SkillSeriesTest, SeriesLookups)
{
    EXPECT_EQ(SGetSkillMainSeries(3), 1);
    EXPECT_EQ(SGetSkillMainSeries(5), 2);
    EXPECT_EQ(SGetSkillMainSeries(4001), 0);
    // Skill 5 still counts in series 1, although the lookup from skill to series answers 2 for it.
    EXPECT_EQ(SGetMainSeriesSkillCnt(1), 2);
    EXPECT_EQ(SGetMainSeriesSkillCnt(3), 0);
    EXPECT_EQ(SGetMainSeriesSkill(1, 1), 5);
    EXPECT_EQ(SGetMainSeriesSkill(1, 2), 0);
    EXPECT_EQ(SGetMainSeriesSkill(0, 0), 0);
    EXPECT_EQ(SGetMainSeriesSkill(1, -1), 0);
    EXPECT_EQ(SGetMainSeriesLearnType(2), 8);
    EXPECT_STREQ(SGetMainSeriesName(1), "Fire");
    // The count is 2 although the last series is at index 2, so a loop up to the count would miss
    // it.
    EXPECT_EQ(SGetProfSeriesCount(1, 0), 2);
    EXPECT_EQ(SGetProfSeriesCount(1, 1), 0);
    EXPECT_EQ(SGetProfSeriesId(1, 0, 0), 2);
    EXPECT_EQ(SGetProfSeriesId(1, 0, 2), 1);
    EXPECT_EQ(SGetProfSeriesId(0, 0, 0), 0);
    EXPECT_EQ(SGetProfSeriesId(1, 0, 10), 0);
}

TEST_F(SkillSeriesTest, LevelCostsAndRefunds)
{
    EXPECT_EQ(SGetSkillLvUpCost(1, 3), 30);
    EXPECT_EQ(SGetSkillLvUpCost(1, 200), 10);  // capped at the 50 rows
    EXPECT_EQ(SGetSkillLvUpCost(2, 3), 45);    // 1500 per mille
    EXPECT_EQ(SGetSkillLvUpCost(11, 3), 0);    // no template row
    EXPECT_EQ(SGetSkillLvRefund(1), 0);
    // The refund adds up the costs of the levels below the given one: level 2 gives back 10, level
    // 4 gives back 10 + 10 + 30 = 50, and level 1 nothing.
    EXPECT_EQ(SGetSkillLvRefund(2), 10);
    EXPECT_EQ(SGetSkillLvRefund(4), 50);
    // Levels 121 and 0 get the largest 32-bit value in place of a sum.
    EXPECT_EQ(SGetSkillLvRefund(121), 2147483647);
    EXPECT_EQ(SGetSkillLvRefund(0), 2147483647);
}

TEST_F(SkillSeriesTest, ProfessionTableRefusesAnUnknownProfessionOrSeriesValue)
{
    // The first text fails on its second column, since profession 1 with 0 there loads in the
    // fixture above; the other two fail on the profession.
    for (const char* bad : {"1\t1", "4\t0", "-1\t0"}) {
        const std::string path = m_Dir / "prof_bad.txt";
        SProfMainSeriesRelationSetCreator creator;
        // With no rows TableText gives just the leading lines, and the bad row is then appended as
        // raw text.
        std::string text = skilltest::TableText(creator, {});
        text += std::string(bad) + "\t1\r\n";
        znvtest::WriteFile(path, text);
        creator.SetFilePath(path.c_str());
        EXPECT_EQ(creator.DoCreate(), nullptr) << bad;
    }
}

TEST(SkillNumericTest, CellTextGivesTheKindAndTheActionValues)
{
    SSkillNumericAct act;
    uint8_t byte = 0;
    EXPECT_EQ(SParseSkillNumericText("2,40,60,800,1,2,3", &act, &byte), 2);
    // 40, 60 and 800 arrive as 2, 3 and 2, while the last three numbers come through unchanged.
    const int32_t want[6] = {2, 3, 2, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(act.m_Values[i], want[i]) << i;
    // Kind 2 leaves the byte alone; only the kind 1 text below fills it.
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(SParseSkillNumericText("1,77", &act, &byte), 1);
    EXPECT_EQ(byte, 77);
    // Empty, null and non-numeric text all give kind 0, so a caller needs no check of its own
    // before parsing.
    EXPECT_EQ(SParseSkillNumericText("", &act, &byte), 0);
    EXPECT_EQ(SParseSkillNumericText(nullptr, &act, &byte), 0);
    EXPECT_EQ(SParseSkillNumericText("x", &act, &byte), 0);
}

TEST(SkillSideTables, AudioAndCombatCameraColumns)
{
    SAudioCfgCreator audio;
    ASSERT_EQ(audio.GetCols().size(), 1u);
    EXPECT_EQ(audio.GetCols()[0].m_Name, "audio_name");
    EXPECT_STREQ(audio.GetPath(), "./settings/other/audiocfg.txt");
    SCameraCombatCfgCreator camera;
    const auto& cols = camera.GetCols();
    // One id column and three slots of 11 columns: slot k starts at 1 + 11 * k, so slot 1 starts
    // at 12 and slot 2 ends at 33.
    ASSERT_EQ(cols.size(), 34u);
    EXPECT_EQ(cols[0].m_Name, "combat_camera_id");
    EXPECT_EQ(cols[1].m_Name, "camera_combat_0_resname");
    // The three camera-position columns of a slot share one name.
    for (int i = 7; i <= 9; ++i)
        EXPECT_EQ(cols[static_cast<size_t>(i)].m_Name, "camera_combat_0_camerapos_x") << i;
    EXPECT_EQ(cols[11].m_Name, "camera_combat_0_dist");
    EXPECT_EQ(cols[12].m_Name, "camera_combat_1_resname");
    EXPECT_EQ(cols[33].m_Name, "camera_combat_2_dist");
    EXPECT_STREQ(camera.GetPath(), "./settings/other/combatcameractrl.txt");
}

}  // namespace
