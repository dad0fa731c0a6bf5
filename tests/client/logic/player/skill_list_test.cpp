// A character's skill list: holding skills, slots, level-up and the points reset.
#include "tests/client/logic/player/skill_test_util.h"

namespace {

using skilltest::SkillRow;

// 300 skills; skill 2 is the basic skill, 3 the capture skill, 4 passive, 5 refunded by a reset
// (flag 0x200) with a maximum level of 200; level costs 10 per level from skllrtcfg.txt.
class SkillListTest : public skilltest::SkillFixture {
protected:
    std::vector<SkillRow> Templates() override
    {
        std::vector<SkillRow> rows;
        for (int id = 1; id <= 300; ++id)
            rows.emplace_back(id);
        rows[1].Set(SKILLT_DEF_USE_TYPE, 1);
        rows[2].Set(SKILLT_DEF_USE_TYPE, 3);
        rows[3].Set(SKILLT_STYLE, 1);
        rows[4].Set(SKILLT_SPECIAL_FLAG, 0x200).Set(SKILLT_MAX_LV, 200);
        return rows;
    }
    void RegisterMoreCfgs() override
    {
        std::vector<std::vector<std::string>> costs;
        for (int i = 1; i <= 130; ++i)
            costs.push_back({std::to_string(i), "10", "0", "0"});
        AddTable("SkillRtCfg", m_Rt, "skllrtcfg.txt", costs);
        AddTable("MainSkill", m_Main, "mainskill.txt", {{"1", "Fire", "f", "0", "6", "7", "8", "9"}});
    }
    void SetUp() override
    {
        SkillFixture::SetUp();
        skilltest::FakeNpc& me = m_Link.Add(1);
        me.m_ClientPlayer = true;
        m_List = me.m_List.get();
    }
    SSkillLvRtCfgCreator m_Rt;
    SMainSeriesRelationSetCreator m_Main;
    SNpcSkillList* m_List = nullptr;
};

TEST_F(SkillListTest, HoldsAtMost256SkillsOncePerId)
{
    EXPECT_TRUE(m_List->AddSkill(1, 2, 3));
    EXPECT_EQ(TakeLog(), "AddSkill,userdata,1");
    EXPECT_EQ(m_List->FindSkill(1)->GetLevel(), 3);
    EXPECT_EQ(m_List->FindSkill(1)->GetOwner(), 1);
    EXPECT_FALSE(m_List->AddSkill(1, 2, 5));
    EXPECT_EQ(m_List->FindSkill(1)->GetLevel(), 3);
    for (int id = 2; id <= 256; ++id)
        ASSERT_TRUE(m_List->AddSkill(id, 1, 1)) << id;
    EXPECT_EQ(m_List->GetSkillCount(), 256);
    EXPECT_FALSE(m_List->AddSkill(257, 1, 1));
    EXPECT_EQ(m_List->FindSameSubSkill(257), nullptr);
    EXPECT_EQ(m_List->FindSkill(0), nullptr);
    EXPECT_EQ(m_List->FindSkill(4001), nullptr);
    // Ids the template table lacks, and states above 2, are refused by the pool's front.
    m_List->RemoveSkill(256);
    EXPECT_FALSE(m_List->AddSkill(301, 1, 1));
    EXPECT_FALSE(m_List->AddSkill(256, 3, 1));
    EXPECT_EQ(SSkillMgr::CreateSkill(1, 3), nullptr);
    EXPECT_EQ(SSkillMgr::CreateSkill(0, 1), nullptr);
}

// That the role's basic skill becomes local control's is tested in a started world.
TEST_F(SkillListTest, BasicAndCaptureSkillsFollowTheHooks)
{
    m_List->AddSkill(2, 2, 1);
    m_List->AddSkill(3, 1, 1);
    EXPECT_EQ(m_List->GetBasicSkillId(), 2);
    EXPECT_EQ(m_List->GetCapSkillId(), 3);
    EXPECT_EQ(m_List->FindSkillByDefFunc(1), m_List->FindSkill(2));
    EXPECT_EQ(m_List->FindSkillByDefFunc(3), nullptr);  // not usable
    TakeLog();
    m_List->RemoveSkill(2);
    EXPECT_EQ(m_List->GetBasicSkillId(), 0);
    EXPECT_EQ(m_List->FindSkill(2), nullptr);
    EXPECT_EQ(TakeLog(), "RmvSkill,2");
    m_List->Clear();
    EXPECT_EQ(m_List->GetSkillCount(), 0);
    EXPECT_EQ(SGetSkillPool()->GetUsedCount(), 0);
}

TEST_F(SkillListTest, SwapOfTwoSlotsRaisesAnEventPerChange)
{
    m_List->DoChgUsingSkill(0, 2, 9, -1);
    TakeLog();
    m_List->DoChgUsingSkill(0, 2, 7, 4);
    EXPECT_EQ(m_List->GetUsingSkillId(0, 2), 7);
    EXPECT_EQ(m_List->GetUsingSkillId(0, 4), 9);
    EXPECT_EQ(TakeLog(), "OnUsingSlotChged,0,2,7 OnUsingSlotChged,0,4,9") << "slot 4 was empty already";
    // A held old slot is emptied first.
    m_List->DoChgUsingSkill(0, 2, 6, 4);
    EXPECT_EQ(m_List->GetUsingSkillId(0, 2), 6);
    EXPECT_EQ(m_List->GetUsingSkillId(0, 4), 7);
    EXPECT_EQ(TakeLog(), "OnUsingSlotChged,0,4,0 OnUsingSlotChged,0,2,6 OnUsingSlotChged,0,4,7");
    // Out of the grid: nothing changes.
    m_List->DoChgUsingSkill(5, 0, 1, -1);
    m_List->DoChgUsingSkill(0, 6, 1, -1);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_List->GetUsingSkillId(5, 0), 0);
    // That another character's list raises nothing is tested in a started world.
}

