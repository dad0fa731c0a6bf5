// The engine's fixture writer.
#include "tests/support/engine_fixture.h"

#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "engine/core/graphic_object.h"

namespace znvtest {

EngineDataRoot::EngineDataRoot()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        throw std::runtime_error("getcwd failed");
    m_OldCwd = cwd;
    if (chdir(m_Dir.path().c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

EngineDataRoot::~EngineDataRoot()
{
    if (chdir(m_OldCwd.c_str()) != 0) {
        // Nothing to do: the next fixture sets its own folder.
    }
}

std::string Le32(uint32_t v)
{
    char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    return std::string(b, 4);
}

std::string LeF32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return Le32(u);
}

std::string Text(const std::string& s) { return Le32(static_cast<uint32_t>(s.size())) + s; }

std::string ResourceImage(const std::string& name, const std::string& body, uint32_t version, uint32_t magic)
{
    return Le32(magic) + Le32(version) + Text(name) + body;
}

namespace {

// A storing archive into a string.
class SStringArchive : public SArchive {
public:
    std::string bytes;
    unsigned int ToDevice(const char* d, unsigned int n) override
    {
        bytes.append(d, n);
        return n;
    }
    unsigned int FromDevice(char*, unsigned int) override { return 0; }
    bool IsStoring() override { return true; }
    unsigned int Size() override { return static_cast<unsigned>(bytes.size()); }
    unsigned int Tell() override { return static_cast<unsigned>(bytes.size()); }
    bool Skip(unsigned int) override { return false; }
    bool Seek(unsigned int) override { return false; }
    bool Eof() override { return true; }
    void Close() override {}
    unsigned int Read(char*, unsigned int) override { return 0; }
    unsigned int Write(const char* d, unsigned int n) override { return ToDevice(d, n); }
    int Version() override { return 0; }
};

}  // namespace

std::string BodyBytes(SGraphicObject* object)
{
    SStringArchive archive;
    object->Serialize(archive);
    return archive.bytes;
}

std::string ResourceBytes(SGraphicObject* object) { return ResourceImage(object->GetName(), BodyBytes(object)); }

bool SaveResource(SGraphicObject* object) { return object != nullptr && object->Save() != 0; }

std::string ReadResourceFile(const SGraphicObject* object)
{
    char path[256];
    SBuildResourcePath(object, path);
    return ReadFile(path);
}

}  // namespace znvtest
