// Terrain vegetation: layer and instance bodies, per-layer preparation, the queueing of visible
// tiles, the bend simulation and the two terrain rose batches.
#include "engine/world/terrain_rose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/texture.h"
#include "engine/world/dynamic_chunks.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/map.h"
#include "engine/world/rose_bill.h"
#include "engine/world/terrain.h"

ZNV_IMPLEMENT_CLASS(SRosebushLayer)

namespace {

// Values of one record in its stream form.
constexpr uint32_t TROSE_RECORD_BYTES = 18 * 4;
// Spring constant and damping of the bend.
constexpr float TROSE_SPRING = 20.0f;
// Applied as the factor 1 - 1.5 * dt. The longest step that can occur from GetData is 0.1 plus a
// boost of 0.2, which gives 0.55, so damping does not reverse the velocity.
constexpr float TROSE_DAMPING = 1.5f;

// Indexed by blending: RenderRosebushes takes entry 1 for materials with a blend mode and entry 0
// for the others.
SHWTerrainRoseBatch* s_TerrainRoseBatches[2] = {nullptr, nullptr};
// Keeps a bend within a quarter turn to either side of upright.
float TroseClampAngle(float a) { return std::min(std::max(a, -SROSE_PI / 2), SROSE_PI / 2); }

// Drawn instances of a list of n at a density level, and their vertices.
uint32_t TroseDrawn(uint32_t n, uint32_t level) { return n / 10 * (level + 1) + std::min(n % 10, level + 1); }
// Level 6 and up uses six triangles a rose, lower levels two. Counting and writing both go through
// this function, so the queued totals match what GetData produces.
uint32_t TroseVerticesEach(uint32_t level) { return level >= 6 ? 18 : 6; }

static_assert(SHWTerrainRoseBatch::STRIDE == SROSE_VERTEX_BYTES,
              "rose vertices are written in the shared layout");

}  // namespace

// ---- Records -------------------------------------------------------------------------------------

void SRosebush::Init()
{
    // Asks UpdateRosebushLayer to give this record its sway values. It clears the flag once that
    // is done, so preparing again keeps the sway.
    m_Reseed = 1;
    m_SwaySpeed = m_SwayPhase = 0;
    m_RuntimeWords[0] = m_RuntimeWords[1] = m_RuntimeWords[2] = 0;
    // With 0 as the last update the first step would be as long as the engine has run; GetData
    // caps it.
    m_LastUpdate = 0;
    m_RuntimeWord = 0;
    m_Layer = nullptr;
    // Placeholders until the layer is prepared, when the texture size and the stored colour are
    // known.
    m_PixelWidth = m_PixelHeight = 1.0f;
    m_PackedColour = 0x00FFFFFFu;
    m_BendAngle = m_BendVelocity = 0;
    m_BendAxis = SVector3(-1, 0, 0);
    m_PushStrength = 0;
    m_WorldPosition = SVector3(0, 0, 0);
}

// Writes a count and then 18 values of 4 bytes per record, the 72 bytes of TROSE_RECORD_BYTES.
// SReadTileRosebush depends on this exact order, so a new value has to go into both, and into the
// constant.
SOutput& operator<<(SOutput& out, const STileRosebush& tile)
{
    out << uint32_t(tile.m_Records.size());
    for (const SRosebush& r : tile.m_Records) {
        out << r.m_Position.x << r.m_Position.y << r.m_Position.z << r.m_Scale.x << r.m_Scale.y << r.m_Scale.z
            << r.m_Stored0[0] << r.m_Stored0[1] << r.m_Stored0[2] << r.m_Colour << r.m_StoredWords[0]
            << r.m_StoredWords[1] << r.m_Stored1[0] << r.m_Stored1[1] << r.m_ShaderValue << r.m_Reseed << r.m_Stored2
            << r.m_SwayAngle;
    }
    return out;
}

