// The ranking module.
#include "client/logic/social/ranking_mgr.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_log.h"
#include "client/core/logic_random.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/player_local/player.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/rank_cfg.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

// Receives rank records from the server, turns them into text cells and hands them to the scripts,
// and sends the requests for them. A record is decoded by kRankSchema and sent by ProcessRecord to
// a handler, which fills the current page, the own row or an instance record and then raises a
// script event. Raw rows of often viewed lists are also kept in m_Cache by score type key, so
// ShowCached can format them again without the server. Pages, own row and caches last until Reset,
// while the list order from BuildLists survives it.
const int32_t kRankRequestTimeoutMs = 10000;
// Text id of a format that takes year, month and day in that order.
const uint32_t kFirstKillDateId = 2218;
// Text id of a format that takes minutes, then seconds.
const uint32_t kMinutesSecondsMsg = 141;
// Message shown by OnNotifyEnable when the key has no cached page.
const uint32_t kNoCachedPageMsg = 1;
// The rank records after the category and sub-id bytes. A rank row is 51 bytes: the rank, two
// texts of 17 bytes (a full one has no NUL), values A and B, value C and the word after it (a
// league row without a level holds 0 in both) and three unread bytes.
using namespace SRecordFields;
constexpr SRecordField kRankRowFields[] = {U16("rank"), Bytes("first", 17), Bytes("second", 17), I16("a"), I16("b"),
                                       U32("c"),    U32("d"),           Skip(3)};
// Offsets within a row: rank 0, first text 2, second text 19, A 36, B 38, C 40, the word after it
// 44, unread bytes from 48.
constexpr SRecordLayout kRankRow = SRecordLayoutOf(0, kRankRowFields);
// The sum is written out by hand and does not follow kRankRowFields, so a change of the fields
// must be made in both places. Rows are stepped and copied by ROW_BYTES.
static_assert(2 + 17 + 17 + 2 + 2 + 4 + 4 + 3 == SClientRankingMgr::ROW_BYTES, "a rank row is 51 bytes");
// A member of an instance record: the name (its last byte counts as the NUL) and the captain flag.
constexpr SRecordField kRankMemberFields[] = {NameCut("name", 17), U32("captain")};
constexpr SRecordLayout kRankMember = SRecordLayoutOf(0, kRankMemberFields);
// Sub-id 0: a page of at most 31 rows, then values packed for the scripts.
constexpr SRecordField kRankPage[] = {U16("version"), U8("kind"), I16("list"), U8("count"), U32("key"), I32("label"),
                                  List("rows", kRankRow, SRecordListCount::Exact, 3, SClientRankingMgr::PAGE_ROWS),
                                  Rest("packed")};
// Sub-ids 1 and 3: the instance-time and first-kill records of five members.
constexpr SRecordField kRankInst[] = {U32("key"), I32("members"), U32("time"),
                                  List("member", kRankMember, SRecordListCount::Fixed, -1, SClientInstRkLsdata::MEMBERS)};
// Sub-id 2: a point type and its new value, for the local player.
constexpr SRecordField kRankPoint[] = {U8("type"), U32("value")};
// Sub-id 4: the player's own row, then values packed for the scripts.
constexpr SRecordField kRankOwn[] = {U8("kind"), I16("list"), I16("label"), U32("key"), U32("value"),
                                 List("row", kRankRow, SRecordListCount::Fixed, -1, 1), Rest("packed")};
// The first argument of each entry is the sub-id, which must match the cases in ProcessRecord.
constexpr SRecordLayout kRankLayouts[] = {SRecordLayoutOf(0, kRankPage), SRecordLayoutOf(1, kRankInst),
                                          SRecordLayoutOf(2, kRankPoint), SRecordLayoutOf(3, kRankInst),
                                          SRecordLayoutOf(4, kRankOwn)};
constexpr SRecordSchema kRankSchema = SRecordSchemaOf("Ranking", true, kRankLayouts);

