// Shared drawing helpers of the emitter kinds.
#include "engine/effect/emitter_draw.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/particle_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/special_material.h"
#include "engine/graphic/graphic.h"
#include "engine/world/emitter_batch.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/post_render.h"

// Turns an emitter's state into what the render interface draws: matrices, colours, strip vertices
// and indices, and the final draw calls. The owner effect supplies the world matrix, tint and
// fade, and the helpers that use it also work without one. A strip is laid by SStripLayout, one
// Put per point pair and then Finish, and SFillStripIndices joins the pairs into triangles.
// Drawing goes through SDrawEmitterAlone, or in the dynamic-buffer pass through an upload and a
// later SDrawEmitterFast; both end in DrawBound.
SMatrix4 SEmitterParticleToWorld(SParticleEmitter* emitter)
{
    SMatrix4 t;
    t.MakeTransform(emitter->m_Position, SVector3(1, 1, 1), emitter->m_Rotation);
    SEffect* owner = emitter->m_pOwner;
    if (owner == nullptr)
        return t;
    const SMatrix4 world = owner->GetWorldMatrix();
    if (emitter->m_LocalSpace == 1)
        return t * world;
    const SMatrix4 inverse = owner->GetInverseWorldMatrix();
    // Factors apply from left to right. With an identity emitter transform the inverse and the
    // world matrix cancel, so particles already in world space stay where they are when the owner
    // moves.
    return inverse * t * world;
}

void SEmitterVertexColour(const SParticleEmitter* emitter, const float in[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = in[i];
    const SEffect* owner = emitter->m_pOwner;
    if (owner == nullptr)
        return;
    if (emitter->m_UseEffectColor) {
        const SColor& c = owner->GetLightColour();
        out[0] *= c.r;
        out[1] *= c.g;
        out[2] *= c.b;
        out[3] *= c.a;
    }
    const uint32_t mode = emitter->m_nBlendMode;
    // Blend mode 0 does not fade. At a fade of 0.25, modes 1 and 2 turn alpha 0.8 into 0.2, while
    // other modes keep alpha and turn red 1.0 into 0.25.
    if ((owner->GetFadeFlags() & 1) && mode != 0) {
        const float f = owner->GetFadeAlpha();
        if (mode == 1 || mode == 2) {
            out[3] *= f;
        } else {
            out[0] *= f;
            out[1] *= f;
            out[2] *= f;
        }
    }
}

uint32_t SPackVertexColour(const float c[4])
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float v = c[i] * 255.0f;
        // NaN and negative values give 0.
        const uint32_t b = v >= 255.0f ? 255u : (v > 0.0f ? static_cast<uint32_t>(v) : 0u);
        // Channel i lands in byte i: the colour (1, 0.5, 0, 1) gives bytes 255, 127, 0, 255 and
        // packs to 0xFF007FFF.
        packed |= b << (8 * i);
    }
    return packed;
}

// The order must match the fields of SStripVertex: 12 bytes of position, 4 of colour and 8 of
// texture coordinates. The caller's array needs room for three entries.
int SStripVertexComponents(SVertexComponent* out)
{
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 3;
}

namespace {

// Length so far of each edge of the strip being laid: a at 2k, b at 2k + 1.
std::vector<float>& StripLengths()
{
    // Shared by every layout and kept between strips to save allocations. A second by-length
    // layout begun before the first has finished would overwrite its lengths.
    static std::vector<float> lengths;
    return lengths;
}

}  // namespace

SStripLayout::SStripLayout(SStripVertex* strip, uint32_t points, uint32_t colour, float scaleU, float scaleV,
                           bool byLength)
    : m_pStrip(strip), m_nPoints(points), m_Colour(colour), m_fScaleU(scaleU), m_fScaleV(scaleV), m_bByLength(byLength)
{
    // Zeroed so that pair 0 starts both edges at length 0.
    if (byLength)
        StripLengths().assign(2 * static_cast<size_t>(points), 0.0f);
}

// With texture by length, pairs must come in rising order from 0, because each length builds on
// the pair before it and on the points remembered from the last call.
void SStripLayout::Put(uint32_t k, const SVector3& a, const SVector3& b, float along, const SVector3& measuredA,
                       const SVector3& measuredB)
{
    if (m_bByLength)
        along = 0.0f;
    const SVector3 edges[2] = {a, b};
    for (int side = 0; side < 2; ++side) {
        SStripVertex& v = m_pStrip[2 * k + side];
        v.m_Position[0] = edges[side].x;
        v.m_Position[1] = edges[side].y;
        v.m_Position[2] = edges[side].z;
        v.m_Colour = m_Colour;
        v.m_Tex[0] = along * m_fScaleU;
        v.m_Tex[1] = side == 0 ? 0.0f : m_fScaleV;
    }
    if (m_bByLength && k > 0) {
        std::vector<float>& length = StripLengths();
        // Entry 2k - 2 is the same edge one pair back. Steps of 3 and then 1 along edge a give the
        // lengths 0, 3 and 4.
        length[2 * k] = length[2 * k - 2] + (measuredA - m_PreviousA).Length();
        length[2 * k + 1] = length[2 * k - 1] + (measuredB - m_PreviousB).Length();
    }
    m_PreviousA = measuredA;
    m_PreviousB = measuredB;
}

