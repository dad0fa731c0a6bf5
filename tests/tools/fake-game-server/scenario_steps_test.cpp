// The scenario of the fake game server on the wire: its steps in order, each waiting for the
// client's request, every record within the client's length table, and the fault step's two
// broken records followed by the held state on each new link.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "client/core/login_records.h"
#include "system/byte_order.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/fake-game-server/raw_game_client.h"
#include "tools/fake-game-server/fake_scenario.h"
#include "tools/fake-game-server/fake_world.h"

namespace fakeserver_test {
namespace {

class ScenarioSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Out = fopen(m_OutPath.c_str(), "w");
        ASSERT_NE(m_Out, nullptr);
        m_World.SetSendState(true);
        m_Server.SetOnRecord([this](const SFakeRecord& rec) { m_World.Answer(m_Server, rec); });
        ASSERT_TRUE(m_Server.Start());
    }
    void TearDown() override
    {
        if (m_Scenario)
            m_Scenario->Stop();
        m_Server.Stop();
        if (m_Out)
            fclose(m_Out);
    }
    void Play(const std::vector<std::string>& steps, int paceMs = 0)
    {
        m_Scenario.reset(new SFakeScenario(m_Server, m_World, steps, m_Out));
        m_Scenario->SetPace(paceMs);
        m_Scenario->SetWaitLimit(60000);  // a guard only
        m_Scenario->Start();
    }
    // The scenario's first step holds its end until the player's named call has come in, as when
    // the server's thread is descheduled right after sending.
    void HoldTheFirstStepUntilTheCall(const char* name)
    {
        const uint32_t crc = SFakeGameServer::NameCrc(name);
        m_Scenario->SetAfterStep([this, crc](int step) {
            if (step != 1)
                return;
            m_Server.WaitFor(
                [crc](const std::vector<SFakeRecord>& all) {
                    return std::any_of(all.begin(), all.end(),
                                       [crc](const SFakeRecord& r) { return r.m_IsNamedCall && r.m_NameCrc == crc; });
                },
                30000);
        });
    }
    // Logs in, selects the role and reads up to the start-game record that ends the entry.
    void Enter()
    {
        ASSERT_TRUE(m_Client.Connect(m_Server.GetPort()));
        ASSERT_TRUE(m_Client.Login());
        ASSERT_TRUE(m_Client.Until(Category(3)));
        ASSERT_TRUE(m_Client.SelectRole("Hero"));
        ASSERT_TRUE(m_Client.Until(Category(22)));
    }
    // The scenario's output so far, read apart from the scenario's own stream.
    std::vector<std::string> Lines()
    {
        std::ifstream in(m_OutPath);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // Index of the first line that starts with the text, or -1.
    int LineOf(const std::string& start)
    {
        const auto lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, start.size(), start) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // True when nothing matching arrives within the time.
    bool Quiet(const std::function<bool(const Bytes&)>& match, int ms = 200) { return !m_Client.Until(match, nullptr, ms); }

    znvtest::TempDir m_Dir;
    const std::string m_OutPath = m_Dir / "scenario.out";
    FILE* m_Out = nullptr;
    SFakeGameServer m_Server;
    SFakeWorld m_World{"Hero"};
    std::unique_ptr<SFakeScenario> m_Scenario;
    RawGameClient m_Client;
};

}  // namespace

