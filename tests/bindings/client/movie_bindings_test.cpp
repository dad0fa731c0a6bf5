// The cut-scene part of the task package on the "Client" state: roles reached through
// "CurMovieRole" and the manager, the manager's loads, role creation and reads, and movie
// dialogues, over movie scripts in a temporary data root and a recording facade.
#include <gtest/gtest.h>

#include "client/core/mesh_unit.h"

#include <lua.hpp>
#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_scene.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/movie/movie_entity_role.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/movie/player_movie.h"
#include "client/logic/player/player_ctr_mgr.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/lua_case_kit.h"
#include "tests/support/recording_connection.h"
#include "tests/support/recording_graphic.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/table_text.h"

// Plays cut-scenes from Lua against a temporary data folder and compares what scripts see with
// what the C++ managers and a recording facade hold. SetUp writes small movie and dialogue tables
// and a movie script, connects the managers to a hand-made world, replaces two of the movie hooks
// and only then initialises the managers. LoadExt runs the movie's script, which calls back into
// MovieMgr to build the scene; roles then get key-frame scripts that act through CurMovieRole.
// Camera shakes, action seeks and scene calls are kept as text in call order. TearDown stops the
// movies first and then puts hooks, globals and working folder back.
int tolua_client_all_open(lua_State* L);

