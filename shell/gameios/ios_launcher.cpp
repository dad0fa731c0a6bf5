// The launcher: its thread and start-up steps, first-run extraction, crash dump packing and upload.
#include "shell/gameios/ios_launcher.h"

#include <curl/curl.h>
#include <minizip/zip.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/crc32.h"
#include "base/log.h"
#include "base/sevenzip.h"
#include "shell/gameios/dump_zip.h"
#include "shell/gameios/launcher_msg.h"
#include "shell/gameios/launcher_update.h"
#include "shell/gameios/launcher_view_controller.h"
#include "shell/gameios/shell_log.h"
#include "shell/gameios/update_list.h"
#include "file/ini_file.h"
#include "system/filesys.h"
#include "system/sysinfo.h"
#include "system/time.h"

namespace {

// The same log file gets the first-run failures, goes into the archive of a crash dump and is
// emptied by TrimLog when it grows too large, so these steps depend on each other's order in Run.
const char kLogName[] = "gameclient.log";
// Subfolder of the data folder that holds raw minidumps and their packed archives. The wipe before
// a new first run spares exactly this name.
const char kDumpFolder[] = "dmp";



// A missing key reads as 0, and so does text that does not begin with a number; strtoul stops at
// the first character that is not a digit, so "12b" gives 12.
uint32_t ReadU32(const SIniFile& ini, const char* section, const char* key)
{
    char text[32];
    if (!ini.GetStr(section, key, "0", text, sizeof(text)))
        return 0;
    return uint32_t(strtoul(text, nullptr, 10));
}

// The four numbers under the given keys of section "Version"; 0 for a missing file or key.
SVERSION ReadVersion(const std::string& file, const char* const keys[4])
{
    SVERSION v;
    SIniFile ini;
    if (!SIsPathExist(file.c_str()) || !ini.Load(file.c_str()))
        return v;
    v.m_Major = ReadU32(ini, "Version", keys[0]);
    v.m_Minor = ReadU32(ini, "Version", keys[1]);
    v.m_Revision = ReadU32(ini, "Version", keys[2]);
    v.m_Build = ReadU32(ini, "Version", keys[3]);
    return v;
}

// These keys hold the version that PrepareFirstRun compares to decide whether the resources must
// be extracted again.
const char* const kAppVersionKeys[4] = {"AppVersionMajor", "AppVersionMinor", "AppVersionRevision", "AppVersionBuild"};
// A second set of keys in the same "Version" section, used for the version in upload names. It
// plays no part in the first-run decision.
const char* const kVersionKeys[4] = {"MajorVersion", "MinorVersion", "RevisionVersion", "BuildVersion"};

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    SForEachEntry(
        folder.c_str(),
        [](const char* name, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(name); }, &names);
    // Listing order is the file system's; sorted, every start sees the same order.
    std::sort(names.begin(), names.end());
    return names;
}

// Files below folder, depth first, as paths relative to it. Folders are entered, not listed:
// only files can be archives.
void ListFilesDepthFirst(const std::string& folder, const std::string& prefix, std::vector<std::string>* out, int depth)
{
    // stat follows symbolic links, so a link back to a parent folder would recurse without end;
    // the depth limit cuts such a loop off.
    if (depth > 32)
        return;
    for (const std::string& name : ListFolder(folder)) {
        const std::string full = folder + "/" + name;
        const std::string rel = prefix.empty() ? name : prefix + "/" + name;
        struct stat st;
        if (stat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ListFilesDepthFirst(full, rel, out, depth + 1);
        else if (S_ISREG(st.st_mode))
            out->push_back(rel);
    }
}

void LogLine(SLog& log, const std::string& a, const char* b)
{
    SShellLog(log, "%s%s", a.c_str(), b);
}

}  // namespace

bool SExtractResPack(const char* archive, const char* destDir)
{
    if (!archive || !destDir || !*destDir)
        return false;
    if (!SCreateDirectory(destDir, false))
        return false;
    // The archive's entries are written under this prefix, so it gets a closing slash unless the
    // caller already gave one: "/data" and "/data/" both become "/data/".
    std::string prefix(destDir);
    if (prefix.back() != '/')
        prefix += '/';
    return SExtract7zArchive(archive, nullptr, 1, prefix.c_str());
}

bool SCopyBundleFile(const char* source, const char* destDir, const char* name)
{
    if (!source || !*source || !destDir || !name || !*name)
        return false;
    if (!SIsDirectory(destDir) && !SCreateDirectory(destDir, false))
        return false;
    const std::string dest = std::string(destDir) + "/" + name;
    return SReplaceFileByCopy(source, dest.c_str());
}

