// A hit element with a flying callback effect sends the effect at its target and reports the hit
// only when it lands; a beaten effect lands on the target's box.
#include <gtest/gtest.h>

#include <vector>

#include "base/output.h"
#include "engine/core/octree_scene_manager.h"
#include "engine/effect/effect.h"
#include "engine/effect/particle_emitter.h"
#include "engine/graphic/graphic.h"
#include "engine/skeletal/anim_channel.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/triggers/client_notify_trigger.h"
#include "tests/engine/graphic/fake_adapter.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/engine/skeletal/skel_test_util.h"
#include "tests/support/engine_fixture.h"

namespace {

std::vector<std::vector<uint32_t>> g_FlyReports;
void FlyRecord(int32_t code, uintptr_t user, const void* data, int32_t)
{
    if (code == 1 && user == 5 && data) {
        const uint32_t* w = static_cast<const uint32_t*>(data);
        g_FlyReports.push_back({w[0], w[1], w[2]});
    }
}

// The facade, a scene with an attacker at the origin and a 100 x 170 x 100 target 500 units
// ahead, and the effect file "flyfx" (slow: flight speed 1).
struct FlyRig {
    znvtest::EngineDataRoot root;
    SStrOutput log;
    const SGraphicParts parts = znvtest::EngineGraphicParts(&CreateFakeAdapter);
    SGraphic* graphic = nullptr;
    skeltest::ScopedCache* cache = nullptr;
    SOctreeSceneManager* scene = nullptr;
    SSkeletalMesh* mesh = nullptr;
    SSkeletalInstance* attacker = nullptr;
    SSceneNode* target = nullptr;

    FlyRig()
    {
        TheFakeAdapter().Reset();
        graphic = static_cast<SGraphic*>(SCreateGraphic(&log, parts));
        SGraphicInitParam p;
        p.nWidth = 320;
        p.nHeight = 240;
        EXPECT_TRUE(graphic->Init(p));
        {
            SEffect resource;
            resource.SetName("flyfx");
            resource.m_fFlightSpeed = 1.0f;
            SParticleEmitter* k = new SParticleEmitter;
            k->m_Loop = 1;
            k->m_Rate = 20.0f;
            k->m_Life = SValuePair(0.5f, 0.5f);
            resource.AddEmitter(k);
            k->Release();
            EXPECT_TRUE(znvtest::SaveResource(&resource));
        }
        cache = new skeltest::ScopedCache;
        scene = new SOctreeSceneManager;
        mesh = znvtest::MakeSkeletalMesh("flyhero", nullptr);
        attacker = new SSkeletalInstance;
        attacker->SetMesh(mesh);
        EXPECT_TRUE(scene->AddSceneNode(attacker));
        graphic->RegisterSceneNode(attacker);
        target = new SSceneNode;
        target->SetLocalBox(SBox(SVector3(-50, 0, -50), SVector3(50, 170, 50)));
        target->SetPosition(SVector3(0, 0, 500));
        target->NotifyTransformChanged();
        EXPECT_TRUE(scene->AddSceneNode(target));
        graphic->RegisterSceneNode(target);
        g_FlyReports.clear();
    }
    ~FlyRig()
    {
        for (SSceneNode* n : {static_cast<SSceneNode*>(attacker), target}) {
            graphic->UnregisterSceneNode(n->GetID());
            n->Release();  // the registry's reference
            n->Release();
        }
        delete scene;
        mesh->Release();
        delete cache;
        graphic->Release();
        SSetGraphicLog(nullptr);
    }
    // The newest effect of the scene.
    SEffect* NewestEffect()
    {
        SEffect* found = nullptr;
        for (int32_t id = target->GetID() + 1; id < target->GetID() + 64; ++id)
            if (SSceneNode* n = scene->FindSceneNode(id))
                if (SEffect* e = dynamic_cast<SEffect*>(n))
                    found = e;
        return found;
    }
    // One hit element at frame 10 and a channel with one target registered; late: the target was
    // registered only after the element's frame (a slow frame) and the node settles it outside
    // the frame pass.
    void Fire(SClientNotifyObject* element, bool late = false)
    {
        SClientNotifyTrigger notify;
        element->m_Frame = 10.0f;
        element->m_BoneName = "Bip01 Head";
        notify.AddObject(element);
        element->Release();
        SMeshAnimChannel channel;
        SChannelNotify entry;
        entry.m_nTargetId = target->GetID();
        entry.m_Callback.m_pfn = &FlyRecord;
        entry.m_Callback.m_User = 5;
        entry.m_Callback.m_Extra = 9;
        if (late) {
            notify.SettleLate(element, attacker, entry, 0, "FlyingHitTest");
            return;
        }
        channel.m_Notifies.push_back(entry);
        notify.FireInRange(0, attacker, 0, 9.0f, 10.0f, &channel);
    }
};

}  // namespace

