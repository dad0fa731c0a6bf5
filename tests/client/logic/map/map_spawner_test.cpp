// The map spawner: batches, re-arming after a character goes, the gates of a point, groups.
#include <gtest/gtest.h>

#include "client/core/client_core.h"
#include "client/core/logic_world.h"
#include "client/logic/missle/missle_map_link.h"
#include "system/time.h"
#include "tests/client/logic/map/map_test_util.h"
#include "tests/client/logic/missle/missle_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

// One spawn row: a character point of the template at (x, y, 0), count, style and name.
std::vector<std::string> SpawnerRow(int32_t templateId, int32_t count, int32_t style, const std::string& name,
                                    int32_t x = 1000, int32_t y = 1000)
{
    // Unset cells stay "0", the spawn range among them, so a point spawns exactly at (x, y).
    std::vector<std::string> r(MSPAWN_COLUMN_COUNT, "0");
    r[MSPAWN_OBJTYPE] = "0";
    r[MSPAWN_OBJID] = std::to_string(templateId);
    r[MSPAWN_LV] = "1";
    r[MSPAWN_X] = std::to_string(x);
    r[MSPAWN_Y] = std::to_string(y);
    r[MSPAWN_COUNT] = std::to_string(count);
    // -1 leaves a level limit open; 0 in the upper one is a real limit, as the "lvmax" row shows.
    r[MSPAWN_INSTANCE_LV_LIMIT] = "-1";
    r[MSPAWN_INSTANCE_LV_LIMIT_MAX] = "-1";
    r[MSPAWN_NAME] = name;
    r[MSPAWN_AUTOREBORN] = "1";
    r[MSPAWN_STYLE] = std::to_string(style);
    return r;
}

// The derived member m_Core is built after the base's m_World, so the core's logic world is the
// current one. It is set before the base's SetUp and cleared after its TearDown, which releases
// maps and characters under it.
class SpawnerFixture : public maptest::MapFixture {
protected:
    void SetUp() override
    {
        SSetClientCore(&m_Core);
        maptest::MapFixture::SetUp();
    }
    void TearDown() override
    {
        maptest::MapFixture::TearDown();
        SSetClientCore(nullptr);
    }
    void WriteMapFiles() override
    {
        // Row order gives the record numbers, counted from 0: on map 3 lvmin is 0, style0 1,
        // style1 2, lvmax 3, boss 4 and rock 5. A row put in between shifts the numbers the tests
        // use.
        SMapSpawnCfgCreatorImp spawn;
        // Map 1: three wolves (revive 49 frames). Map 3: the gates and a one-time boss.
        WriteTable("settings/map/spawn/1.txt", spawn, {SpawnerRow(3, 3, 2, "wolves")});
        std::vector<std::string> lvMin = SpawnerRow(3, 1, 2, "lvmin");
        lvMin[MSPAWN_INSTANCE_LV_LIMIT] = "1";
        std::vector<std::string> lvMax = SpawnerRow(3, 1, 2, "lvmax");
        lvMax[MSPAWN_INSTANCE_LV_LIMIT_MAX] = "0";
        std::vector<std::string> boss = SpawnerRow(5, 1, 2, "boss", 2000, 3000);
        boss[MSPAWN_AUTOREBORN] = "0";
        boss[MSPAWN_CAMP] = "5";
        boss[MSPAWN_FLAG] = "-2";
        boss[MSPAWN_DIR] = "1000";
        WriteTable("settings/map/spawn/3.txt", spawn,
                   {lvMin, SpawnerRow(3, 1, 0, "style0"), SpawnerRow(3, 1, 1, "style1"), lvMax, boss,
                    SpawnerRow(4, 1, 2, "rock")});
    }
    int32_t Spawned(SLMap* map, int32_t record) { return map->GetSpawner().GetRecord(record)->m_Spawned; }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
};