SIOSLauncher::SIOSLauncher() { m_Wake.Init(0, 0); }

// The helper thread runs ExtractRun on this object's lists, path and failure flag. Ending it first
// keeps those members alive for as long as it uses them, even when PrepareFirstRun returned early
// and left it running.
SIOSLauncher::~SIOSLauncher() { m_ExtractThread.reset(); }

// The whole structure is copied into the ring, so it is zeroed first; that also leaves the reply
// id at 0, as no answer is expected. False means the ring did not take the message. Progress and
// status callers ignore that, while Run repeats its final message.
bool SIOSLauncher::PostMsg(int32_t type, int32_t a, int32_t b)
{
    SLauncherMsg msg;
    memset(&msg, 0, sizeof(msg));
    msg.m_Type = type;
    msg.m_A = a;
    msg.m_B = b;
    return m_Fifo.Write(&msg, sizeof(msg));
}

// Text longer than the field is cut. The copy stops one byte short of the zeroed buffer's end, so
// the text keeps its NUL; a null text is sent as an empty one.
bool SIOSLauncher::PostText(int32_t type, const char* text)
{
    SLauncherMsg msg;
    memset(&msg, 0, sizeof(msg));
    msg.m_Type = type;
    if (text)
        strncpy(msg.m_Text, text, sizeof(msg.m_Text) - 1);
    return m_Fifo.Write(&msg, sizeof(msg));
}

// Greedy split by size: each archive goes to the list with the smaller total so far, and to list 1
// on a tie. Sizes 5, 3, 4 put 5 in list 1, then 3 and 4 in list 0, for totals of 7 and 5. The
// caller gets the index of the heavier list (list 0 on a tie) and the helper is assigned the
// other. A path without a size counts as 0.
int SIOSLauncher::SplitExtractLists(const std::vector<std::string>& paths, const std::vector<uint32_t>& sizes)
{
    m_ExtractLists[0].clear();
    m_ExtractLists[1].clear();
    uint64_t total[2] = {0, 0};
    for (size_t i = 0; i < paths.size(); ++i) {
        int list = total[0] < total[1] ? 0 : 1;
        m_ExtractLists[list].push_back(paths[i]);
        total[list] += i < sizes.size() ? sizes[i] : 0;
    }
    int mine = total[0] < total[1] ? 1 : 0;
    m_HelperList = 1 - mine;
    return mine;
}

// Extracts the helper's share, normally on the second thread, but on the launcher thread when that
// one could not start. It has no return value, so a failure is passed on through m_HelperFailed,
// and the archives left after the failed one are skipped.
void SIOSLauncher::ExtractRun()
{
    SLog log((m_AppDataPath + "/" + kLogName).c_str(), 0);
    for (const std::string& path : m_ExtractLists[m_HelperList]) {
        if (!SExtractResPack(path.c_str(), m_AppDataPath.c_str())) {
            LogLine(log, path, "Extract failed");
            m_HelperFailed.store(true, std::memory_order_release);
            return;
        }
    }
}

