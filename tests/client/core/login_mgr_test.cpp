// The login manager and login scene of a started client, through the program's login host, against
// the fake game server on loopback, with the test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/core/client_communication.h"
#include "client/core/client_login_mgr.h"
#include "client/logic/npc/npc_template.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/world/login_host_impl.h"
#include "system/time.h"
#include "tests/support/recording_graphic.h"
#include "tests/support/started_client.h"
#include "tests/support/table_text.h"
#include "tests/support/temp_dir.h"
#include "tools/fake-game-server/fake_game_server.h"

namespace {

const char* kScript =
    "G_LogicEnv = {}\n"
    "function G_LogicEnv:Init() end\n"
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
    "MainUI = { Show = function() Events[#Events + 1] = 'MainUI.Show' end }\n";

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

// The login manager of a started client: its world's login module, reaching the core, the movie
// and NPC modules and the scene through the program's login host.
class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Math.Init(1024, 65536, 1024));
        // The second calling's template wears a figure of its own, so the role screen tells it.
        // (Row r of the table is template r + 1.)
        ASSERT_NO_FATAL_FAILURE(
            znvtest::SetTableFileCell(m_Client.Dir() / "settings/npc/npctemplate.txt", 4, NPCTA_RES, "3"));
        ASSERT_TRUE(m_Server.Start());
        ASSERT_TRUE(m_Server2.Start());
        ASSERT_TRUE(m_Client.Start(m_Graphic, m_Math)) << m_Client.Log().GetString();
        m_pMgr = SGetClientLoginMgr();
        ASSERT_NE(m_pMgr, nullptr);
        // The login screen's backdrop, as the sample's login screen shows it: its movie holds the
        // marks the role screen stands the roles on.
        ASSERT_TRUE(SSDo("LoginMgr:ShowStartBackScence()")) << m_Client.Log().GetString();
        ClearEvents();
    }

    // Frames until pred holds; the clock moves 50 ms a frame, so the core's time triggers run.
    bool FrameUntil(const std::function<bool()>& pred) { return m_Client.FrameUntil(pred, 50, 3000); }
    // Waits, bounded, until the test clock was read `n` more times. While the test runs no frame,
    // only the connect worker reads it (once per pass when it does not connect, and never again
    // once it handed a link over), so a pass that saw the clock's current value has ended.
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
    // No connect has been tried: no socket on the machine reaches for the server's port (the
    // kernel lists one from the moment the connect is asked for), none counted, none accepted.
    bool NoConnectYet() { return SocketsTo(m_Server.GetPort()) == 0 && SGetConnectionCounter() == 0 && m_Server.GetAcceptCount() == 0; }
    static int SocketsTo(int port)
    {
        std::ifstream in("/proc/net/tcp");
        char remote[8];
        std::snprintf(remote, sizeof remote, ":%04X", static_cast<unsigned>(port));
        int n = 0;
        std::string line;
        std::getline(in, line);
        // A closed link of another process to an earlier server on this port number lingers in
        // TIME_WAIT ("06"); a try of this client's would also show in the counters.
        for (std::string local, rem, sl, st; in >> sl >> local >> rem >> st;) {
            n += st != "06" && rem.size() > 5 && rem.compare(rem.size() - 5, 5, remote) == 0;
            std::getline(in, line);
        }
        return n;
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

    // The recorded events joined with ';'.
    std::string Events()
    {
        std::string out;
        for (const std::string& e : znvtest::StartedClient::GlobalList("Events"))
            out += (out.empty() ? "" : ";") + e;
        return out;
    }
    void ClearEvents() { EXPECT_TRUE(SSDo("Events = {}")); }
    bool Has(const char* ev) { return (";" + Events() + ";").find(std::string(";") + ev + ";") != std::string::npos; }

    // The figures the role screen's slots wear, and the one an NPC template gives.
    static std::vector<int32_t> SlotFigures(const SClientLoginScence& scene)
    {
        std::vector<int32_t> out;
        for (int32_t slot = 0; slot < 3; ++slot)
            if (auto* m = dynamic_cast<SLoginRoleModel*>(scene.GetSlotModel(slot)))
                out.push_back(m->GetRepresent().GetFigureId());
        return out;
    }
    static int32_t TemplateFigure(int32_t templateId) { return SNpcTemplateQueryer(templateId).GetModel(); }

    // Login road up to the login result: state 9.
    void LoginTo9()
    {
        m_pMgr->StartLogin("127.0.0.1", m_Server.GetPort(), "Alice", "pw-Secret", -1, 3);
        ASSERT_EQ(kLoginStateConnecting, m_pMgr->GetLoginState());
        ASSERT_TRUE(AdvanceUntilSub(m_Server, 0, nullptr));
        ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitLogin; }));
        ASSERT_TRUE(m_Server.WaitForClient(5000));
        ASSERT_TRUE(m_Server.SendRecord(Result(1)));
        ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitRoleList; }));
    }
    // Role list, create, result, automatic select and enter-game record: state 10.
    void CreateAndEnter()
    {
        ASSERT_TRUE(m_Server.SendRecord(RoleList(4, 0, {{"R0", 10}, {"R1", 50}, {"R2", 20}, {"R3", 30}})));
        ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
        m_pMgr->PrepareCreateRole();
        m_pMgr->ShowNewRole(1);
        m_pMgr->CreateRole("Bob");
        ASSERT_EQ(kLoginStateCreateSent, m_pMgr->GetLoginState());
        ASSERT_TRUE(Sub(m_Server, 1, &m_Got));
        ASSERT_TRUE(m_Server.SendRecord(Result(1)));
        ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitRoleList; }));
        ASSERT_TRUE(m_Server.SendRecord(RoleList(5, 0, {{"R0", 10}, {"Bob", 60}})));
        ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateSelectSent; }));
        std::vector<uint8_t> enter(278, 0);
        enter[0] = 12;
        ASSERT_TRUE(m_Server.SendRecord(enter));
        ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show"); }));
        ASSERT_EQ(kLoginStateInGame, m_pMgr->GetLoginState());
    }

    SLogicMath m_Math;
    SFakeGameServer m_Server;
    SFakeGameServer m_Server2;
    znvtest::CallLog m_Calls;
    znvtest::RecordingGraphic m_Graphic{m_Calls};
    // The session's data holds the login movie and the callings' templates of the role screen.
    // Last, so the client ends before the servers stop.
    znvtest::StartedClient m_Client{kScript, true};
    SClientLoginMgr* m_pMgr = nullptr;
    SFakeRecord m_Got;
};

