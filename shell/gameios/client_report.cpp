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

#include "shell/gameios/dump_zip.h"
#include "file/guid.h"
#include "shell/gameios/shell_log.h"
#include "system/filesys.h"
#include "system/sysinfo.h"

namespace {

// Packs the client log and the files of the dump folder into one archive and PUTs it to the dump
// server. The application facts sit behind a mutex; the hook copies them out and passes them to
// the function that does the work, which makes the archive, builds the address and deletes the
// archive once a request was made. An early return tells how far it came: no archive, or an
// archive that stays in the dump folder.
std::mutex g_FactsMutex;
bool g_HasFacts = false;
std::string g_AppDataPath;
std::string g_Udid;


bool IsHttpUrl(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

// A null path withdraws the facts again, so later hook calls return at once; a null udid counts as
// empty text.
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
        // The lock covers just the copying, so a setter on another thread does not wait for the
        // zipping and the upload.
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
    SGUID guid;
    guid.Generate();
    char guidText[40];
    guid.ToString(guidText);
    return SUploadNamePrefix(appDataPath, udid) + guidText + ".report_ios";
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
    // Sorting makes the order of the archive entries independent of the order in which the folder
    // is listed.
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
        // A dump file that cannot be added is left out and the archive goes on without it; the log
        // is the one entry that must succeed.
        if (SZipAddFile(zip, full, entry))
            SShellLog(kLogSystem, "ZipAdded:%s\n", full.c_str());
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        return SREPORT_NOT_MADE;
    SShellLog(kLogSystem, "Zip saved ... \n");

    std::string dest;
    if (!SDumpUploadUrl(data, name + ".zip", &dest))
        return SREPORT_KEPT;
    // Only plain web addresses make a request; anything else keeps the archive for later.
    if (!IsHttpUrl(dest))
        return SREPORT_KEPT;
    SShellLog(kLogSystem, "Sending:%s To:%s\n", archive.c_str(), dest.c_str());
    int transport = 0;
    const long status = SPutDumpFile(archive, dest, &transport);
    // Status 204 passes, 206 and 404 do not, and a transport error fails whatever the status says.
    const bool ok = transport == 0 && status >= 200 && status <= 204;
    if (!ok) {
        SShellLog(kLogSystem, "Sending Error:%s RetCode:%d\n", archive.c_str(), int(status));
        if (transport != 0)
            SShellLog(kLogSystem, "Sending LocalError:%d \n", transport);
    }
    SDeletePath(archive.c_str());
    return ok ? SREPORT_SENT : SREPORT_FAILED;
}
