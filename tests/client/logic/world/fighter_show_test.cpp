// A turn-combat fighter that is hit while it waits for its strategy or casts only flashes, through
// the links the program installs between the characters and the combat; a figure marked not to
// flash shows nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_graphic.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_represent.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/recording_graphic.h"

namespace {

// Drives hits on fighters built from small generated tables and judges them by two traces: the
// calls a recording graphic logs and the action kind the character is left in. RegisterMoreCfgs
// writes and registers the figure, animation and motion tables, and SetUp then installs the
// graphic. Fighter joins a character and a combat unit that share m_Combat, and the test puts that
// pair into a state, calls Hurt and reads m_Graphic.m_Log. Units are owned through m_Units until
// TearDown, so the fighters of earlier cases still exist while later ones run.
class FighterShowTest : public npctest::NpcFixture {
protected:
    FighterShowTest()
        : m_Ani((m_Dir.path() + "/settings/npc/res/").c_str()), m_Motions((m_Dir.path() + "/settings/npc/").c_str())
    {
    }
    void RegisterMoreCfgs() override
    {
        // Static, so the tables are built once per process; each test only points g_pMathUtility
        // at them again, because TearDown clears it.
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        const std::string root = m_Dir.path();
        npctest::WriteAniTables(root);
        // Figure 2 never flashes in turn combat (figure flag 0x40).
        znvtest::WriteFile(root + "/settings/npc/npcfigures.txt",
                           "npc_figure_id\tnpc_figure_res\tnpc_figure_flag\r\nint\tstring\tint\r\n"
                           "1\twolf\t0\r\n2\twolf\t64\r\n");
        npctest::MotionBody body;
        body.m_Frames = 10;
        npctest::WriteSct(root, "wolf",
                          npctest::FigureFile(2, "body",
                                              {npctest::Entry("act0", body.Bytes(2)), npctest::Entry("act7", body.Bytes(2)),
                                               npctest::Entry("act43", body.Bytes(2))}));
        m_Figures.SetFilePath((root + "/settings/npc/npcfigures.txt").c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcFigure", &m_Figures, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", &m_Ani, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("MotionCfg", &m_Motions, 0));
        m_Maps.m_Regions = true;
    }
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the set-up would carry on here.
        if (HasFatalFailure())
            return;
        SSetClientGraphic(&m_Graphic);
    }
    void TearDown() override
    {
        // The units are deleted before the base tear-down, and the math pointer is cleared last,
        // so both steps still run with it set.
        SSetClientGraphic(nullptr);
        for (SCombatUnit* u : m_Units)
            delete u;
        npctest::NpcFixture::TearDown();
        g_pMathUtility = nullptr;
    }
    // A fighter of side 1 with a model, standing on map 0, its character of the figure.
    SCombatUnit* Fighter(int32_t figure)
    {
        SNpc* npc = SGetLiveNpc(m_Set.CreateOnMap(3, 5, 0, 1000, 1000, 0, false, 0, false, nullptr, 0, 0, 0, 0));
        if (!npc)
            return nullptr;
        npc->SetActAccPercent(NPC_NUM_FIGUREID, figure);
        npc->GetSkillList().AddSkill(1, 2, 1);
        auto* unit = new SCombatUnit;
        // Stored before Init so that TearDown also frees a unit whose Init fails. The size already
        // counts the new unit, so the first fighter passes 1 as both numbers and the second passes
        // 2.
        m_Units.push_back(unit);
        if (!unit->Init(npc->GetIndex(), 1, static_cast<int32_t>(m_Units.size()), &m_Combat,
                        static_cast<uint32_t>(m_Units.size())))
            return nullptr;
        npc->EnterCombatUnit(unit);
        // On the fight's map.
        m_Maps.AddNpc(0, npc->GetIndex(), SLogicVectorBase{1000, 1000, 0});
        npc->SetRegionIndex(0);
        m_Maps.m_Ground = 1;
        npc->SetPosCheck(1);
        npc->GetAction().ForceStand();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(npc->GetRepresent().GetMesh().Create(0, nullptr, 0));
        return unit;
    }

    SNpcAniCfgCreator m_Ani;
    SNpcMotionSetCreator m_Motions;
    SNpcFigureSetCreator m_Figures;
    SCombatMgr m_Combat;
    std::vector<SCombatUnit*> m_Units;
    znvtest::RecordingGraphic m_Graphic;
};

}  // namespace

TEST_F(FighterShowTest, AWaitingOrCastingFighterOnlyFlashesWhenHit)
{
    const std::string flash = "," + std::to_string(SNpcRepresent::HURT_FLASH_COLOUR) + ",600,100,100)";
    // m_Flashes and m_Hurt are not opposites: the waiting fighter of figure 2 expects neither a
    // flash nor a change to the hurt action.
    struct Case {
        const char* m_What;
        int32_t m_Figure;
        bool m_Waits, m_Casts, m_Flashes, m_Hurt;
    } cases[] = {{"waits for its strategy", 1, true, false, true, false},
                 {"casts", 1, false, true, true, false},
                 {"waits, figure without flash", 2, true, false, false, false},
                 {"neither", 1, false, false, false, true}};
    for (const Case& c : cases) {
        SCombatUnit* unit = Fighter(c.m_Figure);
        ASSERT_NE(unit, nullptr) << c.m_What;
        SNpc* npc = unit->GetNpc();
        ASSERT_NE(npc, nullptr);
        if (c.m_Waits) {
            ASSERT_TRUE(unit->ChgStrategy(2)) << c.m_What;
            ASSERT_TRUE(unit->IsStrategyWaiting());
        }
        if (c.m_Casts) {
            ASSERT_TRUE(npc->GetAction().StartCast(1, -2, 0, 0)) << c.m_What;
        }
        // Read after the wait or cast has begun, so a casting fighter must still be in its cast
        // after the hit.
        const int32_t kindBefore = npc->GetAction().GetCurKind();
        // Drops what building the model and starting the cast logged, leaving only the hit's own
        // calls.
        m_Graphic.m_Log.clear();
        npc->GetAction().Hurt(0, 1, 0, 16384, 0, 0, 0, 0, 0);
        std::vector<std::string> flashes;
        for (const std::string& call : m_Graphic.m_Log)
            if (call.rfind("SetSceneNodeProperty(", 0) == 0)
                flashes.push_back(call);
        const std::string node = std::to_string(npc->GetRepresent().GetNodeId());
        if (c.m_Flashes) {
            // Comparing the whole list also fails on a second flash. For node 5 the one call reads
            // "SetSceneNodeProperty(5,8,", then the colour, then ",600,100,100)".
            EXPECT_EQ(std::vector<std::string>{"SetSceneNodeProperty(" + node + ",8" + flash}, flashes) << c.m_What;
        } else {
            EXPECT_TRUE(flashes.empty()) << c.m_What;
        }
        EXPECT_EQ(c.m_Hurt ? static_cast<int32_t>(NPCDO_HURT) : kindBefore, npc->GetAction().GetCurKind()) << c.m_What;
        unit->StopStrategyWait();
    }
}
