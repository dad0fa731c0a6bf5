// Derived configuration blocks: creators, registration, fetch and lookups.
#include "client/core/derived_cfg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "client/core/client_cfg_data.h"
#include "file/sfile.h"

namespace {

// Registration names in the order of the table set; the first nine by equipment detail 0..8.
const char* const kItemTableNames[SDerivedCfgBlocks::ITEM_TABLE_COUNT] = {
    "itemweapon", "itemhelm", "itemarmorup", "itematker", "itemexploddfder", "itemdefender", "itemprotector",
    "itemspeeder", "itemrecover", "itemmedicine", "itemquest", "itemmaterial", "itemtarget", "itemgems"};
// Runs parallel to kItemTableNames: index 9 is "itemmedicine" there and medicine.txt here. Moving
// an entry means moving it in both arrays and adjusting the indices in kItemRegOrder and
// kGenreTable.
const char* const kItemTableFiles[SDerivedCfgBlocks::ITEM_TABLE_COUNT] = {
    "./settings/item/weapon.txt",        "./settings/item/helm.txt",         "./settings/item/armorup.txt",
    "./settings/item/val_atker.txt",     "./settings/item/val_explodedfder.txt", "./settings/item/val_dfder.txt",
    "./settings/item/val_protector.txt", "./settings/item/val_speeder.txt",  "./settings/item/val_recover.txt",
    "./settings/item/medicine.txt",      "./settings/item/quest.txt",        "./settings/item/material.txt",
    "./settings/item/target.txt",        "./settings/item/gems.txt"};
// Registration order, as set indices.
const int kItemRegOrder[SDerivedCfgBlocks::ITEM_TABLE_COUNT] = {0, 2, 1, 9, 10, 11, 12, 3, 5, 4, 8, 6, 7, 13};
// Set index of genres 1..5: medicine, material, quest, target, gems.
const int kGenreTable[6] = {-1, 9, 11, 10, 12, 13};

// Expands fmt, which must hold exactly one %d, for 0 to count - 1: "item_attr_cate_%d" with count
// 3 declares item_attr_cate_0, _1 and _2. A count of 0 declares nothing.
void DecNumbered(STabConfigCreator& c, const char* fmt, int count)
{
    char name[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecColInt(name);
    }
}

// Declares the two names alternately, not as two blocks: a count of 4 for the man and woman names
// gives prof0_man, prof0_woman, prof1_man and so on, eight columns in all. Tables that keep the
// two lists apart need two DecNumbered calls instead.
void DecPairs(STabConfigCreator& c, const char* first, const char* second, int count)
{
    char name[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, first, i);
        c.DecColInt(name);
        std::snprintf(name, sizeof name, second, i);
        c.DecColInt(name);
    }
}

// The 136 columns shared by every item template table.
void DecItemColumns(STabConfigCreator& c)
{
    // Lookups address columns by their place in the declaration order, counted from 0: this name
    // is column 0, the seven integers after it are 1 to 7 and item_attr_intro is 8. Inserting a
    // column shifts the number of every later one.
    c.DecColStr("item_attr_name", 32);
    for (const char* n : {"item_attr_general", "item_attr_detail", "item_attr_particualr", "item_attr_level",
                          "item_attr_baseattr_id", "item_attr_baseattr_val", "item_attr_objtype"})
        c.DecColInt(n);
    c.DecColStr("item_attr_intro", 1024);
    c.DecColStr("item_attr_image", 64);
    c.DecColStr("item_attr_miniimage", 64);
    for (const char* n : {"item_attr_color", "item_attr_quality", "item_attr_repairprice", "item_attr_sellprice",
                          "item_attr_statck", "item_attr_durability"})
        c.DecColInt(n);
    c.DecColStr("item_attr_target", 64);
    for (const char* n : {"item_attr_precond", "item_attr_status_0", "item_attr_bs_nobroken_status",
                          "item_attr_group", "item_attr_cdtime", "item_attr_actiontime", "item_attr_log_lv",
                          "item_attr_figure_part"})
        c.DecColInt(n);
    DecPairs(c, "item_attr_res_prof%d_man", "item_attr_res_prof%d_woman", 4);
    c.DecColInt("item_attr_lvreq");
    c.DecColStr("item_attr_reqpro", 64);
    for (const char* n : {"item_attr_candiscard", "item_attr_canexchange", "item_attr_cansell",
                          "item_attr_dropmode", "item_attr_restrictcount", "item_attr_equipbind",
                          "item_attr_pickupbind", "item_attr_usetype", "item_attr_armorset_id", "item_attr_dlg_id",
                          "item_attr_sync_online", "item_attr_flags", "item_attr_useaction"})
        c.DecColInt(n);
    DecNumbered(c, "item_attr_cate_%d", 3);
    DecPairs(c, "item_random_skill_id_%d", "item_random_skill_prob_%d", 3);
    c.DecColInt("item_attr_active_type");
    c.DecColInt("item_attr_active_cnt");
    DecNumbered(c, "item_attr_active_type_%d", 5);
    DecNumbered(c, "item_attr_active_val_%d", 5);
    c.DecColInt("item_attr_active_elem");
    DecPairs(c, "item_attr_select_type_%d", "item_attr_select_val_%d", 3);
    DecNumbered(c, "item_attr_upgrade_main_%d", 5);
    for (const char* n : {"item_attr_fatigue", "item_attr_relsound", "item_random_attr_type_methord"})
        c.DecColInt(n);
    DecPairs(c, "item_random_attr_type_%d", "item_random_attr_val_%d", 5);
    // Ten pairs make twenty columns, 95 to 114, since 95 columns are declared before them.
    DecPairs(c, "item_attr_batch_rand_id_%d", "item_attr_batch_rand_p_%d", 10);
    for (const char* n : {"item_attr_value", "item_attr_inlay_effect_table", "item_attr_random_potency_max",
                          "item_attr_random_potency_min", "item_attr_tips_param_type", "item_attr_use_times",
                          "item_attr_overdate_time", "item_attr_reqtalent", "item_attr_user_defined_val",
                          "item_attr_post_func"})
        c.DecColInt(n);
    c.DecColStr("item_attr_reqtalent_series", 64);
    c.DecColInt("item_attr_durability_display_style");
    c.DecColInt("item_attr_overdata_candiscard");
    c.DecColStr("item_attr_rp_represent", 64);
    c.DecColInt("item_attr_usebind");
    c.DecColStr("item_attr_user_defined_pack_item", 64);
    for (const char* n : {"item_attr_sort_weight", "item_attr_forge_param", "item_attr_timelimit_mday",
                          "item_attr_timelimit_wday", "item_attr_timelimit_hour"})
        c.DecColInt(n);
}

