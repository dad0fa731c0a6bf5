// The map template table and the per-map tables: registration of the files that exist, row
// accessors, the transfer index of revive points, nearest points and path cells.
#include "tests/client/logic/map/map_test_util.h"

namespace {

using maptest::MapFixture;

class MapTablesTest : public MapFixture {
protected:
    std::vector<maptest::MapRow> Templates() override
    {
        auto rows = MapFixture::Templates();
        rows[0].Set(MAPT_FLAGS, 0x12345);
        rows[2].Set(MAPT_ID, 77);  // found by row number all the same
        // Template 3 gets the fight cells 3, 5, 0, 7, 9. GetCombatCnt answers 2 for it, since the
        // count ends at the first 0; counting every filled cell would give 4.
        rows[2].Set(MAPT_INSTANCE_FIGHT + 0, 3).Set(MAPT_INSTANCE_FIGHT + 1, 5).Set(MAPT_INSTANCE_FIGHT + 3, 7);
        rows[2].Set(MAPT_INSTANCE_FIGHT + 4, 9);
        return rows;
    }
    void WriteMapFiles() override
    {
        SMapReviveCfgCreatorImp revive;
        // Nine rows at (10, 10) with id cell 0, of which four are replaced below. Rows are found
        // by position, so the ones left over still answer as 2, 3, 5, 7 and 8.
        std::vector<std::vector<std::string>> rows(9, std::vector<std::string>{"0", "10", "10", "0"});
        // The names run Trans0, Trans2, Trans1 down the table, so an index taken from row order
        // instead of the name's number would show.
        rows[3] = {"4", "100", "0", "0", "0", "0", "90", "Trans0"};
        rows[5] = {"6", "0", "100", "0", "0", "0", "0", "Trans2"};
        rows[8] = {"9", "70", "70", "0", "0", "0", "0", "Trans1"};
        rows[0] = {"1", "500", "500", "0", "0", "0", "0", "Gate"};
        WriteTable("settings/map/revive/3.txt", revive, rows);
        // Map 1 gets the same nine rows and one more; map 2 gets no file.
        rows.push_back({"10", "0", "0", "0", "0", "0", "0", "Trans7"});
        WriteTable("settings/map/revive/1.txt", revive, rows);
        SMapPosPathCfgCreatorImp path;
        WriteTable("settings/map/path/3.txt", path,
                   {{"1", "(a,b,c)|(d,e,f)", "(p,q,r)|(s,t,u)|(v,w,x)|(1,2,3,4)", "(open"}});
        SMapSpawnCfgCreatorImp spawn;
        std::vector<std::string> s1(MSPAWN_COLUMN_COUNT, "0"), s2 = s1;
        s2[MSPAWN_NAME] = "Wolves";
        WriteTable("settings/map/spawn/3.txt", spawn, {s1, s2});
    }
};

TEST_F(MapTablesTest, TemplateRowsByPosition)
{
    // Row numbers start at 1 and three templates were written, so 0 and 4 are the nearest misses
    // on either side.
    EXPECT_FALSE(SMapTemplateQueryer(0).IsValid());
    EXPECT_FALSE(SMapTemplateQueryer(4).IsValid());
    EXPECT_EQ(-1, SMapTemplateQueryer(0).GetInt(MAPT_WIDTH));
    EXPECT_STREQ("", SMapTemplateQueryer(0).GetStr(MAPT_NAME));
    EXPECT_EQ(0x12345, SMapTemplateQueryer(1).GetInt(MAPT_FLAGS));
    EXPECT_STREQ("map3", SMapTemplateQueryer(3).GetStr(MAPT_NAME));
    EXPECT_EQ(MAPT_COLUMN_COUNT, static_cast<int32_t>(m_TemplateCreator.GetCols().size()));
    // Three sampled names late in the row: a column missing or doubled further up would shift
    // them.
    EXPECT_EQ("map_instance_precond_task_id_2", m_TemplateCreator.GetCols()[68].m_Name);
    EXPECT_EQ("map_instance_hero_drop_item5", m_TemplateCreator.GetCols()[86].m_Name);
    EXPECT_EQ("map_scene_ef_lv2", m_TemplateCreator.GetCols()[94].m_Name);
}

TEST_F(MapTablesTest, OnlyExistingFilesAreRegistered)
{
    EXPECT_NE(nullptr, SGetMapReviveTable(3));
    EXPECT_NE(nullptr, SGetMapPathTable(3));
    EXPECT_NE(nullptr, SGetMapSpawnTable(3));
    EXPECT_EQ(nullptr, SGetMapReviveTable(2));
    EXPECT_EQ(nullptr, m_Mgr->GetCreator("MReve_2"));
    for (int32_t id : {0, 1001}) {
        EXPECT_EQ(nullptr, SGetMapReviveTable(id));
        EXPECT_EQ(nullptr, SGetMapTrapTable(id));
    }
}

TEST_F(MapTablesTest, TransferIndexOfRevivePoints)
{
    const SMapReviveCfg* revive = SGetMapReviveTable(3);
    ASSERT_NE(revive, nullptr);
    // Index n leads to the row whose name ends in n, so 1 gives row 9 and 2 gives row 6. An index
    // off either end gives 0, which is no row number.
    EXPECT_EQ(4, revive->GetCombatPosIdByIdx(0));
    EXPECT_EQ(9, revive->GetCombatPosIdByIdx(1));
    EXPECT_EQ(6, revive->GetCombatPosIdByIdx(2));
    EXPECT_EQ(0, revive->GetCombatPosIdByIdx(3));
    EXPECT_EQ(0, revive->GetCombatPosIdByIdx(-1));
    // A fourth "Trans" row named Trans7 makes the index 4 long and is itself skipped.
    const SMapReviveCfg* longer = SGetMapReviveTable(1);
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(0, longer->GetCombatPosIdByIdx(3));
    EXPECT_EQ(6, longer->GetCombatPosIdByIdx(2));
}

TEST_F(MapTablesTest, RevivePointAccessors)
{
    const SMapReviveCfg* revive = SGetMapReviveTable(3);
    ASSERT_NE(revive, nullptr);
    SLogicVectorBase pos{7, 7, 7};
    EXPECT_FALSE(revive->GetPos(0, pos));
    EXPECT_FALSE(revive->GetPos(10, pos));
    // A failed call leaves the caller's position as it was.
    EXPECT_EQ(7, pos.x);
    EXPECT_TRUE(revive->GetPos(4, pos));
    EXPECT_EQ(100, pos.x);
    EXPECT_EQ(90, revive->GetDir(4));
    EXPECT_EQ(0, revive->GetIntAttr(0, MREVE_X));
    EXPECT_EQ(1, revive->FindRevivePos("Gate"));
    // The whole name must match, not just its beginning.
    EXPECT_EQ(0, revive->FindRevivePos("Gat"));
    // Rows 4 (100, 0) and 6 (0, 100) lie equally far from the origin: the first wins; rows 2
    // and 3 at (10, 10) are nearer.
    EXPECT_EQ(2, revive->FindNearestPosId(SLogicVectorBase{0, 0, 999}));
    EXPECT_EQ(4, revive->FindNearestPosId(SLogicVectorBase{100, 0, 0}));
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->GetRevivePos(1, pos));
    EXPECT_EQ(500, pos.y);
    EXPECT_FALSE(map->GetRevivePos(0, pos));
    EXPECT_EQ(2, map->GetCombatCnt());
}

