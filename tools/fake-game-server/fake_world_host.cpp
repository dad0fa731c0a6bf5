// The shared world of the fake game server: accept, framing, the login road per client and the
// relay of moves, chat lines and departures between the roles.
#include "tools/fake-game-server/fake_world_host.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "system/byte_order.h"

namespace {

// Steady time, so a change of the wall clock cannot shorten or stretch the settle wait. Only
// differences between two readings mean anything.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A decoded integer argument ("i:-5" or "u:7"); false for another kind.
bool IntArg(const std::string& arg, int64_t& v)
{
    // A bare "i:" is refused here, because strtoll would read the empty rest as a valid 0.
    if (arg.size() < 3 || (arg[0] != 'i' && arg[0] != 'u') || arg[1] != ':')
        return false;
    char* end = nullptr;
    v = strtoll(arg.c_str() + 2, &end, 10);
    // The digits must run to the end of the string: "i:-5" gives -5, "i:5x" is refused. A number
    // beyond 64 bits comes back clamped, so callers still check their own ranges.
    return end && !*end;
}

}  // namespace

SFakeWorldHost::SFakeWorldHost(FILE* out) : m_Out(out) {}

// The thread has to be joined before the members it uses go, and destroying a joinable std::thread
// would end the process.
SFakeWorldHost::~SFakeWorldHost() { Stop(); }

// Opens the listening socket and starts the loop thread. Returns false when the host is already
// listening or the socket cannot be opened; in both cases no thread is started.
bool SFakeWorldHost::Start(uint16_t port)
{
    if (m_ListenFd >= 0)
        return false;
    m_ListenFd = SFakeListen(port, m_Port);
    if (m_ListenFd < 0)
        return false;
    // Cleared before the thread starts, or a host started again after Stop would leave its loop at
    // once.
    m_Stop = false;
    m_Thread = std::thread(&SFakeWorldHost::Loop, this);
    return true;
}

void SFakeWorldHost::Stop()
{
    // The listening descriptor doubles as the "running" mark, so a second Stop, or one without a
    // Start, does nothing.
    if (m_ListenFd < 0)
        return;
    m_Stop = true;
    // Joined before any socket is closed: the loop thread polls these descriptors and walks
    // m_Clients without a lock.
    if (m_Thread.joinable())
        m_Thread.join();
    for (SClient& c : m_Clients)
        if (c.m_Fd >= 0)
            ::close(c.m_Fd);
    m_Clients.clear();
    ::close(m_ListenFd);
    m_ListenFd = -1;
}

// Derives the role's name from the account: the first 16 bytes, with the first one in upper case.
// "anna" and "Anna" thus share the role "Anna", as do long accounts that differ only after their
// 16th byte.
std::string SFakeWorldHost::RoleOf(const std::string& account)
{
    std::string role = account.substr(0, 16);
    if (role.empty())
        return "Player";
    // The cast to unsigned char is needed because toupper is undefined for a negative char, which
    // a byte above 127 can be.
    role[0] = static_cast<char>(toupper(static_cast<unsigned char>(role[0])));
    return role;
}

// Counts the roles held by a link. A role that is logged in but has not entered has m_Client at -1
// and is not counted.
int SFakeWorldHost::GetRolesInGame()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    int n = 0;
    for (const SRole& r : m_Roles)
        n += r.m_Client >= 0 ? 1 : 0;
    return n;
}

bool SFakeWorldHost::GetRolePos(const std::string& role, uint32_t& x, uint32_t& y)
{
    // The loop thread changes positions, maps and m_Client under this mutex, so a caller on
    // another thread gets x and y of the same step.
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const SRole& r : m_Roles)
        if (r.m_World->GetRole() == role) {
            // A role out of the game is found too, with the place where it was last. For an
            // unknown name x and y stay untouched.
            x = r.m_X;
            y = r.m_Y;
            return true;
        }
    return false;
}

// The host's one worker. Each pass waits on the sockets, ends the walks that have settled, accepts
// a new link, reads the ready ones and last closes those marked. Handlers run here one after
// another, so they never overlap.
void SFakeWorldHost::Loop()
{
    while (!m_Stop) {
        // Built anew each pass because links come and go. Entry 0 is the listening socket.
        std::vector<pollfd> fds = {{m_ListenFd, POLLIN, 0}};
        // Maps a poll entry back to its client: with slot 0 free and slots 1 and 2 open, fds[1] is
        // client 1, so which[0] is 1.
        std::vector<int> which;
        for (size_t i = 0; i < m_Clients.size(); ++i)
            if (m_Clients[i].m_Fd >= 0) {
                fds.push_back({m_Clients[i].m_Fd, POLLIN, 0});
                which.push_back(static_cast<int>(i));
            }
        // The 5 ms limit keeps the loop turning while the sockets are quiet, so that settled walks
        // are relayed and m_Stop is noticed.
        const int ready = ::poll(fds.data(), fds.size(), 5);
        // Runs before the ready check, since a walk ends precisely when no more records come in.
        RelaySettled();
        if (ready <= 0)
            continue;
        // Accepting before reading is harmless to the indexes in which: a new link takes a free
        // slot or a new one at the end, never one that was polled.
        if (fds[0].revents & POLLIN)
            Accept();
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                Read(which[i - 1]);
        // Links are closed only after the reads, so no slot is emptied while a handler or the poll
        // list still refers to it.
        for (size_t i = 0; i < m_Clients.size(); ++i)
            if (m_Clients[i].m_Closing)
                Close(static_cast<int>(i));
    }
}

