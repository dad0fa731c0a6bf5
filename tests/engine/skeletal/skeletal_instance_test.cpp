// The animated node: binding and its box, queued plays, action routing and the channel time
// model, re-plays, stops with the rotation fold, turns, the channel records and the stored body.
#include <gtest/gtest.h>

#include <cmath>

#include "base/crc32.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/engine/skeletal/skel_test_util.h"

namespace {

using znvtest::NameCrc;

// Plays actions and sequences on a node and reads the result from its channels, with nothing
// drawn. PlayAction looks an action up in the configuration's "default" group by the checksum of
// its name, finds the sequence name there and then the sequence in the animation set; DoPlayAction
// starts from the sequence name. While the configuration is not loaded, plays are queued instead,
// so the fixture's argument selects the path. The remaining tests cover the channel and frame
// records, the stored body, and picking.
void AddSequence(SSkelAnimation* set, const char* name, uint32_t frames)
{
    SAnimSequence* s = new SAnimSequence;
    s->SetName(name);
    s->m_FrameCount = frames;
    set->m_Sequences[NameCrc(name)] = s;
}

// A node bound to a loaded mesh, configuration and animation set. Actions of "default": stand ->
// idle (30 frames), walk -> run (20), one -> pose1 (1 frame), none -> pose0 (0 frames).
struct ReadyNode {
    // Must outlive the node and mesh released in the destructor, hence its place as the first
    // member.
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = nullptr;
    SSkeletalInstance* node = nullptr;

    explicit ReadyNode(bool loaded = true)
    {
        mesh = znvtest::MakeSkeletalMesh("hero", nullptr);
        SSkelAnimation* set = znvtest::MakeAnimationSet("heroanim");
        AddSequence(set, "pose1", 1);
        AddSequence(set, "pose0", 0);
        mesh->m_AnimationSet = set;
        SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("hero");
        SSequenceGroupDesc& group = cfg->m_SequenceGroups[NameCrc("default")];
        // The key is the checksum of the action's name and the record names the sequence, so "one"
        // and "pose1" stay separate names.
        group.m_Sequences[NameCrc("one")] = SSequenceInfo{"pose1", "1", 0};
        group.m_Sequences[NameCrc("none")] = SSequenceInfo{"pose0", "1", 0};
        // Only the configuration is held back, and before SetMesh; the mesh and animation set stay
        // as they were made. That alone makes the node queue its plays.
        if (!loaded)
            cfg->SetLoaded(false);
        mesh->m_Config = cfg;
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
    }
    ~ReadyNode()
    {
        node->Release();
        mesh->Release();
    }
    // Skips the action lookup and passes an empty action name, so the channel is known by its
    // sequence alone. The fixed 0.2 is the fade time asked for. The result is the node's own
    // channel, or null when the play is refused.
    SMeshAnimChannel* Play(uint32_t mode, const char* sequence, uint32_t loop, uint32_t bodyPart, float rate = 1.0f,
                           uint32_t flags = 0, const SQuaternion& rotation = SQuaternion())
    {
        return node->DoPlayAction(mode, sequence, loop, "", bodyPart, rate, 0.5f, 0, 0.2f, flags, rotation);
    }
};

}  // namespace

TEST(SkeletalInstanceTest, BoxComesFromTheMeshAndAnInfiniteBoxStaysInfinite)
{
    ReadyNode ready;
    const SBox& box = ready.node->GetLocalBox();
    ASSERT_TRUE(box.IsFinite());
    EXPECT_EQ(box.min, ready.mesh->m_BoundingBox.min);
    EXPECT_EQ(box.max, ready.mesh->m_BoundingBox.max);

    SSkeletalMesh* wide = znvtest::MakeSkeletalMesh("wide", nullptr);
    wide->m_BoundingBox.SetInfinite();
    SSkeletalInstance* node = new SSkeletalInstance;
    node->SetMesh(wide);
    EXPECT_TRUE(node->GetLocalBox().IsInfinite());
    // The same mesh again changes nothing, not even the box.
    node->SetLocalBox(SBox(SVector3(0, 0, 0), SVector3(1, 1, 1)));
    // The finite box is a marker: a real second binding would put the mesh's infinite box back.
    node->SetMesh(wide);
    EXPECT_TRUE(node->GetLocalBox().IsFinite());
    node->Release();
    wide->Release();

    // Without a mesh the node keeps its default box of 50 units to each side.
    SSkeletalInstance fresh;
    EXPECT_EQ(fresh.GetLocalBox().min, SVector3(-50, -50, -50));
    EXPECT_EQ(fresh.GetFlags(), SSkeletalInstance::FLAG_DYNAMIC_LIGHTING | SSkeletalInstance::FLAG_USE_LOD |
                                    SSkeletalInstance::FLAG_FADE_VISIBLE);
}

