// Login manager and login scene against the fake game server on loopback, with the test clock.
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/core/client_login_mgr.h"
#include "tests/client/core/comm_test_util.h"

namespace {

const char* kScript =
    "Events = {}\n"
    "local function rec(name) return function(a) if a == nil then Events[#Events + 1] = name "
    "else Events[#Events + 1] = name .. ':' .. tostring(a) end end end\n"
    "OnCoreEvent = {}\n"
    "for _, n in ipairs({'ConRefresh', 'Ping', 'Disconnected', 'Disconnect', 'RequestingData',\n"
    "  'RequestingDataFinished', 'EndGame', 'OnQueueChge'}) do OnCoreEvent[n] = rec(n) end\n"
    "OnLoginEvent = {}\n"
    "for _, n in ipairs({'ConnectTimeout', 'LoginAccountRet', 'ExtraLoginInfo', 'GenAccSuc', 'RegisterResult',\n"
    "  'AuthResult', 'CreateRoleRet', 'DelRoleRet', 'OnRenameDone', 'EnterExc', 'OnRushRegistrationTime',\n"
    "  'OnSelectRoleShow', 'LoginRoleChange', 'OnCreateRoleShow', 'OnSelRole', 'OnNewRoleSel',\n"
    "  'OnShowAccount', 'ReqReconnect', 'SvrListRefresh'}) do OnLoginEvent[n] = rec(n) end\n"
    "OnLoginEvent.OnRoleNodeCret = function() Events[#Events + 1] = 'OnRoleNodeCret' end\n"
    "OnLoginEvent.OnRoleNodeDestroy = function() Events[#Events + 1] = 'OnRoleNodeDestroy' end\n"
    "MainUI = { Show = function() Events[#Events + 1] = 'MainUI.Show' end }\n"
    "S2C = {}\n";

// A slot model that only remembers what was done to it.
class SFakeModel : public ILoginRoleModel {
public:
    explicit SFakeModel(int32_t node) : m_Node(node) {}
    bool Create(int32_t modelId, int32_t slot) override
    {
        m_Model = modelId;
        m_Created = true;
        return true;
    }
    void Remove() override { m_Created = false; }
    bool IsCreated() const override { return m_Created; }
    void MoveTo(const SLogicVectorBase&) override {}
    void TurnTo(int32_t) override {}
    void SetFigurePart(int32_t, int32_t) override {}
    void AddBodyEF(int32_t e) override { m_Effects.push_back(e); }
    void RmvBodyEF(int32_t e) override { m_Effects.push_back(-e); }
    void SetVisible(int32_t, int32_t, int32_t) override {}
    void PlayAni(int32_t) override {}
    void PlayAfterAction(int32_t) override {}
    void ResetPickFlag(int32_t) override {}
    int32_t GetNodeId() const override { return m_Node; }

    int32_t m_Node;
    int32_t m_Model = -1;
    bool m_Created = false;
    std::vector<int32_t> m_Effects;
};

// The transport the connect worker uses, noting every connect it asks for.
class SCountingClient final : public IClient {
public:
    int32_t AddRef() override { return m_pInner->AddRef(); }
    int32_t Release() override { return m_pInner->Release(); }
    int32_t GetRef() override { return m_pInner->GetRef(); }
    bool Init(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override { return m_pInner->Init(a, b, c, d); }
    int32_t UnInit() override { return m_pInner->UnInit(); }
    IConnection* Connect(const char* host, uint16_t port, bool async) override
    {
        m_Connects.fetch_add(1);
        return m_pInner->Connect(host, port, async);
    }

    IClient* m_pInner = nullptr;
    std::atomic<int> m_Connects{0};
};

class STestHost : public SNoLoginHost {
public:
    IClient* GetTransport() override { return m_pClient; }
    IScriptEnv* GetScriptEnv() override { return m_pEnv; }
    void ExcExit(int32_t) override
    {
        // As the core's immediate exit: every module leaves the world, the link is dropped.
        if (m_pWorld)
            m_pWorld->OnExit();
        if (SGetClientCommunication())
            SGetClientCommunication()->SetConnection(nullptr);
    }
    ILoginRoleModel* CreateRoleModel() override { return new SFakeModel(100 + m_Models++); }
    int32_t GetNpcTemplateModel(int32_t templateId) override
    {
        m_Templates.push_back(templateId);
        return templateId * 10;
    }
    bool FindMovieNpcRole(const char*, SLogicVector* pos, int32_t* dir) override
    {
        *pos = SLogicVector(1, 2, 3);
        *dir = 7;
        return true;
    }

