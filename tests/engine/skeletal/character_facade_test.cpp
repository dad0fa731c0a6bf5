// The facade's character commands reach the animated character: plays, seeks, attachments, scale
// and trigger properties, at once and through the command ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/graphic/graphic.h"
#include "engine/graphic/graphic_hooks.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/skeletal_parts.h"
#include "engine/skeletal/triggers/skill_key_frames.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/engine/skeletal/skel_test_util.h"
#include "tests/support/client_wiring_kit.h"

namespace {

using znvtest::NameCrc;

// The process's facade with a character it created, bound to the fixture mesh "cmdhero".
struct CharFacadeRig {
    SStrOutput log;
    SGraphic* graphic = nullptr;
    // Held by pointer because its lifetime is set by hand: created after the facade is initialised
    // and deleted after the facade is released.
    skeltest::ScopedCache* cache = nullptr;
    SSkeletalMesh* mesh = nullptr;
    SSkelAnimation* set = nullptr;
    SSkeletalMeshCFG* cfg = nullptr;
    SSkeletalInstance* node = nullptr;
    int32_t id = -1;

    explicit CharFacadeRig(int32_t multi)
    {
        TheFakeAdapter().Reset();
        // Static, so the parts are built by the first rig and shared by the later ones in the
        // process.
        static const SGraphicParts s_Parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
        graphic = static_cast<SGraphic*>(SCreateGraphic(&log, s_Parts));
        SGraphicInitParam p;
        p.nWidth = 640;
        p.nHeight = 480;
        p.nMultiThread = multi;
        EXPECT_TRUE(graphic->Init(p));
        cache = new skeltest::ScopedCache;
        mesh = znvtest::MakeSkeletalMesh("cmdhero", nullptr);
        set = znvtest::MakeAnimationSet("cmdanim");
        // The set needs two references, one for the mesh and one that the rig releases itself. The
        // configuration below gets no second one, so it belongs to the mesh alone.
        set->AddRef();
        mesh->m_AnimationSet = set;
        cfg = znvtest::MakeMeshConfig("cmdhero");
        mesh->m_Config = cfg;
        id = graphic->CreateAnimation(0);
        // In multithreaded mode CreateAnimation has only queued the creation. The id is known at
        // once, but the node can be looked up only after the ring has run.
        Frame();
        SSceneNode* made = graphic->FindSceneNode(id);
        EXPECT_TRUE(made && made->IsKindOf(&ZNV_RUNTIME_CLASS(SSkeletalInstance)));
        node = static_cast<SSkeletalInstance*>(made);
        node->SetMesh(mesh);
        node->SetAnimation(set);
    }
    ~CharFacadeRig()
    {
        // Destruction is a command too, so a frame has to run it before the mesh and the set lose
        // the rig's references.
        graphic->DestroySceneNode(id);
        Frame();
        mesh->Release();
        set->Release();
        graphic->Release();
        delete cache;
        // The log is a member of this rig and dies right after this body, so the graphic log must
        // stop pointing to it.
        SSetGraphicLog(nullptr);
    }
    // Runs what the ring holds (multithreaded mode) and the answers.
    void Frame()
    {
        // Commands run before callbacks, so an answer raised by a command arrives within the same
        // call.
        graphic->ExecuteCommands();
        graphic->ProcessCallbacks();
    }
    void Play(const char* action)
    {
        SSceneNodeActionDesc d;
        memset(&d, 0, sizeof(d));
        d.nNodeID = id;
        // Copying one byte less than the array leaves the last zero from memset in place, so even
        // an overlong name stays terminated.
        strncpy(d.szAction, action, sizeof(d.szAction) - 1);
        d.nOptions[0] = 1;  // loop
        d.nOptions[2] = 2;  // whole body
        const float rate = 1.0f, weight = 0.5f;
        // The option slots carry these floats as raw bits. A plain assignment to an integer slot
        // would convert them, and the weight 0.5 would arrive as 0.
        memcpy(&d.nOptions[3], &rate, 4);
        memcpy(&d.nOptions2[0], &weight, 4);
        graphic->PlaySceneNodeAction(d);
    }
    SMeshAnimChannel* Playing(const char* action)
    {
        // A channel counts only when it is active and carries this action name, so null means that
        // neither of the first two channels plays it.
        for (int i = 0; i < 2; ++i)
            if (node->m_Channels[i].m_bActive && node->m_Channels[i].m_ActionName == action)
                return &node->m_Channels[i];
        return nullptr;
    }
};

std::vector<std::pair<int32_t, uintptr_t>> g_CharFacadeCalls;
void CharFacadeRecord(int32_t code, uintptr_t user, const void*, int32_t)
{
    g_CharFacadeCalls.push_back({code, user});
}

// Global because the callback is a plain function pointer and cannot carry a list of its own;
// tests clear it before they count.
std::vector<int32_t> g_CharFacadeKeys;
int32_t CharFacadeKey(int32_t code, uintptr_t user, const void* data, int32_t)
{
    // Only reports with code 4 and the user value 91 set by the test are kept, so other callbacks
    // of the same action do not disturb the list.
    if (code == 4 && user == 91 && data)
        g_CharFacadeKeys.push_back(*static_cast<const int32_t*>(data));
    return 0;
}

}  // namespace

