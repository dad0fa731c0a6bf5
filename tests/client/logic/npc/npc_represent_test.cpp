// The character representation through the recording facade: visibility votes, turning times,
// body effect slots and screen effects, figure parts and model creation.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "client/core/client_graphic.h"
#include "client/core/logic_cfg.h"
#include "client/logic/npc/npc_anicfg.h"
#include "client/logic/npc/npc_figure.h"
#include "client/logic/npc/npc_represent.h"
#include "client/logic/npc/npc_res.h"
#include "script/script_env.h"
#include "tests/client/core/recording_graphic.h"
#include "tests/support/temp_dir.h"
#include "tests/support/table_text.h"
#include "tests/support/script_list.h"

namespace {

// One bodyef.txt row.
struct RepBodyRow {
    // Positions 0 to 4 have slots. A row with a higher position loads, but its effect cannot be
    // added.
    int32_t pos;
    // 0 is an effect attached to the model, 1 runs scripts and 2 is drawn on the screen.
    int32_t type;
    // A model effect needs a name; without one AddBodyEF leaves the slots unchanged.
    std::string name;
    // For a screen effect x and y are thousandths of the view size, so 500 in a view 1024 wide
    // means 512. For a model effect they are the offset passed on with the effect.
    int32_t x, y, z;
    // Lua chunks for type 1, run when the effect is added and when it is removed.
    std::string add, rmv;
};

// Every line, the last one included, ends in CR LF.
std::string RepLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// SetUp writes a small set of resource tables to a temporary directory, loads them through the
// configuration manager and puts a recording facade in place of the graphics. A typical test
// creates m_Rep with figure 1, clears m_Calls and then compares the commands that follow, so a
// missing command fails as surely as an extra one. The manager, the script environment and the
// facade are process-wide pointers, which is why TearDown resets them.
class RepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string root = m_Dir.path() + "/";
        // The heading and the line "0" are not entries. Counting starts after them, so "stand" is
        // animation 0 and "run" is animation 1.
        znvtest::WriteFile(root + "aniname.txt", RepLines({"name", "0", "stand", "run"}));
        znvtest::WriteFile(root + "anigroup.txt", RepLines({"action_group_name", "0", "melee"}));
        // The row takes its width from the creator's columns, so it still fits the table when a
        // column is added.
        std::vector<std::string> row(m_FigureCreator.GetCols().size(), "0");
        row[NPCFIG_ID] = "1";
        row[NPCFIG_RES] = "hero";
        // The height scales attached effects: 340 * 100 / 170 gives 200 percent.
        row[NPCFIG_H] = "340";
        znvtest::WriteFile(root + "npcfigures.txt", znvtest::TableText(m_FigureCreator, {row}));
        m_FigureCreator.SetFilePath((root + "npcfigures.txt").c_str());
        znvtest::WriteFile(root + "common.ini", "[Data]\r\nCommonNormalFaceName=smile\r\n");
        znvtest::WriteFile(root + "figuredesc.txt",
                           RepLines({"figure_name", "0", "head", "body", "hand", "foot", "wing", "mount"}));
        // The folder is the figure's resource name and the file is the part's name. Only the head
        // gets a file, so the other parts test the missing-file path. helm2 leaves its action
        // group empty on purpose.
        znvtest::WriteFile(root + "hero/head.txt",
                           RepLines({"figure_resname\tfigure_afact\tfigure_desc", "0\t0\t0", "helm1\tmelee\tHelm",
                                     "helm2\t\tCap"}));
        std::vector<std::string> body{"body_ef_pos\tbody_ef_type\tbody_ef_resname\tbody_ef_offset_x\tbody_ef_offset_y"
                                      "\tbody_ef_offset_z\tbody_ef_script_add\tbody_ef_script_rmv",
                                      "0\t0\t0\t0\t0\t0\t0\t0"};
        // The id is not written in the row: it is the row's place in BodyRows(), counted from 1.
        // Inserting a row in the middle shifts the ids the tests use.
        for (const RepBodyRow& r : BodyRows())
            body.push_back(std::to_string(r.pos) + "\t" + std::to_string(r.type) + "\t" + r.name + "\t" +
                           std::to_string(r.x) + "\t" + std::to_string(r.y) + "\t" + std::to_string(r.z) + "\t" +
                           r.add + "\t" + r.rmv);
        znvtest::WriteFile(root + "bodyef.txt", RepLines(body));

