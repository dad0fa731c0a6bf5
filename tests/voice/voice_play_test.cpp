// Playback: a stored clip decoded into the output queue and reported finished once, also after a
// decoding error, a missing file or a queue that cannot start; stops, replacement, proximity, the
// short tail, and the OpenAL output on openal-soft's null device.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <ogg/ogg.h>

#include "platform/audio_queue.h"
#include "platform/device.h"
#include "platform/run_loop.h"
#include "tests/support/temp_dir.h"
#include "tests/voice/voice_test_util.h"
#include "voice/player_manager.h"
#include "voice/speex_util.h"
#include "voice/voice_openal_output.h"
#include "tests/support/provided.h"

namespace {

// A playback delegate that counts its ends.
struct PlayEnds : PlayingDelegate {
    int count = 0;
    void playingStoped() override { ++count; }
};

// An output queue that never reports a buffer played: the clip stays in progress.
struct StuckOutput : plat::AudioOutputQueue {
    bool Start() override { return true; }
    bool Enqueue(int, const uint8_t*, uint32_t) override { return true; }
    void Stop() override {}
};

// The fixture works on process-wide objects (the folders, the facade, the player, the output
// factory), so whatever a test changes there must be put back before the next one runs.
class VoicePlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileHelper::sharedInstance().SetFolders(m_Dir / "Documents", m_Dir / "tmp");
        m_Sdk.setDelegate(&m_Reports);
        // Discards samples left from an earlier test, because the tests compare exact sample
        // counts.
        plat::TakeRecordedOutput();
    }
    // Playback stops while the delegate is still attached and alive. The delegate must be detached
    // here because m_Reports dies with the fixture while the facade lives on.
    void TearDown() override
    {
        m_Sdk.stopPlay();
        m_Sdk.setDelegate(nullptr);
        plat::SetAudioOutputFactory(nullptr);
    }

    // The clip goes to the temporary path for this id, which is where startPlay("2", id) finds it
    // without a download. The returned path serves tests that drive PlayerManager directly.
    std::string Clip(const std::string& id, double seconds)
    {
        const std::string path = FileHelper::sharedInstance().defaultTempFileName(id);
        voicetest::WriteClip(path, voicetest::Tone(seconds));
        return path;
    }
    // Counts start and finish lines alike, so a complete playback needs a count of 2. The main
    // loop has to be pumped for playback to advance, and the time bound turns a lost report into a
    // false result, not a hang.
    bool RunUntilReports(size_t count)
    {
        return m_Loop.RunUntil([&] { return m_Reports.Lines().size() >= count; }, 10000);
    }

    znvtest::TempDir m_Dir;
    plat::RunLoop& m_Loop = plat::RunLoop::Main();
    SpeexUtil& m_Sdk = SpeexUtil::defaultSpeexSDK();
    voicetest::Reports m_Reports;
};

TEST_F(VoicePlayTest, StoredClipPlaysOnceWithOneFinish)
{
    Clip("abc", 1.0);
    m_Sdk.startPlay("2", "abc");
    EXPECT_TRUE(m_Sdk.isPlaying());
    EXPECT_TRUE(plat::ProximityMonitor::Instance().IsMonitoringEnabled());
    ASSERT_TRUE(RunUntilReports(2));
    EXPECT_FALSE(m_Sdk.isPlaying());
    EXPECT_FALSE(plat::ProximityMonitor::Instance().IsMonitoringEnabled());
    std::vector<int16_t> pcm = plat::TakeRecordedOutput();
    // One second at 8000 samples per second is exactly 50 frames of 160 samples, so no padding is
    // added and none may be lost.
    ASSERT_EQ(pcm.size(), 8000u);
    // Speex is lossy, so samples cannot be compared one by one. The 440 Hz tone must instead
    // clearly outweigh a frequency that was never put in.
    EXPECT_GT(voicetest::Power(pcm, 440), 20 * voicetest::Power(pcm, 1000));
    // A stop after the natural end, followed by some loop time, would bring out a second finish
    // report if one were possible.
    m_Sdk.stopPlay();
    m_Loop.RunFor(50);
    EXPECT_EQ(m_Reports.Lines(), (std::vector<std::string>{"playstart:abc", "playfinish:abc"}));
    EXPECT_EQ(m_Sdk.filename(), m_Dir / "tmp/voice/abc");
}

