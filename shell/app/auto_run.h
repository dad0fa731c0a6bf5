// SAutoRun: the unattended run of the client (local runs and CI): logs in with the account the
// settings name once the game is ready, remembers the account in the common settings when the
// login reaches the game, and ends the program then or when the time limit passes.
//
// Settings (environment or the settings file, see platform/settings.h):
//   ZNV_RUN_SECONDS       end the program after this many seconds without progress (0: no limit)
//   ZNV_EXIT_AFTER_LOGIN  "1": end the program with status 0 once the login reached the game
//   ZNV_LOGIN_SERVER      "host:port" of the game server to log in to; with the two below, the
//   ZNV_LOGIN_ACCOUNT     login starts once the game is ready (LoginMgr:StartLogin)
//   ZNV_LOGIN_PASSWORD    never written to a log
//   ZNV_LOGIN_ROLE        the role to enter the game with once the role list shows
//   ZNV_CHECK_SCRIPT      a Lua file run once in the "Client" environment when the game is reached
//                         (with the local player); a script error or a printed "CHECK FAIL" line
//                         ends the program with status 1
//   ZNV_CAPTURE_DIR       with ZNV_CAPTURE_FRAMES, frames kept as PNG (platform/frame_capture.h);
//                         the login screen once the UI drew it is kept as "login.png" (the login
//                         starts after it), and once in the game with the map shown and nothing
//                         of its scene loading any more (SGraphic::IsSceneLoading), the next frame
//                         as "ingame.png"
//   ZNV_LOAD_WAIT_SECONDS the bound of each wait for the scene's loads (default 60): past it the
//                         run fails with a line naming what was still loading
//   ZNV_INPUT_SCRIPT      a session: the login, the role choice and the play come only from this
//                         input script (platform/input_script.h), played into the game view; the
//                         login settings, the exit after the login and the automatic captures are
//                         off. Its "wait" names: "login" (the login screen), "roles" (the role
//                         list), "world" (the map shown and its scene loaded), "camera" (the
//                         main camera stood still through the last frame and the engine's
//                         reports written by then were read on the game thread), "ui:NAME"
//                         (the UI window NAME shown), "display:WxH" (the UI laid out for a
//                         display of W x H pixels) and "lua:EXPR" (the Lua expression, written
//                         without spaces, yields true in the "Client" environment); "held:TEXT"
//                         (an engine line holding TEXT was written since the wait began: the
//                         scene stood still from that line on, so the next capture shows that
//                         moment), "unheld" (the held scene goes on; holds at once) and
//                         "logged:TEXT" (the Nth wait for TEXT holds once N engine lines holding
//                         TEXT, or one of its texts between bars in "A|B", were written since the
//                         run began, before the wait came up too: a moment the engine logs, not
//                         held), "rested" (the frame loop rests, nothing having changed for a
//                         while). Its holds last frames of the UI's tick. Once the
//                         script ended, the check script runs and the program ends (status 0
//                         when both passed).
//   ZNV_INPUT_THROUGH_WINDOW  "1": the input script's fingers and keys go through the desktop
//                         window's event queue (ZNV_WINDOW=1), as a person's mouse and keys do
// An exit after the login waits for the map to show (and for that frame when captures are on).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphic/graphic.h"
#include "platform/frame_capture.h"
#include "platform/input_script.h"
#include "platform/run_loop.h"
#include "platform/settings.h"

// The run's bound by progress: it counts from the last change of what the run has reached (its
// marks), so a run that keeps going on a slow machine is never cut short. Main thread only.
class SProgressBound {
public:
    // limitMs 0: no bound. passMs: when the marks are taken every passMs, the limit also needs the
    // looks its time gives, so a program starved of the processor is not cut short (0: time alone).
    void Start(uint32_t limitMs, uint32_t now, uint32_t passMs = 0)
    {
        m_nLimitMs = limitMs;
        m_nLast = now;
        m_nPassMs = passMs;
        m_nPasses = 0;
        m_Marks.clear();
    }
    // Takes the marks now: true once the limit passed without a change of them.
    bool Stalled(const std::vector<uint64_t>& marks, uint32_t now)
    {
        if (marks != m_Marks) {
            m_Marks = marks;
            m_nLast = now;
            m_nPasses = 0;
        } else {
            ++m_nPasses;
        }
        return m_nLimitMs > 0 && now - m_nLast >= m_nLimitMs && (m_nPassMs == 0 || m_nPasses >= m_nLimitMs / m_nPassMs);
    }
    uint32_t SinceProgress(uint32_t now) const { return now - m_nLast; }

private:
    uint32_t m_nLimitMs = 0;
    uint32_t m_nLast = 0;
    uint32_t m_nPassMs = 0;
    uint32_t m_nPasses = 0;  // looks since the last change
    std::vector<uint64_t> m_Marks;
};

class SAutoRun {
public:
    explicit SAutoRun(const plat::Settings& settings);
    ~SAutoRun();
    SAutoRun(const SAutoRun&) = delete;
    SAutoRun& operator=(const SAutoRun&) = delete;

