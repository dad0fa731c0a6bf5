// The ranking module.
#include "client/logic/social/ranking_mgr.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/core/c2s_rpc.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_log.h"
#include "client/core/logic_random.h"
#include "client/core/record_reader.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/core/wire_fields.h"
#include "client/logic/player/local/player.h"
#include "client/logic/social/league_cfg.h"
#include "client/logic/social/rank_cfg.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

const int32_t kRankRequestTimeoutMs = 10000;
const uint32_t kFirstKillDateId = 2218;
const uint32_t kMinutesSecondsMsg = 141;
const uint32_t kNoCachedPageMsg = 1;
// Offsets inside a raw rank row.
const size_t kRowRank = 0, kRowText1 = 2, kRowText2 = 19, kRowA = 36, kRowB = 38, kRowC = 40;
const size_t kRowTextBytes = 17;

void RefuseRankRecord(uint8_t sub, uint32_t length) { SRefuseRecord("Ranking", 120, sub, length, "length"); }

// A script function by path ("OnPlayerEvent.X", or "G_RankMgr:X" with the table first), then
// packed values.
template <class... A>
void RankCall(const char* path, const uint8_t* packed, int32_t packedLen, const A&... args)
{
    SCallScriptPath(SGetClientScriptEnv(), path, packed, packedLen, args...);
}

const SRankListSet* RankTable() { return SGetRankListTable(); }

// Copies a text into a cell, keeping at most 255 characters.
void PutCell(SRkLsRecord& out, int32_t c, const std::string& text)
{
    std::memset(out.m_Cols[c], 0, SRkLsRecord::CELL_BYTES);
    std::memcpy(out.m_Cols[c], text.data(), std::min<size_t>(text.size(), SRkLsRecord::CELL_BYTES - 1));
}

// The display rule of column c of the label: its string type and format.
struct SRankColRule {
    int32_t m_StrType = 0;
    const char* m_Format = "";
};

SRankColRule RankColRule(int32_t list, int32_t label, int32_t c)
{
    SRankColRule r;
    const SRankListSet* t = RankTable();
    if (!t || !t->GetCol(list, label, c))
        return r;
    r.m_StrType = t->GetColStrType(list, label, c);
    const SStringRes* res = SGetStringRes();
    const int32_t id = t->GetColStrId(list, label, c);
    if (res && id > 0)
        r.m_Format = res->IdToText(static_cast<uint32_t>(id));
    if (!r.m_Format)
        r.m_Format = "";
    return r;
}

std::string NumberCell(const SRankColRule& r, int32_t v)
{
    const SStringRes* res = SGetStringRes();
    if (r.m_StrType == 2)
        return res ? res->RankTrendText(v > 0 ? 1u : v == 0 ? 0u : 2u) : "";
    if (r.m_StrType == 1)
        return res && v >= 0 && v <= 3 ? res->RankEnumText(static_cast<uint32_t>(v)) : "";
    if (r.m_StrType == 0 && *r.m_Format)
        return SFormatText(r.m_Format, std::to_string(v));
    return "";
}

std::string TextCell(const SRankColRule& r, const std::string& t)
{
    return r.m_StrType == 0 && *r.m_Format ? SFormatText(r.m_Format, t) : "";
}

std::string RowText(const uint8_t* row, size_t at)
{
    const uint8_t* p = row + at;
    const void* nul = std::memchr(p, 0, kRowTextBytes);
    return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : kRowTextBytes);
}

// The number a "%d" read finds at the start of the text; 0 when there is none.
int32_t LeadingNumber(const std::string& text)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end == s)
        return 0;
    return static_cast<int32_t>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
}

}  // namespace

void SRkLsRecord::Clear() { std::memset(m_Cols, 0, sizeof m_Cols); }

