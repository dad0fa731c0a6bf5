// SGraphicObject load states, resource folders and paths, the resource file reader and writer,
// references and embedded objects, and the bounded body reads.
#include "engine/core/graphic_object.h"

#include <algorithm>
#include <cstring>

#include "engine/core/graphic_log.h"
#include "engine/core/resource_cache.h"
#include "file/guid.h"
#include "system/thread.h"
#include "system/time.h"

ZNV_IMPLEMENT_ABSTRACT_CLASS(SGraphicObject)

namespace {

IResourceLoader* s_pLoader = nullptr;

// Why the read running on this thread was first marked damaged.
thread_local const char* t_pszFailReason = "";

}  // namespace

IResourceLoader* SGetResourceLoader() { return s_pLoader; }
void SSetResourceLoader(IResourceLoader* loader) { s_pLoader = loader; }

// ---- Load state ----------------------------------------------------------------------------------

void SGraphicObject::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    m_nLoadPending = 0;
    if (result == 0) {
        m_nLoaded = 0;
        m_nLoadFailed = 1;
    } else if (result == 0xFFFFFFFFu) {
        m_nLoaded = 0;
        m_nLoadFailed = 0;
    } else {
        m_nLoaded = 1;
        m_nLoadFailed = 0;
    }
}

int SGraphicObject::RequestAsyncLoad()
{
    if (m_nLoadFailed || m_nLoadPending)
        return 0;
    m_nLoaded = 0;
    m_nLoadFailed = 0;
    char path[256];
    SBuildResourcePath(this, path);
    IResourceLoader* loader = SGetResourceLoader();
    int queued = loader ? loader->Overlapped(this, path) : 0;
    m_nLoadPending = queued != 0 ? 1 : 0;
    return queued;
}

int SGraphicObject::Save()
{
    char path[256];
    SBuildResourcePath(this, path);
    return SaveTo(path);
}

int SGraphicObject::SaveTo(const char* path)
{
    SGFileArchive archive(true, 0);
    if (!archive.Open(path))
        return 0;
    archive << SRESOURCE_MAGIC << SRESOURCE_VERSION << static_cast<const char*>(m_szName);
    Serialize(archive);
    // A full disk shows only here: the file is not in place and the object keeps its edits.
    if (!archive.Commit())
        return 0;
    ClearDirty();
    return 1;
}

int SRequestLoadAhead(SGraphicObject* object)
{
    if (object == nullptr || object->IsLoaded() || object->IsLoadPending() || object->IsLoadFailed())
        return 0;
    return object->RequestAsyncLoad();
}

int SLoadResourceSync(SGraphicObject* object)
{
    if (object == nullptr)
        return 0;
    if (!object->IsLoaded() && !object->IsLoadFailed() && !object->IsLoadPending())
        object->RequestAsyncLoad();
    uint32_t start = SGetMilliSecondes();
    while (object->IsLoadPending()) {
        if (IResourceLoader* loader = SGetResourceLoader())
            loader->ProcessCompleted();
        object->WaitLoadHook();
        if (!object->IsLoadPending())
            break;
        // A request lost in a ring reset never completes: give up rather than hang the engine.
        if (SGetMilliSecondes() - start >= SRESOURCE_SYNC_WAIT_MS) {
            char path[256];
            SBuildResourcePath(object, path);
            SGraphicLogLine() << "Warning LoadResourceSync Time Out: " << path;
            break;
        }
        SSleep();
    }
    return object->IsLoaded() ? 1 : 0;
}

// ---- Folders and names ---------------------------------------------------------------------------

namespace {

const char* FolderOf(const SCRuntime* desc, bool withLightMap)
{
    if (desc == nullptr)
        return nullptr;
    if (SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SStaticMesh)))
        return "Mesh/";
    if (SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SMaterial)))
        return "Texture/";
    if (SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SMap)))
        return "Map/";
    if (withLightMap && SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SLightMapResource)))
        return "Map/";
    if (SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SEffect)))
        return "Effect/";
    if (SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SSkeletalMesh)) ||
        SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SSkelAnimation)) ||
        SCRuntime::IsDerivedFrom(desc, &ZNV_RUNTIME_CLASS(SSkeletalMeshCFG)))
        return "Animation/";
    return nullptr;
}

}  // namespace

const char* SGetClassFolder(const SCRuntime* desc) { return FolderOf(desc, true); }

const char* SGetObjectFolder(const SObject* object)
{
    return object ? FolderOf(object->GetClass(), false) : nullptr;
}

void SBuildResourcePath(const SObject* object, char* buffer)
{
    buffer[0] = '\0';
    if (object == nullptr)
        return;
    // Pieces joined by hand: every load request builds one, and a formatted print costs more than
    // the rest of the request. The same 255 characters at most, as snprintf into 256 bytes gives.
    const char* pieces[] = {SGetObjectFolder(object), object->GetName(), ".", object->GetClass()->m_pszClassName};
    size_t at = 0;
    for (const char* piece : pieces) {
        if (piece == nullptr)
            continue;
        // A piece at a time, not a character at a time: its length, cut to what is left, then one copy.
        const size_t n = strnlen(piece, 255 - at);
        std::memcpy(buffer + at, piece, n);
        at += n;
    }
    buffer[at] = '\0';
}

