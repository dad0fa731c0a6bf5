// A character's combat state in a fight of a started world: combat life changes refused in a
// calculation and noted by the acting fighter's character, the fighter taking its character away
// from the role's map and bringing it back, and the combat info's own side and counted hits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/world/logic_modules.h"
#include "script/script_env.h"
#include "tests/support/started_world.h"

namespace {

class NpcCombatStateFightTest : public znvtest::StartedFightTest {
protected:
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Env = SGetClientScriptEnv();
        ASSERT_TRUE(m_Env->DoString("Zenvor.GlobalModiMode(1) LOG = {}"));
        SSkillMgr::ResetCombatScopes();
        m_pFight = BeginFightOnTheRolesMap(znvtest::kGladeMapTemplate);
        ASSERT_NE(m_pFight, nullptr);
    }
    // A fighter of that side at its initial position around a place inside the fight's map, in
    // the formation's slots from 3 on.
    SNpc* Fighter(int32_t side = 1)
    {
        SNpc* npc = Wolf();
        if (!npc)
            return nullptr;
        const SLogicVectorBase place{1000 + 100 * m_Fighters, 1000, 0};
        const int32_t slot = 3 + m_Fighters++;
        if (!m_pFight->RefUnit(side, npc, place, 0, slot) || !npc->GetCombatUnit())
            return nullptr;
        npc->SetPos(place);
        return npc;
    }
    std::string TakeLog()
    {
        return znvtest::TakeScriptLog(m_Env);
    }

    IScriptEnv* m_Env = nullptr;
    SCombatMgr* m_pFight = nullptr;
    int m_Fighters = 0;
};

TEST_F(NpcCombatStateFightTest, CombatLifeChangeIsRefusedInACalculationAndNotedByTheActingCharacter)
{
    SNpc* attacker = Fighter();
    SNpc* victim = Fighter(2);
    ASSERT_TRUE(attacker && victim);
    const int32_t full = victim->GetLife();
    {
        SCombatCalcGuard calc;
        victim->CombatModLifeV(-10, attacker, 0, 1, 0);
        victim->CombatModManaV(-10, attacker, 0, 1);
    }
    EXPECT_EQ(full, victim->GetLife());
    // The acting fighter's character notes the changes, which add up per character.
    SDamagePreDataList& changes = attacker->GetAction().GetDamagePreList();
    changes.Reset();
    {
        SCombatActingScope acting(attacker->GetCombatUnit());
        victim->CombatModLifeV(-12, attacker, 0, 1, 1);
        victim->CombatModLifeV(-3, nullptr, 0, 1, 2);
        attacker->CombatModLifeV(5, victim, 0, 1, 0);
    }
    ASSERT_EQ(2, changes.GetChangeCount());
    EXPECT_EQ(victim->GetId(), changes.GetChangeAt(0)->m_Npc.GetId());
    EXPECT_EQ(victim->GetIndex(), changes.GetChangeAt(0)->m_Npc.GetIndex());
    EXPECT_EQ(15, changes.GetChangeAt(0)->m_LifeChange);
    EXPECT_EQ(attacker->GetId(), changes.GetChangeAt(1)->m_Npc.GetId());
    EXPECT_EQ(-5, changes.GetChangeAt(1)->m_LifeChange);
    EXPECT_EQ(full, victim->GetLife()) << "a noted change waits for the act's last hit";
    // A fighter whose character has left the fight's map has nowhere to note it.
    SCombatUnit* gone = attacker->GetCombatUnit();
    attacker->ClearCombatUnit();
    SGetNpcMapLink()->RemoveNpc(attacker->GetMapIndex(), attacker->GetIndex());
    ASSERT_EQ(nullptr, gone->GetNpc());
    {
        SCombatActingScope acting(gone);
        victim->CombatModLifeV(-12, attacker, 0, 1, 1);
    }
    EXPECT_EQ(2, changes.GetChangeCount());
    EXPECT_EQ(full, victim->GetLife());
}

