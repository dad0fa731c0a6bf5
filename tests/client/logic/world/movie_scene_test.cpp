// The cut-scene manager, the presentation swap, the player's movie part and movie dialogues,
// driven by small movie scripts in a temporary data root.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "client/core/client_communication.h"
#include "client/core/client_core.h"
#include "client/core/client_graphic.h"
#include "client/core/client_settings.h"
#include "client/logic/movie/movie_cfg.h"
#include "client/logic/movie/movie_dialog_mgr.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/movie/player_movie.h"
#include "client/logic/world/logic_modules.h"
#include "client/logic/npc/npc_action.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/recording_connection.h"
#include "tests/support/recording_graphic.h"
#include "tests/support/temp_dir.h"
#include "tests/support/client_wiring_kit.h"
#include "tests/support/test_logic_links.h"
#include "tests/support/world_login.h"
#include "tests/support/table_text.h"

namespace {

using znvtest::TableTextByColumn;

// The Lua callbacks receive nothing but the lua_State, so they reach the manager through this
// pointer. SetUp points it at the fixture's manager and TearDown clears it.
SMovieSceneMgr* g_MovieSceneUnderTest = nullptr;

int MovieSceneLuaCreateScene(lua_State* L)
{
    g_MovieSceneUnderTest->CreateScene(static_cast<int32_t>(lua_tointeger(L, 1)));
    return 0;
}

int MovieSceneLuaFrames(lua_State* L)
{
    g_MovieSceneUnderTest->ChgTotalFrames(static_cast<uint32_t>(lua_tointeger(L, 1)));
    return 0;
}

// SetUp registers these under "MM", so a movie script builds its scene with MM.CreateScene(7). The
// null pair ends the table.
const SScriptFuncReg kMovieSceneFuncs[] = {
    {"CreateScene", MovieSceneLuaCreateScene},
    {"ChgTotalFrames", MovieSceneLuaFrames},
    {nullptr, nullptr},
};

// The local player as the cut-scenes see it.
struct SMovieScenePlayer {
    SPlayerMovie m_Movie;
    // When false, the hooks report no local player: a null movie part and a false result from the
    // queries.
    bool m_Exists = true;
    int32_t m_Prof = 0;
    bool m_OnMap = true;
};
// The hook lambdas in SetUp capture nothing and read the player from here. SetUp replaces it with
// a fresh one, so changes to the profession don't reach the next test.
SMovieScenePlayer g_MovieScenePlayer;

// Records "Function(arg,...)" of every player event.
const char* const kMovieSceneEvents =
    "PLOG = {}\n"
    "local function rec(name) return function(...) local a = {} for i = 1, select('#', ...) do\n"
    "  a[#a + 1] = tostring(select(i, ...)) end PLOG[#PLOG + 1] = name .. '(' .. table.concat(a, ',') .. ')' end end\n"
    "OnPlayerEvent = setmetatable({}, {__index = function(t, k) return rec(k) end})\n";

// Kept outside the probes so that the entries can still be read once the movie has dropped its
// roles.
std::vector<std::string> g_MovieSceneJournal;

// A role that writes its name (and the frame of each Do) to the journal; `unloads` ends the
// movie from inside its advance, as a keyframe script may.
class SMovieSceneProbe : public SMovieRole {
public:
    SMovieSceneProbe(SMovieSceneMgr* mgr, const char* name, bool unloads = false)
        : SMovieRole(mgr, MOVIE_ROLE_SCRIPT, name, 1), m_Unloads(unloads)
    {}
    // The entry is written before the possible Unload, so the advance that ends the movie is in
    // the journal too.
    void Advance() override
    {
        g_MovieSceneJournal.push_back("adv " + m_Name);
        if (m_Unloads)
            m_Mgr->Unload();
        SMovieRole::Advance();
    }
    // Replaces the base's handling and notes only the frame, so a test sees which keyframe was
    // applied and not its contents.
    void Do(uint32_t frame, const SLogicMovieKeyFrameData*, const SLogicMovieKeyFrameData*, uint32_t, int32_t) override
    {
        g_MovieSceneJournal.push_back("do " + m_Name + " " + std::to_string(frame));
    }
    bool m_Unloads;
};

// Builds the function that a movie's script must define: id 4 gives MovieEnv:Load4 with the body
// inside. "MovieEnv or {}" keeps the functions of scripts loaded earlier instead of starting a new
// table.
std::string MovieSceneScript(int32_t id, const std::string& body)
{
    return "MovieEnv = MovieEnv or {}\nfunction MovieEnv:Load" + std::to_string(id) + "() " + body + " end\n";
}

// Runs the real scene and dialogue managers on small tables and scripts. What they do is read back
// on three ways out: player events collected in Lua (TakeEvents), calls sent to the server
// (TakeCalls) and the probes' journal. The local player's facts come from g_MovieScenePlayer
// through replaced hooks.
class MovieSceneTest : public npctest::NpcFixture {
protected:
    // Template 3 is a player's (profession 1); template 5 dies with movie 1.
    std::vector<npctest::TemplateRow> Templates() override
    {
        std::vector<npctest::TemplateRow> rows = npctest::DefaultTemplates();
        // The rows count from 0, so rows[2] is template 3 and rows[4] is template 5.
        rows[2].Set(NPCTA_TYPE, 0);
        rows[4].Set(NPCTA_DEATHMOVIEID, 1);
        return rows;
    }
    void RegisterMoreCfgs() override
    {
        auto s = [](int col, const std::string& v) { return std::make_pair(col, v); };
        const std::string movie = m_Dir / "movie.txt";
        // Movie 2 names 300 as its replacement for profession 1, and movie 3 has the flag 32,
        // which makes it play in the scene without hold frames. Movies 1 and 4 keep the defaults
        // and differ in the length their scripts set.
        znvtest::WriteFile(movie, TableTextByColumn(m_MovieCreator,
                                                    {{s(0, "1")},
                                                     {s(0, "2"), s(MOVIE_PROF_CHG + 1, "300")},
                                                     {s(0, "3"), s(MOVIE_CFG_FLAG, "32")},
                                                     {s(0, "4")}}));
        m_MovieCreator.SetFilePath(movie.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("Movie", &m_MovieCreator, 0));
        // Start of the first stage's columns; a field's offset is added to it, as in st +
        // MOVIEDLG_STAGE_SUBTITLE.
        const int st = MOVIEDLG_STAGE;
        const std::string dlg = m_Dir / "moviedialog.txt";
        // Rows 1 to 3 cover an empty first stage with an end script, a text stage with one, and a
        // text stage without one. Row 5 is replaced by 9 for profession 1, and row 6 has a movie,
        // 4, as its first stage.
        znvtest::WriteFile(
            dlg, TableTextByColumn(m_DialogCreator,
                                   {{s(0, "1"), s(MOVIEDLG_ENDSCRIPT, "ENDRAN = (ENDRAN or 0) + 1")},
                                    {s(0, "2"), s(MOVIEDLG_ENDSCRIPT, "A()"), s(st + MOVIEDLG_STAGE_SUBTITLE, "hello"),
                                     s(st + MOVIEDLG_STAGE_ACTION, "3")},
                                    {s(0, "3"), s(st + MOVIEDLG_STAGE_SUBTITLE, "x")},
                                    {s(0, "4")},
                                    {s(0, "5"), s(MOVIEDLG_PROF_TRANS + 1, "9"), s(st + MOVIEDLG_STAGE_SUBTITLE, "five")},
                                    {s(0, "6"), s(st + MOVIEDLG_STAGE_MOVIE, "4")},
                                    {s(0, "7")},
                                    {s(0, "8")},
                                    {s(0, "9"), s(st + MOVIEDLG_STAGE_SUBTITLE, "nine")}}));
        m_DialogCreator.SetFilePath(dlg.c_str());
        ASSERT_TRUE(m_Mgr->RegisterCfg("MovieDialog", &m_DialogCreator, 0));
        znvtest::WriteFile(m_Dir / "scripts/movie/1.lua", MovieSceneScript(1, "MM.CreateScene(7) MM.ChgTotalFrames(100)"));
        znvtest::WriteFile(m_Dir / "scripts/movie/300.lua",
                           MovieSceneScript(300, "RAN300 = 'main' MM.CreateScene(7) MM.ChgTotalFrames(10)"));
        // Sets a global of its own, so a test can tell that this script ran besides 300.lua.
        znvtest::WriteFile(m_Dir / "scripts/movie/300pre.lua", "RAN300PRE = 'pre'\n");
        znvtest::WriteFile(m_Dir / "scripts/movie/3.lua", MovieSceneScript(3, "MM.CreateScene(7) MM.ChgTotalFrames(20)"));
        znvtest::WriteFile(m_Dir / "scripts/movie/4.lua", MovieSceneScript(4, "MM.CreateScene(7) MM.ChgTotalFrames(30)"));
    }
    void SetUp() override
    {
        // The static object outlives the single test, so the math is initialised once per run and
        // later tests find it ready.
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        npctest::NpcFixture::SetUp();
        // Fatal failures of the base end only the base's SetUp, so the rest is skipped here by
        // hand.
        if (HasFatalFailure())
            return;
        // From here until TearDown relative paths resolve in the temporary data root, where the
        // tables and scripts above were written.
        m_Cwd.reset(new znvtest::ScopedCwd(m_Dir.path()));
        SSetClientCore(&m_Core);
        // The world is built without modules of its own and gets pointers to the fixture's set and
        // managers, which the fixture keeps owning.
        m_World.m_pNpcSet = &m_Set;
        m_World.m_pMovieSceneMgr = &m_Movies;
        m_World.m_pMovieDialogMgr = &m_Dialogs;
        // Any name looked up in OnPlayerEvent yields a recorder, so events need no list here. A
        // call StartMovie(0,1) ends up in PLOG as that same text.
        ASSERT_TRUE(m_Env->DoString(kMovieSceneEvents));
        ASSERT_TRUE(m_Env->RegisterFuncs("MM", kMovieSceneFuncs));
        g_MovieSceneUnderTest = &m_Movies;
        g_MovieScenePlayer = SMovieScenePlayer();
        g_MovieScenePlayer.m_Movie.Init(0);
        m_SavedHooks = znvtest::TestLinks().pMovieHooks;
        ASSERT_NE(m_SavedHooks, nullptr);
        // The program's hooks, with the local player's facts from the test's player.
        SMovieUpperHooks hooks = *m_SavedHooks;
        hooks.LocalPlayerMovie = []() -> SPlayerMovie* {
            return g_MovieScenePlayer.m_Exists ? &g_MovieScenePlayer.m_Movie : nullptr;
        };
        hooks.PlayerProf = [](int32_t, int32_t& prof) {
            prof = g_MovieScenePlayer.m_Prof;
            return g_MovieScenePlayer.m_Exists;
        };
        hooks.LocalPlayerFacts = [](int32_t& prof, uint32_t& intro, bool& onMap) {
            prof = g_MovieScenePlayer.m_Prof;
            intro = 0;
            onMap = g_MovieScenePlayer.m_OnMap;
            return g_MovieScenePlayer.m_Exists;
        };
        // The link stores only a pointer, so the hooks must live in a member; the local copy would
        // be gone after SetUp.
        m_Hooks = hooks;
        znvtest::TestLinks().pMovieHooks = &m_Hooks;
        SGetClientCommunication()->SetConnection(&m_Conn);
        m_Login.reset(new znvtest::WorldLogin);
        // The managers are initialised once the core, world, hooks and connection are in place.
        ASSERT_TRUE(m_Movies.Init());
        ASSERT_TRUE(m_Dialogs.Init());
        g_MovieSceneJournal.clear();
    }
    // The movie manager is shut down first, while the hooks, the world and the connection that an
    // ending movie uses are still installed. Only then are those taken away, and the base goes
    // last.
    void TearDown() override
    {
        m_Movies.Unit();
        m_Login.reset();
        if (SGetClientCommunication())
            SGetClientCommunication()->SetConnection(nullptr);
        znvtest::TestLinks().pMovieHooks = m_SavedHooks;
        g_MovieSceneUnderTest = nullptr;
        SSetClientCore(nullptr);
        m_Cwd.reset();
        npctest::NpcFixture::TearDown();
    }

