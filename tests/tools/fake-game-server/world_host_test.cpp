// The fake server's shared world on the wire: two clients see each other appear, run, speak and
// leave; a record that claims another's role reaches nobody; a client gone mid-move leaves the
// other playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "system/byte_order.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/fake-game-server/raw_game_client.h"
#include "tools/fake-game-server/fake_world_host.h"

namespace fakeserver_test {
namespace {

Bytes Move(uint32_t role, int32_t x, int32_t y, int32_t dir)
{
    return NamedCall(kFakeMoveCall, Concat({Value('u', role), Value('u', static_cast<uint32_t>(x)),
                                            Value('u', static_cast<uint32_t>(y)), Value('i', static_cast<uint32_t>(dir))}));
}

Bytes ChatLine(const std::string& text)
{
    Bytes r = {15, 0, 1, 0, 0, 0};
    r.insert(r.end(), text.begin(), text.end());
    r.push_back(0);
    return r;
}

Bytes PrivateLine(const std::string& to, const std::string& text)
{
    Bytes r = {15, 1};
    r.insert(r.end(), to.begin(), to.end());
    r.resize(19, 0);
    r.insert(r.end(), text.begin(), text.end());
    r.push_back(0);
    return r;
}

// A string value of a named call.
Bytes StringValue(const std::string& text)
{
    Bytes v = {'s', static_cast<uint8_t>(text.size()), static_cast<uint8_t>(text.size() >> 8)};
    v.insert(v.end(), text.begin(), text.end());
    v.push_back(0);
    return v;
}

// A line cried by the loudspeaker: its call with the text as a string value.
Bytes Cry(const std::string& text) { return NamedCall("ReqChatBS", StringValue(text)); }

// A character record of that category about that id.
std::function<bool(const Bytes&)> About(uint8_t category, uint32_t id)
{
    return [category, id](const Bytes& r) { return r.size() >= 5 && r[0] == category && SLoadLe32(r.data() + 1) == id; };
}

// x and y of a packed position.
void Unpack(const uint8_t* p, uint32_t& x, uint32_t& y)
{
    x = p[0] | p[1] << 8 | (p[2] & 1) << 16;
    y = p[2] >> 1 | p[3] << 7 | (p[4] & 3) << 15;
}

// A run of that id's character ending at (x, y). A busy machine may let the host's pause pass
// between two steps, and the pause sends a run of its own first.
std::function<bool(const Bytes&)> RunTo(uint32_t id, uint32_t x, uint32_t y)
{
    return [id, x, y](const Bytes& r) {
        if (r.size() < 12 || r[0] != 37 || SLoadLe32(r.data() + 1) != id)
            return false;
        uint32_t rx = 0, ry = 0;
        Unpack(r.data() + 7, rx, ry);
        return rx == x && ry == y;
    };
}

// The team's record that moves the role of that id out of the group, to the group of no one in the
// game.
std::function<bool(const Bytes&)> LeftGroup(uint32_t id)
{
    return [id](const Bytes& r) {
        return r.size() >= 7 && r[0] == 116 && r[1] == 5 && SLoadLe32(r.data() + 2) == id && r[6] == kFakeGoneGroup;
    };
}

// The numeric value record that gives the character of that id the world's team id.
std::function<bool(const Bytes&)> TeamIdOf(uint32_t id)
{
    return [id](const Bytes& r) {
        return r.size() == 10 && About(29, id)(r) && r[5] == kFakeNumericTeamId &&
               SLoadLe32(r.data() + 6) == kFakeWorldTeamId;
    };
}

class WorldHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Out = fopen(m_OutPath.c_str(), "w");
        ASSERT_NE(m_Out, nullptr);
        m_Host.reset(new SFakeWorldHost(m_Out));
        ASSERT_TRUE(m_Host->Start());
    }
    void TearDown() override
    {
        m_Host.reset();
        if (m_Out)
            fclose(m_Out);
    }
    // Logs the account in and enters its role; reads up to the start-game record.
    void Enter(RawGameClient& c, const std::string& account)
    {
        ASSERT_TRUE(c.Connect(m_Host->GetPort()));
        ASSERT_TRUE(c.LoginAs(account));
        ASSERT_TRUE(c.Until(Category(3, 1)));
        ASSERT_TRUE(c.SelectRole(SFakeWorldHost::RoleOf(account)));
        ASSERT_TRUE(c.Until(Category(22)));
    }
    // Alice, then Bob, in the world, each having seen the other appear.
    void EnterBoth()
    {
        ASSERT_NO_FATAL_FAILURE(Enter(m_A, "alice"));
        ASSERT_NO_FATAL_FAILURE(Enter(m_B, "bob"));
        ASSERT_TRUE(m_B.Until(About(24, 1)));
        ASSERT_TRUE(m_A.Until(About(24, 2)));
    }
    bool Logged(const std::string& text)
    {
        std::ifstream in(m_OutPath);
        for (std::string l; std::getline(in, l);)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool Quiet(RawGameClient& c, const std::function<bool(const Bytes&)>& match, int ms = 300)
    {
        return !c.Until(match, nullptr, ms);
    }

    znvtest::TempDir m_Dir;
    const std::string m_OutPath = m_Dir / "world.out";
    FILE* m_Out = nullptr;
    std::unique_ptr<SFakeWorldHost> m_Host;
    RawGameClient m_A, m_B;
};

TEST_F(WorldHost, TwoRolesSeeEachOtherRunSpeakAndLeave)
{
    Enter(m_A, "alice");
    Enter(m_B, "bob");
    // Each role its own id and name; the newcomer sees the one in the world and is seen by it.
    Bytes rec;
    ASSERT_TRUE(m_B.Until(About(24, 1), &rec));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 37)), "Alice");
    uint32_t x = 0, y = 0;
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, kFakeStartX);
    EXPECT_EQ(y, kFakeStartY);
    ASSERT_TRUE(m_A.Until(About(24, 2), &rec));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 37)), "Bob");
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, kFakeStartX + kFakeRoleSpacing);
    EXPECT_EQ(m_Host->GetRolesInGame(), 2);

    // Alice's steps reach Bob as runs once she went a lag's way from his copy of her
    // (kFakeRelayLag): on beyond where she stands along her walk, facing where the run goes (+y),
    // however she looks.
    ASSERT_TRUE(m_A.Send(Move(1, 3200, 3500, 16384)));
    ASSERT_TRUE(m_B.Until(About(37, 1), &rec));
    EXPECT_EQ(SLoadLe16(rec.data() + 5), 0);
    Unpack(rec.data() + 7, x, y);
    EXPECT_EQ(x, 3200u);
    EXPECT_EQ(y, 3500u + kFakeRelayLead);
    EXPECT_TRUE(Quiet(m_A, About(37, 1)));
    // Once her steps pause, a last run takes his copy of her to where she stands, so she is not
    // shown anew.
    ASSERT_TRUE(m_A.Send(Move(1, 3200, 3600, 0)));
    ASSERT_TRUE(m_B.Until(RunTo(1, 3200, 3600), &rec));
    EXPECT_TRUE(Quiet(m_B, About(24, 1)));

    // Her line reaches both under her name.
    ASSERT_TRUE(m_A.Send(ChatLine("hello Bob")));
    for (RawGameClient* c : {&m_B, &m_A}) {
        ASSERT_TRUE(c->Until(Category(114, 5), &rec));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 2)), "Alice");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 32)), "hello Bob");
    }
    // His private answer reaches her as said by him, and comes back to him as said to her; no one
    // else's line, and no channel line, carries it.
    ASSERT_TRUE(m_B.Send(PrivateLine("Alice", "hi Alice")));
    const struct {
        RawGameClient* client;
        const char* partner;
        uint8_t incoming;
    } kPrivate[] = {{&m_A, "Bob", 0x10}, {&m_B, "Alice", 0}};
    for (const auto& c : kPrivate) {
        ASSERT_TRUE(c.client->Until(Category(114, 6), &rec)) << c.partner;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 2)), c.partner);
        EXPECT_EQ(rec[21], c.incoming) << c.partner;
        EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 26)), 8) << c.partner;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 30)), "hi Alice");
        EXPECT_TRUE(Quiet(*c.client, Category(114, 5))) << c.partner;
    }

    // She walks out of view and back: Bob sees her go and come again where she stands, and she
    // him.
    ASSERT_TRUE(m_A.Send(Move(1, 3100 + kFakeViewRange + 500, 3500, 0)));
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    ASSERT_TRUE(m_A.Until(About(26, 2)));
    ASSERT_TRUE(m_A.Send(Move(1, 3300, 3300, 0)));
    ASSERT_TRUE(m_B.Until(About(24, 1), &rec));
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, 3300u);
    ASSERT_TRUE(m_A.Until(About(24, 2)));

    // She leaves: Bob sees her character go; the host holds where she stood for her return.
    m_A.Close();
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    ASSERT_TRUE(m_Host->GetRolePos("Alice", x, y));
    EXPECT_EQ(x, 3300u);
    Enter(m_A, "alice");
    ASSERT_TRUE(m_B.Until(About(24, 1), &rec));
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, 3300u);
    for (RawGameClient* c : {&m_A, &m_B})
        EXPECT_TRUE(c->m_Faults.empty()) << c->m_Faults.front();
}

