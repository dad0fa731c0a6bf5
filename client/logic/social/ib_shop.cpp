// The item mall module: search results sorted into lists, price lists, the purchase box and
// trying goods on the player's character or on the mall's model character.
#include "client/logic/social/ib_shop.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include <lua.hpp>

#include "base/output.h"
#include "base/time_trigger.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/logic_random.h"
#include "client/core/login_records.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player/player_cfg.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

// Fills the mall's goods and price lists from server records, sends search and purchase calls, and
// dresses the player's character or a model NPC in goods. ProcessRecord takes each record to its
// handler, which rebuilds the lists and tells the scripts through OnIBEvent. One state, m_State,
// gates searching and buying: a search asked while busy waits in m_PendingSearch until a result
// arms it and the 10 FPS trigger sends it. Buying runs as a chain, where BuyStep sends one box
// entry and OnIBOpRet removes it and calls BuyStep again. The index lists hold positions in
// m_SellItems, so goods and indexes are emptied together.
enum : uint32_t {
    IB_KIND_RANK = 8,
    IB_TAG_FREE = 3,
    // The record's 16-bit total and personal limits use this value for "no limit"; OnSearchResult
    // compares the raw fields with it.
    IB_NO_LIMIT16 = 0xFFFF,
    IB_MSG_CHANNEL = 12,
};

// Text ids of mall results 1..22.
const int32_t kIbResultText[SClientIBShop::RESULT_TEXTS] = {353, 354, 355, 356, 357, 358, 0, 359, 360, 361, 362,
                                                            0,   0,   0,   363, 0,   365, 0, 0,   0,   0,   0};

// The mall records after the category and sub-id bytes. A good is 362 bytes and the values
// packed for the scripts, whose length its last field gives.
using namespace SRecordFields;
// The fixed part adds up as 4+32+16+2+1+1+2+1+2+2+4+2+1+32+256+4 = 362 bytes. The 18 in Block is
// the position of "extra", counted from 0 with the Skip included, so a field added or removed
// before it changes that number too.
constexpr SRecordField kIbGoodsFields[] = {
    U32("sell"),      NameCut("name", 32), I32("genre"),  I32("detail"), I32("particular"), I32("level"),
    U16("count"),     U8("tag"),           U8("cut"),     U16("price"),  Skip(1),           U16("personal"),
    U16("total"),     U32("limit time"),   U16("alt count"), U8("bind"), Bytes("group", 32), NameCut("pack", 256),
    I32("extra"),     Block("values", 18)};
constexpr SRecordLayout kIbGoods = SRecordLayoutOf(0, kIbGoodsFields);
// The 2 in List is the position of "count", which must match the number of goods in the record.
constexpr SRecordField kIbSearch[] = {
    I16("a"), I16("b"), U8("count"), U8("c"), U8("kind"),
    List("goods", kIbGoods, SRecordListCount::Exact, 2, SClientIBShop::MAX_SELL_ITEMS)};
constexpr SRecordField kIbPriceFields[] = {U32("sell"), U32("money"), I32("price"), U32("self")};
constexpr SRecordLayout kIbPrice = SRecordLayoutOf(0, kIbPriceFields);
constexpr SRecordField kIbPrices[] = {
    I16("a"), I16("b"), U8("count"), U8("c"),
    List("prices", kIbPrice, SRecordListCount::Exact, 2, SClientIBShop::MAX_MONEY_DESCS)};
// Sub-ids 1 and 2 share one layout; ProcessRecord tells them apart only by the event it raises.
constexpr SRecordLayout kIbLayouts[] = {SRecordLayoutOf(0, kIbSearch), SRecordLayoutOf(1, kIbPrices),
                                        SRecordLayoutOf(2, kIbPrices)};
constexpr SRecordSchema kIbSchema = SRecordSchemaOf("Item mall", true, kIbLayouts);

