// The skill hits' view of the turn combat: a character's fighter, its generator, its initial
// position and its side, handed to the characters (which lie below the combat) through the
// logic world's links table.
#include <vector>

#include "client/logic/world/logic_link_impls.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/skill_combat_link.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"

namespace {

SCombatUnit* FighterOf(int32_t npc)
{
    SNpc* character = SGetLiveNpc(npc);
    return character ? character->GetCombatUnit() : nullptr;
}

class SSkillCombatLinkImpl : public ISkillCombatLink {
public:
    int32_t CombatRand(int32_t npc, int32_t n) override
    {
        SCombatUnit* unit = FighterOf(npc);
        return unit ? unit->CombatRand(n) : 0;
    }
    bool GetInitPos(int32_t npc, SLogicVectorBase& out) override
    {
        SCombatUnit* unit = FighterOf(npc);
        if (!unit)
            return false;
        out = unit->GetOrgPos();
        return true;
    }
    void GetSideNpcs(int32_t npc, bool otherSide, std::vector<int32_t>& out) override
    {
        out.clear();
        SCombatUnit* unit = FighterOf(npc);
        SCombatMgr* mgr = unit ? unit->GetMgr() : nullptr;
        if (!mgr)
            return;
        const int32_t side = otherSide ? (unit->GetSide() == 1 ? 2 : 1) : unit->GetSide();
        const SCombatMgr::SSide* units = mgr->GetSide(side);
        if (!units)
            return;
        for (const auto& entry : *units) {
            if (SNpc* character = entry.second ? entry.second->GetNpc() : nullptr)
                out.push_back(character->GetIndex());
        }
    }
};

SSkillCombatLinkImpl g_SkillCombatLinkImpl;

}  // namespace

ISkillCombatLink* SLogicSkillCombatLink() { return &g_SkillCombatLinkImpl; }
