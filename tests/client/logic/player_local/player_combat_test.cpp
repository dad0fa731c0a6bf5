// The player's combat part: formations, creatures' fight values, the partner, capability resets
// and the plain requests.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/logic_world.h"
#include "client/logic/npc/npc.h"
#include "client/logic/player_local/player.h"
#include "client/logic/player_local/player_combat.h"
#include "client/logic/player_local/player_set.h"
#include "client/logic/player/skill_list.h"
#include "client/logic/player/skill_template.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/recording_connection.h"
#include "tests/support/local_player.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/script_list.h"

namespace {

// Records combat and skill events and the creature manager's methods; a creature's fight value
// is ten times its id and its manual skill 100 + id.
const char* const kCombatPartScript =
    "CLOG = {}\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = tostring(select(i, ...)) end CLOG[#CLOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "OnCombatEvent = setmetatable({}, {__index = function(t, k) return rec(k) end})\n"
    "OnSkillEvent = setmetatable({}, {__index = function(t, k) return rec(k) end})\n"
    "OnPlayerEvent = {}\n"
    "G_CreatureMgr = {}\n"
    "function G_CreatureMgr:SetCombatCreature(...) rec('SetCombatCreature')(...) end\n"
    "function G_CreatureMgr:GetFightValue(id) return id * 10 end\n"
    "function G_CreatureMgr:GetManualSkillByID(id) return 100 + id end\n";

// Fixture with one local player, id 5, whose combat part the tests drive directly. Effects are
// seen in two places: script calls collect in CLOG and are read and emptied by TakeCombatLog,
// while requests to the server collect in m_Conn.m_Sent.
class PlayerCombatTest : public npctest::NpcFixture {
protected:
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before building on a half-made fixture.
        if (HasFatalFailure())
            return;
        SSetClientCore(&m_Core);
        // The world is given both sets before the player set is initialised and the player
        // created.
        m_World.m_pPlayerSet = &m_Players;
        m_World.m_pNpcSet = &m_Set;
        ASSERT_TRUE(m_Players.Init());
        // The recorders are in place before Create, so script events raised while the player is
        // made find their tables.
        ASSERT_TRUE(m_Env->DoString(kCombatPartScript));
        SGetClientCommunication()->SetConnection(&m_Conn);
        ASSERT_TRUE(m_Players.Create(5, "A", nullptr));
        // Drops whatever creating the player has logged, so each test starts from an empty record.
        TakeCombatLog();
    }
    // Undoes SetUp from the end: the connection is detached, then the players leave while the core
    // is still set, and the base fixture goes last.
    void TearDown() override
    {
        SGetClientCommunication()->SetConnection(nullptr);
        m_Players.OnExit();
        SSetClientCore(nullptr);
        npctest::NpcFixture::TearDown();
    }
    // Fetched anew on each call and dereferenced unchecked, so it needs the player that SetUp
    // creates.
    SPlayerCombat& Part() { return SGetLocalPlayer()->GetCombat(); }
    std::string TakeCombatLog()
    {
        return znvtest::TakeScriptList(m_Env, "CLOG");
    }
    static bool IsNamedCall(const std::vector<uint8_t>& r, const char* name)
    {
        const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
        // A named call is a 0 byte followed by the four bytes of the name's CRC32 as they lie in
        // memory. The size is tested first so that a short packet is never read past its end.
        // Arguments behind the name are not compared.
        return r.size() >= 5 && r[0] == 0 && std::memcmp(&r[1], &crc, 4) == 0;
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    znvtest::PlayerLinks m_PlayerLinks;
    SPlayerSet m_Players;
    RecordingConnection m_Conn;
};

TEST_F(PlayerCombatTest, InitHoldsThePlayerInTheFirstSlot)
{
    SPlayerCombat& c = Part();
    // The arguments are slot and formation. The player sits in slot 0 from the start with its own
    // id, and the other slots are empty.
    EXPECT_EQ(SPlayerCombat::UNIT_PLAYER, c.GetCombatUnitType(0, 0));
    EXPECT_EQ(5u, c.GetCombatUnitID(0, 0));
    for (int32_t s = 1; s < SPlayerCombat::SLOTS; ++s)
        EXPECT_EQ(0, c.GetCombatUnitType(s, 0)) << s;
    EXPECT_EQ(0, c.GetCombatAttendId(3, 1));
    // Slot 8 and second index 2 are the first ones out of range and answer -1, whereas a valid
    // empty place answers 0.
    EXPECT_EQ(-1, c.GetCombatAttendId(8, 0));
    EXPECT_EQ(-1, c.GetCombatAttendId(0, 2));
    // Here the slot is out of range as well, yet the answer is 0 and not -1, so it cannot be told
    // from a real position 0.
    EXPECT_EQ(0, c.GetCombatUnitPos(-1, 0));
    EXPECT_EQ(0, c.SearchUnitID(5, 0));
    EXPECT_EQ(-1, c.SearchUnitID(5, 2));
    EXPECT_EQ(-1, c.GetCombatVal(0, 2));
    EXPECT_FALSE(c.IsRobotEnabled());
    c.SetCombatAttendId(2, 44, 1);
    EXPECT_EQ(44, c.GetCombatAttendId(2, 1));
    c.ClearAllCombatAttendId(1);
    EXPECT_EQ(0, c.GetCombatAttendId(2, 1));
}

TEST_F(PlayerCombatTest, ReplacingACreatureLeavesThenJoinsAndRaisesOneSlotEvent)
{
    SPlayerCombat& c = Part();
    // The arguments are slot, kind, id and formation. In the log SetCombatCreature carries the id,
    // 1 for joining or 0 for leaving, and the formation.
    c.ChgMatrix(3, SPlayerCombat::UNIT_CREATURE, 7, 1);
    EXPECT_EQ("SetCombatCreature(7,1,1) OnMatrixSlotChged(3,2,7,1) CapEf(0,1)", TakeCombatLog());
    c.ChgMatrix(3, SPlayerCombat::UNIT_CREATURE, 9, 1);
    // Creature 7 leaves before 9 joins, and the slot event comes once, after both, so a listener
    // never sees the slot empty in between.
    EXPECT_EQ("SetCombatCreature(7,0,1) SetCombatCreature(9,1,1) OnMatrixSlotChged(3,2,9,1) CapEf(0,1)",
              TakeCombatLog());
    c.ChgMatrix(3, SPlayerCombat::UNIT_CREATURE, 9, 1);
    EXPECT_EQ("", TakeCombatLog()) << "an unchanged slot raises nothing";
    // Formation 2 does not exist, so the change is dropped without an event.
    c.ChgMatrix(3, SPlayerCombat::UNIT_CREATURE, 9, 2);
    EXPECT_EQ("", TakeCombatLog());
    EXPECT_TRUE(c.IsCreatureJoin(9));
    EXPECT_FALSE(c.IsCreatureJoin(7));
    EXPECT_EQ(3, c.SearchUnitID(9, 1));
}

TEST_F(PlayerCombatTest, CreaturesAddTheirFightValuesPerFormation)
{
    SPlayerCombat& c = Part();
    c.ChgMatrix(1, SPlayerCombat::UNIT_CREATURE, 4, 1);
    c.ChgMatrix(6, SPlayerCombat::UNIT_CREATURE, 2, 1);
    c.ChgMatrix(2, SPlayerCombat::UNIT_CREATURE, 3, 0);
    // The script values a creature at ten times its id: 4 and 2 in formation 1 give 40 + 20 = 60,
    // and 3 in formation 0 gives 30.
    EXPECT_EQ(60, c.CalcCombatVal(1));
    EXPECT_EQ(30, c.CalcCombatVal(0)) << "the player's own slot is not a creature";
    EXPECT_EQ(0, c.CalcCombatVal(2));
    EXPECT_EQ(0, c.GetCombatVal(0, 0)) << "no character yet";
    // Clears the events of the three placements so that the next check sees the move alone.
    TakeCombatLog();
    // Gives slot 1 position 2 in formation 1. Asking for the same position again below raises
    // nothing.
    c.ArrangeMatrix(1, 2, 1);
    EXPECT_EQ(2, c.GetCombatUnitPos(1, 1));
    EXPECT_EQ("OnMatrixPosChged(1,2,1) CapEf(0,1)", TakeCombatLog());
    c.ArrangeMatrix(1, 2, 1);
    EXPECT_EQ("", TakeCombatLog());
}

TEST_F(PlayerCombatTest, OnlyOnePartnerIsKept)
{
    SPlayerCombat& c = Part();
    // The name is read from offset 71 of the block up to its terminating zero, which is why five
    // bytes are copied for "Ally".
    std::vector<uint8_t> block(245, 0);
    std::memcpy(&block[71], "Ally", 5);
    EXPECT_EQ(nullptr, c.GetPartner(0));
    EXPECT_STREQ("", c.GetPartnerName(0));
    EXPECT_EQ(0, c.AddPartner(block.data(), static_cast<int32_t>(block.size())));
    std::vector<uint8_t> other(block);
    std::memcpy(&other[71], "Foe", 4);
    // A second partner is refused with -1 while one is held, and the first keeps its name and
    // kind. The last argument 1 asks for an enemy; leaving it out gives an ally.
    EXPECT_EQ(-1, c.AddPartner(other.data(), static_cast<int32_t>(other.size()), 1));
    ASSERT_NE(nullptr, c.GetPartner(0));
    EXPECT_EQ(SPlayerCombat::PARTNER_ALLY, c.GetPartner(0)->m_Kind);
    EXPECT_STREQ("Ally", c.GetPartnerName(0));
    EXPECT_EQ(nullptr, c.GetPartner(1));
    // Index 1 holds nobody, so removing it must not touch the partner at index 0.
    c.RmvPartner(1);
    EXPECT_NE(nullptr, c.GetPartner(0));
    c.RmvPartner(0);
    EXPECT_EQ(nullptr, c.GetPartner(0));
    // The same block that was refused above is taken once the place is free.
    EXPECT_EQ(0, c.AddPartner(other.data(), static_cast<int32_t>(other.size()), 1));
    EXPECT_EQ(SPlayerCombat::PARTNER_ENEMY, c.GetPartner(0)->m_Kind);
    c.RmvAllPartner();
    EXPECT_EQ(nullptr, c.GetPartner(0));
    // A block whose name runs off its end names nobody.
    std::vector<uint8_t> cut(75, 'x');
    // 75 bytes leave four for the name, offsets 71 to 74, and none of them is zero. The partner is
    // still added, but the name reads as empty instead of running on past the block.
    EXPECT_EQ(0, c.AddPartner(cut.data(), static_cast<int32_t>(cut.size())));
    EXPECT_STREQ("", c.GetPartnerName(0));
}

TEST_F(PlayerCombatTest, FreeResetsNeverGoBelowZero)
{
    SPlayerCombat& c = Part();
    // With 5 stored in the task byte the free resets left are 0 rather than a negative number;
    // ClearCapSkillTimes then sets the byte back to 0.
    SGetLocalPlayer()->GetTask().ChgTaskValByte(SPlayerCombat::TASK_CAPSKILL_RESETS, 0, 5);
    EXPECT_EQ(0, c.GetLeftSkillResetFreetimes());
    c.ClearCapSkillTimes();
    EXPECT_EQ(0, SGetLocalPlayer()->GetTask().GetTaskValByte(SPlayerCombat::TASK_CAPSKILL_RESETS, 0));
}

TEST_F(PlayerCombatTest, PlainFormationRequestsCheckTheirSlot)
{
    SPlayerCombat& c = Part();
    // Two of the four requests go out: slot 8 and formation 2 are out of range and are dropped
    // before anything is sent.
    c.ReqArrangeCurMatrix(2, 1, 0);
    c.ReqArrangeCurMatrix(8, 1, 0);
    c.ReqChgCurMatrixSlot(1, 2, 9, 1);
    c.ReqChgCurMatrixSlot(1, 2, 9, 2);
    ASSERT_EQ(2u, m_Conn.m_Sent.size());
    EXPECT_TRUE(IsNamedCall(m_Conn.m_Sent[0], "ReqChgMPos"));
    EXPECT_TRUE(IsNamedCall(m_Conn.m_Sent[1], "ChgMPart"));
    // Without a map the combat requests send nothing and keep the robot flag.
    c.ReqRobot(1);
    c.ReqUseSkill(1, 5);
    c.PreparePlay();
    c.ReqStep();
    // The count is still the two from above, so none of the four calls after them sent a packet.
    EXPECT_EQ(2u, m_Conn.m_Sent.size());
    EXPECT_FALSE(c.IsRobotEnabled());
}

}  // namespace

