// The character AI: step phases, timers, chains, weighted choice, atom operations, patrols and
// the threat table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/logic_random.h"
#include "client/logic/npc/npc_ai.h"
#include "client/logic/npc/npc_threat.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_pool.h"
#include "system/time.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

// Paths 1 (back and forth) and 2 (loop) over three points of map template 7.
class PatrolMapLink : public npctest::FakeMapLink {
public:
    // Valid map indexes all report template 7, the same value GetPatrolPath puts into
    // m_MapTemplate, so paths 1 and 2 belong to the map a test character stands on.
    int32_t GetTemplateId(int32_t mapIndex) override { return IsValidMap(mapIndex) ? 7 : 0; }
    bool GetPatrolPath(int32_t pathId, SNpcPatrolPath& out) override
    {
        // Other ids are refused before out is touched; PatrolOnAnotherMapTemplateDoesNothing
        // relies on this with path 3.
        if (pathId != 1 && pathId != 2)
            return false;
        out = SNpcPatrolPath{};
        out.m_MapTemplate = 7;
        out.m_EndType = pathId == 1 ? 1 : 0;
        out.m_Count = 3;
        // The points lie at x = 1000, 2000 and 3000 with y = 1000, so the point with index i is at
        // x = 1000 * (i + 1). The patrol test uses the same formula to put the owner on its next
        // point.
        for (int32_t i = 0; i < 3; ++i) {
            out.m_Points[i].m_ReviveId = 10 + i;
            out.m_Points[i].m_Pos = SLogicVectorBase{1000 * (i + 1), 1000, 0};
        }
        return true;
    }
    // One plain trap at (5000, 1000), found within 4500 units of the character.
    bool FindNearestPlainTrap(int32_t mapIndex, const SLogicVectorBase& pos, int32_t range, SLogicVectorBase& trapPos,
                              int32_t& trapRange) override
    {
        // Distances are compared squared and in 64 bits, so large coordinates do not overflow. A
        // range of 0 or less means no limit. From (1000, 1000) the squared distance is 16000000:
        // range 1500 (2250000) misses the trap and range 4500 (20250000) finds it.
        const int64_t dx = 5000 - pos.x, dy = 1000 - pos.y;
        if (!IsValidMap(mapIndex) || (range > 0 && dx * dx + dy * dy > static_cast<int64_t>(range) * range))
            return false;
        trapPos = SLogicVectorBase{5000, 1000, 0};
        trapRange = 0;
        return true;
    }
};

// Fixture for tests that drive an AI by hand: the clock moves only through Step, maps answer
// through PatrolMapLink, and NpcAi is a Lua table whose __index supplies a recorder for whatever
// event name is called. Numbers are logged by value and other arguments by type name, so a
// character shows as "userdata" and a missing one as "nil". Each recorder returns true, which
// scripted acts take as done.
class NpcAiTest : public npctest::NpcFixture {
protected:
    void SetUp() override
    {
        NpcFixture::SetUp();
        // Fixes the clock at a known start before a test creates its characters; Step advances it
        // from here.
        SSetTestMilliSecondes(100000);
        znvtest::TestLinks().pNpcMap = &m_PatrolMaps;
        // Every event records its name and the arguments after the AI type and the owner.
        ASSERT_TRUE(m_Env->DoString(
            "NpcAi = setmetatable({}, { __index = function(_, k) return function(...)\n"
            "  local t = {k}\n"
            "  for i = 3, select('#', ...) do local v = select(i, ...)\n"
            "    t[#t + 1] = type(v) == 'number' and tostring(v) or type(v) end\n"
            "  LOG[#LOG + 1] = table.concat(t, ',') return true end end })\n"));
        // Drops what was logged during the setup, so a test reads only the events it causes
        // itself.
        TakeLog();
    }
    void TearDown() override
    {
        // The clock override is global, so it is removed here to keep it from reaching the next
        // test.
        SClearTestMilliSecondes();
        NpcFixture::TearDown();
    }

