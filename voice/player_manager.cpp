// Voice playback: the PCM feeder over the output queue, the clip decoder thread and the manager.
#include "voice/player_manager.h"

#include <algorithm>
#include <cstdio>

#include "platform/device.h"
#include "platform/run_loop.h"
#include "system/sysinfo.h"
#include "voice/decapsulator.h"

// ---------------------------------------------------------------------------------------------
// RawAudioDataPlayer

RawAudioDataPlayer::RawAudioDataPlayer(std::function<void()> onOver) : m_OnOver(std::move(onOver)) {}

RawAudioDataPlayer::~RawAudioDataPlayer() { stopPlay(); }

// Ends can race on the decoder, output and owner threads; exchange lets just the first caller see
// false and run m_OnOver. stopPlay stores true in the same flag, so a post that comes after it is
// dropped.
void RawAudioDataPlayer::PostOver()
{
    if (!m_bOverPosted.exchange(true, std::memory_order_acq_rel) && m_OnOver) m_OnOver();
}

void RawAudioDataPlayer::startPlay()
{
    std::unique_ptr<plat::AudioOutputQueue> queue = plat::NewAudioOutputQueue([this](int b) { OutputDone(b); });
    bool over = false;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_bInputOver = false;
        m_nReaded = 0;
        m_Empty.clear();
        m_pQueue = std::move(queue);
        if (!m_pQueue->Start()) {
            SDebugPrint("AudioQueueStart failed");
            m_pQueue.reset();
            over = true;
        } else {
            for (int i = 0; i < kBuffers; ++i) readPCMAndPlay(i);
        }
    }
    // Called after the lock is released: m_OnOver is the owner's code, and m_Lock cannot be taken
    // twice by one thread.
    if (over) PostOver();
}

void RawAudioDataPlayer::stopPlay()
{
    std::unique_ptr<plat::AudioOutputQueue> queue;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // The queue is moved out under the lock but stopped after it, since OutputDone needs
        // m_Lock and would block if it were held during Stop. From here on readPCMAndPlay finds
        // m_pQueue null and queues nothing.
        queue = std::move(m_pQueue);
    }
    // A stopped player reports nothing more.
    m_bOverPosted.store(true, std::memory_order_release);
    if (queue) queue->Stop();
}

void RawAudioDataPlayer::inputNewDataFromBuffer(const void* data, uint32_t size)
{
    bool over = false;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_PcmData.insert(m_PcmData.end(), bytes, bytes + size);
        // One buffer is tried per call. With blocks of 320 bytes the first three calls gather 960
        // bytes and queue nothing; the fourth makes 1280, queues 1000 and leaves 280.
        if (!m_Empty.empty()) over = readPCMAndPlay(m_Empty.front());
    }
    if (over) PostOver();
}

void RawAudioDataPlayer::setIsDataInputOver(bool isOver)
{
    bool over = false;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // While some buffer is still playing, nothing more is done here: its OutputDone finds
        // m_bInputOver set and takes the tail or the end.
        m_bInputOver = isOver;
        // A tail shorter than one piece still plays before the end is told.
        if (isOver && AllEmpty()) over = readPCMAndPlay(m_Empty.front());
    }
    if (over) {
        SDebugPrint("audio queue play over");
        PostOver();
    }
}

// Gives the buffer the next piece, or lists it in m_Empty. A short piece goes out only once the
// input is over: 2300 bytes left play as 1000, 1000 and 300. True comes back only when no byte is
// left, the input is over and all 4 buffers are listed.
bool RawAudioDataPlayer::readPCMAndPlay(int buffer)
{
    const size_t available = m_PcmData.size() - m_nReaded;
    auto markEmpty = [&] {
        // A buffer may be listed only once, as AllEmpty just compares the length of the list with
        // 4.
        if (std::find(m_Empty.begin(), m_Empty.end(), buffer) == m_Empty.end()) m_Empty.push_back(buffer);
    };
    if (available < kPieceBytes && !m_bInputOver) {
        markEmpty();
        return false;
    }
    if (available > 0) {
        m_Empty.erase(std::remove(m_Empty.begin(), m_Empty.end(), buffer), m_Empty.end());
        const size_t n = std::min<size_t>(available, kPieceBytes);
        const uint8_t* piece = m_PcmData.data() + m_nReaded;
        m_nReaded += n;
        if (m_pQueue && m_pQueue->Enqueue(buffer, piece, static_cast<uint32_t>(n))) return false;
        markEmpty();
        return false;
    }
    markEmpty();
    return AllEmpty();
}

void RawAudioDataPlayer::OutputDone(int buffer)
{
    bool over;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (std::find(m_Empty.begin(), m_Empty.end(), buffer) == m_Empty.end()) m_Empty.push_back(buffer);
        over = readPCMAndPlay(buffer);
    }
    if (over) {
        SDebugPrint("audio queue play over");
        PostOver();
    }
}

// ---------------------------------------------------------------------------------------------
// Decapsulator

Decapsulator::Decapsulator(const std::string& fileName, std::function<void()> onOver)
    : m_strFileName(fileName), m_OnOver(std::move(onOver))
{
    FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) {
        // A missing file leaves m_Clip empty; play() still runs its course, and Convert marks the
        // input as over once the decoder returns.
        SDebugPrintF("要播放的文件不存在:%s", fileName.c_str());
        return;
    }
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) m_Clip.append(chunk, n);
    std::fclose(f);
}