TEST(SkeletalInstanceTest, PlaysDuringTheLoadKeepTheLastThree)
{
    ReadyNode ready(false);
    // Four plays meet a limit of three: "stand", the oldest, is dropped and the others keep their
    // order.
    for (const char* action : {"stand", "walk", "one", "none"})
        ready.node->PlayAction(action, 0, 1, 0, 0.5f, 1.0f, 7, 0.2f, 0, SQuaternion());
    const std::vector<SDelayPlatAction>& queued = ready.node->GetDelayActions();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].m_ActionName, "walk");
    EXPECT_EQ(queued[2].m_ActionName, "none");
    // Queued by action name, so the sequence still has to be looked up when the play is finally
    // made.
    EXPECT_EQ(queued[2].m_bBySequence, 0u);
    EXPECT_EQ(queued[2].m_nUserValue, 7u);
    EXPECT_FALSE(ready.node->GetChannel(1).m_bActive);
}

TEST(SkeletalInstanceTest, ActionsMissingFromTheDefaultGroupPlayNothing)
{
    ReadyNode ready;
    skeltest::LogCapture log;
    ready.node->PlayAction("jump", 0, 1, 0, 0.5f, 1.0f, 0, 0.2f, 0, SQuaternion());
    // "idle" is a sequence but not an action of the group.
    ready.node->PlayAction("idle", 0, 1, 0, 0.5f, 1.0f, 0, 0.2f, 0, SQuaternion());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ready.node->GetChannel(i).m_bActive) << i;
    // The queue is only for loading; a failed lookup on a loaded node is forgotten and not tried
    // again.
    EXPECT_TRUE(ready.node->GetDelayActions().empty());
    ready.node->PlayAction(nullptr, 0, 1, 0, 0.5f, 1.0f, 0, 0.2f, 0, SQuaternion());
    EXPECT_TRUE(log.Has("Zenvor Graphic Waring: ActionName is null, play anim failed"));

    ready.node->PlayAction("stand", 0, 1, 0, 0.5f, 1.0f, 0, 0.2f, 0, SQuaternion());
    ASSERT_TRUE(ready.node->GetChannel(1).m_bActive);
    EXPECT_STREQ(ready.node->GetChannel(1).m_pSequence->GetName(), "idle");
    EXPECT_EQ(ready.node->GetChannel(1).m_ActionName, "stand");
    // The checksum is that of the action, "stand", and not of the sequence "idle" that it plays.
    EXPECT_EQ(ready.node->GetChannel(1).m_nActionCrc, NameCrc("stand"));
}

TEST(SkeletalInstanceTest, BodyPartsAndModesRouteToTheirChannels)
{
    // Mode 3 goes to channel 2 whatever the body part. In the other modes part 0 goes to channel
    // 1, parts 1 and 2 share channel 0, and part 3 is refused.
    struct Case {
        uint32_t mode, bodyPart;
        int channel;  // -1: refused
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {0, 2, 0}, {3, 0, 2}, {3, 1, 2}, {0, 3, -1}, {1, 0, 1}, {2, 1, 0}};
    for (const Case& c : cases) {
        // A new node for each case, so a channel left active by an earlier one cannot pass the
        // check.
        ReadyNode ready;
        SMeshAnimChannel* channel = ready.Play(c.mode, "idle", 1, c.bodyPart);
        if (c.channel < 0) {
            EXPECT_EQ(channel, nullptr) << c.mode << " " << c.bodyPart;
            continue;
        }
        EXPECT_EQ(channel, &ready.node->GetChannel(c.channel)) << c.mode << " " << c.bodyPart;
        EXPECT_TRUE(ready.node->GetChannel(c.channel).m_bActive);
    }
}

