// The voice audio queues: WAV sources, the microphone paced by the test clock or by hand, the
// recording output queue.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio_queue.h"
#include "system/time.h"
#include "tests/support/temp_dir.h"

namespace {

// Header fields are written as given and not checked against the samples, so a test can make a
// file that claims two channels or another rate over the same data.
std::string AqWav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<int16_t>& samples)
{
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Samples go out low byte first whatever the host's byte order: -2 becomes fe ff.
    std::string data;
    for (int16_t s : samples) data += u16(static_cast<uint16_t>(s));
    // Sixteen bytes. For one channel at 8000 Hz and 16 bits the byte rate is 8000 * 1 * 16 / 8 =
    // 16000 and the block size is 2.
    std::string fmt = u16(format) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
                      u16(static_cast<uint16_t>(channels * bits / 8)) + u16(bits);
    // A chunk the reader must step over, with its pad byte.
    std::string body = "WAVE" + std::string("LIST") + u32(3) + "abc" + std::string(1, '\0') + "fmt " +
                       u32(static_cast<uint32_t>(fmt.size())) + fmt + "data" + u32(static_cast<uint32_t>(data.size())) + data;
    // The RIFF size counts what follows it, not the eight bytes of tag and size. With three
    // samples the body is 4 + 12 + 24 + 14 = 54 bytes, so the file has 62.
    return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

// What a queue callback leaves for the test. When the callback runs on the queue's own thread, the
// fields are touched under the mutex; a callback must raise buffers before it notifies, or
// AqWaitFor may sleep through the change.
struct AqCollected {
    std::mutex mutex;
    std::condition_variable changed;  // a buffer came
    std::vector<int16_t> samples;
    int buffers = 0;
};

// Waits until done() holds, polling. The guard only keeps a broken queue from hanging the run:
// no machine is that slow.
template <class Done>
bool AqWaitUntil(Done done)
{
    // The steady clock moves even while the test clock stands still, so the guard works in tests
    // that freeze time.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > guard) return false;
        std::this_thread::yield();
    }
    return true;
}

// Waits until at least n buffers came; the guard as above.
bool AqWaitFor(AqCollected& got, int n)
{
    std::unique_lock<std::mutex> hold(got.mutex);
    // The predicate is checked before sleeping and after each wake-up, so a buffer that came
    // before this call counts and a spurious wake-up does not.
    return got.changed.wait_for(hold, std::chrono::minutes(2), [&] { return got.buffers >= n; });
}

TEST(AudioQueueTest, WavSourcePumpedByHand)
{
    znvtest::TempDir dir;
    znvtest::WriteFile(dir / "ok.wav", AqWav(1, 1, 8000, 16, {1, -2, 3}));
    znvtest::WriteFile(dir / "stereo.wav", AqWav(1, 2, 8000, 16, {1, 2}));
    znvtest::WriteFile(dir / "rate.wav", AqWav(1, 1, 44100, 16, {1, 2}));
    // Byte 40 falls inside the format chunk: its 16 bytes start at 8 + 4 + 12 + 8 = 32, so only
    // half of them are left.
    znvtest::WriteFile(dir / "cut.wav", AqWav(1, 1, 8000, 16, {1, 2, 3}).substr(0, 40));
    for (const char* bad : {"stereo.wav", "rate.wav", "cut.wav", "none.wav"}) EXPECT_FALSE(plat::SetMicrophoneWav(dir / bad)) << bad;
    ASSERT_TRUE(plat::SetMicrophoneWav(dir / "ok.wav"));

    plat::SetMicrophonePacing(plat::MicrophonePacing::Manual);
    AqCollected got;
    // Declared before it is filled, because the callback captures it by reference to hand the
    // buffer back; it must be set before Start lets a callback run.
    std::unique_ptr<plat::AudioInputQueue> q;
    q = plat::NewAudioInputQueue([&](int b, const uint8_t* data, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; i += 2) got.samples.push_back(static_cast<int16_t>(data[i] | (data[i + 1] << 8)));
        ++got.buffers;
        static_cast<void>(q->Enqueue(b));  // refused once the queue stopped
    });
    // Four bytes hold two samples, so two pumps deliver 1, -2 and then 3 with a zero filling the
    // rest.
    const int b = q->AllocateBuffer(4);
    EXPECT_EQ(plat::PumpMicrophone(), 0) << "not started";
    ASSERT_TRUE(q->Enqueue(b));
    ASSERT_TRUE(q->Start());
    EXPECT_EQ(plat::PumpMicrophone(2), 2);
    EXPECT_EQ(got.samples, (std::vector<int16_t>{1, -2, 3, 0})) << "silence after the source";
    // No sample is larger than 3 of 32768, which is about -81 dB.
    EXPECT_LT(q->PeakPower(), -60.0f);
    q->Stop();
    EXPECT_EQ(plat::PumpMicrophone(), 0);
}