// Builds all item creators in one go. Each gets its own file but the same column list, so a column
// number means the same thing in every item table.
struct SItemCreators {
    std::unique_ptr<STabConfigCreator> m_Creators[SDerivedCfgBlocks::ITEM_TABLE_COUNT];
    SItemCreators()
    {
        for (int i = 0; i < SDerivedCfgBlocks::ITEM_TABLE_COUNT; ++i) {
            m_Creators[i].reset(new STabConfigCreator(kItemTableFiles[i]));
            DecItemColumns(*m_Creators[i]);
        }
    }
};
SItemCreators& ItemCreators()
{
    // A function-local static is built on first use, so the creators exist whenever a caller asks,
    // whatever the order in which global objects are initialised. They then live until the process
    // ends, as the raw pointers given to the manager require.
    static SItemCreators s_Creators;
    return s_Creators;
}

STabConfigCreator g_BuySellInfoCreator("./settings/item/buysell/info.txt",
                                       {STabInt("buysell_shropid"), STabStr("buysell_name", 64),
                                        STabStr("buysell_desc", 64), STabInt("buysell_style"),
                                        STabInt("buysell_moneytype"), STabInt("buysell_moneytypeparam"),
                                        STabStr("buysell_moneystrtypename", 64)});
// One creator per goods table, each with the shared column list and its own file.
std::vector<std::unique_ptr<STabConfigCreator>> g_BuySellCreators;
// Serves as a column list: NumberedCreator copies its columns into one creator per shop file, and
// it is not registered itself. A column added here therefore reaches every goods table.
STabConfigCreator g_BuySellLayout("", {STabStr("buysell_item_template", 64), STabInt("buysell_item_bind"),
                                       STabInt("buysell_item_price"), STabInt("buysell_item_cate"),
                                       STabInt("buysell_item_limit"), STabInt("buysell_item_level"),
                                       STabInt("buysell_item_color"), STabInt("buysell_item_league_limit"),
                                       STabInt("buysell_item_limit_type"), STabInt("buysell_item_type_num"),
                                       STabInt("buysell_item_buy_count_once"), STabInt("buysell_item_type"),
                                       STabInt("buysell_item_resid")});

// Column 0 is the weight that SInstRwdCfg::Load adds up, so it has to stay first.
STabConfigCreator g_InstRwdRangeLayout("", {STabInt("inst_rwd_attr_range"), STabStr("inst_rwd_attr_item", 64),
                                            STabInt("inst_rwd_attr_item_color"), STabInt("inst_rwd_attr_item_cnt")});
STabConfigCreator g_InstRwdSingleLayout("", {STabInt("inst_rwd_prob_attr_prob"), STabStr("inst_rwd_prob_attr_item", 64),
                                             STabInt("inst_rwd_prob_attr_item_color"),
                                             STabInt("inst_rwd_prob_attr_item_cnt")});
// Owns the creators of both reward families. The manager is given raw pointers to them; growing
// the vector moves only the unique_ptrs, so those pointers stay good.
std::vector<std::unique_ptr<STabConfigCreator>> g_InstRwdCreators;

// Task reward item tables: ten creators without a file path of their own.
struct STaskRwdCreators {
    std::unique_ptr<STabConfigCreator> m_Creators[SDerivedCfgBlocks::TASK_RWD_COUNT];
    STaskRwdCreators()
    {
        // Each slot gets a creator of its own with the same seven columns. Slot 0 belongs to table
        // number 1, as the accessors subtract one.
        for (auto& c : m_Creators)
            c.reset(new STabConfigCreator(
                "", {STabInt("taskwrditem_id"), STabStr("taskwrditem_win_itemid", 64),
                     STabInt("taskwrditem_win_itemweight"), STabInt("taskwrditem_win_item_isbanner"),
                     STabStr("taskwrditem_lose_itemid", 64), STabInt("taskwrditem_lose_itemweight"),
                     STabInt("taskwrditem_lose_item_isbanner")}));
    }
};
STaskRwdCreators& TaskRwdCreators()
{
    static STaskRwdCreators s_Creators;
    return s_Creators;
}
// Column numbers in the list declared above: taskwrditem_win_itemweight is the third column, hence
// 2, and taskwrditem_lose_itemweight the sixth, hence 5. They must be changed together with that
// list, or Fetch would total the wrong column.
enum { TASK_RWD_WIN_WEIGHT = 2, TASK_RWD_LOSE_WEIGHT = 5 };

