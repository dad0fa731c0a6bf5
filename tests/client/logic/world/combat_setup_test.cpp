// Fighters of a turn fight: unit ids, placing a formation and settling it.
#include <gtest/gtest.h>

#include <vector>

#include "client/logic/combat/combat_arranger.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/npc/npc.h"
#include "tests/support/started_world.h"
#include "tools/content/content_writer.h"

namespace {

// The fight is set up on the combat manager of the map the role stands on, over the program's
// combat world: the fight's own map is made from the role's map's template. The fighters' template
// has no figure, so they have no body size.
class CombatSetupTest : public znvtest::StartedFightTest {
protected:
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ICombatWorld& world = SGetCombatWorld();
        m_pMgr = BeginFightOnTheRolesMap(world.GetMapTemplateId(world.GetClientMapIndex()));
        ASSERT_NE(m_pMgr, nullptr);
    }
    static SNpc* Make() { return Wolf(); }

    SCombatMgr* m_pMgr = nullptr;
};

TEST_F(CombatSetupTest, UnitIdsRunToTwoHundredFiftyFiveAndStartAgainAtOne)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 257; ++i) {
        SNpc* npc = Make();
        ASSERT_NE(nullptr, npc) << i;
        SCombatUnit* unit = m_pMgr->RefUnit(1 + i % 2, npc, SLogicVectorBase{100 + i, 100, 0}, 0, -1);
        ASSERT_NE(nullptr, unit) << i;
        ids.push_back(unit->GetUnitId());
        EXPECT_EQ(1 + i % 2, npc->GetCombatCamp());
    }
    EXPECT_EQ(1u, ids[0]);
    EXPECT_EQ(255u, ids[254]);
    EXPECT_EQ(1u, ids[255]);
    EXPECT_EQ(2u, ids[256]);
    EXPECT_EQ(nullptr, m_pMgr->RefUnit(3, Make(), SLogicVectorBase{0, 0, 0}, 0, -1));
    EXPECT_EQ(nullptr, m_pMgr->RefUnit(1, nullptr, SLogicVectorBase{0, 0, 0}, 0, -1));
}

TEST_F(CombatSetupTest, ArrangedFightersTakeTheirRowsAndASmallFightStepsForward)
{
    SCombatArranger* arranger = m_pMgr->GetUtilArranger(0);
    ASSERT_NE(nullptr, arranger);
    SNpc* a = Make();
    SNpc* b = Make();
    ASSERT_TRUE(a && b);
    SCombatArrange::Join(*arranger, a, 0, 0);
    SCombatArrange::Join(*arranger, b, -1, 2);
    // The meadow's fight ground, where the fighters can step.
    m_pMgr->Arrange(arranger, SLogicVectorBase{znvcontent::SampleWorld::kFightX, znvcontent::SampleWorld::kFightY, 0}, 0, 1);
    const SCombatMgr::SSide* side = m_pMgr->GetSide(1);
    ASSERT_NE(nullptr, side);
    ASSERT_EQ(2u, side->size());
    SCombatUnit* ua = side->at(static_cast<uint32_t>(a->GetId()));
    SCombatUnit* ub = side->at(static_cast<uint32_t>(b->GetId()));
    EXPECT_EQ(0, ua->GetMatrixPos());
    EXPECT_EQ(100, ua->GetPriority());
    EXPECT_EQ(300, ub->GetPriority());
    EXPECT_EQ(2, ub->GetArrangePos());
    // Figureless characters have no radius: both rows stand on the line through the centre.
    EXPECT_EQ(ub->GetOrgPos().x, ua->GetOrgPos().x);
    const int32_t before = ua->GetOrgPos().x;
    m_pMgr->ReArrange();
    EXPECT_FALSE(m_pMgr->IsWideFormation());
    EXPECT_FLOAT_EQ(0.8f, m_pMgr->GetCameraScale());
    EXPECT_EQ(before + 100, ua->GetOrgPos().x) << "two fighters step 100 forward";
    EXPECT_EQ(a->GetPos().x, ua->GetOrgPos().x);
}

}  // namespace

TEST_F(CombatSetupTest, SpecialFightersCarryTheMarkTheSoulAndTheColour)
{
    SCombatMgr::SSpeNpcArgs args;
    args.Name = "Alpha";
    args.FightSoul = 9;
    args.Color = 4;
    SNpc* npc = m_pMgr->RefSpeNpc(m_pMgr->GetUtilArranger(0), 3, 5, args);
    ASSERT_NE(nullptr, npc);
    EXPECT_EQ(1, npc->GetCombatUseMark());
    EXPECT_EQ(9, npc->GetSoulID());
    EXPECT_EQ(4, npc->GetCreatureNpcColor());
    EXPECT_STREQ("Alpha", npc->GetName());
    EXPECT_NE(0u, npc->GetChangeFlags() & 0x2) << "the colour shows in the name info";
}