void SStripLayout::Finish()
{
    const uint32_t N = m_nPoints;
    // Fewer than three pairs have no inner pair to adjust. The test also keeps N - 1 below from
    // wrapping when N is 0.
    if (!m_bByLength || N < 3)
        return;
    const std::vector<float>& length = StripLengths();
    const float totalA = length[2 * (N - 1)], totalB = length[2 * (N - 1) + 1];
    for (uint32_t k = 1; k + 1 < N; ++k) {
        // Each edge is divided by its own total, so the two edges of a bend are textured evenly.
        // Lengths 0, 3 and 4 with scaleU 1 give the middle point u = 0.75. An edge of no length is
        // skipped to avoid dividing by zero.
        if (totalA > 0.0f)
            m_pStrip[2 * k].m_Tex[0] = length[2 * k] / totalA * m_fScaleU;
        if (totalB > 0.0f)
            m_pStrip[2 * k + 1].m_Tex[0] = length[2 * k + 1] / totalB * m_fScaleU;
    }
}

uint16_t* SFillStripIndices(uint16_t* out, uint32_t first, uint32_t points)
{
    // Written as s + 1 < points so that 0 points gives no quads, where points - 1 would wrap. With
    // first 0, the first quad is 0, 1, 2, 1, 3, 2 and the second 2, 3, 4, 3, 5, 4. Indices are cut
    // to 16 bits, so first + 2 x points - 1 must not pass 65535.
    for (uint32_t s = 0; s + 1 < points; ++s) {
        const uint32_t a = first + 2 * s;
        const uint32_t pattern[6] = {a, a + 1, a + 2, a + 1, a + 3, a + 2};
        for (uint32_t v : pattern)
            *out++ = static_cast<uint16_t>(v);
    }
    return out;
}

int32_t SCountLiveParticles(const SParticleEmitter* emitter)
{
    int32_t n = emitter->m_nHighWater;
    // The mark is held to the number of slots, so the loop cannot read past the array.
    if (n > static_cast<int32_t>(emitter->m_Particles.size()))
        n = static_cast<int32_t>(emitter->m_Particles.size());
    int32_t live = 0;
    for (int32_t i = 0; i < n; ++i)
        if (emitter->m_Particles[static_cast<size_t>(i)].m_Flags & SParticle::FLAG_ALIVE)
            ++live;
    return live;
}

SQuaternion SEulerTurnYXZ(const SVector3& angles)
{
    float s[3], c[3];
    // A quaternion stores the sine and cosine of half the angle it turns by, hence the 0.5.
    SFastSinCos(&s[0], &c[0], angles.x * 0.5f);
    SFastSinCos(&s[1], &c[1], angles.y * 0.5f);
    SFastSinCos(&s[2], &c[2], angles.z * 0.5f);
    return SQuaternion(0, s[1], 0, c[1]) * SQuaternion(s[0], 0, 0, c[0]) * SQuaternion(0, 0, s[2], c[2]);
}

SQuaternion SParticleSpin(const SParticle& particle)
{
    // The angles are added axis by axis before the conversion, which is not the same as
    // multiplying two separate turns.
    return SEulerTurnYXZ(particle.m_InitialRotation + particle.m_Rotation);
}

SVector3 SEmitterBoxSize(const SBox& box, bool half)
{
    // Tested before the finite check, so that an infinite box reports an infinite size and not the
    // zero given to other boxes that are not finite.
    if (box.IsInfinite()) {
        const float inf = std::numeric_limits<float>::infinity();
        return SVector3(inf, inf, inf);
    }
    if (!box.IsFinite())
        return SVector3(0, 0, 0);
    return half ? (box.max - box.min) * 0.5f : box.max - box.min;
}

float SEmitterLargestSize(const SParticleEmitter* emitter)
{
    const SRangeVector& r = emitter->m_SizeRange;
    float t = std::max(r.x.first, r.x.second);
    // For x 1 to 2, y 3 to 5 and z 0 to 1 the answer is 2 with uniform size and 5 without, since y
    // and z count only in the second case.
    if (!emitter->m_UniformSize)
        t = std::max({t, r.y.first, r.y.second, r.z.first, r.z.second});
    return t;
}

SVector3 SEmitterEyePosition(const SParticleEmitter* emitter, SViewport* viewport)
{
    SVector3 eye = viewport->m_Camera.GetPosition(0);
    const SEffect* owner = emitter->m_pOwner;
    // The owner's position is taken off first and its rotation undone after. For an unrotated
    // owner at (10, 0, 0), an eye at (12, 0, 0) becomes (2, 0, 0).
    if (emitter->m_LocalSpace == 1 && owner != nullptr)
        eye = owner->GetRotation().Inverse() * (eye - owner->GetPosition());
    return eye;
}