TEST(ScenarioLoad, BuiltInNamesStepsAndFiles)
{
    std::vector<std::string> steps;
    std::string error;
    ASSERT_TRUE(SFakeScenario::Load("session", steps, error));
    EXPECT_EQ(steps, SFakeScenario::StepKinds());
    ASSERT_TRUE(SFakeScenario::Load("fault", steps, error));
    EXPECT_EQ(steps, std::vector<std::string>{"fault"});
    // The steps the built-in session leaves out load by their names too.
    ASSERT_TRUE(SFakeScenario::Load("judge", steps, error));
    EXPECT_EQ(steps, std::vector<std::string>{"judge"});

    znvtest::TempDir dir;
    const std::string file = dir / "steps.txt";
    std::ofstream(file) << "# a short session\r\nitem\n\n  pause 250 \nawait  Dialg \nchat\n";
    ASSERT_TRUE(SFakeScenario::Load(file, steps, error)) << error;
    EXPECT_EQ(steps, (std::vector<std::string>{"item", "pause 250", "await Dialg", "chat"}));

    // Text, the reason it is refused.
    const struct {
        const char* text;
        const char* error;
    } kBad[] = {{"item\ndance\n", "line 2: unknown step 'dance'"},
                {"pause -5\n", "line 1: a pause takes 0 to 600000 ms"},
                {"pause 5s\n", "line 1: a pause takes 0 to 600000 ms"},
                {"await \n", "line 1: await takes the name of one call"},
                {"item\nawait Dialg now\n", "line 2: await takes the name of one call"},
                {"# nothing\n", "holds no steps"}};
    for (const auto& c : kBad) {
        std::ofstream(file, std::ios::trunc) << c.text;
        EXPECT_FALSE(SFakeScenario::Load(file, steps, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_FALSE(SFakeScenario::Load(dir / "missing.txt", steps, error));
    EXPECT_NE(error.find("no built-in scenario"), std::string::npos);
}

// With every line the role says echoed by the server's record handler (a person's play), the
// chat step's Guide answers only once the role's own line went back: the answer came first when
// the step saw the line before the handler had echoed it. The handler here echoes only once the
// step either sent the answer or waits for it.
TEST_F(ScenarioSteps, WithEveryLineEchoedTheRolesLineComesBackBeforeTheGuidesAnswer)
{
    m_Server.SetOnRecord([this](const SFakeRecord& rec) {
        std::string what;
        if (rec.m_ChatSubId != 0) {
            m_World.Answer(m_Server, rec);
            return;
        }
        const auto said = [this](const char* text) {
            for (const std::string& l : Lines())
                if (l.find(text) != std::string::npos)
                    return true;
            return false;
        };
        for (int i = 0; i < 6000 && !said("Guide's answer") && !said("waiting for the server's answers"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_World.AnswerChat(m_Server, rec, what);
    });
    m_Scenario.reset(new SFakeScenario(m_Server, m_World, {"chat"}, m_Out));
    m_Scenario->SetWaitLimit(60000);  // a guard only
    m_Scenario->SetChatEchoed(true);
    m_Scenario->Start();
    Enter();
    const std::string text = "hello meadow";
    Bytes line = {15, 0, 3, 0, 0, 0};
    line.insert(line.end(), text.begin(), text.end());
    line.push_back(0);
    ASSERT_TRUE(m_Client.Send(Concat({{0x14, 9, 0, 0, 0}, line})));
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(114, 5), &rec));
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 2), "Hero");
    ASSERT_TRUE(m_Client.Until(Category(114, 5), &rec));
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 2), "Guide");
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// Each step answers only once the client has asked, and says so in order on its output.
TEST_F(ScenarioSteps, StepsWaitForTheClientsRequests)
{
    Play({"npc", "shop", "chat", "task", "movie", "level"});
    Enter();
    // The NPC appears and walks its four legs.
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(24), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeNpcId);
    for (int leg = 0; leg < 4; ++leg)
        ASSERT_TRUE(m_Client.Until(Category(37), &rec)) << leg;

    ASSERT_TRUE(m_Client.Until(Category(108), &rec));
    EXPECT_EQ(rec[1], kFakeShopId);
    EXPECT_TRUE(Quiet(Category(94)));  // nothing bought yet
    ASSERT_TRUE(m_Client.Send(NamedCall("Buy", Concat({Value('i', 1), Value('u', 1), Value('i', 2)}))));
    ASSERT_TRUE(m_Client.Until(Category(94), &rec));
    EXPECT_EQ(rec[1], 5);  // notify: bought
    EXPECT_EQ(SLoadLe32(rec.data() + 2), 5002u);
    EXPECT_EQ(SLoadLe16(rec.data() + 25), 2);
    ASSERT_TRUE(m_Client.Until(Category(103), &rec));
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 1)), 980);

    EXPECT_TRUE(Quiet(Category(114)));
    const std::string text = "hello meadow";
    Bytes line = {15, 0, 3, 0, 0, 0};
    line.insert(line.end(), text.begin(), text.end());
    line.push_back(0);
    // The client sends its chat lines as reliable requests.
    const size_t before = m_Client.m_Seen.size();
    ASSERT_TRUE(m_Client.Send(Concat({{0x14, 9, 0, 0, 0}, line})));
    ASSERT_TRUE(m_Client.Until(Category(114, 5), &rec));
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 2), "Hero");
    EXPECT_EQ(SLoadLe32(rec.data() + 22), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 32)), text);
    ASSERT_TRUE(m_Client.Until(Category(114, 5), &rec));
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 2), "Guide");

    // The Guide offers his task once the role talks to him.
    EXPECT_TRUE(Quiet(Category(115, 3)));
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    ASSERT_TRUE(m_Client.Until(Category(115, 3), &rec));
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 10), "Bandits roam the meadow. Will you drive them off?");
    EXPECT_TRUE(Quiet(Category(115, 7)));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqRcvT", Concat({Value('u', 1), Value('u', 0), Value('u', 0)}))));
    ASSERT_TRUE(m_Client.Until(Category(115, 7), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeTaskId);

    ASSERT_TRUE(m_Client.Until(Category(2), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeS2CPlayMovie);
    EXPECT_EQ(rec[5], 'i');
    EXPECT_EQ(SLoadLe32(rec.data() + 6), kFakeMovieId);
    EXPECT_TRUE(Quiet(Category(73)));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqStopMovie")));
    ASSERT_TRUE(m_Client.Until(Category(7)));
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeRoleId);
    EXPECT_EQ(rec[5], kFakeLevelGained);
    // With the level: a skill point, the skill's wider reach and the score rank.
    ASSERT_TRUE(m_Client.Until(Category(88), &rec));
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 1)), kFakeSkillPoints);
    ASSERT_TRUE(m_Client.Until(Category(76), &rec));
    ASSERT_EQ(rec.size(), 3u + 5);
    EXPECT_EQ(SLoadLe16(rec.data() + 1), kFakeSkillId);
    EXPECT_EQ(rec[3], kFakeSkillRadiusValue);
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 4)), kFakeSkillRadiusGained);
    ASSERT_TRUE(m_Client.Until(Category(16), &rec));
    EXPECT_EQ(rec[1], kFakeScoreRank);
    EXPECT_EQ(rec[2], kFakeScorePercent);

    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_TRUE(m_Client.m_Faults.empty()) << m_Client.m_Faults.front();
    // The chat request was acknowledged on the way (the ack and the answers cross).
    bool acked = false;
    for (size_t i = before; i < m_Client.m_Seen.size(); ++i)
        acked = acked || (m_Client.m_Seen[i][0] == 130 && SLoadLe32(m_Client.m_Seen[i].data() + 1) == 9);
    EXPECT_TRUE(acked);

    // The output: each wait before what it got, the steps in order, and the end.
    const char* const kOrder[] = {"scenario: step 0 waiting for the role to enter the game",
                                  "scenario: step 0 entry into the game",
                                  "scenario: step 1 npc Guide appears at 3400,3200 sent",
                                  "scenario: step 1 npc Guide walks to 3400,3200 sent",
                                  "scenario: step 2 shop 1 opens sent",
                                  "scenario: step 2 waiting for Buy",
                                  "scenario: step 2 got call Buy(i:1, u:1, i:2)",
                                  "scenario: step 2 money 980 sent",
                                  "scenario: step 3 waiting for a chat line",
                                  "scenario: step 3 got reliable #9 chat line in channel 3: hello meadow",
                                  "scenario: step 3 Guide's answer in channel 3 sent",
                                  "scenario: step 4 waiting for Dialg",
                                  "scenario: step 4 got call Dialg(u:1001)",
                                  "scenario: step 4 task 1 offered by Guide sent",
                                  "scenario: step 4 waiting for ReqRcvT",
                                  "scenario: step 4 task 1 added sent",
                                  "scenario: step 5 cut-scene 3 ordered (S2C 1) sent",
                                  "scenario: step 5 waiting for ReqStopMovie",
                                  "scenario: step 5 got call ReqStopMovie()",
                                  "scenario: step 6 level 11 for the role sent",
                                  "scenario: done"};
    int last = -1;
    for (const char* line : kOrder) {
        const int at = LineOf(line);
        EXPECT_GT(at, last) << line;
        last = at;
    }
    EXPECT_EQ(m_World.GetLevel(), kFakeLevelGained);
}

