// What a character carries: pending attach requests and their flush, attached effects and their
// handles, the placement of a bone-carried object, the times carried nodes get, riding, and the
// seeks and scale changes of the playing action.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/effect/effect.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/node_triggers.h"
#include "tests/engine/skeletal/skel_test_util.h"

namespace {

using znvtest::NameCrc;

// A loaded character: the fixture's mesh, configuration and animation set, plus a group "hand"
// with two static-mesh objects, a group "Effect" with five effects, an "AttachedTo" point and an
// action group "Ride".
struct AttachCharacter {
    SSkeletalMesh* mesh = nullptr;
    SSkelAnimation* set = nullptr;
    SSkeletalMeshCFG* cfg = nullptr;
    SSkeletalInstance* node = nullptr;

    explicit AttachCharacter(const char* name)
    {
        mesh = znvtest::MakeSkeletalMesh(name, nullptr);
        set = znvtest::MakeAnimationSet((std::string(name) + "anim").c_str());
        // Two holders need two references: one goes with the mesh's pointer, the other is released
        // by the destructor.
        set->AddRef();
        mesh->m_AnimationSet = set;
        cfg = znvtest::MakeMeshConfig(name);
        cfg->m_AttachedDescs.erase(NameCrc("OwnerStatic"));
        SMeshAttachedDesc hand;
        hand.m_Name = "hand";
        // The swords share one placement and differ only in name, so a test can tell which of two
        // requests was carried out.
        for (const char* sword : {"swordA", "swordB"}) {
            SSkelMeshAttachedInfo info;
            info.m_Name = sword;
            info.m_ClassName = "SStaticMesh";
            info.m_ResourceName = sword;
            info.m_BoneName = "Bip01 Head";
            info.m_EulerAngles = SVector3(0, 0, 90);  // a quarter turn about Y
            info.m_Offset = SVector3(1, 2, 3);
            info.m_Scale = SVector3(1, 2, 3);
            // Multiplies the scale per axis: (1, 2, 3) times 2 gives (2, 4, 6), the numbers the
            // placement test expects.
            info.m_UniformScale = 2.0f;
            hand.m_Infos[NameCrc(sword)] = info;
        }
        // Carries a class that AttachByName refuses, for the test of the warning.
        SSkelMeshAttachedInfo lamp;
        lamp.m_Name = "lamp";
        lamp.m_ClassName = "SLight";
        hand.m_Infos[NameCrc("lamp")] = lamp;
        cfg->m_AttachedDescs[NameCrc("hand")] = hand;
        SMeshAttachedDesc effects;
        effects.m_Name = "Effect";
        // Five is more than the three effects one update creates, so a full flush takes two
        // updates: three, then two.
        for (int i = 0; i < 5; ++i) {
            SSkelMeshAttachedInfo info;
            info.m_Name = "fx" + std::to_string(i);
            info.m_ClassName = "SEffect";
            info.m_ResourceName = info.m_Name;
            info.m_BoneName = "Bip01 Spine";
            effects.m_Infos[NameCrc(info.m_Name.c_str())] = info;
        }
        cfg->m_AttachedDescs[NameCrc("Effect")] = effects;
        SMeshAttachedDesc seats;
        seats.m_Name = "AttachedTo";
        // Names a bone but no class or resource, because nothing is created here; it is only the
        // place where a rider is hung by AttachSelfTo.
        SSkelMeshAttachedInfo saddle;
        saddle.m_Name = "saddle";
        saddle.m_BoneName = "Bip01 Spine";
        seats.m_Infos[NameCrc("saddle")] = saddle;
        cfg->m_AttachedDescs[NameCrc("AttachedTo")] = seats;
        SSequenceGroupDesc ride;
        ride.m_Name = "Ride";
        // Gives "stand" another sequence than it has by default: "run" while riding, "idle"
        // otherwise. The riding test recognises the switched group by that.
        ride.m_Sequences[NameCrc("stand")] = SSequenceInfo{"run", "1", 0};
        cfg->m_SequenceGroups[NameCrc("Ride")] = ride;
        // A control point of "idle" at frame 20 that loops back to frame 5.
        SActionControlTrigger* point = new SActionControlTrigger;
        point->m_Name = "loop";
        point->m_TriggerFrame = 20.0f;
        point->m_LoopStart = 5.0f;
        point->m_TurnA = SVector3(1, 0, 0);
        point->m_TurnB = SVector3(0, 0, 2);
        // Goes in behind the fixture's own triggers. Index 0 therefore stays the "step" trigger
        // and the last index is this point, and the tests fetch both by position.
        cfg->m_TriggerDescs[NameCrc("idle")].m_Triggers.push_back(point);
        // Handed over without an AddRef, unlike the animation set, so the destructor has no
        // release for the configuration.
        mesh->m_Config = cfg;
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
        node->SetAnimation(set);
        node->GoOn(1);  // steps by the test's time
    }
    // Gives up only the character's own references. A node that someone else still holds outlives
    // this object, which the dropped ride request depends on.
    ~AttachCharacter()
    {
        node->Release();
        mesh->Release();
        set->Release();
    }
    SActionControlTrigger* ControlPoint()
    {
        uint32_t count = 0;
        SMeshAnimTrigger** triggers = cfg->FindTriggers("idle", &count);
        // The cast is unchecked and holds only while the control point is the last trigger of
        // "idle"; a trigger pushed after it would be taken for one.
        return static_cast<SActionControlTrigger*>(triggers[count - 1]);
    }
    // Takes an action name, not a sequence name: "stand" starts the sequence "idle". Only the rate
    // varies between tests; the other arguments stay fixed.
    void Play(const char* action, float rate = 1.0f)
    {
        node->PlayAction(action, 0, 1, 2, 1.0f, rate, 0, 0.2f, 0, SQuaternion());
    }
    // Answers 0 both for a group that is absent and for one that is empty. A test that must tell
    // them apart has to look at m_AttachedGroups itself.
    size_t GroupSize(const char* group)
    {
        auto it = node->m_AttachedGroups.find(NameCrc(group));
        return it == node->m_AttachedGroups.end() ? 0 : it->second.size();
    }
};

// A scene node that remembers the time of its last update.
class AttachTimedNode : public SSceneNode {
public:
    void Update(float dt) override
    {
        m_fLast = dt;
        SSceneNode::Update(dt);
    }
    // Starts below zero so that a node never updated differs from one updated with a time of 0, as
    // under a paused carrier.
    float m_fLast = -1.0f;
};

// Passes the time straight to SSceneNode::Update and leaves out SEffect::Update, so the node
// counts as an effect by class but runs no effect code of its own when updated.
class AttachTimedEffect : public SEffect {
public:
    void Update(float dt) override
    {
        m_fLast = dt;
        SSceneNode::Update(dt);
    }
    float m_fLast = -1.0f;
};

// The effect side of the tests, answering in the effect library's place through the started
// facade's table: the listed effects count as hit effects or as finished.
class AttachFakeEffects : public SLeastSkelEffects {
public:
    // The facade member registers this object, and the check proves that SSkelEffects() now leads
    // here. Without it a test could pass on the answers of some other implementation.
    AttachFakeEffects() : m_Facade(this) { EXPECT_EQ(&SSkelEffects(), this); }
    bool IsHitEffect(SSceneNode* node) override
    {
        for (SSceneNode* n : hits)
            if (n == node)
                return true;
        return false;
    }
    bool IsFinished(SSceneNode* node) override
    {
        for (SSceneNode* n : finished)
            if (n == node)
                return true;
        return false;
    }
    // Plain pointers without references: they are compared, not followed, so an entry may stay
    // listed after its node is gone.
    std::vector<SSceneNode*> hits;
    std::vector<SSceneNode*> finished;

private:
    // Declared last and so destroyed first, which ends the registration while the two lists still
    // exist.
    skeltest::StartedFacade m_Facade;
};

// Uses an absolute tolerance for each element and goes on after a mismatch, so one run shows which
// elements are off.
void AttachExpectMatrixNear(const SMatrix4& a, const SMatrix4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Pending requests are kept one to a group, so asking for swordB drops swordA before either has
// been created.
TEST(AttachmentTest, LaterRequestForAGroupReplacesThePendingOne)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachhero");
    // An unloaded configuration keeps requests pending, so both calls meet in the waiting list
    // instead of attaching at once.
    c.cfg->SetLoaded(false);
    c.node->AddAutoAttach("hand", "swordA");
    c.node->AddAutoAttach("hand", "swordB");
    ASSERT_EQ(c.node->GetAutoAttached().size(), 1u);
    c.node->Update(0.1f);
    EXPECT_EQ(c.GroupSize("hand"), 0u);  // still waiting for the configuration

    c.cfg->SetLoaded(true);
    c.node->Update(0.1f);
    EXPECT_EQ(c.node->FindAttached("hand", "swordA"), nullptr);
    SSkelAttached* b = c.node->FindAttached("hand", "swordB");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->m_pNode->IsKindOf(SCRuntime::FromName("SStaticMeshInstance")));
    EXPECT_TRUE(c.node->GetAutoAttached().empty());
    // Attaching what is there already creates nothing.
    EXPECT_EQ(c.node->AttachByName("hand", "swordB"), 1);
    // Compares record pointers, since a second record under the same key would also be found by
    // name.
    EXPECT_EQ(c.node->FindAttached("hand", "swordB"), b);

