// Skeletal meshes: the file round trip, old versions, material references, bind matrices and
// bounds, bone maps, saving the configuration, and the conversion of old merged geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/engine/skeletal/skel_test_util.h"
#include "tests/support/engine_test_util.h"

using skeltest::Load;
using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

bool Near(const SVector3& a, const SVector3& b, float eps = 1e-5f)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

std::string Vec(float x, float y, float z) { return LeF32(x) + LeF32(y) + LeF32(z); }

// A mesh body of the given version with two bones, no materials and no LODs, fields as stored.
std::string SmallMeshBody(uint32_t version, const std::string& materials = Le32(0))
{
    const bool old = version <= 318;
    std::string pad = old ? Le32(0xABCDABCD) : std::string();
    std::string body = Le32(2);
    body += Text("root") + pad + LeF32(0) + LeF32(0) + LeF32(0) + LeF32(1) + Vec(0, 0, 1) + pad + Vec(1, 1, 1) +
            Le32(0xFFFFFFFF) + pad + Le32(0) + Le32(SToCrc32("root", 4));
    body += Text("arm") + pad + LeF32(0) + LeF32(0) + LeF32(0) + LeF32(1) + Vec(2, 0, 0) + pad + Vec(1, 1, 1) +
            Le32(0) + pad + Le32(5) + Le32(SToCrc32("arm", 3));
    body += Le32(0) + Le32(0) + Vec(1, 1, 1) + Vec(0, 0, 0) + Vec(0, 0, 0);
    body += Vec(-1, -1, -1) + Vec(3, 1, 2) + Le32(1) + Vec(1, 0, 0.5f) + LeF32(2);
    body += LeF32(1) + Le32(10) + LeF32(0.3f) + LeF32(0) + LeF32(0);
    body += Vec(-1, -1, -1) + Vec(3, 1, 2) + Le32(1) + Vec(1, 0, 0.5f) + LeF32(2);
    body += Le32(1);
    if (version <= 313)
        body += Vec(9, 9, 9) + Vec(8, 8, 8);
    body += Le32(0) + Le32(0);
    if (version >= 331)
        body += Le32(0);
    body += materials + Le32(0) + Le32(0) + Le32(0);
    return body;
}

std::string Ref(const char* className, const char* name) { return Le32(1) + Text(className) + Text(name); }

}  // namespace

TEST(SkeletalMeshTest, SavedFileReadsBackByteIdenticalAndSavesItsConfiguration)
{
    znvtest::EngineDataRoot root;
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = znvtest::MakeSkeletalMesh("hero", "heroanim");
    ASSERT_EQ(mesh->m_Config, nullptr);
    ASSERT_TRUE(znvtest::SaveResource(mesh));
    const std::string file = znvtest::ReadResourceFile(mesh);
    // An empty configuration of the mesh's name was made and saved beside it.
    ASSERT_NE(mesh->m_Config, nullptr);
    EXPECT_FALSE(znvtest::ReadResourceFile(mesh->m_Config).empty());
    FILE* f = fopen("Animation/hero.SSkeletalMeshCFG", "rb");
    EXPECT_NE(f, nullptr);
    if (f)
        fclose(f);

    SSkeletalMesh* back = Load<SSkeletalMesh>("hero", file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(znvtest::ResourceBytes(back), file);
    ASSERT_EQ(back->m_LODModels.size(), 1u);
    SSkeletalMeshLODModel* lod = back->m_LODModels[0];
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->m_Mesh, back);
    // The empty second slot stays, so slot indices match the materials.
    ASSERT_EQ(lod->m_HWSections.size(), 2u);
    EXPECT_TRUE(lod->m_HWSections[1].m_Streams.empty());
    ASSERT_EQ(lod->m_HWSections[0].m_Streams.size(), 1u);
    EXPECT_EQ(lod->m_HWSections[0].m_Streams[0]->GetCount(), 3u);
    ASSERT_EQ(lod->m_HWNormalMapSections.size(), 1u);
    ASSERT_NE(back->m_AnimationSet, nullptr);
    EXPECT_STREQ(back->m_AnimationSet->GetName(), "heroanim");
    EXPECT_EQ(back->m_FallbackAnimationSet, nullptr);
    EXPECT_EQ(back->m_HasFallbackAnimationSet, 0);
    ASSERT_EQ(back->m_Materials.size(), 2u);
    ASSERT_NE(back->m_Materials[0].m_Texture1, nullptr);
    EXPECT_STREQ(back->m_Materials[0].m_Texture1->GetName(), "bodynormal");
    EXPECT_EQ(back->m_Materials[0].m_Texture2, nullptr);
    EXPECT_GT(back->GetMemBytes(), lod->GetMemBytes());

    // A completed load fetches the configuration of the same name from the cache.
    EXPECT_EQ(back->m_Config, nullptr);
    back->FileOverlapAsynComplete(nullptr, 1);
    EXPECT_EQ(back->m_Config, mesh->m_Config);
    mesh->Release();
    back->Release();
}

