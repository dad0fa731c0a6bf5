// 7z extraction: the archive reader and the checks on entry names, below a scratch folder.
#include <cstdint>
#include <string>
#include <vector>

#include "base/sevenzip.h"
#include "system/filesys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/seven_zip.h"

namespace {

// A packed header whose LZMA properties ask for a 600 MB dictionary.
const char kHugeDictionary[] =
    "\x37\x7a\xbc\xaf\x27\x1c\x00\x03\xf4\xee\x7e\x71\x95\x00\x00\x00\x00\x00"
    "\x00\x00\x21\x00\x00\x00\x00\x00\x00\x00\x8e\xb9\x69\x7d\x00\x2d\x95\x0a"
    "\x57\x07\x72\xb9\x08\x28\x35\xea\x2e\x2c\x08\x02\x3f\xeb\xe0\x3a\x1a\xef"
    "\x0e\x37\x4e\x8a\xc3\x23\x03\xec\xdc\x03\xe0\xd3\x8a\x92\x5f\xf8\x43\xff"
    "\xff\xa5\x32\x00\x00\x00\x00\x81\x2d\x07\xae\x0f\xd0\xd3\x6d\x7c\x9f\x3f"
    "\x47\x41\x1a\x04\xdc\x88\x45\xbb\xe5\xbb\xa1\xe6\x6a\xa2\x97\x7a\x52\x33"
    "\x4e\xa9\xb5\xc6\x9f\xff\xe6\x50\xa0\x00\x48\x3b\x07\x8a\x9c\x68\x16\x81"
    "\x6c\x20\x0b\x29\x56\x80\xad\x85\xd8\x1d\xf7\x54\x1d\xa9\xab\x03\xc4\xc5"
    "\xec\xe9\xa0\x29\xdb\x5d\xca\x20\x0a\x07\xa3\x1a\x04\xdc\x88\x45\xbb\xe5"
    "\xbb\xa1\xe6\x6a\xa2\x97\xf2\x52\x33\x4e\xa9\xb5\xc6\x9f\xff\xe6\x50\xa0"
    "\x00\x17\x06\x2d\x01\x09\x68\x00\x07\x0b\x01\x00\x01\x23\x03\x01\x01\x05"
    "\x5d\x00\x00\x80\x25\x0c\x80\x88\x0a\x01\x0b\xb9\xd7\xdf\x00\x00";

}  // namespace

// The seeds are one stored archive and three built here: a single file, a folder with a text and a
// binary file in it, and two list files of which the second is empty.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using E = znvtest::SevenZipEntry;
    znvfuzz::WriteSeeds({
        std::string(kHugeDictionary, sizeof kHugeDictionary - 1),
        znvtest::Make7z({{"serverlist.cfg", "<list><area><s N=\"One\"/></area></list>"}}),
        znvtest::Make7z({{"res", "", E::Dir}, {"res/a.txt", std::string(2000, 'a')}, {"res/b.bin", "\x01\x02\x03"}}),
        znvtest::Make7z({{"outerlist.ini", "[TotalInfo]\r\nOuterPakFileNums=0\r\n"}, {"innerlist.ini", ""}}),
    });
    return 0;
}

// The same archive is extracted twice into one folder, first with the flag 1 and then with 0, so
// the second pass meets whatever the first one wrote. Results are ignored, because a refused
// archive is as good an answer as an extracted one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string archive = znvfuzz::WriteScratchFile("input.7z", data, size);
    const std::string out = znvfuzz::ScratchDir() + "/out/";
    std::vector<std::string> names;
    SExtract7zFiles(archive.c_str(), &names, 1, out.c_str());
    // Emptied so that the second pass starts with no names from the first.
    names.clear();
    SExtract7zFiles(archive.c_str(), &names, 0, out.c_str());
    // Deleted only after both passes, so that one input's files do not meet the next input's.
    SDeletePath(out.c_str());
    return 0;
}
