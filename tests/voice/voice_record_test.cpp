// Recording through the facade: the microphone paced by the test clock or by hand, the 30 s limit,
// the delayed stop, the toggle, session events that stop a recording, start failures and the
// clip's upload right after it is written.
#include <gtest/gtest.h>

#include "platform/audio_queue.h"
#include "platform/device.h"
#include "platform/run_loop.h"
#include "system/time.h"
#include "tests/support/temp_dir.h"
#include "tests/voice/voice_test_util.h"
#include "tools/voice-server/voice_server.h"
#include "voice/decapsulator.h"
#include "voice/speex_util.h"

namespace {

// Recording time is virtual while uploads run on real threads. Tests therefore move the recording
// with Advance and wait for reports with the real-time WaitFor.
class VoiceRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed starting time makes durations exact. No time passes on this clock until a test
        // advances it.
        SSetTestMilliSecondes(100000);
        m_Loop.SetClockMode(plat::ClockMode::Virtual);
        FileHelper::sharedInstance().SetFolders(m_Dir / "Documents", m_Dir / "tmp");
        // The tone is longer than the 30 s limit, so it is the limit and not the end of the input
        // that stops a long recording.
        plat::SetMicrophonePcm(voicetest::Tone(40.0));
        ASSERT_TRUE(m_Server.Start());
        m_Sdk.init("g1", "u2", m_Server.BaseUrl());
        m_Sdk.setDelegate(&m_Reports);
    }
    // Transfers must be over first: they report to m_Reports from other threads and talk to
    // m_Server, and both disappear with the fixture. The real clock returns last.
    void TearDown() override
    {
        EXPECT_TRUE(m_Sdk.WaitIdle(20000));
        m_Sdk.setDelegate(nullptr);
        m_Server.Stop();
        SClearTestMilliSecondes();
    }

    // Moves the test clock on by ms, running the main loop's timers on the way.
    void Advance(uint32_t ms)
    {
        const uint32_t end = SGetMilliSecondes() + ms;
        for (;;) {
            const uint32_t now = SGetMilliSecondes();
            // The signed difference keeps the comparison right when the 32-bit clock wraps: with
            // end at 5 and now at 0xFFFFFFFB it is still 10 ms to go.
            if (static_cast<int32_t>(end - now) <= 0) break;
            // With no timer due before the end, the clock jumps the rest of the way: for 400 ms
            // left and a timer in 500, it moves 400 and stops. A timer due exactly at the end goes
            // through Step instead, so it still fires within this call.
            if (m_Loop.NextDeadlineIn() > end - now) {
                SAdvanceTestMilliSecondes(end - now);
                m_Loop.RunOnce();
                break;
            }
            m_Loop.Step();
        }
    }

    std::string Id() { return m_Sdk.voiceUniqueId(); }

    znvtest::TempDir m_Dir;
    plat::RunLoop& m_Loop = plat::RunLoop::Main();
    SpeexUtil& m_Sdk = SpeexUtil::defaultSpeexSDK();
    voicetest::Reports m_Reports;
    znvtools::LocalVoiceServer m_Server;
};

TEST_F(VoiceRecordTest, ThirtySecondLimitFinishesAndUploadsTheClip)
{
    m_Sdk.startRecord("2");
    const std::string id = Id();
    // The id starts with the game and user names given to init, joined by underscores.
    EXPECT_EQ(id.compare(0, 6, "g1_u2_"), 0) << id;
    EXPECT_TRUE(m_Sdk.isRecording());
    // 29.9 s is just short of the limit, and the 200 ms below reach 30.1 s, so the two checks
    // bracket the stop.
    Advance(29900);
    EXPECT_TRUE(RecorderManager::sharedManager().isRunning());
    Advance(200);
    EXPECT_FALSE(RecorderManager::sharedManager().isRunning());
    ASSERT_TRUE(m_Reports.WaitFor(3));
    // A result reads code:seconds:id. Code 2 announces the finished recording with its length, and
    // code 1 then announces the finished upload with 0 seconds.
    EXPECT_EQ(m_Reports.Lines(), (std::vector<std::string>{"recstart:" + id, "rec:2:30:" + id, "rec:1:0:" + id}));
    std::string stored;
    ASSERT_TRUE(m_Server.Get(id, &stored));
    EXPECT_EQ(stored, znvtest::ReadFile(m_Dir / "tmp/voice/" + id));
    EXPECT_FALSE(m_Sdk.isRecording());
}

TEST_F(VoiceRecordTest, StopRecordKeepsHalfASecondMore)
{
    m_Sdk.startRecord("1");
    const std::string id = Id();
    // The stop is asked for at 2.7 s and takes effect 500 ms later, at 3.2 s, which is reported as
    // "03". The checks at 400 ms and 600 ms after the request lie on either side of that moment.
    Advance(2700);
    m_Sdk.stopRecord();
    Advance(400);
    EXPECT_TRUE(RecorderManager::sharedManager().isRunning()) << "the tail of the speech is still recorded";
    Advance(200);
    EXPECT_FALSE(RecorderManager::sharedManager().isRunning());
    ASSERT_TRUE(m_Reports.WaitFor(3));
    EXPECT_EQ(m_Reports.Lines()[1], "rec:2:03:" + id);
    EXPECT_TRUE(znvtest::FileExists(m_Dir / "Documents/voice/" + id)) << "type 1 keeps the clip";
}

