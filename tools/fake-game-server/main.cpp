// fake-game-server: a loopback game server for local runs; prints every record a client sends and,
// with a scenario, plays its steps once the role is in the game.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/fake-game-server/fake_bag_lock.h"
#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_market.h"
#include "tools/fake-game-server/fake_passwords.h"
#include "tools/fake-game-server/fake_scenario.h"
#include "tools/fake-game-server/fake_social.h"
#include "tools/fake-game-server/fake_world.h"
#include "tools/fake-game-server/fake_world_host.h"

namespace {

// Reads the command line into one of two modes: a shared world host for several clients, or a
// single-role server that prints every record and offers it to a chain of answerers. In the
// single-role mode the callback, the social and market answerers and the optional scenario all
// work on one world object. The main thread only sets things up, then sleeps until this flag is
// raised and stops what it started. Options and input files are checked before a socket is opened,
// so a bad call ends without ever listening.
volatile std::sig_atomic_t g_Quit = 0;

// Only sets the flag, since a handler may do little else portably: printing or stopping threads
// here could deadlock. The waiting loops in main see the flag and do the orderly stop.
void OnSignal(int) { g_Quit = 1; }

// Writes to stderr, leaving stdout to the records and the listening line. The text is a printf
// format without arguments, so a percent sign added to it must be doubled.
void Usage()
{
    fprintf(stderr, "usage: fake-game-server [--port N] [--no-ack] [--no-echo] [--login-road ROLE] [--scenario NAME|FILE]\n"
                    "                        [--wait-limit SECONDS] [--echo-chat] [--passwords FILE]\n"
                    "                        | --world [--roles NAME[:CALLING],...]\n"
                    "  --login-road ROLE: accepts every login, lists the one role ROLE and lets it enter the game\n"
                    "  --passwords FILE: takes only the logins of the accounts FILE names, each with its password\n"
                    "    (one \"account password\" a line, read once at the start); any other login is refused\n"
                    "    with code 10, the link kept. Without it every login is taken, whatever its password\n"
                    "  --scenario NAME|FILE: after the role (ROLE, or Hero) enters the game, plays the steps of the\n"
                    "    built-in scenario \"session\", of one step (npc, fight, item, shop, chat, task, movie,\n"
                    "    level, fault) or of a text file with one step per line (\"pause MS\" pauses, \"await NAME\"\n"
                    "    waits for the client's next named call NAME)\n"
                    "  --wait-limit SECONDS: the longest silence of the client while the scenario waits for one of\n"
                    "    its requests before it fails (120; 0 waits as long as it takes)\n"
                    "  --echo-chat: with a scenario, every chat line the role says comes back in its channel, as a\n"
                    "    server gives it (a chat step then sends only the Guide's answer)\n"
                    "  --world: hosts several clients on one map, each login its own role (the account with its\n"
                    "    first letter in upper case); their moves and chat lines reach the others\n"
                    "  --roles NAME[:CALLING],...: with --world, these roles take the first role ids and start\n"
                    "    places in this order, whoever logs in first, each of its calling (0, 1 or 2; 0 when not\n"
                    "    given, as for a role met first at a login)\n");
}

}  // namespace

