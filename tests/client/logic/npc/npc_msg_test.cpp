// The character messages 23..73 as the server sends them: packed positions, appear and replace,
// numeric and attribute records, casts placed at the server's point, and the refusal of records
// that are too short or whose counts and masks ask for more than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/logic_math.h"
#include "base/output.h"
#include "client/core/client_log.h"
#include "client/core/record_schema.h"
#include "client/logic/npc/npc_map_link.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "tests/client/logic/npc/npc_test_util.h"

namespace {

// A record under construction: category, id, then fields appended in order.
struct MsgRec {
    std::vector<uint8_t> m_Bytes;
    MsgRec(uint8_t category, uint32_t id)
    {
        m_Bytes.push_back(category);
        U32(id);
    }
    MsgRec& U8(uint32_t v)
    {
        m_Bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    MsgRec& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    MsgRec& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    MsgRec& Zeros(size_t n)
    {
        m_Bytes.resize(m_Bytes.size() + n, 0);
        return *this;
    }
    // The 6-byte packed position.
    MsgRec& P6(uint32_t x, uint32_t y, uint32_t extra)
    {
        const uint64_t v = (uint64_t{x} & 0x1FFFF) | (uint64_t{y} & 0x1FFFF) << 17 | (uint64_t{extra} & 0x3FFF) << 34;
        for (int i = 0; i < 6; ++i)
            U8(static_cast<uint32_t>(v >> (8 * i)));
        return *this;
    }
    MsgRec& Text(const std::string& s)
    {
        for (char c : s)
            U8(static_cast<uint8_t>(c));
        return U8(0);
    }
    MsgRec& Cut(size_t n)
    {
        m_Bytes.resize(n);
        return *this;
    }
};

class NpcMsgTest : public npctest::NpcFixture {
protected:
    void RegisterMoreCfgs() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        m_Maps.m_Regions = true;
        m_Maps.m_ClientMap = 0;
    }
    void SetUp() override
    {
        NpcFixture::SetUp();
        SSetClientLog(&m_Log);
        ASSERT_TRUE(m_Env->DoString("function G_NpcSet:ProcessSync(npc, data) LOG[#LOG + 1] = 'Sync' .. data end\n"
                                    "function G_NpcSet:ProcessSyncTiny(npc, data) LOG[#LOG + 1] = 'Tiny' end\n"));
    }
    void TearDown() override
    {
        SSetClientLog(nullptr);
        NpcFixture::TearDown();
        g_pMathUtility = nullptr;
    }
    void Send(const MsgRec& m) { m_Set.ProcessSvrMsg(m.m_Bytes.data(), static_cast<uint32_t>(m.m_Bytes.size())); }
    // Message 24 for template 3 (or another) at (x, y, z) with the spawn field and script data.
    MsgRec Appear(uint32_t id, uint32_t x, uint32_t y, uint32_t spawnField, const std::string& data = "",
                  uint32_t templateId = 3)
    {
        MsgRec m(24, id);
        m.P6(x, y, templateId).U16(0).U8(100).U8(5).U16(0).U8(NPCDO_STAND).Zeros(16).U16(spawnField).U8(1);
        m.Text("Wolfy").Zeros(17 - 6);
        for (char c : data)
            m.U8(static_cast<uint8_t>(c));
        return m;
    }
    SNpc* Placed(uint32_t id, int32_t x = 1000, int32_t y = 1000, int32_t z = 0)
    {
        const int32_t index = m_Set.CreateOnMap(3, 5, 0, x, y, z, false, id, false, nullptr, 0, 0, 0, 0);
        SNpc* npc = SGetLiveNpc(index);
        if (npc)
            npc->SetRegionIndex(0);
        return npc;
    }
    std::string Log()
    {
        std::string out;
        for (char c : m_Log.GetString())
            if (c)
                out += c;
        return out;
    }
    SStrOutput m_Log;
};

TEST_F(NpcMsgTest, PackedPositionSplitsIntoItsBitFields)
{
    const uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    int32_t x = 0, y = 0, extra = 0;
    SUnpackNpcPos(b, x, y, extra);
    const uint64_t v = 0x060504030201ull;
    EXPECT_EQ(static_cast<int32_t>(v & 0x1FFFF), x);
    EXPECT_EQ(static_cast<int32_t>((v >> 17) & 0x1FFFF), y);
    EXPECT_EQ(385, extra);
    SUnpackNpcPos5(b, x, y, extra);
    EXPECT_EQ(1, extra);
}

TEST_F(NpcMsgTest, AppearReplacesAKnownIdAndHandsTheScriptData)
{
    Send(Appear(77, 500, 600, 1023, "tail"));
    SNpc* first = m_Set.FindNpcByID(77);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(-1, first->GetNumeric(NPC_NUM_SPAWNPOINT));
    EXPECT_EQ(500, first->GetPos().x);
    EXPECT_EQ(600, first->GetPos().y);
    EXPECT_STREQ("Wolfy", first->GetName());
    EXPECT_EQ(1u, first->GetSyncFlags() & 1);
    EXPECT_NE(std::string::npos, TakeLog().find("Synctail"));

    Send(Appear(77, 700, 800, 1022));
    SNpc* second = m_Set.FindNpcByID(77);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(700, second->GetPos().x);
    EXPECT_EQ(1022, second->GetNumeric(NPC_NUM_SPAWNPOINT));
    const std::string log = TakeLog();
    EXPECT_NE(std::string::npos, log.find("Destroy"));
    EXPECT_NE(std::string::npos, log.find("Sync"));
}

// Another player's character (a player template) is found by his player id, its own id, while it
// is in view: replaced by a new appearance, the new one; gone, none. A monster is no player's.
TEST_F(NpcMsgTest, AnotherPlayersCharacterIsFoundByHisPlayerIdWhileInView)
{
    Send(Appear(61, 500, 600, 1023, "", 2));
    SNpc* other = m_Set.FindNpcByID(61);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_Set.FindPlayerNpc(61), other);
    EXPECT_EQ(other->GetPlayerId(), 61u);
    Send(Appear(61, 700, 600, 1023, "", 2));
    ASSERT_NE(m_Set.FindNpcByID(61), nullptr);
    EXPECT_EQ(m_Set.FindPlayerNpc(61), m_Set.FindNpcByID(61));
    Send(Appear(62, 500, 600, 1023));
    ASSERT_NE(m_Set.FindNpcByID(62), nullptr);
    EXPECT_EQ(m_Set.FindPlayerNpc(62), nullptr);
    MsgRec leave(26, 61);
    leave.U8(0);
    Send(leave);
    EXPECT_EQ(m_Set.FindNpcByID(61), nullptr);
    EXPECT_EQ(m_Set.FindPlayerNpc(61), nullptr);
}

