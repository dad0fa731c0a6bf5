// The reward, VIP and crafting-request package on the "Client" state of a world with the item
// module and its tables: the reward tables and their description items, the player's reward
// and VIP parts with their requests and refusals, and the crafting part's requests.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/logic/player_local/player.h"
#include "client/logic/social/reward_mgr.h"
#include "client/logic/social/social_cfg.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/client/logic/social/social_econ_kit.h"
#include "tests/support/local_player.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/named_call_recorder.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"

// Checks the script side of rewards, VIP gifts, crafting and the small player parts by two
// outputs: what a chunk returns and what it causes. Requests pass through the communication object
// into a recording connection and are read back by TakeCalls, while events raised towards scripts
// are read with TakeLog. SetUp joins the item tables, the core, the connection and a local player,
// then stores the player's parts in Lua globals for the tests. Tests change the player from C++
// between batches, so the order of batches and reads matters: an empty text proves that the calls
// before it were refused.
int tolua_client_all_open(lua_State* L);

using namespace itemtest;

namespace {

class EconBindingsTest : public ItemFixture {
protected:
    // The tests tell the two items apart by name; the table cells below pick them by their second
    // number, 1 for potion and 2 for elixir.
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        return {{T_MEDICINE, {Named("potion").Set(ITEMT_STACK, 20), Named("elixir").Set(ITEMT_STACK, 99)}}};
    }
    void WriteTables() override
    {
        // Day 1 gives a potion in its first and last columns; VIP level 1 (open to VIP 0) gives
        // an elixir, level 2 needs VIP 2; target 1 has no task, target 2 task 9.
        WriteTable(SLoginRewardCfgCreator(), {{"1", "1,1,0,0", "", "", "", "1,1,0,0"}});
        // The second column is the score line: level 2 answers 300, and level 0, which has no row,
        // answers 0.
        WriteTable(SVIPCfgCreator(), {{"0", "100", "1,2,0,0", ""}, {"2", "300", "", ""}});
        // After the id come name, icon, task id, condition and description, so the getters for
        // target 2 must answer Second, icon2, 9, cond2 and desc2.
        WriteTable(STargetRewardCfgCreator(), {{"1", "First", "icon1", "0", "cond1", "desc1"},
                                               {"2", "Second", "icon2", "9", "cond2", "desc2"}});
    }
    void SetUp() override
    {
        ItemFixture::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so it has to be
        // checked here before m_Env is used.
        ASSERT_FALSE(HasFatalFailure());
        // The state is borrowed from m_Env, so this fixture does not close it.
        m_L = m_Env->GetLuaState();
        ASSERT_TRUE(m_Env->DoString(socialtest::EventScript()));
        // The crafting answers go to OnItemEvent, recorded as "Item.Name(args)".
        ASSERT_TRUE(m_Env->DoString("OnItemEvent = setmetatable({}, {__index = function(_, k) return function(...)\n"
                                    "  LOG[#LOG + 1] = 'Item.' .. k .. '(' .. table.concat({...}, ',') .. ')' end end})"));
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        // The core is installed before the communication object is fetched below, and TearDown
        // removes it again after the player is gone.
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        m_Comm = SGetClientCommunication();
        ASSERT_NE(m_Comm, nullptr);
        m_Comm->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        ASSERT_TRUE(m_Rewards.Init());
        // These globals refer to parts of the player held by m_Player, so they can be set only
        // once it exists and must not be used after it is reset.
        ASSERT_EQ(0, luaL_dostring(m_L, "P = SGetLocalPlayer() REWARD = P:GetReward() IB = P:GetIBProvider()"
                                        " CRAFT = P:GetCompound()"));
        // Drops whatever the setup itself logged, so that a test compares just its own events.
        TakeLog();
    }
    // Undoes SetUp from the outside in: login, connection, player, core, then the base fixture.
    // m_Comm is tested because SetUp may have stopped before fetching it.
    void TearDown() override
    {
        m_Login.reset();
        if (m_Comm) {
            m_Comm->ClearRequests();
            m_Comm->SetConnection(nullptr);
        }
        m_Player.reset();
        SSetClientCore(nullptr);
        ItemFixture::TearDown();
    }
    // Turns the recorded requests into text, such as "ReqTgtRwd(i:2)", with a space between calls.
    // Reading also uses them up: the VIP test reads two requests and then finds an empty text.
    std::string TakeCalls()
    {
        znvtest::NamedCallRecorder rec(m_Conn, {"ReqTgtRwd", "ReqLoginRwd", "ReqVipGift", "VCardRcvT", "ReqFreeTrans",
                                                "NtfOpShop", "ReqCompCancel", "ReqBindItem", "ReqCompES", "RespInvite",
                                                "SetShtct", "ClrShtct", "BuyFatigue"});
        return rec.TakeText();
    }

