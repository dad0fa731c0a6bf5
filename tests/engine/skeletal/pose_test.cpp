// Pose evaluation: key sampling and its search, the bind pose, the two-layer body, transitions
// from the saved pose, and blends that never show a buffer left over from another node.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/engine/skeletal/skel_test_util.h"

namespace {

using znvtest::NameCrc;

// Builds a chunk of one track in which the key can be told from the sample: key k has x = k and a
// turn about y of 0.02 * (k + 1) radians. Even key 0 is turned a little, so it can't be mistaken
// for the identity. With onePosition the track has fewer positions than times.
SAnimMoveChunk PoseChunk(const std::vector<float>& times, bool onePosition)
{
    SAnimMoveChunk chunk;
    chunk.m_Duration = 1.0f;
    SKeyFrameTrack t;
    for (size_t k = 0; k < times.size(); ++k) {
        const float a = 0.01f * static_cast<float>(k + 1);
        t.m_Rotations.push_back(SQuaternion(0, std::sin(a), 0, std::cos(a)));
        if (!onePosition || k == 0)
            t.m_Positions.push_back(SVector3(static_cast<float>(k), 1, 2));
    }
    t.m_Times = times;
    chunk.m_Tracks.push_back(t);
    return chunk;
}

// Compares component by component, so a quaternion and its negative count as different although
// they describe the same rotation.
void ExpectQuat(const SQuaternion& a, const SQuaternion& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

void ExpectMatrix(const SMatrix4& a, const SMatrix4& b, float tol = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

TEST(PoseTest, SamplingPicksTheRightKey)
{
    // The chunk lasts 1, so the normalised time passed to the sampler and the times of the keys
    // are the same numbers in this test.
    const std::vector<float> plain{0.0f, 0.5f, 1.0f};
    const std::vector<float> close{0.0f, 0.3f, 0.30005f, 1.0f};
    struct Case {
        const std::vector<float>* times;
        float time;
        int key;  // the key shown as it stands
    } cases[] = {
        {&plain, -0.5f, 0},
        {&plain, std::numeric_limits<float>::quiet_NaN(), 0},
        {&plain, 0.0f, 0},
        {&plain, 0.5f, 1},    // exactly on a key
        {&close, 0.30002f, 2},  // a span of at most 1e-4 gives the later key
        {&plain, 1.0f, 2},
        {&plain, 7.0f, 2},    // above 1 clamps to the end
    };
    for (const Case& c : cases) {
        const SAnimMoveChunk chunk = PoseChunk(*c.times, false);
        const SKeyFrameTrack& t = chunk.m_Tracks[0];
        SQuaternion q;
        SVector3 v;
        SampleBoneTrack(chunk, 0, c.time, q, v);
        ExpectQuat(q, t.m_Rotations[c.key]);
        EXPECT_EQ(v, t.m_Positions[c.key]) << c.time;
    }
    const SAnimMoveChunk chunk = PoseChunk(plain, false);
    // Between keys: slerp and lerp.
    SQuaternion q;
    SVector3 v;
    SampleBoneTrack(chunk, 0, 0.25f, q, v);
    // 0.25 is halfway between the keys at 0 and 0.5, whose x values are 0 and 1.
    EXPECT_NEAR(v.x, 0.5f, 1e-5f);
    EXPECT_NE(q, chunk.m_Tracks[0].m_Rotations[0]);
    // A missing track samples as identity.
    SampleBoneTrack(chunk, 5, 0.3f, q, v);
    // Both outputs still hold the previous sample when the call is made, so this also shows that a
    // missing track overwrites them rather than leaving them as they were.
    EXPECT_EQ(q, SQuaternion());
    EXPECT_EQ(v, SVector3());
    // One position key holds for all times while the rotation moves.
    const SAnimMoveChunk still = PoseChunk({0.0f, 0.5f, 1.0f}, true);
    // The time lies between the second and third key, where only the rotations have entries; the
    // sampler must not use the key's index on the single position.
    SampleBoneTrack(still, 0, 0.75f, q, v);
    EXPECT_EQ(v, SVector3(0, 1, 2));
    EXPECT_NE(q, still.m_Tracks[0].m_Rotations[1]);
}

// Compares the sampler with a plain scan written out here, on 10000 random times. The seed is
// fixed, so a failure can be repeated.
TEST(PoseTest, BisectionEqualsTheLinearScan)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> gap(0.0f, 0.02f);
    std::vector<float> times{0.0f};
    for (int k = 1; k < 100; ++k)
        times.push_back(k % 9 == 0 ? times.back() : times.back() + gap(rng));  // with equal neighbours
    SAnimMoveChunk chunk = PoseChunk(times, false);
    // The time is a fraction of the duration, so the duration has to be the last key's time for
    // the samples to reach every key.
    chunk.m_Duration = times.back();
    const SKeyFrameTrack& t = chunk.m_Tracks[0];
    std::uniform_real_distribution<float> when(-0.05f, 1.05f);
    for (int n = 0; n < 10000; ++n) {
        const float time = when(rng);
        const float clamped = std::min(std::max(time, 0.0f), 1.0f);
        const float s = clamped * chunk.m_Duration;
        // Starts from the last key, which stands if no later key lies beyond s. The strict
        // comparison passes over keys of equal time, so of two equal neighbours the later one is
        // chosen.
        size_t k = times.size() - 1;
        for (size_t j = 0; j + 1 < times.size(); ++j)
            if (s < times[j + 1]) {
                k = j;
                break;
            }
        SQuaternion expectQ = t.m_Rotations[k];
        SVector3 expectV = t.m_Positions[k];
        if (k + 1 < times.size()) {
            const float span = std::fabs(times[k + 1] - times[k]);
            // A span this short would mean dividing by almost nothing or by zero, so the later key
            // is taken whole.
            const float f = span <= 0.0001f ? 1.0f : (s - times[k]) / span;
            if (f != 0.0f) {
                SQuaternion::FastSlerpNormQuat(expectQ, t.m_Rotations[k], t.m_Rotations[k + 1], f);
                expectV = t.m_Positions[k] + (t.m_Positions[k + 1] - t.m_Positions[k]) * f;
            }
        }
        SQuaternion q;
        SVector3 v;
        SampleBoneTrack(chunk, 0, time, q, v);
        // No tolerance is passed here, unlike in ExpectQuat, so the scan above repeats the
        // sampler's arithmetic. Rewriting either side into a form that is equal only on paper may
        // round differently and fail.
        ASSERT_EQ(q, expectQ) << "time " << time;
        ASSERT_EQ(v, expectV) << "time " << time;
    }
}

// A loaded node on the fixture's three-bone chain with its animation set bound.
struct PoseNode {
    // Declared first and so destroyed last, after the destructor has released the node and the
    // mesh.
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = nullptr;
    SSkelAnimation* set = nullptr;
    SSkeletalInstance* node = nullptr;
    std::vector<SQuaternion> q[3];
    std::vector<SVector3> v[3];

    PoseNode()
    {
        mesh = znvtest::MakeSkeletalMesh("posehero", nullptr);
        set = znvtest::MakeAnimationSet("poseanim");
        mesh->m_AnimationSet = set;
        mesh->m_Config = znvtest::MakeMeshConfig("posehero");
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
        node->SetAnimation(set);
        for (int k = 0; k < 3; ++k) {
            // Filled with NaN because it survives arithmetic: an entry that is read without having
            // been sampled shows up in the matrices. The fill happens once, so later evaluations
            // find the results of earlier ones in the buffers.
            q[k].assign(3, SQuaternion(NAN, NAN, NAN, NAN));
            v[k].assign(3, SVector3(NAN, NAN, NAN));
        }
    }
    ~PoseNode()
    {
        node->Release();
        mesh->Release();
    }
    // Sets the channel's fields directly, so the pose depends on the time given and not on a
    // running clock. The weight is left as it is, and the channel stays active until a test clears
    // it.
    void Play(int channel, const char* sequence, float time)
    {
        SMeshAnimChannel& c = node->m_Channels[channel];
        c.m_bActive = 1;
        c.m_pSequence = set->FindSequence(sequence);
        c.m_fTime = time;
    }
    std::vector<SMatrix4> Evaluate()
    {
        node->EvaluatePose(q[0].data(), v[0].data(), q[1].data(), v[1].data(), q[2].data(), v[2].data());
        // Returned by value, so a test can keep one pose and compare it with a later evaluation
        // that overwrites the node's own matrices.
        return node->m_FrameData[0].m_BoneMatrices;
    }
};

TEST(PoseTest, NoChannelShowsTheBindPose)
{
    PoseNode p;
    const std::vector<SMatrix4> m = p.Evaluate();
    ASSERT_EQ(m.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SMatrix4 bind;
        float det = 0.0f;
        // The mesh stores inverse bind matrices, so the expected pose is the inverse of each.
        SM4Inverse(bind, &det, p.mesh->m_InvBindMatrices[i]);
        ExpectMatrix(m[i], bind);
    }
    EXPECT_NEAR(p.node->m_BoneBox.min.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.node->m_BoneBox.max.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.node->m_BoneBox.max.z, 3.0f, 1e-4f);
}

TEST(PoseTest, TwoLayersSplitTheBodyByBoneValue)
{
    PoseNode p;
    // Bone 0 lower body; bone 1 upper at value 0 (channel 1); bone 2 upper at value 1 (channel 0).
    p.mesh->m_Config->m_BoneProperties = {SBoneProperty{0, 0.0f, 1.0f}, SBoneProperty{1, 0.0f, 1.0f},
                                          SBoneProperty{1, 1.0f, 1.0f}};
    // Each channel is evaluated alone first, then both together, and the result is compared bone
    // by bone. The name lower stands for channel 0 alone, not for the lower body: bone 2 belongs
    // to the upper body and still has to match it.
    p.Play(0, "idle", 0.0f);
    const std::vector<SMatrix4> lower = p.Evaluate();
    p.node->m_Channels[0].m_bActive = 0;
    p.Play(1, "run", 1.0f);
    const std::vector<SMatrix4> upper = p.Evaluate();
    p.Play(0, "idle", 0.0f);
    const std::vector<SMatrix4> both = p.Evaluate();
    ExpectMatrix(both[0], lower[0]);
    ExpectMatrix(both[1], upper[1]);
    ExpectMatrix(both[2], lower[2]);
}

TEST(PoseTest, TransitionRunsFromTheSavedPose)
{
    PoseNode p;
    p.Play(0, "run", 1.0f);
    const std::vector<SMatrix4> saved = p.Evaluate();
    p.node->m_Channels[0].m_pSequence = p.set->FindSequence("idle");
    p.node->m_Channels[0].m_fTime = 0.0f;
    const std::vector<SMatrix4> current = p.Evaluate();
    p.node->m_SavedPose.assign(3, SPoseTransHelp());
    // The saved pose is indexed by the mesh's bones and the chunk by its tracks, so the map has to
    // translate between them. Sampling "run" at 1 again gives the pose that was evaluated into
    // saved.
    const uint16_t* map = p.node->GetBoneMap();
    for (int i = 0; i < 3; ++i)
        SampleBoneTrack(p.set->FindSequence("run")->m_Chunk, map[i], 1.0f, p.node->m_SavedPose[i].m_Rotation,
                        p.node->m_SavedPose[i].m_Position);
    // Set only after current was evaluated, so that current holds the idle pose without a
    // transition.
    p.node->m_pTransitionSequence = p.set->FindSequence("run");
    // Per kind, which bones show the saved pose at weight 0 (the fixture's bone 1 is lower body,
    // bones 0 and 2 upper; the root counts by the member's own rule).
    struct Case {
        int kind;
        bool savedAtStart[3];
    } cases[] = {
        {2, {true, true, true}},
        {0, {false, false, true}},
        {1, {true, true, false}},
    };
    for (const Case& c : cases) {
        p.node->m_nTransitionKind = c.kind;
        // Started again for each case, because the case before left the weight at 1. At 0 the
        // chosen bones show the saved pose; writing 1 straight into the value then stands for the
        // finished transition, where every bone shows the current pose.
        p.node->m_TransitionWeight.Start(0.0f, 1.0f, 1.0);
        const std::vector<SMatrix4> start = p.Evaluate();
        p.node->m_TransitionWeight.m_Value = 1.0f;
        const std::vector<SMatrix4> end = p.Evaluate();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " bone " << i);
            ExpectMatrix(start[i], c.savedAtStart[i] ? saved[i] : current[i]);
            ExpectMatrix(end[i], current[i]);
        }
    }
}

