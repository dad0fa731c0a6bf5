// SDownload: libcurl-driven file downloads into ".tmp" files with resume, retries and CRC-32 checks.
#include "shell/gameios/download_service.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/log.h"
#include "system/filesys.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

// Fetches lists of files over HTTP with libcurl, each into a ".tmp" file beside its target, which
// it replaces once any CRC given matches. A blocking call works through its tasks one by one on
// the caller's thread. A polled set is built by UnblockDownload and then driven by PopEvent, which
// runs the multi handle, finishes or restarts transfers and hands out queued events, newest first.
// Cancel, Close or a failure ends a set; Close leaves its temporary files for a later resume. Both
// ways share the option setup, the opening of temporary files and the retry rules.
constexpr int kDefaultSpeedLimit = 102400000;
constexpr int kDefaultRetry = 60;
constexpr int kDefaultConnectTimeout = 60;
constexpr int kDefaultMaxConnections = 1;
constexpr int kDefaultLowSpeedLimit = 1;
// With a limit of 1 byte per second, a transfer that stays below it for 60 seconds ends as
// CURLE_OPERATION_TIMEDOUT, which IsRetryable accepts.
constexpr int kDefaultLowSpeedTime = 60;
constexpr curl_off_t kMaxFileSize = 2048000000;
constexpr long kReceiveBuffer = 16384;
constexpr long kMaxRedirects = 20;
constexpr uint32_t kRetryWaitMs = 1000;
// Longest wait of a blocking download between two looks at its stop check.
constexpr int kStopCheckMs = 100;
constexpr int kRenameTries = 20;

// Only HTTP(S): a URL from an update list must not read local files or reach other protocols.
constexpr const char* kProtocols = "http,https";

// Copies at most size - 1 characters and always terminates: "abcdef" into 4 bytes gives "abc". The
// source may be null (empty result) or lack a terminator, because strnlen stops at the bound. size
// must be at least 1, or size - 1 wraps around.
void CopyText(char* dest, size_t size, const char* src)
{
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n)
        std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// A task copied with both texts terminated, whatever the caller passed.
SDTask SafeTask(const SDTask& in)
{
    SDTask t;
    std::memset(&t, 0, sizeof(t));
    CopyText(t.Url, sizeof(t.Url), in.Url);
    CopyText(t.LocalPath, sizeof(t.LocalPath), in.LocalPath);
    t.Crc = in.Crc;
    t.Size = in.Size;
    return t;
}

// "a/b.pak" gives "b.pak". A backslash counts only when there is no slash at all, and text with
// neither is returned whole.
std::string UrlFileName(const char* url)
{
    const char* slash = std::strrchr(url, '/');
    if (!slash)
        slash = std::strrchr(url, '\\');
    return slash ? std::string(slash + 1) : std::string(url);
}

// A file whose CRC cannot be computed counts as a mismatch, so callers treat unreadable and
// damaged files alike.
bool FileHasCrc(const char* path, uint32_t crc)
{
    unsigned int actual = 0;
    return SGetFileCrc(path, &actual) && actual == crc;
}

// Empties the file from offset on and puts the write position there.
bool RewindFile(int fd, int64_t offset)
{
    // Both calls are needed: ftruncate leaves the write position where it was, and writing from a
    // position past the new end would leave a gap of zeros.
    return ftruncate(fd, static_cast<off_t>(offset)) == 0 && SSeekFile(fd, offset, SSEEK_BEGIN) == offset;
}

