// The item module: the item pool and client ids, description items, the category routing and
// the item services of the scripts.
#include "client/logic/item/item_mgr.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>

#include "base/int_range.h"
#include "base/output.h"
#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/ini_config.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/string_res.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/item_records.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_represent.h"
#include "script/script_call.h"
#include "script/script_env.h"

namespace {

// Owns the pool of live items, which other code refers to by slot index, and offers the item
// services built on it. CreateItem takes a slot, fills the item and then tells the scripts;
// DestoryItem empties the slot and then tells them. Server records are routed by category to the
// local player's item list, viewer or shop. Description items live outside the pool, in two
// members that are refilled on each request. The pool must be created first: until then CreateItem
// returns -1 and SGetItem returns null.
std::unique_ptr<SMtFLArray<SItem>> g_ItemPool;
int32_t g_ItemPoolLimit = 0;
std::atomic<int32_t> g_ClientItemId{ITEM_CLIENT_ID_FIRST};

// Calls G_ItemMgr:Function or G_ItemSet:Function with a pool index.
void CallItemScript(const char* table, const char* function, int32_t poolIndex)
{
    SCallScriptNames(SGetClientScriptEnv(), SScriptFuncPath(table, function), true, nullptr, 0, poolIndex);
}

// The item records after their category byte; the category picks the layout.
using namespace SRecordFields;
using namespace SItemRecords;
// Records the module takes and does nothing with (99, 100, 102, 107, 110): the server sends them,
// so they are taken whole, not refused.
constexpr SRecordField kIgnored[] = {Rest("ignored")};
// ProcessRecord routes by the same category numbers. A category added here without a branch there
// falls through to the player's item list.
constexpr SRecordLayout kItemLayouts[] = {
    SRecordLayoutOf(94, kBagSync), SRecordLayoutOf(95, kSyncAttr),  SRecordLayoutOf(96, kRemoved),
    SRecordLayoutOf(97, kCleared), SRecordLayoutOf(98, kMoved),     SRecordLayoutOf(101, kProficiencies),
    SRecordLayoutOf(99, kIgnored), SRecordLayoutOf(100, kIgnored), SRecordLayoutOf(102, kIgnored),
    SRecordLayoutOf(103, kMoney),  SRecordLayoutOf(104, kBindMoney), SRecordLayoutOf(105, kItemView),
    SRecordLayoutOf(106, kEquipView),  SRecordLayoutOf(107, kIgnored),  SRecordLayoutOf(108, kShopOpen),
    SRecordLayoutOf(109, kSaleChange),  SRecordLayoutOf(110, kIgnored),  SRecordLayoutOf(111, kCoolDown)};
constexpr SRecordSchema kItemSchema = SRecordSchemaOf("Item", false, kItemLayouts);

}  // namespace

// --- pool and ids ---

bool SCreateItemPool(int32_t variant)
{
    // A second call returns false and leaves the existing pool and its items untouched.
    if (g_ItemPool)
        return false;
    const int32_t limit = variant == ITEM_TINY_VARIANT ? ITEM_POOL_TINY_ELEMENTS : ITEM_POOL_ELEMENTS;
    auto pool = std::make_unique<SMtFLArray<SItem>>();
    if (!pool->Init(limit))
        return false;
    // The pool is published only after Init succeeded, so a failed attempt leaves no pool behind
    // and creation can be tried again.
    g_ItemPool = std::move(pool);
    g_ItemPoolLimit = limit;
    return true;
}

SMtFLArray<SItem>* SGetItemPool() { return g_ItemPool.get(); }
int32_t SGetItemPoolLimit() { return g_ItemPool ? g_ItemPoolLimit : 0; }

void SDestroyItemPool()
{
    if (!g_ItemPool)
        return;
    // Walks every slot, skipping those that hold nothing. Unlike DestoryItem, this makes no script
    // call for the items it drops.
    for (int32_t i = 0; i < g_ItemPool->GetCount(); ++i)
        if (g_ItemPool->Get(i))
            g_ItemPool->Release(i);
    g_ItemPool.reset();
    g_ItemPoolLimit = 0;
}

SItem* SGetItem(int32_t poolIndex)
{
    // The bound is the pool's slot count, not the item limit, because the pages may hold slots
    // beyond the limit. A slot whose item is not live also reads as null.
    if (!g_ItemPool || poolIndex < 0 || poolIndex >= g_ItemPool->GetCount())
        return nullptr;
    SItem* item = g_ItemPool->Get(poolIndex);
    return item && item->IsLive() ? item : nullptr;
}

namespace {

// Returns false for an empty or invalid slot, so destroying the same index twice does nothing the
// second time. The item releases its own state first, while it still holds its slot.
bool ReleasePooledItem(int32_t poolIndex)
{
    SItem* item = SGetItem(poolIndex);
    if (!item)
        return false;
    item->Release();
    g_ItemPool->Release(poolIndex);
    return true;
}

}  // namespace

