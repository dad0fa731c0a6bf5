// The rank tables: the rank list table with its labels (tabs) and their display columns, the
// column description table, the rank reward table and the point rank table.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "client/core/tab_config.h"

enum : int32_t {
    RANK_LABELS = 20,
    RANK_COLS = 7,
    RANK_COL_GROUPS = 20,
};

// Rank list columns; the per-list column block repeats 7 times, the label block 20 times.
enum : int32_t {
    RKLS_ID = 0,
    RKLS_NAME = 1,
    RKLS_DESC = 2,
    RKLS_GROUP_ID = 3,
    RKLS_ENABLE = 4,
    RKLS_TYPE = 5,
    RKLS_SCORE_TYPE_ID = 6,
    RKLS_ORDERID = 7,
    RKLS_DATATYPE = 8,
    RKLS_GAINS_ID = 9,
    RKLS_OFTEN_LOOKOVER = 10,
    RKLS_SHOW_TYPE = 11,
    RKLS_LIST_COL_FIRST = 12,
    RKLS_LIST_COL_STRIDE = 5,
    RKLS_LABEL_FIRST = RKLS_LIST_COL_FIRST + RKLS_LIST_COL_STRIDE * RANK_COLS,
    RKLS_LABEL_STRIDE = 5,
    RKLS_LABEL_NAME = 0,  // offsets inside a label block
    RKLS_LABEL_SCORE_TYPE = 1,
    RKLS_LABEL_GAINS = 2,
    RKLS_LABEL_BANNER = 3,
    RKLS_LABEL_COL_DES = 4,
    RKLS_COLUMN_COUNT = RKLS_LABEL_FIRST + RKLS_LABEL_STRIDE * RANK_LABELS,
};

// Column description columns: the id, then 20 groups of five.
enum : int32_t {
    RKCOL_ID = 0,
    RKCOL_FIRST = 1,
    RKCOL_STRIDE = 5,
    RKCOL_UI_TYPE = 0,  // offsets inside a group
    RKCOL_STRTYPE = 1,
    RKCOL_STRID = 2,
    RKCOL_NAME = 3,
    RKCOL_WIDTH_SCALE = 4,
    RKCOL_COLUMN_COUNT = RKCOL_FIRST + RKCOL_STRIDE * RANK_COL_GROUPS,
};

struct SRankColInfo {
    uint8_t m_WidthScale = 0;
    char m_Name[17] = {};
    uint8_t m_UiCtrlType = 0;
    uint8_t m_StrType = 0;
    int32_t m_StrId = 0;
};

struct SRankLabelInfo {
    char m_Name[17] = {};
    int32_t m_ScoreTypeKey = 0;
    int32_t m_GainsId = 0;
    uint8_t m_ShowBanner = 0;
    int32_t m_ColCount = 0;
    SRankColInfo m_Cols[RANK_COLS];
};

struct SRankListInfo {
    char m_Name[17] = {};
    char m_Desc[128] = {};
    int32_t m_Id = 0;
    int32_t m_ScoreType = 0;
    uint8_t m_Enable = 0;
    uint8_t m_Type = 0;
    uint8_t m_DataType = 0;
    uint8_t m_OftenLooked = 0;
    int32_t m_GroupId = 0;
    int32_t m_Order = 0;
    int32_t m_GainsId = 0;
    int32_t m_LabelCount = 0;
    SRankLabelInfo m_Labels[RANK_LABELS];
    uint8_t m_ShowType = 0;
};

// Registered as "RankList"; lists are addressed by their 1-based row number. Main thread only.
class SRankListSet : public STabConfigHelper {
public:
    explicit SRankListSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // The base load, then the derived lists; fails while "InstanceChoice", "MapTemplate" or
    // "RankColDes" is not available.
    bool Load(ILogicCfg* earlier) override;

    int32_t GetListCount() const { return static_cast<int32_t>(m_Lists.size()); }
    // The list id of row i (0-based); 0 out of range.
    int32_t GetListIdOfRow(int32_t i) const;
    // The derived list, or null when list is 0 or above the row count.
    const SRankListInfo* GetList(int32_t list) const;
    const SRankLabelInfo* GetLabel(int32_t list, int32_t label) const;
    const SRankColInfo* GetCol(int32_t list, int32_t label, int32_t c) const;

    uint8_t IsEnabled(int32_t list) const;
    uint8_t IsOftenLooked(int32_t list) const;
    uint8_t GetShowType(int32_t list) const;
    int32_t GetType(int32_t list) const;
    int32_t GetGroup(int32_t list) const;
    int32_t GetOrder(int32_t list) const;
    const char* GetName(int32_t list) const;
    const char* GetDesc(int32_t list) const;
    // Label i is 0-based here.
    const char* GetLabelName(int32_t list, int32_t i) const;
    int32_t GetLabelCount(int32_t list) const;
    int32_t GetColCount(int32_t list, int32_t label) const;
    int32_t GetScoreTypeKey(int32_t list, int32_t label) const;
    const char* GetColName(int32_t list, int32_t label, int32_t c) const;
    int32_t GetColWidth(int32_t list, int32_t label, int32_t c) const;
    int32_t GetColUiType(int32_t list, int32_t label, int32_t c) const;
    int32_t GetColStrType(int32_t list, int32_t label, int32_t c) const;
    int32_t GetColStrId(int32_t list, int32_t label, int32_t c) const;
    // The 0-based index of the list's first label with that key, or -1.
    int32_t FindLabelOfKey(int32_t list, int32_t key) const;
    // Instance to list id; emptied at every load.
    const std::map<uint32_t, int32_t>& GetInstanceLists() const { return m_InstanceLists; }

private:
    std::vector<SRankListInfo> m_Lists;
    std::map<uint32_t, int32_t> m_InstanceLists;
};

class SRankColDesCfg : public STabConfigHelper {
public:
    explicit SRankColDesCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class SRankWrdSet : public STabConfigHelper {
public:
    explicit SRankWrdSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};
class SScoreTypeSet : public STabConfigHelper {
public:
    explicit SScoreTypeSet(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
};

class SRankListSetCreator : public STabConfigCreatorT<SRankListSet> {
public:
    SRankListSetCreator();
};
class SRankColDesCreator : public STabConfigCreatorT<SRankColDesCfg> {
public:
    SRankColDesCreator();
};
class SRankWrdSetCreator : public STabConfigCreatorT<SRankWrdSet> {
public:
    SRankWrdSetCreator();
};
class SScoreTypeSetCreator : public STabConfigCreatorT<SScoreTypeSet> {
public:
    SScoreTypeSetCreator();
};

// The static creators, for the start-up lists.
SRankListSetCreator& SGetRankListSetCreator();
SRankColDesCreator& SGetRankColDesCreator();
SRankWrdSetCreator& SGetRankWrdSetCreator();
SScoreTypeSetCreator& SGetScoreTypeSetCreator();
// The loaded rank list table, or null.
SRankListSet* SGetRankListTable();
