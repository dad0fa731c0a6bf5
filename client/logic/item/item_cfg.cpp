// Item configuration tables: creators, the inlay effect and gem loads, and the lookups.
#include "client/logic/item/item_cfg.h"

#include <climits>
#include <cstdio>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/logic_cfg.h"
#include "engine/graphic/iaudio_system.h"

namespace {

// Declares the layout of the item configuration files, turns some of the loaded rows into quicker
// structures, and hands the tables to the rest of the client. Each creator lists its keys or
// columns in a fixed order, and the header's constants address values by that order, so the two
// must change together. SFillItemCfgCreators registers creators by name; the typed lookups later
// fetch the loaded configuration and return null when it is absent or of another class. The sound,
// repair-cost and gem functions go through those lookups on each call and fall back to silence,
// zero factors or an empty gem result.
void DecIntKeys(SIniConfigCreator& c, const char* fmt, int count)
{
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecKeyInt(name);
    }
}

// Same as DecIntKeys for table columns. The format takes one %d, replaced by 0 to count - 1, and
// the columns are declared in that order, so item k of the group sits at the group's first column
// + k.
void DecIntCols(STabConfigCreator& c, const char* fmt, int count)
{
    char name[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecColInt(name);
    }
}

// Passes null through and also gives null when the configuration is of another class, so callers
// need only one null test for both cases.
template <class T>
T* CfgAs(ILogicCfg* cfg)
{
    return cfg ? dynamic_cast<T*>(cfg) : nullptr;
}

// Keeps its default {-1, 0}. It has static lifetime because SGetGemAttr returns it by reference
// when there is no gem table.
const SGemAttr kNoGem;

}  // namespace

// --- item common settings ---

SItemCfgCreator::SItemCfgCreator() : SIniConfigCreatorT<SItemCfg>("./settings/item/itemcfg.ini")
{
    // The order of sections and keys is what the ITEMCFG_ constants count: this section is 0, and
    // its keys are 0, 1 and 2. A key inserted in the middle would shift every later one.
    BeginDecSection("ItemCommonVar");
    DecKeyInt("item_log_lv_min");
    DecKeyInt("item_repair_color_factor");
    DecKeyInt("item_repair_base_factor");
    EndDecSection();
    BeginDecSection("ItemStrVar");
    char name[64];
    // Takes keys 0 to 5 of section 1, one per colour. The four named sounds that follow are 6 to
    // 9.
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "item_obj_color_ef_%d", i);
        DecKeyStr(name, 64);
    }
    for (const char* key : {"item_exchange_sound", "item_del_sound", "item_earn_sound", "item_drop_sound"})
        DecKeyStr(key, 64);
    // Takes keys 10 to 23, so item_gain_sound lands on 24. Changing ITEMCFG_SPECIAL_SOUND_COUNT
    // moves the five keys after the loop, and their constants must move with them.
    for (int i = 0; i < ITEMCFG_SPECIAL_SOUND_COUNT; ++i) {
        std::snprintf(name, sizeof name, "item_special_sound_%d", i);
        DecKeyStr(name, 64);
    }
    DecKeyStr("item_gain_sound", 64);
    DecKeyStr("item_enhance_suc", 64);
    DecKeyStr("item_cap_reset_item_0", 64);
    DecKeyStr("item_cap_reset_item_1", 64);
    DecKeyStr("item_soul_reset_item", 64);
    EndDecSection();
}

// The key is an index into the string section, such as ITEMCFG_DROP_SOUND. Without an audio
// system, without settings, or with a missing or empty text, nothing is played.
void SPlayItemSound(int32_t key)
{
    IAudioSystem* audio = SGetClientAudioSystem();
    SItemCfg* cfg = SGetItemCfgIni();
    if (!audio || !cfg)
        return;
    const char* name = cfg->GetStr(ITEMCFG_SEC_STR, key);
    if (name && *name)
        audio->PlaySound(name, 1.0f, 1.0f, false, 0, -1, 0);
}