// The task put off: the dialogue closed without an answer to the server, the role talks to the
// Guide again and is offered the task again, each time, until he accepts it.
TEST_F(ScenarioSteps, TheTaskPutOffIsOfferedAgainWhenTheRoleTalksToTheGuideAgain)
{
    Play({"task", "level"});
    Enter();
    Bytes rec;
    for (int talk = 0; talk < 3; ++talk) {
        ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
        ASSERT_TRUE(m_Client.Until(Category(115, 3), &rec)) << talk;
        EXPECT_TRUE(Quiet(Category(115, 3))) << "one offer for talk " << talk;
    }
    EXPECT_TRUE(Quiet(Category(115, 7)));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqRcvT", Concat({Value('u', 1), Value('u', 0), Value('u', 0)}))));
    ASSERT_TRUE(m_Client.Until(Category(115, 7), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeTaskId);
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The meadow's post: only a talk to its keeper, the Herbalist, has him ask for the letter (the
// script call with his id); the question put off closes the talk and the next talk asks again;
// a letter longer than the post takes is refused in the chat, and the talk closes.
TEST_F(ScenarioSteps, TheKeeperOfThePostAsksOnEachTalkAndRefusesALetterTooLong)
{
    Play({"letter"});
    Enter();
    const auto text = [](const std::string& t) {
        Bytes v = {'s', static_cast<uint8_t>(t.size()), static_cast<uint8_t>(t.size() >> 8)};
        v.insert(v.end(), t.begin(), t.end());
        v.push_back(0);
        return v;
    };
    const auto asked = [](const Bytes& r) {
        return r.size() == 10 && r[0] == 2 && SLoadLe32(r.data() + 1) == kFakeS2CAskLetter && r[5] == 'i' &&
               SLoadLe32(r.data() + 6) == kFakeHerbalistId;
    };
    Bytes rec;
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    EXPECT_TRUE(Quiet(asked)) << "the Guide keeps no post";
    for (int talk = 0; talk < 2; ++talk) {
        ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeHerbalistId))));
        ASSERT_TRUE(m_Client.Until(asked)) << talk;
        if (talk == 0) {
            ASSERT_TRUE(m_Client.Send(NamedCall("CloseDlg")));
            ASSERT_TRUE(m_Client.Until(Category(115, 4))) << "the talk closed";
        }
    }
    ASSERT_TRUE(m_Client.Send(NamedCall("DiaInput", text(std::string(kFakeLetterMax + 1, 'x')))));
    ASSERT_TRUE(m_Client.Until(Category(114, 5), &rec));
    const std::string line(rec.begin(), rec.end());
    EXPECT_NE(line.find("I cannot post that"), std::string::npos) << line;
    ASSERT_TRUE(m_Client.Until(Category(115, 4))) << "the talk closed";
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The Guide's errand: offered on the role's talk to him (again on a second talk in place of an
// answer), taken by its accept with the Herbalist brought to the meadow; only the talk to the
// Herbalist counts its step; the hand-in of another task is no hand-in, the errand's pays the
// reward and takes it from the list as handed in, done once.
TEST_F(ScenarioSteps, TheErrandIsOfferedCountedAndHandedInAsTheRoleDoesEach)
{
    Play({"offer", "tell", "handin"});
    Enter();
    const int32_t money = m_World.GetMoney();
    Bytes rec;
    EXPECT_TRUE(Quiet(Category(115, 3))) << "nothing offered before the talk";
    for (int talk = 0; talk < 2; ++talk) {
        ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
        ASSERT_TRUE(m_Client.Until(Category(115, 3), &rec)) << talk;
        EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeErrandTask) << "the dialogue names the errand";
    }
    // Task 1's acceptance is not the errand's.
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqRcvT", Concat({Value('u', 1), Value('u', 0), Value('u', 0)}))));
    EXPECT_TRUE(Quiet(Category(115, 7)));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqRcvT", Concat({Value('u', kFakeErrandTask), Value('u', 0), Value('u', 0)}))));
    ASSERT_TRUE(m_Client.Until(Category(115, 7), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeErrandTask);
    ASSERT_TRUE(m_Client.Until(Category(24), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeHerbalistId);

    // A talk to the Guide is not the errand's step; the Herbalist's is.
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    EXPECT_TRUE(Quiet(Category(115, 8)));
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeHerbalistId))));
    ASSERT_TRUE(m_Client.Until(Category(115, 8), &rec));
    ASSERT_EQ(rec.size(), 11u);
    EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeErrandTask);
    EXPECT_EQ(rec[6], 0) << "parameter 0";
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 7)), 1);

    const Bytes noChoices = {'t', 'n'};
    ASSERT_TRUE(m_Client.Send(NamedCall("RspRwordT", Concat({Value('u', 1), Value('i', 0), noChoices}))));
    EXPECT_TRUE(Quiet(Category(115, 9))) << "task 1 is not handed in here";
    ASSERT_TRUE(m_Client.Send(NamedCall("RspRwordT", Concat({Value('u', kFakeErrandTask), Value('i', 0), noChoices}))));
    ASSERT_TRUE(m_Client.Until(Category(103), &rec));
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 1)), money + kFakeErrandReward);
    ASSERT_TRUE(m_Client.Until(Category(104), &rec));
    ASSERT_EQ(rec.size(), 9u);
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 1)), kFakeBindMoney + kFakeErrandBindReward) << "the bag's";
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 5)), 0) << "the warehouse's";
    ASSERT_TRUE(m_Client.Until(Category(115, 9), &rec));
    ASSERT_EQ(rec.size(), 8u);
    EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeErrandTask);
    EXPECT_EQ(rec[6], kFakeTaskHandedIn);
    EXPECT_EQ(rec[7], 1) << "done once";
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_EQ(m_World.GetMoney(), money + kFakeErrandReward);
    EXPECT_EQ(m_World.GetBindMoney(), kFakeBindMoney + kFakeErrandBindReward);
    EXPECT_FALSE(m_World.RemoveTask(kFakeErrandTask)) << "no longer held";
}

