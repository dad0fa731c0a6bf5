// The player control module: touches, casts, follow modes and the auto-path of the local character.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/int_range.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/core/engine_wrappers.h"
#include "client/core/logic_random.h"
#include "client/core/tab_config.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/player_ctr_world.h"
#include "client/logic/player/skill_template.h"
#include "engine/graphic/igraphic.h"
#include "script/script_call.h"
#include "system/time.h"

namespace {

// Turns touches and script orders into runs, casts, follows and an automatic path for the local
// character. The entry points mostly record what is wanted, such as a press time, a follow mode or
// a path target. Tick24 then acts on it: it sends the delayed position report, advances the path,
// scans for pickups and steps the follow. HoldMoveStep walks toward a held finger separately, and
// all these walks meet in RunToPoint and Stop. A new follow mode must be set after ClearFollow,
// which wipes the old target and the path's current leg.
constexpr uint32_t kHoldMoveMs = 3000;
// Compared with "less than" against a squared distance, so a point up to exactly 100 units away
// (10000) is ignored and 101 units (10201) starts a run.
constexpr int64_t kHoldMoveMinSq = 10001;
constexpr uint32_t kCastLockMs = 64;
constexpr uint32_t kDashLockMs = 2000;
constexpr uint32_t kDashStopLockMs = 1000;
constexpr uint32_t kReportMs = 60;
constexpr uint32_t kPickScanMs = 150;
constexpr uint32_t kTalkMs = 500;
constexpr uint32_t kRefreshMs = 301;
constexpr uint32_t kFastRunMs = 200;
// Squared reaches: 90000 is 300 units and 40000 is 200. 262143 is 512 squared less one, so the
// "greater than" test in FollowStep still runs at exactly 512 units and asks for the pickup below
// that.
constexpr int64_t kFocusSq = 90000;
constexpr int64_t kFollowNearSq = 40000;
constexpr int64_t kPickupNearSq = 262143;
// The square of kLegReach. The two must change together, because FollowUpTo adds kLegReach to the
// approach distance on the strength of runs ending within this radius.
constexpr int64_t kLegSq = 2304;
constexpr int64_t kLegReach = 48;
// 96 units, twice the walking reach: a dash covers more ground between steps, so its waypoints are
// passed and its end is braked from farther off.
constexpr int64_t kDashLegSq = 9216;
constexpr int64_t kTurnFarSq = 4097;
constexpr int32_t kApproachShort = 276;
constexpr int32_t kDoingStand = 1;
constexpr int32_t kDoingSpecial = 7;
constexpr int32_t kDoingAttach = 9;
// Slots of m_FuncSkills in the order the dashes chain: slot 15 starts, 16 follows it, 2 follows
// that. DashAlongPath depends on this order.
constexpr int32_t kDashFuncs[3] = {15, 16, 2};
// What a press on a character asks for besides talking (the world's answer).
constexpr int32_t kClickInstGuide = 5;

// Height is left out, so slopes do not affect reach tests. The differences are widened first
// because the square of a 32-bit difference overflows from 46341 on.
int64_t Dist2(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

int64_t Dist3(const SLogicVectorBase& a, const SLogicVectorBase& b)
{
    const int64_t dz = static_cast<int64_t>(a.z) - b.z;
    return Dist2(a, b) + dz * dz;
}

// Gives 0 when the math utility is not there, which callers cannot tell from a real angle of 0.
int32_t AngleTo(const SLogicVectorBase& from, const SLogicVectorBase& to)
{
    if (!g_pMathUtility)
        return 0;
    return g_pMathUtility->RotByZAxis(to.x - from.x, to.y - from.y);
}

// A zero vector stands for "no point" in m_LegTarget and m_Target.
bool IsZero(const SLogicVectorBase& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// The point moved `back` units toward `from` (never past it).
SLogicVectorBase ShortenToward(const SLogicVectorBase& from, const SLogicVectorBase& point, int32_t back)
{
    if (back <= 0)
        return point;
    const double len = std::sqrt(static_cast<double>(Dist2(from, point)));
    // A point nearer than `back` leaves the character where he is instead of sending him
    // backwards; the early return also keeps a zero length out of the division below.
    if (len <= back)
        return SLogicVectorBase{from.x, from.y, point.z};
    // From (0, 0) toward (1000, 0) with back 276, k is 0.724 and the result is (724, 0). The
    // height is the target's own, not interpolated.
    const double k = (len - back) / len;
    return SLogicVectorBase{from.x + static_cast<int32_t>(std::lround((point.x - from.x) * k)),
                            from.y + static_cast<int32_t>(std::lround((point.y - from.y) * k)), point.z};
}

template <class... Args>
void RaiseCtrlEvent(const char* table, const char* name, const Args&... args)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, name), false, nullptr, 0, args...);
}

int32_t CastType(int32_t skillId) { return SGetPlayerCtrWorld().GetSkillCastType(skillId); }

}  // namespace

bool IPlayerCtrWorld::HasSkillRow(int32_t skillId) { return SGetSkillTemplateRow(skillId).IsValid(); }
int32_t IPlayerCtrWorld::GetSkillDefFunc(int32_t skillId)
{
    return SGetSkillTemplateRow(skillId).GetInt(SKILLT_DEF_USE_TYPE);
}
int32_t IPlayerCtrWorld::GetSkillCastType(int32_t skillId)
{
    return SGetSkillTemplateRow(skillId).GetInt(SKILLT_CASTTYPE);
}

bool SClientPlayerCtrMgr::HasLocal() const { return SGetPlayerCtrWorld().HasLocal(); }

// Checks the map and the character's state but not that a local character exists; callers test
// HasLocal themselves.
bool SClientPlayerCtrMgr::MayAct() const
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    return w.HasMap() && !w.IsMapInCombat() && w.GetDoing() != kDoingAttach;
}

// Follow, marker and control state go first, then the camera. Zeroing the drag time and forgetting
// the drag's pitch leaves CameraReturnStep nothing to turn back later.
void SClientPlayerCtrMgr::OnExit()
{
    RaiseCtrlEvent("OnPlayerEvent", "EndSpecailInput");
    m_InputKey = 0;
    SSetGraphicStateFlag(0);
    ClearFollow();
    DestroyDestMarker();
    ClearControlState();
    ShowTransitionEffect(0);
    ShowPlayerUI();
    if (IGraphic* g = SGetClientGraphic())
        g->ClearFreeControlOffsetAngle(1000.0f);
    m_DragTime = 0;
    ForgetDragPitch();
    m_InputKey = 0;
}

