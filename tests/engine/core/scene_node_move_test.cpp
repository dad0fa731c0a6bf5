// Automatic moves and following of scene nodes.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"

namespace {

class FakeServices : public ISceneServices {
public:
    std::map<int32_t, SSceneNode*> nodes;
    float worldScale = 1.0f;
    SSceneNode* FindSceneNode(int32_t id) override
    {
        auto it = nodes.find(id);
        return it == nodes.end() ? nullptr : it->second;
    }
    void DestroySceneNode(int32_t) override {}
    float GetDilatedFrameTime() override { return 0.0f; }
    bool IsScenePaused() override { return false; }
    int32_t GetFocusNodeID() override { return -1; }
    SVector3 LogicToEnginePos(const SVector3& l) override { return l; }
    SVector3 EngineToLogicPosOrZero(const SVector3& e) override { return e; }
    float GetWorldScale() override { return worldScale; }
    SCamera* GetCamera() override { return nullptr; }
    void NotifyClient(void (*)(int32_t, uintptr_t, const void*, int32_t), uintptr_t) override {}
};

class MoveTest : public ::testing::Test {
protected:
    void SetUp() override { SSetSceneServices(&m_Services); }
    void TearDown() override { SSetSceneServices(nullptr); }
    FakeServices m_Services;
};

TEST_F(MoveTest, Kind1SpeedModeAdvancesByScaledStepsAndLandsExactly)
{
    m_Services.worldScale = 100.0f;
    SSceneNode node;
    SAutoMoveBlend& m = node.GetAutoMoveBlend();
    m.kind = 1;
    m.targetPoint = SVector3(500, 0, 0);
    m.speed = 100.0f;
    m.active = 1;
    node.UpdateMovement(0.016f);
    EXPECT_NEAR(node.GetPosition().x, 160.0f, 1e-3);
    node.UpdateMovement(0.016f);
    node.UpdateMovement(0.016f);
    EXPECT_NEAR(node.GetPosition().x, 480.0f, 1e-3);
    node.UpdateMovement(0.016f);
    EXPECT_EQ(node.GetPosition(), SVector3(500, 0, 0));
    EXPECT_EQ(m.active, 0);
}

TEST_F(MoveTest, Kind1NegativeSpeedLandsAtOnce)
{
    SSceneNode node;
    SAutoMoveBlend& m = node.GetAutoMoveBlend();
    m.kind = 1;
    m.targetPoint = SVector3(0, 0, 900);
    m.speed = -1.0f;
    m.active = 1;
    node.UpdateMovement(0.01f);
    EXPECT_EQ(node.GetPosition(), SVector3(0, 0, 900));
}

TEST_F(MoveTest, Kind3LobPeaksAtHalfTheArcFactor)
{
    SSceneNode node;
    SAutoMoveBlend& m = node.GetAutoMoveBlend();
    m.kind = 3;
    m.hasTargetNode = 0;
    m.targetPoint = SVector3(200, 10, 0);
    m.start = SVector3(0, 10, 0);
    m.duration = 2.0f;
    m.arcFactor = 9.8f;
    m.active = 1;
    node.UpdateMovement(1.0f);
    EXPECT_NEAR(node.GetPosition().y, 10.0f + 4.9f, 1e-4);
    EXPECT_NEAR(node.GetPosition().x, 100.0f, 1e-4);
    node.UpdateMovement(1.0f);
    EXPECT_EQ(node.GetPosition(), SVector3(200, 10, 0));
    EXPECT_EQ(m.active, 0);
}

TEST_F(MoveTest, AimModeZeroAimsFiftyAboveTheTargetBox)
{
    SSceneNode target;
    target.SetLocalBox(SBox(SVector3(-10, 0, -10), SVector3(10, 180, 10)));
    m_Services.nodes[7] = &target;
    SSceneNode node;
    SAutoMoveBlend& m = node.GetAutoMoveBlend();
    m.kind = 2;
    m.targetNode = 7;
    m.aimMode = 0;
    m.duration = 1.0f;
    m.active = 1;
    node.UpdateMovement(1.0f);
    EXPECT_FLOAT_EQ(node.GetPosition().y, 230.0f);
}

TEST_F(MoveTest, Kind5RunsFromP1ToP2)
{
    SSceneNode node;
    SAutoMoveBlend& m = node.GetAutoMoveBlend();
    m.kind = 5;
    m.p0 = SVector3(-10, 0, 0);
    m.p1 = SVector3(0, 0, 0);
    m.p2 = SVector3(10, 5, 0);
    m.p3 = SVector3(20, 5, 0);
    m.duration = 1.0f;
    m.active = 1;
    node.UpdateMovement(0.0f);
    EXPECT_EQ(node.GetPosition(), m.p1);
    node.UpdateMovement(1.0f);
    EXPECT_EQ(node.GetPosition(), m.p2);
    node.UpdateMovement(0.1f);
    EXPECT_EQ(m.active, 0);
}

TEST_F(MoveTest, KindsSevenAndEightDoNotMove)
{
    for (int kind : {7, 8}) {
        SSceneNode node;
        SAutoMoveBlend& m = node.GetAutoMoveBlend();
        m.kind = kind;
        m.targetPoint = SVector3(100, 0, 0);
        m.speed = 10;
        m.active = 1;
        node.UpdateMovement(1.0f);
        EXPECT_EQ(node.GetPosition(), SVector3(0, 0, 0));
    }
}

TEST_F(MoveTest, FollowModesAndSteps)
{
    SSceneNode leader;
    leader.SetLocalBox(SBox(SVector3(-10, 0, -10), SVector3(10, 100, 10)));
    leader.SetPlacedPosition(SVector3(1, 2, 3));
    m_Services.nodes[5] = &leader;
    SSceneNode follower;
    follower.SetFollowedNode(5);
    follower.SetFollowMode(2);
    follower.SetFollowOffset(SVector3(10, 20, 30));
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(1, 22, 3));
    follower.SetFollowSteps(0, 2);
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(1, 122, 3));
    follower.SetFollowMode(0);
    follower.SetFollowSteps(0, 0);
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(10, 120, 30));
    // Without its leader the follower keeps its place and runs no automatic move.
    m_Services.nodes.clear();
    SAutoMoveBlend& m = follower.GetAutoMoveBlend();
    m.kind = 1;
    m.targetPoint = SVector3(0, 0, 0);
    m.speed = -1.0f;
    m.active = 1;
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(10, 120, 30));
}

}  // namespace