TEST_F(MapTablesTest, PathCells)
{
    SMapPosPathCfg* path = SGetMapPathTable(3);
    ASSERT_NE(path, nullptr);
    SMapPathPosDetail d;
    // A cell is a list of bracketed groups split by "|": three parts make a point, and the second
    // cell's four numbers make the camera limit. Places without a group stay empty or 0.
    ASSERT_TRUE(path->GetPathDetailExport(1, 1, d));
    EXPECT_STREQ("a", d.m_Points[0][0]);
    EXPECT_STREQ("f", d.m_Points[1][2]);
    EXPECT_STREQ("", d.m_Points[2][0]);
    EXPECT_EQ(0, d.m_CameraLimit[0]);
    ASSERT_TRUE(path->GetPathDetailExport(1, 2, d));
    EXPECT_STREQ("x", d.m_Points[2][2]);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4}), std::vector<int32_t>(d.m_CameraLimit, d.m_CameraLimit + 4));
    // A malformed cell fills nothing but still answers true; a missing one answers false.
    EXPECT_TRUE(path->GetPathDetailExport(1, 3, d));
    // The detail still held "p" here from the cell before, so the empty string shows that the call
    // clears it first.
    EXPECT_STREQ("", d.m_Points[0][0]);
    // The first of these names a cell the row leaves unfilled, the second a row the table lacks.
    EXPECT_FALSE(path->GetPathDetailExport(1, 4, d));
    EXPECT_FALSE(path->GetPathDetailExport(2, 1, d));
    EXPECT_FALSE(path->GetPathDetailExport(1, 16, d));
    EXPECT_STREQ("p", path->GetPathDetailExport(1, 2)->m_Points[0][0]);
}

TEST_F(MapTablesTest, SpawnGroups)
{
    const SMapSpawnCfg* spawn = SGetMapSpawnTable(3);
    ASSERT_NE(spawn, nullptr);
    // Groups are numbered by row from 1, which leaves 0 free for "no such group".
    EXPECT_EQ(2, spawn->FindGroupByName("Wolves"));
    EXPECT_EQ(0, spawn->FindGroupByName(""));  // row 1 has an empty name
    EXPECT_EQ(0, spawn->FindGroupByName(nullptr));
    // The table has two rows; a row past the end gives an empty string, not null.
    EXPECT_STREQ("", spawn->GetStrAttr(3, MSPAWN_NAME));
}

TEST_F(MapTablesTest, CombatCountAndBattle)
{
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    // Template 1 leaves its fight cells at 0, so the count is 0, and with no parent set the map
    // names its own template.
    EXPECT_EQ(0, map->GetCombatCnt());
    EXPECT_FALSE(map->IsBattle());
    EXPECT_EQ(1, map->GetParentTemplateId());
}

}  // namespace
