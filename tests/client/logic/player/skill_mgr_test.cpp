// The skill module: the skill messages and their record checks, the descriptive ring and the
// combat-calculation scopes.
#include "tests/client/logic/player/skill_test_util.h"

namespace {

using skilltest::SkillRow;

// Feeds raw message bytes to the skill module and reads the effects from the skill list of
// character 3, from the fake link's records or from the log. Character 3 is the local player's;
// character 4 is there as somebody else, so tests can tell the two apart.
class SkillMgrTest : public skilltest::SkillFixture {
protected:
    void SetUp() override
    {
        SkillFixture::SetUp();
        skilltest::FakeNpc& me = m_Link.Add(3);
        me.m_ClientPlayer = true;
        m_Link.m_Local = 3;
        // The character keeps ownership of the list; the fixture only borrows the pointer.
        m_List = me.m_List.get();
        m_Link.Add(4);
        ASSERT_TRUE(m_SkillMgr.Init());
    }
    // Category 74: points 12, reset count 2, capture result 1, group 0 slot 1 = skill 5, then
    // the entries (id, level, state, cooldown ms).
    std::vector<uint8_t> SkillList(const std::vector<std::vector<int32_t>>& entries)
    {
        // The header is zero-filled, so writing just the low byte of a little-endian field gives
        // the right value as long as it fits in 255.
        std::vector<uint8_t> msg(SKILL_LIST_MSG_HEADER, 0);
        msg[0] = 74;
        msg[1] = 12;
        msg[5] = 2;
        msg[7] = 1;
        // The grid starts at byte 9 with two bytes a slot, so slot 1 of group 0 lies at 9 + 2 =
        // 11.
        msg[9 + 2] = 5;
        for (const auto& e : entries) {
            // An entry is id (2 bytes), level, state, a zero byte and the cooldown (4 bytes), low
            // byte first. A cooldown of 300 becomes 44, 1, 0, 0. Level and state are cut to one
            // byte.
            const uint8_t entry[9] = {static_cast<uint8_t>(e[0]), static_cast<uint8_t>(e[0] >> 8),
                                      static_cast<uint8_t>(e[1]), static_cast<uint8_t>(e[2]), 0,
                                      static_cast<uint8_t>(e[3]), static_cast<uint8_t>(e[3] >> 8), 0, 0};
            msg.insert(msg.end(), entry, entry + 9);
        }
        return msg;
    }
    void Send(const std::vector<uint8_t>& msg) { m_SkillMgr.ProcessSvrMsg(msg.data(), static_cast<uint32_t>(msg.size())); }
    SSkillMgr m_SkillMgr;
    SNpcSkillList* m_List = nullptr;
};

TEST_F(SkillMgrTest, SkillListOfTheHeaderAloneAppliesHeaderAndGrid)
{
    Send(SkillList({}));
    EXPECT_EQ(m_List->GetSkillPoint(), 12);
    EXPECT_EQ(m_List->GetResetCount(), 2);
    EXPECT_EQ(m_List->GetCapResult(), 1);
    EXPECT_EQ(m_List->GetUsingSkillId(0, 1), 5);
    EXPECT_EQ(m_List->GetSkillCount(), 0);
    EXPECT_EQ(m_Log.GetString(), "");
}

TEST_F(SkillMgrTest, SkillListAddsNewSkillsAndSkipsHeldOnes)
{
    // Skill 2 is held at level 7 before the message offers level 9. The held one must keep its
    // level and its cooldown end of 0.
    m_List->AddSkill(2, 1, 7);
    TakeLog();
    // A trailing part of an entry is not read.
    std::vector<uint8_t> msg = SkillList({{1, 4, 2, 300}, {2, 9, 2, 300}, {99, 1, 2, 0}, {3, 1, 5, 0}});
    msg.push_back(8);
    Send(msg);
    ASSERT_NE(m_List->FindSkill(1), nullptr);
    EXPECT_EQ(m_List->FindSkill(1)->GetLevel(), 4);
    // The end is the clock plus the cooldown sent: 1000 + 300.
    EXPECT_EQ(m_List->FindSkill(1)->GetCoolDownEnd(), 1300u);
    EXPECT_EQ(m_List->FindSkill(2)->GetLevel(), 7);
    EXPECT_EQ(m_List->FindSkill(2)->GetCoolDownEnd(), 0u);
    EXPECT_EQ(m_List->FindSkill(99), nullptr);  // no template row
    EXPECT_EQ(m_List->FindSkill(3), nullptr);   // state 5
    // All 30 slots raise an event, empty ones with 0, in order of group and then slot. They follow
    // AddSkill although the grid comes before the entries in the message.
    std::string grid;
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < 6; ++i)
            grid += " OnUsingSlotChged," + std::to_string(g) + "," + std::to_string(i) + (g == 0 && i == 1 ? ",5" : ",0");
    EXPECT_EQ(TakeLog(), "AddSkill,userdata,1" + grid);
}