TEST_F(NpcMsgTest, AppearAtSpawnTakesTemplateLevelAndDirectionFromTheSpawnRow)
{
    m_Maps.m_SpawnTable = true;
    MsgRec m(25, 90);
    m.P6(300, 400, 6).U16(0).U8(0);
    Send(m);
    SNpc* npc = m_Set.FindNpcByID(90);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(3, npc->GetTemplateId());
    EXPECT_EQ(7, npc->GetLevel());
    EXPECT_EQ(700, npc->GetDir());
    EXPECT_EQ(6, npc->GetNumeric(NPC_NUM_SPAWNPOINT));
    EXPECT_NE(std::string::npos, TakeLog().find("Tiny"));
}

TEST_F(NpcMsgTest, NumericRecordAppliesWholeEntriesAndSkipsUnknownKeys)
{
    SNpc* npc = Placed(5);
    ASSERT_NE(npc, nullptr);
    // Length 14: one entry (key 5) and a 4-byte remainder.
    MsgRec one(29, 5);
    one.U8(NPC_NUM_VIP).U32(3).U32(0xFFFFFFFF);
    ASSERT_EQ(14u, one.m_Bytes.size());
    Send(one);
    EXPECT_EQ(3, npc->GetVip());
    MsgRec skip(29, 5);
    skip.U8(6).U32(9).U8(NPC_NUM_TEAMID).U32(4);
    Send(skip);
    EXPECT_EQ(4, npc->GetNumeric(NPC_NUM_TEAMID));
}

