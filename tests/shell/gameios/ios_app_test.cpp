// The application object: start sequence, frame pacing, life cycle, input, settings, web page.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/logic_cfg.h"
#include "client/core/logic_random.h"
#include "client/core/logic_world.h"
#include "shell/gameios/client_report.h"
#include "shell/gameios/game_view_controller.h"
#include "shell/gameios/launcher_update.h"
#include "tools/local-http-server/local_http_server.h"
#include "tools/voice-server/voice_server.h"
#include "platform/run_loop.h"
#include "voice/encapsulator.h"
#include "voice/speex_util.h"
#include "tests/shell/gameios/app_test_util.h"
#include "tests/support/client_wiring_kit.h"
#include "ui/gameui/iui_manager.h"
#include "zgui/event_ids.h"
#include "zgui/mouse_cursor.h"

using namespace apptest;

namespace {

class AppStart : public AppFixture {};

TEST_F(AppStart, HeadlessFramesRunTheStartSequenceToInitDone)
{
    ShowGame();
    ASSERT_EQ(m_pApp->m_nEngineUp.load(), 1u) << ClientLog();
    ASSERT_NE(m_pApp->m_nDisplayLink, 0u);
    EXPECT_EQ(m_Graphic.m_Param.nWidth, 1136u);
    EXPECT_EQ(m_Graphic.m_Param.nHeight, 640u);
    EXPECT_EQ(m_Graphic.m_Param.pRenderView, static_cast<void*>(m_RootCtrl.renderView()));
    EXPECT_EQ(m_Graphic.m_Param.pfnScript, &SIOSAppScriptCallback);
    StepFrames(5);
    EXPECT_EQ(m_pApp->m_nGameReady.load(), 1u);
    const std::string log = ClientLog();
    EXPECT_NE(log.find("Zenvor Game Logic done.."), std::string::npos);
    EXPECT_NE(log.find("Executing UIScripts."), std::string::npos);
    EXPECT_NE(log.find("Zenvor Game init done"), std::string::npos);
    ASSERT_NE(m_pClient, nullptr);
    EXPECT_EQ(LuaNumber("g_MainRan"), 1);
    EXPECT_EQ(LuaNumber("g_Back"), 1);
    EXPECT_EQ(LuaNumber("g_Hidden"), 1);
    EXPECT_EQ(m_pClient->m_Phases, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m_pClient->m_Texts[0], "iPhone|TEST-UDID|iPhone OS7.0");
    EXPECT_EQ(m_Graphic.m_Loaded.at(0), "n_znv_logo.STexture");
    // Music and sound at 100 of 100 with nothing stored.
    EXPECT_FLOAT_EQ(m_Graphic.m_Audio.m_fMusic, 1.0f);
    // Running frames tick the client, which polls its connection each tick.
    Connect();
    const int before = m_Connection.m_nReads;
    StepFrames(3);
    EXPECT_EQ(m_Connection.m_nReads, before + 3);
    // The "SApp" module is on the client's script state.
    lua_State* L = Lua();
    ASSERT_EQ(luaL_dostring(L, "return SApp.SGetUDID()"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "TEST-UDID");
    lua_pop(L, 1);
}

// A UI whose start fails (its configuration missing) is started again at each next frame until
// it starts; the client made and started on the way is the one the game goes on with.
TEST_F(AppStart, FailedUiStartRetriesNextFrameAndLogsOnce)
{
    m_nUiInitFailures = 3;
    ShowGame();
    StepFrames(3);
    EXPECT_EQ(m_pApp->m_nGameReady.load(), 0u);
    EXPECT_EQ(m_nUiCreated, 3);
    StepFrames(1);
    EXPECT_EQ(m_pApp->m_nGameReady.load(), 1u) << ClientLog();
    EXPECT_EQ(m_nUiCreated, 4);
    // The passes went on with the one client the first one made.
    EXPECT_EQ(m_nClientsCreated, 1);
    ASSERT_NE(m_pClient, nullptr);
    EXPECT_EQ(m_pClient->m_Phases, (std::vector<int32_t>{0, 1}));
    const std::string log = ClientLog();
    EXPECT_EQ(CountOf(log, "Initialize ui manager failed."), 1);
    EXPECT_EQ(CountOf(log, "ZenvorGame UI Init failed"), 1);
    EXPECT_EQ(CountOf(log, "Zenvor Game init done"), 1);
}

// A client start phase that failed part-way (here a configuration table missing from the
// installation) leaves the client's process-wide objects behind, and run again it fails on them:
// the start says so once and is not run again, nor is the UI made anew at each frame.
TEST_F(AppStart, AClientStartPhaseThatFailedIsNotRunAgain)
{
    ASSERT_EQ(std::remove((m_Root / "settings/stringres.txt").c_str()), 0);
    ShowGame();
    StepFrames(5);
    EXPECT_EQ(m_pApp->m_nGameReady.load(), 0u);
    ASSERT_NE(m_pClient, nullptr);
    EXPECT_EQ(m_pClient->m_Phases, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_nClientsCreated, 1);
    EXPECT_EQ(m_nUiCreated, 1);
    const std::string log = ClientLog();
    EXPECT_EQ(CountOf(log, "GlobalCfg Init Failed"), 1) << log;
    EXPECT_EQ(CountOf(log, "ZenvorGame UI Init failed"), 1);
    EXPECT_EQ(CountOf(log, "Zenvor Game start failed: the game must be restarted"), 1);
    // What the failed start left process-wide goes, so a later test in this process starts afresh.
    SIOSApp::DestroyForTests();
    m_pApp = nullptr;
    delete SGetClientCore();
    SSetClientCore(nullptr);
    if (ILogicCfgMgr* mgr = SGetLogicCfgMgr()) {
        SSetLogicCfgMgr(nullptr);
        mgr->Release();
    }
}

// A manager whose Init failed waits for the next frame's retry: touches and typing do not reach it,
// the started one gets them.
TEST_F(AppStart, AManagerWhoseInitFailedGetsNoInput)
{
    m_nUiInitFailures = 1;
    ShowGame();
    for (int i = 0; i < 10 && m_nUiCreated == 0; ++i) StepFrames(1);
    ASSERT_EQ(m_nUiCreated, 1);
    ASSERT_NE(m_pApp->m_pUiMgr, nullptr);
    ASSERT_EQ(m_pApp->m_nGameReady.load(), 0u);
    plat::GameView* view = m_RootCtrl.renderView();
    SGameView* game = m_RootCtrl.gameCtrl()->gameView();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->UiManager(), nullptr);
    // Input reaching a manager without its toolkit stops the program.
    view->InjectTouch(plat::TouchPhase::Began, 7, 10.0f, 10.0f);
    view->InjectTouch(plat::TouchPhase::Ended, 7, 10.0f, 10.0f);
    m_pApp->InjectKeyChars(u"a");

    for (int i = 0; i < 10 && !m_pApp->m_nGameReady.load(); ++i) StepFrames(1);
    ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
    EXPECT_EQ(game->UiManager(), m_pApp->m_pUiMgr);
    EXPECT_EQ(TakeCtrlLog(), "");
    view->InjectTouch(plat::TouchPhase::Began, 7, 10.0f, 10.0f);
    EXPECT_EQ(TakeCtrlLog(), "down 20 20 7");
    ZGUI::SEditBox* box = FocusedEditBox();
    ASSERT_NE(box, nullptr);
    m_pApp->InjectKeyChars(u"a");
    EXPECT_EQ(box->GetUtf8Text(), "a");
}

// Retries of the start sequence each take a UI renderer; the teardown gives back every reference
// the application took of the facade and its objects.
TEST_F(AppStart, TeardownGivesBackEveryFacadeReferenceAfterRetries)
{
    m_nUiInitFailures = 2;
    ShowGame();
    StepFrames(4);
    ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
    EXPECT_EQ(m_Graphic.m_nRefs, 1);
    EXPECT_EQ(m_Graphic.m_Audio.m_nRefs, 2);
    EXPECT_EQ(m_Graphic.m_UiRenderer.m_nRefs, 2);
    SIOSApp::DestroyForTests();
    m_pApp = nullptr;
    EXPECT_EQ(m_Graphic.m_nRefs, 0);
    EXPECT_EQ(m_Graphic.m_Audio.m_nRefs, 1);
    EXPECT_EQ(m_Graphic.m_UiRenderer.m_nRefs, 1);
}

TEST_F(AppStart, EngineFailureOnTheRenderThreadEndsTheWait)
{
    // The test's wiring names no parts: the facade refuses the table.
    m_pApp->m_CreateGraphic = &SCreateGraphic;
    m_pApp->m_nMultiThread = 1;
    EXPECT_FALSE(m_pApp->StartEngine());
    EXPECT_EQ(m_pApp->m_nEngineUp.load(), 0u);
    EXPECT_NE(ClientLog().find("EngineInit failed"), std::string::npos);
}

TEST_F(AppStart, RenderThreadBringsTheEngineUpAndStopsOnQuit)
{
    m_pApp->m_nMultiThread = 1;
    m_pApp->m_CreateGraphic = [](SOutput*, const SGraphicParts&) -> IGraphic* {
        static ShellFacade s_Graphic;
        return &s_Graphic;
    };
    EXPECT_TRUE(m_pApp->StartEngine());
    EXPECT_EQ(m_pApp->m_nEngineUp.load(), 1u);
    m_pApp->EnterBackground();
    // DestroyForTests sets quit and joins the render thread.
}

// A bring-up slower than any fixed wait (the clock moves 30 s on while it runs): the start waits
// until it is done, and a background entered meanwhile switches the rendering off once the facade
// can take the command, never before.
TEST_F(AppStart, SlowBringUpIsWaitedForAndTheBackgroundMeanwhileReachesTheFacade)
{
    struct SlowFacade : ShellFacade {
        bool Init(const SGraphicInitParam& param) override
        {
            m_Entered.store(true);
            while (!m_Release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return ShellFacade::Init(param);
        }
        std::atomic<bool> m_Entered{false}, m_Release{false};
    };
    // The app may still hold it after the test's end; a fresh one for each run of the test.
    static std::unique_ptr<SlowFacade> s_pGraphic;
    s_pGraphic = std::make_unique<SlowFacade>();
    SlowFacade& graphic = *s_pGraphic;
    m_pApp->m_nMultiThread = 1;
    m_pApp->m_CreateGraphic = [](SOutput*, const SGraphicParts&) -> IGraphic* { return s_pGraphic.get(); };
    // Run by the start's wait on the main loop: once the bring-up runs, time passes, the app goes
    // to the background, more time passes, and the bring-up ends.
    std::function<void()> step, release;
    step = [&]() {
        if (!graphic.m_Entered.load()) {
            plat::RunLoop::Main().Perform(step);
            return;
        }
        SetNow(m_nNow + 15000);
        m_pApp->EnterBackground();
        EXPECT_TRUE(graphic.m_Render.empty());
        SetNow(m_nNow + 15000);
        plat::RunLoop::Main().Perform(release);
    };
    // The bring-up ends once the wait noted that it still waits.
    release = [&]() {
        if (ClientLog().find("Still waiting for the render thread's engine bring-up") == std::string::npos)
            plat::RunLoop::Main().Perform(release);
        else
            graphic.m_Release.store(true);
    };
    plat::RunLoop::Main().Perform(step);
    EXPECT_TRUE(m_pApp->StartEngine());
    EXPECT_EQ(m_pApp->m_nEngineUp.load(), 1u);
    EXPECT_EQ(graphic.m_Render, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_pApp->m_nPaused.load(), 1u);
    m_pApp->EnterForeground();
    EXPECT_EQ(graphic.m_Render, (std::vector<int32_t>{0, 1}));
}

TEST_F(AppStart, BackgroundAtLoadDefersTheEngineToTheForeground)
{
    m_Delegate.m_Background = true;
    ShowGame();
    EXPECT_EQ(m_pApp->m_nEngineUp.load(), 0u);
    ASSERT_NE(m_pApp->m_nDisplayLink, 0u);
    StepFrames(2);
    EXPECT_EQ(m_pApp->m_nEngineUp.load(), 0u);
    m_Delegate.m_Background = false;
    StepFrames(3);
    EXPECT_EQ(m_pApp->m_nEngineUp.load(), 1u);
    EXPECT_EQ(m_pApp->m_nGameReady.load(), 1u);
}

TEST_F(AppStart, ASecondViewLoadAddsNoSecondDisplayLink)
{
    ShowGame();
    const uint32_t link = m_pApp->m_nDisplayLink;
    m_RootCtrl.hideGame();
    m_RootCtrl.prepareGame();
    m_RootCtrl.showGame();
    EXPECT_EQ(m_pApp->m_nDisplayLink, link);
}

// ---- Frame pacing and life cycle

class AppFrames : public AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AppFixture::SetUp());
        ShowGame();
        StepFrames(2);
        ASSERT_EQ(m_pApp->m_nGameReady.load(), 1u);
    }
};

