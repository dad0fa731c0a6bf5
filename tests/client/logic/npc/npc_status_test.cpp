// Statuses: ids, expiry, time triggers, admission by group, level and pile, and the status
// messages 89..93.
#include <gtest/gtest.h>

#include <vector>

#include "tests/client/logic/npc/npc_status_util.h"

using NpcStatusTest = npcstatustest::StatusFixture;

// The id counter is shared static state, so the test sets it before each pair. Passing 0 asks for
// a generated id, which is why the counter has to step over 0: after -1 comes 1.
TEST_F(NpcStatusTest, GeneratedIdsCountUpFromMinusThousandAndSkipZero)
{
    SStatusMgr::SetIdCounter(SStatusMgr::FIRST_ID);
    std::vector<int32_t> ids;
    for (int i = 0; i < 2; ++i) {
        SStatus* s = SStatusMgr::CreateStatus(1, 0);
        ASSERT_NE(s, nullptr);
        ids.push_back(static_cast<int32_t>(s->GetID()));
        SStatusMgr::ReleaseStatus(s);
    }
    SStatusMgr::SetIdCounter(-1);
    for (int i = 0; i < 2; ++i) {
        SStatus* s = SStatusMgr::CreateStatus(1, 0);
        ASSERT_NE(s, nullptr);
        ids.push_back(static_cast<int32_t>(s->GetID()));
        SStatusMgr::ReleaseStatus(s);
    }
    EXPECT_EQ((std::vector<int32_t>{-1000, -999, -1, 1}), ids);
    // An id other than 0 is taken as given.
    SStatus* given = SStatusMgr::CreateStatus(1, 77);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(77u, given->GetID());
    SStatusMgr::ReleaseStatus(given);
    // The table has templates 1 to 9, so 0 and 10 lie just outside it. The used count of 0 shows
    // that the failed calls hold no pool entry and that every status made above went back.
    EXPECT_EQ(nullptr, SStatusMgr::CreateStatus(0, 0));
    EXPECT_EQ(nullptr, SStatusMgr::CreateStatus(10, 0));
    EXPECT_EQ(0, SStatusMgr::GetUsedCount());
}

