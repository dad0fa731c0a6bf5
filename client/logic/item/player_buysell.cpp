// The open NPC shop of the local player: the shop and goods tables, the open and change
// messages, the buy check with its currencies, and the buy and sell requests.
#include <cstdint>

#include "base/output.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_records.h"
#include "client/logic/item/item_grid.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc.h"

namespace {

// The ITEM_RESULT values are the codes handed to SShowItemResultMsg. BUYSELL_SHOPS is also the
// highest valid shop id, since shop ids start at 1 and block 0 holds the list of shops.
enum : int32_t {
    ITEM_RESULT_NO_ITEM = 8,
    ITEM_RESULT_NO_MONEY = 10,
    ITEM_RESULT_NO_POINTS = 27,
    ITEM_RESULT_VIP = 28,
    BUYSELL_SHOPS = SDerivedCfgBlocks::SHOP_COUNT,
};

// Index 0 gives the list of shops and 1 to BUYSELL_SHOPS the goods table of that shop. The result
// is null while the config blocks are absent, so callers test it before use.
STabConfigHelper* ShopTable(int32_t shop)
{
    SDerivedCfgBlocks* blocks = SGetBuySellCfgs();
    return blocks ? blocks->GetBuySell(shop) : nullptr;
}


}  // namespace

void SPlayerBuySell::Init(int32_t owner)
{
    // Reset sets m_Owner to -1, so it has to run before the owner is stored.
    Reset();
    m_Owner = owner;
}

void SPlayerBuySell::Reset()
{
    m_ShopId = 0;
    m_Owner = -1;
    m_SaleInfo = SSellItemInfo();
    m_Runtime.clear();
    for (std::vector<int32_t>& page : m_Pages)
        page.clear();
    m_HeaderValue = 0;
    for (int32_t& v : m_ShopValues)
        v = 0;
}

// --- tables ---

STabConfigQueryer SPlayerBuySell::ShopRow(int32_t shopId)
{
    // Shop ids count from 1 and table rows from 0, so shop 3 reads row 2. An id outside the range
    // leaves the queryer as constructed, which callers catch with IsValid.
    STabConfigQueryer q;
    STabConfigHelper* list = ShopTable(0);
    if (list && shopId >= 1 && shopId <= BUYSELL_SHOPS && shopId <= list->GetRowNum())
        list->GetQueryer(shopId - 1, q);
    return q;
}

// Only the lower bound of entry is tested here; a number past the last row is passed on to
// GetQueryer. Entry 1 is row 0 of the goods table.
STabConfigQueryer SPlayerBuySell::GoodsRow(int32_t shopId, int32_t entry)
{
    STabConfigQueryer q;
    if (shopId < 1 || shopId > BUYSELL_SHOPS || entry < 1)
        return q;
    if (STabConfigHelper* goods = ShopTable(shopId))
        goods->GetQueryer(entry - 1, q);
    return q;
}

// An unknown shop and a missing table both count as empty, so a loop from 1 to the count does not
// run.
int32_t SPlayerBuySell::GoodsCount(int32_t shopId)
{
    if (shopId < 1 || shopId > BUYSELL_SHOPS)
        return 0;
    STabConfigHelper* goods = ShopTable(shopId);
    return goods ? goods->GetRowNum() : 0;
}

// A missing row and a negative price both give 0. CheckBuy relies on this: a total of 0 is
// refused, so goods without a price cannot be bought.
int32_t SPlayerBuySell::GoodsPrice(int32_t shopId, int32_t entry)
{
    const STabConfigQueryer row = GoodsRow(shopId, entry);
    if (!row.IsValid())
        return 0;
    const int32_t price = row.GetInt(BUYSELL_ITEM_PRICE);
    return price > 0 ? price : 0;
}

// --- messages ---

