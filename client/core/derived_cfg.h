// Derived blocks of the client configuration data built from numbered and grouped tables: the
// item template tables, the NPC shop tables, the instance reward tables, the task reward item
// tables and the crafting block, with their creators, registration and lookups.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/core/logic_cfg.h"
#include "client/core/tab_config.h"

// {genre, detail, particular, level} of an item template.
struct SItemTemplateId {
    int32_t m_Genre = 0;
    int32_t m_Detail = 0;
    int32_t m_Particular = 0;
    int32_t m_Level = 0;
};

// A template row found by SGetItemTemplateQueryer: row from 0 and its table; both empty when no
// row was found.
struct SItemTemplateRow {
    int32_t m_Row = -1;
    STabConfigHelper* m_Table = nullptr;

    bool IsValid() const { return m_Table != nullptr && m_Row >= 0; }
    // A queryer bound to the row; unbound for an empty row.
    STabConfigQueryer GetQueryer() const;
};

// Nine-number item descriptor of crafting rules and inlay filters, written
// "%d|%d|%d|%d|%d|%d|%d|%d|%d": genre, detail, particular, level, count, quality, colour, bind
// state and an extra number; -1 means any value.
struct SCompoundItemDesc {
    enum { NUM_COUNT = 9 };
    int32_t m_Num[NUM_COUNT] = {};

    // False for a null or empty text and for a text giving no number; the numbers not present
    // stay -1. A failed parse leaves the descriptor unchanged.
    bool Parse(const char* text);
    // True when any number is not 0.
    bool IsValid() const;
};

// What a crafting rule row is built into when the rule table loads.
struct SCompoundRuleRecord {
    enum { MAX_MATERIALS = 7 };
    SCompoundItemDesc m_Src;
    int32_t m_MaterialCount = 0;
    SCompoundItemDesc m_Materials[MAX_MATERIALS];
    int32_t m_ConditionType[MAX_MATERIALS] = {};
    int32_t m_ConfigValue[MAX_MATERIALS] = {};
    SItemTemplateId m_Result;
};

// The crafting rule table "./settings/item/compound.txt": rule id N is row N - 1.
class SItemCompoundRule : public STabConfigHelper {
public:
    enum {
        COL_ID = 0,
        COL_TYPE = 1,
        COL_SRC = 5,
        COL_MATERIAL = 6,
        COL_CONFIG_VALUE = 13,
        COL_CONDITION_TYPE = 20,
        COL_RESULT = 29,
    };
    explicit SItemCompoundRule(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    // The generic load, then one record per row and the type index. A source text that does not
    // parse fails the whole table.
    bool Load(ILogicCfg* earlier) override;

    // Record of row `row` (from 0); null outside the table.
    const SCompoundRuleRecord* GetRecord(int32_t row) const;
    // Rule ids of one "item_compound_rule_type", in row order; null for a type without rules.
    const std::vector<int32_t>* GetRulesOfType(int32_t type) const;

private:
    std::vector<SCompoundRuleRecord> m_Records;
    std::map<int32_t, std::vector<int32_t>> m_TypeIndex;
};

// One crafting rule: a row reader and the rule record of that row; valid when both exist.
class SCompoundRule {
public:
    SCompoundRule() = default;
    SCompoundRule(const STabConfigQueryer& row, const SCompoundRuleRecord* record) : m_Row(row), m_Record(record) {}
    bool IsValid() const { return m_Row.IsValid() && m_Record != nullptr; }
    const STabConfigQueryer& GetRow() const { return m_Row; }
    // The source descriptor when it is valid, else null.
    const SCompoundItemDesc* GetSrc() const;
    int32_t GetMaterialCount() const { return m_Record ? m_Record->m_MaterialCount : 0; }
    // Material k below the count, when valid; null otherwise.
    const SCompoundItemDesc* GetMaterial(int32_t k) const;
    // Condition type and config value of material k; 0 for k outside the count.
    int32_t GetConditionType(int32_t k) const;
    int32_t GetConfigValue(int32_t k) const;
    // All zero for an unbound rule or an empty result column.
    SItemTemplateId GetResult() const { return m_Record ? m_Record->m_Result : SItemTemplateId(); }

private:
    STabConfigQueryer m_Row;
    const SCompoundRuleRecord* m_Record = nullptr;
};

// Range rewards: keeps the sum of column 0 ("inst_rwd_attr_range") over its rows.
class SInstRwdCfg : public STabConfigHelper {
public:
    explicit SInstRwdCfg(const STabConfigCreator& creator) : STabConfigHelper(creator) {}
    bool Load(ILogicCfg* earlier) override;
    int32_t GetTotalRange() const { return m_TotalRange; }

private:
    int32_t m_TotalRange = 0;
};

// The derived blocks. Main thread only; filled by Fetch after the 64 named readers, each table
// fetched also entered into the name map given to Fetch.
class SDerivedCfgBlocks {
public:
    enum {
        ITEM_TABLE_COUNT = 14,
        ITEM_EQUIP_DETAILS = 9,
        SHOP_COUNT = 100,
        INST_RWD_COUNT = 64,
        TASK_RWD_COUNT = 10,
        COMPOUND_SHOP_COUNT = 100,
        COMPOUND_RANDOM_COUNT = 4,
    };
    enum { INST_RWD_RANGE, INST_RWD_SINGLE, INST_RWD_FAMILIES };

