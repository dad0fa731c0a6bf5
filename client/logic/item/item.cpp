// Item instances: template binding, server records, packed-item lists and the item rules.
#include "client/logic/item/item.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/core/text_format.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/item_records.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_template.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_cfg.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/player/player_cfg.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/time.h"

namespace {

const char kNpcTargetText[] = "-2|-2|-2|-2|-2|-2|-2|-2";

// An item record inside another record: no category of its own to name.
void LogRefused(const char* what, uint32_t length)
{
    SClientLog(kLogClient, "SItem: %s refused (%u bytes)", what, static_cast<unsigned>(length));
}

// Wearer attribute ids of the gem attribute numbers 0..8.
const int32_t kGemAttrToWearer[9] = {3, 5, 7, 9, 1, 19, 21, 11, 13};

}  // namespace

std::string SItemTemplateIdToStr(const SItemTemplateId& id)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", id.m_Genre, id.m_Detail, id.m_Particular, id.m_Level);
    return text;
}

bool SStrToItemTemplateId(const char* text, SItemTemplateId& id)
{
    if (!text)
        return false;
    return std::sscanf(text, "%d,%d,%d,%d", &id.m_Genre, &id.m_Detail, &id.m_Particular, &id.m_Level) == 4;
}

namespace {

using namespace SRecordFields;
constexpr SRecordField kWireTemplateFields[] = {U8("genre"), U16("detail"), U16("particular"), U16("level")};
constexpr SRecordLayout kWireTemplate = SRecordLayoutOf(0, kWireTemplateFields);
struct ItWireTemplate {
    static constexpr const auto& kFields = kWireTemplateFields;
    uint32_t genre, detail, particular, level;
};

}  // namespace

SItemTemplateId SItemTemplateIdFromWire(const uint8_t* p)
{
    SItemTemplateId id;
    SRecordValues v;
    if (!p || SDecodeRecordEntry(kWireTemplate, p, 7, v) < 0)
        return id;
    const ItWireTemplate r = SRecordAs<ItWireTemplate>(v);
    id.m_Genre = static_cast<int32_t>(r.genre);
    id.m_Detail = static_cast<int32_t>(r.detail);
    id.m_Particular = static_cast<int32_t>(r.particular);
    id.m_Level = static_cast<int32_t>(r.level);
    return id;
}

SItem::SItem() : m_PackIter(m_PackItems.end()) {}

// --- life cycle ---

int32_t SItem::Init(int32_t poolIndex, uint32_t itemId, const SItemTemplateId& id, int32_t count)
{
    m_TemplateRow = SGetItemTemplateQueryer(id);
    if (!m_TemplateRow.IsValid() || m_TemplateRow.m_Row >= m_TemplateRow.m_Table->GetRowNum()) {
        m_TemplateRow = SItemTemplateRow();
        return 0;
    }
    m_PoolIndex = poolIndex;
    m_ItemId = itemId;
    m_TemplateId = id;
    m_Color = 0;
    m_Value = -1;
    std::fill(std::begin(m_Attr), std::end(m_Attr), 0);
    std::fill(std::begin(m_InlayArrangeStatus), std::end(m_InlayArrangeStatus), 0);
    std::memset(m_PackText, 0, sizeof m_PackText);
    m_Slots.Clear();
    if (id.m_Genre == ITEM_GENRE_EQUIP && id.m_Detail >= 3 && id.m_Detail <= 8)
        m_Slots.AddSlot();
    m_PackItems.clear();
    m_PackIter = m_PackItems.end();
    m_Enabled = 0;
    m_SortWeight = 0;
    m_ForgeLevel = 0;
    m_ForgeVal = 0;
    m_MallGoods = 0;
    m_UserPrice = 0;
    m_ExtraFlags = 0;
    m_UIParam = -1;
    LoadFromTemplate(count);
    return 1;
}

