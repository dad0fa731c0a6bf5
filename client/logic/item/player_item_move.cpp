// Item moves on the client: the move check, equip, unequip, grid moves with their stack rules,
// bags that resize boxes, arranging a box and the buy-back table.
#include <algorithm>

#include "client/core/client_communication.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"

// Carries out item moves against the client's own copy of slots, boxes and index. ClientMove is
// the entry: CanMove judges the pair of positions, then EquipFromBox, Unequip or GridMove does the
// work and raises the script events. Those three rely on CanMove's checks and repeat few of them.
// Each item's position is kept twice, in its cell or slot and in its m_Items entry, so a move must
// update both. DoArange and the client mode of MergeStacks are built from single ClientMove calls,
// while RebuildBuyBack just reads its box. SItemOrderLess gives both sorted results their order.
bool SItemOrderLess(const SItemOrderRec& a, const SItemOrderRec& b)
{
    // A strict weak order: the dead first, then higher weight, lower colour, grouped by template,
    // larger stacks first.
    const SItem* x = SGetItem(a.m_Index);
    const SItem* y = SGetItem(b.m_Index);
    // Two dead entries compare as equal (false both ways), which std::stable_sort needs from its
    // comparison.
    if (!x || !y)
        return !x && y;
    if (x->GetSortWeight() != y->GetSortWeight())
        return x->GetSortWeight() > y->GetSortWeight();
    if (x->GetColor() != y->GetColor())
        return x->GetColor() < y->GetColor();
    const SItemTemplateId& s = x->GetTemplateId();
    const SItemTemplateId& t = y->GetTemplateId();
    if (s.m_Genre != t.m_Genre)
        return s.m_Genre < t.m_Genre;
    if (s.m_Detail != t.m_Detail)
        return s.m_Detail < t.m_Detail;
    if (s.m_Particular != t.m_Particular)
        return s.m_Particular < t.m_Particular;
    if (s.m_Level != t.m_Level)
        return s.m_Level < t.m_Level;
    // Full ties return false both ways, so the stable sorts keep such items in their cell order.
    return x->GetCount() > y->GetCount();
}

namespace {

// Place p lives in m_Boxes[p - 1], so this must hold before that subtraction. Place 0 is the
// equipment and has no box; 12 is still a valid place.
bool IsBoxPlace(int32_t place) { return place >= 1 && place <= ITEM_PLACE_MAX; }

}  // namespace

// Phase 0 goes out before an equipment change and phase 1 after it. ClientMove sends phase 1 even
// when the change failed, so the two calls stay paired.
void SPlayerItemList::CallActiveResonance(int32_t phase) const { SItemScriptMethod("ActiveResonance", phase); }

// Updates the index entry and nothing else; the caller moves the item between cells or slots
// itself. An unknown id is ignored.
void SPlayerItemList::SetEntryPos(uint32_t id, int32_t place, int32_t col, int32_t row)
{
    auto it = m_Items.find(id);
    if (it == m_Items.end())
        return;
    it->second.m_Place = place;
    it->second.m_Col = col;
    it->second.m_Row = row;
}