// The layouts' structs.
struct RkRow {
    // The members stand in the order of the field list named by kFields, with the small wire
    // numbers widened to 32 bits. Change the two together; the same holds for the structs below.
    static constexpr const auto& kFields = kRankRowFields;
    uint32_t rank;
    SRecordArea first, second;
    int32_t a, b;
    uint32_t c, d;
    SRecordSkip rest;
};
struct RkMember {
    static constexpr const auto& kFields = kRankMemberFields;
    std::string name;
    uint32_t captain;
};
struct RkPage {
    static constexpr const auto& kFields = kRankPage;
    uint32_t version, kind;
    int32_t list;
    uint32_t count, key;
    int32_t label;
    // The layout's 3 is the position of the count field (version 0, kind 1, list 2, count 3), so a
    // field put in before it shifts that number.
    SRecordList rows;
    SRecordArea packed;
};
struct RkInst {
    static constexpr const auto& kFields = kRankInst;
    uint32_t key;
    int32_t members;
    uint32_t time;
    SRecordList member;
};
struct RkPoint {
    static constexpr const auto& kFields = kRankPoint;
    uint32_t type, value;
};
struct RkOwn {
    static constexpr const auto& kFields = kRankOwn;
    uint32_t kind;
    int32_t list, label;
    uint32_t key, value;
    SRecordList row;
    SRecordArea packed;
};

// A script function by path ("OnPlayerEvent.X", or "G_RankMgr:X" with the table first), then
// packed values.
template <class... A>
void RankCall(const char* path, const uint8_t* packed, int32_t packedLen, const A&... args)
{
    SCallScriptPath(SGetClientScriptEnv(), path, packed, packedLen, args...);
}

// Looked up afresh for each use instead of kept, because a table pointer may not outlive a reload.
// Callers handle null.
const SRankListSet* RankTable() { return SGetRankListTable(); }

// Copies a text into a cell, keeping at most 255 characters.
void PutCell(SRkLsRecord& out, int32_t c, const std::string& text)
{
    // The whole cell is zeroed first, so no tail of a longer old text remains and the last byte
    // stays NUL.
    std::memset(out.m_Cols[c], 0, SRkLsRecord::CELL_BYTES);
    std::memcpy(out.m_Cols[c], text.data(), std::min<size_t>(text.size(), SRkLsRecord::CELL_BYTES - 1));
}

// The display rule of column c of the label: its string type and format.
struct SRankColRule {
    // 0 puts the value into m_Format, 1 picks one of four fixed texts, 2 gives a trend text.
    int32_t m_StrType = 0;
    const char* m_Format = "";
};

SRankColRule RankColRule(int32_t list, int32_t label, int32_t c)
{
    // The default rule, type 0 with an empty format, makes NumberCell and TextCell return an empty
    // text. A missing table or column therefore shows as a blank cell.
    SRankColRule r;
    const SRankListSet* t = RankTable();
    if (!t || !t->GetCol(list, label, c))
        return r;
    r.m_StrType = t->GetColStrType(list, label, c);
    const SStringRes* res = SGetStringRes();
    const int32_t id = t->GetColStrId(list, label, c);
    if (res && id > 0)
        r.m_Format = res->IdToText(static_cast<uint32_t>(id));
    // NumberCell and TextCell read the first character of the format, so it must not be null.
    if (!r.m_Format)
        r.m_Format = "";
    return r;
}

std::string NumberCell(const SRankColRule& r, int32_t v)
{
    const SStringRes* res = SGetStringRes();
    // The trend text depends on the sign alone: 5 asks for text 1, 0 for text 0 and -3 for text 2.
    if (r.m_StrType == 2)
        return res ? res->RankTrendText(v > 0 ? 1u : v == 0 ? 0u : 2u) : "";
    // Values outside 0 to 3 have no text and leave the cell blank.
    if (r.m_StrType == 1)
        return res && v >= 0 && v <= 3 ? res->RankEnumText(static_cast<uint32_t>(v)) : "";
    // The number goes in as text, so the same kind of format serves number and text columns.
    if (r.m_StrType == 0 && *r.m_Format)
        return SFormatText(r.m_Format, std::to_string(v));
    return "";
}

