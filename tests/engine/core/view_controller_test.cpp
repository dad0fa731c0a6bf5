// The view controller: models, queues, collision, focus, blends and the track-playing models.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/camera_action.h"
#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_character.h"
#include "engine/core/scene_node.h"
#include "engine/core/scene_services.h"
#include "engine/core/view_controller.h"
#include "tests/support/fake_scene_services.h"
#include "tests/support/scene_character_kit.h"

namespace {

// Pi / 180: multiplying by it turns degrees into the radians the controller works in.
constexpr float kViewDeg = 0.017453292f;

// A pickable box, hit where a segment enters it.
class Wall : public SSceneNode {
public:
    bool CanPick(uint32_t) override { return true; }
    // Returns 1 with the entry point and its distance from start, or 0 with both outputs
    // untouched.
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t, SVector3* point, float* distance) override
    {
        float d = 0;
        const SVector3 dir = (end - start).GetNormalized();
        // A ray has no end, so hits beyond the segment are dropped by length. This works because
        // dir is normalized, which makes d a distance in world units.
        if (!SRayHitBox(SRay(start, dir), GetBox(), &d) || d > (end - start).Length()) return 0;
        *point = start + dir * d;
        *distance = d;
        return 1;
    }
};

// An animated character as the controller sees it.
class FakeCharacter : public SSceneNode, public znvtest::SceneCharacterKit {
public:
    bool loaded = true;
    bool moving = false;
    bool simple = false;
    float standHeight = 100.0f;
    bool IsMeshLoaded() override { return loaded; }
    float GetStandHeight() override { return standHeight; }
    bool IsPlayingOffsetTranslation() override { return moving; }
    bool IsPlayingOffsetTranslationMT() override { return moving; }
    bool IsSimpleSkeleton() override { return simple; }
    bool IsSnapshotCurrent() override { return true; }
    int32_t GetMoveType() override { return 0; }
    bool GetBonePos(const char*, SVector3* out) override
    {
        *out = GetPosition() + SVector3(0, 50, 0);
        return true;
    }
    SVector3 GetBonePosByIndex(int32_t, const SVector3& offset) override { return GetPosition() + offset; }
    SMatrix4 GetScaledMeshMatrix() override { return SMatrix4(); }
    bool GetMeshBox(SBox* box, SMatrix4* m) override
    {
        *box = SBox(SVector3(-10, 0, -10), SVector3(10, 180, 10));
        *m = SMatrix4();
        return true;
    }
};

SCameraKeyPoint* ViewKey(const SVector3& at, float duration, float yawDegrees = 0.0f)
{
    SCameraKeyPoint* k = new SCameraKeyPoint;
    k->SetPosition(at);
    k->SetRotation(SQuaternion::FromYawPitchRoll(yawDegrees * kViewDeg, 0.0f, 0.0f, false));
    k->m_fSegmentDuration = duration;
    k->m_nCurved = 0;
    return k;
}

// A key's duration belongs to the stretch that leads to it, so b's sets the length of the track
// and the 1.0 of a does not count towards it. The caller owns the returned reference and has to
// release it.
SCameraAction* TwoKeyTrack(const SVector3& a, const SVector3& b, float duration, float yawDegrees = 0.0f)
{
    SCameraAction* t = new SCameraAction;
    t->AddKeyPoint(ViewKey(a, 1.0f, yawDegrees));
    t->AddKeyPoint(ViewKey(b, duration, yawDegrees));
    return t;
}

class ViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Services.world = &m_View;
        m_View.SetCamera(&m_Camera);
    }

    void Run(float seconds, float step = 0.02f)
    {
        // The margin of 1e-5 absorbs rounding in the summed steps, so that Run(1.0f) makes 50
        // updates of 0.02 s and not one more.
        for (float t = 0.0f; t < seconds - 1e-5f; t += step) m_View.Update(step);
    }

    znvtest::FakeServices m_Services;
    SCamera m_Camera;
    SViewController m_View;
    // Declared last, so it is destroyed first, before the services it points to. m_View likewise
    // goes before m_Camera, whose address it gets in SetUp().
    znvtest::ScopedSceneServices m_Installed{&m_Services};
};

