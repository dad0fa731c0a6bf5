// The NPC module: ids, slots, registry, the 25 ms tick and its round-robin job.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/client/logic/npc/npc_test_util.h"

namespace {

using npctest::NpcFixture;

// Drives the character set and its pool through the fixture and checks the outcome by returned
// indexes, lookups, counts and the text log that TakeLog drains. A character takes a pool entry in
// Create, is registered under its id once it is put on a map, and gives the entry back when
// destroyed. Ticks depend on the id: odd ids run on odd ticks and even ids on even ones. The tests
// therefore pick ids on purpose, or run two ticks so that either parity gets its turn.
class NpcSetTest : public NpcFixture {};

TEST_F(NpcSetTest, ClientIdsWrapAfter4999AndSkipZero)
{
    // The counter holds the next id to hand out: 4998 and 4999 are still given, then it restarts
    // at 1. A counter of 0 or one far past the end also yields 1, so 0 stays free to mean "no
    // character".
    SNpcSet::SetIdCounter(4998);
    EXPECT_EQ(4998u, SNpcSet::NewClientId());
    EXPECT_EQ(4999u, SNpcSet::NewClientId());
    EXPECT_EQ(1u, SNpcSet::NewClientId());
    EXPECT_EQ(2u, SNpcSet::NewClientId());
    SNpcSet::SetIdCounter(0);
    EXPECT_EQ(1u, SNpcSet::NewClientId());
    SNpcSet::SetIdCounter(70000);
    EXPECT_EQ(1u, SNpcSet::NewClientId());

    // The 4999 limit binds only ids made by the client; an id passed in from outside, such as
    // 70000, is kept and registered unchanged.
    const int32_t index = Spawn(70000);
    ASSERT_GE(index, 0);
    EXPECT_EQ(70000, SGetLiveNpc(index)->GetId());
    EXPECT_EQ(SGetLiveNpc(index), m_Set.FindNpcByID(70000));
    EXPECT_EQ(index, m_Set.FindNpcIndexByID(70000));
}

TEST_F(NpcSetTest, ANewPoolHandsOutClientIdsFromOneAgain)
{
    // The counter of an earlier pool stood just below a server character of the new world.
    SNpcSet::SetIdCounter(49);
    // The set is shut down while its pool still exists, and Init comes after the new pool because
    // it draws its scratch characters from there. Had the counter run on from 49, the next ids
    // would be 49 and 50, and the second is the one spawned below.
    m_Set.Unit();
    SDestroyNpcPool();
    ASSERT_TRUE(SCreateNpcPool());
    ASSERT_TRUE(m_Set.Init());
    ASSERT_GE(Spawn(50), 0);
    const int32_t made = Spawn();
    ASSERT_GE(made, 0);
    EXPECT_EQ(4, SGetLiveNpc(made)->GetId()) << "the scratch characters took 1 and 2, the server's character 3";
}

TEST_F(NpcSetTest, LookupsAndTheReservedSlot)
{
    EXPECT_EQ(nullptr, m_Set.FindNpcByID(0));
    EXPECT_EQ(-1, m_Set.FindNpcIndexByID(0));
    EXPECT_EQ(-1, m_Set.FindNpcIndexByID(12345));

    // Created but not on a map: neither registered nor ticked.
    const int32_t loose = m_Set.Create(3, 5, 0, false, 600, 0);
    ASSERT_GE(loose, 0);
    EXPECT_EQ(nullptr, m_Set.FindNpcByID(600));
    // Two ticks cover both parities, so a count of 0 means the character is not walked at all, not
    // that its turn has yet to come.
    m_Set.TimeTrigger40FPSInvoker();
    m_Set.TimeTrigger40FPSInvoker();
    EXPECT_EQ(0u, SGetLiveNpc(loose)->GetTickCount());
    m_Set.DestroyModelNpc(SGetLiveNpc(loose));
    EXPECT_EQ(nullptr, SGetLiveNpc(loose));

    // The local player's character is found through the reserved slot before it is registered.
    const int32_t mine = m_Set.Create(1, 1, 0, true, 700, 0);
    ASSERT_EQ(SGetReservedNpcIndex(), mine);
    // Player index 0 marks the character as the local player's; it is set before the lookups that
    // go through the reserved slot.
    SGetLiveNpc(mine)->SetPlayerIndex(0);
    EXPECT_EQ(SGetLiveNpc(mine), m_Set.FindNpcByID(700));
    EXPECT_EQ(SGetLiveNpc(mine), SGetLocalPlayerNpc());
    EXPECT_EQ(-1, m_Set.Create(1, 1, 0, true, 701, 0)) << "one reserved slot only";
    m_Set.Destroy(mine);
    EXPECT_EQ(nullptr, SGetLocalPlayerNpc());
    EXPECT_EQ(mine, m_Set.Create(2, 1, 0, true, 702, 0)) << "the reserved slot came back";

    const int32_t wolf = Spawn(800);
    EXPECT_EQ(SGetLiveNpc(wolf), m_Set.FindNpcByName("Wolf"));
    EXPECT_EQ(nullptr, m_Set.FindNpcByName(nullptr));
    EXPECT_EQ(SGetLiveNpc(wolf), m_Set.FindNpcByTemplateID(3));
    EXPECT_EQ(SGetLiveNpc(wolf), m_Set.FindNpcByFunctionType(64));
    EXPECT_EQ(nullptr, m_Set.FindNpcByFunctionType(1));
    // Only the wolf counts: character 702 holds the reserved slot but was never put on a map.
    EXPECT_EQ(1, m_Set.GetCount());
}

TEST_F(NpcSetTest, CreationFailuresLeaveNothingBehind)
{
    // Baseline for the whole group of failures: a create that fails halfway must return its pool
    // entry, or the count below would be higher.
    const int used = SGetNpcPool()->GetUsedCount();
    EXPECT_EQ(-1, m_Set.Create(0, 1, 0, false, 0, 0));
    EXPECT_EQ(-1, m_Set.Create(6, 1, 0, false, 0, 0));
    EXPECT_EQ(-1, m_Set.Create(3, 256, 0, false, 0, 0));
    EXPECT_EQ(-1, m_Set.CreateOnMap(3, 1, 9, 0, 0, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    // Here the template is good and the map turns the character down, so the entry already taken
    // has to be given back.
    m_Maps.m_Refuse = true;
    EXPECT_EQ(-1, Spawn());
    m_Maps.m_Refuse = false;
    EXPECT_EQ(used, SGetNpcPool()->GetUsedCount());

    const int32_t a = Spawn(900);
    EXPECT_FALSE(m_Set.AddNpcToMap(a, 1, 0, 0, 0)) << "already on a map";
    // Create accepts an id that is in use, because registration happens only in AddNpcToMap; that
    // is where the duplicate 900 is refused.
    const int32_t b = m_Set.Create(3, 1, 0, false, 900, 0);
    EXPECT_FALSE(m_Set.AddNpcToMap(b, 0, 0, 0, 0)) << "id already registered";
    EXPECT_FALSE(m_Set.AddNpcToMap(-1, 0, 0, 0, 0));
    EXPECT_FALSE(m_Set.AddNpcToMap(5000, 0, 0, 0, 0));
    m_Set.DestroyModelNpc(SGetLiveNpc(b));
    // Indexes outside the pool are ignored; there is no result to check, so returning normally is
    // the test.
    m_Set.Destroy(-1);
    m_Set.Destroy(100000);
}

TEST_F(NpcSetTest, TickParityRemovalAndActive)
{
    const int32_t one = Spawn(1);
    const int32_t two = Spawn(2);
    const int32_t three = Spawn(3);
    ASSERT_GE(three, 0);
    // Drops what the spawns logged, so the searches below see only the ticks.
    TakeLog();

    m_Set.TimeTrigger40FPSInvoker();  // tick 1: odd ids
    EXPECT_EQ(1u, SGetLiveNpc(one)->GetTickCount());
    EXPECT_EQ(0u, SGetLiveNpc(two)->GetTickCount());
    EXPECT_EQ(std::string::npos, TakeLog().find("Active"));

    // The mark alone destroys nothing: removal happens on the character's own tick. Id 1 was
    // marked after tick 1, so it outlives tick 2 and goes on tick 3.
    SGetLiveNpc(one)->SetPendingRemoval();
    m_Set.TimeTrigger40FPSInvoker();  // tick 2: even ids; the odd one waits
    EXPECT_NE(nullptr, SGetLiveNpc(one));
    EXPECT_EQ(1u, SGetLiveNpc(two)->GetTickCount());
    EXPECT_NE(std::string::npos, TakeLog().find("Active"));

    m_Set.TimeTrigger40FPSInvoker();  // tick 3: removed, and the walk goes on to id 3
    EXPECT_EQ(nullptr, SGetLiveNpc(one));
    EXPECT_EQ(nullptr, m_Set.FindNpcByID(1));
    // Id 3 ran on ticks 1 and 3, hence 2. A walk that lost its place when id 1 was removed would
    // leave this at 1.
    EXPECT_EQ(2u, SGetLiveNpc(three)->GetTickCount());
    EXPECT_NE(std::string::npos, TakeLog().find("Destroy"));
}

TEST_F(NpcSetTest, EmptyTickCountsAndCallsActiveOnEvenTicks)
{
    TakeLog();
    m_Set.TimeTrigger40FPSInvoker();
    EXPECT_EQ("", TakeLog());
    m_Set.TimeTrigger40FPSInvoker();
    EXPECT_EQ("Active", TakeLog());
    // The counter advances even with no characters, which keeps the parity running.
    EXPECT_EQ(2u, m_Set.GetTickCounter());
}

TEST_F(NpcSetTest, RoundRobinVisitsEachOfThreeOncePerTick)
{
    // By parity, ids 11 and 13 would share odd ticks and 12 would have even ones. Three "Common"
    // entries on every tick show that this job does not follow the parity rule.
    Spawn(11);
    Spawn(12);
    Spawn(13);
    TakeLog();
    for (int tick = 0; tick < 3; ++tick) {
        m_Set.TimeTrigger40FPSInvoker();
        std::string log = TakeLog();
        int commons = 0;
        for (size_t p = log.find("Common"); p != std::string::npos; p = log.find("Common", p + 1))
            ++commons;
        EXPECT_EQ(3, commons) << "tick " << tick << ": " << log;
    }
    // An editor host skips the round-robin job altogether.
    m_Set.SetEditorHost(true);
    m_Set.TimeTrigger40FPSInvoker();
    EXPECT_EQ(std::string::npos, TakeLog().find("Common"));
}

TEST_F(NpcSetTest, ModelSlotsAndDestroyAll)
{
    SNpc* model = m_Set.CreateModelNpcAt(0, 3);
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(model, m_Set.GetModelNpc(0));
    EXPECT_EQ(nullptr, m_Set.GetModelNpc(11));
    m_Set.TimeTrigger40FPSInvoker();
    m_Set.TimeTrigger40FPSInvoker();
    // The model's id comes from the client counter, so its parity is not fixed here; exactly one
    // of two consecutive ticks is its own.
    EXPECT_EQ(1u, model->GetTickCount());

    // Uninit of the local player's character takes the UI model of slot 0 with it.
    const int32_t mine = m_Set.Create(1, 1, 0, true, 50, 0);
    SGetLiveNpc(mine)->SetPlayerIndex(0);
    ASSERT_TRUE(m_Set.AddNpcToMap(mine, 0, 0, 0, 0));
    Spawn(51);
    m_Set.DestroyAllExceptClient();
    // The count leaves out the UI model, which is still in slot 0; only the local player's
    // character remains of those on the map.
    EXPECT_EQ(1, m_Set.GetCount());
    TakeLog();
    m_Set.Destroy(mine);
    EXPECT_EQ(nullptr, m_Set.GetModelNpc(0));
    EXPECT_NE(std::string::npos, TakeLog().find("DestroyModel"));

    const int32_t g = Spawn(52);
    SGetLiveNpc(g)->SetSpawnGroupName("pack");
    // This one has no group name and must survive RmvGroup, giving the final count of 1.
    Spawn(53);
    m_Set.RmvGroup("pack");
    EXPECT_EQ(nullptr, SGetLiveNpc(g));
    EXPECT_EQ(1, m_Set.GetCount());
}

TEST_F(NpcSetTest, ModelSlotRedressKeepsItsCharacter)
{
    const int used = SGetNpcPool()->GetUsedCount();
    SNpc* model = m_Set.CreateModelNpcAt(2, 3);
    ASSERT_NE(nullptr, model);
    const int32_t id = model->GetId();
    const int32_t index = model->GetIndex();
    EXPECT_NE(0, id);
    EXPECT_FALSE(model->GetRepresent().IsShown()) << "a UI model is not shown in the world";
    EXPECT_EQ(NPCDO_STAND, model->GetDoing());
    // A model takes one entry from the same pool as the world's characters.
    EXPECT_EQ(used + 1, SGetNpcPool()->GetUsedCount());

    // Re-dressing the slot keeps the character, its index and its id.
    SNpc* again = m_Set.CreateModelNpcAt(2, 4);
    EXPECT_EQ(model, again);
    EXPECT_EQ(model, m_Set.GetModelNpc(2));
    EXPECT_EQ(id, model->GetId());
    EXPECT_EQ(index, model->GetIndex());
    EXPECT_EQ(4, model->GetTemplateId());
    EXPECT_STREQ("Rock", model->GetName());
    EXPECT_FALSE(model->GetRepresent().IsShown());
    EXPECT_EQ(NPCDO_STAND, model->GetDoing());
    // Still one above the baseline: re-dressing neither takes a second entry nor drops the first.
    EXPECT_EQ(used + 1, SGetNpcPool()->GetUsedCount());

    // An unknown template leaves the slot empty and gives the character back to the pool.
    EXPECT_EQ(nullptr, m_Set.CreateModelNpcAt(2, 99));
    EXPECT_EQ(nullptr, m_Set.GetModelNpc(2));
    EXPECT_EQ(used, SGetNpcPool()->GetUsedCount());
    EXPECT_EQ(nullptr, m_Set.CreateModelNpcAt(2, 0));
    EXPECT_EQ(used, SGetNpcPool()->GetUsedCount());
    // Template 3 worked for slot 2, so it is the slot number 11 that is refused.
    EXPECT_EQ(nullptr, m_Set.CreateModelNpcAt(11, 3));
}

TEST_F(NpcSetTest, PoolPagesLazily)
{
    SMtFLArray<SNpc>* pool = SGetNpcPool();
    // Set-up took the reserved slot and the two scratch characters: a few pages, not all.
    EXPECT_LT(pool->GetPagesHandedOut(), pool->GetMaxPages());
    std::ostringstream out;
    const uint32_t bytes = m_Set.GetMemUsed(out);
    // GetMemUsed both writes a report, which must begin with this label, and returns the byte
    // total.
    EXPECT_EQ(0u, out.str().find("SNpcSet:"));
    EXPECT_GT(bytes, 0u);
    // These sizes are only recorded in the test report; no limit is checked.
    RecordProperty("EmptyPoolBytes", static_cast<int>(pool->GetMemUsed()));
    RecordProperty("NpcBytes", static_cast<int>(sizeof(SNpc)));
}

}  // namespace