    // Joins the recorded events with spaces in the order they came and starts a new PLOG, so the
    // next call returns only later events.
    std::string TakeEvents()
    {
        m_Env->DoString("R = table.concat(PLOG, ' ') PLOG = {}");
        return Global("R");
    }
    std::string Global(const char* name)
    {
        lua_State* L = m_Env->GetLuaState();
        lua_getglobal(L, name);
        // lua_isstring also accepts numbers, so a counter of 1 comes back as "1", while an unset
        // global gives "nil". The text is copied before the pop because Lua guarantees the pointer
        // only while the value is on the stack.
        std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return s;
    }
    // The named calls sent since the last look (the request queue is emptied each time, so the
    // next call goes out at once).
    std::string TakeCalls()
    {
        std::string out;
        for (const std::vector<uint8_t>& r : m_Conn.m_Sent) {
            for (const char* name : {"ReqStopMovie", "NtyStopMvDlg"}) {
                // A named call is recognised by a zero byte followed by the four bytes of the CRC
                // of its name. The pattern is searched for in the whole packet, so its place among
                // other data doesn't matter.
                uint8_t call[5] = {0};
                const uint32_t crc = SToCrc32(name, static_cast<int>(std::strlen(name)));
                std::memcpy(call + 1, &crc, 4);
                if (std::search(r.begin(), r.end(), call, call + 5) != r.end())
                    out += (out.empty() ? "" : " ") + std::string(name);
            }
        }
        m_Conn.m_Sent.clear();
        SGetClientCommunication()->ClearRequests();
        return out;
    }
    // The local player's character of template 3 (profession 1).
    SNpc* LocalCharacter()
    {
        // Create may fail; null is then passed on for the caller to check. Player index 0 makes
        // the character the local player's.
        SNpc* npc = SGetLiveNpc(m_Set.Create(3, 1, 0, true, 0, 0));
        if (npc)
            npc->SetPlayerIndex(0);
        return npc;
    }