    // A monster with AI type 1.
    SNpc* MakeAI(uint32_t serverId)
    {
        // Can be null when the spawn fails, so callers assert the result. The log is emptied
        // afterwards because spawning and setting the AI type may raise events that the tests do
        // not want to compare.
        SNpc* npc = SGetLiveNpc(Spawn(serverId));
        if (npc)
            npc->GetAI().SetAIType(1);
        TakeLog();
        return npc;
    }
    // One step is one TimeTrigger followed by 50 ms of clock time, so 20 steps make a second. The
    // clock moves after the trigger, so the first step runs at the current time.
    void Step(SNpcAI& ai, int32_t n = 1)
    {
        for (int32_t i = 0; i < n; ++i) {
            ai.TimeTrigger();
            SAdvanceTestMilliSecondes(50);
        }
    }
    // The steps (1-based) at which the AI raised "OnTimeTrigger".
    std::vector<int32_t> TimerSteps(SNpcAI& ai, int32_t steps)
    {
        std::vector<int32_t> out;
        // The log is emptied before the run and again after each step, which ties an event to the
        // step that raised it. Other events of the run are lost with it, so a test cannot check
        // them afterwards.
        TakeLog();
        for (int32_t n = 1; n <= steps; ++n) {
            Step(ai);
            if (TakeLog().find("OnTimeTrigger") != std::string::npos)
                out.push_back(n);
        }
        return out;
    }

    PatrolMapLink m_PatrolMaps;
};

// The slow block runs once in 20 steps at a phase taken from the character's id. Ids 20 apart fire
// in the same step, and an id 5 higher fires 5 steps later.
TEST_F(NpcAiTest, SlowBlocksShareTheirPhaseEveryTwentyIds)
{
    SNpc* a = MakeAI(100);
    SNpc* b = MakeAI(120);
    SNpc* c = MakeAI(105);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(b->GetId() - a->GetId(), 20);
    for (SNpc* n : {a, b, c})
        n->GetAI().SetTimer(0, 1000, 1, 0);
    // The three runs follow one another on one clock. Each takes 40 steps, two whole periods of
    // 20, so their step numbers can be compared directly.
    const std::vector<int32_t> sa = TimerSteps(a->GetAI(), 40);
    const std::vector<int32_t> sb = TimerSteps(b->GetAI(), 40);
    const std::vector<int32_t> sc = TimerSteps(c->GetAI(), 40);
    ASSERT_EQ(sa.size(), 2u);
    EXPECT_EQ(sa, sb);
    ASSERT_EQ(sc.size(), 2u);
    EXPECT_EQ(sa[1] - sa[0], 20);
    // Adding 20 before the remainder keeps the value from going negative when c fires first: with
    // sa[0] = 18 and sc[0] = 3 it is (3 - 18 + 20) % 20 = 5.
    EXPECT_EQ((sc[0] - sa[0] + 20) % 20, 5);
}

TEST_F(NpcAiTest, FastTimerOfTwoHundredFiftyMsFiresAtTheTimerTick)
{
    struct Case {
        uint32_t flags;
        int32_t gapSteps;
    };
    // 500 ms ticks on a normal AI (raised to one tick), 100 ms ticks on a fast AI (two ticks).
    for (const Case& k : {Case{0, 10}, Case{AIF_FAST, 4}}) {
        SNpc* npc = MakeAI(200);
        ASSERT_NE(npc, nullptr);
        SNpcAI& ai = npc->GetAI();
        ai.SetAIFlags(k.flags);
        // The interval is kept in whole ticks. 250 / 500 gives 0 and is raised to 1, so the gap is
        // 500 ms or 10 steps; 250 / 100 gives 2, so the gap is 200 ms or 4 steps.
        ai.SetTimer(2, 250, 9, 1);
        const std::vector<int32_t> s = TimerSteps(ai, 30);
        // With fewer than two firings the loop below would compare nothing and the case would pass
        // without a check.
        ASSERT_GE(s.size(), 2u) << k.flags;
        for (size_t i = 1; i < s.size(); ++i)
            EXPECT_EQ(s[i] - s[i - 1], k.gapSteps) << k.flags;
        // The next case spawns server id 200 again, so this character has to go first.
        m_Set.Destroy(npc->GetIndex());
    }
}

