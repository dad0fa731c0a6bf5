// The player's item list: life cycle, the item messages, adding and removing items, money, the
// restore list and the queries of the scripts.
#include "client/logic/item/player_item_list.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "client/core/client_cfg_data.h"
#include "client/core/client_graphic.h"
#include "client/core/client_log.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "client/core/record_schema.h"
#include "client/core/string_res.h"
#include "client/logic/item/item_cfg.h"
#include "client/core/user_func_mgr.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_records.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player/player_cfg.h"

namespace {

// Cell counts of places 1..12.
constexpr int32_t kBoxCells[ITEM_BOX_COUNT] = {120, 12, 5, 5, 6, 8, 60, 60, 10, 64, 30, 48};


// A missing table and a negative entry both count as not configured. Callers that pass -1 as the
// fallback can therefore tell an unset key from a real value.
int32_t PlayerCfg(int32_t key, int32_t fallback)
{
    const SPlayerCfg* cfg = SGetPlayerCfgIni();
    const int32_t v = cfg ? cfg->GetCommon(key) : -1;
    return v < 0 ? fallback : v;
}

}  // namespace

IItemListOwner* SGetItemListOwner()
{
    const SLogicWorldLinks* links = SGetLogicLinks();
    return links ? links->pItemListOwner : nullptr;
}
// Resolves the list on each call rather than keeping a pointer. A negative owner gives null
// without asking the owner object.
SPlayerItemList* SGetOwnerItemList(int32_t owner)
{
    IItemListOwner* o = SGetItemListOwner();
    return o && owner >= 0 ? o->GetItemList(owner) : nullptr;
}
// Goes through SGetOwnerItemList, so a negative local owner also ends in null.
SPlayerItemList* SGetLocalItemList()
{
    IItemListOwner* o = SGetItemListOwner();
    return o ? SGetOwnerItemList(o->GetLocalOwner()) : nullptr;
}

// Each box is created as a single row, which is why much of the code below addresses a cell by its
// column and uses row 0.
SPlayerItemList::SPlayerItemList()
{
    for (int32_t b = 0; b < ITEM_BOX_COUNT; ++b) {
        m_Boxes[b].Create(kBoxCells[b], 1);
        m_Boxes[b].Reset(-1);
    }
    // The iterator must hold a valid value from the start, because RemoveItem compares it with the
    // entry it erases even when BeginIter was never called.
    m_Iter = m_Items.end();
}

SPlayerItemList::~SPlayerItemList() = default;

// --- life cycle ---

void SPlayerItemList::InitItemList(int32_t owner)
{
    // Held items are not touched here, so a list that still has entries must go through
    // ClearItemList before it is given to another owner.
    m_Owner = owner;
    for (SEquipSlot& s : m_Equip)
        s = SEquipSlot{};
    // All boxes get the same reset first; the four boxes with a start size of their own are then
    // reset again below.
    for (int32_t b = 0; b < ITEM_BOX_COUNT; ++b)
        m_Boxes[b].Reset(-1);
    // The configured size is capped by the cells that exist: with 120 cells, a setting of 200
    // gives 120, a setting of 60 gives 60, and an unset key gives all 120.
    m_Boxes[0].Reset(std::min(PlayerCfg(PLAYERCFG_BOX_INITSIZE, kBoxCells[0]), kBoxCells[0]));
    m_Boxes[1].Reset(std::min(PlayerCfg(PLAYERCFG_STORE_INITSIZE, kBoxCells[1]), kBoxCells[1]));
    m_Boxes[9].Reset(ITEM_GEM_ROOM_START);
    m_Boxes[11].Reset(0);
    // 127 sets the seven low bits, which are the bits IsUILocked tests: 1, 2, 12 (two bits), 16,
    // 32 and 64.
    m_LockMask = 127;
    m_ProtectFlags = 0;
    m_UseCounter = 0;
    SItemScriptMethod("InitItemList");
    m_Armorset.Reset();
}

// Empties the list in one sweep instead of calling RemoveItem for each entry, so the per-item
// removal events of RemoveItem are not raised. The pool indexes are gathered first, because after
// the maps and boxes are cleared nothing here would name the items any more.
void SPlayerItemList::ClearItemList()
{
    // Positions go first, so no item is destroyed while a cell or slot still names it.
    std::vector<int32_t> indexes;
    for (auto& e : m_Items)
        indexes.push_back(e.second.m_Index);
    // The try-on copies sit in their cells without an index entry.
    const SItemGrid& tryOn = m_Boxes[ITEM_PLACE_TRYON - 1];
    // The search keeps an index from being listed twice, so each one is passed to DestroyItem
    // once.
    for (int32_t i = 0; i < tryOn.GetCellCount(); ++i)
        if (SGetItem(tryOn.GetCell(i)) && std::find(indexes.begin(), indexes.end(), tryOn.GetCell(i)) == indexes.end())
            indexes.push_back(tryOn.GetCell(i));
    for (SEquipSlot& s : m_Equip)
        s.m_Index = -1;
    for (SItemGrid& box : m_Boxes)
        box.Clear();
    m_Items.clear();
    // Clearing the map invalidates its iterators, so the walk position has to be set again.
    m_Iter = m_Items.end();
    m_Upgradable.clear();
    m_Restore.clear();
    for (int32_t index : indexes) {
        // The item is detached from its owner before it goes back to the pool, as RemoveItem also
        // does before its callers destroy the item.
        if (SItem* item = SGetItem(index))
            item->SetOwnerIndex(-1);
        DestroyItem(index);
    }
    m_Armorset.Reset();
    m_Owner = -1;
}

// --- helpers ---

SNpc* SPlayerItemList::OwnerNpc() const
{
    // Null when there is no owner object, the owner is not live, or the owner has no NPC. AddItem,
    // RemoveItem and SetSlot treat a missing NPC as a normal case.
    IItemListOwner* o = SGetItemListOwner();
    return o && OwnerLive() ? o->GetNpc(m_Owner) : nullptr;
}

void SPlayerItemList::OnBagChged() const
{
    IItemListOwner* o = SGetItemListOwner();
    if (o && OwnerLive())
        o->OnBagChged(m_Owner);
}

void SPlayerItemList::DestroyItem(int32_t index) const { SDestroyPooledItem(index); }

// An equipment slot number is also the detail type it accepts, so an item of detail type 3 passes
// only for slot 3, and only if CheckEquip agrees for the owner's NPC.
bool SPlayerItemList::EquipTest(const SItem& item, int32_t slot) const
{
    return item.GetGenre() == ITEM_GENRE_EQUIP && item.GetDetailType() == slot && item.CheckEquip(OwnerNpc());
}