TEST_F(NpcMsgTest, CompoundRecordReadsOneValuePerMaskBit)
{
    SNpc* npc = Placed(6);
    ASSERT_NE(npc, nullptr);
    MsgRec m(30, 6);
    m.U8(NPC_CA_RUNSPEED).U8(0x5).U32(150).U32(20);
    Send(m);
    EXPECT_EQ(150, npc->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_BASE));
    EXPECT_EQ(20, npc->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_PERCENT));
}

TEST_F(NpcMsgTest, CastsPlaceTheCharacterAtTheServersPoint)
{
    SNpc* npc = Placed(8, 1000, 1000, 0);
    ASSERT_NE(npc, nullptr);
    // z travels times 256 with four flag bits.
    MsgRec m(45, 8);
    m.U16(0).U16(0).U32(0x00012345).P6(1100, 1000, 7);
    Send(m);
    EXPECT_EQ(291, npc->GetPos().z);
    EXPECT_EQ(1100, npc->GetPos().x);
    EXPECT_EQ(NPCDO_SKILL, npc->GetDoing());
    EXPECT_EQ(7, npc->GetAction().GetCurCastSkillID());
}

TEST_F(NpcMsgTest, DirectionMessageTurnsAnotherCharacter)
{
    SNpc* npc = Placed(9);
    ASSERT_NE(npc, nullptr);
    MsgRec m(66, 9);
    m.U16(1234);
    Send(m);
    EXPECT_EQ(1234, npc->GetDir());
}

// Each record is one byte short of what its handler reads, or its counts or masks lie.
TEST_F(NpcMsgTest, ShortOrLyingRecordsAreRefusedWithOneLineAndChangeNothing)
{
    SNpc* npc = Placed(11);
    ASSERT_NE(npc, nullptr);
    struct Case {
        const char* m_Name;
        MsgRec m_Rec;
        const char* m_Field;  // the field the refusal line names
    };
    MsgRec attrs(30, 11);
    attrs.U8(NPC_CA_RUNSPEED).U8(0x3).U32(150);  // mask asks for two values, one follows
    MsgRec extras(31, 11);
    extras.U8(0).U8(0xFF).U32(1).U32(2);  // eight asked, two given
    MsgRec attrsHead(30, 11);
    attrsHead.U32(0).U8(0).U8(1).U32(5).U8(NPC_CA_RUNSPEED);  // a lone attribute byte at the end
    MsgRec look(64, 11);
    look.U16(1).U16(2).U16(3);  // 11 bytes: the effect ids are cut
    MsgRec enter(23, 11);
    enter.U16(1).U8(1).U16(10).Zeros(36).Text("Hero").U8('x');  // append name without its NUL
    MsgRec glide(52, 11);
    glide.U8(0).U32(1).U32(2);
    const Case cases[] = {
        {"numerics", MsgRec(29, 11).Cut(4), "npc"},
        {"attributes", attrs, "entries"},
        {"attributes trailing", attrsHead, "entries"},
        {"extra values", extras, "entries"},
        {"figure", look, "effect 3"},
        {"enter", enter, "append"},
        {"appear", Appear(12, 1, 1, 1).Cut(53), "name"},
        {"appear at spawn", MsgRec(25, 12).P6(1, 1, 1).U16(0), "field"},
        {"glide", glide, "glide"},
        {"cast", MsgRec(45, 11).U16(0).U16(0).U32(0x100).Zeros(5), "position"},
        {"life over the table's length", MsgRec(27, 11).U32(5).U32(5).Zeros(9), "end"},
    };
    for (const Case& c : cases) {
        m_Log.Clear();
        Send(c.m_Rec);
        const std::string log = Log();
        EXPECT_EQ(0u, log.find("Npc: category ")) << c.m_Name << ": " << log;
        EXPECT_NE(std::string::npos, log.find(std::string(" refused at ") + c.m_Field + "\n"))
            << c.m_Name << ": " << log;
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << c.m_Name;
    }
    EXPECT_EQ(100, npc->GetCompoundAttr(NPC_CA_RUNSPEED, COMPOUND_BASE));
    EXPECT_EQ(0, npc->GetExtraCompound(0, 0));
    EXPECT_EQ(nullptr, m_Set.FindNpcByID(12));
    EXPECT_EQ(1000, npc->GetPos().x);
    EXPECT_EQ(NPCDO_NONE, npc->GetDoing());
}

