// Skeletal mesh body, bind matrices, bounds and bone maps.
#include "engine/skeletal/skeletal_mesh.h"

#include <cmath>
#include <cstring>

#include "engine/core/resource_cache.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_io.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "system/filesys.h"

// Loads, saves and prepares a skeletal mesh together with the configuration and animation sets
// that belong to it. Serialize hands the body to ReadBody or WriteBody; after a good read,
// PostSerialize links the detail levels and builds the matrices and bounds from the bones. The
// configuration is a separate resource under the mesh's name, requested early by RequestAsyncLoad
// and taken over by RequestConfig once the mesh is loaded. Bones are matched by name checksum,
// both in GetBoneIndex and in the maps to other skeletons, which are built on first request and
// cached.
ZNV_IMPLEMENT_CLASS(SSkeletalMesh)

namespace {

template <class T>
void ReleaseRef(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

bool ReadBox(SArchive& ar, SBox& box)
{
    // The extent is stored as a 32-bit integer and goes into the box only after the whole record
    // was read. On failure the corners may already have changed.
    int32_t extent = 0;
    if (!skelio::Read(ar, box.min) || !skelio::Read(ar, box.max) || !SArRead(ar, extent))
        return false;
    box.extent = extent;
    return true;
}

void WriteBox(SArchive& ar, const SBox& box)
{
    skelio::Write(ar, box.min);
    skelio::Write(ar, box.max);
    ar << box.extent;
}

// Field copy that keeps the corners whatever the extent.
void CopyBox(SBox& to, const SBox& from)
{
    to.min = from.min;
    to.max = from.max;
    to.extent = from.extent;
}

}  // namespace

SSkeletalMesh::SSkeletalMesh()
{
    // A new mesh starts with a unit cube around the origin. The saved box is marked null, so it
    // does not count as stored bounds when the matrices are built.
    m_BoundingBox.min = SVector3(-0.5f, -0.5f, -0.5f);
    m_BoundingBox.max = SVector3(0.5f, 0.5f, 0.5f);
    m_BoundingBox.extent = SBox::EXTENT_FINITE;
    m_SavedBox.min = m_BoundingBox.min;
    m_SavedBox.max = m_BoundingBox.max;
    m_SavedBox.extent = SBox::EXTENT_NULL;
}

SSkeletalMesh::~SSkeletalMesh() { ReleaseResources(); }

void SSkeletalMesh::ReleaseResources()
{
    // References are given back and pointers nulled, so a second call, such as the one from the
    // destructor, does no harm. Bones, matrices and bone maps are left alone.
    for (SSkeletalMeshLODModel*& lod : m_LODModels)
        ReleaseRef(lod);
    m_LODModels.clear();
    m_Materials.clear();
    ReleaseRef(m_AnimationSet);
    ReleaseRef(m_FallbackAnimationSet);
    ReleaseRef(m_Config);
}

void SSkeletalMesh::Serialize(SArchive& ar)
{
    SGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        m_FileVersion = SRESOURCE_VERSION;
        WriteBody(ar);
        return;
    }
    // The version has to be set first, since ReadBody and BuildInvBindMatrices both decide by it.
    m_FileVersion = static_cast<uint32_t>(ar.Version());
    ReadBody(ar);
    // A body that failed may have bones with unchecked parents, so nothing is derived from it.
    if (SArFailed())
        return;
    m_HasFallbackAnimationSet = m_FallbackAnimationSet ? 1 : 0;
    PostSerialize();
}

