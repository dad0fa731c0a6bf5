// The social package on the "Client" state of a world with the chat, contact, friend, ranking,
// mall, game-master and mail modules: sending and refusing chat lines, the image table and the
// contact list, friend records and the assistant table, ranking records, the mall and the league
// configuration, game-master questions, the mailbox and the open mail, the configuration helpers
// in both environments, compound values and the script callback.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/time_trigger.h"
#include "bindings/client/client_bindings.h"
#include "client/core/client_core.h"
#include "client/logic/player/compound_var.h"
#include "client/logic/social/chat_mgr.h"
#include "client/logic/social/friend_mgr.h"
#include "client/logic/social/game_master_mgr.h"
#include "client/logic/social/ib_shop.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/mail_mgr.h"
#include "client/logic/social/ranking_mgr.h"
#include "client/logic/social/social_cfg.h"
#include "client/logic/social/society_utility_mgr.h"
#include "system/time.h"
#include "tests/client/logic/social/social_econ_kit.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/named_call_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/table_text.h"

// Drives the social modules through their Lua names and checks both what the script gets back and
// what reaches the connection or the log. The fixture hangs its own module objects into the world,
// initialises them and opens the client bindings on the environment's state. Tests then bring in
// C++ records by SetGlobal, tables by LoadTable and server messages by ProcessSvrMsg, and read
// outgoing traffic with TakeSent or TakeCalls. Both takes empty what they return, so earlier
// traffic has to be taken before a test checks that nothing was sent.
int tolua_client_all_open(lua_State* L);
int tolua_client_cfg_open(lua_State* L);

namespace {

// Owns the modules and the loaded tables for one test; the world gets pointers to the modules.
class SocialBindingsTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        socialtest::SocialFixture::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so without this test the code
        // below would go on with an environment that may not be set up.
        if (HasFatalFailure())
            return;
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        m_World.m_pClientChatMgr = &m_Chat;
        m_World.m_pClientSocietyUtiliyMgr = &m_Partners;
        m_World.m_pClientFriendMgr = &m_Friends;
        m_World.m_pClientRankingMgr = &m_Rank;
        m_World.m_pClientIBShop = &m_Shop;
        m_World.m_pClientGameMasterMgr = &m_GM;
        m_World.m_pClientMailMgr = &m_Mail;
        for (IClientLogicModule* m : std::initializer_list<IClientLogicModule*>{&m_Chat, &m_Partners, &m_Friends, &m_Rank,
                                                                               &m_Shop, &m_GM, &m_Mail})
            ASSERT_TRUE(m->Init());
        TakeLog();
    }
    void TearDown() override
    {
        for (ILogicCfg* cfg : m_Tables)
            cfg->Release();
        socialtest::SocialFixture::TearDown();
    }
    // The state receives the bare pointer and no ownership, so the object must outlive every
    // script that uses the name. The type name has to fit the class the pointer really points to,
    // as a void* carries no type of its own.
    void SetGlobal(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(m_L, object, type);
        lua_setglobal(m_L, name);
    }
    // A table of the creator's columns read from a written file, released at the end.
    template <class T>
    T* LoadTable(STabConfigCreator& creator, const std::vector<std::vector<std::string>>& rows)
    {
        const std::string path = m_Dir / ("table" + std::to_string(m_Tables.size()) + ".txt");
        znvtest::WriteFile(path, znvtest::TableText(creator, rows, znvtest::TableBlank::Zero, "1"));
        // The creator may be a shared one, as with SGetChatImageSetCreator, so its path is swapped
        // for this one creation and put back even when CreateCfg fails. The new table has to take
        // the path at creation, since Preload and Load run after the old one is back.
        const std::string old = creator.GetPath();
        creator.SetFilePath(path.c_str());
        ILogicCfg* cfg = creator.CreateCfg();
        creator.SetFilePath(old.c_str());
        if (!cfg)
            return nullptr;
        // Listed before loading, so that TearDown releases the table even when Load fails or the
        // cast to T gives null.
        m_Tables.push_back(cfg);
        cfg->Preload();
        return cfg->Load(nullptr) ? dynamic_cast<T*>(cfg) : nullptr;
    }
    std::vector<znvtest::NamedCall> TakeCalls()
    {
        znvtest::NamedCallRecorder rec(m_Conn, {"IBSpSrch", "ReqCmtQue", "ReqAssess", "ReqGetQue", "ReqRkLs"});
        return rec.Take();
    }

    znvtest::TempDir m_Dir;
    lua_State* m_L = nullptr;
    SClientChatMgr m_Chat;
    SClientSocietyUtiliyMgr m_Partners;
    SClientFriendMgr m_Friends;
    SClientRankingMgr m_Rank;
    SClientIBShop m_Shop;
    SClientGameMasterMgr m_GM;
    SClientMailMgr m_Mail;
    std::vector<ILogicCfg*> m_Tables;
};