// Division drops the fraction, so small repairs can cost 0. With colour 2, factors 100 and 50 and
// durability 400 of 1000, a point costs 2 * 100 + 50 * 3 = 350, and 350 * 600 / 10000 gives 21.
// With only 20 points missing, 7000 / 10000 gives 0. A current durability above the maximum gives
// a negative cost if the point price is positive.
int32_t SCalcRepairCost(int32_t colour, int32_t maxDur, int32_t curDur, int32_t colourFactor, int32_t baseFactor)
{
    const int64_t perPoint = static_cast<int64_t>(colour) * colourFactor + static_cast<int64_t>(baseFactor) * (colour + 1);
    const int64_t cost = perPoint * (static_cast<int64_t>(maxDur) - curDur) / 10000;
    return cost > INT32_MAX ? INT32_MAX : cost < INT32_MIN ? INT32_MIN : static_cast<int32_t>(cost);
}

// Reads both factors from the common section on each call. A negative factor counts as 0, and
// without settings both are 0, which makes the cost 0.
int32_t SCalcRepairCost(int32_t colour, int32_t maxDur, int32_t curDur)
{
    const SItemCfg* cfg = SGetItemCfgIni();
    if (!cfg)
        return SCalcRepairCost(colour, maxDur, curDur, 0, 0);
    const int32_t k0 = cfg->GetInt(ITEMCFG_SEC_COMMON, ITEMCFG_REPAIR_COLOR_FACTOR);
    const int32_t k1 = cfg->GetInt(ITEMCFG_SEC_COMMON, ITEMCFG_REPAIR_BASE_FACTOR);
    return SCalcRepairCost(colour, maxDur, curDur, k0 < 0 ? 0 : k0, k1 < 0 ? 0 : k1);
}

// --- armour sets ---

SArmorsetCfgCreator::SArmorsetCfgCreator() : STabConfigCreatorT<SArmorsetCfgs>("./settings/item/armorset.txt")
{
    DecColInt("armorset_id");
    DecColStr("armorset_name", 64);
    DecColStr("armorset_desc", 64);
    char name[64];
    // Level is the outer loop and piece count the inner one, which gives column ARMORSET_EFFECT +
    // lv * 3 + n. Level 2 with count 1 is column 3 + 6 + 1 = 10. Swapping the loops would break
    // that formula.
    for (int lv = 0; lv < ARMORSET_LEVELS; ++lv) {
        for (int n = 0; n < ARMORSET_PIECE_COUNTS; ++n) {
            std::snprintf(name, sizeof name, "armorset_lv%d_num%d_effect", lv, n);
            DecColInt(name);
        }
    }
}

// Linear search that returns the first match. The pointer leads into m_States, so it must not be
// kept across Reset.
const SArmorSetState* SArmorsetMonitor::FindState(int32_t armorsetId) const
{
    for (const SArmorSetState& s : m_States)
        if (s.m_ArmorsetId == armorsetId)
            return &s;
    return nullptr;
}

// --- inlay tables ---

SItemInlayArrangeCreator::SItemInlayArrangeCreator()
    : STabConfigCreatorT<SItemInlayArrange>("./settings/item/inlay.txt")
{
    // Column order behind the INLAY_AR_ constants: id at 0, groups at 1 to 6, statuses at 7 to 11,
    // filters at 12 to 14, description at 15.
    DecColInt("item_inlay_ar_id");
    DecIntCols(*this, "item_inlay_ar_group_id_%d", 6);
    DecIntCols(*this, "item_inlay_ar_status_id_%d", 5);
    char name[64];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "item_inlay_ar_filter_id_%d", i);
        DecColStr(name, 64);
    }
    DecColStr("item_inlay_ar_desc", 128);
}

