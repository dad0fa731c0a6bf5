// Facade creation, initialisation and the engine frame, stepped with the test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/output.h"
#include "engine/graphic/graphic.h"
#include "engine/core/graphic_log.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/graphic_parts_kit.h"
#include "tests/support/recording_audio.h"

namespace {

// Runs a facade on one thread against a fake adapter and a clock the tests set by hand, then reads
// back the facade's getters, the adapter's counters and the log text. The fixture installs the
// log, adapter state and clock before each of its tests. Step moves the clock, runs one Update and
// tells from the frame counter whether a frame came of it. Callbacks are plain function pointers,
// so what they report is kept in globals here. Tests that need other parts build a second facade
// from a changed copy of the table.
std::vector<std::string> g_Stages;
// The text is copied into a string at once, so the stage pointer need not outlive the call.
void RecordStage(const char* stage, void*) { g_Stages.push_back(stage); }

uint32_t g_DisplayW = 0, g_DisplayH = 0;
void RecordDisplaySize(uint32_t w, uint32_t h)
{
    g_DisplayW = w;
    g_DisplayH = h;
}

class FrameTest : public ::testing::Test {
protected:
    // gtest calls this after the fixture's members are built, so m_Graphic already exists by now:
    // what its constructor logs does not reach m_Log.
    void SetUp() override
    {
        SSetGraphicLog(&m_Log);
        TheFakeAdapter().Reset();
        SSetTestMilliSecondes(m_Now);
        g_Stages.clear();
    }
    // Members are destroyed after this, so m_Graphic goes away with no graphic log installed and
    // with the test clock already released.
    void TearDown() override
    {
        SClearTestMilliSecondes();
        SSetGraphicLog(nullptr);
    }
    // Searches the whole text gathered so far. A line from an earlier step still matches, so a
    // test that expects the same message twice has to clear m_Log in between.
    bool Logged(const std::string& s) const { return m_Log.GetString().find(s) != std::string::npos; }
    SGraphicInitParam Param(int32_t multi = 0) const
    {
        SGraphicInitParam p;
        p.nWidth = 1024;
        p.nHeight = 768;
        p.nMultiThread = multi;
        return p;
    }
    // Moves the clock and runs one Update; true when it ran an engine frame.
    bool Step(uint32_t ms)
    {
        m_Now += ms;
        SSetTestMilliSecondes(m_Now);
        // The count is taken before Update and compared after it, because a call that comes too
        // early for a frame simply leaves the counter as it was.
        uint32_t before = m_Graphic.GetFrameCount();
        m_Graphic.Update();
        return m_Graphic.GetFrameCount() != before;
    }

