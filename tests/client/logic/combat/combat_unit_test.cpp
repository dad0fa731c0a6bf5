// The turn-combat fighter: the shared draw, seeds at binding, refused draws inside a combat
// calculation, preparing an act against the action value limit, strategies and target searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/core/logic_random.h"
#include "client/core/client_graphic.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_template.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/combat_link_base.h"
#include "tests/support/recording_graphic.h"

namespace {

// Two fighters a side on map 0 of figure 1 ("wolf"), whose cast motion 43 has two hits.
npctest::MotionBody DeathBody()
{
    npctest::MotionBody b;
    b.m_Frames = 10;
    b.Key(0, 0, 0, 0).Key(5, 10, 0, -10).Key(9, 20, 0, -20);
    return b;
}

class CombatUnitTest : public npctest::NpcFixture {
protected:
    CombatUnitTest()
        : m_Ani((m_Dir.path() + "/settings/npc/res/").c_str()), m_Motions((m_Dir.path() + "/settings/npc/").c_str())
    {
    }

    void RegisterMoreCfgs() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        npctest::WriteAniTables(m_Dir.path());
        npctest::WriteFigures(m_Dir.path(), {"wolf"}, 10);
        m_Figures.SetFilePath((m_Dir.path() + "/settings/npc/npcfigures.txt").c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcFigure", &m_Figures, 0));
        npctest::MotionBody stand;
        stand.m_Frames = 20;
        npctest::MotionBody cast;
        cast.m_Frames = 12;
        cast.Hit(3, 5).Hit(7, 9);
        npctest::WriteSct(m_Dir.path(), "wolf",
                          npctest::FigureFile(2, "body",
                                              {npctest::Entry("act0", stand.Bytes(2)),
                                               npctest::Entry("act14", DeathBody().Bytes(2)),
                                               npctest::Entry("act43", cast.Bytes(2))}));
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", &m_Ani, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("MotionCfg", &m_Motions, 0));
        m_Maps.m_Regions = true;
    }
    // Skill 1 deals damage (a negative damage percent); the others do not.
    std::vector<skilltest::SkillRow> SkillRows() override
    {
        std::vector<skilltest::SkillRow> rows = NpcFixture::SkillRows();
        rows[0].Set(SKILLT_NPCDAMAGE_PERCENT, -1);
        rows[0].Set(SKILLT_COMBAT_CD, 30);
        return rows;
    }
    void TearDown() override
    {
        for (SCombatUnit* u : m_Units)
            delete u;
        NpcFixture::TearDown();
        g_pMathUtility = nullptr;
    }

    // A wolf of figure 1 at (x, y) with full precalculated life and skill 1 known.
    SNpc* Wolf(int32_t x, int32_t y)
    {
        SNpc* npc = SGetLiveNpc(m_Set.CreateOnMap(3, 5, 0, x, y, 0, false, 0, false, nullptr, 0, 0, 0, 0));
        if (!npc)
            return nullptr;
        npc->SetActAccPercent(NPC_NUM_FIGUREID, 1);
        npc->SetRegionIndex(0);
        npc->SetPrecalcLife(npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT));
        npc->GetSkillList().AddSkill(1, 2, 1);
        return npc;
    }
    // A fighter of a new wolf, entered into the side map.
    SCombatUnit* Fighter(int32_t side, int32_t x, int32_t y)
    {
        SNpc* npc = Wolf(x, y);
        if (!npc)
            return nullptr;
        auto* unit = new SCombatUnit;
        m_Units.push_back(unit);
        if (!unit->Init(npc->GetIndex(), side, static_cast<int32_t>(m_Units.size()), &m_Combat,
                        static_cast<uint32_t>(m_Units.size())))
            return nullptr;
        (*m_Combat.GetSide(side))[static_cast<uint32_t>(npc->GetId())] = unit;
        return unit;
    }

