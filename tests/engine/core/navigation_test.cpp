// Navigation world: conversions, collision octree, ground, line checks, paths, camera points and
// the ".Nav" reader.
#include <gtest/gtest.h>

#include <cstring>

#include "base/crc32.h"
#include "engine/core/navigation.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace znvtest;

SCollisionData Box(float cx, float base, float cz, float w, float h, float d)
{
    SCollisionData c;
    c.shape = 0;
    c.boxCentreX = cx;
    c.boxBaseY = base;
    c.boxCentreZ = cz;
    c.boxWidth = w;
    c.boxHeight = h;
    c.boxDepth = d;
    return c;
}

uint32_t Crc(const char* s) { return SToCrc32(s, int(std::strlen(s))); }

// A fresh world of box +-5000 with a floor at engine height -4990 (logic height 10).
class NavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Nav = SNavigation::GetOrCreate(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_Nav->SetFloor(SVector3(0, -4990, 0), 5000, 5000);
    }
    void TearDown() override { m_Nav->Release(); }
    // Queries answer only once something is registered and the map marked the world ready.
    void MakeUsable()
    {
        ASSERT_TRUE(m_Nav->AddCollisionObject(999, Box(4000, -5000, 4000, 10, 10, 10), 0));
        m_Nav->SetReady(true);
    }
    SNavigation* m_Nav = nullptr;
};

TEST_F(NavTest, ConversionsUseTheWorldBoxCorner)
{
    SLogicVectorBase l{};
    SVector3 e;
    EXPECT_EQ(m_Nav->EngineToLogic(&l, SVector3(0, 0, 0)), 0);  // not usable yet
    MakeUsable();
    ASSERT_EQ(m_Nav->EngineToLogic(&l, SVector3(0, 0, 0)), 1);
    EXPECT_EQ(l.x, 5000);
    EXPECT_EQ(l.y, 5000);
    EXPECT_EQ(l.z, 5000);
    ASSERT_EQ(m_Nav->LogicToEngine(&e, SLogicVectorBase{0, 0, 0}), 1);
    EXPECT_EQ(e, SVector3(-5000, -5000, 5000));
    // Truncation towards zero.
    ASSERT_EQ(m_Nav->EngineToLogic(&l, SVector3(-4999.5f, -4999.5f, 4999.5f)), 1);
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.y, 0);
    EXPECT_EQ(l.z, 0);
    ASSERT_EQ(m_Nav->GetMapSize(&l), 1);
    EXPECT_EQ(l.x, 10000);
}

TEST_F(NavTest, LineCheckAnswersClearWhileNotUsable)
{
    SLogicVectorBase out{};
    EXPECT_EQ(m_Nav->LineCheck(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{10, 10, 10}, &out), 1);
    SNavResult r;
    EXPECT_EQ(m_Nav->CheckPosition(SLogicVectorBase{0, 0, 0}, &r), 0);
}

TEST_F(NavTest, GroundOverEmptyAreaIsTheClampedFloor)
{
    MakeUsable();
    SNavResult p;
    int32_t h = -1;
    ASSERT_EQ(m_Nav->GetGroundHeight(1000, 1000, 300, &p, &h), 1);
    EXPECT_EQ(p.flag, 1);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(p.pos.x, 1000);
    EXPECT_EQ(p.pos.y, 1000);
}

TEST_F(NavTest, GroundOnABoxIsItsTop)
{
    MakeUsable();
    // Engine box at x 0, z 0 (logic 5000, 5000), 100 tall from the floor.
    ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(0, -5000, 0, 200, 100, 200), 0));
    int32_t h = -1;
    ASSERT_EQ(m_Nav->GetGroundHeight(5000, 5000, 500, nullptr, &h), 1);
    EXPECT_EQ(h, 100);
}

