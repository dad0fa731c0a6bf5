// SMeshEmitter: its body, bounds, the copies' vertex and index fills and their drawing.
#include "engine/effect/emitters/mesh_emitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fast_math.h"
#include "engine/core/frustum.h"
#include "engine/core/graphic_log.h"
#include "engine/effect/body_io.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitter_draw.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/graphic/special_material.h"
#include "engine/world/static_mesh.h"

// Writes a copy of one static mesh per living particle into a single vertex stream and a single
// index stream. Render counts the living particles, sizes both streams and then lets the collector
// or the shared pass take them, or else draws them itself section by section. The streams reach
// back through m_pEmitter to BuildVertices and BuildIndices when their data is fetched. Both
// builders walk the slots in the same order and skip the same dead ones, which is what makes the
// indices of a copy meet its own vertices.
ZNV_IMPLEMENT_CLASS(SMeshEmitter)

namespace {

// Turn about one axis by the whole angle, from the sine table.
SQuaternion MeshAxisTurn(int axis, float angle)
{
    float s, c;
    // A unit quaternion holds the half angle: a quarter turn about y gives y = 0.707 and w =
    // 0.707.
    SFastSinCos(&s, &c, angle * 0.5f);
    SQuaternion q(0, 0, 0, c);
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return q;
}

}  // namespace

SMeshEmitter::SMeshEmitter()
{
    m_MaxParticles = 1;
    m_SizeRange = SRangeVector(1.0f);
    // The streams are members and point back at the emitter that contains them, so these pointers
    // hold for the emitter's whole life.
    m_VertexStream.m_pEmitter = this;
    m_IndexStream.m_pEmitter = this;
}

SMeshEmitter::~SMeshEmitter() { SetParticleMesh(nullptr); }

void SMeshEmitter::SetParticleMesh(SStaticMesh* mesh)
{
    // The new mesh is referenced before the old one is released; setting the same mesh again could
    // otherwise drop its last reference.
    if (mesh)
        mesh->AddRef();
    if (m_ParticleMesh)
        m_ParticleMesh->Release();
    m_ParticleMesh = mesh;
}

void SMeshEmitter::Serialize(SArchive& archive)
{
    SParticleEmitter::Serialize(archive);
    SBodyIO io(archive);
    // The same call reads and writes, so the order of the fields is the stored layout; changing it
    // breaks existing bodies.
    io.Fields(m_MeshReserved0, m_SkipDraw, m_MeshReserved1, m_MeshReserved2, m_MeshReserved3, m_MeshFacing,
              m_MeshFacingAxis, m_MeshOffset);
    if (io.Storing()) {
        SWriteObjectRef(archive, m_ParticleMesh);
    } else if (io.Ok()) {
        // A reference of another class is dropped.
        SStaticMesh* mesh = SReadObjectRefOf<SStaticMesh>(archive);
        // The old mesh is released first. The one just read brings its reference with it and is
        // assigned directly, since SetParticleMesh would add a second.
        SetParticleMesh(nullptr);
        m_ParticleMesh = mesh;
        // Read with the effect's other files, not when the first update finds it missing.
        SRequestLoadAhead(mesh);
    }
}

int SMeshEmitter::Clone(SGraphicObject* target)
{
    if (!SParticleEmitter::Clone(target) || target == nullptr || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SMeshEmitter)))
        return 0;
    SMeshEmitter* to = static_cast<SMeshEmitter*>(target);
    to->m_MeshReserved0 = m_MeshReserved0;
    to->m_SkipDraw = m_SkipDraw;
    to->m_MeshReserved1 = m_MeshReserved1;
    to->m_MeshReserved2 = m_MeshReserved2;
    to->m_MeshReserved3 = m_MeshReserved3;
    to->m_MeshFacing = m_MeshFacing;
    to->m_MeshFacingAxis = m_MeshFacingAxis;
    to->m_MeshOffset = m_MeshOffset;
    // The clone shares the mesh under its own reference. When this emitter has none, the target
    // keeps what it had.
    if (m_ParticleMesh)
        to->SetParticleMesh(m_ParticleMesh);
    return 1;
}

void SMeshEmitter::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    if (result == 0)
        SGraphicLogLine() << "SStaticmeshEmitter Load Failed! Name : " << GetName();
    SParticleEmitter::FileOverlapAsynComplete(data, result);
}