    // Starts the fighter's act on its strategy 1 and ticks it until it ended, at most its end frame
    // and `spare` ticks more.
    void ActToTheEnd(SCombatUnit* unit, int32_t spare = 0)
    {
        ASSERT_TRUE(unit->ChgStrategy(1));
        ASSERT_TRUE(unit->ChkTrigger());
        unit->Trigger();
        ASSERT_EQ(unit->GetActState(), COMBAT_ACT_BEGUN);
        TickToTheEnd(unit, spare);
    }
    static void TickToTheEnd(SCombatUnit* unit, int32_t spare = 0)
    {
        const int32_t ticks = unit->GetActEndFrame() + spare;
        for (int32_t i = 0; i < ticks && unit->IsActing(); ++i)
            unit->TimeTrigger20FPS();
    }

    SNpcAniCfgCreator m_Ani;
    SNpcMotionSetCreator m_Motions;
    SNpcFigureSetCreator m_Figures;
    SCombatMgr m_Combat;
    std::vector<SCombatUnit*> m_Units;
};

TEST_F(CombatUnitTest, InitBindsTheCharacterAndDrawsSeeds)
{
    SCombatUnit unit;
    EXPECT_FALSE(unit.Init(-1, 1, 0, nullptr, 1));
    EXPECT_EQ(unit.GetNpc(), nullptr);

    SNpc* npc = Wolf(100, 200);
    ASSERT_NE(npc, nullptr);
    npc->SetName("A name that runs well past thirty-one characters");
    // Without a manager the seeds come from the global logic generator.
    SSetCurSeed(1234);
    uint32_t copy = 1234;
    const int32_t a = SLogicRandBySeed(SCombatUnit::SEED_RANGE, &copy);
    ASSERT_TRUE(unit.Init(npc->GetIndex(), 2, 3, nullptr, 9));
    EXPECT_EQ(unit.GetGiftSeed(), a);
    EXPECT_EQ(unit.GetOrgGiftSeed(), a);
    EXPECT_EQ(unit.GetSeed(), a + 1);
    EXPECT_EQ(unit.GetNpc(), npc);
    EXPECT_EQ(std::string(unit.GetName()), std::string(npc->GetName()).substr(0, 31));
    EXPECT_EQ(unit.GetSide(), 2);
    EXPECT_EQ(unit.GetOtherSide(), 1);
    EXPECT_EQ(unit.GetMatrixPos(), 3);
    EXPECT_EQ(unit.GetUnitId(), 9u);
    EXPECT_EQ(unit.GetActVal(), npc->GetActVal());
    EXPECT_EQ(unit.GetOrgLifeUplimit(), npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT));
    EXPECT_EQ(unit.GetOrgPos().x, 100);
    EXPECT_EQ(unit.GetOrgPos().y, 200);
    EXPECT_EQ(unit.GetNpcType(), 2);
    EXPECT_EQ(unit.GetCurLife(), npc->GetPrecalcLife());
    EXPECT_FALSE(unit.IsActing());

    // A character gone from its slot leaves the fighter lifeless.
    m_Set.Destroy(npc->GetIndex());
    EXPECT_EQ(unit.GetNpc(), nullptr);
    EXPECT_EQ(unit.GetCurLife(), 0);
    EXPECT_TRUE(unit.IsCombatDead());
    unit.Unit();
    EXPECT_EQ(unit.GetMapIndex(), -1);
}

TEST_F(CombatUnitTest, CombatRandIsRefusedInsideACalculationWithoutActingUnit)
{
    SCombatUnit* unit = Fighter(1, 0, 0);
    ASSERT_NE(unit, nullptr);
    unit->ResetSeed(1);
    {
        SCombatCalcGuard calc;
        EXPECT_EQ(unit->CombatRand(1000), 0);
        EXPECT_EQ(unit->GetSeed(), 1);
        // The acting unit may draw.
        SCombatActingScope acting(unit);
        EXPECT_EQ(unit->CombatRand(1000), 1);
    }
    EXPECT_FALSE(unit->CombatRandP(0));
    EXPECT_TRUE(unit->CombatRandP(100));
    const int32_t seed = unit->GetSeed();
    EXPECT_EQ(unit->CombatRand(0), 0);
    EXPECT_EQ(unit->GetSeed(), seed);
}