// Skill 2 is worth 5 at level 1, skill 3 is worth 12 (the fixed part of their fight-value curves).
class PlayerCombatValTest : public PlayerCombatTest {
protected:
    std::vector<skilltest::SkillRow> SkillRows() override
    {
        std::vector<skilltest::SkillRow> rows = PlayerCombatTest::SkillRows();
        // The curve's fixed part is stored times 10000, so 50000 is worth 5 and 120000 is worth
        // 12.
        rows[1].Set(SKILLT_COMBATVAL_CALC_C_FIX, 50000);
        rows[2].Set(SKILLT_COMBATVAL_CALC_C_FIX, 120000);
        return rows;
    }
};

TEST_F(PlayerCombatValTest, TheFightValueCountsTheSlottedSkillsOfTheCharacter)
{
    SPlayer* player = SGetLocalPlayer();
    EXPECT_EQ(0, player->GetCombatVal()) << "no character";
    player->SetNpcIndex(Spawn());
    SNpc* npc = player->GetNpc();
    ASSERT_NE(npc, nullptr);
    // The character's own value is not fixed by the test, so it is measured once before any skill
    // is added, and the later checks look only at what the skills add to it.
    const int32_t base = npc->CalcCombatVal() + player->GetCombat().CalcCombatVal(0);
    EXPECT_EQ(base, player->GetCombatVal());
    SNpcSkillList& list = npc->GetSkillList();
    ASSERT_TRUE(list.AddSkill(2, 2, 1));
    ASSERT_TRUE(list.AddSkill(3, 2, 1));
    EXPECT_EQ(base, player->GetCombatVal()) << "held skills count only in a slot";
    list.DoChgUsingSkill(0, 0, 2, -1);
    EXPECT_EQ(base + 5, player->GetCombatVal());
    // A different first index and slot from the call before; both skills count together, 5 + 12.
    list.DoChgUsingSkill(1, 4, 3, -1);
    EXPECT_EQ(base + 5 + 12, player->GetCombatVal());
    // Unbinds the character from the player before TearDown takes both down.
    player->SetNpcIndex(-1);
}
