// The map module: map switches and their events, the link graph, template readers and rewards.
#include <gtest/gtest.h>

#include "client/core/client_core.h"
#include "client/core/logic_random.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/map_trap.h"
#include "client/logic/npc/npc_cfg.h"
#include "tests/client/logic/map/map_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

// Builds one trap row with unnamed columns at 0. A destMap of 0 means the trap leads to no map,
// and group fills the column that GetTrapInstanceGroupId reads.
std::vector<std::string> MapSetTrap(int32_t destMap, int32_t x, int32_t y, int32_t group = 0)
{
    std::vector<std::string> r(MTRAP_COLUMN_COUNT, "0");
    r[MTRAP_X] = std::to_string(x);
    r[MTRAP_Y] = std::to_string(y);
    r[MTRAP_MAP_ID] = std::to_string(destMap);
    r[MTRAP_INSCHOICE_ID] = std::to_string(group);
    r[MTRAP_STYLE] = "-1";
    return r;
}

// x is the template id times 100, so a position found later tells which spawn it came from: 600 is
// template 6.
std::vector<std::string> MapSetSpawn(int32_t templateId)
{
    std::vector<std::string> r(MSPAWN_COLUMN_COUNT, "0");
    r[MSPAWN_OBJID] = std::to_string(templateId);
    r[MSPAWN_X] = std::to_string(templateId * 100);
    r[MSPAWN_Y] = "50";
    r[MSPAWN_COUNT] = "1";
    return r;
}

// Steps the random generator on its own, with unsigned 32-bit wraparound, so a test can tell from
// the final seed how many draws were made.
uint32_t MapSetLcg(uint32_t seed, int steps)
{
    for (int i = 0; i < steps; ++i)
        seed = seed * 214013u + 2531011u;
    return seed;
}

// Runs the map module against small tables and a script environment whose event handlers write to
// a log. Maps 1, 2 and 3 form a one-way chain of traps, which the link tests follow.
class MapSetFixture : public maptest::MapFixture {
protected:
    std::vector<npctest::TemplateRow> NpcTemplates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        rows.resize(7);
        // Rows count from 0 and template ids from 1, so rows 5 and 6 are templates 6 and 7. Only
        // the first of them has an introduction, which decides their order in the reload event.
        rows[5].Set(NPCTA_NAME, "Guide").Set(NPCTA_TYPE, 2).Set(NPCTA_INTRODUCE, "hello");
        rows[6].Set(NPCTA_NAME, "Clerk").Set(NPCTA_TYPE, 2).Set(NPCTA_INTRODUCE, "");
        return rows;
    }
    void WriteMapFiles() override
    {
        SMapTrapCfgCreatorImp trap;
        std::vector<std::string> quiet = MapSetTrap(0, 0, 0);
        // Trap ids are row numbers from 1. Row 2 has neither a destination nor a group; row 4 has
        // no destination but has group 9.
        WriteTable("settings/map/trap/1.txt", trap,
                   {MapSetTrap(2, 100, 100), quiet, MapSetTrap(2, 200, 200), MapSetTrap(0, 5, 5, 9)});
        WriteTable("settings/map/trap/2.txt", trap, {MapSetTrap(3, 300, 300)});
        SMapSpawnCfgCreatorImp spawn;
        // The clerk (no introduction) stands first in the table; a wolf is no dialogue NPC.
        WriteTable("settings/map/spawn/1.txt", spawn, {MapSetSpawn(7), MapSetSpawn(3), MapSetSpawn(6)});
        znvtest::WriteFile(m_Dir / "settings/npc/npcdrop.txt", maptest::TableText(m_DropCreator, {{"1"}}));
        znvtest::WriteFile(m_Dir / "scripts/map/znv_mapset.lua", "G_MapSet = {}\n");
    }
    void RegisterMoreCfgs() override { ASSERT_TRUE(m_Mgr->RegisterCfg("NpcDrop", &m_DropCreator, 1)); }
    void SetUp() override
    {
        // The core is set before the base fixture starts and cleared after it has stopped. The
        // handlers need the script environment, so they follow the base SetUp, and the map set is
        // linked into the world before its Init.
        SSetClientCore(&m_Core);
        maptest::MapFixture::SetUp();
        ASSERT_TRUE(m_Env->DoString(
            "local function rec(s) LOG[#LOG + 1] = s end\n"
            "OnMapEvent.PreMapLoad = function() rec('PreMapLoad') end\n"
            "OnMapEvent.RmvTabImage = function(a) rec('RmvTabImage:' .. a) end\n"
            "OnMapEvent.OnMapReload = function(res, npcs, traps, prev)\n"
            "  rec('OnMapReload:' .. res .. ':' .. table.concat(npcs, ',') .. ':' .. table.concat(traps, ',') .."
            "      ':' .. prev) end\n"
            "OnMapEvent.StopTimer = function(a) rec('StopTimer:' .. a) end\n"
            "OnMapEvent.CloseVs = function() rec('CloseVs') end\n"));
        World().m_pMapSet = &m_MapSet;
        ASSERT_TRUE(m_MapSet.Init());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the map set shuts down while the world and the scripts still
        // exist.
        m_MapSet.Unit();
        World().m_pMapSet = nullptr;
        maptest::MapFixture::TearDown();
        SSetClientCore(nullptr);
    }

    // Declared before m_MapSet, so it is built earlier and destroyed later.
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SNpcDropSetCreator m_DropCreator;
    SMapSet m_MapSet;
};

