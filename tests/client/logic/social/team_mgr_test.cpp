// The team module: joining, the member list by sub-group, the search results and the records cut
// short by their length.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_core.h"
#include "client/core/logic_world.h"
#include "client/logic/npc/npc_set.h"
#include "client/logic/social/team_mgr.h"
#include "script/script_env.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/test_logic_links.h"

namespace {

// Records "Name(arg,...)" for every team event; user objects show as "obj", tables by length.
const char* const kTeamEventScript =
    "LOG = {}\n"
    "local function fmt(v) if type(v) == 'table' then local n = 0 for _ in pairs(v) do n = n + 1 end\n"
    "  return 'tab' .. n .. (v[1] and '+1' or '') elseif type(v) == 'userdata' then return 'obj'\n"
    "  else return tostring(v) end end\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = fmt(select(i, ...)) end LOG[#LOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "OnTeamEvent = setmetatable({}, {__index = function(t, k) return rec(k) end})\n"
    "OnTaskEvent = setmetatable({}, {__index = function(t, k) return rec(k) end})\n";

// Runs SClientTeamMgr against raw message bytes and reads its effects from the member list, the
// local player and the Lua event log. SetUp links core, world, NPC set and team module before it
// creates local player 7, "Me", and that player's character. Join and PutEntry build records,
// Receive feeds them in, and TakeLog hands back the events since its last call.
class TeamMgrTest : public npctest::NpcFixture {
protected:
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Env->DoString(kTeamEventScript));
        SSetClientCore(&m_Core);
        m_World.m_pNpcSet = &m_Set;
        m_World.m_pClientTeamMgr = &m_Team;
        ASSERT_TRUE(m_Team.Init());
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        // The 30 is the level that the local player's own member entry shows after a join.
        const int32_t index = m_Set.Create(1, 30, -1, true, 900, 0);
        ASSERT_GE(index, 0);
        (*m_Player)->SetNpcIndex(index);
        // Empties the log, so that a test sees only the events it causes itself.
        TakeLog();
    }
    void TearDown() override
    {
        // Leaving the team sets the local player's team id back to 0, so this runs while the
        // player still exists.
        m_Team.OnExit();
        m_Player.reset();
        SSetClientCore(nullptr);
        npctest::NpcFixture::TearDown();
    }
    // The vector's size is passed as the record length, so a test cuts a record short simply by
    // shrinking the vector.
    void Receive(std::vector<uint8_t> m) { m_Team.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }

    // Writes the low byte first: 500 (0x1F4) becomes F4 01 00 00. The four bytes must already
    // exist in m, as the index is not checked.
    static void PutU32(std::vector<uint8_t>& m, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // A member entry: id, profession 3, sex 1, the role, group and mark, the name.
    static void PutEntry(std::vector<uint8_t>& m, size_t at, uint32_t id, int role, int group, int mark,
                         const char* name)
    {
        PutU32(m, at, id);
        m[at + 4] = 3;
        // Sex sits in the high four bits and role in the low four: role 0 gives 0x10, which reads
        // back as sex 1. A role above 15 would spill into the sex.
        m[at + 5] = static_cast<uint8_t>(0x10 | role);
        m[at + 7] = static_cast<uint8_t>(group);
        m[at + 8] = static_cast<uint8_t>(mark);
        // Copies no terminator and relies on the zeroed buffer for it. In a 26-byte entry 17 bytes
        // remain from offset 9, so a longer name would run into the next entry or past the end.
        std::memcpy(m.data() + at + 9, name, std::strlen(name));
    }
    // Holds what differs between the entries of a join; Join gives each of them role 0 and mark 0.
    struct Entry {
        uint32_t id;
        int group;
        const char* name;
    };
    // The join of team 500: captain role byte 2 (big team 0), own group, the entries.
    static std::vector<uint8_t> Join(int ownGroup, const std::vector<Entry>& entries, size_t extra = 0)
    {
        // A 10-byte head, then 26 bytes per entry: two entries make 62.
        std::vector<uint8_t> m(10 + 26 * entries.size() + extra, 0);
        m[0] = 116;
        m[1] = 1;
        PutU32(m, 2, 500);
        m[6] = 0x02;
        // Two values in one byte: the high four bits come back as GetTeamParamA (5), the low four
        // as GetTeamParamB (3).
        m[7] = 0x53;
        m[8] = static_cast<uint8_t>(ownGroup);
        for (size_t i = 0; i < entries.size(); ++i)
            PutEntry(m, 10 + 26 * i, entries[i].id, 0, entries[i].group, 0, entries[i].name);
        return m;
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientTeamMgr m_Team;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
};

TEST_F(TeamMgrTest, JoinTakesOnlyWholeMemberEntries)
{
    // Length 35 carries no whole entry after the 10-byte head; 36 carries one.
    const struct {
        // The expected count includes the local player: (len - 10) / 26 whole entries plus one, so
        // 61 gives 1 + 1 and 62 gives 2 + 1.
        size_t len;
        size_t members;
    } kCases[] = {{10, 1}, {35, 1}, {36, 2}, {61, 2}, {62, 3}};
    for (const auto& c : kCases) {
        // Empties the member list, so that no case counts members left by the one before.
        m_Team.OnExit();
        (*m_Player)->SetActAccPercent(0);
        std::vector<uint8_t> m = Join(1, {{20, 1, "Ann"}, {21, 1, "Bob"}});
        m.resize(c.len);
        Receive(m);
        EXPECT_EQ(c.members, m_Team.GetMembers().size()) << c.len;
    }
    // The last case was the uncut 62-byte record, so the checks from here on see both Ann and Bob.
    EXPECT_EQ(500, (*m_Player)->GetTeamId());
    EXPECT_EQ(2, m_Team.GetRole());
    EXPECT_EQ(0, m_Team.GetBigTeam());
    EXPECT_EQ(5, m_Team.GetTeamParamA());
    EXPECT_EQ(3, m_Team.GetTeamParamB());
    const SClientTeamMemberInfo* own = m_Team.FindMember(7);
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("Me", own->Name);
    EXPECT_EQ(2, own->Role);
    EXPECT_EQ(30, own->Level);
    const SClientTeamMemberInfo* ann = m_Team.FindMember(20);
    ASSERT_NE(nullptr, ann);
    EXPECT_STREQ("Ann", ann->Name);
    EXPECT_EQ(3, ann->Prof);
    EXPECT_EQ(1, ann->Sex);
    EXPECT_EQ(0, ann->Level);
    EXPECT_EQ(100, ann->LifePercent);
    EXPECT_EQ(-1, ann->PosX);
    EXPECT_EQ(-1, ann->Param0);
    // Members not yet refreshed have level 0.
    EXPECT_EQ(0, m_Team.GetMinLevel());
    // Only the own level is known, so the average over three members is (30 + 0 + 0) / 3.
    EXPECT_EQ(10, m_Team.GetAvgLevel());
}

TEST_F(TeamMgrTest, JoinAnnouncesOtherMembersOfTheOwnGroupThenTheJoin)
{
    // Ann shares own group 1 and is announced; Bob in group 2 and the local player raise no
    // OnAddMember.
    Receive(Join(1, {{20, 1, "Ann"}, {21, 2, "Bob"}}));
    EXPECT_EQ("OnAddMember(obj) OnJoin(500)", TakeLog());

    // A later member of another group is kept but not listed.
    std::vector<uint8_t> add(28, 0);
    // Byte 1 stays 0, the sub-id of a single added member; its entry starts at byte 2, so 28 is
    // the exact length.
    add[0] = 116;
    PutEntry(add, 2, 22, 0, 2, 0, "Cid");
    Receive(add);
    EXPECT_EQ("", TakeLog());
    ASSERT_NE(nullptr, m_Team.FindMember(22));
    add.pop_back();
    // A fresh id is needed, since 22 is already in the list and would hide whether the short
    // record was taken.
    PutU32(add, 2, 23);
    Receive(add);
    EXPECT_EQ(nullptr, m_Team.FindMember(23)) << "a short entry adds nobody";
}

TEST_F(TeamMgrTest, OwnGroupChangeDeletesTheOldGroupBeforeAddingTheNew)
{
    Receive(Join(1, {{20, 1, "Ann"}, {21, 1, "Bob"}, {22, 2, "Cid"}}));
    TakeLog();
    // Sub-id 5 carries the member id in bytes 2 to 5 and the new group in byte 6. The event's
    // first argument is the group left behind, here 1.
    Receive({116, 5, 7, 0, 0, 0, 2});
    EXPECT_EQ(2, m_Team.OwnGroup());
    EXPECT_EQ("OnMembChgGroup(1,obj) OnDelMember(obj,-1) OnDelMember(obj,-1) OnAddMember(obj)", TakeLog());

    // Another member leaving the own group, then one joining it.
    Receive({116, 5, 22, 0, 0, 0, 3});
    EXPECT_EQ("OnMembChgGroup(2,obj) OnDelMember(obj,-1)", TakeLog());
    Receive({116, 5, 20, 0, 0, 0, 2});
    EXPECT_EQ("OnMembChgGroup(1,obj) OnAddMember(obj)", TakeLog());
    Receive({116, 5, 99, 0, 0, 0, 2});
    Receive({116, 5, 20, 0, 0, 0});
    EXPECT_EQ("", TakeLog()) << "an absent member and a short record change nothing";
}

TEST_F(TeamMgrTest, SearchTablesPutTheLastCaptainFirst)
{
    // Detail result: value 9, entries "A" (captain), "B", "C" (captain).
    std::vector<uint8_t> d(71 + 3 * 19, 0);
    d[0] = 116;
    d[1] = 8;
    d[70] = 9;
    const char* names[] = {"A", "B", "C"};
    // The low four bits decide: 2 marks a captain whether the high bits are 4 or 5.
    const uint8_t roles[] = {0x42, 0x40, 0x52};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(d.data() + 71 + 19 * i, names[i], 1);
        d[71 + 19 * i + 18] = roles[i];
    }
    // In the log "tab2" is the number of keys and "+1" says that index 1 is set. C replaces A at
    // index 1, so three entries leave two keys.
    Receive(d);
    // Index 1 (the later captain) and index 2 (B).
    EXPECT_EQ("OnSearchDetailRet(9,tab2+1)", TakeLog());
    d.resize(71 + 19 + 18);  // the second entry cut short
    Receive(d);
    EXPECT_EQ("OnSearchDetailRet(9,tab1+1)", TakeLog());

    // Member list of two without a captain: index 1 stays empty.
    Receive({116, 10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 1});
    EXPECT_EQ("OnSearchTeamMemInfo(tab2)", TakeLog());

    // Team search: A = 0x21; two whole entries and a partial one.
    std::vector<uint8_t> s(3 + 78 * 2 + 40, 0);
    s[0] = 116;
    s[1] = 7;
    // The low four bits come out as the first event argument (1) and the high four as the second
    // (2).
    s[2] = 0x21;
    Receive(s);
    EXPECT_EQ("OnSearchRet(1,2,tab2+1)", TakeLog());

    // Special search: the count says 3, the record holds 1.
    std::vector<uint8_t> sp(3 + 91, 0);
    sp[0] = 116;
    sp[1] = 11;
    sp[2] = 3;
    std::memcpy(sp.data() + 3 + 4, "Cap", 3);
    sp[3 + 85] = 40;
    // The length limits the table, not the count byte: (94 - 3) / 91 gives one entry.
    Receive(sp);
    EXPECT_EQ("OnSpcTeamSearchRet(tab1+1)", TakeLog());
}

