// The auto-updater's worker thread: download, join, unpack, install and record the new versions.
#include "shell/gameios/update_exec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/log.h"
#include "base/sevenzip.h"
#include "file/ini_file.h"
#include "file/pak_manager.h"
#include "system/filesys.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

// How long a full ring may hold back an update event before it is dropped (ms).
constexpr uint32_t kRingWaitMs = 5000;
// The longest one wait for the confirmation answer; the answer and the stop wake the thread.
constexpr uint32_t kConfirmWaitMs = 1000;

// Shared by all updater objects in the process, so two of them don't hand out the same ticket. 0
// is kept for "no question open", which is why counting starts at 1 and WaitForConfirm skips 0
// after a wrap.
std::atomic<int32_t> g_NextTicket{1};

// Refuses text that doesn't fit with its terminator instead of cutting it: 256 characters into a
// 256-byte field fail and leave dest untouched. A cut URL or path would name a different file.
bool CopyText(char* dest, size_t size, const std::string& text)
{
    if (text.size() >= size)
        return false;
    std::memcpy(dest, text.c_str(), text.size() + 1);
    return true;
}

// write() may take only part of the data, so the loop goes on from where it stopped and repeats a
// call broken by a signal. A result of 0 counts as failure, since it would otherwise loop for
// ever.
bool WriteAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 1023 characters is cut, which suits log lines but not paths that are to be opened.
std::string Fmt(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

std::string VersionText(const SVERSION& v)
{
    return Fmt("%d_%d_%d_%d", int(v.m_Major), int(v.m_Minor), int(v.m_Revision), int(v.m_Build));
}

// False for a missing or unreadable file as well as for a wrong checksum. Callers test for an
// expected value of 0 first, because 0 means there is nothing to compare with.
bool HasCrc(const std::string& path, uint32_t expected)
{
    uint32_t crc = 0;
    return SIsPathExist(path.c_str()) && SGetUpdateFileCrc(path.c_str(), &crc) && crc == expected;
}

}  // namespace

// Splits at the last slash: "a/b/c.pak" gives "a/b" and "c.pak", and "/c.pak" gives an empty
// folder. Without a slash it returns false and leaves both outputs alone. Either output may be
// null.
bool SSplitPath(const std::string& path, std::string* folder, std::string* name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    if (folder)
        *folder = path.substr(0, slash);
    if (name)
        *name = path.substr(slash + 1);
    return true;
}

bool SMoveUpdateFile(const char* source, const char* destination, bool rename)
{
    if (!source || !destination)
        return false;
    std::string folder;
    if (!SSplitPath(destination, &folder, nullptr))
        return false;
    // The folder is empty for a destination directly under the root, where there is nothing to
    // create.
    if (!folder.empty() && !SIsDirectory(folder.c_str()) && !SCreateDirectory(folder.c_str(), false))
        return false;
    if (rename)
        return SReplaceFileByMove(source, destination);

    // The source goes only after the copy has succeeded, so a failed install leaves the download
    // in place. A source that can't be removed doesn't make the call fail.
    if (!SReplaceFileByCopy(source, destination))
        return false;
    ::unlink(source);
    return true;
}

// Sets the eight version keys on top of the loaded file and then replaces the file's whole text in
// one call. The application and pak versions therefore change together.
bool SWriteLocalVersionFile(const char* path, const SVERSION& app, const SVERSION& pak)
{
    if (!path)
        return false;
    SIniFile ini;
    ini.Load(path);
    const char* sec = "Version";
    const char* keys[8] = {"MajorVersion",    "MinorVersion",    "RevisionVersion",    "BuildVersion",
                           "PakVersionMajor", "PakVersionMinor", "PakVersionRevision", "PakVersionBuild"};
    // Runs parallel to keys: the same index must mean the same field in both arrays.
    const uint32_t values[8] = {app.m_Major, app.m_Minor, app.m_Revision, app.m_Build,
                                pak.m_Major, pak.m_Minor, pak.m_Revision, pak.m_Build};
    for (int i = 0; i < 8; ++i)
        ini.WriteVal(sec, keys[i], std::to_string(values[i]).c_str());
    // A version file that doesn't exist is not created, and the call still counts as a success.
    if (!SIsPathExist(path))
        return true;
    std::string text;
    ini.ToText(text);
    return SReplaceFile(path, text.data(), text.size());
}

