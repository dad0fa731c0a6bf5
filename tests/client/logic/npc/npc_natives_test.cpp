// Character queries the scripts read: the hurt state, the spawn facing and the player kinds.
#include <gtest/gtest.h>

#include "client/logic/npc/npc.h"
#include "tests/client/logic/npc/npc_test_util.h"

namespace {

class NpcNativesTest : public npctest::NpcFixture {
protected:
    // The wolf (template 3) is hurt at 30 percent of its life or less.
    std::vector<npctest::TemplateRow> Templates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        rows[2].Set(NPCTA_HURTSTATE_BLOODPERC, 30);
        rows[3].Set(NPCTA_HURTSTATE_BLOODPERC, -1);
        return rows;
    }
};

TEST_F(NpcNativesTest, HurtStateFollowsTheTemplatesLifeLine)
{
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_NE(wolf, nullptr);
    struct Case { int32_t percent; bool hurt; } cases[] = {{100, false}, {40, false}, {30, true}, {5, true}};
    for (const Case& c : cases) {
        wolf->SetLifePercent(c.percent);
        EXPECT_EQ(c.hurt, wolf->IsHurtState()) << c.percent;
    }
    SNpc* rock = SGetLiveNpc(m_Set.CreateOnMap(4, 1, 0, 0, 0, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    ASSERT_NE(rock, nullptr);
    rock->SetLifePercent(1);
    EXPECT_FALSE(rock->IsHurtState()) << "a negative line is never reached";
}

TEST_F(NpcNativesTest, SpawnFacingComesFromTheSpawnRow)
{
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(0, wolf->GetSpawnDir()) << "no spawn point";
    wolf->SetActAccPercent(NPC_NUM_SPAWNPOINT, 2);
    EXPECT_EQ(0, wolf->GetSpawnDir()) << "the map has no spawn table";
    m_Maps.m_SpawnTable = true;
    EXPECT_EQ(300, wolf->GetSpawnDir()) << "row 3 of the fake table faces 300";
    EXPECT_EQ(0, wolf->GetPopupP()) << "no figure table";
    EXPECT_STREQ("", wolf->GetReviveEffect());
}

TEST_F(NpcNativesTest, PlayerKindsCountThePlayerLikeTemplates)
{
    SNpc* hero = SGetLiveNpc(m_Set.CreateOnMap(1, 1, 0, 0, 0, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_TRUE(hero && wolf);
    EXPECT_TRUE(hero->IsGamerType());
    EXPECT_TRUE(hero->IsCombatPlayer());
    EXPECT_FALSE(wolf->IsGamerType());
    EXPECT_FALSE(wolf->IsCombatPlayer());
    EXPECT_TRUE(SIsPlayerLikeTemplate(289) && SIsPlayerLikeTemplate(6) && !SIsPlayerLikeTemplate(471));
    EXPECT_TRUE(SIsPartnerTemplate(471) && SIsPartnerTemplate(473) && !SIsPartnerTemplate(289));
    EXPECT_TRUE(hero->IsPlayerFlagSet()) << "a player character without a live player is flagged";
    EXPECT_FALSE(wolf->IsPlayerFlagSet());
}

}  // namespace
