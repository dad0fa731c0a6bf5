// The control camera: the return after a drag, the follow camera's pitch a drag may give it, the
// map's camera limits, the close-up mode and the combat camera's dirty flag and focus check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/engine_wrappers.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "system/time.h"
#include "tests/support/null_graphic.h"
#include "tests/support/player_ctr_world_base.h"
#include "tests/support/test_logic_links.h"

namespace {

// Records the camera commands as text. Its camera turns its pitch as it is told, or, while its
// frames come late, only once they show what it was told (ShowTurns).
class CameraGraphic : public SNullGraphic {
public:
    void GetCameraRotation(SLogicAngles* angles) override
    {
        if (angles)
            *angles = SLogicAngles{m_Pitch < 0 ? m_Pitch + 65536 : m_Pitch, m_Yaw, 0};
    }
    void ClearFreeControlOffsetAngle(float speed) override { Log("clear " + std::to_string(static_cast<int>(speed))); }
    void SetCameraCurveModelMaxOffsetAngle(int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        Log("limits " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
            std::to_string(d));
    }
    void SetCameraControlModel(int32_t model, int32_t time, int32_t, int32_t, int32_t) override
    {
        Log("model " + std::to_string(model) + " " + std::to_string(time));
    }
    void ChangeViewRotationByAngle(int32_t pitch, int32_t yaw, int32_t ms) override
    {
        Log("rotate " + std::to_string(pitch) + " " + std::to_string(yaw) + (ms ? " in " + std::to_string(ms) : ""));
        if (m_FramesLate) {
            m_PendingPitch += pitch;
            m_PendingYaw += yaw;
        } else {
            m_Pitch += pitch;
            m_Yaw = (m_Yaw + yaw) & 65535;
        }
    }
    void ShowTurns()
    {
        m_Pitch += m_PendingPitch;
        m_Yaw = (m_Yaw + m_PendingYaw) & 65535;
        m_PendingPitch = 0;
        m_PendingYaw = 0;
    }
    void PlayFreeControlCurve(const SFreeControlCurveDesc&) override { Log("free curve"); }
    void SetCurrentViewDistance(float distance, int32_t reset) override
    {
        Log("distance " + std::to_string(static_cast<int>(distance)) + " " + std::to_string(reset));
    }
    void Log(const std::string& line) { m_Log.push_back(line); }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : m_Log) {
            if (l == line)
                return true;
        }
        return false;
    }
    std::vector<std::string> m_Log;
    int32_t m_Pitch = 0;
    int32_t m_Yaw = 0;
    bool m_FramesLate = false;
    int32_t m_PendingPitch = 0;
    int32_t m_PendingYaw = 0;
};

// A local character on a map of type 0 with a revive table whose path detail each test sets.
class CameraWorld : public znvtest::PlayerCtrWorldBase {
public:
    bool HasLocal() override { return true; }
    bool IsDead() override { return false; }
    bool HasMap() override { return true; }
    int32_t GetMapId() override { return 1; }
    bool IsMapSceneLoaded() override { return true; }
    bool IsRunning() override { return m_Running; }
    int32_t GetMapType() override { return m_MapType; }
    bool IsMapInCombat() override { return m_InCombat; }
    bool MoviePlaying() override { return m_Movie; }
    int32_t NearestPosId(const SLogicVectorBase&) override { return 1; }
    bool GetPathDetail(int32_t, int32_t, SCtrPathDetail& out) override
    {
        if (!m_HasDetail)
            return false;
        for (int i = 0; i < 4; ++i)
            out.m_Limits[i] = m_Limits[i];
        return true;
    }
    bool GetCombatFocus(SLogicVectorBase& pos, int32_t& dir, SRepresentUnit*& unit) override
    {
        pos = m_Focus;
        dir = 0;
        unit = nullptr;
        return true;
    }

    bool m_Running = false;
    int32_t m_MapType = 0;
    bool m_InCombat = false;
    bool m_Movie = false;
    bool m_HasDetail = true;
    int32_t m_Limits[4] = {0, 0, 0, 0};
    SLogicVectorBase m_Focus{100, 100, 100};
};

class PlayerCtrCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetTestMilliSecondes(20000);
        SSetClientGraphic(&m_Graphic);
        znvtest::TestLinks().pPlayerCtrWorld = &m_World;
    }
    void TearDown() override
    {
        // The client scene lives for the process: the map kind a test set must not reach the next.
        SGetClientScene().Camera().SetControlModel(0);
        znvtest::TestLinks().pPlayerCtrWorld = nullptr;
        SSetClientGraphic(nullptr);
        SClearTestMilliSecondes();
    }

    CameraGraphic m_Graphic;
    CameraWorld m_World;
    SClientPlayerCtrMgr m_Ctr;
};

TEST_F(PlayerCtrCamera, DragReturnsAfter3000MsOnlyInNormalMode)
{
    m_Ctr.TouchMove(5, -3);
    EXPECT_TRUE(m_Graphic.Has("rotate 0 5"));
    EXPECT_TRUE(m_Graphic.Has("rotate -3 0"));
    SAdvanceTestMilliSecondes(2999);
    m_Ctr.Tick10();
    EXPECT_FALSE(m_Graphic.Has("clear 18"));
    SAdvanceTestMilliSecondes(1);
    m_Ctr.Tick10();
    EXPECT_TRUE(m_Graphic.Has("clear 18"));
    EXPECT_EQ(m_Ctr.GetDragTime(), 0u);

    m_Ctr.TouchScroll(1);
    ASSERT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_CLOSE);
    m_Graphic.m_Log.clear();
    m_Ctr.TouchMove(1, 1);
    SAdvanceTestMilliSecondes(10000);
    m_Ctr.Tick10();
    EXPECT_FALSE(m_Graphic.Has("clear 18")) << "the close-up camera never returns by itself";
}

// The sum of the pitch turns sent.
int32_t PitchTurned(const std::vector<std::string>& log)
{
    int32_t sum = 0;
    for (const std::string& l : log) {
        if (l.rfind("rotate ", 0) == 0)
            sum += std::stoi(l.substr(7));
    }
    return sum;
}

// The camera following the character itself (a map without follow curves, or the close-up) turns
// its own pitch under a drag: a drag up lowers it toward the ground, where its collision pulls it
// into the character looking at the sky. A drag keeps it from level with the point it looks at up
// to 60 degrees down, and it turns back by what the drags gave it once they rest, as a track's
// view does. A camera already outside that range is only kept from going further.
TEST_F(PlayerCtrCamera, ADragKeepsTheFollowCameraAboveTheGroundAndTurnsItBack)
{
    const struct {
        int32_t from;
        int32_t step;
        int32_t steps;
        int32_t turned;
    } cases[] = {
        {2731, -600, 7, -2731},  // 15 degrees down, dragged up by 140 pixels: stops level
        {2731, 900, 12, 8192},   // dragged down: stops at 60 degrees
        {2731, -300, 4, -1200},  // within the range: as dragged
        {-1000, -600, 3, 0},     // already looking up: no further
    };
    SGetClientScene().Camera().SetControlModel(SClientCamera::kModelFollowNode);
    for (const auto& c : cases) {
        m_Graphic.m_Pitch = c.from;
        m_Graphic.m_Log.clear();
        for (int i = 0; i < c.steps; ++i) {
            m_Ctr.TouchMove(4, c.step);
            SAdvanceTestMilliSecondes(50);
            m_Ctr.Tick10();
        }
        EXPECT_EQ(PitchTurned(m_Graphic.m_Log), c.turned) << c.from << " " << c.step;
        EXPECT_GE(m_Graphic.m_Pitch, std::min(c.from, 0));
        m_Graphic.m_Log.clear();
        SAdvanceTestMilliSecondes(3000);
        m_Ctr.Tick10();
        EXPECT_EQ(m_Graphic.m_Pitch, c.from) << "back where the drag found it";
        EXPECT_TRUE(m_Graphic.Has("clear 18"));
        if (c.turned == -2731) {
            EXPECT_TRUE(m_Graphic.Has("rotate 2731 0 in 833")) << "at the offsets' return speed, 18 degrees a second";
        }
    }
}

