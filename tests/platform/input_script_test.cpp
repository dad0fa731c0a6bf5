// Scripted input: the reader's refusals and the player's taps, drags, typing, waits and captures
// on a game view, on the test clock.
#include "platform/input_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/device.h"
#include "system/time.h"

namespace {

struct InputRecorder : plat::GameViewHandler {
    std::vector<std::string> log;
    void OnTouches(plat::TouchPhase phase, const std::vector<plat::Touch>& t) override
    {
        static const char* const kPhase[] = {"down", "move", "up", "cancel"};
        for (const plat::Touch& one : t)
            log.push_back(std::string(kPhase[static_cast<int>(phase)]) + " " + std::to_string(one.px) + "," +
                          std::to_string(one.py));
    }
    void OnInsertText(const std::string& text) override { log.push_back("text " + text); }
    void OnDeleteBackward() override { log.push_back("backspace"); }
    void OnKeyboardWillHide() override { log.push_back("keyboard down"); }
    void OnViewResized(int w, int h) override { log.push_back("resized " + std::to_string(w) + "x" + std::to_string(h)); }
    void OnMouseWheel(const plat::Touch& at, int steps) override
    {
        log.push_back("wheel " + std::to_string(steps) + " at " + std::to_string(at.px) + "," + std::to_string(at.py));
    }
};

TEST(InputScriptReader, ReadsStepsAndRefusesBadLines)
{
    std::vector<plat::InputStep> steps;
    std::string error;
    ASSERT_TRUE(plat::ParseInputScript("# a comment\r\n\n  wait login 500\r\ntap 10 20.5\ntext hello  world\n"
                                       "drag 1 2 3 4 100\nkey return\ncapture world-1\nsleep 0\nkey escape\n"
                                       "resize 960 540\n",
                                       &steps, &error))
        << error;
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[7].name, "escape");
    EXPECT_EQ(steps[8].kind, plat::InputStep::Kind::Resize);
    EXPECT_FLOAT_EQ(steps[8].x0, 960.0f);
    EXPECT_FLOAT_EQ(steps[8].y0, 540.0f);
    EXPECT_EQ(steps[0].kind, plat::InputStep::Kind::Wait);
    EXPECT_EQ(steps[0].name, "login");
    EXPECT_EQ(steps[0].ms, 500u);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_FLOAT_EQ(steps[1].y0, 20.5f);
    EXPECT_EQ(steps[2].name, "hello  world");
    EXPECT_EQ(steps[3].ms, 100u);
    EXPECT_EQ(steps[5].name, "world-1");

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"tap 1\n", "line 1: tap wants 2 to 3 values"},
        {"\ntap 1 x\n", "line 2: tap wants coordinates in points"},
        {"tap 1 nan\n", "line 1: tap wants coordinates in points"},
        {"sleep -5\n", "line 1: sleep wants a time in ms"},
        {"sleep 700000\n", "line 1: sleep wants a time in ms"},
        {"wait\n", "line 1: wait wants 1 to 2 values"},
        {"text\n", "line 1: text wants something to type"},
        {"key space\n", "line 1: key wants return, backspace, tab or escape"},
        {"resize 960\n", "line 1: resize wants 2 values"},
        {"background now\n", "line 1: background wants 0 values"},
        {"interruption\n", "line 1: interruption wants 1 values"},
        {"interruption start\n", "line 1: interruption wants begin or end"},
        {"resize 8 540\n", "line 1: resize wants a width and a height of 16 pixels or more"},
        {"resize 960.5 540\n", "line 1: resize wants a width and a height of 16 pixels or more"},
        {"wheel 1 2\n", "line 1: wheel wants 3 values"},
        {"wheel 1 2 0\n", "line 1: wheel wants coordinates in points and a whole number of steps other than 0"},
        {"wheel 1 2 1.5\n", "line 1: wheel wants coordinates in points and a whole number of steps other than 0"},
        {"capture ../x\n", "line 1: capture wants a name of letters, digits, '-' and '_'"},
        {"jump 1 2\n", "line 1: unknown step \"jump\""},
        {"press 1\n", "line 1: press wants 2 values"},
        {"release 1\n", "line 1: release wants 0 values"},
        {"hold\n", "line 1: hold wants 1 to 2 values"},
        {"hold 100 2000\n", "line 1: hold wants a time in ms and a count of frames up to 1000"},
        {"hold x\n", "line 1: hold wants a time in ms and a count of frames up to 1000"},
        {"move 1\n", "line 1: move wants 2 to 3 values"},
        {"tap 1 2 -5\n", "line 1: tap wants a time in ms"},
        {"tap 1 2 3 4\n", "line 1: tap wants 2 to 3 values"},
    };
    // A hand's holds: a tap's own time or 150 ms, and frames of the program.
    ASSERT_TRUE(plat::ParseInputScript("tap 1 2\ntap 1 2 400\nhold 100\nhold 0 5\nmove 3 4\nmove 3 4 80\n", &steps, &error))
        << error;
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].ms, plat::InputScriptPlayer::kTapHoldMs);
    EXPECT_EQ(steps[0].frames, plat::InputScriptPlayer::kHoldFrames);
    EXPECT_EQ(steps[1].ms, 400u);
    EXPECT_EQ(steps[2].kind, plat::InputStep::Kind::Hold);
    EXPECT_EQ(steps[2].frames, plat::InputScriptPlayer::kHoldFrames);
    EXPECT_EQ(steps[3].frames, 5u);
    EXPECT_EQ(steps[4].kind, plat::InputStep::Kind::Move);
    EXPECT_EQ(steps[4].ms, 0u);
    EXPECT_EQ(steps[5].ms, 80u);
    for (const auto& c : bad) {
        steps.assign(1, plat::InputStep());
        EXPECT_FALSE(plat::ParseInputScript(c.text, &steps, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(steps.size(), 1u) << "a refused script leaves the steps alone";
    }
}

class InputScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SSetTestMilliSecondes(1000);
        m_Loop.SetClockMode(plat::ClockMode::Virtual);
        m_View.SetHandler(&m_Rec);
    }
    void TearDown() override
    {
        SClearInputTaken();
        SClearTestMilliSecondes();
    }

    std::unique_ptr<plat::InputScriptPlayer> Play(const std::string& text)
    {
        std::vector<plat::InputStep> steps;
        std::string error;
        EXPECT_TRUE(plat::ParseInputScript(text, &steps, &error)) << error;
        plat::InputScriptPlayer::Host host;
        host.condition = [this](const std::string& name) { return name == "ready" && m_bReady; };
        host.known = [](const std::string& name) { return name == "ready"; };
        host.log = [this](const std::string& line) { m_Lines.push_back(line); };
        if (m_bCountFrames) host.frames = [this]() { return m_Frames; };
        if (m_bMarking)
            host.mark = [this]() -> std::function<bool()> {
                ++m_Marks;
                return [this]() { return m_bCaughtUp; };
            };
        std::unique_ptr<plat::InputScriptPlayer> player(new plat::InputScriptPlayer(std::move(steps), host));
        m_bStarted = player->Start(m_View, m_Loop);
        return player;
    }
    // Frames of 10 ms on the test clock (a finished player leaves no timer to step to).
    void Run(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 10) {
            SAdvanceTestMilliSecondes(10);
            m_Loop.RunOnce();
        }
    }

    plat::RunLoop m_Loop;
    plat::GameView m_View{2.0f};
    InputRecorder m_Rec;
    bool m_bReady = false;
    bool m_bStarted = false;
    std::vector<std::string> m_Lines;
    // The program's frame counter, when the test gives one; FramedRun draws one frame every
    // frameMs while the clock runs.
    bool m_bCountFrames = false;
    uint64_t m_Frames = 0;
    // Whether the program has carried out what it was asked before a wait, when the test tells it;
    // the marks taken as waits began.
    bool m_bMarking = false;
    bool m_bCaughtUp = false;
    int m_Marks = 0;
    void FramedRun(uint32_t ms, uint32_t frameMs)
    {
        for (uint32_t t = 10; t <= ms; t += 10) {
            SAdvanceTestMilliSecondes(10);
            if (t % frameMs == 0) ++m_Frames;
            m_Loop.RunOnce();
        }
    }
};

