// The bag package on the "Client" state of an item world with a local player: the item list's
// places, money, requests, walks and restore list, the item module, shop trade and item viewing,
// and reward records with their entries.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/c2s_rpc.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/player/def_player_rwder.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/named_call_recorder.h"

// Runs short Lua chunks against the bag's script interface and compares what they return with
// fixed text. The fixture builds an item world with a logged-in player, opens the bindings on its
// Lua state and publishes the player's objects as globals. Server messages are fed straight into
// the item module, and requests going the other way are caught by a recording connection. Tests
// can therefore follow a call from script to C++ state to the bytes sent. The chunks of one test
// share their objects, so the order of the cases matters.
int tolua_client_all_open(lua_State* L);

using namespace itemtest;

namespace {

// Material rows: detail 1 charm, detail 2 ore.
enum { BAG_CHARM = 1, BAG_ORE = 2 };

class BagBindingsTest : public ItemFixture {
protected:
    // The position of a row gives the detail number the tests use: charm is the first material and
    // so 1, ore the second and so 2. A new row in front would shift both.
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        return {
            {T_WEAPON, {Named("sword").Set(ITEMT_PARTICULAR, 1)}},
            {T_MATERIAL, {Named("charm").Set(ITEMT_STACK, 10), Named("ore").Set(ITEMT_STACK, 99)}},
        };
    }
    void WriteTables() override
    {
        // Shop 1 has to be listed here as well as having its own goods file, written below.
        WriteTable(SGetBuySellInfoCreator(), {{"1", "Grocer", "", "0", "0", "0", ""}});
        // Shop 1: the charm at 10, ore at 3.
        znvtest::WriteFile(m_Dir / SBuySellPath(1), TableText(SGetBuySellGoodsLayout(),
                                                              {{"2,1,0,0", "0", "10", "0"}, {"2,2,0,0", "0", "3", "0"}}));
    }
    void SetUp() override
    {
        ItemFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // rest would run on a half-built world.
        ASSERT_FALSE(HasFatalFailure());
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        SGetClientCommunication()->SetConnection(&m_Conn);
        // The player is created after the login and released before it in TearDown.
        m_Login.reset(new znvtest::WorldLogin);
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        // The first star gives the LocalPlayer, the second the player object it wraps; its address
        // goes to Lua.
        SetGlobal("PLAYER", &**m_Player, "SPlayer");
        SetGlobal("MGR", &m_Items, "SItemMgr");
        SetGlobal("RWD", &m_Rwd, "SDefPlayerRwder");
        SetGlobal("RWD2", &m_Rwd2, "SDefPlayerRwder");
        // These three parts belong to the player, so the Lua globals are valid only while m_Player
        // lives.
        ASSERT_EQ(0, luaL_dostring(m_L, "LIST = PLAYER:GetItemList() SHOP = PLAYER:GetBuySell()"
                                        " VIEWER = PLAYER:GetItemViewer()"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The connection and the core are members of this fixture, so the
        // global pointers to them are cleared before they are destroyed.
        m_Player.reset();
        m_Login.reset();
        SGetClientCommunication()->SetConnection(nullptr);
        SSetClientCore(nullptr);
        ItemFixture::TearDown();
    }
    // Lua receives a bare pointer and does not own the object, so the garbage collector leaves it
    // alone. The type must be the name the bindings registered, or method calls on the global
    // fail.
    void SetGlobal(const char* name, void* object, const char* type)
    {
        tolua_pushusertype(m_L, object, type);
        lua_setglobal(m_L, name);
    }
    void Receive(const std::string& m) { m_Items.ProcessSvrMsg(Bytes(m), Len(m)); }
    // Bag, store, ... money (category 103).
    static std::string Money(std::vector<int32_t> values)
    {
        // One byte for the category, then four for each amount: three amounts make 13 bytes, with
        // values at offsets 1, 5 and 9.
        std::string m(1 + 4 * values.size(), '\0');
        PutU8(m, 0, 103);
        for (size_t i = 0; i < values.size(); ++i)
            PutU32(m, 1 + 4 * i, static_cast<uint32_t>(values[i]));
        return m;
    }
    // Encodes a call as the bytes expected on the wire, so a test can state the name and values of
    // a request instead of spelling out its record.
    template <class... A>
    static std::vector<uint8_t> Call(const char* name, const A&... values)
    {
        SC2SRPCCallerDef call(name);
        call.PushVal(values...);
        return std::vector<uint8_t>(call.GetData(), call.GetData() + call.GetLength());
    }
    // The records sent, each ensured one without the reliable queue's head and acknowledged.
    std::vector<std::vector<uint8_t>> Sent()
    {
        // Taking the records also empties the recorder. Tests call this once without using the
        // result, to drop whatever the setup messages caused.
        return znvtest::TakeSentRecords(m_Conn);
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    RecordingConnection m_Conn;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    lua_State* m_L = nullptr;
    // Plain C++ records that Lua reaches through RWD and RWD2, so a test can write from a script
    // and read the fields directly.
    SDefPlayerRwder m_Rwd, m_Rwd2;
};

TEST_F(BagBindingsTest, ItemListPlacesMoneyAndLocks)
{
    Receive(Money({50, 20, 0}));
    Sent();
    // A case holds its name, the chunk, the returned values joined by commas, and the expected
    // error, null when the chunk must succeed. The bag's money is index 0 for GetMoney but place 1
    // for GetMoneyByPlace. The refused moves are an amount of 0, a move onto the same place, a
    // move to place 3, and 51 when only 50 is held.
    znvtest::LuaCheckCases(m_L, {
        {"equipment is 9 for every kind",
         "return LIST:GetSizeByPlace(0, 0), LIST:GetSizeByPlace(0, 1), LIST:GetSizeByPlace(0, 3), LIST:GetSizeByPlace(0, 7)",
         "9,9,9,9", nullptr},
        {"no place 13, the bag", "return LIST:GetSizeByPlace(13, 0), LIST:GetRoomSize(), LIST:GetRoomSize(0, 4)",
         "0,120,0", nullptr},
        {"money agrees", "return LIST:GetMoney(0), LIST:GetItemboxMoney(), LIST:GetMoneyByPlace(1), LIST:GetMoney(1)",
         "50,50,50,20", nullptr},
        {"money outside", "return LIST:GetMoney(12), LIST:GetMoneyByPlace(0), LIST:GetBindMoney(-1)", "0,0,0", nullptr},
        {"refused moves", "return LIST:ReqMoveMoney(1, 2, 0), LIST:ReqMoveMoney(1, 1, 10), LIST:ReqMoveMoney(1, 3, 10),"
                          " LIST:ReqMoveMoney(1, 2, 51)",
         "0,0,0,0", nullptr},
    });
    EXPECT_TRUE(Sent().empty()) << "a refused move sends nothing";
    // The balances change at once, without waiting for the server: 50 - 10 = 40 in the bag and 20
    // + 10 = 30 in the store.
    znvtest::LuaCheckCases(m_L, {
        {"a move", "return LIST:ReqMoveMoney(1, 2, 10), LIST:GetMoney(0), LIST:GetMoney(1)", "1,40,30", nullptr},
    });
    // Exactly one request goes out for the one accepted move.
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("StoreG", 1u, 10)}), Sent());
    // The mask 8 has only bit 3 set, and of the three kinds asked only kind 2 reports a lock. With
    // -1 all bits are set, yet kind 5 still answers 0.
    znvtest::LuaCheckCases(m_L, {
        {"mask bit 3 locks mail", "LIST:SetLockMaskVal(8) return LIST:IsUILocked(2), LIST:IsUILocked(0), LIST:IsUILocked(6)",
         "1,0,0", nullptr},
        {"negative mask keeps its bits", "LIST:SetLockMaskVal(-1) return LIST:IsUILocked(5)", "0", nullptr},
        {"fixed answers",
         "LIST:ReqRenew(1, 2) LIST:ReqUpgradeArmorSet(1, 2, 3)"
         " return LIST:GetTotalFreerunTimes(), LIST:GetArmorVipLimit(), LIST:IsProtectPwdExist()",
         "0,0,0", nullptr},
        {"no armour set", "return LIST:FindArmorSetState(1)", "nil", nullptr},
    });
}

