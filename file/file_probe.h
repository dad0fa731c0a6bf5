// Presence checks for many names in a few folders, as start-up asks them of numbered script and
// table families (thousands of numbers, a handful of files): each folder on disk, and the update
// store's folder, is listed once instead of probing every name, and archived packs are asked in
// memory as always.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class SFileProbe {
public:
    // False only when SPakfileMgr::IsFileExist(path) is false too; true may still be a name that
    // cannot be opened (a dangling link), so the caller's own open or check decides.
    // The listings are taken on first use: make the probe right before the loop that asks.
    bool MayExist(const char* path);

private:
    struct SFolder {
        bool m_Listed = false;  // false: the folder could not be read; each name is asked itself
        // Views of m_Storage's texts (a deque never moves what it holds), so that a name is looked
        // up without a copy of it.
        std::deque<std::string> m_Storage;
        std::unordered_set<std::string_view> m_Names;
    };
    bool OnDisk(const char* path);

    std::unordered_map<std::string, SFolder> m_Folders;
    // The folder asked last: a loop asks thousands of names in one or two folders.
    const std::string* m_pLastName = nullptr;
    SFolder* m_pLast = nullptr;
};
