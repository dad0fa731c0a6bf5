// The facade's map slots, picking, and camera and view operations, single-threaded and queued.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/output.h"
#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/navigation.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_node.h"
#include "engine/core/view_controller.h"
#include "engine/core/volume.h"
#include "engine/graphic/graphic.h"
#include "system/time.h"
#include "tests/support/facade_test_kit.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"

namespace {

constexpr float DEG = 0.017453292f;

class ViewFacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One test turns this off. Setting it here and again in TearDown() keeps a failed or
        // aborted test from leaving later ones with maps that never finish loading.
        znvtest::SetTestMapLoadsAtOnce(true);
        SSetGraphicLog(&m_Log);
        TheFakeAdapter().Reset();
        // The clock is fixed before Init(), so engine time starts at 1000 and the first Frame() is
        // a step of exactly 40 ms.
        SSetTestMilliSecondes(m_Now);
        SGraphicInitParam p;
        p.nWidth = 1024;
        p.nHeight = 768;
        ASSERT_TRUE(m_Graphic.Init(p));
        // The fake adapter's render interface is a token: nothing is drawn in these tests.
        m_Graphic.EnableRenderNow(0);
    }
    void TearDown() override
    {
        // TearDown() runs while m_Graphic still exists; the facade is destroyed afterwards, with
        // the clock override and the log pointer already cleared.
        znvtest::SetTestMapLoadsAtOnce(true);
        SClearTestMilliSecondes();
        SSetGraphicLog(nullptr);
    }
    bool Logged(const std::string& s) const { return m_Log.GetString().find(s) != std::string::npos; }
    // The clock moves before Update(), so the engine sees the new time within the same call: the
    // first frame runs at 1040, the next at 1080.
    void Frame(uint32_t ms = 40)
    {
        m_Now += ms;
        SSetTestMilliSecondes(m_Now);
        m_Graphic.Update();
    }
    SViewController& View() { return *m_Graphic.GetViewController(); }
    // The frame at the end lets the switch complete, as SwitchMap() alone may leave it pending.
    // The ASSERT inside returns from this helper only, so the calling test carries on after a
    // failed open.
    void OpenAndSwitch(const char* name)
    {
        ASSERT_TRUE(m_Graphic.OpenMap(name));
        m_Graphic.SwitchMap(name);
        Frame();
    }

    // Declared before m_Graphic and therefore destroyed after it. m_Parts must also come before
    // m_Graphic, which is built from it.
    SStrOutput m_Log;
    uint32_t m_Now = 1000;
    const SGraphicParts m_Parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    SGraphic m_Graphic{m_Parts};
};

TEST_F(ViewFacadeTest, InitMakesTheViewsAndTheController)
{
    ASSERT_NE(m_Graphic.GetMainViewport(), nullptr);
    ASSERT_NE(m_Graphic.GetPostViewport(), nullptr);
    ASSERT_NE(m_Graphic.GetViewController(), nullptr);
    EXPECT_EQ(View().GetCamera(), m_Graphic.GetMainCamera());
    EXPECT_EQ(m_Graphic.GetPassCamera(), &m_Graphic.GetPostViewport()->m_Camera);
    EXPECT_FLOAT_EQ(m_Graphic.GetMainCamera()->GetAspectRatio(), 1024.0f / 768.0f);
    // The bit 0x100000 is set here; the shadow test at the end of the file expects the same value
    // without it.
    EXPECT_EQ(m_Graphic.GetMainViewport()->m_nRenderFlags, 0x0111117Fu);
}

TEST_F(ViewFacadeTest, FifthMapAndReopenedMapAreRefused)
{
    // Maps take slots in the order they are opened, so "b" lands in slot 1. Four maps fill the
    // table and "e" is refused.
    for (const char* name : {"a", "b", "c", "d"}) EXPECT_TRUE(m_Graphic.OpenMap(name));
    EXPECT_FALSE(m_Graphic.OpenMap("e"));
    EXPECT_TRUE(Logged("Zenvor Graphic Error: Load Map Out Number Max : e\n"));
    // The table is still full here, yet the message is the one for a map already open: the
    // duplicate check wins over the check for a free slot.
    EXPECT_FALSE(m_Graphic.OpenMap("a"));
    EXPECT_TRUE(Logged("Zenvor Graphic Error: The Map Has Load. Name : a\n"));
    // Closing clears the map pointer and sets the state to -1, which is what makes room for "e" on
    // the second try.
    m_Graphic.CloseMap("b");
    EXPECT_EQ(m_Graphic.GetMapSlot(1).pMap, nullptr);
    EXPECT_EQ(m_Graphic.GetMapSlot(1).nState, -1);
    EXPECT_TRUE(m_Graphic.OpenMap("e"));
}

