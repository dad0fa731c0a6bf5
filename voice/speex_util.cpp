// The voice facade: recording and playback states, clip ids and paths, uploads and downloads.
#include "voice/speex_util.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "system/sysinfo.h"
#include "system/thread.h"

// One upload together with the thread that runs it. Run reads the job's fields, so a job may be
// freed only after its thread is joined.
struct SpeexUtil::UploadJob {
    SpeexUtil* owner = nullptr;
    std::string path, url, voiceId;
    std::atomic<bool> done{false};
    std::unique_ptr<SThreadHelper<UploadJob>> thread;

    void Run()
    {
        UpLoadOperation op(owner);
        op.UpLoadingT(path, url, voiceId);
        // Stored last, so whoever sees done can join the thread with almost no wait.
        done.store(true, std::memory_order_release);
    }
};

SpeexUtil& SpeexUtil::defaultSpeexSDK()
{
    // Never destroyed: background transfers may still report into it at exit.
    static SpeexUtil* sdk = new SpeexUtil;
    return *sdk;
}

// Takes effect on the next use: the two ids name the next recording, and the url goes with the
// next transfer started.
void SpeexUtil::init(const std::string& gameid, const std::string& userid, const std::string& url)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    m_strGameId = gameid;
    m_strUserId = userid;
    m_strServUrl = url;
}

void SpeexUtil::setDelegate(SpeexSdkDelegate* delegate)
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    m_pDelegate = delegate;
}

// Callbacks are made on the returned pointer with m_Mutex free, so a delegate may call isRecording
// or startPlay from within one.
SpeexSdkDelegate* SpeexUtil::delegate()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_pDelegate;
}

bool SpeexUtil::isRecording()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_bRecording;
}

bool SpeexUtil::isPlaying()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_bPlaying;
}

std::string SpeexUtil::voiceUniqueId()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_strVoiceUniqueId;
}

std::string SpeexUtil::filename()
{
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_strFileName;
}

void SpeexUtil::SendRecordFinish(const std::string& result)
{
    if (SpeexSdkDelegate* d = delegate()) d->onRecordFinish(result);
}

void SpeexUtil::SendPlayerFinish(const std::string& voiceId)
{
    if (SpeexSdkDelegate* d = delegate()) d->onPlayerFinish(voiceId);
}

// Works as a toggle: a call during a recording stops it without cancelling the clip. While a clip
// plays the call does nothing.
void SpeexUtil::startRecord(const std::string& type)
{
    std::string id;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        if (m_bPlaying) return;
        if (m_bRecording) {
            m_bRecording = false;
        } else {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%.0f", static_cast<double>(std::time(nullptr)));
            // For game 12, user 34 and the time 1700000000 the id is 12_34_1700000000.
            id = m_strGameId + "_" + m_strUserId + "_" + stamp;
            if (!SIsValidVoiceId(id)) {
                SDebugPrint("voice: the game or user id cannot name a clip");
                return;
            }
            m_bRecording = true;
            m_strVoiceUniqueId = id;
            // Kept apart from m_strVoiceUniqueId, which startPlay overwrites even during a
            // recording; the finish report needs the id of the recorded clip.
            m_strRecordingId = id;
        }
    }
    // An empty id means the toggle chose to stop. The stop waits until the lock is released,
    // because stopRecording calls recordingStopped, which takes m_Mutex.
    if (id.empty()) {
        RecorderManager::sharedManager().stopRecording();
        return;
    }
    SDebugPrintF("--voiceUniqueId--%s", id.c_str());
    const std::string path = FileHelper::sharedInstance().pathForType(type, id);
    // Told before the recorder starts, since a failing start calls recordingFailed from inside
    // startRecording and that report has to come second.
    if (SpeexSdkDelegate* d = delegate()) d->onRecordStart(id);
    RecorderManager& recorder = RecorderManager::sharedManager();
    recorder.setDelegate(this);
    recorder.startRecording(path);
}

void SpeexUtil::stopRecord()
{
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        // isRecording turns false at once, while the recorder runs on for another 500 ms.
        m_bRecording = false;
    }
    RecorderManager::sharedManager().stopRecordingDelay();
}

