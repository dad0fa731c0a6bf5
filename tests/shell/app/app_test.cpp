// The unattended run's settings and script lines, and the facade handing out the headless device,
// UI renderer and audio system through its creators.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "shell/app/auto_run.h"
#include "base/log_sink.h"
#include "shell/app/client_wiring.h"
#include "audio/audio_system.h"
#include "engine/gles2/opengles2_adapter.h"
#include "engine/gles2/ui_renderer.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/iaudio_system.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(AutoRun, ServerTextSplitsIntoHostAndPort)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int32_t port;
    } cases[] = {
        {"127.0.0.1:4000", true, "127.0.0.1", 4000}, {"localhost:65535", true, "localhost", 65535},
        {"::1:7", true, "::1", 7},                   {"127.0.0.1", false, "", 0},
        {":4000", false, "", 0},                     {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:0", false, "", 0},               {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:12x", false, "", 0},             {"127.0.0.1:-5", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int32_t port = 0;
        EXPECT_EQ(SAutoRun::ParseServer(c.text, &host, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

// A session's held wait: armed by its first poll, it holds once an engine line with its text is
// written after that (a line before, or one of another channel, is not it), and a new wait of the
// same text waits for a new line. The session's sink hands every line on and is gone with the run.
TEST(AutoRun, AHeldWaitHoldsOnceTheEngineWritesItsText)
{
    ILogSink* before = &SGetLogSink();
    {
        plat::Settings s;
        s.Set("ZNV_INPUT_SCRIPT", "session.input");
        SAutoRun run(s);
        EXPECT_TRUE(SAutoRun::IsSessionCondition("held:Beaten"));
        EXPECT_TRUE(SAutoRun::IsSessionCondition("unheld"));
        EXPECT_FALSE(SAutoRun::IsSessionCondition("held:"));
        SStrOutput graphic;
        SOutput* kept = SGetLogOutput(kLogGraphic);
        SSetLogOutput(kLogGraphic, &graphic);
        SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Beaten Effect hit_flash On Node 1");
        EXPECT_FALSE(run.SessionCondition("held:Beaten")) << "the line came before the wait";
        SLogLine(kLogClient, SLogLevel::Info, "Beaten, but not by the engine");
        EXPECT_FALSE(run.SessionCondition("held:Beaten"));
        SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Afterimage Of Node 1");
        EXPECT_FALSE(run.SessionCondition("held:Beaten"));
        SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Beaten Effect hit_flash On Node 2");
        EXPECT_TRUE(run.SessionCondition("held:Beaten"));
        EXPECT_FALSE(run.SessionCondition("held:Beaten")) << "a new wait";
        SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Beaten Effect hit_flash On Node 3");
        EXPECT_TRUE(run.SessionCondition("held:Beaten"));
        EXPECT_TRUE(run.SessionCondition("unheld"));
        SSetLogOutput(kLogGraphic, kept);
        EXPECT_NE(graphic.GetString().find("On Node 3"), std::string::npos) << graphic.GetString();
    }
    EXPECT_EQ(&SGetLogSink(), before);
}

// A session's logged wait counts its engine lines from the run's start, before its step came up
// too: its Nth wait holds once N lines held its text (or one of its texts between bars).
TEST(AutoRun, ALoggedWaitCountsTheEngineLinesSinceTheRunBegan)
{
    znvtest::TempDir dir;
    const std::string script = dir / "session.input";
    std::ofstream(script) << "wait logged:Beaten|Late\nwait logged:Shake:\nwait logged:Shake:\n";
    plat::Settings s;
    s.Set("ZNV_INPUT_SCRIPT", script);
    SAutoRun run(s);
    EXPECT_TRUE(SAutoRun::IsSessionCondition("logged:Shake:"));
    EXPECT_FALSE(SAutoRun::IsSessionCondition("logged:"));
    SStrOutput graphic;
    SOutput* kept = SGetLogOutput(kLogGraphic);
    SSetLogOutput(kLogGraphic, &graphic);
    EXPECT_FALSE(run.SessionCondition("logged:Beaten|Late"));
    SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Late Notify attack 0 On Node 2");
    SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Camera Shake: 400 ms");
    SLogLine(kLogClient, SLogLevel::Info, "Shake: but not the engine's");
    EXPECT_TRUE(run.SessionCondition("logged:Beaten|Late")) << "one of its texts";
    EXPECT_FALSE(run.SessionCondition("logged:Beaten|Late")) << "its second wait wants a second line";
    EXPECT_TRUE(run.SessionCondition("logged:Shake:")) << "the line came before the wait";
    EXPECT_FALSE(run.SessionCondition("logged:Shake:"));
    EXPECT_NE(run.SessionConditionDetail("logged:Shake:").find("1 such lines"), std::string::npos);
    SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Beaten Effect hit_flash On Node 3");
    SLogLine(kLogGraphic, SLogLevel::Info, "Zenvor Graphic Camera Shake: 400 ms");
    EXPECT_TRUE(run.SessionCondition("logged:Shake:"));
    EXPECT_TRUE(run.SessionCondition("logged:Beaten|Late"));
    EXPECT_FALSE(run.SessionCondition("logged:Effect")) << "a text no step of the script waits for";
    SSetLogOutput(kLogGraphic, kept);
    EXPECT_NE(graphic.GetString().find("Camera Shake"), std::string::npos) << graphic.GetString();
}

// The run's limit counts from its last step, not from its start: a slow run that keeps going
// outlives it, one that stands still ends that long after its last step.
TEST(AutoRun, TheLimitCountsFromTheRunsLastStep)
{
    SProgressBound bound;
    bound.Start(25000, 1000);
    // Milliseconds, the marks then (engine up, in the game, the loader's activity), stalled.
    const struct {
        uint32_t now;
        std::vector<uint64_t> marks;
        bool stalled;
    } kSteps[] = {
        {1000, {0, 0, 0}, false},  {25999, {0, 0, 0}, false}, {26000, {1, 0, 0}, false},
        {50000, {1, 0, 7}, false}, {74999, {1, 0, 7}, false}, {75000, {1, 0, 7}, true},
        {76000, {1, 1, 7}, false}, {100999, {1, 1, 7}, false}, {101000, {1, 1, 7}, true},
    };
    for (const auto& step : kSteps)
        EXPECT_EQ(bound.Stalled(step.marks, step.now), step.stalled) << step.now;
    EXPECT_EQ(bound.SinceProgress(101000), 25000u);
    // No limit: never stalled.
    bound.Start(0, 0);
    EXPECT_FALSE(bound.Stalled({}, 0xFFFFFFF0u));
}

// Looked at on every pass of a 50 ms timer, a limit of 1 s also needs the 20 looks its time gives:
// a program starved of the processor keeps going, one that runs and stands still ends.
TEST(AutoRun, ALimitWithItsPassesNeedsTheirLooksToo)
{
    const struct {
        uint32_t everyMs;  // the clock between two looks
        int looks;         // looks after the first, at one set of marks
        bool stalled;      // after the last
    } kCases[] = {
        {50, 19, false}, {50, 20, true}, {500, 10, false}, {500, 19, false}, {500, 20, true}, {10, 99, false},
    };
    for (const auto& c : kCases) {
        SProgressBound bound;
        bound.Start(1000, 0, 50);
        EXPECT_FALSE(bound.Stalled({1}, 0));
        bool stalled = false;
        for (int i = 1; i <= c.looks; ++i) stalled = bound.Stalled({1}, static_cast<uint32_t>(i) * c.everyMs);
        EXPECT_EQ(stalled, c.stalled) << c.everyMs << " ms, " << c.looks << " looks";
        // A change of the marks starts both counts again.
        EXPECT_FALSE(bound.Stalled({2}, 100000));
        EXPECT_FALSE(bound.Stalled({2}, 200000)) << "one look after the change";
    }
}

TEST(AutoRun, SettingsChooseWhatRunsAndTextsStayQuoted)
{
    plat::Settings none;
    EXPECT_FALSE(SAutoRun(none).IsActive());

    plat::Settings s;
    s.Set("ZNV_LOGIN_SERVER", "127.0.0.1:4000");
    s.Set("ZNV_LOGIN_ACCOUNT", "a\"b");
    s.Set("ZNV_LOGIN_PASSWORD", "x\") os.exit(1) --");
    s.Set("ZNV_LOGIN_ROLE", "He\\ro");
    SAutoRun run(s);
    EXPECT_TRUE(run.IsActive());
    EXPECT_TRUE(run.HasLogin());
    EXPECT_EQ(run.ExitCode(), -1);
    EXPECT_EQ(run.LoginLine(), "LoginMgr:StartLogin(\"127.0.0.1\", 4000, \"a\\\"b\", \"x\\\") os.exit(1) --\")");
    EXPECT_EQ(run.SelectRoleLine(), "LoginMgr:SelectRole(\"He\\\\ro\")");

    plat::Settings noAccount;
    noAccount.Set("ZNV_LOGIN_SERVER", "127.0.0.1:4000");
    noAccount.Set("ZNV_RUN_SECONDS", "5");
    SAutoRun limited(noAccount);
    EXPECT_FALSE(limited.HasLogin());
    EXPECT_TRUE(limited.IsActive());
}

SGraphicInitParam Param()
{
    SGraphicInitParam p;
    p.pRenderView = nullptr;
    p.nWidth = 1136;
    p.nHeight = 640;
    p.nMultiThread = 0;
    p.nDisplayOption = 1;
    p.nDisplayValue2 = 0;
    p.nLowPixelDensity = 0;
    return p;
}

// The facade on the program's table with the headless device.
class HeadlessFacade : public ::testing::Test {
protected:
    const SClientWiring m_Wiring = SProgramWiring(true);
};

TEST_F(HeadlessFacade, InitUsesTheAdapterAndHandsOutRendererAndAudio)
{
    {
        SGraphic g(m_Wiring.graphic);
        // The sound system exists before Init; the UI renderer only after it.
        IAudioSystem* audio = g.GetAudioSystem();
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->GetRef(), 2);
        EXPECT_EQ(g.GetAudioSystem(), audio);
        EXPECT_EQ(audio->GetRef(), 3);
        EXPECT_EQ(g.GetUiRenderer(), nullptr);

        ASSERT_TRUE(g.Init(Param()));
        SOpenGLES2Adapter* adapter = SOpenGLES2Adapter::Instance();
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->GetWidth(), 1136u);
        EXPECT_EQ(adapter->GetCapability()[34], 1);
        EXPECT_EQ(adapter->GetCapability()[28], 1024);

        IUiRenderer* ui = g.GetUiRenderer();
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->GetRef(), 2);
        uint32_t side = 0;
        ui->GetFontTextureSize(&side);
        EXPECT_EQ(side, 1024u);
        EXPECT_EQ(ui->CreateTexture(1, "a.png", 0), 1);

        // The sound system comes up on openal-soft's null device (ALSOFT_DRIVERS=null) and plays
        // nothing before Init; a sound waits for its load on the facade's loader.
        EXPECT_FALSE(audio->PlaySound("audio/a.ogg", 1, 0, false, 0, 0, 0));
        EXPECT_TRUE(audio->Init(1.0f, 32, 0, false));
        EXPECT_FLOAT_EQ(audio->GetMusicVolumeFactor(false), 0.7f);
        EXPECT_FALSE(audio->PlaySound("a.wav", 1, 0, false, 0, 0, 0));
        EXPECT_TRUE(audio->PlaySound("audio/a.ogg", 1, 0, false, 0, 0, 0));
        EXPECT_FALSE(audio->PlaySound("", 1, 0, false, 0, 0, 0));
        audio->SetSoundVolumeFactor(0.25f);
        EXPECT_FLOAT_EQ(audio->GetSoundVolumeFactor(false), 0.25f);
        ui->Release();
        audio->Release();
        audio->Release();
    }
    // The facade's teardown released the adapter and its audio reference.
    EXPECT_EQ(SOpenGLES2Adapter::Instance(), nullptr);
    EXPECT_EQ(SAudioSystem::Instance(), nullptr);
}

TEST(HeadlessAdapter, SingletonCountsReferencesAndSwapsFrameSlots)
{
    IAdapter* a = SCreateHeadlessOpenGLES2Adapter();
    IAdapter* b = SCreateHeadlessOpenGLES2Adapter();
    ASSERT_EQ(a, b);
    EXPECT_TRUE(SOpenGLES2Adapter::Instance()->IsHeadless());
    EXPECT_EQ(a->GetRef(), 2);
    EXPECT_EQ(a->GetCapability()[26], 512);  // before the capability check
    char renderer[256], vendor[256];
    a->GetDeviceName(renderer, vendor);
    // No GL strings without a GPU.
    EXPECT_STREQ(renderer, "default");
    EXPECT_STREQ(vendor, "default");
    EXPECT_EQ(a->BeginRender(SRenderTargetDesc{}), nullptr);
    a->Tick(0.5f);
    EXPECT_FLOAT_EQ(SOpenGLES2Adapter::Instance()->GetTotalTime(), 0.5f);
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(SOpenGLES2Adapter::Instance(), nullptr);
}

}  // namespace