TEST_F(ViewControllerTest, OrbitPlacesTheCameraBehindTheFocus)
{
    SSceneNode focus;
    focus.SetPosition(SVector3(100, 0, 100));
    m_View.SetViewFocus(&focus);
    // Sets the distance without queueing a change. The camera then stands 500 behind the focus
    // along z: 100 - 500 = -400.
    m_View.SetDistanceNow(500.0f);
    m_View.Update(0.02f);
    const SVector3 p = m_Camera.GetPosition(0);
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.z, 100.0f - 500.0f, 1e-2f);
}

TEST_F(ViewControllerTest, FollowWithoutAFocusDoesNothingAtAll)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_Camera.SetPosition(SVector3(1, 2, 3));
    // The move lasts 0.1 s, so a controller that still ran its queues without a focus would have
    // the camera on its way after 0.05 s.
    m_View.MoveCameraTo(SVector3(100, 0, 0), 0.1f);
    m_View.Update(0.05f);
    EXPECT_EQ(m_Camera.GetPosition(0), SVector3(1, 2, 3));
}

TEST_F(ViewControllerTest, UnknownModelsLeaveTheCamera)
{
    for (int model : {3, 5}) {
        m_View.SetCameraControlModel(model, 0, 0.0f, 0);
        m_Camera.SetPosition(SVector3(7, 8, 9));
        m_View.Update(0.05f);
        EXPECT_EQ(m_Camera.GetPosition(0), SVector3(7, 8, 9)) << model;
    }
}

TEST_F(ViewControllerTest, WallPullsTheFollowCameraInAndItEasesBackOut)
{
    SOctreeSceneManager scene;
    m_Services.scene = &scene;
    Wall* wall = new Wall;
    // The box is 10 thick and centred on z = -105, so its near face is at z = -100, between the
    // focus at the origin and the wanted camera place 300 behind it.
    wall->SetLocalBox(SBox(SVector3(-1000, -1000, -5), SVector3(1000, 1000, 5)));
    wall->SetPosition(SVector3(0, 0, -105));
    wall->NotifyTransformChanged();
    ASSERT_TRUE(scene.AddSceneNode(wall));

    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_View.SetDistanceNow(300.0f);
    m_View.Update(0.02f);
    // The wall is 100 behind the look-at point; the enlarged near-plane corners may pull further.
    EXPECT_LE(m_View.GetDistance(), 100.0f);
    EXPECT_GE(m_View.GetDistance(), 90.0f);
    EXPECT_TRUE(m_View.IsCollided());
    const float pulled = m_View.GetDistance();

    scene.RemoveSceneNode(wall);
    wall->Release();
    m_View.Update(0.02f);  // no hit: the return to the desired distance is queued
    EXPECT_FALSE(m_View.IsCollided());
    // 0.4 s after the wall is gone, the distance must be well out yet short of 300, which rules
    // out both a jump and a return that has not started.
    Run(0.38f);
    EXPECT_GT(m_View.GetDistance(), pulled + 50.0f);
    EXPECT_LT(m_View.GetDistance(), 299.0f);
    Run(0.44f);
    EXPECT_NEAR(m_View.GetDistance(), 300.0f, 1e-2f);
    // The fixture outlives this local scene, so its pointer is reset before the scene is
    // destroyed.
    m_Services.scene = nullptr;
}

