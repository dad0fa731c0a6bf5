// The animated node's frame: channel advance and wrapping, LOD thresholds, trigger firing and its
// distance cut, action ends reported once, notify registrations and their answers at a stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/output.h"
#include "engine/core/frustum.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/effect/effect.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_effect_hooks.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"
#include "system/time.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/engine/skeletal/skel_test_util.h"
#include "tests/support/fake_scene_services.h"

namespace {

using znvtest::NameCrc;

struct FrameCall {
    int32_t code;
    uintptr_t user;
    std::string name;
    int32_t index;
    int32_t value;
};
std::vector<FrameCall> g_FrameCalls;

void FrameRecordEnd(int32_t code, uintptr_t user, const void* data, int32_t)
{
    g_FrameCalls.push_back(FrameCall{code, user, static_cast<const char*>(data), 0, 0});
}

void FrameRecordNotify(int32_t code, uintptr_t user, const void* data, int32_t)
{
    const int32_t* words = static_cast<const int32_t*>(data);  // notify index, user value, extra
    g_FrameCalls.push_back(FrameCall{code, user, "", words[0], words[1]});
}

// A facade initialised on the fake adapter, the process's instance for the test's lifetime.
struct FrameFacade {
    SStrOutput log;
    const SGraphicParts parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
    SGraphic* graphic = nullptr;
    uint32_t now = 1000;

    explicit FrameFacade(int32_t multi)
    {
        TheFakeAdapter().Reset();
        SSetTestMilliSecondes(now);
        graphic = static_cast<SGraphic*>(SCreateGraphic(&log, parts));
        SGraphicInitParam p;
        p.nWidth = 1024;
        p.nHeight = 768;
        p.nMultiThread = multi;
        EXPECT_TRUE(graphic->Init(p));
    }
    ~FrameFacade()
    {
        graphic->Release();
        SClearTestMilliSecondes();
        SSetGraphicLog(nullptr);
    }
    // One engine frame (single-threaded mode runs the posted answers after it).
    void Frame()
    {
        now += 100;
        SSetTestMilliSecondes(now);
        graphic->Update();
    }
};

// A ready node: "stand" -> idle (30 frames, the test trigger at frame 10), "walk" -> run (20
// frames) with a client-notify trigger of one hit, "attack" -> run.
struct FrameNode {
    skeltest::ScopedCache cache;
    SSkeletalMesh* mesh = nullptr;
    SSkelAnimation* set = nullptr;
    SSkeletalInstance* node = nullptr;
    STestMeshAnimTrigger* step = nullptr;