TEST_F(BagBindingsTest, ItemListWalksSearchesAndRestores)
{
    (*m_Player)->GetItemList().SetValidSizeByPlace(1, 120);
    // The arguments are the item's id, its template, place, cell and count. Charms lie in two
    // stacks of 3 and 4 with ore between them, so searches and sums must look past the first
    // match.
    Receive(BagSync(301, Id(2, BAG_CHARM, 0, 0), 1, 0, 3));
    Receive(BagSync(302, Id(2, BAG_ORE, 0, 0), 1, 1, 5));
    Receive(BagSync(303, Id(2, BAG_CHARM, 0, 0), 1, 2, 4));
    Receive(BagSync(304, Id(0, 0, 1, 0), 1, 3, 1));
    SItem* sword = (*m_Player)->GetItemList().SearchID(304);
    ASSERT_NE(nullptr, sword);
    // Two slots make 0 and 1 the valid indexes, so index 2 below is the first one outside.
    sword->SetSlotCount(2);
    // The list keeps the position of the walk itself, so a chunk calls BeginIter before it relies
    // on NextIter. The mask picks the places: -1 admits all four items, while leaving it out means
    // 0 and admits none. The count of 7 is 3 + 4 charms. Thirteen additions leave 12 restore
    // entries, so index 12 is already outside. Removal comes last because earlier cases still need
    // item 303.
    znvtest::LuaCheckCases(m_L, {
        {"walk all", "LIST:BeginIter() local n = 0 while LIST:NextIter(-1) do n = n + 1 end return n, LIST:NextIter()",
         "4,nil", nullptr},
        {"mask 0 admits none", "LIST:BeginIter() return LIST:NextIter()", "nil", nullptr},
        {"bag mask", "LIST:BeginIter() return LIST:NextIter(4):GetID(), LIST:NextIter(4):GetID()", "301,302", nullptr},
        {"same item by id", "return LIST:FindSameItem(302) == LIST:SearchID(302), LIST:FindSameItem(302):GetName()",
         "true,ore", nullptr},
        {"same item by template: lowest id", "return LIST:FindSameItem(2, 1, 0, 0):GetID(), LIST:FindSameItem(2, 9, 0, 0)",
         "301,nil", nullptr},
        {"absent", "return LIST:SearchID(999), LIST:GetItemPlaceByID(999), LIST:GetItemUIPosByID(303)", "nil,-1,2",
         nullptr},
        {"count ignores the level", "return LIST:CountItemInBox(2, 1, 0, 1), LIST:CountItemInBox(2, 1, 0, 2)", "7,7",
         nullptr},
        {"cell", "return LIST:GetItemByPlace(1, 1):GetID(), LIST:GetItemByPlace(1, 120), LIST:GetEquipment(9)",
         "302,nil,nil", nullptr},
        {"restore keeps 12",
         "for i = 1, 13 do LIST:SyncRestoreItem(302) end return LIST:GetRestoreCnt(), LIST:RemoveFromRestore(12)",
         "12,0", nullptr},
        {"restore without the item", "LIST:SyncRestoreItem(999) return LIST:GetRestoreCnt()", "12", nullptr},
        {"take out of nothing", "return LIST:CheckCanDistiInlay(nil, 0)", "1", nullptr},
        {"past the last slot", "local s = LIST:SearchID(304) return LIST:CheckCanDistiInlay(s, 2), LIST:CheckCanDistiInlay(s, 1)",
         "13,13", nullptr},
        {"remove", "return LIST:Remove(303), LIST:Remove(303), LIST:SearchID(303)", "1,0,nil", nullptr},
    });
}