TEST_F(CombatUnitTest, ActionValueOf800BlocksPreparation)
{
    SCombatUnit* unit = Fighter(1, 500, 500);
    SCombatUnit* enemy = Fighter(2, 500, 500);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_TRUE(unit->ChgStrategy(1));
    EXPECT_EQ(unit->GetStrategySkill(), 1);
    EXPECT_FALSE(unit->IsStrategyBusing());

    unit->SetActVal(800);
    EXPECT_FALSE(unit->PrepareTrigger());
    EXPECT_FALSE(unit->IsWaiting());

    unit->SetActVal(799);
    ASSERT_TRUE(unit->PrepareTrigger());
    EXPECT_TRUE(unit->IsWaiting());
    EXPECT_EQ(unit->CurCastSkillID(), 1u);
    // Nothing selected: the first living enemy is the fallback target.
    EXPECT_TRUE(unit->IsActTargeting(enemy->GetNpc()));
    // Standing on the target: no run, damage starts at once (at least one tick).
    EXPECT_EQ(unit->GetTargetPoint().x, 500);
    EXPECT_EQ(unit->GetActDmgStartFrames(), 1);
    const SNpcMotion* cast = SGetNpcMotionTable()->GetMotion(1, 43);
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(unit->GetActDmgEndFrame(), cast->m_TurnFrame + 2);
    EXPECT_GT(unit->GetActEndFrame(), unit->GetActDmgEndFrame());

    // Cancelling puts the fighter's seed back and clears the act.
    unit->CombatRand(10);
    unit->CancelAct();
    EXPECT_FALSE(unit->IsActing());
    EXPECT_EQ(unit->GetActState(), COMBAT_ACT_NONE);
}

TEST_F(CombatUnitTest, TriggeredActRunsItsCountdownsToTheEnd)
{
    SCombatUnit* unit = Fighter(1, 500, 500);
    SCombatUnit* enemy = Fighter(2, 500, 500);
    ASSERT_TRUE(unit && enemy);
    ASSERT_TRUE(m_Env->DoString(
        "local function rec(name) return function(self, unit) LOG[#LOG + 1] = name end end\n"
        "SCombatEnv = { UnitAcBegin = rec('Begin'), UnitAcDone = rec('Done'), UnitAcEnd = rec('End') }\n"));
    TakeLog();
    ASSERT_TRUE(unit->ChgStrategy(1));
    ASSERT_TRUE(unit->ChkTrigger());
    ASSERT_TRUE(unit->IsWaiting());
    unit->Trigger();
    EXPECT_EQ(unit->GetActState(), COMBAT_ACT_BEGUN);
    EXPECT_EQ(m_Combat.GetCurTriggering(), unit);
    // The strategy was spent on this act; the skill cools down.
    EXPECT_EQ(unit->GetStrategySkill(), 0);
    EXPECT_EQ(TakeLog(), "Begin");
    // Another fighter may not start while this one is the acting one.
    EXPECT_FALSE(unit->ChkTrigger());

    // Only the act's hooks are of interest here.
    ASSERT_TRUE(m_Env->DoString("OnRepresentEvent.NpcCommonUpdate = nil"));
    TickToTheEnd(unit);
    EXPECT_FALSE(unit->IsActing());
    EXPECT_EQ(unit->GetActState(), COMBAT_ACT_NONE);
    EXPECT_EQ(m_Combat.GetCurTriggering(), nullptr);
    EXPECT_EQ(TakeLog(), "Done End");
}

// The facade whose command groups show in the script log, beside the events raised inside them.
class GroupLoggingGraphic : public znvtest::RecordingGraphic {
public:
    explicit GroupLoggingGraphic(IScriptEnv* env) : m_pEnv(env) {}
    void BeginCommandGroup() override { m_pEnv->DoString("LOG[#LOG + 1] = 'group'"); }
    void EndCommandGroup() override { m_pEnv->DoString("LOG[#LOG + 1] = 'ended'"); }

private:
    IScriptEnv* m_pEnv;
};

// What a delivered skill asks of the engine, its cut-scene and the scripts' answer to it, reaches
// the engine as one group: a frame drawn in between would see the cast and not the hit text.
TEST_F(CombatUnitTest, TheSkillGoesOutInOneCommandGroupWithTheScriptsAnswer)
{
    SCombatUnit* unit = Fighter(1, 500, 500);
    SCombatUnit* enemy = Fighter(2, 500, 500);
    ASSERT_TRUE(unit && enemy);
    GroupLoggingGraphic graphic(m_Env);
    SSetClientGraphic(&graphic);
    ASSERT_TRUE(m_Env->DoString(
        "OnRepresentEvent.NpcCommonUpdate = nil\n"
        "OnCombatEvent = { OnSkillOut = function(pos, npc) LOG[#LOG + 1] = 'out' end }\n"));
    TakeLog();
    ActToTheEnd(unit);
    SSetClientGraphic(nullptr);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("group out ended"), std::string::npos) << log;
}

