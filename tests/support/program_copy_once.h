// Data a test program writes once and each of its tests copies: the copy sits beside the program,
// named after the program's file (device, inode, change time, size), so a rebuilt program writes
// it again. Where no copy can be made the caller writes its data itself, as without one.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace znvtest {

// The copy's folder for this program, `prefix` then the program file's identity ("" when the
// program's file cannot be found).
inline std::string ProgramCopyFolder(const char* prefix)
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    exe[n] = '\0';
    struct stat st;
    if (stat(exe, &st) != 0)
        return "";
    const std::string path(exe);
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    return folder + prefix + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "-" +
           std::to_string(st.st_size);
}

// Makes `copy` by `write` into a folder of its own, moved into place in one step, so that a test
// beside this one (another shard of the program) never sees half of it; copies of earlier builds
// of the program are removed. False when the copy is not there afterwards.
inline bool MakeProgramCopy(const std::string& copy, const char* prefix,
                            const std::function<bool(const std::string& folder)>& write)
{
    std::string scratch = copy + ".XXXXXX";
    if (!mkdtemp(&scratch[0]))
        return false;
    std::error_code ec;
    if (write(scratch) && rename(scratch.c_str(), copy.c_str()) == 0) {
        const std::filesystem::path mine(copy);
        for (const auto& entry : std::filesystem::directory_iterator(mine.parent_path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.path() != mine && name.rfind(prefix, 0) == 0 && name.rfind(mine.filename().string() + ".", 0) != 0)
                std::filesystem::remove_all(entry.path(), ec);
        }
        return true;
    }
    // Another test made it first (or the write failed): this one's scratch goes.
    std::filesystem::remove_all(scratch, ec);
    return std::filesystem::is_directory(copy, ec);
}

// Copies this program's copy into `into`, made first by `write` when there is none yet. False
// when no copy could be had or copied: the caller then writes its data into `into` itself.
inline bool CopyProgramCopy(const char* prefix, const std::string& into,
                            const std::function<bool(const std::string& folder)>& write)
{
    const std::string copy = ProgramCopyFolder(prefix);
    std::error_code ec;
    if (copy.empty() || (!std::filesystem::is_directory(copy, ec) && !MakeProgramCopy(copy, prefix, write)))
        return false;
    std::filesystem::create_directories(into, ec);
    std::filesystem::copy(copy, into, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    return !ec;
}

}  // namespace znvtest
