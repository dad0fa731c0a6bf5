// Crash-dump packing at the next start: the input is "version.ini", the minidump id (a name of
// the dump folder) and the minidump, NUL-separated, with the rest as "gameclient.log"; the dump
// is packed with the log into its zip as the launcher does, and the zip read back.
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/gameios/ios_launcher.h"
#include "system/filesys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/temp_dir.h"

namespace {

// The next NUL-ended field of the input; the rest when no NUL is left.
std::string Field(const std::string& in, size_t& at)
{
    const size_t end = in.find('\0', at);
    const std::string out = in.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? in.size() : end + 1;
    return out;
}

// Reads every entry of the archive to its end.
void ReadZip(const std::string& path)
{
    unzFile zip = unzOpen(path.c_str());
    if (zip == nullptr)
        abort();
    char buffer[4096];
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            abort();
        int n;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        }
        if (n < 0)
            abort();
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string nul(1, '\0');
    znvfuzz::WriteSeeds({
        "[Version]\r\nMajorVersion=1\r\nMinorVersion=2\r\nRevisionVersion=3\r\nBuildVersion=4\r\n" + nul +
            "0f1e2d3c-aaaa" + nul + std::string("MDMP\x93\xa7\0\0", 8) + std::string(300, 'd') + nul +
            "old log line\n",
        "[Version]\r\nMajorVersion=-2147483648\r\nBuildVersion=99999999999\r\n" + nul + std::string(600, 'i') + nul +
            nul,
        nul + "x" + nul + "y",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    const std::string version = Field(in, at);
    const std::string id = Field(in, at);
    const std::string dump = Field(in, at);
    const std::string log = in.substr(at);
    // A name of the dump folder: one path segment, nothing the folder listing could not give.
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos || id.size() > 200)
        return 0;
    const std::string root = znvfuzz::ScratchDir() + "/data";
    const std::string dumps = root + "/dmp";
    znvtest::WriteFile(root + "/version.ini", version);
    znvtest::WriteFile(root + "/gameclient.log", log);
    znvtest::WriteFile(dumps + "/" + id + ".dmp", dump);
    SHandleMinidumpCallback(dumps.c_str(), id.c_str(), nullptr, true);
    const std::string zip = dumps + "/" + SMakeDumpName(root.c_str(), "", id.c_str()) + ".zip";
    struct stat st;
    if (stat(zip.c_str(), &st) == 0)
        ReadZip(zip);
    SDeletePath(root.c_str());
    return 0;
}
