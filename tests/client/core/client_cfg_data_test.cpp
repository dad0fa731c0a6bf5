// Client configuration data over the sample data root: registration lists, the 64 readers,
// a missing table, small text tables and name tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "client/core/client_cfg_data.h"
#include "client/core/small_text_tables.h"
#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/sample_data_once.h"
#include "tests/support/temp_dir.h"
#include "tests/support/table_text.h"
#include "tools/sample-data/sample_data.h"

namespace {

// A sample data root as the working folder (copied from the one the program wrote once), with a
// fresh process-wide registry.
class ClientCfgDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(znvtest::WriteSampleDataRootOnce(m_Root.path()));
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        // Kept so that TearDown can leave the temporary folder before the m_Root member is
        // destroyed.
        m_OldCwd = cwd;
        ASSERT_EQ(0, chdir(m_Root.path().c_str()));
        m_Mgr = SCreateLogicCfgMgr();
        SSetLogicCfgMgr(m_Mgr);
    }
    void TearDown() override {
        // The data is unloaded while the registry behind it still exists. The process-wide
        // pointers are cleared next, and the registry is released last.
        m_Data.Unload();
        SSetClientCfgData(nullptr);
        SSetLogicCfgMgr(nullptr);
        m_Mgr->Release();
        ASSERT_EQ(0, chdir(m_OldCwd.c_str()));
    }
    // The configuration creators of the program's logic table.
    static const SCfgListCreators& Creators() { return *znvtest::LogicWorldLinks().pCfgCreators; }
    // Fixture files and extra registrations must be in place before this call, because LoadAll
    // reads the registered tables here. The order is fixed: register, load the tables, publish
    // m_Data, then let it take its readers. A failure in the first two steps returns before m_Data
    // is published.
    bool LoadEverything() {
        if (!SRegisterClientCfgLists(m_Mgr, Creators()) || !m_Mgr->LoadAll()) return false;
        SSetClientCfgData(&m_Data);
        return m_Data.Load();
    }

    znvtest::TempDir m_Root;
    std::string m_OldCwd;
    ILogicCfgMgr* m_Mgr = nullptr;
    SClientCfgData m_Data;
};

}  // namespace

TEST_F(ClientCfgDataTest, LoadsTheSampleRoot) {
    ASSERT_TRUE(LoadEverything());
    for (int i = 0; i < SClientCfgData::CFG_COUNT; ++i) EXPECT_NE(nullptr, m_Data.GetCfg(i)) << SClientCfgData::GetCfgName(i);
    EXPECT_NE(nullptr, SGetStringRes());
    EXPECT_NE(nullptr, SGetTextFilterCfg());
    EXPECT_NE(nullptr, SGetScriptRes());
    EXPECT_NE(nullptr, SGetLoginScenceCfg());
    EXPECT_STREQ("Warrior", SGetStringRes()->IdToText(1));
    EXPECT_STREQ("Mystic", SGetStringRes()->ProfName(2));
    EXPECT_STREQ("female", SGetStringRes()->SexName(1));
    EXPECT_STREQ("sample", SGetStringRes()->IdToText(9));
    // 0 means refused: the text contains a word the filter knows. Without loaded data the same
    // function answers 1, as AccessorsAnswerNull shows.
    EXPECT_EQ(0, SIsTextPass("a badword", 0));
    EXPECT_STREQ("Hello", STransToolTxt(1, 1, 0));
    EXPECT_EQ(1, SGetPlayerMaxLv(0));
    // List 4 registers four PlayerLv tables, and the first argument follows them from 0: 3 still
    // finds a row, 4 does not.
    EXPECT_TRUE(SGetPlayerLvQueryer(3, 1).IsValid());
    EXPECT_FALSE(SGetPlayerLvQueryer(4, 1).IsValid());
    EXPECT_TRUE(SGetObjTemplateQueryer(1).IsValid());
    EXPECT_FALSE(SGetObjTemplateQueryer(0).IsValid());
    EXPECT_EQ(nullptr, SGetSkillNumericCfg(5));
    EXPECT_EQ(nullptr, SGetMapTrapCfg(0));
    EXPECT_EQ(nullptr, SGetMapTrapCfg(1001));
    // Words are counted from 1, so with 12 words the first is number 1 and the last is number 12,
    // equal to the count. Name table 3 has no file in the sample root and counts 0 words.
    EXPECT_STREQ("a", GetNewroleName(2, 1));
    EXPECT_STREQ("ola", GetNewroleName(2, 12));
    EXPECT_EQ(12, GetNewroleTbWordCnt(2));
    EXPECT_EQ(0, GetNewroleTbWordCnt(3));
}