TEST_F(InputScriptTest, TapsDragsAndTypingReachTheViewAfterTheWait)
{
    auto player = Play("wait ready 1000\ntap 10 20\ndrag 0 0 100 0 100\ntext pw-123\nkey backspace\nkey tab\n");
    ASSERT_TRUE(m_bStarted);
    Run(200);
    EXPECT_TRUE(m_Rec.log.empty()) << "nothing before the condition holds";
    m_bReady = true;
    Run(500);
    ASSERT_GE(m_Rec.log.size(), 4u);
    EXPECT_EQ(m_Rec.log[0], "down 20,40");
    EXPECT_EQ(m_Rec.log[1], "up 20,40");
    EXPECT_EQ(m_Rec.log[2], "down 0,0");
    EXPECT_EQ(m_Rec.log.back(), "up 200,0");
    EXPECT_FALSE(player->Finished()) << "typing waits for the keyboard";

    m_View.BecomeFirstResponder(plat::KeyboardType::Default);
    Run(100);
    EXPECT_TRUE(player->Finished());
    EXPECT_FALSE(player->Failed());
    ASSERT_GE(m_Rec.log.size(), 7u);
    EXPECT_EQ(m_Rec.log[m_Rec.log.size() - 3], "text pw-123");
    EXPECT_EQ(m_Rec.log[m_Rec.log.size() - 2], "backspace");
    EXPECT_EQ(m_Rec.log.back(), "text \t") << "a tab as a device's hardware keyboard types it";
    for (const std::string& line : m_Lines) EXPECT_EQ(line.find("pw-123"), std::string::npos) << "typed text is never logged";
}