// The layouts' structs.
struct IbGoods {
    // The members below follow the field table one for one and in its order, so the two have to
    // change together.
    static constexpr const auto& kFields = kIbGoodsFields;
    uint32_t sell;
    std::string name;
    int32_t genre, detail, particular, level;
    uint32_t count, tag, cut, price;
    // Holds the place of the Skip byte, so that the members after it stay in line with the table.
    SRecordSkip skipped;
    uint32_t personal, total, limitTime, altCount, bind;
    SRecordArea group;
    std::string pack;
    int32_t extra;
    SRecordArea values;
};
struct IbSearch {
    static constexpr const auto& kFields = kIbSearch;
    int32_t a, b;
    uint32_t count, c, kind;
    SRecordList goods;
};
struct IbPrice {
    static constexpr const auto& kFields = kIbPriceFields;
    uint32_t sell, money;
    int32_t price;
    uint32_t self;
};
struct IbPrices {
    static constexpr const auto& kFields = kIbPrices;
    int32_t a, b;
    uint32_t count, c;
    SRecordList prices;
};

// Every event of the mall reaches the scripts under the one name OnIBEvent, with the mall's own
// event name as the first argument.
template <class... A>
void RaiseIbEvent(const char* function, const A&... args)
{
    SRaiseScriptEvent("OnIBEvent", function, args...);
}

// The scheduler takes a plain function and a void pointer. The cast is right only because Init
// registers this very class's pointer with it.
void OnIbBreath(void* self) { static_cast<SClientIBShop*>(self)->TimeTrigger10FPS(); }

// A text into a field: at most size - 1 characters, always terminated.
SNpc* LocalCharacter()
{
    // Null before there is a local player, so callers check the result before they touch the
    // character.
    SPlayer* p = SGetLocalPlayer();
    return p ? p->GetNpc() : nullptr;
}

// Wraps the pointer itself and copies nothing, so the script object is good only as long as the
// description it points to. A null description also gets a null type name.
SSCRIPTOBJARG IbGoodsObj(SClientIbItemDesc* d)
{
    SSCRIPTOBJARG a;
    a.m_pObject = d;
    a.m_pszType = d ? "SClientIbItemDesc" : nullptr;
    return a;
}

}  // namespace

// Fails only when a script environment exists and the module cannot be set there as IBMgr. Without
// an environment it starts all the same.
bool SClientIBShop::Init()
{
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SClientIBShop"}) || !env->SetByPath("IBMgr")))
        return false;
    // One record holds at most this many entries, so filling an empty list from it needs no
    // reallocation.
    m_SellItems.reserve(MAX_SELL_ITEMS);
    m_MoneyDescs.reserve(MAX_MONEY_DESCS);
    m_State = STATE_IDLE;
    // A fresh SSearchParams has -1 in m_Num[0], which means that no search waits.
    m_PendingSearch = SSearchParams();
    m_ResultTime = 0;
    m_ModelMode = 0;
    m_TotalBuyCnt = 0;
    // A world without a core's scheduler starts all the same; deferred searches then wait.
    SRegTimeTrigger(STTL_10FPS, &OnIbBreath, this);
    return true;
}

// Counts capacity and not size, because reserved storage is held even while a list is empty. The
// index lists and the strings' own heap memory are not in the sum.
uint32_t SClientIBShop::GetMemUsed(std::ostringstream& out)
{
    const size_t bytes = sizeof(*this) + m_SellItems.capacity() * sizeof(SClientIbItemDesc) +
                         m_MoneyDescs.capacity() * sizeof(SClientIbBuyMoneyDesc) +
                         m_Box.capacity() * sizeof(SClientIbItemBuyMethord);
    out << "SClientIBShop:" << bytes << "\n";
    return static_cast<uint32_t>(bytes);
}

const SRecordSchema* SClientIBShop::GetRecordSchema() const { return &kIbSchema; }

void SClientIBShop::ProcessRecord(const SRecordValues& v)
{
    switch (v.GetSubId()) {
    case 0:
        OnSearchResult(v);
        break;
    case 1:
        OnPriceList(v, "OnSearchMoneyRet");
        break;
    case 2:
        OnPriceList(v, "OnSearchIBRet");
        break;
    default:
        break;
    }
}

