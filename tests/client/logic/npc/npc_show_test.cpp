// What a player sees of a character's body, as the facade receives it: the tilt on a slope when a
// knock-back or a death lands, the hurt flash, and a rider or a caught character hung on its host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/logic_math.h"
#include "client/core/client_graphic.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_motion.h"
#include "client/logic/npc/npc_represent.h"
#include "client/logic/npc/npc_res.h"
#include "client/logic/npc/npc_upper_hooks.h"
#include "tests/client/core/recording_graphic.h"
#include "tests/client/logic/npc/npc_motion_util.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

// A floor whose height rises along +x by m_Rise per mille of x.
class ShowSlopeLink : public npctest::FakeMapLink {
public:
    bool FindFloor(int32_t, int32_t, const SLogicVectorBase& pos, int32_t& height) override
    {
        height = static_cast<int32_t>(int64_t{pos.x} * m_Rise / 1000);
        return true;
    }
    int32_t m_Rise = 0;
};

class NpcShowTest : public npctest::NpcFixture {
protected:
    NpcShowTest()
        : m_Ani((m_Dir.path() + "/settings/npc/res/").c_str()),
          m_Motions((m_Dir.path() + "/settings/npc/").c_str()),
          m_Res((m_Dir.path() + "/settings/npc/res/").c_str())
    {
    }
    void RegisterMoreCfgs() override
    {
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        const std::string root = m_Dir.path();
        npctest::WriteAniTables(root);
        // Each runs 10 units a step. Figure 1 is 120 high; figure 2 is the same body that never flashes in turn combat;
        // figure 3 casts a shadow.
        znvtest::WriteFile(root + "/settings/npc/npcfigures.txt",
                           "npc_figure_id\tnpc_figure_res\tnpc_figure_flag\tnpc_figure_h\tnpc_figure_run_distance\r\n"
                           "int\tstring\tint\tint\tint\r\n"
                           "1\twolf\t0\t120\t10\r\n"
                           "2\twolf\t64\t120\t10\r\n"
                           "3\twolf\t4\t120\t10\r\n"
                           "4\trunner\t0\t120\t10\r\n");
        auto body = [](int32_t frames) {
            npctest::MotionBody b;
            b.m_Frames = frames;
            return b.Bytes(2);
        };
        npctest::WriteSct(root, "wolf",
                          npctest::FigureFile(2, "body",
                                              {npctest::Entry("act0", body(20)), npctest::Entry("act7", body(3)),
                                               npctest::Entry("act10", body(10)), npctest::Entry("act14", body(5)),
                                               npctest::Entry("act37", body(4))}));
        // The runner's runs carry root motion and it has the backward and both sideways runs: its
        // body twists as it runs.
        npctest::WriteSct(root, "runner",
                          npctest::FigureFile(2, "body",
                                              {npctest::Entry("act0", body(20)), npctest::Entry("act3", body(10)),
                                               npctest::Entry("act4", body(10)), npctest::Entry("act31", body(10)),
                                               npctest::Entry("act32", body(10))}));
        znvtest::WriteFile(root + "/settings/npc/res/common.ini",
                           "[Data]\r\nCommonRideTagName=ride%d\r\nCommonRideSeatName=seat\r\n"
                           "CatchTagFmt=hand%d\r\nCatchedTagFmt=caught%d\r\n");
        znvtest::WriteFile(root + "/settings/npc/res/figuredesc.txt", "figure_name\r\nstring\r\nhead\r\n");
        // The wolf's default head part (record 1): a horn its configuration hangs on it.
        znvtest::WriteFile(root + "/settings/npc/res/wolf/head.txt",
                           "figure_resname\tfigure_afact\tfigure_desc\r\nstring\tstring\tstring\r\nhorn\t\tHorn\r\n");
        znvtest::WriteFile(root + "/settings/npc/res/bodyef.txt",
                           "body_ef_pos\tbody_ef_type\tbody_ef_resname\r\nint\tint\tstring\r\n");
        m_Figures.SetFilePath((root + "/settings/npc/npcfigures.txt").c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcFigure", &m_Figures, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", &m_Ani, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("MotionCfg", &m_Motions, 0));
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcRes", &m_Res, 0));
    }
    void SetUp() override
    {
        npctest::NpcFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Slope.m_Regions = true;
        znvtest::TestLinks().pNpcMap = &m_Slope;
        SSetClientGraphic(&m_Graphic);
    }
    void TearDown() override
    {
        SSetClientGraphic(nullptr);
        npctest::NpcFixture::TearDown();
        g_pMathUtility = nullptr;
    }
    // A wolf of figure 1 with a model, standing on the ground at (1000, 1000, 1000) facing +x;
    // local: the local player's character.
    SNpc* ModelWolf(int32_t figure = 1, bool local = false)
    {
        SNpc* npc = SGetLiveNpc(local ? m_Set.CreateOnMap(3, 5, 0, 100, 200, 0, true, 700, false, nullptr, 0, 0, 0, 0)
                                      : Spawn());
        if (!npc)
            return nullptr;
        if (local)
            npc->SetPlayerIndex(0);
        npc->SetActAccPercent(NPC_NUM_FIGUREID, figure);
        npc->SetRegionIndex(0);
        npc->ChgPos({1000, 1000, 1000}, 0, 0);
        m_Slope.m_Ground = 1;
        npc->SetPosCheck(1);
        npc->GetAction().ForceStand();
        EXPECT_TRUE(npc->GetRepresent().GetMesh().Create(0, nullptr, 0));
        return npc;
    }
    // The recorded calls of one name.
    std::vector<std::string> Calls(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const std::string& c : m_Log)
            if (c.compare(0, name.size() + 1, name + "(") == 0)
                out.push_back(c);
        return out;
    }

    SNpcAniCfgCreator m_Ani;
    SNpcMotionSetCreator m_Motions;
    SNpcResSetCreator m_Res;
    SNpcFigureSetCreator m_Figures;
    ShowSlopeLink m_Slope;
    unittest::CallLog m_Log;
    unittest::RecordingGraphic m_Graphic{m_Log};
};