TEST_F(NpcCombatStateFightTest, CombatUnitTakesTheCharacterAwayAndBringsItBack)
{
    const int32_t roles = SGetCombatWorld().GetClientMapIndex();
    SNpc* npc = SGetLiveNpc(SGetNpcSet()->CreateOnMap(3, 5, roles, 100, 200, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    ASSERT_NE(npc, nullptr);
    ASSERT_EQ(roles, npc->GetMapIndex());
    npc->SetCombatSide(1);
    const SLogicVectorBase place{1000, 1000, 0};
    SCombatUnit* unit = m_pFight->RefUnit(2, npc, place, 0, 3);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit, npc->GetCombatUnit());
    EXPECT_EQ(npc, unit->GetNpc());
    EXPECT_TRUE(npc->IsInCombatUnit());
    EXPECT_TRUE(npc->IsFightState());
    EXPECT_EQ(m_pFight->GetCombatMapIndex(), npc->GetMapIndex());
    // The fight changes its side.
    npc->SetCombatSide(2);
    npc->ClearCombatUnit();
    EXPECT_EQ(nullptr, npc->GetCombatUnit());
    EXPECT_FALSE(npc->IsInCombatUnit());
    EXPECT_EQ(1, npc->GetCombatSide());
    // Back on the role's map where it stood.
    EXPECT_EQ(roles, npc->GetMapIndex());
    EXPECT_EQ(100, npc->GetPos().x);
    EXPECT_EQ(200, npc->GetPos().y);
    // A second clear has nothing saved to go back to.
    ASSERT_TRUE(SGetNpcMapLink()->AddNpc(m_pFight->GetCombatMapIndex(), npc->GetIndex(), place));
    npc->ClearCombatUnit();
    EXPECT_EQ(m_pFight->GetCombatMapIndex(), npc->GetMapIndex());
}

TEST_F(NpcCombatStateFightTest, CombatInfoTellsTheOwnSideAndCountsFightersHits)
{
    // Outside a fight: never the own side, no hit counted.
    const int32_t roles = SGetCombatWorld().GetClientMapIndex();
    SNpc* attacker = SGetLiveNpc(SGetNpcSet()->CreateOnMap(3, 5, roles, 100, 200, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    SNpc* victim = SGetLiveNpc(SGetNpcSet()->CreateOnMap(3, 5, roles, 150, 200, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    ASSERT_TRUE(attacker && victim);
    ASSERT_TRUE(m_Env->DoString("OnRepresentEvent = OnRepresentEvent or {}\n"
                                "function OnRepresentEvent.OnCombatInfo(npc, kind, code, amount, own)\n"
                                "  LOG[#LOG + 1] = kind .. ':' .. amount .. ':' .. tostring(own) end\n"
                                "function OnRepresentEvent.OnHitCnt(n) LOG[#LOG + 1] = 'hits' .. n end"));
    auto land = [&](int32_t kind, int32_t amount) {
        SNpcCombatResultDesc r;
        r.m_TargetId = static_cast<uint32_t>(victim->GetId());
        r.m_Kind = kind;
        r.m_Source = 1;
        r.m_Amount = amount;
        ASSERT_TRUE(attacker->GetCombatEF().AddCombatResult(r));
    };
    m_pFight->ResetSelfSide(2);
    land(0, 3);
    EXPECT_EQ("0:3:0", TakeLog());

    // In the fight, on side 2: the manager's own side is 1 or 2. A hit on the own side starts the
    // count again; on the other it counts on.
    ASSERT_NE(nullptr, m_pFight->RefUnit(2, victim, {1000, 1000, 0}, 0, 3));
    struct Case {
        int32_t selfSide;
        int32_t kind;
        int32_t amount;
        const char* log;
    } const cases[] = {
        {2, 0, 4, "0:4:1 hits0"},  {1, 0, 4, "0:4:0 hits1"}, {1, 0, 4, "0:4:0 hits2"},
        {2, 0, 0, "0:0:1"},        {2, 0, -2, "0:-2:1"},      {2, 1, 7, "1:7:1"},
        {1, 2, 7, "2:0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        m_pFight->ResetSelfSide(c.selfSide);
        land(c.kind, c.amount);
        EXPECT_EQ(c.log, TakeLog());
    }
}

}  // namespace