TEST_F(LoginFixture, StartLoginWaitsOneSecondThenSendsTheLoginRecord)
{
    // Whether the server had its first record before the clock passed the second. Held by the
    // server's handler too: the client's later records reach it after this body has ended.
    struct Marks {
        std::atomic<bool> passed{false}, early{false};
    };
    const auto marks = std::make_shared<Marks>();
    std::atomic<bool>& passed = marks->passed;
    std::atomic<bool>& early = marks->early;
    m_Server.SetOnRecord([marks](const SFakeRecord&) { marks->early = marks->early || !marks->passed; });
    m_pMgr->StartLogin("127.0.0.1", m_Server.GetPort(), "Alice", "pw-Secret", -1, 3);
    EXPECT_EQ(kLoginStateConnecting, m_pMgr->GetLoginState());
    // Two reads: the worker took its start time and then looked at the unmoved clock.
    ASSERT_TRUE(WaitClockReads(2));
    EXPECT_TRUE(NoConnectYet());  // the clock has not moved: no try yet
    SAdvanceTestMilliSecondes(1000);
    // A connect would come between two reads: two passes saw exactly one second.
    ASSERT_TRUE(WaitClockReads(2));
    EXPECT_TRUE(NoConnectYet());  // exactly one second is not yet "more than"
    passed = true;
    SAdvanceTestMilliSecondes(1);

    SFakeRecord rec;
    ASSERT_TRUE(Sub(m_Server, 0, &rec));
    ASSERT_EQ(539u, rec.m_Bytes.size());
    EXPECT_EQ("alice", Text(rec.m_Bytes, 2));
    EXPECT_EQ(1, rec.m_Bytes[438]);  // login road
    EXPECT_EQ(2, rec.m_Bytes[439]);  // platform: not jailbroken
    EXPECT_EQ(3, rec.m_Bytes[440]);  // login kind

    EXPECT_FALSE(early);
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitLogin; }));
    EXPECT_EQ(1, SGetConnectionCounter());
    EXPECT_EQ(1, m_Server.GetAcceptCount());
    ASSERT_TRUE(m_Server.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitRoleList; }));
    EXPECT_TRUE(Has("LoginAccountRet:1"));
    EXPECT_EQ(m_Client.Log().GetString().find("pw-Secret"), std::string::npos);
}

