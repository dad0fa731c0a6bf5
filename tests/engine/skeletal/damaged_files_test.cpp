// Damaged skeletal files: cut, flipped and forged counts are refused with one log line and never
// read past the bytes they have.
#include <gtest/gtest.h>

#include <random>

#include "base/crc32.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/engine/skeletal/skel_test_util.h"

using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

struct Images {
    // Plain bytes, so the objects can be released at once and each case can damage a copy of its
    // own.
    std::string mesh, cfg, set;
};

Images SavedImages()
{
    znvtest::EngineDataRoot root;
    SSkeletalMesh* mesh = znvtest::MakeSkeletalMesh("hero", "heroanim");
    SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("hero");
    SSkelAnimation* set = znvtest::MakeAnimationSet("heroanim");
    Images images{znvtest::ResourceBytes(mesh), znvtest::ResourceBytes(cfg), znvtest::ResourceBytes(set)};
    mesh->Release();
    cfg->Release();
    set->Release();
    return images;
}

// Reads image as a fresh object of class T; true when accepted.
template <class T>
bool Accepts(const std::string& image)
{
    T* object = new T;
    object->SetName("x");
    // The result is kept before the release, since the object may be gone afterwards.
    const bool ok = skeltest::ReadImage(object, image);
    object->Release();
    return ok;
}

void Replace(std::string& image, const std::string& piece, const std::string& with)
{
    // Only the first match is replaced, so a piece must be long enough to be distinctive. The
    // assertion also needs this helper to return void, and it ends the helper, not the calling
    // test.
    const size_t at = image.find(piece);
    ASSERT_NE(at, std::string::npos);
    image.replace(at, piece.size(), with);
}

}  // namespace

TEST(SkeletalDamagedFilesTest, CutFilesAreRefusedWithALogLine)
{
    skeltest::ScopedCache cache;
    const Images images = SavedImages();
    // The whole images have to load first; otherwise the refusals below would prove nothing about
    // the cuts.
    ASSERT_TRUE(Accepts<SSkeletalMesh>(images.mesh));
    ASSERT_TRUE(Accepts<SSkeletalMeshCFG>(images.cfg));
    ASSERT_TRUE(Accepts<SSkelAnimation>(images.set));
    // Every cut after the header lacks a field the body needs.
    for (size_t n = 17; n < images.mesh.size(); ++n) {
        // A new capture for each cut, so that a line logged for an earlier length cannot satisfy
        // the checks.
        skeltest::LogCapture log;
        ASSERT_FALSE(Accepts<SSkeletalMesh>(images.mesh.substr(0, n))) << n;
        ASSERT_TRUE(log.Has("Zenvor Graphic Warning  Animation/")) << n;
        ASSERT_TRUE(log.Has(".SSkeletalMesh Load Failed! ")) << n;
    }
    for (size_t n = 17; n < images.cfg.size(); ++n) {
        skeltest::LogCapture log;
        // The longest cut lacks just the final byte and must still fail, so the reader may not
        // treat any trailing field as optional.
        ASSERT_FALSE(Accepts<SSkeletalMeshCFG>(images.cfg.substr(0, n))) << n;
        ASSERT_TRUE(log.Has(".SSkeletalMeshCFG Load Failed! ")) << n;
    }
    for (size_t n = 17; n < images.set.size(); ++n) {
        skeltest::LogCapture log;
        ASSERT_FALSE(Accepts<SSkelAnimation>(images.set.substr(0, n))) << n;
        ASSERT_TRUE(log.Has(".SSkelAnimation Load Failed! ")) << n;
    }
}

TEST(SkeletalDamagedFilesTest, FlippedBytesNeverReadOutside)
{
    skeltest::ScopedCache cache;
    const Images images = SavedImages();
    // Gathers the log lines of the 900 reads. Their text is not checked, because damage may also
    // yield an image that loads.
    skeltest::LogCapture log;
    // The fixed seed gives the same damage on every run, so a failure can be repeated. Taking
    // remainders of the raw generator, not a library distribution, keeps it the same across
    // standard libraries.
    std::mt19937 rng(57);
    for (int round = 0; round < 300; ++round) {
        for (const std::string* source : {&images.mesh, &images.cfg, &images.set}) {
            std::string image = *source;
            const int flips = 1 + static_cast<int>(rng() % 4);
            // The first 12 bytes stay whole: in an image of 100 bytes the position is 12 plus 0 to
            // 87. The mask runs from 1 to 255 and never 0, so each flip changes its byte, though
            // two may hit the same place.
            for (int i = 0; i < flips; ++i)
                image[12 + rng() % (image.size() - 12)] ^= static_cast<char>(1 + rng() % 255);
            // Accepted or refused: either way within the bytes (the sanitizers watch).
            if (source == &images.mesh)
                Accepts<SSkeletalMesh>(image);
            else if (source == &images.cfg)
                Accepts<SSkeletalMeshCFG>(image);
            else
                Accepts<SSkelAnimation>(image);
        }
    }
}