    // A detach of a group that is only pending cancels it and leaves attached objects alone.
    c.node->AddAutoAttach("hand", "swordA");
    // A null object name addresses the whole group. As swordA is still pending here, only that
    // request goes and the attached swordB stays.
    c.node->RemoveAutoAttach("hand", nullptr);
    EXPECT_TRUE(c.node->GetAutoAttached().empty());
    EXPECT_EQ(c.node->FindAttached("hand", "swordB"), b);
}

TEST(AttachmentTest, EffectsAreCreatedThreeAFrameAndStopByTheirHandle)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachfx");
    std::vector<uint32_t> handles;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "fx" + std::to_string(i);
        handles.push_back(c.node->AddAutoAttachedEffect(name.c_str(), 7));
        // The handle is the CRC of the effect's name and not a counter, so it is known before the
        // effect exists and the same name yields the same handle again.
        EXPECT_EQ(handles.back(), NameCrc(name.c_str()));
    }
    // A missing name gives the handle 0xFFFFFFFF, the value that also stands for a failed attach.
    EXPECT_EQ(c.node->AddAutoAttachedEffect(nullptr, 0), 0xFFFFFFFFu);
    // A stop while pending drops the request.
    c.node->RemoveAttachedEffect(handles[4]);
    EXPECT_EQ(c.node->GetAutoAttachedEffects().size(), 4u);
    // Asked for again to bring the list back to five, so that the two updates below must split it
    // into three and two.
    c.node->AddAutoAttachedEffect("fx4", 7);

    c.node->Update(0.1f);
    EXPECT_EQ(c.GroupSize("Effect"), 3u);
    c.node->Update(0.1f);
    EXPECT_EQ(c.GroupSize("Effect"), 5u);
    EXPECT_TRUE(c.node->GetAutoAttachedEffects().empty());

    // A stop of a created effect releases it.
    c.node->RemoveAttachedEffect(handles[1]);
    EXPECT_EQ(c.GroupSize("Effect"), 4u);
    EXPECT_EQ(c.node->FindAttached("Effect", "fx1"), nullptr);
}

