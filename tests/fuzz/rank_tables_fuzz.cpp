// The rank list table and the column descriptions its labels point into: the rank list builds
// its lists, labels and columns from both once they are loaded. The input is the column
// description file, a NUL, then the rank list file (none when absent); both are registered with a
// fresh configuration registry beside the instance and map tables the list asks for, loaded as the
// client's configuration step loads them, and every list, label and column read back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/logic_cfg.h"
#include "client/core/tab_config.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/social/rank_cfg.h"
#include "tests/fuzz/fuzz_logic_cfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char kColDesPath[] = "./rankcoldes.txt";
const char kListPath[] = "./ranklist.txt";
const char kInstancePath[] = "./instancechoice.txt";
const char kMapPath[] = "./maptemplate.txt";

// The map table the list only asks to be loaded: one column, one row.
STabConfigCreator& RankMapCreator()
{
    static STabConfigCreator* creator = [] {
        auto* c = new STabConfigCreator(kMapPath);
        c->DecColInt("map_id");
        return c;
    }();
    return *creator;
}

// A header of the table's columns, its flag row and two rows: the numbers by the variant (small
// and rising, all 1, negative), texts named after their row.
std::string RankTableText(const STabConfigCreator& c, int variant)
{
    std::string s;
    const std::vector<STabConfigCol>& cols = c.GetCols();
    s += znvfuzz::TableHeaderRows(c);
    for (int r = 1; r <= 2; ++r) {
        for (size_t i = 0; i < cols.size(); ++i) {
            s += i ? "\t" : "";
            if (cols[i].m_Type == TABCFG_COL_STR)
                s += "L" + std::to_string(r) + "_" + std::to_string(i);
            else if (i == 0)
                s += std::to_string(r);
            else
                s += std::to_string(variant == 0 ? (r + static_cast<int>(i)) % 4 : variant == 1 ? 1 : -r);
        }
        s += "\r\n";
    }
    return s;
}

// Adds each value in 64 bits, so a sum of answers near the limits stays defined.
template <class... T>
void RankAdd(int64_t& sum, T... values)
{
    ((sum += static_cast<int64_t>(values)), ...);
}

void RankAddText(int64_t& sum, const char* s)
{
    if (s == nullptr)
        abort();
    sum += static_cast<int64_t>(std::strlen(s));
}

void ReadRankLists(const SRankListSet& t)
{
    int64_t sum = 0;
    const int32_t lists = t.GetListCount();
    for (int32_t list = -1; list <= lists + 1 && list < 40; ++list) {
        RankAdd(sum, t.GetListIdOfRow(list), t.IsEnabled(list), t.IsOftenLooked(list), t.GetShowType(list),
                t.GetType(list), t.GetGroup(list), t.GetOrder(list), t.GetLabelCount(list));
        RankAddText(sum, t.GetName(list));
        RankAddText(sum, t.GetDesc(list));
        if (const SRankListInfo* l = t.GetList(list))
            if (l->m_LabelCount < 0 || l->m_LabelCount > RANK_LABELS)
                abort();
        for (int32_t label = -1; label <= RANK_LABELS + 1; ++label) {
            RankAddText(sum, t.GetLabelName(list, label));
            RankAdd(sum, t.GetColCount(list, label), t.GetScoreTypeKey(list, label));
            if (const SRankLabelInfo* info = t.GetLabel(list, label))
                if (info->m_ColCount < 0 || info->m_ColCount > RANK_COLS)
                    abort();
            for (int32_t c = -1; c <= RANK_COLS + 1; ++c) {
                RankAddText(sum, t.GetColName(list, label, c));
                RankAdd(sum, t.GetColWidth(list, label, c), t.GetColUiType(list, label, c),
                        t.GetColStrType(list, label, c), t.GetColStrId(list, label, c));
                if (const SRankColInfo* col = t.GetCol(list, label, c))
                    RankAdd(sum, col->m_WidthScale);
            }
        }
        for (int32_t key : {-1, 0, 1, 2, 3, 7, 2147483647})
            RankAdd(sum, t.FindLabelOfKey(list, key));
    }
    RankAdd(sum, t.GetInstanceLists().size());
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SGetRankColDesCreator().SetFilePath(kColDesPath);
    SGetRankListSetCreator().SetFilePath(kListPath);
    SGetInstanceChoiceCreator().SetFilePath(kInstancePath);
    // The tables the list only needs loaded: their header, flag row and one row.
    std::string instance;
    for (int r = 0; r < 3; ++r) {
        const std::vector<STabConfigCol>& cols = SGetInstanceChoiceCreator().GetCols();
        for (size_t i = 0; i < cols.size(); ++i)
            instance += (i ? "\t" : "") + (r == 0 ? cols[i].m_Name : std::string(r == 1 ? "0" : "1"));
        instance += "\r\n";
    }
    znvfuzz::WriteScratchFile(kInstancePath + 2, reinterpret_cast<const uint8_t*>(instance.data()), instance.size());
    const std::string map = "map_id\r\n0\r\n1\r\n";
    znvfuzz::WriteScratchFile(kMapPath + 2, reinterpret_cast<const uint8_t*>(map.data()), map.size());

    std::vector<std::string> seeds;
    for (int des = 0; des < 3; ++des)
        for (int list = 0; list < 3; ++list)
            seeds.push_back(RankTableText(SGetRankColDesCreator(), des) + std::string(1, '\0') +
                            RankTableText(SGetRankListSetCreator(), list));
    // Labels that point at description rows past the table, and a list with no description file.
    seeds.push_back(RankTableText(SGetRankColDesCreator(), 1) + std::string(1, '\0'));
    znvfuzz::WriteSeeds(seeds);
    // The tables' paths are relative to the scratch folder, as the client's are to its data root.
    if (chdir(znvfuzz::ScratchDir().c_str()) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t desSize = nul ? static_cast<size_t>(nul - data) : size;
    znvfuzz::WriteScratchFile(kColDesPath + 2, data, desSize);
    if (nul)
        znvfuzz::WriteScratchFile(kListPath + 2, nul + 1, size - desSize - 1);
    else
        znvfuzz::WriteScratchFile(kListPath + 2, data, 0);

    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    if (mgr == nullptr)
        abort();
    SSetLogicCfgMgr(mgr);
    if (!mgr->RegisterCfg("MapTemplate", &RankMapCreator(), 0) ||
        !mgr->RegisterCfg("InstanceChoice", &SGetInstanceChoiceCreator(), 0) ||
        !mgr->RegisterCfg("RankColDes", &SGetRankColDesCreator(), 0) ||
        !mgr->RegisterCfg("RankList", &SGetRankListSetCreator(), 0))
        abort();
    // The first load, then a second over it (the reload rules), each read back.
    for (int round = 0; round < 2; ++round) {
        if (!mgr->LoadAll())
            break;
        if (const SRankListSet* t = SGetRankListTable())
            ReadRankLists(*t);
    }
    mgr->UnloadAll();
    SSetLogicCfgMgr(nullptr);
    mgr->Release();
    return 0;
}