void SFakeWorldHost::Accept()
{
    // The accepted socket is left blocking, which Send relies on to write whole frames; Read asks
    // for no waiting on its own call.
    const int fd = ::accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    SClient client;
    client.m_Fd = fd;
    // A free slot is used again before the list grows. Slots are never removed while the host
    // runs, because roles hold their client by index.
    for (size_t i = 0; i < m_Clients.size(); ++i)
        if (m_Clients[i].m_Fd < 0) {
            m_Clients[i] = client;
            Log("world: client " + std::to_string(i) + " connected");
            return;
        }
    m_Clients.push_back(client);
    Log("world: client " + std::to_string(m_Clients.size() - 1) + " connected");
}

// Takes what one recv gives, appends it to the client's buffer and handles each complete record in
// it. Whatever the buffer of 16384 bytes did not take is reported by the next poll.
void SFakeWorldHost::Read(int c)
{
    SClient& client = m_Clients[static_cast<size_t>(c)];
    uint8_t buf[16384];
    const ssize_t got = ::recv(client.m_Fd, buf, sizeof(buf), MSG_DONTWAIT);
    // Zero bytes means the peer has closed. EAGAIN, EWOULDBLOCK and EINTR only mean there is
    // nothing to read now, so the link stays.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        client.m_Closing = true;
        return;
    }
    if (got < 0)
        return;
    client.m_In.insert(client.m_In.end(), buf, buf + got);
    size_t pos = 0;
    // Tested before each record, because handling one can mark the link: records that follow a
    // logout in the same buffer are not handled.
    while (!m_Clients[static_cast<size_t>(c)].m_Closing) {
        std::vector<uint8_t>& in = m_Clients[static_cast<size_t>(c)].m_In;
        // A frame is a four-byte length, low byte first, and then that many bytes. With 3 0 0 0
        // and three bytes after it, len is 3 and pos moves on by 7.
        if (in.size() - pos < 4)
            break;
        const uint32_t len = SLoadLe32(in.data() + pos);
        // Checked before waiting for the body, or a wild length would have the buffer grow towards
        // it.
        if (len > SFakeGameServer::kMaxRecord) {
            Log("world: client " + std::to_string(c) + " sent a record of " + std::to_string(len) + " bytes; closed");
            m_Clients[static_cast<size_t>(c)].m_Closing = true;
            return;
        }
        // An incomplete record stays in the buffer until a later read brings the rest. Subtracting
        // from the size, rather than adding to len, keeps the test free of overflow.
        if (in.size() - pos - 4 < len)
            break;
        const SFakeRecord rec = SFakeDecode(in.data() + pos + 4, len);
        pos += 4 + len;
        Handle(c, rec);
    }
    std::vector<uint8_t>& in = m_Clients[static_cast<size_t>(c)].m_In;
    // The handled bytes are dropped once, after the loop, which leaves just the unfinished tail
    // for the next read.
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min(pos, in.size())));
}

// Answers the transport's needs first (the keep-alive echo, the acknowledgement), then picks one
// handler. Named calls are told apart by the checksum of their name, and a record that fits no
// branch is acknowledged, if reliable, and otherwise ignored.
void SFakeWorldHost::Handle(int c, const SFakeRecord& rec)
{
    if (rec.m_IsKeepAlive) {
        uint8_t echo[5] = {1};
        // The echo is a 1 followed by the four bytes found at offset 2 of the keep-alive.
        memcpy(echo + 1, rec.m_Inner.data() + 2, 4);
        Send(c, SFakeBytes(echo, echo + sizeof(echo)));
        return;
    }
    // The acknowledgement goes out before the handler's own answers, with the sequence low byte
    // first: sequence 258 is sent as 82 02 01 00 00.
    if (rec.m_Reliable)
        Send(c, {0x82, static_cast<uint8_t>(rec.m_Sequence), static_cast<uint8_t>(rec.m_Sequence >> 8),
                 static_cast<uint8_t>(rec.m_Sequence >> 16), static_cast<uint8_t>(rec.m_Sequence >> 24)});
    if (rec.m_Category == 2 && rec.m_LoginSubId == 0)
        Login(c, rec);
    else if (rec.m_Category == 2 && rec.m_LoginSubId == 3)
        Enter(c);
    else if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc(kFakeMoveCall))
        Move(c, rec);
    else if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("ReqTrans"))
        Travel(c, rec);
    else if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("MapLReady"))
        Arrived(c);
    else if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("ReqLgout"))
        LogOut(c);
    else if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("ReqLgRoLs"))
        BackToRoles(c);
    else if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("ReqChatBS"))
        Cry(c, rec);
    else if (rec.m_IsNamedCall && rec.m_NameCrc == SFakeGameServer::NameCrc("FAddFrd"))
        Contact(c, rec);
    else if (rec.m_ChatSubId >= 0)
        Say(c, rec);
}