TEST(AttachmentTest, FinishedEffectLeavesItsGroupInTheSameFrame)
{
    skeltest::ScopedCache cache;
    // Declared before the character and therefore destroyed after it, so the fake still answers
    // while the character is torn down.
    AttachFakeEffects effects;
    AttachCharacter c("attachdone");
    // Creates the effect at once, with no update in between, so its record can be fetched on the
    // next line.
    ASSERT_NE(c.node->AttachEffect("fx0", 0), 0xFFFFFFFFu);
    SSkelAttached* record = c.node->FindAttached("Effect", "fx0");
    ASSERT_NE(record, nullptr);
    effects.finished.push_back(record->m_pNode);
    c.node->Update(0.1f);
    EXPECT_EQ(c.node->FindAttached("Effect", "fx0"), nullptr);
    // Counts the key directly because GroupSize would give 0 for an erased group too.
    EXPECT_EQ(c.node->m_AttachedGroups.count(NameCrc("Effect")), 1u);  // the group key stays
}

TEST(AttachmentTest, BoneCarriedObjectIsPlacedAtLocalTimesBoneTimesMeshWorld)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachplace");
    c.node->SetPosition(SVector3(10, 0, 5));
    c.node->SetRotation(SQuaternion::FromAngleAxis(0.5f, SVector3(0, 1, 0)));
    c.node->NotifyTransformChanged();
    c.Play("stand");
    ASSERT_EQ(c.node->AttachByName("hand", "swordA"), 1);
    // Poses the bones and places the object. The bone matrix is read only afterwards, so the
    // expected value rests on the same pose.
    c.node->Update(0.2f);
    SSkelAttached* a = c.node->FindAttached("hand", "swordA");
    ASSERT_NE(a, nullptr);
    const SMatrix4* bone = c.node->GetBoneMatrix(c.node->FindBoneIndex("Bip01 Head"));
    ASSERT_NE(bone, nullptr);

    // L: a quarter turn about Y, then the scale (1, 2, 3) x 2 in the bone's axes, then the offset.
    SMatrix4 r;
    SQuaternion::FromAngleAxis(SMath::HALF_PI, SVector3(0, 1, 0)).ToRotationMatrix(r);
    SMatrix4 k;
    k.MakeScale(SVector3(2, 4, 6));
    SMatrix4 l = r * k;
    // Set after the product, so the offset is not turned or scaled by the object's own values and
    // stays (1, 2, 3) in bone space.
    l.SetTranslation(SVector3(1, 2, 3));
    // Matrices apply from left to right here: local placement first, then the bone, then the
    // mesh's world. Another order would turn or move the offset in the wrong space.
    const SMatrix4 expected = l * *bone * *c.node->GetMeshWorldMatrix();
    AttachExpectMatrixNear(a->m_PlaceMatrix, expected, 1e-4f);
    a->m_pNode->NotifyTransformChanged();
    AttachExpectMatrixNear(a->m_pNode->GetWorldMatrix(), expected, 1e-4f);
}