    SStrOutput m_Log;
    uint32_t m_Now = 1000;
    // Must stay declared before m_Graphic, whose initialiser reads it; members are built in
    // declaration order.
    SGraphicParts m_Parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    SGraphic m_Graphic{m_Parts};
};

// A device that fails while the flag is set.
bool s_AdapterFails = false;
// The table takes a bare function pointer, which cannot carry state, so the switch is a variable
// at namespace scope. The test that sets it also sets it back.
IAdapter* FlakyAdapter() { return s_AdapterFails ? nullptr : CreateFakeAdapter(); }

TEST_F(FrameTest, ATableWithoutAPartIsRefusedAtCreationNamingIt)
{
    SGraphicParts parts = m_Parts;
    parts.pSky = nullptr;
    // A refused creation leaves nothing behind: no singleton and no reference on the adapter. The
    // part is named in the log passed in.
    EXPECT_EQ(nullptr, SCreateGraphic(&m_Log, parts));
    EXPECT_TRUE(Logged("Zenvor Graphic missing part: sky\n"));
    EXPECT_EQ(nullptr, SGraphic::Instance());
    EXPECT_EQ(0, TheFakeAdapter().refs.load());
}

// A creator's log may go as soon as its facade has: lines written after that go elsewhere.
TEST_F(FrameTest, TheCreatorsLogIsNotKeptPastTheFacade)
{
    // Three states are followed. A refused creation puts the former log, m_Log, back; a successful
    // one installs creatorLog; the last Release leaves no log at all, not m_Log, so the caller
    // must install one again if it wants later lines.
    SStrOutput creatorLog;
    SGraphicParts refused = m_Parts;
    refused.pSky = nullptr;
    EXPECT_EQ(nullptr, SCreateGraphic(&creatorLog, refused));
    EXPECT_EQ(&m_Log, SGetGraphicLog());

    IGraphic* graphic = SCreateGraphic(&creatorLog, m_Parts);
    ASSERT_NE(nullptr, graphic);
    EXPECT_EQ(&creatorLog, SGetGraphicLog());
    graphic->Release();
    EXPECT_EQ(nullptr, SGetGraphicLog());
}

TEST_F(FrameTest, AFacadeMadeWithoutAPartFailsInitNamingIt)
{
    SGraphicParts parts = m_Parts;
    parts.pfnCreateAudioSystem = nullptr;
    // Unlike SCreateGraphic, the constructor cannot refuse, so it logs the gap and leaves a facade
    // that exists but will not start.
    SGraphic graphic{parts};
    EXPECT_EQ(nullptr, graphic.GetAudioSystem());
    EXPECT_TRUE(Logged("Zenvor Graphic missing part: audio system\n"));
    // Without this the check after Init would find the constructor's line and pass even if Init
    // said nothing.
    m_Log.Clear();
    EXPECT_FALSE(graphic.Init(Param()));
    EXPECT_TRUE(Logged("Zenvor Graphic missing part: audio system\n"));
    EXPECT_FALSE(graphic.IsInitialised());
    EXPECT_EQ(0, TheFakeAdapter().refs.load());
}

// The effect and character parts have no stand-in in the engine: reaching one before a facade
// started with its table is a wiring fault, and the client stops naming it.
TEST(FrameDeathTest, APartNoTableInstalledStopsTheClientNamingIt)
{
    // In this style gtest runs the death test in a freshly started process instead of a plain
    // fork, which matters in a program that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SGetEffectFacade();
        },
        "missing part: effects");
    EXPECT_DEATH(
        {
            SGetCharacterFacade();
        },
        "missing part: skeletal");
}

// An out-pointer or a description the caller leaves out is its bug: the facade stops naming the
// call's values instead of doing nothing.
class FacadeDeathTest : public FrameTest {};
TEST_F(FacadeDeathTest, AMissingOutPointerOrDescriptionStopsWithTheCallsValues)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Init is not called on this facade, so each check has to come before the call touches
    // anything that Init sets up.
    SGraphic graphic{m_Parts};
    // The expected text is a regular expression, hence the escaped brackets. The numbers are the
    // call's own arguments: 12 and 34 are the point and 1 is the sixth argument.
    EXPECT_DEATH(graphic.PickScene(nullptr, nullptr, 12, 34, 0, 1, nullptr, nullptr, 0),
                 "check failed: hit != nullptr .*at \\(12, 34\\) mode 1");
    EXPECT_DEATH(graphic.GetCameraAngles(3, nullptr), "angles != nullptr .*kind 3");
    EXPECT_DEATH(graphic.GetCameraRotation(nullptr), "angles != nullptr");
    EXPECT_DEATH(graphic.GetCameraLogicPos(nullptr), "pos != nullptr");
    EXPECT_DEATH(graphic.MoveSceneNode(7, 2, nullptr), "desc != nullptr .*node 7 kind 2");
    EXPECT_DEATH(graphic.SetTriggerProperty(7, 5, nullptr), "desc != nullptr .*node 7 kind 5");
}

TEST_F(FrameTest, InitWithoutAdapterFailsAndMayBeRetried)
{
    SGraphicParts parts = m_Parts;
    parts.pfnCreateAdapter = &FlakyAdapter;
    SGraphic graphic{parts};
    s_AdapterFails = true;
    // FlakyAdapter returns null here. The failed Init leaves the facade not initialised, so the
    // same object can be started once the flag is cleared. The last call shows that Init on a
    // started facade also returns true.
    EXPECT_FALSE(graphic.Init(Param()));
    EXPECT_TRUE(Logged("Zenvor Graphic SCreateAdapter Failed\n"));
    EXPECT_FALSE(graphic.IsInitialised());
    s_AdapterFails = false;
    EXPECT_TRUE(graphic.Init(Param()));
    EXPECT_TRUE(graphic.Init(Param()));
}