TEST_F(ViewControllerTest, CloseUpModelTestsNoCollision)
{
    SOctreeSceneManager scene;
    m_Services.scene = &scene;
    Wall* wall = new Wall;
    wall->SetLocalBox(SBox(SVector3(-1000, -1000, -5), SVector3(1000, 1000, 5)));
    // This wall spans z = -30 to -20. The close-up distance of 30 puts the camera at its far face;
    // a collision test would have held the camera in front of 20.
    wall->SetPosition(SVector3(0, 0, -25));
    wall->NotifyTransformChanged();
    ASSERT_TRUE(scene.AddSceneNode(wall));
    wall->Release();
    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_View.SetDistanceNow(300.0f);
    m_View.SwitchDistanceModel(SViewController::DISTANCE_CLOSE_UP);
    Run(1.2f);
    EXPECT_FALSE(m_View.IsCollided());
    EXPECT_NEAR(m_View.GetDistance(), 30.0f, 1e-2f);
    m_Services.scene = nullptr;
}

TEST_F(ViewControllerTest, FortyNinthPitchRequestIsDropped)
{
    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    // The arguments act as start speed, acceleration, duration and total. Speeding up for half the
    // time and slowing down for the other half covers a * t^2 / 4, so a = 4 * total / t^2, here 4
    // * 0.01 / 0.01.
    for (int i = 0; i < 49; ++i) m_View.AddPitchInterpolation(0.0f, 4.0f * 0.01f / 0.01f, 0.1f, 0.01f);
    EXPECT_EQ(m_View.GetPitchQueueSize(), 48u);
    Run(0.2f);
    EXPECT_EQ(m_View.GetPitchQueueSize(), 0u);
    // The 48 accepted requests of 0.01 run side by side and add up to 0.48; the dropped one would
    // make it 0.49.
    EXPECT_NEAR(m_View.m_fPitch, 0.48f, 1e-4f);
}

TEST_F(ViewControllerTest, PitchStopsAtItsLimitInOrbitAndFollow)
{
    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    // Asks for a turn of 2 radians in 0.2 s. The pitch has to stop at 1.0471976, which is 60
    // degrees.
    m_View.AddPitchInterpolation(0.0f, 4.0f * 2.0f / 0.04f, 0.2f, 2.0f);
    Run(0.3f);
    EXPECT_NEAR(m_View.m_fPitch, 1.0471976f, 1e-5f);
}

TEST_F(ViewControllerTest, FreeControlTurnTakesTheShortWay)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.m_fYaw = 350.0f * kViewDeg;
    m_View.RotCameraTo(SVector3(10.0f * kViewDeg, 0.0f, 0.0f), 1.0f);
    ASSERT_EQ(m_View.GetYawQueue().size(), 1u);
    // From 350 to 10 degrees is +20 across the wrap rather than -340. 350 + 20 is 370, so the last
    // check normalizes the yaw before comparing.
    EXPECT_NEAR(m_View.GetYawQueue()[0].m_Total, 20.0f * kViewDeg, 1e-4f);
    EXPECT_TRUE(m_View.GetPitchQueue().empty());
    Run(1.0f);
    EXPECT_NEAR(SCameraMath::NormalizeAngle(m_View.m_fYaw), 10.0f * kViewDeg, 1e-4f);
}

TEST_F(ViewControllerTest, MovesAndTurnsOfTimeZeroEndAtOnce)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.MoveCameraTo(SVector3(100, 0, 0), 0.0f);
    m_View.RotCameraTo(SVector3(30.0f * kViewDeg, 0.0f, 0.0f), 0.0f);
    m_View.Update(0.02f);
    EXPECT_EQ(m_View.GetViewPosition(), SVector3(100, 0, 0));
    EXPECT_NEAR(m_View.m_fYaw, 30.0f * kViewDeg, 1e-6f);
    // A duration of zero must not end up as a divisor; an infinite or NaN position would show
    // here.
    EXPECT_TRUE(std::isfinite(m_Camera.GetPosition(0).x));
}

