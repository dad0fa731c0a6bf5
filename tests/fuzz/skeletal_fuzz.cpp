// Skeletal resource files: meshes (current and old geometry), configurations with every animation
// trigger kind, and animation sets.
// What a reader accepts writes back into a file that reads again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/resource_cache.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_class_registry.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/camera_triggers.h"
#include "engine/skeletal/triggers/node_triggers.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/skeletal_fixture.h"

using znvtest::Le32;
using znvtest::Text;

namespace {

template <class T>
std::string Image(T* object)
{
    std::string image = znvtest::ResourceBytes(object);
    object->Release();
    return image;
}

// A version 309 mesh of two bones whose LOD holds old merged geometry of one quad.
std::string OldMeshImage()
{
    std::vector<znvtest::LegacyVertex> vertices(4);
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = SVector3(float(i & 1), float(i >> 1), 0);
        vertices[i].influences = {{uint32_t(i & 1), 0.5f}, {1, 0.5f}};
    }
    const std::string lod = znvtest::LegacyLodBody({{0, 3, 2}}, vertices, {0, 1, 2, 2, 1, 3});
    std::string body = Le32(2);
    for (int i = 0; i < 2; ++i)
        body += Text(i ? "b1" : "b0") + Le32(0) + std::string(12, '\0') + Le32(0x3F800000) + std::string(12, '\0') +
                Le32(0) + std::string(12, '\0') + Le32(i ? 0 : 0xFFFFFFFF) + Le32(0) + Le32(0) + Le32(0);
    body += Le32(0) + Le32(0) + std::string(36 + 44 + 20 + 44, '\0') + Le32(1) + std::string(24, '\0') + Le32(0) +
            Le32(0) + Le32(0);
    body += Le32(1) + Le32(1) + Text("SSkeletalMeshLODModel") + Text("l") + lod + Le32(0) + Le32(0);
    return znvtest::ResourceImage("old", body, 309);
}

// The test configuration with one trigger of every kind that reads a body on the sequence "run".
std::string TriggersImage()
{
    SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("triggers");
    SMeshAnimTriggersDesc& desc = cfg->m_TriggerDescs[znvtest::NameCrc("run")];
    desc.m_SequenceName = "run";
    SPhontomTrigger* phantom = new SPhontomTrigger;
    phantom->m_Phantoms.resize(2);
    phantom->m_PhantomName = "OwnerStatic";
    SAttachedEventTrigger* event = new SAttachedEventTrigger;
    event->m_Name = "sword";
    desc.m_Triggers = {new SCameraShakeTrigger, new SCameraStopTrigger,    new SCameraFollowControl,
                       new SAnimMoveFuzzyTrigger, new SActionControlTrigger, new SVisibleControlTrigger,
                       new SFaceActionTrigger,  event,                     phantom};
    for (size_t i = 0; i < desc.m_Triggers.size(); ++i) {
        desc.m_Triggers[i]->SetName(("t" + std::to_string(i)).c_str());
        desc.m_Triggers[i]->m_Name = "t";
    }
    return Image(cfg);
}

// Reads data as a T; when accepted, its written form must read again.
template <class T>
void ReadAndRewrite(const uint8_t* data, size_t size)
{
    T* object = new T;
    object->SetName("fuzz");
    if (SReadResource(object, data, static_cast<uint32_t>(size))) {
        const std::string again = znvtest::ResourceBytes(object);
        T* copy = new T;
        if (!SReadResource(copy, again.data(), static_cast<uint32_t>(again.size())))
            abort();
        copy->Release();
    }
    object->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SRegisterSkeletalClasses();
    SResourceCache* cache = new SResourceCache;
    SSetResourceCache(cache);
    znvfuzz::WriteSeeds({
        Image(znvtest::MakeSkeletalMesh("hero", "heroanim")),
        Image(znvtest::MakeMeshConfig("hero")),
        Image(znvtest::MakeAnimationSet("heroanim")),
        OldMeshImage(),
        TriggersImage(),
    });
    delete cache;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // References resolve into a cache of this input only.
    SResourceCache* cache = new SResourceCache;
    SSetResourceCache(cache);
    ReadAndRewrite<SSkeletalMesh>(data, size);
    ReadAndRewrite<SSkeletalMeshCFG>(data, size);
    ReadAndRewrite<SSkelAnimation>(data, size);
    delete cache;
    return 0;
}
