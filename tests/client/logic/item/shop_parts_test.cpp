// The player's NPC shop, the viewer of other players' items and crafting: the shop tables, the
// open and change messages, the buy check, the item view cache and the crafting rule check.
#include <memory>
#include <string>
#include <vector>

#include "client/core/c2s_rpc.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc.h"
#include "system/time.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/script_list.h"

using namespace itemtest;

namespace {

// Checks the client side of NPC shops, item viewing and crafting without a server. Table files
// written by the fixture supply goods and rules, and hand-built byte strings passed to Receive
// stand for server messages. Results are read back in three ways: from the player's shop, viewer
// and crafting parts, from the script events collected in EV, and from the calls recorded by the
// connection. The script gives OnItemEvent and OnPlayerEvent a recorder for whatever function name
// is looked up, so an event appears as text such as I.SaleChged(3). Reading events or sent calls
// also empties them, so the order of those reads matters within a test.
const char* const kShopEventScript =
    "EV = {}\n"
    "local function fmt(v) if type(v) == 'userdata' then return 'obj' else return tostring(v) end end\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = fmt(select(i, ...)) end EV[#EV + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "local function events(t) return setmetatable({}, {__index = function(_, k) return rec(t .. '.' .. k) end}) end\n"
    "OnItemEvent = events('I') OnPlayerEvent = events('P')\n";

// Material rows: detail 1 a charm of which 5 may be owned, detail 2 ore.
enum { SHOP_CHARM = 1, SHOP_ORE = 2 };

// The local player's character for the checks, with everything else from the player.
class ShopOwner : public IItemListOwner {
public:
    // Keeps a plain pointer to the real owner and does not own it. Most calls go through to it,
    // and TearDown uses the same pointer to put the link back.
    explicit ShopOwner(IItemListOwner* real) : m_Real(real) {}
    SPlayerItemList* GetItemList(int32_t o) override { return m_Real->GetItemList(o); }
    int32_t GetLocalOwner() override { return m_Real->GetLocalOwner(); }
    // The real owner's item list decides whether the character exists: an owner index without a
    // list gets null, just as it would have no items.
    SNpc* GetNpc(int32_t o) override { return m_Real->GetItemList(o) ? &m_Npc : nullptr; }
    int32_t GetTaskVal(int32_t o, int32_t i) override { return m_Real->GetTaskVal(o, i); }
    void OnBagChged(int32_t o) override { m_Real->OnBagChged(o); }
    void OnItemLost(int32_t o, const SItemTemplateId& id) override { m_Real->OnItemLost(o, id); }
    uint32_t GetPlayerId(int32_t o) override { return m_Real->GetPlayerId(o); }
    const char* GetPlayerName(int32_t o) override { return m_Real->GetPlayerName(o); }
    void RegUIPos(int32_t) override {}
    int32_t GetVipScore(int32_t) override { return 0; }
    int32_t GetFatigue(int32_t) override { return m_Fatigue; }
    SPlayerBuySell* GetBuySell(int32_t o) override { return m_Real->GetBuySell(o); }
    SPlayerItemViewer* GetItemViewer(int32_t o) override { return m_Real->GetItemViewer(o); }
    SPlayerCompound* GetCompound(int32_t o) override { return m_Real->GetCompound(o); }