TEST_F(VoiceRecordTest, SecondRecordPressStopsAtOnceAndPlayIsRefusedMeanwhile)
{
    m_Sdk.startRecord("2");
    const std::string id = Id();
    Advance(1000);
    // A refused play leaves no line, and neither does the refused upload: the second report below
    // is already the recording's result.
    m_Sdk.startPlay("2", "other");
    EXPECT_FALSE(m_Sdk.isPlaying());
    EXPECT_FALSE(m_Sdk.uploadRecord("2", id)) << "busy while recording";
    // Pressing record again stops without the half second that stopRecord adds, so the length is
    // exactly 1 s and no Advance is needed before the check.
    m_Sdk.startRecord("2");
    EXPECT_FALSE(RecorderManager::sharedManager().isRunning());
    ASSERT_TRUE(m_Reports.WaitFor(3));
    EXPECT_EQ(m_Reports.Lines()[1], "rec:2:01:" + id) << "the result keeps the recording's id";
}

TEST_F(VoiceRecordTest, HandPumpedSecondGivesFiftyPacketsOfTheTone)
{
    // With manual pacing the microphone delivers sound when pumped, so the amount recorded does
    // not hang on timer order.
    plat::SetMicrophonePacing(plat::MicrophonePacing::Manual);
    plat::SetMicrophonePcm(voicetest::Tone(1.0));
    m_Sdk.startRecord("2");
    const std::string id = Id();
    EXPECT_EQ(plat::PumpMicrophone(2), 2);
    Advance(1000);
    m_Sdk.startRecord("2");
    ASSERT_TRUE(m_Reports.WaitFor(3));
    std::vector<int16_t> pcm;
    // The stored file is decoded again, each block being appended to pcm. 50 packets of 160
    // samples give the 8000 expected below.
    SVoiceDecodeResult r = SDecodeVoiceClip(znvtest::ReadFile(m_Dir / "tmp/voice/" + id),
                                            [&](const int16_t* s, size_t n) { pcm.insert(pcm.end(), s, s + n); });
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(pcm.size(), 8000u);
    EXPECT_GT(voicetest::Power(pcm, 440), 20 * voicetest::Power(pcm, 1000));
}

TEST_F(VoiceRecordTest, RouteLossAndInterruptionStopButCategoryChangeDoesNot)
{
    plat::AudioSession& session = plat::AudioSession::Instance();
    m_Sdk.startRecord("2");
    Advance(1000);
    // A category change leaves the input device in place, so the recording goes on. Losing the old
    // device, as when a headset is unplugged, ends it at once.
    session.SimulateRouteChange(plat::AudioSession::kRouteCategoryChange);
    EXPECT_TRUE(RecorderManager::sharedManager().isRunning());
    session.SimulateRouteChange(plat::AudioSession::kRouteOldDeviceUnavailable);
    EXPECT_FALSE(RecorderManager::sharedManager().isRunning());
    EXPECT_FALSE(m_Sdk.isRecording());
    ASSERT_TRUE(m_Reports.WaitFor(3));
    EXPECT_TRUE(m_Sdk.WaitIdle(20000));

    m_Sdk.startRecord("2");
    Advance(1000);
    session.SimulateInterruption(1);
    EXPECT_FALSE(RecorderManager::sharedManager().isRunning());
    ASSERT_TRUE(m_Reports.WaitFor(6));
    // The prefix stops before the id, so it matches the results of both recordings, each 1 s long.
    EXPECT_EQ(m_Reports.Count("rec:2:01:"), 2u);
}

TEST_F(VoiceRecordTest, MicrophoneThatCannotStartReportsCodeThreeAndNoClip)
{
    plat::FailMicrophoneStarts(1);
    m_Sdk.startRecord("2");
    const std::string id = Id();
    EXPECT_FALSE(m_Sdk.isRecording());
    EXPECT_FALSE(RecorderManager::sharedManager().isRunning());
    ASSERT_TRUE(m_Sdk.WaitIdle(20000));
    // The start is announced even though the microphone fails. Code 3 then closes the recording
    // with 0 seconds, and no upload follows.
    EXPECT_EQ(m_Reports.Lines(), (std::vector<std::string>{"recstart:" + id, "rec:3:0:" + id}));
    EXPECT_TRUE(m_Server.Requests().empty());
}

TEST_F(VoiceRecordTest, GameIdThatCannotNameAFileStartsNothing)
{
    // Replaces the names set in SetUp. They would become part of the clip's id and file name, so
    // the recording is refused before even a start report, unlike a microphone failure.
    m_Sdk.init("../g", "u'2", m_Server.BaseUrl());
    m_Sdk.startRecord("2");
    EXPECT_FALSE(m_Sdk.isRecording());
    EXPECT_FALSE(RecorderManager::sharedManager().isRunning());
    EXPECT_TRUE(m_Reports.Lines().empty());
}

}  // namespace