TEST(AttachmentTest, CarriedNodesRunAtTheActionRateAndHitEffectsInRealTime)
{
    skeltest::ScopedCache cache;
    AttachFakeEffects effects;
    AttachCharacter c("attachrate");
    // Half rate makes the two kinds of node differ: a frame of 0.2 reaches the follower as 0.1 and
    // the hit effect as 0.2.
    c.Play("stand", 0.5f);
    AttachTimedNode* follower = new AttachTimedNode;
    AttachTimedEffect* hit = new AttachTimedEffect;
    // Listed before it is attached, so the character gets the same answer about it from the first
    // update on.
    effects.hits.push_back(hit);
    c.node->AttachNode(follower, "Bip01 Head", SQuaternion(), SVector3(), SVector3(1, 1, 1), nullptr, 1, 0, nullptr, 0);
    c.node->AttachNode(hit, "Bip01 Head", SQuaternion(), SVector3(), SVector3(1, 1, 1), nullptr, 1, 0, nullptr, 0);
    follower->GoOn(1);
    hit->GoOn(1);
    c.node->Update(0.2f);
    EXPECT_FLOAT_EQ(follower->m_fLast, 0.1f);
    EXPECT_FLOAT_EQ(hit->m_fLast, 0.2f);

    // With no action playing both get the frame time; a paused carrier passes 0.
    c.node->Stop(-1, 0);
    c.node->Update(0.2f);
    EXPECT_FLOAT_EQ(follower->m_fLast, 0.2f);
    c.node->Pause(100.0f);
    c.node->Update(0.2f);
    EXPECT_FLOAT_EQ(follower->m_fLast, 0.0f);
    EXPECT_FLOAT_EQ(hit->m_fLast, 0.0f);

    c.node->DetachNode(follower);
    c.node->DetachNode(hit);
    EXPECT_EQ(follower->GetAttachedTo(), nullptr);
    EXPECT_TRUE(c.node->GetAttachedNodes().empty());
    // Attaching did not take over the reference from new, so the test gives it back itself once
    // the node is detached.
    follower->Release();
    hit->Release();
}

TEST(AttachmentTest, EarlyRideStartsAtTheFirstReadyUpdateAndDetachKeepsOnlyTheYaw)
{
    skeltest::ScopedCache cache;
    AttachCharacter mount("attachmount");
    AttachCharacter rider("attachrider");
    rider.Play("stand");
    // Holds the ride back: with the rider's configuration not loaded, AttachSelfTo only stores a
    // request and leaves the rider without a parent.
    rider.cfg->SetLoaded(false);
    rider.node->AttachSelfTo(mount.node, "saddle");
    ASSERT_EQ(rider.node->GetDelayAttachSelf().size(), 1u);
    EXPECT_EQ(rider.node->GetAttachedTo(), nullptr);

    rider.cfg->SetLoaded(true);
    // Carries out the stored request in one update: the rider is hung on the mount, the "Ride"
    // group becomes active and its "stand" is played.
    rider.node->Update(0.1f);
    EXPECT_TRUE(rider.node->GetDelayAttachSelf().empty());
    EXPECT_EQ(rider.node->GetAttachedTo(), mount.node);
    EXPECT_EQ(rider.node->m_ActiveActionGroup, "Ride");
    EXPECT_TRUE(rider.node->GetFlags() & SSkeletalInstance::FLAG_SYNC_WITH_PARENT);
    ASSERT_EQ(mount.node->GetAttachedNodes().count(rider.node), 1u);
    EXPECT_EQ(mount.node->GetAttachedNodes().at(rider.node).m_bRide, 1);
    ASSERT_NE(rider.node->m_Channels[0].m_pSequence, nullptr);
    EXPECT_STREQ(rider.node->m_Channels[0].m_pSequence->GetName(), "run");  // the ride group's "stand"

    const float yaw = 0.6f;
    // Pitch 0.3 and roll 0.2 are there to be lost. After the detach the rider must keep the yaw of
    // 0.6 and stand upright, with both others near 0.
    mount.node->SetRotation(SQuaternion::FromYawPitchRoll(yaw, 0.3f, 0.2f, false));
    mount.node->DetachNode(rider.node);
    EXPECT_EQ(rider.node->GetAttachedTo(), nullptr);
    EXPECT_EQ(rider.node->m_ActiveActionGroup, "default");
    EXPECT_FALSE(rider.node->GetFlags() & SSkeletalInstance::FLAG_SYNC_WITH_PARENT);
    float y, p, r;
    rider.node->GetRotation().ToRotationYawPitchRoll(y, p, r);
    EXPECT_NEAR(y, yaw, 1e-3f);
    EXPECT_NEAR(p, 0.0f, 1e-3f);
    EXPECT_NEAR(r, 0.0f, 1e-3f);
}

