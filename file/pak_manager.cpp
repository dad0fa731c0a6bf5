// Pack list parser and the pak manager that searches update packs, listed paks and the store.
#include "file/pak_manager.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "file/pak_downloader.h"
#include "file/sfile.h"
#include "file/zip_pak.h"
#include "system/filesys.h"

namespace {

// Reads the pack list, opens the archives it names and looks files up in them. Init calls
// LoadPakList, which fills two lists: update packs, highest number first, and listed paks in list
// order. OpenFromPak searches them in that order, and IsFileExist combines it with the update
// store and the disk, the local-first setting deciding which end it starts from. Searching the
// packs needs a successful Init, and Uninit closes the archives. This pointer does not own the
// manager it publishes; while it is null, IsFileExist looks only on disk.
std::atomic<SPakfileMgr*> g_PakfileMgr{nullptr};

const size_t kMaxListLine = 511;

// Reads "paklist.txt" line by line; a line longer than 511 characters ends the parse.
class ListReader {
public:
    explicit ListReader(const char* path) : m_File(fopen(path, "rb")) {}
    ~ListReader()
    {
        if (m_File)
            fclose(m_File);
    }
    bool IsOpen() const { return m_File != nullptr; }

    // The next line without its "\n" (a CR stays); false at the end or after an error.
    bool Next(std::string& line)
    {
        line.clear();
        if (m_Failed || m_File == nullptr)
            return false;
        int c;
        bool any = false;
        while ((c = fgetc(m_File)) != EOF) {
            any = true;
            if (c == '\n')
                return true;
            // The 512th character of a line sets m_Failed, and from then on Next gives false, so
            // no later section of the list is read.
            if (line.size() >= kMaxListLine) {
                m_Failed = true;
                return false;
            }
            line.push_back(static_cast<char>(c));
        }
        if (!any)
            m_Failed = true;
        return any;
    }

    // Reads lines until one holds the section text; then its value line.
    bool FindValue(const char* section, std::string& value)
    {
        std::string line;
        // Reading only moves forward: the search for a missing section uses up the rest of the
        // file, and sections out of order are passed over. The match may be anywhere in the line,
        // brackets included, so "[AutoDownload]" does not stop at "[AutoDownloadDir]".
        while (Next(line)) {
            if (line.find(section) != std::string::npos)
                return Next(value);
        }
        return false;
    }

private:
    FILE* m_File;
    bool m_Failed = false;
};

// Drops a trailing CR, LF or CR LF (only the last two characters are looked at).
void CutLineEnd(std::string& s)
{
    for (int i = 0; i < 2 && !s.empty() && (s.back() == '\r' || s.back() == '\n'); ++i)
        s.pop_back();
}

bool ReadNames(ListReader& r, std::vector<std::string>& names)
{
    std::string line;
    while (r.Next(line)) {
        CutLineEnd(line);
        // The blank line is what ends a name list. Without it before "[Local]", that header would
        // be taken as a pack name and the later search for it would fail.
        if (line.empty())
            return true;
        names.push_back(line);
    }
    return true;
}

bool CopyNormalised(const char* path, char (&buf)[SFile::kPathBuf])
{
    const size_t len = strnlen(path, SFile::kPathBuf);
    // A path that does not fit with its zero is refused, not cut, since a cut path could name
    // another file.
    if (len >= SFile::kPathBuf)
        return false;
    memcpy(buf, path, len + 1);
    SNormalizePakPath(buf, false);
    return true;
}

// A null out only asks whether the entry is there. An entry that cannot be opened counts as not
// found, so the caller's search goes on to the next archive, and *out is set only on success.
bool OpenOrTest(const SZipArchive* a, const char* normalised, SZipEntryFile** out)
{
    if (a == nullptr)
        return false;
    if (out == nullptr)
        return a->HasEntry(normalised);
    SZipEntryFile* e = a->OpenEntry(normalised);
    if (e == nullptr)
        return false;
    *out = e;
    return true;
}

}  // namespace