void SDestroyPooledItem(int32_t poolIndex)
{
    if (SItemMgr* mgr = SGetWorldItemMgr())
        mgr->DestoryItem(poolIndex);
    else
        ReleasePooledItem(poolIndex);
}

int32_t SGenClientItemId()
{
    int32_t id = g_ClientItemId.load(std::memory_order_relaxed);
    int32_t next;
    do {
        // From -1000 the stored successor is -999; from -1 it wraps to INT32_MIN. Zero is
        // therefore never handed out, which CreateItem depends on because it reads an id of 0 as a
        // request for a new one. When another thread wins the exchange, id is reloaded and the
        // successor computed again.
        next = id >= -1 ? INT32_MIN : id + 1;
    } while (!g_ClientItemId.compare_exchange_weak(id, next, std::memory_order_relaxed));
    return id;
}

// Zero or a positive start would leave the client's negative range, so it falls back to the first
// id.
void SSetClientItemIdCounter(int32_t next) { g_ClientItemId.store(next < 0 ? next : ITEM_CLIENT_ID_FIRST); }

bool SStrToRwdItemDesc(const char* text, int32_t desc[5])
{
    for (int i = 0; i < 5; ++i)
        desc[i] = 0;
    if (!text)
        return false;
    // Fields that are not read keep the zeros set above, and desc[4] is never filled from the
    // text. "5,2,7" gives 5,1,7,0,0 and true; "5,2,7,1" gives 5,1,7,1,0 and false, though the
    // numbers are stored.
    const int read = std::sscanf(text, "%d,%d,%d,%d", &desc[0], &desc[1], &desc[2], &desc[3]);
    if (desc[1] >= 1)
        --desc[1];
    return read == 3;
}

void SShowItemResultMsg(int32_t code)
{
    SStringRes* res = SGetStringRes();
    const uint32_t id = res ? res->ItemResStringId(static_cast<uint32_t>(code)) : 0;
    SSysMessageId(id, code, 5, 0);
}

SItemMgr* SGetWorldItemMgr()
{
    SClientLogicWorld* world = SGetLogicWorld();
    return world ? world->m_pItemMgr : nullptr;
}

// --- module ---

SItemMgr::SItemMgr() = default;
SItemMgr::~SItemMgr() = default;

bool SItemMgr::Init()
{
    IScriptEnv* env = SGetClientScriptEnv();
    // A world without scripts (tools, tests) runs without the item scripts.
    if (!env)
        return true;
    // The steps stop at the first failure, which Init then reports. The object is bound to
    // G_ItemMgr before the preload script runs, so that script can already use it.
    return env->PushObject(SSCRIPTOBJARG{this, "SItemMgr"}) && env->SetByPath("G_ItemMgr") &&
           env->DoFile("./scripts/item/znv_preload_c.lua");
}

uint32_t SItemMgr::GetMemUsed(std::ostringstream& out)
{
    const uint64_t bytes = sizeof(*this) + (g_ItemPool ? g_ItemPool->GetMemUsed() : 0);
    out << "SItemMgr:" << bytes << "\n";
    return static_cast<uint32_t>(bytes);
}

const SRecordSchema* SItemMgr::GetRecordSchema() const { return &kItemSchema; }
const SRecordSchema& SGetItemRecordSchema() { return kItemSchema; }

void SItemMgr::ProcessRecord(const SRecordValues& v)
{
    // Every category belongs to the local player's item list, item viewer or NPC shop; without
    // the local player the record is dropped.
    SPlayerItemList* list = SGetLocalItemList();
    IItemListOwner* owner = SGetItemListOwner();
    if (!list || !owner)
        return;
    const uint8_t c = v.GetCategory();
    // These must leave here, or the final branch would hand them to the item list.
    if (c == 99 || c == 100 || c == 102 || c == 107 || c == 110)
        return;
    if (c == 105 || c == 106) {
        // A missing viewer, like a missing shop below, drops the record silently.
        if (SPlayerItemViewer* viewer = owner->GetItemViewer(list->GetOwner()))
            viewer->ProcessRecord(v);
    } else if (c == 108 || c == 109) {
        if (SPlayerBuySell* shop = owner->GetBuySell(list->GetOwner()))
            shop->ProcessRecord(v);
    } else {
        list->ProcessRecord(v);
    }
}

