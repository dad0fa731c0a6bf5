// SItem: one item as the client knows it, bound to a row of the item template tables and filled
// from the server's item records.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "client/core/derived_cfg.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item_slot.h"

class SNpc;
class SStatus;
class SNpcAttrModifier;

// Columns of the item template tables read by the item rules.
enum : int32_t {
    ITEMT_NAME = 0,
    ITEMT_PARTICULAR = 3,
    ITEMT_LEVEL = 4,
    ITEMT_BASEATTR_ID = 5,
    ITEMT_BASEATTR_VAL = 6,
    ITEMT_INTRO = 8,
    ITEMT_IMAGE = 9,
    ITEMT_MINIIMAGE = 10,
    ITEMT_COLOR = 11,
    ITEMT_QUALITY = 12,
    ITEMT_SELLPRICE = 14,
    ITEMT_STACK = 15,
    ITEMT_DURABILITY = 16,
    ITEMT_TARGET = 17,
    ITEMT_STATUS_0 = 19,
    ITEMT_GROUP = 21,
    ITEMT_CDTIME = 22,
    ITEMT_FIGURE_PART = 25,
    ITEMT_RES_PROF = 26,  // + 2 * profession + sex
    ITEMT_LVREQ = 34,
    ITEMT_REQPRO = 35,
    ITEMT_CANDISCARD = 36,
    ITEMT_CANSELL = 38,
    ITEMT_DROPMODE = 39,
    ITEMT_RESTRICTCOUNT = 40,
    ITEMT_EQUIPBIND = 41,
    ITEMT_PICKUPBIND = 42,
    ITEMT_USETYPE = 43,
    ITEMT_ARMORSET_ID = 44,
    ITEMT_DLG_ID = 45,
    ITEMT_FLAGS = 47,
    ITEMT_CATE = 49,  // 3 columns
    ITEMT_ACTIVE_TYPE = 58,
    ITEMT_RELSOUND = 83,
    ITEMT_TIPS_PARAM_TYPE = 119,
    ITEMT_USE_TIMES = 120,
    ITEMT_OVERDATE_TIME = 121,
    ITEMT_USER_DEFINED_VAL = 123,
    ITEMT_REQTALENT_SERIES = 125,
    ITEMT_DUR_DISPLAY_STYLE = 126,
    ITEMT_OVERDATA_CANDISCARD = 127,
    ITEMT_RP_REPRESENT = 128,
    ITEMT_USEBIND = 129,
    ITEMT_PACK_ITEM = 130,
    ITEMT_SORT_WEIGHT = 131,
    ITEMT_FORGE_PARAM = 132,
    ITEMT_COLUMN_COUNT = 136,
};

// Instance attributes.
enum : int32_t {
    ITEM_ATTR_MAX_DUR = 0,
    ITEM_ATTR_CUR_DUR = 1,
    ITEM_ATTR_BIND = 2,
    ITEM_ATTR_LOCK = 3,
    ITEM_ATTR_COUNT = 4,
    ITEM_ATTR_SVR_A = 5,
    ITEM_ATTR_SVR_B = 6,
    ITEM_ATTR_SVR_C = 7,
    ITEM_ATTR_FLAGS = 8,
    ITEM_ATTR_EXPIRY = 9,
    ITEM_ATTR_10 = 10,
    ITEM_ATTR_USES = 11,
    ITEM_ATTR_LVREQ = 12,
    ITEM_ATTR_UNBIND_CNT = 13,  // times the item was unbound; only the server's attribute update sets it
    ITEM_ATTR_BASE_ID = 14,
    ITEM_ATTR_BASE_VAL = 15,
    ITEM_ATTR_NUM = 16,

    ITEM_FLAG_PACKED = 8,  // instance flag: the item carries a packed-item list
    ITEM_RECORD_SIZE = 80,
    ITEM_HEAD_SIZE = 8,
    ITEM_PACK_TEXT_MAX = 255,
    ITEM_ARRANGE_STATUS_NUM = 5,
    ITEM_EQUIP_PARTS = 9,
};

