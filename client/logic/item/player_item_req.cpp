// Item requests to the server: use, move, split, throw away, money moves, arranging and the
// protection settings. Checks what the client can before anything is sent.
#include <cstring>

#include "client/core/c2s_rpc.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_events.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/npc/npc.h"

namespace {

enum : uint8_t { REC_USE_ITEM = 10, REC_MOVE_ITEM = 11, REC_SPLIT_ITEM = 12, REC_THROW_ITEM = 13 };
constexpr int32_t kRequestTimeLimitMs = 10000;

// Writes the low 16 bits with the low byte first: 0x1234 goes out as 34 12, and a column of -1 as
// FF FF.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Source and target as the move and split records carry them.
void PutPositions(uint8_t* rec, const SItemPos& from, const SItemPos& to)
{
    // The source fills bytes 1 to 5 and the target bytes 6 to 10. Byte 0 belongs to the caller,
    // which has already put the record type there, so rec needs room for at least 11 bytes.
    rec[1] = static_cast<uint8_t>(from.m_Place);
    Put16(rec + 2, static_cast<uint32_t>(from.m_Col));
    Put16(rec + 4, static_cast<uint32_t>(from.m_Row));
    rec[6] = static_cast<uint8_t>(to.m_Place);
    Put16(rec + 7, static_cast<uint32_t>(to.m_Col));
    Put16(rec + 9, static_cast<uint32_t>(to.m_Row));
}

template <class... A>
bool NamedCall(const char* name, const A&... values)
{
    SC2SRPCCallerDef call(name);
    // When the arguments can't be pushed the call is dropped, so the server gets no call with part
    // of its values.
    if (!call.PushVal(values...))
        return false;
    return call.DoCall(false, kRequestTimeLimitMs, true);
}

}  // namespace

bool SPlayerItemList::SendMove(const SItemPos& from, const SItemPos& to) const
{
    uint8_t rec[11] = {REC_MOVE_ITEM};
    PutPositions(rec, from, to);
    return SSendToSvr(rec, sizeof rec, true, kRequestTimeLimitMs, true);
}

// Extends the 11-byte move layout by the count in bytes 11 to 14. The count is not checked here;
// ReqMoveItem lets through only values from 1 to one less than the stack.
bool SPlayerItemList::SendSplit(const SItemPos& from, const SItemPos& to, int32_t count) const
{
    uint8_t rec[15] = {REC_SPLIT_ITEM};
    PutPositions(rec, from, to);
    Put32(rec + 11, static_cast<uint32_t>(count));
    return SSendToSvr(rec, sizeof rec, false, kRequestTimeLimitMs, true);
}

bool SPlayerItemList::MoveRequest(const SItemPos& from, SItemPos to) const
{
    // Both local checks must pass before a record is built. The target is a by-value copy, so the
    // caller's position stays as it was.
    if (!CanEquipFrom(from, to) || !CanMove(from, to))
        return false;
    return SendMove(from, to);
}

// Equipment is not used but moved: it turns into a move request to the equipment place. The other
// accepted genres go through CheckUse and then a use record; an unlisted genre is refused.
bool SPlayerItemList::ReqUseItem(uint32_t id, uint32_t target, int32_t parameter, int32_t value)
{
    if (!OwnerLive())
        return false;
    const SNpc* npc = OwnerNpc();
    // A target of 0 stands for the owner's own npc, and it stays 0 when the owner has none.
    if (target == 0)
        target = npc ? npc->GetId() : 0;
    const SPlayerItem* e = FindEntry(id);
    const SItem* item = e ? SGetItem(e->m_Index) : nullptr;
    if (!item)
        return false;
    switch (item->GetGenre()) {
    case ITEM_GENRE_EQUIP:
        // Column -1 names no particular equipment slot. The target, parameter and value arguments
        // play no part on this path.
        return MoveRequest(SItemPos{e->m_Place, e->m_Col, e->m_Row}, SItemPos{ITEM_PLACE_EQUIP, -1, 0});
    case ITEM_GENRE_MEDICINE:
    case ITEM_GENRE_QUEST:
    case ITEM_GENRE_TARGET:
    case 6: {
        const int32_t code = item->CheckUse(npc, static_cast<int32_t>(target));
        // A refusal is reported to the scripts with its code and the item, and nothing is sent.
        if (code != ITEM_RES_USABLE) {
            SRaiseItemEvent("OnCheckUseItemFailed", code, SItemScriptObj(item));
            return false;
        }
        // One type byte and four 32-bit values at offsets 1, 5, 9 and 13 make the 17 bytes.
        uint8_t rec[17] = {REC_USE_ITEM};
        Put32(rec + 1, id);
        Put32(rec + 5, target);
        Put32(rec + 9, static_cast<uint32_t>(parameter));
        Put32(rec + 13, static_cast<uint32_t>(value));
        return SSendToSvr(rec, sizeof rec, true, kRequestTimeLimitMs, true);
    }
    default:
        return false;
    }
}