// Brings the data folder up to the bundle's version and returns false when the launcher must not
// go on. There are three outcomes: package mode only updates the version numbers, a data version
// that is not older leaves everything as it is, and otherwise the resource archives are extracted
// and the version file is copied as the last step.
bool SIOSLauncher::PrepareFirstRun()
{
    if (m_BundlePath.empty() || !SIsDirectory(m_BundlePath.c_str()))
        return false;
    const std::string dataVersionFile = m_AppDataPath + "/version.ini";
    const SVERSION dataVer = ReadVersion(dataVersionFile, kAppVersionKeys);
    const SVERSION bundleVer = ReadVersion(m_BundlePath + "/version.ini", kAppVersionKeys);

    // Package mode: the resources are in place already; only the data version follows.
    SIniFile pkg;
    const std::string pkgFile = m_BundlePath + "/pkgversion.ini";
    if (SIsPathExist(pkgFile.c_str()) && pkg.Load(pkgFile.c_str())) {
        SVERSION pkgVer;
        pkgVer.m_Major = ReadU32(pkg, "Version", kAppVersionKeys[0]);
        pkgVer.m_Minor = ReadU32(pkg, "Version", kAppVersionKeys[1]);
        pkgVer.m_Revision = ReadU32(pkg, "Version", kAppVersionKeys[2]);
        pkgVer.m_Build = ReadU32(pkg, "Version", kAppVersionKeys[3]);
        if (pkgVer > dataVer) {
            // The existing file is loaded before the four numbers are set, so that saving it keeps
            // its other keys, among them those that name the uploads.
            SIniFile data;
            if (SIsPathExist(dataVersionFile.c_str()))
                data.Load(dataVersionFile.c_str());
            const uint32_t values[4] = {pkgVer.m_Major, pkgVer.m_Minor, pkgVer.m_Revision, pkgVer.m_Build};
            for (int i = 0; i < 4; ++i) {
                char text[16];
                snprintf(text, sizeof(text), "%u", values[i]);
                data.WriteVal("Version", kAppVersionKeys[i], text);
            }
            // A version that is not saved would repeat the preparation at every start.
            if (!SCreateDirectory(m_AppDataPath.c_str(), false) || !data.Save(dataVersionFile.c_str()))
                return false;
        }
        return true;
    }

    const bool hadVersion = SIsPathExist(dataVersionFile.c_str());
    if (hadVersion && !(dataVer < bundleVer)) {
        PostMsg(SLMSG_PROGRESS, 10, 300);
        return true;
    }

    // First run over an older installation: everything goes but the dump folder, whose crash
    // archives still wait for their upload.
    if (hadVersion) {
        // The old version.ini is deleted here too. If the extraction is then interrupted, the next
        // start finds no version and extracts again instead of taking half-replaced data for a
        // finished installation.
        for (const std::string& name : ListFolder(m_AppDataPath)) {
            if (name != kDumpFolder)
                SDeletePath((m_AppDataPath + "/" + name).c_str());
        }
        PostMsg(SLMSG_PROGRESS, 11, 300);
    }
    if (!SCreateDirectory(m_AppDataPath.c_str(), false))
        return false;
    PostText(SLMSG_STATUS, "FirstRun");
    SLog log((m_AppDataPath + "/" + kLogName).c_str(), 0);
    SShellLog(log, "Begin prepare for first run");
    PostMsg(SLMSG_TIPS, 1);

    const std::string res = m_BundlePath + "/res";
    // A positive m_CpuCount overrides the detected number; below two processors the archives are
    // extracted one after another on this thread.
    int cpus = m_CpuCount;
    if (cpus <= 0) {
        SSysInfo info;
        SGetSysInfo(&info);
        cpus = info.CpuCount;
    }
    std::vector<std::string> entries;
    ListFilesDepthFirst(res, "", &entries, 0);
    char counter[64];

    if (cpus < 2) {
        const int n = int(ListFolder(res).size());
        snprintf(counter, sizeof(counter), "%d/%d", 0, n);
        PostText(SLMSG_COUNTER, counter);
        int i = 0;
        for (const std::string& entry : entries) {
            ++i;
            PostMsg(SLMSG_PROGRESS, 0, 200);
            PostMsg(SLMSG_PROGRESS, 95, 20000);
            if (!SExtractResPack((res + "/" + entry).c_str(), m_AppDataPath.c_str())) {
                LogLine(log, entry, "Extract failed");
                return false;
            }
            snprintf(counter, sizeof(counter), "%d/%d", i, n);
            PostText(SLMSG_COUNTER, counter);
            PostMsg(SLMSG_PROGRESS, 100, 200);
        }
    } else {
        PostMsg(SLMSG_PROGRESS, 99, 200);
        std::vector<std::string> paths;
        std::vector<uint32_t> sizes;
        for (const std::string& entry : entries) {
            paths.push_back(res + "/" + entry);
            sizes.push_back(uint32_t(uint64_t(SGetPathSize(paths.back().c_str()))));
        }
        // The lists and the helper's index must be final before the thread starts, since both
        // threads read them without a lock. Nothing may change them until the join.
        const int mine = SplitExtractLists(paths, sizes);
        m_HelperFailed.store(false, std::memory_order_relaxed);
        m_ExtractThread.reset(new SThreadHelper<SIOSLauncher>(this, &SIOSLauncher::ExtractRun));
        if (!m_ExtractThread->Start()) {
            // No second thread: its share is extracted here after our own.
            m_ExtractThread.reset();
        }
        // The counter covers this thread's share only: five archives split three and two run from
        // "0/3" to "3/3".
        const int n = int(m_ExtractLists[mine].size());
        snprintf(counter, sizeof(counter), "%d/%d", 0, n);
        PostText(SLMSG_COUNTER, counter);
        int i = 0;
        for (const std::string& path : m_ExtractLists[mine]) {
            ++i;
            PostMsg(SLMSG_PROGRESS, 0, 200);
            PostMsg(SLMSG_PROGRESS, 95, 20000);
            if (!SExtractResPack(path.c_str(), m_AppDataPath.c_str())) {
                LogLine(log, path, "Extract failed");
                return false;  // the second thread ends on its own; the destructor waits for it
            }
            PostMsg(SLMSG_PROGRESS, 100, 200);
            snprintf(counter, sizeof(counter), "%d/%d", i, n);
            PostText(SLMSG_COUNTER, counter);
        }
        // Both shares must be finished before the failure flag is read and before version.ini is
        // copied; otherwise the version could be in place while the helper is still writing files.
        if (m_ExtractThread) {
            m_ExtractThread->Join();
            m_ExtractThread.reset();
        } else {
            ExtractRun();
        }
        // A missing share would leave the data incomplete under a first-run mark: fail, so the
        // next start extracts again.
        if (m_HelperFailed.load(std::memory_order_acquire))
            return false;
    }

    // Copied ahead of version.ini because that file marks the first run as done. If this copy
    // fails, no version is left behind and the next start repeats the preparation.
    if (!SCopyBundleFile((m_BundlePath + "/launcher.cfg").c_str(), m_AppDataPath.c_str(), "launcher.cfg")) {
        LogLine(log, "Launcher Cfg ", "Extract failed");
        return false;
    }
    if (!SCopyBundleFile((m_BundlePath + "/version.ini").c_str(), m_AppDataPath.c_str(), "version.ini")) {
        LogLine(log, "Version Cfg ", "Extract failed");
        return false;
    }
    PostMsg(SLMSG_PROGRESS, 0, 5);
    PostMsg(SLMSG_PROGRESS, 10, 300);
    PostText(SLMSG_COUNTER, "");
    return true;
}

