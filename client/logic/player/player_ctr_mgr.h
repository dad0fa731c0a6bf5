// The SClientPlayerCtrMgr game logic module (no server record category): local control of the
// player's character, its auto-path, and scene switching with the loading wait and scene music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/logic_math.h"

#include "client/core/logic_module.h"
#include "client/core/represent_unit.h"
#include "client/logic/player/player_ctr_world.h"
#include "system/time.h"

// A loading wait calls the start-up progress callback the application handed to the client core
// (startup_progress.h) while it blocks, so the shell draws its loading screen; 0 asks the wait to
// end.
// Blocks for ms milliseconds, calling the loading tick and sleeping 1 ms between calls; answers
// the elapsed milliseconds. Bounded also by the number of calls, so a stopped (test) clock
// cannot make it wait for ever.
uint32_t SWaitWithTick(uint32_t ms);

// The arrival parameter of an auto-path: a template, player or team-member id, and the task
// dialogue to open on arrival.
struct SAutoPathParam {
    uint32_t m_Param = 0;
    SArriveTask m_Task = SArriveTask::None;
    uint32_t m_TaskId = 0;
};

// Main thread only.
class SClientPlayerCtrMgr : public IClientLogicModule {
public:
    // Load flags of a scene switch.
    enum : uint32_t {
        LOAD_EFFECT = 0x01,
        LOAD_END_MAP = 0x02,
        LOAD_FADE = 0x08,
        LOAD_RECORD = 0x10,
        LOAD_SCREEN = 0x20,
        LOAD_STARTED = 0x80,
    };
    enum { FOLLOW_NONE, FOLLOW_NPC, FOLLOW_ATTACK, FOLLOW_TALK, FOLLOW_PICKUP, FOLLOW_TEAM };
    enum { FUNC_SKILLS = 21 };

    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    void OnExit() override;

    // The 100 ms and 41 ms ticks.
    void Tick10();
    void Tick24();
    // No report, route, follow or delay waits on the 41 ms tick (its pickup scan is a slow poll).
    bool IsTick24Idle() const;

    // ---- scene switching ----
    // The login road: the flag handling of a scene switch.
    void ApplyLoadFlags(uint32_t flags);
    void EndLoadFlags();
    uint32_t GetLoadFlags() const { return m_LoadFlags; }
    // After entering the game: "OnPlayerEvent"."SetVisible" with (0, 1, login state past role
    // selection) and the wait marker reset.
    void ShowPlayerUI();
    // Stamps the end of loading (the server placed the player on a map already loaded).
    void MarkLoadEnd();
    // The server placed the local player: faces the path, stops; with wait, 400 ms of the
    // loading tick, then the end-of-loading stamp.
    void OnPlayerPlaced(int32_t wait, int32_t resetCamera);
    // SGetMilliSecondes of the last end-of-loading stamp; 0 when none is due.
    uint32_t GetLoadEndTime() const { return m_LoadEndTime; }
    bool IsLoading() const { return m_Loading != 0; }

    void SwitchSceneNow(const char* name, const char* second, int32_t a, int32_t flags);
    // Pumps the loading tick until the engine reports the scene loaded (at most 59999 ms);
    // true when it loaded.
    bool WaitSceneLoad(int32_t wait, int32_t stampEnd);
    void OnGraphicCallBack(int32_t code);
    void AppendSwitchScript(const char* text);
    const std::string& GetSwitchScript() const { return m_SwitchScript; }
    void ReqSwitchScene(const char* name, int32_t a, int32_t b, int32_t c, const char* weather);
    void ReqDlySwitchScene(const char* name, int32_t a, int32_t b, int32_t c, const char* music, int32_t d,
                           int32_t musicFlag, const char* weather, int32_t hideAll);
    void DoSwitchScene();
    void FlushDlySwitchScene();
    bool HasDlySwitchScene() const { return m_ReqTime != 0; }
    // Scene music and the configured sounds of the audio table.
    void PlaySceneMusic(const char* name, int32_t loop, int32_t restart);
    void PlayAudio(int32_t id, int32_t loop, int32_t force, int32_t fade, int32_t extra);
    void StopAudio(int32_t id);
    void SwitchMapAudio(int32_t id);
    void DlySwitchMapAudio(const char* name, int32_t loop, int32_t delayMs);
    void DlyPlayAudio(int32_t id, int32_t loop, int32_t delayMs);
    // Whether a scene track chosen through the player control is playing.
    bool IsSceneMusicPlaying() const { return m_MusicSet != 0; }
    const char* GetCurDesplayTime();

