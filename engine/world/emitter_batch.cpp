// Emitter batches: merging emitters by kind and material, their streams, upload, drawing, and the
// two process-wide lists with their place in the scene render.
#include "engine/world/emitter_batch.h"

#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/special_material.h"

namespace {

// One slot per list, null until SCreateEmitterBatches fills it and null again after
// SDestroyEmitterBatches, so the loops below test each entry. Slot order is both upload order and
// draw order.
SEmitterBatch* s_pEmitterBatches[EMITTER_BATCH_LISTS] = {};

// A null material counts as not noise.
bool IsNoiseMaterial(const SMaterial* material)
{
    return material && material->IsKindOf(&ZNV_RUNTIME_CLASS(SNoiseParticelMaterial));
}

// Checks the runtime class behind the interface. A null emitter, or one without a batch object,
// gives false, so callers need no null test of their own.
bool IsEmitterOf(IBatchEmitter* emitter, const SCRuntime* kind)
{
    SObject* object = emitter ? emitter->GetBatchObject() : nullptr;
    return object && object->IsKindOf(kind);
}

// Along the camera's forward direction, to the centre of the owner's world box.
float EmitterDepth(IBatchEmitter* emitter, SViewport* viewport)
{
    // The depth is the signed length along the view direction, not the distance: with the camera
    // at the origin looking along (0, 1, 0), a centre at (3, 10, 0) gives 10, and a point behind
    // the camera gives a negative value. Without an owner or a viewport it is 0. A box that is not
    // finite has no usable centre, so the node's position stands in.
    SSceneNode* owner = emitter->GetBatchOwner();
    if (!owner || !viewport) return 0.0f;
    const SBox& box = owner->GetBox();
    const SVector3 centre = box.IsFinite() ? box.GetCenter() : owner->GetPosition();
    const SCamera& camera = viewport->m_Camera;
    return (centre - camera.GetPosition(0)).Dot(camera.GetDirection(0));
}

// A noise material draws with the first emitter's noise values.
void CopyNoise(SEmitterBatchElem& e)
{
    // The values are written into the material object itself, so this has to run before
    // SetMaterial for the same element. AddEmitter never merges noise emitters, which is why the
    // first node speaks for the whole element.
    if (!IsNoiseMaterial(e.m_Material) || e.m_Nodes.empty()) return;
    SNoiseParticelMaterial* noise = static_cast<SNoiseParticelMaterial*>(e.m_Material);
    e.m_Nodes[0].m_Emitter->GetNoiseOffset(noise->m_afCurrentTime);
}

}  // namespace

// ---- Streams -------------------------------------------------------------------------------------

uint32_t SEffectBatchVertexStream::GetStride() const { return m_Elem->m_Nodes.empty() ? 0 : m_Elem->m_VertexStride; }

// Uses the totals gathered by AddEmitter, not what the emitters hold now: 100 vertices of 24 bytes
// announce 2400 bytes. GetData keeps its writes within this size.
uint32_t SEffectBatchVertexStream::GetDataSize() const { return m_Elem->m_VertexCount * m_Elem->m_VertexStride; }

uint32_t SEffectBatchVertexStream::GetCount() const
{
    // The stride is 0 for an element without nodes, so the test also guards the division.
    const uint32_t stride = GetStride();
    return stride ? GetDataSize() / stride : 0;
}

bool SEffectBatchVertexStream::GetData(void* dst) const
{
    if (m_Elem->m_Nodes.empty() || GetDataSize() == 0) return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint32_t size = GetDataSize();
    uint32_t at = 0;
    for (const SEmitterRenderNode& node : m_Elem->m_Nodes) {
        // An emitter that now has more to write than it announced is left out.
        if (uint64_t(at) + uint32_t(node.m_Emitter->GetVertexDataSize()) > size) break;
        // The position advances by the bytes really written, so an emitter that writes nothing
        // leaves no gap and the next one starts in its place.
        const int written = node.m_Emitter->FillVertices(out + at);
        if (written > 0) at += uint32_t(written);
    }
    return true;
}