        m_Mgr = SCreateLogicCfgMgr();
        ASSERT_NE(m_Mgr, nullptr);
        SSetLogicCfgMgr(m_Mgr);
        // The manager is given plain pointers, so the creators are members of the fixture and
        // outlive its release in TearDown.
        m_AniCreator = std::make_unique<SNpcAniCfgCreator>(root.c_str());
        m_ResCreator = std::make_unique<SNpcResSetCreator>(root.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("Anicfgs", m_AniCreator.get(), 1));
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcFigure", &m_FigureCreator, 1));
        ASSERT_TRUE(m_Mgr->RegisterCfg("NpcRes", m_ResCreator.get(), 1));
        ASSERT_TRUE(m_Mgr->LoadAll());
        m_Env = SCreateScriptEnv("Client");
        ASSERT_NE(m_Env, nullptr);
        // The effect scripts append to LOG; without the table, #LOG would raise an error on nil.
        ASSERT_TRUE(m_Env->DoString("LOG = {}"));
        SSetClientScriptEnv(m_Env);
        // The screen effect test derives its coordinates from this view size.
        m_Graphic.m_ViewWidth = 1024;
        m_Graphic.m_ViewHeight = 768;
        SSetClientGraphic(&m_Graphic);
    }
    void TearDown() override
    {
        // Removing effects can send graphics commands and run Lua, so the representation goes
        // first, while the facade and the environment are still in place.
        m_Rep.Destroy();
        SSetClientGraphic(nullptr);
        SSetClientScriptEnv(nullptr);
        // TearDown also runs after a failed assertion in SetUp, when this pointer and the manager
        // may still be null.
        if (m_Env)
            m_Env->Release();
        SSetLogicCfgMgr(nullptr);
        if (m_Mgr)
            m_Mgr->Release();
    }
    // Ids 1..9 on position 2, 10 a screen effect, 11 a script, 12 on position 1, 13 a position
    // past 4, 14 a model effect without a name.
    static std::vector<RepBodyRow> BodyRows()
    {
        std::vector<RepBodyRow> rows;
        for (int i = 1; i <= 9; ++i)
            rows.push_back({2, 0, "aura" + std::to_string(i), 0, 0, 5, "", ""});
        rows.push_back({0, 2, "sparkle", 500, 500, 0, "", ""});
        // The first chunk logs whether CurNpcRP is set while it runs, the second only that it ran.
        rows.push_back({3, 1, "", 0, 0, 0, "LOG[#LOG + 1] = tostring(CurNpcRP ~= nil)", "LOG[#LOG + 1] = 'rmv'"});
        rows.push_back({1, 0, "halo", 0, 0, 0, "", ""});
        rows.push_back({5, 0, "lost", 0, 0, 0, "", ""});
        rows.push_back({0, 0, "", 0, 0, 0, "", ""});
        return rows;
    }
    // Finds an exact call anywhere in the log, regardless of order or count.
    bool Logged(const std::string& call) const
    {
        return std::find(m_Calls.begin(), m_Calls.end(), call) != m_Calls.end();
    }
    // Reading also empties the list, so each call returns only what was logged since the one
    // before.
    std::string ScriptLog()
    {
        return znvtest::TakeScriptList(m_Env, "LOG");
    }

    znvtest::TempDir m_Dir;
    ILogicCfgMgr* m_Mgr = nullptr;
    std::unique_ptr<SNpcAniCfgCreator> m_AniCreator;
    SNpcFigureSetCreator m_FigureCreator;
    std::unique_ptr<SNpcResSetCreator> m_ResCreator;
    IScriptEnv* m_Env = nullptr;
    // The log must be declared before m_Graphic, which is constructed with it; members are
    // initialised in the order they are declared.
    unittest::CallLog m_Calls;
    unittest::RecordingGraphic m_Graphic{m_Calls};
    // Declared last and so destroyed first, while the facade and the log it writes to still exist.
    SNpcRepresent m_Rep;
};