    lua_State* m_L = nullptr;
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientCommunication* m_Comm = nullptr;
    RecordingConnection m_Conn;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    SRewardMgr m_Rewards;
};

TEST_F(EconBindingsTest, RewardTablesAndTheirItems)
{
    // Days count from 1 and columns from 0, so (1, 0) and (1, 4) are the two filled cells. Column
    // 5 and day 2 lie outside the table and (1, 1) is an empty cell, yet all three answer nil. A
    // missing target gives an empty name and task id -1, hence the text ",-1".
    znvtest::LuaCheckCases(
        m_L, {
                 {"module type", "return tolua.type(RewardMgr)", "SRewardMgr", nullptr},
                 {"items per day", "return RewardMgr:GetLoginRewardItemMaxNum()", "5", nullptr},
                 {"first and last column", "return RewardMgr:GetLoginRewardItem(1, 0):GetName(),"
                                           " RewardMgr:GetLoginRewardItem(1, 4):GetName()",
                  "potion,potion", nullptr},
                 {"outside the table", "return RewardMgr:GetLoginRewardItem(1, 5), RewardMgr:GetLoginRewardItem(2, 0),"
                                       " RewardMgr:GetLoginRewardItem(1, 1)",
                  "nil,nil,nil", nullptr},
                 {"end of month is a truth number", "local e = RewardMgr:ChkEndofMonth() return e == 0 or e == 1",
                  "true", nullptr},
                 {"targets", "return RewardMgr:GetTargetRewardTotalNum(), RewardMgr:GetTargetRewardTaskId(2),"
                             " RewardMgr:GetTargetRewardName(2), RewardMgr:GetTargetRewardIcon(2),"
                             " RewardMgr:GetTargetRewardDesc(2), RewardMgr:GetTargetRewardCondition(2)",
                  "2,9,Second,icon2,desc2,cond2", nullptr},
                 {"no such target", "return RewardMgr:GetTargetRewardName(3), RewardMgr:GetTargetRewardTaskId(0)", ",-1",
                  nullptr},
                 {"nil module", "return SRewardMgr.GetTargetRewardTotalNum(nil)", nullptr,
                  "invalid 'self' in function 'GetTargetRewardTotalNum'"},
                 {"text for a day", "return RewardMgr:GetLoginRewardItem('a', 0)", nullptr,
                  "error in function 'GetLoginRewardItem'."},
             });
}

TEST_F(EconBindingsTest, RewardPartAnswersAndRequests)
{
    (*m_Player)->GetTask().ChgTaskVal(3, 12);
    // The sign-in count comes from task value 3, set to 12 just above. Task value 7 is still 0
    // here, which keeps the login reward closed.
    znvtest::LuaCheckCases(
        m_L, {
                 {"sign-ins", "return REWARD:GetSignupTimes()", "12", nullptr},
                 {"target without a task", "return REWARD:ChkHasRcvedTargetReward(1)", "0", nullptr},
                 {"target not yet done", "return REWARD:ChkHasRcvedTargetReward(2)", "0", nullptr},
                 {"login reward not open", "REWARD:ReqLoginReward()", "", nullptr},
                 {"nil part", "return SPlayerReward.GetSignupTimes(nil)", nullptr,
                  "invalid 'self' in function 'GetSignupTimes'"},
                 {"text for a target", "REWARD:ReqRcvTargetReward('x')", nullptr,
                  "error in function 'ReqRcvTargetReward'."},
             });
    EXPECT_EQ("", TakeCalls()) << "task value 7 is 0";
    (*m_Player)->GetTask().ChgTaskVal(7, 1);
    // With task value 7 at 1 the same login call that was dropped before now goes out.
    ASSERT_EQ(0, luaL_dostring(m_L, "REWARD:ReqLoginReward() REWARD:ReqRcvTargetReward(2)"));
    EXPECT_EQ("ReqLoginRwd() ReqTgtRwd(i:2)", TakeCalls());

    // A part whose owner is gone answers 0 and sends nothing.
    (*m_Player)->GetReward().Init(-1);
    // Task value 3 still holds 12, so the 0 for the sign-ins comes from the missing owner and not
    // from an empty count.
    znvtest::LuaCheckCases(m_L, {{"no owner", "REWARD:ReqLoginReward() REWARD:ReqRcvTargetReward(2)"
                                              " return REWARD:GetSignupTimes()",
                                  "0", nullptr}});
    EXPECT_EQ("", TakeCalls());
}

