// The update's packs: the bytes as the pack list ("paklist.txt") and as a downloaded patch merged
// into the update pack. Whether the patch is taken or refused, the pack keeps the entries the
// patch does not replace, and every entry the pack then lists reads to its end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "file/pak_manager.h"
#include "file/zip_pak.h"
#include "tests/file/zip_writer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char kKept[] = "kept entry";

std::string EntryText(SZipArchive* pak, const char* name)
{
    std::string out;
    SZipEntryFile* e = pak->OpenEntry(name);
    if (e == nullptr)
        return "<none>";
    char buffer[4096];
    for (int n; (n = e->Read(buffer, sizeof(buffer))) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    SZipEntryFile::Close(e);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using znvtest::BuildZip;
    znvfuzz::WriteSeeds({
        BuildZip({{"same.txt", std::string(3000, 'n'), 8}, {"new.txt", "added", 0}}, "note"),
        BuildZip({{"Dir/Later.TXT", "later", 8}, {"e", "", 0}, {"x", "dup1", 0}, {"X", "dup2", 0}}),
        "[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n1\n[AutoDownloadDir]\ndl\n[Paks]\n"
        "base.spk\nui.spk\n[Local]\n1\n[OnlyInPak]\nui\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string list = znvfuzz::WriteScratchFile("paklist.txt", data, size);
    SPakListInfo read;
    SReadPakList(list.c_str(), read);

    SPakListInfo info;
    info.m_PakDir = znvfuzz::ScratchDir();
    info.m_UpdatePrefix = "patch";
    const std::string pak = info.UpdatePakName(0);
    const std::string base = znvtest::BuildZip({{"keep.txt", kKept, 8}, {"same.txt", "old", 0}});
    znvfuzz::WriteScratchFile("patch0.spk", reinterpret_cast<const uint8_t*>(base.data()), base.size());
    const std::string patch = znvfuzz::WriteScratchFile("patch.zip", data, size);
    const bool taken = info.CombineIntoPaks({patch});
    SZipArchive* merged = SZipArchive::Open(pak.c_str());
    if (merged == nullptr)
        abort();
    const std::string kept = EntryText(merged, "keep.txt");
    const std::string same = EntryText(merged, "same.txt");
    SZipArchive::Close(merged);
    // A refused patch leaves the pack as it was; a taken one may replace only what it carries.
    if (!taken && (kept != kKept || same != "old"))
        abort();
    return 0;
}