TEST_F(FrameTest, InitFailuresOfTheAdapterAreLogged)
{
    FakeAdapter& fake = TheFakeAdapter();
    fake.preShaderResult = 0;
    EXPECT_FALSE(m_Graphic.Init(Param()));
    EXPECT_TRUE(Logged("Zenvor Graphic Adapter init Failed \n"));
    // The first failure is lifted before the second is set: Init has to get past the earlier step
    // to reach the display mode.
    fake.preShaderResult = 1;
    fake.initResult = 0;
    EXPECT_FALSE(m_Graphic.Init(Param()));
    EXPECT_TRUE(Logged("Zenvor Graphic SetDisplayMode Failed! \n"));
    fake.initResult = 1;
    // Two Inits failed after an adapter had been obtained, and neither may leave a reference to
    // it.
    EXPECT_EQ(0, fake.refs.load());
}

TEST_F(FrameTest, InitReportsStagesAndDrawsAFirstFrame)
{
    SGraphicInitParam p = Param();
    p.pfnProgress = &RecordStage;
    // Set before Init, because the size is reported during Init. On one thread the callback runs
    // directly, with no ProcessCallbacks call.
    m_Graphic.SetUiDisplaySizeCallback(&RecordDisplaySize);
    ASSERT_TRUE(m_Graphic.Init(p));
    EXPECT_EQ((std::vector<std::string>{"Adapter Init", "Display Init", "Engine Init"}), g_Stages);
    // No Update has run yet, so this one present belongs to Init itself.
    EXPECT_EQ(1, TheFakeAdapter().presents.load());
    EXPECT_EQ(1024u, g_DisplayW);
    EXPECT_EQ(768u, g_DisplayH);
    EXPECT_EQ(nullptr, m_Graphic.GetUiRenderer());
}

// The screen is cleared at Init's frame and at the start of every frame, also without a scene.
TEST_F(FrameTest, FirstFrameAndEveryFrameStartCleared)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    // A reference and not a copy, so the log read after Step is the one of that frame. Its front
    // is Clear and no longer Init's SetViewport, which holds only because the log starts anew in
    // between.
    const znvtest::RecordingRenderInterface& render = TheFakeAdapter().render;
    EXPECT_EQ((std::vector<std::string>{"SetViewport", "Clear"}), render.log);
    ASSERT_TRUE(Step(40));
    ASSERT_FALSE(render.log.empty());
    EXPECT_EQ("Clear", render.log.front());
}

TEST_F(FrameTest, FramesAreAtLeastTheGapApart)
{
    struct Case {
        int32_t powerMode;
        uint32_t gap;
    } cases[] = {{0, 40}, {1, 75}, {2, 75}};
    ASSERT_TRUE(m_Graphic.Init(Param()));
    for (const Case& c : cases) {
        m_Graphic.SetPowerMode(c.powerMode);
        // The pause earns no extra frame. For mode 0, 39 ms later is still too early and 1 ms more
        // makes 40; the second round shows that the gap is counted from the latest frame.
        Step(1000);  // a frame after a long pause
        EXPECT_FALSE(Step(c.gap - 1)) << c.powerMode;
        EXPECT_TRUE(Step(1)) << c.powerMode;
        EXPECT_FALSE(Step(c.gap - 1)) << c.powerMode;
        EXPECT_TRUE(Step(1)) << c.powerMode;
    }
}

// On one thread the game runs its commands itself: what it asked is carried out at once.
TEST_F(FrameTest, OnOneThreadTheEngineHasCaughtUpAtOnce)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    m_Graphic.YawCamera(180, 1000.0f);
    // The mark is taken after the camera command, so it covers that command, yet no Update is
    // needed for the engine to have reached it.
    EXPECT_TRUE(m_Graphic.HasCaughtUp(m_Graphic.GetLoadMark()));
}

TEST_F(FrameTest, NoFrameBeforeInit)
{
    m_Graphic.Update();
    EXPECT_EQ(0u, m_Graphic.GetFrameCount());
}