void SFormatRankRow(const uint8_t* row, int32_t kind, int32_t list, int32_t label, SRkLsRecord& out)
{
    using SWireFields::I16;
    using SWireFields::U16;
    using SWireFields::U32;
    const SRankListSet* t = RankTable();
    const int32_t key = t ? t->GetScoreTypeKey(list, label) : 0;
    SRankColRule rules[SRkLsRecord::COLS];
    for (int32_t c = 0; c < SRkLsRecord::COLS; ++c)
        rules[c] = RankColRule(list, label, c);
    const int32_t a = I16(row + kRowA);
    const int32_t b = I16(row + kRowB);
    const int32_t c = static_cast<int32_t>(U32(row + kRowC));
    const std::string first = RowText(row, kRowText1);
    const std::string second = RowText(row, kRowText2);

    PutCell(out, 0, NumberCell(rules[0], U16(row + kRowRank)));
    if (kind == 0) {
        PutCell(out, 1, TextCell(rules[1], first));
        PutCell(out, 2, NumberCell(rules[2], c));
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
            PutCell(out, 3, TextCell(rules[3], SFormatText(format, b / 60, b % 60)));
        } else if (key == 7) {
            const bool noLevel = U32(row + kRowC) == 0 && U32(row + kRowC + 4) == 0;
            const SLeagueLvCfg* levels = SGetLeagueLvTable();
            const int32_t maxMem = noLevel || !levels ? 0 : levels->GetMaxMem(c);
            PutCell(out, 1, TextCell(rules[1], first));
            PutCell(out, 2, TextCell(rules[2], second));
            PutCell(out, 3, NumberCell(rules[3], c));
            PutCell(out, 4, TextCell(rules[4], SFormatText("%d/%d", b, maxMem)));
        }
    } else if (kind == 2) {
        PutCell(out, 1, TextCell(rules[1], first));
        if (key == 11 || key == 13)
            PutCell(out, 2, NumberCell(rules[2], c));
        else if (key == 10 || key == 12)
            PutCell(out, 2, NumberCell(rules[2], b));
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
    BuildLists();
    Reset();
    return true;
}

void SClientRankingMgr::Unit()
{
    Reset();
    RankCall("G_RankMgr:Unit", nullptr, 0);
}

uint32_t SClientRankingMgr::GetMemUsed(std::ostringstream& out)
{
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
    std::sort(m_Lists.begin(), m_Lists.end(), [](const SOneRkLs& a, const SOneRkLs& b) { return a.m_Order < b.m_Order; });
}

void SClientRankingMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2)
        return;
    switch (data[1]) {
    case 0: OnRankPage(data, length); break;
    case 1: OnInstRecord(data, length, false); break;
    case 2: OnPointChange(data, length); break;
    case 3: OnInstRecord(data, length, true); break;
    case 4: OnOwnRank(data, length); break;
    default: break;
    }
}

void SClientRankingMgr::OnRankPage(const uint8_t* msg, uint32_t length)
{
    SRecordReader r(msg, length);
    uint16_t version = 0, list16 = 0;
    uint8_t kind = 0, count = 0;
    uint32_t key = 0;
    int32_t label = 0;
    r.Skip(2);
    r.ReadU16(version);
    r.ReadU8(kind);
    r.ReadU16(list16);
    r.ReadU8(count);
    r.ReadU32(key);
    r.ReadI32(label);
    if (!r.Ok() || count > PAGE_ROWS) {
        RefuseRankRecord(0, length);
        return;
    }
    const uint8_t* rows = r.ReadBytes(static_cast<uint32_t>(count) * ROW_BYTES);
    if (!rows) {
        RefuseRankRecord(0, length);
        return;
    }
    const int32_t list = static_cast<int16_t>(list16);
    ClearPage();
    m_PageListId = list;
    m_PageCount = count;
    for (int32_t i = 0; i < count; ++i)
        SFormatRankRow(rows + i * ROW_BYTES, kind, list, label, m_Page[i]);
    RankCall("G_RankMgr:ProcessSyncRankInfo", r.GetCursor(), static_cast<int32_t>(r.GetRemain()), list, label,
             static_cast<int>(key), static_cast<int>(count));
    RankCall("OnPlayerEvent.OnSearchRank", nullptr, 0, list, static_cast<int>(count), label);

    const SRankListSet* t = RankTable();
    if (!t || !t->IsOftenLooked(list) || key == 0)
        return;
    auto it = m_Cache.find(key);
    SSCacheRkLsRecSet& e = it != m_Cache.end() ? it->second : m_Cache[key];
    e.m_DataVersion = version;
    e.m_ListId = static_cast<int16_t>(list);
    e.m_KeyByte = static_cast<uint8_t>(key);
    e.m_RecordKind = kind;
    e.m_RowCount = count;
    std::memcpy(e.m_Rows, rows, static_cast<size_t>(count) * ROW_BYTES);
}

void SClientRankingMgr::OnInstRecord(const uint8_t* msg, uint32_t length, bool firstKill)
{
    SRecordReader r(msg, length);
    uint32_t key = 0, opTime = 0;
    int32_t members = 0;
    r.Skip(2);
    r.ReadU32(key);
    r.ReadI32(members);
    r.ReadU32(opTime);
    SClientInstRkLsdata rec;
    for (SInstPlayerInfo& p : rec.PlayerInfo) {
        const uint8_t* name = r.ReadBytes(sizeof p.Name);
        uint32_t captain = 0;
        r.ReadU32(captain);
        p.IsCaptain = captain;
        if (name) {
            std::memcpy(p.Name, name, sizeof p.Name);
            p.Name[sizeof p.Name - 1] = '\0';
        }
    }
    if (!r.Ok()) {
        RefuseRankRecord(firstKill ? 3 : 1, length);
        return;
    }
    rec.MemNum = members;
    rec.OpTime = opTime;
    if (firstKill) {
        SDateTime dt{};
        SToDataTime(opTime, &dt);
        const std::string date = SFormatText(SIdToString(kFirstKillDateId), dt.Year, dt.Month, dt.Day);
        std::memcpy(rec.FormatStr, date.data(), std::min(date.size(), sizeof rec.FormatStr - 1));
    }
    RankCall(firstKill ? "OnPlayerEvent.OnFirstKill" : "OnPlayerEvent.OnInstTime", nullptr, 0,
             SSCRIPTOBJARG{&rec, "SClientInstRkLsdata"});
    (firstKill ? m_FirstKills : m_InstTimes)[key] = rec;
}