TEST(AttachmentTest, RideRequestIsDroppedWhenNobodyElseHoldsTheMount)
{
    skeltest::ScopedCache cache;
    AttachCharacter rider("attachlone");
    AttachCharacter* mount = new AttachCharacter("attachgone");
    rider.cfg->SetLoaded(false);
    rider.node->AttachSelfTo(mount->node, "saddle");
    // Taken without an AddRef on purpose, because one more reference would spoil the count of 1
    // checked below.
    SSceneNode* held = mount->node;
    delete mount;  // only the request holds the mount now
    EXPECT_EQ(held->GetRef(), 1);
    rider.cfg->SetLoaded(true);
    // Finds the request as the mount's only holder and drops it instead of riding. That gives up
    // the last reference, so the held pointer must not be used from here on.
    rider.node->Update(0.1f);
    EXPECT_TRUE(rider.node->GetDelayAttachSelf().empty());
    EXPECT_EQ(rider.node->GetAttachedTo(), nullptr);
}

TEST(AttachmentTest, SeekOnlyMovesForwardAndFiresTheTriggersBetweenOnce)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachseek");
    uint32_t count = 0;
    STestMeshAnimTrigger* step = static_cast<STestMeshAnimTrigger*>(c.cfg->FindTriggers("idle", &count)[0]);
    // Has to be set before Play, which wakes the trigger as the action starts; a sleeping trigger
    // would not fire when the seek passes it.
    step->m_AutoWake = 1;
    c.Play("stand");
    SMeshAnimChannel& ch = c.node->m_Channels[0];
    ASSERT_TRUE(ch.m_bActive);
    ASSERT_TRUE(step->IsActiveFor(c.node));

    // Frame 10 at 20 a second is frame 15 of the 30 a second sequence: past the trigger at 10.
    c.node->SeekActionByFrame("stand", 10, 0, 0);
    // Seek frames count 20 a second, so frame 10 is 10 / 20 = 0.5 seconds, which is 0.5 x 30 =
    // frame 15 of the sequence.
    EXPECT_NEAR(ch.m_fTime, 0.5f, 1e-6f);
    // Both times move together, so the next update does not start from before the trigger and
    // cross it a second time.
    EXPECT_EQ(ch.m_fPrevTime, ch.m_fTime);
    EXPECT_EQ(step->m_nFired, 1);

    // Frame 4 is 4 / 20 = 0.2 seconds, behind the 0.5 already reached.
    c.node->SeekActionByFrame("stand", 4, 0, 0);  // behind: nothing
    EXPECT_NEAR(ch.m_fTime, 0.5f, 1e-6f);
    // At 18 / 20 = 0.9 seconds this would be a move forward, so only the action name can be what
    // stops it.
    c.node->SeekActionByFrame("walk", 18, 0, 0);  // not playing: nothing
    EXPECT_NEAR(ch.m_fTime, 0.5f, 1e-6f);
    EXPECT_EQ(step->m_nFired, 1);
}

TEST(AttachmentTest, ChangeScaleReachesItsTargetSlowestAtBothEnds)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachscale");
    c.node->ChangeScale(2.0f, 1.0f);
    std::vector<float> steps;
    float before = c.node->m_fScale;
    for (int i = 0; i < 10; ++i) {
        c.node->Update(0.1f);
        // Keeps the growth of each tenth of a second, not the scale itself, since the shape of the
        // curve shows in the differences.
        steps.push_back(c.node->m_fScale - before);
        before = c.node->m_fScale;
    }
    EXPECT_NEAR(c.node->m_fScale, 2.0f, 1e-4f);
    // An even change would make all steps alike and fail here; the first step must be smaller than
    // the fifth and the last smaller than the sixth.
    EXPECT_LT(steps.front(), steps[4]);
    EXPECT_LT(steps.back(), steps[5]);
    // Too small a change does nothing; no time sets the scale at once.
    c.node->ChangeScale(2.000001f, 1.0f);
    EXPECT_FALSE(c.node->m_ScaleInterp.m_bActive);
    c.node->ChangeScale(3.0f, 0.0f);
    // Checked without an update in between, as a time of 0 must not wait for the next frame.
    EXPECT_EQ(c.node->m_fScale, 3.0f);
}

