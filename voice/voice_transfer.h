// Voice clip storage and transfers: FileHelper names and removes clip files, UpLoadOperation
// posts a clip to the voice service, DownLoading fetches one. Voice ids come from other players
// and are checked with SIsValidVoiceId before they name a file or a URL.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "system/thread.h"

// Letters, digits, '_', '.' and '-', not empty, and not "." or "..".
bool SIsValidVoiceId(const std::string& id);

// The voice service's address when the configured one is empty: the setting
// ZNV_VOICE_SERVER_URL, default "http://127.0.0.1:8090".
std::string SDefaultVoiceServerUrl();

// Where clips are stored. Any thread.
class FileHelper {
public:
    static FileHelper& sharedInstance();
    // The clip's path in the persistent folder "<Documents>/voice" (created when missing).
    std::string defaultFileName(const std::string& name);
    // The clip's path in the temporary folder "<tmp>/voice" (created when missing).
    std::string defaultTempFileName(const std::string& name);
    // The path for a clip type: "1" persistent, anything else temporary.
    std::string pathForType(const std::string& type, const std::string& name);
    bool isExistPath(const std::string& path);
    // Removes a file, or a folder with everything in it. False when something stayed.
    bool removeItemAtPath(const std::string& path);
    std::string persistentFolder();
    std::string temporaryFolder();
    // Tests: the two folders (empty: the platform's Documents and temporary folders).
    void SetFolders(const std::string& documents, const std::string& temporary);

private:
    FileHelper() = default;
    std::mutex m_Mutex;
    std::string m_Documents, m_Temporary;
};

class UpLoadDelegate {
public:
    // "1:0:<id>" when the service took the clip (a 2xx answer), "0:0:<id>" when the transfer
    // failed or the service answered with an error status.
    virtual void upLoadSuccess(const std::string& result) = 0;

protected:
    ~UpLoadDelegate() = default;
};

// Posts one clip as a multipart form; blocks the calling thread for up to 10 s.
class UpLoadOperation {
public:
    static constexpr long kTimeoutSeconds = 10;
    static constexpr const char* kBoundary = "AaB03x";

    explicit UpLoadOperation(UpLoadDelegate* delegate) : m_pDelegate(delegate) {}
    // Returns the result text it reported.
    std::string UpLoadingT(const std::string& path, const std::string& serverUrl, const std::string& voiceId);
    // The request body for a clip.
    static std::string MultipartBody(const std::string& voiceId, const std::string& clip);

private:
    UpLoadDelegate* m_pDelegate;
};

class DownLoadingDelegate {
public:
    // Main thread.
    virtual void downLoadingSuccess(const std::string& path, const std::string& voiceId) = 0;
    // The error code as decimal text: the transfer's error, or the HTTP status of an error answer.
    virtual void downLoadingFail(const std::string& code, const std::string& voiceId) = 0;

protected:
    ~DownLoadingDelegate() = default;
};

// Fetches one clip on its own thread; the outcome is stored and reported on the main run loop.
// An answer other than 2xx is a failure: its body is never stored as a clip.
class DownLoading {
public:
    // Longest clip accepted from the service.
    static constexpr size_t kMaxClipBytes = 1u << 20;
    static constexpr long kTimeoutSeconds = 60;

    explicit DownLoading(DownLoadingDelegate* delegate) : m_pDelegate(delegate) {}
    // Joins the transfer (it ends within its time-out).
    ~DownLoading();
    DownLoading(const DownLoading&) = delete;
    DownLoading& operator=(const DownLoading&) = delete;

    // Main thread. False when the transfer could not be started (nothing is reported then).
    bool download(const std::string& type, const std::string& serverUrl, const std::string& voiceId);
    bool isDone() const { return m_bDone.load(std::memory_order_acquire); }

private:
    void Run();
    // Main thread: stores the clip and tells the delegate.
    void Finish();

    DownLoadingDelegate* m_pDelegate;
    std::string m_strType, m_strVoiceId, m_strUrl;
    // Written by the transfer thread, read on the main thread after it ended.
    std::string m_Body;
    long m_nStatus = 0;
    int m_nError = 0;
    std::atomic<bool> m_bDone{false};
    std::unique_ptr<SThreadHelper<DownLoading>> m_pThread;
    // Cleared by the destructor, so a report still queued on the main loop finds no object.
    std::shared_ptr<DownLoading*> m_pSelf = std::make_shared<DownLoading*>(this);
};
