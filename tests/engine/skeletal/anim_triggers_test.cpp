// Animation triggers: the frame window of the node's pass, the awake list, stored bodies of the
// camera and node kinds, the camera shake by distance and the node control kinds on a character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/core/scene_services.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/camera_triggers.h"
#include "engine/skeletal/triggers/node_triggers.h"
#include "tests/engine/skeletal/skel_test_util.h"

namespace {

using znvtest::Le32;
using znvtest::LeF32;
using znvtest::NameCrc;
using znvtest::Text;

// A ready character playing nothing: mesh "trighero" with the set's "idle" (30 frames) and "run".
struct TrigNode {
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = nullptr;
    SSkelAnimation* set = nullptr;
    SSkeletalMeshCFG* cfg = nullptr;
    SSkeletalInstance* node = nullptr;

    TrigNode()
    {
        mesh = znvtest::MakeSkeletalMesh("trighero", nullptr);
        set = znvtest::MakeAnimationSet("triganim");
        // MakeAnimationSet gives one reference, which the destructor releases. The pointer is
        // stored in the mesh by plain assignment, so the mesh needs this second reference of its
        // own.
        set->AddRef();
        mesh->m_AnimationSet = set;
        cfg = znvtest::MakeMeshConfig("trighero");
        // The mesh takes over the only reference to the config, which is why the destructor does
        // not release cfg. Tests that clear this pointer have to put it back.
        mesh->m_Config = cfg;
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
        node->SetAnimation(set);
    }
    ~TrigNode()
    {
        // The node goes first because it uses the mesh and the set. The fixture's own references
        // to those two are dropped after it.
        node->Release();
        mesh->Release();
        set->Release();
    }
    // Replaces the triggers of a sequence (the list takes the references).
    void SetTriggers(const char* sequence, std::vector<SMeshAnimTrigger*> triggers)
    {
        // The lookup by name checksum creates the entry when the sequence has none yet, so the
        // same call serves to add and to replace.
        SMeshAnimTriggersDesc& desc = cfg->m_TriggerDescs[NameCrc(sequence)];
        // Old triggers are released before the list is overwritten. Null entries are allowed in a
        // list, so they are skipped.
        for (SMeshAnimTrigger* t : desc.m_Triggers)
            if (t)
                t->Release();
        desc.m_SequenceName = sequence;
        desc.m_Triggers = triggers;
    }
    // Channel 0 on the sequence at a frame, stepping forward.
    SMeshAnimChannel& PlayAt(const char* sequence, float frame)
    {
        SMeshAnimChannel& c = node->m_Channels[0];
        c.m_pSequence = node->FindSequence(sequence);
        c.m_bActive = 1;
        c.m_fStep = 1.0f;
        // Channel time is a fraction of the sequence: frame 15 of 30 becomes 0.5. The sequence has
        // to exist, since the pointer is used without a check.
        c.m_fTime = frame / static_cast<float>(c.m_pSequence->m_FrameCount);
        return c;
    }
};

// A trigger kind that counts its firings.
class TrigCounting : public SCameraStopTrigger {
public:
    // Replaces the real effect with a counter, so a test sees how often the pass called the
    // trigger, apart from what a trigger would do.
    int FireInRange(STriggerType, SSceneNode*, unsigned, float, float, SMeshAnimChannel*) override
    {
        ++fired;
        return 1;
    }
    int fired = 0;
};

// The phantom kind with its afterimage starts recorded.
class TrigPhantoms : public SPhontomTrigger {
public:
    std::vector<std::pair<float, bool>> started;  // element frame, forced

protected:
    // Records the start and makes no afterimage, so a test can compare which elements started and
    // whether they were forced.
    void StartPhantom(SSkeletalInstance*, const SPhontom& element, bool now) override
    {
        started.emplace_back(element.m_Frame, now);
    }
};

// Scene services with a settable camera, world scale and focus. The object lives on the test's
// stack, so the global pointer has to be reset before it goes out of scope.
class TrigServices : public SNoSceneServices {
public:
    SCamera* camera = nullptr;
    float worldScale = 2.0f;
    int32_t focus = -1;
    int32_t GetFocusNodeID() override { return focus; }
    float GetWorldScale() override { return worldScale; }
    SCamera* GetCamera() override { return camera; }
};

// The base body of a trigger at frame, named, of a file of the version.
std::string TrigBaseBody(float frame, const char* name, uint32_t version)
{
    // Files below version 320 carry one more word in the middle, which the reader has to skip. It
    // is filled with a striking value so that a reader that takes it for a field fails. The 7 is
    // the word that comes back as m_Reserved.
    return LeF32(frame) + Text(name) + Le32(0) + Le32(7) + (version < 320 ? Le32(0xDEADBEEF) : std::string()) +
           Le32(0) + LeF32(0) + Le32(0) + Le32(1);
}

}  // namespace

