// The launcher's update step: refreshes "launcher.cfg", decides from "version.cfg", follows the auto-updater, refreshes the server list.
#include "shell/gameios/launcher_update.h"

#include <atomic>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/crc32.h"
#include "base/sevenzip.h"
#include "shell/gameios/auto_updater.h"
#include "shell/gameios/download_service.h"
#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "file/ini_file.h"
#include "shell/gameios/shell_log.h"
#include "system/filesys.h"
#include "system/sysinfo.h"
#include "system/thread.h"
#include "system/time.h"

namespace {

// Run drives one update pass: it loads the local configuration, refreshes it, fetches the
// published versions, lets SDecideUpdate choose, then reports a new application, follows the
// auto-updater, or goes straight on to the server list. What the user sees is sent as messages
// through the launcher, while downloads and the event loop poll its stop request. URLs, versions
// and the tip text pass between the steps in context members, so LoadLauncherCfg has to succeed
// before the steps that use them. The flag declared here is process-wide and outlives the context
// that sets it.
std::atomic<int32_t> g_AheadOfRelease{0};

const char kUpdateLogName[] = "gameclient.log";
const char kUpdateFolder[] = "update";
// A stop of the launcher gives the updater this long to report that it stopped.
const uint32_t kStopWaitMs = 10000;
// The longest one wait for the updater's next event.
const uint32_t kEventWaitMs = 100;

// The order must match the field pointers in ReadDataVersion, which pairs key and field by index.
const char* const kUpdateAppVersionKeys[4] = {"AppVersionMajor", "AppVersionMinor", "AppVersionRevision", "AppVersionBuild"};

// A missing or unloadable file gives a default-constructed version, and a missing key counts as 0,
// so the caller gets no error and simply compares what was read.
SVERSION ReadDataVersion(const std::string& file)
{
    SVERSION v;
    SIniFile ini;
    if (!SIsPathExist(file.c_str()) || !ini.Load(file.c_str()))
        return v;
    uint32_t* fields[4] = {&v.m_Major, &v.m_Minor, &v.m_Revision, &v.m_Build};
    for (int i = 0; i < 4; ++i)
        *fields[i] = uint32_t(strtoul(ini.GetStr("Version", kUpdateAppVersionKeys[i], "0"), nullptr, 10));
    return v;
}

// One blocking download. The task record holds 255 characters of URL and path: longer ones are
// refused rather than cut.
bool Fetch(IDownload* dl, const std::string& url, const std::string& path, uint32_t crc)
{
    SDTask task;
    memset(&task, 0, sizeof(task));
    // A length equal to the array size is refused too: the copies below carry no terminator and
    // rely on a zero byte left over from the memset.
    if (url.empty() || url.size() >= sizeof(task.Url) || path.size() >= sizeof(task.LocalPath))
        return false;
    memcpy(task.Url, url.c_str(), url.size());
    memcpy(task.LocalPath, path.c_str(), path.size());
    // Callers pass 0 when they have no checksum for the file.
    task.Crc = crc;
    task.Size = 0;
    return dl->BlockDownload(&task, 1);
}

// Two 32-bit numbers with signs, the slash and the terminator need at most 24 bytes, so the text
// is never cut.
std::string Counter(int done, int total)
{
    char text[32];
    snprintf(text, sizeof(text), "%d/%d", done, total);
    return text;
}

// Joins two 32-bit event values, the low half first. Each goes through uint32_t so that its sign
// bit does not spread: the halves -1 and 0 give 4294967295, not -1. Index 1 reads Values[2] and
// Values[3].
int64_t Value64(const SUpdateEvent& ev, int index)
{
    return int64_t(uint64_t(uint32_t(ev.Values[2 * index])) | (uint64_t(uint32_t(ev.Values[2 * index + 1])) << 32));
}

}  // namespace

