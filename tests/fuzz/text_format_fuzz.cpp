// Texts from data (string resources, notices) filled with values: the input up to its first NUL
// is a text with printf-style conversions, filled with values the rest of the input picks (numbers
// of every kind, long texts, too few or none).
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "client/core/text_format.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The values a text is filled with, picked by the bytes after the text: a kind byte, then the
// value's own bytes.
std::vector<SFmtArg> Values(const std::string& bytes, std::vector<std::string>& texts)
{
    std::vector<SFmtArg> out;
    texts.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size() && out.size() < 16) {
        const uint8_t kind = static_cast<uint8_t>(bytes[at++]);
        uint64_t v = 0;
        for (size_t k = 0; k < 8 && at < bytes.size(); ++k, ++at)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[at])) << (8 * k);
        switch (kind % 6) {
        case 0: out.emplace_back(static_cast<long long>(v)); break;
        case 1: out.emplace_back(static_cast<unsigned long long>(v)); break;
        case 2: {
            double d;
            std::memcpy(&d, &v, sizeof d);
            out.emplace_back(d);
            break;
        }
        case 3: out.emplace_back(std::numeric_limits<double>::max()); break;
        case 4: out.emplace_back(std::numeric_limits<long long>::min()); break;
        default:
            texts.emplace_back(static_cast<size_t>(v % 2048), static_cast<char>('a' + kind % 26));
            out.emplace_back(texts.back());
            break;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string text = "%d%% of %s, %-5.2f and %08x %c %u %i %o %X %e %G %lld %hs %5s";
    std::string values;
    for (int k = 0; k < 6; ++k)
        values += std::string(1, static_cast<char>(k)) + std::string("\x10\x20\x30\x40\x50\x60\x70\x7f", 8);
    // Floats that no integer holds (no number, infinite) given to integer conversions.
    const std::string wild = std::string("\x02\0\0\0\0\0\0\xf8\x7f", 9) + std::string("\x02\0\0\0\0\0\0\xf0\xff", 9) +
                             std::string("\x02\0\0\0\0\0\0\xf0\x7f", 9);
    znvfuzz::WriteSeeds({text + '\0' + values, std::string("%999.999f%999.999e%-+ #0999d") + '\0' + values,
                         std::string("%s%s%s%s%n%*d%.*s%%%") + '\0', std::string("%d %i %x %c") + '\0' + wild});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string format = input.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    std::vector<std::string> texts;
    const std::vector<SFmtArg> values = Values(rest, texts);
    for (size_t count = 0; count <= values.size(); count += values.size() ? values.size() : 1)
        (void)SFormatTextArgs(format.c_str(), values.data(), static_cast<int>(count));
    (void)SFormatText(format.c_str());
    (void)SFormatText(nullptr, 1, "two");
    return 0;
}
