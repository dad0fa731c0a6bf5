// Sound, effect, streamer, notification and skill key-frame triggers: stored bodies inside a
// configuration, the shared sound interval, effect launches and their ends, hit registrations
// settled by hit box and frame, logic texts and key-frame hits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/core/scene_services.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_trigger.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_sound.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"
#include "engine/skeletal/triggers/skill_key_frames.h"
#include "engine/skeletal/triggers/sound_effect_triggers.h"
#include "engine/world/terrain.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/fake_scene_services.h"
#include "tests/engine/skeletal/skel_test_util.h"
#include "tests/support/recording_audio.h"
#include "tools/content/content_writer.h"

namespace {

using znvtest::NameCrc;
using znvtest::RecordingAudio;

// A ready character in a scene of its own, with sound on: mesh "kindhero", "idle" 30 frames.
struct KindsNode {
    // Members are destroyed in reverse order, so the scene outlives the cache and also stays alive
    // through the whole destructor body, which still detaches nodes from it.
    SOctreeSceneManager scene;
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = nullptr;
    SSkelAnimation* set = nullptr;
    SSkeletalMeshCFG* cfg = nullptr;
    SSkeletalInstance* node = nullptr;

    // Each test that needs several characters passes its own name, which the mesh and its
    // configuration share.
    explicit KindsNode(const char* name = "kindhero")
    {
        mesh = znvtest::MakeSkeletalMesh(name, nullptr);
        set = znvtest::MakeAnimationSet("kindanim");
        // The set is held twice, by the mesh through m_AnimationSet and by the fixture. The plain
        // pointer assignment takes no reference, so the second one is added by hand.
        set->AddRef();
        mesh->m_AnimationSet = set;
        cfg = znvtest::MakeMeshConfig(name);
        // The fixture's reference on the configuration passes to the mesh here. The destructor
        // therefore has no Release for cfg, and adding one would release it twice.
        mesh->m_Config = cfg;
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
        node->SetAnimation(set);
        // This ties the node to the scene without listing it there. A test that looks the
        // character up by id, or removes it from the scene, has to call AddSceneNode itself.
        node->SetCell(nullptr, &scene);
        node->SetSoundFlags(1);
    }
    // Takes the character apart before what it uses: attached nodes go first, then the link to the
    // scene, then the references. The scene is cleared last, which also drops the free effects a
    // trigger left in it.
    ~KindsNode()
    {
        node->DetachAllNodes();
        node->SetCell(nullptr, nullptr);
        node->Release();
        mesh->Release();
        set->Release();
        scene.Clear();
    }
    // Puts a sequence straight into channel 0 without going through PlayAction. m_fTime is a
    // fraction of the sequence, not a frame number: frame 3 of the 30-frame "idle" becomes 0.1.
    // The sequence name must exist in the set, because the result of FindSequence is dereferenced
    // at once.
    SMeshAnimChannel& PlayAt(const char* sequence, float frame)
    {
        SMeshAnimChannel& c = node->m_Channels[0];
        c.m_pSequence = node->FindSequence(sequence);
        c.m_bActive = 1;
        c.m_fStep = 1.0f;
        c.m_fTime = frame / static_cast<float>(c.m_pSequence->m_FrameCount);
        return c;
    }
    // The effects the node carries that a trigger made.
    size_t EffectsOf(const void* trigger) const
    {
        // Nodes are told apart by their tag, which is the address of the trigger that launched
        // them, so nodes attached by others are not counted.
        size_t n = 0;
        for (const auto& e : node->m_AttachedNodes)
            if (e.second.m_pTag == trigger)
                ++n;
        return n;
    }
};

// A stand-alone facade object that made the recording audio system (single-threaded).
struct KindsAudio {
    SGraphic* graphic = nullptr;
    RecordingAudio* audio = nullptr;
    // Asking for the audio system is what makes RecordingAudio::Last() available, so the call has
    // to come before it. The returned reference is given back at once, which leaves audio a
    // borrowed pointer to be used while graphic lives.
    KindsAudio()
    {
        graphic = new SGraphic(znvtest::EngineGraphicParts(&CreateFakeAdapter, &RecordingAudio::Create));
        graphic->GetAudioSystem()->Release();
        audio = RecordingAudio::Last();
    }
    // The tests using this fixture set a fixed clock. Clearing it here keeps that time from
    // leaking into later tests, even when an ASSERT leaves the test early.
    ~KindsAudio()
    {
        delete graphic;
        SClearTestMilliSecondes();
    }
};

// The process's facade on the fake adapter, single- or multithreaded.
struct KindsFacade {
    // The facade is given this object's address, so the destructor body takes the log pointer back
    // before the member itself dies.
    SStrOutput log;
    const SGraphicParts parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
    SGraphic* graphic = nullptr;
    explicit KindsFacade(int32_t multi)
    {
        // The fake adapter is one shared object, so what an earlier test left in it is cleared
        // before the new facade uses it.
        TheFakeAdapter().Reset();
        graphic = static_cast<SGraphic*>(SCreateGraphic(&log, parts));
        SGraphicInitParam p;
        p.nWidth = 640;
        p.nHeight = 480;
        p.nMultiThread = multi;
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed Init
        // is recorded and the test goes on.
        EXPECT_TRUE(graphic->Init(p));
    }
    ~KindsFacade()
    {
        graphic->Release();
        SSetGraphicLog(nullptr);
    }
};

// One recorded callback. The recorders below share this record and fill the fields their kind of
// call has, leaving the rest zero or empty. The text is copied, so it can be checked after the
// caller's buffer is gone.
struct KindsCall {
    int32_t code;
    uintptr_t user;
    std::string text;
    int32_t word0, word1;
    int32_t value;
};
// Shared by the recorders and only ever appended to, so a test clears it before the calls it wants
// to count.
std::vector<KindsCall> g_KindsCalls;
// What KindsKey answers: nonzero lets the key frame's effect appear, zero suppresses it. The value
// outlives a test, so it is set before each use that depends on it.
int32_t g_KindsAnswer = 1;

// The data must be a terminated string and not null, since it is turned into a std::string
// directly.
void KindsText(int32_t code, uintptr_t user, const void* data, int32_t value)
{
    g_KindsCalls.push_back({code, user, static_cast<const char*>(data), 0, 0, value});
}

// Reads the payload as two 32-bit words; a call without a payload is recorded as two zeros.
void KindsWords(int32_t code, uintptr_t user, const void* data, int32_t value)
{
    const int32_t* w = static_cast<const int32_t*>(data);
    g_KindsCalls.push_back({code, user, "", w ? w[0] : 0, w ? w[1] : 0, value});
}

// The payload is one word, the hit index, and must not be null. The is-last flag goes into value.
int32_t KindsKey(int32_t code, uintptr_t user, const void* data, int32_t last)
{
    g_KindsCalls.push_back({code, user, "", *static_cast<const int32_t*>(data), 0, last});
    return g_KindsAnswer;
}

void KindsSkillEnd(int32_t code, uintptr_t user, const void*, int32_t value)
{
    g_KindsCalls.push_back({code, user, "", 0, 0, value});
}

// A scene node whose world box the test sets.
class KindsTarget : public SSceneNode {
public:
    // Returns the member itself, so a box changed by the test takes effect at the next query.
    const SBox& GetBox() override { return box; }
    SBox box;
};

// Targets found by id through the scene services.
class KindsServices : public SNoSceneServices {
public:
    // Borrowed pointers: the test that fills the list keeps the references and releases them
    // itself.
    std::vector<SSceneNode*> nodes;
    // A linear search by id. An id that is not listed gives nullptr, which is how a test plays a
    // target that has vanished. The list must not hold null entries.
    SSceneNode* FindSceneNode(int32_t id) override
    {
        for (SSceneNode* n : nodes)
            if (n->GetID() == id)
                return n;
        return nullptr;
    }
};

// Builds a hit registration for one element of a notify trigger. The target is stored by id rather
// than by pointer, and user is the number by which a test recognises the entry in g_KindsCalls.
SChannelNotify KindsEntry(int32_t target, uint32_t index, uintptr_t user)
{
    SChannelNotify n;
    n.m_nTargetId = target;
    n.m_nNotifyIndex = index;
    n.m_Callback.m_pfn = &KindsWords;
    n.m_Callback.m_User = user;
    n.m_nFlags = 1;  // no beaten effect
    return n;
}

}  // namespace