TEST_F(AppFrames, UiUpdatesAtLeast33MsApartAlsoAcrossTheClockWrap)
{
    const uint32_t starts[] = {500000u, 0xFFFFFFF0u};
    for (uint32_t start : starts) {
        SCOPED_TRACE(start);
        SetNow(start);
        m_pApp->m_nLastUiTick = start;
        Connect();
        // The UI's time goes on by each pulse the UI is given.
        const ZGUI::System& ui = ZGUI::System::getSingleton();
        const float uiTime = ui.getCurTimeElapsed();
        const int clientTicks = m_Connection.m_nReads;
        SetNow(start + 20);
        m_pApp->Frame();
        EXPECT_EQ(ui.getCurTimeElapsed(), uiTime);
        EXPECT_EQ(m_Connection.m_nReads, clientTicks + 1);
        SetNow(start + 33);
        m_pApp->Frame();
        EXPECT_FLOAT_EQ(ui.getCurTimeElapsed() - uiTime, 0.033f);
        EXPECT_EQ(m_pApp->m_nLastUiTick, start + 33);
    }
}

// The network state the delegate reports reaches the connection, whose keep-alives carry it,
// once at least 60000 ms passed since the last refresh.
TEST_F(AppFrames, NetworkStateReachesTheConnectionOnceAMinute)
{
    SSetCurNetState(0);
    m_Delegate.m_NetState = 2;
    const uint32_t start = 700000u;
    SetNow(start);
    m_pApp->m_nLastNetRefresh = start;
    // Milliseconds after the last refresh, expected connection state.
    const struct {
        uint32_t after;
        uint32_t state;
    } kSteps[] = {{1, 0}, {59999, 0}, {60000, 2}};
    for (const auto& c : kSteps) {
        SetNow(start + c.after);
        m_pApp->Frame();
        EXPECT_EQ(c.state, SGetCurNetState()) << c.after;
    }
    EXPECT_EQ(start + 60000, m_pApp->m_nLastNetRefresh);
    SSetCurNetState(0);
}

