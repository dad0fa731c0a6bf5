// SStaticMeshInstance: its stored body with leaf bills and rose sets, bounds from the mesh, and
// drawing, either through the map's batches or directly.
#include "engine/world/static_mesh_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/graphic/iaudio_system.h"
#include "engine/graphic/irender_interface.h"
#include "engine/graphic/material.h"
#include "engine/world/engine_capability_table.h"
#include "engine/world/light_map.h"
#include "engine/world/map.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_tree.h"
#include "engine/graphic/texture.h"

// Places one mesh in a scene and takes it through loading, updating and drawing. Update waits for
// the mesh to load, then derives the local box and creates the attached effects, with m_InstFlags
// recording which of the two is still due. Render either passes the instance to the map's batches,
// when it holds one batch reference per mesh section, or draws the sections itself from
// m_HWVertexStream. The stream builds its vertices from the mesh on request, and its revision is
// raised when the mesh changes. Serialize reads and writes the fields in one fixed order, so both
// halves must change together.
ZNV_IMPLEMENT_CLASS(SStaticMeshInstance)

namespace {

enum { VERSION_ROSE_SETS = 302, VERSION_TRANSPARENT = 326 };

// Requests a resource that is neither loaded nor loading; true when it is loaded.
bool EnsureLoaded(SGraphicObject* object)
{
    if (!object) return false;
    if (object->IsLoaded()) return true;
    // A pending load is waited on through its hook and a failed one is not requested again, so a
    // missing resource does not cause a new request every frame.
    if (object->IsLoadPending())
        object->WaitLoadHook();
    else if (!object->IsLoadFailed())
        object->RequestAsyncLoad();
    // The state is read again because the wait or the request above may have finished the load.
    return object->IsLoaded();
}

}  // namespace

// ---- Vertices --------------------------------------------------------------------------------------

void SWriteStaticMeshVertices(const SStaticMeshInstance* instance, const SMatrix4* matrix, uint32_t first,
                              uint32_t count, float* out)
{
    const SStaticMesh* mesh = instance->m_Mesh;
    const std::vector<SStaticMeshVertex>& v = mesh->m_VertexStream.GetArray();
    const std::vector<SStaticMeshUV>& uv0 = mesh->m_UVStreams[0].GetArray();
    const std::vector<SStaticMeshUV>& uv1 = mesh->m_UVStreams[1].GetArray();
    const bool lightMapUV = mesh->m_UVChannelCount >= 2;
    // One vertex is ten floats, 40 bytes, so out must have room for count * 10 floats.
    for (uint32_t i = first; i < first + count; ++i, out += 10) {
        // Clearing first means that an index past the stream, or a missing coordinate channel,
        // leaves zeros instead of old buffer contents.
        std::memset(out, 0, 40);
        if (i >= v.size()) continue;
        SVector3 p(v[i].x, v[i].y, v[i].z), n(v[i].nx, v[i].ny, v[i].nz);
        // A null matrix keeps the vertices in mesh space. GetData uses that form, because Render
        // sets the draw matrix as the transform.
        if (matrix) {
            p = p.TransformCoord(*matrix);
            n = n.TransformNormal(*matrix);
        }
        out[0] = p.x, out[1] = p.y, out[2] = p.z;
        out[3] = n.x, out[4] = n.y, out[5] = n.z;
        if (mesh->m_UVChannelCount >= 1 && i < uv0.size()) out[6] = uv0[i].u, out[7] = uv0[i].v;
        if (lightMapUV && i < uv1.size()) {
            // The mesh's second channel is scaled and shifted into the instance's part of the
            // light map. With offset 0.25 and scale 0.5, a stored u of 0.5 becomes 0.25 + 0.5 *
            // 0.5 = 0.5.
            out[8] = instance->m_LightMapUVOffset[0] + uv1[i].u * instance->m_LightMapUVScale;
            out[9] = instance->m_LightMapUVOffset[1] + uv1[i].v * instance->m_LightMapUVScale;
        }
    }
}

// The stream keeps a plain back pointer to the instance that contains it as a member, so no
// reference is taken and the two end together.
SStaticMeshVertexStreamHW::SStaticMeshVertexStreamHW(SStaticMeshInstance* owner)
    : m_CacheID(SNewCacheID(CACHE_KIND_VERTEX)), m_Owner(owner)
{
}

