// SPlayerItemList: everything the local player carries: nine equipment slots and twelve boxes
// with their money, an index of the held items by id, the restore list, the screen locks and the
// upgradable equipment; applies the item messages, moves and arranges items, and sends the item
// requests. One per player object; the player reaches it, it reaches the player through the
// owner hooks below (the player part sits above the items).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/int_range.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/item_grid.h"
#include "client/logic/item/item_slot.h"

class SItem;
class SNpc;
class SNpcAttrModifier;
class SPlayerItemList;

enum : int32_t {
    ITEM_PLACE_EQUIP = 0,
    ITEM_PLACE_BAG = 1,
    ITEM_PLACE_STORE = 2,
    ITEM_PLACE_BAG_SLOTS = 5,
    ITEM_PLACE_STORE_SLOTS = 6,
    ITEM_PLACE_TASK = 7,
    ITEM_PLACE_BUYBACK = 9,
    ITEM_PLACE_GEMS = 10,
    ITEM_PLACE_TRYON = 11,
    ITEM_PLACE_MAX = 12,
    ITEM_BOX_COUNT = 12,
    ITEM_LIST_MAX = 280,
    ITEM_RESTORE_MAX = 12,
    ITEM_GEM_ROOM_START = 16,
    ITEM_ARRANGE_WIDTH_MAX = 240,
    ITEM_ARRANGE_ROWS_MAX = 160,
    // Removal reasons the client names.
    ITEM_RMV_SOLD = 3,
    ITEM_RMV_DROPPED = 4,
    ITEM_RMV_MERGED = 9,
};

class SPlayerBuySell;
class SPlayerItemViewer;
class SPlayerCompound;

// What the item list needs of its owning player. Installed once by the player part; without it
// no owner is live.
class IItemListOwner {
public:
    virtual ~IItemListOwner() = default;
    // The list of a live player of that pool index, else null.
    virtual SPlayerItemList* GetItemList(int32_t owner) = 0;
    // Pool index of the local player, -1 outside the game.
    virtual int32_t GetLocalOwner() = 0;
    // The owner's character, or null.
    virtual SNpc* GetNpc(int32_t owner) = 0;
    virtual int32_t GetTaskVal(int32_t owner, int32_t i) = 0;
    // The task part's hooks: the bag changed; an item of genre 3 was lost.
    virtual void OnBagChged(int32_t owner) = 0;
    virtual void OnItemLost(int32_t owner, const SItemTemplateId& id) = 0;
    // What the shop, viewer and crafting parts read of their player (0 / nothing without one).
    virtual uint32_t GetPlayerId(int32_t owner) = 0;
    virtual const char* GetPlayerName(int32_t owner) = 0;
    virtual void RegUIPos(int32_t owner) = 0;
    virtual int32_t GetVipScore(int32_t owner) = 0;
    virtual int32_t GetFatigue(int32_t owner) = 0;
    virtual SPlayerBuySell* GetBuySell(int32_t owner) = 0;
    virtual SPlayerItemViewer* GetItemViewer(int32_t owner) = 0;
    virtual SPlayerCompound* GetCompound(int32_t owner) = 0;
};
// The current logic world's "item list owner"; null without one.
IItemListOwner* SGetItemListOwner();
SPlayerItemList* SGetOwnerItemList(int32_t owner);
// The local player's list, or null.
SPlayerItemList* SGetLocalItemList();

// A held item: its pool index and position.
struct SPlayerItem {
    int32_t m_Index = -1;
    int32_t m_Place = -1;
    int32_t m_Col = -1;
    int32_t m_Row = -1;
};

// One entry of an arrange or buy-back list.
struct SItemOrderRec {
    int32_t m_Col = 0;
    int32_t m_Row = 0;
    int32_t m_Index = -1;
    int32_t m_Flag = 0;
};
// a before b in arranged boxes and the buy-back list.
bool SItemOrderLess(const SItemOrderRec& a, const SItemOrderRec& b);

// Item positions as the moves name them.
struct SItemPos {
    int32_t m_Place = 0;
    int32_t m_Col = 0;
    int32_t m_Row = 0;
};