// The start sequence gives the report upload the delegate's facts: a script's report call
// (SClientReport) in a world over the program's table with the upload as its report hook, as the
// program's wiring adds it, PUTs the archive to the dump address.
TEST_F(AppFrames, ClientReportUploadsWithTheDelegatesFacts)
{
    znvtools::LocalHttpServer server{m_Root / "www"};
    ASSERT_TRUE(server.Start(0));
    znvtest::WriteFile(m_Root / "gamesettings.ini", "[Game]\r\nDumpURL=" + server.Url("/reports") + "\r\n");
    znvtest::WriteFile(m_Root / "gameclient.log", "log\n");
    SLogicWorldLinks links = znvtest::LogicWorldLinks();
    links.pfnClientReport = &SClientReportUpload;
    {
        SClientLogicWorld world(links, SClientLogicWorld::SNoModules{});
        SClientReport();
    }
    const auto reqs = server.Requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("PUT", reqs[0].method);
    EXPECT_EQ(0u, reqs[0].path.find("/reports/"));
    SSetClientReportFacts(nullptr, nullptr);
}

// The hidden servers show while the app is ahead of the published version.
TEST_F(AppFrames, ShowHiddenServerAnswersTheUpdateCheck)
{
    EXPECT_EQ(static_cast<uint32_t>(SLauncherAheadOfRelease()), m_pApp->ShowHiddenServer());
    EXPECT_EQ(0u, m_pApp->ShowHiddenServer());  // no update check ran in this process
}

