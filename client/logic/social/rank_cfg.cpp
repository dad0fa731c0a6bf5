// The rank tables and the derived lists of the rank list table.
#include "client/logic/social/rank_cfg.h"

#include <cstdio>
#include <cstring>

#include "client/core/client_cfg_data.h"
#include "client/core/logic_cfg.h"
#include "client/core/login_records.h"

namespace {

// Loads the rank list table into nested list, label and column records, and declares the columns
// of the four rank tables. The creators declare columns in the order that the index constants in
// the header follow, and SRankListSet::Load reads cells by those indexes, so both must change
// together. Load also joins in the column descriptions from "RankColDes", which must be available
// first. Afterwards the getters answer from the derived records through GetList, GetLabel and
// GetCol, which do the range checks and give null for a bad index.
bool RankCfgAvailable(const char* name)
{
    ILogicCfgMgr* mgr = SGetLogicCfgMgr();
    if (!mgr)
        return false;
    ILogicCfgReader* reader = mgr->GetReader(name);
    if (!reader)
        return false;
    const bool loaded = reader->GetCfg() != nullptr;
    // The reader is released on both outcomes, after the result has been taken from it.
    reader->Release();
    return loaded;
}

// Label blocks start at 12 + 5 * 7 = 47, so the gains cell (field 2) of block 2 is column 47 + 10
// + 2 = 59.
int32_t RankLabelCol(int32_t j, int32_t field) { return RKLS_LABEL_FIRST + RKLS_LABEL_STRIDE * j + field; }
// Groups start after the id column: the width (field 4) of group 1 is column 1 + 5 + 4 = 10.
int32_t RankDesCol(int32_t k, int32_t field) { return RKCOL_FIRST + RKCOL_STRIDE * k + field; }

const char kRankEmpty[] = "";

}  // namespace

// ---- rank list table ----