// The order of the tests matters: when the data is below the package version and an update is also
// available, the new application wins, because the updater is not started for such data. Equal
// versions pass both tests and give SUPDATE_DECIDE_NONE.
SUpdateDecision SDecideUpdate(bool versionsRead, const SVERSION& data, const SVERSION& current,
                              const SVERSION& latest, const SVERSION& package)
{
    if (!versionsRead)
        return SUPDATE_DECIDE_NONE;
    if (data < package)
        return SUPDATE_DECIDE_NEW_APP;
    if (current < latest)
        return SUPDATE_DECIDE_UPDATE;
    return SUPDATE_DECIDE_NONE;
}

// A zero latest version gives false, so a published version that was not read does not make the
// installed one count as ahead.
bool SIsAheadOfRelease(const SVERSION& latest, const SVERSION& current) { return !latest.IsZero() && latest < current; }

// Pairs with the release store in Run. It reads 0 until a Run has got as far as the version check.
int32_t SLauncherAheadOfRelease() { return g_AheadOfRelease.load(std::memory_order_acquire); }

// Works in two passes: the first checks every conversion in the text, the second widens the
// integer conversion, and only then is the text used as a format. With the integer 500, "%d KB"
// becomes "%lld KB" and gives "500 KB". The result is cut at 1023 bytes.
std::string SFormatNotice(const std::string& format, int64_t integer, double real, bool useReal)
{
    // The text comes from a resource: it is checked to hold the one conversion its value fits.
    int conversions = 0;
    // One bad conversion is enough to clear this for good; the scan still goes on to count the
    // rest.
    bool fits = true;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // The pair is skipped as a whole, otherwise its second sign would be taken for the start
        // of a conversion.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Flags, width and precision are stepped over. A '*' or a length modifier is not, so it
        // lands in conv and fails the test below: "%*d" would need an argument that is not passed,
        // and "%ld" would clash with the modifier added later.
        while (j < format.size() && strchr("-+ #0", format[j]))
            ++j;
        while (j < format.size() && isdigit(static_cast<unsigned char>(format[j])))
            ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && isdigit(static_cast<unsigned char>(format[j])))
                ++j;
        }
        const char conv = j < format.size() ? format[j] : '\0';
        // At most seven characters may stand between the percent sign and the letter; "%.2f" has
        // two. The separate test for a zero conv is needed because strchr also finds the
        // terminator of its string.
        if (j - i > 8 || !conv || !strchr(useReal ? "fge" : "diu", conv))
            fits = false;
        ++conversions;
        // The loop's own increment then steps past the conversion letter.
        i = j;
    }
    char out[1024];
    // The text is printed through "%s" here, so its percent signs stay plain characters. "Size"
    // with 12 gives "Size 12", and with the real number 1.5 it gives "Size 1.50".
    if (!fits || conversions != 1) {
        if (useReal)
            snprintf(out, sizeof(out), "%s %.2f", format.c_str(), real);
        else
            snprintf(out, sizeof(out), "%s %" PRId64, format.c_str(), integer);
        return out;
    }
    // An integer conversion gets a long long: the length modifier is added here.
    std::string fmt = format;
    // Finds the one conversion again, passing over "%%" as before. Only flags, digits and a dot
    // can precede its letter after the first pass, so the first of d, i or u is that letter: "%5d"
    // becomes "%5lld".
    if (!useReal) {
        size_t pos = 0;
        for (size_t i = 0; i < fmt.size(); ++i) {
            if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == '%') {
                ++i;
                continue;
            }
            if (fmt[i] == '%') {
                pos = fmt.find_first_of("diu", i + 1);
                break;
            }
        }
        fmt.insert(pos, "ll");
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (useReal)
        snprintf(out, sizeof(out), fmt.c_str(), real);
    else
        snprintf(out, sizeof(out), fmt.c_str(), static_cast<long long>(integer));
#pragma GCC diagnostic pop
    return out;
}

