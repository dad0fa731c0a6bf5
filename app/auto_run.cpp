// SAutoRun: settings, the login line and the periodic check on the main loop.
#include "app/auto_run.h"

#include <cstdio>
#include <cstdlib>

#include "client/core/client_login_mgr.h"
#include "client/gameios/ios_app.h"
#include "client/logic/logic_modules.h"
#include "platform/application.h"
#include "system/time.h"

namespace {

// Logs a client in without a user: settings are read once, then a timer on the main loop looks at
// progress every 50 ms. A check moves on from game ready to login queued, role queued and game
// reached, and flags record the steps taken so that none is repeated. The login and role steps go
// to the app as queued script lines. Finish ends the run when the game is reached or the time
// limit passes, and stores the exit code that main returns.
constexpr uint32_t kCheckMs = 50;

void LogLine(const std::string& line)
{
    std::fprintf(stderr, "zenvor-client: %s\n", line.c_str());
    if (SIOSApp* app = SIOSApp::Get()) {
        app->m_Log << line.c_str();
        app->m_Log.EndLine();
    }
}

}  // namespace

SAutoRun::SAutoRun(const plat::Settings& settings)
{
    m_nRunSeconds = settings.GetInt("ZNV_RUN_SECONDS", 0);
    if (m_nRunSeconds < 0) m_nRunSeconds = 0;
    m_bExitAfterLogin = settings.GetBool("ZNV_EXIT_AFTER_LOGIN", false);
    const std::string server = settings.GetString("ZNV_LOGIN_SERVER", "");
    // ParseServer writes its outputs only on success, so a bad value leaves host and port as they
    // were.
    if (!server.empty() && !ParseServer(server, &m_Host, &m_nPort))
        std::fprintf(stderr, "zenvor-client: ZNV_LOGIN_SERVER wants host:port\n");
    m_Account = settings.GetString("ZNV_LOGIN_ACCOUNT", "");
    m_Password = settings.GetString("ZNV_LOGIN_PASSWORD", "");
    m_Role = settings.GetString("ZNV_LOGIN_ROLE", "");
}

bool SAutoRun::ParseServer(const std::string& text, std::string* host, int32_t* port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // Trailing characters leave *end non-zero, and a number too large for long is clamped by
    // strtol and fails the range test. "host:80x" and "host:70000" are both refused.
    if (*end || value < 1 || value > 65535) return false;
    *host = text.substr(0, colon);
    *port = static_cast<int32_t>(value);
    return true;
}

std::string SAutoRun::LoginLine() const
{
    return "LoginMgr:StartLogin(" + SLuaQuote(m_Host) + ", " + std::to_string(m_nPort) + ", " + SLuaQuote(m_Account) +
           ", " + SLuaQuote(m_Password) + ")";
}

std::string SAutoRun::SelectRoleLine() const { return "LoginMgr:SelectRole(" + SLuaQuote(m_Role) + ")"; }

void SAutoRun::Start(plat::RunLoop& loop)
{
    // A second Start must not add another timer, since m_nTimer can hold just one to cancel.
    if (!IsActive() || m_pLoop) return;
    m_pLoop = &loop;
    m_nStart = SGetMilliSecondes();
    m_nTimer = loop.AddTimer(kCheckMs, true, [this]() { Check(); });
}

void SAutoRun::Finish(int code, const std::string& line)
{
    LogLine(line);
    m_nExitCode = code;
    if (m_pLoop) m_pLoop->Cancel(m_nTimer);
    plat::Application::Shared().Terminate();
}

void SAutoRun::Check()
{
    SIOSApp* app = SIOSApp::Get();
    const bool ready = app && app->m_nGameReady.load(std::memory_order_acquire);
    if (ready && HasLogin() && !m_bLoginQueued) {
        // The flag takes the queue's answer, so a refused line is tried again at the next check.
        m_bLoginQueued = app->QueueScriptLine(LoginLine());
        if (m_bLoginQueued)
            LogLine("auto run: logging in as " + m_Account + " to " + m_Host + ":" + std::to_string(m_nPort));
    }
    SClientLoginMgr* login = ready ? SGetClientLoginMgr() : nullptr;
    // The role is chosen from the frame loop, never inside the login manager's own event.
    if (login && login->GetLoginState() == kLoginStateRoleList && !m_Role.empty() && !m_bRoleQueued) {
        m_bRoleQueued = app->QueueScriptLine(SelectRoleLine());
        if (m_bRoleQueued) LogLine("auto run: entering the game with role " + m_Role);
    }
    if (login && !m_bInGame) {
        if (login->GetLoginState() == kLoginStateInGame) {
            m_bInGame = true;
            if (m_bExitAfterLogin) {
                Finish(0, "auto run: the login reached the game (state 10)");
                // Without this return the time limit below could call Finish a second time in the
                // same check.
                return;
            }
            LogLine("auto run: the login reached the game (state 10)");
        }
    }
    // The unsigned difference stays right when the millisecond counter wraps. With 30 seconds set,
    // the run ends at 30000 ms; the code is 1 only if the login was to end the run and never
    // reached the game.
    if (m_nRunSeconds > 0 && SGetMilliSecondes() - m_nStart >= static_cast<uint32_t>(m_nRunSeconds) * 1000u)
        Finish(m_bInGame || !m_bExitAfterLogin ? 0 : 1,
               "auto run: " + std::to_string(m_nRunSeconds) + " s passed" +
                   (m_bInGame ? "" : ", the login did not reach the game"));
}
