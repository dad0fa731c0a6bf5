// The login manager: login roads over a connect worker, the server's login messages, the role
// list in pages, role requests, exchange of server, reconnect and the role screens.
#include "client/core/client_login_mgr.h"

#include <cstring>
#include <sstream>

#include "base/md5.h"
#include "base/time_trigger.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_communication.h"
#include "client/core/client_log.h"
#include "client/core/client_settings.h"
#include "client/core/logic_links.h"
#include "client/core/small_text_tables.h"
#include "client/core/string_res.h"
#include "client/core/text_filter.h"
#include "file/guid.h"
#include "file/ini_file.h"
#include "system/time.h"
#include "system/transport.h"

namespace {

// Passed along with each request that SendRaw sends: 10000 ms are ten seconds.
constexpr int32_t kRequestTimeLimitMs = 10000;
constexpr uint32_t kTextMax = 255;

// Stands in while no host is linked, so callers of SGetLoginHost need no null check.
SNoLoginHost g_NullLoginHost;

// Cuts to max bytes first, then lowers the letters A to Z alone; bytes outside ASCII stay as they
// are. "Abc1" becomes "abc1", null becomes an empty string.
std::string LowerCut(const char* text, size_t max)
{
    std::string s(text ? text : "");
    if (s.size() > max)
        s.resize(max);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The codes that refuse a request but leave the link up, so the player can try again. Code 9 after
// a create request returns to the role list; a code such as 5, neither 1 nor in this list, goes to
// OnSvrWannaKick there.
bool IsRefusedCode(int32_t code)
{
    switch (code) {
    case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 19:
        return true;
    default:
        return false;
    }
}

// Overwrites the characters before clear(), which by itself would leave them in the buffer. It
// reaches this string alone: copies need their own wipe.
void WipeString(std::string& s)
{
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

template <class... A>
void RaiseCoreEvent(const char* name, const A&... args)
{
    // Calls the function OnCoreEvent.<name> of the scripts with the arguments and asks for no
    // result.
    SCallScriptNames(SGetLoginHost().GetScriptEnv(), SScriptFuncPath("OnCoreEvent", name), false, nullptr, 0, args...);
}

SClientCommunication* Comm() { return SGetClientCommunication(); }

// Logs why and drops the game link, if there is one.
void DropLink(const char* why)
{
    // The line is written even when there is no link to drop.
    SClientLog(kLogClient, "%s", why);
    if (SClientCommunication* comm = Comm())
        comm->SetConnection(nullptr);
}

// An empty record counts as not sent. The callers that change the login state do so after *sent is
// true, so a failed send leaves them where they were.
void SendRaw(const std::vector<uint8_t>& rec, bool* sent)
{
    *sent = !rec.empty() && SSendToSvr(rec.data(), static_cast<uint32_t>(rec.size()), false, kRequestTimeLimitMs, true);
}

}  // namespace

SLoginHost& SGetLoginHost()
{
    // Looked up on each call, not cached, so a links table set later takes effect at once.
    const SLogicWorldLinks* links = SGetLogicLinks();
    return links && links->pLoginHost ? *links->pLoginHost : g_NullLoginHost;
}

SClientLoginMgr::SClientLoginMgr() : m_Scene(*this) {}

SClientLoginMgr::~SClientLoginMgr()
{
    // The worker runs a method of this object, so it must have ended before the members go away.
    StopConnector();
    WipeString(m_Password);
    WipeString(m_Token);
    WipeString(m_ExcTicket);
}

// --- module ---

bool SClientLoginMgr::Init()
{
    // Ends a worker left from an earlier run before the fields it works with are reset.
    StopConnector();
    m_State = kLoginStateIdle;
    m_ConnectTimeLimit = 0;
    m_Purpose = PURPOSE_NONE;
    m_MayCreate = 1;
    m_ServerKey = 0xFFFFFFFFu;
    m_ExcNotify = 1;
    m_ExcInProgress = 0;
    m_GameReconnect = 0;
    m_LoginKind = 0;
    m_CurSvrId = 0;
    m_ExchangeEntered = 0;
    m_Roles.clear();
    m_TotalRoles = 0;
    m_CurListPage = 0;
    m_PageSwitchPending = 0;
    m_LeaveReason = 0;
    m_EnteredGameTime = 0;
    m_PendingRoleName.clear();
    m_ExcTicket.clear();
    m_ExcHost.clear();
    m_ExcPort = 0;
    ResetLoginData();

    SIniFile version;
    // When the file does not load, m_ClientVersion keeps its earlier values; these four numbers go
    // out in the login record.
    if (version.Load("./version.ini")) {
        const char* keys[4] = {"MajorVersion", "MinorVersion", "RevisionVersion", "BuildVersion"};
        for (int i = 0; i < 4; ++i)
            m_ClientVersion[i] = static_cast<uint32_t>(version.GetInt("Version", keys[i], 0));
    }

    bool ok = true;
    SLoginHost& host = SGetLoginHost();
    IScriptEnv* env = host.GetScriptEnv();
    m_SvrList.SetScriptEnv(env);
    if (env) {
        // The stack height is saved and restored, so the pushed object leaves nothing behind
        // whether SetByPath worked or not.
        const int top = env->GetTop();
        SPushLoginObject(env, this, "SClientLoginMgr");
        ok = env->SetByPath("LoginMgr") && ok;
        env->SetTop(top);
    }
    m_Scene.Init();
    // The call stands left of "&& ok" so that the trigger is registered even when the script
    // object was not. The trigger is what runs RoutineInvoker, and without it a finished
    // connection would not be picked up.
    ok = host.RegTimeTrigger(STTL_10FPS, &SClientLoginMgr::RoutineTrampoline, this) && ok;
    return ok;
}

void SClientLoginMgr::Unit()
{
    // Ends the connect attempt and the server list download but leaves an established game link
    // alone.
    m_ConnectTimeLimit = 0;
    StopConnector();
    m_State = kLoginStateIdle;
    m_SvrList.StopSvrListDownload();
}

uint32_t SClientLoginMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientLoginMgr:" << sizeof(*this) << "\n";
    return static_cast<uint32_t>(sizeof(*this));
}

void SClientLoginMgr::RoutineTrampoline(void* self)
{
    // The pointer is the `this` that Init registered with the trigger.
    static_cast<SClientLoginMgr*>(self)->RoutineInvoker();
}

// --- connect worker ---

void SClientLoginMgr::StopConnector()
{
    // A limit of 0 makes the worker's expired() true at once. It also stays 0 afterwards, so each
    // road has to store a new limit between this call and StartConnector, or the next worker gives
    // up without a try.
    m_ConnectTimeLimit.store(0, std::memory_order_release);
    if (m_pWorker) {
        m_StopFlag.store(1, std::memory_order_release);
        m_pWorker->RequestStop();
        // A worker that does not end within the logged wait is waited for without limit: it must
        // not outlive this call, since its data is rewritten next.
        if (!m_pWorker->JoinFor(kSThreadJoinLogMs, "login connector"))
            m_pWorker->Join();
        m_pWorker.reset();
        // The flag is cleared once the thread is gone; cleared earlier, the worker could miss the
        // request.
        m_StopFlag.store(0, std::memory_order_release);
    }
    // With the worker joined, a connection it handed over but RoutineInvoker has not fetched is
    // closed here. The exchange gives it to one taker, and the decrement matches the worker's
    // SIncConnectionCounter.
    if (IConnection* conn = m_HandedOver.exchange(nullptr, std::memory_order_acq_rel)) {
        SDecConnectionCounter();
        conn->Disconnect();
    }
    m_Purpose = PURPOSE_NONE;
}

SLoginRecordArgs SClientLoginMgr::MakeLoginArgs(bool login) const
{
    // The result holds its own copies of password and token, which the caller has to wipe when it
    // is done with them.
    SLoginRecordArgs a;
    a.m_Account = m_Account;
    a.m_Password = m_Password;
    a.m_Token = m_Token;
    a.m_CredentialMode = m_CredentialMode;
    a.m_ServerKey = m_ServerKey;
    for (int i = 0; i < 4; ++i)
        a.m_Version[i] = m_ClientVersion[i];
    a.m_DeviceId = SGetDeviceIdText() ? SGetDeviceIdText() : "";
    a.m_Login = login;
    a.m_Jailbroken = SGetJailbroken() != 0;
    a.m_LoginKind = m_LoginKind;
    a.m_ExchangeTicket = m_ExcTicket;
    a.m_SvrAd = SGetSvrAdText() ? SGetSvrAdText() : "";
    for (int i = 0; i < 8; ++i)
        a.m_SmallValues[i] = static_cast<uint32_t>(SGetLoginHost().GetPlayerValue(i));
    return a;
}

void SClientLoginMgr::PrepareWorkerData(int32_t purpose)
{
    // No worker runs here (StopConnector came first): these copies are what the next one reads.
    const bool exchange = !m_ExcTicket.empty();
    // A waiting exchange ticket directs the worker to the exchange target. m_Host and m_Port stay
    // as they are.
    m_Worker.m_Host = exchange ? m_ExcHost : m_Host;
    m_Worker.m_Port = exchange ? m_ExcPort : m_Port;
    m_Worker.m_Purpose = purpose;
    // Wiped before the assignment, which could otherwise leave the tail of a longer old password
    // in the buffer.
    WipeString(m_Worker.m_Login.m_Password);
    WipeString(m_Worker.m_Login.m_Token);
    // Only the authentication road builds its record with the login flag off.
    m_Worker.m_Login = MakeLoginArgs(purpose != PURPOSE_AUTH);
    // Fetched here on the caller's thread, so the worker does not have to ask the host.
    m_pTransport = SGetLoginHost().GetTransport();
}

void SClientLoginMgr::StartConnector()
{
    // Needs StopConnector and PrepareWorkerData before it. The results of the last attempt are
    // cleared before the thread starts; clearing them afterwards could erase what the new worker
    // has just reported.
    m_ConnectFailed.store(0, std::memory_order_release);
    m_HandedOver.store(nullptr, std::memory_order_release);
    m_StopFlag.store(0, std::memory_order_release);
    m_pWorker.reset(new SThreadHelper<SClientLoginMgr>(this, &SClientLoginMgr::ConnectProc));
    m_pWorker->SetName("login connect");
    // A thread that does not start reports like an attempt that ran out of time: the next
    // RoutineInvoker raises ConnectTimeout.
    if (!m_pWorker->Start()) {
        m_pWorker.reset();
        m_ConnectFailed.store(1, std::memory_order_release);
    }
}

void SClientLoginMgr::PauseWorker()
{
    // One pause of the retry rhythm; a stop request ends it at once.
    if (SThread* self = SThread::Current())
        self->WaitForWork(1);
    else
        SSleepMs(1);
}

void SClientLoginMgr::ConnectProc()
{
    // Body of the worker thread. It tries to connect until it succeeds, the limit passes or a stop
    // is asked for, and reports through one of two atomics: m_HandedOver on success,
    // m_ConnectFailed otherwise. It reads the copies in m_Worker, not the login fields that the
    // main thread may change.
    const uint32_t s0 = SGetTime();
    uint32_t t = SGetMilliSecondes();
    auto expired = [&] {
        // The unsigned difference stays right when the clock wraps. A start at 100 with a limit of
        // 30 expires at 130; a limit of 0 is expired from the start, and 0xFFFFFFFF is in practice
        // no limit.
        return SGetTime() - s0 >= m_ConnectTimeLimit.load(std::memory_order_acquire);
    };
    bool handed = false;
    if (!expired()) {
        while (!m_StopFlag.load(std::memory_order_acquire)) {
            // The first try comes only after one second.
            if (SGetMilliSecondes() - t > kRetryMs) {
                IConnection* conn = m_pTransport
                                        ? m_pTransport->Connect(m_Worker.m_Host.c_str(),
                                                                static_cast<uint16_t>(m_Worker.m_Port), true)
                                        : nullptr;
                if (conn) {
                    const uint32_t asked = SGetMilliSecondes();
                    // Waits for the link to come up, at most kConnectWaitMs. The overall limit is
                    // not looked at in here, so the last try can run past it by that much.
                    while (!conn->IsConnected() && SGetMilliSecondes() - asked < kConnectWaitMs &&
                           !m_StopFlag.load(std::memory_order_acquire))
                        PauseWorker();
                    // Counted before the first record goes out; whoever closes the connection
                    // later has to count it down, as the failure path below does.
                    SIncConnectionCounter();
                    // The first record is sent from this thread, so a connection that reaches the
                    // main thread has already put its request.
                    if (conn->IsConnected() && SendFirstRecord(conn)) {
                        // The release store pairs with the acquiring exchange in RoutineInvoker
                        // and StopConnector. From here on the connection belongs to them and the
                        // worker must not touch it.
                        m_HandedOver.store(conn, std::memory_order_release);
                        handed = true;
                        break;
                    }
                    SDecConnectionCounter();
                    conn->Disconnect();
                }
                // Measured from the end of the try, so a slow attempt is still followed by the
                // full retry pause.
                t = SGetMilliSecondes();
            }
            PauseWorker();
            if (expired())
                break;
        }
    }
    if (!handed)
        m_ConnectFailed.store(1, std::memory_order_release);
}

bool SClientLoginMgr::SendFirstRecord(IConnection* conn)
{
    if (!conn)
        return false;
    // Sends what the purpose asks for. False, also for an unknown purpose, makes the worker close
    // the connection and go on trying.
    std::vector<uint8_t> rec;
    switch (m_Worker.m_Purpose) {
    case PURPOSE_LOGIN:
    case PURPOSE_AUTH:
        return SSendLoginRecord(conn, m_Worker.m_Login);
    case PURPOSE_ACCOUNT:
        rec = SBuildAccountRequestRecord(m_Worker.m_Login.m_ServerKey);
        break;
    case PURPOSE_REGISTER:
        rec = SBuildRegisterRecord(m_Worker.m_Login.m_Account.c_str(), m_Worker.m_Login.m_Password.c_str(),
                                   m_Worker.m_Login.m_ServerKey);
        break;
    default:
        return false;
    }
    const bool ok = !rec.empty() && conn->SendPacket(rec.data(), static_cast<uint32_t>(rec.size()));
    // The registration record contains the password, so the buffer is overwritten before it is
    // freed.
    std::fill(rec.begin(), rec.end(), 0);
    return ok;
}

void SClientLoginMgr::RoutineInvoker()
{
    // The main thread's half of the connect: it fetches what the worker left, gives the connection
    // to the communication object and moves the state on to the answer expected next.
    SClientCommunication* comm = Comm();
    // The receive time is kept fresh while the role list is shown or awaited, when the server may
    // have nothing to send for a long while.
    if ((m_State == kLoginStateRoleList || m_State == kLoginStateWaitRoleList) && comm)
        comm->TouchRecvTime();
    // Reading and clearing in one step raises the event once for each failed attempt.
    if (m_ConnectFailed.exchange(0, std::memory_order_acq_rel))
        SRaiseLoginEvent("ConnectTimeout");
    m_SvrList.PollSvrListDownload();
    IConnection* conn = m_HandedOver.exchange(nullptr, std::memory_order_acq_rel);
    if (!conn)
        return;
    // A link that exists already is kept; the new connection has no place then and is closed and
    // counted down.
    if (!comm || comm->GetConnection()) {
        SDecConnectionCounter();
        conn->Disconnect();
    } else {
        comm->SetConnection(conn);
    }
    // The first record carried the ticket: the exchange target is used up.
    WipeString(m_ExcTicket);
    m_ExcHost.clear();
    m_ExcPort = 0;
    // The state follows from the purpose. Account and registration requests share one waiting
    // state, because ProcessSvrMsg handles both answers there.
    if (m_State == kLoginStateConnecting) {
        if (m_Purpose == PURPOSE_ACCOUNT || m_Purpose == PURPOSE_REGISTER) {
            m_State = kLoginStateWaitAccount;
        } else if (m_Purpose == PURPOSE_AUTH) {
            m_State = kLoginStateWaitAuth;
        } else if (m_Purpose == PURPOSE_LOGIN) {
            // An exchange or a return to the role list is over with a new login, so the next
            // OnExit takes the full way out.
            m_LeaveReason = LEAVE_START;
            m_State = kLoginStateWaitLogin;
        }
    }
    m_Purpose = PURPOSE_NONE;
}

// --- roads ---

void SClientLoginMgr::StoreLoginData(const char* host, int32_t port, const char* account, const char* password,
                                     int32_t timeLimit, int32_t loginKind, int32_t serverKey, int32_t credentialMode,
                                     const char* token)
{
    // Must run after StopConnector: it sets the limit that StopConnector zeroed, and it overwrites
    // m_HandedOver without closing a connection that might be in it.
    m_LoginKind = loginKind;
    m_Host = host ? host : "";
    m_Port = port;
    m_Account = LowerCut(account, kTextMax);
    // A login of its own ends an exchange in progress: its results are reported to the scripts
    // again.
    m_ExcNotify = 1;
    m_ExcInProgress = 0;
    m_CredentialMode = credentialMode;
    WipeString(m_Token);
    m_Token = token ? token : "";
    WipeString(m_Password);
    m_Password = password ? password : "";
    // A negative limit turns into a huge unsigned one: -1 becomes 0xFFFFFFFF, in practice no
    // limit.
    m_ConnectTimeLimit.store(static_cast<uint32_t>(timeLimit), std::memory_order_release);
    m_HandedOver.store(nullptr, std::memory_order_release);
    m_EnteredGameTime = 0;
    m_ConnectFailed.store(0, std::memory_order_release);
    m_ServerKey = static_cast<uint32_t>(serverKey);
    m_ExchangeEntered = 0;
    // With the ticket gone, PrepareWorkerData takes m_Host and m_Port as the target again.
    WipeString(m_ExcTicket);
}

void SClientLoginMgr::ResetLoginData()
{
    // Forgets target and credentials together with the state of the role screens; the server key,
    // the login kind and the exchange fields are left alone.
    m_Host.clear();
    m_Account.clear();
    WipeString(m_Password);
    WipeString(m_Token);
    m_Port = 0;
    m_CredentialMode = 0;
    m_MayCreate = 1;
    m_RenamePending = 0;
    m_RoleScreenMode = 0;
    m_DisplayCached = 0;
}

bool SClientLoginMgr::LinkedTo(const std::string& host, int32_t port) const
{
    // Compares the stored text and port, not the real peer: the same server under another spelling
    // counts as a different one.
    SClientCommunication* comm = Comm();
    return comm && comm->GetConnection() && m_Host == host && m_Port == port;
}

void SClientLoginMgr::DropGameLink(const char* logLine)
{
    // The worker is stopped before the link is dropped, so no fresh connection is left waiting to
    // take the place of the dropped one.
    m_ConnectTimeLimit = 0;
    StopConnector();
    m_State = kLoginStateIdle;
    DropLink(logLine);
}

// The full login. It gives up any present link, even one to the same server, and connects anew. A
// null host, account or password is ignored without an event; the other texts may be null.
void SClientLoginMgr::StartLogin(const char* host, int32_t port, const char* account, const char* password,
                                 int32_t timeLimit, int32_t loginKind, const char* text1, const char* text2,
                                 int32_t number1, const char* text3, int32_t number2, int32_t serverKey,
                                 int32_t credentialMode, const char* token)
{
    if (!host || !account || !password)
        return;
    SClientCommunication* comm = Comm();
    if (comm && comm->GetConnection())
        DropGameLink("StartLogin");
    // Before StoreLoginData: stopping afterwards would zero the new time limit.
    StopConnector();
    m_State = kLoginStateConnecting;
    StoreLoginData(host, port, account, password, timeLimit, loginKind, serverKey, credentialMode, token);
    m_LoginTexts[0] = text1 ? text1 : "";
    m_LoginTexts[1] = text2 ? text2 : "";
    m_LoginTexts[2] = text3 ? text3 : "";
    m_LoginNumbers[0] = number1;
    m_LoginNumbers[1] = number2;
    m_Purpose = PURPOSE_LOGIN;
    // After StoreLoginData, whose fields it copies, and before StartConnector, whose thread reads
    // the copies.
    PrepareWorkerData(PURPOSE_LOGIN);
    StartConnector();
    m_Scene.BeginLogin();
}

// Checks the credentials without logging in. A link to the same host and port is reused and the
// record sent from here; otherwise a worker connects first and sends it.
void SClientLoginMgr::StartAuth(const char* host, int32_t port, const char* account, const char* password,
                                int32_t timeLimit, int32_t loginKind, const char* text1, const char* text2,
                                int32_t number1, const char* text3, int32_t number2, int32_t serverKey,
                                int32_t credentialMode, const char* token)
{
    if (!host || !account || !password)
        return;
    m_LoginTexts[0] = text1 ? text1 : "";
    m_LoginTexts[1] = text2 ? text2 : "";
    m_LoginTexts[2] = text3 ? text3 : "";
    m_LoginNumbers[0] = number1;
    m_LoginNumbers[1] = number2;
    // Compares with the host and port of the last request, so it has to come before StoreLoginData
    // overwrites them.
    if (LinkedTo(host, port)) {
        StopConnector();
        StoreLoginData(host, port, account, password, timeLimit, loginKind, serverKey, credentialMode, token);
        SLoginRecordArgs args = MakeLoginArgs(false);
        SSendLoginRecord(Comm()->GetConnection(), args);
        // The record arguments carry their own copies of password and token.
        WipeString(args.m_Password);
        WipeString(args.m_Token);
        m_State = kLoginStateWaitAuth;
        return;
    }
    if (m_State != kLoginStateIdle)
        DropGameLink("StartAuth");
    StopConnector();
    StoreLoginData(host, port, account, password, timeLimit, loginKind, serverKey, credentialMode, token);
    m_State = kLoginStateConnecting;
    m_Purpose = PURPOSE_AUTH;
    PrepareWorkerData(PURPOSE_AUTH);
    StartConnector();
}

void SClientLoginMgr::CancelLogin()
{
    // Ends the attempt without an event; a link already given to the communication object stays.
    m_ConnectTimeLimit = 0;
    StopConnector();
    m_State = kLoginStateIdle;
}

void SClientLoginMgr::ForceLogout()
{
    SGetLoginHost().Exit(1);
    if (SClientCommunication* comm = Comm())
        comm->SetConnection(nullptr);
    // Set after Exit, so an exchange or role list reason from before does not shape the next
    // OnExit.
    m_LeaveReason = LEAVE_START;
}

void SClientLoginMgr::ReqAccount(const char* host, int32_t port, int32_t serverKey)
{
    const std::string h(host ? host : "");
    if (LinkedTo(h, port)) {
        const std::vector<uint8_t> rec = SBuildAccountRequestRecord(m_ServerKey);
        // A send the full ring refuses leaves the request unanswered, as a lost one would: the state
        // waits for the answer either way.
        static_cast<void>(Comm()->GetConnection()->SendPacket(rec.data(), static_cast<uint32_t>(rec.size())));
        m_State = kLoginStateWaitAccount;
        return;
    }
    if (m_State != kLoginStateIdle)
        DropGameLink("ReqAccount");
    StopConnector();
    m_State = kLoginStateConnecting;
    m_HandedOver.store(nullptr, std::memory_order_release);
    m_Purpose = PURPOSE_ACCOUNT;
    // StopConnector left the limit at 0. This road takes no limit from its caller, so the worker
    // tries until it succeeds or is stopped.
    m_ConnectTimeLimit = 0xFFFFFFFFu;
    m_Host = h;
    m_ServerKey = static_cast<uint32_t>(serverKey);
    m_Port = port;
    // The server key has to be stored by now: the worker builds the account request from its copy.
    PrepareWorkerData(PURPOSE_ACCOUNT);
    StartConnector();
}

// Runs like ReqAccount, but the record carries the account and password chosen by the player.
void SClientLoginMgr::ReqRegister(const char* account, const char* password, const char* host, int32_t port,
                                  int32_t serverKey)
{
    const std::string h(host ? host : "");
    if (LinkedTo(h, port)) {
        StopConnector();
        // Lowered and cut just as StoreLoginData does it, so the registered name matches the one a
        // later login sends.
        m_Account = LowerCut(account, kTextMax);
        m_ServerKey = static_cast<uint32_t>(serverKey);
        WipeString(m_Password);
        m_Password = password ? password : "";
        std::vector<uint8_t> rec = SBuildRegisterRecord(m_Account.c_str(), m_Password.c_str(), m_ServerKey);
        // A send the full ring refuses leaves the request unanswered, as a lost one would: the state
        // waits for the answer either way.
        static_cast<void>(Comm()->GetConnection()->SendPacket(rec.data(), static_cast<uint32_t>(rec.size())));
        // The record holds the password, so it is overwritten once SendPacket has returned.
        std::fill(rec.begin(), rec.end(), 0);
        m_State = kLoginStateWaitAccount;
        return;
    }
    if (m_State != kLoginStateIdle)
        DropGameLink("ReqRegister");
    StopConnector();
    m_Account = LowerCut(account, kTextMax);
    m_ServerKey = static_cast<uint32_t>(serverKey);
    WipeString(m_Password);
    m_Password = password ? password : "";
    m_State = kLoginStateConnecting;
    m_HandedOver.store(nullptr, std::memory_order_release);
    m_Purpose = PURPOSE_REGISTER;
    m_ConnectTimeLimit = 0xFFFFFFFFu;
    m_Host = h;
    m_Port = port;
    PrepareWorkerData(PURPOSE_REGISTER);
    StartConnector();
}

void SClientLoginMgr::ResetAccount(const char* text)
{
    // Replaces the account as given, neither lowered nor cut. Null leaves the old one and an empty
    // text clears it.
    if (text)
        m_Account = text;
}

const char* SClientLoginMgr::TransPwd(const char* account, const char* password)
{
    // The digest covers the lowered account, one space and the password with its case kept: "Bob"
    // and "Pw1" hash "bob Pw1". The result lives in m_DigestText and is overwritten by the next
    // call.
    std::string joined = LowerCut(account, kTextMax);
    joined += ' ';
    joined += password ? password : "";
    SMD5String(joined.data(), static_cast<unsigned int>(joined.size()), m_DigestText, sizeof m_DigestText);
    WipeString(joined);
    // Makes the digest's letters lower case, whatever case SMD5String wrote.
    for (char* p = m_DigestText; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return m_DigestText;
}

const char* SClientLoginMgr::GenKey()
{
    SGUID guid;
    guid.Generate();
    guid.ToString(m_KeyText);
    // Points into this object: the next GenKey overwrites the text.
    return m_KeyText;
}

// --- server messages ---

void SClientLoginMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    // Byte 0 is the message type and byte 1 the kind within it, so at least two bytes are needed
    // before the state is looked at.
    if (!data || length < 2 || data[0] != S2C_LOGIN)
        return;
    const uint8_t sub = data[1];
    // The state decides which kinds are accepted, and a kind that does not fit it is dropped in
    // silence. That keeps a late answer to an earlier request from being taken for the present
    // one.
    switch (m_State) {
    case kLoginStateWaitAccount:
        if (sub == S2C_LOGIN_GEN_ACCOUNT) {
            SGenAccountMsg msg;
            if (!SParseGenAccount(data, length, &msg))
                return;
            SRaiseLoginEvent("GenAccSuc", msg.m_Account.c_str(), msg.m_Password.c_str());
            // The scripts have received the generated password by now; the parsed copy is wiped.
            WipeString(msg.m_Password);
        } else if (sub == S2C_LOGIN_RESULT) {
            SLoginResultMsg msg;
            if (!SParseLoginResult(data, length, &msg))
                break;
            ExtraInfoStep(msg);
            // Success ends this link, and the login that follows opens its own. After another code
            // the link and the state stay, so a new request to the same server can reuse the link.
            if (msg.m_Code == 1) {
                DropLink("WaitPreLogin sucess disconnect");
                m_State = kLoginStateIdle;
            }
            SRaiseLoginEvent("RegisterResult", static_cast<int32_t>(msg.m_Code));
        }
        return;
    case kLoginStateWaitAuth:
        if (sub == S2C_LOGIN_RESULT) {
            SLoginResultMsg msg;
            if (!SParseLoginResult(data, length, &msg))
                break;
            ExtraInfoStep(msg);
            // One question, one answer: the link goes whatever the code says. The state is idle
            // before the event, so a script may start the login from inside it.
            DropLink("WaitLoginAuthResult disconnect");
            m_State = kLoginStateIdle;
            SRaiseLoginEvent("AuthResult", static_cast<int32_t>(msg.m_Code));
        }
        return;
    case kLoginStateWaitLogin:
        if (sub == S2C_LOGIN_ROLE_LIST) {
            OnRoleList(data, length);
        } else if (sub == S2C_LOGIN_RESULT) {
            SLoginResultMsg msg;
            if (!SParseLoginResult(data, length, &msg))
                break;
            ExtraInfoStep(msg);
            const int32_t code = msg.m_Code;
            // Codes 1 and 18 both lead on to the role list, but AccountResultStep ends the loading
            // screen for 18 and not for 1.
            if (code == 1 || code == 18) {
                m_State = kLoginStateWaitRoleList;
                // An exchange that was ordered without notice keeps its success from the scripts;
                // failures below are still reported.
                if (!(m_ExcInProgress && m_ExcNotify == 0))
                    AccountResultStep(code);
            } else if (IsRefusedCode(code)) {
                AccountResultStep(code);
            } else {
                // Any other code ends the login. Link, credentials and state are cleared before
                // the event, so a script that starts a new login from it is not undone.
                DropLink("WaitLoginAcountResultProcessMsg failed disconnect");
                ResetLoginData();
                m_State = kLoginStateIdle;
                AccountResultStep(code);
            }
        }
        return;
    case kLoginStateRoleList:
    case kLoginStateSelectSent:
        if (sub == S2C_LOGIN_ROLE_LIST) {
            OnRoleList(data, length);
        } else if (sub == S2C_LOGIN_RESULT) {
            SLoginResultMsg msg;
            if (!SParseLoginResult(data, length, &msg))
                break;
            ExtraInfoStep(msg);
            const int32_t code = msg.m_Code;
            // A refused selection returns to the list with the link kept. Code 1 needs nothing
            // here, and the remaining codes count as being thrown out.
            if (IsRefusedCode(code)) {
                m_State = kLoginStateRoleList;
                // A rename waiting for its answer got it: the next list is no rename's.
                m_RenamePending = 0;
                ErrorMessageStep(code);
            } else if (code != 1) {
                OnSvrWannaKick(code);
            }
        }
        return;
    case kLoginStateCreateSent:
    case kLoginStateDeleteSent:
        if (sub == S2C_LOGIN_RESULT) {
            SLoginResultMsg msg;
            if (!SParseLoginResult(data, length, &msg))
                break;
            ExtraInfoStep(msg);
            // Both requests are answered by the same message; the state tells which one was sent.
            if (m_State == kLoginStateCreateSent)
                CreateResult(msg.m_Code);
            else
                DeleteResult(msg.m_Code);
        }
        return;
    case kLoginStateWaitRoleList:
        if (sub == S2C_LOGIN_ROLE_LIST) {
            OnRoleList(data, length);
        } else if (sub == S2C_LOGIN_QUEUE) {
            uint8_t pos = 0;
            if (!SParseLoginQueue(data, length, &pos))
                break;
            RaiseCoreEvent("OnQueueChge", static_cast<int32_t>(pos));
        }
        return;
    default:
        return;  // states 0, 1 and 10 ignore the login messages
    }
    // A malformed message was refused with its line by the parser.
}

void SClientLoginMgr::ExtraInfoStep(const SLoginResultMsg& msg)
{
    // Runs ahead of the result event in each branch, so the scripts have the extra text when the
    // code arrives.
    if (!msg.m_ExtraInfo.empty())
        SRaiseLoginEvent("ExtraLoginInfo", msg.m_ExtraInfo.c_str());
}

void SClientLoginMgr::AccountResultStep(int32_t code)
{
    // After code 1 the loading screen stays, since the role list is still to come.
    if (code != 1)
        SGetLoginHost().EndLoading(129);
    SRaiseLoginEvent("LoginAccountRet", code);
}

void SClientLoginMgr::ErrorMessageStep(int32_t code)
{
    // Code 19 gets no message box. For the others the text comes from the string table and is
    // empty while that is not loaded.
    if (code == 19)
        return;
    const SStringRes* res = SGetStringRes();
    SGetLoginHost().ErrorMessage(res ? res->LoginCode2Msg(static_cast<uint32_t>(code)) : "", 0, 0);
}

void SClientLoginMgr::OnSvrWannaKick(int32_t code)
{
    const std::string line = "OnSvrWannaKick err:" + std::to_string(code);
    // The link goes first, then OnExit resets the screens, and the event comes last, so the
    // scripts react to a client that has already left.
    DropLink(line.c_str());
    OnExit();
    RaiseCoreEvent("Disconnect", code);
}

void SClientLoginMgr::CreateResult(int32_t code)
{
    // Also called by CreateRole with its own codes 8 and 9, so the scripts see one event for local
    // and server refusals. After code 1 the server's next list brings the new role, and OnRoleList
    // selects it by its pending name.
    SRaiseLoginEvent("CreateRoleRet", code);
    if (IsRefusedCode(code))
        m_State = kLoginStateRoleList;
    else if (code == 1)
        m_State = kLoginStateWaitRoleList;
    else
        OnSvrWannaKick(code);
}

void SClientLoginMgr::DeleteResult(int32_t code)
{
    SRaiseLoginEvent("DelRoleRet", code);
    if (IsRefusedCode(code)) {
        m_State = kLoginStateRoleList;
    } else if (code == 1) {
        // The old entries are zeroed because the list that follows the deletion replaces them;
        // until then the selection screen has no roles to show.
        m_State = kLoginStateWaitRoleList;
        m_Scene.ShowSelection();
        ZeroRoles();
    } else {
        OnSvrWannaKick(code);
    }
}

void SClientLoginMgr::ZeroRoles()
{
    // The vector keeps its size, so slot numbers stay valid. A zeroed entry has an empty name,
    // which FindRole does not look for. The memset requires SClientRoleInfo to stay plain data.
    for (SClientRoleInfo& r : m_Roles)
        std::memset(&r, 0, sizeof r);
}

void SClientLoginMgr::ExcEnterStep()
{
    // From now on role lists take the exchange branch of OnRoleList, and SelectRole shows no
    // loading screen.
    m_ExchangeEntered = 1;
    SRaiseLoginEvent("EnterExc");
}

void SClientLoginMgr::OnRoleList(const uint8_t* data, uint32_t length)
{
    SRoleListMsg msg;
    if (!SParseRoleList(data, length, &msg))
        return;
    m_CurSvrId = msg.m_CurSvrId;
    // Three ways from here: after an exchange the list is shown as if awaited, a pending role name
    // is selected at once without storing the list, and otherwise the list is stored and shown if
    // the state waits for it.
    if (m_ExchangeEntered) {
        m_State = kLoginStateWaitRoleList;
        if (SGetLoginHost().GetCurMovieId() != m_Scene.GetCfg().GetStartMovieId())
            ShowStartBackScence();
    } else if (!m_PendingRoleName.empty()) {
        // A reconnect or a new role goes straight back into the game. A reconnect's player is in
        // the game already; a new role still waits for its entry, which shows the game's
        // interface and the player, so its selection stays sent until then.
        m_State = kLoginStateRoleList;
        const std::string name = m_PendingRoleName;
        SelectRole(name.c_str());
        if (m_GameReconnect)
            m_State = kLoginStateInGame;
        return;
    }
    m_MayCreate = msg.m_MayCreate;
    if (m_RenamePending) {
        SRaiseLoginEvent("OnRenameDone");
        m_RenamePending = 0;
    }
    m_CurListPage = msg.m_Page;
    const int32_t n = msg.m_Count;
    m_TotalRoles = msg.m_Total;

    // Finds the role played last. With >= the later entry wins a tie: the dates 5, 9, 9 give
    // newest = 2.
    int32_t newest = 0;
    uint32_t best = 0;
    for (int32_t k = 0; k < n; ++k) {
        SClientRoleInfo tmp;
        std::memset(&tmp, 0, sizeof tmp);
        SFillRoleInfo(msg.GetEntry(static_cast<uint32_t>(k)), kRoleEntrySize, k, 0, nullptr, &tmp);
        if (k == 0 || tmp.LastPlayingDate >= best) {
            best = tmp.LastPlayingDate;
            newest = k;
        }
    }

    const size_t total = msg.m_Total;
    // More roles than the cache holds: it is emptied and built anew below, which also drops the
    // pages received before.
    if (!m_Roles.empty() && m_Roles.size() < total)
        m_Roles.clear();
    if (m_Roles.empty()) {
        if (total >= 1) {
            // Rounds up to whole pages, so that any page can be written in full. If a page had 4
            // entries, 5 roles would give ((5 - 1) / 4) * 4 + 4 = 8 slots.
            m_Roles.resize(((total - 1) / kRolesPerPage) * kRolesPerPage + kRolesPerPage);
            ZeroRoles();
        }
    } else {
        // The slots of this page are cleared first, so a page that became shorter leaves no old
        // roles at its end.
        const size_t first = static_cast<size_t>(m_CurListPage) * kRolesPerPage;
        for (size_t i = first; i < first + kRolesPerPage && i < m_Roles.size(); ++i)
            std::memset(&m_Roles[i], 0, sizeof(SClientRoleInfo));
        // Unless the scripts keep the pages received before, only this page stays.
        bool keep = false;
        if (IScriptEnv* env = SGetLoginHost().GetScriptEnv()) {
            SScriptCallHelper call(env, SScriptFuncPath("ClientUtility", "GetLoginStrategyParam"), true);
            int result = -1;
            // A script result of 0 keeps the other pages. A missing function, a failed call or
            // another value leaves keep false.
            if (call.IsFound() && call.PushArg(0) && call.Call() && call.GetResultByIdx(0, result))
                keep = result == 0;
        }
        if (!keep)
            ZeroRoles();
    }
    const size_t base = static_cast<size_t>(m_CurListPage) * kRolesPerPage;
    // A page that would reach past the cache is not stored at all.
    if (n > 0 && base + static_cast<size_t>(n) <= m_Roles.size()) {
        const SStringRes* res = SGetStringRes();
        for (int32_t k = 0; k < n; ++k) {
            // Turns the page so that the role played last comes first and the others follow in
            // order: n = 3 and newest = 2 fill the slots with entries 2, 0, 1.
            const int32_t j = (newest + k) % n;
            const int32_t slot = static_cast<int32_t>(base) + k;
            SFillRoleInfo(msg.GetEntry(static_cast<uint32_t>(j)), kRoleEntrySize, j, slot, res, &m_Roles[slot]);
        }
    }

    // A list that was not waited for updates the data without opening a screen. With no roles the
    // creation screen opens, unless the selection is already up, as after deleting the last role.
    if (m_State == kLoginStateWaitRoleList) {
        m_State = kLoginStateRoleList;
        if (m_TotalRoles != 0 || m_RoleScreenMode == 1)
            PrepareSelRole();
        else
            PrepareCreateRole();
    }
    // Comes after the screens: this list is still handled in the normal way, and the ones that
    // follow take the exchange branch.
    if (msg.m_RushTime != 0) {
        ExcEnterStep();
        SRaiseLoginEvent("OnRushRegistrationTime", msg.m_RushTime);
    }
}

// --- role screens ---

namespace {
int32_t RoleChangeValue(int32_t total)
{
    // Steps for the scripts' event: 0 roles give 0, 1 or 2 give 1, 3 give 2, and 4 or more give 3.
    if (total <= 0)
        return 0;
    if (total <= 2)
        return 1;
    return total == 3 ? 2 : 3;
}
}  // namespace

void SClientLoginMgr::PrepareSelRole()
{
    // Mode 1 means that the selection is already up; it is then refreshed without being shown
    // again.
    if (m_RoleScreenMode != 1) {
        m_Scene.ShowSelection();
        SRaiseLoginEvent("OnSelectRoleShow");
        m_DisplayCached = 0;
    }
    SRaiseLoginEvent("LoginRoleChange", RoleChangeValue(m_TotalRoles));
    // A page change needs new contents only, so the screen is refreshed and the selected slot is
    // not reset to 0.
    if (m_PageSwitchPending) {
        m_PageSwitchPending = 0;
        m_Scene.RefreshPage();
        return;
    }
    // The positions are computed again after the screen was shown anew, which cleared the flag
    // above.
    if (!m_DisplayCached)
        m_Scene.FillDisplayPositions();
    for (int32_t i = 0; i < 3; ++i)
        m_Scene.ShowRoleAt(i, i, i);
    m_RoleScreenMode = 1;
    // The slot models were built anew: slot 0 is selected even when it was before.
    m_Scene.ClearSelection();
    m_Scene.SelectSlot(0);
}

void SClientLoginMgr::OnPrepareSelRole()
{
    // Four is where RoleChangeValue reaches its top step; with fewer roles the short selection is
    // shown and its slots are reset instead of being filled one by one.
    if (m_TotalRoles >= 4) {
        PrepareSelRole();
        return;
    }
    m_Scene.ShowSelectionShort();
    SRaiseLoginEvent("OnSelectRoleShow");
    SRaiseLoginEvent("LoginRoleChange", RoleChangeValue(m_TotalRoles));
    m_Scene.ResetSlotsShown();
    m_Scene.SelectSlot(0);
    m_RoleScreenMode = 1;
}

void SClientLoginMgr::PrepareCreateRole()
{
    // Any mode but 1 makes the next PrepareSelRole show the selection screen again.
    m_RoleScreenMode = 2;
    m_Scene.ShowCreation();
    SRaiseLoginEvent("OnCreateRoleShow");
}

// --- role requests ---

int32_t SClientLoginMgr::FindRole(const char* name) const
{
    if (!name || !*name)
        return -1;
    // Bounded by the server's total and by the cache, which may be longer or shorter. The
    // comparison stops at the field size, so a name that fills the field without a terminator is
    // handled; case matters.
    for (int32_t i = 0; i < m_TotalRoles && i < static_cast<int32_t>(m_Roles.size()); ++i)
        if (std::strncmp(m_Roles[i].RoleName, name, sizeof m_Roles[i].RoleName) == 0)
            return i;
    return -1;
}

const SClientRoleInfo* SClientLoginMgr::GetRoleInfo(int32_t index) const
{
    // Checked against the cache, not the total, so a slot beyond the last role returns a zeroed
    // entry. The pointer does not survive a list that rebuilds the cache.
    if (index < 0 || index >= static_cast<int32_t>(m_Roles.size()))
        return nullptr;
    return &m_Roles[index];
}

int32_t SClientLoginMgr::IsShowDelInfo(int32_t roleIndex) const
{
    const SClientRoleInfo* r = GetRoleInfo(roleIndex);
    // True from level 25 on: level 24 gives 0, and so does an index without an entry.
    return r && r->Level > 24 ? 1 : 0;
}

void SClientLoginMgr::SelectRole(const char* name, int32_t)
{
    if (!name || !*name)
        return;
    // Copied first, because the argument may point into m_PendingRoleName, which is assigned
    // below.
    const std::string n(name);
    // The request goes out even for a name that is not in the cache; the index is used for the
    // loading screen alone.
    const int32_t idx = FindRole(n.c_str());
    m_PendingRoleName = n;
    bool sent = false;
    SendRaw(SBuildSelectRoleRecord(n.c_str()), &sent);
    if (!sent)
        return;
    m_State = kLoginStateSelectSent;
    // The loading screen is shown for a known role that is neither frozen nor marked as not
    // waiting, and not during an exchange, a reconnect or while a player already exists.
    if (idx >= 0 && !m_ExchangeEntered && m_Roles[idx].Freeze == 0 && m_Roles[idx].NoLoadingWait == 0 &&
        !m_GameReconnect && !SGetLoginHost().HasLocalPlayer()) {
        SGetLoginHost().StartLoading(0x80);
        SGetLoginHost().WaitWithTick(150);
    }
}

void SClientLoginMgr::CreateRole(const char* name)
{
    const int32_t prof = m_Scene.GetCurSelIdx();
    // The new role's profession is the slot selected on the creation screen, 0 to 3.
    if (m_State != kLoginStateRoleList || prof < 0 || prof > 3)
        return;
    if (!m_MayCreate) {
        // Refused here without asking the server. Codes 8 and 9 are among the refused ones, so
        // CreateResult stays at the role list.
        CreateResult(9);
        return;
    }
    // The length counts bytes, not characters, and leaves one byte of the name field free.
    if (!name || !SIsNamePass(name) || std::strlen(name) > kRoleNameField - 1) {
        CreateResult(8);
        return;
    }
    bool sent = false;
    SendRaw(SBuildCreateRoleRecord(static_cast<uint8_t>(prof), name), &sent);
    if (sent) {
        // Remembered so that the list after a successful creation leads straight into the game
        // with this role.
        m_PendingRoleName = name;
        m_State = kLoginStateCreateSent;
    }
}

void SClientLoginMgr::DelRole(const char* name, const char* password)
{
    if (m_State != kLoginStateRoleList || !name || !*name)
        return;
    const int32_t idx = FindRole(name);
    if (idx < 0)
        return;
    if (!password || !*password || std::strlen(password) >= 128) {
        DeleteResult(6);
        return;
    }
    // A role that already has a destroy time is not deleted twice; 9 is a refused code, so the
    // list stays open.
    if (m_Roles[idx].DestroyTime[0]) {
        DeleteResult(9);
        return;
    }
    std::vector<uint8_t> rec = SBuildDeleteRoleRecord(name, password);
    bool sent = false;
    SendRaw(rec, &sent);
    // The record contains the password.
    std::fill(rec.begin(), rec.end(), 0);
    if (sent)
        m_State = kLoginStateDeleteSent;
}

void SClientLoginMgr::Rename(int32_t roleIndex, const char* newName)
{
    // The total bounds the real roles and the cache bounds the memory; the index has to pass both.
    if (roleIndex < 0 || roleIndex >= m_TotalRoles || roleIndex >= static_cast<int32_t>(m_Roles.size()))
        return;
    // Makes the next stored role list raise OnRenameDone; a refused code clears it again.
    m_RenamePending = 1;
    bool sent = false;
    SendRaw(SBuildRenameRoleRecord(m_Roles[roleIndex].RoleName, newName ? newName : ""), &sent);
}

bool SClientLoginMgr::SwitchRoleList(int32_t page)
{
    if (page < 0 || page > m_TotalRoles / static_cast<int32_t>(kRolesPerPage) || page == m_CurListPage)
        return false;
    bool sent = false;
    SendRaw(SBuildRoleListPageRecord(static_cast<uint8_t>(page)), &sent);
    // True means that the request went out. The page itself arrives in OnRoleList, which also sets
    // m_CurListPage.
    return sent;
}

void SClientLoginMgr::ReqRolelist()
{
    SC2SRPCCallerDef call("FetchRolels");
    call.DoCall(false, -1, false);
}

// The leading :: picks the free function of the same name; without it the method would call
// itself.
const char* SClientLoginMgr::GetNewroleName(int32_t table, int32_t n) const { return ::GetNewroleName(table, n); }

int32_t SClientLoginMgr::GetNewroleTbWordCnt(int32_t table) const { return ::GetNewroleTbWordCnt(table); }

void SClientLoginMgr::GainAllNewroleWord(int32_t table, const char* globalName)
{
    ::GainAllNewroleWord(table, globalName, SGetLoginHost().GetScriptEnv());
}

const char* SClientLoginMgr::GetSvrName() const
{
    // The id comes from the last role list; a negative or unknown one gives an empty name.
    const SClientSvrInfo* info = m_CurSvrId < 0 ? nullptr : m_SvrList.GetSvrInfo(m_CurSvrId);
    return info ? info->ServerName : "";
}

// --- screens, exchange, reconnect, game ---

void SClientLoginMgr::ShowStartBackScence()
{
    m_SvrList.LoadSvrList();
    const int32_t id = m_Scene.GetCfg().GetStartMovieId();
    SLoginHost& host = SGetLoginHost();
    // A start movie that is already current is not loaded again, so repeated calls do not restart
    // it.
    if (host.GetCurMovieId() != id) {
        host.LoadMovie(id, false);
        host.PlayMovie();
    }
    m_Scene.OnShow();
}

void SClientLoginMgr::ShowLoginAccount()
{
    // After a return to the role list the login still stands, so the account window is not asked
    // for.
    if (m_LeaveReason != LEAVE_ROLELIST)
        SRaiseLoginEvent("OnShowAccount");
}

bool SClientLoginMgr::IsStartMovie() const
{
    return SGetLoginHost().GetCurMovieId() == m_Scene.GetCfg().GetStartMovieId();
}

uint32_t SClientLoginMgr::GetOnlineTime() const
{
    // In milliseconds; the unsigned difference stays right over one wrap of the clock.
    return m_EnteredGameTime == 0 ? 0 : SGetMilliSecondes() - m_EnteredGameTime;
}

bool SClientLoginMgr::ShouldReconnect() const
{
    switch (m_State) {
    case kLoginStateWaitAuth: case kLoginStateWaitLogin: case kLoginStateWaitRoleList: case kLoginStateInGame:
        return true;
    case kLoginStateConnecting:
        // While a ticket waits, the worker is on its way to the exchange target. A reconnect would
        // run StartLogin, which wipes the ticket and goes back to the old server.
        return m_ExcTicket.empty();
    default:
        return false;
    }
}

bool SClientLoginMgr::IsEnterGameSettled() const
{
    return m_State == kLoginStateInGame && m_EnteredGameTime != 0 && SGetMilliSecondes() - m_EnteredGameTime > kSettleMs;
}

void SClientLoginMgr::ExchangeServer(const char* host, int32_t port, uint32_t, const char* ticket, int32_t notify)
{
    // A login with a ticket on another server. The stored account, credentials and m_Host are left
    // untouched, and the target lies in the m_Exc fields until RoutineInvoker has used it up.
    if (m_State != kLoginStateIdle) {
        m_ConnectTimeLimit = 0;
        StopConnector();
        m_State = kLoginStateIdle;
    }
    StopConnector();
    m_State = kLoginStateConnecting;
    m_Purpose = PURPOSE_LOGIN;
    WipeString(m_ExcTicket);
    m_ExcTicket = ticket ? ticket : "";
    m_ExcHost = host ? host : "";
    m_ExcPort = port;
    m_ExcNotify = notify;
    m_ExcInProgress = 1;
    // An exchange without notice leaves the screens as they are. With notice the mode is reset, so
    // the selection is shown anew when the list arrives.
    if (notify != 0)
        m_RoleScreenMode = 0;
    m_ConnectTimeLimit = 0xFFFFFFFFu;
    PrepareWorkerData(PURPOSE_LOGIN);
    StartConnector();
    if (notify != 0) {
        ShowStartBackScence();
        m_Scene.BeginLogin();
    }
}

void SClientLoginMgr::OrderReconnect()
{
    if (SGetTinyMode() == 2)
        return;
    // Remembered before the state is reset: OnRoleList then selects the pending role again and
    // returns straight to the in-game state.
    if (m_State == kLoginStateInGame)
        m_GameReconnect = 1;
    m_State = kLoginStateIdle;
    int32_t answer = 0;
    if (IScriptEnv* env = SGetLoginHost().GetScriptEnv()) {
        SScriptCallHelper call(env, SScriptFuncPath("OnLoginEvent", "ReqReconnect"), false);
        int value = 0;
        // A script answer other than 0 means that the scripts take care of the reconnect. A
        // missing function or a failed call counts as 0, and the login is repeated here.
        if (call.IsFound() && call.Call() && call.GetResultByIdx(0, value))
            answer = value;
    }
    if (answer != 0)
        return;
    // StartLogin stores its arguments over these fields: hand it copies.
    const std::string host = m_Host, account = m_Account, password = m_Password, token = m_Token;
    StartLogin(host.c_str(), m_Port, account.c_str(), password.c_str(), kNoLimit, m_LoginKind, "", "", 0, "", 0,
               static_cast<int32_t>(m_ServerKey), m_CredentialMode, token.c_str());
}

void SClientLoginMgr::EnterGame()
{
    m_State = kLoginStateInGame;
    m_EnteredGameTime = SGetMilliSecondes();
    if (m_EnteredGameTime == 0)
        m_EnteredGameTime = 1;  // 0 means "not entered"
    m_Scene.EnterGame();
    // While a movie is running the main interface is not shown from here.
    if (!SGetLoginHost().HasMovie()) {
        if (IScriptEnv* env = SGetLoginHost().GetScriptEnv()) {
            SScriptCallHelper call(env, SScriptFuncPath("MainUI", "Show"), false);
            if (call.IsFound())
                call.Call();
        }
    }
}

void SClientLoginMgr::OnEnterGame()
{
    // The state and the interface come first, then the player is shown and the view distance set
    // back to its normal factor.
    EnterGame();
    SGetLoginHost().ShowPlayer();
    SGetLoginHost().SetViewDistanceFactor(1.0f);
}

void SClientLoginMgr::OnStartGame()
{
    m_LeaveReason = LEAVE_START;
    // The reconnect is complete: later role lists no longer jump to the in-game state, and
    // SelectRole may show its loading screen again.
    m_GameReconnect = 0;
}

bool SClientLoginMgr::HandlePlayerRecord(const uint8_t* data, uint32_t length)
{
    // True means that the record was used up here. An exchange order that does not parse returns
    // false like an unknown type; types 12 and 22 are recognised by their first byte alone.
    if (!data || length == 0)
        return false;
    switch (data[0]) {
    case S2C_EXCHANGE: {
        SExchangeOrder order;
        if (!SParseExchangeOrder(data, length, &order))
            return false;
        OnExchangeOrder(order);
        return true;
    }
    case 12:
        OnEnterGame();
        return true;
    case 22:
        OnStartGame();
        return true;
    default:
        return false;
    }
}

void SClientLoginMgr::OnExchangeOrder(SExchangeOrder& order)
{
    // Set before the exit, so an OnExit reached from it returns early and keeps the account data
    // that the login on the next server needs.
    m_LeaveReason = LEAVE_EXCHANGE;
    SGetLoginHost().ExcExit(0);
    ExchangeServer(order.m_Host.c_str(), order.m_Port, order.m_Unused, order.m_Ticket.c_str(), order.m_Notify);
    // ExchangeServer has made its own copy of the ticket by now.
    WipeString(order.m_Ticket);
}

void SClientLoginMgr::OnExit()
{
    m_ConnectTimeLimit = 0;
    StopConnector();
    m_State = kLoginStateIdle;
    ZeroRoles();
    // Without this the next role list would go straight back into the game with the old role.
    m_PendingRoleName.clear();
    // The reason is good for one exit: it is read and set back before the ways part.
    const int32_t reason = m_LeaveReason;
    m_LeaveReason = LEAVE_START;
    if (reason == LEAVE_EXCHANGE)
        return;
    m_Scene.OnExit();
    ShowStartBackScence();
    if (reason == LEAVE_ROLELIST) {
        m_RoleScreenMode = 0;
        // The login stays valid, and the list the server sends next opens the selection screen.
        m_State = kLoginStateWaitRoleList;
        m_Scene.OnRoleList();
        // Put back after the reset above, because ShowLoginAccount tests it.
        m_LeaveReason = LEAVE_ROLELIST;
        return;
    }
    // The full way out: the credentials are wiped and the login screen starts from the beginning.
    ResetLoginData();
    m_State = kLoginStateIdle;
    m_Scene.BeginLogin();
}
