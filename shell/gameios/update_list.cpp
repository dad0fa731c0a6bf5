// Update lists and version files: reading the published lists and choosing what an update fetches.
#include "shell/gameios/update_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include "base/crc32.h"
#include "base/log.h"
#include "file/ini_file.h"
#include "shell/gameios/shell_log.h"
#include "system/filesys.h"

namespace {

// Lookups go by position, so an entry can't be moved or inserted without renumbering the K_
// constants and the literal indices 27 to 44 in SReadUpdateFileInfo. ReadVersionKeys also needs
// entries 9 to 12 and 13 to 16 to stay consecutive. Entries 25, 26, 43 and 44 are printf formats
// that SectionName fills in.
const char* const kKeyNames[45] = {
    "UpdateCfg",        "UpdateDirName",       "VersionFileName",    "PakListFileName",  "OutInnerListURL",
    "OutPakFileURL",    "InPakFileURL",        "Flag",               "Version",          "MajorVersion",
    "MinorVersion",     "RevisionVersion",     "BuildVersion",       "PakVersionMajor",  "PakVersionMinor",
    "PakVersionRevision", "PakVersionBuild",   "TotalInfo",          "CmdFirst",         "CmdLast",
    "CmdUpdateSelf",    "OuterPakFileNums",    "BaseURL",            "InnerPakFileNums", "BaseURL",
    "OuterPakFile%d",   "InnerPakFile%d",      "Name",               "Size",             "PathURL",
    "PathLocal",        "IsCompressed",        "CRCBeforeDecomp",    "CRCAfterDecomp",   "CompareType",
    "FileVersion",      "UpdateMethod",        "IsUpdateSelf",       "UpdateWeight",     "FileAttribute",
    "IsImUpdate",       "IsSplit",             "SplitFilesNum",      "SplitFile%d_Size", "SplitFile%d_FileCRC",
};

// Positions in kKeyNames. K_MAJOR and K_PAK_MAJOR each mark the first of four neighbouring keys;
// the other three are reached by adding 1 to 3.
enum {
    K_VERSION = 8,
    K_MAJOR = 9,
    K_PAK_MAJOR = 13,
    K_TOTAL_INFO = 17,
    K_CMD_FIRST = 18,
    K_CMD_LAST = 19,
    K_OUTER_NUMS = 21,
    K_INNER_NUMS = 23,
    K_OUTER_SECTION = 25,
    K_INNER_SECTION = 26,
    K_NAME = 27,
};

// Largest value an INI store keeps, plus the NUL.
constexpr int kValueBuf = 4096;
// "CmdFirst" and "CmdLast" must be shorter than this.
constexpr size_t kMaxCmdText = 102400;
// Parts are named ".001" to ".999".
constexpr int kMaxSplitParts = 999;
// Bounds the buffer ReadPlainText allocates, since the size comes from the file itself.
constexpr int64_t kMaxPlainIni = 64ll * 1024 * 1024;

// Does no range check, so callers pass constants within 0 to 44; SGetUpdateKeyName is the checked
// lookup.
const char* Key(int index) { return kKeyNames[index]; }

// The whole of a disk file of at most kMaxPlainIni bytes.
bool ReadPlainText(const char* path, std::string& text)
{
    // Binary mode keeps the byte count equal to the measured size and keeps each byte at its file
    // offset, which the repeating key in SDescrambleUpdateCfg depends on.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg returns -1 on failure, so the negative test also catches a stream that could not be
    // measured.
    if (size < 0 || size > kMaxPlainIni)
        return false;
    in.seekg(0, std::ios::beg);
    text.assign(static_cast<size_t>(size), '\0');
    // An empty file counts as success with empty text; a read that delivers fewer bytes than
    // measured fails.
    return size == 0 || static_cast<bool>(in.read(&text[0], size));
}

bool GetText(const SIniCtrl& ini, const char* section, const char* key, std::string& out)
{
    char buf[kValueBuf];
    // On failure the caller's string keeps its old value; the other typed getters keep the same
    // rule.
    if (!ini.GetStr(section, key, nullptr, buf, sizeof(buf)))
        return false;
    out = buf;
    return true;
}

bool GetInt(const SIniCtrl& ini, const char* section, const char* key, int32_t& out)
{
    int v = 0;
    if (!ini.GetInt(section, key, 0, v))
        return false;
    out = v;
    return true;
}

bool GetI64(const SIniCtrl& ini, const char* section, const char* key, int64_t& out)
{
    std::string text;
    if (!GetText(ini, section, key, text))
        return false;
    out = SAToI64(text.c_str());
    return true;
}

bool GetU32(const SIniCtrl& ini, const char* section, const char* key, uint32_t& out)
{
    // Goes through 64 bits because a CRC may exceed the signed 32-bit range: 3000000000 would not
    // fit in an int32_t but is kept whole here. The cast keeps the low 32 bits.
    int64_t v = 0;
    if (!GetI64(ini, section, key, v))
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Four consecutive integer keys of the name table into a version.
bool ReadVersionKeys(const SIniCtrl& ini, const char* section, int firstKey, SVERSION* v, SLog* log)
{
    // Fields are stored as they are read, so when a later key is missing the earlier ones have
    // already been overwritten. Callers must not use the version after a false return.
    uint32_t* fields[4] = {&v->m_Major, &v->m_Minor, &v->m_Revision, &v->m_Build};
    for (int i = 0; i < 4; ++i) {
        int32_t value = 0;
        if (!GetInt(ini, section, Key(firstKey + i), value)) {
            // Only a missing first key of the application version is logged; other missing keys
            // just return false.
            if (firstKey == K_MAJOR && i == 0)
                SWriteUpdateLog(log, "pFile->GetVal Failed");
            return false;
        }
        *fields[i] = static_cast<uint32_t>(value);
    }
    return true;
}

std::string SectionName(int keyIndex, int n)
{
    char buf[64];
    // The table entry is itself the format: index 25 with n = 0 gives "OuterPakFile0". Callers
    // count n from 0, for sections and for split-part keys alike.
    std::snprintf(buf, sizeof(buf), Key(keyIndex), n);
    return buf;
}

// A name that becomes part of a file name in the download folder.
bool IsSafeEntryName(const std::string& name)
{
    // The slash test is separate because a relative path may be acceptable and still name a
    // subfolder, while an entry name has to stay a single path component.
    return name.find('/') == std::string::npos && SIsSafeRelativePath(name);
}

// Returns the position after the last digit, or null when there is no digit or the number exceeds
// 32 bits; *out is written only on success.
const char* ParseU32(const char* p, uint32_t* out)
{
    if (*p < '0' || *p > '9')
        return nullptr;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Testing after every digit keeps v below 2^32 before the next multiplication, so the
        // 64-bit sum can't wrap however long the digit run is. "4294967295" passes and
        // "4294967296" fails on its last digit.
        if (v > 0xFFFFFFFFull)
            return nullptr;
        ++p;
    }
    *out = static_cast<uint32_t>(v);
    return p;
}

}  // namespace