void SpeexUtil::startPlay(const std::string& type, const std::string& voiceId)
{
    if (!SIsValidVoiceId(voiceId)) {
        SDebugPrint("voice: refused a voice id");
        return;
    }
    std::string url;
    bool stop = false;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_strVoiceUniqueId = voiceId;
        if (m_bRecording) return;
        // While a clip plays the call only stops it, even for another voiceId; playing that one
        // takes a further call.
        stop = m_bPlaying;
        m_bPlaying = false;
        url = m_strServUrl;
    }
    PlayerManager& player = PlayerManager::sharedManager();
    if (stop) {
        player.stopPlaying();
        return;
    }
    FileHelper& files = FileHelper::sharedInstance();
    const std::string path = files.pathForType(type, voiceId);
    if (files.isExistPath(path)) {
        {
            std::lock_guard<std::mutex> hold(m_Mutex);
            m_strFileName = path;
            m_bPlaying = true;
        }
        // playAudioWithFileName first stops any clip in progress and tells its delegate. Detached,
        // this object gets no playingStoped for the old clip, which would clear the m_bPlaying
        // just set.
        player.setDelegate(nullptr);
        size_t from = path.rfind("/Documents/");
        if (from == std::string::npos) from = path.rfind("/tmp/");
        SDebugPrintF("正在播放: %s", from == std::string::npos ? path.c_str() : path.c_str() + from + 1);
        if (SpeexSdkDelegate* d = delegate()) d->onPlayerStart(voiceId);
        player.playAudioWithFileName(path, this);
        return;
    }
    // Finished downloads are dropped here. After an erase the next entry moves to index i, so i
    // stays.
    for (size_t i = 0; i < m_Downloads.size();) {
        if (m_Downloads[i]->isDone())
            m_Downloads.erase(m_Downloads.begin() + static_cast<long>(i));
        else
            ++i;
    }
    std::unique_ptr<DownLoading> download(new DownLoading(this));
    if (download->download(type, url, voiceId)) m_Downloads.push_back(std::move(download));
}

void SpeexUtil::stopPlay()
{
    SDebugPrint("Stoplay");
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_bPlaying = false;
    }
    PlayerManager::sharedManager().stopPlaying();
}

bool SpeexUtil::uploadRecord(const std::string& type, const std::string& voiceId)
{
    if (!SIsValidVoiceId(voiceId)) {
        SDebugPrint("voice: refused a voice id");
        return false;
    }
    std::string url;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        // Refused without a report, unlike a missing file, which also sends 0:0: and the id.
        if (m_bPlaying || m_bRecording) return false;
        url = m_strServUrl;
    }
    FileHelper& files = FileHelper::sharedInstance();
    const std::string path = files.pathForType(type, voiceId);
    if (files.isExistPath(path)) {
        StartUpload(path, url, voiceId);
        return true;
    }
    SDebugPrint("--本地不存在此语音文件--");
    SendRecordFinish("0:0:" + voiceId);
    return false;
}

