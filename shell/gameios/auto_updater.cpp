// The auto-updater controller: configuration, list download, version check and the worker's life.
#include "shell/gameios/auto_updater.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/log.h"
#include "base/sevenzip.h"
#include "system/filesys.h"

namespace {

// Drives an update from the caller's side: it fetches an archive with two lists, compares the
// listed version with the local one and, when there is work, starts a worker thread. SetAppCfg
// comes before StartUpdate, because it fills the folders and local versions that the check reads;
// StartUpdateByCfg takes them from a downloaded configuration and then calls both. m_Info is the
// shared state: the methods here fill it and MakeWorker hands it to the worker. Results come back
// as events queued in the worker and read through PopEvent, so even an outcome found without
// running the thread is pushed there.
const char kOuterListName[] = "outerlist.ini";
const char kInnerListName[] = "innerlist.ini";
// The list URL from a configuration file: at most 255 characters.
constexpr size_t kMaxListUrl = 255;

// Turns a null C string into an empty one, since building a std::string from null is undefined.
std::string Str(const char* s) { return s ? s : ""; }

std::string VersionLog(const SVERSION& a, const SVERSION& b)
{
    char buf[128];
    std::snprintf(buf, sizeof(buf), "Local:%d.%d.%d.%d To %d.%d.%d.%d", int(a.m_Major), int(a.m_Minor),
                  int(a.m_Revision), int(a.m_Build), int(b.m_Major), int(b.m_Minor), int(b.m_Revision),
                  int(b.m_Build));
    return buf;
}

}  // namespace

// Returns null when memory runs out instead of throwing, so the caller has to test the result.
SAutoUpdater* SAutoUpdater::New()
{
    return new (std::nothrow) SAutoUpdater;
}

SAutoUpdater::SAutoUpdater()
{
    // Gives the key a defined value from the start; SetListKey can replace it before a scrambled
    // configuration is read.
    std::memcpy(m_ListKey, SUPDATE_DEFAULT_LIST_KEY, sizeof(m_ListKey));
}

SAutoUpdater::~SAutoUpdater()
{
    Uninit();
}

int SAutoUpdater::AddRef()
{
    // fetch_add returns the count before the change, so 1 is added to report the new one.
    return m_Ref.fetch_add(1, std::memory_order_acq_rel) + 1;
}

