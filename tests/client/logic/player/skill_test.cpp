// The skill instance: costs, level values and changes, and the reach's target radius and free line.
// The server's values for the role's skill, the cast check's codes and its range checks are tested
// in a started world (tests/client/logic/world).
#include "tests/client/logic/player/skill_test_util.h"

#include "client/logic/player/skill_mgr.h"

namespace {

using skilltest::SkillRow;

// Skill 1 targets a character 300 units far; 2 costs life, 3 mana (each 10 % of the limit); 4 is passive; 5 is cast at a point 500 units far; 6 is cast from the caster; 7 has
// damage lines; 8 reaches 2000 units.
class SkillInstanceTest : public skilltest::SkillFixture {
protected:
    std::vector<SkillRow> Templates() override
    {
        std::vector<SkillRow> rows = SkillFixture::Templates();
        rows[0].Set(SKILLT_ATTACK_RADIUS, 300).Set(SKILLT_TARGET, 2).Set(SKILLT_CATEGORY_1, 9);
        rows[1].Set(SKILLT_COST_TYPE, 0).Set(SKILLT_COST_P, 10);
        rows[2].Set(SKILLT_COST_TYPE, 1).Set(SKILLT_COST_P, 10);
        rows[3].Set(SKILLT_STYLE, 1);
        rows[4].Set(SKILLT_STYLE, 3).Set(SKILLT_CAST_RADIUS, 500);
        rows[5].Set(SKILLT_STYLE, 2);
        rows[6].Set(SKILLT_DAMAGE_VAL_0, 100).Set(SKILLT_DAMAGE_LVP_0, 20000).Set(SKILLT_DAMAGE_LVP2_0, 10000);
        rows[6].Set(SKILLT_NPCDAMAGE_PERCENT, 50).Set(SKILLT_NPCDAMAGE_PERCENT_LV_SCALE, 5).Set(SKILLT_MAX_LV, 3);
        rows[6].Set(SKILLT_COMBAT_CD, 2).Set(SKILLT_NOTIFY_TRIGGER_FLAG, 5).Set(SKILLT_THREAT, 9);
        rows[7].Set(SKILLT_ATTACK_RADIUS, 2000);
        return rows;
    }
    void SetUp() override
    {
        SkillFixture::SetUp();
        skilltest::FakeNpc& caster = m_Link.Add(1);
        caster.m_Pos = {1000, 1000, 0};
        m_Link.Add(2).m_Pos = {1200, 1000, 0};
    }
    // A usable skill of the id held by character 1.
    SSkill& Skill(int32_t id)
    {
        m_Skill.Init(id, SKILL_STATE_USABLE);
        m_Skill.SetOwner(1);
        return m_Skill;
    }
    SSkill m_Skill;
};

TEST_F(SkillInstanceTest, InitTakesTheTemplate)
{
    SSkill& s = Skill(7);
    EXPECT_EQ(s.GetLevel(), 1);
    EXPECT_EQ(s.GetHitMask(), 5);
    EXPECT_EQ(s.GetThreat(), 9);
    EXPECT_EQ(s.GetStatus(), 2);
    s.Init(99, 1);
    EXPECT_EQ(s.GetHitMask(), -1);
    EXPECT_EQ(s.GetOwner(), -1);
    EXPECT_EQ(s.GetName(), std::string());
    EXPECT_EQ(s.GetDamageVal(0), 0);
}

TEST_F(SkillInstanceTest, LifeCostEqualToLifeFailsManaCostEqualToManaPasses)
{
    skilltest::FakeNpc& c = *m_Link.Find(1);
    c.m_Life = 10;  // cost 10 % of 100
    EXPECT_FALSE(Skill(2).PayCost(1, true));
    c.m_Life = 11;
    EXPECT_TRUE(Skill(2).PayCost(1, false));
    EXPECT_EQ(c.m_Life, 1);
    c.m_Mana = 10;
    EXPECT_TRUE(Skill(3).PayCost(1, false));
    EXPECT_EQ(c.m_Mana, 0);
    EXPECT_FALSE(Skill(3).PayCost(1, true));
    // Characters that are not players pay nothing; a missing one cannot pay.
    c.m_Type = 1;
    EXPECT_TRUE(Skill(3).PayCost(1, false));
    EXPECT_EQ(c.m_Mana, 0);
    EXPECT_FALSE(Skill(3).PayCost(9, true));
}

TEST_F(SkillInstanceTest, TargetsRadiusAndAFreeLineForTheReach)
{
    skilltest::FakeNpc& target = *m_Link.Find(2);
    target.m_Pos = {1300, 1000, 0};  // 300 away: not below the range, but for the target's radius
    EXPECT_EQ(Skill(1).CanCast(1, -1, 2, 0, 7, nullptr), 10);
    target.m_Radius = 1;
    EXPECT_EQ(Skill(1).CanCast(1, -1, 2, 0, 7, nullptr), 0);
    // A long-range target skill needs a free line.
    m_Link.Find(1)->m_LineFree = false;
    EXPECT_EQ(Skill(8).CanCast(1, -1, 2, 0, 7, nullptr), 9);
    EXPECT_EQ(Skill(1).CanCast(1, -1, 2, 0, 3, nullptr), 0);
}

TEST_F(SkillInstanceTest, LevelValues)
{
    SSkill& s = Skill(7);
    // L = 1: 100 + 1 * (20000 + 10000) / 10000; L = 2: 100 + 2 * (20000 + 20000) / 10000.
    EXPECT_EQ(s.GetDamageVal(0), 103);
    s.ModLevel(1);
    EXPECT_EQ(s.GetExtraLevel(), 1);
    EXPECT_EQ(s.GetDamageVal(0), 108);
    EXPECT_EQ(s.GetDamageVal(3), 0);
    EXPECT_EQ(s.GetDamagePercent(), 55);
    s.ChgExtraDamageV(0, 7);
    EXPECT_EQ(s.CalcCurDamageVal(0), 115);
    s.ChgExtraDamageV(0, -100);
    EXPECT_EQ(s.CalcCurDamageVal(0), 108);
    s.ChgExtraDamageVP(0, 50);
    EXPECT_EQ(s.GetSvrValue(SKILL_SV_EXTRA_DMG), 54);
    // ModLevel stays within 0..max (3) and ignores 0.
    s.ModLevel(1);
    EXPECT_EQ(s.GetTotalLevel(), 3);
    s.ModLevel(1);
    s.ModLevel(0);
    EXPECT_EQ(s.GetTotalLevel(), 3);
    s.ModLevel(-4);
    EXPECT_EQ(s.GetTotalLevel(), 3);
}

TEST_F(SkillInstanceTest, ExtraAngleTakesDegreesAsA16BitValue)
{
    SSkill& s = Skill(1);
    s.ChgExtraAngle(90);
    EXPECT_EQ(s.GetSvrValue(SKILL_SV_EXTRA_ANGLE), 16384);
    s.ChgExtraAngle(65536);
    EXPECT_EQ(s.GetSvrValue(SKILL_SV_EXTRA_ANGLE), 16384);
    s.ChgExtraAngle(-45);
    EXPECT_EQ(s.GetSvrValue(SKILL_SV_EXTRA_ANGLE), 8192);
    s.ChgExtraFlags(0x8, true);
    EXPECT_TRUE(s.CanMoveCast());
    s.ChgExtraFlags(0x8, false);
    EXPECT_FALSE(s.CanMoveCast());
    s.ChgHitMaskBit(1, true);
    s.ChgHitMaskBit(0, false);
    EXPECT_EQ(s.GetHitMask(), 2);
    s.ModEnergyDeltaCost(2147483647);
    EXPECT_EQ(s.GetSvrValue(SKILL_SV_ENERGY_DELTA), 2147483647);
}

TEST_F(SkillInstanceTest, CoolDownAndStatus)
{
    SSkill& s = Skill(7);
    s.CoolDown(0, 4);
    EXPECT_EQ(s.GetCoolDownEnd(), 0u);
    EXPECT_EQ(s.GetCoolDownRound(), 3);  // without the user function the answer counts 0
    s.CoolDown(-1, 0);
    EXPECT_EQ(s.GetCoolDownEnd(), 1000u + 2000u + 200u);
    s.ClearCoolDown();
    EXPECT_EQ(s.GetCoolDownEnd(), 0u);
    s.SetStatus(3);
    EXPECT_EQ(s.GetStatus(), 2);
    s.SetStatus(0);
    EXPECT_EQ(s.GetStatus(), 0);
}

TEST_F(SkillInstanceTest, CastDirectionAndTargets)
{
    int32_t yaw = 0, pitch = 0;
    SSkill::CalcCastDir({0, 0, 0}, -2, 123, 0x5000, yaw, pitch);
    EXPECT_EQ(yaw, 123);
    EXPECT_EQ(pitch, 0x4000);
    SSkill::CalcCastDir({0, 0, 0}, -1, 0, static_cast<int32_t>(0x12349000u), yaw, pitch);
    EXPECT_EQ(yaw, 0x1234);
    EXPECT_EQ(pitch, 0xc000);
    SSkill::CalcCastDir({0, 0, 0}, 0, 100, 0, yaw, pitch);
    EXPECT_EQ(yaw, g_pMathUtility->RotByZAxis(0, 100));
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(SSkill::ResetCastExtra(-2, 77), 0);
    EXPECT_EQ(SSkill::ResetCastExtra(-1, 0x12345678), 0x12340000);

    int32_t x = 0, y = 0, z = 0, extra = 0;
    EXPECT_EQ(Skill(1).ResolveCastTarget(1, 2, nullptr, x, y, z, extra), 0);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(Skill(6).ResolveCastTarget(1, -1, nullptr, x, y, z, extra), 0);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(Skill(5).ResolveCastTarget(1, -1, nullptr, x, y, z, extra), 1);
    const SLogicVectorBase point{5, 6, 7};
    EXPECT_EQ(Skill(5).ResolveCastTarget(1, -1, &point, x, y, z, extra), 0);
    EXPECT_EQ(y, 6);
    // Without a target: the nearest character in the cone of the request, else 6.
    const SLogicVectorBase ahead{1500, 1000, 0};
    EXPECT_EQ(Skill(1).ResolveCastTarget(1, -1, &ahead, x, y, z, extra), 0);
    EXPECT_EQ(y, 2);
    const SLogicVectorBase behind{500, 1000, 0};
    EXPECT_EQ(Skill(1).ResolveCastTarget(1, -1, &behind, x, y, z, extra), 6);
    EXPECT_EQ(Skill(1).ResolveCastTarget(1, -1, nullptr, x, y, z, extra), 6);
}

}  // namespace
