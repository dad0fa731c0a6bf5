// The skill target selectors: targets added by character and by side, the angle order of the
// records, iteration and the selected entries with their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/logic_math.h"
#include "client/logic/combat/combat_mgr.h"
#include "client/logic/combat/combat_unit.h"
#include "client/logic/combat/combat_world.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/npc.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/npc/skill_selector.h"
#include "client/logic/world/logic_modules.h"
#include "tests/support/started_world.h"

namespace {

// Fighters of a fight set up on the role's map's combat manager in a started world: their
// initial places and sides are their fighters', read through the program's skill combat link.
class SkillSelectorTest : public znvtest::StartedFightTest {
protected:
    void SetUp() override
    {
        znvtest::StartedFightTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_pMgr = BeginFightOnTheRolesMap(znvtest::kGladeMapTemplate);
        ASSERT_NE(m_pMgr, nullptr);
    }
    // A character of template 3 on a map, standing where the character tests spawn theirs.
    static SNpc* Spawn(int32_t map)
    {
        return SGetLiveNpc(SGetNpcSet()->CreateOnMap(3, 5, map, 100, 200, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    }
    // A fighter of that side on the fight's map whose initial position is at.
    SNpc* Fighter(const SLogicVectorBase& at, int32_t side = 1)
    {
        SNpc* npc = Wolf();
        return npc && m_pMgr->RefUnit(side, npc, at, 0, -1) ? npc : nullptr;
    }
    SDamagePreData Record(SNpc* launcher, SNpc* target)
    {
        SDamagePreData d;
        d.SetTarget(SNpcHandle(target->GetId(), target->GetIndex()));
        d.SetLauncherIndex(launcher->GetIndex());
        return d;
    }

    SCombatMgr* m_pMgr = nullptr;
};

TEST_F(SkillSelectorTest, UserSelectorAddsTargetsAndSides)
{
    SNpc* me = Fighter({0, 0, 0});
    SNpc* friendA = Fighter({0, 0, 0});
    // The other side's order is its fighters' ids.
    SNpc* foeB = Fighter({0, 0, 0}, 2);
    SNpc* foeA = Fighter({0, 0, 0}, 2);
    SNpc* away = Spawn(SGetCombatWorld().GetClientMapIndex());
    ASSERT_TRUE(me && friendA && foeA && foeB && away);
    ASSERT_LT(foeB->GetId(), foeA->GetId());
    foeA->SetCombatDead(1);

    auto list = std::make_unique<SDamagePreDataList>();
    list->Reset();
    SSkillUserSelector sel(nullptr, list.get(), me->GetIndex(), {-1, -1, -1}, 1, 2, 3);
    sel.SelTarget(nullptr);
    sel.SelTarget(away);  // another map: refused by the list
    EXPECT_EQ(0, list->GetCount());
    sel.SelAll(1);  // the other side in its order, without the combat-dead
    ASSERT_EQ(1, list->GetCount());
    EXPECT_EQ(foeB, list->TargetOf(0));
    EXPECT_EQ(me->GetIndex(), list->GetAt(0)->GetLauncherIndex());
    EXPECT_EQ(0, list->GetAt(0)->Get(0));
    sel.SelAll(0);
    ASSERT_EQ(3, list->GetCount());
    EXPECT_EQ(me, list->TargetOf(1));
    EXPECT_EQ(friendA, list->TargetOf(2));
    EXPECT_EQ(3, sel.GetValue(2));

    // A launcher outside a combat unit selects no side.
    me->SetInCombatUnit(false);
    sel.SelAll(1);
    EXPECT_EQ(3, list->GetCount());
}

TEST_F(SkillSelectorTest, SortOrdersByAngleFromTheFacing)
{
    // Around a place inside the map, where fighters can stand.
    const int32_t x = 1000, y = 1000;
    SNpc* me = Fighter({x, y, 0});
    ASSERT_NE(me, nullptr);
    me->SetPos({x, y, 0});
    me->SetDir(0);
    // Initial positions ahead, to the left, to the right and behind; one target not fighting.
    SNpc* ahead = Fighter({x + 500, y, 0});
    SNpc* left = Fighter({x, y + 500, 0});
    SNpc* right = Fighter({x, y - 500, 0});
    SNpc* behind = Fighter({x - 500, y, 0});
    SNpc* plain = Spawn(m_pMgr->GetCombatMapIndex());
    ASSERT_TRUE(ahead && left && right && behind && plain);
    auto list = std::make_unique<SDamagePreDataList>();
    list->Reset();
    for (SNpc* t : {ahead, left, right, behind, plain})
        ASSERT_TRUE(list->Add(Record(me, t)));

    SSkillDamageApplySelector sel(list.get(), me->GetIndex());
    // Before sorting: list order with value 0.
    EXPECT_EQ(ahead, sel.RestartIterMightDmg());
    EXPECT_EQ(0, sel.GetCurSortedVal());
    EXPECT_EQ(left, sel.NextMightDmg());
    EXPECT_EQ(0, sel.GetCurSortedVal());

    sel.Sort(1);  // a flag leaves the order
    EXPECT_EQ(ahead, sel.RestartIterMightDmg());
    sel.Sort(0);
    const int32_t leftAngle = g_pMathUtility->RotByZAxis(0, 500);
    const int32_t rightAngle = g_pMathUtility->RotByZAxis(0, -500) - 65536;
    std::vector<std::pair<SNpc*, int32_t>> got;
    for (SNpc* t = sel.RestartIterMightDmg(); t; t = sel.NextMightDmg())
        got.emplace_back(t, sel.GetCurSortedVal());
    const std::vector<std::pair<SNpc*, int32_t>> want = {
        {right, rightAngle}, {ahead, 0}, {plain, 4}, {left, leftAngle}, {behind, 32768}};
    EXPECT_EQ(want, got);
    EXPECT_EQ(0, sel.GetCurSortedVal());  // past the last record
    EXPECT_EQ(nullptr, sel.NextMightDmg());

    // Facing half a turn round, the target ahead of the first facing falls short by half a turn:
    // it comes first with -32768.
    me->SetDir(32768);
    list->Reset();
    ASSERT_TRUE(list->Add(Record(me, left)));
    ASSERT_TRUE(list->Add(Record(me, ahead)));
    SSkillDamageApplySelector turned(list.get(), me->GetIndex());
    turned.Sort(0);
    EXPECT_EQ(ahead, turned.RestartIterMightDmg());
    EXPECT_EQ(-32768, turned.GetCurSortedVal());
    EXPECT_EQ(left, turned.NextMightDmg());
    EXPECT_EQ(leftAngle - 32768, turned.GetCurSortedVal());
}

TEST_F(SkillSelectorTest, SelectedEntriesAndTheirLimits)
{
    SNpc* me = Fighter({0, 0, 0});
    SNpc* t = Fighter({100, 0, 0});
    ASSERT_TRUE(me && t);
    auto list = std::make_unique<SDamagePreDataList>();
    list->Reset();
    ASSERT_TRUE(list->Add(Record(me, t)));
    ASSERT_TRUE(list->Add(Record(me, t)));
    list->GetAt(1)->SetDamaged(1);

    SSkillDamageApplySelector sel(list.get(), me->GetIndex());
    EXPECT_EQ(-1, sel.GetSeledRecIdx(0));
    EXPECT_EQ(-1, sel.GetSeledRecApplyP(0));
    sel.ChgSeledRecApplyP(30);  // nothing selected: ignored
    EXPECT_EQ(0, sel.GetSeledCnt());

    sel.RestartIterMightDmg();
    EXPECT_EQ(0, sel.IsCurDmged());
    sel.SelCurToDmg();
    sel.SelCurToDmg();  // the same record twice
    sel.NextMightDmg();
    EXPECT_EQ(1, sel.IsCurDmged());
    sel.SelCurToDmg();
    sel.ChgSeledRecApplyP(30);
    EXPECT_EQ(3, sel.GetSeledCnt());
    EXPECT_EQ(0, sel.GetSeledRecIdx(1));
    EXPECT_EQ(100, sel.GetSeledRecApplyP(1));
    EXPECT_EQ(1, sel.GetSeledRecIdx(2));
    EXPECT_EQ(30, sel.GetSeledRecApplyP(2));
    EXPECT_EQ(-1, sel.GetSeledRecIdx(3));

    sel.NextMightDmg();  // past the records: nothing to select
    EXPECT_EQ(0, sel.IsCurDmged());
    sel.SelCurToDmg();
    EXPECT_EQ(3, sel.GetSeledCnt());

    sel.RestartIterMightDmg();
    for (int i = 0; i < 200; ++i)
        sel.SelCurToDmg();
    EXPECT_EQ(128, sel.GetSeledCnt());
}

}  // namespace
