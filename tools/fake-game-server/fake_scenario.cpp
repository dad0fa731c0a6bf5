// The scenario runner of the fake game server and its steps.
#include "tools/fake-game-server/fake_scenario.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

// The number of an argument as the decoder writes it ("i:5", "u:7"); fallback for anything else.
int64_t ArgNumber(const SFakeRecord& rec, size_t index, int64_t fallback)
{
    if (index >= rec.m_Args.size())
        return fallback;
    const std::string& a = rec.m_Args[index];
    if (a.size() < 3 || (a[0] != 'i' && a[0] != 'u') || a[1] != ':')
        return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(a.c_str() + 2, &end, 10);
    return end && *end == 0 ? v : fallback;
}

std::function<bool(const SFakeRecord&)> NamedCall(const char* name)
{
    const uint32_t crc = SFakeGameServer::NameCrc(name);
    return [crc](const SFakeRecord& r) { return r.m_IsNamedCall && r.m_ArgsOk && r.m_NameCrc == crc; };
}

// A named call's name as the client's scripts write it.
bool IsCallName(const std::string& s)
{
    if (s.empty() || s.size() > 64)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The Guide's walk: a square of 300 units east of the start, with the direction of each leg
// (0 faces +y, a quarter turn 16384 faces +x).
const struct {
    uint32_t x, y;
    uint16_t dir;
} kRoute[] = {{3400, 3500, 0}, {3100, 3500, 49152}, {3100, 3200, 32768}, {3400, 3200, 16384}};

constexpr int32_t kShopPrice = 10;

}  // namespace

const std::vector<std::string>& SFakeScenario::StepKinds()
{
    static const std::vector<std::string> kKinds = {"npc",  "jump",  "fight", "strike", "item", "shop",
                                                    "chat", "task", "movie", "level",  "fault"};
    return kKinds;
}

const std::vector<std::string>& SFakeScenario::MoreStepKinds()
{
    static const std::vector<std::string> kKinds = {"refuse", "judge", "slay", "rise",  "lamp",   "post",  "back",
                                                    "volley", "salute", "carry", "drop", "leap", "steady", "loose", "loot",
                                                    "gate",   "release", "errand", "halt", "stroll", "hurry",
                                                    "amble",  "dash",    "look",   "aim",    "fall",  "offer",
                                                    "tell",   "handin", "ring",   "letter", "wear",  "guide"};
    return kKinds;
}

bool SFakeScenario::Load(const std::string& nameOrFile, std::vector<std::string>& steps, std::string& error)
{
    steps.clear();
    std::vector<std::string> kinds = StepKinds();
    if (nameOrFile == "session") {
        steps = kinds;
        return true;
    }
    kinds.insert(kinds.end(), MoreStepKinds().begin(), MoreStepKinds().end());
    if (std::find(kinds.begin(), kinds.end(), nameOrFile) != kinds.end()) {
        steps.push_back(nameOrFile);
        return true;
    }
    std::ifstream in(nameOrFile);
    if (!in) {
        error = "no built-in scenario and no readable file named '" + nameOrFile + "'";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string step = Trim(line);
        if (step.empty() || step[0] == '#')
            continue;
        if (step.compare(0, 6, "pause ") == 0) {
            char* end = nullptr;
            const long ms = std::strtol(step.c_str() + 6, &end, 10);
            if (!end || *end != 0 || ms < 0 || ms > 600000) {
                error = "line " + std::to_string(number) + ": a pause takes 0 to 600000 ms";
                return false;
            }
            steps.push_back("pause " + std::to_string(ms));
        } else if (step == "await" || step.compare(0, 6, "await ") == 0) {
            const std::string call = Trim(step.substr(5));
            if (!IsCallName(call)) {
                error = "line " + std::to_string(number) + ": await takes the name of one call (letters and digits)";
                return false;
            }
            steps.push_back("await " + call);
        } else if (std::find(kinds.begin(), kinds.end(), step) != kinds.end()) {
            steps.push_back(step);
        } else {
            error = "line " + std::to_string(number) + ": unknown step '" + step + "'";
            return false;
        }
    }
    if (steps.empty()) {
        error = "'" + nameOrFile + "' holds no steps";
        return false;
    }
    return true;
}

SFakeScenario::SFakeScenario(SFakeGameServer& server, SFakeWorld& world, std::vector<std::string> steps, FILE* out)
    : m_Server(server), m_World(world), m_Steps(std::move(steps)), m_Out(out)
{
}

SFakeScenario::~SFakeScenario() { Stop(); }

void SFakeScenario::Start()
{
    if (m_Thread.joinable())
        return;
    m_Stop = false;
    m_Thread = std::thread(&SFakeScenario::Run, this);
}

void SFakeScenario::Stop()
{
    m_Stop = true;
    if (m_Thread.joinable())
        m_Thread.join();
}

bool SFakeScenario::WaitFinished(int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_Finished && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_Finished;
}

void SFakeScenario::Run()
{
    bool ok = AwaitEntry(0, 1);
    // The first step's records start at the entry, not where this thread, polling, saw it: a
    // client that calls at once after entering (a busy machine's scheduler between the two) had
    // its call skipped, and the step waited for it until its limit.
    m_StepEnd = std::min(m_World.GetEntryMark(), m_Server.GetRecordCount());
    for (size_t i = 0; ok && i < m_Steps.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        m_AwaitedEnd = 0;
        ok = RunStep(n, m_Steps[i]);
        if (m_AfterStep)
            m_AfterStep(n);
        // What the client sent after the step's last awaited request is the next step's, during
        // the pace too: on a busy machine the next request can come before the step had its answer
        // out. A step that awaited nothing takes nothing: what came since the last request a step
        // took is still the next step's, the call a player made during the pace before this step
        // as well as the client's reply to its records that came in before this thread,
        // descheduled after sending them, counted on (a call made in the pace before a step that
        // only sends went unheard, and the await after that step waited for it until its limit).
        if (m_AwaitedEnd != 0)
            m_StepEnd = m_AwaitedEnd;
        // A step that waited for the client's call is answered by the next at once, not after a
        // pace the client's own speed has nothing to do with.
        const bool answered = m_Steps[i].compare(0, 6, "await ") == 0;
        ok = ok && (answered || Pause(m_PaceMs));
        if (!ok && !m_Stop)
            Say(n, "failed");
    }
    if (ok)
        Say(-1, "done");
    m_Failed = !ok;
    m_Finished = true;
}

