// Traps (hit tests, walks along a move, enter and leave) and the collision geometry over a
// navigation world (cache, sizes, moves, paths, the lock).
#include "tests/client/logic/map/map_test_util.h"

namespace {

using maptest::MapFixture;

// Shape 0 is a sphere and 1 a box. enterStatus is the number of the user function called on
// entering; 0 calls none.
std::vector<std::string> TrapRow(int32_t shape, int32_t x, int32_t y, int32_t range, int32_t style,
                                 int32_t enterStatus = 0)
{
    std::vector<std::string> r(MTRAP_COLUMN_COUNT, "0");
    r[MTRAP_SHAPE] = std::to_string(shape);
    r[MTRAP_X] = std::to_string(x);
    r[MTRAP_Y] = std::to_string(y);
    r[MTRAP_RANGE] = std::to_string(range);
    r[MTRAP_NAME] = "t";
    r[MTRAP_STYLE] = std::to_string(style);
    r[MTRAP_ENTER_STATUS_ID] = std::to_string(enterStatus);
    return r;
}

class TrapGeometryTest : public MapFixture {
protected:
    std::vector<maptest::MapRow> Templates() override
    {
        auto rows = MapFixture::Templates();
        // A cell is 3200 units and the count is rounded up: 3201 gives 2 cells and 6400 exactly 2.
        // Template 5 must be refused by the geometry, and template 6 is an instance whose traps
        // call nothing.
        rows.push_back(maptest::Field(4, 3201, 6400));               // 2 x 2 cells
        rows.push_back(maptest::Field(5, 0, 6400));                  // no width
        rows.push_back(maptest::Field(6, 40960, 40960).Set(MAPT_ISINSTANCE, 1).Set(MAPT_TYPE, 2));
        return rows;
    }
    void WriteMapFiles() override
    {
        SMapTrapCfgCreatorImp traps;
        const std::vector<std::vector<std::string>> rows = {
            TrapRow(0, 1000, 1000, 500, -1, 7),  // 1
            TrapRow(1, 5000, 5000, 900, -1),     // 2: a box
            TrapRow(0, 3000, 1000, 300, -1),     // 3
            TrapRow(0, 8000, 1000, 300, 0),      // 4: style 0
            TrapRow(0, 3500, 1000, 300, -1),     // 5: overlaps 3
        };
        WriteTable("settings/map/trap/3.txt", traps, rows);
        // Maps 3 and 6 get the same traps, so what differs between them comes from the template;
        // map 1 has none.
        WriteTable("settings/map/trap/6.txt", traps, rows);
    }
};

TEST_F(TrapGeometryTest, SphereHitTests)
{
    const SMapTrapCfg* traps = SGetMapTrapTable(3);
    ASSERT_NE(traps, nullptr);
    EXPECT_EQ(1, traps->FindTrapAt(1400, 1000, 0, MTRAP_STYLE_MOVE));
    EXPECT_EQ(0, traps->FindTrapAt(1500, 1000, 0, MTRAP_STYLE_MOVE));  // on the border: not inside
    EXPECT_EQ(0, traps->FindTrapAt(5000, 5000, 0, MTRAP_STYLE_MOVE));  // boxes never hit
    // Trap 4 has style 0, which the move search leaves out and MTRAP_STYLE_ANY lets in.
    EXPECT_EQ(0, traps->FindTrapAt(8000, 1000, 0, MTRAP_STYLE_MOVE));
    EXPECT_EQ(4, traps->FindTrapAt(8000, 1000, 0, MTRAP_STYLE_ANY));
    // The point is 100 from trap 4's centre. A range of 0 sets no limit, 1000 reaches it, and 50
    // falls short.
    EXPECT_EQ(4, traps->FindNearestTrap(8100, 1000, 0, 0, 0));
    EXPECT_EQ(4, traps->FindNearestTrap(8100, 1000, 0, 1000, MTRAP_STYLE_ANY));
    EXPECT_EQ(0, traps->FindNearestTrap(8100, 1000, 0, 50, MTRAP_STYLE_ANY));
    // There are five rows, so 6 is one too many. A missing row gives 0 for a number and null for a
    // string, where the spawn table gives "".
    EXPECT_EQ(0, traps->GetIntAttr(6, MTRAP_X));
    EXPECT_EQ(nullptr, traps->GetStrAttr(0, MTRAP_NAME));
}

TEST_F(TrapGeometryTest, MovesTestPointsEvery100Units)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    const SMapTrapChecker& checker = map->GetTrapChecker();
    // 250 units: points at 0 and 100 from the start, not the end.
    EXPECT_EQ(0, checker.CheckSegment(SLogicVectorBase{300, 1000, 0}, SLogicVectorBase{550, 1000, 0}, true));
    // The points are x = 450 and 550; trap 1 begins beyond x = 500, so the second hits. In the
    // case above they are 300 and 400, and the end at 550 is not looked at.
    EXPECT_EQ(1, checker.CheckSegment(SLogicVectorBase{450, 1000, 0}, SLogicVectorBase{700, 1000, 0}, true));
    // 90 units: only the end; a move that does not walk tests only the end too.
    EXPECT_EQ(1, checker.CheckSegment(SLogicVectorBase{420, 1000, 0}, SLogicVectorBase{510, 1000, 0}, true));
    EXPECT_EQ(0, checker.CheckSegment(SLogicVectorBase{410, 1000, 0}, SLogicVectorBase{500, 1000, 0}, true));
    EXPECT_EQ(1, checker.CheckSegment(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1400, 1000, 0}, false));
    EXPECT_EQ(0, checker.CheckSegment(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1500, 1000, 0}, false));
    EXPECT_EQ(1, checker.CheckSegment(SLogicVectorBase{-1, 0, 0}, SLogicVectorBase{1400, 1000, 0}, true));
    // Map 1 has no trap file, so the checker finds no table and answers 0.
    SLMap* without = OpenMap(1);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(0, without->GetTrapChecker().CheckSegment(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1000, 1000, 0},
                                                        false));
}