TEST_F(SocialBindingsTest, ChatLinesImagesAndRecentContacts)
{
    // A 255-byte line goes out as [15][0][channel][text][0]; the 256th byte is refused with its notice.
    ASSERT_EQ(0, luaL_dostring(m_L, "R = ChatMgr:ReqChatInRoom(2, string.rep('a', 255))"));
    // The script leaves its answer in a global, which is read and popped again so that the stack
    // stays level.
    lua_getglobal(m_L, "R");
    EXPECT_EQ(1, lua_tonumber(m_L, -1));
    lua_pop(m_L, 1);
    ASSERT_EQ(1u, m_Conn.m_Sent.size());
    const std::vector<uint8_t> sent = m_Conn.m_Sent.back();
    // Channel 2 takes four bytes, low byte first. The first letter is part of the pattern, and the
    // search passes over whatever the connection puts in front.
    const std::vector<uint8_t> head{15, 0, 2, 0, 0, 0, 'a'};
    const auto at = std::search(sent.begin(), sent.end(), head.begin(), head.end());
    ASSERT_NE(at, sent.end());
    // Six bytes of head, 255 of text and the closing zero make 262 from the match to the end.
    EXPECT_EQ(size_t(sent.end() - at), 255u + 7u);
    EXPECT_EQ(0, sent.back());
    // Clears the accepted line, so the later checks for no notice and no traffic see only the rows
    // below.
    TakeSent();
    TakeLog();

    STabConfigCreator& images = SGetChatImageSetCreator();
    SChatImageSet* set = LoadTable<SChatImageSet>(images, {{"1", "smile"}, {"2", "wink"}});
    ASSERT_NE(set, nullptr);
    SetGlobal("IMAGES", set, "SChatImageSet");
    // Values come back joined by commas, so a lone comma is two empty texts. Two rows give the
    // image numbers 1 and 2: the count itself is a valid number, while GetImage answers 0 and 3
    // with an empty text. Loading the table by hand does not register it, hence nil from
    // SGetChatImageSet. TimeToString(0) does not read 0 as the start of 1970.
    znvtest::LuaCheckCases(
        m_L, {
                 {"256 bytes refused", "return ChatMgr:ReqChatInRoom(2, string.rep('a', 256))", "0", nullptr},
                 {"image numbers", "return IMAGES:IsValidImage(0), IMAGES:IsValidImage(IMAGES:GetImageNum()),"
                                   " IMAGES:IsValidImage(IMAGES:GetImageNum() + 1), IMAGES:IsValidImage(-1)",
                  "0,1,0,0", nullptr},
                 {"images", "return IMAGES:GetImage(0), IMAGES:GetImage(2), IMAGES:GetImage(3)", ",wink,", nullptr},
                 {"no registry", "return SGetChatImageSet()", "nil", nullptr},
                 {"empty list", "return SocietyUtility:BeginItrRecentTouch(), SocietyUtility:NextRecentTouch()",
                  "nil,nil", nullptr},
                 {"time text", "return #ChatMgr:TimeToString(0) == 19, ChatMgr:TimeToString(0):sub(1, 4) ~= '1970'",
                  "true,true", nullptr},
                 {"link without a name", "return ChatMgr:GetPlayerLinkStr(nil, 1), ChatMgr:GetPlayerLinkStr('', 1)", ",",
                  nullptr},
                 {"interrupt", "return ChatMgr:ReqIterpt('x')", "", nullptr},
                 {"bad channel", "ChatMgr:ReqChatInRoom('a')", nullptr, "error in function 'ReqChatInRoom'."},
                 {"self nil", "SClientChatMgr.ReqChatBySpeaker(nil, 'x')", nullptr,
                  "invalid 'self' in function 'ReqChatBySpeaker'"},
             });
    EXPECT_EQ(TakeLog().find("Player.RuntimeMessage("), std::string::npos)
        << "the refusal's notice, whose text these tables lack: no empty notice";
    EXPECT_TRUE(TakeSent().empty());

    // The same notice under both names.
    ASSERT_EQ(0, luaL_dostring(m_L, "ChatMgr:SysMessage('x')"));
    const std::string one = TakeLog();
    ASSERT_EQ(0, luaL_dostring(m_L, "ChatMgr:SysMsgToAll('x', 5, 6)"));
    EXPECT_EQ(one, TakeLog());
    EXPECT_EQ("Player.RuntimeMessage(x,2000,0)", one);

    // Twenty contacts; a new name drops the oldest, a listed one moves to the front.
    ASSERT_EQ(0, luaL_dostring(m_L, "for i = 1, 20 do SocietyUtility:Touch('p' .. i) end\n"
                                    "function CONTACTS() local t, n = {}, SocietyUtility:BeginItrRecentTouch()\n"
                                    "  while n do t[#t + 1] = n n = SocietyUtility:NextRecentTouch() end\n"
                                    "  return #t .. ' ' .. t[1] .. ' ' .. t[#t] end"));
    // The rows build on one another. p1 to p20 leave p20 in front and p1 last; new pushes out p1,
    // p5 moves up without a loss, and GetLv on the unknown ghost enters it and pushes out p2,
    // leaving p3 last. In the walk, Begin gives the first name and 19 steps the rest, after which
    // both further steps give nil.
    znvtest::LuaCheckCases(
        m_L, {
                 {"twenty", "return CONTACTS()", "20 p20 p1", nullptr},
                 {"new drops the oldest", "SocietyUtility:Touch('new') return CONTACTS()", "20 new p2", nullptr},
                 {"listed moves", "SocietyUtility:Touch('p5') return CONTACTS()", "20 p5 p2", nullptr},
                 {"unknown feel adds nothing", "return SocietyUtility:GetFeel('ghost'), CONTACTS()", ",20 p5 p2", nullptr},
                 {"level adds", "return SocietyUtility:GetLv('ghost'), CONTACTS()", "0,20 ghost p3", nullptr},
                 {"report", "SocietyUtility:RpNotify('ghost', 'sunny', 30, 2, 4, 1)"
                            " return SocietyUtility:GetFeel('ghost'), SocietyUtility:GetLv('ghost'),"
                            " SocietyUtility:GetProf('ghost'), SocietyUtility:GetOnlineState('ghost')",
                  "sunny,30,4,1", nullptr},
                 {"fixed answers", "SocietyUtility:SetFeel('x') return SocietyUtility:SelfFeel()", "", nullptr},
                 {"past the end twice", "SocietyUtility:BeginItrRecentTouch()"
                                        " for i = 1, 19 do SocietyUtility:NextRecentTouch() end"
                                        " return SocietyUtility:NextRecentTouch(), SocietyUtility:NextRecentTouch()",
                  "nil,nil", nullptr},
                 {"base type", "return tolua.type(SocietyUtility)", "SClientSocietyUtiliyMgr", nullptr},
             });
}

