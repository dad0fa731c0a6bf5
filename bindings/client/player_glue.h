// Script functions of the character and player classes whose script name or body departs from a
// native member; each is named after its script name, which the "invalid 'self'" error names.
#pragma once

#include <cstdint>

#include "client/logic/item/player_shop_parts.h"
#include "client/logic/map/logic_map.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/skill_hit.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/player_local/player.h"

// The character's current combat unit, or null.
inline SCombatUnit* GetCurCombatUnit(SNpc* self) { return self->GetCombatUnit(); }

// The damage record the character's statuses filter right now, or null.
inline SDamagePreData* GetCurSkillFilterData(SNpc* self) { return SGetSkillFilterData(self->GetIndex()); }

// The logic map the character stands on, or null.
inline SLMap* GetMap(SNpc* self) { return SGetLMap(self->GetMapIndex()); }

inline SPlayerMovieDialog& GetPlayerDlgMovie(SPlayer* self) { return self->GetMovieDialog(); }

// The rule list of the crafting part: its functions read the local player's filtered rules, so
// one object stands for it.
inline SClientCompound* SClientCompoundList()
{
    static SClientCompound list;
    return &list;
}

inline SClientCompound* FilterRules(SPlayerCompound* self)
{
    self->FilterRules();
    return SClientCompoundList();
}

inline SClientCompound* GetFilterRules(SPlayerCompound*) { return SClientCompoundList(); }

// The local player's truth values as 1 or 0, its 64-bit values as script numbers, and its movie
// part's forwards.
inline int IsFirstLogin(SPlayer* self) { return self->IsFirstLogin() ? 1 : 0; }
inline int IsInTeam(SPlayer* self) { return self->IsInTeam() ? 1 : 0; }
inline int ChkFlags(SPlayer* self, uint32_t bits) { return self->ChkFlags(bits) ? 1 : 0; }
inline int ChkNewroleFlags(SPlayer* self, uint32_t bits) { return self->ChkNewroleFlags(bits) ? 1 : 0; }
inline int ChkNewroleFlagEx(SPlayer* self, uint32_t bits) { return self->ChkNewroleFlagEx(bits) ? 1 : 0; }
inline double GetExp(SPlayer* self) { return static_cast<double>(self->GetExp()); }
inline double GetLvExp(SPlayer* self) { return static_cast<double>(self->GetLvExp()); }
inline int CanLevelUp(SPlayer* self) { return self->CanLevelUp() ? 1 : 0; }
inline double GetCommonMoneyInBox(SPlayer* self) { return static_cast<double>(self->GetCommonMoneyInBox()); }
inline int HaveItemEquiped(SPlayer* self, int a, int b, int c, int d) { return self->HaveItemEquiped(a, b, c, d) ? 1 : 0; }
inline double CountItemInBox(SPlayer* self, int a, int b, int c, int d)
{
    return static_cast<double>(self->CountItemInBox(a, b, c, d));
}
inline double CountItemInAllBox(SPlayer* self, int a, int b, int c, int d)
{
    return static_cast<double>(self->CountItemInAllBox(a, b, c, d));
}
inline double CountItemInTaskBox(SPlayer* self, int a, int b, int c, int d)
{
    return static_cast<double>(self->CountItemInTaskBox(a, b, c, d));
}