std::string TextCell(const SRankColRule& r, const std::string& t)
{
    // A text has no trend or enum form, so string types other than 0 give a blank cell.
    return r.m_StrType == 0 && *r.m_Format ? SFormatText(r.m_Format, t) : "";
}

// The number a "%d" read finds at the start of the text; 0 when there is none.
int32_t LeadingNumber(const std::string& text)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // strtol leaves end at the start when it finds no digits: "abc" gives 0, while "12abc" gives
    // 12.
    if (end == s)
        return 0;
    // Where long has 64 bits the value can pass the 32-bit range, so it is clamped: 3000000000
    // becomes 2147483647.
    return static_cast<int32_t>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
}

}  // namespace

void SRkLsRecord::Clear() { std::memset(m_Cols, 0, sizeof m_Cols); }

void SFormatRankRow(const uint8_t* row, int32_t kind, int32_t list, int32_t label, SRkLsRecord& out)
{
    SRecordValues v;
    // A row that fails to decode leaves out untouched, and the rows below fill just some of the
    // cells, so callers clear the record beforehand.
    if (SDecodeRecordEntry(kRankRow, row, SClientRankingMgr::ROW_BYTES, v) < 0)
        return;
    const SRankListSet* t = RankTable();
    // Kind comes from the record and key from the label in the table; together they decide which
    // value goes into which cell. An unmatched pair leaves the later cells as they were.
    const int32_t key = t ? t->GetScoreTypeKey(list, label) : 0;
    SRankColRule rules[SRkLsRecord::COLS];
    // The column number here is also the cell number: rule n formats cell n. Columns the label
    // does not have get the blank rule.
    for (int32_t c = 0; c < SRkLsRecord::COLS; ++c)
        rules[c] = RankColRule(list, label, c);
    const RkRow r = SRecordAs<RkRow>(v);
    const int32_t a = r.a;
    const int32_t b = r.b;
    const int32_t c = static_cast<int32_t>(r.c);
    const std::string first = r.first.Text();
    const std::string second = r.second.Text();

    PutCell(out, 0, NumberCell(rules[0], static_cast<int32_t>(r.rank)));
    if (kind == 0) {
        PutCell(out, 1, TextCell(rules[1], first));
        PutCell(out, 2, NumberCell(rules[2], c));
        // The fourth cell is value B for key 3 and the second text for other keys.
        PutCell(out, 3, key == 3 ? NumberCell(rules[3], b) : TextCell(rules[3], second));
    } else if (kind == 1) {
        if (key == 9) {
            PutCell(out, 1, TextCell(rules[1], first));
            PutCell(out, 2, TextCell(rules[2], second));
            PutCell(out, 3, NumberCell(rules[3], a));
            PutCell(out, 4, NumberCell(rules[4], b));
        } else if (key == 8) {
            const SStringRes* res = SGetStringRes();
            const char* format = res ? SIdToString(res->MsgStringId(kMinutesSecondsMsg)) : "";
            PutCell(out, 1, TextCell(rules[1], first));
            PutCell(out, 2, NumberCell(rules[2], c));
            // Value B is a time in seconds, split for the format: 125 gives 2 and 5.
            PutCell(out, 3, TextCell(rules[3], SFormatText(format, b / 60, b % 60)));
        } else if (key == 7) {
            // Both words at 0 mean a league without a level; its maximum is then shown as 0 and
            // the level table is not asked.
            const bool noLevel = r.c == 0 && r.d == 0;
            const SLeagueLvCfg* levels = SGetLeagueLvTable();
            const int32_t maxMem = noLevel || !levels ? 0 : levels->GetMaxMem(c);
            PutCell(out, 1, TextCell(rules[1], first));
            PutCell(out, 2, TextCell(rules[2], second));
            PutCell(out, 3, NumberCell(rules[3], c));
            // Members over the most the level allows: 12 members with a limit of 30 give "12/30",
            // which then goes through the column's own format.
            PutCell(out, 4, TextCell(rules[4], SFormatText("%d/%d", b, maxMem)));
        }
    } else if (kind == 2) {
        PutCell(out, 1, TextCell(rules[1], first));
        // For kind 2 the key picks the source of this cell: 11 and 13 use value C, 10 and 12 use
        // value B, and other keys leave it empty.
        if (key == 11 || key == 13)
            PutCell(out, 2, NumberCell(rules[2], c));
        else if (key == 10 || key == 12)
            PutCell(out, 2, NumberCell(rules[2], b));
        // The second text carries a number here, so it is read back before the number rule is
        // applied.
        PutCell(out, 3, NumberCell(rules[3], LeadingNumber(second)));
    }
}