// Item genres the rules name.
enum : int32_t { ITEM_GENRE_EQUIP = 0, ITEM_GENRE_MEDICINE = 1, ITEM_GENRE_MATERIAL = 2, ITEM_GENRE_QUEST = 3,
                 ITEM_GENRE_TARGET = 4, ITEM_GENRE_GEM = 5 };

// The item result code that means "usable".
enum : int32_t { ITEM_RES_USABLE = -1 };

// One entry of a packed-item list.
struct SItemPackEntry {
    SItemTemplateId m_Id;
    int32_t m_Count = 0;
    int32_t m_Sixth = 0;
};

// Whether the live item in the pool slot matches the descriptor's numbers that are not -1 (the
// count only when asked); false for an empty slot.
bool SIsCompoundItemDescMatch(const SCompoundItemDesc& desc, int32_t poolIndex, bool withCount);

// "%d,%d,%d,%d" of the id.
std::string SItemTemplateIdToStr(const SItemTemplateId& id);
// Reads "%d,%d,%d,%d" into the id; true only when all four numbers were read (fields not read
// keep their values).
bool SStrToItemTemplateId(const char* text, SItemTemplateId& id);
// The 7-byte wire form: uint8 genre, uint16 detail, particular and level, little-endian.
SItemTemplateId SItemTemplateIdFromWire(const uint8_t* seven);

// An item record of 81 bytes as mail attachments and auction lines carry it: its template id and
// stack count make the item, which then reads the record whole (its span, SItem::ReadSyncData).
inline constexpr SRecordField kCarriedItemFields[] = {
    SRecordFields::Skip(2), SRecordFields::Bytes("template", 7), SRecordFields::Skip(46),
    SRecordFields::U16("stack"), SRecordFields::Skip(24)};
inline constexpr SRecordLayout kCarriedItemRecord = SRecordLayoutOf(0, kCarriedItemFields);
struct SCarriedItem {
    static constexpr const auto& kFields = kCarriedItemFields;
    SRecordSkip head;
    SRecordArea templateId;
    SRecordSkip middle;
    uint32_t stack;
    SRecordSkip tail;
};

// Main thread only.
class SItem {
public:
    SItem();
    ~SItem() = default;
    SItem(const SItem&) = delete;
    SItem& operator=(const SItem&) = delete;

    // 1 on success; 0 when the id has no template row (only the row binding changes: cleared).
    int32_t Init(int32_t poolIndex, uint32_t itemId, const SItemTemplateId& id, int32_t count);
    // Back to a free pool slot: slots emptied, pool index -1, id 0.
    void Release();

    // --- server data ---
    // One item record of `length` bytes: 80 fixed bytes and the trailing part whose length stands
    // at offset 76. The bytes consumed (80 + n); 0, and nothing read, for a record shorter than
    // 80 bytes or a trailing length that is negative or runs past `length`.
    uint32_t ReadSyncData(const uint8_t* record, uint32_t length);
    // A message part of the 8-byte item head and the record; 0 (nothing read) when shorter than
    // 88 bytes or when the record is refused, else 8 + the record's bytes.
    uint32_t ReadSyncMsg(const uint8_t* msg, uint32_t length);
    // The item fields of a decoded bag sync record (the item module's category 94); false, nothing
    // read, when the record ends before the packed-item text's terminator.
    bool ReadBagSyncData(const SRecordValues& v);
    // Attribute update: attribute k takes the value (an index past the attributes is ignored).
    // Gives the change of the remaining uses (for the owning list's use counter).
    void SetSyncAttr(int32_t k, int32_t value, int32_t* usesDelta = nullptr);
    void ParsePackItems(const char* text);

    // --- wearer ---
    void AddAttrTo(SNpcAttrModifier& modifier) const;
    void SubAttrFrom(SNpcAttrModifier& modifier) const;
    void Enable(SNpc* npc, int32_t on);
    int32_t GetFigureRes(int32_t prof, int32_t sex) const;
    const char* GetRepresent() const;

