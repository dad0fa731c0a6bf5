// The item mall: search requests and their masks, search results sorted into lists, deferred
// searches, price lists, and buying the purchase box one piece after another.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/c2s_rpc.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/logic/social/ib_shop.h"
#include "script/script_env.h"
#include "system/time.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/script_list.h"
#include "tests/support/named_call_recorder.h"

namespace {

// Any event name looked up on OnIBEvent yields a recorder, so a test sees whichever events the
// shop raises without declaring them first. Each call adds one text such as "OnOpRet(30)" to EV.
// Objects are written as "obj" because their printed address would differ from run to run.
// SyncSearchData logs the goods id and the number of values, not the values themselves.
const char* const kIbEventScript =
    "EV = {}\n"
    "local function fmt(v) if type(v) == 'userdata' then return 'obj' else return tostring(v) end end\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = fmt(select(i, ...)) end EV[#EV + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "OnIBEvent = setmetatable({}, {__index = function(_, k) return rec(k) end})\n"
    "G_IbMgr = { SyncSearchData = function(self, id, ...) EV[#EV + 1] = 'Sync(' .. id .. ',' .. select('#', ...) .. ')' end }\n";

// One goods record of a search result.
struct IbGoods {
    uint32_t id = 0;
    uint8_t tag = 0;
    uint8_t cut = 100;
    int16_t price = 50;
    // The all-ones defaults of the two counts and of the time keep a record out of the limit
    // lists; a test sets one field to get the goods into one list.
    uint16_t personal = 0xFFFF;
    uint16_t total = 0xFFFF;
    uint32_t limitTime = 0xFFFFFFFF;
    std::string values;  // packed script values
};

// Runs a real shop against a script environment that records events and a connection that records
// sent calls. Tests drive it by calling the shop, feeding it server bytes through Receive and
// moving the test clock, then compare TakeEvents and Sent.
class IbShopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(nullptr, m_Env);
        ASSERT_TRUE(m_Env->DoString(kIbEventScript));
        SSetClientScriptEnv(m_Env);
        SSetClientCore(&m_Core);
        m_Core.RefreshSecondsClock();
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        // With the clock pinned, time moves only through SAdvanceTestMilliSecondes, which makes
        // the waits of deferred searches exact.
        SSetTestMilliSecondes(5000);
        ASSERT_TRUE(m_Shop.Init());
    }
    void TearDown() override
    {
        // The shop leaves first, while the connection, core and script environment it was set up
        // with are still in place; the environment is released last, after the client's pointer to
        // it is cleared.
        m_Shop.OnExit();
        SClearTestMilliSecondes();
        m_Login.reset();
        SGetClientCommunication()->SetConnection(nullptr);
        SSetClientCore(nullptr);
        SSetClientScriptEnv(nullptr);
        // TearDown also runs when SetUp stopped at a failed assertion, so the environment may be
        // null here.
        if (m_Env)
            m_Env->Release();
    }
    // Returns the events since the last call, joined by spaces, and empties the list, so each
    // check covers just the steps since the one before.
    std::string TakeEvents()
    {
        return znvtest::TakeScriptList(m_Env, "EV");
    }
    // The named calls sent, the reliable queue's head taken off; each is acknowledged.
    std::vector<std::vector<uint8_t>> Sent()
    {
        return znvtest::TakeSentRecords(m_Conn);
    }
    // Builds the expected bytes of a named call with the client's own packer. The argument types
    // reach PushVal unchanged, so an unsigned value has to be written as 5u, not 5.
    template <class... A>
    static std::vector<uint8_t> Call(const char* name, const A&... values)
    {
        SC2SRPCCallerDef call(name);
        call.PushVal(values...);
        return std::vector<uint8_t>(call.GetData(), call.GetData() + call.GetLength());
    }
    // Writes the low `bytes` bytes of v, lowest first: the value 11 in two bytes becomes 0B 00.
    // The buffer is not grown, so it must already reach at + bytes, and bytes may be at most 4.
    static void Put(std::vector<uint8_t>& m, size_t at, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    // A search result of the kind with the records; `count` overrides the record count.
    static std::vector<uint8_t> Result(uint8_t kind, const std::vector<IbGoods>& goods, int count = -1)
    {
        // The header takes 9 bytes. Byte 1 stays 0, which marks a goods result, where price lists
        // carry 1 or 2. The 11, 22 and 33 are arbitrary but distinct, so a swapped field shows up
        // in the OnSearchRet text.
        std::vector<uint8_t> m(9, 0);
        m[0] = 121;
        Put(m, 2, 11, 2);
        Put(m, 4, 22, 2);
        m[6] = static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(goods.size()));
        m[7] = 33;
        m[8] = kind;
        for (const IbGoods& g : goods) {
            // A record is 362 fixed bytes followed by its packed values. Fields sit at odd offsets
            // too, such as 59 and 61, which is why they are written byte by byte.
            std::vector<uint8_t> r(362, 0);
            Put(r, 0, g.id, 4);
            std::memcpy(&r[4], "cloak", 5);
            Put(r, 36, 1, 4);
            Put(r, 52, 1, 2);
            r[54] = g.tag;
            r[55] = g.cut;
            Put(r, 56, static_cast<uint16_t>(g.price), 2);
            Put(r, 59, g.personal, 2);
            Put(r, 61, g.total, 2);
            Put(r, 63, g.limitTime, 4);
            std::memcpy(&r[70], "1,2,3,4", 7);
            // The last four fixed bytes give the length of the values, so the next record starts
            // at 362 plus that length; 10 bytes of values make a record of 372.
            Put(r, 358, static_cast<uint32_t>(g.values.size()), 4);
            r.insert(r.end(), g.values.begin(), g.values.end());
            m.insert(m.end(), r.begin(), r.end());
        }
        return m;
    }
    void Receive(const std::vector<uint8_t>& m) { m_Shop.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }
    // The call expected from Search(1, n2, n3, 4, 5, 6, 7): the third number does not travel as
    // given but as the mask made from it.
    static std::vector<uint8_t> SearchCall(int32_t n2, int32_t mask)
    {
        return Call("IBSpSrch", 1, static_cast<int>(n2), static_cast<int>(mask), 4, 5u, 6, 7, "", "", 0u);
    }

    IScriptEnv* m_Env = nullptr;
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    RecordingConnection m_Conn;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    SClientIBShop m_Shop;
};

}  // namespace

