// The server list of the login screen: "./serverlist.cfg" read into SClientSvrInfo values, and its
// refresh over HTTP (a CRC file first, then the packed list only when the CRC changed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/core/logic_links.h"
#include "client/core/login_records.h"

class IDownload;
class IScriptEnv;
class SXMLElem;

// Paths, relative to the data root (the current folder).
extern const char* const kSvrListPath;     // "./serverlist.cfg"
extern const char* const kSvrListCrcPath;  // "./update/serverlist.crc"
extern const char* const kSvrListTmpPath;  // "./update/serverlist.tmp"
extern const char* const kSvrListNewPath;  // "./update/serverlist.cfg"

// Owned by the login manager. Main thread only; the network work of a refresh runs inside
// PollSvrListDownload.
class SClientSvrList {
public:
    enum : int32_t { kIdle = 0, kFetchingCrc = 1, kFetchingList = 2 };

    SClientSvrList() = default;
    ~SClientSvrList();
    SClientSvrList(const SClientSvrList&) = delete;
    SClientSvrList& operator=(const SClientSvrList&) = delete;

    // Where "OnLoginEvent"."SvrListRefresh" is raised (the environment "Client"); null: no event.
    void SetScriptEnv(IScriptEnv* env) { m_pScriptEnv = env; }
    // The creator of a refresh's downloader, the world's (client/core does not link the download
    // service itself). Null: a refresh request logs a line and does nothing.
    void SetDownloaderCreator(SServerListDownloaderCreator creator) { m_pfnCreateDownloader = creator; }

    // Empties the list and reads "./serverlist.cfg" through the file layer; when it loads, fills
    // the list and raises the refresh event. False (empty list, no event) when it does not load.
    bool LoadSvrList();
    // Appends the servers of a loaded list tree (areas below root, servers below areas).
    static void ParseSvrList(const SXMLElem& root, std::vector<SClientSvrInfo>* list);

    // Starts a refresh unless one runs.
    void ReqDownloadSvrList();
    // Takes the downloader's events until none is left or the download ended (ten times a second).
    void PollSvrListDownload();
    // Cancels a running refresh (shutdown).
    void StopSvrListDownload() { Stop(); }

    int32_t GetSvrCnt() const { return static_cast<int32_t>(m_List.size()); }
    // Null outside 0 .. count - 1.
    const SClientSvrInfo* GetSvrInfo(int32_t index) const;
    const std::vector<SClientSvrInfo>& GetList() const { return m_List; }

    int32_t GetDownloadState() const { return m_DownloadState; }
    bool IsDownloading() const { return m_pDownloader != nullptr; }
    const std::string& GetListUrl() const { return m_ListUrl; }
    const std::string& GetCrcUrl() const { return m_CrcUrl; }

private:
    void OnSvrListDownload(bool success);
    bool CheckCrcFile();  // true: fetch the list
    void StartListDownload();
    void Stop();

    std::vector<SClientSvrInfo> m_List;
    std::string m_ListUrl;
    std::string m_CrcUrl;
    int32_t m_DownloadState = kIdle;
    IDownload* m_pDownloader = nullptr;
    IScriptEnv* m_pScriptEnv = nullptr;
    SServerListDownloaderCreator m_pfnCreateDownloader = nullptr;
};
