// Character queries the scripts read: the hurt state, the spawn facing and the player kinds.
#include <gtest/gtest.h>

#include "client/logic/npc/npc.h"
#include "client/logic/player/skill_mgr.h"
#include "tests/client/logic/npc/npc_test_util.h"

namespace {

// Each test changes the setters of a live character or the fields of the fake map module m_Maps
// and then reads the query again. The map fields are read at query time, so one character can be
// checked against several map states. Rows count from 0 and template ids from 1, so rows[2] is
// template 3 and rows[3] is template 4.
class NpcNativesTest : public npctest::NpcFixture {
protected:
    // The wolf (template 3) is hurt at 30 percent of its life or less.
    std::vector<npctest::TemplateRow> Templates() override
    {
        // The edits go into a copy of the default rows, so other fixtures still see the defaults.
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        rows[2].Set(NPCTA_HURTSTATE_BLOODPERC, 30);
        rows[3].Set(NPCTA_HURTSTATE_BLOODPERC, -1);
        // Neighbouring columns hold one size per instance level. The column is the level plus 1,
        // so level -1 reads 7, level 0 reads 20 and level 1 reads 30.
        rows[2].Set(NPCTA_HEALTHBAR_SIZE + 0, 7).Set(NPCTA_HEALTHBAR_SIZE + 1, 20).Set(NPCTA_HEALTHBAR_SIZE + 2, 30);
        // Bit 22 turns automatic visibility off: template 3 answers false to IsNpcAutoLsVisible,
        // and template 4, without the bit, answers true.
        rows[2].Set(NPCTA_CATE + 1, 12).Set(NPCTA_DLGID, 55).Set(NPCTA_SPECIAL_FLAG, 1 << 22);
        // A negative dialogue id is stored to show that GetNpcDlgId turns it into 0 instead of
        // passing it on.
        rows[3].Set(NPCTA_DLGID, -4);
        return rows;
    }
};

TEST_F(NpcNativesTest, HurtStateFollowsTheTemplatesLifeLine)
{
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_NE(wolf, nullptr);
    // 40 lies above the line of 30 and 30 lies on it, so a strict comparison in place of an
    // inclusive one would break the third case.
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
    // The stored spawn point counts from 0 and the table rows from 1, so 2 leads to row 3. The
    // facing needs both the point and the map's table, which is why they are supplied one at a
    // time.
    wolf->SetActAccPercent(NPC_NUM_SPAWNPOINT, 2);
    EXPECT_EQ(0, wolf->GetSpawnDir()) << "the map has no spawn table";
    m_Maps.m_SpawnTable = true;
    EXPECT_EQ(300, wolf->GetSpawnDir()) << "row 3 of the fake table faces 300";
    EXPECT_EQ(0, wolf->GetPopupP()) << "no figure table";
    // The effect name is an empty string, not null; EXPECT_STREQ would fail on a null pointer
    // here.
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
    // These checks take a bare template id and need no character. 289 and 471 each belong to one
    // of the two groups but not to the other.
    EXPECT_TRUE(SIsPlayerLikeTemplate(289) && SIsPlayerLikeTemplate(6) && !SIsPlayerLikeTemplate(471));
    EXPECT_TRUE(SIsPartnerTemplate(471) && SIsPartnerTemplate(473) && !SIsPartnerTemplate(289));
    EXPECT_TRUE(hero->IsPlayerFlagSet()) << "a player character without a live player is flagged";
    EXPECT_FALSE(wolf->IsPlayerFlagSet());
}

TEST_F(NpcNativesTest, LifeBarSizeFollowsTheMapsInstanceLevel)
{
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_NE(wolf, nullptr);
    // Level 2 would need a fourth column. It gives 0 instead of reading whatever column follows
    // the three sizes.
    struct Case { int32_t level; int32_t size; } cases[] = {{-1, 7}, {0, 20}, {1, 30}, {2, 0}};
    for (const Case& c : cases) {
        m_Maps.m_InstanceLevel = c.level;
        EXPECT_EQ(c.size, wolf->GetHealthBarSize()) << c.level;
    }
    m_Set.UnregisterNpc(wolf->GetIndex());
    EXPECT_EQ(0, wolf->GetHealthBarSize()) << "off a map";
}

TEST_F(NpcNativesTest, MapKindsGroundAndColour)
{
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_NE(wolf, nullptr);
    // The two queries are not opposites: type 3 is neither of type 2 nor common.
    struct Case { int32_t type; bool type2; bool common; } cases[] = {
        {0, false, true}, {1, false, true}, {2, true, false}, {3, false, false}, {4, false, true}, {5, false, true}};
    for (const Case& c : cases) {
        m_Maps.m_MapType = c.type;
        EXPECT_EQ(c.type2, wolf->IsOnMapOfType2()) << c.type;
        EXPECT_EQ(c.common, wolf->IsOnCommonMap()) << c.type;
    }

    // The flags are cleared first so that bit 0x2 below can only come from the colour change.
    wolf->ClearChangeFlags();
    wolf->SetCreatureNpcColor(5);
    EXPECT_EQ(5, wolf->GetCreatureNpcColor());
    // The colour has no storage of its own to keep in step: it shows up in slot 0 of the value
    // buffer, so a write to that slot and the colour affect each other.
    EXPECT_EQ(5, wolf->GetValueBuffVal(0));
    EXPECT_NE(0u, wolf->GetChangeFlags() & 0x2);
    // The calls are counted, not switched: two requests and one release leave 1, so each request
    // needs its own release.
    wolf->ForceNoDmgDead(true);
    wolf->ForceNoDmgDead(true);
    wolf->ForceNoDmgDead(false);
    EXPECT_EQ(1, wolf->GetNoDeathCounter());

    // The position must be set before it is recorded, because GetSpawnGroundPos tests the ground
    // at the recorded place.
    wolf->SetPos(SLogicVectorBase{100, 100, 500});
    wolf->RecordSpawnPos();
    m_Maps.m_Ground = 0;
    m_Maps.m_HasFloor = true;
    m_Maps.m_Floor = 200;
    SLogicVectorBase out{};
    // The distance is the height above the floor, 500 - 200 = 300, and the out vector receives the
    // floor's height.
    EXPECT_EQ(300, wolf->GetGroundDistance(out, 0));
    EXPECT_EQ(200, out.z);
    EXPECT_EQ(1, wolf->GetSpawnGroundPos(out));
    EXPECT_EQ(200, out.z);
    // A floor at 600 would give 500 - 600 = -100, which is reported as 0.
    m_Maps.m_Floor = 600;
    EXPECT_EQ(0, wolf->GetGroundDistance(out, 200)) << "the ground lies above the character";
    m_Maps.m_HasFloor = false;
    EXPECT_EQ(0, wolf->GetSpawnGroundPos(out)) << "the ground test failed";
}

TEST_F(NpcNativesTest, ModuleTemplateQueriesAndServerTexts)
{
    // Template 99 does not exist; the queries answer with an empty name, 0 or false, so callers
    // need no check beforehand.
    struct Case { int32_t t; const char* name; int32_t dlg; bool autoLs; bool cate12; } cases[] = {
        {3, "Wolf", 55, false, true}, {4, "Rock", 0, true, false}, {99, "", 0, false, false}};
    for (const Case& c : cases) {
        EXPECT_STREQ(c.name, SNpcSet::GetNpcName(c.t)) << c.t;
        EXPECT_EQ(c.dlg, SNpcSet::GetNpcDlgId(c.t)) << c.t;
        EXPECT_EQ(c.autoLs, SNpcSet::IsNpcAutoLsVisible(c.t)) << c.t;
        EXPECT_EQ(c.cate12, SNpcSet::IsNpcCate(c.t, 12)) << c.t;
    }
    EXPECT_EQ(-1, m_Set.GetClientModelID()) << "model slot 0 is empty";
    EXPECT_NE(m_Set.GetModParam(), m_Set.GetCompParam());

    SNpc* wolf = SGetLiveNpc(Spawn(700));
    ASSERT_NE(wolf, nullptr);
    m_Set.ProcessNpcName(700, "Grey");
    m_Set.ProcessNpcDesc(700, "old");
    m_Set.ProcessNpcSynvValBuff(700, 3, 9);
    // No character has id 701, so this text is dropped; the name check below shows that it did not
    // land on the wolf.
    m_Set.ProcessNpcName(701, "Nobody");
    EXPECT_STREQ("Grey", wolf->GetName());
    EXPECT_STREQ("old", wolf->GetDesc());
    EXPECT_EQ(9, wolf->GetValueBuffVal(3));

    m_Set.BeginLocalPlayerNpcIter();
    EXPECT_EQ(nullptr, m_Set.NextLocalPlayerNpcIter()) << "no player characters";
    // Registration under a player id is what puts a character into this iteration, whatever its
    // template. Begin must be called again to see it, since the first pass has already ended.
    m_Set.RegisterPlayerNpc(42, wolf->GetIndex());
    m_Set.BeginLocalPlayerNpcIter();
    EXPECT_EQ(wolf, m_Set.NextLocalPlayerNpcIter());
    EXPECT_EQ(nullptr, m_Set.NextLocalPlayerNpcIter());
}

TEST_F(NpcNativesTest, BusyWhileAMovieDrivesOrAFightCalculates)
{
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_NE(wolf, nullptr);
    EXPECT_FALSE(wolf->IsBusy());
    wolf->SetMovieControlled(true);
    EXPECT_TRUE(wolf->IsBusy());
    wolf->SetMovieControlled(false);
    wolf->SetInCombatUnit(true, 1);
    EXPECT_FALSE(wolf->IsBusy()) << "in a fight, but no calculation runs";
    {
        // The guard marks a calculation as running for as long as it lives, so the inner block
        // limits it to this one check. Busy needs both the fight and the calculation.
        SCombatCalcGuard calc;
        EXPECT_TRUE(wolf->IsBusy());
    }
    wolf->SetInCombatUnit(false);
    EXPECT_FALSE(wolf->IsBusy());
}

TEST_F(NpcNativesTest, MovesByAngleOnlyInModeTwo)
{
    // The static object keeps its tables when the test is repeated in one process; IsReady
    // prevents a second Init.
    static SLogicMath math;
    if (!math.IsReady()) {
        ASSERT_TRUE(math.Init(65535, 65536, 65536));
    }
    SLogicMath* const before = g_pMathUtility;
    g_pMathUtility = &math;
    m_Maps.m_Regions = true;
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_NE(wolf, nullptr);
    wolf->SetPos(SLogicVectorBase{1000, 1000, 0});
    // The sixth argument is the mode. With 0 the call returns 1, leaves the position alone and
    // accepts a null end pointer.
    EXPECT_EQ(1, wolf->MoveByAngle(100, 0, 0, 0, 1, 0, nullptr)) << "other modes move nothing";
    EXPECT_EQ(1000, wolf->GetPos().x);
    m_Maps.m_SweepFlags = 4;
    SLogicVectorBase end{};
    // A full turn is 65536 units, so 16384 points along y and a distance of 100 leads from 1000 to
    // 1100. The tolerance of 1 allows for integer rounding.
    EXPECT_EQ(4, wolf->MoveByAngle(100, 0, 0, 16384, 1, 2, &end)) << "the sweep's flags";
    EXPECT_NEAR(1000, wolf->GetPos().x, 1);
    EXPECT_NEAR(1100, wolf->GetPos().y, 1) << "a quarter turn moves along y";
    EXPECT_EQ(wolf->GetPos().y, end.y);
    wolf->ResetTurnTime();
    EXPECT_FALSE(wolf->IsTurned());
    wolf->SetPitch(300, 1);
    EXPECT_EQ(300, wolf->GetPitch());
    // The pointer is global, so the previous value goes back for the tests that follow.
    g_pMathUtility = before;
}

TEST_F(NpcNativesTest, OtherPlayersHideAndShowTogether)
{
    SNpc* other = SGetLiveNpc(m_Set.CreateOnMap(1, 1, 0, 0, 0, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    SNpc* wolf = SGetLiveNpc(Spawn());
    ASSERT_TRUE(other && wolf);
    // The player index makes this character count as another player; the wolf has none and keeps
    // its visibility.
    other->SetPlayerIndex(1);
    m_Set.VisibleForAllPlayer(false);
    EXPECT_FALSE(m_Set.GetVisibleForOtherPlayers());
    EXPECT_FALSE(other->GetRepresent().IsShown());
    EXPECT_TRUE(wolf->GetRepresent().IsShown()) << "monsters stay";
    m_Set.VisibleForAllPlayer(true);
    EXPECT_TRUE(other->GetRepresent().IsShown());
}

}  // namespace