TEST_F(AppFrames, BackgroundTwiceSwitchesRenderingOffOnce)
{
    SGameViewController* game = m_RootCtrl.gameCtrl();
    m_RootCtrl.notifyApplicationDidEnterBackground();
    m_RootCtrl.notifyApplicationDidEnterBackground();
    EXPECT_EQ(m_pApp->m_nPaused.load(), 1u);
    EXPECT_EQ(CountOf(ClientLog(), "EnableRender False"), 1);
    EXPECT_EQ(m_pApp->m_pGraphic->IsRenderEnabled(), 0);
    // Paused frames do not tick the client.
    Connect();
    const int ticks = m_Connection.m_nReads;
    m_pApp->Frame();
    EXPECT_EQ(m_Connection.m_nReads, ticks);
    game->notifyApplicationWillEnterForeground();
    game->notifyApplicationWillEnterForeground();
    EXPECT_EQ(m_pApp->m_nPaused.load(), 0u);
    EXPECT_EQ(CountOf(ClientLog(), "EnableRender True"), 1);
}

TEST_F(AppFrames, QueuedLinesRunInOrderFromManyWriters)
{
    lua_State* L = Lua();
    ASSERT_EQ(luaL_dostring(L, "g_N = 0"), 0);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this] {
            for (int i = 0; i < 40; ++i) EXPECT_TRUE(m_pApp->QueueScriptLine("g_N = g_N + 1"));
        });
    for (std::thread& w : writers) w.join();
    SetNow(m_nNow + 100);
    m_pApp->Frame();
    EXPECT_EQ(LuaNumber("g_N"), 160);
    // A record above the queue's largest one is refused.
    EXPECT_FALSE(m_pApp->QueueScriptLine(std::string(600, ' ')));
}

TEST_F(AppFrames, VoiceResultsAreQueuedWithPlainIdsOnly)
{
    EXPECT_EQ(SMakeRecFinishLine("12:3:abc"), "OnRecordEvent.RecFinish('abc',12,3)");
    EXPECT_EQ(SMakePlayFinishLine("g_u.1-2"), "OnRecordEvent.PlayFinish('g_u.1-2')");
    // Ids that could leave the quotes, a malformed result or an over-long line make no line.
    EXPECT_EQ(SMakeRecFinishLine("abc"), "");
    EXPECT_EQ(SMakeRecFinishLine("1:0:a')x"), "");
    EXPECT_EQ(SMakePlayFinishLine("v')x"), "");
    EXPECT_EQ(SMakePlayFinishLine("a\\"), "");
    EXPECT_EQ(SMakePlayFinishLine(""), "");
    EXPECT_EQ(SMakePlayFinishLine(std::string(300, 'a')), "");
    lua_State* L = Lua();
    ASSERT_EQ(luaL_dostring(L, "OnRecordEvent = { RecFinish = function(n, a, b) g_Rec = n .. a .. b end }"), 0);
    m_RootCtrl.gameCtrl()->onRecordFinish("12:3:abc");
    m_RootCtrl.gameCtrl()->onRecordFinish("1:0:a'..os.exit()..'");
    SetNow(m_nNow + 100);
    m_pApp->Frame();
    lua_getglobal(L, "g_Rec");
    EXPECT_STREQ(lua_tostring(L, -1), "abc123");
    lua_pop(L, 1);
}