// libcurl's write callback. user points to the descriptor instead of holding it, so a restart can
// put a new file behind the same pointer. The loop carries on after a partial write and gives up
// on an error or on a write of no bytes.
size_t WriteToFile(char* data, size_t size, size_t nmemb, void* user)
{
    const int fd = *static_cast<int*>(user);
    const size_t total = size * nmemb;
    size_t done = 0;
    while (done < total) {
        int64_t n = 0;
        if (!SWriteFile(fd, data + done, static_cast<int64_t>(total - done), &n) || n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // Anything short of total makes libcurl abort the transfer.
    return done;
}

}  // namespace

// Holds at most one polled set at a time. There is no locking, so calls on one object must not
// overlap between threads. The object is not reference counted either: AddRef changes nothing and
// the first Release destroys it.
class SDownload final : public IDownload {
public:
    SDownload() { Reset(); }
    ~SDownload() { Cancel(); }

    int AddRef() override { return 1; }
    int GetRef() const override { return 1; }
    int Release() override
    {
        // Ends a running set and deletes its temporary files. A caller who wants to resume later
        // calls Close first, which empties the set and keeps the files.
        Cancel();
        delete this;
        return 1;
    }

    bool Init(SLog* log) override;
    int Cancel() override { return CleanUp(true, true); }
    bool BlockDownload(const SDTask* tasks, int count) override;
    bool UnblockDownload(const SDTask* tasks, int count, bool resume, bool full) override;
    bool Close() override;
    double GetSpeed() override;
    int SetRetryAndTimeout(int retries, int connectTimeoutSec) override;
    bool SetSpeedLimit(int kibPerSec) override;
    bool PopEvent(SDTaskEvent* event) override;
    bool SetMaxConnections(int n) override;
    bool Resume() override;
    bool Pause() override;
    bool IsPaused() override { return m_bPaused != 0; }
    int GetLastError() override { return m_nLastError; }
    // Asked by blocking downloads alone, on the thread that downloads; a polled set ignores it. An
    // empty function switches the check off.
    void SetStopCheck(std::function<bool()> stop) override { m_StopCheck = std::move(stop); }
    // Zero or negative arguments keep the current value. SetOptions reads both, so a transfer
    // already set up is not affected.
    void SetLowSpeedTimeout(int limitBytesPerSec, int seconds) override
    {
        if (limitBytesPerSec > 0)
            m_nLowSpeedLimit = limitBytesPerSec;
        if (seconds > 0)
            m_nLowSpeedTime = seconds;
    }

    static bool IsRetryable(int code, long httpStatus);

private:
    // curl_easy_perform, but through a private multi handle whose waits end every
    // kStopCheckMs to ask m_StopCheck.
    CURLcode PerformBlocking(CURL* easy);
    bool StopAsked() const { return m_StopCheck && m_StopCheck(); }

    std::function<bool()> m_StopCheck;

    // One transfer of a polled set.
    struct Transfer {
        // The progress callback receives just a Transfer and reaches the shared counters through
        // this pointer.
        SDownload* Owner = nullptr;
        std::string TmpPath;
        SDTask Task{};
        CURL* Easy = nullptr;
        // -1 while no file is open. libcurl holds the address of this field as its write target,
        // so the Transfer must stay at one address while its handle lives.
        int Fd = -1;
        double Rate = 0;          // bytes per millisecond
        double PrevReceived = 0;  // received count at the previous progress call
        int RetriesLeft = 0;
        int64_t ResumedAt = 0;    // bytes already on disk when the transfer (re)started
    };

    void Reset();
    int CleanUp(bool deleteTemps, bool freeMulti);
    void Report(const char* localPath, const char* url, int curlCode, int sysError, const std::string& message);
    void Push(int kind, const char* text = nullptr, int64_t v1 = 0, int64_t v2 = 0, int64_t v3 = 0);
    bool Fail(int kind);
    int OpenTemp(const SDTask& task, const std::string& tmp, bool blocking, bool resume, int64_t* resumeAt,
                 bool* complete);
    CURLcode SetOptions(CURL* easy, const SDTask& task, int* fd, bool blocking, int64_t resumeAt, Transfer* t);
    bool DoMulPerform(int* running);
    bool RestartTransfer(Transfer* t, bool fromZero, const char* const messages[4]);
    bool ReAdd(Transfer* t);
    void HandleDone(CURL* easy, CURLcode result, int running, bool* giveFalse);
    bool RenameFile(const char* tmp, const char* local);
    bool MoveIntoPlace(const std::string& tmp, const SDTask& task);
    Transfer* Find(CURL* easy);
    static int Progress(void* ctx, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);

    CURLM* m_pMulti = nullptr;
    int m_nSpeedLimit = kDefaultSpeedLimit;
    // 1 from Reset until UnblockDownload starts a set. Cancel leaves it at 0, so the closing event
    // of an ended set can still be popped.
    uint32_t m_bIdle = 1;
    int m_nMaxConnections = kDefaultMaxConnections;
    uint32_t m_bPaused = 0;
    int m_nRetry = kDefaultRetry;
    int m_nConnectTimeout = kDefaultConnectTimeout;
    int m_nLowSpeedLimit = kDefaultLowSpeedLimit;
    int m_nLowSpeedTime = kDefaultLowSpeedTime;
    SLog* m_pLog = nullptr;
    int64_t m_nTotalBytes = 0;
    // Bytes of finished files plus the resumed part of files under way. Bytes that a running
    // transfer has received are added when its file is finished.
    int64_t m_nDoneBytes = 0;
    // Bytes received by all transfers together since m_nLastSample.
    int64_t m_nSinceSample = 0;
    uint32_t m_nLastProgress = 0;
    uint32_t m_nLastSample = 0;
    int m_nLastError = 0;
    std::vector<int64_t> m_Rates;
    // Held by pointer so that growth of the vector does not move a Transfer whose address libcurl
    // has.
    std::vector<std::unique_ptr<Transfer>> m_Transfers;
    // Used as a stack: Push appends and PopEvent takes from the end, so what is pushed last comes
    // out first.
    std::vector<SDTaskEvent> m_Events;
};

// Decides whether the same request may succeed a little later. The HTTP status matters only for
// CURLE_HTTP_RETURNED_ERROR: 503 is worth another try, 404 is final. Codes outside the list,
// CURLE_ABORTED_BY_CALLBACK among them, end the attempts, which is how a stop request gets out of
// the retry loop.
bool SDownload::IsRetryable(int code, long httpStatus)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RANGE_ERROR:
        return true;
    case CURLE_HTTP_RETURNED_ERROR:
        return httpStatus == 500 || httpStatus == 502 || httpStatus == 503 || httpStatus == 504;
    default:
        return false;
    }
}

// Restores settings and counters only. The transfers, the multi handle, queued events, the log and
// the stop check stay as they are.
void SDownload::Reset()
{
    m_nSpeedLimit = kDefaultSpeedLimit;
    m_bIdle = 1;
    m_nMaxConnections = kDefaultMaxConnections;
    m_bPaused = 0;
    m_nRetry = kDefaultRetry;
    m_nConnectTimeout = kDefaultConnectTimeout;
    m_nLowSpeedLimit = kDefaultLowSpeedLimit;
    m_nLowSpeedTime = kDefaultLowSpeedTime;
    m_nTotalBytes = 0;
    m_nDoneBytes = 0;
    m_nSinceSample = 0;
    m_nLastProgress = 0;
    m_nLastSample = 0;
    m_nLastError = 0;
    m_Rates.clear();
}

bool SDownload::Init(SLog* log)
{
    Reset();
    // A null log keeps the one set earlier.
    if (log)
        m_pLog = log;
    return true;
}

// Releases every transfer and returns the code of curl_multi_cleanup, or 0 when the multi handle
// is kept or absent. Queued events survive, which lets callers push a closing event before or
// after the cleaning.
int SDownload::CleanUp(bool deleteTemps, bool freeMulti)
{
    for (auto& t : m_Transfers) {
        if (t->Easy) {
            // An easy handle has to leave its multi handle before it is freed, and the file is
            // closed after that, when no callback can write to it any more.
            if (m_pMulti)
                curl_multi_remove_handle(m_pMulti, t->Easy);
            curl_easy_cleanup(t->Easy);
        }
        if (t->Fd >= 0)
            SCloseFile(t->Fd);
        if (deleteTemps)
            SDeletePath(t->TmpPath.c_str());
    }
    m_Transfers.clear();
    m_bPaused = 0;
    int rc = 0;
    if (freeMulti && m_pMulti) {
        rc = curl_multi_cleanup(m_pMulti);
        m_pMulti = nullptr;
    }
    return rc;
}