// The roles in the game are one team, the first in the world its captain: each is told the team
// with the other as its member, and where the other stands; a walk that pauses tells the other
// where it ended, and so does a crossing to the glade.
TEST_F(WorldHost, TheRolesInTheGameAreOneTeamThatTellsWhereEachStands)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    const auto state = [](uint32_t id) {
        return [id](const Bytes& r) { return r.size() >= 19 && r[0] == 116 && r[1] == 2 && SLoadLe32(r.data() + 2) == id; };
    };
    const struct {
        RawGameClient* client;
        uint8_t role;  // its own role in the team (2 captain)
        uint32_t other;
        const char* name;
        uint32_t x;  // where the other stands
    } kTold[] = {{&m_A, 2, 2, "Bob", kFakeStartX + kFakeRoleSpacing}, {&m_B, 0, 1, "Alice", kFakeStartX}};
    for (const auto& t : kTold) {
        Bytes rec;
        ASSERT_TRUE(t.client->Until(Category(116, 1), &rec)) << t.name;
        ASSERT_GE(rec.size(), 10u + 26u) << t.name;
        EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeWorldTeamId);
        EXPECT_EQ(rec[6], t.role) << t.name;
        EXPECT_EQ(rec.size(), 10u + 26u) << "one member: " << t.name;
        EXPECT_EQ(SLoadLe32(rec.data() + 10), t.other);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 19)), t.name);
        ASSERT_TRUE(t.client->Until(state(t.other), &rec)) << t.name;
        EXPECT_EQ(rec[9], kFakeMapTemplate) << t.name;
        EXPECT_EQ(SLoadLe32(rec.data() + 11), t.x) << t.name;
        EXPECT_EQ(SLoadLe32(rec.data() + 15), kFakeStartY) << t.name;
    }
    ASSERT_TRUE(m_A.Send(Move(1, 3200, 3500, 0)));
    Bytes rec;
    ASSERT_TRUE(m_B.Until(
        [&](const Bytes& r) { return state(1)(r) && SLoadLe32(r.data() + 15) == 3500u; }, &rec));
    EXPECT_TRUE(Quiet(m_A, state(1)));
    ASSERT_TRUE(m_A.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    ASSERT_TRUE(m_B.Until([&](const Bytes& r) { return state(1)(r) && r[9] == kFakeGladeTemplate; }));
}