// Fills info step by step and gives no result: when a section is missing, the fields read so far
// stay set and the later ones keep what they had.
void SReadPakList(const char* listFile, SPakListInfo& info)
{
    if (listFile == nullptr)
        return;
    ListReader r(listFile);
    if (!r.IsOpen())
        return;
    std::string value;
    if (!r.FindValue("[PakDir]", value))
        return;
    CutLineEnd(value);
    std::vector<char> dir(value.begin(), value.end());
    dir.push_back(0);
    SNormalizePakPath(dir.data(), true);
    const std::string normalised(dir.data());
    const char* slash = strrchr(listFile, '/');
    const std::string folder = slash ? std::string(listFile, static_cast<size_t>(slash - listFile)) : "";
    // The pak folder is taken relative to the list file: "data/paklist.txt" with "paks" gives
    // "data/paks", while "paklist.txt" and "./paklist.txt" give just "paks".
    info.m_PakDir = (slash == nullptr || folder == ".") ? normalised : folder + "/" + normalised;

    if (!r.FindValue("[PakUpdateNamePerfix]", value))
        return;
    CutLineEnd(value);
    info.m_UpdatePrefix = value;
    if (!r.FindValue("[AutoDownload]", value))
        return;
    CutLineEnd(value);
    info.m_AutoDownload = value;
    if (!r.FindValue("[AutoDownloadDir]", value))
        return;
    CutLineEnd(value);
    info.m_AutoDownloadDir = value;

    std::string line;
    bool found = false;
    while (r.Next(line)) {
        if (line.find("[Paks]") != std::string::npos) {
            found = true;
            break;
        }
    }
    if (!found)
        return;
    ReadNames(r, info.m_Paks);
    if (!r.FindValue("[Local]", value))
        return;
    info.m_LocalFirst = static_cast<int32_t>(SAToI64(value.c_str()));
    found = false;
    while (r.Next(line)) {
        if (line.find("[OnlyInPak]") != std::string::npos) {
            found = true;
            break;
        }
    }
    if (found)
        ReadNames(r, info.m_OnlyInPak);
}

bool SPakListInfo::Load(const char* listFile)
{
    // One object reads one list. The first call gives true even if the list could not be read, as
    // SReadPakList reports nothing.
    if (m_Loaded)
        return false;
    m_LocalFirst = 0;
    SReadPakList(listFile, *this);
    m_Loaded = 1;
    return true;
}

std::string SPakListInfo::UpdatePakName(int number) const
{
    char buf[1024];
    snprintf(buf, sizeof(buf), "%s/%s%d.spk", m_PakDir.c_str(), m_UpdatePrefix.c_str(), number);
    return buf;
}

// ---------------------------------------------------------------------------------------------

void SSetPakfileMgr(SPakfileMgr* mgr) { g_PakfileMgr.store(mgr, std::memory_order_release); }

// The acquire load pairs with the release store, so a thread that gets the pointer also sees what
// was written to the manager before it was published.
SPakfileMgr* SGetPakfileMgr() { return g_PakfileMgr.load(std::memory_order_acquire); }

SPakfileMgr::~SPakfileMgr()
{
    // Empties both lists when it does its work, so the loops below do not close an archive twice.
    Uninit();
    // Lists filled by LoadPakList without a successful Init are closed too.
    for (auto& p : m_UpdatePaks)
        SZipArchive::Close(p.m_Archive);
    for (auto& p : m_Paks)
        SZipArchive::Close(p.m_Archive);
}

// Expects a manager that is not initialised: LoadPakList adds to the lists instead of replacing
// them, so Uninit has to come before another Init.
bool SPakfileMgr::Init(const char* listFile, int initValue, const char* downloadArg)
{
    if (listFile == nullptr)
        return false;
    m_InitValue = initValue;
    if (!SIsPathExist(listFile))
        return false;
    m_LocalFirst = 0;
    LoadPakList(listFile);
    m_Downloader = nullptr;
    m_Initialised = 1;
    if (downloadArg && downloadArg[0] && !m_AutoDownloadDir.empty()) {
        m_Downloader = new SPakDownloader();
        m_Downloader->Start(m_AutoDownloadDir.c_str(), downloadArg, -1);
    }
    return true;
}

void SPakfileMgr::Uninit()
{
    if (!m_Initialised)
        return;
    if (m_Downloader) {
        m_Downloader->StopAndJoin(-1);
        delete m_Downloader;
        m_Downloader = nullptr;
    }
    for (auto& p : m_UpdatePaks)
        SZipArchive::Close(p.m_Archive);
    for (auto& p : m_Paks)
        SZipArchive::Close(p.m_Archive);
    m_UpdatePaks.clear();
    m_Paks.clear();
    m_Initialised = 0;
}