    // ---- local control ----
    void TouchClick(int32_t x, int32_t y);
    void LClickScreen(int32_t x, int32_t y, int32_t pressed);
    void LReleaseScreen(int32_t x, int32_t y);
    int32_t ForceCastSkill(int32_t skillId, int32_t x, int32_t y);
    int32_t CancelCurSkill();
    // The cast attempt at a point; true when the skill was cast (or approached).
    bool TryCast(int32_t skillId, const SLogicVectorBase& point);
    // Casts a skill on the local character at once; true when the cast started.
    bool LocalCast(int32_t skillId, int32_t targetId, int32_t targetIndex, int32_t param);
    void FollowNpc(uint32_t id);
    // Follow mode 2 with an unlimited cast count; id 0 keeps the current mode-2 target.
    void FollowAttack(uint32_t id, int32_t skillId);
    void PickupObject(uint32_t id);
    void EnablePick(int32_t flag) { m_PickOnClick = flag; }
    void RegFuncSkill(int32_t skillId);
    void UnregFuncSkill(int32_t skillId);
    int32_t GetFuncSkill(int32_t func) const
    {
        return func > 0 && func < FUNC_SKILLS ? m_FuncSkills[func] : 0;
    }
    int32_t GetWeaponSkillId() const { return m_FuncSkills[18]; }
    void OnCastBegin(int32_t skillId);
    void OnCastEnd(int32_t skillId);
    void ClearCastLock() { m_CastLock = 0; }
    uint32_t GetCastLock() const { return m_CastLock; }
    void OnRunStart();
    void OnRunStop();
    // A body stopped the local character's run where it stands.
    void OnRunBlocked() { m_RunBlocked = true; }
    uint32_t GetRunStart() const { return m_RunStart; }
    // The character died or was moved: it follows nobody and walks no auto-path any more.
    void ClearFollow();
    int32_t GetFollowMode() const { return m_FollowMode; }
    uint32_t GetFollowTarget() const { return m_FollowTarget; }
    bool IsHoldMove() const { return m_HoldMove != 0; }
    void EndHoldMove();
    void EndScreenAim(int32_t cancel);
    bool IsScreenAiming() const;
    void InterruptControl();
    uint32_t GetFocusedObj() const { return m_FocusObj; }
    // A ground object went away: the focus is looked for again.
    void OnObjRemoved(uint32_t objId);
    void RefreshObjFocus();
    // Notifications of the action machine, the characters, combat and cut-scenes.
    void OnFightChanged();
    void NotifyCanPick();
    void NotifyLandDamage(int32_t hit);
    void NotifyJump(int32_t value);
    void NotifyNoInterrupt(int32_t enter);
    // Special input: key presses sent to the server at most once per interval.
    void BeginCatchUserInput(int32_t key, int32_t intervalMs);
    void UserInput(int32_t key);
    void EndCatchUserInput();
    // Plain requests of the bound methods.
    void Revive();
    void ReqCloseCurDlg();
    void ResponseDialogInput(const char* text);
    void Fade(int32_t kind, int32_t time);
    // Picks at the screen point and raises "RayPickResult"; answers its kind.
    int32_t ScreenPick(int32_t x, int32_t y, int32_t mask = 2);
    // Secondary tap: "JumpCast" while airborne; always 0.
    int32_t RClickScreen(int32_t x, int32_t y);
    // Release on another player's character: "PlayerClicked".
    void RReleaseScreen(int32_t x, int32_t y, int32_t allowInFight);
    // The character under the screen aim point, 0 for none.
    uint32_t GetCurFocusNpcId();
    int32_t SetPlayerTarget(uint32_t playerId);
    void GMAddBuffToFocuseNpc(int32_t status, int32_t a, int32_t b);
    void DialogNpcByTmplteId(int32_t templateId);
    void SwitchFight();
    void ChgCtrlStyle(int32_t style);
    int32_t CanSwitchFight();
    int32_t GetCtrlStyle() const { return m_CtrlStyle; }
    void OnAttachStart() {}
    // 1 while a cut-scene hides the local effects.
    int32_t NeedHideLocalEf() const;
    // "TaskEnv.Guide" with its table as self.
    void StepGame();
    // The screen-centred transition effect of combats and cut-scenes.
    void ShowTransitionEffect(int32_t on);
    bool IsTransitionShown() const { return m_TransitionEffect != -1; }
    // The destination marker at pos (a new effect when forced or when its name changed).
    void ShowDestMarker(const SLogicVectorBase& pos, bool force);
    void DestroyDestMarker();
    static int32_t BitAnd(int32_t a, int32_t b) { return a & b; }
    static int32_t BitOr(int32_t a, int32_t b) { return a | b; }
    static int32_t BitNot(int32_t a) { return ~a; }
    static int32_t BitShiftLeft(int32_t a, int32_t b);
    static int32_t BitShiftRight(int32_t a, int32_t b);

