// The facade's node registry and scene-node operations, single-threaded and queued.
#include <gtest/gtest.h>

#include <vector>

#include "base/output.h"
#include "engine/core/graphic_log.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"

namespace {

std::vector<float> g_Steps;

// A character node as far as the facade can tell; records the times its updates get.
class STestCharacter : public SSceneNode {
public:
    // Reports the skeletal class although the object is just an SSceneNode, so code that goes by
    // this class must not cast the node to SSkeletalInstance.
    const SCRuntime* GetClass() const override { return &ZNV_RUNTIME_CLASS(SSkeletalInstance); }
    void Update(float seconds) override
    {
        g_Steps.push_back(seconds);
        SSceneNode::Update(seconds);
    }
};
SObject* CreateTestCharacter() { return new STestCharacter; }
// Built during static initialisation, so the binding is in place before a test runs and
// CreateAnimation yields STestCharacter nodes. The size has to match the type the creator makes.
const SClassBinder s_BindCharacter(ZNV_RUNTIME_CLASS(SSkeletalInstance), &CreateTestCharacter,
                                   sizeof(STestCharacter));

std::vector<std::pair<int32_t, int32_t>> g_NodeEvents;  // (event, node id)
void RecordNode(int32_t event, const void* info)
{
    // The node id is read as the first int32 behind info and copied at once, so info need not last
    // beyond the call.
    g_NodeEvents.push_back({event, *static_cast<const int32_t*>(info)});
}

struct FacadeRig {
    // The log stands before the facade so that it is destroyed after it; parts must also come
    // before g, which is built from it.
    SStrOutput log;
    uint32_t now = 1000;
    const SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    SGraphic g{parts};