TEST_F(ViewControllerTest, SecondFreeMoveStartsAtTheFirstOnesEndAndNeverEndsEarlier)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.MoveCameraTo(SVector3(100, 0, 0), 1.0f);
    m_View.MoveCameraTo(SVector3(100, 50, 0), 0.2f);
    ASSERT_EQ(m_View.GetPositionQueue().size(), 2u);
    // The second move is measured from the end of the first, (100, 0, 0), so it holds the
    // difference (0, 50, 0). Its 0.2 s are raised to the 1 s the first one needs, and the two run
    // together and sum to the target.
    EXPECT_EQ(m_View.GetPositionQueue()[1].m_Total, SVector3(0, 50, 0));
    EXPECT_DOUBLE_EQ(m_View.GetPositionQueue()[1].m_fDuration, 1.0);
    Run(1.0f);
    EXPECT_NEAR(m_View.GetViewPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(m_View.GetViewPosition().y, 50.0f, 1e-3f);
}

TEST_F(ViewControllerTest, DirectMoveOverridesTheFollowPlacement)
{
    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_View.Update(0.02f);
    const SVector3 start = m_Camera.GetPosition(0);
    m_View.MoveCameraTo(SVector3(0, 500, 0), 1.0f);
    m_View.Update(0.5f);
    // The move speeds up and slows down evenly, so half the time is half the way, measured from
    // where the camera stood when the move was requested.
    const SVector3 half = start + (SVector3(0, 500, 0) - start) * 0.5f;
    EXPECT_NEAR((m_Camera.GetPosition(0) - half).Length(), 0.0f, 1e-2f);
    m_View.Update(0.5f);
    EXPECT_EQ(m_Camera.GetPosition(0), SVector3(0, 500, 0));
    m_View.Update(0.02f);  // the step that ends it still holds the end point
    m_View.Update(0.02f);  // ended: the follow step places the camera again
    EXPECT_NE(m_Camera.GetPosition(0), SVector3(0, 500, 0));
}

TEST_F(ViewControllerTest, ClampedDistanceChanges)
{
    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_View.SetDistanceNow(300.0f);
    // Within 5 units: nothing queued, the desired distance still moves.
    m_View.SetViewDistance(0.3f, 4.0f, 1);
    EXPECT_TRUE(m_View.GetDistanceQueue().empty());
    EXPECT_FLOAT_EQ(m_View.GetDesiredViewDistance(), 304.0f);
    // Beyond the maximum: stops at 1600.
    m_View.SetViewDistance(0.3f, 5000.0f, 1);
    // 304 + 5000 is far past the limit, so both the desired distance and the one reached end at
    // 1600.
    EXPECT_FLOAT_EQ(m_View.GetDesiredViewDistance(), 1600.0f);
    Run(0.4f);
    EXPECT_NEAR(m_View.GetDistance(), 1600.0f, 1e-2f);
}

TEST_F(ViewControllerTest, DistanceModelSavesAndRestores)
{
    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    m_View.SetDistanceNow(25.0f);
    m_View.SwitchDistanceModel(SViewController::DISTANCE_CLOSE_UP);
    Run(1.1f);
    // The close-up distance of 30 acts as a ceiling: 25 is already nearer and stays.
    EXPECT_FLOAT_EQ(m_View.GetDistance(), 25.0f);
    m_View.SwitchDistanceModel(SViewController::DISTANCE_NORMAL);
    m_View.SetDistanceNow(40.0f);
    m_View.SwitchDistanceModel(SViewController::DISTANCE_CLOSE_UP);
    Run(1.1f);
    EXPECT_NEAR(m_View.GetDistance(), 30.0f, 1e-3f);
    // Going back restores the distance held on entering close-up, here 40, and the desired
    // distance with it.
    m_View.SwitchDistanceModel(SViewController::DISTANCE_NORMAL);
    Run(1.1f);
    EXPECT_NEAR(m_View.GetDistance(), 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m_View.GetDesiredViewDistance(), 40.0f);
}

