// SEngineCapability: one render-quality row (24 words); the adapter keeps the current one.
#pragma once

#include <cstdint>
#include <type_traits>

struct SEngineCapability {
    int32_t nWord1 = 0;
    int32_t SpecularEnable = 0;  // word 2: copied into the shader key at every state transfer
    int32_t nWords3To7[5] = {};
    int32_t StartMipIdx = 0;  // word 8: the first source mip uploaded
    int32_t nWords9To18[10] = {};
    int32_t ResetVBO = 0;  // word 19: non-zero: buffers are never mapped
    int32_t nWords20To23[4] = {};
    int32_t DownSampleEnable = 0;  // word 24: render targets at 3/2 of their size
};
static_assert(sizeof(SEngineCapability) == 96, "a quality row is 24 words");
static_assert(std::is_trivially_copyable<SEngineCapability>::value, "rows are copied as they are");