// An await step: the next step comes once the client made the named call, and only a call made
// after the step before ended counts.
TEST_F(ScenarioSteps, AwaitWaitsForTheNamedCallAfterTheStepBefore)
{
    ASSERT_TRUE(m_Client.Connect(m_Server.GetPort()));
    ASSERT_TRUE(m_Client.Login());
    ASSERT_TRUE(m_Client.Until(Category(3)));
    // A call from before the scenario's steps began.
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    Play({"item", "await Dialg", "level"});
    ASSERT_TRUE(m_Client.SelectRole("Hero"));
    ASSERT_TRUE(m_Client.Until(Category(22)));
    ASSERT_TRUE(m_Client.Until(Category(94, 0)));
    ASSERT_TRUE(m_Client.Send(NamedCall("Buy", Concat({Value('i', 1), Value('u', 1), Value('i', 2)}))));
    EXPECT_TRUE(Quiet(Category(73)));
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    EXPECT_EQ(rec[5], kFakeLevelGained);
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_LT(LineOf("scenario: step 2 waiting for Dialg (the client's call)"),
              LineOf("scenario: step 2 got call Dialg(u:1001)"));
    EXPECT_GE(LineOf("scenario: step 2 waiting for Dialg"), 0);
}

// The client's next request can be in before a step had its answer out (a busy machine): the
// request right behind the one a step waited for is the next step's all the same. Here both come
// during the pace after the first step, before the await looks.
TEST_F(ScenarioSteps, ARequestRightBehindTheAwaitedOneIsTheNextSteps)
{
    Play({"level", "await ReqStopMovie", "await NtyStopMvDlg", "level"}, 500);
    Enter();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqStopMovie")));
    ASSERT_TRUE(m_Client.Send(NamedCall("NtyStopMvDlg")));
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    EXPECT_EQ(rec[5], kFakeLevelGained);
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The client's reply to a step that awaits nothing can be in before the scenario goes past that
// step (its thread descheduled right after sending): the next step's wait takes it all the same.
TEST_F(ScenarioSteps, AReplyInBeforeItsStepEndedIsTheNextSteps)
{
    m_Scenario.reset(new SFakeScenario(m_Server, m_World, {"level", "await ReqStopMovie", "level"}, m_Out));
    m_Scenario->SetPace(0);
    m_Scenario->SetWaitLimit(3000);
    HoldTheFirstStepUntilTheCall("ReqStopMovie");
    m_Scenario->Start();
    Enter();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqStopMovie")));
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    EXPECT_EQ(rec[5], kFakeLevelGained);
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// A player's call that comes before a step that awaits nothing has begun (here in the pace after
// the first step, before the second sends its record) is still the next await's: the steps
// between took nothing.
TEST_F(ScenarioSteps, ACallBeforeAStepThatAwaitsNothingIsTheNextAwaits)
{
    m_Scenario.reset(new SFakeScenario(m_Server, m_World, {"level", "level", "await Dialg", "level"}, m_Out));
    m_Scenario->SetPace(0);
    m_Scenario->SetWaitLimit(3000);
    HoldTheFirstStepUntilTheCall("Dialg");
    m_Scenario->Start();
    Enter();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    for (int levels = 0; levels < 2; ++levels)
        ASSERT_TRUE(m_Client.Until(Category(73), &rec)) << "level record " << levels + 2;
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_GE(LineOf("scenario: step 3 got call Dialg(u:1001)"), 0);
}

// The step after an await answers the client's call at once: the pace between steps (an hour
// here) does not hold it back, however long the client took to make the call.
TEST_F(ScenarioSteps, TheStepAfterAnAwaitAnswersTheCallWithoutThePace)
{
    Play({"await Dialg", "level"}, 3600000);
    Enter();
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(73), &rec));
    EXPECT_EQ(rec[5], kFakeLevelGained);
}