TEST(SkeletalInstanceTest, ChannelTimeModelFadesAndShortSequences)
{
    ReadyNode ready;
    SMeshAnimChannel* loop = ready.Play(0, "idle", 1, 0);
    ASSERT_NE(loop, nullptr);
    EXPECT_FLOAT_EQ(loop->m_fFadeTime, 0.2f);
    EXPECT_EQ(loop->m_bFading, 1u);
    EXPECT_FLOAT_EQ(loop->m_fSpeed, 1.0f);
    // The end is the start of the last frame, 29/30 s for 30 frames, and not the full second.
    EXPECT_FLOAT_EQ(loop->m_fEndTime, 1.0f - 1.0f / 30.0f);

    // A 30-frame one-shot at 30 frames a second lasts 1 s: it fades in over 0.02 s.
    SMeshAnimChannel* once = ready.Play(0, "idle", 0, 0, 2.0f);
    ASSERT_NE(once, nullptr);
    EXPECT_NEAR(once->m_fFadeTime, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(once->m_fStep, 2.0f);
    EXPECT_EQ(once->m_bLoop, 0u);

    // Body part 2 does not fade.
    ReadyNode partial;
    SMeshAnimChannel* upper = partial.Play(0, "run", 0, 2);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->m_bFading, 0u);

    ReadyNode single;
    SMeshAnimChannel* pose = single.Play(0, "pose1", 0, 0);
    ASSERT_NE(pose, nullptr);
    // A single frame has nothing to advance through: the time is set to -1 and the step to 0.
    EXPECT_FLOAT_EQ(pose->m_fTime, -1.0f);
    EXPECT_EQ(pose->m_fStep, 0.0f);

    ReadyNode empty;
    // Without frames there is nothing to show, looped or not, so the play is refused before it
    // touches the channel.
    EXPECT_EQ(empty.Play(0, "pose0", 0, 0), nullptr);
    EXPECT_EQ(empty.Play(0, "pose0", 1, 0), nullptr);
    EXPECT_FALSE(empty.node->GetChannel(1).m_bActive);
}

TEST(SkeletalInstanceTest, ReplayingTheRunningLoopDoesNotRestartIt)
{
    ReadyNode ready;
    ready.node->PlayAction("stand", 0, 1, 0, 0.5f, 1.0f, 1, 0.2f, 0, SQuaternion());
    SMeshAnimChannel& c1 = ready.node->GetChannel(1);
    ASSERT_TRUE(c1.m_bActive);
    // Set by hand to stand for a loop under way; a restart would put it back to 0.
    c1.m_fTime = 0.5f;
    ready.node->PlayAction("stand", 0, 1, 0, 0.5f, 1.0f, 9, 0.2f, 0, SQuaternion());
    EXPECT_TRUE(c1.m_bActive);
    EXPECT_FLOAT_EQ(c1.m_fTime, 0.5f);
    // The running loop still takes the new request's user value, 9 in place of 1.
    EXPECT_EQ(c1.m_nUserValue, 9u);
    // A one-shot request of the same action starts it again.
    ready.node->PlayAction("stand", 0, 0, 0, 0.5f, 1.0f, 9, 0.2f, 0, SQuaternion());
    EXPECT_FLOAT_EQ(c1.m_fTime, 0.0f);
}