bool SFakeScenario::RunStep(int n, const std::string& kind)
{
    if (kind.compare(0, 6, "pause ") == 0) {
        Say(n, kind + " ms");
        return Pause(std::atoi(kind.c_str() + 6));
    }
    if (kind.compare(0, 6, "await ") == 0) {
        const std::string call = kind.substr(6);
        return Await(n, call + " (the client's call)", m_StepEnd, NamedCall(call.c_str()), nullptr);
    }
    if (kind == "npc")
        return StepNpc(n);
    if (kind == "jump")
        return StepJump(n);
    if (kind == "fight")
        return StepFight(n);
    if (kind == "strike")
        return StepStrike(n);
    if (kind == "item")
        return StepItem(n);
    if (kind == "shop")
        return StepShop(n);
    if (kind == "fall")
        return StepFall(n);
    if (kind == "ring")
        return StepRing(n);
    if (kind == "wear")
        return StepWear(n);
    if (kind == "chat")
        return StepChat(n);
    if (kind == "task")
        return StepTask(n);
    if (kind == "movie")
        return StepMovie(n);
    if (kind == "level")
        return StepLevel(n);
    if (kind == "fault")
        return StepFault(n);
    if (kind == "refuse")
        return StepRefuse(n);
    if (kind == "judge")
        return StepJudge(n);
    if (kind == "slay")
        return StepSlay(n);
    if (kind == "rise")
        return StepRise(n);
    if (kind == "lamp")
        return StepLamp(n);
    if (kind == "post")
        return StepPost(n);
    if (kind == "back")
        return StepBack(n);
    if (kind == "volley")
        return StepVolley(n);
    if (kind == "salute")
        return StepSalute(n);
    if (kind == "carry")
        return StepCarry(n);
    if (kind == "drop")
        return StepDrop(n);
    if (kind == "leap")
        return StepLeap(n);
    if (kind == "steady")
        return StepSteady(n);
    if (kind == "loose")
        return StepLoose(n);
    if (kind == "loot")
        return StepLoot(n);
    if (kind == "gate")
        return StepGate(n);
    if (kind == "release")
        return StepRelease(n);
    if (kind == "errand")
        return StepErrand(n);
    if (kind == "halt")
        return StepHalt(n);
    if (kind == "stroll")
        return StepStroll(n);
    if (kind == "hurry")
        return StepHurry(n);
    if (kind == "amble")
        return StepAmble(n);
    if (kind == "dash")
        return StepDash(n);
    if (kind == "look")
        return StepLook(n);
    if (kind == "aim")
        return StepAim(n);
    if (kind == "offer")
        return StepOffer(n);
    if (kind == "tell")
        return StepTell(n);
    if (kind == "handin")
        return StepHandIn(n);
    if (kind == "letter")
        return StepLetter(n);
    if (kind == "guide")
        return StepGuide(n);
    return false;
}

// The Guide throws down a purse; the role's pick of it is answered as a server does: the purse
// picked up by the role, its coins into the bag.
bool SFakeScenario::StepLoot(int n)
{
    const int32_t landing[3] = {kFakePurseX, kFakePurseY, 0};
    const size_t mark = m_Server.GetRecordCount();
    const std::string purse = "purse " + std::to_string(kFakePurseId);
    if (!Send(n, SFakeGroundObject(kFakePurseId, kFakePurseTemplate, kFakeNpcId, landing, 0, 1, "Coin purse"),
              "the Guide throws down " + purse + " at " + std::to_string(kFakePurseX) + "," +
                  std::to_string(kFakePurseY)))
        return false;
    const auto pick = [crc = SFakeGameServer::NameCrc("Pick")](const SFakeRecord& r) {
        return r.m_IsNamedCall && r.m_ArgsOk && r.m_NameCrc == crc && ArgNumber(r, 0, -1) == kFakePurseId;
    };
    if (!Await(n, "Pick", mark, pick, nullptr))
        return false;
    const int32_t money = m_World.GetMoney() + kFakePurseCoins;
    m_World.SetMoney(money);
    return Send(n, SFakeGroundObjectGone(kFakePurseId, 4, m_World.GetId()), purse + " picked up by the role") &&
           Send(n, m_World.MoneyRecord(), "money " + std::to_string(money));
}

// The Guide takes up his lamp: his figure's hand part becomes the lamp.
// The fight wore the role's charm: a fifth of its durability is gone, which a repair pays for.
bool SFakeScenario::StepWear(int n)
{
    const std::string what = "the role's charm (item " + std::to_string(kFakeCharmId) + ") worn down to " +
                             std::to_string(kFakeCharmDurabilityLeft) + " durability in the fight";
    if (m_Stop)
        return false;
    if (!m_World.WearCharm(m_Server, kFakeCharmDurabilityLeft)) {
        Say(n, what + " not sent: no client or no gear");
        return false;
    }
    Say(n, what + " sent");
    return true;
}

bool SFakeScenario::StepLamp(int n)
{
    return Send(n, SFakeNpcLook(kFakeNpcId, {{kFakeHandPart, kFakeLampPart}}), "the Guide takes up his lamp");
}

// The risen Scarecrow is no foe any more: a thing of the scene that drifts back to its post and
// looks down the path; the server marks where it has it and gives it its extra values. The Guide
// turns to look at it.
bool SFakeScenario::StepPost(int n)
{
    const int32_t fell[3] = {kFakeScarecrowFallX, kFakeStrikeY, 0};
    const int32_t post[3] = {kFakeScarecrowPostX, kFakeStrikeY, 0};
    const std::string at = std::to_string(kFakeScarecrowPostX) + "," + std::to_string(kFakeStrikeY);
    return Send(n, SFakeNpcType(kFakeScarecrowId, kFakeSceneThing),
                "the Scarecrow is a thing of the scene (kind " + std::to_string(kFakeSceneThing) + ")") &&
           Send(n, SFakeNpcGlide(kFakeScarecrowId, fell, post, kFakeDriftStep),
                "the Scarecrow drifts to its post at " + at) &&
           Send(n, SFakeNpcFacing(66, kFakeScarecrowId, kFakePostFacing),
                "the Scarecrow looks down the path (facing " + std::to_string(kFakePostFacing) + ")") &&
           Send(n, SFakeNpcServerPos(kFakeScarecrowId, post[0], post[1], post[2]), "the Scarecrow marked at " + at) &&
           Send(n, SFakeNpcExtraValue(kFakeScarecrowId, 1, kFakeScarecrowExtra, kFakeScarecrowExtra),
                "the Scarecrow's second extra value " + std::to_string(kFakeScarecrowExtra)) &&
           Send(n, SFakeNpcFacing(68, kFakeNpcId, kFakeWest), "the Guide turns to look at the Scarecrow");
}

// A Herald comes to salute by the Scarecrow's post: the server sets him down there, he turns west
// and raises his bow; the server puts his salute at its middle frame a little east, drifting north,
// and pushes him back west while he holds it. The Guide turns to watch.
bool SFakeScenario::StepSalute(int n)
{
    const std::string at = std::to_string(kFakeHeraldX) + "," + std::to_string(kFakeHeraldY);
    return Send(n,
                SFakeNpcAppear(kFakeHeraldId, kFakeArcherTemplate, 5, kFakeHeraldX, kFakeStrikeY, kFakeEast, "Herald"),
                "npc Herald appears at " + std::to_string(kFakeHeraldX) + "," + std::to_string(kFakeStrikeY)) &&
           Send(n, SFakeNpcPlace(kFakeHeraldId, kFakeHeraldX, kFakeHeraldY, 0, 0, 0), "the Herald set down at " + at) &&
           Send(n, SFakeNpcSpecialAct(kFakeHeraldId, kFakeSaluteMotion, kFakeWest, kFakeHeraldX, kFakeHeraldY, 0),
                "the Herald salutes (motion " + std::to_string(kFakeSaluteMotion) + ") facing west") &&
           Send(n,
                SFakeNpcActionFix(kFakeHeraldId, kFakeSaluteMotion, kFakeSaluteFrame, kFakeSaluteFixX, kFakeHeraldY, 0,
                                  0, kFakeSaluteDrift, 0),
                "the Herald's salute at frame " + std::to_string(kFakeSaluteFrame) + " at " +
                    std::to_string(kFakeSaluteFixX) + "," + std::to_string(kFakeHeraldY)) &&
           Send(n, SFakeNpcPush(kFakeHeraldId, kFakePushChannel, kFakePushSpeed, 0, 0),
                "the Herald pushed west on channel " + std::to_string(kFakePushChannel)) &&
           Send(n, SFakeNpcFacing(67, kFakeNpcId, kFakeGuideWatch), "the Guide turns to watch the Herald");
}