uint32_t SStaticMeshVertexStreamHW::GetCount() const
{
    return m_Owner->m_Mesh ? m_Owner->m_Mesh->GetVertexCount() : 0;
}

bool SStaticMeshVertexStreamHW::GetData(void* dst) const
{
    // The destination needs GetCount() * 40 bytes, the figure GetDataSize reports. With no mesh or
    // an empty one nothing is written and the result is false.
    const uint32_t n = GetCount();
    if (n == 0) return false;
    SWriteStaticMeshVertices(m_Owner, nullptr, 0, n, static_cast<float*>(dst));
    return true;
}

int SStaticMeshVertexStreamHW::GetComponents(SVertexComponent* out) const
{
    // The order and types must match what SWriteStaticMeshVertices writes: position at byte 0,
    // normal at 12, channel 0 at 24 and light-map coordinates at 32, which makes the 40-byte
    // stride.
    out[0] = SVertexComponent(VCT_FLOAT3, VU_POSITION);
    out[1] = SVertexComponent(VCT_FLOAT3, VU_NORMAL);
    out[2] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 0);
    out[3] = SVertexComponent(VCT_FLOAT2, VU_TEXCOORD, 1);
    return 4;
}

// ---- Life ------------------------------------------------------------------------------------------

SStaticMeshInstance::SStaticMeshInstance() : m_HWVertexStream(this)
{
    // Clear resets the plain fields but does not touch the mesh, the rose sets or the attached
    // effects, which rely on their own initial values here.
    Clear();
    // This box, 200 units on a side, stands in until Update can take the real bounds from a loaded
    // mesh.
    SetLocalBox(SBox(SVector3(-100, -100, -100), SVector3(100, 100, 100)));
}

SStaticMeshInstance::~SStaticMeshInstance()
{
    if (m_Mesh) m_Mesh->Release();
    m_Mesh = nullptr;
    ReleaseRoseSets();
    ReleaseAttachedEffects();
    if (IAudioSystem* audio = SGraphic::GetExistingAudioSystem()) audio->StopMatchedSound(this, nullptr, -1);
}

void SStaticMeshInstance::ReleaseAttachedEffects()
{
    for (SAttacheEffectInstannce& e : m_AttachedEffectInstances) {
        // DetachNode leaves entries whose effect is null, so they have to be skipped here.
        if (!e.m_Effect) continue;
        // The scene drops a removed node at its next update, maybe after this instance is gone.
        e.m_Effect->SetAttachedTo(nullptr);
        // The node is marked while the entry's reference still keeps it alive; after Release the
        // pointer may no longer be used.
        e.m_Effect->MarkRemoved();
        e.m_Effect->Release();
        e.m_Effect = nullptr;
    }
    m_AttachedEffectInstances.clear();
}

void SStaticMeshInstance::CreateAttachedEffects()
{
    SOctreeSceneManager* scene = GetScene();
    // Without a scene or a mesh nothing is made. Update checks both before it calls this, because
    // it marks the effects as made afterwards.
    if (!scene || !m_Mesh) return;
    const SMatrix4& world = GetWorldMatrix();
    for (const SMeshEffectDesc& desc : m_Mesh->m_AttachedEffects) {
        if (!desc.m_Effect) continue;
        SSceneNode* effect = scene->CreateSceneNode("SEffect");
        if (!effect) continue;
        SGetEffectFacade()->SetEffectRes(effect, desc.m_Effect->GetName());
        // This is the reference the entry owns; either ReleaseAttachedEffects or DetachNode gives
        // it back.
        effect->AddRef();
        // The descriptor's position is relative to the instance, so the world matrix read above
        // carries it into the scene.
        effect->SetPosition(desc.m_Position.TransformCoord(world));
        effect->SetRotation(GetRotation() * desc.m_Rotation);
        effect->SetScale(desc.m_Scale);
        effect->MarkTransformChanged();
        effect->SetAttachedTo(this);
        // The entry points at the mesh's own descriptor and does not copy it.
        m_AttachedEffectInstances.push_back({&desc, effect});
    }
}

void SStaticMeshInstance::DetachNode(SSceneNode* node)
{
    for (SAttacheEffectInstannce& e : m_AttachedEffectInstances) {
        if (e.m_Effect != node) continue;
        node->SetAttachedTo(nullptr);
        // The entry is emptied before Release, which may destroy the node. It stays in the list
        // with a null effect, so the vector is not changed while the loop runs over it.
        e.m_Effect = nullptr;
        node->Release();
    }
}

