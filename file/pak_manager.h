// The pak manager: reads "paklist.txt", opens the listed and the numbered update paks and answers
// the file layer's "does this path exist" and "open it" for the update store and the paks.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class SZipArchive;
class SZipEntryFile;
class SUpdateStoreFile;
class SPakDownloader;

// The parsed pack list; also used on its own by the update worker to merge pack patches.
struct SPakListInfo {
    std::string m_PakDir;
    std::string m_UpdatePrefix;
    std::string m_AutoDownload;
    std::string m_AutoDownloadDir;
    std::vector<std::string> m_Paks;
    std::vector<std::string> m_OnlyInPak;
    int32_t m_LocalFirst = 0;
    int32_t m_Loaded = 0;

    // Parses the list on the first call (true); later calls change nothing and return false.
    bool Load(const char* listFile);
    // Number of the update pack that should take `size` more bytes (see pak_combiner.cpp).
    int ChooseUpdatePak(uint64_t size) const;
    // Merges the entries of the zip files, in order, into the update packs (or into target).
    bool CombineIntoPaks(const std::vector<std::string>& sources, const char* target = nullptr) const;
    // "%s/%s%d.spk" of the pak folder, the prefix and the number.
    std::string UpdatePakName(int number) const;
};

// The parser of "paklist.txt". A missing file leaves the record unchanged.
void SReadPakList(const char* listFile, SPakListInfo& info);

class SPakfileMgr {
public:
    struct SUpdatePakInfo {
        int32_t m_Number = 0;
        std::string m_Path;
        SZipArchive* m_Archive = nullptr;
    };
    struct SPAKWRWRAPPER {
        SZipArchive* m_Archive = nullptr;
        std::string m_Path;
    };

    SPakfileMgr() = default;
    ~SPakfileMgr();
    SPakfileMgr(const SPakfileMgr&) = delete;
    SPakfileMgr& operator=(const SPakfileMgr&) = delete;

    // Reads the list and opens the packs. Fails for a null path or a missing list file.
    // Must run while no other thread reads files.
    bool Init(const char* listFile, int initValue = 0, const char* downloadArg = nullptr);
    // Stops the downloader, closes every archive and empties the lists.
    void Uninit();
    void LoadPakList(const char* listFile);

    uint32_t IsLocalFirst() const { return m_LocalFirst; }
    bool IsInitialised() const { return m_Initialised != 0; }

    // Any thread, after Init.
    static bool IsFileExist(const char* path);
    bool OpenFromStore(const char* path, SUpdateStoreFile** out) const;
    bool IsInStore(const char* path) const;
    void CloseStoreFile(SUpdateStoreFile* file) const;
    // With a null out entry only tests presence. A pak name limits the search (after the
    // update packs) to the listed pak whose full path equals its normalised form.
    bool OpenFromPak(const char* path, const char* pakName, SZipEntryFile** out) const;
    void ClosePakFile(SZipEntryFile* entry) const;
    std::list<SPAKWRWRAPPER>::const_iterator FindPak(const char* normalisedPakPath) const;

    const std::list<SUpdatePakInfo>& UpdatePaks() const { return m_UpdatePaks; }
    const std::list<SPAKWRWRAPPER>& Paks() const { return m_Paks; }
    const std::string& PakDir() const { return m_PakDir; }
    const std::string& UpdatePrefix() const { return m_UpdatePrefix; }

private:
    uint32_t m_Initialised = 0;
    int32_t m_InitValue = 0;
    std::list<SUpdatePakInfo> m_UpdatePaks;  // newest first
    std::list<SPAKWRWRAPPER> m_Paks;         // list order
    SPakDownloader* m_Downloader = nullptr;
    std::string m_PakDir;
    std::string m_UpdatePrefix;
    std::string m_AutoDownload;
    std::string m_AutoDownloadDir;
    uint32_t m_LocalFirst = 0;
    std::string m_Spare;
};

// The process-wide manager read by SFile and SPakfileMgr::IsFileExist; null until published.
// Published once at start-up; tests publish and clear their own.
void SSetPakfileMgr(SPakfileMgr* mgr);
SPakfileMgr* SGetPakfileMgr();