    SMovieCreator m_MovieCreator;
    SMovieDialogCreator m_DialogCreator;
    std::unique_ptr<znvtest::ScopedCwd> m_Cwd;
    SClientCore m_Core{znvtest::LogicWorldLinks()};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SMovieSceneMgr m_Movies;
    SMovieDialogMgr m_Dialogs;
    const SMovieUpperHooks* m_SavedHooks = nullptr;
    SMovieUpperHooks m_Hooks;
    RecordingConnection m_Conn;
    std::unique_ptr<znvtest::WorldLogin> m_Login;
};

// Finds a stretch of the log, so a text with several events also demands that they follow each
// other directly in that order.
bool MovieSceneHas(const std::string& log, const char* event) { return log.find(event) != std::string::npos; }

}  // namespace

// Follows a movie tick by tick from start to unload. The script sets 100 frames and the hold adds
// 5, so the end frame is 105 and the frames shown are 0 to 104.
TEST_F(MovieSceneTest, AHundredFrameMovieShowsItsHoldFramesAndAsksToStopOnce)
{
    EXPECT_EQ(1, g_MovieScenePlayer.m_Movie.PlayMovie(1));
    ASSERT_EQ(1, m_Movies.IsProcess());
    EXPECT_EQ(1, m_Movies.GetCurProcessMovieId());
    EXPECT_EQ(105u, m_Movies.GetEndFrame()) << "five frames of hold";
    EXPECT_EQ(1, m_Movies.IsPlaying());
    const std::string start = TakeEvents();
    EXPECT_TRUE(MovieSceneHas(start, "StartMovie(0,1) MovieEdgeVisible(1) OnNoInterruptEnter()")) << start;
    EXPECT_EQ("", TakeCalls());
    std::vector<uint32_t> frames{m_Movies.GetCurFrame()};
    int64_t askedAt = -1;
    int32_t asks = 0;
    // The bound of 300 ticks keeps a movie that fails to end from hanging the test.
    for (int i = 0; i < 300 && m_Movies.IsProcess(); ++i) {
        // Read before the tick because the tick itself moves the frame; askedAt is thus the frame
        // the movie stood on when the request went out.
        const uint32_t before = m_Movies.GetCurFrame();
        m_Movies.TimeTrigger20FPS();
        if (m_Movies.IsProcess())
            frames.push_back(m_Movies.GetCurFrame());
        const std::string calls = TakeCalls();
        if (!calls.empty()) {
            EXPECT_EQ("ReqStopMovie", calls);
            askedAt = before;
            ++asks;
        }
    }
    EXPECT_EQ(0, m_Movies.IsProcess());
    // The starting frame plus 104 ticks that leave the movie running. The tick that unloads it
    // adds no entry.
    ASSERT_EQ(105u, frames.size());
    EXPECT_EQ(104u, frames.back());
    for (uint32_t f = 0; f < frames.size(); ++f)
        EXPECT_EQ(f, frames[f]);
    EXPECT_EQ(1, asks);
    // The server is asked from frame 102, before the movie is over, and the end itself sends no
    // second request.
    EXPECT_EQ(102, askedAt);
    const std::string end = TakeEvents();
    EXPECT_TRUE(MovieSceneHas(end, "EndMovie(0,1) MovieEdgeVisible(0) OnNoInterruptLeave() SceneStartFadeOut(10)")) << end;
    EXPECT_EQ(0, m_Movies.GetCurProcessMovieId());
}