int SEffectBatchVertexStream::GetComponents(SVertexComponent* out) const
{
    return m_Elem->m_Nodes.empty() ? 0 : m_Elem->m_Nodes[0].m_Emitter->GetVertexComponents(out);
}

// Indices are 16 bits wide, hence two bytes each; Render divides the stream's byte offset by the
// same 2.
uint32_t SEffectBatchIndexStream::GetDataSize() const { return m_Elem->m_IndexCount * 2; }

uint32_t SEffectBatchIndexStream::GetCount() const { return m_Elem->m_IndexCount; }

bool SEffectBatchIndexStream::GetData(void* dst) const
{
    if (m_Elem->m_Nodes.empty() || GetDataSize() == 0) return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint32_t size = GetDataSize();
    // Two positions run side by side: at counts bytes in the index buffer, base counts vertices of
    // the emitters already passed. With two emitters of 4 vertices and 6 indices each, the second
    // writes at byte 12 with base 4, so its indices point at its own vertices in the joined vertex
    // stream.
    uint32_t at = 0, base = 0;
    for (const SEmitterRenderNode& node : m_Elem->m_Nodes) {
        // Some kinds answer FillIndices with a flag, not a byte count: their index bytes count.
        const uint32_t bytes = uint32_t(node.m_Emitter->GetIndexDataSize());
        if (uint64_t(at) + bytes > size) break;
        node.m_Emitter->SetIndexOffset(int(base));
        node.m_Emitter->FillIndices(out + at);
        at += bytes;
        base += uint32_t(node.m_Emitter->GetVertexCount());
    }
    return true;
}

// ---- The list ------------------------------------------------------------------------------------

SEmitterBatch::SEmitterBatch()
{
    // m_Order and both streams of an element hold pointers into m_Elems, so that vector must never
    // reallocate while filled. The reserve here and the MAX_ELEMS check in AddEmitter together
    // guarantee it.
    m_Elems.reserve(MAX_ELEMS);
    m_Order.reserve(MAX_ELEMS);
}

uint32_t SEmitterBatch::VertexFormatOf(uint32_t kind)
{
    // Indexed by kind, 0 to 4; a kind beyond the table falls back to format 1.
    static const uint32_t formats[5] = {9, 1, 8, 10, 1};
    return kind < 5 ? formats[kind] : 1;
}

SEmitterBatchElem* SEmitterBatch::FindElem(uint32_t kind, IBatchEmitter* emitter, SParticleMaterial* material)
{
    // The emitter's indices count against the limit before it joins, so merging never takes an
    // element past MAX_INDICES. The sum is made in 64 bits so it cannot wrap and pass the test.
    const uint32_t indices = uint32_t(emitter->GetIndexCount());
    for (SEmitterBatchElem* e : m_Order) {
        if (e->m_Kind != kind || uint64_t(e->m_IndexCount) + indices > MAX_INDICES) continue;
        if (e->m_Material == material) return e;
        // Different objects still share a batch when nothing they draw with differs.
        SParticleMaterial* other = e->m_Material;
        if (!IsNoiseMaterial(other) && other->GetTexture() == material->GetTexture() &&
            other->GetBumpTexture() == material->GetBumpTexture() && other->GetBatchKey() == material->GetBatchKey())
            return e;
    }
    return nullptr;
}