bool SSplitResourceName(const char* text, std::string* className, std::string* name)
{
    if (text == nullptr || className == nullptr || name == nullptr)
        return false;
    size_t length = strlen(text);
    if (length < 3)
        return false;
    // The dot at the very last position does not count, nor one at the first.
    size_t dot = 0;
    for (size_t i = length - 2; i >= 1; --i) {
        if (text[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot == 0 || dot == length - 2)
        return false;
    name->assign(text, dot);
    className->assign(text + dot + 1);
    return true;
}

namespace {
thread_local bool t_bMakingObjectNamedByFile = false;
}  // namespace

bool SIsMakingObjectNamedByFile() { return t_bMakingObjectNamedByFile; }

void SMakeUniqueName(char* buffer)
{
    SGUID guid;
    guid.Generate();
    guid.ToString(buffer);
}

// ---- Bounded reads -------------------------------------------------------------------------------

uint32_t SArLeft(SArchive& archive)
{
    if (archive.HoldsBytes())
        return archive.HeldLeft();
    if (archive.IsStoring())
        return 0;
    unsigned int size = archive.Size();
    unsigned int pos = archive.Tell();
    return size > pos ? size - pos : 0;
}

void SArFail(const char* reason)
{
    if (!SArchiveState::t_bReadFailed)
        t_pszFailReason = reason ? reason : "";
    SArchiveState::t_bReadFailed = true;
}

void SArClearFailure()
{
    SArchiveState::t_bReadFailed = false;
    t_pszFailReason = "";
}

bool SArReadField(SArchive& archive, void* value, uint32_t size)
{
    if (SArLeft(archive) < size) {
        SArFail("Truncated");
        return false;
    }
    archive.Read(static_cast<char*>(value), size);  // little-endian target
    return true;
}

namespace {

template <class T>
bool ReadArray(SArchive& archive, std::vector<T>& out, uint32_t count)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4, "a value of 2 or 4 bytes");
    if (SArLeft(archive) / sizeof(T) < count) {
        SArFail("Truncated");
        return false;
    }
    // Appended a block at a time: a resize would first clear every element the read then fills.
    out.clear();
    out.reserve(count);
    T block[1024];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(count - done, uint32_t(sizeof(block) / sizeof(T)));
        char* bytes = reinterpret_cast<char*>(block);
        archive.Read(bytes, uint32_t(n * sizeof(T)));
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
        // The file's order is little-endian whatever the host's.
        for (uint32_t i = 0; i < n; ++i)
            std::reverse(bytes + i * sizeof(T), bytes + (i + 1) * sizeof(T));
#endif
        out.insert(out.end(), block, block + n);
        done += n;
    }
    return true;
}

}  // namespace

bool SArReadArray(SArchive& archive, std::vector<int16_t>& out, uint32_t count)
{
    return ReadArray(archive, out, count);
}
bool SArReadArray(SArchive& archive, std::vector<uint32_t>& out, uint32_t count)
{
    return ReadArray(archive, out, count);
}
bool SArReadArray(SArchive& archive, std::vector<float>& out, uint32_t count) { return ReadArray(archive, out, count); }

namespace {

// The length of a text ahead; false, with the read marked, when it is over maxLength or the texts'
// limit, or runs past what is left.
bool ReadTextLength(SArchive& archive, uint32_t maxLength, uint32_t& length)
{
    if (!SArRead(archive, length))
        return false;
    if (length > maxLength || length >= SInput::kMaxText) {
        SArFail("Text Too Long");
        return false;
    }
    if (SArLeft(archive) < length) {
        SArFail("Truncated");
        return false;
    }
    return true;
}

}  // namespace

bool SArReadText(SArchive& archive, std::string& text, uint32_t maxLength)
{
    uint32_t length = 0;
    if (!ReadTextLength(archive, maxLength, length))
        return false;
    // Held bytes go straight into the text, without a read into a copy first.
    if (const char* held = archive.TakeHeld(length)) {
        text.assign(held, length);
        return true;
    }
    char buf[SInput::kMaxText];
    archive.Read(buf, length);
    text.assign(buf, length);
    return true;
}

bool SArReadName64(SArchive& archive, char* name)
{
    std::string text;
    if (!SArReadText(archive, text))
        return false;
    const size_t len = text.size() < kSName64Size - 1 ? text.size() : kSName64Size - 1;
    std::memcpy(name, text.data(), len);
    name[len] = '\0';
    return true;
}

