// Map routes and patrol paths: the revive shortcut, failed builds, the cursor, time estimates,
// traps that lead elsewhere, and the path set's way points.
#include <gtest/gtest.h>

#include "client/logic/map/map_path_set.h"
#include "client/logic/map/map_route.h"
#include "client/logic/map/map_trap.h"
#include "tests/client/logic/map/map_test_util.h"

namespace {

std::vector<std::string> RouteRevive(int32_t x, int32_t y, const std::string& name = "")
{
    std::vector<std::string> r(MREVE_COLUMN_COUNT, "0");
    r[MREVE_X] = std::to_string(x);
    r[MREVE_Y] = std::to_string(y);
    r[MREVE_YAW] = "90";
    r[MREVE_NAME] = name;
    return r;
}

class RouteFixture : public maptest::MapFixture {
protected:
    void WriteMapFiles() override
    {
        SMapReviveCfgCreatorImp revive;
        // Map 1: one revive point, so every route there is that point. Map 3: two, far apart.
        WriteTable("settings/map/revive/1.txt", revive, {RouteRevive(1500, 500)});
        WriteTable("settings/map/revive/3.txt", revive, {RouteRevive(1000, 1000), RouteRevive(60000, 60000)});
        // A trap of map 3 that leads to map 1 is never part of a route on map 3.
        std::vector<std::string> trap(MTRAP_COLUMN_COUNT, "0");
        trap[MTRAP_MAP_ID] = "1";
        trap[MTRAP_TOREVIVE_ID] = "1";
        WriteTable("settings/map/trap/3.txt", SMapTrapCfgCreatorImp(), {trap});
        std::vector<std::string> path(MPATHSET_COLUMN_COUNT, "0");
        path[MPATHSET_MAP_ID] = "3";
        path[MPATHSET_POINT_NUM] = "3";
        path[MPATHSET_POINT_FIRST] = "2";
        path[MPATHSET_POINT_FIRST + 3] = "0";
        path[MPATHSET_POINT_FIRST + 6] = "1";
        WriteTable("settings/map/pathset.txt", SGetMapPathSetCreator(), {path});
    }
    void RegisterMoreCfgs() override { ASSERT_TRUE(m_Mgr->RegisterCfg("PathSet", &SGetMapPathSetCreator(), 0)); }
};

TEST_F(RouteFixture, NearestToOneRevivePointTheRouteIsThatPoint)
{
    SLMap* map = OpenMap(1);
    ASSERT_NE(map, nullptr);
    SNpc* owner = Spawn(map, 500, 500);
    ASSERT_NE(owner, nullptr);
    SMapRoute route;
    route.Reset(owner->GetIndex());
    EXPECT_TRUE(route.IsOwnerValid());
    ASSERT_TRUE(route.Build(SLogicVectorBase{500, 500, 0}, SLogicVectorBase{30000, 500, 0}));
    ASSERT_EQ(route.GetCount(), 1);
    EXPECT_EQ(route.GetLastPoint()->x, 1500);
    // One point 1000 units from the owner at speed 100.
    EXPECT_EQ(route.EstimateTime(100), 500);
    EXPECT_EQ(route.EstimateTime(0), 0);
    SLogicVectorBase p{};
    EXPECT_TRUE(route.NextPoint(p));
    EXPECT_EQ(p.x, 1500);
    EXPECT_FALSE(route.NextPoint(p));
    // The cursor stands past the last point; peeking still copies what lies there.
    EXPECT_TRUE(route.PeekPoint(p));
}

TEST_F(RouteFixture, AFailedBuildLeavesNoPoints)
{
    SLMap* map = OpenMap(3);
    ASSERT_NE(map, nullptr);
    SNpc* owner = Spawn(map, 900, 900);
    ASSERT_NE(owner, nullptr);
    // No ground under the target: no direct path, and the only trap leads to another map.
    m_Graphic.m_Worlds["res3"].m_HasGround = false;
    SMapRoute route;
    route.Reset(owner->GetIndex());
    EXPECT_FALSE(route.Build(SLogicVectorBase{900, 900, 0}, SLogicVectorBase{59000, 59000, 0}));
    EXPECT_EQ(route.GetCount(), 0);
    SLogicVectorBase p{};
    EXPECT_FALSE(route.NextPoint(p));
    EXPECT_EQ(route.EstimateTime(100), 0);
    // An owner that is gone builds nothing.
    SMapRoute orphan;
    orphan.Reset(-1);
    EXPECT_FALSE(orphan.IsOwnerValid());
    EXPECT_FALSE(orphan.Build(SLogicVectorBase{900, 900, 0}, SLogicVectorBase{1000, 1000, 0}));
}

TEST_F(RouteFixture, PathWayPointsComeFromTheRevivePointsOfTheirMap)
{
    SMapPathQueryer path(1);
    ASSERT_TRUE(path.IsValid());
    SLogicVectorBase p{};
    path.GetPointPos(0, p);
    EXPECT_EQ(p.x, 60000);
    EXPECT_EQ(path.GetPointDir(0), 90);
    // A way point whose revive id is 0 lies at (0, 0, 0) with direction 0.
    path.GetPointPos(1, p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(path.GetPointDir(1), 0);
    path.GetPointPos(3, p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(path.FindNearestPoint(SLogicVectorBase{1100, 1000, 0}), 2);
    // Farther than about 46340 units from every way point: none.
    EXPECT_EQ(path.FindNearestPoint(SLogicVectorBase{200000, 200000, 0}), -1);
    EXPECT_FALSE(SMapPathQueryer(2).IsValid());
}

}  // namespace
