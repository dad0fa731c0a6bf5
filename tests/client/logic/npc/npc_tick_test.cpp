// The character's step cadence, head display, UI show kind, task marks and the module's
// relations and boss display.
#include <lua.hpp>

#include "client/logic/npc/npc_player_link.h"
#include "system/time.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

using npctest::TemplateRow;

// Templates beyond the defaults: 6 a dialogue character, 7 a monster that wants head info,
// 8 a boss that wants head info, 9 a monster that keeps its spawn height.
constexpr int32_t kTickTalker = 6;
constexpr int32_t kTickHeaded = 7;
constexpr int32_t kTickBoss = 8;

// Counts the reports of changed combat values. The cadence test compares the count before and
// after a step to learn whether that step reported.
class TickPlayerLink : public znvtest::NpcPlayerLinkBase {
public:
    void OnCombatValChanged(int32_t) override { ++m_Reports; }
    int32_t m_Reports = 0;
};

class NpcTickTest : public npctest::NpcFixture {
protected:
    std::vector<TemplateRow> Templates() override
    {
        // Template ids are row indexes plus one, so rows[6] is template 7. The defaults fill five
        // rows, and resize adds four whose cells are all "0".
        std::vector<TemplateRow> rows = npctest::DefaultTemplates();
        rows.resize(9);
        rows[8].Set(NPCTA_NAME, "Fixed").Set(NPCTA_TYPE, NPC_TYPE_NORMAL).Set(NPCTA_SPECIAL_FLAG, 2);
        rows[5].Set(NPCTA_NAME, "Talker").Set(NPCTA_TYPE, NPC_TYPE_DIALOGER);
        rows[6].Set(NPCTA_NAME, "Headed").Set(NPCTA_TYPE, NPC_TYPE_NORMAL);
        rows[6].Set(NPCTA_FORCE_USE_FIGUREFLAG, 1).Set(NPCTA_FIGURE_FLAG, 1);
        rows[7].Set(NPCTA_NAME, "Boss").Set(NPCTA_TYPE, NPC_TYPE_DIALOGER).Set(NPCTA_FUNCTION, 0x100);
        rows[7].Set(NPCTA_FORCE_USE_FIGUREFLAG, 1).Set(NPCTA_FIGURE_FLAG, 1);
        return rows;
    }
    // The base must run first: it creates the script environment and the G_NpcSet and
    // OnRepresentEvent tables that the script below extends. The clock is pinned at 100000 so that
    // tests can step over a time limit by exactly 1 ms.
    void SetUp() override
    {
        NpcFixture::SetUp();
        znvtest::TestLinks().pNpcPlayer = &m_Link;
        SSetTestMilliSecondes(100000);
        // NeedShowName answers with the global NEED, which SetNeed writes. The helper rec is
        // defined again because the one in the base's script is local to that chunk.
        ASSERT_TRUE(m_Env->DoString(
            "local function rec(name) return function(...) LOG[#LOG + 1] = name end end\n"
            "G_NpcSet.NeedShowName = function(npc) LOG[#LOG + 1] = 'Need' return NEED end\n"
            "OnRepresentEvent.ShowHeadInfo = rec('Show')\n"
            "OnRepresentEvent.HideHeadInfo = rec('Hide')\n"
            "OnRepresentEvent.HideNameInfo = rec('HideName')\n"
            "OnRepresentEvent.UpdateBloodInfo = function(npc, unit) LOG[#LOG + 1] = 'Blood' .. unit end\n"
            "OnRepresentEvent.HeadUnSensitive = rec('NoBlood')\n"
            "OnRepresentEvent.SwitchBoss = function(npc) LOG[#LOG + 1] = npc and 'Boss' or 'NoBoss' end\n"
            "OnMapEvent = { NpcInfoUpdate = function(npc, kind) LOG[#LOG + 1] = 'Kind' .. kind end }\n"
            "OnTaskEvent = { UpdateNpcTaskState = function(npc, s) LOG[#LOG + 1] = 'Task' .. s end }\n"));
    }
    void TearDown() override
    {
        // The test clock and the link are global while m_Link belongs to the fixture, so the
        // pointer has to be cleared before the fixture goes away.
        SClearTestMilliSecondes();
        znvtest::TestLinks().pNpcPlayer = nullptr;
        NpcFixture::TearDown();
    }
    // Places the character at 100, 200 on map 0. Tests pick the server id on purpose, since it
    // decides on which ticks a character does its periodic work.
    SNpc* Make(int32_t templateId, uint32_t serverId)
    {
        const int32_t index =
            m_Set.CreateOnMap(templateId, 5, 0, 100, 200, 0, false, serverId, false, nullptr, 0, 0, 0, 1);
        return SGetLiveNpc(index);
    }
    // Sets the script's answer: 1 is yes, 0 is no, and -1 leaves the decision to the character's
    // own rule. A failing ASSERT here leaves this helper, not the test that called it.
    void SetNeed(int value)
    {
        ASSERT_TRUE(m_Env->DoString(("NEED = " + std::to_string(value)).c_str()));
    }