TEST(SkeletalDamagedFilesTest, ForgedCountsAndIndicesAreRefused)
{
    skeltest::ScopedCache cache;
    const Images images = SavedImages();
    // Each replacement is as long as the piece it replaces, so all other bytes stay where they
    // were and the refusal comes from the forged value alone.
    struct Case {
        const char* what;
        std::string piece;
        std::string with;
        // The reason tells which check stopped the read. A palette of 25 is refused for its size,
        // but 0x3FFFFFFF already as a count. Bone 3 and vertex 3 are one past the last, as there
        // are three of each, and parent 2 comes after the spine bone that names it.
        const char* reason;
    } cases[] = {
        // The palette of the first stream: 3 bones 0, 1, 2.
        {"palette of 25", Le32(3) + Le32(0) + Le32(1) + Le32(2), Le32(25) + Le32(0) + Le32(1) + Le32(2),
         "Bone Palette Too Large"},
        {"palette bone beyond the skeleton", Le32(3) + Le32(0) + Le32(1) + Le32(2),
         Le32(3) + Le32(0) + Le32(1) + Le32(3), "Bone Index Out Of Range"},
        {"huge palette", Le32(3) + Le32(0) + Le32(1) + Le32(2), Le32(0x3FFFFFFF) + Le32(0) + Le32(1) + Le32(2),
         "Count Too Large"},
        {"triangle index beyond the vertices", Le32(3) + std::string("\0\0\1\0\2\0", 6),
         Le32(3) + std::string("\0\0\1\0\3\0", 6), "Vertex Index Out Of Range"},
        {"parent after its child", Le32(0) + Le32(0) + Le32(SToCrc32("Bip01 Spine", 11)),
         Le32(2) + Le32(0) + Le32(SToCrc32("Bip01 Spine", 11)), "Bad Parent Bone"},
        {"bone count", Le32(3) + Text("Bip01"), Le32(0x7FFFFFFF) + Text("Bip01"), "Count Too Large"},
    };
    for (const Case& c : cases) {
        std::string image = images.mesh;
        SCOPED_TRACE(c.what);
        // The trace above is set first because a failed search inside the helper does not know
        // which case it belongs to.
        Replace(image, c.piece, c.with);
        skeltest::LogCapture log;
        EXPECT_FALSE(Accepts<SSkeletalMesh>(image)) << c.what;
        EXPECT_TRUE(log.Has(std::string("Load Failed! ") + c.reason)) << c.what << ": " << log.Text();
    }

    std::string cfg = images.cfg;
    // The name's checksum and text follow the count in the image; searching for all of them
    // together keeps the bare number 1 from matching somewhere else.
    const std::string group = Le32(SToCrc32("default", 7)) + Text("default");
    Replace(cfg, Le32(1) + group, Le32(0x40000000) + group);
    EXPECT_FALSE(Accepts<SSkeletalMeshCFG>(cfg));
    std::string set = images.set;
    Replace(set, Le32(3) + Text("Bip01"), Le32(0xFFFFFFFF) + Text("Bip01"));
    EXPECT_FALSE(Accepts<SSkelAnimation>(set));
}