TEST_F(MapSetFixture, ReloadingTheSameMapRaisesEveryEventInOrder)
{
    // The map reaches the scripts past a closed global guard.
    ASSERT_TRUE(m_Env->SetGlobalModiMode(0));
    m_MapSet.ReloadCilent(1, SLogicVectorBase{0, 0, 0});
    ASSERT_TRUE(m_Env->SetGlobalModiMode(1));
    ASSERT_NE(m_MapSet.GetClientMap(), nullptr);
    // The dialogue NPCs are 6 and 7, with the introduced one first although 7 leads the table;
    // wolf 3 is left out. Trap 2 is missing because it has neither destination nor group. The
    // final 0 says that there was no previous map.
    EXPECT_EQ(TakeLog(), "OnMapReload:res1:6,7:1,3,4:0 StopTimer:0 CloseVs");
    const int32_t first = m_MapSet.GetClientMapIndex();
    m_MapSet.ReloadCilent(1, SLogicVectorBase{0, 0, 0});
    // Now there is a map to leave, so PreMapLoad and RmvTabImage come first, and the previous map
    // id is 1 even though it is the same map.
    EXPECT_EQ(TakeLog(), "PreMapLoad RmvTabImage:0 OnMapReload:res1:6,7:1,3,4:1 StopTimer:0 CloseVs");
    // The old map went back to the pool before the new one was taken.
    EXPECT_EQ(m_MapSet.GetClientMapIndex(), first);
    EXPECT_EQ(m_MapSet.FindMapIdx(1), first);
    EXPECT_EQ(m_MapSet.FindMapIdx(2), -1);
    SLogicVectorBase pos{};
    ASSERT_TRUE(m_MapSet.FindLocalNpcPath(6, pos));
    EXPECT_EQ(pos.x, 600);
    EXPECT_FALSE(m_MapSet.FindLocalNpcPath(3, pos));
    lua_State* L = m_Env->GetLuaState();
    // CurMap must be set although global writes were closed during the first switch.
    lua_getglobal(L, "CurMap");
    EXPECT_FALSE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // Leaving for good raises the two leaving events and no reload.
    m_MapSet.OnExit();
    EXPECT_EQ(m_MapSet.GetClientMap(), nullptr);
    EXPECT_EQ(TakeLog(), "PreMapLoad RmvTabImage:0");
}

TEST_F(MapSetFixture, NpcPlacesAreKeptWithoutAReloadEvent)
{
    // With the handler gone the event is skipped, yet the NPC positions must still be recorded,
    // since FindLocalNpcPath depends on them.
    ASSERT_TRUE(m_Env->DoString("OnMapEvent.OnMapReload = nil"));
    m_MapSet.ReloadCilent(1, SLogicVectorBase{0, 0, 0});
    SLogicVectorBase pos{};
    ASSERT_TRUE(m_MapSet.FindLocalNpcPath(7, pos));
    EXPECT_EQ(pos.x, 700);
    EXPECT_EQ(TakeLog(), "StopTimer:0 CloseVs");
}

TEST_F(MapSetFixture, ASwitchWithoutAFreeMapSlotRaisesNothing)
{
    SMtFLArray<SLMap>* pool = SGetLMapPool();
    std::vector<int> taken;
    // Takes the whole map pool, so the switch finds no slot and must end with index -1. The slots
    // are released at the end.
    for (int i = 0; i < LMAP_POOL_ELEMENTS; ++i)
        taken.push_back(pool->Require());
    TakeLog();
    m_MapSet.ReloadCilent(1, SLogicVectorBase{0, 0, 0});
    EXPECT_EQ(m_MapSet.GetClientMapIndex(), -1);
    EXPECT_EQ(TakeLog(), "");
    for (int i : taken)
        pool->Release(i);
}

