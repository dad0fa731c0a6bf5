// The combat manager: round scheduling and the queue order, moving fighters to the acted list,
// results, the server's synchronisation, and the same fight giving the same log in two processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/output.h"
#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "system/time.h"
#include "client/logic/npc/npc_combat_ef.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/player/skill_mgr.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/combat_link_base.h"
#include "tests/support/test_logic_links.h"

namespace {

// One fight row: the special flag and the equal rule are the test's to choose.
class FightWorld : public znvtest::CombatWorldBase {
public:
    int32_t GetInstFightCount() override { return 1; }
    // Fight 1 is the one row there is and other ids give -1. Columns the tests don't steer read as
    // 0, so a rule left alone acts as rule 0.
    int32_t GetInstFightInt(uint32_t fightId, int32_t column) override
    {
        if (fightId != 1)
            return -1;
        switch (column) {
        case SCombatMgr::IFC_SPECIAL_FLAG: return m_SpecialFlag;
        case SCombatMgr::IFC_EQUAL_RULE: return m_EqualRule;
        case SCombatMgr::IFC_TIMEOUT_RESULTTYPE: return m_TimeoutType;
        default: return 0;
        }
    }
    int32_t m_SpecialFlag = 0;
    int32_t m_EqualRule = 0;
    int32_t m_TimeoutType = 0;
};

// The fixture puts the fight table behind the manager and fills the sides by hand. No server
// message and no scene is needed, so a test sets the map index itself when it wants a result
// decided.
class CombatMgrTest : public npctest::NpcFixture {
protected:
    void SetUp() override
    {
        NpcFixture::SetUp();
        znvtest::TestLinks().pCombatWorld = &m_World;
        m_Combat.SetFightId(1);
    }
    // The link points at a member of this fixture and is cleared before the base tears down the
    // characters.
    void TearDown() override
    {
        znvtest::TestLinks().pCombatWorld = nullptr;
        NpcFixture::TearDown();
    }

    // A fighter of a new monster with full life; combatVal raises its initial combat value.
    SCombatUnit* Fighter(int32_t side, int32_t actVal, int32_t combatVal = 0)
    {
        SNpc* npc = SGetLiveNpc(Spawn());
        if (!npc)
            return nullptr;
        // The combat value and the life go in before the unit's Init, so the unit starts from
        // them. Life at its upper limit makes a fresh side count as 10000, which is 100 percent.
        npc->SetCompoundAttr(NPC_CA_IGNORE_RESIST, 0, combatVal);
        npc->SetPrecalcLife(npc->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT));
        SCombatUnit* unit = m_Combat.AllocUnit();
        if (!unit || !unit->Init(npc->GetIndex(), side, -1, &m_Combat, m_Combat.NextUnitId())) {
            m_Combat.FreeUnit(unit);
            return nullptr;
        }
        // Set after Init, so the test's value stands. The unit is then filed in its side's map
        // under the character's id, and that entry makes it take part in rounds and results.
        unit->SetActVal(actVal);
        (*m_Combat.GetSide(side))[static_cast<uint32_t>(npc->GetId())] = unit;
        return unit;
    }
    std::vector<SCombatUnit*> QueueOrder()
    {
        std::vector<SCombatUnit*> order;
        for (const SCombatMgr::SCombatQueueElem& e : m_Combat.GetQueue())
            order.push_back(e.m_Unit);
        return order;
    }
    // Takes the precalculated life to 0, which is what the result check goes by; the character is
    // not put through its death here.
    static void Kill(SCombatUnit* unit) { unit->GetNpc()->SetPrecalcLife(0); }

    FightWorld m_World;
    SCombatMgr m_Combat;
};