// ---- crash dumps ----

std::string SUploadNamePrefix(const char* appDataPath, const char* udid)
{
    const SVERSION v = ReadVersion(std::string(appDataPath ? appDataPath : "") + "/version.ini", kVersionKeys);
    const char* id = udid ? udid : "";
    // The device id enters the name only as its CRC-32, which keeps the prefix short and made of
    // digits and underscores whatever the id contains.
    const unsigned crc = SToCrc32(id, int(strlen(id)));
    char prefix[64];
    snprintf(prefix, sizeof(prefix), "%d_%d_%d_%d_%u_", int(v.m_Major), int(v.m_Minor), int(v.m_Revision),
             int(v.m_Build), crc);
    return prefix;
}

std::string SMakeDumpName(const char* appDataPath, const char* udid, const char* minidumpId)
{
    return SUploadNamePrefix(appDataPath, udid) + (minidumpId ? minidumpId : "") + ".dmpios";
}

// Adds one file as a deflated entry stamped with the current local time, not the file's own. The
// source is opened before the entry is begun, so an unreadable file leaves no empty entry in the
// archive. After false the caller has to discard the archive, as the entry may be incomplete.
bool SZipAddFile(zipFile zip, const std::string& file, const std::string& entry)
{
    FILE* in = fopen(file.c_str(), "rb");
    if (!in)
        return false;
    zip_fileinfo info;
    memset(&info, 0, sizeof(info));
    time_t now = time(nullptr);
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    info.tmz_date.tm_sec = unsigned(tmNow.tm_sec);
    info.tmz_date.tm_min = unsigned(tmNow.tm_min);
    info.tmz_date.tm_hour = unsigned(tmNow.tm_hour);
    info.tmz_date.tm_mday = unsigned(tmNow.tm_mday);
    info.tmz_date.tm_mon = unsigned(tmNow.tm_mon);
    // struct tm counts years from 1900 while minizip takes the full year, so 125 becomes 2025.
    // Months start at 0 in both and need no change.
    info.tmz_date.tm_year = unsigned(tmNow.tm_year + 1900);
    bool ok = zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION) == ZIP_OK;
    if (ok) {
        char buf[16384];
        size_t n;
        while (ok && (n = fread(buf, 1, sizeof(buf), in)) > 0)
            ok = zipWriteInFileInZip(zip, buf, unsigned(n)) == ZIP_OK;
        // fread returns 0 at the end of the file and on a read error alike; only ferror tells a
        // complete entry from a shortened one. The entry is closed in either case, because an open
        // one must be ended before the archive is.
        if (ferror(in))
            ok = false;
        if (zipCloseFileInZip(zip) != ZIP_OK)
            ok = false;
    }
    fclose(in);
    return ok;
}