// Main thread only.
class SPlayerItemList {
public:
    SPlayerItemList();
    ~SPlayerItemList();
    SPlayerItemList(const SPlayerItemList&) = delete;
    SPlayerItemList& operator=(const SPlayerItemList&) = delete;

    // --- life cycle ---
    void InitItemList(int32_t owner);
    void ClearItemList();
    int32_t GetOwner() const { return m_Owner; }

    // --- server messages (categories 94..104, 111) ---
    // A raw record is decoded by the item module's layouts, or refused with the one line.
    void ProcessSvrMsg(const uint8_t* msg, uint32_t len);
    void ProcessRecord(const SRecordValues& v);

    // --- items ---
    // Adds the item at the position; *merged tells when it went into an existing stack.
    bool AddItem(int32_t index, int32_t place, int32_t col, int32_t row, int32_t notify, bool* merged = nullptr);
    bool RemoveItem(uint32_t id, int32_t reason);
    const SPlayerItem* FindEntry(uint32_t id) const;
    int32_t GetItemCount() const { return static_cast<int32_t>(m_Items.size()); }
    SItemGrid* GetBox(int32_t box) { return box >= 0 && box < ITEM_BOX_COUNT ? &m_Boxes[box] : nullptr; }
    const SItemGrid* GetBox(int32_t box) const { return box >= 0 && box < ITEM_BOX_COUNT ? &m_Boxes[box] : nullptr; }
    SItemGrid* GetBoxByPlace(int32_t place) { return GetBox(SOneBasedIndex(place)); }

