// The sample hero's actions on Mesa, on the meadow as the game shows it: what his configuration's
// triggers do to the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/frustum.h"
#include "engine/skeletal/skel_animation.h"
#include "engine/skeletal/skel_attached.h"
#include "engine/skeletal/skeletal_instance.h"
#include "engine/skeletal/skeletal_mesh.h"
#include "engine/skeletal/skeletal_mesh_cfg.h"
#include "engine/skeletal/triggers/camera_triggers.h"
#include "engine/world/static_mesh.h"
#include "engine/world/post_render.h"
#include "engine/world/static_mesh_instance.h"
#include "tests/support/client_scene_gl_fixture.h"
#include "tools/content/content_writer.h"

using znvcontent::SampleWorld;
using znvtest::PixelNear;

namespace {

class SampleCharacterGlTest : public znvtest::ClientSceneGlTest {
protected:
    size_t Count(const std::string& text) const
    {
        const std::string log = m_Log.GetString();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // The hero placed, his scene loaded and settled; his engine node.
    void StandTheHero(SSkeletalInstance** hero)
    {
        PlaceTheHero();
        std::string failure;
        ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
        FramesUntilSettled();
        *hero = HeroNode();
        ASSERT_NE(*hero, nullptr);
    }
    // The hero placed with his lamp hung on him, his scene loaded and settled; his node and the lamp.
    void HangTheLamp(SSkeletalInstance** hero, SSkelAttached** lamp)
    {
        PlaceTheHero();
        m_Hero.AttachNode(SampleWorld::kCarriedGroup, SampleWorld::kCarried);
        std::string failure;
        ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
        FramesUntilSettled();
        *hero = HeroNode();
        ASSERT_NE(*hero, nullptr);
        *lamp = (*hero)->FindAttached(SampleWorld::kCarriedGroup, SampleWorld::kCarried);
        ASSERT_NE(*lamp, nullptr) << m_Log.GetString();
    }
    // The bone matrices of his mesh playing one sequence alone at a time, evaluated by a node of
    // its own: the whole body from that pose.
    static std::vector<SMatrix4> AlonePose(SSkeletalInstance* hero, const char* sequence, float time)
    {
        SSkeletalInstance* alone = new SSkeletalInstance;
        alone->SetMesh(hero->GetMesh());
        alone->SetAnimation(hero->GetAnimation());
        SMeshAnimChannel& c = alone->m_Channels[1];
        c.m_bActive = 1;
        c.m_pSequence = hero->GetAnimation()->FindSequence(sequence);
        c.m_fTime = time;
        const size_t n = hero->GetMesh()->m_Bones.size();
        std::vector<SQuaternion> q[3];
        std::vector<SVector3> v[3];
        for (int k = 0; k < 3; ++k) q[k].resize(n), v[k].resize(n);
        alone->EvaluatePose(q[0].data(), v[0].data(), q[1].data(), v[1].data(), q[2].data(), v[2].data());
        std::vector<SMatrix4> m = alone->m_FrameData[0].m_BoneMatrices;
        c.m_bActive = 0;
        c.m_pSequence = nullptr;
        alone->Release();
        return m;
    }
    // Bone b of `a` as bone b of `b`: its turn, and its place seen from the root.
    static float BoneApart(const std::vector<SMatrix4>& a, const std::vector<SMatrix4>& b, int bone)
    {
        float most = 0.0f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[bone](r, c) - b[bone](r, c)));
        const SVector3 d = (a[bone].GetTranslation() - a[0].GetTranslation()) -
                           (b[bone].GetTranslation() - b[0].GetTranslation());
        return std::max(most, d.Length());
    }
    // The hero's engine node, or null.
    SSkeletalInstance* HeroNode() const
    {
        SSceneNode* n = m_pGraphic->FindSceneNode(m_Hero.GetNode());
        return n && n->IsKindOf(SSkeletalInstance::StaticClass()) ? static_cast<SSkeletalInstance*>(n) : nullptr;
    }
    // Pixels of the last frame near the colour (RGB) in the screen box of the world box, widened
    // by `margin` pixels.
    int NearCount(const SBox& box, int margin, uint32_t rgb, int tol)
    {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
        for (int i = 0; i < 8; ++i) {
            const SVector3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                  i & 4 ? box.max.z : box.min.z);
            const SVector3 p = SViewport::WorldToScreen(m_pGraphic->GetMainViewport(), corner);
            x0 = std::min(x0, int(p.x)), y0 = std::min(y0, int(p.y));
            x1 = std::max(x1, int(p.x)), y1 = std::max(y1, int(p.y));
        }
        const plat::Frame f = m_View.Layer().LatestFrame();
        int n = 0;
        for (int y = std::max(0, y0 - margin); y < std::min(f.height, y1 + margin); ++y)
            for (int x = std::max(0, x0 - margin); x < std::min(f.width, x1 + margin); ++x)
                n += PixelNear(f.PixelRGBA(x, y), rgb, tol) ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(SampleCharacterGlTest, TheBlowShakesTheViewAsTheArmSwingsOut)
{
    PlaceTheHero();
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    FramesUntilSettled();
    // The camera the scene is drawn from this frame.
    SCamera* camera = m_pGraphic->GetPassCamera();
    ASSERT_FALSE(camera->IsShaking());
    const std::string line = "Camera Shake: " + std::to_string(int(SampleWorld::kBlowShakeSeconds * 1000.0f)) + " ms\n";
    ASSERT_EQ(Count(line), 0u);
    // The blow's triggers wake as the representation wakes every character's.
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    // The attack's 24 frames run at 30 a second.
    for (int i = 0; i < 60 && Count(line) == 0; ++i) Frames(1);
    ASSERT_EQ(Count(line), 1u) << m_Log.GetString();
    EXPECT_EQ(camera->ActiveShakeCount(), 1);
    // The next frame's view moves with the shake.
    Frames(1);
    EXPECT_TRUE(camera->IsShaking());
    // A fifth of a second later the view is still again, before the blow lands.
    Frames(6);
    EXPECT_FALSE(camera->IsShaking());
}

// The figure part the game dresses the hero in ("SceneNodeAttach" with the part's group and name)
// hangs the lamp of his configuration below his right arm: drawn there, beside him, and carried
// along as the arm swings.
TEST_F(SampleCharacterGlTest, TheHeroCarriesHisLampOnHisArm)
{
    SSkeletalInstance* hero = nullptr;
    SSkelAttached* lamp = nullptr;
    ASSERT_NO_FATAL_FAILURE(HangTheLamp(&hero, &lamp));
    ASSERT_TRUE(lamp->m_pNode && lamp->m_pNode->IsKindOf(SStaticMeshInstance::StaticClass()));
    const SBox rest = lamp->m_pNode->GetBox();
    const SBox body = hero->GetBox();
    // It hangs beside the body, below the shoulders and above the knees.
    const SVector3 at = (rest.min + rest.max) * 0.5f, centre = (body.min + body.max) * 0.5f;
    EXPECT_GT(std::abs(at.x - centre.x) + std::abs(at.z - centre.z), 25.0f);
    EXPECT_GT(at.y, body.min.y + 40.0f);
    EXPECT_LT(at.y, body.max.y - 40.0f);
    // Its colour is drawn where it hangs, and nowhere far off.
    const uint32_t colour = SampleWorld::kCarriedColour;
    EXPECT_GT(NearCount(rest, 2, colour, 48), 40) << m_Log.GetString();
    const SBox far(rest.min + SVector3(300, 0, 300), rest.max + SVector3(300, 0, 300));
    EXPECT_EQ(NearCount(far, 0, colour, 48), 0);
    // The blow swings the arm out and back: the lamp goes with it, the character stays.
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    float moved = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        const SBox now = lamp->m_pNode->GetBox();
        const SVector3 d = (now.min + now.max) * 0.5f - at;
        moved = std::max(moved, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    EXPECT_GT(moved, 20.0f);
    const SBox after = hero->GetBox();
    EXPECT_NEAR((after.min.x + after.max.x) * 0.5f, centre.x, 1.0f);
}

// The blow puts the lamp out while the arm swings (its group switched off at one frame of the
// attack and on again at a later one): not drawn in between, drawn again once the blow is over.
TEST_F(SampleCharacterGlTest, TheHerosLampGoesOutForTheSwing)
{
    SSkeletalInstance* hero = nullptr;
    SSkelAttached* lamp = nullptr;
    ASSERT_NO_FATAL_FAILURE(HangTheLamp(&hero, &lamp));
    const uint32_t colour = SampleWorld::kCarriedColour;
    ASSERT_EQ(lamp->m_bVisible, 1);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    int dark = 0, litAgainAt = -1;
    for (int i = 0; i < 100 && litAgainAt < 0; ++i) {
        Frames(1);
        if (!lamp->m_bVisible) {
            ++dark;
            EXPECT_EQ(NearCount(lamp->m_pNode->GetBox(), 2, colour, 48), 0) << "frame " << i;
        } else if (dark > 0) {
            litAgainAt = i;
        }
    }
    EXPECT_GT(dark, 3) << m_Log.GetString();
    ASSERT_GE(litAgainAt, 0);
    Frames(1);
    EXPECT_GT(NearCount(lamp->m_pNode->GetBox(), 2, colour, 48), 40);
    // One line for each switch of his lamp's group.
    const std::string group = std::string("Attached Group ") + SampleWorld::kCarriedGroup + " Of Node " + std::to_string(hero->GetID());
    EXPECT_EQ(Count(group + " Off\n"), 1u) << m_Log.GetString();
    EXPECT_EQ(Count(group + " On\n"), 1u);
}

// Running over a standing lower body (a whole-body action played over the partial one), the
// hero's upper body leans as the run leans it while his root bobs as standing does: the head
// sways far more than standing alone would sway it.
TEST_F(SampleCharacterGlTest, HisUpperBodyTakesTheRunOverHisStandingLegs)
{
    SSkeletalInstance* hero = nullptr;
    ASSERT_NO_FATAL_FAILURE(StandTheHero(&hero));
    // The head's sway relative to the root over a second and a half, which holds a whole cycle of
    // either action.
    auto sway = [&] {
        std::vector<SVector3> at;
        for (int i = 0; i < 40; ++i) {
            Frames(1);
            const SVector3 d = hero->GetBonePos("Bip01 Head") - hero->GetBonePos("Bip01");
            at.push_back(SVector3(d.x, 0.0f, d.z));
        }
        float most = 0.0f;
        for (const SVector3& a : at)
            for (const SVector3& b : at) most = std::max(most, (a - b).Length());
        return most;
    };
    const float standing = sway();
    m_Hero.PlayAction("run", 2, -1, 1.0f, 0, 0, 0, 0, 0);
    Frames(10);
    ASSERT_TRUE(hero->GetChannel(0).m_bActive && hero->GetChannel(1).m_bActive);
    const float layered = sway();
    EXPECT_GT(layered, 3.0f * standing + 4.0f) << standing;
}

// A cast on the move, as the game plays it (the run on the whole body, then the cast over it in
// mode 2): his legs keep the run's pose while his upper body takes the cast's. Once the cast ends
// his upper body blends back into the run from where the cast left it (the upper-body transition
// over the walking legs), turned when the walk has turned it, and the engine tells it once.
TEST_F(SampleCharacterGlTest, HisUpperBodyCastsOverHisRunningLegsAndBlendsBackIntoTheRun)
{
    const struct {
        const char* name;
        bool turned;
    } kCases[] = {{"straight", false}, {"the upper body turned by the walk", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SSkeletalInstance* hero = nullptr;
        ASSERT_NO_FATAL_FAILURE(StandTheHero(&hero));
        const std::string line = "Upper Body Transition Of Node " + std::to_string(hero->GetID()) +
                                 (c.turned ? " Turning" : "") + "\n";
        const size_t toldBefore = Count(line);
        m_Hero.PlayAction("run", 0, -1, 1.0f, 0, 0, 0, 0, 0);
        Frames(5);
        // The legs' walk turns the upper body to a heading of its own, as a run's lower-body turn
        // does.
        if (c.turned) m_Hero.ChangeActionRotation(0, 12000, 0, 0, 60, 2);
        m_Hero.PlayAction("cast", 2, 1, 1.0f, 0, 0, 0, 0, 0);
        Frames(6);
        const SMeshAnimChannel& legs = hero->GetChannel(0);
        const SMeshAnimChannel& cast = hero->GetChannel(1);
        ASSERT_TRUE(legs.m_bActive && cast.m_bActive);
        ASSERT_STREQ(legs.m_pSequence->GetName(), "run");
        ASSERT_STREQ(cast.m_pSequence->GetName(), "attack");
        EXPECT_EQ((hero->GetFlags2() & SSkeletalInstance::FLAG2_TURNING) != 0, c.turned);
        const int lower[] = {0, hero->GetBoneIndex("Bip01 L Thigh"), hero->GetBoneIndex("Bip01 R Thigh"),
                             hero->GetBoneIndex("Bip01 L Calf"), hero->GetBoneIndex("Bip01 R Calf")};
        const int arm = hero->GetBoneIndex(SampleWorld::kHitBone);
        const int head = hero->GetBoneIndex("Bip01 Head");
        {
            const std::vector<SMatrix4> now = hero->m_FrameData[0].m_BoneMatrices;
            const std::vector<SMatrix4> run = AlonePose(hero, "run", legs.m_fTime);
            const std::vector<SMatrix4> attack = AlonePose(hero, "attack", cast.m_fTime);
            for (int b : lower) EXPECT_LT(BoneApart(now, run, b), 1e-3f) << "bone " << b;
            if (!c.turned) {
                EXPECT_LT(BoneApart(now, attack, arm), 1e-3f);
                EXPECT_LT(BoneApart(now, attack, head), 1e-3f);
                EXPECT_GT(BoneApart(now, run, arm), 1.0f);
            }
        }
        // The cast ends and holds its last frame a moment; then only the legs' channel plays, and
        // the upper body comes back to the run over the transition.
        ASSERT_TRUE(FramesUntil([&] { return !cast.m_bActive; }));
        ASSERT_TRUE(legs.m_bActive);
        ASSERT_TRUE(hero->m_TransitionWeight.m_bActive);
        EXPECT_EQ(hero->m_nTransitionKind, 0);
        EXPECT_LT(hero->m_TransitionWeight.m_Value, 1.0f);
        {
            const std::vector<SMatrix4> now = hero->m_FrameData[0].m_BoneMatrices;
            const std::vector<SMatrix4> run = AlonePose(hero, "run", legs.m_fTime);
            for (int b : lower) EXPECT_LT(BoneApart(now, run, b), 1e-3f) << "bone " << b;
            EXPECT_GT(BoneApart(now, run, arm), 1.0f);
        }
        EXPECT_EQ(Count(line), toldBefore + 1) << m_Log.GetString();
        ASSERT_TRUE(FramesUntil([&] { return !hero->m_TransitionWeight.m_bActive; }));
        Frames(1);
        {
            const std::vector<SMatrix4> now = hero->m_FrameData[0].m_BoneMatrices;
            const std::vector<SMatrix4> run = AlonePose(hero, "run", legs.m_fTime);
            for (int b : lower) EXPECT_LT(BoneApart(now, run, b), 1e-3f) << "bone " << b;
            // Straight, the whole body runs again; turned, the upper body keeps its heading.
            if (c.turned)
                EXPECT_GT(BoneApart(now, run, arm), 1.0f);
            else
                EXPECT_LT(BoneApart(now, run, arm), 1e-3f);
        }
        EXPECT_EQ(Count(line), toldBefore + 1);
        m_Hero.Destroy();
        Frames(2);
    }
}

// The game ends a cast on the move itself (it stops the cast's action when its motion is over) and
// turns both halves of him to the walk at once, over 150 ms: the upper body blends back from the
// heading the walk gave it, and the engine tells it turned whether the next frame comes 40 ms
// later or so late that the turn is over within it, as on a slow machine.
TEST_F(SampleCharacterGlTest, HisTurnedUpperBodyIsToldBlendingBackHoweverLongTheFrameAfterTheCast)
{
    const struct {
        const char* name;
        uint32_t frameMs;
    } kCases[] = {{"a frame of 40 ms", 40}, {"a frame of 400 ms", 400}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SSkeletalInstance* hero = nullptr;
        ASSERT_NO_FATAL_FAILURE(StandTheHero(&hero));
        const std::string turning = "Upper Body Transition Of Node " + std::to_string(hero->GetID()) + " Turning\n";
        const std::string plain = "Upper Body Transition Of Node " + std::to_string(hero->GetID()) + "\n";
        const size_t turningBefore = Count(turning), plainBefore = Count(plain);
        m_Hero.PlayAction("run", 0, -1, 1.0f, 0, 0, 0, 0, 0);
        Frames(5);
        m_Hero.ChangeActionRotation(0, 12000, 0, 0, 60, 2);
        m_Hero.PlayAction("cast", 2, 1, 1.0f, 0, 0, 0, 0, 0);
        Frames(6);
        const SMeshAnimChannel& cast = hero->GetChannel(1);
        ASSERT_TRUE(cast.m_bActive);
        ASSERT_NE(hero->GetFlags2() & SSkeletalInstance::FLAG2_TURNING, 0);
        m_Hero.StopAction("cast");
        m_Hero.ChangeActionRotation(2, 12000, 0, 0, 150, 2);
        m_Now += c.frameMs;
        SSetTestMilliSecondes(m_Now);
        m_pGraphic->Update();
        m_pGraphic->ProcessCallbacks();
        Frames(1);
        EXPECT_FALSE(cast.m_bActive);
        EXPECT_EQ(hero->m_nTransitionKind, 0);
        EXPECT_EQ(Count(turning), turningBefore + 1) << m_Log.GetString();
        EXPECT_EQ(Count(plain), plainBefore);
        m_Hero.Destroy();
        Frames(2);
    }
}

// The face the game keeps on him (its common figure settings name it) is his configuration's
// facial track: it plays on him, looping, for as long as he stands.
TEST_F(SampleCharacterGlTest, TheGameKeepsHisCalmFaceOn)
{
    PlaceTheHero();
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    m_Hero.SetDefaultFaceAction(SampleWorld::kFace);
    FramesUntilSettled();
    SSkeletalInstance* hero = HeroNode();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return hero->GetFaceTracks().size() == 1; }));
    const SPoseTrackBlendChannel& face = hero->GetFaceTracks()[0];
    EXPECT_EQ(face.m_Name, SampleWorld::kFace);
    EXPECT_TRUE(face.m_bLoop);
    // Past its one second it wraps round and carries on.
    Frames(30);
    ASSERT_EQ(hero->GetFaceTracks().size(), 1u);
    EXPECT_LT(hero->GetFaceTracks()[0].m_fTime, hero->GetFaceTracks()[0].m_fDuration);
}