bool SPlayerItemList::ReqMoveItem(int32_t fromPlace, int32_t fromCol, int32_t toPlace, int32_t toCol, int32_t toRow,
                                  int32_t count)
{
    if (!OwnerLive())
        return false;
    const SItemPos from{fromPlace, fromCol, 0};
    const SItemPos to{toPlace, toCol, toRow};
    if (fromPlace != 0 && toPlace != 0) {
        const SItem* item = SGetItem(ItemAt(fromPlace, fromCol, 0));
        // Only a real part of a stack is split. With 20 in the stack, a count of 5 sends a split,
        // while 0 or 20 falls through to a move of the whole stack. The source row is taken as 0
        // on both paths.
        if (item && count > 0 && count < item->GetCount())
            return SendSplit(from, to, count);
    }
    return MoveRequest(from, to);
}

bool SPlayerItemList::ReqAutoMoveItem(int32_t fromPlace, int32_t fromCol, int32_t toPlace)
{
    if (!OwnerLive())
        return false;
    const SItem* item =
        fromPlace == ITEM_PLACE_EQUIP ? GetEquipment(fromCol) : SGetItem(ItemAt(fromPlace, fromCol, 0));
    if (!item)
        return false;
    // Column -1 is kept when the target is the equipment place, the same value ReqUseItem passes;
    // for a box FindFreeCell supplies the real cell.
    int32_t col = -1, row = 0;
    if (toPlace >= 1 && toPlace <= ITEM_PLACE_MAX) {
        SItemStackReq req{item->GetGenre(), item->GetDetailType(), item->GetParticular(), item->GetLevel(),
                          item->GetMaxStackCount(), item->GetCount(), item};
        // Places count from 1 and m_Boxes from 0, hence the minus one; the range test above keeps
        // the index valid. A full box raises an event so the scripts can tell the player.
        if (!m_Boxes[toPlace - 1].FindFreeCell(&req, col, row)) {
            SRaiseItemEvent("BackpackFull");
            return false;
        }
    } else if (toPlace != ITEM_PLACE_EQUIP) {
        return false;
    }
    // Count 0 asks for the whole stack, because ReqMoveItem splits only on a positive count.
    return ReqMoveItem(fromPlace, fromCol, toPlace, col, row, 0);
}

bool SPlayerItemList::ReqThrow(uint32_t id)
{
    const SPlayerItem* e = FindEntry(id);
    const SItem* item = e ? SGetItem(e->m_Index) : nullptr;
    // The test for item has to come before e is read: item is null whenever e is, so the short
    // circuit protects e->m_Place.
    if (!OwnerLive() || !item || (e->m_Place != ITEM_PLACE_BAG && e->m_Place != ITEM_PLACE_TASK) ||
        item->GetAttr(ITEM_ATTR_LOCK) > 0 || !item->CanDiscard())
        return false;
    uint8_t rec[5] = {REC_THROW_ITEM};
    Put32(rec + 1, id);
    return SSendToSvr(rec, sizeof rec, false, kRequestTimeLimitMs, true);
}

// Moves money between places 1 and 2 in the local boxes first, then tells the server. Returns 1
// when the local boxes were changed and 0 when the move was refused.
int32_t SPlayerItemList::MoveMoney(int32_t fromPlace, int32_t toPlace, int32_t amount, bool bound)
{
    const int32_t from = fromPlace - 1, to = toPlace - 1;
    const bool bagToStore = from == 0 && to == 1;
    const bool storeToBag = from == 1 && to == 0;
    if (!OwnerLive() || (!bagToStore && !storeToBag) || amount <= 0)
        return 0;
    SItemGrid& src = m_Boxes[from];
    SItemGrid& dst = m_Boxes[to];
    if (amount > (bound ? src.GetBindMoney() : src.GetMoney()))
        return 0;
    if (bound ? !src.AddBindMoney(-static_cast<int64_t>(amount)) : !src.AddMoney(-static_cast<int64_t>(amount)))
        return 0;
    // If the target box refuses the amount, it is put back into the source in the same currency,
    // so the local total stays the same.
    if (bound ? !dst.AddBindMoney(amount) : !dst.AddMoney(amount)) {
        if (bound)
            src.AddBindMoney(amount);
        else
            src.AddMoney(amount);
        return 0;
    }
    // The first argument gives the direction: 1 from bag to store, 0 from store to bag.
    NamedCall(bound ? "StoreBG" : "StoreG", static_cast<unsigned int>(bagToStore ? 1 : 0), amount);
    return 1;
}

bool SPlayerItemList::ReqArange(int32_t place) { return NamedCall("ReqArange", place); }
// A null text is replaced by a literal before the push, so PushVal is not handed a null pointer.
bool SPlayerItemList::ReqResetPwd(const char* a, const char* b) { return NamedCall("ReqRstBoxPwd", a ? a : "", b ? b : ""); }
bool SPlayerItemList::ReqChgLockUIState(int32_t a, uint32_t b) { return NamedCall("ReqChgLUS", a, static_cast<unsigned int>(b)); }
bool SPlayerItemList::ReqOpenProtectSetting(const char* text) { return NamedCall("ReqOpPS", text ? text : ""); }