TEST_F(BagBindingsTest, ItemModuleTradeAndViewing)
{
    Receive(BagSync(502, Id(2, BAG_ORE, 0, 0), 1, 0, 7));
    // Drops anything sent because of the setup, so that the comparison below sees the sale alone.
    Sent();
    // Both lookups return the same record and refill it, so a script that keeps the first result
    // sees the second item's values: a held the charm at 10 and then reads 2 and 3 for the ore.
    // Values must be copied out before the next lookup. The Idx form counts from 0 and the other
    // from 1, which is why index 0 and number 1 name the same entry.
    znvtest::LuaCheckCases(m_L, {
        {"one shared sale record", "local a = SHOP:GetSaleInfoByIdx(1, 0) return a == SHOP:GetSaleInfo(1, 1), a.SellId,"
                                   " a.Price, a.CanBuy, a.DescItem:GetName()",
         "true,1,10,1,charm", nullptr},
        {"refilled", "local a = SHOP:GetSaleInfo(1, 1) SHOP:GetSaleInfoByIdx(1, 1) return a.SellId, a.Price", "2,3",
         nullptr},
        {"outside the shop", "return SHOP:GetSaleInfoByIdx(1, -1), SHOP:GetSaleInfoByIdx(1, SHOP:GetCurShopItemNum(1)),"
                             " SHOP:GetCurShopItemNum(1), SHOP:GetSaleInfo(1, 0)",
         "nil,nil,2,nil", nullptr},
        {"description item by assignment", "local a = SHOP:GetSaleInfo(1, 1) a.DescItem = nil return a.DescItem", "nil",
         nullptr},
        {"sell one", "SHOP:ReqSell(502)", "", nullptr},
    });
    // Without a count the request sells a single piece, although the stack holds 7.
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("Sell", 502u, 1)}), Sent());
    // A missing item and an item without a gem both get one constant default of -1 and 0 rather
    // than nil, so scripts can read its fields directly. Creation answers -1 for a count of 0 or
    // an unknown template. The chunk that destroys an item copies its name and count into a table
    // first, because the object must not be touched afterwards.
    znvtest::LuaCheckCases(m_L, {
        {"viewer parts", "return VIEWER:GetEquipByPart(9), VIEWER:GetEquipByPart(-1), VIEWER:GetProficientPercent(9),"
                         " VIEWER:GetArmorsetState(0)",
         "nil,nil,0,nil", nullptr},
        {"part names", "return MGR:GetItemPartDesc(9), MGR:GetItemPartDesc(-1)", "nil,nil", nullptr},
        {"gem default",
         "local g = MGR:GetGemAttr(nil) return tolua.type(g), g.nType, g.nVal, g == MGR:GetGemAttr(LIST:SearchID(502))",
         "const SGemAttr,-1,0,true", nullptr},
        {"count 0 creates nothing", "return MGR:CreateItem(2, 1, 0, 0, 0), MGR:CreateItem(2, 9, 0, 0)", "-1,-1", nullptr},
        {"create and destroy",
         "local i = MGR:CreateItem(2, 2, 0, 0, 4) local it = MGR:GetItemByIdx(i) local t = {it:GetName(), it:GetItemCount()}"
         " MGR:DestoryItem(i) return t[1], t[2], MGR:GetItemByIdx(i)",
         "ore,4,nil", nullptr},
        {"configuration texts", "return SItemStrVar(-1), SItemStrVar(100000), tolua.type(SGetItemAttrTypeCfg()),"
                                " SGetItemAttrTypeCfg():GetAttrName(0), MGR:GetBaseAttrName(0)",
         ",,SItemAttrTypeCfg,,", nullptr},
        {"constants", "return MGR:GetAppendAttrMaxNum(), MGR:GetEquipPosSubType(3), MGR:GetEquipPosSubType(8),"
                      " MGR:GetFeedMethodDesc(1), MGR:GetItemRenewMethordCost(1), MGR:GetMemGainsItem(1)",
         "6,1,2,,0,nil", nullptr},
        {"append attributes outside", "MGR:ApplyAppendAttr(nil, 0) return MGR:GetAppendAttrId(1, 6), MGR:GetAppendAttrVal(1, -1)",
         "-1,-1", nullptr},
        {"no armour-set row", "return MGR:GetDescArmorset(0), MGR:GetComparedResultAttr(32)", "nil,0", nullptr},
        {"description items", "return MGR:GetDescItem(2, 1, 0, 0):GetName(), MGR:GetDescItemByItemIdStr('2,2,0,0'):GetName(),"
                              " MGR:GetDescItemByItemIdStr(''), MGR:GetItemDlgId(9, 9, 9, 9)",
         "charm,ore,nil,0", nullptr},
        {"template ids", "return SItemTemplateId.new, SSellItemInfo.new, SItemMgr.new", "nil,nil,nil", nullptr},
    });
    // None of these lookups, nor creating and destroying an item locally, may reach the server.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(BagBindingsTest, RewardCountsEntriesAndLimits)
{
    std::strcpy(m_Rwd.m_Scripts, "Give()");
    // The cases build on one record. A count is a single byte, so 300 is stored as 300 - 256 = 44.
    // Setters fill an entry whatever the count says, but creature and user-defined entries can be
    // read only below it. The lists have limits of their own: with 9 user-defined entries claimed,
    // index 7 is readable and index 8 is not. A count of -1 reads as 4294967295 through the getter
    // but as -1 through the entry's variable. Entries are returned by reference, so assigning
    // Count changes the record.
    znvtest::LuaCheckCases(m_L, {
        {"byte count", "RWD.ResourceCnt = 300 return RWD.ResourceCnt", "44", nullptr},
        {"variables", "RWD.Money = 4294967295 RWD.VipPoint = -3 RWD.Exp = -1 return RWD.Money, RWD.VipPoint, RWD.Exp,"
                      " RWD.Scripts",
         "4294967295,-3,0,Give()", nullptr},
        {"past the list", "RWD.ResourceCnt = 200 RWD:SetRwdResourceByIdx(11, 8, 9)"
                          " return RWD:GetRwdResourceByIdx(100), RWD:GetRwdResourceByIdx(11), RWD:GetRwdResourceCntByIdx(11)",
         "0,8,9", nullptr},
        {"creature waits for its count",
         "RWD:SetRwdCreatureByIdx(0, 5, 2, 3, 4, 6) local before = RWD:GetRwdCreatureByIdx(0) RWD.CreatureCnt = 1"
         " local c = RWD:GetRwdCreatureByIdx(0) return before, c.CreatureTmpId, c.Color, c.Level, c.Count, c.Fourth",
         "nil,5,2,3,6,nil", nullptr},
        {"counts read unsigned", "RWD:SetRwdDescItemByIdx(0, 2, 1, 0, 0, -1) RWD.ItemCnt = 1"
                                 " return RWD:GetRwdDescItemCntByIdx(0), RWD:GetRwdDescItemByIdx(0):GetName()",
         "4294967295,charm", nullptr},
        {"entry variables read signed", "RWD:SetRwdStimtaByIdx(0, 1, 2, 3, -1) RWD.StimataCnt = 1"
                                        " return RWD:GetRwdStigmataByIdx(0).Cnt, RWD:GetRwdStimtaCntByIdx(0)",
         "-1,4294967295", nullptr},
        {"user-defined 7 and 8", "RWD:SetRwdUserDefinedByIdx(8, 1, 1, 1, 1, 1) RWD:SetRwdUserDefinedByIdx(7, 4, 5, 6, 7, 8)"
                                 " RWD.UserDefinedRwdCnt = 9 local u = RWD:GetRwdUserDefinedByIdx(7)"
                                 " return u.RwdType, u.UserParam3, RWD:GetRwdUserDefinedByIdx(8)",
         "4,7,nil", nullptr},
        {"an entry is the record's", "RWD:GetRwdUserDefinedByIdx(7).Count = 11 return RWD:GetRwdUserDefinedCntByIdx(7)",
         "11", nullptr},
        {"upanishad", "RWD:SetRwdUpanishadByIdx(2, 9, 1, 2) RWD.UpanishadCnt = 2 return RWD:GetRwdUpanishadByIdx(2),"
                      " RWD:GetRwdUpanishadCntByIdx(1)",
         "nil,0", nullptr},
        {"no script creation", "return SDefPlayerRwder.new, SRwdCreature.new", "nil,nil", nullptr},
    });
    EXPECT_EQ(11, m_Rwd.m_UserDefined[7].Count);
    // The refused write to index 8 must not have wrapped round to the first entry.
    EXPECT_EQ(0, m_Rwd.m_UserDefined[0].RwdType);
    EXPECT_EQ(4, m_Rwd.m_UserDefined[7].RwdType);
    EXPECT_EQ(5u, m_Rwd.m_Creatures[0].CreatureTmpId);
    // Scripts see nil for this field, but the setter's fifth argument is still stored in it.
    EXPECT_EQ(4, m_Rwd.m_Creatures[0].Fourth);

    // Indexes outside a list change no byte.
    uint8_t before[SDefPlayerRwder::IMAGE_SIZE], after[SDefPlayerRwder::IMAGE_SIZE];
    // Compares the complete image of the record, so a stray write into a neighbouring field shows
    // up too. The index 4294967296 is 2^32: cut to 32 bits it becomes 0 and would overwrite the
    // first creature.
    m_Rwd.WriteImage(before);
    znvtest::LuaCheckCases(m_L, {
        {"outside setters",
         "RWD:SetRwdResourceByIdx(12, 1, 1) RWD:SetRwdResourceByIdx(-1, 1, 1) RWD:SetRwdCreatureByIdx(4294967296, 1, 1, 1, 1, 1)"
         " RWD:SetRwdDescItemByIdx(12, 1, 1, 1, 1, 1) RWD:SetRwdStimtaByIdx(-5, 1, 1, 1, 1) RWD:SetRwdUpanishadByIdx(12, 1, 1, 1)",
         "", nullptr},
    });
    m_Rwd.WriteImage(after);
    EXPECT_EQ(0, std::memcmp(before, after, sizeof(before)));
}