    SDerivedCfgBlocks() = default;
    ~SDerivedCfgBlocks();
    SDerivedCfgBlocks(const SDerivedCfgBlocks&) = delete;
    SDerivedCfgBlocks& operator=(const SDerivedCfgBlocks&) = delete;

    // Takes every table of the blocks from the registry. Tables that are not registered stay
    // empty; each found one is added to `nameMap` (with a reference of its own).
    void Fetch(ILogicCfgMgr* mgr, std::map<std::string, ILogicCfgReader*>& nameMap);
    // Releases every reader and empties the blocks.
    void Clear();

    // Item template tables in the order weapon, helm, armorup, atker, exploddfder, defender,
    // protector, speeder, recover, medicine, quest, material, target, gems; null when missing.
    STabConfigHelper* GetItemTable(int32_t index) const;
    SItemTemplateRow FindItemTemplate(const SItemTemplateId& id) const;

    // Shop list (shop 0) and goods tables of shops 1..100; null when missing.
    STabConfigHelper* GetBuySell(int32_t shop) const;

    // Reward table of file number 1..64 of a family; null when missing.
    STabConfigHelper* GetInstRwd(int32_t family, int32_t number) const;

    // Task reward item table 1..10 and its weight sums; null / 0 when missing.
    STabConfigHelper* GetTaskRwdItems(int32_t number) const;
    int32_t GetTaskRwdWinWeight(int32_t number) const;
    int32_t GetTaskRwdLoseWeight(int32_t number) const;