TEST_F(SpawnerFixture, AGoneCharacterComesBackAfterTheReviveTime)
{
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    map->Update();
    EXPECT_EQ(m_Set.GetCount(), 3);
    SMapSpawner::SSpawnPointListInfo* rec = map->GetSpawner().GetRecord(0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->m_Spawned, 3);
    const uint32_t now = SUnixTimeStamp();
    // A full point only re-arms when one goes away.
    map->Update();
    EXPECT_EQ(m_Set.GetCount(), 3);

    SNpc* wolf = m_Set.FindNpcByTemplateID(3);
    ASSERT_NE(wolf, nullptr);
    // The character remembers the record it came from; the Destroy below lowers that record's
    // m_Spawned from 3 to 2 without an Update in between.
    EXPECT_EQ(wolf->GetNumeric(NPC_NUM_SPAWNPOINT), 0);
    m_Set.Destroy(wolf->GetIndex());
    EXPECT_EQ(rec->m_Spawned, 2);
    // max(1, revive frames / 20) seconds.
    const int32_t frames = SNpcSet::GetReviveFrame(3);
    // The wolves' 49 frames give 49 / 20 = 2 whole seconds, so the Update that follows comes too
    // early.
    EXPECT_EQ(rec->m_NextTime, now + static_cast<uint32_t>(frames < 20 ? 1 : frames / 20));
    map->Update();
    EXPECT_EQ(m_Set.GetCount(), 2);
    // The timer has run out.
    rec->m_NextTime = now;
    map->Update();
    EXPECT_EQ(m_Set.GetCount(), 3);
    EXPECT_EQ(rec->m_Spawned, 3);
}

TEST_F(SpawnerFixture, GatesOfInstanceLevelAndStyle)
{
    // OpenMap takes instance level 0 by default, so lvmin with its lower limit of 1 stays shut and
    // lvmax with its upper limit of 0 is open.
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    map->Update();
    EXPECT_EQ(Spawned(map, 0), 0);  // needs instance level 1
    EXPECT_EQ(Spawned(map, 1), 0);  // the server spawns styles 0 and 1
    EXPECT_EQ(Spawned(map, 2), 0);
    EXPECT_EQ(Spawned(map, 3), 1);  // at most level 0
    EXPECT_EQ(Spawned(map, 4), 1);
    // A point of range 0 spawns at its centre.
    SNpc* boss = m_Set.FindNpcByTemplateID(5);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetPos().x, 2000);
    EXPECT_EQ(boss->GetPos().y, 3000);
}

TEST_F(SpawnerFixture, NpcTypeFourSpawnsBeforeTheRowsAboveIt)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    map->Update();
    // The rock is the last row and the boss the one above it, so plain row order would give the
    // boss the smaller id.
    SNpc* rock = m_Set.FindNpcByTemplateID(4);
    SNpc* boss = m_Set.FindNpcByTemplateID(5);
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(boss, nullptr);
    EXPECT_LT(rock->GetId(), boss->GetId());
}

TEST_F(SpawnerFixture, APointWithoutRebirthSpawnsOnceUntilItsGroupIsEnabled)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    map->Update();
    SMapSpawner::SSpawnPointListInfo* rec = map->GetSpawner().GetRecord(4);
    // The point has switched itself off after its one batch: m_Enabled is 0 although the boss is
    // alive.
    EXPECT_EQ(rec->m_Enabled, 0);
    SNpc* boss = m_Set.FindNpcByTemplateID(5);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetCombatCamp(), 5);
    EXPECT_EQ(boss->GetCombatSide(), 0) << "a negative flag gives side 0";
    EXPECT_EQ(boss->GetDir(), 1000);
    EXPECT_STREQ(boss->GetSpawnGroupName(), "boss");
    EXPECT_EQ(boss->GetSpawnPos().x, 2000) << "range 0 spawns at the centre";
    EXPECT_EQ(boss->GetSpawnPos().y, 3000);
    m_Set.Destroy(boss->GetIndex());
    // A due timer rules out the revive time, so it is the disabled point that keeps the boss away.
    rec->m_NextTime = 0;
    map->Update();
    EXPECT_EQ(m_Set.FindNpcByTemplateID(5), nullptr);
    // Enabling the group spawns at once, with no Update in between.
    map->EnableSpawn("boss", true);
    EXPECT_NE(m_Set.FindNpcByTemplateID(5), nullptr);
    EXPECT_EQ(rec->m_Spawned, 1);
    // An empty or unknown name switches nothing.
    map->EnableSpawn("", true);
    map->EnableSpawn("nobody", true);
    EXPECT_EQ(rec->m_Spawned, 1);
}

