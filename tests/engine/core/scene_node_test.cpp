// Scene node: transform caches, boxes, stored record versions, shake, pause and followers.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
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
    // Leaves out the base class's own animation step. One entry is added per call, zero seconds
    // included, so the size of times counts the calls.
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
    // A null box has no corners to widen, so the first call builds a box of plus and minus the
    // given sizes around the local origin. The second call adds its amount on both sides: y goes
    // from -2..2 to -3..3.
    node.LocalBoxExpand(SVector3(1, 2, 3));
    ASSERT_TRUE(node.GetLocalBox().IsFinite());
    ExpectVec(node.GetLocalBox().min, -1, -2, -3);
    ExpectVec(node.GetLocalBox().max, 1, 2, 3);
    node.LocalBoxExpand(SVector3(1, 1, 1));
    ExpectVec(node.GetLocalBox().min, -2, -3, -4);
    ExpectVec(node.GetLocalBox().max, 2, 3, 4);
    // The world box follows the position once the transform is applied.
    node.SetPosition(SVector3(10, 0, 0));
    // The world box is read after the change is announced: local minimum (-2, -3, -4) plus
    // position (10, 0, 0) gives (8, -3, -4).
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
    // The offset of 5 goes onto y = 2 in the world matrix alone. While an offset is set, the
    // inverse matrix therefore still undoes the transform without it, and GetPosition() still
    // gives the place the node was put.
    ExpectVec(node.GetWorldMatrix().GetTranslation(), 1, 7, 3);
    EXPECT_EQ(node.GetInverseWorldMatrix(), inverseBefore);
    ExpectVec(node.GetPosition(), 1, 2, 3);
}

TEST(SceneNode, ShakeDampsAndEndsAtRest)
{
    SSceneNode node;
    // The arguments act as duration 1 s, frequency 0.25 and amplitude 121. The amplitude cancels
    // the damping at the end of the shake: 121 / (1 + 10)^2 = 1.
    node.StartShake(1.0f, SVector3(0.25f, 0, 0), SVector3(121, 0, 0));
    node.BreathShake(0.0f);
    EXPECT_FLOAT_EQ(node.GetShakeOffset().x, 0.0f);
    // At t = 1 the factor is 1 / (1 + 10)^2; sin(2 pi 0.25 1) = 1.
    node.BreathShake(1.0f);
    EXPECT_NEAR(node.GetShakeOffset().x, 1.0f, 1e-4);
    // The elapsed time now equals the duration and the shake still counts as running. It ends once
    // the time goes past the duration, as the next step to 1.1 s does.
    EXPECT_TRUE(node.IsShaking());
    node.BreathShake(0.1f);
    EXPECT_FALSE(node.IsShaking());
    EXPECT_FLOAT_EQ(node.GetShakeOffset().x, 0.0f);
    EXPECT_EQ(node.GetWorldMatrix().GetTranslation(), SVector3(0, 0, 0));
}

TEST(SceneNode, PausedNodeGivesItsPartsTheOvershoot)
{
    TimedNode node;
    // The first two steps of 0.2 s lie within the pause of 0.5 s and hand on 0. The third reaches
    // 0.6 s and hands on the 0.1 s past the end; the fourth passes whole.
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
    // The speed is alpha per second: 2 * 0.3 gives 0.6, and a second step would give 1.2 but is
    // held at 1. The fade out would likewise reach 1 - 4 * 0.5 = -1 and is held at 0.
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

// Builds an older record out of a full one: it leaves out the blocks the version lacks, reads the
// result into a second node, then writes that node out in full to see which values arrived.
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
    // Built by hand as 4 + 4 + 56 = 64 bytes, the distance from kExtraAt to kTailAt. Another
    // length would shift the tail that follows.
    if (c.extra)
        image += Le32(1) + LeF32(2.5f) + std::string(56, '\0');
    image += full.substr(kTailAt);

    // The failure mark lives outside the archive and outlasts it, so it is cleared before a read
    // that is judged by it.
    SArClearFailure();
    SGMemArchive archive(image.data(), unsigned(image.size()), int(c.version));
    SSceneNode node;
    node.Serialize(archive);
    EXPECT_FALSE(SArFailed());
    // Reading has to stop exactly at the last byte: a block taken or missed by mistake would move
    // the end.
    EXPECT_EQ(archive.Tell(), archive.Size());
    ExpectVec(node.GetPosition(), 4, 5, 6);
    ExpectVec(node.GetLocalBox().max, 1, 1, 1);
    // Spin shows in the stored image of the node read back.
    const std::string again = BodyBytes(&node);
    float yawSpeed = 0, extra = 0;
    // The 4 skips the first word of the block. memcpy is used because a byte offset into a string
    // does not promise float alignment.
    std::memcpy(&yawSpeed, again.data() + kSpinAt + 4, 4);
    std::memcpy(&extra, again.data() + kExtraAt + 4, 4);
    EXPECT_FLOAT_EQ(yawSpeed, c.spin ? 1.5f : 0.0f);
    EXPECT_FLOAT_EQ(extra, c.extra ? 2.5f : 0.0f);
}

