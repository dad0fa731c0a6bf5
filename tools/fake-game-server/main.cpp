// fake-game-server: a loopback game server for local runs; prints every record a client sends.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tools/fake-game-server/fake_game_server.h"

namespace {

volatile std::sig_atomic_t g_Quit = 0;

void OnSignal(int) { g_Quit = 1; }

void Usage()
{
    fprintf(stderr, "usage: fake-game-server [--port N] [--no-ack] [--no-echo] [--login-road ROLE]\n"
                    "  --login-road ROLE: accepts every login, lists the one role ROLE and lets it enter the game\n");
}

// Login result record: category 3, sub 1, the result code.
std::vector<uint8_t> LoginResult(uint8_t code) { return {3, 1, code, 0, 0, 0, 0, 0}; }

// Role list record with one role on one page (may create, server id 2).
std::vector<uint8_t> RoleList(const std::string& name)
{
    std::vector<uint8_t> r(14 + 55, 0);
    r[0] = 3;
    r[2] = 1;
    r[3] = 1;
    r[5] = 1;
    r[6] = 2;
    uint8_t* e = &r[14];
    memcpy(e, name.data(), std::min<size_t>(name.size(), 16));
    e[19] = 10;  // level
    for (int i = 0; i < 4; ++i)
        e[27 + i] = 0xFF;
    e[50] = 7;
    return r;
}

// The role-enter record (category 4): role id 1, no feel record, the role's name, the server time.
std::vector<uint8_t> RoleEnter(const std::string& name)
{
    std::vector<uint8_t> r(60, 0);
    r[0] = 4;
    r[1] = 1;
    memcpy(&r[38], name.data(), std::min<size_t>(name.size(), 17));
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    for (int i = 0; i < 4; ++i)
        r[56 + i] = static_cast<uint8_t>(now >> (8 * i));
    return r;
}

void PutLE(std::vector<uint8_t>& r, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        r[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where the sample world puts the player: map template 1 (the meadow), in its middle.
constexpr uint16_t kMapTemplate = 1;
constexpr uint32_t kStartX = 3200, kStartY = 3200, kStartHeight = 0;

// The player's own character (category 23): role id 1 wearing character template 1 at level 10,
// full life, its name and an empty append name.
std::vector<uint8_t> OwnCharacter(const std::string& name)
{
    std::vector<uint8_t> r(46, 0);
    r[0] = 23;
    PutLE(r, 1, 1, 4);
    PutLE(r, 5, 1, 2);  // character template
    r[7] = 10;          // level
    PutLE(r, 8, 100, 2);
    PutLE(r, 10, 100, 4);  // life limit
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(0);
    r.push_back(0);
    return r;
}

// The enter-game record (category 12): the map template, instance 0, the position (logic x, y and
// height), instance level 0, and an empty player block.
std::vector<uint8_t> EnterGame()
{
    std::vector<uint8_t> r(278, 0);
    r[0] = 12;
    PutLE(r, 1, kMapTemplate, 2);
    PutLE(r, 8, kStartX, 4);
    PutLE(r, 12, kStartY, 4);
    PutLE(r, 16, kStartHeight, 4);
    return r;
}

// A rank page (category 120, sub-id 0) of list 1, label 0, without rows and not to be cached.
std::vector<uint8_t> RankPage()
{
    std::vector<uint8_t> r(16, 0);
    r[0] = 120;
    PutLE(r, 2, 1, 2);  // data version
    PutLE(r, 5, 1, 2);  // list id
    return r;
}

// The league information (category 122, sub-id 0): the player leads a level-1 league of one
// member, with no skill limits, a bulletin and a declaration.
std::vector<uint8_t> LeagueInfo()
{
    std::vector<uint8_t> r(149, 0);
    r[0] = 122;
    const char name[] = "Local League";
    memcpy(&r[2], name, sizeof name);
    r[36] = 1;          // level
    r[37] = 1;          // in a league
    PutLE(r, 38, 1, 2);  // members
    PutLE(r, 45, 1000, 4);
    const char* const positions[5] = {"Leader", "Vice", "Elder", "Elite", "Member"};
    for (int i = 0; i < 5; ++i) {
        memcpy(&r[78 + 13 * i], positions[i], strlen(positions[i]));
        PutLE(r, 78 + 13 * i + 9, 0xFFFFu >> (3 * i), 4);
    }
    const char texts[] = "Welcome to the league\0Play fair";
    r.insert(r.end(), texts, texts + sizeof texts);
    return r;
}

// One record of each item and social category, as a game world sends them after the enter-game
// record: item and ground-object records at their fixed lengths (all ids 0, so nothing changes
// hands), a chat notice, an empty team search, an empty friend list, a new-mail count, empty
// auction, rank and game-master pages, the player's league and a sign-in month without entries.
// Modules whose messages this server does not model get a sub-id beyond their tables, which they
// ignore.
std::vector<std::vector<uint8_t>> SocialAndItemRecords()
{
    std::vector<std::vector<uint8_t>> out;
    // Item categories 94..111 and the ground objects 112..113: the record lengths the protocol
    // fixes, or a plain length where it leaves them open.
    static const struct {
        uint8_t category;
        size_t length;
    } kItem[] = {{94, 28}, {95, 10}, {96, 6},   {97, 4},  {98, 7},  {99, 39},  {100, 35}, {101, 37}, {102, 8},
                 {103, 13}, {104, 9}, {105, 8}, {106, 8}, {107, 72}, {108, 8}, {109, 4},  {110, 8},  {111, 10},
                 {112, 57}, {113, 10}};
    for (const auto& r : kItem) {
        std::vector<uint8_t> m(r.length, 0);
        m[0] = r.category;
        out.push_back(m);
    }
    // An item view names its item: item 1 with an empty item head and record (no template row,
    // so nothing is cached).
    out[105 - 94] = std::vector<uint8_t>(5 + 8 + 80, 0);
    out[105 - 94][0] = 105;
    out[105 - 94][1] = 1;
    // A shop opening holds the shop id, its header and the eight page values (shop 0 sells
    // nothing).
    out[108 - 94] = std::vector<uint8_t>(5 + 2 * 8, 0);
    out[108 - 94][0] = 108;
    const char notice[] = "Welcome to the local world";
    std::vector<uint8_t> chat = {114, 1, 0, 0, 0, 1};
    chat.insert(chat.end(), notice, notice + sizeof notice);
    out.push_back(chat);
    out.push_back({116, 7, 0});
    out.push_back({117, 0, 0, 0});
    out.push_back({118, 0, 0, 0});
    out.push_back({119, 0, 0, 0, 0, 0, 0, 0});
    out.push_back(RankPage());
    out.push_back({121, 0xFF});
    out.push_back(LeagueInfo());
    out.push_back({123, 0, 0, 0, 0, 0, 0});
    out.push_back({125, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    uint16_t port = 0;
    bool ack = true, echo = true;
    std::string role;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            const long v = strtol(argv[++i], nullptr, 10);
            if (v < 0 || v > 65535) {
                Usage();
                return 2;
            }
            port = static_cast<uint16_t>(v);
        } else if (!strcmp(argv[i], "--no-ack")) {
            ack = false;
        } else if (!strcmp(argv[i], "--no-echo")) {
            echo = false;
        } else if (!strcmp(argv[i], "--login-road") && i + 1 < argc && argv[i + 1][0]) {
            role = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    SFakeGameServer server;
    server.SetAutoAck(ack);
    server.SetAutoEcho(echo);
    server.SetOnRecord([&server, &role](const SFakeRecord& rec) {
        printf("%s\n", SFakeDescribe(rec).c_str());
        fflush(stdout);
        if (role.empty() || rec.m_Category != 2)
            return;
        if (rec.m_LoginSubId == 0) {  // login: accepted, then the role list
            server.SendRecord(LoginResult(1));
            server.SendRecord(RoleList(role));
        } else if (rec.m_LoginSubId == 3) {  // role selected: into the game
            server.SendRecord(RoleEnter(role));
            // One bundle: the client takes the records in the same pass as the enter-game record.
            std::vector<std::vector<uint8_t>> bundle = SocialAndItemRecords();
            bundle.insert(bundle.begin(), EnterGame());
            bundle.insert(bundle.begin(), OwnCharacter(role));
            server.SendBundle(bundle, false);
            printf("sent the player's character, the enter-game record on map %u at %u,%u,%u and %zu social and "
                   "item records\n",
                   unsigned(kMapTemplate), unsigned(kStartX), unsigned(kStartY), unsigned(kStartHeight),
                   bundle.size() - 2);
            fflush(stdout);
        }
    });
    if (!server.Start(port)) {
        fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    printf("listening on 127.0.0.1:%u\n", server.GetPort());
    fflush(stdout);
    while (!g_Quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.Stop();
    return 0;
}