void SStaticMeshInstance::ReleaseRoseSets()
{
    // A set owns one reference to its material, so these must be given back before the list is
    // dropped.
    for (SRoseSet& s : m_RoseSets)
        if (s.m_Material) s.m_Material->Release();
    m_RoseSets.clear();
}

void SStaticMeshInstance::Clear()
{
    m_NoBatch = 0;
    m_LocalMatrix = SMatrix4();
    m_UseLocalMatrix = 0;
    // Assigning the flags also lowers INST_EFFECTS_MADE, so the next Update with a loaded mesh and
    // a scene releases the old effects and makes new ones.
    m_InstFlags = INST_REBUILD_BOUNDS;
    m_LightMapUVScale = 1.0f;
    m_LightMapUVOffset[0] = m_LightMapUVOffset[1] = 0;
    m_InsBills.clear();
    m_BillPivot = 0.5f;
    m_BillLightDir = SVector3(0, -1, 0);
    m_BillCrownRadius = 0;
    m_BillCrownCenter = SVector3();
    m_BillReserved0 = 1.0f;
    m_BillUseShading = m_BillUpright = 1;
    m_BillSwayFreqMax = m_BillSwayFreqMin = m_BillSwayAmpMax = m_BillSwayAmpMin = 0;
    m_BillReserved1 = 0;
    m_BillReserved2 = 1;
    m_BillShadeLit = 1.0f, m_BillShadeMid = 0.5f, m_BillShadeBack = 0;
    m_Color = SColorI(255, 255, 255, 255);
    // With the mark and the references gone, Render treats the instance as not yet entered in the
    // map's batches.
    m_BatchRegistered = 0;
    m_BatchRefs.clear();
    m_Transparent = 0;
    m_ViewDistanceSq = 0;
}

void SStaticMeshInstance::SetMesh(SStaticMesh* mesh)
{
    // The new mesh gains its reference before the old one loses its own. Otherwise setting the
    // mesh already held could destroy it in between.
    if (mesh) mesh->AddRef();
    if (m_Mesh) m_Mesh->Release();
    m_Mesh = mesh;
    m_InstFlags |= INST_REBUILD_BOUNDS;
    // The cache ID stays the same, so the higher revision is what tells a cached copy of the
    // vertices that it is out of date.
    ++m_HWVertexStream.m_Revision;
}

SMaterial* SStaticMeshInstance::GetMaterial(uint32_t section) const
{
    if (!m_Mesh || section >= m_Mesh->m_Sections.size()) return nullptr;
    // An own material that is not an SMaterial is passed over, and the mesh's material for that
    // section is used.
    if (SGraphicObject* own = SSceneNode::GetMaterial(section))
        if (own->IsKindOf(&ZNV_RUNTIME_CLASS(SMaterial))) return static_cast<SMaterial*>(own);
    return m_Mesh->GetMaterial(section);
}

bool SStaticMeshInstance::IsAnimating() const
{
    if (IsChangingByItself() || !m_InsBills.empty() || !m_RoseSets.empty()) return true;
    const size_t sections = m_Mesh ? m_Mesh->m_Sections.size() : 0;
    for (size_t i = 0; i < sections; ++i) {
        const SMaterial* material = GetMaterial(uint32_t(i));
        // The class is compared exactly, not with IsKindOf, so a class derived from STexture
        // counts as animating. A material still loading counts too, since its arrival changes the
        // picture.
        if (material && (!material->IsLoaded() || material->GetClass() != STexture::StaticClass())) return true;
    }
    return false;
}

SMatrix4 SStaticMeshInstance::GetDrawMatrix()
{
    return m_UseLocalMatrix ? m_LocalMatrix * GetWorldMatrix() : GetWorldMatrix();
}

bool SStaticMeshInstance::GetCollisionData(SCollisionData* out) const
{
    if (m_nExtraFlag == 0) return false;
    // A null out asks just whether the switch is on.
    if (!out) return true;
    // The flag holds the shape plus one, so a stored 1 gives shape 0 and a stored 3 gives shape 2.
    out->shape = int32_t(m_nExtraFlag - 1);
    const float* f = m_ExtraSettings;
    // The words are moved as raw bits; a numeric conversion to or from float could change them.
    for (int i = 0; i < 5; ++i) std::memcpy(&out->words[i], &f[i], 4);
    out->boxCentreX = f[5], out->boxBaseY = f[6], out->boxCentreZ = f[7];
    out->boxWidth = f[8], out->boxHeight = f[9], out->boxDepth = f[10];
    out->sphereX = f[11], out->sphereY = f[12], out->sphereZ = f[13], out->sphereRadius = f[14];
    return true;
}