void SClientIBShop::OnSearchResult(const SRecordValues& v)
{
    const IbSearch r = SRecordAs<IbSearch>(v);
    const uint32_t count = r.goods.count, kind = r.kind;
    // A ranking adds to the goods already listed, so its indexes and those of the other lists
    // point into the same m_SellItems. Any other kind starts from empty lists.
    if (kind != IB_KIND_RANK)
        ClearSellLists();
    IScriptEnv* env = SGetClientScriptEnv();
    r.goods.Each<IbGoods>([this, env, kind](const IbGoods& g) {
        SClientIbItemDesc d;
        d.SellId = g.sell;
        SCopyTextField(d.Name, sizeof d.Name, g.name.c_str());
        SCopyTextField(d.m_PackText, sizeof d.m_PackText, g.pack.c_str());
        d.TmltId.m_Genre = g.genre;
        d.TmltId.m_Detail = g.detail;
        d.TmltId.m_Particular = g.particular;
        d.TmltId.m_Level = g.level;
        const std::string group = g.group.Text();
        // A group text that does not parse leaves the default template id instead of whatever the
        // attempt wrote.
        if (!SStrToItemTemplateId(group.c_str(), d.GroupId))
            d.GroupId = SItemTemplateId();
        const uint32_t personal = g.personal, total = g.total;
        // The record hands 16-bit fields over unsigned; the cast reads them as signed, so 0xFFFF
        // becomes -1. The price below is treated alike.
        d.m_Count = static_cast<int16_t>(g.count);
        d.Tag = static_cast<int32_t>(g.tag);
        d.Cut = static_cast<int32_t>(g.cut);
        d.Price = static_cast<int16_t>(g.price);
        d.BuyLimitTime = g.limitTime;
        // A total of 50 gives 50. A total of 0, or 0xFFFF read as -1, is not above zero, so the
        // alternative count is taken.
        d.BuyLimitCnt = static_cast<int16_t>(total) > 0 ? static_cast<int16_t>(total)
                                                        : static_cast<int16_t>(g.altCount);
        d.BuyTotalLimitCnt = 0;
        d.CanUseBind = g.bind;
        d.Type = static_cast<int32_t>(kind);

        // Goods are unique by SellId. If a ranking names a good that already stands at position 3,
        // no second entry is made and 3 goes into m_RankIdx; the entry keeps the values it came
        // with first.
        int32_t pos = -1;
        for (size_t i = 0; i < m_SellItems.size() && pos < 0; ++i)
            if (m_SellItems[i].SellId == d.SellId)
                pos = static_cast<int32_t>(i);
        if (pos < 0) {
            m_SellItems.push_back(d);
            pos = static_cast<int32_t>(m_SellItems.size()) - 1;
        }
        // The first match wins, so a good enters at most one list per record: ranking, then free,
        // time limit, total limit, personal limit. With tag 0, cut 80, limit time 0xFFFFFFFF and
        // total 50 it lands in m_TotalLimitIdx, whatever its personal limit. A good that matches
        // nothing is reachable only through m_SellItems.
        if (kind == IB_KIND_RANK)
            m_RankIdx.push_back(pos);
        else if (d.Tag == IB_TAG_FREE || d.Cut == 0)
            m_FreeIdx.push_back(pos);
        else if (d.BuyLimitTime != 0xFFFFFFFFu)
            m_TimeLimitIdx.push_back(pos);
        else if (total != IB_NO_LIMIT16)
            m_TotalLimitIdx.push_back(pos);
        else if (personal != IB_NO_LIMIT16)
            m_PersonalLimitIdx.push_back(pos);

        const SRecordArea values = g.values;
        // Goods without packed values, or a client without scripts, skip the call.
        if (values.size > 0 && env) {
            SScriptCallHelper call(env, SScriptFuncPath("G_IbMgr", "SyncSearchData"), true);
            // The sell id goes on the Lua stack first and the unpacked values follow as further
            // arguments. The function runs only if both steps succeed.
            if (call.PushArg(static_cast<unsigned int>(d.SellId)) &&
                SScriptUnpackVals(env->GetLuaState(), values.data, values.PackedLen()))
                call.Call();
        }
    });
    // Idle before the event below, so a search that a script asks from OnSearchRet goes out at
    // once and does not wait.
    m_State = STATE_IDLE;
    // A result of kind 0 fills the lists without raising OnSearchRet.
    if (kind == 0)
        return;
    // Scripts see a ranking as kind 0, not 8.
    RaiseIbEvent("OnSearchRet", r.a, static_cast<int>(count), r.b, static_cast<int>(kind == IB_KIND_RANK ? 0 : kind),
                 static_cast<int>(r.c));
    // If the event handler has already sent a search, that call emptied m_PendingSearch and
    // nothing is armed here.
    ArmPendingSearch();
}