bool SRankListSet::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    // The old lists go before the checks below, so a load that fails there leaves GetListCount at
    // 0 rather than stale rows.
    m_Lists.clear();
    m_InstanceLists.clear();
    if (GetRowNum() == 0)
        return true;
    if (!RankCfgAvailable("InstanceChoice") || !RankCfgAvailable("MapTemplate") || !RankCfgAvailable("RankColDes"))
        return false;
    const STabConfigHelper* des = SGetCfgAs<STabConfigHelper>("RankColDes");
    if (!des)
        return false;
    // The vector was just cleared, so each element is freshly made and m_LabelCount and m_ColCount
    // start from 0. Pointers handed out by GetList before a reload no longer hold.
    m_Lists.resize(static_cast<size_t>(GetRowNum()));
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        SRankListInfo& l = m_Lists[static_cast<size_t>(r)];
        SCopyTextField(l.m_Name, sizeof l.m_Name, GetStr(r, RKLS_NAME));
        SCopyTextField(l.m_Desc, sizeof l.m_Desc, GetStr(r, RKLS_DESC));
        l.m_Id = GetInt(r, RKLS_ID);
        l.m_ScoreType = GetInt(r, RKLS_SCORE_TYPE_ID);
        // The byte fields keep the low 8 bits of the cell, so the table values must lie within 0
        // to 255.
        l.m_Enable = static_cast<uint8_t>(GetInt(r, RKLS_ENABLE));
        l.m_Type = static_cast<uint8_t>(GetInt(r, RKLS_TYPE));
        l.m_DataType = static_cast<uint8_t>(GetInt(r, RKLS_DATATYPE));
        l.m_OftenLooked = static_cast<uint8_t>(GetInt(r, RKLS_OFTEN_LOOKOVER));
        l.m_GroupId = GetInt(r, RKLS_GROUP_ID);
        l.m_Order = GetInt(r, RKLS_ORDERID);
        l.m_GainsId = GetInt(r, RKLS_GAINS_ID);
        l.m_ShowType = static_cast<uint8_t>(GetInt(r, RKLS_SHOW_TYPE));
        for (int32_t j = 0; j < RANK_LABELS; ++j) {
            const char* name = GetStr(r, RankLabelCol(j, RKLS_LABEL_NAME));
            // Blocks without a name are dropped and later ones close up: names in blocks 0 and 2
            // become labels 1 and 2. Label numbers therefore count named labels, not table blocks.
            if (!name || !*name)
                continue;
            SRankLabelInfo& label = l.m_Labels[l.m_LabelCount++];
            SCopyTextField(label.m_Name, sizeof label.m_Name, name);
            const int32_t key = GetInt(r, RankLabelCol(j, RKLS_LABEL_SCORE_TYPE));
            // A negative key is stored as 0, which the ranking module treats as "no cache key".
            label.m_ScoreTypeKey = key < 0 ? 0 : key;
            label.m_GainsId = GetInt(r, RankLabelCol(j, RKLS_LABEL_GAINS));
            label.m_ShowBanner = static_cast<uint8_t>(GetInt(r, RankLabelCol(j, RKLS_LABEL_BANNER)));
            // The cell holds a 1-based row of "RankColDes": 3 reads row 2. With 0 or a row past
            // the end the label still counts, but has no columns.
            const int32_t desRow = GetInt(r, RankLabelCol(j, RKLS_LABEL_COL_DES)) - 1;
            if (desRow < 0 || desRow >= des->GetRowNum())
                continue;
            // A description row has 20 groups, of which the first 7 are read, as many as m_Cols
            // holds.
            for (int32_t k = 0; k < RANK_COLS; ++k) {
                const int32_t width = des->GetInt(desRow, RankDesCol(k, RKCOL_WIDTH_SCALE));
                // A width of 0 or less marks an unused group. The column keeps its position k
                // while m_ColCount counts used groups, and GetCol bounds c by that count, so used
                // groups are expected to come first without a gap.
                if (width <= 0)
                    continue;
                SRankColInfo& c = label.m_Cols[k];
                c.m_WidthScale = static_cast<uint8_t>(width);
                SCopyTextField(c.m_Name, sizeof c.m_Name, des->GetStr(desRow, RankDesCol(k, RKCOL_NAME)));
                c.m_UiCtrlType = static_cast<uint8_t>(des->GetInt(desRow, RankDesCol(k, RKCOL_UI_TYPE)));
                c.m_StrType = static_cast<uint8_t>(des->GetInt(desRow, RankDesCol(k, RKCOL_STRTYPE)));
                c.m_StrId = des->GetInt(desRow, RankDesCol(k, RKCOL_STRID));
                ++label.m_ColCount;
            }
        }
    }
    return true;
}

int32_t SRankListSet::GetListIdOfRow(int32_t i) const
{
    // Rows count from 0 here, while GetList and the getters built on it count from 1.
    return i >= 0 && i < GetListCount() ? m_Lists[static_cast<size_t>(i)].m_Id : 0;
}

const SRankListInfo* SRankListSet::GetList(int32_t list) const
{
    // List 1 is element 0. The list number is the row position, not the m_Id read from the table.
    return list >= 1 && list <= GetListCount() ? &m_Lists[static_cast<size_t>(list - 1)] : nullptr;
}

const SRankLabelInfo* SRankListSet::GetLabel(int32_t list, int32_t label) const
{
    const SRankListInfo* l = GetList(list);
    // Labels count from 1 too, and the limit is the number of named labels, not RANK_LABELS.
    return l && label >= 1 && label <= l->m_LabelCount ? &l->m_Labels[label - 1] : nullptr;
}

const SRankColInfo* SRankListSet::GetCol(int32_t list, int32_t label, int32_t c) const
{
    const SRankLabelInfo* l = GetLabel(list, label);
    // Unlike lists and labels, columns count from 0. A bad list or label arrives here as null and
    // gives null again.
    return l && c >= 0 && c < l->m_ColCount && c < RANK_COLS ? &l->m_Cols[c] : nullptr;
}

uint8_t SRankListSet::IsEnabled(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_Enable : 0;
}

uint8_t SRankListSet::IsOftenLooked(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_OftenLooked : 0;
}

