// The item configuration tables beside the template tables: the item common settings, the
// armour-set table, the inlay tables, and the appended-attribute, attribute-kind, bag-cost,
// resource and gem tables, with their creators.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "client/core/derived_cfg.h"
#include "client/core/ini_config.h"
#include "client/core/tab_config.h"

// --- "ItemCfg": "./settings/item/itemcfg.ini" ---

enum : int32_t {
    ITEMCFG_SEC_COMMON = 0,
    ITEMCFG_LOG_LV_MIN = 0,
    // The repair cost factors: per colour step, and per colour + 1.
    ITEMCFG_REPAIR_COLOR_FACTOR = 1,
    ITEMCFG_REPAIR_BASE_FACTOR = 2,

    ITEMCFG_SEC_STR = 1,
    ITEMCFG_OBJ_COLOR_EF = 0,  // + colour 0..5
    ITEMCFG_EXCHANGE_SOUND = 6,
    ITEMCFG_DEL_SOUND = 7,
    ITEMCFG_EARN_SOUND = 8,
    ITEMCFG_DROP_SOUND = 9,
    ITEMCFG_SPECIAL_SOUND = 10,  // + item_attr_relsound 0..13
    ITEMCFG_SPECIAL_SOUND_COUNT = 14,
    ITEMCFG_GAIN_SOUND = 24,
    ITEMCFG_ENHANCE_SUC = 25,
    ITEMCFG_CAP_RESET_ITEM = 26,  // + 0..1
    ITEMCFG_SOUL_RESET_ITEM = 28,
};

class SItemCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
};

class SItemCfgCreator : public SIniConfigCreatorT<SItemCfg> {
public:
    SItemCfgCreator();
};

// Plays the text of a key of section 1 of the item settings as a sound, unless no audio system
// exists or a cut-scene keeps game sounds off. Main thread only.
void SPlayItemSound(int32_t key);

// (colour x colourFactor + baseFactor x (colour + 1)) x (max - current durability) / 10000, in 64
// bits and cut to int32.
int32_t SCalcRepairCost(int32_t colour, int32_t maxDur, int32_t curDur, int32_t colourFactor, int32_t baseFactor);
// The same with the factors of the item settings (0 without them).
int32_t SCalcRepairCost(int32_t colour, int32_t maxDur, int32_t curDur);

// --- "armorset": "./settings/item/armorset.txt" ---

enum : int32_t {
    ARMORSET_ID = 0,
    ARMORSET_NAME = 1,
    ARMORSET_DESC = 2,
    ARMORSET_EFFECT = 3,  // + level * 3 + piece count, level 0..7, count 0..2
    ARMORSET_LEVELS = 8,
    ARMORSET_PIECE_COUNTS = 3,
};

class SArmorsetCfgs : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SArmorsetCfgCreator : public STabConfigCreatorT<SArmorsetCfgs> {
public:
    SArmorsetCfgCreator();
};

// One armour set's state as an equipment holder sees it.
struct SArmorSetState {
    int32_t m_ArmorsetId = 0;
    int32_t m_Level = 0;
    int32_t m_PieceCount = 0;
    // One flag per equipment part 0..8.
    uint32_t m_PartFlags[9] = {};
};

// Observer of one holder's equipment. Main thread only.
class SEquipMonitor {
public:
    virtual ~SEquipMonitor() = default;
    virtual void Reset() {}
    // After every change of an equipment slot of the holder.
    virtual void OnEquipChanged(uint32_t ownerId, const void* equipment) {}
};

// Keeps the armour-set states that scripts read by set id. Nothing fills the table: which pieces
// make up a set is the server's business.
class SArmorsetMonitor : public SEquipMonitor {
public:
    void Reset() override { m_States.clear(); }
    // The state of the set id, or null.
    const SArmorSetState* FindState(int32_t armorsetId) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_States.size()); }

private:
    std::vector<SArmorSetState> m_States;
};

// --- "ItemInlay": "./settings/item/inlay.txt" ---

enum : int32_t {
    INLAY_AR_ID = 0,
    INLAY_AR_GROUP_ID = 1,   // 6 columns
    INLAY_AR_STATUS_ID = 7,  // 5 columns
    INLAY_AR_FILTER_ID = 12, // 3 columns, descriptor texts
    INLAY_AR_DESC = 15,
};

class SItemInlayArrange : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SItemInlayArrangeCreator : public STabConfigCreatorT<SItemInlayArrange> {
public:
    SItemInlayArrangeCreator();
};