// The pitch of the body tilt as the facade gets it: the first logic angle.
int32_t ShowPitchOf(const std::string& call)
{
    const size_t comma = call.find(',');
    return comma == std::string::npos ? -1 : std::atoi(call.c_str() + comma + 1);
}

TEST_F(NpcShowTest, ALandingOnASlopeTiltsTheBodyByTheGroundAndLeavingStandsItUp)
{
    // Facing +x: uphill ahead tilts the body back (below a full turn), downhill forward, by the
    // slope's angle (15 degrees: 2731, within the ground samples' rounding); a steep slope stops
    // at the model's limit of 5461 either way. Shown at once, on both channels
    // (option 2), as the pitch alone (mask 1).
    struct Case {
        const char* m_Act;
        int32_t m_Rise;
        int32_t m_Pitch;
        int32_t m_Slack;
    } cases[] = {{"knock-back", 268, 65536 - 2731, 100},
                 {"knock-back", -268, 2731, 100},
                 {"knock-back", 3000, 60075, 0},
                 {"death", 268, 65536 - 2731, 100},
                 {"death", -3000, 5461, 0}};
    for (const Case& c : cases) {
        m_Slope.m_Rise = c.m_Rise;
        SNpc* npc = ModelWolf();
        ASSERT_NE(npc, nullptr);
        SNpcAction& a = npc->GetAction();
        const std::string death = c.m_Act;
        if (death == "death")
            a.Die(0, 0, 0, 0, 0);
        else
            a.Hurt(0, 2, 5, -3, 10, 0, 0, 0, 0);
        ASSERT_EQ(death == "death" ? NPCDO_DEATH : NPCDO_HURT, a.GetCurKind()) << c.m_Act;
        m_Log.clear();
        a.OnCollide(0, 0);
        EXPECT_TRUE(Calls("ChangeSceneNodeActionRotation").empty()) << "no landing, no tilt";
        a.OnCollide(0, 1);
        a.OnCollide(0, 1);
        const std::vector<std::string> tilt = Calls("ChangeSceneNodeActionRotation");
        ASSERT_EQ(1u, tilt.size()) << c.m_Act << " " << c.m_Rise << ": one tilt per landing";
        const int32_t node = npc->GetRepresent().GetNodeId();
        EXPECT_EQ(0u, tilt[0].find("ChangeSceneNodeActionRotation(" + std::to_string(node) + ","));
        EXPECT_NEAR(c.m_Pitch, ShowPitchOf(tilt[0]), c.m_Slack) << tilt[0];
        EXPECT_EQ(",0,0,0,2,1)", tilt[0].substr(tilt[0].size() - 11)) << tilt[0];
        m_Log.clear();
        a.ForceStand();
        EXPECT_EQ(std::vector<std::string>{unittest::Call("ChangeSceneNodeActionRotation", node, 0, 0, 0, 200, 2, 1)},
                  Calls("ChangeSceneNodeActionRotation"))
            << c.m_Act << ": leaving stands the body up over 200 ms";
    }
}

