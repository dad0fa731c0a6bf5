// The game camera outside cut-scenes: the map's follow camera with its limits, the close-up
// mode, dragging with its automatic return, and the combat camera of a turn combat.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/engine_wrappers.h"
#include "client/core/login_scene.h"
#include "client/core/tab_config.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

constexpr uint32_t kDragReturnMs = 3000;
// How long the return waits for the engine to show a drag's turn at all (an engine that takes the
// turn nowhere still gets the return's clear).
constexpr uint32_t kDragShowWaitMs = 10000;
constexpr float kDragReturnDegreesPerSecond = 18.0f;
constexpr int32_t kTurn = 65536;
// The pitch a drag may give the follow camera, which turns itself about the character: from level
// with the point it looks at (any lower and it sinks under the ground, where its collision pulls
// it into the character, looking at the sky) to the controller's own limit, 60 degrees down.
constexpr int32_t kDragPitchLowest = 0;
constexpr int32_t kDragPitchHighest = 10923;
constexpr uint32_t kFollowSettleMs = 200;
constexpr int32_t kSmoothMs = 1000;
constexpr int32_t kCombatSmoothMs = 2000;
constexpr int32_t kCombatGroups = 3;
constexpr int32_t kCombatGroupColumns = 11;
// Columns k of a group (column 11 g + k).
enum : int32_t { kCamRes = 1, kCamCircle = 2, kCamRoutine = 3, kCamPosX = 4, kCamPosY = 5, kCamPosZ = 6, kCamDir = 10 };

STabConfigHelper* CombatCameraTable() { return dynamic_cast<STabConfigHelper*>(SGetCameraCombatCfg()); }

int32_t CombatColumn(int32_t group, int32_t k) { return kCombatGroupColumns * group + k; }

const char* CombatStr(const STabConfigHelper& table, int32_t row, int32_t group, int32_t k)
{
    const char* text = table.GetStr(row - 1, CombatColumn(group, k));
    return text ? text : "";
}

bool LimitsSet(const int32_t* limits) { return limits[0] != 0 || limits[1] != 0 || limits[2] != 0 || limits[3] != 0; }

void SendDefaultLimits(IGraphic* g)
{
    if (g)
        g->SetCameraCurveModelMaxOffsetAngle(1820, -9102, 5461, -5461);
}

// An angle of the camera as -half a turn .. half a turn.
int32_t SignedAngle(int32_t a)
{
    a %= kTurn;
    if (a < 0)
        a += kTurn;
    return a > kTurn / 2 ? a - kTurn : a;
}

// Whether a drag turns the follow camera itself (the close-up, or a map without follow curves)
// rather than the offsets a camera track's view takes, which come back on their own.
bool DragTurnsFollowCamera(int32_t cameraMode)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.MoviePlaying() || (w.HasMap() && w.IsMapInCombat()))
        return false;
    return cameraMode == SClientPlayerCtrMgr::CAMERA_CLOSE ||
           SGetClientScene().Camera().GetControlModel() == SClientCamera::kModelFollowNode;
}

// The return's time for a pitch, at the offsets' return speed.
int32_t DragReturnMs(int32_t pitch)
{
    const float degrees = static_cast<float>(std::abs(pitch)) * 360.0f / static_cast<float>(kTurn);
    return std::max(1, static_cast<int32_t>(std::lround(degrees / kDragReturnDegreesPerSecond * 1000.0f)));
}

void RaiseCameraEvent(const char* table, const char* name)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, name), false, nullptr, 0);
}

}  // namespace

