// SpeexUtil: the single entry of the voice-message kit. Records, uploads, downloads and plays
// voice clips on request of the shell, one recording or one playback at a time, and reports the
// results to its SpeexSdkDelegate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "voice/player_manager.h"
#include "voice/recorder_manager.h"
#include "voice/voice_transfer.h"

// The shell's side. onRecordFinish and onPlayerFinish may arrive on any thread; the others on
// the main thread.
class SpeexSdkDelegate {
public:
    virtual void onRecordStart(const std::string& voiceId) = 0;
    // "2:<seconds>:<id>" recorded, "1:0:<id>" uploaded, "0:0:<id>" upload failed or clip
    // missing, "3:0:<id>" recording failed.
    virtual void onRecordFinish(const std::string& result) = 0;
    virtual void onPlayerStart(const std::string& voiceId) = 0;
    virtual void onPlayerFinish(const std::string& voiceId) = 0;

protected:
    ~SpeexSdkDelegate() = default;
};

// The process-wide facade. Public calls on the main thread; ids that are not SIsValidVoiceId
// are refused before they name a file, a URL or a result.
class SpeexUtil final : private RecordingDelegate,
                        private PlayingDelegate,
                        private UpLoadDelegate,
                        private DownLoadingDelegate {
public:
    static SpeexUtil& defaultSpeexSDK();

    void init(const std::string& gameid, const std::string& userid, const std::string& url);
    void setDelegate(SpeexSdkDelegate* delegate);
    SpeexSdkDelegate* delegate();

    // Starts a recording, or stops the running one at once.
    void startRecord(const std::string& type);
    // Stops the recording 0.5 s later.
    void stopRecord();
    // Plays a clip (downloading it first when it is not stored), or stops the one playing.
    void startPlay(const std::string& type, const std::string& voiceId);
    void stopPlay();
    // Uploads a stored clip in the background; false when busy, refused or the clip is missing.
    bool uploadRecord(const std::string& type, const std::string& voiceId);
    // Deletes the clip from both voice folders; the type is not used.
    void clearRecord(const std::string& voiceId, const std::string& type);
    // Deletes both voice folders.
    void clearAll();

    bool isRecording();
    bool isPlaying();
    std::string voiceUniqueId();
    std::string filename();
    // Waits (bounded) for the background uploads and the recorder's writer; false on time-out.
    bool WaitIdle(uint32_t timeoutMs);

private:
    SpeexUtil() = default;
    struct UploadJob;
    void StartUpload(const std::string& path, const std::string& url, const std::string& voiceId);
    void SendRecordFinish(const std::string& result);
    void SendPlayerFinish(const std::string& voiceId);

    void recordingStopped() override;
    void recordingFailed(const std::string& reason) override;
    void recordingTimeout() override;
    void recordingFinishedWithFileName(const std::string& path, double seconds) override;
    void playingStoped() override;
    void upLoadSuccess(const std::string& result) override;
    void downLoadingSuccess(const std::string& path, const std::string& voiceId) override;
    void downLoadingFail(const std::string& code, const std::string& voiceId) override;

    std::mutex m_Mutex;  // guards the fields below, read by the writer, upload and main threads
    SpeexSdkDelegate* m_pDelegate = nullptr;
    bool m_bRecording = false;
    bool m_bPlaying = false;
    std::string m_strFileName;
    std::string m_strVoiceUniqueId;
    // The id of the clip being recorded: its results carry it even when a playback changed
    // the current id meanwhile.
    std::string m_strRecordingId;
    std::string m_strGameId, m_strUserId, m_strServUrl;

    std::mutex m_JobsMutex;  // guards m_Uploads
    std::vector<std::unique_ptr<UploadJob>> m_Uploads;
    // Main thread only.
    std::vector<std::unique_ptr<DownLoading>> m_Downloads;
};
