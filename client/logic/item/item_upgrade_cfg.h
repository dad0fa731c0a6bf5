// The equipment enhancement tables. Enhancement is the server's business; the client declares
// the tables so their formats are fixed, and indexes two of them by value type when they load.
// None has a registration name and nothing in the client reads them.
#pragma once

#include <cstdint>

#include "client/core/tab_config.h"

enum : int32_t {
    UPGRADE_VALTYPE_ID = 0,
    UPGRADE_QUALITY = 1,  // + quality 0..5
    UPGRADE_QUALITIES = 6,
    UPGRADE_VALTYPES = 9,
};

// A table whose rows are found by "enhance_valtype_id" 0..8; a later row of a type wins.
class SItemUpgradeValTypeCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The generic load, then the value-type index.
    bool Load(ILogicCfg* earlier) override;
    // Row (from 0) of the value type; -1 for a type without a row or outside 0..8.
    int32_t GetRowOfValType(int32_t type) const;

private:
    int32_t m_Rows[UPGRADE_VALTYPES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

class SItemUpgradeCostBaseCfg : public SItemUpgradeValTypeCfg {
public:
    using SItemUpgradeValTypeCfg::SItemUpgradeValTypeCfg;
};

class SItemUpgradeMainCfg : public SItemUpgradeValTypeCfg {
public:
    using SItemUpgradeValTypeCfg::SItemUpgradeValTypeCfg;
};

// "./settings/item/enhance_base.txt".
class SItemUpgradeCostBaseCfgCreator : public STabConfigCreatorT<SItemUpgradeCostBaseCfg> {
public:
    SItemUpgradeCostBaseCfgCreator();
};

// "./settings/item/enhance_weight.txt".
class SItemUpgradeLvWeightCfgCreator : public STabConfigCreator {
public:
    SItemUpgradeLvWeightCfgCreator();
};

// The four main tables, without a file of their own.
class SItemUpgradeMainCreator : public STabConfigCreatorT<SItemUpgradeMainCfg> {
public:
    SItemUpgradeMainCreator();
};

// "./settings/item/enhance_rule.txt".
class SItemUpgradeRuleCfgCreator : public STabConfigCreator {
public:
    SItemUpgradeRuleCfgCreator();
};
