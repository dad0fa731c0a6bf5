// A skill of the role in a started world: its life and mana costs paid from his character, and
// the server's values for his skill and another character's, through the program's links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/record_schema.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_mgr.h"
#include "client/logic/player/skill_template.h"
#include "client/logic/world/logic_modules.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/started_world.h"

namespace {

constexpr int32_t kLifeCost = 2;  // costs 10 % of the life limit
constexpr int32_t kManaCost = 3;  // costs 10 % of the mana limit, which every character has at 0

class SkillCostWorldTest : public znvtest::StartedFightTest {
protected:
    void WriteData() override
    {
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= 10; ++id)
            rows.emplace_back(id);
        rows[kLifeCost - 1].Set(SKILLT_COST_TYPE, 0).Set(SKILLT_COST_P, 10);
        rows[kManaCost - 1].Set(SKILLT_COST_TYPE, 1).Set(SKILLT_COST_P, 10);
        znvtest::WriteFile(m_World.Dir() / SSkillTemplateSetCreator().GetPath(), skilltest::TemplateText(rows));
    }
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Me = SGetLocalPlayerNpc();
        ASSERT_NE(m_Me, nullptr);
    }
    // A usable skill of the id held by the character.
    SSkill& Skill(int32_t id, const SNpc* owner)
    {
        m_Skill.Init(id, SKILL_STATE_USABLE);
        m_Skill.SetOwner(owner->GetIndex());
        return m_Skill;
    }
    // The skill events raised since the last call, as "Event,arg".
    std::string TakeSkillEvents()
    {
        return znvtest::TakeEvents(m_Seen, "OnSkillEvent.", ",");
    }

    SNpc* m_Me = nullptr;
    SSkill m_Skill;
    size_t m_Seen = 0;
};

TEST_F(SkillCostWorldTest, LifeCostEqualToLifeFailsAManaCostOfNoManaIsPaid)
{
    m_Me->SetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_BASE, 100);
    const int32_t lifeCost = m_Me->GetCompoundAttrVal(NPC_CA_LIFEUPLIMIT) / 10;
    ASSERT_GE(lifeCost, 1);
    m_Me->SetLife(lifeCost);
    EXPECT_FALSE(Skill(kLifeCost, m_Me).PayCost(m_Me->GetIndex(), true));
    m_Me->SetLife(lifeCost + 1);
    EXPECT_TRUE(Skill(kLifeCost, m_Me).PayCost(m_Me->GetIndex(), false));
    EXPECT_EQ(1, m_Me->GetLife());
    // Ten per cent of no mana is nothing to pay.
    ASSERT_EQ(0, m_Me->GetManaUpLimit());
    EXPECT_TRUE(Skill(kManaCost, m_Me).PayCost(m_Me->GetIndex(), false));
    EXPECT_EQ(0, m_Me->GetMana());
    // Characters that are not players pay nothing; a missing one cannot pay.
    SNpc* wolf = Wolf();
    ASSERT_NE(wolf, nullptr);
    wolf->SetMana(0);
    EXPECT_TRUE(Skill(kManaCost, wolf).PayCost(wolf->GetIndex(), false));
    EXPECT_EQ(0, wolf->GetMana());
    const int32_t missing = wolf->GetIndex();
    SGetNpcSet()->Destroy(missing);
    EXPECT_FALSE(Skill(kManaCost, m_Me).PayCost(missing, true));
}

// A category-76 record decoded by the skill module's layout, its values applied to the skill.
void ApplyValues(SSkill& s, int32_t owner, const uint8_t* msg, uint32_t length)
{
    SRecordValues v;
    ASSERT_TRUE(SDecodeRecord(SGetSkillRecordSchema(), msg, length, v, nullptr));
    s.ApplySvrValues(owner, v);
}

TEST_F(SkillCostWorldTest, ServerValuesAndTheirEventsForTheLocalPlayer)
{
    SSkill& s = Skill(1, m_Me);
    TakeSkillEvents();
    // Entries: extra level 2, enhancement 5, state 1, an index past the values, then a cut entry.
    const uint8_t msg[] = {76, 1, 0, 16, 2, 0, 0, 0, 3, 5, 0, 0, 0, 0, 1, 0, 0, 0, 40, 9, 0, 0, 0, 1, 1};
    ApplyValues(s, m_Me->GetIndex(), msg, sizeof msg);
    EXPECT_EQ(s.GetExtraLevel(), 2);
    EXPECT_TRUE(s.IsEnhanced(0));
    EXPECT_TRUE(s.IsEnhanced(2));
    EXPECT_EQ(s.GetEnhancedCount(), 2);
    EXPECT_EQ(s.GetStatus(), 1);
    EXPECT_EQ(TakeSkillEvents(), "OnExtraLevelChg,1 EnhanceStateChged,1 RmvSkill,1");
    // Another character's skill changes without events; fewer than 5 entry bytes change nothing.
    SNpc* wolf = Wolf();
    ASSERT_NE(wolf, nullptr);
    ApplyValues(s, wolf->GetIndex(), msg, sizeof msg);
    EXPECT_EQ(TakeSkillEvents(), "");
    const uint8_t shortMsg[] = {76, 1, 0, 16, 9, 0, 0};
    ApplyValues(s, m_Me->GetIndex(), shortMsg, sizeof shortMsg);
    EXPECT_EQ(s.GetExtraLevel(), 2);
}

}  // namespace
