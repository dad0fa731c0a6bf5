// Sounds of engine objects that die while they play or while their file still loads: the owner
// stops them, so the audio update never reads a freed body (AddressSanitizer would see it).
#include <functional>
#include <string>

#include "engine/effect/effect.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/world/static_mesh.h"
#include "engine/world/static_mesh_instance.h"
#include "tests/audio/facade_audio_fixture.h"

namespace {

class SoundOwnerTest : public znvtest::FacadeAudioFixture {};

struct OwnerKind {
    const char* name;
    std::function<SSceneNode*()> make;
};

const OwnerKind kOwners[] = {
    {"character", [] { return static_cast<SSceneNode*>(new SSkeletalInstance); }},
    {"static mesh", [] { return static_cast<SSceneNode*>(new SStaticMeshInstance); }},
    {"effect", [] { return static_cast<SSceneNode*>(new SEffect); }},
};

// A footstep (one-shot) and a loop at the owner's place, as the key-frame triggers play them; the
// owner goes (a character leaving, the world cleared) while they play; the frames after it run.
TEST_F(SoundOwnerTest, AnOwnerThatDiesWhileItsSoundsPlayStopsThem)
{
    ASSERT_EQ(SGraphic::GetExistingAudioSystem(), m_pAudio);
    WriteSound("audio/step.ogg", 1, 1.0);
    WriteSound("audio/hum.ogg", 1, 1.0);
    for (const OwnerKind& kind : kOwners) {
        SSceneNode* owner = kind.make();
        owner->SetPosition(SVector3(0, 0, 20));
        ASSERT_TRUE(m_pAudio->PlaySceneSound(owner, "audio/step.ogg", 0, 5.0f, 1.0f, owner->GetPosition(), 1.0f, 1e6f));
        ASSERT_TRUE(m_pAudio->PlaySceneSound(owner, "audio/hum.ogg", SAUDIO_FLAG_LOOP, 5.0f, 1.0f,
                                             owner->GetPosition(), 1.0f, 1e6f));
        m_Loader.RunLoads();
        Frame();
        ASSERT_EQ(InUse(), 2) << kind.name;
        owner->Release();
        EXPECT_EQ(InUse(), 0) << kind.name;
        Run(100);
        for (const SSourceChannel& ch : m_pAudio->GetChannels()) EXPECT_NE(ch.owner, owner) << kind.name;
    }
}

// A play waiting for its file is dropped with its owner: the file that arrives later starts
// nothing at a freed body.
TEST_F(SoundOwnerTest, AnOwnerThatDiesBeforeItsFileArrivesPlaysNothing)
{
    int n = 0;
    for (const OwnerKind& kind : kOwners) {
        const std::string path = "audio/late" + std::to_string(n++) + ".ogg";
        WriteSound(path, 1, 1.0);
        SSceneNode* owner = kind.make();
        ASSERT_TRUE(m_pAudio->PlaySceneSound(owner, path.c_str(), 0, 5.0f, 1.0f, SVector3(0, 0, 20), 1.0f, 1e6f));
        ASSERT_EQ(m_pAudio->GetPendingSounds().size(), 1u) << kind.name;
        owner->Release();
        EXPECT_TRUE(m_pAudio->GetPendingSounds().empty()) << kind.name;
        m_Loader.RunLoads();
        Run(100);
        EXPECT_EQ(InUse(), 0) << kind.name;
    }
}

}  // namespace
