// The launcher (module znv_ios_launcher): the launcher thread and its start-up steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/fifo.h"
#include "system/thread.h"

class SIOSLauncher;

// The start-up hand-over (application object, shaders, push environment): true when the game may
// start (it has then written "Welcomeback"); false after its last status. Runs on the launcher
// thread.
using SLauncherStartupProc = std::function<bool(SIOSLauncher&)>;
// The hand-over every launcher uses unless its own m_Startup is set. Set it before the launcher
// thread starts.
void SSetLauncherStartup(SLauncherStartupProc proc);

// The launcher object: one per process, made by the launcher screen, which creates m_Fifo and
// runs Run on the launcher thread. Run goes through the start-up steps in order and reports
// every step as launcher messages; it ends with message 0 (done: the screen switches to the game)
// or message 1 (stopped).
//
// Thread rule: one launcher thread runs the steps; the main thread only reads m_Fifo, answers
// reply cells (SLauncherReplyCells::Answer) and may ask for a stop (RequestStop). During a
// multi-core first run the second extraction thread reads m_ExtractLists[m_HelperList], which is
// written before that thread starts.
class SIOSLauncher {
public:
    SIOSLauncher();
    // Waits for a second extraction thread that is still running.
    ~SIOSLauncher();
    SIOSLauncher(const SIOSLauncher&) = delete;
    SIOSLauncher& operator=(const SIOSLauncher&) = delete;

    // Facts of the application delegate, set by whoever creates the launcher.
    std::string m_AppDataPath;  // application data folder
    std::string m_BundlePath;   // the application's read-only bundle folder; empty = no bundle
    std::string m_Udid;         // device identifier
    std::string m_BundleVersion;  // shown on the version line; empty = none
    bool m_IsJb = false;          // never set on this platform

    // Text of a key of the application's string table; unset = the key stands for itself.
    // Called on the launcher thread.
    std::function<std::string(const char* key)> m_Localize;
    // The hand-over of this launcher; unset = the process-wide one (SSetLauncherStartup).
    SLauncherStartupProc m_Startup;

    // Launcher messages to the main thread (SLauncherMsg records); the creator calls
    // m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD).
    SFifo m_Fifo;

    // Archive paths split between the launcher thread and the second extraction thread, and the
    // list the second thread works on.
    std::vector<std::string> m_ExtractLists[2];
    int32_t m_HelperList = 0;

    // Processor count that chooses the one- or two-thread extraction; 0 = ask the system.
    int32_t m_CpuCount = 0;

    // Asks every wait of the launcher thread to give up: the thread then ends soon with message 1
    // (the owner of the thread joins it). Any thread.
    void RequestStop()
    {
        m_StopRequest.store(true, std::memory_order_release);
        m_Wake.Signal();
    }
    bool IsStopRequested() const { return m_StopRequest.load(std::memory_order_acquire); }
    // Launcher thread: waits up to timeoutMs for a stop request or an answered reply cell
    // (SLauncherReplyCells::Answer wakes it). False when a stop was asked.
    bool WaitForWake(uint32_t timeoutMs);
    // Wakes WaitForWake. Any thread.
    void Wake() { m_Wake.Signal(); }
    // The event WaitForWake waits on, for producers that signal it themselves.
    SEvent& WakeEvent() { return m_Wake; }

    // Body of the launcher thread: dumps of a crashed run are packed, "gameclient.log" trimmed,
    // the first run prepared, the network awaited, one dump uploaded, the update checked and run,
    // the game handed over; then message 0, or message 1 at the first failure.
    void Run();
    // Empties "gameclient.log" when it holds more than 262144 bytes. True when it was emptied.
    bool TrimLog();
    // Message 7 and a wait until the screen reports a network. False when a stop was asked.
    bool ChkNetwork();
    // Nothing is backed up from the data folder on this platform: only the time is logged.
    void ChkBackupFlag();
    // The update check and run; true when the game may start, else message 1 was written.
    bool ChkUpdate();
    // The hand-over (m_Startup, or the process-wide one); true when the game may start.
    bool Startup();