void SPlayerBuySell::ProcessRecord(const SRecordValues& v)
{
    // Category 108 replaces the whole shop state, while 109 updates the state of a single entry.
    if (v.GetCategory() == 108) {
        if (IItemListOwner* owner = SGetItemListOwner())
            owner->RegUIPos(m_Owner);
        const SItemRecords::SShopOpen r = SRecordAs<SItemRecords::SShopOpen>(v);
        m_ShopId = static_cast<int32_t>(r.shop);
        // The pages and runtime slots of the previous shop go first, since the loop below only
        // appends.
        for (std::vector<int32_t>& page : m_Pages)
            page.clear();
        m_Runtime.clear();
        const int32_t count = GoodsCount(m_ShopId);
        for (int32_t k = 1; k <= count; ++k) {
            // The unsigned conversion lets one comparison reject both ends: a category of -1
            // becomes 4294967295 and lands on no page.
            const uint32_t cate = static_cast<uint32_t>(GoodsRow(m_ShopId, k).GetInt(BUYSELL_ITEM_CATE));
            if (cate < BUYSELL_PAGES)
                m_Pages[cate].push_back(k);
            // An entry gets its slot even when its category fits no page. This keeps entry k at
            // m_Runtime[k - 1], which both messages depend on.
            m_Runtime.push_back(SSaleItemRuntime());
        }
        m_HeaderValue = static_cast<int32_t>(r.header);
        int32_t i = 0;
        r.pages.Each<SItemRecords::SShopPage>(
            [this, &i](const SItemRecords::SShopPage& e) { m_ShopValues[i++] = static_cast<int32_t>(e.value); });
        r.entries.Each<SItemRecords::SShopEntry>([this](const SItemRecords::SShopEntry& e) {
            const uint32_t n = e.entry;
            // Entry numbers in the message count from 1. Zero is excluded before the subtraction,
            // as n - 1u would wrap to a huge index.
            if (n >= 1 && n <= m_Runtime.size()) {
                m_Runtime[n - 1u].m_State = static_cast<uint8_t>(e.state);
                m_Runtime[n - 1u].m_Value = static_cast<int32_t>(e.value);
            }
        });
        // Raised last, so a script that handles the event finds pages, values and states already
        // filled.
        SRaiseScriptEvent("OnPlayerEvent", "OpenSale", static_cast<int>(m_ShopId));
    } else if (v.GetCategory() == 109) {
        const SItemRecords::SSaleChange r = SRecordAs<SItemRecords::SSaleChange>(v);
        const uint32_t n = r.entry;
        // Only m_State changes here; m_Value keeps what the open message gave it.
        if (n >= 1 && n <= m_Runtime.size())
            m_Runtime[n - 1u].m_State = static_cast<uint8_t>(r.state);
        SRaiseItemEvent("SaleChged", static_cast<unsigned int>(n));
    }
}

// --- script reads ---

const char* SPlayerBuySell::GetCurShopName(int32_t shopId) const
{
    const STabConfigQueryer row = ShopRow(shopId);
    return row.IsValid() ? row.GetStr(BUYSELL_NAME) : "";
}

int32_t SPlayerBuySell::GetShopIntAttr(int32_t shopId, int32_t column) const
{
    const STabConfigQueryer row = ShopRow(shopId);
    if (column < 0 || column >= BUYSELL_SHOP_INT_COLS || !row.IsValid())
        return -1;
    // The name texts read as 0 through the integer reader.
    return row.GetInt(column);
}

// The two failures differ: a column out of range gives -1, a missing goods row gives 0.
int32_t SPlayerBuySell::GetSaleItemIntAttr(int32_t shopId, int32_t entry, int32_t column) const
{
    if (column < 0 || column >= BUYSELL_ITEM_INT_COLS)
        return -1;
    const STabConfigQueryer row = GoodsRow(shopId, entry);
    return row.IsValid() ? row.GetInt(column) : 0;
}

int32_t SPlayerBuySell::GetCurShopItemNum(int32_t shopId) const
{
    // Without an item list for the owner the shop counts as empty, even if its goods table has
    // rows.
    return SGetOwnerItemList(m_Owner) ? GoodsCount(shopId) : 0;
}