TEST(AttachmentTest, UnsupportedClassIsRefusedAndHiddenGroupsStayHidden)
{
    skeltest::ScopedCache cache;
    // Stands before the character so that it already listens when the warnings are written.
    skeltest::LogCapture log;
    AttachCharacter c("attachlamp");
    EXPECT_EQ(c.node->AttachByName("hand", "lamp"), 0);
    EXPECT_TRUE(log.Has("Warning Create Attach Failed Not Support SLight"));
    EXPECT_EQ(c.node->AttachByName(nullptr, "lamp"), 0);
    EXPECT_TRUE(log.Has("Warning: Attached Obj Failed, GroupName Or AttachedName Is NULL "));

    ASSERT_EQ(c.node->AttachByName("hand", "swordA"), 1);
    c.node->SetGroupVisible("hand", 0);
    EXPECT_EQ(c.node->FindAttached("hand", "swordA")->m_bVisible, 0);
    // Attached after its group was hidden. It must start invisible, so the setting has to be kept
    // for the group and not only on the objects present at the time.
    ASSERT_EQ(c.node->AttachByName("hand", "swordB"), 1);
    EXPECT_EQ(c.node->FindAttached("hand", "swordB")->m_bVisible, 0);
    // Removing the group's objects leaves nothing behind.
    EXPECT_EQ(c.node->RemoveAttached("hand", nullptr), 0);
    EXPECT_EQ(c.GroupSize("hand"), 0u);
}

TEST(AttachmentTest, NodeHungOnAMissingBoneSitsAtTheNodeWithTheMeshScale)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachorigin");
    c.mesh->m_Scale = SVector3(2, 2, 2);
    c.node->SetPosition(SVector3(5, 6, 7));
    c.node->NotifyTransformChanged();
    SMatrix4 m;
    // With no bone to follow, the node's own place counts. The mesh scale of 2 shows in the matrix
    // row but does not stretch the offset: x is 5 + 1 = 6, not 5 + 2 = 7.
    c.node->GetAttachMatrix("no such bone", SQuaternion(), SVector3(1, 0, 0), SVector3(1, 1, 1), m);
    EXPECT_NEAR(m.GetTranslation().x, 6.0f, 1e-5f);  // the offset in node space
    EXPECT_NEAR(m.GetTranslation().y, 6.0f, 1e-5f);
    EXPECT_NEAR(m.GetRow3(0).x, 2.0f, 1e-5f);

    // Hanging the same node twice on an instance of scale 2 doubles the stored scale the second time.
    c.node->m_fScale = 2.0f;
    AttachTimedNode* prop = new AttachTimedNode;
    c.node->AttachNode(prop, "Bip01", SQuaternion(), SVector3(), SVector3(1, 1, 1), nullptr, 1, 0, nullptr, 0);
    EXPECT_EQ(c.node->GetAttachedNodes().at(prop).m_Scale.x, 1.0f);
    c.node->AttachNode(prop, "Bip01", SQuaternion(), SVector3(), SVector3(1, 1, 1), nullptr, 1, 0, nullptr, 0);
    EXPECT_EQ(c.node->GetAttachedNodes().at(prop).m_Scale.x, 2.0f);
    c.node->DetachNode(prop);
    prop->Release();
}

// A stopped action's triggers go to sleep on the character, whichever way it is stopped; stopped
// with the channel still holding the sequence, they stayed awake for the next action to fire.
TEST(AttachmentTest, StoppingAnActionPutsItsTriggersToSleep)
{
    // Index -1 stops all channels and 0 just the first. Both ways must clear the channel and put
    // the trigger to sleep.
    for (int index : {-1, 0}) {
        // Created anew in each pass, so the second character does not meet resources of the first.
        skeltest::ScopedCache cache;
        AttachCharacter c(index < 0 ? "attachstopall" : "attachstopone");
        uint32_t count = 0;
        STestMeshAnimTrigger* step = static_cast<STestMeshAnimTrigger*>(c.cfg->FindTriggers("idle", &count)[0]);
        step->m_AutoWake = 1;
        c.Play("stand");
        ASSERT_TRUE(c.node->m_Channels[0].m_bActive) << index;
        ASSERT_TRUE(step->IsActiveFor(c.node)) << index;
        c.node->Stop(index, 0);
        EXPECT_FALSE(c.node->m_Channels[0].m_bActive) << index;
        EXPECT_FALSE(step->IsActiveFor(c.node)) << index;
    }
}