namespace {

// Appends the device facts to the game log, so they travel to the server inside the archive next
// to the minidump. A figure that cannot be read appears as 0K, and without facts the device id
// stays empty.
void WriteDeviceReport(SLog& log, const SIOSLauncher* facts, const std::string& dataPath)
{
    SSysInfo sys;
    SGetSysInfo(&sys);
    struct utsname u;
    memset(&u, 0, sizeof(u));
    uname(&u);
    struct sysinfo mem;
    memset(&mem, 0, sizeof(mem));
    // sysinfo counts memory in blocks of mem_unit bytes: 524288 free blocks of 4096 bytes are
    // 2097152K. The multiplication is done in 64 bits because the byte count can exceed 32 bits.
    uint64_t freeKiB = 0;
    if (sysinfo(&mem) == 0)
        freeKiB = uint64_t(mem.freeram) * mem.mem_unit / 1024;
    else
        SShellLog(kLogSystem, "Failed to fetch vm statistics");
    const int32_t phys = SGetPhysMem();
    const uint64_t physKiB = phys > 0 ? uint64_t(phys) / 1024 : 0;
    uint64_t diskKiB = 0;
    struct statvfs fs;
    if (statvfs(dataPath.c_str(), &fs) == 0)
        diskKiB = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize) / 1024;

    SShellLog(log, "Crash report:.......................................");
    SShellLog(log, "MODEL: %s", sys.MachineName);
    SShellLog(log, "VERSION.RELEASE: %s %s", u.sysname, u.release);
    SShellLog(log, "DeviceId(IMEI) = %s", facts ? facts->m_Udid.c_str() : "");
    SShellLog(log, "Memory:%lluK/%lluK", (unsigned long long)freeKiB, (unsigned long long)physKiB);
    SShellLog(log, "DiskSpaceLeft:%lluK", (unsigned long long)diskKiB);
    SShellLog(log, "%s", (facts && facts->m_IsJb) ? "JailBreak:Yes" : "JailBreak:Not yet");
}

}  // namespace

// Writes the device report into the log, packs minidump and log into one archive beside the dump,
// and deletes the dump only when the archive is complete. The result is true on failure as well,
// so a caller has to look for the dump file to learn what happened, as PackPendingDumps does.
bool SHandleMinidumpCallback(const char* dumpDir, const char* minidumpId, void* context, bool succeeded)
{
    if (!dumpDir || !minidumpId || !*minidumpId)
        return true;
    SShellLog(kLogSystem, "SHandleMinidumpCallback \n");
    const SIOSLauncher* facts = static_cast<const SIOSLauncher*>(context);
    std::string dataPath;
    if (facts && !facts->m_AppDataPath.empty()) {
        dataPath = facts->m_AppDataPath;
    } else {
        // Without launcher facts the data folder is derived from the dump folder's place in it:
        // "/data/dmp" gives "/data". If no parent can be found, the current folder is used.
        char parent[SPATH_BUF];
        dataPath = SGetParentDir(dumpDir, parent, sizeof(parent)) ? parent : ".";
    }
    const std::string logPath = dataPath + "/" + kLogName;
    const std::string dumpFile = std::string(dumpDir) + "/" + minidumpId + ".dmp";

    SShellLog(kLogSystem, "Log ... \n");
    {
        // The inner block ends this log object before the archive is built, so the file is no
        // longer held open here when its content is read for the ".log" entry.
        SLog log(logPath.c_str(), 0);
        WriteDeviceReport(log, facts, dataPath);
    }
    SShellLog(kLogSystem, "Before zip\n");

    const std::string name = SMakeDumpName(dataPath.c_str(), facts ? facts->m_Udid.c_str() : "", minidumpId);
    const std::string archive = std::string(dumpDir) + "/" + name + ".zip";
    SShellLog(kLogSystem, "ZipTo:%s\n", archive.c_str());
    zipFile zip = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return true;
    SShellLog(kLogSystem, "ZipCreated:%s\n", archive.c_str());
    const std::string entries[2][2] = {{dumpFile, name + ".dmp"}, {logPath, name + ".log"}};
    bool ok = true;
    for (const auto& e : entries) {
        if (!SZipAddFile(zip, e[0], e[1])) {
            ok = false;
            break;
        }
        SShellLog(kLogSystem, "ZipAdded:%s To:%s\n", e[0].c_str(), e[1].c_str());
    }
    // zipClose writes the archive's central directory, without which the entries cannot be found.
    // A failure here therefore counts as much as a failed entry.
    if (zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    if (!ok) {
        // The minidump stays and is packed again at the next start; an unfinished archive
        // would only be uploaded as a broken file.
        SDeletePath(archive.c_str());
        return true;
    }
    SShellLog(kLogSystem, "Zip saved ... \n");
    // Deleted last, since until the archive is closed this is the only copy of the dump. Its
    // absence is also the sign of success that PackPendingDumps counts.
    SDeletePath(dumpFile.c_str());
    return true;
}

// Writes fixed pieces straight to the error stream with write, using neither the heap nor a log
// object, so it does not depend on state that a crashing process may have damaged. Null pieces are
// skipped, and a failed write changes nothing.
bool SNoteMinidumpWritten(const char* dumpDir, const char* minidumpId, void* context, bool succeeded)
{
    const char* parts[] = {succeeded ? "Minidump written: " : "Minidump failed: ", dumpDir, "/", minidumpId, ".dmp\n"};
    for (const char* p : parts) {
        if (!p)
            continue;
        ssize_t ignored = write(STDERR_FILENO, p, strlen(p));
        (void)ignored;
    }
    return true;
}

int SIOSLauncher::PackPendingDumps()
{
    const std::string dumpDir = m_AppDataPath + "/" + kDumpFolder;
    int packed = 0;
    for (const std::string& name : ListFolder(dumpDir)) {
        // Finished archives end in ".zip" and are passed over, so they are not packed twice. A
        // file named just ".dmp" is skipped too, because it would leave an empty id.
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".dmp") != 0)
            continue;
        const std::string path = dumpDir + "/" + name;
        if (!SIsRegularFile(path.c_str()))
            continue;
        const std::string id = name.substr(0, name.size() - 4);
        SHandleMinidumpCallback(dumpDir.c_str(), id.c_str(), this, true);
        if (!SIsPathExist(path.c_str()))
            ++packed;
    }
    return packed;
}

