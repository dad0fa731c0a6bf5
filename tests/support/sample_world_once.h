// The sample world written into the current folder from a copy the test program made once: the
// writer encodes its sounds and syncs each file it saves, about half a second of CPU time at the
// start of every Mesa test. The copy sits beside the program, named after the program's file
// (device, inode, change time, size), so a rebuilt program writes it again; only the GPU card,
// which names the renderer of this run, is written each time. Where no copy can be made the
// world is written here as before.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/content/content_writer.h"

namespace znvtest {

namespace sample_world_once_detail {

// The copy's folder for this program ("" when the program's file cannot be found).
inline std::string CopyFolder()
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    struct stat st;
    if (stat(exe, &st) != 0) return "";
    const std::string path(exe);
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    return folder + ".sample-world." + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "-" +
           std::to_string(st.st_size);
}

// Writes the world into a folder of its own and moves it to `copy` in one step, so that a test
// beside this one never sees half of it. False when the copy is not there afterwards.
inline bool MakeCopy(const std::string& copy, const std::string& here)
{
    std::string scratch = copy + ".XXXXXX";
    if (!mkdtemp(&scratch[0])) return false;
    std::string error;
    bool written = chdir(scratch.c_str()) == 0 && znvcontent::WriteSampleWorld(&error);
    if (chdir(here.c_str()) != 0) written = false;
    std::error_code ec;
    if (written && rename(scratch.c_str(), copy.c_str()) == 0) {
        // Copies of earlier builds of the program are not read again.
        const std::filesystem::path mine(copy);
        for (const auto& entry : std::filesystem::directory_iterator(mine.parent_path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.path() != mine && name.rfind(".sample-world.", 0) == 0 &&
                name.rfind(mine.filename().string() + ".", 0) != 0)
                std::filesystem::remove_all(entry.path(), ec);
        }
        return true;
    }
    // Another test made it first (or the write failed): this one's scratch goes.
    std::filesystem::remove_all(scratch, ec);
    return std::filesystem::is_directory(copy, ec);
}

}  // namespace sample_world_once_detail

// What znvcontent::WriteSampleWorld writes, below the current folder; false with a reason when a
// file cannot be written.
inline bool WriteSampleWorldHere(std::string* error)
{
    namespace d = sample_world_once_detail;
    char cwd[PATH_MAX];
    const std::string copy = d::CopyFolder();
    std::error_code ec;
    if (copy.empty() || !getcwd(cwd, sizeof cwd) ||
        (!std::filesystem::is_directory(copy, ec) && !d::MakeCopy(copy, cwd)))
        return znvcontent::WriteSampleWorld(error);
    std::filesystem::copy(copy, cwd, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec) return znvcontent::WriteSampleWorld(error);
    return znvcontent::WriteGpuCard(znvcontent::ProbeRendererName(), error);
}

}  // namespace znvtest