// The launcher pointer is borrowed and is not deleted here, so the launcher must outlive this
// context.
SLauncherUpdateCtx::SLauncherUpdateCtx(SIOSLauncher* launcher) : m_Launcher(launcher)
{
    memset(&m_Event, 0, sizeof(m_Event));
}

// The order matters: the updater was given the address of m_Log in SetAppCfg, so it goes before
// the log is closed, and before the download library's global state is cleaned up.
SLauncherUpdateCtx::~SLauncherUpdateCtx()
{
    if (m_Updater) {
        // Stops a worker that still runs (a stop of the launcher), then frees it with its log use.
        m_Updater->Uninit();
        m_Updater->Release();
        m_Updater = nullptr;
    }
    // Undoes the SDownloadGlobalInit of Run only when that call succeeded.
    if (m_GlobalInit)
        SDownloadGlobalCleanup();
    m_Log.Reopen(nullptr, 0);
}

// The text is passed as an argument, not as the format, because URLs may hold percent signs.
void SLauncherUpdateCtx::Line(const std::string& text)
{
    SShellLog(m_Log, "%s", text.c_str());
}

// Fields are assigned as the loop goes, so a missing key leaves the earlier fields new and the
// later ones as they were. The first key that is missing ends the load.
bool SLauncherUpdateCtx::LoadLauncherCfg()
{
    m_TipText.clear();
    const std::string path = m_DataPath + "/launcher.cfg";
    SIniFile cfg;
    if (!SIsPathExist(path.c_str()) || !cfg.Load(path.c_str())) {
        Line("Base Cfg:" + path + " Load failed!");
        return false;
    }
    // Selects which key supplies m_VerUrl; the log line for a missing key says "VerUrl" in both
    // cases.
    const bool jb = m_Launcher && m_Launcher->m_IsJb;
    struct Key {
        const char* name;
        std::string* field;
    };
    const Key keys[] = {
        {"BaseUrl", &m_BaseUrl},       {"SelfUrl", &m_SelfUrl}, {"SelfCRCUrl", &m_SelfCrcUrl},
        {"SvrLsUrl", &m_SvrLsUrl},     {"SvrLsCRCUrl", &m_SvrLsCrcUrl}, {"OpName", &m_OpName},
        {jb ? "JBVerUrl" : "VerUrl", &m_VerUrl},
    };
    char value[256];
    for (const Key& k : keys) {
        if (!cfg.GetStr("Cfg", k.name, nullptr, value, sizeof(value))) {
            Line("Base Cfg:" + path + (k.field == &m_VerUrl ? "VerUrl" : k.name) + " Load failed!");
            return false;
        }
        *k.field = value;
        // "UpdateTips" is optional and read after the operator name.
        if (k.field == &m_OpName) {
            // Cleared first, so that a refreshed file without this key does not keep the address
            // of the previous load.
            m_TipsUrl.clear();
            if (cfg.GetStr("Cfg", "UpdateTips", "", value, sizeof(value)))
                m_TipsUrl = value;
        }
    }
    return true;
}