TEST_F(NpcShowTest, AFlinchFlashesASceneObjectAndTurnsAnyOtherCharacter)
{
    // The flash: colour, 600 ms, rising over 100 ms and falling over 100 ms.
    const std::string flash = "," + std::to_string(SNpcRepresent::HURT_FLASH_COLOUR) + ",600,100,100)";
    struct Case {
        int32_t m_Type;
        bool m_Flashes;
    } cases[] = {{NPC_TYPE_SCENEOBJ, true}, {NPC_TYPE_NORMAL, false}, {NPC_TYPE_PLAYER, false}};
    for (const Case& c : cases) {
        SNpc* npc = ModelWolf();
        ASSERT_NE(npc, nullptr);
        npc->SetType(c.m_Type);
        m_Log.clear();
        npc->GetAction().Hurt(0, 1, 0, 16384, 0, 0, 0, 0, 0);
        ASSERT_EQ(NPCDO_HURT, npc->GetAction().GetCurKind()) << c.m_Type;
        const int32_t node = npc->GetRepresent().GetNodeId();
        const std::vector<std::string> flashes = Calls("SetSceneNodeProperty");
        if (c.m_Flashes) {
            EXPECT_EQ(std::vector<std::string>{"SetSceneNodeProperty(" + std::to_string(node) + ",8" + flash},
                      flashes);
            EXPECT_EQ(0, npc->GetDir()) << "a scene object keeps its facing";
        } else {
            EXPECT_TRUE(flashes.empty()) << c.m_Type;
            EXPECT_EQ(16384, npc->GetDir()) << c.m_Type;
        }
    }
}

TEST_F(NpcShowTest, AFigureWhoseFlagsAskForAShadowMakesItsModelCastOne)
{
    for (const int32_t figure : {1, 3}) {
        SNpc* npc = ModelWolf(figure);
        ASSERT_NE(npc, nullptr);
        m_Log.clear();
        npc->CreateModel(1);
        const std::string node = std::to_string(npc->GetRepresent().GetNodeId());
        std::vector<std::string> casts;
        for (const std::string& c : Calls("SetSceneNodeProperty"))
            if (c.rfind("SetSceneNodeProperty(" + node + ",2,", 0) == 0)
                casts.push_back(c);
        ASSERT_FALSE(casts.empty()) << figure;
        EXPECT_EQ("SetSceneNodeProperty(" + node + ",2," + (figure == 3 ? "1)" : "0)"), casts.back()) << figure;
    }
}

