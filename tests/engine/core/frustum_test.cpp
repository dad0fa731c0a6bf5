// Frustum projection and culling, camera shakes and look-at, viewport conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/frustum.h"

namespace {

// Checks SCamera's projection, box culling, look-at and shakes, and SViewport's conversions
// between world and screen. The tests start from a fresh camera or viewport, change it through its
// setters and compare the matrices and poses that follow. DepthAt gives the projected depth of a
// point on the z axis; its argument is a distance from the camera only while the camera keeps its
// starting pose. Shakes move on only with Tick, and they show in the pose read with index 0, while
// index 1 reads the camera's own pose.
float DepthAt(SCamera& cam, float z)
{
    return SVector3(0, 0, z).TransformProject(cam.GetViewProjMatrix()).z;
}

TEST(Frustum, DefaultPerspectiveMapsNearAndFarToMinusOneAndOne)
{
    SCamera cam;
    EXPECT_EQ(cam.GetProjectionType(), 0);
    EXPECT_FLOAT_EQ(cam.GetNearClip(), 10.0f);
    EXPECT_FLOAT_EQ(cam.GetFarClip(), 100000.0f);
    EXPECT_EQ(cam.GetViewMatrix(), SMatrix4());
    EXPECT_NEAR(DepthAt(cam, 10.0f), -1.0f, 1e-4);
    EXPECT_NEAR(DepthAt(cam, 100000.0f), 1.0f, 1e-4);
}

TEST(Frustum, OrthographicTypesAgreeAndUnknownTypeKeepsTheProjection)
{
    SCamera a, b;
    a.SetProjectionType(1);
    b.SetProjectionType(3);
    EXPECT_EQ(a.GetProjectionMatrix(), b.GetProjectionMatrix());
    // The orthographic projection puts the near plane at depth 0, where the perspective one puts
    // it at -1.
    EXPECT_NEAR(DepthAt(a, 10.0f), 0.0f, 1e-6);
    const SMatrix4 ortho = a.GetProjectionMatrix();
    a.SetProjectionType(7);
    EXPECT_EQ(a.GetProjectionMatrix(), ortho);
}

// A box with both culling answers: classify is 0 for outside, 1 for crossing and 2 for wholly
// inside, and a box is visible when it is not 0.
struct BoxCase {
    const char* name;
    SBox box;
    bool visible;
    int classify;
};

TEST(Frustum, BoxTests)
{
    // An infinite box reaches past the planes on all sides, so it counts as crossing, not inside;
    // the null box counts as outside.
    SBox infinite;
    infinite.SetInfinite();
    const BoxCase cases[] = {
        {"ahead, inside", SBox(SVector3(-10, -10, 900), SVector3(10, 10, 1000)), true, 2},
        {"across the left plane", SBox(SVector3(-2000, -10, 900), SVector3(0, 10, 1000)), true, 1},
        {"behind the camera", SBox(SVector3(-10, -10, -1000), SVector3(10, 10, -900)), false, 0},
        {"beyond far", SBox(SVector3(-10, -10, 200000), SVector3(10, 10, 200100)), false, 0},
        {"null", SBox(), false, 0},
        {"infinite", infinite, true, 1},
    };
    SCamera cam;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cam.IsVisible(c.box), c.visible);
        EXPECT_EQ(cam.ClassifyBox(c.box), c.classify);
    }
}

TEST(Camera, LookAtItsOwnPositionOnlyStoresTheTarget)
{
    SCamera cam;
    cam.SetPosition(SVector3(5, 5, 5));
    const SQuaternion before = cam.GetOrientation(1);
    // The target is the camera's own position, so there is no direction to turn to and the
    // orientation must stay exactly as it was.
    cam.LookAt(SVector3(5, 5, 5), SVector3(0, 1, 0));
    EXPECT_EQ(cam.GetLookAtTarget(), SVector3(5, 5, 5));
    EXPECT_EQ(cam.GetOrientation(1), before);
}

TEST(Camera, LookAtTurnsTheDirectionToTheTarget)
{
    SCamera cam;
    cam.LookAt(SVector3(100, 0, 0), SVector3(0, 1, 0));
    const SVector3 d = cam.GetDirection(0);
    EXPECT_NEAR(d.x, 1.0f, 1e-5);
    EXPECT_NEAR(d.z, 0.0f, 1e-5);
}