// Every length of every category that its layout takes reaches the handler, which reads it as
// that layout's struct (a struct of another layout stops the program), with the character known.
TEST_F(NpcMsgTest, EveryCategoryReachesItsHandlerAtEachLengthItsLayoutTakes)
{
    for (uint32_t category = 23; category <= 73; ++category) {
        int taken = 0;
        for (size_t length = 5; length <= 80; ++length) {
            if (!m_Set.FindNpcByID(31)) {
                ASSERT_NE(Placed(31), nullptr);
            }
            MsgRec m(static_cast<uint8_t>(category), 31);
            m.Zeros(length - 5);
            const uint64_t refused = SGetRefusedRecordCount();
            Send(m);
            taken += SGetRefusedRecordCount() == refused ? 1 : 0;
        }
        EXPECT_GT(taken, 0) << category;
    }
}

}  // namespace

namespace {

TEST_F(NpcMsgTest, CastsSnapCloseTargetsAndMoveFarOnes)
{
    SNpc* npc = Placed(20, 1000, 1000, 0);
    ASSERT_NE(npc, nullptr);
    struct Case {
        uint8_t m_Category;
        int32_t m_Dx;
        int32_t m_Kind;
    };
    // Skill 0 is never cast, so the placement's move kind is the last one sent; the jump cast
    // (46) starts its jump, which sends the position on its own.
    const Case cases[] = {{44, 299, 5}, {44, 300, 1}, {45, 299, 5}, {45, 300, 1}, {46, 299, -1}, {46, 300, -1}};
    for (const Case& c : cases) {
        npc->GetAction().ForceStand();
        npc->ChgPos({1000, 1000, 0}, 0, 0);
        const uint32_t x = static_cast<uint32_t>(1000 + c.m_Dx);
        MsgRec m(c.m_Category, 20);
        if (c.m_Category == 44)
            m.U8(0).U32(static_cast<uint32_t>(-1)).U32(0).U32(0).U32(0).P6(x, 1000, 0);
        else if (c.m_Category == 45)
            m.U16(0).U16(0).U32(0).P6(x, 1000, 0);
        else
            m.U8(0).U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(0).U8(0).P6(x, 1000, 0);
        Send(m);
        EXPECT_EQ(static_cast<int32_t>(x), npc->GetPos().x) << int(c.m_Category) << " " << c.m_Dx;
        if (c.m_Kind >= 0) {
            EXPECT_EQ(c.m_Kind, npc->GetRepresent().GetLastMoveKind()) << int(c.m_Category) << " " << c.m_Dx;
        }
    }
}

TEST_F(NpcMsgTest, RunMessagesTurnAndRunAndTrackTheDesync)
{
    SNpc* npc = Placed(21, 1000, 1000, 0);
    ASSERT_NE(npc, nullptr);
    // Run with distance: our route is missing, and the straight distance (500) differs from the
    // server's (900) by more than six steps of a figure without speed.
    MsgRec far(38, 21);
    far.U16(4000).P6(1500, 1000, 900);
    Send(far);
    EXPECT_EQ(4000, npc->GetDir());
    EXPECT_NE(0u, npc->GetDesyncStart());
    // A message that places the character ends the desync.
    MsgRec place(48, 21);
    place.U16(0).U16(0).U32(1200).U32(1000).U32(0);
    Send(place);
    EXPECT_EQ(0u, npc->GetDesyncStart());
    m_Maps.m_Route = true;
    Send(far);
    EXPECT_EQ(0u, npc->GetDesyncStart());
}

TEST_F(NpcMsgTest, TransferNeedsAFreeSpotAndClearsTheDesync)
{
    SNpc* npc = Placed(22, 1000, 1000, 0);
    ASSERT_NE(npc, nullptr);
    npc->SetDesyncStart(5);
    MsgRec m(59, 22);
    m.U32(3000).U32(3100).U32(10).U16(0).U8(0);
    Send(m);
    EXPECT_EQ(3000, npc->GetPos().x);
    EXPECT_EQ(3100, npc->GetPos().y);
    EXPECT_EQ(0u, npc->GetDesyncStart());
    EXPECT_EQ(0, npc->TransToRevPos(1, 0, 0));
}

TEST_F(NpcMsgTest, LeaveDestroysAndGlideStartsAGlide)
{
    SNpc* npc = Placed(23, 1000, 1000, 0);
    ASSERT_NE(npc, nullptr);
    MsgRec glide(52, 23);
    glide.U8(0).U32(1000).U32(1000).U32(0).U32(1200).U32(1000).U32(0).U32(50);
    Send(glide);
    EXPECT_EQ(NPCDO_GLIDE, npc->GetDoing());
    MsgRec finish(52, 23);
    finish.U8(2);
    Send(finish);
    EXPECT_EQ(2, npc->GetAction().GetState(0));
    MsgRec leave(26, 23);
    leave.U8(0);
    Send(leave);
    EXPECT_EQ(nullptr, m_Set.FindNpcByID(23));
}

}  // namespace