// Binds the link to the account's role, made here if it is new, and sends the role list. The role
// is not in the game yet: Enter sets m_Client.
void SFakeWorldHost::Login(int c, const SFakeRecord& rec)
{
    const std::string name = RoleOf(rec.m_Account);
    int index = -1;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        index = RoleIndexLocked(name);
    }
    // The same account on a new link takes its role over: the old link's character leaves.
    const int holder = m_Roles[static_cast<size_t>(index)].m_Client;
    if (holder >= 0 && holder != c)
        Leave(holder);
    // If this link was already playing a role, the same or another, that one leaves before m_Role
    // is overwritten; Leave finds it through m_Role.
    Leave(c);
    m_Clients[static_cast<size_t>(c)].m_Role = index;
    Log("world: client " + std::to_string(c) + " logged in as " + name);
    Send(c, SFakeLoginResult(1));
    // One role an account: the client itself refuses to make another.
    SFakeWorld& world = *m_Roles[static_cast<size_t>(index)].m_World;
    Send(c, SFakeRoleList({SFakeListedRole{name, world.GetProf(), world.GetLevel()}}, false));
}

// Makes a role with a chosen calling ahead of its login. The name is compared as it stands, so it
// must be what RoleOf yields ("Anna", not "anna") for a login to find it. An unknown calling or a
// name already present gives false and changes nothing.
bool SFakeWorldHost::AddRole(const std::string& name, uint8_t prof)
{
    if (prof >= kFakeCallings)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // RoleIndexLocked gives an index for old and new roles alike, so only a grown list tells that
    // the role was made here.
    const size_t before = m_Roles.size();
    const int index = RoleIndexLocked(name);
    if (m_Roles.size() == before)
        return false;
    m_Roles[static_cast<size_t>(index)].m_World->SetProf(prof);
    return true;
}

// Finds a role by name or makes it, so it cannot fail. The caller must already hold m_Mutex. Roles
// are not removed, so the index stays good.
int SFakeWorldHost::RoleIndexLocked(const std::string& name)
{
    for (size_t i = 0; i < m_Roles.size(); ++i)
        if (m_Roles[i].m_World->GetRole() == name)
            return static_cast<int>(i);
    // The count before adding is the new role's index. For the third role n is 2: its id is 3 and
    // it starts two spacings along x from kFakeStartX.
    const uint32_t n = static_cast<uint32_t>(m_Roles.size());
    SRole role;
    role.m_World.reset(new SFakeWorld(name, n + 1));
    role.m_World->SetSendState(true);
    role.m_X = role.m_StartX = kFakeStartX + n * kFakeRoleSpacing;
    role.m_Y = kFakeStartY;
    m_Roles.push_back(std::move(role));
    return static_cast<int>(n);
}

// Puts the role this link logged in with into the game: its own entry records first, then the
// meeting with those in view, then the team. Without a login nothing happens.
void SFakeWorldHost::Enter(int c)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    if (index < 0)
        return;
    SRole& me = m_Roles[static_cast<size_t>(index)];
    // Two links can be logged in to the same role; the one that enters last gets it.
    if (me.m_Client >= 0 && me.m_Client != c)
        Leave(me.m_Client);
    // An entry is into the meadow: a role that left the game on the other map comes back where it
    // first entered.
    if (me.m_Map != kFakeMapTemplate) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        me.m_Map = kFakeMapTemplate;
        me.m_X = me.m_StartX;
        me.m_Y = kFakeStartY;
    }
    Log("world: " + me.m_World->GetRole() + " (role " + std::to_string(me.m_World->GetId()) + ") entered the game at " +
        std::to_string(me.m_X) + "," + std::to_string(me.m_Y));
    for (const SFakeBytes& r : me.m_World->EntryRecords(me.m_X, me.m_Y))
        Send(c, r);
    // The run is measured from the place of entry. A mark left from an earlier stay would make the
    // first step look like a long run.
    me.m_RunX = me.m_X;
    me.m_RunY = me.m_Y;
    me.m_RunPending = false;
    me.m_Relayed = false;
    me.m_Crossing = false;
    // A new entry starts the client's friend list anew.
    me.m_Contacts.clear();
    Send(c, SFakePlayerAttr(1, kFakeStepFlag));
    {
        // From here SendToRole reaches this client. TellContacts reads m_Client to say whether the
        // role is in the game, so it must come after.
        std::lock_guard<std::mutex> lock(m_Mutex);
        me.m_Client = c;
    }
    TellContacts(me);
    for (SRole& other : m_Roles)
        if (&other != &me && other.m_Client >= 0 && InView(me, other)) {
            ShowTo(other, me);
            ShowTo(me, other);
        }
    SendTeam(me);
}