TEST_F(RepTest, FigureZeroBuildsNothing)
{
    // Figure 0 is a valid request for no model: the result is 1, yet nothing is created and no
    // command is sent.
    EXPECT_EQ(m_Rep.Create(0, 3, 0, 0), 1);
    EXPECT_FALSE(m_Rep.IsCreated());
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(RepTest, CreateSetsUpTheModel)
{
    // The flags set the render mode to 2, while the fade mode stays 0 because its own flag is
    // absent.
    ASSERT_EQ(m_Rep.Create(1, 3, 0, SNpcRepresent::MODEL_FULL_PROPERTY | SNpcRepresent::MODEL_RENDER_2), 1);
    EXPECT_TRUE(m_Rep.IsCreated());
    EXPECT_EQ(m_Rep.GetRenderMode(), 2);
    EXPECT_EQ(m_Rep.GetFadeMode(), 0);
    // A new model starts with animation 0 without being asked to.
    EXPECT_STREQ(m_Graphic.m_LastAction.szAction, "stand");
    EXPECT_TRUE(m_Rep.IsShown());
}

TEST_F(RepTest, EveryHideReasonMustBeLifted)
{
    ASSERT_EQ(m_Rep.Create(1, 3, 0, 0), 1);
    const int32_t node = m_Rep.GetNodeId();
    m_Calls.clear();
    // Each reason holds its own vote, and one vote to hide is enough. Lifting reason 0 therefore
    // does not undo reason 1.
    m_Rep.SetVisible(1, 0, 0);
    m_Rep.SetVisible(0, 1, 0);
    EXPECT_FALSE(m_Rep.IsShown()) << "reason 1 still hides";
    m_Rep.SetVisible(7, 1, 0);
    EXPECT_FALSE(m_Rep.IsShown()) << "reasons above 5 are ignored";
    m_Rep.SetVisible(1, 1, 1);
    EXPECT_TRUE(m_Rep.IsShown());
    // Four calls lead to two commands, because a command is sent only when the combined result
    // changes. The last argument of the call that causes the change is passed on.
    EXPECT_EQ(m_Calls, (unittest::CallLog{unittest::Call("SetSceneNodeVisible", node, 0, 0),
                                          unittest::Call("SetSceneNodeVisible", node, 1, 1)}));
}

TEST_F(RepTest, TurnTimeFollowsTheShortWayRound)
{
    ASSERT_EQ(m_Rep.Create(1, 3, 0, 0), 1);
    // From 0: half a turn (32768 / 13 = 2520 ms) is capped at 300 ms, a small one takes 20 ms.
    m_Calls.clear();
    m_Rep.Turn(32768, 0, 0, -1, 0);
    ASSERT_FALSE(m_Calls.empty());
    EXPECT_NE(m_Calls.back().find(",300,"), std::string::npos) << m_Calls.back();
    // Going back to 0 first makes the next turn span just 100 units.
    m_Rep.Turn(0, 1, 0, -1, 0);
    m_Calls.clear();
    // 100 / 13 gives 7 ms, which is raised to the lower limit of 20.
    m_Rep.Turn(100, 0, 0, -1, 0);
    ASSERT_FALSE(m_Calls.empty());
    EXPECT_NE(m_Calls.back().find(",20,"), std::string::npos) << m_Calls.back();
    m_Calls.clear();
    // A time that is not -1 is used as given, without the limits, and the last argument selects
    // the forced rotation.
    m_Rep.Turn(200, 0, 0, 150, 1);
    ASSERT_FALSE(m_Calls.empty());
    EXPECT_NE(m_Calls.back().find("ForceNodeRotation"), std::string::npos) << m_Calls.back();
    EXPECT_NE(m_Calls.back().find(",150)"), std::string::npos) << m_Calls.back();
    m_Calls.clear();
    // While the camera rotates the character, Turn sends nothing, and switching on a second time
    // is no change. That leaves the one command of the first switch.
    m_Rep.SetCameraRotation(1);
    m_Rep.Turn(900, 0, 0, -1, 0);
    m_Rep.SetCameraRotation(1);
    EXPECT_EQ(m_Calls.size(), 1u) << "only the camera-rotation switch; the model is not turned";
}

TEST_F(RepTest, BodyEffectSlotsFillFromTheTopAndDropTheNinth)
{
    ASSERT_EQ(m_Rep.Create(1, 3, 0, SNpcRepresent::MODEL_FULL_PROPERTY), 1);
    m_Rep.AddBodyEF(1, 0, 1);
    m_Rep.AddBodyEF(1, 0, 1);
    EXPECT_EQ(m_Rep.GetBodyEF(2, 7), 1);
    EXPECT_EQ(m_Rep.GetBodyEF(2, 6), 0) << "a duplicate id keeps one slot";
    // Id 1 holds slot 7 already, and each new id takes the next free slot below. Id 8 lands in
    // slot 0, so slot s holds 8 - s and id 9 finds no room.
    for (int id = 2; id <= 9; ++id)
        m_Rep.AddBodyEF(id, 0, 1);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(m_Rep.GetBodyEF(2, slot), 8 - slot) << slot;
    EXPECT_FALSE(m_Rep.HasBodyEF(9)) << "the ninth of a position is dropped";
    EXPECT_EQ(m_Graphic.m_LastEffect.nSize, 200) << "340 high: 340 * 100 / 170 percent";
    EXPECT_EQ(m_Graphic.m_LastEffect.nLoop, 1) << "positions other than 1 always loop";
    EXPECT_EQ(m_Graphic.m_LastEffect.Pos.z, 5);

    m_Rep.AddBodyEF(12, 0, 1);
    EXPECT_EQ(m_Graphic.m_LastEffect.nLoop, 0) << "position 1 keeps the loop it is given";
    // The handle has to be read before the removal, which resets the slot to id 0 and handle -1.
    const int32_t handle = m_Rep.GetBodyEFHandle(1, 7);
    m_Calls.clear();
    m_Rep.RmvBodyEF(12);
    EXPECT_EQ(m_Calls, unittest::CallLog{unittest::Call("StopAttachedEffect", m_Rep.GetNodeId(), handle, 1)});
    EXPECT_EQ(m_Rep.GetBodyEF(1, 7), 0);
    EXPECT_EQ(m_Rep.GetBodyEFHandle(1, 7), -1);

    // Four ways to be refused: a position without slots, a model effect without a name, and two
    // ids that no row has.
    for (int32_t bad : {13, 14, 0, 99}) {
        m_Rep.AddBodyEF(bad, 0, 1);
        EXPECT_FALSE(m_Rep.HasBodyEF(bad)) << bad;
    }
    // Reads past the last position or the last slot give 0, the same as an empty slot.
    EXPECT_EQ(m_Rep.GetBodyEF(5, 0), 0);
    EXPECT_EQ(m_Rep.GetBodyEF(0, 8), 0);
    m_Rep.RemoveAllBodyEF();
    EXPECT_EQ(m_Rep.GetBodyEF(2, 7), 0);
}

TEST_F(RepTest, ACharacterWithoutAFigureEndsWithoutStoppingEffects)
{
    // Memory that held a screen effect's id and handle (10) where the slots will be.
    alignas(SNpcRepresent) int32_t storage[sizeof(SNpcRepresent) / sizeof(int32_t) + 1];
    std::fill(std::begin(storage), std::end(storage), 10);
    // The object is built in the prefilled memory, so a slot left unset by the constructor and
    // Create would still read 10.
    SNpcRepresent* rep = new (storage) SNpcRepresent();
    EXPECT_EQ(rep->Create(0, 4, 0, 0), 1);
    for (int pos = 0; pos < SNpcRepresent::BODY_EF_POS; ++pos)
        for (int slot = 0; slot < SNpcRepresent::BODY_EF_SLOTS; ++slot) {
            EXPECT_EQ(rep->GetBodyEF(pos, slot), 0) << pos << " " << slot;
            EXPECT_EQ(rep->GetBodyEFHandle(pos, slot), -1) << pos << " " << slot;
        }
    m_Calls.clear();
    // The storage is a plain array, so the destructor must be called by hand. Had it found 10 in a
    // slot, it would have tried to stop a screen effect that was never started.
    rep->~SNpcRepresent();
    EXPECT_FALSE(Logged(unittest::Call("StopUiEffect", 10)));
}

TEST_F(RepTest, ScreenEffectScalesToTheScreen)
{
    ASSERT_EQ(m_Rep.Create(1, 3, 0, 0), 1);
    m_Calls.clear();
    m_Rep.AddBodyEF(10, 0, 0);
    // 500 thousandths of 1024 and 768 give 512 and 384. The 500 in the scale and stop commands is
    // the handle of the started effect, not the offset.
    EXPECT_EQ(m_Calls, (unittest::CallLog{unittest::Call("PlayUiEffect", "sparkle", 512, 384, 1),
                                          unittest::Call("SetUiEffectScale", 500, 128)}));
    m_Calls.clear();
    m_Rep.RmvBodyEF(10);
    EXPECT_EQ(m_Calls, unittest::CallLog{unittest::Call("StopUiEffect", 500)});
}

TEST_F(RepTest, ScriptEffectsSeeTheRepresentationOnlyWhileTheyRun)
{
    ASSERT_EQ(m_Rep.Create(1, 3, 0, 0), 1);
    m_Rep.AddBodyEF(11, 0, 0);
    EXPECT_EQ(ScriptLog(), "true");
    m_Rep.RmvBodyEF(11);
    EXPECT_EQ(ScriptLog(), "rmv");
    // DoString fails if the assertion raises, so this shows that the global is gone after the
    // scripts have run.
    EXPECT_TRUE(m_Env->DoString("assert(CurNpcRP == nil)"));
}

TEST_F(RepTest, FigurePartsDetachTheOldAndAttachTheNew)
{
    ASSERT_EQ(m_Rep.Create(1, 3, 0, 0), 1);
    const int32_t node = m_Rep.GetNodeId();
    m_Calls.clear();
    EXPECT_EQ(m_Rep.ChgFigurePart(0, 1), 1);
    // Setting the part it already has returns 1 but sends no command.
    EXPECT_EQ(m_Rep.ChgFigurePart(0, 1), 1);
    EXPECT_EQ(m_Rep.ChgFigurePart(0, 2), 1);
    // The old part is still detached, so an unknown number leaves the place empty on the model
    // while the number itself is kept.
    EXPECT_EQ(m_Rep.ChgFigurePart(0, 9), 1) << "a part the figure lacks is stored, not attached";
    // Kind 4 has a name in the table, yet it cannot be changed this way: the result is 0 and
    // nothing is sent.
    EXPECT_EQ(m_Rep.ChgFigurePart(4, 1), 0);
    EXPECT_EQ(m_Calls, (unittest::CallLog{unittest::Call("SceneNodeAttach", node, "head", "helm1"),
                                          unittest::Call("SceneNodeDetach", node, "head"),
                                          unittest::Call("SceneNodeAttach", node, "head", "helm2"),
                                          unittest::Call("SceneNodeDetach", node, "head")}));
    EXPECT_EQ(m_Rep.GetFigurePart(0), 9);
}

TEST_F(RepTest, ResourceLookupsOutsideTheirRanges)
{
    const SNpcResSet* set = SGetNpcResTable();
    ASSERT_NE(set, nullptr);
    // Six names give kinds 0 to 5. An unknown kind gives null, whereas an unknown common name
    // gives an empty string, so callers must test them differently.
    EXPECT_EQ(set->GetPartName(6), nullptr);
    EXPECT_STREQ(set->GetPartName(5), "mount");
    // Ids run from 1 to 14, one for each body effect row.
    EXPECT_EQ(set->GetBodyEF(0), nullptr);
    EXPECT_EQ(set->GetBodyEF(15), nullptr);
    EXPECT_STREQ(set->GetCommonName("CommonNormalFaceName"), "smile");
    EXPECT_STREQ(set->GetCommonName("Nope"), "");
    const SNpcFigurePart* helm = set->GetFigurePart(1, 0, 1);
    ASSERT_NE(helm, nullptr);
    // "melee" is the first action group, number 0, so 0 is a real group and -1 stands for none, as
    // with helm2.
    EXPECT_EQ(helm->m_ActGroup, 0);
    EXPECT_EQ(set->GetFigurePart(1, 0, 2)->m_ActGroup, -1);
    EXPECT_EQ(set->GetFigurePart(1, 0, 3), nullptr);
    EXPECT_EQ(set->GetFigurePart(1, 1, 1), nullptr) << "a missing part file gives an empty part";
    EXPECT_EQ(set->GetFigurePart(2, 0, 1), nullptr);
}

TEST_F(RepTest, RenderModeFadeAndStateBits)
{
    // Flag 0x40 switches fading on from the start.
    ASSERT_EQ(m_Rep.Create(1, 3, 0, 0x40), 1);
    EXPECT_EQ(m_Rep.GetFadeMode(), 1);
    m_Rep.SetRenderMode(2);
    // The bits add up: mode 1 sets 0x2 and mode 2 sets 0x2 and 0x4. Going down a mode must clear
    // the higher bit as well.
    EXPECT_EQ(m_Rep.GetStateBits() & 0x6, 0x6u);
    m_Rep.SetRenderMode(1);
    EXPECT_EQ(m_Rep.GetStateBits() & 0x6, 0x2u);
    m_Rep.SetRenderMode(0);
    EXPECT_EQ(m_Rep.GetStateBits() & 0x6, 0u);
    // Bit 0x20 follows the fade setting independently of the render mode bits.
    m_Rep.EnableFade(1);
    EXPECT_NE(m_Rep.GetStateBits() & 0x20, 0u);
    m_Rep.EnableFade(0);
    EXPECT_EQ(m_Rep.GetStateBits() & 0x20, 0u);
    EXPECT_EQ(m_Rep.GetFadeMode(), 0);
    m_Rep.SetMovieRoleFlag(1);
    EXPECT_NE(m_Rep.GetStateBits() & 0x10, 0u);
}

}  // namespace

