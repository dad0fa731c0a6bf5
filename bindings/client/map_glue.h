// Script functions of logic maps, the map module and instance choice whose script name, arguments
// or body depart from a native member; each is named after its script name, which the
// "invalid 'self'" error names. Truth values come back as 1 or 0.
#pragma once

#include <cstdint>

#include "base/logic_math.h"
#include "client/logic/item/item.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/map/instance_cfg.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/map/map_set.h"
#include "client/logic/map/player_instance_choicer.h"
#include "client/logic/player_local/player.h"

// The module's seed word as scripts hold it: a value without a class table.
using SlPMapSeed = uint32_t;

// --- SLMap ---
inline int IsInstance(SLMap* self) { return self->IsInstance() ? 1 : 0; }
inline int IsGamingInstance(SLMap* self) { return self->IsGamingInstance() ? 1 : 0; }
inline int IsGameEnd(SLMap* self) { return self->IsGameEnd() ? 1 : 0; }
inline int IsBattle(SLMap* self) { return self->IsBattle() ? 1 : 0; }
inline int CanReplay(SLMap* self) { return self->CanReplay() ? 1 : 0; }
inline int IsBossDead(SLMap* self) { return self->IsBossDead() ? 1 : 0; }
inline int CanUseCreature(SLMap* self) { return self->CanUseCreature() ? 1 : 0; }
inline int HaveSpecialFlagBit(SLMap* self, int mask) { return self->HaveSpecialFlagBit(static_cast<uint32_t>(mask)) ? 1 : 0; }
inline void SetSpecialFlags(SLMap* self, int flags) { self->SetSpecialFlags(static_cast<uint32_t>(flags)); }
inline int IsCate(SLMap* self, int cate) { return self->IsCate(cate) ? 1 : 0; }
inline int CanRoll(SLMap* self) { return self->CanRoll() ? 1 : 0; }
// The name is type-tested only.
inline SNpc* FindNpcByTemplateId(SLMap* self, unsigned int id, const char*)
{
    return self->FindNpcByTemplateId(static_cast<int32_t>(id));
}
inline void PlayAudio(SLMap* self, unsigned int id, unsigned int second)
{
    self->PlayAudio(static_cast<int32_t>(id), static_cast<int32_t>(second));
}
inline void StopAudio(SLMap* self, unsigned int id) { self->StopAudio(static_cast<int32_t>(id)); }
inline void EnableSpawn(SLMap* self, const char* group, unsigned int enable, int a, int b)
{
    self->GetSpawner().EnableSpawn(group, enable != 0, a, b);
}

// --- SMapSet ---
inline SMapSet* SScriptMapSet() { return SGetMapSet(); }
inline int ReloadScripts(SMapSet* self) { return self->ReloadScripts() ? 1 : 0; }
inline int GetInstanceMinLv(SMapSet* self, unsigned int t, int) { return self->GetInstanceMinLv(static_cast<int32_t>(t)); }
inline int GetReqPlayerCount(SMapSet* self, unsigned int t, int) { return self->GetReqPlayerCount(static_cast<int32_t>(t)); }
inline int GetRecommendLv(SMapSet* self, unsigned int t, int) { return self->GetRecommendLv(static_cast<int32_t>(t)); }
inline int ChkIsHeroInst(SMapSet* self, unsigned int g, int idx)
{
    return self->ChkIsHeroInst(static_cast<int32_t>(g), idx) ? 1 : 0;
}
inline void AddExtraTrapData(SMapSet* self, unsigned int t, int from, int to, const char* desc)
{
    self->AddExtraTrapData(static_cast<int32_t>(t), static_cast<uint32_t>(from), static_cast<uint32_t>(to), desc ? desc : "");
}
// The second number is read and not used.
inline const char* GetMapEnterDesc(SMapSet* self, unsigned int t, int)
{
    const char* text = self->GetMapEnterDesc(static_cast<int32_t>(t));
    return text ? text : "";
}
inline unsigned int GetMapEnterMapId(SMapSet* self, unsigned int t, int) { return self->GetMapEnterMapId(static_cast<int32_t>(t)); }
inline SItem* GetInstRewardItem(SMapSet* self, unsigned int t, int hero, int index)
{
    return static_cast<SItem*>(self->GetInstRewardItem(static_cast<int32_t>(t), hero, index));
}
// The player form: the full check with the player's pool index.
inline int BasicChkCanEnter(SMapSet* self, unsigned int t, SPlayer* player, int lv)
{
    return player && self->BasicChkCanEnter(static_cast<int32_t>(t), player->GetIndex(), lv, 32767) == 0 ? 1 : 0;
}
// The copy number is not used.
inline SLMap* FindMap(SMapSet* self, unsigned int t, unsigned int) { return self->FindMap(static_cast<int32_t>(t)); }
inline int FindMapIdx(SMapSet* self, unsigned int t, unsigned int) { return self->FindMapIdx(static_cast<int32_t>(t)); }
inline int IsInstanceGroupMapSubLvEnabled(SMapSet* self, unsigned int g, int idx, int lv)
{
    return self->IsInstanceGroupMapSubLvEnabled(static_cast<int32_t>(g), idx, lv) ? 1 : 0;
}
// The position is type-tested and reaches the module, which does not read it.
inline void ReloadCilent(SMapSet* self, unsigned int t, SLogicVector* pos, int lv, int mode)
{
    const SLogicVector none;
    self->ReloadCilent(static_cast<int32_t>(t), pos ? *pos : none, lv, mode);
}
// The module's own stored position, not a copy.
inline SLogicVector* FindLocalNpcPath(SMapSet* self, unsigned int npcTemplateId)
{
    return const_cast<SLogicVector*>(self->FindLocalNpcPos(static_cast<int32_t>(npcTemplateId)));
}

// --- SPlayerInstanceChoicer ---
inline int CanChoice(SPlayerInstanceChoicer* self) { return self->CanChoice() ? 1 : 0; }
inline int SelInstance(SPlayerInstanceChoicer* self, int idx) { return self->SelInstance(idx) ? 1 : 0; }
inline int SelLv(SPlayerInstanceChoicer* self, int lv) { return self->SelLv(lv) ? 1 : 0; }
inline int SelMode(SPlayerInstanceChoicer* self, int mode) { return self->SelMode(mode) ? 1 : 0; }
inline int HasEntered(SPlayerInstanceChoicer* self, unsigned int t, int lv) { return self->HasEntered(t, lv) ? 1 : 0; }
inline int ChkHasGotStarReward(SPlayerInstanceChoicer* self, unsigned int g, int kind)
{
    return self->ChkHasGotStarReward(g, kind) ? 1 : 0;
}
inline SAssistInfo* NextFrdAssistIter(SPlayerInstanceChoicer* self)
{
    return const_cast<SAssistInfo*>(self->NextFrdAssistIter());
}
inline unsigned int GetTemplateFrdPoint(SPlayerInstanceChoicer*, int relation)
{
    return static_cast<uint32_t>(SPlayerInstanceChoicer::GetTemplateFrdPoint(relation));
}

// --- SInstanceChoice ---
inline SInstanceChoice* SScriptInstanceChoice() { return SGetInstanceChoiceTable(); }