// Changes nothing and shows no message. A true result is not enough for a move: ClientMove's
// switch further limits which places can be paired.
bool SPlayerItemList::CanMove(const SItemPos& from, const SItemPos& to) const
{
    if (!OwnerLive())
        return false;
    const SItem* src = nullptr;
    if (IsBoxPlace(from.m_Place)) {
        src = SGetItem(m_Boxes[from.m_Place - 1].GetItemAt(from.m_Col, from.m_Row));
        const SPlayerItem* e = src ? FindEntry(src->GetItemId()) : nullptr;
        // The cell and the index entry must name the same position. If they disagree, the move is
        // refused rather than built on a stale position.
        if (!e || e->m_Place != from.m_Place || e->m_Col != from.m_Col || e->m_Row != from.m_Row)
            return false;
    } else if (from.m_Place != ITEM_PLACE_EQUIP) {
        return false;
    }
    const SItem* dst = nullptr;
    if (IsBoxPlace(to.m_Place)) {
        const SItemGrid& box = m_Boxes[to.m_Place - 1];
        // Places 2, 5 and 6 are refused as targets. An item can still land in 2 or 5 as the
        // displaced half of an exchange, because GridMove and EquipFromBox put it into the source
        // cell.
        if (!box.IsValidCell(to.m_Col, to.m_Row) || to.m_Place == 2 || to.m_Place == 5 || to.m_Place == 6)
            return false;
        dst = SGetItem(box.GetItemAt(to.m_Col, to.m_Row));
        if (dst) {
            const SPlayerItem* e = FindEntry(dst->GetItemId());
            if (!e || e->m_Place != to.m_Place || e->m_Col != to.m_Col || e->m_Row != to.m_Row)
                return false;
        }
    }
    if (from.m_Place == ITEM_PLACE_BAG_SLOTS && to.m_Place == ITEM_PLACE_BAG) {
        // The item in the target cell would go into the bag slot in exchange, so it has to be a
        // bag itself: quest genre, level 1.
        if (dst && !(dst->GetGenre() == ITEM_GENRE_QUEST && dst->GetLevel() == 1))
            return false;
        // d is the change in the bag's open size once the two have changed places. If a bag of 12
        // leaves the slot and one of 8 replaces it, d is -4. With 40 open cells the last 4 must
        // then be free, and the target cell's number, counted row by row from 0, must be below 36,
        // or the removed bag would lie in a cell that is about to close.
        const int32_t d = BagSize(dst, 0) - BagSize(src, 0);
        const SItemGrid& bag = m_Boxes[0];
        if (d < 0 && (!bag.AreLastCellsFree(-d) ||
                      to.m_Col + bag.GetWidth() * to.m_Row >= bag.GetOpenSize() + d))
            return false;
    }
    if ((from.m_Place == ITEM_PLACE_BAG || from.m_Place == ITEM_PLACE_STORE) && to.m_Place == ITEM_PLACE_EQUIP) {
        if (!src || src->GetGenre() != ITEM_GENRE_EQUIP)
            return false;
        // Column -1 asks for the item's own slot, whose number is its detail type. EquipFromBox
        // resolves -1 the same way, so the slot tested here is the slot filled there.
        const int32_t slot = to.m_Col == -1 ? src->GetDetailType() : to.m_Col;
        if (!EquipTest(*src, slot))
            return false;
    }
    if (from.m_Place == ITEM_PLACE_EQUIP && to.m_Place == ITEM_PLACE_BAG) {
        if (!GetEquipment(from.m_Col))
            return false;
        // Taking equipment off onto an occupied cell equips that cell's item in return, so it must
        // fit the slot being emptied.
        if (dst && !EquipTest(*dst, from.m_Col))
            return false;
    }
    // Gems stay in their box once there, and the next check lets them in just from the store or
    // from another gem cell.
    if (from.m_Place == ITEM_PLACE_GEMS && to.m_Place != ITEM_PLACE_GEMS)
        return false;
    if (to.m_Place == ITEM_PLACE_GEMS && from.m_Place != ITEM_PLACE_STORE && from.m_Place != ITEM_PLACE_GEMS)
        return false;
    return true;
}

// The equip part of the check for callers that want the player told why. It writes the resolved
// slot back into to when the column was -1, and passes moves that are not from bag or store to
// equipment. An expired item shows both messages.
bool SPlayerItemList::CanEquipFrom(const SItemPos& from, SItemPos& to) const
{
    if ((from.m_Place != ITEM_PLACE_BAG && from.m_Place != ITEM_PLACE_STORE) || to.m_Place != ITEM_PLACE_EQUIP)
        return true;
    const SItem* src = SGetItem(m_Boxes[from.m_Place - 1].GetItemAt(from.m_Col, from.m_Row));
    if (!src || src->GetGenre() != ITEM_GENRE_EQUIP)
        return false;
    if (to.m_Col == -1)
        to.m_Col = src->GetDetailType();
    if (!EquipTest(*src, to.m_Col)) {
        SShowItemResultMsg(20);
        if (src->IsOverdate())
            SShowItemResultMsg(24);
        return false;
    }
    return true;
}

