// Script functions of skill lists, the player's combat part and statuses whose script name or body
// departs from a native member; each is named after its script name, which the "invalid 'self'"
// error names. Truth values come back as 1 or 0.
#pragma once

#include <algorithm>
#include <cstdint>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/npc_status_list.h"
#include "client/logic/npc/status.h"
#include "client/logic/npc/status_mgr.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"

// --- SNpcSkillList ---
inline int AddSkill(SNpcSkillList* self, unsigned int id, unsigned int status, int level)
{
    return self->AddSkill(static_cast<int32_t>(id), static_cast<int32_t>(status), level) ? 1 : 0;
}
// The second value is required by the script signature only.
inline int CanLevelUpSkill(SNpcSkillList* self, unsigned int id, int)
{
    return self->CanLevelUpSkill(static_cast<int32_t>(id)) ? 1 : 0;
}
inline int LevelUpSkill(SNpcSkillList* self, unsigned int id, int value)
{
    return self->LevelUpSkill(static_cast<int32_t>(id), value) ? 1 : 0;
}
inline unsigned int GetMainSeriesSkill(SNpcSkillList* self, unsigned int series, int position)
{
    return static_cast<uint32_t>(self->GetMainSeriesSkill(static_cast<int32_t>(series), position));
}
inline int ChkLevelUpCond(SNpcSkillList* self, unsigned int id)
{
    return self->ChkLevelUpCond(static_cast<int32_t>(id)) ? 1 : 0;
}
inline unsigned int GetUsingSkillId(SNpcSkillList* self, int row, int slot)
{
    return static_cast<uint32_t>(self->GetUsingSkillId(row, slot));
}
inline unsigned int GetNormSkillId(SNpcSkillList* self) { return static_cast<uint32_t>(self->GetBasicSkillId()); }
inline unsigned int GetCapSkillId(SNpcSkillList* self) { return static_cast<uint32_t>(self->GetCapSkillId()); }
inline unsigned int GetRandedCapSkillId(SNpcSkillList* self) { return static_cast<uint32_t>(self->GetCapResult()); }
inline int ModEnhance(SNpcSkillList* self, unsigned int id, int value)
{
    return self->ModEnhance(static_cast<int32_t>(id), value) ? 1 : 0;
}
inline int ModDehance(SNpcSkillList* self, unsigned int id, int value)
{
    return self->ModDehance(static_cast<int32_t>(id), value) ? 1 : 0;
}
inline void ModExtraAtkHurtAway(SNpcSkillList* self, unsigned int id, int a, int b, int c, int d)
{
    self->ModExtraAtkHurtAway(static_cast<int32_t>(id), a, b, c, d);
}
inline void ModExtraFlags(SNpcSkillList* self, unsigned int id, int mask, unsigned int set)
{
    self->ModExtraFlags(static_cast<int32_t>(id), mask, set != 0);
}
inline void ModTriggerFlag(SNpcSkillList* self, unsigned int id, int bit, unsigned int set)
{
    self->ModTriggerFlag(static_cast<int32_t>(id), bit, set != 0);
}
inline unsigned int SendReqSkillLevelUp(SNpcSkillList* self, unsigned int id, int value)
{
    return self->SendReqSkillLevelUp(static_cast<int32_t>(id), value) ? 1u : 0u;
}
inline unsigned int GetMainSeriesId(SNpcSkillList* self, int position)
{
    return static_cast<uint32_t>(self->GetMainSeriesId(position));
}
// Scripts always pay.
inline void DoResetPoints(SNpcSkillList* self) { self->DoResetPoints(true); }
inline void RefreshSkillPassive(SNpcSkillList* self, SSkill* skill)
{
    if (skill)
        self->RefreshSkillPassive(skill);
}
inline int IsSkillPassiveUsing(SNpcSkillList* self, unsigned int id)
{
    return self->IsSkillPassiveUsing(static_cast<int32_t>(id)) ? 1 : 0;
}
inline unsigned int IsCurCanLearn(SNpcSkillList* self, unsigned int id)
{
    return self->IsCurCanLearn(static_cast<int32_t>(id)) ? 1u : 0u;
}
inline int CanEnergyLearn(SNpcSkillList* self, unsigned int, int) { return self->CanEnergyLearn() ? 1 : 0; }

// --- SPlayerCombat ---
// The id is not used: the whole combat value is recomputed.
inline void OnCreatureChged(SPlayerCombat* self, unsigned int) { self->OnCreatureChged(); }
inline int IsCreatureJoin(SPlayerCombat* self, unsigned int id) { return self->IsCreatureJoin(id) ? 1 : 0; }
inline void ReqResetCapSkill(SPlayerCombat* self, int, unsigned int, int) { self->ReqResetCapSkill(); }
inline void ClearAllCombatAttendId(SPlayerCombat* self) { self->ClearAllCombatAttendId(0); }
// Copies through the live block whose bytes the pointer is, never more than that block holds:
// an unknown pointer, an empty block or a size below 1 copies nothing (the slot stays empty, -1).
inline int AddPartner(SPlayerCombat* self, SPBYTE data, int size, int type)
{
    uint32_t readable = 0;
    if (size <= 0 || !SCombatUnitBinaryData::FindReadableBytes(data, readable))
        return -1;
    return self->AddPartner(data, static_cast<int32_t>(std::min(readable, static_cast<uint32_t>(size))), type);
}
inline SCombatUnitBinaryData* GetPartner(SPlayerCombat* self, int index)
{
    return const_cast<SCombatUnitBinaryData*>(self->GetPartner(index));
}
inline unsigned int IsRobotEnabled(SPlayerCombat* self) { return static_cast<uint32_t>(self->GetRobotFlag()); }

// --- SStatus ---
inline unsigned int GetTempID(SStatus* self) { return static_cast<uint32_t>(self->GetTempID()); }
// Texts of the template row; nil without one.
inline bool SStatusHasRow(const SStatus* self) { return SGetStatusTemplateRow(self->GetTempID()).IsValid(); }
inline const char* GetIcon(SStatus* self) { return SStatusHasRow(self) ? self->GetIcon() : nullptr; }
inline const char* GetDesc(SStatus* self) { return SStatusHasRow(self) ? self->GetDesc() : nullptr; }
inline const char* GetCustomDesc(SStatus* self) { return SStatusHasRow(self) ? self->GetCustomDesc() : nullptr; }

// --- SNpcStatusList ---
inline int IsHaveStatusByCate(SNpcStatusList* self, int category) { return self->IsHaveStatusByCate(category) ? 1 : 0; }

// --- SStatusMgr ---
inline int IsCate(SStatusMgr*, unsigned int templateId, unsigned int category)
{
    return SStatusMgr::IsCate(static_cast<int32_t>(templateId), static_cast<int32_t>(category)) ? 1 : 0;
}
