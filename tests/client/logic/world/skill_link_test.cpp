// The skills reach real characters through the installed link, and the client's lists register
// the skill tables.
#include "client/logic/npc/npc_upper_hooks.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/player/skill_link.h"
#include "client/logic/player/skill_pool.h"
#include "client/logic/player/skill_tables.h"
#include "client/logic/player/skill_template.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/client_wiring_kit.h"

namespace {

// Checks that skill lists, fighters and settings tables are reached through the globally installed
// links. The fixture tests spawn characters, then compare what a link or hook returns with the
// character or combat unit itself. The table test needs no characters, so it builds its own
// settings manager.
class SkillLinkTest : public npctest::NpcFixture {
protected:
    // The program's links go in first, as its wiring puts them in before anything starts.
    SkillLinkTest() { znvtest::LogicWorldLinks(); }
    // Skill 1: a target skill for hostile characters at level 1 of 5, free of cost.
    std::vector<skilltest::SkillRow> SkillRows() override
    {
        std::vector<skilltest::SkillRow> rows(1, skilltest::SkillRow(1));
        rows[0].Set(SKILLT_MAX_LV, 5).Set(SKILLT_TARGET, 0x2);
        return rows;
    }
};

TEST_F(SkillLinkTest, CharactersHoldTheirSkillListThroughTheLink)
{
    const int32_t a = Spawn(11);
    const int32_t b = Spawn(12);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ISkillNpcLink& link = SGetSkillNpcLink();
    SNpc* npc = SGetLiveNpc(a);
    // Comparing addresses proves the link hands out the character's own list, so a skill added
    // through the character is seen through the link too.
    ASSERT_EQ(link.GetSkillList(a), &npc->GetSkillList());
    EXPECT_EQ(link.GetNpc(a), npc);
    EXPECT_EQ(link.GetLife(a), npc->GetLife());
    // Characters are named by index here and 0 is a valid one, so an unknown id gives -1.
    EXPECT_EQ(link.FindNpcById(99), -1);
    ASSERT_TRUE(npc->GetSkillList().AddSkill(1, 2, 1));
    EXPECT_EQ(npc->GetSkillList().FindSkill(1)->GetOwner(), a);
    // The two calls differ just in the target: b passes with 0, while the caster itself is refused
    // with 7, since the skill takes hostile characters.
    EXPECT_EQ(npc->GetSkillList().CanCastSkill(1, -1, b, 0, 7, nullptr, nullptr), 0);
    EXPECT_EQ(npc->GetSkillList().CanCastSkill(1, -1, a, 0, 7, nullptr, nullptr), 7);
    EXPECT_EQ(SGetSkillPool()->GetUsedCount(), 1);
    // Destroying the character must return its skill's pool entry, taking the count from 1 to 0;
    // npc must not be used afterwards.
    m_Set.Destroy(a);
    EXPECT_EQ(SGetSkillPool()->GetUsedCount(), 0);
}

TEST_F(SkillLinkTest, CharactersAskTheirFighterThroughTheInstalledHooks)
{
    SNpc* npc = SGetLiveNpc(Spawn(11));
    ASSERT_NE(npc, nullptr);
    SCombatMgr mgr;
    SCombatUnit* unit = mgr.AllocUnit();
    ASSERT_NE(unit, nullptr);
    // Side 2 and matrix position 5 are what the hooks read back below.
    ASSERT_TRUE(unit->Init(npc->GetIndex(), 2, 5, &mgr, 1));
    const SNpcUpperHooks& hooks = SGetNpcUpperHooks();
    ASSERT_TRUE(hooks.CombatUnitNpc && hooks.CombatUnitMatrixPos && hooks.CombatUnitOnSelfSide && hooks.CombatUnitHit);
    EXPECT_EQ(npc, hooks.CombatUnitNpc(unit));
    EXPECT_EQ(5, hooks.CombatUnitMatrixPos(unit));
    // The unit stays on side 2; the answer follows the manager's current self side, so 1 gives
    // false and 2 gives true.
    mgr.ResetSelfSide(1);
    EXPECT_FALSE(hooks.CombatUnitOnSelfSide(unit));
    mgr.ResetSelfSide(2);
    EXPECT_TRUE(hooks.CombatUnitOnSelfSide(unit));
    // Without a client map no manager counts the hit.
    hooks.CombatUnitHit(unit);
    EXPECT_EQ(0, mgr.GetHitCnt());
    mgr.FreeUnit(unit);
}

TEST(SkillTableRegistration, ListFiveRegistersTheSkillTables)
{
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    ASSERT_NE(mgr, nullptr);
    ASSERT_TRUE(SRegisterCfgList(mgr, 5, *znvtest::LogicWorldLinks().pCfgCreators));
    // The cast yields null for a missing name as well as for a creator of another type, so one
    // check covers both.
    auto* t = dynamic_cast<SSkillTemplateSetCreator*>(mgr->GetCreator("SkillTemplate"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<size_t>(SKILLT_COLUMN_COUNT), t->GetCols().size());
    EXPECT_EQ("skill_attr_tips_desc_user_id", t->GetCols()[SKILLT_TIPS_DESC_USER_ID].m_Name);
    // Number 3 lies 12 columns after number 0, not 3, because other columns stand between them.
    EXPECT_EQ("skill_user_data_valdisplaytype_3", t->GetCols()[SKILLT_USER_DATA_VALDISPLAYTYPE_0 + 12].m_Name);
    EXPECT_STREQ("./settings/skill/skilltemplate.txt", t->GetPath());
    EXPECT_NE(dynamic_cast<SMainSeriesRelationSetCreator*>(mgr->GetCreator("MainSkill")), nullptr);
    EXPECT_NE(dynamic_cast<SProfMainSeriesRelationSetCreator*>(mgr->GetCreator("ProfSeriesSkill")), nullptr);
    EXPECT_NE(dynamic_cast<SSkillLvRtCfgCreator*>(mgr->GetCreator("SkillRtCfg")), nullptr);
    EXPECT_NE(dynamic_cast<SSkillEnhanceSetCreator*>(mgr->GetCreator("SkillEnhance")), nullptr);
    mgr->Release();
}

}  // namespace