TEST_F(NavTest, CellsSplitBeyondThreeItemsDownToHalfSize200)
{
    MakeUsable();
    const SNavOctreeNode* root = m_Nav->GetRoot();
    // Four items in total sit in the root; the fifth splits it.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_Nav->AddCollisionObject(10 + i, Box(1000.0f + 50 * i, 0, 1000, 10, 10, 10), 0));
    EXPECT_FALSE(root->children);
    ASSERT_TRUE(m_Nav->AddCollisionObject(20, Box(1300, 0, 1000, 10, 10, 10), 0));
    EXPECT_TRUE(root->children);
    EXPECT_EQ(root->count, 5u);
    EXPECT_EQ(m_Nav->GetCollisionCount(), 5u);
}

TEST_F(NavTest, ReRegisteringAnIdReplacesItsNode)
{
    MakeUsable();
    ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(0, -5000, 0, 200, 100, 200), 0));
    ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(0, -5000, 0, 200, 300, 200), 0));
    EXPECT_EQ(m_Nav->GetCollisionCount(), 2u);
    int32_t h = -1;
    ASSERT_EQ(m_Nav->GetGroundHeight(5000, 5000, 1000, nullptr, &h), 1);
    EXPECT_EQ(h, 300);
}

TEST_F(NavTest, BoundsModesFilterObjects)
{
    struct Case {
        uint32_t mode;
        bool inside, outside;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_Nav->SetBoundsMode(c.mode);
        EXPECT_EQ(m_Nav->AddCollisionObject(100, Box(0, 0, 0, 10, 10, 10), 0), c.inside);
        EXPECT_EQ(m_Nav->AddCollisionObject(101, Box(9000, 0, 0, 10, 10, 10), 0), c.outside);
    }
    EXPECT_FALSE(m_Nav->AddCollisionObject(102, Box(300000, 0, 0, 10, 10, 10), 0));
}

TEST_F(NavTest, LineCheck2DReportsTheHitPoint)
{
    MakeUsable();
    // A wall across logic x 5000..5020 (engine x 0..20).
    ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(10, -5000, 0, 20, 500, 4000), 0));
    SNavResult r;
    EXPECT_EQ(m_Nav->LineCheck2D(SLogicVectorBase{4000, 5000, 0}, SLogicVectorBase{6000, 5000, 0}, &r), 0);
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.pos.x, 5000);
    EXPECT_EQ(r.pos.y, 5000);
    EXPECT_EQ(r.pos.z, 32);
    EXPECT_EQ(m_Nav->LineCheck2D(SLogicVectorBase{4000, 5000, 0}, SLogicVectorBase{4500, 5000, 0}, &r), 1);
    EXPECT_EQ(r.flag, 0);
}

// The answer's trailing word tells which side of the move was blocked: 2 across (a side face), 4 up
// or down (a top or bottom face, or the floor).
TEST_F(NavTest, LineCheck2DTellsTheBlockedSide)
{
    MakeUsable();
    // A wall across logic x 5000..5020, height 0..500; a slab at x 2800..3200, y 4800..5200, height
    // 1000..1100; a ball of radius 100 around logic (7000, 5000, 1000).
    ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(10, -5000, 0, 20, 500, 4000), 0));
    ASSERT_TRUE(m_Nav->AddCollisionObject(2, Box(-2000, -4000, 0, 400, 100, 400), 0));
    SCollisionData ball;
    ball.shape = 1;
    ball.sphereX = 2000;
    ball.sphereY = -4000;
    ball.sphereZ = 0;
    ball.sphereRadius = 100;
    ASSERT_TRUE(m_Nav->AddCollisionObject(3, ball, 0));
    struct Case {
        const char* what;
        SLogicVectorBase from, to;  // both are lifted 32 by the check
        int result, contact;
    } cases[] = {
        {"into the wall's face", {4000, 5000, 0}, {6000, 5000, 0}, 0, 2},
        {"down onto the wall's top", {5010, 5000, 600}, {5010, 5000, 400}, 0, 4},
        {"up under the slab", {3000, 5000, 900}, {3000, 5000, 1200}, 0, 4},
        {"into the slab's edge", {2500, 5000, 1010}, {3500, 5000, 1010}, 0, 2},
        {"into the ball's side", {6500, 5000, 968}, {7500, 5000, 968}, 0, 2},
        {"down onto the ball", {7000, 5000, 1300}, {7000, 5000, 1000}, 0, 4},
        {"down through the floor", {1000, 5000, 20}, {1000, 5000, -100}, 0, 4},
        {"free", {1000, 5000, 20}, {1500, 5000, 20}, 1, 0},
    };
    for (const Case& c : cases) {
        SNavResult r;
        r.extra = 7;
        EXPECT_EQ(m_Nav->LineCheck2D(c.from, c.to, &r), c.result) << c.what;
        EXPECT_EQ(r.flag, 1 - c.result) << c.what;
        EXPECT_EQ(r.extra, c.contact) << c.what;
    }
}