void SClientIBShop::ArmPendingSearch()
{
    if (m_PendingSearch.m_Num[0] != -1) {
        // 0 means "not armed", so a result at the clock's zero arms at 1.
        const uint32_t now = SGetMilliSecondes();
        m_ResultTime = now != 0 ? now : 1;
    }
}

void SClientIBShop::OnPriceList(const SRecordValues& v, const char* event)
{
    // A price list replaces the one before it, so pointers from GetMoneyDescByIdx do not outlast
    // the next record.
    m_MoneyDescs.clear();
    const IbPrices r = SRecordAs<IbPrices>(v);
    r.prices.Each<IbPrice>([this](const IbPrice& e) {
        SClientIbBuyMoneyDesc d;
        d.SellId = e.sell;
        d.Money = e.money;
        d.IbPrice = e.price;
        d.IsSelf = e.self;
        m_MoneyDescs.push_back(d);
    });
    RaiseIbEvent(event, r.a, static_cast<int>(r.prices.count), r.b, static_cast<int>(r.c));
    m_State = STATE_IDLE;
    // A search asked while the list was under way (a script asks the next one from this very
    // event, before the module is idle) goes out once the list settles, as after a search result;
    // nothing else would ever send it.
    ArmPendingSearch();
}

void SClientIBShop::TimeTrigger10FPS()
{
    // Three things must hold: a result has armed the timer, a search waits, and DEFER_MS has gone
    // by. Armed at 1000 ms, the search goes out on the first tick from 1200 ms on.
    if (m_ResultTime == 0 || m_PendingSearch.m_Num[0] == -1 || SGetMilliSecondes() - m_ResultTime < DEFER_MS)
        return;
    // Disarmed before the call, so if Search finds the module busy and stores the request again,
    // it waits for the next result and is not retried on each tick.
    m_ResultTime = 0;
    // A copy is needed because Search resets m_PendingSearch, which would pull the texts away from
    // under the pointers passed here.
    const SSearchParams p = m_PendingSearch;
    Search(p.m_Num[0], p.m_Num[1], p.m_Num[2], p.m_Num[3], static_cast<uint32_t>(p.m_Num[4]), p.m_Num[5], p.m_Num[6],
           p.m_Text1.c_str(), p.m_Text2.c_str(), static_cast<uint32_t>(p.m_Num[7]));
}

void SClientIBShop::Search(int32_t n1, int32_t n2, int32_t n3, int32_t n4, uint32_t n5, int32_t n6, int32_t n7,
                           const char* text1, const char* text2, uint32_t n8)
{
    // The cast turns negative values into huge ones, so this one test lets through exactly 0 to
    // 14.
    if (static_cast<uint32_t>(n2) > 14)
        return;
    // There is a single waiting place: a later search overwrites an earlier one that has not gone
    // out. Null texts are stored as empty strings.
    if (m_State != STATE_IDLE) {
        SSearchParams& p = m_PendingSearch;
        // n5 and n8 are kept as signed numbers here and cast back in TimeTrigger10FPS, which
        // preserves their bits.
        const int32_t nums[8] = {n1, n2, n3, n4, static_cast<int32_t>(n5), n6, n7, static_cast<int32_t>(n8)};
        std::copy(nums, nums + 8, p.m_Num);
        p.m_Text1 = text1 ? text1 : "";
        p.m_Text2 = text2 ? text2 : "";
        return;
    }
    // A search sent now makes the one still waiting obsolete, so that one is dropped.
    m_PendingSearch = SSearchParams();
    // -1 asks for everything; a shift outside the 32 bits of the mask asks for nothing.
    int32_t mask = 0;
    // Turns a bit number into a mask: 3 gives 8, 0 gives 1. The shift is done unsigned so that bit
    // 31 is well defined.
    if (n3 == -1)
        mask = -1;
    else if (n3 >= 0 && n3 < 32)
        mask = static_cast<int32_t>(static_cast<uint32_t>(1) << n3);
    SC2SRPCCallerDef call("IBSpSrch");
    if (call.PushVal(static_cast<int>(n1), static_cast<int>(n2), static_cast<int>(mask), static_cast<int>(n4),
                     static_cast<unsigned int>(n5), static_cast<int>(n6), static_cast<int>(n7), text1 ? text1 : "",
                     text2 ? text2 : "", static_cast<unsigned int>(n8)))
        call.DoCall(true, 10000, true);
    // From here further searches are parked and purchases refused, until a search result, a price
    // list, an operation result or Clear sets the state back to idle.
    m_State = STATE_SEARCHING;
}

