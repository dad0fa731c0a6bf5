// Fighters of a turn fight: unit ids, placing a formation and settling it.
#include <gtest/gtest.h>

#include <vector>

#include "base/logic_math.h"
#include "client/core/startup_progress.h"
#include "client/logic/combat/combat_arranger.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "system/time.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/combat_link_base.h"
#include "tests/support/test_logic_links.h"

namespace {

// The combat map is map 2 of the character tests' maps.
class SetupFakeWorld : public znvtest::CombatWorldBase {
public:
    // The returned pointer is the address of one byte in m_Maps, good only as a distinct non-null
    // handle for maps 0 to 3. Reading an SLMap through it would run past the array.
    SLMap* GetMap(int32_t mapIndex) override
    {
        return mapIndex >= 0 && mapIndex < 4 ? reinterpret_cast<SLMap*>(&m_Maps[mapIndex]) : nullptr;
    }
    // Both arguments are ignored; 2 has to stay below 4, or GetMap would answer null for the
    // combat map.
    int32_t NewCombatMap(int32_t, int32_t) override { return 2; }
    char m_Maps[4] = {};
};

class CombatSetupTest : public npctest::NpcFixture {
protected:
    void RegisterMoreCfgs() override
    {
        // One static instance serves every test in the process, so IsReady keeps Init from running
        // again. The global pointer is set anew for each test because TearDown clears it.
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
    }
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        znvtest::TestLinks().pCombatWorld = &m_World;
        m_Maps.m_Regions = true;
        SSetTestMilliSecondes(1000);
        // The test clock stands at 1000 ms and moves only when told to; each call of this callback
        // adds 100 ms, so time passes between progress calls without real waiting.
        SSetStartupProgress(
            [](uint32_t) {
                SAdvanceTestMilliSecondes(100);
                return 1;
            },
            0);
        m_Mgr.Init(1);
        ASSERT_TRUE(m_Mgr.BeginGen(9));
    }
    void TearDown() override
    {
        // These are process-wide settings, and the link points into this fixture object, so they
        // must be cleared before the object is destroyed.
        SSetStartupProgress(nullptr, 0);
        SClearTestMilliSecondes();
        znvtest::TestLinks().pCombatWorld = nullptr;
        g_pMathUtility = nullptr;
        npctest::NpcFixture::TearDown();
    }
    SNpc* Make() { return SGetLiveNpc(m_Set.Create(3, 5, 0, false, 0, 0)); }

    // Declared before m_Mgr, so the world is destroyed after the manager.
    SetupFakeWorld m_World;
    SCombatMgr m_Mgr;
};

TEST_F(CombatSetupTest, UnitIdsRunToTwoHundredFiftyFiveAndStartAgainAtOne)
{
    std::vector<uint32_t> ids;
    // 257 fighters are 255 for the full id range and two past the wrap. The sides alternate 1, 2,
    // 1, and ids[254] being 255 shows that both draw from one counter.
    for (int i = 0; i < 257; ++i) {
        SNpc* npc = Make();
        ASSERT_NE(nullptr, npc) << i;
        SCombatUnit* unit = m_Mgr.RefUnit(1 + i % 2, npc, SLogicVectorBase{100 + i, 100, 0}, 0, -1);
        ASSERT_NE(nullptr, unit) << i;
        ids.push_back(unit->GetUnitId());
        EXPECT_EQ(1 + i % 2, npc->GetCombatCamp());
    }
    EXPECT_EQ(1u, ids[0]);
    EXPECT_EQ(255u, ids[254]);
    // The wrap skips 0, and ids[0] and ids[255] are now equal: an id is unique only among 255
    // consecutive fighters.
    EXPECT_EQ(1u, ids[255]);
    EXPECT_EQ(2u, ids[256]);
    EXPECT_EQ(nullptr, m_Mgr.RefUnit(3, Make(), SLogicVectorBase{0, 0, 0}, 0, -1));
    EXPECT_EQ(nullptr, m_Mgr.RefUnit(1, nullptr, SLogicVectorBase{0, 0, 0}, 0, -1));
}

TEST_F(CombatSetupTest, ArrangedFightersTakeTheirRowsAndASmallFightStepsForward)
{
    SCombatArranger* arranger = m_Mgr.GetUtilArranger(0);
    ASSERT_NE(nullptr, arranger);
    SNpc* a = Make();
    SNpc* b = Make();
    ASSERT_TRUE(a && b);
    SCombatArrange::Join(*arranger, a, 0, 0);
    SCombatArrange::Join(*arranger, b, -1, 2);
    m_Mgr.Arrange(arranger, SLogicVectorBase{1000, 1000, 0}, 0, 1);
    const SCombatMgr::SSide* side = m_Mgr.GetSide(1);
    ASSERT_NE(nullptr, side);
    ASSERT_EQ(2u, side->size());
    // The side map is keyed by the character's id, not by the fighter's unit id.
    SCombatUnit* ua = side->at(static_cast<uint32_t>(a->GetId()));
    SCombatUnit* ub = side->at(static_cast<uint32_t>(b->GetId()));
    EXPECT_EQ(0, ua->GetMatrixPos());
    EXPECT_EQ(100, ua->GetPriority());
    // The priorities fit 100 * (n + 1) for the last number given to Join: 0 gives 100, 2 gives
    // 300.
    EXPECT_EQ(300, ub->GetPriority());
    EXPECT_EQ(2, ub->GetArrangePos());
    // Figureless characters have no radius: both rows stand on the line through the centre.
    EXPECT_EQ(ub->GetOrgPos().x, ua->GetOrgPos().x);
    // Saved first because ReArrange moves the fighter's original position itself.
    const int32_t before = ua->GetOrgPos().x;
    m_Mgr.ReArrange();
    EXPECT_FALSE(m_Mgr.IsWideFormation());
    EXPECT_FLOAT_EQ(0.8f, m_Mgr.GetCameraScale());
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
    SNpc* npc = m_Mgr.RefSpeNpc(m_Mgr.GetUtilArranger(0), 3, 5, args);
    ASSERT_NE(nullptr, npc);
    EXPECT_EQ(1, npc->GetCombatUseMark());
    EXPECT_EQ(9, npc->GetSoulID());
    EXPECT_EQ(4, npc->GetCreatureNpcColor());
    EXPECT_STREQ("Alpha", npc->GetName());
    // Masked, so other change flags raised along the way don't matter.
    EXPECT_NE(0u, npc->GetChangeFlags() & 0x2) << "the colour shows in the name info";
}