// ---- module ----

bool SClientRankingMgr::Init()
{
    // Like the other modules it starts without scripts; with them, publishing itself must work.
    IScriptEnv* env = SGetClientScriptEnv();
    if (env && (!env->PushObject(SSCRIPTOBJARG{this, "SClientRankingMgr"}) || !env->SetByPath("RankMgr")))
        return false;
    // The rank list table must be loaded by now; without it m_Lists stays empty. Nothing else in
    // this code fills it.
    BuildLists();
    Reset();
    return true;
}

void SClientRankingMgr::Unit()
{
    // The data is dropped before the script is told, so G_RankMgr:Unit finds an empty page and
    // empty caches. OnExit keeps the same order.
    Reset();
    RankCall("G_RankMgr:Unit", nullptr, 0);
}

uint32_t SClientRankingMgr::GetMemUsed(std::ostringstream& out)
{
    // An estimate: the maps are counted by their values alone, without keys or node overhead.
    const uint32_t bytes = static_cast<uint32_t>(sizeof(*this) + m_Lists.capacity() * sizeof(SOneRkLs) +
                                                 m_Cache.size() * sizeof(SSCacheRkLsRecSet) +
                                                 (m_FirstKills.size() + m_InstTimes.size()) * sizeof(SClientInstRkLsdata));
    out << "SClientRankingMgr:" << bytes << "\n";
    return bytes;
}

void SClientRankingMgr::OnExit()
{
    Reset();
    RankCall("G_RankMgr:OnExit", nullptr, 0);
}

void SClientRankingMgr::Reset()
{
    ClearPage();
    m_Own.Clear();
    m_Cache.clear();
    m_FirstKills.clear();
    m_InstTimes.clear();
}

void SClientRankingMgr::ClearPage()
{
    // With the count at 0, GetRkLsRecord refuses every index, whatever list is asked for.
    m_PageListId = 0;
    m_PageCount = 0;
    for (SRkLsRecord& r : m_Page)
        r.Clear();
}

void SClientRankingMgr::BuildLists()
{
    m_Lists.clear();
    const SRankListSet* t = RankTable();
    if (!t)
        return;
    for (int32_t r = 0; r < t->GetListCount(); ++r) {
        const int32_t id = t->GetListIdOfRow(r);
        if (t->IsEnabled(id))
            m_Lists.push_back(SOneRkLs{id, t->GetOrder(id)});
    }
    // std::sort does not keep the order of equal elements, so lists with the same m_Order may come
    // out in either order.
    std::sort(m_Lists.begin(), m_Lists.end(), [](const SOneRkLs& a, const SOneRkLs& b) { return a.m_Order < b.m_Order; });
}

const SRecordSchema* SClientRankingMgr::GetRecordSchema() const { return &kRankSchema; }

void SClientRankingMgr::ProcessRecord(const SRecordValues& v)
{
    // Sub-ids 1 and 3 share one layout and handler, with the flag choosing map and script event.
    // Unknown sub-ids are ignored.
    switch (v.GetSubId()) {
    case 0: OnRankPage(v); break;
    case 1: OnInstRecord(v, false); break;
    case 2: OnPointChange(v); break;
    case 3: OnInstRecord(v, true); break;
    case 4: OnOwnRank(v); break;
    default: break;
    }
}