// A training Dummy lies by the path; the Herald picks it up and carries it where he is.
bool SFakeScenario::StepCarry(int n)
{
    return Send(n, SFakeNpcAppear(kFakeDummyId, kFakeScarecrowTemplate, 1, kFakeDummyX, kFakeDummyY, 0, "Dummy"),
                "a Dummy lies at " + std::to_string(kFakeDummyX) + "," + std::to_string(kFakeDummyY)) &&
           Send(n, SFakeNpcCaught(kFakeDummyId, kFakeHeraldId, 0), "the Herald picks up the Dummy");
}

// The server sets the Dummy down at the post's foot.
bool SFakeScenario::StepDrop(int n)
{
    return Send(n, SFakeNpcSetDown(kFakeDummyId, kFakeDummyDownX, kFakeDummyDownY, 0),
                "the Dummy set down at " + std::to_string(kFakeDummyDownX) + "," + std::to_string(kFakeDummyDownY));
}

// The Herald leaps on the spot by the path, facing west (the arc is his motion's). The push of his
// salute, which has no limit, ends first: a client still showing the salute when the leap comes (a
// slow one) would carry it into the leap, and the steadying and the shot from the air would then
// find him pushed on from where the server has him until he lands.
bool SFakeScenario::StepLeap(int n)
{
    return Send(n, SFakeNpcPush(kFakeHeraldId, kFakePushChannel, 0, 0, 0),
                "the Herald's push on channel " + std::to_string(kFakePushChannel) + " ends") &&
           Send(n, SFakeNpcJump(kFakeHeraldId, kFakeWest, kFakeLeapX, kFakeLeapY, 0, 0, 0, 0, 0),
                "the Herald leaps at " + std::to_string(kFakeLeapX) + "," + std::to_string(kFakeLeapY));
}

// The server steadies the Herald's leap: where it has him in the air, rising, at the jump's frame.
bool SFakeScenario::StepSteady(int n)
{
    return Send(n,
                SFakeNpcJumpFix(kFakeHeraldId, kFakeLeapX, kFakeLeapY, kFakeLeapHeight, 0, 0, kFakeLeapRise,
                                kFakeLeapFrame),
                "the Herald's leap steadied at height " + std::to_string(kFakeLeapHeight) + ", frame " +
                    std::to_string(kFakeLeapFrame));
}

// The Herald looses skill 2 west from the air.
bool SFakeScenario::StepLoose(int n)
{
    return Send(n,
                SFakeNpcJumpCast(kFakeHeraldId, kFakeArcherSkill, kFakeWest, kFakeLeapX, kFakeLeapY, kFakeLeapHeight, 0,
                                 0, 0, 0),
                "the Herald looses skill " + std::to_string(kFakeArcherSkill) + " west from the air");
}

// A Lookout comes to the meadow's gate by its spawn point alone.
bool SFakeScenario::StepGate(int n)
{
    return Send(n, SFakeNpcAppearAtSpawn(kFakeLookoutId, kFakeGateSpawn, kFakeGateX, kFakeGateY, 0),
                "a Lookout comes to the gate (spawn point " + std::to_string(kFakeGateSpawn) + ")");
}

// The Herald lets go of the Dummy he carries where he is.
bool SFakeScenario::StepRelease(int n)
{
    return Send(n, SFakeNpcAttachDone(kFakeDummyId), "the Herald lets go of the Dummy");
}