void SStaticMeshInstance::SetCollisionData(const SCollisionData* data)
{
    // The 15 floats are 5 words, 6 box values and 4 sphere values. They are cleared before the
    // null test, so switching off leaves no old data to be stored.
    std::fill(m_ExtraSettings, m_ExtraSettings + 15, 0.0f);
    if (!data) {
        m_nExtraFlag = 0;
        return;
    }
    // Shape 0 is stored as 1 and shape 1 as 2. Anything else becomes 3: a shape of 7 is stored as
    // 3 and reads back as 2.
    m_nExtraFlag = data->shape == 0 || data->shape == 1 ? uint32_t(data->shape) + 1 : 3;
    float* f = m_ExtraSettings;
    for (int i = 0; i < 5; ++i) std::memcpy(&f[i], &data->words[i], 4);
    f[5] = data->boxCentreX, f[6] = data->boxBaseY, f[7] = data->boxCentreZ;
    f[8] = data->boxWidth, f[9] = data->boxHeight, f[10] = data->boxDepth;
    f[11] = data->sphereX, f[12] = data->sphereY, f[13] = data->sphereZ, f[14] = data->sphereRadius;
}

int SStaticMeshInstance::Clone(SGraphicObject* target)
{
    // The class is tested before the base Clone runs, so a target of the wrong kind is refused
    // with 0 before anything is written to it.
    if (!target || !target->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMeshInstance)) || !SSceneNode::Clone(target))
        return 0;
    SStaticMeshInstance* t = static_cast<SStaticMeshInstance*>(target);
    t->m_NoBatch = m_NoBatch;
    t->m_LocalMatrix = m_LocalMatrix;
    t->m_UseLocalMatrix = m_UseLocalMatrix;
    t->m_InsBills = m_InsBills;
    t->m_BillPivot = m_BillPivot;
    t->m_BillLightDir = m_BillLightDir;
    t->m_BillCrownRadius = m_BillCrownRadius;
    t->m_BillCrownCenter = m_BillCrownCenter;
    t->m_BillReserved0 = m_BillReserved0;
    t->m_BillUseShading = m_BillUseShading;
    t->m_BillUpright = m_BillUpright;
    t->m_BillSwayFreqMax = m_BillSwayFreqMax;
    t->m_BillSwayFreqMin = m_BillSwayFreqMin;
    t->m_BillSwayAmpMax = m_BillSwayAmpMax;
    t->m_BillSwayAmpMin = m_BillSwayAmpMin;
    t->m_BillReserved1 = m_BillReserved1;
    t->m_BillReserved2 = m_BillReserved2;
    t->m_BillShadeLit = m_BillShadeLit;
    t->m_BillShadeMid = m_BillShadeMid;
    t->m_BillShadeBack = m_BillShadeBack;
    // The mesh is shared, not copied. Going through SetMesh takes the target's own reference and
    // makes it rebuild its bounds and vertices.
    t->SetMesh(m_Mesh);
    return 1;
}

uint32_t SStaticMeshInstance::GetMemBytes()
{
    uint32_t bytes = sizeof(*this) + uint32_t(m_InsBills.size() * sizeof(SMeshInsBill) +
                                              m_RoseSets.size() * sizeof(SRoseSet) +
                                              m_BatchRefs.size() * sizeof(SStaticMeshBatchReference) / 2);
    // Bills are counted by their number, not by the vector's capacity. The mesh and the materials
    // are left out, as they are held by reference.
    for (const SRoseSet& s : m_RoseSets) bytes += uint32_t(s.m_Bills.size() * sizeof(SRoseBill));
    return bytes;
}

// ---- Body ------------------------------------------------------------------------------------------