// As the blow lands, the view of the hero the camera follows blurs with his motion.
TEST_F(SampleCharacterGlTest, TheBlowBlursTheFollowedView)
{
    SSkeletalInstance* hero = nullptr;
    ASSERT_NO_FATAL_FAILURE(StandTheHero(&hero));
    SRenderPostProcessor* post = static_cast<SRenderPostProcessor*>(m_pGraphic->GetPostRender());
    ASSERT_NE(post, nullptr);
    ASSERT_EQ(post->m_FuzzyMode, 0u);
    m_Hero.EnableAllTriggers(true);
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    float blurAt = -1.0f;
    for (int i = 0; i < 30 && blurAt < 0.0f; ++i) {
        Frames(1);
        if (post->m_FuzzyMode == 1) blurAt = hero->GetCurFrame();
    }
    ASSERT_GE(blurAt, SampleWorld::kBlowBlurFrame);
}

// As the blow lands, the attack tells the game's interface by its own script line, once a blow.
TEST_F(SampleCharacterGlTest, TheBlowTellsTheInterfaceAsItLands)
{
    SSkeletalInstance* hero = nullptr;
    ASSERT_NO_FATAL_FAILURE(StandTheHero(&hero));
    m_Hero.EnableAllTriggers(true);
    ASSERT_TRUE(ScriptLines().empty());
    m_Hero.PlayAction("attack", 0, 1, 1.0f, 2, 0, 0, 0, 0);
    float toldAt = -1.0f;
    for (int i = 0; i < 30 && toldAt < 0.0f; ++i) {
        Frames(1);
        if (!ScriptLines().empty()) toldAt = hero->GetCurFrame();
    }
    ASSERT_GE(toldAt, SampleWorld::kBlowLandedFrame) << m_Log.GetString();
    ASSERT_EQ(ScriptLines().size(), 1u);
    EXPECT_NE(ScriptLines()[0].find("MainUI.OnBlowLanded()"), std::string::npos) << ScriptLines()[0];
    Frames(10);
    EXPECT_EQ(ScriptLines().size(), 1u) << "once a blow";
}