uint8_t SRankListSet::GetShowType(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_ShowType : 0;
}

int32_t SRankListSet::GetType(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    // The stored type is an unsigned byte, so -1 cannot be mistaken for a type from the table.
    return l ? l->m_Type : -1;
}

int32_t SRankListSet::GetGroup(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_GroupId : -1;
}

int32_t SRankListSet::GetOrder(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_Order : -1;
}

const char* SRankListSet::GetName(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_Name : kRankEmpty;
}

const char* SRankListSet::GetDesc(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_Desc : kRankEmpty;
}

const char* SRankListSet::GetLabelName(int32_t list, int32_t i) const
{
    // The 0-based i becomes GetLabel's 1-based number: i = 0 asks for label 1.
    const SRankLabelInfo* l = GetLabel(list, i + 1);
    return l ? l->m_Name : kRankEmpty;
}

int32_t SRankListSet::GetLabelCount(int32_t list) const
{
    const SRankListInfo* l = GetList(list);
    return l ? l->m_LabelCount : -1;
}

int32_t SRankListSet::GetColCount(int32_t list, int32_t label) const
{
    const SRankLabelInfo* l = GetLabel(list, label);
    return l ? l->m_ColCount : -1;
}

int32_t SRankListSet::GetScoreTypeKey(int32_t list, int32_t label) const
{
    const SRankLabelInfo* l = GetLabel(list, label);
    return l ? l->m_ScoreTypeKey : 0;
}

const char* SRankListSet::GetColName(int32_t list, int32_t label, int32_t c) const
{
    const SRankColInfo* col = GetCol(list, label, c);
    return col ? col->m_Name : kRankEmpty;
}

int32_t SRankListSet::GetColWidth(int32_t list, int32_t label, int32_t c) const
{
    const SRankColInfo* col = GetCol(list, label, c);
    return col ? col->m_WidthScale : -1;
}

int32_t SRankListSet::GetColUiType(int32_t list, int32_t label, int32_t c) const
{
    const SRankColInfo* col = GetCol(list, label, c);
    return col ? col->m_UiCtrlType : -1;
}

int32_t SRankListSet::GetColStrType(int32_t list, int32_t label, int32_t c) const
{
    const SRankColInfo* col = GetCol(list, label, c);
    // A missing column gives 0, which is also the string type of a formatted cell; test GetCol to
    // tell the two apart.
    return col ? col->m_StrType : 0;
}

int32_t SRankListSet::GetColStrId(int32_t list, int32_t label, int32_t c) const
{
    const SRankColInfo* col = GetCol(list, label, c);
    return col ? col->m_StrId : 0;
}

int32_t SRankListSet::FindLabelOfKey(int32_t list, int32_t key) const
{
    const SRankListInfo* l = GetList(list);
    if (!l)
        return -1;
    // Labels may share a key, and the first wins. The result is 0-based, so add 1 before passing
    // it to GetLabel or GetCol.
    for (int32_t i = 0; i < l->m_LabelCount; ++i)
        if (l->m_Labels[i].m_ScoreTypeKey == key)
            return i;
    return -1;
}

// ---- creators ----