TEST_F(FrameTest, FrameTimeIsTheMeanSpacingOfTheLast100Ms)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    // Even with no time passed the first Update after Init runs a frame. It sets the first stamp,
    // and one stamp has no spacing, so the frame time is 0.
    ASSERT_TRUE(Step(0));
    EXPECT_FLOAT_EQ(0.0f, m_Graphic.GetFrameTime());
    ASSERT_TRUE(Step(40));
    EXPECT_FLOAT_EQ(0.040f, m_Graphic.GetFrameTime());
    ASSERT_TRUE(Step(60));  // stamps 0, 40, 100: all within 100 ms
    // The mean is the span of the kept stamps over the number of gaps: (100 - 0) / 2 = 50 ms. In
    // the next step (140 - 40) / 2 is 50 again; had stamp 0 stayed, it would be 140 / 3, about 47.
    EXPECT_FLOAT_EQ(0.050f, m_Graphic.GetFrameTime());
    ASSERT_TRUE(Step(40));  // 0 is dropped: 40, 100, 140
    EXPECT_FLOAT_EQ(0.050f, m_Graphic.GetFrameTime());
    ASSERT_TRUE(Step(500));  // only the newest two stay
    EXPECT_FLOAT_EQ(0.500f, m_Graphic.GetFrameTime());
    // The adapter's tick gets the same frame time, in seconds.
    EXPECT_FLOAT_EQ(0.5f, TheFakeAdapter().lastTick);
}

TEST_F(FrameTest, TimeScaleFloorAndDilations)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(m_Graphic.AddTimeDilation(10.0f, 0.5f));
    // Five dilations can be active at once; a sixth is refused and its caller is told so.
    EXPECT_FALSE(m_Graphic.AddTimeDilation(10.0f, 0.5f));
    Step(0);
    Step(40);
    // 0.5^5 is 0.03125, below the floor of 0.1. The scaled time follows from the raised value:
    // 0.040 * 0.1 = 0.004.
    EXPECT_FLOAT_EQ(0.1f, m_Graphic.GetTimeScale());  // 0.5^5 raised to the floor
    EXPECT_FLOAT_EQ(0.004f, m_Graphic.GetScaledTime());
}

TEST_F(FrameTest, OnlyTheFirstDilationAges)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    m_Graphic.SetTimeDeltaDilation(2.0f);
    ASSERT_TRUE(m_Graphic.AddTimeDilation(0.1f, 0.5f));
    ASSERT_TRUE(m_Graphic.AddTimeDilation(10.0f, 0.8f));
    Step(0);
    Step(40);
    // A dilation ages in scaled time, 0.04 * 0.8 = 0.032 a frame. After three frames the first has
    // used 0.096 of its 0.1, after four 0.128, and it is dropped. The next frame then runs at 2 *
    // 0.8 = 1.6.
    EXPECT_FLOAT_EQ(0.8f, m_Graphic.GetTimeScale());  // 2 * 0.5 * 0.8; the first aged by 0.032
    EXPECT_EQ(2u, m_Graphic.GetTimeDilationCount());
    Step(40);
    Step(40);
    Step(40);  // 0.032 * 4 >= 0.1
    EXPECT_EQ(1u, m_Graphic.GetTimeDilationCount());
    Step(40);
    EXPECT_FLOAT_EQ(1.6f, m_Graphic.GetTimeScale());
}

TEST_F(FrameTest, PausedSceneStillAdvancesEngineTime)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    Step(0);
    m_Graphic.PauseScene();
    Step(40);
    // The pause holds back the scene's time alone: the engine's time and the adapter's tick still
    // move by the full 40 ms.
    EXPECT_FLOAT_EQ(0.0f, m_Graphic.GetSceneTime());
    EXPECT_FLOAT_EQ(0.04f, m_Graphic.GetEngineTime());
    EXPECT_FLOAT_EQ(0.04f, TheFakeAdapter().lastTick);
    m_Graphic.GoOnScene();
    Step(40);
    // The held time is not made up afterwards: the frame gets its own 0.04 and not 0.08.
    EXPECT_FLOAT_EQ(0.04f, m_Graphic.GetSceneTime());
}