bool SReadTileRosebush(SArchive& ar, STileRosebush& tile)
{
    uint32_t count = 0;
    if (!SArRead(ar, count)) return false;
    // A count that the remaining bytes cannot hold is refused before memory is taken for it. With
    // 720 bytes left, 10 records pass and 11 fail. Dividing the rest, rather than multiplying the
    // count, avoids overflow.
    if (count > SArLeft(ar) / TROSE_RECORD_BYTES) {
        SArFail("Terrain Vegetation Record Count");
        return false;
    }
    // An empty list is valid and leaves the tile's records as they were.
    if (count == 0) return true;
    tile.m_Records.resize(count);
    for (SRosebush& r : tile.m_Records) {
        // Must come before the values are read: it sets the runtime fields that the stream does
        // not fill.
        r.Init();
        // A record held in memory is taken in one piece (the count above says every one is there).
        if (const char* at = ar.TakeHeld(TROSE_RECORD_BYTES)) {
            // Copies one value and moves on. memcpy is used because the held bytes need not be
            // aligned for a float or an integer.
            const auto take = [&at](auto& v) {
                static_assert(sizeof(v) == 4, "a record is of 4-byte values");
                std::memcpy(&v, at, 4);  // little-endian target
                at += 4;
            };
            for (float* f : {&r.m_Position.x, &r.m_Position.y, &r.m_Position.z, &r.m_Scale.x, &r.m_Scale.y,
                             &r.m_Scale.z, &r.m_Stored0[0], &r.m_Stored0[1], &r.m_Stored0[2]})
                take(*f);
            take(r.m_Colour);
            take(r.m_StoredWords[0]);
            take(r.m_StoredWords[1]);
            take(r.m_Stored1[0]);
            take(r.m_Stored1[1]);
            take(r.m_ShaderValue);
            at += 4;  // the reseed word: the record is reseeded whatever the file says
            take(r.m_Stored2);
            take(r.m_SwayAngle);
            continue;
        }
        // Reached when the archive cannot hand out the record as one block. It reads the same 18
        // values one at a time, so both ways must keep the same order.
        for (float* f : {&r.m_Position.x, &r.m_Position.y, &r.m_Position.z, &r.m_Scale.x, &r.m_Scale.y, &r.m_Scale.z,
                         &r.m_Stored0[0], &r.m_Stored0[1], &r.m_Stored0[2]})
            SArRead(ar, *f);
        SArRead(ar, r.m_Colour);
        SArRead(ar, r.m_StoredWords[0]);
        SArRead(ar, r.m_StoredWords[1]);
        SArRead(ar, r.m_Stored1[0]);
        SArRead(ar, r.m_Stored1[1]);
        SArRead(ar, r.m_ShaderValue);
        uint32_t reseed = 0;
        // Still read, though not used, so that the values behind it are found at the right
        // position.
        SArRead(ar, reseed);  // the record is reseeded whatever the file says
        SArRead(ar, r.m_Stored2);
        SArRead(ar, r.m_SwayAngle);
    }
    // Single reads are not checked; a failure in any of them shows here, and the caller should
    // then discard the tile.
    return !SArFailed();
}

// ---- Layer ---------------------------------------------------------------------------------------

SRosebushLayer::~SRosebushLayer()
{
    // The layer owns one reference to its texture, taken when it was read.
    if (m_Material) m_Material->Release();
}

// Both directions must list the fields in the same order. That order is not the numeric one: 8, 7,
// 5, 6 stand together, and each maximum comes before its minimum.
void SRosebushLayer::Serialize(SArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Enabled << m_LayerWord1 << m_LayerWord2 << m_LayerWord3 << m_LayerWord4 << m_SwayAngleMax
           << m_SwayAngleMin << m_SwaySpeedMax << m_SwaySpeedMin << m_LayerWord5 << m_LayerFloat1 << m_LayerFloat2
           << m_LayerFloat3 << m_LayerFloat4 << m_LayerWord6 << m_LayerFloat8 << m_LayerFloat7 << m_LayerFloat5
           << m_LayerFloat6 << m_BatchKey << m_LayerFloat9 << m_LayerFloat10;
        SWriteObjectRef(ar, m_Material);
        return;
    }
    for (uint32_t* w : {&m_Enabled, &m_LayerWord1, &m_LayerWord2, &m_LayerWord3, &m_LayerWord4}) SArRead(ar, *w);
    for (float* f : {&m_SwayAngleMax, &m_SwayAngleMin, &m_SwaySpeedMax, &m_SwaySpeedMin}) SArRead(ar, *f);
    SArRead(ar, m_LayerWord5);
    for (float* f : {&m_LayerFloat1, &m_LayerFloat2, &m_LayerFloat3, &m_LayerFloat4}) SArRead(ar, *f);
    SArRead(ar, m_LayerWord6);
    for (float* f : {&m_LayerFloat8, &m_LayerFloat7, &m_LayerFloat5, &m_LayerFloat6}) SArRead(ar, *f);
    SArRead(ar, m_BatchKey);
    SArRead(ar, m_LayerFloat9);
    SArRead(ar, m_LayerFloat10);
    // The new reference is obtained before the old one is released, so a texture that is the same
    // in both is not destroyed in between.
    STexture* material = SReadObjectRefOf<STexture>(ar);
    if (m_Material) m_Material->Release();
    m_Material = material;
}

