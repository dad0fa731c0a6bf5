// SGraphicObject: an engine object stored as one resource file, with its load state; the resource
// file format, references and embedded objects, and the synchronous load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "file/archive.h"

class SGraphicObject;

// Version written into every resource file; older bodies are read by testing the archive version.
constexpr uint32_t SRESOURCE_VERSION = 333;
// Files below this version are refused.
constexpr uint32_t SRESOURCE_MIN_VERSION = 300;
// "ZNVN" as a little-endian word.
constexpr uint32_t SRESOURCE_MAGIC = 0x4E564E5Au;
// Longest name accepted in a reference or embedded object.
constexpr uint32_t SRESOURCE_REF_NAME_MAX = 255;
// Longest object name accepted in a file header.
constexpr uint32_t SRESOURCE_NAME_MAX = SObject::NAME_SIZE - 1;
// SLoadResourceSync gives up after this many milliseconds without a completion.
constexpr uint32_t SRESOURCE_SYNC_WAIT_MS = 10000;

// The loader as the resource code uses it; the facade installs its loader thread here. Engine
// thread only.
class IResourceLoader {
public:
    // Queues the file load of object from path; non-zero when queued (or parked).
    virtual int Overlapped(SGraphicObject* object, const char* path) = 0;
    // Runs finished loads on the calling (engine) thread.
    virtual void ProcessCompleted() = 0;

protected:
    ~IResourceLoader() = default;
};
IResourceLoader* SGetResourceLoader();
void SSetResourceLoader(IResourceLoader* loader);

class SGraphicObject : public SObject {
    ZNV_DECLARE_CLASS(SGraphicObject)
public:
    SGraphicObject() = default;

    // The body; SGraphicObject's own is empty. Every class body starts with its base's.
    void Serialize(SArchive& archive) override {}

    virtual void PostLoad() {}
    virtual int Clone(SGraphicObject* source) { return 0; }
    // A class that loads itself from a path on the loader thread.
    virtual int FileOverlapped(const char* path, void* buffer, uint32_t size, int32_t reserved1, void* reserved2)
    {
        return 1;
    }
    // End of an asynchronous load: result 0 failed, all ones no load, anything else loaded.
    virtual void FileOverlapAsynComplete(const void* data, uint32_t result);
    // Writes the object to its resource file below the current folder.
    [[nodiscard]] virtual int Save();
    // Queues a load; 0 when failed, already pending, or not queued.
    virtual int RequestAsyncLoad();
    // Polled while a synchronous load waits.
    virtual void WaitLoadHook() {}
    virtual uint32_t GetMemBytes() { return 0; }

    bool IsLoadPending() const { return m_nLoadPending != 0; }
    bool IsLoaded() const { return m_nLoaded != 0; }
    bool IsLoadFailed() const { return m_nLoadFailed != 0; }
    // For objects made at run time and never loaded from a file.
    void SetLoaded(bool loaded) { m_nLoaded = loaded ? 1 : 0; }
    // The resource cache's key, kept by the cache as it makes the object: a load request finds the
    // object again by it without hashing its class and name once more. False for an object the
    // cache did not make.
    bool GetCacheKey(uint32_t* key) const
    {
        if (!m_bCacheKeyKept) return false;
        *key = m_nCacheKey;
        return true;
    }
    void KeepCacheKey(uint32_t key)
    {
        m_nCacheKey = key;
        m_bCacheKeyKept = 1;
    }

protected:
    // Save's body for a path of the class's choosing: the resource header and the body, the dirty
    // flag cleared only once the whole file is in place; 0, still dirty, when it is not.
    [[nodiscard]] int SaveTo(const char* path);

    int32_t m_nLoadPending = 0;
    int32_t m_nLoaded = 0;
    int32_t m_nLoadFailed = 0;

private:
    uint32_t m_nCacheKey = 0;
    int32_t m_bCacheKeyKept = 0;
};

// Resource folders by class: "Mesh/", "Texture/", "Map/", "Effect/", "Animation/" or null.
// The class folder includes SLightMapResource ("Map/"); the object folder does not.
const char* SGetClassFolder(const SCRuntime* desc);
const char* SGetObjectFolder(const SObject* object);
// "<folder><name>.<class>" or "<name>.<class>" into a 256-byte buffer (cut to fit).
void SBuildResourcePath(const SObject* object, char* buffer);
// Splits "name.Class" at its last dot; false for texts that are not of that form.
bool SSplitResourceName(const char* text, std::string* className, std::string* name);
// 32 hex digits of a new GUID into a 256-byte buffer.
void SMakeUniqueName(char* buffer);
// True on the calling thread while SReadEmbeddedObject makes the object its file names: a
// constructor that names a new object by a fresh GUID leaves the name to the file, which would
// overwrite it unseen (a GUID costs the system calls of the time-based generator).
bool SIsMakingObjectNamedByFile();