// The run carries the camera's follow data as the content writes it, its three values in their
// own places, and the trigger is awake on the runner as the run plays.
TEST_F(SampleCharacterGlTest, TheRunCarriesTheCamerasFollowData)
{
    SSkeletalInstance* hero = nullptr;
    ASSERT_NO_FATAL_FAILURE(StandTheHero(&hero));
    m_Hero.PlayAction("run", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    Frames(2);
    uint32_t count = 0;
    ASSERT_NE(hero->GetMesh()->m_Config, nullptr);
    SMeshAnimTrigger** triggers = hero->GetMesh()->m_Config->FindTriggers("run", &count);
    SCameraFollowControl* follow = nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (triggers[i] && triggers[i]->IsKindOf(SCameraFollowControl::StaticClass()))
            follow = static_cast<SCameraFollowControl*>(triggers[i]);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->m_Name, "run_trail");
    EXPECT_FLOAT_EQ(follow->m_FollowA, SampleWorld::kRunTrail[0]);
    EXPECT_FLOAT_EQ(follow->m_FollowB, SampleWorld::kRunTrail[1]);
    EXPECT_FLOAT_EQ(follow->m_FollowC, SampleWorld::kRunTrail[2]);
    EXPECT_EQ(follow->IsActiveFor(hero), 1);
}

