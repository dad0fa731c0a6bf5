// Light maps: SLightMap wraps one precomputed texture; SLightMapResource holds all light maps of
// one map in a file below the map's own folder.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/graphic_object.h"

class STexture;
class SMap;

class SLightMap : public SGraphicObject {
    ZNV_DECLARE_CLASS(SLightMap)
public:
    SLightMap() = default;
    ~SLightMap() override;

    void Serialize(SArchive& archive) override;
    // Marks the texture as a light map and completes its load.
    void PostLoad() override;
    // The texture once it is loaded, else null.
    STexture* GetTexture() const;

    STexture* m_Texture = nullptr;  // owned
};

class SLightMapResource : public SGraphicObject {
    ZNV_DECLARE_CLASS(SLightMapResource)
public:
    SLightMapResource() = default;
    ~SLightMapResource() override;

    void Serialize(SArchive& archive) override;
    void PostLoad() override;
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    // Both go to "Map/<owner map>/<name>.SLightMapResource"; they fail without an owner map.
    int Save() override;
    int RequestAsyncLoad() override;

    // Null when light maps are off at the active quality level or the index is out of range.
    SLightMap* GetLightMap(uint32_t index) const;
    // Releases every light map and forgets the load state.
    void ClearLightMaps();
    // "Map/<owner map>/<name>.SLightMapResource" into a 256-byte buffer; false without an owner.
    bool BuildPath(char* buffer) const;

    std::vector<SLightMap*> m_LightMaps;  // owned
    SMap* m_OwnerMap = nullptr;           // set by the map that reads the reference
};