// A money amount as a whole 64-bit number; a fraction is cut and not-a-number is refused as
// negative, so Earn and Pay see only what they can check.
inline int64_t SScriptMoney(double n)
{
    if (!(n == n))
        return -1;
    if (n >= 9.2e18)
        return INT64_MAX;
    if (n <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(n);
}
// The experience part's 64-bit values as script numbers, and a number taken back as one.
inline double GetLvMaxExp(SPlayerExp* self) { return static_cast<double>(self->GetLvMaxExp()); }
inline double GetSelLvMaxExp(SPlayerExp* self, int level) { return static_cast<double>(self->GetSelLvMaxExp(level)); }
inline double GetExp(SPlayerExp* self) { return static_cast<double>(self->GetExp()); }
inline void SetExp(SPlayerExp* self, double exp) { self->SetExp(SScriptMoney(exp)); }
inline int IsLvAvailable(SPlayerExp* self) { return self->IsLvAvailable() ? 1 : 0; }
inline int CanLevelUp(SPlayerExp* self) { return self->CanLevelUp() ? 1 : 0; }
inline int CanHistroyRankup(SPlayerExp* self) { return self->CanHistroyRankup() ? 1 : 0; }
inline int Earn(SPlayer* self, double n) { return self->Earn(SScriptMoney(n)) ? 1 : 0; }
inline int Pay(SPlayer* self, double n) { return self->Pay(SScriptMoney(n)) ? 1 : 0; }

inline int CanUserRevive(SPlayer* self) { return self->CanUserRevive() ? 1 : 0; }
inline int CanUserLeave(SPlayer* self) { return self->CanUserLeave() ? 1 : 0; }
inline int IsCurCanLeaveMap(SPlayer* self) { return self->IsCurCanLeaveMap() ? 1 : 0; }
inline int IsCurCanLocalRevive(SPlayer* self) { return self->IsCurCanLocalRevive() ? 1 : 0; }
inline int IsCurCanDefPRevive(SPlayer* self) { return self->IsCurCanDefPRevive() ? 1 : 0; }
inline int IsDefReviveChoice(SPlayer* self) { return self->IsDefReviveChoice() ? 1 : 0; }
inline int CanTrans(SPlayer* self, int mapId) { return self->CanTrans(mapId) ? 1 : 0; }
inline int ObjAround(SPlayer* self) { return self->ObjAround() ? 1 : 0; }

inline int PlayMovie(SPlayer* self, int movieId) { return self->GetMovie().PlayMovie(movieId); }
inline void StopMovie(SPlayer* self) { self->GetMovie().StopMovie(); }
inline void ReqStopMovie(SPlayer* self) { self->GetMovie().ReqStopMovie(); }

inline int ChgMapChnl(SPlayer* self, uint32_t channel) { return self->ChgMapChnl(channel) ? 1 : 0; }
inline int TrapTo(SPlayer* self, uint32_t a, uint32_t b, uint32_t c, int32_t d, int32_t e)
{
    return self->TrapTo(a, b, c, d, e) ? 1 : 0;
}
inline int OnChkSys(SPlayer* self) { return self->OnChkSys() ? 1 : 0; }

// The character's attributes by name: the getters read the result of a fixed attribute (the damage
// and defence getters the component asked for), the modifiers add to a component of one.
inline int GetBreak(SNpc* self) { return self->GetCompoundAttr(NPC_CA_BREAK, COMPOUND_CURRENT); }
inline int GetBreakResist(SNpc* self) { return self->GetCompoundAttr(NPC_CA_BREAK_RST, COMPOUND_CURRENT); }
inline int GetMiniStun(SNpc* self) { return self->GetCompoundAttr(NPC_CA_MINISTUN, COMPOUND_CURRENT); }
inline int GetMiniStunRist(SNpc* self) { return self->GetCompoundAttr(NPC_CA_MINISTUNRESIST, COMPOUND_CURRENT); }
inline int GetIgnoreRst(SNpc* self) { return self->GetCompoundAttr(NPC_CA_IGNORE_RESIST, COMPOUND_CURRENT); }
inline int GetDecreaseDmg(SNpc* self) { return self->GetCompoundAttr(NPC_CA_DEC_DMG, COMPOUND_CURRENT); }
inline int GetRunSpeed(SNpc* self) { return self->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_CURRENT); }
inline int GetAttackSpeed(SNpc* self) { return self->GetCompoundAttr(NPC_CA_ATTACKSPEED, COMPOUND_CURRENT); }
inline int GetPhyDamage(SNpc* self, int comp) { return self->GetCompoundAttr(NPC_CA_ATTACK_BEGIN, comp); }
inline int GetMagDamage(SNpc* self, int comp) { return self->GetCompoundAttr(NPC_CA_ATTACK_END, comp); }
inline int GetPhyDefense(SNpc* self, int comp) { return self->GetCompoundAttr(NPC_CA_DEFENSE_BEGIN, comp); }
inline int GetMagDefense(SNpc* self, int comp) { return self->GetCompoundAttr(NPC_CA_DEFENSE_END, comp); }
inline void ModBreak(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_BREAK, comp, d); }
inline void ModBreakResist(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_BREAK_RST, comp, d); }
inline void ModMiniStun(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_MINISTUN, comp, d); }
inline void ModMiniStunRist(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_MINISTUNRESIST, comp, d); }
inline void ModIgnoreRst(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_IGNORE_RESIST, comp, d); }
inline void ModDecreaseDmg(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_DEC_DMG, comp, d); }
inline void ModRunSpeed(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_RUNSPEED, comp, d); }
inline void ModAttackSpeed(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_ATTACKSPEED, comp, d); }
inline void ModExplodeRist(SNpc* self, int comp, int d) { self->ModCompoundAttr(NPC_CA_EXPLODERESIST, comp, d); }

inline int IsDead(SNpc* self) { return self->IsDead() ? 1 : 0; }
inline int ChkFunctionType(SNpc* self, int mask) { return self->ChkFunctionType(mask) ? 1 : 0; }

// The player a character belongs to: the local player for its own character and, inside a
// fight, for the fighters of its side; else its owner's player, or null. Only the local player
// lives in this client, so another player's character and the other side belong to nobody here.
inline SPlayer* GetRltPlayer(SNpc* self)
{
    if (self->GetType() == NPC_TYPE_PLAYER)
        return self->IsClientPlayer() ? SGetLocalPlayer() : nullptr;
    if (const SCombatUnit* unit = self->GetCombatUnit()) {
        const SCombatMgr* combat = unit->GetMgr();
        return combat && unit->GetSide() == combat->GetSelfSide() ? SGetLocalPlayer() : nullptr;
    }
    const SNpc* owner = self->GetOwner();
    return owner && owner->GetType() == NPC_TYPE_PLAYER && owner->IsClientPlayer() ? SGetLocalPlayer() : nullptr;
}