SItemInlayEffectArrangeCreator::SItemInlayEffectArrangeCreator()
    : STabConfigCreatorT<SItemInlayEffectArrange>("./settings/item/inlayeffect.txt")
{
    // SItemInlayEffectArrange::Load reads by position: the rule id is column 0, the stones are 1
    // to 6 and the statuses 7 to 11. Keep the three groups in this order.
    DecColInt("item_inlayeffect_rule_id");
    char name[64];
    for (int i = 0; i < SItemInlayEffectArrange::STONE_COUNT; ++i) {
        std::snprintf(name, sizeof name, "item_inlayeffect_rule_stone%d", i);
        DecColStr(name, 64);
    }
    DecIntCols(*this, "item_inlayeffect_rule_status_id_%d", SItemInlayEffectArrange::STATUS_COUNT);
}

// The generic load must come first, since the row count and cell texts come from it. If it fails,
// m_Records is left untouched. Otherwise record r always belongs to row r, even when the row has
// no usable stone or status.
bool SItemInlayEffectArrange::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    m_Records.assign(static_cast<size_t>(GetRowNum()), SRecord());
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        SRecord& rec = m_Records[static_cast<size_t>(r)];
        // The count moves on only after a successful parse, so valid stones are packed to the
        // front and a failed slot is used again for the next text. If only columns 0 and 3 parse,
        // they become stones 0 and 1 and the count is 2. Readers must stop at m_StoneCount.
        for (int32_t i = 0; i < STONE_COUNT; ++i)
            if (rec.m_Stones[rec.m_StoneCount].Parse(GetStr(r, 1 + i)))
                ++rec.m_StoneCount;
        // Statuses are packed the same way: values of 0 or less are dropped, so a status's place
        // in the record does not tell its column.
        for (int32_t i = 0; i < STATUS_COUNT; ++i) {
            const int32_t status = GetInt(r, 1 + STONE_COUNT + i);
            if (status > 0)
                rec.m_Status[rec.m_StatusCount++] = status;
        }
    }
    return true;
}

// The pointer leads into m_Records and is no longer valid once Load rebuilds them.
const SItemInlayEffectArrange::SRecord* SItemInlayEffectArrange::GetRecord(int32_t row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_Records.size() ? &m_Records[static_cast<size_t>(row)] : nullptr;
}

SItemInlayEffectCfgCreator::SItemInlayEffectCfgCreator() : STabConfigCreator("", {STabInt("inlay_effect_cfg_id")}) {}

// --- appended attributes, attribute kinds, bag costs, resources ---

SItemAppendCfgCreator::SItemAppendCfgCreator() : SIniConfigCreator("./settings/item/itemappendcfg.ini")
{
    // Sections follow the ITEMAPPEND_SEC_ order, 0 to 4. Within this one the three groups of six
    // take keys 0 to 5, 6 to 11 and 12 to 17, so the enchant number of colour 2 is key 8.
    BeginDecSection("ItemQuality");
    DecIntKeys(*this, "color%d_baseattr_addition", 6);
    DecIntKeys(*this, "color%d_enchant_num", 6);
    DecIntKeys(*this, "color%d_slot_num", 6);
    EndDecSection();
    BeginDecSection("ItemPrefix");
    DecKeyInt("refresh_prefixattr_cost");
    DecIntKeys(*this, "lvrange%d_maxnum", 10);
    EndDecSection();
    BeginDecSection("ItemProficient");
    DecKeyInt("promote_percent");
    EndDecSection();
    BeginDecSection("Enchant");
    DecKeyInt("lv_limit");
    EndDecSection();
    BeginDecSection("ArmorSet");
    char name[64];
    // Key p * 6 + e, 0 to 23, which puts forge_vip_limit at 24.
    for (int p = 0; p < 4; ++p) {
        for (int e = 0; e < 6; ++e) {
            std::snprintf(name, sizeof name, "prof%d_equip%d", p, e);
            DecKeyInt(name);
        }
    }
    DecKeyInt("forge_vip_limit");
    EndDecSection();
}