void SItem::LoadFromTemplate(int32_t count)
{
    const int32_t particular = ColInt(ITEMT_PARTICULAR);
    const int32_t level = ColInt(ITEMT_LEVEL);
    if (m_TemplateId.m_Particular != particular)
        m_TemplateId.m_Particular = particular;
    if (m_TemplateId.m_Level != level)
        m_TemplateId.m_Level = level;
    m_Attr[ITEM_ATTR_MAX_DUR] = m_Attr[ITEM_ATTR_CUR_DUR] = ColInt(ITEMT_DURABILITY);
    m_Attr[ITEM_ATTR_10] = -1;
    const int32_t maxStack = GetMaxStackCount();
    m_Attr[ITEM_ATTR_COUNT] = maxStack < 1 ? 1 : std::min(count, maxStack);
    m_Attr[ITEM_ATTR_LVREQ] = ColInt(ITEMT_LVREQ);
    m_Attr[ITEM_ATTR_BASE_ID] = ColInt(ITEMT_BASEATTR_ID);
    m_Attr[ITEM_ATTR_BASE_VAL] = ColInt(ITEMT_BASEATTR_VAL);
    const int32_t color = ColInt(ITEMT_COLOR);
    m_Color = color == 6 ? 0 : color;
    m_Attr[ITEM_ATTR_USES] = std::max(1, ColInt(ITEMT_USE_TIMES));
    const int32_t lifetime = ColInt(ITEMT_OVERDATE_TIME);
    if (lifetime > 0)
        m_Attr[ITEM_ATTR_EXPIRY] = static_cast<int32_t>(SUnixTimeStamp() + static_cast<uint32_t>(lifetime));
    ParsePackItems(ColStr(ITEMT_PACK_ITEM));
    m_SortWeight = ColInt(ITEMT_SORT_WEIGHT);
}

void SItem::Release()
{
    m_Slots.Clear();
    m_PoolIndex = -1;
    m_ItemId = 0;
}

// --- server data ---

namespace {

// An item's record (80 bytes), then the trailing bytes whose length its last field gives: a
// negative length, or one past the record, refuses it whole, so a caller's walk never moves
// backwards or beyond its message.
using namespace SRecordFields;
constexpr SRecordField kItemRecordFields[] = {
    Skip(2),          U8("genre"),     U16("detail"),  U16("particular"), U16("level"),   U8("colour"),
    U32("expiry"),    Skip(33),        I32("durability"), I32("max durability"), U16("count"), U8("bind"),
    U32("flags"),     I32("uses"),     I32("server b"), I32("server a"),   U16("forge"),   I32("trailing"),
    Block("tail", 17)};
constexpr SRecordLayout kItemRecord = SRecordLayoutOf(0, kItemRecordFields);
struct ItRecord {
    static constexpr const auto& kFields = kItemRecordFields;
    SRecordSkip head;
    uint32_t genre, detail, particular, level, colour, expiry;
    SRecordSkip middle;
    int32_t durability, maxDurability;
    uint32_t count, bind, flags;
    int32_t uses, serverB, serverA;
    uint32_t forge;
    int32_t trailing;
    SRecordArea tail;
};
static_assert(2 + 1 + 2 + 2 + 2 + 1 + 4 + 33 + 4 + 4 + 2 + 1 + 4 + 4 + 4 + 4 + 2 + 4 == ITEM_RECORD_SIZE,
              "the item record's fields fill its 80 bytes");

}  // namespace

uint32_t SItem::ReadSyncData(const uint8_t* record, uint32_t length)
{
    SRecordValues v;
    if (!record || SDecodeRecordEntry(kItemRecord, record, length, v) < 0) {
        LogRefused("item record", length);
        return 0;
    }
    const ItRecord r = SRecordAs<ItRecord>(v);
    const uint32_t genre = r.genre, detail = r.detail, color = r.colour, flags = r.flags;
    const int32_t curDur = r.durability, maxDur = r.maxDurability;
    const SRecordArea tail = r.tail;
    const int32_t trailing = static_cast<int32_t>(tail.size);

    m_TemplateId.m_Genre = static_cast<int32_t>(genre);
    m_TemplateId.m_Detail = static_cast<int32_t>(detail);
    m_TemplateId.m_Particular = static_cast<int32_t>(r.particular);
    m_TemplateId.m_Level = static_cast<int32_t>(r.level);
    if (color <= 5)
        m_Color = static_cast<int32_t>(color);
    m_Attr[ITEM_ATTR_EXPIRY] = static_cast<int32_t>(r.expiry);
    if (curDur >= 0 && curDur <= m_Attr[ITEM_ATTR_MAX_DUR])
        m_Attr[ITEM_ATTR_CUR_DUR] = curDur;
    if (maxDur >= 0)
        m_Attr[ITEM_ATTR_MAX_DUR] = maxDur;
    m_Attr[ITEM_ATTR_COUNT] = static_cast<int32_t>(r.count);
    m_Attr[ITEM_ATTR_BIND] = static_cast<int32_t>(r.bind);
    m_Attr[ITEM_ATTR_FLAGS] = static_cast<int32_t>(flags);
    m_Attr[ITEM_ATTR_USES] = r.uses;
    m_Attr[ITEM_ATTR_SVR_B] = r.serverB;
    m_Attr[ITEM_ATTR_SVR_A] = r.serverA;
    m_ForgeLevel = static_cast<uint16_t>(r.forge);

    if ((flags & ITEM_FLAG_PACKED) != 0) {
        // The text need not be terminated inside the record.
        ParsePackItems(tail.Text().c_str());
    } else if (genre == ITEM_GENRE_EQUIP && detail >= 3 && detail <= 8 && trailing > 0) {
        IScriptEnv* env = SGetClientScriptEnv();
        SScriptCallHelper call(env, SScriptFuncPath("G_ItemMgr", "SetTransferData"), true);
        if (call.PushArg(m_PoolIndex) && env->UnpackVals(tail.data, trailing))
            call.Call();
    }
    m_Attr[ITEM_ATTR_LVREQ] = GetLevelRequirementFromTemplate();
    return ITEM_RECORD_SIZE + static_cast<uint32_t>(trailing);
}