TEST_F(ViewFacadeTest, SwitchToALoadingMapReattachesNodesOnceLoaded)
{
    OpenAndSwitch("first");
    SSceneNode* node = new SSceneNode;
    node->LocalBoxExpand(SVector3(10, 10, 10));
    ASSERT_NE(m_Graphic.RegisterSceneNode(node), 0u);
    // The test gives up its own reference; the node stays usable below because registering it
    // keeps it alive.
    node->Release();
    m_Graphic.AttachNodesToMap(m_Graphic.GetCurrentMapSlot());
    EXPECT_EQ(node->GetScene(), m_Graphic.GetCurrentMapSlot().pScene);

    // From here OpenMap() still succeeds, but the map stays unloaded until the test calls
    // SetLoaded(true) on it.
    znvtest::SetTestMapLoadsAtOnce(false);
    ASSERT_TRUE(m_Graphic.OpenMap("second"));
    m_Graphic.SwitchMap("second");
    EXPECT_TRUE(Logged("Zenvor Graphic Switch second\n"));
    EXPECT_EQ(node->GetScene(), nullptr);  // detached at once
    // A frame must not attach the node while the map is loading. The pending switch holds the
    // index of the target slot, 1 for "second", and goes back to -1 only when the switch is done.
    Frame();
    EXPECT_EQ(node->GetScene(), nullptr);
    EXPECT_EQ(m_Graphic.GetPendingSwitch(), 1);
    EXPECT_EQ(m_Graphic.GetLoaderThrottle(), -25);
    // Loading is finished by hand, and the next frame completes the switch and puts the node into
    // the new map's scene.
    m_Graphic.GetMapSlot(1).pMap->SetLoaded(true);
    Frame();
    EXPECT_EQ(node->GetScene(), m_Graphic.GetMapSlot(1).pScene);
    EXPECT_EQ(m_Graphic.GetPendingSwitch(), -1);
}

TEST_F(ViewFacadeTest, PickKeepsTheFirst256CandidatesInTheirOrder)
{
    OpenAndSwitch("town");
    SNavigation* nav = static_cast<SNavigation*>(m_Graphic.GetCurrentNavigation());
    ASSERT_NE(nav, nullptr);
    // A pick on a map without collision data leaves the caller's kind untouched, as the next test
    // shows. This one small object gives the map such data, placed at (4000, -4000) so that it
    // stays clear of the nodes being picked.
    SCollisionData far;
    far.shape = 0;
    far.boxCentreX = 4000;
    far.boxCentreZ = -4000;
    far.boxWidth = far.boxHeight = far.boxDepth = 10;
    nav->AddCollisionObject(1, far, 0);
    SCamera* camera = m_Graphic.GetMainCamera();
    camera->SetPosition(SVector3(0, 100, 0));
    // No frame runs between the move and the pick, so the matrices are brought up to date by hand.
    // The same goes for NotifyTransformChanged() on each node below.
    camera->UpdateMatrices();
    std::vector<SNodeHandle> handles;
    std::vector<SSceneNode*> nodes;
    for (int i = 0; i < 300; ++i) {
        SSceneNode* n = new SSceneNode;
        n->LocalBoxExpand(SVector3(5, 5, 5));
        // The nodes stand in a row in front of the camera, each one unit nearer than the last:
        // node 0 at z 1000, node 255 at 745, node 299 at 701. A pick that looked at all 300 would
        // return node 299, so the result shows where the list is cut.
        n->SetPosition(SVector3(0, 100, 1000.0f - float(i)));
        n->NotifyTransformChanged();
        n->SetPickFlags(1);
        handles.push_back(m_Graphic.RegisterSceneNode(n));
        nodes.push_back(n);
        n->Release();
    }
    SPickResult hit{};
    // Pixel (512, 384) is the centre of the 1024 by 768 view, and the nodes share the camera's x
    // and y, so the ray runs along the row.
    m_Graphic.PickScene(&hit, nullptr, 512, 384, 1, 0, nullptr, handles.data(), int32_t(handles.size()));
    EXPECT_EQ(hit.nKind, 0);
    EXPECT_EQ(hit.nNodeID, nodes[255]->GetID());  // the nearest of the first 256

    // The nodes carry pick flag 1 and the mask is 2, which share no bit, so all are skipped and
    // the kind becomes 3.
    SPickResult none{};
    m_Graphic.PickScene(&none, nullptr, 512, 384, 2, 0, nullptr, handles.data(), int32_t(handles.size()));
    EXPECT_EQ(none.nKind, 3);  // no pick flag meets the mask
}