TEST(Camera, ShakeEntryDecaysAndEndsAfterItsFrame)
{
    SCamera cam;
    cam.Shake(1.0f, SVector3(0, 2, 0), SVector3(0, 10, 0), SVector3(0, 0, 0), 10.0f, SVector3(0, 0, 0), 1, 0);
    cam.Tick(0.5f);
    cam.Tick(0.5f);
    const SCameraShake& e = cam.GetShakeEntry(0);
    // The amplitude falls as 1 / (1 + decay * elapsed)^2: after 1 s with a decay of 10 that is 10
    // / 11^2 = 10/121.
    EXPECT_NEAR(e.currentRotationAmplitude.y, 10.0f / 121.0f, 1e-5);
    // The tick that reaches the duration ends the entry, yet the camera still counts as shaking
    // for that frame; the next tick clears it.
    EXPECT_EQ(e.active, 0);
    EXPECT_TRUE(cam.IsShaking());
    cam.Tick(0.1f);
    EXPECT_FALSE(cam.IsShaking());
}

TEST(Camera, TheThirtyThirdShakeIsDropped)
{
    SCamera cam;
    for (int i = 0; i < 33; ++i)
        cam.Shake(1.0f, SVector3(1, 1, 1), SVector3(1, 1, 1), SVector3(0, 0, 0), 10.0f, SVector3(0, 0, 0), 1, 0);
    // There is room for 32 entries, so the last call leaves the count as it is. StopShake empties
    // them at once, without a Tick.
    EXPECT_EQ(cam.ActiveShakeCount(), 32);
    cam.StopShake();
    EXPECT_EQ(cam.ActiveShakeCount(), 0);
}

TEST(Camera, CombinedShakeIsClampedInTranslationAndAngle)
{
    SCamera cam;
    cam.SetPosition(SVector3(1, 2, 3));
    // At elapsed 1 s a 0.25 Hz wave is at its crest; no decay keeps the full amplitude.
    const float yawDegrees = 0.2f * SMath::RAD_TO_DEG;
    // The duration of 10 s keeps the entry running at 1 s, where sin(2 pi * 0.25 * 1) = 1.
    cam.Shake(10.0f, SVector3(0.25f, 0.25f, 0.25f), SVector3(0, yawDegrees, 0), SVector3(5000, 0, 0), 0.0f,
              SVector3(0, 0, 0), 1, 0);
    cam.Tick(1.0f);
    const SMatrix4& m = cam.GetCombinedShakeMatrix();
    // The shift of 5000 is cut to 1000, and the yaw of 0.2 rad to 0.0785 rad, about 4.5 degrees.
    EXPECT_NEAR(m.GetTranslation().x, 1000.0f, 1e-2);
    float yaw, pitch, roll;
    SQuaternion::FromRotationMatrix(m).ToRotationYawPitchRoll(yaw, pitch, roll);
    EXPECT_NEAR(yaw, 0.0785f, 1e-4);
    // Only the shaken pose moves; the own position stays.
    EXPECT_EQ(cam.GetPosition(1), SVector3(1, 2, 3));
    EXPECT_NE(cam.GetPosition(0), SVector3(1, 2, 3));
}

TEST(Viewport, LookPointMapsToTheScreenCentreAndBack)
{
    SViewport vp;
    vp.m_nWidth = 960;
    vp.m_nHeight = 640;
    // The camera is given the same ratio as the viewport's size, 1.5, by hand.
    vp.m_Camera.SetAspectRatio(960.0f / 640.0f);
    vp.m_Camera.SetPosition(SVector3(100, 50, -200));
    vp.m_Camera.LookAt(SVector3(400, 0, 500), SVector3(0, 1, 0));
    const SVector3 s = SViewport::WorldToScreen(&vp, SVector3(400, 0, 500));
    EXPECT_NEAR(s.x, 480.0f, 2.0f);
    EXPECT_NEAR(s.y, 320.0f, 2.0f);
    const SRay ray = SViewport::ScreenToRay(&vp, 480.0f, 320.0f, 0);
    // The ray through the centre pixel must run from the camera to the look target; for unit
    // vectors a dot product of 1 means the same direction.
    const SVector3 want = (SVector3(400, 0, 500) - SVector3(100, 50, -200)).GetNormalized();
    EXPECT_NEAR(ray.direction.Dot(want), 1.0f, 1e-4);
}

}  // namespace
