// The base of the tests' fakes of the skills' link to the characters: no character is live.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/logic_links.h"
#include "client/logic/player/skill_link.h"

namespace znvtest {

// Answers the skills' questions as if no character existed: look-ups give null or -1, amounts are
// zero and actions do nothing. A fake derives from it and overrides what its test needs. Two
// answers are worked out from other virtual methods, so they follow an override of those; the
// others stand alone, and a fake must keep related ones in step itself.
class SkillNpcLinkBase : public ISkillNpcLink {
public:
    SNpc* GetNpc(int32_t) override { return nullptr; }
    SNpcSkillList* GetSkillList(int32_t) override { return nullptr; }
    // Dead by default, so a fake that returns a character from GetNpc must override this too, or
    // that character counts as dead.
    bool IsDead(int32_t) override { return true; }
    bool IsPendingRemoval(int32_t) override { return false; }
    // Not 0, since IsGamerType takes 0 for a gamer.
    int32_t GetType(int32_t) override { return -1; }
    // Asks the virtual GetType: a fake that returns 0 there for one index makes that index a gamer
    // without overriding this.
    bool IsGamerType(int32_t npc) override { return GetType(npc) == 0; }
    bool IsClientPlayer(int32_t) override { return false; }
    // Follows IsClientPlayer; a fake that has to tell the two apart overrides both.
    bool IsLocalPlayerSlot(int32_t npc) override { return IsClientPlayer(npc); }
    int32_t GetLevel(int32_t) override { return 0; }
    int32_t GetLife(int32_t) override { return 0; }
    int32_t GetLifeUpLimit(int32_t) override { return 0; }
    void ModLifeV(int32_t, int32_t) override {}
    int32_t GetMana(int32_t) override { return 0; }
    int32_t GetManaUpLimit(int32_t) override { return 0; }
    void ModManaV(int32_t, int32_t) override {}
    int32_t GetCompoundAttr(int32_t, int32_t) override { return 0; }
    bool HasMap(int32_t) override { return false; }
    int32_t GetForbidSkillCate(int32_t, int32_t) override { return 0; }
    bool IsSameMap(int32_t, int32_t) override { return false; }
    // The same point for each index, so distances between characters come out as 0 until a fake
    // places them.
    SLogicVectorBase GetPos(int32_t) override { return SLogicVectorBase{0, 0, 0}; }
    int32_t GetDir(int32_t) override { return 0; }
    int32_t GetRadius(int32_t) override { return 0; }
    bool IsLineFree(int32_t, const SLogicVectorBase&, const SLogicVectorBase&) override { return true; }
    // Emptied, so a list the caller uses again does not keep earlier characters.
    void GetNearNpcs(int32_t, std::vector<int32_t>& out) override { out.clear(); }
    bool IsTargetable(int32_t, int32_t, int32_t) override { return false; }
    // On false the out values stay untouched, here and in GetCastMotion; the caller must not count
    // on them.
    bool GetCastAim(int32_t, int32_t, int32_t&, int32_t&, int32_t&) override { return false; }
    bool GetCastMotion(int32_t, int32_t, int32_t&, int32_t&) override { return false; }
    int32_t GetCastHitTime(int32_t, int32_t, int32_t) override { return 0; }
    int32_t GetCombatRound(int32_t) override { return -1; }
    void* GetPlayer(int32_t) override { return nullptr; }
    int32_t GetProfession(int32_t) override { return 0; }
    int64_t GetPlayerMoney(int32_t) override { return 0; }
    // Refuses any payment, in line with the zero money above; overriding GetPlayerMoney alone does
    // not make payments succeed.
    bool PlayerPay(int32_t, int64_t) override { return false; }
    void HoldSend(int32_t, bool) override {}
    void RefreshCapEF(int32_t) override {}
    void OnStatusCommonEvent(int32_t, int32_t, int32_t) override {}
    void RegFuncSkill(int32_t) override {}
    void UnregFuncSkill(int32_t) override {}
    void ClearCastLock() override {}
    void CancelCast(int32_t) override {}
    bool ModifyMotionHit(const char*, const char*, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void ReqChatInRoom(int32_t, const char*) override {}
    void ChgMatrix(int32_t, int32_t, int32_t, int32_t) override {}
    int32_t GetLocalPlayerNpc() override { return -1; }
    int32_t FindNpcById(uint32_t) override { return -1; }
};

// The skills' tests have no turn combat above them: its records go nowhere.
inline void SkillCombatMsgBase(const SRecordValues&) {}

}  // namespace znvtest
