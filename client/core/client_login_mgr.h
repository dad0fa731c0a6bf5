// The SClientLoginMgr game logic module (category 3; the login road): connects on a worker
// thread, sends the first record of a road, reads the server's login messages, keeps the role
// list, sends the role requests, follows exchange orders, reconnects, and drives the login scene.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/core/logic_module.h"
#include "client/core/login_records.h"
#include "client/core/login_scene.h"
#include "client/core/login_state.h"
#include "client/core/server_list.h"
#include "system/thread.h"

class IClient;
class IConnection;

// Main thread only, except ConnectProc (the connect worker). The worker and the main thread share
// only the atomic cells below and the connection counter; a road stops and joins the worker
// before it changes anything the worker reads.
class SClientLoginMgr : public IClientLogicModule {
public:
    enum : int32_t { kNoLimit = -1 };
    enum : uint32_t { kConnectWaitMs = 8000, kRetryMs = 1000, kSettleMs = 5000 };
    enum : int32_t {
        PURPOSE_NONE = 0,
        PURPOSE_LOGIN = 1,
        PURPOSE_ACCOUNT = 2,
        PURPOSE_REGISTER = 3,
        PURPOSE_AUTH = 4,
    };
    enum : int32_t { LEAVE_START = 0, LEAVE_ROLELIST = 1, LEAVE_EXCHANGE = 2 };

    SClientLoginMgr();
    ~SClientLoginMgr() override;
    SClientLoginMgr(const SClientLoginMgr&) = delete;
    SClientLoginMgr& operator=(const SClientLoginMgr&) = delete;

    // --- module ---
    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override;
    void OnExit() override;

    // --- roads (script operations of "LoginMgr") ---
    void StartLogin(const char* host, int32_t port, const char* account, const char* password,
                    int32_t timeLimit = kNoLimit, int32_t loginKind = 0, const char* text1 = "",
                    const char* text2 = "", int32_t number1 = 0, const char* text3 = "", int32_t number2 = 0,
                    int32_t serverKey = -1, int32_t credentialMode = 0, const char* token = "");
    void StartAuth(const char* host, int32_t port, const char* account, const char* password,
                   int32_t timeLimit = kNoLimit, int32_t loginKind = 0, const char* text1 = "", const char* text2 = "",
                   int32_t number1 = 0, const char* text3 = "", int32_t number2 = 0, int32_t serverKey = -1,
                   int32_t credentialMode = 0, const char* token = "");
    void CancelLogin();
    int32_t IsPlaying() const { return m_State > kLoginStateWaitLogin ? 1 : 0; }
    void ForceLogout();
    void ReqAccount(const char* host, int32_t port, int32_t serverKey = -1);
    void ReqRegister(const char* account, const char* password, const char* host, int32_t port,
                     int32_t serverKey = -1);
    void ResetAccount(const char* text);
    const char* GetAccount() const { return m_Account.c_str(); }
    const char* TransPwd(const char* account, const char* password);
    const char* GenKey();

    // --- role requests ---
    void SelectRole(const char* name, int32_t unused = -1);
    void CreateRole(const char* name);
    void DelRole(const char* name, const char* password);
    void Rename(int32_t roleIndex, const char* newName);
    // True when the page request went out.
    bool SwitchRoleList(int32_t page);
    void ReqRolelist();

    // --- role list and server list ---
    int32_t GetTotalRoleCnt() const { return m_TotalRoles; }
    int32_t GetTotalPage() const { return m_TotalRoles <= 0 ? 0 : (m_TotalRoles - 1) / 3 + 1; }
    int32_t GetCurPage() const { return m_TotalRoles <= 0 ? 0 : m_Scene.GetCurPage(); }
    int32_t IsShowDelInfo(int32_t roleIndex) const;
    int32_t GetSvrId() const { return m_CurSvrId; }
    void SetSvrId(int32_t id) { m_CurSvrId = id; }
    int32_t GetSvrCnt() const { return m_SvrList.GetSvrCnt(); }
    const SClientSvrInfo* GetSvrInfo(int32_t index) const { return m_SvrList.GetSvrInfo(index); }
    const char* GetSvrName() const;
    void ReqDownloadSvrList() { m_SvrList.ReqDownloadSvrList(); }
    SClientSvrList& GetSvrList() { return m_SvrList; }

    // --- screens ---
    void ShowStartBackScence();
    void ShowLoginAccount();
    void OrderReconnect();
    int32_t IsGameReconnecting() const { return m_GameReconnect; }
    int32_t IsExchgingConnecting() const { return m_State == kLoginStateConnecting && !m_ExcTicket.empty() ? 1 : 0; }
    uint32_t GetOnlineTime() const;