// Saves one trigger of each kind in a configuration, loads the image and compares every trigger
// body byte for byte. The fields set below differ from one another, so that a lost or swapped
// field shows up in the comparison.
TEST(TriggerKindsTest, ConfigurationWithEveryKindLoadsAndWritesBack)
{
    skeltest::ScopedCache cache;
    SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("kindsfile");
    std::vector<SMeshAnimTrigger*> triggers;

    SAnimSoundTrigger* sound = new SAnimSoundTrigger;
    sound->m_SoundPath = "AUDIO/swing.ogg";
    sound->m_MinInterval = 0.5f;
    sound->m_LoopOnce = 1;
    triggers.push_back(sound);
    SAnimEffectTrigger* effect = new SAnimEffectTrigger;
    effect->m_EffectName = "slash";
    effect->m_BoneName = "Bip01 Head";
    effect->m_Offset2 = SVector3(1, 2, 3);
    effect->m_StopDelay = 1000.0f;
    triggers.push_back(effect);
    SStreamerTrigger* streamer = new SStreamerTrigger;
    streamer->m_BoneA = "Bip01";
    streamer->m_BoneB = "Bip01 Head";
    STrigerColorScale key;
    key.m_Color[3] = 0.5f;
    key.m_Key = 0.25f;
    streamer->m_ColorCurve.push_back(key);
    triggers.push_back(streamer);
    SNotifyLogicTrigger* logic = new SNotifyLogicTrigger;
    logic->m_Text = "hit";
    triggers.push_back(logic);
    SClientNotifyTrigger* notify = new SClientNotifyTrigger;
    SClientNotifyObject* hit = new SClientNotifyObject;
    hit->m_Frame = 12.0f;
    hit->m_Path = {SVector3(0, 0, 0), SVector3(1, 0, 0)};
    hit->m_FlyParam = 4;
    hit->m_Stored37[5] = 2.0f;
    SActionSkillMissle* missile = new SActionSkillMissle;
    missile->m_MissileName = "arrow";
    hit->m_Missiles.push_back(missile);
    // A null missile is stored as an empty slot, so the slots after it would keep their indexes.
    hit->m_Missiles.push_back(nullptr);
    notify->AddObject(hit);
    notify->AddObject(nullptr);
    // AddObject took a reference of its own, so the local one is given back. The missile above
    // went into the vector as a bare pointer, and its reference stays with the element.
    hit->Release();
    triggers.push_back(notify);
    SActionSkilKeyFrames* keys = new SActionSkilKeyFrames;
    SSkillRepresentFrame* frame = new SSkillRepresentFrame;
    frame->m_Time = 5.0f;
    frame->m_EffectName = "spark";
    keys->AddKeyFrame(frame);
    frame->Release();
    keys->m_SkillEnd = 20.0f;
    triggers.push_back(keys);

    // Descriptions are keyed by the CRC of the sequence name. The key and m_SequenceName must be
    // made from the same text for FindTriggers("run") to find this entry.
    SMeshAnimTriggersDesc& desc = cfg->m_TriggerDescs[NameCrc("run")];
    desc.m_SequenceName = "run";
    // The configuration takes over the references of the triggers, so the test does not release
    // them one by one. The local vector keeps plain pointers for the comparisons below, which are
    // good until cfg is released.
    desc.m_Triggers = triggers;
    const std::string image = znvtest::ResourceBytes(cfg);

    SSkeletalMeshCFG* read = skeltest::Load<SSkeletalMeshCFG>("kindsfile", image);
    ASSERT_NE(read, nullptr);
    uint32_t count = 0;
    SMeshAnimTrigger** got = read->FindTriggers("run", &count);
    ASSERT_EQ(count, triggers.size());
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_NE(got[i], nullptr) << i;
        // The classes are compared first because the casts below rely on the load having kept the
        // order: index 4 is the notify trigger and index 5 the key frames.
        EXPECT_EQ(got[i]->GetClass(), triggers[i]->GetClass()) << i;
        EXPECT_EQ(znvtest::BodyBytes(got[i]), znvtest::BodyBytes(triggers[i])) << i;
    }
    SClientNotifyTrigger* readNotify = static_cast<SClientNotifyTrigger*>(got[4]);
    ASSERT_EQ(readNotify->m_Objects.size(), 2u);
    EXPECT_EQ(readNotify->m_Objects[1], nullptr);
    // The test never gave the element a sequence name. After the load it carries the name of the
    // description it was stored under.
    EXPECT_EQ(readNotify->m_Objects[0]->m_SequenceName, "run");
    EXPECT_EQ(readNotify->m_Objects[0]->m_Missiles[0]->m_MissileName, "arrow");
    EXPECT_EQ(readNotify->m_Objects[0]->m_HurtAway.m_HurtFlag, 255);

    // Clones copy the element lists as new objects.
    SClientNotifyTrigger copy;
    readNotify->Clone(&copy);
    ASSERT_EQ(copy.m_Objects.size(), 2u);
    // Different pointers with equal bytes prove a deep copy: a clone that shared the elements
    // would pass the byte comparison but fail here.
    EXPECT_NE(copy.m_Objects[0], readNotify->m_Objects[0]);
    EXPECT_EQ(znvtest::BodyBytes(&copy), znvtest::BodyBytes(readNotify));
    SActionSkilKeyFrames keysCopy;
    got[5]->Clone(&keysCopy);
    EXPECT_EQ(znvtest::BodyBytes(&keysCopy), znvtest::BodyBytes(keys));
    read->Release();
    cfg->Release();
}