// Serves Unit and OnExit as well. It also breaks off a purchase chain, which OnIBOpRet notices by
// the changed state. The price list, m_ModelProf and m_TotalBuyCnt keep their values.
void SClientIBShop::Clear()
{
    if (SPlayerItemList* list = SGetLocalItemList())
        list->ClearTryOn();
    m_State = STATE_IDLE;
    ClearSellLists();
    m_Box.clear();
    m_PendingSearch = SSearchParams();
    m_ResultTime = 0;
    m_ModelMode = 0;
}

// The index lists store positions, so emptying only the goods would leave them pointing past the
// end.
void SClientIBShop::ClearSellLists()
{
    m_SellItems.clear();
    m_RankIdx.clear();
    m_TimeLimitIdx.clear();
    m_TotalLimitIdx.clear();
    m_PersonalLimitIdx.clear();
    m_FreeIdx.clear();
}

// Looks the item up on every fetch and writes count, bind flag and pack text onto it. Gives null
// when the index is out of range, there is no item manager or the template yields no item. The
// pointer leads into m_SellItems and is good only until the goods are cleared or added to.
SClientIbItemDesc* SClientIBShop::GetSellItemByIdx(int32_t i)
{
    if (i < 0 || i >= GetSellItemsCnt())
        return nullptr;
    SClientIbItemDesc& d = m_SellItems[static_cast<size_t>(i)];
    SItemMgr* items = SGetWorldItemMgr();
    d.SellItem = items ? items->GetDescItemById(d.TmltId) : nullptr;
    if (!d.SellItem)
        return nullptr;
    d.SellItem->SetCount(d.m_Count);
    d.SellItem->SetUIParam(static_cast<int32_t>(d.CanUseBind));
    d.SellItem->ParsePackItems(d.m_PackText);
    return &d;
}

// Goes through two indexes: with a list of {4, 7}, i = 1 gives the good at position 7 of
// m_SellItems.
SClientIbItemDesc* SClientIBShop::ByList(const std::vector<int32_t>& list, int32_t i)
{
    return i >= 0 && i < static_cast<int32_t>(list.size()) ? GetSellItemByIdx(list[static_cast<size_t>(i)]) : nullptr;
}

// A linear search that leaves SellItem as it is; callers who need the item look it up themselves.
const SClientIbItemDesc* SClientIBShop::FindGoods(uint32_t sellId) const
{
    for (const SClientIbItemDesc& d : m_SellItems)
        if (d.SellId == sellId)
            return &d;
    return nullptr;
}

// --- the purchase box ---

void SClientIBShop::AddToBox(uint32_t sellId, const char* text)
{
    SClientIbItemBuyMethord entry;
    // The entry holds its own copy, so it survives the next search. A good that is not listed
    // still gets in with its id alone, since the purchase call sends no other part of the
    // description.
    if (const SClientIbItemDesc* d = FindGoods(sellId))
        entry.m_Item = *d;
    else
        entry.m_Item.SellId = sellId;
    entry.m_ToFriend = text ? text : "";
    // New entries go to the front while buying takes from the back. Adding A, B and C gives {C, B,
    // A}; index 0 is the newest and A is bought first.
    m_Box.insert(m_Box.begin(), entry);
}

