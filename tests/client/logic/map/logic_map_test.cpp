// The logic map: grid sizes, regions of positions, near regions, membership and its cursors,
// script data and events, the clearing of a map, and the packed positions.
#include "client/logic/map/map_set.h"

#include "tests/client/logic/map/map_test_util.h"

namespace {

using maptest::MapFixture;

// Named separately from NpcOnMapTest so that map tests and character tests form two suites over
// the same MapFixture.
class LogicMapTest : public MapFixture {};

TEST_F(LogicMapTest, GridSizeFromTheTemplate)
{
    // Template 1 gives a grid of 2 columns by 2 rows, so opening it takes 2 * 2 = 4 entries from
    // the shared region pool.
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(2, map->GetCols());
    EXPECT_EQ(2, map->GetRows());
    EXPECT_EQ(4, map->GetRegionCount());
    EXPECT_EQ(4, SGetMapItemPool()->GetUsedCount());
}

TEST_F(LogicMapTest, OversizeGridFailsAndTakesNoRegion)
{
    // The oversize grid is refused before any region stays taken. The last check also shows that
    // neither failed open keeps a slot of the map pool.
    EXPECT_EQ(nullptr, OpenMap(2));
    EXPECT_EQ(0, SGetMapItemPool()->GetUsedCount());
    EXPECT_EQ(nullptr, OpenMap(99));  // no template row
    EXPECT_EQ(0, SGetLMapPool()->GetUsedCount());
}

TEST_F(LogicMapTest, ExhaustedRegionPoolGivesBackWhatItTook)
{
    // 512 regions: eight maps of 6 take 48; fill the pool by hand to leave 3.
    std::vector<int> held;
    // Map 3 needs 3 * 2 = 6 regions, but this loop leaves only 3 free. The open must fail part way
    // and return what it took, which is why the used count afterwards has to equal the count
    // before it.
    while (SGetMapItemPool()->GetUsedCount() < SGetMapItemPool()->GetCount() - 3)
        held.push_back(SGetMapItemPool()->Require());
    EXPECT_EQ(nullptr, OpenMap(3));
    EXPECT_EQ(SGetMapItemPool()->GetCount() - 3, SGetMapItemPool()->GetUsedCount());
    // The pool is shared, so the regions taken by hand go back here.
    for (int i : held)
        SGetMapItemPool()->Release(i);
}

TEST_F(LogicMapTest, RegionOfAPosition)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    // Regions are 40960 units on a side and numbered row by row: index = row * columns + column.
    // On the 3 by 2 grid, (40959, 40960) is column 0, row 1, giving 1 * 3 + 0 = 3. The upper edges
    // are exclusive: x = 3 * 40960 = 122880 and y = 2 * 40960 = 81920 already give -1, as does a
    // negative coordinate, height included.
    const struct {
        SLogicVectorBase pos;
        int32_t index;
    } cases[] = {
        {{0, 0, 0}, 0},        {{40960, 0, 0}, 1},    {{40959, 40960, 0}, 3}, {{-1, 0, 0}, -1},
        {{0, 0, -5}, -1},      {{122880, 0, 0}, -1},  {{0, 81920, 0}, -1},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a call that left the output unwritten would
        // show up, above all where -1 is due.
        int32_t index = 7;
        map->CalcRegionIndex(c.pos, index);
        EXPECT_EQ(c.index, index) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
    }
    // Inside the last region column but beyond the width: a region, yet not in the map.
    SLMap* wide = OpenMap(1);
    ASSERT_NE(wide, nullptr);
    int32_t index;
    wide->CalcRegionIndex(SLogicVectorBase{81919, 0, 0}, index);
    EXPECT_EQ(1, index);
    // Map 1 is 2 * 40960 = 81920 wide, so 81919 is the last x inside and 81920 the first outside.
    EXPECT_FALSE(wide->IsPosInMap(SLogicVectorBase{81920, 0, 0}));
    EXPECT_TRUE(wide->IsPosInMap(SLogicVectorBase{81919, 40960, 0}));
}

