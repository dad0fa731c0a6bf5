// Light maps and the per-map light-map resource with its path below the owner map's folder.
#include "engine/world/light_map.h"

#include <cstdio>
#include <string>

#include "engine/core/resource_cache.h"
#include "engine/graphic/texture.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"

ZNV_IMPLEMENT_CLASS(SLightMap)
ZNV_IMPLEMENT_CLASS(SLightMapResource)

// ---- SLightMap -----------------------------------------------------------------------------------

SLightMap::~SLightMap()
{
    // The texture's own teardown drops its GPU copy.
    if (m_Texture) m_Texture->Release();
    m_Texture = nullptr;
}

void SLightMap::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        SWriteEmbeddedObject(archive, m_Texture);
        return;
    }
    if (m_Texture) m_Texture->Release();
    m_Texture = nullptr;
    SGraphicObject* object = nullptr;
    SReadEmbeddedObject(archive, &object);
    if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(STexture))) {
        m_Texture = static_cast<STexture*>(object);
        // The atlas has no file of its own to load again: its texels stay once the device has
        // them, so that a quality level with another first mip, which drops the device's
        // textures, can upload it again.
        m_Texture->SetFrame(true);
    } else if (object)
        object->Release();
}

void SLightMap::PostLoad()
{
    if (m_Texture) m_Texture->FileOverlapAsynComplete(nullptr, 1);
}

STexture* SLightMap::GetTexture() const { return m_Texture && m_Texture->IsLoaded() ? m_Texture : nullptr; }

// ---- SLightMapResource ---------------------------------------------------------------------------

SLightMapResource::~SLightMapResource() { ClearLightMaps(); }

void SLightMapResource::ClearLightMaps()
{
    for (SLightMap* m : m_LightMaps)
        if (m) m->Release();
    m_LightMaps.clear();
    m_nLoaded = m_nLoadFailed = m_nLoadPending = 0;
}

void SLightMapResource::Serialize(SArchive& archive)
{
    SGraphicObject::Serialize(archive);
    if (archive.IsStoring()) {
        archive << static_cast<uint32_t>(m_LightMaps.size());
        for (SLightMap* m : m_LightMaps) SWriteEmbeddedObject(archive, m);
        return;
    }
    for (SLightMap* m : m_LightMaps)
        if (m) m->Release();
    m_LightMaps.clear();
    uint32_t count = 0;
    if (!SArRead(archive, count)) return;
    // Every entry takes at least its presence word.
    if (count > SArLeft(archive) / 4) {
        SArFail("Light Map Count");
        return;
    }
    m_LightMaps.assign(count, nullptr);
    for (uint32_t i = 0; i < count && !SArFailed(); ++i) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(archive, &object);
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SLightMap)))
            m_LightMaps[i] = static_cast<SLightMap*>(object);
        else if (object)
            object->Release();
    }
}

void SLightMapResource::PostLoad()
{
    for (SLightMap* m : m_LightMaps)
        if (m) m->PostLoad();
}

void SLightMapResource::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    SGraphicObject::FileOverlapAsynComplete(data, result);
    PostLoad();
}

bool SLightMapResource::BuildPath(char* buffer) const
{
    buffer[0] = '\0';
    if (!m_OwnerMap) return false;
    const std::string path = std::string("Map/") + m_OwnerMap->GetName() + "/" + GetName() + "." +
                             GetClass()->m_pszClassName;
    // Cut to fit, as every resource path.
    snprintf(buffer, 256, "%s", path.c_str());
    return true;
}

int SLightMapResource::Save()
{
    char path[256];
    if (!BuildPath(path)) return 0;
    return SaveTo(path);
}

int SLightMapResource::RequestAsyncLoad()
{
    char path[256];
    if (m_nLoadFailed || m_nLoadPending || !BuildPath(path)) return 0;
    m_nLoaded = 0;
    IResourceLoader* loader = SGetResourceLoader();
    const int queued = loader ? loader->Overlapped(this, path) : 0;
    m_nLoadPending = queued != 0 ? 1 : 0;
    return queued;
}

SLightMap* SLightMapResource::GetLightMap(uint32_t index) const
{
    if (!SGetEngineCapabilityTable().Current().m_LightMapEnable || index >= m_LightMaps.size()) return nullptr;
    return m_LightMaps[index];
}