// 301 and 302 lie on either side of the change that brings in the spin block, and 308 carries both
// blocks. 333 is the version the tests below use to read a record as BodyBytes() lays it out.
INSTANTIATE_TEST_SUITE_P(Versions, NodeRecord,
                         ::testing::Values(RecordCase{301, false, false}, RecordCase{302, true, false},
                                           RecordCase{308, true, true}, RecordCase{333, true, true}));

TEST(SceneNode, CoronaSettingsSurviveTheStoredRecord)
{
    SSceneNode source;
    source.SetCoronaEnabled(true);
    source.SetCoronaVisibleDistance(1234.0f);
    // Different numbers in the float fields let a swapped pair show. Both flags are 1, so the
    // image check below cannot tell them apart; the loop does that.
    SSceneNode::SCoronaSettings c{2.0f, 3.0f, 4.0f, 5.0f, SVector3(6, 7, 8), 9.0f, 1, 1, 45.0f};
    source.SetCoronaSettings(c);
    const std::string image = BodyBytes(&source);
    // The corona block keeps its thirteen words: ... shortening, infinite ray, cone angle, cone.
    constexpr size_t kCoronaAt = 40 + 56 + 32;
    ASSERT_GE(image.size(), kTailAt);
    // Byte 36 is word 9 of 13, so these are the last four words. The record puts the cone angle
    // between the two flags, whereas the struct has both flags before the angle.
    EXPECT_EQ(image.substr(kCoronaAt + 36, 16), LeF32(9.0f) + Le32(1) + LeF32(45.0f) + Le32(1));

    // The flags get opposite values in both passes, so a read that exchanges them fails.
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

// Every plain member Clear() sets, so that a new node and a cleared one can be held side by side.
#define ZNV_NODE_CLEARED_FIELDS(X)                                                                          \
    X(m_Position) X(m_Scale) X(m_Rotation) X(m_WorldMatrix) X(m_InverseWorldMatrix) X(m_ShakenWorldMatrix)  \
    X(m_bInverseDirty) X(m_bWorldDirty) X(m_bTransformChanged) X(m_bWorldBoxDirty) X(m_bBoxChanged)         \
    X(m_bHasBounds) X(m_SettingsA) X(m_bVisible) X(m_nFollowedNode) X(m_nFollowMode) X(m_nCameraRightSteps) \
    X(m_nUpSteps) X(m_FollowOffset) X(m_FollowRotationOffset) X(m_bShakeActive) X(m_fShakeElapsed)          \
    X(m_fShakeDuration) X(m_fShakeDamping) X(m_ShakeAmplitude) X(m_ShakeFrequency) X(m_ShakeOffset)         \
    X(m_bSpin) X(m_fSpinYaw) X(m_fSpinPitch) X(m_fSpinRoll) X(m_bCoronaEnabled) X(m_fCorona1) X(m_fCorona2) \
    X(m_fCoronaVisibleDistance) X(m_fCorona4) X(m_fCorona5) X(m_fCorona6) X(m_fCorona7) X(m_fCorona8)      \
    X(m_fCorona9) X(m_nCoronaFlag1) X(m_nCoronaFlag2) X(m_fCorona10) X(m_nExtraFlag) X(m_ExtraSettings)    \
    X(m_nRemoved) X(m_nLastQueryMark) X(m_nPauseFlags) X(m_fPauseDuration) X(m_fPauseElapsed) X(m_bOwnTime) \
    X(m_nSoundFlags) X(m_fSoundVolume) X(m_nNodeFlags) X(m_nMoveFlags) X(m_LogicPosition)                   \
    X(m_PlacedPosition) X(m_nCameraTrackMode) X(m_fTrackElapsed) X(m_fTrackDuration) X(m_ScreenMoveStart)   \
    X(m_ScreenMoveEnd) X(m_fScreenMoveDuration) X(m_fScreenMoveElapsed) X(m_bScreenMoveActive)              \
    X(m_fScreenMoveStartScale) X(m_fScreenMoveEndScale) X(m_pAttachedTo) X(m_Velocity) X(m_Acceleration)    \
    X(m_fKinematicsTimeK) X(m_nPickFlags) X(m_fHeightOffset) X(m_nFadeFlags) X(m_fFadeAlpha) X(m_fFadeSpeed) \
    X(m_nCoverFlags) X(m_nTransparent) X(m_fAlpha) X(m_pfnClient) X(m_nClientUser)

// Reaches the members a node keeps to itself: their bytes, and a poison over them.
class ClearedFieldsNode : public SSceneNode {
public:
    // Lists names and contents in a fixed order, so the lists of two nodes can be compared index
    // by index. Plain members go in as raw bytes, which makes 0.0 and -0.0 different.
    std::vector<std::pair<std::string, std::string>> Fields() const
    {
        std::vector<std::pair<std::string, std::string>> out;
#define ZNV_NODE_FIELD_BYTES(f) out.emplace_back(#f, std::string(reinterpret_cast<const char*>(&f), sizeof(f)));
        ZNV_NODE_CLEARED_FIELDS(ZNV_NODE_FIELD_BYTES)
#undef ZNV_NODE_FIELD_BYTES
        // A box's corners are kept apart from its extent.
        out.emplace_back("m_LocalBox", BoxBytes(m_LocalBox));
        out.emplace_back("m_WorldBox", BoxBytes(m_WorldBox));
        out.emplace_back("m_strBeatenEffect", m_strBeatenEffect);
        out.emplace_back("m_AutoMove", std::to_string(m_AutoMove.kind) + m_AutoMove.boneName +
                                           std::to_string(m_AutoMove.targetNode));
        out.emplace_back("m_PositionSmoothing",
                         std::to_string(m_PositionSmoothing.m_bActive) + m_PositionSmoothing.m_strLabel);
        return out;
    }
    // Until Clear() has run, the flags and pointers overwritten here hold rubbish, so Clear() has
    // to be the next call on the node.
    void Poison(unsigned char byte)
    {
// memset suits the listed members because they are plain data. Members that own strings are
// assigned below instead, since overwriting a string's bytes would destroy its bookkeeping; such a
// member must not join the list.
#define ZNV_NODE_FIELD_POISON(f) std::memset(static_cast<void*>(&f), byte, sizeof(f));
        ZNV_NODE_CLEARED_FIELDS(ZNV_NODE_FIELD_POISON)
#undef ZNV_NODE_FIELD_POISON
        m_LocalBox = SBox(SVector3(-7, -7, -7), SVector3(7, 7, 7));
        m_WorldBox = m_LocalBox;
        m_strBeatenEffect = "poison";
        m_AutoMove.kind = 4;
        m_AutoMove.boneName = "poison";
        m_AutoMove.targetNode = 9;
        m_PositionSmoothing.m_bActive = 1;
        m_PositionSmoothing.m_strLabel = "poison";
    }

private:
    static std::string BoxBytes(const SBox& b)
    {
        const float v[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
        return std::string(reinterpret_cast<const char*>(v), sizeof(v)) + std::to_string(b.extent);
    }
};
#undef ZNV_NODE_CLEARED_FIELDS

// A node made in memory full of a poison has every member Clear() sets, at the value Clear()
// gives it: a member left to Clear() alone, or a default the two disagree on, differs here.
TEST(SceneNode, NewNodeHoldsWhatClearLeaves)
{
    // Zero bytes catch a forgotten member whose default is not zero. 0xA5 and 0xFF catch one whose
    // default is zero, which zeroed memory would hide.
    for (unsigned char poison : {0x00, 0xA5, 0xFF}) {
        alignas(ClearedFieldsNode) unsigned char memory[sizeof(ClearedFieldsNode)];
        std::memset(memory, poison, sizeof(memory));
        // Keeps the poison from being dropped as a store before the object's life begins.
        asm volatile("" : : "r"(memory) : "memory");
        // The type has no parentheses after it. With this implicit constructor, empty parentheses
        // would zero the memory first and wipe out the poison.
        ClearedFieldsNode* made = new (memory) ClearedFieldsNode;
        ClearedFieldsNode cleared;
        // This side gets another poison: 0x00 gives 0x5A, 0xA5 gives 0xFF and 0xFF gives 0xA5. A
        // member that neither the constructor nor Clear() sets then differs instead of matching by
        // chance.
        cleared.Poison(static_cast<unsigned char>(poison ^ 0x5A));
        cleared.Clear();
        const auto got = made->Fields();
        const auto want = cleared.Fields();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].second, want[i].second) << got[i].first << " over poison " << int(poison);
        // An object made by placement new has its destructor called by hand; there is no delete,
        // as the memory is on the stack.
        made->~ClearedFieldsNode();
    }
}

