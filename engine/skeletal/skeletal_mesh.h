// SSkeletalMesh: a skinned character model resource (bind-pose skeleton, LOD geometry as GPU-ready
// skinning streams, material slots, default transform, bounds, bone maps), and its LOD models.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/graphic_object.h"
#include "engine/core/math.h"
#include "engine/core/stream.h"
#include "engine/skeletal/skel_mesh_material.h"
#include "file/archive.h"

class SSkelAnimation;
class SSkeletalMeshCFG;
class SSkeletalMesh;

// Bones a skinning stream may address: the size of the renderer's bone palette.
constexpr uint32_t SSKIN_PALETTE_MAX = 24;

struct SBoneNodeInfo {
    SQuaternion m_Rotation;
    SVector3 m_Position;
    SQuaternion m_PreRotation;  // not stored; applied to the root only
    SVector3 m_Scale = SVector3(1, 1, 1);
};

struct SMeshBoneInfo {
    char m_Name[kSName64Size] = {0};
    SBoneNodeInfo m_BindPose;
    int32_t m_ParentIndex = -1;
    int32_t m_Reserved = 0;
    uint32_t m_NameCRC = 0;  // recomputed on every read
};

struct SVertexOffset {
    uint32_t m_Vertex = 0;
    SVector3 m_Offset;
};

struct SVertexOffsetDesc {
    std::vector<SVertexOffset> m_Offsets;
    std::string m_Name;
};

// A bone map towards an animation set or another mesh: entry i is the other skeleton's bone for
// bone i of this mesh, 0xFFFF when it has none.
struct SLinkBoneInfo {
    std::vector<uint16_t> m_Map;
    uint32_t m_Count = 0;
};

struct SHWSkeletalVertex {
    SVector3 m_Position;
    SVector3 m_Normal;
    float m_TexCoord[2];
    uint8_t m_Indices[4];  // positions in the stream's bone palette
    float m_Weights[4];
};
struct SHWNormalMapSkeletalVertex {
    SVector3 m_Position;
    SVector3 m_Normal;
    SVector3 m_Tangent;
    SVector3 m_Binormal;
    float m_TexCoord[2];
    uint8_t m_Indices[4];
    float m_Weights[4];
};
static_assert(sizeof(SHWSkeletalVertex) == 52, "skinned vertex record");
static_assert(sizeof(SHWNormalMapSkeletalVertex) == 76, "normal-map skinned vertex record");

// A run of triangles of one material slot that addresses at most 24 bones.
class SHWSkinningVertexStream : public SRawVertexStream<SHWSkeletalVertex> {
public:
    int GetComponents(SVertexComponent* out) const override;
    SRawIndexStream m_IndexStream;
    std::vector<uint32_t> m_BonePalette;  // mesh bone indices
};

class SHWNormalMapSkinningVertexStream : public SRawVertexStream<SHWNormalMapSkeletalVertex> {
public:
    int GetComponents(SVertexComponent* out) const override;
    SRawIndexStream m_IndexStream;
    std::vector<uint32_t> m_BonePalette;
};

struct SHWMatSection {
    std::vector<SHWSkinningVertexStream*> m_Streams;  // owned by the LOD model
};
struct SHWNormalMapMatSection {
    std::vector<SHWNormalMapSkinningVertexStream*> m_Streams;
};

// Triangle range of the merged list of old files: nine u16.
struct SSkeletalMeshSection {
    uint16_t m_Material = 0;
    uint16_t m_FirstIndex = 0;  // recomputed at load
    uint16_t m_MinVertex = 0;
    uint16_t m_MaxVertex = 0;
    uint16_t m_Values[4] = {0, 0, 0, 0};
    uint16_t m_TriangleCount = 0;
};

class SSkeletalMeshIndexBuffer : public SRawIndexStream {};

// Working records of the old-geometry conversion.
struct STHWVert {
    uint32_t m_MaxBone;
    SVector3 m_Position;
    SVector3 m_Normal;
    uint32_t m_Bones[4];
    uint32_t m_InfluenceCount;
    float m_Weights[4];
    uint32_t m_Source;
    float m_TexCoord[2];
};
struct STHWFace {
    uint32_t m_Vertices[3];
    uint32_t m_Section;
    uint32_t m_MaxBone;
};
// qsort orderings: faces by section ascending then max bone descending; u32 ascending.
int CompareBatchTriangles(const void* a, const void* b);
int CompareU32(const void* a, const void* b);