// Reads a resource image held in memory into object; false when refused or damaged.
bool SReadResource(SGraphicObject* object, const void* data, uint32_t size);
// Engine thread: requests the load when needed and waits (bounded) for its completion.
int SLoadResourceSync(SGraphicObject* object);
// Engine thread: asks for the load of an object not loaded, not on its way and not failed, as soon
// as what names it is read, so that its file is read beside the others of that load and not a
// frame or more later, when the first user looks at it. 1 when a request went out.
int SRequestLoadAhead(SGraphicObject* object);

// Reference form: flag, class name, object name; resolved through the resource cache.
void SWriteObjectRef(SArchive& archive, const SObject* object);
// out gets a reference of the caller's own, or null.
void SReadObjectRef(SArchive& archive, SGraphicObject** out);
// The same for a reference that must be of class T: anything else is released and read as null.
template <class T>
T* SReadObjectRefOf(SArchive& archive)
{
    SGraphicObject* object = nullptr;
    SReadObjectRef(archive, &object);
    if (object && !object->IsKindOf(T::StaticClass())) {
        object->Release();
        object = nullptr;
    }
    return static_cast<T*>(object);
}
// Embedded form: flag, class name, object name, then the body.
void SWriteEmbeddedObject(SArchive& archive, SGraphicObject* object);
// out gets the only reference, or null.
void SReadEmbeddedObject(SArchive& archive, SGraphicObject** out);

// Bounded reads for resource bodies. Every read checks what is left in the archive first; a read
// that does not fit marks the current resource read as damaged (see SReadResource) and leaves the
// target unchanged. The mark belongs to the calling thread.
// A field from an archive over bytes in memory is copied inline; the rest (other archives, a
// field that does not fit) goes through SArReadField.
bool SArReadField(SArchive& archive, void* value, uint32_t size);
inline bool SArRead(SArchive& archive, uint16_t& value)
{
    return archive.ReadHeld(&value, 2) || SArReadField(archive, &value, 2);
}
inline bool SArRead(SArchive& archive, uint32_t& value)
{
    return archive.ReadHeld(&value, 4) || SArReadField(archive, &value, 4);
}
inline bool SArRead(SArchive& archive, int32_t& value)
{
    return archive.ReadHeld(&value, 4) || SArReadField(archive, &value, 4);
}
inline bool SArRead(SArchive& archive, float& value)
{
    return archive.ReadHeld(&value, 4) || SArReadField(archive, &value, 4);
}
// Fields of 4 bytes (words, floats, arrays of them) in the order given, each as SArRead reads
// it. Held bytes that hold the whole run are taken at once; otherwise field by field, so a body
// cut inside the run keeps what came before the cut. False when a field did not fit.
inline bool SArReadField4(SArchive& archive, uint32_t& v) { return SArRead(archive, v); }
inline bool SArReadField4(SArchive& archive, int32_t& v) { return SArRead(archive, v); }
inline bool SArReadField4(SArchive& archive, float& v) { return SArRead(archive, v); }
template <class T, size_t N>
bool SArReadField4(SArchive& archive, T (&v)[N])
{
    bool ok = true;
    for (T& e : v)
        ok = SArReadField4(archive, e) && ok;
    return ok;
}
template <class... T>
bool SArReadFields(SArchive& archive, T&... v)
{
    static_assert(((sizeof(T) % 4 == 0) && ...), "fields of 4-byte values");
    if (const char* at = archive.TakeHeld((0u + ... + static_cast<unsigned>(sizeof(T))))) {
        ((std::memcpy(&v, at, sizeof(T)), at += sizeof(T)), ...);  // little-endian target
        return true;
    }
    bool ok = true;
    ((ok = SArReadField4(archive, v) && ok), ...);
    return ok;
}
// count little-endian values into out, resized to count; refused, leaving out unchanged, when
// they do not fit in what is left. One copy on a little-endian host.
bool SArReadArray(SArchive& archive, std::vector<int16_t>& out, uint32_t count);
bool SArReadArray(SArchive& archive, std::vector<uint32_t>& out, uint32_t count);
bool SArReadArray(SArchive& archive, std::vector<float>& out, uint32_t count);
// A 32-bit length and the bytes; refused when the length is above maxLength or 8191.
bool SArReadText(SArchive& archive, std::string& text, uint32_t maxLength = 8191);
// One field stored or read back, whichever way the archive runs.
template <class T>
void SArReadOrWrite(SArchive& archive, T& v)
{
    if (archive.IsStoring())
        archive << v;
    else
        SArRead(archive, v);
}
// A 64-byte name field (file/archive.h): a text of at most 8191 bytes, cut to 63 in name.
bool SArReadName64(SArchive& archive, char* name);
// n raw bytes.
bool SArReadBytes(SArchive& archive, std::vector<uint8_t>& bytes, uint32_t n);
// Bytes left to read (0 for a storing archive).
uint32_t SArLeft(SArchive& archive);
// Marks the current read damaged; reason goes to the engine log with the first mark.
void SArFail(const char* reason);
namespace SArchiveState {
// Damage mark of the resource read running on this thread; set by SArFail, cleared by
// SArClearFailure.
inline thread_local bool t_bReadFailed = false;
}  // namespace SArchiveState
// Inline: every field a body reads asks it.
inline bool SArFailed() { return SArchiveState::t_bReadFailed; }
void SArClearFailure();
