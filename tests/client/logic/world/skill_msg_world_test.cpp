// The skill module's records in a started world, handed to the module as the client core hands
// them: cast results, skill values, points and formation slots for the role, and what the role's
// skill list raises beside another character's, through the program's links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player_local/player.h"
#include "client/logic/world/logic_modules.h"
#include "tests/support/started_world.h"

namespace {

class SkillMsgWorldTest : public znvtest::StartedFightTest {
protected:
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Me = SGetLocalPlayerNpc();
        ASSERT_NE(m_Me, nullptr);
        ASSERT_NE(SGetSkillMgr(), nullptr);
        TakeSkillEvents();
    }
    void Send(std::vector<uint8_t> msg)
    {
        SGetSkillMgr()->ProcessSvrMsg(msg.data(), static_cast<uint32_t>(msg.size()));
    }
    // A record of the category with a character id at offset 1, then the bytes.
    static std::vector<uint8_t> WithId(uint8_t category, uint32_t id, std::vector<uint8_t> rest)
    {
        std::vector<uint8_t> msg = {category, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                    static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
        msg.insert(msg.end(), rest.begin(), rest.end());
        return msg;
    }
    // The skill events raised since the last call, as "Event,arg,arg".
    std::string TakeSkillEvents()
    {
        return znvtest::TakeEvents(m_Seen, "OnSkillEvent.", ",");
    }

    SNpc* m_Me = nullptr;
    size_t m_Seen = 0;
};

TEST_F(SkillMsgWorldTest, CastResultsRaiseTheRolesFailures)
{
    const uint32_t me = static_cast<uint32_t>(m_Me->GetId());
    struct Case {
        uint8_t m_Cancel;
        uint8_t m_Code;
        const char* m_Events;
    };
    // Code 0 is nothing at all, code 1 is shown and raised nothing; any other code is raised.
    const Case cases[] = {{0, 0, ""}, {1, 1, ""}, {0, 7, "CastFailed,7"}, {0, 99, "CastFailed,99"},
                          {1, 5, "CastFailed,5"}};
    for (const Case& c : cases) {
        Send(WithId(75, me, {c.m_Cancel, c.m_Code}));
        EXPECT_EQ(TakeSkillEvents(), c.m_Events) << int{c.m_Code};
    }
    // A character the world does not know: nothing.
    Send(WithId(75, 4999, {0, 7}));
    EXPECT_EQ(TakeSkillEvents(), "");
    EXPECT_FALSE(m_Me->IsDead());
}

TEST_F(SkillMsgWorldTest, SkillValuesPointsAndFormationGoToTheRole)
{
    SNpcSkillList& list = m_Me->GetSkillList();
    uint16_t held = 0;
    for (uint16_t id = 1; id <= 10 && held == 0; ++id)
        if (list.FindSkill(id) || list.AddSkill(id, 2, 1))
            held = id;
    ASSERT_NE(held, 0);
    uint16_t notHeld = 0;
    for (uint16_t id = 1; id <= 10 && notHeld == 0; ++id)
        if (!list.FindSkill(id))
            notHeld = id;
    ASSERT_NE(notHeld, 0);
    const int32_t radius = list.FindSkill(held)->GetSvrValue(SKILL_SV_EXTRA_RADIUS);
    // Values for a skill the role holds, then for one he does not.
    Send({76, static_cast<uint8_t>(held), static_cast<uint8_t>(held >> 8), SKILL_SV_EXTRA_RADIUS, 40, 0, 0, 0});
    EXPECT_EQ(list.FindSkill(held)->GetSvrValue(SKILL_SV_EXTRA_RADIUS), 40);
    Send({76, static_cast<uint8_t>(notHeld), static_cast<uint8_t>(notHeld >> 8), SKILL_SV_EXTRA_RADIUS, 41, 0, 0, 0});
    EXPECT_EQ(list.FindSkill(notHeld), nullptr);
    EXPECT_NE(radius, 41);
    TakeSkillEvents();

    Send({88, 0x10, 0x27, 0, 0});
    EXPECT_EQ(list.GetSkillPoint(), 10000);
    EXPECT_EQ(TakeSkillEvents(), "SkillPointChged,10000");

    // Eight slots of six bytes (kind, id) for formation 1: slot 7 holds unit 9 of kind 2.
    std::vector<uint8_t> formation(50, 0);
    formation[0] = 87;
    formation[1] = 1;
    formation[2 + 6 * 7] = 2;
    formation[2 + 6 * 7 + 1] = 9;
    Send(formation);
    SPlayer* player = SGetLocalPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetCombat().GetCombatUnitType(7, 1), 2);
    EXPECT_EQ(player->GetCombat().GetCombatUnitID(7, 1), 9u);
    EXPECT_EQ(player->GetCombat().GetCombatUnitType(6, 1), 0);
}

TEST_F(SkillMsgWorldTest, TheRolesSlotsRaiseEventsAnotherCharactersNone)
{
    SNpcSkillList& mine = m_Me->GetSkillList();
    mine.DoChgUsingSkill(0, 2, 9, -1);
    TakeSkillEvents();
    mine.DoChgUsingSkill(0, 2, 7, 4);
    EXPECT_EQ(mine.GetUsingSkillId(0, 4), 9);
    EXPECT_EQ(TakeSkillEvents(), "OnUsingSlotChged,0,2,7 OnUsingSlotChged,0,4,9");
    SNpc* wolf = Wolf();
    ASSERT_NE(wolf, nullptr);
    wolf->GetSkillList().DoChgUsingSkill(1, 0, 4, -1);
    EXPECT_EQ(wolf->GetSkillList().GetUsingSkillId(1, 0), 4);
    EXPECT_EQ(TakeSkillEvents(), "");
}

// The session's skill 3, "Slash", is a basic skill (its default use 1).
TEST_F(SkillMsgWorldTest, TheRolesBasicSkillIsLocalControlsOwn)
{
    constexpr int32_t kSlash = 3;
    SClientPlayerCtrMgr* ctr = SGetClientPlayerCtrMgr();
    ASSERT_NE(ctr, nullptr);
    SNpcSkillList& mine = m_Me->GetSkillList();
    mine.RemoveSkill(kSlash);
    // What the control holds without it: another basic skill of the role's, or none.
    const int32_t other = ctr->GetFuncSkill(1);
    ASSERT_NE(other, kSlash);
    ASSERT_NE(other, 0) << "the role holds another basic skill";
    // Another character's basic skill is not the control's.
    SNpc* wolf = Wolf();
    ASSERT_NE(wolf, nullptr);
    ASSERT_TRUE(wolf->GetSkillList().AddSkill(kSlash, SKILL_STATE_USABLE, 1));
    EXPECT_EQ(wolf->GetSkillList().GetBasicSkillId(), kSlash);
    EXPECT_EQ(ctr->GetFuncSkill(1), other);
    ASSERT_TRUE(mine.AddSkill(kSlash, SKILL_STATE_USABLE, 1));
    EXPECT_EQ(mine.GetBasicSkillId(), kSlash);
    EXPECT_EQ(ctr->GetFuncSkill(1), kSlash);
    // Removed, the control goes back to what the role still holds of that use.
    mine.RemoveSkill(kSlash);
    EXPECT_EQ(ctr->GetFuncSkill(1), other);
}

}  // namespace