TEST_F(CombatMgrTest, SpecialFlagBitZeroHalvesValuesAndPutsSideTwoBehind)
{
    struct Case {
        // With bit 0 clear, 500 is halved to 250 and side 2 gets 400 on top, 650. With the bit set
        // both keep 500. The extra 1 is side 2's tie-break position. Flag 2 leaves bit 0 clear and
        // so acts like 0.
        int32_t flag;
        int32_t side1;
        int32_t side2;
    } const cases[] = {{0, 250, 650 + 1}, {1, 500, 500 + 1}, {2, 250, 650 + 1}};
    for (const Case& c : cases) {
        m_World.m_SpecialFlag = c.flag;
        // The manager is kept across the rows, so the fighters of the row before have to leave the
        // sides or they would be queued again.
        m_Combat.GetSide(1)->clear();
        m_Combat.GetSide(2)->clear();
        SCombatUnit* a = Fighter(1, 500);
        SCombatUnit* b = Fighter(2, 500);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The round goes on counting from row to row, so the check is for one more than before and
        // not for a fixed number.
        const int32_t round = m_Combat.GetRound();
        m_Combat.ScheduleRound();
        EXPECT_EQ(m_Combat.GetRound(), round + 1);
        // Equal characters: side 1 takes tie-break position 0, side 2 position 1.
        EXPECT_EQ(a->GetActVal(), c.side1) << c.flag;
        EXPECT_EQ(b->GetActVal(), c.side2) << c.flag;
        EXPECT_EQ(QueueOrder(), (std::vector<SCombatUnit*>{a, b})) << c.flag;
        EXPECT_TRUE(m_Combat.GetActedList().empty());
    }
}

// The combat log names each queued fighter by its unit id and, while the NPC debug output is on,
// the fighter's own line of values; with the output off only the ids are written.
TEST_F(CombatMgrTest, TheLogShowsEachFighterWithItsValuesWhileTheNpcDebugOutputIsOn)
{
    SCombatUnit* a = Fighter(1, 500);
    SCombatUnit* b = Fighter(2, 400);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->GetNpc()->SetName("Hero");
    a->GetNpc()->SetCompoundAttr(NPC_CA_ATTACK_BEGIN, COMPOUND_BASE, 33);
    SStrOutput log;
    SSetClientLog(&log);
    SCombatMgr::EnableLog(true);
    // The log writes the seed as unsigned, so -2 appears as 4294967296 - 2 = 4294967294.
    m_Combat.SetCombatRandSeed(-2);
    for (const bool debug : {false, true}) {
        // Without this the pass with the output on would still find the lines of the pass before.
        log.Clear();
        SSetNpcDebugOut(debug);
        m_Combat.ScheduleRound();
        std::string text;
        // Zero characters are dropped, so the searches below work on plain text.
        for (char ch : log.GetString())
            if (ch)
                text += ch;
        const std::string first = "CombatUnitID:" + std::to_string(a->GetUnitId()) + "\n";
        const std::string second = "CombatUnitID:" + std::to_string(b->GetUnitId()) + "\n";
        EXPECT_EQ(0u, text.find("Begin FightId:1 Seed:4294967294\n")) << text;
        ASSERT_NE(text.find(first), std::string::npos) << text;
        ASSERT_NE(text.find(second), std::string::npos) << text;
        const std::string hero = "[" + std::to_string(a->GetNpc()->GetTemplateId()) + "] HeroHP:";
        // The values have to follow the id line directly, so the comparison starts right where
        // that line ends. It must match in the pass with debug output and fail in the other.
        EXPECT_EQ(debug, text.compare(text.find(first) + first.size(), hero.size(), hero) == 0) << text;
        EXPECT_EQ(debug, text.find("PA:33MA:") != std::string::npos) << text;
        EXPECT_EQ(debug, text.find("S:UsingSkill:C:0, N:0]\n") != std::string::npos) << text;
    }
    // These switches and the log pointer are global: left on, they would reach into later tests,
    // and the pointer would lead to a dead local object.
    SSetNpcDebugOut(false);
    SCombatMgr::EnableLog(false);
    SSetClientLog(nullptr);
}