namespace {

using znvtest::TableTextByColumn;

// Camera shakes with all four values.
class MovieBindGraphic : public znvtest::RecordingGraphic {
public:
    void ShakeCamera(const SShakeCameraDesc& s) override
    {
        // The four numbers are joined into one text, so a test can compare a whole series of
        // shakes at once.
        m_Shakes.push_back(std::to_string(s.nDurationMs) + "," + std::to_string(s.nOffsetStrength) + "," +
                           std::to_string(s.nAngleStrength) + "," + std::to_string(s.nBlur));
    }
    void SeekActionByFrame(int32_t, const SSeekActionFrameDesc& d) override
    {
        // szAction is copied into a string right away, so the record outlives the description
        // passed in.
        m_Seeks.push_back(std::string(d.szAction) + "," + std::to_string(d.nFrame) + "," + std::to_string(d.nMode) +
                          "," + std::to_string(d.nRestart));
    }
    std::vector<std::string> m_Shakes;
    std::vector<std::string> m_Seeks;
};

// Tells the replaced hooks whether to report a player. It is a file-wide variable because the hook
// lambdas capture nothing; SetUp puts it back to true for each test.
bool g_MovieBindPlayer = true;

// World, managers, creators and hooks are all members, because the code under test keeps their
// addresses from SetUp until TearDown lets go of them.
class MovieBindingsTest : public npctest::NpcFixture {
protected:
    void RegisterMoreCfgs() override
    {
        // Shortens the table rows below to pairs of column number and text; columns that are not
        // named are left to TableTextByColumn.
        auto s = [](int col, const std::string& v) { return std::make_pair(col, v); };
        const std::string movie = m_Dir / "movie.txt";
        znvtest::WriteFile(movie, TableTextByColumn(m_MovieCreator, {{s(0, "1")}}));
        // The creator is pointed at the file in the temporary folder before it is registered, so
        // that the written table is the one read.
        m_MovieCreator.SetFilePath(movie.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("Movie", &m_MovieCreator, 0));
        // Dialogue 1: one line, no end script; 2: one line with the end script "A()".
        const int sub = MOVIEDLG_STAGE + MOVIEDLG_STAGE_SUBTITLE;
        const std::string dlg = m_Dir / "moviedialog.txt";
        // Dialogue 2 differs from 1 by its end script, which lets the last test compare adding a
        // text to nothing with adding one to "A()".
        znvtest::WriteFile(dlg, TableTextByColumn(m_DialogCreator, {{s(0, "1"), s(sub, "hello")},
                                                                    {s(0, "2"), s(MOVIEDLG_ENDSCRIPT, "A()"), s(sub, "hi")}}));
        m_DialogCreator.SetFilePath(dlg.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("MovieDialog", &m_DialogCreator, 0));
        // The movie builds itself through the bound manager.
        znvtest::WriteFile(m_Dir / "scripts/movie/1.lua",
                           "MovieEnv = MovieEnv or {}\n"
                           "function MovieEnv:Load1() MovieMgr:CreateScene(7) MovieMgr:ChgTotalFrames(100) end\n");
    }
    void SetUp() override
    {
        // Shared by all tests of the process and initialised only once, by the first SetUp that
        // finds it not ready.
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        // Set ahead of the base SetUp, so that the math is available to anything the base creates.
        g_pMathUtility = &math;
        npctest::NpcFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The movie script is stored under scripts/movie in the temporary folder, and making that
        // folder the working folder lets relative paths find it.
        m_Cwd.reset(new znvtest::ScopedCwd(m_Dir.path()));
        SSetClientCore(&m_Core);
        SSetClientGraphic(&m_Graphic);
        // The world is created without modules, so each manager the bindings look up has to be put
        // in by hand.
        m_World.m_pNpcSet = &m_Set;
        m_World.m_pMovieSceneMgr = &m_Movies;
        m_World.m_pMovieDialogMgr = &m_Dialogs;
        m_L = m_Env->GetLuaState();
        ASSERT_EQ(1, tolua_client_all_open(m_L));
        // Any player event a script raises finds a function that does nothing, so no test needs
        // handlers.
        ASSERT_TRUE(m_Env->DoString("OnPlayerEvent = setmetatable({}, {__index = function() return function() end end})"));
        g_MovieBindPlayer = true;
        // The links object is shared beyond this test, so the old pointer is remembered and put
        // back in TearDown.
        m_SavedHooks = znvtest::TestLinks().pMovieHooks;
        ASSERT_NE(m_SavedHooks, nullptr);
        // The program's hooks, with a player of profession 0 on a map.
        SMovieUpperHooks hooks = *m_SavedHooks;
        // Works on a copy: only the two hooks about the player are replaced, and the others keep
        // doing what the saved ones do.
        hooks.PlayerProf = [](int32_t, int32_t& prof) {
            prof = 0;
            return g_MovieBindPlayer;
        };
        hooks.LocalPlayerFacts = [](int32_t& prof, uint32_t& intro, bool& onMap) {
            prof = 0;
            intro = 0;
            onMap = true;
            return g_MovieBindPlayer;
        };
        // Copied into the member because the links keep only its address, and the local copy ends
        // with this function.
        m_Hooks = hooks;
        znvtest::TestLinks().pMovieHooks = &m_Hooks;
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        // Comes after hooks, connection and login, so the managers start with everything already
        // in place.
        ASSERT_TRUE(m_Movies.Init());
        ASSERT_TRUE(m_Dialogs.Init());
        m_Part.Init(0);
        // PART is a borrowed pointer to a fixture member, prepared as the dialogue part of player
        // index 0.
        tolua_pushusertype(m_L, &m_Part, "SPlayerMovieDialog");
        lua_setglobal(m_L, "PART");
    }
    void TearDown() override
    {
        // Ends a movie that is still loaded while the graphic, the core and the replaced hooks can
        // still be reached.
        m_Movies.Unit();
        m_Login.reset();
        // The pending requests go first, and then the connection is detached, since m_Conn is
        // destroyed with the fixture.
        if (SGetClientCommunication()) {
            SGetClientCommunication()->ClearRequests();
            SGetClientCommunication()->SetConnection(nullptr);
        }
        znvtest::TestLinks().pMovieHooks = m_SavedHooks;
        SSetClientGraphic(nullptr);
        SSetClientCore(nullptr);
        // Leaves the temporary folder before the base fixture finishes.
        m_Cwd.reset();
        npctest::NpcFixture::TearDown();
    }