void SPakfileMgr::LoadPakList(const char* listFile)
{
    SPakListInfo info;
    // Passes the present setting in, so that a list without "[Local]" leaves it unchanged.
    info.m_LocalFirst = static_cast<int32_t>(m_LocalFirst);
    SReadPakList(listFile, info);
    m_PakDir = info.m_PakDir;
    m_UpdatePrefix = info.m_UpdatePrefix;
    m_AutoDownload = info.m_AutoDownload;
    m_AutoDownloadDir = info.m_AutoDownloadDir;
    m_LocalFirst = static_cast<uint32_t>(info.m_LocalFirst);

    // Names from the list are joined below the pak folder: a prefix or name that could leave it
    // is refused.
    if (info.m_UpdatePrefix.empty() || SIsSafeRelativePath(info.m_UpdatePrefix, m_PakDir.c_str())) {
        // The numbers must run on from 0: with packs 0, 1 and 3, the loop stops at 2 and pack 3 is
        // not opened. Adding at the front gives the order 1, 0, so a newer patch hides the same
        // entry in an older one.
        for (int n = 0;; ++n) {
            SUpdatePakInfo pak;
            pak.m_Number = n;
            pak.m_Path = info.UpdatePakName(n);
            pak.m_Archive = SZipArchive::Open(pak.m_Path.c_str());
            if (pak.m_Archive == nullptr)
                break;
            m_UpdatePaks.push_front(pak);
        }
    }
    for (const std::string& name : info.m_Paks) {
        if (!SIsSafeRelativePath(name, m_PakDir.c_str()))
            continue;
        SPAKWRWRAPPER pak;
        pak.m_Path = m_PakDir + "/" + name;
        pak.m_Archive = SZipArchive::Open(pak.m_Path.c_str());
        if (pak.m_Archive)
            m_Paks.push_back(pak);
    }
}

bool SPakfileMgr::IsFileExist(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    char buf[SFile::kPathBuf];
    const size_t len = strnlen(path, sizeof(buf));
    if (len >= sizeof(buf))
        return false;
    memcpy(buf, path, len + 1);
    SNormalizeSlashes(buf);
    SPakfileMgr* mgr = SGetPakfileMgr();
    if (mgr == nullptr)
        return SIsPathExist(buf);
    if (mgr->IsLocalFirst())
        return SIsPathExist(buf) || mgr->IsInStore(buf) || mgr->OpenFromPak(buf, nullptr, nullptr);
    // The chain stops at the first hit. A null out makes OpenFromPak test without opening an
    // entry, so there is nothing to close.
    return mgr->OpenFromPak(buf, nullptr, nullptr) || mgr->IsInStore(buf) || SIsPathExist(buf);
}

bool SPakfileMgr::OpenFromStore(const char* path, SUpdateStoreFile** out) const
{
    char name[SFile::kPathBuf + 32];
    if (out == nullptr || !SMakeStoreFileName(path, name, sizeof(name)))
        return false;
    SUpdateStoreFile* f = SUpdateStoreFile::Open(name);
    if (f == nullptr)
        return false;
    *out = f;
    return true;
}

bool SPakfileMgr::IsInStore(const char* path) const
{
    char name[SFile::kPathBuf + 32];
    // Tests only that the store file's path exists; OpenFromStore can still fail on it.
    return SMakeStoreFileName(path, name, sizeof(name)) && SIsPathExist(name);
}

void SPakfileMgr::CloseStoreFile(SUpdateStoreFile* file) const { SUpdateStoreFile::Close(file); }

bool SPakfileMgr::OpenFromPak(const char* path, const char* pakName, SZipEntryFile** out) const
{
    if (!m_Initialised || path == nullptr)
        return false;
    char buf[SFile::kPathBuf];
    if (!CopyNormalised(path, buf))
        return false;
    // Update packs come first even when a pack is named, so a patch replaces an entry of that
    // pack.
    for (const auto& p : m_UpdatePaks)
        if (OpenOrTest(p.m_Archive, buf, out))
            return true;
    if (pakName) {
        char pak[SFile::kPathBuf];
        if (!CopyNormalised(pakName, pak))
            return false;
        // A named pack is the only listed pak tried; if it is unknown or lacks the entry, the
        // search ends there.
        auto it = FindPak(pak);
        return it != m_Paks.end() && OpenOrTest(it->m_Archive, buf, out);
    }
    for (const auto& p : m_Paks)
        if (OpenOrTest(p.m_Archive, buf, out))
            return true;
    return false;
}

void SPakfileMgr::ClosePakFile(SZipEntryFile* entry) const { SZipEntryFile::Close(entry); }

// The comparison is exact and covers the whole stored path, pak folder included: "a.spk" does not
// match "paks/a.spk". Null matches nothing.
std::list<SPakfileMgr::SPAKWRWRAPPER>::const_iterator SPakfileMgr::FindPak(const char* normalisedPakPath) const
{
    for (auto it = m_Paks.begin(); it != m_Paks.end(); ++it)
        if (normalisedPakPath && it->m_Path == normalisedPakPath)
            return it;
    return m_Paks.end();
}
