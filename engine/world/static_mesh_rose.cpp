// Rose bills in files, their preparation, and the two static-mesh rose batches.
#include "engine/world/static_mesh_rose.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/graphic_object.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/world/dynamic_chunks.h"
#include "engine/world/rose_bill.h"
#include "engine/world/static_mesh_instance.h"

namespace {

// Turns rose sets into camera-independent vertex data and draws them grouped by material. A set is
// read from the archive, prepared once its material is loaded, and then added to one of two shared
// batches each frame it should appear. PreRender uploads the first chunk; Render draws it, uploads
// and draws further chunks, and then empties the batch. The batches hold pointers to the bills and
// not copies, so the sets must stay in place from AddRoseSet until Render or ClearAll.
SHWStaticMeshRoseVertexStreamBatch* s_RoseBatches[2] = {nullptr, nullptr};

// Values are clamped to 0..1 and the fraction is cut off, so 0.5 gives 127 and -0.2 gives 0.
uint8_t RoseByte(float f) { return uint8_t(std::min(std::max(f, 0.0f), 1.0f) * 255.0f); }

// The texture under a material's filters, or null.
STexture* RoseTextureOf(SMaterial* material)
{
    // The depth limit ends the walk even if filters are linked in a circle; the result is then
    // null.
    for (int depth = 0; material && depth < 32; ++depth) {
        if (material->IsKindOf(&ZNV_RUNTIME_CLASS(STexture))) return static_cast<STexture*>(material);
        if (!material->IsKindOf(&ZNV_RUNTIME_CLASS(SFilter))) return nullptr;
        material = static_cast<SFilter*>(material)->GetInput();
    }
    return nullptr;
}

// GetData passes its buffer to the shared SWriteRoseVertices, so a different stride would put
// every vertex after the first in the wrong place.
static_assert(SHWStaticMeshRoseVertexStreamBatch::STRIDE == SROSE_VERTEX_BYTES,
              "rose vertices are written in the shared layout");

}  // namespace

// ---- Bills in files ------------------------------------------------------------------------------

void SReadRoseBill(SArchive& ar, SRoseBill& b)
{
    // A bill held in memory is taken in one piece: 26 values of 4 bytes.
    if (const char* at = ar.TakeHeld(26 * 4)) {
        // Each call copies one value and moves the read position on by 4, so the order of the
        // calls is the file layout.
        const auto take = [&at](auto& v) {
            static_assert(sizeof(v) == 4, "a bill is of 4-byte values");
            std::memcpy(&v, at, 4);  // little-endian target
            at += 4;
        };
        // These 20 floats fill 80 bytes, with alpha ahead of red, green and blue in both colours.
        // The list must stay equal to the one in the slower path below and to SWriteRoseBill.
        for (float* f : {&b.m_LocalPosition.x, &b.m_LocalPosition.y, &b.m_LocalPosition.z, &b.m_Scale.x, &b.m_Scale.y,
                         &b.m_Scale.z, &b.m_Stored0[0], &b.m_Stored0[1], &b.m_Stored0[2], &b.m_Colour[3],
                         &b.m_Colour[0], &b.m_Colour[1], &b.m_Colour[2], &b.m_Colour2[3], &b.m_Colour2[0],
                         &b.m_Colour2[1], &b.m_Colour2[2], &b.m_Stored1[0], &b.m_Stored1[1], &b.m_ShaderValue})
            take(*f);
        at += 4;  // the reseed word
        take(b.m_Stored2);
        // The 8 bytes still have to be stepped over, or the last two values would be read from the
        // wrong place. The total is 80 + 4 + 4 + 8 + 4 + 4 = 104.
        at += 8;  // the stored sway, dropped
        take(b.m_Stored3);
        take(b.m_Stored4);
        b.m_Reseed = 1;
        return;
    }
    // When the archive cannot give the whole bill at once, the same layout is read value by value.
    for (float* f : {&b.m_LocalPosition.x, &b.m_LocalPosition.y, &b.m_LocalPosition.z, &b.m_Scale.x, &b.m_Scale.y,
                     &b.m_Scale.z, &b.m_Stored0[0], &b.m_Stored0[1], &b.m_Stored0[2], &b.m_Colour[3], &b.m_Colour[0],
                     &b.m_Colour[1], &b.m_Colour[2], &b.m_Colour2[3], &b.m_Colour2[0], &b.m_Colour2[1],
                     &b.m_Colour2[2], &b.m_Stored1[0], &b.m_Stored1[1], &b.m_ShaderValue})
        SArRead(ar, *f);
    uint32_t reseed = 0;
    SArRead(ar, reseed);
    SArRead(ar, b.m_Stored2);
    // The stored sway is dropped: every bill read is seeded again when first prepared.
    float dropped = 0;
    SArRead(ar, dropped);
    SArRead(ar, dropped);
    SArRead(ar, b.m_Stored3);
    SArRead(ar, b.m_Stored4);
    b.m_Reseed = 1;
}