TEST_F(TrapGeometryTest, EnterAndLeave)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* local = SpawnLocal(map, 100, 100);
    ASSERT_NE(local, nullptr);
    // The last argument is false, so the end point alone decides; the check takes the two
    // positions given, not the character's own.
    map->CheckNpcTrap(local, SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1000, 1000, 0}, false);
    EXPECT_EQ(1, local->GetTrapId());
    // Trap 1 carries status 7, which runs UserFunc[7] of the script; taking the log also empties
    // it.
    EXPECT_EQ("Func7", TakeLog());
    map->CheckNpcTrap(local, SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1100, 1000, 0}, false);
    EXPECT_EQ("", TakeLog());  // staying inside raises nothing
    map->CheckNpcTrap(local, SLogicVectorBase{0, 0, 0}, SLogicVectorBase{3000, 1000, 0}, false);
    EXPECT_EQ(3, local->GetTrapId());
    // x = 3400 is 400 from trap 3, past its radius of 300, and 100 from trap 5, so one move leaves
    // the first and enters the second.
    map->CheckNpcTrap(local, SLogicVectorBase{0, 0, 0}, SLogicVectorBase{3400, 1000, 0}, false);
    EXPECT_EQ(5, local->GetTrapId());
    // Leaving the map must clear the trap, or the character would take it along to the next map.
    map->RemoveNpc(local);
    EXPECT_EQ(0, local->GetTrapId());
    // A monster enters, but only the local player's character calls the trap's function.
    SNpc* wolf = Spawn(map, 100, 100);
    map->CheckNpcTrap(wolf, SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1000, 1000, 0}, false);
    EXPECT_EQ(1, wolf->GetTrapId());
    EXPECT_EQ("", TakeLog());
}

TEST_F(TrapGeometryTest, GamingInstanceTrapsCallNothing)
{
    SLMap* map = OpenMap(6);
    ASSERT_NE(map, nullptr);
    // The checks below rest on this state: the trap is the same as on map 3 and its number is
    // still kept, but its function is not called.
    ASSERT_TRUE(map->IsGamingInstance());
    SNpc* local = SpawnLocal(map, 100, 100);
    ASSERT_NE(local, nullptr);
    map->CheckNpcTrap(local, SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1000, 1000, 0}, false);
    EXPECT_EQ(1, local->GetTrapId());
    EXPECT_EQ("", TakeLog());
}