SExecUpdateThread::SExecUpdateThread() = default;

SExecUpdateThread::~SExecUpdateThread()
{
    // The worker uses the downloader and the ring until it ends, so it is told to stop and waited
    // for before either is freed. Without the request the wait would last for the rest of the
    // update.
    RequestStop(1);
    WaitForEnd();
    if (m_Download) {
        m_Download->Cancel();
        m_Download->Release();
        m_Download = nullptr;
    }
    delete m_Ring;
    delete[] m_RingBuf;
}

// Brings the object back to its starting state, so it can serve for another run. It must not be
// called while the worker runs, because it frees the ring and the downloader the worker uses. It
// also clears the log and the info, so SetInfo has to come after it.
bool SExecUpdateThread::Init()
{
    m_StopRequest.store(0, std::memory_order_release);
    m_Info.Clear();
    m_List.Clear();
    m_SelfListPath.clear();
    m_SelfDataPath.clear();
    if (m_Download) {
        m_Download->Cancel();
        m_Download->Release();
        m_Download = nullptr;
    }
    m_Log = nullptr;
    m_Running.store(0, std::memory_order_release);
    m_Error.store(0, std::memory_order_release);
    // The ring works inside m_RingBuf, so the ring is deleted before its buffer.
    delete m_Ring;
    m_Ring = nullptr;
    delete[] m_RingBuf;
    m_RingBuf = new (std::nothrow) char[kRingSize]();
    if (!m_RingBuf)
        return false;
    m_Ring = new (std::nothrow) SFifo;
    // After a failure m_Ring is null, and the push and pop methods then report failure or no
    // event. The buffer stays until the next Init or the destructor.
    if (!m_Ring || !m_Ring->Init(m_RingBuf, kRingSize, kMaxRecord)) {
        delete m_Ring;
        m_Ring = nullptr;
        return false;
    }
    return true;
}

bool SExecUpdateThread::SetInfo(SLog* log, const SUpdateAppInfo& info)
{
    // The log is borrowed: this class never deletes it, so it has to outlive the worker.
    m_Log = log;
    m_Info = info;
    // The self-update file names are passed along only: their paths stay empty, so no file of
    // theirs is ever deleted or written.
    m_SelfListPath.clear();
    m_SelfDataPath.clear();
    return true;
}

// Signals the reader's event, if one is set, after a record went in. It returns true so that
// PushRecord can end with it.
bool SExecUpdateThread::Queued()
{
    if (SEvent* wake = m_EventWake.load(std::memory_order_acquire))
        wake->Signal();
    return true;
}

// Writes one record to the ring. When the ring is full, a download event is given up at once,
// while an update event waits for room as long as the worker runs.
bool SExecUpdateThread::PushRecord(const SUpdateEvent& event)
{
    if (!m_Ring)
        return false;
    if (m_Ring->Write(&event, sizeof(event)))
        return Queued();
    if (event.Source != SUPDATE_SOURCE_UPDATE || !IsRunning())
        return false;
    // An update event must not be lost while the controller is draining a full ring: wait for
    // the controller's next read (it wakes this thread) or the stop.
    const uint32_t start = SGetMilliSecondes();
    bool written = false;
    // Raised before the write is tried again, not after. If the reader freed room between a failed
    // write and a later raise, it would see no flag, send no wake, and this thread would sleep
    // through its whole wait.
    m_WaitingForSpace.store(true);
    for (;;) {
        if (m_Ring->Write(&event, sizeof(event))) {
            written = true;
            break;
        }
        // Unsigned subtraction stays right when the millisecond clock wraps: from 4294967290 to 10
        // is 16 ms.
        const uint32_t waited = SGetMilliSecondes() - start;
        if (IsStopRequested() || waited >= kRingWaitMs)
            break;
        // Waits only for what is left of the limit, so early wakes don't extend it: after 1200 ms
        // at most 3800 ms remain.
        WaitForWork(kRingWaitMs - waited);
    }
    m_WaitingForSpace.store(false);
    return written && Queued();
}

bool SExecUpdateThread::PushUpdateEvent(int32_t kind, const char* text, int32_t a0, int32_t a1, int32_t a2,
                                        int32_t a3, int32_t a4, int32_t a5)
{
    SUpdateEvent ev{};
    ev.Source = SUPDATE_SOURCE_UPDATE;
    ev.Kind = kind;
    // Longer text is cut to the field and always terminated.
    if (text)
        std::snprintf(ev.Text, sizeof(ev.Text), "%s", text);
    const int32_t values[6] = {a0, a1, a2, a3, a4, a5};
    std::memcpy(ev.Values, values, sizeof(values));
    if (PushRecord(ev))
        return true;
    SWriteUpdateLog(m_Log, "Failed push update event.");
    return false;
}