STabConfigCreator g_CompoundInfoCreator("./settings/item/compound/info.txt",
                                        {STabInt("compound_shopid"), STabStr("compound_shopname", 64),
                                         STabInt("compound_shop_type"), STabStr("compound_shop_desc", 64)});
// The order matters to the readers of shop rows: GetCompoundTag takes the tag from column 3, the
// fourth entry here.
STabConfigCreator g_CompoundShopLayout("", {STabInt("compound_shop_attr_rule_id"), STabInt("compound_shop_attr_cost"),
                                            STabInt("compound_shop_attr_fatigue"),
                                            STabStr("compound_shop_attr_tag", 64),
                                            STabInt("compound_shop_attr_rule_cost_rule")});
std::vector<std::unique_ptr<STabConfigCreator>> g_CompoundCreators;

// The crafting rule table's 43 columns.
struct SCompoundRuleCreator : public STabConfigCreatorT<SItemCompoundRule> {
    // The declaration order must agree with the COL_ constants that SItemCompoundRule::Load reads
    // by. There are 22 single columns and three blocks of MAX_MATERIALS columns, which makes 22 +
    // 3 * 7 = 43 for seven materials.
    SCompoundRuleCreator() : STabConfigCreatorT<SItemCompoundRule>("./settings/item/compound.txt")
    {
        for (const char* n : {"item_compound_rule_id", "item_compound_rule_type", "item_compound_rule_sub_type",
                              "item_compound_rule_priority", "item_compound_rule_operation_buff"})
            DecColInt(n);
        DecColStr("item_compound_rule_src_item");
        char name[96];
        // The material texts form one block, followed by a block of config values and one of
        // condition types. Load relies on this when it adds the same k to the start of each block,
        // so the three must not be interleaved.
        for (int i = 0; i < SCompoundRuleRecord::MAX_MATERIALS; ++i) {
            std::snprintf(name, sizeof name, "item_compound_rule_material_item_%d", i);
            DecColStr(name);
        }
        DecNumbered(*this, "item_compound_rule_config_value_%d", SCompoundRuleRecord::MAX_MATERIALS);
        DecNumbered(*this, "item_compound_rule_condition_type_%d", SCompoundRuleRecord::MAX_MATERIALS);
        DecColInt("item_compound_rule_is_perfect_match");
        DecColInt("item_compound_rule_bind");
        DecColStr("item_compound_rule_result_item");
        for (const char* n : {"item_compound_rule_result_item_count", "item_compound_rule_result_item_upper_value",
                              "item_compound_rule_result_item_lower_value", "item_compound_rule_result_random_table"})
            DecColInt(n);
        DecColStr("item_compound_rule_desc");
        DecColStr("item_compound_rule_tips_desc");
        DecColInt("item_compound_rule_is_important");
        DecColStr("item_compound_rule_tips_brief_desc");
        DecColStr("item_compound_rule_tips_detail_desc");
        DecColStr("item_compound_rule_tips_other_desc");
        for (const char* n : {"item_compound_bindlifeskill_id", "item_compound_bindlifeskill_lv",
                              "item_compound_bindlifefecency"})
            DecColInt(n);
    }
};
SCompoundRuleCreator& CompoundRuleCreator()
{
    static SCompoundRuleCreator s_Creator;
    return s_Creator;
}

// Holds one creator per random result table, all with the same five columns, stored at the table
// number minus one.
struct SCompoundRandomCreators {
    std::unique_ptr<STabConfigCreator> m_Creators[SDerivedCfgBlocks::COMPOUND_RANDOM_COUNT];
    SCompoundRandomCreators()
    {
        for (auto& c : m_Creators)
            c.reset(new STabConfigCreator("", {STabInt("compound_random_id"), STabStr("compound_random_item", 64),
                                               STabInt("compound_random_item_count"),
                                               STabInt("compound_random_item_area"),
                                               STabStr("compound_random_item_desc", 64)}));
    }
};
SCompoundRandomCreators& CompoundRandomCreators()
{
    static SCompoundRandomCreators s_Creators;
    return s_Creators;
}

// A creator for a numbered file with the layout's columns; owned by `owner`.
template <class TCreator = STabConfigCreator>
STabConfigCreator* NumberedCreator(std::vector<std::unique_ptr<STabConfigCreator>>& owner,
                                   const STabConfigCreator& layout, const std::string& path)
{
    // The owner takes the creator before any column is declared, so it is never without an owner.
    // TCreator decides what kind of table is made later: SInstRwdCreator produces tables that also
    // carry a weight total.
    owner.emplace_back(new TCreator(path.c_str()));
    // Copies the layout column by column, in order, so column numbers in the numbered table equal
    // those in the layout. A type that is neither integer nor float is declared as a string.
    for (const STabConfigCol& col : layout.GetCols()) {
        if (col.m_Type == TABCFG_COL_INT)
            owner.back()->DecColInt(col.m_Name.c_str());
        else if (col.m_Type == TABCFG_COL_FLOAT)
            owner.back()->DecColFloat(col.m_Name.c_str());
        else
            owner.back()->DecColStr(col.m_Name.c_str());
    }
    return owner.back().get();
}

bool FileOpens(const std::string& path)
{
    SFile f;
    return f.Open(path.c_str());
}