TEST(AnimTriggersTest, FrameWindowExcludesItsStartAndIncludesItsEnd)
{
    TrigNode f;
    TrigCounting* first = new TrigCounting;
    first->m_TriggerFrame = 0.0f;
    TrigCounting* last = new TrigCounting;
    last->m_TriggerFrame = 30.0f;
    // The null entry in the middle checks that the pass steps over a gap and still reaches the
    // trigger behind it.
    f.SetTriggers("idle", {first, nullptr, last});
    // Triggers sleep until they are woken for a given node, and the pass fires just those that are
    // awake for it.
    first->ActivateFor(f.node);
    last->ActivateFor(f.node);
    SAnimSequence* idle = f.node->FindSequence("idle");
    ASSERT_NE(idle, nullptr);
    f.PlayAt("idle", 0);

    // The times are fractions of 30 frames, so this window runs from frame 0 to frame 6. Its start
    // is left out, so the trigger on frame 0 stays silent.
    f.node->FireSequenceTriggers(0, 0.0f, 0.2f, idle, 1);  // starts on frame 0: not crossed
    EXPECT_EQ(first->fired, 0);
    // Starting slightly before 0 is how a pass takes in the first frame: -0.01 is frame -0.3, so
    // frame 0 now lies inside the window.
    f.node->FireSequenceTriggers(0, -0.01f, 0.2f, idle, 1);
    EXPECT_EQ(first->fired, 1);
    f.node->FireSequenceTriggers(0, 0.5f, 1.0f, idle, 1);  // reaches the last frame
    EXPECT_EQ(last->fired, 1);
    // This window starts where the last one ended. Leaving out the start and including the end
    // makes a frame on the border fire once, not twice.
    f.node->FireSequenceTriggers(0, 1.0f, 1.2f, idle, 1);
    EXPECT_EQ(last->fired, 1);

    // Asleep on this node: nothing.
    last->DeactivateFor(f.node);
    f.node->FireSequenceTriggers(0, 0.5f, 1.0f, idle, 1);
    EXPECT_EQ(last->fired, 1);
}

TEST(AnimTriggersTest, NullNodeIsActiveExceptForActionControl)
{
    SCameraStopTrigger stop;
    SActionControlTrigger control;
    // With no node there is no awake list to look in, and the default answer is awake. The action
    // control kind answers the other way.
    EXPECT_EQ(stop.IsActiveFor(nullptr), 1);
    EXPECT_EQ(control.IsActiveFor(nullptr), 0);
    SSceneNode* node = new SSceneNode;
    control.ActivateFor(node);
    EXPECT_EQ(control.IsActiveFor(node), 1);
    node->Release();

    // A control point's frame never moves; others do.
    control.m_TriggerFrame = 4.0f;
    // The frame is set directly first, since SetTriggerFrame has no effect on this kind and the
    // check would otherwise see just the default.
    control.SetTriggerFrame(9.0f);
    stop.SetTriggerFrame(9.0f);
    EXPECT_EQ(control.GetTriggerFrame(), 4.0f);
    EXPECT_EQ(stop.GetTriggerFrame(), 9.0f);
    EXPECT_EQ(SPhontomTrigger().GetTriggerFrame(), 1000000.0f);
}

TEST(AnimTriggersTest, KindBodiesReadOldPadsAndWriteBack)
{
    struct Case {
        const char* cls;
        std::string own;
    };
    // Each entry holds just the bytes that a kind adds after the base body, so one loop covers all
    // the kinds. A new stored field has to be added here in its exact place.
    const std::vector<Case> cases = {
        {"SCameraShakeTrigger", LeF32(2) + LeF32(1) + LeF32(2) + LeF32(3) + LeF32(4) + LeF32(5) + LeF32(6) + LeF32(7) +
                                    LeF32(8) + LeF32(9) + LeF32(11) + LeF32(50) + Le32(0) + Le32(1) + Le32(0) + Le32(3)},
        {"SCameraStopTrigger", LeF32(1) + LeF32(2) + LeF32(3)},
        {"SCameraFollowControl", LeF32(1) + LeF32(2) + LeF32(3)},
        {"SAnimMoveFuzzyTrigger", Le32(1) + LeF32(0.5f) + LeF32(1) + LeF32(2) + Le32(1) + Le32(1) + LeF32(0.7f)},
        {"SActionControlTrigger", Le32(1) + Le32(2) + Le32(1) + LeF32(3) + LeF32(-1) + std::string(24, '\0') +
                                      Le32(4) + Le32(5) + std::string(24, '\x01') + std::string(12, '\x02')},
        {"SVisibleControlTrigger", Le32(1) + LeF32(20) + LeF32(10) + LeF32(0.5f) + Le32(0)},
        {"SFaceActionTrigger", Text("smile") + Le32(0)},
        {"SAttachedEventTrigger", Le32(0) + Text("sword") + LeF32(5) + LeF32(3) + Le32(1) + Le32(1) + Le32(2)},
        {"SPhontomTrigger", Le32(2) + LeF32(5) + LeF32(1) + LeF32(2) + LeF32(3) + Le32(2) + LeF32(7) + LeF32(1) +
                                LeF32(2) + LeF32(3) + Le32(1) + Le32(9) + Le32(1) + Le32(4) + Text("a") + Text("")},
    };
    for (const Case& c : cases) {
        // 319 is the last version with the extra word and 333 has none. Both have to give the same
        // fields.
        for (uint32_t version : {319u, 333u}) {
            SObject* object = SCRuntime::CreateObjectByName(c.cls);
            ASSERT_NE(object, nullptr) << c.cls;
            SMeshAnimTrigger* t = static_cast<SMeshAnimTrigger*>(object);
            ASSERT_TRUE(t->IsKindOf(&ZNV_RUNTIME_CLASS(SMeshAnimTrigger))) << c.cls;
            EXPECT_TRUE(znvtest::ReadBodyBytes(t, TrigBaseBody(6, "t", version) + c.own, static_cast<int>(version)))
                << c.cls << " " << version;
            EXPECT_EQ(t->m_TriggerFrame, 6.0f) << c.cls;
            EXPECT_EQ(t->m_Reserved, 7u) << c.cls;
            // Written back without the pad, field for field.
            EXPECT_EQ(znvtest::BodyBytes(t), TrigBaseBody(6, "t", 333) + c.own) << c.cls << " " << version;
            t->Release();
        }
    }
}

