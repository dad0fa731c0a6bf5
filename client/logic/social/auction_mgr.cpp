// The auction module.
#include "client/logic/social/auction_mgr.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "client/core/client_graphic.h"
#include "client/core/client_cfg_data.h"
#include "client/core/string_res.h"
#include "client/logic/social/social_event.h"
#include "script/script_env.h"

namespace {

// Turns the server's two auction search replies into lists and client items that the scripts can
// read. ProcessRecord picks a handler by sub-id; the handler empties its own list, rebuilds lines
// and items from the decoded record, and raises a script event last, so the scripts find the new
// page in place. A reply replaces the previous page of its kind and leaves the other kind alone.
// The item arrays are fixed slots that later pages reuse.
const char kAucModule[] = "SClientAuctionMgr";

}  // namespace

// Indexed by sub-id, so the order must match the layout numbers in kAucLayouts: 0 for auctions, 1
// for requests.
const SClientAuctionMgr::Handler SClientAuctionMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientAuctionMgr::OnSearchRet,
    &SClientAuctionMgr::OnSearchReqRet,
};

SClientAuctionMgr::SClientAuctionMgr()
{
    // The layouts cap a page at MAX_LINES and clear() keeps the capacity, so filling a page does
    // not reallocate the list.
    m_AucList.reserve(MAX_LINES);
    m_ReqList.reserve(MAX_LINES);
}

// Publishes this object to the scripts as AucMgr. It fails only when an environment exists and
// refuses the object or the path.
bool SClientAuctionMgr::Init()
{
    IScriptEnv* env = SGetClientScriptEnv();
    // A world without its script environment (tests) starts all the same.
    return !env || (env->PushObject(SSCRIPTOBJARG{this, kAucModule}) && env->SetByPath("AucMgr"));
}

