// The SClientRankingMgr game logic module (category 120): the server's rank lists turned into
// rows of display texts, the local player's own row, cached pages of often-looked-at lists, and
// the instance-time and first-kill records.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "client/core/logic_module.h"
#include "client/core/record_schema.h"

// A rank row as shown: seven texts.
struct SRkLsRecord {
    enum { COLS = 7, CELL_BYTES = 256 };
    char m_Cols[COLS][CELL_BYTES] = {};
    // Cell i, or null outside 0..6.
    const char* GetColInfo(int32_t i) const { return i >= 0 && i < COLS ? m_Cols[i] : nullptr; }
    void Clear();
};

// A member as the server packs it: 17 name bytes and the captain flag, 21 bytes.
#pragma pack(push, 1)
struct SInstPlayerInfo {
    char Name[17] = {};
    uint32_t IsCaptain = 0;
};
#pragma pack(pop)
static_assert(sizeof(SInstPlayerInfo) == 21, "SInstPlayerInfo is 21 packed bytes");

// An instance-time or first-kill record.
struct SClientInstRkLsdata {
    enum { MEMBERS = 5 };
    int32_t MemNum = 0;
    uint32_t OpTime = 0;
    char FormatStr[17] = {};
    SInstPlayerInfo PlayerInfo[MEMBERS];
    SInstPlayerInfo* GetInfo(int32_t i) { return i >= 0 && i < MEMBERS ? &PlayerInfo[i] : nullptr; }
};

// Main thread only.
class SClientRankingMgr : public IClientLogicModule {
public:
    enum { PAGE_ROWS = 31, ROW_BYTES = 51, ROWS_PER_PAGE = 10, INST_RECORD_BYTES = 119 };

    struct SOneRkLs {
        int32_t m_Id;
        int32_t m_Order;
    };
    // One cached page: the raw rows as received and the last own row.
    struct SSCacheRkLsRecSet {
        uint16_t m_DataVersion = 0;
        int16_t m_ListId = 0;
        uint8_t m_RecordKind = 0;
        uint8_t m_KeyByte = 0;
        uint8_t m_Reserved = 0;
        uint8_t m_RowCount = 0;
        uint8_t m_Rows[PAGE_ROWS][ROW_BYTES] = {};
        uint32_t m_OwnValue = 0;
        uint8_t m_OwnRow[ROW_BYTES] = {};
    };

    bool Init() override;
    void Unit() override;
    uint32_t GetMemUsed(std::ostringstream& out) override;
    const SRecordSchema* GetRecordSchema() const override;
    void ProcessRecord(const SRecordValues& v) override;
    void OnExit() override;

    int32_t GetRkLsNum() const { return static_cast<int32_t>(m_Lists.size()); }
    int32_t GetRkLsID(int32_t i) const;
    int32_t GetRkLsType(int32_t list) const;
    int32_t GetRkLsGroupId(int32_t list) const;
    int32_t GetShowType(int32_t list) const;
    const char* GetRkLsName(int32_t list) const;
    const char* GetRkLsDesc(int32_t list) const;
    int32_t GetRkLsLabelCnt(int32_t list) const;
    const char* GetRkLsLabelDesc(int32_t list, int32_t i) const;
    int32_t GetRkLsColCnt(int32_t list, int32_t label) const;
    const char* GetRkLsColDesc(int32_t list, int32_t label, int32_t c) const;
    int32_t GetRkLsColWidth(int32_t list, int32_t label, int32_t c) const;
    int32_t GetColCtrlType(int32_t list, int32_t label, int32_t c) const;
    SRkLsRecord* GetRkLsRecord(int32_t list, int32_t i);
    const SRkLsRecord& GetOwnRecord() const { return m_Own; }
    int32_t GetPageListId() const { return m_PageListId; }
    int32_t GetPageCount() const { return m_PageCount; }
    bool HaveCacheRkLsPageData(int32_t list, int32_t label, int32_t page) const;
    void OnRefRankShow(int32_t list, int32_t label);
    void OnNotifyEnable(uint32_t key, int32_t label);
    SClientInstRkLsdata* GetFirstKillData(uint32_t first, int32_t second);
    const SSCacheRkLsRecSet* FindCache(uint32_t key) const;

    // Requests; ReqRkLs answers 0 (sending nothing) for a list that is not enabled.
    int32_t ReqRkLs(int32_t list, int32_t label);
    void ReqInstTime(uint32_t first, int32_t second);
    void ReqFirstKill(uint32_t first, int32_t second);
    void ReqRkLsInst(uint32_t instance, int32_t side);
    void ReqApplyLeague() {}
    void OnNotifyFirstKill();
    void OnNotifyInstTime();
    void ClearInstRank(uint32_t key) { m_Cache.erase(key); }
    void ClearAllInst();
    // The instance-time records only (the instance choice screen closing).
    void ClearInstTimes() { m_InstTimes.clear(); }

private:
    void Reset();
    void BuildLists();
    void ClearPage();
    void OnRankPage(const SRecordValues& v);
    void OnInstRecord(const SRecordValues& v, bool firstKill);
    void OnPointChange(const SRecordValues& v);
    void OnOwnRank(const SRecordValues& v);
    // Shows the cached page of the key; false when none is cached.
    bool ShowCached(uint32_t key, int32_t label);
    void SendRkLs(int32_t list, int32_t label, bool ensure);

    std::vector<SOneRkLs> m_Lists;
    int32_t m_PageListId = 0;
    int32_t m_PageCount = 0;
    SRkLsRecord m_Page[PAGE_ROWS];
    SRkLsRecord m_Own;
    std::map<uint32_t, SSCacheRkLsRecSet> m_Cache;
    std::map<uint32_t, SClientInstRkLsdata> m_FirstKills;
    std::map<uint32_t, SClientInstRkLsdata> m_InstTimes;
};

// Formats a raw 51-byte rank row into the seven display cells (record kind, list id, label).
void SFormatRankRow(const uint8_t* row, int32_t kind, int32_t list, int32_t label, SRkLsRecord& out);