void SClientRankingMgr::OnRankPage(const SRecordValues& v)
{
    const RkPage r = SRecordAs<RkPage>(v);
    const int32_t list = r.list, label = r.label;
    const uint32_t key = r.key;
    const uint8_t kind = static_cast<uint8_t>(r.kind);
    // Taken from the decoded list, which the layout limits to PAGE_ROWS; the loop below uses it to
    // index m_Page.
    const int32_t count = static_cast<int32_t>(r.rows.count);
    // A shorter page, or a row with fewer cells, would otherwise leave texts of the previous page
    // behind.
    ClearPage();
    m_PageListId = list;
    m_PageCount = count;
    // Rows are of one fixed size: each starts ROW_BYTES after the one before.
    std::vector<const uint8_t*> rows;
    // With 51 bytes to a row, row 2 starts at byte 102 of the area.
    for (int32_t i = 0; i < count; ++i)
        rows.push_back(r.rows.area.data + static_cast<size_t>(i) * ROW_BYTES);
    for (int32_t i = 0; i < count; ++i)
        SFormatRankRow(rows[static_cast<size_t>(i)], kind, list, label, m_Page[i]);
    const SRecordArea packed = r.packed;
    // The page is complete before the first script call, so a script can read its rows through
    // GetRkLsRecord. The packed values go first to G_RankMgr, then the event announces the page.
    RankCall("G_RankMgr:ProcessSyncRankInfo", packed.data, packed.PackedLen(), list, label, static_cast<int>(key),
             static_cast<int>(count));
    RankCall("OnPlayerEvent.OnSearchRank", nullptr, 0, list, static_cast<int>(count), label);

    const SRankListSet* t = RankTable();
    // Caching needs a list marked as often viewed and a key other than 0, since the cache is
    // looked up by that key.
    if (!t || !t->IsOftenLooked(list) || key == 0)
        return;
    // An entry that OnOwnRank has already made is reused, and its own row and value are kept.
    auto it = m_Cache.find(key);
    SSCacheRkLsRecSet& e = it != m_Cache.end() ? it->second : m_Cache[key];
    // SendRkLs sends this version back with the next request for the same key.
    e.m_DataVersion = static_cast<uint16_t>(r.version);
    e.m_ListId = static_cast<int16_t>(list);
    e.m_KeyByte = static_cast<uint8_t>(key);
    e.m_RecordKind = kind;
    e.m_RowCount = static_cast<uint8_t>(count);
    // Raw bytes are stored, not texts, so ShowCached can format them by the rules of another
    // label. Old rows past the new count stay in the entry, but m_RowCount keeps them from being
    // read.
    for (size_t i = 0; i < rows.size(); ++i)
        std::memcpy(e.m_Rows[i], rows[i], ROW_BYTES);
}

void SClientRankingMgr::OnInstRecord(const SRecordValues& v, bool firstKill)
{
    const RkInst r = SRecordAs<RkInst>(v);
    SClientInstRkLsdata rec;
    // Counts the members as they are visited. The layout fixes the list at MEMBERS entries, which
    // bounds the index.
    size_t at = 0;
    r.member.Each<RkMember>([&rec, &at](const RkMember& m) {
        SInstPlayerInfo& p = rec.PlayerInfo[at++];
        // At most one byte less than the field is copied, which leaves its last byte for the NUL.
        std::memcpy(p.Name, m.name.data(), std::min(m.name.size(), sizeof p.Name - 1));
        p.IsCaptain = m.captain;
    });
    const uint32_t key = r.key, opTime = r.time;
    rec.MemNum = r.members;
    rec.OpTime = opTime;
    // A first kill also gets its date as text; an instance-time record keeps just OpTime.
    if (firstKill) {
        SDateTime dt{};
        SToDataTime(opTime, &dt);
        const std::string date = SFormatText(SIdToString(kFirstKillDateId), dt.Year, dt.Month, dt.Day);
        std::memcpy(rec.FormatStr, date.data(), std::min(date.size(), sizeof rec.FormatStr - 1));
    }
    // The script is handed the local record, which lives until this method returns, so it must not
    // keep the pointer. The copy goes into the map after the call; during the event
    // GetFirstKillData still finds the earlier record, if there is one.
    RankCall(firstKill ? "OnPlayerEvent.OnFirstKill" : "OnPlayerEvent.OnInstTime", nullptr, 0,
             SSCRIPTOBJARG{&rec, "SClientInstRkLsdata"});
    (firstKill ? m_FirstKills : m_InstTimes)[key] = rec;
}