    // ---- auto-path ----
    int32_t StartAutoPath(int32_t mapId, int32_t x, int32_t y, int32_t z, int32_t kind, const void* param);
    int32_t AutoGoto(int32_t mapId, int32_t x, int32_t y, int32_t z, int32_t entranceCheck);
    void StopAutoPath();
    void ResetAutoPath();
    void ResetPathState();
    void StopGuide();
    // The guide arrow toward revive position posId of the current map; 1 when it is on.
    int32_t AutoGuide(int32_t mapId, int32_t posId);
    bool IsGuideOn() const { return m_GuideOn != 0; }
    int32_t IsAutoPathing() const { return m_AutoPathing; }
    int32_t GetCurAutoPathDestX() const { return m_LegTarget.x; }
    int32_t GetCurAutoPathDestY() const { return m_LegTarget.y; }
    int32_t GetCurAutoPathDestZ() const { return m_LegTarget.z; }
    int32_t TriggerAutoActScript();
    int32_t AutoGotoByPosId(int32_t mapId, int32_t posId);
    int32_t AutoGotoInst(int32_t instId);
    int32_t AutoFindNpc(int32_t templateId);
    int32_t AutoRecvTask(int32_t templateId, uint32_t taskId);
    int32_t AutoRwdTask(int32_t templateId, uint32_t taskId);
    int32_t AutoFindRepair();
    int32_t AutoFindMail();
    int32_t AutoFindPlayer(uint32_t playerId);
    int32_t AutoFollowTeamMemb(uint32_t playerId);
    void InstProcess();
    void StartAutorun() { StopAutoPath(); }
    void StopAutorun() {}
    void FacePathDir();
    // One step of the auto-path; 1 while it goes on.
    int32_t StepAutoPath();

    // ---- camera ----
    enum { CAMERA_NORMAL = 0, CAMERA_CLOSE = 1 };
    // Drags the view; the automatic return follows 3000 ms after the last drag, counted again while
    // the camera does not show the drag yet.
    void TouchMove(int32_t dx, int32_t dy);
    // Close-up camera for a delta above 0, else normal.
    void TouchScroll(int32_t delta);
    void TurnBack();
    void StopCameraAction();
    int32_t GetCurCameraMode() const { return m_CameraMode; }
    int32_t GetCurCameraYaw();
    int32_t GetCurCameraPitch();
    int32_t GetCurCameraYawMin() const { return m_YawMin != -1 ? m_YawMin : -5461; }
    int32_t GetCurCameraYawMax() const { return m_YawMax != -1 ? m_YawMax : 5461; }
    int32_t GetCurCameraPitchMin() const { return m_PitchMin != -1 ? m_PitchMin : -9102; }
    int32_t GetCurCameraPitchMax() const { return m_PitchMax != -1 ? m_PitchMax : 1820; }
    void SetCameraMode(int32_t mode, int32_t smooth);
    void ReturnToFollowCamera();
    void ResetMapCamera(int32_t smooth);
    // The map's view, normal or the fight's, whatever the cut-scenes do.
    void ApplyMapView(int32_t smooth);
    void ApplyMapCameraLimits();
    void ApplyCombatCamera(int32_t row, int32_t smooth);
    void RefreshCombatCamera(int32_t smooth) { ApplyCombatCamera(m_CombatRow, smooth); }
    void SetCombatCameraGroup(int32_t group);
    void SetCombatCameraRow(int32_t row);
    int32_t GetCombatCameraGroup() const { return m_CombatGroup; }
    int32_t GetCombatCameraRow() const { return m_CombatRow; }
    bool IsCombatCameraDirty() const { return m_CombatDirty != 0; }
    void PreloadCombatCurves();
    void ScaleCombatCurve(int32_t row, float a, int32_t b);
    void ScaleCombatCurve(float a, int32_t b) { ScaleCombatCurve(m_CombatRow, a, b); }
    uint32_t GetDragTime() const { return m_DragTime; }