TEST_F(SocialBindingsTest, FriendRecordsAndTheAssistantTable)
{
    SFriendRtInfo a, b;
    // Each byte differs from its neighbours, so a copy that stops early or lands at a wrong offset
    // shows up in the comparison below.
    for (size_t i = 0; i < sizeof a.FriendListUUID.m_Bytes; ++i)
        a.FriendListUUID.m_Bytes[i] = static_cast<uint8_t>(i + 1);
    SetGlobal("A", &a, "SFriendRtInfo");
    SetGlobal("B", &b, "SFriendRtInfo");
    SAssistantCfgCreator creator;
    SAssistantCfg* cfg = LoadTable<SAssistantCfg>(creator, {{"3", "mail", "2", "icon", "desc", "OnMail", "30"}});
    ASSERT_NE(cfg, nullptr);
    SetGlobal("ASSIST", cfg, "SAssistantCfg");
    // Narrow fields keep the low bits, so 300 gives 44 and -1 gives 65535, but Online is clamped
    // as an unsigned value and turns -2 into 0. Reading FriendListUUID twice gives the same
    // userdata, while assigning it copies the bytes into B's own object, which is why the two
    // still compare unequal afterwards. Outside the rows, names are empty and numbers are -1. The
    // wrapper checks arguments even for the routines that do nothing.
    znvtest::LuaCheckCases(
        m_L, {
                 {"low bits", "A.HeadFigure = 300 A.TBowlCnt = 70000 A.GivFatiCnt = -1 return A.HeadFigure, A.TBowlCnt,"
                              " A.GivFatiCnt",
                  "44,4464,65535", nullptr},
                 {"signed", "A.Prof = -2 A.Online = -2 return A.Prof, A.Online", "-2,0", nullptr},
                 {"uuid one value", "local u, v = A.FriendListUUID, A.FriendListUUID return rawequal(u, v), tolua.type(u)",
                  "true,SLUUID", nullptr},
                 {"uuid copy", "B.FriendListUUID = A.FriendListUUID A.FriendListUUID = A.FriendListUUID"
                               " return B.FriendListUUID ~= A.FriendListUUID",
                  "true", nullptr},
                 {"uuid nil", "A.FriendListUUID = nil", nullptr, "invalid type in variable assignment."},
                 {"assistant row", "return ASSIST:GetAssistantTotalNum(), ASSIST:GetAssistantOrder(0),"
                                   " ASSIST:GetAssistantName(0), ASSIST:GetAssistantType(0), ASSIST:GetAssistantIcon(0),"
                                   " ASSIST:GetAssistantDesc(0), ASSIST:GetAssistantCallBack(0)",
                  "1,3,mail,2,icon,desc,OnMail", nullptr},
                 {"cool-down is text", "return type(ASSIST:GetAssistantCD(0)), ASSIST:GetAssistantCD(0)", "string,30",
                  nullptr},
                 {"outside rows", "return ASSIST:GetAssistantName(-1), ASSIST:GetAssistantName(1),"
                                  " ASSIST:GetAssistantOrder(-1), ASSIST:GetAssistantType(1)",
                  ",,-1,-1", nullptr},
                 {"no registry", "return SGetAssistantCfg()", "nil", nullptr},
                 {"prices", "return FrdMgr:GetLimitPrice() == FrdMgr:GetBuyLimitPrice()", "true", nullptr},
                 {"empty routines", "FrdMgr:ReqCrtGrp('g') FrdMgr:ReqDelGrp(1) FrdMgr:ReqRenGrp(1, 'g')"
                                    " FrdMgr:ReqAddStarFrd('x') FrdMgr:ReqSummon('x') FrdMgr:OnReqSummon('x', 1)"
                                    " FrdMgr:ReplyReqSummon(1, 'x', 1) FrdMgr:ReqImtAction('x')"
                                    " FrdMgr:OnReqImtAction('x', 1) FrdMgr:ReplyReqImtAction(1, 'x', 1)"
                                    " FrdMgr:SetPreventUnFamiliar(1) FrdMgr:ReqAddAppendRelation('x', 1)"
                                    " FrdMgr:ReqRmvAppendRelation('x', 1) FrdMgr:ReqRecommendFriends()",
                  "", nullptr},
                 {"not listed", "return FrdMgr:RemoveFriend('nobody'), FrdMgr:GetFrdLevel('nobody'),"
                                " FrdMgr:HaveFrdInGroup('nobody', 1), FrdMgr:HasApplication('nobody'),"
                                " FrdMgr:IsAppendRelation('nobody', 1)",
                  "11,0,0,0,0", nullptr},
                 {"limits", "FrdMgr:SetFriendLimit(10) FrdMgr:AddFriendLimit(5) return FrdMgr:GetFriendLimit()", "15",
                  nullptr},
                 {"empty routine checks", "FrdMgr:ReqDelGrp('x')", nullptr, "error in function 'ReqDelGrp'."},
             });
    EXPECT_EQ(0, std::memcmp(a.FriendListUUID.m_Bytes, b.FriendListUUID.m_Bytes, sizeof a.FriendListUUID.m_Bytes));
    // Byte 32 was filled with 33, which rules out that the memcmp matched two untouched values.
    EXPECT_EQ(33, b.FriendListUUID.m_Bytes[32]);
}

