// Script functions of the item list, the item module, shop trade, item viewing and rewards whose
// script name, arguments or body depart from a native member; each is named after its script
// name, which the "invalid 'self'" error names. Truth values come back as 1 or 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/int_range.h"
#include "bindings/client/item_glue.h"
#include "client/core/client_cfg_data.h"
#include "client/core/derived_cfg.h"
#include "client/core/tab_config.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/item_mgr.h"
#include "client/logic/item/player_item_list.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player/def_player_rwder.h"

// The attribute type table as scripts hold it: one object whose function reads the loaded table,
// so a table reloaded under the script is the one it reads.
struct SItemAttrTypeCfg {
    // The type picks the row, through the one-based index, and the name column picks the cell. A
    // table that is not loaded and a cell without text both give "", so scripts never get nil.
    const char* GetAttrName(int attrType) const
    {
        const STabConfigHelper* t = SGetItemAttrTypeTable();
        const char* name = t ? t->GetStr(SOneBasedIndex(attrType), ATTRTYPE_NAME) : nullptr;
        return name ? name : "";
    }
};

// One shared object for all callers, alive until the program ends. It has no fields, so sharing it
// shares no state; callers must not delete it.
inline SItemAttrTypeCfg* SScriptItemAttrTypeCfg()
{
    static SItemAttrTypeCfg table;
    return &table;
}

// Value of key n of the item settings' text section; "" outside.
inline const char* SScriptItemStrVar(int n)
{
    const SItemCfg* cfg = SGetItemCfgIni();
    // Missing settings and a missing key take the same way out: a null text, turned into "" below.
    const char* text = cfg ? cfg->GetStr(ITEMCFG_SEC_STR, n) : nullptr;
    return text ? text : "";
}

// 64-bit sums as script ints, saturated.
inline int SScriptSumInt(int64_t n)
{
    // The lower bound is applied first, then the upper: 3000000000 becomes 2147483647 and
    // -3000000000 becomes -2147483648. A bare cast could turn a large sum into a negative number.
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(n, std::numeric_limits<int32_t>::min()),
                                              std::numeric_limits<int32_t>::max()));
}

// --- SPlayerItemList ---
// Rows of the script's places are always 0.
inline void ReqMoveItem(SPlayerItemList* self, int sp, int sc, int tp, int tc, int count)
{
    // The 0 is the target row, which the script does not pass. It goes before the count; left out,
    // the count would land in the row's place.
    self->ReqMoveItem(sp, sc, tp, tc, 0, count);
}
// The last number is accepted because scripts pass it, and then dropped.
inline void ReqAutoMoveItem(SPlayerItemList* self, int sp, int sc, int tp, int) { self->ReqAutoMoveItem(sp, sc, tp); }
inline SArmorSetState* FindArmorSetState(SPlayerItemList* self, unsigned int id)
{
    // The member returns a pointer to const, while the script side takes a plain one, so const is
    // cast away. The id keeps its bits in the cast: 4294967295 becomes -1.
    return const_cast<SArmorSetState*>(self->FindArmorSetState(static_cast<int32_t>(id)));
}
inline int IsProtectPwdExist(SPlayerItemList* self) { return self->IsProtectPwdExist() ? 1 : 0; }
// The level is not compared.
inline int CountItemInBox(SPlayerItemList* self, int g, int d, int p, int)
{
    return SScriptSumInt(self->CountItemInBox(g, d, p));
}
// Unlike in CountItemInBox, the level is passed on here.
inline int CountUnlockedItemInBox(SPlayerItemList* self, int g, int d, int p, int l)
{
    return SScriptSumInt(self->CountUnlockedItemInBox(g, d, p, l, -1));
}
// The two flags arrive as numbers, and any value but 0 counts as true, so 2 works like 1.
inline SItem* FindColorInItemBox(SPlayerItemList* self, int g, int d, int p, int l, int colour, unsigned int unlocked,
                                 unsigned int atLeast)
{
    return self->FindColorInItemBox(g, d, p, l, colour, unlocked != 0, atLeast != 0);
}
// Both script arguments are ignored; the request goes out the same whatever they hold.
inline void ReqRenew(SPlayerItemList* self, unsigned int, int) { self->ReqRenew(); }
// The cast keeps all 32 bits, so a mask with the top bit set arrives as a negative number with the
// same bits.
inline void SetLockMaskVal(SPlayerItemList* self, unsigned int mask) { self->SetLockMaskVal(static_cast<int32_t>(mask)); }
inline int IsUILocked(SPlayerItemList* self, int kind) { return self->IsUILocked(kind) ? 1 : 0; }
// A cost beyond the int range stays at 2147483647 and does not wrap round to a negative price.
inline int GetAddRoomSizeCost(SPlayerItemList* self, int place, int count)
{
    return SScriptSumInt(self->GetAddRoomSizeCost(place, count));
}
inline int RemoveFromRestore(SPlayerItemList* self, int i) { return self->RemoveFromRestore(i) ? 1 : 0; }
// The fourth number is dropped, so the count is the same for any level a script passes;
// GetTotalGem does likewise.
inline int CountGemsInRoom(SPlayerItemList* self, int g, int d, int p, int)
{
    return SScriptSumInt(self->CountGemsInRoom(g, d, p));
}
inline int GetTotalGem(SPlayerItemList* self, int g, int d, int p, int)
{
    return SScriptSumInt(self->GetTotalGem(g, d, p));
}
inline void ReqUpgradeArmorSet(SPlayerItemList* self, int, int, unsigned int) { self->ReqUpgradeArmorSet(); }
// Only the key selects the item; the number before it is not used.
inline SItem* GetArmorSetEquipItem(SPlayerItemList* self, int, int key) { return self->GetArmorSetEquipItem(key); }
// Answers 0 without touching the list, whatever its state.
inline int GetArmorVipLimit(SPlayerItemList*) { return 0; }
inline int HasEnoughGemRoom(SPlayerItemList* self, const char* text, int a, int b)
{
    return self->HasEnoughGemRoom(text, a, b) ? 1 : 0;
}
// Scripts pass only the id; the member's second argument is fixed at 0.
inline int Remove(SPlayerItemList* self, unsigned int id) { return self->RemoveItem(id, 0) ? 1 : 0; }
inline int ClientAddToRoom(SPlayerItemList* self, int index, int box) { return self->ClientAddToRoom(index, box) ? 1 : 0; }

