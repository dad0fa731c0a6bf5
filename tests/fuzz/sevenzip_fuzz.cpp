// 7z extraction: the archive reader and the checks on entry names, below a scratch folder.
#include <cstdint>
#include <string>
#include <vector>

#include "base/sevenzip.h"
#include "system/filesys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/seven_zip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using E = znvtest::SevenZipEntry;
    znvfuzz::WriteSeeds({
        znvtest::Make7z({{"serverlist.cfg", "<list><area><s N=\"One\"/></area></list>"}}),
        znvtest::Make7z({{"res", "", E::Dir}, {"res/a.txt", std::string(2000, 'a')}, {"res/b.bin", "\x01\x02\x03"}}),
        znvtest::Make7z({{"outerlist.ini", "[TotalInfo]\r\nOuterPakFileNums=0\r\n"}, {"innerlist.ini", ""}}),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string archive = znvfuzz::WriteScratchFile("input.7z", data, size);
    const std::string out = znvfuzz::ScratchDir() + "/out/";
    std::vector<std::string> names;
    SExtract7zFiles(archive.c_str(), &names, 1, out.c_str());
    names.clear();
    SExtract7zFiles(archive.c_str(), &names, 0, out.c_str());
    SDeletePath(out.c_str());
    return 0;
}