    IItemListOwner* m_Real;
    SNpc m_Npc;
    // Answers GetFatigue, so a test can lower it between two checks without a server message. 100
    // covers the crafts tried here, which cost 5 each.
    int32_t m_Fatigue = 100;
};

// Runs a logged-in local player named Me against the sample tables and the recording connection.
// The base fixture writes the tables and loads the script environment; this one adds the shop
// tables, the event recorder and the replaced item owner.
class ShopPartsTest : public ItemFixture {
protected:
    std::vector<std::pair<int, std::vector<TemplateRow>>> Templates() override
    {
        return {
            {T_MATERIAL,
             {Named("charm").Set(ITEMT_STACK, 10).Set(ITEMT_RESTRICTCOUNT, 5), Named("ore").Set(ITEMT_STACK, 99)}},
        };
    }
    void WriteTables() override
    {
        WriteTable(SGetBuySellInfoCreator(), {{"1", "Grocer", "", "0", "0", "0", ""}});
        // Shop 1: the charm at 10, ore at a billion on page 8 (no page), a row with no price.
        WriteGoods(1, {{"2,1,0,0", "0", "10", "0", "0", "0", "0", "0", "-1"},
                       {"2,2,0,0", "0", "1000000000", "8", "0", "0", "0", "0", "-1"},
                       {"2,2,0,0", "0", "0", "1"}});
        // Shops 2, 3 and 5 exist but 4 does not. The gap lets a test tell registration that stops
        // at the first missing file from registration that looks for each file on its own.
        WriteGoods(2, {{"2,2,0,0", "0", "5"}});
        WriteGoods(3, {{"2,2,0,0", "0", "5"}});
        WriteGoods(5, {{"2,2,0,0", "0", "5"}});
        // Crafting: rule 1 needs a charm (condition 1) and takes ore as an extra; rule 2 only
        // has optional materials.
        std::vector<std::string> rule1(43, "0");
        // These columns are blank rather than "0" in both rules; the material columns 6 and 7 are
        // among them and are filled in just below.
        for (int c : {5, 6, 7, 8, 9, 10, 11, 12, 29, 34, 35, 37, 38, 39})
            rule1[static_cast<size_t>(c)] = "";
        rule1[0] = "1";
        // The charm as material: genre 2, detail 1, two fields left at -1, and 2 pieces per craft.
        // The last number is what makes three crafts need six charms.
        rule1[6] = "2|1|-1|-1|2";
        rule1[7] = "2|2";
        rule1[20] = "1";
        std::vector<std::string> rule2 = rule1;
        rule2[0] = "2";
        // Rule 2 is a copy of rule 1 except for its number and this condition. With 0 here the
        // charm is no longer required, which leaves the rule without a required material.
        rule2[20] = "0";
        WriteTable(SGetCompoundRuleCreator(), {rule1, rule2});
        // Crafting shop 1 offers rule 1 and then rule 2, each for 10 money and 5 fatigue. Callers
        // address them by entry, counted from 0, so entry 0 is rule 1.
        znvtest::WriteFile(m_Dir / SCompoundShopPath(1),
                           TableText(SGetCompoundShopLayout(), {{"1", "10", "5", "", "0"}, {"2", "10", "5", "", "0"}}));
    }
    void WriteGoods(int32_t shop, const std::vector<std::vector<std::string>>& rows)
    {
        znvtest::WriteFile(m_Dir / SBuySellPath(shop), TableText(SGetBuySellGoodsLayout(), rows));
    }
    void SetUp() override
    {
        ItemFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before the environment is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Env->DoString(kShopEventScript));
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        // The wrapper takes the current owner before the next line puts the wrapper itself into
        // the link. The player already exists at this point, so its items are reachable through
        // the wrapped owner.
        m_Owner.reset(new ShopOwner(SGetItemListOwner()));
        znvtest::TestLinks().pItemListOwner = m_Owner.get();
        m_List = &(*m_Player)->GetItemList();
        m_Shop = &(*m_Player)->GetBuySell();
        m_Viewer = &(*m_Player)->GetItemViewer();
        m_Craft = &(*m_Player)->GetCompound();
        // Set-up may log and raise events of its own. Dropping them here lets a test compare the
        // event text exactly.
        TakeLog();
        TakeEvents();
    }
    void TearDown() override
    {
        // m_Owner is still null when SetUp stopped early, and then the link was not replaced.
        // Otherwise the real owner returns before the player goes, so the teardown that follows
        // does not pass through the wrapper.
        if (m_Owner)
            znvtest::TestLinks().pItemListOwner = m_Owner->m_Real;
        m_Player.reset();
        SClearTestMilliSecondes();
        m_Login.reset();
        // The connection and the core are members of this fixture, so the global pointers to them
        // are cleared before the fixture is destroyed.
        SGetClientCommunication()->SetConnection(nullptr);
        SSetClientCore(nullptr);
        ItemFixture::TearDown();
    }
    std::string TakeEvents()
    {
        return znvtest::TakeScriptList(m_Env, "EV");
    }
    void Receive(const std::string& m) { m_Items.ProcessSvrMsg(Bytes(m), Len(m)); }
    // Sets the money the way the server does: category 103, then the amount as four bytes at
    // offset 1. The rest of the 13 bytes stay zero.
    void SetMoney(int32_t money)
    {
        std::string m(13, '\0');
        PutU8(m, 0, 103);
        PutU32(m, 1, static_cast<uint32_t>(money));
        Receive(m);
    }
    // The bytes of a named call as the caller builds them.
    template <class... A>
    static std::vector<uint8_t> Call(const char* name, const A&... values)
    {
        SC2SRPCCallerDef call(name);
        call.PushVal(values...);
        return std::vector<uint8_t>(call.GetData(), call.GetData() + call.GetLength());
    }
    // Returns the calls recorded since the last read and empties the record. Tests also call it
    // and ignore the result, to drop earlier calls before the step they check.
    std::vector<std::vector<uint8_t>> Sent()
    {
        auto out = m_Conn.m_Sent;
        m_Conn.m_Sent.clear();
        return out;
    }
    // An item view (category 105) of an item of the template.
    static std::string ItemView(uint32_t itemId, const SItemTemplateId& t)
    {
        std::string m(5, '\0');
        PutU8(m, 0, 105);
        PutU32(m, 1, itemId);
        std::string head(8, '\0');
        PutU8(head, 1, static_cast<uint8_t>(t.m_Genre));
        PutU16(head, 2, static_cast<uint16_t>(t.m_Detail));
        return m + head + Record(t, 0, 0, 1, 0, "");
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    RecordingConnection m_Conn;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
    std::unique_ptr<ShopOwner> m_Owner;
    // These four point into the player object held by m_Player. SetUp fills them, and they are
    // valid only until TearDown resets the player.
    SPlayerItemList* m_List = nullptr;
    SPlayerBuySell* m_Shop = nullptr;
    SPlayerItemViewer* m_Viewer = nullptr;
    SPlayerCompound* m_Craft = nullptr;
};

}  // namespace