SItemAppendAttrCfgCreator::SItemAppendAttrCfgCreator()
    : STabConfigCreator("./settings/item/itemappendattr.txt", {STabInt("item_appendattr_type_id")})
{
    // All ids come before all values, so pair k is split over columns 1 + k and 7 + k; pair 2 is
    // in columns 3 and 9.
    DecIntCols(*this, "item_appendattr_attr%d_id", APPENDATTR_PAIRS);
    DecIntCols(*this, "item_appendattr_attr%d_val", APPENDATTR_PAIRS);
}

SItemAttrTypeCfgCreator::SItemAttrTypeCfgCreator()
    : STabConfigCreator("./settings/item/itemattrtype.txt",
                        {STabInt("item_attr_type_id"), STabStr("item_attr_type_name", 64),
                         STabStr("item_attr_type_desc", 64)})
{
}

SBagSpaceCostCfgCreator::SBagSpaceCostCfgCreator()
    : STabConfigCreator("./settings/item/bagspacecost.txt",
                        {STabInt("bagspacecost_pos_id"), STabInt("bagspacecost_pos_cost")})
{
}

SResourceCfgCreator::SResourceCfgCreator()
    : STabConfigCreator("./settings/item/resourcecfg.txt",
                        {STabInt("resource_id"), STabInt("resource_need_count"), STabStr("resource_name", 64),
                         STabInt("resource_source_color"), STabInt("resource_source_effect_id"),
                         STabStr("resource_drop_normal_info", 64), STabStr("resource_drop_hero_info", 64),
                         STabStr("resource_source_desc", 64), STabStr("resource_use_desc", 64),
                         STabStr("resource_icon", 64), STabInt("resource_save_taskid")})
{
}

// --- gems ---

SGemTemplateCfgCreator::SGemTemplateCfgCreator()
    : STabConfigCreatorT<SGemTemplateCfg>("settings/item/gem/template.txt",
                                          {STabStr("gem_template_id", 64), STabInt("gem_template_attr"),
                                           STabInt("gem_template_attr_val"), STabStr("gem_template_image", 64)})
{
}

// Builds both maps anew after the generic load succeeds, so entries of an earlier load do not
// linger. Rows with an empty id text are left out of the maps.
bool SGemTemplateCfg::Load(ILogicCfg* earlier)
{
    if (!STabConfigHelper::Load(earlier))
        return false;
    m_Attrs.clear();
    m_Rows.clear();
    for (int32_t r = 0; r < GetRowNum(); ++r) {
        const char* text = GetStr(r, GEM_TEMPLATE_ID);
        if (!text || !*text)
            continue;
        SItemTemplateId id;
        // The text lists genre, detail, particular and level: "3,1,7,2" gives genre 3, detail 1,
        // particular 7, level 2.
        std::sscanf(text, "%d,%d,%d,%d", &id.m_Genre, &id.m_Detail, &id.m_Particular, &id.m_Level);
        SGemAttr& attr = m_Attrs[id];
        attr.nType = GetInt(r, GEM_TEMPLATE_ATTR);
        attr.nVal = GetInt(r, GEM_TEMPLATE_ATTR_VAL);
        // Stores the row number, not the image text, which GetGemTipImage reads from the table
        // when asked. Both maps are written for the same id, so a repeated id points to its last
        // row in each.
        m_Rows[id] = r;
    }
    return true;
}

namespace {
bool IsZeroId(const SItemTemplateId& id)
{
    return id.m_Genre == 0 && id.m_Detail == 0 && id.m_Particular == 0 && id.m_Level == 0;
}
}  // namespace

// The zero id is turned away before the search, so even a row with that id would not be found. A
// found reference belongs to m_Attrs and ends with the next Load.
const SGemAttr& SGemTemplateCfg::GetGemAttr(const SItemTemplateId& id) const
{
    if (IsZeroId(id))
        return m_Fallback;
    const auto it = m_Attrs.find(id);
    return it != m_Attrs.end() ? it->second : m_Fallback;
}

