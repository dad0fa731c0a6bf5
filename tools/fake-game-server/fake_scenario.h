// A scenario of the fake game server: after the role enters the game, steps run one after another,
// each sending its records and waiting for the client's request where the client has one to send.
// Every step writes one line per send and per wait: "scenario: step N <what> sent",
// "scenario: step N waiting for <request>", "scenario: step N got <request>".
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/fake-game-server/fake_game_server.h"
#include "tools/fake-game-server/fake_world.h"

// The script calls S2C[id] the scenario sends; the client's "./scripts/s2crpc.lua" maps them.
constexpr uint32_t kFakeS2CPlayMovie = 1;    // (movie id): play the server-ordered cut-scene
constexpr uint32_t kFakeS2CTriggerPlay = 2;  // (): start the rounds of the current fight

// The values the steps use, for scripts and checks that follow them.
constexpr uint32_t kFakeNpcId = 1001;
constexpr uint16_t kFakeGuideTemplate = 5;  // a dialogue character of the sample data
constexpr uint32_t kFakeFightId = 1;
constexpr int32_t kFakeFightSeed = 20261214;
constexpr int32_t kFakeFightResult = 1;  // side 1, the role's side, wins
// The Bandit's unit id: the client numbers the fighters in placing order, the role's side first.
constexpr uint8_t kFakeBanditUnit = 2;
constexpr int32_t kFakeRoleFightLife = 800;
// The fighters' lives as the server has them at the fight's synchronise, after the first round.
constexpr int32_t kFakeRoleLifeLeft = 64, kFakeBanditLifeLeft = 120;
constexpr uint16_t kFakeSkillId = 1;
constexpr int16_t kFakeStatusId = 1;
// The id the client gives the first status it makes: it counts its statuses from -1000 up, as
// the server does.
constexpr uint32_t kFakeStatusSerial = static_cast<uint32_t>(-1000);
// The longest silence of the client while a step waits for its request, unless set otherwise
// (SetWaitLimit).
constexpr int kFakeWaitLimitMs = 120000;
// ms: the status's life once the round is over. The client counts it down by its own clock, as
// the server would; the server takes it off with the fight's end, at most one wait for the next
// round's choice later, so its life outlasts that wait however slowly the client plays the round.
constexpr int32_t kFakeStatusLifeLeft = 5 * kFakeWaitLimitMs;
constexpr int32_t kFakeStatusPiles = 3;
constexpr uint16_t kFakeShopId = 1;
// The server's death of the role outside a fight: its character's dead bit among its broadcast
// flags; revived, the role has its whole life again.
constexpr int32_t kFakeDeadBit = 0x400;
constexpr int32_t kFakeRoleLife = 100;
// The meadow's bell: the script calls that begin and end the player's input of its key, at most
// one ring an interval, and the rings the server waits for.
constexpr uint32_t kFakeS2CBeginInput = 7;  // (key, interval ms)
constexpr uint32_t kFakeS2CEndInput = 8;    // ()
constexpr int32_t kFakeBellKey = 5;
constexpr int32_t kFakeBellIntervalMs = 300;
constexpr int kFakeBellRings = 3;
// With the rings the server gives the bell's task, its first timer started (value 0: no time passed
// yet); rung, the timer's condition is met (-2) and the task taken back done.
constexpr uint32_t kFakeBellTask = 6;
constexpr uint32_t kFakeTaskId = 1;
constexpr uint32_t kFakeMovieId = 3;  // the sample's cut-scene
constexpr uint8_t kFakeLevelGained = 11;
// What the level gained brings: a skill point, the skill's extra radius (its server value 13) and
// a score rank.
constexpr int32_t kFakeSkillPoints = 1;
constexpr uint8_t kFakeSkillRadiusValue = 13;
constexpr int32_t kFakeSkillRadiusGained = 50;
constexpr uint8_t kFakeScoreRank = 3, kFakeScorePercent = 40;
// The strike: an archer's missile flies at a scarecrow, which the server knocks back.
constexpr uint32_t kFakeArcherId = 1002, kFakeScarecrowId = 1003;
constexpr uint16_t kFakeArcherTemplate = 8, kFakeScarecrowTemplate = 7;
constexpr uint16_t kFakeMissileTemplate = 1;
constexpr uint32_t kFakeMissileId = 1;
// The server's homing mark on the Scarecrow once it is hit, which the server ends on him.
constexpr uint16_t kFakeMarkTemplate = 2;
constexpr uint32_t kFakeMarkId = 2;
constexpr int32_t kFakeArcherX = 2400, kFakeScarecrowX = 2700, kFakeStrikeY = 2400;
constexpr int16_t kFakeKnockBackSpeed = 10;
constexpr uint8_t kFakeDodgeDirection = 0;  // the dodge's first motion
// The server refuses the role's cast: the way to its target is blocked (the client's cast failure
// code 9).
constexpr uint8_t kFakeCastRefusal = 9;
// A fight the client judges: a second Bandit against the role and its partner, a hound, which
// the fight's own arrange function brings to the role's side. Each fighter acts by itself with its
// basic skill unless the player chooses; the Bandit falls to the first blow.
constexpr uint32_t kFakeJudgeFightId = 2;
constexpr int32_t kFakeJudgeSeed = 20261217;
constexpr int32_t kFakeJudgeFoeLife = 1;
constexpr int32_t kFakeHoundLife = 300;
constexpr uint16_t kFakeBasicSkillId = 3;  // the fighters' own blow in the judged fight
// The Archer slays the Scarecrow: his skill cast at it from beside it, and its fall where the
// knock-back left it.
constexpr uint16_t kFakeArcherSkill = 2;
constexpr int32_t kFakeSlayArcherX = 2650, kFakeScarecrowFallX = 2850;
// The slain Scarecrow rises again: stouter than before (its life limit and life), and stiff (its
// motions at a share of their speed).
constexpr int32_t kFakeScarecrowRiseLife = 400;
constexpr int32_t kFakeScarecrowActSpeed = 80;
constexpr uint8_t kFakeNumericActSpeed = 2;
// It glows as it rises: the sample's body effect 1.
constexpr uint16_t kFakeRiseGlow = 1;
// The Guide takes up his lamp: the sample figure's hand part (kind 2) record 1.
constexpr uint8_t kFakeHandPart = 2, kFakeLampPart = 1;
// The risen Scarecrow is a scarecrow again, a thing of the scene no one fights (kind 4): it drifts
// back to its post, 30 units a step, and looks down the meadow's path; the server marks it there
// and gives it its two extra values.
constexpr int32_t kFakeSceneThing = 4;
constexpr int32_t kFakeScarecrowPostX = 2700;
constexpr int32_t kFakeDriftStep = 30;
constexpr uint16_t kFakePostFacing = 32768;
constexpr int32_t kFakeScarecrowExtra = 7;
// The Archer goes back to his stand and looses one last shot east from there, toward the
// Scarecrow's post, its glow cast at the Scarecrow.
constexpr uint16_t kFakeEast = 16384;
// A Herald (the Archer's template) comes to salute by the Scarecrow's post: the server sets him
// down there, he turns west and raises his bow (his figure's cast motion played as a special act),
// the server puts his salute at its middle frame a little east, drifting north, and pushes him
// back west on mover channel 2 while he holds it; the Guide turns to watch (he turned to look at
// the drifting Scarecrow before).
constexpr uint32_t kFakeHeraldId = 1004;
constexpr int32_t kFakeHeraldX = 2550, kFakeHeraldY = 2450;
constexpr int32_t kFakeSaluteFixX = 2560;
constexpr int16_t kFakeSaluteDrift = 3;
constexpr uint8_t kFakeSaluteMotion = 44, kFakeSaluteFrame = 12;
constexpr uint8_t kFakePushChannel = 2;
constexpr int16_t kFakePushSpeed = -4;
constexpr uint16_t kFakeWest = 49152, kFakeGuideWatch = 32768;
// Then the Herald picks up a training Dummy lying by the path (the Scarecrow's template, caught at
// his first catch tag) and the server sets it down at the post's foot.
constexpr uint32_t kFakeDummyId = 1005;
constexpr int32_t kFakeDummyX = 2600, kFakeDummyY = 2500;
constexpr int32_t kFakeDummyDownX = 2650, kFakeDummyDownY = 2450;
// Last the Herald leaps on the spot by the path (his figure's jump), the server steadies his leap
// in the air (its place, a velocity up and the jump motion's frame) and he looses skill 2 west from
// the air: he leaps once only.
constexpr int32_t kFakeLeapX = 2500, kFakeLeapY = 2460, kFakeLeapHeight = 40;
constexpr int16_t kFakeLeapRise = 8;
constexpr uint8_t kFakeLeapFrame = 4;
// A Lookout comes to keep watch at the meadow's gate: the server brings him by its spawn point 1
// alone (the spawn table gives his template, level 3 and his facing, north: toward growing x).
constexpr uint32_t kFakeLookoutId = 1006;
constexpr uint16_t kFakeGateSpawn = 1;
constexpr int32_t kFakeGateX = 2500, kFakeGateY = 2300, kFakeLookoutLevel = 3, kFakeLookoutTemplate = 9;
constexpr uint16_t kFakeNorth = 0;

