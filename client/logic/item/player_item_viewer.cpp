// The viewer of other players' items: a small cache of single items kept for a few seconds, and
// the nine equipment slots of the last equipment view with its model character.
#include <cstring>
#include <string>

#include <lua.hpp>

#include "base/output.h"
#include "client/core/c2s_rpc.h"
#include "client/core/client_log.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_records.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "system/time.h"

namespace {

enum : uint32_t {
    // Size of a slot entry (4 + 4 bytes) and also of an item head (1 + 1 + 2 + 2 + 2), so
    // OnEquipView uses it for both length checks.
    VIEW_ENTRY_BYTES = 8,
    VIEW_MODEL_SLOTS = 11,
};

// The current logic world's "item view host"; without one, equipment views are dropped.
IItemViewHost* ViewHost()
{
    const SLogicWorldLinks* links = SGetLogicLinks();
    return links ? links->pItemViewHost : nullptr;
}

void LogViewRecord(const SRecordValues& v, const char* what)
{
    SRefuseRecord("Item view", v.GetCategory(), 0, v.GetLength(), what);
}

// An equipment entry: the slot and its proficiency, then the item's head (a byte and its template)
// and its record, which the item reads.
using namespace SRecordFields;
constexpr SRecordField kEquipSlotFields[] = {U32("slot"), I32("proficiency")};
constexpr SRecordLayout kEquipSlot = SRecordLayoutOf(0, kEquipSlotFields);
constexpr SRecordField kItemHeadFields[] = {Skip(1), U8("genre"), U16("detail"), U16("particular"), U16("level")};
constexpr SRecordLayout kItemHead = SRecordLayoutOf(0, kItemHeadFields);
struct VwEquipSlot {
    static constexpr const auto& kFields = kEquipSlotFields;
    uint32_t slot;
    int32_t proficiency;
};
// Mirrors kItemHeadFields in the same order, with SRecordSkip standing for the skipped byte.
// Change the two together.
struct VwItemHead {
    static constexpr const auto& kFields = kItemHeadFields;
    SRecordSkip skipped;
    uint32_t genre, detail, particular, level;
};

// The template of a record that carries an item's head.
template <class R>
SItemTemplateId TemplateOf(const R& r)
{
    SItemTemplateId id;
    id.m_Genre = static_cast<int32_t>(r.genre);
    id.m_Detail = static_cast<int32_t>(r.detail);
    id.m_Particular = static_cast<int32_t>(r.particular);
    id.m_Level = static_cast<int32_t>(r.level);
    return id;
}

// Model slot of a view kind; -1 when the kind shows nothing.
int32_t ViewModelSlot(int32_t kind, int32_t value)
{
    switch (kind) {
    case 0:
        return 2;
    case 1: {
        // The sum is made in 64 bits so that a value near INT32_MAX can't overflow. Values -3 to 7
        // give slots 0 to 10; a value of 8 gives 11, which is out of range and becomes -1.
        const int64_t slot = static_cast<int64_t>(value) + 3;
        return slot >= 0 && slot < VIEW_MODEL_SLOTS ? static_cast<int32_t>(slot) : -1;
    }
    case 2:
        return 8;
    default:
        return -1;
    }
}

// The bits to ask for per view kind: 63 is the low six bits, 3 the low two, 2 the second alone. An
// unknown kind asks for nothing.
int32_t ViewMask(int32_t kind) { return kind == 0 ? 63 : kind == 1 ? 3 : kind == 2 ? 2 : 0; }

SSCRIPTOBJARG ViewNpcObj(SNpc* npc)
{
    SSCRIPTOBJARG a;
    a.m_pObject = npc;
    a.m_pszType = npc ? "SNpc" : nullptr;
    return a;
}

}  // namespace

SPlayerItemViewer::~SPlayerItemViewer()
{
    // The pool may already be gone when the player pool goes down last.
    if (SGetItemPool()) {
        ClearCache();
        ClearEquip();
    }
}

void SPlayerItemViewer::Init(int32_t owner)
{
    // Items held for an earlier owner are destroyed before the new owner index is set, so nothing
    // carries over between players.
    ClearCache();
    ClearEquip();
    m_Armorset.Reset();
    m_Owner = owner;
}

void SPlayerItemViewer::Reset()
{
    ClearCache();
    ClearEquip();
    m_Armorset.Reset();
    m_Owner = -1;
}

void SPlayerItemViewer::ClearCache()
{
    for (SCacheEntry& e : m_Cache) {
        // The cache owns its pooled items through their indices. The item has to be destroyed
        // before the entry is overwritten, or its index would be lost; -1 means there is none.
        if (e.m_Index >= 0)
            SDestroyPooledItem(e.m_Index);
        e = SCacheEntry();
    }
}