TEST(AudioQueueTest, ClockPacedMicrophoneDeliversAsTheTestClockMoves)
{
    SSetTestMilliSecondes(5000);
    // One second of samples at half of full scale, which gives the peak checked below: 20 *
    // log10(0.5) = -6.02 dB.
    plat::SetMicrophonePcm(std::vector<int16_t>(8000, 16384));
    plat::SetMicrophonePacing(plat::MicrophonePacing::Clock);
    // The clock at each delivery, as the queue's thread saw it.
    AqCollected got;
    std::vector<uint32_t> deliveredAt;
    std::unique_ptr<plat::AudioInputQueue> q;
    q = plat::NewAudioInputQueue([&](int b, const uint8_t*, uint32_t bytes) {
        {
            std::lock_guard<std::mutex> hold(got.mutex);
            // A full buffer is 1600 bytes and counts as one; a shorter one would count as zero and
            // make the waits below fail.
            got.buffers += static_cast<int>(bytes / 1600);
            deliveredAt.push_back(SGetMilliSecondes());
        }
        // The lock is released first, so the woken test thread can take it at once.
        got.changed.notify_all();
        static_cast<void>(q->Enqueue(b));  // refused once the queue stopped
    });
    ASSERT_TRUE(q->Enqueue(q->AllocateBuffer(1600)));  // 100 ms
    ASSERT_TRUE(q->Start());
    auto buffers = [&] {
        std::lock_guard<std::mutex> hold(got.mutex);
        return got.buffers;
    };
    // Until the queue's thread has looked at the clock twice more: the first look's decision is
    // done by the second.
    auto clockLookedAt = [] {
        const uint64_t reads = STestMilliSecondesReads();
        ASSERT_TRUE(AqWaitUntil([&] { return STestMilliSecondesReads() >= reads + 2; }));
    };
    clockLookedAt();
    EXPECT_EQ(buffers(), 0) << "the clock stands still";
    SAdvanceTestMilliSecondes(99);
    // Without this wait the zero below could pass merely because the queue's thread had not yet
    // seen 5099.
    clockLookedAt();
    EXPECT_EQ(buffers(), 0) << "a buffer's time has not passed";
    SAdvanceTestMilliSecondes(1);
    EXPECT_TRUE(AqWaitFor(got, 1));
    // Gives the queue time to deliver a wrong second buffer for the same 100 ms before the count
    // is checked.
    clockLookedAt();
    EXPECT_EQ(buffers(), 1);
    // One jump makes three buffers due. The single buffer is enqueued again by each callback and
    // so serves all three, each seeing the clock at 5400.
    SAdvanceTestMilliSecondes(300);
    EXPECT_TRUE(AqWaitFor(got, 4));
    EXPECT_NEAR(q->PeakPower(), -6.02f, 0.1f);
    q->Stop();
    // Read without the lock, which relies on no callback running once Stop has returned.
    EXPECT_EQ(deliveredAt, (std::vector<uint32_t>{5100, 5400, 5400, 5400}));
    SClearTestMilliSecondes();
}

TEST(AudioQueueTest, RecordingOutputPlaysAtOnceAndFailsWhenAsked)
{
    // Drops what earlier tests may have recorded, since the recording is shared by the whole
    // process and is compared exactly below.
    plat::TakeRecordedOutput();
    std::mutex mutex;
    std::vector<int> played;
    std::unique_ptr<plat::AudioOutputQueue> q = plat::NewAudioOutputQueue([&](int b) {
        std::lock_guard<std::mutex> hold(mutex);
        played.push_back(b);
    });
    const uint8_t bytes[] = {1, 0, 2, 0, 3, 0};
    EXPECT_FALSE(q->Enqueue(0, bytes, 2)) << "not started";
    ASSERT_TRUE(q->Start());
    EXPECT_TRUE(q->Enqueue(0, bytes, 2));
    EXPECT_TRUE(q->Enqueue(1, bytes + 2, 4));
    // The callbacks may come from another thread, so the list is polled under its lock; stopping
    // earlier could lose the second one.
    EXPECT_TRUE(AqWaitUntil([&] {
        std::lock_guard<std::mutex> hold(mutex);
        return played.size() == 2;
    }));
    q->Stop();
    EXPECT_EQ(played, (std::vector<int>{0, 1}));
    EXPECT_EQ(plat::TakeRecordedOutput(), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_FALSE(q->Enqueue(0, bytes, 2));
    // The one failure asked for is used up by the first Start, so the next queue starts normally.
    plat::FailOutputStarts(1);
    EXPECT_FALSE(plat::NewAudioOutputQueue([](int) {})->Start());
    EXPECT_TRUE(plat::NewAudioOutputQueue([](int) {})->Start());
}

}  // namespace