// The scripts' voice operations: a type 2 clip not on the device is downloaded into tmp/voice
// and played; the end reaches the script strings once, from the main loop; results of uploads
// come from their own thread into the same queue.
TEST_F(AppFrames, VoiceOperationsDownloadPlayAndReportToTheScripts)
{
    znvtools::LocalVoiceServer server;
    ASSERT_TRUE(server.Start());
    std::string clip;
    {
        znvtest::TempDir other;
        Encapsulator enc(other / "c");
        enc.PrepareForEncapsulating();
        std::vector<int16_t> pcm(1600, 1000);
        enc.InputPCMData(pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
        enc.StopEncapsulating(false);
        ASSERT_TRUE(enc.WaitFinished(60000));
        clip = znvtest::ReadFile(other / "c");
    }
    server.Put("v_1", clip);
    FileHelper::sharedInstance().SetFolders(m_Root / "Documents", m_Root / "tmp");
    lua_State* L = Lua();
    ASSERT_EQ(luaL_dostring(L, "g_Lines = '' OnRecordEvent = {"
                               " PlayFinish = function(id) g_Lines = g_Lines .. 'P' .. id .. ';' end,"
                               " RecFinish = function(id, a, b) g_Lines = g_Lines .. 'R' .. id .. a .. b .. ';' end }"),
              0);
    m_pApp->InitVoice("g", "u", server.BaseUrl());
    EXPECT_EQ(SpeexUtil::defaultSpeexSDK().delegate(), m_RootCtrl.gameCtrl());
    m_pApp->StartPlay(2, "v_1");
    m_pApp->StartPlay(2, "../v_1");
    m_pApp->UploadRecord(1, "v_2");
    auto lines = [&] {
        lua_getglobal(L, "g_Lines");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    };
    // A guard only: a busy machine's voice threads can lag for many seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (lines() != "Rv_200;Pv_1;" && std::chrono::steady_clock::now() < end) {
        plat::RunLoop::Main().RunOnce();
        SetNow(m_nNow + 40);
        m_pApp->Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(lines(), "Rv_200;Pv_1;");
    EXPECT_EQ(znvtest::ReadFile(m_Root / "tmp/voice/v_1"), clip);
    EXPECT_EQ(server.Requests().size(), 1u) << "the refused id made no request";
    m_pApp->ClearRecord(2, "all");
    EXPECT_FALSE(znvtest::FileExists(m_Root / "tmp/voice"));
    EXPECT_TRUE(SpeexUtil::defaultSpeexSDK().WaitIdle(60000));
}

// A clip still playing when the program ends: the app stops it before it gives back the audio
// system, so the clip's output (an OpenAL source polled from its own thread) is stopped and gone
// while the audio system's context still stands, and no thread of it calls the audio library once
// the process ends (openal-soft aborted the exit on its first call after its own teardown).
TEST_F(AppFrames, AClipPlayingAtTheEndIsStoppedBeforeTheAudioGoes)
{
    // The audio device at the edge: a queue that never plays out, so the clip stays in progress.
    struct HeldOutput : plat::AudioOutputQueue {
        std::atomic<int>& stops;
        std::atomic<int>& refsAtEnd;
        const znvtest::RecordingAudio& audio;
        HeldOutput(std::atomic<int>& s, std::atomic<int>& end, const znvtest::RecordingAudio& a)
            : stops(s), refsAtEnd(end), audio(a)
        {
        }
        ~HeldOutput() override { refsAtEnd = audio.GetRef(); }
        bool Start() override { return true; }
        bool Enqueue(int, const uint8_t*, uint32_t) override { return true; }
        void Stop() override { ++stops; }
    };
    FileHelper::sharedInstance().SetFolders(m_Root / "Documents", m_Root / "tmp");
    const std::string clip = FileHelper::sharedInstance().pathForType("2", "v_1");
    std::filesystem::create_directories(std::filesystem::path(clip).parent_path());
    {
        Encapsulator enc(clip);
        ASSERT_TRUE(enc.PrepareForEncapsulating());
        std::vector<int16_t> pcm(8000, 1000);
        enc.InputPCMData(pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
        enc.StopEncapsulating(false);
        ASSERT_TRUE(enc.WaitFinished(60000));
    }
    m_pApp->InitVoice("g", "u", "http://127.0.0.1:9");
    // After the app's own sink is installed: clips play into this one.
    std::atomic<int> made{0}, stops{0}, refsAtEnd{-1};
    // Whatever the checks below do, no queue of this test outlives its counters.
    struct ClipStop {
        ~ClipStop()
        {
            SpeexUtil::defaultSpeexSDK().stopPlay();
            plat::SetAudioOutputFactory(nullptr);
        }
    } clipStop;
    plat::SetAudioOutputFactory([&](plat::AudioOutputQueue::Callback) -> std::unique_ptr<plat::AudioOutputQueue> {
        ++made;
        return std::unique_ptr<plat::AudioOutputQueue>(new HeldOutput(stops, refsAtEnd, m_Graphic.m_Audio));
    });
    const int heldBefore = m_Graphic.m_Audio.GetRef();
    m_pApp->StartPlay(2, "v_1");
    ASSERT_TRUE(SpeexUtil::defaultSpeexSDK().isPlaying());
    ASSERT_TRUE(plat::RunLoop::Main().RunUntil([&] { return made == 1; }, 10000));

    SIOSApp::Shutdown();
    m_pApp = nullptr;
    EXPECT_FALSE(SpeexUtil::defaultSpeexSDK().isPlaying());
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(refsAtEnd.load(), heldBefore) << "the clip's output went after the app let go of the audio system";
}

// ---- Input

TEST_F(AppFrames, TouchReachesTheUiInPixels)
{
    plat::GameView* view = m_RootCtrl.renderView();
    ASSERT_NE(view, nullptr);
    TakeCtrlLog();
    view->InjectTouch(plat::TouchPhase::Began, 7, 100.5f, 50.25f);
    view->InjectTouch(plat::TouchPhase::Moved, 7, 101.0f, 50.25f);
    view->InjectTouch(plat::TouchPhase::Cancelled, 7, 101.0f, 50.25f);
    // No window there: each reaches the game, the move as the step from the last place.
    EXPECT_EQ(TakeCtrlLog(), "down 201 100 7; move 1 0 7; click 202 100 7 0");
}

// The view feeds the manager the application handed it; once that manager is gone the view holds
// none and a touch reaches nothing.
TEST_F(AppFrames, TheViewHoldsTheUiManagerTheAppHandedIt)
{
    plat::GameView* view = m_RootCtrl.renderView();
    SGameView* game = m_RootCtrl.gameCtrl()->gameView();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->UiManager(), m_pApp->m_pUiMgr);
    m_pApp->ReplaceUiManager(nullptr);
    EXPECT_EQ(game->UiManager(), nullptr);
    view->InjectTouch(plat::TouchPhase::Began, 7, 10.0f, 10.0f);
    view->InjectTouch(plat::TouchPhase::Ended, 7, 10.0f, 10.0f);
    EXPECT_EQ(m_pApp->m_pUiMgr, nullptr);
}

TEST_F(AppFrames, TypingInjectsCharactersAndReturn)
{
    plat::GameView* view = m_RootCtrl.renderView();
    ZGUI::SEditBox* box = FocusedEditBox();
    ASSERT_NE(box, nullptr);
    int accepted = 0;
    box->subscribeEvent(ZGUI::EventTextAccepted, ZGUI::SubscriberSlot::fromFunctor([&accepted](const ZGUI::EventArgs&) {
                            ++accepted;
                            return false;
                        }));
    m_pApp->OpenInputBox(1, "", 0);
    ASSERT_TRUE(view->IsFirstResponder());
    box->Write("x");
    EXPECT_TRUE(view->InjectDeleteBackward());  // empty text store: nothing is sent
    EXPECT_EQ(box->GetUtf8Text(), "x");
    box->ClearText();
    EXPECT_TRUE(view->InjectText("ab"));
    EXPECT_EQ(box->GetUtf8Text(), "ab");
    EXPECT_TRUE(view->InjectReturnKey());
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(view->InjectDeleteBackward());
    EXPECT_EQ(box->GetUtf8Text(), "a");
    EXPECT_EQ(m_RootCtrl.gameCtrl()->gameView()->textStore(), u"ab");
    // Composed text reaches the UI when it is committed.
    EXPECT_TRUE(view->InjectMarkedText("c"));
    EXPECT_EQ(box->GetUtf8Text(), "a");
    EXPECT_TRUE(view->InjectUnmarkText());
    EXPECT_EQ(box->GetUtf8Text(), "ac");
    EXPECT_EQ(accepted, 1);
}

// A desktop's wheel moves the UI's pointer to where it turns, then turns; a resized desktop window
// gives the facade (and through it the UI) the new screen size once.
TEST_F(AppFrames, TheDesktopsWheelAndResizeReachTheUiAndTheFacade)
{
    plat::GameView* view = m_RootCtrl.renderView();
    TakeCtrlLog();
    view->InjectWheel(100.5f, 50.25f, -2);
    view->InjectWheel(10.0f, 10.0f, 0);
    const ZGUI::Vector2 pointer = ZGUI::MouseCursor::getSingleton().getPosition();
    EXPECT_EQ(pointer.d_x, 201.0f);
    EXPECT_EQ(pointer.d_y, 100.0f);
    // No window there takes the wheel: the game's camera comes nearer.
    EXPECT_EQ(TakeCtrlLog(), "forward -240");

    view->SetContentScaleFactor(2.0f);
    view->Resize(400.0f, 225.0f);
    view->Resize(400.0f, 225.0f);
    ASSERT_EQ(m_Graphic.m_Displays.size(), 1u);
    EXPECT_EQ(m_Graphic.m_Displays[0], (std::vector<uint32_t>{800, 450, 1}));
    int w = 0, h = 0;
    m_pApp->GetDisplaySize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 450);
}