// The third number n is sent as 1 << n while the bit exists, as 0 from 32 on, as -1 for -1, and as
// 0 for the other negative number tried.
TEST_F(IbShopTest, SearchMasksAreShiftsWithinThirtyTwoBits)
{
    struct Case {
        int32_t n3;
        int32_t mask;
    } const cases[] = {{0, 1}, {5, 32}, {31, INT32_MIN}, {32, 0}, {40, 0}, {-1, -1}, {-7, 0}};
    for (const Case& c : cases) {
        // The round before left the shop busy; without Clear this search would be deferred and
        // Sent would be empty.
        m_Shop.Clear();
        m_Shop.Search(1, 2, c.n3, 4, 5, 6, 7);
        EXPECT_EQ((std::vector<std::vector<uint8_t>>{SearchCall(2, c.mask)}), Sent()) << c.n3;
        EXPECT_TRUE(m_Shop.IsBusy());
    }
    m_Shop.Clear();
    m_Shop.Search(1, 15, 0, 4, 5, 6, 7);
    EXPECT_TRUE(Sent().empty()) << "second number above 14";
    EXPECT_FALSE(m_Shop.IsBusy());
}

// One goods for each list, one plain and one repeated, six records in all. The lists hold
// positions among the sell items, so the repeat adds no sell item but adds position 0 to the free
// list again.
TEST_F(IbShopTest, ResultsSortIntoListsAndKindZeroStaysQuiet)
{
    IbGoods free;
    free.id = 1;
    free.tag = 3;
    IbGoods timed;
    timed.id = 2;
    timed.limitTime = 600;
    IbGoods total;
    total.id = 3;
    total.total = 9;
    IbGoods personal;
    personal.id = 4;
    personal.personal = 2;
    IbGoods plain;
    plain.id = 5;
    m_Shop.Search(1, 2, 0, 4, 5, 6, 7);
    m_Shop.Search(1, 3, 0, 4, 5, 6, 7);  // deferred
    // Takes the first search's call away, so that the later check for an empty queue speaks of the
    // deferred search alone.
    Sent();
    Receive(Result(0, {free, timed, total, personal, plain, free}));
    EXPECT_FALSE(m_Shop.IsBusy());
    EXPECT_EQ("", TakeEvents()) << "kind 0 raises nothing";
    EXPECT_EQ(5, m_Shop.GetSellItemsCnt()) << "the same goods twice are kept once";
    EXPECT_EQ(2, m_Shop.GetFreeCnt()) << "its position stands twice";
    EXPECT_EQ(1, m_Shop.GetTimeLimitCnt());
    EXPECT_EQ(1, m_Shop.GetTotalCntLimitCnt());
    EXPECT_EQ(1, m_Shop.GetPersonalCntLimitCnt());
    EXPECT_EQ(0, m_Shop.GetRankCnt());
    // Far longer than the 200 ms after which a deferred search goes out following other results,
    // so silence here means it was dropped.
    SAdvanceTestMilliSecondes(1000);
    m_Shop.TimeTrigger10FPS();
    EXPECT_TRUE(Sent().empty()) << "no deferred search after kind 0";

    // Kind 8 appends as a ranking, reported as kind 0.
    Receive(Result(8, {plain}));
    // Goods 5 is already held from the first result, so just the ranking grows.
    EXPECT_EQ(5, m_Shop.GetSellItemsCnt());
    EXPECT_EQ(1, m_Shop.GetRankCnt());
    EXPECT_EQ("OnSearchRet(11,1,22,0,33)", TakeEvents());
}