TEST_F(SocialBindingsTest, RankingRecords)
{
    SRkLsRecord rec;
    for (int i = 0; i < SRkLsRecord::COLS; ++i)
        std::snprintf(rec.m_Cols[i], sizeof rec.m_Cols[i], "c%d", i);
    SClientInstRkLsdata inst;
    for (int i = 0; i < SClientInstRkLsdata::MEMBERS; ++i)
        std::snprintf(inst.PlayerInfo[i].Name, sizeof inst.PlayerInfo[i].Name, "m%d", i);
    inst.PlayerInfo[1].IsCaptain = 1;
    SetGlobal("REC", &rec, "SRkLsRecord");
    SetGlobal("INST", &inst, "SClientInstRkLsdata");
    // GetColInfo ends at 6 and GetInfo at 4, and both answer nil outside, whereas the plain array
    // raises an error for index 5. GetInfo and the array give the same userdata for one element.
    // With no list received, requests answer 0, texts are empty and the type is -1.
    znvtest::LuaCheckCases(
        m_L, {
                 {"columns", "return REC:GetColInfo(0), REC:GetColInfo(6), REC:GetColInfo(7), REC:GetColInfo(-1)",
                  "c0,c6,nil,nil", nullptr},
                 {"members", "return INST:GetInfo(4).Name, INST:GetInfo(5), INST:GetInfo(-1)", "m4,nil,nil", nullptr},
                 {"element is a reference", "return rawequal(INST.PlayerInfo[4], INST:GetInfo(4))", "true", nullptr},
                 {"element out of range", "return INST.PlayerInfo[5]", nullptr, "array indexing out of range."},
                 {"element copy", "INST.PlayerInfo[0] = INST.PlayerInfo[1] return INST.PlayerInfo[0].Name,"
                                  " INST.PlayerInfo[0].IsCaptain",
                  "m1,1", nullptr},
                 {"element nil", "INST.PlayerInfo[2] = nil", nullptr, "invalid type in variable assignment."},
                 {"no lists", "return RankMgr:GetRkLsNum(), RankMgr:ReqRkLs(3), RankMgr:ReqRkLs(3, -1),"
                              " RankMgr:HaveCacheRkLsPageData(3, 1, 0), RankMgr:GetRkLsRecord(3, 0), RankMgr:GetRkLsID(0)",
                  "0,0,0,0,nil,0", nullptr},
                 {"no list texts", "return RankMgr:GetRkLsName(3), RankMgr:GetRkLsType(3), RankMgr:GetRkLsLabelDesc(3, 0)",
                  ",-1,", nullptr},
                 {"no first kill", "return RankMgr:GetFirstKillData(1, 2)", "nil", nullptr},
                 {"unused values", "RankMgr:ReqApplyLeague(1, 2) RankMgr:OnNotifyFirstKill(0) RankMgr:OnNotifyInstTime(0)",
                  "", nullptr},
             });
    // Read from the C++ object: the refused nil left entry 2 as it was, and the element copy
    // really wrote entry 0.
    EXPECT_EQ(0u, uint32_t{inst.PlayerInfo[2].IsCaptain});
    EXPECT_STREQ("m1", inst.PlayerInfo[0].Name);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SocialBindingsTest, MallGoodsAndLeagueConfiguration)
{
    SClientIbItemDesc desc;
    desc.Price = 200;
    // Four different numbers, so that a copy in the wrong order is noticed; the third is read back
    // as m_Particular.
    desc.TmltId = SItemTemplateId{1, 2, 3, 4};
    std::strcpy(desc.Name, "cape");
    SetGlobal("DESC", &desc, "SClientIbItemDesc");
    // Created but not loaded, so the league rows see a table without content. It goes into
    // m_Tables by hand, since LoadTable is not used here and TearDown has to release it.
    ILogicCfg* league = SGetLeagueCfgCreator().CreateCfg();
    ASSERT_NE(league, nullptr);
    m_Tables.push_back(league);
    // The cast comes before the conversion to void*: the wrapper reads the address as an
    // SLeagueCfg, which need not be where the ILogicCfg part lies.
    SetGlobal("LEAGUE", dynamic_cast<SLeagueCfg*>(league), "SLeagueCfg");
    // Search refuses 15 as its second value, and a nil text, without raising an error: IsBusy just
    // stays 0. For Search on nil, the argument types are checked before self, so missing numbers
    // bring the general error and all seven bring the self error. An index equal to
    // GetSellItemsCnt() is the first one past the end and gives nil.
    znvtest::LuaCheckCases(
        m_L, {
                 {"amounts", "return IBMgr:GetAmountCount(), IBMgr:GetIBAmountCount(), IBMgr:GetAmount(2),"
                             " IBMgr:GetIBAmount(9)",
                  "4,6,0,0", nullptr},
                 {"try forms", "IBMgr:Try(1) IBMgr:Try(1, 2, 3, 4, 5, 6, 7)", "", nullptr},
                 {"try two", "IBMgr:Try(1, 2)", nullptr, "error in function 'Try'."},
                 {"second value 15", "IBMgr:Search(0, 15, 0, 0, 0, 0, 0) return IBMgr:IsBusy()", "0", nullptr},
                 {"nil text", "IBMgr:Search(0, 1, 0, 0, 0, 0, 0, nil) return IBMgr:IsBusy()", "0", nullptr},
                 {"goods outside", "return IBMgr:GetSellItemByIdx(-1), IBMgr:GetSellItemByIdx(IBMgr:GetSellItemsCnt()),"
                                   " IBMgr:GetFreeByIdx(0), IBMgr:GetCurBoxItemToFriend(0), IBMgr:GetCurBoxItemCnt(),"
                                   " IBMgr:GetTotalBuyCnt()",
                  "nil,nil,nil,nil,0,0", nullptr},
                 {"goods record", "DESC.Cut = 50 return DESC.Cut, DESC.Price, DESC.Name, DESC.SellItem,"
                                  " rawequal(DESC.TmltId, DESC.TmltId)",
                  "50,200,cape,nil,true", nullptr},
                 {"template id copy", "DESC.GroupId = DESC.TmltId", "", nullptr},
                 {"self nil", "SClientIBShop.Search(nil, 1, 1, 1, 1, 1, 1, 1)", nullptr,
                  "invalid 'self' in function 'Search'"},
                 {"self nil, numbers missing", "SClientIBShop.Search(nil, 1, 1)", nullptr, "error in function 'Search'."},
                 {"league slots", "return LEAGUE:GetBeginTimeStamp(3), LEAGUE:IsEnterWarTime(3), LEAGUE:GetWarLastTime()",
                  "0,0,-1", nullptr},
                 {"no league registry", "return SGetLeagueCfg()", "nil", nullptr},
             });
    EXPECT_EQ(3, desc.GroupId.m_Particular);
    EXPECT_TRUE(TakeCalls().empty()) << "nothing searched";

    // The second value 14 passes, next to the refused 15. On the way out the third value 3 becomes
    // 8, -5 is clamped to 0 as an unsigned number, and the two texts are sent empty.
    ASSERT_EQ(0, luaL_dostring(m_L, "IBMgr:Search(1, 14, 3, 4, -5, 6, 7)"));
    const std::vector<znvtest::NamedCall> calls = TakeCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("IBSpSrch!(i:1,i:14,i:8,i:4,u:0,i:6,i:7,s:,s:,u:0)", calls[0].Text());
    ASSERT_EQ(0, luaL_dostring(m_L, "R = IBMgr:IsBusy()"));
    lua_getglobal(m_L, "R");
    EXPECT_EQ(1, lua_tonumber(m_L, -1));
    lua_pop(m_L, 1);
}