// ---- Terrain side --------------------------------------------------------------------------------

bool STerrain::IsAnimating() const
{
    // The terrain also counts as animating while one enabled layer has at least one record,
    // whether in view or not, because roses sway and bend over time. Layers and data are parallel
    // lists, so the loop stops at the shorter.
    if (IsChangingByItself()) return true;
    for (size_t i = 0; i < m_RosebushLayers.size() && i < m_RosebushData.size(); ++i) {
        const SRosebushLayer* layer = m_RosebushLayers[i];
        if (!layer || !layer->m_Enabled) continue;
        for (const STileRosebush& tile : m_RosebushData[i].m_Tiles)
            if (!tile.m_Records.empty()) return true;
    }
    return false;
}

// Fills in what the records need for drawing, once per layer. It returns without marking the layer
// while the texture is not loaded, so RenderRosebushes can call it each frame until it succeeds.
void STerrain::UpdateRosebushLayer(uint32_t index)
{
    SRosebushLayer* layer = index < m_RosebushLayers.size() ? m_RosebushLayers[index] : nullptr;
    if (!layer || layer->m_Prepared == 1 || !layer->m_Material || !layer->m_Material->IsLoaded()) return;
    float width = 256.0f, height = 256.0f;
    // If either size is unknown, both stay at 256, so the proportions are not mixed from a real
    // and an assumed value.
    if (layer->m_Material->GetWidth() != 0 && layer->m_Material->GetHeight() != 0) {
        width = float(layer->m_Material->GetWidth());
        height = float(layer->m_Material->GetHeight());
    }
    const SMatrix4& world = GetWorldMatrix();
    if (index < m_RosebushData.size())
        for (STileRosebush& tile : m_RosebushData[index].m_Tiles)
            for (SRosebush& r : tile.m_Records) {
                r.m_Layer = layer;
                // The largest of the three scales applies to both directions, which keeps the
                // texture's proportions: scale (1, 2, 0.5) with a 256 by 128 texture gives 512 by
                // 256.
                const float m = std::max(r.m_Scale.x, std::max(r.m_Scale.y, r.m_Scale.z));
                r.m_PixelWidth = width * m;
                r.m_PixelHeight = height * m;
                // Copied before seeding, because the seeding call below also takes the packed
                // colour.
                r.m_PackedColour = r.m_Colour;
                // The position is fixed with the world matrix of this moment; a terrain moved
                // later needs its layer prepared again.
                const SVector4 p = SVector4(r.m_Position, 1.0f).Transform(world);
                r.m_WorldPosition = p.w != 0.0f && p.w != 1.0f ? SVector3(p.x / p.w, p.y / p.w, p.z / p.w)
                                                               : SVector3(p.x, p.y, p.z);
                // Seeds from the layer's speed and angle limits, once per record.
                if (r.m_Reseed == 1) {
                    r.m_Reseed = 0;
                    SSeedRoseSway(layer->m_SwaySpeedMin, layer->m_SwaySpeedMax, layer->m_SwayAngleMin,
                                  layer->m_SwayAngleMax, r.m_SwaySpeed, r.m_SwayAngle, r.m_SwayPhase, r.m_PackedColour);
                }
            }
    // Set last. To have the records recomputed, this must be put back to a value other than 1.
    layer->m_Prepared = 1;
}