void SClientIBShop::DelFromBox(int32_t i)
{
    // Entries behind the removed one move down by one, so box indexes held by a caller change
    // their meaning.
    if (i >= 0 && i < GetCurBoxItemCnt())
        m_Box.erase(m_Box.begin() + i);
}

void SClientIBShop::ChgBuyChoice(int32_t i, int32_t timeChoice, int32_t attr)
{
    if (i < 0 || i >= GetCurBoxItemCnt())
        return;
    m_Box[static_cast<size_t>(i)].m_TimeChoice = timeChoice;
    m_Box[static_cast<size_t>(i)].m_SeledAttr = attr;
}

int32_t SClientIBShop::GetCurBoxItemTimeChoice(int32_t i) const
{
    return i >= 0 && i < GetCurBoxItemCnt() ? m_Box[static_cast<size_t>(i)].m_TimeChoice : 0;
}

int32_t SClientIBShop::GetCurBoxItemSeledAttr(int32_t i) const
{
    return i >= 0 && i < GetCurBoxItemCnt() ? m_Box[static_cast<size_t>(i)].m_SeledAttr : 0;
}

// Null means no such entry, while an empty string means an entry without a text. The pointer is
// good only while the entry stays where it is in the box.
const char* SClientIBShop::GetCurBoxItemToFriend(int32_t i) const
{
    return i >= 0 && i < GetCurBoxItemCnt() ? m_Box[static_cast<size_t>(i)].m_ToFriend.c_str() : nullptr;
}

void SClientIBShop::BuyItemsInBox()
{
    // Refused during a search too, because m_State can hold only one activity at a time.
    if (m_State != STATE_IDLE || m_Box.empty())
        return;
    m_State = STATE_BUYING;
    // Keeps the size at the start, as the box shrinks with each purchase: a total of 3 with 1
    // entry left means 2 are done.
    m_TotalBuyCnt = GetCurBoxItemCnt();
    BuyStep();
}

void SClientIBShop::BuyStep()
{
    if (m_Box.empty()) {
        // Idle before the event, so a handler of OnBuyFinished can start a search or another
        // purchase.
        m_State = STATE_IDLE;
        RaiseIbEvent("OnBuyFinished");
        return;
    }
    // The last entry is the one added first.
    const SClientIbItemBuyMethord& e = m_Box.back();
    SC2SRPCCallerDef call("IBBuy");
    if (call.PushVal(static_cast<unsigned int>(e.m_Item.SellId), e.m_ToFriend.c_str(), static_cast<int>(e.m_TimeChoice),
                     static_cast<int>(e.m_SeledAttr)))
        call.DoCall(true, 10000, true);
}

// Result 1 gives 353, result 7 gives 0, and 0 or 23 give -1. The table starts at result 1, hence
// the minus one.
int32_t SClientIBShop::ResultTextId(int32_t result)
{
    return result >= 1 && result <= RESULT_TEXTS ? kIbResultText[result - 1] : -1;
}

void SClientIBShop::ReportResult(int32_t result)
{
    if (result == 0)
        return;
    // Results 1 to 22 go to the system message, larger ones to the scripts as OnIBOperRet.
    // Negative ones match neither branch and are dropped.
    const int32_t text = ResultTextId(result);
    if (text >= 0)
        SSysMessageId(static_cast<uint32_t>(text), result, IB_MSG_CHANNEL, 0);
    else if (result > RESULT_TEXTS)
        RaiseIbEvent("OnIBOperRet", static_cast<int>(result));
}

