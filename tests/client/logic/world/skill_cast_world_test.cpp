// The cast check of the role's skills in a started world: its codes and its range checks, with
// the role as caster and wolves of the role's map as targets, through the program's links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/record_schema.h"
#include "client/logic/map/map_template.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/player/skill.h"
#include "client/logic/player/skill_template.h"
#include "client/logic/world/logic_modules.h"
#include "tests/client/logic/player/skill_test_util.h"
#include "tests/support/started_world.h"

namespace {

// Skill 1 targets a character 300 units far; 2 costs life, 3 mana (each 10 % of the limit); 4 is
// passive; 5 is cast at a point 500 units far; 6 is cast from the caster; 8 reaches 2000 units;
// 9 is as 1 but of category 9, which the meadow forbids.
enum : int32_t {
    kCastAtOne = 1, kCastLife = 2, kCastMana = 3, kCastPassive = 4, kCastAtPoint = 5, kCastSelf = 6,
    kCastFar = 8, kCastForbidden = 9
};
constexpr int32_t kForbiddenCate = 9;

class SkillCastWorldTest : public znvtest::StartedFightTest {
protected:
    void WriteData() override
    {
        std::vector<skilltest::SkillRow> rows;
        for (int id = 1; id <= 10; ++id)
            rows.emplace_back(id);
        rows[kCastAtOne - 1].Set(SKILLT_ATTACK_RADIUS, 300).Set(SKILLT_TARGET, 2);
        rows[kCastLife - 1].Set(SKILLT_COST_TYPE, 0).Set(SKILLT_COST_P, 10);
        rows[kCastMana - 1].Set(SKILLT_COST_TYPE, 1).Set(SKILLT_COST_P, 10).Set(SKILLT_TARGET, 2);
        rows[kCastPassive - 1].Set(SKILLT_STYLE, 1);
        rows[kCastAtPoint - 1].Set(SKILLT_STYLE, 3).Set(SKILLT_CAST_RADIUS, 500);
        rows[kCastSelf - 1].Set(SKILLT_STYLE, 2);
        rows[kCastFar - 1].Set(SKILLT_ATTACK_RADIUS, 2000).Set(SKILLT_TARGET, 2);
        rows[kCastForbidden - 1] = rows[kCastAtOne - 1];
        rows[kCastForbidden - 1].Set(SKILLT_ID, kCastForbidden).Set(SKILLT_CATEGORY_1, kForbiddenCate);
        znvtest::WriteFile(m_World.Dir() / SSkillTemplateSetCreator().GetPath(), skilltest::TemplateText(rows));
        // The meadow (row 0) forbids skills of category 9 in its fourth limit.
        ASSERT_NO_FATAL_FAILURE(znvtest::SetTableFileCell(m_World.Dir() / SMapTemplateSetCreator().GetPath(), 0,
                                                          MAPT_SKILL_LIMIT_CATE + 3, std::to_string(kForbiddenCate)));
    }
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_Me = SGetLocalPlayerNpc();
        ASSERT_NE(m_Me, nullptr);
        m_At = m_Me->GetPos();
        m_Me->SetCompoundAttr(NPC_CA_LIFEUPLIMIT, COMPOUND_BASE, 100);
        m_Me->SetLife(100);
        SNpc* wolf = WolfAhead(200);
        ASSERT_NE(wolf, nullptr);
        m_Wolf = wolf->GetIndex();
    }
    // A wolf of the role's map dx ahead of the role along +x.
    SNpc* WolfAhead(int32_t dx)
    {
        const int32_t map = m_Me->GetMapIndex();
        return SGetLiveNpc(
            SGetNpcSet()->CreateOnMap(3, 5, map, m_At.x + dx, m_At.y, m_At.z, false, 0, false, nullptr, 0, 0, 0, 0));
    }
    void PlaceWolf(int32_t dx)
    {
        SNpc* wolf = SGetLiveNpc(m_Wolf);
        ASSERT_NE(wolf, nullptr);
        wolf->SetPos({m_At.x + dx, m_At.y, m_At.z});
    }
    // A usable skill of the id held by the role.
    SSkill& Skill(int32_t id)
    {
        m_Skill.Init(id, SKILL_STATE_USABLE);
        m_Skill.SetOwner(m_Me->GetIndex());
        return m_Skill;
    }
    int32_t Me() const { return m_Me->GetIndex(); }

    SNpc* m_Me = nullptr;
    SLogicVectorBase m_At{0, 0, 0};
    int32_t m_Wolf = -1;
    SSkill m_Skill;
};