// A mesh is saved only with its configuration: when that file cannot be put in place (a folder
// stands at its path), Save says so though the mesh's own file was written, and the
// configuration keeps its edits.
TEST(SkeletalMeshTest, SaveFailsWhenItsConfigurationIsNotWritten)
{
    znvtest::EngineDataRoot root;
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = znvtest::MakeSkeletalMesh("hero", "heroanim");
    SGraphicObject* config = SGetResourceCache()->GetOrCreate("SSkeletalMeshCFG", "hero", 1);
    ASSERT_NE(config, nullptr);
    mesh->m_Config = static_cast<SSkeletalMeshCFG*>(config);
    config->SetLoaded(true);
    config->PostEdit();
    char path[256];
    SBuildResourcePath(config, path);
    ASSERT_EQ(mkdir((root / "Animation").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root / path).c_str(), 0755), 0);
    EXPECT_FALSE(znvtest::SaveResource(mesh));
    EXPECT_FALSE(znvtest::ReadResourceFile(mesh).empty());
    EXPECT_EQ(config->IsDirty(), 1);
    mesh->Release();
}

// A level of detail made new is named by a fresh GUID; one read from its mesh's file keeps the name
// saved there, and the models made after a read, or after an embedded object of a class nobody
// knows, are named afresh again.
TEST(SkeletalMeshTest, LevelsOfDetailAreNamedByANewGuidOrByTheirFile)
{
    const auto isGuid = [](const char* name) {
        return std::strlen(name) == 32 && std::all_of(name, name + 32, [](char c) { return std::isxdigit(uint8_t(c)); });
    };
    znvtest::EngineDataRoot root;
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = znvtest::MakeSkeletalMesh("hero", "heroanim");
    ASSERT_EQ(mesh->m_LODModels.size(), 1u);
    const std::string saved = mesh->m_LODModels[0]->GetName();
    EXPECT_TRUE(isGuid(saved.c_str())) << saved;
    ASSERT_TRUE(znvtest::SaveResource(mesh));
    SSkeletalMesh* back = Load<SSkeletalMesh>("hero", znvtest::ReadResourceFile(mesh));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->m_LODModels.size(), 1u);
    EXPECT_EQ(saved, back->m_LODModels[0]->GetName());

    const std::string unknown = Le32(1) + Text("SNoSuchClass") + Text("x");
    SGMemArchive ar(unknown.data(), static_cast<unsigned>(unknown.size()), 331);
    SGraphicObject* none = nullptr;
    SArClearFailure();
    SReadEmbeddedObject(ar, &none);
    EXPECT_EQ(none, nullptr);
    SArClearFailure();
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        SSkeletalMeshLODModel* fresh = new SSkeletalMeshLODModel;
        EXPECT_TRUE(isGuid(fresh->GetName())) << fresh->GetName();
        names.push_back(fresh->GetName());
        fresh->Release();
    }
    names.push_back(saved);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    mesh->Release();
    back->Release();
}