// Registers "<fmt with n>" for n = 1..limit while the numbered file exists.
template <class TCreator>
bool RegisterNumbered(ILogicCfgMgr* mgr, std::vector<std::unique_ptr<STabConfigCreator>>& owner,
                      const STabConfigCreator& layout, const char* nameFmt, std::string (*path)(int32_t),
                      int32_t limit, int32_t flag)
{
    // Numbers must run without a gap: with files 1, 2 and 4 present, 1 and 2 are registered and 4
    // is not looked at. A missing file ends the series as a success; false means that the manager
    // refused a registration.
    for (int32_t n = 1; n <= limit; ++n) {
        const std::string file = path(n);
        if (!FileOpens(file))
            return true;
        char name[64];
        std::snprintf(name, sizeof name, nameFmt, n);
        STabConfigCreator* c = NumberedCreator<TCreator>(owner, layout, file);
        if (!mgr->RegisterCfg(name, c, flag))
            return false;
    }
    return true;
}

// Fixes the family, because RegisterNumbered takes a path function with the number as its only
// parameter.
std::string InstRwdRangePath(int32_t n) { return SInstRwdPath(SDerivedCfgBlocks::INST_RWD_RANGE, n); }
std::string InstRwdSinglePath(int32_t n) { return SInstRwdPath(SDerivedCfgBlocks::INST_RWD_SINGLE, n); }

}  // namespace

// --- range reward table ---

bool SInstRwdCfg::Load(ILogicCfg* earlier)
{
    // The base load has to come first, since the total is taken from the rows it reads. If it
    // fails, m_TotalRange keeps its former value.
    if (!STabConfigHelper::Load(earlier))
        return false;
    // Summed in 64 bits, so even the largest number of 32-bit rows cannot overflow before the
    // clamp. Rows with 10, 20 and 70 give a total of 100.
    int64_t total = 0;
    for (int32_t r = 0; r < GetRowNum(); ++r)
        total += GetInt(r, 0);
    // The rows are weights of one draw: a total beyond 32 bits saturates.
    m_TotalRange = total > INT32_MAX ? INT32_MAX : total < INT32_MIN ? INT32_MIN : static_cast<int32_t>(total);
    return true;
}

namespace {
class SInstRwdCreator : public STabConfigCreator {
public:
    using STabConfigCreator::STabConfigCreator;
    // This override is what turns a registered range table into an SInstRwdCfg and so gives it a
    // total. When memory runs out the result is null, not an exception.
    ILogicCfg* CreateCfg() override { return new (std::nothrow) SInstRwdCfg(*this); }
};
}  // namespace

// --- crafting rules ---

bool SCompoundItemDesc::Parse(const char* text)
{
    // Null and empty text are refused before anything is touched, leaving the descriptor as it
    // was.
    if (!text || !*text)
        return false;
    // Numbers that the text does not supply stay -1: "2|1|5" gives 2, 1, 5 and six times -1.
    // Reading stops at the first part that is not a number, so "3||4" yields only the 3.
    int32_t n[NUM_COUNT];
    for (int32_t& v : n)
        v = -1;
    std::sscanf(text, "%d|%d|%d|%d|%d|%d|%d|%d|%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8]);
    // Fails when every number is still -1, as for text that does not begin with a number. A text
    // made up of nothing but -1 is refused in the same way.
    bool any = false;
    for (int32_t v : n)
        any = any || v != -1;
    if (!any)
        return false;
    // m_Num is written only here, after the checks, so a failed parse leaves the earlier numbers
    // in place.
    std::copy(n, n + NUM_COUNT, m_Num);
    return true;
}

// Only nine zeros count as no item. A parsed "0|0" is valid, because its seven missing numbers are
// -1, while nine zeros written out parse but are not valid.
bool SCompoundItemDesc::IsValid() const
{
    for (int32_t v : m_Num)
        if (v != 0)
            return true;
    return false;
}

bool SItemCompoundRule::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    // Records and index are built in locals, so a row that fails below leaves m_Records and
    // m_TypeIndex as they were.
    std::vector<SCompoundRuleRecord> records(static_cast<size_t>(GetRowNum()));
    std::map<int32_t, std::vector<int32_t>> typeIndex;
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        SCompoundRuleRecord& rec = records[static_cast<size_t>(row)];
        // An empty source column is allowed and leaves m_Src unset, but text that cannot be parsed
        // fails the whole load.
        const char* src = GetStr(row, COL_SRC);
        if (*src && !rec.m_Src.Parse(src))
            return false;
        // Packs the materials to the front. With only material columns 0 and 2 filled, they land
        // in slots 0 and 1, and slot 1 takes the config value and condition type of column 2. The
        // slot number can never exceed k, so it stays within the arrays.
        for (int32_t k = 0; k < SCompoundRuleRecord::MAX_MATERIALS; ++k) {
            const char* text = GetStr(row, COL_MATERIAL + k);
            if (!*text)
                continue;
            // A descriptor that does not parse leaves its slot to the next material.
            const int32_t at = rec.m_MaterialCount;
            // Written before the parse is known to succeed. If it fails, the count does not move
            // and the next material overwrites both values; those left behind the last material
            // lie beyond m_MaterialCount, where the getters do not reach.
            rec.m_ConfigValue[at] = GetInt(row, COL_CONFIG_VALUE + k);
            rec.m_ConditionType[at] = GetInt(row, COL_CONDITION_TYPE + k);
            if (rec.m_Materials[at].Parse(text))
                ++rec.m_MaterialCount;
        }
        // The result needs four numbers separated by commas, such as "1,7,1,1". Anything else
        // leaves m_Result at its initial value and does not fail the load, unlike a bad source.
        const char* result = GetStr(row, COL_RESULT);
        if (*result) {
            SItemTemplateId id;
            if (std::sscanf(result, "%d,%d,%d,%d", &id.m_Genre, &id.m_Detail, &id.m_Particular, &id.m_Level) == 4)
                rec.m_Result = id;
        }
        // The index holds rule ids, which count from 1: row 0 is stored as 1. GetCompoundRule
        // takes such an id and subtracts the one again. Ids within a type ascend, because the rows
        // are walked in file order.
        typeIndex[GetInt(row, COL_TYPE)].push_back(row + 1);
    }
    // Reached only when every row was accepted, so records and index always come from the same
    // load.
    m_Records.swap(records);
    m_TypeIndex.swap(typeIndex);
    return true;
}