namespace {

// Claims the whole body as handled: libcurl aborts the transfer when fewer bytes are returned, and
// without a callback it would print the server's reply to standard output.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

size_t ReadBody(char* buffer, size_t size, size_t count, void* user)
{
    return fread(buffer, size, count, static_cast<FILE*>(user));
}

}  // namespace

std::string SEscapeUrlSegment(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because isalnum is undefined for negative values and the
    // shifts below need 0 to 255. A slash, 0x2F, gives the digits 2 and 15 and becomes "%2F", so a
    // name cannot add path segments to the address.
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// Sends the file as one HTTP PUT and returns the response status, or 0 when there was none. The
// result is preset to a read error, so returning early for a missing or unreadable file is not
// mistaken for a transfer that worked.
long PutFile(const std::string& path, const std::string& url, CURLcode* result)
{
    *result = CURLE_READ_ERROR;
    if (!SIsRegularFile(path.c_str()))
        return 0;
    FILE* in = fopen(path.c_str(), "rb");
    if (!in)
        return 0;
    const int64_t size = SGetPathSize(path.c_str());
    CURL* curl = curl_easy_init();
    if (!curl) {
        fclose(in);
        *result = CURLE_FAILED_INIT;
        return 0;
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    // An empty Expect header stops libcurl from asking for "100 Continue" first, which would cost
    // a wait on servers that do not answer it.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The address comes from a settings file: plain HTTP(S) only, never a local file or a
    // redirect elsewhere.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, in);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size < 0 ? 0 : size));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The limit covers the whole transfer, connecting included, so an unreachable server holds up
    // the launcher thread for about five seconds at most.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    // Keeps libcurl from using signals for its timeouts, which is required when transfers run in a
    // process with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
    *result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    fclose(in);
    return status;
}

}  // namespace

// Builds the target address from the DumpURL setting and the escaped name. False means there is no
// settings file or no address in it, and then nothing is uploaded. One closing slash or backslash
// is dropped, so a base ending in "/up/" and the name "a b.zip" end in "/up/a%20b.zip".
bool SDumpUploadUrl(const std::string& dataPath, const std::string& name, std::string* url)
{
    const std::string settingsFile = dataPath + "/gamesettings.ini";
    SIniFile settings;
    if (!SIsPathExist(settingsFile.c_str()) || !settings.Load(settingsFile.c_str()))
        return false;
    char base[256];
    settings.GetStr("Game", "DumpURL", "", base, sizeof(base));
    size_t len = strlen(base);
    if (len == 0)
        return false;
    if (base[len - 1] == '/' || base[len - 1] == '\\')
        base[--len] = 0;
    *url = std::string(base) + "/" + SEscapeUrlSegment(name);
    return true;
}

long SPutDumpFile(const std::string& path, const std::string& url, int* transportError)
{
    CURLcode result = CURLE_OK;
    const long status = PutFile(path, url, &result);
    if (transportError)
        *transportError = int(result);
    return status;
}

namespace {

// The modification time serves as the entry's place in the upload queue; SendToBack moves a file
// by restamping it.
struct DumpEntry {
    struct timespec time;
    std::string name;
};

// Nanoseconds count only within the same second: 5 s 900 ns is earlier than 6 s 100 ns. Equal
// times are not earlier in either direction, which the sort uses to fall back to the name.
bool Earlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Dump folder entries, the one offered longest ago first: oldest time stamp, then name.
std::vector<DumpEntry> DumpsByAge(const std::string& dumpDir)
{
    std::vector<DumpEntry> entries;
    for (const std::string& name : ListFolder(dumpDir)) {
        struct stat st;
        if (stat((dumpDir + "/" + name).c_str(), &st) != 0)
            continue;
        entries.push_back({st.st_mtim, name});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const DumpEntry& a, const DumpEntry& b) {
        if (Earlier(a.time, b.time) || Earlier(b.time, a.time))
            return Earlier(a.time, b.time);
        return a.name < b.name;
    });
    return entries;
}

// Stamps a refused file later than every other entry, so the next start offers another one
// first (the clock of the file system may be coarser than the writes).
void SendToBack(const std::string& path, const std::vector<DumpEntry>& entries)
{
    struct timespec stamp;
    clock_gettime(CLOCK_REALTIME, &stamp);
    // The entries are sorted, so the last one has the newest stamp. If the clock is not past it,
    // the stamp becomes that time plus one nanosecond: 100 s 999999999 ns carries over to 101 s 0
    // ns.
    if (!entries.empty() && !Earlier(entries.back().time, stamp)) {
        stamp = entries.back().time;
        if (++stamp.tv_nsec >= 1000000000L) {
            stamp.tv_nsec = 0;
            ++stamp.tv_sec;
        }
    }
    const struct timespec times[2] = {stamp, stamp};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

// Packs what is pending, then offers a single file to the server, the one waiting longest. An
// accepted file is deleted and a refused one goes to the back, so a file the server keeps refusing
// cannot block the rest over several starts. With no upload address configured the loop passes
// over the entries and sends nothing.
void SIOSLauncher::ChkDump()
{
    SShellLog(kLogSystem, "ChkDump\n");
    PackPendingDumps();
    const std::string dumpDir = m_AppDataPath + "/" + kDumpFolder;
    const std::vector<DumpEntry> entries = DumpsByAge(dumpDir);
    for (const DumpEntry& entry : entries) {
        const std::string& name = entry.name;
        const std::string path = dumpDir + "/" + name;
        if (!SIsPathExist(path.c_str()))
            continue;
        std::string url;
        if (!SDumpUploadUrl(m_AppDataPath, name, &url))
            continue;
        SShellLog(kLogSystem, "Sending:%s To:%s\n", path.c_str(), url.c_str());
        CURLcode result = CURLE_OK;
        const long status = PutFile(path, url, &result);
        // A transfer without a libcurl error can still carry a refusal such as 404 or 500, so the
        // status has to be 200 to 204 as well before the file is deleted.
        if (result == CURLE_OK && status >= 200 && status <= 204) {
            SDeletePath(path.c_str());
        } else {
            SShellLog(kLogSystem, "Sending Error:%s RetCode:%d\n", path.c_str(), int(status));
            if (result != CURLE_OK)
                SShellLog(kLogSystem, "Sending LocalError:%d \n", int(result));
            // The file stays and waits behind the others.
            SendToBack(path, entries);
        }
        return;  // at most one request per start
    }
}

// ---- the hand-over hook ----

namespace {

std::mutex g_StartupMutex;
SLauncherStartupProc g_Startup;

const uint32_t kLogTrimSize = 262144;
// Longest sleep of a wait for an answer between two looks at its cell.
const uint32_t kAnswerWaitSliceMs = 1000;

}  // namespace

void SSetLauncherStartup(SLauncherStartupProc proc)
{
    std::lock_guard<std::mutex> lock(g_StartupMutex);
    g_Startup = std::move(proc);
}

// ---- the launcher thread ----

std::string SIOSLauncher::Localize(const char* key) const
{
    if (m_Localize)
        return m_Localize(key);
    return key ? key : "";
}

// True only says that no stop was requested; it comes after a timeout as well as after a signal.
// Callers must therefore test their own condition again in a loop. A stop that is already pending
// returns at once without sleeping.
bool SIOSLauncher::WaitForWake(uint32_t timeoutMs)
{
    if (IsStopRequested())
        return false;
    m_Wake.Wait(timeoutMs);
    return !IsStopRequested();
}

// Posts a question to the screen and blocks until its answer cell becomes nonzero or a stop is
// requested, which gives false. The cell is registered before the message is written, so even an
// immediate answer finds it. It lives on this stack, so each path has to reach Unregister before
// returning; the loops clear a flag instead of leaving early.
bool SIOSLauncher::AskAndWait(int32_t type, const char* text)
{
    std::atomic<int32_t> cell{0};
    const uint32_t id = SLauncherReplyCells::Register(&cell, &m_Wake);
    SLauncherMsg msg;
    memset(&msg, 0, sizeof(msg));
    msg.m_Type = type;
    if (text)
        strncpy(msg.m_Text, text, sizeof(msg.m_Text) - 1);
    msg.m_Reply = id;
    bool ok = true;
    // The screen reads the ring on its timer and does not signal: look again after one pause.
    while (ok && !m_Fifo.Write(&msg, sizeof(msg)))
        ok = WaitForWake(1);
    // The answer and a stop both wake this wait; the limit only bounds a lost wake.
    while (ok && cell.load(std::memory_order_acquire) == 0)
        ok = WaitForWake(kAnswerWaitSliceMs);
    SLauncherReplyCells::Unregister(id);
    return ok;
}

bool SIOSLauncher::TrimLog()
{
    const std::string path = m_AppDataPath + "/" + kLogName;
    // A log of exactly 262144 bytes is still kept; trimming starts one byte above that.
    if (SGetPathSize(path.c_str()) <= int64_t(kLogTrimSize))
        return false;
    SLog trim(path.c_str(), 1);
    return true;
}

bool SIOSLauncher::ChkNetwork()
{
    SShellLog(kLogSystem, "ChkNetwork\n");
    PostText(SLMSG_COUNTER, "");
    return AskAndWait(SLMSG_WAIT_NETWORK, nullptr);
}

void SIOSLauncher::ChkBackupFlag()
{
    // No device backup takes files from the data folder here; the step keeps its time line.
    const uint32_t start = SGetMilliSecondes();
    SShellLog(kLogSystem, "ChkBackupFlag cost %d ms\n", int(SGetMilliSecondes() - start));
}

bool SIOSLauncher::ChkUpdate()
{
    SShellLog(kLogSystem, "ChkUpdate\n");
    SLauncherUpdateCtx ctx(this);
    return ctx.Run();
}

bool SIOSLauncher::Startup()
{
    // The launcher's own procedure takes precedence over the process-wide one. The global is
    // copied under the lock and called after it is released, so a long hand-over does not block
    // SSetLauncherStartup and may even call it.
    SLauncherStartupProc proc = m_Startup;
    if (!proc) {
        std::lock_guard<std::mutex> lock(g_StartupMutex);
        proc = g_Startup;
    }
    if (!proc) {
        // Nothing to hand over to: the screen keeps the launcher.
        PostText(SLMSG_STATUS, "StartupPrepare");
        return false;
    }
    return proc(*this);
}

// The launcher thread's body, where the order of steps matters. Pending dumps are packed first
// because PrepareFirstRun may delete the old log along with the old data. Preparation comes before
// the network check, so the local data is in place even if the user is offline. The upload and the
// update need the network and follow it. A failed step ends the thread after telling the screen.
void SIOSLauncher::Run()
{
    // A crashed run's log goes into its dump archive before the trim can empty it.
    PackPendingDumps();
    PostText(SLMSG_STATUS, "Wait");
    TrimLog();
    SShellLog(kLogSystem, "Preparing Install\n");
    if (!PrepareFirstRun()) {
        PostText(SLMSG_STATUS, "PrepareFailed");
        PostMsg(SLMSG_STOPPED);
        return;
    }
    if (!ChkNetwork()) {
        PostMsg(SLMSG_STOPPED);
        return;
    }
    ChkDump();
    ChkBackupFlag();
    if (!ChkUpdate())
        return;  // the update step wrote its last status and message 1
    if (!Startup()) {
        PostMsg(SLMSG_STOPPED);
        return;
    }
    bool noted = false;
    // The final message must not be lost when the ring is full, so it is retried after short
    // pauses until it fits or a stop is requested. The full ring is logged only once, as the loop
    // may turn many times.
    while (!PostMsg(SLMSG_DONE)) {
        if (!noted) {
            SLog log((m_AppDataPath + "/" + kLogName).c_str(), 0);
            SShellLog(log, "Update ring buffer full!");
            noted = true;
        }
        if (!WaitForWake(1))
            return;
    }
}