// The return rests three seconds with the turned view shown. When the engine's frames come late
// (a starved render thread draws nothing for seconds) and the camera still stands where the drag
// found it, the rest is counted again: sent then, the return reached the engine with the drag and
// undid it in the frame that made it, so the dragged view never showed. An engine that never
// turns the camera still gets the return once the wait for it ran out.
TEST_F(PlayerCtrCamera, TheReturnWaitsUntilTheCameraShowsTheDrag)
{
    const struct {
        int32_t shownAfterMs;  // -1: never
        int32_t returnAtMs;
    } cases[] = {
        {0, 3000},      // a fast machine
        {2000, 3000},   // late, but shown before the rest ran out
        {4500, 6000},   // still unshown at 3 s: three seconds more
        {-1, 12000},    // never shown: the wait ends after 10 s
    };
    SGetClientScene().Camera().SetControlModel(SClientCamera::kModelFollowNode);
    for (const auto& c : cases) {
        m_Graphic.m_Pitch = 2731;
        m_Graphic.ShowTurns();
        m_Graphic.m_FramesLate = true;
        m_Graphic.m_Log.clear();
        m_Ctr.TouchMove(0, -1800);
        int32_t returnedAt = -1;
        for (int32_t t = 0; t <= 15000 && returnedAt < 0; t += 100) {
            if (t == c.shownAfterMs)
                m_Graphic.ShowTurns();
            m_Ctr.Tick10();
            if (m_Graphic.Has("clear 18"))
                returnedAt = t;
            SAdvanceTestMilliSecondes(100);
        }
        EXPECT_EQ(returnedAt, c.returnAtMs) << c.shownAfterMs;
        EXPECT_TRUE(m_Graphic.Has("rotate 1800 0 in 549")) << c.shownAfterMs;
        m_Graphic.ShowTurns();
        EXPECT_EQ(m_Graphic.m_Pitch, 2731) << "back where the drag found it";
        EXPECT_EQ(m_Ctr.GetDragTime(), 0u);
    }
    m_Graphic.m_FramesLate = false;
}

// A map's follow curve takes the drag as offsets within the map's limits, which return on their
// own: the drag passes as it came. A reset of the map's view before the return leaves nothing to
// turn back; so does a fight's camera.
TEST_F(PlayerCtrCamera, OnlyTheFollowCameraIsKeptAndTurnedBack)
{
    m_Graphic.m_Pitch = 2731;
    SGetClientScene().Camera().SetControlModel(SClientCamera::kModelFollowCurve);
    m_Ctr.TouchMove(0, -6000);
    EXPECT_TRUE(m_Graphic.Has("rotate -6000 0"));
    SAdvanceTestMilliSecondes(3000);
    m_Graphic.m_Log.clear();
    m_Ctr.Tick10();
    EXPECT_EQ(m_Graphic.m_Log, (std::vector<std::string>{"clear 18"}));

    m_Graphic.m_Pitch = 2731;
    SGetClientScene().Camera().SetControlModel(SClientCamera::kModelFollowNode);
    for (const bool fight : {false, true}) {
        m_Ctr.TouchMove(0, -1000);
        m_World.m_InCombat = fight;
        if (fight)
            m_Ctr.ApplyCombatCamera(1, 0);
        else
            m_Ctr.ResetMapCamera(1);
        m_World.m_InCombat = false;
        SGetClientScene().Camera().SetControlModel(SClientCamera::kModelFollowNode);
        SAdvanceTestMilliSecondes(3000);
        m_Graphic.m_Log.clear();
        m_Ctr.Tick10();
        EXPECT_EQ(PitchTurned(m_Graphic.m_Log), 0) << fight;
        m_Graphic.m_Pitch = 2731;
    }
}

// The close-up follows the character at 120 units and never returns by itself: a drag there is
// kept above the ground as well, and turned back once the map's camera is back.
TEST_F(PlayerCtrCamera, TheCloseUpKeepsADragAboveTheGroundUntilItIsLeft)
{
    m_Graphic.m_Pitch = 2731;
    m_Ctr.TouchScroll(1);
    ASSERT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_CLOSE);
    m_Graphic.m_Log.clear();
    for (int i = 0; i < 10; ++i)
        m_Ctr.TouchMove(0, -600);
    EXPECT_EQ(m_Graphic.m_Pitch, 0);
    SAdvanceTestMilliSecondes(10000);
    m_Ctr.Tick10();
    EXPECT_EQ(m_Graphic.m_Pitch, 0) << "the close-up stays as dragged";
    SGetClientScene().Camera().SetControlModel(SClientCamera::kModelFollowNode);
    m_Ctr.TouchScroll(-1);
    m_Ctr.Tick10();
    EXPECT_EQ(m_Graphic.m_Pitch, 2731);
}