TEST(AnimTriggersTest, KindBodyDetails)
{
    SAnimMoveFuzzyTrigger blur;
    // The flag is stored twice with different values, 0 at the front and 1 after the floats, which
    // shows which copy the reader keeps.
    const std::string blurBody = TrigBaseBody(1, "b", 333) + Le32(0) + LeF32(0.5f) + LeF32(1) + LeF32(2) + Le32(1) +
                                 Le32(0) + LeF32(1);
    ASSERT_TRUE(znvtest::ReadBodyBytes(&blur, blurBody, 333));
    EXPECT_EQ(blur.m_FadeIn, 1u);  // the second copy

    SAttachedEventTrigger event;
    // The switch-off frame is 5 and the switch-on frame is 7, so the off switch comes first. The
    // reader works the order out from these two and does not rely on a stored word.
    ASSERT_TRUE(znvtest::ReadBodyBytes(
        &event, TrigBaseBody(1, "e", 333) + Le32(0) + Text("s") + LeF32(5) + LeF32(7) + Le32(1) + Le32(1) + Le32(0),
        333));
    EXPECT_EQ(event.m_OnFirst, 0u);  // computed: the on frame lies after the off frame

    // A forged phantom count is refused before anything is allocated.
    SPhontomTrigger phantom;
    // The count claims 268435456 elements with no bytes behind it. The read has to fail and leave
    // the list empty.
    EXPECT_FALSE(znvtest::ReadBodyBytes(&phantom, TrigBaseBody(1, "p", 333) + Le32(0x10000000), 333));
    EXPECT_TRUE(phantom.m_Phantoms.empty());

    // Clones copy the parameters, never the awake list; into another kind nothing.
    SCameraShakeTrigger shake;
    shake.m_Range = 5.0f;
    shake.m_NeedNode = 3;
    shake.m_ShakeExtra = SVector3(1, 2, 3);
    SSceneNode* node = new SSceneNode;
    shake.ActivateFor(node);
    SCameraShakeTrigger copy;
    // The values were changed from their defaults first, so the copy can only match by being
    // copied. m_NeedNode shows the opposite: it was 3 and stays 0 in the clone.
    EXPECT_EQ(shake.Clone(&copy), 1);
    EXPECT_EQ(copy.m_Range, 5.0f);
    EXPECT_EQ(copy.m_NeedNode, 0u);
    EXPECT_EQ(copy.m_ShakeExtra.z, 3.0f);
    EXPECT_TRUE(copy.m_AwakeNodes.empty());
    SCameraStopTrigger other;
    other.m_TriggerFrame = 2.0f;
    // Cloning into another kind still returns 1, so the return value does not tell whether
    // anything was copied.
    EXPECT_EQ(shake.Clone(&other), 1);
    EXPECT_EQ(other.m_TriggerFrame, 2.0f);
    node->Release();

    // The range goes back to its default of 100, while the extra vector keeps the value it was
    // given above.
    shake.Reset();
    EXPECT_EQ(shake.m_Range, 100.0f);
    EXPECT_EQ(shake.m_ShakeExtra.z, 3.0f);  // not a stored value: Reset leaves it
}

