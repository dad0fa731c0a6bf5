// Script functions of the skill module, skills, damage records, selectors and combat-unit data
// whose script name or body departs from a native member; each is named after its script name,
// which the "invalid 'self'" error names. Truth values come back as 1 or 0.
#pragma once

#include <cstdint>

#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/skill_selector.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/player/def_player_rwder.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_mgr.h"

// --- SDamagePreData ---
inline void ResetResult(SDamagePreData* self, int value) { self->SetResult(value); }

// --- SSkillMgr ---
// A description skill with the local player's own state of that skill (copy flag set).
inline SSkill* GetClientDsplySkill(SSkillMgr* self, unsigned int id, int level)
{
    return self->GetClientDsplySkill(static_cast<int32_t>(id), level, true);
}
inline SDefPlayerRwder* GetRwdCache(SSkillMgr* self) { return &self->GetRwdCache(); }

// --- SSkill: the instance's own members ---
inline int GetLevel(SSkill* self) { return self->GetTotalLevel(); }
inline int GetOriginalLv(SSkill* self) { return self->GetLevel(); }
inline int GetExtraLv(SSkill* self) { return self->GetExtraLevel(); }
inline int GetEnhanceFlags(SSkill* self) { return self->GetSvrValue(SKILL_SV_EXTRA_FLAGS); }
inline int GetEnhanceState(SSkill* self) { return self->GetSvrValue(SKILL_SV_ENHANCE); }
inline unsigned int GetSkillId(SSkill* self) { return static_cast<unsigned int>(self->GetTemplateId()); }

// --- SSkill: costs of the next level (the current level, extra levels included, plus 1) ---
inline int32_t SSkillNextLevel(const SSkill* self)
{
    return static_cast<int32_t>(static_cast<uint32_t>(self->GetLevel()) + 1u);
}
inline int GetLvUpReqOnetime(SSkill* self) { return self->GetLvUpReqOnetime(SSkillNextLevel(self)); }
inline int GetLvUpCostExpOnetime(SSkill* self) { return self->GetLvUpCostExpOnetime(SSkillNextLevel(self)); }
inline int GetLvUpCostMoney(SSkill* self) { return self->GetLvUpCostMoney(SSkillNextLevel(self)); }
inline int GetLvUpCostProfeciency(SSkill* self) { return self->GetLvUpCostProfeciency(SSkillNextLevel(self)); }
inline int GetLvUpCostEnergyOnetime(SSkill* self) { return self->GetLvUpCost(SSkillNextLevel(self)); }
inline int GetLvUpCostContributeOnetime(SSkill* self)
{
    return self->GetLvUpCostContributeOnetime(SSkillNextLevel(self));
}
inline int GetLvUpLeagueResOnetime(SSkill* self) { return self->GetLvUpLeagueResOnetime(SSkillNextLevel(self)); }
inline int GetLvUpCostPointOnetime(SSkill* self) { return self->GetLvUpCost(SSkillNextLevel(self)); }

// --- SSkill: operations that take a character or a count offset ---
// Outside a combat the count offset is 0.
inline void CoolDown(SSkill* self, int ms) { self->CoolDown(ms, 0); }
// 0 without a character.
inline float CalcTotalActTime(SSkill* self, SNpc* npc) { return npc ? self->CalcTotalActTime(npc->GetIndex()) : 0.0f; }
inline int CalcCurDamageVal(SSkill* self, SNpc* npc, int channel) { return npc ? self->CalcCurDamageVal(channel) : 0; }
inline int ClientShowCurDamageVal(SSkill* self, SNpc* npc, int channel)
{
    return npc ? self->ClientShowCurDamageVal(channel) : 0;
}
// The character is not used.
inline int ClientShowCurUserVal(SSkill* self, SNpc*, int index) { return self->ClientShowCurUserVal(index); }

// --- SSkillDamageApplySelector ---
inline int IsCurDmged(SSkillDamageApplySelector* self) { return self->IsCurDmged() != 0 ? 1 : 0; }

// --- SCombatUnitBinaryData ---
inline int IsValid(SCombatUnitBinaryData* self) { return self->m_Size != 0 ? 1 : 0; }