TEST(TriggerKindsTest, ForgedElementCountIsRefused)
{
    SClientNotifyTrigger notify;
    // An empty trigger gives a well-formed body, so the forged one below differs from a good one
    // in nothing but its count and what follows it.
    const std::string body = znvtest::BodyBytes(&notify);
    // The element count follows the 36-byte base body of an unnamed trigger.
    std::string forged = body.substr(0, 36) + znvtest::Le32(0x10000000);
    // The count claims 268,435,456 elements while the body ends right behind it. The read has to
    // report failure and leave the list empty.
    EXPECT_FALSE(znvtest::ReadBodyBytes(&notify, forged, 333));
    EXPECT_TRUE(notify.m_Objects.empty());
    // The archive failure is recorded outside the archive object, so it is cleared here to keep it
    // from showing up in a later read.
    SArClearFailure();
}

TEST(TriggerKindsTest, AGroundSoundStepPlaysTheSoundOfTheTerrainLayerUnderfoot)
{
    // Declared before the character, so the character is destroyed first, while the audio system
    // still exists.
    KindsAudio a;
    KindsNode hero("kindstepper");
    // A flat terrain whose one layer sounds "grass.ogg", in the character's scene.
    STerrain* ground = znvcontent::MakeTerrain(9, 9);
    znvcontent::FinishTerrain(ground);
    STexture* grass = znvcontent::MakeSolidTexture("kindgrass", 0x30, 0x90, 0x30);
    // The layer's texture carries the path of its step sound in its text, and this is the path
    // expected in the first recorded call.
    grass->m_strText = "grass.ogg";
    znvcontent::AddDetailLayer(ground, grass);
    ground->PostLoad();
    ASSERT_TRUE(hero.scene.AddSceneNode(ground));
    SAnimSoundTrigger step;
    step.m_SoundPath = "AUDIO/step.ogg";
    step.m_GroundSound = 1;
    // A trigger has to be awake for a node before it fires for it; this holds for direct
    // FireInRange calls too.
    step.ActivateFor(hero.node);
    hero.node->SetPosition(SVector3(350, 10, -450));
    SSetTestMilliSecondes(10000);
    step.FireInRange(0, hero.node, 0, 0, 1, nullptr);
    // Off the terrain the stored path serves.
    hero.node->SetPosition(SVector3(-3000, 10, -450));
    // Ten seconds after the first step, so that the sound interval has no part in the result.
    SSetTestMilliSecondes(20000);
    step.FireInRange(0, hero.node, 0, 0, 1, nullptr);
    ASSERT_EQ(a.audio->played.size(), 2u);
    EXPECT_EQ(a.audio->played[0].path, "grass.ogg");
    EXPECT_EQ(a.audio->played[1].path, "AUDIO/step.ogg");
    // The scene lets go of the terrain first, then the test gives back its own reference. The
    // fixture clears the scene once more in its destructor.
    hero.scene.Clear();
    ground->Release();
    grass->Release();
}