TEST(AnimTriggersTest, ShakeFadesWithDistanceAndStopsAtTheRange)
{
    TrigServices services;
    SCamera* camera = new SCamera;
    services.camera = camera;
    SSetSceneServices(&services);
    TrigNode f;
    SCameraShakeTrigger shake;  // range 100 at world scale 2: 200 units
    camera->SetPosition(SVector3());
    // The camera and the character both stand at the origin, well within range, so sleep is the
    // one thing that can stop this shake.
    shake.FireInRange(0, f.node, 0, 0, 1, nullptr);
    EXPECT_EQ(camera->ActiveShakeCount(), 0);  // asleep on the character
    shake.ActivateFor(f.node);
    struct Case {
        float distance;
        bool shakes;
        float factor;
    };
    // The distances are taken against 200 units. At exactly 200 nothing starts, so the border is
    // outside the range. At 20 the factor is already down to 0.25, where a straight line would
    // give 0.9, so the fade is steeper near the source.
    for (const Case& c : {Case{200.0f, false, 0}, Case{0.0f, true, 1.0f}, Case{20.0f, true, 0.25f}}) {
        // The last shake is stopped first, so the count shows just what this case started.
        camera->StopShake();
        camera->SetPosition(SVector3(c.distance, 0, 0));
        shake.FireInRange(0, f.node, 0, 0, 1, nullptr);
        EXPECT_EQ(camera->ActiveShakeCount(), c.shakes ? 1 : 0) << c.distance;
        if (c.shakes) {
            // The default amplitude is 10, so the factor of 0.25 gives 2.5 at a distance of 20.
            EXPECT_NEAR(camera->GetShakeEntry(0).rotationAmplitude.x, 10.0f * c.factor, 1e-4f) << c.distance;
        }
    }
    // The node's factor scales it.
    camera->StopShake();
    camera->SetPosition(SVector3());
    f.node->SetCameraShakeFactor(0.5f);
    // With the distance switched off only the node's factor is left: 10 * 0.5 = 5.
    shake.m_ByDistance = 0;
    shake.FireInRange(0, f.node, 0, 0, 1, nullptr);
    EXPECT_NEAR(camera->GetShakeEntry(0).rotationAmplitude.y, 5.0f, 1e-4f);
    camera->StopShake();
    SSceneNode* plain = new SSceneNode;  // not a character: counts as a null node, always active
    shake.FireInRange(0, plain, 0, 0, 1, nullptr);
    EXPECT_EQ(camera->ActiveShakeCount(), 1);
    plain->Release();
    // The global pointer refers to a local object and, through it, to the camera, so it is cleared
    // before either goes away.
    SSetSceneServices(nullptr);
    camera->Release();
}

TEST(AnimTriggersTest, VisibleControlHidesInsideItsRange)
{
    TrigNode f;
    SVisibleControlTrigger vis;
    vis.m_RangeStart = 10.0f;
    vis.m_RangeEnd = 20.0f;
    // The later steps only mean something if the character is visible at the start.
    ASSERT_TRUE(f.node->GetFlags() & SSkeletalInstance::FLAG_FADE_VISIBLE);
    struct Step {
        float cur;
        bool shown;
    };
    // The hidden range includes its start and excludes its end: 10.0 hides and 20.0 shows again.
    // The values just beside the borders catch a swapped comparison.
    for (const Step& s : {Step{9.9f, true}, Step{10.0f, false}, Step{19.9f, false}, Step{20.0f, true},
                          Step{25.0f, true}}) {
        // The window always covers one frame, and the end of it decides: the step to 10.0 starts
        // at 9, outside the range, and still hides.
        vis.FireInRange(0, f.node, 0, s.cur - 1.0f, s.cur, nullptr);
        EXPECT_EQ((f.node->GetFlags() & SSkeletalInstance::FLAG_FADE_VISIBLE) != 0, s.shown) << s.cur;
    }
    // With a fade the flag stays while the fade-out runs; sleeping shows the character at once.
    vis.m_Fade = 1;
    vis.m_FadeTime = 0.25f;
    vis.FireInRange(0, f.node, 0, 11, 12, nullptr);
    EXPECT_EQ(f.node->m_nFadeState, 1);
    EXPECT_EQ(f.node->GetFadeFlags(), SSceneNode::FADE_ACTIVE | SSceneNode::FADE_OUT);
    // The range is tested at each pass, so without this rule each frame inside it would start the
    // fade again and it would never finish.
    vis.FireInRange(0, f.node, 0, 12, 13, nullptr);  // already fading out: nothing new
    EXPECT_EQ(f.node->m_nFadeState, 1);
    // Putting the trigger to sleep has to undo its effect, or a sequence that is broken off inside
    // the range would leave the character hidden.
    vis.DeactivateFor(f.node);
    EXPECT_EQ(f.node->m_nFadeState, 0);
    EXPECT_TRUE(f.node->GetFlags() & SSkeletalInstance::FLAG_FADE_VISIBLE);
    // Frames 11 to 12 lie inside the range, so only the disabled flag keeps the character visible
    // here.
    vis.m_Disabled = 1;
    vis.FireInRange(0, f.node, 0, 11, 12, nullptr);
    EXPECT_TRUE(f.node->GetFlags() & SSkeletalInstance::FLAG_FADE_VISIBLE);
}