    TickPlayerLink m_Link;
};

// With id 7, head steps fall where tick % 6 equals 7 % 6 = 1, and slow steps where tick % 20
// equals 7. Other ids shift these ticks, which spreads the work of many characters.
TEST_F(NpcTickTest, HeadAndTwentiethStepsAreStaggeredById)
{
    SNpc* npc = Make(kTickHeaded, 7);
    ASSERT_NE(npc, nullptr);
    SetNeed(-1);
    TakeLog();
    std::vector<uint32_t> headTicks;
    std::vector<uint32_t> slowTicks;
    for (int step = 0; step < 50; ++step) {
        // A new value in every step makes sure there is a change to report. It is set before the
        // count is read, so a report from the setter itself would not be taken for one from the
        // step.
        npc->SetCompoundAttr(NPC_CA_BREAK, COMPOUND_BASE, step + 1);
        const int32_t before = m_Link.m_Reports;
        npc->TimeTrigger20FPS();
        // TakeLog also clears the record, so a "Need" found here belongs to this step.
        if (TakeLog().find("Need") != std::string::npos)
            headTicks.push_back(npc->GetTickCount());
        if (m_Link.m_Reports != before)
            slowTicks.push_back(npc->GetTickCount());
    }
    EXPECT_EQ(headTicks, (std::vector<uint32_t>{1, 7, 13, 19, 25, 31, 37, 43, 49}));
    EXPECT_EQ(slowTicks, (std::vector<uint32_t>{7, 27, 47}));
}

TEST_F(NpcTickTest, HeadInfoShowsOnceAndHidesWhenMovieControlled)
{
    SNpc* npc = Make(kTickHeaded, 12);
    ASSERT_NE(npc, nullptr);
    SetNeed(0);
    TakeLog();
    npc->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need Show NoBlood") << "a new head info starts without a life bar";
    EXPECT_TRUE(npc->CurNeedShowName());
    // The script is asked again, but the head info already stands and is not shown a second time.
    npc->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need");
    // Movie control is decided ahead of the script: the log has "Hide" without a "Need" before it.
    npc->SetMovieControlled(true);
    npc->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Hide");
    EXPECT_FALSE(npc->CurNeedShowName());
}