namespace {

// What the characters told the modules above them.
struct MsgHookCalls {
    int m_Came = 0;
    int m_Left = 0;
    int m_Moved = 0;
    int m_Backpack = 0;
    bool m_MovieHides = false;
};
MsgHookCalls g_MsgHookCalls;

class NpcMsgHookTest : public NpcMsgTest {
protected:
    void SetUp() override
    {
        NpcMsgTest::SetUp();
        g_MsgHookCalls = MsgHookCalls();
        SNpcUpperHooks hooks;
        hooks.TeamMemberCame = [](SNpc*) { ++g_MsgHookCalls.m_Came; };
        hooks.TeamMemberLeft = [](SNpc*) { ++g_MsgHookCalls.m_Left; };
        hooks.TeamMemberMoved = [](SNpc*) { ++g_MsgHookCalls.m_Moved; };
        hooks.RefreshBackpackSize = []() { ++g_MsgHookCalls.m_Backpack; };
        hooks.MovieHidesNpcs = []() { return g_MsgHookCalls.m_MovieHides; };
        m_NpcUpperHooks = hooks;
        znvtest::TestLinks().pNpcHooks = &m_NpcUpperHooks;
    }
    void TearDown() override
    {
        znvtest::TestLinks().pNpcHooks = nullptr;
        NpcMsgTest::TearDown();
    }
    // The local player's character in the reserved slot, in team `team`.
    SNpc* Local(uint32_t id, int32_t team)
    {
        SNpc* me = SGetLiveNpc(m_Set.Create(1, 1, 0, true, id, 0));
        if (me) {
            me->SetPlayerIndex(0);
            me->SetActAccPercent(NPC_NUM_TEAMID, team);
        }
        return me;
    }
    SNpcUpperHooks m_NpcUpperHooks;
};

TEST_F(NpcMsgHookTest, TeamMatesComeMoveAndLeave)
{
    ASSERT_NE(Local(40, 9), nullptr);
    SNpc* mate = Placed(41);
    ASSERT_NE(mate, nullptr);
    MsgRec join(29, 41);
    join.U8(NPC_NUM_TEAMID).U32(9);
    Send(join);
    EXPECT_EQ(1, g_MsgHookCalls.m_Came);
    mate->ChgPos({1200, 1000, 0}, 1, 1);
    EXPECT_EQ(1, g_MsgHookCalls.m_Moved);
    MsgRec leave(26, 41);
    leave.U8(0);
    Send(leave);
    EXPECT_EQ(1, g_MsgHookCalls.m_Left);
    EXPECT_EQ(nullptr, m_Set.FindNpcByID(41));

    // Leaving the team by its numeric value is a leave too; a stranger's move tells nobody.
    SNpc* other = Placed(42);
    ASSERT_NE(other, nullptr);
    other->SetActAccPercent(NPC_NUM_TEAMID, 9);
    other->SetActAccPercent(NPC_NUM_TEAMID, 0);
    EXPECT_EQ(2, g_MsgHookCalls.m_Came);
    EXPECT_EQ(2, g_MsgHookCalls.m_Left);
    other->ChgPos({1300, 1000, 0}, 1, 1);
    EXPECT_EQ(1, g_MsgHookCalls.m_Moved);
}

TEST_F(NpcMsgHookTest, EnterRefreshesTheBackpackAndAppearHonoursAHidingCutScene)
{
    MsgRec enter(23, 50);
    enter.U16(1).U8(3).U16(10).Zeros(36).Text("Hero").Text("");
    Send(enter);
    ASSERT_NE(SGetLocalPlayerNpc(), nullptr);
    EXPECT_EQ(1, g_MsgHookCalls.m_Backpack);

    Send(Appear(51, 500, 600, 1023));
    ASSERT_NE(m_Set.FindNpcByID(51), nullptr);
    EXPECT_TRUE(m_Set.FindNpcByID(51)->GetRepresent().IsShown());
    g_MsgHookCalls.m_MovieHides = true;
    Send(Appear(52, 500, 600, 1023));
    ASSERT_NE(m_Set.FindNpcByID(52), nullptr);
    EXPECT_FALSE(m_Set.FindNpcByID(52)->GetRepresent().IsShown());
}

// Without a cast that holds them, the attacker's combat effects play the hurt at once with the
// server's hurt values; a death from an attacker that is not casting plays at once where the
// server has the character.
TEST_F(NpcMsgHookTest, HurtAndDeathPlayAtOnceWhileNoCastHoldsThem)
{
    SNpc* victim = Placed(60);
    ASSERT_NE(Placed(61), nullptr);
    ASSERT_NE(victim, nullptr);
    MsgRec hurt(32, 60);
    hurt.U32(1100).U32(1000).U32(0).U16(1).U16(2).U16(3).U16(4).U8(5).U8(0x23).U8(6).U8(7).U32(61).U16(9).U8(1);
    ASSERT_EQ(36u, hurt.m_Bytes.size());
    Send(hurt);
    EXPECT_EQ(NPCDO_HURT, victim->GetDoing());
    // Variant in bits 28-31 and type in bits 24-27 of the last word; x first.
    const auto& hurtCmd = victim->GetAction().GetCurCmd();
    EXPECT_EQ(3, (hurtCmd.m_Param[3] >> 28) & 0xF);
    EXPECT_EQ(2, (hurtCmd.m_Param[3] >> 24) & 0xF);
    EXPECT_EQ(1, hurtCmd.m_Param[0]);

    MsgRec death(34, 60);
    death.U32(61).U32(1200).U32(1000).U32(0).U16(1).U16(2).U16(3).U16(4).U16(16384).U8(0x21);
    ASSERT_EQ(32u, death.m_Bytes.size());
    Send(death);
    EXPECT_EQ(NPCDO_DEATH, victim->GetDoing());
    EXPECT_EQ(61u, victim->GetKillerId());
    EXPECT_EQ(2, victim->GetKillKind());
    EXPECT_EQ(16384, victim->GetDir());
    EXPECT_EQ(1200, victim->GetPos().x);
}

// With no attacker the knock-back starts at once: the message's vectors are its velocities and
// the low byte of its gravity field, its motion selector and top rate reach the command.
TEST_F(NpcMsgHookTest, HurtWithoutAttackerKnocksBackAtOnce)
{
    SNpc* victim = Placed(62);
    ASSERT_NE(victim, nullptr);
    MsgRec hurt(32, 62);
    hurt.U32(1000).U32(1000).U32(0).U16(12).U16(0xFFFB).U16(30).U16(0x0104).U8(2).U8(0x13).U8(102).U8(7).U32(0)
        .U16(0).U8(0);
    ASSERT_EQ(36u, hurt.m_Bytes.size());
    Send(hurt);
    ASSERT_EQ(NPCDO_HURT, victim->GetDoing());
    const auto& cmd = victim->GetAction().GetCurCmd();
    EXPECT_EQ(12, cmd.m_Param[0]);
    EXPECT_EQ(-5, cmd.m_Param[1]);
    EXPECT_EQ(30, cmd.m_Param[2] >> 16);
    EXPECT_EQ(7, static_cast<int16_t>(cmd.m_Param[2] & 0xFFFF));
    EXPECT_EQ(3, (cmd.m_Param[3] >> 28) & 0xF);
    EXPECT_EQ(2, (cmd.m_Param[3] >> 24) & 0xF);
    EXPECT_EQ(4, (cmd.m_Param[3] >> 16) & 0xFF);
    EXPECT_EQ(102, (cmd.m_Param[3] >> 8) & 0xFF);
    EXPECT_EQ(2, cmd.m_Param[3] & 0xFF);
    victim->GetAction().Update(50);
    victim->GetAction().Update(50);
    EXPECT_GT(victim->GetPos().x, 1000);
}

}  // namespace