void SClientRankingMgr::OnPointChange(const SRecordValues& v)
{
    const RkPoint r = SRecordAs<RkPoint>(v);
    // Without a local player the value is dropped, not kept for later.
    if (SPlayer* player = SGetLocalPlayer())
        player->SetPointVal(static_cast<uint8_t>(r.type), r.value);
}

void SClientRankingMgr::OnOwnRank(const SRecordValues& v)
{
    const RkOwn r = SRecordAs<RkOwn>(v);
    const uint8_t* row = r.row.count > 0 ? r.row.area.data : nullptr;
    // A record without a row leaves the current own row as it is and raises no event.
    if (!row)
        return;
    const int32_t list = r.list, label = r.label;
    const uint32_t key = r.key;
    // SFormatRankRow fills just the cells of its kind and key, so the old ones must go first.
    m_Own.Clear();
    SFormatRankRow(row, static_cast<int32_t>(r.kind), list, label, m_Own);
    const SRecordArea packed = r.packed;
    RankCall("G_RankMgr:ProcessSyncSelfRankInfo", packed.data, packed.PackedLen(), list, label,
             static_cast<int>(key));
    RankCall("OnPlayerEvent.OnSearchSelfRank", nullptr, 0, list, label, SSCRIPTOBJARG{&m_Own, "SRkLsRecord"});

    const SRankListSet* t = RankTable();
    if (!t || !t->IsOftenLooked(list) || key == 0)
        return;
    // List id, value and row are written here; version, kind and page rows come from OnRankPage.
    auto it = m_Cache.find(key);
    SSCacheRkLsRecSet& e = it != m_Cache.end() ? it->second : m_Cache[key];
    e.m_ListId = static_cast<int16_t>(list);
    e.m_OwnValue = r.value;
    std::memcpy(e.m_OwnRow, row, ROW_BYTES);
}

// ---- readers ----

int32_t SClientRankingMgr::GetRkLsID(int32_t i) const
{
    // i is the position in display order, after disabled lists are left out and the rest sorted,
    // not the table row.
    return i >= 0 && i < GetRkLsNum() ? m_Lists[static_cast<size_t>(i)].m_Id : 0;
}

int32_t SClientRankingMgr::GetRkLsType(int32_t list) const
{
    // This reader and those down to GetColCtrlType ask the table and, without one, return what the
    // table gives for an unknown list. Scripts see one answer for both cases.
    const SRankListSet* t = RankTable();
    return t ? t->GetType(list) : -1;
}

int32_t SClientRankingMgr::GetRkLsGroupId(int32_t list) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetGroup(list) : -1;
}

int32_t SClientRankingMgr::GetShowType(int32_t list) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetShowType(list) : 0;
}

const char* SClientRankingMgr::GetRkLsName(int32_t list) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetName(list) : "";
}

const char* SClientRankingMgr::GetRkLsDesc(int32_t list) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetDesc(list) : "";
}

int32_t SClientRankingMgr::GetRkLsLabelCnt(int32_t list) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetLabelCount(list) : -1;
}

const char* SClientRankingMgr::GetRkLsLabelDesc(int32_t list, int32_t i) const
{
    const SRankListSet* t = RankTable();
    // The label index counts from 0 here, while the column readers below take label numbers from
    // 1.
    return t ? t->GetLabelName(list, i) : "";
}

int32_t SClientRankingMgr::GetRkLsColCnt(int32_t list, int32_t label) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetColCount(list, label) : -1;
}

const char* SClientRankingMgr::GetRkLsColDesc(int32_t list, int32_t label, int32_t c) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetColName(list, label, c) : "";
}

