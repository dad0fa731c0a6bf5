// What the scene and the camera ask the animated node about its body: heights, bone positions,
// the move type and root-motion switch, and the character interface the scene code finds.
#include <gtest/gtest.h>

#include "engine/core/scene_character.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/engine/skeletal/skel_test_util.h"

namespace {

using znvtest::NameCrc;

// Mesh "hero" (bone 0 at (1, 0, 0) in its bind pose) with its configuration and animation set.
struct QueryNode {
    // Declared first so that it is destroyed last: the destructor body releases the node and the
    // mesh while this cache is still in place.
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = nullptr;
    SSkeletalInstance* node = nullptr;

    explicit QueryNode(bool withStand = true)
    {
        mesh = znvtest::MakeSkeletalMesh("hero", nullptr);
        // The animation set and the configuration are handed over with the reference they were
        // created with, so the fixture must not release them itself.
        mesh->m_AnimationSet = znvtest::MakeAnimationSet("heroanim");
        mesh->m_Config = znvtest::MakeMeshConfig("hero");
        // With "stand" erased from the "default" group the node has no standing sequence to
        // measure, which forces the fallback to the bind pose.
        if (!withStand)
            mesh->m_Config->m_SequenceGroups[NameCrc("default")].m_Sequences.erase(NameCrc("stand"));
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
        node->SetAnimation(mesh->m_AnimationSet);
    }
    ~QueryNode()
    {
        node->Release();
        mesh->Release();
    }
};

}  // namespace

TEST(SkeletalBodyQueryTest, HeightsFallBackToTheBindPoseAndTheStandHeightIsCached)
{
    QueryNode without(false);
    // The expected height is the y of bone 0's bind position after the mesh's local matrix, not
    // the raw bone position. The exact comparison holds only while the node does the same
    // arithmetic.
    const float bind = without.mesh->m_Bones[0].m_BindPose.m_Position.TransformCoord(without.mesh->GetLocalMatrix()).y;
    EXPECT_EQ(without.node->GetBindPoseHeight(), bind);
    EXPECT_EQ(without.node->GetStandHeight(), bind);

    QueryNode with;
    const SAnimSequence* idle = with.mesh->m_AnimationSet->FindSequence("idle");
    ASSERT_NE(idle, nullptr);
    SQuaternion q;
    SVector3 t;
    // The action "stand" plays the sequence "idle", so its height is bone 0 of that sequence
    // sampled at time 0, then taken through the same local matrix as the bind pose.
    SampleBoneTrack(idle->m_Chunk, 0, 0.0f, q, t);
    const float stand = t.TransformCoord(with.mesh->GetLocalMatrix()).y;
    EXPECT_EQ(with.node->GetStandHeight(), stand);
    // Cached until the flags are reset: a changed mesh matrix does not show.
    with.mesh->m_LocalMatrix.SetTranslation(SVector3(0, 500, 0));
    EXPECT_EQ(with.node->GetStandHeight(), stand);

    // Without a mesh there is nothing to measure, so the node answers with fixed values: 90 for
    // the bind pose, 80 for the mesh, root motion on and a zero root position.
    SSkeletalInstance* bare = new SSkeletalInstance;
    EXPECT_EQ(bare->GetBindPoseHeight(), 90.0f);
    EXPECT_EQ(bare->GetMeshHeight(), 80.0f);
    EXPECT_EQ(bare->GetRootMotionFlag(), 1u);
    EXPECT_EQ(bare->GetRootBonePos(), SVector3());
    bare->Release();
}