TEST_F(ViewFacadeTest, PickWithoutCollisionDataLeavesTheCallersHit)
{
    OpenAndSwitch("empty");
    SPickResult hit{};
    // Values a pick would not leave by chance: the kind must stay 7, while the position is cleared
    // even though nothing was searched.
    hit.nKind = 7;
    hit.Pos = SLogicVectorBase{1, 2, 3};
    m_Graphic.PickScene(&hit, nullptr, 10, 10, 1, 0, nullptr, nullptr, 0);
    EXPECT_EQ(hit.nKind, 7);
    EXPECT_EQ(hit.Pos.x, 0);
}

TEST_F(ViewFacadeTest, YawCameraTurnsTheShortWayBack)
{
    // A turn to 270 degrees is queued as -90, the shorter way round. At 90 degrees a second it
    // takes 1.0 second.
    m_Graphic.YawCamera(270, 90.0f);
    ASSERT_EQ(View().GetYawQueue().size(), 1u);
    EXPECT_NEAR(View().GetYawQueue()[0].m_Total, -90.0f * DEG, 1e-5f);
    EXPECT_NEAR(View().GetYawQueue()[0].m_fDuration, 1.0, 1e-5);
    // 30 updates of 0.05 make 1.5 seconds, half a second more than the turn needs, so this also
    // shows that it stops at its target and does not run past it.
    for (int i = 0; i < 30; ++i) View().Update(0.05f);
    EXPECT_NEAR(View().m_fYaw, -90.0f * DEG, 1e-4f);
}

TEST_F(ViewFacadeTest, PitchCameraWithZeroInputsEndsAtOnce)
{
    m_Graphic.PitchCamera(0, 1.0f);
    EXPECT_EQ(View().GetPitchQueueSize(), 0u);
    // An amount of 10 comes to 0.8 degrees. With a zero second argument one update applies all of
    // it; the call after it adds another 0.8, giving 1.6 after 20 updates.
    m_Graphic.PitchCamera(10, 0.0f);
    View().Update(0.02f);
    EXPECT_NEAR(View().m_fPitch, 0.8f * DEG, 1e-6f);
    m_Graphic.PitchCamera(10, 0.5f);
    for (int i = 0; i < 20; ++i) View().Update(0.02f);
    EXPECT_NEAR(View().m_fPitch, 1.6f * DEG, 1e-5f);
    // A division by the zero argument would show up here as NaN or infinity.
    EXPECT_TRUE(std::isfinite(View().m_fPitch));
}

TEST_F(ViewFacadeTest, RotationByAngleWithTimeZeroAppliesAtOnce)
{
    View().SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_Graphic.ChangeViewRotationByAngle(0, 65535 / 8, 0);
    ASSERT_EQ(View().GetYawQueue().size(), 1u);
    // A time of zero is stored as a tiny positive duration instead of zero, so the first update of
    // any normal length finishes the turn.
    EXPECT_NEAR(View().GetYawQueue()[0].m_fDuration, 0.000001, 1e-9);
    m_Graphic.ChangeViewRotationByAngle(0, 65535 / 8, 0);
    View().SetCameraControlModel(SViewController::MODEL_ORBIT, 0, 0.0f, 0);
    m_Graphic.ChangeViewRotationByAngle(0, 65535 / 8, 0);  // the orbit model takes no such turn
    // The two turns queued under the follow model survive the change to orbit; only the third call
    // adds nothing.
    EXPECT_EQ(View().GetYawQueue().size(), 2u);
}

TEST_F(ViewFacadeTest, ViewDistanceOperations)
{
    // The second argument decides the outcome: with 1 the view ends at 1600 although 500 is
    // passed, with 0 it takes the 500 as given.
    m_Graphic.SetCurrentViewDistance(500.0f, 1);
    EXPECT_FLOAT_EQ(m_Graphic.GetViewDistance(), 1600.0f);
    m_Graphic.SetCurrentViewDistance(500.0f, 0);
    EXPECT_FLOAT_EQ(m_Graphic.GetViewDistance(), 500.0f);
    // Without a loaded map the step is ignored.
    View().SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_Graphic.SetViewDistance(100);
    EXPECT_TRUE(View().GetDistanceQueue().empty());
}