void SSkeletalMesh::WriteBody(SArchive& ar)
{
    // Fields are written in the order in which ReadBody takes them for the current version,
    // without the padding words and extra blocks of older files. Any change here needs a version
    // test there.
    ar << static_cast<uint32_t>(m_Bones.size());
    for (const SMeshBoneInfo& b : m_Bones) {
        SWriteName64(ar, b.m_Name);
        skelio::Write(ar, b.m_BindPose.m_Rotation);
        skelio::Write(ar, b.m_BindPose.m_Position);
        skelio::Write(ar, b.m_BindPose.m_Scale);
        ar << b.m_ParentIndex << b.m_Reserved << b.m_NameCRC;
    }
    ar << m_Reserved0 << m_Reserved1;
    skelio::Write(ar, m_Scale);
    skelio::Write(ar, m_EulerRotation);
    skelio::Write(ar, m_Offset);
    WriteBox(ar, m_BoundingBox);
    skelio::Write(ar, m_BoundingCenter);
    ar << m_BoundingRadius;
    ar << m_LodScale << m_LodParam1 << m_LodParam2 << m_LodParam3 << m_LodParam4;
    WriteBox(ar, m_SavedBox);
    skelio::Write(ar, m_SavedCenter);
    ar << m_SavedRadius << m_UiLodEnable << m_Reserved2;
    ar << static_cast<uint32_t>(m_VertexOffsets.size());
    for (auto& e : m_VertexOffsets) {
        ar << e.first << e.second.m_Name << static_cast<uint32_t>(e.second.m_Offsets.size());
        for (const SVertexOffset& o : e.second.m_Offsets) {
            ar << o.m_Vertex;
            skelio::Write(ar, o.m_Offset);
        }
    }
    ar << m_UseNormalMap;
    ar << static_cast<uint32_t>(m_Materials.size());
    for (SSkelMeshMaterial& m : m_Materials)
        m.Serialize(ar);
    ar << static_cast<uint32_t>(m_LODModels.size());
    for (SSkeletalMeshLODModel* lod : m_LODModels)
        SWriteEmbeddedObject(ar, lod);
    SWriteObjectRef(ar, m_AnimationSet);
    SWriteObjectRef(ar, m_FallbackAnimationSet);
}