// A member's character carries the team's id on the other's screen, which tells the client's team
// that he came into view: after the other's own join (his client compares it with its own team id)
// and again each time he comes into view, through the gate or walking back; out of view he goes by
// the plain leave, and no team id goes to a client before its join.
TEST_F(WorldHost, AMemberInViewCarriesTheTeamsIdOnTheOthersScreen)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    const struct {
        RawGameClient* client;
        uint32_t other;
    } kSeen[] = {{&m_A, 2}, {&m_B, 1}};
    for (const auto& s : kSeen) {
        ASSERT_TRUE(s.client->Until(TeamIdOf(s.other))) << s.other;
        const std::vector<Bytes>& seen = s.client->m_Seen;
        const auto join = std::find_if(seen.begin(), seen.end(), Category(116, 1));
        EXPECT_LT(join - seen.begin(), std::find_if(seen.begin(), seen.end(), TeamIdOf(s.other)) - seen.begin())
            << "the team id before the join: " << s.other;
    }
    // Through the gate: Alice leaves Bob's view; he comes after her and each sees the other come,
    // the team's id right after the character.
    ASSERT_TRUE(m_A.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    ASSERT_TRUE(m_A.Until(Category(12)));
    ASSERT_TRUE(m_A.Send(NamedCall("MapLReady")));
    ASSERT_TRUE(m_B.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    for (const auto& s : kSeen) {
        ASSERT_TRUE(s.client->Until(About(24, s.other))) << s.other;
        Bytes rec;
        ASSERT_TRUE(s.client->Next(rec, 30000)) << s.other;
        EXPECT_TRUE(TeamIdOf(s.other)(rec)) << "the record after his character: " << s.other;
    }
    // Walking out of his view and back, she comes again as a member.
    ASSERT_TRUE(m_B.Send(NamedCall("MapLReady")));
    ASSERT_TRUE(m_A.Send(Move(1, kFakeGladeX + kFakeViewRange + 500, kFakeGladeY, 0)));
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    ASSERT_TRUE(m_A.Send(Move(1, kFakeGladeX, kFakeGladeY + 200, 0)));
    ASSERT_TRUE(m_B.Until(About(24, 1)));
    Bytes rec;
    ASSERT_TRUE(m_B.Next(rec, 30000));
    EXPECT_TRUE(TeamIdOf(1)(rec));
    for (RawGameClient* c : {&m_A, &m_B})
        EXPECT_TRUE(c->m_Faults.empty()) << c->m_Faults.front();
}

// Alice's way out of the world: to the role list she is told to leave the world and listed again,
// while Bob sees her character go and her leave his team's group; chosen again, she comes back,
// into the team too. Logged out, she leaves (view and group) and her link closes.
TEST_F(WorldHost, ARoleBackToTheRoleListOrLoggedOutLeavesTheOthersView)
{
    EnterBoth();
    ASSERT_TRUE(m_A.Send(NamedCall("ReqLgRoLs")));
    Bytes rec;
    ASSERT_TRUE(m_A.Until(Category(2), &rec));
    ASSERT_EQ(rec.size(), 5u);
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeS2CBackToRoles);
    ASSERT_TRUE(m_A.Until(Category(3, 0), &rec));
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    // Out of the game, she leaves his team's group too; back in, the team takes her in again: she
    // is sent the team, he that she joined it (not the team anew, which would have his client join
    // again), and each sees the other as a member.
    ASSERT_TRUE(m_B.Until(LeftGroup(1)));
    EXPECT_EQ(m_Host->GetRolesInGame(), 1);
    ASSERT_TRUE(m_A.SelectRole("Alice"));
    ASSERT_TRUE(m_A.Until(Category(22)));
    ASSERT_TRUE(m_A.Until(Category(116, 1), &rec));
    ASSERT_EQ(rec.size(), 10u + 26u);
    EXPECT_EQ(SLoadLe32(rec.data() + 10), 2u);
    ASSERT_TRUE(m_A.Until(TeamIdOf(2)));
    ASSERT_TRUE(m_B.Until(About(24, 1)));
    bool joinedAnew = false;
    ASSERT_TRUE(m_B.Until(
        [&](const Bytes& r) {
            joinedAnew = joinedAnew || Category(116, 1)(r);
            return Category(116, 0)(r);
        },
        &rec));
    EXPECT_FALSE(joinedAnew);
    ASSERT_EQ(rec.size(), 2u + 26u);
    EXPECT_EQ(SLoadLe32(rec.data() + 2), 1u);
    EXPECT_EQ(rec[9], 1) << "her group";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 11)), "Alice");
    ASSERT_TRUE(m_B.Until(TeamIdOf(1)));
    EXPECT_TRUE(Quiet(m_B, Category(116, 1)));

    ASSERT_TRUE(m_A.Send(NamedCall("ReqLgout")));
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    ASSERT_TRUE(m_B.Until(LeftGroup(1)));
    // Read to the link's end: nothing more comes once the host closed it.
    while (m_A.Next(rec, 30000)) {
    }
    EXPECT_TRUE(Logged("world: client 0 logged out"));
    EXPECT_EQ(m_Host->GetRolesInGame(), 1);
    for (RawGameClient* c : {&m_A, &m_B})
        EXPECT_TRUE(c->m_Faults.empty()) << c->m_Faults.front();
}

