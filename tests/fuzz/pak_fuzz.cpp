// Pak archives: the central directory index, then every entry opened, read, sought and read again.
#include <cstdint>
#include <string>

#include "file/zip_pak.h"
#include "tests/file/zip_writer.h"
#include "tests/fuzz/fuzz_support.h"

// Opens the input as an archive and asks for a fixed set of names, the ones the seeds contain, so
// mutated archives still have entries to find. Each entry is closed before the next is opened, and
// the archive last.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using znvtest::BuildZip;
    // The last seed's names differ only in case, so they collide if lookup folds it.
    znvfuzz::WriteSeeds({
        BuildZip({{"UI\\Layout.XML", "<r/>", 0}, {"data/a.txt", znvtest::TestBytes(700, 1), 8}}, "comment"),
        BuildZip({{"e", "", 0}, {"m", "bz", 12}, {"d", std::string(3000, 'a'), 8}}),
        BuildZip({{"x", "dup1", 0}, {"X", "dup2", 0}}),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = znvfuzz::WriteScratchFile("input.spk", data, size);
    SZipArchive* zip = SZipArchive::Open(path.c_str());
    if (zip == nullptr)
        return 0;
    static const char* const kNames[] = {"ui/layout.xml", "data/a.txt", "e", "m", "d", "x"};
    char buffer[4096];
    for (const char* name : kNames) {
        SZipEntryFile* e = zip->OpenEntry(name);
        if (e == nullptr)
            continue;
        int total = 0;
        // Stops at about 1 MiB, so a small entry that expands enormously cannot stall the run.
        for (int n; total < (1 << 20) && (n = e->Read(buffer, sizeof(buffer))) > 0;)
            total += n;
        e->Seek(total / 2, 0);
        // On an empty entry this asks for a position before the start.
        e->Seek(-1, 2);
        (void)e->Read(buffer, sizeof(buffer));
        e->Seek(0, 0);
        (void)e->Read(buffer, 17);
        SZipEntryFile::Close(e);
    }
    SZipArchive::Close(zip);
    return 0;
}