// Keeps all roles in the game in one team. When a second role enters, both get the full join; when
// a third does, the first two hear just of him and he gets the full join.
void SFakeWorldHost::SendTeam(const SRole& newcomer)
{
    std::vector<SRole*> in;
    // Collected in the order of m_Roles, so the captain is the earliest-made role now in the game,
    // not the one that entered first.
    for (SRole& r : m_Roles)
        if (r.m_Client >= 0)
            in.push_back(&r);
    // A role alone gets no team, and its m_InTeam stays false if it had none, so the next entry
    // sends it the full join.
    if (in.size() < 2)
        return;
    const auto entry = [&](const SRole* r) {
        SFakeTeamMember m;
        m.m_Id = r->m_World->GetId();
        m.m_Prof = r->m_World->GetProf();
        m.m_Role = r == in.front() ? 2 : 0;
        m.m_Name = r->m_World->GetRole();
        return m;
    };
    std::string names;
    for (const SRole* me : in)
        names += (names.empty() ? "" : ", ") + me->m_World->GetRole();
    Log("world: " + names + " are team " + std::to_string(kFakeWorldTeamId) + ", " + in.front()->m_World->GetRole() +
        " its captain");
    for (SRole* me : in) {
        // One in the team already hears only that the newcomer joined, and where he stands: the
        // team's join, sent again, would have his client join anew.
        if (me->m_InTeam && me != &newcomer) {
            SendToRole(*me, SFakeTeamMemberJoined(entry(&newcomer)));
            SendToRole(*me, MemberStateOf(newcomer));
            continue;
        }
        // The receiver is left out of his own list; his rank goes in the join itself, 2 for the
        // captain and 0 for the rest.
        std::vector<SFakeTeamMember> members;
        for (const SRole* other : in)
            if (other != me)
                members.push_back(entry(other));
        SendToRole(*me, SFakeTeamJoined(kFakeWorldTeamId, me == in.front() ? 2 : 0, 1, members));
        me->m_InTeam = true;
        for (const SRole* other : in)
            if (other != me)
                SendToRole(*me, MemberStateOf(*other));
    }
    // The newcomer's character and those he sees, shown before he was in their team, now carry the
    // team's id on the others' screens and his; a client hears it only after its own join, which
    // holds the id to compare.
    for (SRole* other : in)
        if (other != &newcomer && InView(newcomer, *other)) {
            SendTeamIdTo(newcomer, *other);
            SendTeamIdTo(*other, newcomer);
        }
}

SFakeBytes SFakeWorldHost::MemberStateOf(const SRole& r) const
{
    SFakeMemberState state;
    state.m_Level = static_cast<uint8_t>(r.m_World->GetLevel());
    state.m_Map = static_cast<uint8_t>(r.m_Map);
    state.m_Line = 1;
    state.m_X = static_cast<int32_t>(r.m_X);
    state.m_Y = static_cast<int32_t>(r.m_Y);
    return SFakeTeamMemberState(r.m_World->GetId(), state);
}

// Goes to the others in the game whatever their map or distance, unlike the run records, which
// need the two in view of each other.
void SFakeWorldHost::SendMemberState(const SRole& me)
{
    for (const SRole& other : m_Roles)
        if (&other != &me && other.m_Client >= 0)
            SendToRole(other, MemberStateOf(me));
}

// Takes a step of the client's role, then works out who gained or lost sight of it. The others see
// the walk not step by step but as runs, sent once it has covered enough ground.
void SFakeWorldHost::Move(int c, const SFakeRecord& rec)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    // The second test matters when a link has logged in but not entered, or when another link has
    // taken the role over.
    if (index < 0 || m_Roles[static_cast<size_t>(index)].m_Client != c)
        return;
    SRole& me = m_Roles[static_cast<size_t>(index)];
    // A step on the map it left (the walk that reached the gate ran on until the new map came)
    // would put the role there on the map it went to, out of the others' view.
    if (me.m_Crossing)
        return;
    int64_t id = 0, x = 0, y = 0, dir = 0;
    // The count is tested first, so the arguments are not indexed past their end. 0x1FFFF is the
    // same upper bound that Relay clamps to.
    if (rec.m_Args.size() != 4 || !IntArg(rec.m_Args[0], id) || !IntArg(rec.m_Args[1], x) ||
        !IntArg(rec.m_Args[2], y) || !IntArg(rec.m_Args[3], dir) || x < 0 || y < 0 || x > 0x1FFFF || y > 0x1FFFF) {
        Log("world: refused a move of " + me.m_World->GetRole() + " that is no (role, x, y, direction)");
        return;
    }
    // A client speaks for its own role only.
    if (id != me.m_World->GetId()) {
        Log("world: refused a move of " + me.m_World->GetRole() + " (role " + std::to_string(me.m_World->GetId()) +
            ") that claims role " + std::to_string(id));
        return;
    }
    // Holds just what InView reads, the place and the map. It has no m_World, so it must not be
    // passed to anything that sends.
    SRole before;
    before.m_X = me.m_X;
    before.m_Y = me.m_Y;
    before.m_Map = me.m_Map;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        me.m_X = static_cast<uint32_t>(x);
        me.m_Y = static_cast<uint32_t>(y);
        me.m_Dir = static_cast<uint16_t>(dir);
    }
    // Each step restarts the wait after which RelaySettled takes the walk as ended.
    me.m_LastStepMs = NowMs();
    // Measured from the last relayed place, not from the last step, so many small steps add up to
    // a run.
    const int64_t dx = int64_t{me.m_X} - me.m_RunX, dy = int64_t{me.m_Y} - me.m_RunY;
    // The first run of a walk waits for kFakeRelayLag, the later ones for kFakeRelayStep. Squares
    // are compared, which spares a root.
    const int64_t step = me.m_Relayed ? kFakeRelayStep : kFakeRelayLag;
    const bool far = dx * dx + dy * dy >= step * step;
    for (SRole& other : m_Roles) {
        if (&other == &me || other.m_Client < 0)
            continue;
        // Sight is tested before and after the step: a pair that stays in view needs nothing here,
        // one that meets is shown to each other, and one that parts is told of the leaving, both
        // ways.
        const bool was = InView(before, other), is = InView(me, other);
        if (was && is) {
            continue;
        } else if (is) {
            ShowTo(me, other);
            ShowTo(other, me);
        } else if (was) {
            SendToRole(other, SFakeNpcLeave(me.m_World->GetId(), 0));
            Send(c, SFakeNpcLeave(other.m_World->GetId(), 0));
        }
    }
    // Relayed after the loop above, so one who has just come into view gets the character before
    // its run.
    if (far)
        Relay(me, kFakeRelayLead);
    // Set even if a run was just sent, because that run aims ahead and still needs the closing one
    // from RelaySettled.
    me.m_RunPending = true;
}