TEST_F(NpcAiTest, TimerSleepDisableAndTriggerAndUnsetIntervals)
{
    SNpc* npc = MakeAI(100);
    ASSERT_NE(npc, nullptr);
    SNpcAI& ai = npc->GetAI();
    // An interval of 0 leaves the timer unset, which reads as -1, and does not become a timer that
    // fires on every tick.
    ai.SetTimer(0, 0, 5, 0);
    EXPECT_EQ(ai.GetTimer(0)->m_Interval, -1);
    ai.SetTimer(0, 3000, 5, 0);
    // This timer counts in ticks of 1000 ms, so 3000 ms becomes 3. The 10 ms of sleep below is
    // shorter than a tick and is raised to 1.
    EXPECT_EQ(ai.GetTimer(0)->m_Interval, 3);
    ai.SetTimerSleepTime(0, 10);
    EXPECT_EQ(ai.GetTimer(0)->m_Sleep, 1);
    ai.SetTimerEnable(0, 0);
    // 100 steps cover five slow blocks, more than the sleep tick and the interval of 3 together,
    // so the silence comes from the disabled flag and not from a run that is too short.
    EXPECT_TRUE(TimerSteps(ai, 100).empty());
    ai.SetTimerEnable(0, 1);
    ai.TriggerTimer(0);
    // The sleep tick first, then the triggered countdown fires.
    const std::vector<int32_t> s = TimerSteps(ai, 40);
    // 40 steps hold two slow blocks. The first uses up the sleep and the second fires; after that
    // the full interval of 3 starts again, so there is exactly one firing.
    ASSERT_EQ(s.size(), 1u);
    ai.ClearAllTimer();
    EXPECT_EQ(ai.GetTimer(0)->m_Interval, -1);
    // Index 5 is past the timers an AI has, and the lookup answers null for it.
    EXPECT_EQ(ai.GetTimer(5), nullptr);
}

TEST_F(NpcAiTest, WeightedChoiceAdaptsTheWeights)
{
    SNpc* npc = MakeAI(100);
    ASSERT_NE(npc, nullptr);
    SNpcAI& ai = npc->GetAI();
    int32_t chosen = 0;
    // The choice is random, so seeds are tried until entry 3 wins. The weights are entered anew
    // for each try because DoActSel changes them, and an earlier try would distort the expected
    // numbers.
    for (uint32_t s = 1; s < 500 && chosen != 3; ++s) {
        SSetCurSeed(s * 2654435761u);
        ai.BegCrtActSelSys();
        ai.SetActSel(1, 10, 50);
        ai.SetActSel(2, 20, 50);
        ai.SetActSel(3, 70, 50);
        ai.EndCrtActSelSys();
        chosen = ai.DoActSel();
    }
    ASSERT_EQ(chosen, 3);
    // The chosen entry drops to 50 percent of its weight, 70 to 35, and the other two share the
    // remaining 65 in their old ratio of 10 to 20: 21.67 and 43.33, cut to 21 and 43.
    EXPECT_EQ(ai.GetActSelProb(1), 21);
    EXPECT_EQ(ai.GetActSelProb(2), 43);
    EXPECT_EQ(ai.GetActSelProb(3), 35);
    // The total stays 100 although the cut weights add up to only 99.
    EXPECT_EQ(ai.GetActSelTotal(), 100);
    // An entry number outside the table reads as weight 0.
    EXPECT_EQ(ai.GetActSelProb(21), 0);

    // A gap counts once: entry 5 alone makes a count of 1 with entry 1's zero weight.
    ai.BegCrtActSelSys();
    ai.SetActSel(5, 40, 50);
    ai.EndCrtActSelSys();
    // The result 0 means that nothing was chosen. Entry 5 holds weight, but the choice looks at as
    // many entries as were counted, here only entry 1. The same weight on entry 1 is chosen below.
    EXPECT_EQ(ai.DoActSel(), 0);
    ai.BegCrtActSelSys();
    ai.SetActSel(1, 40, 50);
    ai.EndCrtActSelSys();
    EXPECT_EQ(ai.DoActSel(), 1);
}