TEST(AttachmentTest, ControlPointLoopStartsAndEndsAtItsRestartPoint)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachloop");
    c.set->FindSequence("idle")->m_IsOffsetTranslation = 0;
    SActionControlTrigger* point = c.ControlPoint();
    c.Play("stand");
    c.node->StartNodeActionLooping("stand", 0, SVector3(), 0);
    EXPECT_TRUE(point->IsActiveFor(c.node));
    EXPECT_EQ(c.node->m_bActionLooping, 1u);
    EXPECT_EQ(c.node->m_LoopSequence, "idle");
    // Both limits come from the control point: the start is its m_LoopStart of 5, the restart its
    // trigger frame of 20.
    EXPECT_EQ(c.node->m_fLoopStart, 5.0f);
    EXPECT_EQ(c.node->m_fLoopRestart, 20.0f);
    EXPECT_EQ(c.node->GetLoopMoveOffset().x, 1.0f);

    c.node->EndNodeActionLooping("stand", 0, 1);
    EXPECT_EQ(c.node->m_bActionLooping, 0u);
    EXPECT_FALSE(point->IsActiveFor(c.node));
    // Ending the loop puts the channel on the restart frame: 20 / 30 of a second, about 0.667.
    EXPECT_NEAR(c.node->m_Channels[0].m_fTime, 20.0f / 30.0f, 1e-6f);
    EXPECT_EQ(c.node->GetLoopMoveOffset().x, 0.0f);
}

TEST(AttachmentTest, LoopAskedBeforeTheSetLoadsStartsWithTheWaitingPlay)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachwait");
    // Makes Play wait in the list of delayed actions, since the set that holds its sequence is not
    // ready.
    c.set->SetLoaded(false);
    c.Play("stand");
    ASSERT_EQ(c.node->GetDelayActions().size(), 1u);
    c.node->StartNodeActionLooping("stand", 0, SVector3(), 0);
    // The loop is only marked on the waiting play, as its m_bLoop of 1 shows below. The looping
    // state itself starts once that play has begun.
    EXPECT_EQ(c.node->m_bActionLooping, 0u);
    // A loop switch for another action than the waiting one changes nothing.
    c.node->EnableActionLoop("walk", 0);
    EXPECT_EQ(c.node->GetDelayActions()[0].m_bLoop, 1u);

    c.set->SetLoaded(true);
    c.node->Update(0.05f);
    EXPECT_TRUE(c.node->GetDelayActions().empty());
    EXPECT_EQ(c.node->m_bActionLooping, 1u);
    EXPECT_TRUE(c.ControlPoint()->IsActiveFor(c.node));
}

TEST(AttachmentTest, WakeNeverActivatesControlPointsButSleepDeactivatesThem)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachwake");
    SActionControlTrigger* point = c.ControlPoint();
    c.Play("stand");
    // A null action name puts no limit on the action, so the point stays asleep because of its
    // kind and not because of a name that fails to match.
    c.node->WakeUpTrigger("loop", nullptr);
    EXPECT_FALSE(point->IsActiveFor(c.node));
    // Activated directly, because waking by name cannot do it and the sleep below needs something
    // to switch off.
    point->ActivateFor(c.node);
    c.node->SleepTrigger("loop", "stand");
    EXPECT_FALSE(point->IsActiveFor(c.node));

    uint32_t count = 0;
    SMeshAnimTrigger* step = c.cfg->FindTriggers("idle", &count)[0];
    c.node->SleepTrigger("step", "idle");  // by sequence name
    EXPECT_FALSE(step->IsActiveFor(c.node));
    c.node->WakeUpTrigger("step", "idle");  // waking compares the action name only
    EXPECT_FALSE(step->IsActiveFor(c.node));
    c.node->WakeUpTrigger("step", "stand");
    EXPECT_TRUE(step->IsActiveFor(c.node));
}