// The skill's server values as a category-76 record gives them: entries of index and value.
void GiveServerValue(SSkill& s, int32_t owner, uint8_t index, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t msg[] = {76, 1, 0, index, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    SRecordValues values;
    ASSERT_TRUE(SDecodeRecord(SGetSkillRecordSchema(), msg, sizeof msg, values, nullptr));
    s.ApplySvrValues(owner, values);
}

TEST_F(SkillCastWorldTest, CastCheckCodes)
{
    SSkillCastOut out;
    const int32_t wolf = m_Wolf;
    SNpc* gone = WolfAhead(250);
    ASSERT_NE(gone, nullptr);
    const int32_t missing = gone->GetIndex();
    SGetNpcSet()->Destroy(missing);
    ASSERT_EQ(SGetLiveNpc(missing), nullptr);

    // No checks wanted: a known but unusable skill passes; a missing caster never does.
    m_Skill.Init(kCastAtOne, SKILL_STATE_KNOWN);
    EXPECT_EQ(m_Skill.CanCast(Me(), -1, wolf, 0, 0, nullptr), 0);
    EXPECT_EQ(m_Skill.CanCast(missing, -1, wolf, 0, 0, nullptr), 1);
    EXPECT_EQ(m_Skill.CanCast(Me(), -1, wolf, 0, 2, nullptr), 3);
    EXPECT_EQ(Skill(kCastPassive).CanCast(Me(), 0, 0, 0, 7, nullptr), 0);
    EXPECT_EQ(Skill(kCastAtOne).CanCast(Me(), -1, wolf, 0, 7, &out), 0);
    EXPECT_EQ(Skill(kCastAtOne).CanCast(Me(), 5, wolf, 0, 7, nullptr), 6);        // target style without x = -1
    EXPECT_EQ(Skill(kCastAtOne).CanCast(Me(), -1, missing, 0, 7, nullptr), 6);    // no such target
    EXPECT_EQ(Skill(kCastAtOne).CanCast(Me(), -1, Me(), 0, 7, nullptr), 7);       // may not target itself
    EXPECT_EQ(Skill(kCastForbidden).CanCast(Me(), -1, wolf, 0, 7, nullptr), 11);  // forbidden on this map

    // Ten per cent of the life limit is 10: life 5 cannot pay it.
    m_Me->SetLife(5);
    EXPECT_EQ(Skill(kCastLife).CanCast(Me(), -2, 0, 0, 7, nullptr), 5);
    m_Me->SetLife(100);
    // A share of the mana limit, which is 0, costs nothing; a flat mana cost from the server cannot
    // be paid from the mana that limit leaves.
    EXPECT_EQ(Skill(kCastMana).CanCast(Me(), -1, wolf, 0, 7, nullptr), 0);
    SSkill& mana = Skill(kCastMana);
    ASSERT_NO_FATAL_FAILURE(GiveServerValue(mana, wolf, SKILL_SV_EXTRA_COST, 10));
    EXPECT_EQ(mana.CanCast(Me(), -2, 0, 0, 7, nullptr), 4);

    EXPECT_EQ(Skill(kCastSelf).CanCast(Me(), -2, 0x10000, 0, 7, nullptr), 1);
    EXPECT_EQ(Skill(kCastSelf).CanCast(Me(), -2, 0x8000, 0, 7, nullptr), 0);

    // A character that is not a player's makes no range checks, nor one of a player's kind whose
    // player is not known; a dead one casts nothing.
    const int32_t far = m_At.x + 5000;
    EXPECT_EQ(Skill(kCastAtPoint).CanCast(Me(), far, m_At.y, 0, 7, nullptr), 10);
    m_Skill.SetOwner(wolf);
    EXPECT_EQ(m_Skill.CanCast(wolf, far, m_At.y, 0, 7, nullptr), 0);
    SGetLiveNpc(wolf)->SetType(0);
    EXPECT_EQ(m_Skill.CanCast(wolf, far, m_At.y, 0, 7, nullptr), 1);
    SGetLiveNpc(wolf)->SetType(1);
    SGetLiveNpc(wolf)->KillSelf(nullptr);
    ASSERT_TRUE(SGetLiveNpc(wolf)->IsDead());
    EXPECT_EQ(m_Skill.CanCast(wolf, far, m_At.y, 0, 7, nullptr), 1);
}

TEST_F(SkillCastWorldTest, RangeChecksReportWhereToGo)
{
    SSkillCastOut out;
    ASSERT_NO_FATAL_FAILURE(PlaceWolf(300 + SGetLiveNpc(m_Wolf)->GetRadius()));  // not below the range
    EXPECT_EQ(Skill(kCastAtOne).CanCast(Me(), -1, m_Wolf, 0, 7, &out), 10);
    EXPECT_EQ(out.m_Flags, 1u);
    EXPECT_EQ(out.m_Pos.x, m_At.x + 300 + SGetLiveNpc(m_Wolf)->GetRadius());
    EXPECT_EQ(Skill(kCastAtOne).CanCast(Me(), -1, m_Wolf, 0, 3, nullptr), 0);  // no range check wanted
    ASSERT_NO_FATAL_FAILURE(PlaceWolf(299 + SGetLiveNpc(m_Wolf)->GetRadius()));
    EXPECT_EQ(Skill(kCastAtOne).CanCast(Me(), -1, m_Wolf, 0, 7, nullptr), 0);
    // A point within the reach and the caster's own radius, and one on its edge.
    const int32_t reach = 500 + m_Me->GetRadius();
    out = SSkillCastOut();
    EXPECT_EQ(Skill(kCastAtPoint).CanCast(Me(), m_At.x + reach - 1, m_At.y, 0, 7, &out), 0);
    EXPECT_EQ(Skill(kCastAtPoint).CanCast(Me(), m_At.x + reach, m_At.y, 7, 7, &out), 10);
    EXPECT_EQ(out.m_Pos.x, m_At.x + reach);
    EXPECT_EQ(out.m_Pos.z, 7);
    EXPECT_EQ(Skill(kCastAtPoint).CanCast(Me(), -5, m_At.y, 0, 7, nullptr), 1);
}

}  // namespace
