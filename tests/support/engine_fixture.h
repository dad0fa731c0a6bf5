// The engine's fixture writer: a data root in a temporary folder and resource files written
// through the engine's own writers (Save and the archives), so that engine tests never read data
// from elsewhere.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

class SGraphicObject;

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

// Little-endian pieces of hand-made resource images.
std::string Le32(uint32_t v);
std::string LeF32(float v);
// A 32-bit length and the bytes.
std::string Text(const std::string& s);
// Magic, version and name, then the body.
std::string ResourceImage(const std::string& name, const std::string& body, uint32_t version = 333,
                          uint32_t magic = 0x4E564E5Au);

// The body object's Serialize writes, captured in memory.
std::string BodyBytes(SGraphicObject* object);
// The image Save would write for object: header and body.
std::string ResourceBytes(SGraphicObject* object);

// Saves object to its resource path below the current folder; false when Save fails.
bool SaveResource(SGraphicObject* object);
// The bytes of object's resource file below the current folder.
std::string ReadResourceFile(const SGraphicObject* object);

}  // namespace znvtest