// The prayer's control point, asleep while the prayer plays through: its bow is told once and he
// rises. A loop started at it (as `SNpc::EnableActLooping` sends it, at his place) repeats the bow
// until it is ended; then the prayer plays on past the point to its rising.
TEST_F(SampleCharacterGlTest, ThePrayersBowRepeatsWhileItsActionLoopsAtTheControlPoint)
{
    const struct {
        const char* name;
        bool looped;
        size_t bows;
    } kCases[] = {{"played through", false, 1}, {"looped, then ended after the third bow", true, 3}};
    SSkeletalInstance* hero = nullptr;
    ASSERT_NO_FATAL_FAILURE(StandTheHero(&hero));
    // As the representation wakes every character's triggers: the control point is not among them.
    m_Hero.EnableAllTriggers(true);
    auto told = [](const char* call) {
        size_t n = 0;
        for (const std::string& line : ScriptLines()) n += line.find(call) != std::string::npos ? 1 : 0;
        return n;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptLines().clear();
        // As a named act plays it: its control points asleep.
        m_Hero.PlayAction(SampleWorld::kPray, 0, 1, 1.0f, 2, 0, 1, 0, 0);
        SNodeActionLoopingDesc loop{};
        std::snprintf(loop.szAction, sizeof loop.szAction, "%s", SampleWorld::kPray);
        loop.nWords[1] = SampleWorld::kStartX;
        loop.nWords[2] = SampleWorld::kStartY;
        loop.nWords[3] = SampleWorld::kStartHeight;
        if (c.looped) m_Hero.StartActionLooping(loop);
        Frames(1);
        float latest = 0.0f;
        for (int i = 0; i < 300 && told("OnPrayerBeat") < c.bows && told("OnPrayerDone") == 0; ++i) {
            Frames(1);
            if (told("OnPrayerBeat") >= 1) latest = std::max(latest, hero->GetCurFrame());
        }
        EXPECT_EQ(told("OnPrayerBeat"), c.bows) << m_Log.GetString();
        if (c.looped) {
            // Never past the control point while it loops, and not yet risen.
            EXPECT_LE(latest, SampleWorld::kPrayLoopEnd + 0.5f);
            EXPECT_EQ(told("OnPrayerDone"), 0u);
            m_Hero.EndActionLooping(loop);
        }
        for (int i = 0; i < 300 && told("OnPrayerDone") == 0; ++i) Frames(1);
        EXPECT_EQ(told("OnPrayerDone"), 1u) << m_Log.GetString();
        EXPECT_EQ(told("OnPrayerBeat"), c.bows);
        EXPECT_EQ(hero->m_bActionLooping, 0u);
        m_Hero.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        Frames(2);
    }
}