TEST_F(ShopPartsTest, GoodsTablesRegisterWhileTheirFilesFollowEachOther)
{
    SDerivedCfgBlocks* shops = SGetBuySellCfgs();
    ASSERT_NE(nullptr, shops);
    for (int32_t n : {1, 2, 3})
        EXPECT_NE(nullptr, shops->GetBuySell(n)) << n;
    EXPECT_EQ(nullptr, shops->GetBuySell(4));
    EXPECT_EQ(nullptr, shops->GetBuySell(5)) << "the gap at 4 ends the registration";
    EXPECT_STREQ("Grocer", m_Shop->GetCurShopName(1));
    EXPECT_STREQ("", m_Shop->GetCurShopName(0));
    // An attribute number that is not known answers -1, while a missing goods row answers 0. A
    // caller cannot use one test for both cases.
    EXPECT_EQ(-1, m_Shop->GetShopIntAttr(1, 7));
    EXPECT_EQ(-1, m_Shop->GetSaleItemIntAttr(1, 1, 13));
    EXPECT_EQ(10, m_Shop->GetSaleItemIntAttr(1, 1, 2));
    EXPECT_EQ(0, m_Shop->GetSaleItemIntAttr(1, 9, 2)) << "missing row";
    EXPECT_EQ(3, m_Shop->GetCurShopItemNum(1));
}

TEST_F(ShopPartsTest, SaleInfoNeedsAPriceAndATemplate)
{
    const SSellItemInfo* info = m_Shop->GetSaleInfo(1, 1);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(1, info->SellId);
    EXPECT_EQ(10, info->Price);
    EXPECT_EQ(1, info->CanBuy);
    ASSERT_NE(nullptr, info->DescItem);
    EXPECT_EQ(10, info->DescItem->GetUserPrice());
    EXPECT_EQ(nullptr, m_Shop->GetSaleInfo(1, 3)) << "price 0 is not for sale";
    EXPECT_EQ(nullptr, m_Shop->GetSaleInfoByIdx(1, 3));
    // GetSaleInfo takes the row number from 1, GetSaleInfoByIdx an index from 0. Index 1 is thus
    // the ore with SellId 2, and index 3 above lies past the three rows.
    ASSERT_NE(nullptr, m_Shop->GetSaleInfoByIdx(1, 1));
    EXPECT_EQ(2, m_Shop->GetSaleInfoByIdx(1, 1)->SellId);
}

