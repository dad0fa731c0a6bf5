// Scene node: transform caches, boxes, stored record versions, shake, pause and followers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/camera_action.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "file/archive.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace znvtest;

// Records the time the node's update hands to its parts.
class TimedNode : public SSceneNode {
public:
    std::vector<float> times;
    void UpdateAnimation(float seconds, int32_t) override { times.push_back(seconds); }
};

void ExpectVec(const SVector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(SceneNode, FreshNodeHasNullBoxAndIdentityMatrix)
{
    SSceneNode node;
    EXPECT_TRUE(node.GetLocalBox().IsNull());
    EXPECT_EQ(node.GetWorldMatrix(), SMatrix4());
    EXPECT_EQ(node.GetFollowedNode(), -1);
    EXPECT_TRUE(node.IsVisible());
}

TEST(SceneNode, LocalBoxExpandGrowsFromNullThenOutwards)
{
    SSceneNode node;
    node.LocalBoxExpand(SVector3(1, 2, 3));
    ASSERT_TRUE(node.GetLocalBox().IsFinite());
    ExpectVec(node.GetLocalBox().min, -1, -2, -3);
    ExpectVec(node.GetLocalBox().max, 1, 2, 3);
    node.LocalBoxExpand(SVector3(1, 1, 1));
    ExpectVec(node.GetLocalBox().min, -2, -3, -4);
    ExpectVec(node.GetLocalBox().max, 2, 3, 4);
    // The world box follows the position once the transform is applied.
    node.SetPosition(SVector3(10, 0, 0));
    node.NotifyTransformChanged();
    ExpectVec(node.GetBox().min, 8, -3, -4);
}

TEST(SceneNode, HeightOffsetMovesOnlyTheWorldTranslation)
{
    SSceneNode node;
    node.SetPosition(SVector3(1, 2, 3));
    node.NotifyTransformChanged();
    const SMatrix4 inverseBefore = node.GetInverseWorldMatrix();
    node.SetHeightOffset(5);
    ExpectVec(node.GetWorldMatrix().GetTranslation(), 1, 7, 3);
    EXPECT_EQ(node.GetInverseWorldMatrix(), inverseBefore);
    ExpectVec(node.GetPosition(), 1, 2, 3);
}

TEST(SceneNode, ShakeDampsAndEndsAtRest)
{
    SSceneNode node;
    node.StartShake(1.0f, SVector3(0.25f, 0, 0), SVector3(121, 0, 0));
    node.BreathShake(0.0f);
    EXPECT_FLOAT_EQ(node.GetShakeOffset().x, 0.0f);
    // At t = 1 the factor is 1 / (1 + 10)^2; sin(2 pi 0.25 1) = 1.
    node.BreathShake(1.0f);
    EXPECT_NEAR(node.GetShakeOffset().x, 1.0f, 1e-4);
    EXPECT_TRUE(node.IsShaking());
    node.BreathShake(0.1f);
    EXPECT_FALSE(node.IsShaking());
    EXPECT_FLOAT_EQ(node.GetShakeOffset().x, 0.0f);
    EXPECT_EQ(node.GetWorldMatrix().GetTranslation(), SVector3(0, 0, 0));
}

TEST(SceneNode, PausedNodeGivesItsPartsTheOvershoot)
{
    TimedNode node;
    node.Pause(0.5f);
    for (int i = 0; i < 4; ++i)
        node.Update(0.2f);
    ASSERT_EQ(node.times.size(), 4u);
    EXPECT_FLOAT_EQ(node.times[0], 0.0f);
    EXPECT_FLOAT_EQ(node.times[1], 0.0f);
    EXPECT_NEAR(node.times[2], 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(node.times[3], 0.2f);
    EXPECT_FALSE(node.IsPaused());
}

TEST(SceneNode, FadeInAndOutStopAtTheirEnds)
{
    SSceneNode node;
    node.SetFadeAlpha(0.0f);
    node.StartFade(true, 2.0f);
    node.BreatheFading(0.3f);
    EXPECT_FLOAT_EQ(node.GetFadeAlpha(), 0.6f);
    node.BreatheFading(0.3f);
    EXPECT_FLOAT_EQ(node.GetFadeAlpha(), 1.0f);
    EXPECT_EQ(node.GetFadeFlags() & SSceneNode::FADE_ACTIVE, 0);
    node.StartFade(false, 4.0f);
    node.BreatheFading(0.5f);
    EXPECT_FLOAT_EQ(node.GetFadeAlpha(), 0.0f);
    // The active bit stays after a fade out; only the fading-out bit clears.
    EXPECT_EQ(node.GetFadeFlags(), SSceneNode::FADE_ACTIVE);
}

TEST(SceneNode, FollowersIgnoreDuplicatesAndAbsentIds)
{
    SSceneNode node;
    node.AddFollowNode(7);
    node.AddFollowNode(7);
    node.AddFollowNode(9);
    node.DeleteFollowedNode(42);
    EXPECT_EQ(node.GetFollowers(), (std::vector<int32_t>{7, 9}));
    node.DeleteFollowedNode(7);
    EXPECT_EQ(node.GetFollowers(), (std::vector<int32_t>{9}));
}

// Offsets of the version-dependent blocks in the stored record.
constexpr size_t kSpinAt = 40 + 56 + 32 + 52;
constexpr size_t kExtraAt = kSpinAt + 16;
constexpr size_t kTailAt = kExtraAt + 64;

struct RecordCase {
    uint32_t version;
    bool spin;
    bool extra;
};

class NodeRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(NodeRecord, ReadsTheBlocksOfItsVersion)
{
    const RecordCase c = GetParam();
    SSceneNode source;
    source.SetPosition(SVector3(4, 5, 6));
    source.LocalBoxExpand(SVector3(1, 1, 1));
    source.SetSpin(true, 1.5f, 0, 0);
    source.SetPickFlags(0);
    const std::string full = BodyBytes(&source);
    ASSERT_GE(full.size(), kTailAt + 8);
    // Mark the extra block's first float so that reading it shows.
    std::string image = full.substr(0, kSpinAt);
    if (c.spin)
        image += full.substr(kSpinAt, 16);
    if (c.extra)
        image += Le32(1) + LeF32(2.5f) + std::string(56, '\0');
    image += full.substr(kTailAt);

    SArClearFailure();
    SGMemArchive archive(image.data(), unsigned(image.size()), int(c.version));
    SSceneNode node;
    node.Serialize(archive);
    EXPECT_FALSE(SArFailed());
    EXPECT_EQ(archive.Tell(), archive.Size());
    ExpectVec(node.GetPosition(), 4, 5, 6);
    ExpectVec(node.GetLocalBox().max, 1, 1, 1);
    // Spin shows in the stored image of the node read back.
    const std::string again = BodyBytes(&node);
    float yawSpeed = 0, extra = 0;
    std::memcpy(&yawSpeed, again.data() + kSpinAt + 4, 4);
    std::memcpy(&extra, again.data() + kExtraAt + 4, 4);
    EXPECT_FLOAT_EQ(yawSpeed, c.spin ? 1.5f : 0.0f);
    EXPECT_FLOAT_EQ(extra, c.extra ? 2.5f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Versions, NodeRecord,
                         ::testing::Values(RecordCase{301, false, false}, RecordCase{302, true, false},
                                           RecordCase{308, true, true}, RecordCase{333, true, true}));

TEST(SceneNode, CoronaSettingsSurviveTheStoredRecord)
{
    SSceneNode source;
    source.SetCoronaEnabled(true);
    source.SetCoronaVisibleDistance(1234.0f);
    SSceneNode::SCoronaSettings c{2.0f, 3.0f, 4.0f, 5.0f, SVector3(6, 7, 8), 9.0f, 1, 1, 45.0f};
    source.SetCoronaSettings(c);
    const std::string image = BodyBytes(&source);
    // The corona block keeps its thirteen words: ... shortening, infinite ray, cone angle, cone.
    constexpr size_t kCoronaAt = 40 + 56 + 32;
    ASSERT_GE(image.size(), kTailAt);
    EXPECT_EQ(image.substr(kCoronaAt + 36, 16), LeF32(9.0f) + Le32(1) + LeF32(45.0f) + Le32(1));

    for (uint32_t cone : {0u, 1u}) {
        c.cone = cone;
        c.infiniteRay = 1 - cone;
        source.SetCoronaSettings(c);
        SSceneNode node;
        ASSERT_TRUE(ReadBodyBytes(&node, BodyBytes(&source), 333));
        const SSceneNode::SCoronaSettings got = node.GetCoronaSettings();
        EXPECT_TRUE(node.IsCoronaEnabled());
        EXPECT_FLOAT_EQ(node.GetCoronaVisibleDistance(), 1234.0f);
        EXPECT_FLOAT_EQ(got.fadeSpeed, 2.0f);
        EXPECT_FLOAT_EQ(got.size, 3.0f);
        EXPECT_FLOAT_EQ(got.minSize, 4.0f);
        EXPECT_FLOAT_EQ(got.maxSize, 5.0f);
        ExpectVec(got.glowOffset, 6, 7, 8);
        EXPECT_FLOAT_EQ(got.rayShortening, 9.0f);
        EXPECT_EQ(got.infiniteRay, 1 - cone);
        EXPECT_EQ(got.cone, cone) << "cone " << cone;
        EXPECT_FLOAT_EQ(got.coneAngle, 45.0f);
    }
}

TEST(SceneNode, DamagedMaterialCountIsRefused)
{
    SSceneNode source;
    std::string image = BodyBytes(&source);
    image.replace(image.size() - 4, 4, Le32(1000000));
    SArClearFailure();
    SGMemArchive archive(image.data(), unsigned(image.size()), 333);
    SSceneNode node;
    node.Serialize(archive);
    EXPECT_TRUE(SArFailed());
    EXPECT_EQ(node.GetMaterialCount(), 0u);
    SArClearFailure();
}

}  // namespace

namespace {

TEST(SceneNodeMove, ForceMoveToCoversHalfAtTheMidpointAndAllAtTheEnd)
{
    SOctreeSceneManager scene;
    SSceneNode* node = new SSceneNode();
    node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC);
    ASSERT_TRUE(scene.AddSceneNode(node));
    node->ForceMoveTo(SVector3(10, 0, 0));
    node->Update(0.025f);
    node->Update(0.025f);
    EXPECT_NEAR(node->GetLogicPosition().x, 5.0f, 1e-4);
    node->Update(0.05f);
    EXPECT_FLOAT_EQ(node->GetLogicPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(node->GetPosition().x, 10.0f);  // placed without a facade: logic = engine
    node->Release();
}

TEST(SceneNodeMove, ZeroLengthRotationBlendEndsAtItsTarget)
{
    SSceneNode node;
    node.SetNodeFlags(node.GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC);
    SClientRotBlend* b = node.GetClientRotBlend(true);
    b->target = SQuaternion::FromAngleAxis(1.0f, SVector3(0, 1, 0));
    node.Update(0.01f);
    const SQuaternion want = SQuaternion::FromAngleAxis(1.0f, SVector3(0, 1, 0));
    EXPECT_NEAR(node.GetRotation().y, want.y, 1e-4);
    EXPECT_NEAR(node.GetRotation().w, want.w, 1e-4);
    EXPECT_EQ(node.GetClientRotBlend(false), nullptr);
}

TEST(SceneNodeMove, LogicMoveBlendEndsExactlyAtItsTotal)
{
    SSceneNode node;
    node.SetNodeFlags(node.GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC);
    SQuadraticInterpolation<SVector3>* b = node.GetClientLogicMoveBlend(true);
    b->Start(SVector3(30, 0, 0), 0.3);
    for (int i = 0; i < 7; ++i)
        node.Update(0.07f);
    EXPECT_FLOAT_EQ(node.GetLogicPosition().x, 30.0f);
    EXPECT_EQ(node.GetClientLogicMoveBlend(false), nullptr);
}

TEST(SceneNodeMove, CameraTrackDurationOverridePlaysTheTrackAtItsPace)
{
    SCameraAction* track = new SCameraAction;
    for (float x : {0.0f, 400.0f}) {
        SCameraKeyPoint* k = new SCameraKeyPoint;
        k->SetPosition(SVector3(x, 0, 0));
        k->m_fSegmentDuration = 4.0f;
        k->m_nCurved = 0;
        track->AddKeyPoint(k);
    }
    SOctreeSceneManager scene;
    SSceneNode* node = new SSceneNode();
    node->SetNodeFlags(node->GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC);
    ASSERT_TRUE(scene.AddSceneNode(node));
    struct Case {
        float duration, firstStep, x;
    };
    // An override of 2 s plays the 4 s track twice as fast; 0 keeps the track's own duration.
    for (const Case& c : {Case{2.0f, 1.0f, 200.0f}, Case{0.0f, 1.0f, 100.0f}}) {
        node->SetCameraTrack(track, c.duration);
        EXPECT_EQ(track->GetBoundNodes().size(), 1u);
        node->Update(c.firstStep);
        EXPECT_EQ(node->GetCameraTrackMode(), 1);
        EXPECT_NEAR(node->GetPosition().x, c.x, 5.0f) << c.duration;
        node->Update(4.0f);
        EXPECT_EQ(node->GetCameraTrackMode(), 0);
        EXPECT_EQ(node->GetCameraTrack(), nullptr);
        EXPECT_TRUE(track->GetBoundNodes().empty());
        EXPECT_NEAR(node->GetPosition().x, 400.0f, 1e-3f);
    }
    // Whichever goes first, the other forgets it.
    node->SetCameraTrack(track, 1.0f);
    track->Release();
    EXPECT_EQ(node->GetCameraTrack(), nullptr);
    EXPECT_EQ(node->GetCameraTrackMode(), 0);
    track = new SCameraAction;
    node->SetCameraTrack(track, 1.0f);
    node->Release();
    scene.Clear();
    EXPECT_TRUE(track->GetBoundNodes().empty());
    track->Release();
}

TEST(SceneNodeMove, HitEffectScaleIsBoxHeightOver170)
{
    EXPECT_FLOAT_EQ(SSceneNode::GetCallBackEffectScale(SBox(SVector3(0, 0, 0), SVector3(10, 170, 10))), 1.0f);
    EXPECT_FLOAT_EQ(SSceneNode::GetCallBackEffectScale(SBox(SVector3(0, -85, 0), SVector3(10, 255, 10))), 2.0f);
}

}  // namespace
