// Reading a 1 MB pak entry through SFile, stored and deflated, against pread and in-memory inflate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "file/pak_manager.h"
#include "file/sfile.h"
#include "tests/file/zip_writer.h"

namespace {

const size_t kSize = 1 << 20;

// A pak with "stored.bin" and "deflated.bin", both the same 1 MB, in a temporary data root
// that is the working folder for the whole run.
struct Fixture {
    std::string data, packed, root;
    long long storedOffset = 0;
    SPakfileMgr mgr;

    Fixture()
    {
        data.resize(kSize);
        uint32_t x = 1;
        for (size_t i = 0; i < kSize; ++i) {
            x = x * 1103515245u + 12345u;
            data[i] = static_cast<char>((x >> 16) % 50 + ' ');
        }
        packed = znvtest::RawDeflate(data);
        char tmpl[] = "/tmp/znv_sfile_bench_XXXXXX";
        root = mkdtemp(tmpl);
        if (chdir(root.c_str()) != 0)
            abort();
        mkdir("paks", 0700);
        const std::string zip = znvtest::BuildZip({{"stored.bin", data, 0}, {"deflated.bin", data, 8}});
        // The stored entry comes first: its bytes follow the 30-byte local header and the name.
        storedOffset = 30 + static_cast<long long>(strlen("stored.bin"));
        FILE* f = fopen("paks/bench.spk", "wb");
        fwrite(zip.data(), 1, zip.size(), f);
        fclose(f);
        f = fopen("paklist.txt", "wb");
        fputs("[PakDir]\npaks\n[PakUpdateNamePerfix]\npatch\n[AutoDownload]\n\n[AutoDownloadDir]\n\n[Paks]\nbench.spk\n\n[Local]\n0\n", f);
        fclose(f);
        if (!mgr.Init("paklist.txt"))
            abort();
        SSetPakfileMgr(&mgr);
    }
    ~Fixture()
    {
        SSetPakfileMgr(nullptr);
        mgr.Uninit();
        std::string cmd = "rm -rf '" + root + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

void ReadThroughSFile(benchmark::State& state, const char* path)
{
    Data();
    std::vector<char> buf(65536);
    for (auto _ : state) {
        SFile f;
        if (!f.Open(path))
            state.SkipWithError("open failed");
        size_t total = 0;
        uint32_t n = 0;
        while (f.Read(buf.data(), static_cast<uint32_t>(buf.size()), &n))
            total += n;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_SFileStored(benchmark::State& state) { ReadThroughSFile(state, "stored.bin"); }
void BM_SFileDeflated(benchmark::State& state) { ReadThroughSFile(state, "deflated.bin"); }

// Lower bound of the stored read: pread of the same bytes from the pak.
void BM_PreadStored(benchmark::State& state)
{
    Fixture& fx = Data();
    std::vector<char> buf(65536);
    for (auto _ : state) {
        const int fd = open("paks/bench.spk", O_RDONLY);
        size_t total = 0;
        while (total < kSize) {
            const ssize_t n = pread(fd, buf.data(), std::min(buf.size(), kSize - total), fx.storedOffset + static_cast<off_t>(total));
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// Lower bound of the deflated read: raw inflate from memory into memory.
void BM_InflateInMemory(benchmark::State& state)
{
    Fixture& fx = Data();
    std::vector<char> out(kSize);
    for (auto _ : state) {
        z_stream zs{};
        inflateInit2(&zs, -MAX_WBITS);
        zs.next_in = reinterpret_cast<Bytef*>(&fx.packed[0]);
        zs.avail_in = static_cast<uInt>(fx.packed.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        inflate(&zs, Z_FINISH);
        inflateEnd(&zs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

BENCHMARK(BM_SFileStored);
BENCHMARK(BM_PreadStored);
BENCHMARK(BM_SFileDeflated);
BENCHMARK(BM_InflateInMemory);

}  // namespace