void SClientIBShop::OnIBOpRet(int32_t result)
{
    if (m_State == STATE_BUYING) {
        if (result == 0 && !m_Box.empty()) {
            // A copy, because the script gets a pointer to it and the event may remove the box
            // entry. The pointer ends with this call, so scripts must not keep it.
            SClientIbItemDesc bought = m_Box.back().m_Item;
            SItemMgr* items = SGetWorldItemMgr();
            bought.SellItem = items ? items->GetDescItemById(bought.TmltId) : nullptr;
            RaiseIbEvent("OnBuySuc", IbGoodsObj(&bought));
            // The event may have run Clear.
            if (m_State != STATE_BUYING)
                return;
            // The handler may also have taken entries out of the box while the state stayed at
            // buying, so the box is checked again before the pop.
            if (!m_Box.empty())
                m_Box.pop_back();
            if (m_Box.empty())
                m_TotalBuyCnt = 0;
            // Sends the next entry, or ends the chain with OnBuyFinished if that was the last.
            BuyStep();
            return;
        }
        // A failed purchase gives up the whole rest of the box, not only the entry that failed.
        m_Box.clear();
        m_State = STATE_IDLE;
        RaiseIbEvent("OnOpRet", static_cast<int>(result));
        ReportResult(result);
        return;
    }
    // Purchases are dealt with above, so the state this ends is a search.
    if (m_State >= 1 && m_State <= 8)
        m_State = STATE_IDLE;
    ReportResult(result);
}

void SClientIBShop::ReqOpenIBTrade(int32_t v)
{
    SC2SRPCCallerDef call("ReqOpRMS");
    if (call.PushVal(static_cast<int>(v)))
        call.DoCall(true, 10000, true);
}

// --- trying on ---

int32_t SClientIBShop::ModelProf(const SNpc* npc) const
{
    // The profession chosen through ChgModelByProf goes before that of the character.
    return m_ModelProf >= 0 && m_ModelProf <= 2 ? m_ModelProf : (npc ? npc->GetProfession() : 0);
}

void SClientIBShop::Open(int32_t mode)
{
    ClearTryed();
    // Any mode but 0 turns both forms of Try off; OnlyTry does not look at it.
    m_ModelMode = mode;
    SNpc* npc = LocalCharacter();
    SNpcSet* npcs = SNpcSet::Instance();
    if (!npc || !npcs)
        return;
    // The slot is emptied first, so the new model takes the place of the one from an earlier Open.
    npcs->DestroyModelNpcAt(MODEL_SLOT);
    SNpc* model = npcs->CreateModelNpcAt(MODEL_SLOT, npc->GetTemplateId());
    // Copies the character's four figure parts so that the model starts out looking like the
    // player. A failed creation skips the loop.
    for (int32_t part = 0; model && part < 4; ++part)
        model->ChgFigure(part, npc->GetFigurePart(part));
}

void SClientIBShop::Close()
{
    m_ModelMode = 0;
    if (SNpcSet* npcs = SNpcSet::Instance())
        npcs->DestroyModelNpcAt(MODEL_SLOT);
    ClearTryed();
}

void SClientIBShop::ChgModelByProf(int32_t prof)
{
    // Negative professions would name no model template either.
    if (prof < 0 || prof > 2)
        return;
    // Stored before the checks below, so the choice holds even when no model can be built yet.
    m_ModelProf = prof;
    SNpc* npc = LocalCharacter();
    SNpcSet* npcs = SNpcSet::Instance();
    if (!npc || !npcs)
        return;
    npcs->DestroyModelNpcAt(MODEL_SLOT);
    // Each profession has two neighbouring templates, picked by sex: profession 0 starts from 1,
    // profession 1 from 3, profession 2 from 5, and the sex is added.
    SNpc* model = npcs->CreateModelNpcAt(MODEL_SLOT, SProfToSex(prof) + 2 * prof + 1);
    // The player's own figure is copied only onto a model of the same profession; others keep the
    // look of their template.
    if (model && prof == npc->GetProfession())
        for (int32_t part = 0; part < 4; ++part)
            model->ChgFigure(part, npc->GetFigurePart(part));
    RaiseIbEvent("ChgModelReady");
}

void SClientIBShop::TryDesc(const SItemTemplateId& id, uint32_t sellId, int32_t cut, int32_t price)
{
    SItemMgr* items = SGetWorldItemMgr();
    SPlayerItemList* list = SGetLocalItemList();
    SItem* desc = items && list ? items->GetDescItemById(id) : nullptr;
    if (!desc)
        return;
    // The sell id travels on the item itself, and MoveAllTryedToBox later reads it back from
    // there.
    desc->SetMallGoods(sellId);
    // In 64 bits: the discount times the price stays exact before the division.
    desc->SetUserPrice(static_cast<int32_t>(static_cast<int64_t>(cut) * price / 100));
    list->TryOnItem(desc);
}