bool SExecUpdateThread::PushDownloadEvent(const SDTaskEvent& event)
{
    SUpdateEvent ev{};
    ev.Source = SUPDATE_SOURCE_DOWNLOAD;
    ev.Kind = event.Kind;
    // Copies the full size of the target field, so SDTaskEvent::Text must be at least as large.
    // The last byte is then forced to zero in case the text filled it.
    std::memcpy(ev.Text, event.Text, sizeof(ev.Text));
    ev.Text[sizeof(ev.Text) - 1] = '\0';
    const int64_t values[3] = {event.Value1, event.Value2, event.Value3};
    // Each 64-bit value takes two 32-bit cells, low half first: 5000000000 becomes 705032704 and
    // 1. The reader has to join them as unsigned halves.
    for (int i = 0; i < 3; ++i) {
        const uint64_t v = static_cast<uint64_t>(values[i]);
        ev.Values[2 * i] = static_cast<int32_t>(static_cast<uint32_t>(v));
        ev.Values[2 * i + 1] = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
    }
    if (PushRecord(ev))
        return true;
    SWriteUpdateLog(m_Log, "Failed push download event.");
    return false;
}

// Returns the oldest record, or null when there is none. The pointer leads to m_Popped, so the
// next call overwrites it, and one reader at a time is assumed.
const SUpdateEvent* SExecUpdateThread::PopEvent()
{
    if (!m_Ring)
        return nullptr;
    uint32_t len = 0;
    const char* rec = m_Ring->Read(len);
    // A record of another size is taken from the ring but not delivered; the caller sees it as an
    // empty ring.
    if (!rec || len != sizeof(SUpdateEvent))
        return nullptr;
    std::memcpy(&m_Popped, rec, sizeof(m_Popped));
    if (m_WaitingForSpace.load())
        Wake();
    return &m_Popped;
}

void SExecUpdateThread::ClearEvents()
{
    if (m_Ring)
        m_Ring->Reset();
}

// Called from the reader's side while WaitForConfirm sleeps. The ticket must be the one of the
// open question, so a late answer to an earlier question can't decide the current one.
bool SExecUpdateThread::AnswerConfirm(int32_t ticket, int32_t answer)
{
    if (ticket == 0 || m_Ticket.load(std::memory_order_acquire) != ticket)
        return false;
    // -1 is the mark for "not answered yet", so an answer of -1 is stored as 1; otherwise the
    // worker would go on waiting. Only 0 declines.
    m_Answer.store(answer == -1 ? 1 : answer, std::memory_order_release);
    Wake();
    return true;
}

// 0 also stands for "no downloader made yet".
int SExecUpdateThread::GetDownloadStatus()
{
    return m_Download ? m_Download->GetLastError() : 0;
}

// Fills m_List from the outer list, using the facts from SetInfo. The stop flag is handed down so
// that a stop can end the work early, and a failure leaves its code in the error field.
bool SExecUpdateThread::GenOuterList(const SIniCtrl& outer)
{
    int32_t err = 0;
    if (SGenOuterList(outer, m_Info, m_List, &m_StopRequest, m_Log, &err))
        return true;
    SetError(err);
    return false;
}

// Works on the same m_List as GenOuterList. The list has to be complete before the worker starts,
// since RunUpdate reads and changes it without a lock.
bool SExecUpdateThread::GenInnerList(const SIniCtrl& inner)
{
    int32_t err = 0;
    if (SGenInnerList(inner, m_Info, m_List, &m_StopRequest, m_Log, &err))
        return true;
    SetError(err);
    return false;
}

