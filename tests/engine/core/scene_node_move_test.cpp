// Automatic moves and following of scene nodes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_effect.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "tests/support/fake_scene_services.h"
#include "tests/support/scene_character_kit.h"

namespace {

// An effect node as moves see it: counts what the moves ask of it.
class MoveTestEffect : public SSceneNode, public ISceneEffect {
public:
    bool IsEffectLoaded() override { return loaded; }
    void StopEffect() override { ++stops; }
    void OnMoveArrived() override { ++arrivals; }
    // Returns 1 while hits are still to come and 0 when they are done, which is once hitsDoneAt
    // has been reached or the final hit is asked for. With 0.5, a time of 0.4 gives 1 and 0.5
    // gives 0.
    int32_t StepHitMarks(float sinceArrival, int32_t final) override
    {
        lastSinceArrival = sinceArrival;
        if (final) ++finalHits;
        return final || sinceArrival >= hitsDoneAt ? 0 : 1;
    }
    void SetEndAfterHits(int32_t on) override { endAfterHits = on; }
    float GetBeamLength() override { return beamLength; }
    const char* GetStartSocketName() override { return startSocket; }
    // Differs from the target socket's 4, so the flags noted by the character tell which of the
    // two sockets was looked up.
    uint32_t GetStartSocketFlags() override { return 2; }
    const char* GetTargetSocketName() override { return targetSocket; }
    uint32_t GetTargetSocketFlags() override { return 4; }
    void SetEffectResource(const char*) override {}
    void SetEffectScale(float) override {}
    void RestartEffect() override {}
    void StopEffectSpawn() override {}
    bool IsEffectEnded() override { return false; }
    bool IsEffectStopping() override { return false; }