// A Messenger (the Guide's template) comes to the meadow west of the Guide's round, facing north:
// he runs east along the server's route, the server stops him on the way, he walks on to the
// route's end, hurries north along a second route keeping his course, ambles back south along a
// third and dashes west; there the server turns him on the spot a quarter counterclockwise, from
// west to north, at his turn's own pace.
constexpr uint32_t kFakeMessengerId = 1007;
constexpr int32_t kFakeMessengerX = 2900, kFakeMessengerY = 2800;
constexpr int32_t kFakeErrandY = 3100;
constexpr uint16_t kFakeErrandRoute = 300;
constexpr int32_t kFakeHurryX = 3050;
constexpr uint16_t kFakeHurryRoute = 150;
constexpr int32_t kFakeDashY = 2950;  // west of the errand's end
constexpr uint16_t kFakeSouth = 32768;
constexpr uint8_t kFakeQuarterLeft = 1, kFakeTurnPace = 100;
// The Archer aims once more from his stand: he casts east, the server puts him three steps east
// and pushes him back west while he casts, has him a step east of his stand, tells of his skill's
// hit at the Scarecrow and turns his aim north, which he follows at his skill's turning pace. The
// Herald's shot hits the Scarecrow from where the server has him, two steps west of his leap.
constexpr int32_t kFakeAimStep = 10;
constexpr int32_t kFakeRecoilSpeed = -5;
constexpr int16_t kFakeRecoilDistance = 20;