TEST_F(TrapGeometryTest, GeometrySizesAndTheWorldCache)
{
    SMapGeometry g;
    EXPECT_FALSE(g.Init(5));  // width 0
    EXPECT_FALSE(g.Init(99));
    ASSERT_TRUE(g.Init(4));
    EXPECT_EQ(2, g.GetCols());
    EXPECT_EQ(2, g.GetRows());
    EXPECT_EQ(&m_Graphic.m_Worlds["res4"], g.GetNavigation());
    // The table is indexed by template id - 1.
    EXPECT_EQ(SGetMapNavTable()[3], g.GetNavigation());
    // A second map of the template shares the world without a second load; another template
    // with the same resource name loads its own entry.
    SMapGeometry again;
    ASSERT_TRUE(again.Init(4));
    EXPECT_EQ(g.GetNavigation(), again.GetNavigation());
    EXPECT_EQ(1, m_Graphic.m_Loads["res4"]);
    SMapGeometry other;
    EXPECT_TRUE(other.Init(3));
    EXPECT_NE(nullptr, other.GetNavigation());
    other.Reset();
    EXPECT_EQ(nullptr, other.GetNavigation());
    EXPECT_EQ(0, other.GetTemplateId());
}

TEST_F(TrapGeometryTest, MovesPathsAndGround)
{
    SMapGeometry g;
    ASSERT_TRUE(g.Init(4));
    auto& nav = m_Graphic.m_Worlds["res4"];
    int32_t x = 0, y = 0, z = 0;
    // A move of zero length answers 1 and copies the start to the output without asking the world,
    // as the call count shows.
    EXPECT_EQ(1, g.MoveTest2D(10, 20, 30, 0, 0, x, y, z));
    EXPECT_EQ(0, nav.TotalCalls());
    EXPECT_EQ(30, z);
    nav.m_WallX = 500;
    SNpcCollideRecord record;
    // A pointer left in beforehand shows that the move clears the old contact.
    record.m_Contact = &record;
    EXPECT_EQ(0, g.MoveTest2D(0, 0, 0, 1000, 0, x, y, z, &record));
    EXPECT_EQ(499, x);
    EXPECT_EQ(nullptr, record.m_Contact);
    nav.m_Ground = 42;
    int32_t height = 0;
    // False means the height is good; true comes back when the world has no ground there, as
    // further down.
    EXPECT_FALSE(g.GetGroundHeight(SLogicVectorBase{1, 1, 0}, height));
    EXPECT_EQ(42, height);
    // No path: start and the grounded target, never beyond the caller's list.
    SLogicVectorBase pts[8];
    ASSERT_EQ(2, g.FindPath(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{9, 9, 0}, pts, 8));
    EXPECT_EQ(42, pts[1].z);
    EXPECT_EQ(1, g.FindPath(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{9, 9, 0}, pts, 1));
    nav.m_Path = {{5, 5, 0}};
    EXPECT_EQ(3, g.FindPath(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{9, 9, 0}, pts, 8));
    // Without ground there is no path at all, even though a waypoint is still set.
    nav.m_HasGround = false;
    EXPECT_EQ(0, g.FindPath(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{9, 9, 0}, pts, 8));
    EXPECT_TRUE(g.GetGroundHeight(SLogicVectorBase{1, 1, 0}, height));
    // Without a world the ground is the point itself and rays hit nothing reported.
    SMapGeometry plain;
    EXPECT_FALSE(plain.GetGroundHeight(SLogicVectorBase{1, 1, 77}, height));
    EXPECT_EQ(77, height);
    EXPECT_EQ(2, plain.RayTest(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{1, 1, 1}));
    EXPECT_EQ(0, plain.FindPath(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{9, 9, 0}, pts, 8));
    // Without a world nothing stops the move: the target is reached although the answer is 0, the
    // same as for the move stopped at the wall.
    EXPECT_EQ(0, plain.MoveTest2D(0, 0, 0, 10, 0, x, y, z));
    EXPECT_EQ(10, x);
}