const uint8_t SUPDATE_DEFAULT_LIST_KEY[8] = {0x5A, 0x3C, 0x96, 0xE1, 0x27, 0xB4, 0x4D, 0x88};

bool operator<(const SVERSION& a, const SVERSION& b)
{
    if (a.m_Major != b.m_Major)
        return a.m_Major < b.m_Major;
    if (a.m_Minor != b.m_Minor)
        return a.m_Minor < b.m_Minor;
    if (a.m_Revision != b.m_Revision)
        return a.m_Revision < b.m_Revision;
    return a.m_Build < b.m_Build;
}

bool operator==(const SVERSION& a, const SVERSION& b)
{
    return a.m_Major == b.m_Major && a.m_Minor == b.m_Minor && a.m_Revision == b.m_Revision &&
           a.m_Build == b.m_Build;
}

bool SParseVersion(const char* text, SVERSION* version)
{
    if (!text || !version)
        return false;
    SVERSION v;
    uint32_t* fields[4] = {&v.m_Major, &v.m_Minor, &v.m_Revision, &v.m_Build};
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.')
                return false;
            ++p;
        }
        p = ParseU32(p, fields[i]);
        if (!p)
            return false;
    }
    *version = v;
    return true;
}

void SUpdateAppInfo::Clear()
{
    *this = SUpdateAppInfo();
}

void SUpdateList::Clear()
{
    *this = SUpdateList();
}