// While he prays his face is the praying one, with the game's own face off, and the glade's light
// takes him (the lamp he carries with him) from view from his kneeling into the bow until he
// rises; the prayer's end gives both back. One line tells each switch and the face.
TEST_F(SampleCharacterGlTest, ThePrayerTakesHisFaceAndHimFromViewUntilHeRises)
{
    SSkeletalInstance* hero = nullptr;
    SSkelAttached* lamp = nullptr;
    ASSERT_NO_FATAL_FAILURE(HangTheLamp(&hero, &lamp));
    m_Hero.SetDefaultFaceAction(SampleWorld::kFace);
    m_Hero.EnableAllTriggers(true);
    auto faces = [&] {
        std::string names;
        for (const SPoseTrackBlendChannel& t : hero->GetFaceTracks()) names += (names.empty() ? "" : ",") + t.m_Name;
        return names;
    };
    ASSERT_TRUE(FramesUntil([&] { return faces() == SampleWorld::kFace; })) << faces();
    const uint32_t colour = SampleWorld::kCarriedColour;
    ASSERT_GT(NearCount(lamp->m_pNode->GetBox(), 2, colour, 48), 40);
    const std::string node = std::to_string(hero->GetID());
    const std::string off = "Visibility Control Of Node " + node + " Off\n";
    const std::string on = "Visibility Control Of Node " + node + " On\n";
    const std::string face = std::string("Face Action ") + SampleWorld::kPrayFace + " On Node " + node + "\n";
    auto shown = [&] { return (hero->GetFlags() & SSkeletalInstance::FLAG_FADE_VISIBLE) != 0; };
    m_Hero.PlayAction(SampleWorld::kPray, 0, 1, 1.0f, 2, 0, 1, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return hero->GetCurFrame() > SampleWorld::kPrayFaceFrame; }));
    EXPECT_EQ(faces(), SampleWorld::kPrayFace);
    EXPECT_EQ(hero->GetFlags2() & SSkeletalInstance::FLAG2_DEFAULT_FACE_ON, 0u);
    EXPECT_EQ(Count(face), 1u) << m_Log.GetString();
    EXPECT_TRUE(shown());
    // Out of view once the fade ends, for as long as he kneels.
    int hidden = 0;
    float hiddenFrom = -1.0f, hiddenTo = -1.0f;
    for (int i = 0; i < 120 && hero->GetCurFrame() < SampleWorld::kPrayDoneFrame; ++i) {
        Frames(1);
        if (!shown()) {
            ++hidden;
            if (hiddenFrom < 0.0f) hiddenFrom = hero->GetCurFrame();
            hiddenTo = hero->GetCurFrame();
            EXPECT_EQ(NearCount(lamp->m_pNode->GetBox(), 2, colour, 48), 0) << "frame " << hero->GetCurFrame();
        }
    }
    EXPECT_GT(hidden, 5) << m_Log.GetString();
    EXPECT_GE(hiddenFrom, SampleWorld::kPrayLoopStart);
    EXPECT_LT(hiddenTo, SampleWorld::kPrayDoneFrame);
    EXPECT_EQ(Count(off), 1u);
    // Risen, he shows again; standing, he has the game's face back.
    ASSERT_TRUE(FramesUntil([&] { return shown(); })) << m_Log.GetString();
    Frames(10);
    EXPECT_GT(NearCount(lamp->m_pNode->GetBox(), 2, colour, 48), 40);
    EXPECT_EQ(Count(on), 1u) << m_Log.GetString();
    m_Hero.PlayAction("stand", 0, -1, 1.0f, 2, 0, 0, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return faces() == SampleWorld::kFace; })) << faces();
    EXPECT_NE(hero->GetFlags2() & SSkeletalInstance::FLAG2_DEFAULT_FACE_ON, 0u);
    EXPECT_TRUE(shown());
    EXPECT_EQ(Count(off), 1u);
    EXPECT_EQ(Count(face), 1u);
}

