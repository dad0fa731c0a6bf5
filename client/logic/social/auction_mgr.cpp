// The auction module.
#include "client/logic/social/auction_mgr.h"

#include <cstring>

#include "client/core/client_graphic.h"
#include "client/core/client_cfg_data.h"
#include "client/core/string_res.h"
#include "client/core/wire_fields.h"
#include "client/logic/social/social_event.h"
#include "script/script_env.h"

namespace {

const char kAucModule[] = "SClientAuctionMgr";

}  // namespace

const SClientAuctionMgr::Handler SClientAuctionMgr::s_Handlers[SUB_ID_COUNT] = {
    &SClientAuctionMgr::OnSearchRet,
    &SClientAuctionMgr::OnSearchReqRet,
};

SClientAuctionMgr::SClientAuctionMgr()
{
    m_AucList.reserve(MAX_LINES);
    m_ReqList.reserve(MAX_LINES);
}

bool SClientAuctionMgr::Init()
{
    IScriptEnv* env = SGetClientScriptEnv();
    // A world without its script environment (tests) starts all the same.
    return !env || (env->PushObject(SSCRIPTOBJARG{this, kAucModule}) && env->SetByPath("AucMgr"));
}

uint32_t SClientAuctionMgr::GetMemUsed(std::ostringstream& out)
{
    out << "SClientAuctionMgr:" << sizeof(*this) << "\n";
    return sizeof(*this);
}

void SClientAuctionMgr::OnExit()
{
    m_AucList.clear();
    m_ReqList.clear();
}

void SClientAuctionMgr::ProcessSvrMsg(const uint8_t* data, uint32_t length)
{
    if (!data || length < 2 || data[1] >= SUB_ID_COUNT)
        return;
    (this->*s_Handlers[data[1]])(data, length);
}

std::string SClientAuctionMgr::LeftTextOf(int32_t seconds)
{
    int32_t n = 0;
    uint32_t unit = 1;
    if (seconds >= 86401) {
        n = static_cast<int32_t>((static_cast<int64_t>(seconds) + 1) / 86400 + 1);
        unit = 0;
    } else {
        n = seconds < 7200 ? 1 : seconds / 3600;
    }
    const SStringRes* res = SGetStringRes();
    return std::to_string(n) + (res ? res->TimeUnitName(unit) : "");
}

bool SClientAuctionMgr::ReadHead(const uint8_t* msg, uint32_t len, uint32_t entry, int32_t v[4])
{
    if (len < HEAD) {
        SLogSocialRefused(kAucModule, msg, len, "search result");
        return false;
    }
    v[0] = SWireFields::I16(msg + 2);
    v[1] = msg[6];
    v[2] = SWireFields::I16(msg + 4);
    v[3] = msg[7];
    if (v[1] > MAX_LINES)
        return false;
    if (HEAD + static_cast<uint32_t>(v[1]) * entry > len) {
        SLogSocialRefused(kAucModule, msg, len, "search result");
        return false;
    }
    return true;
}

void SClientAuctionMgr::OnSearchRet(const uint8_t* msg, uint32_t len)
{
    int32_t v[4];
    if (!ReadHead(msg, len, AUC_ENTRY, v))
        return;
    m_AucList.clear();
    for (int32_t i = 0; i < v[1]; ++i) {
        const uint8_t* e = msg + HEAD + i * AUC_ENTRY;
        const uint8_t* rec = e + 21;
        SItem& item = m_AucItems[i];
        item.Init(-1, 0, SItemTemplateIdFromWire(rec + 2), SWireFields::U16(rec + 55));
        item.ReadSyncData(rec, ITEM_RECORD);
        SClientAuctionItemDesc d;
        d.AuctionId = SWireFields::U32(e);
        SCopySocialText(d.Seller, e + 4, sizeof d.Seller);
        d.PriceA = SWireFields::I32(e + 102);
        d.PriceB = SWireFields::I32(e + 106);
        d.LeftText = LeftTextOf(SWireFields::I32(e + 110));
        m_AucList.push_back(d);
    }
    SRaiseSocialEvent("OnAucEvent.OnSearchRet", v[0], v[1], v[2], v[3]);
}

void SClientAuctionMgr::OnSearchReqRet(const uint8_t* msg, uint32_t len)
{
    int32_t v[4];
    if (!ReadHead(msg, len, REQ_ENTRY, v))
        return;
    m_ReqList.clear();
    for (int32_t i = 0; i < v[1]; ++i) {
        const uint8_t* e = msg + HEAD + i * REQ_ENTRY;
        char idText[65];
        SCopySocialText(idText, e + 21, sizeof idText);
        SItemTemplateId id;
        if (!SStrToItemTemplateId(idText, id))
            continue;
        SItem& item = m_ReqItems[i];
        item.Init(-1, 0, id, 1);
        item.SetColor(e[85]);
        SClientReqItemDesc d;
        d.ReqId = SWireFields::U32(e);
        SCopySocialText(d.Owner, e + 4, sizeof d.Owner);
        d.LeftText = LeftTextOf(SWireFields::I32(e + 86));
        d.PriceA = SWireFields::I32(e + 90);
        d.ValueB = e[94];
        d.ValueC = e[95];
        m_ReqList.push_back(d);
    }
    SRaiseSocialEvent("OnAucEvent.OnSearchReqRet", v[0], v[1], v[2], v[3]);
}