namespace {

TEST_F(RepTest, PitchNeedsAnActionAndTurnPartReachesOneKind)
{
    ASSERT_EQ(m_Rep.Create(1, 3, 0, 0), 1);
    const int32_t node = m_Rep.GetNodeId();
    m_Calls.clear();
    // The last argument picks the path: 0 rotates through the action, 1 forces the node's rotation
    // and 2 sends nothing.
    m_Rep.Pitch(0, 500, 1, 2);
    EXPECT_TRUE(m_Calls.empty()) << "mode 2";
    m_Rep.Pitch(0, 500, 1, 0);
    EXPECT_EQ(m_Calls, unittest::CallLog{unittest::Call("SetSceneNodeActionRotation", node, 500, 0, 0, 0, 1)});
    m_Calls.clear();
    m_Rep.Pitch(0, 900, 0, 1);
    ASSERT_EQ(m_Calls.size(), 1u);
    EXPECT_NE(m_Calls.back().find("ForceNodeRotation"), std::string::npos) << m_Calls.back();
    // The forced path ends with a time of 200, which the caller does not pass.
    EXPECT_NE(m_Calls.back().find(",200)"), std::string::npos) << m_Calls.back();

    m_Calls.clear();
    // The time follows the same rule as Turn: 100 / 13 is raised to 20. The stored direction stays
    // 0, so a later Turn still measures from there.
    m_Rep.TurnPart(1, 100, 0, 0, -1, 0);
    ASSERT_EQ(m_Calls.size(), 1u) << "the second unit has no node";
    EXPECT_NE(m_Calls.back().find("ChangeSceneNodeActionRotation"), std::string::npos) << m_Calls.back();
    EXPECT_NE(m_Calls.back().find(",20,1,"), std::string::npos) << m_Calls.back();
    EXPECT_EQ(m_Rep.GetDirection(), 0) << "only Turn keeps the direction";
}

TEST_F(RepTest, BareNodeCommandsOfModelViews)
{
    // These commands are static and take a bare node id, so model views can use them without a
    // representation. Names are still looked up in the loaded tables.
    m_Calls.clear();
    SNpcRepresent::NodeSetVisible(77, 0);
    SNpcRepresent::NodeAttachPart(77, 0, "helm1");
    SNpcRepresent::NodeAttachPart(77, 6, "helm1");
    SNpcRepresent::NodeDetachPart(77, 0);
    SNpcRepresent::NodePlayAni(77, 1);
    SNpcRepresent::NodePlayAni(77, 9);
    SNpcRepresent::NodeSetVisible(-1, 1);
    EXPECT_EQ(m_Calls, (unittest::CallLog{unittest::Call("SetSceneNodeVisible", 77, 0, 0),
                                          unittest::Call("SceneNodeAttach", 77, "head", "helm1"),
                                          unittest::Call("SceneNodeDetach", 77, "head"),
                                          unittest::Call("PlaySceneNodeAction", 77, "run", 0, 0, 1.0f)}))
        << "no name for kind 6 or animation 9, nothing for node -1";
    EXPECT_STREQ(m_Graphic.m_LastAction.szAction, "run");
    EXPECT_EQ(m_Graphic.m_LastAction.nOptions[0], 1) << "looping";
    EXPECT_TRUE(SNpcRepresent::NodeSetFigure(77, 1));
    // Figure 2 is not in the figure table, so the call reports false.
    EXPECT_FALSE(SNpcRepresent::NodeSetFigure(77, 2));
}

TEST_F(RepTest, PositionMarkerStoresItsPlace)
{
    SNpcPosMarker marker;
    // The marker starts at -1, not at 0, so an unset place differs from the map's origin.
    EXPECT_EQ(marker.m_Pos.x, -1);
    marker.SetPos(SLogicVectorBase{5, 6, 7});
    EXPECT_EQ(marker.m_Pos.z, 7);
    EXPECT_TRUE(m_Calls.empty()) << "no unit shows it yet";
}

}  // namespace
