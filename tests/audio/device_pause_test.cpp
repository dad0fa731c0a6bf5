// The playback device pauses while nothing plays and runs again before any play: openal-soft's
// real null device (its mixer thread ends while paused), and the loopback device, which cannot pause.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "audio/audio_file.h"
#include "platform/audio_queue.h"
#include "system/thread.h"
#include "system/time.h"
#include "tests/audio/audio_fixture.h"

namespace znvtest {
namespace {

const SAudioDeviceProvider kDefaultDevice = {&alcOpenDevice, nullptr};

// Threads of this process named "audio": the library's mixer and event threads take that name.
int AudioThreads()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(in, name) && name == "audio") ++count;
    }
    closedir(dir);
    return count;
}

class DevicePauseTest : public AudioFixture {
protected:
    DevicePauseTest() { m_pProvider = &kDefaultDevice; }

    void TearDown() override
    {
        while (plat::OutputsPlaying() > 0) plat::NoteOutputPlaying(false);
        AudioFixture::TearDown();
    }

    void Tick() { m_pAudio->Update(0.02f, m_Listener, SVector3(0, 1, 0), SVector3(0, 0, 1)); }

    const SSourceChannel* Playing() const
    {
        for (const SSourceChannel& ch : m_pAudio->GetChannels())
            if (ch.inUse) return &ch;
        return nullptr;
    }

    // Plays a short loaded sound; the null device mixes in real time.
    const SSourceChannel* PlayPing()
    {
        WriteSound("audio/ping.ogg", 1, 0.25);
        SAudioFile* r = m_pAudio->FindSound("audio/ping.ogg");
        EXPECT_EQ(m_pAudio->GetLoadState(r), 1);
        m_Loader.RunLoads();
        EXPECT_TRUE(m_pAudio->PlaySceneSound(nullptr, "audio/ping.ogg", SAUDIO_FLAG_RELATIVE, 10.0f, 1.0f, SVector3(),
                                             1.0f, 1000.0f));
        return Playing();
    }

    static ALint State(const SSourceChannel* ch)
    {
        ALint state = 0;
        alGetSourcei(ch->source, AL_SOURCE_STATE, &state);
        return state;
    }
};

TEST_F(DevicePauseTest, PausesWhileNothingPlaysAndRunsAgainForAPlay)
{
    ASSERT_FALSE(m_pAudio->IsDevicePaused());
    const int running = AudioThreads();
    Tick();
    EXPECT_TRUE(m_pAudio->IsDevicePaused());
    EXPECT_EQ(AudioThreads(), running - 1) << "the mixer thread ends while the device is paused";
    Tick();
    EXPECT_TRUE(m_pAudio->IsDevicePaused());

    const SSourceChannel* ch = PlayPing();
    ASSERT_NE(ch, nullptr);
    EXPECT_FALSE(m_pAudio->IsDevicePaused());
    EXPECT_EQ(AudioThreads(), running);
    Tick();
    EXPECT_FALSE(m_pAudio->IsDevicePaused()) << "a playing source keeps the device running";
    // A paused device would hold the source at its start: the sound plays to its end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (State(ch) == AL_PLAYING && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(State(ch), AL_STOPPED);
    Tick();
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_TRUE(m_pAudio->IsDevicePaused());
}

TEST_F(DevicePauseTest, APausedSoundLetsTheDevicePauseAndItsResumeWakesIt)
{
    ASSERT_NE(PlayPing(), nullptr);
    m_pAudio->_PauseAllSound(true);
    Tick();
    EXPECT_TRUE(m_pAudio->IsDevicePaused());
    m_pAudio->_PauseAllSound(false);
    EXPECT_FALSE(m_pAudio->IsDevicePaused());
    const SSourceChannel* ch = Playing();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(State(ch), AL_PLAYING);
}

TEST_F(DevicePauseTest, AVoiceClipPlayingKeepsTheDeviceRunning)
{
    Tick();
    ASSERT_TRUE(m_pAudio->IsDevicePaused());
    // The voice output resumes the device itself and says so.
    auto resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(m_pAudio->GetDevice(), "alcDeviceResumeSOFT"));
    ASSERT_NE(resumeDevice, nullptr);
    auto resume = [&](ALCdevice* device) {
        SScopedThreadName name("audio");
        resumeDevice(device);
    };
    resume(m_pAudio->GetDevice());
    plat::NoteOutputPlaying(true);
    Tick();
    EXPECT_FALSE(m_pAudio->IsDevicePaused());
    plat::NoteOutputPlaying(false);
    Tick();
    EXPECT_TRUE(m_pAudio->IsDevicePaused());

    // A clip that began and ended between two frames still leaves the device paused after them.
    resume(m_pAudio->GetDevice());
    plat::NoteOutputPlaying(true);
    plat::NoteOutputPlaying(false);
    const int running = AudioThreads();
    Tick();
    EXPECT_TRUE(m_pAudio->IsDevicePaused());
    // The paused device's mixer thread may end a moment after the pause returns on a busy machine.
    for (int i = 0; i < 30000 && AudioThreads() != running - 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(AudioThreads(), running - 1);
}

using LoopbackDeviceTest = AudioFixture;

TEST_F(LoopbackDeviceTest, TheLoopbackDeviceCannotPauseAndKeepsRendering)
{
    WriteSound("audio/ping.ogg", 1, 0.5);
    Frame();
    EXPECT_FALSE(m_pAudio->IsDevicePaused());
    SAudioFile* r = m_pAudio->FindSound("audio/ping.ogg");
    m_pAudio->GetLoadState(r);
    m_Loader.RunLoads();
    ASSERT_TRUE(m_pAudio->PlaySceneSound(nullptr, "audio/ping.ogg", SAUDIO_FLAG_RELATIVE, 10.0f, 1.0f, SVector3(), 1.0f,
                                         1000.0f));
    float peak = 0.0f;
    for (float v : Run(100)) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    EXPECT_EQ(alcGetError(m_pAudio->GetDevice()), ALC_NO_ERROR);
}

}  // namespace
}  // namespace znvtest