// Draws nothing: it queues the records of visible tiles in the two batches, which draw them later.
// The indices in visible refer to m_Tiles, and the vegetation tiles are stored in the same order.
void STerrain::RenderRosebushes(IRenderInterface*, SViewport*, const uint32_t* visible, uint32_t count)
{
    if (count == 0) return;
    SGraphic* graphic = SGraphic::Instance();
    const uint32_t frame = graphic ? graphic->GetFrameCount() : 0;
    // One queueing per frame. A second call in the same frame, for instance for another viewport,
    // would put every rose into the batches twice.
    if (m_LastRosebushFrame == frame) return;
    m_LastRosebushFrame = frame;
    for (size_t i = 0; i < m_RosebushLayers.size(); ++i) {
        SRosebushLayer* layer = m_RosebushLayers[i];
        if (!layer || !layer->m_Enabled || i >= m_RosebushData.size() || m_RosebushData[i].m_Tiles.empty() ||
            !layer->m_Material)
            continue;
        STexture* material = layer->m_Material;
        if (!material->IsLoaded()) {
            // A layer whose texture is not ready is left out for this frame. The load is requested
            // once and, while it is pending, handed to the wait hook.
            if (material->IsLoadPending())
                material->WaitLoadHook();
            else
                material->RequestAsyncLoad();
            continue;
        }
        UpdateRosebushLayer(uint32_t(i));
        SHWTerrainRoseBatch* batch = SGetTerrainRoseBatch(material->m_nBlendMode != 0 ? 1 : 0);
        // Selects the entry that the AddRoseData calls below append to, so both calls must go to
        // the same batch with no other layer in between.
        if (!batch || !batch->AddLayer(layer)) continue;
        std::vector<STileRosebush>& tiles = m_RosebushData[i].m_Tiles;
        for (uint32_t v = 0; v < count; ++v) {
            const uint32_t t = visible[v];
            const STerrainTile* tile = t < m_Tiles.size() ? m_Tiles[t] : nullptr;
            // Vegetation only on the two finest levels.
            if (!tile || tile->m_Lod > 1 || t >= tiles.size() || tiles[t].m_Records.empty()) continue;
            // Level 9 draws the full list: for 25 records, 25 / 10 * 10 + min(5, 10) = 25. Level 2
            // would give 2 * 3 + min(5, 3) = 9.
            batch->AddRoseData(&tiles[t], uint32_t(tiles[t].m_Records.size()), 9);
        }
    }
}

// ---- Bend ----------------------------------------------------------------------------------------

void SBendRosebush(SRosebush& r, float dt, bool reached, const SVector3& push, SVector3* axis, float* angle)
{
    // The old angle and velocity are kept aside because both new values are computed from them.
    const float a = r.m_BendAngle, w = r.m_BendVelocity;
    if (!reached) {
        r.m_PushStrength = 0;
        // A rose at rest skips the integration. The axis is still a valid direction, though the
        // angle is 0.
        if (a == 0.0f && w == 0.0f) {
            *axis = SVector3(1, 0, 0);
            *angle = 0;
            return;
        }
        // The spring pulls back to upright. From angle 0.5 at rest with dt 0.1: the angle becomes
        // 0.5 - 0.5 * 20 * 0.5 * 0.01 = 0.45 and the velocity (0 - 1) * 0.85 = -0.85.
        float a2 = TroseClampAngle(a + w * dt + 0.5f * (-TROSE_SPRING * a) * dt * dt);
        float w2 = (w - TROSE_SPRING * a * dt) * (1.0f - TROSE_DAMPING * dt);
        *axis = r.m_BendAxis;
        *angle = a2;
        // Stops the endless small swing. The angle returned by this call is still the one before
        // snapping; the next call returns 0.
        if (a2 * a2 + w2 * w2 < 0.0001f) a2 = w2 = 0;
        r.m_BendAngle = a2;
        r.m_BendVelocity = w2;
        return;
    }
    const float length = push.Length();
    // The angle the spring now aims for grows with the push, up to 1 radian.
    const float target = std::min(1.0f, length);
    // A push that got stronger lengthens the step, so the rose gives way quickly. With strength
    // going from 0 to 1 and dt 0.05, the boost is min(0.2, 1) and the step 0.25. A steady or
    // weakening push adds nothing.
    if (r.m_PushStrength < target) dt += std::min(0.2f, TROSE_SPRING * dt * (target - r.m_PushStrength));
    r.m_PushStrength = target;
    const float a2 = TroseClampAngle(a + w * dt + 0.5f * TROSE_SPRING * (target - a) * dt * dt);
    const float w2 = (w + TROSE_SPRING * (target - a) * dt) * (1.0f - TROSE_DAMPING * dt);
    // The axis is horizontal and at right angles to the push, so the rose tips away from the
    // sphere. A push of almost no length has no direction; the test avoids dividing by it.
    const SVector3 axisTarget = length < 1e-8f ? SVector3(0, 0, 0) : SVector3(0, 1, 0).Cross(push * (1.0f / length));
    // Turns the axis gradually, by 35 percent for a step of 0.05 and fully from 1/7 second on, so
    // that a change of direction does not make the rose jump.
    const float f = std::min(1.0f, std::max(0.0f, 7.0f * dt));
    r.m_BendAxis = r.m_BendAxis + (axisTarget - r.m_BendAxis) * f;
    r.m_BendAngle = a2;
    r.m_BendVelocity = w2;
    *axis = r.m_BendAxis;
    *angle = a2;
}