TEST_F(WorldHost, NamedRolesKeepTheirIdsWhoeverLogsInFirst)
{
    m_Host.reset(new SFakeWorldHost(m_Out));
    ASSERT_TRUE(m_Host->AddRole("Alice"));
    ASSERT_TRUE(m_Host->AddRole("Bob"));
    EXPECT_FALSE(m_Host->AddRole("Bob"));
    ASSERT_TRUE(m_Host->Start());
    Enter(m_B, "bob");
    Bytes rec;
    const auto& seen = m_B.m_Seen;
    bool found = false;
    for (const Bytes& r : seen)
        if (!r.empty() && r[0] == 4) {
            EXPECT_EQ(SLoadLe32(r.data() + 1), 2u);
            found = true;
        }
    EXPECT_TRUE(found);
    Enter(m_A, "alice");
    ASSERT_TRUE(m_B.Until(About(24, 1), &rec));
    uint32_t x = 0, y = 0;
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, kFakeStartX);
    // An account not named beforehand comes after them.
    RawGameClient carol;
    Enter(carol, "carol");
    ASSERT_TRUE(m_A.Until(About(24, 3), &rec));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 37)), "Carol");
}

// Each role wears its calling's character template on the others' screens, as on its own: Bob,
// a role of the second calling, is listed so and seen so by Alice; a role of no calling is refused.
TEST_F(WorldHost, ARoleAppearsToTheOthersInItsCallingsTemplate)
{
    m_Host.reset(new SFakeWorldHost(m_Out));
    ASSERT_TRUE(m_Host->AddRole("Alice"));
    ASSERT_TRUE(m_Host->AddRole("Bob", 1));
    EXPECT_FALSE(m_Host->AddRole("Carol", kFakeCallings));
    ASSERT_TRUE(m_Host->Start());
    ASSERT_TRUE(m_B.Connect(m_Host->GetPort()));
    ASSERT_TRUE(m_B.LoginAs("bob"));
    Bytes rec;
    // The role list: its one entry's calling.
    ASSERT_TRUE(m_B.Until([](const Bytes& r) { return r.size() >= 14 + 55 && r[0] == 3; }, &rec));
    EXPECT_EQ(rec[14 + 18], 1);
    ASSERT_TRUE(m_B.SelectRole("Bob"));
    ASSERT_TRUE(m_B.Until(Category(22)));
    Enter(m_A, "alice");
    const struct {
        RawGameClient* watcher;
        uint32_t seen;
        uint16_t templateId;
    } kSeen[] = {{&m_A, 2, SFakeCallingTemplate(1)}, {&m_B, 1, SFakeCallingTemplate(0)}};
    for (const auto& c : kSeen) {
        ASSERT_TRUE(c.watcher->Until(About(24, c.seen), &rec)) << c.seen;
        ASSERT_GE(rec.size(), 11u);
        const uint64_t packed = SLoadLe32(rec.data() + 5) | uint64_t{SLoadLe16(rec.data() + 9)} << 32;
        EXPECT_EQ(packed >> 34 & 0x3FFF, c.templateId) << c.seen;
    }
    EXPECT_NE(SFakeCallingTemplate(1), SFakeCallingTemplate(0));
}

