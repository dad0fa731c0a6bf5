// Skeletal mesh configurations: the file round trip with an embedded trigger, the version tails,
// dropped actions and references, lookups and the trigger base.
#include <gtest/gtest.h>

#include "base/crc32.h"
#include "engine/core/scene_node.h"
#include "engine/graphic/texture.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/engine/skeletal/skel_test_util.h"

using skeltest::Load;
using znvtest::Le32;
using znvtest::LeF32;
using znvtest::ResourceImage;
using znvtest::Text;

namespace {

using znvtest::NameCrc;

// The files name the test trigger class, which is made by name.
class SkeletalMeshCfgTest : public ::testing::Test {
protected:
    void SetUp() override { ZnvBindClass_STestMeshAnimTrigger(); }
};

}  // namespace

// Saves a made configuration, loads those bytes under the same name and writes them out again.
// Equal bytes show that reading and writing mirror each other, but two fields swapped in both
// directions would still match, so the lookups that follow check that each value also landed in
// its right member.
TEST_F(SkeletalMeshCfgTest, SavedFileReadsBackByteIdentical)
{
    znvtest::EngineDataRoot root;
    skeltest::ScopedCache cache;
    SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("hero");
    ASSERT_TRUE(znvtest::SaveResource(cfg));
    const std::string file = znvtest::ReadResourceFile(cfg);

    SSkeletalMeshCFG* back = Load<SSkeletalMeshCFG>("hero", file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(znvtest::ResourceBytes(back), file);

    SSkelMeshAttachedInfo* hat = back->FindAttachedInfoByName("OwnerStatic", "hat");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->m_BoneName, "Bip01 Head");
    EXPECT_EQ(hat->m_ControlAttachDescs[0].m_Text0, "zero");
    EXPECT_EQ(hat->m_ControlAttachDescs[0].m_Text1, "one");
    ASSERT_EQ(hat->m_Skins.size(), 1u);
    EXPECT_NE(hat->m_Skins[0].m_Material, nullptr);
    // The lookup by hashed names has to give the very object the lookup by text gave, hence the
    // pointer comparison.
    EXPECT_EQ(back->FindAttachedInfo(NameCrc("OwnerStatic"), NameCrc("hat")), hat);
    EXPECT_NE(back->FindAttachedGroup("OwnerStatic"), nullptr);
    EXPECT_EQ(back->FindAttachedGroup(nullptr), nullptr);
    EXPECT_EQ(back->FindAttachedInfoByName("OwnerStatic", nullptr), nullptr);
    // The map is keyed by the hash of the action and holds the sequence it plays, so the action
    // "walk" answers with the sequence "run".
    EXPECT_EQ(back->FindSequenceGroup("default")->m_Sequences.at(NameCrc("walk")).m_SequenceName, "run");
    EXPECT_EQ(back->FindSequenceGroup(""), nullptr);
    EXPECT_EQ(back->FindSequenceSpeed("run")->m_MoveSpeed, 120.0f);

    uint32_t count = 0;
    SMeshAnimTrigger** triggers = back->FindTriggers("idle", &count);
    ASSERT_NE(triggers, nullptr);
    ASSERT_EQ(count, 1u);
    // The cast itself checks nothing; the class comparison on the next line is what confirms the
    // kind of object the file's class name produced.
    STestMeshAnimTrigger* step = static_cast<STestMeshAnimTrigger*>(triggers[0]);
    EXPECT_EQ(step->GetClass(), STestMeshAnimTrigger::StaticClass());
    EXPECT_EQ(step->m_nOwn, 77u);
    EXPECT_EQ(step->m_SequenceName, "idle");
    EXPECT_TRUE(step->IsLoaded());
    EXPECT_EQ(step->GetTriggerFrame(), 10.0f);

    // Alpha 128, red 255: red 1, green and blue 0, alpha 128/255.
    const SColor red = back->m_GroupColorMaps.at(NameCrc("armour")).m_Colors.at(NameCrc("red")).GetColor();
    EXPECT_FLOAT_EQ(red.r, 1.0f);
    EXPECT_FLOAT_EQ(red.g, 0.0f);
    EXPECT_FLOAT_EQ(red.b, 0.0f);
    EXPECT_FLOAT_EQ(red.a, 128.0f / 255.0f);
    EXPECT_GT(back->GetMemBytes(), 0u);
    cfg->Release();
    back->Release();
}