// Tells how many cells a bag item adds; only a quest-genre item of level 1 counts as a bag. Kind 4
// is asked for the backpack, kind 5 for the store. With quality 12, a user value of 1 gives 0 for
// kind 4 and 12 for kind 5; a user value of 0 gives 12 and 0.
int32_t SPlayerItemList::BagSize(const SItem* item, int32_t kind)
{
    if (!item || item->GetGenre() != ITEM_GENRE_QUEST || item->GetLevel() != 1)
        return 0;
    const int32_t quality = item->ColInt(ITEMT_QUALITY);
    const int32_t user = item->ColInt(ITEMT_USER_DEFINED_VAL);
    switch (kind) {
    case 4:
        return user == 1 ? 0 : quality;
    case 5:
        return user != 0 ? quality : 0;
    default:
        return quality;
    }
}

// Changes a slot together with the effect its item has on the NPC; -1 empties the slot. Without an
// NPC it returns before writing anything, so AddItem and RemoveItem write the slot themselves in
// that case.
void SPlayerItemList::SetSlot(int32_t s, int32_t index)
{
    if (s < 0 || s >= ITEM_EQUIP_PARTS)
        return;
    SNpc* npc = OwnerNpc();
    if (!npc)
        return;
    SItem* old = SGetItem(m_Equip[s].m_Index);
    // The old item is switched off while the slot still names it. If the index were overwritten
    // first, its effect would stay on the NPC.
    if (old && old->IsEnabled())
        old->Enable(npc, 0);
    m_Equip[s].m_Index = index;
    SItem* now = SGetItem(index);
    // An item that is not effective still occupies the slot but is not enabled.
    if (now && now->IsEffective())
        now->Enable(npc, 1);
}

// The caller reads IsBagFull before its change and passes it in, so the event is raised only when
// the state flips, not on each add or remove.
void SPlayerItemList::CheckBagState(bool wasFull) const
{
    if (IsBagFull() != wasFull)
        SRaiseItemEvent("OnBagStateChged", IsBagFull() ? 1 : 0);
}

// Growing a bag can end a full state, so the state is announced here without comparing it with the
// earlier one.
void SPlayerItemList::RaiseBagSized(int32_t place) const
{
    SRaiseItemEvent("OnBagSized", place);
    SRaiseItemEvent("OnBagStateChged", IsBagFull() ? 1 : 0);
}

// Tells the scripts that a cell or slot changed. The buy-back list is rebuilt before the event, so
// a handler that reads it finds the new content.
void SPlayerItemList::NotifyBoxChged(int32_t place, int32_t col, const SItem* item)
{
    if (place == ITEM_PLACE_BUYBACK)
        RebuildBuyBack();
    if (item && (place == ITEM_PLACE_EQUIP || place == ITEM_PLACE_BAG)) {
        // The event carries the zero-based position in m_Upgradable, not the item id, so the order
        // of that vector matters to the scripts.
        for (size_t i = 0; i < m_Upgradable.size(); ++i)
            if (m_Upgradable[i] == item->GetItemId())
                SRaiseItemEvent("OnUpgradableUpdate", static_cast<int>(i));
    }
    SRaiseItemEvent("ItemBoxChged", place, col, SItemScriptObj(item));
}

// Adds an id at most once; unknown ids and items that cannot be upgraded are ignored. AddItem
// calls it after the map entry exists, because SearchID depends on that entry.
void SPlayerItemList::OfferUpgradable(uint32_t id)
{
    const SItem* item = SearchID(id);
    if (!item || !item->CanbeUpgrade())
        return;
    for (uint32_t u : m_Upgradable)
        if (u == id)
            return;
    m_Upgradable.push_back(id);
    SRaiseItemEvent("OnUpgradableAdd");
}

void SPlayerItemList::LeaveUpgradable(uint32_t id)
{
    for (auto it = m_Upgradable.begin(); it != m_Upgradable.end(); ++it) {
        if (*it == id) {
            m_Upgradable.erase(it);
            SRaiseItemEvent("OnUpgradableRmv");
            // Erasing invalidates the iterator, so the loop has to end here; OfferUpgradable keeps
            // ids unique, so there is no second match to look for.
            return;
        }
    }
}

// Hands over the whole slot array, so it must run after the slot has its new content, as it does
// in AddItem and RemoveItem.
void SPlayerItemList::TellArmorset() { m_Armorset.OnEquipChanged(static_cast<uint32_t>(m_Owner), m_Equip); }

// --- add and remove ---

bool SPlayerItemList::AddItem(int32_t index, int32_t place, int32_t col, int32_t row, int32_t notify, bool* merged)
{
    // Set before the early returns, so the caller never reads a stale value after a refusal.
    if (merged)
        *merged = false;
    SItem* item = SGetItem(index);
    // The size limit is checked before the position is known, so at the limit even an item that
    // would only merge into a stack is refused.
    if (!OwnerLive() || !item || m_Items.size() >= ITEM_LIST_MAX)
        return false;
    // One id, one held item: a second item under a held id would sit in a cell the index cannot reach.
    if (const SPlayerItem* held = FindEntry(item->GetItemId()); held && held->m_Index != index)
        return false;
    // Taken before the box changes; CheckBagState compares against it at the end.
    const bool wasFull = IsBagFull();
    SItem* result = item;
    if (place >= 1 && place <= ITEM_PLACE_MAX) {
        SItemGrid& box = m_Boxes[place - 1];
        // The occupant is read before PutItem, because after a merge it is the item that lives on
        // and that the events must name.
        const int32_t there = box.GetItemAt(col, row);
        bool into = false;
        if (!box.PutItem(col, row, index, m_Owner, &into))
            return false;
        if (into) {
            result = SGetItem(there);
            if (merged)
                *merged = true;
        }
        // A bag put into a bag cell enlarges another box: store slots open cells in box 1,
        // backpack slots in box 0. RemoveItem refuses both places, so this growth is not undone
        // there.
        if (place == ITEM_PLACE_STORE_SLOTS) {
            m_Boxes[1].GrowOpenSize(BagSize(result, 5));
            RaiseBagSized(2);
        } else if (place == ITEM_PLACE_BAG_SLOTS) {
            m_Boxes[0].GrowOpenSize(BagSize(result, 4));
            RaiseBagSized(1);
        }
    } else if (place == ITEM_PLACE_EQUIP) {
        // An occupied slot is refused, not swapped; the caller has to remove the old item first.
        if (col < 0 || col >= ITEM_EQUIP_PARTS || SGetItem(m_Equip[col].m_Index) || row != 0)
            return false;
        // With notify 0 the equip test is skipped. OnPutItem relies on this when it puts an item
        // back after a failed add, since the item was already in that slot.
        if (notify && !EquipTest(*item, col))
            return false;
        item->SetOwnerIndex(m_Owner);
        // SetSlot does nothing without an NPC, so the index is then stored directly and no effect
        // is enabled.
        if (OwnerNpc())
            SetSlot(col, index);
        else
            m_Equip[col].m_Index = index;
    } else {
        return false;
    }
    // After a merge the surviving item normally has its entry already, so no second one is made
    // and it is not offered as upgradable again.
    if (result && !FindEntry(result->GetItemId())) {
        result->SetOwnerIndex(m_Owner);
        m_Items[result->GetItemId()] = SPlayerItem{result->GetPoolIndex(), place, col, row};
        if (place == ITEM_PLACE_EQUIP || place == ITEM_PLACE_BAG)
            OfferUpgradable(result->GetItemId());
        if (place == ITEM_PLACE_BAG) {
            // The event is raised only for the first item of a template to enter the bag; later
            // items of the same template find it in m_StoneKinds.
            bool known = false;
            for (const SItemTemplateId& k : m_StoneKinds)
                known = known || k == result->GetTemplateId();
            if (!known) {
                m_StoneKinds.push_back(result->GetTemplateId());
                SRaiseItemEvent("OnUpgradeStoneAdd");
            }
        }
    }
    NotifyBoxChged(place, col, result);
    CheckBagState(wasFull);
    if (notify == 5)
        SRaiseItemEvent("ItemBought", SItemScriptObj(result));
    // Comes after the entry is recorded, so an owner that queries the list in response finds the
    // new item.
    if (place == ITEM_PLACE_BAG || place == ITEM_PLACE_TASK)
        OnBagChged();
    if (place == ITEM_PLACE_EQUIP)
        TellArmorset();
    return true;
}