// Resets the fields directly: no run is stopped, no "EndAutoRun" is raised and no position is
// reported. Use StopAutoPath or InterruptControl when the character is still in play.
void SClientPlayerCtrMgr::ClearControlState()
{
    m_FollowMode = FOLLOW_NONE;
    m_FollowTarget = 0;
    m_FollowSkill = 0;
    m_FollowCount = 0;
    m_TickDelay = 0;
    // An x of -1 means no report is waiting. FlushReport, Stop and Tick24 test x alone.
    m_ReportPos = SLogicVectorBase{-1, -1, -1};
    m_ReportFast = 0;
    // The function slots are emptied too, so dashes do not work until RegFuncSkill has filled them
    // again.
    for (int32_t& s : m_FuncSkills)
        s = 0;
    m_AutoPathing = 0;
    m_RunningState = 0;
    m_DlyKind = 0;
    m_MusicSet = 0;
    m_CastLock = 0;
    m_NextReport = m_NextPickScan = m_NextTalk = m_RunStart = 0;
    m_RunBlocked = false;
    m_PressTime = 0;
    m_HoldMove = 0;
    m_HoldPicked = false;
    m_FingerX = m_FingerY = 0;
    m_FocusObj = 0;
    m_Route.clear();
    m_RouteCursor = 0;
}

bool SClientPlayerCtrMgr::IsTick24Idle() const
{
    return m_ReportPos.x == -1 && !m_AutoPathing && m_TickDelay <= 0 && m_FollowMode == FOLLOW_NONE;
}

// The order matters: a waiting report leaves before the path or the follow can start a run that
// replaces it. The clock test uses a signed difference so that it still holds when the 32-bit
// millisecond counter wraps.
void SClientPlayerCtrMgr::Tick24()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return;
    const uint32_t now = SGetMilliSecondes();
    if (m_ReportPos.x != -1 && static_cast<int32_t>(now - m_NextReport) >= 0)
        FlushReport();
    if (m_AutoPathing)
        StepAutoPath();
    AutoPickupStep();
    // Holds back the follow alone; reports, path and pickup go on. A delay of 3 skips three ticks
    // and the follow steps on the fourth.
    if (m_TickDelay > 0) {
        --m_TickDelay;
        return;
    }
    FollowStep();
}

// Sends the aim that RunToPoint left behind, with the direction the character has now, then keeps
// Tick24 from sending another for 60 ms. LocalCast calls it without waiting for that interval.
void SClientPlayerCtrMgr::FlushReport()
{
    if (m_ReportPos.x == -1)
        return;
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    w.PosReport(w.GetDir(), m_ReportPos, m_ReportFast);
    m_ReportPos = SLogicVectorBase{-1, -1, -1};
    m_ReportFast = 0;
    m_NextReport = SGetMilliSecondes() + kReportMs;
}

// ---- hold-to-move and focus (100 ms) ----

void SClientPlayerCtrMgr::HoldMoveStep()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    // Held as far as input was taken in: a drag or a lift still queued behind slow frames is not
    // seen yet, and the frames' length says nothing of the finger.
    uint32_t seen = SGetMilliSecondes();
    uint32_t taken = 0;
    if (SGetInputTakenTime(&taken) && static_cast<int32_t>(seen - taken) > 0)
        seen = taken;
    // The press time counts until the hold starts. TouchMove zeroes it while no hold is walking,
    // so a drag cannot ripen into a hold. The difference is signed, since `seen` may lie before
    // the press when the input was taken in earlier.
    if (!m_HoldMove && m_PressTime != 0 && static_cast<int32_t>(seen - m_PressTime) > static_cast<int32_t>(kHoldMoveMs)) {
        m_HoldMove = 1;
        // The walk leaves the close-up at once, as a path does: seen from so near, the ground under
        // the finger lies within the reach the walk ignores, and the character only crept.
        if (m_CameraMode == CAMERA_CLOSE)
            SetCameraMode(CAMERA_NORMAL, 0);
    }
    if (!m_HoldMove)
        return;
    int32_t x = m_FingerX, y = m_FingerY;
    w.FetchAimPoint(x, y);
    SPickResult pick{};
    if (!w.Pick(7, x, y, 0, 1, pick) || pick.nKind == 3)
        return;
    // A view that follows the character is drawn anew once a frame, the hold aims every tick:
    // while no frame came, the finger finds the very ground point it found before, which the
    // character reaches within a slow frame and stops at, to run again once the view catches up
    // (its run started anew each frame). The point is carried along as far as the character went
    // since the view showed it, as a view drawn at every tick would carry it.
    const SLogicVectorBase pos = w.GetPos();
    SLogicVectorBase point = pick.Pos;
    const bool follows = SGetClientScene().Camera().GetControlModel() == SClientCamera::kModelFollowNode;
    // Example: the finger found (1000, 500) while the role stood at (800, 500). He is now at (830,
    // 500) and the pick is unchanged, so the aim becomes (1030, 500). Any new pick restarts the
    // carrying from the present position. The saturated sums keep extreme coordinates from
    // overflowing.
    if (follows && m_HoldPicked && pick.Pos.x == m_HoldPick.x && pick.Pos.y == m_HoldPick.y &&
        pick.Pos.z == m_HoldPick.z) {
        point.x = SSaturatedAdd(pick.Pos.x, SSaturatedSub(pos.x, m_HoldViewFrom.x));
        point.y = SSaturatedAdd(pick.Pos.y, SSaturatedSub(pos.y, m_HoldViewFrom.y));
    } else {
        m_HoldPick = pick.Pos;
        m_HoldViewFrom = pos;
        m_HoldPicked = true;
    }
    pick.Pos = point;
    // Left before the path and follow are stopped, so a finger resting near the character's feet
    // cancels neither.
    if (Dist2(pick.Pos, pos) < kHoldMoveMinSq)
        return;
    StopAutoPath();
    // The held finger is the player's own walk: a follow left on would pull the role back after
    // its target between the finger's runs.
    if (m_FollowMode != FOLLOW_NONE)
        ClearFollow();
    // The marker moves even when the character cannot run now, and the run is tried again at the
    // next step. The run is started in screen-aim mode, which leaves the report to FlushReport
    // rather than sending one for every step.
    if (!w.IsActDead() && w.CanInterruptAction())
        RunToPoint(pick.Pos, 0, false, true);
    ShowDestMarker(pick.Pos, false);
}