// False means that the refresh could not be carried out: bad arguments, no URL, no downloader, a
// checksum file that cannot be fetched or read or that gives 0, or an archive that does not
// unpack. Without crcUrl the file is downloaded on every call. With packed set, the download is an
// archive that is unpacked into the folder of localPath.
bool SLauncherUpdateCtx::UpdateCfgFile(const char* name, const char* localPath, const char* url, const char* crcUrl,
                                       const char* crcName, bool packed)
{
    Line(std::string("Downloading:") + (url ? url : ""));
    if (!name || !*name || !localPath || !*localPath)
        return false;
    if (!url || !*url) {
        Line(std::string(name) + " no way to upate..");
        return false;
    }
    // From here on each way out has to release dl.
    IDownload* dl = CreateDownloader();
    if (!dl) {
        Line("BaseCfg update CreateDownloader failed");
        return false;
    }
    if (!dl->Init(&m_Log)) {
        Line("BaseCfg update Downloader init failed");
        dl->Release();
        return false;
    }
    // A stop of the launcher ends a download that waits on a stalled server.
    dl->SetStopCheck([l = m_Launcher] { return l->IsStopRequested(); });
    const std::string updateDir = m_DataPath + "/" + kUpdateFolder;
    // Stays 0 when there is no checksum URL, and Fetch then gets 0 as well.
    uint32_t expected = 0;
    if (crcUrl && *crcUrl) {
        const std::string crcPath = updateDir + "/" + (crcName ? crcName : "");
        if (!crcName || !*crcName || !Fetch(dl, crcUrl, crcPath, 0)) {
            Line(std::string(name) + " update crc download failed..");
            dl->Release();
            return false;
        }
        FILE* f = fopen(crcPath.c_str(), "rb");
        if (!f) {
            Line(std::string(name) + " update crc open file failed..");
            dl->Release();
            return false;
        }
        char text[256];
        // One byte is kept back for the terminator written further down.
        const size_t n = fread(text, 1, sizeof(text) - 1, f);
        // The error state has to be read before fclose ends the stream. A short file is not an
        // error.
        const bool readFailed = ferror(f) != 0;
        fclose(f);
        if (readFailed) {
            Line(std::string(name) + " update crc read file failed..");
            dl->Release();
            return false;
        }
        text[n] = 0;
        // The number is decimal and parsing stops at the first other character, so a trailing line
        // break does no harm. Text that does not start with a number gives 0, which is refused
        // because 0 already stands for "no checksum".
        expected = uint32_t(strtoul(text, nullptr, 10));
        if (expected == 0) {
            dl->Release();
            return false;
        }
        SDeletePath(crcPath.c_str());
        unsigned int local = 0;
        // The checksum is compared with the local file in its unpacked form. For that reason a
        // packed file is fetched below with 0: the bytes of the archive would not match this
        // number.
        if (SIsPathExist(localPath) && SGetFileCrc(localPath, &local) && local == expected) {
            Line("Base Cfg no need upate..");
            dl->Release();
            return true;
        }
    }
    const std::string downloaded = updateDir + "/" + name;
    if (!Fetch(dl, url, downloaded, packed ? 0 : expected)) {
        Line(std::string(name) + " Cfg update download cfg failed");
    } else if (packed) {
        // The extractor gets a folder, and the archive's entry names decide which files appear in
        // it. A localPath of "/data/serverlist.cfg" gives "/data/", and one without a slash gives
        // "./".
        std::string folder(localPath);
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
        // Entry names that would leave the folder are refused by the extractor.
        const bool ok = SExtract7zArchive(downloaded.c_str(), nullptr, 1, folder.c_str());
        // Read before the archive is deleted, since that call could replace the error code.
        const int err = int(SGetLastError());
        SDeletePath(downloaded.c_str());
        if (!ok) {
            char line[1024];
            snprintf(line, sizeof(line), "Failed decompress file. PathSave : %s Name : %s LastError : %u",
                     downloaded.c_str(), folder.c_str(), unsigned(err));
            Line(line);
            dl->Release();
            return false;
        }
    } else if (!SReplaceFileByMove(downloaded.c_str(), localPath)) {
        Line("Base Cfg update move cfg failed");
    }
    dl->Release();
    Line("Done.");
    // Callers test for the local file or load it themselves, because this result does not tell
    // them that its content is new.
    return true;
}

// The refresh result is ignored on purpose of the return value: a list left by an earlier run is
// enough, and only the lack of any file counts as failure.
bool SLauncherUpdateCtx::UpdateServerList()
{
    const std::string local = m_DataPath + "/serverlist.cfg";
    UpdateCfgFile("serverlist.cfg", local.c_str(), m_SvrLsUrl.c_str(), m_SvrLsCrcUrl.c_str(), "serverlist.crc", true);
    return SIsPathExist(local.c_str());
}