TEST(TriggerKindsTest, LaunchModeZeroMarksTheGroundUnderACharacterOnScreen)
{
    KindsNode hero("kindmarker");
    STerrain* ground = znvcontent::MakeTerrain(9, 9);
    znvcontent::FinishTerrain(ground);
    ground->PostLoad();
    ASSERT_TRUE(hero.scene.AddSceneNode(ground));
    SMeshAnimChannel& c = hero.PlayAt("idle", 0);
    SAnimEffectTrigger mark;
    mark.m_LaunchMode = 0;
    mark.m_EffectName = "dust";
    // With an end frame, an effect carried by the character is launched once until it ends. A
    // ground mark is not carried, so the first two cases below each leave a mark of their own.
    mark.m_HasEndFrame = 1;
    mark.ActivateFor(hero.node);
    // The effect made by the last launch, or null.
    auto launched = [&](int32_t since) -> SEffect* {
        // New objects get rising ids, so the effect made by a launch has an id shortly after the
        // one drawn just before it. The search covers the next 15 ids and takes the first effect
        // it finds.
        for (int32_t id = since + 1; id < since + 16; ++id) {
            SSceneNode* n = hero.scene.FindSceneNode(id);
            if (n && n->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)))
                return static_cast<SEffect*>(n);
        }
        return nullptr;
    };

    struct Case {
        const char* what;
        SVector3 at;
        uint32_t drawnFramesAgo;
        bool marks;
    };
    // The first row is the good case and the others change one condition each. A character last
    // drawn one frame ago still counts as on screen, two frames ago does not; 40 units above the
    // ground is near enough, 900 is too far.
    const Case cases[] = {
        {"above the terrain, on screen", SVector3(350, 40, -450), 0, true},
        {"drawn the frame before", SVector3(350, 40, -450), 1, true},
        {"off the terrain", SVector3(-3000, 40, -450), 0, false},
        {"not drawn lately", SVector3(350, 40, -450), 2, false},
        {"too high above it", SVector3(350, 900, -450), 0, false},
    };
    for (const Case& k : cases) {
        hero.node->SetPosition(k.at);
        hero.node->NotifyTransformChanged();
        // Nothing is rendered here, so the frame count stands at 0. One frame ago wraps to
        // 0xFFFFFFFF, and the unsigned difference to 0 is still 1.
        hero.node->m_nRenderFrame = 0u - k.drawnFramesAgo;
        // Taken anew for each case, since the marks of earlier cases stay in the scene.
        const size_t before = hero.scene.GetNodeCount();
        // Uses up one id as a marker: whatever the launch creates comes after it.
        const int32_t since = SObject::NewObjectID();
        mark.FireInRange(0, hero.node, 0, 4, 6, &c);
        EXPECT_EQ(hero.scene.GetNodeCount(), before + (k.marks ? 1 : 0)) << k.what;
        EXPECT_EQ(hero.EffectsOf(&mark), 0u) << k.what;  // free of the character
        if (!k.marks)
            continue;
        SEffect* e = launched(since);
        ASSERT_NE(e, nullptr) << k.what;
        EXPECT_NEAR(e->GetPosition().x, 350.0f, 0.01f);
        EXPECT_NEAR(e->GetPosition().y, 0.0f, 0.01f);  // on the flat ground, not at the hero
        EXPECT_NEAR(e->GetPosition().z, -450.0f, 0.01f);
    }
    hero.scene.Clear();
    ground->Release();
}

TEST(TriggerKindsTest, SoundIntervalIsSharedAcrossCharacters)
{
    KindsAudio a;
    KindsNode first("kindsounda");
    KindsNode second("kindsoundb");
    // One trigger object serves both characters, and the time of its last sound belongs to the
    // trigger rather than to a character.
    SAnimSoundTrigger sound;
    sound.m_SoundPath = "AUDIO/step.ogg";
    sound.m_MinInterval = 0.5f;
    sound.ActivateFor(first.node);
    sound.ActivateFor(second.node);
    SSetTestMilliSecondes(10000);
    sound.FireInRange(0, first.node, 0, 0, 1, nullptr);
    SSetTestMilliSecondes(10400);
    sound.FireInRange(0, second.node, 0, 0, 1, nullptr);  // 0.4 s after the first: too soon
    ASSERT_EQ(a.audio->played.size(), 1u);
    EXPECT_EQ(a.audio->played[0].owner, first.node);
    EXPECT_EQ(a.audio->played[0].flags, 0);
    // Exactly 0.5 s after the first sound is enough, so the limit itself is allowed. The refused
    // try at 10400 did not restart the interval, or the next sound would have had to wait until
    // 10900.
    SSetTestMilliSecondes(10500);
    sound.FireInRange(0, second.node, 0, 0, 1, nullptr);
    ASSERT_EQ(a.audio->played.size(), 2u);
    EXPECT_EQ(a.audio->played[1].owner, second.node);

    // Sound off, or asleep: nothing.
    SSetTestMilliSecondes(20000);
    second.node->SetSoundFlags(0);
    sound.FireInRange(0, second.node, 0, 0, 1, nullptr);
    second.node->SetSoundFlags(1);
    sound.DeactivateFor(second.node);
    SSetTestMilliSecondes(30000);
    sound.FireInRange(0, second.node, 0, 0, 1, nullptr);
    EXPECT_EQ(a.audio->played.size(), 2u);
    // The second character's trigger was put to sleep without m_FadeOnSleep, so no fade was asked
    // for.
    EXPECT_TRUE(a.audio->fades.empty());

    // A logic node plays listener-relative at its own volume; a looping-once sound that is
    // already playing or paused is not started again; sleep fades it out when asked.
    first.node->SetNodeFlags(SSceneNode::NODE_FLAG_LOGIC);
    first.node->SetSoundVolume(0.5f);
    sound.m_MinInterval = 0.0f;
    sound.m_LoopOnce = 1;
    sound.m_FadeOnSleep = 1;
    a.audio->playState = 2;
    // The trigger answers 1 although it starts nothing, because the sound it wants is already
    // there.
    EXPECT_EQ(sound.FireInRange(0, first.node, 0, 0, 1, nullptr), 1);
    EXPECT_EQ(a.audio->played.size(), 2u);
    a.audio->playState = 1;
    sound.FireInRange(0, first.node, 0, 0, 1, nullptr);
    ASSERT_EQ(a.audio->played.size(), 3u);
    EXPECT_EQ(a.audio->played[2].flags, 9);
    EXPECT_FLOAT_EQ(a.audio->played[2].volume, 0.5f);
    sound.DeactivateFor(first.node);
    ASSERT_EQ(a.audio->fades.size(), 1u);
    EXPECT_EQ(a.audio->fades[0].owner, first.node);
    EXPECT_TRUE(a.audio->fades[0].stopAtEnd);
}