    // Anything to do at all (a limit, an exit or a login).
    bool IsActive() const
    {
        return m_nRunSeconds > 0 || m_bExitAfterLogin || HasLogin() || !m_CheckScript.empty() || m_Capture.Enabled() ||
               IsSession();
    }
    // A session takes no login from the settings.
    bool HasLogin() const { return !IsSession() && !m_Host.empty() && m_nPort > 0 && !m_Account.empty(); }
    bool IsSession() const { return !m_InputScript.empty(); }
    // The names a session's "wait" steps may use, and whether one holds now. Main thread only.
    static bool IsSessionCondition(const std::string& name);
    bool SessionCondition(const std::string& name);
    // Why a session's condition does not hold ("" when nothing to say). Main thread only.
    std::string SessionConditionDetail(const std::string& name);
    // A Lua expression evaluated in the "Client" environment: true when it yields a true value;
    // false with the first line of its error. Main thread only.
    static bool ScriptCondition(const std::string& expression, std::string* error);
    // Starts the check timer on the loop (its thread). Nothing when inactive.
    void Start(plat::RunLoop& loop);
    // The exit status decided by the run, or -1 while none was.
    int ExitCode() const { return m_nExitCode; }
    // Lets go of the game view before it goes, however the program ended (a signal or a closed
    // window too): the input script stops, lifting a finger it holds, and the captures end.
    void End();

    // The script line that starts the login (the texts quoted, so they never change its code).
    std::string LoginLine() const;
    std::string SelectRoleLine() const;
    // "host:port" split; false when the text has no host or a port outside 1..65535.
    static bool ParseServer(const std::string& text, std::string* host, int32_t* port);
    // Runs the check script in the "Client" environment; false with the first line of the script
    // error or of the first printed "CHECK FAIL" line. Main thread only.
    static bool RunCheckScript(const std::string& path, std::string* error);

private:
    // One check: the time limit, the queued login, the login state.
    void Check();
    // Waits for the map to show after entering the game; with captures on, attaches to the game
    // view, keeps the login screen's frame and the in-game frame once the scene loaded. True once
    // the scene loaded (and the frame is written when captures are on).
    bool CheckCapture(bool inGame);
    // With captures on: keeps the login screen once the UI drew it. True once written (or when
    // nothing is captured).
    bool CheckLoginFrame();
    // The login screen is up: the login manager idle and the UI past its logo.
    static bool LoginScreenShown();
    // The logic shows the map: loaded, with the local player.
    static bool MapShown();
    // The bounded wait for the scene's loads; on its time-out the run fails naming what loads.
    SSceneLoadWait::State WaitSceneLoaded();
    // Before a session's capture: 1 once the UI drew after the step began and nothing of the
    // scene loads, 0 not yet, -1 when the wait's bound passed (what: the reason).
    int CaptureSettled(std::string* what);
    void Finish(int code, const std::string& line);
    void RememberLogin();
    // A session's steps: starts the player once the game view exists; ends the run once the
    // script ended (after the check script) or failed. True when the run was finished.
    bool CheckSession();
    // What the run has reached so far (engine, login, game, check, the input script's step, the
    // loader's activity); any change is progress.
    std::vector<uint64_t> ProgressMarks() const;
    // True once ZNV_RUN_SECONDS passed without progress.
    bool Stalled();

    int32_t m_nRunSeconds = 0;
    bool m_bExitAfterLogin = false;
    std::string m_Host;
    int32_t m_nPort = 0;
    std::string m_Account;
    std::string m_Password;
    std::string m_Role;
    std::string m_CheckScript;
    bool m_bCheckDone = false;
    uint32_t m_nStart = 0;
    SProgressBound m_Progress;
    bool m_bLoginQueued = false;
    bool m_bRoleQueued = false;
    bool m_bInGame = false;
    int m_nExitCode = -1;
    plat::FrameCapture m_Capture;
    SSceneLoadWait m_SceneWait{60000};
    bool m_bMapShownLogged = false;
    bool m_bInGameAsked = false;
    bool m_bLogoFrameAsked = false;
    // The login frame: 0 not yet, 1 the screen is up (the UI renders counted from m_nLoginRenders),
    // 2 the UI drew it (its commands marked), 3 asked, 4 written or given up.
    int m_nLoginFrame = 0;
    uint32_t m_nLoginRenders = 0;
    SGraphic::SLoadMark m_LoginMark;
    uint32_t m_nLoginSince = 0;
    bool m_bInGameWritten = false;
    // A session capture's wait: 0 none, 1 for a UI render after m_nCaptureRenders, 2 for the loads.
    int m_nCaptureStep = 0;
    uint32_t m_nCaptureRenders = 0;
    SSceneLoadWait m_CaptureWait{60000};
    // A session's wait for the camera: from its first poll, what was asked until then reached the
    // engine thread and the camera stood still through a whole frame.
    SSceneLoadWait m_CameraWait{60000, true};
    // Then what the engine reported by that time (the new characters' handles, which a tap's pick
    // needs) taken from its callback ring on the game thread: the ring's write count then.
    bool m_bCameraReportsMarked = false;
    uint64_t m_nCameraReports = 0;
    // A session's "held:" wait: the engine's lines watched on their way to the log.
    class SLogHold;
    std::unique_ptr<SLogHold> m_pHold;
    std::string m_HeldWait;
    // The "logged:" waits passed so far, by their text.
    std::map<std::string, uint64_t> m_LoggedWaits;
    // Only the time limit is left: the check waits for it instead of polling.
    bool m_bWaitingForEnd = false;
    plat::RunLoop* m_pLoop = nullptr;
    plat::RunLoop::Id m_nTimer = 0;
    std::string m_InputScript;
    // The session's script, read and parsed once at start; its fault is reported when play starts.
    std::vector<plat::InputStep> m_InputSteps;
    std::string m_InputError;
    bool m_bThroughWindow = false;
    std::unique_ptr<plat::InputScriptPlayer> m_pInput;
};