// Sends those in view a run to a point lead units beyond the role, along the line from the last
// relayed place. From 100,100 to 103,104 the length is 5, so a lead of 10 aims at 109,112; a lead
// of 0 aims at the role itself.
void SFakeWorldHost::Relay(SRole& me, uint32_t lead)
{
    // The run faces where it goes (0 faces +y, a quarter turn +x), whatever way the role looks.
    const double dx = double(me.m_X) - me.m_RunX, dy = double(me.m_Y) - me.m_RunY;
    const double length = std::sqrt(dx * dx + dy * dy);
    uint32_t x = me.m_X, y = me.m_Y;
    // Without any distance there is no direction: the role keeps the one it has, and the division
    // by length is avoided.
    if (length > 0) {
        // The arguments are swapped from the usual y, x so that +y is 0. Going +x gives a quarter,
        // 16384; going -x gives -16384, which the mask below turns into 49152.
        const double turn = std::atan2(dx, dy) / (2 * 3.14159265358979323846);
        me.m_Dir = static_cast<uint16_t>(static_cast<int32_t>(std::lround(turn * 65536)) & 0xFFFF);
        // Within what a packed position holds.
        auto ahead = [&](uint32_t from, double d) {
            return static_cast<uint32_t>(std::clamp<double>(std::lround(from + d * lead / length), 0, 0x1FFFF));
        };
        x = ahead(me.m_X, dx);
        y = ahead(me.m_Y, dy);
    }
    // The mark is the role's real place, not the point ahead, so the next distance does not
    // include the lead.
    me.m_RunX = me.m_X;
    me.m_RunY = me.m_Y;
    me.m_Relayed = true;
    for (const SRole& other : m_Roles)
        if (&other != &me && other.m_Client >= 0 && InView(me, other))
            SendToRole(other, SFakeNpcRun(me.m_World->GetId(), me.m_Dir, x, y));
}

// Closes the walks of roles that have sent no step for kFakeRelaySettleMs. A walk too short to
// have been relayed is sent here for the first time.
void SFakeWorldHost::RelaySettled()
{
    const int64_t now = NowMs();
    for (SRole& r : m_Roles) {
        if (!r.m_RunPending || r.m_Client < 0 || now - r.m_LastStepMs < kFakeRelaySettleMs)
            continue;
        r.m_RunPending = false;
        Log("world: " + r.m_World->GetRole() + " stands at " + std::to_string(r.m_X) + "," + std::to_string(r.m_Y));
        // The copies ran on ahead of the last step: the last run takes them to where the walk ended.
        if (r.m_Relayed || r.m_X != r.m_RunX || r.m_Y != r.m_RunY)
            Relay(r, 0);
        // Cleared after Relay, which sets it, so that the next walk starts with the kFakeRelayLag
        // distance again.
        r.m_Relayed = false;
        // The team hears of a place when a walk ends, not at each step.
        SendMemberState(r);
    }
}