    // The map's camera after a scene movie, which parked the camera while it played (called
    // while the movie still counts as loaded).
    void RestoreView(int32_t smooth);
    void RestoreCombatView();
    // The map's camera back on the role at the next step: a watch of another character ends
    // inside a tap or a message, where the follow camera's settling wait must not run.
    void ResetMapCameraSoon() { m_MapCameraDue = true; }
    // Cut-scenes. Until the player control's screen effects, sounds, combat scene and delayed
    // actions are built, these change nothing.
    void OnMovieLoad(int32_t /*movieId*/, int32_t /*flag*/) {}
    void StopForMovie() {}
    void ShowScreenEffect(int32_t /*on*/) {}
    void OnMovieUnloaded(int32_t /*flag*/, int32_t /*movieId*/) {}
    void SetCombatView(int32_t /*scene*/, int32_t /*b*/) {}
    int32_t GetCombatScene() const { return 0; }
    // Runs the delayed action of the kind after ms milliseconds.
    void AddDlyAction(int32_t /*kind*/, uint32_t /*ms*/) {}
    void ReleaseHeldScene() {}

private:
    // A character's place as an auto-path target: one standing on ground at height 0 is there all
    // the same, though a target below height 1 is taken for none.
    static void CharacterPlace(SLogicVectorBase& pos);
    bool HasLocal() const;
    bool MayAct() const;
    void ClearControlState();
    void ShowLoadingEffect();
    void StopLoadingEffect();
    void EndOfLoading();
    void ClearRequest();
    void HoldMoveStep();
    void FocusStep();
    void GuideStep();
    void AutoPickupStep();
    void FollowStep();
    void FlushReport();
    void RunToPoint(const SLogicVectorBase& point, int32_t shorten, bool report, bool screenAim);
    void Stop();
    void Approach(const SLogicVectorBase& pos);
    void FollowUpTo(const SLogicVectorBase& pos, int64_t dist2);
    void DashAlongPath();
    bool IsDashing() const;
    bool NextWaypointDir(int32_t& dir);
    void RunAlongPath();
    void SetRunning(int32_t on);
    void Arrive(int32_t kind, uint32_t param);
    int32_t StartFindNpc(int32_t templateId, SArriveTask task, uint32_t taskId);
    void CameraReturnStep();
    void ApplyLegCamera(const SLogicVectorBase& from, const SLogicVectorBase& to);

    // Scene switching.
    uint32_t m_LoadFlags = 0;
    int32_t m_Loading = 0;
    uint32_t m_SwitchStart = 0;
    uint32_t m_LoadEndTime = 0;
    int32_t m_LoadEffect = -1;
    uint32_t m_ReqTime = 0;
    std::string m_ReqScene, m_ReqMusic, m_ReqWeather, m_SwitchScript;
    int32_t m_ReqMusicFlag = 0;
    int32_t m_ReqHideAll = 0;
    int32_t m_MusicSet = 0;
    bool m_MapCameraDue = false;
    int32_t m_DlyKind = 0;
    uint32_t m_DlyDue = 0;
    std::string m_DlyMusic;
    int32_t m_DlySound = 0;
    int32_t m_DlyLoop = 0;
    char m_TimeText[256] = {};
    int32_t m_WaitMarker = 0;