TEST_F(SkillListTest, LevelUpTakesItsPointsAndStopsAt120)
{
    m_List->AddSkill(5, 2, 1);
    m_List->SetSkillPoints(15);
    TakeLog();
    EXPECT_TRUE(m_List->CanLevelUpSkill(5));
    m_List->ProcessSkillLevelUp(5);
    EXPECT_EQ(m_List->FindSkill(5)->GetLevel(), 2);
    EXPECT_EQ(m_List->GetSkillPoint(), 5);
    EXPECT_EQ(TakeLog(), "SkillPointChged,5 SkillChged,5,1 LvUpSkill,5");
    EXPECT_EQ(m_Link.m_Holds, 0);
    EXPECT_FALSE(m_List->CanLevelUpSkill(5));
    m_List->ProcessSkillLevelUp(5);
    EXPECT_EQ(m_List->FindSkill(5)->GetLevel(), 2);
    m_List->FindSkill(5)->SetLevel(120);
    EXPECT_FALSE(m_List->ChkLevelUpCond(5));  // the table says 200
    m_List->FindSkill(5)->SetLevel(119);
    EXPECT_TRUE(m_List->ChkLevelUpCond(5));
    EXPECT_FALSE(m_List->ChkLevelUpCond(6));
}

TEST_F(SkillListTest, ResetRefundsMarkedSkillsAndAlwaysCounts)
{
    m_List->DoResetPoints(false);
    EXPECT_EQ(m_List->GetResetCount(), 1);
    EXPECT_EQ(TakeLog(), "OnPointsReset");
    m_List->AddSkill(5, 2, 4);
    m_List->AddSkill(6, 2, 4);
    TakeLog();
    m_List->DoResetPoints(false);
    EXPECT_EQ(m_List->GetSkillPoint(), 30);  // levels 2..4 cost 10 each
    EXPECT_EQ(m_List->FindSkill(5)->GetLevel(), 1);
    EXPECT_EQ(m_List->FindSkill(6)->GetLevel(), 4);
    EXPECT_EQ(TakeLog(), "SkillChged,5,-3 SkillPointChged,30 OnPointsReset");
    EXPECT_EQ(m_List->GetResetCount(), 2);
    // Without its user function the reset costs 0, so a paid reset goes through.
    m_List->DoResetPoints(true);
    EXPECT_EQ(m_List->GetResetCount(), 3);
}

TEST_F(SkillListTest, MainSeriesIteration)
{
    m_List->AddSkill(7, 2, 1);
    m_List->AddSkill(9, 2, 1);
    m_List->AddSkill(8, 1, 1);
    m_List->BeginInteratorMainSeries(1, 0);
    EXPECT_EQ(m_List->NextInteratorMainSeries(), m_List->FindSkill(7));
    EXPECT_EQ(m_List->NextInteratorMainSeries(), m_List->FindSkill(9));  // 8 is not usable
    EXPECT_EQ(m_List->NextInteratorMainSeries(), nullptr);
    m_List->BeginInteratorMainSeries(1, 1);
    EXPECT_EQ(m_List->NextInteratorMainSeries(), m_List->FindSkill(9));
    EXPECT_EQ(m_List->BeginInterator(), m_List->FindSkill(7));
    EXPECT_EQ(m_List->NextInterator(), m_List->FindSkill(8));
    m_List->RemoveSkill(9);
    EXPECT_EQ(m_List->NextInterator(), nullptr);
    EXPECT_TRUE(m_List->IsCurCanLearn(7));
    EXPECT_FALSE(m_List->IsCurCanLearn(8));
    EXPECT_FALSE(m_List->IsCurCanLearn(10));
}

}  // namespace