// Joins the emitter to a matching element or opens a new one. Only counts and depth are taken now;
// vertices and indices are fetched from the emitter at upload, so it must stay valid until Render
// has cleared the list. An emitter that is null or has no material is ignored.
void SEmitterBatch::AddEmitter(uint32_t kind, IBatchEmitter* emitter, SViewport* viewport)
{
    if (!emitter) return;
    SParticleMaterial* material = emitter->GetBatchMaterial();
    if (!material) return;
    const float depth = EmitterDepth(emitter, viewport);
    if (!emitter->IsNoBatch() && !IsNoiseMaterial(material))
        if (SEmitterBatchElem* e = FindElem(kind, emitter, material)) {
            e->m_Nodes.push_back(SEmitterRenderNode{emitter, depth});
            e->m_VertexCount += uint32_t(emitter->GetVertexCount());
            e->m_IndexCount += uint32_t(emitter->GetIndexCount());
            // Keeps the smallest depth of the merged emitters.
            if (depth < e->m_NearestDepth) e->m_NearestDepth = depth;
            return;
        }
    // Only new elements are refused here; emitters that fit an existing one have already returned
    // above.
    if (m_Elems.size() >= MAX_ELEMS) {
        SGraphicLogLine() << "Warning: Effect Batch Max!";
        return;
    }
    m_Elems.emplace_back();
    SEmitterBatchElem& e = m_Elems.back();
    e.m_Material = material;
    e.m_Kind = kind;
    e.m_VertexFormat = VertexFormatOf(kind);
    e.m_VertexStride = uint32_t(emitter->GetVertexStride());
    e.m_VertexCount = uint32_t(emitter->GetVertexCount());
    e.m_IndexCount = uint32_t(emitter->GetIndexCount());
    e.m_Nodes.push_back(SEmitterRenderNode{emitter, depth});
    e.m_NearestDepth = depth;
    e.m_VertexStream.m_Elem = &e;
    e.m_VertexStream.m_CacheID = SNewCacheID(CACHE_KIND_VERTEX);
    e.m_IndexStream.m_Elem = &e;
    e.m_IndexStream.m_CacheID = SNewCacheID(CACHE_KIND_INDEX);
    m_Order.push_back(&e);
}

void SEmitterBatch::PreRender(IRenderInterface* ri, SViewport*, int32_t vertexPass, int32_t indexPass)
{
    for (SEmitterBatchElem* e : m_Order) {
        if (e->m_Nodes.empty() || e->m_VertexCount == 0) continue;
        ri->AddDynamicVertexStream(&e->m_VertexStream, vertexPass);
        // Kinds 0 and 1 are drawn without indices, so only kinds from 2 up upload an index stream.
        // The skip test above matches the one in Render.
        if (e->m_Kind >= 2) ri->AddDynamicIndexStream(&e->m_IndexStream, indexPass);
    }
}

void SEmitterBatch::Render(IRenderInterface* ri, SViewport*, int32_t vertexPass, int32_t indexPass)
{
    // What is drawn here must not come back into the list.
    const uint32_t collecting = m_Collecting;
    m_Collecting = 0;
    for (SEmitterBatchElem* e : m_Order) {
        if (e->m_Nodes.empty() || e->m_VertexCount == 0) continue;
        if (!ri->SetDynamicVertexStream(int32_t(e->m_VertexFormat), &e->m_VertexStream, vertexPass)) continue;
        IBatchEmitter* first = e->m_Nodes[0].m_Emitter;
        if (e->m_Kind == 0) {
            float params[6];
            uint32_t flag = 0;
            if (!IsEmitterOf(first, &ZNV_RUNTIME_CLASS(SSpriteEmitter)) || !first->GetPointSpriteParams(&flag, params))
                continue;
            ri->SetIndexStream(nullptr);
            ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
            ri->SetTransform(0, SMatrix4());
            // Lives for this draw only and holds no references.
            SPointSpriteMaterial sprite;
            sprite.m_nPointFlag = flag;
            for (int i = 0; i < 6; ++i) sprite.m_afPoint[i] = params[i];
            sprite.m_pParticleMaterial = e->m_Material;
            // Point sprites take one vertex per primitive, so the vertex count is the primitive
            // count.
            if (ri->SetMaterial(&sprite)) ri->DrawPrimitive(0, 0, int32_t(e->m_VertexCount), 0);
            continue;
        }
        if (e->m_Kind == 1) {
            ri->SetIndexStream(nullptr);
            ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
            ri->SetTransform(0, SMatrix4());
            CopyNoise(*e);
            // Two vertices make one primitive here: 8 vertices draw 4.
            if (ri->SetMaterial(e->m_Material)) ri->DrawPrimitive(1, 0, int32_t(e->m_VertexCount / 2), 0);
            continue;
        }
        if (e->m_Kind == 2 && !IsEmitterOf(first, &ZNV_RUNTIME_CLASS(SMeshEmitter))) continue;
        ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
        ri->SetTransform(0, SMatrix4());
        // Must precede the draw, whose last argument comes from the stream's place in the shared
        // buffer: a byte offset of 48 starts at index 24.
        if (!ri->SetDynamicIndexStream(&e->m_IndexStream, indexPass)) continue;
        CopyNoise(*e);
        if (ri->SetMaterial(e->m_Material))
            ri->DrawPrimitive(3, 0, int32_t(e->m_IndexCount / 3), int32_t(e->m_IndexStream.GetOffset() / 2));
    }
    // The list lasts one frame. The pointers go before the elements they point to, and clearing
    // keeps the reserved capacity.
    m_Order.clear();
    m_Elems.clear();
    m_Collecting = collecting;
}

