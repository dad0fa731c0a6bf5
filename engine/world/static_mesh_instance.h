// SStaticMeshInstance: the scene node that places one static mesh in a map; it keeps its bounds in
// step with its mesh and either hands its sections to the map's batches or draws them itself. Rose
// sets (small vegetation) travel with it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/navigation.h"
#include "engine/core/scene_node.h"
#include "engine/core/stream.h"
#include "engine/world/static_mesh_rose.h"

class SMaterial;
class SStaticMesh;
class SStaticMeshInstance;
struct SMeshEffectDesc;

// A leaf billboard of the instance, in world space.
struct SMeshInsBill {
    float x = 0, y = 0, z = 0;
    float r = 1, g = 1, b = 1, a = 1;
    float width = 0, height = 0;
    uint32_t reseed = 0;
    float angle = 0, amplitude = 0, frequency = 0;
};

struct SStaticMeshBatchReference {
    uint32_t m_Batch = 0xFFFFFFFFu;
    uint32_t m_Element = 0xFFFFFFFFu;
};

// The vertices the instance draws with: position, normal, channel 0 and light-map coordinates.
class SStaticMeshVertexStreamHW : public SVertexStream {
public:
    explicit SStaticMeshVertexStreamHW(SStaticMeshInstance* owner);
    uint64_t GetCacheID() const override { return m_CacheID; }
    uint32_t GetCacheRevision() const override { return m_Revision; }
    uint32_t GetStride() const override { return 40; }
    uint32_t GetDataSize() const override { return GetCount() * 40; }
    uint32_t GetCount() const override;
    bool IsDynamic() const override { return false; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_Revision = 1;
    uint64_t m_CacheID;
    SStaticMeshInstance* m_Owner;
};

// Writes the 40-byte vertices (position and normal by matrix, channel 0, light-map coordinates)
// of mesh vertices [first, first + count) of the instance; a mesh short of coordinates gives zeros.
void SWriteStaticMeshVertices(const SStaticMeshInstance* instance, const SMatrix4* matrix, uint32_t first,
                              uint32_t count, float* out);

class SStaticMeshInstance : public SSceneNode {
    ZNV_DECLARE_CLASS(SStaticMeshInstance)
public:
    enum { INST_REBUILD_BOUNDS = 1, INST_EFFECTS_MADE = 2 };

    SStaticMeshInstance();
    ~SStaticMeshInstance() override;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    uint32_t GetMemBytes() override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void Update(float seconds) override;
    int GetRenderGroup() const override { return m_Transparent ? 5 : 0; }
    // Still while its leaves and roses are none and each section shows a plain loaded texture (a
    // flip-book or a material graph may change with the engine's time).
    bool IsAnimating() const override;
    bool RaisesEvents() const override { return false; }
    int LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                  float* distance) override;
    bool CanPick(uint32_t pickFlags) override { return (pickFlags & 2) != 0; }
    // An attached effect going away first lets go of its instance.
    void DetachNode(SSceneNode* node) override;

    void Clear();
    // Holds mesh (adding a reference) in place of the one held before.
    void SetMesh(SStaticMesh* mesh);
    SStaticMesh* GetMesh() const { return m_Mesh; }
    // The node's own material of the section when it has one, else the mesh's; null past the sections.
    SMaterial* GetMaterial(uint32_t section) const;
    // World matrix of the drawing: the local matrix first when it is used.
    SMatrix4 GetDrawMatrix();
    // The instance's collision, which the map registers with its navigation when it loads. It is
    // kept in the node's stored extra settings, which no other part of a static mesh uses: the
    // flag is the collision switch and the shape plus one (0 off, 1 box, 2 sphere), the fifteen
    // floats hold the data's own fields in order: the five carried words (their bits), the box
    // (centre x, base y, centre z, width, height, depth) and the sphere (centre x, y, z, radius),
    // all in map (engine) space. False, *out untouched, while the switch is off.
    bool GetCollisionData(SCollisionData* out) const;
    // Null turns the switch off; a shape other than box or sphere is stored as 2 (never collides).
    void SetCollisionData(const SCollisionData* data);
    // Hands the leaf bills to the tree batch and the rose sets to the rose batches (when the
    // quality level shows vegetation), requesting the materials that are not loaded yet.
    void AddBillsToBatches();
    // A mirroring local matrix reverses the winding.
    bool IsMirrored() const { return m_UseLocalMatrix != 0; }

    SStaticMesh* m_Mesh = nullptr;
    uint32_t m_NoBatch = 0;
    SMatrix4 m_LocalMatrix;
    uint32_t m_UseLocalMatrix = 0;
    uint8_t m_InstFlags = INST_REBUILD_BOUNDS;
    float m_LightMapUVScale = 1.0f;
    float m_LightMapUVOffset[2] = {0, 0};
    std::vector<SMeshInsBill> m_InsBills;
    float m_BillPivot = 0.5f;
    SVector3 m_BillLightDir = SVector3(0, -1, 0);
    float m_BillCrownRadius = 0;
    SVector3 m_BillCrownCenter;
    float m_BillReserved0 = 1.0f;
    uint32_t m_BillUseShading = 1, m_BillUpright = 1;
    float m_BillSwayFreqMax = 0, m_BillSwayFreqMin = 0, m_BillSwayAmpMax = 0, m_BillSwayAmpMin = 0;
    float m_BillReserved1 = 0;
    uint32_t m_BillReserved2 = 1;
    float m_BillShadeLit = 1.0f, m_BillShadeMid = 0.5f, m_BillShadeBack = 0;
    SColorI m_Color = SColorI(255, 255, 255, 255);
    std::vector<SRoseSet> m_RoseSets;
    SStaticMeshVertexStreamHW m_HWVertexStream;
    uint32_t m_BatchRegistered = 0;
    std::vector<SStaticMeshBatchReference> m_BatchRefs;
    uint32_t m_Transparent = 0;
    float m_ViewDistanceSq = 0;
    // The effect nodes made for the mesh's attached effects, one reference each. Each names the
    // instance as its carrier (its emitters spawn from the instance's mesh); the scene updates
    // and draws them as it does any effect.
    struct SAttacheEffectInstannce {
        const SMeshEffectDesc* m_Desc;
        SSceneNode* m_Effect;
    };
    std::vector<SAttacheEffectInstannce> m_AttachedEffectInstances;

private:
    void ReleaseRoseSets();
    void ReleaseAttachedEffects();
    void CreateAttachedEffects();
};