    explicit FacadeRig(int32_t multi)
    {
        g_Steps.clear();
        g_NodeEvents.clear();
        SSetGraphicLog(&log);
        TheFakeAdapter().Reset();
        SSetTestMilliSecondes(now);
        SGraphicInitParam p;
        p.nWidth = 640;
        p.nHeight = 480;
        p.nMultiThread = multi;
        // EXPECT and not ASSERT, since ASSERT returns from the function and gtest does not allow
        // that in a constructor.
        EXPECT_TRUE(g.Init(p));
        g.EnableRenderNow(0);
        g.SetNodeCallback(&RecordNode);
    }
    ~FacadeRig()
    {
        SClearTestMilliSecondes();
        SSetGraphicLog(nullptr);
    }
    void Frame()
    {
        // 40 ms is the smallest gap between frames in the default power mode, so each call runs an
        // engine frame. ProcessCallbacks comes last because the notifications it delivers are
        // raised during Update.
        now += 40;
        SSetTestMilliSecondes(now);
        g.Update();
        g.ProcessCallbacks();
    }
};

TEST(NodeFacadeTest, QueuedCreationReturnsAnIdTheNextOperationActsOn)
{
    FacadeRig rig(1);
    // The id is handed out at the call, before the node exists, so later commands can name it. The
    // argument 1 asks for the notifications checked below.
    const int32_t id = rig.g.CreateAnimation(1);
    EXPECT_GT(id, 0);
    EXPECT_EQ(rig.g.FindSceneNode(id), nullptr);  // not made until the render side runs
    // Queued behind the creation and run after it in the same Frame, so the position finds its
    // node.
    rig.g.SetSceneNodePos(id, SLogicVectorBase{10, 20, 30});
    rig.Frame();
    SSceneNode* node = rig.g.FindSceneNode(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetID(), id);
    EXPECT_EQ(node->GetLogicPosition(), SVector3(10, 20, 30));
    ASSERT_EQ(g_NodeEvents.size(), 1u);
    EXPECT_EQ(g_NodeEvents[0], std::make_pair(0, id));
    rig.g.DestroySceneNode(id);
    rig.Frame();
    EXPECT_EQ(rig.g.FindSceneNode(id), nullptr);
    ASSERT_EQ(g_NodeEvents.size(), 2u);
    EXPECT_EQ(g_NodeEvents[1], std::make_pair(1, id));
}

TEST(NodeFacadeTest, WithoutNotifyNoCallback)
{
    FacadeRig rig(0);
    const int32_t id = rig.g.CreateAnimation(0);
    // With one thread the node can be found right after the call, with no Frame in between.
    ASSERT_NE(rig.g.FindSceneNode(id), nullptr);
    rig.Frame();
    rig.g.DestroySceneNode(id);
    EXPECT_TRUE(g_NodeEvents.empty());
}

TEST(NodeFacadeTest, SeekSceneStepsAtMostOneSecond)
{
    FacadeRig rig(0);
    ASSERT_TRUE(true);
    // A map slot with a scene: the node takes the scene's updates.
    SMapSlot& slot = rig.g.GetCurrentMapSlot();
    slot.pScene = new SOctreeSceneManager;
    const int32_t id = rig.g.CreateAnimation(0);
    SSceneNode* node = rig.g.FindSceneNode(id);
    ASSERT_NE(node, nullptr);
    node->LocalBoxExpand(SVector3(5, 5, 5));
    ASSERT_TRUE(slot.pScene->AddSceneNode(node));
    // Drops any update recorded while the node was created and added, so that just those of
    // SeekScene are counted.
    g_Steps.clear();
    // 2500 ms is cut into steps of 1 s, 1 s and the remaining 0.5 s.
    rig.g.SeekScene(2500);
    ASSERT_EQ(g_Steps.size(), 3u);
    EXPECT_FLOAT_EQ(g_Steps[0], 1.0f);
    EXPECT_FLOAT_EQ(g_Steps[1], 1.0f);
    EXPECT_NEAR(g_Steps[2], 0.5f, 1e-6f);
}

TEST(NodeFacadeTest, FadeOutTwiceStartsOneFadeAndADestroyedFadingNodeStaysUntilItEnds)
{
    FacadeRig rig(0);
    const int32_t id = rig.g.CreateAnimation(0);
    SSceneNode* node = rig.g.FindSceneNode(id);
    ASSERT_NE(node, nullptr);
    // A value other than 1 is set first, so that reading 1.0 afterwards proves the fade was
    // started from full.
    node->SetFadeAlpha(0.5f);
    rig.g.SetSceneNodeVisible(id, 0, 1);
    EXPECT_FLOAT_EQ(node->GetFadeAlpha(), 1.0f);
    // Serves as a marker: a second fade would put the alpha back to 1.0, and 0.7 surviving shows
    // that the call was ignored.
    node->SetFadeAlpha(0.7f);
    rig.g.SetSceneNodeVisible(id, 0, 1);  // already fading out: nothing
    EXPECT_FLOAT_EQ(node->GetFadeAlpha(), 0.7f);
    rig.g.DestroySceneNode(id);
    EXPECT_EQ(rig.g.FindSceneNode(id), node);  // still found among the fading nodes
    EXPECT_EQ(rig.g.GetFadingNodeCount(), 1u);
    // The bound of 40 frames, 1.6 s of clock, keeps a fade that never ends from hanging the test;
    // the count checked after it then fails.
    for (int i = 0; i < 40 && rig.g.GetFadingNodeCount(); ++i) rig.Frame();
    EXPECT_EQ(rig.g.GetFadingNodeCount(), 0u);
    EXPECT_EQ(rig.g.FindSceneNode(id), nullptr);
}

TEST(NodeFacadeTest, SmallSettersAndUnknownIds)
{
    FacadeRig rig(0);
    const int32_t id = rig.g.CreateAnimation(0);
    SSceneNode* node = rig.g.FindSceneNode(id);
    ASSERT_NE(node, nullptr);
    rig.g.SetSceneNodeSoundVolume(id, 1.7f);
    // The volume is limited to 1.0, so 1.7 does not raise it further.
    EXPECT_FLOAT_EQ(node->GetSoundVolume(), 1.0f);
    rig.g.EnableSceneNodeSound(id, 0);
    // Bit 0 of the sound flags is the one this switch clears.
    EXPECT_EQ(node->GetSoundFlags() & 1, 0);
    rig.g.SetSceneNodePickFlags(id, 6);
    EXPECT_EQ(node->GetPickFlags(), 6u);
    const float factor = 2.5f;
    // The value travels through an untyped pointer, so its type must be the one property 6 reads,
    // a float.
    rig.g.SetSceneNodeProperty(id, 6, &factor);
    EXPECT_FLOAT_EQ(node->GetCameraShakeFactor(), 2.5f);
    rig.g.SetSceneNodeScale(id, 3.0f);
    EXPECT_EQ(node->GetScale(), SVector3(3, 3, 3));
    rig.g.SetSceneNodeScale(id + 1000, 3.0f);  // not registered: nothing
    rig.g.PauseSceneNode(id, 500);
    EXPECT_TRUE(node->IsPaused());
    // A resume time of 0 ends the pause within the call, although the 500 ms given to it have not
    // passed and no Frame has run.
    rig.g.GoOnSceneNode(id, 0);
    EXPECT_FALSE(node->IsPaused());
}

}  // namespace