TEST_F(TrapGeometryTest, LockAnswersZeroEvenWhenHeld)
{
    SMapGeometry g;
    ASSERT_TRUE(g.Init(4));
    int32_t result = 5;
    EXPECT_EQ(0, g.Lock(&result));
    EXPECT_EQ(0, result);
    EXPECT_TRUE(g.IsLocked());
    result = 5;
    // The 5 put in first shows that the result is written on this path too.
    EXPECT_EQ(0, g.Lock(&result));  // all 1000 tries fail
    EXPECT_EQ(0, result);
    g.Unlock();
    // The second way to the lock: a request, then a LockStep that carries it out.
    g.RequestLock(true);
    g.LockStep();
    EXPECT_TRUE(g.IsLocked());
    // A geometry without Init answers 2, one with a world 0.
    EXPECT_EQ(2, SMapGeometry().CheckNpc(0));
    EXPECT_EQ(0, g.CheckNpc(0));
}

TEST_F(TrapGeometryTest, StandPositionsOnTheGround)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    m_Graphic.m_Worlds["res3"].m_Ground = 64;
    SNpc* wolf = Spawn(map, 100, 100);
    ASSERT_NE(wolf, nullptr);
    SLogicVectorBase out{};
    EXPECT_TRUE(map->FindStandPos(wolf, SLogicVectorBase{200, 200, 500}, out));
    EXPECT_EQ(64, out.z);
    EXPECT_FALSE(map->FindStandPos(wolf, SLogicVectorBase{-1, 200, 500}, out));
    // Map 3 is 3 * 40960 = 122880 units wide, so 200000 lies outside.
    EXPECT_FALSE(map->FindStandPos(wolf, SLogicVectorBase{200000, 200, 500}, out));
    m_Graphic.m_Worlds["res3"].m_HasGround = false;
    EXPECT_FALSE(map->FindStandPos(wolf, SLogicVectorBase{200, 200, 500}, out));
}

TEST_F(TrapGeometryTest, TeleportsLandOnAStandPlaceAndBarriersRegisterTheirBody)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    m_Graphic.m_Worlds["res3"].m_Ground = 64;
    SNpc* local = SpawnLocal(map, 100, 100);
    SNpc* wolf = Spawn(map, 100, 100);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(wolf, nullptr);
    // Player characters are barriers; the wolf's template has none.
    EXPECT_TRUE(local->IsBodyRegistered());
    EXPECT_EQ(2, local->GetCollideRecord().m_PassType);
    EXPECT_FALSE(wolf->IsBodyRegistered());
    EXPECT_EQ(1, wolf->TransTo(SLogicVectorBase{200, 200, 500}, 0, 0));
    // Height 500 was asked for; the character lands on the ground at 64.
    EXPECT_EQ(64, wolf->GetPos().z);
    EXPECT_EQ(0, wolf->TransTo(SLogicVectorBase{200000, 200, 500}, 0, 0)) << "outside the map";
    // The refused teleport leaves the character where the first one put it.
    EXPECT_EQ(200, wolf->GetPos().x);
    local->SetBarrier(false);
    EXPECT_FALSE(local->IsBodyRegistered());
    local->SetBarrier(true);
    EXPECT_TRUE(local->IsBodyRegistered());
    // Removing takes the body out although the barrier is still switched on.
    map->RemoveNpc(local);
    EXPECT_FALSE(local->IsBodyRegistered());
}

}  // namespace

namespace {

// The same fixture under a second name. Its test moves characters with ChgPos, while EnterAndLeave
// calls CheckNpcTrap itself.
class TrapMoveTest : public TrapGeometryTest {};

TEST_F(TrapMoveTest, PlayerCharacterMovesEnterAndLeaveTraps)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* local = SpawnLocal(map, 100, 100);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(1, local->ChgPos(SLogicVectorBase{1000, 1000, 0}, 1, 0));
    EXPECT_EQ(1, local->GetTrapId());
    EXPECT_EQ("Func7", TakeLog());
    local->ChgPos(SLogicVectorBase{3000, 1000, 0}, 1, 0);
    EXPECT_EQ(3, local->GetTrapId());
    // A monster's moves do not trigger traps.
    SNpc* wolf = Spawn(map, 100, 100);
    wolf->ChgPos(SLogicVectorBase{1000, 1000, 0}, 1, 0);
    // A direct CheckNpcTrap does give a monster its trap, so it is the move that leaves the check
    // out for monsters.
    EXPECT_EQ(0, wolf->GetTrapId());
}

}  // namespace