void SStaticMeshInstance::Serialize(SArchive& ar)
{
    // The base class's part comes first in the stream, for storing and loading alike.
    SSceneNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_UseLocalMatrix << m_NoBatch;
        for (float f : m_LocalMatrix.m) ar << f;
        ar << m_LightMapUVScale << m_LightMapUVOffset[0] << m_LightMapUVOffset[1];
        ar << static_cast<uint32_t>(m_InsBills.size());
        // Alpha is written ahead of red, green and blue, unlike the order in SMeshInsBill, so the
        // struct cannot be written as one block.
        for (const SMeshInsBill& b : m_InsBills)
            ar << b.x << b.y << b.z << b.a << b.r << b.g << b.b << b.width << b.height << b.reseed << b.angle
               << b.amplitude << b.frequency;
        ar << m_BillPivot << m_BillLightDir.x << m_BillLightDir.y << m_BillLightDir.z << m_BillCrownCenter.x
           << m_BillCrownCenter.y << m_BillCrownCenter.z << m_BillCrownRadius << m_BillReserved0 << m_BillUseShading
           << m_BillUpright << m_BillSwayFreqMax << m_BillSwayFreqMin << m_BillSwayAmpMax << m_BillSwayAmpMin
           << m_BillReserved1 << m_BillReserved2 << m_BillShadeLit << m_BillShadeMid << m_BillShadeBack
           << m_Transparent;
        SWriteObjectRef(ar, m_Mesh);
        ar << static_cast<uint32_t>(m_RoseSets.size());
        for (const SRoseSet& s : m_RoseSets) {
            SWriteObjectRef(ar, s.m_Material);
            ar << static_cast<uint32_t>(s.m_Bills.size());
            for (const SRoseBill& b : s.m_Bills) SWriteRoseBill(ar, b);
            ar << s.m_AngleMax << s.m_AngleMin << s.m_SpeedMax << s.m_SpeedMin << s.m_Reserved0 << s.m_Reserved1
               << s.m_Reserved2 << s.m_Reserved3;
        }
        return;
    }

    SArReadFields(ar, m_UseLocalMatrix, m_NoBatch, m_LocalMatrix.m, m_LightMapUVScale, m_LightMapUVOffset[0],
                  m_LightMapUVOffset[1]);
    uint32_t count = 0;
    if (!SArRead(ar, count)) return;
    // A leaf bill is 13 values of 4 bytes, 52 in all. Checking the count against the bytes left
    // stops a damaged count from causing a huge allocation, and dividing avoids the overflow that
    // count * 52 could have. With 520 bytes left, 10 bills pass and 11 fail.
    if (count > SArLeft(ar) / 52) {
        SArFail("Leaf Bill Count");
        return;
    }
    m_InsBills.assign(count, SMeshInsBill());
    for (SMeshInsBill& b : m_InsBills)
        SArReadFields(ar, b.x, b.y, b.z, b.a, b.r, b.g, b.b, b.width, b.height, b.reseed, b.angle, b.amplitude,
                      b.frequency);
    SArReadFields(ar, m_BillPivot, m_BillLightDir.x, m_BillLightDir.y, m_BillLightDir.z, m_BillCrownCenter.x,
                  m_BillCrownCenter.y, m_BillCrownCenter.z, m_BillCrownRadius, m_BillReserved0, m_BillUseShading,
                  m_BillUpright, m_BillSwayFreqMax, m_BillSwayFreqMin, m_BillSwayAmpMax, m_BillSwayAmpMin,
                  m_BillReserved1, m_BillReserved2, m_BillShadeLit, m_BillShadeMid, m_BillShadeBack);
    // Older archives do not hold this value, so reading it would shift everything after it; the
    // field then keeps its present value.
    if (ar.Version() >= VERSION_TRANSPARENT) SArRead(ar, m_Transparent);
    SGraphicObject* mesh = nullptr;
    SReadObjectRef(ar, &mesh);
    // A reference to an object of another class is given back and treated as no mesh, which makes
    // the cast below valid.
    if (mesh && !mesh->IsKindOf(&ZNV_RUNTIME_CLASS(SStaticMesh))) {
        mesh->Release();
        mesh = nullptr;
    }
    if (m_Mesh) m_Mesh->Release();
    // The reference that came with the read object is taken over, so no AddRef is needed, unlike
    // in SetMesh.
    m_Mesh = static_cast<SStaticMesh*>(mesh);
    m_InstFlags |= INST_REBUILD_BOUNDS;
    ++m_HWVertexStream.m_Revision;
    // The old sets go before the version test, so loading an archive without rose sets leaves the
    // instance with none.
    ReleaseRoseSets();
    if (ar.Version() < VERSION_ROSE_SETS || SArFailed() || !SArRead(ar, count)) return;
    // A set takes at least its reference word, its bill count and eight words.
    if (count > SArLeft(ar) / 40) {
        SArFail("Rose Set Count");
        return;
    }
    m_RoseSets.resize(count);
    for (SRoseSet& s : m_RoseSets) {
        SGraphicObject* material = nullptr;
        SReadObjectRef(ar, &material);
        if (material && !material->IsKindOf(&ZNV_RUNTIME_CLASS(SMaterial))) {
            material->Release();
            material = nullptr;
        }
        // The set owns the material from here on, so a return further down still leaves it where
        // ReleaseRoseSets will find it.
        s.m_Material = static_cast<SMaterial*>(material);
        uint32_t bills = 0;
        if (!SArRead(ar, bills)) return;
        // A rose bill takes 26 values of 4 bytes, 104 in all, so the count is limited as for the
        // leaf bills.
        if (bills > SArLeft(ar) / 104) {
            SArFail("Rose Bill Count");
            return;
        }
        s.m_Bills.resize(bills);
        for (SRoseBill& b : s.m_Bills) SReadRoseBill(ar, b);
        SArReadFields(ar, s.m_AngleMax, s.m_AngleMin, s.m_SpeedMax, s.m_SpeedMin, s.m_Reserved0, s.m_Reserved1,
                      s.m_Reserved2, s.m_Reserved3);
        if (SArFailed()) return;
    }
}

