// The engine's fixture writer.
#include "tests/support/engine_fixture.h"

#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "engine/core/graphic_object.h"
#include "engine/core/navigation.h"
#include "engine/graphic/texture.h"

namespace znvtest {

// Moves the process into a temporary folder and builds the resource bytes and textures that engine
// tests read there. Objects are serialized into a string by a storing archive, and ResourceImage
// puts the header in front; the way back runs through a memory archive whose failure flag is
// shared state. The Make functions return new textures, and the Write functions hand those
// straight to SaveAndRelease. Resource paths are relative, so a data root has to be alive before
// anything is written or read by path.
EngineDataRoot::EngineDataRoot()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        throw std::runtime_error("getcwd failed");
    // Kept before the chdir, so the destructor knows where to return. If the chdir throws, the
    // destructor does not run, but the folder has not changed either.
    m_OldCwd = cwd;
    if (chdir(m_Dir.path().c_str()) != 0)
        throw std::runtime_error("chdir failed");
}

// The body runs before the members are destroyed, so the process has left the folder by the time
// m_Dir goes. Nested roots must end in reverse order, since each returns to the folder it found.
EngineDataRoot::~EngineDataRoot()
{
    if (chdir(m_OldCwd.c_str()) != 0) {
        // Nothing to do: the next fixture sets its own folder.
    }
}

// "gate" becomes 04 00 00 00 and its four characters, with no terminator; an empty string is four
// zero bytes.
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
    // Writing only appends, so the position is the end of the string. Seek and Skip refuse, so a
    // body cannot go back and patch earlier bytes.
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

bool ReadBodyBytes(SGraphicObject* object, const std::string& bytes, int version)
{
    // The flag outlives a single read: cleared here so an old failure does not count against this
    // body, and cleared again below so a damaged body does not fail the next one.
    SArClearFailure();
    SGMemArchive archive(bytes.data(), static_cast<unsigned>(bytes.size()), version);
    object->Serialize(archive);
    // Leftover bytes count as failure too: a 20-byte body of which 18 are read gives false. The
    // object then keeps whatever was read into it.
    const bool ok = !SArFailed() && archive.Tell() == archive.Size();
    SArClearFailure();
    return ok;
}

std::string ResourceBytes(SGraphicObject* object) { return ResourceImage(object->GetName(), BodyBytes(object)); }

std::string ReadResourceFile(const SGraphicObject* object)
{
    char path[256];
    SBuildResourcePath(object, path);
    return ReadFile(path);
}

// ---- Textures ----

STexture* MakeCheckerTexture(const char* name)
{
    STexture* texture = MakeTexture(name, FIXTURE_RGBA, 4, 4, 3);
    for (STextureData& level : texture->m_Mips) {
        for (uint32_t y = 0; y < level.height; ++y)
            for (uint32_t x = 0; x < level.width; ++x) {
                // Each level gets its own checker instead of an average of the one above, so the
                // 1x1 level is a single white texel.
                uint8_t v = ((x + y) % 2 == 0) ? 0xFF : 0x00;
                // Rows follow each other without padding, four bytes a texel: on the 4-wide level,
                // x 1, y 2 starts at byte (2 * 4 + 1) * 4 = 36.
                uint8_t* t = &level.bytes[(y * level.width + x) * 4];
                t[0] = v;
                t[1] = v;
                t[2] = v;
                t[3] = 0xFF;
            }
    }
    return texture;
}

using znvcontent::SaveAndRelease;

bool WriteTexture(const char* name, uint32_t code, uint32_t width, uint32_t height, uint32_t levels)
{
    return SaveAndRelease(MakeTexture(name, code, width, height, levels));
}

bool WriteCheckerTexture(const char* name) { return SaveAndRelease(MakeCheckerTexture(name)); }

SAniTexture* MakeAnimatedTexture(const char* name, uint32_t frames, float rate)
{
    SAniTexture* texture = new SAniTexture;
    texture->SetName(name);
    texture->m_fFrameRate = rate;
    for (uint32_t i = 0; i < frames; ++i) {
        STexture* frame = MakeTexture(("frame" + std::to_string(i)).c_str(), FIXTURE_RGBA, 2, 2, 1);
        // Starting at 1 keeps the first frame distinct from zeroed memory. The cast wraps, so
        // frame 255 would be filled with 0.
        for (uint8_t& b : frame->m_Mips[0].bytes)
            b = static_cast<uint8_t>(i + 1);
        texture->AddFrame(frame);
    }
    return texture;
}

bool WriteAnimatedTexture(const char* name, uint32_t frames, float rate)
{
    return SaveAndRelease(MakeAnimatedTexture(name, frames, rate));
}

SCubeMapTexture* MakeCubeMapTexture(const char* name)
{
    SCubeMapTexture* texture = new SCubeMapTexture;
    texture->SetName(name);
    texture->m_nPixelFormat = FIXTURE_RGBA;
    texture->m_nWidth = 2;
    texture->m_nHeight = 2;
    texture->m_nMipCount = 1;
    texture->m_Faces.resize(6);
    for (uint32_t f = 0; f < 6; ++f) {
        STextureData level;
        level.width = 2;
        level.height = 2;
        // 2 x 2 texels of four bytes are 16 bytes; the faces hold 1 to 6, so swapped faces show.
        level.bytes.assign(16, static_cast<uint8_t>(f + 1));
        texture->m_Faces[f].push_back(level);
    }
    return texture;
}

bool WriteCubeMapTexture(const char* name) { return SaveAndRelease(MakeCubeMapTexture(name)); }

std::string GateNavBytes(uint32_t version)
{
    NavFixture f;
    f.waypoints = {{1, 2, 3}, {400, 5, 600}, {-900, 0, 20}};
    // One row and column per waypoint, symmetric with a zero diagonal. The direct 9 from first to
    // third beats the 7 + 3 = 10 through the second.
    f.distances = {{0, 7, 9}, {7, 0, 3}, {9, 3, 0}};
    f.lists.push_back({"gate", {{1, 2, 3, 11}, {4, 5, 6, 12}, {7, 8, 9, 13}}});
    return NavFileBytes(f, version);
}

void AskEveryNavQuestion(SNavigation* nav)
{
    nav->SetReady(true);
    nav->EnsureCollisionTable();
    SLogicCameraPoint points[8];
    int32_t n = 0;
    (void)nav->GetCameraPoints("gate", points, &n, 8, nullptr, nullptr);
    SLogicVectorBase path[64];
    // FindPath reads n as the room in path, so it is set again after the camera query has used it
    // for its own count.
    n = 64;
    (void)nav->FindPath(SLogicVectorBase{0, 0, 0}, SLogicVectorBase{500, 500, 0}, path, &n);
    SLogicVectorBase hit{};
    (void)nav->LineCheck(SLogicVectorBase{-100, -100, 0}, SLogicVectorBase{100, 100, 0}, &hit);
    SNavResult result{};
    int32_t height = 0;
    (void)nav->GetGroundHeight(10, 10, 100, &result, &height);
    (void)nav->TryMove(SLogicVectorBase{0, 0, 0}, 300, 300, 500.0f, &result);
    SLogicVectorBase size{};
    (void)nav->GetMapSize(&size);
}

}  // namespace znvtest