TEST_F(NpcStatusTest, TemplateQueriesOfMissingTemplatesAnswerNothing)
{
    SStatusMgr mgr;
    EXPECT_EQ(nullptr, mgr.GetDescStatus(0));
    ASSERT_NE(nullptr, mgr.GetDescStatus(8));
    EXPECT_EQ(8, mgr.GetDescStatus(8)->GetTempID());
    // Template 8 has category 4. Asking for category 0 answers false, and so does asking about a
    // template that is not in the table.
    EXPECT_FALSE(SStatusMgr::IsCate(8, 0));
    EXPECT_TRUE(SStatusMgr::IsCate(8, 4));
    EXPECT_FALSE(SStatusMgr::IsCate(99, 4));
    SStatus* s = SStatusMgr::CreateStatus(1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(0, s->GetParam(3));
    SStatusMgr::ReleaseStatus(s);
}

// Template 4 has persist 0. AddStatus runs OnAdd and OnRmv within the one call and returns 0, so a
// result of 0 does not mean that no script ran.
TEST_F(NpcStatusTest, PersistZeroRunsOnAddAndEndsAtOnce)
{
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    TakeLog();
    EXPECT_EQ(0u, Add(npc, 4));
    EXPECT_EQ("Add4/0 Rmv4/0", TakeLog());
    EXPECT_EQ(nullptr, npc->GetStatusList().FindStatusByTpltID(4));
    // The ended status stays for the iteration until the next tick drops it.
    npc->GetStatusList().BeginInterator();
    SStatus* ended = npc->GetStatusList().NextIterator();
    ASSERT_NE(ended, nullptr);
    EXPECT_TRUE(ended->IsRemoving());
    // The tick frees the ended entry, and its registration for the add event goes with it.
    npc->GetStatusList().TimeTrigger1FPS();
    EXPECT_EQ(0, npc->GetStatusList().GetCount());
    EXPECT_EQ(0, npc->GetStatusList().GetListenerCount(STATUS_EV_ADD));
}

// A tick is worth 1000 ms and the period is 300 ms: three calls use up 900 and leave 100. The next
// tick starts from 1100, fires three times again and leaves 200. Dropping the rest would make the
// trigger drift.
TEST_F(NpcStatusTest, PeriodicTriggerFiresPerPeriodAndCarriesTheRest)
{
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    SStatus* s = nullptr;
    EXPECT_NE(0u, Add(npc, 5, &s));
    ASSERT_NE(s, nullptr);
    TakeLog();
    npc->GetStatusList().TimeTrigger1FPS();
    EXPECT_EQ("Time5 Time5 Time5", TakeLog());
    EXPECT_EQ(100u, s->GetTriggerAccum());
    npc->GetStatusList().TimeTrigger1FPS();
    EXPECT_EQ("Time5 Time5 Time5", TakeLog());
    EXPECT_EQ(200u, s->GetTriggerAccum());
    // A persist of -1 is endless and is not counted down by the ticks.
    EXPECT_EQ(-1, s->GetPersist());
}

// Template 1 lasts 5000 ms: four ticks leave 1000 and the fifth brings it to zero, which removes
// it in that same tick. Its mask includes OnTime, but its trigger period is 0, so no Time entry is
// logged.
TEST_F(NpcStatusTest, LifeRunsOutAtTheTickThatReachesIt)
{
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    const uint32_t id = Add(npc, 1);
    ASSERT_NE(0u, id);
    TakeLog();
    for (int i = 0; i < 4; ++i)
        npc->GetStatusList().TimeTrigger1FPS();
    EXPECT_NE(nullptr, npc->GetStatusList().FindStatus(id));
    npc->GetStatusList().TimeTrigger1FPS();
    EXPECT_EQ(nullptr, npc->GetStatusList().FindStatus(id));
    EXPECT_EQ("Rmv1/0", TakeLog());
}

TEST_F(NpcStatusTest, SameTemplatePilesSharesOrIsAddedAgain)
{
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    SStatus* first = nullptr;
    ASSERT_NE(0u, Add(npc, 2, &first));
    TakeLog();
    SStatus* out = nullptr;
    // Piling up returns 0 because no new status comes into being; the out parameter still hands
    // back the one that was raised.
    EXPECT_EQ(0u, Add(npc, 2, &out));
    EXPECT_EQ(first, out);
    EXPECT_EQ(2, first->GetCurPileCount());
    // A pile change reaches the scripts as a removal followed by an add. Both carry pile 1
    // although the count is now 2.
    EXPECT_EQ("Rmv2/1 Add2/1", TakeLog());
    // The third add reaches the limit of 3 and the fourth leaves the count there.
    Add(npc, 2);
    Add(npc, 2);
    EXPECT_EQ(3, first->GetCurPileCount());
    first->DecPile();
    EXPECT_EQ(2, first->GetCurPileCount());
    TakeLog();

    // Template 3 is shared, so each add gets its own id and the list holds two entries of one
    // template. The iteration counts them one by one.
    ASSERT_NE(0u, Add(npc, 3));
    ASSERT_NE(0u, Add(npc, 3));
    int32_t shared = 0;
    npc->GetStatusList().BeginInterator();
    while (SStatus* s = npc->GetStatusList().NextIterator())
        shared += s->GetTempID() == 3 ? 1 : 0;
    EXPECT_EQ(2, shared);
}

// Both templates are in group 9. With level 2 in place the level 1 newcomer is refused; in the
// other order the newcomer takes the place of the weaker status.
TEST_F(NpcStatusTest, GroupLevelDecidesBetweenOldAndNew)
{
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(0u, Add(npc, 7));
    EXPECT_EQ(0u, Add(npc, 6));
    EXPECT_TRUE(npc->GetStatusList().HasStatusByTpltID(7));
    EXPECT_FALSE(npc->GetStatusList().HasStatusByTpltID(6));

    SNpc* other = Carrier();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(0u, Add(other, 6));
    ASSERT_NE(0u, Add(other, 7));
    EXPECT_FALSE(other->GetStatusList().HasStatusByTpltID(6));
    EXPECT_TRUE(other->GetStatusList().HasStatusByGroup(9));
}

TEST_F(NpcStatusTest, CombatCalculationRefusesOnlyStatusesWithCategories)
{
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    const uint32_t kept = Add(npc, 8);
    ASSERT_NE(0u, kept);
    {
        // While the guard lives, template 8 with its category can be neither added nor removed,
        // whereas template 1, which has category 0, is admitted.
        SCombatCalcGuard guard;
        EXPECT_EQ(0u, Add(npc, 8));
        EXPECT_NE(0u, Add(npc, 1));
        npc->GetStatusList().RmvStatusByID(kept);
        EXPECT_NE(nullptr, npc->GetStatusList().FindStatus(kept));
    }
    npc->GetStatusList().RmvStatusByCate(4);
    EXPECT_EQ(nullptr, npc->GetStatusList().FindStatus(kept));
    // The category count still reads 1 after FindStatus has stopped answering for the removed
    // status, so the two results are not interchangeable.
    EXPECT_EQ(1, npc->GetStatusList().GetStatusCateCount(4));
}

TEST_F(NpcStatusTest, AddMessageCarriesOneStatusPerSixBytes)
{
    SStatusMgr mgr;
    struct Case {
        uint32_t m_Length;
        int32_t m_Statuses;
    };
    // The head is 5 bytes: the message number and the character id, low byte first. Length 10
    // leaves 5 bytes, too few for an entry; 11 holds one and 17 holds two.
    const Case cases[] = {{10, 0}, {11, 1}, {17, 2}};
    for (const Case& c : cases) {
        SNpc* npc = Carrier();
        ASSERT_NE(npc, nullptr);
        std::vector<uint8_t> m(c.m_Length, 0);
        m[0] = 89;
        const uint32_t id = static_cast<uint32_t>(npc->GetId());
        for (int i = 0; i < 4; ++i)
            m[1 + i] = static_cast<uint8_t>(id >> (8 * i));
        for (uint32_t e = 0; 5 + 6 * e + 6 <= c.m_Length; ++e) {
            // Within an entry, byte 0 gets the character's index and byte 4 the template id.
            // Templates 1 and 3 belong to different groups, so the second does not push out the
            // first.
            const uint32_t at = 5 + 6 * e;
            m[at] = static_cast<uint8_t>(npc->GetIndex());
            m[at + 4] = static_cast<uint8_t>(e == 0 ? 1 : 3);
        }
        mgr.ProcessSvrMsg(m.data(), c.m_Length);
        EXPECT_EQ(c.m_Statuses, npc->GetStatusList().GetCount()) << c.m_Length;
    }
}

TEST_F(NpcStatusTest, RemoveAndChangeMessagesActOnTheNamedStatus)
{
    SStatusMgr mgr;
    SNpc* npc = Carrier();
    ASSERT_NE(npc, nullptr);
    const uint32_t id = Add(npc, 3);
    ASSERT_NE(0u, id);
    // One byte of message number, four of character id and four of status id make 9. Generated
    // status ids start negative, so all four bytes count: -1000 is sent as 18 FC FF FF in hex.
    std::vector<uint8_t> rm = {92, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        rm[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(npc->GetId()) >> (8 * i));
        rm[5 + i] = static_cast<uint8_t>(id >> (8 * i));
    }
    mgr.ProcessSvrMsg(rm.data(), 8);  // one byte short: refused
    EXPECT_NE(nullptr, npc->GetStatusList().FindStatus(id));
    mgr.ProcessSvrMsg(rm.data(), 9);
    EXPECT_EQ(nullptr, npc->GetStatusList().FindStatus(id));
}