// ---- Frame -----------------------------------------------------------------------------------------

void SStaticMeshInstance::Update(float seconds)
{
    SSceneNode::Update(seconds);
    // The flags stay as they are while the mesh is loading, so the work below is put off and not
    // lost.
    if (!m_Mesh || !m_Mesh->IsLoaded()) return;
    if (m_InstFlags & INST_REBUILD_BOUNDS) {
        SBox box = m_Mesh->m_BoundingBox;
        // A box that is not finite is passed on unchanged, since transforming it would give no
        // usable bounds.
        if (m_UseLocalMatrix && box.IsFinite()) box.TransformAffine(m_LocalMatrix);
        SetLocalBox(box);
        m_InstFlags &= uint8_t(~INST_REBUILD_BOUNDS);
    }
    if ((m_InstFlags & INST_EFFECTS_MADE) == 0 && GetScene()) {
        // Clear can lower the flag while effects still exist, so the old ones are released first
        // and do not appear twice.
        ReleaseAttachedEffects();
        CreateAttachedEffects();
        m_InstFlags |= INST_EFFECTS_MADE;
    }
}

int SStaticMeshInstance::LineCheck(const SVector3& start, const SVector3& end, uint32_t flags, SVector3* hitPoint,
                                   float* distance)
{
    if (!m_Mesh || !m_Mesh->IsLoaded()) return 0;
    const SVector3 d = end - start;
    const float length = d.Length();
    // A segment of almost no length gets a fixed direction, which avoids dividing by zero.
    const SVector3 dir = length < 1e-8f ? SVector3(0, 0, 1) : d / length;
    float t = 0;
    // The test is against the node's box, not the mesh's triangles. As dir has unit length, t is a
    // distance: on a segment 10 long a hit at 4 counts, while one at 12 lies past the end and is
    // refused.
    if (!SRayHitBox(SRay(start, dir), GetBox(), &t) || t > length) return 0;
    if (hitPoint) *hitPoint = start + dir * t;
    if (distance) *distance = t;
    return 1;
}