TEST_F(AppFrames, KeyboardTypesFollowTheMask)
{
    plat::GameView* view = m_RootCtrl.renderView();
    const struct {
        int32_t mask;
        plat::KeyboardType type;
    } cases[] = {{3, plat::KeyboardType::AsciiCapable}, {2, plat::KeyboardType::NumberPad}, {0, plat::KeyboardType::Default}};
    for (const auto& c : cases) {
        m_pApp->OpenInputBox(1, "x", c.mask);
        EXPECT_EQ(view->GetKeyboardType(), c.type) << c.mask;
        m_pApp->OpenInputBox(0, "", 0);
    }
}

TEST_F(AppFrames, KeyboardOffsetKeepsTheEditFieldVisible)
{
    plat::GameView* view = m_RootCtrl.renderView();
    // The UI script answers where the edit field's top stands.
    auto upPos = [this](int pos) { ASSERT_EQ(luaL_dostring(Lua(), ("g_UpPos = " + std::to_string(pos)).c_str()), 0); };
    upPos(200);
    m_pApp->OpenInputBox(1, "", 0);  // keyboard of 162 points at scale 2
    EXPECT_EQ(m_RootCtrl.gameCtrl()->viewOffset(), 62);
    EXPECT_EQ(view->KeyboardOffset(), 62);
    upPos(400);
    m_pApp->CaratYPositionChanged();
    EXPECT_EQ(view->KeyboardOffset(), 0);
    upPos(200);
    m_pApp->CaratYPositionChanged();
    EXPECT_EQ(view->KeyboardOffset(), 62);
    m_pApp->OpenInputBox(0, "", 0);
    EXPECT_EQ(view->KeyboardOffset(), 0);
}