TEST_F(ShopPartsTest, OpenAndChangeMessagesFillTheRuntime)
{
    std::string open(21, '\0');
    PutU8(open, 0, 108);
    PutU16(open, 1, 1);
    PutU16(open, 3, 9);
    // The last of the two-byte shop values. They fit a run that starts at offset 5, so value 7
    // lies at 5 + 2 * 7 = 19 and the head ends at 21.
    PutU16(open, 19, 4);
    Receive(open);
    EXPECT_EQ(1, m_Shop->GetCurShopId());
    EXPECT_EQ(9, m_Shop->GetHeaderValue());
    EXPECT_EQ(4, m_Shop->GetShopValue(7));
    // The message carried no goods entries, yet each of the three rows has a runtime record, with
    // state 1 and value 10000 as the defaults.
    ASSERT_EQ(3u, m_Shop->GetRuntime().size());
    for (const auto& r : m_Shop->GetRuntime()) {
        EXPECT_EQ(1, r.m_State);
        EXPECT_EQ(10000, r.m_Value);
    }
    // Pages hold row numbers counted from 1, not indexes: row 1 is on page 0 and row 3 on page 1.
    // A row without a price still joins its page.
    EXPECT_EQ((std::vector<int32_t>{1}), *m_Shop->GetPage(0));
    EXPECT_EQ((std::vector<int32_t>{3}), *m_Shop->GetPage(1)) << "category 8 joins no page";
    EXPECT_EQ("P.OpenSale(1)", TakeEvents());

    // Entries 2 and 9 (no such goods) follow the head.
    std::string more = open + std::string(10, '\0');
    PutU16(more, 21, 2);
    PutU8(more, 23, 0);
    PutU16(more, 24, 77);
    PutU16(more, 26, 9);
    Receive(more);
    EXPECT_EQ(0, m_Shop->GetRuntime()[1].m_State);
    EXPECT_EQ(77, m_Shop->GetRuntime()[1].m_Value);

    std::string change(4, '\0');
    PutU8(change, 0, 109);
    PutU8(change, 3, 5);
    // Opening the shop again raised its own event, which is dropped so that only the change
    // message shows below.
    TakeEvents();
    Receive(change);
    EXPECT_EQ("I.SaleChged(0)", TakeEvents()) << "entry 0 still reported";
    PutU16(change, 1, 3);
    Receive(change);
    EXPECT_EQ(5, m_Shop->GetRuntime()[2].m_State);
    // One byte short of the 4 a change needs. If it were accepted, a second SaleChged would follow
    // the one for row 3.
    Receive(std::string(3, static_cast<char>(109)));
    EXPECT_EQ("I.SaleChged(3)", TakeEvents()) << "a short change is refused";
}

TEST_F(ShopPartsTest, BuyCheckCountsRestrictionAndMoneyWithoutWrapping)
{
    SetMoney(1000);
    // Four charms are owned and five allowed. Buying one reaches exactly 5 and passes; buying two
    // would make 6 and fails with reason 2, although 1000 money easily pays the 20.
    Receive(BagSync(501, Id(2, SHOP_CHARM, 0, 0), 1, 0, 4));
    TakeEvents();
    EXPECT_TRUE(m_Shop->CheckBuy(1, 1, 1));
    EXPECT_FALSE(m_Shop->CheckBuy(1, 1, 2));
    EXPECT_EQ("I.CheckBuyFailed(2)", TakeEvents());
    Sent();
    EXPECT_FALSE(m_Shop->ReqBuy(1, 1, 2)) << "the whole purchase is checked";
    EXPECT_TRUE(Sent().empty());
    TakeEvents();

    // 3 x 1,000,000,000 wraps in 32 bits; it is a plain lack of money here.
    EXPECT_FALSE(m_Shop->CheckBuy(1, 2, 3));
    EXPECT_EQ("I.CheckBuyFailed(0)", TakeEvents()) << "item result 10, whose text this fixture lacks: no empty notice";
    EXPECT_FALSE(m_Shop->CheckBuy(1, 3, 1)) << "not for sale";
    EXPECT_EQ("", TakeEvents());
    // A row that does not exist reports reason 1, unlike row 3 above, which exists without a price
    // and fails with no event.
    EXPECT_FALSE(m_Shop->CheckBuy(1, 9, 1));
    EXPECT_EQ("I.CheckBuyFailed(1)", TakeEvents());

    EXPECT_TRUE(m_Shop->ReqBuy(1, 1, 1));
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("Buy", 1, 1u, 1)}), Sent());
}