    void PrepareSelRole();
    void OnPrepareSelRole();
    void PrepareCreateRole();
    void PreCreateRole() { m_Scene.PreCreate(); }
    void FadeOutSelRole() { m_Scene.FadeOut(); }
    void ReturnNewRole() { m_Scene.ReturnNewRole(); }
    void ShowRole(int32_t i) { m_Scene.SelectSlot(i); }
    void ShowNewRole(int32_t i, int32_t unused = 0) { m_Scene.SelectNewRole(i); }
    void TurnRole() {}
    void TurnFront() {}
    int32_t TouchClick(int32_t x, int32_t y) { return m_Scene.Pick(x, y); }
    int32_t TouchMove(int32_t dx, int32_t dy) { return m_Scene.TouchMove(dx); }
    int32_t ChangeRoleList(int32_t direction) { return m_Scene.ChangePage(direction); }
    int32_t GetCurSelIdx() const { return m_Scene.GetCurSelIdx(); }
    void HideRole() {}
    void RoltateRole() {}
    void ReqCreatePwd() {}
    void ReplyCreatePwd() {}
    void CreateNewRole() {}

    const char* GetProfGameTrick(int32_t p) { return m_Scene.GetCfg().GetProfStr(p, LSC_PROF_GAMETRICK); }
    const char* GetProfHistroy(int32_t p) { return m_Scene.GetCfg().GetProfStr(p, LSC_PROF_HISTORY); }
    const char* GetProfNickName(int32_t p) { return m_Scene.GetCfg().GetProfStr(p, LSC_PROF_NICKNAME); }
    const char* GetProfIntro(int32_t p) { return m_Scene.GetCfg().GetProfStr(p, LSC_PROF_INTRO); }
    const char* GetProfSkillDesc(int32_t p) { return m_Scene.GetCfg().GetProfStr(p, LSC_PROF_SKILLDESC); }
    int32_t GetProfDiff(int32_t p) { return m_Scene.GetCfg().GetProfInt(p, LSC_PROF_DIFFICULT); }
    const char* GetProfDef(int32_t p) { return m_Scene.GetCfg().GetProfStr(p, LSC_PROF_POS); }

    // Random-name word tables of the creation screen.
    const char* GetNewroleName(int32_t table, int32_t n) const;
    int32_t GetNewroleTbWordCnt(int32_t table) const;
    void GainAllNewroleWord(int32_t table, const char* globalName);

    // --- other parts of the client ---
    bool ShouldReconnect() const;
    bool IsEnterGameSettled() const;
    // Player module, category 11: host, port, unused value, ticket, notify flag.
    void ExchangeServer(const char* host, int32_t port, uint32_t unused, const char* ticket, int32_t notify);
    // Player module, category 11 decoded: leaves the game for the other server; the ticket is wiped.
    void OnExchangeOrder(SExchangeOrder& order);
    // Player module, category 12 and 22.
    void OnEnterGame();
    void OnStartGame();
    bool IsStartMovie() const;
    // The player module's handlers of categories 11 (exchange order), 12 (enter game) and 22
    // (start game) in one place; false for another category or a malformed record.
    bool HandlePlayerRecord(const uint8_t* data, uint32_t length);

    // Ten times a second on the main thread (time trigger).
    void RoutineInvoker();

    // --- state for the login scene, the core and tests ---
    int32_t GetLoginState() const { return m_State; }
    void SetLoginState(SLoginState state) { m_State = state; }
    int32_t GetRoleScreenMode() const { return m_RoleScreenMode; }
    int32_t GetLeaveReason() const { return m_LeaveReason; }
    void SetLeaveReason(int32_t reason) { m_LeaveReason = reason; }
    int32_t GetConnectPurpose() const { return m_Purpose; }
    int32_t GetMayCreate() const { return m_MayCreate; }
    int32_t GetCurListPage() const { return m_CurListPage; }
    const std::string& GetPendingRoleName() const { return m_PendingRoleName; }
    // Role of the array (page * 6 + k); null outside its capacity.
    const SClientRoleInfo* GetRoleInfo(int32_t index) const;
    int32_t GetRoleCapacity() const { return static_cast<int32_t>(m_Roles.size()); }
    bool IsPageSwitchPending() const { return m_PageSwitchPending != 0; }
    void SetPageSwitchPending(bool on) { m_PageSwitchPending = on ? 1 : 0; }
    int32_t* DisplayDirections() { return m_DisplayDirections; }
    std::vector<SLogicVector>& DisplayPositions() { return m_DisplayPositions; }
    void SetDisplayCached(bool on) { m_DisplayCached = on ? 1 : 0; }
    SClientLoginScence& GetScene() { return m_Scene; }
    // True while a connect worker object exists (running or finished).
    bool HasWorker() const { return m_pWorker != nullptr; }

private:
    struct SWorkerData {
        std::string m_Host;
        int32_t m_Port = 0;
        int32_t m_Purpose = PURPOSE_NONE;
        uint32_t m_TimeLimit = 0;
        SLoginRecordArgs m_Login;  // the first record of a login or authentication road
    };

