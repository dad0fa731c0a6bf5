// Voice playback: PlayerManager (audio session, proximity, one clip at a time), the Decapsulator
// that decodes a clip on its own thread, and RawAudioDataPlayer that feeds the PCM to an output
// queue in pieces of at most 1000 bytes over 4 buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_queue.h"
#include "system/thread.h"

// Plays 8000 Hz mono 16-bit PCM as it arrives. onOver ("playingOver") runs at most once, when
// every byte received has been played after the input ended or when the queue cannot start; it
// runs on the thread that finds it (decoder or output thread), with no lock held.
class RawAudioDataPlayer {
public:
    enum { kBuffers = 4, kBufferBytes = 2000, kPieceBytes = 1000 };

    explicit RawAudioDataPlayer(std::function<void()> onOver);
    ~RawAudioDataPlayer();
    RawAudioDataPlayer(const RawAudioDataPlayer&) = delete;
    RawAudioDataPlayer& operator=(const RawAudioDataPlayer&) = delete;

    // Owner thread.
    void startPlay();
    // Stops the queue at once; no playingOver follows. Any thread but the output thread.
    void stopPlay();
    // Decoder thread.
    void inputNewDataFromBuffer(const void* data, uint32_t size);
    void setIsDataInputOver(bool over);

private:
    // Under m_Lock; true when playback is over.
    bool readPCMAndPlay(int buffer);
    void OutputDone(int buffer);
    void PostOver();
    bool AllEmpty() const { return m_Empty.size() == kBuffers; }

    std::function<void()> m_OnOver;
    std::atomic<bool> m_bOverPosted{false};
    std::mutex m_Lock;  // guards everything below
    std::unique_ptr<plat::AudioOutputQueue> m_pQueue;
    std::vector<uint8_t> m_PcmData;
    size_t m_nReaded = 0;
    std::vector<int> m_Empty;
    bool m_bInputOver = false;
};

// One clip: read whole, decoded by one Speex decoder on its own thread into the player.
class Decapsulator {
public:
    Decapsulator(const std::string& fileName, std::function<void()> onOver);
    // Stops and joins the decoding.
    ~Decapsulator();
    Decapsulator(const Decapsulator&) = delete;
    Decapsulator& operator=(const Decapsulator&) = delete;

    void play();
    void stopPlaying();

private:
    void Convert();

    std::string m_strFileName;
    std::string m_Clip;
    std::function<void()> m_OnOver;
    std::atomic<bool> m_bPlaying{false};
    std::unique_ptr<RawAudioDataPlayer> m_pPlayer;
    std::unique_ptr<SThreadHelper<Decapsulator>> m_pThread;
};

class PlayingDelegate {
public:
    // The clip ended or was stopped. Main thread.
    virtual void playingStoped() = 0;

protected:
    ~PlayingDelegate() = default;
};

// The process-wide player. Main thread only; a clip's end is brought to the main run loop.
class PlayerManager {
public:
    static PlayerManager& sharedManager();

    // Stops a clip in progress (its delegate hears playingStoped), then plays the file.
    void playAudioWithFileName(const std::string& path, PlayingDelegate* delegate);
    // Stops the clip; its delegate hears playingStoped once, unless the clip had already ended.
    void stopPlaying();
    void setDelegate(PlayingDelegate* delegate) { m_pDelegate = delegate; }
    PlayingDelegate* delegate() const { return m_pDelegate; }
    // "playingOver" of clip number clip.
    void decapsulatingAndPlayingOver(uint64_t clip);
    void sensorStateChange(bool close);
    bool isPlaying() const { return m_bClipLive; }

private:
    PlayerManager();
    void startProximityMonitering();
    void stopProximityMonitering();
    void restoreCategory();

    std::unique_ptr<Decapsulator> m_pDecapsulator;
    PlayingDelegate* m_pDelegate = nullptr;
    uint64_t m_nClip = 0;
    bool m_bClipLive = false;
};