TEST(AttachmentTest, ControlSeekOfOneChannelTakesTheOtherChannelsTimeOnTheSameSequence)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachsync");
    c.Play("stand");
    SMeshAnimChannel& c0 = c.node->m_Channels[0];
    SMeshAnimChannel& c1 = c.node->m_Channels[1];
    // Copies the whole channel, so both run the same sequence and differ only in the time set
    // next.
    c1 = c0;
    c1.m_fTime = 0.1f;
    c.node->SeekControlAction("stand", 0, 1, SVector3(), 0, 1, 0);
    // Compared exactly: the time is taken over from the other channel and not worked out from a
    // frame, which could bring rounding.
    EXPECT_EQ(c0.m_fTime, 0.1f);
    EXPECT_EQ(c.node->m_bLoopOffsetsValid, 0u);
}

}  // namespace

TEST(AttachmentTest, SocketsAndTheBodyBoxAnswerTheSceneMoves)
{
    skeltest::ScopedCache cache;
    AttachCharacter c("attachsocket");
    c.Play("stand");
    c.node->SetPosition(SVector3(100, 0, 0));
    c.node->NotifyTransformChanged();
    c.node->Update(0.1f);

    // An attach point of the "Effect" group is searched with flag 2 only.
    SVector3 found;
    ASSERT_TRUE(c.node->FindSocket("fx0", 2, &found));
    SMatrix4 m;
    c.node->GetAttachMatrix("Bip01 Spine", SQuaternion(), SVector3(), SVector3(1, 1, 1), m);
    // The "fx0" point has no offset of its own, so its socket has to lie exactly where its bone
    // does.
    EXPECT_NEAR(found.x, m.GetTranslation().x, 1e-3f);
    EXPECT_NEAR(found.y, m.GetTranslation().y, 1e-3f);
    // The flags 1, 4 and 8 together leave out just the 2 that opens this group, so the name exists
    // but must not be found.
    EXPECT_FALSE(c.node->FindSocket("fx0", 1 | 4 | 8, &found));
    EXPECT_FALSE(c.node->FindSocket("none", 15, &found));
    EXPECT_FALSE(c.node->FindSocket(nullptr, 15, &found));

    // The bone box the pose keeps in node space is answered in the world.
    SBox body;
    ASSERT_TRUE(c.node->GetBodyBox(&body));
    const SBox local = c.node->GetLocalBox();
    ASSERT_TRUE(local.IsFinite());
    // The character is moved by 100 along x and not turned, so x shifts by that much and y stays
    // as it was in node space.
    EXPECT_NEAR(body.min.x, local.min.x + 100.0f, 1e-3f);
    EXPECT_NEAR(body.max.y, local.max.y, 1e-3f);
    // Has neither mesh nor configuration; both questions must answer false instead of reaching for
    // them.
    SSkeletalInstance* bare = new SSkeletalInstance;
    EXPECT_FALSE(bare->GetBodyBox(&body));
    EXPECT_FALSE(bare->FindSocket("fx0", 15, &found));
    bare->Release();
}

TEST(AttachmentTest, StoppingTheOwnersActionStopsTheMappedActionOfItsAttachedCharacter)
{
    AttachCharacter owner("stopper");
    AttachCharacter rider("stopped");
    // A reference, not a copy: the record below keeps a pointer to this very entry, so the entry
    // has to stay in place while the record is in use.
    SSkelMeshAttachedInfo& info = owner.cfg->m_AttachedDescs[NameCrc("hand")].m_Infos[NameCrc("swordA")];
    info.m_BoneName = "no such bone";  // lower body: concerned by a stop of channel 0
    // Links the owner's "idle" to the rider's "run", so only a stop of "idle" may reach the rider.
    info.m_ActionLinks[NameCrc("idle")].m_ChildAction = "run";
    SSkelAttached* record = new SSkelAttached;
    record->m_pNode = rider.node;
    // One reference for the record. The rider object releases its own in its destructor, which
    // runs before the owner's.
    rider.node->AddRef();
    record->m_pOwner = owner.node;
    record->m_pInfo = &info;
    owner.node->m_AttachedGroups[NameCrc("hand")][NameCrc("swordA")] = record;
    owner.Play("stand");
    rider.Play("walk");
    ASSERT_TRUE(rider.node->GetChannel(0).m_bActive);
    // Another sequence of the owner leaves the rider playing; its own sequence stops the mapped one.
    owner.node->StopAction("run", 1, 0);
    // Stopping "run", which the owner does not play, must not pass through the link, although
    // "run" is also the name on the rider's side of it.
    EXPECT_TRUE(rider.node->GetChannel(0).m_bActive);
    owner.node->StopAction("idle", 1, 0);
    EXPECT_FALSE(owner.node->GetChannel(0).m_bActive);
    EXPECT_FALSE(rider.node->GetChannel(0).m_bActive);
}