void SClientPlayerCtrMgr::TouchMove(int32_t dx, int32_t dy)
{
    // The deltas are angles of the view, not the finger's pixels: the finger's place is the
    // script's to tell (its aim point).
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    // A finger that drags the view before its press became a hold is a drag, never a hold: a slow
    // look round kept the press time, and past three seconds the role ran off toward wherever the
    // finger had come to (through the meadow's gate). A hold already walking goes on, steered.
    if (!m_HoldMove)
        m_PressTime = 0;
    const int32_t loginMovie = SLoginScenceCfg().GetInt(LSC_SEC_MAP, LSC_KEY_START_MOVIE_ID);
    if (w.GetMovieId() == loginMovie)
        return;
    if (m_DragTime == 0) {
        // A drag begins: where the camera stands before the engine turns it.
        m_DragBegan = SGetMilliSecondes();
        m_DragSeenPitch = GetCurCameraPitch();
        m_DragSeenYaw = GetCurCameraYaw();
        m_DragTurnAsked = false;
    }
    m_DragTime = SGetMilliSecondes();
    // 0 is "no drag": a clock standing at 0 still records one.
    if (m_DragTime == 0)
        m_DragTime = 1;
    int32_t pitch = dy;
    if (DragTurnsFollowCamera(m_CameraMode)) {
        if (!m_DragPitchKept) {
            m_DragFromPitch = SignedAngle(GetCurCameraPitch());
            m_DragPitch = 0;
            m_DragPitchKept = true;
        }
        // A camera already outside the range is not pushed into it, only kept from going further.
        const int64_t now = static_cast<int64_t>(m_DragFromPitch) + m_DragPitch;
        const int64_t lowest = std::min<int64_t>(kDragPitchLowest, now);
        const int64_t highest = std::max<int64_t>(kDragPitchHighest, now);
        pitch = static_cast<int32_t>(std::clamp(now + dy, lowest, highest) - now);
        m_DragPitch += pitch;
    }
    if (dx != 0 || pitch != 0)
        m_DragTurnAsked = true;
    if (IGraphic* g = SGetClientGraphic()) {
        g->ChangeViewRotationByAngle(0, dx, 0);
        g->ChangeViewRotationByAngle(pitch, 0, 0);
    }
}

bool SClientPlayerCtrMgr::DragShown()
{
    return !m_DragTurnAsked || GetCurCameraPitch() != m_DragSeenPitch || GetCurCameraYaw() != m_DragSeenYaw;
}

void SClientPlayerCtrMgr::ForgetDragPitch()
{
    m_DragPitch = 0;
    m_DragPitchKept = false;
}

void SClientPlayerCtrMgr::CameraReturnStep()
{
    const uint32_t now = SGetMilliSecondes();
    if (m_DragTime == 0 || now - m_DragTime < kDragReturnMs || m_CameraMode == CAMERA_CLOSE)
        return;
    if (!DragShown() && now - m_DragBegan < kDragShowWaitMs) {
        // The engine's frames came late and have not turned the camera yet: the rest is counted
        // again from now, or the return would reach the engine with the drag and undo it in the
        // frame that makes it, and the turned view would never show.
        m_DragTime = now != 0 ? now : 1;
        return;
    }
    if (IGraphic* g = SGetClientGraphic()) {
        g->ClearFreeControlOffsetAngle(kDragReturnDegreesPerSecond);
        // The follow camera has no offsets to clear: it turns back by the pitch the drags gave it.
        if (m_DragPitchKept && m_DragPitch != 0 && DragTurnsFollowCamera(m_CameraMode))
            g->ChangeViewRotationByAngle(-m_DragPitch, 0, DragReturnMs(m_DragPitch));
    }
    ForgetDragPitch();
    m_DragTime = 0;
}

void SClientPlayerCtrMgr::TouchScroll(int32_t delta)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.GetMapType() != 0 || w.IsRunning() || w.GetCastingSkill() != 0)
        return;
    SetCameraMode(delta > 0 ? CAMERA_CLOSE : CAMERA_NORMAL, 1);
}

void SClientPlayerCtrMgr::TurnBack()
{
    if (IGraphic* g = SGetClientGraphic())
        g->YawCamera(180, 1000.0f);
}

void SClientPlayerCtrMgr::StopCameraAction()
{
    SClientCamera::StopAction();
    RaiseCameraEvent("OnRepresentEvent", "EndCameraAction");
}

int32_t SClientPlayerCtrMgr::GetCurCameraYaw()
{
    int32_t a = 0, b = 0, c = 0;
    SGetCameraRotation(a, b, c);
    return c;
}

int32_t SClientPlayerCtrMgr::GetCurCameraPitch()
{
    int32_t a = 0, b = 0, c = 0;
    SGetCameraRotation(a, b, c);
    return b;
}