TEST(SkeletalMeshTest, SavingAMeshKeepsTheConfigurationWrittenBeforeIt)
{
    znvtest::EngineDataRoot root;
    std::string written;
    {
        skeltest::ScopedCache cache;
        SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("hero");
        ASSERT_TRUE(znvtest::SaveResource(cfg));
        written = znvtest::ReadResourceFile(cfg);
        cfg->Release();
    }
    // A later run, whose cache has not read the configuration, saves the mesh of the same name.
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = znvtest::MakeSkeletalMesh("hero", "heroanim");
    ASSERT_TRUE(znvtest::SaveResource(mesh));
    ASSERT_NE(mesh->m_Config, nullptr);
    EXPECT_EQ(znvtest::ReadResourceFile(mesh->m_Config), written);
    mesh->Release();
}

TEST(SkeletalMeshTest, Version318ReadsAsTheCurrentFormat)
{
    SSkeletalMesh* current = Load<SSkeletalMesh>("m", ResourceImage("m", SmallMeshBody(333)));
    SSkeletalMesh* old = Load<SSkeletalMesh>("m", ResourceImage("m", SmallMeshBody(318), 318));
    SSkeletalMesh* older = Load<SSkeletalMesh>("m", ResourceImage("m", SmallMeshBody(313), 313));
    ASSERT_NE(current, nullptr);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(znvtest::BodyBytes(old), znvtest::BodyBytes(current));
    EXPECT_EQ(znvtest::BodyBytes(older), znvtest::BodyBytes(current));
    EXPECT_EQ(znvtest::BodyBytes(current), SmallMeshBody(333));
    EXPECT_EQ(old->m_Bones[1].m_Reserved, 5);
    EXPECT_EQ(old->m_Bones[1].m_NameCRC, SToCrc32("arm", 3));
    current->Release();
    old->Release();
    older->Release();
}

TEST(SkeletalMeshTest, Version330MaterialDropsItsSecondReference)
{
    skeltest::ScopedCache cache;
    const std::string materials330 = Le32(1) + Ref("STexture", "skin") + Ref("STexture", "old");
    SSkeletalMesh* mesh = Load<SSkeletalMesh>("m", ResourceImage("m", SmallMeshBody(330, materials330), 330));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->m_Materials.size(), 1u);
    ASSERT_NE(mesh->m_Materials[0].m_Material, nullptr);
    EXPECT_STREQ(mesh->m_Materials[0].m_Material->GetName(), "skin");
    EXPECT_EQ(mesh->m_Materials[0].m_Texture1, nullptr);
    EXPECT_EQ(mesh->m_Materials[0].m_Texture2, nullptr);
    // A reference of another class leaves the slot empty.
    const std::string wrong = Le32(1) + Ref("SSkelAnimation", "notamaterial") + Le32(0) + Le32(0);
    SSkeletalMesh* other = Load<SSkeletalMesh>("m", ResourceImage("m", SmallMeshBody(333, wrong)));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_Materials[0].m_Material, nullptr);
    mesh->Release();
    other->Release();
}

TEST(SkeletalMeshTest, InverseBindMatricesAndBounds)
{
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = znvtest::MakeSkeletalMesh("hero", nullptr);
    ASSERT_EQ(mesh->m_InvBindMatrices.size(), 3u);
    const SVector3 expected[] = {SVector3(1, 0, 0), SVector3(1, 2, 0), SVector3(1, 2, 3)};
    for (int i = 0; i < 3; ++i) {
        SMatrix4 bind;
        SM4Inverse(bind, nullptr, mesh->m_InvBindMatrices[i]);
        EXPECT_TRUE(Near(bind.GetTranslation(), expected[i])) << i;
    }
    // The saved box was empty: both boxes come from the bone positions (and the default box).
    EXPECT_EQ(mesh->m_BoundingBox.extent, SBox::EXTENT_FINITE);
    EXPECT_TRUE(Near(mesh->m_BoundingBox.max, SVector3(1, 2, 3)));
    EXPECT_TRUE(Near(mesh->m_BoundingBox.min, SVector3(-0.5f, -0.5f, -0.5f)));
    EXPECT_EQ(mesh->m_SavedBox.extent, SBox::EXTENT_FINITE);
    EXPECT_EQ(mesh->m_SavedBox.min, mesh->m_BoundingBox.min);
    EXPECT_EQ(mesh->m_SavedBox.max, mesh->m_BoundingBox.max);
    EXPECT_EQ(mesh->m_SavedCenter, mesh->m_BoundingCenter);
    EXPECT_FLOAT_EQ(mesh->m_SavedRadius, (mesh->m_BoundingBox.max - mesh->m_BoundingBox.min).Length() * 0.5f);

    // Stored bounds that are valid in both boxes stay as they are.
    SSkeletalMesh* stored = Load<SSkeletalMesh>("m", ResourceImage("m", SmallMeshBody(333)));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_BoundingBox.min, SVector3(-1, -1, -1));
    EXPECT_EQ(stored->m_BoundingBox.max, SVector3(3, 1, 2));
    EXPECT_EQ(stored->m_BoundingRadius, 2.0f);
    EXPECT_EQ(stored->m_BoundingCenter, SVector3(1, 0, 0.5f));
    mesh->Release();
    stored->Release();
}