TEST_F(SocialBindingsTest, GameMasterQuestions)
{
    // Hands the module a bare list head without question rows: 123 in the first byte and the total
    // as 16 bits at offset 4.
    const auto list = [this](int16_t total) {
        std::vector<uint8_t> m(SClientGameMasterMgr::HEAD, 0);
        m[0] = 123;
        socialtest::Put16(m, 4, static_cast<uint16_t>(total));
        m_GM.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size()));
    };
    // Before a list arrives there is one page, not none. The empty text and the one of 256 bytes
    // are refused, and so are the marks 4 and -1, the first just past the 3 that is accepted
    // below.
    znvtest::LuaCheckCases(
        m_L, {
                 {"before a list", "return GMMgr:GetPageCnt(), GMMgr:GetCurQueNum(), GMMgr:GetQueDesc(0)", "1,0,nil",
                  nullptr},
                 {"refused", "return GMMgr:ReqCmtQue(2, 't'), GMMgr:ReqCmtQue(0, ''), GMMgr:ReqCmtQue(0, string.rep('q', 256)),"
                             " GMMgr:ReqAssess(5, 4), GMMgr:ReqAssess(5, -1)",
                  "0,0,0,0,0", nullptr},
             });
    EXPECT_TRUE(TakeCalls().empty());
    // 255 bytes is the longest text accepted, and it has to arrive whole as the second value of
    // the call.
    ASSERT_EQ(0, luaL_dostring(m_L, "R = GMMgr:ReqCmtQue(0, string.rep('q', 255))"));
    std::vector<znvtest::NamedCall> calls = TakeCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("ReqCmtQue", calls[0].m_Name);
    ASSERT_EQ(2u, calls[0].m_Values.size());
    EXPECT_EQ("s:" + std::string(255, 'q'), calls[0].m_Values[1]);
    ASSERT_EQ(0, luaL_dostring(m_L, "R = GMMgr:ReqAssess(5, 3)"));
    calls = TakeCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("ReqAssess!(u:5,i:3)", calls[0].Text());
    list(0);
    znvtest::LuaCheckCases(m_L, {{"total 0", "return GMMgr:GetPageCnt()", "0", nullptr}});
    list(25);
    znvtest::LuaCheckCases(m_L, {{"total 25", "return GMMgr:GetPageCnt()", "3", nullptr}});
}