// Takes a row counted from 0, not a rule id. The pointer leads into m_Records and is good only
// until the table is loaded again.
const SCompoundRuleRecord* SItemCompoundRule::GetRecord(int32_t row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_Records.size() ? &m_Records[static_cast<size_t>(row)] : nullptr;
}

// Null, not an empty list, means that no rule has this type. The numbers in the list are rule ids
// from 1, ready for GetCompoundRule.
const std::vector<int32_t>* SItemCompoundRule::GetRulesOfType(int32_t type) const
{
    auto it = m_TypeIndex.find(type);
    return it == m_TypeIndex.end() ? nullptr : &it->second;
}

const SCompoundItemDesc* SCompoundRule::GetSrc() const
{
    return m_Record && m_Record->m_Src.IsValid() ? &m_Record->m_Src : nullptr;
}

// k counts the packed materials, not the columns of the file, so a blank column leaves no hole.
// Null covers a missing record, a k out of range and a descriptor of nothing but zeros.
const SCompoundItemDesc* SCompoundRule::GetMaterial(int32_t k) const
{
    if (!m_Record || k < 0 || k >= m_Record->m_MaterialCount || !m_Record->m_Materials[k].IsValid())
        return nullptr;
    return &m_Record->m_Materials[k];
}

// Returns 0 when there is no such material, which cannot be told from a stored 0; GetMaterial can
// settle whether the slot is filled.
int32_t SCompoundRule::GetConditionType(int32_t k) const
{
    return m_Record && k >= 0 && k < m_Record->m_MaterialCount ? m_Record->m_ConditionType[k] : 0;
}

int32_t SCompoundRule::GetConfigValue(int32_t k) const
{
    return m_Record && k >= 0 && k < m_Record->m_MaterialCount ? m_Record->m_ConfigValue[k] : 0;
}

// --- registration ---

const char* SGetItemTableName(int32_t index)
{
    return index >= 0 && index < SDerivedCfgBlocks::ITEM_TABLE_COUNT ? kItemTableNames[index] : nullptr;
}
// The index is not checked here and must lie in 0 to ITEM_TABLE_COUNT - 1, unlike in
// SGetItemTableName, which answers null outside that range.
STabConfigCreator& SGetItemTableCreator(int32_t index) { return *ItemCreators().m_Creators[index]; }
STabConfigCreator& SGetBuySellInfoCreator() { return g_BuySellInfoCreator; }
STabConfigCreator& SGetBuySellGoodsLayout() { return g_BuySellLayout; }
STabConfigCreator& SGetInstRwdLayout(int32_t family)
{
    // Every family other than INST_RWD_RANGE gets the single layout, and SInstRwdPath makes the
    // same split, so layout and path agree.
    return family == SDerivedCfgBlocks::INST_RWD_RANGE ? g_InstRwdRangeLayout : g_InstRwdSingleLayout;
}
// Tables are numbered from 1, so number must lie in 1 to TASK_RWD_COUNT; 0 would index in front of
// the array.
STabConfigCreator& SGetTaskRwdItemCreator(int32_t number) { return *TaskRwdCreators().m_Creators[number - 1]; }
STabConfigCreator& SGetCompoundShopInfoCreator() { return g_CompoundInfoCreator; }
STabConfigCreator& SGetCompoundShopLayout() { return g_CompoundShopLayout; }
STabConfigCreator& SGetCompoundRuleCreator() { return CompoundRuleCreator(); }
STabConfigCreator& SGetCompoundRandomCreator(int32_t number)
{
    return *CompoundRandomCreators().m_Creators[number - 1];
}

std::string SBuySellPath(int32_t shop)
{
    char path[64];
    std::snprintf(path, sizeof path, "./settings/item/buysell/%d.txt", shop);
    return path;
}

std::string SInstRwdPath(int32_t family, int32_t number)
{
    char path[64];
    // Number 3 gives r3.txt for the range family and rsingle3.txt for the other.
    std::snprintf(path, sizeof path,
                  family == SDerivedCfgBlocks::INST_RWD_RANGE ? "./settings/map/instrwd/r%d.txt"
                                                              : "./settings/map/instrwd/rsingle%d.txt",
                  number);
    return path;
}

std::string SCompoundShopPath(int32_t shop)
{
    char path[64];
    std::snprintf(path, sizeof path, "./settings/item/compound/%d.txt", shop);
    return path;
}