void SpeexUtil::StartUpload(const std::string& path, const std::string& url, const std::string& voiceId)
{
    std::unique_ptr<UploadJob> job(new UploadJob);
    job->owner = this;
    job->path = path;
    job->url = url;
    job->voiceId = voiceId;
    job->thread.reset(new SThreadHelper<UploadJob>(job.get(), &UploadJob::Run));
    job->thread->SetName("voice upload");
    // Both uploadRecord and the encoding thread, through recordingFinishedWithFileName, come here.
    std::lock_guard<std::mutex> hold(m_JobsMutex);
    // Finished uploads are joined as new ones start.
    for (size_t i = 0; i < m_Uploads.size();) {
        if (m_Uploads[i]->done.load(std::memory_order_acquire)) {
            m_Uploads[i]->thread->Join();
            m_Uploads.erase(m_Uploads.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    if (!job->thread->Start(0)) {
        SDebugPrint("voice: upload thread not started");
        job->thread.reset();
        job->Run();
        return;
    }
    // The lock taken above is still held, so WaitIdle cannot look at the list between the start of
    // the thread and this line.
    m_Uploads.push_back(std::move(job));
}

// The end is fixed before the encoder wait, so both waits share one limit: of 1000 ms, 400 spent
// on the encoder leave 600 for the uploads. Downloads are not waited for.
bool SpeexUtil::WaitIdle(uint32_t timeoutMs)
{
    // Real time: the test clock may stand still meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The writer registers its upload before it ends.
    if (!RecorderManager::sharedManager().WaitEncoderIdle(timeoutMs)) return false;
    // The list is looked at before the time, so finished uploads are seen even with no time left.
    // The lock is let go each round to let StartUpload in.
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_JobsMutex);
            bool busy = false;
            for (auto& job : m_Uploads)
                if (!job->done.load(std::memory_order_acquire)) busy = true;
            if (!busy) {
                for (auto& job : m_Uploads) job->thread->Join();
                m_Uploads.clear();
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        SSleep();
    }
}

void SpeexUtil::clearRecord(const std::string& voiceId, const std::string& type)
{
    (void)type;
    if (!SIsValidVoiceId(voiceId)) {
        SDebugPrint("voice: refused a voice id");
        return;
    }
    FileHelper& files = FileHelper::sharedInstance();
    // Both places are tried whatever type says, so a clip stored under either name is removed.
    for (const std::string& path : {files.defaultFileName(voiceId), files.defaultTempFileName(voiceId)}) {
        if (!files.isExistPath(path)) continue;
        SDebugPrintF("remove %s: %s", path.c_str(), files.removeItemAtPath(path) ? "done" : "failed");
    }
}

void SpeexUtil::clearAll()
{
    SDebugPrint("Clear All");
    FileHelper& files = FileHelper::sharedInstance();
    for (const std::string& folder : {files.temporaryFolder(), files.persistentFolder()})
        if (files.isExistPath(folder)) files.removeItemAtPath(folder);
}

// ---------------------------------------------------------------------------------------------
// Reports of the recorder, the player and the transfers

void SpeexUtil::recordingStopped()
{
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_bRecording = false;
    }
    SDebugPrint("录音机停止采集声音");
}

void SpeexUtil::recordingTimeout()
{
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_bRecording = false;
    }
    SDebugPrint("录音超时");
    // A plain stop, not a cancel, so the speech up to the limit is kept. It calls
    // recordingStopped, so m_Mutex must be free by now.
    RecorderManager::sharedManager().stopRecording();
}

void SpeexUtil::recordingFailed(const std::string& reason)
{
    std::string id;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_bRecording = false;
        id = m_strRecordingId;
    }
    SDebugPrintF("-----%s", reason.c_str());
    // The encapsulator was already prepared when the queue failed to start, so it has to be told
    // that no clip will come.
    RecorderManager::sharedManager().cancelRecording();
    SendRecordFinish("3:0:" + id);
}

void SpeexUtil::recordingFinishedWithFileName(const std::string& path, double seconds)
{
    std::string id, url;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_bRecording = false;
        m_strFileName = path;
        id = m_strRecordingId;
        url = m_strServUrl;
    }
    char text[32];
    // Whole seconds in two digits, rounded down: 7.9 gives 2:07: before the id, and a negative
    // value counts as 0.
    std::snprintf(text, sizeof text, "2:%02li:", static_cast<long>(std::floor(seconds > 0 ? seconds : 0)) % 60);
    // Sent before the upload begins, so the upload's own result, which goes through the same
    // onRecordFinish, comes after it.
    SendRecordFinish(text + id);
    // On a thread of its own, so a new recording never waits for the service.
    StartUpload(path, url, id);
}

void SpeexUtil::playingStoped()
{
    std::string id;
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        // Without this the next startPlay would take itself for a stop.
        m_bPlaying = false;
        id = m_strVoiceUniqueId;
    }
    SDebugPrint("播放完成");
    SendPlayerFinish(id);
}

void SpeexUtil::upLoadSuccess(const std::string& result)
{
    SDebugPrintF("-上传结果----------%s", result.c_str());
    SendRecordFinish(result);
}

void SpeexUtil::downLoadingSuccess(const std::string& path, const std::string& voiceId)
{
    SDebugPrintF("--downLoadingSuccess--%s", path.c_str());
    PlayerManager& player = PlayerManager::sharedManager();
    // Detached for the same reason as in startPlay. This completes a startPlay whose file was not
    // there yet, so onPlayerStart is heard only now.
    player.setDelegate(nullptr);
    {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_bPlaying = true;
        m_strFileName = path;
    }
    if (SpeexSdkDelegate* d = delegate()) d->onPlayerStart(voiceId);
    player.playAudioWithFileName(path, this);
}

void SpeexUtil::downLoadingFail(const std::string& code, const std::string& voiceId)
{
    (void)voiceId;
    SDebugPrintF("--downLoadingFail-- %s", code.c_str());
    // A startPlay that had to download ends here with a finish, though no onPlayerStart was sent
    // for it.
    SendPlayerFinish(voiceUniqueId());
}