bool SPlayerItemList::ClientMove(const SItemPos& from, const SItemPos& to)
{
    // A move onto itself must stop here: in GridMove the item would be both source and target, and
    // a stack could be merged with itself.
    if (from.m_Place == to.m_Place && from.m_Col == to.m_Col && from.m_Row == to.m_Row)
        return false;
    if (!CanMove(from, to))
        return false;
    bool ok = false;
    const int32_t s = from.m_Place, t = to.m_Place;
    // The pairs of places a client move supports; others leave ok false. GridMove is reached just
    // with box places at both ends, which its place - 1 indexing depends on.
    switch (s) {
    case 0:
        if (t == 1) {
            CallActiveResonance(0);
            ok = Unequip(from.m_Col, to);
            CallActiveResonance(1);
        }
        break;
    case 1:
    case 2:
        if (t == 0) {
            CallActiveResonance(0);
            ok = EquipFromBox(from, to.m_Col);
            CallActiveResonance(1);
        } else if ((s == 1 && (t == 1 || t == 3 || t == 12)) || (s == 2 && (t == 1 || t == 10))) {
            ok = GridMove(from, to);
        }
        break;
    case 3: ok = (t == 3 || t == 1) && GridMove(from, to); break;
    case 5: ok = t == 1 && GridMove(from, to); break;
    case 7: ok = t == 7 && GridMove(from, to); break;
    case 10: ok = t == 10 && GridMove(from, to); break;
    case 12: ok = (t == 12 || t == 1) && GridMove(from, to); break;
    default: break;
    }
    // Read after the move, so the slot now holds the replacement and the bag holds the bag taken
    // out. The difference is the same d that CanMove checked, for example 8 - 12 = -4.
    if (ok && s == ITEM_PLACE_BAG_SLOTS && t == ITEM_PLACE_BAG) {
        const SItem* inSlot = SGetItem(ItemAt(from.m_Place, from.m_Col, from.m_Row));
        const SItem* inBag = SGetItem(ItemAt(to.m_Place, to.m_Col, to.m_Row));
        m_Boxes[0].GrowOpenSize(BagSize(inSlot, 0) - BagSize(inBag, 0));
        SRaiseItemEvent("OnBagSized", 1);
    }
    return ok;
}

// Equips the item of a box cell and puts the worn one, if any, into that same cell. It does not
// run EquipTest; CanMove has done so for both ways in, including the exchange that comes through
// Unequip.
bool SPlayerItemList::EquipFromBox(const SItemPos& from, int32_t slot)
{
    if (!IsBoxPlace(from.m_Place))
        return false;
    SItemGrid& box = m_Boxes[from.m_Place - 1];
    const int32_t index = box.GetItemAt(from.m_Col, from.m_Row);
    SItem* item = SGetItem(index);
    if (!item || item->GetGenre() != ITEM_GENRE_EQUIP)
        return false;
    if (slot == -1)
        slot = item->GetDetailType();
    if (slot < 0 || slot >= ITEM_EQUIP_PARTS || !FindEntry(item->GetItemId()))
        return false;
    const int32_t oldIndex = m_Equip[slot].m_Index;
    SItem* old = SGetItem(oldIndex);
    // The cell must be emptied first, because the old item goes into it next.
    box.RemoveFromCell(index, from.m_Col, from.m_Row);
    if (old) {
        box.PutItem(from.m_Col, from.m_Row, oldIndex, m_Owner);
        SetEntryPos(old->GetItemId(), from.m_Place, from.m_Col, from.m_Row);
    }
    // SetSlot also changes the character's look, so it is used while there is a character;
    // otherwise the slot index is enough.
    if (OwnerNpc())
        SetSlot(slot, index);
    else
        m_Equip[slot].m_Index = index;
    SetEntryPos(item->GetItemId(), ITEM_PLACE_EQUIP, slot, 0);
    TellArmorset();
    OnBagChged();
    // Read again after the exchange: this is the old item, or null when the slot was empty, and
    // the events report it as the cell's new content.
    const SItem* inCell = SGetItem(box.GetItemAt(from.m_Col, from.m_Row));
    SRaiseItemEvent("ItemBoxChged", 0, slot, SItemScriptObj(item));
    NotifyBoxChged(from.m_Place, from.m_Col, inCell);
    SRaiseItemEvent("OnEquipMov", from.m_Place, from.m_Col, slot, SItemScriptObj(inCell), SItemScriptObj(item));
    return true;
}