// Both versions must parse for a true result. When "Latest" parses and "Pkg" does not,
// m_LatestVersion is already set although the result is false, and Run still uses it for the
// ahead-of-release flag.
bool SLauncherUpdateCtx::ReadPublishedVersions()
{
    if (m_VerUrl.empty()) {
        Line("Version URL Load failed..");
        return false;
    }
    IDownload* dl = CreateDownloader();
    if (!dl) {
        Line("Version Load CreateDownloader failed");
        return false;
    }
    if (!dl->Init(&m_Log)) {
        Line("Version Load Download Init failed");
        dl->Release();
        return false;
    }
    // A stop of the launcher ends a download that waits on a stalled server.
    dl->SetStopCheck([l = m_Launcher] { return l->IsStopRequested(); });
    const std::string path = m_DataPath + "/" + kUpdateFolder + "/version.cfg";
    const bool fetched = Fetch(dl, m_VerUrl, path, 0);
    dl->Release();
    if (!fetched) {
        Line("Version Load Download failed");
        return false;
    }
    SIniFile cfg;
    bool ok = false;
    if (!cfg.Load(path.c_str())) {
        Line("Version Load File failed!");
    } else {
        const char* latest = cfg.GetStr("Version", "Latest", nullptr);
        const char* pkg = cfg.GetStr("Version", "Pkg", nullptr);
        if (!latest || !SParseVersion(latest, &m_LatestVersion)) {
            Line("Version Load Download Val failed!");
        } else if (!pkg || !SParseVersion(pkg, &m_PkgVersion)) {
            Line("Pkg Load Download Val failed!");
        } else {
            ok = true;
        }
    }
    // The download is removed whether or not it parsed; the versions are in the members by now.
    SDeletePath(path.c_str());
    return ok;
}

// Each early return leaves m_TipText as LoadLauncherCfg cleared it. Run relies on that: an empty
// tip makes it show a status text for a new application.
void SLauncherUpdateCtx::ShowUpdateTips()
{
    // Sent before the download, so the screen can rotate its built-in tips while the file is
    // fetched or when there is none.
    m_Launcher->PostMsg(SLMSG_TIPS, 1);
    const std::string local = m_DataPath + "/updatetips.ini";
    // There is no checksum for this file, and an empty m_TipsUrl ends the method here.
    if (!UpdateCfgFile("updatetips.ini", local.c_str(), m_TipsUrl.c_str(), nullptr, nullptr, false))
        return;
    SIniFile tips;
    if (!SIsPathExist(local.c_str()) || !tips.Load(local.c_str()))
        return;
    char text[256];
    tips.GetStr("tips", "t0", "", text, sizeof(text));
    m_TipText = text;
    if (!m_TipText.empty())
        m_Launcher->PostText(SLMSG_CUSTOM_TIP, m_TipText.c_str());
}