// Moves the role to the other map, or to a fresh place on the same one: leave the old view, change
// the place, send the map, then meet the new view. Destinations other than the two known maps are
// ignored.
void SFakeWorldHost::Travel(int c, const SFakeRecord& rec)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    if (index < 0 || m_Roles[static_cast<size_t>(index)].m_Client != c)
        return;
    SRole& me = m_Roles[static_cast<size_t>(index)];
    int64_t to = 0;
    if (rec.m_Args.empty() || !IntArg(rec.m_Args[0], to) || (to != kFakeMapTemplate && to != kFakeGladeTemplate))
        return;
    // The farewells come first, since InView judges by the place and map the role is about to
    // lose.
    for (const SRole& other : m_Roles)
        if (&other != &me && other.m_Client >= 0 && InView(me, other)) {
            SendToRole(other, SFakeNpcLeave(me.m_World->GetId(), 0));
            Send(c, SFakeNpcLeave(other.m_World->GetId(), 0));
        }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Must be read before m_Map is overwritten on the next line.
        const bool fromGlade = me.m_Map == kFakeGladeTemplate && to == kFakeMapTemplate;
        me.m_Map = static_cast<uint16_t>(to);
        // On the glade the roles arrive side by side, as on the meadow, away from its gate; back
        // from the glade, side by side by the meadow's gate they came through.
        const uint32_t apart = (me.m_StartX - kFakeStartX) % (3 * kFakeRoleSpacing);
        // Three cases: to the glade, back from the glade to its gate, or from the meadow to the
        // meadow, which returns the role to its own start.
        me.m_X = to == kFakeGladeTemplate ? kFakeGladeX - apart : fromGlade ? kFakeFromGladeX - apart : me.m_StartX;
        me.m_Y = to == kFakeGladeTemplate ? kFakeGladeY : fromGlade ? kFakeFromGladeY : kFakeStartY;
    }
    // The jump is not a walk. Without this the next run would be measured across the maps, and a
    // pending one would be closed at the new place.
    me.m_RunX = me.m_X;
    me.m_RunY = me.m_Y;
    me.m_RunPending = false;
    me.m_Relayed = false;
    // Holds back moves until the client reports the new map ready, which Arrived handles; a new
    // entry lifts it too.
    me.m_Crossing = true;
    Log("world: " + me.m_World->GetRole() + " crossed to map " + std::to_string(to) + " at " + std::to_string(me.m_X) +
        "," + std::to_string(me.m_Y));
    // Sent before the characters on the new map, so that they follow the change of map and do not
    // precede it.
    Send(c, SFakeEnterMap(me.m_Map, me.m_X, me.m_Y, to == kFakeGladeTemplate ? 0 : kFakeStartHeight));
    SendMemberState(me);
    for (const SRole& other : m_Roles)
        if (&other != &me && other.m_Client >= 0 && InView(me, other)) {
            ShowTo(other, me);
            ShowTo(me, other);
        }
}

void SFakeWorldHost::Arrived(int c)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    if (index >= 0 && m_Roles[static_cast<size_t>(index)].m_Client == c)
        m_Roles[static_cast<size_t>(index)].m_Crossing = false;
}

// Handles a private line (sub id 1) or a channel line. Neither looks at map or distance.
void SFakeWorldHost::Say(int c, const SFakeRecord& rec)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    if (index < 0 || m_Roles[static_cast<size_t>(index)].m_Client != c)
        return;
    const std::string& name = m_Roles[static_cast<size_t>(index)].m_World->GetRole();
    if (rec.m_ChatSubId == 1) {
        const SRole* partner = nullptr;
        // A role that exists but is out of the game does not count as a partner, so it is answered
        // like a name nobody has.
        for (const SRole& other : m_Roles)
            if (other.m_World->GetRole() == rec.m_ChatTo && other.m_Client >= 0)
                partner = &other;
        // A line to a role out of the game reaches no one: the speaker is told so, and is not
        // shown it as said.
        if (!partner) {
            Log("world: " + name + " said to " + rec.m_ChatTo + ", who is not in the game: " + rec.m_ChatText);
            Send(c, SFakeNotice(SFakeNotInGame(rec.m_ChatTo)));
            return;
        }
        // The speaker's line comes back to the speaker as said to the partner, and reaches the
        // partner as said by the speaker.
        Log("world: " + name + " said to " + rec.m_ChatTo + ": " + rec.m_ChatText);
        Send(c, SFakePrivateLine(rec.m_ChatTo, false, rec.m_ChatText));
        // One who speaks to himself gets just the line above, not a second copy.
        if (partner->m_Client != c)
            SendToRole(*partner, SFakePrivateLine(name, true, rec.m_ChatText));
        return;
    }
    const SFakeBytes line = SFakeChatLine(name, rec.m_ChatChannel, rec.m_ChatText);
    Log("world: " + name + " said in channel " + std::to_string(rec.m_ChatChannel) + ": " + rec.m_ChatText);
    // The speaker is among these: his own line comes back to him this way.
    for (const SRole& other : m_Roles)
        if (other.m_Client >= 0)
            SendToRole(other, line);
}