void SWriteRoseBill(SArchive& ar, const SRoseBill& b)
{
    // The reseed word and the sway are written although SReadRoseBill ignores them, because they
    // hold their places in the 26-value layout.
    ar << b.m_LocalPosition.x << b.m_LocalPosition.y << b.m_LocalPosition.z << b.m_Scale.x << b.m_Scale.y
       << b.m_Scale.z << b.m_Stored0[0] << b.m_Stored0[1] << b.m_Stored0[2] << b.m_Colour[3] << b.m_Colour[0]
       << b.m_Colour[1] << b.m_Colour[2] << b.m_Colour2[3] << b.m_Colour2[0] << b.m_Colour2[1] << b.m_Colour2[2]
       << b.m_Stored1[0] << b.m_Stored1[1] << b.m_ShaderValue << b.m_Reseed << b.m_Stored2 << b.m_SwayAngle
       << b.m_SwaySpeed << b.m_Stored3 << b.m_Stored4;
}

// ---- Preparation ---------------------------------------------------------------------------------

void SPrepareRoseSet(SStaticMeshInstance* instance, SRoseSet* set)
{
    // A set is prepared once. If its material is not loaded the set stays unprepared, so a later
    // call can try again.
    if (!instance || !set || set->m_Prepared || !set->m_Material || !set->m_Material->IsLoaded()) return;
    // This size is used when no texture is found under the material, or when an animated one has
    // no current frame.
    float width = 256.0f, height = 256.0f;
    if (STexture* texture = RoseTextureOf(set->m_Material)) {
        if (texture->IsKindOf(&ZNV_RUNTIME_CLASS(SAniTexture)))
            texture = static_cast<SAniTexture*>(texture)->GetCurrentFrame();
        if (texture) {
            width = float(texture->GetWidth());
            height = float(texture->GetHeight());
        }
    }
    const SVector3 origin = instance->GetPosition();
    uint32_t owner = 0xFFFFFFFFu;
    // The set is found by its address in the instance's list; one from elsewhere keeps the owner
    // 0xFFFFFFFF.
    for (size_t i = 0; i < instance->m_RoseSets.size(); ++i)
        if (&instance->m_RoseSets[i] == set) owner = uint32_t(i);
    for (SRoseBill& b : set->m_Bills) {
        b.m_OwnerSet = owner;
        // The largest axis scales both sides, which keeps the texture's proportions. Scales of 1,
        // 2 and 0.5 with a 64 by 128 texture give 128 by 256.
        const float scale = std::max(b.m_Scale.x, std::max(b.m_Scale.y, b.m_Scale.z));
        b.m_PixelWidth = scale * width;
        b.m_PixelHeight = scale * height;
        // The bytes are packed as alpha, red, green, blue from the top. Alpha 1, red 1, green 0.5
        // and blue 0 give 0xFFFF7F00.
        b.m_PackedColour = uint32_t(RoseByte(b.m_Colour[3])) << 24 | uint32_t(RoseByte(b.m_Colour[0])) << 16 |
                           uint32_t(RoseByte(b.m_Colour[1])) << 8 | uint32_t(RoseByte(b.m_Colour[2]));
        // The bill is moved by the instance's position only; rotation and scale do not affect it.
        b.m_WorldPosition = b.m_LocalPosition + origin;
        // Bills from a file carry the reseed mark. An angle within 0.01 of zero also counts as not
        // seeded, so a bill made in memory with no sway gets one here.
        if (b.m_Reseed == 1 || (b.m_SwayAngle > -0.01f && b.m_SwayAngle < 0.01f)) {
            b.m_Reseed = 0;
            // The packed colour is passed as well, so it must be set before this call.
            SSeedRoseSway(set->m_SpeedMin, set->m_SpeedMax, set->m_AngleMin, set->m_AngleMax, b.m_SwaySpeed,
                          b.m_SwayAngle, b.m_SwayPhase, b.m_PackedColour);
        }
    }
    set->m_Prepared = 1;
}