TEST_F(EconBindingsTest, VipPartAnswersAndRequests)
{
    // Gift state 1 means the gift can be taken. State 0 covers both level 2, which the player has
    // not reached, and level 9, which has no row.
    znvtest::LuaCheckCases(
        m_L, {
                 {"gift item", "return IB:GetVipGift(1, 0):GetName()", "elixir", nullptr},
                 {"no gift", "return IB:GetVipGift(1, 1), IB:GetVipGift(1, 2), IB:GetVipGift(9, 0)", "nil,nil,nil",
                  nullptr},
                 {"states", "return IB:GetVipGiftState(1), IB:GetVipGiftState(2), IB:GetVipGiftState(9)", "1,0,0",
                  nullptr},
                 {"score lines", "return IB:GetVipScoreLine(2), IB:GetVipScoreLine(0)", "300,0", nullptr},
                 {"first gift", "return IB:HasFirstIBGift()", "0", nullptr},
                 {"league transfer", "return IB:CanFreetransLeague(6)", "0", nullptr},
                 {"recharge takes anything", "IB:Recharge() IB:Recharge(1, 'a', nil, {})", "", nullptr},
                 {"level 2 not reached", "IB:ReqVipGift(2)", "", nullptr},
                 {"nil part", "return SPlayerIBProvider.GetVipGiftState(nil, 1)", nullptr,
                  "invalid 'self' in function 'GetVipGiftState'"},
                 {"text for a level", "return IB:GetVipGiftState('x')", nullptr, "error in function 'GetVipGiftState'."},
             });
    // Covers the request for level 2 as well as both Recharge calls: none of them sends anything.
    EXPECT_EQ("", TakeCalls());
    (*m_Player)->SetAttr(PLAYER_ATTR_FLAGS, 16);
    (*m_Player)->SetAttr(PLAYER_ATTR_NEWROLE, 2);
    // Level 1 is in state 1, so its request is sent; IBTrans passes its four numbers on in the
    // order given.
    ASSERT_EQ(0, luaL_dostring(m_L, "IB:ReqVipGift(1) IB:IBTrans(1, 2, 3, 4)"));
    EXPECT_EQ("ReqVipGift(i:1) ReqFreeTrans(i:1,i:2,i:3,i:4)", TakeCalls());
    (*m_Player)->SetAttr(PLAYER_ATTR_VIP_GIFT, 1);
    // With the gift attribute at 1, level 1 moves from state 1 to 2 and a repeated request is
    // dropped. The two flags, 0 in the first batch, are 1 after the attributes set earlier.
    znvtest::LuaCheckCases(m_L, {{"received", "IB:ReqVipGift(1) return IB:GetVipGiftState(1)", "2", nullptr},
                                 {"flags", "return IB:HasFirstIBGift(), IB:CanFreetransLeague(6)", "1,1", nullptr},
                                 {"task without a card row", "IB:ReqDirectRcv(4000)", "", nullptr}});
    EXPECT_EQ("", TakeCalls());
}

TEST_F(EconBindingsTest, CraftingRequests)
{
    // The overload of ReqCompound is picked by its arguments: two numbers name a shop entry, nine
    // describe the items, and three fit neither and raise an error. An empty shop name explains
    // the leading comma in ",0,0".
    znvtest::LuaCheckCases(
        m_L, {
                 {"no shop", "return CRAFT:GetCurShopName(), CRAFT:GetCost(0), CRAFT:ChkRulePass(0)", ",0,0", nullptr},
                 {"kind 3 is not notified", "CRAFT:NotifyOpenShop(3)", "", nullptr},
                 {"by items without a shop", "return CRAFT:ReqPreCompound(1, 2, 3, 4, 5, 6, 7)", "1", nullptr},
                 // An entry outside the (absent) shop does nothing; by items no rule passes.
                 {"overloads", "CRAFT:ReqCompound(0, 1) CRAFT:ReqCompound(1, 2, 3, 4, 5, 6, 7, 8, 9)"
                               " CRAFT:ReqGetCost(1, 2, 3, 4, 5, 6, 7, 0, 0)",
                  "", nullptr},
                 {"neither overload", "CRAFT:ReqCompound(1, 2, 3)", nullptr, "error in function 'ReqCompound'."},
                 {"nil part", "CRAFT.ReqCancel(nil)", nullptr, "invalid 'self' in function 'ReqCancel'"},
             });
    // The refusals by items reach the script as events and not the server as requests. Taking the
    // log empties it, so the next TakeLog shows just the later calls.
    EXPECT_EQ("Item.CompoundResult(1) Item.CmpGetCostResult(0,0)", TakeLog());
    EXPECT_EQ("", TakeCalls());
    // Kind 2 is notified where kind 3 was not. ReqBindItem sends nothing and reports its refusal
    // through the event log instead.
    ASSERT_EQ(0, luaL_dostring(m_L, "CRAFT:NotifyOpenShop(2) CRAFT:ReqCancel() CRAFT:ReqBindItem(1, 2, 3, 4, 5, 6, 7, 8)"));
    EXPECT_EQ("NtfOpShop(u:2) ReqCompCancel(nil)", TakeCalls()) << "no item of the eight is unbound in the list";
    EXPECT_EQ("Item.CompoundResult(1)", TakeLog());
}

}  // namespace