    FrameNode()
    {
        g_FrameCalls.clear();
        mesh = znvtest::MakeSkeletalMesh("framehero", nullptr);
        set = znvtest::MakeAnimationSet("frameanim");
        set->AddRef();
        mesh->m_AnimationSet = set;
        SSkeletalMeshCFG* cfg = znvtest::MakeMeshConfig("framehero");
        cfg->m_SequenceGroups[NameCrc("default")].m_Sequences[NameCrc("attack")] = SSequenceInfo{"run", "1", 0};
        SClientNotifyTrigger* notify = new SClientNotifyTrigger;
        SClientNotifyObject* hit = new SClientNotifyObject;
        hit->m_Frame = 15.0f;
        notify->AddObject(hit);
        hit->Release();
        SMeshAnimTriggersDesc runTriggers;
        runTriggers.m_SequenceName = "run";
        runTriggers.m_Triggers.push_back(notify);
        cfg->m_TriggerDescs[NameCrc("run")] = runTriggers;
        uint32_t count = 0;
        step = static_cast<STestMeshAnimTrigger*>(cfg->FindTriggers("idle", &count)[0]);
        step->m_AutoWake = 1;
        mesh->m_Config = cfg;
        node = new SSkeletalInstance;
        node->SetMesh(mesh);
        node->SetAnimation(set);
        node->GoOn(1);  // steps by the test's time, not the facade's frame time
    }
    ~FrameNode()
    {
        node->Release();
        mesh->Release();
        set->Release();
    }
    SMeshAnimChannel* Play(const char* action, uint32_t loop, uint32_t bodyPart = 2)
    {
        node->PlayAction(action, 0, loop, bodyPart, 1.0f, 1.0f, 0, 0.2f, 0, SQuaternion());
        return &node->m_Channels[bodyPart == 0 ? 1 : 0];
    }
    void EndTrigger(const char* action)
    {
        SSkelAnimEndTrigger end;
        end.pfnCallback = &FrameRecordEnd;
        end.nUser = 42;
        strncpy(end.szAction, action, sizeof(end.szAction) - 1);
        node->SetAnimEndTrigger(end);
    }
};

TEST(FrameUpdateTest, LoopingChannelWrapsAtMostFourTimes)
{
    FrameNode f;
    SMeshAnimChannel* c = f.Play("stand", 1);
    ASSERT_TRUE(c->m_bActive);
    const float end = c->m_fEndTime;
    const float length = 1.0f / c->m_fStep;
    f.node->UpdateBlendChannel(1.5f * length, 0);
    EXPECT_NEAR(c->m_fTime, 1.5f - end, 1e-4f);
    c->m_fTime = 0.0f;
    // Five lengths: four wraps, then the rest of the step is lost.
    f.node->UpdateBlendChannel(5.0f * length, 0);
    EXPECT_EQ(c->m_fTime, 0.0f);
    EXPECT_TRUE(c->m_bActive);
}

TEST(FrameUpdateTest, ChannelOneFollowsChannelZeroOnTheSameSequence)
{
    FrameNode f;
    SMeshAnimChannel& c0 = f.node->m_Channels[0];
    SMeshAnimChannel& c1 = f.node->m_Channels[1];
    for (SMeshAnimChannel* c : {&c0, &c1}) {
        c->m_bActive = 1;
        c->m_pSequence = f.set->FindSequence("idle");
        c->m_fEndTime = 29.0f / 30.0f;
        c->m_bLoop = 1;
    }
    c0.m_fStep = 1.0f;
    c1.m_fStep = 0.25f;
    c1.m_fTime = 0.5f;
    f.node->UpdateBlendChannel(0.1f, 0);
    EXPECT_EQ(c1.m_fTime, c0.m_fTime);
}

TEST(FrameUpdateTest, LodThresholds)
{
    struct Case {
        float r;
        uint32_t lod;
    } cases[] = {{0.0021f, 1}, {0.002f, 1}, {0.0019f, 2}, {0.001f, 2}, {0.0009f, 3}, {0.0004f, 3}, {0.0003f, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(SSkeletalInstance::LodFromScreenRatio(c.r, 1.0f, 1, 5), c.lod) << c.r;
    // The mesh's scale moves the thresholds; the last LOD caps the choice.
    EXPECT_EQ(SSkeletalInstance::LodFromScreenRatio(0.002f, 2.0f, 0, 5), 1u);
    EXPECT_EQ(SSkeletalInstance::LodFromScreenRatio(0.0001f, 1.0f, 0, 2), 2u);
}

TEST(FrameUpdateTest, TriggerFiresOnceAndNotBeyondTheDistance)
{
    FrameFacade facade(0);
    FrameNode f;
    f.Play("stand", 1);
    ASSERT_TRUE(f.step->IsActiveFor(f.node));
    SCamera* camera = facade.graphic->GetPassCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetPosition(SVector3(0, 0, 100));
    for (int i = 0; i < 4; ++i)
        f.node->Update(0.2f);  // frame 10 lies in the second step
    EXPECT_EQ(f.step->m_nFired, 1);

    for (float x : {5000.1f, 4999.9f}) {
        camera->SetPosition(SVector3(x, 0, 0));
        f.node->m_Channels[0].m_fTime = 0.0f;
        for (int i = 0; i < 4; ++i)
            f.node->Update(0.2f);
    }
    EXPECT_EQ(f.step->m_nFired, 2);  // not at 5000.1 units, again at 4999.9
}

// A looping sequence's trigger (frame 10 of 30) fires when a frame passes it, however long the frame:
// a frame that goes round the sequence and on past where it stood, or round it more than once,
// still passes it once. Frames shorter than the sequence fire it as they always did.
TEST(FrameUpdateTest, ALoopingTriggerFiresWhenALongFrameGoesRoundPastIt)
{
    struct Case {
        float from;     // where the channel stands, a share of the sequence
        float lengths;  // the frame, in lengths of the sequence
        int fired;
    } cases[] = {
        {0.2f, 0.1f, 0},  // short of the trigger
        {0.2f, 0.2f, 1},  // over it
        {0.5f, 0.6f, 0},  // round the end, not yet back to it
        {0.5f, 0.9f, 1},  // round the end and over it
        {0.5f, 1.2f, 1},  // round the end, over it, and on past where the frame began
        {0.5f, 2.5f, 1},  // round the sequence twice
        {0.2f, 3.5f, 1},  // three times and more
    };
    FrameFacade facade(0);
    FrameNode f;
    SCamera* camera = facade.graphic->GetPassCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetPosition(SVector3(0, 0, 100));
    SMeshAnimChannel* c = f.Play("stand", 1);
    ASSERT_TRUE(f.step->IsActiveFor(f.node));
    const float length = 1.0f / c->m_fStep;
    for (const Case& k : cases) {
        c->m_fTime = k.from;
        f.step->m_nFired = 0;
        f.node->Update(k.lengths * length);
        EXPECT_EQ(f.step->m_nFired, k.fired) << "from " << k.from << " for " << k.lengths << " lengths";
    }
}

TEST(FrameUpdateTest, EndArrivesOnceThroughThePostList)
{
    FrameFacade facade(0);
    FrameNode f;
    SMeshAnimChannel* c = f.Play("walk", 0);
    f.EndTrigger("walk");
    for (int i = 0; i < 6; ++i) {
        f.node->Update(0.25f);
        facade.Frame();
    }
    ASSERT_EQ(g_FrameCalls.size(), 1u);
    EXPECT_EQ(g_FrameCalls[0].code, 3);
    EXPECT_EQ(g_FrameCalls[0].user, 42u);
    EXPECT_EQ(g_FrameCalls[0].name, "walk");
    EXPECT_EQ(c->m_fTime, c->m_fEndTime);
}

TEST(FrameUpdateTest, EndArrivesEarlyOnceOverTheRing)
{
    FrameFacade facade(1);
    FrameNode f;
    SMeshAnimChannel* c = f.Play("walk", 0);
    f.EndTrigger("walk");
    const float length = 1.0f / c->m_fStep;
    // Less than a tenth of a frame before the end.
    f.node->Update((c->m_fEndTime - 0.05f / 20.0f) * length);
    EXPECT_LT(c->m_fTime, c->m_fEndTime);
    facade.graphic->ProcessCallbacks();
    ASSERT_EQ(g_FrameCalls.size(), 1u);
    EXPECT_EQ(g_FrameCalls[0].name, "walk");
    for (int i = 0; i < 4; ++i)
        f.node->Update(0.25f);
    facade.graphic->ProcessCallbacks();
    EXPECT_EQ(g_FrameCalls.size(), 1u);
}

TEST(FrameUpdateTest, EndCallbackOfAnIdleActionFiresAtOnce)
{
    FrameNode f;  // no facade: the answer is called directly
    f.EndTrigger("walk");
    ASSERT_EQ(g_FrameCalls.size(), 1u);
    EXPECT_EQ(g_FrameCalls[0].name, "walk");
}

SCallBackTriggerDesc FrameRegistration(int32_t index)
{
    SCallBackTriggerDesc r{};
    r.pfnCallback = &FrameRecordNotify;
    r.nUser = 7;
    strncpy(r.szTrigger, "attack", sizeof(r.szTrigger) - 1);
    r.nValues[0] = -1;
    r.nValues[1] = -1;
    r.nValues[2] = index;
    r.nMode = 1;
    return r;
}

TEST(FrameUpdateTest, StopAnswersEveryPendingNotify)
{
    skeltest::LogCapture log;
    FrameNode f;
    SMeshAnimChannel* c = f.Play("attack", 0);
    ASSERT_EQ(c->m_ActionName, "attack");
    for (int i = 0; i < 3; ++i)
        f.node->SetCallBackTrigger(FrameRegistration(5));
    EXPECT_EQ(c->m_Notifies.size(), 3u);
    EXPECT_TRUE(g_FrameCalls.empty());
    f.node->Stop(0, 1);
    ASSERT_EQ(g_FrameCalls.size(), 3u);
    for (const FrameCall& call : g_FrameCalls) {
        EXPECT_EQ(call.code, 1);
        EXPECT_EQ(call.user, 7u);
        EXPECT_EQ(call.index, 0);  // the hit found at the stop time
        EXPECT_EQ(call.value, 5);
    }
    EXPECT_TRUE(c->m_Notifies.empty());
    // Answered at the stop, not at their frame: the log says so for each.
    EXPECT_TRUE(log.Has("Late Notify run 5 On Node -1"));
}

TEST(FrameUpdateTest, NotifyListRefusesThe501st)
{
    skeltest::LogCapture log;
    FrameNode f;
    SMeshAnimChannel* c = f.Play("attack", 0);
    for (int i = 0; i < 501; ++i)
        f.node->SetCallBackTrigger(FrameRegistration(5));
    EXPECT_EQ(c->m_Notifies.size(), 500u);
    EXPECT_TRUE(log.Has("warning: notify count is too much"));
    EXPECT_FALSE(log.Has("Late Notify"));
    // A registration already behind the cursor is answered at once, and logged as late.
    f.node->SetCallBackTrigger(FrameRegistration(0));
    EXPECT_EQ(g_FrameCalls.size(), 1u);
    EXPECT_TRUE(log.Has("Late Notify run 0 On Node -1"));
}

TEST(FrameUpdateTest, QueuedPlaysReplayWithTheirEndCallback)
{
    FrameNode f;
    f.set->SetLoaded(false);
    f.node->SetAnimation(nullptr);
    f.Play("walk", 0);
    ASSERT_EQ(f.node->GetDelayActions().size(), 1u);
    f.EndTrigger("walk");
    EXPECT_TRUE(g_FrameCalls.empty());
    f.set->SetLoaded(true);
    f.node->Update(0.0f);
    EXPECT_TRUE(f.node->GetDelayActions().empty());
    SMeshAnimChannel& c = f.node->m_Channels[0];
    ASSERT_TRUE(c.m_bActive);
    EXPECT_EQ(c.m_pfnEndCallback, &FrameRecordEnd);
}

// A hit registered while its action waits for the node's files waits with it and is made once
// the action plays; one for an action without a hit list, or for none the node knows, is
// answered at once (nothing to show, but the game's result must not wait for ever).
TEST(FrameUpdateTest, HitRegistrationsWaitForAQueuedPlayOrAreAnsweredAtOnce)
{
    FrameNode f;
    f.set->SetLoaded(false);
    f.node->SetAnimation(nullptr);
    f.Play("attack", 0);
    ASSERT_EQ(f.node->GetDelayActions().size(), 1u);
    f.node->SetCallBackTrigger(FrameRegistration(5));
    EXPECT_TRUE(g_FrameCalls.empty());
    f.set->SetLoaded(true);
    f.node->Update(0.0f);
    SMeshAnimChannel& c = f.node->m_Channels[0];
    ASSERT_TRUE(c.m_bActive);
    ASSERT_EQ(c.m_Notifies.size(), 1u);
    EXPECT_EQ(c.m_Notifies.front().m_nNotifyIndex, 5u);
    EXPECT_TRUE(g_FrameCalls.empty());

    for (const char* action : {"walk", "nosuch"}) {
        SCOPED_TRACE(action);
        g_FrameCalls.clear();
        SCallBackTriggerDesc r = FrameRegistration(2);
        strncpy(r.szTrigger, action, sizeof(r.szTrigger) - 1);
        f.node->SetCallBackTrigger(r);
        ASSERT_EQ(g_FrameCalls.size(), 1u);
        EXPECT_EQ(g_FrameCalls[0].user, 7u);
        EXPECT_EQ(g_FrameCalls[0].value, 2);
    }
}

}  // namespace

namespace {

// The first effect node of the scene after the given id.
SSceneNode* FrameEffectAfter(SOctreeSceneManager& scene, int32_t id)
{
    for (int32_t k = id + 1; k < id + 32; ++k)
        if (SSceneNode* n = scene.FindSceneNode(k))
            if (SSkelEffects().IsEffect(n))
                return n;
    return nullptr;
}

}  // namespace

TEST(FrameUpdateTest, NotifyAnsweredAtOnceSpawnsTheHitEffectAtTheTarget)
{
    FrameFacade facade(0);
    FrameNode f;
    SOctreeSceneManager scene;
    ASSERT_TRUE(scene.AddSceneNode(f.node));
    SSceneNode* target = new SSceneNode;
    target->SetLocalBox(SBox(SVector3(-50, 0, 200), SVector3(50, 170, 300)));
    target->SetBeatenEffectName("frame_spark");
    ASSERT_TRUE(scene.AddSceneNode(target));
    facade.graphic->RegisterSceneNode(target);
    f.Play("attack", 0);

    struct Case {
        int32_t target;
        uint32_t notifyFlags;
        bool spawns;
    };
    const Case cases[] = {{target->GetID(), 1, false}, {f.node->GetID(), 0, false}, {target->GetID(), 0, true}};
    for (const Case& c : cases) {
        SCallBackTriggerDesc r = FrameRegistration(0);
        r.nValues[0] = c.target;
        r.nNotifyFlags = c.notifyFlags;
        f.node->SetCallBackTrigger(r);
        SSceneNode* effect = FrameEffectAfter(scene, target->GetID());
        EXPECT_EQ(effect != nullptr, c.spawns) << c.target << " " << c.notifyFlags;
        if (effect == nullptr)
            continue;
        // It lands on the face of the box the hit comes through and is sized by its height.
        EXPECT_TRUE(SSkelEffects().IsHitEffect(effect));
        EXPECT_NEAR(effect->GetPosition().z, 200.0f, 1e-3f);
        EXPECT_NEAR(effect->GetPosition().x, 0.0f, 1e-3f);
        EXPECT_NEAR(static_cast<SEffect*>(effect)->GetEffectScale(), 1.0f, 1e-4f);
        EXPECT_STREQ(static_cast<SEffect*>(effect)->GetEffectResName(), "frame_spark");
    }
    facade.Frame();
    EXPECT_EQ(g_FrameCalls.size(), 3u);  // every registration is answered, with or without an effect
    scene.Clear();
    facade.graphic->UnregisterSceneNode(target->GetID());
    target->Release();  // the registry's reference
    target->Release();
}

// A hit whose registration comes after its frame (slow frames), or after its whole action
// ended, is shown as at its frame: the element's own beaten effect lands on the target.
TEST(FrameUpdateTest, LateRegistrationStillShowsTheElementsBeatenEffect)
{
    FrameFacade facade(0);
    FrameNode f;
    uint32_t count = 0;
    SMeshAnimTrigger** triggers = f.mesh->m_Config->FindTriggers("run", &count);
    ASSERT_EQ(count, 1u);
    static_cast<SClientNotifyTrigger*>(triggers[0])->m_Objects[0]->SetBeatenEffectName("late_flash");
    SOctreeSceneManager scene;
    ASSERT_TRUE(scene.AddSceneNode(f.node));
    SSceneNode* target = new SSceneNode;
    target->SetLocalBox(SBox(SVector3(-50, 0, 200), SVector3(50, 170, 300)));
    ASSERT_TRUE(scene.AddSceneNode(target));
    facade.graphic->RegisterSceneNode(target);
    const std::string landed = "Beaten Effect late_flash On Node " + std::to_string(target->GetID());

    struct Case {
        const char* what;
        bool playing;
    };
    for (const Case& c : {Case{"after the hit's frame", true}, Case{"after the action ended", false}}) {
        SCOPED_TRACE(c.what);
        skeltest::LogCapture log;
        g_FrameCalls.clear();
        if (c.playing) {
            f.Play("attack", 0);
            f.node->Update(1.0f);  // past the hit's frame 15
            ASSERT_TRUE(f.node->m_Channels[0].m_bActive);
            ASSERT_GE(f.node->m_Channels[0].m_nNotifyCursor, 1u);
        } else {
            f.node->Stop(0, 1);
        }
        SCallBackTriggerDesc r = FrameRegistration(0);
        r.nValues[0] = target->GetID();
        f.node->SetCallBackTrigger(r);
        SSceneNode* effect = FrameEffectAfter(scene, target->GetID());
        ASSERT_NE(effect, nullptr);
        EXPECT_STREQ(static_cast<SEffect*>(effect)->GetEffectResName(), "late_flash");
        EXPECT_TRUE(log.Has(landed)) << log.Text();
        EXPECT_TRUE(log.Has("Late Notify"));
        facade.Frame();
        EXPECT_EQ(g_FrameCalls.size(), 1u);  // and reported to the game
        scene.RemoveSceneNode(effect);
    }
    scene.Clear();
    facade.graphic->UnregisterSceneNode(target->GetID());
    target->Release();
    target->Release();
}

TEST(FrameUpdateTest, WalkSpeedIsTheSpeedRecordAtTheRateAndScale)
{
    FrameNode f;
    SSequenceSpeed record;
    record.m_MoveSpeed = 50.0f;
    record.m_Name = "run";
    f.mesh->m_Config->m_SequenceSpeeds[NameCrc("run")] = record;
    f.node->PlayAction("walk", 0, 1, 2, 1.0f, 2.0f, 0, 0.2f, 0, SQuaternion());
    ASSERT_STREQ(f.node->GetCurrentSequenceName(), "run");
    f.node->m_fScale = 1.5f;
    EXPECT_FLOAT_EQ(f.node->GetWalkSpeed("run"), 50.0f * 1.5f * 2.0f);
    EXPECT_EQ(f.node->GetWalkSpeed("idle"), 0.0f);  // no speed record
    EXPECT_EQ(f.node->GetWalkSpeed(nullptr), 0.0f);
}

TEST(FrameUpdateTest, ThePoseShowsWhichActionItWasTakenFrom)
{
    FrameNode f;
    f.Play("walk", 1);
    // An action change is not current until a pose of it has been taken.
    EXPECT_FALSE(f.node->IsSnapshotCurrent());
    f.node->ComputePose(nullptr, nullptr, 0, 0);
    EXPECT_TRUE(f.node->IsSnapshotCurrent());
}

// A character with nothing to draw (a fight's focus) still stands where the game puts it, on the
// ground there: a camera scaling toward it must not find it at the world's origin.
TEST(FrameUpdateTest, ACharacterWithoutAMeshStandsWhereTheGamePutsIt)
{
    znvtest::FakeServices services;
    services.hasGround = true;
    services.groundY = 37.0f;
    znvtest::ScopedSceneServices installed(&services);
    SOctreeSceneManager scene;
    SSkeletalInstance* focus = new SSkeletalInstance;
    focus->SetNodeFlags(uint8_t(focus->GetNodeFlags() | SSceneNode::NODE_FLAG_LOGIC));
    ASSERT_TRUE(scene.AddSceneNode(focus));
    for (const SVector3& put : {SVector3(3200, 100, 2800), SVector3(3000, 100, 2900)}) {
        focus->SetLogicPosition(put);
        focus->Update(0.05f);
        EXPECT_FLOAT_EQ(focus->GetPlacedPosition().x, put.x);
        EXPECT_FLOAT_EQ(focus->GetPlacedPosition().y, 37.0f);
        EXPECT_FLOAT_EQ(focus->GetPlacedPosition().z, put.z);
    }
    focus->Release();
}