TEST_F(BagBindingsTest, CombineOfOverlongCountsWalksTheLists)
{
    // Fills both resource lists completely, with ids 1 to 12 in one and 101 to 112 in the other,
    // so an entry taken from the wrong record can be recognised.
    for (int32_t i = 0; i < SDefPlayerRwder::MAX_ENTRIES; ++i) {
        m_Rwd.SetRwdResourceByIdx(i, i + 1, 1);
        m_Rwd2.SetRwdResourceByIdx(i, i + 101, 1);
    }
    // Scripts can set a count far beyond the entries that exist: 200 where the list holds 12.
    znvtest::LuaCheckCases(m_L, {
        {"counts from scripts", "RWD.ResourceCnt = 200 RWD2.ResourceCnt = 200 RWD.UserDefinedRwdCnt = 255"
                                " RWD2.UserDefinedRwdCnt = 255 RWD2.CreatureCnt = 99 return RWD:GetRwdResourceByIdx(12)",
         "0", nullptr},
    });
    // Must limit its loops to the real size of the lists. Following the counts of 200 and 255
    // would read and write past the arrays.
    m_Rwd.Combine(m_Rwd2);
    for (int32_t i = 0; i < SDefPlayerRwder::MAX_ENTRIES; ++i)
        EXPECT_EQ(i + 1, m_Rwd.GetRwdResourceByIdx(i)) << "a full list takes no new entry";
    // The entry checks must hold after combining as well: index 11 still gives its own id 12, and
    // the first index past a list gives 0 or nil.
    znvtest::LuaCheckCases(m_L, {
        {"still bounded", "return RWD:GetRwdResourceByIdx(11), RWD:GetRwdUserDefinedByIdx(8), RWD:GetRwdCreatureByIdx(12)",
         "12,nil,nil", nullptr},
    });
}