    // --- script-visible queries ---
    SItem* GetEquipment(int32_t i) const;
    SItem* GetEquipedItemByIdx(int32_t i) const { return GetEquipment(i); }
    int32_t GetEquipProficiency(int32_t i) const { return i >= 0 && i < ITEM_EQUIP_PARTS ? m_Equip[i].m_Proficiency : 0; }
    bool HaveItemEquiped(int32_t d, int32_t p, int32_t l) const;
    int32_t GetWeaponType() const;
    SItem* SearchID(uint32_t id) const;
    SItem* FindSameItem(uint32_t id) const { return SearchID(id); }
    SItem* FindSameItem(int32_t g, int32_t d, int32_t p, int32_t l) const;
    int32_t GetItemPlaceByID(uint32_t id) const;
    int32_t GetItemUIPosByID(uint32_t id) const;
    SItem* GetItemByPlace(int32_t place, int32_t col) const;
    SItem* FindInAllbox(int32_t g, int32_t d, int32_t p, int32_t l) const;
    SItem* FindColorInItemBox(int32_t g, int32_t d, int32_t p, int32_t l, int32_t colour, bool unlockedOnly,
                              bool atLeast);
    void BeginIter();
    SItem* NextIter(int32_t mask);
    int32_t GetMoney(int32_t box) const { return GetBox(box) ? m_Boxes[box].GetMoney() : 0; }
    int32_t GetBindMoney(int32_t box) const { return GetBox(box) ? m_Boxes[box].GetBindMoney() : 0; }
    int32_t GetItemboxMoney() const { return m_Boxes[0].GetMoney(); }
    int32_t GetItemboxBindMoney() const { return m_Boxes[0].GetBindMoney(); }
    int32_t GetMoneyByPlace(int32_t place) const { return GetMoney(SOneBasedIndex(place)); }
    // Kind 0 cell count, 1 open size, 2 used cells, 3 free cells.
    int32_t GetRoomSize(int32_t box, int32_t kind) const;
    int32_t GetSizeByPlace(int32_t place, int32_t kind) const;
    void SetValidSizeByPlace(int32_t place, int32_t n);
    void ProcessBagSized(int32_t box, int32_t n);
    void SetBackpackSize(int32_t n);
    void RefreshBackpackSize();
    int64_t CountItemInBox(int32_t g, int32_t d, int32_t p) const { return m_Boxes[0].CountByTemplate(g, d, p); }
    int64_t CountItemInTaskBox(int32_t g, int32_t d, int32_t p) const { return m_Boxes[6].CountByTemplate(g, d, p); }
    int64_t CountItemInAllBox(int32_t g, int32_t d, int32_t p, int32_t l, bool all) const;
    int64_t CountUnlockedItemInBox(int32_t g, int32_t d, int32_t p, int32_t l, int32_t colour) const
    {
        return m_Boxes[0].CountUnlocked(g, d, p, l, colour);
    }
    int64_t CountGemsInRoom(int32_t g, int32_t d, int32_t p) const { return m_Boxes[9].CountByTemplate(g, d, p); }
    int64_t GetTotalGem(int32_t g, int32_t d, int32_t p) const { return CountGemsInRoom(g, d, p); }
    int32_t GetOpenedGemSpace() const { return m_Boxes[9].GetOpenSize() - ITEM_GEM_ROOM_START; }
    void OpenGemSpace(int32_t n);
    int32_t GetItemStringID(int32_t code) const;
    int32_t GetCurAlchemyTimes() const;
    int32_t GetTotalFreerunTimes() const { return 0; }
    // The repair cost of the held item of the id (0 when absent), and of the nine equipment slots.
    int32_t CalcRepairMoney(uint32_t id) const;
    int32_t CalcRepaireAllMoney() const;
    void PlayItemSound(int32_t key) const;
    void ProcRepackagedItem(uint32_t id, const char* text);
    bool IsProtectPwdExist() const { return (m_ProtectFlags & 1) != 0; }
    void SetProtectState(int32_t flags);
    void SetLockMaskVal(int32_t v) { m_LockMask = v; }
    bool IsUILocked(int32_t kind) const;
    int32_t GetUseCounter() const { return m_UseCounter; }
    void ReqRenew() {}
    void ReqUpgradeArmorSet() {}
    void SubVisibleEquipAttr(SNpcAttrModifier& modifier) const;
    bool ClientAddToRoom(int32_t index, int32_t box);
    // The price of opening n more cells of a box: bag-space costs of the rows after its open size.
    int64_t GetAddRoomSizeCost(int32_t place, int32_t n) const;
    // text is "%d,%d,%d,%d": the gem room has a cell for one item of that kind, or a >= b.
    bool HasEnoughGemRoom(const char* text, int32_t a, int32_t b) const;
    // 0 when the gem of the slot can be taken out into the gem room, else a result code.
    int32_t CheckCanDistiInlay(const SItem* item, int32_t slot) const;
    SItem* GetArmorSetEquipItem(int32_t k) const;
    // The try-on box: a client copy of a mall item on the model; 0, or -1 when refused.
    int32_t TryOnItem(const SItem* item);
    void ClearTryOn();
    void ClearTryOnCell(int32_t col);
    SItem* FindCanForgeItem(int32_t slot) const;
    const SArmorSetState* FindArmorSetState(int32_t id) const { return m_Armorset.FindState(id); }
    int32_t GetUpgradableCount() const { return static_cast<int32_t>(m_Upgradable.size()); }
    int32_t GetUpgradeStoneKindCount() const { return static_cast<int32_t>(m_StoneKinds.size()); }

    // --- restore list ---
    void SyncRestoreItem(uint32_t id);
    void PushToRestoreList(int32_t index, int32_t col, int32_t row);
    bool RemoveFromRestore(int32_t i);
    int32_t GetRestoreCnt() const { return static_cast<int32_t>(m_Restore.size()); }
    SItem* GetRestoreItem(int32_t i) const;
    int32_t ReqGetRestoreItem(int32_t i) const;

    // --- money of the player logic ---
    bool Earn(int64_t n);
    bool Pay(int64_t n);
    // Money values of the player's info sync; a negative value is refused.
    void SetItemboxMoney(int32_t box, int64_t money);
    void SetItemboxBindMoney(int32_t box, int64_t money);
    int32_t GetFreeCells(int32_t box) const { return GetBox(box) ? m_Boxes[box].FreeCells() : 0; }

    // --- moves and arranging ---
    bool CanMove(const SItemPos& from, const SItemPos& to) const;
    bool CanEquipFrom(const SItemPos& from, SItemPos& to) const;
    bool ClientMove(const SItemPos& from, const SItemPos& to);
    void DoArange(int32_t place);
    void MergeStacksByReq(int32_t place, const SItemTemplateId& id);
    void RebuildBuyBack();