    // Worker thread.
    void ConnectProc();
    // Worker thread: one pause of the retry rhythm, cut short by a stop request.
    void PauseWorker();
    bool SendFirstRecord(IConnection* conn);

    void StopConnector();
    void StartConnector();
    // Copies what the worker reads, after StopConnector and before StartConnector.
    void PrepareWorkerData(int32_t purpose);
    SLoginRecordArgs MakeLoginArgs(bool login) const;
    void StoreLoginData(const char* host, int32_t port, const char* account, const char* password,
                        int32_t timeLimit, int32_t loginKind, int32_t serverKey, int32_t credentialMode,
                        const char* token);
    void ResetLoginData();
    bool LinkedTo(const std::string& host, int32_t port) const;
    void DropGameLink(const char* logLine);

    void OnRoleList(const uint8_t* data, uint32_t length);
    void OnResult(const uint8_t* data, uint32_t length);
    void ExtraInfoStep(const SLoginResultMsg& msg);
    void AccountResultStep(int32_t code);
    void ErrorMessageStep(int32_t code);
    void OnSvrWannaKick(int32_t code);
    void CreateResult(int32_t code);
    void DeleteResult(int32_t code);
    int32_t FindRole(const char* name) const;
    void ZeroRoles();
    void EnterGame();
    void ExcEnterStep();

    static void RoutineTrampoline(void* self);

    SLoginState m_State = kLoginStateIdle;
    int32_t m_RoleScreenMode = 0;
    std::atomic<uint32_t> m_ConnectTimeLimit{0};
    std::atomic<int32_t> m_StopFlag{0};
    std::atomic<int32_t> m_ConnectFailed{0};
    std::atomic<IConnection*> m_HandedOver{nullptr};
    std::unique_ptr<SThreadHelper<SClientLoginMgr>> m_pWorker;
    int32_t m_GameReconnect = 0;
    std::string m_Host;
    int32_t m_Port = 0;
    std::string m_Account;
    int32_t m_LoginKind = 0;
    int32_t m_CurSvrId = 0;
    std::string m_Password;  // a secret: never logged
    std::string m_Token;     // a secret: never logged
    int32_t m_CredentialMode = 0;
    int32_t m_ExchangeEntered = 0;
    int32_t m_DisplayCached = 0;
    int32_t m_DisplayDirections[3] = {0, 0, 0};
    std::vector<SLogicVector> m_DisplayPositions;
    int32_t m_MayCreate = 1;
    std::vector<SClientRoleInfo> m_Roles;  // capacity: a multiple of 6
    int32_t m_TotalRoles = 0;
    int32_t m_RenamePending = 0;
    int32_t m_CurListPage = 0;
    int32_t m_PageSwitchPending = 0;
    int32_t m_LeaveReason = 0;
    uint32_t m_EnteredGameTime = 0;
    std::string m_PendingRoleName;
    int32_t m_Purpose = PURPOSE_NONE;
    uint32_t m_ServerKey = 0xFFFFFFFFu;
    std::string m_ExcTicket;  // a secret: never logged
    std::string m_ExcHost;
    int32_t m_ExcPort = 0;
    int32_t m_ExcNotify = 1;
    int32_t m_ExcInProgress = 0;
    char m_KeyText[256] = {};
    char m_DigestText[256] = {};
    // Texts and numbers of the login roads that nothing reads.
    std::string m_LoginTexts[3];
    int32_t m_LoginNumbers[2] = {0, 0};
    SClientSvrList m_SvrList;
    SClientLoginScence m_Scene;
    SWorkerData m_Worker;  // read by the worker thread while it runs
    IClient* m_pTransport = nullptr;  // read by the worker thread while it runs
    uint32_t m_ClientVersion[4] = {0, 0, 0, 0};
};