TEST(TriggerKindsTest, EffectLaunchesByEndFrameAndSleepKeepsItByStopDelay)
{
    KindsNode f;
    SMeshAnimChannel& c = f.PlayAt("idle", 0);
    SAnimEffectTrigger effect;
    effect.m_EffectName = "slash";
    effect.m_BoneName = "Bip01 Head";
    // Frame 5 lies inside the window from 4 to 6 that is used for the launches below.
    effect.m_TriggerFrame = 5.0f;
    effect.SetSequenceName("idle");
    effect.ActivateFor(f.node);

    // No end frame: a one-shot at every crossing.
    effect.FireInRange(0, f.node, 0, 4, 6, &c);
    effect.FireInRange(0, f.node, 0, 4, 6, &c);
    EXPECT_EQ(f.EffectsOf(&effect), 2u);
    // Removes both one-shots by their tag, so the next part starts with a count of zero.
    f.node->DetachByTag(&effect, 1, 1);

    // With an end frame: once, until the end frame removes it.
    effect.m_HasEndFrame = 1;
    effect.m_EndFrame = 10.0f;
    effect.FireInRange(0, f.node, 0, 4, 6, &c);
    effect.FireInRange(0, f.node, 0, 4, 6, &c);
    ASSERT_EQ(f.EffectsOf(&effect), 1u);
    // The map is keyed by node pointer and has no useful order. Taking the first entry works
    // because exactly one node is attached.
    SSceneNode* launched = f.node->m_AttachedNodes.begin()->first;
    EXPECT_TRUE(launched->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)));
    EXPECT_EQ(launched->GetScene(), &f.scene);
    // The window from 6 to 9 falls short of end frame 10, the window from 9 to 10 reaches it: the
    // upper bound counts as passed.
    EXPECT_EQ(effect.CheckEnd(0, f.node, 0, 6, 9, &c), 0);
    EXPECT_EQ(f.EffectsOf(&effect), 1u);
    EXPECT_EQ(effect.CheckEnd(0, f.node, 0, 9, 10, &c), 1);
    EXPECT_EQ(f.EffectsOf(&effect), 0u);

    // Sleep ends the effect unless the stop delay is 1000 or more.
    for (float delay : {-1.0f, 1000.0f}) {
        effect.m_StopDelay = delay;
        // The previous round put the trigger to sleep, so it is woken again before it can launch.
        effect.ActivateFor(f.node);
        effect.FireInRange(0, f.node, 0, 4, 6, &c);
        ASSERT_EQ(f.EffectsOf(&effect), 1u);
        effect.DeactivateFor(f.node, &c);
        EXPECT_EQ(f.EffectsOf(&effect), delay >= 1000.0f ? 1u : 0u) << delay;
        // With a delay of 1000 the effect is still attached, and it would be counted in the next
        // part if it stayed.
        f.node->DetachByTag(&effect, 1, 1);
    }

    // Mode 2 places the effect once at the bone, free of the character.
    effect.m_HasEndFrame = 0;
    effect.m_LaunchMode = 2;
    effect.m_Offset = SVector3(0, 0, 7);
    // A free effect does not appear among the character's attached nodes, so the launch is seen
    // through the scene's node count.
    const size_t before = f.scene.GetNodeCount();
    effect.FireInRange(0, f.node, 0, 4, 6, &c);
    EXPECT_EQ(f.EffectsOf(&effect), 0u);
    EXPECT_EQ(f.scene.GetNodeCount(), before + 1);
}

// An effect placed free of its character (mode 2) that reads the character's bones lets go of
// it when the character leaves the scene: the effect lives on and never reads the freed body.
TEST(TriggerKindsTest, ALooseEffectLetsGoOfTheCharacterThatLeaves)
{
    // The effect library answers the character through the started facade's table.
    KindsFacade facade(0);
    // Declared after the facade, so that the character and its effects are gone before the facade
    // is released.
    KindsNode f;
    // In the scene under its id, as the world keeps its characters.
    ASSERT_TRUE(f.scene.AddSceneNode(f.node));
    SMeshAnimChannel& c = f.PlayAt("idle", 0);
    SAnimEffectTrigger effect;
    effect.m_EffectName = "slash";
    effect.m_BoneName = "Bip01 Head";
    effect.m_TriggerFrame = 5.0f;
    effect.m_LaunchMode = 2;
    // This makes the effect remember the character as the source of its bones although it is not
    // attached to it. That is the link the test follows.
    effect.m_PassTransform = 1;
    effect.SetSequenceName("idle");
    effect.ActivateFor(f.node);
    effect.FireInRange(0, f.node, 0, 4, 6, &c);
    SEffect* loose = nullptr;
    for (const auto& n : f.scene.GetNodes())
        if (n.second && n.second != f.node && n.second->IsKindOf(&ZNV_RUNTIME_CLASS(SEffect)))
            loose = static_cast<SEffect*>(n.second);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetAttachedTo(), nullptr);
    // There are two separate links: the effect hangs on nobody, yet it still points at the
    // character whose bones it reads.
    EXPECT_EQ(loose->GetSkeletalAttach(), f.node);

    // The character leaves; the fixture's own goes in its place.
    SSkeletalInstance* leaver = f.node;
    // The fixture's destructor detaches, unlinks and releases whatever node holds, so it gets a
    // bare instance and the real character can be freed here.
    f.node = new SSkeletalInstance;
    effect.DeactivateFor(leaver, &c);
    // The scene gives up its reference first and the Release below drops the one the fixture had.
    // From then on leaver must not be used, and the effect's pointer is compared with nullptr
    // instead.
    f.scene.RemoveSceneNode(leaver);
    leaver->Release();
    EXPECT_EQ(loose->GetSkeletalAttach(), nullptr);
    EXPECT_EQ(f.scene.FindSceneNode(loose->GetID()), loose);
}

TEST(TriggerKindsTest, StreamerHangsARibbonOnItsBone)
{
    // The effect library answers the character through the started facade's table.
    KindsFacade facade(0);
    KindsNode f;
    // The channel stands at frame 3, the end of the window that is fired below.
    SMeshAnimChannel& c = f.PlayAt("idle", 3);
    SStreamerTrigger streamer;
    streamer.m_BoneA = "Bip01";
    streamer.m_BoneB = "Bip01 Head";
    streamer.ActivateFor(f.node);
    EXPECT_EQ(streamer.FireInRange(0, f.node, 0, 2, 3, &c), 1);
    ASSERT_EQ(f.EffectsOf(&streamer), 1u);
    SEffect* band = static_cast<SEffect*>(f.node->m_AttachedNodes.begin()->first);
    // No effect name was given: the trigger builds an effect around a single ribbon emitter.
    ASSERT_EQ(band->GetEmitterCount(), 1);
    EXPECT_TRUE(band->GetEmitter(0)->IsKindOf(SCRuntime::FromName("SRibbonEmitter")));
    // No end frame is set either, so putting the trigger to sleep is what takes the ribbon away.
    streamer.DeactivateFor(f.node, &c);
    EXPECT_EQ(f.EffectsOf(&streamer), 0u);
}