bool SPlayerItemList::RemoveItem(uint32_t id, int32_t reason)
{
    // Takes the item out of its position and the index but leaves it alive in the pool. On true
    // the caller has to destroy it or add it again; on false nothing has changed.
    auto it = m_Items.find(id);
    if (it == m_Items.end())
        return false;
    // A copy, not a reference: the entry is erased below while its place and column are still
    // needed for the later notifications.
    const SPlayerItem e = it->second;
    if (e.m_Place == ITEM_PLACE_BAG_SLOTS || e.m_Place == ITEM_PLACE_STORE_SLOTS)
        return false;
    // Erasing an entry invalidates iterators to it, so a walk that stands on this entry is moved
    // on first.
    if (m_Iter == it)
        ++m_Iter;
    const bool wasFull = IsBagFull();
    SItem* item = SGetItem(e.m_Index);
    if (e.m_Place >= 1 && e.m_Place <= ITEM_PLACE_MAX) {
        // Box numbers start at 0 and places at 1, hence the subtraction.
        m_Boxes[e.m_Place - 1].RemoveFromCell(e.m_Index, e.m_Col, e.m_Row);
    } else if (e.m_Place == ITEM_PLACE_EQUIP && e.m_Col >= 0 && e.m_Col < ITEM_EQUIP_PARTS &&
               m_Equip[e.m_Col].m_Index == e.m_Index) {
        if (OwnerNpc())
            SetSlot(e.m_Col, -1);
        else
            m_Equip[e.m_Col].m_Index = -1;
    }
    if (e.m_Place == ITEM_PLACE_EQUIP || e.m_Place == ITEM_PLACE_BAG)
        LeaveUpgradable(id);
    SRaiseItemEvent("ItemBoxChged", e.m_Place, e.m_Col, SItemScriptObj(nullptr));
    if (item) {
        // The special item is described by four consecutive keys: genre, detail, particular and
        // level. All four must match.
        const SItemTemplateId& t = item->GetTemplateId();
        if (t.m_Genre == PlayerCfg(PLAYERCFG_DEATH_ITEM_GENERAL, -1) &&
            t.m_Detail == PlayerCfg(PLAYERCFG_DEATH_ITEM_GENERAL + 1, -1) &&
            t.m_Particular == PlayerCfg(PLAYERCFG_DEATH_ITEM_GENERAL + 2, -1) &&
            t.m_Level == PlayerCfg(PLAYERCFG_DEATH_ITEM_GENERAL + 3, -1))
            SRaiseItemEvent("OnSpecialItemLose", SItemScriptObj(item), 1);
    }
    // Raised while the entry is still in the map, so a handler can look the id up. OnItemPostRmv
    // below is raised after the erase, when the id is no longer found.
    SRaiseItemEvent("OnItemRmv", id);
    IItemListOwner* o = SGetItemListOwner();
    if (item && item->GetGenre() == ITEM_GENRE_QUEST && o && OwnerLive())
        o->OnItemLost(m_Owner, item->GetTemplateId());
    CheckBagState(wasFull);
    m_Items.erase(id);
    if (e.m_Place == ITEM_PLACE_BAG || e.m_Place == ITEM_PLACE_TASK)
        OnBagChged();
    if (e.m_Place == ITEM_PLACE_EQUIP)
        TellArmorset();
    // Cleared before the last events, so their handlers see an item list without this item and an
    // item without an owner.
    if (item)
        item->SetOwnerIndex(-1);
    SRaiseItemEvent("OnItemPostRmv", id, e.m_Place, e.m_Col);
    if (reason == ITEM_RMV_SOLD)
        SRaiseItemEvent("OnItemSold", e.m_Place, e.m_Col);
    return true;
}

// The pointer leads into the map and dies with the entry. Code that calls RemoveItem must copy
// what it needs beforehand.
const SPlayerItem* SPlayerItemList::FindEntry(uint32_t id) const
{
    auto it = m_Items.find(id);
    return it == m_Items.end() ? nullptr : &it->second;
}

int32_t SPlayerItemList::ItemAt(int32_t place, int32_t col, int32_t row) const
{
    // The row plays no part for equipment. A slot whose index no longer leads to a pooled item
    // counts as empty and gives -1.
    if (place == ITEM_PLACE_EQUIP)
        return col >= 0 && col < ITEM_EQUIP_PARTS && SGetItem(m_Equip[col].m_Index) ? m_Equip[col].m_Index : -1;
    const SItemGrid* box = GetBox(place - 1);
    return box ? box->GetItemAt(col, row) : -1;
}

// --- server messages ---

void SPlayerItemList::ProcessSvrMsg(const uint8_t* msg, uint32_t len)
{
    SRecordValues v;
    // A record that does not decode is refused as a whole, so ProcessRecord sees only complete
    // values.
    if (SDecodeRecordOrRefuse(SGetItemRecordSchema(), msg, len, v))
        ProcessRecord(v);
}

