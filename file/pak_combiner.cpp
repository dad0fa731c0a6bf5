// Pak combiner: merges downloaded zip patches into the numbered update packs without recompressing.
#include <zip.h>

#include <string>
#include <vector>

#include "file/pak_manager.h"
#include "system/filesys.h"

namespace {

// A pack grows until adding the next patch would bring it to 128 MiB.
const uint64_t kUpdatePakLimit = 0x8000000ull;

void DiscardAll(std::vector<zip_t*>& archives)
{
    for (zip_t* z : archives)
        zip_discard(z);
    archives.clear();
}

}  // namespace

int SPakListInfo::ChooseUpdatePak(uint64_t size) const
{
    if (!SIsPathExist(UpdatePakName(0).c_str()))
        return 0;
    int n = 0;
    while (SIsPathExist(UpdatePakName(n + 1).c_str()))
        ++n;
    const int64_t z = SGetPathSize(UpdatePakName(n).c_str());
    const uint64_t have = z > 0 ? static_cast<uint64_t>(z) : 0;
    return have + size >= kUpdatePakLimit ? n + 1 : n;
}

bool SPakListInfo::CombineIntoPaks(const std::vector<std::string>& sources, const char* target) const
{
    if (sources.empty())
        return true;
    // The update pack names are built from the list's prefix: it must not lead out of the pak folder.
    if (target == nullptr && !m_UpdatePrefix.empty() && !SIsSafeRelativePath(m_UpdatePrefix, m_PakDir.c_str()))
        return false;

    zip_t* current = nullptr;
    std::string currentPath;
    // Sources stay open until the target that reads from them is written.
    std::vector<zip_t*> opened;
    auto fail = [&]() {
        if (current)
            zip_discard(current);
        DiscardAll(opened);
        return false;
    };
    // Writes the current target, then lets go of the sources it read from; a target that cannot be
    // written is discarded.
    auto closeCurrent = [&]() {
        const bool ok = zip_close(current) == 0;
        if (!ok)
            zip_discard(current);
        current = nullptr;
        if (ok)
            DiscardAll(opened);
        return ok;
    };

    for (const std::string& src : sources) {
        const int64_t size = SGetPathSize(src.c_str());
        if (size <= 0)
            return fail();
        const std::string path = target ? std::string(target) : UpdatePakName(ChooseUpdatePak(static_cast<uint64_t>(size)));
        if (current == nullptr || path != currentPath) {
            if (current && !closeCurrent())
                return fail();
            int err = 0;
            current = zip_open(path.c_str(), ZIP_CREATE, &err);
            if (current == nullptr)
                return fail();
            currentPath = path;
        }
        int err = 0;
        zip_t* in = zip_open(src.c_str(), ZIP_RDONLY, &err);
        if (in == nullptr)
            return fail();
        opened.push_back(in);
        const zip_int64_t count = zip_get_num_entries(in, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(in, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (name == nullptr)
                return fail();
            // Whole entry, copied as it is stored.
            zip_source_t* data = zip_source_zip(current, in, static_cast<zip_uint64_t>(i), 0, 0, 0);
            if (data == nullptr)
                return fail();
            const zip_int64_t existing = zip_name_locate(current, name, ZIP_FL_ENC_RAW);
            bool ok;
            if (existing >= 0)
                ok = zip_file_replace(current, static_cast<zip_uint64_t>(existing), data, 0) == 0;
            else
                ok = zip_file_add(current, name, data, 0) >= 0;
            if (!ok) {
                zip_source_free(data);
                return fail();
            }
        }
    }
    return closeCurrent() || fail();
}