TEST_F(MovieSceneTest, AProfessionVariantRunsItsOwnScripts)
{
    // The character of template 3 has profession 1, for which the row of movie 2 names 300.
    ASSERT_NE(nullptr, LocalCharacter());
    m_Movies.DirectPlay(2);
    // The replacement takes over the whole identity: the manager reports 300 and not 2, and both
    // 300.lua and 300pre.lua have run. The end frame is the 10 of that script plus 5 of hold.
    EXPECT_EQ(300, m_Movies.GetCurProcessMovieId());
    EXPECT_EQ("main", Global("RAN300"));
    EXPECT_EQ("pre", Global("RAN300PRE"));
    EXPECT_EQ(15u, m_Movies.GetEndFrame());
}

TEST_F(MovieSceneTest, ASceneMovieWithoutFadeLeavesThePresentationAlone)
{
    m_Movies.DirectPlay(3);
    ASSERT_EQ(1, m_Movies.IsProcess());
    EXPECT_EQ(1, m_Movies.IsCurLocal());
    EXPECT_EQ(20u, m_Movies.GetEndFrame()) << "no hold frames";
    // Unloading still sends the closing of the movie edge, but neither StartMovie nor EndMovie,
    // since the player was never switched into a movie.
    m_Movies.Unload();
    const std::string log = TakeEvents();
    EXPECT_FALSE(MovieSceneHas(log, "StartMovie")) << log;
    EXPECT_FALSE(MovieSceneHas(log, "EndMovie")) << log;
    EXPECT_TRUE(MovieSceneHas(log, "MovieEdgeVisible(0)")) << log;
}