// The Guide throws down a purse (a ground object of kind 1, obj.txt row 1) between himself and
// where the role came in; the role's "Pick" of it is answered by the purse picked up by the role
// and its coins into the bag.
constexpr uint32_t kFakePurseId = 7001;
constexpr uint16_t kFakePurseTemplate = 1;
constexpr int32_t kFakePurseX = 3300, kFakePurseY = 3250;
constexpr int32_t kFakePurseCoins = 15;

// The Guide's errand, offered when the role talks to him once the rest is over: word to a Herbalist
// the server brings to the meadow as the errand is taken. The talk to him is the errand's one step
// (parameter 0 to 1); handed in ("RspRwordT"), it pays money and bound money (kFakeErrandBindReward)
// and leaves the list done.
constexpr uint32_t kFakeErrandTask = 5;
constexpr uint32_t kFakeHerbalistId = 1008;
constexpr uint16_t kFakeHerbalistTemplate = 10;
constexpr int32_t kFakeHerbalistX = 3250, kFakeHerbalistY = 3350;
// The Herbalist keeps the meadow's post: the script call that has him ask for a letter (his id),
// and the longest letter he takes.
constexpr uint32_t kFakeS2CAskLetter = 9;
constexpr size_t kFakeLetterMax = 64;
constexpr int32_t kFakeErrandReward = 40;
// Thread rule: Start, Stop and the getters may be called from any thread; the steps run on the
// scenario's own thread.
class SFakeScenario {
public:
    // The step kinds, in the order of the built-in scenario "session".
    static const std::vector<std::string>& StepKinds();
    // The step kinds the built-in scenario leaves out; a file of steps may name them too.
    static const std::vector<std::string>& MoreStepKinds();
    // A built-in scenario ("session", or one step kind alone) or a text file of steps: one step
    // kind per line, "pause MS" for a pause, "await NAME" for the client's next named call NAME
    // (sent since the last request an earlier step waited for, or since the entry), "#" comments. False with the reason in error.
    static bool Load(const std::string& nameOrFile, std::vector<std::string>& steps, std::string& error);

    SFakeScenario(SFakeGameServer& server, SFakeWorld& world, std::vector<std::string> steps, FILE* out);
    ~SFakeScenario();
    SFakeScenario(const SFakeScenario&) = delete;
    SFakeScenario& operator=(const SFakeScenario&) = delete;