TEST_F(ViewControllerTest, SetViewFocusWithTheSameNodeOrNothingChangesNothing)
{
    SSceneNode focus;
    m_View.SetViewFocus(nullptr);
    m_View.SetViewFocus(&focus);
    // The pending change serves as a marker: setting the same node again must keep it, while
    // clearing the focus empties the queue.
    m_View.AddPitchInterpolation(0.0f, 1.0f, 1.0f, 0.1f);
    m_View.SetViewFocus(&focus);
    EXPECT_EQ(m_View.GetPitchQueueSize(), 1u);
    m_View.SetViewFocus(nullptr);
    EXPECT_EQ(m_View.GetPitchQueueSize(), 0u);
    EXPECT_EQ(m_View.GetFocusNode(), nullptr);
}

TEST_F(ViewControllerTest, CharacterFocusHeightIgnoresSmallChangesWhileMoving)
{
    FakeCharacter c;
    c.SetPlacedPosition(SVector3(0, 0, 0));
    m_View.SetViewFocus(&c);
    m_View.Update(0.02f);  // snap
    // The focus height is the placed height plus the stand height of 100 plus 10, so a placed
    // height of 0 gives 110.
    EXPECT_FLOAT_EQ(m_View.m_FocusPoint.y, 110.0f);
    c.moving = true;
    c.SetPlacedPosition(SVector3(0, 8, 0));
    m_View.Update(0.02f);
    EXPECT_FLOAT_EQ(m_View.m_FocusPoint.y, 110.0f);
    c.SetPlacedPosition(SVector3(0, 40, 0));
    // While the character moves, a rise of 8 is ignored, but one of 40 makes 150 the target and
    // starts a blend. After 0.12 s the height is between the two, and after 0.32 s it has arrived.
    m_View.Update(0.02f);
    Run(0.1f);
    EXPECT_GT(m_View.m_FocusPoint.y, 110.0f);
    EXPECT_LT(m_View.m_FocusPoint.y, 150.0f);
    Run(0.2f);
    EXPECT_NEAR(m_View.m_FocusPoint.y, 150.0f, 1e-3f);
    // Standing still: at once.
    c.moving = false;
    c.SetPlacedPosition(SVector3(0, 45, 0));
    m_View.Update(0.02f);
    EXPECT_FLOAT_EQ(m_View.m_FocusPoint.y, 155.0f);
}

TEST_F(ViewControllerTest, CameraFocusOfTimeZeroLooksAtTheTargetNextUpdate)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.SetCameraPosition(SVector3(0, 0, 0));
    m_View.Update(0.02f);
    const SVector3 point(100, 0, 0);
    m_View.SetCameraFocus(SViewController::FOCUS_POINT, &point, 0);
    m_View.Update(0.02f);
    // Turning the forward axis +z by the camera's orientation gives the view direction; +x means
    // that it faces the point.
    const SVector3 forward = m_Camera.GetOrientation(0) * SVector3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
}

TEST_F(ViewControllerTest, CameraFocusTurnsAtConstantSpeed)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.Update(0.02f);
    const SVector3 point(100, 0, 0);
    // The time is in milliseconds, while Update() takes seconds. 0.5 s is half of 1000 ms and
    // gives half of the 90 degree turn; the 0.6 s after that go past the end and must stop at 90.
    m_View.SetCameraFocus(SViewController::FOCUS_POINT, &point, 1000);
    m_View.Update(0.5f);
    float yaw, pitch, roll;
    m_Camera.GetOrientation(0).ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_NEAR(yaw, 45.0f * kViewDeg, 1e-2f);
    m_View.Update(0.6f);
    m_Camera.GetOrientation(0).ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_NEAR(yaw, 90.0f * kViewDeg, 1e-3f);
}