TEST_F(LoginFixture, TimeLimitZeroEndsAtOnceAndCancelStops)
{
    m_pMgr->StartLogin("127.0.0.1", m_Server.GetPort(), "a", "b", 0);
    ASSERT_TRUE(FrameUntil([&] { return Has("ConnectTimeout"); }));
    EXPECT_EQ(kLoginStateConnecting, m_pMgr->GetLoginState());  // stays until the scripts act
    m_pMgr->StartLogin("127.0.0.1", m_Server.GetPort(), "a", "b", -1);
    m_pMgr->CancelLogin();
    EXPECT_EQ(kLoginStateIdle, m_pMgr->GetLoginState());
    EXPECT_FALSE(m_pMgr->HasWorker());
}

TEST_F(LoginFixture, RoleListCreateSelectAndEnterGame)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(4, 0, {{"R0", 10}, {"R1", 50}, {"R2", 20}, {"R3", 30}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    const char* order[4] = {"R1", "R2", "R3", "R0"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(nullptr, m_pMgr->GetRoleInfo(i));
        EXPECT_STREQ(order[i], m_pMgr->GetRoleInfo(i)->RoleName) << i;
        EXPECT_EQ(i, m_pMgr->GetRoleInfo(i)->nIdx);
    }
    EXPECT_EQ(6, m_pMgr->GetRoleCapacity());
    EXPECT_EQ(2, m_pMgr->GetSvrId());
    EXPECT_TRUE(Has("OnSelectRoleShow"));
    EXPECT_TRUE(Has("LoginRoleChange:3"));
    EXPECT_EQ(0, m_pMgr->GetScene().GetSelectedSlot());
    EXPECT_EQ(2, m_pMgr->GetTotalPage());

    m_pMgr->PrepareCreateRole();
    EXPECT_TRUE(Has("OnCreateRoleShow"));
    m_pMgr->ShowNewRole(1);
    EXPECT_TRUE(Has("OnNewRoleSel:1"));
    m_pMgr->CreateRole("Bob");
    EXPECT_EQ(kLoginStateCreateSent, m_pMgr->GetLoginState());
    SFakeRecord rec;
    ASSERT_TRUE(Sub(m_Server, 1, &rec));
    ASSERT_EQ(24u, rec.m_Inner.size());
    EXPECT_EQ(1, rec.m_Inner[2]);  // profession
    EXPECT_EQ("Bob", Text(rec.m_Inner, 7));

    ASSERT_TRUE(m_Server.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitRoleList; }));
    EXPECT_TRUE(Has("CreateRoleRet:1"));
    ASSERT_TRUE(m_Server.SendRecord(RoleList(5, 0, {{"R0", 10}, {"Bob", 60}})));
    // The new role is selected at once; it is in the game once its entry came.
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateSelectSent; }));
    ASSERT_TRUE(Sub(m_Server, 3, &rec));
    EXPECT_EQ("Bob", Text(rec.m_Inner, 2));
    EXPECT_FALSE(Has("MainUI.Show"));

    std::vector<uint8_t> enter(278, 0);
    enter[0] = 12;
    ASSERT_TRUE(m_Server.SendRecord(enter));
    ASSERT_TRUE(FrameUntil([&] { return Has("MainUI.Show"); }));
    EXPECT_EQ(kLoginStateInGame, m_pMgr->GetLoginState());
    EXPECT_EQ(1, m_pMgr->IsPlaying());
    EXPECT_FALSE(m_pMgr->GetScene().IsActive());
}