const char* SGemTemplateCfg::GetGemTipImage(const SItemTemplateId& id) const
{
    if (IsZeroId(id))
        return "";
    const auto it = m_Rows.find(id);
    return it != m_Rows.end() ? GetStr(it->second, GEM_TEMPLATE_IMAGE) : "";
}

// --- lookups ---

namespace {
// Looks a configuration up by its registered name, which must match the key used in
// SFillItemCfgCreators. Gives null if the data, the reader or the loaded configuration is absent.
ILogicCfg* NamedCfg(const char* name)
{
    SClientCfgData* data = SGetClientCfgData();
    ILogicCfgReader* reader = data ? data->FindReader(name) : nullptr;
    return reader ? reader->GetCfg() : nullptr;
}
}  // namespace

// These lookups cast anew on each call and keep no pointer of their own.
SItemCfg* SGetItemCfgIni() { return CfgAs<SItemCfg>(SGetItemCfg()); }
SIniConfigHelper* SGetItemAppendCfgIni() { return CfgAs<SIniConfigHelper>(SGetItemAppendCfg()); }
STabConfigHelper* SGetItemAppendAttrTable() { return CfgAs<STabConfigHelper>(SGetItemAppendAttrCfg()); }
STabConfigHelper* SGetItemAttrTypeTable() { return CfgAs<STabConfigHelper>(SGetItemAttrTypeCfg()); }
SArmorsetCfgs* SGetArmorsetTable() { return CfgAs<SArmorsetCfgs>(SGetArmorSetCfg()); }
SItemInlayArrange* SGetItemInlayTable() { return CfgAs<SItemInlayArrange>(NamedCfg("ItemInlay")); }
SGemTemplateCfg* SGetGemTemplateTable() { return CfgAs<SGemTemplateCfg>(SGetGemTemplateCfg()); }

const SGemAttr& SGetGemAttr(const SItemTemplateId& id)
{
    const SGemTemplateCfg* gems = SGetGemTemplateTable();
    return gems ? gems->GetGemAttr(id) : kNoGem;
}

const char* SGetGemTipImage(const SItemTemplateId& id)
{
    const SGemTemplateCfg* gems = SGetGemTemplateTable();
    return gems ? gems->GetGemTipImage(id) : "";
}

// The table stores plain pointers, so the creators are function statics: built on the first call
// and alive until the program ends. A further call stores the same addresses again. The names are
// lookup keys and must stay as they are, including their case.
void SFillItemCfgCreators(SCfgListCreators& table)
{
    static SItemCfgCreator s_ItemCfg;
    static SArmorsetCfgCreator s_Armorset;
    static SItemInlayArrangeCreator s_Inlay;
    static SItemAppendCfgCreator s_AppendCfg;
    static SItemAppendAttrCfgCreator s_AppendAttr;
    static SItemAttrTypeCfgCreator s_AttrType;
    static SBagSpaceCostCfgCreator s_BagSpaceCost;
    static SResourceCfgCreator s_Resource;
    static SGemTemplateCfgCreator s_Gems;
    table.m_Creators["ItemCfg"] = &s_ItemCfg;
    table.m_Creators["armorset"] = &s_Armorset;
    table.m_Creators["ItemInlay"] = &s_Inlay;
    table.m_Creators["ItemAppendCfg"] = &s_AppendCfg;
    table.m_Creators["ItemAppendAttr"] = &s_AppendAttr;
    table.m_Creators["ItemAttrType"] = &s_AttrType;
    table.m_Creators["BagSpaceCost"] = &s_BagSpaceCost;
    table.m_Creators["ResourceCfg"] = &s_Resource;
    table.m_Creators["SGemTemplateCfg"] = &s_Gems;
}