uint32_t SMeshEmitter::GetMemBytes() { return SParticleEmitter::GetMemBytes() + sizeof(*this); }

void SMeshEmitter::Init(int capacity)
{
    SParticleEmitter::Init(capacity);
    // With nothing to draw or no mesh, m_MeshSize keeps its former value and still scales the
    // collision extent below.
    if (!m_SkipDraw && m_ParticleMesh)
        m_MeshSize = SEmitterBoxSize(m_ParticleMesh->m_BoundingBox, false);
    // The collision extent is a fraction of the mesh per axis: 0.5 on a side of 40 gives 20.
    m_CollisionExtentCopy = SVector3(m_CollisionExtent.x * m_MeshSize.x, m_CollisionExtent.y * m_MeshSize.y,
                                     m_CollisionExtent.z * m_MeshSize.z);
}

// Moves the load along and answers for this call only: even after WaitLoadHook the result is
// false, so the mesh is used from the next call that finds it loaded. A failed load is not
// requested again here.
bool SMeshEmitter::MeshReady()
{
    SStaticMesh* mesh = m_ParticleMesh;
    if (mesh == nullptr)
        return false;
    if (mesh->IsLoaded())
        return true;
    if (mesh->IsLoadPending())
        mesh->WaitLoadHook();
    else if (!mesh->IsLoadFailed())
        mesh->RequestAsyncLoad();
    return false;
}

void SMeshEmitter::Update(float dt)
{
    if (m_bHidden)
        return;
    SParticleEmitter::Update(dt);
    if (m_fDelayLeft > 0.0f)
        return;
    SEffect* owner = m_pOwner;
    // A null box has no extent to grow, so it is left to the merge below. Otherwise the growth is
    // the largest particle size times the longest mesh side: size 2 with a mesh of 10 by 40 by 5
    // gives a factor of 80.
    if (owner && !owner->GetLocalBox().IsNull()) {
        const float grow = SEmitterLargestSize(this) * std::max({m_MeshSize.x, m_MeshSize.y, m_MeshSize.z});
        owner->LocalBoxExpand(m_LargestExtent * grow);
    }
    if (m_ParticleMesh == nullptr || m_ParticleMesh->IsLoadFailed() || !MeshReady() || owner == nullptr)
        return;
    // The slots visited are bounded by both the capacity and the high-water mark, and the particle
    // list must really hold that many.
    const int32_t k = std::min(m_nCapacity, m_nHighWater);
    if (k < 1 || k > static_cast<int32_t>(m_Particles.size()))
        return;
    // The merge starts from the owner's present box, so this step can only widen it. Slots are
    // taken without a look at FLAG_ALIVE, so a dead particle's last place counts too.
    SBox box = owner->GetLocalBox();
    for (int32_t i = 0; i < k; ++i) {
        const SParticle& p = m_Particles[static_cast<size_t>(i)];
        SMatrix4 m;
        m.MakeTransform(p.m_Position, p.m_Size, m_UseRotation ? SParticleSpin(p) : SQuaternion());
        SBox meshBox = m_ParticleMesh->m_BoundingBox;
        meshBox.TransByMatrix(m);
        box.Merge(meshBox);
    }
    owner->SetLocalBox(box);
}

int SMeshEmitterVertexStream::GetComponents(SVertexComponent* out) const
{
    // The components must match the layout of SMeshEmitterVertex that BuildVertices fills: 12 + 12
    // + 4 + 8 = 36 bytes.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_UBYTE4N, VU_COLOR);
    out[3] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD);
    return 4;
}

