// Skeletal fixtures built in memory through the engine's own classes.
#include "tests/support/skeletal_fixture.h"

#include <cstring>

#include "base/crc32.h"
#include "engine/core/resource_cache.h"
#include "engine/graphic/material.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/support/engine_fixture.h"

// Builds animation sets, mesh configurations and skeletal meshes from fixed values, and packs old
// geometry into bytes. The pieces fit together by name: maps are keyed by the CRC of a string, and
// the bone and sequence names of the set recur in the mesh and the configuration. References to
// other resources go through the process's cache, while the objects themselves are made with new.
// Each builder fills its object first and only then runs the load completion, with no file data.
ZNV_REGISTER_CLASS(STestMeshAnimTrigger, SMeshAnimTrigger)

void STestMeshAnimTrigger::Serialize(SArchive& archive)
{
    // The base body comes first in both directions; the own word is read from where the base
    // stopped, so the two branches must keep this order.
    SMeshAnimTrigger::Serialize(archive);
    if (archive.IsStoring())
        archive << m_nOwn;
    else
        SArRead(archive, m_nOwn);
}

namespace znvtest {

namespace {

uint32_t Crc(const char* s) { return SToCrc32(s, static_cast<int>(strlen(s))); }

// The target must hold at least 64 bytes. A longer name is cut to 63 characters, and the last byte
// is set by hand because strncpy leaves a cut name without a terminator.
void CopyName(char* out, const char* in)
{
    strncpy(out, in, 63);
    out[63] = '\0';
}

SAnimSequence* MakeSequence(const char* name, uint32_t frames, uint32_t bones)
{
    SAnimSequence* s = new SAnimSequence;
    s->SetName(name);
    s->m_FrameCount = frames;
    s->m_Text = "clip";
    s->m_Option1 = 7;
    s->m_BlendTime = 0.25f;
    s->m_IsOffsetTranslation = 1;
    s->m_Vector = SVector3(1, 2, 3);
    s->m_Value = 0.5f;
    s->m_NoTransition = 1;
    // Thirty frames make a second: "idle" with 30 frames lasts 1.0, "run" with 20 about 0.667.
    s->m_Chunk.m_Duration = frames / 30.0f;
    s->m_Chunk.m_Value = 9;
    for (uint32_t b = 0; b < bones; ++b) {
        SKeyFrameTrack t;
        t.m_Bone = b;
        // Two rotation keys share the two times below, from no turn to a quarter turn about y; the
        // single position is (b, 0, 0), so bone 2 sits at x = 2.
        t.m_Rotations = {SQuaternion(0, 0, 0, 1), SQuaternion(0, 0.7071f, 0, 0.7071f)};
        t.m_Positions = {SVector3(float(b), 0, 0)};
        t.m_Times = {0.0f, s->m_Chunk.m_Duration};
        s->m_Chunk.m_Tracks.push_back(t);
    }
    return s;
}

// Null when the process has no resource cache, which leaves the reference empty. Callers cast the
// result to the type they named without a check, so className must match that cast.
SGraphicObject* Ref(const char* className, const char* name)
{
    SResourceCache* cache = SGetResourceCache();
    return cache ? cache->GetOrCreate(className, name, 1) : nullptr;
}

}  // namespace

SSkelAnimation* MakeAnimationSet(const char* name)
{
    SSkelAnimation* set = new SSkelAnimation;
    set->SetName(name);
    for (const char* bone : {"Bip01", "Bip01 Spine", "Bip01 Head"}) {
        SAnimBone b;
        b.m_Name = bone;
        b.m_Value = 1;
        b.m_NameCRC = Crc(bone);
        set->m_Bones.push_back(b);
    }
    // The 3 must match the bone list above, as tracks name their bone by its index there.
    SAnimSequence* idle = MakeSequence("idle", 30, 3);
    SAnimSequence* run = MakeSequence("run", 20, 3);
    set->m_Sequences[Crc("idle")] = idle;
    set->m_Sequences[Crc("run")] = run;
    set->FileOverlapAsynComplete(nullptr, 1);
    return set;
}

SSkeletalMeshCFG* MakeMeshConfig(const char* name)
{
    ZnvBindClass_STestMeshAnimTrigger();  // its trigger is read back by class name
    SSkeletalMeshCFG* cfg = new SSkeletalMeshCFG;
    cfg->SetName(name);

    SMeshAttachedDesc group;
    group.m_Name = "OwnerStatic";
    SSkelMeshAttachedInfo info;
    info.m_EulerAngles = SVector3(10, 20, 30);
    info.m_Offset = SVector3(1, 2, 3);
    info.m_BoneName = "Bip01 Head";
    info.m_Name = "hat";
    info.m_ClassName = "SSkelAttached";
    info.m_ResourceName = "hat01";
    info.m_LinkGroup = "head";
    info.m_DefaultAction = "spin";
    info.m_ActionLinks[Crc("stand")] = SActionLink{"stand", "spin"};
    info.m_ActionGroupName = "hatactions";
    info.m_bEffectParams = 1;
    info.m_EffectVector = SVector3(0, 1, 0);
    info.m_ExtraParams[2] = 2.5f;
    info.m_AttachParam = "p";
    info.m_Option3 = 3;
    info.m_NamedStrings[5] = "five";
    info.m_bFocusOnly = 1;
    info.m_ControlAttachDescs.push_back(SControlAttachDesc{"zero", "one", "two"});
    SSkelMeshMaterial skin;
    skin.m_Material = static_cast<SMaterial*>(Ref("STexture", "hatskin"));
    info.m_Skins.push_back(skin);
    // Both assignments store copies, so whatever is set on info or group after its line does not
    // reach the configuration.
    group.m_Infos[Crc("hat")] = info;
    cfg->m_AttachedDescs[Crc("OwnerStatic")] = group;

    SSequenceGroupDesc actions;
    actions.m_Name = "default";
    // The key is the action's name and the value names the sequence: "walk" leads to "run", which
    // MakeAnimationSet provides.
    actions.m_Sequences[Crc("stand")] = SSequenceInfo{"idle", "1", 0};
    actions.m_Sequences[Crc("walk")] = SSequenceInfo{"run", "1", 2};
    cfg->m_SequenceGroups[Crc("default")] = actions;
    cfg->m_DefaultGroupName = "default";

    SMeshAnimTriggersDesc triggers;
    triggers.m_SequenceName = "idle";
    STestMeshAnimTrigger* trigger = new STestMeshAnimTrigger;
    trigger->SetName("step");
    trigger->m_Name = "step";
    // Frame 10 lies inside the 30 frames of "idle", the sequence these triggers belong to.
    trigger->m_TriggerFrame = 10.0f;
    trigger->m_nOwn = 77;
    triggers.m_Triggers.push_back(trigger);
    cfg->m_TriggerDescs[Crc("idle")] = triggers;

    cfg->m_BoneProperties = {SBoneProperty{1, 0.5f, 1.0f}, SBoneProperty{0, 0.0f, 0.25f}, SBoneProperty{1, 1, 1}};
    cfg->m_OffsetTranslations[Crc("run")].m_Offsets = {SVector3(0, 0, 0), SVector3(0, 5, 0)};
    SSequenceSpeed speed;
    speed.m_MoveSpeed = 120.0f;
    speed.m_Name = "run";
    speed.m_Axis = 1;
    speed.m_Samples = {1.0f, 2.0f};
    cfg->m_SequenceSpeeds[Crc("run")] = speed;
    SGroupColorMapDesc colors;
    CopyName(colors.m_Name, "armour");
    SAttachColor red;
    red.m_Color = 0x80FF0000u;
    CopyName(red.m_Name, "red");
    colors.m_Colors[Crc("red")] = red;
    cfg->m_GroupColorMaps[Crc("armour")] = colors;
    cfg->m_Reserved0 = 4;
    SVertexTrack track;
    track.m_Duration = 1.5f;
    track.m_Name = "smile";
    SVertexPosKeyFrame key;
    key.m_Time = 0.5f;
    CopyName(key.m_Name, "k0");
    SVertexPosRef ref;
    CopyName(ref.m_Name, "mouth");
    ref.m_Weight = 0.75f;
    // The facial track is filled from the inside out, as each level is copied into the next: ref
    // into key, key into track, track into the map.
    key.m_Refs.push_back(ref);
    track.m_Keys.push_back(key);
    cfg->m_VertexTracks[Crc("smile")] = track;
    SRenderUiBoxInfo box;
    box.m_HalfSize = SVector3(10, 20, 30);
    box.m_Center = SVector3(0, 0, 30);
    box.m_Name = "portrait";
    cfg->m_UiBoxes.push_back(box);
    cfg->FileOverlapAsynComplete(nullptr, 1);
    return cfg;
}

SSkeletalMesh* MakeSkeletalMesh(const char* name, const char* animationSet)
{
    SSkeletalMesh* mesh = new SSkeletalMesh;
    mesh->SetName(name);
    const char* names[] = {"Bip01", "Bip01 Spine", "Bip01 Head"};
    const SVector3 positions[] = {SVector3(1, 0, 0), SVector3(0, 2, 0), SVector3(0, 0, 3)};
    for (int i = 0; i < 3; ++i) {
        SMeshBoneInfo b;
        CopyName(b.m_Name, names[i]);
        b.m_BindPose.m_Position = positions[i];
        // The root gets -1 and each later bone the one before it, so parents stand ahead of their
        // children; the offsets add up to (1, 2, 3) at the head.
        b.m_ParentIndex = i - 1;
        b.m_NameCRC = Crc(names[i]);
        mesh->m_Bones.push_back(b);
    }
    mesh->m_Reserved0 = 1;
    mesh->m_Reserved1 = 2;
    mesh->m_Reserved2 = 3;
    mesh->m_LodParam3 = 0.5f;
    SVertexOffsetDesc offsets;
    offsets.m_Name = "mouth";
    offsets.m_Offsets.push_back(SVertexOffset{2, SVector3(0, 0, 1)});
    mesh->m_VertexOffsets[Crc("mouth")] = offsets;
    mesh->m_UseNormalMap = 0;

    SSkelMeshMaterial slot;
    slot.m_Material = static_cast<SMaterial*>(Ref("STexture", "body"));
    slot.m_Texture1 = static_cast<STexture*>(Ref("STexture", "bodynormal"));
    mesh->m_Materials.push_back(slot);
    mesh->m_Materials.push_back(SSkelMeshMaterial());

    SSkeletalMeshLODModel* lod = new SSkeletalMeshLODModel;
    // Only section 0 gets a stream below; section 1 stays empty, beside the second, default
    // material slot.
    lod->m_HWSections.resize(2);
    SHWSkinningVertexStream* s = new SHWSkinningVertexStream;
    s->m_BonePalette = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        SHWSkeletalVertex v{};
        v.m_Position = positions[i];
        v.m_Normal = SVector3(0, 0, 1);
        v.m_TexCoord[0] = float(i);
        // Vertex i hangs with full weight on palette entry i, and the palette {0, 1, 2} maps that
        // to bone i, so each bone moves one corner.
        v.m_Indices[0] = static_cast<uint8_t>(i);
        v.m_Weights[0] = 1.0f;
        s->GetArray().push_back(v);
    }
    const uint16_t tri[] = {0, 1, 2};
    s->m_IndexStream.SetIndices(tri, 3);
    lod->m_HWSections[0].m_Streams.push_back(s);
    lod->m_HWNormalMapSections.resize(1);
    SHWNormalMapSkinningVertexStream* n = new SHWNormalMapSkinningVertexStream;
    // Vertex indices count within the palette: index 0 here means bone 1, "Bip01 Spine", not the
    // root.
    n->m_BonePalette = {1};
    SHWNormalMapSkeletalVertex nv{};
    nv.m_Tangent = SVector3(1, 0, 0);
    nv.m_Weights[0] = 1.0f;
    // Three equal vertices, so the triangle has no area.
    n->GetArray().assign(3, nv);
    n->m_IndexStream.SetIndices(tri, 3);
    lod->m_HWNormalMapSections[0].m_Streams.push_back(n);
    mesh->m_LODModels.push_back(lod);