TEST_F(MovieSceneTest, AKeyFrameThatUnloadsStopsTheRemainingRoles)
{
    m_Movies.DirectPlay(4);
    // "a" stands before "b" and unloads the movie inside its own advance. The tick must notice
    // this and leave the loop, as the list of roles is emptied under it.
    ASSERT_TRUE(m_Movies.AddRole(new SMovieSceneProbe(&m_Movies, "a", true)));
    ASSERT_TRUE(m_Movies.AddRole(new SMovieSceneProbe(&m_Movies, "b")));
    EXPECT_FALSE(m_Movies.AddRole(new SMovieSceneProbe(&m_Movies, "b"))) << "names are unique";
    m_Movies.TimeTrigger20FPS();
    EXPECT_EQ(std::vector<std::string>{"adv a"}, g_MovieSceneJournal);
    EXPECT_EQ(0, m_Movies.IsProcess());
    EXPECT_TRUE(m_Movies.GetRoles().empty());
}

TEST_F(MovieSceneTest, GotoRunsOneFrameOrSeeksAtTheNextTick)
{
    m_Movies.DirectPlay(4);
    auto* probe = new SMovieSceneProbe(&m_Movies, "k");
    ASSERT_TRUE(m_Movies.AddRole(probe));
    // Keyframes can be changed only in a stopped movie, so the same call succeeds after Stop.
    EXPECT_EQ(0, m_Movies.ChgRoleKeyFrame("k", 5, 1, 0, 0, 0, 0, 0, 0, "", 0)) << "not while playing";
    m_Movies.Stop();
    ASSERT_EQ(1, m_Movies.ChgRoleKeyFrame("k", 5, 1, 0, 0, 0, 0, 0, 0, "", 0));
    ASSERT_EQ(1, m_Movies.ChgRoleKeyFrame("k", 8, 1, 0, 0, 0, 0, 0, 0, "", 0));
    // Goto sets the movie playing but applies nothing yet; the jump waits for the next tick, which
    // is why the journal is still empty.
    m_Movies.Goto(8, 1);
    EXPECT_EQ(1, m_Movies.IsPlaying());
    EXPECT_TRUE(g_MovieSceneJournal.empty());
    m_Movies.TimeTrigger20FPS();
    // With 1 as second argument only the keyframe on frame 8 is applied. The one at 5 is not
    // replayed, and no "adv" entry appears, so the tick jumped instead of advancing.
    EXPECT_EQ(std::vector<std::string>{"do k 8"}, g_MovieSceneJournal);
    EXPECT_EQ(8u, m_Movies.GetCurFrame());
    g_MovieSceneJournal.clear();
    // With 0 the tick seeks: frame 6 has no keyframe, so the one at 5 is applied, and the movie
    // still stands on 6.
    m_Movies.Goto(6, 0);
    m_Movies.TimeTrigger20FPS();
    EXPECT_EQ(std::vector<std::string>{"do k 5"}, g_MovieSceneJournal) << "a seek applies the keyframe before";
    EXPECT_EQ(6u, m_Movies.GetCurFrame());
}

TEST_F(MovieSceneTest, ALoopingMovieNeverUnloadsItself)
{
    const SLogicVectorBase zero{0, 0, 0};
    ASSERT_TRUE(m_Movies.Load(4, 0, zero, zero, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1));
    m_Movies.Play(MOVIE_PLAY_LOOP);
    // Movie 4 has 30 frames and 5 of hold, so a loop takes 35 ticks. 80 ticks make two loops (70)
    // and 10 more, which gives loop count 2 and frame 10.
    for (int i = 0; i < 80; ++i)
        m_Movies.TimeTrigger20FPS();
    EXPECT_EQ(1, m_Movies.IsProcess());
    EXPECT_EQ(2, m_Movies.GetLoopCount()) << "35 ticks a loop: 34 steps, then the seek to 0";
    EXPECT_EQ(10u, m_Movies.GetCurFrame());
}

TEST_F(MovieSceneTest, LoadingASecondMovieChainsTheFirstOut)
{
    m_Movies.DirectPlay(1);
    // Drops what the start of movie 1 produced, so the checks below see only the change to movie
    // 4.
    TakeEvents();
    TakeCalls();
    m_Movies.DirectPlay(4);
    EXPECT_EQ(4, m_Movies.GetCurProcessMovieId());
    EXPECT_EQ("", TakeCalls()) << "no ReqStopMovie for the outgoing movie";
    const std::string log = TakeEvents();
    // The player still hears that movie 1 ended, although the server is not asked to stop it.
    EXPECT_TRUE(MovieSceneHas(log, "EndMovie(0,1)")) << log;
}

