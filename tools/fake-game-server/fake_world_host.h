// The fake game server's shared world: several clients on one map, each login its own role, each
// role's moves and chat lines passed on to the others as the records a game world sends about
// other players (appear when in view, run, leave, say).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_social.h"
#include "tools/fake-game-server/fake_world.h"

// The callings a role may have (the sample data's three); each wears its calling's character
// template, on its own screen and on the others'.
constexpr uint8_t kFakeCallings = 3;
// The roles run at their figure's full speed, as the client runs its own.
constexpr uint8_t kFakePlayerRunSpeed = 100;
// Two roles on one map see each other within this many map units.
constexpr uint32_t kFakeViewRange = 2400;
// Where the n-th role (from 0) enters first: side by side, this far apart along x.
constexpr uint32_t kFakeRoleSpacing = 300;
// The player state flag that has the client's scripts hear every step of the role's character.
constexpr int32_t kFakeStepFlag = 0x20;
// A role's steps reach the others as runs at least this far apart; once the steps paused this
// long, a last run takes the copies to where the walk ended. A run per step would have the
// copies stop and start at every step.
constexpr uint32_t kFakeRelayStep = 150;
constexpr int kFakeRelaySettleMs = 300;
// A walk's first run goes out once the role is this far from its copies, and every run aims this
// far beyond where the role stands, along its walk: the copies follow half a second behind and
// still have way ahead when a step comes late, so one walk stays one run on the other screens.
// The lag outruns the settle pause, so the last run never turns a copy back.
constexpr uint32_t kFakeRelayLag = 300;
constexpr uint32_t kFakeRelayLead = 150;
// The team the roles in the game make together, all in its group 1; a role out of the game is
// moved into group 0, which holds no one in the game.
constexpr uint32_t kFakeWorldTeamId = 9;
constexpr uint8_t kFakeGoneGroup = 0;
// The named call by which the client's scripts report where the role's character stands:
// (role id, x, y, direction).
constexpr const char* kFakeMoveCall = "ReqMove";

// Thread rule: Start, Stop and the getters may be called from any thread; the clients are served
// on the host's own thread.
class SFakeWorldHost {
public:
    // Every role that enters, moves, speaks, leaves or is refused writes one line to out.
    explicit SFakeWorldHost(FILE* out);
    ~SFakeWorldHost();
    SFakeWorldHost(const SFakeWorldHost&) = delete;
    SFakeWorldHost& operator=(const SFakeWorldHost&) = delete;

    // Listens on 127.0.0.1 (port 0: an ephemeral port). False when the socket cannot be made.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t GetPort() const { return m_Port; }

    // Gives the role of that name the next role id and start place before anyone logs in (roles
    // met first at a login come after), and its calling (0 for roles met first at a login); false
    // when it is known already or the calling is none of kFakeCallings. Call before Start.
    bool AddRole(const std::string& name, uint8_t prof = 0);
    // The role a login of this account gets: the account with its first letter in upper case.
    static std::string RoleOf(const std::string& account);
    // Roles in the game now.
    int GetRolesInGame();
    // Where the role stands as the host holds it; false for an unknown role.
    bool GetRolePos(const std::string& role, uint32_t& x, uint32_t& y);

private:
    struct SRole {
        std::unique_ptr<SFakeWorld> m_World;  // the role's name, id and held state
        uint16_t m_Map = kFakeMapTemplate;
        uint32_t m_X = 0, m_Y = 0;
        uint16_t m_Dir = 0;
        uint32_t m_StartX = 0;  // where it entered first
        int m_Client = -1;  // the client playing it, -1 out of the game
        uint32_t m_RunX = 0, m_RunY = 0;  // where the role stood when its copies were last sent running
        bool m_RunPending = false;        // a walk not settled yet
        bool m_Relayed = false;           // the walk's copies are running
        // Sent across a gate, until its client stands on the new map ("MapLReady"): the steps it
        // reports meanwhile were taken on the map it left.
        bool m_Crossing = false;
        int64_t m_LastStepMs = 0;
        bool m_InTeam = false;  // sent the team since it entered
        // The roles listed among its recent contacts since it entered: each told again as it
        // comes into the game or leaves it.
        std::vector<std::string> m_Contacts;
    };
    struct SClient {
        int m_Fd = -1;
        std::vector<uint8_t> m_In;
        int m_Role = -1;  // index in m_Roles once logged in
        bool m_Closing = false;
    };

    // The index of the role of that name, made when unknown; under m_Mutex.
    int RoleIndexLocked(const std::string& name);
    void Loop();
    void Accept();
    void Read(int c);
    void Handle(int c, const SFakeRecord& rec);
    void Login(int c, const SFakeRecord& rec);
    void Enter(int c);
    void Move(int c, const SFakeRecord& rec);
    void Say(int c, const SFakeRecord& rec);
    // A line cried by the loudspeaker ("ReqChatBS", text 's') reaches every role in the world.
    void Cry(int c, const SFakeRecord& rec);
    // A role crossing to the sample world's other map through a gate ("ReqTrans").
    void Travel(int c, const SFakeRecord& rec);
    // The role's client stands on the map it was sent to ("MapLReady").
    void Arrived(int c);
    // Sends the others the role's run: to where it stands, or that far on along its walk.
    void Relay(SRole& me, uint32_t lead);
    // Runs the others' copies of the roles whose walks paused to where they stand.
    void RelaySettled();
    // The roles in the game are one team: the newcomer, and each not in it yet, is sent the team
    // with the others as its members (the role that entered first its captain) and where each of
    // them stands; one in it already, that the newcomer joined and where he stands.
    void SendTeam(const SRole& newcomer);
    // A recent contact asked for ("FAddFrd", name 's', kind 'u' 3): a role of this world is listed
    // among the asker's contacts (the friend records' group 3), in the game or not.
    void Contact(int c, const SFakeRecord& rec);
    // Tells the roles in the game that list the role among their contacts whether it is in the game.
    void TellContacts(const SRole& me);
    static SFakeFriend ContactOf(const SRole& r);
    // Tells the others where the role stands now.
    void SendMemberState(const SRole& me);
    SFakeBytes MemberStateOf(const SRole& r) const;
    void Leave(int c);
    void Close(int c);
    bool InView(const SRole& a, const SRole& b) const;
    SFakeBytes AppearOf(const SRole& r);
    // Shows the viewer the seen role's character, with his team's id when both are in the team.
    void ShowTo(const SRole& seen, const SRole& viewer);
    // Gives the seen role's character on the viewer's screen the team's id (its numeric value 0).
    void SendTeamIdTo(const SRole& seen, const SRole& viewer);
    void LogOut(int c);
    void BackToRoles(int c);
    void Send(int c, const SFakeBytes& rec);
    void SendToRole(const SRole& r, const SFakeBytes& rec);
    void Log(const std::string& line);

    FILE* const m_Out;
    int m_ListenFd = -1;
    uint16_t m_Port = 0;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::vector<SClient> m_Clients;  // host thread only
    std::mutex m_Mutex;              // guards m_Roles
    std::vector<SRole> m_Roles;
};