std::vector<float> g_AudioTimes;
// Keeps the elapsed time alone. SetUp does not empty this list, so a test using it clears it
// itself.
void RecordAudioTime(float elapsed, const SVector3&, const SVector3&, const SVector3&) { g_AudioTimes.push_back(elapsed); }

// The sounds' fades go with the scene: held with it, and at its pace.
TEST_F(FrameTest, TheAudioSystemIsGivenTheSceneTime)
{
    // Static, because the parts table holds just a pointer to the hooks and they must outlive the
    // facade.
    static const SAudioEngineHooks hooks{&RecordAudioTime, nullptr, nullptr};
    SGraphicParts parts = m_Parts;
    parts.pAudioHooks = &hooks;
    parts.pfnCreateAudioSystem = &znvtest::RecordingAudio::Create;
    SGraphic graphic{parts};
    ASSERT_TRUE(graphic.Init(Param()));
    IAudioSystem* audio = graphic.GetAudioSystem();
    ASSERT_NE(nullptr, audio);
    graphic.Update();  // the first stamp: no frame time yet
    g_AudioTimes.clear();
    // Step drives m_Graphic, not this local facade, so the clock is moved by hand for each of the
    // three frames: a running one (0.04), a paused one (0) and one at half speed (0.04 * 0.5 =
    // 0.02).
    m_Now += 40;
    SSetTestMilliSecondes(m_Now);
    graphic.Update();
    graphic.PauseScene();
    m_Now += 40;
    SSetTestMilliSecondes(m_Now);
    graphic.Update();
    graphic.GoOnScene();
    graphic.SetTimeDeltaDilation(0.5f);
    m_Now += 40;
    SSetTestMilliSecondes(m_Now);
    graphic.Update();
    ASSERT_EQ(3u, g_AudioTimes.size());
    EXPECT_FLOAT_EQ(0.04f, g_AudioTimes[0]);
    EXPECT_FLOAT_EQ(0.0f, g_AudioTimes[1]);
    EXPECT_FLOAT_EQ(graphic.GetSceneTime(), g_AudioTimes[2]);
    EXPECT_FLOAT_EQ(0.02f, g_AudioTimes[2]);
    audio->Release();
}

TEST_F(FrameTest, CycleTimeWrapsAt1800Seconds)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    m_Graphic.SetTimeDeltaDilation(1000.0f);  // 40 s per frame
    Step(0);
    // 50 frames of 40 s make 2000 s. The cycle reaches 1800 at about the 45th frame, and the five
    // left bring it to some 200; the bounds of 1900 and 250 leave room for float rounding and one
    // frame more or less.
    for (int i = 0; i < 50; ++i) {
        Step(40);
        EXPECT_LT(m_Graphic.GetCycleTime(), 1800.0f);
    }
    EXPECT_GT(m_Graphic.GetEngineTime(), 1900.0f);
    EXPECT_LT(m_Graphic.GetCycleTime(), 250.0f);  // back to 0 once, near 1800 s
}

TEST_F(FrameTest, RenderSwitchSuspendsAndResumesAfterOneAndAHalfSeconds)
{
    FakeAdapter& fake = TheFakeAdapter();
    ASSERT_TRUE(m_Graphic.Init(Param()));
    Step(0);
    m_Graphic.EnableRenderNow(0);
    // EnableRenderNow acts within the call: the adapter is finished and suspended before any
    // further Update.
    EXPECT_EQ(1, fake.suspends.load());
    EXPECT_EQ(1, fake.finishes.load());
    EXPECT_EQ(0, m_Graphic.IsRenderEnabled());
    // Counts are remembered here because Init's frame and Step(0) have already raised them; what
    // matters is that they stop growing.
    int begins = fake.begins, ticks = fake.ticks;
    Step(40);
    EXPECT_EQ(begins, fake.begins.load());
    EXPECT_EQ(ticks, fake.ticks.load());

    m_Graphic.EnableRenderNow(1);
    EXPECT_EQ(1, m_Graphic.IsRenderEnabled());
    // The switch reads as on at once, but the adapter is resumed by a later frame. 37 * 40 = 1480
    // ms is short of 1500, the 38th frame makes 1520, and the frame after that must not resume it
    // a second time.
    for (int i = 0; i < 37; ++i) Step(40);  // 1.48 s
    EXPECT_EQ(0, fake.resumes.load());
    Step(40);
    EXPECT_EQ(1, fake.resumes.load());
    Step(40);
    EXPECT_EQ(1, fake.resumes.load());
}