TEST_F(NpcTickTest, LifeBarOnlyInsideACombatUnitAndForAtMost4000Ms)
{
    SNpc* wolf = Make(kTickHeaded, 12);
    SNpc* boss = Make(kTickBoss, 13);
    ASSERT_TRUE(wolf && boss);
    SetNeed(0);
    // The first update logs the appearance of the head info. Getting it done here keeps it out of
    // the life bar logs below.
    for (SNpc* npc : {wolf, boss})
        npc->UpdateHeadInfo();
    wolf->SetLife(5);
    TakeLog();
    wolf->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need") << "no life bar outside a combat unit";

    // The unit number given here is what the script receives, hence "Blood3".
    wolf->SetInCombatUnit(true, 3);
    wolf->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need Blood3");
    wolf->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need") << "shown and unchanged";
    // The bar came up at 100000, so at 104001 it has passed its 4000 ms and goes. The next change
    // of life brings it back.
    SSetTestMilliSecondes(100000 + 4001);
    wolf->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need NoBlood");
    wolf->SetLife(4);
    wolf->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need Blood3");

    // A boss of type 2 shows its bar; the boss display switches to it.
    boss->SetInCombatUnit(true);
    boss->SetLife(1);
    // SetInCombatUnit was called without a unit number, and the script gets -1 for it.
    boss->UpdateHeadInfo();
    EXPECT_EQ(TakeLog(), "Need Blood-1");
    EXPECT_EQ(m_Set.GetBossId(), boss->GetId());
}

// A script the step sets off destroys the stepping character (as a script API or a death handler
// would): it answers whether the character is still live afterwards.
int DestroyFromScript(lua_State* L)
{
    // The set travels as a light userdata upvalue of the closure, since a Lua C function has no
    // other place for it here. Lua does not own it, so the set must outlive the script's use of
    // the function.
    auto* set = static_cast<SNpcSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto index = static_cast<int32_t>(lua_tointeger(L, 1));
    set->Destroy(index);
    lua_pushboolean(L, SGetLiveNpc(index) != nullptr);
    // Tells Lua that one value on the stack is the result.
    return 1;
}

TEST_F(NpcTickTest, DestroyedInsideItsOwnStepGoesOnceTheStepReturns)
{
    SNpc* npc = Make(kTickHeaded, 7);  // odd id: stepped on tick 1, head info on its first step
    // The second character also has an odd id, so it is due in the same walk as the first and
    // shows whether the walk survives the removal.
    SNpc* next = Make(3, 9);
    ASSERT_TRUE(npc && next);
    const int32_t index = npc->GetIndex();
    SetNeed(0);
    lua_State* L = m_Env->GetLuaState();
    // lua_pushcclosure takes the pointer off the stack and lua_setglobal takes the closure, so the
    // stack ends as it began.
    lua_pushlightuserdata(L, &m_Set);
    lua_pushcclosure(L, DestroyFromScript, 1);
    lua_setglobal(L, "DestroyNpc");
    // The script asks for the destruction twice, from inside the step. The second call checks that
    // a repeated request is harmless and logs whether the character still lives.
    ASSERT_TRUE(m_Env->DoString(("OnRepresentEvent.ShowHeadInfo = function(npc)\n"
                                 "  DestroyNpc(" + std::to_string(index) + ")\n"
                                 "  LOG[#LOG + 1] = DestroyNpc(" + std::to_string(index) + ") and 'Kept' or 'Gone'\n"
                                 "end\n").c_str()));
    TakeLog();
    m_Set.TimeTrigger40FPSInvoker();
    const std::string log = TakeLog();
    EXPECT_EQ(log.find("Gone"), std::string::npos) << log;
    const size_t kept = log.find("Kept");
    const size_t destroyed = log.find("Destroy");
    // Both searches must succeed before the order is compared: npos is the largest size_t, so a
    // missing "Destroy" would let the comparison pass.
    ASSERT_NE(kept, std::string::npos) << log;
    ASSERT_NE(destroyed, std::string::npos) << log;
    EXPECT_LT(kept, destroyed) << "destroyed after its step, not under it: " << log;
    // The search goes by substring and would also match "DestroyModel", so neither event may
    // follow the first match.
    EXPECT_EQ(log.find("Destroy", destroyed + 1), std::string::npos) << "destroyed once: " << log;
    EXPECT_EQ(SGetLiveNpc(index), nullptr);
    EXPECT_EQ(m_Set.FindNpcByID(7), nullptr);
    EXPECT_EQ(next->GetTickCount(), 1u) << "the walk goes on past the destroyed entry";
}