// The skill bar's cooldown comes from the combat: a fighter of the self side that ends its act
// raises "AddSkillCD" with its matrix position, the skill and the cool-down in seconds; a fighter
// of the other side does not.
TEST_F(CombatUnitTest, TheEndOfAnActOnTheSelfSideStartsTheSkillBarCooldown)
{
    SCombatUnit* unit = Fighter(1, 500, 500);
    SCombatUnit* enemy = Fighter(2, 900, 500);
    ASSERT_TRUE(unit && enemy);
    ASSERT_TRUE(m_Env->DoString(
        "OnSkillEvent = { AddSkillCD = function(pos, skill, seconds)\n"
        "  LOG[#LOG + 1] = 'CD ' .. pos .. ' ' .. skill .. ' ' .. seconds end }\n"
        "OnRepresentEvent.NpcCommonUpdate = nil\n"));
    for (int32_t selfSide : {1, 2}) {
        m_Combat.ResetSelfSide(selfSide);
        TakeLog();
        ActToTheEnd(unit, 200);
        EXPECT_FALSE(unit->IsActing()) << "self side " << selfSide;
        const std::string want = selfSide == 1 ? "CD " + std::to_string(unit->GetMatrixPos()) + " 1 30" : "";
        EXPECT_EQ(TakeLog(), want) << "self side " << selfSide;
    }
}

TEST_F(CombatUnitTest, ProcessingModeResolvesTheActAtOnce)
{
    SCombatUnit* unit = Fighter(1, 500, 500);
    ASSERT_TRUE(unit && Fighter(2, 500, 500));
    ASSERT_TRUE(m_Env->DoString(
        "local function rec(name) return function(self, unit) LOG[#LOG + 1] = name end end\n"
        "SCombatEnv = { UnitAcBegin = rec('Begin'), UnitAcDone = rec('Done'), UnitAcEnd = rec('End') }\n"));
    TakeLog();
    m_Combat.SetProcessing(true);
    ASSERT_TRUE(unit->ChgStrategy(1));
    ASSERT_TRUE(unit->PrepareTrigger());
    const int32_t tick = unit->GetActTick();
    const int32_t start = unit->GetActDmgStartFrames();
    const int32_t dmgEnd = unit->GetActDmgEndFrame();
    unit->Trigger();
    EXPECT_EQ(TakeLog(), "Begin Done End");
    EXPECT_FALSE(unit->IsActing());
    EXPECT_EQ(m_Combat.GetCurTriggering(), nullptr);
    // Hits at frames 3..5 and 7..9: the second hit comes 8 - 4 ticks after the first.
    EXPECT_EQ(unit->GetActTick(), tick + start + 4);
    EXPECT_EQ(m_Combat.GetProcTime(), dmgEnd - start - 4 - 2);
}

TEST_F(CombatUnitTest, HandledBeginLeavesTheActPrepared)
{
    SCombatUnit* unit = Fighter(1, 500, 500);
    ASSERT_TRUE(unit && Fighter(2, 500, 500));
    ASSERT_TRUE(m_Env->DoString("SCombatEnv = { UnitAcBegin = function(self, unit) return 1 end }"));
    ASSERT_TRUE(unit->ChgStrategy(1));
    ASSERT_TRUE(unit->PrepareTrigger());
    unit->Trigger();
    EXPECT_TRUE(unit->IsWaiting());
    EXPECT_EQ(m_Combat.GetCurTriggering(), nullptr);
}