    // --- identity ---
    int32_t GetPoolIndex() const { return m_PoolIndex; }
    uint32_t GetItemId() const { return m_ItemId; }
    void SetItemId(uint32_t id) { m_ItemId = id; }
    bool IsLive() const { return m_ItemId != 0; }
    const SItemTemplateId& GetTemplateId() const { return m_TemplateId; }
    const SItemTemplateRow& GetTemplateRow() const { return m_TemplateRow; }
    int32_t GetGenre() const { return m_TemplateId.m_Genre; }
    int32_t GetDetailType() const { return m_TemplateId.m_Detail; }
    int32_t GetParticular() const { return m_TemplateId.m_Particular; }
    int32_t GetLevel() const { return m_TemplateId.m_Level; }
    bool IsSameKind(const SItem& o) const;
    int32_t GetOwnerIndex() const { return m_OwnerIndex; }
    void SetOwnerIndex(int32_t i) { m_OwnerIndex = i; }

    // --- template columns (0 or "" without a row) ---
    int32_t ColInt(int32_t col) const;
    const char* ColStr(int32_t col) const;
    const char* GetName() const { return ColStr(ITEMT_NAME); }
    const char* GetIntro() const { return ColStr(ITEMT_INTRO); }
    const char* GetImage() const { return ColStr(ITEMT_IMAGE); }
    const char* GetMiniImage() const { return ColStr(ITEMT_MINIIMAGE); }
    int32_t GetItemQuality() const { return ColInt(ITEMT_QUALITY); }
    int32_t GetSellPrice() const { return ColInt(ITEMT_SELLPRICE); }
    int32_t GetResType() const { return ColInt(ITEMT_FIGURE_PART); }
    int32_t GetGroup() const { return ColInt(ITEMT_GROUP); }
    int32_t GetCDTime() const { return ColInt(ITEMT_CDTIME); }
    int32_t GetDurStyle() const { return ColInt(ITEMT_DUR_DISPLAY_STYLE); }
    int32_t GetTipsParamType() const { return ColInt(ITEMT_TIPS_PARAM_TYPE); }
    int32_t GetForgeParamIdx() const { return ColInt(ITEMT_FORGE_PARAM); }
    int32_t GetDlgId() const { return ColInt(ITEMT_DLG_ID); }
    int32_t GetDeathDropType() const { return ColInt(ITEMT_DROPMODE); }
    int32_t GetRestrictCount() const { return ColInt(ITEMT_RESTRICTCOUNT); }
    int32_t GetArmorsetID() const;
    int32_t GetMaxStackCount() const;
    int32_t GetMaxBuyCont() const;
    int32_t GetBasicStatusID(int32_t i) const { return i == 0 ? ColInt(ITEMT_STATUS_0) : 0; }
    int32_t GetMaxBasicStatusCount() const { return 1; }
    // The descriptive status of the basic status i; null when it is 0 or has no template.
    SStatus* GetDescBaseStatus(int32_t i) const;
    // Inlaid gems carry no status of their own.
    SStatus* GetDescInlayStatus() const { return nullptr; }
    // The descriptive status of arrangement status i; null when it is 0 or i is outside 0..4.
    SStatus* GetDescInlayArrangeStatus(int32_t i) const;
    // The string resource's mark text of the first of the categories 2, 3, 4 the item has; "".
    const char* GetEquipMarkType() const;
    // -1 for a column above 135.
    int32_t GetItemTemplateIntCfg(int32_t col) const;
    const char* GetItemTemplateStrCfg(int32_t col) const;
    int32_t GetEquipSubType() const;
    int32_t GetEquipPartType() const;
    bool IsCate(int32_t n) const;
    bool IsNpcTarget() const;
    bool IsNoTarget() const;
    bool IsItemTarget() const { return !IsNpcTarget() && !IsNoTarget(); }
    bool IsEquipBind() const { return ColInt(ITEMT_EQUIPBIND) > 0; }
    bool IsGainBind() const { return (m_ExtraFlags & 1u) != 0 || ColInt(ITEMT_PICKUPBIND) > 0; }
    bool IsUsedBind() const { return GetGenre() == ITEM_GENRE_MEDICINE && ColInt(ITEMT_USEBIND) > 0; }
    bool WhetherUseWhenGot() const { return ColInt(ITEMT_USETYPE) == 3; }
    bool IsUnique() const { return ColInt(ITEMT_RESTRICTCOUNT) == 1; }
    bool CanbeUpgrade() const;
    bool IsShowMaxAppendVal() const;
    bool CanSell() const { return ColInt(ITEMT_CANSELL) != 0; }
    bool CurCanSell() const { return CanSell() && m_Attr[ITEM_ATTR_LOCK] <= 0; }
    int32_t CanOverdataDiscard() const { return ColInt(ITEMT_OVERDATA_CANDISCARD); }
    int32_t GetOverDateLeftTime() const;
    int32_t GetLevelRequirementFromTemplate() const { return ColInt(ITEMT_LVREQ); }