bool SDownload::Close()
{
    if (m_bIdle)
        return true;
    // Keeping the temporary files lets a later UnblockDownload with resume set go on from them, in
    // this object or another one.
    return CleanUp(false, true) == 0;
}

// Writes one line to the log, or nothing without a log. curlCode is -1 when the failure did not
// come from an easy transfer; only message then describes it.
void SDownload::Report(const char* localPath, const char* url, int curlCode, int sysError, const std::string& message)
{
    if (!m_pLog)
        return;
    m_pLog->EndLine();
    SDateTime now;
    SGetDateTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", now.Year, now.Month, now.Day, now.Hour,
                  now.Minute, now.Second);
    *m_pLog << stamp << ">>";
    if (localPath && *localPath)
        *m_pLog << "FileName: " << localPath;
    if (url && *url)
        *m_pLog << ". UrlName: " << url;
    *m_pLog << ".  Last Error Number: " << sysError;
    if (curlCode >= 0)
        *m_pLog << ". Error:" << curl_easy_strerror(static_cast<CURLcode>(curlCode));
    else
        *m_pLog << ". Error info: ";
    *m_pLog << message.c_str();
}

// What the three values mean depends on kind. Text too long for the event is cut by CopyText.
void SDownload::Push(int kind, const char* text, int64_t v1, int64_t v2, int64_t v3)
{
    SDTaskEvent e;
    std::memset(&e, 0, sizeof(e));
    e.Kind = kind;
    if (text)
        CopyText(e.Text, sizeof(e.Text), text);
    e.Value1 = v1;
    e.Value2 = v2;
    e.Value3 = v3;
    m_Events.push_back(e);
}

// Ends a polled set after a failure: everything is cleaned up and event 11 is queued.
bool SDownload::Fail(int)
{
    // This frees every Transfer, so a caller that holds a Transfer pointer or reference must
    // return without touching it after Fail.
    Cancel();
    Push(SDTASK_EVENT_FAILED);
    return false;
}

// Opens or creates the temporary file and decides where the transfer starts. Returns a descriptor
// the caller closes, even when *complete is set, or -1 with the error reported. For a task of 1000
// bytes with a CRC, a file of 400 resumes at 400, one of 1200 is replaced by a fresh one, and one
// of exactly 1000 is complete if its CRC matches and replaced otherwise.
int SDownload::OpenTemp(const SDTask& task, const std::string& tmp, bool blocking, bool resume, int64_t* resumeAt,
                        bool* complete)
{
    *resumeAt = 0;
    *complete = false;
    bool existed = SIsPathExist(tmp.c_str());
    // A blocking download considers resuming whatever the flag says; a polled one without resume
    // begins with a new file.
    if (!blocking && existed && !resume) {
        SDeletePath(tmp.c_str());
        existed = false;
    }
    int fd = existed ? SOpenFile(tmp.c_str(), SFILE_WRITE) : SCreateFile(tmp.c_str(), 0);
    if (fd < 0) {
        Report(task.LocalPath, task.Url, -1, errno,
               blocking ? "File can't open or create in the procession of set the block curl!"
                        : "File can't open or create when download with unblock curl!");
        m_nLastError = SDOWNLOAD_ERR_FILE;
        return -1;
    }
    bool restart = false;
    // Without a CRC a wrongly joined file would go unnoticed, so old content is then never
    // resumed: *resumeAt stays 0 and the rewind below empties the file.
    if (existed && task.Crc != 0 && (blocking || resume)) {
        int64_t s = SGetFileSize(fd);
        if (s < task.Size)
            *resumeAt = s < 0 ? 0 : s;
        else if (s > task.Size)
            restart = true;
        else if (FileHasCrc(tmp.c_str(), task.Crc))
            *complete = true;  // nothing is left to ask for: a range at the end would only earn a 416
        else
            restart = true;
    }
    if (restart) {
        SCloseFile(fd);
        if (!SDeletePath(tmp.c_str())) {
            Report(task.LocalPath, task.Url, -1, errno,
                   blocking ? "Delete file failed when deal the reconnection in the procession of using the block curl."
                            : "Can't delete file when deal the break point in the procession of unblock download!");
            m_nLastError = SDOWNLOAD_ERR_FILE;
            return -1;
        }
        fd = SCreateFile(tmp.c_str(), 0);
        if (fd < 0) {
            Report(task.LocalPath, task.Url, -1, errno,
                   blocking ? "Create file failed when deal the reconnection in the procession of using the block curl."
                            : "Can't create file when deal the break point in the procession of unblock download!");
            m_nLastError = SDOWNLOAD_ERR_FILE;
            return -1;
        }
    }
    // A file written from *resumeAt on must not keep older bytes behind the new ones.
    if (!*complete && !RewindFile(fd, *resumeAt)) {
        Report(task.LocalPath, task.Url, -1, errno,
               blocking ? "File can't open or create in the procession of set the block curl!"
                        : "File can't open or create when download with unblock curl!");
        SCloseFile(fd);
        m_nLastError = SDOWNLOAD_ERR_FILE;
        return -1;
    }
    return fd;
}

// Sets up one easy handle for either kind of download. fd must stay valid for as long as the
// handle may run, because the callback reads through it at each write. t is used by polled
// transfers alone; a blocking call passes null.
CURLcode SDownload::SetOptions(CURL* easy, const SDTask& task, int* fd, bool blocking, int64_t resumeAt, Transfer* t)
{
    CURLcode rc = CURLE_OK;
    // Keeps the first failure and skips the options after it. value keeps its exact type, which
    // matters because curl_easy_setopt is variadic and expects long or curl_off_t, not int.
    auto set = [&](CURLoption opt, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(easy, opt, value);
    };
    set(CURLOPT_URL, task.Url);
    set(CURLOPT_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_WRITEFUNCTION, &WriteToFile);
    set(CURLOPT_WRITEDATA, static_cast<void*>(fd));
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_nConnectTimeout));
    set(CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(m_nSpeedLimit));
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_MAXFILESIZE_LARGE, kMaxFileSize);
    // A stalled transfer ends as a time-out instead of hanging for ever.
    set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(m_nLowSpeedLimit));
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_nLowSpeedTime));
    // The short DNS cache time makes repeated attempts look the host up again. For polled
    // transfers, Progress is called only because NOPROGRESS is set to 0.
    if (blocking) {
        set(CURLOPT_DNS_CACHE_TIMEOUT, 5L);
        set(CURLOPT_RESUME_FROM, static_cast<long>(resumeAt));
    } else {
        set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_XFERINFOFUNCTION, &SDownload::Progress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(t));
        set(CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeAt));
    }
    return rc;
}

