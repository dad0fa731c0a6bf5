// Seed files and the scratch folder of the fuzz targets.
#include "tests/fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "system/filesys.h"

namespace znvfuzz {

namespace {

// Succeeds only if all the bytes were taken and the close, which flushes what is still buffered,
// worked too. Size 0 leaves an empty file and counts as success.
bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    // fclose stands first, so the file is closed even after a short write.
    return fclose(f) == 0 && ok;
}

void RemoveScratch() { SDeletePath(ScratchDir().c_str()); }

}  // namespace

void WriteSeeds(const std::vector<std::string>& seeds)
{
    const char* dir = getenv("ZNV_FUZZ_SEED_DIR");
    if (dir == nullptr || *dir == 0)
        return;
    mkdir(dir, 0755);
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(dir) + "/seed-" + std::to_string(i);
        if (!WriteBytes(path, seeds[i].data(), seeds[i].size()))
            fprintf(stderr, "cannot write the seed %s\n", path.c_str());
    }
}

const std::string& ScratchDir()
{
    static const std::string dir = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/znv-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (mkdtemp(&pattern[0]) == nullptr)
            abort();
        return pattern;
    }();
    // Registered after dir is built: exit handlers run in reverse order, so RemoveScratch still
    // finds the string alive.
    static const bool cleanup = atexit(RemoveScratch) == 0;
    (void)cleanup;
    return dir;
}

std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size)
{
    // The same name overwrites the previous file, so a long run does not pile files up.
    const std::string path = ScratchDir() + "/" + name;
    if (!WriteBytes(path, data, size))
        abort();
    return path;
}

}  // namespace znvfuzz
