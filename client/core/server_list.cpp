// The server list: XML list reading and the CRC-checked refresh through the downloader the shell hands over.
#include "client/core/server_list.h"

#include <cstdio>
#include <cstring>

#include "base/crc32.h"
#include "base/log.h"
#include "base/log_sink.h"
#include "base/sevenzip.h"
#include "client/core/client_log.h"
#include "client/core/download.h"
#include "file/ini_file.h"
#include "file/xml_element.h"
#include "script/script_call.h"
#include "script/script_env.h"
#include "system/filesys.h"

// Refreshes a local XML server list over the network and parses it into records that callers look
// up by index. A refresh is a small state machine: the request starts a CRC download, polling
// turns downloader events into steps, and a differing CRC leads to an archive download that is
// unpacked, test-parsed, moved over the current list and loaded. The downloader pointer and the
// state are shared by all steps, and Stop resets both. Progress depends on PollSvrListDownload
// being called repeatedly after ReqDownloadSvrList.
const char* const kSvrListPath = "./serverlist.cfg";
const char* const kSvrListCrcPath = "./update/serverlist.crc";
const char* const kSvrListTmpPath = "./update/serverlist.tmp";
const char* const kSvrListNewPath = "./update/serverlist.cfg";

namespace {

const char* const kLauncherCfgPath = "./launcher.cfg";
const char* const kUpdateFolder = "./update";

void LogLine(const std::string& first, const char* second)
{
    const std::string line = first + second;
    SClientLog(kLogClient, "%s", line.c_str());
}

// "%u,%u" into begin and end; a part that is not there keeps its value.
void ReadStopWindow(const char* text, int32_t* begin, int32_t* end)
{
    // Null or empty text leaves both values alone, which lets a server without its own window
    // inherit the area's.
    if (!text || !*text)
        return;
    unsigned b = static_cast<unsigned>(*begin), e = static_cast<unsigned>(*end);
    const int n = std::sscanf(text, "%u,%u", &b, &e);
    // Each half is stored only if it was parsed: with an area window of 100,200 and a server text
    // of "150", the server ends up with 150,200.
    if (n >= 1)
        *begin = static_cast<int32_t>(b);
    if (n >= 2)
        *end = static_cast<int32_t>(e);
}

// A decimal unsigned 32-bit number after optional blanks; 0 for no number or an overflow.
uint32_t ParseCrcText(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    // 64 bits leave room to detect the overflow: "4294967296" goes from 429496729 to 4294967296,
    // exceeds the limit and returns 0. Parsing stops at the first non-digit, so a trailing line
    // break does no harm.
    uint64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + static_cast<uint64_t>(*text - '0');
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<uint32_t>(v);
}

SDTask MakeTask(const std::string& url, const char* localPath)
{
    SDTask task;
    std::memset(&task, 0, sizeof(task));
    SCopyTextField(task.Url, sizeof(task.Url), url.c_str());
    SCopyTextField(task.LocalPath, sizeof(task.LocalPath), localPath);
    task.Crc = 0;
    task.Size = 0;
    return task;
}

}  // namespace

SClientSvrList::~SClientSvrList()
{
    Stop();
}

// The pointer refers to an element of m_List, so it must not be kept across LoadSvrList, which
// clears and refills the vector.
const SClientSvrInfo* SClientSvrList::GetSvrInfo(int32_t index) const
{
    if (index < 0 || index >= GetSvrCnt())
        return nullptr;
    return &m_List[static_cast<size_t>(index)];
}

bool SClientSvrList::LoadSvrList()
{
    // Cleared before the file is read, so a failed load leaves an empty list and the script is not
    // notified.
    m_List.clear();
    SXMLElem root;
    SXMLDoc doc;
    if (!doc.LoadFile(kSvrListPath, &root))
        return false;
    ParseSvrList(root, &m_List);
    // The script is called after parsing, so its handler already sees the new entries; without an
    // environment or the function, the load still succeeds.
    if (m_pScriptEnv) {
        SScriptCallHelper call(m_pScriptEnv, SScriptFuncPath("OnLoginEvent", "SvrListRefresh"), false);
        if (call.IsFound())
            call.Call();
    }
    return true;
}