// Dropping the kept pick matters: the next hold could find the same ground point and would
// otherwise be carried by the distance walked since the old one.
void SClientPlayerCtrMgr::EndHoldMove()
{
    m_HoldMove = 0;
    m_PressTime = 0;
    m_HoldPicked = false;
}

void SClientPlayerCtrMgr::EndScreenAim(int32_t cancel)
{
    if (cancel)
        CancelCurSkill();
    EndHoldMove();
}

// Tells the world about a change of focus, not about every step: the same object within 300 units
// raises nothing, and 0 is sent once when the last one is lost. Height counts here. The field is
// set before the call, so code run by it already sees the new focus.
void SClientPlayerCtrMgr::FocusStep()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    uint32_t id = 0;
    SLogicVectorBase pos{0, 0, 0};
    if (w.FindNearestObj(6, id, pos) && Dist3(pos, w.GetPos()) <= kFocusSq) {
        if (id != m_FocusObj) {
            m_FocusObj = id;
            w.RaiseObjFocused(id);
        }
        return;
    }
    if (m_FocusObj != 0) {
        m_FocusObj = 0;
        w.RaiseObjFocused(0);
    }
}

void SClientPlayerCtrMgr::RefreshObjFocus()
{
    if (HasLocal())
        FocusStep();
}

void SClientPlayerCtrMgr::OnObjRemoved(uint32_t objId)
{
    if (objId != 0 && objId == m_FocusObj)
        RefreshObjFocus();
}

// Runs from Tick24 but scans at most once in 150 ms. The next time is set before the search, so an
// empty scan waits as long as a successful one. The object must be closer than 300 units, height
// included.
void SClientPlayerCtrMgr::AutoPickupStep()
{
    const uint32_t now = SGetMilliSecondes();
    if (m_NextPickScan != 0 && static_cast<int32_t>(now - m_NextPickScan) < 0)
        return;
    m_NextPickScan = now + kPickScanMs;
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    uint32_t id = 0;
    SLogicVectorBase pos{0, 0, 0};
    if (w.FindNearestObj(1, id, pos) && Dist3(pos, w.GetPos()) < kFocusSq)
        w.ReqPick(id);
}

// ---- touches ----

void SClientPlayerCtrMgr::TouchClick(int32_t x, int32_t y)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return;
    // The scripts hear what lies under the tap ("RayPickResult").
    if (m_PickOnClick)
        ScreenPick(x, y, 2);
    const int32_t doing = w.GetDoing();
    const bool instance = w.IsGamingInstance();
    // A tap dashes when the character is moving along an automatic path outside an instance.
    // Otherwise it may start one of two specials at even odds, and that needs him standing, with
    // no film, combat or instance.
    if (doing == kDoingStand || doing == kDoingSpecial || !m_AutoPathing || instance) {
        if (!instance && !w.MoviePlaying() && !w.IsMapInCombat() && doing == kDoingStand)
            w.StartSpecial(SLogicRandPercent(50) ? 75 : 79);
        return;
    }
    DashAlongPath();
}

// Compares the skill being cast with the three dash slots. The early return for 0 is needed
// because an empty slot also holds 0 and would count as a dash.
bool SClientPlayerCtrMgr::IsDashing() const
{
    const int32_t casting = SGetPlayerCtrWorld().GetCastingSkill();
    if (casting == 0)
        return false;
    for (int32_t f : kDashFuncs) {
        if (m_FuncSkills[f] == casting)
            return true;
    }
    return false;
}

void SClientPlayerCtrMgr::DashAlongPath()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    SLogicVectorBase point = m_Waypoint;
    // Between waypoints the leg's end serves as the direction; with neither there is nowhere to
    // dash.
    if (point.x == 0 && point.y == 0) {
        point = m_LegTarget;
        if (IsZero(point))
            return;
    }
    const SLogicVectorBase pos = w.GetPos();
    const int32_t casting = w.GetCastingSkill();
    // Picks the next link: no dash gives slot 15, casting that gives 16, casting that gives 2, and
    // during the last one a tap does nothing. The tests for a nonzero cast keep empty slots from
    // matching.
    int32_t func = kDashFuncs[0];
    if (casting != 0 && casting == m_FuncSkills[kDashFuncs[0]])
        func = kDashFuncs[1];
    else if (casting != 0 && casting == m_FuncSkills[kDashFuncs[1]])
        func = kDashFuncs[2];
    else if (casting != 0 && casting == m_FuncSkills[kDashFuncs[2]])
        return;
    const int32_t skill = m_FuncSkills[func];
    if (skill == 0 || !w.CanActSkill() || (pos.x == point.x && pos.y == point.y))
        return;
    // The direction travels in the index argument, as an angle, with target id -2.
    LocalCast(skill, -2, AngleTo(pos, point), 0);
    // TryCast refuses other skills for up to two seconds. OnCastBegin lifts the lock earlier when
    // a skill whose cast type is not 1 begins.
    m_CastLock = SGetMilliSecondes() + kDashLockMs;
}

// Keeps the finger's place current for HoldMoveStep and notes the first press; later calls with
// the finger down do not restart the time. Then it looks for a character under the finger, even
// while a hold is on.
void SClientPlayerCtrMgr::LClickScreen(int32_t x, int32_t y, int32_t pressed)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return;
    if (pressed) {
        m_FingerX = x;
        m_FingerY = y;
    }
    if (m_HoldMove) {
        if (!pressed)
            EndHoldMove();
    } else if (pressed && m_PressTime == 0) {
        m_PressTime = SGetMilliSecondes();
        // 0 is "no press": a clock standing at 0 still records one.
        if (m_PressTime == 0)
            m_PressTime = 1;
    }
    if (!MayAct())
        return;
    SPickResult pick{};
    if (!w.Pick(2, x, y, 0, 1, pick) || pick.nKind != 0)
        return;
    uint32_t id = 0;
    switch (w.ClickNpcNode(pick.nNodeID, id)) {
    // Nothing is said to the character yet: FollowStep walks up to him and asks for the dialog
    // once the player is in his radius.
    case FOLLOW_TALK:
        if (id != 0) {
            ClearFollow();
            m_FollowMode = FOLLOW_TALK;
            m_FollowTarget = id;
        }
        return;
    case kClickInstGuide:
        InstProcess();
        return;
    default:
        return;
    }
}