bool SRegisterDerivedCfgs(ILogicCfgMgr* mgr)
{
    if (!mgr)
        return false;
    // Item tables are registered without asking whether their file opens. The first refusal ends
    // the whole registration, and what was registered before it is not taken back.
    for (int i : kItemRegOrder)
        if (!mgr->RegisterCfg(kItemTableNames[i], ItemCreators().m_Creators[i].get(), 0))
            return false;
    if (!mgr->RegisterCfg("buysellinfo", &g_BuySellInfoCreator, 1) ||
        !RegisterNumbered<STabConfigCreator>(mgr, g_BuySellCreators, g_BuySellLayout, "buysell%d", &SBuySellPath,
                                             SDerivedCfgBlocks::SHOP_COUNT, 1))
        return false;
    // The two families differ in creator type: range tables come from SInstRwdCreator and carry a
    // total, single tables are plain ones. Their name formats must match those in Fetch, which
    // looks the tables up again by name.
    if (!RegisterNumbered<SInstRwdCreator>(mgr, g_InstRwdCreators, g_InstRwdRangeLayout, "instrwd%d",
                                           &InstRwdRangePath, SDerivedCfgBlocks::INST_RWD_COUNT, 0) ||
        !RegisterNumbered<STabConfigCreator>(mgr, g_InstRwdCreators, g_InstRwdSingleLayout, "instrwdsingle%d",
                                             &InstRwdSinglePath, SDerivedCfgBlocks::INST_RWD_COUNT, 0))
        return false;
    // The crafting tables carry names of their own: "compoundinfo", "compoundrule" and "compound%d"; the
    // random result tables have no file, so only a start script registers them ("compoundrandom%d").
    if (FileOpens(g_CompoundInfoCreator.GetPath()) && !mgr->RegisterCfg("compoundinfo", &g_CompoundInfoCreator, 1))
        return false;
    // A file that does not open skips the registration without failing, so Fetch later finds no
    // creator under the name and leaves the rule table null.
    if (FileOpens(CompoundRuleCreator().GetPath()) && !mgr->RegisterCfg("compoundrule", &CompoundRuleCreator(), 1))
        return false;
    return RegisterNumbered<STabConfigCreator>(mgr, g_CompoundCreators, g_CompoundShopLayout, "compound%d",
                                               &SCompoundShopPath, SDerivedCfgBlocks::COMPOUND_SHOP_COUNT, 1);
}

// --- blocks ---

STabConfigQueryer SItemTemplateRow::GetQueryer() const
{
    // An invalid row returns this queryer as constructed, so callers need not test the row before
    // asking.
    STabConfigQueryer q;
    if (IsValid())
        m_Table->GetQueryer(m_Row, q);
    return q;
}

SDerivedCfgBlocks::~SDerivedCfgBlocks() { Clear(); }

// Null both for a missing reader and for a configuration of another kind, so the lookups built on
// it need a single null check.
STabConfigHelper* SDerivedCfgBlocks::Table(ILogicCfgReader* reader)
{
    return reader ? dynamic_cast<STabConfigHelper*>(reader->GetCfg()) : nullptr;
}

ILogicCfgReader* SDerivedCfgBlocks::Take(ILogicCfgMgr* mgr, const char* name,
                                         std::map<std::string, ILogicCfgReader*>& nameMap)
{
    // Asks for the creator first, so a name nobody registered ends here without a reader being
    // requested. That is the normal case for optional tables.
    if (!mgr->GetCreator(name))
        return nullptr;
    ILogicCfgReader* reader = mgr->GetReader(name);
    if (!reader)
        return nullptr;
    // A reader whose table is of another kind is given back at once and reaches neither m_Held nor
    // the name map.
    if (!Table(reader)) {
        reader->Release();
        return nullptr;
    }
    // Two references are kept: the one from GetReader belongs to m_Held and is released by Clear,
    // the added one belongs to nameMap. Each side can thus let go without affecting the other.
    m_Held.push_back(reader);
    reader->AddRef();
    // An entry left from an earlier fetch still owns a reference, which has to be released before
    // the pointer is replaced. The new reference is taken beforehand, so the count cannot reach
    // zero if both are the same reader.
    auto it = nameMap.find(name);
    if (it != nameMap.end())
        it->second->Release();
    nameMap[name] = reader;
    return reader;
}