// Appends to the list without clearing it. Area attributes act as defaults for the servers beneath
// them.
void SClientSvrList::ParseSvrList(const SXMLElem& root, std::vector<SClientSvrInfo>* list)
{
    for (int a = 0; a < root.GetChildNum(); ++a) {
        const SXMLElem* area = root.GetChild(a);
        int32_t areaBegin = 0, areaEnd = 0;
        ReadStopWindow(area->GetAttr("M", ""), &areaBegin, &areaEnd);
        // Tip texts "T0", "T1", ... up to the first absent one.
        std::vector<std::string> tips;
        // The vector size doubles as the next index. With T0 and T2 present but no T1, only T0 is
        // collected.
        for (;;) {
            const char* tip = area->GetAttr("T" + std::to_string(tips.size()), "");
            if (!*tip)
                break;
            tips.emplace_back(tip);
        }
        // Plain "T" is an index into the numbered tips, not a text; absent, negative or too large,
        // it yields an empty default tip.
        const int32_t defIndex = area->GetAttrInt("T", -1);
        const std::string defTip =
            defIndex >= 0 && static_cast<size_t>(defIndex) < tips.size() ? tips[static_cast<size_t>(defIndex)] : "";

        for (int s = 0; s < area->GetChildNum(); ++s) {
            const SXMLElem* svr = area->GetChild(s);
            SClientSvrInfo info;
            std::memset(&info, 0, sizeof(info));
            SCopyTextField(info.ServerName, sizeof(info.ServerName), svr->GetAttr("N", ""));
            SCopyTextField(info.ServerIP, sizeof(info.ServerIP), svr->GetAttr("A", ""));
            info.ServerPort = static_cast<int32_t>(svr->GetAttrUInt("P", 0));
            info.ServerState = static_cast<int32_t>(svr->GetAttrUInt("S", 0));
            info.ServerFlag = static_cast<int32_t>(svr->GetAttrUInt("F", 0));
            info.StopingTimeBegin = areaBegin;
            info.StopingTimeEnd = areaEnd;
            // Runs after the area values are copied in, because it overwrites only the parts the
            // server specifies.
            ReadStopWindow(svr->GetAttr("M", ""), &info.StopingTimeBegin, &info.StopingTimeEnd);
            const int32_t tipIndex = svr->GetAttrInt("T", -1);
            // With two tips, a server index of 1 picks the second, while 5 or a missing index
            // falls back to the area's default.
            const std::string& tip = tipIndex >= 0 && static_cast<size_t>(tipIndex) < tips.size()
                                         ? tips[static_cast<size_t>(tipIndex)]
                                         : defTip;
            SCopyTextField(info.StopingTip, sizeof(info.StopingTip), tip.c_str());
            list->push_back(info);
        }
    }
}

void SClientSvrList::ReqDownloadSvrList()
{
    // A held downloader means a refresh is still running, so a repeated request is ignored.
    if (m_pDownloader)
        return;
    SIniFile ini;
    if (!ini.Load(kLauncherCfgPath))
        return;
    char listUrl[256];
    char crcUrl[256];
    if (!ini.GetStr("Cfg", "SvrLsUrl", nullptr, listUrl, sizeof(listUrl)))
        return;
    m_ListUrl = listUrl;
    if (!ini.GetStr("Cfg", "SvrLsCRCUrl", nullptr, crcUrl, sizeof(crcUrl)))
        return;
    m_CrcUrl = crcUrl;
    SClientLog(kLogClient, "Downloading SvrList");
    if (m_ListUrl.empty())
        return;

    IDownload* downloader = m_pfnCreateDownloader ? m_pfnCreateDownloader() : nullptr;
    if (!downloader) {
        SClientLog(kLogClient, "svrlist Downloader init failed");
        return;
    }
    if (!downloader->Init(dynamic_cast<SLog*>(SGetLogOutput(kLogClient)))) {
        downloader->Release();
        SClientLog(kLogClient, "svrlist Downloader init failed");
        return;
    }
    // Stored only after Init succeeds; from here on, every failure path goes through Stop, which
    // closes and releases it.
    m_pDownloader = downloader;
    m_DownloadState = kFetchingCrc;
    if (!SCreateDirectory(kUpdateFolder, false)) {
        SClientLog(kLogClient, "svrlist update folder create failed");
        Stop();
        return;
    }

    // Without a CRC address there is nothing to compare, so the first step is reported as done and
    // the list download starts at once.
    if (m_CrcUrl.empty()) {
        OnSvrListDownload(true);
        return;
    }
    const SDTask task = MakeTask(m_CrcUrl, kSvrListCrcPath);
    if (!m_pDownloader->UnblockDownload(&task, 1, false, true)) {
        LogLine(m_CrcUrl, " update crc download failed..");
        Stop();
    }
}