namespace {

// A configuration whose body differs between versions only in its tail: nothing but a default
// group name and one offset translation (which files up to 318 start with a dropped text).
std::string SmallConfigHead(uint32_t version)
{
    // The zeros are counts of empty lists. The third one, right after the default group name, is
    // the number of trigger lists, the place where TriggerConfig puts its listCount.
    std::string head = Le32(0) + Le32(0) + Text("default") + Le32(0) + Le32(0);
    // One entry: the key, the old text up to version 318, the number of offsets and one vector. A
    // reader that failed to skip the text in a 318 file would take its bytes for the number of
    // offsets, and everything behind it would shift.
    head += Le32(1) + Le32(NameCrc("run")) + (version <= 318 ? Text("old") : std::string()) + Le32(1) +
            LeF32(1) + LeF32(2) + LeF32(3);
    head += Le32(0) + Le32(0) + Le32(0) + Le32(0);  // speeds, colours, reserved, facial tracks
    return head;
}

// Six floats and one word, 28 bytes a record. Files of versions 312 and 313 carry these in their
// tail, and a reader has to step over all of them to reach what follows.
std::string SequenceBox() { return LeF32(1) + LeF32(2) + LeF32(3) + LeF32(4) + LeF32(5) + LeF32(6) + Le32(7); }
std::string UiBox(const char* name)
{
    return LeF32(1) + LeF32(1) + LeF32(1) + LeF32(0) + LeF32(0) + LeF32(1) + Text(name);
}

}  // namespace

TEST_F(SkeletalMeshCfgTest, VersionTailsAndOldOffsets)
{
    // The cases sit on both sides of each change of layout: 312 ends in sequence boxes alone, 313
    // has sequence boxes and then UI boxes, 314 and later have UI boxes alone, and between 318 and
    // 319 only the dropped text in the head goes away.
    struct Case {
        uint32_t version;
        std::string tail;
        size_t uiBoxes;
    } cases[] = {
        {312, Le32(2) + SequenceBox() + SequenceBox(), 0},
        {313, Le32(1) + SequenceBox() + Le32(1) + UiBox("face"), 1},
        {314, Le32(2) + UiBox("face") + UiBox("body"), 2},
        {318, Le32(1) + UiBox("face"), 1},
        {319, Le32(1) + UiBox("face"), 1},
    };
    for (const Case& c : cases) {
        const std::string image = ResourceImage("cfg", SmallConfigHead(c.version) + c.tail, c.version);
        SSkeletalMeshCFG* cfg = Load<SSkeletalMeshCFG>("cfg", image);
        ASSERT_NE(cfg, nullptr) << c.version;
        // The count comes from the end of the file, so it also shows that everything before it was
        // read at its right width. For 313 the reader passes one sequence box of 28 bytes, then
        // finds the count 1 and the box "face".
        EXPECT_EQ(cfg->m_UiBoxes.size(), c.uiBoxes) << c.version;
        ASSERT_EQ(cfg->m_OffsetTranslations.at(NameCrc("run")).m_Offsets.size(), 1u) << c.version;
        EXPECT_EQ(cfg->m_OffsetTranslations.at(NameCrc("run")).m_Offsets[0], SVector3(1, 2, 3)) << c.version;
        cfg->Release();
    }
}

// Makes an older file out of a current body by inserting a second reference behind the skin's own,
// loads it as version 330 and expects the current body, without the insertion, when it is written
// again.
TEST_F(SkeletalMeshCfgTest, Version330SkinDropsItsSecondReferenceAndWritesOne)
{
    skeltest::ScopedCache cache;
    SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("hero");
    std::string body = znvtest::BodyBytes(cfg);
    // The skin's reference is the last piece of the attach description; a 330 file has a second.
    const std::string ref = Le32(1) + Text("STexture") + Text("hatskin");
    const size_t at = body.find(ref);
    // The test has to stop here if the reference is missing: npos plus the length of ref wraps
    // round to a small number, and the insertion below would land near the start of the body
    // instead of failing.
    ASSERT_NE(at, std::string::npos);
    std::string old = body;
    old.insert(at + ref.size(), Le32(1) + Text("STexture") + Text("dropped"));
    // The trigger body of files below 320 has a pad word; 330 has none, so only the skin differs.
    SSkeletalMeshCFG* back = Load<SSkeletalMeshCFG>("hero", ResourceImage("hero", old, 330));
    ASSERT_NE(back, nullptr);
    SSkelMeshMaterial& skin = back->FindAttachedInfoByName("OwnerStatic", "hat")->m_Skins[0];
    ASSERT_NE(skin.m_Material, nullptr);
    EXPECT_STREQ(skin.m_Material->GetName(), "hatskin");
    EXPECT_EQ(skin.m_Texture1, nullptr);
    EXPECT_EQ(znvtest::BodyBytes(back), body);
    // The dropped reference was resolved and given back: only the cache holds it.
    SGraphicObject* dropped = cache->GetOrCreate("STexture", "dropped", 0);
    ASSERT_NE(dropped, nullptr);
    // Two references are the cache's own and the one GetOrCreate has just handed to this test,
    // which is given back below. A reference kept by the loader would make it three.
    EXPECT_EQ(dropped->GetRef(), 2);
    dropped->Release();
    back->Release();
    cfg->Release();
}