    IClient* m_pClient = nullptr;
    IScriptEnv* m_pEnv = nullptr;
    SClientLogicWorld* m_pWorld = nullptr;
    int m_Models = 0;
    std::vector<int32_t> m_Templates;
};

// Hands categories 11, 12 and 22 to the login manager, as the player module does.
class SPlayerForward : public IClientLogicModule {
public:
    explicit SPlayerForward(SClientLoginMgr& mgr) : m_Mgr(mgr) {}
    void ProcessSvrMsg(const uint8_t* data, uint32_t length) override { m_Mgr.HandlePlayerRecord(data, length); }
    SClientLoginMgr& m_Mgr;
};

struct SRole {
    const char* m_Name;
    uint32_t m_Date;
    uint8_t m_Prof = 0;
};

std::vector<uint8_t> RoleList(uint8_t total, uint8_t page, const std::vector<SRole>& roles, uint32_t rush = 0)
{
    std::vector<uint8_t> r(14 + roles.size() * 55, 0);
    r[0] = 3;
    r[1] = 0;
    r[2] = 1;
    r[3] = total;
    r[4] = page;
    r[5] = static_cast<uint8_t>(roles.size());
    r[6] = 2;  // server id 2
    for (int i = 0; i < 4; ++i)
        r[10 + i] = static_cast<uint8_t>(rush >> (8 * i));
    for (size_t k = 0; k < roles.size(); ++k) {
        uint8_t* e = &r[14 + k * 55];
        std::strncpy(reinterpret_cast<char*>(e), roles[k].m_Name, 16);
        e[18] = roles[k].m_Prof;
        e[19] = 10;
        for (int i = 0; i < 4; ++i)
            e[27 + i] = 0xFF;
        for (int i = 0; i < 4; ++i)
            e[50 + i] = static_cast<uint8_t>(roles[k].m_Date >> (8 * i));
    }
    return r;
}

std::vector<uint8_t> Result(uint8_t code) { return {3, 1, code, 0, 0, 0, 0, 0}; }

std::string Text(const std::vector<uint8_t>& b, size_t at)
{
    std::string s;
    while (at < b.size() && b[at])
        s += static_cast<char>(b[at++]);
    return s;
}

class LoginFixture : public comm_test::CommHarness {
protected:
    void SetUp() override
    {
        StartComm(kScript);
        if (HasFatalFailure())
            return;
        // The world's login module, as its creator makes it: the game connection asks its state.
        m_World.m_pClientLoginMgr = &m_Mgr;
        m_World.Register(&m_Mgr, 3, 3);
        m_World.Register(&m_Forward, 11, 12);
        m_World.Register(&m_Forward22, 22, 22);
        ASSERT_TRUE(m_Server2.Start());
        m_Counting.m_pInner = m_pClient;
        m_Host.m_pClient = &m_Counting;
        m_Host.m_pEnv = m_pEnv;
        m_Host.m_pWorld = &m_World;
        m_HostBefore = std::exchange(znvtest::TestLinks().pLoginHost, &m_Host);
        ASSERT_TRUE(m_Mgr.Init());
    }

    void TearDown() override
    {
        m_Mgr.Unit();
        m_Server2.Stop();
        znvtest::TestLinks().pLoginHost = m_HostBefore;
        StopComm();
    }