TEST(AnimTriggersTest, PhantomsStartPerCrossedFrame)
{
    TrigNode f;
    TrigPhantoms phantom;
    // Two elements share frame 5, so a pass has to start all elements on a crossed frame and not
    // stop at the first.
    for (float frame : {5.0f, 5.0f, 7.0f}) {
        SPhontom p;
        p.m_Frame = frame;
        phantom.m_Phantoms.push_back(p);
    }
    EXPECT_EQ(phantom.FireInRange(0, f.node, 0, 4, 5, nullptr), 1);
    EXPECT_EQ(phantom.started.size(), 2u);
    // The window starts at 5, which is left out, so the two elements there do not start again and
    // just the one at 7 is added.
    phantom.FireInRange(0, f.node, 0, 5, 7, nullptr);
    ASSERT_EQ(phantom.started.size(), 3u);
    EXPECT_EQ(phantom.started[2].first, 7.0f);
    phantom.ForceTriggered(f.node, 0, 0, 0, nullptr);
    // Forcing adds a single start, not one for each of the three elements, and marks it as forced.
    ASSERT_EQ(phantom.started.size(), 4u);
    EXPECT_TRUE(phantom.started[3].second);
    // Fire mode 0 starts only when the action starts; no character, no afterimage.
    phantom.m_FireMode = 0;
    EXPECT_EQ(phantom.FireInRange(0, f.node, 0, 4, 5, nullptr), 0);
    SSceneNode* plain = new SSceneNode;
    // The node is no character, so even a forced start has nothing to make an afterimage of, and
    // the count stays at 4.
    phantom.ForceTriggered(plain, 0, 0, 0, nullptr);
    EXPECT_EQ(phantom.started.size(), 4u);
    plain->Release();
}

TEST(AnimTriggersTest, AttachedEventSwitchesOffThenOnInOnePass)
{
    TrigNode f;
    SSkelAttached* sword = new SSkelAttached;
    sword->SetName("sword_a");
    SSkelAttached* shield = new SSkelAttached;
    shield->SetName("shield");
    // Attached objects are found by two checksums, first the group's and then the object's name.
    // Group number 0 of the trigger stands for \"OwnerStatic\".
    f.node->m_AttachedGroups[NameCrc("OwnerStatic")][NameCrc("sword_a")] = sword;
    f.node->m_AttachedGroups[NameCrc("OwnerStatic")][NameCrc("shield")] = shield;
    // The bare lookup creates an empty group, which is enough for the named-group case below.
    f.node->m_AttachedGroups[NameCrc("wings")];

    SAttachedEventTrigger event;
    event.m_Group = 0;
    event.m_Name = "sword_a";
    event.m_SwitchOffFrame = 3.0f;
    event.m_SwitchOnFrame = 5.0f;
    EXPECT_EQ(event.FireInRange(0, f.node, 0, 0, 4, nullptr), 0);  // asleep, no auto wake
    event.ActivateFor(f.node);
    // The pass from 0 to 4 crosses the off frame 3 but not the on frame 5, and the next one from 4
    // to 6 does the reverse.
    event.FireInRange(0, f.node, 0, 0, 4, nullptr);
    EXPECT_EQ(sword->m_bVisible, 0);
    event.FireInRange(0, f.node, 0, 4, 6, nullptr);
    EXPECT_EQ(sword->m_bVisible, 1);
    // The sword is hidden by hand first, so it can only end up visible if the pass really switched
    // it on, and did so after switching it off.
    sword->m_bVisible = 0;
    event.FireInRange(0, f.node, 0, 0, 6, nullptr);  // both crossed: off, then on
    EXPECT_EQ(sword->m_bVisible, 1);

    // By name prefix, and a named group; sleeping switches them back on.
    event.m_MatchMode = 1;
    event.m_Name = "sw";
    event.FireInRange(0, f.node, 0, 0, 4, nullptr);
    EXPECT_EQ(sword->m_bVisible, 0);
    EXPECT_EQ(shield->m_bVisible, 1);
    event.m_MatchMode = 0;
    // For this group kind the name means a whole group. The result is kept in the node's own
    // record for that group, so it works although the group has no objects in it.
    event.m_Group = 2;
    event.m_Name = "wings";
    event.FireInRange(0, f.node, 0, 0, 4, nullptr);
    EXPECT_EQ(f.node->m_DynamicAttachInfos.at(NameCrc("wings")).m_nVisible, 0u);
    // Going to sleep shows the group again, so a sequence broken off between the two frames does
    // not leave it hidden.
    event.DeactivateFor(f.node);
    EXPECT_EQ(f.node->m_DynamicAttachInfos.at(NameCrc("wings")).m_nVisible, 1u);
    EXPECT_EQ(event.IsActiveFor(f.node), 0);
}