TEST(SkeletalBodyQueryTest, BonePositionsFollowTheFrameAndFallBackToTheNode)
{
    QueryNode q;
    q.node->SetPosition(SVector3(10, 20, 30));
    q.node->NotifyTransformChanged();
    SMatrix4 bone;
    bone.MakeTranslation(SVector3(0, 0, 7));
    // Matrices are written straight into the first frame, so no animation has to run. Three
    // entries make 2 the last valid index and 3 the first one outside.
    q.node->m_FrameData[0].m_BoneMatrices.assign(3, bone);
    const SVector3 expected = SVector3(0, 0, 7).TransformCoord(*q.node->GetMeshWorldMatrix());
    EXPECT_EQ(q.node->GetBonePosByIndex(2), expected);
    // An index outside the frame, on either side, gives the node's own position instead of reading
    // past the matrices.
    EXPECT_EQ(q.node->GetBonePosByIndex(3), SVector3(10, 20, 30));
    EXPECT_EQ(q.node->GetBonePosByIndex(-1), SVector3(10, 20, 30));
    EXPECT_EQ(q.node->FindBoneIndex("Bip01 Head"), 2);
    EXPECT_EQ(q.node->FindBoneIndex("nobody"), -1);
    // The pointer leads into the frame data itself and is no copy, so it does not outlive a resize
    // of that vector.
    EXPECT_EQ(q.node->GetBoneMatrix(2), &q.node->m_FrameData[0].m_BoneMatrices[2]);
    EXPECT_EQ(q.node->GetBoneMatrix(3), nullptr);

    // The scene code's view of the same node.
    ISceneCharacter* character = dynamic_cast<ISceneCharacter*>(static_cast<SSceneNode*>(q.node));
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->IsMeshLoaded());
    EXPECT_TRUE(character->IsSimpleSkeleton());
    SVector3 out;
    EXPECT_TRUE(character->GetBonePos("Bip01 Head", &out));
    EXPECT_EQ(out, expected);
    // A failed lookup still writes to out: the bone position from the call before is replaced by
    // the node's position.
    EXPECT_FALSE(character->GetBonePos("nobody", &out));
    EXPECT_EQ(out, SVector3(10, 20, 30));
    // The offset is added to the finished world position; the bone matrix does not turn or scale
    // it.
    EXPECT_EQ(character->GetBonePosByIndex(2, SVector3(1, 1, 1)), expected + SVector3(1, 1, 1));
}

TEST(SkeletalBodyQueryTest, MoveTypeAndRootMotionComeFromTheFirstActiveChannel)
{
    QueryNode q;
    q.node->m_MoveType = 4;
    // Argument 0 reads the node's own m_MoveType. Argument 1 asks the playing sequence instead,
    // and gives 0 here because no channel is active yet.
    EXPECT_EQ(q.node->GetMoveType(0), 4);
    EXPECT_EQ(q.node->GetMoveType(1), 0);
    SAnimSequence* run = q.mesh->m_AnimationSet->FindSequence("run");
    ASSERT_NE(run, nullptr);
    run->m_MoveType = 1;
    run->m_AnimatesRoot = 0;
    // Channel 0 is left alone, so the answers below can only come from channel 1: the search has
    // to pass over an inactive channel.
    q.node->GetChannel(1).m_bActive = 1;
    q.node->GetChannel(1).m_pSequence = run;
    EXPECT_EQ(q.node->GetMoveType(1), 1);
    EXPECT_EQ(q.node->GetRootMotionFlag(), 0u);
    EXPECT_EQ(q.node->GetLoopMoveOffset(), SVector3());
    q.node->m_LoopMoveOffset = SVector3(1, 2, 3);
    // The stored offset is reported once the action loops and the offsets are marked valid, so
    // both switches are set here.
    q.node->m_bActionLooping = 1;
    q.node->m_bLoopOffsetsValid = 1;
    EXPECT_EQ(q.node->GetLoopMoveOffset(), SVector3(1, 2, 3));
    // The sequence was put into the channel by hand with no reference taken, so it is taken out by
    // hand before the fixture releases the node.
    q.node->GetChannel(1).m_bActive = 0;
    q.node->GetChannel(1).m_pSequence = nullptr;
}

TEST(SkeletalBodyQueryTest, PostLoadWidensTheBoxAndAdoptsTheMeshSet)
{
    QueryNode q;
    SSkeletalInstance* loaded = new SSkeletalInstance;
    // SetAnimation is left out on purpose: the set found after PostLoad can then only have come
    // from the mesh.
    loaded->SetMesh(q.mesh);
    loaded->PostLoad();
    EXPECT_EQ(loaded->GetLocalBox().min, SVector3(-100, -100, -100));
    EXPECT_EQ(loaded->GetAnimation(), q.mesh->m_AnimationSet);
    const uint32_t bytes = loaded->GetMemBytes();
    EXPECT_GE(bytes, sizeof(SSkeletalInstance));
    // Comparing the growth, ten matrices more than before, keeps the test independent of what else
    // the node counts.
    loaded->m_SkinMatrices.resize(10);
    EXPECT_EQ(loaded->GetMemBytes(), bytes + 10 * sizeof(SMatrix4));
    loaded->Release();
}
