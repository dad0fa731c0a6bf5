// Skeletal fixtures: animation sets, mesh configurations and skeletal meshes built in memory with
// every field filled, a test trigger kind, and hand-made bodies of old geometry.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "engine/core/math.h"
#include "engine/skeletal/triggers/mesh_anim_trigger.h"

class SSkelAnimation;
class SSkeletalMeshCFG;
class SSkeletalMesh;
class SSkeletalMeshLODModel;
class STexture;

// A trigger kind of the tests: the base body and one word of its own.
ZNV_DECLARE_EXTRA_RUNTIME(STestMeshAnimTrigger)
class STestMeshAnimTrigger : public SMeshAnimTrigger {
    ZNV_DECLARE_CLASS(STestMeshAnimTrigger)
public:
    void Serialize(SArchive& archive) override;
    int FireInRange(STriggerType, SSceneNode*, unsigned, float, float, SMeshAnimChannel*) override
    {
        ++m_nFired;
        return 1;
    }
    uint32_t m_nOwn = 0;
    int m_nFired = 0;
};

namespace znvtest {

// The CRC-32 of a name, as bone, sequence and action look-ups key them.
inline uint32_t NameCrc(const char* s) { return SToCrc32(s, static_cast<int>(strlen(s))); }

// Bones "Bip01", "Bip01 Spine", "Bip01 Head" and sequences "idle" (30 frames) and "run" (20
// frames) with one track per bone. Marked loaded; the caller owns the reference.
SSkelAnimation* MakeAnimationSet(const char* name);
// Every map and list filled: a group "OwnerStatic" with one attach description (links, strings,
// control descriptions, one skin), sequence group "default" with the actions "stand" -> "idle" and
// "walk" -> "run", triggers of "idle" (one STestMeshAnimTrigger at frame 10), bone properties,
// root offsets, speeds, a colour table, a facial track and a UI box. Marked loaded.
SSkeletalMeshCFG* MakeMeshConfig(const char* name);
// A chain of three bones at (1, 0, 0), (0, 2, 0) and (0, 0, 3) from their parents; two material
// slots (the second without streams) and one normal-map slot; its animation set by reference.
// Needs the process's resource cache for the references. Marked loaded.
SSkeletalMesh* MakeSkeletalMesh(const char* name, const char* animationSet);
// A closed box of the given half size around the origin on one bone, drawn with skin (marked
// loaded, the mesh's only material slot); config and mesh marked loaded.
SSkeletalMesh* MakeSkeletalBoxMesh(const char* name, float half, STexture* skin);

// One vertex of old merged geometry.
struct LegacyVertex {
    SVector3 position;
    SVector3 normal;
    float u = 0.0f, v = 0.0f;
    std::vector<std::pair<uint32_t, float>> influences;  // bone, weight
};
// Old section: vertex range and triangle count.
struct LegacySection {
    uint16_t minVertex = 0;
    uint16_t maxVertex = 0;
    uint16_t triangles = 0;
};
// The LOD body of a version 309 file (sections, vertex count and the four arrays); the vertex
// count should be a multiple of 4 (positions come in blocks of four).
std::string LegacyLodBody(const std::vector<LegacySection>& sections, const std::vector<LegacyVertex>& vertices,
                          const std::vector<uint16_t>& indices);

}  // namespace znvtest