    // Pause after each step (but an await, whose call the next step answers at once) and between
    // the waypoints of a walk (1000 ms by default).
    void SetPace(int ms) { m_PaceMs = ms; }
    // Longest silence of the client while a step waits for its request (120 s by default; 0: no
    // limit); a step whose client says nothing for longer ends the scenario as failed.
    void SetWaitLimit(int ms) { m_WaitLimitMs = ms; }
    // The clock the waits for the client's requests count their limit by (the steady clock unless
    // a test steps its own). Set before Start; called on the scenario's thread.
    void SetClock(std::function<std::chrono::steady_clock::time_point()> clock) { m_Clock = std::move(clock); }
    // Called on the scenario's thread as each step (numbered from 1) has run, before the next
    // step's requests are told from earlier ones: a test makes the client's reply come first. Set
    // before Start.
    void SetAfterStep(std::function<void(int)> hook) { m_AfterStep = std::move(hook); }
    // The id the client gives the fight's status on the role: its counter runs for the whole
    // process, so a client that made statuses before (an earlier session in the same process)
    // gives a later one (kFakeStatusSerial by default, a fresh process's first).
    void SetStatusSerial(uint32_t id) { m_StatusSerial = id; }

    void Start();
    void Stop();
    bool IsFinished() const { return m_Finished.load(); }
    // The server itself sends every line the role says back: a chat step then sends only the
    // Guide's answer.
    void SetChatEchoed(bool on) { m_ChatEchoed = on; }
    bool HasFailed() const { return m_Failed.load(); }
    bool WaitFinished(int timeoutMs) const;

private:
    void Run();
    bool RunStep(int n, const std::string& kind);
    bool StepNpc(int n);
    bool StepLoot(int n);
    bool StepJump(int n);
    SFakeFighter RoleFighter() const;
    bool StepFight(int n);
    bool StepStrike(int n);
    bool StepItem(int n);
    bool StepShop(int n);
    bool StepFall(int n);
    bool StepRing(int n);
    bool StepWear(int n);
    bool StepChat(int n);
    bool StepTask(int n);
    bool StepMovie(int n);
    bool StepLevel(int n);
    bool StepFault(int n);
    bool StepRefuse(int n);
    bool StepJudge(int n);
    bool StepSlay(int n);
    bool StepRise(int n);
    bool StepLamp(int n);
    bool StepPost(int n);
    bool StepBack(int n);
    bool StepVolley(int n);
    bool StepSalute(int n);
    bool StepCarry(int n);
    bool StepDrop(int n);
    bool StepLeap(int n);
    bool StepSteady(int n);
    bool StepLoose(int n);
    bool StepGate(int n);
    bool StepRelease(int n);
    bool StepErrand(int n);
    bool StepHalt(int n);
    bool StepStroll(int n);
    bool StepHurry(int n);
    bool StepAmble(int n);
    bool StepDash(int n);
    bool StepLook(int n);
    bool StepAim(int n);
    bool StepOffer(int n);
    bool StepTell(int n);
    bool StepHandIn(int n);
    bool StepLetter(int n);
    bool StepGuide(int n);
    bool AwaitEntry(int n, int entries);

    void Say(int n, const std::string& text);
    bool Send(int n, const SFakeBytes& rec, const std::string& what);
    // Waits for a record after mark that matches; writes the waiting and the got line. With at,
    // the index of the record got. The wait limit counts from the client's last record: a step
    // waits while the client plays on, and gives up on a client gone silent.
    bool Await(int n, const std::string& what, size_t mark, const std::function<bool(const SFakeRecord&)>& match,
               SFakeRecord* got, size_t* at = nullptr);
    bool Pause(int ms);

    SFakeGameServer& m_Server;
    SFakeWorld& m_World;
    const std::vector<std::string> m_Steps;
    FILE* const m_Out;
    std::atomic<int> m_PaceMs{1000};
    std::atomic<int> m_WaitLimitMs{kFakeWaitLimitMs};
    std::atomic<uint32_t> m_StatusSerial{kFakeStatusSerial};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_ChatEchoed{false};
    std::atomic<bool> m_Failed{false};
    std::function<void(int)> m_AfterStep;
    // The first of the server's records the next step's waits look at (scenario thread only).
    size_t m_StepEnd = 0;
    // The index after the record the step's last wait got; 0 while it got none (scenario thread
    // only).
    size_t m_AwaitedEnd = 0;
    std::function<std::chrono::steady_clock::time_point()> m_Clock = [] { return std::chrono::steady_clock::now(); };
    std::thread m_Thread;
};