uint32_t SItem::ReadSyncMsg(const uint8_t* msg, uint32_t length)
{
    if (!msg || length < ITEM_HEAD_SIZE + ITEM_RECORD_SIZE)
        return 0;
    const uint32_t used = ReadSyncData(msg + ITEM_HEAD_SIZE, length - ITEM_HEAD_SIZE);
    return used ? ITEM_HEAD_SIZE + used : 0;
}

namespace {

// The item's own fields of the bag sync, after the stack count.
using namespace SRecordFields;
constexpr SRecordField kBagItemFields[] = {I32("server a"),   I32("server b"),          U8("flags"),
                                           U32("expiry"),     U8("colour"),             I32("uses"),
                                           I32("level requirement"), I32("base value"), U16("forge"),
                                           CText("packed")};
constexpr SRecordLayout kBagItem = SRecordLayoutOf(0, kBagItemFields);
struct ItBagItem {
    static constexpr const auto& kFields = kBagItemFields;
    int32_t serverA, serverB;
    uint32_t flags, expiry, colour;
    int32_t uses, levelRequirement, baseValue;
    uint32_t forge;
    std::string packed;
};

}  // namespace

bool SItem::ReadBagSyncData(const SRecordValues& v)
{
    const SItemRecords::SBagSync r = SRecordAs<SItemRecords::SBagSync>(v);
    SRecordValues values;
    if (SDecodeRecordEntry(kBagItem, r.item.data, r.item.size, values) < 0)
        return false;
    const ItBagItem f = SRecordAs<ItBagItem>(values);
    const int32_t maxDur = r.maxDurability, curDur = r.durability;
    if (maxDur >= 0)
        m_Attr[ITEM_ATTR_MAX_DUR] = maxDur;
    if (curDur >= 0 && curDur <= m_Attr[ITEM_ATTR_MAX_DUR])
        m_Attr[ITEM_ATTR_CUR_DUR] = curDur;
    m_Attr[ITEM_ATTR_BIND] = static_cast<int32_t>(r.bind);
    m_Attr[ITEM_ATTR_SVR_A] = f.serverA;
    m_Attr[ITEM_ATTR_SVR_B] = f.serverB;
    m_Attr[ITEM_ATTR_FLAGS] = static_cast<int32_t>(f.flags);
    m_Attr[ITEM_ATTR_EXPIRY] = static_cast<int32_t>(f.expiry);
    const uint32_t color = f.colour;
    if (color <= 5)
        m_Color = static_cast<int32_t>(color);
    m_Attr[ITEM_ATTR_USES] = f.uses;
    m_Attr[ITEM_ATTR_LVREQ] = f.levelRequirement;
    m_Attr[ITEM_ATTR_BASE_VAL] = f.baseValue;
    m_ForgeLevel = static_cast<uint16_t>(f.forge);
    ParsePackItems(f.packed.c_str());
    return true;
}

void SItem::SetSyncAttr(int32_t k, int32_t value, int32_t* usesDelta)
{
    if (usesDelta)
        *usesDelta = 0;
    if (k < 0 || k >= ITEM_ATTR_NUM)
        return;
    if (k == ITEM_ATTR_USES && usesDelta)
        *usesDelta = static_cast<int32_t>(static_cast<int64_t>(value) - m_Attr[ITEM_ATTR_USES]);
    m_Attr[k] = value;
}