void SPlayerItemViewer::ClearEquip()
{
    for (SEquipSlot& s : m_Equip) {
        if (s.m_Index >= 0)
            SDestroyPooledItem(s.m_Index);
        s = SEquipSlot();
    }
}

void SPlayerItemViewer::TimeTrigger1FPS()
{
    const uint32_t now = SGetMilliSecondes();
    SItemMgr* items = SGetWorldItemMgr();
    for (SCacheEntry& e : m_Cache) {
        // The unsigned difference stays right when the millisecond clock wraps: stored 0xFFFFFF00
        // and now 0x00000100 give 512. An entry aged exactly 5000 ms is kept until a later pass.
        if (e.m_ItemId == 0 || now - e.m_Time <= EXPIRY_MS)
            continue;
        if (e.m_Index >= 0 && items)
            items->DestoryItem(e.m_Index);
        e = SCacheEntry();
    }
}

SItem* SPlayerItemViewer::FindCached(uint32_t itemId) const
{
    // Id 0 marks a free entry, so a search for it would otherwise match an empty slot.
    if (itemId == 0)
        return nullptr;
    for (const SCacheEntry& e : m_Cache)
        if (e.m_ItemId == itemId)
            return SGetItem(e.m_Index);
    return nullptr;
}

// Counts used entries, including ones past their time that the expiry pass has not yet removed.
int32_t SPlayerItemViewer::GetCachedCount() const
{
    int32_t n = 0;
    for (const SCacheEntry& e : m_Cache)
        n += e.m_ItemId != 0 ? 1 : 0;
    return n;
}

void SPlayerItemViewer::ProcessRecord(const SRecordValues& v)
{
    if (v.GetCategory() == 105)
        OnItemView(v);
    else if (v.GetCategory() == 106)
        OnEquipView(v);
}

// Turns a one-item record into a pooled item and caches it. The entry is filled in last, so a
// failure on the way leaves it free.
void SPlayerItemViewer::OnItemView(const SRecordValues& v)
{
    const SItemRecords::SItemView r = SRecordAs<SItemRecords::SItemView>(v);
    const uint32_t itemId = r.item;
    if (itemId == 0) {
        LogViewRecord(v, "item");
        return;
    }
    // An item that is already cached is left alone: its time is not renewed and no event is
    // raised.
    for (const SCacheEntry& e : m_Cache)
        if (e.m_ItemId == itemId)
            return;
    const uint32_t now = SGetMilliSecondes();
    SCacheEntry* entry = nullptr;
    for (SCacheEntry& e : m_Cache) {
        if (e.m_ItemId == 0) {
            entry = &e;
            break;
        }
    }
    SItemMgr* items = SGetWorldItemMgr();
    if (!entry) {
        // The least recently used; on equal ages the later entry goes.
        entry = &m_Cache[0];
        // Ages are compared rather than times, which keeps the order right across a clock wrap.
        // ReqViewItem renews the time on a hit, and that makes this least recently used rather
        // than oldest received.
        for (SCacheEntry& e : m_Cache)
            if (now - e.m_Time >= now - entry->m_Time)
                entry = &e;
        if (entry->m_Index >= 0 && items)
            items->DestoryItem(entry->m_Index);
        *entry = SCacheEntry();
    }
    if (!items)
        return;
    const int32_t index = items->CreateItem(TemplateOf(r), 1, 0);
    SItem* item = SGetItem(index);
    if (!item)
        return;
    const SRecordArea record = r.record;
    // A return of 0 means the item could not read its record. No entry refers to the new item yet,
    // so it must be destroyed here.
    if (item->ReadSyncData(record.data, record.size) == 0) {
        LogViewRecord(v, "record");
        items->DestoryItem(index);
        return;
    }
    entry->m_ItemId = itemId;
    entry->m_Time = now;
    entry->m_Index = index;
    // Raised after the entry is filled, so a handler can already find the item with FindCached.
    SRaiseItemEvent("RcvItemView", SItemScriptObj(item));
}