TEST(CharacterFacadeTest, SkillKeyFramesReachTheGameInBothModes)
{
    for (int32_t multi : {0, 1}) {
        CharFacadeRig rig(multi);
        SActionSkilKeyFrames* keys = new SActionSkilKeyFrames;
        for (float t : {5.0f, 10.0f, 15.0f}) {
            SSkillRepresentFrame* k = new SSkillRepresentFrame;
            k->m_Time = t;
            keys->AddKeyFrame(k);
            // The list keeps the key frame, so the creation reference is dropped. The one on keys
            // is not: it passes to the trigger description below.
            k->Release();
        }
        // Triggers are filed under the sequence name "idle", while the commands name the action
        // "stand" that plays it.
        SMeshAnimTriggersDesc& desc = rig.cfg->m_TriggerDescs[NameCrc("idle")];
        // The vector holds raw pointers, some possibly null, so the old triggers must be released
        // before the list is overwritten.
        for (SMeshAnimTrigger* t : desc.m_Triggers)
            if (t)
                t->Release();
        desc.m_Triggers = {keys};
        rig.Play("stand");
        rig.Frame();
        SSkillKeyFrameTriggerDesc d;
        memset(&d, 0, sizeof(d));
        d.pfnKeyFrame = &CharFacadeKey;
        d.nUser = 91;
        strncpy(d.szAction, "stand", sizeof(d.szAction) - 1);
        rig.graphic->SetTriggerProperty(rig.id, 8, &d);
        rig.Frame();
        // Drops whatever the previous mode or the play command left behind, so that only the
        // updates below are counted.
        g_CharFacadeKeys.clear();
        rig.node->GoOn(1);
        // Twenty steps of 1/30 second at rate 1 carry the action 20 frames on, past the keys at 5,
        // 10 and 15. The frame after each update lets the reports through.
        for (int frame = 0; frame < 20; ++frame) {
            rig.node->Update(1.0f / 30.0f);
            rig.Frame();
        }
        // What arrives is the index of each key, in order and once each, not its time.
        EXPECT_EQ(g_CharFacadeKeys, (std::vector<int32_t>{0, 1, 2})) << multi;
    }
}

TEST(CharacterFacadeTest, SkeletalPartFillsItsCommands)
{
    SGraphicParts parts;
    SFillSkeletalGraphicParts(parts);
    EXPECT_NE(parts.pCharacters, nullptr);
}