// Letting go breaks off a skill of cast type 1. It forgets the press but does not end a hold that
// is already walking; LClickScreen with `pressed` 0 does that.
void SClientPlayerCtrMgr::LReleaseScreen(int32_t, int32_t)
{
    const int32_t casting = SGetPlayerCtrWorld().GetCastingSkill();
    if (casting != 0 && CastType(casting) == 1)
        CancelCurSkill();
    m_PressTime = 0;
}

// The skill id is read before the cancel because the world is asked about that same skill
// afterwards. A result of 0 therefore covers both "nothing cancelled" and "cancelled without
// holding the turn".
int32_t SClientPlayerCtrMgr::CancelCurSkill()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    const int32_t casting = w.GetCastingSkill();
    if (casting == 0 || CastType(casting) != 1)
        return 0;
    w.CancelCast();
    return w.HoldTurnAfterCancel(casting) ? 1 : 0;
}

int32_t SClientPlayerCtrMgr::ForceCastSkill(int32_t skillId, int32_t x, int32_t y)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || !MayAct() || w.MoviePlaying())
        return 0;
    SLogicVectorBase point{0, 0, 0};
    if (!w.ScreenCastPoint(skillId, x, y, point))
        return 0;
    return TryCast(skillId, point) ? 1 : 0;
}

// ---- casts ----

bool SClientPlayerCtrMgr::TryCast(int32_t skillId, const SLogicVectorBase& point)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || w.IsDead())
        return false;
    const uint32_t now = SGetMilliSecondes();
    // 0 means no lock. At the very millisecond the lock ends the cast is still refused.
    if (m_CastLock != 0 && static_cast<int32_t>(now - m_CastLock) <= 0)
        return false;
    if (!w.HasSkillRow(skillId))
        return false;
    const int32_t code = w.CheckCast(skillId);
    // Scripts hear every failure code; code 1 is kept from the on-screen message.
    if (code != 0) {
        RaiseCtrlEvent("OnSkillEvent", "CastFailed", code);
        if (code != 1)
            w.ShowCastFailed(code);
        return false;
    }
    bool ok = false;
    if (!(w.MoviePlaying() && !w.MovieHasEditor())) {
        uint32_t approach = 0;
        const int32_t result = w.CastOrApproach(skillId, point, approach);
        // Result 2 asks for walking up first: the cast becomes an attack follow with a count of 1,
        // so FollowStep casts once when it can and then ends the follow. This already counts as
        // success for the caller.
        if (result == 2) {
            ClearFollow();
            m_FollowMode = FOLLOW_ATTACK;
            m_FollowTarget = approach;
            m_FollowSkill = skillId;
            m_FollowCount = 1;
            ok = true;
        } else {
            ok = result == 1;
        }
    }
    m_CastLock = SGetMilliSecondes() + kCastLockMs;
    return ok;
}

bool SClientPlayerCtrMgr::LocalCast(int32_t skillId, int32_t targetId, int32_t targetIndex, int32_t param)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || w.IsPlayerFlagSet() || !w.HasSkill(skillId))
        return false;
    // The waiting run position goes out before the cast starts, so the cast does not overtake the
    // movement that led up to it.
    FlushReport();
    if (!w.StartCast(skillId, targetId, targetIndex, param))
        return false;
    w.RaiseSkillOut(skillId);
    return true;
}

// A function outside 1 to 20 is ignored. A later skill with the same function takes over the slot.
void SClientPlayerCtrMgr::RegFuncSkill(int32_t skillId)
{
    const int32_t func = SGetPlayerCtrWorld().GetSkillDefFunc(skillId);
    if (func >= 1 && func <= 20)
        m_FuncSkills[func] = skillId;
}

// Each slot that held the skill is filled with whatever the world now finds for that function,
// instead of simply being emptied.
void SClientPlayerCtrMgr::UnregFuncSkill(int32_t skillId)
{
    for (int32_t f = 1; f < FUNC_SKILLS; ++f) {
        if (m_FuncSkills[f] == skillId)
            m_FuncSkills[f] = SGetPlayerCtrWorld().FindSkillOfFunc(f);
    }
}

void SClientPlayerCtrMgr::OnCastBegin(int32_t skillId)
{
    if (CastType(skillId) != 1)
        m_CastLock = 0;
}

// When one dash chains into the next, the end of the first arrives while the second is being cast;
// the follow and the path's leg are then kept. Any other end clears them, and a running path picks
// its leg afresh at its next step.
void SClientPlayerCtrMgr::OnCastEnd(int32_t skillId)
{
    if (IsDashing()) {
        for (int32_t f : kDashFuncs) {
            if (m_FuncSkills[f] == skillId && skillId != 0)
                return;
        }
    }
    ClearFollow();
}

// The start time lets RunToPoint switch to the fast run after 200 ms. As 0 means "not running", a
// clock at 0 is stored as 1.
void SClientPlayerCtrMgr::OnRunStart()
{
    m_RunStart = SGetMilliSecondes();
    if (m_RunStart == 0)
        m_RunStart = 1;
}

void SClientPlayerCtrMgr::OnRunStop()
{
    m_RunStart = 0;
    m_DestMarker.Stop();
}

// Aiming by screen means steering a dash by hand, so a path or a follow, which steer by
// themselves, rules it out.
bool SClientPlayerCtrMgr::IsScreenAiming() const
{
    if (!SGetPlayerCtrWorld().CanChgDir() || m_AutoPathing || m_FollowMode != FOLLOW_NONE)
        return false;
    return IsDashing();
}

void SClientPlayerCtrMgr::InterruptControl()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    // Must come before StopAutoPath, which clears m_AutoPathing. A path ending on this map is
    // finished at once by placing the character at its target; one ending on another map is just
    // stopped.
    if (m_AutoPathing && !IsZero(m_Target) && m_TargetMap == w.GetMapId()) {
        w.ChgPos(m_Target);
        SLogicVectorBase npc{0, 0, 0};
        // For these two arrival kinds the parameter is a character template, and the role is
        // turned toward that character as if he had walked there.
        if ((m_ArriveKind == 1 || m_ArriveKind == 2) &&
            w.FindTemplateChar(static_cast<int32_t>(m_ArriveParam), npc))
            w.TurnToPos(npc);
        SClientCamera::SetFollowCurve(m_LegCurves[0].c_str(), m_LegCurves[1].c_str(), m_LegCurves[2].c_str(), 1);
    }
    StopAutoPath();
    ShowPlayerUI();
    CancelCurSkill();
    Stop();
    EndHoldMove();
    // A fight or a film takes the role over: a follow left on would run him after its target there.
    ClearFollow();
}