// Applies the replacement slots in order, each to the result of the one before, so a value
// inserted by slot 0 may contain a key that slot 1 then replaces.
std::string SUpdateUrlReplace(const SUpdateAppInfo& info, const std::string& text)
{
    std::string cur = text;
    for (int slot = 0; slot < SUPDATE_REPLACE_SLOTS; ++slot) {
        const std::string& key = info.m_ReplaceKeys[slot];
        // The first empty key ends the table, and later slots are not looked at. An empty key must
        // not reach the search below: it would match at every position without advancing, and the
        // loop would never end.
        if (key.empty())
            break;
        const std::string& value = info.m_ReplaceValues[slot];
        std::string out;
        size_t pos = 0;
        for (;;) {
            size_t hit = cur.find(key, pos);
            if (hit == std::string::npos) {
                out.append(cur, pos, std::string::npos);
                break;
            }
            out.append(cur, pos, hit - pos);
            out += value;
            // Continues after the matched key in the source text, so the inserted value is not
            // searched again for the same key. A value that contains its own key therefore can't
            // loop.
            pos = hit + key.size();
        }
        cur.swap(out);
    }
    return cur;
}

// Joins the texts up to the first null or empty one; anything after that is dropped even if it is
// set. With an empty first text nothing is logged.
void SWriteUpdateLog(SLog* log, const char* text1, const char* text2, const char* text3, const char* text4)
{
    if (!log || !text1 || !*text1)
        return;
    std::string line = text1;
    if (text2 && *text2) {
        line += text2;
        if (text3 && *text3) {
            line += text3;
            if (text4 && *text4)
                line += text4;
        }
    }
    // The line is passed as an argument and not as the format, because it can hold names from a
    // list file in which a percent sign must stay plain text.
    SShellLog(*log, "%s", line.c_str());
}

const char* SGetUpdateKeyName(int index)
{
    if (index < 0 || index > 44)
        return nullptr;
    return kKeyNames[index];
}

// Stores 0 when the file can't be read. Since 0 is also a possible checksum, callers have to check
// the return value and not just the number.
bool SGetUpdateFileCrc(const char* path, uint32_t* crc)
{
    unsigned int value = 0;
    const bool ok = SGetFileCrc(path, &value);
    if (crc)
        *crc = ok ? value : 0;
    return ok;
}

bool SLoadPlainIni(const char* path, SIniCtrl& ini)
{
    std::string text;
    if (!path || !ReadPlainText(path, text))
        return false;
    return ini.Parse(text.c_str());
}

bool SDescrambleUpdateCfg(const char* path, const uint8_t key[8], SIniCtrl& ini)
{
    std::string text;
    if (!path || !key || !ReadPlainText(path, text))
        return false;
    // Each byte is XORed with the key byte at its offset modulo 8, so byte 9 uses key[1]. The same
    // operation scrambles and descrambles.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ key[i % 8]);
    // A NUL in the descrambled text would end the parse early: a wrong key, refuse it.
    if (text.find('\0') != std::string::npos)
        return false;
    return ini.Parse(text.c_str());
}

bool SReadLocalVersion(const SIniCtrl& ini, SVERSION* app, SVERSION* pak, SLog* log)
{
    const char* sec = Key(K_VERSION);
    // Both versions come from the same section. The application version is read first, so it may
    // already be filled in when the pack version fails.
    return ReadVersionKeys(ini, sec, K_MAJOR, app, log) && ReadVersionKeys(ini, sec, K_PAK_MAJOR, pak, log);
}

bool SReadListVersion(const SIniCtrl& ini, SVERSION* target, SLog* log)
{
    return ReadVersionKeys(ini, Key(K_VERSION), K_MAJOR, target, log);
}