TEST_F(LogicMapTest, CornerNeighboursLeaveTheGrid)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    // Region 0 at the corner (col 0, row 0): only directions 0 (0,+1), 6 (+1,0), 7 (+1,+1) exist.
    const SMapRegion* r = map->GetRegion(0);
    // Indexed by direction, with -1 where the step leaves the grid. From region 0 on a grid 3
    // wide, one row up is 0 + 3 = 3, one column right is 1, and both together are 4.
    const int32_t expect[8] = {3, -1, -1, -1, -1, -1, 1, 4};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(expect[k], r->GetNeighbour(k)) << "direction " << k;
    // GetNeighbourRegion resolves the same directions to region pointers, and a -1 neighbour
    // becomes null.
    EXPECT_EQ(nullptr, map->GetNeighbourRegion(0, 2));
    EXPECT_EQ(map->GetRegion(4), map->GetNeighbourRegion(0, 7));
}

TEST_F(LogicMapTest, NearRegions)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    int32_t list[9];
    // In region 1 (col 1, row 0): 50 from its top border, 30 from its left border.
    const SLogicVectorBase corner{40960 + 30, 40960 - 50, 0};
    // With a margin of 100 both borders are close enough. The list starts with the position's own
    // region 1, then the one above (4), the one to the left (0) and the diagonal one (3).
    ASSERT_EQ(4, map->GetNearRegions(corner, list, 9, 100));
    EXPECT_EQ((std::vector<int32_t>{1, 4, 0, 3}), std::vector<int32_t>(list, list + 4));
    // The same spot in the top row: its upper neighbours lie outside the grid and are skipped.
    EXPECT_EQ(2, map->GetNearRegions(SLogicVectorBase{40960 + 30, 2 * 40960 - 50, 0}, list, 9, 100));
    EXPECT_EQ(3, list[1]);
    const SLogicVectorBase inner{40960 + 30, 40960 + 20000, 0};
    EXPECT_EQ(2, map->GetNearRegions(inner, list, 9, 100));  // own and left (3)
    EXPECT_EQ(3, list[1]);
    // The point lies 60000 - 40960 = 19040 units into region 4 on both axes, far more than the
    // margin of 100, so only its own region is listed.
    EXPECT_EQ(1, map->GetNearRegions(SLogicVectorBase{60000, 60000, 0}, list, 9, 100));
    // Close to the left and lower borders, this point has four candidates, but the list holds 2.
    // The capacity caps both the entries written and the count returned.
    EXPECT_EQ(2, map->GetNearRegions(SLogicVectorBase{40960 + 30, 40960 + 30, 0}, list, 2, 100));
    // A position outside the grid has no region of its own and therefore no near ones. A capacity
    // of 0 likewise gives 0.
    EXPECT_EQ(0, map->GetNearRegions(SLogicVectorBase{-1, 0, 0}, list, 9, 100));
    EXPECT_EQ(0, map->GetNearRegions(corner, list, 0, 100));
}

TEST_F(LogicMapTest, MembershipFollowsTheCharacter)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* a = Spawn(map, 100, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(map->GetMapIndex(), a->GetMapIndex());
    EXPECT_EQ(0, a->GetRegionIndex());
    // Takes the old and the new region index. The character stays a member of the map, so the
    // lookup by id must still find it afterwards.
    map->ChgNpcRegion(a, 0, 1);
    EXPECT_EQ(1, a->GetRegionIndex());
    EXPECT_EQ(a, map->FindNpcById(a->GetId()));
    // Removal resets the character's map index, region index and position to -1 and takes it out
    // of the id lookup. The character object itself stays usable, as the AddNpc call below shows.
    map->RemoveNpc(a);
    EXPECT_EQ(-1, a->GetMapIndex());
    EXPECT_EQ(-1, a->GetRegionIndex());
    EXPECT_EQ(-1, a->GetPos().x);
    EXPECT_EQ(nullptr, map->FindNpcById(a->GetId()));
    // Adding at a position outside the grid is refused, since there is no region to put the
    // character in.
    EXPECT_FALSE(map->AddNpc(a, SLogicVectorBase{-5, 0, 0}));
}