// Fills the one m_SaleInfo member and returns its address, so the next successful call overwrites
// what an earlier pointer shows. On a null return the member still holds the previous goods.
SSellItemInfo* SPlayerBuySell::GetSaleInfo(int32_t shopId, int32_t entry)
{
    const STabConfigQueryer row = GoodsRow(shopId, entry);
    if (!row.IsValid())
        return nullptr;
    const int32_t price = row.GetInt(BUYSELL_ITEM_PRICE);
    SItemTemplateId id;
    if (price <= 0 || !SStrToItemTemplateId(row.GetStr(BUYSELL_ITEM_TEMPLATE), id))
        return nullptr;
    SItemMgr* items = SGetWorldItemMgr();
    SItem* desc = items ? items->GetDisplyItem(id.m_Genre, id.m_Detail, id.m_Particular, id.m_Level) : nullptr;
    // A missing display item is no failure: the price data is still returned, with DescItem null.
    if (desc)
        desc->SetUserPrice(price);
    const STabConfigQueryer shop = ShopRow(shopId);
    m_SaleInfo.SellId = entry;
    m_SaleInfo.Cate = row.GetInt(BUYSELL_ITEM_CATE);
    m_SaleInfo.Price = price;
    // Without a shop row the price type falls back to 0, which PayCheck reads as item box money.
    m_SaleInfo.PriceType = shop.IsValid() ? shop.GetInt(BUYSELL_MONEYTYPE) : 0;
    m_SaleInfo.CanBuy = 1;
    m_SaleInfo.DescItem = desc;
    return &m_SaleInfo;
}

SSellItemInfo* SPlayerBuySell::GetSaleInfoByIdx(int32_t shopId, int32_t index)
{
    if (index < 0 || index >= GoodsCount(shopId))
        return nullptr;
    // Turns a list index from 0 into an entry from 1, so index 0 asks for entry 1.
    return GetSaleInfo(shopId, index + 1);
}

// --- buying and selling ---

bool SPlayerBuySell::PayCheck(const STabConfigQueryer& shop, int64_t total) const
{
    SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    IItemListOwner* owner = SGetItemListOwner();
    if (!list || !owner)
        return false;
    // The money type picks which balance is compared with the total. The parameter is used by type
    // 1 alone, and type 2 reads a text column instead.
    const int32_t kind = shop.IsValid() ? shop.GetInt(BUYSELL_MONEYTYPE) : 0;
    const int32_t param = shop.IsValid() ? shop.GetInt(BUYSELL_MONEYTYPEPARAM) : 0;
    switch (kind) {
    case 0:
        if (list->GetItemboxMoney() >= total)
            return true;
        SShowItemResultMsg(ITEM_RESULT_NO_MONEY);
        return false;
    case 1:
        // The shop row's parameter selects which task value is spent as points.
        if (owner->GetTaskVal(m_Owner, param) >= total)
            return true;
        SShowItemResultMsg(ITEM_RESULT_NO_POINTS);
        return false;
    case 2: {
        SItemTemplateId id;
        if (!shop.IsValid() || !SStrToItemTemplateId(shop.GetStr(BUYSELL_MONEYSTR), id))
            return false;
        // The template's level is left out of the count, so pieces of different levels pay alike.
        // This type shows no result message; CheckBuy still raises its event.
        return list->CountItemInBox(id.m_Genre, id.m_Detail, id.m_Particular) >= total;
    }
    case 3: {
        IScriptEnv* env = SGetClientScriptEnv();
        if (!env)
            return false;
        SScriptCallHelper call(env, SScriptFuncPath("G_LeagueMgr", "GetCurContribute"), true);
        int contribute = 0;
        // The contribution comes from a script function. If pushing, calling or reading the result
        // fails, the chain stops and the purchase is refused.
        return call.PushArg() && call.Call() && call.GetResultByIdx(0, contribute) && contribute >= total;
    }
    case 4:
        if (owner->GetVipScore(m_Owner) >= total)
            return true;
        SShowItemResultMsg(ITEM_RESULT_NO_POINTS);
        return false;
    // A money type outside 0 to 4 is not judged here and passes.
    default:
        return true;
    }
}

