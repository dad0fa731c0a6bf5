// Update lists and version files: versions, list entries, the rules that pick files and pack patches.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class SIniCtrl;
class SLog;

// Four-part version, compared field by field (unsigned).
struct SVERSION {
    uint32_t m_Major = 0;
    uint32_t m_Minor = 0;
    uint32_t m_Revision = 0;
    uint32_t m_Build = 0;

    bool IsZero() const { return (m_Major | m_Minor | m_Revision | m_Build) == 0; }
};
bool operator<(const SVERSION& a, const SVERSION& b);
bool operator==(const SVERSION& a, const SVERSION& b);
inline bool operator!=(const SVERSION& a, const SVERSION& b) { return !(a == b); }
inline bool operator>(const SVERSION& a, const SVERSION& b) { return b < a; }
inline bool operator<=(const SVERSION& a, const SVERSION& b) { return !(b < a); }
inline bool operator>=(const SVERSION& a, const SVERSION& b) { return !(a < b); }

// Parses "%u.%u.%u.%u" at the start of text; anything after the fourth number is ignored.
bool SParseVersion(const char* text, SVERSION* version);

enum : uint32_t {
    SUPDATE_FLAG_NO_PAK = 1,   // the inner list is neither read nor used
    SUPDATE_FLAG_FORCE = 2,    // update even when the versions are equal
    SUPDATE_FLAG_CONFIRM = 4,  // ask before downloading (update event 6)
};

enum { SUPDATE_REPLACE_SLOTS = 10 };

// Everything the updater knows about the installation; copied whole into the worker.
struct SUpdateAppInfo {
    std::string m_UpdateDir;
    std::string m_VersionFile;
    std::string m_PakList;
    std::string m_DownloadDir;  // m_UpdateDir + "/Tmp"
    std::string m_SparePath;    // stored only
    std::string m_OuterBaseUrl;
    std::string m_InnerBaseUrl;
    SVERSION m_LocalAppVer;
    SVERSION m_TargetAppVer;
    SVERSION m_LocalPakVer;
    SVERSION m_TargetPakVer;
    std::string m_SelfListName;
    std::string m_SelfDataName;
    std::string m_ReplaceKeys[SUPDATE_REPLACE_SLOTS];
    std::string m_ReplaceValues[SUPDATE_REPLACE_SLOTS];
    int32_t m_PackageVersion = 0;
    std::string m_PackageName;
    uint32_t m_Flags = 0;

    void Clear();
};

// The text with every URL replacement applied, slot by slot up to the first empty key.
std::string SUpdateUrlReplace(const SUpdateAppInfo& info, const std::string& text);

// One line: text1, then text2 when non-empty, then text3 and text4 likewise (each only when the
// previous one was written). Nothing when log or text1 is null or empty. Any thread.
void SWriteUpdateLog(SLog* log, const char* text1, const char* text2 = nullptr, const char* text3 = nullptr,
                     const char* text4 = nullptr);

// The 45 key and section names of the update files; null for an index outside 0..44.
const char* SGetUpdateKeyName(int index);

// CRC-32 of a whole file on disk; an empty file gives true and 0, a failed or short read false and 0.
bool SGetUpdateFileCrc(const char* path, uint32_t* crc);

// Reads a plain file (not through the pak layer) and parses it as INI text. Files above 64 MiB
// are refused.
bool SLoadPlainIni(const char* path, SIniCtrl& ini);

// Descrambles the update configuration file: byte i XOR key[i % 8], then parsed as INI text.
bool SDescrambleUpdateCfg(const char* path, const uint8_t key[8], SIniCtrl& ini);

// The default of the update configuration key (a setting of the updater, see SAutoUpdater).
extern const uint8_t SUPDATE_DEFAULT_LIST_KEY[8];

struct SUpdateSplitFileInfo {
    std::string m_Name;
    int64_t m_Size = 0;
    uint32_t m_Crc = 0;
    std::string m_Url;
    std::string m_DownloadPath;
};

struct SUpdateFileInfo {
    int32_t m_List = 0;  // 0 outer, 1 inner
    std::string m_Name;
    int64_t m_Size = 0;
    std::string m_Url;
    std::string m_DownloadPath;
    uint32_t m_CrcBefore = 0;
    uint32_t m_CrcAfter = 0;
    int32_t m_NeedDownload = 0;
    int32_t m_CompareType = 0;
    std::string m_Dest;  // "PathLocal" as written
    SVERSION m_FromVersion;
    SVERSION m_FileVersion;
    int32_t m_Compressed = 0;
    int32_t m_UpdateMethod = 0;  // 0 replace the file, 1 merge into the update packs
    int32_t m_UpdateSelf = 0;
    int32_t m_Weight = 0;
    int32_t m_Attribute = 0;
    int32_t m_Immediate = 0;
    int32_t m_Split = 0;
    std::vector<SUpdateSplitFileInfo> m_Parts;
    int32_t m_NeedJoin = 1;
};

struct SInPakSelInfo {
    SUpdateFileInfo m_Info;
    SVERSION m_From;
    SVERSION m_To;
    int32_t m_Selected = 0;
};

struct SUpdateList {
    std::string m_CmdFirst;
    std::string m_CmdLast;
    int32_t m_OuterCount = 0;
    int32_t m_InnerCount = 0;
    std::vector<SUpdateFileInfo> m_Files;

    void Clear();
};

// Local version file: application and pack versions of section "Version". False at the first
// missing key.
bool SReadLocalVersion(const SIniCtrl& ini, SVERSION* app, SVERSION* pak, SLog* log);
// Outer list: the target application version. False at the first missing key.
bool SReadListVersion(const SIniCtrl& ini, SVERSION* target, SLog* log);

// Reads one list entry from its section. False for a missing required key, a bad "FileVersion",
// or a name or destination that could leave its folder.
bool SReadUpdateFileInfo(const SIniCtrl& ini, const char* section, int list, const SUpdateAppInfo& info,
                         SUpdateFileInfo* file);

// Whether an outer entry must be updated.
bool SIsOuterFileNeeded(const SUpdateFileInfo& file, const SUpdateAppInfo& info, SLog* log);

// The versions of an inner entry's name: "..._<from>_<to>[ext]".
bool SParsePatchVersions(const char* name, SVERSION* from, SVERSION* to);
// Whether a patch from..to may be part of an update from localApp to targetApp.
bool SIsPatchFit(const SVERSION& from, const SVERSION& to, const SVERSION& localApp, const SVERSION& targetApp);
// Sorts the candidates and marks a chain from local to target. False when none reaches target.
bool SChooseUpdateChain(std::vector<SInPakSelInfo>& candidates, const SVERSION& local, const SVERSION& target);

// Appends the needed outer entries (self-update first, then by weight) to list. error gets the
// worker error code on failure.
bool SGenOuterList(const SIniCtrl& ini, const SUpdateAppInfo& info, SUpdateList& list,
                   const std::atomic<uint32_t>* stop, SLog* log, int32_t* error);
// Appends the chain of pack patches from the local to the target pack version to list.
bool SGenInnerList(const SIniCtrl& ini, const SUpdateAppInfo& info, SUpdateList& list,
                   const std::atomic<uint32_t>* stop, SLog* log, int32_t* error);