    lua_State* m_L = nullptr;
    SMovieCreator m_MovieCreator;
    SMovieDialogCreator m_DialogCreator;
    std::unique_ptr<znvtest::ScopedCwd> m_Cwd;
    SClientCore m_Core{znvtest::LogicWorldLinks()};
    MovieBindGraphic m_Graphic;
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SMovieSceneMgr m_Movies;
    SMovieDialogMgr m_Dialogs;
    SPlayerMovieDialog m_Part;
    // Null until SetUp has read the pointer; not owned.
    const SMovieUpperHooks* m_SavedHooks = nullptr;
    SMovieUpperHooks m_Hooks;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
    RecordingConnection m_Conn;
};

TEST_F(MovieBindingsTest, ManagerLoadsCreatesAndReads)
{
    // Without a movie GetEndFrame gives the largest 32-bit value; after a load of 100 frames it
    // gives 99, the last frame counted from 0. A second role named 'a' is refused, so the entity
    // walk finds a, b and c. The script role stores its shakes for frame 3, and they run when Seek
    // reaches that frame. In "no NPC roles" the create calls still return 1, but FindRole shows
    // that no role was made.
    znvtest::LuaCheckCases(m_L, {
        {"published", "return tolua.type(MovieMgr), tolua.type(MovieDialogMgr), SGetMovieDialogMgr() == MovieDialogMgr",
         "SMovieSceneMgr,SMovieDialogMgr,true", nullptr},
        {"no movie", "return MovieMgr:GetEndFrame(), MovieMgr:IsProcess(), MovieMgr:GetCurProcessMovieId()",
         "4294967295,0,0", nullptr},
        {"fixed answers", "return MovieMgr:ReloadScripts(), MovieMgr:FilterMovies(0), MovieMgr:FilterMovies(9)", "1,1,1",
         nullptr},
        {"load with the id alone", "MovieMgr:LoadExt(1) return MovieMgr:IsProcess(), MovieMgr:GetCurProcessMovieId(),"
                                   " MovieMgr:GetEndFrame(), MovieMgr:IsPlaying(), MovieMgr:IsRelativePlaying()",
         "1,1,99,0,1", nullptr},
        {"the two NPC role forms", "return MovieMgr:CreateNpcRole('a', 5), MovieMgr:CreateRefNpcRole('b', 5),"
                                   " MovieMgr:CreateNpcRole('a', 5)",
         "1,1,0", nullptr},
        {"same kind of role",
         "local a, b = MovieMgr:FindRole('a'), MovieMgr:FindRole('b')\n"
         "return tolua.type(a), tolua.type(b), a.GetRtType, MovieMgr:CreateNpcRole('c', 5, 2)",
         "SMovieRole,SMovieRole,nil,1", nullptr},
        {"entity walk",
         "MovieMgr:RestartIterEntityRole() local n, first = 0, MovieMgr:NextIterEntityRole()\n"
         "local r = first while r do n = n + 1 r = MovieMgr:NextIterEntityRole() end\n"
         "return tolua.type(first), first:GetRtType(), n",
         "SMovieEntityRole,5,3", nullptr},
        {"a role without its character",
         "MovieMgr:RestartIterEntityRole() local r = MovieMgr:NextIterEntityRole() local p = r:GetPos()\n"
         "return r:GetNpc(), p.x, p.y, p.z, tolua.type(p), r:GetDir().value, r:GetNpcIdx() < 0",
         "nil,0,0,0,SLogicVector,0,true", nullptr},
        {"own copies", "return MovieMgr:GetRelativeDRot() == MovieMgr:GetRelativeDRot(),"
                       " MovieMgr:GetRelativeDPos() == MovieMgr:GetRelativeDPos()",
         "false,true", nullptr},
        {"find NPC role by number and text", "return MovieMgr:FindNpcRole(5), MovieMgr:FindNpcRole('12'),"
                                             " MovieMgr:FindNpcRole('a'), MovieMgr:FindNodeRole('zz')",
         "nil,nil,nil,nil", nullptr},
        {"script role shakes", "MovieMgr:CreateScriptRole('s') MovieMgr:ChgRoleKeyFrame('s', 3, 1, 0, 0, 0, 0, 0, 0,"
                               " 'CurMovieRole:ExcScript(0, \"CurMovieRole:ShakeScreen() CurMovieRole:ShakeScreen(300)\")',"
                               " 0, '', '') MovieMgr:Seek(3) return MovieMgr:GetCurFrame()",
         "3", nullptr},
        {"editor only", "return MovieMgr:SelectRole('s'), MovieMgr:NeedCapture(), MovieMgr:IsEditCameraUsing()", "0,0,0",
         nullptr},
        {"relative position", "MovieMgr:LoadExt(1, 0, -1) return MovieMgr:IsRelativePlaying(), MovieMgr:ShowTargetOnly()",
         "0,1", nullptr},
        {"no NPC roles", "MovieMgr:LoadExt(1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1)\n"
                         "return MovieMgr:CreateNormalNpcRole('n', 1), MovieMgr:FindRole('n'), MovieMgr:CreateNpcRole('m', 1),"
                         " MovieMgr:FindRole('m')",
         "1,nil,1,nil", nullptr},
        {"end script", "MovieMgr:ResetEndAction('E()') MovieMgr:ResetEndAction('') MovieMgr:ResetEndAction(nil)\n"
                       "MovieMgr:ResetJumpAction('J()') MovieMgr:ResetJumpAction(nil)",
         "", nullptr},
    });
    // The call without a duration falls back to 600, the other passes 300; the remaining values
    // are the same for both.
    EXPECT_EQ((std::vector<std::string>{"600,1000,100,100", "300,1000,100,100"}), m_Graphic.m_Shakes);
    // An empty or nil text leaves the end action as it was, while nil clears the jump action.
    EXPECT_EQ("E()", m_Movies.GetEndAction());
    EXPECT_EQ("", m_Movies.GetJumpAction());
    // Comes from the last load in the list, which sets argument 18. Arguments are counted with the
    // manager itself as number 1, so the movie id is argument 2.
    EXPECT_NE(0u, m_Movies.GetCurPlayChoice() & MOVIE_PLAY_NO_NPC_ROLES);
    EXPECT_EQ(0u, m_Movies.GetCurPlayChoice() & MOVIE_PLAY_CHOICE20);
    // Argument 16 is play-choice bit 0x20; arguments 13 and 15 keep the camera (interruption
    // allowed) and the preloaded scene.
    znvtest::LuaCheckCases(m_L, {{"arguments by meaning",
                                  "MovieMgr:LoadExt(1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1)\n"
                                  "return math.floor(MovieMgr:GetCurPlayChoice() / 32) % 2, MovieMgr:IsPreloadKeeping()",
                                  "1,1", nullptr}});
}

// Arguments 10 to 20 of LoadExt, each moved off its default alone: the play-choice bit or the
// setting it names, and nothing else.
// A map change whose scene switch still waits for the control's tick: the movie's load applies
// it before the movie frees the camera, so closing the old map cannot reset the view under it.
TEST_F(MovieBindingsTest, LoadAppliesAPendingSceneSwitchBeforeTakingTheView)
{
    // Local to this test, so the world's pointer to it has to be cleared before the function
    // returns.
    SClientPlayerCtrMgr ctr;
    m_World.m_pClientPlayerCtrMgr = &ctr;
    SGetClientScene().LoadScene("old_map");
    SGetClientScene().SwitchMap("old_map");
    // Only queues the switch. No tick follows here, so the load below is the one thing that can
    // carry it out.
    ctr.ReqDlySwitchScene("new_map", 1, 1, 0, "", 1, 1, "", 0);
    // Drops the calls made while the old map was set up, so the positions found below belong to
    // the load alone.
    m_Graphic.m_Log.clear();
    ASSERT_TRUE(m_Env->DoString("MovieMgr:LoadExt(1, 1, 10, 20, 0)"));
    EXPECT_FALSE(ctr.HasDlySwitchScene());
    EXPECT_EQ(SGetClientScene().GetMapName(), "new_map");
    // Gives the position of the first logged call that begins with the text, or -1 if there is
    // none. Matching the start is enough, so the remaining camera arguments do not matter.
    const auto at = [&](const std::string& head) {
        for (size_t i = 0; i < m_Graphic.m_Log.size(); ++i)
            if (m_Graphic.m_Log[i].compare(0, head.size(), head) == 0)
                return static_cast<int>(i);
        return -1;
    };
    const int closed = at("CloseMap(old_map)");
    const int switched = at("SwitchMap(new_map)");
    const int freed = at("SetCameraControlModel(2,");
    // All three calls must have been found before they are compared: a missing one is -1 and would
    // pass as earlier than the camera call.
    ASSERT_GE(closed, 0);
    ASSERT_GE(switched, 0);
    ASSERT_GE(freed, 0);
    EXPECT_LT(closed, freed);
    EXPECT_LT(switched, freed);
    // Movie and scene are unloaded while ctr still exists and the world still points to it.
    m_Movies.Unload();
    SGetClientScene().UnloadScene();
    m_World.m_pClientPlayerCtrMgr = nullptr;
}

// Loads the movie once with defaults and then once for each of arguments 10 to 20 with that
// argument alone changed. The results are compared with the default load, so a value that lands in
// a neighbouring argument shows up as a wrong bit or setting.
TEST_F(MovieBindingsTest, LoadExtArgumentsByName)
{
    // The text holds the movie id and seven zeros, which are arguments 2 to 9 when the manager
    // counts as 1; the array supplies 10 to 20. An arg below 10 changes nothing and gives the
    // plain default load.
    const auto load = [&](int arg, unsigned value) {
        // Defaults of arguments 10 to 20.
        unsigned args[11] = {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1};
        if (arg >= 10)
            args[arg - 10] = value;
        std::string text = "MovieMgr:LoadExt(1, 0, 0, 0, 0, 0, 0, 0";
        for (unsigned a : args) text += ", " + std::to_string(a);
        text += ")";
        EXPECT_EQ(0, luaL_dostring(m_L, text.c_str())) << text;
    };
    load(0, 0);
    const uint32_t base = m_Movies.GetCurPlayChoice();
    // Both settings must be off by default, or the 1 expected for arguments 13 and 15 would prove
    // nothing.
    ASSERT_EQ(0, m_Movies.GetKeepCamera());
    ASSERT_EQ(0, m_Movies.IsPreloadKeeping());
    struct Case {
        int arg;
        unsigned value;
        // Used with exclusive or, so one column serves bits that get set and bits that get
        // cleared. Arguments 11 and 17 are switched off, and masking with base expects a flip only
        // if the default load had the bit. Argument 19 flips 0x100 when it becomes 0; 12 and 20
        // show no effect in these three values.
        uint32_t bits;  // play-choice bits that flip
        int32_t interruptAllowed, keepPreload;
    } const cases[] = {
        {10, 1, 0x2, 0, 0},  {11, 0, base & 0x4u, 0, 0}, {12, 1, 0, 0, 0},   {13, 1, 0, 1, 0},
        {14, 1, 0x8, 0, 0},  {15, 1, 0, 0, 1},           {16, 1, 0x20, 0, 0}, {17, 0, base & 0x40u, 0, 0},
        {18, 1, 0x80, 0, 0}, {19, 0, 0x100, 0, 0},       {20, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each round starts again from the defaults, so nothing carries over from the case before.
        load(c.arg, c.value);
        EXPECT_EQ(base ^ c.bits, m_Movies.GetCurPlayChoice()) << "argument " << c.arg;
        EXPECT_EQ(c.interruptAllowed, m_Movies.GetKeepCamera()) << "argument " << c.arg;
        EXPECT_EQ(c.keepPreload, m_Movies.IsPreloadKeeping()) << "argument " << c.arg;
    }
}

// A model seeks its playing action with all three words; the name is cut to the record's 63
// characters. (Cut-scene roles hand scripts their model as this type.)
TEST_F(MovieBindingsTest, ModelSeeksItsActionByFrame)
{
    SMeshUnit unit;
    ASSERT_TRUE(unit.Create(0, nullptr, 0));
    // The cast to the base type comes before the pointer turns into void*, since the binding reads
    // it back as SRepresentUnit and a base may lie at another address than the whole object.
    tolua_pushusertype(m_L, static_cast<SRepresentUnit*>(&unit), "SRepresentUnit");
    lua_setglobal(m_L, "U");
    znvtest::LuaCheckCases(m_L, {
        {"frame, mode and restart", "U:SeekActionByFrame('attack', 40, 0, 1) U:SeekActionByFrame('attack', 0, 2, 0)",
         "", nullptr},
        {"long name", "U:SeekActionByFrame(string.rep('a', 80), 1, 0, 0)", "", nullptr},
        {"missing word", "U:SeekActionByFrame('attack', 40, 0)", nullptr, "error in function 'SeekActionByFrame'."},
        {"nil self", "SRepresentUnit.SeekActionByFrame(nil, 'attack', 1, 0, 0)", nullptr,
         "invalid 'self' in function 'SeekActionByFrame'"},
    });
    // Exactly three entries: the calls with a missing word and with a nil self raise their error
    // before anything reaches the graphic.
    EXPECT_EQ((std::vector<std::string>{"attack,40,0,1", "attack,0,2,0", std::string(63, 'a') + ",1,0,0"}),
              m_Graphic.m_Seeks);
    // The unit ends with this test, so the global must not keep pointing at it.
    lua_pushnil(m_L);
    lua_setglobal(m_L, "U");
}

TEST_F(MovieBindingsTest, RoleScriptKindsOutOfRangeChangeNothing)
{
    m_Movies.CreateScene(7);
    m_Movies.ChgTotalFrames(50);
    ASSERT_EQ(1, m_Movies.CreateNormalNpcRole("hero", 1));
    ASSERT_EQ(1, m_Movies.CreateImageRole("pic", "x.png"));
    // The key-frame script runs as soon as the key frame is set, so the fragments can be read
    // below without a Seek. Kinds 17 and -1 are out of range, and the nil text after 'c' must not
    // wipe out what was stored.
    ASSERT_EQ(1, m_Movies.ChgRoleKeyFrame("hero", 4, 1, 0, 0, 0, 0, 0, 0,
                                          "CurMovieRole:ExcScript(17, 'a') CurMovieRole:ExcScript(-1, 'b')"
                                          " CurMovieRole:ExcScript(1, 'c') CurMovieRole:ExcScript(1, nil)",
                                          0));
    ASSERT_EQ(1, m_Movies.ChgRoleKeyFrame("pic", 4, 1, 0, 0, 0, 0, 0, 0,
                                          "CurMovieRole:ExcScript(2, 'a') CurMovieRole:ExcScript(1, 'f')", 0));
    // FindRole returns the base role; the cast fits because hero was created as an NPC role.
    const auto* hero = static_cast<SMovieEntityRole*>(m_Movies.FindRole("hero"));
    ASSERT_NE(nullptr, hero);
    for (uint32_t k = 0; k < hero->GetFragments().Count(); ++k) {
        const std::string* f = hero->GetFragments().At(k, 4);
        // Only kind 1 holds text at frame 4, stored with a blank on either side. A kind with
        // nothing at that frame may give a null pointer, which counts as empty here.
        EXPECT_EQ(k == 1 ? " c " : "", f ? *f : "") << k;
    }
    // Seventeen kinds, numbered 0 to 16, which makes the 17 used above the first one out of range.
    EXPECT_EQ(17u, hero->GetFragments().Count());
}

TEST_F(MovieBindingsTest, DialoguesAndTheirEndScript)
{
    // Without a dialogue the added text is dropped and the id stays 0. A fractional id is cut and
    // not rounded, so 1.9 plays dialogue 1. The last case then adds 'x' to that dialogue, which
    // the checks below rely on.
    znvtest::LuaCheckCases(m_L, {
        {"no dialogue",
         "local m = MovieDialogMgr return m:GetMovieDialogId(), m:GetCurMovieDialogSubTitle(), m:GetCurMovieDialogMovieId(),"
         " m:GetCurDialogNpcTmpId(), m:GetCurDialogNpcActionId(), m:GetPreMovieDialogMovieId()",
         "0,,-1,-1,-1,0", nullptr},
        {"no dialogue, no end script", "MovieDialogMgr:AddAppendEndScript('x') return MovieDialogMgr:GetMovieDialogId()",
         "0", nullptr},
        {"truncated id", "PART:PlayMovieDialog(1.9) return MovieDialogMgr:GetMovieDialogId()", "1", nullptr},
        {"empty column 4", "MovieDialogMgr:AddAppendEndScript('x')", "", nullptr},
    });
    // Dialogue 1 has no end script of its own, so the added text stands alone without a separator.
    EXPECT_EQ("x", m_Dialogs.GetEndScript());
    ASSERT_EQ(0, luaL_dostring(m_L, "MovieDialogMgr:AddAppendEndScript('y')"));
    EXPECT_EQ("y", m_Dialogs.GetEndScript()) << "a second text replaces the first";
    ASSERT_EQ(0, luaL_dostring(m_L, "PART:PlayMovieDialog(2) MovieDialogMgr:AddAppendEndScript('x')"));
    // The dialogue's own script comes first and a semicolon joins the added one; playing dialogue
    // 2 has also removed the 'y' left from dialogue 1.
    EXPECT_EQ("A();x", m_Dialogs.GetEndScript());
}

TEST_F(MovieBindingsTest, BadInput)
{
    // The scene brings the role 'Director' with it, which two of the cases look up.
    m_Movies.CreateScene(7);
    // LoadExt takes at most 20 arguments including the manager, so the 20 written here make 21.
    // FindRole hands out the plain SMovieRole type, through which SwitchCamera is neither visible
    // nor callable. Nil names give 0 or nil without an error. A script may hold a role past
    // DestroyRole: the kept value then fails as an invalid 'self', and a cast of the found one
    // gives nil, so neither reaches the destroyed object.
    znvtest::LuaCheckCases(m_L, {
        {"no movie id", "MovieMgr:LoadExt()", nullptr, "error in function 'LoadExt'."},
        {"21 arguments", "MovieMgr:LoadExt(1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 5)", nullptr,
         "error in function 'LoadExt'."},
        {"a plain role offers nothing", "local d = MovieMgr:FindRole('Director') return tolua.type(d), d.SwitchCamera",
         "SMovieRole,nil", nullptr},
        {"a plain role as self", "SMovieDirector.SwitchCamera(MovieMgr:FindRole('Director'), 'x')", nullptr,
         "error in function 'SwitchCamera'."},
        {"nil self", "SMovieEntityRole.GetPos(nil)", nullptr, "invalid 'self' in function 'GetPos'"},
        {"nil names", "return MovieMgr:CreateScriptRole(nil), MovieMgr:FindRole(nil), MovieMgr:RmvRoleKeyFrame(nil, 0),"
                      " MovieMgr:RenameRole(nil, nil), MovieMgr:ChgRoleByNpc(nil, nil)",
         "0,nil,0,0,0", nullptr},
        {"no script creation", "return SMovieSceneMgr.new, SMovieEntityRole.new, SMovieDialogMgr.new", "nil,nil,nil",
         nullptr},
        {"a destroyed role kept by its own script",
         "MovieMgr:CreateScriptRole('kept') MovieMgr:ChgRoleKeyFrame('kept', 2, 1, 0, 0, 0, 0, 0, 0,"
         " 'KEPT = CurMovieRole', 0, '', '') MovieMgr:Seek(2) MovieMgr:DestroyRole('kept') KEPT:ShakeScreen()",
         nullptr, "invalid 'self' in function 'ShakeScreen'"},
        {"a destroyed role found by name",
         "MovieMgr:CreateScriptRole('found') local r = MovieMgr:FindRole('found') MovieMgr:DestroyRole('found')"
         " return tolua.type(r), tolua.cast(r, 'SMovieScriptRole')",
         "SMovieRole,nil", nullptr},
    });
}

}  // namespace