// The decoding thread uses m_pPlayer without a lock, so it is joined before the player goes.
Decapsulator::~Decapsulator()
{
    stopPlaying();
    m_pPlayer.reset();
}

void Decapsulator::play()
{
    if (m_pThread) return;
    m_bPlaying.store(true, std::memory_order_release);
    if (!m_pPlayer) m_pPlayer.reset(new RawAudioDataPlayer(m_OnOver));
    m_pPlayer->startPlay();
    m_pThread.reset(new SThreadHelper<Decapsulator>(this, &Decapsulator::Convert));
    m_pThread->SetName("voice decoding");
    if (!m_pThread->Start(0)) {
        m_pThread.reset();
        // Without a decoder nothing else would end the input. If the queue runs, all 4 buffers are
        // listed and no byte is waiting, so this call reports the end at once.
        m_pPlayer->setIsDataInputOver(true);
    }
}

void Decapsulator::stopPlaying()
{
    // The flag drops before the join, and the join comes before the queue is stopped, so no
    // samples arrive at a stopped player.
    m_bPlaying.store(false, std::memory_order_release);
    if (m_pThread) {
        m_pThread->Join();
        m_pThread.reset();
    }
    if (m_pPlayer) m_pPlayer->stopPlay();
}

void Decapsulator::Convert()
{
    SVoiceDecodeResult r = SDecodeVoiceClip(
        m_Clip,
        [this](const int16_t* samples, size_t count) {
            m_pPlayer->inputNewDataFromBuffer(samples, static_cast<uint32_t>(count * 2));
        },
        &m_bPlaying);
    if (!r.complete) SDebugPrintF("error:%s", r.error.c_str());
    SDebugPrintF("decode ogg to pcm: %d -> %d", static_cast<int>(m_Clip.size()), static_cast<int>(r.pcmBytes));
    // Also after a decoding error: what was decoded plays, then the clip ends.
    m_pPlayer->setIsDataInputOver(true);
}

// ---------------------------------------------------------------------------------------------
// PlayerManager

PlayerManager& PlayerManager::sharedManager()
{
    static PlayerManager* manager = new PlayerManager;
    return *manager;
}

PlayerManager::PlayerManager()
{
    plat::ProximityMonitor::Instance().AddObserver([this](bool close) { sensorStateChange(close); });
    plat::AudioSession& session = plat::AudioSession::Instance();
    session.SetCategory("playback");
    session.OverrideOutputToSpeaker(true);
    session.SetActive(true);
}

void PlayerManager::playAudioWithFileName(const std::string& path, PlayingDelegate* delegate)
{
    if (path.empty()) return;
    plat::AudioSession::Instance().SetActive(true);
    // The old clip ends before m_pDelegate changes, so its own delegate hears of it.
    stopPlaying();
    m_pDelegate = delegate;
    // The number goes into the callback so that a late end can be told apart: if clip 1 posts its
    // end but clip 2 starts first, the call arrives with 1 while m_nClip is 2 and is dropped.
    const uint64_t clip = ++m_nClip;
    m_pDecapsulator.reset(new Decapsulator(path, [clip] {
        plat::PerformOnMain([clip] { PlayerManager::sharedManager().decapsulatingAndPlayingOver(clip); });
    }));
    m_bClipLive = true;
    plat::AudioSession::Instance().SetCategory("playback");
    m_pDecapsulator->play();
    startProximityMonitering();
}

void PlayerManager::stopPlaying()
{
    stopProximityMonitering();
    m_pDecapsulator.reset();
    const bool live = m_bClipLive;
    // Cleared before the delegate is called, so a stopPlaying made from playingStoped does not
    // report a second time.
    m_bClipLive = false;
    if (live && m_pDelegate) m_pDelegate->playingStoped();
}

void PlayerManager::decapsulatingAndPlayingOver(uint64_t clip)
{
    // A clip already stopped or replaced has had its one end.
    if (clip != m_nClip || !m_bClipLive) return;
    m_bClipLive = false;
    // The ended clip's threads are joined here, so none outlives its playback.
    m_pDecapsulator.reset();
    if (m_pDelegate) m_pDelegate->playingStoped();
    stopProximityMonitering();
}

void PlayerManager::sensorStateChange(bool close)
{
    if (close) {
        SDebugPrint("Device is close to user");
        plat::AudioSession::Instance().SetCategory("playAndRecord");
    } else {
        SDebugPrint("Device is not close to user");
        plat::AudioSession::Instance().SetCategory("playback");
    }
}

void PlayerManager::startProximityMonitering()
{
    plat::ProximityMonitor::Instance().SetMonitoringEnabled(true);
    SDebugPrint("开启距离监听");
}

void PlayerManager::stopProximityMonitering()
{
    plat::AudioSession::Instance().SetCategory("playAndRecord");
    plat::ProximityMonitor::Instance().SetMonitoringEnabled(false);
    SDebugPrint("关闭距离监听");
    restoreCategory();
}

void PlayerManager::restoreCategory()
{
    plat::AudioSession& session = plat::AudioSession::Instance();
    session.SetCategory("playback");
    session.SetActive(false);
}
