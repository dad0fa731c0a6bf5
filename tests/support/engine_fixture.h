// The engine's fixture writer: a data root in a temporary folder and resource files written
// through the engine's own writers (Save and the archives), so that engine tests never read data
// from elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/content/content_files.h"

#include "engine/core/inavigation.h"
#include "engine/core/math.h"

class SGraphicObject;
class STexture;
class SAniTexture;
class SCubeMapTexture;
class SNavigation;

namespace znvtest {

// A temporary data root that is the current folder for the fixture's lifetime (resource paths
// are relative to it).
class EngineDataRoot {
public:
    EngineDataRoot();
    ~EngineDataRoot();
    EngineDataRoot(const EngineDataRoot&) = delete;
    EngineDataRoot& operator=(const EngineDataRoot&) = delete;

    const std::string& path() const { return m_Dir.path(); }
    std::string operator/(const std::string& name) const { return m_Dir / name; }

private:
    TempDir m_Dir;
    std::string m_OldCwd;
};

// Little-endian pieces of hand-made resource images, from the shared writer library.
using znvcontent::Le32;
using znvcontent::LeF32;
// A 32-bit length and the bytes.
std::string Text(const std::string& s);
// Magic, version and name, then the body.
std::string ResourceImage(const std::string& name, const std::string& body, uint32_t version = 333,
                          uint32_t magic = 0x4E564E5Au);

// The body object's Serialize writes, captured in memory.
std::string BodyBytes(SGraphicObject* object);
// Reads bytes as a body of the given archive version into object; true when the read left no
// damage and consumed everything.
bool ReadBodyBytes(SGraphicObject* object, const std::string& bytes, int version);
// The image Save would write for object: header and body.
std::string ResourceBytes(SGraphicObject* object);

// A navigation file as the reader reads it (the engine's own writer leaves the two leading words
// out), from the shared writer library.
using NavFixture = znvcontent::NavFile;
using znvcontent::NavFileBytes;
// A small navigation file: three waypoints and one camera list, "gate".
std::string GateNavBytes(uint32_t version);
// Asks every question a map asks of its navigation once it has read: the damaged-input tests want
// each of them to answer without harm.
void AskEveryNavQuestion(SNavigation* nav);

// Saves object to its resource path below the current folder; false when Save fails.
using znvcontent::SaveResource;
// The bytes of object's resource file below the current folder.
std::string ReadResourceFile(const SGraphicObject* object);

// ---- Textures (each Write... saves below the current folder and reports whether it could) ----

// Texel codes the fixtures use: 1 RGBA bytes, 3 RGB 5-6-5, 13 ETC1 blocks.
enum {
    FIXTURE_RGBA = znvcontent::TEXEL_RGBA,
    FIXTURE_RGB565 = znvcontent::TEXEL_RGB565,
    FIXTURE_ETC1 = znvcontent::TEXEL_ETC1
};
// Bytes of one level of a fixture texture of that code.
inline uint32_t FixtureLevelBytes(uint32_t code, uint32_t width, uint32_t height)
{
    return znvcontent::LevelBytes(code, width, height);
}
// A texture of the code with `levels` mip levels halving from width x height; texel bytes follow
// a pattern that differs per level (byte i of level l is (i * 7 + l * 31) & 0xFF), except the
// RGBA checker below. Not loaded; the caller owns the reference.
using znvcontent::MakeTexture;
// 4x4 RGBA checker of opaque white and opaque black texels (white at 0,0), levels 4x4, 2x2, 1x1.
STexture* MakeCheckerTexture(const char* name);
bool WriteTexture(const char* name, uint32_t code, uint32_t width, uint32_t height, uint32_t levels);
bool WriteCheckerTexture(const char* name);
// An animated texture of `frames` embedded 2x2 RGBA frames (frame i filled with byte i + 1).
SAniTexture* MakeAnimatedTexture(const char* name, uint32_t frames, float rate);
bool WriteAnimatedTexture(const char* name, uint32_t frames, float rate);
// A cube map of six faces, each one 2x2 RGBA level filled with the face index + 1.
SCubeMapTexture* MakeCubeMapTexture(const char* name);
bool WriteCubeMapTexture(const char* name);

}  // namespace znvtest
