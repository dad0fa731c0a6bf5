// The friend module: the server's friend messages, pending requests, searches and the requests
// that are refused before anything is sent.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/logic_world.h"
#include "tests/support/local_player.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/society_utility_mgr.h"
#include "client/logic/social/social_cfg.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_pools.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player/player_cfg.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/temp_dir.h"
#include "script/script_env.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

namespace {

// Records "Name(arg,...)" for every friend event and G_FriendMgr method (the table argument of a
// method shows as "self").
const char* const kFriendEventScript =
    "LOG = {}\n"
    "local function fmt(v) if type(v) == 'table' then return 'tab' .. #v elseif type(v) == 'userdata' then\n"
    "  return 'obj' else return tostring(v) end end\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = fmt(select(i, ...)) end LOG[#LOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "OnFriendEvent = setmetatable({}, {__index = function(t, k) return rec(k) end})\n"
    "G_FriendMgr = {}\n"
    "for _, n in ipairs({'ProcessSyncData', 'ProcessAddFriend', 'ProcessUpdateFriend', 'ProcessCrtGroup',\n"
    "  'ClearData', 'OnExit'}) do G_FriendMgr[n] = function(self, ...) rec(n)(...) end end\n"
    "OnPlayerEvent = { RuntimeMessage = rec('Notice') }\n"
    "OnSearch = {}\n"
    "OnFriendEvent.OnFriendSearch = function(t) OnSearch[#OnSearch + 1] = t end\n";

// Runs the friend manager against a script environment of its own, in which recorders stand in for
// the event tables and for G_FriendMgr. Receive feeds the manager a server message of category
// 117, TakeLog returns the calls that script saw since the last time, and the tests compare these
// with the manager's own state. The player "Me" exists but has no character here; FriendLimitTest
// below adds one together with the tables. No connection is set up, so requests are judged by
// their return value and by the log.
class FriendMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        // The environment becomes the client's global one before the manager is initialised, so
        // that its events reach the recorders.
        SSetClientScriptEnv(m_Env);
        // The metatable would answer every name: OnFriendSearch is set after it on purpose.
        ASSERT_TRUE(m_Env->DoString(kFriendEventScript));
        m_World.m_pClientFriendMgr = &m_Friends;
        m_World.m_pClientSocietyUtiliyMgr = &m_Partners;
        ASSERT_TRUE(m_Friends.Init());
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
    }
    void TearDown() override
    {
        // The player is destroyed while the environment is still set. The global pointer is then
        // cleared before the release, so that it does not outlive the object it points to.
        m_Player.reset();
        SSetClientScriptEnv(nullptr);
        // TearDown also runs when SetUp stopped early, so the environment may be null here.
        if (m_Env)
            m_Env->Release();
    }
    std::string TakeLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }
    void Receive(uint8_t subId, std::vector<uint8_t> body)
    {
        body.insert(body.begin(), {117, subId});
        m_Friends.ProcessSvrMsg(body.data(), static_cast<uint32_t>(body.size()));
    }
    static void PutName(std::vector<uint8_t>& m, size_t at, const char* name)
    {
        // Copies no terminating zero; the callers' zero-filled buffers provide it.
        std::memcpy(m.data() + at, name, std::strlen(name));
    }
    // A sub-id 1 body (offsets of the message less 2): name, group, online 1, level 30.
    static std::vector<uint8_t> AddedBody(const char* name, uint32_t group)
    {
        std::vector<uint8_t> m(45, 0);
        PutName(m, 0, name);
        // Writes only the lowest byte of the group id, so this helper serves ids up to 255.
        m[17] = static_cast<uint8_t>(group);
        m[21] = 0x12;  // online 1, profession 2
        m[22] = 30;
        return m;
    }

    IScriptEnv* m_Env = nullptr;
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientFriendMgr m_Friends;
    SClientSocietyUtiliyMgr m_Partners;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
};

