// Whole-file reads and writes for the INI, table and XML readers.
#include "file/whole_file.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "file/sfile.h"
#include "system/filesys.h"

namespace znvfile {

// Moves whole files between storage and memory in one piece, and turns text into an int without
// overflow. Reading collects the bytes from SFile in a local string and hands them over only when
// all have arrived. Writing makes sure of the parent folder, then gives everything to
// SReplaceFile.
int AtoiSat(const char* text)
{
    // strtol itself saturates at the limits of long, so where long is wider than int the tests
    // below catch the rest: "3000000000" gives INT_MAX.
    const long v = strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

bool ReadWholeFile(const char* path, std::string& text, bool* opened)
{
    if (opened)
        *opened = false;
    if (path == nullptr)
        return false;
    SFile file;
    if (!file.Open(path))
        return false;
    if (opened)
        *opened = true;
    uint32_t high = 0;
    const uint32_t low = file.GetSize(&high);
    // kInvalid doubles as the error answer; it is also the one size just below 4 GiB.
    if (high != 0 || low == SFile::kInvalid)
        return false;
    std::string data;
    try {
        data.resize(low);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    uint32_t done = 0;
    // One read may bring fewer bytes than asked: 10 bytes can come as 6, then 4 stored from
    // data[6]. A read of 0 bytes has to fail, or the loop would never end.
    while (done < low) {
        uint32_t got = 0;
        if (!file.Read(&data[done], low - done, &got) || got == 0 || got > low - done)
            return false;
        done += got;
    }
    file.Close();
    text.swap(data);
    return true;
}

bool WriteWholeFile(const char* path, const std::string& bytes)
{
    if (path == nullptr || *path == 0 || bytes.size() >= kMaxWholeFile)
        return false;
    std::string target(path);
    SNormalizeSlashes(&target[0]);
    const size_t slash = target.rfind('/');
    // "a.ini" has no slash and "/a.ini" has it at 0; neither needs a folder created.
    if (slash != std::string::npos && slash > 0) {
        const std::string parent = target.substr(0, slash);
        if (!SIsDirectory(parent.c_str()) && !SCreateDirectory(parent.c_str(), false))
            return false;
    }
    return SReplaceFile(target.c_str(), bytes.data(), bytes.size());
}

}  // namespace znvfile