// A skill hit from where the server has the caster leaves another character there, while the
// local player's character, whose moves are its own, goes back to where it was.
TEST_F(NpcMsgHookTest, ASkillHitWithItsPlaceLeavesOthersThereAndTheLocalPlayerWhereItWas)
{
    SNpc* me = SGetLiveNpc(m_Set.CreateOnMap(1, 1, 0, 900, 900, 0, true, 60, false, nullptr, 0, 0, 0, 0));
    ASSERT_NE(me, nullptr);
    me->SetPlayerIndex(0);
    me->SetRegionIndex(0);
    ASSERT_EQ(me, SGetLocalPlayerNpc());
    SNpc* other = Placed(61, 1000, 1000, 0);
    ASSERT_NE(other, nullptr);
    const auto hit = [](uint32_t id) {
        MsgRec m(49, id);
        m.U16(2).U32(0xFFFFFFFFu).U32(0).U32(0).U32(1100).U32(1050).U32(0).Zeros(10);
        return m;
    };
    Send(hit(61));
    EXPECT_EQ(1100, other->GetPos().x);
    EXPECT_EQ(1050, other->GetPos().y);
    Send(hit(60));
    EXPECT_EQ(900, me->GetPos().x);
    EXPECT_EQ(900, me->GetPos().y);
}

// A push on a mover channel runs for the distance the record's first word gives (0: no limit), in
// map units that the mover scales itself.
TEST_F(NpcMsgTest, AMoverChannelRecordLimitsThePushToItsDistance)
{
    SNpc* npc = Placed(62);
    ASSERT_NE(npc, nullptr);
    const struct {
        int16_t limit;
        int32_t remain;
    } cases[] = {{60, 60}, {0, 0}};
    for (const auto& c : cases) {
        MsgRec m(69, 62);
        m.U16(static_cast<uint16_t>(c.limit)).U8(2).U16(static_cast<uint16_t>(-4)).U16(0).U16(0).U8(0).U8(0).U32(0);
        Send(m);
        const SNpcMover& mover = npc->GetAction().GetMover();
        SLogicVectorBase velocity{}, acceleration{};
        mover.GetChannel(2, velocity, acceleration, 0);
        EXPECT_EQ(-4, velocity.x) << c.limit;
        EXPECT_EQ(c.remain, mover.GetChannelRemain(2)) << c.limit;
    }
}