TEST_F(InputScriptTest, EscapeTakesTheKeyboardDownAndResizeLeavesTheDevicesScreen)
{
    m_View.InitWithFrame({0, 0, 568, 320});
    m_View.SetContentScaleFactor(2.0f);
    m_View.BecomeFirstResponder(plat::KeyboardType::Default);
    auto player = Play("key escape\nresize 960 540\nwheel 100 50 -2\n");
    ASSERT_TRUE(m_bStarted);
    Run(100);
    EXPECT_TRUE(player->Finished());
    EXPECT_FALSE(m_View.IsFirstResponder());
    EXPECT_EQ(m_Rec.log, (std::vector<std::string>{"keyboard down", "wheel -2 at 200,100"}));
    EXPECT_FLOAT_EQ(m_View.GetBounds().width, 568.0f);
}

// The home button's way: the app goes to the background and comes back to the front.
TEST_F(InputScriptTest, BackgroundAndForegroundDriveTheApplication)
{
    struct Delegate : plat::AppDelegate {
        std::vector<std::string> log;
        void DidEnterBackground() override { log.push_back("background"); }
        void DidBecomeActive() override { log.push_back("active"); }
    } d;
    plat::Application& app = plat::Application::Instance();
    app.SetDelegate(&d);
    app.BecomeActive();
    d.log.clear();
    auto player = Play("background\nwait ready 1000\nforeground\n");
    ASSERT_TRUE(m_bStarted);
    Run(100);
    EXPECT_EQ(app.State(), plat::AppState::Background);
    m_bReady = true;
    Run(100);
    EXPECT_TRUE(player->Finished());
    EXPECT_EQ(app.State(), plat::AppState::Active);
    EXPECT_EQ(d.log, (std::vector<std::string>{"background", "active"}));
    app.SetDelegate(nullptr);
}