    if (animationSet)
        mesh->m_AnimationSet = static_cast<SSkelAnimation*>(Ref("SSkelAnimation", animationSet));
    // Runs after bones, materials and LODs are in place, as it would after reading them from a
    // file.
    mesh->PostSerialize();
    // The qualified name calls the base class's version directly, past any override in the mesh
    // class.
    mesh->SGraphicObject::FileOverlapAsynComplete(nullptr, 1);
    return mesh;
}

std::string LegacyLodBody(const std::vector<LegacySection>& sections, const std::vector<LegacyVertex>& vertices,
                          const std::vector<uint16_t>& indices)
{
    std::string body = Le32(static_cast<uint32_t>(sections.size()));
    // Low byte first: 0x0102 becomes 02 01.
    auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    // A section takes nine 16-bit words, 18 bytes: the vertex range is in the third and fourth,
    // the triangle count in the last.
    for (const LegacySection& s : sections)
        body += u16(0) + u16(0) + u16(s.minVertex) + u16(s.maxVertex) + u16(0) + u16(0) + u16(0) + u16(0) +
                u16(s.triangles);
    body += Le32(static_cast<uint32_t>(vertices.size()));
    body += Le32(static_cast<uint32_t>(indices.size()));
    for (uint16_t i : indices)
        body += u16(i);
    // The division drops a remainder: 10 vertices give 2 blocks, and the last two would be missing
    // from positions and influences though counted above. Hence the multiple of 4.
    const size_t blocks = vertices.size() / 4;
    // Counts floats, not bytes: four vertices of six components make 24, so 8 vertices give 48.
    body += Le32(static_cast<uint32_t>(blocks * 24));
    for (size_t b = 0; b < blocks; ++b) {
        const LegacyVertex* v = &vertices[b * 4];
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < 4; ++k) {
                // One component of all four vertices comes before the next component: c = 4 writes
                // the normal's y for k = 0 to 3.
                const SVector3& src = c < 3 ? v[k].position : v[k].normal;
                body += LeF32(src[c % 3]);
            }
    }
    // Collected apart because the word count goes in front and is known only at the end. A vertex
    // with two influences takes 5 words: its count, then two pairs.
    std::string influences;
    uint32_t words = 0;
    for (size_t i = 0; i < blocks * 4; ++i) {
        influences += Le32(static_cast<uint32_t>(vertices[i].influences.size()));
        ++words;
        for (const auto& in : vertices[i].influences) {
            // The weight goes before the bone, the reverse of the pair's order in LegacyVertex.
            influences += LeF32(in.second) + Le32(in.first);
            words += 2;
        }
    }
    body += Le32(words) + influences;
    // Two floats per vertex, so 8 vertices give 16.
    body += Le32(static_cast<uint32_t>(vertices.size() * 2));
    for (const LegacyVertex& v : vertices)
        body += LeF32(v.u) + LeF32(v.v);
    return body;
}

}  // namespace znvtest
