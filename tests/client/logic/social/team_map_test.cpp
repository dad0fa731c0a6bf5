// The team module on a real map: member states of loaded characters and following the captain's
// map line; the roll and item messages over written item templates.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/logic_world.h"
#include "client/logic/social/team_mgr.h"
#include "tests/client/logic/item/item_test_util.h"
#include "tests/client/logic/map/map_test_util.h"
#include "tests/support/local_player.h"
#include "tests/support/recording_connection.h"
#include "tests/support/test_logic_links.h"

namespace {

const char* const kTeamMapEvents =
    "OnTeamEvent = setmetatable({}, {__index = function(t, k) return function(...)\n"
    "  local a = {} for i = 1, select('#', ...) do local v = select(i, ...)\n"
    "  a[#a + 1] = type(v) == 'userdata' and 'obj' or tostring(v) end\n"
    "  LOG[#LOG + 1] = k .. '(' .. table.concat(a, ',') .. ')' end end})\n";

void TeamMapPutU32(std::vector<uint8_t>& m, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A member state (sub-id 2): level 9, map template, line, position, flags.
std::vector<uint8_t> TeamMapState(uint32_t id, int map, int line, int32_t x, uint8_t flags)
{
    std::vector<uint8_t> m(37, 0);
    m[0] = 116;
    m[1] = 2;
    TeamMapPutU32(m, 2, id);
    m[6] = 9;
    m[9] = static_cast<uint8_t>(map);
    m[10] = static_cast<uint8_t>(line);
    TeamMapPutU32(m, 11, static_cast<uint32_t>(x));
    m[27] = flags;
    return m;
}

class TeamMapTest : public maptest::MapFixture {
protected:
    void SetUp() override
    {
        maptest::MapFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_Env->DoString(kTeamMapEvents));
        SSetClientCore(&m_Core);
        World().m_pNpcSet = &m_Set;
        World().m_pClientTeamMgr = &m_Team;
        ASSERT_TRUE(m_Team.Init());
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Map = OpenMap(1);
        ASSERT_NE(nullptr, m_Map);
        m_Map->SetInstanceId(3);  // the line of a world map
        m_Player.reset(new znvtest::LocalPlayer(7, "Me"));
        SNpc* own = SpawnLocal(m_Map, 100, 200);
        ASSERT_NE(nullptr, own);
        (*m_Player)->SetNpcIndex(own->GetIndex());
        m_Set.RegisterPlayerNpc(7, own->GetIndex());
    }
    void TearDown() override
    {
        m_Team.OnExit();
        m_Player.reset();
        SGetClientCommunication()->SetConnection(nullptr);
        SSetClientCore(nullptr);
        maptest::MapFixture::TearDown();
    }
    void Receive(std::vector<uint8_t> m) { m_Team.ProcessSvrMsg(m.data(), static_cast<uint32_t>(m.size())); }
    // Joins team 500 with the given own role; member 20 is the captain, 21 another member.
    void JoinAs(int role)
    {
        std::vector<uint8_t> m(10 + 2 * 26, 0);
        m[0] = 116;
        m[1] = 1;
        TeamMapPutU32(m, 2, 500);
        m[6] = static_cast<uint8_t>(role);
        TeamMapPutU32(m, 10, 20);
        m[10 + 5] = 2;
        std::memcpy(&m[10 + 9], "Cap", 3);
        TeamMapPutU32(m, 36, 21);
        std::memcpy(&m[36 + 9], "Bob", 3);
        Receive(m);
    }
    size_t LineSwitches() const
    {
        const uint32_t crc = SToCrc32("ChgCnl", 6);
        size_t n = 0;
        for (const auto& r : m_Conn.m_Sent)
            n += r.size() >= 5 && r[0] == 0 && std::memcmp(&r[1], &crc, 4) == 0;
        return n;
    }

    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientTeamMgr m_Team;
    RecordingConnection m_Conn;
    SLMap* m_Map = nullptr;
    std::unique_ptr<znvtest::LocalPlayer> m_Player;
};

TEST_F(TeamMapTest, LoadedCharactersKeepTheirOwnValues)
{
    JoinAs(0);
    const SClientTeamMemberInfo* own = m_Team.FindMember(7);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(1, own->MapId);
    EXPECT_EQ(3, own->MapLine);
    EXPECT_EQ(100, own->PosX);

    // The own character is on the map: the client's position and line win over the message's.
    Receive(TeamMapState(7, 1, 9, 5000, 0));
    EXPECT_EQ(100, own->PosX);
    EXPECT_EQ(3, own->MapLine);
    EXPECT_EQ(1, own->Level);
    // The captain's character is unknown here: the message stands.
    Receive(TeamMapState(20, 1, 5, 5000, 1));
    const SClientTeamMemberInfo* cap = m_Team.FindMember(20);
    ASSERT_NE(nullptr, cap);
    EXPECT_EQ(5000, cap->PosX);
    EXPECT_EQ(5, cap->MapLine);
    EXPECT_EQ(9, cap->Level);
}

TEST_F(TeamMapTest, MembersFollowTheCaptainsLineOnlyWhenBothAskForIt)
{
    const struct {
        int ownRole;
        uint8_t capFlags;
        int capMap;
        int capLine;
        uint8_t ownFlags;
        size_t switches;
    } kCases[] = {
        {0, 1, 1, 5, 1, 1},  // captain on another line of this map
        {0, 1, 1, 3, 1, 0},  // already on its line
        {0, 1, 1, 0, 1, 0},  // no line
        {0, 1, 2, 5, 1, 0},  // another map
        {0, 0, 1, 5, 1, 0},  // the captain does not lead
        {0, 1, 1, 5, 0, 0},  // the member does not follow
        {2, 1, 1, 5, 1, 0},  // the local player is the captain
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.ownRole << " " << int(c.capFlags) << " " << c.capMap << " "
                                        << c.capLine << " " << int(c.ownFlags));
        m_Conn.m_Sent.clear();
        JoinAs(c.ownRole);
        Receive(TeamMapState(20, c.capMap, c.capLine, 0, c.capFlags));
        Receive(TeamMapState(7, 1, 0, 0, c.ownFlags));
        EXPECT_EQ(c.switches, LineSwitches());
    }
}

