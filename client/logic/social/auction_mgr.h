// The SClientAuctionMgr game logic module (category 119): the last page of auction search results
// and of request (wanted-item) search results, each line with its item built as a client item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item.h"

struct SClientAuctionItemDesc {
    uint32_t AuctionId = 0;
    std::string LeftText;
    int32_t PriceB = 0;
    int32_t PriceA = 0;
    char Seller[17] = {};
};

struct SClientReqItemDesc {
    uint32_t ReqId = 0;
    std::string LeftText;
    int32_t PriceA = 0;
    uint8_t ValueB = 0;
    char Owner[17] = {};
    uint8_t ValueC = 0;
};

// Main thread only.
class SClientAuctionMgr : public IClientLogicModule {
public:
    enum : int32_t { SUB_ID_COUNT = 2, MAX_LINES = 7, HEAD = 8, AUC_ENTRY = 114, REQ_ENTRY = 96, ITEM_RECORD = 81 };

    SClientAuctionMgr();

    bool Init() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    // "%d%s": whole days (from 86401 s on) or hours, and the unit's name.
    static std::string LeftTextOf(int32_t seconds);

    const std::vector<SClientAuctionItemDesc>& GetAucList() const { return m_AucList; }
    const std::vector<SClientReqItemDesc>& GetReqList() const { return m_ReqList; }
    const SItem& GetAucItem(int32_t i) const { return m_AucItems[i]; }
    const SItem& GetReqItem(int32_t i) const { return m_ReqItems[i]; }

private:
    typedef void (SClientAuctionMgr::*Handler)(const SRecordValues& v);

    // The shared head: P, Q, the line count and R; false (one log line) for a malformed message.
    void OnSearchRet(const SRecordValues& v);
    void OnSearchReqRet(const SRecordValues& v);

    static const Handler s_Handlers[SUB_ID_COUNT];

    std::vector<SClientAuctionItemDesc> m_AucList;
    SItem m_AucItems[MAX_LINES];
    std::vector<SClientReqItemDesc> m_ReqList;
    SItem m_ReqItems[MAX_LINES];
};
