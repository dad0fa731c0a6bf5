// Parsing a 1 MB tab table against a plain memchr split of the same bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "file/tab_file.h"

namespace {

// Tables are made and dropped thousands of times here. glibc would hand their few MB back to the
// kernel after each and fault them in again for the next, and on a virtual machine those page
// faults cost many times the parse itself; the client parses a table once. Freed memory stays in
// the heap, so the parse is what is measured.
const bool kKeepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

// A configuration-like table: a header row, then rows of numbers and short words, ~1 MB.
const std::string& TableText()
{
    static const std::string text = [] {
        std::string s = "Id\tName\tLevel\tHp\tMp\tSkill\tDesc\tFlag\r\n";
        for (int row = 1; s.size() < (1u << 20); ++row) {
            s += std::to_string(row) + "\tmonster_" + std::to_string(row % 97) + "\t" + std::to_string(row % 60) +
                 "\t" + std::to_string(row * 13 % 9000) + "\t" + std::to_string(row * 7 % 500) +
                 "\tfireball\ta plain description text\t" + std::to_string(row & 1) + "\r\n";
        }
        return s;
    }();
    return text;
}

void BM_TabReadParse(benchmark::State& state)
{
    const std::string& text = TableText();
    for (auto _ : state) {
        STabReadCtrl table;
        table.Parse(text.c_str());
        benchmark::DoNotOptimize(table.GetHeight());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TabReadParse);

void BM_TabReadWriteParse(benchmark::State& state)
{
    const std::string& text = TableText();
    for (auto _ : state) {
        STabCtrl table;
        table.Parse(text.c_str());
        benchmark::DoNotOptimize(table.GetHeight());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TabReadWriteParse);

// Lower bound: find every line end and cell separator, touching no memory besides the text.
void BM_MemchrSplit(benchmark::State& state)
{
    const std::string& text = TableText();
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        size_t cells = 0;
        while (p < end) {
            const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
            const char* lineEnd = cr ? cr : end;
            for (const char* c = p;; ++cells) {
                const char* tab = static_cast<const char*>(memchr(c, '\t', static_cast<size_t>(lineEnd - c)));
                if (tab == nullptr)
                    break;
                c = tab + 1;
            }
            ++cells;
            p = cr ? cr + 1 : end;
            if (p < end && *p == '\n')
                ++p;
        }
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MemchrSplit);

}  // namespace