TEST(AnimTriggersTest, ActionControlLoopsBackToItsStart)
{
    TrigNode f;
    SActionControlTrigger control;
    // The loop runs from frame 18 to frame 20. When a pass crosses the trigger frame, the channel
    // is set back to the loop start.
    control.m_TriggerFrame = 20.0f;
    control.m_LoopStart = 18.0f;
    control.m_Active = 1;
    control.m_LoopOn = 1;
    control.m_TurnA = SVector3(1, 0, 0);
    control.m_TurnB = SVector3(0, 2, 0);
    TrigCounting* head = new TrigCounting;
    head->m_TriggerFrame = 18.0f;
    f.SetTriggers("idle", {head});
    head->ActivateFor(f.node);
    SMeshAnimChannel& c = f.PlayAt("idle", 23);
    // The rate is 2 to show what gets scaled by it: the vectors (1, 0, 0) and (0, 2, 0) have to
    // arrive as 2 and 4.
    c.m_fRate = 2.0f;

    // The overshoot (3 frames) passes the loop's length (2): the loop restarts exactly at its start.
    EXPECT_EQ(control.FireInRange(0, f.node, 0, 19, 23, &c), 1);
    EXPECT_FLOAT_EQ(c.m_fTime, 18.0f / 30.0f);
    // The usual window leaves out its start, so a trigger right on frame 18 would be missed after
    // the jump. The restart has to take that frame in.
    EXPECT_EQ(head->fired, 1);  // the loop's head frame passed again
    EXPECT_EQ(f.node->m_bActionLooping, 1u);
    EXPECT_EQ(f.node->m_LoopSequence, "idle");
    EXPECT_EQ(f.node->m_fLoopStart, 18.0f);
    EXPECT_EQ(f.node->m_fLoopRestart, 20.0f);
    EXPECT_EQ(f.node->m_LoopMoveOffset.x, 2.0f);
    EXPECT_EQ(f.node->m_LoopMoveOffset2.y, 4.0f);

    // A short overshoot carries into the loop; the same loop only takes the second vector unscaled.
    EXPECT_EQ(control.FireInRange(0, f.node, 0, 19.5f, 20.5f, &c), 1);
    EXPECT_FLOAT_EQ(c.m_fTime, 18.5f / 30.0f);
    // The loop is already running, so this pass writes the second vector as stored, 2 and not 4,
    // and leaves the first as it was.
    EXPECT_EQ(f.node->m_LoopMoveOffset2.y, 2.0f);
    EXPECT_EQ(f.node->m_LoopMoveOffset.x, 2.0f);

    // Off, not reached, or a frozen channel: no loop.
    c.m_fTime = 0.5f;
    // Returning 1 does not mean that a loop took place. This pass ends at 15, before the trigger
    // frame, and the channel time is left alone.
    EXPECT_EQ(control.FireInRange(0, f.node, 0, 10, 15, &c), 1);
    EXPECT_EQ(c.m_fTime, 0.5f);
    control.m_LoopOn = 0;
    EXPECT_EQ(control.FireInRange(0, f.node, 0, 19, 23, &c), 0);
    // With both the step and the speed at 0 the channel does not move, so sending it back would
    // change a pose that is meant to stand still.
    c.m_fStep = 0.0f;
    c.m_fSpeed = 0.0f;
    control.m_LoopOn = 1;
    EXPECT_EQ(control.FireInRange(0, f.node, 0, 19, 23, &c), 0);
    EXPECT_EQ(c.m_fTime, 0.5f);
}