int SExecUpdateThread::ThreadProc()
{
    // Set before the first event, because PushRecord waits for room only while the worker counts
    // as running.
    m_Running.store(1, std::memory_order_release);
    SWriteUpdateLog(m_Log, "Start update.");
    PushUpdateEvent(SUPDATE_EVENT_STARTED);
    bool self = false;
    const Result result = RunUpdate(&self);
    if (result != kOk) {
        // A stopped run ends without a failure event. A declined confirmation comes this way too,
        // since WaitForConfirm requests the stop itself.
        if (!IsStopRequested()) {
            SWriteUpdateLog(m_Log, "Update failed.");
            PushUpdateEvent(SUPDATE_EVENT_FAILED, nullptr,
                            result == kInstallFailed ? SUPDATE_FAIL_INSTALL : SUPDATE_FAIL_DOWNLOAD);
        }
    } else if (self) {
        // The application cannot replace its own files on this device: nothing is moved; the
        // launcher hears that a new application is needed.
        PushUpdateEvent(SUPDATE_EVENT_SELF_UPDATE);
    } else if (AfterSuccess() || IsStopRequested()) {
        // A stop that arrives during AfterSuccess still ends here, because the files are installed
        // by then.
        SWriteUpdateLog(m_Log, "Success update.");
        PushUpdateEvent(SUPDATE_EVENT_SUCCESS);
    } else {
        PushUpdateEvent(SUPDATE_EVENT_FAILED, nullptr, SUPDATE_FAIL_INSTALL);
    }
    // Cleared only after the last event, so that one may still wait for room in the ring.
    m_Running.store(0, std::memory_order_release);
    return 1;
}

// Runs the steps in a fixed order: decide what is needed, confirm, download, join, unpack,
// install. Each step changes the entries of m_List in place (paths and flags), and the next one
// relies on that. kInstallFailed is kept apart from kFailed so that ThreadProc can report the
// right reason.
SExecUpdateThread::Result SExecUpdateThread::RunUpdate(bool* selfUpdate)
{
    *selfUpdate = false;
    if (IsStopRequested())
        return kFailed;
    std::vector<SUpdateFileInfo>& files = m_List.m_Files;
    // An empty list is a success, so ThreadProc goes on to AfterSuccess, which may still raise the
    // recorded version.
    if (files.empty())
        return kOk;
    // The first entry decides the kind of run. In a self-update the other entries are dropped:
    // self A, pak B, self C leaves A and C.
    const bool self = files.front().m_UpdateSelf != 0;
    if (self) {
        std::vector<SUpdateFileInfo> kept;
        for (SUpdateFileInfo& f : files)
            if (f.m_UpdateSelf)
                kept.push_back(std::move(f));
        files.swap(kept);
    }

    int tasks = 0;
    for (SUpdateFileInfo& f : files) {
        if (IsStopRequested())
            return kFailed;
        // Download is the default; the checks below only take it back when the file on disk
        // already has the right checksum. This is how an interrupted run resumes.
        f.m_NeedDownload = 1;
        if (f.m_Immediate) {
            // always fetched
        } else if (f.m_Split) {
            // The joined file is already there and whole, so its parts are neither fetched nor
            // joined again.
            if (f.m_CrcBefore != 0 && HasCrc(f.m_DownloadPath, f.m_CrcBefore)) {
                f.m_NeedDownload = 0;
                f.m_NeedJoin = 0;
            }
        } else if (f.m_Compressed && f.m_CrcAfter != 0 && HasCrc(f.m_DownloadPath + ".dbk", f.m_CrcAfter)) {
            // Unpacked by an earlier, interrupted run.
            f.m_NeedDownload = 0;
            // The entry now looks just as UnpackFile would have left it, so UnpackFiles passes
            // over it and the install takes the .dbk file.
            f.m_Compressed = 0;
            f.m_DownloadPath += ".dbk";
        } else if (f.m_CrcBefore != 0 && HasCrc(f.m_DownloadPath, f.m_CrcBefore)) {
            // m_Compressed stays as it was: a fetched archive that was never unpacked still goes
            // through UnpackFiles.
            f.m_NeedDownload = 0;
        }
        if (f.m_NeedDownload)
            tasks += f.m_Split ? static_cast<int>(f.m_Parts.size()) : 1;
    }

    if (tasks > 0) {
        std::vector<SDTask> list;
        uint64_t total = 0;
        bool fits = true;
        for (const SUpdateFileInfo& f : files) {
            if (!f.m_NeedDownload)
                continue;
            // Adds one transfer. Once a URL or path doesn't fit, fits stays false and the whole
            // run is refused below, before anything is fetched. Sizes below zero add nothing to
            // the total.
            auto add = [&](const std::string& url, const std::string& path, uint32_t crc, int64_t size) {
                SDTask t{};
                fits = fits && CopyText(t.Url, sizeof(t.Url), url) && CopyText(t.LocalPath, sizeof(t.LocalPath), path);
                t.Crc = crc;
                t.Size = size;
                total += static_cast<uint64_t>(size > 0 ? size : 0);
                list.push_back(t);
            };
            if (f.m_Split) {
                for (const SUpdateSplitFileInfo& p : f.m_Parts)
                    add(p.m_Url, p.m_DownloadPath, p.m_Crc, p.m_Size);
            } else {
                add(f.m_Url, f.m_DownloadPath, f.m_CrcBefore, f.m_Size);
            }
        }
        if (!fits || static_cast<int>(list.size()) != tasks) {
            SetError(8);
            SWriteUpdateLog(m_Log, "Wrong index for downloading file.");
            return kFailed;
        }
        // Asked only when something has to be fetched; a run served entirely from files on disk
        // goes ahead without a question.
        if (m_Info.m_Flags & SUPDATE_FLAG_CONFIRM) {
            SWriteUpdateLog(m_Log, "UpdateInfo ",
                            Fmt("TotalUpdate Num:%d Size:%u\n", tasks, static_cast<unsigned>(total)).c_str());
            if (!WaitForConfirm(static_cast<uint64_t>(tasks), total))
                return kFailed;
        }
        if (!SIsDirectory(m_Info.m_DownloadDir.c_str()) && !SCreateDirectory(m_Info.m_DownloadDir.c_str(), false)) {
            SWriteUpdateLog(m_Log, "Failed create download folder ", m_Info.m_DownloadDir.c_str());
            return kFailed;
        }
        if (!DoDownLoadTask(true, list.data(), tasks))
            return kFailed;
    }

    // Sent even when no transfer was needed, so the reader sees the same sequence in both cases.
    PushUpdateEvent(SUPDATE_EVENT_DOWNLOADED);
    // Joining comes before unpacking, because a split archive can be opened only once it is whole.
    if (!JoinSplitFiles()) {
        SWriteUpdateLog(m_Log, "ProcMergeFiles Fail");
        return kFailed;
    }
    if (!UnpackFiles()) {
        SWriteUpdateLog(m_Log, "ProcCompressedFiles Fail");
        return kFailed;
    }
    // A self-update ends with its files ready in the download folder; InstallFiles is not reached.
    if (self) {
        *selfUpdate = true;
        return kOk;
    }
    return InstallFiles() ? kOk : kInstallFailed;
}