bool SArReadBytes(SArchive& archive, std::vector<uint8_t>& bytes, uint32_t n)
{
    if (SArLeft(archive) < n) {
        SArFail("Truncated");
        return false;
    }
    // Held bytes go in as they are copied (a resize would first clear what the read then fills),
    // taken as the vector's own type so that the copy is one memmove, not a loop over chars.
    if (const uint8_t* held = reinterpret_cast<const uint8_t*>(archive.TakeHeld(n))) {
        bytes.assign(held, held + n);
        return true;
    }
    bytes.resize(n);
    if (n != 0)
        archive.Read(reinterpret_cast<char*>(bytes.data()), n);
    return true;
}

// ---- Resource files ------------------------------------------------------------------------------

bool SReadResource(SGraphicObject* object, const void* data, uint32_t size)
{
    if (object == nullptr || data == nullptr || size == 0)
        return false;
    SGMemArchive archive(static_cast<const char*>(data), size);
    SArClearFailure();
    uint32_t magic = 0;
    uint32_t version = 0;
    SArRead(archive, magic);
    SArRead(archive, version);
    if (SArFailed()) {
        SArClearFailure();
        return false;
    }
    // A foreign file is not ours to complain about.
    if (version >= SRESOURCE_MIN_VERSION && magic != SRESOURCE_MAGIC)
        return false;
    std::string name;
    if (!SArReadText(archive, name, SRESOURCE_NAME_MAX)) {
        char path[256];
        SBuildResourcePath(object, path);
        SGraphicLogLine() << "Warning  " << path << " Load Failed! " << t_pszFailReason;
        SArClearFailure();
        return false;
    }
    object->SetName(name.c_str());
    if (version < SRESOURCE_MIN_VERSION) {
        char path[256];
        SBuildResourcePath(object, path);
        SGraphicLogLine() << "Warning  " << path << " Load Failed! ";
        return false;
    }
    archive.SetVersion(static_cast<int>(version));
    object->Serialize(archive);
    if (SArFailed()) {
        char path[256];
        SBuildResourcePath(object, path);
        SGraphicLogLine() << "Warning  " << path << " Load Failed! " << t_pszFailReason;
        SArClearFailure();
        return false;
    }
    return true;
}

// ---- References and embedded objects ---------------------------------------------------------------

namespace {

// A name read as SArReadText reads it, for a lookup by its text up to the first NUL: a name that
// fits (nearly all) in `small` without a string made for it, a longer one in `large`. Null when
// refused, with the read marked as SArReadText marks it.
class SReadName {
public:
    const char* Read(SArchive& archive, uint32_t maxLength)
    {
        uint32_t length = 0;
        if (!ReadTextLength(archive, maxLength, length))
            return nullptr;
        char* to = m_Small;
        if (length >= sizeof(m_Small)) {
            m_Large.resize(length);
            to = &m_Large[0];
        }
        if (const char* held = archive.TakeHeld(length))
            std::memcpy(to, held, length);
        else if (length != 0)
            archive.Read(to, length);
        to[length] = '\0';
        return to;
    }

private:
    char m_Small[256];
    std::string m_Large;
};

}  // namespace

void SWriteObjectRef(SArchive& archive, const SObject* object)
{
    if (object == nullptr) {
        archive << 0u;
        return;
    }
    archive << 1u << object->GetClass()->m_pszClassName << object->GetName();
}

void SReadObjectRef(SArchive& archive, SGraphicObject** out)
{
    *out = nullptr;
    uint32_t flag = 0;
    if (!SArRead(archive, flag) || flag == 0)
        return;
    SReadName className;
    SReadName name;
    const char* cls = className.Read(archive, SRESOURCE_REF_NAME_MAX);
    const char* named = cls ? name.Read(archive, SRESOURCE_REF_NAME_MAX) : nullptr;
    if (named == nullptr)
        return;
    SResourceCache* cache = SGetResourceCache();
    if (cache == nullptr)
        return;
    *out = cache->GetOrCreate(cls, named, 1);
}

void SWriteEmbeddedObject(SArchive& archive, SGraphicObject* object)
{
    if (object == nullptr) {
        archive << 0u;
        return;
    }
    archive << 1u << object->GetClass()->m_pszClassName << object->GetName();
    object->Serialize(archive);
}

void SReadEmbeddedObject(SArchive& archive, SGraphicObject** out)
{
    *out = nullptr;
    uint32_t flag = 0;
    if (!SArRead(archive, flag) || flag == 0)
        return;
    SReadName className;
    SReadName name;
    const char* cls = className.Read(archive, SInput::kMaxText - 1);
    const char* named = cls ? name.Read(archive, SInput::kMaxText - 1) : nullptr;
    if (named == nullptr)
        return;
    t_bMakingObjectNamedByFile = true;
    SObject* created = SCRuntime::CreateObjectByName(cls);
    t_bMakingObjectNamedByFile = false;
    if (created == nullptr || !created->IsKindOf(&ZNV_RUNTIME_CLASS(SGraphicObject))) {
        if (created)
            created->Release();
        // The body's length is not stored: nothing after it can be found again.
        SArFail("Unknown Embedded Class");
        return;
    }
    SGraphicObject* object = static_cast<SGraphicObject*>(created);
    object->SetName(named);
    object->Serialize(archive);
    *out = object;
}
