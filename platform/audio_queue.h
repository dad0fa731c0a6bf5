// Audio queues of the voice kit: a microphone that plays a PCM array or a WAV file, and an output
// queue that records what it is given (tests, headless runs) or plays it through a sink the
// program installs. Both carry 8000 Hz mono signed 16-bit PCM.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

constexpr uint32_t kVoiceSampleRate = 8000;

// ---- Microphone

// What the microphone hears; after its end, silence. Any thread; read when a queue starts.
void SetMicrophonePcm(std::vector<int16_t> samples);
// A RIFF WAV of 16-bit mono PCM at 8000 Hz; false (source unchanged) for anything else.
bool SetMicrophoneWav(const std::string& path);
// Clock: the queue's thread fills a buffer each time the millisecond clock (the test clock when
// set) has moved on by one buffer's duration. Manual: nothing is delivered until PumpMicrophone.
enum class MicrophonePacing { Clock, Manual };
void SetMicrophonePacing(MicrophonePacing pacing);
// Test hook: the next count input queues fail to start, as a busy device would.
void FailMicrophoneStarts(int count);
// Manual pacing: fills up to count enqueued buffers of the running queue and calls its callback
// on the calling thread; returns how many were delivered.
int PumpMicrophone(int count = 1);

// An input queue over the microphone. The callback gets each filled buffer on the queue's thread
// (or the pumping thread); the buffer leaves the queue until Enqueue gives it back.
// Owner thread: everything but Enqueue, which any thread may call.
class AudioInputQueue {
public:
    using Callback = std::function<void(int buffer, const uint8_t* data, uint32_t bytes)>;
    virtual ~AudioInputQueue() = default;
    virtual int AllocateBuffer(uint32_t bytes) = 0;
    [[nodiscard]] virtual bool Enqueue(int buffer) = 0;
    [[nodiscard]] virtual bool Start() = 0;
    // Stops at once: no callback runs after it returns.
    virtual void Stop() = 0;
    // Peak power of the last buffer in decibels (0 full scale, -160 silence).
    virtual float PeakPower() const = 0;
};
std::unique_ptr<AudioInputQueue> NewAudioInputQueue(AudioInputQueue::Callback callback);

// ---- Output

// An output queue. The callback tells that a buffer has been played (queue thread); the caller
// then refills and enqueues it. Start, Stop and the destructor: owner thread; Enqueue: any thread.
class AudioOutputQueue {
public:
    using Callback = std::function<void(int buffer)>;
    virtual ~AudioOutputQueue() = default;
    [[nodiscard]] virtual bool Start() = 0;
    // Copies the bytes; false when stopped.
    [[nodiscard]] virtual bool Enqueue(int buffer, const uint8_t* data, uint32_t bytes) = 0;
    // Stops at once: no callback runs after it returns. Never from the callback.
    virtual void Stop() = 0;
};
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutputQueue>(AudioOutputQueue::Callback)>;
// The program's sink (an OpenAL source); null returns to the recording queue. Any thread.
void SetAudioOutputFactory(AudioOutputFactory factory);
std::unique_ptr<AudioOutputQueue> NewAudioOutputQueue(AudioOutputQueue::Callback callback);
// The recording queue plays at once: every enqueued buffer is appended to one process-wide
// record and reported played on the queue's thread. Takes (and empties) the record. Any thread.
std::vector<int16_t> TakeRecordedOutput();
// Test hook: the next count recording queues fail to start.
void FailOutputStarts(int count);

// The program's sink tells when one of its queues starts and stops playing on the audio device,
// which is then kept running (the audio system pauses the device while nothing plays). Any thread.
void NoteOutputPlaying(bool playing);
// Sink queues playing now, and how many started since the process began.
int OutputsPlaying();
uint32_t OutputStarts();

}  // namespace plat