// The second search is held back while the first is under way. It is still held 100 ms after the
// result and leaves at 200 ms, with its third number 1 sent as mask 2, and makes the shop busy
// again.
TEST_F(IbShopTest, ADeferredSearchGoesOutAfterTheResultSettles)
{
    m_Shop.Search(1, 2, 0, 4, 5, 6, 7);
    m_Shop.Search(1, 3, 1, 4, 5, 6, 7);
    EXPECT_EQ(1u, Sent().size());
    IbGoods g;
    g.id = 8;
    Receive(Result(1, {g}));
    EXPECT_EQ("OnSearchRet(11,1,22,1,33)", TakeEvents());
    SAdvanceTestMilliSecondes(100);
    m_Shop.TimeTrigger10FPS();
    EXPECT_TRUE(Sent().empty());
    SAdvanceTestMilliSecondes(100);
    m_Shop.TimeTrigger10FPS();
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{SearchCall(3, 2)}), Sent());
    EXPECT_TRUE(m_Shop.IsBusy());
}

// A search asked while a price list is under way (as a script asks the next list from the first's
// event) goes out once the list settles, for either list.
TEST_F(IbShopTest, ASearchWaitingOnAPriceListGoesOutOnceItSettles)
{
    // Sub-id 1 raises the money event and 2 the IB event; both must release the waiting search in
    // the same way.
    for (const uint8_t sub : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(static_cast<int>(sub));
        m_Shop.Clear();
        m_Shop.Search(1, sub, 0, 4, 5, 6, 7);
        m_Shop.Search(1, 3, 1, 4, 5, 6, 7);
        EXPECT_EQ(1u, Sent().size());
        // A price list is an 8-byte header, with the entry count at byte 6, followed by 16 bytes
        // per entry.
        std::vector<uint8_t> prices(8 + 16, 0);
        prices[0] = 121;
        prices[1] = sub;
        prices[6] = 1;
        Receive(prices);
        EXPECT_FALSE(m_Shop.IsBusy());
        EXPECT_EQ(sub == 1 ? "OnSearchMoneyRet(0,1,0,0)" : "OnSearchIBRet(0,1,0,0)", TakeEvents());
        SAdvanceTestMilliSecondes(100);
        m_Shop.TimeTrigger10FPS();
        EXPECT_TRUE(Sent().empty()) << "not before the list settled";
        SAdvanceTestMilliSecondes(100);
        m_Shop.TimeTrigger10FPS();
        EXPECT_EQ((std::vector<std::vector<uint8_t>>{SearchCall(3, 2)}), Sent());
        EXPECT_TRUE(m_Shop.IsBusy());
    }
    // A list with no search waiting sends nothing later.
    m_Shop.Clear();
    std::vector<uint8_t> prices(8, 0);
    prices[0] = 121;
    prices[1] = 1;
    Receive(prices);
    SAdvanceTestMilliSecondes(1000);
    m_Shop.TimeTrigger10FPS();
    EXPECT_TRUE(Sent().empty());
}

