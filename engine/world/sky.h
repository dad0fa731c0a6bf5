// SSky: the sky a volume holds: a dome of textured sectors (the sky layer), an optional tilted and
// turning cloud layer, the sun (fed to the scene's corona glow or drawn as the cold corona quad),
// fog at the dome's edge, distant mesh strips, effects placed on the sky and the ambience overlays
// drawn before the sky and after the whole scene. All of it on the engine thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/stream.h"

class IRenderInterface;
class SMaterial;
class SParticleMaterial;
class SSceneNode;
class SViewport;

// The drawing radius of every part of the sky, centred on the camera.
constexpr float SKY_RADIUS = 40000.0f;
// The sun's distance from the camera as a share of the dome's radius.
constexpr float SUN_DISTANCE = 0.9f;

// One dome layer: per sector 9 rings of 5 columns (45 vertices): position, normal, texture.
class SSkySphereVertexStream : public SVertexStream {
public:
    enum { STRIDE = 32, VERTICES_PER_SECTOR = 45 };
    SSkySphereVertexStream() : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return GetCount() * STRIDE; }
    uint32_t GetCount() const override { return VERTICES_PER_SECTOR * m_Sectors; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_Param = 0;
    uint32_t m_Sectors = 0;
    float m_Bands[4] = {0.1f, 0.1f, 0.0f, 0.0f};
    float m_Azimuth = 0.0f;  // degrees
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

// 192 indices a sector: 8 bands of 4 quads.
class SSkySphereIndexStream : public SIndexStream {
public:
    enum { INDICES_PER_SECTOR = 192 };
    SSkySphereIndexStream() : m_CacheID(SNewCacheID(CACHE_KIND_INDEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override { return 2 * m_IndexCount; }
    uint32_t GetCount() const override { return m_IndexCount; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }

    uint32_t m_IndexCount = 0;
    uint32_t m_Sectors = 0;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
    uint32_t m_Offset = 0;
};

// A curved vertical strip: two vertices per segment edge.
class SSkyPlaneVertexStream : public SVertexStream {
public:
    enum { STRIDE = 32 };
    SSkyPlaneVertexStream() : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return GetCount() * STRIDE; }
    uint32_t GetCount() const override { return 2 * m_Segments + 2; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    float m_ArcSpan = 0.0f;  // radians
    uint32_t m_Segments = 0;
    float m_Height = 0.0f;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

class SSkyPlaneIndexStream : public SIndexStream {
public:
    SSkyPlaneIndexStream() : m_CacheID(SNewCacheID(CACHE_KIND_INDEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetDataSize() const override { return 2 * GetCount(); }
    uint32_t GetCount() const override { return 6 * m_Segments; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    void SetOffset(uint32_t offset) override { m_Offset = offset; }
    uint32_t GetOffset() const override { return m_Offset; }

    uint32_t m_Offset = 0;
    uint32_t m_Segments = 0;
    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

// A distant curved strip around the camera (mountains, a cloud band).
class SSkyMeshOBject : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkyMeshOBject)
public:
    // Strips with more segments than 16-bit indices reach are cut to this.
    static constexpr uint32_t MAX_SEGMENTS = 32766;

    SSkyMeshOBject();
    ~SSkyMeshOBject() override;

    void Serialize(SArchive& archive) override;
    // Copies the stored shape into the streams.
    void CopyShape();
    void Breath(float dt);
    void RenderMeshObject(IRenderInterface* ri, SViewport* viewport);

    float m_Tilt = 0.0f;  // degrees
    float m_Yaw = 0.0f;   // degrees
    uint32_t m_Segments = 16;
    float m_Height = 0.5f;
    float m_ArcDegrees = 15.0f;
    float m_HeightOffset = 0.0f;
    SMaterial* m_Material = nullptr;  // counted
    SSkyPlaneIndexStream m_Indices;
    SSkyPlaneVertexStream m_Vertices;
    uint32_t m_FrameFlag = 0;
    uint32_t m_Rotate = 0;
    float m_Angle = 0.0f;  // radians
    float m_RotateSpeed = 0.0f;
    uint32_t m_FogEnable = 0;
    float m_FogValue = 0.0f;
};

// An effect placed on the sky at an elevation and azimuth, at a distance from the camera.
class SSkyEffect : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkyEffect)
public:
    enum { VERSION_SCALE = 324 };

    ~SSkyEffect() override;

    void Serialize(SArchive& archive) override;
    void UpdateSkyEffect(float dt);
    void PlaceSkyEffect();

    std::string m_EffectName;
    SSceneNode* m_EffectNode = nullptr;  // counted
    float m_Distance = 500.0f;
    float m_Elevation = 0.0f;  // degrees
    float m_Azimuth = 0.0f;    // degrees
    float m_Scale = 1.0f;
    float m_ExtraRotation[3] = {0.0f, 0.0f, 0.0f};  // degrees
};

// Four quarters of the screen: vertices (position, texture coordinate), six per quarter.
class SAmbienceVertexStream : public SVertexStream {
public:
    enum { STRIDE = 20, COUNT = 24 };
    SAmbienceVertexStream() : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return COUNT * STRIDE; }
    uint32_t GetCount() const override { return COUNT; }
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
};

// Full-screen overlays in four quarters, drawn before the sky and after the whole scene.
class SAmbience : public SGraphicObject {
    ZNV_DECLARE_CLASS(SAmbience)
public:
    ~SAmbience() override;

    void Serialize(SArchive& archive) override;
    void RenderAmbiencePre(IRenderInterface* ri, SViewport* viewport);
    void RenderAmbiencePost(IRenderInterface* ri, SViewport* viewport);

    SAmbienceVertexStream m_Quads;
    SMaterial* m_PreMaterials[4] = {};   // counted
    float m_PreSize = 1.0f;
    SMaterial* m_PostMaterials[4] = {};  // counted
    float m_PostSize = 1.0f;

private:
    void SetTransforms(IRenderInterface* ri, float size);
};

// The sun as a camera-facing quad of six vertices around the sun node.
class SColdCoronaVertexStream : public SVertexStream {
public:
    enum { STRIDE = 20, COUNT = 6 };
    SColdCoronaVertexStream() : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return STRIDE; }
    uint32_t GetDataSize() const override { return COUNT * STRIDE; }
    uint32_t GetCount() const override { return COUNT; }
    bool IsDynamic() const override { return m_Dynamic != 0; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    SViewport* m_Viewport = nullptr;
    SSceneNode* m_Node = nullptr;
    float m_Size = 100.0f;  // the half size: the sky's sun size
    uint32_t m_Revision = 1;
    uint32_t m_Dynamic = 0;
    uint64_t m_CacheID;
};

class SSky : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSky)
public:
    enum {
        VERSION_AMBIENCE = 325,
        SUN_NAME_MAX = 255,
        VIEW_SKY = 0x1,
        VIEW_FOG = 0x10000,
    };

    SSky();
    ~SSky() override;

    void Serialize(SArchive& archive) override;
    void PostLoad() override;
    // The owning volume's per-frame update: layer turns, strips and effects.
    void UpdateSky(float dt);
    // A layer or strip that turns, or an effect that plays or is still to come: the picture
    // changes without anything else changing.
    bool IsMoving() const;
    void RenderSky(IRenderInterface* ri, SViewport* viewport);
    // The ambience's post pass, after everything else.
    void RenderSkyPost(IRenderInterface* ri, SViewport* viewport);

    // Fog from start 40000 - 1000 f to 40000 + 1000 (1 - f), or start = end for f >= 1; off for 0.
    static void FogRange(float factor, float* start, float* end);

    float m_Radius = SKY_RADIUS;
    std::vector<SSkyMeshOBject*> m_MeshObjects;  // owned
    std::vector<SMaterial*> m_DomeMaterials;     // counted
    uint32_t m_DomeParam = 0;
    float m_SkyReserved0 = 0.0f;
    float m_DomeAzimuth = 0.0f;
    uint32_t m_DomeRotate = 0;
    float m_DomeRotateSpeed = 0.0f;
    float m_DomeAngle = 0.0f;
    SSkySphereVertexStream m_DomeVertices;
    SSkySphereIndexStream m_DomeIndices;
    float m_DomeBands[4] = {0.1f, 0.1f, 0.0f, 0.0f};
    std::vector<SMaterial*> m_CloudMaterials;  // counted
    uint32_t m_CloudEnable = 0;
    float m_SkyReserved1 = 0.0f;
    float m_CloudAzimuth = 0.0f;
    uint32_t m_CloudRotate = 0;
    float m_CloudRotateSpeed = 0.0f;
    float m_CloudAngle = 0.0f;
    float m_CloudTilt = -90.0f;
    SSkySphereVertexStream m_CloudVertices;
    SSkySphereIndexStream m_CloudIndices;
    float m_CloudBands[4] = {0.1f, 0.1f, 0.0f, 0.0f};
    uint32_t m_SunEnable = 0;
    float m_SunCoronaValue = 1.0f;
    float m_SunSize = 100.0f;
    float m_SunYaw = 0.0f, m_SunPitch = 0.0f;
    float m_SkyReserved2 = 0.1f;
    float m_SkyReserved3 = 10.0f;
    float m_FogFactor = 0.0f;
    SParticleMaterial* m_SunMaterial = nullptr;  // owned
    float m_SkyReserved4 = 1.0f;
    uint32_t m_SkyReserved5 = 0;
    uint32_t m_SkyReserved6 = 0x7F7F7F7Fu;
    SSceneNode* m_SunNode = nullptr;  // counted
    uint32_t m_SkyReserved7 = 0;
    uint32_t m_SunColdCorona = 0;
    SSkySphereVertexStream m_SpareVertices;
    std::vector<SSkyEffect*> m_Effects;  // owned
    SAmbience* m_Ambience = nullptr;     // owned
    SColdCoronaVertexStream m_ColdCorona;

private:
    void ClearContents();
    void DrawLayer(IRenderInterface* ri, const std::vector<SMaterial*>& materials, SSkySphereVertexStream& vertices,
                   SSkySphereIndexStream& indices);
    void RenderSun(IRenderInterface* ri, SViewport* viewport, const SVector3& eye);
    bool EnsureSunNode();
};

struct SSkyHooks;
// How the volumes turn and draw their skies (the facade's parts table).
const SSkyHooks* SWorldSkyHooks();