// Without a stop check this is plain curl_easy_perform. With one, the handle runs in a multi
// handle of its own, so the wait can be cut into short pieces. The easy handle still belongs to
// the caller and can be queried and run again afterwards.
CURLcode SDownload::PerformBlocking(CURL* easy)
{
    if (!m_StopCheck)
        return curl_easy_perform(easy);
    // Asked before any traffic too, so a stop raised during the pause between two attempts sends
    // no further request.
    if (StopAsked())
        return CURLE_ABORTED_BY_CALLBACK;
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int left = 0;
        // The result is copied out here because the message is no longer valid once the handle is
        // removed.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        if (StopAsked()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns early when there is traffic, so the 100 ms limit the reaction to a stop and do
        // not slow the transfer.
        curl_multi_poll(multi, nullptr, 0, kStopCheckMs, nullptr);
    }
    // Detached before the multi handle is freed, so the caller can run the easy handle again.
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return result;
}

// Fetches the tasks in order and stops at the first failure; files already moved into place stay
// there. An empty list is a success. A task whose target already has the wanted CRC is skipped,
// while one with CRC 0 is fetched each time.
bool SDownload::BlockDownload(const SDTask* tasks, int count)
{
    // A polled set still under way ends here and loses its temporary files.
    Cancel();
    CURL* easy = curl_easy_init();
    if (!easy) {
        m_nLastError = SDOWNLOAD_ERR_HANDLE;
        Report(nullptr, nullptr, -1, errno, "Create easy curl failed in the procession of the block download!");
        return false;
    }
    if (count < 1 || !tasks) {
        m_nRetry = kDefaultRetry;
        curl_easy_cleanup(easy);
        return true;
    }
    // The code to report when a task finds the budget used up before its first attempt: that of
    // the last failed attempt, or a time-out if there was none.
    int lastCode = CURLE_OPERATION_TIMEDOUT;
    for (int i = 0; i < count; ++i) {
        const SDTask task = SafeTask(tasks[i]);
        if (task.Crc != 0 && SIsPathExist(task.LocalPath) && FileHasCrc(task.LocalPath, task.Crc))
            continue;
        const std::string tmp = std::string(task.LocalPath) + ".tmp";
        int64_t resumeAt = 0;
        bool complete = false;
        int fd = OpenTemp(task, tmp, true, true, &resumeAt, &complete);
        if (fd < 0) {
            curl_easy_cleanup(easy);
            return false;
        }
        if (complete) {
            SCloseFile(fd);
            if (!MoveIntoPlace(tmp, task)) {
                curl_easy_cleanup(easy);
                return false;
            }
            continue;
        }
        // Clears the options of the previous task but keeps the handle's live connections and DNS
        // cache for the next one.
        curl_easy_reset(easy);
        CURLcode rc = SetOptions(easy, task, &fd, true, resumeAt, nullptr);
        if (rc != CURLE_OK) {
            SCloseFile(fd);
            Report(task.LocalPath, task.Url, rc, errno, " in the procession of setting block download option!");
            m_nLastError = rc;
            curl_easy_cleanup(easy);
            return false;
        }
        // The retry budget is shared by all tasks of the call.
        int64_t attemptStart = resumeAt;
        CURLcode code = CURLE_OK;
        for (;;) {
            // m_nRetry counts attempts, the first one included. With 2 left, the first attempt
            // lowers it to 1, the second to 0, and a failure then ends the task.
            if (m_nRetry <= 0) {
                code = static_cast<CURLcode>(lastCode);
                break;
            }
            --m_nRetry;
            code = PerformBlocking(easy);
            if (code == CURLE_OK)
                break;
            lastCode = code;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            if (!IsRetryable(code, status) || m_nRetry <= 0 || StopAsked())
                break;
            SPauseMs(kRetryWaitMs);
            // After these two errors the resumed part is given up. Resumed at 400 and broken off
            // at 700, a partial transfer is cut back to 400 and asks from there; a time-out cuts
            // the file to 0 and asks for all of it.
            if (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_RANGE_ERROR)
                attemptStart = 0;
            // The repeated request asks for the same bytes again, so drop what the failed one wrote.
            if (!RewindFile(fd, attemptStart) ||
                curl_easy_setopt(easy, CURLOPT_RESUME_FROM, static_cast<long>(attemptStart)) != CURLE_OK)
                break;
        }
        if (code != CURLE_OK) {
            SCloseFile(fd);
            SDeletePath(tmp.c_str());
            Report(task.LocalPath, task.Url, code, errno, ". Happened in the block download. Can't download the file!");
            m_nLastError = code;
            curl_easy_cleanup(easy);
            return false;
        }
        SCloseFile(fd);
        // Checked before the move, so a bad download does not replace the target. A mismatch here
        // is not tried again, unlike in a polled set.
        if (task.Crc != 0 && !FileHasCrc(tmp.c_str(), task.Crc)) {
            SDeletePath(tmp.c_str());
            Report(task.LocalPath, task.Url, -1, errno, "Block download successfully, but check download file's crc failed.");
            m_nLastError = SDOWNLOAD_ERR_NONE;
            curl_easy_cleanup(easy);
            return false;
        }
        if (!MoveIntoPlace(tmp, task)) {
            curl_easy_cleanup(easy);
            return false;
        }
    }
    // After a successful call the budget is back at the default, so a count from
    // SetRetryAndTimeout lasts no longer than that.
    m_nRetry = kDefaultRetry;
    curl_easy_cleanup(easy);
    return true;
}