TEST_F(MapSetFixture, MapLinksFindTheFirstExitTowardsADestination)
{
    const SLogicVectorBase here{7, 8, 9};
    SLogicVectorBase out{};
    // When the destination is the current map, the caller's own position comes back as the exit.
    ASSERT_TRUE(m_MapSet.FindMapExitPos(1, here, 1, out));
    EXPECT_EQ(out.x, 7);
    // Two traps to map 2: the later row wins.
    ASSERT_TRUE(m_MapSet.FindMapExitPos(1, here, 2, out));
    EXPECT_EQ(out.x, 200);
    // Map 3 is reached through map 2, so the answer is the trap on map 1 that leads to map 2, at x
    // = 200.
    ASSERT_TRUE(m_MapSet.FindMapExitPos(1, here, 3, out));
    EXPECT_EQ(out.x, 200);
    EXPECT_FALSE(m_MapSet.FindMapExitPos(3, here, 1, out));
    // The enter map is the one whose trap leads here: 2 for map 3, and 0 for map 1, which no trap
    // leads to.
    EXPECT_EQ(m_MapSet.GetMapEnterMapId(3), 2u);
    EXPECT_EQ(m_MapSet.GetMapEnterMapId(1), 0u);
    // Passed in as 0 and filled by the call with the map it chose.
    int32_t remembered = 0;
    ASSERT_TRUE(m_MapSet.FindOpenMapExitPos(1, here, remembered, out));
    EXPECT_EQ(remembered, 2);
    EXPECT_EQ(out.x, 200);
}

TEST_F(MapSetFixture, TemplateReadersAndExtraTraps)
{
    EXPECT_EQ(m_MapSet.GetInstParentTemplateId(1), 1);
    // An id without a template row gives -1 here, while the trap reader further down gives 0 for a
    // map without traps.
    EXPECT_EQ(m_MapSet.GetInstParentTemplateId(99), -1);
    EXPECT_STREQ(m_MapSet.GetMapName(3), "map3");
    EXPECT_STREQ(m_MapSet.GetMapName(99), "");
    EXPECT_EQ(m_MapSet.GetTrapPosX(1, 3), 200);
    EXPECT_EQ(m_MapSet.GetTrapStyle(1, 1), -1);
    EXPECT_EQ(m_MapSet.GetTrapInstanceGroupId(1, 4), 9);
    EXPECT_EQ(m_MapSet.GetTrapPosX(3, 1), 0);
    EXPECT_EQ(m_MapSet.GetExtraTraps(1), nullptr);
    // Adding the same entry twice keeps both, so the list holds 2. Before the first entry the map
    // has no list at all and the reader returns null.
    m_MapSet.AddExtraTrapData(1, 1, 3, "bridge");
    m_MapSet.AddExtraTrapData(1, 1, 3, "bridge");
    ASSERT_NE(m_MapSet.GetExtraTraps(1), nullptr);
    EXPECT_EQ(m_MapSet.GetExtraTraps(1)->size(), 2u);
    // Without a player nothing can be checked.
    EXPECT_EQ(m_MapSet.BasicChkCanEnter(1, 0, 0), SMapSet::ENTER_UNCHECKABLE);
}

TEST_F(MapSetFixture, RewardDrawsAdvanceTheSeedOncePerChance)
{
    SDefPlayerRwder* rwd = m_MapSet.GetNpcRwder();
    uint32_t seed = 12345;
    m_MapSet.GenItemMultiRwd(0, rwd, &seed);
    // A draw is made for each of the 12 chances even when nothing is won, so the seed moves 12
    // steps while the reward stays empty. The other rule draws once.
    EXPECT_EQ(seed, MapSetLcg(12345, 12));
    EXPECT_EQ(rwd->m_ItemCount + rwd->m_ResourceCount + rwd->m_CreatureCount, 0);
    seed = 12345;
    m_MapSet.GenItemJurgeRwd(0, rwd, &seed);
    EXPECT_EQ(seed, MapSetLcg(12345, 1));
    // A script rule replaces the native one.
    ASSERT_TRUE(m_Env->DoString("ShareUtility = { GenItemMultiRwd = function(row) LOG[#LOG + 1] = 'Script' .. row end }"));
    seed = 12345;
    // The script function receives the row number and runs in place of the native rule, so the
    // seed is left untouched.
    m_MapSet.GenItemMultiRwd(0, rwd, &seed);
    EXPECT_EQ(seed, 12345u);
    EXPECT_EQ(TakeLog(), "Script0");
    // Drop id 0 and ids past the table do nothing.
    m_MapSet.GetNpcCommonRwd(0, &seed, rwd);
    // The drop table has a single row, so 2 is the first id past its end.
    m_MapSet.GetNpcCommonRwd(2, &seed, rwd);
    EXPECT_EQ(seed, 12345u);
}

}  // namespace