TEST(PoseTest, UnsampledBuffersShowTheBindPoseNotOldData)
{
    PoseNode p;
    p.Play(0, "idle", 0.5f);
    // Channel 1 plays a sequence the node's set does not have; channel 2 fades at weight 0.
    SAnimSequence* foreign = new SAnimSequence;
    foreign->SetName("foreign");
    p.node->m_Channels[1].m_bActive = 1;
    p.node->m_Channels[1].m_pSequence = foreign;
    p.Play(2, "run", 0.5f);
    // Has to follow Play, which doesn't touch the weight.
    p.node->m_Channels[2].m_fWeight = 0.0f;
    for (uint8_t turning : {uint8_t(0), uint8_t(SSkeletalInstance::FLAG2_TURNING)}) {
        p.node->m_Flags2 = turning;
        for (int k = 0; k < 3; ++k) {
            // Filled again for each pass, since the first leaves ordinary numbers behind that
            // would hide an unsampled read in the second.
            p.q[k].assign(3, SQuaternion(NAN, NAN, NAN, NAN));
            p.v[k].assign(3, SVector3(NAN, NAN, NAN));
        }
        const std::vector<SMatrix4> m = p.Evaluate();
        for (const SMatrix4& b : m)
            for (float f : b.m)
                EXPECT_FALSE(std::isnan(f));
    }
    // The node must let go of the foreign sequence before it is released, since the node itself
    // lives on until p is destroyed.
    p.node->m_Channels[1].m_bActive = 0;
    p.node->m_Channels[1].m_pSequence = nullptr;
    foreign->Release();
}

}  // namespace
