// Static-mesh batches: elements, the world-space vertex fill, the rebased index buffer and the
// per-frame visible index ranges.
#include "engine/world/static_mesh_batch.h"

#include <algorithm>
#include <cstring>

#include "engine/graphic/material.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"

// Collects mesh sections and lays them out one after another in a shared vertex and index buffer.
// AddElement gives each section its place, and the vertex fill and Build later walk the elements
// in that same order, so the recorded offsets match the data. Build runs only once, so all
// elements must be added before it. Each frame SetRange picks visible elements, and the visible
// buffer's GetData copies their ranges out of the built indices.
SStaticMeshBatch::SStaticMeshBatch(SMaterial* material, uint32_t lightMapIndex)
    : m_Material(material), m_LightMapIndex(lightMapIndex), m_VertexStream(this)
{
    m_IndexBuffer.m_Built = 0;
}

SStaticMeshBatch::~SStaticMeshBatch() = default;

// The byte limit looks only at what is already held, so the last section may pass it. At 26214
// vertices the data is 1048560 bytes, still below the limit, and up to 39322 more vertices fit
// before the 65536 limit.
bool SStaticMeshBatch::CanTake(uint32_t vertexCount) const
{
    return m_VertexStream.m_DataSize < MAX_VERTEX_BYTES && m_VertexStream.m_Count + vertexCount <= MAX_VERTICES;
}

// Does not test the limits itself: ask CanTake first, or the 16-bit vertex numbers wrap. After a
// first section of 100 vertices and 50 triangles, the next one starts at vertex 100 and index 150.
int32_t SStaticMeshBatch::AddElement(SStaticMeshInstance* instance, uint32_t section)
{
    if (!instance || !instance->m_Mesh || section >= instance->m_Mesh->m_Sections.size()) return -1;
    const SMeshSection& s = instance->m_Mesh->m_Sections[section];
    if (s.m_TriangleCount == 0) return -1;
    SStaticMeshBatchElement e;
    e.m_Instance = instance;
    e.m_Section = section;
    e.m_FirstIndex = m_IndexBuffer.m_IndexBytes / 2;
    e.m_TriangleCount = s.m_TriangleCount;
    e.m_FirstVertex = static_cast<uint16_t>(m_VertexStream.m_DataSize / 40);
    e.m_LastVertex = static_cast<uint16_t>(e.m_FirstVertex + s.m_VertexCount - 1);
    m_Elements.push_back(e);
    m_IndexBuffer.m_IndexBytes += s.m_TriangleCount * 6u;
    m_VertexStream.m_DataSize += s.m_VertexCount * 40u;
    m_VertexStream.m_Count = m_VertexStream.m_DataSize / 40;
    return static_cast<int32_t>(m_Elements.size() - 1);
}

// ---- Vertices --------------------------------------------------------------------------------------

SStaticMeshBatchVertexStream::SStaticMeshBatchVertexStream(SStaticMeshBatch* batch)
    : m_Batch(batch), m_CacheID(SNewCacheID(CACHE_KIND_VERTEX))
{
}

bool SStaticMeshBatchVertexStream::GetData(void* dst) const
{
    float* out = static_cast<float*>(dst);
    for (const SStaticMeshBatchElement& e : m_Batch->m_Elements) {
        const SMeshSection& s = e.m_Instance->m_Mesh->m_Sections[e.m_Section];
        const SMatrix4 world = e.m_Instance->GetDrawMatrix();
        SWriteStaticMeshVertices(e.m_Instance, &world, s.m_MinVertex, s.m_VertexCount, out);
        // Ten floats are one 40-byte vertex: position, normal and two texture coordinates.
        out += 10u * s.m_VertexCount;
    }
    return true;
}

int SStaticMeshBatchVertexStream::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[3] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 1);
    return 4;
}

// ---- Indices ---------------------------------------------------------------------------------------

void SStaticMeshBatchIndexBuffer::Build(SStaticMeshBatch* batch)
{
    if (m_Built || m_IndexBytes == 0) return;
    std::vector<uint16_t> indices(m_IndexBytes / 2, 0);
    uint32_t base = 0, at = 0;
    for (const SStaticMeshBatchElement& e : batch->m_Elements) {
        const SStaticMesh* mesh = e.m_Instance->m_Mesh;
        const SMeshSection& s = mesh->m_Sections[e.m_Section];
        const bool mirrored = e.m_Instance->IsMirrored();
        // The write position advances for every triangle, even one that could not be fetched, so
        // each element still begins at its m_FirstIndex.
        for (uint32_t t = 0; t < s.m_TriangleCount; ++t, at += 3) {
            uint16_t tri[3] = {s.m_MinVertex, s.m_MinVertex, s.m_MinVertex};
            // A triangle the index list cannot hold stays degenerate.
            mesh->GetTriangle(s, t, tri);
            for (int k = 0; k < 3; ++k) {
                // Indices outside the section collapse onto its first vertex.
                uint32_t i = tri[k] >= s.m_MinVertex && tri[k] - s.m_MinVertex < s.m_VertexCount ? tri[k] - s.m_MinVertex
                                                                                                  : 0;
                // Mirroring flips the winding, so the corners are written in reverse, a b c as c b
                // a. With a first vertex of 200 and a base of 100, index 210 becomes 110.
                indices[at + (mirrored ? 2 - k : k)] = static_cast<uint16_t>(i + base);
            }
        }
        base += s.m_VertexCount;
    }
    SetIndices(indices.data(), uint32_t(indices.size()));
    IncRevision();
    m_Built = 1;
}

// The range counts positions in the visible list, not batch elements, and includes last. While
// m_RangeSet is nonzero the call does nothing, so the flag must be cleared before another range is
// taken. The batch and desc are kept as pointers and must live until GetData has run.
void SLightMapBatchIndexBuffer::SetRange(SStaticMeshBatch* batch, const SElementDesc* desc, uint32_t first,
                                         uint32_t last)
{
    if (m_RangeSet) return;
    m_Batch = batch;
    m_Desc = desc;
    m_First = first;
    m_Last = last;
    m_Count = 0;
    for (uint32_t i = first; i <= last && i < desc->m_Elements.size(); ++i)
        m_Count += 3 * batch->m_Elements[desc->m_Elements[i]].m_TriangleCount;
    m_Revision = 1;
    m_CacheID = SCACHE_ID_NONE;
    m_Offset = 0;
    m_MaxVertex = 0;
    m_MinVertex = 0x7fff;
    m_RangeSet = 1;
}

// Needs the batch's index buffer built beforehand. The vertex bounds are widened during the copy,
// so they describe the range only afterwards.
bool SLightMapBatchIndexBuffer::GetData(void* dst) const
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    const std::vector<uint8_t>& all = m_Batch->m_IndexBuffer.GetArray();
    for (uint32_t i = m_First; i <= m_Last && i < m_Desc->m_Elements.size(); ++i) {
        const SStaticMeshBatchElement& e = m_Batch->m_Elements[m_Desc->m_Elements[i]];
        // The source is an array of bytes: first index 150 with 20 triangles covers bytes 300 to
        // 419.
        const size_t from = size_t(e.m_FirstIndex) * 2, bytes = size_t(e.m_TriangleCount) * 6;
        if (from + bytes <= all.size()) std::memcpy(out, all.data() + from, bytes);
        out += bytes;
        m_MaxVertex = std::max<uint32_t>(m_MaxVertex, e.m_LastVertex);
        m_MinVertex = std::min<uint32_t>(m_MinVertex, e.m_FirstVertex);
    }
    return true;
}
