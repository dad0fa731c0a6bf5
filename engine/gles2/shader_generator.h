// GLSL ES 1.00 text generated from the shader key: the pixel shader of every pixel type and the
// vertex shader of every vertex kind, with the uniforms each registers.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/graphic/pre_shader_config.h"

// One uniform of a shader or program: GL location (-1 until looked up or when absent), name,
// and the last value sent.
struct SUniformLocaltion {
    int32_t nLocation = -1;
    std::string strName;
    float afCache[16] = {};
};

// Uniform id (the state applier's) -> entry; the order of ids is the order of visits.
typedef std::map<int32_t, SUniformLocaltion> SUniformMap;

// The precision header of a precision mode (2 is the adapter's).
std::string SGLES2PrecisionHeader(int32_t precisionMode);

// Vertex kinds: whether a kind is lit, carries a vertex colour, or has a vertex shader at all.
bool SGLES2IsLitKind(int32_t kind);
bool SGLES2HasVertexColor(int32_t kind);
bool SGLES2HasVertexBody(int32_t kind);

// The pixel text of a key (without the precision header) with its uniforms registered in map.
// A type above 14, or a noise type with fewer than three stages, gives an empty text.
std::string SGLES2GeneratePixelShader(const SPreShaderConfig& key, SUniformMap* map);
// The vertex text of a key's vertex part (without the precision header); empty for kinds
// without a vertex shader (0, 9 and above 17).
std::string SGLES2GenerateVertexShader(const SPreShaderConfig& key, SUniformMap* map);

// Attribute names of a vertex kind in binding order (location 0 first); null-terminated list,
// empty for kinds that bind nothing (and kind 16).
const char* const* SGLES2VertexAttributes(int32_t kind);