TEST(SkeletalMeshTest, BoneMapsAreBuiltOnceAndMapUnknownBonesToFFFF)
{
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = znvtest::MakeSkeletalMesh("hero", nullptr);
    strcpy(mesh->m_Bones[2].m_Name, "Tail");
    mesh->m_Bones[2].m_NameCRC = SToCrc32("Tail", 4);
    SSkelAnimation* set = znvtest::MakeAnimationSet("heroanim");
    uint32_t count = 0;
    EXPECT_EQ(mesh->GetAnimBoneMap(set, &count, 1), nullptr);
    EXPECT_EQ(mesh->GetAnimBoneMap(nullptr, &count, 0), nullptr);
    const uint16_t* map = mesh->GetAnimBoneMap(set, &count, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[2], 0xFFFF);
    EXPECT_EQ(set->m_NameCRC, SToCrc32("heroanim", 8));
    EXPECT_EQ(mesh->GetAnimBoneMap(set, nullptr, 1), map);

    SSkeletalMesh* other = znvtest::MakeSkeletalMesh("other", nullptr);
    const uint16_t* meshMap = mesh->GetMeshBoneMap(other, &count, 0);
    ASSERT_NE(meshMap, nullptr);
    EXPECT_EQ(meshMap[1], 1);
    EXPECT_EQ(meshMap[2], 0xFFFF);
    EXPECT_EQ(mesh->GetBoneIndex("Bip01 Spine"), 1);
    EXPECT_EQ(mesh->GetBoneIndex("nope"), -1);

    // A pair of which one side is not loaded yet gets no map.
    SSkelAnimation* loading = new SSkelAnimation;
    loading->SetName("later");
    EXPECT_EQ(mesh->GetAnimBoneMap(loading, &count, 0), nullptr);
    loading->Release();
    set->Release();
    other->Release();
    mesh->Release();
}

// ---- Old merged geometry -------------------------------------------------------------------------

namespace {

// Old geometry of n quads side by side; quad q uses bones 2q .. 2q+3 (one per corner), so every
// quad brings new bones, and the quads of the second half lie in a second section.
void LegacyQuads(int n, std::vector<znvtest::LegacySection>* sections, std::vector<znvtest::LegacyVertex>* vertices,
                 std::vector<uint16_t>* indices)
{
    for (int q = 0; q < n; ++q) {
        for (int c = 0; c < 4; ++c) {
            znvtest::LegacyVertex v;
            v.position = SVector3(float(q + (c & 1)), float(c >> 1), 0.25f * q);
            v.normal = SVector3(0, 0, 1);
            v.u = 0.1f * c;
            v.v = 0.2f * q;
            v.influences = {{uint32_t(2 * q + c), 0.75f}, {uint32_t(2 * q + (c + 1) % 4), 0.25f}};
            vertices->push_back(v);
        }
        const uint16_t b = static_cast<uint16_t>(4 * q);
        for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)})
            indices->push_back(i);
    }
    const uint16_t half = static_cast<uint16_t>(4 * (n / 2));
    sections->push_back({0, static_cast<uint16_t>(half - 1), static_cast<uint16_t>(n / 2 * 2)});
    sections->push_back({half, static_cast<uint16_t>(4 * n - 1), static_cast<uint16_t>((n - n / 2) * 2)});
}