// The answers 1 and 0 are final; with -1 the character's own rule decides, and this monster gets
// no name from it.
TEST_F(NpcTickTest, NeedShowNameFallsBackOnMinusOne)
{
    SNpc* npc = Make(kTickHeaded, 12);
    ASSERT_NE(npc, nullptr);
    SetNeed(1);
    EXPECT_TRUE(npc->NeedShowName());
    SetNeed(0);
    EXPECT_FALSE(npc->NeedShowName());
    SetNeed(-1);
    EXPECT_FALSE(npc->NeedShowName()) << "a monster that no task names";
}

TEST_F(NpcTickTest, UIShowKindAndItsReport)
{
    SNpc* npc = Make(3, 12);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetUIShowType(), 0) << "no local player";
    struct Case {
        int32_t side;
        int32_t kind;
    };
    // The expected kinds fit 15 + (side - 1) % 5: side 5 gives 19, side 6 starts over at 15 and
    // side 7 gives 16.
    for (const Case& c : {Case{1, 15}, Case{5, 19}, Case{6, 15}, Case{7, 16}}) {
        npc->SetCombatSide(c.side);
        EXPECT_EQ(npc->GetUIShowType(), c.kind) << c.side;
    }
    TakeLog();
    // The loop leaves side 7, so the first update reports kind 16 ahead of the common event and
    // raises change flag 0x2. The second finds the kind unchanged.
    npc->NpcCommonUpdate();
    EXPECT_EQ(TakeLog(), "Kind16 Common");
    EXPECT_NE(npc->GetChangeFlags() & 0x2, 0u);
    npc->NpcCommonUpdate();
    EXPECT_EQ(TakeLog(), "Common") << "an unchanged kind is not reported again";
}

// The order of the checks shows where two rules meet: a dialogue character is neutral to others
// but still SELF to itself.
TEST_F(NpcTickTest, RelationsInOrder)
{
    SNpc* a = Make(3, 20);
    SNpc* b = Make(3, 21);
    SNpc* talker = Make(kTickTalker, 22);
    ASSERT_TRUE(a && b && talker);
    EXPECT_EQ(m_Set.GetRelation(a->GetIndex(), a->GetIndex()), NPC_RELATION_SELF);
    EXPECT_EQ(m_Set.GetRelation(a->GetIndex(), talker->GetIndex()), NPC_RELATION_NEUTRAL);
    EXPECT_EQ(m_Set.GetRelation(talker->GetIndex(), talker->GetIndex()), NPC_RELATION_SELF);
    EXPECT_EQ(m_Set.GetRelation(a->GetIndex(), -1), NPC_RELATION_NONE);
    EXPECT_EQ(m_Set.GetRelation(a->GetIndex(), b->GetIndex()), NPC_RELATION_ENEMY);
    // A side of its own does not make a friend; both must have the same one. Sides that are both 0
    // do not count as equal, as the pair above was hostile.
    a->SetCombatSide(2);
    EXPECT_EQ(m_Set.GetRelation(a->GetIndex(), b->GetIndex()), NPC_RELATION_ENEMY);
    b->SetCombatSide(2);
    EXPECT_EQ(m_Set.GetRelation(a->GetIndex(), b->GetIndex()), NPC_RELATION_FRIEND);
    // Going back to side 0 restores the pair that was ENEMY before, so the NONE below can be put
    // down to the pending removal.
    a->SetCombatSide(0);
    b->SetCombatSide(0);
    b->SetPendingRemoval();
    EXPECT_EQ(m_Set.GetRelation(a->GetIndex(), b->GetIndex()), NPC_RELATION_NONE);
}

TEST_F(NpcTickTest, BossDisplaySwitchesOnlyOnChange)
{
    SNpc* boss = Make(kTickBoss, 30);
    SNpc* other = Make(3, 31);
    ASSERT_TRUE(boss && other);
    TakeLog();
    // Of these four calls one reaches the script: clearing an empty display, setting the same boss
    // again and clearing a character that is not shown change nothing.
    m_Set.SetBossTarget(nullptr);
    m_Set.SetBossTarget(boss);
    m_Set.SetBossTarget(boss);
    m_Set.ClearBossTarget(other);
    EXPECT_EQ(TakeLog(), "Boss");
    m_Set.ClearBossTarget(boss);
    EXPECT_EQ(TakeLog(), "NoBoss");
    EXPECT_EQ(m_Set.GetBossId(), 0);
}