TEST_F(ViewFacadeTest, ShakeAndStop)
{
    m_Graphic.ShakeCamera(SShakeCameraDesc{1000, 10, 10, 0});
    // No frame runs and the clock stands still, so the shake cannot run out by itself; the count
    // drops to 0 only through StopShakeCamera().
    EXPECT_EQ(m_Graphic.GetMainCamera()->ActiveShakeCount(), 1);
    m_Graphic.StopShakeCamera();
    EXPECT_EQ(m_Graphic.GetMainCamera()->ActiveShakeCount(), 0);
}

TEST_F(ViewFacadeTest, CameraAnglesAndLogicAngles)
{
    SLogicAngles a{}, b{};
    m_Graphic.GetCameraAngles(42, &a);
    m_Graphic.GetCameraAngles(0, &b);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    // Logic angles count 65535 to a full turn and lie a quarter turn behind the engine's yaw.
    // HALF_PI therefore becomes 0, and going back, 65535 / 4 is a quarter turn plus the quarter
    // offset, which makes PI.
    EXPECT_EQ(SGraphic::ToLogicAngles(SMath::HALF_PI, 0.0f, 0.0f).y, 0);
    const SVector3 r = SGraphic::FromLogicAngles(SLogicAngles{0, 65535 / 4, 0});
    EXPECT_NEAR(r.x, SMath::PI, 1e-3f);
}

TEST_F(ViewFacadeTest, PlayCameraActionFindsTheMapTrack)
{
    OpenAndSwitch("town");
    SCameraAction* track = new SCameraAction;
    track->SetName("intro");
    for (float x : {0.0f, 300.0f}) {
        SCameraKeyPoint* k = new SCameraKeyPoint;
        k->SetPosition(SVector3(x, 0, 0));
        track->AddKeyPoint(k);
    }
    SMapCurveTable& curves = m_Graphic.GetMapCurves();
    // Tracks are found by the CRC of the map name, then of the track name. The lengths 4 and 5
    // leave out the terminating zero. The table is filled before its state is set to LOADED, so it
    // is never marked ready while incomplete.
    curves.maps[SToCrc32("town", 4)][SToCrc32("intro", 5)] = track;
    curves.state.store(SMapCurveTable::LOADED);
    const SLogicVectorBase place[4] = {};
    EXPECT_EQ(m_Graphic.PlayCameraAction("intro", 0, 0, place, 0, 0, ""), 1);
    EXPECT_EQ(View().GetCurrentCurveAction(), track);
    EXPECT_FLOAT_EQ(View().GetPlayingCurve().length, 1.0f);
    EXPECT_EQ(m_Graphic.PlayCameraAction("missing", 0, 0, place, 0, 0, ""), 0);
    EXPECT_TRUE(Logged("Zenvor Graphic Warning Curve missing In Map town Is Not Found!\n"));
    m_Graphic.StopCameraAction();
    EXPECT_EQ(View().GetCurrentCurveAction(), nullptr);
    m_Graphic.SetCameraFollowCurve("", "", "", 1.0f);
    EXPECT_TRUE(Logged("Zenvor Graphic CurveName Is NULL \n"));
}

TEST_F(ViewFacadeTest, SetViewFocusBeforeTheMapLoadsRefocusesLater)
{
    SSceneNode* node = new SSceneNode;
    node->SetPosition(SVector3(10, 0, 10));
    m_Graphic.RegisterSceneNode(node);
    node->Release();
    m_Graphic.SetViewFocus(node->GetID());
    EXPECT_EQ(m_Graphic.GetFocusNode(), node);
    // The node is found by its ID at once, but with no map open the focus cannot be completed, so
    // a flag is kept for a later frame to act on.
    EXPECT_TRUE(m_Graphic.IsRefocusPending());
    OpenAndSwitch("town");
    Frame();
    EXPECT_FALSE(m_Graphic.IsRefocusPending());
    // An ID that belongs to no node clears the focus in both the facade and the view controller.
    m_Graphic.SetViewFocus(-5);
    EXPECT_EQ(m_Graphic.GetFocusNode(), nullptr);
    EXPECT_EQ(View().GetFocusNode(), nullptr);
}