// The host first takes the character part at the start of the message. Then the old slots are
// cleared, the equipment entries are read one after another, the armor set state is renewed and
// the view is shown.
void SPlayerItemViewer::OnEquipView(const SRecordValues& v)
{
    IItemViewHost* host = ViewHost();
    if (!host)
        return;
    const SRecordArea whole = v.GetSpan();
    const uint32_t used = host->StoreViewInfo(whole.data, whole.size);
    // The host must have used at least one byte and left at least one over; otherwise the record
    // is refused and the previous view stays as it was.
    if (used < 1 || used >= whole.size) {
        LogViewRecord(v, "head");
        return;
    }
    const SItemRecords::SEquipView r = SRecordAs<SItemRecords::SEquipView>(v);
    const SRecordArea extra = r.extra;
    if (extra.size > 0) {
        IScriptEnv* env = SGetClientScriptEnv();
        if (env) {
            SScriptCallHelper call(env, SScriptFuncPath("G_PlayerViewer", "SetViewData"), false);
            if (call.PushArg()) {
                // Passed with its length, so zero bytes inside the data don't cut it short.
                lua_pushlstring(env->GetLuaState(), reinterpret_cast<const char*>(extra.data), extra.size);
                call.Call();
            }
        }
    }
    // Done only once the head is accepted. From here on the slots belong to the new view.
    ClearEquip();
    SItemMgr* items = SGetWorldItemMgr();
    // The entries run to the record's end; a slot out of range or an item that does not read ends
    // the walk.
    SRecordArea rest = r.entries;
    // A pass takes 8 bytes of slot data and then as many bytes as the item used: an item of 40
    // bytes moves the walk on by 48.
    while (rest.size >= VIEW_ENTRY_BYTES && items) {
        SRecordValues slotValues;
        if (SDecodeRecordEntry(kEquipSlot, rest.data, rest.size, slotValues) < 0)
            break;
        const VwEquipSlot slotEntry = SRecordAs<VwEquipSlot>(slotValues);
        const uint32_t slot = slotEntry.slot;
        // The slot is unsigned, so this one comparison keeps the index into m_Equip within bounds.
        if (slot >= EQUIP_SLOTS)
            break;
        m_Equip[slot].m_Proficiency = slotEntry.proficiency;
        rest = rest.From(VIEW_ENTRY_BYTES);
        SRecordValues head;
        // The head is decoded without moving on, because ReadSyncMsg starts at the same byte. It
        // is needed early to know which template the item is created from.
        if (rest.size < VIEW_ENTRY_BYTES || SDecodeRecordEntry(kItemHead, rest.data, rest.size, head) < 0)
            break;
        const int32_t index = items->CreateItem(TemplateOf(SRecordAs<VwItemHead>(head)), 1, 0);
        SItem* item = SGetItem(index);
        if (!item)
            break;
        const uint32_t consumed = item->ReadSyncMsg(rest.data, rest.size);
        // More bytes than remain would carry the walk past the record's end. The new item is in no
        // slot yet, so it is destroyed before leaving.
        if (consumed == 0 || consumed > rest.size) {
            items->DestoryItem(index);
            break;
        }
        // When a slot comes twice the later item wins, and the earlier one is destroyed so it
        // doesn't stay in the pool.
        if (m_Equip[slot].m_Index >= 0)
            items->DestoryItem(m_Equip[slot].m_Index);
        m_Equip[slot].m_Index = index;
        rest = rest.From(consumed);
    }
    int32_t equipment[EQUIP_SLOTS];
    for (int32_t i = 0; i < EQUIP_SLOTS; ++i)
        equipment[i] = m_Equip[i].m_Index;
    IItemListOwner* owner = SGetItemListOwner();
    // The monitor gets the item indices of the nine slots, with -1 for an empty one, and the
    // viewing player's id, or 0 without an owner interface.
    m_Armorset.OnEquipChanged(owner ? owner->GetPlayerId(m_Owner) : 0, equipment);
    // Reached also when the walk stopped early, so the slots read up to then are still shown.
    ShowView(r.name.c_str(), static_cast<int32_t>(r.kind), r.value);
}

// Used both for a view that has just arrived and for one the host still holds fresh. A kind
// without a model slot stops here, before any script is called.
void SPlayerItemViewer::ShowView(const char* name, int32_t kind, int32_t value)
{
    const int32_t slot = ViewModelSlot(kind, value);
    if (slot < 0)
        return;
    IScriptEnv* env = SGetClientScriptEnv();
    for (const SEquipSlot& s : m_Equip) {
        SItem* item = SGetItem(s.m_Index);
        if (!item || !env)
            continue;
        SScriptCallHelper call(env, SScriptFuncPath("G_ItemForge", "GetForgeVal"), false);
        int forge = 0;
        // The forge value is set only when the script call gave a result, and before the view
        // events below, so their handlers see it on the items.
        if (call.PushArg(SItemScriptObj(item)) && call.Call() && call.GetResultByIdx(0, forge))
            item->SetForgeVal(forge);
    }
    IItemViewHost* host = ViewHost();
    SNpc* model = host ? host->ShowViewModel(name, slot) : nullptr;
    if (!model)
        return;
    // Comes before the event of the particular kind, so the model has had its view data loaded by
    // the time that one is raised.
    SRaiseScriptEvent("G_PlayerViewer", "LoadViewData", ViewNpcObj(model));
    if (kind == 0) {
        SRaiseItemEvent("RcvEquipView", ViewNpcObj(model), static_cast<int>(value));
    } else if (kind == 1) {
        SRaiseItemEvent("OnRecvTeamView", ViewNpcObj(model), static_cast<int>(value));
    } else {
        // Kinds without a model slot have already returned, so this branch is kind 2.
        SClientLogicWorld* world = SGetLogicWorld();
        if (world && world->m_pNpcSet)
            world->m_pNpcSet->OnViewModel(model, value);
    }
}