bool SPlayerItemList::Unequip(int32_t slot, const SItemPos& to)
{
    if (slot < 0 || slot >= ITEM_EQUIP_PARTS || !IsBoxPlace(to.m_Place))
        return false;
    SItemGrid& box = m_Boxes[to.m_Place - 1];
    // An occupied target turns the move round: its item is equipped into the slot and the worn one
    // takes its cell.
    if (box.GetItemAt(to.m_Col, to.m_Row) >= 0)
        return EquipFromBox(to, slot);
    const int32_t index = m_Equip[slot].m_Index;
    SItem* item = SGetItem(index);
    if (!item)
        return false;
    if (OwnerNpc())
        SetSlot(slot, -1);
    else
        m_Equip[slot].m_Index = -1;
    if (!box.PutItem(to.m_Col, to.m_Row, index, m_Owner)) {
        // Back into the slot rather than lose the item.
        if (OwnerNpc())
            SetSlot(slot, index);
        else
            m_Equip[slot].m_Index = index;
        return false;
    }
    SetEntryPos(item->GetItemId(), to.m_Place, to.m_Col, to.m_Row);
    TellArmorset();
    OnBagChged();
    SRaiseItemEvent("ItemBoxChged", 0, slot, SItemScriptObj(nullptr));
    NotifyBoxChged(to.m_Place, to.m_Col, item);
    SRaiseItemEvent("OnEquipMov", 0, slot, to.m_Place, SItemScriptObj(item), SItemScriptObj(nullptr));
    return true;
}

// Both places must be box places, 1 to 12. Depending on the target cell, the source stack c merges
// into d, changes places with it, or moves into the empty cell.
bool SPlayerItemList::GridMove(const SItemPos& from, const SItemPos& to)
{
    SItemGrid& sbox = m_Boxes[from.m_Place - 1];
    SItemGrid& tbox = m_Boxes[to.m_Place - 1];
    const int32_t ci = sbox.GetItemAt(from.m_Col, from.m_Row);
    SItem* c = SGetItem(ci);
    if (!c)
        return false;
    const int32_t di = tbox.GetItemAt(to.m_Col, to.m_Row);
    SItem* d = SGetItem(di);
    // Ids and upgrade flags are taken now because a full merge destroys c before they are used.
    const bool cUp = c->CanbeUpgrade();
    const bool dUp = d && d->CanbeUpgrade();
    const uint32_t cId = c->GetItemId();
    const uint32_t dId = d ? d->GetItemId() : 0;
    bool cMoved = false, dMoved = false;
    if (d && d->CanStackWith(*c) && d->GetMaxStackCount() >= 2) {
        const int32_t max = d->GetMaxStackCount();
        const int64_t sum = static_cast<int64_t>(c->GetCount()) + d->GetCount();
        // With a maximum of 20, moving 5 onto 8 leaves one stack of 13 and c is gone.
        if (sum <= max) {
            d->SetCount(static_cast<int32_t>(sum));
            // Out of its cell and the list before it is destroyed.
            sbox.RemoveFromCell(ci, from.m_Col, from.m_Row);
            RemoveItem(cId, ITEM_RMV_MERGED);
            DestroyItem(ci);
        } else if (d->GetCount() >= max) {
            // A full target trades counts instead of cells: moving 5 onto 20 leaves 5 in the
            // target and 20 in the source, which looks like an exchange. DoArange relies on this
            // when it sorts stacks of one kind.
            c->SetCount(max);
            d->SetCount(static_cast<int32_t>(sum - max));
        } else {
            // Fills the target and leaves the rest behind: 15 onto 12 with a maximum of 20 gives
            // 20 and 7.
            d->SetCount(max);
            c->SetCount(static_cast<int32_t>(sum - max));
        }
    } else if (d) {
        // Both cells are cleared before either item is put down, so each one finds its new cell
        // empty.
        sbox.RemoveFromCell(ci, from.m_Col, from.m_Row);
        tbox.RemoveFromCell(di, to.m_Col, to.m_Row);
        tbox.PutItem(to.m_Col, to.m_Row, ci, m_Owner);
        sbox.PutItem(from.m_Col, from.m_Row, di, m_Owner);
        SetEntryPos(cId, to.m_Place, to.m_Col, to.m_Row);
        SetEntryPos(dId, from.m_Place, from.m_Col, from.m_Row);
        cMoved = dMoved = true;
    } else {
        sbox.RemoveFromCell(ci, from.m_Col, from.m_Row);
        if (!tbox.PutItem(to.m_Col, to.m_Row, ci, m_Owner)) {
            // The target refused the item, so it returns to its old cell; its entry was not
            // touched and no event is raised.
            sbox.PutItem(from.m_Col, from.m_Row, ci, m_Owner);
            return false;
        }
        SetEntryPos(cId, to.m_Place, to.m_Col, to.m_Row);
        cMoved = true;
    }
    // Equipment and bag count as one area for the upgradable list, so just crossing its border
    // matters. In an exchange from store to bag, c is offered and d leaves. Merged stacks skip
    // this, since neither item changed cells.
    auto upgradable = [&](uint32_t id, bool can, int32_t fromPlace, int32_t toPlace) {
        const bool wasIn = fromPlace == 0 || fromPlace == 1;
        const bool nowIn = toPlace == 0 || toPlace == 1;
        if (!can || wasIn == nowIn)
            return;
        if (nowIn)
            OfferUpgradable(id);
        else
            LeaveUpgradable(id);
    };
    if (cMoved)
        upgradable(cId, cUp, from.m_Place, to.m_Place);
    if (dMoved)
        upgradable(dId, dUp, to.m_Place, from.m_Place);
    const bool crossBag = (from.m_Place == 1) != (to.m_Place == 1);
    const bool crossTask = (from.m_Place == 7) != (to.m_Place == 7);
    if (crossBag || crossTask)
        OnBagChged();
    NotifyBoxChged(from.m_Place, from.m_Col, SGetItem(sbox.GetItemAt(from.m_Col, from.m_Row)));
    NotifyBoxChged(to.m_Place, to.m_Col, SGetItem(tbox.GetItemAt(to.m_Col, to.m_Row)));
    SRaiseItemEvent("OnBagStateChged", IsBagFull() ? 1 : 0);
    return true;
}