SRankListSetCreator::SRankListSetCreator() : STabConfigCreatorT<SRankListSet>("./settings/task/ranklist.txt")
{
    // These calls must stay in the order of the RKLS_ constants: id 0, name 1, description 2, then
    // the nine numbers of the loop at 3 to 11.
    DecColInt("ranklist_id");
    DecColStr("ranklist_name", 64);
    DecColStr("ranklist_desc", 64);
    for (const char* n : {"ranklist_group_id", "ranklist_enable", "ranklist_type", "ranklist_score_type_id",
                          "ranklist_orderid", "ranklist_datatype", "ranklist_gains_id", "ranklist_isofen_lookover",
                          "ranklist_show_type"})
        DecColInt(n);
    char name[64];
    // Load does not read these 35 columns, but they take up 12 to 46 and so put the first label
    // block at 47.
    for (int32_t i = 0; i < RANK_COLS; ++i) {
        std::snprintf(name, sizeof name, "ranklist_col_uictrltype_%d", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "rkls_col_strrestype_%d", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "ranklist_col_strresid_%d", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "ranklist_col_name_%d", i);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "ranklist_col_width_scale_%d", i);
        DecColInt(name);
    }
    // Five columns per label, in the order of the RKLS_LABEL_ offsets 0 to 4. The longest name
    // made here has 31 characters and fits the buffer.
    for (int32_t j = 0; j < RANK_LABELS; ++j) {
        std::snprintf(name, sizeof name, "ranklist_label_name_%d", j);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "ranklist_label_score_type_id%d", j);
        DecColInt(name);
        std::snprintf(name, sizeof name, "ranklist_label_gains_id%d", j);
        DecColInt(name);
        std::snprintf(name, sizeof name, "ranklist_label_is_shou_banner%d", j);
        DecColInt(name);
        std::snprintf(name, sizeof name, "ranklist_label_col_des_%d", j);
        DecColInt(name);
    }
}

SRankColDesCreator::SRankColDesCreator() : STabConfigCreatorT<SRankColDesCfg>("./settings/task/rankcoldes.txt")
{
    DecColInt("rank_col_id");
    char name[64];
    // The order inside a group follows the RKCOL_ offsets. With the id this makes 1 + 5 * 20 = 101
    // columns.
    for (int32_t i = 0; i < RANK_COL_GROUPS; ++i) {
        std::snprintf(name, sizeof name, "rank_col_ui_type_%d", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "rank_col_strtype_%d", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "rank_col_strid_%d", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "rank_col_name_%d", i);
        DecColStr(name, 64);
        std::snprintf(name, sizeof name, "rank_col_width_scale_%d", i);
        DecColInt(name);
    }
}

SRankWrdSetCreator::SRankWrdSetCreator() : STabConfigCreatorT<SRankWrdSet>("./settings/task/rankwrd.txt")
{
    DecColInt("rankwrd_id");
    DecColStr("rankwrd_desc", 64);
    DecColInt("rankwrd_is_gains_item");
    char name[64];
    // The item columns come as one run and the title columns as another: items take 3 to 12,
    // titles 13 to 22, and the last title column is 23.
    for (int32_t i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "rankwrd_gains_item%d", i);
        DecColStr(name, 64);
    }
    for (int32_t i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "rankwrd_gains_title%d", i);
        DecColStr(name, 64);
    }
    DecColStr("rankwrd_gains_title_other", 64);
}

SScoreTypeSetCreator::SScoreTypeSetCreator() : STabConfigCreatorT<SScoreTypeSet>("./settings/pointrank.txt")
{
    for (const char* n : {"rank_type", "rank_point_type", "rank_eq_filter", "rank_range_filter_min",
                          "rank_range_filter_max", "rank_sort", "rank_sort_extra", "rank_refresh_type",
                          "rank_need_unique"})
        DecColInt(n);
}

SRankListSetCreator& SGetRankListSetCreator()
{
    // A function-local static is built at the first call, so the start-up lists can use it
    // whatever the order in which other statics are built. The three functions below work the same
    // way.
    static SRankListSetCreator s_Creator;
    return s_Creator;
}

SRankColDesCreator& SGetRankColDesCreator()
{
    static SRankColDesCreator s_Creator;
    return s_Creator;
}

SRankWrdSetCreator& SGetRankWrdSetCreator()
{
    static SRankWrdSetCreator s_Creator;
    return s_Creator;
}

SScoreTypeSetCreator& SGetScoreTypeSetCreator()
{
    static SScoreTypeSetCreator s_Creator;
    return s_Creator;
}

SRankListSet* SGetRankListTable()
{
    // dynamic_cast gives null both for a null pointer and for a table of another type; either way
    // the table is then looked up by its registered name.
    if (auto* t = dynamic_cast<SRankListSet*>(SGetRankListSet()))
        return t;
    return SGetCfgAs<SRankListSet>("RankList");
}