TEST(CharacterFacadeTest, CommandsReachTheCharacterAtOnceAndOverTheRing)
{
    for (int32_t multi : {0, 1}) {
        CharFacadeRig rig(multi);
        rig.Play("stand");
        rig.Frame();
        SMeshAnimChannel* c = rig.Playing("stand");
        // The pointer leads into the node's own channel, so the effects of the later commands can
        // be read through it without another lookup.
        ASSERT_NE(c, nullptr) << multi;
        EXPECT_EQ(rig.node->GetFlags() & SSkeletalInstance::FLAG_FACADE_PLAY, 0u);

        // Seek mode 2 goes to the skill's end frame.
        SActionSkilKeyFrames* keys = new SActionSkilKeyFrames;
        keys->m_SkillEnd = 12.0f;
        SMeshAnimTriggersDesc& desc = rig.cfg->m_TriggerDescs[NameCrc("idle")];
        for (SMeshAnimTrigger* t : desc.m_Triggers)
            if (t)
                t->Release();
        desc.m_Triggers = {keys};
        // Starting from zero makes sure that the time checked below was set by the seek.
        c->m_fTime = 0.0f;
        SSeekActionFrameDesc seek;
        memset(&seek, 0, sizeof(seek));
        strncpy(seek.szAction, "stand", sizeof(seek.szAction) - 1);
        seek.nMode = 2;
        rig.graphic->SeekActionByFrame(rig.id, seek);
        rig.Frame();
        // The channel counts in seconds and the trigger in frames at 30 per second: frame 12 is
        // 0.4 seconds. The tolerance takes up the rounding.
        EXPECT_NEAR(c->m_fTime * 30.0f, 12.0f, 1e-3f) << multi;

        rig.graphic->SceneNodeAttach(rig.id, "hand", "sword");
        rig.Frame();
        ASSERT_EQ(rig.node->GetAutoAttached().size(), 1u) << multi;
        EXPECT_EQ(rig.node->GetAutoAttached()[0].m_Name, "sword");

        rig.graphic->SetSceneNodeScale(rig.id, 2.5f);
        rig.Frame();
        EXPECT_EQ(rig.node->m_fScale, 2.5f);

        // The skill-done property gives the playing action its skill-end callback.
        SSkillDoneTriggerDesc done;
        memset(&done, 0, sizeof(done));
        done.pfnCallback = &CharFacadeRecord;
        done.nUser = 77;
        strncpy(done.szName, "stand", sizeof(done.szName) - 1);
        rig.graphic->SetTriggerProperty(rig.id, 5, &done);
        rig.Frame();
        // Only the user value stored in the channel is checked; the action is not played to its
        // skill end, so the callback need not run.
        EXPECT_EQ(c->m_SkillEndCallback.m_User, 77u);

        rig.graphic->StopSceneNodeAction(rig.id, "stand", 0);
        rig.Frame();
        EXPECT_EQ(rig.Playing("stand"), nullptr) << multi;
    }
}

// Focusing a character, switching the map and closing it each clear the focus character's
// map-switch bit; other bits stay.
TEST(CharacterFacadeTest, FocusAndMapChangesClearTheMapSwitchBit)
{
    constexpr uint32_t kMapSwitch = 0x00100000u;
    CharFacadeRig rig(0);
    // Taken with the bit masked out, so equality below proves both that the bit was cleared and
    // that no other bit moved.
    const uint32_t others = rig.node->m_Flags & ~kMapSwitch;

    rig.node->m_Flags |= kMapSwitch;
    // This also makes the node the focus character, which the map switch further down relies on to
    // find it.
    rig.graphic->SetViewFocus(rig.id);
    rig.Frame();
    EXPECT_EQ(rig.node->m_Flags, others);

    // The focus change has just cleared the bit, so it is raised again to give the map switch
    // something to clear.
    rig.node->m_Flags |= kMapSwitch;
    rig.graphic->SwitchMap("nomap");
    rig.Frame();
    EXPECT_EQ(rig.node->m_Flags, others);
}