// On false nothing was queued, and the caller has to draw the emitter itself. An emitter without
// an owner goes to the other list, not the map's.
bool SCollectEmitter(SParticleEmitter* emitter, uint32_t kind, SViewport* viewport)
{
    const SEffect* owner = emitter->m_pOwner;
    const int32_t which = owner && owner->GetSkyFlag() ? EMITTER_BATCH_MAP : EMITTER_BATCH_OTHER;
    SEmitterBatch* list = SGetEmitterBatch(which);
    if (!list || !list->IsCollecting())
        return false;
    list->AddEmitter(kind, emitter, viewport);
    return true;
}

void SAddDistortEmitter(SParticleEmitter* emitter)
{
    SGraphic* graphic = SGraphic::Instance();
    // The cast gives null both when there is no post render and when it is of another type; the
    // emitter is then not added.
    SRenderPostProcessor* chain = graphic ? dynamic_cast<SRenderPostProcessor*>(graphic->GetPostRender()) : nullptr;
    if (!chain)
        return;
    const SEngineCapability& level = SGetEngineCapabilityTable().Current();
    SPostEffectDistortVertexStream::AddEmitter(&chain->GetDistortBatch(), emitter,
                                               level.m_UsePostRender && level.m_UsePostNoiseEffect);
}

void SEmitterSetNoiseOffset(SParticleEmitter* emitter)
{
    SParticleMaterial* m = emitter->m_Material;
    if (m && m->IsKindOf(&ZNV_RUNTIME_CLASS(SNoiseParticelMaterial))) {
        SNoiseParticelMaterial* noise = static_cast<SNoiseParticelMaterial*>(m);
        noise->m_afCurrentTime[0] = emitter->m_afNoiseOffset[0];
        noise->m_afCurrentTime[1] = emitter->m_afNoiseOffset[1];
    }
}

namespace {

constexpr int32_t UI_PASS_DYNAMIC_BUFFER = 5;

bool DrawBound(IRenderInterface* ri, SParticleEmitter* emitter, SEmitterIndexStream* indices, int32_t primitive,
               int32_t count)
{
    // The offset has to be in the material before SetMaterial hands it over. Emitters sharing one
    // material would otherwise draw with the offset of whichever wrote it last.
    SEmitterSetNoiseOffset(emitter);
    if (!ri->SetMaterial(emitter->m_Material))
        return false;
    // The stream's offset is in bytes and its indices take two each, so an offset of 96 starts at
    // index 48.
    const int32_t firstIndex = indices ? static_cast<int32_t>(indices->GetOffset() / 2) : 0;
    return ri->DrawPrimitive(primitive, 0, count, firstIndex);
}

}  // namespace

// False means that no upload pass is running and nothing was done, so the caller goes on to draw.
bool SUploadEmitterInPass(IRenderInterface* ri, SVertexStream* vertices, SIndexStream* indices)
{
    const SGraphic* graphic = SGraphic::Instance();
    if (graphic == nullptr || !graphic->IsDynamicBufferPass())
        return false;
    ri->AddDynamicVertexStream(vertices, UI_PASS_DYNAMIC_BUFFER);
    if (indices)
        ri->AddDynamicIndexStream(indices, UI_PASS_DYNAMIC_BUFFER);
    return true;
}

bool SDrawEmitterAlone(IRenderInterface* ri, SParticleEmitter* emitter, int32_t vertexFormat,
                       SEmitterVertexStream* vertices, SEmitterIndexStream* indices, int32_t primitive, int32_t count)
{
    ri->SetTransform(0, SMatrix4());
    // True here means uploaded, not drawn: the steps below are skipped and the streams' revisions
    // stay as they were.
    if (SUploadEmitterInPass(ri, vertices, indices))
        return true;
    // Raises the revision and marks the stream dynamic before it is bound, so that data cached
    // under the old revision is not taken for current.
    vertices->Touch();
    // Bound as a stream list: a dynamic stream goes through the ring as written, colour bytes
    // red first, where the single-stream bind would upload it as a static stream of the engine's
    // blue-first colours and swap red and blue.
    SVertexStream* streams[1] = {vertices};
    if (!ri->SetVertexStreams(vertexFormat, streams, 1))
        return false;
    if (indices)
        indices->Touch();
    // Called for null too, so that the index stream of an earlier draw does not stay bound.
    if (!ri->SetIndexStream(indices))
        return false;
    return DrawBound(ri, emitter, indices, primitive, count);
}

// Draws what an earlier upload put in the shared buffers, so the streams are not touched. It sets
// no world transform either: the one in force when it is called applies.
bool SDrawEmitterFast(IRenderInterface* ri, SParticleEmitter* emitter, int32_t vertexFormat,
                      SEmitterVertexStream* vertices, SEmitterIndexStream* indices, int32_t vertexBuffer,
                      int32_t indexBuffer, int32_t primitive, int32_t count)
{
    if (!ri->SetDynamicVertexStream(vertexFormat, vertices, vertexBuffer))
        return false;
    if (indices) {
        if (!ri->SetDynamicIndexStream(indices, indexBuffer))
            return false;
    } else if (!ri->SetIndexStream(nullptr)) {
        return false;
    }
    return DrawBound(ri, emitter, indices, primitive, count);
}