TEST_F(BagBindingsTest, BadInputRaisesTheConventionalErrors)
{
    // Here the expected values are null and the error text is given, except where number text is
    // accepted: '0' and '2' convert as they usually do in Lua, and the answer is the 9 of the
    // equipment. The nil cases call with a dot and pass nil as self, because a colon call on nil
    // would stop in Lua before it reached the binding. The failed assignments leave through the
    // variable setters, which share one message without the variable's name.
    znvtest::LuaCheckCases(m_L, {
        {"text for a place", "return LIST:GetSizeByPlace('a', 0)", nullptr, "error in function 'GetSizeByPlace'."},
        {"text for money", "RWD.Money = 'x'", nullptr, "invalid type in variable assignment."},
        {"nil list", "return SPlayerItemList.NextIter(nil)", nullptr, "invalid 'self' in function 'NextIter'"},
        {"one argument too many", "return LIST:NextIter(0, 1)", nullptr, "error in function 'NextIter'."},
        {"number text is a number", "return LIST:GetSizeByPlace('0', '2')", "9", nullptr},
        {"object for a count", "RWD.ItemCnt = LIST", nullptr, "invalid type in variable assignment."},
        {"item for a description", "SHOP:GetSaleInfo(1, 1).DescItem = LIST", nullptr,
         "invalid type in variable assignment."},
        {"overload falls back", "return LIST:FindSameItem('x')", nullptr, "error in function 'FindSameItem'."},
        {"nil module", "return SItemMgr.CreateItem(nil, 1, 1, 1, 1)", nullptr, "invalid 'self' in function 'CreateItem'"},
        {"nil record", "return SDefPlayerRwder.SetRwdResourceByIdx(nil, 0, 1, 1)", nullptr,
         "invalid 'self' in function 'SetRwdResourceByIdx'"},
    });
}

}  // namespace