TEST_F(NpcAiTest, ChainsHoldTwelveActsAndReportTheirEnd)
{
    SNpc* npc = MakeAI(100);
    ASSERT_NE(npc, nullptr);
    SNpcAI& ai = npc->GetAI();
    ai.BegCrtActChain(9, 0, 0);
    // An act with 2 as its second argument is refused and takes no place in the chain.
    ai.PushOneAct(1, 2, 0, "", "", "");
    EXPECT_EQ(ai.GetActChainCount(), 0);
    for (int32_t i = 1; i <= 13; ++i)
        ai.PushOneAct(i, 0, 100 + i, "a", "b", "c");
    // The thirteenth push is dropped and the twelve acts before it stay.
    EXPECT_EQ(ai.GetActChainCount(), 12);

    ai.StartActChain();
    // Starting the chain runs its first act at once, without waiting for a slow block. The three
    // text arguments go along only in this first call.
    EXPECT_EQ(TakeLog(), "ExeDefFunc,1,string,string,string");
    EXPECT_EQ(ai.GetCurActChainId(), 9);
    // The slow block polls the act with its parameter and moves on.
    Step(ai, 20);
    // The poll passes 101, the third argument pushed with act 1, and no texts. The recorder
    // returns true, so act 1 counts as finished and act 2 starts within the same slow block.
    EXPECT_EQ(TakeLog(), "ExeDefFunc,101,nil,nil,nil ExeDefFunc,2,string,string,string");

    // A chain without acts ends at once with failure.
    ai.BegCrtActChain(4, 1, 0);
    ai.StartActChain();
    // Chain 9 was still running when chain 4 replaced it. No end is reported for chain 9; the log
    // holds only the failure of the empty chain.
    EXPECT_EQ(TakeLog(), "OnActChainEnd,4,0");
    EXPECT_FALSE(ai.IsActChainRunning());
}

