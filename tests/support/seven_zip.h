// 7z archives made by test code (libarchive's writer), so no test ships a binary fixture.
#pragma once

#include <string>
#include <vector>

namespace znvtest {

struct SevenZipEntry {
    enum Kind { File, Dir, Symlink };
    std::string name;  // UTF-8
    std::string data;  // file contents, or the link target
    Kind kind = File;
};

// The archive's bytes with the entries in order ({"name", "contents"} makes a plain file); fails the current test (and returns what was
// built) when libarchive refuses an entry.
std::string Make7z(const std::vector<SevenZipEntry>& entries);

// Make7z written to a file (missing folders are created).
void Write7z(const std::string& path, const std::vector<SevenZipEntry>& entries);

}  // namespace znvtest