// ---- The batch -----------------------------------------------------------------------------------

SHWStaticMeshRoseVertexStreamBatch::SHWStaticMeshRoseVertexStreamBatch(int32_t kind)
    : m_Kind(kind), m_CacheID(SNewCacheID(CACHE_KIND_VERTEX))
{
}

// The entries do not own their materials or bills, so nothing has to be released.
SHWStaticMeshRoseVertexStreamBatch::~SHWStaticMeshRoseVertexStreamBatch() = default;

int SHWStaticMeshRoseVertexStreamBatch::GetComponents(SVertexComponent* out) const
{
    // Three position triples, a 4-byte colour and two sets of texture coordinates add up to 60
    // bytes. The order must follow what SWriteRoseVertices writes.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 0);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 1);
    out[2] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 2);
    out[3] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[4] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[5] = SVertexComponent(VCT_FLOAT3, VU_TEXCOORD, 1);
    return 6;
}

void SHWStaticMeshRoseVertexStreamBatch::AddRoseSet(SRoseSet* set)
{
    // The limit is tested before the set is added, so the last accepted set may carry the total
    // past MAX_BYTES. Render copes with a large total by splitting it into chunks.
    if (!set || set->m_Bills.empty() || m_ByteTotal >= MAX_BYTES) return;
    // Sets with the same material share an entry and so can be drawn together.
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                           [&](const SStaticMeshRoseBatch& e) { return e.m_Material == set->m_Material; });
    if (it == m_Entries.end()) {
        // Once the table is full a set with a new material is left out, while sets with known
        // materials are still accepted.
        if (m_Entries.size() >= MAX_MATERIALS) return;
        m_Entries.emplace_back();
        m_Entries.back().m_Material = set->m_Material;
        it = m_Entries.end() - 1;
    }
    const uint32_t vertices = VERTICES_PER_BILL * uint32_t(set->m_Bills.size());
    it->m_Bills.push_back(&set->m_Bills);
    it->m_Count += vertices;
    it->m_Added = 5;
    m_VertexTotal += vertices;
    m_ByteTotal += STRIDE * vertices;
}

void SHWStaticMeshRoseVertexStreamBatch::SetChunk(uint32_t first, uint32_t count)
{
    m_ChunkFirst = first;
    m_ChunkCount = count;
    // A new range means new contents under the same cache ID, and the revision makes that visible.
    ++m_Revision;
}

bool SHWStaticMeshRoseVertexStreamBatch::GetData(void* dst) const
{
    if (m_ChunkCount == 0) return true;
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint32_t end = m_ChunkFirst + m_ChunkCount;
    uint32_t v = 0;
    // The walk follows the order of the entries and of their sets. Render divides the chunk by the
    // same order, so both must agree for a material to be drawn with its own vertices.
    for (const SStaticMeshRoseBatch& e : m_Entries)
        for (const std::vector<SRoseBill>* bills : e.m_Bills)
            for (const SRoseBill& b : *bills) {
                if (v >= end) return true;
                // Bills before the chunk are counted but not written. A bill goes in whole when
                // its first vertex is inside the range, so a chunk has to begin at a bill's first
                // vertex.
                if (v >= m_ChunkFirst)
                    out = SWriteRoseVertices(out, VERTICES_PER_BILL,
                                             SRoseVertexSource{b.m_WorldPosition, b.m_SwaySpeed, b.m_SwayAngle,
                                                               b.m_SwayPhase, b.m_PackedColour, b.m_PixelWidth,
                                                               b.m_PixelHeight, b.m_ShaderValue, SVector3(0, 0, 0), 0});
                v += VERTICES_PER_BILL;
            }
    return true;
}

bool SHWStaticMeshRoseVertexStreamBatch::Upload(IRenderInterface* ri, uint32_t first, int32_t buffer)
{
    // The last chunk is whatever remains. The caller must keep first below m_VertexTotal, because
    // the unsigned subtraction would wrap otherwise.
    SetChunk(first, std::min(CHUNK_VERTICES, m_VertexTotal - first));
    const bool ok = SUploadRoseChunk(ri, this, buffer);
    // The start of the chunk now in the buffer is remembered, and 0xFFFFFFFF stands for none, so a
    // failed upload is not mistaken for a finished one.
    m_Uploaded = ok ? first : 0xFFFFFFFFu;
    return ok;
}