// ---- Batch ---------------------------------------------------------------------------------------

SHWTerrainRoseBatch::SHWTerrainRoseBatch() : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)) {}

SHWTerrainRoseBatch::~SHWTerrainRoseBatch() = default;

// Must match, in order and size, what SWriteRoseVertices writes; the parts add up to 76 bytes.
int SHWTerrainRoseBatch::GetComponents(SVertexComponent* out) const
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 0);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 1);
    out[2] = SVertexComponent(VCT_FLOAT3, VU_POSITION, 2);
    out[3] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[4] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[5] = SVertexComponent(VCT_FLOAT3, VU_TEXCOORD, 1);
    out[6] = SVertexComponent(VCT_FLOAT4, VU_TEXCOORD, 2);
    return 7;
}

// Layers with the same material and key share an entry, also across terrains, and so share draw
// calls. The selection is cleared first, so after a refusal AddRoseData ignores its calls.
bool SHWTerrainRoseBatch::AddLayer(SRosebushLayer* layer)
{
    m_Current = -1;
    if (!layer) return false;
    SMaterial* material = layer->m_Material;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].m_Material == material && m_Entries[i].m_Key == layer->m_BatchKey) {
            m_Current = int32_t(i);
            return true;
        }
    // A refused layer's records are dropped rather than drawn with another entry's material.
    if (m_Entries.size() >= MAX_ENTRIES) return false;
    m_Entries.emplace_back();
    m_Entries.back().m_Material = material;
    m_Entries.back().m_Key = layer->m_BatchKey;
    m_Current = int32_t(m_Entries.size() - 1);
    return true;
}

// Queues a pointer to the tile's records, not a copy, and adds its vertices to the totals. The
// tile must stay alive until Render has emptied the queue.
void SHWTerrainRoseBatch::AddRoseData(STileRosebush* data, uint32_t count, uint32_t level)
{
    if (!data || count == 0 || m_Current < 0 || size_t(m_Current) >= m_Entries.size()) return;
    count = std::min<uint32_t>(count, uint32_t(data->m_Records.size()));
    const uint32_t vertices = TroseDrawn(count, level) * TroseVerticesEach(level);
    // The sum is taken in 64 bits so that it cannot wrap before the comparison. A list that does
    // not fit is left out whole, while a smaller one after it may still be accepted.
    if (uint64_t(m_ByteTotal) + uint64_t(STRIDE) * vertices >= MAX_BYTES || m_VertexTotal + vertices > MAX_VERTICES)
        return;
    m_VertexTotal += vertices;
    m_ByteTotal += STRIDE * vertices;
    SRoseBatch& e = m_Entries[size_t(m_Current)];
    // Counted in vertices, like the chunks, since Render divides chunks among entries by this
    // number.
    e.m_Count += vertices;
    // m_Queued, not the vector's size, says how many lists are in use.
    if (e.m_Data.size() <= e.m_Queued) e.m_Data.resize(e.m_Queued + 1);
    e.m_Data[e.m_Queued++] = SRoseBatchDataPtr{data, count, level};
}

// Selects the vertex range that the next GetData writes. The revision goes up each time, because
// the same stream object now stands for other contents.
void SHWTerrainRoseBatch::SetChunk(uint32_t first, uint32_t count)
{
    m_ChunkFirst = first;
    m_ChunkCount = count;
    ++m_Revision;
}

