// Damaged copies of one valid input for the readers' mutation tests: cuts, forged counts and
// lengths (huge, negative), flipped bytes and repeated runs, each named so that a failure says
// which input showed it. The same seed always gives the same table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace znvtest {

struct SMutation {
    std::string name;
    std::string bytes;
};

// About `budget` damaged copies of `whole`, spread over all of it after its first `keep` bytes
// (a record's category and sub-id, a file's magic), which stay as they are.
inline std::vector<SMutation> ByteMutations(const std::string& whole, uint32_t seed, size_t budget = 300,
                                            size_t keep = 0)
{
    std::vector<SMutation> out;
    if (keep > whole.size())
        keep = whole.size();
    const std::string head = whole.substr(0, keep);
    const std::string sample = whole.substr(keep);
    const size_t size = sample.size();
    const size_t share = budget / 5 > 0 ? budget / 5 : 1;
    // Cuts spread from the first byte to the last.
    const size_t cutStep = size / share + 1;
    for (size_t n = 0; n < size; n += cutStep)
        out.push_back({"cut to " + std::to_string(n), sample.substr(0, n)});
    if (size > 0)
        out.push_back({"cut to " + std::to_string(size - 1), sample.substr(0, size - 1)});
    // A 32-bit or 16-bit little-endian value written over the bytes at an offset: counts and
    // lengths that ask for everything, a negative size, one past a small table.
    static const uint32_t kWords[] = {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x00FFFFFFu, 0x10000u, 0xFFFFu};
    const size_t places = share / 6 + 1;
    const size_t wordStep = size / places + 1;
    for (size_t at = 0; at + 2 <= size; at += wordStep) {
        for (uint32_t w : kWords) {
            std::string s = sample;
            const size_t width = w <= 0xFFFFu ? 2 : at + 4 <= size ? 4 : 2;
            for (size_t b = 0; b < width; ++b)
                s[at + b] = static_cast<char>(w >> (8 * b));
            const unsigned shown = width == 4 ? w : w & 0xFFFFu;
            char hex[16];
            snprintf(hex, sizeof(hex), "%0*X", static_cast<int>(2 * width), shown);
            out.push_back({std::string("value ") + hex + " at " + std::to_string(at), s});
        }
    }
    // Seeded flips of one to eight bytes, and runs repeated or taken out. Plain remainders of
    // the engine's numbers, so that every standard library draws the same table.
    std::mt19937 rng(seed);
    for (size_t i = 0; size > 0 && i < 2 * share; ++i) {
        std::string s = sample;
        for (uint32_t n = 1 + rng() % 8; n > 0; --n)
            s[rng() % size] = static_cast<char>(rng() & 0xFF);
        out.push_back({"flips " + std::to_string(seed) + "/" + std::to_string(i), s});
    }
    for (size_t i = 0; size > 0 && i < share; ++i) {
        const size_t at = rng() % size;
        const size_t len = 1 + rng() % 16;
        std::string s = sample;
        if (i % 2 == 0)
            s.insert(at, s.substr(at, len));
        else
            s.erase(at, len);
        out.push_back({(i % 2 == 0 ? "repeat " : "drop ") + std::to_string(len) + " at " + std::to_string(at), s});
    }
    for (SMutation& m : out)
        m.bytes.insert(0, head);
    return out;
}

}  // namespace znvtest