TEST_F(NpcShowTest, ARiderSitsOnItsHostsMountAndACaughtOneHangsOnTheHost)
{
    // Riding index 0 uses the ride tag formatted with 1, and needs the host's second unit; the
    // caught character hangs on the host's main unit at the catch tag by its own caught tag.
    struct Case {
        int32_t m_Seat;
        int32_t m_Riding;
        bool m_Mount;
        const char* m_Bone;
        const char* m_Point;
    } cases[] = {{0, 1, true, "ride1", "seat"},
                 {2, 1, true, "ride3", "seat"},
                 {0, 1, false, nullptr, nullptr},
                 {2, 0, false, "hand2", "caught2"}};
    for (const Case& c : cases) {
        SNpc* host = ModelWolf();
        SNpc* npc = ModelWolf();
        ASSERT_NE(host, nullptr);
        ASSERT_NE(npc, nullptr);
        int32_t mount = -1;
        if (c.m_Mount) {
            ASSERT_TRUE(host->GetRepresent().GetSecondUnit().Create(0, nullptr, 0));
            mount = host->GetRepresent().GetSecondUnit().GetNode();
        }
        m_Log.clear();
        SNpcAction& a = npc->GetAction();
        a.DoCmd(NPCDO_ATTACH, static_cast<int32_t>(host->GetId()), c.m_Seat, c.m_Riding, 0);
        ASSERT_TRUE(a.IsAttached());
        a.Update(50);
        a.Update(50);
        const std::vector<std::string> attach = Calls("AttachSceneNodeTo");
        if (!c.m_Bone) {
            EXPECT_TRUE(attach.empty()) << "no mount: the rider only follows";
        } else {
            const int32_t parent = c.m_Riding ? mount : host->GetRepresent().GetNodeId();
            EXPECT_EQ(std::vector<std::string>{unittest::Call("AttachSceneNodeTo", parent,
                                                              npc->GetRepresent().GetNodeId(), c.m_Bone, 0,
                                                              c.m_Point)},
                      attach);
        }
        EXPECT_EQ(host->GetIndex(), a.GetAttachHost());
        EXPECT_EQ(host->GetPos().x, npc->GetPos().x);
        host->GetRepresent().GetSecondUnit().Destroy();
    }
}

bool g_ShowAiming = false;
bool g_ShowGodViewing = false;

// The local player's standing model follows the camera's turn while local control aims by the
// screen and the god viewer is off; other characters never; leaving the stand switches it off.
// Its model turns to a run over 64 ms while aiming, 150 ms otherwise.
TEST_F(NpcShowTest, TheLocalPlayerAimingByTheScreenFollowsTheCameraAndTurnsItsRunQuicker)
{
    const SNpcUpperHooks* const savedEntry = znvtest::TestLinks().pNpcHooks;
    SNpcUpperHooks hooks = SGetNpcUpperHooks();
    hooks.IsScreenAiming = [] { return g_ShowAiming; };
    hooks.IsGodViewing = [] { return g_ShowGodViewing; };
    znvtest::TestLinks().pNpcHooks = &hooks;
    struct Case {
        bool m_Local, m_Aiming, m_God;
        std::vector<std::string> m_Stand;  // follow switches while standing
        int32_t m_RunMs;                   // the model's turn time
    } const cases[] = {
        {true, true, false, {unittest::Call("EnableViewFocusRotByCamera", 1)}, 64},
        {true, false, false, {}, 150},
        {true, true, true, {}, 64},
        {false, true, false, {}, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_Local ? "local" : "other") + (c.m_Aiming ? " aiming" : "") + (c.m_God ? " god" : ""));
        g_ShowAiming = c.m_Aiming;
        g_ShowGodViewing = c.m_God;
        SNpc* npc = ModelWolf(1, c.m_Local);
        ASSERT_NE(npc, nullptr);
        ASSERT_EQ(c.m_Local, npc == SGetLocalPlayerNpc());
        SNpcAction& a = npc->GetAction();
        m_Log.clear();
        a.Update(100);
        EXPECT_EQ(c.m_Stand, Calls("EnableViewFocusRotByCamera"));
        m_Log.clear();
        a.RunTo(1000, 1400, 0, 0);
        ASSERT_EQ(NPCDO_RUN, a.GetCurKind());
        // Leaving the stand switches the follow off again.
        EXPECT_EQ(c.m_Stand.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{unittest::Call("EnableViewFocusRotByCamera", 0)},
                  Calls("EnableViewFocusRotByCamera"));
        // The whole model turns to the run (the figure has no twisting run) over the turn time.
        const std::vector<std::string> turns = Calls("ChangeSceneNodeActionRotation");
        ASSERT_EQ(1u, turns.size()) << ::testing::PrintToString(m_Log);
        std::vector<std::string> fields;
        std::stringstream in(turns[0]);
        for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
        ASSERT_EQ(7u, fields.size()) << turns[0];
        EXPECT_EQ(std::to_string(c.m_RunMs), fields[4]) << turns[0];
        m_Set.Destroy(npc->GetIndex());
    }
    znvtest::TestLinks().pNpcHooks = savedEntry;
    g_ShowAiming = g_ShowGodViewing = false;
}