// Each partial stack, in cell order, draws in later partial stacks until it is full. With a
// maximum of 20, stacks of 12, 5 and 9 become 20, 0 and 6 in the first cell's pass: 12 + 5 = 17,
// then 17 + 9 = 26 leaves 6 over.
void SPlayerItemList::MergeStacks(int32_t place, const SItemTemplateId* id, bool byRequest)
{
    SItemGrid* box = GetBoxByPlace(place);
    if (!box || box->GetWidth() > ITEM_ARRANGE_WIDTH_MAX || box->GetRows() > ITEM_ARRANGE_ROWS_MAX)
        return;
    const int32_t w = box->GetWidth();
    const int32_t cells = box->GetCellCount();
    // Counts as the merges will leave them, so requests that the server has not answered yet
    // are followed the same way as client moves.
    std::vector<int32_t> counts(static_cast<size_t>(cells), 0);
    for (int32_t i = 0; i < cells; ++i)
        if (const SItem* item = SGetItem(box->GetItemAt(i % w, i / w)))
            counts[static_cast<size_t>(i)] = item->GetCount();
    for (int32_t i = 0; i < cells; ++i) {
        const SItem* a = SGetItem(box->GetItemAt(i % w, i / w));
        if (!a || (id && !(a->GetTemplateId() == *id)))
            continue;
        const int32_t max = a->GetMaxStackCount();
        if (counts[static_cast<size_t>(i)] >= max)
            continue;
        for (int32_t j = i + 1; j < cells && counts[static_cast<size_t>(i)] < max; ++j) {
            const SItem* b = SGetItem(box->GetItemAt(j % w, j / w));
            // A count of 0 marks a stack already given away by request although its item may still
            // stand in the cell. Full stacks are left alone.
            if (!b || counts[static_cast<size_t>(j)] <= 0 || counts[static_cast<size_t>(j)] >= b->GetMaxStackCount() ||
                !b->CanStackWith(*a))
                continue;
            const SItemPos from{place, j % w, j / w};
            const SItemPos to{place, i % w, i / w};
            const int64_t sum = static_cast<int64_t>(counts[static_cast<size_t>(i)]) + counts[static_cast<size_t>(j)];
            if (byRequest) {
                MoveRequest(from, to);
            } else {
                SHoldSendGuard hold;
                // A refused move leaves the counts as they were, so they keep matching the cells.
                if (!ClientMove(from, to))
                    continue;
            }
            // The same split as in GridMove; the two must agree for the counts to stay true.
            if (sum > max) {
                counts[static_cast<size_t>(j)] = static_cast<int32_t>(sum - max);
                counts[static_cast<size_t>(i)] = max;
            } else {
                counts[static_cast<size_t>(j)] = 0;
                counts[static_cast<size_t>(i)] = static_cast<int32_t>(sum);
            }
        }
    }
}