bool SExecUpdateThread::WaitForConfirm(uint64_t count, uint64_t bytes)
{
    int32_t ticket = g_NextTicket.fetch_add(1, std::memory_order_relaxed);
    if (ticket == 0)
        ticket = g_NextTicket.fetch_add(1, std::memory_order_relaxed);
    // The old answer is cleared before the ticket is published. The other way round, a quick
    // answer to the new ticket could be overwritten with -1 and lost.
    m_Answer.store(-1, std::memory_order_release);
    m_Ticket.store(ticket, std::memory_order_release);
    // The values are the count (low, high), the bytes (low, high) and then the ticket, which the
    // reader must give back to AnswerConfirm.
    PushUpdateEvent(SUPDATE_EVENT_CONFIRM, nullptr, static_cast<int32_t>(static_cast<uint32_t>(count)),
                    static_cast<int32_t>(static_cast<uint32_t>(count >> 32)),
                    static_cast<int32_t>(static_cast<uint32_t>(bytes)),
                    static_cast<int32_t>(static_cast<uint32_t>(bytes >> 32)), ticket);
    // The answer and the stop request wake the thread; the limit only bounds one wait.
    while (m_Answer.load(std::memory_order_acquire) == -1 && !IsStopRequested())
        WaitForWork(kConfirmWaitMs);
    // Closes the question: from here AnswerConfirm refuses this ticket.
    m_Ticket.store(0, std::memory_order_release);
    // A stop outranks an answer that came at the same time.
    if (IsStopRequested())
        return false;
    if (m_Answer.load(std::memory_order_acquire) == 0) {
        PushUpdateEvent(SUPDATE_EVENT_STOPPED);
        // Declining is the end of this run, not a failure to report.
        RequestStop(1);
        return false;
    }
    return true;
}