// The player's small parts as scripts reach them: answers without level tables, the 64-bit
// experience as a number, the shortcut bar's edges and the requests they send.
TEST_F(EconBindingsTest, PlayerPartsCallTheirBoundMethods)
{
    // The globals are set once and shared by the rows below, which build on each other: the
    // cleared shortcut is the one stored two rows earlier.
    ASSERT_EQ(0, luaL_dostring(m_L, "EXP = P:GetExpMan() FAT = P:GetFatigue() SC = P:GetShortCut()"
                                    " GOD = P:GetGodViewer() INV = P:GetComInviter() BAT = P:GetBattleMan()"));
    // The last shortcut id is stored as 4000000000 but read back as a signed 32-bit number:
    // 4000000000 - 4294967296 = -294967296. There are 56 slots, 0 to 55, with id indexes 0 to 3,
    // so slots 56 and -1 and index 4 answer 0. Experience goes through a Lua number and loses its
    // fraction towards zero, -7.9 becoming -7.
    znvtest::LuaCheckCases(m_L, {
        {"types", "return tolua.type(EXP), tolua.type(FAT), tolua.type(SC), tolua.type(GOD), tolua.type(INV),"
                  " tolua.type(BAT)",
         "SPlayerExp,SPlayerFatigue,SPlayerShortCut,SPlayerGodViewer,SPlayerComInvite,SPlayerBattleMan", nullptr},
        {"no level rows", "return EXP:GetLvMaxExp(), EXP:GetSelLvMaxExp(3), EXP:IsLvAvailable(), EXP:CanLevelUp()",
         "0,0,0,0", nullptr},
        {"history", "return EXP:GetHistroy(), EXP:GetHistryRank(), EXP:GetMaxHistryRank(), EXP:GetHistroyUpLimit(),"
                    " EXP:CanHistroyRankup()",
         "0,1,0,0,0", nullptr},
        {"experience beyond 32 bits", "EXP:SetExp(2^40 + 3) return EXP:GetExp() == 2^40 + 3, P:GetExp() == 2^40 + 3",
         "true,true", nullptr},
        {"experience cut to whole", "EXP:SetExp(-7.9) return EXP:GetExp()", "-7", nullptr},
        {"fatigue", "FAT:SetFatigue(-5) FAT:ModDeltaLimit(4) FAT:SetBuyedTimes(2)"
                    " return FAT:GetTotal(), FAT:GetBuyedTimes(), FAT:GetCurGiveLimit() == FAT:GetBuyLimit()",
         "0,2,true", nullptr},
        {"shortcut stored", "SC:SetShortCut(3, 2, 10, 20, 30, 4000000000)"
                            " return SC:GetShortcutCnt(), SC:GetShortcutType(3), SC:GetShortcutId(3, 0),"
                            " SC:GetShortcutId(3, 3)",
         "56,2,10,-294967296", nullptr},
        {"shortcut edges", "SC:SetShortCut(56, 1, 1, 1, 1, 1) SC:ClearShortcut(-1)"
                           " return SC:GetShortcutType(56), SC:GetShortcutId(0, 4), SC:GetShortcutId(-1, 0)",
         "0,0,0", nullptr},
        {"shortcut cleared", "SC:ClearShortcut(3) return SC:GetShortcutType(3)", "0", nullptr},
        {"god viewer without a character", "GOD:Focus(1001) GOD:StopView()", "", nullptr},
        {"invitation answered", "INV:ReqRespons(1, 1001, 1)", "", nullptr},
        {"nil self", "SPlayerComInvite.ReqRespons(nil, 1, 2, 3)", nullptr, "invalid 'self' in function 'ReqRespons'"},
        {"another part as self", "SPlayerComInvite.ReqRespons(EXP, 1, 2, 3)", nullptr, "error in function 'ReqRespons'."},
        {"text for a slot", "SC:GetShortcutType('x')", nullptr, "error in function 'GetShortcutType'."},
    });
    // The request carries the last id unsigned, unlike the getter. Storing to slot 56 and clearing
    // slot -1 leave no trace here, so both were refused before sending.
    EXPECT_EQ("SetShtct(i:3,u:2,u:10,u:20,u:30,u:4000000000) ClrShtct(i:3) RespInvite(u:1,u:1001,u:1)",
              TakeCalls());
    // Reads the value from C++ to show that the script changed the player's own part; -7 is what
    // the last SetExp left.
    EXPECT_EQ(static_cast<int64_t>(-7), (**m_Player).GetExpMan().GetExp());
}