// Merges stacks, sorts what is left and packs it from cell 0 on, row by row. The store is refused
// at once, as CanMove accepts no target there.
void SPlayerItemList::DoArange(int32_t place)
{
    if (place == ITEM_PLACE_STORE || !OwnerLive())
        return;
    SItemGrid* box = GetBoxByPlace(place);
    if (!box || box->GetWidth() > ITEM_ARRANGE_WIDTH_MAX || box->GetRows() > ITEM_ARRANGE_ROWS_MAX)
        return;
    // Merging comes first because it changes counts, which the sort compares, and empties cells.
    MergeStacks(place, nullptr, false);
    const int32_t w = box->GetWidth();
    std::vector<SItemOrderRec> order;
    for (int32_t i = 0; i < box->GetCellCount(); ++i) {
        const int32_t index = box->GetItemAt(i % w, i / w);
        if (index >= 0)
            order.push_back(SItemOrderRec{i % w, i / w, index, 0});
    }
    std::stable_sort(order.begin(), order.end(), SItemOrderLess);
    // Where each item stands now; exchanges move the displaced item.
    std::vector<int32_t> cellOf(order.size());
    // A cell is numbered column + row * width, so column 3 of row 1 in a box 8 wide is 11.
    for (size_t k = 0; k < order.size(); ++k)
        cellOf[k] = order[k].m_Col + order[k].m_Row * w;
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t target = static_cast<int32_t>(k);
        const int32_t now = cellOf[k];
        if (now == target)
            continue;
        SHoldSendGuard hold;
        if (!ClientMove(SItemPos{place, now % w, now / w}, SItemPos{place, target % w, target / w}))
            continue;
        // The move put the target's former item into the cell just left, so its record must
        // follow. If the first item goes from cell 2 to 0, the one that stood in 0 is now looked
        // for in 2.
        for (size_t m = k + 1; m < order.size(); ++m)
            if (cellOf[m] == target)
                cellOf[m] = now;
        cellOf[k] = target;
    }
}

// Merges the stacks of one template by move requests instead of client moves. Unlike DoArange, it
// does not turn the store away.
void SPlayerItemList::MergeStacksByReq(int32_t place, const SItemTemplateId& id)
{
    if (place < 1 || place > ITEM_PLACE_MAX || !OwnerLive())
        return;
    MergeStacks(place, &id, true);
}

// Gives scripts the buy-back columns in sorted order as a global table with keys from 1. If the
// first item sits in column 4 and the second in column 2, the table is {4, 2}. Without a script
// environment or a new table, the global keeps its earlier value.
void SPlayerItemList::RebuildBuyBack()
{
    IScriptEnv* env = SGetClientScriptEnv();
    const SItemGrid& box = m_Boxes[ITEM_PLACE_BUYBACK - 1];
    const int32_t w = box.GetWidth();
    std::vector<SItemOrderRec> order;
    for (int32_t i = 0; i < box.GetCellCount(); ++i) {
        const int32_t index = box.GetItemAt(i % w, i / w);
        if (index >= 0)
            order.push_back(SItemOrderRec{i % w, i / w, index, 1});
    }
    std::stable_sort(order.begin(), order.end(), SItemOrderLess);
    if (!env || !env->NewTable())
        return;
    lua_State* L = env->GetLuaState();
    for (size_t k = 0; k < order.size(); ++k) {
        lua_pushnumber(L, static_cast<lua_Number>(k + 1));
        lua_pushnumber(L, order[k].m_Col);
        // Key and value lie above the table, hence -3. The call pops both, leaving the table on
        // top for the next pass and for lua_setglobal.
        lua_settable(L, -3);
    }
    lua_setglobal(L, "BuyBackItems");
}