int32_t SItemMgr::CreateItem(const SItemTemplateId& id, int32_t count, uint32_t itemId, int32_t /*flag*/)
{
    if (count < 1 || !g_ItemPool)
        return -1;
    // The limit is checked separately because the pool could still supply a slot beyond it. The
    // message is logged once per full spell; DestoryItem arms it again when it frees a slot.
    if (g_ItemPool->GetUsedCount() >= g_ItemPoolLimit) {
        if (!m_PoolFullLogged) {
            SClientLog(kLogClient, "SItemMgr: the item pool is full (%d items)", static_cast<int>(g_ItemPoolLimit));
            m_PoolFullLogged = true;
        }
        return -1;
    }
    const int32_t index = g_ItemPool->Require();
    if (index < 0)
        return -1;
    SItem* item = g_ItemPool->Get(index);
    if (itemId == 0)
        itemId = static_cast<uint32_t>(SGenClientItemId());
    // A failed Init gives the slot back, so it is not lost, and the scripts hear only of items
    // that were fully set up.
    if (!item->Init(index, itemId, id, count)) {
        g_ItemPool->Release(index);
        return -1;
    }
    CallItemScript("G_ItemMgr", "CreateClientItem", index);
    return index;
}

void SItemMgr::DestoryItem(int32_t poolIndex)
{
    if (!ReleasePooledItem(poolIndex))
        return;
    m_PoolFullLogged = false;
    // The slot is already back in the pool when the script runs, so the index tells it which slot
    // was emptied.
    CallItemScript("G_ItemSet", "DestoryClientItem", poolIndex);
}

// --- description items ---

SItem* SItemMgr::FillDesc(SItem& item, const SItemTemplateId& id)
{
    // Index -1 and id 0 mark an item that has no pool slot; it must not be passed to the pool's
    // destroy functions.
    if (!item.Init(-1, 0, id, 1))
        return nullptr;
    item.ChgBind(ITEM_ATTR_BIND, 0);
    return &item;
}

// The result points to the shared m_DescItem. The next call of this method, GetDescItemById,
// GetDescItemByItemIdStr, GetDisplyItem or GetReviveDescItem overwrites it, so callers must not
// keep the pointer.
SItem* SItemMgr::GetDescItem(int32_t genre, int32_t detail, int32_t particular, int32_t level)
{
    const SItemTemplateId id{genre, detail, particular, level};
    return FillDesc(m_DescItem, id);
}

SItem* SItemMgr::GetDescItemById(const SItemTemplateId& id) { return FillDesc(m_DescItem, id); }

SItem* SItemMgr::GetDescItemByItemIdStr(const char* text)
{
    if (!text || !*text)
        return nullptr;
    SItemTemplateId id;
    SStrToItemTemplateId(text, id);
    return FillDesc(m_DescItem, id);
}

SItem* SItemMgr::GetDisplyItem(int32_t genre, int32_t detail, int32_t particular, int32_t level)
{
    return GetDescItem(genre, detail, particular, level);
}

// Uses separate storage, so its result can be held alongside one from GetDescItem, for example to
// show two items together.
SItem* SItemMgr::GetSecondDescItem(int32_t genre, int32_t detail, int32_t particular, int32_t level)
{
    const SItemTemplateId id{genre, detail, particular, level};
    return FillDesc(m_SecondDescItem, id);
}

SItem* SItemMgr::GetReviveDescItem()
{
    // The player settings are read by key name: their key order belongs to the player module.
    static const char* const kKeys[4] = {"player_death_item_general", "player_death_item_detail",
                                         "player_death_item_particular", "player_death_item_level"};
    const SIniConfigCreator* creator = SGetCreatorAsIni("PlayerCfg");
    // The cast yields null when the player settings are absent or not ini-based, and the method
    // then returns null.
    const auto* cfg = dynamic_cast<SIniConfigHelper*>(SGetPlayerCfg());
    if (!creator || !cfg)
        return nullptr;
    // A key that is not found leaves its number at 0, and the lookup still goes ahead with it.
    int32_t v[4] = {};
    const auto& sections = creator->GetSections();
    for (size_t s = 0; s < sections.size(); ++s) {
        if (sections[s].m_Name != "PlayerCommonVar")
            continue;
        for (size_t k = 0; k < sections[s].m_Keys.size(); ++k)
            for (int i = 0; i < 4; ++i)
                if (sections[s].m_Keys[k].m_Name == kKeys[i])
                    v[i] = cfg->GetInt(static_cast<int32_t>(s), static_cast<int32_t>(k));
        break;
    }
    return GetDescItem(v[0], v[1], v[2], v[3]);
}

// --- lookups ---

int32_t SItemMgr::GetItemDlgId(int32_t genre, int32_t detail, int32_t particular, int32_t level) const
{
    const SItemTemplateId id{genre, detail, particular, level};
    const SItemTemplateRow row = SGetItemTemplateQueryer(id);
    return row.IsValid() ? row.m_Table->GetInt(row.m_Row, ITEMT_DLG_ID) : 0;
}

