// RecorderManager: records the microphone into a voice clip through an input queue and an
// Encapsulator, with the 30 s limit, the level meter and the delayed stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio_queue.h"
#include "platform/run_loop.h"
#include "voice/encapsulator.h"

// What the recorder tells its owner. recordingFinishedWithFileName arrives on the encoding
// thread; the others on the main thread.
class RecordingDelegate {
public:
    virtual void recordingStopped() = 0;
    virtual void recordingFailed(const std::string& reason) = 0;
    virtual void recordingTimeout() = 0;
    virtual void levelMeterChanged(float peakPower) { (void)peakPower; }
    virtual void recordingFinishedWithFileName(const std::string& path, double seconds) = 0;

protected:
    ~RecordingDelegate() = default;
};

// The process-wide recorder. Main thread, except where marked.
class RecorderManager final : private EncapsulatingDelegate {
public:
    static constexpr uint32_t kTimeoutMs = 30000;
    static constexpr uint32_t kLevelMeterMs = 100;
    static constexpr uint32_t kStopDelayMs = 500;
    static constexpr uint32_t kQueueBuffers = 3;

    static RecorderManager& sharedManager();

    void startRecording(const std::string& path);
    // Stops 0.5 s later, so the tail of the speech is kept.
    void stopRecordingDelay();
    void stopRecording() { stopRecording(false); }
    void cancelRecording() { stopRecording(true); }
    // Seconds from the start to the stop; 0 when either is missing. Any thread.
    double recordedTimeInterval();

    void setDelegate(RecordingDelegate* delegate);
    RecordingDelegate* delegate();
    bool isRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    // Waits (bounded) until the last clip has been written; false on time-out.
    bool WaitEncoderIdle(uint32_t timeoutMs);

private:
    RecorderManager() = default;
    void stopRecording(bool cancel);
    void EncapsulatingOver() override;
    void updateLevelMeter();
    void timeoutCheck();
    void CancelTimers();
    // The input queue's callback (queue thread).
    void InputBuffer(int buffer, const uint8_t* data, uint32_t bytes);

    plat::RunLoop& m_Loop = plat::RunLoop::Main();
    std::unique_ptr<Encapsulator> m_pEncapsulator;
    bool m_bSessionReady = false;
    // The input queue of the running recording and the encapsulator it feeds (set before the
    // queue starts, cleared after it stopped).
    std::unique_ptr<plat::AudioInputQueue> m_pQueue;
    Encapsulator* m_pFeeding = nullptr;
    std::atomic<bool> m_bRunning{false};
    std::atomic<int64_t> m_nPackets{0};
    plat::RunLoop::Id m_TimerLevel = 0;
    plat::RunLoop::Id m_TimerTimeout = 0;
    plat::RunLoop::Id m_TimerStop = 0;

    std::mutex m_Mutex;  // guards what the encoding thread reads: the path, the dates, the delegate
    std::string m_strFileName;
    bool m_bHasStart = false, m_bHasStop = false;
    uint32_t m_nStartMs = 0, m_nStopMs = 0;
    RecordingDelegate* m_pDelegate = nullptr;
};