TEST_F(ClientCfgDataTest, RegistrationListsInOrder) {
    auto list4 = SGetCfgListNames(4, Creators());
    EXPECT_EQ((std::vector<std::string>{"PlayerLv00", "PlayerLv10", "PlayerLv20", "PlayerLv30"}), list4);
    auto list1 = SGetCfgListNames(1, Creators());
    // List 1 is checked by its size and both ends and list 8 by its size alone, so adding a table
    // to either changes the numbers here.
    ASSERT_EQ(20u, list1.size());
    EXPECT_EQ("StringRes", list1.front());
    EXPECT_EQ("activitycfg", list1.back());
    EXPECT_EQ(12u, SGetCfgListNames(8, Creators()).size());
}

TEST_F(ClientCfgDataTest, AMissingTableStopsAfterTheReadersBeforeIt) {
    ASSERT_TRUE(SRegisterClientCfgLists(m_Mgr, Creators()));
    // The table is taken out after registration, so LoadAll still succeeds with the remaining
    // ones. The failure then comes from m_Data.Load, which finds no table under this name.
    m_Mgr->UnregisterCfg("MultiVal");
    ASSERT_TRUE(m_Mgr->LoadAll());
    SSetClientCfgData(&m_Data);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_Data.Load());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("MultiVal")) << err;
    // Readers are taken in index order. MultiVal has index 3, so 0 and 2 are set, while 3 and the
    // one after it stay null. The readers already taken are kept after the failure until Unload.
    EXPECT_NE(nullptr, m_Data.GetCfg(0));
    EXPECT_NE(nullptr, m_Data.GetCfg(2));
    EXPECT_EQ(nullptr, m_Data.GetCfg(3));
    EXPECT_EQ(nullptr, m_Data.GetCfg(4));
}

TEST_F(ClientCfgDataTest, AMissingFileFailsTheRegistryLoadAtThatTable) {
    // The relative path works because SetUp made the sample root the working folder. Unlike an
    // unregistered name, a registered table without its file already fails LoadAll, so m_Data.Load
    // is never reached.
    std::remove("settings/multivaluecfg.txt");
    EXPECT_FALSE(LoadEverything());
}

TEST_F(ClientCfgDataTest, NameTablesStopAtTheFirstMissingFile) {
    // The sample root brings tables 1 and 2. Files 3, 4 and 5 extend the unbroken run, while 7
    // lies behind the gap at 6 and stays unknown although its file exists.
    for (int i : {3, 4, 5, 7}) {
        znvtest::WriteFile(m_Root / ("settings/player/names/gen" + std::to_string(i) + ".txt"),
                           "namgen_keyword\r\n0\r\na\r\nb\r\nc\r\n");
    }
    ASSERT_TRUE(LoadEverything());
    for (int t = 1; t <= 5; ++t) EXPECT_NE(nullptr, SGetNameGenCfg(t)) << t;
    EXPECT_EQ(nullptr, SGetNameGenCfg(6));
    EXPECT_EQ(nullptr, SGetNameGenCfg(7));
    EXPECT_EQ(nullptr, SGetNameGenCfg(0));
    EXPECT_EQ(nullptr, SGetNameGenCfg(33));
    // Two heading lines come before the words, so the five lines of the fixture give three words:
    // a, b and c.
    EXPECT_EQ(3, GetNewroleTbWordCnt(4));
}