TEST_F(FriendMgrTest, FullDataRebuildsGroupsAndFriends)
{
    // Two count bytes, one group record of 15, two friend records of 45 and two spare bytes: 109
    // in all.
    std::vector<uint8_t> m(2 + 15 + 45 + 45 + 2, 0);
    m[0] = 1;  // groups
    m[1] = 2;  // friends
    PutName(m, 2, "Pals");
    // A group record is a name field of 11 bytes followed by the id, so the id 9 lies at 2 + 11 =
    // 13.
    m[2 + 11] = 9;
    size_t at = 17;
    PutName(m, at, "Ann");
    m[at + 17] = 1;
    // The high nibble is the online state and the low one the profession: 0x13 reads as online 1,
    // profession 3.
    m[at + 21] = 0x13;
    at += 45;
    PutName(m, at, "Bob");
    m[at + 17] = 9;
    // Bob's record ends at byte 107 of 109, so only two bytes are left for a block of three.
    m[at + 43] = 3;  // a packed block that runs past the message's end
    Receive(0, m);
    EXPECT_EQ(nullptr, m_Friends.FindFriend("Bob")) << "its packed block lies beyond the message";
    ASSERT_NE(nullptr, m_Friends.FindFriend("Ann"));
    EXPECT_EQ(1u, m_Friends.FindFriend("Ann")->Rt.Online);
    EXPECT_EQ(3, m_Friends.FindFriend("Ann")->Rt.Prof);
    EXPECT_EQ(9u, m_Friends.GetFriendGroup("Pals"));
    // The order matters to script: old data is cleared first, and groups arrive before the friends
    // that refer to them. The built-in group 1 gets no OnGroupAdded, and the closing 0 of
    // OnFriendAdded sets a full sync apart from a single addition, which ends in 1.
    EXPECT_EQ("ClearData() OnStartSyncFrdInfo() OnGroupAdded(9,Pals) ProcessCrtGroup(9) ProcessSyncData(1,Ann) "
              "OnFriendAdded(Ann,1,obj,0)",
              TakeLog());
}

TEST_F(FriendMgrTest, AddedStateGiftsAndTheDailyReset)
{
    Receive(1, AddedBody("Ann", 1));
    EXPECT_EQ("ProcessAddFriend(1,Ann) OnReplyAddSuc(Ann,0) OnFriendAdded(Ann,1,obj,1)", TakeLog());
    // The same message again reports the entry but leaves out OnReplyAddSuc, and the friend count
    // stays at 1.
    Receive(1, AddedBody("Ann", 1));
    EXPECT_EQ("ProcessAddFriend(1,Ann) OnFriendAdded(Ann,1,obj,1)", TakeLog()) << "an existing entry";
    EXPECT_EQ(1, m_Friends.GetRealFriendNum());

    std::vector<uint8_t> state(42, 0);
    PutName(state, 0, "Ann");
    // In this message the shared byte lies at 18, not at 21 as in an added entry; its high nibble
    // 0 means offline.
    state[18] = 0x02;  // offline, profession 2
    Receive(2, state);
    const std::string log = TakeLog();
    // Only the start of the log is compared: the online change comes first, then the update for
    // G_FriendMgr and the one for the event table.
    EXPECT_EQ(0u, log.find("OnFriendOnline(Ann,0) ProcessUpdateFriend(1,Ann) OnFriendUpdate(Ann,1,obj)")) << log;

    std::vector<uint8_t> name(17, 0);
    PutName(name, 0, "Ann");
    Receive(5, name);
    EXPECT_EQ(1u, m_Friends.FindFriend("Ann")->Rt.GivFatiCnt);
    // Sub-id 7 has no body. It sets the count of gifts given back to 0 and lets the friend's gift
    // be collected.
    Receive(7, {});
    EXPECT_EQ(0u, m_Friends.FindFriend("Ann")->Rt.GivFatiCnt);
    EXPECT_EQ(1u, m_Friends.FindFriend("Ann")->Rt.CanRecFati);
    TakeLog();

    // Short messages of every sub-id change nothing.
    for (uint8_t sub = 0; sub < 14; ++sub)
        if (sub != 7)
            Receive(sub, {1});
    // The loop leaves out sub-id 7 because it is complete without a body and would act even on
    // these short messages.
    EXPECT_EQ(1, m_Friends.GetRealFriendNum());
}

TEST_F(FriendMgrTest, SearchResultsAndPendingRequests)
{
    // N = 3 with room for two entries: two events.
    std::vector<uint8_t> m(6 + 50, 0);
    // The count claims three entries, but 50 bytes hold only two of 25. Reading stops at the
    // message's end, and the second entry counts although it is all zeros.
    m[4] = 3;
    PutName(m, 6, "Cy");
    m[6 + 17] = 12;
    Receive(9, m);
    // Joins the number of events and two fields of the first into one string, so that a single Lua
    // global answers all three questions; field l comes from byte 17 of the entry.
    m_Env->DoString("N = #OnSearch .. ':' .. OnSearch[1].n .. ':' .. OnSearch[1].l");
    lua_State* L = m_Env->GetLuaState();
    lua_getglobal(L, "N");
    EXPECT_STREQ("2:Cy:12", lua_tostring(L, -1));
    // Takes the global off again, leaving the Lua stack as it was.
    lua_pop(L, 1);

    for (int i = 0; i < 21; ++i)
        m_Friends.OnReqAddFrd(("r" + std::to_string(i)).c_str(), 1, 2, 3);
    // Requests are kept newest first and at most 20 of them: the 21st, "r20", goes to the front
    // and pushes out "r0".
    EXPECT_EQ(20, m_Friends.GetApplicationNum());
    EXPECT_FALSE(m_Friends.HasApplication("r0")) << "the oldest went";
    EXPECT_EQ("r20", m_Friends.GetApplications().front().Name);
    TakeLog();

    ASSERT_EQ(0, m_Friends.AddFriend("Ann", 1, nullptr, nullptr));
    EXPECT_EQ(0, m_Friends.ReqAddFrd("Ann", SClientFriendMgr::ADD_KIND_RECENT));
    EXPECT_EQ("", TakeLog()) << "a known recent contact: no notice";
    EXPECT_EQ(0, m_Friends.ReqAddFrd("r5", SClientFriendMgr::ADD_KIND_FRIEND));
    EXPECT_EQ("", TakeLog()) << "already asked: code 35, whose text this fixture's tables lack (no empty notice)";
    EXPECT_EQ(1, m_Friends.CanAddFriend("Me", 1)) << "not oneself";
}