TEST_F(ViewControllerTest, FollowToFreeKeepsTheCameraAndBackBlends)
{
    SSceneNode focus;
    m_View.SetViewFocus(&focus);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 0.0f, 0);
    m_View.SetDistanceNow(400.0f);
    Run(0.1f);
    const SVector3 before = m_Camera.GetPosition(0);
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.Update(0.02f);
    // Free control has to take over the pose the follow step left, or the view would jump on the
    // change of model.
    EXPECT_NEAR((m_Camera.GetPosition(0) - before).Length(), 0.0f, 1e-2f);
    m_View.MoveCameraTo(before + SVector3(0, 300, 0), 0.0f);
    Run(0.1f);
    const SVector3 moved = m_Camera.GetPosition(0);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 1.0f, 0);
    m_View.Update(0.02f);
    EXPECT_LT((m_Camera.GetPosition(0) - moved).Length(), 10.0f);  // starts where it was
    // Its first frames barely move it, yet it is on its way until the blend ends.
    EXPECT_TRUE(m_View.IsBlending());
    Run(1.1f);
    EXPECT_NEAR((m_Camera.GetPosition(0) - before).Length(), 0.0f, 0.5f);
    EXPECT_FALSE(m_View.IsBlending());
    // A blend left behind by a model whose frames do not advance it is no motion.
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW, 0, 1.0f, 0);
    m_View.SetViewFocus(nullptr);
    // IsPositionBlending() tells that a blend is pending; IsBlending() also needs the model to
    // advance it. Follow without a focus does nothing in its frames, so here the blend is pending
    // but not running.
    EXPECT_TRUE(m_View.IsPositionBlending());
    EXPECT_FALSE(m_View.IsBlending());
}

// ---- Tracks ----

TEST_F(ViewControllerTest, FollowCurveLeftTimeStretchesTheRest)
{
    SCameraAction* track = TwoKeyTrack(SVector3(), SVector3(1000, 0, 0), 10.0f);
    m_View.SetCameraFollowCurve(track, -1, -1, 10.0f, 0.0f, 5.0f);
    track->Release();
    m_View.SetCurCameraFollowCurveLeftTime(2.0f);
    // Of 10 s, 5 are left and have to pass in 2, so both times shrink by 2 / 5: the length becomes
    // 4 and the time 2. The place on the curve stays the same, 5 / 10 = 2 / 4.
    EXPECT_FLOAT_EQ(m_View.GetCurveLength(), 4.0f);
    EXPECT_FLOAT_EQ(m_View.GetCurveTime(), 2.0f);
}

TEST_F(ViewControllerTest, FollowCurveModelWalksTheCurve)
{
    SCameraAction* track = TwoKeyTrack(SVector3(), SVector3(1000, 0, 0), 2.0f);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW_CURVE, 0, 0.0f, 0);
    m_View.SetCameraFollowCurve(track, -1, -1, 2.0f, 0.0f, 0.0f);
    track->Release();
    m_View.Update(1.0f);
    EXPECT_NEAR(m_Camera.GetPosition(0).x, 500.0f, 6.0f);
    m_View.Update(5.0f);
    EXPECT_NEAR(m_Camera.GetPosition(0).x, 1000.0f, 1e-2f);
}

TEST_F(ViewControllerTest, StartYawFarAwayJumpsInsteadOfBlending)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    SCameraAction* far = TwoKeyTrack(SVector3(0, 0, 500), SVector3(100, 0, 500), 1.0f, 46.0f);
    far->SetCamera(&m_Camera);  // a track without a camera turns nothing
    // The track starts 46 degrees away from the current yaw of 0, too far to blend, so the view
    // jumps despite the blend time of 1 s and the call returns false. The second track starts at
    // 44 degrees, blends and returns true.
    EXPECT_FALSE(m_View.PlayCameraAction(far, 0, SVector3(), SQuaternion(), 1.0f, 1.0f, 0, -1, 1.0f, 0.0f, 0,
                                         SVector3()));
    EXPECT_NEAR(m_View.m_fYaw, 46.0f * kViewDeg, 1e-4f);
    EXPECT_EQ(m_View.GetViewPosition(), SVector3(0, 0, 500));
    far->Release();

    SCameraAction* near = TwoKeyTrack(SVector3(0, 0, 500), SVector3(100, 0, 500), 1.0f, 44.0f);
    near->SetCamera(&m_Camera);
    // The jump has changed yaw and position; both go back so that the second track is also
    // measured from yaw 0 at the origin.
    m_View.m_fYaw = 0.0f;
    m_View.SetCameraPosition(SVector3());
    EXPECT_TRUE(m_View.PlayCameraAction(near, 0, SVector3(), SQuaternion(), 1.0f, 1.0f, 0, -1, 1.0f, 0.0f, 0,
                                        SVector3()));
    near->Release();
    m_View.Update(0.01f);
    float yaw, pitch, roll;
    m_Camera.GetOrientation(0).ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_LT(yaw, 5.0f * kViewDeg);  // still near where it looked
}