TEST(SkeletalDamagedFilesTest, OldGeometryOutsideItsArraysIsRefused)
{
    std::vector<znvtest::LegacySection> sections = {{0, 3, 1}};
    // Four vertices for one triangle: index 3 would still be valid, and the 4 used below is the
    // first one outside.
    std::vector<znvtest::LegacyVertex> vertices(4);
    for (auto& v : vertices)
        v.influences = {{0, 1.0f}};
    struct Case {
        const char* what;
        std::vector<uint16_t> indices;
        uint32_t bone;
        bool ok;
    } cases[] = {
        {"sound", {0, 1, 2}, 0, true},
        {"index beyond the vertices", {0, 1, 4}, 0, false},
        {"bone beyond the skeleton", {0, 1, 2}, 9, false},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so no case sees the bone of the one before. After the loop
        // vertex 1 keeps bone 9 from the last case.
        vertices[1].influences[0].first = c.bone;
        const std::string lod = znvtest::LegacyLodBody(sections, vertices, c.indices);
        // A 309 mesh of one bone whose LOD is the old body.
        std::string body = Le32(1) + Text("b0") + Le32(0) + LeF32(0) + LeF32(0) + LeF32(0) + LeF32(1) + LeF32(0) +
                           LeF32(0) + LeF32(0) + Le32(0) + LeF32(1) + LeF32(1) + LeF32(1) + Le32(0xFFFFFFFF) + Le32(0) +
                           Le32(0) + Le32(0);
        // Reserved words, transform, box, LOD values, saved box, UI LOD word, the two old blocks,
        // reserved word, no offsets, no materials, one LOD.
        body += Le32(0) + Le32(0) + std::string(36, '\0') + std::string(28 + 16, '\0') + std::string(20, '\0') +
                std::string(28 + 16, '\0') + Le32(1) + std::string(24, '\0') + Le32(0) + Le32(0) + Le32(0);
        body += Le32(1) + Le32(1) + Text("SSkeletalMeshLODModel") + Text("l") + lod + Le32(0) + Le32(0);
        skeltest::LogCapture log;
        // The first case must load. That shows the hand-built body is well formed, so the other
        // two fail because of their index or bone.
        EXPECT_EQ(Accepts<SSkeletalMesh>(ResourceImage("old", body, 309)), c.ok) << c.what << log.Text();
        if (!c.ok) {
            EXPECT_TRUE(log.Has("Load Failed!")) << c.what;
        }
    }
    // More influences than a vertex has bytes for.
    std::string lod = znvtest::LegacyLodBody(sections, vertices, {0, 1, 2});
    // Read on its own, the model has no skeleton to compare with, so the bone 9 left in vertex 1
    // does not make this read fail.
    SSkeletalMeshLODModel model;
    SGMemArchive ar(lod.data(), static_cast<unsigned>(lod.size()), 309);
    // The failure state is shared and not part of the archive, so what the refused meshes left
    // behind must be cleared before this read is judged.
    SArClearFailure();
    model.Serialize(ar);
    EXPECT_FALSE(SArFailed());
    // Changed after a good read, so only the conversion can notice it. The count is tried too
    // large and then negative, and the second call shows that a refused conversion can be called
    // again.
    model.m_LegacyInfluences[0] = 1000;
    EXPECT_FALSE(model.ConvertLegacyGeometry());
    model.m_LegacyInfluences[0] = -1;
    EXPECT_FALSE(model.ConvertLegacyGeometry());
    SArClearFailure();
}

TEST(SkeletalDamagedFilesTest, OldGeometryWithoutInfluencesConvertsToAnEmptyPalette)
{
    std::vector<znvtest::LegacySection> sections = {{0, 3, 1}};
    // No influences are filled in, so no vertex names a bone.
    std::vector<znvtest::LegacyVertex> vertices(4);
    const std::string lod = znvtest::LegacyLodBody(sections, vertices, {0, 1, 2});
    SSkeletalMeshLODModel model;
    SGMemArchive ar(lod.data(), static_cast<unsigned>(lod.size()), 309);
    SArClearFailure();
    // Reading with version 309 also converts: the hardware sections checked below appear without a
    // separate call to ConvertLegacyGeometry.
    model.Serialize(ar);
    ASSERT_FALSE(SArFailed());
    // Both sizes are asserted, not just expected, because the next lines index into these arrays.
    ASSERT_EQ(model.m_HWSections.size(), 1u);
    ASSERT_EQ(model.m_HWSections[0].m_Streams.size(), 1u);
    EXPECT_TRUE(model.m_HWSections[0].m_Streams[0]->m_BonePalette.empty());
    // Four vertices go in and three come out: the triangle uses 0, 1 and 2, so vertex 3 does not
    // reach the stream.
    EXPECT_EQ(model.m_HWSections[0].m_Streams[0]->GetArray().size(), 3u);
    // Leaves the shared failure state clear for whichever test runs next.
    SArClearFailure();
}