    bool loaded = true;
    int stops = 0, arrivals = 0, finalHits = 0, endAfterHits = 0;
    // A beam's scale is its distance divided by beamLength. The -1 stands for hits that have not
    // been stepped yet.
    float hitsDoneAt = 0.5f, lastSinceArrival = -1.0f, beamLength = 50.0f;
    const char* startSocket = "";
    const char* targetSocket = "";
};

// A character with one bone "hand" at (100, 50, 0) from its position and one socket.
class MoveTestCharacter : public SSceneNode, public znvtest::SceneCharacterKit {
public:
    bool IsMeshLoaded() override { return true; }
    float GetStandHeight() override { return 150.0f; }
    bool IsPlayingOffsetTranslation() override { return false; }
    bool IsPlayingOffsetTranslationMT() override { return false; }
    bool IsSimpleSkeleton() override { return false; }
    bool IsSnapshotCurrent() override { return false; }
    int32_t GetMoveType() override { return 0; }
    // For a name other than the one bone it returns false and leaves out alone, so a test can ask
    // for a bone that is not there.
    bool GetBonePos(const char* bone, SVector3* out) override
    {
        if (std::string(bone) != "hand") return false;
        *out = GetPosition() + SVector3(100, 50, 0);
        return true;
    }
    // Each index gives the same bone, 5 above the character, so a follower's height tells whether
    // the bone or the plain position was used.
    SVector3 GetBonePosByIndex(int32_t index, const SVector3& offset) override
    {
        return GetPosition() + SVector3(0, 5, 0) + offset;
    }
    SMatrix4 GetScaledMeshMatrix() override { return SMatrix4(); }
    bool GetMeshBox(SBox*, SMatrix4*) override { return false; }
    float GetCharacterHeight() override { return 150.0f; }
    // The flags are noted before the name is checked, so a failed lookup records them too.
    bool FindSocket(const char* name, uint32_t flags, SVector3* position) override
    {
        lastFlags = flags;
        if (std::string(name) != "muzzle") return false;
        *position = GetPosition() + SVector3(0, 0, 30);
        return true;
    }
    // Zero stands for a label that has no walking animation.
    float GetWalkSpeed(const char* sequence) override { return std::string(sequence) == "run" ? 100.0f : 0.0f; }
    uint32_t lastFlags = 0;
};

// The services are declared before the guard that installs them, so at the end the guard goes
// first, while the services still exist.
class MoveTest : public ::testing::Test {
protected:
    znvtest::FakeServices m_Services;
    znvtest::ScopedSceneServices m_Installed{&m_Services};
};

TEST_F(MoveTest, Kind1SpeedModeAdvancesByScaledStepsAndLandsExactly)
{
    m_Services.worldScale = 100.0f;
    SSceneNode node;
    SAutoMoveBlend& m = node.GetAutoMoveBlend();
    m.kind = 1;
    m.targetPoint = SVector3(500, 0, 0);
    // A step is speed times seconds times the world scale: 100 * 0.016 * 100 = 160. Three steps
    // reach 480; the fourth would reach 640, so it is cut to the target and ends the move.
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
    // A speed below zero lands the node in the first update, however short. Other tests here use
    // this to see where a move aims.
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
    // Without a target node the move goes to targetPoint.
    m.hasTargetNode = 0;
    m.targetPoint = SVector3(200, 10, 0);
    m.start = SVector3(0, 10, 0);
    m.duration = 2.0f;
    m.arcFactor = 9.8f;
    m.active = 1;
    node.UpdateMovement(1.0f);
    // Halfway through the 2 seconds the node is halfway along x, at 100, and 9.8 / 2 = 4.9 above
    // the level line between start and target.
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
    // One update as long as the duration brings the node right to the aim point, so its y is the
    // aim height: the box top at 180 plus 50.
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
    // The path runs from p1 to p2, with p0 and p3 lying outside it on either side. A zero step
    // gives p1 and the full duration p2.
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
    // The test asks for active to be cleared only after a further update, past the duration.
    node.UpdateMovement(0.1f);
    EXPECT_EQ(m.active, 0);
}

TEST_F(MoveTest, KindsSevenAndEightDoNotMove)
{
    for (int kind : {7, 8}) {
        SSceneNode node;
        SAutoMoveBlend& m = node.GetAutoMoveBlend();
        m.kind = kind;
        // Target and speed are filled in as for a kind 1 move, so standing still is due to the
        // kind and not to missing values.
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
    // Mode 2 takes the leader's placed position and adds only the offset's y: 2 + 20 = 22. The
    // offset's 10 and 30 are not used.
    EXPECT_EQ(follower.GetPosition(), SVector3(1, 22, 3));
    // A second step value of 2 raises the follower by 100, the height of the leader's box.
    follower.SetFollowSteps(0, 2);
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(1, 122, 3));
    // Mode 0 adds the whole offset above the leader's box top at 100, giving y 120. The placed
    // position (1, 2, 3) does not show in the result.
    follower.SetFollowMode(0);
    follower.SetFollowSteps(0, 0);
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(10, 120, 30));
    // Without its leader the follower keeps its place and runs no automatic move.
    m_Services.nodes.clear();
    SAutoMoveBlend& m = follower.GetAutoMoveBlend();
    m.kind = 1;
    m.targetPoint = SVector3(0, 0, 0);
    // If it ran, this move would put the follower at the origin at once, so an unchanged position
    // proves that it did not.
    m.speed = -1.0f;
    m.active = 1;
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(10, 120, 30));
}