void SPlayerItemList::ProcessRecord(const SRecordValues& v)
{
    // Messages for an owner that is not live are dropped here, so the handlers below need not
    // repeat the test.
    if (!OwnerLive())
        return;
    switch (v.GetCategory()) {
    case 94: OnPutItem(v); break;
    case 95: OnSyncAttr(v); break;
    case 96: OnItemRemoved(v); break;
    case 97: OnPosCleared(v); break;
    case 98: OnItemMoved(v); break;
    case 101: OnProficiency(v); break;
    case 103: OnMoney(v); break;
    case 104: OnBindMoney(v); break;
    case 111: OnCoolDown(v); break;
    default: break;
    }
}

void SPlayerItemList::OnPutItem(const SRecordValues& v)
{
    const SItemRecords::SBagSync r = SRecordAs<SItemRecords::SBagSync>(v);
    const uint32_t id = r.id;
    const int32_t place = static_cast<int32_t>(r.place), col = static_cast<int32_t>(r.column),
                  row = static_cast<int32_t>(r.row);
    if (place > ITEM_PLACE_MAX || (place == ITEM_PLACE_EQUIP && col >= ITEM_EQUIP_PARTS))
        return;
    // The occupant and its id are noted before anything changes, because the add below may fail
    // and the occupant must then return.
    const int32_t old = ItemAt(place, col, row);
    const SItem* oldItem = SGetItem(old);
    const uint32_t oldId = oldItem ? oldItem->GetItemId() : 0;
    // An id of 0 means that the position is now empty: the occupant goes and nothing is created.
    if (id == 0) {
        if (oldItem && RemoveItem(oldId, 0))
            DestroyItem(old);
        return;
    }
    SItemMgr* mgr = SGetWorldItemMgr();
    if (!mgr)
        return;
    const SItemTemplateId t{static_cast<int32_t>(r.genre), static_cast<int32_t>(r.detail),
                            static_cast<int32_t>(r.particular), static_cast<int32_t>(r.level)};
    const int32_t index = mgr->CreateItem(t, static_cast<int32_t>(r.count), id);
    SItem* item = SGetItem(index);
    if (!item)
        return;
    // The attributes are read before the list is touched, so a bad record costs only the new item
    // and the old one stays where it is.
    if (!item->ReadBagSyncData(v)) {
        SRefuseRecord("Item", 94, 0, v.GetLength(), "item");
        mgr->DestoryItem(index);
        return;
    }
    // The item that lay there is destroyed only once its successor holds the position; when the
    // add fails it goes back. So is an item held elsewhere under the same id: the sync moves it.
    const bool removed = oldItem && RemoveItem(oldId, 0);
    // Looked up after the occupant has left. If the occupant had the same id, its entry is already
    // gone and this is a plain replacement, not a move. The entry is copied because RemoveItem
    // erases it.
    const SPlayerItem* heldEntry = FindEntry(id);
    const SPlayerItem held = heldEntry ? *heldEntry : SPlayerItem{};
    const bool moved = heldEntry && RemoveItem(id, 0);
    if (heldEntry)
        SClientLog(kLogClient, "Item: the sync of item %u to place %d column %d row %d finds it held at place %d "
                               "column %d row %d%s", id, place, col, row, held.m_Place, held.m_Col, held.m_Row,
                   moved ? "; it moves" : "; refused");
    bool merged = false;
    // AddItem refuses an id that is held under another pool index, so the removals above have to
    // come first.
    if (!AddItem(index, place, col, row, static_cast<int32_t>(r.notify), &merged)) {
        mgr->DestoryItem(index);
        // The rollback returns each removed item to its former position. One that cannot be put
        // back is destroyed, as no position would name it any more.
        if (moved && !AddItem(held.m_Index, held.m_Place, held.m_Col, held.m_Row, 0))
            DestroyItem(held.m_Index);
        if (removed && !AddItem(old, place, col, row, 0))
            DestroyItem(old);
        return;
    }
    if (moved)
        DestroyItem(held.m_Index);
    if (removed)
        DestroyItem(old);
    // After a merge the item in the cell is the one that counts, so the event names that one
    // instead of the item created above.
    SItem* now = merged ? SGetItem(ItemAt(place, col, row)) : item;
    SRaiseItemEvent("OnItemSyncFinished", SItemScriptObj(now), place);
}

void SPlayerItemList::OnSyncAttr(const SRecordValues& v)
{
    const SItemRecords::SSyncAttr r = SRecordAs<SItemRecords::SSyncAttr>(v);
    const uint32_t id = r.id;
    const SPlayerItem* e = FindEntry(id);
    SItem* item = e ? SGetItem(e->m_Index) : nullptr;
    if (!item)
        return;
    // SetSyncAttr reports uses through this variable, and they are added to the running counter
    // rather than replacing it.
    int32_t uses = 0;
    item->SetSyncAttr(static_cast<int32_t>(r.attribute), r.value, &uses);
    m_UseCounter += uses;
    OnBagChged();
    NotifyBoxChged(e->m_Place, e->m_Col, item);
}

void SPlayerItemList::OnItemRemoved(const SRecordValues& v)
{
    const SItemRecords::SRemoved r = SRecordAs<SItemRecords::SRemoved>(v);
    const SPlayerItem* e = FindEntry(r.id);
    if (!e)
        return;
    // Read before RemoveItem, which erases the entry that e points to.
    const int32_t index = e->m_Index;
    const int32_t reason = static_cast<int32_t>(r.reason);
    if (!RemoveItem(r.id, reason))
        return;
    DestroyItem(index);
    PlayItemSound(reason == ITEM_RMV_DROPPED ? ITEMCFG_DROP_SOUND : ITEMCFG_DEL_SOUND);
}

void SPlayerItemList::OnPosCleared(const SRecordValues& v)
{
    const SItemRecords::SCleared r = SRecordAs<SItemRecords::SCleared>(v);
    // This message names a position, not an id, so the item has to be found through the cell. An
    // empty position is ignored.
    const int32_t index =
        ItemAt(static_cast<int32_t>(r.place), static_cast<int32_t>(r.column), static_cast<int32_t>(r.row));
    const SItem* item = SGetItem(index);
    if (item && RemoveItem(item->GetItemId(), 0))
        DestroyItem(index);
}

void SPlayerItemList::OnItemMoved(const SRecordValues& v)
{
    const SItemRecords::SMoved r = SRecordAs<SItemRecords::SMoved>(v);
    // The cast is written out because brace initialisation does not allow an implicit narrowing
    // from unsigned to signed.
    const auto at = [](uint32_t n) { return static_cast<int32_t>(n); };
    ClientMove(SItemPos{at(r.place), at(r.column), at(r.row)},
               SItemPos{at(r.targetPlace), at(r.targetColumn), at(r.targetRow)});
    PlayItemSound(ITEMCFG_EXCHANGE_SOUND);
}