TEST_F(ViewControllerTest, RestartingThePlayingTrackKeepsItAlive)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    SCameraAction* track = TwoKeyTrack(SVector3(), SVector3(100, 0, 0), 1.0f);
    m_View.PlayCameraAction(track, 0, SVector3(), SQuaternion(), 1.0f, 0.0f, 0, -1, 1.0f, 0.0f, 0, SVector3());
    track->Release();  // the controller holds the only reference now
    EXPECT_EQ(track->GetRef(), 1);
    // Works on the track already playing, which lives on the controller's single reference.
    // Letting go of it before taking a new one would destroy the track.
    m_View.SetCurCurveRelative(0, SVector3(), SQuaternion(), 0, 0.0f);
    m_View.CacheFreeControlCurve();
    // One reference is for the playing curve and one for the cached copy. Restoring empties the
    // cache, so the count falls back to 1 with the same track playing.
    EXPECT_EQ(track->GetRef(), 2);
    m_View.RestoreFreeControlCurve(0.0f);
    EXPECT_EQ(track->GetRef(), 1);
    EXPECT_EQ(m_View.GetCurrentCurveAction(), track);
    EXPECT_EQ(m_View.GetCachedCurve().track, nullptr);
    m_View.StopCameraAction();
    EXPECT_EQ(m_View.GetCurrentCurveAction(), nullptr);
}

TEST_F(ViewControllerTest, FreeControlTrackPlaysAndLoopsFromItsKey)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    SCameraAction* track = new SCameraAction;
    track->AddKeyPoint(ViewKey(SVector3(0, 0, 0), 1.0f));
    track->AddKeyPoint(ViewKey(SVector3(100, 0, 0), 1.0f));
    track->AddKeyPoint(ViewKey(SVector3(200, 0, 0), 1.0f));
    m_View.PlayCameraAction(track, 0, SVector3(), SQuaternion(), 2.0f, 0.0f, 0, -1, 1.0f, 0.0f, 0, SVector3());
    m_View.Update(1.0f);
    EXPECT_NEAR(m_Camera.GetPosition(0).x, 100.0f, 1.0f);
    m_View.Update(1.5f);
    EXPECT_NEAR(m_Camera.GetPosition(0).x, 200.0f, 1e-2f);
    // A position the track does not pass through, so that an ended track still placing the camera
    // would show.
    m_Camera.SetPosition(SVector3(-1, -1, -1));
    m_View.Update(0.1f);  // ended without loop: the camera is left alone
    EXPECT_EQ(m_Camera.GetPosition(0), SVector3(-1, -1, -1));

    // With loop and loop key 2 the restart begins where key 2's segment starts (time 1 of 2).
    m_View.PlayCameraAction(track, 0, SVector3(), SQuaternion(), 2.0f, 0.0f, 1, 2, 1.0f, 2.0f, 0, SVector3());
    m_View.Update(0.1f);
    // The time is exactly 1 and not 1.1: the step of 0.1 s is not added on top of the restart
    // point.
    EXPECT_FLOAT_EQ(m_View.GetPlayingCurve().time, 1.0f);
    EXPECT_TRUE(m_View.IsPositionBlending());
    track->Release();
}