TEST_F(ClientCfgDataTest, MultiValueColumnsAndScriptTexts) {
    // Twelve columns: the id, a description and ten values. The second line holds one 0 for each
    // column, and the row with id 1 follows with v0 to v9.
    std::string mv = "multival_id\tmultival_desc";
    for (int k = 0; k < 10; ++k) mv += "\tmultival_" + std::to_string(k);
    mv += "\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n1\tdesc";
    for (int k = 0; k < 10; ++k) mv += "\tv" + std::to_string(k);
    mv += "\r\n";
    znvtest::WriteFile(m_Root / "settings/multivaluecfg.txt", mv);
    std::string res = "id\ttext\r\n0\t0\r\n";
    for (int i = 0; i < 40; ++i) res += std::to_string(i) + "\tline" + std::to_string(i) + "\r\n";
    znvtest::WriteFile(m_Root / "settings/scriptres/func_12_res.txt", res);
    // Same content under a file number the look-up does not accept, so the empty answer for 3200
    // cannot come from a missing file.
    znvtest::WriteFile(m_Root / "settings/scriptres/func_3200_res.txt", res);
    // Neighbours of that file with texts of their own: each keeps its own lines.
    znvtest::WriteFile(m_Root / "settings/scriptres/func_11_res.txt", "id\ttext\r\n0\t0\r\n1\televen\r\n");
    znvtest::WriteFile(m_Root / "settings/scriptres/func_13_res.txt", "id\ttext\r\n0\t0\r\n1\tthirteen\r\n2\tmore\r\n");
    ASSERT_TRUE(LoadEverything());
    const struct {
        int32_t category, file, line;
        const char* text;
    } kNeighbours[] = {{6, 11, 0, "eleven"}, {6, 11, 1, ""},  {6, 13, 0, "thirteen"}, {6, 13, 1, "more"},
                       {6, 13, 2, ""},       {6, 14, 0, ""},  {6, 10, 0, ""},         {6, 12, 1, "line1"},
                       {5, 12, 0, ""},       {1, 1, 0, "Hello"}, {1, 1, -1, ""},      {0, 1, 0, ""}};
    for (const auto& n : kNeighbours)
        EXPECT_STREQ(n.text, STransToolTxt(n.category, n.file, n.line)) << n.category << "/" << n.file << "/" << n.line;

    EXPECT_STREQ("v0", SIdToMultiVal(1, 0));
    EXPECT_STREQ("v9", SIdToMultiVal(1, 9));
    // Value columns run from 0 to 9, so 10 is past the end. The next check asks for an id that has
    // no row. Both give an empty text.
    EXPECT_STREQ("", SIdToMultiVal(1, 10));
    EXPECT_STREQ("", SIdToMultiVal(2, 0));
    EXPECT_STREQ("line0", STransToolTxt(6, 12, 0));
    EXPECT_STREQ("line31", STransToolTxt(6, 12, 31));
    EXPECT_STREQ("", STransToolTxt(6, 12, 32));
    EXPECT_STREQ("", STransToolTxt(6, 3200, 0));
    EXPECT_STREQ("", STransToolTxt(7, 1, 0));
}

TEST(ClientCfgDataNoCore, AccessorsAnswerNull) {
    SSetClientCfgData(nullptr);
    EXPECT_EQ(nullptr, SGetStringRes());
    EXPECT_STREQ("", SIdToMultiVal(1, 0));
    EXPECT_EQ(1, SIsTextPass("anything", 0));
    // The underscore is refused with no data loaded, so this rule does not depend on a table. The
    // plain name "ab" passes, as does any text in SIsTextPass above it when no filter is there.
    EXPECT_EQ(0, SIsNamePass("a_b"));
    EXPECT_EQ(1, SIsNamePass("ab"));
}

namespace {

// A table file of the creator's columns: the name row, the flag row and the given data rows.
std::string TabRows(const STabConfigCreator& c, const std::vector<std::string>& rows)
{
    // TableHead supplies the heading lines, so the first given row becomes data row 0. An empty
    // list gives a table that has headings but no data.
    std::string text = znvtest::TableHead(c.GetCols());
    for (const std::string& r : rows) text += r + "\r\n";
    return text;
}

// A row of an item template table: the name, then 135 integer or text cells holding `value`.
std::string ItemRow(const STabConfigCreator& c, const std::string& name, int value)
{
    std::string row = name;
    // Starts at 1 because cell 0 holds the name. The loop follows the creator's own columns, so
    // the row always fits its layout.
    for (size_t i = 1; i < c.GetCols().size(); ++i) row += "\t" + std::to_string(value);
    return row;
}

}  // namespace