    // --- requests ---
    bool ReqUseItem(uint32_t id, uint32_t target, int32_t parameter, int32_t value);
    bool ReqMoveItem(int32_t fromPlace, int32_t fromCol, int32_t toPlace, int32_t toCol, int32_t toRow, int32_t count);
    bool ReqAutoMoveItem(int32_t fromPlace, int32_t fromCol, int32_t toPlace);
    bool ReqThrow(uint32_t id);
    int32_t ReqMoveMoney(int32_t fromPlace, int32_t toPlace, int32_t amount) { return MoveMoney(fromPlace, toPlace, amount, false); }
    int32_t ReqMoveBindMoney(int32_t fromPlace, int32_t toPlace, int32_t amount) { return MoveMoney(fromPlace, toPlace, amount, true); }
    bool ReqArange(int32_t place);
    bool ReqResetPwd(const char* a, const char* b);
    bool ReqChgLockUIState(int32_t a, uint32_t b);
    bool ReqOpenProtectSetting(const char* text);

private:
    struct SEquipSlot {
        int32_t m_Index = -1;
        int32_t m_Proficiency = 0;
    };

    bool OwnerLive() const { return SGetOwnerItemList(m_Owner) == this; }
    SNpc* OwnerNpc() const;
    void OnBagChged() const;
    // The look of slot s follows the new item (or none).
    void SetSlot(int32_t s, int32_t index);
    bool EquipTest(const SItem& item, int32_t slot) const;
    static int32_t BagSize(const SItem* item, int32_t kind);
    bool IsBagFull() const { return m_Boxes[0].FreeCells() <= 0; }
    void CheckBagState(bool wasFull) const;
    void NotifyBoxChged(int32_t place, int32_t col, const SItem* item);
    void RaiseBagSized(int32_t place) const;
    void OfferUpgradable(uint32_t id);
    void LeaveUpgradable(uint32_t id);
    void TellArmorset();
    void DestroyItem(int32_t index) const;

    // Server messages.
    void OnPutItem(const SRecordValues& v);
    void OnSyncAttr(const SRecordValues& v);
    void OnItemRemoved(const SRecordValues& v);
    void OnPosCleared(const SRecordValues& v);
    void OnItemMoved(const SRecordValues& v);
    void OnProficiency(const SRecordValues& v);
    void OnMoney(const SRecordValues& v);
    void OnBindMoney(const SRecordValues& v);
    void OnCoolDown(const SRecordValues& v);
    // The index of the item at a position (slot for place 0), -1 when none.
    int32_t ItemAt(int32_t place, int32_t col, int32_t row) const;

    // Moves.
    bool EquipFromBox(const SItemPos& from, int32_t slot);
    bool Unequip(int32_t slot, const SItemPos& to);
    bool GridMove(const SItemPos& from, const SItemPos& to);
    void SetEntryPos(uint32_t id, int32_t place, int32_t col, int32_t row);
    void CallActiveResonance(int32_t phase) const;
    // Visits the partial stacks of a box (of one template when id is given) and merges the later
    // ones into each, on the client or by move requests.
    void MergeStacks(int32_t place, const SItemTemplateId* id, bool byRequest);
    bool SendMove(const SItemPos& from, const SItemPos& to) const;
    bool SendSplit(const SItemPos& from, const SItemPos& to, int32_t count) const;
    bool MoveRequest(const SItemPos& from, SItemPos to) const;
    int32_t MoveMoney(int32_t fromPlace, int32_t toPlace, int32_t amount, bool bound);

    int32_t m_Owner = -1;
    SEquipSlot m_Equip[ITEM_EQUIP_PARTS];
    SItemGrid m_Boxes[ITEM_BOX_COUNT];
    std::map<uint32_t, SPlayerItem> m_Items;
    std::map<uint32_t, SPlayerItem>::iterator m_Iter;
    SArmorsetMonitor m_Armorset;
    int32_t m_LockMask = 127;
    std::vector<SPlayerItem> m_Restore;
    int32_t m_ProtectFlags = 0;
    int32_t m_UseCounter = 0;
    // Item ids of the upgradable equipment (ids survive the index's rebalancing).
    std::vector<uint32_t> m_Upgradable;
    std::vector<SItemTemplateId> m_StoneKinds;
};