TEST_F(LogicMapTest, RemovalDuringAWalkMovesTheCursorOn)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* a = Spawn(map, 100, 100);
    SNpc* b = Spawn(map, 200, 100);
    SNpc* c = Spawn(map, 300, 100);
    ASSERT_TRUE(a && b && c);
    SMapRegion* r = map->GetRegion(0);
    r->RestartNpcWalk();
    // NextNpc hands out the character under the cursor and steps on before it returns, so after a
    // comes back the cursor already points at b. Removing b must therefore push the cursor to c,
    // or the walk would go on from a character that has left the region.
    EXPECT_EQ(a, r->NextNpc());
    map->RemoveNpc(b);  // the cursor stands on b
    EXPECT_EQ(c, r->NextNpc());
    EXPECT_EQ(nullptr, r->NextNpc());
}

TEST_F(LogicMapTest, IterationByName)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(nullptr, map->IterNpc(nullptr));  // before the first restart
    SNpc* a = Spawn(map, 100, 100);
    // 50000 / 40960 = 1, so b stands one region further than a and the walk has to cross from
    // region 0 to region 1.
    SNpc* b = Spawn(map, 50000, 100);  // region 1
    ASSERT_TRUE(a && b);
    b->SetName("Boss");
    map->RestartIterNpc();
    EXPECT_EQ(a, map->IterNpc(""));
    EXPECT_EQ(b, map->IterNpc(""));
    EXPECT_EQ(nullptr, map->IterNpc(""));
    // A finished walk stays finished: further calls give null until RestartIterNpc starts over.
    EXPECT_EQ(nullptr, map->IterNpc(""));
    map->RestartIterNpc();
    EXPECT_EQ(b, map->IterNpc("Boss"));
}

TEST_F(LogicMapTest, ScriptDataAndEvents)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ("", map->GetCharData(4));
    // Text is cut to 255 characters, so 300 go in and 255 come back.
    map->SetCharData(0, std::string(300, 'x').c_str());
    EXPECT_EQ(255u, std::strlen(map->GetCharData(0)));
    // Set stores and Mod adds: 3 + 4 = 7 in slot 14. Slot 15 still reads 0 after 9 was written to
    // it, so 14 is the highest slot that works here.
    map->SetUserData(14, 3);
    map->ModUserData(14, 4);
    map->SetUserData(15, 9);
    EXPECT_EQ(7, map->GetUserData(14));
    EXPECT_EQ(0, map->GetUserData(15));
    map->SetSpecialFlags(map->GetSpecialFlags());
    EXPECT_EQ("", TakeLog());
    map->SetSpecialFlags(map->GetSpecialFlags() | LMAP_FLAG_NO_CREATURE);
    EXPECT_EQ("Flags", TakeLog());
    EXPECT_FALSE(map->CanUseCreature());
    // A death without a character does not count: the boss flag stays unset until a real one is
    // passed.
    map->OnBossDead(nullptr);
    EXPECT_FALSE(map->IsBossDead());
    SNpc* boss = Spawn(map, 100, 100);
    map->OnBossDead(boss);
    EXPECT_TRUE(map->IsBossDead());
    EXPECT_EQ("Boss", TakeLog());
}

TEST_F(LogicMapTest, UninitDestroysCharactersButKeepsTheLocalPlayer)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* local = SpawnLocal(map, 100, 100);
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local, SGetLocalPlayerNpc());
    // Only the index is kept, because Uninit destroys this character and a pointer to it could not
    // be used afterwards.
    const int32_t other = Spawn(map, 200, 100)->GetIndex();
    // Uninit destroys the other character and returns the regions to the pool, but merely detaches
    // the local player, who stays live with map index -1.
    map->Uninit();
    EXPECT_FALSE(map->IsValid());
    EXPECT_EQ(nullptr, SGetLiveNpc(other));
    EXPECT_EQ(local, SGetLiveNpc(local->GetIndex()));
    EXPECT_EQ(-1, local->GetMapIndex());
    EXPECT_EQ(0, SGetMapItemPool()->GetUsedCount());
}