void SSkeletalMesh::ReadBody(SArchive& ar)
{
    // Bones in files up to this version carry three additional words: after the name, after the
    // position and after the parent index.
    const bool oldBones = m_FileVersion <= VERSION_BONE_PADS_LAST;
    uint32_t count = 0;
    // A bone takes at least a name length and 52 bytes of fields.
    if (!skelio::ReadCount(ar, count, 56))
        return;
    // The 52 bytes are rotation 16, position 12, scale 12, and 4 each for parent, reserved word
    // and checksum.
    m_Bones.assign(count, SMeshBoneInfo());
    for (uint32_t i = 0; i < count; ++i) {
        SMeshBoneInfo& b = m_Bones[i];
        if (!SArReadName64(ar, b.m_Name) || (oldBones && !skelio::Skip4(ar)) ||
            !skelio::Read(ar, b.m_BindPose.m_Rotation) || !skelio::Read(ar, b.m_BindPose.m_Position) ||
            (oldBones && !skelio::Skip4(ar)) || !skelio::Read(ar, b.m_BindPose.m_Scale) ||
            !SArRead(ar, b.m_ParentIndex) || (oldBones && !skelio::Skip4(ar)) || !SArRead(ar, b.m_Reserved) ||
            !SArRead(ar, b.m_NameCRC))
            return;
        // The stored checksum is read to keep the position in the file, then replaced by one
        // computed from the name. Lookups compute theirs with the same function, so the two sides
        // agree.
        b.m_NameCRC = SSkelNameCrc(b.m_Name);
        // The bind matrices are built parents first.
        if (i > 0 && (b.m_ParentIndex < 0 || static_cast<uint32_t>(b.m_ParentIndex) >= i)) {
            SArFail("Bad Parent Bone");
            return;
        }
    }
    if (!SArRead(ar, m_Reserved0) || !SArRead(ar, m_Reserved1) || !skelio::Read(ar, m_Scale) ||
        !skelio::Read(ar, m_EulerRotation) || !skelio::Read(ar, m_Offset) || !ReadBox(ar, m_BoundingBox) ||
        !skelio::Read(ar, m_BoundingCenter) || !SArRead(ar, m_BoundingRadius) || !SArRead(ar, m_LodScale) ||
        !SArRead(ar, m_LodParam1) || !SArRead(ar, m_LodParam2) || !SArRead(ar, m_LodParam3) ||
        !SArRead(ar, m_LodParam4) || !ReadBox(ar, m_SavedBox) || !skelio::Read(ar, m_SavedCenter) ||
        !SArRead(ar, m_SavedRadius) || !SArRead(ar, m_UiLodEnable))
        return;
    // Older files have six more words here, 24 bytes, which are passed over to reach the next
    // field.
    if (m_FileVersion <= VERSION_OLD_BLOCKS_LAST) {
        for (int i = 0; i < 6; ++i)
            if (!skelio::Skip4(ar))
                return;
    }
    // An entry takes at least 12 bytes: key, name length and offset count. An offset inside it
    // takes 16, a vertex number and three floats.
    if (!SArRead(ar, m_Reserved2) || !skelio::ReadCount(ar, count, 12))
        return;
    m_VertexOffsets.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0;
        uint32_t offsets = 0;
        SVertexOffsetDesc desc;
        if (!SArRead(ar, key) || !SArReadText(ar, desc.m_Name) || !skelio::ReadCount(ar, offsets, 16))
            return;
        desc.m_Offsets.resize(offsets);
        for (SVertexOffset& o : desc.m_Offsets)
            if (!SArRead(ar, o.m_Vertex) || !skelio::Read(ar, o.m_Offset))
                return;
        // A key that occurs twice keeps the later entry.
        m_VertexOffsets[key] = desc;
    }
    if (m_FileVersion >= VERSION_NORMAL_MAP && !SArRead(ar, m_UseNormalMap))
        return;

    // The quaternion is not in the file but derived from the Euler angles, which are in degrees: z
    // gives yaw, x pitch and y roll. It must be ready before PostSerialize builds the local
    // matrix.
    m_Rotation = SQuaternion::FromYawPitchRoll(m_EulerRotation.z * SMath::DEG_TO_RAD,
                                               m_EulerRotation.x * SMath::DEG_TO_RAD,
                                               m_EulerRotation.y * SMath::DEG_TO_RAD);
    m_Rotation.Normalize();

    if (!skelio::ReadCount(ar, count, 4))
        return;
    m_Materials.assign(count, SSkelMeshMaterial());
    for (SSkelMeshMaterial& m : m_Materials) {
        m.Serialize(ar);
        if (SArFailed())
            return;
    }

    if (!skelio::ReadCount(ar, count, 4))
        return;
    // Detail levels from an earlier read are released before assign() overwrites their pointers.
    // The new slots start null, so the list can be released safely if reading stops halfway.
    for (SSkeletalMeshLODModel*& lod : m_LODModels)
        ReleaseRef(lod);
    m_LODModels.assign(count, nullptr);
    for (SSkeletalMeshLODModel*& lod : m_LODModels) {
        SGraphicObject* object = nullptr;
        SReadEmbeddedObject(ar, &object);
        // An object of another class is released and leaves a null slot, so the later levels keep
        // their numbers. Code that walks m_LODModels has to allow for null.
        if (object && !object->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalMeshLODModel))) {
            object->Release();
            object = nullptr;
        }
        // The object is stored before the failure test, so the mesh owns it and releases it even
        // when the read is given up.
        lod = static_cast<SSkeletalMeshLODModel*>(object);
        if (SArFailed())
            return;
        // Needs the bones, which come earlier in the body. Without this test a palette could name
        // a bone that has no matrix.
        if (lod && !lod->CheckBones(static_cast<uint32_t>(m_Bones.size()))) {
            SArFail("Bone Index Out Of Range");
            return;
        }
    }

    // The old references are released just before the new ones are taken. The two sets are told
    // apart by their order in the file alone.
    ReleaseRef(m_AnimationSet);
    ReleaseRef(m_FallbackAnimationSet);
    m_AnimationSet = SReadObjectRefOf<SSkelAnimation>(ar);
    m_FallbackAnimationSet = SReadObjectRefOf<SSkelAnimation>(ar);
}

void SSkeletalMesh::FileOverlapAsynComplete(const void* data, uint32_t result)
{
    SGraphicObject::FileOverlapAsynComplete(data, result);
    // The base class has handled the data by now. If the mesh did not load, its name and animation
    // set are not to be relied on, so nothing further is requested.
    if (!IsLoaded())
        return;
    RequestConfig();
    // The animation set the body names is read with the configuration, not after it, when the
    // first character of the mesh asks for its actions.
    SRequestLoadAhead(m_AnimationSet);
}

int SSkeletalMesh::RequestAsyncLoad()
{
    // Zero means that the base class queued nothing, and then the configuration is not fetched
    // ahead either.
    const int queued = SGraphicObject::RequestAsyncLoad();
    if (queued == 0)
        return 0;
    // The configuration has the mesh's name: its file is read beside the mesh's. The cache keeps
    // it until the completed mesh takes it; a mesh whose body names itself otherwise takes the one
    // of that name then, as before.
    if (m_Config == nullptr)
        if (SResourceCache* cache = SGetResourceCache())
            if (SGraphicObject* config = cache->GetOrCreate("SSkeletalMeshCFG", GetName(), 1)) {
                if (config->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalMeshCFG)))
                    SRequestLoadAhead(config);
                // GetOrCreate hands over a reference, which is given back here because m_Config is
                // set later, by RequestConfig.
                config->Release();
            }
    return queued;
}