TEST_F(WorldHost, ARoleThroughTheGateLeavesTheOthersView)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    // Alice crosses to the glade: each leaves the other's view, and she is told where she arrives.
    ASSERT_TRUE(m_A.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    ASSERT_TRUE(m_A.Until(About(26, 2)));
    Bytes rec;
    ASSERT_TRUE(m_A.Until(Category(12), &rec));
    EXPECT_EQ(SLoadLe16(rec.data() + 1), kFakeGladeTemplate);
    // Her steps there, once she stands on it, reach nobody on the meadow; back through the gate,
    // Bob sees her again, come out by the meadow's gate she crossed at.
    ASSERT_TRUE(m_A.Send(NamedCall("MapLReady")));
    ASSERT_TRUE(m_A.Send(Move(1, kFakeStartX + kFakeRoleSpacing, kFakeStartY, 0)));
    EXPECT_TRUE(Quiet(m_B, About(37, 1)));
    ASSERT_TRUE(m_A.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeMapTemplate), Value('i', 0)}))));
    ASSERT_TRUE(m_B.Until(About(24, 1), &rec));
    uint32_t x = 0, y = 0;
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, kFakeFromGladeX);
    EXPECT_EQ(y, kFakeFromGladeY);
}

// Two roles crossing to the glade arrive side by side, each seeing the other where the other stands.
TEST_F(WorldHost, RolesThroughTheGateArriveSideBySide)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    ASSERT_TRUE(m_A.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    ASSERT_TRUE(m_A.Until(Category(12)));
    ASSERT_TRUE(m_B.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    Bytes rec;
    uint32_t x = 0, y = 0;
    ASSERT_TRUE(m_A.Until(About(24, 2), &rec));
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, kFakeGladeX - kFakeRoleSpacing);
    EXPECT_EQ(y, kFakeGladeY);
    ASSERT_TRUE(m_B.Until(About(24, 1), &rec));
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, kFakeGladeX);
    EXPECT_EQ(y, kFakeGladeY);
}