void SClientPlayerCtrMgr::OnFightChanged() { RaiseCtrlEvent("OnPlayerEvent", "OnFightChged"); }
void SClientPlayerCtrMgr::NotifyCanPick() { RaiseCtrlEvent("OnPlayerEvent", "OnCanPick"); }
void SClientPlayerCtrMgr::NotifyLandDamage(int32_t hit)
{
    RaiseCtrlEvent("OnPlayerEvent", hit ? "OnLandDmged" : "OnNoLandDmged");
}
void SClientPlayerCtrMgr::NotifyJump(int32_t value) { RaiseCtrlEvent("OnPlayerEvent", "OnJump", value); }
void SClientPlayerCtrMgr::NotifyNoInterrupt(int32_t enter)
{
    RaiseCtrlEvent("OnPlayerEvent", enter ? "OnNoInterruptEnter" : "OnNoInterruptLeave");
}

// The time is stamped now, so the first key counts only after a full interval. With 500 ms begun
// at 1000, a key at 1400 is dropped, one at 1500 is sent, and the next is taken from 2000. A
// negative interval becomes 0.
void SClientPlayerCtrMgr::BeginCatchUserInput(int32_t key, int32_t intervalMs)
{
    m_InputKey = key;
    m_InputInterval = intervalMs > 0 ? static_cast<uint32_t>(intervalMs) : 0;
    m_InputStamp = SGetMilliSecondes();
    RaiseCtrlEvent("OnPlayerEvent", "BeginSpecailInput", key);
}

void SClientPlayerCtrMgr::UserInput(int32_t key)
{
    const uint32_t now = SGetMilliSecondes();
    // The unsigned difference stays right when the clock wraps. A dropped key does not move the
    // stamp, so hammering the key does not postpone the next accepted one.
    if (key != m_InputKey || now - m_InputStamp < m_InputInterval)
        return;
    SC2SRPCCallerDef call("ReqSpecialInput");
    if (call.PushVal(static_cast<int>(key)))
        call.DoCall(false, 10000, true);
    m_InputStamp = now;
}

void SClientPlayerCtrMgr::EndCatchUserInput()
{
    m_InputKey = 0;
    RaiseCtrlEvent("OnPlayerEvent", "EndSpecailInput");
}

void SClientPlayerCtrMgr::Revive()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || !w.IsDead())
        return;
    SC2SRPCCallerDef call("Revive");
    call.DoCall(false, 10000, true);
}

void SClientPlayerCtrMgr::ReqCloseCurDlg()
{
    SC2SRPCCallerDef call("CloseDlg");
    call.DoCall(false, 10000, true);
}

void SClientPlayerCtrMgr::ResponseDialogInput(const char* text)
{
    SC2SRPCCallerDef call("DiaInput");
    if (call.PushVal(text ? text : ""))
        call.DoCall(true, 10000, true);
}

void SClientPlayerCtrMgr::Fade(int32_t kind, int32_t time) { SFireSceneFadeEvent(kind != 0, time); }

// Shifts outside 0 to 31 are undefined in C++ and give 0 here. Working on the unsigned value lets
// bits move through the sign.
int32_t SClientPlayerCtrMgr::BitShiftLeft(int32_t a, int32_t b)
{
    if (b < 0 || b >= 32)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(a) << b);
}

// A logical shift, not an arithmetic one: zeros come in from the left, so -1 shifted by 28 gives
// 15 rather than -1.
int32_t SClientPlayerCtrMgr::BitShiftRight(int32_t a, int32_t b)
{
    if (b < 0 || b >= 32)
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(a) >> b);
}

// ---- follow ----

void SClientPlayerCtrMgr::ClearFollow()
{
    m_FollowMode = FOLLOW_NONE;
    m_FollowTarget = 0;
    m_FollowSkill = 0;
    m_FollowCount = 0;
    m_TickDelay = 0;
    // A running path stays on and keeps its target, but its leg and route are dropped, so the next
    // StepAutoPath plans again from where the character stands.
    ResetAutoPath();
}

void SClientPlayerCtrMgr::FollowNpc(uint32_t id)
{
    if (!HasLocal() || id == 0)
        return;
    ClearFollow();
    m_FollowMode = FOLLOW_NPC;
    m_FollowTarget = id;
}

void SClientPlayerCtrMgr::FollowAttack(uint32_t id, int32_t skillId)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || w.IsDead())
        return;
    // An id of 0 means "keep the present attack target". It must be resolved before ClearFollow
    // zeroes the target.
    if (id == 0)
        id = m_FollowMode == FOLLOW_ATTACK ? m_FollowTarget : 0;
    if (id == 0 || w.CheckFollowStart(skillId, id) != 0)
        return;
    ClearFollow();
    m_FollowMode = FOLLOW_ATTACK;
    m_FollowTarget = id;
    m_FollowSkill = skillId;
    // -1 repeats the cast without a count, unlike the single cast TryCast asks for.
    m_FollowCount = -1;
}

void SClientPlayerCtrMgr::PickupObject(uint32_t id)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || id == 0 || w.IsActionBusy())
        return;
    ClearFollow();
    m_FollowMode = FOLLOW_PICKUP;
    m_FollowTarget = id;
}

// Runs to 276 units short of the point and rests the follow for three ticks. When the present
// action cannot be interrupted no delay is set, so the next tick tries again.
void SClientPlayerCtrMgr::Approach(const SLogicVectorBase& pos)
{
    if (SGetPlayerCtrWorld().CanInterruptAction()) {
        RunToPoint(pos, kApproachShort, false, false);
        m_TickDelay = 3;
    }
}

// An approach stops 276 units short, and its run ends within a leg's reach of that point: a
// character followed from no farther than that is as near as an approach would bring the role, and
// running there again every few ticks would only begin his stand anew on the spot each time.
void SClientPlayerCtrMgr::FollowUpTo(const SLogicVectorBase& pos, int64_t dist2)
{
    // 276 + 48 = 324 units. At 300 units the role stops; at 400 he is sent 124 units closer.
    const int64_t reach = kApproachShort + kLegReach;
    if (dist2 <= kFollowNearSq || Dist2(pos, SGetPlayerCtrWorld().GetPos()) <= reach * reach)
        Stop();
    else
        Approach(pos);
}