TEST_F(MoveTest, Kind1AimsAtABoneOrTheEffectsSocketOnACharacter)
{
    SOctreeSceneManager scene;
    MoveTestCharacter target;
    target.SetPosition(SVector3(1000, 0, 0));
    target.SetLocalBox(SBox(SVector3(-10, 0, -10), SVector3(10, 180, 10)));
    m_Services.nodes[3] = &target;
    MoveTestEffect effect;
    // Gives the effect a scene without adding it there, so the last line of the test has to take
    // it back.
    effect.SetCell(nullptr, &scene);
    SAutoMoveBlend& m = effect.GetAutoMoveBlend();
    m.kind = 1;
    m.targetNode = 3;
    m.boneName = "hand";
    m.boneOffset = SVector3(0, 1, 0);
    m.speed = -1.0f;
    m.active = 1;
    effect.UpdateMovement(0.1f);
    // The bone is at (1100, 50, 0), and boneOffset adds 1 to y.
    EXPECT_EQ(effect.GetPosition(), SVector3(1100, 51, 0));
    EXPECT_EQ(effect.stops, 1);
    EXPECT_EQ(effect.arrivals, 1);
    // The socket flag replaces the bone by the effect's target socket, found with its flags.
    m.Clear();
    m.kind = 1;
    m.targetNode = 3;
    m.boneName = "hand";
    m.socketFlag = 1;
    m.speed = -1.0f;
    m.active = 1;
    effect.targetSocket = "muzzle";
    effect.UpdateMovement(0.1f);
    // The character's position plus the socket's 30 in z. The bone would have given (1100, 50, 0),
    // so the two cannot be confused.
    EXPECT_EQ(effect.GetPosition(), SVector3(1000, 0, 30));
    EXPECT_EQ(target.lastFlags, 4u);
    // A bone the character lacks gives the character's position.
    m.Clear();
    m.kind = 1;
    m.targetNode = 3;
    m.boneName = "tail";
    m.speed = -1.0f;
    m.active = 1;
    effect.UpdateMovement(0.1f);
    EXPECT_EQ(effect.GetPosition(), SVector3(1000, 0, 0));
    effect.SetCell(nullptr, nullptr);
}

TEST_F(MoveTest, AnArrivedEffectWaitsForItsHitsAndFiresTheLastWhenItsTargetGoes)
{
    MoveTestEffect effect;
    SSceneNode target;
    m_Services.nodes[4] = &target;
    SAutoMoveBlend& m = effect.GetAutoMoveBlend();
    m.kind = 1;
    m.targetNode = 4;
    m.speed = -1.0f;
    m.active = 1;
    effect.UpdateMovement(0.2f);
    EXPECT_EQ(effect.arrivals, 1);
    EXPECT_EQ(m.active, 0);
    EXPECT_EQ(m.arrived, 1);  // hits still to come
    // The time of the arriving update already counts, so the first value is 0.2 and not 0.
    EXPECT_FLOAT_EQ(effect.lastSinceArrival, 0.2f);
    effect.UpdateMovement(0.2f);
    EXPECT_FLOAT_EQ(effect.lastSinceArrival, 0.4f);
    EXPECT_EQ(effect.arrivals, 1);
    // The target goes before the hits are done: the last hit fires at once.
    m_Services.nodes.clear();
    // This would bring the time only to 0.45, still short of 0.5, so it is the missing target that
    // fires the last hit.
    effect.UpdateMovement(0.05f);
    EXPECT_EQ(effect.finalHits, 1);
    EXPECT_EQ(m.arrived, 0);

    // A drift (kind 4) that ends marks the effect to end after its hits.
    MoveTestEffect drift;
    SAutoMoveBlend& d = drift.GetAutoMoveBlend();
    d.kind = 4;
    d.hasTargetNode = 0;
    // A zero duration ends the drift in its first update.
    d.duration = 0.0f;
    d.active = 1;
    drift.UpdateMovement(0.1f);
    EXPECT_EQ(drift.endAfterHits, 1);
}

