// The auto-updater's worker: downloads, joins, unpacks and installs update files and reports events.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/gameios/download_service.h"
#include "shell/gameios/update_list.h"
#include "system/fifo.h"
#include "system/thread.h"

class SIniCtrl;
class SLog;

// One record of the worker's event ring (288 bytes, little-endian).
#pragma pack(push, 4)
struct SUpdateEvent {
    int32_t Source;  // SUPDATE_SOURCE_*
    int32_t Kind;    // SUpdateEventKind for update events, SDTaskEventKind for download events
    char Text[256];  // NUL-terminated; empty in update events
    int32_t Values[6];
};
#pragma pack(pop)
static_assert(sizeof(SUpdateEvent) == 288, "SUpdateEvent layout");
static_assert(offsetof(SUpdateEvent, Values) == 264, "SUpdateEvent layout");

enum : int32_t {
    SUPDATE_SOURCE_DOWNLOAD = 0,
    SUPDATE_SOURCE_UPDATE = 1,
};

enum SUpdateEventKind : int32_t {
    SUPDATE_EVENT_FAILED = 0,      // Values[0]: SUpdateFailCode
    SUPDATE_EVENT_STARTED = 1,
    SUPDATE_EVENT_DOWNLOADED = 2,  // every download finished; processing the files
    SUPDATE_EVENT_SELF_UPDATE = 3, // self-update files are downloaded
    SUPDATE_EVENT_SUCCESS = 4,     // success, or nothing to update
    SUPDATE_EVENT_STOPPED = 5,
    // Confirm the download: Values[0..1] task count, [2..3] total bytes (64-bit, low word first),
    // [4] the ticket to pass to IAutoUpdater::AnswerConfirm (a serial id, never a pointer).
    SUPDATE_EVENT_CONFIRM = 6,
};

enum SUpdateFailCode : int32_t {
    SUPDATE_FAIL_UNSPECIFIED = 0,
    SUPDATE_FAIL_WORKER = 1,
    SUPDATE_FAIL_LIST = 2,
    SUPDATE_FAIL_GEN_LIST = 3,
    SUPDATE_FAIL_DOWNLOAD = 5,  // downloading or processing
    SUPDATE_FAIL_INSTALL = 6,   // installing after the download
};

// Moves source to destination (destination needs a "/"; its folder is created). Rename mode
// moves through SReplaceFileByMove. Copy mode replaces the destination with a copy (SReplaceFileByCopy: the
// old file stays intact until the new one is complete) and then deletes the source. Any thread.
bool SMoveUpdateFile(const char* source, const char* destination, bool rename);
// Splits at the last "/"; false when there is none.
bool SSplitPath(const std::string& path, std::string* folder, std::string* name);
// Writes the application and pack versions into the version file when it exists (a missing file
// is not created). The file is replaced whole (SReplaceFile).
bool SWriteLocalVersionFile(const char* path, const SVERSION& app, const SVERSION& pak);

// The worker thread. Owned by the controller (SAutoUpdater), which calls everything except
// ThreadProc on its own thread; while the thread runs the controller only reads events, requests
// a stop, answers the confirmation and reads the error and running state.
class SExecUpdateThread : public SThread {
public:
    enum { kRingSize = 524288, kMaxRecord = 512 };

    SExecUpdateThread();
    ~SExecUpdateThread() override;

    // Clears the stop request, the app info and the lists and creates the event ring.
    bool Init();
    // Stores the log (borrowed) and a copy of the app info.
    bool SetInfo(SLog* log, const SUpdateAppInfo& info);

    bool PushUpdateEvent(int32_t kind, const char* text = nullptr, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0,
                         int32_t a3 = 0, int32_t a4 = 0, int32_t a5 = 0);
    bool PushDownloadEvent(const SDTaskEvent& event);
    // The next event, valid until the next call; null when none. Controller thread.
    const SUpdateEvent* PopEvent();
    void ClearEvents();
    // Any thread.
    void RequestStop(uint32_t flag)
    {
        m_StopRequest.store(flag, std::memory_order_release);
        if (flag)
            Wake();
    }
    bool IsStopRequested() const { return m_StopRequest.load(std::memory_order_acquire) != 0; }
    // Answers a confirmation (event 6) whose ticket matches; any thread.
    bool AnswerConfirm(int32_t ticket, int32_t answer);
    // Signalled after each event the thread queues (null: none). Before Start.
    void SetEventWake(SEvent* wake) { m_EventWake.store(wake, std::memory_order_release); }

    int GetDownloadStatus();
    int32_t GetError() const { return m_Error.load(std::memory_order_acquire); }
    bool IsWorking() const { return m_Running.load(std::memory_order_acquire) != 0; }

    int ThreadProc() override;
    // Runs the tasks as one polled set; passEvents forwards the service's events into the ring.
    bool DoDownLoadTask(bool passEvents, const SDTask* tasks, int count);

    // File lists, before the thread starts.
    bool GenOuterList(const SIniCtrl& outer);
    bool GenInnerList(const SIniCtrl& inner);
    const SUpdateList& GetList() const { return m_List; }
    const SUpdateAppInfo& GetAppInfo() const { return m_Info; }

private:
    enum Result { kOk, kFailed, kInstallFailed };

    Result RunUpdate(bool* selfUpdate);
    bool WaitForConfirm(uint64_t count, uint64_t bytes);
    bool JoinSplitFiles();
    bool UnpackFile(SUpdateFileInfo& file);
    bool UnpackFiles();
    bool InstallFile(const SUpdateFileInfo& file);
    bool InstallFiles();
    bool AfterSuccess();
    bool WriteVersions(const SVERSION& app, const SVERSION& pak);
    void OnFileDone(const char* path);
    void SetError(int32_t code) { m_Error.store(code, std::memory_order_release); }
    bool PushRecord(const SUpdateEvent& event);
    // Signals the event wake after a record was queued; true.
    bool Queued();

    std::atomic<uint32_t> m_StopRequest{0};
    SUpdateAppInfo m_Info;
    std::string m_SelfListPath;
    std::string m_SelfDataPath;
    SUpdateList m_List;
    IDownload* m_Download = nullptr;
    SFifo* m_Ring = nullptr;
    char* m_RingBuf = nullptr;
    SUpdateEvent m_Popped{};
    SLog* m_Log = nullptr;
    std::atomic<int32_t> m_Error{0};
    std::atomic<uint32_t> m_Running{0};
    std::atomic<int32_t> m_Answer{-1};
    std::atomic<int32_t> m_Ticket{0};
    // Set while the thread waits for room in a full ring: the controller's read wakes it.
    std::atomic<bool> m_WaitingForSpace{false};
    std::atomic<SEvent*> m_EventWake{nullptr};
};