TEST(AnimTriggersTest, FaceActionAndTriggerListNames)
{
    TrigNode f;
    SFaceActionTrigger face;
    // The flag is the state to set when firing, so 0 switches the default face off.
    face.m_FaceFlag = 0;
    EXPECT_EQ(face.FireInRange(0, nullptr, 0, 0, 1, nullptr), 0);
    EXPECT_EQ(face.FireInRange(0, f.node, 0, 0, 1, nullptr), 1);
    EXPECT_EQ(f.node->GetFlags2() & SSkeletalInstance::FLAG2_DEFAULT_FACE_ON, 0);
    // The trigger is woken first, so the sleep that follows is a real change of state, and it has
    // to bring the default face back.
    face.ActivateFor(f.node);
    face.DeactivateFor(f.node);
    EXPECT_NE(f.node->GetFlags2() & SSkeletalInstance::FLAG2_DEFAULT_FACE_ON, 0);
    EXPECT_EQ(face.IsActiveFor(f.node), 0);

    // Read lists name every trigger with its sequence; a non-trigger in the middle becomes null.
    const std::string body = Le32(0) + Le32(0) + Text("") + Le32(1) + Le32(NameCrc("run")) + Text("run") + Le32(3) +
                             Le32(1) + Text("SCameraStopTrigger") + Text("a") + TrigBaseBody(1, "a", 333) +
                             LeF32(0) + LeF32(0) + LeF32(1) + Le32(1) + Text("SSkelAttached") + Text("x") + Le32(1) +
                             Text("SPhontomTrigger") + Text("c") + TrigBaseBody(2, "c", 333) + Le32(0) + Le32(0) +
                             Le32(0) + Le32(0) + Text("") + Text("") + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                             Le32(0) + Le32(0) + Le32(0);
    SSkeletalMeshCFG* cfg = skeltest::Load<SSkeletalMeshCFG>("trigcfg", znvtest::ResourceImage("trigcfg", body));
    ASSERT_NE(cfg, nullptr);
    uint32_t count = 0;
    SMeshAnimTrigger** list = cfg->FindTriggers("run", &count);
    // The dropped entry still counts, so places in the list match the file, and users of the list
    // have to check for null.
    ASSERT_EQ(count, 3u);
    ASSERT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    ASSERT_NE(list[2], nullptr);
    EXPECT_EQ(list[0]->m_SequenceName, "run");
    EXPECT_EQ(list[2]->m_SequenceName, "run");
    // This works without a node because a null node counts as awake for this kind.
    EXPECT_EQ(static_cast<SCameraStopTrigger*>(list[0])->FireInRange(0, nullptr, 0, 0, 1, nullptr), 1);
    cfg->Release();
}

TEST(AnimTriggersTest, RotationOfThreeAngles)
{
    const SQuaternion q = STriggerRotation(SVector3(0, 90, 0));
    // A turn by 90 degrees about Y has the half angle 45, so y and w are both the sine and cosine
    // of 45 degrees, about 0.7071. The input is therefore in degrees.
    EXPECT_NEAR(q.y, 0.70710678f, 1e-3f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-3f);
    // Y, then X, then Z as one product.
    const SQuaternion a = STriggerRotation(SVector3(30, 40, 50));
    // Quaternion products depend on their order, and three different angles make any other order
    // give another result.
    const SQuaternion b =
        STriggerRotation(SVector3(0, 40, 0)) * STriggerRotation(SVector3(30, 0, 0)) * STriggerRotation(SVector3(0, 0, 50));
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
    EXPECT_NEAR(a.w, b.w, 1e-3f);
}

TEST(AnimTriggersTest, CopyBlendEntriesAreSeparate)
{
    SMeshAnimChannel source;
    for (int32_t i = 0; i < 3; ++i) {
        SChannelNotify n;
        n.m_nTargetId = 10 + i;
        n.m_nNotifyIndex = static_cast<uint32_t>(i);
        source.m_Notifies.push_back(n);
    }
    source.m_ActionName = "attack";
    source.m_LogicCallback.m_User = 9;
    SMeshAnimChannel copy;
    copy.CopyBlend(source);
    ASSERT_EQ(copy.m_Notifies.size(), 3u);
    auto a = source.m_Notifies.begin();
    for (const SChannelNotify& n : copy.m_Notifies) {
        // Different addresses show that the copy has entries of its own. The iterator steps along
        // with the loop, so each entry is compared with its partner in the same place.
        EXPECT_NE(&n, &*a);
        EXPECT_EQ(n.m_nTargetId, a->m_nTargetId);
        ++a;
    }
    EXPECT_EQ(copy.m_ActionName, "attack");
    EXPECT_EQ(copy.m_LogicCallback.m_User, 9u);
    // One list is changed and the other cleared, in that order, so a shared entry would show up as
    // a changed value or a shorter list.
    copy.m_Notifies.front().m_nTargetId = 99;
    source.m_Notifies.clear();
    EXPECT_EQ(copy.m_Notifies.size(), 3u);
    EXPECT_EQ(copy.m_Notifies.front().m_nTargetId, 99);
}

// A one-shot sequence that ends within a long frame still fires the triggers it passed on the way:
// a slow frame does not swallow a blow's sound.
TEST(AnimTriggersTest, ASequenceEndingWithinAFrameFiresWhatItPassed)
{
    // A sequence of 30 frames runs at 30 frames a second, so the end of a step is from + dt * 30:
    // 20 + 0.1 * 30 = 23, then 26, 35 and 41. The trigger sits on frame 25, and the last two steps
    // go past the end.
    const struct {
        float from, dt;
        int fired;
    } kCases[] = {
        {20.0f, 0.1f, 0},   // frame 23: not there yet
        {20.0f, 0.2f, 1},   // frame 26: passed, still playing
        {20.0f, 0.5f, 1},   // past the end in one step
        {26.0f, 0.5f, 0},   // started past it
    };
    for (const auto& k : kCases) {
        TrigNode f;
        TrigCounting* late = new TrigCounting;
        late->m_TriggerFrame = 25.0f;
        f.SetTriggers("idle", {late});
        late->ActivateFor(f.node);
        SMeshAnimChannel& c = f.PlayAt("idle", k.from);
        // The previous time is set to the start as well, so the window begins at this frame and
        // not at a stale value of 0, which would cross frame 25 in the last case too.
        c.m_fPrevTime = c.m_fTime;
        c.m_fEndTime = 1.0f;
        c.m_bLoop = 0;
        f.node->Update(k.dt);
        EXPECT_EQ(late->fired, k.fired) << k.from << " +" << k.dt;
        // Only steps that reach frame 30 come to the end of the sequence. The case ending at frame
        // 26 is still playing and has nothing to hold.
        if (k.from + k.dt * 30.0f < 30.0f)
            continue;
        // Holding at the end fires nothing again.
        c.m_bHolding = 1;
        c.m_fHoldDuration = 10.0f;
        f.node->Update(k.dt);
        EXPECT_EQ(late->fired, k.fired) << k.from << " +" << k.dt << ", held";
    }
}

