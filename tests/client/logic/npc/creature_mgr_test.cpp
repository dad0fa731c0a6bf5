// The creature module's type lists, their order and the lookups by template id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/logic_cfg.h"
#include "client/logic/npc/creature_mgr.h"
#include "script/script_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/table_text.h"

namespace {

// Writes a small creature table to a temporary file, loads it through the configuration manager
// and checks what the creature module builds from it. BuildCfg sorts the rows into a list per
// type, and a cursor for each list hands out template ids until it answers 0. Lookups by id read
// the loaded table and need no BuildCfg. The configuration manager is reached through a global, so
// it has to be set before the module is used and cleared before it is released.
struct CreatureRow {
    int32_t sortIdx;
    int32_t type;
    int32_t colour;
    const char* name;
};

std::string CreatureText(const std::vector<CreatureRow>& rows)
{
    SCreatureTemplateSetCreator creator;
    std::vector<std::vector<std::string>> table;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Columns that are not set below hold "0".
        std::vector<std::string> cells(creator.GetCols().size(), "0");
        // Ids count from 1 in row order, so id 4 is the fourth row and 0 stays free to mean the
        // end of a walk.
        cells[CREATURE_ATTR_ID] = std::to_string(r + 1);
        cells[CREATURE_ATTR_SORT_IDX] = std::to_string(rows[r].sortIdx);
        cells[CREATURE_ATTR_NAME] = rows[r].name;
        cells[CREATURE_ATTR_SQUARE_ICON] = std::string("icon_") + rows[r].name;
        cells[CREATURE_ATTR_TYPE] = std::to_string(rows[r].type);
        cells[CREATURE_ATTR_MIN_COLOR] = std::to_string(rows[r].colour);
        table.push_back(std::move(cells));
    }
    return znvtest::TableText(creator, table);
}

class CreatureMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
        // Rows 1..8: a type list each for the sort and colour keys, and rows the lists leave out.
        const std::string path = m_Dir / "creature.txt";
        znvtest::WriteFile(path, CreatureText({{5, 0, 2, "Fang"},
                                               {3, 0, 1, "Claw"},
                                               {0, 0, 0, "Unsorted"},
                                               {3, 0, -1, "Grey"},
                                               {3, 0, 1, "Claw2"},
                                               {1, 3, 0, "NoType"},
                                               {2, 2, 4, "Healer"},
                                               {-4, 1, 0, "Negative"}}));
        // The path has to be set before LoadAll. The creator is registered by address; as a
        // fixture member it outlives TearDown, where the manager is released.
        m_Creator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("creature", &m_Creator, 0));
        ASSERT_TRUE(m_Mgr->LoadAll());
    }
    void TearDown() override
    {
        SSetLogicCfgMgr(nullptr);
        // Still null if creating the manager failed in SetUp, since TearDown runs even then.
        if (m_Mgr)
            m_Mgr->Release();
    }
    std::vector<uint32_t> Walk(int32_t type)
    {
        std::vector<uint32_t> ids;
        m_Creatures.BeginCreatureTmpIdIter(type);
        // Begin rewinds the cursor, so the same type can be walked again; an id of 0 ends the
        // loop.
        for (uint32_t id = m_Creatures.NextCreatureTmpIdIter(type); id != 0; id = m_Creatures.NextCreatureTmpIdIter(type))
            ids.push_back(id);
        return ids;
    }

    znvtest::TempDir m_Dir;
    ILogicCfgMgr* m_Mgr = nullptr;
    SCreatureTemplateSetCreator m_Creator;
    SCreatureMgr m_Creatures;
};

TEST_F(CreatureMgrTest, ListsSortBySortIndexThenUnsignedColourKeepingRowOrder)
{
    m_Creatures.BuildCfg();
    // Claw (1) before Claw2 (1) by row, Grey's -1 after every other colour, Fang last by index.
    EXPECT_EQ(Walk(CREATURE_TYPE_ATK), (std::vector<uint32_t>{2, 5, 4, 1}));
    EXPECT_EQ(Walk(CREATURE_TYPE_DEFENCE), std::vector<uint32_t>{}) << "sort index -4 is left out";
    EXPECT_EQ(Walk(CREATURE_TYPE_HEALTH), std::vector<uint32_t>{7});
    m_Creatures.BuildCfg();
    EXPECT_EQ(Walk(CREATURE_TYPE_HEALTH), (std::vector<uint32_t>{7, 7})) << "a second build appends again";
}

TEST_F(CreatureMgrTest, IteratorsOutsideTheListsAnswerZero)
{
    m_Creatures.BuildCfg();
    EXPECT_EQ(m_Creatures.NextCreatureTmpIdIter(0), 0u) << "never begun";
    m_Creatures.BeginCreatureTmpIdIter(0);
    // 3 and -1 lie just outside the three lists.
    for (int32_t bad : {3, -1}) {
        m_Creatures.BeginCreatureTmpIdIter(bad);
        EXPECT_EQ(m_Creatures.NextCreatureTmpIdIter(bad), 0u) << bad;
    }
    // Cursor 0 was begun before the loop and still stands at its first id, 2.
    EXPECT_EQ(m_Creatures.NextCreatureTmpIdIter(0), 2u) << "the other cursors stay";
}

TEST_F(CreatureMgrTest, LookupsByTemplateId)
{
    EXPECT_STREQ(m_Creatures.GetCreatureName(1), "Fang");
    EXPECT_STREQ(m_Creatures.GetSquareIcon(2), "icon_Claw");
    // This -1 is row 4's own colour, the same value an unknown id gives, so the result alone does
    // not tell them apart.
    EXPECT_EQ(m_Creatures.GetCreatureColor(4), -1);
    EXPECT_EQ(m_Creatures.GetCreatureColor(7), 4);
    // The table has ids 1 to 8, so 9 is the first one past its end.
    for (int32_t bad : {0, -3, 9}) {
        EXPECT_EQ(m_Creatures.GetCreatureColor(bad), -1) << bad;
        EXPECT_STREQ(m_Creatures.GetCreatureName(bad), "") << bad;
        EXPECT_STREQ(m_Creatures.GetSquareIcon(bad), "") << bad;
    }
    EXPECT_EQ(m_Creatures.GetAptitudeLvLimit() + m_Creatures.GetTalentLvLimit() + m_Creatures.GetRankLvLimit(), 0);
}

TEST_F(CreatureMgrTest, InitPublishesTheModule)
{
    SSetClientScriptEnv(nullptr);
    EXPECT_TRUE(m_Creatures.Init()) << "a world without scripts starts all the same";
    IScriptEnv* env = SCreateScriptEnv("Client");
    ASSERT_NE(env, nullptr);
    SSetClientScriptEnv(env);
    EXPECT_TRUE(m_Creatures.Init());
    EXPECT_TRUE(env->DoString("assert(G_CreatureMgr ~= nil)"));
    // The global is cleared before the environment is released, so it does not point at a freed
    // object.
    SSetClientScriptEnv(nullptr);
    env->Release();
}

}  // namespace
