// Damage pre-calculation records and their list: the compound damage values, the record limits
// and the map rule of added records.
#include <gtest/gtest.h>

#include <memory>

#include "client/logic/npc/damage_pre_data.h"
#include "tests/client/logic/npc/npc_test_util.h"

namespace {

using DamagePreTest = npctest::NpcFixture;

// Checks the arithmetic of a single damage record, then how a list of records limits, filters and
// finds them. Out-of-range indexes read as 0 and are ignored on writing, and a full list refuses
// more.
TEST_F(DamagePreTest, CompoundDamageValues)
{
    SDamagePreData d;
    d.Set(0, 200);
    EXPECT_EQ(220, d.Get(0));  // per-mille 100 over 200
    d.ModV(1, 50);
    d.ModV(1, 50);
    EXPECT_EQ(100, d.Get(1));
    d.ModNoDmgP(500);
    d.ModAllV(10);
    // The flat 10 raised by 500 per mille is 15.
    EXPECT_EQ(15, d.Get(2));
    // ModAllV added 10 to each value: (200 + 10) x 1.1 = 231, written as 220 + 11, then 100 + 10 =
    // 110, and 15, which makes 356.
    EXPECT_EQ(220 + 11 + 110 + 15, d.Calc());
    EXPECT_EQ(0, d.Get(3));
    EXPECT_EQ(0, d.Get(-1));
    d.ModV(3, 7);  // ignored
    d.ModExplodeV(4);
    d.ModBreakP(1000);
    EXPECT_EQ(4, d.GetExplode());
    // A per-mille raise of a value that is 0 stays 0.
    EXPECT_EQ(0, d.GetBreak());
    EXPECT_EQ(nullptr, d.GetLauncher());
    EXPECT_EQ(nullptr, d.GetTarget());

    const uint32_t ids[2] = {7, 9};
    SCapCombatEnv env(ids, 2);
    EXPECT_EQ(2, env.GetCnt());
    EXPECT_EQ(9u, env.GetByIdx(1));
    EXPECT_EQ(0u, env.GetByIdx(-1));
    EXPECT_EQ(0u, env.GetByIdx(2));
}

TEST_F(DamagePreTest, ListLimitsAndMapRule)
{
    const int32_t launcher = Spawn(0, 0);
    const int32_t near = Spawn(0, 0);
    // The second argument places this one on another map.
    const int32_t away = Spawn(0, 1);
    ASSERT_GE(launcher, 0);
    ASSERT_GE(away, 0);
    SNpc* target = SGetLiveNpc(near);
    ASSERT_NE(target, nullptr);

    auto list = std::make_unique<SDamagePreDataList>();
    list->Reset();
    SDamagePreData d;
    d.SetLauncherIndex(launcher);
    d.SetTarget(SNpcHandle(SGetLiveNpc(away)->GetId(), away));
    EXPECT_FALSE(list->Add(d));  // another map than its launcher's
    d.SetTarget(SNpcHandle(target->GetId(), near));
    // The same record goes in 128 times: duplicates are kept and count toward the limit.
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE(list->Add(d));
    EXPECT_FALSE(list->Add(d));  // the 129th is ignored
    EXPECT_EQ(128, list->GetCount());
    EXPECT_EQ(target, list->TargetOf(0));
    EXPECT_EQ(target, list->GetAt(127)->GetTarget());
    // With equal ids the first record is found.
    EXPECT_EQ(list->GetAt(0), list->FindByNpcId(target->GetId()));
    EXPECT_EQ(nullptr, list->FindByNpcId(target->GetId() + 1000));
    list->GetAt(3)->SetDamaged(1);
    list->ClearMarks();
    EXPECT_EQ(0, list->GetAt(3)->GetDamaged());
    list->ComputeCentre();
    // Every record has the same target, so the centre is where it stands.
    EXPECT_EQ(target->GetPos().x, list->GetCentre().x);

    SDamageChangeRecord c;
    c.Clear();
    EXPECT_TRUE(c.AddStatus(5, 1, 1));
    EXPECT_TRUE(c.AddStatus(6, 1, 0));
    // A change record has room for two statuses.
    EXPECT_FALSE(c.AddStatus(7, 1, 1));
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE(list->AddChange(c));
    EXPECT_FALSE(list->AddChange(c));
    list->Reset();
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(0, list->GetChangeCount());
}

}  // namespace