TEST_F(LogicMapTest, PackedPositions)
{
    // The fields follow each other from the lowest bit up: 17 bits of x, 17 bits of y, then the
    // extra value. Here y is 0 + 256 + 32768 = 33024, and extra is 63 + 192 = 255.
    const uint8_t bytes[6] = {0xFF, 0xFF, 0x01, 0x02, 0xFD, 0x03};
    int32_t x, y, extra;
    SLMap::UnpackPos(bytes, x, y, extra);
    EXPECT_EQ(131071, x);
    EXPECT_EQ((0x01 >> 1) | (0x02 << 7) | ((0xFD & 3) << 15), y);
    EXPECT_EQ((0xFD >> 2) | (0x03 << 6), extra);
    // The five-byte form stops after the fifth byte, so extra keeps only that byte's upper six
    // bits: 63.
    SLMap::UnpackPos5(bytes, x, y, extra);
    EXPECT_EQ(0xFD >> 2, extra);
}

}  // namespace

namespace {

class NpcOnMapTest : public maptest::MapFixture {};

TEST_F(NpcOnMapTest, TurningWrapsOnceAndIgnoresNearPoints)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* npc = Spawn(map, 1000, 1000);
    ASSERT_NE(npc, nullptr);
    // A full circle is 65536 steps. One step below 0 becomes 65535, and 65536 becomes 0.
    EXPECT_EQ(65535, npc->Turn(-1, 1, 1, 1, 0));
    EXPECT_EQ(0, npc->Turn(65536, 1, 1, 1, 0));
    // A target 8 units away on both axes is too near to give a direction and leaves the character
    // as it was; at 9 units it turns.
    npc->TurnToPos(SLogicVectorBase{1008, 1008, 0}, 1, 0);
    EXPECT_EQ(0, npc->GetDir());
    npc->TurnToPos(SLogicVectorBase{1009, 1009, 0}, 1, 0);
    EXPECT_NE(0, npc->GetDir());
    EXPECT_TRUE(npc->IsTurned());
}

TEST_F(NpcOnMapTest, DistancesAndMapQueries)
{
    SLMap* a = OpenMap(3);
    SLMap* b = OpenMap(1);
    ASSERT_TRUE(a && b);
    SNpc* x = Spawn(a, 1000, 1000);
    SNpc* y = Spawn(a, 1300, 1400);
    SNpc* z = Spawn(b, 1000, 1000);
    ASSERT_TRUE(x && y && z);
    // The offsets are 300 and 400, so the square is 90000 + 160000 = 250000 and the distance 500.
    // The range test below is strict: 501 includes that distance and 500 does not.
    EXPECT_EQ(250000, x->DistanceSquareTo(y));
    // Characters on different maps, or a null one, count as infinitely far. An index of -1 gives 0
    // instead, so a caller using the index form cannot read 0 as close by.
    EXPECT_EQ(INT64_MAX, x->DistanceSquareTo(z));
    EXPECT_EQ(INT64_MAX, x->DistanceSquareTo(nullptr));
    EXPECT_EQ(0, x->DistanceSquareToIdx(-1));
    EXPECT_TRUE(x->IsInRange(y, 501));
    EXPECT_FALSE(x->IsInRange(y, 500));
    EXPECT_EQ(3, x->GetMapTemplateId());
    EXPECT_TRUE(x->ChkPos(3, SLogicVectorBase{1000, 1000, 10}, 10));
    EXPECT_FALSE(x->ChkPos(1, SLogicVectorBase{1000, 1000, 0}, 10));
}

TEST_F(NpcOnMapTest, MovesCrossRegionsAndCarryRiders)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* carrier = Spawn(map, 40000, 100);
    SNpc* rider = Spawn(map, 40010, 100);
    SNpc* other = Spawn(map, 500, 500);
    ASSERT_TRUE(carrier && rider && other);
    rider->AttachTo(carrier->GetIndex());
    // The move from 40000 to 41000 crosses the border at 40960. The rider is shifted by the same
    // (1000, 100), from (40010, 100) to (41010, 200), and changes region too.
    EXPECT_EQ(1, carrier->ChgPos(SLogicVectorBase{41000, 200, 0}, 1, 1));
    EXPECT_EQ(1, carrier->GetRegionIndex());
    EXPECT_EQ(41010, rider->GetPos().x);
    EXPECT_EQ(200, rider->GetPos().y);
    EXPECT_EQ(1, rider->GetRegionIndex());
    EXPECT_EQ(carrier, map->FindNpcById(carrier->GetId()));
    // A rider that rides another carrier now is dropped at the next move.
    rider->AttachTo(other->GetIndex());
    // The carrier moves another 1000 units, but the rider stays at 41010 because it now belongs to
    // other.
    carrier->ChgPos(SLogicVectorBase{42000, 200, 0}, 1, 1);
    EXPECT_EQ(41010, rider->GetPos().x);
    EXPECT_EQ(-1, carrier->ChgPos(SLogicVectorBase{500000, 200, 0}, 1, 1));
}