    // One frame: the login manager's routine and the game connection, with the core's drop rule.
    void Frame()
    {
        m_Mgr.RoutineInvoker();
        if (m_Comm.Poll() && m_Mgr.ShouldReconnect())
            m_Mgr.OrderReconnect();
    }
    bool FrameUntil(const std::function<bool()>& pred, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    // Waits, bounded, until the test clock was read `n` more times. While the test waits, only
    // the connect worker reads it (once per pass when it does not connect), so a pass that saw
    // the clock's current value has ended.
    static bool WaitClockReads(uint64_t n)
    {
        const uint64_t from = STestMilliSecondesReads();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (STestMilliSecondesReads() < from + n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // The worker takes its start time when it begins to run: move the clock on until it tried.
    bool AdvanceUntilSub(SFakeGameServer& s, int sub, SFakeRecord* out)
    {
        for (int i = 0; i < 100; ++i) {
            SAdvanceTestMilliSecondes(1001);
            if (Sub(s, sub, out, 50))
                return true;
        }
        return false;
    }
    bool Sub(SFakeGameServer& s, int sub, SFakeRecord* out, int timeoutMs = 30000)
    {
        const bool ok = s.WaitFor(
            [&](const std::vector<SFakeRecord>& recs) {
                for (const auto& r : recs)
                    if (r.m_Category == 2 && r.m_LoginSubId == sub)
                        return true;
                return false;
            },
            timeoutMs);
        if (ok && out)
            for (const auto& r : s.GetRecords())
                if (r.m_Category == 2 && r.m_LoginSubId == sub)
                    *out = r;
        return ok;
    }

    bool Has(const char* ev) { return (";" + Events() + ";").find(std::string(";") + ev + ";") != std::string::npos; }

    // Login road up to the login result: state 9.
    void LoginTo9()
    {
        m_Mgr.StartLogin("127.0.0.1", m_Server.GetPort(), "Alice", "pw-Secret", -1, 3);
        ASSERT_EQ(kLoginStateConnecting, m_Mgr.GetLoginState());
        ASSERT_TRUE(AdvanceUntilSub(m_Server, 0, nullptr));
        ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitLogin; }));
        ASSERT_TRUE(m_Server.WaitForClient(5000));
        ASSERT_TRUE(m_Server.SendRecord(Result(1)));
        ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitRoleList; }));
    }
    // Role list, create, result, automatic select and enter-game record: state 10.
    void CreateAndEnter()
    {
        ASSERT_TRUE(m_Server.SendRecord(RoleList(4, 0, {{"R0", 10}, {"R1", 50}, {"R2", 20}, {"R3", 30}})));
        ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
        m_Mgr.PrepareCreateRole();
        m_Mgr.ShowNewRole(1);
        m_Mgr.CreateRole("Bob");
        ASSERT_EQ(kLoginStateCreateSent, m_Mgr.GetLoginState());
        ASSERT_TRUE(Sub(m_Server, 1, &m_Got));
        ASSERT_TRUE(m_Server.SendRecord(Result(1)));
        ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitRoleList; }));
        ASSERT_TRUE(m_Server.SendRecord(RoleList(5, 0, {{"R0", 10}, {"Bob", 60}})));
        ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateSelectSent; }));
        std::vector<uint8_t> enter(278, 0);
        enter[0] = 12;
        ASSERT_TRUE(m_Server.SendRecord(enter));
        ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show"); }));
        ASSERT_EQ(kLoginStateInGame, m_Mgr.GetLoginState());
    }

    SClientLoginMgr m_Mgr;
    SPlayerForward m_Forward{m_Mgr};
    SPlayerForward m_Forward22{m_Mgr};
    SFakeGameServer m_Server2;
    SCountingClient m_Counting;
    STestHost m_Host;
    SLoginHost* m_HostBefore = nullptr;
    SFakeRecord m_Got;
};