void SSkeletalMesh::RequestConfig()
{
    // The reference from the cache stays with m_Config until ReleaseResources. An object of the
    // wrong class is released, and the mesh goes on without a configuration.
    if (m_Config == nullptr) {
        SResourceCache* cache = SGetResourceCache();
        SGraphicObject* object = cache ? cache->GetOrCreate("SSkeletalMeshCFG", GetName(), 1) : nullptr;
        if (object && !object->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalMeshCFG))) {
            object->Release();
            object = nullptr;
        }
        m_Config = static_cast<SSkeletalMeshCFG*>(object);
    }
    // Asks for the file once: a load that is done, under way or failed is not started again. The
    // qualified call tests the base state directly and bypasses any override of IsLoadPending.
    if (m_Config && !m_Config->IsLoaded() && !m_Config->SGraphicObject::IsLoadPending() && !m_Config->IsLoadFailed())
        m_Config->RequestAsyncLoad();
}

namespace {

bool ConfigFileExists(const SGraphicObject* config)
{
    char path[256];
    SBuildResourcePath(config, path);
    return SIsPathExist(path);
}

}  // namespace

int SSkeletalMesh::Save()
{
    // The mesh's own file comes first; if that fails, the files that go with it are not touched.
    if (!SGraphicObject::Save())
        return 0;
    if (m_Config == nullptr) {
        SResourceCache* cache = SGetResourceCache();
        SGraphicObject* object = cache ? cache->GetOrCreate("SSkeletalMeshCFG", GetName(), 1) : nullptr;
        if (object && object->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalMeshCFG))) {
            m_Config = static_cast<SSkeletalMeshCFG*>(object);
            // A configuration written earlier is read, or kept as it is when it cannot be: the
            // empty one is only for a mesh that has none yet.
            SLoadResourceSync(m_Config);
            // The file test separates a mesh without a configuration from one whose file could not
            // be read. In the second case the object stays unloaded, and the save below passes it
            // by instead of replacing the file.
            if (!m_Config->IsLoaded() && !m_Config->IsLoadPending() && !ConfigFileExists(m_Config))
                m_Config->FileOverlapAsynComplete(nullptr, 1);
        } else if (object) {
            object->Release();
        }
    }
    // The mesh is saved only when the files that go with it are too: one left unwritten keeps its
    // edits (it stays dirty) and the caller hears of it.
    int ok = 1;
    if (m_Config) {
        // The configuration is found by the mesh's name, so it takes the current one before
        // saving; after a rename it would otherwise be written under the old name.
        m_Config->SetName(GetName());
        if (m_Config->IsLoaded() && !m_Config->Save())
            ok = 0;
    }
    // A failure lowers ok but does not stop the rest, so the remaining files still get their
    // chance to be written.
    if (m_AnimationSet && m_AnimationSet->IsLoaded() && !m_AnimationSet->Save())
        ok = 0;
    if (m_FallbackAnimationSet && m_FallbackAnimationSet->IsLoaded() && !m_FallbackAnimationSet->Save())
        ok = 0;
    return ok;
}

bool SSkeletalMesh::IsLoadPending() const
{
    // The mesh counts as pending until its configuration has arrived too. Animation sets are not
    // waited for.
    return SGraphicObject::IsLoadPending() || (m_Config && m_Config->IsLoadPending());
}

uint32_t SSkeletalMesh::GetNameCRC()
{
    // 0xFFFFFFFF stands for not computed yet. A name that really has this checksum is computed
    // again on each call, with the same result.
    if (m_NameCRC == 0xFFFFFFFFu)
        m_NameCRC = SSkelNameCrc(GetName());
    return m_NameCRC;
}

int SSkeletalMesh::GetBoneIndex(const char* name) const
{
    if (name == nullptr)
        return -1;
    // Only checksums are compared, not the names themselves. If several bones share one, the
    // lowest index is returned; a null or unknown name gives -1.
    const uint32_t crc = SSkelNameCrc(name);
    for (size_t i = 0; i < m_Bones.size(); ++i)
        if (m_Bones[i].m_NameCRC == crc)
            return static_cast<int>(i);
    return -1;
}