// Tries the move once and does not delete the temporary file on failure. Where that file is still
// there, the next call with the same CRC finds it complete and only has to move it.
bool SDownload::MoveIntoPlace(const std::string& tmp, const SDTask& task)
{
    if (SReplaceFileByMove(tmp.c_str(), task.LocalPath))
        return true;
    // Saved first, because building the message and writing the log can change errno.
    int err = errno;
    Report(task.LocalPath, task.Url, -1, err,
           "Can't remove file " + tmp + " to file " + task.LocalPath +
               " in the process of the block download! Errno:" + std::to_string(err));
    return false;
}

// Starts a polled set and returns once the first requests are under way; the rest happens in
// PopEvent. full also frees the old multi handle, while otherwise it is kept along with its open
// connections. A failure for one task ends the whole set.
bool SDownload::UnblockDownload(const SDTask* tasks, int count, bool resume, bool full)
{
    // Deletes the temporary files of a set this object still holds. Only files without a transfer
    // here, such as those left by Close, can be resumed below.
    CleanUp(true, full);
    m_Events.clear();
    if (!m_pMulti)
        m_pMulti = curl_multi_init();
    if (!m_pMulti) {
        m_nLastError = SDOWNLOAD_ERR_HANDLE;
        Report(nullptr, nullptr, -1, errno, "Multi curl init failed!");
        Push(SDTASK_EVENT_FAILED);
        return false;
    }
    if (count < 1 || !tasks) {
        m_nLastError = SDOWNLOAD_ERR_HANDLE;
        Report(nullptr, nullptr, -1, errno, "No task in the process of the unblock download!");
        Push(SDTASK_EVENT_FAILED);
        return false;
    }
    // From here on PopEvent hands out events, including the one a failure below queues.
    m_bIdle = 0;
    m_nTotalBytes = 0;
    m_nDoneBytes = 0;
    m_nSinceSample = 0;
    // Both clocks start now, so the first rate covers the time since the start of the set.
    m_nLastProgress = m_nLastSample = SGetMilliSecondes();
    m_Rates.clear();
    Push(SDTASK_EVENT_START, nullptr, count);

    for (int i = 0; i < count; ++i) {
        const SDTask task = SafeTask(tasks[i]);
        if (task.Crc != 0 && SIsPathExist(task.LocalPath) && FileHasCrc(task.LocalPath, task.Crc)) {
            Push(SDTASK_EVENT_FILE_DONE, task.LocalPath);
            continue;
        }
        // Files already in place are not part of the total.
        m_nTotalBytes += task.Size;
        auto t = std::make_unique<Transfer>();
        t->Owner = this;
        t->Task = task;
        t->TmpPath = std::string(task.LocalPath) + ".tmp";
        // Each transfer has its own count, unlike the budget a blocking call shares among its
        // tasks.
        t->RetriesLeft = m_nRetry;
        bool complete = false;
        t->Fd = OpenTemp(task, t->TmpPath, false, resume, &t->ResumedAt, &complete);
        if (t->Fd < 0)
            return Fail(SDTASK_EVENT_FAILED);
        if (complete) {
            // The whole file is already in the temporary file: finish it without a transfer.
            SCloseFile(t->Fd);
            if (!RenameFile(t->TmpPath.c_str(), task.LocalPath)) {
                Report(task.LocalPath, task.Url, -1, errno, "Renaming file failed!");
                return Fail(SDTASK_EVENT_FAILED);
            }
            // The size is in the total, so it is counted as done as well.
            m_nDoneBytes += task.Size;
            Push(SDTASK_EVENT_FILE_DONE, task.LocalPath);
            continue;
        }
        t->Easy = curl_easy_init();
        Transfer* raw = t.get();
        // Stored before the handle is checked, so that Fail also closes the file and deletes it.
        // raw is needed because t is empty after the move.
        m_Transfers.push_back(std::move(t));
        if (!raw->Easy) {
            m_nLastError = SDOWNLOAD_ERR_HANDLE;
            Report(task.LocalPath, task.Url, -1, errno, "Easy curl init failed when using unblock download curl!");
            return Fail(SDTASK_EVENT_FAILED);
        }
        CURLcode rc = SetOptions(raw->Easy, task, &raw->Fd, false, raw->ResumedAt, raw);
        if (rc != CURLE_OK) {
            m_nLastError = rc;
            Report(task.LocalPath, task.Url, rc, errno, " in the procession of setting unblock download option!");
            return Fail(SDTASK_EVENT_FAILED);
        }
        // Resuming at 400 of 1000 bytes starts the count at 400; the other 600 follow when the
        // file is finished.
        m_nDoneBytes += raw->ResumedAt;
        CURLMcode mc = curl_multi_add_handle(m_pMulti, raw->Easy);
        if (mc != CURLM_OK) {
            m_nLastError = mc + SDOWNLOAD_ERR_MULTI_BASE;
            Report(task.LocalPath, task.Url, -1, errno, "MultiCode " + std::to_string(mc));
            return Fail(SDTASK_EVENT_FAILED);
        }
    }
    // Transfers above the limit wait inside libcurl. The limit is set before the first perform so
    // that it holds from the first connection.
    CURLMcode mc = curl_multi_setopt(m_pMulti, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(m_nMaxConnections));
    if (mc != CURLM_OK) {
        m_nLastError = mc + SDOWNLOAD_ERR_MULTI_BASE;
        Report(nullptr, nullptr, -1, errno,
               "MultiCode " + std::to_string(mc) + " when set the curlmopt_max_total_connections! ");
        return Fail(SDTASK_EVENT_FAILED);
    }
    int running = 0;
    mc = curl_multi_perform(m_pMulti, &running);
    if (mc != CURLM_OK) {
        m_nLastError = mc + SDOWNLOAD_ERR_MULTI_BASE;
        Report(nullptr, nullptr, -1, errno, "MultiCode " + std::to_string(mc));
        return Fail(SDTASK_EVENT_FAILED);
    }
    // Pushed last, so this is the first event the caller gets, ahead of those for files already in
    // place and the start event.
    if (!m_Transfers.empty() && m_Transfers.front()->Task.Url[0])
        Push(SDTASK_EVENT_NEXT, UrlFileName(m_Transfers.front()->Task.Url).c_str());
    return true;
}