int32_t SClientRankingMgr::GetRkLsColWidth(int32_t list, int32_t label, int32_t c) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetColWidth(list, label, c) : -1;
}

int32_t SClientRankingMgr::GetColCtrlType(int32_t list, int32_t label, int32_t c) const
{
    const SRankListSet* t = RankTable();
    return t ? t->GetColUiType(list, label, c) : -1;
}

SRkLsRecord* SClientRankingMgr::GetRkLsRecord(int32_t list, int32_t i)
{
    // The list must be the one on the current page, so a script cannot read rows of another list
    // by mistake. The pointer leads into m_Page, whose contents change with the next page.
    return list == m_PageListId && i >= 0 && i < m_PageCount ? &m_Page[i] : nullptr;
}

const SClientRankingMgr::SSCacheRkLsRecSet* SClientRankingMgr::FindCache(uint32_t key) const
{
    auto it = m_Cache.find(key);
    return it == m_Cache.end() ? nullptr : &it->second;
}

bool SClientRankingMgr::HaveCacheRkLsPageData(int32_t list, int32_t label, int32_t page) const
{
    const SRankListSet* t = RankTable();
    const uint32_t key = t ? static_cast<uint32_t>(t->GetScoreTypeKey(list, label)) : 0;
    // Pages count from 1, and key 0 is not cached.
    if (page < 1 || key == 0)
        return false;
    const SSCacheRkLsRecSet* e = FindCache(key);
    // Rounds the row count up to whole pages: ROWS_PER_PAGE rows make one page, and one row more
    // makes two.
    return e && (e->m_RowCount - 1) / ROWS_PER_PAGE + 1 >= page;
}

bool SClientRankingMgr::ShowCached(uint32_t key, int32_t label)
{
    const SSCacheRkLsRecSet* e = FindCache(key);
    if (!e)
        return false;
    // Reached after the lookup has succeeded, so a miss leaves the current page for the caller to
    // deal with.
    ClearPage();
    m_PageListId = e->m_ListId;
    m_PageCount = std::min<int32_t>(e->m_RowCount, PAGE_ROWS);
    m_Own.Clear();
    // List and kind come from the entry but the label from the caller, so the cached rows appear
    // in the columns of the label being opened.
    SFormatRankRow(e->m_OwnRow, e->m_RecordKind, e->m_ListId, label, m_Own);
    for (int32_t i = 0; i < m_PageCount; ++i)
        SFormatRankRow(e->m_Rows[i], e->m_RecordKind, e->m_ListId, label, m_Page[i]);
    // The calls read members and label, not e, because a script that resets the manager would
    // leave e pointing at a removed entry.
    RankCall("OnPlayerEvent.OnSearchRank", nullptr, 0, m_PageListId, m_PageCount, label);
    RankCall("OnPlayerEvent.OnSearchSelfRank", nullptr, 0, m_PageListId, label, SSCRIPTOBJARG{&m_Own, "SRkLsRecord"});
    return true;
}

void SClientRankingMgr::OnRefRankShow(int32_t list, int32_t label)
{
    const SRankListSet* t = RankTable();
    const uint32_t key = t ? static_cast<uint32_t>(t->GetScoreTypeKey(list, label)) : 0;
    if (ShowCached(key, label))
        return;
    // On a miss an empty page and a blank own row are announced for the list, so the window does
    // not go on showing the previous one. No request is sent from here.
    ClearPage();
    m_PageListId = list;
    RankCall("OnPlayerEvent.OnSearchRank", nullptr, 0, list, 0, label);
    m_Own.Clear();
    RankCall("OnPlayerEvent.OnSearchSelfRank", nullptr, 0, list, label, SSCRIPTOBJARG{&m_Own, "SRkLsRecord"});
}

void SClientRankingMgr::OnNotifyEnable(uint32_t key, int32_t label)
{
    if (!ShowCached(key, label))
        SSysMessageId(kNoCachedPageMsg, 0, 0, 0);
}