// A body that twists as it runs sideways: its legs turn over 64 ms and keep to the facing while
// the local player aims by the screen, else over 80 ms across the run; the upper body turns to
// the facing over 300 ms while aiming, else 150 ms.
TEST_F(NpcShowTest, ATwistingRunTurnsLegsAndBodyByTheScreenAim)
{
    const SNpcUpperHooks* const savedEntry = znvtest::TestLinks().pNpcHooks;
    SNpcUpperHooks hooks = SGetNpcUpperHooks();
    hooks.IsScreenAiming = [] { return g_ShowAiming; };
    znvtest::TestLinks().pNpcHooks = &hooks;
    struct Case {
        bool m_Local, m_Aiming;
        int32_t m_LegsMs, m_LegsYaw, m_BodyMs;
    } const cases[] = {
        {true, true, 64, 0, 300},
        {true, false, 80, -1, 150},
        {false, true, 80, -1, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_Local ? "local" : "other") + (c.m_Aiming ? " aiming" : ""));
        g_ShowAiming = c.m_Aiming;
        SNpc* npc = ModelWolf(4, c.m_Local);
        ASSERT_NE(npc, nullptr);
        SNpcAction& a = npc->GetAction();
        m_Log.clear();
        // Ahead and to the left: a sideways run.
        a.RunTo(1200, 1400, 0, 0);
        ASSERT_EQ(NPCDO_RUN, a.GetCurKind());
        const int32_t direction = g_pMathUtility->RotByZAxis(200, 400);
        const int32_t across = (direction - 16384 + 65536) & 0xFFFF;
        const int32_t node = npc->GetRepresent().GetNodeId();
        EXPECT_EQ((std::vector<std::string>{
                      unittest::Call("ChangeSceneNodeActionRotation", node, 0, c.m_LegsYaw < 0 ? across : c.m_LegsYaw,
                                     0, c.m_LegsMs, 0, 2),
                      unittest::Call("ChangeSceneNodeActionRotation", node, 0, 0, 0, c.m_BodyMs, 1, 2)}),
                  Calls("ChangeSceneNodeActionRotation"));
        m_Set.Destroy(npc->GetIndex());
    }
    znvtest::TestLinks().pNpcHooks = savedEntry;
    g_ShowAiming = false;
}

}  // namespace


namespace {

// A model made again (a new figure) wears the character's look parts as the old one did.
TEST_F(NpcShowTest, ANewModelWearsTheLookPartsAgain)
{
    SNpc* npc = ModelWolf();
    ASSERT_NE(npc, nullptr);
    npc->ChgFigure(0, 1);
    ASSERT_EQ(Calls("SceneNodeAttach").size(), 1u) << "the part goes on the model it has";
    m_Log.clear();
    npc->ChgRes(2);
    const std::vector<std::string> attached = Calls("SceneNodeAttach");
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_NE(attached[0].find("head"), std::string::npos) << attached[0];
    EXPECT_NE(attached[0].find("horn"), std::string::npos) << attached[0];
    EXPECT_NE(attached[0].find(std::to_string(npc->GetRepresent().GetNodeId())), std::string::npos)
        << "on the new model: " << attached[0];
    // A part of none (0) hangs nothing on the next model.
    npc->ChgFigure(0, 0);
    m_Log.clear();
    npc->ChgRes(1);
    EXPECT_TRUE(Calls("SceneNodeAttach").empty());
}

}  // namespace

namespace {

// Looping of the current action at the character's place: the facade reads the control point's
// number first, then the place, then the flags. The place put first made its x the control point's
// number (none), so the loop never started.
TEST_F(NpcShowTest, ActionLoopingStartsAtTheFirstControlPointAtTheCharactersPlace)
{
    SNpc* npc = ModelWolf();
    ASSERT_NE(npc, nullptr);
    npc->CreateModel(1);
    m_Graphic.m_Loopings.clear();
    npc->EnableActLooping(true);
    npc->EnableActLooping(false);
    const SLogicVectorBase at = npc->GetPos();
    const std::string node = std::to_string(npc->GetRepresent().GetNodeId()) + ":" +
                             npc->GetRepresent().GetMesh().GetActionName(0) + ":";
    const std::string words =
        "0," + std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z) + ",0,0";
    EXPECT_EQ(m_Graphic.m_Loopings, (std::vector<std::string>{"start " + node + words, "end " + node + words}));
}

}  // namespace