TEST_F(ShopPartsTest, SellingNeedsTheItemAndTakesTheStack)
{
    Receive(BagSync(502, Id(2, SHOP_ORE, 0, 0), 1, 0, 7));
    Sent();
    EXPECT_FALSE(m_Shop->ReqSell(999, 1));
    EXPECT_TRUE(Sent().empty());
    // A count of -1 sells the whole stack: the call carries the 7 pieces held, not the -1.
    EXPECT_TRUE(m_Shop->ReqSell(502, -1));
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("Sell", 502u, 7)}), Sent());
}

TEST_F(ShopPartsTest, ItemViewCacheEvictsTheLeastRecentlyUsed)
{
    SSetTestMilliSecondes(1000);
    // The views arrive 10 ms apart, so item 1 is stamped 1000, item 2 is stamped 1010, and the
    // clock stands at 1320 after the loop. Distinct times make the eviction order certain.
    for (uint32_t id = 1; id <= 32; ++id) {
        Receive(ItemView(id, Id(2, SHOP_ORE, 0, 0)));
        SAdvanceTestMilliSecondes(10);
    }
    EXPECT_EQ(32, m_Viewer->GetCachedCount());
    const SItem* first = m_Viewer->FindCached(1);
    ASSERT_NE(nullptr, first);
    // The second view of id 1 names another template on purpose. The cached item stays the same
    // object and is still ore, so pointers handed out earlier keep their meaning.
    Receive(ItemView(1, Id(2, SHOP_CHARM, 0, 0)));
    EXPECT_EQ(first, m_Viewer->FindCached(1)) << "a cached id keeps its item";
    EXPECT_EQ(SHOP_ORE, m_Viewer->FindCached(1)->GetDetailType());

    // Asking for item 1 again renews it, so item 2 is now the oldest.
    Sent();
    m_Viewer->ReqViewItem(55, 1);
    EXPECT_TRUE(Sent().empty()) << "served from the cache";
    Receive(ItemView(33, Id(2, SHOP_ORE, 0, 0)));
    EXPECT_EQ(32, m_Viewer->GetCachedCount());
    EXPECT_NE(nullptr, m_Viewer->FindCached(1));
    EXPECT_EQ(nullptr, m_Viewer->FindCached(2));
    EXPECT_NE(nullptr, m_Viewer->FindCached(33));

    // Item 2 was evicted, so this time the request has to go to the server.
    m_Viewer->ReqViewItem(55, 2);
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("ViewItem", 55u, 2u)}), Sent());

    // The clock moves from 1320 to 6321, which makes even the newest entries 5001 ms old. The
    // once-a-second trigger then drops them all.
    SAdvanceTestMilliSecondes(5001);
    m_Viewer->TimeTrigger1FPS();
    EXPECT_EQ(0, m_Viewer->GetCachedCount());
}

TEST_F(ShopPartsTest, ItemViewRefusesShortRecords)
{
    std::string m = ItemView(4, Id(2, SHOP_ORE, 0, 0));
    // The cut leaves 7 bytes of the item record after the 13 bytes before it. The message must be
    // refused without keeping an item from the pool, hence the check of the used count.
    Receive(m.substr(0, 20));
    EXPECT_EQ(0, m_Viewer->GetCachedCount());
    EXPECT_EQ(0, SGetItemPool()->GetUsedCount());
    TakeEvents();
    Receive(m);
    EXPECT_EQ("I.RcvItemView(obj)", TakeEvents());
}