// Reads one section into a local record and moves it to the caller only at the end, so a failure
// leaves *file untouched. The list argument is 0 for the outer list and 1 for the inner one; it
// selects the base URL and how the versions are obtained.
bool SReadUpdateFileInfo(const SIniCtrl& ini, const char* section, int list, const SUpdateAppInfo& info,
                         SUpdateFileInfo* file)
{
    if (!section || !file)
        return false;
    SUpdateFileInfo f;
    f.m_List = list;
    std::string urlPart, fileVersion;
    // Entries 27 to 39 are all mandatory, and one missing key rejects the section. Entries 40 and
    // 41 are optional and default to 0 further down.
    if (!GetText(ini, section, Key(27), f.m_Name) || !GetI64(ini, section, Key(28), f.m_Size) ||
        !GetText(ini, section, Key(29), urlPart) || !GetText(ini, section, Key(30), f.m_Dest) ||
        !GetInt(ini, section, Key(31), f.m_Compressed) || !GetU32(ini, section, Key(32), f.m_CrcBefore) ||
        !GetU32(ini, section, Key(33), f.m_CrcAfter) || !GetInt(ini, section, Key(34), f.m_CompareType) ||
        !GetText(ini, section, Key(35), fileVersion) || !GetInt(ini, section, Key(36), f.m_UpdateMethod) ||
        !GetInt(ini, section, Key(37), f.m_UpdateSelf) || !GetInt(ini, section, Key(38), f.m_Weight) ||
        !GetInt(ini, section, Key(39), f.m_Attribute))
        return false;
    // Names become file names in the download folder; destinations must stay below the data folder.
    if (!IsSafeEntryName(f.m_Name) || !SIsSafeRelativePath(f.m_Dest, ".") ||
        !SIsSafeRelativePath(SUpdateUrlReplace(info, f.m_Dest), "."))
        return false;

    const std::string& base = list == 0 ? info.m_OuterBaseUrl : info.m_InnerBaseUrl;
    // Replacement runs on the joined address, so keys are replaced in the base URL as well as in
    // the entry's own part.
    f.m_Url = SUpdateUrlReplace(info, base + urlPart);
    // The CRC of the destination keeps apart two entries that share a name but install to
    // different places. It is taken over the unexpanded text, as m_Dest keeps its replacement keys
    // and is expanded where it is used.
    f.m_DownloadPath = info.m_DownloadDir + "/" +
                       std::to_string(SToCrc32(f.m_Dest.data(), static_cast<int>(f.m_Dest.size()))) + "_" +
                       f.m_Name;

    // Inner entries carry their versions in the name. If the name doesn't parse, both fields keep
    // their defaults, as SParsePatchVersions writes nothing on failure.
    if (list == 1) {
        SParsePatchVersions(f.m_Name.c_str(), &f.m_FromVersion, &f.m_FileVersion);
    }
    // Any of the bits 2, 4 and 8 makes the version key binding: it must parse, and it replaces a
    // version taken from the name. Without them, an outer entry's version is read if possible and
    // a bad one is ignored.
    if (f.m_CompareType & 0xE) {
        if (!SParseVersion(fileVersion.c_str(), &f.m_FileVersion))
            return false;
    } else if (list == 0) {
        SParseVersion(fileVersion.c_str(), &f.m_FileVersion);
    }

    f.m_Immediate = ini.GetInt(section, Key(40), 0);
    f.m_Split = ini.GetInt(section, Key(41), 0);
    if (f.m_Split) {
        int32_t parts = 0;
        // The upper limit keeps the suffix at three digits.
        if (!GetInt(ini, section, Key(42), parts) || parts <= 0 || parts > kMaxSplitParts)
            return false;
        for (int n = 0; n < parts; ++n) {
            SUpdateSplitFileInfo part;
            char suffix[16];
            // Keys count from 0 but suffixes from 1: n = 0 reads "SplitFile0_Size" and names the
            // part ".001". The suffix is added to the finished URL and download path, so each part
            // sits next to the whole file's name.
            std::snprintf(suffix, sizeof(suffix), ".%03d", n + 1);
            const std::string sizeKey = SectionName(43, n);
            const std::string crcKey = SectionName(44, n);
            if (!GetI64(ini, section, sizeKey.c_str(), part.m_Size) ||
                !GetU32(ini, section, crcKey.c_str(), part.m_Crc))
                return false;
            part.m_Name = f.m_Name + suffix;
            part.m_Url = f.m_Url + suffix;
            part.m_DownloadPath = f.m_DownloadPath + suffix;
            f.m_Parts.push_back(part);
        }
    }
    *file = std::move(f);
    return true;
}