// One step of the current follow, run by Tick24 when no delay is pending. In the NPC, attack and
// talk modes a target that can no longer be found ends the follow; in the team and pickup modes
// the step just does nothing.
void SClientPlayerCtrMgr::FollowStep()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    SLogicVectorBase pos{0, 0, 0};
    switch (m_FollowMode) {
    case FOLLOW_NPC:
        if (!w.GetNpcPos(m_FollowTarget, pos)) {
            ClearFollow();
            return;
        }
        w.TurnToPos(pos);
        FollowUpTo(pos, Dist2(pos, w.GetPos()));
        return;
    case FOLLOW_ATTACK: {
        if (!w.GetNpcPos(m_FollowTarget, pos)) {
            ClearFollow();
            return;
        }
        w.TurnToPos(pos);
        SLogicVectorBase runPos = pos;
        int32_t outFlags = 0;
        const int32_t code = w.CheckFollowCast(m_FollowSkill, m_FollowTarget, runPos, outFlags);
        // A nonzero code means the cast is not possible yet. Bit 0 of the flags says that moving
        // to runPos would help; without it the role waits where he is.
        if (code != 0) {
            if (outFlags & 1)
                Approach(runPos);
            return;
        }
        if (!w.CanActSkill() || !w.FollowCast(m_FollowSkill, m_FollowTarget))
            return;
        // After a successful cast the next ten ticks are skipped. A count of 1 drops to 0 and ends
        // the follow, which also clears this delay.
        m_TickDelay = 10;
        if (m_FollowCount != -1 && --m_FollowCount <= 0)
            ClearFollow();
        return;
    }
    case FOLLOW_TALK: {
        if (!w.GetNpcPos(m_FollowTarget, pos)) {
            ClearFollow();
            return;
        }
        if (!w.IsPlayerInRadius(m_FollowTarget)) {
            Approach(pos);
            return;
        }
        Stop();
        const uint32_t now = SGetMilliSecondes();
        if ((m_NextTalk == 0 || static_cast<int32_t>(now - m_NextTalk) >= 0) && !w.IsActionBusy()) {
            m_NextTalk = now + kTalkMs;
            // The id is copied because ClearFollow zeroes m_FollowTarget. m_NextTalk outlives the
            // follow, so a new one started at once still waits out the 500 ms.
            const uint32_t id = m_FollowTarget;
            ClearFollow();
            w.ReqDialog(id);
        }
        return;
    }
    case FOLLOW_TEAM: {
        // Starts as the own map, so a member found close by counts as being here; the team's
        // record is asked only when he is not found that way, and may name another map.
        int32_t mapId = w.GetMapId();
        if (!w.GetPlayerNpcPos(m_FollowTarget, pos) && !w.GetTeamMember(m_FollowTarget, mapId, pos))
            return;
        if (mapId != w.GetMapId()) {
            AutoFollowTeamMemb(m_FollowTarget);
            return;
        }
        w.TurnToPos(pos);
        FollowUpTo(pos, Dist3(pos, w.GetPos()));
        return;
    }
    case FOLLOW_PICKUP:
        if (!w.GetObjPos(m_FollowTarget, pos))
            return;
        if (Dist3(pos, w.GetPos()) > kPickupNearSq) {
            if (w.CanInterruptAction())
                RunToPoint(pos, 0, false, false);
        } else {
            w.ReqPick(m_FollowTarget);
        }
        return;
    default:
        return;
    }
}

// ---- running ----

void SClientPlayerCtrMgr::RunToPoint(const SLogicVectorBase& target, int32_t shorten, bool report, bool screenAim)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (w.IsPlayerFlagSet())
        return;
    const SLogicVectorBase pos = w.GetPos();
    const SLogicVectorBase point = ShortenToward(pos, target, shorten);
    // The new run replaces any aim still waiting, which must not be reported after it.
    m_ReportPos = SLogicVectorBase{-1, -1, -1};
    const uint32_t now = SGetMilliSecondes();
    const int64_t d2 = Dist2(pos, point);
    // Fast when already running for more than 200 ms, or when the way is longer than 300 units. A
    // fresh run of 250 units therefore begins slowly.
    const int32_t fast = (m_RunStart != 0 && now - m_RunStart > kFastRunMs) || d2 > kFocusSq ? 1 : 0;
    w.RunTo(point.x, point.y, fast);
    // Within 64 units the facing is left alone, since the angle to so near a point swings widely
    // with small steps.
    if (d2 > 64 * 64)
        w.TurnToPos(point);
    // A held finger aims anew again and again. The latest point is stored over the earlier one and
    // FlushReport sends it when the interval allows.
    if (screenAim) {
        if (w.IsRunning()) {
            m_ReportPos = point;
            m_ReportFast = fast;
        }
        return;
    }
    if (report || w.IsRunning()) {
        w.PosReport(w.GetDir(), point, fast);
        m_NextReport = now + kReportMs;
    }
}

// Also acts when the role stands but an aim is waiting. Dropping that aim first makes the standing
// position the last one reported.
void SClientPlayerCtrMgr::Stop()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || (!w.IsRunning() && m_ReportPos.x == -1))
        return;
    m_ReportPos = SLogicVectorBase{-1, -1, -1};
    w.StopRun();
    w.PosReport(w.GetDir(), w.GetPos(), 0);
}

// ---- auto-path ----

int32_t SClientPlayerCtrMgr::AutoGoto(int32_t mapId, int32_t x, int32_t y, int32_t z, int32_t entranceCheck)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal())
        return 0;
    if (entranceCheck && mapId != w.GetMapId()) {
        SLogicVectorBase entry{0, 0, 0};
        int32_t transferMap = 0;
        // Already standing within 48 units of the way to that map, a path would have nothing to
        // walk, so the traps under the character are tested again instead.
        if (w.FindMapEntry(mapId, entry, transferMap) && Dist2(entry, w.GetPos()) < kLegSq) {
            w.RetestTraps();
            return 0;
        }
    }
    return StartAutoPath(mapId, x, y, z, 0, nullptr);
}