void SClientPlayerCtrMgr::SetCameraMode(int32_t mode, int32_t smooth)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.MoviePlaying() || !w.HasLocal() || !w.HasMap() || w.IsMapInCombat() || mode == m_CameraMode)
        return;
    m_CameraMode = mode;
    IGraphic* g = SGetClientGraphic();
    if (!g)
        return;
    const int32_t time = smooth ? kSmoothMs : 0;
    if (mode == CAMERA_CLOSE) {
        g->SetCurrentViewDistance(120.0f, 0);
        SRepresentUnit* unit = w.GetLocalUnit();
        g->SetViewFocus(unit ? unit->GetNode() : -1);
        g->SetCameraControlModel(1, time, 1, 0, 1);
    } else {
        // The close-up's distance would outlive it: the map's camera takes its own distance back,
        // as on entering a map.
        g->SetCurrentViewDistance(1.0f, 1);
        if (SGetClientScene().Camera().GetControlModel() == SClientCamera::kModelFollowNode) {
            // A map without follow curves follows the character itself: the curve model would
            // have nothing to follow and hold the camera where the close-up left it.
            SRepresentUnit* unit = w.GetLocalUnit();
            g->SetViewFocus(unit ? unit->GetNode() : -1);
            g->SetCameraControlModel(SClientCamera::kModelFollowNode, time, smooth, 0, 1);
        } else {
            // The map's track takes the close-up's pitch away.
            ForgetDragPitch();
            g->SetCameraControlModel(4, time, smooth, 0, 1);
            g->SetViewFocus(-1);
        }
    }
}

void SClientPlayerCtrMgr::ApplyMapCameraLimits()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    IGraphic* g = SGetClientGraphic();
    if (w.HasLocal() && w.HasMap() && !w.MoviePlaying() && !w.IsMapInCombat()) {
        const int32_t id = w.NearestPosId(w.GetPos());
        SCtrPathDetail detail;
        if (id != 0 && w.GetPathDetail(id, id, detail) && LimitsSet(detail.m_Limits)) {
            m_PitchMax = detail.m_Limits[0];
            m_PitchMin = detail.m_Limits[1];
            m_YawMax = detail.m_Limits[2];
            m_YawMin = detail.m_Limits[3];
            if (g)
                g->SetCameraCurveModelMaxOffsetAngle(m_PitchMax, m_PitchMin, m_YawMax, m_YawMin);
            return;
        }
    }
    SendDefaultLimits(g);
}

void SClientPlayerCtrMgr::ReturnToFollowCamera()
{
    ForgetDragPitch();
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.HasLocal()) {
        SClientCamera& camera = SGetClientScene().Camera();
        camera.SetFollow(w.GetLocalUnit(), 0, 1, 0, nullptr, nullptr);
        // A focus left on another node (the fight's focus character) would keep turning the view
        // away from the character the camera follows.
        camera.SetFocus(w.GetLocalUnit(), 0);
    }
    SWaitWithTick(kFollowSettleMs);
}

void SClientPlayerCtrMgr::ResetMapCamera(int32_t smooth)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || w.MoviePlaying())
        return;
    ApplyMapView(smooth);
}

void SClientPlayerCtrMgr::RestoreView(int32_t smooth)
{
    if (SGetPlayerCtrWorld().HasLocal())
        ApplyMapView(smooth);
}

void SClientPlayerCtrMgr::RestoreCombatView()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.HasLocal() && w.HasMap() && w.IsMapInCombat())
        ApplyCombatCamera(m_CombatRow, 0);
}

void SClientPlayerCtrMgr::ApplyMapView(int32_t smooth)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.HasMap() && w.IsMapInCombat()) {
        if (w.GetMapCombatState() == 4)
            ApplyCombatCamera(m_CombatRow, smooth);
        return;
    }
    SetCameraMode(CAMERA_NORMAL, smooth);
    ForgetDragPitch();
    IGraphic* g = SGetClientGraphic();
    if (g)
        g->ClearFreeControlOffsetAngle(smooth ? 18.0f : 360.0f);
    const int32_t id = w.HasMap() ? w.NearestPosId(w.GetPos()) : 0;
    SCtrPathDetail detail;
    if (id == 0 || !w.GetPathDetail(id, id, detail)) {
        ReturnToFollowCamera();
        return;
    }
    SGetClientScene().Camera().SetFollow(nullptr, 0, 1, 0, detail.m_Names[6].c_str(), detail.m_Names[7].c_str());
    ApplyMapCameraLimits();
    if (!smooth && g)
        g->ClearFreeControlOffsetAngle(360.0f);
}