void SFakeWorldHost::Cry(int c, const SFakeRecord& rec)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    // The one argument must be a string, marked "s:" as integers are marked "i:" or "u:". An
    // argument shorter than the mark simply compares unequal.
    if (index < 0 || m_Roles[static_cast<size_t>(index)].m_Client != c || !rec.m_ArgsOk || rec.m_Args.size() != 1 ||
        rec.m_Args[0].compare(0, 2, "s:") != 0)
        return;
    const std::string& name = m_Roles[static_cast<size_t>(index)].m_World->GetRole();
    const std::string text = rec.m_Args[0].substr(2);
    const SFakeBytes line = SFakeChatLine(name, kFakeSpeakerChannel, text, kFakeBigSpeakerKind);
    Log("world: " + name + " cried by the loudspeaker: " + text);
    for (const SRole& other : m_Roles)
        if (other.m_Client >= 0)
            SendToRole(other, line);
}

// Adds a role to the caller's recent contacts, from a name and a kind; kinds other than
// kFakeRecentKind are ignored.
void SFakeWorldHost::Contact(int c, const SFakeRecord& rec)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    int64_t kind = 0;
    if (index < 0 || m_Roles[static_cast<size_t>(index)].m_Client != c || !rec.m_ArgsOk || rec.m_Args.size() != 2 ||
        rec.m_Args[0].compare(0, 2, "s:") != 0 || !IntArg(rec.m_Args[1], kind) || kind != kFakeRecentKind)
        return;
    SRole& me = m_Roles[static_cast<size_t>(index)];
    const std::string name = rec.m_Args[0].substr(2);
    const SRole* other = nullptr;
    // The contact must be a role the host knows and not the caller, but it may be out of the game.
    for (const SRole& r : m_Roles)
        if (&r != &me && r.m_World->GetRole() == name)
            other = &r;
    // A name already listed gets no second answer.
    if (!other || std::find(me.m_Contacts.begin(), me.m_Contacts.end(), name) != me.m_Contacts.end())
        return;
    me.m_Contacts.push_back(name);
    Log("world: listed " + name + " among " + me.m_World->GetRole() + "'s recent contacts, " +
        (other->m_Client >= 0 ? "in the game" : "out of the game"));
    Send(c, SFakeFriendAdded(ContactOf(*other)));
}

// Tells those in the game who list this role whether it is there now. It reads m_Client, so Enter
// and Leave call it after changing that.
void SFakeWorldHost::TellContacts(const SRole& me)
{
    const std::string& name = me.m_World->GetRole();
    for (const SRole& other : m_Roles)
        if (&other != &me && other.m_Client >= 0 &&
            std::find(other.m_Contacts.begin(), other.m_Contacts.end(), name) != other.m_Contacts.end()) {
            Log("world: told " + other.m_World->GetRole() + " that " + name + " is " +
                (me.m_Client >= 0 ? "in the game" : "out of the game"));
            SendToRole(other, SFakeFriendState(ContactOf(me)));
        }
}

SFakeFriend SFakeWorldHost::ContactOf(const SRole& r)
{
    SFakeFriend f;
    f.m_Name = r.m_World->GetRole();
    f.m_Online = r.m_Client >= 0 ? 1 : 0;
    f.m_Prof = r.m_World->GetProf();
    f.m_Level = static_cast<uint8_t>(r.m_World->GetLevel());
    f.m_Group = kFakeRecentKind;
    return f;
}

// Takes the link's role out of the game and tells those who saw it, listed it or shared its team.
// It does nothing unless the link holds the role, so LogOut followed by Close announces the
// departure once. The link's m_Role stays set.
void SFakeWorldHost::Leave(int c)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    if (index < 0 || m_Roles[static_cast<size_t>(index)].m_Client != c)
        return;
    SRole& me = m_Roles[static_cast<size_t>(index)];
    {
        // Cleared before the records go out: the loops below then skip the role itself, and
        // TellContacts reports it as gone.
        std::lock_guard<std::mutex> lock(m_Mutex);
        me.m_Client = -1;
    }
    Log("world: " + me.m_World->GetRole() + " (role " + std::to_string(me.m_World->GetId()) + ") left the game at " +
        std::to_string(me.m_X) + "," + std::to_string(me.m_Y));
    for (const SRole& other : m_Roles)
        if (other.m_Client >= 0 && InView(me, other))
            SendToRole(other, SFakeNpcLeave(me.m_World->GetId(), 0));
    TellContacts(me);
    // Out of the game, out of the team's group: the others' team lists him no more. He comes back
    // into it with the team sent again at his next entry.
    if (!me.m_InTeam)
        return;
    // At his next entry SendTeam therefore sends him the full join. Those who remain keep their
    // flag, even one left alone, and will hear only that he joined.
    me.m_InTeam = false;
    // Logged before it is sent, so whoever reads the record finds the line already there.
    std::string told;
    for (const SRole& other : m_Roles)
        if (other.m_Client >= 0 && other.m_InTeam)
            told += (told.empty() ? "" : ", ") + other.m_World->GetRole();
    if (told.empty())
        return;
    Log("world: " + me.m_World->GetRole() + " left the group of team " + std::to_string(kFakeWorldTeamId) +
        ", told to " + told);
    for (const SRole& other : m_Roles)
        if (other.m_Client >= 0 && other.m_InTeam)
            SendToRole(other, SFakeTeamMemberGroup(me.m_World->GetId(), kFakeGoneGroup));
}

