// The recorder: audio session set-up, the input queue feeding the clip writer, timers and stops.
#include "voice/recorder_manager.h"

#include <cmath>

#include "platform/device.h"
#include "system/sysinfo.h"
#include "system/time.h"

RecorderManager& RecorderManager::sharedManager()
{
    // Made once under the static-initialisation lock; never destroyed (threads may still report).
    static RecorderManager* manager = new RecorderManager;
    return *manager;
}

void RecorderManager::setDelegate(RecordingDelegate* delegate)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    m_pDelegate = delegate;
}

// The caller uses the pointer after the lock is released, so a delegate may call setDelegate or
// recordedTimeInterval without blocking on m_Mutex; the object must outlive such a call.
RecordingDelegate* RecorderManager::delegate()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_pDelegate;
}

double RecorderManager::recordedTimeInterval()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    if (!m_bHasStart || !m_bHasStop) return 0.0;
    // The 32-bit clock may wrap, and unsigned subtraction still gives the distance: from
    // 4294967000 to 704 it is 1000 ms, so 1.0 s.
    return static_cast<int32_t>(m_nStopMs - m_nStartMs) / 1000.0;
}

void RecorderManager::CancelTimers()
{
    // The loop walks the addresses of the ids, so each is set back to 0, which stands for no
    // timer.
    for (plat::RunLoop::Id* id : {&m_TimerLevel, &m_TimerTimeout, &m_TimerStop}) {
        if (*id) m_Loop.Cancel(*id);
        *id = 0;
    }
}

void RecorderManager::startRecording(const std::string& path)
{
    plat::AudioSession& session = plat::AudioSession::Instance();
    // The listeners are added on the first start only; added again at each start, they would pile
    // up.
    if (!m_bSessionReady) {
        m_bSessionReady = true;
        session.AddInterruptionListener([this](int type) {
            if (type == 1 && m_bRunning.load(std::memory_order_acquire)) stopRecording();
        });
        session.SetCategory("playAndRecord");
        session.AddRouteChangeListener([this](int reason) {
            // Category changes are let pass, because startRecording and stopRecording set the
            // category themselves.
            if (reason != plat::AudioSession::kRouteCategoryChange && m_bRunning.load(std::memory_order_acquire))
                stopRecording();
        });
        if (!session.SetActive(true)) SDebugPrint("AudioSessionSetActive (true) failed");
    }
    session.SetCategory("playAndRecord");
    plat::ProximityMonitor::Instance().SetMonitoringEnabled(false);

    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_strFileName = path;
    }
    SDebugPrintF("filename:%s", path.c_str());
    if (m_pEncapsulator) {
        // A stopped clip still being finished is let finish (a few frames), not cut off.
        if (!m_bRunning.load(std::memory_order_acquire) && !m_pEncapsulator->IsMoreDataInputing() &&
            !m_pEncapsulator->IsCanceled())
            m_pEncapsulator->WaitFinished(kSThreadJoinLogMs);
        m_pEncapsulator->ResetWithFileName(path);
    } else {
        m_pEncapsulator.reset(new Encapsulator(path));
        m_pEncapsulator->SetDelegate(this);
    }

    // A start during a running recording keeps its queue; only the start time and the timers below
    // begin anew.
    if (!m_bRunning.load(std::memory_order_acquire)) {
        SDebugPrintF("audio session category : %s", session.Category().c_str());
        // InputBuffer uses m_pFeeding on the queue thread with no null check, so it is set before
        // the queue exists.
        m_pFeeding = m_pEncapsulator.get();
        m_pEncapsulator->PrepareForEncapsulating();
        m_pQueue = plat::NewAudioInputQueue(
            [this](int buffer, const uint8_t* data, uint32_t bytes) { InputBuffer(buffer, data, bytes); });
        m_nPackets.store(0, std::memory_order_relaxed);
        // Half a second of 16-bit mono samples per buffer.
        const uint32_t frames = static_cast<uint32_t>(std::ceil(plat::kVoiceSampleRate * 0.5));
        for (uint32_t i = 0; i < kQueueBuffers; ++i) {
            const int b = m_pQueue->AllocateBuffer(frames * 2);
            if (b < 0 || !m_pQueue->Enqueue(b)) SDebugPrintF("StartRecord error:%ld alloc and enqueue buffer", -1L);
        }
        // True before Start, since InputBuffer gives a buffer back only while the flag is set; a
        // first callback that found it false would take its buffer out of use.
        m_bRunning.store(true, std::memory_order_release);
        if (!m_pQueue->Start()) {
            SDebugPrintF("StartRecord error:%ld", -1L);
            m_bRunning.store(false, std::memory_order_release);
            m_pQueue.reset();
            // m_pFeeding stays set here, so a cancelRecording made from recordingFailed still
            // reaches the prepared encapsulator.
            RecordingDelegate* d = delegate();
            if (d) d->recordingFailed("程序错误，无法继续录音，请重启程序试试");
            return;
        }
    }

    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_nStartMs = SGetMilliSecondes();
        m_bHasStart = true;
        m_bHasStop = false;
    }
    CancelTimers();
    m_TimerLevel = m_Loop.AddTimer(kLevelMeterMs, true, [this] { updateLevelMeter(); });
    m_TimerTimeout = m_Loop.AddTimer(kTimeoutMs, false, [this] {
        // The timer has fired, so its id is cleared before a stopRecording can come to cancel it.
        m_TimerTimeout = 0;
        timeoutCheck();
    });
}