// ---- After reading -------------------------------------------------------------------------------

void SSkeletalMesh::PostSerialize()
{
    // Detail levels get their link to the mesh before PostLoad runs on them. Null slots are
    // possible after reading and are skipped.
    for (SSkeletalMeshLODModel* lod : m_LODModels) {
        if (lod) {
            lod->m_Mesh = this;
            lod->PostLoad();
        }
    }
    BuildLocalMatrix();
    BuildInvBindMatrices();
}

void SSkeletalMesh::BuildLocalMatrix()
{
    SMatrix4 r;
    m_Rotation.ToRotationMatrix(r);
    SMatrix4 s;
    s.MakeScale(m_Scale);
    SMatrix4 t;
    t.MakeTranslation(m_Offset);
    // Matrix products depend on order: rotation, then scale, then offset. Swapping factors would,
    // for instance, scale the offset as well.
    m_LocalMatrix = r * s * t;
}

void SSkeletalMesh::BuildInvBindMatrices()
{
    // Without bones the matrices and the bounds stay as they are.
    if (m_Bones.empty())
        return;
    m_InvBindMatrices.assign(m_Bones.size(), SMatrix4());
    for (size_t i = 0; i < m_Bones.size(); ++i) {
        const SBoneNodeInfo& pose = m_Bones[i].m_BindPose;
        SMatrix4 local;
        local.MakeScale(pose.m_Scale);
        SQuaternion q = pose.m_Rotation;
        // The root is built differently: it has a pre-rotation and uses its quaternion as stored.
        // For the other bones w is negated, which turns a unit quaternion into the inverse
        // rotation.
        if (i == 0) {
            SMatrix4 pre;
            pose.m_PreRotation.ToRotationMatrix(pre);
            local = local * pre;
        } else {
            q.w = -q.w;
        }
        SMatrix4 r;
        q.ToRotationMatrix(r);
        SMatrix4 t;
        t.MakeTranslation(pose.m_Position);
        local = local * r * t;
        SMatrix4 inverse;
        SM4Inverse(inverse, nullptr, local);
        // A bone's bind matrix is its local matrix times its parent's bind matrix, and inverting a
        // product reverses the factors. So the parent's inverse stands on the left, and it is
        // ready because parents have lower indices.
        m_InvBindMatrices[i] = i == 0 ? inverse : m_InvBindMatrices[m_Bones[i].m_ParentIndex] * inverse;
    }

    // Bounds from the file are kept when the version is new enough and neither box is null. In any
    // other case they are worked out from the bones below.
    if (m_BoundingBox.extent != SBox::EXTENT_NULL && m_FileVersion >= VERSION_TRUSTED_BOUNDS &&
        m_SavedBox.extent != SBox::EXTENT_NULL)
        return;
    for (const SMatrix4& inv : m_InvBindMatrices) {
        // Inverting the inverse gives back the bind matrix, whose translation is the bone's place
        // in the bind pose. The box is widened to take in these points.
        SMatrix4 bind;
        SM4Inverse(bind, nullptr, inv);
        m_BoundingBox.Merge(bind.GetTranslation());
    }
    // The sphere goes around the box: corners (-1, 0, -2) and (3, 4, 2) give centre (1, 2, 0),
    // half size (2, 2, 2) and a radius of about 3.46.
    m_BoundingCenter = (m_BoundingBox.min + m_BoundingBox.max) * 0.5f;
    SVector3 half;
    if (m_BoundingBox.extent == SBox::EXTENT_FINITE)
        half = (m_BoundingBox.max - m_BoundingBox.min) * 0.5f;
    else if (m_BoundingBox.extent == SBox::EXTENT_INFINITE)
        half = SVector3(SMath::POS_INFINITY, SMath::POS_INFINITY, SMath::POS_INFINITY);
    m_BoundingRadius = half.Length();
    // The saved copy follows the new bounds, so the next save writes both boxes alike and a later
    // load can keep them.
    CopyBox(m_SavedBox, m_BoundingBox);
    m_SavedRadius = m_BoundingRadius;
    m_SavedCenter = m_BoundingCenter;
}