class SSkeletalMeshLODModel : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkeletalMeshLODModel)
public:
    enum {
        VERSION_SKINNING_STREAMS = 310,  // older files hold one merged triangle list
        VERSION_NORMAL_MAP = 331,
    };

    // Named with the text of a fresh GUID.
    SSkeletalMeshLODModel();
    ~SSkeletalMeshLODModel() override { ReleaseStreams(); }

    void Serialize(SArchive& archive) override;
    // Recomputes the first index of each old section.
    void PostLoad() override;
    uint32_t GetMemBytes() override;

    void ReleaseStreams();
    // Builds the skinning streams from the old merged geometry; false when it is inconsistent.
    bool ConvertLegacyGeometry();
    // Palettes address bones below boneCount, and vertices address their palette.
    bool CheckBones(uint32_t boneCount) const;

    std::vector<SSkeletalMeshSection> m_Sections;
    SSkeletalMeshIndexBuffer m_IndexBuffer;
    std::vector<float> m_LegacyPositions;
    std::vector<int32_t> m_LegacyInfluences;
    std::vector<float> m_LegacyTexCoords;
    uint32_t m_LegacyVertexCount = 0;
    uint32_t m_FileVersion = 333;
    SSkeletalMesh* m_Mesh = nullptr;  // not counted
    std::vector<SHWMatSection> m_HWSections;
    std::vector<SHWNormalMapMatSection> m_HWNormalMapSections;

private:
    bool ReadLegacy(SArchive& archive);
};

class SSkeletalMesh : public SGraphicObject {
    ZNV_DECLARE_CLASS(SSkeletalMesh)
public:
    enum {
        VERSION_BONE_PADS_LAST = 318,  // up to here bones carry three more 4-byte words
        VERSION_OLD_BLOCKS_LAST = 313, // up to here two 12-byte blocks follow the UI LOD word
        VERSION_NORMAL_MAP = 331,
        VERSION_TRUSTED_BOUNDS = 139,
    };

    SSkeletalMesh();
    ~SSkeletalMesh() override;

    void Serialize(SArchive& archive) override;
    // A completed load also fetches the configuration of the same name (engine thread).
    void FileOverlapAsynComplete(const void* data, uint32_t result) override;
    // Also asks for the configuration of the same name.
    int RequestAsyncLoad() override;
    // Also writes the configuration (an empty one when there is none) and the loaded animation sets.
    int Save() override;
    uint32_t GetMemBytes() override;

    void PostSerialize();
    void BuildLocalMatrix();
    void BuildInvBindMatrices();
    const SMatrix4& GetLocalMatrix() const { return m_LocalMatrix; }

    const uint16_t* GetAnimBoneMap(SSkelAnimation* animation, uint32_t* count, int lookupOnly);
    const uint16_t* GetMeshBoneMap(SSkeletalMesh* other, uint32_t* count, int lookupOnly);
    // True while the mesh or its configuration has a load in flight.
    bool IsLoadPending() const;
    uint32_t GetNameCRC();
    int GetBoneIndex(const char* name) const;

    std::vector<SMeshBoneInfo> m_Bones;
    uint32_t m_Reserved0 = 0;
    std::vector<SSkeletalMeshLODModel*> m_LODModels;
    uint32_t m_Reserved1 = 0;
    SSkelAnimation* m_AnimationSet = nullptr;
    SSkelAnimation* m_FallbackAnimationSet = nullptr;
    SVector3 m_Scale = SVector3(1, 1, 1);
    SQuaternion m_Rotation = SQuaternion(0, 0, 0, 0);
    SVector3 m_Offset;
    SVector3 m_EulerRotation;  // degrees
    SBox m_BoundingBox;
    float m_BoundingRadius = 1.0f;
    SVector3 m_BoundingCenter;
    SBox m_SavedBox;
    float m_SavedRadius = 1.0f;
    SVector3 m_SavedCenter;
    float m_LodScale = 1.0f;
    uint32_t m_LodParam1 = 10;
    float m_LodParam2 = 0.3f;
    float m_LodParam3 = 0.0f;
    float m_LodParam4 = 0.0f;
    std::vector<SSkelMeshMaterial> m_Materials;
    uint32_t m_UiLodEnable = 1;
    SSkeletalMeshCFG* m_Config = nullptr;
    std::vector<SMatrix4> m_InvBindMatrices;
    SMatrix4 m_LocalMatrix;
    uint32_t m_Reserved2 = 0;
    std::map<uint32_t, SVertexOffsetDesc> m_VertexOffsets;
    std::map<uint32_t, SLinkBoneInfo> m_AnimBoneMaps;
    std::map<uint32_t, SLinkBoneInfo> m_MeshBoneMaps;
    int32_t m_HasFallbackAnimationSet = 0;
    uint32_t m_UseNormalMap = 0;
    uint32_t m_FileVersion = 333;
    uint32_t m_NameCRC = 0xFFFFFFFFu;

private:
    void ReadBody(SArchive& archive);
    void WriteBody(SArchive& archive);
    void ReleaseResources();
    void RequestConfig();
};