TEST_F(VoicePlayTest, DecodingErrorStillEndsWithOneFinish)
{
    const std::string path = Clip("bad", 1.0);
    // A page of another stream after the clip's pages: the stream state refuses it.
    ogg_stream_state os;
    // The serial number 12345 marks the page as belonging to a different logical stream than the
    // clip's.
    ogg_stream_init(&os, 12345);
    unsigned char junk[40] = {};
    ogg_packet op{junk, 40, 0, 0, 0, 5};
    ogg_stream_packetin(&os, &op);
    ogg_page pg;
    std::string tail;
    // Flush hands out pages until nothing is pending. The header and body pointers refer to memory
    // of the stream state, so they are copied before ogg_stream_clear frees it.
    while (ogg_stream_flush(&os, &pg)) {
        tail.append(reinterpret_cast<char*>(pg.header), static_cast<size_t>(pg.header_len));
        tail.append(reinterpret_cast<char*>(pg.body), static_cast<size_t>(pg.body_len));
    }
    ogg_stream_clear(&os);
    // The foreign page comes after the whole valid clip, so all 8000 samples are decoded before
    // the error is met.
    znvtest::WriteFile(path, znvtest::ReadFile(path) + tail);
    m_Sdk.startPlay("2", "bad");
    ASSERT_TRUE(RunUntilReports(2));
    m_Loop.RunFor(50);
    EXPECT_EQ(m_Reports.Count("playfinish:bad"), 1u);
    EXPECT_EQ(plat::TakeRecordedOutput().size(), 8000u) << "what was decoded before the error plays";
}

TEST_F(VoicePlayTest, MissingFileAndDeadQueueEndAtOnce)
{
    PlayerManager& player = PlayerManager::sharedManager();
    // One counter serves both failures, so the final value of 2 means exactly one end for each.
    // The player holds a pointer to this local, so nothing may still be playing when the test
    // returns.
    PlayEnds ends;
    player.playAudioWithFileName(m_Dir / "none", &ends);
    ASSERT_TRUE(m_Loop.RunUntil([&] { return ends.count > 0; }, 10000));
    const std::string path = Clip("q", 1.0);
    // Makes the next output start fail, this time with a readable clip, so the end must come from
    // the queue and not from the file.
    plat::FailOutputStarts(1);
    player.playAudioWithFileName(path, &ends);
    ASSERT_TRUE(m_Loop.RunUntil([&] { return ends.count > 1; }, 10000));
    m_Loop.RunFor(50);
    player.stopPlaying();
    EXPECT_EQ(ends.count, 2);
}

TEST_F(VoicePlayTest, NewClipStopsTheFirstAndToggleStops)
{
    // The factory drops the callback, so no buffer is ever reported played and a clip can end only
    // by being replaced or stopped.
    plat::SetAudioOutputFactory([](plat::AudioOutputQueue::Callback) {
        return std::unique_ptr<plat::AudioOutputQueue>(new StuckOutput);
    });
    PlayerManager& player = PlayerManager::sharedManager();
    PlayEnds first, second;
    const std::string path = Clip("long", 2.0);
    player.playAudioWithFileName(path, &first);
    player.playAudioWithFileName(path, &second);
    // Checked without running the loop: replacing a clip ends the old one inside the call, while
    // the new one stays in progress.
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 0);
    player.stopPlaying();
    player.stopPlaying();
    EXPECT_EQ(second.count, 1) << "one end per clip";

    m_Sdk.startPlay("2", "long");
    EXPECT_TRUE(m_Sdk.isPlaying());
    // Starting the id that is already playing acts as a stop, so the report list below holds one
    // start and one finish, not two starts.
    m_Sdk.startPlay("2", "long");
    EXPECT_FALSE(m_Sdk.isPlaying());
    m_Loop.RunFor(50);
    EXPECT_EQ(m_Reports.Lines(), (std::vector<std::string>{"playstart:long", "playfinish:long"}));
}