void RecorderManager::InputBuffer(int buffer, const uint8_t* data, uint32_t bytes)
{
    if (bytes > 0) {
        m_pFeeding->InputPCMData(data, bytes);
        m_nPackets.fetch_add(bytes / 2, std::memory_order_relaxed);
    }
    if (m_bRunning.load(std::memory_order_acquire) && !m_pQueue->Enqueue(buffer))
        SDebugPrintF("MyInputBufferHandler error:%ld", -1L);
}

void RecorderManager::updateLevelMeter()
{
    RecordingDelegate* d = delegate();
    if (d && m_pQueue) d->levelMeterChanged(m_pQueue->PeakPower());
}

void RecorderManager::timeoutCheck()
{
    // Only tells the delegate; the recording goes on until the delegate stops it.
    if (RecordingDelegate* d = delegate()) d->recordingTimeout();
}

void RecorderManager::stopRecordingDelay()
{
    // A repeated call starts the 500 ms afresh and leaves one stop pending.
    if (m_TimerStop) m_Loop.Cancel(m_TimerStop);
    m_TimerStop = m_Loop.AddTimer(kStopDelayMs, false, [this] {
        m_TimerStop = 0;
        stopRecording();
    });
}

void RecorderManager::stopRecording(bool cancel)
{
    if (RecordingDelegate* d = delegate()) d->recordingStopped();
    CancelTimers();
    {
        // Stamped before the writer is told, since it reports the duration when it ends.
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_nStopMs = SGetMilliSecondes();
        m_bHasStop = true;
    }
    if (m_pQueue || m_pFeeding) {
        plat::AudioSession& session = plat::AudioSession::Instance();
        session.SetCategory("playback");
        session.SetActive(true);
        // Cleared before Stop, so buffers that come back meanwhile are not queued again. The queue
        // is gone before the writer is told to stop, which keeps the last samples ahead of the
        // end.
        m_bRunning.store(false, std::memory_order_release);
        if (m_pQueue) {
            m_pQueue->Stop();
            m_pQueue.reset();
        }
        // A cancel is given first, so the writer can never finish the clip in between.
        if (m_pFeeding) m_pFeeding->StopEncapsulating(cancel);
        m_pFeeding = nullptr;
    }
    SDebugPrintF("stopRecording: %d", cancel ? 1 : 0);
    // m_pFeeding is already null if the clip was stopped before; this way a cancel still reaches a
    // clip that is being finished.
    if (cancel && m_pEncapsulator) m_pEncapsulator->StopEncapsulating(true);
}

void RecorderManager::EncapsulatingOver()
{
    SDebugPrint("encapsulatingOver");
    std::string path;
    RecordingDelegate* d;
    double seconds;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        path = m_strFileName;
        d = m_pDelegate;
        // Computed here and not through recordedTimeInterval, which would lock m_Mutex a second
        // time on this thread.
        seconds = m_bHasStart && m_bHasStop ? static_cast<int32_t>(m_nStopMs - m_nStartMs) / 1000.0 : 0.0;
    }
    if (d) d->recordingFinishedWithFileName(path, seconds);
}

bool RecorderManager::WaitEncoderIdle(uint32_t timeoutMs)
{
    // No encapsulator means that no recording was ever started, which counts as idle.
    return !m_pEncapsulator || m_pEncapsulator->WaitFinished(timeoutMs);
}