TEST_F(MoveTest, BeamsStretchBetweenTheirNodesOrSockets)
{
    MoveTestEffect beam;
    SSceneNode from;
    from.SetLocalBox(SBox(SVector3(-10, -10, -10), SVector3(10, 10, 10)));
    m_Services.nodes[1] = &from;
    SAutoMoveBlend& m = beam.GetAutoMoveBlend();
    m.kind = 9;
    // For a beam this is the near end, where the effect is placed; the target is the far end.
    m.secondNode = 1;
    m.targetPoint = SVector3(0, 0, 200);
    m.active = 1;
    beam.UpdateMovement(0.1f);
    EXPECT_EQ(beam.GetPosition(), SVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(beam.GetScale().z, 4.0f);  // 200 over a beam length of 50
    EXPECT_EQ(m.active, 1);                    // beams never end by themselves

    // Kind 10 joins the start socket on one character to the target's box centre.
    MoveTestCharacter a;
    a.SetPosition(SVector3(0, 0, 0));
    SSceneNode b;
    // The node itself stays at the origin while its box is centred on (100, 0, 0), so the length
    // tells whether the box centre or the position was used.
    b.SetLocalBox(SBox(SVector3(90, -10, -10), SVector3(110, 10, 10)));
    m_Services.nodes[2] = &a;
    m_Services.nodes[5] = &b;
    m.Clear();
    m.kind = 10;
    m.secondNode = 2;
    m.targetNode = 5;
    m.active = 1;
    beam.startSocket = "muzzle";
    beam.UpdateMovement(0.1f);
    EXPECT_EQ(beam.GetPosition(), SVector3(0, 0, 30));
    // About 104.4 long, which makes the z scale about 2.09.
    const float length = (SVector3(100, 0, 0) - SVector3(0, 0, 30)).Length();
    EXPECT_FLOAT_EQ(beam.GetScale().z, length / 50.0f);
    EXPECT_FLOAT_EQ(beam.GetScale().x, 1.0f);
    EXPECT_EQ(a.lastFlags, 2u);
    // An effect not loaded yet, or a plain node, does not stretch.
    beam.loaded = false;
    // The scale is put back by hand, because the last update left the stretched one and would hide
    // a beam that still stretches.
    beam.SetScale(SVector3(1, 1, 1));
    beam.UpdateMovement(0.1f);
    EXPECT_FLOAT_EQ(beam.GetScale().z, 1.0f);
}

TEST_F(MoveTest, FollowersOfACharacterTakeItsRootBoneAndHeight)
{
    MoveTestCharacter leader;
    leader.SetPosition(SVector3(10, 0, 10));
    leader.SetLocalBox(SBox(SVector3(-10, 0, -10), SVector3(10, 100, 10)));
    m_Services.nodes[8] = &leader;
    SSceneNode follower;
    follower.SetFollowedNode(8);
    follower.SetFollowMode(1);
    follower.UpdateMovement(0.1f);
    // The y of 5 comes from the root bone, since the leader's own position has y 0.
    EXPECT_EQ(follower.GetPosition(), SVector3(10, 5, 10));
    follower.SetFollowMode(3);
    // The height is the character's own, 150 / 2 = 75, not that of its box, which is 100 high.
    follower.UpdateMovement(0.1f);
    EXPECT_EQ(follower.GetPosition(), SVector3(10, 80, 10));  // root bone + half of 150
}

TEST_F(MoveTest, Kind6FliesToAScreenPointGrowingAndNotifiesAtTheEnd)
{
    SViewport view;
    view.m_nWidth = 200;
    view.m_nHeight = 100;
    view.m_Camera.SetPosition(SVector3(0, 0, 0));
    view.m_Camera.UpdateMatrices();
    m_Services.viewport = &view;
    const SRay ray = SViewport::ScreenToRay(&view, 100, 50, 0);
    // The flight ends 1000 along the ray through the screen point. The expected end is worked out
    // with the same viewport that the services hand to the move.
    const SVector3 end = ray.origin + ray.direction * 1000.0f;

    SSceneNode node;
    node.SetLocalBox(SBox(SVector3(0, 0, 0), SVector3(3, 4, 0)));  // diagonal 5
    // The callback does nothing itself; the notification is counted by the fake services.
    node.SetClientCallback([](int32_t, uintptr_t, const void*, int32_t) {}, 0);
    SAutoMoveBlend& m = node.GetAutoMoveBlend();
    m.kind = 6;
    m.hasTargetNode = 0;
    m.targetPoint = SVector3(100, 50, 0);
    m.duration = 1.0f;
    // For this kind p2 is no path point: its x holds the size to grow to. Halfway between 5 and 10
    // is 7.5, a scale of 1.5.
    m.p2.x = 10.0f;  // target size
    m.active = 1;
    node.UpdateMovement(0.5f);
    EXPECT_NEAR((node.GetPosition() - end * 0.5f).Length(), 0.0f, 1e-2f);
    EXPECT_NEAR(node.GetScale().x, 1.5f, 1e-5f);  // (5 + 0.5 * (10 - 5)) / 5
    // Halfway nothing has been sent yet; the single notification comes with the end of the flight.
    EXPECT_EQ(m_Services.notifies, 0);
    node.UpdateMovement(0.5f);
    EXPECT_NEAR((node.GetPosition() - end).Length(), 0.0f, 1e-2f);
    EXPECT_EQ(m_Services.notifies, 1);
    EXPECT_EQ(m.active, 0);
    // Without a camera the flight waits.
    m_Services.viewport = nullptr;
    m.Clear();
    m.kind = 6;
    m.hasTargetNode = 0;
    m.duration = 1.0f;
    m.active = 1;
    const SVector3 before = node.GetPosition();
    node.UpdateMovement(0.5f);
    EXPECT_EQ(node.GetPosition(), before);
}

}  // namespace