// Missile points: every map takes the missile into region 0.
class SpawnMissleLink : public znvtest::MissleMapLinkBase {
public:
    bool IsValidMap(int32_t map) override { return map >= 0; }
    int32_t AddMissle(int32_t, int32_t, const SLogicVectorBase&) override { return 0; }
    // When a spawned missile goes, its map index leads to the map, whose spawner lowers the count
    // and sets the timer of the point. A slot without a map is passed over.
    void OnSpawnGone(int32_t map, int32_t point) override
    {
        if (SLMap* m = SGetLMap(map))
            m->GetSpawner().OnSpawnGone(point);
    }
};

// The world and the link table hold bare pointers to the members m_Missles and m_Link, so TearDown
// must take both out again before the members go.
class MissleSpawnerFixture : public SpawnerFixture {
protected:
    void WriteMapFiles() override
    {
        SMapSpawnCfgCreatorImp spawn;
        std::vector<std::string> east = SpawnerRow(1, 1, 2, "east");
        std::vector<std::string> south = SpawnerRow(1, 1, 2, "south", 3000, 1000);
        // Object type 1 makes the row a missile point, so its object id names a missile template.
        east[MSPAWN_OBJTYPE] = south[MSPAWN_OBJTYPE] = "1";
        east[MSPAWN_DIR] = "16384";
        east[MSPAWN_PITCH] = "300";
        east[MSPAWN_ROL] = "65000";
        // -16384 becomes 65536 - 16384 = 49152 when the missile is made.
        south[MSPAWN_DIR] = "-16384";
        WriteTable("settings/map/spawn/1.txt", spawn, {east, south});
    }
    void RegisterMoreCfgs() override
    {
        // The template turns the move line by 1000 in yaw and roll.
        missletest::MissleRow row(1);
        row.Set(MISSLET_COM_MOVELINE_YAW, 1000).Set(MISSLET_COM_MOVELINE_ROL, 1000);
        WriteTable("missletemplate.txt", m_MissleCreator, {row.m_Cells});
        const std::string path = m_Dir / "missletemplate.txt";
        m_MissleCreator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("MissleTemplate", &m_MissleCreator, 0));
    }
    void SetUp() override
    {
        SpawnerFixture::SetUp();
        znvtest::TestLinks().pMissleMap = &m_Link;
        ASSERT_NE(SGetLogicWorld(), nullptr);
        SGetLogicWorld()->m_pMissleSet = &m_Missles;
    }
    void TearDown() override
    {
        // Missiles go first, while maps, link and world are still there, because their end may be
        // reported to a spawn point through m_Link.
        for (int32_t slot = 0; slot < SMissleSet::MAX_MISSLES; ++slot)
            m_Missles.Destroy(slot);
        if (SGetLogicWorld())
            SGetLogicWorld()->m_pMissleSet = nullptr;
        znvtest::TestLinks().pMissleMap = nullptr;
        SpawnerFixture::TearDown();
    }

    SMissleTemplateSetCreator m_MissleCreator;
    SpawnMissleLink m_Link;
    SMissleSet m_Missles;
};