// ---- Settings

class AppSettings : public AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AppFixture::SetUp());
        m_pApp->m_pGraphic = SSmtPtr<IGraphic>(&m_Graphic);
        m_pApp->m_pAudio = SSmtPtr<IAudioSystem>(&m_Graphic.m_Audio);
        SGetCommonConfigs()->Load("common_configs", "", 0);
    }
};

TEST_F(AppSettings, VolumesScaleByTheMainVolumeAndMute)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    m_pApp->SetMainVolume(80);
    m_pApp->SetMusicVolumeFactor(50);
    EXPECT_FLOAT_EQ(m_Graphic.m_Audio.m_fMusic, 0.4f);
    EXPECT_EQ(cfg->GetInt("GameConfigs", "MusicVolume", -1), 50);
    EXPECT_EQ(m_pApp->GetMusicVolumeFactor(), 50);
    m_pApp->SetSoundVolumeFactor(25);
    EXPECT_FLOAT_EQ(m_Graphic.m_Audio.m_fSound, 0.2f);
    m_pApp->SetMute(1);
    EXPECT_FLOAT_EQ(m_Graphic.m_Audio.m_fMusic, 0.0f);
    EXPECT_FLOAT_EQ(m_Graphic.m_Audio.m_fSound, 0.0f);
    EXPECT_EQ(cfg->GetInt("GameConfigs", "Mute", -1), 1);
    m_pApp->SetMute(0);
    EXPECT_FLOAT_EQ(m_Graphic.m_Audio.m_fMusic, 0.4f);
    EXPECT_FLOAT_EQ(m_Graphic.m_Audio.m_fSound, 0.2f);
    m_pApp->SaveConfigs();
    EXPECT_NE(znvtest::ReadFile(m_Root / "users/common_configs.cfg").find("<Key Name=\"MusicVolume\" Value=\"50\" />"), std::string::npos);
}

// A settings file that cannot be replaced keeps nothing of the changes: the log says so, once a save.
TEST_F(AppSettings, ASaveThatCannotWriteTheFileIsLogged)
{
    std::filesystem::create_directories(m_Root / "users/common_configs.cfg");
    m_pApp->SetMusicVolumeFactor(50);
    m_pApp->SaveConfigs();
    EXPECT_EQ(CountOf(ClientLog(), "Common configs could not be saved"), 1) << ClientLog();
    std::filesystem::remove(m_Root / "users/common_configs.cfg");
    m_pApp->SaveConfigs();
    EXPECT_EQ(CountOf(ClientLog(), "Common configs could not be saved"), 1) << ClientLog();
    EXPECT_NE(znvtest::ReadFile(m_Root / "users/common_configs.cfg").find("<Key Name=\"MusicVolume\" Value=\"50\" />"), std::string::npos);
}

TEST_F(AppSettings, DisplayQualityOutsideZeroToThreeIsIgnored)
{
    IGameConfigs* cfg = SGetCommonConfigs();
    m_pApp->SetDisplayQuality(4);
    m_pApp->SetDisplayQuality(-1);
    EXPECT_TRUE(m_Graphic.m_Quality.empty());
    EXPECT_EQ(cfg->GetInt("GameConfigs", "DisplayQuality", -7), -7);
    m_pApp->SetDisplayQuality(3);
    EXPECT_EQ(m_Graphic.m_Quality, (std::vector<int32_t>{3}));
    EXPECT_EQ(m_pApp->GetDisplayQuality(), 3);
}

TEST_F(AppSettings, DefaultsAndLoginInfoOnAFreshInstallation)
{
    m_pApp->m_pGraphic.Reset();
    int q, w, h, music, sound, main, sens;
    m_pApp->GetDefaultDisplaySettings(q, w, h, music, sound, main, sens);
    EXPECT_EQ(q, 2);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(m_pApp->Account(), "");
    EXPECT_TRUE(m_pApp->WhetherFirstPlays());
    m_pApp->SetStringConfig("LoginInfo", "WhetherFirstPlays", "0");
    EXPECT_FALSE(m_pApp->WhetherFirstPlays());
}

// ---- Web page

TEST(LuaQuote, RoundTripsThroughLuaAndStaysWithinItsLimit)
{
    lua_State* L = luaL_newstate();
    const std::string texts[] = {"plain", "it')s; os.exit()", "a\"b\\c", std::string("n\0l\r\n", 5), "\xE4\xB8\xAD"};
    for (const std::string& text : texts) {
        const std::string code = "return " + SLuaQuote(text);
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "q"), 0) << code;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        size_t len = 0;
        const char* back = lua_tolstring(L, -1, &len);
        EXPECT_EQ(std::string(back, len), text);
        lua_pop(L, 1);
    }
    // Cut at a character boundary: never half of a multi-byte character.
    EXPECT_EQ(SLuaQuote("\xE4\xB8\xAD\xE4\xB8\xAD", 6), "\"\xE4\xB8\xAD\"");
    lua_close(L);
}