TEST_F(CombatMgrTest, EqualActionValuesFollowTheEqualRule)
{
    SCombatUnit* low = Fighter(1, 300, 10);
    SCombatUnit* high = Fighter(2, 300, 900);
    SCombatUnit* same = Fighter(2, 300, 10);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    ASSERT_NE(same, nullptr);
    // The cases below depend on this relation, so it is checked first: a change in how the value
    // is worked out then shows here and not as a wrong order.
    ASSERT_LT(low->GetOrgCombatVal(), high->GetOrgCombatVal());
    ASSERT_EQ(low->GetOrgCombatVal(), same->GetOrgCombatVal());
    // The seeds are not chosen by the test, so the expected leader is worked out from what the two
    // units were given.
    SCombatUnit* firstSeed = low->GetOrgGiftSeed() <= high->GetOrgGiftSeed() ? low : high;

    struct Case {
        int32_t rule;
        std::vector<SCombatUnit*> order;
    } const cases[] = {
        // Lower initial combat value first; equal ones keep their order (side 1, then map order).
        {0, {low, same, high}},
        {-5, {low, same, high}},
        {1, {high, low, same}},
    };
    // Rule 0 and the negative rule put the lower value first, rule 1 the higher one. The queue is
    // refilled as low, high, same each time; low and same are equal, so low staying ahead of same
    // shows that the sort keeps the order of equals.
    for (const Case& c : cases) {
        m_World.m_EqualRule = c.rule;
        m_Combat.GetQueue().clear();
        for (SCombatUnit* u : {low, high, same})
            m_Combat.GetQueue().push_back(SCombatMgr::SCombatQueueElem{u});
        m_Combat.Resort();
        EXPECT_EQ(QueueOrder(), c.order) << c.rule;
    }

    // Any other rule: the lower initial gift seed first.
    m_World.m_EqualRule = 2;
    m_Combat.GetQueue().clear();
    for (SCombatUnit* u : {high, low})
        m_Combat.GetQueue().push_back(SCombatMgr::SCombatQueueElem{u});
    m_Combat.Resort();
    EXPECT_EQ(QueueOrder().front(), firstSeed);

    // A lower action value always goes first.
    high->SetActVal(299);
    // Rule 2 is still set, but 299 against 300 is decided before any rule for equal values is
    // asked.
    m_Combat.Resort();
    EXPECT_EQ(QueueOrder().front(), high);
}

TEST_F(CombatMgrTest, QueueToEndMovesTheFighterAndTakesBackTheSkip)
{
    SCombatUnit* a = Fighter(1, 1000);
    SCombatUnit* b = Fighter(2, 799);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_Combat.GetQueue().push_back(SCombatMgr::SCombatQueueElem{a});
    m_Combat.GetQueue().push_back(SCombatMgr::SCombatQueueElem{b});
    m_Combat.QueueToEnd(a);
    // A fighter with 1000 gives back 800 and ends at 200. The other one, at 799, is below 800 and
    // keeps its value.
    EXPECT_EQ(a->GetActVal(), 200);
    EXPECT_EQ(QueueOrder(), (std::vector<SCombatUnit*>{b}));
    EXPECT_EQ(m_Combat.GetActedList(), (std::list<SCombatUnit*>{a}));
    // Not queued: nothing moves.
    m_Combat.QueueToEnd(a);
    // The second call finds the fighter in the acted list and no longer in the queue, so it must
    // not be added twice.
    EXPECT_EQ(m_Combat.GetActedList().size(), 1u);
    m_Combat.QueueToEnd(b);
    EXPECT_EQ(b->GetActVal(), 799);
    EXPECT_EQ(m_Combat.GetActedList(), (std::list<SCombatUnit*>{a, b}));
    EXPECT_EQ(m_Combat.GetPreparingUnit(), nullptr);
}