void SDerivedCfgBlocks::Fetch(ILogicCfgMgr* mgr, std::map<std::string, ILogicCfgReader*>& nameMap)
{
    // Makes a repeated fetch start from nothing; otherwise readers would be held twice and the
    // shop entries appended a second time. With a null manager the blocks simply stay empty.
    Clear();
    if (!mgr)
        return;
    char name[64];
    for (int i = 0; i < ITEM_TABLE_COUNT; ++i)
        m_ItemTables[i] = Take(mgr, kItemTableNames[i], nameMap);

    // Slot 0 holds the shop list and slots 1 to SHOP_COUNT the goods, so here a shop number is its
    // own index, unlike the arrays indexed by number minus one.
    m_BuySell[0] = Take(mgr, "buysellinfo", nameMap);
    for (int n = 1; n <= SHOP_COUNT; ++n) {
        std::snprintf(name, sizeof name, "buysell%d", n);
        m_BuySell[n] = Take(mgr, name, nameMap);
    }

    static const char* const kInstFormats[INST_RWD_FAMILIES] = {"instrwd%d", "instrwdsingle%d"};
    for (int f = 0; f < INST_RWD_FAMILIES; ++f) {
        for (int n = 1; n <= INST_RWD_COUNT; ++n) {
            std::snprintf(name, sizeof name, kInstFormats[f], n);
            m_InstRwd[f][n - 1] = Take(mgr, name, nameMap);
        }
    }

    // SRegisterDerivedCfgs does not register these names. Where nobody else has done so, Take
    // returns null and both weights keep the 0 set by Clear.
    for (int n = 1; n <= TASK_RWD_COUNT; ++n) {
        std::snprintf(name, sizeof name, "taskrewarditem%d", n);
        m_TaskRwd[n - 1] = Take(mgr, name, nameMap);
        if (STabConfigHelper* t = Table(m_TaskRwd[n - 1])) {
            // The totals are worked out once per fetch so that lookups need not walk the rows. Win
            // weights of 30 and 70 give 100; sums are kept in 64 bits and clamped to the 32-bit
            // range when stored.
            int64_t win = 0, lose = 0;
            for (int32_t r = 0; r < t->GetRowNum(); ++r) {
                win += t->GetInt(r, TASK_RWD_WIN_WEIGHT);
                lose += t->GetInt(r, TASK_RWD_LOSE_WEIGHT);
            }
            m_TaskRwdWin[n - 1] = static_cast<int32_t>(win > INT32_MAX ? INT32_MAX : win < INT32_MIN ? INT32_MIN : win);
            m_TaskRwdLose[n - 1] =
                static_cast<int32_t>(lose > INT32_MAX ? INT32_MAX : lose < INT32_MIN ? INT32_MIN : lose);
        }
    }

    m_Compound[0] = Take(mgr, "compoundinfo", nameMap);
    for (int n = 1; n <= COMPOUND_SHOP_COUNT; ++n) {
        std::snprintf(name, sizeof name, "compound%d", n);
        m_Compound[n] = Take(mgr, name, nameMap);
        // Every row of the shop's table is one entry, in file order.
        if (STabConfigHelper* t = Table(m_Compound[n]))
            for (int32_t r = 0; r < t->GetRowNum(); ++r)
                m_CompoundEntries[n - 1].emplace_back(r, 0);
    }
    // Take accepts any tab table, so the narrower type is checked next. A reader dropped by that
    // check is still in m_Held and is released by Clear as usual.
    m_CompoundRule = Take(mgr, "compoundrule", nameMap);
    if (m_CompoundRule && !dynamic_cast<SItemCompoundRule*>(m_CompoundRule->GetCfg()))
        m_CompoundRule = nullptr;  // another kind of table under the name: no rule lookups
    for (int n = 1; n <= COMPOUND_RANDOM_COUNT; ++n) {
        std::snprintf(name, sizeof name, "compoundrandom%d", n);
        m_CompoundRandom[n - 1] = Take(mgr, name, nameMap);
    }
}

void SDerivedCfgBlocks::Clear()
{
    // References are released through m_Held alone. The arrays below hold the same pointers
    // without owning them, so they are only set to null; releasing them too would give each reader
    // back twice. References in the name map are left alone.
    for (ILogicCfgReader* r : m_Held)
        r->Release();
    m_Held.clear();
    for (auto& r : m_ItemTables) r = nullptr;
    for (auto& r : m_BuySell) r = nullptr;
    for (auto& family : m_InstRwd)
        for (auto& r : family) r = nullptr;
    for (int i = 0; i < TASK_RWD_COUNT; ++i) {
        m_TaskRwd[i] = nullptr;
        m_TaskRwdWin[i] = m_TaskRwdLose[i] = 0;
    }
    for (auto& r : m_Compound) r = nullptr;
    // Fetch appends to these lists, so they have to be emptied here.
    for (auto& e : m_CompoundEntries) e.clear();
    m_CompoundRule = nullptr;
    for (auto& r : m_CompoundRandom) r = nullptr;
}

STabConfigHelper* SDerivedCfgBlocks::GetItemTable(int32_t index) const
{
    return index >= 0 && index < ITEM_TABLE_COUNT ? Table(m_ItemTables[index]) : nullptr;
}

SItemTemplateRow SDerivedCfgBlocks::FindItemTemplate(const SItemTemplateId& id) const
{
    SItemTemplateRow found;
    int32_t table = -1, row = -1;
    if (id.m_Genre == 0) {
        // The cast turns a negative detail into a very large number, so one comparison rejects
        // both ends of the range.
        if (static_cast<uint32_t>(id.m_Detail) >= ITEM_EQUIP_DETAILS || id.m_Particular < 1)
            return found;
        // For equipment the detail selects the table and the particular number the row: genre 0,
        // detail 2, particular 5 is row 4 of "itemarmorup". The level plays no part in the lookup.
        table = id.m_Detail;
        row = id.m_Particular - 1;
    } else if (id.m_Genre >= 1 && id.m_Genre <= 5) {
        if (id.m_Detail < 1)
            return found;
        // For the other genres the detail selects the row: genre 3, detail 7 maps to table 10,
        // "itemquest", row 6.
        table = kGenreTable[id.m_Genre];
        row = id.m_Detail - 1;
    } else {
        return found;
    }
    STabConfigHelper* t = GetItemTable(table);
    // Only the upper end needs a test, as both branches have refused numbers below 1. Table and
    // row are set together afterwards, so a failed lookup returns neither.
    if (!t || row >= t->GetRowNum())
        return found;
    found.m_Row = row;
    found.m_Table = t;
    return found;
}

// Shop 0 is accepted and gives the shop list, not a goods table.
STabConfigHelper* SDerivedCfgBlocks::GetBuySell(int32_t shop) const
{
    return shop >= 0 && shop <= SHOP_COUNT ? Table(m_BuySell[shop]) : nullptr;
}