void SClientRankingMgr::OnPointChange(const uint8_t* msg, uint32_t length)
{
    SRecordReader r(msg, length);
    uint8_t type = 0;
    uint32_t value = 0;
    r.Skip(2);
    r.ReadU8(type);
    r.ReadU32(value);
    if (!r.Ok()) {
        RefuseRankRecord(2, length);
        return;
    }
    if (SPlayer* player = SGetLocalPlayer())
        player->SetPointVal(type, value);
}

void SClientRankingMgr::OnOwnRank(const uint8_t* msg, uint32_t length)
{
    SRecordReader r(msg, length);
    uint8_t kind = 0;
    uint16_t list16 = 0, label16 = 0;
    uint32_t key = 0, value = 0;
    r.Skip(2);
    r.ReadU8(kind);
    r.ReadU16(list16);
    r.ReadU16(label16);
    r.ReadU32(key);
    r.ReadU32(value);
    const uint8_t* row = r.ReadBytes(ROW_BYTES);
    if (!r.Ok() || !row) {
        RefuseRankRecord(4, length);
        return;
    }
    const int32_t list = static_cast<int16_t>(list16);
    const int32_t label = static_cast<int16_t>(label16);
    m_Own.Clear();
    SFormatRankRow(row, kind, list, label, m_Own);
    RankCall("G_RankMgr:ProcessSyncSelfRankInfo", r.GetCursor(), static_cast<int32_t>(r.GetRemain()), list, label,
             static_cast<int>(key));
    RankCall("OnPlayerEvent.OnSearchSelfRank", nullptr, 0, list, label, SSCRIPTOBJARG{&m_Own, "SRkLsRecord"});

    const SRankListSet* t = RankTable();
    if (!t || !t->IsOftenLooked(list) || key == 0)
        return;
    auto it = m_Cache.find(key);
    SSCacheRkLsRecSet& e = it != m_Cache.end() ? it->second : m_Cache[key];
    e.m_ListId = static_cast<int16_t>(list);
    e.m_OwnValue = value;
    std::memcpy(e.m_OwnRow, row, ROW_BYTES);
}

// ---- readers ----

int32_t SClientRankingMgr::GetRkLsID(int32_t i) const
{
    return i >= 0 && i < GetRkLsNum() ? m_Lists[static_cast<size_t>(i)].m_Id : 0;
}

int32_t SClientRankingMgr::GetRkLsType(int32_t list) const
{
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
    if (page < 1 || key == 0)
        return false;
    const SSCacheRkLsRecSet* e = FindCache(key);
    return e && (e->m_RowCount - 1) / ROWS_PER_PAGE + 1 >= page;
}

bool SClientRankingMgr::ShowCached(uint32_t key, int32_t label)
{
    const SSCacheRkLsRecSet* e = FindCache(key);
    if (!e)
        return false;
    ClearPage();
    m_PageListId = e->m_ListId;
    m_PageCount = std::min<int32_t>(e->m_RowCount, PAGE_ROWS);
    m_Own.Clear();
    SFormatRankRow(e->m_OwnRow, e->m_RecordKind, e->m_ListId, label, m_Own);
    for (int32_t i = 0; i < m_PageCount; ++i)
        SFormatRankRow(e->m_Rows[i], e->m_RecordKind, e->m_ListId, label, m_Page[i]);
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
    if (call.PushVal(static_cast<unsigned int>(list), static_cast<unsigned int>(key),
                     static_cast<int>(e ? e->m_DataVersion : 0), static_cast<unsigned int>(e ? 1 : 0), label))
        call.DoCall(ensure, kRankRequestTimeoutMs, true);
}

int32_t SClientRankingMgr::ReqRkLs(int32_t list, int32_t label)
{
    const SRankListSet* t = RankTable();
    if (!t || !t->IsEnabled(list))
        return 0;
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
    SendRkLs(it->second, 2 - side, false);
}

void SClientRankingMgr::ReqInstTime(uint32_t first, int32_t second)
{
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
    m_FirstKills.clear();
    m_InstTimes.clear();
}