// The mailbox as the inbox reads it: the page's lines, the open mail with its text and
// attachment, and the auto-fetch started from a script; nothing outside the page or while no mail
// is open.
TEST_F(SocialBindingsTest, MailboxAndOpenMail)
{
    const auto receive = [this](const std::vector<uint8_t>& m) {
        m_Mail.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size()));
    };
    // Seven bytes of head and one row of 71. The offsets below are written as 7 plus the place in
    // the row; the last field, four bytes at 67, ends exactly at 71.
    std::vector<uint8_t> list(7 + 71, 0);
    list[0] = 118;
    list[1] = 2;
    list[3] = 1;
    list[5] = 1;
    // The mail id. The opening message further down repeats this 9 to name the same row.
    socialtest::Put32(list, 7, 9);
    socialtest::PutText(list, 7 + 4, "Guide");
    socialtest::PutText(list, 7 + 21, "Your reward");
    socialtest::Put32(list, 7 + 53, 25);
    list[7 + 62] = 0x10;
    socialtest::Put32(list, 7 + 67, 200000);
    receive(list);
    const std::vector<znvtest::LuaCase> closed = {
        {"the page", "local m = MailMgr:GetMail(0) return MailMgr:GetMailNum(), m.MailId, m.Sender, m.Title, m.Money, "
                     "m.HasItems, m.IsRead, m:GetLeftText()",
         "1,9,Guide,Your reward,25,1,0,2", nullptr},
        {"past the page", "return MailMgr:GetMail(1), MailMgr:GetMail(-1)", "nil,nil", nullptr},
        {"no mail open", "return MailMgr:IsMailOpen(), MailMgr:GetCurMail(), MailMgr:GetCurItemCount(), MailMgr:GetCurItem(0)",
         "0,nil,0,nil", nullptr},
    };
    // Has to run before the opening message arrives, as the last of these rows expects no open
    // mail.
    znvtest::LuaCheckCases(m_L, closed);
    const std::string text = "Two more herbs";
    // Ten bytes of head, 14 of text and an attachment block of 81 make 105.
    std::vector<uint8_t> opened(10 + text.size() + 81, 0);
    opened[0] = 118;
    opened[1] = 3;
    socialtest::Put32(opened, 2, 9);
    // Both lengths stand in the head, since the text has no closing zero and the block after it is
    // found by the text's length.
    socialtest::Put16(opened, 6, static_cast<uint32_t>(text.size()));
    socialtest::Put16(opened, 8, 81);
    std::memcpy(opened.data() + 10, text.data(), text.size());
    // Points into the vector at 10 + 14 = 24; resizing opened after this would leave it dangling.
    uint8_t* item = opened.data() + 10 + text.size();
    item[2] = 1;  // genre 1, detail 1: the medicine table's first row
    item[3] = 1;
    item[55] = 2;  // two of them
    receive(opened);
    // The opening message carries no sender, so Guide comes from the listed row with id 9. Opening
    // also marks that row read, which both GetCurMail and GetMail(0) report. There is one
    // attachment, so index 1 gives nil.
    znvtest::LuaCheckCases(
        m_L, {
                 {"the open mail", "local c = MailMgr:GetCurMail() return MailMgr:IsMailOpen(), c.Sender, c.IsRead, "
                                   "MailMgr:GetCurText(), MailMgr:GetCurItemCount(), MailMgr:GetMail(0).IsRead",
                  "1,Guide,1,Two more herbs,1,1", nullptr},
                 {"its attachment", "local i = MailMgr:GetCurItem(0) return i:GetGenre(), i:GetItemCount(), MailMgr:GetCurItem(1)",
                  "1,2,nil", nullptr},
                 {"auto-fetch started", "MailMgr:StartAutoFetch() return MailMgr:IsAutoFetching()", "1", nullptr},
             });
}