// A step the client reports after asking to cross (its walk to the gate runs on until the new map
// comes) was taken on the map it left: the role stays where the host placed it on the new map, and
// one who crosses after it sees it there. Taken as a step on the glade, it put her out of his view
// there until she walked again.
TEST_F(WorldHost, AStepTakenBeforeTheNewMapCameLeavesTheRoleWhereItArrived)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    ASSERT_TRUE(m_A.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    ASSERT_TRUE(m_A.Send(Move(1, 3800, 4150, 0)));
    ASSERT_TRUE(m_A.Until(Category(12)));
    ASSERT_TRUE(m_A.Send(NamedCall("MapLReady")));
    // Her line's echo: the host took all she sent before it.
    ASSERT_TRUE(m_A.Send(ChatLine("here")));
    ASSERT_TRUE(m_A.Until(Category(114, 5)));
    uint32_t x = 0, y = 0;
    ASSERT_TRUE(m_Host->GetRolePos("Alice", x, y));
    EXPECT_EQ(x, kFakeGladeX);
    EXPECT_EQ(y, kFakeGladeY);
    ASSERT_TRUE(m_B.Send(NamedCall("ReqTrans", Concat({Value('u', kFakeGladeTemplate), Value('i', 0)}))));
    Bytes rec;
    ASSERT_TRUE(m_B.Until(About(24, 1), &rec));
    Unpack(rec.data() + 5, x, y);
    EXPECT_EQ(x, kFakeGladeX);
    EXPECT_EQ(y, kFakeGladeY);
    ASSERT_TRUE(m_A.Until(About(24, 2)));
    // Once she stands there her steps count again: Bob sees her run.
    ASSERT_TRUE(m_B.Send(NamedCall("MapLReady")));
    ASSERT_TRUE(m_A.Send(Move(1, kFakeGladeX, kFakeGladeY + 400, 0)));
    EXPECT_TRUE(m_B.Until(About(37, 1)));
}