TEST_F(MovieSceneTest, ThePlayerPartAnswersSkippedAndEndedMovies)
{
    SClientSettings settings;
    // The third argument selects the web variant, and the call after PlayMovie sets it back to 0
    // so the variant doesn't last beyond this step.
    SLoadClientSettings(nullptr, &settings, 2, nullptr, 0);
    // PlayMovie reports 1 although no movie is loaded, and the server gets its answer at once
    // instead of waiting for an end that would not come.
    EXPECT_EQ(1, g_MovieScenePlayer.m_Movie.PlayMovie(135));
    SLoadClientSettings(nullptr, &settings, 0, nullptr, 0);
    EXPECT_EQ(0, m_Movies.IsProcess());
    EXPECT_EQ("ReqStopMovie", TakeCalls()) << "the web variant skips movie 135";

    // A second, separate part shows the bookkeeping alone. Just after Init no answer is owed, so
    // neither stop sends anything. Reset makes one due; the first of the two ends sends it and the
    // other stays silent.
    SPlayerMovie part;
    part.Init(0);
    part.StopMovie();
    part.ReqStopMovie();
    EXPECT_EQ("", TakeCalls()) << "nothing outstanding";
    part.Reset();
    part.ReqStopMovie();
    part.NearEnd();
    EXPECT_EQ("ReqStopMovie", TakeCalls()) << "after a reset the first end is answered once";
}

TEST_F(MovieSceneTest, AnEmptyFirstStageEndsTheDialogue)
{
    // Row 1 has no stage content, so the start runs straight through to the end: the window
    // closes, the server is told, the end script runs once and no dialogue stays current.
    m_Dialogs.StartMovieDialog(1);
    const std::string log = TakeEvents();
    EXPECT_EQ("OnNpcDlgStop()", log);
    EXPECT_EQ("NtyStopMvDlg", TakeCalls());
    EXPECT_EQ("1", Global("ENDRAN"));
    EXPECT_EQ(0, m_Dialogs.GetCurMovieDialogId());
}

TEST_F(MovieSceneTest, TextStagesAndTheEndScript)
{
    m_Dialogs.StartMovieDialog(2);
    EXPECT_EQ("OnShowNpcDlg(0,hello)", TakeEvents());
    EXPECT_EQ(1, m_Dialogs.GetStage());
    // The appended text goes behind the row's own script, joined by a semicolon. There is room for
    // one such text, so "C()" takes the place of "B()" and the row's "A()" stays.
    m_Dialogs.AddAppendEndScript("B()");
    EXPECT_EQ("A();B()", m_Dialogs.GetEndScript());
    m_Dialogs.AddAppendEndScript("C()");
    EXPECT_EQ("A();C()", m_Dialogs.GetEndScript()) << "an earlier text is replaced";
    // Row 3 has no end script, so the appended text stands alone without a leading semicolon.
    m_Dialogs.StartMovieDialog(3);
    m_Dialogs.AddAppendEndScript("B()");
    EXPECT_EQ("B()", m_Dialogs.GetEndScript());

    // The player's part starts the replacement of the player's profession.
    g_MovieScenePlayer.m_Prof = 1;
    SPlayerMovieDialog part;
    part.Init(0);
    // Row 5 names 9 in the column of profession 1, so dialogue 9 starts in its place.
    part.PlayMovieDialog(5);
    EXPECT_EQ(9, m_Dialogs.GetCurMovieDialogId());
    g_MovieScenePlayer.m_Prof = 3;
    part.PlayMovieDialog(5);
    EXPECT_EQ(5, m_Dialogs.GetCurMovieDialogId()) << "profession 3 reads a text column: no replacement";
}

// A task's end call is a function called by its path with the task's id after the row's end
// script; it takes the place of an appended text, and a text takes its place again.
TEST_F(MovieSceneTest, AnAppendedCallRunsAfterTheRowsEndScriptWithItsValue)
{
    // Each function adds its mark to ORDER, so the string shows what ran and in which order. The
    // task function writes 'T' only if it was called with TaskEnv as self, and then the id it was
    // given.
    ASSERT_TRUE(m_Env->DoString("ORDER = '' function A() ORDER = ORDER .. 'A' end function B() ORDER = ORDER .. 'B' end "
                                "TaskEnv = { ReqRecvTask = function(self, id) "
                                "ORDER = ORDER .. (self == TaskEnv and 'T' or '?') .. id end }"));
    m_Dialogs.AddAppendEndCall("TaskEnv:ReqRecvTask", 5);
    EXPECT_EQ("", m_Dialogs.GetEndScript()) << "no dialogue runs";

    m_Dialogs.StartMovieDialog(2);
    TakeEvents();
    m_Dialogs.AddAppendEndScript("B()");
    m_Dialogs.AddAppendEndCall("TaskEnv:ReqRecvTask", 42);
    // The call replaced "B()", but it is held apart from the text, so GetEndScript shows only the
    // row's own script.
    EXPECT_EQ("A()", m_Dialogs.GetEndScript());
    m_Dialogs.StopMovieDialog();
    // 'A' from the row's script, 'T' for the right self, and 42 as the value passed along.
    EXPECT_EQ("AT42", Global("ORDER"));

    // ORDER is emptied so the second run, with call and text in the opposite order, is judged by
    // itself.
    ASSERT_TRUE(m_Env->DoString("ORDER = ''"));
    m_Dialogs.StartMovieDialog(2);
    m_Dialogs.AddAppendEndCall("TaskEnv:ReqRecvTask", 42);
    m_Dialogs.AddAppendEndScript("B()");
    m_Dialogs.StopMovieDialog();
    EXPECT_EQ("AB", Global("ORDER")) << "the later text replaced the call";
}