TEST_F(NpcTickTest, TaskStateRaisesTheMappedState)
{
    SNpc* npc = Make(3, 40);
    ASSERT_NE(npc, nullptr);
    TakeLog();
    struct Case {
        uint32_t flags;
        const char* log;
    };
    // The highest of the three low bits decides: 3 has bits 0 and 1 and gives state 2, 5 has bits
    // 0 and 2 and gives 3, and 8 has none of them and gives 0. The cases depend on their order,
    // since the repeated 1 must stay silent.
    for (const Case& c : {Case{1, "Task1"}, Case{1, ""}, Case{3, "Task2"}, Case{5, "Task3"}, Case{8, "Task0"}}) {
        npc->SetTaskState(c.flags);
        EXPECT_EQ(TakeLog(), c.log) << c.flags;
        EXPECT_EQ(npc->GetTaskState(), c.flags);
    }
}

// Covers the refusals: template 99 does not exist, and template 3 has "0" in the position cell.
// The fake map link answers -1 for the client map, which stops the creation.
TEST_F(NpcTickTest, AutoPathPositionParsesFourNumbers)
{
    SNpcAutoPathPos where;
    EXPECT_FALSE(m_Set.GetNpcAutoPathPos(99, where));
    EXPECT_FALSE(m_Set.GetNpcAutoPathPos(3, where)) << "\"0\" is not a map position";
    EXPECT_EQ(m_Set.ClientCreateNpc(3, 1, 0, 0, 0), nullptr) << "no client map";
}

TEST_F(NpcTickTest, SpawnPositionDropsOntoTheGround)
{
    SLogicVectorBase out{};
    EXPECT_FALSE(m_Set.SnapSpawnPos(99, 0, SLogicVectorBase{1, 2, 3}, out));
    EXPECT_EQ(out.z, 3) << "out starts as a copy";
    EXPECT_FALSE(m_Set.SnapSpawnPos(3, 0, SLogicVectorBase{1, 2, 300}, out)) << "no ground";
    // From here there is a flat floor at 40, below the start height of 300, so template 3 drops to
    // it. Template 9 has special flag 2 and stays at 300 over the same floor.
    m_Maps.m_HasFloor = true;
    m_Maps.m_Floor = 40;
    EXPECT_TRUE(m_Set.SnapSpawnPos(3, 0, SLogicVectorBase{1, 2, 300}, out));
    EXPECT_EQ(out.z, 40);
    EXPECT_TRUE(m_Set.SnapSpawnPos(9, 0, SLogicVectorBase{1, 2, 300}, out));
    EXPECT_EQ(out.z, 300) << "the template keeps its height";
}

TEST_F(NpcTickTest, HidingAllCharactersVotesReasonOne)
{
    SNpc* a = Make(3, 50);
    SNpc* b = Make(3, 51);
    ASSERT_TRUE(a && b);
    // The argument works against the method's name: 0 hides the characters and 1 shows them again.
    m_Set.SetAllNpcHidden(0);
    EXPECT_FALSE(a->GetRepresent().IsShown());
    EXPECT_FALSE(b->GetRepresent().IsShown());
    // Making this one visible by itself does not lift the general hiding.
    a->GetRepresent().SetVisible(0, 1, 0);
    EXPECT_FALSE(a->GetRepresent().IsShown());
    m_Set.SetAllNpcHidden(1);
    EXPECT_TRUE(a->GetRepresent().IsShown());
    EXPECT_EQ(SNpcSet::RequireRPID(), -1) << "no facade";
}

}  // namespace