TEST_F(MoveTest, WalkingMoveOfACharacterTakesItsAnimationSpeedForEachStep)
{
    MoveTestCharacter c;
    c.SetNodeFlags(c.GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC);
    c.GoOn(1);  // steps by the test's time
    SQuadraticInterpolation<SVector3>* b = c.GetClientLogicMoveBlend(true);
    b->Start(SVector3(1000, 0, 0), 10.0);
    // The speed, acceleration and deceleration are set after Start, so these are the values the
    // steps begin with.
    b->m_Speed = SVector3(10, 0, 0);
    b->m_Acceleration = SVector3();
    b->m_bDecelerate = 0;
    b->m_strLabel = "run";
    c.Update(0.1f);
    // The step uses the animation's speed of 100 in place of the move's 10, and 100 * 0.1 = 10.
    EXPECT_NEAR(c.GetLogicPosition().x, 10.0f, 1e-3f);
    EXPECT_NEAR(b->m_Speed.x, 10.0f, 1e-5f);  // the matched speed held for that step only
    // With this flag the move's own speed counts, so the next step adds only 10 * 0.1 = 1 and ends
    // at 11.
    c.SetMoveFlags(uint8_t(c.GetMoveFlags() | SSceneNode::MOVE_FLAG_IGNORE_WALK_SPEED));
    c.Update(0.1f);
    EXPECT_NEAR(c.GetLogicPosition().x, 11.0f, 1e-3f);
    b->m_strLabel = "swim";  // no such walking animation
    c.SetMoveFlags(uint8_t(c.GetMoveFlags() & ~SSceneNode::MOVE_FLAG_IGNORE_WALK_SPEED));
    c.Update(0.1f);
    // A walking speed of zero does not stop the character: the move's own speed is used again, and
    // one more unit makes 12.
    EXPECT_NEAR(c.GetLogicPosition().x, 12.0f, 1e-3f);
}

TEST_F(MoveTest, PlacedCharacterStandsOnTheNavigationGround)
{
    m_Services.hasGround = true;
    m_Services.groundY = 37.0f;
    SOctreeSceneManager scene;
    MoveTestCharacter* c = new MoveTestCharacter;
    SSceneNode* plain = new SSceneNode;
    // Both nodes get the same flag, place and height, so the difference in y comes only from what
    // they are.
    for (SSceneNode* n : {static_cast<SSceneNode*>(c), plain}) {
        n->SetNodeFlags(n->GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC);
        ASSERT_TRUE(scene.AddSceneNode(n));
        n->SetLogicPosition(SVector3(5, 100, 5));
        // An update of zero length is enough: no time has to pass for a node to take up its logic
        // position.
        n->Update(0.0f);
    }
    EXPECT_FLOAT_EQ(c->GetPosition().y, 37.0f);
    EXPECT_FLOAT_EQ(c->GetPlacedPosition().y, 37.0f);
    EXPECT_FLOAT_EQ(plain->GetPosition().y, 100.0f);  // only characters follow the ground
    // The scene has its own references, so these calls give up only the creating ones.
    c->Release();
    plain->Release();
}