// The role leaves the world and the session ends: the link closes once this pass is over.
void SFakeWorldHost::LogOut(int c)
{
    Leave(c);
    // The mark also stops Read from handling what the client sent after the logout.
    m_Clients[static_cast<size_t>(c)].m_Closing = true;
    Log("world: client " + std::to_string(c) + " logged out");
}

// The role leaves the world for the role list: the client is told to leave it, then lists the
// account's role again.
void SFakeWorldHost::BackToRoles(int c)
{
    const int index = m_Clients[static_cast<size_t>(c)].m_Role;
    if (index < 0)
        return;
    // Since Leave keeps the link's m_Role, the client can enter again from the list without a new
    // login.
    Leave(c);
    const SRole& me = m_Roles[static_cast<size_t>(index)];
    Log("world: client " + std::to_string(c) + " went back to the role list");
    Send(c, SFakeScriptCall(kFakeS2CBackToRoles, {}));
    Send(c, SFakeRoleList({SFakeListedRole{me.m_World->GetRole(), me.m_World->GetProf(), me.m_World->GetLevel()}}, false));
}

void SFakeWorldHost::Close(int c)
{
    // Comes first, because it needs the m_Role that the reset below wipes.
    Leave(c);
    Log("world: client " + std::to_string(c) + " closed");
    SClient& client = m_Clients[static_cast<size_t>(c)];
    if (client.m_Fd >= 0)
        ::close(client.m_Fd);
    // The slot is emptied, not erased: erasing would shift the later clients away from the indexes
    // their roles hold.
    client = SClient();
}

// True for two roles on the same map at most kFakeViewRange apart, the border included. The order
// of the two does not matter.
bool SFakeWorldHost::InView(const SRole& a, const SRole& b) const
{
    if (a.m_Map != b.m_Map)
        return false;
    // Widened before subtracting, since unsigned places would wrap below zero. The squares need it
    // as well: 131071 squared is about 17 thousand million, beyond 32 bits.
    const int64_t dx = static_cast<int64_t>(a.m_X) - b.m_X, dy = static_cast<int64_t>(a.m_Y) - b.m_Y;
    return dx * dx + dy * dy <= int64_t{kFakeViewRange} * kFakeViewRange;
}

// Works one way only, so callers that want two roles to meet call it twice with the arguments
// exchanged.
void SFakeWorldHost::ShowTo(const SRole& seen, const SRole& viewer)
{
    SendToRole(viewer, AppearOf(seen));
    // A member of the viewer's team comes into view as one: his character's team id follows it.
    if (seen.m_InTeam && viewer.m_InTeam)
        SendTeamIdTo(seen, viewer);
}

void SFakeWorldHost::SendTeamIdTo(const SRole& seen, const SRole& viewer)
{
    Log("world: " + viewer.m_World->GetRole() + " sees " + seen.m_World->GetRole() + " as a member of team " +
        std::to_string(kFakeWorldTeamId));
    SendToRole(viewer, SFakeNpcNumerics(seen.m_World->GetId(),
                                        {{kFakeNumericTeamId, static_cast<int32_t>(kFakeWorldTeamId)}}));
}

SFakeBytes SFakeWorldHost::AppearOf(const SRole& r)
{
    // Another role's character wears the template of his calling, as his own does on his screen.
    return SFakeNpcAppear(r.m_World->GetId(), SFakeCallingTemplate(r.m_World->GetProf()), r.m_World->GetLevel(), r.m_X,
                          r.m_Y, r.m_Dir, r.m_World->GetRole(), kFakePlayerRunSpeed);
}

// Frames a record as Read expects it, length first, and writes it whole. A link that is closed or
// marked gets nothing, so handlers need not check after a failed send.
void SFakeWorldHost::Send(int c, const SFakeBytes& rec)
{
    SClient& client = m_Clients[static_cast<size_t>(c)];
    if (client.m_Fd < 0 || client.m_Closing)
        return;
    // Low byte first: a record of 300 bytes starts with 2C 01 00 00.
    SFakeBytes frame = {static_cast<uint8_t>(rec.size()), static_cast<uint8_t>(rec.size() >> 8),
                        static_cast<uint8_t>(rec.size() >> 16), static_cast<uint8_t>(rec.size() >> 24)};
    frame.insert(frame.end(), rec.begin(), rec.end());
    const uint8_t* p = frame.data();
    size_t left = frame.size();
    while (left > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by
        // default end the process. One call may take only part of the frame, hence the loop.
        const ssize_t n = ::send(client.m_Fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A client gone mid-send leaves; the others go on.
            client.m_Closing = true;
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void SFakeWorldHost::SendToRole(const SRole& r, const SFakeBytes& rec)
{
    // A role out of the game has no link, and the record is dropped.
    if (r.m_Client >= 0)
        Send(r.m_Client, rec);
}

void SFakeWorldHost::Log(const std::string& line)
{
    if (!m_Out)
        return;
    fprintf(m_Out, "%s\n", line.c_str());
    // Flushed line by line, so one who follows the output while the host runs sees each event as
    // it is logged.
    fflush(m_Out);
}