TEST_F(CombatMgrTest, ResultOfBeatenSides)
{
    SCombatUnit* a = Fighter(1, 100);
    SCombatUnit* b = Fighter(2, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Without a combat map no result is decided.
    m_Combat.ChkResult();
    // Still -1, the value for an undecided fight.
    EXPECT_EQ(m_Combat.GetResult(), -1);
    m_Combat.SetCombatMapIndex(0);
    m_Combat.ChkResult();
    EXPECT_EQ(m_Combat.GetResult(), -1);

    // Side 1 beaten wins for side 2 even when side 2 is beaten as well.
    Kill(a);
    Kill(b);
    m_Combat.ChkResult();
    EXPECT_EQ(m_Combat.GetResult(), 2);
    // The result is set while the end wait is still running, so a result alone does not mean the
    // fight has finished.
    EXPECT_TRUE(m_Combat.IsEndWaiting());
    // The index was set by hand and is taken back before the fixture is torn down.
    m_Combat.SetCombatMapIndex(-1);
}

// The server's result comes while a fighter's blow still waits for its hit frame in the scene
// (slow frames): the beaten side falls only once the blow landed, or when the end wait's 6 s ran
// out for a blow that never does.
TEST_F(CombatMgrTest, ServersResultWaitsForTheBlowStillOnItsWay)
{
    // The end wait is measured on this clock, so its limit can be hit to the millisecond without
    // real waiting.
    SSetTestMilliSecondes(1000);
    m_Combat.SetCombatMapIndex(0);
    for (const bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "the blow lands" : "the blow never lands");
        SCombatUnit* a = Fighter(1, 100);
        SCombatUnit* b = Fighter(2, 100);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        SNpc* foe = b->GetNpc();
        // The pass before ended in a finished fight, so state and result are put back to a
        // running, undecided one.
        m_Combat.SetState(SCombatMgr::STATE_PLAYING);
        m_Combat.SetResult(-1);
        SNpcCombatEFHelper& ef = a->GetNpc()->GetCombatEF();
        // The group number ties the blow to its cast; OnHitFrame needs it later to let this blow
        // land. Zero would mean that no cast was begun.
        const uint32_t group = ef.BeginCast(5);
        ASSERT_NE(group, 0u);
        SNpcCombatResultDesc blow;
        blow.m_TargetId = static_cast<uint32_t>(foe->GetId());
        blow.m_SkillId = 5;
        blow.m_Amount = 1;
        ASSERT_TRUE(ef.AddCombatResult(blow));
        ASSERT_TRUE(m_Combat.BlowsPending());

        // The server names side 1 the winner, but with a blow pending this just starts the end
        // wait and the result stays -1.
        m_Combat.Chk(1);
        EXPECT_TRUE(m_Combat.IsEndWaiting());
        EXPECT_EQ(m_Combat.GetResult(), -1);
        // At exactly 6000 ms the wait still holds. One more millisecond ends it in the pass where
        // the blow does not land.
        SAdvanceTestMilliSecondes(6000);
        m_Combat.Update();
        EXPECT_TRUE(m_Combat.IsEndWaiting());
        EXPECT_FALSE(foe->IsDead());
        if (lands)
            ef.OnHitFrame(group, 0, foe->GetId());
        else
            SAdvanceTestMilliSecondes(1);
        // Both ways out meet here: either the blow has landed or the time is over, and the same
        // update has to finish the fight and bring the beaten fighter down.
        m_Combat.Update();
        EXPECT_EQ(m_Combat.GetResult(), 1);
        EXPECT_EQ(m_Combat.GetState(), SCombatMgr::STATE_FINISHED);
        EXPECT_TRUE(foe->IsDead());
        // The blow that did not land would otherwise still be pending, and the check after the
        // loop needs a fight without one.
        ef.Flush();
    }
    // Without a blow on its way the result lands at once.
    m_Combat.SetState(SCombatMgr::STATE_PLAYING);
    // The winner is now side 2, so a result left over from the passes above could not satisfy the
    // check.
    m_Combat.Chk(2);
    EXPECT_EQ(m_Combat.GetResult(), 2);
    EXPECT_EQ(m_Combat.GetState(), SCombatMgr::STATE_FINISHED);
    m_Combat.SetCombatMapIndex(-1);
    SClearTestMilliSecondes();
}

TEST_F(CombatMgrTest, RoundsExhaustedDecideByTheTimeoutRule)
{
    SCombatUnit* a = Fighter(1, 100);
    SCombatUnit* b = Fighter(2, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_Combat.SetCombatMapIndex(0);
    m_Combat.SetMaxRound(3);
    // Round 2 of 3 is not the end yet, so two living sides give no result; round 3 uses the limit
    // up.
    m_Combat.SetRound(2);
    m_Combat.ChkResult();
    EXPECT_EQ(m_Combat.GetResult(), -1);

    m_Combat.SetRound(3);
    // Equal life percentages under rule 1: side 2.
    m_World.m_TimeoutType = 1;
    EXPECT_EQ(m_Combat.CalcCombatSideLifeP(1), m_Combat.CalcCombatSideLifeP(2));
    m_Combat.ChkResult();
    EXPECT_EQ(m_Combat.GetResult(), 2);

    // The decided result is put back first, so the next check has to decide afresh.
    m_Combat.SetResult(-1);
    // One point of life puts side 2 below side 1's full percentage, and the higher percentage wins
    // under rule 1.
    b->GetNpc()->SetPrecalcLife(1);
    m_Combat.ChkResult();
    EXPECT_EQ(m_Combat.GetResult(), 1);
    // The life percentage is divided by the rounds.
    const int64_t limit = b->GetNpc()->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT);
    // Full life is 10000, and after three rounds 10000 / 3 = 3333 in whole numbers.
    EXPECT_EQ(m_Combat.CalcCombatSideLifeP(1), static_cast<int32_t>(limit * 10000 / limit / 3));
    m_Combat.SetCombatMapIndex(-1);
}