// At its frame, and registered after it: a slow machine shows the flight a fast one shows.
TEST(FlyingHitTest, HitIsReportedWhenTheFlyingEffectArrives)
{
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "registered after its frame" : "at its frame");
        FlyRig rig;
        SClientNotifyObject* element = new SClientNotifyObject;
        element->m_EffectNotify = 1;
        element->SetCallBackEffectName("flyfx");
        rig.Fire(element, late);
        rig.graphic->ProcessCallbacks();
        EXPECT_TRUE(g_FlyReports.empty());
        SEffect* effect = rig.NewestEffect();
        ASSERT_NE(effect, nullptr);
        effect->AddRef();
        effect->GoOn(1);  // steps by the test's time
        for (int frame = 0; frame < 2000 && !effect->AreEmittersCloned(); ++frame) {
            rig.graphic->Update();
            effect->Update(0.0f);
            if (!effect->AreEmittersCloned())
                SSleep();
        }
        ASSERT_TRUE(effect->AreEmittersCloned());
        EXPECT_TRUE(g_FlyReports.empty());
        // The report waits for the flight; the effect comes nearer the target at every step.
        float t = 0.0f, distance = 1e9f;
        while (g_FlyReports.empty() && t < 600.0f) {
            effect->Update(0.1f);
            t += 0.1f;
            const float now = (effect->GetPosition() - rig.target->GetBox().GetCenter()).Length();
            if (g_FlyReports.empty()) {
                EXPECT_LT(now, distance) << t;
            }
            distance = now;
        }
        ASSERT_EQ(g_FlyReports.size(), 1u);
        EXPECT_GT(t, 0.5f);
        EXPECT_EQ(g_FlyReports[0], (std::vector<uint32_t>{0, 0, 9}));  // element, notify index, extra
        effect->Release();
    }
}

TEST(FlyingHitTest, BeatenEffectLandsOnTheTarget)
{
    FlyRig rig;
    SClientNotifyObject* element = new SClientNotifyObject;
    element->SetBeatenEffectName("flyfx");
    element->m_HitBoneName = "Bip01 Head";
    rig.Fire(element);
    // The hit comes back through the facade's callbacks, which may take more than one frame on a
    // loaded machine.
    for (int frame = 0; frame < 2000 && g_FlyReports.empty(); ++frame) {
        rig.graphic->Update();
        rig.graphic->ProcessCallbacks();
        if (g_FlyReports.empty())
            SSleep();
    }
    ASSERT_EQ(g_FlyReports.size(), 1u);
    SEffect* effect = rig.NewestEffect();
    ASSERT_NE(effect, nullptr);
    SBox box = rig.target->GetBox();
    box.SetExtents(box.min - SVector3(1, 1, 1), box.max + SVector3(1, 1, 1));
    EXPECT_TRUE(box.Contains(effect->GetPosition()))
        << effect->GetPosition().x << " " << effect->GetPosition().y << " " << effect->GetPosition().z;
}
