// The client report: zips the client log and the dump folder and sends the archive like a crash dump.
#include "shell/gameios/client_report.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/crc32.h"
#include "shell/gameios/dump_zip.h"
#include "file/guid.h"
#include "file/ini_file.h"
#include "shell/gameios/shell_log.h"
#include "system/filesys.h"
#include "system/sysinfo.h"

namespace {

std::mutex g_FactsMutex;
bool g_HasFacts = false;
std::string g_AppDataPath;
std::string g_Udid;


uint32_t ReadU32(const SIniFile& ini, const char* key)
{
    return uint32_t(strtoul(ini.GetStr("Version", key, "0"), nullptr, 10));
}

bool IsHttpUrl(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

void SSetClientReportFacts(const char* appDataPath, const char* udid)
{
    std::lock_guard<std::mutex> lock(g_FactsMutex);
    g_HasFacts = appDataPath != nullptr;
    g_AppDataPath = appDataPath ? appDataPath : "";
    g_Udid = udid ? udid : "";
}

void SClientReportUpload()
{
    std::string data, udid;
    {
        std::lock_guard<std::mutex> lock(g_FactsMutex);
        if (!g_HasFacts)
            return;
        data = g_AppDataPath;
        udid = g_Udid;
    }
    SClientReportUploadIn(data.c_str(), udid.c_str());
}

std::string SMakeReportName(const char* appDataPath, const char* udid)
{
    uint32_t v[4] = {0, 0, 0, 0};
    const std::string versionFile = std::string(appDataPath ? appDataPath : "") + "/version.ini";
    SIniFile ini;
    if (SIsPathExist(versionFile.c_str()) && ini.Load(versionFile.c_str())) {
        const char* keys[4] = {"MajorVersion", "MinorVersion", "RevisionVersion", "BuildVersion"};
        for (int i = 0; i < 4; ++i)
            v[i] = ReadU32(ini, keys[i]);
    }
    const char* id = udid ? udid : "";
    const unsigned crc = SToCrc32(id, int(strlen(id)));
    SGUID guid;
    guid.Generate();
    char guidText[40];
    guid.ToString(guidText);
    char name[256];
    snprintf(name, sizeof(name), "%d_%d_%d_%d_%u_%s.report_ios", int(v[0]), int(v[1]), int(v[2]), int(v[3]), crc,
             guidText);
    return name;
}

SClientReportResult SClientReportUploadIn(const char* appDataPath, const char* udid)
{
    if (!appDataPath || !*appDataPath)
        return SREPORT_NOT_MADE;
    const std::string data = appDataPath;
    const std::string dumpDir = data + "/dmp";
    if (!SCreateDirectory(dumpDir.c_str(), false))
        return SREPORT_NOT_MADE;
    SShellLog(kLogSystem, "SReporting \n");

    const std::string logPath = data + "/gameclient.log";
    const std::string name = SMakeReportName(appDataPath, udid);
    const std::string archive = dumpDir + "/" + name + ".zip";
    SShellLog(kLogSystem, "ZipTo:%s\n", archive.c_str());
    // Entries of the folder before the archive exists: the archive never goes into itself.
    std::vector<std::string> entries;
    SForEachEntry(
        dumpDir.c_str(),
        [](const char* entry, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(entry); },
        &entries);
    std::sort(entries.begin(), entries.end());

    zipFile zip = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return SREPORT_NOT_MADE;
    SShellLog(kLogSystem, "ZipCreated:%s\n", archive.c_str());
    const std::string logEntry = name + ".log";
    if (!SZipAddFile(zip, logPath, logEntry)) {
        // Nothing is sent; no half-made archive is left for the next start to upload.
        zipClose(zip, nullptr);
        SDeletePath(archive.c_str());
        return SREPORT_NOT_MADE;
    }
    SShellLog(kLogSystem, "ZipAdded:%s To:%s\n", logPath.c_str(), logEntry.c_str());
    for (const std::string& entry : entries) {
        const std::string full = dumpDir + "/" + entry;
        if (!SIsRegularFile(full.c_str()))
            continue;
        if (SZipAddFile(zip, full, entry))
            SShellLog(kLogSystem, "ZipAdded:%s\n", full.c_str());
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        return SREPORT_NOT_MADE;
    SShellLog(kLogSystem, "Zip saved ... \n");

    const std::string settingsPath = data + "/gamesettings.ini";
    SIniFile settings;
    if (!SIsPathExist(settingsPath.c_str()) || !settings.Load(settingsPath.c_str()))
        return SREPORT_KEPT;
    char base[256];
    settings.GetStr("Game", "DumpURL", "", base, sizeof(base));
    size_t len = strlen(base);
    if (len == 0)
        return SREPORT_KEPT;
    if (base[len - 1] == '/' || base[len - 1] == '\\')
        base[--len] = 0;
    const std::string dest = std::string(base) + "/" + SEscapeUrlSegment(name + ".zip");
    // Only plain web addresses make a request; anything else keeps the archive for later.
    if (!IsHttpUrl(dest))
        return SREPORT_KEPT;
    SShellLog(kLogSystem, "Sending:%s To:%s\n", archive.c_str(), dest.c_str());
    int transport = 0;
    const long status = SPutDumpFile(archive, dest, &transport);
    const bool ok = transport == 0 && status >= 200 && status <= 204;
    if (!ok) {
        SShellLog(kLogSystem, "Sending Error:%s RetCode:%d\n", archive.c_str(), int(status));
        if (transport != 0)
            SShellLog(kLogSystem, "Sending LocalError:%d \n", transport);
    }
    SDeletePath(archive.c_str());
    return ok ? SREPORT_SENT : SREPORT_FAILED;
}
