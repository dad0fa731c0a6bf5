// The skill target selectors: targets added by character and by side, the angle order of the
// records, iteration and the selected entries with their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/logic_math.h"
#include "client/logic/npc/damage_pre_data.h"
#include "client/logic/npc/skill_combat_link.h"
#include "client/logic/npc/skill_selector.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

// Fighters' initial positions and two sides by pool index.
class SideCombat : public znvtest::SkillCombatLinkBase {
public:
    bool GetInitPos(int32_t npc, SLogicVectorBase& out) override
    {
        const auto it = m_Init.find(npc);
        if (it == m_Init.end())
            return false;
        out = it->second;
        return true;
    }
    void GetSideNpcs(int32_t npc, bool otherSide, std::vector<int32_t>& out) override
    {
        const bool first = std::find(m_Side1.begin(), m_Side1.end(), npc) != m_Side1.end();
        out = first != otherSide ? m_Side1 : m_Side2;
    }
    std::map<int32_t, SLogicVectorBase> m_Init;
    std::vector<int32_t> m_Side1;
    std::vector<int32_t> m_Side2;
};

class SkillSelectorTest : public npctest::NpcFixture {
protected:
    void RegisterMoreCfgs() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
    }
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        znvtest::TestLinks().pSkillCombat = &m_Combat;
    }
    void TearDown() override
    {
        znvtest::TestLinks().pSkillCombat = nullptr;
        npctest::NpcFixture::TearDown();
        g_pMathUtility = nullptr;
    }
    // A fighter on map 0 whose initial position is at.
    SNpc* Fighter(const SLogicVectorBase& at)
    {
        SNpc* npc = SGetLiveNpc(Spawn());
        if (!npc)
            return nullptr;
        npc->SetInCombatUnit(true, npc->GetIndex());
        m_Combat.m_Init[npc->GetIndex()] = at;
        return npc;
    }
    SDamagePreData Record(SNpc* launcher, SNpc* target)
    {
        SDamagePreData d;
        d.SetTarget(SNpcHandle(target->GetId(), target->GetIndex()));
        d.SetLauncherIndex(launcher->GetIndex());
        return d;
    }

    SideCombat m_Combat;
};

TEST_F(SkillSelectorTest, UserSelectorAddsTargetsAndSides)
{
    SNpc* me = Fighter({0, 0, 0});
    SNpc* friendA = Fighter({0, 0, 0});
    SNpc* foeA = Fighter({0, 0, 0});
    SNpc* foeB = Fighter({0, 0, 0});
    SNpc* away = SGetLiveNpc(Spawn(0, 1));
    ASSERT_TRUE(me && friendA && foeA && foeB && away);
    m_Combat.m_Side1 = {me->GetIndex(), friendA->GetIndex()};
    m_Combat.m_Side2 = {foeB->GetIndex(), foeA->GetIndex()};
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
    SNpc* me = Fighter({0, 0, 0});
    ASSERT_NE(me, nullptr);
    me->SetPos({0, 0, 0});
    me->SetDir(0);
    // Initial positions ahead, to the left, to the right and behind; one target not fighting.
    SNpc* ahead = Fighter({500, 0, 0});
    SNpc* left = Fighter({0, 500, 0});
    SNpc* right = Fighter({0, -500, 0});
    SNpc* behind = Fighter({-500, 0, 0});
    SNpc* plain = SGetLiveNpc(Spawn());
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