// The scenario's thread can see the entry late (descheduled on a busy machine, here started only
// then) when the client has already called: the call it made once in the game is the first
// step's all the same, and the next step answers it.
TEST_F(ScenarioSteps, ACallInBeforeTheScenarioSawTheEntryIsTheFirstSteps)
{
    m_Scenario.reset(new SFakeScenario(m_Server, m_World, {"await Dialg", "level"}, m_Out));
    m_Scenario->SetPace(3600000);
    m_Scenario->SetWaitLimit(60000);  // a guard only
    Enter();
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    const uint32_t talk = SFakeGameServer::NameCrc("Dialg");
    ASSERT_TRUE(m_Server.WaitFor(
        [&](const std::vector<SFakeRecord>& all) {
            return std::any_of(all.begin(), all.end(),
                               [&](const SFakeRecord& r) { return r.m_IsNamedCall && r.m_NameCrc == talk; });
        },
        30000));
    m_Scenario->Start();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(73), &rec)) << "the call was taken for one made before the entry";
    EXPECT_EQ(rec[5], kFakeLevelGained);
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The fight: its start and the rounds' start, then nothing until the role's skill choice, which
// is acted out; then nothing until the next round's choice, which the server's result answers
// (however long the client takes to play the act).
TEST_F(ScenarioSteps, FightActsTheRolesChoiceAndSendsTheResult)
{
    Play({"fight"});
    Enter();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(85, 0), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 2), kFakeFightId);
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 7)), kFakeFightSeed);
    EXPECT_EQ(rec[11], 1);  // self side
    EXPECT_EQ(rec[16], 1);  // the server decides
    ASSERT_EQ(rec[17], 1);
    ASSERT_EQ(rec[18], 1);
    ASSERT_EQ(SLoadLe16(rec.data() + 19), 245);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 21 + 71), "Hero");
    ASSERT_EQ(SLoadLe16(rec.data() + 21 + 245), 245);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 21 + 245 + 2 + 71), "Bandit");
    EXPECT_EQ(rec.size(), 19u + 2 * (2 + 245));
    ASSERT_TRUE(m_Client.Until(Category(2), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeS2CTriggerPlay);
    EXPECT_TRUE(Quiet(Category(85)));

    ASSERT_TRUE(m_Client.Send(NamedCall("ReqCbtChgSkill", Concat({Value('i', 3), Value('u', kFakeSkillId)}))));
    ASSERT_TRUE(m_Client.Until(Category(85, 4), &rec));
    // The fighter of formation slot 3 acts under its unit id.
    EXPECT_EQ(rec[2], 4);
    EXPECT_EQ(SLoadLe16(rec.data() + 3), kFakeSkillId);
    ASSERT_TRUE(m_Client.Until(Category(90), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeRoleId);
    EXPECT_EQ(SLoadLe16(rec.data() + 9), static_cast<uint16_t>(kFakeStatusId));
    ASSERT_TRUE(m_Client.Until(Category(90), &rec));  // a second pile
    EXPECT_EQ(SLoadLe16(rec.data() + 9), static_cast<uint16_t>(kFakeStatusId));
    ASSERT_TRUE(m_Client.Until(Category(85, 8)));
    // After the round: the status's life, then its piles, by the id the client gave it.
    const struct {
        uint8_t kind;
        int32_t value;
    } kChanges[] = {{0, kFakeStatusLifeLeft}, {1, kFakeStatusPiles}};
    for (const auto& c : kChanges) {
        ASSERT_TRUE(m_Client.Until(Category(93), &rec)) << int{c.kind};
        EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeStatusSerial);
        EXPECT_EQ(rec[5], c.kind);
        EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 6)), c.value);
    }
    // The Bandit readies its skill for the next round.
    ASSERT_TRUE(m_Client.Until(Category(85, 5), &rec));
    ASSERT_EQ(rec.size(), 5u);
    EXPECT_EQ(rec[2], kFakeBanditUnit);
    EXPECT_EQ(SLoadLe16(rec.data() + 3), kFakeSkillId);
    EXPECT_TRUE(Quiet(Category(85)));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqCbtChgSkill", Concat({Value('i', 3), Value('u', kFakeSkillId)}))));
    // The fight as the server has it before the result: no fighter to trigger, both standing.
    ASSERT_TRUE(m_Client.Until(Category(85, 6), &rec));
    ASSERT_EQ(rec.size(), 12u + 2 * 8);
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 8)), -1);
    const struct {
        uint8_t unit;
        int32_t life;
    } kUnits[] = {{4, kFakeRoleLifeLeft}, {kFakeBanditUnit, kFakeBanditLifeLeft}};
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(rec[12 + 8 * k], kUnits[k].unit) << k;
        EXPECT_EQ(rec[13 + 8 * k], 0) << k;
        EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 14 + 8 * k)), kUnits[k].life) << k;
    }
    ASSERT_TRUE(m_Client.Until(Category(85, 7), &rec));
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 2)), kFakeFightResult);
    ASSERT_TRUE(m_Client.Until(Category(92), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeRoleId);
    EXPECT_EQ(SLoadLe32(rec.data() + 5), kFakeStatusSerial);
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_TRUE(m_Client.m_Faults.empty()) << m_Client.m_Faults.front();
}