TEST_F(TeamMgrTest, ShortAndUnknownRecordsAreDropped)
{
    Receive(Join(1, {{20, 1, "Ann"}}));
    TakeLog();
    // Known sub-ids with too few bytes, a record without any sub-id, and the unknown sub-id 200.
    // The sub-id 2 record names Ann, a real member, so only its length can cause the drop.
    const std::vector<std::vector<uint8_t>> kRecords = {
        {116}, {116, 0}, {116, 1, 1}, {116, 2, 20, 0, 0, 0}, {116, 6, 1}, {116, 7}, {116, 8, 0}, {116, 9},
        {116, 10, 0}, {116, 11}, {116, 12}, {116, 200},
    };
    for (const auto& r : kRecords)
        Receive(r);
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(2u, m_Team.GetMembers().size());
}

TEST_F(TeamMgrTest, MarksMembersAndExit)
{
    // Marks 1 to 5 have an effect; 0 and the values above 5 give 0.
    const int32_t kEffects[] = {0, 340, 337, 341, 338, 339, 0, 0};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(kEffects[i], SClientTeamMgr::MarkEffect(i)) << i;

    Receive(Join(1, {{20, 1, "Ann"}}));
    int32_t tmpl = 0;
    int32_t index = 0;
    // Map order: the local player (7), then Ann (20), whose character is unknown.
    EXPECT_EQ(1, m_Team.GetMemberNpcByIdx(1, &tmpl, &index));
    // Sex 1 + 2 * profession 3 + 1 = 8, worked out from the member entry, so it needs no loaded
    // character.
    EXPECT_EQ(1 + 2 * 3 + 1, tmpl);
    EXPECT_EQ(-1, index);
    // Index 2 is past the two members: the call returns 0 and also overwrites the template left
    // from the call before.
    EXPECT_EQ(0, m_Team.GetMemberNpcByIdx(2, &tmpl, &index));
    EXPECT_EQ(0, tmpl);
    EXPECT_EQ(-1, index);

    m_Team.OnExit();
    EXPECT_TRUE(m_Team.GetMembers().empty());
    EXPECT_EQ(0, m_Team.GetRole());
    EXPECT_EQ(0, (*m_Player)->GetTeamId());
}

}  // namespace