    // Local control.
    int32_t m_FollowMode = 0;
    uint32_t m_FollowTarget = 0;
    int32_t m_FollowSkill = 0;
    int32_t m_FollowCount = 0;
    int32_t m_TickDelay = 0;
    int32_t m_FuncSkills[FUNC_SKILLS] = {};
    uint32_t m_PressTime = 0;
    int32_t m_HoldMove = 0;
    // Where the finger pressed: hold-to-move walks toward it when the script names no aim point
    // (a drag turns the view by angles and says nothing of the finger's pixels).
    int32_t m_FingerX = 0;
    int32_t m_FingerY = 0;
    // The hold's last ground point under the finger and where the character stood when the view
    // first showed it there: the view is drawn anew only once a frame, and a slow frame leaves
    // the same point under the finger over many ticks while the character runs on.
    SLogicVectorBase m_HoldPick{0, 0, 0};
    SLogicVectorBase m_HoldViewFrom{0, 0, 0};
    bool m_HoldPicked = false;
    uint32_t m_FocusObj = 0;
    uint32_t m_CastLock = 0;
    SLogicVectorBase m_ReportPos{-1, -1, -1};
    int32_t m_ReportFast = 0;
    uint32_t m_NextReport = 0;
    uint32_t m_NextPickScan = 0;
    uint32_t m_NextTalk = 0;
    uint32_t m_RunStart = 0;
    bool m_RunBlocked = false;
    int32_t m_PickOnClick = 0;
    int32_t m_InputKey = 0;
    uint32_t m_InputInterval = 0;
    uint32_t m_InputStamp = 0;

    int32_t m_CtrlStyle = 0;
    int32_t m_TransitionEffect = -1;
    SEffectUnit m_DestMarker;
    SLogicVectorBase m_MarkerPos{-1, -1, -1};

    // Camera.
    // Forgets the pitch the drags turned, once something else has set the view.
    void ForgetDragPitch();
    // Whether the camera shows the drag's turn: it turned from where the drag found it, or the
    // drag asked for no turn.
    bool DragShown();
    int32_t m_CameraMode = 0;
    uint32_t m_DragTime = 0;
    // The follow camera's pitch when the drag began and how far the drags since have turned it.
    int32_t m_DragFromPitch = 0;
    int32_t m_DragPitch = 0;
    bool m_DragPitchKept = false;
    // When the drag began, the camera's pitch and yaw then, and whether any move asked for a turn.
    uint32_t m_DragBegan = 0;
    int32_t m_DragSeenPitch = 0;
    int32_t m_DragSeenYaw = 0;
    bool m_DragTurnAsked = false;
    int32_t m_CombatGroup = 0;
    int32_t m_CombatRow = 1;
    int32_t m_CombatDirty = 1;
    int32_t m_PitchMin = -1, m_PitchMax = -1, m_YawMin = -1, m_YawMax = -1;
    std::string m_LegCurves[3];

    // Auto-path.
    int32_t m_AutoPathing = 0;
    int32_t m_TargetMap = 0;
    SLogicVectorBase m_Target{0, 0, 0};
    int32_t m_ArriveKind = 0;
    uint32_t m_ArriveParam = 0;
    SArriveTask m_ArriveTask = SArriveTask::None;
    uint32_t m_ArriveTaskId = 0;
    SLogicVectorBase m_LegTarget{0, 0, 0};
    SLogicVectorBase m_Waypoint{0, 0, 0};
    // The map whose transfer the current leg's entrance asks for; 0 for none.
    int32_t m_TransferMap = 0;
    std::string m_RouteText;
    std::vector<SLogicVectorBase> m_Route;
    size_t m_RouteCursor = 0;
    int32_t m_RunningState = 0;
    uint32_t m_PathStart = 0;
    uint32_t m_LastRefresh = 0;
    int32_t m_GuideOn = 0;
    SLogicVectorBase m_GuideTarget{-1, -1, -1};
};
