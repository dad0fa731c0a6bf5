// The HTTP file downloader interface (IDownload) and its records. The shell implements it
// (shell/gameios/download_service.h); the core's server list reaches it through a creator the
// shell hands over at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/core/object.h"

class SLog;

// One file to fetch. Callers pass arrays of it; the record keeps its 524-byte layout. Both records are
// packed: copy a 64-bit field before binding a reference to it.
#pragma pack(push, 4)
struct SDTask {
    char Url[256];        // zero-terminated
    char LocalPath[256];  // zero-terminated; the file is written to LocalPath + ".tmp" first
    uint32_t Crc;         // CRC-32 of the whole file, 0 = none
    int64_t Size;         // expected size in bytes, 0 = not given
};

// One event of a polled download (284 bytes; the auto-updater forwards it inside its own events).
struct SDTaskEvent {
    int32_t Kind;  // SDTaskEventKind
    char Text[256];
    int64_t Value1;
    int64_t Value2;
    int64_t Value3;
};
#pragma pack(pop)

static_assert(sizeof(SDTask) == 524, "SDTask layout");
static_assert(offsetof(SDTask, Crc) == 512 && offsetof(SDTask, Size) == 516, "SDTask layout");
static_assert(sizeof(SDTaskEvent) == 284, "SDTaskEvent layout");
static_assert(offsetof(SDTaskEvent, Value1) == 260, "SDTaskEvent layout");

enum SDTaskEventKind : int32_t {
    SDTASK_EVENT_START = 0,     // value1: number of tasks
    SDTASK_EVENT_NEXT = 2,      // text: file name part of the URL
    SDTASK_EVENT_PROGRESS = 3,  // text: local path; received, expected total, rate x 1024
    SDTASK_EVENT_FILE_DONE = 4, // text: local path
    SDTASK_EVENT_OVERALL = 8,   // done bytes, total bytes
    SDTASK_EVENT_RATE = 9,      // average rate (bytes/ms), time left (ms)
    SDTASK_EVENT_ALL_DONE = 10,
    SDTASK_EVENT_FAILED = 11,
};

// Last error codes besides libcurl's own easy codes.
enum : int {
    SDOWNLOAD_ERR_NONE = 0,        // also: CRC mismatch after a blocking download
    SDOWNLOAD_ERR_HANDLE = 1,      // creating a libcurl handle failed, or no task was given
    SDOWNLOAD_ERR_FILE = 2,        // opening, creating or deleting a temporary file failed
    SDOWNLOAD_ERR_MULTI_BASE = 89, // + libcurl multi code for failures of the transfer set
};

// A downloader belongs to one thread: the blocking download runs on the caller's thread, a
// polled set is driven only by the thread that calls PopEvent. Different downloaders may run on
// different threads at the same time.
class IDownload : public IZenvor {
public:
    // Resets every setting and counter; keeps the log when one is given (not owned).
    virtual bool Init(SLog* log) = 0;
    // Stops everything and deletes the temporary files. 0 or the libcurl multi clean-up error.
    virtual int Cancel() = 0;
    // Fetches the tasks one after another; true when every task succeeded.
    virtual bool BlockDownload(const SDTask* tasks, int count) = 0;
    // Starts the tasks as one set of concurrent transfers, then driven by PopEvent. resume lets
    // a temporary file of a task with a CRC be continued; full also frees the transfer set.
    virtual bool UnblockDownload(const SDTask* tasks, int count, bool resume, bool full) = 0;
    // Like Cancel but keeps the temporary files for a later resume.
    virtual bool Close() = 0;
    // Sum of the transfers' rates in bytes per millisecond.
    virtual double GetSpeed() = 0;
    // Stores each value that is not 0 (retry budget, connect time-out in seconds).
    virtual int SetRetryAndTimeout(int retries, int connectTimeoutSec) = 0;
    virtual bool SetSpeedLimit(int kibPerSec) = 0;
    // Does network work and hands out the newest pending event; false when none.
    virtual bool PopEvent(SDTaskEvent* event) = 0;
    virtual bool SetMaxConnections(int n) = 0;
    virtual bool Resume() = 0;
    virtual bool Pause() = 0;
    virtual bool IsPaused() = 0;
    virtual int GetLastError() = 0;
    // A transfer slower than limit bytes per second for the given seconds ends with a time-out
    // (retried like other time-outs). Defaults: 1 byte/s for 60 s. Values <= 0 are ignored.
    virtual void SetLowSpeedTimeout(int limitBytesPerSec, int seconds) = 0;
    // Asked while a blocking download waits for the network (at least every 100 ms): true ends
    // the download as failed, without a retry, so its owner can stop. Unset: never asked.
    virtual void SetStopCheck(std::function<bool()> stop) = 0;

protected:
    ~IDownload() = default;
};