// Walks all queued roses in order and writes those in the current chunk, advancing each one's bend
// as it goes. The method is const for the batch, but it changes the records through their
// pointers.
bool SHWTerrainRoseBatch::GetData(void* dst) const
{
    if (m_ChunkCount == 0) return true;
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint32_t end = m_ChunkFirst + m_ChunkCount;
    SOctreeSceneManager* scene = nullptr;
    if (SGraphic* graphic = SGraphic::Instance()) scene = graphic->GetCurrentMapSlot().pScene;
    // Number of the rose's first vertex counted over all entries, the same numbering that the
    // chunks and the entry counts use.
    uint32_t v = 0;
    for (const SRoseBatch& e : m_Entries)
        for (uint32_t q = 0; q < e.m_Queued; ++q) {
            const SRoseBatchDataPtr& list = e.m_Data[q];
            // Clamped to the list's present size in case it became shorter after being queued.
            const uint32_t drawn = std::min(TroseDrawn(list.m_Count, list.m_Level), uint32_t(list.m_Data->m_Records.size()));
            const uint32_t each = TroseVerticesEach(list.m_Level);
            for (uint32_t k = 0; k < drawn; ++k, v += each) {
                // A rose belongs to the chunk in which its first vertex lies and is written whole.
                // The chunk size must therefore be a multiple of the vertices per rose, or the
                // last one would run past the buffer.
                if (v >= end) return true;
                if (v < m_ChunkFirst) continue;
                SRosebush& r = list.m_Data->m_Records[k];
                // Capped so that a rose not drawn for a while resumes with a small step instead of
                // a violent swing. If the chunk is filled again at the same time, dt is 0 and the
                // bend does not advance twice.
                const float dt = std::min(0.1f, m_Time - r.m_LastUpdate);
                r.m_LastUpdate = m_Time;
                SVector3 push(0, 0, 0);
                bool reached = false;
                // Only roses near the eye are tested against the spheres, which keeps the cost
                // down. Farther ones count as not reached and spring back.
                if (scene && (r.m_WorldPosition - m_EyePosition).SquaredLength() < PUSH_DISTANCE_SQ) {
                    int spheres = 0;
                    if (const SSphere* s = scene->GetGridCell(r.m_WorldPosition, &spheres))
                        for (int i = 0; i < spheres; ++i) {
                            const SVector3 d = r.m_WorldPosition - s[i].centre;
                            const float dist = d.Length();
                            // Written as a negation so that a distance that is not a number is
                            // skipped too.
                            if (!(dist < s[i].radius)) continue;
                            reached = true;
                            // Each sphere pushes away from its centre, harder the deeper the rose
                            // is inside: radius 100 and distance 25 give strength 0.75. Pushes add
                            // up. Exactly at the centre there is no direction, so the rose counts
                            // as reached but gets no push.
                            if (dist >= 1e-8f) push = push + d * ((1.0f / dist) * (1.0f - dist / s[i].radius));
                        }
                }
                SVector3 axis;
                float angle = 0;
                SBendRosebush(r, dt, reached, push, &axis, &angle);
                // Returns the position behind the written vertices, where the next rose goes.
                out = SWriteRoseVertices(out, each,
                                         SRoseVertexSource{r.m_WorldPosition, r.m_SwaySpeed, r.m_SwayAngle, r.m_SwayPhase,
                                                           r.m_PackedColour, r.m_PixelWidth, r.m_PixelHeight,
                                                           r.m_ShaderValue, axis, angle});
            }
        }
    return true;
}

// Tested by both PreRender and Render, as the setting or the map may change between the two.
bool SHWTerrainRoseBatch::Ready() const
{
    return SGetEngineCapabilityTable().Current().m_RenderVegetation && SGetCurrentMap() != nullptr;
}

// The time and eye position stored here drive the simulation in GetData, so this has to run before
// an upload. Without a viewport the previous view is kept and just the time moves on.
void SHWTerrainRoseBatch::RecordView(SViewport* viewport)
{
    if (viewport) {
        m_EyePosition = viewport->m_Camera.GetPosition(0);
        m_Forward = viewport->m_Camera.GetDirection(0);
    }
    if (SGraphic* graphic = SGraphic::Instance()) m_Time = graphic->GetEngineTime();
}

// first must lie below the vertex total, or the unsigned difference would wrap. The last chunk is
// simply shorter. m_Uploaded records which chunk the buffer holds, with 0xFFFFFFFF for none.
bool SHWTerrainRoseBatch::Upload(IRenderInterface* ri, uint32_t first, int32_t buffer)
{
    SetChunk(first, std::min(CHUNK_VERTICES, m_VertexTotal - first));
    const bool ok = SUploadRoseChunk(ri, this, buffer);
    m_Uploaded = ok ? first : 0xFFFFFFFFu;
    return ok;
}