// A refused message must leave both the lists and the event log as they were, so each bad message
// is followed by a check of both or by a good message whose single event is compared.
TEST_F(IbShopTest, MalformedResultsChangeNothing)
{
    IbGoods g;
    g.id = 1;
    Receive(Result(1, {g}));
    TakeEvents();
    Receive(Result(1, {}, 109));
    EXPECT_EQ(1, m_Shop.GetSellItemsCnt()) << "more than 108 records: refused";
    EXPECT_EQ("", TakeEvents());

    IbGoods a;
    a.id = 2;
    IbGoods b;
    b.id = 3;
    std::vector<uint8_t> cut = Result(1, {a, b});
    // The first record is whole and just the second lacks its last 10 bytes, yet the result is
    // dropped as one and no event is raised.
    cut.resize(cut.size() - 10);
    Receive(cut);
    EXPECT_EQ(1, m_Shop.GetSellItemsCnt()) << "a goods record that does not fit refuses the result";
    EXPECT_EQ("", TakeEvents());

    std::vector<uint8_t> prices(8 + 16, 0);
    prices[0] = 121;
    prices[1] = 1;
    prices[6] = 2;  // two entries announced, one present
    Receive(prices);
    EXPECT_EQ(0, m_Shop.GetMoneyDescCnt());
    prices.resize(8 + 32);
    // Skips the 8-byte header and the first 16-byte entry; the money stands at offset 4 of the
    // second entry. The count of 2 set earlier now matches the length.
    Put(prices, 8 + 16 + 4, 900, 4);
    Receive(prices);
    ASSERT_EQ(2, m_Shop.GetMoneyDescCnt());
    EXPECT_EQ(900u, m_Shop.GetMoneyDescByIdx(1)->Money);
    EXPECT_EQ("OnSearchMoneyRet(0,2,0,0)", TakeEvents());
}

// The packed values are handed to the scripts with the goods id, here 6 with two values, before
// the search event is raised.
TEST_F(IbShopTest, SearchValuesGoToTheScripts)
{
    SScriptValPacker packer;
    unsigned char buf[64];
    packer.SetBuffer(buf, sizeof buf);
    ASSERT_TRUE(packer.PushVal(4, "x"));
    IbGoods g;
    g.id = 6;
    // Copied with an explicit length, since packed bytes may contain zeros that would end a plain
    // text copy.
    g.values.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(packer.GetLen()));
    Receive(Result(1, {g}));
    EXPECT_EQ("Sync(6,2) OnSearchRet(11,1,22,1,33)", TakeEvents());
}

// The newest goods stand at index 0, so ChgBuyChoice(0, 2, 3) changes B, while buying starts from
// the oldest, A. One IBBuy is in flight at a time: a result of 0 sends the next, and after the
// last one OnBuyFinished is raised and the total returns to 0.
TEST_F(IbShopTest, TheBoxBuysTheFirstAddedGoodsFirst)
{
    m_Shop.AddToBox(100, "A");
    m_Shop.AddToBox(200, "B");
    m_Shop.ChgBuyChoice(0, 2, 3);
    ASSERT_EQ(2, m_Shop.GetCurBoxItemCnt());
    EXPECT_STREQ("B", m_Shop.GetCurBoxItemToFriend(0));
    EXPECT_EQ(nullptr, m_Shop.GetCurBoxItemToFriend(2));
    m_Shop.BuyItemsInBox();
    EXPECT_EQ(2, m_Shop.GetTotalBuyCnt());
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("IBBuy", 100u, "A", 0, 0)}), Sent());
    m_Shop.Search(1, 2, 0, 4, 5, 6, 7);
    EXPECT_TRUE(Sent().empty()) << "a search waits while the box is bought";
    m_Shop.OnIBOpRet(0);
    EXPECT_EQ("OnBuySuc(obj)", TakeEvents());
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{Call("IBBuy", 200u, "B", 2, 3)}), Sent());
    m_Shop.OnIBOpRet(0);
    EXPECT_EQ("OnBuySuc(obj) OnBuyFinished()", TakeEvents());
    EXPECT_EQ(0, m_Shop.GetTotalBuyCnt());
    EXPECT_FALSE(m_Shop.IsBusy());
}

// A result other than 0 ends the purchase: B is never asked for and the whole box is emptied, so
// the shop is free again.
TEST_F(IbShopTest, AFailedStepDropsTheBoxAndResultsAreReported)
{
    m_Shop.AddToBox(100, "A");
    m_Shop.AddToBox(200, "B");
    m_Shop.BuyItemsInBox();
    Sent();
    m_Shop.OnIBOpRet(30);
    EXPECT_EQ(0, m_Shop.GetCurBoxItemCnt());
    EXPECT_FALSE(m_Shop.IsBusy());
    EXPECT_EQ("OnOpRet(30) OnIBOperRet(30)", TakeEvents());
    EXPECT_TRUE(Sent().empty());

    // Results 3 and 17 have a text, 7 gives 0 and 23 gives -1. Result 3 below therefore raises no
    // script event, unlike 30 above.
    EXPECT_EQ(355, SClientIBShop::ResultTextId(3));
    EXPECT_EQ(0, SClientIBShop::ResultTextId(7));
    EXPECT_EQ(365, SClientIBShop::ResultTextId(17));
    EXPECT_EQ(-1, SClientIBShop::ResultTextId(23));
    m_Shop.OnIBOpRet(3);
    EXPECT_EQ("", TakeEvents()) << "results with a text go to the message channel";
}