int32_t SClientPlayerCtrMgr::StartAutoPath(int32_t mapId, int32_t x, int32_t y, int32_t z, int32_t kind,
                                           const void* param)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!w.HasLocal() || !w.HasMap() || !w.IsMapSceneLoaded() || x < 1 || y < 1 || z < 1)
        return 0;
    // Asking again for nearly the same place lets the walk in progress go on with its own arrival
    // action, instead of planning it anew each time.
    if (m_AutoPathing && std::llabs(static_cast<int64_t>(x) - m_Target.x) <= 99 &&
        std::llabs(static_cast<int64_t>(y) - m_Target.y) <= 99)
        return 1;
    // Comes before the new values are stored, so that nothing set for this path is wiped by the
    // reset inside it.
    ClearFollow();
    m_ArriveKind = kind;
    m_LegTarget = SLogicVectorBase{0, 0, 0};
    m_Waypoint = SLogicVectorBase{0, 0, 0};
    m_TargetMap = mapId;
    m_Target = SLogicVectorBase{x, y, z};
    m_RunningState = 0;
    m_LastRefresh = 0;
    m_PathStart = SGetMilliSecondes();
    for (std::string& curve : m_LegCurves)
        curve.clear();
    m_Route.clear();
    m_RouteCursor = 0;
    m_MarkerPos = w.GetPos();
    if (param) {
        const auto* p = static_cast<const SAutoPathParam*>(param);
        m_ArriveParam = p->m_Param;
        m_ArriveTask = p->m_Task;
        m_ArriveTaskId = p->m_TaskId;
    } else {
        m_ArriveParam = 0;
        m_ArriveTask = SArriveTask::None;
        m_ArriveTaskId = 0;
    }
    m_AutoPathing = 1;
    m_RunBlocked = false;
    if (m_CameraMode == CAMERA_CLOSE)
        SetCameraMode(CAMERA_NORMAL, 0);
    return StepAutoPath();
}

// Raises the begin and end events on a change alone, so StepAutoPath may call it at every step. It
// must be called while m_AutoPathing is still set.
void SClientPlayerCtrMgr::SetRunning(int32_t on)
{
    if (!m_AutoPathing || on == m_RunningState)
        return;
    m_RunningState = on;
    if (on)
        RaiseCtrlEvent("OnPlayerEvent", "BeginAutoRun", m_LegTarget.x, m_LegTarget.y);
    else
        RaiseCtrlEvent("OnPlayerEvent", "EndAutoRun");
}

// Keeps m_Waypoint on the first route point not yet reached; m_RouteCursor is the index of the one
// after it. False means the route is missing or used up, and StepAutoPath then builds another.
bool SClientPlayerCtrMgr::NextWaypointDir(int32_t& dir)
{
    if (m_Route.empty())
        return false;
    if (m_Waypoint.x == 0 && m_Waypoint.y == 0) {
        if (m_RouteCursor >= m_Route.size())
            return false;
        m_Waypoint = m_Route[m_RouteCursor++];
        if (m_Waypoint.x == 0 && m_Waypoint.y == 0)
            return false;
    }
    const SLogicVectorBase pos = SGetPlayerCtrWorld().GetPos();
    const int64_t radius = IsDashing() ? kDashLegSq : kLegSq;
    // Walking from (100, 100), a waypoint at (130, 100) gives 900, below 2304, and is skipped; one
    // at (200, 100) gives 10000 and is kept.
    while (Dist2(pos, m_Waypoint) < radius) {
        if (m_RouteCursor >= m_Route.size())
            return false;
        m_Waypoint = m_Route[m_RouteCursor++];
    }
    dir = AngleTo(pos, m_Waypoint);
    return true;
}

// One step of the path: refresh a moving target, choose the leg, test for arrival, find a
// waypoint, run. It returns 0 when the path has ended or no way was found in this step, and 1
// while it goes on, including while a film holds it up.
int32_t SClientPlayerCtrMgr::StepAutoPath()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (!m_AutoPathing || !w.HasLocal())
        return 0;
    if (w.MoviePlaying())
        return 1;
    const uint32_t now = SGetMilliSecondes();
    if ((m_ArriveKind == 1 || m_ArriveKind == 3 || m_ArriveKind == 4) && now - m_LastRefresh >= kRefreshMs) {
        m_LastRefresh = now;
        int32_t map = m_TargetMap;
        SLogicVectorBase fresh = m_Target;
        const bool found = w.RefreshTarget(m_ArriveKind, m_ArriveParam, map, fresh);
        if (found && (m_ArriveKind == 3 || m_ArriveKind == 4))
            CharacterPlace(fresh);
        if (found &&
            (map != m_TargetMap || fresh.x != m_Target.x || fresh.y != m_Target.y || fresh.z != m_Target.z)) {
            m_TargetMap = map;
            m_Target = fresh;
            // Dropping the leg makes the block below choose it again for the moved target within
            // the same step.
            ResetAutoPath();
        }
    }
    // A leg ends at the target itself on this map, or at the entry leading toward the target's
    // map. "RefreshAutoRun" is raised here, once for each leg chosen.
    if (IsZero(m_LegTarget)) {
        m_TransferMap = 0;
        m_RouteText.clear();
        if (m_TargetMap == w.GetMapId()) {
            m_LegTarget = m_Target;
            if (IsZero(m_Target)) {
                SetRunning(0);
                StopAutoPath();
                return 0;
            }
        } else {
            SLogicVectorBase entry{0, 0, 0};
            int32_t transferMap = 0;
            if (!w.FindMapEntry(m_TargetMap, entry, transferMap)) {
                StopAutoPath();
                return 0;
            }
            m_LegTarget = entry;
            m_TransferMap = transferMap;
            m_Waypoint = SLogicVectorBase{0, 0, 0};
            m_Route.clear();
            m_RouteCursor = 0;
        }
        RaiseCtrlEvent("OnPlayerEvent", "RefreshAutoRun", m_LegTarget.x, m_LegTarget.y, m_LegTarget.z);
    }
    ShowDestMarker(m_LegTarget, false);
    const SLogicVectorBase pos = w.GetPos();
    if (Dist2(pos, m_LegTarget) < kLegSq) {
        if (m_TargetMap == w.GetMapId()) {
            if (IsDashing()) {
                w.ChgPos(m_LegTarget);
                w.ForceStand();
            }
            w.FacePathDir();
            w.ReqRecPos();
            // Copied before StopAutoPath, whose script event could start another path and
            // overwrite these fields. The arrival action comes after the stop, so a follow it
            // begins is not mixed with a path still running.
            const int32_t kind = m_ArriveKind;
            const uint32_t param = m_ArriveParam;
            const SArriveTask task = m_ArriveTask;
            const uint32_t taskId = m_ArriveTaskId;
            StopAutoPath();
            if (kind == 1 && task != SArriveTask::None)
                w.ArriveForTask(task, taskId);
            else
                Arrive(kind, param);
            return 0;
        }
        if (m_TransferMap != 0) {
            const int32_t map = m_TransferMap;
            // Cleared before the request, so standing at the entry does not ask for the transfer
            // at every step.
            m_TransferMap = 0;
            w.ReqTrans(map);
        }
        if (w.IsRunning() || w.GetCastingSkill() != 0) {
            if (IsDashing())
                w.CancelCast();
            Stop();
            w.FacePathDir();
        }
        return 1;
    }
    int32_t dir = 0;
    if (!NextWaypointDir(dir)) {
        std::vector<SLogicVectorBase> route;
        // Without a route the path is not ended: m_AutoPathing stays set, and the next step tries
        // to build one again.
        if (!w.BuildRoute(m_LegTarget, route) || route.empty()) {
            SetRunning(0);
            return 0;
        }
        if (route.size() > 256)
            route.resize(256);
        m_Route = route;
        m_RouteCursor = 0;
        // Arrival is measured against the route's own end, which may differ slightly from the
        // point asked for.
        m_LegTarget = m_Route.back();
        m_Waypoint = SLogicVectorBase{0, 0, 0};
        // Needs m_Route already filled: it times the camera by the route's length over the run
        // speed, so 1200 units at 300 per second give 4000 ms.
        ApplyLegCamera(pos, m_LegTarget);
        if (!NextWaypointDir(dir)) {
            SetRunning(0);
            return 0;
        }
    }
    // A body stopped the run toward the waypoint. The geometry stands still and the way to the
    // waypoint is straight, so every run after it meets the same face: the walk ends, instead of
    // running against it for good, where every later start aiming as near would count as it.
    if (m_RunBlocked) {
        m_RunBlocked = false;
        StopAutoPath();
        return 0;
    }
    SetRunning(1);
    RunAlongPath();
    return 1;
}