// Uploads the first chunk ahead of Render, which then finds it in place. The marker is reset
// first, so a chunk from an earlier frame is not taken for this one.
void SHWTerrainRoseBatch::PreRender(IRenderInterface* ri, SViewport* viewport, int32_t buffer)
{
    m_Uploaded = 0xFFFFFFFFu;
    if (!Ready()) return;
    RecordView(viewport);
    if (m_VertexTotal != 0) Upload(ri, 0, buffer);
}

void SHWTerrainRoseBatch::Render(IRenderInterface* ri, SViewport* viewport, int32_t buffer)
{
    // The queue is dropped even though nothing is drawn, since its pointers must not survive until
    // a later frame.
    if (!Ready()) {
        ClearAll();
        return;
    }
    RecordView(viewport);
    if (m_VertexTotal == 0) return;
    for (uint32_t first = 0; first < m_VertexTotal; first += CHUNK_VERTICES) {
        // The chunk from PreRender is used as it is; later ones replace it in the same buffer, so
        // each must be drawn before the next is uploaded. A failed upload ends the drawing, but
        // the clean-up below still runs.
        if (m_Uploaded != first && !Upload(ri, first, buffer)) break;
        SetChunk(first, std::min(CHUNK_VERTICES, m_VertexTotal - first));
        // The vertices are built from world positions, so the terrain's own matrix must not be
        // applied again.
        ri->SetTransform(0, SMatrix4());
        ri->SetIndexStream(nullptr);
        if (!ri->SetDynamicVertexStream(15, this, buffer)) break;
        // Cuts the chunk where the material changes. An entry that crosses the end of a chunk is
        // drawn in two parts, one from each upload.
        SForEachChunkPiece(
            uint32_t(m_Entries.size()), [&](uint32_t i) { return m_Entries[i].m_Count; }, m_ChunkFirst, m_ChunkCount,
            [&](uint32_t i, uint32_t at, uint32_t count) {
                ri->SetLightingState(0, 0, 0, 0, nullptr, 0);
                if (ri->SetMaterial(m_Entries[i].m_Material)) ri->DrawPrimitive(3, int32_t(at), int32_t(count / 3), 0);
            });
    }
    ri->SetDynamicVertexMode(0, buffer);
    // The queued lists point into the terrains: nothing is kept past the frame that queued it.
    m_Entries.clear();
    m_Current = -1;
    m_VertexTotal = m_ByteTotal = 0;
    m_Uploaded = 0xFFFFFFFFu;
}

// Besides the queue, this puts the chunk range, the marker and the distance back to their starting
// values, which the end of Render leaves alone.
void SHWTerrainRoseBatch::ClearAll()
{
    m_Entries.clear();
    m_Current = -1;
    m_VertexTotal = m_ByteTotal = 0;
    m_ChunkFirst = m_ChunkCount = 0;
    m_Uploaded = 0xFFFFFFFFu;
    m_Marker = -1;
    m_Distance = 4000.0f;
}

// Null for any other number, and also before creation and after destruction, so callers have to
// test the result.
SHWTerrainRoseBatch* SGetTerrainRoseBatch(int32_t which)
{
    return which == 0 || which == 1 ? s_TerrainRoseBatches[which] : nullptr;
}

// May be called again: existing batches are kept and merely entered in the slots of the given set.
void SCreateTerrainRoseBatches(SSceneBatches& batches)
{
    for (SHWTerrainRoseBatch*& b : s_TerrainRoseBatches)
        if (!b) b = new SHWTerrainRoseBatch;
    batches.pSlots[SCENE_BATCH_TERRAIN_ROSE_A] = s_TerrainRoseBatches[0];
    batches.pSlots[SCENE_BATCH_TERRAIN_ROSE_B] = s_TerrainRoseBatches[1];
}

// The slots are emptied before the batches are deleted, so the set is not left with pointers to
// freed objects.
void SDestroyTerrainRoseBatches(SSceneBatches& batches)
{
    batches.pSlots[SCENE_BATCH_TERRAIN_ROSE_A] = nullptr;
    batches.pSlots[SCENE_BATCH_TERRAIN_ROSE_B] = nullptr;
    for (SHWTerrainRoseBatch*& b : s_TerrainRoseBatches) {
        delete b;
        // Makes SGetTerrainRoseBatch return null from here on, and lets the batches be created
        // anew.
        b = nullptr;
    }
}