TEST_F(ShopPartsTest, EquipmentViewKindsOutsideTheModelSlotsSendNothing)
{
    Sent();
    // Kind 1 accepts slot 7 but not 8, and kind 3 is refused altogether. The player's own name
    // also sends nothing, even with kind 0 and slot 0.
    m_Viewer->ReqViewEquipByName("Other", 1, 8);
    m_Viewer->ReqViewEquipByName("Other", 3, 0);
    m_Viewer->ReqViewEquipByName("Me", 0, 0);
    EXPECT_TRUE(Sent().empty());
    m_Viewer->ReqViewEquipByName("Other", 1, 7);
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("ViewEquipN", "Other", 3, 1, 7)}), Sent());
    EXPECT_EQ(nullptr, m_Viewer->GetEquipByPart(9));
    EXPECT_EQ(0, m_Viewer->GetProficientPercent(9));
    EXPECT_EQ(nullptr, m_Viewer->GetArmorsetState(0));
}

TEST_F(ShopPartsTest, CraftingCostKinds)
{
    EXPECT_EQ(2, SPlayerCompound::CostKind(0, true));
    EXPECT_EQ(1, SPlayerCompound::CostKind(1, false));
    // Kind 2 is the one whose cost depends on the flag: 2 without it and 1 with it. Kind 3 has no
    // cost kind and gives 0.
    EXPECT_EQ(2, SPlayerCompound::CostKind(2, false));
    EXPECT_EQ(1, SPlayerCompound::CostKind(2, true));
    EXPECT_EQ(0, SPlayerCompound::CostKind(3, false));
}

TEST_F(ShopPartsTest, CraftingRuleCheckCountsBagAndTaskItemsOnly)
{
    SDerivedCfgBlocks* craft = SGetCompoundCfgs();
    ASSERT_NE(nullptr, craft);
    // Both stacks hold the 2 charms that rule 1 needs. They differ only in the place, 1 for the
    // bag and 2 for the warehouse, so the place alone decides the two results below.
    Receive(BagSync(601, Id(2, SHOP_CHARM, 0, 0), 1, 0, 2));
    Receive(BagSync(602, Id(2, SHOP_CHARM, 0, 0), 2, 0, 2));
    const SCompoundRule required = craft->GetCompoundRule(1);
    const SCompoundRule optional = craft->GetCompoundRule(2);
    ASSERT_TRUE(required.IsValid());
    ASSERT_TRUE(optional.IsValid());
    // The remaining elements are zero, which stands for a slot with nothing selected.
    const uint32_t inBag[COMPOUND_SELECTED] = {601};
    const uint32_t inWarehouse[COMPOUND_SELECTED] = {602};
    EXPECT_EQ(COMPOUND_ERROR_NO, m_Craft->CheckRule(required, 0, inBag));
    EXPECT_EQ(COMPOUND_ERROR_FAILED, m_Craft->CheckRule(required, 0, inWarehouse)) << "the warehouse is ignored";
    EXPECT_EQ(COMPOUND_ERROR_FAILED, m_Craft->CheckRule(optional, 0, inBag)) << "no required material";
    EXPECT_EQ(COMPOUND_ERROR_NO_RULE, m_Craft->CheckRule(craft->GetCompoundRule(9), 0, inBag));
}

TEST_F(ShopPartsTest, CraftingWithoutSourceChecksTimesMoneyAndFatigue)
{
    m_Craft->OpenShop(1);
    EXPECT_EQ("P.OpenCompound(1,1)", TakeEvents()) << "the sample shop list's type";
    // The second argument is the number of times to craft; 0 is refused before any cost matters.
    EXPECT_EQ(COMPOUND_ERROR_FAILED, m_Craft->ChkRuleExceptSrc(0, 0));
    // At 10 a craft, 15 pays for one but not for two.
    SetMoney(15);
    Receive(BagSync(601, Id(2, SHOP_CHARM, 0, 0), 1, 0, 4));
    EXPECT_EQ(COMPOUND_ERROR_NO, m_Craft->ChkRuleExceptSrc(0, 1));
    EXPECT_EQ(COMPOUND_ERROR_NOENOUGH_MONEY, m_Craft->ChkRuleExceptSrc(0, 2));
    // Ten times this count is 21,474,836,470, which would wrap to -10 in 32 bits and look
    // affordable. The result must still be a lack of money.
    EXPECT_EQ(COMPOUND_ERROR_NOENOUGH_MONEY, m_Craft->ChkRuleExceptSrc(0, 0x7FFFFFFF)) << "no wrap";
    // One craft costs 5 fatigue, so 4 falls just short, while the 15 money still covers the price.
    // Fatigue is the only thing that can fail here.
    m_Owner->m_Fatigue = 4;
    EXPECT_EQ(COMPOUND_ERROR_NOENOUGH_FATIGUE, m_Craft->ChkRuleExceptSrc(0, 1));
    m_Owner->m_Fatigue = 100;
    SetMoney(1000);
    // Three crafts cost 30 money and 15 fatigue, both available, but need 6 charms where the bag
    // holds 4.
    EXPECT_EQ(COMPOUND_ERROR_LESS_MAT_ITEM, m_Craft->ChkRuleExceptSrc(0, 3)) << "2 charms a time";

    Sent();
    m_Craft->NotifyOpenShop(3);
    EXPECT_TRUE(Sent().empty());
    m_Craft->NotifyOpenShop(6);
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("NtfOpShop", 6u)}), Sent());
}