// Starts the transfers and handles their events on this thread until all are done, one fails or a
// stop comes. Each of these ways out cancels the downloader. With no tasks it succeeds at once.
bool SExecUpdateThread::DoDownLoadTask(bool passEvents, const SDTask* tasks, int count)
{
    if (!tasks || count <= 0)
        return true;
    if (IsStopRequested())
        return false;
    if (!m_Download) {
        m_Download = CreateDownloader();
        if (!m_Download || !m_Download->Init(m_Log)) {
            SetError(9);
            SWriteUpdateLog(m_Log, "DoDownLoadTask -> m_HttpDownLoad->Init Failed");
            return false;
        }
    }
    if (!m_Download->UnblockDownload(tasks, count, true, true)) {
        SetError(10);
        SWriteUpdateLog(m_Log, "DoDownLoadTask -> Failed start download.");
        return false;
    }
    while (!IsStopRequested()) {
        SDTaskEvent ev{};
        const uint32_t asked = SGetMilliSecondes();
        if (!m_Download->PopEvent(&ev)) {
            // PopEvent waits on the transfers' sockets itself; only an answer that came back at
            // once (nothing to wait on) gets a pause, which the stop request cuts short.
            if (SGetMilliSecondes() == asked)
                WaitForWork(1);
            continue;
        }
        ev.Text[sizeof(ev.Text) - 1] = '\0';
        // Handled before the event is passed on, so an immediate file has had its install attempt
        // by the time the reader hears of it.
        if (ev.Kind == SDTASK_EVENT_FILE_DONE)
            OnFileDone(ev.Text);
        // A lost event is logged and leaves an error code, but the download goes on.
        if (passEvents && !PushDownloadEvent(ev)) {
            SetError(11);
            SWriteUpdateLog(m_Log, "DoDownLoadTask -> Failed push download event to update thread.");
        }
        if (ev.Kind == SDTASK_EVENT_ALL_DONE) {
            SWriteUpdateLog(m_Log, "Success download files.");
            m_Download->Cancel();
            return true;
        }
        if (ev.Kind == SDTASK_EVENT_FAILED) {
            SetError(15);
            m_Download->Cancel();
            return false;
        }
    }
    m_Download->Cancel();
    return false;
}

// Installs immediate entries as soon as their file arrives; UnpackFiles and the copy loop of
// InstallFiles leave them out. Entries are found by download path and several may share one, so
// the loop goes on after an immediate match.
void SExecUpdateThread::OnFileDone(const char* path)
{
    for (SUpdateFileInfo& f : m_List.m_Files) {
        if (f.m_DownloadPath != path)
            continue;
        if (!f.m_Immediate)
            break;
        if (f.m_Compressed && !UnpackFile(f))
            continue;
        InstallFile(f);
    }
}

// Writes the parts of each split file one after another, in list order, into the entry's download
// path. The parts are deleted only after the result has passed its checksum, so a failed join
// leaves them on disk.
bool SExecUpdateThread::JoinSplitFiles()
{
    for (SUpdateFileInfo& f : m_List.m_Files) {
        if (!f.m_Split || !f.m_NeedJoin)
            continue;
        if (IsStopRequested())
            return false;
        // Truncating drops what an earlier, broken join may have left; appending to it would spoil
        // the checksum.
        int out = SCreateFile(f.m_DownloadPath.c_str(), SFILE_TRUNCATE);
        if (out == -1) {
            SWriteUpdateLog(m_Log, "MergeFile create failed.", "name=", f.m_Name.c_str());
            return false;
        }
        bool ok = true;
        std::vector<char> buf;
        for (const SUpdateSplitFileInfo& p : f.m_Parts) {
            int in = SOpenFile(p.m_DownloadPath.c_str(), 0);
            if (in == -1) {
                SWriteUpdateLog(m_Log, "Failed find split file.", "name=", p.m_Name.c_str());
                ok = false;
                break;
            }
            const int64_t size = SGetFileSize(in);
            int64_t got = 0;
            // An empty part is valid and adds nothing; a negative size means it could not be read.
            // Each part is held in memory as a whole.
            bool partOk = size >= 0;
            if (partOk && size > 0) {
                buf.resize(static_cast<size_t>(size));
                partOk = SReadFile(in, buf.data(), size, &got) && got == size;
                // A short write is caught by the CRC of the joined file; a refused one here.
                partOk = partOk && WriteAll(out, buf.data(), static_cast<size_t>(size));
            }
            // Closed before the result is looked at, so a bad part doesn't leave its handle open.
            SCloseFile(in);
            if (!partOk) {
                SWriteUpdateLog(m_Log, "Failed merge split-file.", "name=", p.m_Name.c_str());
                ok = false;
                break;
            }
        }
        // Closed before HasCrc opens the same file by its path.
        SCloseFile(out);
        if (!ok)
            return false;
        if (f.m_CrcBefore != 0 && !HasCrc(f.m_DownloadPath, f.m_CrcBefore)) {
            SWriteUpdateLog(m_Log, "Failed check file crc after merging.", "name=", f.m_Name.c_str());
            return false;
        }
        f.m_NeedJoin = 0;
        for (const SUpdateSplitFileInfo& p : f.m_Parts)
            if (SIsPathExist(p.m_DownloadPath.c_str()) && !SDeletePath(p.m_DownloadPath.c_str()))
                SWriteUpdateLog(m_Log, "Failed delete splited-file. name=", p.m_Name.c_str());
    }
    return true;
}