TEST_F(CombatUnitTest, ActWithoutSkillEndsAtOnceAndClearsDelay)
{
    SCombatUnit* unit = Fighter(1, 0, 0);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(m_Env->DoString(
        "local function rec(name) return function(self, unit) LOG[#LOG + 1] = name end end\n"
        "SCombatEnv = { UnitAcBegin = rec('Begin'), UnitAcDone = rec('Done'), UnitAcEnd = rec('End') }\n"));
    TakeLog();
    unit->SetActVal(900);
    unit->Trigger();
    EXPECT_EQ(TakeLog(), "Done End");
    EXPECT_FALSE(unit->IsDelayed());
    EXPECT_FALSE(unit->IsActing());
}

TEST_F(CombatUnitTest, PreparationNeedsLifeSkillAndTarget)
{
    SCombatUnit* unit = Fighter(1, 0, 0);
    ASSERT_NE(unit, nullptr);
    // No basic skill and no strategy.
    EXPECT_FALSE(unit->PrepareTrigger());
    ASSERT_TRUE(unit->ChgStrategy(1));
    // No enemy to fall back on.
    EXPECT_FALSE(unit->PrepareTrigger());
    EXPECT_FALSE(unit->IsActing());

    SCombatUnit* enemy = Fighter(2, 0, 0);
    ASSERT_NE(enemy, nullptr);
    enemy->GetNpc()->SetPrecalcLife(0);
    // A combat-dead enemy without precalculated life is no fallback either.
    EXPECT_FALSE(unit->PrepareTrigger());

    // A skill without damage falls back on the own side: the fighter itself.
    unit->StopStrategyWait();
    ASSERT_TRUE(unit->ChgStrategy(2));
    unit->GetNpc()->GetSkillList().AddSkill(2, 2, 1);
    ASSERT_TRUE(unit->PrepareTrigger());
    EXPECT_TRUE(unit->IsActTargeting(unit->GetNpc()));
    unit->CancelAct();

    unit->GetNpc()->SetPrecalcLife(0);
    EXPECT_FALSE(unit->ChgStrategy(2));
}

TEST_F(CombatUnitTest, StrategyWaitsForTheRoundStepUnlessAHookHandlesIt)
{
    SCombatUnit* unit = Fighter(1, 0, 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->ChgStrategy(999));
    ASSERT_TRUE(m_Env->DoString("SCombatEnv = { UnitStep = function(self, unit) return 1 end }"));
    ASSERT_TRUE(unit->ChgStrategy(2));
    EXPECT_TRUE(unit->IsStrategyBusing());
    EXPECT_TRUE(unit->IsStrategyWaiting());
    EXPECT_EQ(unit->GetStrategySkill(), 0);
    // A pending strategy refuses another.
    EXPECT_FALSE(unit->ChgStrategy(3));
    ASSERT_TRUE(m_Env->DoString("SCombatEnv = {}"));
    unit->OnStep();
    EXPECT_EQ(unit->GetStrategySkill(), 2);
    EXPECT_FALSE(unit->IsStrategyBusing());
    unit->StopStrategyWait();
    EXPECT_FALSE(unit->IsStrategyWaiting());
}

TEST_F(CombatUnitTest, DelayIsRefusedInsideACalculation)
{
    SCombatUnit* unit = Fighter(1, 0, 0);
    ASSERT_NE(unit, nullptr);
    unit->SetActVal(100);
    {
        SCombatCalcGuard calc;
        unit->Delay(50);
    }
    EXPECT_EQ(unit->GetActVal(), 100);
    unit->Delay(50);
    EXPECT_EQ(unit->GetActVal(), 150);
}

TEST_F(CombatUnitTest, RandomEnemyPastTheLivingOnesIsNull)
{
    SCombatUnit* unit = Fighter(1, 0, 0);
    SCombatUnit* e1 = Fighter(2, 10, 0);
    SCombatUnit* e2 = Fighter(2, 20, 0);
    SCombatUnit* e3 = Fighter(2, 30, 0);
    ASSERT_TRUE(unit && e1 && e2 && e3);
    e2->GetNpc()->SetPrecalcLife(0);
    // Seeds whose first draw below 3 is 2, and 0.
    int32_t seed2 = 0, seed0 = 0;
    for (int32_t s = 1, found = 0; found != 3 && s < 100000; ++s) {
        uint32_t t = static_cast<uint32_t>(s);
        const int32_t v = SCombatMgr::DrawSeed(t, 3);
        if (v == 2 && !(found & 1)) {
            seed2 = s;
            found |= 1;
        } else if (v == 0 && !(found & 2)) {
            seed0 = s;
            found |= 2;
        }
    }
    ASSERT_NE(seed2, 0);
    unit->ResetSeed(seed2);
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_RANDOM_ENEMY, 0), nullptr);
    unit->ResetSeed(seed0);
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_RANDOM_ENEMY, 0), e1->GetNpc());
}