// Capacity and result are counted in vertices, and only whole copies are written. The viewport
// matters only for camera facing; without one those copies stay unturned.
uint32_t SMeshEmitter::BuildVertices(SMeshEmitterVertex* out, uint32_t capacity, SViewport* viewport) const
{
    const SStaticMesh* mesh = m_ParticleMesh;
    if (mesh == nullptr || out == nullptr)
        return 0;
    const std::vector<SStaticMeshVertex>& verts = mesh->m_VertexStream.GetArray();
    const std::vector<SStaticMeshUV>& uvs = mesh->m_UVStreams[0].GetArray();
    const uint32_t count = static_cast<uint32_t>(verts.size());
    if (count == 0)
        return 0;

    SEffect* owner = m_pOwner;
    SMatrix4 L;
    L.MakeTransform(m_Position, SVector3(1, 1, 1), m_Rotation);
    SMatrix4 K;
    // K takes a placed particle to its final space. Matrices apply from left to right: local
    // particles go through the emitter's placement L and then the owner, while world particles are
    // first brought into the owner's space, so that L acts there too. With an identity L the
    // owner's inverse and matrix cancel and the particle stays where it was.
    if (owner == nullptr) {
        K = L;
    } else if (m_MeshFacing == 1) {
        // Facing the camera leaves the owner's rotation out, so that the copies keep facing it.
        SMatrix4 A, inverseA;
        A.MakeTransform(owner->GetPosition(), owner->GetScale(), SQuaternion());
        inverseA.MakeInverseAffine(owner->GetPosition(), owner->GetScale(), SQuaternion());
        K = m_LocalSpace ? L * A : inverseA * L * A;
    } else {
        const SMatrix4 W = owner->GetWorldMatrix();
        K = m_LocalSpace ? L * W : owner->GetInverseWorldMatrix() * L * W;
    }

    SQuaternion cameraFacing;
    if (m_MeshFacing == 1 && viewport != nullptr) {
        SVector3 d = viewport->m_Camera.GetDirection(0);
        // Dropping the height leaves a pitch of 0, so the copies turn about the vertical axis
        // only.
        if (m_MeshFacingAxis == 1)
            d.y = 0.0f;
        const float len = d.Length();
        // A camera looking straight up or down has no length left after that; the zero vector then
        // keeps the facing at identity instead of dividing by zero.
        d = len < 1e-8f ? SVector3(0, 0, 0) : d * (1.0f / len);
        if (d.SquaredLength() > 0.0f) {
            // Yaw is measured from +Z: a direction of (1, 0, 0) gives a yaw of 90 degrees and a
            // pitch of 0.
            const float yaw = std::atan2(d.x, d.z);
            const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
            cameraFacing = MeshAxisTurn(1, yaw) * MeshAxisTurn(0, -pitch);
        }
    }

    const SEffect* fadeOwner = owner;
    const bool fading = fadeOwner && (fadeOwner->GetFadeFlags() & SSceneNode::FADE_ACTIVE);
    uint32_t written = 0;
    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    for (int32_t i = 0; i < slots; ++i) {
        const SParticle& p = m_Particles[static_cast<size_t>(i)];
        if (!(p.m_Flags & SParticle::FLAG_ALIVE))
            continue;
        // A copy that does not fit whole is not begun: with 40 vertices per copy and room for 100,
        // two are written and 80 is returned.
        if (written + count > capacity)
            break;
        float c[4] = {p.m_Color[0], p.m_Color[1], p.m_Color[2], p.m_Color[3]};
        if (m_UseEffectColor && owner) {
            const SColor& light = owner->GetLightColour();
            c[0] *= light.r;
            c[1] *= light.g;
            c[2] *= light.b;
            c[3] *= light.a;
        }
        if (fading) {
            const float f = fadeOwner->GetFadeAlpha();
            // Blend modes up to 2 fade through alpha; the others have their colour darkened and
            // keep their alpha.
            if (m_nBlendMode <= 2) {
                c[3] *= f;
            } else {
                c[0] *= f;
                c[1] *= f;
                c[2] *= f;
            }
        }
        const uint32_t colour = SPackVertexColour(c);

        SQuaternion facing;
        if (m_MeshFacing == 1) {
            facing = cameraFacing;
        } else if (m_MeshFacing == 2) {
            // Direction facing turns the mesh's +Z (axis 0) or +Y (axis 1) onto the particle's
            // direction; other axis values leave it unturned.
            if (m_MeshFacingAxis == 0)
                facing = SVector3(0, 0, 1).GetQuaternionTo(p.m_Direction, SVector3(0, 0, 0));
            else if (m_MeshFacingAxis == 1)
                facing = SVector3(0, 1, 0).GetQuaternionTo(p.m_Direction, SVector3(0, 0, 0));
        }
        const SQuaternion turn = facing * (m_UseRotation ? SParticleSpin(p) : SQuaternion());
        SMatrix4 offset, placed;
        offset.MakeTranslation(m_MeshOffset);
        placed.MakeTransform(p.m_Position, p.m_Size, turn);
        // The mesh offset applies before size and turn, so it scales and rotates with the
        // particle: an offset of 10 at size 2 ends up 20 away from the particle's position.
        const SMatrix4 M = offset * placed * K;

        for (uint32_t j = 0; j < count; ++j) {
            const SStaticMeshVertex& v = verts[j];
            const SVector3 pos = SVector3(v.x, v.y, v.z).TransformProject(M);
            const SVector3 nrm = SVector3(v.nx, v.ny, v.nz).TransformNormal(M);
            SMeshEmitterVertex& o = out[written + j];
            o.m_Position[0] = pos.x;
            o.m_Position[1] = pos.y;
            o.m_Position[2] = pos.z;
            o.m_Normal[0] = nrm.x;
            o.m_Normal[1] = nrm.y;
            o.m_Normal[2] = nrm.z;
            o.m_Colour = colour;
            // A mesh with fewer texture coordinates than vertices gets 0 for the rest.
            o.m_Tex[0] = j < uvs.size() ? uvs[j].u : 0.0f;
            o.m_Tex[1] = j < uvs.size() ? uvs[j].v : 0.0f;
        }
        written += count;
    }
    return written;
}