// Runs the checks in a fixed order, and the first that finds a reason to fetch wins. Bit 4
// compares versions with the version file, bit 8 with the installed package, and bit 1 compares
// checksums. With none of these bits set, only a missing destination causes a fetch.
bool SIsOuterFileNeeded(const SUpdateFileInfo& file, const SUpdateAppInfo& info, SLog* log)
{
    const std::string dest = SUpdateUrlReplace(info, file.m_Dest);
    // Bit 8 entries skip the existence test because they are judged by package name and version,
    // not by a file at the destination.
    if (!(file.m_CompareType & 8) && !SIsPathExist(dest.c_str()))
        return true;
    if (file.m_CompareType & 4) {
        SIniFile local;
        SVERSION appFiles;
        if (local.Load(info.m_VersionFile.c_str())) {
            const char* sec = Key(K_VERSION);
            // These key names are literals and not entries of kKeyNames. A missing key counts as
            // 0, which makes the local version look older and so favours fetching.
            appFiles.m_Major = static_cast<uint32_t>(local.GetInt(sec, "AppVersionMajor", 0));
            appFiles.m_Minor = static_cast<uint32_t>(local.GetInt(sec, "AppVersionMinor", 0));
            appFiles.m_Revision = static_cast<uint32_t>(local.GetInt(sec, "AppVersionRevision", 0));
            appFiles.m_Build = static_cast<uint32_t>(local.GetInt(sec, "AppVersionBuild", 0));
        }
        if (appFiles < file.m_FileVersion)
            return true;
    }
    if (file.m_CompareType & 8) {
        if (log) {
            const std::string line = "PkgUpdateDetail: Name:" + info.m_PackageName + " to " + file.m_Name +
                                     "Version:" + std::to_string(info.m_PackageVersion) + " to" +
                                     std::to_string(file.m_FileVersion.m_Major);
            SWriteUpdateLog(log, line.c_str());
        }
        // An entry for another package ends the decision here, even when bit 1 is set too.
        if (file.m_Name != info.m_PackageName)
            return false;
        // Only the major field of the listed version is compared. Widening both sides to 64 bits
        // avoids a mixed signed and unsigned comparison.
        if (static_cast<int64_t>(info.m_PackageVersion) < static_cast<int64_t>(file.m_FileVersion.m_Major))
            return true;
    }
    if (!(file.m_CompareType & 1))
        return false;
    // The installed file is the unpacked one, so a compressed entry is compared by its checksum
    // after decompression.
    const uint32_t expected = file.m_Compressed ? file.m_CrcAfter : file.m_CrcBefore;
    // A listed checksum of 0 means there is nothing to compare with, so the file is left alone.
    if (expected == 0)
        return false;
    uint32_t crc = 0;
    // A file whose checksum can't be computed counts as different and is fetched.
    return !(SGetUpdateFileCrc(dest.c_str(), &crc) && crc == expected);
}

bool SParsePatchVersions(const char* name, SVERSION* from, SVERSION* to)
{
    if (!name)
        return false;
    const char* last = std::strrchr(name, '_');
    if (!last || last == name)
        return false;
    const char* prev = last - 1;
    while (prev >= name && *prev != '_')
        --prev;
    if (prev < name)
        return false;
    // The from version ends at the last "_": parse a copy so the text after it is not read.
    const std::string fromText(prev + 1, last);
    SVERSION f, t;
    if (!SParseVersion(last + 1, &t) || !SParseVersion(fromText.c_str(), &f))
        return false;
    if (from)
        *from = f;
    if (to)
        *to = t;
    return true;
}

bool SIsPatchFit(const SVERSION& from, const SVERSION& to, const SVERSION& localApp, const SVERSION& targetApp)
{
    const SVERSION& L = localApp;
    const SVERSION& G = targetApp;
    if (L < G)
        return from < to && from >= L && from < G && to > L && to <= G;
    if (G < L)
        return from > G && from <= L && to < L && to >= G;
    return false;
}