const SGemAttr* SItemMgr::GetGemAttr(const SItem* item) const
{
    // A null item is looked up under a default template id, so the returned pointer is never null.
    return &SGetGemAttr(item ? item->GetTemplateId() : SItemTemplateId());
}

const char* SItemMgr::GetGemTipImage(const SItem* item) const
{
    return SGetGemTipImage(item ? item->GetTemplateId() : SItemTemplateId());
}

STabConfigQueryer* SItemMgr::GetDescArmorset(int32_t armorsetId)
{
    SArmorsetCfgs* table = SGetArmorsetTable();
    // The shared row is cleared before the lookup, so a pointer returned earlier is affected by
    // every later call, even one that fails.
    m_ArmorsetRow = STabConfigQueryer();
    if (!table || !table->GetQueryer(SOneBasedIndex(armorsetId), m_ArmorsetRow))
        return nullptr;
    return &m_ArmorsetRow;
}

const char* SItemMgr::GetItemPartDesc(int32_t part) const
{
    if (part < 0 || part >= ITEM_EQUIP_PARTS)
        return nullptr;
    SStringRes* res = SGetStringRes();
    // An empty string means the string resources are not loaded, while null means the part number
    // is out of range.
    return res ? res->ItemPartName(static_cast<uint32_t>(part)) : "";
}

int32_t SItemMgr::GetAppendAttrId(int32_t setId, int32_t k) const
{
    const STabConfigHelper* t = SGetItemAppendAttrTable();
    // The k-th id sits k columns after the first. setId counts from 1, whereas ChangeAppendAttr
    // takes a row from 0, so setId 1 and row 0 name the same set.
    return t && k >= 0 && k < APPENDATTR_PAIRS ? t->GetInt(SOneBasedIndex(setId), APPENDATTR_ATTR_ID + k) : -1;
}

int32_t SItemMgr::GetAppendAttrVal(int32_t setId, int32_t k) const
{
    const STabConfigHelper* t = SGetItemAppendAttrTable();
    return t && k >= 0 && k < APPENDATTR_PAIRS ? t->GetInt(SOneBasedIndex(setId), APPENDATTR_ATTR_VAL + k) : -1;
}

const char* SItemMgr::GetAppendAttrName(int32_t setId, int32_t k) const
{
    return GetBaseAttrName(GetAppendAttrId(setId, k));
}

const char* SItemMgr::GetBaseAttrName(int32_t attrId) const
{
    const STabConfigHelper* t = SGetItemAttrTypeTable();
    const char* name = t ? t->GetStr(SOneBasedIndex(attrId), ATTRTYPE_NAME) : nullptr;
    return name ? name : "";
}

void SItemMgr::ChangeAppendAttr(SNpc* npc, int32_t row, int32_t sign)
{
    const STabConfigHelper* t = SGetItemAppendAttrTable();
    if (!npc || !t || row < 0 || row >= t->GetRowNum())
        return;
    SNpcAttrModifier modifier;
    modifier.Bind(npc->GetIndex());
    for (int32_t k = 0; k < APPENDATTR_PAIRS; ++k) {
        const int32_t attr = t->GetInt(row, APPENDATTR_ATTR_ID + k);
        const int32_t value = t->GetInt(row, APPENDATTR_ATTR_VAL + k);
        // Pairs that fail these tests are skipped for both signs, so removal mirrors application:
        // a value of 20 is passed as 20 when applied and as -20 when removed. The caller must use
        // the same row both times.
        if (value >= 1 && attr >= 1 && attr <= 31)
            modifier.Apply(attr, sign * value);
    }
}

// --- global item model ---

void SItemMgr::ReCreateGlobalItemRp(const SItem* item)
{
    // The old model goes first, so a null item or one without a model resource leaves nothing
    // shown.
    m_GlobalItemRp.Destroy();
    if (!item)
        return;
    const char* res = item->GetRepresent();
    if (!res || !*res)
        return;
    if (m_GlobalItemRp.GetNode() < 0 && !m_GlobalItemRp.Create(0, nullptr, 0))
        return;
    m_GlobalItemRp.SetAnimationRes(0, res);
    m_GlobalItemRp.SetVisible(0, 0);
    const char* action = SGetNpcAniName(0);
    m_GlobalItemRp.PlayAction(action ? action : "", 1, -1, 1.0f, 2, 0, 1, 0, 0);
}

// --- comparison ---

void SItemMgr::PreCompare(const SItem* a, const SItem* b)
{
    // A null item leaves the results as they were. The array starts at zero and only zeros are
    // written below, so GetComparedResultAttr returns 0 for every index.
    if (!a || !b)
        return;
    // No basic attribute differs between items in this client.
    for (int32_t& r : m_Compared)
        r = 0;
}