// A mesh image of version 309 with `bones` bones in a chain and the given LOD body.
std::string LegacyMeshImage(uint32_t bones, const std::string& lodBody)
{
    std::string body = Le32(bones);
    for (uint32_t i = 0; i < bones; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "b%u", i);
        const std::string pad = Le32(0);
        body += Text(name) + pad + LeF32(0) + LeF32(0) + LeF32(0) + LeF32(1) + Vec(float(i), 0, 0) + pad +
                Vec(1, 1, 1) + Le32(i == 0 ? 0xFFFFFFFF : i - 1) + pad + Le32(0) + Le32(0);
    }
    body += Le32(0) + Le32(0) + Vec(1, 1, 1) + Vec(0, 0, 0) + Vec(0, 0, 0);
    body += Vec(0, 0, 0) + Vec(0, 0, 0) + Le32(0) + Vec(0, 0, 0) + LeF32(0);
    body += LeF32(1) + Le32(10) + LeF32(0.3f) + LeF32(0) + LeF32(0);
    body += Vec(0, 0, 0) + Vec(0, 0, 0) + Le32(0) + Vec(0, 0, 0) + LeF32(0);
    body += Le32(1) + Vec(0, 0, 0) + Vec(0, 0, 0) + Le32(0) + Le32(0);
    body += Le32(0);  // materials
    body += Le32(1) + Le32(1) + Text("SSkeletalMeshLODModel") + Text("lod0") + lodBody;
    body += Le32(0) + Le32(0);
    return ResourceImage("old", body, 309);
}

}  // namespace

TEST(SkeletalMeshTest, OldGeometryBecomesStreamsOfAtMost23Bones)
{
    std::vector<znvtest::LegacySection> sections;
    std::vector<znvtest::LegacyVertex> vertices;
    std::vector<uint16_t> indices;
    const int quads = 24;  // 50 bones over two sections
    LegacyQuads(quads, &sections, &vertices, &indices);
    SSkeletalMesh* mesh = Load<SSkeletalMesh>("old", LegacyMeshImage(2 * quads + 4, znvtest::LegacyLodBody(sections, vertices, indices)));
    ASSERT_NE(mesh, nullptr);
    SSkeletalMeshLODModel* lod = mesh->m_LODModels[0];
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->m_Sections[1].m_FirstIndex, 3 * lod->m_Sections[0].m_TriangleCount);
    ASSERT_EQ(lod->m_HWSections.size(), 2u);

    size_t triangles = 0;
    for (size_t s = 0; s < 2; ++s) {
        // Each section needs more than one stream: its quads bring more than 23 bones.
        EXPECT_GE(lod->m_HWSections[s].m_Streams.size(), 2u) << s;
        for (const SHWSkinningVertexStream* stream : lod->m_HWSections[s].m_Streams) {
            const std::vector<uint32_t>& palette = stream->m_BonePalette;
            EXPECT_LE(palette.size(), 23u);
            EXPECT_TRUE(std::is_sorted(palette.begin(), palette.end()));
            triangles += stream->m_IndexStream.GetCount() / 3;
            for (uint32_t i = 0; i < stream->m_IndexStream.GetCount(); ++i) {
                const SHWSkeletalVertex& v = stream->GetArray()[stream->m_IndexStream.GetIndex(i)];
                // Skinning in the bind pose (each bone's inverse bind matrix times its bind
                // matrix) gives back the old position.
                SVector3 skinned;
                for (int k = 0; k < 2; ++k) {
                    const uint32_t bone = palette.at(v.m_Indices[k]);
                    SMatrix4 bind;
                    SM4Inverse(bind, nullptr, mesh->m_InvBindMatrices.at(bone));
                    skinned += v.m_Position.TransformCoord(mesh->m_InvBindMatrices[bone] * bind) * v.m_Weights[k];
                }
                // The old vertex with this texture coordinate (unique per quad corner).
                const int q = static_cast<int>(std::lround(v.m_TexCoord[1] / 0.2f));
                const int c = static_cast<int>(std::lround(v.m_TexCoord[0] / 0.1f));
                const znvtest::LegacyVertex& src = vertices.at(4 * q + c);
                EXPECT_TRUE(Near(skinned, src.position)) << q << " " << c;
                EXPECT_EQ(palette[v.m_Indices[0]], src.influences[0].first);
                EXPECT_FLOAT_EQ(v.m_Weights[0], 0.75f);
                // Sections never mix inside a stream.
                EXPECT_EQ(q >= quads / 2 ? 1u : 0u, s);
            }
        }
    }
    EXPECT_EQ(triangles, size_t(2 * quads));

    // A later write stores the converted form only.
    SSkeletalMesh* again = Load<SSkeletalMesh>("old", ResourceImage("old", znvtest::BodyBytes(mesh)));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(znvtest::BodyBytes(again), znvtest::BodyBytes(mesh));
    mesh->Release();
    again->Release();
}

