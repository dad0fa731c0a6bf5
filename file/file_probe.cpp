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
    const std::string folder =
        !slash ? std::string(".") : slash == path ? std::string("/") : std::string(path, static_cast<size_t>(slash - path));
    const char* name = slash ? slash + 1 : path;
    // A listing holds neither "." nor "..".
    if (name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return SIsPathExist(path);
    auto found = m_Folders.find(folder);
    if (found == m_Folders.end()) {
        found = m_Folders.emplace(folder, SFolder()).first;
        SFolder& f = found->second;
        f.m_Listed = SForEachEntry(
            folder.c_str(),
            [](const char* entry, void* user) { static_cast<SFolder*>(user)->m_Names.insert(entry); }, &f);
        // A folder that is not there holds nothing; one there but unreadable is asked name by name.
        if (!f.m_Listed && !SIsPathExist(folder.c_str())) {
            f.m_Names.clear();
            f.m_Listed = true;
        }
    }
    const SFolder& f = found->second;
    if (!f.m_Listed)
        return SIsPathExist(path);
    return f.m_Names.count(name) != 0;
}
