// The pre-shader configuration file at every version, legacy blocks included.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphic/pre_shader_config.h"
#include "engine/world/pre_shader_loader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Builds seeds for versions 0 to 5, then loads each input and computes a key for every config in
// the list before freeing it. Le32 writes the low byte first whatever the host's byte order.
std::string Le32(uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<std::string> seeds;
    for (uint32_t version = 0; version <= 5; ++version) {
        std::string file = Le32(version) + "ZNVN" + Le32(2);
        // Record size in 32-bit words: 264 (1056 bytes) up to version 1, 280 (1120 bytes) after.
        // With the 12-byte head, a version 2 seed is 2252 bytes.
        const size_t words = version <= 1 ? 1 + 1052 / 4 : 8 + 16 * 17;
        for (int record = 0; record < 2; ++record)
            for (size_t w = 0; w < words; ++w) file += Le32(static_cast<uint32_t>(w % 7));
        seeds.push_back(file);
    }
    znvfuzz::WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SPreShaderConfigList* list = SLoadPreShaderConfigs(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    uint32_t keys = 0;
    for (uint32_t i = 0; i < list->nCount; ++i) keys ^= SPreShaderConfigKey(list->pConfigs[i]);
    (void)keys;
    SFreePreShaderConfigs(list);
    return 0;
}