// Tries three sources in turn: the owner's own item list, the cache, then the server.
void SPlayerItemViewer::ReqViewItem(uint32_t ownerId, uint32_t itemId)
{
    IItemListOwner* owner = SGetItemListOwner();
    if (owner && ownerId != 0 && ownerId == owner->GetPlayerId(m_Owner)) {
        SPlayerItemList* list = SGetOwnerItemList(m_Owner);
        if (SItem* own = list ? list->SearchID(itemId) : nullptr)
            SRaiseItemEvent("RcvItemView", SItemScriptObj(own));
        // A request for the owner's own item ends here even when the list doesn't have it; the
        // server is not asked.
        return;
    }
    for (SCacheEntry& e : m_Cache) {
        if (itemId != 0 && e.m_ItemId == itemId) {
            // A hit starts the five seconds again and makes the entry the last choice for
            // eviction.
            e.m_Time = SGetMilliSecondes();
            if (SItem* item = SGetItem(e.m_Index))
                SRaiseItemEvent("RcvItemView", SItemScriptObj(item));
            return;
        }
    }
    SC2SRPCCallerDef call("ViewItem");
    if (call.PushVal(static_cast<unsigned int>(ownerId), static_cast<unsigned int>(itemId)))
        call.DoCall(false, 10000, true);
}

void SPlayerItemViewer::ReqViewEquipByName(const char* name, int32_t kind, int32_t value)
{
    IItemListOwner* owner = SGetItemListOwner();
    if (!owner || !name || owner->GetLocalOwner() < 0)
        return;
    if (kind == 0 && std::strcmp(name, owner->GetPlayerName(owner->GetLocalOwner())) == 0)
        return;
    // A kind that could not be shown is refused before the view list is cleared or a call is sent.
    if (ViewModelSlot(kind, value) < 0)
        return;
    SRaiseScriptEvent("G_CreatureMgr", "ClearViewList", name);
    const uint32_t mask = static_cast<uint32_t>(ViewMask(kind));
    uint32_t wanted = mask;
    IItemViewHost* host = ViewHost();
    // The host may narrow the mask to the parts still missing. For kind 0 it starts as 63: if 0 is
    // left, the view is shown at once without a request, and if 4 is left, only 4 is asked for.
    const bool known = host && host->IsViewFresh(name, &wanted);
    if (known && wanted == 0) {
        ShowView(name, kind, value);
        return;
    }
    SC2SRPCCallerDef call("ViewEquipN");
    // For a player the host does not know, the full mask is sent, whatever the call left in
    // wanted.
    if (call.PushVal(name, static_cast<int>(known ? wanted : mask), static_cast<int>(kind), static_cast<int>(value)))
        call.DoCall(false, 10000, true);
}

void SPlayerItemViewer::ReqViewDefItem(int32_t g, int32_t d, int32_t p, int32_t l)
{
    SItemTemplateId id;
    id.m_Genre = g;
    id.m_Detail = d;
    id.m_Particular = p;
    id.m_Level = l;
    // Lives on the stack and is in neither the pool nor the cache, so the pointer in the event is
    // valid only until this function returns.
    SItem temp;
    if (temp.Init(-1, 0, id, 1))
        SRaiseItemEvent("RcvItemView", SItemScriptObj(&temp));
}

SItem* SPlayerItemViewer::GetEquipByPart(int32_t i) const
{
    return i >= 0 && i < EQUIP_SLOTS ? SGetItem(m_Equip[i].m_Index) : nullptr;
}

int32_t SPlayerItemViewer::GetProficientPercent(int32_t i) const
{
    if (i < 0 || i >= EQUIP_SLOTS)
        return 0;
    SIniConfigHelper* append = SGetItemAppendCfgIni();
    // The product is made in 64 bits and then clamped: 100000 times 30000 is 3000000000, which
    // comes back as INT32_MAX. Without the configuration the factor is 0 and so is the result.
    const int64_t v = static_cast<int64_t>(m_Equip[i].m_Proficiency) *
                      (append ? append->GetInt(ITEMAPPEND_SEC_PREFIX, 0) : 0);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

const SArmorSetState* SPlayerItemViewer::GetArmorsetState(int32_t id) const
{
    return id <= 0 ? nullptr : m_Armorset.FindState(id);
}