TEST_F(LoginFixture, StartLoginWaitsOneSecondThenSendsTheLoginRecord)
{
    m_Mgr.StartLogin("127.0.0.1", m_Server.GetPort(), "Alice", "pw-Secret", -1, 3);
    EXPECT_EQ(kLoginStateConnecting, m_Mgr.GetLoginState());
    // Two reads: the worker took its start time and then looked at the unmoved clock.
    ASSERT_TRUE(WaitClockReads(2));
    EXPECT_EQ(0, m_Counting.m_Connects.load());  // the clock has not moved: no try yet
    SAdvanceTestMilliSecondes(1000);
    // A connect would come between two reads: two passes saw exactly one second.
    ASSERT_TRUE(WaitClockReads(2));
    EXPECT_EQ(0, m_Counting.m_Connects.load());  // exactly one second is not yet "more than"
    SAdvanceTestMilliSecondes(1);

    SFakeRecord rec;
    ASSERT_TRUE(Sub(m_Server, 0, &rec));
    ASSERT_EQ(539u, rec.m_Bytes.size());
    EXPECT_EQ("alice", Text(rec.m_Bytes, 2));
    EXPECT_EQ(1, rec.m_Bytes[438]);  // login road
    EXPECT_EQ(2, rec.m_Bytes[439]);  // platform: not jailbroken
    EXPECT_EQ(3, rec.m_Bytes[440]);  // login kind

    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitLogin; }));
    EXPECT_EQ(1, SGetConnectionCounter());
    ASSERT_TRUE(m_Server.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitRoleList; }));
    EXPECT_TRUE(Has("LoginAccountRet:1"));
    EXPECT_EQ(m_Log.GetString().find("pw-Secret"), std::string::npos);
}

TEST_F(LoginFixture, TimeLimitZeroEndsAtOnceAndCancelStops)
{
    m_Mgr.StartLogin("127.0.0.1", m_Server.GetPort(), "a", "b", 0);
    ASSERT_TRUE(FrameUntil([&] { return Has("ConnectTimeout"); }));
    EXPECT_EQ(kLoginStateConnecting, m_Mgr.GetLoginState());  // stays until the scripts act
    m_Mgr.StartLogin("127.0.0.1", m_Server.GetPort(), "a", "b", -1);
    m_Mgr.CancelLogin();
    EXPECT_EQ(kLoginStateIdle, m_Mgr.GetLoginState());
    EXPECT_FALSE(m_Mgr.HasWorker());
}

TEST_F(LoginFixture, RoleListCreateSelectAndEnterGame)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(4, 0, {{"R0", 10}, {"R1", 50}, {"R2", 20}, {"R3", 30}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    const char* order[4] = {"R1", "R2", "R3", "R0"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(nullptr, m_Mgr.GetRoleInfo(i));
        EXPECT_STREQ(order[i], m_Mgr.GetRoleInfo(i)->RoleName) << i;
        EXPECT_EQ(i, m_Mgr.GetRoleInfo(i)->nIdx);
    }
    EXPECT_EQ(6, m_Mgr.GetRoleCapacity());
    EXPECT_EQ(2, m_Mgr.GetSvrId());
    EXPECT_TRUE(Has("OnSelectRoleShow"));
    EXPECT_TRUE(Has("LoginRoleChange:3"));
    EXPECT_EQ(0, m_Mgr.GetScene().GetSelectedSlot());
    EXPECT_EQ(2, m_Mgr.GetTotalPage());

    m_Mgr.PrepareCreateRole();
    EXPECT_TRUE(Has("OnCreateRoleShow"));
    m_Mgr.ShowNewRole(1);
    EXPECT_TRUE(Has("OnNewRoleSel:1"));
    m_Mgr.CreateRole("Bob");
    EXPECT_EQ(kLoginStateCreateSent, m_Mgr.GetLoginState());
    SFakeRecord rec;
    ASSERT_TRUE(Sub(m_Server, 1, &rec));
    ASSERT_EQ(24u, rec.m_Inner.size());
    EXPECT_EQ(1, rec.m_Inner[2]);  // profession
    EXPECT_EQ("Bob", Text(rec.m_Inner, 7));

    ASSERT_TRUE(m_Server.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitRoleList; }));
    EXPECT_TRUE(Has("CreateRoleRet:1"));
    ASSERT_TRUE(m_Server.SendRecord(RoleList(5, 0, {{"R0", 10}, {"Bob", 60}})));
    // The new role is selected at once; it is in the game once its entry came.
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateSelectSent; }));
    ASSERT_TRUE(Sub(m_Server, 3, &rec));
    EXPECT_EQ("Bob", Text(rec.m_Inner, 2));
    EXPECT_FALSE(Has("MainUI.Show"));

    std::vector<uint8_t> enter(278, 0);
    enter[0] = 12;
    ASSERT_TRUE(m_Server.SendRecord(enter));
    ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show"); }));
    EXPECT_EQ(kLoginStateInGame, m_Mgr.GetLoginState());
    EXPECT_EQ(1, m_Mgr.IsPlaying());
    EXPECT_FALSE(m_Mgr.GetScene().IsActive());
}

