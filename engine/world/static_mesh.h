// SStaticMesh: rigid geometry shared by every instance that shows it: positions and normals, up to
// four texture-coordinate channels, 16-bit indices, one material per section, the leaf-billboard
// material and the effects attached to each instance.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/stream.h"

class SMaterial;

struct SStaticMeshVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(SStaticMeshVertex) == 24, "a mesh vertex is 24 bytes");

struct SStaticMeshUV {
    float u, v;
};

struct SMeshSection {
    uint16_t m_FirstIndex;
    uint16_t m_MinVertex;
    uint16_t m_VertexCount;
    uint16_t m_TriangleCount;
};

struct SMeshLeafBill {
    float x = 0, y = 0, z = 0;
    float r = 1, g = 1, b = 1, a = 1;
    float width = 100, height = 100;
};

struct SMeshEffectDesc {
    SGraphicObject* m_Effect = nullptr;  // an SEffect resource, one reference
    SQuaternion m_Rotation = SQuaternion(0, 0, 0, 1);
    SVector3 m_Position;
    SVector3 m_Scale = SVector3(1, 1, 1);
};

class SStaticMeshVertexStream : public SRawVertexStream<SStaticMeshVertex> {
public:
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
        out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
        return 2;
    }
};

class SStaticMeshUVStream : public SRawVertexStream<SStaticMeshUV> {
public:
    int GetComponents(SVertexComponent* out) const override
    {
        out[0] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, m_Channel);
        return 1;
    }
    uint32_t m_Channel = 0;
};

class SStaticMesh : public SGraphicObject {
    ZNV_DECLARE_CLASS(SStaticMesh)
public:
    enum { MAX_UV_CHANNELS = 4, EXPORT_PARAMS = 15 };

    SStaticMesh();
    ~SStaticMesh() override;

    // A stored channel count above four is refused (the read is marked damaged).
    void Serialize(SArchive& archive) override;
    uint32_t GetMemBytes() override;
    // A loaded mesh also asks for its attached effects' files: each instance hangs those effects
    // on itself at its next update, which then finds them read instead of asking a frame later.
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;

    uint32_t GetVertexCount() const { return m_VertexStream.GetCount(); }
    // Null for a section index beyond the sections.
    SMaterial* GetMaterial(uint32_t section) const
    {
        return section < m_Materials.size() ? m_Materials[section] : nullptr;
    }
    // The section's three indices of triangle t, checked against the index stream.
    bool GetTriangle(const SMeshSection& section, uint32_t t, uint16_t out[3]) const;

    SStaticMeshVertexStream m_VertexStream;
    SStaticMeshUVStream m_UVStreams[MAX_UV_CHANNELS];
    SRawIndexStream m_IndexStream;
    std::vector<SMeshSection> m_Sections;
    std::vector<SMaterial*> m_Materials;  // one reference each, may be null
    uint32_t m_UVChannelCount = 0;
    uint32_t m_Batchable = 0;
    uint32_t m_Reserved = 0;
    SBox m_BoundingBox;
    std::vector<SMeshLeafBill> m_LeafBills;
    SMaterial* m_BillMaterial = nullptr;  // one reference
    uint32_t m_ExportParams[EXPORT_PARAMS];
    std::vector<SMeshEffectDesc> m_AttachedEffects;

private:
    void ReleaseReferences();
};