// The same helper rows on "Client" and on a state with the configuration package alone.
TEST_F(SocialBindingsTest, ConfigHelpersAnswerAlikeInBothEnvironments)
{
    // Starts with no path and no columns; the three declarations fix the column numbers 0, 1 and 2
    // that the rows ask for.
    STabConfigCreator creator("", {});
    creator.DecColInt("id");
    creator.DecColStr("name", 16);
    creator.DecColFloat("rate");
    STabConfigHelper* table = LoadTable<STabConfigHelper>(creator, {{"7", "seven", "2.5"}});
    ASSERT_NE(table, nullptr);
    lua_State* tool = luaL_newstate();
    ASSERT_NE(tool, nullptr);
    luaL_openlibs(tool);
    ASSERT_EQ(1, tolua_client_cfg_open(tool));
    // A cell of the wrong kind and a missing one answer alike: -1 from GetInt, an empty text from
    // GetStr and 0 from GetFloat. T passed as an SIniConfigCreator fails the type check.
    const std::vector<znvtest::LuaCase> cases = {
        {"cells", "return T:GetInt(0, 0), T:GetStr(0, 1), T:GetFloat(0, 2), T:GetRowNum()", "7,seven,2.5,1", nullptr},
        {"wrong kinds", "return T:GetInt(0, 1), T:GetStr(0, 0), T:GetFloat(0, 0)", "-1,,0", nullptr},
        {"missing cells", "return T:GetInt(1, 0), T:GetStr(-1, 1), T:GetFloat(0, 9)", "-1,,0", nullptr},
        {"ini path from a text", "SIniConfigCreator.SetFilePath(T, 'x')", nullptr, "error in function 'SetFilePath'."},
        {"default length", "return ZNV_INICFG_DEF_STR_VAL_MAXLEN", "64", nullptr},
    };
    for (lua_State* L : {m_L, tool}) {
        tolua_pushusertype(L, table, "STabConfigHelper");
        lua_setglobal(L, "T");
        znvtest::LuaCheckCases(L, cases);
    }
    // Closing the state drops its userdata but not the table, which the fixture releases later.
    lua_close(tool);
}