TEST_F(SkeletalMeshCfgTest, ActionsWithoutSequenceOrParameterAreDropped)
{
    std::string body = Le32(0);
    // One group with its key and name, then the number of actions. The 4 counts the entries that
    // get dropped too, so the reader has to consume each of them whole before discarding it, or
    // the next key would be read from the wrong place.
    body += Le32(1) + Le32(NameCrc("default")) + Text("default") + Le32(4);
    body += Le32(NameCrc("stand")) + Text("idle") + Le32(0) + Text("1");
    body += Le32(NameCrc("walk")) + Text("run") + Le32(0) + Text("");
    body += Le32(NameCrc("jump")) + Text("") + Le32(0) + Text("1");
    body += Le32(NameCrc("stand")) + Text("idle2") + Le32(0) + Text("2");  // a repeated key overwrites
    body += Text("default") + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
    SSkeletalMeshCFG* cfg = Load<SSkeletalMeshCFG>("cfg", ResourceImage("cfg", body));
    ASSERT_NE(cfg, nullptr);
    const SSequenceGroupDesc* group = cfg->FindSequenceGroup("default");
    ASSERT_NE(group, nullptr);
    // Of four entries, "walk" goes for its empty parameter and "jump" for its empty sequence; the
    // two "stand" entries share one key, which leaves a single action.
    ASSERT_EQ(group->m_Sequences.size(), 1u);
    EXPECT_EQ(group->m_Sequences.at(NameCrc("stand")).m_SequenceName, "idle2");
    cfg->Release();
}

namespace {

std::string TriggerBody(float frame, const char* name, uint32_t own, bool pad)
{
    // The own value stands last, so it reads right only if every field before it had its right
    // width. If the pad were not skipped, each later field would come one word early: the end
    // frame would get the bits of the integer 1, and own the 1 written just before it.
    return LeF32(frame) + Text(name) + Le32(1) + Le32(0) + (pad ? Le32(0xFFFFFFFF) : std::string()) + Le32(1) +
           LeF32(20) + Le32(0) + Le32(1) + Le32(own);
}

// Configuration with the trigger lists given and every other part empty.
std::string TriggerConfig(const std::string& lists, uint32_t listCount)
{
    // The count is written as given and not compared with lists, so a caller must pass exactly the
    // number of lists it has joined together.
    return Le32(0) + Le32(0) + Text("") + Le32(listCount) + lists + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
           Le32(0) + Le32(0) + Le32(0);
}

}  // namespace