// The derived blocks answer their look-ups on fixture tables written over the sample root.
TEST_F(ClientCfgDataTest, DerivedBlocksAnswerTheirLookups) {
    // Item tables: recover (detail 8) with one row, quest with four, gems with one.
    const STabConfigCreator& recover = SGetItemTableCreator(8);
    ASSERT_STREQ("itemrecover", SGetItemTableName(8));
    znvtest::WriteFile(m_Root / "settings/item/val_recover.txt", TabRows(recover, {ItemRow(recover, "rec", 81)}));
    const STabConfigCreator& quest = SGetItemTableCreator(10);
    ASSERT_STREQ("itemquest", SGetItemTableName(10));
    znvtest::WriteFile(m_Root / "settings/item/quest.txt",
                       TabRows(quest, {ItemRow(quest, "q1", 1), ItemRow(quest, "q2", 2), ItemRow(quest, "q3", 3),
                                       ItemRow(quest, "q4", 4)}));
    // One name column and 135 value columns make 136, so the last valid index is 135, the one read
    // from the recover row below.
    ASSERT_EQ(136u, quest.GetCols().size());
    // Shops 1 and 2 exist, 3 does not, so 4 is never registered although its file is there.
    znvtest::WriteFile(m_Root / "settings/item/buysell/2.txt",
                       TabRows(SGetBuySellGoodsLayout(), {"1,2,3,4\t0\t50\t1\t0\t0\t0\t0\t-1\t0\t1\t0\t7"}));
    // This file has headings and no rows. It is there to show that an existing file is not enough
    // when the number before it is missing.
    znvtest::WriteFile(m_Root / "settings/item/buysell/4.txt", TabRows(SGetBuySellGoodsLayout(), {}));
    // Range rewards 1 and 2: weights 5 + 7 and 10.
    znvtest::WriteFile(m_Root / "settings/map/instrwd/r1.txt",
                       TabRows(SGetInstRwdLayout(0), {"5\titem\t1\t1", "7\titem\t1\t1"}));
    znvtest::WriteFile(m_Root / "settings/map/instrwd/r2.txt", TabRows(SGetInstRwdLayout(0), {"10\titem\t1\t1"}));
    // Crafting shop 1 with two entries.
    znvtest::WriteFile(m_Root / "settings/item/compound/1.txt",
                       TabRows(SGetCompoundShopLayout(), {"11\t100\t5\ttagA\t2", "12\t200\t6\ttagB\t1"}));
    // Task reward item table 3, registered as the start script would.
    znvtest::WriteFile(m_Root / "settings/task/rwd3.txt",
                       TabRows(SGetTaskRwdItemCreator(3), {"1\ta\t10\t0\tb\t3\t0", "2\tc\t20\t0\td\t4\t0"}));
    // The creator needs its path before LoadEverything, whose LoadAll reads whatever is registered
    // by then. The path is relative to the sample root, the current working folder.
    SGetTaskRwdItemCreator(3).SetFilePath("./settings/task/rwd3.txt");
    ASSERT_TRUE(m_Mgr->RegisterCfg("taskrewarditem3", &SGetTaskRwdItemCreator(3), 0));
    ASSERT_TRUE(LoadEverything());

    // {genre, detail, particular, level}, expected table name cell, or "" for no row.
    const struct {
        SItemTemplateId id;
        const char* name;
    } kItems[] = {
        {{0, 8, 1, 0}, "rec"}, {{0, 9, 1, 0}, ""},  {{0, 2, 0, 5}, ""},    {{3, 4, 7, 9}, "q4"},
        {{3, 5, 1, 1}, ""},    {{3, 0, 1, 1}, ""},  {{5, 1, 0, 0}, "sample"}, {{6, 1, 1, 1}, ""},
        {{-1, 1, 1, 1}, ""},   {{0, 8, 2, 0}, ""},  {{0, -1, 1, 0}, ""},
    };
    // For {0, 8, 1, 0} the detail picks the recover table and the particular picks row 1, counted
    // from 1, so particular 2 is past its single row. In genre 3 the detail itself is the row: {3,
    // 4, 7, 9} gives the fourth quest row, q4, whatever the 7 and 9 say, while details 0 and 5 lie
    // outside the four rows.
    for (const auto& c : kItems) {
        const SItemTemplateRow row = SGetItemTemplateQueryer(c.id);
        SCOPED_TRACE(std::to_string(c.id.m_Genre) + "," + std::to_string(c.id.m_Detail) + "," +
                     std::to_string(c.id.m_Particular));
        EXPECT_EQ(*c.name != 0, row.IsValid());
        // An invalid row still hands out a usable queryer, which answers an empty text, so this
        // check runs for the missing items too.
        EXPECT_STREQ(c.name, row.GetQueryer().GetStr(0));
    }
    EXPECT_EQ(81, SGetItemTemplateQueryer({0, 8, 1, 0}).GetQueryer().GetInt(135));
    EXPECT_NE(nullptr, m_Data.FindReader("itemgems"));  // entered in the name map

    SDerivedCfgBlocks* shops = SGetBuySellCfgs();
    ASSERT_NE(nullptr, shops);
    EXPECT_EQ(1, shops->GetBuySell(0)->GetRowNum());  // the shop list
    ASSERT_NE(nullptr, shops->GetBuySell(2));
    // Row 0, column 2 of shop 2. The commas in its first cell do not split it, since columns are
    // separated by tabs, so column 0 still reads "1,2,3,4".
    EXPECT_EQ(50, shops->GetBuySell(2)->GetInt(0, 2));
    EXPECT_STREQ("1,2,3,4", shops->GetBuySell(2)->GetStr(0, 0));
    EXPECT_EQ(nullptr, shops->GetBuySell(3));
    EXPECT_EQ(nullptr, shops->GetBuySell(4));
    EXPECT_EQ(nullptr, shops->GetBuySell(101));
    EXPECT_NE(nullptr, m_Data.FindReader("buysell2"));

    auto* r1 = dynamic_cast<SInstRwdCfg*>(shops->GetInstRwd(SDerivedCfgBlocks::INST_RWD_RANGE, 1));
    ASSERT_NE(nullptr, r1);
    EXPECT_EQ(12, r1->GetTotalRange());
    auto* r2 = dynamic_cast<SInstRwdCfg*>(shops->GetInstRwd(SDerivedCfgBlocks::INST_RWD_RANGE, 2));
    ASSERT_NE(nullptr, r2);
    EXPECT_EQ(10, r2->GetTotalRange());
    EXPECT_EQ(nullptr, shops->GetInstRwd(SDerivedCfgBlocks::INST_RWD_RANGE, 3));
    EXPECT_NE(nullptr, shops->GetInstRwd(SDerivedCfgBlocks::INST_RWD_SINGLE, 1));
    EXPECT_EQ(nullptr, shops->GetInstRwd(SDerivedCfgBlocks::INST_RWD_SINGLE, 65));

    // The sums run over both rows: the third cells give 10 + 20 = 30 for winning, the sixth cells
    // 3 + 4 = 7 for losing. A table that is not registered, or a number such as 11, gives the
    // weight 0.
    EXPECT_EQ(30, shops->GetTaskRwdWinWeight(3));
    EXPECT_EQ(7, shops->GetTaskRwdLoseWeight(3));
    EXPECT_EQ(nullptr, shops->GetTaskRwdItems(1));
    EXPECT_EQ(0, shops->GetTaskRwdWinWeight(1));
    EXPECT_EQ(0, shops->GetTaskRwdWinWeight(11));

    SDerivedCfgBlocks* craft = SGetCompoundCfgs();
    ASSERT_NE(nullptr, craft);
    EXPECT_TRUE(craft->GetCompoundShopRow(1).IsValid());
    EXPECT_FALSE(craft->GetCompoundShopRow(2).IsValid());
    EXPECT_FALSE(craft->GetCompoundShopRow(0).IsValid());
    // Shops are counted from 1 and their entries from 0, so shop 1 has the entries 0 and 1, and
    // entry 1 is the second row of its file: 12, 200, 6, tagB, 1.
    EXPECT_EQ(2, craft->GetCompoundEntryCount(1));
    EXPECT_EQ(1, craft->GetCompoundEntryRow(1, 1));
    // The answer for a missing entry differs by method: 0 for the row here, -1 for the cost rule
    // and an empty text for the tag. Callers cannot use one common test for "not there".
    EXPECT_EQ(0, craft->GetCompoundEntryRow(1, 2));
    EXPECT_EQ(0, craft->GetCompoundEntryCount(101));
    EXPECT_EQ(12, craft->GetCompoundRuleId(1, 1));
    EXPECT_EQ(200, craft->GetCompoundCost(1, 1));
    EXPECT_EQ(6, craft->GetCompoundFatigue(1, 1));
    EXPECT_STREQ("tagB", craft->GetCompoundTag(1, 1));
    EXPECT_EQ(1, craft->GetCompoundCostRule(1, 1));
    EXPECT_EQ(-1, craft->GetCompoundCostRule(1, 2));
    EXPECT_EQ(-1, craft->GetCompoundCostRule(2, 0));
    EXPECT_STREQ("", craft->GetCompoundTag(0, 0));
}