TEST_F(CombatUnitTest, SearchesPickByDistanceLifeAndPriority)
{
    SCombatUnit* unit = Fighter(1, 0, 0);
    SCombatUnit* ally = Fighter(1, 300, 0);
    SCombatUnit* far = Fighter(2, 900, 0);
    SCombatUnit* near = Fighter(2, 100, 0);
    ASSERT_TRUE(unit && ally && far && near);
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_NEAREST_ENEMY, 0), near->GetNpc());
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_SELF, 0), unit->GetNpc());
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_NEAREST_ALLY, 0), ally->GetNpc());
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_LINKED, 0), unit->GetNpc());
    EXPECT_EQ(unit->SearchNpc(99, 0), nullptr);

    far->GetNpc()->SetPrecalcLife(1);
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_WEAKEST_ENEMY, 0), far->GetNpc());
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_ENEMY_LOWEST_LIFE_P, 0), far->GetNpc());
    ally->GetNpc()->SetPrecalcLife(2);
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_ALLY_LOWEST_LIFE_P, 0), ally->GetNpc());
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_WEAKEST_ALLY, 0), ally->GetNpc());

    // The lowest priority wins whatever the draw; the highest on the own side.
    near->SetPriority(5);
    far->SetPriority(1);
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_ENEMY_LOW_PRIORITY, 0), far->GetNpc());
    unit->SetPriority(3);
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_ALLY_HIGH_PRIORITY, 0), unit->GetNpc());
    EXPECT_TRUE(m_Combat.GetSelUtility().empty());

    // No player among the enemies: the priority search decides.
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_ENEMY_PLAYER, 0), far->GetNpc());

    ASSERT_TRUE(m_Env->DoString("SCombatMgr = { FilterSearchNpc = function(self, a) return nil end }"));
    EXPECT_EQ(unit->SearchNpc(SCombatUnit::SEARCH_SCRIPT, 1), nullptr);

    EXPECT_EQ(unit->CalcCnt(1), 2);
    EXPECT_EQ(unit->CalcCnt(2), 2);
}

TEST_F(CombatUnitTest, PlayerTypesByKindAndTemplate)
{
    EXPECT_FALSE(SCombatMgr::IsCombatPlayerType(nullptr));
    SNpc* wolf = Wolf(0, 0);
    ASSERT_NE(wolf, nullptr);
    EXPECT_FALSE(SCombatMgr::IsCombatPlayerType(wolf));
    EXPECT_FALSE(SCombatMgr::IsCombatPlayerSameType(wolf));
    // Template 1 is a player-like template.
    SNpc* hero = SGetLiveNpc(m_Set.CreateOnMap(1, 1, 0, 0, 0, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(SCombatMgr::IsCombatPlayerType(hero));
    EXPECT_TRUE(SCombatMgr::IsCombatPlayerSameType(hero));
}

}  // namespace

TEST_F(CombatUnitTest, AFighterTakenOffEveryMapDiesAndIsResetSafely)
{
    SCombatUnit* u = Fighter(1, 100, 100);
    ASSERT_NE(u, nullptr);
    SNpc* npc = u->GetNpc();
    ASSERT_NE(npc, nullptr);
    npc->EnterCombatUnit(u);
    ASSERT_EQ(-1, npc->GetMapIndex());
    // The fighter no longer finds it on the map it was bound on.
    EXPECT_EQ(nullptr, u->GetNpc());
    npc->KillSelf(nullptr);
    EXPECT_TRUE(npc->IsActDead());
    EXPECT_EQ(0, npc->GetLife());
    // The death motion plays out and the body is reset, all off the map.
    for (int i = 0; i < 300 && npc->GetFigureId() != 0; ++i)
        npc->TimeTrigger20FPS();
    EXPECT_EQ(0, npc->GetFigureId());
    EXPECT_EQ(-1, npc->GetMapIndex());
}