namespace {

std::string At(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

// A Messenger comes to the meadow and runs east along the server's route.
bool SFakeScenario::StepErrand(int n)
{
    return Send(n,
                SFakeNpcAppear(kFakeMessengerId, kFakeGuideTemplate, 4, kFakeMessengerX, kFakeMessengerY, kFakeNorth,
                               "Messenger"),
                "npc Messenger appears at " + At(kFakeMessengerX, kFakeMessengerY)) &&
           Send(n, SFakeNpcRunRoute(38, kFakeMessengerId, kFakeEast, kFakeMessengerX, kFakeErrandY, kFakeErrandRoute),
                "the Messenger runs to " + At(kFakeMessengerX, kFakeErrandY) + " along a route of " +
                    std::to_string(kFakeErrandRoute));
}

bool SFakeScenario::StepHalt(int n)
{
    return Send(n, SFakeNpcStopRun(kFakeMessengerId), "the Messenger stops");
}

// He walks on to the errand route's end.
bool SFakeScenario::StepStroll(int n)
{
    return Send(n, SFakeNpcRunAs(39, kFakeMessengerId, kFakeEast, kFakeMessengerX, kFakeErrandY),
                "the Messenger walks on to " + At(kFakeMessengerX, kFakeErrandY));
}

// He hurries north along a second route, keeping his course.
bool SFakeScenario::StepHurry(int n)
{
    return Send(n, SFakeNpcRunRoute(42, kFakeMessengerId, kFakeNorth, kFakeHurryX, kFakeErrandY, kFakeHurryRoute),
                "the Messenger hurries to " + At(kFakeHurryX, kFakeErrandY) + " along a route of " +
                    std::to_string(kFakeHurryRoute));
}

// He ambles back south along a third route.
bool SFakeScenario::StepAmble(int n)
{
    return Send(n, SFakeNpcRunRoute(40, kFakeMessengerId, kFakeSouth, kFakeMessengerX, kFakeErrandY, kFakeHurryRoute),
                "the Messenger ambles to " + At(kFakeMessengerX, kFakeErrandY) + " along a route of " +
                    std::to_string(kFakeHurryRoute));
}

// He dashes west, keeping his course.
bool SFakeScenario::StepDash(int n)
{
    return Send(n, SFakeNpcRunAs(41, kFakeMessengerId, kFakeWest, kFakeMessengerX, kFakeDashY),
                "the Messenger dashes to " + At(kFakeMessengerX, kFakeDashY));
}

// Where he stands the server turns him a quarter to his left, from west to north.
bool SFakeScenario::StepLook(int n)
{
    return Send(n,
                SFakeNpcTurnAct(kFakeMessengerId, kFakeWest, kFakeQuarterLeft, kFakeTurnPace, kFakeMessengerX,
                                kFakeDashY, 0),
                "the Messenger turns from west to north at " + At(kFakeMessengerX, kFakeDashY));
}

// The Archer aims once more from his stand; the server moves him and turns his aim as he casts.
// The Herald's shot hits the Scarecrow from where the server has him.
bool SFakeScenario::StepAim(int n)
{
    const int32_t x = kFakeArcherX, y = kFakeStrikeY;
    return Send(n, SFakeNpcCastToward(kFakeArcherId, kFakeArcherSkill, kFakeEast, x, y, 0),
                "the Archer aims skill " + std::to_string(kFakeArcherSkill) + " east from " + At(x, y)) &&
           Send(n,
                SFakeNpcCastPush(kFakeArcherId, x + 3 * kFakeAimStep, y, 0, kFakeRecoilSpeed, 0, kFakeRecoilDistance),
                "the Archer pushed west from " + At(x + 3 * kFakeAimStep, y) + " by " +
                    std::to_string(kFakeRecoilDistance)) &&
           Send(n, SFakeNpcCastTurnAt(kFakeArcherId, kFakeEast, 0, x + kFakeAimStep, y, 0),
                "the Archer aims east at " + At(x + kFakeAimStep, y)) &&
           Send(n, SFakeNpcSkillHit(kFakeArcherId, kFakeArcherSkill, kFakeScarecrowId),
                "the Archer's skill hits the Scarecrow") &&
           Send(n, SFakeNpcCastTurn(kFakeArcherId, kFakeNorth, 0), "the Archer's aim turned north") &&
           Send(n,
                SFakeNpcSkillHitAt(kFakeHeraldId, kFakeArcherSkill, kFakeScarecrowId, kFakeLeapX - 2 * kFakeAimStep,
                                   kFakeLeapY, 0),
                "the Herald's skill hits the Scarecrow from " + At(kFakeLeapX - 2 * kFakeAimStep, kFakeLeapY));
}

// The Archer goes back to his stand.
bool SFakeScenario::StepBack(int n)
{
    return Send(n, SFakeNpcMoveTo(kFakeArcherId, kFakeArcherX, kFakeStrikeY, 0),
                "the Archer goes to his stand at " + std::to_string(kFakeArcherX) + "," + std::to_string(kFakeStrikeY));
}

// The Archer looses one last shot east from his stand, toward the Scarecrow's post, its glow cast
// at the Scarecrow.
bool SFakeScenario::StepVolley(int n)
{
    const std::string stand = std::to_string(kFakeArcherX) + "," + std::to_string(kFakeStrikeY);
    return Send(n, SFakeNpcCastToward(kFakeArcherId, kFakeArcherSkill, kFakeEast, kFakeArcherX, kFakeStrikeY, 0),
                "the Archer looses skill " + std::to_string(kFakeArcherSkill) + " east from " + stand) &&
           Send(n, SFakeNpcCastEffect(kFakeArcherId, kFakeRiseGlow, kFakeScarecrowId),
                "the Archer's shot glows at the Scarecrow (effect " + std::to_string(kFakeRiseGlow) + ")");
}

// An NPC appears beside the role and walks a square route, one leg per pace.
bool SFakeScenario::StepNpc(int n)
{
    if (!Send(n, SFakeNpcAppear(kFakeNpcId, kFakeGuideTemplate, 5, 3400, 3200, 0, "Guide"),
              "npc Guide appears at 3400,3200"))
        return false;
    for (const auto& leg : kRoute) {
        if (!Pause(m_PaceMs))
            return false;
        const std::string to = std::to_string(leg.x) + "," + std::to_string(leg.y);
        if (!Send(n, SFakeNpcRun(kFakeNpcId, leg.dir, leg.x, leg.y), "npc Guide walks to " + to))
            return false;
    }
    return true;
}

// The Guide leaps where his round ended (a plain jump on the spot: the arc is his motion's).
bool SFakeScenario::StepJump(int n)
{
    const auto& end = kRoute[sizeof kRoute / sizeof kRoute[0] - 1];
    return Send(n, SFakeNpcJump(kFakeNpcId, end.dir, end.x, end.y, 0, 0, 0, 0, 0),
                "npc Guide jumps at " + std::to_string(end.x) + "," + std::to_string(end.y));
}

// The role as it stands in the server's fights.
SFakeFighter SFakeScenario::RoleFighter() const
{
    SFakeFighter role;
    role.m_Name = m_World.GetRole();
    role.m_Level = m_World.GetLevel();
    role.m_Skill = kFakeSkillId;
    role.m_Life = kFakeRoleFightLife;
    // The role fights with the lamp it walks with: its blow puts the lamp out.
    role.m_Figure[kFakeHandPart] = kFakeLampPart;
    return role;
}

// A turn fight the server decides: the role against a bandit; the role's skill choice is acted
// out, a status lands on the role twice (piling) and the round ends, after which the server sets
// the status's life and piles and the Bandit readies its skill; the next round's choice is
// answered with the fight as the server has it (a synchronise) and the result, and the status goes
// with the fight.
// The client's player makes that choice once it saw the round played, however slow its frames:
// a result on a timer ended the fight in the middle of a slow or held blow.
bool SFakeScenario::StepFight(int n)
{
    SFakeFighter role = RoleFighter();
    SFakeFighter bandit;
    bandit.m_Profession = 1;
    bandit.m_Level = 8;
    bandit.m_Name = "Bandit";
    bandit.m_Skill = kFakeSkillId;
    const size_t mark = m_Server.GetRecordCount();
    if (!Send(n, SFakeFightBegin(kFakeFightId, kFakeFightSeed, 1, {role}, {bandit}),
              "fight " + std::to_string(kFakeFightId) + " begins: " + role.m_Name + " against Bandit") ||
        !Send(n, SFakeScriptCall(kFakeS2CTriggerPlay, {}), "rounds start (S2C " + std::to_string(kFakeS2CTriggerPlay) + ")"))
        return false;
    SFakeRecord choice;
    if (!Await(n, "ReqCbtChgSkill (the role's skill choice)", mark, NamedCall("ReqCbtChgSkill"), &choice))
        return false;
    // The client names its fighter by formation slot; the act names it by unit id, which the
    // client gives in placing order (side 1 first, one fighter a side here).
    const int64_t unit = ArgNumber(choice, 0, 0) + 1;
    const int64_t skill = ArgNumber(choice, 1, kFakeSkillId);
    const int32_t seeds[4] = {kFakeFightSeed + 1, kFakeFightSeed + 2, kFakeFightSeed + 3, kFakeFightSeed + 4};
    const size_t acted = m_Server.GetRecordCount();
    const uint32_t serial = m_StatusSerial;
    if (!Send(n, SFakeFightAct(static_cast<uint8_t>(unit), static_cast<uint16_t>(skill), seeds),
              "unit " + std::to_string(unit) + " acts with skill " + std::to_string(skill)) ||
        !Send(n, SFakeStatusOnSelf(kFakeRoleId, kFakeStatusId), "status " + std::to_string(kFakeStatusId) + " on the role") ||
        !Send(n, SFakeStatusOnSelf(kFakeRoleId, kFakeStatusId),
              "status " + std::to_string(kFakeStatusId) + " on the role again (a second pile)") ||
        !Send(n, SFakeFightFinishRound(), "round end") ||
        !Send(n, SFakeStatusChange(serial, 0, kFakeStatusLifeLeft),
              "the role's status " + std::to_string(static_cast<int32_t>(serial)) + " lasts " +
                  std::to_string(kFakeStatusLifeLeft) + " ms more") ||
        !Send(n, SFakeStatusChange(serial, 1, kFakeStatusPiles),
              "the role's status piled " + std::to_string(kFakeStatusPiles) + " times") ||
        !Send(n, SFakeFightStrategy(kFakeBanditUnit, kFakeSkillId),
              "the Bandit (unit " + std::to_string(kFakeBanditUnit) + ") readies skill " + std::to_string(kFakeSkillId)) ||
        !Await(n, "ReqCbtChgSkill (the next round's choice)", acted, NamedCall("ReqCbtChgSkill"), nullptr))
        return false;
    // Before its result the server tells the fight as it has it: both standing, both hurt.
    const std::vector<SFakeSyncedUnit> units = {{static_cast<uint8_t>(unit), false, kFakeRoleLifeLeft, 0},
                                                {kFakeBanditUnit, false, kFakeBanditLifeLeft, 0}};
    return Send(n, SFakeFightSync(2, kFakeFightSeed + 5, -1, units),
                "the fight synchronised: the role's life " + std::to_string(kFakeRoleLifeLeft) + ", the Bandit's " +
                    std::to_string(kFakeBanditLifeLeft)) &&
           Send(n, SFakeFightResult(kFakeFightResult),
                "fight result " + std::to_string(kFakeFightResult) + " (the role's side wins)") &&
           Send(n, SFakeStatusRemove(kFakeRoleId, serial), "the role's status taken off with the fight's end");
}

// The server refuses the role's cast: the role may cast again at once, and the player is told why.
bool SFakeScenario::StepRefuse(int n)
{
    return Send(n, SFakeCastResult(kFakeRoleId, 0, kFakeCastRefusal),
                "the role's cast refused (code " + std::to_string(kFakeCastRefusal) + ", the way blocked)");
}

// A fight this client judges: the role's partner, a hound, is named first and joins the role's
// side; once the fighters stand in their places the client asks for the rounds, plays them out
// with the fighters' own skills, decides the result and reports it; the partner leaves with the
// fight.
bool SFakeScenario::StepJudge(int n)
{
    SFakeFighter role = RoleFighter();
    SFakeFighter hound;
    hound.m_Level = 5;
    hound.m_Name = "Hound";
    hound.m_Skill = kFakeSkillId;
    hound.m_Life = kFakeHoundLife;
    SFakeFighter bandit;
    bandit.m_Profession = 1;
    bandit.m_Level = 8;
    bandit.m_Name = "Bandit";
    bandit.m_Skill = kFakeSkillId;
    bandit.m_Life = kFakeJudgeFoeLife;
    for (SFakeFighter* f : {&role, &hound, &bandit})
        f->m_BasicSkill = kFakeBasicSkillId;
    const size_t mark = m_Server.GetRecordCount();
    if (!Send(n, SFakePartner(0, hound), "the role's partner Hound at its side") ||
        !Send(n, SFakeFightBegin(kFakeJudgeFightId, kFakeJudgeSeed, 0, {role}, {bandit}),
              "fight " + std::to_string(kFakeJudgeFightId) + " begins, judged by the client: " + role.m_Name +
                  " and Hound against Bandit") ||
        !Await(n, "ReqTriggerPlay (the fighters in their places)", mark, NamedCall("ReqTriggerPlay"), nullptr) ||
        !Send(n, SFakeScriptCall(kFakeS2CTriggerPlay, {}),
              "rounds start (S2C " + std::to_string(kFakeS2CTriggerPlay) + ")"))
        return false;
    SFakeRecord report;
    if (!Await(n, "ReqProcGame (the client's result)", mark, NamedCall("ReqProcGame"), &report))
        return false;
    Say(n, "the client judged result " + std::to_string(ArgNumber(report, 0, -1)));
    return Send(n, SFakePartnerGone(0), "the role's partner Hound leaves");
}

// After the strike the server has the Archer cast his skill at the Scarecrow and the Scarecrow die,
// slain by him: the client lets it fall when his blow lands.
bool SFakeScenario::StepSlay(int n)
{
    return Send(n, SFakeNpcCastAt(kFakeArcherId, kFakeArcherSkill, kFakeScarecrowId, kFakeSlayArcherX, kFakeStrikeY, 0),
                "the Archer casts skill " + std::to_string(kFakeArcherSkill) + " at the Scarecrow") &&
           Send(n, SFakeNpcDeath(kFakeScarecrowId, kFakeArcherId, kFakeScarecrowFallX, kFakeStrikeY, 0, 49152),
                "the Scarecrow slain by the Archer at " + std::to_string(kFakeScarecrowFallX) + "," +
                    std::to_string(kFakeStrikeY));
}

// The Scarecrow the Archer slew rises where it fell, glowing, with a larger life limit, its life
// full and its motions slowed.
bool SFakeScenario::StepRise(int n)
{
    const std::string life = std::to_string(kFakeScarecrowRiseLife);
    return Send(n, SFakeNpcRevive(kFakeScarecrowId), "the Scarecrow rises") &&
           Send(n, SFakeNpcBodyEffect(kFakeScarecrowId, true, kFakeRiseGlow),
                "the Scarecrow glows (body effect " + std::to_string(kFakeRiseGlow) + ")") &&
           Send(n, SFakeNpcAttribute(kFakeScarecrowId, 0, kFakeScarecrowRiseLife, kFakeScarecrowRiseLife),
                "the Scarecrow's life limit " + life) &&
           Send(n, SFakeNpcLifeMana(kFakeScarecrowId, kFakeScarecrowRiseLife, 0), "the Scarecrow's life " + life) &&
           Send(n, SFakeNpcNumerics(kFakeScarecrowId, {{kFakeNumericActSpeed, kFakeScarecrowActSpeed}}),
                "the Scarecrow's motions at " + std::to_string(kFakeScarecrowActSpeed) + "%");
}

// Two characters away from the role: the scarecrow's blow at the archer as they meet misses (the
// server's result is a dodge, the archer steps aside where he stands); then the archer's missile
// flies east at the scarecrow, and the server, deciding the hit, knocks the scarecrow back along
// the missile's flight and marks him with a homing missile that stays on him until the server
// ends it there a pace later.
bool SFakeScenario::StepStrike(int n)
{
    const int32_t from[3] = {kFakeArcherX, kFakeStrikeY, 60};
    const int32_t at[3] = {kFakeScarecrowX, kFakeStrikeY, 60};
    const int32_t east[3] = {65536, 0, 0};
    return Send(n, SFakeNpcAppear(kFakeArcherId, kFakeArcherTemplate, 5, kFakeArcherX, kFakeStrikeY, 16384, "Archer"),
                "npc Archer appears at " + std::to_string(kFakeArcherX) + "," + std::to_string(kFakeStrikeY)) &&
           Send(n,
                SFakeNpcAppear(kFakeScarecrowId, kFakeScarecrowTemplate, 5, kFakeScarecrowX, kFakeStrikeY, 49152,
                               "Scarecrow"),
                "npc Scarecrow appears at " + std::to_string(kFakeScarecrowX) + "," + std::to_string(kFakeStrikeY)) &&
           Send(n, SFakeNpcDodge(kFakeArcherId, 16384, kFakeDodgeDirection, 0, kFakeArcherX, kFakeStrikeY, 0, 0),
                "the Archer dodges the Scarecrow's blow") &&
           Send(n,
                SFakeMissile(kFakeMissileId, kFakeMissileTemplate, kFakeSkillId, from, east, 30, 0, kFakeArcherId,
                             kFakeScarecrowId),
                "missile " + std::to_string(kFakeMissileId) + " flies from the Archer at the Scarecrow") &&
           Send(n,
                SFakeNpcKnockBack(kFakeScarecrowId, kFakeScarecrowX, kFakeStrikeY, 0, kFakeKnockBackSpeed, 0, 10, 0),
                "the Scarecrow knocked back") &&
           Send(n,
                SFakeMissile(kFakeMarkId, kFakeMarkTemplate, kFakeSkillId, at, east, 0, 0, 0, kFakeScarecrowId),
                "mark " + std::to_string(kFakeMarkId) + " on the Scarecrow") &&
           Pause(m_PaceMs) &&
           Send(n, SFakeMissileEnd(kFakeMarkId, 1, kFakeScarecrowId),
                "mark " + std::to_string(kFakeMarkId) + " ended on the Scarecrow");
}

bool SFakeScenario::StepItem(int n)
{
    SFakeItem item;
    item.m_Id = 5001;
    item.m_Genre = 1;  // medicine, row 0 of its table
    item.m_Detail = 1;
    item.m_Level = 1;
    item.m_Col = 0;
    item.m_Count = 3;
    m_World.PutItem(item);
    return Send(n, SFakeBagItem(item, 0), "item 1,1,0,1 x3 (id 5001) into the bag");
}

// The shop opens; a purchase is answered with the goods in the bag and the money paid.
bool SFakeScenario::StepShop(int n)
{
    const size_t mark = m_Server.GetRecordCount();
    if (!Send(n, SFakeShopOpen(kFakeShopId), "shop " + std::to_string(kFakeShopId) + " opens"))
        return false;
    SFakeRecord buy;
    if (!Await(n, "Buy", mark, NamedCall("Buy"), &buy))
        return false;
    const int64_t count = std::min<int64_t>(std::max<int64_t>(ArgNumber(buy, 2, 1), 1), 99);
    SFakeItem item;
    item.m_Id = 5002;
    item.m_Genre = 2;  // material, row 0 of its table
    item.m_Detail = 1;
    item.m_Level = 1;
    item.m_Col = 1;
    item.m_Count = static_cast<uint16_t>(count);
    m_World.PutItem(item);
    const int32_t money = 1000 - kShopPrice * static_cast<int32_t>(count);
    m_World.SetMoney(money);
    return Send(n, SFakeBagItem(item, 5), "bought item 2,1,0,1 x" + std::to_string(count) + " (id 5002) into the bag") &&
           Send(n, m_World.MoneyRecord(), "money " + std::to_string(money));
}

// The role falls dead where it stands (the dead bit among its broadcast flags, whose death
// handling in the client takes its life to 0); its "Revive" brings it back there: its whole life,
// then the bit cleared.
bool SFakeScenario::StepFall(int n)
{
    const size_t mark = m_Server.GetRecordCount();
    const uint32_t role = m_World.GetId();
    if (!Send(n, SFakeNpcNumerics(role, {{kFakeNumericBroadcast, kFakeRoleBroadcast | kFakeDeadBit}}),
              "the role falls dead"))
        return false;
    if (!Await(n, "Revive", mark, NamedCall("Revive"), nullptr))
        return false;
    return Send(n, SFakeNpcLifeMana(role, kFakeRoleLife, 0), "the role's life " + std::to_string(kFakeRoleLife)) &&
           Send(n, SFakeNpcNumerics(role, {{kFakeNumericBroadcast, kFakeRoleBroadcast}}), "the role revived");
}

// The server asks the role to ring the meadow's bell: the client catches the player's input of the
// bell's key, sent at most once an interval; the server counts the rings of that key and ends the
// input at the last.
bool SFakeScenario::StepRing(int n)
{
    size_t mark = m_Server.GetRecordCount();
    if (!Send(n, SFakeScriptCall(kFakeS2CBeginInput, {kFakeBellKey, kFakeBellIntervalMs}),
              "the bell's rings asked (S2C " + std::to_string(kFakeS2CBeginInput) + ", key " +
                  std::to_string(kFakeBellKey) + ", " + std::to_string(kFakeBellIntervalMs) + " ms)"))
        return false;
    const std::string bell = "task " + std::to_string(kFakeBellTask);
    m_World.AddTask(kFakeBellTask);
    if (!Send(n, SFakeTaskAdded(kFakeBellTask), bell + " added") ||
        !Send(n, SFakeTaskTimer(kFakeBellTask, 0, 0), bell + " timer 0 started"))
        return false;
    const uint32_t crc = SFakeGameServer::NameCrc("ReqSpecialInput");
    const std::string key = "i:" + std::to_string(kFakeBellKey);
    const auto ring = [crc, key](const SFakeRecord& r) {
        return r.m_IsNamedCall && r.m_ArgsOk && r.m_NameCrc == crc && r.m_Args.size() == 1 && r.m_Args[0] == key;
    };
    for (int i = 1; i <= kFakeBellRings; ++i) {
        size_t at = 0;
        if (!Await(n, "ring " + std::to_string(i) + " (ReqSpecialInput)", mark, ring, nullptr, &at))
            return false;
        mark = at + 1;
    }
    m_World.RemoveTask(kFakeBellTask);
    return Send(n, SFakeTaskTimer(kFakeBellTask, 0, -2), bell + " timer 0 met") &&
           Send(n, SFakeScriptCall(kFakeS2CEndInput, {}), "the bell's rings ended") &&
           Send(n, SFakeTaskRemoved(kFakeBellTask, kFakeTaskHandedIn, 1), bell + " handed in, done once");
}

// The role's chat line comes back in its channel, and the Guide answers with the meadow's name in
// its colour, the role's name as a player and a link to the items the item step gives (template
// 1,1,0,1, his, item id 5001).
bool SFakeScenario::StepChat(int n)
{
    SFakeRecord line;
    if (!Await(n, "a chat line (record 15)", m_Server.GetRecordCount(),
               [](const SFakeRecord& r) { return r.m_ChatSubId == 0; }, &line))
        return false;
    const std::string channel = std::to_string(line.m_ChatChannel);
    return (m_ChatEchoed || Send(n, SFakeChatLine(m_World.GetRole(), line.m_ChatChannel, line.m_ChatText),
                                 "the role's line in channel " + channel)) &&
           Send(n,
                SFakeChatLine("Guide", line.m_ChatChannel,
                              "Welcome to the <CT=meadow|40C040|0>, <PL=" + m_World.GetRole() +
                                  ">! Take these: <I=1|1|0|1|" + std::to_string(kFakeNpcId) + "|5001>"),
                "Guide's answer in channel " + channel);
}

// The role walks up to the Guide and talks to him; he offers a task in a dialogue; accepting it
// adds the task. Put off ("Later"), the task is offered again each time the role talks to him.
bool SFakeScenario::StepTask(int n)
{
    const auto talk = [](const SFakeRecord& r) {
        return NamedCall("Dialg")(r) && ArgNumber(r, 0, 0) == static_cast<int64_t>(kFakeNpcId);
    };
    const auto accepted = NamedCall("ReqRcvT");
    size_t talked = 0;  // the index of the role's last talk to him
    if (!Await(n, "Dialg (the role talks to the Guide)", 0, talk, nullptr, &talked))
        return false;
    SFakeRecord accept;
    for (;;) {
        if (!Send(n, SFakeDialogTarget(kFakeNpcId), "Guide turns to the role") ||
            !Send(n, SFakeTaskMark(kFakeNpcId, 1), "task mark on Guide") ||
            !Send(n, SFakeTaskDialog(1, kFakeNpcId, "Bandits roam the meadow. Will you drive them off?", {"Accept", "Later"}),
                  "task " + std::to_string(kFakeTaskId) + " offered by Guide"))
            return false;
        if (!Await(n, "ReqRcvT (the task accepted)", talked + 1,
                   [&](const SFakeRecord& r) { return accepted(r) || talk(r); }, &accept, &talked))
            return false;
        if (accepted(accept))
            break;
    }
    int64_t task = ArgNumber(accept, 0, kFakeTaskId);
    if (task < 1 || task > 4096)
        task = kFakeTaskId;
    m_World.AddTask(static_cast<uint32_t>(task));
    return Send(n, SFakeTaskAdded(static_cast<uint32_t>(task)), "task " + std::to_string(task) + " added") &&
           Send(n, SFakeCloseDialog(), "dialogue closed");
}

// The Guide's errand, after the rest of the session: the role talks to him again, he offers it and
// accepting it adds it, and the Herbalist it sends the role to comes to the meadow. The player
// comes to it in his own time: the waits last while the client plays on.
bool SFakeScenario::StepOffer(int n)
{
    const auto talk = [](const SFakeRecord& r) {
        return NamedCall("Dialg")(r) && ArgNumber(r, 0, 0) == static_cast<int64_t>(kFakeNpcId);
    };
    const auto accepted = [](const SFakeRecord& r) {
        return NamedCall("ReqRcvT")(r) && ArgNumber(r, 0, 0) == static_cast<int64_t>(kFakeErrandTask);
    };
    size_t talked = 0;
    bool ok = Await(n, "Dialg (the role talks to the Guide)", m_StepEnd, talk, nullptr, &talked);
    SFakeRecord got;
    while (ok) {
        ok = Send(n, SFakeDialogTarget(kFakeNpcId), "Guide turns to the role") &&
             Send(n,
                  SFakeTaskDialog(kFakeErrandTask, kFakeNpcId, "The Herbalist waits for word of the bandits. Will you tell him?",
                                  {"Accept", "Later"}),
                  "task " + std::to_string(kFakeErrandTask) + " offered by Guide") &&
             Await(n, "ReqRcvT (the errand accepted)", talked + 1, [&](const SFakeRecord& r) { return accepted(r) || talk(r); },
                   &got, &talked);
        if (ok && accepted(got))
            break;
    }
    if (!ok)
        return false;
    m_World.AddTask(kFakeErrandTask);
    // The dialogue's Accept put the dialogue away: no close follows, which would take the role's
    // target (the fight's foe) from the target frame.
    return Send(n, SFakeTaskAdded(kFakeErrandTask), "task " + std::to_string(kFakeErrandTask) + " added") &&
           Send(n,
                SFakeNpcAppear(kFakeHerbalistId, kFakeHerbalistTemplate, 5, kFakeHerbalistX, kFakeHerbalistY, kFakeWest,
                               "Herbalist"),
                "npc Herbalist appears at " + std::to_string(kFakeHerbalistX) + "," + std::to_string(kFakeHerbalistY));
}

// The errand's step: the role's talk to the Herbalist counts it done (parameter 0 becomes 1). He
// turns to the role first, as every character talked to does: the role's last dialogue partner,
// he shows his name over his head.
bool SFakeScenario::StepTell(int n)
{
    const bool ok = Await(n, "Dialg (the role talks to the Herbalist)", m_StepEnd, [](const SFakeRecord& r) {
        return NamedCall("Dialg")(r) && ArgNumber(r, 0, 0) == static_cast<int64_t>(kFakeHerbalistId);
    }, nullptr);
    return ok && Send(n, SFakeDialogTarget(kFakeHerbalistId), "Herbalist turns to the role") &&
           Send(n, SFakeTaskProgress(kFakeErrandTask, 0, 1),
                "task " + std::to_string(kFakeErrandTask) + " progress: parameter 0 is 1");
}

// The errand handed in ("RspRwordT" of its task): its reward paid, the task taken from the list as
// handed in, done once.
bool SFakeScenario::StepHandIn(int n)
{
    const bool ok = Await(n, "RspRwordT (the errand handed in)", m_StepEnd, [](const SFakeRecord& r) {
        return NamedCall("RspRwordT")(r) && ArgNumber(r, 0, 0) == static_cast<int64_t>(kFakeErrandTask);
    }, nullptr);
    if (!ok || !m_World.RemoveTask(kFakeErrandTask))
        return false;
    const int32_t money = m_World.GetMoney() + kFakeErrandReward;
    m_World.SetMoney(money);
    const int32_t bound = m_World.GetBindMoney() + kFakeErrandBindReward;
    m_World.SetBindMoney(bound);
    return Send(n, m_World.MoneyRecord(), "money " + std::to_string(money) + ", the errand's reward") &&
           Send(n, m_World.BindMoneyRecord(), "bound money " + std::to_string(bound) + ", the errand's reward") &&
           Send(n, SFakeTaskRemoved(kFakeErrandTask, kFakeTaskHandedIn, 1),
                "task " + std::to_string(kFakeErrandTask) + " handed in, done once");
}

// The meadow's post, kept by the Herbalist: the role's talk to him has him ask what to write
// (the script call kFakeS2CAskLetter), and the text the player types ("DiaInput") goes with the
// evening post, as his chat line says. Put off ("CloseDlg"), the dialogue closes and the next talk
// asks again. The player comes to it in his own time.
bool SFakeScenario::StepLetter(int n)
{
    const auto talk = [](const SFakeRecord& r) {
        return NamedCall("Dialg")(r) && ArgNumber(r, 0, 0) == static_cast<int64_t>(kFakeHerbalistId);
    };
    const auto input = NamedCall("DiaInput");
    const auto close = NamedCall("CloseDlg");
    size_t at = 0;
    bool ok = Await(n, "Dialg (the role talks to the Herbalist)", m_StepEnd, talk, nullptr, &at);
    SFakeRecord got;
    while (ok) {
        ok = Send(n, SFakeDialogTarget(kFakeHerbalistId), "Herbalist turns to the role") &&
             Send(n, SFakeScriptCall(kFakeS2CAskLetter, {static_cast<int32_t>(kFakeHerbalistId)}),
                  "the Herbalist asks for the letter (S2C " + std::to_string(kFakeS2CAskLetter) + ")") &&
             Await(n, "DiaInput (the letter typed)", at + 1, [&](const SFakeRecord& r) { return input(r) || close(r); },
                   &got, &at);
        if (!ok || input(got))
            break;
        ok = Send(n, SFakeCloseDialog(), "dialogue closed, the letter put off") &&
             Await(n, "Dialg (the role talks to the Herbalist)", at + 1, talk, nullptr, &at);
    }
    if (!ok)
        return false;
    // The typed text is the player's: only a plain text of the post's length is taken.
    const std::string& arg = got.m_Args.size() == 1 ? got.m_Args[0] : std::string();
    const std::string text = arg.compare(0, 2, "s:") == 0 ? arg.substr(2) : std::string();
    if (text.empty() || text.size() > kFakeLetterMax) {
        Say(n, "refused the letter: empty or longer than " + std::to_string(kFakeLetterMax));
        return Send(n, SFakeChatLine("Herbalist", 0, "I cannot post that"), "the letter refused") &&
               Send(n, SFakeCloseDialog(), "dialogue closed");
    }
    return Send(n, SFakeChatLine("Herbalist", 0, "Your letter goes with the evening post: " + text),
                "the letter posted (" + std::to_string(text.size()) + " letters)") &&
           Send(n, SFakeCloseDialog(), "dialogue closed");
}

// The game's guide has the role ask the Guide for a talk by his kind (his template, not his id): he
// answers in the chat.
bool SFakeScenario::StepGuide(int n)
{
    const auto talk = [](const SFakeRecord& r) {
        return NamedCall("Dialg")(r) && ArgNumber(r, 0, 0) == static_cast<int64_t>(kFakeNpcId);
    };
    return Await(n, "Dialg (the guide's talk with the Guide)", m_StepEnd, talk, nullptr) &&
           Send(n, SFakeChatLine("Guide", 0, "You found me, Hero"), "the Guide greets the role");
}

bool SFakeScenario::StepMovie(int n)
{
    const size_t mark = m_Server.GetRecordCount();
    if (!Send(n, SFakeScriptCall(kFakeS2CPlayMovie, {static_cast<int32_t>(kFakeMovieId)}),
              "cut-scene " + std::to_string(kFakeMovieId) + " ordered (S2C " + std::to_string(kFakeS2CPlayMovie) + ")"))
        return false;
    return Await(n, "ReqStopMovie (the cut-scene ended)", mark, NamedCall("ReqStopMovie"), nullptr);
}

// The level gained brings a skill point, widens the skill's reach and moves the role up the
// score ranks.
bool SFakeScenario::StepLevel(int n)
{
    m_World.SetLevel(kFakeLevelGained);
    m_World.SetExp(12000);
    m_World.SetSkillPoints(kFakeSkillPoints);
    return Send(n, SFakeExperience(12000), "experience 12000") &&
           Send(n, SFakeCharacterLevel(kFakeRoleId, kFakeLevelGained),
                "level " + std::to_string(kFakeLevelGained) + " for the role") &&
           Send(n, SFakeSkillPoints(kFakeSkillPoints), std::to_string(kFakeSkillPoints) + " skill point") &&
           Send(n, SFakeSkillValues(kFakeSkillId, {{kFakeSkillRadiusValue, kFakeSkillRadiusGained}}),
                "skill " + std::to_string(kFakeSkillId) + " reaches " + std::to_string(kFakeSkillRadiusGained) +
                    " further") &&
           Send(n, SFakeScoreRank(kFakeScoreRank, kFakeScorePercent),
                "score rank " + std::to_string(kFakeScoreRank) + " (" + std::to_string(kFakeScorePercent) + "%)");
}

// A chat line cut short, which the client refuses and goes on from; then two broken records, each
// on a link of its own: the client drops the link, logs in again and selects the role, and the
// entry brings the held state back.
bool SFakeScenario::StepFault(int n)
{
    const int entries = m_World.GetEntryCount();
    return Send(n, SFakeCutChatLine(), "chat line cut inside its text (category 114, sub-id 5)") &&
           Send(n, SFakeBadLengthRecord(), "record breaking the length table (category 4, 59 bytes)") &&
           AwaitEntry(n, entries + 1) && Pause(m_PaceMs) &&
           Send(n, SFakeBadBundle(), "bad compressed bundle") && AwaitEntry(n, entries + 2);
}

bool SFakeScenario::AwaitEntry(int n, int entries)
{
    Say(n, n == 0 ? "waiting for the role to enter the game (login record 3)"
                  : "waiting for the client to log in again and select the role (login records 0 and 3)");
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_WaitLimitMs);
    while (m_World.GetEntryCount() < entries) {
        if (m_Stop)
            return false;
        // Before the client first connects it is still starting (its data written, extracted, brought
        // up to date), which a slow machine stretches: the limit is for the client's answers.
        if (m_Server.GetAcceptCount() == 0)
            end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_WaitLimitMs);
        if (m_WaitLimitMs > 0 && std::chrono::steady_clock::now() >= end) {
            Say(n, "gave up waiting for the role to enter the game");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Say(n, n == 0 ? "entry into the game with the role's state sent"
                  : "entry into the game with the bag and task state sent again");
    return true;
}

void SFakeScenario::Say(int n, const std::string& text)
{
    if (!m_Out)
        return;
    if (n < 0)
        fprintf(m_Out, "scenario: %s\n", text.c_str());
    else
        fprintf(m_Out, "scenario: step %d %s\n", n, text.c_str());
    fflush(m_Out);
}

bool SFakeScenario::Send(int n, const SFakeBytes& rec, const std::string& what)
{
    if (m_Stop)
        return false;
    if (!m_Server.SendRecord(rec)) {
        Say(n, what + " not sent: no client");
        return false;
    }
    Say(n, what + " sent");
    return true;
}

bool SFakeScenario::Await(int n, const std::string& what, size_t mark,
                          const std::function<bool(const SFakeRecord&)>& match, SFakeRecord* got, size_t* at)
{
    Say(n, "waiting for " + what);
    auto end = m_Clock() + std::chrono::milliseconds(m_WaitLimitMs);
    size_t seen = m_Server.GetRecordCount();
    size_t from = mark;
    bool found = false;
    SFakeRecord rec;
    while (!found) {
        if (m_Stop)
            return false;
        const auto now = m_Clock();
        // A client that plays on, however slowly (a capture that waits long for a still scene),
        // still sends its keep-alives: the limit is for a client gone silent.
        if (m_Server.GetRecordCount() != seen) {
            seen = m_Server.GetRecordCount();
            end = now + std::chrono::milliseconds(m_WaitLimitMs);
        }
        if (m_WaitLimitMs > 0 && now >= end) {
            Say(n, "gave up waiting for " + what);
            return false;
        }
        m_Server.WaitFor(
            [&](const std::vector<SFakeRecord>& all) {
                for (; from < all.size(); ++from)
                    if (match(all[from])) {
                        rec = all[from];
                        found = true;
                        return true;
                    }
                return false;
            },
            50);
    }
    // The server's own answers to the record go first: the role's chat line echoed before the
    // Guide answers it (with the echo of every line on, the answer came first now and then).
    for (bool said = false; !m_Server.WaitHandled(from, 50); said = true) {
        if (!said)
            Say(n, "waiting for the server's answers to " + what);
        if (m_Stop)
            return false;
        if (m_WaitLimitMs > 0 && m_Clock() >= end) {
            Say(n, "gave up waiting for the server's answers to " + what);
            return false;
        }
    }
    Say(n, "got " + SFakeDescribe(rec));
    m_AwaitedEnd = from + 1;
    if (got)
        *got = rec;
    if (at)
        *at = from;
    return true;
}

bool SFakeScenario::Pause(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (m_Stop)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
    }
    return !m_Stop;
}