TEST(SceneNode, DamagedMaterialCountIsRefused)
{
    SSceneNode source;
    std::string image = BodyBytes(&source);
    // The record of a node without materials ends with their count, so replacing the last four
    // bytes claims a million materials with no data behind them.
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
    // The move takes 0.1 s: two steps of 0.025 s reach half the time and half the way, x = 5, and
    // 0.05 s more completes it.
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
    // Passing true creates the blend, while false merely looks it up. No duration is set here, so
    // the first update has to land on the target.
    SClientRotBlend* b = node.GetClientRotBlend(true);
    b->target = SQuaternion::FromAngleAxis(1.0f, SVector3(0, 1, 0));
    node.Update(0.01f);
    const SQuaternion want = SQuaternion::FromAngleAxis(1.0f, SVector3(0, 1, 0));
    EXPECT_NEAR(node.GetRotation().y, want.y, 1e-4);
    EXPECT_NEAR(node.GetRotation().w, want.w, 1e-4);
    // The node drops a finished blend, so b must not be used after the update.
    EXPECT_EQ(node.GetClientRotBlend(false), nullptr);
}

TEST(SceneNodeMove, LogicMoveBlendEndsExactlyAtItsTotal)
{
    SSceneNode node;
    node.SetNodeFlags(node.GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC);
    SQuadraticInterpolation<SVector3>* b = node.GetClientLogicMoveBlend(true);
    // 0.3 s is not a multiple of 0.07 s: the fifth step reaches 0.35 s and has to be cut at the
    // total of 30, and the last two steps must add nothing.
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
        // The override in seconds, the first step, and the x expected after it: 400 * 1 / 2 = 200
        // and 400 * 1 / 4 = 100.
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
    // The node holds no reference of its own, so this destroys the track. The track has to clear
    // the node's pointer as it goes, or the node would play a dead one.
    track->Release();
    EXPECT_EQ(node->GetCameraTrack(), nullptr);
    EXPECT_EQ(node->GetCameraTrackMode(), 0);
    track = new SCameraAction;
    node->SetCameraTrack(track, 1.0f);
    node->Release();
    // Release() gave up the test's reference and this gives up the scene's. The node is then
    // destroyed and has to take itself off the track's list.
    scene.Clear();
    EXPECT_TRUE(track->GetBoundNodes().empty());
    track->Release();
}

TEST(SceneNodeMove, HitEffectScaleIsBoxHeightOver170)
{
    EXPECT_FLOAT_EQ(SSceneNode::GetCallBackEffectScale(SBox(SVector3(0, 0, 0), SVector3(10, 170, 10))), 1.0f);
    // The height is max.y - min.y: (255 + 85) / 170 = 2. Taking max.y alone would give 1.5.
    EXPECT_FLOAT_EQ(SSceneNode::GetCallBackEffectScale(SBox(SVector3(0, -85, 0), SVector3(10, 255, 10))), 2.0f);
}

}  // namespace