TEST_F(VoicePlayTest, ProximityMovesTheSoundToTheReceiverWhilePlaying)
{
    plat::SetAudioOutputFactory([](plat::AudioOutputQueue::Callback) {
        return std::unique_ptr<plat::AudioOutputQueue>(new StuckOutput);
    });
    plat::AudioSession& session = plat::AudioSession::Instance();
    Clip("near", 1.0);
    m_Sdk.startPlay("2", "near");
    // Driving the sensor by hand shows the link: near switches the session to playAndRecord, and
    // away switches it back to playback.
    plat::ProximityMonitor::Instance().SimulateProximity(true);
    EXPECT_EQ(session.Category(), "playAndRecord");
    plat::ProximityMonitor::Instance().SimulateProximity(false);
    EXPECT_EQ(session.Category(), "playback");
    m_Sdk.stopPlay();
    EXPECT_FALSE(plat::ProximityMonitor::Instance().IsMonitoringEnabled());
    plat::ProximityMonitor::Instance().SimulateProximity(true);
    EXPECT_EQ(session.Category(), "playback") << "no sensor reports without monitoring";
}

TEST_F(VoicePlayTest, TailShorterThanOnePiecePlays)
{
    Clip("short", 0.04);  // two frames: 640 bytes
    m_Sdk.startPlay("2", "short");
    ASSERT_TRUE(RunUntilReports(2));
    // 0.04 s is 320 samples, less than one queue buffer. The decoder must hand over a partly
    // filled buffer at the end of the clip, or nothing would be heard.
    EXPECT_EQ(plat::TakeRecordedOutput().size(), 320u);
}

TEST_F(VoicePlayTest, OpenALOutputPlaysTheClip)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    ZNV_REQUIRE_PROVIDED(device != nullptr, "an OpenAL device (ALSOFT_DRIVERS=null)");
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    // OpenAL calls act on the current context, so it has to be set before the output plays
    // anything.
    alcMakeContextCurrent(context);
    SVoiceUseOpenALOutput();
    Clip("al", 0.3);
    m_Sdk.startPlay("2", "al");
    // An EXPECT and not an ASSERT, so that a failure still reaches the clean-up below.
    EXPECT_TRUE(RunUntilReports(2));
    EXPECT_TRUE(plat::TakeRecordedOutput().empty()) << "played through OpenAL, not recorded";
    // The order matters: the output stops while its context exists, the context is released as
    // current before it is destroyed, and the device closes last, once it has no contexts.
    m_Sdk.stopPlay();
    plat::SetAudioOutputFactory(nullptr);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

TEST_F(VoicePlayTest, OpenALOutputWakesAPausedDeviceAndSaysItPlays)
{
    // The audio system pauses the device while its own sources are silent.
    ALCdevice* device = alcOpenDevice(nullptr);
    ZNV_REQUIRE_PROVIDED(device != nullptr, "an OpenAL device (ALSOFT_DRIVERS=null)");
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    alcMakeContextCurrent(context);
    // Pausing a device is an OpenAL extension, so its function is looked up at run time and may be
    // absent.
    auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
    ASSERT_NE(pause, nullptr);
    pause(device);
    SVoiceUseOpenALOutput();
    // The counter runs on across tests in one process, so the test compares against its value just
    // before the play.
    const uint32_t starts = plat::OutputStarts();
    Clip("paused", 0.3);
    m_Sdk.startPlay("2", "paused");
    // Read before the loop runs, so the output must count itself as playing from within startPlay.
    EXPECT_EQ(plat::OutputsPlaying(), 1);
    EXPECT_EQ(plat::OutputStarts(), starts + 1);
    // On a device left paused the clip would never be reported played.
    EXPECT_TRUE(RunUntilReports(2));
    m_Sdk.stopPlay();
    EXPECT_EQ(plat::OutputsPlaying(), 0);
    plat::SetAudioOutputFactory(nullptr);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

}  // namespace