TEST_F(MissleSpawnerFixture, SpawnedMissilesFaceThePointAndAddItsAnglesToTheMoveLine)
{
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    map->Update();
    ASSERT_EQ(m_Missles.GetCount(), 2);
    struct Case {
        // The point number sits from bit 11 up and the serial from bit 16 up: point 0 with serial
        // 1 is 65536, point 1 with serial 2 is 2048 + 131072 = 133120.
        uint32_t m_Id;  // point i, batch 0, serial
        int32_t m_Facing;
        // Yaw, pitch and roll. For the east point: 1000 + 16384 = 17384, 0 + 300 = 300, and 1000 +
        // 65000 = 66000, which wraps to 66000 - 65536 = 464.
        int32_t m_Rot[3];
    };
    // A negative facing wraps into the direction tables; the angles add to the template's,
    // each kept within a turn.
    const Case cases[] = {{1u << 16, 16384, {17384, 300, 464}}, {(1u << 11) | (2u << 16), 49152, {50152, 0, 1000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Id);
        const SMissle* m = m_Missles.FindMissle(c.m_Id);
        ASSERT_NE(m, nullptr);
        // The direction follows the point's facing alone: the template's extra 1000 in yaw is not
        // in it, and the point's pitch of 300 leaves z at 0.
        EXPECT_EQ(m->GetDirVector().x, g_pMathUtility->AngleCos(c.m_Facing));
        EXPECT_EQ(m->GetDirVector().y, g_pMathUtility->AngleSin(c.m_Facing));
        EXPECT_EQ(m->GetDirVector().z, 0);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(m->GetMoveLineRot(k), c.m_Rot[k]) << k;
        EXPECT_EQ(m->GetState(), MISSLE_WAITING);
    }
    EXPECT_EQ(Spawned(map, 0), 1);
    EXPECT_EQ(Spawned(map, 1), 1);
}

// Map 1: one missile point per template 1, 2, 4, 5, 6 and 9, each with its own exchanges.
class MissleExchangeFixture : public MissleSpawnerFixture {
protected:
    void WriteMapFiles() override
    {
        SMapSpawnCfgCreatorImp spawn;
        std::vector<std::vector<std::string>> rows;
        // The place in this list is the record number: template 5 is point 3.
        for (int32_t templateId : {1, 2, 4, 5, 6, 9}) {
            std::vector<std::string> r = SpawnerRow(templateId, 1, 2, "m" + std::to_string(templateId));
            r[MSPAWN_OBJTYPE] = "1";
            rows.push_back(r);
        }
        WriteTable("settings/map/spawn/1.txt", spawn, rows);
    }
    void RegisterMoreCfgs() override
    {
        std::vector<missletest::MissleRow> rows;
        // The row index is id - 1. Templates 3, 7 and 8 have no point of their own but must exist
        // as targets of an exchange.
        for (int32_t id = 1; id <= 9; ++id)
            rows.emplace_back(id);
        rows[0].Set(MISSLET_HIGHT, 50);
        // Only the pairs with an id take part; weights of the others still count in the total.
        rows[1].Set(MISSLET_EXCHG_ENABLE, 1).Set(MISSLET_EXCHG_ID_1, 3).Set(MISSLET_EXCHG_PROB_1, 10);
        rows[3].Set(MISSLET_EXCHG_ENABLE, 1);
        // Ids and weights alternate, so the next weight lies two columns on. The total is 25, with
        // no id to choose.
        for (int32_t j = 0; j < 5; ++j)
            rows[3].Set(MISSLET_EXCHG_PROB_0 + 2 * j, 5);
        // No weight: the pair (clock + k) modulo the number of ids, counted over all five pairs.
        rows[4].Set(MISSLET_EXCHG_ENABLE, 1).Set(MISSLET_EXCHG_ID_1, 6);
        // Two ids: at clock 1001 and an even k, (1001 + k) mod 2 is 1, which picks pair 1 and so
        // template 8. Template 5 above has a single id, so the remainder is 0, and its pair 0 is
        // empty.
        rows[5].Set(MISSLET_EXCHG_ENABLE, 1).Set(MISSLET_EXCHG_ID_0, 7).Set(MISSLET_EXCHG_ID_1, 8);
        // The pair is complete, but MISSLET_EXCHG_ENABLE stays 0, so template 9 must not turn into
        // 3.
        rows[8].Set(MISSLET_EXCHG_ID_0, 3).Set(MISSLET_EXCHG_PROB_0, 10);
        // Style 1 missiles stay at the point's height.
        rows[8].Set(MISSLET_MOVE_STYLE, 1).Set(MISSLET_HIGHT, 20);
        std::vector<std::vector<std::string>> cells;
        for (const auto& r : rows)
            cells.push_back(r.m_Cells);
        WriteTable("missletemplate.txt", m_MissleCreator, cells);
        const std::string path = m_Dir / "missletemplate.txt";
        m_MissleCreator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("MissleTemplate", &m_MissleCreator, 0));
    }
    void TearDown() override
    {
        // Clearing the test clock here also covers a test that an assertion ends early.
        SClearTestMilliSecondes();
        MissleSpawnerFixture::TearDown();
    }
    SMissle* OfPoint(int32_t point)
    {
        for (int32_t slot = 0; slot < SMissleSet::MAX_MISSLES; ++slot) {
            SMissle* m = m_Missles.GetMissle(slot);
            // A slot may hand out an object whose missile is not live, so the lookup by id has to
            // lead back to the same object before its spawn point counts.
            if (m && m_Missles.FindMissle(m->GetId()) == m && m->GetSpawnPoint() == point)
                return m;
        }
        return nullptr;
    }
};