TEST_F(SkillMgrTest, ShortRecordsAreRefusedWithOneLine)
{
    struct Case {
        std::vector<uint8_t> m_Msg;
        bool m_Refused;
    };
    // The cases sit at the length limits. The 68-byte list is one short of 9 + 5 * 6 * 2 = 69
    // bytes, and category 88 needs its category byte plus a four-byte value. For category 83, byte
    // 5 decides: 9 bytes are too few with 1 there, while 6 are enough with 2.
    const Case cases[] = {
        {{74, 0, 0}, true},
        {std::vector<uint8_t>(68, 74), true},
        {{75, 4, 0, 0, 0, 0}, true},
        {{76, 1}, true},
        {{76, 1, 0}, false},
        {{77}, false},
        {{78, 1, 0, 0, 0}, true},
        {{83, 1, 0, 0, 0, 1, 0, 0, 0}, true},
        {{83, 1, 0, 0, 0, 2}, false},
        {{85}, true},
        {{85, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 0, 1, 2}, true},
        {{85, 4, 1}, true},
        {{85, 9}, true},  // a sub-id without a layout is ignored with the line
        {{87, 1, 0}, true},
        {{88, 1, 0, 0}, true},
        {{88, 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // Without this, the line of an earlier case would fail the next accepted one.
        m_Log.Clear();
        Send(c.m_Msg);
        // The combat records of category 85 are named by their sub-ids.
        const int sub = c.m_Msg[0] == 85 && c.m_Msg.size() > 1 ? c.m_Msg[1] : 0;
        const std::string line = "Skill: category " + std::to_string(c.m_Msg[0]) + " sub-id " +
                                 std::to_string(sub) + " record of " + std::to_string(c.m_Msg.size()) +
                                 " bytes refused";
        if (c.m_Refused)
            EXPECT_NE(m_Log.GetString().find(line), std::string::npos) << line;
        else
            EXPECT_EQ(m_Log.GetString(), "") << line;
    }
    EXPECT_EQ(m_List->GetSkillPoint(), 1);  // only the whole category 88 record applied
}

TEST_F(SkillMgrTest, SeededRandomRecordsNeitherCrashNorLeak)
{
    m_List->AddSkill(1, 2, 1);
    // The fixed seed repeats the same records on every run. The upper bits are used because the
    // low bits of this kind of generator repeat after short periods.
    uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> msg(next() % 120);
        for (uint8_t& b : msg)
            b = static_cast<uint8_t>(next());
        if (!msg.empty()) {
            // 74 + 0..14 covers categories 74 to 88; lengths run from 0 to 119, so whole, short
            // and empty records all occur.
            msg[0] = static_cast<uint8_t>(74 + next() % 15);
            if (msg.size() > 1 && msg[0] == 76)
                msg[1] = 1;  // reach the held skill now and then
        }
        m_SkillMgr.ProcessSvrMsg(msg.data(), static_cast<uint32_t>(msg.size()));
    }
    EXPECT_LE(m_List->GetSkillCount(), static_cast<int32_t>(SNpcSkillList::MAX_SKILLS));
    m_List->Clear();
    // Once the list is cleared, a count of 0 means that every skill taken from the pool during the
    // run went back.
    EXPECT_EQ(SGetSkillPool()->GetUsedCount(), 0);
}

// What the role's cast results raise, and the values, points and formation slots for the role,
// are tested in a started world (tests/client/logic/world).
TEST_F(SkillMgrTest, CastResultsCancelTheCastOrClearTheCastLock)
{
    // Code 1 with the cancel flag: the cast is cancelled, nothing shown or raised.
    Send({75, 4, 0, 0, 0, 1, 1});
    // After the category come the character id in four bytes, the cancel flag and the code. The
    // cancelled character is thus 4, not the local one.
    EXPECT_EQ(m_Link.m_Cancelled, std::vector<int32_t>{4});
    // Code 0: nothing at all.
    Send({75, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(m_Link.m_CastLockClears, 0);
    // The client's player's failed cast clears the cast lock.
    Send({75, 3, 0, 0, 0, 0, 7});
    EXPECT_EQ(m_Link.m_CastLockClears, 1);
    // The flag was 0 in the last two records, so the list still holds only the first cancellation.
    EXPECT_EQ(m_Link.m_Cancelled, std::vector<int32_t>{4});
    EXPECT_EQ(SSkillMgr::GetCastFailedStringId(1), 145);
    EXPECT_EQ(SSkillMgr::GetCastFailedStringId(5), 146);
    EXPECT_EQ(SSkillMgr::GetCastFailedStringId(13), 154);
    EXPECT_EQ(SSkillMgr::GetCastFailedStringId(14), 0);
}

TEST_F(SkillMgrTest, WithoutTheLocalPlayersCharacterSkillMessagesAreIgnored)
{
    // The value is little-endian: 0x10, 0x27 is 0x2710, or 10000.
    Send({88, 0x10, 0x27, 0, 0});
    EXPECT_EQ(m_List->GetSkillPoint(), 10000);
    // With no local character the next record must leave the 10000 in place, though the list
    // itself still exists.
    m_Link.m_Local = -1;
    Send({88, 1, 0, 0, 0});
    EXPECT_EQ(m_List->GetSkillPoint(), 10000);
    std::vector<uint8_t> formation(50, 0);
    formation[0] = 87;
    formation[1] = 3;
    Send(formation);
    EXPECT_TRUE(m_Link.m_Matrix.empty());
}

TEST_F(SkillMgrTest, DescriptiveRingReusesItsSlots)
{
    SSkill* first = m_SkillMgr.GetDescSkill(1);
    ASSERT_NE(first, nullptr);
    // The extra level marks the slot, so that its return to 0 after reuse can be seen below.
    first->ModLevel(2);
    for (int i = 1; i < 32; ++i)
        EXPECT_NE(m_SkillMgr.GetDescSkill(2), first);
    EXPECT_EQ(m_SkillMgr.GetDescSkill(99), nullptr);
    // The first call and the 31 in the loop fill all 32 slots, which brings the cursor back to 0.
    // The failed request for 99 in between must not use up a slot.
    EXPECT_EQ(m_SkillMgr.GetRingCursor(), 0);
    SSkill* again = m_SkillMgr.GetDescSkill(3);
    // Slot 0 is handed out again, so a pointer from GetDescSkill keeps its skill only until the
    // ring comes round.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetId(), 3);
    EXPECT_EQ(again->GetExtraLevel(), 0);
    EXPECT_EQ(again->GetOwner(), -1);
    // Display skills copy the player's own values, then take the level.
    m_List->AddSkill(4, 2, 6);
    m_List->FindSkill(4)->ModLevel(2);
    // The player's skill 4 has level 6 and extra level 2. The copy takes the asked level 3 but
    // keeps the extra 2, while GetClientDsplyOrgLvSkill drops it.
    SSkill* shown = m_SkillMgr.GetClientDsplySkill(4, 3, true);
    EXPECT_EQ(shown->GetLevel(), 3);
    EXPECT_EQ(shown->GetExtraLevel(), 2);
    EXPECT_EQ(m_SkillMgr.GetClientDsplyOrgLvSkill(4, 3)->GetExtraLevel(), 0);
    // Level and extra level add up: 6 + 2 = 8. A skill the player does not hold, such as 5, counts
    // as level 1.
    EXPECT_EQ(m_SkillMgr.GetClientDsplySkillLv(4), 8);
    EXPECT_EQ(m_SkillMgr.GetClientDsplySkillOrgLv(4), 6);
    EXPECT_EQ(m_SkillMgr.GetClientDsplySkillLv(5), 1);
}

TEST_F(SkillMgrTest, NestedCalculationGuardsRefuseUntilBothClose)
{
    EXPECT_FALSE(SSkillMgr::IsCombatCalc());
    {
        SCombatCalcGuard outer;
        {
            SCombatCalcGuard inner;
            EXPECT_EQ(SSkillMgr::GetCalcCounter(), 2);
        }
        // Closing the inner guard lowers the counter from 2 to 1, so the calculation state lasts
        // until the outer one closes as well.
        EXPECT_TRUE(SSkillMgr::IsCombatCalc());
    }
    EXPECT_FALSE(SSkillMgr::IsCombatCalc());
    {
        SCombatPrecalcGuard pre;
        EXPECT_TRUE(SSkillMgr::UsePrecalcLife());
    }
    int unit = 0;
    {
        // The int only supplies an address. It is no combat unit, so nothing run inside this scope
        // may read through the pointer.
        SCombatActingScope acting(reinterpret_cast<SCombatUnit*>(&unit));
        EXPECT_TRUE(SSkillMgr::UsePrecalcLife());
    }
    // The state is reached through static calls, so a scope that failed to restore it would carry
    // over into later tests.
    EXPECT_FALSE(SSkillMgr::UsePrecalcLife());
}

}  // namespace
