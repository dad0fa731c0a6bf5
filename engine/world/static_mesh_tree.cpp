// The tree leaf billboard batch: collecting by material, generating swaying shaded quads, drawing.
#include "engine/world/static_mesh_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/world/dynamic_chunks.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"

namespace {

// Turns the leaf bills of queued instances into camera-facing quads and draws them by material.
// AddInstance fills the buckets, PreRender records the view and uploads the first chunk, and
// Render draws it, uploads and draws the rest, then empties the buckets. Vertices are numbered
// bucket by bucket and instance by instance through the frame; a chunk is a window on that
// numbering, which GetData walks. Bills are counted at queueing and read again in GetData, so
// their number must not change before Render ends.
SStaticMeshTree* s_pTree = nullptr;

float TreeRandom() { return float(std::rand()) * (1.0f / 2147483648.0f); }

SVector3 TreeUnit(const SVector3& v)
{
    const float length = v.Length();
    return length < 1e-8f ? SVector3() : v / length;
}

// v turned by the unit quaternion (axis * s, c).
SVector3 TreeRotate(const SVector3& v, const SVector3& axisSin, float c)
{
    // Quaternion rotation without a matrix. A quarter turn about z has s = c = 0.7071: (1, 0, 0)
    // gives t = (0, 1.414, 0), and the sum v + (0, 1, 0) + (-1, 0, 0) is (0, 1, 0).
    const SVector3 t = axisSin.Cross(v) * 2.0f;
    return v + t * c + axisSin.Cross(t);
}

uint32_t TreePack(SColor c)
{
    // Clamped first, because a channel above 1 would spill into the bits of its neighbour. Alpha
    // is fixed at 255 whatever c.a holds, and fractions are cut off: 0.5 becomes 127.
    c.Clamp();
    return 0xFF000000u | uint32_t(c.r * 255.0f) << 16 | uint32_t(c.g * 255.0f) << 8 | uint32_t(c.b * 255.0f);
}

}  // namespace

SStaticMeshTree::SStaticMeshTree() : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

SStaticMeshTree::~SStaticMeshTree() = default;

int SStaticMeshTree::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 0);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    return 3;
}

void SStaticMeshTree::AddInstance(SStaticMeshInstance* instance, SMaterial* material)
{
    if (!instance || instance->m_InsBills.empty()) return;
    if (!material && instance->GetMesh()) material = instance->GetMesh()->m_BillMaterial;
    if (!material) return;
    uint32_t i = 0;
    while (i < m_BucketCount && m_Buckets[i].m_Material != material) ++i;
    if (i == m_BucketCount) {
        if (m_BucketCount >= MAX_MATERIALS) return;
        SStaticMeshTreeBucket& fresh = m_Buckets[m_BucketCount++];
        fresh.m_Instances.clear();
        fresh.m_Count = 0;
        fresh.m_Material = material;
    }
    const uint32_t bills = uint32_t(instance->m_InsBills.size());
    m_Buckets[i].m_Instances.push_back(instance);
    // Ten bills add 60 vertices here and 1440 bytes to the byte total.
    m_Buckets[i].m_Count += VERTICES_PER_BILL * bills;
    m_VertexTotal += VERTICES_PER_BILL * bills;
    m_ByteTotal += VERTICES_PER_BILL * STRIDE * bills;
}

void SStaticMeshTree::SetView(const SVector3& direction, const SVector3& right, const SVector3& up, float time)
{
    m_Direction = direction;
    m_Right = right;
    m_Up = up;
    m_Time = time;
}

void SStaticMeshTree::SetChunk(uint32_t first, uint32_t count)
{
    m_ChunkFirst = first;
    m_ChunkCount = count;
    // The cache ID stays the same for the batch's whole life, so the revision is what tells one
    // chunk's contents from another's.
    ++m_Revision;
}