TEST(SkeletalMeshTest, ClassesAreCreatedByName)
{
    const char* names[] = {"SSkeletalMeshCFG", "SSkeletalMesh", "SSkeletalInstance", "SSkelAttached",
                           "SSkeletalMeshLODModel", "SSkelAnimation", "SAnimSequence"};
    for (const char* name : names) {
        SObject* object = SCRuntime::CreateObjectByName(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetClass()->m_pszClassName, name);
        EXPECT_TRUE(object->GetClass()->IsCreatable()) << name;
        object->Release();
    }
    SObject* node = SCRuntime::CreateObjectByName("SSkeletalInstance");
    EXPECT_EQ(node->GetClass(), &ZNV_RUNTIME_CLASS(SSkeletalInstance));
    EXPECT_TRUE(node->IsKindOf(&ZNV_RUNTIME_CLASS(SSceneNode)));
    node->Release();
    // A new LOD model is named with a GUID's text.
    SSkeletalMeshLODModel lod;
    EXPECT_EQ(strlen(lod.GetName()), 32u);
    SSkelAnimation set;
    EXPECT_EQ(set.m_NameCRC, 0xFFFFFFFFu);
    EXPECT_TRUE(set.m_Sequences.empty());
}

// A mesh's configuration has the mesh's name: its file is asked for beside the mesh's, not a frame
// after the mesh arrived. The animation set the body names is asked for as the mesh arrives, with
// nothing asked twice; a mesh that failed asks for no set.
TEST(SkeletalMeshTest, AMeshAsksForItsConfigurationWithItAndForItsAnimationSetAsItArrives)
{
    for (const uint32_t result : {1u, 0u}) {
        skeltest::ScopedCache cache;
        znvtest::RequestRecorder recorder;
        SSetResourceLoader(&recorder);
        SSkeletalMesh* mesh = static_cast<SSkeletalMesh*>(cache->GetOrCreate("SSkeletalMesh", "bird", 1));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->RequestAsyncLoad(), 1);
        const std::vector<std::string> both = {"Animation/bird.SSkeletalMesh", "Animation/bird.SSkeletalMeshCFG"};
        EXPECT_EQ(recorder.paths, both);
        EXPECT_EQ(mesh->RequestAsyncLoad(), 0);
        EXPECT_EQ(recorder.paths, both);
        mesh->m_AnimationSet = static_cast<SSkelAnimation*>(cache->GetOrCreate("SSkelAnimation", "bird_anims", 1));
        ASSERT_NE(mesh->m_AnimationSet, nullptr);
        mesh->FileOverlapAsynComplete(nullptr, result);
        std::vector<std::string> asked = both;
        if (result == 1) asked.push_back("Animation/bird_anims.SSkelAnimation");
        EXPECT_EQ(recorder.paths, asked) << result;
        // The completed mesh took the configuration asked for with it.
        if (result == 1) {
            ASSERT_NE(mesh->m_Config, nullptr);
            EXPECT_TRUE(mesh->m_Config->SGraphicObject::IsLoadPending());
        }
        SSetResourceLoader(nullptr);
        mesh->Release();
    }
}