namespace {

// Depth-first search from `local` over the sorted candidates. A level scans the run of candidates
// whose from version is the current one, starting at the candidate after the one that led there;
// that start alone decides the level's outcome, so a start that once failed is not searched again
// (without this, two patches per step double the work with every step). The levels sit on a
// stack of their own: a long chain from a downloaded list must not exhaust the thread's stack.
bool SearchChain(std::vector<SInPakSelInfo>& c, const SVERSION& local, const SVERSION& target)
{
    // Candidates are sorted by from version, so each version's candidates form one run.
    std::map<SVERSION, std::pair<size_t, size_t>> runs;
    // Records each from version's run as a half-open index range; it works only because equal from
    // versions are adjacent after sorting.
    for (size_t i = 0; i < c.size(); ++i) {
        auto it = runs.find(c[i].m_From);
        if (it == runs.end())
            runs.emplace(c[i].m_From, std::make_pair(i, i + 1));
        else
            it->second.second = i + 1;
    }
    // One step of the chain: start identifies the level in the failed table, next is the candidate
    // being tried and end is one past the run.
    struct Level {
        size_t start, next, end;
    };
    std::vector<char> failed(c.size(), 0);
    // Opens the run for a version, limited to candidates at or after pos. It returns false if
    // there is no such run, nothing is left in it, or the same start has already failed.
    auto open = [&](const SVERSION& from, size_t pos, Level& level) {
        auto it = runs.find(from);
        if (it == runs.end())
            return false;
        // Positions therefore only grow along a chain, so the search can't go in circles even if
        // the patches themselves would form a loop.
        const size_t start = std::max(pos, it->second.first);
        if (start >= it->second.second || failed[start])
            return false;
        level = Level{start, start, it->second.second};
        return true;
    };
    std::vector<Level> stack;
    Level level;
    if (!open(local, 0, level))
        return false;
    stack.push_back(level);
    while (!stack.empty()) {
        Level& top = stack.back();
        // The run is used up. The start is remembered as a dead end, and the candidate in the
        // level below that led here is deselected and passed over.
        if (top.next >= top.end) {
            failed[top.start] = 1;
            stack.pop_back();
            if (!stack.empty())
                c[stack.back().next++].m_Selected = 0;
            continue;
        }
        SInPakSelInfo& cand = c[top.next];
        cand.m_Selected = 1;
        // Each open level has exactly one selected candidate, the one at its next index, so the
        // marks now spell out the whole chain.
        if (cand.m_To == target)
            return true;
        // On success next stays on this candidate, so that backtracking knows which one to
        // deselect. The push may move the stack's storage, so top must not be used after it.
        if (open(cand.m_To, top.next + 1, level)) {
            stack.push_back(level);
        } else {
            cand.m_Selected = 0;
            ++top.next;
        }
    }
    return false;
}

}  // namespace

// Marks a chain of patches from local to target and reorders the vector in doing so. Equal
// versions succeed with nothing selected. Longer steps are tried first: going from 1 to 4 with
// patches 1-3, 1-2 and 2-4, the search tries 1-3, finds nothing that starts at 3, backs out and
// selects 1-2 and 2-4.
bool SChooseUpdateChain(std::vector<SInPakSelInfo>& candidates, const SVERSION& local, const SVERSION& target)
{
    for (SInPakSelInfo& c : candidates)
        c.m_Selected = 0;
    if (local == target)
        return true;
    const bool up = local < target;
    // Sorting by from version in the direction of travel puts a patch's successors behind it,
    // which SearchChain needs because it only looks forward. Within one from version the farthest
    // reach comes first, and exact ties keep their list order.
    std::stable_sort(candidates.begin(), candidates.end(), [up](const SInPakSelInfo& a, const SInPakSelInfo& b) {
        if (a.m_From != b.m_From)
            return up ? a.m_From < b.m_From : a.m_From > b.m_From;
        return up ? a.m_To > b.m_To : a.m_To < b.m_To;
    });
    return SearchChain(candidates, local, target);
}