void SClientPlayerCtrMgr::ApplyLegCamera(const SLogicVectorBase& from, const SLogicVectorBase& to)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    const int32_t a = w.NearestPosId(from);
    const int32_t b = w.NearestPosId(to);
    SCtrPathDetail detail;
    if (a == b || !w.GetPathDetail(a, b, detail))
        return;
    for (int i = 0; i < 3; ++i)
        m_LegCurves[i] = detail.m_Names[i];
    if (!w.HasLocal())
        return;
    // The route's travel time at the character's run speed (units per second).
    int64_t length = 0;
    SLogicVectorBase last = from;
    for (const SLogicVectorBase& p : m_Route) {
        const int64_t dx = static_cast<int64_t>(p.x) - last.x;
        const int64_t dy = static_cast<int64_t>(p.y) - last.y;
        length += static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        last = p;
    }
    const int32_t speed = w.GetRunSpeed();
    const int32_t ms = speed > 0 ? static_cast<int32_t>(length * 1000 / speed) : 0;
    SClientCamera::SetFollowCurve(m_LegCurves[0].c_str(), m_LegCurves[1].c_str(), m_LegCurves[2].c_str(), ms);
}

void SClientPlayerCtrMgr::ApplyCombatCamera(int32_t row, int32_t smooth)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasMap() || (smooth && !m_CombatDirty))
        return;
    m_CombatDirty = 0;
    ForgetDragPitch();
    SLogicVectorBase centre{0, 0, 0};
    int32_t dir = 0;
    SRepresentUnit* unit = nullptr;
    if (!w.GetCombatFocus(centre, dir, unit) || centre.x < 0 || centre.y < 0 || centre.z < 0)
        return;
    SClientCamera& camera = SGetClientScene().Camera();
    if (!smooth)
        camera.SetControlModel(SClientCamera::kModelFree);
    if (IGraphic* g = SGetClientGraphic())
        g->ClearFreeControlOffsetAngle(smooth ? 18.0f : 360.0f);
    const STabConfigHelper* table = CombatCameraTable();
    if (table && row >= 1) {
        const int32_t group = m_CombatGroup;
        const int32_t r = row - 1;
        const SLogicVectorBase pos{table->GetInt(r, CombatColumn(group, kCamPosX)),
                                   table->GetInt(r, CombatColumn(group, kCamPosY)),
                                   table->GetInt(r, CombatColumn(group, kCamPosZ))};
        const SLogicVectorBase rot{0, table->GetInt(r, CombatColumn(group, kCamDir)), 0};
        const std::string routine = CombatStr(*table, row, group, kCamRoutine);
        const int32_t time = smooth ? kCombatSmoothMs : 0;
        // Played around the focus: the row's track, laid out around `pos` facing `dir`, is moved
        // and turned to the fight's focus and follows it as it moves.
        SClientCamera::PlayFreeCurve(CombatStr(*table, row, group, kCamCircle), CombatStr(*table, row, group, kCamRes),
                                     time, 1, pos, rot, centre, SLogicVectorBase{0, dir, 0}, smooth, time, 1.0f, 0,
                                     routine.c_str(), smooth ? routine.c_str() : "");
    }
    camera.SetFocus(unit, smooth ? kSmoothMs : 0);
    ApplyMapCameraLimits();
}

void SClientPlayerCtrMgr::SetCombatCameraGroup(int32_t group)
{
    if (group < 0 || group >= kCombatGroups || group == m_CombatGroup)
        return;
    m_CombatGroup = group;
    m_CombatDirty = 1;
}

void SClientPlayerCtrMgr::SetCombatCameraRow(int32_t row)
{
    if (row == m_CombatRow)
        return;
    m_CombatRow = row;
    m_CombatDirty = 1;
}

void SClientPlayerCtrMgr::PreloadCombatCurves()
{
    const STabConfigHelper* table = CombatCameraTable();
    if (!table || m_CombatRow < 1)
        return;
    const std::string scene = SGetClientScene().GetSceneName();
    for (int32_t group = 0; group < kCombatGroups; ++group) {
        const char* name = CombatStr(*table, m_CombatRow, group, kCamRes);
        if (name[0])
            SClientCamera::LoadCurve(scene.c_str(), name);
    }
}

void SClientPlayerCtrMgr::ScaleCombatCurve(int32_t row, float a, int32_t b)
{
    const STabConfigHelper* table = CombatCameraTable();
    if (!table || row < 1)
        return;
    // The engine scales the free-mode curve in use; the circle curve names which one that is.
    if (CombatStr(*table, row, m_CombatGroup, kCamCircle)[0] == '\0')
        return;
    SClientCamera::ChangeFreeCurveScale(0, a, b);
}