namespace {

// Takes every viewed player's record and builds no model.
class ShopViewHost : public IItemViewHost {
public:
    // The return value is the number of bytes taken, with 0 as the refusal of a message that is
    // too short.
    uint32_t StoreViewInfo(const uint8_t*, uint32_t length) override { return length >= 55 ? 55 : 0; }
    bool IsViewFresh(const char*, uint32_t*) override { return false; }
    SNpc* ShowViewModel(const char*, int32_t) override { return nullptr; }
};

}  // namespace

TEST_F(ShopPartsTest, EquipmentViewStopsAtASlotBeyondTheNinth)
{
    ShopViewHost host;
    znvtest::TestLinks().pItemViewHost = &host;
    std::string m(59, '\0');
    PutU8(m, 0, 106);
    m.replace(1, 5, "Other");
    // The 55 bytes taken by the host are followed by a four-byte length, here 3 for the text "abc"
    // added next. The equipment entries start right after that text.
    PutU32(m, 55, 3);
    m += "abc";
    // One entry is the slot number, a second four-byte value, the same 8-byte head that ItemView
    // builds, and the item record.
    const auto entry = [](uint32_t slot, const SItemTemplateId& t) {
        std::string e(16, '\0');
        PutU32(e, 0, slot);
        PutU32(e, 4, 7);
        PutU8(e, 9, static_cast<uint8_t>(t.m_Genre));
        PutU16(e, 10, static_cast<uint16_t>(t.m_Detail));
        return e + Record(t, 0, 0, 1, 0, "");
    };
    Receive(m + entry(0, Id(2, SHOP_ORE, 0, 0)) + entry(4, Id(2, SHOP_CHARM, 0, 0)) + entry(9, Id(2, SHOP_ORE, 0, 0)) +
            entry(5, Id(2, SHOP_ORE, 0, 0)));
    ASSERT_NE(nullptr, m_Viewer->GetEquipByPart(0));
    ASSERT_NE(nullptr, m_Viewer->GetEquipByPart(4));
    EXPECT_EQ(SHOP_CHARM, m_Viewer->GetEquipByPart(4)->GetDetailType());
    EXPECT_EQ(nullptr, m_Viewer->GetEquipByPart(5)) << "the walk ended at slot 9";
    // Only slots 0 and 4 may hold items. The entries for slot 9 and for the valid slot 5 behind it
    // must not leave any in the pool.
    EXPECT_EQ(2, SGetItemPool()->GetUsedCount());

    // A new view replaces every slot.
    Receive(m + entry(1, Id(2, SHOP_ORE, 0, 0)));
    EXPECT_EQ(nullptr, m_Viewer->GetEquipByPart(0));
    EXPECT_NE(nullptr, m_Viewer->GetEquipByPart(1));
    EXPECT_EQ(1, SGetItemPool()->GetUsedCount());
    // 57 bytes end inside the length field at 55. The refusal has to come before the old slots are
    // emptied, so slot 1 survives.
    Receive(m.substr(0, 57));
    EXPECT_NE(nullptr, m_Viewer->GetEquipByPart(1)) << "a short view changes nothing";
    // The host lives on this test's stack, so the link must not outlast it.
    znvtest::TestLinks().pItemViewHost = nullptr;
}