// A held press walks toward the ground under the finger, and ignores a point within 100 units of
// the character. Seen from the close-up that ground lies about that near, and the character only
// crept: the walk leaves the close-up at once, as a path does.
TEST_F(PlayerCtrCamera, AHeldWalkLeavesTheCloseUp)
{
    m_Ctr.TouchScroll(1);
    ASSERT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_CLOSE);
    m_Ctr.LClickScreen(500, 300, 1);
    SAdvanceTestMilliSecondes(3000);
    m_Ctr.Tick10();
    EXPECT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_CLOSE) << "a press, not yet a walk";
    m_Graphic.m_Log.clear();
    SAdvanceTestMilliSecondes(1);
    m_Ctr.Tick10();
    ASSERT_TRUE(m_Ctr.IsHoldMove());
    EXPECT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_NORMAL);
    EXPECT_TRUE(m_Graphic.Has("model 4 0")) << "not smooth";
}

TEST_F(PlayerCtrCamera, ScrollSwitchesModesOnlyOnOpenMapsWhileIdle)
{
    struct Case {
        int32_t mapType;
        bool running;
        int32_t mode;
    } cases[] = {{0, false, SClientPlayerCtrMgr::CAMERA_CLOSE}, {1, false, SClientPlayerCtrMgr::CAMERA_NORMAL},
                 {0, true, SClientPlayerCtrMgr::CAMERA_NORMAL}};
    for (const Case& c : cases) {
        CameraWorld world;
        world.m_MapType = c.mapType;
        world.m_Running = c.running;
        znvtest::TestLinks().pPlayerCtrWorld = &world;
        SClientPlayerCtrMgr ctr;
        ctr.TouchScroll(1);
        EXPECT_EQ(ctr.GetCurCameraMode(), c.mode) << c.mapType << " " << c.running;
    }
    znvtest::TestLinks().pPlayerCtrWorld = &m_World;
    m_Ctr.TouchScroll(1);
    m_Ctr.TouchScroll(0);
    EXPECT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_NORMAL);
    EXPECT_TRUE(m_Graphic.Has("model 4 1000")) << "back to the follow curve, smoothly";
}

// The wheel both ways, any number of steps: in brings the close-up distance once, out gives the
// map's camera its own distance back each time, so the camera zooms out again after a zoom in. A
// map whose camera follows the character itself (no follow curves) goes back to following it; the
// curve model would hold the camera where the close-up left it.
TEST_F(PlayerCtrCamera, ScrollInAndOutSetsTheDistanceOfEachMode)
{
    const struct {
        int32_t mapModel;
        const char* back;
    } maps[] = {{SClientCamera::kModelFollowCurve, "model 4 1000"}, {SClientCamera::kModelFollowNode, "model 1 1000"}};
    for (const auto& map : maps) {
        SGetClientScene().Camera().SetControlModel(map.mapModel);
        for (int round = 0; round < 2; ++round) {
            m_Graphic.m_Log.clear();
            for (int i = 0; i < 3; ++i)
                m_Ctr.TouchScroll(1);
            EXPECT_EQ(m_Graphic.m_Log, (std::vector<std::string>{"distance 120 0", "model 1 1000"})) << round;
            m_Graphic.m_Log.clear();
            for (int i = 0; i < 3; ++i)
                m_Ctr.TouchScroll(-1);
            EXPECT_EQ(m_Graphic.m_Log, (std::vector<std::string>{"distance 1 1", map.back})) << map.back << round;
            EXPECT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_NORMAL);
        }
    }
}

