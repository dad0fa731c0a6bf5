/*
 * Answers whether a path may exist by asking the pack manager first, then the disk for the update
 * store's name, then the disk for the path itself. Disk questions are answered from folder
 * listings kept for the life of the probe, so a file created after its folder was listed is not
 * seen.
 */
#include "file/file_probe.h"

#include <cstring>

#include "file/pak_manager.h"
#include "file/sfile.h"
#include "system/filesys.h"

bool SFileProbe::MayExist(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    char buf[SFile::kPathBuf];
    const size_t len = strnlen(path, sizeof(buf));
    // Too long for the file layer: its own check answers.
    if (len >= sizeof(buf))
        return true;
    std::memcpy(buf, path, len + 1);
    SNormalizeSlashes(buf);
    SPakfileMgr* mgr = SGetPakfileMgr();
    // Without a pack manager only the plain path on disk is checked.
    if (mgr == nullptr)
        return OnDisk(buf);
    if (mgr->OpenFromPak(buf, nullptr, nullptr))
        return true;
    char store[SFile::kPathBuf + 32];
    if (SMakeStoreFileName(buf, store, sizeof(store)) && OnDisk(store))
        return true;
    return OnDisk(buf);
}

bool SFileProbe::OnDisk(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "data/x/a.txt" gives "data/x".
    const std::string_view folder = !slash ? std::string_view(".")
                                    : slash == path ? std::string_view("/")
                                                    : std::string_view(path, static_cast<size_t>(slash - path));
    const char* name = slash ? slash + 1 : path;
    // A listing holds neither "." nor "..".
    if (name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return SIsPathExist(path);
    if (m_pLast == nullptr || *m_pLastName != folder) {
        auto found = m_Folders.find(std::string(folder));
        if (found == m_Folders.end()) {
            found = m_Folders.emplace(std::string(folder), SFolder()).first;
            SFolder& f = found->second;
            f.m_Listed = SForEachEntry(
                found->first.c_str(),
                [](const char* entry, void* user) {
                    SFolder* into = static_cast<SFolder*>(user);
                    into->m_Storage.emplace_back(entry);
                    // The view is taken of the stored string, so it does not depend on how long
                    // entry lives.
                    into->m_Names.insert(into->m_Storage.back());
                },
                &f);
            // A folder that is not there holds nothing; one there but unreadable is asked name by name.
            if (!f.m_Listed && !SIsPathExist(found->first.c_str())) {
                // The views go before the strings they point into.
                f.m_Names.clear();
                f.m_Storage.clear();
                f.m_Listed = true;
            }
        }
        // Both pointers stay valid as more folders are added, since an unordered_map does not move
        // its elements when it rehashes.
        m_pLastName = &found->first;
        m_pLast = &found->second;
    }
    const SFolder& f = *m_pLast;
    if (!f.m_Listed)
        return SIsPathExist(path);
    return f.m_Names.count(std::string_view(name)) != 0;
}