uint32_t SClientAuctionMgr::GetMemUsed(std::ostringstream& out)
{
    // Counts the item arrays inside the object, but not the heap memory of the lists and their
    // strings.
    out << "SClientAuctionMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientAuctionMgr::OnExit()
{
    // Only the lists are emptied; the item slots keep their last contents, so the list size tells
    // what is current.
    m_AucList.clear();
    m_ReqList.clear();
}

namespace {

// The two search results after the category and sub-id bytes: a head, then at most seven lines
// (more are ignored with the whole record).
using namespace SRecordFields;
// One line takes 4 + 17 + 81 + 4 + 4 + 4 = 114 bytes, the header's AUC_ENTRY.
constexpr SRecordField kAucEntryFields[] = {U32("id"),      Name("seller", 17), Bytes("item", 81),
                                            I32("priceA"),  I32("priceB"),      I32("left")};
constexpr SRecordLayout kAucEntry = SRecordLayoutOf(0, kAucEntryFields);
constexpr SRecordField kReqEntryFields[] = {U32("id"),   Name("owner", 17), Name("template", 64), U8("color"),
                                            I32("left"), I32("priceA"),     U8("b"),              U8("c")};
constexpr SRecordLayout kReqEntry = SRecordLayoutOf(0, kReqEntryFields);
// The 2 is the position of count among the fields, counted from 0. The head is 6 bytes, or 8 with
// category and sub-id, so a full page takes 8 + 7 * 114 = 806 bytes.
constexpr SRecordField kAucResult[] = {I16("v0"), I16("v2"), U8("count"), U8("v3"),
                                       List("lines", kAucEntry, SRecordListCount::Exact, 2,
                                            SClientAuctionMgr::MAX_LINES)};
constexpr SRecordField kReqResult[] = {I16("v0"), I16("v2"), U8("count"), U8("v3"),
                                       List("lines", kReqEntry, SRecordListCount::Exact, 2,
                                            SClientAuctionMgr::MAX_LINES)};
constexpr SRecordLayout kAucLayouts[] = {SRecordLayoutOf(0, kAucResult), SRecordLayoutOf(1, kReqResult)};
constexpr SRecordSchema kAucSchema = SRecordSchemaOf("Auction", true, kAucLayouts);

// The layouts' structs.
struct AucEntry {
    static constexpr const auto& kFields = kAucEntryFields;
    uint32_t id;
    std::string seller;
    SRecordArea item;
    int32_t priceA, priceB, left;
};
struct ReqEntry {
    static constexpr const auto& kFields = kReqEntryFields;
    uint32_t id;
    std::string owner, templateId;
    uint32_t color;
    int32_t left, priceA;
    uint32_t b, c;
};
struct AucResult {
    static constexpr const auto& kFields = kAucResult;
    int32_t v0, v2;
    uint32_t count, v3;
    SRecordList lines;
};
struct ReqResult {
    static constexpr const auto& kFields = kReqResult;
    int32_t v0, v2;
    uint32_t count, v3;
    SRecordList lines;
};

}  // namespace

const SRecordSchema* SClientAuctionMgr::GetRecordSchema() const { return &kAucSchema; }

void SClientAuctionMgr::ProcessRecord(const SRecordValues& v)
{
    if (v.GetSubId() < SUB_ID_COUNT)
        (this->*s_Handlers[v.GetSubId()])(v);
}

std::string SClientAuctionMgr::LeftTextOf(int32_t seconds)
{
    int32_t n = 0;
    uint32_t unit = 1;
    if (seconds >= 86401) {
        // Widened to 64 bits so that adding 1 cannot overflow. 90000 s gives 90001 / 86400 + 1 = 2
        // days, while 86400 s still takes the other branch and gives 24 hours.
        n = static_cast<int32_t>((static_cast<int64_t>(seconds) + 1) / 86400 + 1);
        unit = 0;
    } else {
        // Anything under two hours, zero and negative values included, shows as 1; 7200 s gives 2.
        n = seconds < 7200 ? 1 : seconds / 3600;
    }
    const SStringRes* res = SGetStringRes();
    return std::to_string(n) + (res ? res->TimeUnitName(unit) : "");
}

void SClientAuctionMgr::OnSearchRet(const SRecordValues& v)
{
    m_AucList.clear();
    int32_t i = 0;
    const AucResult r = SRecordAs<AucResult>(v);
    // The slot number and the list grow together, so line i of the list belongs to m_AucItems[i].
    r.lines.Each<AucEntry>([this, &i](const AucEntry& e) {
        SItem& item = m_AucItems[i++];
        e.item.ForEachEntry(kCarriedItemRecord, [&item](const SRecordValues& rec) { SInitCarriedItem(item, rec); });
        SClientAuctionItemDesc d;
        d.AuctionId = e.id;
        std::snprintf(d.Seller, sizeof d.Seller, "%s", e.seller.c_str());
        d.PriceA = e.priceA;
        d.PriceB = e.priceB;
        d.LeftText = LeftTextOf(e.left);
        m_AucList.push_back(d);
    });
    // Must stay after the loop, because the scripts read the finished list from this event.
    SRaiseSocialEvent("OnAucEvent.OnSearchRet", r.v0, static_cast<int32_t>(r.count), r.v2, static_cast<int32_t>(r.v3));
}

void SClientAuctionMgr::OnSearchReqRet(const SRecordValues& v)
{
    m_ReqList.clear();
    int32_t i = -1;
    const ReqResult r = SRecordAs<ReqResult>(v);
    r.lines.Each<ReqEntry>([this, &i](const ReqEntry& e) {
        ++i;
        SItemTemplateId id;
        if (!SStrToItemTemplateId(e.templateId.c_str(), id))
            return;
        SItem& item = m_ReqItems[i];
        // A request carries just a template id and a colour, so the item is built from those and
        // not from a carried-item record.
        item.Init(-1, 0, id, 1);
        item.SetColor(static_cast<int32_t>(e.color));
        SClientReqItemDesc d;
        d.ReqId = e.id;
        std::snprintf(d.Owner, sizeof d.Owner, "%s", e.owner.c_str());
        d.LeftText = LeftTextOf(e.left);
        d.PriceA = e.priceA;
        d.ValueB = static_cast<int32_t>(e.b);
        d.ValueC = static_cast<int32_t>(e.c);
        m_ReqList.push_back(d);
    });
    SRaiseSocialEvent("OnAucEvent.OnSearchReqRet", r.v0, static_cast<int32_t>(r.count), r.v2,
                      static_cast<int32_t>(r.v3));
}