// ---- The two lists in the scene ------------------------------------------------------------------

namespace {

// Uploads both lists into one dynamic vertex and index buffer, map-effect list first, then draws
// them in the same order and closes them.
class SEmitterBatchPass : public ISceneBatch {
public:
    // Opens collecting for the frame; Render closes it again once each list is drawn.
    void BeginFrame() override
    {
        for (SEmitterBatch* list : s_pEmitterBatches)
            if (list) list->SetCollecting(1);
    }
    void PreRender(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override
    {
        // Mode 1 has to be set before the lists add their streams and mode 2 after the last of
        // them, since both lists share the same buffers.
        ri->SetDynamicVertexMode(1, buffer);
        ri->SetDynamicIndexMode(1, buffer);
        for (SEmitterBatch* list : s_pEmitterBatches)
            if (list) list->PreRender(ri, viewport, buffer, buffer);
        ri->SetDynamicVertexMode(2, buffer);
        ri->SetDynamicIndexMode(2, buffer);
    }
    void Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer) override
    {
        for (SEmitterBatch* list : s_pEmitterBatches)
            if (list) {
                list->Render(ri, viewport, buffer, buffer);
                list->SetCollecting(0);
            }
        ri->SetDynamicVertexMode(0, buffer);
        ri->SetDynamicIndexMode(0, buffer);
    }
};

// Keeps no state of its own, as the lists live in s_pEmitterBatches. The scene slot merely points
// at this static object, so nobody deletes it.
SEmitterBatchPass s_EmitterBatchPass;

}  // namespace

SEmitterBatch* SGetEmitterBatch(int32_t list)
{
    // An index out of range gives null, as does a list not yet created, so callers must check the
    // result.
    return list >= 0 && list < EMITTER_BATCH_LISTS ? s_pEmitterBatches[list] : nullptr;
}

void SCreateEmitterBatches(SSceneBatches& batches)
{
    // Lists that already exist are kept, so a repeated call creates nothing twice.
    for (SEmitterBatch*& list : s_pEmitterBatches)
        if (!list) list = new SEmitterBatch;
    batches.pSlots[SCENE_BATCH_EMITTERS] = &s_EmitterBatchPass;
}

void SDestroyEmitterBatches(SSceneBatches& batches)
{
    // The pass leaves the scene before its lists are deleted. Nulling each pointer lets
    // SCreateEmitterBatches build them anew.
    batches.pSlots[SCENE_BATCH_EMITTERS] = nullptr;
    for (SEmitterBatch*& list : s_pEmitterBatches) {
        delete list;
        list = nullptr;
    }
}