// A private line to a role out of the game (gone, or never in it) reaches no one: the speaker is
// told so by a notice, and the line does not come back to him as said.
TEST_F(WorldHost, APrivateLineToARoleOutOfTheGameIsAnsweredByANotice)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    m_A.Close();
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    for (const char* to : {"Alice", "Carol"}) {
        ASSERT_TRUE(m_B.Send(PrivateLine(to, "are you there")));
        Bytes rec;
        ASSERT_TRUE(m_B.Until(Category(114, 1), &rec)) << to;
        ASSERT_GT(rec.size(), 6u);
        EXPECT_EQ(rec[5], 1) << "a runtime message: " << to;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 6)), SFakeNotInGame(to));
        EXPECT_TRUE(Quiet(m_B, Category(114, 6))) << to;
        EXPECT_TRUE(Logged(std::string("world: Bob said to ") + to + ", who is not in the game: are you there"));
    }
    EXPECT_TRUE(m_B.m_Faults.empty()) << m_B.m_Faults.front();
}

// A recent contact asked for by a client (as its chat-partner list asks for a private line's
// speaker) is listed among the role's contacts with whether he is in the game, and his leaving and
// coming back are told to it; a name of no role of the world, or the role's own, lists no one.
TEST_F(WorldHost, ARoleAmongAnothersContactsIsToldGoingAndComing)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    for (const char* name : {"Carol", "Alice"})
        ASSERT_TRUE(m_A.Send(NamedCall("FAddFrd", Concat({StringValue(name), Value('u', kFakeRecentKind)}))));
    ASSERT_TRUE(m_A.Send(NamedCall("FAddFrd", Concat({StringValue("Bob"), Value('u', kFakeRecentKind)}))));
    const auto about = [](uint8_t sub) {
        return [sub](const Bytes& r) {
            return r.size() > 24 && r[0] == 117 && r[1] == sub && std::string(reinterpret_cast<const char*>(r.data() + 2)) == "Bob";
        };
    };
    Bytes rec;
    ASSERT_TRUE(m_A.Until(Category(117, 1), &rec));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 2)), "Bob") << "only a role of the world, not her own";
    EXPECT_EQ(SLoadLe32(rec.data() + 19), kFakeRecentKind);
    EXPECT_EQ(rec[23] >> 4, 1) << "in the game";
    const struct {
        const char* what;
        uint8_t online;
    } kTold[] = {{"gone", 0}, {"back", 1}};
    for (const auto& t : kTold) {
        if (t.online) {
            ASSERT_NO_FATAL_FAILURE(Enter(m_B, "bob"));
        } else {
            m_B.Close();
        }
        ASSERT_TRUE(m_A.Until(about(2), &rec)) << t.what;
        EXPECT_EQ(rec[20] >> 4, t.online) << t.what;
    }
    EXPECT_TRUE(Logged("world: told Alice that Bob is out of the game"));
    EXPECT_TRUE(Logged("world: told Alice that Bob is in the game"));
}