TEST_F(ShopPartsTest, CraftingRequestsFindTheirEntryAndSend)
{
    m_Craft->OpenShop(1);
    Receive(BagSync(601, Id(2, SHOP_CHARM, 0, 0), 1, 0, 2));
    Receive(BagSync(602, Id(2, SHOP_ORE, 0, 0), 1, 1, 1));
    TakeEvents();
    Sent();
    const uint32_t picked[COMPOUND_SELECTED] = {601};
    m_Craft->ReqCompound(picked, 8, 9);
    EXPECT_EQ("I.CompoundResult(6)", TakeEvents()) << "no money";
    SetMoney(100);
    TakeEvents();
    // Finds the shop entry whose rule fits the picked items. The single charm stack matches rule
    // 1, which is entry 0.
    EXPECT_EQ(COMPOUND_ERROR_NO, m_Craft->ReqPreCompound(picked));
    EXPECT_EQ(0, m_Craft->GetMatchedEntry());
    // The last two arguments, 8 and 9, travel unchanged at the end of the call, after the picked
    // ids and their zero filling.
    m_Craft->ReqCompound(picked, 8, 9);
    EXPECT_EQ("I.OnMatchSrcItemId(0)", TakeEvents());
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("ReqComp", 0, 0u, 601u, 0u, 0u, 0u, 0u, 0u, 0u, 8u, 9u)}), Sent());
    m_Craft->ReqGetCost(picked, 0, 0);
    EXPECT_EQ("I.CmpGetCostResult(10,2)", TakeEvents());

    // By entry the bag gives the charm and the ore, once per time.
    m_Craft->ReqCompound(0, 2);
    const auto byEntry = Call("ReqComp", 0, 0u, 601u, 602u, 0u, 0u, 0u, 0u, 0u, 0u, 0u);
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{byEntry, byEntry}), Sent());

    // With nothing selected the request fails with result 1 and sends nothing; the check at the
    // end finds only the later call.
    const uint32_t none[8] = {};
    m_Craft->ReqBindItem(none);
    EXPECT_EQ("I.CompoundResult(1)", TakeEvents());
    // An empty first slot is allowed, and the call keeps 601 in its second position instead of
    // moving it forward.
    const uint32_t bindable[8] = {0, 601};
    m_Craft->ReqBindItem(bindable);
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("ReqBindItem", 0u, 601u, 0u, 0u, 0u, 0u, 0u, 0u)}), Sent());
}

TEST_F(ShopPartsTest, TheScriptViewReadsTheFilteredRules)
{
    m_Craft->OpenShop(1);
    // The result lists entry indexes of the open shop, not rule numbers: 0 and 1 stand for rules 1
    // and 2.
    EXPECT_EQ((std::vector<int32_t>{0, 1}), m_Craft->FilterRules());
    // These static functions take neither player nor shop, so they depend on the state set up
    // before, here by opening shop 1 and filtering its rules. Position 2 lies past the two rules
    // and gives -1.
    EXPECT_EQ(1, SClientCompound::GetRuleIdx(1));
    EXPECT_EQ(-1, SClientCompound::GetRuleIdx(2));
    EXPECT_EQ(2, SClientCompound::GetMaterialNum(0));
    EXPECT_EQ(10, SClientCompound::GetMoneyVal(0));
    EXPECT_EQ(5, SClientCompound::GetFatigueCost(1));
    EXPECT_EQ(0, SClientCompound::GetGainCond(0)) << "no life skill asked";
    EXPECT_EQ(0, SClientCompound::GetLifeSkillId(0));
    // A bad index has a harmless answer that depends on the function: 0 for the life skill, -1 for
    // the subtype and an empty string, not null, for the description.
    EXPECT_EQ(0, SClientCompound::GetLifeSkillId(7)) << "bad index";
    EXPECT_EQ(-1, SClientCompound::GetRuleSubType(7));
    EXPECT_STREQ("", SClientCompound::GetRuleDesc(7));
    const SItem* material = SClientCompound::GetMaterial(0, 0);
    ASSERT_NE(nullptr, material);
    // The count comes from the rule's material text, whose last field is 2, and not from the bag,
    // which is empty in this test.
    EXPECT_EQ(2, material->GetCount());
    EXPECT_EQ(nullptr, SClientCompound::GetMaterial(0, 2));
}
