// Script functions of items, crafting rule lists, ground objects and armour sets whose script name
// or body departs from a native member; each is named after its script name, which the "invalid
// 'self'" error names. Truth values come back as 1 or 0.
#pragma once

#include <cstdint>
#include <string>

#include "bindings/client/client_bindings.h"
#include "client/core/client_cfg_data.h"
#include "client/core/tab_config.h"
#include "client/logic/item/item.h"
#include "client/logic/item/item_cfg.h"
#include "client/logic/item/obj_set.h"
#include "client/logic/item/player_shop_parts.h"
#include "client/logic/player_local/player.h"

// One armour-set row, pushed under the script type of that name; the same object as the item
// module's queryer.
class SArmorsetQueryer : public STabConfigQueryer {
public:
    int IsValid() const { return STabConfigQueryer::IsValid() ? 1 : 0; }
    const char* GetDesc() const { return GetStr(2); }
    const char* GetName() const { return GetStr(1); }
};
static_assert(sizeof(SArmorsetQueryer) == sizeof(STabConfigQueryer), "the script queryer is the native one");

inline SArmorsetQueryer* SAsArmorsetQueryer(STabConfigQueryer* q) { return static_cast<SArmorsetQueryer*>(q); }

// --- SItem: identity and template ---
inline int GetLevelRequirement(SItem* self) { return self->GetAttr(ITEM_ATTR_LVREQ); }
inline int IsType(SItem* self, int, int, int, int) { return self->IsType(0); }
inline unsigned int GetSellId(SItem* self) { return static_cast<uint32_t>(self->GetMallGoods()); }
inline int IsEquip(SItem* self) { return self->GetGenre() == ITEM_GENRE_EQUIP ? 1 : 0; }
inline void SetID(SItem* self, unsigned int id) { self->SetItemId(id); }
inline SLPCSTR GetItemTemplateStrCfg(SItem* self, int column)
{
    SLPCSTR box;
    box.m_Text = self->GetItemTemplateStrCfg(column);
    return box;
}
inline int IsPersuiting(SItem* self, SPlayer* player)
{
    return player && self->IsPersuiting(player->GetNpc()) ? 1 : 0;
}
inline int IsMatchTalentRequirement(SItem* self, SPlayer*) { return self->IsMatchTalentRequirement(); }

// --- SItem: state ---
inline unsigned int IsBind(SItem* self) { return static_cast<uint32_t>(self->GetAttr(ITEM_ATTR_BIND)); }
inline int IsLocked(SItem* self) { return self->GetAttr(ITEM_ATTR_LOCK) > 0 ? 1 : 0; }
inline int GetDurability(SItem* self) { return self->GetAttr(ITEM_ATTR_CUR_DUR); }
inline int GetMaxDurability(SItem* self) { return self->GetAttr(ITEM_ATTR_MAX_DUR); }
inline int IsBroken(SItem* self) { return self->GetAttr(ITEM_ATTR_CUR_DUR) == 0 ? 1 : 0; }
inline int GetSlotCount(SItem* self) { return self->GetSlots().GetCount(); }
inline int GetInlayedCount(SItem* self) { return self->GetSlots().GetInlaidCount(); }
inline SStatus* GetDescInlayStatus(SItem*, int, int) { return nullptr; }
// The item record fills no arrange description and no compound flag.
inline const char* GetInlayArrangeDesc(SItem*) { return ""; }
inline int GetCompoundFlag(SItem*) { return 0; }
inline int GetUnBindCnt(SItem* self) { return self->GetAttr(ITEM_ATTR_UNBIND_CNT); }
inline int IsIdentified(SItem* self, int) { return self->IsIdentified(); }
inline int IsActivated(SItem* self) { return self->IsActivated(1) ? 1 : 0; }
inline int GetBasicAttr(SItem* self) { return self->GetBasicAttr(0); }
inline std::string GetOverdateTime(SItem* self) { return self->GetOverdateTime(); }
inline int GetUseTimes(SItem* self) { return self->GetAttr(ITEM_ATTR_USES); }
inline void ChgBind(SItem* self, unsigned int state) { self->ChgBind(ITEM_ATTR_BIND, static_cast<int32_t>(state)); }
inline const char* GetBaseAttrName(SItem* self)
{
    auto* table = static_cast<STabConfigHelper*>(SGetItemAttrTypeCfg());
    return table ? table->GetStr(self->GetAttr(ITEM_ATTR_BASE_ID), 1) : "";
}
inline int GetBaseAttrVal(SItem* self) { return self->GetAttr(ITEM_ATTR_BASE_VAL); }
inline int IsPackItem(SItem* self) { return self->GetPackItems().empty() ? 0 : 1; }
inline int GetPackItemNum(SItem* self) { return static_cast<int>(self->GetPackItems().size()); }
inline void SetForgeLvl(SItem* self, int level) { self->SetForgeLvl(static_cast<uint16_t>(level)); }
inline void Enable(SItem* self, SNpc* npc, unsigned int on, int) { self->Enable(npc, static_cast<int32_t>(on)); }
inline std::string GetInlaidGemStr(SItem* self, int slot) { return self->GetInlaidGemStr(slot); }
inline int GetEmptySlotCount(const SItem* self) { return self->GetSlots().GetEmptyCount(); }

// --- SClientCompound: position i of the local player's filtered list ---
inline int GetNum(SClientCompound*)
{
    SPlayer* player = SGetLocalPlayer();
    return player ? static_cast<int>(player->GetCompound().GetFiltered().size()) : 0;
}
inline int GetMoneyVal(SClientCompound*, int i, int) { return SClientCompound::GetMoneyVal(i); }

// --- SArmorSetState ---
inline unsigned int IsPartActivated(SArmorSetState* self, int part)
{
    return part >= 0 && part < ITEM_EQUIP_PARTS ? self->m_PartFlags[part] : 0;
}