TEST_F(WorldHost, ARecordClaimingAnotherRoleReachesNobody)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    ASSERT_TRUE(m_A.Send(Move(2, 3000, 3000, 0)));
    // A malformed one goes the same way.
    ASSERT_TRUE(m_A.Send(NamedCall(kFakeMoveCall, Value('u', 1))));
    EXPECT_TRUE(Quiet(m_B, [](const Bytes& r) { return !r.empty() && (r[0] == 37 || r[0] == 24 || r[0] == 26); }));
    EXPECT_TRUE(Quiet(m_A, [](const Bytes& r) { return !r.empty() && (r[0] == 37 || r[0] == 24 || r[0] == 26); }));
    // Her line's echo: the host took the moves before it, and wrote why it refused them.
    ASSERT_TRUE(m_A.Send(ChatLine("mine")));
    ASSERT_TRUE(m_A.Until(Category(114, 5)));
    uint32_t x = 0, y = 0;
    ASSERT_TRUE(m_Host->GetRolePos("Bob", x, y));
    EXPECT_EQ(x, kFakeStartX + kFakeRoleSpacing);
    EXPECT_TRUE(Logged("world: refused a move of Alice (role 1) that claims role 2"));
    EXPECT_TRUE(Logged("world: refused a move of Alice that is no (role, x, y, direction)"));
}

// A line cried by the loudspeaker reaches every role, the crier too, under the crier's name in
// the loudspeaker's channel as a big-speaker line; a call without its text reaches no one.
TEST_F(WorldHost, ALineCriedByTheLoudspeakerReachesEveryRole)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth());
    ASSERT_TRUE(m_A.Send(NamedCall("ReqChatBS")));
    ASSERT_TRUE(m_B.Send(Cry("fair at noon")));
    Bytes rec;
    for (RawGameClient* c : {&m_A, &m_B}) {
        ASSERT_TRUE(c->Until(Category(114, 5), &rec));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 2)), "Bob");
        EXPECT_EQ(SLoadLe32(rec.data() + 22), kFakeSpeakerChannel);
        EXPECT_EQ(SLoadLe32(rec.data() + 26), kFakeBigSpeakerKind);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 32)), "fair at noon");
        EXPECT_TRUE(Quiet(*c, Category(114, 5)));
    }
    EXPECT_TRUE(Logged("world: Bob cried by the loudspeaker: fair at noon"));
}

TEST_F(WorldHost, AClientGoneMidMoveLeavesTheOtherPlaying)
{
    Enter(m_A, "alice");
    Enter(m_B, "bob");
    ASSERT_TRUE(m_B.Until(About(24, 1)));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(m_A.Send(Move(1, 3200 + 10 * static_cast<uint32_t>(i), 3300, 0)));
    // The next move cut off after half its bytes, then the link closes.
    Bytes frame = Move(1, 3500, 3300, 0);
    const uint32_t n = static_cast<uint32_t>(frame.size());
    frame.insert(frame.begin(), {static_cast<uint8_t>(n), 0, 0, 0});
    frame.resize(frame.size() / 2);
    ASSERT_TRUE(m_A.SendRaw(frame));
    m_A.Close();
    ASSERT_TRUE(m_B.Until(About(26, 1)));
    ASSERT_TRUE(m_B.Until(LeftGroup(1)));
    EXPECT_TRUE(Logged("world: Alice left the group of team 9, told to Bob"));
    EXPECT_EQ(m_Host->GetRolesInGame(), 1);
    // Bob plays on: his steps and lines are taken, and nobody is told of Alice again.
    ASSERT_TRUE(m_B.Send(Move(2, 3600, 3200, 0)));
    ASSERT_TRUE(m_B.Send(ChatLine("still here")));
    Bytes rec;
    ASSERT_TRUE(m_B.Until(Category(114, 5), &rec));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 32)), "still here");
    uint32_t x = 0, y = 0;
    ASSERT_TRUE(m_Host->GetRolePos("Bob", x, y));
    EXPECT_EQ(x, 3600u);
    EXPECT_TRUE(m_B.m_Faults.empty()) << m_B.m_Faults.front();
}

}  // namespace
}  // namespace fakeserver_test