namespace {

// The drop releaser is a plain function pointer and cannot capture the fixture, so the record
// lives at namespace scope. It outlasts a test and has to be cleared before use.
std::vector<std::pair<uint32_t, SLogicVectorBase>> g_TickDrops;

void TickRecordDrop(uint32_t id, const SLogicVectorBase& start) { g_TickDrops.push_back({id, start}); }

TEST_F(NpcTickTest, ClientMadeAndSummonedCharacters)
{
    // With a valid client map, the creation that is refused while the map is -1 succeeds.
    m_Maps.m_ClientMap = 1;
    SNpc* made = m_Set.ClientCreateNpc(3, 2, 10, 20, 30);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetMapIndex(), 1);
    EXPECT_EQ(made->GetSpawnPos().z, 30);

    SNpc* owner = Make(3, 50);
    ASSERT_NE(owner, nullptr);
    // A positive result is the pool index of the new character. Failures have two values, 0 when
    // the creation fails and -1 when the summoner is on no map, so callers have to test for
    // greater than zero.
    const int32_t pet = owner->Summon(3, 1, SLogicVectorBase{110, 210, 0}, 0, 0, 1);
    ASSERT_GT(pet, 0);
    EXPECT_EQ(SGetLiveNpc(pet)->GetType(), NPC_TYPE_CREATURE);
    EXPECT_EQ(SGetLiveNpc(pet)->GetOwner(), owner);
    const int32_t talker = owner->Summon(kTickTalker, 1, SLogicVectorBase{110, 210, 0}, 0, 0, 0);
    ASSERT_GT(talker, 0);
    EXPECT_EQ(SGetLiveNpc(talker)->GetType(), NPC_TYPE_DIALOGER) << "dialogue characters stay what they are";
    EXPECT_EQ(SGetLiveNpc(talker)->GetOwner(), nullptr);
    EXPECT_EQ(owner->Summon(99, 1, SLogicVectorBase{110, 210, 0}, 0, 0, 1), 0) << "creation failed";

    // Create, unlike CreateOnMap, puts the character on no map, which is the state the next call
    // needs.
    SNpc* loose = SGetLiveNpc(m_Set.Create(3, 1, 0, false, 0, 0));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Summon(3, 1, SLogicVectorBase{1, 1, 1}, 0, 0, 1), -1) << "no map";
    EXPECT_EQ(m_Set.SummonFollowCreature(1, nullptr), nullptr);
    EXPECT_EQ(m_Set.SummonFollowCreature(1, owner), nullptr) << "no creature table";
}

TEST_F(NpcTickTest, HeldDropsFlyOnceFromTheCharacter)
{
    SNpc* npc = Make(3, 53);
    ASSERT_NE(npc, nullptr);
    g_TickDrops.clear();
    znvtest::TestLinks().pfnNpcDropReleaser = &TickRecordDrop;
    npc->QueueDrop(5);
    npc->QueueDrop(6);
    npc->ReleaseDrops();
    npc->ReleaseDrops();
    // Taken out before the first assertion about the drops, so that a failing ASSERT cannot leave
    // the recorder installed for later tests.
    znvtest::TestLinks().pfnNpcDropReleaser = nullptr;
    ASSERT_EQ(g_TickDrops.size(), 2u) << "the queue empties";
    EXPECT_EQ(g_TickDrops[1].first, 6u);
    // Drops start at the character's place, 100 from Make, and at half its height. They keep the
    // order in which they were queued.
    EXPECT_EQ(g_TickDrops[0].second.x, 100);
    EXPECT_EQ(g_TickDrops[0].second.z, npc->GetH() / 2);
    EXPECT_TRUE(npc->GetPendingDrops().empty());
}

// UpdatePos moves the local marker to the new position, while x of the server marker still reads
// -1.
TEST_F(NpcTickTest, MarkersFollowTheLogicAndTheServer)
{
    SNpc* npc = Make(3, 54);
    ASSERT_NE(npc, nullptr);
    npc->UpdatePos(SLogicVectorBase{7, 8, 9}, 1, 0, 0);
    EXPECT_EQ(npc->GetLocalMarker().m_Pos.y, 8);
    EXPECT_EQ(npc->GetServerMarker().m_Pos.x, -1);
}

}  // namespace