// The jump: the Guide leaps on the spot where his round ended, within the client's length table.
TEST_F(ScenarioSteps, JumpSendsTheGuidesJumpWhereHisRoundEnded)
{
    Play({"jump"});
    Enter();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(57), &rec));
    ASSERT_EQ(rec.size(), 26u);
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeNpcId);
    EXPECT_EQ(SLoadLe32(rec.data() + 7), 3400u);
    EXPECT_EQ(SLoadLe32(rec.data() + 11), 3200u);
    EXPECT_EQ(SLoadLe16(rec.data() + 23), 0u);  // no velocity of its own: the arc is the motion's
    EXPECT_EQ(rec[25], 0);                      // jump type 0
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_TRUE(m_Client.m_Faults.empty()) << m_Client.m_Faults.front();
}

// The strike needs no request: both characters, the archer's dodge where he stands, then the
// missile between them, the knock-back of its target and the mark put on it and ended there,
// each within the client's length table.
TEST_F(ScenarioSteps, StrikeSendsTheDodgeTheMissileBetweenTwoCharactersAndTheKnockBack)
{
    Play({"strike"});
    Enter();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(24), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeArcherId);
    ASSERT_TRUE(m_Client.Until(Category(24), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeScarecrowId);
    ASSERT_TRUE(m_Client.Until(Category(35), &rec));
    ASSERT_EQ(rec.size(), 22u);
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeArcherId);
    EXPECT_EQ(SLoadLe16(rec.data() + 5), 16384u);  // still facing the scarecrow
    EXPECT_EQ(rec[7], kFakeDodgeDirection);
    EXPECT_EQ(rec[8], 0);  // the direction's own motion
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 9)), kFakeArcherX);
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 13)), kFakeStrikeY);
    ASSERT_TRUE(m_Client.Until(Category(80), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeMissileId);
    EXPECT_EQ(SLoadLe16(rec.data() + 5), kFakeMissileTemplate);
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 9)), kFakeArcherX);
    EXPECT_EQ(SLoadLe32(rec.data() + 21), 65536u);
    EXPECT_EQ(SLoadLe32(rec.data() + 37), kFakeArcherId);
    EXPECT_EQ(SLoadLe32(rec.data() + 41), kFakeScarecrowId);
    ASSERT_TRUE(m_Client.Until(Category(32), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeScarecrowId);
    EXPECT_EQ(static_cast<int16_t>(SLoadLe16(rec.data() + 17)), kFakeKnockBackSpeed);
    EXPECT_EQ(SLoadLe32(rec.data() + 29), 0u);  // no attacker: the knock-back plays at once
    // The mark on the Scarecrow, without caster, then its end on him.
    ASSERT_TRUE(m_Client.Until(Category(80), &rec));
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeMarkId);
    EXPECT_EQ(SLoadLe16(rec.data() + 5), kFakeMarkTemplate);
    EXPECT_EQ(static_cast<int32_t>(SLoadLe32(rec.data() + 9)), kFakeScarecrowX);
    EXPECT_EQ(SLoadLe32(rec.data() + 37), 0u);
    EXPECT_EQ(SLoadLe32(rec.data() + 41), kFakeScarecrowId);
    ASSERT_TRUE(m_Client.Until(Category(83), &rec));
    ASSERT_EQ(rec.size(), 10u);
    EXPECT_EQ(SLoadLe32(rec.data() + 1), kFakeMarkId);
    EXPECT_EQ(rec[5], 1);  // on the character
    EXPECT_EQ(SLoadLe32(rec.data() + 6), kFakeScarecrowId);
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_TRUE(m_Client.m_Faults.empty()) << m_Client.m_Faults.front();
}

// A client that starts slowly: the first entry's wait counts from its connection, not from the
// scenario's start.
TEST_F(ScenarioSteps, TheFirstEntryWaitsForAClientThatConnectsLate)
{
    m_Scenario.reset(new SFakeScenario(m_Server, m_World, {"level"}, m_Out));
    m_Scenario->SetWaitLimit(300);
    m_Scenario->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    Enter();
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_EQ(LineOf("scenario: step 0 gave up"), -1);
    EXPECT_FALSE(m_Scenario->HasFailed());
}

// The shop waits for its Buy while the client plays on, however slowly (its keep-alives come while
// a capture waits minutes for a still scene): the wait limit counts from the client's last record,
// and only a client gone silent for that long ends the scenario as failed. The scenario's clock
// moves 5 s each time the wait looks at it, and the client's records come at those looks (the
// server has each before the look returns), so no case depends on the machine's speed.
struct SlowClientWaitCase {
    const char* name;
    int keepAliveEvery;  // looks between the client's keep-alives; 0: silent
    int buyAtLook;       // -1: never
    bool fails;
};

// The case's name stands for it in the test's listing.
void PrintTo(const SlowClientWaitCase& c, std::ostream* os) { *os << c.name; }

class ScenarioStepsSlowClient : public ScenarioSteps, public ::testing::WithParamInterface<SlowClientWaitCase> {};

