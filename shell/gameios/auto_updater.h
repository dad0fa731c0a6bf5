// The auto-updater: downloads the update lists, compares versions and runs the update worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "shell/gameios/update_exec.h"
#include "shell/gameios/update_list.h"
#include "engine/core/object.h"
#include "file/ini_file.h"

class SLog;

// The launcher's view of the updater. Every operation runs on the launcher's thread; the worker
// meets it only through the event ring, the stop request and the confirmation answer.
class IAutoUpdater : public IZenvor {
public:
    // Creates and initialises the worker when there is none.
    virtual bool Init() = 0;
    // Stops, destroys the worker and the updater's own log. 0.
    virtual int Uninit() = 0;
    virtual int IsReady() = 0;
    // Folders, version file and pack list; log may be null ("update.log" in the update folder is
    // then used). True when the folders exist and the local version was read.
    virtual bool SetAppCfg(const char* updateDir, const char* versionFile, const char* pakList,
                           const char* selfListName, const char* selfDataName, SLog* log, int packageVersion,
                           const char* packageName) = 0;
    // True when the worker was started or nothing is to be updated (event 4 already queued).
    virtual bool StartUpdate(const char* listUrl, const char* outerBaseUrl, const char* innerBaseUrl,
                             uint32_t flags) = 0;
    // Reads folders, list and base URLs from a downloaded update configuration, then StartUpdate.
    virtual bool StartUpdateByCfg(const char* cfgUrl) = 0;
    virtual int Stop() = 0;
    virtual bool IsIdle() = 0;
    // The next event, valid until the next call; null when none queued.
    virtual const SUpdateEvent* PopEvent() = 0;
    virtual void GetCurVersion(SVERSION* version) = 0;
    virtual void SetDecpytListFile(int flag) = 0;
    virtual bool AddUrlReplace(const char* key, const char* value) = 0;
    virtual void ClearUrlReplaces() = 0;
    virtual void SetSparePath(const char* path) = 0;
    // Returns the download status; error and workerError may be null.
    virtual int GetStatus(int* error, int* workerError, int* downloadStatus) = 0;
    // The 8-byte key of scrambled update configuration files (default SUPDATE_DEFAULT_LIST_KEY).
    // False unless length is 8.
    virtual bool SetListKey(const uint8_t* key, int length) = 0;
    // Answers the confirmation of event 6: ticket is its Values[4]; 0 declines, anything else
    // goes on. False when no confirmation with that ticket is waiting.
    virtual bool AnswerConfirm(int32_t ticket, int32_t answer) = 0;
    // An event the worker signals after each event it queues, so the launcher waits on it
    // instead of looking at the ring again and again. Null: none. Set before StartUpdate.
    virtual void SetEventWake(SEvent* wake) = 0;

protected:
    ~IAutoUpdater() = default;
};

// Error codes of SAutoUpdater::GetStatus.
enum : int32_t {
    SUPDATER_ERR_WORKER = 1,
    SUPDATER_ERR_DELETE_OUTER = 3,
    SUPDATER_ERR_DELETE_INNER = 4,
    SUPDATER_ERR_UPDATE_DIR = 5,
    SUPDATER_ERR_DOWNLOAD_DIR = 6,
    SUPDATER_ERR_URL = 7,
    SUPDATER_ERR_LIST_VERSION = 8,
    SUPDATER_ERR_OUTER_LIST = 9,
    SUPDATER_ERR_INNER_LIST = 11,
};

class SAutoUpdater final : public IAutoUpdater {
public:
    // A new updater with reference count 1.
    static SAutoUpdater* New();

    int AddRef() override;
    int Release() override;
    int GetRef() const override;

    bool Init() override;
    int Uninit() override;
    int IsReady() override { return 1; }
    bool SetAppCfg(const char* updateDir, const char* versionFile, const char* pakList, const char* selfListName,
                   const char* selfDataName, SLog* log, int packageVersion, const char* packageName) override;
    bool StartUpdate(const char* listUrl, const char* outerBaseUrl, const char* innerBaseUrl,
                     uint32_t flags) override;
    bool StartUpdateByCfg(const char* cfgUrl) override;
    int Stop() override;
    bool IsIdle() override;
    const SUpdateEvent* PopEvent() override;
    void GetCurVersion(SVERSION* version) override;
    void SetDecpytListFile(int flag) override { m_ListScrambled = flag; }
    bool AddUrlReplace(const char* key, const char* value) override;
    void ClearUrlReplaces() override;
    void SetSparePath(const char* path) override;
    int GetStatus(int* error, int* workerError, int* downloadStatus) override;
    bool SetListKey(const uint8_t* key, int length) override;
    bool AnswerConfirm(int32_t ticket, int32_t answer) override;
    void SetEventWake(SEvent* wake) override;

    const SUpdateAppInfo& GetAppInfo() const { return m_Info; }

private:
    enum CheckResult { kStart = 0, kNothing = 1, kListFailed = 2, kGenFailed = 4 };

    SAutoUpdater();
    ~SAutoUpdater();

    bool MakeWorker();
    void DestroyWorker();
    CheckResult Check(const char* listUrl);
    bool DownloadLists(const char* listUrl);
    // Downloads url into the update folder; path gets the local file. The worker's download
    // routine is used when viaWorker is set, a blocking download otherwise.
    bool FetchFile(const char* url, bool viaWorker, std::string* path);
    bool ReadCfg(const std::string& path, std::string* listUrl, uint32_t* flags);

    std::atomic<int32_t> m_Ref{1};
    SUpdateAppInfo m_Info;
    SLog* m_Log = nullptr;
    int32_t m_LogBorrowed = 0;
    int32_t m_Started = 0;
    int32_t m_ListScrambled = 0;
    SExecUpdateThread* m_Worker = nullptr;
    int32_t m_WorkerStopped = 0;
    int32_t m_Error = 0;
    SEvent* m_EventWake = nullptr;
    uint8_t m_ListKey[8];
    SIniCtrl m_OuterList;
    SIniCtrl m_InnerList;
};