void SHWStaticMeshRoseVertexStreamBatch::PreRender(IRenderInterface* ri, SViewport*, int32_t buffer)
{
    m_Uploaded = 0xFFFFFFFFu;
    if (m_VertexTotal == 0 || m_ByteTotal == 0) return;
    // If this fails the mark stays at none and Render tries the first chunk again.
    Upload(ri, 0, buffer);
}

void SHWStaticMeshRoseVertexStreamBatch::Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer)
{
    if (viewport) m_EyePosition = viewport->m_Camera.GetPosition(0);
    if (SGraphic* graphic = SGraphic::Instance()) m_Time = graphic->GetEngineTime();
    if (m_VertexTotal != 0 && m_ByteTotal != 0) {
        for (uint32_t first = 0; first < m_VertexTotal; first += CHUNK_VERTICES) {
            // The first chunk is normally in the buffer from PreRender, so uploading is needed for
            // the later ones. A failure leaves the loop but still reaches the clearing at the end.
            if (m_Uploaded != first && !Upload(ri, first, buffer)) break;
            SetChunk(first, std::min(CHUNK_VERTICES, m_VertexTotal - first));
            // The vertices are already in world space, so the transform is the identity.
            ri->SetTransform(0, SMatrix4());
            ri->SetIndexStream(nullptr);
            if (!ri->SetDynamicVertexStream(15, this, buffer)) break;
            SForEachChunkPiece(
                uint32_t(m_Entries.size()), [&](uint32_t i) { return m_Entries[i].m_Count; }, m_ChunkFirst,
                m_ChunkCount, [&](uint32_t i, uint32_t at, uint32_t count) {
                    const SStaticMeshRoseBatch& e = m_Entries[i];
                    ri->SetLightingState(0, 0, 1, int32_t(e.m_Param), nullptr, 0);
                    // The vertices are drawn without indices, three to a triangle, so a piece of
                    // 12 vertices makes 4 triangles.
                    if (ri->SetMaterial(e.m_Material)) ri->DrawPrimitive(3, int32_t(at), int32_t(count / 3), 0);
                });
        }
        ri->SetDynamicVertexMode(0, buffer);
    }
    // The batch is emptied whether or not drawing succeeded. Sets must be added again for the next
    // frame, and no pointer to their bills is kept beyond this one.
    m_Entries.clear();
    m_VertexTotal = m_ByteTotal = 0;
    m_Uploaded = 0xFFFFFFFFu;
}

void SHWStaticMeshRoseVertexStreamBatch::ClearAll()
{
    // Unlike the end of Render, this also resets the chunk range, m_Marker and m_Distance.
    m_Entries.clear();
    m_VertexTotal = m_ByteTotal = 0;
    m_ChunkFirst = m_ChunkCount = 0;
    m_Uploaded = 0xFFFFFFFFu;
    m_Marker = -1;
    m_Distance = 4000.0f;
}

SHWStaticMeshRoseVertexStreamBatch* SGetStaticMeshRoseBatch(int32_t kind)
{
    // Kinds are numbered from 1. Another kind, or a call before creation, gives null, which
    // callers have to test.
    return kind == 1 || kind == 2 ? s_RoseBatches[kind - 1] : nullptr;
}

void SCreateStaticMeshRoseBatches(SSceneBatches& batches)
{
    // Existing batches are kept, so a second call just fills the slots of the given table again.
    for (int32_t kind = 1; kind <= 2; ++kind)
        if (!s_RoseBatches[kind - 1]) s_RoseBatches[kind - 1] = new SHWStaticMeshRoseVertexStreamBatch(kind);
    batches.pSlots[SCENE_BATCH_MESH_ROSE_1] = s_RoseBatches[0];
    batches.pSlots[SCENE_BATCH_MESH_ROSE_2] = s_RoseBatches[1];
}

void SDestroyStaticMeshRoseBatches(SSceneBatches& batches)
{
    // The slots are emptied before the batches are deleted, so the table never points at a
    // destroyed batch.
    batches.pSlots[SCENE_BATCH_MESH_ROSE_1] = nullptr;
    batches.pSlots[SCENE_BATCH_MESH_ROSE_2] = nullptr;
    // Taking the pointer by reference lets the loop clear the array itself, after which the
    // batches can be created anew.
    for (SHWStaticMeshRoseVertexStreamBatch*& b : s_RoseBatches) {
        delete b;
        b = nullptr;
    }
}