TEST_F(LoginFixture, ServerCloseInGameReconnectsStraightBackIntoTheGame)
{
    LoginTo9();
    CreateAndEnter();
    m_Server.ClearRecords();
    ClearEvents();
    m_Server.CloseClient();
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateConnecting; }));
    EXPECT_EQ(1, m_Mgr.IsGameReconnecting());
    EXPECT_TRUE(Has("ReqReconnect"));
    ASSERT_TRUE(AdvanceUntilSub(m_Server, 0, nullptr));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitLogin; }));
    ASSERT_TRUE(m_Server.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitRoleList; }));
    ASSERT_TRUE(m_Server.SendRecord(RoleList(5, 0, {{"R0", 10}, {"Bob", 60}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateInGame; }));
    SFakeRecord rec;
    ASSERT_TRUE(Sub(m_Server, 3, &rec));
    EXPECT_EQ("Bob", Text(rec.m_Inner, 2));
    EXPECT_FALSE(Has("OnSelectRoleShow"));
    EXPECT_FALSE(Has("OnCreateRoleShow"));
}

TEST_F(LoginFixture, ExchangeOrderMovesTheLoginToTheSecondServer)
{
    LoginTo9();
    CreateAndEnter();
    std::vector<uint8_t> order(74, 0);
    order[0] = 11;
    std::strcpy(reinterpret_cast<char*>(&order[1]), "127.0.0.1");
    order[17] = static_cast<uint8_t>(m_Server2.GetPort());
    order[18] = static_cast<uint8_t>(m_Server2.GetPort() >> 8);
    std::strcpy(reinterpret_cast<char*>(&order[19]), "TICKET-42");
    order[73] = 1;
    ASSERT_TRUE(m_Server.SendRecord(order));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateConnecting; }));
    EXPECT_EQ(1, m_Mgr.IsExchgingConnecting());
    EXPECT_FALSE(m_Mgr.ShouldReconnect());
    SFakeRecord rec;
    ASSERT_TRUE(AdvanceUntilSub(m_Server2, 0, &rec));
    ASSERT_EQ(539u, rec.m_Bytes.size());
    EXPECT_EQ("TICKET-42", Text(rec.m_Bytes, 441));
    EXPECT_EQ("alice", Text(rec.m_Bytes, 2));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitLogin; }));
    EXPECT_EQ(0, m_Mgr.IsExchgingConnecting());
    ASSERT_TRUE(m_Server2.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateWaitRoleList; }));
}