int SAutoUpdater::Release()
{
    // The holder that takes the count from 1 to 0 deletes the object. The result is kept in a
    // local because no member may be touched after the delete. The acq_rel order makes the other
    // holders' earlier writes visible to the deleting thread.
    const int left = m_Ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

int SAutoUpdater::GetRef() const
{
    return m_Ref.load(std::memory_order_acquire);
}

void SAutoUpdater::SetEventWake(SEvent* wake)
{
    // Remembered as well as forwarded: StartUpdate replaces the worker, and MakeWorker gives the
    // new one this same pointer.
    m_EventWake = wake;
    if (m_Worker)
        m_Worker->SetEventWake(wake);
}

// Makes the worker if there is none, then passes it the current log and m_Info in either case, so
// a call with an existing worker refreshes its data. A failed Init leaves m_Worker null, but a
// failed SetInfo leaves the worker in place.
bool SAutoUpdater::MakeWorker()
{
    if (!m_Worker) {
        m_Worker = new (std::nothrow) SExecUpdateThread;
        if (!m_Worker)
            return false;
        if (!m_Worker->Init()) {
            DestroyWorker();
            return false;
        }
        m_Worker->SetEventWake(m_EventWake);
    }
    return m_Worker->SetInfo(m_Log, m_Info);
}

void SAutoUpdater::DestroyWorker()
{
    if (!m_Worker)
        return;
    // The thread is asked to stop and joined before the delete, as it must not run on in a freed
    // object. Events still queued in the worker are lost with it.
    m_Worker->RequestStop(1);
    m_Worker->Join();
    delete m_Worker;
    m_Worker = nullptr;
}

bool SAutoUpdater::Init()
{
    return MakeWorker();
}

int SAutoUpdater::Uninit()
{
    // The worker goes before the log because it was handed the log pointer. A borrowed log is only
    // forgotten, never deleted here. The destructor runs this too, and a second call finds null
    // pointers and does no harm.
    Stop();
    DestroyWorker();
    if (m_Log && !m_LogBorrowed)
        delete m_Log;
    m_Log = nullptr;
    m_LogBorrowed = 0;
    m_Started = 0;
    return 0;
}

// Stores the paths, makes the folders and the worker, and reads the local versions. False means a
// folder, the worker or an existing version file failed; a version file that does not exist is no
// failure.
bool SAutoUpdater::SetAppCfg(const char* updateDir, const char* versionFile, const char* pakList,
                             const char* selfListName, const char* selfDataName, SLog* log, int packageVersion,
                             const char* packageName)
{
    m_Info.m_UpdateDir = Str(updateDir);
    m_Info.m_VersionFile = Str(versionFile);
    m_Info.m_PakList = Str(pakList);
    m_Info.m_DownloadDir = m_Info.m_UpdateDir + "/Tmp";
    m_Info.m_SelfListName = Str(selfListName);
    m_Info.m_SelfDataName = Str(selfDataName);
    m_Info.m_PackageVersion = packageVersion;
    m_Info.m_PackageName = Str(packageName);

    const bool dirOk = SIsDirectory(m_Info.m_UpdateDir.c_str()) || SCreateDirectory(m_Info.m_UpdateDir.c_str(), false);
    // A log passed in replaces the current one and stays the caller's. With null, the present log
    // is kept, and one is created and owned only if there is none.
    if (log) {
        if (m_Log && !m_LogBorrowed)
            delete m_Log;
        m_Log = log;
        m_LogBorrowed = 1;
    } else if (!m_Log) {
        // The folder is made first so that its own log can hold the reason of a later failure.
        m_Log = new (std::nothrow) SLog((m_Info.m_UpdateDir + "/update.log").c_str(), 1);
        m_LogBorrowed = 0;
    }
    if (!dirOk) {
        m_Error = SUPDATER_ERR_UPDATE_DIR;
        SWriteUpdateLog(m_Log, "Failed create update dir.");
        return false;
    }
    // Comes after the update folder because Tmp lies inside it.
    if (!SIsDirectory(m_Info.m_DownloadDir.c_str()) && !SCreateDirectory(m_Info.m_DownloadDir.c_str(), false)) {
        m_Error = SUPDATER_ERR_DOWNLOAD_DIR;
        SWriteUpdateLog(m_Log, "Failed create download dir.");
        return false;
    }
    if (!MakeWorker())
        return false;

    SIniFile local;
    // Looked up before loading, to tell a missing file from an unreadable one when Load fails.
    // Missing leaves both versions at their defaults and succeeds; present but unreadable fails,
    // so that a damaged file is not taken for a first installation.
    const bool onDisk = SIsPathExist(m_Info.m_VersionFile.c_str());
    if (!local.Load(m_Info.m_VersionFile.c_str())) {
        if (onDisk) {
            SWriteUpdateLog(m_Log, "Failed load local version file.");
            return false;
        }
        SWriteUpdateLog(m_Log, "Local version file not exist.");
        m_Info.m_LocalAppVer = SVERSION();
        m_Info.m_LocalPakVer = SVERSION();
        return true;
    }
    if (!SReadLocalVersion(local, &m_Info.m_LocalAppVer, &m_Info.m_LocalPakVer, m_Log)) {
        SWriteUpdateLog(m_Log, "Failed get info from local version file.");
        return false;
    }
    return true;
}

// Runs the check on the calling thread, downloads included, and starts the worker only for kStart.
// True can also mean there was nothing to do; a success event is then queued without a thread.
bool SAutoUpdater::StartUpdate(const char* listUrl, const char* outerBaseUrl, const char* innerBaseUrl,
                               uint32_t flags)
{
    m_Info.m_OuterBaseUrl = Str(outerBaseUrl);
    m_Info.m_InnerBaseUrl = Str(innerBaseUrl);
    // A thread runs once, and every start begins with an empty file list: always a fresh worker.
    DestroyWorker();
    m_WorkerStopped = 0;
    // The flags and base URLs must be in m_Info before MakeWorker, which hands them to the worker;
    // the flags also steer Check.
    m_Info.m_Flags = flags;
    if (!MakeWorker()) {
        m_Error = SUPDATER_ERR_WORKER;
        SWriteUpdateLog(m_Log, "Failed init update-thread.");
        // Without a worker there is no ring to carry the event: make a bare one for it.
        if (!m_Worker && (m_Worker = new (std::nothrow) SExecUpdateThread) != nullptr && !m_Worker->Init())
            DestroyWorker();
        if (m_Worker)
            m_Worker->PushUpdateEvent(SUPDATE_EVENT_FAILED, nullptr, SUPDATE_FAIL_WORKER);
        return false;
    }
    switch (Check(listUrl)) {
    case kStart:
        if (!m_Worker->Start())
            return false;
        m_Started = 1;
        return true;
    case kNothing:
        m_Worker->PushUpdateEvent(SUPDATE_EVENT_SUCCESS);
        return true;
    case kListFailed:
        m_Worker->PushUpdateEvent(SUPDATE_EVENT_FAILED, nullptr, SUPDATE_FAIL_LIST);
        return false;
    case kGenFailed:
    default:
        m_Worker->PushUpdateEvent(SUPDATE_EVENT_FAILED, nullptr, SUPDATE_FAIL_GEN_LIST);
        return false;
    }
}

// Downloads the lists, reads the target version and fills the worker's file list. It needs a
// worker, which StartUpdate has just made. Whatever the result, it ends by removing the two list
// files.
SAutoUpdater::CheckResult SAutoUpdater::Check(const char* listUrl)
{
    CheckResult result = kStart;
    if (!DownloadLists(listUrl)) {
        SWriteUpdateLog(m_Log, "Failed download list file.", "=out-list file");
        result = kListFailed;
    } else if (!SReadListVersion(m_OuterList, &m_Info.m_TargetAppVer, m_Log)) {
        m_Error = SUPDATER_ERR_LIST_VERSION;
        SWriteUpdateLog(m_Log, "Failed get outlist-file version info.");
        result = kListFailed;
    } else {
        // The outer list's version is the target for both the app and the paks.
        m_Info.m_TargetPakVer = m_Info.m_TargetAppVer;
        if (!m_Worker->GenOuterList(m_OuterList)) {
            m_Error = SUPDATER_ERR_OUTER_LIST;
            SWriteUpdateLog(m_Log, "Failed gen update list.", "=out-list file");
            result = kGenFailed;
        } else {
            SWriteUpdateLog(m_Log, "UpdateInfo ", VersionLog(m_Info.m_LocalAppVer, m_Info.m_TargetAppVer).c_str());
            if (m_Info.m_Flags & SUPDATE_FLAG_FORCE) {
                SWriteUpdateLog(m_Log, "Do force update..", "Version ignore");
            } else if (m_Info.m_LocalAppVer == m_Info.m_TargetAppVer) {
                result = kNothing;
            }
            if (result == kStart) {
                // MakeWorker passed m_Info on before the target versions were known, so it is
                // handed over again ahead of the inner list.
                m_Worker->SetInfo(m_Log, m_Info);
                if (m_Info.m_Flags & SUPDATE_FLAG_NO_PAK) {
                    SWriteUpdateLog(m_Log, "Do Ignore innerlist..", "do no pak update");
                } else if (m_Info.m_LocalPakVer != m_Info.m_TargetPakVer && !m_Worker->GenInnerList(m_InnerList)) {
                    m_Error = SUPDATER_ERR_INNER_LIST;
                    SWriteUpdateLog(m_Log, "Failed gen update list.", "=inner-list file");
                    result = kGenFailed;
                }
            }
        }
    }
    // A failed deletion sets m_Error, replacing an earlier code, but does not change the result:
    // an update that was due still starts.
    const std::string outer = m_Info.m_UpdateDir + "/" + kOuterListName;
    const std::string inner = m_Info.m_UpdateDir + "/" + kInnerListName;
    if (SIsPathExist(outer.c_str()) && !SDeletePath(outer.c_str())) {
        m_Error = SUPDATER_ERR_DELETE_OUTER;
        SWriteUpdateLog(m_Log, "Failed delete outerList-file.");
    }
    if (SIsPathExist(inner.c_str()) && !SDeletePath(inner.c_str())) {
        m_Error = SUPDATER_ERR_DELETE_INNER;
        SWriteUpdateLog(m_Log, "Failed delete innerList-file.");
    }
    return result;
}

// Downloads one file into the update folder under the last part of its URL and returns the local
// path. With viaWorker the existing worker does the transfer; otherwise a downloader is created
// for this call and released after it.
bool SAutoUpdater::FetchFile(const char* url, bool viaWorker, std::string* path)
{
    const std::string text = Str(url);
    std::string folder, name;
    if (!SSplitPath(text, &folder, &name)) {
        m_Error = SUPDATER_ERR_URL;
        SWriteUpdateLog(m_Log, "Failed split file url = ", text.c_str());
        return false;
    }
    // The name becomes a file in the update folder: refuse one that would leave it.
    if (!SIsSafeRelativePath(name)) {
        SWriteUpdateLog(m_Log, "Failed split file url = ", text.c_str());
        return false;
    }
    // StartUpdateByCfg can get here before an update folder is known; the file then goes to the
    // current directory.
    const std::string dir = m_Info.m_UpdateDir.empty() ? std::string(".") : m_Info.m_UpdateDir;
    *path = dir + "/" + name;
    SDTask task{};
    // Both copies include the closing zero, so a text as long as the array is already too long: an
    // array of N bytes holds at most N - 1 characters.
    if (text.size() >= sizeof(task.Url) || path->size() >= sizeof(task.LocalPath)) {
        SWriteUpdateLog(m_Log, "DoDownLoadTask Failed");
        return false;
    }
    std::memcpy(task.Url, text.c_str(), text.size() + 1);
    std::memcpy(task.LocalPath, path->c_str(), path->size() + 1);
    bool ok = false;
    if (viaWorker) {
        ok = m_Worker && m_Worker->DoDownLoadTask(false, &task, 1);
    } else {
        IDownload* dl = CreateDownloader();
        ok = dl && dl->Init(m_Log) && dl->BlockDownload(&task, 1);
        if (dl)
            dl->Release();
    }
    if (!ok)
        SWriteUpdateLog(m_Log, "DoDownLoadTask Failed");
    return ok;
}

// Fetches the archive, unpacks it beside itself and loads the lists from the update folder. The
// archive is deleted whether or not unpacking worked, and failing to delete it after a good unpack
// is only logged.
bool SAutoUpdater::DownloadLists(const char* listUrl)
{
    std::string archive;
    if (!FetchFile(listUrl, false, &archive))
        return false;
    std::string folder;
    SSplitPath(archive, &folder, nullptr);
    folder += "/";
    std::vector<std::string> names;
    if (!SExtract7zArchive(archive.c_str(), &names, 1, folder.c_str())) {
        SWriteUpdateLog(m_Log, "Failed decompress file inluding inner list and outter list files");
        SDeletePath(archive.c_str());
        return false;
    }
    if (!SDeletePath(archive.c_str()))
        SWriteUpdateLog(m_Log, "Failed delete extract file.name=", archive.c_str());

    const std::string outer = m_Info.m_UpdateDir + "/" + kOuterListName;
    // Cleared first so that no entries of an earlier check remain; with SUPDATE_FLAG_NO_PAK the
    // inner list then simply stays empty.
    m_OuterList.Clear();
    m_InnerList.Clear();
    if (!SLoadPlainIni(outer.c_str(), m_OuterList)) {
        SWriteUpdateLog(m_Log, "Failed analyze file ", outer.c_str());
        return false;
    }
    if (!(m_Info.m_Flags & SUPDATE_FLAG_NO_PAK)) {
        const std::string inner = m_Info.m_UpdateDir + "/" + kInnerListName;
        if (!SLoadPlainIni(inner.c_str(), m_InnerList)) {
            SWriteUpdateLog(m_Log, "Failed analyze file ", inner.c_str());
            return false;
        }
    }
    return true;
}

// Reads the configuration and checks it completely before writing to m_Info, so a refused one
// leaves the earlier settings untouched.
bool SAutoUpdater::ReadCfg(const std::string& path, std::string* listUrl, uint32_t* flags)
{
    SIniCtrl cfg;
    if (m_ListScrambled) {
        if (!SDescrambleUpdateCfg(path.c_str(), m_ListKey, cfg)) {
            SWriteUpdateLog(m_Log, "Failed decrpyt list file.", " name=", path.c_str());
            return false;
        }
    } else if (!SLoadPlainIni(path.c_str(), cfg)) {
        SWriteUpdateLog(m_Log, "Failed read list file.", " name=", path.c_str());
        return false;
    }
    // Name 0 is the section and names 1 to 6 are required texts: update folder, version file, pak
    // list, list URL, outer and inner base URL. Name 7, the flags, may be absent and then counts
    // as 0.
    const char* sec = SGetUpdateKeyName(0);
    std::string values[6];
    for (int i = 0; i < 6; ++i) {
        char buf[4096];
        if (!cfg.GetStr(sec, SGetUpdateKeyName(1 + i), nullptr, buf, sizeof(buf)))
            return false;
        values[i] = buf;
    }
    // Folders and files named by the configuration stay below the data folder.
    for (int i = 0; i < 3; ++i)
        if (!SIsSafeRelativePath(values[i], "."))
            return false;
    // A URL of 255 characters passes and one of 256 is refused.
    if (values[3].size() > kMaxListUrl)
        return false;
    m_Info.m_UpdateDir = values[0];
    m_Info.m_DownloadDir = values[0] + "/Tmp";
    m_Info.m_VersionFile = values[1];
    m_Info.m_PakList = values[2];
    *listUrl = values[3];
    m_Info.m_OuterBaseUrl = values[4];
    m_Info.m_InnerBaseUrl = values[5];
    *flags = static_cast<uint32_t>(cfg.GetInt(sec, SGetUpdateKeyName(7), 0));
    return true;
}

// Needs a worker from an earlier Init or SetAppCfg, both to download the configuration and to
// carry the failure event.
bool SAutoUpdater::StartUpdateByCfg(const char* cfgUrl)
{
    std::string path, listUrl;
    uint32_t flags = 0;
    bool ok = m_Worker && FetchFile(cfgUrl, true, &path);
    if (ok) {
        ok = ReadCfg(path, &listUrl, &flags);
        // The downloaded file is removed even if ReadCfg refused it; failing to remove it does not
        // stop the update.
        if (!SDeletePath(path.c_str()))
            SWriteUpdateLog(m_Log, "Failed delete update-cfg file.name=", path.c_str());
    }
    if (!ok) {
        if (m_Worker)
            m_Worker->PushUpdateEvent(SUPDATE_EVENT_FAILED, nullptr, SUPDATE_FAIL_LIST);
        return false;
    }
    // Copied out because the two calls below assign these same m_Info fields from their arguments.
    const std::string dir = m_Info.m_UpdateDir, version = m_Info.m_VersionFile, paks = m_Info.m_PakList;
    const std::string outer = m_Info.m_OuterBaseUrl, inner = m_Info.m_InnerBaseUrl;
    if (!SetAppCfg(dir.c_str(), version.c_str(), paks.c_str(), "tzsfup.ini", "tzsfup.dat", nullptr, 0, ""))
        return false;
    const bool started = StartUpdate(listUrl.c_str(), outer.c_str(), inner.c_str(), flags);
    if (started)
        m_Started = 1;
    return started;
}

int SAutoUpdater::Stop()
{
    if (!m_Worker)
        return 1;
    if (m_Worker->IsRunning()) {
        // The thread is joined before the queue is cleared; otherwise it could still add events
        // behind the stop event, which is meant to be the one left to read. That event is pushed
        // even when no thread was running.
        m_Worker->RequestStop(1);
        m_Worker->Join();
    }
    m_Worker->ClearEvents();
    m_Worker->PushUpdateEvent(SUPDATE_EVENT_STOPPED);
    m_WorkerStopped = 1;
    m_Started = 0;
    return 1;
}

bool SAutoUpdater::IsIdle()
{
    // m_Started stays 1 after the thread has ended by itself, so the worker is asked as well. A
    // start that found nothing to do also counts as idle.
    return !m_Started || !m_Worker || !m_Worker->IsRunning();
}

const SUpdateEvent* SAutoUpdater::PopEvent()
{
    if (!m_Worker)
        return nullptr;
    const SUpdateEvent* ev = m_Worker->PopEvent();
    // The local versions move to the target when the success event is read, not when the worker
    // finishes. A later unforced StartUpdate with the same list version then finds nothing to do,
    // unless SetAppCfg reads the versions from disk again in between.
    if (ev && ev->Source == SUPDATE_SOURCE_UPDATE && ev->Kind == SUPDATE_EVENT_SUCCESS) {
        m_Info.m_LocalAppVer = m_Info.m_TargetAppVer;
        m_Info.m_LocalPakVer = m_Info.m_TargetPakVer;
    }
    return ev;
}

void SAutoUpdater::GetCurVersion(SVERSION* version)
{
    if (version)
        *version = m_Info.m_LocalAppVer;
}

// Puts the pair in the first slot with an empty key, and returns false when all are taken. Equal
// keys are not merged: adding one twice uses two slots. The worker receives the pairs with m_Info
// the next time it is handed over, for instance by StartUpdate.
bool SAutoUpdater::AddUrlReplace(const char* key, const char* value)
{
    if (!key || !value)
        return false;
    for (int i = 0; i < SUPDATE_REPLACE_SLOTS; ++i) {
        if (m_Info.m_ReplaceKeys[i].empty()) {
            m_Info.m_ReplaceKeys[i] = key;
            m_Info.m_ReplaceValues[i] = value;
            return true;
        }
    }
    return false;
}

void SAutoUpdater::ClearUrlReplaces()
{
    for (int i = 0; i < SUPDATE_REPLACE_SLOTS; ++i) {
        m_Info.m_ReplaceKeys[i].clear();
        m_Info.m_ReplaceValues[i].clear();
    }
}

void SAutoUpdater::SetSparePath(const char* path)
{
    m_Info.m_SparePath = Str(path);
}

int SAutoUpdater::GetStatus(int* error, int* workerError, int* downloadStatus)
{
    // Without a worker, the download status and the worker error are both 0. The status is
    // returned as well as stored, and null pointers are skipped.
    const int dl = m_Worker ? m_Worker->GetDownloadStatus() : 0;
    if (error)
        *error = m_Error;
    if (workerError)
        *workerError = m_Worker ? m_Worker->GetError() : 0;
    if (downloadStatus)
        *downloadStatus = dl;
    return dl;
}

bool SAutoUpdater::SetListKey(const uint8_t* key, int length)
{
    // Only a key of exactly the array's size is taken; with any other length the current key stays
    // in force.
    if (!key || length != static_cast<int>(sizeof(m_ListKey)))
        return false;
    std::memcpy(m_ListKey, key, sizeof(m_ListKey));
    return true;
}

bool SAutoUpdater::AnswerConfirm(int32_t ticket, int32_t answer)
{
    // False without a worker, as there is then nobody to take the answer.
    return m_Worker && m_Worker->AnswerConfirm(ticket, answer);
}