// Lets libcurl work once and wait once. It returns false only after Fail, when the set and the
// multi handle are gone.
bool SDownload::DoMulPerform(int* running)
{
    long timeout = -1;
    curl_multi_timeout(m_pMulti, &timeout);
    int waitMs = 1000;
    // A timer of 300 ms waits 300 ms and one of 5000 waits 1000. With no timer (-1) or one already
    // due (0), libcurl runs first and the wait is up to 1000 ms, so a poll can block its caller
    // about that long.
    if (timeout >= 1 && timeout < 2000)
        waitMs = static_cast<int>(timeout);
    CURLMcode mc = CURLM_OK;
    if (timeout < 1) {
        mc = curl_multi_perform(m_pMulti, running);
        if (mc != CURLM_OK) {
            m_nLastError = mc + SDOWNLOAD_ERR_MULTI_BASE;
            Report(nullptr, nullptr, -1, errno, "MultiCode " + std::to_string(mc));
            return Fail(SDTASK_EVENT_FAILED);
        }
    }
    // curl_multi_wait instead of select: it has no limit on descriptor numbers.
    int numFds = 0;
    mc = curl_multi_wait(m_pMulti, nullptr, 0, waitMs, &numFds);
    // A failed wait does not end the set; the next poll tries again.
    if (mc != CURLM_OK)
        return true;
    mc = curl_multi_perform(m_pMulti, running);
    if (mc != CURLM_OK) {
        m_nLastError = mc + SDOWNLOAD_ERR_MULTI_BASE;
        Report(nullptr, nullptr, -1, errno, "MultiCode " + std::to_string(mc));
        return Fail(SDTASK_EVENT_FAILED);
    }
    return true;
}

SDownload::Transfer* SDownload::Find(CURL* easy)
{
    for (auto& t : m_Transfers)
        if (t->Easy == easy)
            return t.get();
    return nullptr;
}

// Takes one transfer out of the set and puts it back so that it starts again.
bool SDownload::ReAdd(Transfer* t)
{
    // libcurl starts a finished easy handle again only after it was removed and added anew.
    if (curl_multi_remove_handle(m_pMulti, t->Easy) != CURLM_OK) {
        Report(t->Task.LocalPath, t->Task.Url, -1, errno,
               "Unblock download module trying download again failed when multi_remove_handle");
        return Fail(SDTASK_EVENT_FAILED);
    }
    if (curl_multi_add_handle(m_pMulti, t->Easy) != CURLM_OK) {
        Report(t->Task.LocalPath, t->Task.Url, -1, errno,
               "Unblock download module trying download again failed when multi_add_handle");
        return Fail(SDTASK_EVENT_FAILED);
    }
    return true;
}

// Prepares a transfer to run again: from 0 on a fresh file, or from where it started before.
bool SDownload::RestartTransfer(Transfer* t, bool fromZero, const char* const messages[4])
{
    const SDTask& task = t->Task;
    if (fromZero) {
        SCloseFile(t->Fd);
        // Marks the file as closed, so that the cleaning in Fail does not close the same number
        // again.
        t->Fd = -1;
        if (!SDeletePath(t->TmpPath.c_str())) {
            Report(task.LocalPath, task.Url, -1, errno, messages[0]);
            return Fail(SDTASK_EVENT_FAILED);
        }
        t->Fd = SCreateFile(t->TmpPath.c_str(), 0);
        if (t->Fd < 0) {
            Report(task.LocalPath, task.Url, -1, errno, messages[1]);
            return Fail(SDTASK_EVENT_FAILED);
        }
        // The resumed bytes are gone from the file, so they are no longer done.
        m_nDoneBytes -= t->ResumedAt;
        t->ResumedAt = 0;
    } else if (!RewindFile(t->Fd, t->ResumedAt)) {
        // The repeated request asks for the same bytes again, so drop what the failed one wrote.
        Report(task.LocalPath, task.Url, -1, errno, messages[1]);
        return Fail(SDTASK_EVENT_FAILED);
    }
    // The handle still carries the old offset, which would be wrong for a file that now starts at
    // 0.
    if (curl_easy_setopt(t->Easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t->ResumedAt)) != CURLE_OK) {
        Report(task.LocalPath, task.Url, -1, errno, messages[2]);
        return Fail(SDTASK_EVENT_FAILED);
    }
    if (curl_easy_setopt(t->Easy, CURLOPT_WRITEDATA, static_cast<void*>(&t->Fd)) != CURLE_OK) {
        Report(task.LocalPath, task.Url, -1, errno, messages[3]);
        return Fail(SDTASK_EVENT_FAILED);
    }
    // libcurl counts from 0 again. With the old value of, say, 700 kept, the first 700 new bytes
    // would be missing from the rate.
    t->PrevReceived = 0;
    return true;
}

// Moves the file, trying up to 20 times in a row without a pause, and falls back to copying.
bool SDownload::RenameFile(const char* tmp, const char* local)
{
    for (int i = 0; i < kRenameTries; ++i)
        if (SReplaceFileByMove(tmp, local))
            return true;
    if (!SReplaceFileByCopy(tmp, local))
        return false;
    // The new file is in place; a temporary file that cannot be removed only costs space.
    SDeletePath(tmp);
    return true;
}