// Each turn looks for a stop request, takes one event, and waits only when the queue is empty.
// False covers a failure, a stop, a timed-out stop and an installed new build; Run posts the final
// SLMSG_STOPPED for all of them.
bool SLauncherUpdateCtx::FollowUpdate()
{
    SIOSLauncher& l = *m_Launcher;
    int count = 0, done = 0;
    uint32_t stopAt = 0;
    bool stopAsked = false;
    for (;;) {
        // stopAsked makes sure that Stop is called once. The loop then keeps running until the
        // updater reports its end or the time limit passes.
        if (!stopAsked && l.IsStopRequested()) {
            stopAsked = true;
            stopAt = SGetMilliSecondes();
            m_Updater->Stop();
        }
        const SUpdateEvent* ev = m_Updater->PopEvent();
        if (!ev) {
            // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100
            // is 512 ms. The limit is tested only with an empty queue, so events already queued
            // are handled first.
            if (stopAsked && SGetMilliSecondes() - stopAt > kStopWaitMs) {
                Line("Update stop wait timed out");
                return false;
            }
            // The worker signals each event it queues; the limit bounds the stop's wait.
            l.WaitForWake(kEventWaitMs);
            continue;
        }
        // The handling below works on this copy and does not depend on the updater's own storage.
        memcpy(&m_Event, ev, sizeof(m_Event));
        const SUpdateEvent& e = m_Event;
        if (e.Source == SUPDATE_SOURCE_DOWNLOAD) {
            switch (e.Kind) {
            case SDTASK_EVENT_NEXT:
                // The screen jumps to 0 percent at once and ignores the duration in that case.
                l.PostMsg(SLMSG_PROGRESS, 0, 5);
                break;
            case SDTASK_EVENT_PROGRESS: {
                // Values 0 and 1 hold the bytes received, 2 and 3 the total, and 4 the rate in
                // bytes per second. 3000000 of 12000000 bytes gives 25 percent.
                const int64_t received = Value64(e, 0), total = Value64(e, 1);
                // A server that gives no length has no percentage.
                const int64_t p = total > 0 ? received * 100 / total : 0;
                char text[600];
                snprintf(text, sizeof(text), "%s %d KB/s", l.Localize("Updateprocessing").c_str(),
                         int(uint32_t(e.Values[4]) / 1024));
                l.PostText(SLMSG_STATUS, text);
                l.PostMsg(SLMSG_PROGRESS, int32_t(p), 100);
                break;
            }
            case SDTASK_EVENT_FILE_DONE:
                // The limit keeps the counter from passing its total, for example "4/3". Before a
                // confirm event has set count, done stays 0.
                if (done < count)
                    ++done;
                // A single file gets no counter.
                if (count >= 2)
                    l.PostText(SLMSG_COUNTER, Counter(done, count).c_str());
                l.PostMsg(SLMSG_PROGRESS, 0, 100);
                break;
            default:
                break;
            }
            continue;
        }
        if (e.Source != SUPDATE_SOURCE_UPDATE)
            continue;
        switch (e.Kind) {
        case SUPDATE_EVENT_FAILED:
            l.PostText(SLMSG_STATUS, "UpdateFailed");
            return false;
        case SUPDATE_EVENT_DOWNLOADED:
            l.PostText(SLMSG_COUNTER, "");
            l.PostText(SLMSG_STATUS, l.Localize("Updateprocessing").c_str());
            l.PostMsg(SLMSG_PROGRESS, 60, 1000);
            break;
        // Nothing failed here, but the result is false so that Run ends with SLMSG_STOPPED instead
        // of letting the game start.
        case SUPDATE_EVENT_SELF_UPDATE:
            l.PostText(SLMSG_COUNTER, "");
            l.PostText(SLMSG_STATUS, "SelfUpdate");
            l.PostMsg(SLMSG_NEW_BUILD);
            return false;
        case SUPDATE_EVENT_SUCCESS:
            l.PostMsg(SLMSG_TIPS, 0);
            l.PostMsg(SLMSG_PROGRESS, 90, 300);
            return true;
        case SUPDATE_EVENT_STOPPED:
            return false;
        case SUPDATE_EVENT_CONFIRM: {
            // The file count is in the low 16 bits only: 0x00020005 gives 5.
            count = int(uint32_t(e.Values[0]) & 0xffff);
            const int64_t k = Value64(e, 1) / 1024;
            // Sizes below 11 KB are confirmed without a question: 11263 bytes give 10 and pass,
            // 11264 give 11 and ask. Through the unsigned cast a negative k asks as well.
            if (uint64_t(k) >= 11) {
                std::string notice;
                // From 1024 KB the notice shows megabytes with a fraction: 1536 KB becomes 1.5.
                if (k >= 1024)
                    notice = SFormatNotice(l.Localize("DownloadNoticeMB"), 0, double(k) / 1024.0, true);
                else
                    notice = SFormatNotice(l.Localize("DownloadNotice"), k, 0, false);
                // The updater gets an answer, 0, even when the wait ended without one, before the
                // loop goes on to ask it to stop. Values[4] is handed back unchanged with either
                // answer.
                if (!l.AskAndWait(SLMSG_CONFIRM_DOWNLOAD, notice.c_str())) {
                    m_Updater->AnswerConfirm(e.Values[4], 0);
                    continue;  // the stop is seen at the top of the loop
                }
            }
            m_Updater->AnswerConfirm(e.Values[4], 1);
            // The count belongs to the download just confirmed, so the finished files start again
            // from zero.
            done = 0;
            break;
        }
        default:
            break;
        }
    }
}