TEST_F(SkeletalMeshCfgTest, TriggerListsKeepNullEntriesAndEmptyListsAreNotFound)
{
    // Each entry starts with a word: 0 is an empty entry and ends there, 1 is followed by class
    // name, object name and body. The "idle" list holds a trigger, an object of another class, an
    // empty entry and a key frame, in that order. All four keep their slot, so an index in the
    // array is the index in the file.
    const std::string lists =
        Le32(NameCrc("idle")) + Text("idle") + Le32(4) + Le32(1) + Text("STestMeshAnimTrigger") + Text("a") +
        TriggerBody(5, "a", 1, false) + Le32(1) + Text("SSkelAttached") + Text("x") + Le32(0) +
        // A key frame's registry entry names the trigger class as its parent, but it is no trigger:
        // taken for one, the sequence name was written over what lies past it.
        Le32(1) + Text("SSkillRepresentFrame") + Text("k") + LeF32(0.5f) + LeF32(1) + LeF32(2) + LeF32(3) +
        LeF32(0) + LeF32(0) + LeF32(0) + Text("Bip01") + Text("hit") +
        Le32(NameCrc("run")) + Text("run") + Le32(0);
    SSkeletalMeshCFG* cfg = Load<SSkeletalMeshCFG>("cfg", ResourceImage("cfg", TriggerConfig(lists, 2)));
    ASSERT_NE(cfg, nullptr);
    uint32_t count = 0;
    SMeshAnimTrigger** idle = cfg->FindTriggers("idle", &count);
    ASSERT_NE(idle, nullptr);
    ASSERT_EQ(count, 4u);
    EXPECT_NE(idle[0], nullptr);
    EXPECT_EQ(idle[1], nullptr);
    EXPECT_EQ(idle[2], nullptr);
    EXPECT_EQ(idle[3], nullptr);
    EXPECT_EQ(idle[0]->m_SequenceName, "idle");
    // A value no list here has, to show that a failed lookup leaves the count alone. A caller must
    // therefore test the returned pointer before using the count.
    count = 7;
    EXPECT_EQ(cfg->FindTriggers("run", &count), nullptr);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(cfg->FindTriggers("", &count), nullptr);
    cfg->Release();
}

TEST_F(SkeletalMeshCfgTest, TriggerBaseBodyPadAndAwakeList)
{
    for (uint32_t version : {319u, 320u}) {
        const std::string lists = Le32(NameCrc("idle")) + Text("idle") + Le32(1) + Le32(1) +
                                  Text("STestMeshAnimTrigger") + Text("a") + TriggerBody(5, "a", 9, version < 320);
        SSkeletalMeshCFG* cfg = Load<SSkeletalMeshCFG>("cfg", ResourceImage("cfg", TriggerConfig(lists, 1), version));
        ASSERT_NE(cfg, nullptr) << version;
        uint32_t count = 0;
        STestMeshAnimTrigger* t = static_cast<STestMeshAnimTrigger*>(cfg->FindTriggers("idle", &count)[0]);
        EXPECT_EQ(t->m_nOwn, 9u) << version;
        EXPECT_EQ(t->m_EndFrame, 20.0f) << version;
        // Writing never emits the pad.
        EXPECT_EQ(znvtest::BodyBytes(t), TriggerBody(5, "a", 9, false)) << version;
        cfg->Release();
    }

    STestMeshAnimTrigger trigger;
    SSceneNode* a = new SSceneNode;
    SSceneNode* b = new SSceneNode;
    // A null node counts as active even while the awake list is empty; a real node is active only
    // while it is on the list.
    EXPECT_EQ(trigger.IsActiveFor(nullptr), 1);
    EXPECT_EQ(trigger.IsActiveFor(a), 0);
    // Activating twice adds one entry, so a and b make two. One deactivation is then enough to
    // remove a, and repeating it does no harm to b.
    trigger.ActivateFor(a);
    trigger.ActivateFor(a);
    trigger.ActivateFor(b);
    EXPECT_EQ(trigger.m_AwakeNodes.size(), 2u);
    trigger.DeactivateFor(a);
    trigger.DeactivateFor(a);
    EXPECT_EQ(trigger.IsActiveFor(a), 0);
    EXPECT_EQ(trigger.IsActiveFor(b), 1);

    trigger.m_HasEndFrame = 1;
    trigger.m_EndFrame = 10.0f;
    // With the end frame at 10, the frames 9 and 10 answer 1, and the frames 10 and 11, both at or
    // past the end, answer 0.
    EXPECT_EQ(trigger.CheckEnd(0, nullptr, 0, 9.0f, 10.0f, nullptr), 1);
    EXPECT_EQ(trigger.CheckEnd(0, nullptr, 0, 10.0f, 11.0f, nullptr), 0);

    // Cloning into another kind copies nothing and still answers 1.
    trigger.m_TriggerFrame = 3.0f;
    SSkelAttached other;
    EXPECT_EQ(trigger.Clone(&other), 1);
    STestMeshAnimTrigger copy;
    // The source still has b on its awake list here, so the empty list of the copy shows that a
    // clone takes over the settings but not the nodes the trigger is active for.
    EXPECT_EQ(trigger.Clone(&copy), 1);
    EXPECT_EQ(copy.m_TriggerFrame, 3.0f);
    EXPECT_TRUE(copy.m_AwakeNodes.empty());
    a->Release();
    b->Release();
}