class AppWeb : public AppFrames {};

TEST_F(AppWeb, PageAnswerIsPassedAsTextNeverAsCode)
{
    const std::string reply = "x') SExit() --";
    m_pApp->m_Fetch = [&](const std::string&, uint32_t timeoutMs, std::string* body) {
        EXPECT_EQ(timeoutMs, 5000u);
        *body = reply;
        return true;
    };
    // The blocking fetch keeps the game's link alive: after each page the link's silence counts
    // from the page, so 50 s later it still stands, 100 s after the link began.
    Connect();
    auto pageAndLaterFrame = [this](const char* url) {
        SetNow(m_nNow + 50000);
        m_pApp->OpenIE(url, 0);
        SetNow(m_nNow + 50000);
        m_pApp->Frame();
    };
    pageAndLaterFrame("http://127.0.0.1/answer");
    EXPECT_TRUE(Connected());
    EXPECT_EQ(LuaNumber("g_Exited"), -1);
    lua_State* L = Lua();
    lua_getglobal(L, "g_IERet");
    EXPECT_STREQ(lua_tostring(L, -1), reply.c_str());
    lua_pop(L, 1);
    // A long answer is cut to the line, and a failed fetch runs no line but keeps the link alive.
    m_pApp->m_Fetch = [](const std::string&, uint32_t, std::string* body) {
        *body = std::string(1000, 'y');
        return true;
    };
    pageAndLaterFrame("http://127.0.0.1/long");
    EXPECT_TRUE(Connected());
    lua_getglobal(L, "g_IERet");
    EXPECT_LT(std::string(lua_tostring(L, -1)).size(), 256u);
    lua_pop(L, 1);
    m_pApp->m_Fetch = [](const std::string&, uint32_t, std::string*) { return false; };
    ASSERT_EQ(luaL_dostring(L, "g_IERet = nil"), 0);
    pageAndLaterFrame("http://127.0.0.1/fail");
    EXPECT_TRUE(Connected());
    lua_getglobal(L, "g_IERet");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // Without a page in between, the link's silence ends it.
    SetNow(m_nNow + 60001);
    m_pApp->Frame();
    EXPECT_FALSE(Connected());
}

TEST_F(AppWeb, QelCloseLinkReturnsToTheGame)
{
    plat::GameView* game = m_RootCtrl.renderView();
    m_pApp->OpenIE("http://127.0.0.1/page", 1);
    SGameWebviewController* web = m_RootCtrl.webCtrl();
    ASSERT_NE(web, nullptr);
    ASSERT_FALSE(m_RootCtrl.subviews().empty());
    EXPECT_EQ(m_RootCtrl.subviews()[0], web->view());
    EXPECT_EQ(m_pApp->m_pGraphic->IsRenderEnabled(), 0);
    // Showing again reuses the controller.
    m_pApp->OpenIE("http://127.0.0.1/page2", 1);
    EXPECT_EQ(m_RootCtrl.webCtrl(), web);
    EXPECT_EQ(web->webView()->RequestedUrls().size(), 2u);
    // Qel:Close is no link of the game; qel:Nothing names no operation.
    web->webView()->FollowLink("Qel:Close");
    web->webView()->FollowLink("qel:Nothing");
    EXPECT_EQ(m_RootCtrl.webCtrl(), web);
    web->webView()->FollowLink("qel:Close");
    EXPECT_EQ(m_RootCtrl.webCtrl(), nullptr);
    ASSERT_FALSE(m_RootCtrl.subviews().empty());
    EXPECT_EQ(m_RootCtrl.subviews()[0], game);
    EXPECT_EQ(m_pApp->m_pGraphic->IsRenderEnabled(), 1);
    StepFrames(2);  // the closed page goes away at the next pass
    // The hide operation of the scripts leaves the page too.
    m_pApp->OpenIE("http://127.0.0.1/page3", 1);
    ASSERT_NE(m_RootCtrl.webCtrl(), nullptr);
    EXPECT_EQ(m_RootCtrl.webCtrl()->webView()->RequestedUrls().size(), 1u);  // a new controller
    m_pApp->HideIEWindow();
    EXPECT_EQ(m_RootCtrl.webCtrl(), nullptr);
}

TEST(RootController, LandscapeOnlyAndLauncherNames)
{
    SRootViewController root;
    EXPECT_EQ(root.supportedInterfaceOrientations(), 24u);
    EXPECT_TRUE(root.shouldAutorotateToInterfaceOrientation(3));
    EXPECT_TRUE(root.shouldAutorotateToInterfaceOrientation(4));
    EXPECT_FALSE(root.shouldAutorotateToInterfaceOrientation(1));
    EXPECT_STREQ(SLauncherNibName(plat::DeviceIdiom::Phone, 480), "znv_ui_launcher_iphone");
    EXPECT_STREQ(SLauncherNibName(plat::DeviceIdiom::Phone, 568), "znv_ui_launcher_iphone_s");
    EXPECT_STREQ(SLauncherNibName(plat::DeviceIdiom::Pad, 1024), "znv_ui_launcher_ipad");
}

}  // namespace
