// Nodes hung on a character and the character itself may go away in either order: no list keeps a
// freed node (AddressSanitizer watches these).
#include <gtest/gtest.h>

#include "engine/core/frustum.h"
#include "engine/effect/effect.h"
#include "engine/effect/emitters/ribbon_emitter.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "tests/engine/skeletal/skel_test_util.h"
#include "tests/support/recording_render_interface.h"

namespace {

// A loaded character with an effect (trailing it with a ribbon) and a plain node on its head; the
// effect library answers the character through the started facade.
struct LifetimeRig {
    skeltest::ScopedCache cache;
    skeltest::StartedFacade facade;
    SSkeletalMesh* mesh = nullptr;
    SSkeletalInstance* character = nullptr;
    SEffect* effect = nullptr;
    SRibbonEmitter* ribbon = nullptr;
    SSceneNode* prop = nullptr;
    SViewport viewport;
    znvtest::RecordingRenderInterface ri;

    LifetimeRig()
    {
        mesh = znvtest::MakeSkeletalMesh("lifehero", nullptr);
        mesh->m_AnimationSet = znvtest::MakeAnimationSet("lifeanim");
        mesh->m_Config = znvtest::MakeMeshConfig("lifehero");
        character = new SSkeletalInstance;
        character->SetMesh(mesh);
        character->GoOn(1);
        effect = new SEffect;
        ribbon = new SRibbonEmitter;
        ribbon->m_Instance = character;
        ribbon->m_BoneA = "Bip01";
        ribbon->m_BoneB = "Bip01 Head";
        effect->AddEmitter(ribbon);
        prop = new SSceneNode;
        for (SSceneNode* n : {static_cast<SSceneNode*>(effect), prop})
            character->AttachNode(n, "Bip01 Head", SQuaternion(), SVector3(), SVector3(1, 1, 1), nullptr, 1, 0,
                                  nullptr, 0);
    }
    ~LifetimeRig()
    {
        if (character)
            character->Release();
        if (effect)
            effect->Release();
        if (ribbon)
            ribbon->Release();
        if (prop)
            prop->Release();
        mesh->Release();
    }
    void UpdateAndDraw()
    {
        character->Update(0.1f);
        character->Render(&ri, &viewport);
        character->RenderAttachedNodes(&ri, &viewport);
    }
};

}  // namespace

TEST(NodeLifetimeTest, DestroyedHungNodesLeaveTheCharacter)
{
    LifetimeRig r;
    ASSERT_EQ(r.character->GetAttachedNodes().size(), 2u);
    ASSERT_EQ(r.effect->GetAttachedTo(), r.character);
    r.effect->Release();
    r.effect = nullptr;
    r.prop->Release();
    r.prop = nullptr;
    EXPECT_TRUE(r.character->GetAttachedNodes().empty());
    r.UpdateAndDraw();
    r.character->Release();
    r.character = nullptr;
}

TEST(NodeLifetimeTest, DestroyedCharacterLetsGoOfWhatItCarried)
{
    LifetimeRig r;
    r.UpdateAndDraw();
    r.character->Release();
    r.character = nullptr;
    EXPECT_EQ(r.effect->GetAttachedTo(), nullptr);
    EXPECT_EQ(r.prop->GetAttachedTo(), nullptr);
    EXPECT_EQ(r.ribbon->m_Instance, nullptr);  // the ribbon no longer reads the freed bones
    r.effect->Update(0.1f);
    r.effect->Render(&r.ri, &r.viewport);
}