// Settles one finished transfer: repeats it, puts its file in place or ends the set. running is
// the count from this poll, or -1 when libcurl was not run in it. *giveFalse is set when the
// transfer was restarted, and PopEvent then reports nothing for this call.
void SDownload::HandleDone(CURL* easy, CURLcode result, int running, bool* giveFalse)
{
    Transfer* t = Find(easy);
    if (!t)
        return;
    if (result != CURLE_OK) {
        long status = 0;
        // Read before the handle is added again, since a new run replaces the stored status.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (IsRetryable(result, status) && t->RetriesLeft > 0) {
            --t->RetriesLeft;
            curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 5L);
            static const char* const kMessages[4] = {
                "Unblock download module trying download again failed when delete file for dealing break point!",
                "Unblock download module trying download again failed when create file for dealing break point!",
                "Unblock download module trying download again failed when set_resume_from for dealing break point!",
                "Unblock download module trying download again failed when set writedata for dealing break point!",
            };
            bool fromZero = result == CURLE_OPERATION_TIMEDOUT || result == CURLE_RANGE_ERROR;
            // On failure the closing event is already queued and t is freed, so nothing more may
            // be done here.
            if (!RestartTransfer(t, fromZero, kMessages) || !ReAdd(t))
                return;
            // The pause blocks the thread that polls, and the other transfers of the set wait with
            // it.
            SPauseMs(kRetryWaitMs);
            *giveFalse = true;
            return;
        }
        // Reported before Cancel, which frees t.
        Report(t->Task.LocalPath, t->Task.Url, result, errno, "  All failed!");
        Cancel();
        Push(SDTASK_EVENT_FAILED);
        m_nLastError = result;
        return;
    }
    // With CRC 0 a transfer that libcurl calls successful is accepted as it is.
    if (t->Task.Crc == 0 || FileHasCrc(t->TmpPath.c_str(), t->Task.Crc)) {
        CURLMcode mc = curl_multi_remove_handle(m_pMulti, easy);
        if (mc != CURLM_OK) {
            Report(t->Task.LocalPath, t->Task.Url, -1, errno,
                   "When one mission complete, multi_remove_handle failed! Multi error number:" + std::to_string(mc));
            m_nLastError = mc + SDOWNLOAD_ERR_MULTI_BASE;
            Fail(SDTASK_EVENT_FAILED);
            return;
        }
        SCloseFile(t->Fd);
        t->Fd = -1;
        // The name and the resumed count are copied because t is freed below, before the events
        // and the byte count need them.
        const std::string local = t->Task.LocalPath;
        if (!RenameFile(t->TmpPath.c_str(), local.c_str())) {
            Report(t->Task.LocalPath, t->Task.Url, -1, errno, "Renaming file failed!");
            Fail(SDTASK_EVENT_FAILED);
            return;
        }
        const int64_t resumed = t->ResumedAt;
        curl_easy_cleanup(easy);
        t->Easy = nullptr;
        m_Transfers.erase(std::find_if(m_Transfers.begin(), m_Transfers.end(),
                                       [t](const std::unique_ptr<Transfer>& p) { return p.get() == t; }));
        // The closing event goes in before the file event so that it comes out after it. When
        // libcurl was not run in this poll, running is -1 and a later PopEvent closes the set.
        if (m_Transfers.empty() && running == 0 && !m_bPaused) {
            Push(SDTASK_EVENT_ALL_DONE);
            // The set is finished: free it so that later polls report nothing more.
            Cancel();
        }
        Push(SDTASK_EVENT_FILE_DONE, local.c_str());
        // Resumed bytes were counted when the transfer started.
        int64_t size = SGetPathSize(local.c_str());
        // A file of 1000 bytes resumed at 400 adds 600 here, which makes 1000 with the 400 counted
        // at its start.
        if (size > 0)
            m_nDoneBytes += size - resumed;
        if (!m_Transfers.empty())
            Push(SDTASK_EVENT_NEXT, UrlFileName(m_Transfers.front()->Task.Url).c_str());
        return;
    }
    // A wrong CRC uses up the same retries as a network error. The file is fetched from 0, since
    // resuming would keep the bad bytes.
    if (t->RetriesLeft > 0) {
        --t->RetriesLeft;
        static const char* const kMessages[4] = {
            "Delete file error! Failure is in the procession of checking crc, when one task complete!",
            "Create file error! Failure is in the procession of checking crc, when one task complete!",
            "Set curl option error! Failure is in the procession of checking crc, when one task complete!",
            "Set curl option error! Failure is in the procession of checking crc, when one task complete!",
        };
        if (!RestartTransfer(t, true, kMessages) || !ReAdd(t))
            return;
        SPauseMs(kRetryWaitMs);
        *giveFalse = true;
        return;
    }
    Report(t->Task.LocalPath, t->Task.Url, -1, errno, "Get the limit of try times, when check crc in one task complete!");
    Fail(SDTASK_EVENT_FAILED);
}

// Drives the set and hands out one event. False means there is nothing at this moment, not that
// the set is over; the end is announced by event 10 or 11. The caller has to keep calling, because
// the transfers advance from here. While paused, even queued events are held back.
bool SDownload::PopEvent(SDTaskEvent* event)
{
    if (m_bIdle || m_bPaused)
        return false;
    int running = -1;
    // libcurl runs only when no event waits, so queued events are returned without the wait for
    // the network.
    if (m_Events.empty() && m_pMulti) {
        // Fail has queued the closing event, and the next call returns it.
        if (!DoMulPerform(&running)) {
            Report(nullptr, nullptr, -1, errno, "DoMulPerform failed when pop task event!");
            return false;
        }
    }
    if (m_pMulti) {
        int left = 0;
        // One finished transfer is handled per call; messages of others stay in libcurl for the
        // following calls.
        CURLMsg* msg = curl_multi_info_read(m_pMulti, &left);
        if (msg && msg->msg == CURLMSG_DONE) {
            // Handle and result are copied because HandleDone removes the handle, which makes msg
            // invalid.
            CURL* easy = msg->easy_handle;
            CURLcode result = msg->data.result;
            bool giveFalse = false;
            HandleDone(easy, result, running, &giveFalse);
            if (giveFalse)
                return false;
        } else if (!msg && m_Transfers.empty() && running == 0 && !m_bPaused) {
            // Reached when no transfer is left, for example when all files were already in place:
            // the file events come out first, then the start event, and the next call ends the set
            // here.
            Push(SDTASK_EVENT_ALL_DONE);
            Cancel();
        }
    }
    if (m_Events.empty())
        return false;
    const SDTaskEvent last = m_Events.back();
    m_Events.pop_back();
    // The set ends with event 10 or 11: progress events still below it are stale, and a finished
    // set hands out nothing more.
    if (last.Kind == SDTASK_EVENT_ALL_DONE || last.Kind == SDTASK_EVENT_FAILED)
        m_Events.clear();
    // event may be null; the event is then taken off and dropped.
    if (event)
        *event = last;
    return true;
}