// ---- Bone maps -----------------------------------------------------------------------------------

namespace {

template <class Bones, class CrcOf>
const uint16_t* BuildMap(std::map<uint32_t, SLinkBoneInfo>& cache, uint32_t key, const std::vector<SMeshBoneInfo>& mine,
                         const Bones& theirs, CrcOf crcOf, uint32_t* count)
{
    SLinkBoneInfo& info = cache[key];
    info.m_Count = static_cast<uint32_t>(mine.size());
    // One entry per bone of this mesh, with 0xFFFF for a bone that has no partner. Own bones a, b,
    // c against c, a give 1, 0xFFFF, 0.
    info.m_Map.assign(mine.size(), 0xFFFF);
    for (size_t i = 0; i < mine.size(); ++i) {
        // The search stops before index 0xFFFF, so a real index cannot be mistaken for the marker.
        // The first match wins when a checksum repeats.
        for (size_t j = 0; j < theirs.size() && j < 0xFFFF; ++j) {
            if (crcOf(theirs[j]) == mine[i].m_NameCRC) {
                info.m_Map[i] = static_cast<uint16_t>(j);
                break;
            }
        }
    }
    if (count)
        *count = info.m_Count;
    // The map owns the array. Adding entries to a std::map does not move existing ones, so the
    // pointer outlives later additions under other keys.
    return info.m_Map.data();
}

const uint16_t* Cached(const std::map<uint32_t, SLinkBoneInfo>& cache, uint32_t key, uint32_t* count)
{
    auto it = cache.find(key);
    // On a miss the count is left untouched, so callers must test the returned pointer before
    // using it.
    if (it == cache.end())
        return nullptr;
    if (count)
        *count = it->second.m_Count;
    return it->second.m_Map.data();
}

}  // namespace

const uint16_t* SSkeletalMesh::GetAnimBoneMap(SSkelAnimation* animation, uint32_t* count, int lookupOnly)
{
    if (animation == nullptr)
        return nullptr;
    // Maps are kept under the checksum of the animation's name, so two animations with the same
    // name share one.
    const uint32_t key = animation->GetNameCRC();
    if (const uint16_t* map = Cached(m_AnimBoneMaps, key, count))
        return map;
    // Nothing is cached while either side is unloaded or has no bones, so a later call can still
    // succeed. With lookupOnly set, a missing map is not built.
    if (lookupOnly || !IsLoaded() || !animation->IsLoaded() || m_Bones.empty() || animation->m_Bones.empty())
        return nullptr;
    return BuildMap(m_AnimBoneMaps, key, m_Bones, animation->m_Bones,
                    [](const SAnimBone& b) { return b.m_NameCRC; }, count);
}

const uint16_t* SSkeletalMesh::GetMeshBoneMap(SSkeletalMesh* other, uint32_t* count, int lookupOnly)
{
    if (other == nullptr)
        return nullptr;
    const uint32_t key = other->GetNameCRC();
    if (const uint16_t* map = Cached(m_MeshBoneMaps, key, count))
        return map;
    // Follows the rules of GetAnimBoneMap, with a cache of its own so that a mesh and an animation
    // of equal name do not collide.
    if (lookupOnly || !IsLoaded() || !other->IsLoaded() || m_Bones.empty() || other->m_Bones.empty())
        return nullptr;
    return BuildMap(m_MeshBoneMaps, key, m_Bones, other->m_Bones,
                    [](const SMeshBoneInfo& b) { return b.m_NameCRC; }, count);
}

uint32_t SSkeletalMesh::GetMemBytes()
{
    size_t bytes = sizeof(*this) + m_Bones.size() * sizeof(SMeshBoneInfo) +
                   m_Materials.size() * sizeof(SSkelMeshMaterial) + m_InvBindMatrices.size() * sizeof(SMatrix4);
    for (auto& e : m_AnimBoneMaps)
        bytes += sizeof(SLinkBoneInfo) + e.second.m_Count;
    for (auto& e : m_MeshBoneMaps)
        bytes += sizeof(SLinkBoneInfo) + e.second.m_Count;
    // Detail levels add their own totals, and null slots add nothing. The configuration and
    // animation sets are separate resources and are not counted.
    for (SSkeletalMeshLODModel* lod : m_LODModels)
        if (lod)
            bytes += lod->GetMemBytes();
    return static_cast<uint32_t>(bytes);
}