TEST(TriggerKindsTest, EffectTriggerActsOnItsOwnEffect)
{
    KindsAudio a;
    SEffect* effect = new SEffect;
    SEffectTrigger t;
    // The trigger answers event 3 alone. The first argument of Triggered is the event that
    // happened, so the call with 2 gives 0.
    t.m_EventType = 3;
    t.m_Action = SEffectTrigger::ACTION_HIDE_EMITTER;
    EXPECT_EQ(t.Triggered(2, effect, 0), 0);  // another event
    EXPECT_EQ(t.Triggered(3, nullptr, 0), 0);
    EXPECT_EQ(t.Triggered(3, effect, 0), 1);  // emitter index -1: nothing, still answered
    t.m_Action = SEffectTrigger::ACTION_SOUND;
    SParticleSound* s = new SParticleSound;
    s->m_SoundPath = "AUDIO/pop.ogg";
    t.SetSound(s);
    // SetSound holds a reference of its own, so the trigger can still play the sound after this
    // release.
    s->Release();
    EXPECT_EQ(t.Triggered(3, effect, 0), 1);
    ASSERT_EQ(a.audio->played.size(), 1u);
    EXPECT_EQ(a.audio->played[0].path, "AUDIO/pop.ogg");
    // Stored with its sound entry, and cloned with a copy of it.
    SEffectTrigger read;
    ASSERT_TRUE(znvtest::ReadBodyBytes(&read, znvtest::BodyBytes(&t), 333));
    ASSERT_NE(read.m_Sound, nullptr);
    SEffectTrigger copy;
    read.Clone(&copy);
    ASSERT_NE(copy.m_Sound, nullptr);
    EXPECT_NE(copy.m_Sound, read.m_Sound);
    EXPECT_EQ(copy.m_Sound->m_SoundPath, "AUDIO/pop.ogg");

    // An effect body that holds triggers reads back whole.
    SEffectTrigger* stored = new SEffectTrigger;
    // The effect takes over the triggers in its list, so the list needs a heap object; a copy is
    // made because read lives on the stack. The test does not release stored itself.
    read.Clone(stored);
    effect->m_Triggers.push_back(stored);
    const std::string body = znvtest::BodyBytes(effect);
    SEffect* again = new SEffect;
    ASSERT_TRUE(znvtest::ReadBodyBytes(again, body, 333));
    ASSERT_EQ(again->m_Triggers.size(), 1u);
    EXPECT_TRUE(again->m_Triggers[0]->IsKindOf(&ZNV_RUNTIME_CLASS(SEffectTrigger)));
    // Writing the loaded effect again must give the same bytes, which covers fields that have no
    // check of their own.
    EXPECT_EQ(znvtest::BodyBytes(again), body);
    again->Release();
    effect->Release();
}

TEST(TriggerKindsTest, LogicTextArrivesWholeAtOnceAndCutOverTheRing)
{
    const std::string text(100, 'x');
    for (int32_t multi : {0, 1}) {
        g_KindsCalls.clear();
        KindsFacade facade(multi);
        KindsNode f;
        SMeshAnimChannel& c = f.PlayAt("idle", 0);
        c.m_LogicCallback.m_pfn = &KindsText;
        c.m_LogicCallback.m_User = 11;
        SNotifyLogicTrigger logic;
        logic.m_Text = text;
        // The trigger has not been woken yet, so this call must leave no trace in either mode.
        logic.FireInRange(0, f.node, 0, 0, 1, &c);
        EXPECT_TRUE(g_KindsCalls.empty()) << "asleep";
        logic.ActivateFor(f.node);
        logic.FireInRange(0, f.node, 0, 0, 1, &c);
        // Delivers what the multithreaded mode has queued. Without threads the text came by a
        // direct call, so the count of one below also shows that it is not delivered a second
        // time.
        facade.graphic->ProcessCallbacks();
        ASSERT_EQ(g_KindsCalls.size(), 1u) << multi;
        EXPECT_EQ(g_KindsCalls[0].code, 0);
        EXPECT_EQ(g_KindsCalls[0].user, 11u);
        // Of the 100 characters, the queued call keeps the first 63; the direct call passes the
        // whole text.
        EXPECT_EQ(g_KindsCalls[0].text, multi ? text.substr(0, 63) : text);
    }
}