TEST_F(PlayerCtrCamera, ZeroLimitsSendTheDefaultsAndKeepTheGetters)
{
    EXPECT_EQ(m_Ctr.GetCurCameraPitchMax(), 1820);
    EXPECT_EQ(m_Ctr.GetCurCameraYawMin(), -5461);
    const int32_t limits[4] = {900, -800, 700, -600};
    for (int i = 0; i < 4; ++i)
        m_World.m_Limits[i] = limits[i];
    m_Ctr.ApplyMapCameraLimits();
    EXPECT_TRUE(m_Graphic.Has("limits 900 -800 700 -600"));
    EXPECT_EQ(m_Ctr.GetCurCameraPitchMax(), 900);
    EXPECT_EQ(m_Ctr.GetCurCameraPitchMin(), -800);
    EXPECT_EQ(m_Ctr.GetCurCameraYawMax(), 700);
    EXPECT_EQ(m_Ctr.GetCurCameraYawMin(), -600);

    for (int32_t& l : m_World.m_Limits)
        l = 0;
    m_Graphic.m_Log.clear();
    m_Ctr.ApplyMapCameraLimits();
    EXPECT_TRUE(m_Graphic.Has("limits 1820 -9102 5461 -5461"));
    EXPECT_EQ(m_Ctr.GetCurCameraPitchMax(), 900) << "the stored limits stay";
    EXPECT_EQ(m_Ctr.GetCurCameraYawMin(), -600);
}

TEST_F(PlayerCtrCamera, SameCombatRowLeavesTheSmoothRefreshIdle)
{
    m_World.m_InCombat = true;
    m_Ctr.SetCombatCameraRow(3);
    m_Ctr.RefreshCombatCamera(1);
    EXPECT_FALSE(m_Ctr.IsCombatCameraDirty());
    EXPECT_TRUE(m_Graphic.Has("clear 18")) << "a dirty camera is applied";
    m_Graphic.m_Log.clear();
    m_Ctr.SetCombatCameraRow(3);
    EXPECT_FALSE(m_Ctr.IsCombatCameraDirty());
    m_Ctr.RefreshCombatCamera(1);
    EXPECT_TRUE(m_Graphic.m_Log.empty()) << "nothing changed, nothing sent";
    m_Ctr.SetCombatCameraGroup(2);
    EXPECT_TRUE(m_Ctr.IsCombatCameraDirty());
}

TEST_F(PlayerCtrCamera, NegativeCombatFocusLeavesTheCameraAlone)
{
    m_World.m_Focus = SLogicVectorBase{100, -1, 100};
    m_Ctr.ApplyCombatCamera(1, 0);
    EXPECT_TRUE(m_Graphic.m_Log.empty());
    m_World.m_Focus = SLogicVectorBase{100, 0, 100};
    m_Ctr.ApplyCombatCamera(1, 0);
    EXPECT_TRUE(m_Graphic.Has("model 2 0")) << "not smooth: the free model at once";
    EXPECT_TRUE(m_Graphic.Has("clear 360"));
}

TEST_F(PlayerCtrCamera, AutoPathStartLeavesTheCloseUpAtOnce)
{
    m_Ctr.TouchScroll(1);
    ASSERT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_CLOSE);
    m_Graphic.m_Log.clear();
    // No route yet: the first step fails, the auto-path stays on.
    m_Ctr.AutoGoto(1, 5000, 5000, 5, 0);
    ASSERT_TRUE(m_Ctr.IsAutoPathing());
    EXPECT_EQ(m_Ctr.GetCurCameraMode(), SClientPlayerCtrMgr::CAMERA_NORMAL);
    EXPECT_TRUE(m_Graphic.Has("model 4 0")) << "not smooth";
}

// A scene movie parks the camera; its end gives the map's view back while the movie still counts
// as loaded, which the map camera's own reset waits out.
TEST_F(PlayerCtrCamera, SceneMovieEndRestoresTheMapView)
{
    m_World.m_Movie = true;
    m_Ctr.ResetMapCamera(0);
    EXPECT_TRUE(m_Graphic.m_Log.empty()) << "a reset during a movie leaves the camera to it";
    m_Ctr.RestoreView(0);
    EXPECT_TRUE(m_Graphic.Has("clear 360"));

    m_Graphic.m_Log.clear();
    m_Ctr.RestoreCombatView();
    EXPECT_TRUE(m_Graphic.m_Log.empty()) << "no fight on the map: no fight camera";
    m_World.m_InCombat = true;
    m_World.m_Focus = SLogicVectorBase{100, 0, 100};
    m_Ctr.RestoreCombatView();
    EXPECT_TRUE(m_Graphic.Has("model 2 0"));
}

}  // namespace