uint32_t SMeshEmitter::BuildIndices(uint16_t* out, uint32_t capacity, uint32_t base) const
{
    const SStaticMesh* mesh = m_ParticleMesh;
    if (mesh == nullptr || out == nullptr)
        return 0;
    // Each living copy shifts its indices by one mesh's vertex count: 0, 40, 80 for a mesh of 40.
    // Indices are 16 bits wide, so the base and all copies together must stay within 65536
    // vertices.
    const uint16_t c = static_cast<uint16_t>(mesh->GetVertexCount());
    const int32_t slots = std::min<int32_t>(m_nHighWater, static_cast<int32_t>(m_Particles.size()));
    uint32_t written = 0;
    // Sections are the outer loop, so one section's triangles lie together for all copies and
    // Render can draw them in one call. Sections of 2 and 1 triangles with 3 copies give 18
    // indices and then 9. The shift starts again at 0 for each section.
    for (const SMeshSection& s : mesh->m_Sections) {
        const uint32_t n = 3u * s.m_TriangleCount;
        uint16_t o = 0;
        for (int32_t j = 0; j < slots; ++j) {
            if (!(m_Particles[static_cast<size_t>(j)].m_Flags & SParticle::FLAG_ALIVE))
                continue;
            // Sections reaching past the index list write nothing beyond the stream's size.
            for (uint32_t k = 0; k < n && written < capacity; ++k)
                out[written++] =
                    static_cast<uint16_t>(mesh->m_IndexStream.GetIndex(s.m_FirstIndex + k) + base + o);
            o = static_cast<uint16_t>(o + c);
        }
    }
    return written;
}

bool SMeshEmitterVertexStream::GetData(void* dst) const
{
    const SMeshEmitter* e = static_cast<const SMeshEmitter*>(m_pEmitter);
    if (dst == nullptr || e == nullptr || m_nCount == 0)
        return false;
    const uint32_t written = e->BuildVertices(static_cast<SMeshEmitterVertex*>(dst), m_nCount, m_pViewport);
    // The stream has promised m_nCount vertices, so the part that no copy filled is zeroed rather
    // than left undefined.
    if (written < m_nCount)
        std::memset(static_cast<SMeshEmitterVertex*>(dst) + written, 0, (m_nCount - written) * sizeof(SMeshEmitterVertex));
    return true;
}

uint32_t SMeshEmitterIndexStream::GetCount() const
{
    const SMeshEmitter* e = static_cast<const SMeshEmitter*>(m_pEmitter);
    if (e == nullptr || e->m_ParticleMesh == nullptr)
        return 0;
    return m_nCopies * e->m_ParticleMesh->m_IndexStream.GetCount();
}