SClientInstRkLsdata* SClientRankingMgr::GetFirstKillData(uint32_t first, int32_t second)
{
    // Same key as in the requests below: first in the high 16 bits, second in the low ones, so 3
    // and 2 give 196610. Second must lie within 0 to 65535, or it would change the bits of first.
    auto it = m_FirstKills.find((first << 16) | static_cast<uint32_t>(second));
    return it == m_FirstKills.end() ? nullptr : &it->second;
}

// ---- requests ----

void SClientRankingMgr::SendRkLs(int32_t list, int32_t label, bool ensure)
{
    const SRankListSet* t = RankTable();
    const uint32_t key = t ? static_cast<uint32_t>(t->GetScoreTypeKey(list, label)) : 0;
    const SSCacheRkLsRecSet* e = FindCache(key);
    SC2SRPCCallerDef call("ReqRkLs");
    // Version and flag tell the server what is already held; the flag separates a cached version 0
    // from no entry at all. The call goes out only if all values could be packed.
    if (call.PushVal(static_cast<unsigned int>(list), static_cast<unsigned int>(key),
                     static_cast<int>(e ? e->m_DataVersion : 0), static_cast<unsigned int>(e ? 1 : 0), label))
        call.DoCall(ensure, kRankRequestTimeoutMs, true);
}

int32_t SClientRankingMgr::ReqRkLs(int32_t list, int32_t label)
{
    const SRankListSet* t = RankTable();
    if (!t || !t->IsEnabled(list))
        return 0;
    // The 1 returned after this says that the list is enabled and the request was attempted; the
    // page itself arrives later through OnRankPage.
    SendRkLs(list, label, true);
    return 1;
}

void SClientRankingMgr::ReqRkLsInst(uint32_t instance, int32_t side)
{
    const SRankListSet* t = RankTable();
    if (!t)
        return;
    auto it = t->GetInstanceLists().find(instance);
    if (it == t->GetInstanceLists().end() || !t->IsEnabled(it->second))
        return;
    // Side 1 selects label 1 and side 0 selects label 2.
    SendRkLs(it->second, 2 - side, false);
}

void SClientRankingMgr::ReqInstTime(uint32_t first, int32_t second)
{
    // A record already held is announced at once and the server is not asked, so it stays as it is
    // until a new record arrives or the map is cleared. ReqFirstKill does the same with its own
    // map.
    auto it = m_InstTimes.find((first << 16) | static_cast<uint32_t>(second));
    if (it != m_InstTimes.end()) {
        RankCall("OnPlayerEvent.OnInstTime", nullptr, 0, SSCRIPTOBJARG{&it->second, "SClientInstRkLsdata"});
        return;
    }
    SC2SRPCCallerDef call("ReqInstT");
    if (call.PushVal(static_cast<unsigned int>(first), second))
        call.DoCall(false, kRankRequestTimeoutMs, true);
}

void SClientRankingMgr::ReqFirstKill(uint32_t first, int32_t second)
{
    if (SClientInstRkLsdata* rec = GetFirstKillData(first, second)) {
        // Here the script gets the stored record itself, not a copy, so changes it makes would
        // stay in the map.
        RankCall("OnPlayerEvent.OnFirstKill", nullptr, 0, SSCRIPTOBJARG{rec, "SClientInstRkLsdata"});
        return;
    }
    SC2SRPCCallerDef call("ReqFirstK");
    if (call.PushVal(static_cast<unsigned int>(first), second))
        call.DoCall(false, kRankRequestTimeoutMs, true);
}

void SClientRankingMgr::OnNotifyFirstKill() { RankCall("OnPlayerEvent.OnNotifyFirstKill", nullptr, 0); }

void SClientRankingMgr::OnNotifyInstTime() { RankCall("OnPlayerEvent.OnNotifyInstTime", nullptr, 0); }

void SClientRankingMgr::ClearAllInst()
{
    // After this the next ReqInstTime or ReqFirstKill goes to the server again. Cached rank pages
    // are kept.
    m_FirstKills.clear();
    m_InstTimes.clear();
}