// Reads the commands and the entry count, then keeps the entries SIsOuterFileNeeded asks for. One
// malformed section fails the whole call; by then the commands and the count are already stored in
// the list, but no file has been added.
bool SGenOuterList(const SIniCtrl& ini, const SUpdateAppInfo& info, SUpdateList& list,
                   const std::atomic<uint32_t>* stop, SLog* log, int32_t* error)
{
    const char* total = Key(K_TOTAL_INFO);
    std::string first, last;
    int32_t count = 0;
    if (!GetText(ini, total, Key(K_CMD_FIRST), first) || !GetText(ini, total, Key(K_CMD_LAST), last) ||
        first.size() >= kMaxCmdText || last.size() >= kMaxCmdText || !GetInt(ini, total, Key(K_OUTER_NUMS), count) ||
        count < 0) {
        if (error)
            *error = 5;
        SWriteUpdateLog(log, "Failed read info from out-list file.");
        SWriteUpdateLog(log, "Failed generate update list.");
        return false;
    }
    list.m_CmdFirst = first;
    list.m_CmdLast = last;
    list.m_OuterCount = count;

    std::vector<SUpdateFileInfo> needed;
    for (int n = 0; n < count; ++n) {
        // A stop request ends the loop without an error, so the result can be true with only part
        // of the entries examined.
        if (stop && stop->load(std::memory_order_acquire))
            break;
        SUpdateFileInfo file;
        const std::string section = SectionName(K_OUTER_SECTION, n);
        if (!SReadUpdateFileInfo(ini, section.c_str(), 0, info, &file)) {
            if (error)
                *error = 14;
            SWriteUpdateLog(log, "Out-List file format wrong.");
            return false;
        }
        if (SIsOuterFileNeeded(file, info, log))
            needed.push_back(std::move(file));
    }
    // Self-update files come first, then higher weights; entries equal in both keep the order of
    // the list file.
    std::stable_sort(needed.begin(), needed.end(), [](const SUpdateFileInfo& a, const SUpdateFileInfo& b) {
        const bool sa = a.m_UpdateSelf != 0, sb = b.m_UpdateSelf != 0;
        if (sa != sb)
            return sa;
        return a.m_Weight > b.m_Weight;
    });
    for (SUpdateFileInfo& f : needed)
        list.m_Files.push_back(std::move(f));
    return true;
}

// Collects the inner patches that fit the application versions, then picks a chain between the
// pack versions. Only the chosen patches are added to the list, after any files already there.
bool SGenInnerList(const SIniCtrl& ini, const SUpdateAppInfo& info, SUpdateList& list,
                   const std::atomic<uint32_t>* stop, SLog* log, int32_t* error)
{
    int32_t count = 0;
    if (!GetInt(ini, Key(K_TOTAL_INFO), Key(K_INNER_NUMS), count) || count < 0) {
        if (error)
            *error = 7;
        SWriteUpdateLog(log, "Failed read info from in-list file.");
        SWriteUpdateLog(log, "Failed generate update list.");
        return false;
    }
    list.m_InnerCount = count;

    std::vector<SInPakSelInfo> candidates;
    for (int n = 0; n < count; ++n) {
        // After a stop the chain is still searched among the candidates gathered so far, so an
        // interrupted run may end with error 13.
        if (stop && stop->load(std::memory_order_acquire))
            break;
        const std::string section = SectionName(K_INNER_SECTION, n);
        std::string name;
        // The name is read before the rest so that patches that don't fit are skipped without
        // parsing their other keys; a malformed section matters only if it has no name or its
        // patch fits.
        if (!GetText(ini, section.c_str(), Key(K_NAME), name)) {
            if (error)
                *error = 12;
            SWriteUpdateLog(log, "In-List file format wrong.");
            return false;
        }
        SVERSION from, to;
        if (!SParsePatchVersions(name.c_str(), &from, &to))
            continue;
        if (!SIsPatchFit(from, to, info.m_LocalAppVer, info.m_TargetAppVer))
            continue;
        SInPakSelInfo cand;
        if (!SReadUpdateFileInfo(ini, section.c_str(), 1, info, &cand.m_Info)) {
            if (error)
                *error = 12;
            SWriteUpdateLog(log, "In-List file format wrong.");
            return false;
        }
        cand.m_Info.m_FromVersion = from;
        // The chain uses the versions from the name. The m_FileVersion in the record may differ,
        // as the section's version key can replace it.
        cand.m_From = from;
        cand.m_To = to;
        candidates.push_back(std::move(cand));
    }
    if (!SChooseUpdateChain(candidates, info.m_LocalPakVer, info.m_TargetPakVer)) {
        if (error)
            *error = 13;
        SWriteUpdateLog(log, "Failed generate optimal list to update pak-files.");
        return false;
    }
    // The candidates are still in sorted order, so the patches are added in the order of the
    // chain, each starting at the version the previous one produced.
    for (SInPakSelInfo& c : candidates)
        if (c.m_Selected)
            list.m_Files.push_back(std::move(c.m_Info));
    return true;
}