// Turns an archive with a single member into one file named after the archive: "dl/a.7z" holding
// "a.pak" is extracted to "dl/a.pak" and renamed to "dl/a.7z.dbk". RunUpdate looks for exactly
// this name when it resumes.
bool SExecUpdateThread::UnpackFile(SUpdateFileInfo& f)
{
    std::string folder;
    SSplitPath(f.m_DownloadPath, &folder, nullptr);
    folder += "/";
    std::vector<std::string> names;
    if (!SExtract7zArchive(f.m_DownloadPath.c_str(), &names, 1, folder.c_str())) {
        SWriteUpdateLog(m_Log, Fmt("Failed decompress file. PathSave : %s Name : %s LastError : %u",
                                   f.m_DownloadPath.c_str(), f.m_Name.c_str(), unsigned(errno))
                                   .c_str());
        return false;
    }
    auto fail = [&](const char* why) {
        SWriteUpdateLog(m_Log, Fmt("Failed decompress file. PathSave : %s Name : %s Error : %s",
                                   f.m_DownloadPath.c_str(), f.m_Name.c_str(), why)
                                   .c_str());
        return false;
    };
    if (names.size() != 1)
        return fail("The count of file in the package isn't equal to 1!");
    const std::string dbk = f.m_DownloadPath + ".dbk";
    // A leftover from an earlier run is removed first, so the name is free for the new file.
    if (SIsPathExist(dbk.c_str()) && !SDeletePath(dbk.c_str()))
        return fail("Cann't delete file when the dbk file exist!");
    const std::string extracted = folder + names[0];
    if (::rename(extracted.c_str(), dbk.c_str()) != 0)
        return fail("Cann't rename decompression file!");
    if (f.m_CrcAfter != 0 && !HasCrc(dbk, f.m_CrcAfter)) {
        SWriteUpdateLog(m_Log, "Failed check crc after decompress.", "name=", f.m_Name.c_str());
        return false;
    }
    // The archive goes only after the unpacked file has passed its check. If it can't be deleted,
    // that is just logged.
    if (!SDeletePath(f.m_DownloadPath.c_str()))
        SWriteUpdateLog(m_Log, "Failed delete origin compressed-file.", "name=", f.m_Name.c_str());
    // Later steps read the path from the entry, so it has to point to the unpacked file; clearing
    // the flag keeps the entry from being unpacked twice.
    f.m_DownloadPath = dbk;
    f.m_Compressed = 0;
    return true;
}

bool SExecUpdateThread::UnpackFiles()
{
    for (SUpdateFileInfo& f : m_List.m_Files) {
        if (f.m_Immediate || !f.m_Compressed)
            continue;
        if (IsStopRequested())
            return false;
        if (!UnpackFile(f))
            return false;
    }
    return true;
}

bool SExecUpdateThread::InstallFile(const SUpdateFileInfo& f)
{
    // The destination in the list may hold placeholders, which are filled in from m_Info. The
    // failure line below shows the text before this step.
    const std::string dest = SUpdateUrlReplace(m_Info, f.m_Dest);
    // Checked when the list was read; checked again because the replacements may have changed.
    if (SIsSafeRelativePath(dest, ".") && SMoveUpdateFile(f.m_DownloadPath.c_str(), dest.c_str(), false))
        return true;
    SWriteUpdateLog(m_Log, Fmt("Failed move file [%s] to [%s] Error Code : %u", f.m_DownloadPath.c_str(),
                               f.m_Dest.c_str(), unsigned(errno))
                               .c_str());
    return false;
}