void SPlayerItemList::OnProficiency(const SRecordValues& v)
{
    int32_t i = 0;
    // Values are matched to slots by order: the first goes to slot 0, the second to slot 1.
    // Surplus values are ignored, and slots beyond a short list keep what they had.
    SRecordAs<SItemRecords::SProficiencies>(v).slots.Each<SItemRecords::SProficiency>(
        [this, &i](const SItemRecords::SProficiency& e) {
            if (i < ITEM_EQUIP_PARTS)
                m_Equip[i++].m_Proficiency = e.proficiency;
        });
}

void SPlayerItemList::OnMoney(const SRecordValues& v)
{
    const SItemRecords::SMoney r = SRecordAs<SItemRecords::SMoney>(v);
    const int32_t money[] = {r.money1, r.money2, r.money3};
    for (int32_t p = 1; p <= 3; ++p) {
        m_Boxes[p - 1].SetMoney(money[p - 1]);
        // The event carries the amount read back from the box, so the scripts see what was kept
        // and not what was sent.
        SRaiseItemEvent("MoneyChged", p, m_Boxes[p - 1].GetMoney());
    }
}

void SPlayerItemList::OnBindMoney(const SRecordValues& v)
{
    // Read before the new amount is set, since the message holds totals and the gain is the
    // difference. With 900 before and a box that keeps 1000 of 1200 sent, the gain is 100.
    const int32_t before = m_Boxes[0].GetBindMoney();
    const SItemRecords::SBindMoney r = SRecordAs<SItemRecords::SBindMoney>(v);
    const bool ok = m_Boxes[0].SetBindMoney(r.money1);
    m_Boxes[1].SetBindMoney(r.money2);
    // The gain is announced as it was kept, after the cap.
    const int64_t gain = static_cast<int64_t>(m_Boxes[0].GetBindMoney()) - before;
    // Only a gain in box 0 gives text and sound. A loss, or a change in box 1, shows only through
    // the events below.
    if (ok && gain > 0) {
        SStringRes* res = SGetStringRes();
        std::string text = res ? res->ItemResSring(6) : "";
        text += std::to_string(gain);
        text += res ? res->MoneyName(1) : "";
        SSysMessage(text.c_str(), 6, 3, 0);
        SRaiseScriptEvent("OnCombatEvent", "BindMoney", text.c_str(), static_cast<int>(gain));
        PlayItemSound(ITEMCFG_EARN_SOUND);
    }
    for (int32_t p = 1; p <= 2; ++p)
        SRaiseItemEvent("BindMoneyChged", p, m_Boxes[p - 1].GetBindMoney());
}

void SPlayerItemList::OnCoolDown(const SRecordValues& v)
{
    const SItemRecords::SCoolDown r = SRecordAs<SItemRecords::SCoolDown>(v);
    SRaiseItemEvent("ItemCoolDown", r.group, r.value + 18u);
}

// --- money ---

bool SPlayerItemList::Earn(int64_t n)
{
    // Negative amounts are refused, so Earn cannot be used to take money. If AddMoney fails, no
    // event is raised.
    if (n < 0 || !m_Boxes[0].AddMoney(n))
        return false;
    SRaiseItemEvent("MoneyChged", 1, m_Boxes[0].GetMoney());
    return true;
}

bool SPlayerItemList::Pay(int64_t n)
{
    // The sign test comes first and also protects the negation: the one 64-bit value that cannot
    // be negated is itself negative.
    if (n < 0 || !m_Boxes[0].AddMoney(-n))
        return false;
    SRaiseItemEvent("MoneyChged", 1, m_Boxes[0].GetMoney());
    return true;
}

void SPlayerItemList::SetItemboxMoney(int32_t box, int64_t money)
{
    // The number is a box index starting at 0, not a place. No event is raised, unlike in OnMoney;
    // the same holds for the bind money setter.
    if (SItemGrid* b = GetBox(box))
        b->SetMoney(money);
}

void SPlayerItemList::SetItemboxBindMoney(int32_t box, int64_t money)
{
    if (SItemGrid* b = GetBox(box))
        b->SetBindMoney(money);
}

// --- queries ---

SItem* SPlayerItemList::GetEquipment(int32_t i) const
{
    return i >= 0 && i < ITEM_EQUIP_PARTS ? SGetItem(m_Equip[i].m_Index) : nullptr;
}

namespace {

// An empty slot or unknown id costs 0, so the callers can pass a null item straight on.
int32_t RepairCostOf(const SItem* item)
{
    return item ? SCalcRepairCost(item->GetColor(), item->GetAttr(ITEM_ATTR_MAX_DUR), item->GetAttr(ITEM_ATTR_CUR_DUR))
                : 0;
}

}  // namespace

int32_t SPlayerItemList::CalcRepairMoney(uint32_t id) const { return RepairCostOf(SearchID(id)); }