TEST_F(NpcAiTest, ChainFailsWhenItsActCannotRun)
{
    SNpc* npc = MakeAI(100);
    ASSERT_NE(npc, nullptr);
    SNpcAI& ai = npc->GetAI();
    // Replaces the recording table by a plain one that has only OnActChainEnd. Calls to ExeDefFunc
    // now find no function, which is what makes the act unable to run.
    ASSERT_TRUE(m_Env->DoString("NpcAi = { OnActChainEnd = function(t, n, id, ok) LOG[#LOG + 1] = 'End,' .. id .. ',' .. ok end }"));
    ai.CreateActChain(3, 0, 1, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Only one act comes out of the long argument list; the zeros add none.
    EXPECT_EQ(ai.GetActChainCount(), 1);
    ai.StartActChain();
    EXPECT_EQ(TakeLog(), "End,3,0");
}

TEST_F(NpcAiTest, AtomRunOfNoDistanceSucceedsAtTheNextSlowBlock)
{
    SNpc* npc = MakeAI(100);
    ASSERT_NE(npc, nullptr);
    SNpcAI& ai = npc->GetAI();
    const SLogicVectorBase before = npc->GetPos();
    ai.AtomRunDist(7, 0, 0);
    // The operation is over at once, but its event waits for the slow block, so a script is not
    // called back from inside its own AtomRunDist call.
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(ai.IsAtomOpRunning());
    // 20 steps contain exactly one slow block whatever the phase of the character.
    Step(ai, 20);
    EXPECT_EQ(TakeLog(), "OnAtomOpEnd,7,1,1");
    EXPECT_EQ(npc->GetPos().x, before.x);
    EXPECT_EQ(npc->GetPos().y, before.y);

    // Tag 0 reports nothing.
    ai.AtomRunDist(0, 0, 0);
    Step(ai, 20);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(NpcAiTest, HeldTimeLimitEndsAnEndlessFollowWithSuccess)
{
    SNpc* npc = MakeAI(100);
    SNpc* target = MakeAI(101);
    ASSERT_TRUE(npc && target);
    // Puts the target far from the owner, so the follow has a distance to cover.
    target->SetPos(SLogicVectorBase{5000, 200, 0});
    SNpcAI& ai = npc->GetAI();
    ai.AtomRunFollowNpc(5, target);
    ai.SetAtomOpLmtTime(2000, 1, 1);
    EXPECT_EQ(ai.GetAtomOp(), SNpcAI::ATOM_FOLLOW);
    Step(ai, 20);
    // After 20 steps only 1000 of the 2000 ms have passed, so nothing is reported yet. The next 40
    // steps take the clock to 3000 ms, past the limit and past a slow block that can report it.
    EXPECT_EQ(TakeLog(), "");
    Step(ai, 40);
    EXPECT_EQ(TakeLog(), "OnAtomOpEnd,5,1,1");
    EXPECT_FALSE(ai.IsAtomOpRunning());
}

TEST_F(NpcAiTest, FormationAtDistanceZeroEnds)
{
    SNpc* npc = MakeAI(100);
    SNpc* target = MakeAI(101);
    ASSERT_TRUE(npc && target);
    // Both get the same walk speed, so the outcome does not hang on the speeds in the template.
    npc->SetCompoundAttr(NPC_CA_WALKSPEED, COMPOUND_CURRENT, 100);
    target->SetCompoundAttr(NPC_CA_WALKSPEED, COMPOUND_CURRENT, 100);
    SNpcAI& ai = npc->GetAI();
    ai.AtomFormationFollow(3, target, 180, 0);
    Step(ai, 20);
    // The two values after the tag are 0 here, where an operation that ends with success reports
    // 1,1.
    EXPECT_EQ(TakeLog(), "OnAtomOpEnd,3,0,0");
    EXPECT_FALSE(ai.IsAtomOpRunning());
}

TEST_F(NpcAiTest, PatrolsVisitTheirPointsByEndType)
{
    struct Case {
        int32_t path;
        std::string visits;
    };
    for (const Case& k : {Case{1, "0 1 2 1 0"}, Case{2, "0 1 2 0 1"}}) {
        SNpc* npc = MakeAI(100);
        ASSERT_NE(npc, nullptr);
        SNpcAI& ai = npc->GetAI();
        npc->SetPos(SLogicVectorBase{1000, 1000, 0});
        ai.ActionPatrol(k.path, 1);
        ASSERT_TRUE(ai.IsDoAction(SNpcAI::ACT_PATROL)) << k.path;
        std::string visits;
        int32_t reached = 0;
        // The bound of 2000 steps ends the test with a failed comparison, and not with an endless
        // loop, when a patrol stops reporting its points.
        for (int32_t n = 0; n < 2000 && reached < 5; ++n) {
            // The owner arrives at once wherever the patrol heads.
            npc->SetPos(SLogicVectorBase{1000 * (ai.GetPatrolIndex() + 1), 1000, 0});
            Step(ai);
            const std::string log = TakeLog();
            const size_t at = log.find("OnReachPathPt,");
            if (at == std::string::npos)
                continue;
            // The point index is the last argument of the event, so the text after the last comma
            // of the log is taken. This needs OnReachPathPt to be the last event of its step. The
            // separator is left out before the first visit.
            visits += (reached++ ? " " : "") + log.substr(log.rfind(',') + 1);
        }
        EXPECT_EQ(visits, k.visits) << k.path;
        ai.PatrolStop();
        EXPECT_FALSE(ai.IsDoAction(SNpcAI::ACT_PATROL));
        m_Set.Destroy(npc->GetIndex());
    }
}

TEST_F(NpcAiTest, PatrolOnAnotherMapTemplateDoesNothing)
{
    SNpc* npc = MakeAI(100);
    ASSERT_NE(npc, nullptr);
    // PatrolMapLink has no path 3 and answers false, so the action is never entered.
    npc->GetAI().ActionPatrol(3, 1);
    EXPECT_EQ(npc->GetAI().GetActionType(), SNpcAI::ACT_NONE);
}

TEST_F(NpcAiTest, ResetOnReviveKeepsAngerFlagsAndAtomSlots)
{
    SNpc* npc = MakeAI(100);
    SNpc* other = MakeAI(101);
    ASSERT_TRUE(npc && other);
    SNpcAI& ai = npc->GetAI();
    // Fills one slot of each kind, and also the atom target, the state and the flags, to show
    // which of them a revive clears.
    ai.SetAIIntData(3, 7);
    ai.SetAIStrData(1, "x");
    ai.SetAINpcData(2, other);
    ai.SetAtomOpTarget(other);
    ai.SetState(4);
    ai.SetAIFlags(0x8);
    ai.OnRevive();
    EXPECT_EQ(TakeLog(), "OnRevive");
    EXPECT_EQ(ai.GetAIIntData(3), 0);
    EXPECT_STREQ(ai.GetAIStrData(1), "");
    EXPECT_EQ(ai.GetAINpcData(2), nullptr);
    // The atom target sits in the same slot array as the character data cleared above, but in a
    // slot that the reset leaves alone.
    EXPECT_EQ(ai.GetAINpcData(SNpcAI::SLOT_ATOM_TARGET), other);
    EXPECT_EQ(ai.GetState(), 0);
    EXPECT_EQ(ai.GetAIFlags(), 0x8u);
    EXPECT_EQ(ai.GetAIIntData(16), 0);
}

TEST_F(NpcAiTest, InterActEventsArriveAtTheSlowBlock)
{
    SNpc* npc = MakeAI(100);
    SNpc* sender = MakeAI(101);
    ASSERT_TRUE(npc && sender);
    SNpcAI& ai = npc->GetAI();
    ai.PushInterActEvent(sender, 1, 2, 3, 4, 5);
    ai.PushInterActEvent(nullptr, 6, 0, 0, 0, 0);
    Step(ai, 20);
    // Both events wait in the queue and arrive in the order they were pushed, in one slow block. A
    // missing sender does not stop the event; the script gets nil for it.
    EXPECT_EQ(TakeLog(), "OnRecvInterAct,userdata,1,2,3,4,5 OnRecvInterAct,nil,6,0,0,0,0");
}

TEST_F(NpcAiTest, DamageRaisesAngerUpToItsMaximum)
{
    SNpc* npc = MakeAI(100);
    SNpc* attacker = MakeAI(101);
    ASSERT_TRUE(npc && attacker);
    SNpcAI& ai = npc->GetAI();
    ai.GetAngerMax().Set(COMPOUND_BASE, 50);
    ai.OnReciveDamage(attacker->GetIndex(), 0, 0, 0);
    // Damage of 0 raises no event at all.
    EXPECT_EQ(TakeLog(), "");
    ai.OnReciveDamage(attacker->GetIndex(), 0, 30, 0);
    EXPECT_EQ(ai.GetAnger(), 30);
    EXPECT_EQ(TakeLog(), "OnReciveDamage,userdata,0,30");
    ai.OnReciveDamage(attacker->GetIndex(), 0, 30, 0);
    // 30 + 30 would be 60, so the sum is held at the maximum. The maximum is read back from its
    // current value, the one the limit is taken from.
    EXPECT_EQ(ai.GetAnger(), ai.GetAngerMax().Get(COMPOUND_CURRENT));
    ai.SetAnger(-5);
    EXPECT_EQ(ai.GetAnger(), 0);
}

// Characters that hold skill 1, every character targetable, and template 6: a wolf that keeps
// far targets (attack flag 0x80).
class NpcAiAttackTest : public NpcAiTest {
protected:
    // Lets every character pass as a target, so in these tests only the distance and the skills
    // held decide whether an attack starts.
    struct TargetAllLink : znvtest::SkillNpcLinkBase {
        bool IsTargetable(int32_t, int32_t, int32_t) override { return true; }
    };
    void SetUp() override
    {
        NpcAiTest::SetUp();
        if (!SGetSkillArray()) {
            ASSERT_TRUE(SCreateSkillPool());
        }
        znvtest::TestLinks().pSkillNpc = &m_SkillLink;
    }
    void TearDown() override
    {
        // The link points to a member of this fixture and is cleared before that goes away. The
        // skill pool is destroyed last, after the base teardown has finished with the characters.
        znvtest::TestLinks().pSkillNpc = nullptr;
        NpcAiTest::TearDown();
        SDestroySkillPool();
    }
    void RegisterMoreCfgs() override
    {
        const std::string path = m_Dir / "skilltemplate.txt";
        // Skill 2 has a template too, but no test gives it to a character.
        // SkillsTheOwnerLacksStartNoAttack therefore meets a skill that exists and is merely not
        // held.
        znvtest::WriteFile(path, skilltest::TemplateText({skilltest::SkillRow(1), skilltest::SkillRow(2)}));
        m_SkillTemplate.SetFilePath(path.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("SkillTemplate", &m_SkillTemplate, 0));
    }
    std::vector<npctest::TemplateRow> Templates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        // Template ids count from 1, so rows[2] is template 3. Its copy goes to the end as
        // template 6 and differs only in the attack flag, so the two can be compared at the same
        // distance.
        rows.push_back(rows[2]);
        rows.back().Set(NPCTA_AI_ATKATTR, 0x80);
        return rows;
    }
    // An attacker of the template holding skill 1, and a target at distance.
    void Attack(int32_t templateId, int32_t distance, bool& attacking)
    {
        const int32_t a = m_Set.CreateOnMap(templateId, 5, 0, 100, 200, 0, false, 300, false, nullptr, 0, 0, 0, 0);
        SNpc* attacker = SGetLiveNpc(a);
        SNpc* target = MakeAI(301);
        ASSERT_TRUE(attacker && target);
        attacker->GetAI().SetAIType(1);
        ASSERT_TRUE(attacker->GetSkillList().AddSkill(1, 0, 1));
        // The attacker stands at (100, 200), so shifting only x makes the distance exact.
        target->SetPos(SLogicVectorBase{100 + distance, 200, 0});
        attacker->GetAI().ActionFollowAtk(target, 100, 1, 3000, 1, 100);
        // Read right after the call, without a step, so it shows whether the attack was accepted
        // and not how it went on.
        attacking = attacker->GetAI().IsDoAction(SNpcAI::ACT_FOLLOWATK);
        m_Set.Destroy(target->GetIndex());
        m_Set.Destroy(a);
    }

    SSkillTemplateSetCreator m_SkillTemplate;
    TargetAllLink m_SkillLink;
};

TEST_F(NpcAiAttackTest, FarTargetsAreDroppedUnlessTheTemplateKeepsThem)
{
    struct Case {
        int32_t templateId;
        int32_t distance;
        bool attacking;
    };
    // The limit of 20000 still counts as in reach. One unit more drops the target for template 3,
    // while template 6 keeps it.
    for (const Case& k : {Case{3, 20000, true}, Case{3, 20001, false}, Case{6, 20001, true}}) {
        bool attacking = false;
        Attack(k.templateId, k.distance, attacking);
        EXPECT_EQ(attacking, k.attacking) << k.templateId << " at " << k.distance;
    }
}

TEST_F(NpcAiAttackTest, SkillsTheOwnerLacksStartNoAttack)
{
    SNpc* npc = MakeAI(100);
    SNpc* target = MakeAI(101);
    ASSERT_TRUE(npc && target);
    npc->GetAI().ActionFollowAtk(target, 100, 1, 3000, 2, 100);
    EXPECT_EQ(npc->GetAI().GetActionType(), SNpcAI::ACT_NONE);
    npc->GetAI().ActionCastSkill(target, 2);
    EXPECT_EQ(npc->GetAI().GetActionType(), SNpcAI::ACT_NONE);
}

TEST(NpcThreatTest, PurgesOnlyOverItsCapAndSkipsEveryThirdTick)
{
    SNpcThreat t;
    // The cap is 2. Two records therefore outlast the ticks below, and the third one is what makes
    // the table purge.
    t.Init(2, 3);
    EXPECT_EQ(t.Sum(), 0);
    // Purging an empty table is allowed and changes nothing.
    t.Purge();
    EXPECT_EQ(t.GetCount(), 0u);
    t.SetRecord(1, 5);
    t.SetRecord(2, 6);
    for (int i = 0; i < 5; ++i)
        t.Tick();
    EXPECT_EQ(t.GetCount(), 2u);
    EXPECT_EQ(t.Sum(), 11);
    t.SetRecord(3, 7);
    // Tick 6 does not purge; tick 7 does: the old records go, the fresh one stays.
    t.Tick();
    EXPECT_EQ(t.GetCount(), 3u);
    t.Tick();
    EXPECT_EQ(t.GetCount(), 1u);
    EXPECT_EQ(t.Sum(), 7);
}

}  // namespace

TEST_F(NpcAiTest, RunAroundNearestTrapEndsTheActionAndHeadsForATrapInRange)
{
    SNpc* npc = MakeAI(100);
    ASSERT_NE(npc, nullptr);
    SNpcAI& ai = npc->GetAI();
    npc->SetPos(SLogicVectorBase{1000, 1000, 0});
    // Starts a patrol first, so the test can see that the trap run replaces an action already
    // going on.
    ai.ActionPatrol(1, 1);
    ASSERT_TRUE(ai.IsDoAction(SNpcAI::ACT_PATROL));
    npc->StopRun();
    ai.RunAroundNearestTrap(1500);  // the trap is 4000 away
    // The action ends even though no trap is in range. The patrol points reach only to x = 3000,
    // so a move target of 5000 can come from nothing but the trap.
    EXPECT_EQ(ai.GetActionType(), SNpcAI::ACT_NONE);
    EXPECT_NE(ai.GetMoveTarget().x, 5000);
    ai.RunAroundNearestTrap(4500);
    EXPECT_EQ(ai.GetMoveKind(), 1);
    EXPECT_EQ(ai.GetMoveTarget().x, 5000);
    EXPECT_EQ(ai.GetMoveTarget().y, 1000);
}