bool SMeshEmitterIndexStream::GetData(void* dst) const
{
    const SMeshEmitter* e = static_cast<const SMeshEmitter*>(m_pEmitter);
    // The base serves for one fill only. It is cleared before any early return, so a later fill
    // that sets none starts at 0.
    const uint32_t base = m_nBase;
    m_nBase = 0;
    const uint32_t count = GetCount();
    if (dst == nullptr || e == nullptr || count == 0)
        return false;
    const uint32_t written = e->BuildIndices(static_cast<uint16_t*>(dst), count, base);
    // Leftover indices all become 0, which makes triangles without area that draw nothing.
    if (written < count)
        std::memset(static_cast<uint16_t*>(dst) + written, 0, (count - written) * 2);
    return true;
}

void SMeshEmitter::Render(IRenderInterface* ri, SViewport* viewport)
{
    if (m_bHidden || !m_bVisible)
        return;
    SParticleEmitter::Render(ri, viewport);
    if (m_ParticleMesh == nullptr)
        return;
    if (!m_ParticleMesh->IsLoaded()) {
        if (m_ParticleMesh->IsLoadPending())
            m_ParticleMesh->WaitLoadHook();
        else
            m_ParticleMesh->RequestAsyncLoad();
        return;
    }
    const uint32_t vertices = m_ParticleMesh->GetVertexCount();
    if (vertices == 0 || m_SkipDraw || m_nHighWater < 1)
        return;
    const uint32_t n = static_cast<uint32_t>(SCountLiveParticles(this));
    // The stream sizes are set before the early return below: the collector needs them, and a
    // count of 0 copies is what makes RenderFast stop.
    m_VertexStream.m_pViewport = viewport;
    m_VertexStream.m_nCount = n * vertices;
    m_IndexStream.m_nCopies = n;
    // Collecting is tried before the interface is checked, so an emitter can be collected without
    // one. Once collected, it is not drawn here.
    if (n == 0 || SCollectEmitter(this, 2, viewport) || ri == nullptr)
        return;
    if (SUploadEmitterInPass(ri, &m_VertexStream, &m_IndexStream))
        return;
    // Drawn alone: one call per section from the one pair of streams.
    m_VertexStream.Touch();
    SVertexStream* streams[1] = {&m_VertexStream};
    if (!ri->SetVertexStreams(VERTEX_FORMAT, streams, 1))
        return;
    m_IndexStream.Touch();
    if (!ri->SetIndexStream(&m_IndexStream))
        return;
    // BuildVertices has already applied every placement, so the draw uses an identity transform.
    ri->SetTransform(0, SMatrix4());
    uint32_t start = 0;
    for (size_t s = 0; s < m_ParticleMesh->m_Sections.size(); ++s) {
        const uint32_t triangles = m_ParticleMesh->m_Sections[s].m_TriangleCount;
        // The first section takes the emitter's own material, the others take the mesh's.
        SMaterial* material = s == 0 ? static_cast<SMaterial*>(m_Material) : m_ParticleMesh->GetMaterial(static_cast<uint32_t>(s));
        SEmitterSetNoiseOffset(this);
        if (ri->SetMaterial(material))
            ri->DrawPrimitive(3, 0, static_cast<int32_t>(n * triangles),
                              static_cast<int32_t>(m_IndexStream.GetOffset() / 2 + start));
        // The start moves on even when the material was refused, or later sections would draw the
        // wrong indices. Two triangles in 3 copies advance it by 18.
        start += 3 * n * triangles;
    }
}

void SMeshEmitter::RenderFast(IRenderInterface* ri, SViewport* viewport, int32_t vertexBuffer, int32_t indexBuffer)
{
    if (m_IndexStream.m_nCopies == 0 || ri == nullptr || m_ParticleMesh == nullptr)
        return;
    // This relies on the sizes left by Render and draws the sections of all copies as one list.
    const uint32_t triangles = m_IndexStream.GetCount() / 3;
    SDrawEmitterFast(ri, this, VERTEX_FORMAT, &m_VertexStream, &m_IndexStream, vertexBuffer, indexBuffer, 3,
                     static_cast<int32_t>(triangles));
}

int SMeshEmitter::FillVertices(void* dst)
{
    if (!m_VertexStream.GetData(dst))
        return 0;
    // The size covers the whole stream, including any zeroed tail.
    return static_cast<int>(m_VertexStream.GetDataSize());
}

int SMeshEmitter::FillIndices(void* dst)
{
    m_IndexStream.GetData(dst);
    return static_cast<int>(m_IndexStream.GetDataSize());
}