void SItem::ParsePackItems(const char* text)
{
    if (!text)
        return;
    std::strncpy(m_PackText, text, ITEM_PACK_TEXT_MAX);
    m_PackText[ITEM_PACK_TEXT_MAX] = '\0';
    if (!*text)
        return;
    m_PackItems.clear();
    m_PackIter = m_PackItems.end();
    const char* piece = text;
    for (;;) {
        const char* bar = std::strchr(piece, '|');
        const std::string one = bar ? std::string(piece, static_cast<size_t>(bar - piece)) : std::string(piece);
        int32_t n[6] = {};
        std::sscanf(one.c_str(), "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
        if (n[0] != 0 || n[1] != 0 || n[2] != 0 || n[3] != 0) {
            SItemPackEntry e;
            e.m_Id.m_Genre = n[0];
            e.m_Id.m_Detail = n[1];
            e.m_Id.m_Particular = n[2];
            e.m_Id.m_Level = n[3];
            e.m_Count = n[4];
            e.m_Sixth = n[5];
            m_PackItems.push_back(e);
        }
        if (!bar)
            break;
        piece = bar + 1;
    }
    if (!m_PackItems.empty())
        m_Attr[ITEM_ATTR_FLAGS] |= ITEM_FLAG_PACKED;
}

SItem* SItem::NextPackItemIter()
{
    if (m_PackIter == m_PackItems.end())
        return nullptr;
    const SItemPackEntry entry = *m_PackIter;
    ++m_PackIter;
    SItemMgr* mgr = SGetWorldItemMgr();
    SItem* scratch = mgr ? mgr->GetSecondDescItem(entry.m_Id.m_Genre, entry.m_Id.m_Detail, entry.m_Id.m_Particular,
                                                   entry.m_Id.m_Level)
                         : nullptr;
    if (scratch) {
        const int32_t maxStack = scratch->GetMaxStackCount();
        scratch->m_Attr[ITEM_ATTR_COUNT] = maxStack == -1 ? 1 : std::min(maxStack, entry.m_Count);
    }
    return scratch;
}

// --- wearer ---

namespace {
void ApplyItemAttrs(const SItem& item, SNpcAttrModifier& modifier, int32_t sign)
{
    const int32_t base = item.GetAttr(ITEM_ATTR_BASE_ID);
    if (base >= 1 && base <= APPEND_ATTR_NUM) {
        modifier.Apply(base, sign * item.GetAttr(ITEM_ATTR_BASE_VAL));
        modifier.Apply(base, sign * item.GetForgeVal());
    }
    const SItemSlotArray& slots = item.GetSlots();
    for (int32_t i = 0; i < slots.GetCount(); ++i) {
        const SItemSlot slot = slots.GetSlot(i);
        if (slot.IsEmpty())
            continue;
        const SGemAttr& gem = SGetGemAttr(slot.m_Gem);
        if (gem.nType >= 0 && gem.nType <= 8)
            modifier.Apply(kGemAttrToWearer[gem.nType], sign * gem.nVal);
    }
}
}  // namespace

void SItem::AddAttrTo(SNpcAttrModifier& modifier) const { ApplyItemAttrs(*this, modifier, 1); }
void SItem::SubAttrFrom(SNpcAttrModifier& modifier) const { ApplyItemAttrs(*this, modifier, -1); }

void SItem::Enable(SNpc* npc, int32_t on)
{
    if (m_Enabled == on)
        return;
    m_Enabled = on;
    if (!npc)
        return;
    const int32_t prof = npc->GetProfession();
    npc->ChgFigure(ColInt(ITEMT_FIGURE_PART), on ? GetFigureRes(prof, SProfToSex(prof)) : 1);
}

int32_t SItem::GetFigureRes(int32_t prof, int32_t sex) const
{
    if (prof < 0 || prof > 3 || sex < 0 || sex > 1)
        return 0;
    return ColInt(ITEMT_RES_PROF + 2 * prof + sex);
}

const char* SItem::GetRepresent() const { return ColStr(ITEMT_RP_REPRESENT); }

bool SItem::IsSameKind(const SItem& o) const
{
    return m_TemplateId.m_Genre == o.m_TemplateId.m_Genre && m_TemplateId.m_Detail == o.m_TemplateId.m_Detail &&
           m_TemplateId.m_Particular == o.m_TemplateId.m_Particular;
}

// --- template columns ---

int32_t SItem::ColInt(int32_t col) const
{
    if (!m_TemplateRow.IsValid())
        return 0;
    return m_TemplateRow.m_Table->GetInt(m_TemplateRow.m_Row, col);
}

const char* SItem::ColStr(int32_t col) const
{
    if (!m_TemplateRow.IsValid())
        return "";
    const char* s = m_TemplateRow.m_Table->GetStr(m_TemplateRow.m_Row, col);
    return s ? s : "";
}

int32_t SItem::GetArmorsetID() const { return std::max(0, ColInt(ITEMT_ARMORSET_ID)); }

int32_t SItem::GetMaxStackCount() const
{
    if (GetGenre() == ITEM_GENRE_QUEST && GetLevel() == 1)
        return 0;
    return ColInt(ITEMT_STACK);
}

int32_t SItem::GetMaxBuyCont() const { return std::max(20, GetMaxStackCount()); }

int32_t SItem::GetItemTemplateIntCfg(int32_t col) const
{
    if (col > ITEMT_COLUMN_COUNT - 1)
        return -1;
    return ColInt(col);
}

const char* SItem::GetItemTemplateStrCfg(int32_t col) const
{
    return col >= 0 && col < ITEMT_COLUMN_COUNT ? ColStr(col) : "";
}

int32_t SItem::GetEquipSubType() const
{
    if (GetGenre() != ITEM_GENRE_EQUIP)
        return 0;
    return GetDetailType() >= 3 && GetDetailType() <= 8 ? 1 : 2;
}

int32_t SItem::GetEquipPartType() const
{
    if (GetGenre() != ITEM_GENRE_EQUIP || GetDetailType() < 0 || GetDetailType() > 8)
        return -1;
    return GetDetailType();
}

bool SItem::IsCate(int32_t n) const
{
    for (int32_t i = 0; i < 3; ++i)
        if (ColInt(ITEMT_CATE + i) == n)
            return true;
    return false;
}

bool SItem::IsNpcTarget() const { return std::strcmp(ColStr(ITEMT_TARGET), kNpcTargetText) == 0; }
bool SItem::IsNoTarget() const { return *ColStr(ITEMT_TARGET) == '\0'; }

bool SItem::CanbeUpgrade() const
{
    return GetGenre() == ITEM_GENRE_EQUIP && GetDetailType() >= 3 && GetDetailType() <= 8 &&
           ColInt(ITEMT_ACTIVE_TYPE) == 2;
}

bool SItem::IsShowMaxAppendVal() const
{
    return GetGenre() != ITEM_GENRE_EQUIP || (GetDetailType() >= 3 && GetDetailType() <= 8);
}

int32_t SItem::GetOverDateLeftTime() const { return std::max(0, ColInt(ITEMT_OVERDATE_TIME)); }

// --- instance state ---

void SItem::ChgBind(int32_t i, int32_t v)
{
    if (i >= 0 && i < ITEM_ATTR_NUM)
        m_Attr[i] = v;
}

void SItem::SetColor(int32_t n)
{
    if (n >= 0 && n < 6)
        m_Color = n;
}

bool SItem::IsOverdate() const
{
    const uint32_t expiry = static_cast<uint32_t>(m_Attr[ITEM_ATTR_EXPIRY]);
    return expiry != 0 && expiry < SUnixTimeStamp();
}

std::string SItem::GetOverdateTime() const
{
    const uint32_t expiry = static_cast<uint32_t>(m_Attr[ITEM_ATTR_EXPIRY]);
    if (expiry == 0)
        return "";
    SDateTime t{};
    SToDataTime(expiry, &t);
    return SFormatText(SIdToString(129), t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.WeekDay, t.Month,
                       t.Day);
}

bool SItem::IsEffective() const
{
    if (m_Attr[ITEM_ATTR_MAX_DUR] > 0 && m_Attr[ITEM_ATTR_CUR_DUR] == 0)
        return false;
    return !IsOverdate();
}

bool SItem::CanStackWith(const SItem& o) const
{
    return GetMaxStackCount() > 1 && o.GetMaxStackCount() > 1 && m_TemplateId == o.m_TemplateId &&
           m_Attr[ITEM_ATTR_CUR_DUR] == o.m_Attr[ITEM_ATTR_CUR_DUR] &&
           m_Attr[ITEM_ATTR_MAX_DUR] == o.m_Attr[ITEM_ATTR_MAX_DUR] &&
           m_Attr[ITEM_ATTR_LOCK] == o.m_Attr[ITEM_ATTR_LOCK] && m_Attr[ITEM_ATTR_SVR_C] == o.m_Attr[ITEM_ATTR_SVR_C] &&
           m_Attr[ITEM_ATTR_EXPIRY] == o.m_Attr[ITEM_ATTR_EXPIRY] && m_Slots.GetCount() == 0 &&
           o.m_Slots.GetCount() == 0 && GetSellPrice() == o.GetSellPrice() &&
           std::strcmp(m_PackText, o.m_PackText) == 0;
}

bool SItem::CanDiscard() const
{
    const int32_t d = ColInt(ITEMT_CANDISCARD);
    const bool hasExpiry = m_Attr[ITEM_ATTR_EXPIRY] != 0;
    const bool expired = IsOverdate();
    const int32_t o = CanOverdataDiscard();
    if (d == 0 && !hasExpiry) {
        SShowItemResultMsg(22);
        return false;
    }
    if (d == 0 && !expired && o) {
        SShowItemResultMsg(21);
        return false;
    }
    if (expired && o)
        return true;
    return d != 0;
}

namespace {

SStatus* DescStatusOf(int32_t statusId)
{
    const SClientLogicWorld* world = SGetLogicWorld();
    SStatusMgr* statuses = world ? world->m_pStatusMgr : nullptr;
    return statuses && statusId != 0 ? statuses->GetDescStatus(statusId) : nullptr;
}

}  // namespace

SStatus* SItem::GetDescBaseStatus(int32_t i) const { return DescStatusOf(GetBasicStatusID(i)); }

SStatus* SItem::GetDescInlayArrangeStatus(int32_t i) const { return DescStatusOf(GetInlayArrangeStatusID(i)); }

const char* SItem::GetEquipMarkType() const
{
    for (int32_t mark : {2, 3, 4}) {
        if (IsCate(mark)) {
            const SStringRes* res = SGetStringRes();
            const char* text = res ? res->EquipMarkName(static_cast<uint32_t>(mark)) : nullptr;
            return text ? text : "";
        }
    }
    return "";
}

int32_t SItem::GetInlayArrangeStatusID(int32_t i) const
{
    return i >= 0 && i < ITEM_ARRANGE_STATUS_NUM ? m_InlayArrangeStatus[i] : 0;
}

int32_t SItem::Inlay(int32_t g, int32_t d, int32_t p, int32_t l, int32_t slot)
{
    SItemTemplateId gem;
    gem.m_Genre = g;
    gem.m_Detail = d;
    gem.m_Particular = p;
    gem.m_Level = l;
    return m_Slots.Inlay(slot, gem) ? 1 : 0;
}

void SItem::SetSlotCount(int32_t n)
{
    if (!m_Slots.SetSlotCount(n))
        SClientLog(kLogClient, "SItem: %d gem slots refused (at most %d)", n, static_cast<int>(SItemSlotArray::MAX_SLOTS));
}

std::string SItem::GetInlaidGemStr(int32_t slot) const
{
    const SItemSlot s = m_Slots.GetSlot(slot);
    return s.IsEmpty() ? std::string() : SItemTemplateIdToStr(s.m_Gem);
}

// --- professions and rules ---

int32_t SItem::GetProfMask() const
{
    int32_t n[4] = {};
    std::sscanf(ColStr(ITEMT_REQPRO), "%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3]);
    int32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (n[i] != 0)
            mask |= 1 << i;
    return mask;
}

bool SItem::IsMatchProfRequire(int32_t prof) const
{
    if (prof < 0 || prof > 3)
        return false;
    int32_t n[4] = {};
    std::sscanf(ColStr(ITEMT_REQPRO), "%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3]);
    const int64_t sum = static_cast<int64_t>(n[0]) + n[1] + n[2] + n[3];
    if (sum == 4)
        return true;
    return n[prof] > 0;
}

bool SItem::ProfCheck(const SNpc* player) const { return player && IsMatchProfRequire(player->GetProfession()); }

bool SItem::IsPersuiting(const SNpc* player) const { return ProfCheck(player); }

bool SItem::CheckEquip(const SNpc* player) const
{
    return !IsOverdate() && player && player->IsValid() && ProfCheck(player) &&
           player->GetLevel() >= m_Attr[ITEM_ATTR_LVREQ];
}

int32_t SItem::CheckUse(const SNpc* player, int32_t target) const
{
    if (!player || !player->IsValid())
        return 0;
    if (player->IsBusy() && (ColInt(ITEMT_FLAGS) & 2) == 0)
        return 0;
    if (IsOverdate())
        return 24;
    const int32_t genre = GetGenre();
    bool usable = false;
    if (genre == ITEM_GENRE_QUEST)
        usable = GetLevel() == 0 && ColInt(ITEMT_USETYPE) != 6;
    else
        usable = genre == ITEM_GENRE_MEDICINE || genre == ITEM_GENRE_TARGET || genre == 6;
    if (!usable)
        return 48;
    if (player->GetLevel() < m_Attr[ITEM_ATTR_LVREQ])
        return 49;
    if (!ProfCheck(player))
        return 50;
    if (SLMap* map = SGetLMap(player->GetMapIndex())) {
        SMapTemplateQueryer row(map->GetTemplateID());
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t cate = row.GetInt(MAPT_ITEM_LIMIT_CATE + i);
            if (cate > 0 && IsCate(cate))
                return 17;
        }
    }
    if ((genre != ITEM_GENRE_QUEST && genre != ITEM_GENRE_TARGET) || IsNoTarget())
        return ITEM_RES_USABLE;
    if (IsNpcTarget()) {
        const SNpcSet* set = SNpcSet::Instance();
        const SNpc* npc = set ? set->FindNpcByID(static_cast<uint32_t>(target)) : nullptr;
        return npc && npc->GetMapIndex() == player->GetMapIndex() ? ITEM_RES_USABLE : 0;
    }
    // An item target: a held item in the equipment or the bag matching the target descriptor.
    const SPlayerItemList* list = SGetLocalItemList();
    const SPlayerItem* entry = list ? list->FindEntry(static_cast<uint32_t>(target)) : nullptr;
    const SItem* t = entry ? SGetItem(entry->m_Index) : nullptr;
    if (!t || (entry->m_Place != ITEM_PLACE_EQUIP && entry->m_Place != ITEM_PLACE_BAG))
        return 0;
    SCompoundItemDesc desc;
    for (int32_t& n : desc.m_Num)
        n = -1;
    desc.Parse(ColStr(ITEMT_TARGET));
    if (!SIsCompoundItemDescMatch(desc, entry->m_Index, true))
        return 0;
    const bool equipment = t->GetGenre() == ITEM_GENRE_EQUIP;
    switch (GetParticular()) {
    case 3: {
        const int32_t filled = t->GetSlots().GetInlaidCount();
        if (!equipment || filled < 1)
            return 0;
        return list->GetFreeCells(0) >= filled ? ITEM_RES_USABLE : 2;
    }
    case 2:
        return equipment ? ITEM_RES_USABLE : 0;
    case 1:
        return equipment && t->GetSlots().GetCount() > 0 && t->GetSlots().GetEmptyCount() > 0 ? ITEM_RES_USABLE : 0;
    default:
        return ITEM_RES_USABLE;
    }
}

bool SItem::ChkCanUseItem() const
{
    const SNpc* player = SGetLocalPlayerNpc();
    switch (GetGenre()) {
    case ITEM_GENRE_EQUIP:
        return CheckEquip(player);
    case ITEM_GENRE_MEDICINE:
    case ITEM_GENRE_QUEST:
    case ITEM_GENRE_TARGET:
        return CheckUse(player, 0) == ITEM_RES_USABLE;
    default:
        return false;
    }
}

bool SItem::ChkCanBeEquipBind() const
{
    return m_Attr[ITEM_ATTR_BIND] == 0 && GetGenre() == ITEM_GENRE_EQUIP && IsEquipBind() &&
           CheckEquip(SGetLocalPlayerNpc());
}

bool SItem::CanGreedy() const
{
    const SNpc* player = SGetLocalPlayerNpc();
    return player && ProfCheck(player);
}

void SItem::PlayRelSound() const
{
    const int32_t sound = ColInt(ITEMT_RELSOUND);
    if (sound >= 0 && sound < ITEMCFG_SPECIAL_SOUND_COUNT)
        SPlayItemSound(ITEMCFG_SPECIAL_SOUND + sound);
}

const char* SItem::GetItemParticularDesc() const
{
    SStringRes* res = SGetStringRes();
    if (!res)
        return "";
    const int32_t p = GetParticular();
    if (GetGenre() == ITEM_GENRE_MATERIAL)
        return res->ItemResSring(p == 1 ? 34 : 33);
    if (GetGenre() == ITEM_GENRE_MEDICINE)
        return res->ItemResSring(p == 3 ? 32 : p == 2 ? 31 : p == 1 ? 30 : 29);
    return "";
}

int32_t SItem::GetEquipValue() const
{
    if (!SGetLocalPlayerNpc())
        return 0;
    const auto* cfg = dynamic_cast<SIniConfigHelper*>(SGetNpcCfg());
    const int32_t k = m_Attr[ITEM_ATTR_BASE_ID] / 2;
    if (!cfg || k < 0 || k >= NPCCFG_COMBAT_LIMIT_H - NPCCFG_ATTR_COMBAT_VAL)
        return 0;
    const int32_t divisor = cfg->GetInt(0, NPCCFG_ATTR_COMBAT_VAL + k);
    if (divisor == 0)
        return 0;
    // 64-bit: the sum times 100 can leave 32 bits.
    const int64_t value = (static_cast<int64_t>(m_Attr[ITEM_ATTR_BASE_VAL]) + m_ForgeVal) * 100 / divisor;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// --- model preview ---

namespace {
bool IsVisiblePiece(const SItemTemplateId& id) { return id.m_Genre == ITEM_GENRE_EQUIP && id.m_Detail >= 0 && id.m_Detail <= 2; }
const int32_t kModelSlot = 1;
const int32_t kModelCategory = 8;
}  // namespace

bool SItem::ResetModel(int32_t& prof) const
{
    SNpcSet* set = SNpcSet::Instance();
    const SNpc* player = SGetLocalPlayerNpc();
    prof = player ? player->GetProfession() : 0;
    const int32_t mask = GetProfMask();
    if (mask != 15) {
        for (int32_t p = 0; p <= 2; ++p) {
            if (mask & (1 << p)) {
                prof = p;
                break;
            }
        }
    }
    if (!set)
        return false;
    set->DestroyModelNpcAt(kModelSlot);
    SNpc* model = set->CreateModelNpcAt(kModelSlot, prof * 2 + SProfToSex(prof) + 1);
    if (model && player && prof == player->GetProfession())
        for (int32_t i = 0; i < 4; ++i)
            model->ChgFigure(i, player->GetFigurePart(i));
    return model != nullptr;
}

void SItem::ApplyModelPart(const SItemPackEntry* entry, int32_t prof) const
{
    SNpcSet* set = SNpcSet::Instance();
    SNpc* model = set ? set->GetModelNpc(kModelSlot) : nullptr;
    if (!model || prof < 0 || prof > 2)
        return;
    if (!entry) {
        model->ChgFigure(ColInt(ITEMT_FIGURE_PART), static_cast<uint32_t>(GetFigureRes(prof, SProfToSex(prof))));
        return;
    }
    const SItemTemplateRow row = SGetItemTemplateQueryer(entry->m_Id);
    if (!row.IsValid())
        return;
    const int32_t part = row.m_Table->GetInt(row.m_Row, ITEMT_FIGURE_PART);
    const int32_t res = row.m_Table->GetInt(row.m_Row, ITEMT_RES_PROF + 2 * prof + SProfToSex(prof));
    model->ChgFigure(part, static_cast<uint32_t>(res));
}

void SItem::ReqSetModel(int32_t flag)
{
    SItemMgr* mgr = SGetWorldItemMgr();
    int32_t result = -1;
    if (IsCate(kModelCategory)) {
        if (mgr)
            mgr->ReCreateGlobalItemRp(this);
        result = 1;
    } else if (IsVisiblePiece(m_TemplateId)) {
        int32_t prof = 0;
        ResetModel(prof);
        ApplyModelPart(nullptr, prof);
        result = 0;
    } else {
        int32_t prof = 0;
        bool reset = false;
        for (const SItemPackEntry& e : m_PackItems) {
            const SItemTemplateRow row = SGetItemTemplateQueryer(e.m_Id);
            bool category = false;
            for (int32_t i = 0; row.IsValid() && i < 3; ++i)
                category = category || row.m_Table->GetInt(row.m_Row, ITEMT_CATE + i) == kModelCategory;
            if (category) {
                SItem* scratch = mgr ? mgr->GetSecondDescItem(e.m_Id.m_Genre, e.m_Id.m_Detail, e.m_Id.m_Particular,
                                                              e.m_Id.m_Level)
                                     : nullptr;
                if (mgr)
                    mgr->ReCreateGlobalItemRp(scratch);
                result = 1;
                break;
            }
            if (!IsVisiblePiece(e.m_Id))
                continue;
            if (!reset) {
                ResetModel(prof);
                reset = true;
            }
            ApplyModelPart(&e, prof);
            result = 0;
        }
        if (result < 0)
            return;
    }
    SRaiseItemEvent("OnSetModelSuc", flag == 0 ? 2 : result);
}

// --- descriptors ---

bool SIsCompoundItemDescMatch(const SCompoundItemDesc& desc, int32_t poolIndex, bool withCount)
{
    const SItem* item = SGetItem(poolIndex);
    if (!item)
        return false;
    const int32_t values[SCompoundItemDesc::NUM_COUNT - 1] = {
        item->GetGenre(), item->GetDetailType(), item->GetParticular(), item->GetLevel(),
        item->GetCount(), item->GetItemQuality(), item->GetColor(), item->GetAttr(ITEM_ATTR_BIND)};
    for (int32_t i = 0; i < SCompoundItemDesc::NUM_COUNT - 1; ++i) {
        if (i == 4 && !withCount)
            continue;
        if (desc.m_Num[i] != -1 && desc.m_Num[i] != values[i])
            return false;
    }
    return true;
}
