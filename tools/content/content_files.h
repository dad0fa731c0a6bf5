// The engine file writer's lowest pieces: little-endian words, textures, navigation files and
// saving resources below the current folder. The engine tests' fixtures use them too, so they
// need only the graphics layer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/inavigation.h"
#include "engine/core/math.h"

class SGraphicObject;
class STexture;

namespace znvcontent {

// ---- Little-endian pieces ----
std::string Le32(uint32_t v);
std::string LeF32(float v);

// ---- Textures (not loaded; the caller owns the reference) ----

// Texel codes: 1 RGBA bytes, 3 RGB 5-6-5, 9 one alpha byte, 13 ETC1 blocks.
enum { TEXEL_RGBA = 1, TEXEL_RGB565 = 3, TEXEL_ALPHA = 9, TEXEL_ETC1 = 13 };
uint32_t LevelBytes(uint32_t code, uint32_t width, uint32_t height);
// `levels` mip levels halving from width x height; byte i of level l is (i * 7 + l * 31) & 0xFF.
STexture* MakeTexture(const char* name, uint32_t code, uint32_t width, uint32_t height, uint32_t levels);
// 4 x 4 RGBA of one colour, one level.
STexture* MakeSolidTexture(const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF);
// size x size RGBA (size a power of two) with every mip level, each texel the colour f(x, y) of
// level 0 averaged down.
STexture* MakePaintedTexture(const char* name, uint32_t size, const std::function<uint32_t(uint32_t, uint32_t)>& rgba);

// ---- Navigation ----

// A navigation file as the reader reads it: the two leading words (the first ignored, the second
// the version), then the body. Camera lists from version 305 on, with point names from 315 on.
struct NavFile {
    SVector3 boxMin = SVector3(-5000, -5000, -5000);
    SVector3 boxMax = SVector3(5000, 5000, 5000);
    uint32_t boundsMode = 1;
    SVector3 floorCentre;
    float floorHalfX = 5000.0f, floorHalfZ = 5000.0f;
    std::vector<SVector3> waypoints;
    std::vector<std::vector<uint32_t>> distances;
    std::vector<std::pair<std::string, std::vector<SLogicCameraPoint>>> lists;
};
std::string NavFileBytes(const NavFile& nav, uint32_t version);

// ---- Files ----

// Saves object to its resource path below the current folder; false when Save fails.
bool SaveResource(SGraphicObject* object);
// Saves and releases; false when Save fails.
bool SaveAndRelease(SGraphicObject* object);
// Writes bytes to a path below the current folder, making its folders.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace znvcontent