TEST_F(CombatMgrTest, SideSumsAndOtherSides)
{
    // An empty side and a side that does not exist both sum to 0, so callers need no check of
    // their own.
    EXPECT_EQ(m_Combat.CalcCombatSideLifeP(1), 0);
    EXPECT_EQ(m_Combat.CalcCombatSideLifeP(3), 0);
    EXPECT_EQ(m_Combat.GetSide(0), nullptr);
    EXPECT_EQ(m_Combat.GetSide(3), nullptr);
    SCombatUnit* a = Fighter(1, 100, 7);
    ASSERT_NE(a, nullptr);
    // The initial percentage is not divided by the rounds and stays at 10000 for a fighter that
    // began with full life.
    EXPECT_EQ(m_Combat.CalcCombatSideLifePOrg(1), 10000);
    EXPECT_EQ(m_Combat.CalcCombatSideVal(1), a->GetOrgCombatVal());
    EXPECT_EQ(m_Combat.FindUnit(a->GetUnitId()), a);
    EXPECT_EQ(m_Combat.FindByID(static_cast<uint32_t>(a->GetNpc()->GetId())), a->GetNpc());
    // RestartIter gives the side's first fighter and NextIter the ones after it, with null at the
    // end or for an unknown side.
    EXPECT_EQ(m_Combat.RestartIter(1), a);
    EXPECT_EQ(m_Combat.NextIter(), nullptr);
    EXPECT_EQ(m_Combat.RestartIter(7), nullptr);
}