// Copies plain files first, then merges all patches into the paks, then records the pak version,
// and deletes the patches last. A stop is honoured only between plain files; once the merge
// begins, the method runs to its end.
bool SExecUpdateThread::InstallFiles()
{
    SWriteUpdateLog(m_Log, "Do update files.");
    SPakListInfo paks;
    // Loaded before the copy loop, so a pak list that the loop itself replaces is not the one this
    // run loads.
    paks.Load(m_Info.m_PakList.c_str());
    for (const SUpdateFileInfo& f : m_List.m_Files) {
        if (f.m_UpdateSelf || f.m_Immediate || f.m_UpdateMethod != 0)
            continue;
        if (IsStopRequested())
            return false;
        if (!InstallFile(f))
            return false;
    }
    std::vector<std::string> patches;
    SVERSION pakVersion;
    for (const SUpdateFileInfo& f : m_List.m_Files) {
        if (f.m_UpdateSelf || f.m_UpdateMethod != 1)
            continue;
        patches.push_back(f.m_DownloadPath);
        pakVersion = f.m_FileVersion;
    }
    if (!paks.CombineIntoPaks(patches)) {
        SWriteUpdateLog(m_Log, "Failed update pak-file. failed");
        return false;
    }
    // Written only after the merge, so a failed merge doesn't leave a version the paks don't have.
    // Without patches the version is zero and nothing is written. The application version stays
    // the local one here.
    if (!pakVersion.IsZero() && !WriteVersions(m_Info.m_LocalAppVer, pakVersion)) {
        SWriteUpdateLog(m_Log, "UpdateLocalVersionFile..");
        return false;
    }
    SWriteUpdateLog(m_Log, ("SExecUpdateThread::DoUpdateFiles to  " + VersionText(pakVersion)).c_str());
    for (const std::string& p : patches)
        if (!SDeletePath(p.c_str()))
            SWriteUpdateLog(m_Log, "Failed delete file. name=", p.c_str());
    return true;
}

bool SExecUpdateThread::WriteVersions(const SVERSION& app, const SVERSION& pak)
{
    if (!SWriteLocalVersionFile(m_Info.m_VersionFile.c_str(), app, pak))
        return false;
    // The copies in memory follow only a successful write, so AfterSuccess compares against what
    // was recorded.
    m_Info.m_LocalAppVer = app;
    m_Info.m_LocalPakVer = pak;
    return true;
}

// Clears the download folder and raises the recorded versions. Failed deletions are only logged; a
// failed version write returns false, and so does a stop, which ThreadProc tells apart by asking
// for the stop itself.
bool SExecUpdateThread::AfterSuccess()
{
    if (SIsPathExist(m_Info.m_DownloadDir.c_str()) && !SDeletePath(m_Info.m_DownloadDir.c_str()))
        SWriteUpdateLog(m_Log, "Failed delete dwload dir. name=", m_Info.m_DownloadDir.c_str());
    // Both self-update paths are empty after Init and SetInfo, and an empty path skips its
    // deletion.
    if (!m_SelfListPath.empty() && SIsPathExist(m_SelfListPath.c_str()) && !SDeletePath(m_SelfListPath.c_str()))
        SWriteUpdateLog(m_Log, "Failed delete updatesef config file.");
    if (!m_SelfDataPath.empty() && SIsPathExist(m_SelfDataPath.c_str()) && !SDeletePath(m_SelfDataPath.c_str()))
        SWriteUpdateLog(m_Log, "Failed delete updatesef dat file.");
    if (IsStopRequested())
        return false;
    // Both target versions are written, but only when the application version is behind. With
    // equal application versions, the pak version recorded by InstallFiles stands.
    if (m_Info.m_LocalAppVer < m_Info.m_TargetAppVer) {
        SWriteUpdateLog(m_Log,
                        ("SExecUpdateThread::DoAfterUpdateSuccess to  " + VersionText(m_Info.m_TargetPakVer)).c_str());
        if (!WriteVersions(m_Info.m_TargetAppVer, m_Info.m_TargetPakVer)) {
            SWriteUpdateLog(m_Log, "Failed update local version after update.");
            return false;
        }
    }
    SWriteUpdateLog(m_Log, "Success update local version.");
    return true;
}
