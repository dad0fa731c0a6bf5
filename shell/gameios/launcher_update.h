// The launcher's update step: "launcher.cfg", the published versions, the auto-updater run and the server list.
#pragma once

#include <cstdint>
#include <string>

#include "base/log.h"
#include "shell/gameios/update_exec.h"
#include "shell/gameios/update_list.h"

class IAutoUpdater;
class SIOSLauncher;

// What the update check decided.
enum SUpdateDecision : int32_t {
    SUPDATE_DECIDE_UPDATE = 1,   // run the auto-updater to the latest version
    SUPDATE_DECIDE_NONE = 2,     // nothing to update (also: the published versions could not be read)
    SUPDATE_DECIDE_NEW_APP = 3,  // the installed data is below the package version: a new application
};

// The decision from the data version (data folder's "version.ini"), the updater's current version
// and "Latest" and "Pkg" of "version.cfg". versionsRead false: the published versions are
// unknown, nothing is updated.
SUpdateDecision SDecideUpdate(bool versionsRead, const SVERSION& data, const SVERSION& current,
                              const SVERSION& latest, const SVERSION& package);
// The installed version is ahead of the published one (a build before its release).
bool SIsAheadOfRelease(const SVERSION& latest, const SVERSION& current);
// Process-wide ahead-of-release flag of the last update check (0 or 1): the application object
// shows the hidden servers when it is set. Any thread.
int32_t SLauncherAheadOfRelease();

// Formats a notice text of the string table with its one number. The text may hold exactly one
// conversion (%d, %i or %u for an integer; %f, %g or %e, with width and precision, for a
// floating-point value) and any "%%"; any other text gets the number appended after a blank.
std::string SFormatNotice(const std::string& format, int64_t integer, double real, bool useReal);

// The update context: lives on the launcher thread for the update step. Run does the whole step.
class SLauncherUpdateCtx {
public:
    explicit SLauncherUpdateCtx(SIOSLauncher* launcher);
    // Tears the context down: the downloader library's global state, the log; the auto-updater is
    // stopped and released.
    ~SLauncherUpdateCtx();
    SLauncherUpdateCtx(const SLauncherUpdateCtx&) = delete;
    SLauncherUpdateCtx& operator=(const SLauncherUpdateCtx&) = delete;

    // Reads the URLs of "launcher.cfg" in the data folder; false at a missing file or a missing
    // required key (one log line). Clears the tip text.
    bool LoadLauncherCfg();
    // Refreshes one file from the server (see the .cpp). True when the caller should read the
    // local file again; a failed download or move still gives true.
    bool UpdateCfgFile(const char* name, const char* localPath, const char* url, const char* crcUrl,
                       const char* crcName, bool packed);
    // Refreshes "serverlist.cfg" (a packed file); true when it exists afterwards.
    bool UpdateServerList();
    // The update check and run. True when the game may start; otherwise the last status and
    // message 1 were written.
    bool Run();

    uint32_t m_SetupFlag = 0;
    IAutoUpdater* m_Updater = nullptr;
    SLog m_Log;
    std::string m_DataPath;
    std::string m_LibPath;
    std::string m_PkgName;
    std::string m_Abi;
    SVERSION m_CurVersion;
    SVERSION m_LatestVersion;
    SVERSION m_PkgVersion;
    std::string m_BaseUrl;
    std::string m_SelfUrl;
    std::string m_SelfCrcUrl;
    std::string m_VerUrl;
    std::string m_SvrLsUrl;
    std::string m_SvrLsCrcUrl;
    std::string m_OpName;
    std::string m_TipsUrl;
    std::string m_TipText;
    SUpdateEvent m_Event;
    // The decision of the last Run (for diagnostics and tests).
    SUpdateDecision m_Decision = SUPDATE_DECIDE_NONE;

private:
    void Line(const std::string& text);
    // Reads "version.cfg"; false with its log line when it cannot be fetched or read.
    bool ReadPublishedVersions();
    // The event loop of a running update: true when the update succeeded.
    bool FollowUpdate();
    // The tip of "updatetips.ini" (message 12 when there is one).
    void ShowUpdateTips();

    SIOSLauncher* m_Launcher;
    bool m_GlobalInit = false;
};