// The checks run from cheap lookups to the item tests, and the first failure ends them. Depending
// on the check, a failure shows a result message, raises CheckBuyFailed, does both, or just
// returns false.
bool SPlayerBuySell::CheckBuy(int32_t shopId, int32_t entry, int32_t count)
{
    IItemListOwner* owner = SGetItemListOwner();
    SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    // The pointer also stays null when the owner or the list is missing, so the one test below
    // covers all three and list can be used freely afterwards.
    SNpc* npc = owner && list ? owner->GetNpc(m_Owner) : nullptr;
    if (!npc)
        return false;
    const STabConfigQueryer row = GoodsRow(shopId, entry);
    if (!row.IsValid()) {
        SRaiseItemEvent("CheckBuyFailed", static_cast<int>(BUYSELL_CHECK_NO_GOODS));
        return false;
    }
    // The type number is read as a required VIP level only under limit type 0. With a value of 3,
    // a player at level 2 is refused.
    if (row.GetInt(BUYSELL_ITEM_LIMIT_TYPE) == 0 && npc->GetVip() < row.GetInt(BUYSELL_ITEM_TYPE_NUM)) {
        SShowItemResultMsg(ITEM_RESULT_VIP);
        return false;
    }
    if (npc->IsDisabled())
        return false;
    // In 64 bits: a count and a price near the 32-bit limit must not wrap into a small total.
    const int64_t total = static_cast<int64_t>(count) * GoodsPrice(shopId, entry);
    // Stops goods without a price as well as bad counts: a count of 0 gives 0, and -2 pieces at 50
    // give -100.
    if (total < 1)
        return false;
    if (!PayCheck(ShopRow(shopId), total)) {
        SRaiseItemEvent("CheckBuyFailed", static_cast<int>(BUYSELL_CHECK_CURRENCY));
        return false;
    }
    // Goods with a positive type skip the template, restriction and room checks below.
    if (row.GetInt(BUYSELL_ITEM_TYPE) > 0)
        return true;
    SItemTemplateId id;
    // The temporary item exists only to read the restriction and stack size of the template.
    SItem scratch;
    if (!SStrToItemTemplateId(row.GetStr(BUYSELL_ITEM_TEMPLATE), id) || !scratch.Init(-1, 0, id, 1)) {
        SRaiseItemEvent("CheckBuyFailed", static_cast<int>(BUYSELL_CHECK_NO_GOODS));
        return false;
    }
    const int32_t restrict = scratch.GetRestrictCount();
    if (restrict > 0) {
        const int64_t have = list->CountItemInAllBox(id.m_Genre, id.m_Detail, id.m_Particular, id.m_Level, true);
        // With a restriction of 5 and 3 pieces held, buying 2 reaches 5 and passes, while buying 3
        // reaches 6 and fails. The sum is in 64 bits because have is.
        if (have >= restrict || have + count > restrict) {
            SRaiseItemEvent("CheckBuyFailed", static_cast<int>(BUYSELL_CHECK_RESTRICT));
            return false;
        }
    }
    // Room is looked for at place 10 for gems and at place 1 for other genres.
    const SItemGrid* box = list->GetBoxByPlace(id.m_Genre == ITEM_GENRE_GEM ? 10 : 1);
    if (!box)
        return false;
    SItemStackReq req;
    req.m_Genre = id.m_Genre;
    req.m_Detail = id.m_Detail;
    req.m_Particular = id.m_Particular;
    req.m_Level = id.m_Level;
    req.m_MaxStack = scratch.GetMaxStackCount();
    req.m_Count = count;
    if (!box->HasRoomFor(req)) {
        SRaiseItemEvent("CheckBuyFailed", static_cast<int>(BUYSELL_CHECK_NO_ROOM));
        return false;
    }
    return true;
}

bool SPlayerBuySell::ReqBuy(int32_t shopId, int32_t entry, int32_t count)
{
    // The whole purchase is checked, so a count over the restriction or the purse is refused
    // here and not only by the server.
    if (!CheckBuy(shopId, entry, count))
        return false;
    SC2SRPCCallerDef call("Buy");
    // True means the arguments were packed and DoCall accepted them; it does not say that the
    // server granted the purchase.
    return call.PushVal(static_cast<int>(shopId), static_cast<unsigned int>(entry), static_cast<int>(count)) &&
           call.DoCall(false, 10000, true);
}

bool SPlayerBuySell::ReqSell(uint32_t itemId, int32_t count)
{
    SPlayerItemList* list = SGetOwnerItemList(m_Owner);
    SItem* item = list ? list->SearchID(itemId) : nullptr;
    if (!item) {
        SShowItemResultMsg(ITEM_RESULT_NO_ITEM);
        return false;
    }
    // A count of -1 stands for the whole stack: with 12 pieces in it, 12 is sent. Other counts are
    // passed on unchanged.
    if (count == -1)
        count = item->GetCount();
    SC2SRPCCallerDef call("Sell");
    return call.PushVal(static_cast<unsigned int>(itemId), static_cast<int>(count)) && call.DoCall(false, 10000, true);
}