// What a character plays is heard of by the game only through an action's end or a key frame.
TEST(AnimTriggersTest, OnlyAnEndingActionAKeyFrameOrAQueuedRequestRaisesEvents)
{
    // Each row changes one thing against the plain loop, except the last, which takes the queued
    // action and removes the set that it would need to start.
    const struct {
        const char* what;
        bool loop, trigger, queued, noSet;
        bool raises;
    } kCases[] = {
        {"an idle loop", true, false, false, false, false},
        {"an action that ends", false, false, false, false, true},
        {"a loop with a key frame", true, true, false, false, true},
        {"a queued action", true, false, true, false, true},
        {"an action queued for good: no animation set", true, false, true, true, false},
    };
    for (const auto& k : kCases) {
        TrigNode f;
        std::vector<SMeshAnimTrigger*> triggers;
        if (k.trigger) triggers.push_back(new TrigCounting);
        f.SetTriggers("idle", triggers);
        SMeshAnimChannel& c = f.PlayAt("idle", 0.0f);
        c.m_bLoop = k.loop ? 1 : 0;
        if (k.queued) f.node->m_DelayActions.push_back(SDelayPlatAction());
        // This clears the node's set only. The mesh still has its own, so the character goes on
        // animating and the check below holds for this row too.
        if (k.noSet) f.node->SetAnimation(nullptr);
        // Animating and raising events are separate questions: a plain loop moves the picture but
        // has nothing to tell the game.
        EXPECT_TRUE(f.node->IsAnimating()) << k.what;
        EXPECT_EQ(f.node->RaisesEvents(), k.raises) << k.what;
    }
}

// Only a character that can change the picture by itself keeps the engine drawing: a hidden one
// (unless a model view shows it), one still loading, one without an animation set.
TEST(AnimTriggersTest, OnlyAShownLoadedCharacterThatCanBePosedChangesThePictureByItself)
{
    // Hidden beats a flash, and a model view beats hidden. A flash counts without an animation
    // set, because it changes the picture with no pose at all.
    const struct {
        const char* what;
        bool hidden, inView, loading, noSet, flashing;
        bool animating;
    } kCases[] = {
        {"a shown character with its set", false, false, false, false, false, true},
        {"a hidden character", true, false, false, false, false, false},
        {"a hidden character a model view shows", true, true, false, false, false, true},
        {"a character still loading", false, false, true, false, false, false},
        {"a character without an animation set", false, false, false, true, false, false},
        {"a flash on a character without a set", false, false, false, true, true, true},
        {"a flash on a hidden character", true, false, false, false, true, false},
    };
    for (const auto& k : kCases) {
        TrigNode f;
        SMeshAnimChannel& c = f.PlayAt("idle", 0.0f);
        c.m_bLoop = 1;
        f.node->SetVisible(!k.hidden);
        if (k.inView) f.node->MarkShownInView();
        if (k.flashing) f.node->StartFlash(0xFFFF0000u, 1.0f, 0.0f, 0.0f);
        if (k.noSet) {
            f.node->SetAnimation(nullptr);
            // The node's own set is not enough to clear, since the mesh's would still serve. The
            // pointer is set to null without a release, so the mesh's reference is still owed.
            f.mesh->m_AnimationSet = nullptr;
        }
        // The config is kept aside before it may be taken away, since a mesh without its config
        // counts as still loading.
        SSkeletalMeshCFG* cfg = f.mesh->m_Config;
        if (k.loading) f.mesh->m_Config = nullptr;
        EXPECT_EQ(f.node->IsAnimating(), k.animating) << k.what;
        // The mesh lets go of what it was given.
        f.mesh->m_Config = cfg;
        // Both pointers are back before the fixture's destructor runs, so the mesh can release the
        // references it owns. This has to follow the check, or the loading and no-set cases would
        // test a complete character.
        f.mesh->m_AnimationSet = f.set;
    }
}