// The item mall's hood, as a figure that tries it on wears it (its body part, "SceneNodeAttach"
// with the part's group and name): drawn over his head, at the top of his figure.
TEST_F(SampleCharacterGlTest, TheMallsHoodSitsOverHisHead)
{
    PlaceTheHero();
    m_Hero.AttachNode(SampleWorld::kHoodGroup, SampleWorld::kHood);
    std::string failure;
    ASSERT_EQ(FramesUntilLoaded(60000, &failure), SSceneLoadWait::DONE) << failure;
    FramesUntilSettled();
    SSkeletalInstance* hero = HeroNode();
    ASSERT_NE(hero, nullptr);
    SSkelAttached* hood = hero->FindAttached(SampleWorld::kHoodGroup, SampleWorld::kHood);
    ASSERT_NE(hood, nullptr) << m_Log.GetString();
    ASSERT_TRUE(hood->m_pNode && hood->m_pNode->IsKindOf(SStaticMeshInstance::StaticClass()));
    const SBox box = hood->m_pNode->GetBox();
    const SBox body = hero->GetBox();
    // Round his head: its middle near the figure's axis, high up on him.
    const SVector3 at = (box.min + box.max) * 0.5f, centre = (body.min + body.max) * 0.5f;
    EXPECT_LT(std::abs(at.x - centre.x) + std::abs(at.z - centre.z), 20.0f);
    EXPECT_GT(at.y, body.max.y - 40.0f);
    EXPECT_GT(NearCount(box, 2, SampleWorld::kHoodColour, 48), 40) << m_Log.GetString();
}