// The game changes maps (the new one loaded), closes the old one and frees the camera for a
// cut-scene: with a frame between the switch and the free, that frame places the camera by the new
// map's volume; a slow frame that takes all three at once still starts the free camera there, not
// level where closing the old map left it.
TEST_F(ViewFacadeTest, ACameraFreedBeforeTheSwitchsFrameStartsFromTheNewMapsCamera)
{
    // Both rounds share one facade, so each has to end with "old" and "new" closed, or the next
    // OpenMap() would refuse the names.
    for (const bool frameBetween : {true, false}) {
        SCOPED_TRACE(frameBetween ? "a frame between the switch and the free" : "all in one frame");
        OpenAndSwitch("old");
        ASSERT_TRUE(m_Graphic.OpenMap("new"));
        SMapSlot* slot = nullptr;
        for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i)
            if (m_Graphic.GetMapSlot(i).pMap && std::string(m_Graphic.GetMapSlot(i).pMap->GetName()) == "new")
                slot = &m_Graphic.GetMapSlot(i);
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->pScene, nullptr);
        SVolume* volume = new SVolume();
        volume->SetLocalBox(SBox(SVector3(-5000, -5000, -5000), SVector3(5000, 5000, 5000)));
        // These two settings are the angles expected at the end: F2 as a pitch of 30 degrees and
        // F3 as a yaw of 90. The old map gets no such volume, so the angles point to the new one.
        volume->m_fSettingF2 = 30.0f;
        volume->m_fSettingF3 = 90.0f;
        volume->NotifyTransformChanged();
        ASSERT_TRUE(slot->pScene->AddSceneNode(volume));
        volume->Release();
        m_Graphic.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 1, 0, 0);
        Frame();

        m_Graphic.SwitchMap("new");
        m_Graphic.CloseMap("old");
        // In the second round the switch, the close and the change of control model all wait for
        // the single Update() below.
        if (frameBetween) Frame();
        m_Graphic.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0, 0, 0);
        Frame();
        EXPECT_EQ(m_Graphic.GetPendingSwitch(), -1);
        EXPECT_EQ(View().GetCameraControlModel(), SViewController::MODEL_FREE);
        EXPECT_NEAR(View().m_fPitch, 30.0f * DEG, 1e-3f);
        EXPECT_NEAR(View().m_fYaw, 90.0f * DEG, 1e-3f);
        m_Graphic.CloseMap("new");
    }
}

// Queued: the records cross the command ring and run at the end of the engine frame.
TEST(ViewFacadeQueuedTest, CameraOperationsRunOnTheRenderSide)
{
    SStrOutput log;
    SSetGraphicLog(&log);
    TheFakeAdapter().Reset();
    uint32_t now = 5000;
    SSetTestMilliSecondes(now);
    {
        // The inner scope destroys the facade before the clock and the log are reset, so the log
        // outlives everything that writes to it.
        const SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
        SGraphic g(parts);
        SGraphicInitParam p;
        p.nWidth = 800;
        p.nHeight = 600;
        p.nMultiThread = 1;
        ASSERT_TRUE(g.Init(p));
        g.EnableRenderNow(0);
        g.YawCamera(90, 90.0f);
        // With nMultiThread set, the call has only written a record, so the controller is still
        // unchanged. Update() runs the record, and the turn appears in the queue.
        EXPECT_TRUE(g.GetViewController()->GetYawQueue().empty());
        now += 40;
        SSetTestMilliSecondes(now);
        g.Update();
        EXPECT_EQ(g.GetViewController()->GetYawQueue().size(), 1u);
    }
    SClearTestMilliSecondes();
    SSetGraphicLog(nullptr);
}

// The world's shadow projector as the facade sees it: reset at each map switch, and a target
// without a size switches the terrain's projector pass off.
int g_ViewShadowResets = 0;
void ViewShadowReset() { ++g_ViewShadowResets; }
bool ViewShadowUnsized() { return true; }
// The hooks are plain function pointers without a context argument, which is why the count of
// resets is a global and is zeroed at the start of the test.
const SShadowProjectorHooks kViewShadowHooks = {&ViewShadowReset, &ViewShadowUnsized};

TEST(ViewFacadeShadowTest, AnUnsizedShadowDropsTheProjectorPassAndEachSwitchResetsIt)
{
    SStrOutput log;
    SSetGraphicLog(&log);
    TheFakeAdapter().Reset();
    g_ViewShadowResets = 0;
    {
        SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
        parts.pShadowProjector = &kViewShadowHooks;
        SGraphic g(parts);
        SGraphicInitParam p;
        p.nWidth = 320;
        p.nHeight = 200;
        ASSERT_TRUE(g.Init(p));
        g.EnableRenderNow(0);
        // Clearing 0x100000 turns 0x0111117F into 0x0101117F; the other flags stay as they are.
        EXPECT_EQ(g.GetMainViewport()->m_nRenderFlags, 0x0111117Fu & ~0x100000u);
        // No map of this name was opened, yet the reset still runs. The count of exactly 1 also
        // shows that Init() did not call it.
        g.SwitchMap("nowhere");
        EXPECT_EQ(g_ViewShadowResets, 1);
    }
    SSetGraphicLog(nullptr);
}

}  // namespace