TEST_F(FriendMgrTest, CollectingGiftsAndBuyingPlacesNeedTheirRoom)
{
    ASSERT_EQ(0, m_Friends.AddFriend("Ann", 1, nullptr, nullptr));
    // The refusals have different grounds: one's own name, a name that is no friend, and, for Ann,
    // a day's allowance that is used up. A return of 0 means the request was turned down.
    EXPECT_EQ(0, m_Friends.ReqReceiveFatigue("Me"));
    EXPECT_EQ(0, m_Friends.ReqReceiveFatigue("Nobody"));
    // Without a VIP table the day's gifts count as collected and no place can be bought.
    EXPECT_TRUE(m_Friends.IsRecReachTop());
    EXPECT_EQ(0, m_Friends.ReqReceiveFatigue("Ann"));
    EXPECT_EQ(0, m_Friends.ReqBuyFriendLimit());
    EXPECT_EQ("", TakeLog()) << "four notices whose texts this fixture's tables lack (no empty notice)";
    // Without a local player the same questions must still be answered, and with the same
    // refusals.
    m_Player.reset();
    EXPECT_TRUE(m_Friends.IsRecReachTop());
    EXPECT_EQ(0, m_Friends.ReqBuyFriendLimit());
}

}  // namespace

namespace {

// The local player's character (template 1) with the friend-limit table (level 1: 50, level 2:
// 60), the VIP table (VIP 1 may buy 10 places, VIP 2 20) and the player settings (a place costs
// 30, five may be bought).
class FriendLimitTest : public FriendMgrTest {
protected:
    void SetUp() override
    {
        FriendMgrTest::SetUp();
        if (HasFatalFailure())
            return;
        // The config manager has to be in place globally before tables are registered and loaded,
        // and the character pool and template use come only after LoadAll.
        m_Cfgs = SCreateLogicCfgMgr();
        ASSERT_NE(m_Cfgs, nullptr);
        SSetLogicCfgMgr(m_Cfgs);
        Table("NpcTemplate", m_Npcs, npctest::TemplateText(npctest::DefaultTemplates()));
        Table("frdlimitcfg", SGetFrdLimitCreator(), znvtest::TableText(SGetFrdLimitCreator(), {{"1", "50"}, {"2", "60"}}));
        // A VIP row has nine columns. The first holds one less than the VIP level, so 0 is the row
        // of VIP 1 and 1 that of VIP 2; the last holds the places that may be bought.
        std::vector<std::string> vip1(9, "0"), vip2(9, "0");
        vip1[8] = "10";
        vip2[0] = "1";
        vip2[8] = "20";
        Table("vipcfg", m_Vip, znvtest::TableText(m_Vip, {vip1, vip2}));
        const std::string ini = m_Dir / "playercfg.ini";
        znvtest::WriteFile(ini, "[PlayerCommonVar]\r\nplayer_friend_limit_price=30\r\nplayer_buy_friend_limit_cnt=5\r\n");
        m_PlayerCfg.SetFilePath(ini.c_str());
        ASSERT_TRUE(m_Cfgs->RegisterCfg("PlayerCfg", &m_PlayerCfg, 0));
        ASSERT_TRUE(m_Cfgs->LoadAll());
        ASSERT_TRUE(SCreateNpcPool());
        uint32_t id = 0;
        // Takes a slot together with its id, and the character has to be initialised with both.
        m_Index = SNpcSet::AllocNpcSlot(true, &id);
        m_Npc = SGetNpcSlot(m_Index);
        ASSERT_NE(m_Npc, nullptr);
        ASSERT_EQ(1, m_Npc->InitWithTemplate(m_Index, static_cast<int32_t>(id), 1, 1, -1, 1, 0));
        // Links the two in both directions: the character knows its player, and the player finds
        // the character whose level and VIP decide the limits.
        m_Npc->SetPlayerIndex(0);
        (*m_Player)->SetNpcIndex(m_Index);
    }
    void TearDown() override
    {
        // The pointer is null when SetUp stopped early. A live character is shut down first, then
        // its slot is given back, and only after that may the pool go.
        if (m_Npc && m_Npc->IsValid()) {
            m_Npc->Uninit();
            SNpcSet::FreeNpcSlot(true, m_Index);
        }
        SDestroyNpcPool();
        // Clears the global pointer before the manager is released, so that it does not point to a
        // released object.
        SSetLogicCfgMgr(nullptr);
        if (m_Cfgs)
            m_Cfgs->Release();
        // The friend-limit creator is the program's own: later tests of the process load it too.
        SGetFrdLimitCreator().SetFilePath(m_FrdLimitPath.c_str());
        FriendMgrTest::TearDown();
    }
    void Table(const char* name, STabConfigCreator& creator, const std::string& text)
    {
        const std::string path = m_Dir / (std::string(name) + ".txt");
        znvtest::WriteFile(path, text);
        // The path must be set before LoadAll, which reads the file through this creator.
        creator.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Cfgs->RegisterCfg(name, &creator, 0));
    }