void SClientSvrList::PollSvrListDownload()
{
    SDTaskEvent event;
    // The pointer is tested on every pass because handling an event may call Stop, which sets it
    // to null.
    while (m_pDownloader && m_pDownloader->PopEvent(&event)) {
        if (event.Kind == SDTASK_EVENT_FILE_DONE)
            OnSvrListDownload(true);
        else if (event.Kind == SDTASK_EVENT_FAILED)
            OnSvrListDownload(false);
    }
}

void SClientSvrList::OnSvrListDownload(bool success)
{
    if (m_DownloadState == kFetchingCrc) {
        if (!m_CrcUrl.empty()) {
            if (!success) {
                Stop();
                return;
            }
            // On false, CheckCrcFile has already called Stop, so nothing is left to do here.
            if (!CheckCrcFile())
                return;
        }
        StartListDownload();
        return;
    }
    if (m_DownloadState != kFetchingList)
        return;
    if (!success || !SExtract7zArchive(kSvrListTmpPath, nullptr, 1, "./update/")) {
        Stop();
        return;
    }
    SDeletePath(kSvrListTmpPath);
    // An unpacked list that does not read as XML would replace a good one with nothing.
    SXMLElem probe;
    SXMLDoc doc;
    // Parsed into a throwaway element, so m_List stays untouched until the file has been moved
    // into place.
    if (SIsPathExist(kSvrListNewPath) && !doc.LoadFile(kSvrListNewPath, &probe)) {
        SDeletePath(kSvrListNewPath);
        LogLine(m_ListUrl, " update format failed..");
        Stop();
        return;
    }
    if (!SReplaceFileByMove(kSvrListNewPath, kSvrListPath)) {
        SDeletePath(kSvrListNewPath);
        SClientLog(kLogClient, "Base Cfg update move cfg failed");
        Stop();
        return;
    }
    // Stopping before the load means the script handler run by LoadSvrList finds the state idle
    // and can request another refresh.
    Stop();
    SClientLog(kLogClient, "Done.");
    LoadSvrList();
}

// Returns true only when the list must be downloaded; every false return has ended the refresh,
// whether through an error or because the local list already matches.
bool SClientSvrList::CheckCrcFile()
{
    FILE* file = std::fopen(kSvrListCrcPath, "rb");
    if (!file) {
        LogLine(m_CrcUrl, " update crc open file failed..");
        Stop();
        return false;
    }
    char text[256];
    // Reads at most 255 bytes, keeping one for the terminator.
    const size_t n = std::fread(text, 1, sizeof(text) - 1, file);
    if (n == 0) {
        std::fclose(file);
        LogLine(m_CrcUrl, " update crc read file failed..");
        Stop();
        return false;
    }
    text[n] = '\0';
    const uint32_t expected = ParseCrcText(text);
    // Zero is how ParseCrcText reports missing or overflowing numbers, so it cannot serve as a
    // valid checksum.
    if (expected == 0) {
        std::fclose(file);
        LogLine(m_CrcUrl, " update format failed..");
        Stop();
        return false;
    }
    std::fclose(file);
    SDeletePath(kSvrListCrcPath);
    const uint32_t current = SGetFileCrcExt(kSvrListPath);
    if (current != 0 && current == expected) {
        SClientLog(kLogClient, "Svr list no need upate..");
        Stop();
        return false;
    }
    return true;
}

void SClientSvrList::StartListDownload()
{
    const SDTask task = MakeTask(m_ListUrl, kSvrListTmpPath);
    // The state changes first, so the next completion event is handled as the list archive rather
    // than as the CRC file.
    m_DownloadState = kFetchingList;
    if (!m_pDownloader->UnblockDownload(&task, 1, false, true)) {
        LogLine(m_ListUrl, " Cfg update download cfg failed");
        Stop();
    }
}

// Can be called repeatedly, including from the destructor with no refresh running. The loaded list
// is kept.
void SClientSvrList::Stop()
{
    if (m_pDownloader) {
        m_pDownloader->Close();
        m_pDownloader->Release();
        m_pDownloader = nullptr;
    }
    m_DownloadState = kIdle;
}