TEST_F(ViewControllerTest, OffsetsReturnTogetherOrStay)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    m_View.AddYawOffsetInterpolation(0.0f, 0.0f, 0.0f, 0.5f);
    m_View.AddPitchOffsetInterpolation(0.0f, 0.0f, 0.0f, 0.2f);
    m_View.Update(0.02f);
    EXPECT_FLOAT_EQ(m_View.GetYawOffset(), 0.5f);
    m_View.ClearFreeControlOffsetAngle(0.0f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(m_View.GetYawOffset(), 0.5f);
    // The argument acts as a rate, which is why 0 above changes nothing. Yaw 0.5 at rate 1 takes
    // 0.5 s, and pitch 0.2 is spread over the same time, so at 0.25 s both are half way, at 0.25
    // and 0.1.
    m_View.ClearFreeControlOffsetAngle(1.0f);
    Run(0.25f, 0.05f);
    EXPECT_NEAR(m_View.GetYawOffset(), 0.25f, 1e-4f);
    EXPECT_NEAR(m_View.GetPitchOffset(), 0.1f, 1e-4f);
    Run(0.25f, 0.05f);
    EXPECT_NEAR(m_View.GetYawOffset(), 0.0f, 1e-6f);
    EXPECT_NEAR(m_View.GetPitchOffset(), 0.0f, 1e-6f);
}

TEST_F(ViewControllerTest, ScaleChangeOfTimeZeroIsNetOfPendingChanges)
{
    m_View.SetCameraControlModel(SViewController::MODEL_FREE, 0, 0.0f, 0);
    SCameraAction* track = TwoKeyTrack(SVector3(), SVector3(100, 0, 0), 1.0f);
    m_View.PlayCameraAction(track, 0, SVector3(), SQuaternion(), 1.0f, 0.0f, 0, -1, 1.0f, 0.0f, 0, SVector3());
    track->Release();
    m_View.ChangeFreeModeCurveScale(2.0f, 1.0f);  // +1 pending
    m_View.ChangeFreeModeCurveScale(3.0f, 0.0f);
    // The first change leaves +1 pending on a scale of 1. The change to 3 applies at once what the
    // pending part does not cover, 3 - (1 + 1) = 1, which gives 2; the pending +1 then leads to 3.
    EXPECT_FLOAT_EQ(m_View.GetPlayingCurve().scale, 2.0f);
}

TEST_F(ViewControllerTest, FollowCurveRisesWithTheFocusHeight)
{
    m_Services.navigation = true;
    m_Services.boxMinY = -100.0f;
    SSceneNode focus;
    focus.SetPlacedPosition(SVector3(0, 50, 0));
    m_View.SetViewFocus(&focus);
    m_View.SetCameraControlModel(SViewController::MODEL_FOLLOW_CURVE, 0, 0.0f, 0);
    m_View.SetCameraPosition(SVector3(0, 10, 0));
    m_View.Update(0.02f);
    // The rise is the focus height above the bottom of the navigation box: 50 - (-100) = 150,
    // added to the 10 the camera was given.
    EXPECT_NEAR(m_Camera.GetPosition(0).y, 10.0f + 150.0f, 1e-3f);
}

TEST_F(ViewControllerTest, LiftIsBoundedWhereEveryHeightReports)
{
    SOctreeSceneManager scene;
    m_Services.scene = &scene;
    Wall* ground = new Wall;
    ground->SetLocalBox(SBox(SVector3(-1000, -100, -1000), SVector3(1000, 0, 1000)));
    ground->NotifyTransformChanged();
    ASSERT_TRUE(scene.AddSceneNode(ground));
    ground->Release();
    // Every point above the ground box reports: the lift is bounded.
    m_Camera.SetPosition(SVector3(0, -50, 0));
    SViewController::LiftCameraAboveGround(&m_Camera);
    // The camera starts 50 below the ground's top face at y = 0 and has to end above it. A climb
    // that went on while something reports would not end here without the bound.
    EXPECT_GT(m_Camera.GetPosition(0).y, 0.0f);
    EXPECT_TRUE(std::isfinite(m_Camera.GetPosition(0).y));
    m_Services.scene = nullptr;
}

}  // namespace