    // Writes one message (the record is zeroed first; the text is cut to 511 bytes). False
    // when the FIFO refuses it; the message is then lost.
    bool PostMsg(int32_t type, int32_t a = 0, int32_t b = 0);
    bool PostText(int32_t type, const char* text);
    // Writes a message carrying a reply cell (types 7 and 11) and sleeps until the main thread
    // answers it or a stop is asked. A refused write is tried again every 1 ms: a lost question
    // would never be answered. False when a stop was asked.
    bool AskAndWait(int32_t type, const char* text);
    // The localised text of key (m_Localize, else the key).
    std::string Localize(const char* key) const;

    // First-run preparation: compares the data, bundle and package versions, and on a first
    // run empties an older data folder, extracts every archive of the bundle's "res" into the
    // data folder, then copies "launcher.cfg" and last "version.ini" from the bundle. True when
    // the launcher may go on.
    bool PrepareFirstRun();
    // Body of the second extraction thread: extracts m_ExtractLists[m_HelperList].
    void ExtractRun();
    // Splits the archives by size (sizes[i] belongs to paths[i]): each goes to list 0 when
    // list 0's total is smaller than list 1's, else to list 1. Sets m_HelperList to the list of
    // the smaller total (list 1 when equal) and returns the launcher thread's list.
    int SplitExtractLists(const std::vector<std::string>& paths, const std::vector<uint32_t>& sizes);

    // Turns every minidump "<id>.dmp" left in the dump folder by a crash into its archive
    // (SHandleMinidumpCallback). The number of archives made.
    int PackPendingDumps();
    // Sends one file of the dump folder to "DumpURL" of "gamesettings.ini" with an HTTP PUT and
    // deletes it when the server answers 200..204. At most one request per start. The file
    // offered longest ago goes first (oldest time stamp, then name); a failed file gets the time
    // of the attempt, so one file the server refuses does not hold back the others.
    void ChkDump();

private:
    std::atomic<bool> m_StopRequest{false};
    std::atomic<bool> m_HelperFailed{false};
    SEvent m_Wake;
    // Last member: destroyed first, so a running second thread ends before the lists go.
    std::unique_ptr<SThreadHelper<SIOSLauncher>> m_ExtractThread;
};

// Extracts every file of the 7z archive, with its folders, below destDir (created when
// missing). Entry names that would leave destDir are refused by the extractor.
bool SExtractResPack(const char* archive, const char* destDir);

// Copies a bundle file to destDir/name (destDir created when missing) through SReplaceFileByCopy:
// a failed or cut copy leaves the old file as it was. False for an empty source or a failed copy.
bool SCopyBundleFile(const char* source, const char* destDir, const char* name);

// The dump name "%d_%d_%d_%d_%u_%s.dmpios": the four version numbers of section "Version" of
// appDataPath/version.ini ("MajorVersion" .. "BuildVersion", 0 when missing), the CRC-32 of
// udid and the minidump id.
std::string SMakeDumpName(const char* appDataPath, const char* udid, const char* minidumpId);

// Packs dumpDir/<id>.dmp with "gameclient.log" of the data folder (the parent of dumpDir) into
// dumpDir/<dump name>.zip as "<dump name>.dmp" and "<dump name>.log", after appending a device
// report to the log, then deletes the minidump. context: the SIOSLauncher whose facts (udid,
// jailbreak flag) go into the report and the name, or null. On a failure the minidump stays and
// an unfinished archive is removed. Not signal-safe: it runs at the next start
// (PackPendingDumps). Always true.
bool SHandleMinidumpCallback(const char* dumpDir, const char* minidumpId, void* context, bool succeeded);

// The crash handler's callback at the moment of the crash: one console line naming the dump.
// Uses only write(2), so it is safe inside the signal handler.
bool SNoteMinidumpWritten(const char* dumpDir, const char* minidumpId, void* context, bool succeeded);