void SClientPlayerCtrMgr::RunAlongPath()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    const SLogicVectorBase pos = w.GetPos();
    const bool dashing = IsDashing();
    // Judged from the predicted position, and turned only when the waypoint is more than 64 units
    // from it. The dash in slot 2 is turned like a walk; the other two have the direction of their
    // cast changed.
    if (Dist2(w.PredictPos(), m_Waypoint) >= kTurnFarSq) {
        const int32_t casting = w.GetCastingSkill();
        if (!dashing || casting == m_FuncSkills[2])
            w.Turn(AngleTo(pos, m_Waypoint));
        else
            w.TurnCastDir(AngleTo(pos, m_Waypoint));
    }
    // Broken off within 96 units of the leg's end so the dash does not carry past it. Later steps
    // walk the rest, and TryCast is held back for a second.
    if (dashing && Dist2(pos, m_LegTarget) < kDashLegSq) {
        w.CancelCast();
        m_CastLock = SGetMilliSecondes() + kDashStopLockMs;
        return;
    }
    if (w.CanInterruptAction())
        RunToPoint(m_Waypoint, 0, false, false);
}

// Called after the path has been stopped. Kinds 1 and 4 hand over to a follow that FollowStep
// carries on; kinds not listed leave the role standing.
void SClientPlayerCtrMgr::Arrive(int32_t kind, uint32_t param)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    switch (kind) {
    case 1: {
        const uint32_t id = w.FindTalkNpcOfTemplate(static_cast<int32_t>(param));
        if (id != 0) {
            ClearFollow();
            m_FollowMode = FOLLOW_TALK;
            m_FollowTarget = id;
        }
        return;
    }
    case 4:
        ClearFollow();
        m_FollowMode = FOLLOW_TEAM;
        m_FollowTarget = param;
        return;
    case 5:
        w.ReqInstStep();
        return;
    default:
        return;
    }
}

// Calling it again with no path on does nothing, so "EndAutoRun" is not repeated. The flag falls
// before Stop, and the map's camera limits are applied again at the end.
void SClientPlayerCtrMgr::StopAutoPath()
{
    if (!m_AutoPathing)
        return;
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    w.RemoveGuideArrow();
    RaiseCtrlEvent("OnPlayerEvent", "EndAutoRun");
    m_AutoPathing = 0;
    m_RunningState = 0;
    if (IsDashing())
        w.CancelCast();
    Stop();
    w.ReqRecPos();
    ApplyMapCameraLimits();
}

// Forgets how to get there but not where to: the target, its map and the arrival action stay.
void SClientPlayerCtrMgr::ResetAutoPath()
{
    if (!m_AutoPathing)
        return;
    m_Waypoint = SLogicVectorBase{0, 0, 0};
    m_TransferMap = 0;
    m_LegTarget = SLogicVectorBase{0, 0, 0};
    m_RouteText.clear();
    m_Route.clear();
    m_RouteCursor = 0;
}

void SClientPlayerCtrMgr::ResetPathState()
{
    ResetAutoPath();
    StopGuide();
}

void SClientPlayerCtrMgr::StopGuide()
{
    m_GuideOn = 0;
    m_GuideTarget = SLogicVectorBase{-1, -1, -1};
    SGetPlayerCtrWorld().RemoveGuideArrow();
}

// Works for a place on the present map alone. It just stores the target; GuideStep draws the arrow
// and ends the guide within 48 units.
int32_t SClientPlayerCtrMgr::AutoGuide(int32_t mapId, int32_t posId)
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    SLogicVectorBase pos{0, 0, 0};
    if (!w.HasLocal() || mapId != w.GetMapId() || !w.GetRevivePos(mapId, posId, pos))
        return 0;
    m_GuideTarget = pos;
    m_GuideOn = 1;
    return 1;
}

void SClientPlayerCtrMgr::GuideStep()
{
    IPlayerCtrWorld& w = SGetPlayerCtrWorld();
    if (m_GuideTarget.x == -1 && m_GuideTarget.y == -1 && m_GuideTarget.z == -1)
        return;
    // Off the ground the arrow is left as it is, and arrival is not tested either.
    if (!w.IsOnGround())
        return;
    if (Dist2(w.GetPos(), m_GuideTarget) < kLegSq) {
        StopGuide();
        return;
    }
    w.ShowGuideArrow(m_GuideTarget);
}

// The result tells whether a path is on, not whether a script ran: with an empty text it still
// gives 1.
int32_t SClientPlayerCtrMgr::TriggerAutoActScript()
{
    if (!m_AutoPathing)
        return 0;
    if (!m_RouteText.empty())
        SGetPlayerCtrWorld().RunScript(m_RouteText.c_str());
    return 1;
}