void SStaticMeshInstance::Render(IRenderInterface* ri, SViewport* viewport)
{
    SSceneNode::Render(ri, viewport);
    if (!m_Mesh || !viewport || (viewport->m_nRenderFlags & 4) == 0) return;
    if (!m_Mesh->IsLoaded()) {
        EnsureLoaded(m_Mesh);
        return;
    }
    SMap* map = SGetCurrentMap();
    const bool excluded = (GetNodeFlags() & 2) != 0;
    // Entry into the batches is tried until m_BatchRegistered is set. Transparent instances are in
    // render group 5 and so never get here.
    if (!m_BatchRegistered && map && !excluded && GetRenderGroup() == 0 && GetScene())
        map->AddInstanceToBatches(this);
    // The map draws the instance only if the references match the sections one for one; otherwise
    // some sections would have no batch element. The return skips the direct drawing, so nothing
    // is drawn twice.
    if (GetRenderGroup() == 0 && map && IsVisible() && !m_Transparent &&
        !m_BatchRefs.empty() && m_BatchRefs.size() == m_Mesh->m_Sections.size()) {
        map->AddVisibleInstance(this, viewport);
        return;
    }
    // The mark keeps later frames from entering an excluded node, even if its flag has since been
    // lowered.
    if (excluded) m_BatchRegistered = 1;
    AddBillsToBatches();

    const SMatrix4 world = GetDrawMatrix();
    ri->SetTransform(0, world);
    SBitmapMaterial* lightMapTexture = nullptr;
    // The light map must come from the map whose scene holds this node. The current map is just
    // the fallback for when no slot matches, and a later matching slot replaces an earlier one.
    SMap* owner = map;
    if (SGraphic* graphic = SGraphic::Instance())
        for (int32_t i = 0; i < SGraphic::MAP_SLOTS; ++i) {
            SMapSlot& slot = graphic->GetMapSlot(i);
            if (slot.pScene && slot.pScene == GetScene() && slot.pMap && slot.pMap->IsKindOf(&ZNV_RUNTIME_CLASS(SMap)))
                owner = static_cast<SMap*>(slot.pMap);
        }
    if (owner && owner->IsLoaded() && UsesLightMap())
        if (SLightMap* lm = owner->GetLightMap(GetLightMapIndex())) lightMapTexture = lm->GetTexture();
    SVertexStream* streams[1] = {&m_HWVertexStream};
    // This return comes before the cull mode changes, so there is nothing to restore.
    if (!ri->SetVertexStreams(13, streams, 1)) return;
    ri->SetIndexStream(&m_Mesh->m_IndexStream);
    ri->SetLightingState(0, 1, 0, 0, lightMapTexture, 1);
    // The local matrix is taken to mirror the mesh, which reverses its winding. The mode is put
    // back after the loop, so the loop must not return early.
    if (m_UseLocalMatrix) ri->SetCullMode(1);
    for (uint32_t j = 0; j < m_Mesh->m_Sections.size(); ++j) {
        SMaterial* material = m_Mesh->GetMaterial(j);
        if (!material) continue;
        if (!material->IsLoaded()) {
            // A section whose material is not ready is skipped for this frame while the others are
            // still drawn.
            EnsureLoaded(material);
            continue;
        }
        const SMeshSection& s = m_Mesh->m_Sections[j];
        if (ri->SetMaterial(material)) ri->DrawPrimitive(3, s.m_MinVertex, s.m_TriangleCount, s.m_FirstIndex);
    }
    if (m_UseLocalMatrix) ri->SetCullMode(2);
}

void SStaticMeshInstance::AddBillsToBatches()
{
    if (!m_Mesh) return;
    SMaterial* billMaterial = m_Mesh->m_BillMaterial;
    if (!m_InsBills.empty() && billMaterial) {
        if (billMaterial->IsLoaded()) {
            m_Color = SColorI(255, 255, 255, 255);
            if (SOctreeSceneManager* scene = GetScene()) {
                uint32_t colour = 0;
                // The leaves take one colour for the whole instance, looked up at its position.
                // Without a scene they get 51 of 255, a fifth of full brightness.
                scene->GetVolumeAt(GetPosition(), &colour, 0);
                m_Color = SColorI::FromARGB(colour);
            } else {
                m_Color = SColorI(51, 51, 51, 51);
            }
            if (SStaticMeshTree* tree = SGetStaticMeshTree()) tree->AddInstance(this, nullptr);
        } else {
            EnsureLoaded(billMaterial);
        }
    }
    // The quality level governs the rose sets alone; the leaf bills have been handed over by this
    // point.
    if (!SGetEngineCapabilityTable().Current().m_RenderVegetation) return;
    for (SRoseSet& set : m_RoseSets) {
        SMaterial* material = set.m_Material;
        if (set.m_Bills.empty() || !material || material->IsLoadFailed()) continue;
        if (!EnsureLoaded(material)) continue;
        // Preparation fills in the world positions, sizes and packed colours that the batch reads,
        // so it must come before AddRoseSet.
        SPrepareRoseSet(this, &set);
        // Materials with a blend mode of 0 go to batch 1 and the rest to batch 2. The lookup gives
        // null before the batches are created, and the set is then left out.
        if (SHWStaticMeshRoseVertexStreamBatch* batch = SGetStaticMeshRoseBatch(material->m_nBlendMode != 0 ? 2 : 1))
            batch->AddRoseSet(&set);
    }
}