// Numbers given in the text fill the array from the front and the rest become -1, so "0|3" gives
// 0, 3 and seven times -1. A text whose numbers are all -1, such as "-1|-1", is refused although
// it can be read.
TEST(CompoundItemDescTest, ParsesTheNineNumberText) {
    // Text, parsed, expected numbers when parsed.
    const struct {
        const char* text;
        bool ok;
        // Compared when the parse succeeds, so the failing cases leave it empty.
        int32_t num[9];
    } kCases[] = {
        {"0|3", true, {0, 3, -1, -1, -1, -1, -1, -1, -1}},
        {"0|-1", true, {0, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"1|2|3|4|5|6|7|8|9", true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"-1|-1", false, {}},
        {"x", false, {}},
        {"", false, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        SCompoundItemDesc d;
        ASSERT_EQ(c.ok, d.Parse(c.text));
        if (c.ok)
            for (int i = 0; i < 9; ++i) EXPECT_EQ(c.num[i], d.m_Num[i]) << i;
        else
            EXPECT_FALSE(d.IsValid());  // a failed parse leaves the zeros
    }
    SCompoundItemDesc none;
    EXPECT_FALSE(none.Parse(nullptr));
    SCompoundItemDesc any;
    // The descriptor is filled by hand here, because Parse refuses a text of -1 values. Validity
    // and a successful parse are therefore separate questions.
    for (int32_t& v : any.m_Num) v = -1;
    EXPECT_TRUE(any.IsValid());  // nine -1 values count as valid
}

namespace {

// A crafting rule row: id, type, source text, material texts with their values, result text.
std::string RuleRow(int id, int type, const std::string& src, const std::vector<std::string>& mats,
                    const std::string& result)
{
    // Unset cells stay "0". Column 0 is the id, 1 the type, 5 the source, 6 to 12 the materials,
    // 13 to 19 their config values, 20 to 26 their condition types and 29 the result.
    std::vector<std::string> cells(43, "0");
    cells[0] = std::to_string(id);
    cells[1] = std::to_string(type);
    cells[5] = src;
    for (int k = 0; k < 7; ++k) {
        cells[6 + k] = k < static_cast<int>(mats.size()) ? mats[k] : "";
        // Config values and condition types are filled for all seven columns, even those without a
        // material. They carry the column number, so 102 and 12 can only come from column 2.
        cells[13 + k] = std::to_string(100 + k);  // config value
        cells[20 + k] = std::to_string(10 + k);   // condition type
    }
    cells[29] = result;
    std::string row;
    for (size_t i = 0; i < cells.size(); ++i) row += (i ? "\t" : "") + cells[i];
    return row;
}

}  // namespace

TEST_F(ClientCfgDataTest, CraftingRulesAndRandomTables) {
    const STabConfigCreator& rules = SGetCompoundRuleCreator();
    ASSERT_EQ(43u, rules.GetCols().size());
    // Rule 1 has a gap between its materials, rule 2 a material that does not parse before a good
    // one, and rule 3 neither source nor materials. Rule 3 is there as a second rule of type 3.
    znvtest::WriteFile(m_Root / "settings/item/compound.txt",
                       TabRows(rules, {RuleRow(1, 3, "0|-1", {"1|2", "", "4|5|6"}, "1,2,3,4"),
                                       RuleRow(2, -1, "", {"-1|-1", "7"}, ""),
                                       RuleRow(3, 3, "", {}, "")}));
    // Random result table 2, registered as the start script would.
    znvtest::WriteFile(m_Root / "settings/item/rand2.txt",
                       TabRows(SGetCompoundRandomCreator(2), {"1\t1,2,3,4\t2\t50\tdesc"}));
    SGetCompoundRandomCreator(2).SetFilePath("./settings/item/rand2.txt");
    ASSERT_TRUE(m_Mgr->RegisterCfg("compoundrandom2", &SGetCompoundRandomCreator(2), 0));
    ASSERT_TRUE(LoadEverything());

    SDerivedCfgBlocks* craft = SGetCompoundCfgs();
    ASSERT_NE(nullptr, craft);
    ASSERT_NE(nullptr, craft->GetCompoundRuleTable());

    const SCompoundRule r1 = craft->GetCompoundRule(1);
    ASSERT_TRUE(r1.IsValid());
    ASSERT_NE(nullptr, r1.GetSrc());
    EXPECT_EQ(0, r1.GetSrc()->m_Num[0]);
    EXPECT_EQ(-1, r1.GetSrc()->m_Num[1]);
    // Material columns 0 and 2 filled, 1 empty: two materials with the values of columns 0 and 2.
    ASSERT_EQ(2, r1.GetMaterialCount());
    // Material 0 is "1|2", whose second number is 2. Material 1 is "4|5|6" from column 2, whose
    // third number is 6.
    EXPECT_EQ(2, r1.GetMaterial(0)->m_Num[1]);
    EXPECT_EQ(6, r1.GetMaterial(1)->m_Num[2]);
    EXPECT_EQ(100, r1.GetConfigValue(0));
    EXPECT_EQ(12, r1.GetConditionType(1));
    // Values move together with their material when the gap is closed: material 1 keeps 102 and 12
    // from column 2 and does not take 101 and 11 from the empty column 1.
    EXPECT_EQ(102, r1.GetConfigValue(1));
    EXPECT_EQ(nullptr, r1.GetMaterial(2));
    EXPECT_EQ(0, r1.GetConfigValue(2));
    // The result text "1,2,3,4" is split into genre, detail, particular and level in that order.
    EXPECT_EQ(3, r1.GetResult().m_Particular);
    EXPECT_EQ(4, r1.GetResult().m_Level);
    EXPECT_EQ(3, r1.GetRow().GetInt(SItemCompoundRule::COL_TYPE));

    // A failed descriptor's values are overwritten by the next material; an empty source is none.
    const SCompoundRule r2 = craft->GetCompoundRule(2);
    ASSERT_TRUE(r2.IsValid());
    EXPECT_EQ(nullptr, r2.GetSrc());
    ASSERT_EQ(1, r2.GetMaterialCount());
    EXPECT_EQ(7, r2.GetMaterial(0)->m_Num[0]);
    // The material "7" stood in column 1 and moved to place 0, yet it keeps the config value 101
    // of its own column.
    EXPECT_EQ(101, r2.GetConfigValue(0));
    EXPECT_EQ(0, r2.GetResult().m_Genre);
    // Type -1 is in the table (unusable for crafting) and in the index like any other.
    EXPECT_EQ(-1, r2.GetRow().GetInt(SItemCompoundRule::COL_TYPE));

    EXPECT_FALSE(craft->GetCompoundRule(0).IsValid());
    EXPECT_FALSE(craft->GetCompoundRule(4).IsValid());
    const std::vector<int32_t>* type3 = craft->GetCompoundRuleTable()->GetRulesOfType(3);
    ASSERT_NE(nullptr, type3);
    // These are the ids that RuleRow was given together with type 3, in table order. A type
    // without rules answers null and not an empty list, so callers must check the pointer.
    EXPECT_EQ((std::vector<int32_t>{1, 3}), *type3);
    EXPECT_EQ(nullptr, craft->GetCompoundRuleTable()->GetRulesOfType(7));

    ASSERT_NE(nullptr, craft->GetCompoundRandom(2));
    EXPECT_EQ(50, craft->GetCompoundRandom(2)->GetInt(0, 3));
    EXPECT_EQ(nullptr, craft->GetCompoundRandom(1));
    EXPECT_EQ(nullptr, craft->GetCompoundRandom(5));
    EXPECT_NE(nullptr, m_Data.FindReader("compoundrule"));
}

// A source text that does not parse fails the whole rule table, and with it the load.
TEST_F(ClientCfgDataTest, BadCraftingSourceFailsTheRuleTable) {
    znvtest::WriteFile(m_Root / "settings/item/compound.txt",
                       TabRows(SGetCompoundRuleCreator(), {RuleRow(1, 0, "x", {}, "")}));
    ASSERT_TRUE(SRegisterClientCfgLists(m_Mgr, Creators()));
    // The two steps of LoadEverything are made one by one to show that the failure comes from
    // LoadAll. An empty source, as in rule 2 of the test above, is accepted, while "x" is not.
    EXPECT_FALSE(m_Mgr->LoadAll());
}
