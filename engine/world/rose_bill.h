// Rose bills, the swaying vegetation cards of terrains and static meshes: their sway seeding and
// the vertex records both rose batches hand to the renderer's dynamic vertex batch.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/math.h"
#include "engine/graphic/irender_interface.h"

constexpr float SROSE_PI = 3.14159265358979f;
// Bytes of one vertex: corner, position, sway, colour, uv, pixel size, shader value, bend.
constexpr uint32_t SROSE_VERTEX_BYTES = 76;

// A fresh draw in [0, 1).
inline float SRoseRandom() { return float(std::rand()) * (1.0f / 2147483648.0f); }

// Draws a bill's sway speed, angle (the limits in degrees) and phase, and makes its colour opaque.
inline void SSeedRoseSway(float speedMin, float speedMax, float angleMin, float angleMax, float& speed, float& angle,
                          float& phase, uint32_t& packedColour)
{
    speed = speedMin + SRoseRandom() * (speedMax - speedMin);
    angle = SROSE_PI / 180.0f * (angleMin + SRoseRandom() * (angleMax - angleMin));
    phase = SROSE_PI * (2.0f * SRoseRandom() - 1.0f);
    packedColour |= 0xFF000000u;
}

// A bill's drawn values, the same for each of its vertices.
struct SRoseVertexSource {
    SVector3 position;
    float swaySpeed, swayAngle, swayPhase;
    uint32_t packedColour;  // alpha, red, green, blue from the high byte
    float pixelWidth, pixelHeight, shaderValue;
    SVector3 bendAxis;
    float bendAngle;
};

// Writes the first `vertices` vertices of a bill, three upright quads 60 degrees apart drawn as
// two triangles each (18 vertices in all), and returns the end of what it wrote.
inline uint8_t* SWriteRoseVertices(uint8_t* out, uint32_t vertices, const SRoseVertexSource& s)
{
    // Four corners a quad: top-left, top-right, bottom-left, bottom-right.
    constexpr float S = 0.8660254f;
    static const float CORNERS[12][3] = {
        {-1, 1, 0},    {1, 1, 0},     {-1, 0, 0},    {1, 0, 0},     {-0.5f, 1, S}, {0.5f, 1, -S},
        {-0.5f, 0, S}, {0.5f, 0, -S}, {0.5f, 1, S},  {-0.5f, 1, -S}, {0.5f, 0, S},  {-0.5f, 0, -S},
    };
    // Per quad: (top-left, top-right, bottom-left) and (top-right, bottom-left, bottom-right).
    static const uint32_t QUAD_ORDER[6] = {0, 1, 2, 1, 2, 3};
    static const float QUAD_UV[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}};
    // The colour's bytes in memory as red, green, blue, alpha.
    const uint32_t c = s.packedColour;
    const uint32_t colour = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    for (uint32_t i = 0; i < vertices; ++i) {
        const uint32_t quad = i / 6, k = i % 6;
        const float* corner = CORNERS[quad * 4 + QUAD_ORDER[k]];
        float f[SROSE_VERTEX_BYTES / 4] = {corner[0], corner[1], corner[2],
                                           s.position.x, s.position.y, s.position.z,
                                           s.swaySpeed, s.swayAngle, s.swayPhase, 0,
                                           QUAD_UV[k][0], QUAD_UV[k][1],
                                           s.pixelWidth, s.pixelHeight, s.shaderValue,
                                           s.bendAxis.x, s.bendAxis.y, s.bendAxis.z, s.bendAngle};
        std::memcpy(&f[9], &colour, 4);
        std::memcpy(out, f, SROSE_VERTEX_BYTES);
        out += SROSE_VERTEX_BYTES;
    }
    return out;
}

// Hands a rose batch's current chunk to the renderer's dynamic vertex batch.
inline bool SUploadRoseChunk(IRenderInterface* ri, SVertexStream* stream, int32_t buffer)
{
    ri->SetDynamicVertexMode(1, buffer);
    const bool ok = ri->AddDynamicVertexStream(stream, buffer);
    ri->SetDynamicVertexMode(2, buffer);
    return ok;
}