TEST_P(ScenarioStepsSlowClient, AWaitLastsWhileTheClientPlaysOnAndEndsWhenItFallsSilent)
{
    const SlowClientWaitCase& c = GetParam();
    m_Scenario.reset(new SFakeScenario(m_Server, m_World, {"shop"}, m_Out));
    m_Scenario->SetPace(0);
    m_Scenario->SetWaitLimit(60000);
    auto now = std::chrono::steady_clock::now();
    int looks = 0;
    m_Scenario->SetClock([&] {
        // Only the shop's waits look at this clock.
        ++looks;
        now += std::chrono::seconds(5);
        const auto send = [&](const Bytes& rec) {
            const size_t before = m_Server.GetRecordCount();
            if (!m_Client.Send(rec))
                return;
            for (int i = 0; i < 10000 && m_Server.GetRecordCount() == before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        if (looks == c.buyAtLook)
            send(NamedCall("Buy", Concat({Value('i', 1), Value('u', 1), Value('i', 2)})));
        else if (c.keepAliveEvery > 0 && looks % c.keepAliveEvery == 0)
            send(Bytes{1, 1, 0, 0, 0, 0});
        return now;
    });
    m_Scenario->Start();
    Enter();
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_EQ(m_Scenario->HasFailed(), c.fails);
    EXPECT_EQ(LineOf("scenario: step 1 gave up waiting for Buy") >= 0, c.fails);
    if (!c.fails) {
        EXPECT_GE(LineOf("scenario: step 1 got"), 0);
        EXPECT_GE(looks, c.buyAtLook);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HoweverSlowly, ScenarioStepsSlowClient,
    ::testing::Values(SlowClientWaitCase{"PlaysOn", 6, 48, false},   // 240 s, a keep-alive every 30 s: the Buy is answered
                      SlowClientWaitCase{"Silent", 0, -1, true},     // gives up once 60 s passed
                      SlowClientWaitCase{"TooRare", 14, -1, true}),  // a keep-alive every 70 s does not hold the wait
    [](const ::testing::TestParamInfo<SlowClientWaitCase>& info) { return std::string(info.param.name); });

// A client that never asks: the step gives up after the wait limit and the scenario ends failed.
TEST_F(ScenarioSteps, AnUnansweredWaitEndsTheScenarioAsFailed)
{
    // In the game before the steps begin: only the step's wait runs into the short limit, not the
    // client's entry, however slowly a busy machine logs it in.
    Enter();
    m_Scenario.reset(new SFakeScenario(m_Server, m_World, {"movie", "level"}, m_Out));
    m_Scenario->SetPace(0);
    m_Scenario->SetWaitLimit(300);
    m_Scenario->Start();
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_TRUE(m_Scenario->HasFailed());
    EXPECT_GE(LineOf("scenario: step 1 gave up waiting for ReqStopMovie"), 0);
    EXPECT_GE(LineOf("scenario: step 1 failed"), 0);
    EXPECT_EQ(LineOf("scenario: step 2"), -1);
    EXPECT_EQ(LineOf("scenario: done"), -1);
}

// The fault step: a chat line cut short, then a record that breaks the length table and a bad
// compressed bundle, each on its own link; the client drops each link, logs in again on a new one, and every entry brings
// back the bag, the money and the task accepted before.
TEST_F(ScenarioSteps, FaultStepBringsTheHeldStateBackOnEachNewLink)
{
    Play({"item", "task", "fault"});
    Enter();
    Bytes rec;
    ASSERT_TRUE(m_Client.Until(Category(94), &rec));
    ASSERT_TRUE(m_Client.Send(NamedCall("Dialg", Value('u', kFakeNpcId))));
    ASSERT_TRUE(m_Client.Until(Category(115, 3)));
    ASSERT_TRUE(m_Client.Send(NamedCall("ReqRcvT", Concat({Value('u', 1), Value('u', 0), Value('u', 0)}))));
    ASSERT_TRUE(m_Client.Until(Category(115, 7)));

    // The first broken record: category 4 one byte short, behind a chat line cut inside its text,
    // which the length table lets through.
    ASSERT_TRUE(m_Client.Until(Category(4), &rec));
    EXPECT_EQ(rec.size(), 59u);
    EXPECT_FALSE(LengthTableFault(rec).empty());
    const auto cut = std::find(m_Client.m_Seen.begin(), m_Client.m_Seen.end(), SFakeCutChatLine());
    ASSERT_NE(cut, m_Client.m_Seen.end());
    EXPECT_TRUE(LengthTableFault(*cut).empty());
    EXPECT_NE(cut->back(), 0);
    m_Client.m_Faults.clear();
    for (int link = 1; link <= 2; ++link) {
        // As the client does: drop the link, connect again, log in and select the role.
        m_Client.Close();
        m_Client.m_Seen.clear();
        ASSERT_TRUE(m_Client.Connect(m_Server.GetPort())) << link;
        ASSERT_TRUE(m_Client.Login());
        ASSERT_TRUE(m_Client.Until(Category(3)));
        ASSERT_TRUE(m_Client.SelectRole("Hero"));
        ASSERT_TRUE(m_Client.Until(Category(22))) << link;
        // The held state came with the entry: the player's information (its money and fatigue),
        // the fatigue, the shortcut bar with the skill first, the item in the bag, the money, the task.
        bool info = false, fatigue = false, shortcuts = false, item = false, task = false, money = false;
        for (const Bytes& r : m_Client.m_Seen) {
            info = info || (r[0] == 6 && r.size() == 62 && static_cast<int32_t>(SLoadLe32(r.data() + 9)) == kFakeFatigue &&
                            SLoadLe32(r.data() + 29) == 1000);
            fatigue = fatigue || (r[0] == 8 && static_cast<int32_t>(SLoadLe32(r.data() + 1)) == kFakeFatigue);
            shortcuts = shortcuts || (r[0] == 19 && r[1] == 1 && SLoadLe16(r.data() + 2) == kFakeSkillId && r[10] == 0);
            item = item || (r[0] == 94 && SLoadLe32(r.data() + 2) == 5001 && r[13] == 1 && SLoadLe16(r.data() + 25) == 3);
            money = money || (r[0] == 103 && SLoadLe32(r.data() + 1) == 1000);
            task = task || (r[0] == 115 && r[1] == 0 && r.size() == 4104 + 44 && SLoadLe32(r.data() + 4104) == kFakeTaskId);
        }
        EXPECT_TRUE(info && fatigue && shortcuts) << link;
        EXPECT_TRUE(item && money && task) << link;
        if (link == 1) {
            // The second broken record: a compressed bundle that is no LZO stream.
            ASSERT_TRUE(m_Client.Until(Category(0), &rec));
            EXPECT_EQ(rec[1], 1);
        }
    }
    ASSERT_TRUE(m_Scenario->WaitFinished(60000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    EXPECT_TRUE(m_Client.m_Faults.empty()) << m_Client.m_Faults.front();
    EXPECT_EQ(m_World.GetEntryCount(), 3);
    EXPECT_GE(LineOf("scenario: step 3 chat line cut inside its text (category 114, sub-id 5) sent"), 0);
    EXPECT_GE(LineOf("scenario: step 3 record breaking the length table (category 4, 59 bytes) sent"), 0);
    EXPECT_GE(LineOf("scenario: step 3 bad compressed bundle sent"), 0);
    EXPECT_GE(LineOf("scenario: step 3 entry into the game with the bag and task state sent again"), 0);
}

// An entry counts once every record that goes with it went out, those its caller adds after the
// world's own included, so the fault step's second broken record, which waits for the entry,
// comes behind the start-game record and the added ones, never among them.
TEST_F(ScenarioSteps, TheBrokenRecordComesBehindTheWholeEntry)
{
    std::vector<int> countedWhileSending;
    std::mutex lock;
    m_Server.SetOnRecord([&](const SFakeRecord& rec) {
        m_World.Answer(m_Server, rec, [&] {
            std::lock_guard<std::mutex> hold(lock);
            countedWhileSending.push_back(m_World.GetEntryCount());
            return std::vector<SFakeBytes>{SFakeExperience(7)};
        });
    });
    Play({"fault"});
    Enter();
    ASSERT_TRUE(m_Client.Until(Category(4)));
    m_Client.Close();
    m_Client.m_Seen.clear();
    ASSERT_TRUE(m_Client.Connect(m_Server.GetPort()));
    ASSERT_TRUE(m_Client.Login());
    ASSERT_TRUE(m_Client.Until(Category(3)));
    ASSERT_TRUE(m_Client.SelectRole("Hero"));
    Bytes rec;
    // The entry's own bundle comes packed too: the broken one is told by its bytes.
    const auto broken = [](const Bytes& r) { return r == SFakeBadBundle(); };
    ASSERT_TRUE(m_Client.Until(broken, &rec));
    // On the second link: the start-game record, then the added one, then the bad bundle.
    const auto at = [&](const std::function<bool(const Bytes&)>& match) {
        const auto found = std::find_if(m_Client.m_Seen.begin(), m_Client.m_Seen.end(), match);
        return found - m_Client.m_Seen.begin();
    };
    const auto added = at(Category(7));
    const auto bad = at(broken);
    EXPECT_LT(at(Category(22)), added);
    EXPECT_LT(added, bad);
    // The step ends with the third entry.
    m_Client.Close();
    ASSERT_TRUE(m_Client.Connect(m_Server.GetPort()));
    ASSERT_TRUE(m_Client.Login());
    ASSERT_TRUE(m_Client.Until(Category(3)));
    ASSERT_TRUE(m_Client.SelectRole("Hero"));
    ASSERT_TRUE(m_Scenario->WaitFinished(30000));
    EXPECT_FALSE(m_Scenario->HasFailed());
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(countedWhileSending, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_World.GetEntryCount(), 3);
}

// A role made in the server's run enters for the first time once: only that entry's info sync
// (category 6) carries the first-login flag at offset 25; the listed role's never does.
TEST_F(ScenarioSteps, OnlyTheFirstEntryOfARoleMadeInTheRunCarriesTheFirstLoginFlag)
{
    ASSERT_TRUE(m_Client.Connect(m_Server.GetPort()));
    ASSERT_TRUE(m_Client.Login());
    ASSERT_TRUE(m_Client.Until(Category(3)));
    ASSERT_TRUE(m_Client.Send(SBuildCreateRoleRecord(2, "Cara")));
    const struct {
        const char* role;
        int32_t flag;
    } cases[] = {{"Cara", 1}, {"Cara", 0}, {"Hero", 0}, {"Cara", 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m_Client.SelectRole(c.role));
        Bytes rec;
        ASSERT_TRUE(m_Client.Until(Category(6), &rec)) << c.role;
        ASSERT_GE(rec.size(), 29u) << c.role;
        const int32_t flag = static_cast<int32_t>(rec[25] | rec[26] << 8 | rec[27] << 16 | static_cast<uint32_t>(rec[28]) << 24);
        EXPECT_EQ(flag, c.flag) << c.role;
        ASSERT_TRUE(m_Client.Until(Category(22))) << c.role;
    }
    EXPECT_TRUE(m_Client.m_Faults.empty());
}

}  // namespace fakeserver_test