    znvtest::TempDir m_Dir;
    ILogicCfgMgr* m_Cfgs = nullptr;
    // The config manager is handed the addresses of these creators, so they have to outlive it;
    // TearDown releases it before the members are destroyed.
    SNpcTemplateSetCreator m_Npcs;
    SVIPCfgCreator m_Vip;
    SPlayerCfgCreator m_PlayerCfg;
    // Read while the fixture is being constructed, before SetUp points the shared creator at the
    // temporary file, so it holds the path to return to.
    const std::string m_FrdLimitPath = SGetFrdLimitCreator().GetPath();
    int32_t m_Index = -1;
    SNpc* m_Npc = nullptr;
};

}  // namespace

TEST_F(FriendLimitTest, TopLimitAndPricesFollowTheTables)
{
    // The top limit is the level's row plus the places the VIP level may buy: level 2 with VIP 2
    // gives 60 + 20 = 80. A missing row adds 0 on its side.
    struct Case { int32_t level, vip, top; } cases[] = {
        {1, 0, 50},  // no VIP row: nothing bought
        {1, 1, 60},
        {2, 2, 80},
        {3, 2, 20},  // no friend-limit row: only the places one may buy
    };
    for (const Case& c : cases) {
        // Level and VIP change on the live character between calls, so the limit has to be worked
        // out anew at each call.
        m_Npc->SetLevel(c.level);
        m_Npc->SetVip(c.vip);
        EXPECT_EQ(c.top, m_Friends.GetRealTopFriendLimit()) << c.level << "," << c.vip;
    }
    EXPECT_EQ(30, SClientFriendMgr::GetLimitPrice());
    EXPECT_EQ(30, SClientFriendMgr::GetBuyLimitPrice());
    EXPECT_EQ(5, SClientFriendMgr::GetBuyLimitCnt());
}

// Scripts add any number to the bought places: the limit and the player's real limit (the table's
// 50 at level 1 plus the places) stop at the ends of the signed 32-bit range instead of wrapping.
TEST_F(FriendLimitTest, AddedPlacesSaturateAtTheEndsOfTheRange)
{
    // Each of the two sums stops at the ends by itself. 2147483600 + 100 passes the maximum and
    // stays at 2147483647; with nothing added the limit keeps 2147483600, but the table's 50 carry
    // the real limit past the top. The minimum is written as -2147483647 - 1 because 2147483648
    // does not fit the signed type.
    struct Case { const char* name; int32_t start, add, limit, real; } cases[] = {
        {"a few places", 3, 2, 5, 55},
        {"taken away", 3, -5, -2, 48},
        {"past the top", 2147483600, 100, 2147483647, 2147483647},
        {"the table's places past the top", 2147483600, 0, 2147483600, 2147483647},
        {"past the bottom", -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1 + 50},
        {"the largest on the largest", 2147483647, 2147483647, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        // The manager is shared by all cases, so each one first overwrites the limit the previous
        // case left behind.
        m_Friends.SetFriendLimit(c.start);
        m_Friends.AddFriendLimit(c.add);
        EXPECT_EQ(c.limit, m_Friends.GetFriendLimit()) << c.name;
        EXPECT_EQ(c.real, m_Friends.GetRealFriendLimit()) << c.name;
    }
}