STabConfigHelper* SDerivedCfgBlocks::GetInstRwd(int32_t family, int32_t number) const
{
    if (family < 0 || family >= INST_RWD_FAMILIES || number < 1 || number > INST_RWD_COUNT)
        return nullptr;
    return Table(m_InstRwd[family][number - 1]);
}

STabConfigHelper* SDerivedCfgBlocks::GetTaskRwdItems(int32_t number) const
{
    return number >= 1 && number <= TASK_RWD_COUNT ? Table(m_TaskRwd[number - 1]) : nullptr;
}

// 0 stands for a number out of range, a table that was not fetched and weights that add up to 0,
// so a caller drawing by weight must handle it.
int32_t SDerivedCfgBlocks::GetTaskRwdWinWeight(int32_t number) const
{
    return number >= 1 && number <= TASK_RWD_COUNT ? m_TaskRwdWin[number - 1] : 0;
}

int32_t SDerivedCfgBlocks::GetTaskRwdLoseWeight(int32_t number) const
{
    return number >= 1 && number <= TASK_RWD_COUNT ? m_TaskRwdLose[number - 1] : 0;
}

STabConfigHelper* SDerivedCfgBlocks::GetCompoundTable(int32_t shop) const
{
    return shop >= 0 && shop <= COMPOUND_SHOP_COUNT ? Table(m_Compound[shop]) : nullptr;
}

STabConfigQueryer SDerivedCfgBlocks::GetCompoundShopRow(int32_t shopId) const
{
    STabConfigQueryer q;
    STabConfigHelper* info = GetCompoundTable(0);
    // The row is found by position: shop 3 is the third row of the list, and compound_shopid is
    // not consulted. The file must therefore list the shops in order from 1.
    if (info && shopId >= 1 && shopId <= COMPOUND_SHOP_COUNT)
        info->GetQueryer(shopId - 1, q);
    return q;
}

int32_t SDerivedCfgBlocks::GetCompoundEntryCount(int32_t shopId) const
{
    if (shopId < 1 || shopId > COMPOUND_SHOP_COUNT)
        return 0;
    return static_cast<int32_t>(m_CompoundEntries[shopId - 1].size());
}

// Out of range gives 0, which is also the first row, so callers should compare i with
// GetCompoundEntryCount first. That count is 0 for a bad shop id, which keeps the index below
// within the array.
int32_t SDerivedCfgBlocks::GetCompoundEntryRow(int32_t shopId, int32_t i) const
{
    if (i < 0 || i >= GetCompoundEntryCount(shopId))
        return 0;
    return m_CompoundEntries[shopId - 1][static_cast<size_t>(i)].first;
}

int32_t SDerivedCfgBlocks::CompoundInt(int32_t shopId, int32_t row, int32_t col, int32_t missing) const
{
    // Shop 0 is shut out because its slot holds the shop list, whose columns mean something else.
    // The caller's own missing value is returned for a bad shop or row.
    STabConfigHelper* t = shopId >= 1 ? GetCompoundTable(shopId) : nullptr;
    if (!t || row < 0 || row >= t->GetRowNum())
        return missing;
    return t->GetInt(row, col);
}

const char* SDerivedCfgBlocks::GetCompoundTag(int32_t shopId, int32_t row) const
{
    STabConfigHelper* t = shopId >= 1 ? GetCompoundTable(shopId) : nullptr;
    if (!t || row < 0 || row >= t->GetRowNum())
        return "";
    // Column 3 is compound_shop_attr_tag in g_CompoundShopLayout.
    return t->GetStr(row, 3);
}

SItemCompoundRule* SDerivedCfgBlocks::GetCompoundRuleTable() const
{
    return m_CompoundRule ? dynamic_cast<SItemCompoundRule*>(m_CompoundRule->GetCfg()) : nullptr;
}

SCompoundRule SDerivedCfgBlocks::GetCompoundRule(int32_t ruleId) const
{
    SItemCompoundRule* t = GetCompoundRuleTable();
    STabConfigQueryer q;
    // Rule ids count from 1, so id 1 is row 0. The queryer gives access to the raw columns and the
    // record to the parsed descriptors of the same row; the record belongs to the table and must
    // not be used after a reload.
    if (!t || ruleId < 1 || !t->GetQueryer(ruleId - 1, q))
        return SCompoundRule();
    return SCompoundRule(q, t->GetRecord(ruleId - 1));
}

STabConfigHelper* SDerivedCfgBlocks::GetCompoundRandom(int32_t number) const
{
    return number >= 1 && number <= COMPOUND_RANDOM_COUNT ? Table(m_CompoundRandom[number - 1]) : nullptr;
}

SItemTemplateRow SGetItemTemplateQueryer(const SItemTemplateId& id)
{
    SClientCfgData* data = SGetClientCfgData();
    // Without client data the result is an empty row, the same answer as for an unknown item, so
    // callers test only IsValid.
    return data ? data->GetDerived().FindItemTemplate(id) : SItemTemplateRow();
}

SDerivedCfgBlocks* SGetBuySellCfgs()
{
    SClientCfgData* data = SGetClientCfgData();
    // The blocks are part of the client data object, so the pointer must not be kept beyond it.
    return data ? &data->GetDerived() : nullptr;
}

// Shops and crafting share one set of blocks, so both getters return the same object.
SDerivedCfgBlocks* SGetCompoundCfgs() { return SGetBuySellCfgs(); }
