// The enhancement tables' columns and the value-type index.
#include "client/logic/item/item_upgrade_cfg.h"

#include <cstdio>

namespace {

// Declares one column for each q from 0 to 5, so the base format gives enhance_quality_0_base to
// enhance_quality_5_base. Called after the id column, it puts quality q at column UPGRADE_QUALITY
// + q.
void DecQualityCols(STabConfigCreator& creator, const char* format)
{
    char name[64];
    for (int32_t q = 0; q < UPGRADE_QUALITIES; ++q) {
        std::snprintf(name, sizeof name, format, q);
        creator.DecColInt(name);
    }
}

}  // namespace

bool SItemUpgradeValTypeCfg::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    // Start from no rows, so a type the newly loaded table lacks answers -1 and not a row of an
    // earlier load.
    for (int32_t& r : m_Rows)
        r = -1;
    for (int32_t row = 0; row < GetRowNum(); ++row) {
        // As an unsigned number a negative id becomes huge, so the one comparison below refuses
        // both ends: -1 turns into 4294967295, which is not below 9.
        const uint32_t type = static_cast<uint32_t>(GetInt(row, UPGRADE_VALTYPE_ID));
        if (type < UPGRADE_VALTYPES)
            m_Rows[type] = row;
    }
    return true;
}

int32_t SItemUpgradeValTypeCfg::GetRowOfValType(int32_t type) const
{
    return type >= 0 && type < UPGRADE_VALTYPES ? m_Rows[type] : -1;
}

SItemUpgradeCostBaseCfgCreator::SItemUpgradeCostBaseCfgCreator()
    : STabConfigCreatorT<SItemUpgradeCostBaseCfg>("./settings/item/enhance_base.txt")
{
    // The id must be declared first: Load reads it as column UPGRADE_VALTYPE_ID, which is 0.
    DecColInt("enhance_valtype_id");
    DecQualityCols(*this, "enhance_quality_%d_base");
}

SItemUpgradeLvWeightCfgCreator::SItemUpgradeLvWeightCfgCreator()
    : STabConfigCreator("./settings/item/enhance_weight.txt", {STabInt("enhance_lv"), STabInt("enhance_weight")})
{
}

SItemUpgradeMainCreator::SItemUpgradeMainCreator() : STabConfigCreatorT<SItemUpgradeMainCfg>("")
{
    DecColInt("enhance_valtype_id");
    DecQualityCols(*this, "enhance_quality_%d_delta");
}

SItemUpgradeRuleCfgCreator::SItemUpgradeRuleCfgCreator()
    : STabConfigCreator("./settings/item/enhance_rule.txt",
                        {STabInt("enhance_rule_id"), STabInt("enhance_equip_need_lv"), STabInt("enhance_min_stone_num"),
                         STabInt("enhance_min_upgrade"), STabInt("enhance_max_upgrade"),
                         STabInt("enhance_upgrade_inherit_loss")})
{
}