    // --- instance state ---
    int32_t GetAttr(int32_t i) const { return i >= 0 && i < ITEM_ATTR_NUM ? m_Attr[i] : 0; }
    // Sets attribute i (0..15; others ignored).
    void ChgBind(int32_t i, int32_t v);
    int32_t GetCount() const { return m_Attr[ITEM_ATTR_COUNT]; }
    void SetCount(int32_t n) { m_Attr[ITEM_ATTR_COUNT] = n; }
    int32_t GetColor() const { return m_Color; }
    void SetColor(int32_t n);
    int32_t GetValue() const { return m_Value; }
    uint16_t GetForgeLvl() const { return m_ForgeLevel; }
    void SetForgeLvl(uint16_t v) { m_ForgeLevel = v; }
    int32_t GetForgeVal() const { return m_ForgeVal; }
    void SetForgeVal(int32_t v) { m_ForgeVal = v; }
    int32_t GetUserPrice() const { return m_UserPrice; }
    // A value kept for the UI (the mall's bind-use flag of the goods); -1 after creation.
    int32_t GetUIParam() const { return m_UIParam; }
    void SetUIParam(int32_t v) { m_UIParam = v; }
    void SetUserPrice(int32_t v) { m_UserPrice = v; }
    uint32_t GetExtraFlags() const { return m_ExtraFlags; }
    void SetExtraFlags(uint32_t v) { m_ExtraFlags = v; }
    int64_t GetMallGoods() const { return m_MallGoods; }
    void SetMallGoods(int64_t v) { m_MallGoods = v; }
    int32_t GetSortWeight() const { return m_SortWeight; }
    int32_t IsEnabled() const { return m_Enabled; }
    bool IsActivated(int32_t mask) const { return (m_Attr[ITEM_ATTR_FLAGS] & mask) != 0; }
    int32_t GetContainOfflineTime() const { return m_Attr[ITEM_ATTR_CUR_DUR]; }
    int32_t GetContainOfflineTimeUpLimit() const { return m_Attr[ITEM_ATTR_MAX_DUR]; }
    bool IsOverdate() const;
    // "" without expiry; else string 129 filled with the expiry's local date and time.
    std::string GetOverdateTime() const;
    bool IsEffective() const;
    bool CanStackWith(const SItem& o) const;
    // Shows item message 22 or 21 when refusing for the reasons that have one.
    bool CanDiscard() const;
    const char* GetPackText() const { return m_PackText; }
    int32_t GetInlayArrangeStatusID(int32_t i) const;

    // --- inlay slots ---
    SItemSlotArray& GetSlots() { return m_Slots; }
    const SItemSlotArray& GetSlots() const { return m_Slots; }
    int32_t Inlay(int32_t g, int32_t d, int32_t p, int32_t l, int32_t slot);
    void DistiInlay(int32_t slot) { m_Slots.TakeOut(slot); }
    void SetSlotCount(int32_t n);
    int32_t AddSlot() { return m_Slots.AddSlot(); }
    bool IsSlotEmpty(int32_t slot) const { return m_Slots.IsSlotEmpty(slot); }
    // "%d,%d,%d,%d" of the slot's gem; "" for an empty or missing slot.
    std::string GetInlaidGemStr(int32_t slot) const;