// A call ringing: the system takes the sound away and gives it back, as its notices come.
TEST_F(InputScriptTest, InterruptionsReachTheAudioSessionsListeners)
{
    plat::AudioSession& session = plat::AudioSession::Instance();
    session.SetActive(true);
    std::vector<int> heard;
    const int id = session.AddInterruptionListener([&](int type) { heard.push_back(type); });
    auto player = Play("interruption begin\nwait ready 1000\ninterruption end\n");
    ASSERT_TRUE(m_bStarted);
    Run(100);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    EXPECT_FALSE(session.IsActive()) << "the sound taken away leaves the session inactive";
    m_bReady = true;
    Run(100);
    EXPECT_TRUE(player->Finished());
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
    session.RemoveInterruptionListener(id);
}

// A target other than the view (a desktop window) takes the finger and the keys instead.
TEST_F(InputScriptTest, AHostsTargetTakesWhatTheViewWouldHave)
{
    struct Target : plat::InputTarget {
        std::vector<std::string> log;
        void Touch(plat::TouchPhase phase, uint64_t, float x, float y) override
        {
            log.push_back("touch " + std::to_string(static_cast<int>(phase)) + " " + std::to_string(int(x)) + "," +
                          std::to_string(int(y)));
        }
        void Text(const std::string& utf8) override { log.push_back("text " + utf8); }
        void Key(const std::string& name) override { log.push_back("key " + name); }
        void Resize(int w, int h) override { log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
        void Wheel(float x, float y, int steps) override
        {
            log.push_back("wheel " + std::to_string(steps) + " " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        }
    } target;
    std::vector<plat::InputStep> steps;
    std::string error;
    ASSERT_TRUE(plat::ParseInputScript("tap 10 20\ntext hi\nkey return\nresize 800 450\nwheel 5 6 1\n", &steps, &error));
    plat::InputScriptPlayer::Host host;
    host.target = &target;
    plat::InputScriptPlayer player(std::move(steps), host);
    ASSERT_TRUE(player.Start(m_View, m_Loop));
    m_View.BecomeFirstResponder(plat::KeyboardType::Default);
    Run(400);
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(target.log, (std::vector<std::string>{"touch 0 10,20", "touch 2 10,20", "text hi", "key return",
                                                    "resize 800x450", "wheel 1 5,6"}));
    EXPECT_TRUE(m_Rec.log.empty()) << "nothing went straight into the view";
}

// A tap is lifted only once its time on the clock and two frames of the program have passed,
// however the two come: a busy program's slow frames or a fast one's.
TEST_F(InputScriptTest, ATapHoldsItsTimeAndTwoFramesOfTheProgram)
{
    m_bCountFrames = true;
    const struct {
        const char* name;
        uint32_t frameMs;   // one frame of the program every frameMs
        uint32_t upAfter;   // the earliest time of the release after the press, in ms
    } cases[] = {
        {"a quick program", 10, 150},
        {"a program drawing every 120 ms", 120, 240},
        {"a program resting 1 s", 1000, 2000},
    };
    for (const auto& c : cases) {
        m_Rec.log.clear();
        auto player = Play("tap 10 20\n");
        uint32_t t = 0, downAt = 0, upAt = 0;
        while (t < 5000 && !player->Finished()) {
            t += 10;
            SAdvanceTestMilliSecondes(10);
            if (t % c.frameMs == 0) ++m_Frames;
            m_Loop.RunOnce();
            if (m_Rec.log.size() == 1 && !downAt) downAt = t;
            if (m_Rec.log.size() == 2 && !upAt) upAt = t;
        }
        ASSERT_EQ(m_Rec.log, (std::vector<std::string>{"down 20,40", "up 20,40"})) << c.name;
        EXPECT_GE(upAt - downAt, c.upAfter - 20) << c.name;
        EXPECT_LE(upAt - downAt, c.upAfter + 40) << c.name;
    }
}

TEST_F(InputScriptTest, ADragMovesInFramesOfItsOwnAndAPressedFingerMovesBeforeItsRelease)
{
    m_bCountFrames = true;
    auto drag = Play("drag 0 0 100 0 0\n");
    FramedRun(100, 1000);  // no frame: the finger stays where it went down
    EXPECT_EQ(m_Rec.log, (std::vector<std::string>{"down 0,0"}));
    FramedRun(400, 20);
    EXPECT_TRUE(drag->Finished());
    EXPECT_EQ(m_Rec.log, (std::vector<std::string>{"down 0,0", "move 40,0", "move 80,0", "move 120,0", "move 160,0",
                                                   "move 200,0", "up 200,0"}));

    m_Rec.log.clear();
    auto gesture = Play("press 0 0\nmove 50 0 200\nhold 300 3\nrelease\n");
    FramedRun(1000, 20);
    EXPECT_TRUE(gesture->Finished());
    ASSERT_GE(m_Rec.log.size(), 7u) << "five moves or more over 200 ms";
    EXPECT_EQ(m_Rec.log.front(), "down 0,0");
    EXPECT_EQ(m_Rec.log[m_Rec.log.size() - 2], "move 100,0");
    EXPECT_EQ(m_Rec.log.back(), "up 100,0") << "lifted where the finger was moved to";
    bool released = false;
    for (const std::string& line : m_Lines) released = released || line.find("input: release 50,0 after ") == 0;
    EXPECT_TRUE(released);

    auto bad = Play("move 1 1\n");
    FramedRun(60, 20);
    EXPECT_EQ(bad->Error(), "line 1: no finger rests to move");
}

// A hand's hold as the program judges it: slow frames deliver a tap's lift or a drag's first move
// late, but input counts as taken only up to when the hand made them; a resting finger is judged
// by the clock.
TEST_F(InputScriptTest, SlowFramesDoNotLengthenTheHandsHold)
{
    m_bCountFrames = true;
    const struct {
        const char* script;
        int32_t heldUpTo;  // ms after the press up to which input counts as taken; -1: the clock
    } cases[] = {
        {"tap 10 20\n", 150},
        {"tap 10 20 800\n", 800},
        {"drag 0 0 100 0 600\n", 120},
        {"press 10 20\n", -1},
    };
    for (const auto& c : cases) {
        SClearInputTaken();
        m_Rec.log.clear();
        auto player = Play(c.script);
        for (int i = 0; i < 10 && m_Rec.log.empty(); ++i) Run(10);
        ASSERT_EQ(m_Rec.log.size(), 1u) << c.script;
        const uint32_t downAt = SGetMilliSecondes();
        Run(900);  // the program runs no frame meanwhile
        EXPECT_EQ(m_Rec.log.size(), 1u) << c.script;
        uint32_t taken = 0;
        const bool marked = SGetInputTakenTime(&taken);
        if (c.heldUpTo < 0) {
            EXPECT_FALSE(marked) << c.script;
        } else {
            ASSERT_TRUE(marked) << c.script;
            EXPECT_EQ(int32_t(taken - downAt), c.heldUpTo) << c.script;
        }
        player->Stop();
        EXPECT_FALSE(SGetInputTakenTime(&taken)) << c.script << ": the stop ends the hold";
    }
}

TEST_F(InputScriptTest, AProgramThatStopsDrawingFailsTheHeldTap)
{
    m_bCountFrames = true;
    auto player = Play("tap 5 5\n");
    Run(plat::InputScriptPlayer::kFrameWaitMs + 100);
    EXPECT_TRUE(player->Failed());
    EXPECT_EQ(player->Error(), "line 1: the program ran no frame in 10000 ms");
    EXPECT_EQ(m_Rec.log, (std::vector<std::string>{"down 10,10", "cancel 0,0"}));
}

TEST_F(InputScriptTest, AWaitThatTimesOutOrAMissingKeyboardFailsTheScript)
{
    auto player = Play("wait ready 300\ntap 1 1\n");
    Run(400);
    EXPECT_TRUE(player->Failed());
    EXPECT_EQ(player->Error(), "line 1: ready not reached in 300 ms");
    EXPECT_TRUE(m_Rec.log.empty());

    auto typing = Play("text never\n");
    Run(plat::InputScriptPlayer::kKeyboardWaitMs + 100);
    EXPECT_TRUE(typing->Failed());
    EXPECT_EQ(typing->Error(), "line 1: the keyboard did not come up");
}

// A machine too busy to run the program's passes stretches the clock's bounds: the time of a bound
// alone fails nothing; its time with the passes it gives does, and a condition that comes late on
// the busy machine is still reached.
TEST_F(InputScriptTest, ABoundHoldsOnlyOnceItsTimeAndItsPassesHavePassed)
{
    const struct {
        const char* script;
        bool countFrames;  // the program counts frames (and draws none)
        uint32_t limitMs;
        const char* error;
    } cases[] = {
        {"wait ready 300\ntap 1 1\n", false, 300, "line 1: ready not reached in 300 ms"},
        {"wait ready\n", false, 20000, "line 1: ready not reached in 20000 ms"},
        {"text never\n", false, plat::InputScriptPlayer::kKeyboardWaitMs, "line 1: the keyboard did not come up"},
        {"tap 5 5\n", true, plat::InputScriptPlayer::kFrameWaitMs, "line 1: the program ran no frame in 10000 ms"},
    };
    for (const auto& c : cases) {
        m_bCountFrames = c.countFrames;
        auto player = Play(c.script);
        // One pass of the player in every 200 ms: three times the bound's time, a tenth of its passes each.
        for (uint32_t t = 0; t < 3 * c.limitMs; t += 200) {
            SAdvanceTestMilliSecondes(200);
            m_Loop.RunOnce();
        }
        EXPECT_FALSE(player->Failed()) << c.script << ": " << player->Error();
        if (c.limitMs == 20000) {
            // Meanwhile it said so: a log that grows is no hang.
            EXPECT_NE(std::find(m_Lines.begin(), m_Lines.end(), "input: still waiting at line 1 after 10000 ms (50 passes)"),
                      m_Lines.end());
        }
        Run(c.limitMs + 100);
        EXPECT_TRUE(player->Failed()) << c.script;
        EXPECT_EQ(player->Error(), c.error) << c.script;
    }
    m_bCountFrames = false;
    auto late = Play("wait ready 300\n");
    for (int i = 0; i < 10; ++i) {
        SAdvanceTestMilliSecondes(200);
        m_Loop.RunOnce();
    }
    m_bReady = true;
    Run(40);
    EXPECT_TRUE(late->Finished()) << late->Error();
}

// A wait's limit is for its condition: it counts once the program carried out what it was asked
// before the wait (a busy machine's engine thread runs seconds behind the game's), a condition that
// holds meanwhile is reached, and a program that never catches up fails after a bound of its own.
TEST_F(InputScriptTest, AWaitsLimitCountsOnceTheProgramCaughtUpWithWhatCameBefore)
{
    const uint32_t kNever = plat::InputScriptPlayer::kCatchUpWaitMs;
    const struct {
        uint32_t behindMs;  // how long the program is behind as the wait begins
        bool holdsMeanwhile;
        const char* error;
    } cases[] = {
        {0, false, "line 1: ready not reached in 300 ms"},
        {5000, false, "line 1: ready not reached in 300 ms"},
        {5000, true, ""},
        {kNever, false, "line 1: ready not reached: the program did not carry out what came before the wait in 60000 ms"},
    };
    m_bMarking = true;
    for (const auto& c : cases) {
        m_bReady = false;
        m_bCaughtUp = c.behindMs == 0;
        m_Marks = 0;
        auto player = Play("wait ready 300\n");
        Run(c.behindMs == 0 ? 280 : c.behindMs - 100);
        EXPECT_EQ(m_Marks, 1) << c.behindMs;
        EXPECT_FALSE(player->Failed()) << c.behindMs << ": " << player->Error();
        if (c.holdsMeanwhile) {
            m_bReady = true;
            Run(40);
            EXPECT_TRUE(player->Finished()) << player->Error();
            continue;
        }
        if (c.behindMs != 0 && c.behindMs != kNever) {
            Run(100);
            m_bCaughtUp = true;
            Run(280);
            EXPECT_FALSE(player->Failed()) << c.behindMs << ": " << player->Error();
        }
        Run(200);
        EXPECT_TRUE(player->Failed()) << c.behindMs;
        EXPECT_EQ(player->Error(), c.error) << c.behindMs;
    }
}

TEST_F(InputScriptTest, AnUnknownConditionRefusesToStartAndCapturesWithoutACaptureAreLeftOut)
{
    auto unknown = Play("tap 1 1\nwait lunch\n");
    EXPECT_FALSE(m_bStarted);
    EXPECT_TRUE(unknown->Failed());
    EXPECT_EQ(unknown->Error(), "line 2: no condition \"lunch\"");

    auto capture = Play("capture login\ntap 2 2\n");
    Run(300);
    EXPECT_TRUE(capture->Finished());
    EXPECT_EQ(m_Rec.log.size(), 2u);
}

TEST_F(InputScriptTest, StoppingMidTapLiftsTheFinger)
{
    auto player = Play("tap 5 5\n");
    Run(20);
    ASSERT_EQ(m_Rec.log.size(), 1u);
    player->Stop();
    ASSERT_EQ(m_Rec.log.size(), 2u);
    EXPECT_EQ(m_Rec.log[1], "cancel 0,0");
}

TEST_F(InputScriptTest, APressedFingerRestsUntilItsReleaseOrTheStop)
{
    auto player = Play("press 5 6\nsleep 100\nrelease\npress 7 8\n");
    Run(60);
    ASSERT_EQ(m_Rec.log.size(), 1u);
    EXPECT_EQ(m_Rec.log[0], "down 10,12");
    Run(200);
    ASSERT_EQ(m_Rec.log.size(), 3u);
    EXPECT_EQ(m_Rec.log[1], "up 10,12") << "the release lifts the finger where it was pressed";
    EXPECT_EQ(m_Rec.log[2], "down 14,16");
    EXPECT_TRUE(player->Finished());
    player->Stop();
    ASSERT_EQ(m_Rec.log.size(), 4u);
    EXPECT_EQ(m_Rec.log[3], "cancel 0,0");

    auto bad = Play("release\n");
    Run(60);
    EXPECT_TRUE(bad->Failed());
    EXPECT_EQ(bad->Error(), "line 1: no finger rests to release");
}

}  // namespace

// A wait is told of as the step before it starts, so a moment that passes during that step (a blow
// that a tap starts on a slow machine) is already watched for; a wait after a wait is told of too.
TEST_F(InputScriptTest, AWaitIsPreparedAsTheStepBeforeItStarts)
{
    std::vector<plat::InputStep> steps;
    std::string error;
    ASSERT_TRUE(plat::ParseInputScript("tap 10 20\nwait ready 1000\nwait ready 1000\ntap 1 1\n", &steps, &error)) << error;
    std::vector<std::string> told;
    size_t touchesWhenTold = 0;
    plat::InputScriptPlayer::Host host;
    host.condition = [](const std::string& name) { return name == "ready"; };
    host.known = [](const std::string& name) { return name == "ready"; };
    host.prepare = [&](const std::string& name) {
        if (told.empty()) touchesWhenTold = m_Rec.log.size();
        told.push_back(name);
    };
    plat::InputScriptPlayer player(std::move(steps), host);
    ASSERT_TRUE(player.Start(m_View, m_Loop));
    Run(1000);
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(told, (std::vector<std::string>{"ready", "ready"}));
    EXPECT_EQ(touchesWhenTold, 0u) << "told before the tap pressed";
}