bool SStaticMeshTree::GetData(void* dst) const
{
    if (m_ChunkCount == 0) return true;
    float* out = static_cast<float*>(dst);
    const uint32_t end = m_ChunkFirst + m_ChunkCount;
    const SVector3 right = TreeUnit(m_Right), up = TreeUnit(m_Up);
    uint32_t v = 0;
    for (uint32_t k = 0; k < m_BucketCount && v < end; ++k)
        for (SStaticMeshInstance* inst : m_Buckets[k].m_Instances) {
            const uint32_t bills = uint32_t(inst->m_InsBills.size());
            // An instance that ends before the chunk is stepped over whole; v still advances, as
            // it is the position in the frame and not in the output.
            if (v + bills * VERTICES_PER_BILL <= m_ChunkFirst) {
                v += bills * VERTICES_PER_BILL;
                continue;
            }
            if (v >= end) break;
            float lit = 1.0f, mid = 1.0f, back = 1.0f;
            if (inst->m_BillUseShading) lit = inst->m_BillShadeLit, mid = inst->m_BillShadeMid, back = inst->m_BillShadeBack;
            const SVector3 upAxis = inst->m_BillUpright ? SVector3(0, 1, 0) : up;
            // Perpendicular to both quad axes, so the sway rocks a bill within its own plane.
            // Normalised because the camera's right and the world's up need not be at right
            // angles.
            const SVector3 axis = TreeUnit(right.Cross(upAxis));
            const SColor base(inst->m_Color);
            for (SMeshInsBill& b : inst->m_InsBills) {
                if (v < m_ChunkFirst || v >= end) {
                    v += VERTICES_PER_BILL;
                    continue;
                }
                // An amplitude within 0.01 of zero counts as not yet seeded, as does the reseed
                // mark.
                if (b.reseed == 1 || (b.amplitude > -0.01f && b.amplitude < 0.01f)) {
                    b.reseed = 0;
                    b.frequency = inst->m_BillSwayFreqMin + TreeRandom() * (inst->m_BillSwayFreqMax - inst->m_BillSwayFreqMin);
                    b.amplitude = inst->m_BillSwayAmpMin + TreeRandom() * (inst->m_BillSwayAmpMax - inst->m_BillSwayAmpMin);
                }
                b.angle = b.amplitude * SFastSin(b.frequency * m_Time);
                float s = 0, c = 1;
                // The quaternion takes half the sway angle.
                SFastSinCos(&s, &c, b.angle * 0.5f);
                const SVector3 r2 = TreeRotate(right, axis * s, c), u2 = TreeRotate(upAxis, axis * s, c);
                const SVector3 pos(b.x, b.y, b.z);
                // The pivot is the share of the height below the bill's position: with pivot 0.25
                // and height 4, the top is 3 above it and the bottom 1 below.
                const SVector3 top = pos + u2 * ((1.0f - inst->m_BillPivot) * b.height);
                const SVector3 bottom = pos - u2 * (inst->m_BillPivot * b.height);
                const SVector3 half = r2 * (b.width * 0.5f);
                const SVector3 corners[6] = {top - half, top + half, bottom + half, bottom + half, bottom - half, top - half};
                static const float uvs[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
                for (int i = 0; i < 6; ++i) {
                    const SVector3& p = corners[i];
                    float shade = mid;
                    // Without a crown radius every corner takes the mid shade.
                    if (inst->m_BillCrownRadius != 0.0f) {
                        // d is the corner's offset from the crown centre against the light
                        // direction, in radii: 1 takes the lit shade, 0 the mid, -1 the back. With
                        // mid 0.6 and lit 1.0, d = 0.5 gives 0.8. Corners beyond the radius
                        // extrapolate, and TreePack clamps the resulting colour.
                        const float d = (inst->m_BillCrownCenter - p).Dot(inst->m_BillLightDir) / inst->m_BillCrownRadius;
                        shade = d > 0 ? mid + (lit - mid) * d : mid + (back - mid) * -d;
                    }
                    const uint32_t colour = TreePack(base + SColor(b.r, b.g, b.b, b.a) * shade);
                    out[0] = p.x, out[1] = p.y, out[2] = p.z;
                    // Copied as bits; assigning it to the float would convert the number and lose
                    // the packed channels.
                    std::memcpy(&out[3], &colour, 4);
                    out[4] = uvs[i][0], out[5] = uvs[i][1];
                    out += 6;
                }
                v += VERTICES_PER_BILL;
            }
        }
    return true;
}

void SStaticMeshTree::RecordView(SViewport* viewport)
{
    // Without a viewport the last recorded basis stays in use.
    if (viewport) {
        const SCamera& camera = viewport->m_Camera;
        m_Direction = camera.GetDirection(0);
        m_Right = camera.GetRight(0);
        m_Up = camera.GetUp(0);
    }
    if (SGraphic* graphic = SGraphic::Instance()) m_Time = graphic->GetEngineTime();
}

bool SStaticMeshTree::Upload(IRenderInterface* ri, uint32_t first, int32_t buffer)
{
    // Set before the renderer is handed this stream, since the size, count and data getters answer
    // for the current chunk.
    SetChunk(first, std::min(CHUNK_VERTICES, m_VertexTotal - first));
    ri->SetDynamicVertexMode(1, buffer);
    const bool ok = ri->AddDynamicVertexStream(this, buffer);
    ri->SetDynamicVertexMode(2, buffer);
    m_Uploaded = ok ? first : 0xFFFFFFFFu;
    return ok;
}

void SStaticMeshTree::PreRender(IRenderInterface* ri, SViewport* viewport, int32_t buffer)
{
    m_Uploaded = 0xFFFFFFFFu;
    if (m_VertexTotal == 0) return;
    // The bills face this frame's camera.
    RecordView(viewport);
    Upload(ri, 0, buffer);
}

void SStaticMeshTree::Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer)
{
    // All ones here means PreRender did not run or its upload was refused, so the view is taken
    // now, before GetData needs it.
    if (m_Uploaded == 0xFFFFFFFFu) RecordView(viewport);
    if (m_VertexTotal != 0) {
        // A chunk holds 21840 vertices (3640 bills), so 8000 bills, 48000 vertices, go out as
        // 21840, 21840 and 4320. A refused upload ends the loop and drops the remaining chunks.
        for (uint32_t first = 0; first < m_VertexTotal; first += CHUNK_VERTICES) {
            if (m_Uploaded != first && !Upload(ri, first, buffer)) break;
            SetChunk(first, std::min(CHUNK_VERTICES, m_VertexTotal - first));
            ri->SetTransform(0, SMatrix4());
            ri->SetIndexStream(nullptr);
            if (!ri->SetDynamicVertexStream(17, this, buffer)) break;
            SForEachChunkPiece(
                m_BucketCount, [&](uint32_t i) { return m_Buckets[i].m_Count; }, m_ChunkFirst, m_ChunkCount,
                [&](uint32_t i, uint32_t at, uint32_t count) {
                    ri->SetLightingState(0, 0, 1, 1, nullptr, 0);
                    if (ri->SetMaterial(m_Buckets[i].m_Material)) ri->DrawPrimitive(3, int32_t(at), int32_t(count / 3), 0);
                });
        }
        ri->SetDynamicVertexMode(0, buffer);
    }
    // Reached after a refused upload too, so the uncounted instance pointers do not stay queued
    // for the next frame.
    ResetFrames();
}

void SStaticMeshTree::ResetFrames()
{
    // Clearing keeps each vector's storage for the next frame. The material pointer may stay, as
    // AddInstance overwrites it when the bucket is taken again.
    for (uint32_t i = 0; i < m_BucketCount; ++i) m_Buckets[i].m_Instances.clear();
    m_BucketCount = 0;
    m_VertexTotal = m_ByteTotal = 0;
    m_ChunkFirst = m_ChunkCount = 0;
    m_Uploaded = 0xFFFFFFFFu;
}

SStaticMeshTree* SGetStaticMeshTree() { return s_pTree; }

void SCreateStaticMeshTree(SSceneBatches& batches)
{
    if (!s_pTree) s_pTree = new SStaticMeshTree;
    batches.pSlots[SCENE_BATCH_TREE] = s_pTree;
}

void SDestroyStaticMeshTree(SSceneBatches& batches)
{
    // The slot is emptied before the batch is freed, so it never holds a dangling pointer.
    batches.pSlots[SCENE_BATCH_TREE] = nullptr;
    delete s_pTree;
    s_pTree = nullptr;
}