void SClientIBShop::Try(uint32_t sellId)
{
    if (m_State != STATE_IDLE || !SGetLocalPlayer())
        return;
    const SClientIbItemDesc* d = FindGoods(sellId);
    // Only goods of the current lists can be tried by id.
    if (!d || m_ModelMode != 0)
        return;
    TryDesc(d->TmltId, d->SellId, d->Cut, d->Price);
}

void SClientIBShop::Try(int32_t genre, int32_t detail, int32_t particular, int32_t level, uint32_t sellId, int32_t cut,
                        int32_t price)
{
    // Does not ask for the idle state, since everything it needs comes in as arguments and the
    // goods lists are not read.
    if (!SGetLocalPlayer() || m_ModelMode != 0)
        return;
    const SItemTemplateId id{genre, detail, particular, level};
    TryDesc(id, sellId, cut, price);
}

void SClientIBShop::OnlyTry(uint32_t sellId)
{
    if (m_State != STATE_IDLE || !SGetLocalPlayer())
        return;
    const SClientIbItemDesc* d = FindGoods(sellId);
    SItemMgr* items = SGetWorldItemMgr();
    SItem* item = d && items ? items->GetDescItemById(d->TmltId) : nullptr;
    SNpcSet* npcs = SNpcSet::Instance();
    SNpc* model = npcs ? npcs->GetModelNpc(MODEL_SLOT) : nullptr;
    if (!item || !model)
        return;
    const int32_t p = ModelProf(LocalCharacter());
    const int32_t s = SProfToSex(p);
    // The figure resource has two columns per profession, one for each sex: profession 1 reads
    // offset 2 plus the sex. Only the model changes; nothing enters the try-on box, so
    // MoveAllTryedToBox does not see goods shown this way.
    model->ChgFigure(item->ColInt(ITEMT_FIGURE_PART), static_cast<uint32_t>(item->ColInt(ITEMT_RES_PROF + 2 * p + s)));
    RaiseIbEvent("OnlyTrySucess", SItemScriptObj(item));
}

void SClientIBShop::OnlyClearTryed(int32_t part)
{
    SNpc* npc = LocalCharacter();
    SNpcSet* npcs = SNpcSet::Instance();
    SNpc* model = npcs ? npcs->GetModelNpc(MODEL_SLOT) : nullptr;
    if (m_State != STATE_IDLE || !npc || !model)
        return;
    // Follows the rule of ChgModelByProf: a model of the player's profession gets the player's own
    // part back, another one its reset part.
    if (ModelProf(npc) == npc->GetProfession())
        model->ChgFigure(part, npc->GetFigurePart(part));
    else
        model->ResetFigurePart(part);
    RaiseIbEvent("OnlyClearTryedSucess", static_cast<int>(part));
}

void SClientIBShop::MoveAllTryedToBox(const char* text)
{
    SPlayerItemList* list = SGetLocalItemList();
    const SItemGrid* box = list ? list->GetBoxByPlace(ITEM_PLACE_TRYON) : nullptr;
    if (!box)
        return;
    for (int32_t col = 0; col < box->GetWidth(); ++col) {
        const SItem* item = list->GetItemByPlace(ITEM_PLACE_TRYON, col);
        if (!item)
            continue;
        // The sell id is read before the cell is emptied, and the item is not touched afterwards.
        const uint32_t goods = static_cast<uint32_t>(item->GetMallGoods());
        list->ClearTryOnCell(col);
        // Columns are walked upwards and each entry goes to the front of the box, so among these
        // goods the lowest column is bought first. All get the same text.
        AddToBox(goods, text);
    }
}

void SClientIBShop::ReqRmvIBSuit(int32_t column)
{
    SPlayerItemList* list = SGetLocalItemList();
    // Takes the piece off locally; no call goes to the server.
    if (column >= 0 && list)
        list->ClearTryOnCell(column);
}

void SClientIBShop::ClearTryed()
{
    if (SPlayerItemList* list = SGetLocalItemList())
        list->ClearTryOn();
}