// Whole 8-byte entries only: the cut-off entry at the end is not applied.
TEST_F(CombatMgrTest, SyncAppliesWholeEntriesOnly)
{
    SCombatUnit* a = Fighter(1, 100);
    SCombatUnit* b = Fighter(2, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    m_Combat.GetQueue().push_back(SCombatMgr::SCombatQueueElem{a});
    // Twelve bytes of head, low bytes first: 7, 0 is step 7, and 0x39, 0x30, 0, 0 is 0x3039 =
    // 12345, the random seed. The entries follow it.
    std::vector<uint8_t> msg = {85, 6, 7, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0};
    // An entry is the unit id, a dead flag, four bytes of life and two of action value. The last
    // argument says how many of the eight bytes are sent.
    auto entry = [&](uint32_t unitId, uint8_t dead, int32_t life, uint16_t actVal, size_t keep) {
        const uint8_t bytes[8] = {static_cast<uint8_t>(unitId), dead,
                                  static_cast<uint8_t>(life), static_cast<uint8_t>(life >> 8),
                                  static_cast<uint8_t>(life >> 16), static_cast<uint8_t>(life >> 24),
                                  static_cast<uint8_t>(actVal), static_cast<uint8_t>(actVal >> 8)};
        msg.insert(msg.end(), bytes, bytes + keep);
    };
    entry(a->GetUnitId(), 0, 50, 345, 8);
    // Seven bytes cut the action value in half, so this fighter has to keep its 100 and must not
    // take 456 or a part of it.
    entry(b->GetUnitId(), 0, 60, 456, 7);
    SRecordValues v;
    // A cut-off entry at the end does not make the decoding fail; the whole entries before it are
    // still handed on.
    ASSERT_TRUE(SDecodeRecord(SGetCombatRecordSchema(), msg.data(), static_cast<uint32_t>(msg.size()), v, nullptr));
    m_Combat.ApplySvrSync(v);
    EXPECT_EQ(m_Combat.GetCurStep(), 7);
    EXPECT_EQ(m_Combat.GetCombatRandSeed(), 12345);
    // The fighter was queued before the message; afterwards the queue is empty and the same
    // fighter is the one being triggered.
    EXPECT_TRUE(m_Combat.GetQueue().empty());
    EXPECT_EQ(a->GetActVal(), 345);
    EXPECT_EQ(m_Combat.GetCurTriggering(), a);
    EXPECT_EQ(b->GetActVal(), 100);
}

TEST_F(CombatMgrTest, FinishRoundOnAnEmptyQueueOnlyEndsTheRound)
{
    SCombatUnit* a = Fighter(1, 100);
    ASSERT_NE(a, nullptr);
    // The fighter stands in the acted list alone, with nobody queued, so there is no turn to
    // finish and the message goes straight to the next round. That round takes the fighter back
    // into the queue.
    m_Combat.GetActedList().push_back(a);
    m_Combat.ApplySvrFinishRound();
    EXPECT_EQ(m_Combat.GetRound(), 1);
    EXPECT_EQ(QueueOrder(), (std::vector<SCombatUnit*>{a}));
    EXPECT_TRUE(m_Combat.GetActedList().empty());
}

TEST_F(CombatMgrTest, AMissingUnitIsIgnoredByTheServersMessages)
{
    SCombatUnit* a = Fighter(1, 100);
    ASSERT_NE(a, nullptr);
    const int32_t seed = m_Combat.GetCombatRandSeed();
    // No unit has id 200. The message is dropped whole, its seeds included, so the manager's
    // random seed stays the same.
    m_Combat.ApplySvrAct(200, 1, 1, 2, 3, 4);
    m_Combat.ApplySvrStrategy(200, 1);
    EXPECT_EQ(m_Combat.GetCombatRandSeed(), seed);
    // A found fighter without the skill still takes the second seeds and is triggered.
    m_Combat.ApplySvrAct(a->GetUnitId(), 9, 1, 2, 3, 4);
    // Of the seeds 1, 2, 3, 4 the second pair is taken: 3 goes to the manager's three seeds and 4
    // to the fighter.
    EXPECT_EQ(m_Combat.GetCombatRandSeed(), 3);
    EXPECT_EQ(m_Combat.GetLogSeed(), 3);
    EXPECT_EQ(m_Combat.GetClientSeed(), 3);
    EXPECT_EQ(a->GetSeed(), 4);
}

// A fixture fight of three against three, played by the judge to its end; its text is the
// combat log followed by every fighter's values.
std::string RunFixtureFight(SCombatMgr& combat, FightWorld& world)
{
    SStrOutput log;
    SSetClientLog(&log);
    SCombatMgr::EnableLog(true);
    // Fighters with equal action values are ordered by their gift seeds, which come from the fixed
    // seed below and so repeat from run to run.
    world.m_EqualRule = 2;
    combat.SetCombatRandSeed(4242);
    combat.SetGiftSeed(777);
    combat.SetMaxRound(6);
    combat.SetCombatMapIndex(0);
    combat.SetState(SCombatMgr::STATE_GENERATED);
    combat.ResetQueueCnt();
    combat.TriggerPlay();
    // An update that does not reach the end gives up after 2000 turns, so a stuck fight fails the
    // test and does not hang it.
    for (int i = 0; i < 2000 && combat.GetState() < SCombatMgr::STATE_FINISHED; ++i)
        combat.Update();
    std::string text = log.GetString();
    // The values behind the log catch a difference that the log lines themselves would not show.
    for (int32_t side = 1; side <= 2; ++side)
        for (const auto& entry : *combat.GetSide(side))
            text += std::to_string(entry.second->GetUnitId()) + ":" + std::to_string(entry.second->GetActVal()) + ":" +
                    std::to_string(entry.second->GetSeed()) + ":" + std::to_string(entry.second->GetOrgGiftSeed()) +
                    "\n";
    text += "result " + std::to_string(combat.GetResult()) + " rounds " + std::to_string(combat.GetRound()) +
            " seed " + std::to_string(combat.GetCombatRandSeed()) + "\n";
    // The log is local to this function, so the global switch and pointer are put back before it
    // returns.
    SCombatMgr::EnableLog(false);
    SSetClientLog(nullptr);
    combat.SetCombatMapIndex(-1);
    return text;
}

class CombatMgrFight : public CombatMgrTest {
protected:
    std::string Run()
    {
        // Set before the fighters are made, because their initial gift seeds are given out at that
        // point.
        m_Combat.SetGiftSeed(777);
        for (int32_t i = 0; i < 3; ++i) {
            // Side 1 gets action values 100, 110, 120 and combat values 0, 1, 2; side 2 gets 100
            // three times and 3, 2, 1. A failed fighter gives an empty text, which the callers'
            // searches then report.
            if (!Fighter(1, 100 + 10 * i, i) || !Fighter(2, 100, 3 - i))
                return std::string();
        }
        return RunFixtureFight(m_Combat, m_World);
    }
};

// Run by the test below in a process of its own: prints the fight's text between markers.
TEST_F(CombatMgrFight, DISABLED_PrintFixtureFight)
{
    // The DISABLED_ prefix keeps this out of a normal run; the test below starts it by name.
    const std::string text = Run();
    std::printf("<<<FIGHT\n%s>>>FIGHT\n", text.c_str());
}

TEST_F(CombatMgrFight, TwoProcessesLogTheSameFight)
{
    const std::string mine = Run();
    ASSERT_NE(mine.find("Begin FightId:1 Seed:4242"), std::string::npos) << mine;
    ASSERT_NE(mine.find("CombatUnitID:"), std::string::npos);
    // Six is the limit set for the fight, so it is played over its full length.
    EXPECT_NE(mine.find("result 2 rounds 6"), std::string::npos) << mine;

    char exe[4096] = {};
    // readlink writes no closing zero. One byte is held back and the buffer starts zeroed, so the
    // path ends properly.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    // The same program runs again in a process of its own, limited to the printing test, so no
    // static state of this process can make the two texts agree.
    const std::string command = std::string(exe) +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=CombatMgrFight.DISABLED_PrintFixtureFight";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, got);
    // pclose gives the child's exit status, and 0 means that its test passed.
    EXPECT_EQ(pclose(pipe), 0);
    // The child's output also holds the test framework's own lines, and the markers cut the fight
    // out of them.
    const size_t begin = out.find("<<<FIGHT\n");
    const size_t end = out.find(">>>FIGHT\n");
    ASSERT_NE(begin, std::string::npos) << out;
    ASSERT_NE(end, std::string::npos) << out;
    // The start marker is nine characters with its line break, so the text begins at begin + 9.
    EXPECT_EQ(out.substr(begin + 9, end - begin - 9), mine);
}

}  // namespace