// Called by libcurl while it runs a transfer. It gathers received bytes and queues progress and
// rate events on clocks shared by the whole set. The result is 0 throughout, since another value
// would abort the transfer.
int SDownload::Progress(void* ctx, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    Transfer* t = static_cast<Transfer*>(ctx);
    SDownload* d = t->Owner;
    if (d->m_Transfers.empty())
        return 0;
    const double now = static_cast<double>(dlNow);
    if (now > t->PrevReceived)
        d->m_nSinceSample += static_cast<int64_t>(now - t->PrevReceived);
    t->PrevReceived = now;
    const uint32_t ms = SGetMilliSecondes();
    // Unsigned subtraction stays right when the millisecond counter wraps: 0x60 - 0xFFFFFFF0 is
    // 0x70, or 112 ms. The clock is shared, so the set as a whole reports progress at most once in
    // 101 ms.
    if (ms - d->m_nLastProgress >= 101) {
        d->m_nLastProgress = ms;
        // Without a known total length there is no progress event. GetSpeed counts bytes per
        // millisecond, so 400 becomes 409600, roughly bytes per second.
        if (dlNow > 0 && dlTotal > 0 && dlTotal >= dlNow)
            d->Push(SDTASK_EVENT_PROGRESS, t->Task.LocalPath, dlNow, dlTotal,
                    static_cast<int64_t>(d->GetSpeed() * 1024));
    }
    const uint32_t elapsed = ms - d->m_nLastSample;
    if (elapsed > 1000) {
        if (d->m_nTotalBytes != 0)
            d->Push(SDTASK_EVENT_OVERALL, nullptr, d->m_nDoneBytes, d->m_nTotalBytes);
        // 500000 bytes in 1250 ms give a rate of 400 bytes per millisecond.
        if (d->m_nSinceSample > 0)
            t->Rate = static_cast<double>(d->m_nSinceSample) / elapsed;
        d->m_nLastSample = ms;
        d->m_nSinceSample = 0;
        // Keeps the last five samples, so their mean smooths short jumps in speed.
        if (d->m_Rates.size() >= 5)
            d->m_Rates.erase(d->m_Rates.begin());
        d->m_Rates.push_back(static_cast<int64_t>(t->Rate));
        int64_t sum = 0;
        for (int64_t r : d->m_Rates)
            sum += r;
        int64_t avg = sum / static_cast<int64_t>(d->m_Rates.size());
        if (avg < 0)
            avg = 0;
        // Bytes divided by bytes per millisecond give the milliseconds left: 6000000 bytes at 400
        // are 15000. A mean of 0 reports 0 and avoids the division.
        int64_t left = avg ? (d->m_nTotalBytes - d->m_nDoneBytes) / avg : 0;
        d->Push(SDTASK_EVENT_RATE, nullptr, avg, left);
    }
    return 0;
}

// Adds up the last sampled rates, in bytes per millisecond, which is about kilobytes per second.
double SDownload::GetSpeed()
{
    if (m_bIdle)
        return 0;
    double sum = 0;
    for (auto& t : m_Transfers)
        sum += t->Rate;
    return sum;
}

// Zero keeps a value. A new retry count applies to transfers created later, while the time-out
// also reaches handles that exist already. Returns the libcurl code for the last handle, or 0 when
// there is none.
int SDownload::SetRetryAndTimeout(int retries, int connectTimeoutSec)
{
    if (retries != 0)
        m_nRetry = retries;
    if (connectTimeoutSec != 0)
        m_nConnectTimeout = connectTimeoutSec;
    if (!m_pMulti)
        return 0;
    int rc = 0;
    for (auto& t : m_Transfers)
        rc = curl_easy_setopt(t->Easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_nConnectTimeout));
    return rc;
}

bool SDownload::SetSpeedLimit(int kibPerSec)
{
    int64_t bytes = static_cast<int64_t>(kibPerSec) * 1024;
    // 100 becomes 102400 bytes per second, and 3000000 is capped at INT_MAX. Negative values
    // become 0, which libcurl takes as no limit.
    m_nSpeedLimit = static_cast<int>(std::min<int64_t>(std::max<int64_t>(bytes, 0), INT_MAX));
    // False does not mean the value was refused: it is stored for later downloads, but no running
    // set took it over.
    if (m_bIdle || !m_pMulti)
        return false;
    bool ok = true;
    // The option is set before ok is looked at, so one failure does not keep the other handles
    // from getting the limit.
    for (auto& t : m_Transfers)
        ok = curl_easy_setopt(t->Easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(m_nSpeedLimit)) ==
                 CURLE_OK &&
             ok;
    return ok;
}

// As with the speed limit, a valid number is stored even when the result is false. libcurl reads 0
// as no limit.
bool SDownload::SetMaxConnections(int n)
{
    if (n < 0)
        return false;
    m_nMaxConnections = n;
    if (m_bIdle || !m_pMulti)
        return false;
    return curl_multi_setopt(m_pMulti, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(n)) == CURLM_OK;
}

// Halts the transfers without closing files or handles. False when already paused or when there is
// no set to pause.
bool SDownload::Pause()
{
    if (m_bPaused || !m_pMulti)
        return false;
    for (auto& t : m_Transfers)
        curl_easy_pause(t->Easy, CURLPAUSE_ALL);
    m_bPaused = 1;
    return true;
}

bool SDownload::Resume()
{
    if (!m_bPaused || !m_pMulti)
        return false;
    // libcurl may deliver data it held back from within this call, so the write callback can run
    // here.
    for (auto& t : m_Transfers)
        curl_easy_pause(t->Easy, CURLPAUSE_CONT);
    m_bPaused = 0;
    return true;
}

// The caller owns the result and ends it with Release.
IDownload* CreateDownloader()
{
    return new SDownload();
}

// Belongs before the first use of a downloader, while no other thread uses libcurl; each success
// is matched by one SDownloadGlobalCleanup.
bool SDownloadGlobalInit()
{
    return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

// Called after the last downloader is released, since their handles still need libcurl until then.
void SDownloadGlobalCleanup()
{
    curl_global_cleanup();
}
