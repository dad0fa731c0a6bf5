// SMeshEmitter: a copy of one static mesh on every living particle. All copies are transformed on
// the processor into one vertex stream and one 16-bit index stream that repeats each section of
// the mesh once per copy, drawn with one call per section (or one from the shared buffers).
#pragma once

#include "engine/effect/emitter_draw.h"
#include "engine/effect/particle_emitter.h"

class SStaticMesh;

// The copies' vertices: position, normal (transformed, not renormalised), colour bytes red first,
// the mesh's texture coordinates.
struct SMeshEmitterVertex {
    float m_Position[3];
    float m_Normal[3];
    uint32_t m_Colour;
    float m_Tex[2];
};
static_assert(sizeof(SMeshEmitterVertex) == 36, "mesh emitter vertices are 36 bytes");

class SMeshEmitterVertexStream : public SEmitterVertexStream {
public:
    uint32_t GetStride() const override { return sizeof(SMeshEmitterVertex); }
    uint32_t GetCount() const override { return m_nCount; }
    bool GetData(void* dst) const override;
    int GetComponents(SVertexComponent* out) const override;

    uint32_t m_nCount = 0;
};

class SMeshEmitterIndexStream : public SEmitterIndexStream {
public:
    uint32_t GetCount() const override;
    bool GetData(void* dst) const override;

    uint32_t m_nCopies = 0;
};

class SMeshEmitter : public SParticleEmitter {
    ZNV_DECLARE_CLASS(SMeshEmitter)
public:
    enum { VERTEX_FORMAT = 8 };

    SMeshEmitter();
    ~SMeshEmitter() override;

    void Serialize(SArchive& archive) override;
    int Clone(SGraphicObject* target) override;
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    uint32_t GetMemBytes() override;
    void Init(int capacity) override;
    void Update(float dt) override;
    void Render(IRenderInterface* ri, SViewport* viewport) override;
    void RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer) override;
    int GetVertexComponents(SVertexComponent* out) override { return m_VertexStream.GetComponents(out); }
    int GetVertexCount() override { return static_cast<int>(m_VertexStream.GetCount()); }
    int GetVertexStride() override { return sizeof(SMeshEmitterVertex); }
    int FillVertices(void* dst) override;
    int GetVertexDataSize() override { return static_cast<int>(m_VertexStream.GetDataSize()); }
    int GetIndexDataSize() override { return static_cast<int>(m_IndexStream.GetDataSize()); }
    int GetIndexCount() override { return static_cast<int>(m_IndexStream.GetCount()); }
    int FillIndices(void* dst) override;
    void SetIndexOffset(int offset) override { m_IndexStream.m_nBase = static_cast<uint32_t>(offset); }

    // Takes a reference on mesh (null clears) and drops the one held before.
    void SetParticleMesh(SStaticMesh* mesh);
    // The copies' vertices for the living particles as seen from viewport; vertices written.
    uint32_t BuildVertices(SMeshEmitterVertex* out, uint32_t capacity, SViewport* viewport) const;
    // Each section's indices once per living particle, offset to its copy and by base; written.
    uint32_t BuildIndices(uint16_t* out, uint32_t capacity, uint32_t base) const;

    SStaticMesh* m_ParticleMesh = nullptr;  // one reference
    SVector3 m_MeshOffset;
    uint32_t m_MeshFacing = 0;  // 0 none, 1 toward the camera's view, 2 along the particle's direction
    uint32_t m_MeshFacingAxis = 1;
    uint32_t m_SkipDraw = 0;
    uint32_t m_MeshReserved1 = 0;
    uint32_t m_MeshReserved3 = 0;
    uint32_t m_MeshReserved0 = 0;
    SVector3 m_MeshSize = SVector3(1.0f, 1.0f, 1.0f);
    uint32_t m_MeshReserved2 = 0;
    SMeshEmitterVertexStream m_VertexStream;
    SMeshEmitterIndexStream m_IndexStream;

private:
    // Asks for the mesh's load; true once it is loaded.
    bool MeshReady();
};