// A move that runs into a box stops outside it, so that every way that does not lead into the box
// is free from there: back, along its face either way and aslant; a character that stands inside
// one (set down there) walks out of it.
TEST_F(NavTest, AMoveStoppedByABoxEndsOutsideItAndEveryWayOffItIsFree)
{
    MakeUsable();
    // Logic x and y 4940..5060, height 0..120 over the floor at 10.
    ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(0, -5000, 0, 120, 120, 120), 0));
    SNavResult r;
    ASSERT_EQ(m_Nav->TryMove(SLogicVectorBase{4700, 4980, 10}, 5300, 4980, 600.0f, &r), 0);
    EXPECT_EQ(r.flag, 1);
    EXPECT_LT(r.pos.x, 4940);
    EXPECT_GE(r.pos.x, 4930);
    EXPECT_EQ(r.pos.z, 10);
    SNavResult check;
    EXPECT_NE(m_Nav->CheckPosition(r.pos, &check), 2);
    const SLogicVectorBase at = r.pos;
    const int32_t off[][2] = {{-1, 0}, {0, 1}, {0, -1}, {-1, 1}, {-1, -1}};
    for (const auto& d : off) {
        SNavResult next;
        EXPECT_EQ(m_Nav->TryMove(at, at.x + 100 * d[0], at.y + 100 * d[1], 100.0f, &next), 1)
            << "along " << d[0] << "," << d[1];
    }
    SNavResult into;
    EXPECT_EQ(m_Nav->TryMove(at, at.x + 100, at.y, 100.0f, &into), 0);
    // Set down inside it.
    for (const auto& d : off) {
        SNavResult out;
        EXPECT_EQ(m_Nav->TryMove(SLogicVectorBase{4945, 4980, 10}, 4945 + 200 * d[0], 4980 + 200 * d[1], 200.0f, &out), 1)
            << "out along " << d[0] << "," << d[1];
    }
}

TEST_F(NavTest, CheckPositionInsideOnGroundOrNeither)
{
    MakeUsable();
    ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(0, -5000, 0, 200, 100, 200), 0));
    SNavResult r;
    EXPECT_EQ(m_Nav->CheckPosition(SLogicVectorBase{5000, 5000, 50}, &r), 2);
    EXPECT_EQ(m_Nav->CheckPosition(SLogicVectorBase{1000, 1000, 10}, &r), 1);
    EXPECT_EQ(m_Nav->CheckPosition(SLogicVectorBase{1000, 1000, 3000}, &r), 0);
}

// The base floor ends at its rectangle (logic 4000..6000 on both axes here): beyond it nothing
// stands, so the ground, the ground test and a move all answer no ground there.
TEST_F(NavTest, TheFloorEndsAtItsRectangle)
{
    MakeUsable();
    m_Nav->SetFloor(SVector3(0, -4990, 0), 1000, 1000);
    struct Case {
        int32_t x, y;
        int ground, position;
    } const cases[] = {
        {5000, 5000, 1, 1},  // the middle
        {5999, 5000, 1, 1},  // just inside the east edge
        {6001, 5000, 0, 0},  // just beyond it
        {5000, 3990, 0, 0},  // beyond the north edge
        {9000, 9000, 0, 0},  // far out
    };
    for (const Case& c : cases) {
        SNavResult r;
        int32_t h = -1;
        EXPECT_EQ(m_Nav->GetGroundHeight(c.x, c.y, 10, &r, &h), c.ground) << c.x << "," << c.y;
        EXPECT_EQ(m_Nav->CheckPosition(SLogicVectorBase{c.x, c.y, 10}, &r), c.position) << c.x << "," << c.y;
    }
    // A move that would leave the floor stays where it starts; one along the floor goes.
    SNavResult r;
    EXPECT_EQ(m_Nav->TryMove(SLogicVectorBase{5950, 5000, 10}, 6100, 5000, 100.0f, &r), 0);
    EXPECT_EQ(r.pos.x, 5950);
    EXPECT_EQ(m_Nav->TryMove(SLogicVectorBase{5900, 5000, 10}, 5980, 5000, 100.0f, &r), 1);
    EXPECT_EQ(r.pos.x, 5980);
    EXPECT_EQ(r.pos.z, 10);
}