TEST_F(FrameTest, WindowTermStopsDrawingForGood)
{
    FakeAdapter& fake = TheFakeAdapter();
    ASSERT_TRUE(m_Graphic.Init(Param()));
    m_Graphic.HandleWindowTerm();
    EXPECT_EQ(1, fake.windowTerms.load());
    int begins = fake.begins, ticks = fake.ticks;
    // Two frame gaps pass, so a frame that was merely put off by one would show up here.
    Step(40);
    Step(40);
    EXPECT_EQ(begins, fake.begins.load());
    EXPECT_EQ(ticks, fake.ticks.load());
}

TEST_F(FrameTest, ClientViewportIsClampedToTheScreen)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    // Each side is limited on its own to the screen of Init, 1024 by 768. A size that fits, such
    // as 800 by 600, is taken as it is.
    m_Graphic.UpdateClientViewport(2000, 2000);
    uint32_t w = 0, h = 0;
    m_Graphic.GetViewportSize(&w, &h);
    EXPECT_EQ(1024u, w);
    EXPECT_EQ(768u, h);
    m_Graphic.UpdateClientViewport(800, 600);
    m_Graphic.GetViewportSize(&w, &h);
    EXPECT_EQ(800u, w);
    EXPECT_EQ(600u, h);
}

TEST_F(FrameTest, DisplayResetKeepsSizeWhenTheAdapterRefuses)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    EXPECT_TRUE(m_Graphic.DoResetDisplaySetting(1024, 768, 1));
    TheFakeAdapter().resetResult = 0;
    // The viewport may change only after the adapter has agreed; with a refusal it still reads
    // 1024.
    EXPECT_FALSE(m_Graphic.DoResetDisplaySetting(640, 480, 1));
    uint32_t w = 0, h = 0;
    m_Graphic.GetViewportSize(&w, &h);
    EXPECT_EQ(1024u, w);
    TheFakeAdapter().resetResult = 1;
    // On one thread this request is carried out within the call, so the new size can be read
    // straight away.
    m_Graphic.ResetDisplaySetting(640, 480, 1, 0);
    m_Graphic.GetViewportSize(&w, &h);
    EXPECT_EQ(640u, w);
    EXPECT_EQ(480u, h);
}

TEST_F(FrameTest, RenderQualityLevels)
{
    ASSERT_TRUE(m_Graphic.Init(Param()));
    m_Graphic.SetRenderQuality(3);
    EXPECT_EQ(3, m_Graphic.GetRenderLevel());
    // A level above the maximum of 4 is ignored, not cut down to it: the level stays at 3.
    m_Graphic.SetRenderQuality(9);
    EXPECT_EQ(3, m_Graphic.GetRenderLevel());
    EXPECT_EQ(4, m_Graphic.GetMaxRenderLevel());
}

TEST(GraphicSingleton, CreateAddsAReferenceEachCall)
{
    SStrOutput log;
    const SGraphicParts parts = znvtest::StandInGraphicParts(&CreateFakeAdapter);
    IGraphic* a = SCreateGraphic(&log, parts);
    // The second call passes no log, and the first caller's log stays installed.
    IGraphic* b = SCreateGraphic(nullptr, parts);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(2, a->GetRef());
    EXPECT_EQ(&log, SGetGraphicLog());
    EXPECT_EQ(nullptr, a->GetAudioSystem());
    EXPECT_EQ(nullptr, a->GetUiRenderer());
    // Both references go, so the next test (or repeat) starts without the singleton.
    EXPECT_EQ(1, b->Release());
    EXPECT_EQ(0, a->Release());
    SSetGraphicLog(nullptr);
}

}  // namespace