    // Crafting: the shop list (shop 0) and the entry tables of shops 1..100.
    STabConfigHelper* GetCompoundTable(int32_t shop) const;
    // Row shopId - 1 of the shop list; unbound outside 1..100 or the row count.
    STabConfigQueryer GetCompoundShopRow(int32_t shopId) const;
    int32_t GetCompoundEntryCount(int32_t shopId) const;
    // Row of entry i of the shop's entry list; 0 outside the list.
    int32_t GetCompoundEntryRow(int32_t shopId, int32_t i) const;
    // Entry columns 0..3 of a row of the shop's table (0 or "" when missing); the cost rule
    // (column 4) is -1 when missing.
    int32_t GetCompoundRuleId(int32_t shopId, int32_t row) const { return CompoundInt(shopId, row, 0, 0); }
    int32_t GetCompoundCost(int32_t shopId, int32_t row) const { return CompoundInt(shopId, row, 1, 0); }
    int32_t GetCompoundFatigue(int32_t shopId, int32_t row) const { return CompoundInt(shopId, row, 2, 0); }
    const char* GetCompoundTag(int32_t shopId, int32_t row) const;
    int32_t GetCompoundCostRule(int32_t shopId, int32_t row) const { return CompoundInt(shopId, row, 4, -1); }
    // The crafting rule table; null when missing.
    SItemCompoundRule* GetCompoundRuleTable() const;
    // Rule ruleId (row ruleId - 1); unbound when the table or the row is missing.
    SCompoundRule GetCompoundRule(int32_t ruleId) const;
    // Random result table 1..4; null when missing.
    STabConfigHelper* GetCompoundRandom(int32_t number) const;

private:
    ILogicCfgReader* Take(ILogicCfgMgr* mgr, const char* name, std::map<std::string, ILogicCfgReader*>& nameMap);
    static STabConfigHelper* Table(ILogicCfgReader* reader);
    int32_t CompoundInt(int32_t shopId, int32_t row, int32_t col, int32_t missing) const;

    std::vector<ILogicCfgReader*> m_Held;
    ILogicCfgReader* m_ItemTables[ITEM_TABLE_COUNT] = {};
    ILogicCfgReader* m_BuySell[SHOP_COUNT + 1] = {};
    ILogicCfgReader* m_InstRwd[INST_RWD_FAMILIES][INST_RWD_COUNT] = {};
    ILogicCfgReader* m_TaskRwd[TASK_RWD_COUNT] = {};
    int32_t m_TaskRwdWin[TASK_RWD_COUNT] = {};
    int32_t m_TaskRwdLose[TASK_RWD_COUNT] = {};
    ILogicCfgReader* m_Compound[COMPOUND_SHOP_COUNT + 1] = {};
    ILogicCfgReader* m_CompoundRule = nullptr;
    ILogicCfgReader* m_CompoundRandom[COMPOUND_RANDOM_COUNT] = {};
    // Per shop 1..100: pairs whose first number is a row of the shop's table.
    std::vector<std::pair<int32_t, int32_t>> m_CompoundEntries[COMPOUND_SHOP_COUNT];
};

// Registration of the item template tables, the shop tables, the instance reward families and
// the crafting tables; numbered families register while their files exist, consecutively from 1.
// False at the first refused registration.
bool SRegisterDerivedCfgs(ILogicCfgMgr* mgr);

// Registration names and files, for the sample data writer and tests.
const char* SGetItemTableName(int32_t index);
STabConfigCreator& SGetItemTableCreator(int32_t index);
STabConfigCreator& SGetBuySellInfoCreator();
// Column layout of every goods table "buysell%d".
STabConfigCreator& SGetBuySellGoodsLayout();
STabConfigCreator& SGetInstRwdLayout(int32_t family);
STabConfigCreator& SGetTaskRwdItemCreator(int32_t number);  // 1..10, no file path of its own
STabConfigCreator& SGetCompoundShopInfoCreator();
STabConfigCreator& SGetCompoundShopLayout();
// The crafting rule table, registered as "compoundrule" when its file exists.
STabConfigCreator& SGetCompoundRuleCreator();
// Random result tables 1..4 ("compoundrandom%d"), without a file path of their own.
STabConfigCreator& SGetCompoundRandomCreator(int32_t number);
// File of a numbered table: "./settings/item/buysell/%d.txt", "./settings/map/instrwd/r%d.txt",
// "./settings/map/instrwd/rsingle%d.txt", "./settings/item/compound/%d.txt".
std::string SBuySellPath(int32_t shop);
std::string SInstRwdPath(int32_t family, int32_t number);
std::string SCompoundShopPath(int32_t shop);

// Lookups on the configuration data of the one client core; empty without one.
SItemTemplateRow SGetItemTemplateQueryer(const SItemTemplateId& id);
SDerivedCfgBlocks* SGetBuySellCfgs();
SDerivedCfgBlocks* SGetCompoundCfgs();