TEST(TriggerKindsTest, EntriesInTheHitBoxAreReportedTogether)
{
    // Services and their installation stand outside the inner block, so the character is destroyed
    // while they are still in place.
    KindsServices services;
    znvtest::ScopedSceneServices installed(&services);
    g_KindsCalls.clear();
    {
        KindsNode f;
        SMeshAnimChannel& c = f.PlayAt("idle", 0);
        KindsTarget* inside = new KindsTarget;
        inside->box = SBox(SVector3(-1, -1, -1), SVector3(1, 1, 1));
        KindsTarget* outside = new KindsTarget;
        outside->box = SBox(SVector3(50, 50, 50), SVector3(60, 60, 60));
        services.nodes = {inside, outside};

        SClientNotifyTrigger notify;
        SClientNotifyObject* hit = new SClientNotifyObject;
        // The element's window runs from 0 to 10 with its middle at 5. The pass from 0 to 4 stays
        // in the first half, and the one from 4 to 6 crosses into the second, where the box is
        // tested.
        hit->m_HitStart = 0.0f;
        hit->m_Frame = 10.0f;
        // The first three values are the lower corner and the last three the upper one, giving a
        // box from -100 to 5 on each axis. It overlaps the target at -1 to 1 and misses the one at
        // 50 to 60.
        for (int k = 0; k < 3; ++k)
            hit->m_HitBox[k] = -100.0f;
        for (int k = 3; k < 6; ++k)
            hit->m_HitBox[k] = 5.0f;
        notify.AddObject(hit);
        hit->Release();
        c.m_Notifies.push_back(KindsEntry(inside->GetID(), 0, 1));
        // A second registration for the same target and element: both must be reported in the same
        // pass, in the order they were added.
        c.m_Notifies.push_back(KindsEntry(inside->GetID(), 0, 2));
        c.m_Notifies.push_back(KindsEntry(outside->GetID(), 0, 3));

        // The first half of the window tests nothing; the second reports the two inside.
        notify.FireInRange(0, f.node, 0, 0, 4, &c);
        EXPECT_TRUE(g_KindsCalls.empty());
        notify.FireInRange(0, f.node, 0, 4, 6, &c);
        ASSERT_EQ(g_KindsCalls.size(), 2u);
        EXPECT_EQ(g_KindsCalls[0].user, 1u);
        EXPECT_EQ(g_KindsCalls[1].user, 2u);
        EXPECT_EQ(g_KindsCalls[0].code, 1);
        EXPECT_EQ(g_KindsCalls[0].word0, 0);  // element index
        // The one outside the box is reported when the element's frame passes.
        notify.FireInRange(0, f.node, 0, 6, 10, &c);
        ASSERT_EQ(g_KindsCalls.size(), 3u);
        EXPECT_EQ(g_KindsCalls[2].user, 3u);
        EXPECT_TRUE(c.m_Notifies.empty());
        // One element has passed its frame, so the cursor moved from 0 to 1.
        EXPECT_EQ(c.m_nNotifyCursor, 1u);
        // An entry that is overdue is reported at the next pass; a vanished target in the window
        // is dropped without a report.
        c.m_Notifies.push_back(KindsEntry(inside->GetID(), 0, 4));
        // FindSceneNode gives nullptr for this id, so there is no target whose box could be
        // tested.
        c.m_Notifies.push_back(KindsEntry(999, 1, 5));
        notify.FireInRange(0, f.node, 0, 10, 10, &c);
        ASSERT_EQ(g_KindsCalls.size(), 4u);
        EXPECT_EQ(g_KindsCalls[3].user, 4u);
        c.m_nNotifyCursor = 1;
        notify.FireInRange(0, f.node, 0, 4, 6, &c);
        EXPECT_EQ(g_KindsCalls.size(), 4u);
        EXPECT_TRUE(c.m_Notifies.empty());
        inside->Release();
        outside->Release();
    }
}

// In this callback the first argument is the element's index instead of a notification code, and
// extra is a plain number carried in a pointer, not an address to read.
void KindsElement(int32_t element, uintptr_t user, const void* extra, int32_t counter)
{
    g_KindsCalls.push_back({element, user, "", static_cast<int32_t>(reinterpret_cast<uintptr_t>(extra)), 0, counter});
}

TEST(TriggerKindsTest, ElementFiredCallWaitsForTheEndOfTheFrameInBothModes)
{
    for (int32_t multi : {0, 1}) {
        g_KindsCalls.clear();
        KindsFacade facade(multi);
        KindsNode f;
        SMeshAnimChannel& c = f.PlayAt("idle", 0);
        c.m_NotifyCallback.m_pfn = &KindsElement;
        c.m_NotifyCallback.m_User = 12;
        c.m_NotifyCallback.m_Extra = 34;
        SClientNotifyTrigger notify;
        // The pass from 5 to 9 below goes over frame 8 but not over frame 3, so element 1 fires
        // and element 0 does not.
        for (float frame : {3.0f, 8.0f}) {
            SClientNotifyObject* element = new SClientNotifyObject;
            element->m_Frame = frame;
            notify.AddObject(element);
            element->Release();
        }
        notify.FireInRange(0, f.node, 0, 5, 9, &c);
        // FireInRange itself must not call back in either mode; the call is held until the frame's
        // end.
        EXPECT_TRUE(g_KindsCalls.empty()) << multi;
        if (multi) {
            facade.graphic->ProcessCallbacks();
        } else {
            // Update reads the clock, so it gets a fixed time. The facade fixture does not reset
            // the clock, which is why the time is cleared right after.
            SSetTestMilliSecondes(1000);
            facade.graphic->Update();
            SClearTestMilliSecondes();
        }
        ASSERT_EQ(g_KindsCalls.size(), 1u) << multi;
        EXPECT_EQ(g_KindsCalls[0].code, 1);  // the element whose frame passed
        EXPECT_EQ(g_KindsCalls[0].user, 12u);
        EXPECT_EQ(g_KindsCalls[0].word0, 34);
        EXPECT_EQ(g_KindsCalls[0].value, 0);  // notify counter before this one
        // The cursor counts notifications rather than naming an element: one was sent, so it is 1,
        // and the value sent along was the count before it, 0.
        EXPECT_EQ(c.m_nNotifyCursor, 1u);
    }
}

TEST(TriggerKindsTest, KeyFramesReportHitIndexesAndTheSkillEnd)
{
    KindsNode f;
    SMeshAnimChannel& c = f.PlayAt("idle", 0);
    c.m_KeyFrameCallback.m_pfn = &KindsKey;
    c.m_KeyFrameCallback.m_User = 6;
    c.m_SkillEndCallback.m_pfn = &KindsSkillEnd;
    c.m_SkillEndCallback.m_User = 8;
    SActionSkilKeyFrames keys;
    for (float t : {5.0f, 10.0f, 15.0f}) {
        SSkillRepresentFrame* k = new SSkillRepresentFrame;
        k->m_Time = t;
        k->m_EffectName = "spark";
        k->m_BoneName = "Bip01 Head";
        keys.AddKeyFrame(k);
        k->Release();
    }
    // One frame after the last key frame, so a pass can include that key frame with or without the
    // end of the skill.
    keys.m_SkillEnd = 16.0f;

    g_KindsCalls.clear();
    g_KindsAnswer = 1;
    // The upper bound counts as passed: the key frame at 15 fires, while the skill end at 16 does
    // not, which leaves three calls.
    keys.FireInRange(0, f.node, 0, 0, 15, &c);
    ASSERT_EQ(g_KindsCalls.size(), 3u);
    for (int32_t h = 0; h < 3; ++h) {
        EXPECT_EQ(g_KindsCalls[h].code, 4);
        EXPECT_EQ(g_KindsCalls[h].user, 6u);
        EXPECT_EQ(g_KindsCalls[h].word0, h);
        // The third key frame fills the last slot, so it alone carries the is-last flag.
        EXPECT_EQ(g_KindsCalls[h].value, h == 2 ? 1 : 0);
    }
    EXPECT_EQ(f.node->m_AttachedNodes.size(), 3u);
    // A zero answer suppresses the effect; the skill end follows the key frames.
    g_KindsCalls.clear();
    g_KindsAnswer = 0;
    // The pass from 14 to 16 takes in the key frame at 15 and then the skill end at 16. The
    // character still has the three nodes of the first pass, as the zero answer kept a fourth
    // away.
    keys.FireInRange(0, f.node, 0, 14, 16, &c);
    ASSERT_EQ(g_KindsCalls.size(), 2u);
    EXPECT_EQ(g_KindsCalls[1].code, 5);
    EXPECT_EQ(g_KindsCalls[1].user, 8u);
    EXPECT_EQ(f.node->m_AttachedNodes.size(), 3u);

    // An empty slot takes no hit index; is-last belongs to the last slot only.
    g_KindsCalls.clear();
    SActionSkilKeyFrames gaps;
    SSkillRepresentFrame* k = new SSkillRepresentFrame;
    k->m_Time = 5.0f;
    gaps.AddKeyFrame(nullptr);
    gaps.AddKeyFrame(k);
    gaps.AddKeyFrame(nullptr);
    k->Release();
    gaps.FireInRange(0, f.node, 0, 0, 6, &c);
    ASSERT_EQ(g_KindsCalls.size(), 1u);
    // The key frame sits in slot 1 but is the first real one, so its hit index is 0. The last slot
    // is empty, so nobody gets the is-last flag.
    EXPECT_EQ(g_KindsCalls[0].word0, 0);
    EXPECT_EQ(g_KindsCalls[0].value, 0);
}

