// SSpriteEmitter: its body, cloning, point vertices and the draw alone.
#include "engine/effect/emitters/sprite_emitter.h"

#include <algorithm>
#include <cstring>

#include "engine/effect/body_io.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/special_material.h"

// Draws each live particle as a single point whose position is already in world space. Render
// counts the live particles, stores the count in the vertex stream and offers the emitter to the
// batch; if that declines, it uploads the stream and draws with a temporary point-sprite material.
// The stream builds its vertices from the particle pool when GetData is called, so the count and
// the pool can differ by then, and GetData allows for that.
ZNV_IMPLEMENT_CLASS(SSpriteEmitter)

uint32_t SFillSpriteVertices(SSpriteEmitter* e, SViewport* viewport, uint32_t particles, SSpriteVertex* out)
{
    if (out == nullptr || viewport == nullptr || e->m_nSlotCount == 0)
        return 0;
    const SMatrix4 w = SEmitterParticleToWorld(e);
    const int32_t n = std::min<int32_t>(e->m_nHighWater, static_cast<int32_t>(e->m_Particles.size()));
    uint32_t done = 0;
    for (int32_t i = 0; i < n && done < particles; ++i) {
        const SParticle& p = e->m_Particles[static_cast<size_t>(i)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        // The output index advances for live particles only, so the points are packed without gaps
        // whatever slots they came from.
        SSpriteVertex& v = out[done++];
        const SVector3 world = p.m_Position.TransformProject(w);
        v.m_Position[0] = world.x;
        v.m_Position[1] = world.y;
        v.m_Position[2] = world.z;
        float colour[4];
        SEmitterVertexColour(e, p.m_Color, colour);
        v.m_Colour = SPackVertexColour(colour);
        // A point has one size, so only the x component counts.
        v.m_Size = p.m_Size.x;
    }
    return done * sizeof(SSpriteVertex);
}

bool SSpriteEmitterVertexStream::GetData(void* dst) const
{
    const uint32_t size = GetDataSize();
    if (dst == nullptr || size == 0 || m_pEmitter == nullptr)
        return false;
    const uint32_t written = SFillSpriteVertices(static_cast<SSpriteEmitter*>(m_pEmitter), m_pViewport, m_nParticles,
                                                 static_cast<SSpriteVertex*>(dst));
    // If fewer particles are alive than were counted, the remaining points become zero-sized and
    // colourless rather than leftover data.
    if (written < size)
        std::memset(static_cast<uint8_t*>(dst) + written, 0, size - written);
    return true;
}

int SSpriteEmitterVertexStream::GetComponents(SVertexComponent* out) const
{
    // The order follows SSpriteVertex: 12 bytes of position, 4 of colour and 4 of size make up the
    // 20-byte stride.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[2] = SVertexComponent(VCT_FLOAT1, 4);  // point size
    return 3;
}

void SSpriteEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    io.Fields(m_PointFlag, m_PointParams);
}

int SSpriteEmitter::Clone(SGraphicObject* target)
{
    // The base clone comes first and the kind check guards the cast below; either one failing
    // returns 0.
    if (!SParticleEmitter::Clone(target) || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SSpriteEmitter)))
        return 0;
    SSpriteEmitter* to = static_cast<SSpriteEmitter*>(target);
    to->m_PointFlag = m_PointFlag;
    std::memcpy(to->m_PointParams, m_PointParams, sizeof(m_PointParams));
    return 1;
}

uint32_t SSpriteEmitter::GetMemBytes() { return SParticleEmitter::GetMemBytes() + sizeof(*this); }

void SSpriteEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
}

void SSpriteEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible || m_nSlotCount == 0 || m_nHighWater < 1)
        return;
    const uint32_t n = static_cast<uint32_t>(SCountLiveParticles(this));
    if (n == 0)
        return;
    // The stream must describe this draw before the emitter is offered to the batch or uploaded,
    // since both the size and the contents come from it.
    m_VertexStream.m_pEmitter = this;
    m_VertexStream.m_pViewport = viewport;
    m_VertexStream.m_nParticles = n;
    // The renderer is tested after the collecting, so the batch can take the emitter even when no
    // renderer is passed.
    if (SCollectEmitter(this, 0, viewport) || ri == nullptr)
        return;
    // The vertices are already in world space, so an identity transform keeps them from being
    // moved twice.
    ri->SetTransform(0, SMatrix4());
    if (SUploadEmitterInPass(ri, &m_VertexStream, nullptr))
        return;
    m_VertexStream.Touch();
    // As a stream list, so that the dynamic stream keeps its red-first colour bytes.
    SVertexStream* streams[1] = {&m_VertexStream};
    // Points need no indices, so the index stream is cleared along with setting the vertices.
    if (!ri->SetVertexStreams(9, streams, 1) || !ri->SetIndexStream(nullptr))
        return;
    // The point-sprite material lives for this draw only; it holds no references.
    SPointSpriteMaterial material;
    material.m_nPointFlag = m_PointFlag;
    std::memcpy(material.m_afPoint, m_PointParams, sizeof(m_PointParams));
    material.m_pParticleMaterial = m_Material;
    // The draw must stay inside this scope, while the local material still exists. If the material
    // is refused, nothing is drawn.
    if (ri->SetMaterial(&material))
        ri->DrawPrimitive(0, 0, static_cast<int32_t>(n), 0);
}

int SSpriteEmitter::FillVertices(void* dst)
{
    if (!m_VertexStream.GetData(dst))
        return 0;
    return static_cast<int>(m_VertexStream.GetDataSize());
}