TEST_F(MissleExchangeFixture, PointsExchangeTheirTemplateDropOrRaiseItAndKeepThePoint)
{
    // The clock takes part in choosing the exchange, so it is fixed before the first Update; being
    // odd, it decides the pair of template 6.
    SSetTestMilliSecondes(1001);
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    // The cast holds because the fixture's graphic module hands out fake navigation worlds. The
    // ground is set before the Update, as the height is settled when the missile is made.
    auto* world = static_cast<znvtest::FakeNavigation*>(map->GetGeometry().GetNavigation());
    ASSERT_NE(world, nullptr);
    world->m_Ground = 700;
    map->Update();
    ASSERT_EQ(m_Missles.GetCount(), 6);
    struct Case {
        int32_t m_Point;
        int32_t m_Template;
        int32_t m_Z;
    };
    // Style 0 drops onto the ground at 700.
    const Case cases[] = {
        {0, 1, 750},  // no exchange, raised by missle_hight
        {1, 3, 700},  // the only pair with an id and a weight
        {2, 4, 700},  // weights without ids: its own
        {3, 5, 700},  // the clock picks pair 0, which has no id: its own
        {4, 8, 700},  // the clock picks pair 1
        {5, 9, 20},   // exchanges not enabled; style 1 keeps the point's height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Point);
        const SMissle* m = OfPoint(c.m_Point);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetTemplateId(), c.m_Template);
        EXPECT_EQ(m->GetPos().z, c.m_Z);
        EXPECT_EQ(m->GetTargetFilter(), 10);
        // The record keeps the height after the drop or raise, not the point's own 0.
        EXPECT_EQ(map->GetSpawner().GetRecord(c.m_Point)->m_LastPos.z, c.m_Z);
    }
}

TEST_F(MissleExchangeFixture, AGoneMissileRearmsItsPointWithTheReviveTime)
{
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    map->Update();
    SMissle* m = OfPoint(0);
    ASSERT_NE(m, nullptr);
    SMapSpawner::SSpawnPointListInfo* rec = map->GetSpawner().GetRecord(0);
    ASSERT_EQ(rec->m_Spawned, 1);
    const uint32_t now = SUnixTimeStamp();
    // Destroy reaches the point through the link's OnSpawnGone, which lowers the count and sets
    // the timer: 101 / 20 is 5 in whole seconds.
    m_Missles.Destroy(m->GetSlot());
    EXPECT_EQ(rec->m_Spawned, 0);
    // Template 1 revives after 101 frames: 5 seconds.
    EXPECT_EQ(rec->m_NextTime, now + 5);
    EXPECT_EQ(Spawned(map, 1), 1) << "the other points keep theirs";
}

TEST_F(MissleExchangeFixture, AMissileOutlivingItsMapDoesNotRearmTheNextMapsPoint)
{
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    map->Update();
    SMissle* m = OfPoint(0);
    ASSERT_NE(m, nullptr);
    const int32_t index = map->GetMapIndex();
    map->Uninit();
    // Uninit cuts the missile from its point but leaves it alive with its old map index, which the
    // new map takes over below. The -1 keeps its later end from being counted against record 0 of
    // that map.
    EXPECT_EQ(m->GetSpawnPoint(), -1);
    EXPECT_EQ(m->GetMapIndex(), index);
    ASSERT_TRUE(map->Init(index, 1, 0, 0));
    map->Update();
    SMapSpawner::SSpawnPointListInfo* rec = map->GetSpawner().GetRecord(0);
    const int32_t spawned = rec->m_Spawned;
    m_Missles.Destroy(m->GetSlot());
    EXPECT_EQ(rec->m_Spawned, spawned);
}

}  // namespace