TEST(TriggerKindsTest, SeekModeTwoGoesToTheSkillEnd)
{
    KindsNode f;
    SActionSkilKeyFrames* keys = new SActionSkilKeyFrames;
    keys->m_TriggerFrame = 4.0f;
    keys->m_SkillEnd = 12.0f;
    SMeshAnimTriggersDesc& desc = f.cfg->m_TriggerDescs[NameCrc("idle")];
    // The list holds bare pointers with a reference each, so the triggers it came with are
    // released before the list is replaced. The new trigger's reference then passes to the
    // configuration.
    for (SMeshAnimTrigger* t : desc.m_Triggers)
        if (t)
            t->Release();
    desc.m_SequenceName = "idle";
    desc.m_Triggers = {keys};
    f.node->PlayAction("stand", 0, 1, 2, 1.0f, 1.0f, 0, 0.2f, 0, SQuaternion());
    // PlayAction chooses the channel, so the test looks for the active one instead of assuming
    // channel 0.
    const int index = f.node->m_Channels[0].m_bActive ? 0 : 1;
    SMeshAnimChannel& c = f.node->m_Channels[index];
    ASSERT_NE(c.m_pSequence, nullptr);
    c.m_fTime = 0.0f;
    f.node->SeekActionByFrame("stand", 0, 2, 0);
    // The channel time is a fraction, so it is multiplied by the 30 frames of the sequence: 0.4 is
    // frame 12, the skill end.
    EXPECT_NEAR(c.m_fTime * 30.0f, 12.0f, 1e-3f);
    c.m_fTime = 0.0f;
    f.node->SeekActionByFrame("stand", 0, 1, 0);
    // Mode 1 stops a quarter of a frame short of trigger frame 4, so the trigger still lies ahead
    // and is crossed by the next step.
    EXPECT_NEAR(c.m_fTime * 30.0f, 3.75f, 1e-3f);
}

// An update long enough to carry the action over an effect's whole window (frames 2 to 18 of 30)
// hangs the effect: born at its trigger, within that update, it takes none of the update's time
// and is there (unaged) until the next update ends it. A node hung by a plain attach steps at once.
TEST(TriggerKindsTest, AnEffectBornWithinALongUpdateTakesNoneOfItsTime)
{
    KindsNode f;
    SAnimEffectTrigger* effect = new SAnimEffectTrigger;
    effect->m_EffectName = "band";
    effect->m_BoneName = "Bip01 Head";
    effect->m_TriggerFrame = 2.0f;
    effect->m_HasEndFrame = 1;
    effect->m_EndFrame = 18.0f;
    // The test never calls ActivateFor; with this flag the trigger is woken by the action that
    // plays its sequence.
    effect->m_AutoWake = 1;
    SMeshAnimTriggersDesc& desc = f.cfg->m_TriggerDescs[NameCrc("idle")];
    for (SMeshAnimTrigger* t : desc.m_Triggers)
        if (t)
            t->Release();
    desc.m_SequenceName = "idle";
    desc.m_Triggers = {effect};
    effect->SetSequenceName("idle");
    f.node->PlayAction("stand", 0, 1, 2, 1.0f, 1.0f, 0, 0.2f, 0, SQuaternion());
    // Starts the action at frame 0 without moving time, which shows that the effect is not there
    // before frame 2 is crossed.
    f.node->Update(0.0f);
    ASSERT_EQ(f.EffectsOf(effect), 0u);
    // At 30 frames a second, 0.7 s reaches frame 21 and passes both the trigger frame 2 and the
    // end frame 18. The end is not handled in the update that launched the effect, or nothing
    // would be left to count.
    f.node->Update(0.7f);  // frame 21 of 30
    ASSERT_EQ(f.EffectsOf(effect), 1u);
    SEffect* band = static_cast<SEffect*>(f.node->m_AttachedNodes.begin()->first);
    EXPECT_EQ(band->GetAge(), 0.0f);
    // The action stands beyond frame 18 already, so this update ends the effect.
    f.node->Update(0.1f);
    EXPECT_EQ(f.EffectsOf(effect), 0u);

    SEffect* plain = static_cast<SEffect*>(f.scene.CreateSceneNode("SEffect"));
    ASSERT_NE(plain, nullptr);
    // Attached between two updates rather than by a trigger during one, so the next update counts
    // in full and the age becomes 0.25.
    f.node->AttachNode(plain, "Bip01 Head", SQuaternion(), SVector3(), SVector3(1, 1, 1), nullptr, 1, 0, nullptr, 0);
    f.node->Update(0.25f);
    EXPECT_FLOAT_EQ(plain->GetAge(), 0.25f);
}
