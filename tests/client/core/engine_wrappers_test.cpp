// Camera wrappers: what reaches the facade, shake pacing, focus and follow models.
#include "client/core/engine_wrappers.h"

#include <gtest/gtest.h>

#include "client/core/mesh_unit.h"
#include "tests/client/core/recording_graphic.h"

using namespace unittest;

namespace {

// Drives a camera object against a recording graphics facade and compares the text of the calls
// that arrive there, so the order and position of each argument are part of what is tested. The
// fixture supplies the log, the facade and a test clock, and the tests move that clock by hand.
// Expected logs are compared whole, so a test with several steps clears the log before the next
// one. State kept inside the camera (control model, focus node, time of the last shake) carries
// over from step to step within a test.
class CameraTest : public EngineLayerTest {
protected:
    SClientCamera m_Camera;
    SShakeCameraDesc m_Shake{500, 1, 2, 3};
};

TEST_F(CameraTest, ShakesCloserThan300MsAreDropped)
{
    m_Camera.Shake(false, m_Shake);
    // The fixture clock stands at 10000, so this second shake comes at 10299, one millisecond
    // inside the limit.
    SAdvanceTestMilliSecondes(299);
    m_Camera.Shake(false, m_Shake);
    EXPECT_EQ(m_Log, (CallLog{"ShakeCamera(500)"}));

    SAdvanceTestMilliSecondes(1);  // 300 ms after the first
    m_Camera.Shake(false, m_Shake);
    EXPECT_EQ(m_Log.size(), 2u);
    // 10000 + 299 + 1. The shake dropped at 10299 did not move the stored time; had it done so,
    // this one would be only 1 ms old and dropped as well.
    EXPECT_EQ(m_Camera.GetLastShake(), 10300u);

    m_Camera.Shake(true, m_Shake);  // forced: at once
    EXPECT_EQ(m_Log.size(), 3u);
}

TEST_F(CameraTest, ShakeIntervalSurvivesClockWrap)
{
    // This is 256 ms before the 32-bit clock wraps. The elapsed time has to come from unsigned
    // subtraction: 0x10 - 0xFFFFFF00 is 0x110, or 272, although the later reading is the smaller
    // number.
    SSetTestMilliSecondes(0xFFFFFF00u);
    m_Camera.Shake(false, m_Shake);
    SSetTestMilliSecondes(0x10u);  // 272 ms later, across the wrap
    m_Camera.Shake(false, m_Shake);
    EXPECT_EQ(m_Log.size(), 1u);
    SSetTestMilliSecondes(0x30u);  // 304 ms later
    m_Camera.Shake(false, m_Shake);
    EXPECT_EQ(m_Log.size(), 2u);
}

TEST_F(CameraTest, FocusByControlModel)
{
    SMeshUnit unit;
    ASSERT_TRUE(unit.Create(0, nullptr, 1));
    const int32_t node = unit.GetNode();
    // Creating the unit may reach the facade too; clearing here leaves only the focus calls to
    // compare.
    m_Log.clear();

    // Fresh camera (model 0): the engine focuses the view on the node.
    m_Camera.SetFocus(&unit, 250);
    // In model 0 the node slot of SetCameraFocus stays -1 and the node travels in SetViewFocus. In
    // the free model below it is the reverse: the node is inside SetCameraFocus and no
    // SetViewFocus follows.
    EXPECT_EQ(m_Log, (CallLog{"SetCameraFocus(1,(-1,1,),250)", Call("SetViewFocus", node)}));
    EXPECT_EQ(m_Camera.GetFocusNode(), node);

    m_Log.clear();
    m_Camera.SetControlModel(SClientCamera::kModelFollowCurve);
    // A null unit drops the focus: the 250 passed in is not forwarded but sent as 0, the view
    // focus goes to -1 and so does the stored node.
    m_Camera.SetFocus(nullptr, 250);
    EXPECT_EQ(m_Log, (CallLog{"SetCameraControlModel(4,0,1,0,1)", "SetCameraFocus(0,none,0)", "SetViewFocus(-1)"}));
    EXPECT_EQ(m_Camera.GetFocusNode(), -1);

    m_Log.clear();
    m_Camera.SetControlModel(SClientCamera::kModelFree);
    m_Camera.SetFocus(&unit, 40);
    EXPECT_EQ(m_Log, (CallLog{"SetCameraControlModel(2,0,1,0,1)", Call("SetCameraFocus", 1, Call("", node, 1, ""), 40)}));

    m_Log.clear();
    m_Camera.ExitCamera();
    EXPECT_EQ(m_Log, (CallLog{"SetViewFocus(-1)"}));
}

// SetFollow picks the model from its arguments: neither unit nor curve gives 2, a unit alone gives
// 1, a unit with a curve gives 4. An empty curve name and a null one both count as no curve.
TEST_F(CameraTest, FollowModels)
{
    // No curve and no unit: free model with the curve offset limits.
    m_Camera.SetFollow(nullptr, 5, 6, 7, "", "key");
    EXPECT_EQ(m_Log, (CallLog{"SetCameraControlModel(2,5,7,0,0)",
                              "SetCameraCurveModelMaxOffsetAngle(1820,-9102,5461,-5461)"}));
    EXPECT_EQ(m_Camera.GetControlModel(), SClientCamera::kModelFree);

    SMeshUnit unit;
    ASSERT_TRUE(unit.Create(0, nullptr, 1));
    const int32_t node = unit.GetNode();
    m_Log.clear();
    m_Camera.SetFollow(&unit, 5, 6, 7, nullptr, nullptr);
    EXPECT_EQ(m_Log, (CallLog{Call("SetViewFocus", node), "SetCameraControlModel(1,5,1,6,7)"}));
    EXPECT_EQ(m_Camera.GetControlModel(), SClientCamera::kModelFollowNode);

    m_Log.clear();
    m_Camera.SetFollow(&unit, 5, 6, 7, "curveA", "key");
    // The order matters here: the view lets go of its node, the model is set, then the curve and
    // its limits, and the camera focus comes last with 5 as its time. The single key is sent as
    // both start and end key.
    EXPECT_EQ(m_Log, (CallLog{"SetViewFocus(-1)", "SetCameraControlModel(4,5,1,6,7)",
                              "SetCameraFollowCurve(curveA,key,key,0)",
                              "SetCameraCurveModelMaxOffsetAngle(1820,-9102,5461,-5461)",
                              Call("SetCameraFocus", 1, Call("", node, 1, ""), 5), "SetViewFocus(-1)"}));

    // Restore sends the stored model unless free is asked for; reset only stores 2.
    m_Log.clear();
    m_Camera.RestoreControlModel(false);
    m_Camera.RestoreControlModel(true);
    m_Camera.ResetControlModel();
    EXPECT_EQ(m_Log, (CallLog{"SetCameraControlModel(4,0,1,0,1)", "SetCameraControlModel(2,0,1,0,1)"}));
    EXPECT_EQ(m_Camera.GetControlModel(), SClientCamera::kModelFree);
}

TEST_F(CameraTest, FollowCurveTimeInSeconds)
{
    // An empty track name sends nothing, so the log below holds just the second call, with 2500 ms
    // turned into 2.5.
    SClientCamera::SetFollowCurve("", "a", "b", 2500);
    SClientCamera::SetFollowCurve("track", "a", "b", 2500);
    EXPECT_EQ(m_Log, (CallLog{"SetCameraFollowCurve(track,a,b,2.5)"}));
}

// SetCameraRot sends its first argument last, so (1,2,3) arrives as (2,3,1). SGetCameraRotation
// applies the inverse order, and the two must be changed together or a value read and written back
// would turn the camera.
TEST_F(CameraTest, RotationTriplesAreReordered)
{
    SClientCamera::SetCameraRot(1, 2, 3);
    SClientCamera::RotateViewYaw(9);
    SClientCamera::RotateViewNegPitch(9);
    EXPECT_EQ(m_Log, (CallLog{"SetCameraRotation(2,3,1)", "ChangeViewRotationByAngle(9,0,0)",
                              "ChangeViewRotationByAngle(0,-9,0)"}));

    // What SGetCameraRotation reads, SetCameraRot sends back unchanged.
    m_Graphic.m_CameraRotation = SLogicAngles{100, 200, 300};
    int32_t a = 0, b = 0, c = 0;
    SGetCameraRotation(a, b, c);
    EXPECT_EQ(a, 300);
    EXPECT_EQ(b, 100);
    EXPECT_EQ(c, 200);
    m_Log.clear();
    SClientCamera::SetCameraRot(a, b, c);
    EXPECT_EQ(m_Log, (CallLog{"SetCameraRotation(100,200,300)"}));
}

TEST_F(CameraTest, CameraActionArgumentOrder)
{
    // Writes out every argument, including the four places, into the fixture's log, so that the
    // numbering below can be followed through the call.
    struct Capture : RecordingGraphic {
        using RecordingGraphic::RecordingGraphic;
        int32_t PlayCameraAction(const char* track, int32_t duration, int32_t relative, const SLogicVectorBase place[4],
                                 int32_t reserved, int32_t blend, const char* map) override
        {
            m_Log.push_back(Call("PlayCameraAction", track, duration, relative, Vec(place[0]), Vec(place[1]),
                                 Vec(place[2]), Vec(place[3]), reserved, blend, Text(map)));
            return 1;
        }
    } graphic(m_Log);
    SSetClientGraphic(&graphic);

    SClientCamera::PlayCameraAction("mapX", "", 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(m_Log.empty());
    SClientCamera::PlayCameraAction("mapX", "act", 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The arguments 3 to 16 are all different, so a swapped pair would show. 9,10,11 form the
    // first place; 12,13,14 the second, as (13,14,12); 3,4,5 the third; 6,7,8 the fourth, as
    // (7,8,6). 15 is the relative flag and 16 the blend; 0 and 1 are filled in by the wrapper.
    EXPECT_EQ(m_Log, (CallLog{"PlayCameraAction(act,0,15,(9,10,11),(13,14,12),(3,4,5),(7,8,6),1,16,mapX)"}));
}

TEST_F(CameraTest, FreeCurveRequest)
{
    const SLogicVectorBase a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9}, d{10, 11, 12};
    SClientCamera::PlayFreeCurve("map", "track", 1000, 1, a, b, c, d, 77);
    EXPECT_EQ(m_Log, (CallLog{"SetCameraControlModel(2,300,1,0,1)", "PlayFreeControlCurve(track)"}));
    const SFreeControlCurveDesc& desc = m_Graphic.m_LastFreeCurve;
    EXPECT_STREQ(desc.szMap, "map");
    EXPECT_EQ(desc.nDurationMs, 1000);
    EXPECT_EQ(desc.nRelative, 1);
    EXPECT_EQ(desc.Place[3].z, 12);
    EXPECT_EQ(desc.nBlendMs, 300);
    EXPECT_EQ(desc.fScale, 1.0f);
    EXPECT_EQ(desc.nLoop, 0);
    EXPECT_STREQ(desc.szStartKey, "");

    // A 300-character name is cut to 255.
    const std::string longName(300, 'x');
    SClientCamera::PlayFreeCurve("map", longName.c_str(), 0, 0, a, b, c, d, 0);
    // Building the std::string reads up to a NUL, so this also needs the cut name to be
    // terminated.
    EXPECT_EQ(std::string(m_Graphic.m_LastFreeCurve.szTrack), longName.substr(0, 255));
}

TEST_F(CameraTest, NullFacadeMakesEveryCallANoOp)
{
    SSetClientGraphic(nullptr);
    m_Camera.SetFocus(nullptr, 1);
    m_Camera.SetFollow(nullptr, 1, 2, 3, "curve", "k");
    m_Camera.SetControlModel(4);
    m_Camera.RestoreControlModel(true);
    m_Camera.ResetControlModel();
    m_Camera.ExitCamera();
    m_Camera.Shake(true, m_Shake);
    SClientCamera::ResetViewDistance();
    SClientCamera::RotateViewYaw(1);
    SClientCamera::YawCameraBy(1);
    SClientCamera::SetCameraPos(1, 2, 3);
    SClientCamera::SetFocusName(1, 2, 3, "bone");
    SClientCamera::PlayCameraAction("m", "a", 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    SClientCamera::PlayFreeCurve("m", "t", 0, 0, {}, {}, {}, {}, 0);
    SSetGraphicStateFlag(1);
    EXPECT_TRUE(m_Log.empty());
    // The camera's own state stays untouched as well: neither SetControlModel(4) nor
    // ResetControlModel, which otherwise stores 2 without any facade call, changed the model, and
    // the forced shake left no time behind.
    EXPECT_EQ(m_Camera.GetControlModel(), 0);
    EXPECT_EQ(m_Camera.GetFocusNode(), -1);
    EXPECT_EQ(m_Camera.GetLastShake(), 0u);

    // Starting from 5 proves that the getters write zeros instead of leaving their outputs alone.
    int32_t x = 5, y = 5, z = 5;
    SGetCameraPos(x, y, z);
    EXPECT_EQ(x + y + z, 0);
    SGetCameraRotation(x, y, z);
    EXPECT_EQ(x + y + z, 0);
}

}  // namespace