TEST_F(MovieSceneTest, AMovieStageGoesOnWhenItsMovieEnds)
{
    // The first stage of row 6 is movie 4, so starting the dialogue starts the movie, and the
    // dialogue remembers its id.
    m_Dialogs.StartMovieDialog(6);
    EXPECT_EQ(4, m_Movies.GetCurProcessMovieId());
    EXPECT_EQ(4, m_Dialogs.GetPreMovieDialogMovieId());
    TakeEvents();
    // The end of the movie is what moves the dialogue on. The next stage is empty, so the dialogue
    // ends too.
    m_Movies.Unload();
    const std::string log = TakeEvents();
    EXPECT_TRUE(MovieSceneHas(log, "EndMovie(0,4)")) << log;
    EXPECT_TRUE(MovieSceneHas(log, "OnNpcDlgStop()")) << "stage 1 is empty";
    EXPECT_EQ(0, m_Dialogs.GetCurMovieDialogId());
}

namespace {

// The facade of the presentation swap: movie mode, the scene's time and one node's visibility.
class MovieModeGraphic : public znvtest::RecordingGraphic {
public:
    void PauseScene() override { m_Log.push_back("PauseScene()"); }
    void GoOnScene() override { m_Log.push_back("GoOnScene()"); }
    // Returns only the calls that matter to the swap, in order, and drops all the others, so
    // unrelated drawing calls don't disturb the comparison.
    std::vector<std::string> Take(int32_t node)
    {
        std::vector<std::string> out;
        // The comma after the number keeps node 1 from also matching node 12.
        const std::string visible = "SetSceneNodeVisible(" + std::to_string(node) + ",";
        for (const std::string& c : m_Log)
            if (c.rfind("SetMovieMode(", 0) == 0 || c.rfind("PauseScene", 0) == 0 || c.rfind("GoOnScene", 0) == 0 ||
                c.rfind(visible, 0) == 0)
                out.push_back(c);
        m_Log.clear();
        return out;
    }
};

}  // namespace

TEST_F(MovieSceneTest, AFullMovieRunsInMovieModeWithTheWorldHiddenAndGivesItBack)
{
    MovieModeGraphic graphic;
    SSetClientGraphic(&graphic);
    SNpc* me = LocalCharacter();
    ASSERT_NE(nullptr, me);
    // The character needs a mesh so that there is a scene node whose hiding and showing can be
    // recorded.
    ASSERT_TRUE(me->GetRepresent().GetMesh().Create(0, nullptr, 0));
    const int32_t node = me->GetRepresent().GetNodeId();
    const std::string hide = "SetSceneNodeVisible(" + std::to_string(node) + ",0,0)";
    const std::string show = "SetSceneNodeVisible(" + std::to_string(node) + ",1,0)";
    // Movie 1 is a full movie; movie 3 plays in the scene and leaves the presentation alone. Both
    // run the scene's time while they play and leave it running.
    struct Case {
        int32_t m_Movie;
        std::vector<std::string> m_Start, m_End;
    } cases[] = {{1, {"SetMovieMode(1)", hide, "GoOnScene()"}, {"GoOnScene()", "SetMovieMode(0)", show}},
                 {3, {"GoOnScene()"}, {"GoOnScene()"}}};
    // Each movie runs from start to its own end, and the calls are compared as whole lists, so an
    // extra or misplaced call fails too. For movie 1 the mode is switched before the character is
    // hidden, and left before he is shown again.
    for (const Case& c : cases) {
        // Discards calls made before the start, such as those from creating the mesh.
        graphic.Take(node);
        m_Movies.DirectPlay(c.m_Movie);
        ASSERT_EQ(1, m_Movies.IsProcess()) << c.m_Movie;
        EXPECT_EQ(c.m_Start, graphic.Take(node)) << c.m_Movie;
        for (int i = 0; i < 300 && m_Movies.IsProcess(); ++i)
            m_Movies.TimeTrigger20FPS();
        EXPECT_EQ(0, m_Movies.IsProcess()) << c.m_Movie;
        EXPECT_EQ(c.m_End, graphic.Take(node)) << c.m_Movie;
        EXPECT_TRUE(me->GetRepresent().IsShown()) << c.m_Movie;
        TakeEvents();
        TakeCalls();
    }
    // The recorder is a local object, so the client must let go of it before the test returns.
    SSetClientGraphic(nullptr);
}