namespace {

TEST_F(CombatMgrTest, DoScriptsRunsTheChunkWithoutFileAndProcessAccess)
{
    // The chunk logs what it can see: os reads as nil, while string.format is still a function.
    m_Combat.DoScripts("LOG[#LOG + 1] = 'ran' LOG[#LOG + 1] = tostring(os) LOG[#LOG + 1] = type(string.format)");
    EXPECT_EQ(TakeLog(), "ran nil function");
    m_Combat.DoScripts("");
    // These four bytes open a precompiled Lua chunk. Nothing may run from it, and neither it nor
    // the script error after it may reach the log or stop the test.
    m_Combat.DoScripts("\x1bLua");
    m_Combat.DoScripts("error('broken')");
    EXPECT_EQ(TakeLog(), "");
    // The manager's global is gone once the chunks are done, so later scripts can't pick up a
    // manager left behind.
    ASSERT_TRUE(m_Env->DoString("LOG[#LOG + 1] = tostring(CurCombatMgr)"));
    EXPECT_EQ(TakeLog(), "nil");
}

}  // namespace

namespace {

TEST_F(CombatMgrTest, AFightersDeathReachesTheScripts)
{
    // The hook writes the fighter's position into the log, so the text shows both that it ran and
    // what it was given.
    ASSERT_TRUE(m_Env->DoString("OnCombatEvent = { OnUnitDeath = function(pos, npc) LOG[#LOG + 1] = 'death' .. pos end }"));
    SCombatUnit* a = Fighter(1, 100);
    SCombatUnit* b = Fighter(2, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Empties the log of whatever making the two fighters wrote there.
    TakeLog();
    // The character module's hook for its death.
    SCombatMgr::OnNpcUnitDied(a, a->GetNpc());
    // The -1 is the position that Fighter hands to the unit's Init.
    EXPECT_EQ(TakeLog(), "death-1");
    // Null for both unit and character is accepted and calls no script, and seeing a death writes
    // nothing either; the empty log at the end covers all three calls.
    SCombatMgr::OnNpcUnitDied(nullptr, nullptr);
    SCombatMgr::OnNpcDeathSeen(a, a->GetNpc());
    SCombatMgr::OnNpcDeathSeen(nullptr, nullptr);
    // A hook that handles the death keeps the native step away.
    ASSERT_TRUE(m_Env->DoString("SCombatEnv = { UnitDeath = function(self, unit) return 1 end }"));
    // UnitDeath returns 1, so OnUnitDeath, which is still installed, is not called and no second
    // death line appears.
    m_Combat.OnUnitDeath(a);
    EXPECT_EQ(TakeLog(), "");
}

}  // namespace