TEST(SkeletalInstanceTest, StoppingFoldsTheActionRotationIntoTheNode)
{
    ReadyNode ready;
    // The two turns are about different axes, so a * n and n * a differ and the test fixes the
    // order of the fold.
    const SQuaternion n = SQuaternion::FromAngleAxis(0.5f, SVector3(0, 1, 0));
    const SQuaternion a = SQuaternion::FromAngleAxis(0.25f, SVector3(1, 0, 0));
    ready.node->SetRotation(n);
    ASSERT_NE(ready.Play(0, "run", 1, 1, 1.0f, 1, a), nullptr);
    ready.node->Stop(0, 0);
    const SQuaternion expected = a * n;
    const SQuaternion got = ready.node->GetRotation();
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
    EXPECT_NEAR(got.z, expected.z, 1e-5f);
    EXPECT_NEAR(got.w, expected.w, 1e-5f);
    EXPECT_FALSE(ready.node->GetChannel(0).m_bActive);

    // Channel 1 stopped while channel 0 plays keeps the node's rotation.
    ReadyNode both;
    both.node->SetRotation(n);
    // "idle" carries the rotation on channel 1 and "run" plays on channel 0. With channel 0 still
    // active nothing is folded, so the node's rotation can be compared exactly.
    ASSERT_NE(both.Play(0, "idle", 1, 0, 1.0f, 1, a), nullptr);
    ASSERT_NE(both.Play(2, "run", 1, 1), nullptr);
    ASSERT_TRUE(both.node->GetChannel(0).m_bActive);
    ASSERT_TRUE(both.node->GetChannel(1).m_bActive);
    both.node->Stop(1, 0);
    EXPECT_EQ(both.node->GetRotation(), n);

    // Play left the action name empty, so channel 0 can be found here only by its sequence name.
    both.node->StopAction("run", 1, 0);
    EXPECT_FALSE(both.node->GetChannel(0).m_bActive);
    EXPECT_EQ(both.node->IsActionFinished("run", 1), 1);
}

TEST(SkeletalInstanceTest, TurnsAreCappedAndATurnWithoutTimeEndsAtOnce)
{
    ReadyNode ready;
    // Twenty turns are asked for and 16 kept. Only the yaw flag is passed, so the pitch list stays
    // empty.
    for (int i = 0; i < 20; ++i)
        ready.node->BlendActionRotation(i % 2 ? 1.0f : 2.0f, 0.0f, 1.0f, SSkeletalInstance::TURN_YAW);
    EXPECT_EQ(ready.node->m_YawTurns.size(), 16u);
    EXPECT_TRUE(ready.node->GetFlags2() & SSkeletalInstance::FLAG2_TURNING);
    EXPECT_TRUE(ready.node->m_PitchTurns.empty());

    ReadyNode instant;
    // With a duration of 0 no speed can be derived by division, so both angles are reached at once
    // and no turn is queued.
    instant.node->BlendActionRotation(1.0f, 0.5f, 0.0f, SSkeletalInstance::TURN_YAW | SSkeletalInstance::TURN_PITCH);
    EXPECT_TRUE(instant.node->m_YawTurns.empty());
    EXPECT_TRUE(instant.node->m_PitchTurns.empty());
    EXPECT_NEAR(instant.node->m_fTurnYaw, 1.0f, 1e-5f);
    EXPECT_NEAR(instant.node->m_fTurnPitch, 0.5f, 1e-5f);
    EXPECT_TRUE(std::isfinite(instant.node->m_fTurnYaw));
}

// Does nothing, because the test only compares its address.
static void InstanceTestEndCallback(int32_t, uintptr_t, const void*, int32_t) {}