// Records cut short or claiming more than they hold, in every login state: refused, the state
// stays, and a sound record afterwards still moves the machine on.
TEST_F(LoginFixture, MalformedRecordsAreRefusedInEveryState)
{
    std::vector<uint8_t> longCount = RoleList(4, 0, {{"R0", 1}});
    longCount[5] = 4;  // claims four entries, holds one
    std::vector<uint8_t> genAccount(20, 'a');
    genAccount[0] = 3;
    genAccount[1] = 4;  // account never terminated
    const std::vector<std::vector<uint8_t>> bad = {
        {3}, {3, 1}, {3, 1, 1}, {3, 0, 1, 4, 0, 4}, longCount, {3, 2}, genAccount, {3, 1, 1, 0, 0, 0, 0, 'x'},
    };
    for (int32_t state = 0; state <= 10; ++state) {
        for (size_t i = 0; i < bad.size(); ++i) {
            m_Mgr.SetLoginState(static_cast<SLoginState>(state));
            m_Mgr.ProcessSvrMsg(bad[i].data(), static_cast<uint32_t>(bad[i].size()));
            EXPECT_EQ(state, m_Mgr.GetLoginState()) << "state " << state << " record " << i;
        }
    }
    EXPECT_EQ(0, m_Mgr.GetTotalRoleCnt());

    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(longCount));
    ASSERT_TRUE(m_Server.SendRecord(std::vector<uint8_t>{3, 2}));
    ASSERT_TRUE(m_Server.SendRecord(RoleList(1, 0, {{"Solo", 1}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    EXPECT_STREQ("Solo", m_Mgr.GetRoleInfo(0)->RoleName);
}

TEST_F(LoginFixture, ResultClassesOnTheRoleScreens)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(2, 0, {{"R0", 1}, {"R1", 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    // A deletion with an overlong password is refused locally and kicks.
    std::string pwd(128, 'p');
    m_Mgr.DelRole("R0", pwd.c_str());
    EXPECT_TRUE(Has("DelRoleRet:6"));
    EXPECT_TRUE(Has("Disconnect:6"));
    EXPECT_EQ(kLoginStateIdle, m_Mgr.GetLoginState());
}

TEST_F(LoginFixture, LoginResult18IsSuccessButKicksOnTheRoleScreen)
{
    LoginTo9();  // code 1; now 18 on the role screen
    ASSERT_TRUE(m_Server.SendRecord(RoleList(1, 0, {{"R0", 1}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    m_Mgr.SetLoginState(kLoginStateSelectSent);
    m_Mgr.ProcessSvrMsg(Result(7).data(), 8);
    EXPECT_EQ(kLoginStateRoleList, m_Mgr.GetLoginState());  // refused: back to the role screen
    m_Mgr.SetLoginState(kLoginStateSelectSent);
    m_Mgr.ProcessSvrMsg(Result(18).data(), 8);
    EXPECT_TRUE(Has("Disconnect:18"));
    EXPECT_EQ(kLoginStateIdle, m_Mgr.GetLoginState());

    m_Mgr.SetLoginState(kLoginStateWaitLogin);
    m_Mgr.ProcessSvrMsg(Result(18).data(), 8);
    EXPECT_EQ(kLoginStateWaitRoleList, m_Mgr.GetLoginState());
}

TEST_F(LoginFixture, PagingThroughTheRoleList)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(
        RoleList(5, 0, {{"R0", 5}, {"R1", 4}, {"R2", 3}, {"R3", 2}, {"R4", 1, 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    SClientLoginScence& scene = m_Mgr.GetScene();
    EXPECT_EQ(0, scene.GetPage());
    m_Mgr.ChangeRoleList(1);
    EXPECT_EQ(1, scene.GetPage());
    EXPECT_EQ(2, m_Mgr.GetCurPage());
    SAdvanceTestMilliSecondes(300);
    m_Mgr.ChangeRoleList(1);  // within 500 ms: ignored
    EXPECT_EQ(1, scene.GetPage());
    SAdvanceTestMilliSecondes(300);
    m_Mgr.TouchMove(-5, 0);
    EXPECT_EQ(0, scene.GetPage());  // wraps from the last page
    SAdvanceTestMilliSecondes(600);
    m_Mgr.TouchMove(5, 0);
    EXPECT_EQ(1, scene.GetPage());  // backward from page 0 to the last page
    EXPECT_EQ(0, scene.GetSelectedSlot());
    // Role 4 (profession 2) asked for template 2 * 2 + 1 + 0.
    bool saw5 = false;
    for (int32_t t : m_Host.m_Templates)
        saw5 = saw5 || t == 5;
    EXPECT_TRUE(saw5);
}

TEST_F(LoginFixture, PageNotReceivedYetIsRequested)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(
        8, 0, {{"R0", 6}, {"R1", 5}, {"R2", 4}, {"R3", 3}, {"R4", 2}, {"R5", 1}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    m_Mgr.ChangeRoleList(2);  // backward from page 0: the last page, roles 6 and 7
    EXPECT_TRUE(m_Mgr.IsPageSwitchPending());
    EXPECT_EQ(kLoginStateWaitRoleList, m_Mgr.GetLoginState());
    SFakeRecord rec;
    ASSERT_TRUE(Sub(m_Server, 4, &rec));
    EXPECT_EQ(1, rec.m_Inner[2]);
    EXPECT_EQ(348, m_Host.m_Templates.back());
    ASSERT_TRUE(m_Server.SendRecord(RoleList(8, 1, {{"R6", 1}, {"R7", 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    EXPECT_FALSE(m_Mgr.IsPageSwitchPending());
}

TEST_F(LoginFixture, SelectSlotBeyondTheRolesChangesNothingVisible)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(2, 0, {{"R0", 1}, {"R1", 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_Mgr.GetLoginState() == kLoginStateRoleList; }));
    SClientLoginScence& scene = m_Mgr.GetScene();
    ClearEvents();
    scene.SelectSlot(2);
    EXPECT_EQ(2, scene.GetSelectedSlot());
    EXPECT_FALSE(scene.IsSlotSelected(2));
    EXPECT_TRUE(scene.IsSlotSelected(0));
    EXPECT_EQ("", Events());
    m_Mgr.ChangeRoleList(1);  // 3 roles or fewer: no paging
    EXPECT_EQ(0, scene.GetPage());
}

TEST(LoginScenceCfg, ProfessionTextsStopAtProfessionTwo)
{
    znvtest::TempDir dir;
    znvtest::WriteFile(dir / "loginscence.ini",
                       "[login_scence_map]\r\nlogin_start_movie_id=12\r\n"
                       "[login_scence_prof_1_intro]\r\nbasicintro=Intro one\r\ndifficult=3\r\n"
                       "[login_scence_prof_3_intro]\r\nbasicintro=Intro three\r\n");
    SLoginScenceCfgCreator creator;
    creator.SetFilePath((dir / "loginscence.ini").c_str());
    auto* cfg = dynamic_cast<SIniConfigHelper*>(creator.CreateCfg());
    ASSERT_NE(nullptr, cfg);
    cfg->Preload();
    ASSERT_TRUE(cfg->Load(nullptr));
    SLoginScenceCfg view(cfg);
    EXPECT_STREQ("Intro one", view.GetProfStr(1, LSC_PROF_INTRO));
    EXPECT_EQ(3, view.GetProfInt(1, LSC_PROF_DIFFICULT));
    EXPECT_STREQ("", view.GetProfStr(3, LSC_PROF_INTRO));
    EXPECT_EQ(-1, view.GetProfInt(3, LSC_PROF_DIFFICULT));
    EXPECT_EQ(12, view.GetStartMovieId());
    cfg->Release();
}

TEST(LoginMgrPlain, DigestKeyAndPages)
{
    SClientLoginMgr mgr;
    // MD5 of "alice secret", lower-case hex.
    std::string d = mgr.TransPwd("ALICE", "secret");
    EXPECT_EQ(32u, d.size());
    EXPECT_EQ(std::string::npos, d.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ(d, mgr.TransPwd("alice", "secret"));
    EXPECT_EQ(32u, std::string(mgr.GenKey()).size());
    EXPECT_EQ(0, mgr.GetTotalPage());
    std::ostringstream out;
    EXPECT_EQ(sizeof(SClientLoginMgr), mgr.GetMemUsed(out));
    EXPECT_EQ(0u, out.str().find("SClientLoginMgr:"));
}

}  // namespace