TEST_F(LoginFixture, ServerCloseInGameReconnectsStraightBackIntoTheGame)
{
    LoginTo9();
    CreateAndEnter();
    m_Server.ClearRecords();
    ClearEvents();
    m_Server.CloseClient();
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateConnecting; }));
    EXPECT_EQ(1, m_pMgr->IsGameReconnecting());
    EXPECT_TRUE(Has("ReqReconnect"));
    ASSERT_TRUE(AdvanceUntilSub(m_Server, 0, nullptr));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitLogin; }));
    ASSERT_TRUE(m_Server.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitRoleList; }));
    ASSERT_TRUE(m_Server.SendRecord(RoleList(5, 0, {{"R0", 10}, {"Bob", 60}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateInGame; }));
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
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateConnecting; }));
    EXPECT_EQ(1, m_pMgr->IsExchgingConnecting());
    EXPECT_FALSE(m_pMgr->ShouldReconnect());
    SFakeRecord rec;
    ASSERT_TRUE(AdvanceUntilSub(m_Server2, 0, &rec));
    ASSERT_EQ(539u, rec.m_Bytes.size());
    EXPECT_EQ("TICKET-42", Text(rec.m_Bytes, 441));
    EXPECT_EQ("alice", Text(rec.m_Bytes, 2));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitLogin; }));
    EXPECT_EQ(0, m_pMgr->IsExchgingConnecting());
    ASSERT_TRUE(m_Server2.SendRecord(Result(1)));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateWaitRoleList; }));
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
            m_pMgr->SetLoginState(static_cast<SLoginState>(state));
            m_pMgr->ProcessSvrMsg(bad[i].data(), static_cast<uint32_t>(bad[i].size()));
            EXPECT_EQ(state, m_pMgr->GetLoginState()) << "state " << state << " record " << i;
        }
    }
    EXPECT_EQ(0, m_pMgr->GetTotalRoleCnt());

    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(longCount));
    ASSERT_TRUE(m_Server.SendRecord(std::vector<uint8_t>{3, 2}));
    ASSERT_TRUE(m_Server.SendRecord(RoleList(1, 0, {{"Solo", 1}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    EXPECT_STREQ("Solo", m_pMgr->GetRoleInfo(0)->RoleName);
}

TEST_F(LoginFixture, ResultClassesOnTheRoleScreens)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(2, 0, {{"R0", 1}, {"R1", 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    // A deletion with an overlong password is refused locally and kicks.
    std::string pwd(128, 'p');
    m_pMgr->DelRole("R0", pwd.c_str());
    EXPECT_TRUE(Has("DelRoleRet:6"));
    EXPECT_TRUE(Has("Disconnect:6"));
    EXPECT_EQ(kLoginStateIdle, m_pMgr->GetLoginState());
}

TEST_F(LoginFixture, LoginResult18IsSuccessButKicksOnTheRoleScreen)
{
    LoginTo9();  // code 1; now 18 on the role screen
    ASSERT_TRUE(m_Server.SendRecord(RoleList(1, 0, {{"R0", 1}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    m_pMgr->SetLoginState(kLoginStateSelectSent);
    m_pMgr->ProcessSvrMsg(Result(7).data(), 8);
    EXPECT_EQ(kLoginStateRoleList, m_pMgr->GetLoginState());  // refused: back to the role screen
    m_pMgr->SetLoginState(kLoginStateSelectSent);
    m_pMgr->ProcessSvrMsg(Result(18).data(), 8);
    EXPECT_TRUE(Has("Disconnect:18"));
    EXPECT_EQ(kLoginStateIdle, m_pMgr->GetLoginState());

    m_pMgr->SetLoginState(kLoginStateWaitLogin);
    m_pMgr->ProcessSvrMsg(Result(18).data(), 8);
    EXPECT_EQ(kLoginStateWaitRoleList, m_pMgr->GetLoginState());
}

// A rename the server refused was answered: the role list that comes later (a page, or after a
// reconnect) is no rename's, and raised "OnRenameDone" as if the refused name had been taken.
TEST_F(LoginFixture, ARefusedRenameIsOverAndTheNextListIsNoRenamesAnswer)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(1, 0, {{"R0", 1}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    // Each list tells another last playing date, which shows that it was taken.
    uint32_t date = 1;
    const auto listed = [&] {
        ClearEvents();
        ++date;
        EXPECT_TRUE(m_Server.SendRecord(RoleList(1, 0, {{"R0", date}})));
        EXPECT_TRUE(FrameUntil([&] {
            const SClientRoleInfo* role = m_pMgr->GetRoleInfo(0);
            return role && role->LastPlayingDate == date;
        })) << date;
    };
    for (const int code : {7, 8}) {
        m_pMgr->Rename(0, "r0");
        m_pMgr->ProcessSvrMsg(Result(static_cast<uint8_t>(code)).data(), 8);
        EXPECT_EQ(kLoginStateRoleList, m_pMgr->GetLoginState());
        listed();
        EXPECT_FALSE(Has("OnRenameDone")) << code << ": " << Events();
    }
    // One the server took is answered by the list.
    m_pMgr->Rename(0, "R9");
    listed();
    EXPECT_TRUE(Has("OnRenameDone")) << Events();
}

TEST_F(LoginFixture, PagingThroughTheRoleList)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(
        RoleList(5, 0, {{"R0", 5}, {"R1", 4}, {"R2", 3}, {"R3", 2}, {"R4", 1, 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    SClientLoginScence& scene = m_pMgr->GetScene();
    EXPECT_EQ(0, scene.GetPage());
    m_pMgr->ChangeRoleList(1);
    EXPECT_EQ(1, scene.GetPage());
    EXPECT_EQ(2, m_pMgr->GetCurPage());
    SAdvanceTestMilliSecondes(300);
    m_pMgr->ChangeRoleList(1);  // within 500 ms: ignored
    EXPECT_EQ(1, scene.GetPage());
    SAdvanceTestMilliSecondes(300);
    m_pMgr->TouchMove(-5, 0);
    EXPECT_EQ(0, scene.GetPage());  // wraps from the last page
    SAdvanceTestMilliSecondes(600);
    m_pMgr->TouchMove(5, 0);
    EXPECT_EQ(1, scene.GetPage());  // backward from page 0 to the last page
    EXPECT_EQ(0, scene.GetSelectedSlot());
    // Role 4 (profession 2) wears the figure of template 2 * 2 + 1 + 0; role 3 that of template 1.
    ASSERT_NE(TemplateFigure(5), TemplateFigure(1));
    const std::vector<int32_t> figures = SlotFigures(scene);
    EXPECT_NE(std::find(figures.begin(), figures.end(), TemplateFigure(5)), figures.end());
    EXPECT_NE(std::find(figures.begin(), figures.end(), TemplateFigure(1)), figures.end());
}

TEST_F(LoginFixture, PageNotReceivedYetIsRequested)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(
        8, 0, {{"R0", 6}, {"R1", 5}, {"R2", 4}, {"R3", 3}, {"R4", 2}, {"R5", 1}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    m_pMgr->ChangeRoleList(2);  // backward from page 0: the last page, roles 6 and 7
    EXPECT_TRUE(m_pMgr->IsPageSwitchPending());
    EXPECT_EQ(kLoginStateWaitRoleList, m_pMgr->GetLoginState());
    SFakeRecord rec;
    ASSERT_TRUE(Sub(m_Server, 4, &rec));
    EXPECT_EQ(1, rec.m_Inner[2]);
    // The roles not received yet stand as the placeholder's figure meanwhile.
    const std::vector<int32_t> figures = SlotFigures(m_pMgr->GetScene());
    EXPECT_NE(std::find(figures.begin(), figures.end(), TemplateFigure(348)), figures.end());
    ASSERT_TRUE(m_Server.SendRecord(RoleList(8, 1, {{"R6", 1}, {"R7", 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    EXPECT_FALSE(m_pMgr->IsPageSwitchPending());
}

TEST_F(LoginFixture, SelectSlotBeyondTheRolesChangesNothingVisible)
{
    LoginTo9();
    ASSERT_TRUE(m_Server.SendRecord(RoleList(2, 0, {{"R0", 1}, {"R1", 2}})));
    ASSERT_TRUE(FrameUntil([&] { return m_pMgr->GetLoginState() == kLoginStateRoleList; }));
    SClientLoginScence& scene = m_pMgr->GetScene();
    ClearEvents();
    scene.SelectSlot(2);
    EXPECT_EQ(2, scene.GetSelectedSlot());
    EXPECT_FALSE(scene.IsSlotSelected(2));
    EXPECT_TRUE(scene.IsSlotSelected(0));
    EXPECT_EQ("", Events());
    m_pMgr->ChangeRoleList(1);  // 3 roles or fewer: no paging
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
