// CRC-32 throughput against zlib's crc32 on the same buffers, from path-sized keys to bulk data.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "base/crc32.h"

namespace {

// Measures CRC-32 speed on generated buffers, setting SToCrc32 and the SCrc32Init, SCrc32Update,
// SCrc32Final sequence beside zlib's crc32. Each benchmark fills its buffer before the timed loop,
// so only the checksum is timed, and reports bytes processed. The generator starts from a fixed
// value, so equal sizes give equal bytes to all three.
std::vector<unsigned char> Buffer(size_t n)
{
    std::vector<unsigned char> v(n);
    unsigned x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of a generator modulo 2^32 repeat after short
        // periods.
        b = static_cast<unsigned char>(x >> 16);
    }
    return v;
}

void BM_SToCrc32(benchmark::State& state)
{
    const auto data = Buffer(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SToCrc32(data.data(), int(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state)
{
    const auto data = Buffer(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), uInt(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_SCrc32Incremental(benchmark::State& state)
{
    const auto data = Buffer(size_t(state.range(0)));
    for (auto _ : state) {
        unsigned int s, crc;
        SCrc32Init(&s);
        // The last piece may be short: 65536 bytes make 64 pieces of 1023 and one of 64.
        for (size_t pos = 0; pos < data.size(); pos += 1023)
            SCrc32Update(&s, data.data() + pos, unsigned(std::min<size_t>(1023, data.size() - pos)));
        SCrc32Final(&s, &crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

// 29 bytes: a typical normalised pak path; 64 KB and 1 MB: file and update-store contents.
BENCHMARK(BM_SToCrc32)->Arg(29)->Arg(256)->Arg(1023)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(29)->Arg(256)->Arg(1023)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_SCrc32Incremental)->Arg(65536)->Arg(1 << 20);