TEST(SkeletalInstanceTest, ChannelRecordResets)
{
    SMeshAnimChannel c;
    for (int i = 0; i < SMeshAnimChannel::MAX_NOTIFIES; ++i)
        c.m_Notifies.push_back(SChannelNotify());
    c.m_bRootMotion = 1;
    c.m_pfnEndCallback = &InstanceTestEndCallback;
    c.m_NotifyCallback.m_User = 5;
    // Init empties the notifies and restores defaults such as body part 2, but keeps root motion
    // and the end callback. ResetTrigger below clears those two and leaves the notify callback's
    // user value.
    c.Init();
    EXPECT_TRUE(c.m_Notifies.empty());
    EXPECT_EQ(c.m_bRootMotion, 1u);
    EXPECT_EQ(c.m_pfnEndCallback, &InstanceTestEndCallback);
    EXPECT_EQ(c.m_nBodyPart, 2);
    EXPECT_FLOAT_EQ(c.m_fHoldDuration, 0.2f);
    c.m_Notifies.resize(3);
    SMeshAnimChannel copy;
    copy.CopyBlend(c);
    EXPECT_EQ(copy.m_Notifies.size(), 3u);
    // Emptying the copy must not reach the source: each record has its own list.
    copy.m_Notifies.clear();
    EXPECT_EQ(c.m_Notifies.size(), 3u);
    c.ResetTrigger();
    EXPECT_TRUE(c.m_Notifies.empty());
    EXPECT_EQ(c.m_bRootMotion, 0u);
    EXPECT_EQ(c.m_pfnEndCallback, nullptr);
    EXPECT_EQ(c.m_NotifyCallback.m_User, 5u);

    SFrameThreadData frame;
    frame.m_BoneMatrices.resize(40);
    const size_t capacity = frame.m_BoneMatrices.capacity();
    frame.Init();
    EXPECT_TRUE(frame.m_BoneMatrices.empty());
    // The list is emptied but its memory is kept, so refilling it with as many bones needs no new
    // allocation.
    EXPECT_EQ(frame.m_BoneMatrices.capacity(), capacity);
    EXPECT_EQ(frame.m_nIndex, -1);

    SDynamicAttachInfo info;
    EXPECT_EQ(info.m_Factors[0], 1.0f);
    info.Init();
    EXPECT_EQ(info.m_nVisible, 1u);
    EXPECT_EQ(info.m_nSkinSlot, -1);
}

TEST(SkeletalInstanceTest, StoredBodyPickAndSegments)
{
    ReadyNode ready;
    ready.node->m_DefaultAction = "stand";
    ready.node->m_fDefaultActionRate = 2.0f;
    ready.node->m_bPlayDefaultAction = 1;
    const std::string body = znvtest::BodyBytes(ready.node);
    SSkeletalInstance* back = new SSkeletalInstance;
    SGMemArchive ar(body.data(), static_cast<unsigned>(body.size()), 333);
    // The failure mark outlasts a single read, so it is cleared first and the check below speaks
    // for this read alone.
    SArClearFailure();
    back->Serialize(ar);
    EXPECT_FALSE(SArFailed());
    // The mesh comes back by reference through the cache.
    ASSERT_NE(back->GetMesh(), nullptr);
    EXPECT_STREQ(back->GetMesh()->GetName(), "hero");
    EXPECT_EQ(back->m_DefaultAction, "stand");
    EXPECT_FLOAT_EQ(back->m_fDefaultActionRate, 2.0f);
    // Writing the restored node again must give the same bytes, which also covers stored fields
    // not compared one by one.
    EXPECT_EQ(znvtest::BodyBytes(back), body);
    back->Release();

    back = new SSkeletalInstance;
    back->SetPickFlags(4);
    // One shared bit is enough: 5 and 4 have bit 4 in common, while 1 and 4 have none.
    EXPECT_TRUE(back->CanPick(4 | 1));
    EXPECT_FALSE(back->CanPick(1));
    SVector3 hit;
    float distance = -1.0f;
    back->SetLocalBox(SBox(SVector3(-1, -1, -1), SVector3(1, 1, 1)));
    // A segment of no length inside the box counts as a hit at distance 0; the starting value of
    // -1 shows that the distance was written.
    EXPECT_EQ(back->LineCheck(SVector3(0, 0, 0), SVector3(0, 0, 0), 0, &hit, &distance), 1);
    EXPECT_EQ(distance, 0.0f);
    // The segment heads for the box but ends at x = 3, short of the face at x = 1. An endless ray
    // would hit, so the end point has to be respected.
    EXPECT_EQ(back->LineCheck(SVector3(5, 0, 0), SVector3(3, 0, 0), 0, &hit, &distance), 0);
    back->Release();
}
