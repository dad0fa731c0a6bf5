// The sample data (SWriteSampleDataRoot over the logic world's table creators) written into a
// test's folder from a copy the test program made once: writing it lays out and saves every
// sample UI layout through the UI editor's writer, more than half of the CPU time of a shell test
// under the sanitizers. The copy sits beside the program, named after the program's file (device,
// inode, change time, size), so a rebuilt program writes it again. Where no copy can be made the
// data is written into the folder as before.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/client_wiring_kit.h"
#include "tools/sample-data/sample_data.h"

namespace znvtest {

namespace sample_data_once_detail {

constexpr const char* kCopyPrefix = ".sample-data.";

// The copy's folder for this program ("" when the program's file cannot be found).
inline std::string DataCopyFolder()
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    struct stat st;
    if (stat(exe, &st) != 0) return "";
    const std::string path(exe);
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    return folder + kCopyPrefix + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "-" +
           std::to_string(st.st_size);
}

// Writes the data into a folder of its own and moves it to `copy` in one step, so that a test
// beside this one (another shard of the program) never sees half of it. False when the copy is
// not there afterwards.
inline bool MakeDataCopy(const std::string& copy)
{
    std::string scratch = copy + ".XXXXXX";
    if (!mkdtemp(&scratch[0])) return false;
    std::error_code ec;
    if (SWriteSampleDataRoot(scratch.c_str(), *LogicWorldLinks().pCfgCreators) && rename(scratch.c_str(), copy.c_str()) == 0) {
        // Copies of earlier builds of the program are not read again.
        const std::filesystem::path mine(copy);
        for (const auto& entry : std::filesystem::directory_iterator(mine.parent_path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.path() != mine && name.rfind(kCopyPrefix, 0) == 0 && name.rfind(mine.filename().string() + ".", 0) != 0)
                std::filesystem::remove_all(entry.path(), ec);
        }
        return true;
    }
    // Another test made it first (or the write failed): this one's scratch goes.
    std::filesystem::remove_all(scratch, ec);
    return std::filesystem::is_directory(copy, ec);
}

}  // namespace sample_data_once_detail

// What SWriteSampleDataRoot(root, *LogicWorldLinks().pCfgCreators) writes, below `root`.
inline bool WriteSampleDataRootOnce(const std::string& root)
{
    namespace d = sample_data_once_detail;
    const std::string copy = d::DataCopyFolder();
    std::error_code ec;
    if (copy.empty() || (!std::filesystem::is_directory(copy, ec) && !d::MakeDataCopy(copy)))
        return SWriteSampleDataRoot(root.c_str(), *LogicWorldLinks().pCfgCreators);
    std::filesystem::create_directories(root, ec);
    std::filesystem::copy(copy, root, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    if (ec) return SWriteSampleDataRoot(root.c_str(), *LogicWorldLinks().pCfgCreators);
    return true;
}

}  // namespace znvtest