TEST_F(SocialBindingsTest, CompoundValuesTestHookAndScriptCallback)
{
    // Slots run from 0 to 3 and start at 0. With 100 in slot 0 and 500 in slot 2, slot 3 reads
    // 150. Adding 2147483647 to 1 stays at the largest int instead of wrapping to a negative
    // number. Index 4 is ignored by Set and answers 0 from Get. One row turns the statistics on
    // for the check that follows, and the failing 'on' must not change that.
    znvtest::LuaCheckCases(
        m_L, {
                 {"new value", "local v = SCompoundVar() return v:Get(0), v:Get(1), v:Get(2), v:Get(3)", "0,0,0,0", nullptr},
                 {"result", "local v = SCompoundVar:new_local() v:Set(0, 100) v:Set(2, 500) return v:Get(3)", "150",
                  nullptr},
                 {"saturated", "local v = SCompoundVar() v:Set(1, 1) v:Modify(1, 2147483647) return v:Get(1)",
                  "2147483647", nullptr},
                 {"index 4", "local v = SCompoundVar() v:Set(4, 1) return v:Get(4)", "0", nullptr},
                 {"new and delete", "local v = SCompoundVar:new() v:Set(0, 3) local r = v:Get(3) v:delete() return r", "3",
                  nullptr},
                 {"extra argument", "SCompoundVar():Get(0, 1)", nullptr, "error in function 'Get'."},
                 {"test hook", "return SCTest(0)", "", nullptr},
                 {"statistics on", "return SChgGlobalEFStatMod(1)", "", nullptr},
                 {"statistics switch without a number", "SChgGlobalEFStatMod('on')", nullptr,
                  "error in function 'SChgGlobalEFStatMod'."},
                 {"negative rate", "return SRegScriptCallback('x', -1)", "0", nullptr},
             });
    EXPECT_TRUE(SIsEFStatOn());
    // Also keeps the switch from staying on after this test.
    ASSERT_EQ(0, luaL_dostring(m_L, "SChgGlobalEFStatMod(0)"));
    EXPECT_FALSE(SIsEFStatOn());
    // The core's scheduler runs the text in the script environment through the core's own hook.
    SSetTestMilliSecondes(100000);
    // Registered once the test clock is set and before Init. TICKS goes up by one per run, so the
    // loop can see each run from outside.
    ASSERT_EQ(0, luaL_dostring(m_L, "TICKS = 0 R = SRegScriptCallback('TICKS = TICKS + 1', STTL_1FPS)"));
    m_Core.GetTimeTrigger().Init();
    std::vector<uint32_t> at;
    int seen = 0;
    // Five seconds in steps of one millisecond; t counts the steps, so the distance between two
    // runs is in milliseconds.
    for (uint32_t t = 0; t < 5000; ++t) {
        SAdvanceTestMilliSecondes(1);
        m_Core.GetTimeTrigger().Update();
        lua_getglobal(m_L, "TICKS");
        const int ticks = static_cast<int>(lua_tonumber(m_L, -1));
        lua_pop(m_L, 1);
        if (ticks != seen)
            at.push_back(t);
        seen = ticks;
    }
    // Comes before the ASSERT, which would leave the test and keep the artificial clock for the
    // tests after it.
    SClearTestMilliSecondes();
    // At one run per 1000 steps, 5000 steps give at least four runs wherever the first one falls.
    // This also keeps the loop below from passing with nothing to compare.
    ASSERT_GE(at.size(), 4u);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_EQ(1000u, at[i] - at[i - 1]) << i;
}

}  // namespace