class PathTest : public NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        MakeUsable();
        // A wall along engine x = 0 from z -2000 to 2000; waypoints go round its end.
        ASSERT_TRUE(m_Nav->AddCollisionObject(1, Box(0, -5000, 0, 40, 1000, 4000), 0));
        const std::vector<SVector3> w = {{-500, -5000, 2500}, {500, -5000, 2500}};
        m_Nav->SetWaypoints(w, {{0, 1000}, {1000, 0}});
    }
};

TEST_F(PathTest, LineOfSightGivesTwoPoints)
{
    SLogicVectorBase pts[4];
    int32_t n = 0;
    ASSERT_EQ(m_Nav->FindPath(SLogicVectorBase{1000, 1000, 0}, SLogicVectorBase{2000, 1000, 0}, pts, &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(pts[1].x, 2000);
}

TEST_F(PathTest, BlockedLineGoesThroughTheWaypoints)
{
    SLogicVectorBase pts[4];
    int32_t n = 0;
    // Engine (-500, z 0) to (500, z 0): logic y 5000.
    ASSERT_EQ(m_Nav->FindPath(SLogicVectorBase{4500, 5000, 0}, SLogicVectorBase{5500, 5000, 0}, pts, &n), 1);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(pts[1].x, 4500);
    EXPECT_EQ(pts[2].x, 5500);
    EXPECT_EQ(pts[3].x, 5500);
}

TEST_F(PathTest, CapacityBelowThePathFindsNone)
{
    SLogicVectorBase pts[4];
    int32_t n = 3;
    EXPECT_EQ(m_Nav->FindPath(SLogicVectorBase{4500, 5000, 0}, SLogicVectorBase{5500, 5000, 0}, pts, &n), 0);
    n = 4;
    EXPECT_EQ(m_Nav->FindPath(SLogicVectorBase{4500, 5000, 0}, SLogicVectorBase{5500, 5000, 0}, pts, &n), 1);
    EXPECT_EQ(n, 4);
}

TEST_F(PathTest, NoReachableWaypointFails)
{
    // Boxed in: walls around the start on all sides.
    ASSERT_TRUE(m_Nav->AddCollisionObject(2, Box(-700, -5000, 0, 40, 1000, 4000), 0));
    ASSERT_TRUE(m_Nav->AddCollisionObject(3, Box(-350, -5000, 1800, 800, 1000, 40), 0));
    ASSERT_TRUE(m_Nav->AddCollisionObject(4, Box(-350, -5000, -1800, 800, 1000, 40), 0));
    SLogicVectorBase pts[4];
    int32_t n = 0;
    EXPECT_EQ(m_Nav->FindPath(SLogicVectorBase{4500, 5000, 0}, SLogicVectorBase{5500, 5000, 0}, pts, &n), 0);
}

struct NavFileCase {
    uint32_t version;
    size_t lists;
    uint32_t firstName;
};

class NavFile : public ::testing::TestWithParam<NavFileCase> {};

TEST_P(NavFile, ReadsTheOptionalPartsOfItsVersion)
{
    NavFixture f;
    f.boxMin = SVector3(-100, -200, -300);
    f.waypoints = {{1, 2, 3}, {4, 5, 6}};
    f.distances = {{0, 7}, {7, 0}};
    f.lists.push_back({"gate", {{1, 2, 3, Crc("a")}, {4, 5, 6, Crc("b")}}});
    const std::string bytes = NavFileBytes(f, GetParam().version);
    SGMemArchive archive(bytes.data(), unsigned(bytes.size()));
    SNavigation* nav = SNavigation::GetOrCreate("navfile");
    ASSERT_TRUE(nav->Read(archive));
    EXPECT_EQ(archive.Tell(), archive.Size());
    nav->SetReady(true);
    SLogicCameraPoint pts[4];
    int32_t n = -1;
    const int ok = nav->GetCameraPoints("gate", pts, &n, 4, nullptr, nullptr);
    EXPECT_EQ(size_t(n), GetParam().lists * 2);
    if (ok) {
        EXPECT_EQ(pts[0].name, GetParam().firstName);
        EXPECT_EQ(pts[1].height, 6);
    }
    nav->Release();
}

INSTANTIATE_TEST_SUITE_P(Versions, NavFile,
                         ::testing::Values(NavFileCase{304, 0, 0}, NavFileCase{314, 1, 0},
                                           NavFileCase{315, 1, Crc("a")}));

TEST(NavFileDamage, CountsBeyondTheFileAreRefused)
{
    NavFixture f;
    f.waypoints = {{1, 2, 3}};
    f.distances = {{0}};
    std::string bytes = NavFileBytes(f, 315);
    // The waypoint count sits after the two words, the box, the mode and the floor.
    const size_t at = 8 + 24 + 4 + 20;
    bytes.replace(at, 4, Le32(0x40000000u));
    SGMemArchive archive(bytes.data(), unsigned(bytes.size()));
    SNavigation* nav = SNavigation::GetOrCreate("damaged");
    EXPECT_FALSE(nav->Read(archive));
    nav->Release();
}

TEST(NavFileDamage, AFarBoxSaturatesLogicCoordinates)
{
    // A box from a damaged file far beyond the logic range: sizes and positions saturate.
    NavFixture f;
    f.boxMin = SVector3(-3e33f, -3e33f, -3e33f);
    f.boxMax = SVector3(3e33f, 3e33f, 3e33f);
    const std::string bytes = NavFileBytes(f, 315);
    SGMemArchive archive(bytes.data(), unsigned(bytes.size()));
    SNavigation* nav = SNavigation::GetOrCreate("far");
    ASSERT_TRUE(nav->Read(archive));
    nav->EnsureCollisionTable();
    nav->SetReady(true);
    SLogicVectorBase size{};
    ASSERT_EQ(nav->GetMapSize(&size), 1);
    EXPECT_EQ(size.x, 2147483647);
    EXPECT_EQ(size.y, 2147483647);
    SLogicVectorBase at{};
    ASSERT_EQ(nav->EngineToLogic(&at, SVector3(0, 0, 0)), 1);
    EXPECT_EQ(at.x, 2147483647);
    nav->Release();
}

TEST(NavCameraPoints, StretchIsInListOrderWhicheverEndComesFirst)
{
    SNavigation* nav = SNavigation::GetOrCreate("camera");
    nav->SetCameraList("track", {{0, 0, 0, Crc("p0")}, {1, 0, 0, Crc("p1")}, {2, 0, 0, Crc("p2")}, {3, 0, 0, Crc("p3")}});
    nav->SetReady(true);
    SLogicCameraPoint pts[8];
    int32_t n = 0;
    ASSERT_EQ(nav->GetCameraPoints("track", pts, &n, 8, "p3", "p1"), 1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(pts[0].x, 1);
    EXPECT_EQ(pts[2].x, 3);
    EXPECT_EQ(nav->GetCameraPoints("missing", pts, &n, 8, nullptr, nullptr), 0);
    EXPECT_EQ(n, 0);
    nav->Release();
}

TEST(NavCache, SharedByNameAndDroppedAtLastRelease)
{
    const size_t before = SNavigation::CacheSize();
    SNavigation* a = SNavigation::GetOrCreate("shared");
    SNavigation* b = SNavigation::GetOrCreate("shared");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRef(), 2);
    EXPECT_EQ(SNavigation::GetOrCreate(nullptr), nullptr);
    a->Release();
    EXPECT_EQ(SNavigation::CacheSize(), before + 1);
    b->Release();
    EXPECT_EQ(SNavigation::CacheSize(), before);
}

}  // namespace