// The first block holds the steps that must all succeed; a break leaves it with ok false and one
// shared error exit. Later steps have their own exits, and each false return is preceded by
// SLMSG_STOPPED, while true posts no end message.
bool SLauncherUpdateCtx::Run()
{
    SIOSLauncher& l = *m_Launcher;
    l.PostText(SLMSG_STATUS, "PrepareUpdate");
    l.PostMsg(SLMSG_PROGRESS, 15, 300);

    // A failure does not end the run; the result is kept so that the destructor knows whether
    // there is something to undo.
    m_GlobalInit = SDownloadGlobalInit();
    m_DataPath = l.m_AppDataPath;
    m_LibPath = l.m_AppDataPath;
    // m_OpName is filled by LoadLauncherCfg, so the package name is set again once the
    // configuration has been read.
    m_PkgName = m_OpName;
    m_Abi = "armv7";  // the folder name of the update files on the server

    const std::string launcherCfg = m_DataPath + "/launcher.cfg";
    bool ok = false;
    do {
        // Must come before the updater is configured, because the version file is given to it as a
        // path relative to this folder. The current folder belongs to the whole process.
        if (!SSetCurrentDir(m_DataPath.c_str()))
            break;
        m_Log.Reopen((m_DataPath + "/" + kUpdateLogName).c_str(), 0);
        m_Updater = SAutoUpdater::New();
        if (!m_Updater)
            break;
        // Set before Init and before the worker runs, so that the wait in FollowUpdate ends as
        // soon as an event is queued.
        m_Updater->SetEventWake(&m_Launcher->WakeEvent());
        if (!m_Updater->Init()) {
            Line("Updater Init failed");
            break;
        }
        const std::string updateDir = m_DataPath + "/" + kUpdateFolder;
        const std::string versionFile = std::string(".") + "/" + "version.ini";
        const std::string pakList = m_DataPath + "/" + "paklist.txt";
        Line("UpdatePath: " + updateDir);
        Line("VersionPath: " + versionFile);
        Line("PaklistPath: " + pakList);
        if (!m_Updater->SetAppCfg(updateDir.c_str(), versionFile.c_str(), pakList.c_str(), "", "", &m_Log, 0, "")) {
            Line("Updater App Cfg Init failed");
            break;
        }
        // Comes after SetAppCfg, which names the version file.
        m_Updater->GetCurVersion(&m_CurVersion);
        Line("Local Env check sucess...");

        // The first load is required, as it supplies the address from which the file itself is
        // refreshed. The second load may fail without ending the run.
        if (!LoadLauncherCfg())
            break;
        if (UpdateCfgFile("launcher.cfg", launcherCfg.c_str(), m_SelfUrl.c_str(), m_SelfCrcUrl.c_str(),
                          "launcher.cfg.crc", false))
            LoadLauncherCfg();
        // The refreshed file may name another operator.
        m_PkgName = m_OpName;
        ok = true;
    } while (false);
    if (!ok) {
        l.PostText(SLMSG_STATUS, "UpdateFailed");
        l.PostMsg(SLMSG_STOPPED);
        return false;
    }

    l.PostMsg(SLMSG_PROGRESS, 18, 300);
    if (!l.m_BundleVersion.empty()) {
        const std::string line = l.Localize("CurVersion") + ":" + l.m_BundleVersion;
        l.PostText(SLMSG_VERSION, line.c_str());
    }

    // Failing to read the versions is not an error for the run: the decision becomes
    // SUPDATE_DECIDE_NONE and the run goes on to the server list.
    const bool published = ReadPublishedVersions();
    const SVERSION data = ReadDataVersion(m_DataPath + "/version.ini");
    m_Decision = SDecideUpdate(published, data, m_CurVersion, m_LatestVersion, m_PkgVersion);
    if (published && m_Decision == SUPDATE_DECIDE_NONE)
        Line("Version OK no need update...");
    g_AheadOfRelease.store(SIsAheadOfRelease(m_LatestVersion, m_CurVersion) ? 1 : 0, std::memory_order_release);

    if (m_Decision != SUPDATE_DECIDE_NONE)
        ShowUpdateTips();

    if (m_Decision == SUPDATE_DECIDE_NEW_APP) {
        // A custom tip takes the place of the status text.
        if (m_TipText.empty())
            l.PostText(SLMSG_STATUS, "SelfUpdate");
        // The file is read again because the application address is not among the keys
        // LoadLauncherCfg keeps. With an empty address the screen shows no prompt.
        SIniFile cfg;
        if (SIsPathExist(launcherCfg.c_str()) && cfg.Load(launcherCfg.c_str())) {
            char url[256];
            cfg.GetStr("Cfg", l.m_IsJb ? "JBAppURL" : "AppURL", "", url, sizeof(url));
            l.PostText(SLMSG_NEW_APP, url);
        }
        l.PostMsg(SLMSG_STOPPED);
        return false;
    }

    if (m_Decision == SUPDATE_DECIDE_UPDATE) {
        // Four signed 32-bit numbers, three underscores and the terminator need at most 48 bytes.
        char v[64];
        snprintf(v, sizeof(v), "%d_%d_%d_%d", int(m_LatestVersion.m_Major), int(m_LatestVersion.m_Minor),
                 int(m_LatestVersion.m_Revision), int(m_LatestVersion.m_Build));
        const std::string versionFolder = m_BaseUrl + v + "/";
        const std::string listUrl = versionFolder + m_Abi + "/" + m_PkgName + "/" + "updatelist.spk";
        const std::string outerUrl = versionFolder + m_Abi + "/";
        Line("UpdatePreparing...");
        Line("LibPath:" + m_LibPath);
        Line("PkgName:" + m_PkgName);
        Line("ABI:" + m_Abi);
        Line("VerURL:" + versionFolder);
        Line("ListURL:" + listUrl);
        Line("OuterURL:" + outerUrl);
        // The confirm flag goes with the SUPDATE_EVENT_CONFIRM branch of FollowUpdate, which must
        // answer before the download can go on.
        if (!m_Updater->StartUpdate(listUrl.c_str(), m_BaseUrl.c_str(), m_BaseUrl.c_str(), SUPDATE_FLAG_CONFIRM)) {
            Line("Update start failed...");
            l.PostText(SLMSG_STATUS, "UpdateFailed");
            l.PostMsg(SLMSG_STOPPED);
            return false;
        }
        l.PostMsg(SLMSG_TIPS, 0);
        l.PostText(SLMSG_STATUS, "PrepareUpdate");
        l.PostMsg(SLMSG_PROGRESS, 20, 300);
        l.PostText(SLMSG_STATUS, l.Localize("Updateprocessing").c_str());
        // FollowUpdate has posted any status text of its own by now, so only the end message is
        // added.
        if (!FollowUpdate()) {
            l.PostMsg(SLMSG_STOPPED);
            return false;
        }
    }

    // Reached after a successful update and also when there was nothing to update.
    if (!UpdateServerList()) {
        l.PostText(SLMSG_STATUS, "UpdateFailed");
        l.PostMsg(SLMSG_STOPPED);
        return false;
    }
    return true;
}