// Returns 2 for bad options or input files, 1 when the port cannot be opened, and 0 after a signal
// ended the run.
int main(int argc, char** argv)
{
    // Port 0, the default, lets the system pick a free one, which is why the port printed later is
    // asked of the server.
    uint16_t port = 0;
    bool ack = true, echo = true, chatEcho = false;
    std::string role, scenarioName, passwordFile;
    // -1 stands for "not given", because 0 is a valid limit (wait as long as it takes). Later
    // tests therefore use >= 0.
    long waitLimit = -1;
    bool shared = false;
    std::vector<std::string> roles;
    for (int i = 1; i < argc; ++i) {
        // An option that lacks its value fails this test and falls through to the last else, which
        // prints the usage.
        if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            const long v = strtol(argv[++i], nullptr, 10);
            if (v < 0 || v > 65535) {
                Usage();
                return 2;
            }
            port = static_cast<uint16_t>(v);
        } else if (!strcmp(argv[i], "--world")) {
            shared = true;
        } else if (!strcmp(argv[i], "--roles") && i + 1 < argc && argv[i + 1][0]) {
            const std::string list = argv[++i];
            // The bound is <= so that a trailing comma still yields an entry: "A," gives "A" and
            // then "", and the empty name is refused below. "Ann:1,Bob" gives "Ann:1", moves to 6,
            // gives "Bob", moves to 10 and ends.
            for (size_t at = 0; at <= list.size();) {
                // Without a further comma, find returns npos; min turns that into the end of the
                // list, so the last entry is cut properly and the loop ends.
                const size_t comma = std::min(list.find(',', at), list.size());
                roles.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (!strcmp(argv[i], "--no-ack")) {
            ack = false;
        } else if (!strcmp(argv[i], "--no-echo")) {
            echo = false;
        } else if (!strcmp(argv[i], "--echo-chat")) {
            chatEcho = true;
        } else if (!strcmp(argv[i], "--login-road") && i + 1 < argc && argv[i + 1][0]) {
            role = argv[++i];
        } else if (!strcmp(argv[i], "--passwords") && i + 1 < argc && argv[i + 1][0]) {
            passwordFile = argv[++i];
        } else if (!strcmp(argv[i], "--scenario") && i + 1 < argc && argv[i + 1][0]) {
            scenarioName = argv[++i];
        } else if (!strcmp(argv[i], "--wait-limit") && i + 1 < argc) {
            char* end = nullptr;
            waitLimit = strtol(argv[++i], &end, 10);
            // Rejects an empty value, trailing text such as "5s", and anything outside 0 to 86400
            // seconds (one day). The upper bound also keeps the later conversion to milliseconds
            // within an int.
            if (!*argv[i] || *end || waitLimit < 0 || waitLimit > 86400) {
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }
    // The modes do not mix: --roles needs --world, and --world refuses every option of the
    // single-role server. Only --port goes with both. A new single-role option needs its own test
    // here.
    if ((!shared && !roles.empty()) ||
        (shared && (!role.empty() || !scenarioName.empty() || waitLimit >= 0 || !ack || !echo || chatEcho ||
                    !passwordFile.empty()))) {
        Usage();
        return 2;
    }
    SFakePasswords passwords;
    if (!passwordFile.empty()) {
        std::string error;
        if (!passwords.Load(passwordFile, error)) {
            fprintf(stderr, "fake-game-server: --passwords: %s\n", error.c_str());
            return 2;
        }
        printf("passwords: %zu accounts\n", passwords.GetCount());
    }
    // Installed before either server starts, so a signal during startup is kept in the flag and
    // the waiting loop ends at once.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (shared) {
        SFakeWorldHost host(stdout);
        // The roles are added before Start, as AddRole requires, and in list order, which decides
        // their ids and start places.
        for (const std::string& entry : roles) {
            // "Ann:1" splits into "Ann" and "1". Without a colon, npos makes the first substr take
            // the whole entry and the calling becomes "0".
            const size_t colon = entry.find(':');
            const std::string name = entry.substr(0, colon);
            const std::string calling = colon == std::string::npos ? "0" : entry.substr(colon + 1);
            // One character not below '0' keeps the subtraction from wrapping; "Ann:" and "Ann:12"
            // fail on length. The upper end is left to AddRole, so "Ann:7" is refused there, as is
            // a name already added.
            if (name.empty() || name.size() > 16 || calling.size() != 1 || calling[0] < '0' ||
                !host.AddRole(name, static_cast<uint8_t>(calling[0] - '0'))) {
                fprintf(stderr, "fake-game-server: --roles: \"%s\" is empty, too long, named twice or of no calling\n",
                        entry.c_str());
                return 2;
            }
        }
        if (!host.Start(port)) {
            fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
            return 1;
        }
        printf("listening on 127.0.0.1:%u\n", host.GetPort());
        // Flushed because stdout is buffered when piped, and a program that started this one may
        // be waiting for the port.
        fflush(stdout);
        while (!g_Quit)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host.Stop();
        return 0;
    }
    std::vector<std::string> steps;
    if (!scenarioName.empty()) {
        std::string error;
        if (!SFakeScenario::Load(scenarioName, steps, error)) {
            fprintf(stderr, "fake-game-server: --scenario: %s\n", error.c_str());
            return 2;
        }
        // A scenario needs a role in the game, and the callback below lets nobody enter while the
        // role's name is empty.
        if (role.empty())
            role = "Hero";
    }
    SFakeGameServer server;
    server.SetAutoAck(ack);
    server.SetAutoEcho(echo);
    SFakeWorld world(role);
    // These three are switched on only when there are steps to play; a plain --login-road run
    // leaves them off.
    world.SetSendState(!steps.empty());
    world.SetGear(!steps.empty());
    world.SetKeepsThrown(!steps.empty());
    SFakeSocial social(world);
    SFakeMarket market(world);
    SFakeBagLock bagLock;
    // Each record is printed, then offered to the answerers in turn; the first to take it ends the
    // callback, so their order matters. All but chatEcho is captured by reference, so those
    // objects must outlive the serving.
    server.SetOnRecord([&server, &world, &social, &market, &bagLock, &passwords, chatEcho](const SFakeRecord& rec) {
        printf("%s\n", SFakeDescribe(rec).c_str());
        fflush(stdout);
        uint16_t map = 0;
        std::string answered;
        // Asked first, so that a login answered here never reaches the world's own login handling
        // at the end.
        if (passwords.Answer(server, rec, answered)) {
            printf("answered: %s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        // The team's part comes after the world has answered the travel, since it needs the map
        // filled in here.
        if (world.AnswerTravel(server, rec, &map)) {
            printf("sent the enter-map record of map %u: the role travelled\n", unsigned(map));
            if (social.Arrived(server, map, answered))
                printf("team: %s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        if (world.AnswerInstance(server, rec, answered)) {
            printf("answered: %s\n", answered.c_str());
            if (social.EnteredInstance(server, answered))
                printf("team: %s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        // Without --echo-chat the world is not asked, and a chat line goes on to the later
        // answerers.
        if (chatEcho && world.AnswerChat(server, rec, answered)) {
            printf("answered: %s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        // The || chain stops at the first that returns true, so the ones after it neither see the
        // record nor change the text.
        if (world.AnswerItemMove(server, rec, answered) ||
            world.AnswerItemSplit(server, rec, answered) || world.AnswerItemThrow(server, rec, answered) ||
            world.AnswerSell(server, rec, answered) || world.AnswerSkillLevelUp(server, rec, answered) ||
            world.AnswerSkillReset(server, rec, answered) ||
            world.AnswerLeave(server, rec, answered) || world.AnswerArrange(rec, answered) ||
            world.AnswerVipGift(server, rec, answered) || world.AnswerSwFight(server, rec, answered) ||
            world.AnswerStoreMoney(server, rec, answered) || world.AnswerStoreBindMoney(server, rec, answered) ||
            world.AnswerGemRoom(server, rec, answered) || world.AnswerInlay(server, rec, answered) ||
            world.AnswerCompound(server, rec, answered) || world.AnswerAbandon(server, rec, answered) ||
            world.AnswerInstanceLevel(rec, answered) || world.AnswerLeaveInstance(server, rec, answered) ||
            world.AnswerStarReward(server, rec, answered) ||
            world.AnswerInstanceMode(rec, answered) || world.AnswerCanEnter(server, rec, answered) ||
            world.AnswerOfferPutOff(rec, answered)) {
            printf("answered: %s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        // None took the record, yet one left a text: it is printed without "answered:" and the
        // record goes no further.
        if (!answered.empty()) {
            printf("%s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        if (bagLock.Answer(server, rec, answered)) {
            printf("answered: %s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        if (market.Answer(server, rec, answered) || social.Answer(server, rec, answered)) {
            printf("answered: %s\n", answered.c_str());
            fflush(stdout);
            return;
        }
        // The social state goes with the entry, before a scenario step can follow it.
        const auto socialState = [&world, &social, &market] {
            // Without a scenario the role enters with no extra social or market records.
            if (!world.GetSendState())
                return std::vector<SFakeBytes>();
            std::vector<SFakeBytes> out = social.EntryRecords();
            for (SFakeBytes& r : market.EntryRecords())
                out.push_back(std::move(r));
            return out;
        };
        // With no role named, the server only prints what reaches this point. Otherwise the world
        // gets the lambda rather than finished records, and the lines below are printed only when
        // it returns true.
        if (world.GetRole().empty() || !world.Answer(server, rec, socialState))
            return;
        printf("sent the player's character, the enter-game record on map %u at %u,%u,%u and %zu social and "
               "item records\n",
               unsigned(kFakeMapTemplate), unsigned(kFakeStartX), unsigned(kFakeStartY), unsigned(kFakeStartHeight),
               SFakeSocialAndItemRecords().size());
        printf("sent the verify block of %zu bytes with the enter-game record\n", SFakeVerifyBlock().size() - 2);
        if (world.GetSendState() && world.GetEntryWasFirst())
            printf("sent the role's state (first login): %s enters for the first time\n", world.GetRole().c_str());
        fflush(stdout);
    });
    // Comes after the settings and the callback, so the first client already meets the complete
    // server.
    if (!server.Start(port)) {
        fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    printf("listening on 127.0.0.1:%u\n", server.GetPort());
    fflush(stdout);
    std::unique_ptr<SFakeScenario> scenario;
    if (!steps.empty()) {
        // Made only once the server listens, and given its echo and wait settings before its own
        // Start.
        scenario.reset(new SFakeScenario(server, world, steps, stdout));
        scenario->SetChatEchoed(chatEcho);
        // When no limit was given, the scenario keeps its own. Seconds become milliseconds: 120
        // gives 120000, and the largest, 86400, gives 86400000.
        if (waitLimit >= 0)
            scenario->SetWaitLimit(static_cast<int>(waitLimit * 1000));
        scenario->Start();
    }
    while (!g_Quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The scenario plays through the server, so it is stopped first.
    if (scenario)
        scenario->Stop();
    // Stopped explicitly before main returns: the world and the answerers were declared after the
    // server and are destroyed before it, while its callback still refers to them.
    server.Stop();
    return 0;
}