// --- SPlayerBuySell and SPlayerItemViewer ---
inline void ReqBuy(SPlayerBuySell* self, int shopId, unsigned int entry, int count)
{
    self->ReqBuy(shopId, static_cast<int32_t>(entry), count);
}
inline SSellItemInfo* GetSaleInfo(SPlayerBuySell* self, int shopId, unsigned int entry)
{
    return self->GetSaleInfo(shopId, static_cast<int32_t>(entry));
}
inline SArmorSetState* GetArmorsetState(SPlayerItemViewer* self, unsigned int id)
{
    return const_cast<SArmorSetState*>(self->GetArmorsetState(static_cast<int32_t>(id)));
}

// --- SItemMgr ---
inline SArmorsetQueryer* GetDescArmorset(SItemMgr* self, unsigned int id)
{
    // The member's result is not handed out as it is: it goes through a conversion to the queryer
    // type that scripts work with.
    return SAsArmorsetQueryer(self->GetDescArmorset(static_cast<int32_t>(id)));
}
inline unsigned int GetItemDlgId(SItemMgr* self, int g, int d, int p, int l)
{
    // Here the cast runs from signed to unsigned, so a native -1 reaches the script as 4294967295.
    return static_cast<uint32_t>(self->GetItemDlgId(g, d, p, l));
}
// The member is static, so self only serves the method-call form of the script.
inline int GetEquipPosSubType(SItemMgr*, int pos) { return SItemMgr::GetEquipPosSubType(pos); }
// This and the four functions below drop their number: the native members take none, so the answer
// does not depend on it.
inline const char* GetFeedMethodDesc(SItemMgr* self, int) { return self->GetFeedMethodDesc(); }
inline const char* GetItemRenewMethordDesc(SItemMgr* self, int) { return self->GetItemRenewMethordDesc(); }
inline int GetItemRenewMethordCost(SItemMgr* self, int) { return self->GetItemRenewMethordCost(); }
inline SItem* GetMemGainsItem(SItemMgr* self, int) { return self->GetMemGainsItem(); }
inline SItem* GetMemGainsChkItem(SItemMgr* self, int) { return self->GetMemGainsChkItem(); }
inline unsigned int GetGlobalItemRp(SItemMgr* self) { return static_cast<uint32_t>(self->GetGlobalItemRp()); }
inline int GetAppendAttrMaxNum(SItemMgr*) { return SItemMgr::GetAppendAttrMaxNum(); }
// The spare number reaches the module, which does not use it.
inline int CreateItem(SItemMgr* self, int g, int d, int p, int l, int count, unsigned int itemId, unsigned int spare)
{
    // The braces fill the id by position, so the order g, d, p, l has to match the order of its
    // fields.
    const SItemTemplateId id{g, d, p, l};
    return self->CreateItem(id, count, itemId, static_cast<int32_t>(spare));
}

// --- SDefPlayerRwder ---
inline SItem* GetRwdDescItemByIdx(SDefPlayerRwder* self, int i)
{
    // Each step depends on the one before: without an id the manager is not asked for, and without
    // a manager the result is null. The id is dereferenced only when both exist.
    const SItemTemplateId* id = self->GetRwdItemIdByIdx(i);
    SItemMgr* mgr = id ? SGetWorldItemMgr() : nullptr;
    return mgr ? mgr->GetDescItemById(*id) : nullptr;
}