int32_t SPlayerItemList::CalcRepaireAllMoney() const
{
    int64_t sum = 0;
    for (int32_t i = 0; i < ITEM_EQUIP_PARTS; ++i)
        sum += RepairCostOf(GetEquipment(i));
    // Summed in 64 bits and then clamped: two costs of 1,500,000,000 make 3,000,000,000, which is
    // returned as 2,147,483,647 instead of wrapping.
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// All three numbers must match exactly; -1 is no wildcard here, unlike in FindColorInItemBox.
bool SPlayerItemList::HaveItemEquiped(int32_t d, int32_t p, int32_t l) const
{
    for (int32_t i = 0; i < ITEM_EQUIP_PARTS; ++i) {
        const SItem* item = GetEquipment(i);
        if (item && item->GetDetailType() == d && item->GetParticular() == p && item->GetLevel() == l)
            return true;
    }
    return false;
}

int32_t SPlayerItemList::GetWeaponType() const
{
    const SItem* item = GetEquipment(0);
    // The weapon is the item in slot 0 and its type is read from the level field; -1 means the
    // slot is empty.
    return item ? item->GetLevel() : -1;
}

SItem* SPlayerItemList::SearchID(uint32_t id) const
{
    const SPlayerItem* e = FindEntry(id);
    return e ? SGetItem(e->m_Index) : nullptr;
}

// Searches all recorded items, whatever their place, and returns the first exact match in map
// order. Try-on copies are not found, as they have no entry.
SItem* SPlayerItemList::FindSameItem(int32_t g, int32_t d, int32_t p, int32_t l) const
{
    for (const auto& e : m_Items) {
        SItem* item = SGetItem(e.second.m_Index);
        if (item && item->GetGenre() == g && item->GetDetailType() == d && item->GetParticular() == p &&
            item->GetLevel() == l)
            return item;
    }
    return nullptr;
}

int32_t SPlayerItemList::GetItemPlaceByID(uint32_t id) const
{
    const SPlayerItem* e = FindEntry(id);
    return e ? e->m_Place : -1;
}

int32_t SPlayerItemList::GetItemUIPosByID(uint32_t id) const
{
    const SPlayerItem* e = FindEntry(id);
    return e ? e->m_Col : -1;
}

SItem* SPlayerItemList::GetItemByPlace(int32_t place, int32_t col) const
{
    // Only boxes and only row 0 are read here; worn items are reached through GetEquipment.
    const SItemGrid* box = GetBox(place - 1);
    return box ? SGetItem(box->GetItemAt(col, 0)) : nullptr;
}

SItem* SPlayerItemList::FindInAllbox(int32_t g, int32_t d, int32_t p, int32_t l) const
{
    // Box 6 is searched before the backpack, so its item wins when both hold a match.
    const int32_t index = m_Boxes[6].FindByTemplate(g, d, p, l);
    return SGetItem(index >= 0 ? index : m_Boxes[0].FindByTemplate(g, d, p, l));
}

SItem* SPlayerItemList::FindColorInItemBox(int32_t g, int32_t d, int32_t p, int32_t l, int32_t colour,
                                           bool unlockedOnly, bool atLeast)
{
    // An open colour is replaced by a bound that fits the direction: 0 as the lower limit, 5 as
    // the upper limit. For the other arguments -1 means that any value will do.
    if (colour == -1)
        colour = atLeast ? 0 : 5;
    SItem* best = nullptr;
    // This uses the list's one shared iterator, so a walk that a caller has begun with BeginIter
    // is lost. Mask 4 limits the search to the backpack.
    BeginIter();
    while (SItem* item = NextIter(4)) {
        if (item->GetCount() <= 0 || (g != -1 && item->GetGenre() != g) || (d != -1 && item->GetDetailType() != d) ||
            (p != -1 && item->GetParticular() != p) || (l != -1 && item->GetLevel() != l))
            continue;
        if (unlockedOnly && item->GetAttr(ITEM_ATTR_LOCK) > 0)
            continue;
        if (atLeast ? item->GetColor() < colour : item->GetColor() > colour)
            continue;
        // The lowest fitting colour wins, and the first one found among equals. With colours 2, 4
        // and 5 and a limit of 3, atLeast gives 4; without atLeast the result is 2.
        if (!best || item->GetColor() < best->GetColor())
            best = item;
    }
    BeginIter();
    return best;
}

void SPlayerItemList::BeginIter() { m_Iter = m_Items.begin(); }

// Mask bit 2 selects worn items and bit 4 the backpack, so 6 gives both; -1 gives items in any
// place.
SItem* SPlayerItemList::NextIter(int32_t mask)
{
    while (m_Iter != m_Items.end()) {
        const SPlayerItem e = m_Iter->second;
        SItem* item = SGetItem(e.m_Index);
        if (!item)
            return nullptr;
        // The iterator moves on before the item is returned, so the caller may remove that item
        // and continue the walk.
        ++m_Iter;
        if (mask == -1 || (e.m_Place == ITEM_PLACE_EQUIP && (mask & 2)) || (e.m_Place == ITEM_PLACE_BAG && (mask & 4)))
            return item;
    }
    return nullptr;
}

int32_t SPlayerItemList::GetRoomSize(int32_t box, int32_t kind) const
{
    const SItemGrid* b = GetBox(box);
    if (!b)
        return 0;
    // Kind 0 is the number of cells, 1 the open ones, 2 the used ones and 3 the free ones; other
    // kinds give 0.
    switch (kind) {
    case 0: return b->GetCellCount();
    case 1: return b->GetOpenSize();
    case 2: return b->GetUsed();
    case 3: return b->FreeCells();
    default: return 0;
    }
}

int32_t SPlayerItemList::GetSizeByPlace(int32_t place, int32_t kind) const
{
    // Takes a place, while GetRoomSize takes a box index one lower. For equipment the kind is
    // ignored and the slot count returned.
    return place == ITEM_PLACE_EQUIP ? ITEM_EQUIP_PARTS : GetRoomSize(place - 1, kind);
}

void SPlayerItemList::SetValidSizeByPlace(int32_t place, int32_t n)
{
    if (SItemGrid* b = GetBox(place - 1))
        b->SetOpenSize(n);
}

void SPlayerItemList::ProcessBagSized(int32_t box, int32_t n)
{
    if (SItemGrid* b = GetBox(box)) {
        b->SetOpenSize(n);
        // Scripts are told the place number, which is the box index plus 1. SetValidSizeByPlace
        // changes the size without any event.
        SRaiseItemEvent("OnBagSized", box + 1);
    }
}

void SPlayerItemList::SetBackpackSize(int32_t n)
{
    // An unchanged, non-positive or refused size ends here, so repeated refreshes at the same size
    // raise no event.
    if (n < 1 || n == m_Boxes[0].GetOpenSize() || !m_Boxes[0].SetOpenSize(n))
        return;
    SRaiseItemEvent("OnBagSized", 0, n);
}

void SPlayerItemList::RefreshBackpackSize()
{
    SClientLogicWorld* world = SGetLogicWorld();
    const SNpc* npc = OwnerNpc();
    // The size comes from a configured script function that is given the NPC's level. Without a
    // configured function the backpack keeps its size, and a result below 1 is dropped by
    // SetBackpackSize.
    const int32_t func = PlayerCfg(PLAYERCFG_GET_BACKPACK_SIZE_FUNC, -1);
    if (!world || !world->m_pUserFuncMgr || !npc || func < 0)
        return;
    SetBackpackSize(world->m_pUserFuncMgr->CallIntFunc(func, npc->GetLevel(), 0, 0));
}

// The level parameter is unnamed and has no influence: items of all levels are counted together.
// The gem box is added for gems only, and boxes 1 and 11 only when all is set.
int64_t SPlayerItemList::CountItemInAllBox(int32_t g, int32_t d, int32_t p, int32_t /*l*/, bool all) const
{
    int64_t n = m_Boxes[0].CountByTemplate(g, d, p) + m_Boxes[6].CountByTemplate(g, d, p);
    if (g == ITEM_GENRE_GEM)
        n += m_Boxes[9].CountByTemplate(g, d, p);
    if (all)
        n += m_Boxes[1].CountByTemplate(g, d, p) + m_Boxes[11].CountByTemplate(g, d, p);
    return n;
}

void SPlayerItemList::OpenGemSpace(int32_t n)
{
    if (n < 1)
        return;
    SItemGrid& room = m_Boxes[9];
    // The inner min keeps the sum from overflowing for a huge n. With 64 cells and 20 open, n = 10
    // gives 30, and n = 2,147,483,647 gives 20 + 64, cut to 64.
    room.SetOpenSize(std::min(room.GetCellCount(), room.GetOpenSize() + std::min(n, room.GetCellCount())));
}

int32_t SPlayerItemList::GetItemStringID(int32_t code) const
{
    SStringRes* res = SGetStringRes();
    return res ? static_cast<int32_t>(res->ItemResStringId(static_cast<uint32_t>(code))) : 0;
}

int32_t SPlayerItemList::GetCurAlchemyTimes() const
{
    IItemListOwner* o = SGetItemListOwner();
    if (!o || !OwnerLive())
        return 0;
    // The count sits in the top byte of the task value. The unsigned cast keeps the sign bit from
    // spreading: 0x03000010 gives 3, and 0xFF000000 gives 255 rather than -1.
    return static_cast<int32_t>(static_cast<uint32_t>(o->GetTaskVal(m_Owner, 8)) >> 24);
}

void SPlayerItemList::PlayItemSound(int32_t key) const { SPlayItemSound(key); }

void SPlayerItemList::ProcRepackagedItem(uint32_t id, const char* text)
{
    if (SItem* item = SearchID(id))
        item->ParsePackItems(text);
}

void SPlayerItemList::SetProtectState(int32_t flags)
{
    const bool wasOn = (m_ProtectFlags & 2) != 0;
    m_ProtectFlags = flags;
    // Only the change of bit 2 from set to clear is announced: going from 2 to 0 raises the event,
    // from 0 to 2 does not.
    if (wasOn && (flags & 2) == 0)
        SRaiseItemEvent("SwitchLock", 0);
}

bool SPlayerItemList::IsUILocked(int32_t kind) const
{
    switch (kind) {
    case 0: return (m_LockMask & 1) != 0;
    case 1: return (m_LockMask & 2) != 0;
    // 12 covers two bits, and either of them is enough to count as locked.
    case 2: return (m_LockMask & 12) != 0;
    case 3: return (m_LockMask & 16) != 0;
    case 4: return (m_LockMask & 32) != 0;
    case 5: return (m_LockMask & 64) != 0;
    default: return false;
    }
}

void SPlayerItemList::SubVisibleEquipAttr(SNpcAttrModifier& modifier) const
{
    // Only the first three slots are subtracted, and empty ones are skipped.
    for (int32_t i = 0; i < 3; ++i)
        if (const SItem* item = GetEquipment(i))
            item->SubAttrFrom(modifier);
}

bool SPlayerItemList::ClientAddToRoom(int32_t index, int32_t box)
{
    const SItem* item = SGetItem(index);
    if (!item || !GetBox(box))
        return false;
    // Quest items of level 0 belong in box 6 and nothing else does, so a mismatch in either
    // direction is refused.
    const bool task = item->GetGenre() == ITEM_GENRE_QUEST && item->GetLevel() == 0;
    if (task != (box == 6))
        return false;
    // The request describes the stack as well as the template, so that FindFreeCell can judge the
    // item as a whole and not just look for an empty cell.
    SItemStackReq req{item->GetGenre(), item->GetDetailType(), item->GetParticular(), item->GetLevel(),
                      item->GetMaxStackCount(), item->GetCount(), item};
    int32_t c = -1, r = -1;
    if (!m_Boxes[box].FindFreeCell(&req, c, r))
        return false;
    return AddItem(index, box + 1, c, r, 1);
}

SItem* SPlayerItemList::FindCanForgeItem(int32_t slot) const
{
    // For slots 3 to 8 a worn item takes precedence over the backpack. Slots 0 to 2 are looked for
    // in the backpack only.
    if (slot >= 3 && slot <= 8)
        if (SItem* item = GetEquipment(slot))
            return item;
    // A slot outside 0 to 8 is treated as kind 0, so slot 12 searches for the same items as slot
    // 0.
    const int32_t kind = slot >= 0 && slot <= 8 ? slot : 0;
    for (int32_t i = 0; i < m_Boxes[0].GetCellCount(); ++i) {
        SItem* item = SGetItem(m_Boxes[0].GetCell(i));
        if (item && item->GetGenre() == ITEM_GENRE_EQUIP && item->GetDetailType() == kind)
            return item;
    }
    return nullptr;
}

// --- restore list ---

void SPlayerItemList::SyncRestoreItem(uint32_t id)
{
    const SPlayerItem* e = FindEntry(id);
    if (!e || !SGetItem(e->m_Index))
        return;
    // The oldest entries are dropped to make room. It is a loop because PushToRestoreList appends
    // without checking the limit.
    while (m_Restore.size() >= ITEM_RESTORE_MAX)
        m_Restore.erase(m_Restore.begin());
    // The place is always recorded as the store, and GetRestoreItem later checks the same column
    // and row in box 1.
    m_Restore.push_back(SPlayerItem{e->m_Index, ITEM_PLACE_STORE, e->m_Col, e->m_Row});
}

void SPlayerItemList::PushToRestoreList(int32_t index, int32_t col, int32_t row)
{
    m_Restore.push_back(SPlayerItem{index, ITEM_PLACE_STORE, col, row});
}

bool SPlayerItemList::RemoveFromRestore(int32_t i)
{
    if (i < 0 || i >= GetRestoreCnt())
        return false;
    m_Restore.erase(m_Restore.begin() + i);
    return true;
}

SItem* SPlayerItemList::GetRestoreItem(int32_t i) const
{
    if (i < 0 || i >= GetRestoreCnt())
        return nullptr;
    const SPlayerItem& e = m_Restore[static_cast<size_t>(i)];
    // An entry is only a note of where an item lay. If the cell is now empty or holds another pool
    // index, null is returned, but the entry stays until it is removed.
    const int32_t index = m_Boxes[1].GetItemAt(e.m_Col, e.m_Row);
    return index == e.m_Index ? SGetItem(index) : nullptr;
}

// Only checks and moves nothing: 0 means the item can be taken back, 1 that the entry has no item,
// 2 that the backpack has no room and 3 that the gem box has none.
int32_t SPlayerItemList::ReqGetRestoreItem(int32_t i) const
{
    const SItem* item = GetRestoreItem(i);
    if (!item)
        return 1;
    const bool gem = item->GetGenre() == ITEM_GENRE_GEM;
    const SItemGrid& box = m_Boxes[gem ? 9 : 0];
    SItemStackReq req{item->GetGenre(), item->GetDetailType(), item->GetParticular(), item->GetLevel(),
                      item->GetMaxStackCount(), item->GetCount(), item};
    int32_t c = -1, r = -1;
    if (!box.FindFreeCell(&req, c, r))
        return gem ? 3 : 2;
    return 0;
}

// --- costs, gems, armour sets ---

int64_t SPlayerItemList::GetAddRoomSizeCost(int32_t place, int32_t n) const
{
    const SItemGrid* box = GetBox(place - 1);
    // The cast gives null both for a missing table and for one of another type; either way the
    // cost is 0.
    const auto* table = dynamic_cast<STabConfigHelper*>(SGetBagSpaceCostCfg());
    if (!box || n <= 0 || !table)
        return 0;
    int64_t cost = 0;
    const int32_t first = box->GetOpenSize();
    // Each newly opened cell has its own row, starting at the present open size: with 20 open and
    // n = 3, rows 20, 21 and 22 are summed. The 64-bit counter keeps first + n from overflowing,
    // and rows past the end of the table add nothing.
    for (int64_t row = first; row < static_cast<int64_t>(first) + n && row < table->GetRowNum(); ++row)
        cost += table->GetInt(static_cast<int32_t>(row), 1);
    return cost;
}

bool SPlayerItemList::HasEnoughGemRoom(const char* text, int32_t a, int32_t b) const
{
    // When a is at least b no gem needs room, so the text is not even read.
    if (a >= b)
        return true;
    SItemTemplateId id;
    SItemMgr* mgr = SGetWorldItemMgr();
    if (!mgr || !text || !SStrToItemTemplateId(text, id))
        return false;
    const SItem* gem = mgr->GetDescItemById(id);
    if (!gem)
        return false;
    // The template's description item stands in for the gem, and the count of 1 asks for room for
    // a single piece.
    SItemStackReq req{gem->GetGenre(), gem->GetDetailType(), gem->GetParticular(), gem->GetLevel(),
                      gem->GetMaxStackCount(), 1, gem};
    int32_t c = -1, r = -1;
    return m_Boxes[9].FindFreeCell(&req, c, r);
}

// Returns 0 when the gem could be taken out, 1 without an item, 13 for an invalid or empty slot,
// 14 when the gem's text names no known item and 15 when the gem box has no room. Nothing is
// changed.
int32_t SPlayerItemList::CheckCanDistiInlay(const SItem* item, int32_t slot) const
{
    if (!item)
        return 1;
    const SItemSlotArray& slots = item->GetSlots();
    if (!slots.IsValidIndex(slot) || slots.IsSlotEmpty(slot))
        return 13;
    SItemMgr* mgr = SGetWorldItemMgr();
    const SItem* gem = mgr ? mgr->GetDescItemByItemIdStr(item->GetInlaidGemStr(slot).c_str()) : nullptr;
    if (!gem)
        return 14;
    SItemStackReq req{gem->GetGenre(), gem->GetDetailType(), gem->GetParticular(), gem->GetLevel(),
                      gem->GetMaxStackCount(), 1, gem};
    int32_t c = -1, r = -1;
    return m_Boxes[9].FindFreeCell(&req, c, r) ? 0 : 15;
}

SItem* SPlayerItemList::GetArmorSetEquipItem(int32_t k) const
{
    const SNpc* npc = OwnerNpc();
    const SIniConfigHelper* cfg = SGetItemAppendCfgIni();
    SItemMgr* mgr = SGetWorldItemMgr();
    if (!npc || !cfg || !mgr)
        return nullptr;
    // The section declares integer keys; a text that names no item gives none.
    const char* text = cfg->GetStr(1, k + 6 * npc->GetProfession());
    return text && *text ? mgr->GetDescItemByItemIdStr(text) : nullptr;
}

// --- try-on box ---

int32_t SPlayerItemList::TryOnItem(const SItem* item)
{
    // An item without a figure part cannot be shown on the figure, so it is refused with -1.
    if (!item || item->ColInt(ITEMT_FIGURE_PART) == -1)
        return -1;
    SItemMgr* mgr = SGetWorldItemMgr();
    if (!OwnerLive() || !mgr)
        return 0;
    SItemGrid& box = m_Boxes[ITEM_PLACE_TRYON - 1];
    const int32_t part = item->ColInt(ITEMT_FIGURE_PART);
    int32_t cell = -1;
    // A cell that already shows the same figure part is preferred, so a new item replaces the old
    // one there. Only when there is none does the second loop take the first empty cell.
    for (int32_t i = 0; i < box.GetCellCount() && cell < 0; ++i) {
        const SItem* there = SGetItem(box.GetCell(i));
        if (there && there->ColInt(ITEMT_FIGURE_PART) == part)
            cell = i;
    }
    for (int32_t i = 0; i < box.GetCellCount() && cell < 0; ++i)
        if (!SGetItem(box.GetCell(i)))
            cell = i;
    if (cell < 0)
        return -1;
    const int32_t col = cell % box.GetWidth();
    const int32_t row = cell / box.GetWidth();
    // The box gets a copy, so the item passed in stays where it is. The copy is given id 0 and no
    // entry in m_Items, which is why ClearItemList has to collect these cells separately.
    const int32_t copy = mgr->CreateItem(item->GetTemplateId(), item->GetCount(), 0);
    SItem* made = SGetItem(copy);
    if (!made)
        return -1;
    made->SetMallGoods(item->GetMallGoods());
    made->SetUserPrice(item->GetUserPrice());
    // Has to come before PutItem, because the chosen cell may still hold the earlier copy for this
    // part.
    ClearTryOnCell(col);
    if (!box.PutItem(col, row, copy, m_Owner)) {
        mgr->DestoryItem(copy);
        return -1;
    }
    SRaiseItemEvent("ItemBoxChged", ITEM_PLACE_TRYON, col, SItemScriptObj(made));
    return 0;
}

void SPlayerItemList::ClearTryOnCell(int32_t col)
{
    SItemGrid& box = m_Boxes[ITEM_PLACE_TRYON - 1];
    const int32_t index = box.GetItemAt(col, 0);
    // The copy leaves its cell before it is destroyed, so the cell never names a destroyed item.
    // An empty cell ends here without an event.
    if (index < 0 || !box.RemoveFromCell(index, col, 0))
        return;
    SRaiseItemEvent("ItemBoxChged", ITEM_PLACE_TRYON, col, SItemScriptObj(nullptr));
    DestroyItem(index);
}

void SPlayerItemList::ClearTryOn()
{
    // Goes through ClearTryOnCell for each column, so the scripts get one event per cell that was
    // filled.
    for (int32_t c = 0; c < m_Boxes[ITEM_PLACE_TRYON - 1].GetWidth(); ++c)
        ClearTryOnCell(c);
}
