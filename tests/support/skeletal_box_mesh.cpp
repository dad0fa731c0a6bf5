// A closed box as a one-bone skeletal mesh, for the tests that draw a character on Mesa.
#include <vector>

#include "engine/graphic/texture.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/support/skeletal_fixture.h"

namespace znvtest {

// Builds a drawable cube without reading a file: eight shared corners, twelve triangles, and one
// bone, material slot and LOD. The vertex stream is filled first, then hung into the LOD, and mesh
// and config are marked loaded at the end. The given skin is changed too, as it is marked loaded
// here.
SSkeletalMesh* MakeSkeletalBoxMesh(const char* name, float half, STexture* skin)
{
    SSkeletalMesh* mesh = new SSkeletalMesh;
    mesh->SetName(name);
    SMeshBoneInfo bone;
    bone.m_Name[0] = 'a';
    mesh->m_Bones.push_back(bone);
    mesh->m_InvBindMatrices.push_back(SMatrix4());
    skin->SetLoaded(true);
    SSkelMeshMaterial slot;
    slot.m_Material = skin;
    mesh->m_Materials.push_back(slot);
    SHWSkinningVertexStream* stream = new SHWSkinningVertexStream;
    stream->m_BonePalette = {0};
    for (int i = 0; i < 8; ++i) {
        SHWSkeletalVertex v{};
        // The low three bits of i choose the sign of x, y and z: i = 5 gives (half, -half, half).
        v.m_Position = SVector3(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
        v.m_Normal = v.m_Position.GetNormalized();
        v.m_TexCoord[0] = v.m_TexCoord[1] = 0.5f;
        v.m_Weights[0] = 1.0f;
        stream->GetArray().push_back(v);
    }
    std::vector<uint16_t> indices;
    // Each row walks round one side, in the order -z, +z, -y, +y, -x, +x; all rows turn the same
    // way seen from outside.
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) indices.insert(indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    stream->m_IndexStream.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()));
    SSkeletalMeshLODModel* lod = new SSkeletalMeshLODModel;
    lod->m_HWSections.resize(1);
    lod->m_HWSections[0].m_Streams.push_back(stream);
    mesh->m_LODModels.push_back(lod);
    mesh->m_BoundingBox = SBox(SVector3(-half, -half, -half), SVector3(half, half, half));
    mesh->m_Config = new SSkeletalMeshCFG;
    mesh->m_Config->SetLoaded(true);
    mesh->SetLoaded(true);
    return mesh;
}

}  // namespace znvtest