// "./settings/item/inlayeffect.txt": no registration name; kept for whoever loads it.
class SItemInlayEffectArrange : public STabConfigHelper {
public:
    enum { STONE_COUNT = 6, STATUS_COUNT = 5 };
    struct SRecord {
        int32_t m_StoneCount = 0;
        SCompoundItemDesc m_Stones[STONE_COUNT];
        int32_t m_StatusCount = 0;
        int32_t m_Status[STATUS_COUNT] = {};
    };
    using STabConfigHelper::STabConfigHelper;
    // The generic load, then one record per row.
    bool Load(ILogicCfg* earlier) override;
    // Record of row `row` (from 0); null outside the table.
    const SRecord* GetRecord(int32_t row) const;

private:
    std::vector<SRecord> m_Records;
};

class SItemInlayEffectArrangeCreator : public STabConfigCreatorT<SItemInlayEffectArrange> {
public:
    SItemInlayEffectArrangeCreator();
};

// The nine inlay effect tables: one integer column and no file of their own.
class SItemInlayEffectCfgCreator : public STabConfigCreator {
public:
    SItemInlayEffectCfgCreator();
};

// --- "ItemAppendCfg": "./settings/item/itemappendcfg.ini" ---

enum : int32_t {
    ITEMAPPEND_SEC_QUALITY = 0,
    ITEMAPPEND_SEC_PREFIX = 1,
    ITEMAPPEND_SEC_PROFICIENT = 2,
    ITEMAPPEND_SEC_ENCHANT = 3,
    ITEMAPPEND_SEC_ARMORSET = 4,
};

class SItemAppendCfgCreator : public SIniConfigCreator {
public:
    SItemAppendCfgCreator();
};

// --- "ItemAppendAttr", "ItemAttrType", "BagSpaceCost", "ResourceCfg" ---

enum : int32_t {
    APPENDATTR_TYPE_ID = 0,
    APPENDATTR_ATTR_ID = 1,   // + k, 0..5
    APPENDATTR_ATTR_VAL = 7,  // + k, 0..5
    APPENDATTR_PAIRS = 6,

    ATTRTYPE_ID = 0,
    ATTRTYPE_NAME = 1,
    ATTRTYPE_DESC = 2,
};

class SItemAppendAttrCfgCreator : public STabConfigCreator {
public:
    SItemAppendAttrCfgCreator();
};

class SItemAttrTypeCfgCreator : public STabConfigCreator {
public:
    SItemAttrTypeCfgCreator();
};

class SBagSpaceCostCfgCreator : public STabConfigCreator {
public:
    SBagSpaceCostCfgCreator();
};

class SResourceCfgCreator : public STabConfigCreator {
public:
    SResourceCfgCreator();
};

// --- "SGemTemplateCfg": "settings/item/gem/template.txt" ---

enum : int32_t { GEM_TEMPLATE_ID = 0, GEM_TEMPLATE_ATTR = 1, GEM_TEMPLATE_ATTR_VAL = 2, GEM_TEMPLATE_IMAGE = 3 };

// A gem's attribute: attribute id and value.
struct SGemAttr {
    int32_t nType = -1;
    int32_t nVal = 0;
};

// Orders template ids by the bytes of their four stored numbers.
struct SItemTemplateIdBytesLess {
    bool operator()(const SItemTemplateId& a, const SItemTemplateId& b) const
    {
        const int32_t x[4] = {a.m_Genre, a.m_Detail, a.m_Particular, a.m_Level};
        const int32_t y[4] = {b.m_Genre, b.m_Detail, b.m_Particular, b.m_Level};
        return std::memcmp(x, y, sizeof x) < 0;
    }
};

class SGemTemplateCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The generic load, then the attribute and row maps by gem id; a later row wins.
    bool Load(ILogicCfg* earlier) override;

    // {-1, 0} for an all-zero id or one without a row.
    const SGemAttr& GetGemAttr(const SItemTemplateId& id) const;
    // "" likewise.
    const char* GetGemTipImage(const SItemTemplateId& id) const;

private:
    std::map<SItemTemplateId, SGemAttr, SItemTemplateIdBytesLess> m_Attrs;
    std::map<SItemTemplateId, int32_t, SItemTemplateIdBytesLess> m_Rows;
    SGemAttr m_Fallback;
};

class SGemTemplateCfgCreator : public STabConfigCreatorT<SGemTemplateCfg> {
public:
    SGemTemplateCfgCreator();
};

// The loaded tables of the client configuration data, or null.
SItemCfg* SGetItemCfgIni();
SIniConfigHelper* SGetItemAppendCfgIni();
STabConfigHelper* SGetItemAppendAttrTable();
STabConfigHelper* SGetItemAttrTypeTable();
SArmorsetCfgs* SGetArmorsetTable();
SItemInlayArrange* SGetItemInlayTable();
SGemTemplateCfg* SGetGemTemplateTable();

// The gem attribute and tip image of a template id ({-1, 0} and "" without the table).
const SGemAttr& SGetGemAttr(const SItemTemplateId& id);
const char* SGetGemTipImage(const SItemTemplateId& id);

// Puts the creators of these tables in the logic layer's configuration creators.
void SFillItemCfgCreators(SCfgListCreators& table);
