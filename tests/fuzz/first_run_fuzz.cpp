// The launcher's first run: the input is the data folder's "version.ini" (none when empty), the
// bundle's "version.ini" and "pkgversion.ini" (none when empty), NUL-separated after a first byte
// that picks one or two extraction threads, and then a resource archive; the launcher decides
// between package mode, up to date and a first run, and extracts that archive and one of ours
// into the data folder.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/gameios/ios_launcher.h"
#include "shell/gameios/launcher_msg.h"
#include "system/filesys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/seven_zip.h"
#include "tests/support/temp_dir.h"

namespace {

// The NUL-separated fields; the last takes the rest.
std::vector<std::string> Fields(const std::string& in, size_t count)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() + 1 < count) {
        const size_t end = in.find('\0', at);
        if (end == std::string::npos)
            break;
        out.push_back(in.substr(at, end - at));
        at = end + 1;
    }
    out.push_back(at < in.size() ? in.substr(at) : std::string());
    out.resize(count);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using E = znvtest::SevenZipEntry;
    const std::string nul(1, '\0');
    const std::string v1 = "[Version]\r\nAppVersionMajor=1\r\nAppVersionMinor=2\r\n";
    const std::string v2 = "[Version]\r\nAppVersionMajor=1\r\nAppVersionMinor=3\r\n";
    znvfuzz::WriteSeeds({
        std::string(1, '\1') + nul + v1 + nul + nul + znvtest::Make7z({{"maps", "", E::Dir}, {"maps/m1.txt", "map one"}}),
        std::string(1, '\2') + v1 + nul + v2 + nul + nul + znvtest::Make7z({{"a", "1"}, {"b/c", std::string(900, 'c')}}),
        std::string(1, '\2') + nul + v2 + nul + nul + znvtest::Make7z({{"../escape", "x"}}),
        std::string(1, '\1') + v1 + nul + v1 + nul + "[Version]\r\nAppVersionMajor=4294967295\r\n" + nul,
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<std::string> f = Fields(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), 4);
    const std::string root = znvfuzz::ScratchDir() + "/run";
    SIOSLauncher launcher;
    launcher.m_AppDataPath = root + "/data";
    launcher.m_BundlePath = root + "/bundle";
    launcher.m_Udid = "FUZZ";
    launcher.m_CpuCount = 1 + (data[0] & 1);
    if (!launcher.m_Fifo.Create(SLAUNCHER_FIFO_SIZE, SLAUNCHER_FIFO_MAX_RECORD))
        return 0;
    if (!f[0].empty())
        znvtest::WriteFile(launcher.m_AppDataPath + "/version.ini", f[0]);
    znvtest::WriteFile(launcher.m_BundlePath + "/version.ini", f[1]);
    if (!f[2].empty())
        znvtest::WriteFile(launcher.m_BundlePath + "/pkgversion.ini", f[2]);
    znvtest::WriteFile(launcher.m_BundlePath + "/res/a.7z", f[3]);
    static const std::string ours = znvtest::Make7z({{"scripts/main.lua", "print('hi')"}});
    znvtest::WriteFile(launcher.m_BundlePath + "/res/b.7z", ours);
    znvtest::WriteFile(launcher.m_BundlePath + "/launcher.cfg", "[Cfg]\r\nBaseUrl=http://127.0.0.1/\r\n");
    launcher.PrepareFirstRun();
    uint32_t len = 0;
    while (launcher.m_Fifo.Read(len) != nullptr) {
    }
    SDeletePath(root.c_str());
    return 0;
}