TEST_F(MovieSceneTest, ADeathWithItsTemplatesMovieLoadsItInTheSceneWhereTheCharacterFell)
{
    // Template 4 has no death movie, so this death is the counter-check for the one below.
    SNpc* rock = SGetLiveNpc(m_Set.CreateOnMap(4, 1, 0, 1500, 2500, 0, false, 0, false, nullptr, 0, 0, 0, 0));
    ASSERT_NE(nullptr, rock);
    rock->GetAction().Die(0, 0, 0, 0, 0);
    EXPECT_EQ(0, m_Movies.IsProcess()) << "a template without a death movie plays none";
    SNpc* giant = SGetLiveNpc(m_Set.CreateOnMap(5, 1, 0, 4000, 5000, 60, false, 0, false, nullptr, 0, 0, 0, 0));
    ASSERT_NE(nullptr, giant);
    // Turns the character before the death, so the movie's anchor has a heading other than 0 to
    // take over.
    giant->Turn(16384, 0, 1, 1, 0);
    giant->GetAction().Die(0, 0, 0, 0, 0);
    EXPECT_EQ(NPCDO_DEATH, giant->GetAction().GetCurKind());
    ASSERT_EQ(1, m_Movies.IsProcess());
    EXPECT_EQ(1, m_Movies.GetCurProcessMovieId());
    // Movie 1 is a full movie when played directly; started by a death it counts as local to the
    // scene.
    EXPECT_EQ(1, m_Movies.IsCurLocal()) << "played in the present scene";
    EXPECT_EQ(1, m_Movies.IsPlaying());
    // Position and heading match those of the fallen character, so the movie is anchored where he
    // died.
    const SLogicVector& at = m_Movies.GetRelativeDPos();
    EXPECT_EQ(4000, at.x);
    EXPECT_EQ(5000, at.y);
    EXPECT_EQ(60, at.z);
    EXPECT_EQ(16384, m_Movies.GetAnchorRot().z);
    m_Movies.Unload();
}

// A movie whose scripts build no scene stays unloaded; the swap into it is given back at once, so
// the world's characters, its mode and its sound return, and the server hears the end once.
TEST_F(MovieSceneTest, AMovieThatBuildsNoSceneGivesTheWorldBackAtOnce)
{
    // Load6 exists but does nothing: without CreateScene there is no scene, and the movie cannot
    // become loaded.
    znvtest::WriteFile(m_Dir / "scripts/movie/6.lua", MovieSceneScript(6, ""));
    MovieModeGraphic graphic;
    SSetClientGraphic(&graphic);
    SNpc* me = LocalCharacter();
    ASSERT_NE(nullptr, me);
    ASSERT_TRUE(me->GetRepresent().GetMesh().Create(0, nullptr, 0));
    const int32_t node = me->GetRepresent().GetNodeId();
    // The start is accepted with 1 although nothing is running afterwards, so the return value
    // doesn't show that a movie plays.
    EXPECT_EQ(1, g_MovieScenePlayer.m_Movie.PlayMovie(6));
    EXPECT_EQ(0, m_Movies.IsProcess());
    EXPECT_EQ(0, m_Movies.GetCurProcessMovieId());
    // The swap in and the swap back both happen within the one PlayMovie call, and the character's
    // visibility is restored last.
    EXPECT_EQ((std::vector<std::string>{"SetMovieMode(1)", "SetSceneNodeVisible(" + std::to_string(node) + ",0,0)",
                                        "GoOnScene()", "SetMovieMode(0)",
                                        "SetSceneNodeVisible(" + std::to_string(node) + ",1,0)"}),
              graphic.Take(node));
    EXPECT_TRUE(me->GetRepresent().IsShown());
    const std::string log = TakeEvents();
    EXPECT_TRUE(MovieSceneHas(log, "StartMovie(")) << log;
    EXPECT_TRUE(MovieSceneHas(log, "EndMovie(0,6) MovieEdgeVisible(0)")) << log;
    EXPECT_EQ("ReqStopMovie", TakeCalls());
    // With no movie loaded, Stop and Unload must not give the presentation back a second time.
    m_Movies.Stop();
    m_Movies.Unload();
    EXPECT_TRUE(graphic.Take(node).empty()) << "nothing left to end";
    SSetClientGraphic(nullptr);
}