class TeamItemTest : public itemtest::ItemFixture {
protected:
    std::vector<std::pair<int, std::vector<itemtest::TemplateRow>>> Templates() override
    {
        return {{itemtest::T_QUEST, {itemtest::Named("die")}}};
    }
    void Receive(const std::string& m)
    {
        m_Team.ProcessSvrMsg(itemtest::Bytes(m), itemtest::Len(m));
    }
    std::string Message(int sub, const SItemTemplateId& id) const
    {
        std::string m(6, '\0');
        m[0] = 116;
        m[1] = static_cast<char>(sub);
        itemtest::PutU32(m, 2, 42);
        return m + itemtest::Record(id, 0, 0, 1, 0, "");
    }
    SClientTeamMgr m_Team;
};

TEST_F(TeamItemTest, RollAndItemMessagesHandOverATemporaryItem)
{
    ASSERT_TRUE(m_Env->DoString(kTeamMapEvents));
    Receive(Message(3, Id(3, 1, 0, 0)));
    Receive(Message(4, Id(3, 1, 0, 0)));
    EXPECT_EQ("OnTeamGamble(obj) OnTeamItemEvent(obj)", TakeLog());
    EXPECT_EQ(0, SGetItemPool()->GetUsedCount()) << "the item lives outside the pool";

    // No template row, a record cut short, a record whose trailing length runs past its end.
    Receive(Message(3, Id(3, 9, 0, 0)));
    Receive(Message(3, Id(3, 1, 0, 0)).substr(0, 6 + 79));
    std::string bad = Message(4, Id(3, 1, 0, 0));
    itemtest::PutU32(bad, 6 + 76, 5);
    Receive(bad);
    Receive(std::string("\x74\x03\x2a\x00\x00\x00", 6));
    EXPECT_EQ("", TakeLog());
}

}  // namespace