TEST_F(NpcOnMapTest, RidersTurnAboutTheirCarrier)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* carrier = Spawn(map, 40000, 100);
    SNpc* rider = Spawn(map, 40100, 100);
    ASSERT_TRUE(carrier && rider);
    // Fixes the starting direction before the rider attaches, so the later turn is exactly 16384
    // steps, a quarter circle. It swings the rider's offset from (100, 0) to (0, 100), which puts
    // it at (40000, 200), give or take 1 for rounding.
    carrier->Turn(0, 1, 1, 1, 0);
    rider->AttachTo(carrier->GetIndex());
    carrier->Turn(16384, 1, 1, 1, 0);
    EXPECT_NEAR(40000, rider->GetPos().x, 1);
    EXPECT_NEAR(200, rider->GetPos().y, 1);
    rider->Detach();
    // Turning back would return an attached rider to y = 100, so staying at 200 proves that Detach
    // took effect.
    carrier->Turn(0, 1, 1, 1, 0);
    EXPECT_NEAR(200, rider->GetPos().y, 1) << "a rider that got off stays";
}

TEST_F(NpcOnMapTest, PlayerMovesEnterTraps)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* local = SpawnLocal(map, 100, 100);
    ASSERT_NE(local, nullptr);
    // Map 3 has no trap table in this fixture: moves find no trap.
    EXPECT_EQ(1, local->ChgPos(SLogicVectorBase{1000, 1000, 0}, 1, 0));
    EXPECT_EQ(0, local->GetTrapId());
}

}  // namespace

namespace {

// Kept outside the test because the LastDialogPartner lambda captures nothing and can only reach
// variables of static storage.
SNpc* g_MapDialogPartner = nullptr;

}  // namespace

TEST_F(LogicMapTest, DialogViewKeepsTheLastPartnerShown)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* a = Spawn(map, 100, 100);
    SNpc* b = Spawn(map, 200, 100);
    ASSERT_TRUE(a && b);
    const SMapSetUpperHooks saved = SGetMapSetUpperHooks();
    // The link entry is pointed at a local hook table below and must be put back before the test
    // ends, or it would dangle.
    const SMapSetUpperHooks* const savedEntry = znvtest::TestLinks().pMapSetHooks;
    SMapSetUpperHooks hooks = saved;
    hooks.LocalPlayer = nullptr;
    znvtest::TestLinks().pMapSetHooks = &hooks;
    map->ShowNpcsForDialog(0);
    EXPECT_TRUE(a->GetRepresent().IsShown()) << "nothing without a local player";

    static int s_Player = 0;
    // Any non-null address passes for a player here; s_Player is never read.
    hooks.LocalPlayer = []() -> void* { return &s_Player; };
    hooks.LastDialogPartner = []() { return g_MapDialogPartner; };
    g_MapDialogPartner = b;
    znvtest::TestLinks().pMapSetHooks = &hooks;
    map->ShowNpcsForDialog(0);
    EXPECT_FALSE(a->GetRepresent().IsShown());
    EXPECT_TRUE(b->GetRepresent().IsShown()) << "the last dialogue partner stays";
    // 0 hides the characters other than the last partner, and 1 brings them back.
    map->ShowNpcsForDialog(1);
    EXPECT_TRUE(a->GetRepresent().IsShown());
    znvtest::TestLinks().pMapSetHooks = savedEntry;
    g_MapDialogPartner = nullptr;
}