    // --- packed items ---
    const std::list<SItemPackEntry>& GetPackItems() const { return m_PackItems; }
    void BeginPackItemIter() { m_PackIter = m_PackItems.begin(); }
    // The second description item of the item module filled from the next entry; null at the end
    // (valid only until the next call).
    SItem* NextPackItemIter();

    // --- professions and rules (the player is given by its character) ---
    // Flags of column 35 as bits 0..3.
    int32_t GetProfMask() const;
    bool IsMatchProfRequire(int32_t prof) const;
    bool HasProfRequire() const { return GetProfMask() != 15; }
    bool IsPersuiting(const SNpc* player) const;
    bool CheckEquip(const SNpc* player) const;
    // An item result code, ITEM_RES_USABLE when usable.
    int32_t CheckUse(const SNpc* player, int32_t target) const;
    bool ChkCanUseItem() const;
    bool ChkCanBeEquipBind() const;
    bool CanGreedy() const;
    void PlayRelSound() const;
    const char* GetItemParticularDesc() const;
    // (base attribute value + forge value) x 100 over the NPC common value of the base attribute's
    // combat divisor; 0 without a local player or with a divisor of 0.
    int32_t GetEquipValue() const;
    // The model preview of the local player's look: 1 when the item model took it, 0 when a
    // piece was applied to model slot 1; OnItemEvent.OnSetModelSuc is raised with the result (2
    // when flag is 0), except when nothing applied.
    void ReqSetModel(int32_t flag);

    // Rules that have no variation in this client.
    int32_t IsType(int32_t) const { return 0; }
    int32_t GetFullProbCostIB() const { return 0; }
    int32_t GetUnBindCntLmt() const { return 0; }
    int32_t GetBasicAttr(int32_t) const { return 0; }
    int32_t IsIdentified() const { return 1; }
    int32_t CanRoll() const { return 1; }
    int32_t IsShowRangeVal() const { return 1; }
    int32_t GetMaxInlayStatusCount() const { return 1; }
    int32_t GetMaxInlayArrangeStatusNum() const { return 1; }
    int32_t IsMatchTalentRequirement() const { return 1; }

private:
    void LoadFromTemplate(int32_t count);
    // Model slot 1 rebuilt for the first profession the item allows; false without a model.
    bool ResetModel(int32_t& prof) const;
    void ApplyModelPart(const SItemPackEntry* entry, int32_t prof) const;
    bool ProfCheck(const SNpc* player) const;

    int32_t m_PoolIndex = -1;
    uint32_t m_ItemId = 0;
    SItemTemplateId m_TemplateId;
    SItemTemplateRow m_TemplateRow;
    int32_t m_Attr[ITEM_ATTR_NUM] = {};
    SItemSlotArray m_Slots;
    int32_t m_InlayArrangeStatus[ITEM_ARRANGE_STATUS_NUM] = {};
    int32_t m_Color = 0;
    int32_t m_Value = 0;
    std::list<SItemPackEntry> m_PackItems;
    std::list<SItemPackEntry>::iterator m_PackIter;
    char m_PackText[ITEM_PACK_TEXT_MAX + 1] = {};
    int32_t m_OwnerIndex = -1;
    int32_t m_Enabled = 0;
    int32_t m_SortWeight = 0;
    uint16_t m_ForgeLevel = 0;
    int32_t m_ForgeVal = 0;
    int64_t m_MallGoods = 0;
    int32_t m_UserPrice = 0;
    uint32_t m_ExtraFlags = 0;
    int32_t m_UIParam = -1;
};

// Makes the item from a carried item record (kCarriedItemRecord) and has it read the record whole.
inline void SInitCarriedItem(SItem& item, const SRecordValues& record)
{
    const SCarriedItem r = SRecordAs<SCarriedItem>(record);
    item.Init(-1, 0, SItemTemplateIdFromWire(r.templateId.data), static_cast<int32_t>(r.stack));
    item.ReadSyncData(record.GetSpan().data, record.GetSpan().size);
}
