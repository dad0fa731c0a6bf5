// The cut-scene role kinds: camera, script, image, audio, subtitle, director, effect and entity
// roles driven through the manager with a recording facade and audio system.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "client/core/client_core.h"
#include "client/logic/movie/movie_camera_role.h"
#include "client/logic/movie/movie_effect_role.h"
#include "client/logic/movie/movie_entity_role.h"
#include "client/logic/movie/movie_image_role.h"
#include "client/logic/movie/movie_scene_mgr.h"
#include "client/logic/movie/movie_script_role.h"
#include "client/logic/movie/movie_simple_roles.h"
#include "client/logic/npc/npc_action.h"
#include "client/logic/npc/npc_pools.h"
#include "tests/client/core/recording_graphic.h"
#include "tests/client/logic/npc/npc_test_util.h"
#include "tests/support/test_logic_links.h"

namespace {

SMovieSceneMgr* g_RolesMgr = nullptr;
std::vector<std::string> g_RolesMarks;

// Answers null when no role is running, because lua_touserdata gives null for a nil global; the
// callbacks then do nothing.
void* RolesCurrent(lua_State* L)
{
    lua_getglobal(L, "CurMovieRole");
    void* p = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return p;
}

int RolesLuaScriptExc(lua_State* L)
{
    // The cast from void* is unchecked, so T.ScriptExc may be called from a script role's text
    // only; entity and image roles have their own callbacks for the same job.
    if (auto* r = static_cast<SMovieScriptRole*>(RolesCurrent(L)))
        r->ExcScript(static_cast<int32_t>(lua_tointeger(L, 1)), lua_tostring(L, 2));
    return 0;
}

int RolesLuaEntityExc(lua_State* L)
{
    if (auto* r = static_cast<SMovieEntityRole*>(RolesCurrent(L)))
        r->ExcScript(static_cast<int32_t>(lua_tointeger(L, 1)), lua_tostring(L, 2));
    return 0;
}

int RolesLuaImageExc(lua_State* L)
{
    if (auto* r = static_cast<SImageRole*>(RolesCurrent(L)))
        r->ExcScript(static_cast<int32_t>(lua_tointeger(L, 1)), lua_tostring(L, 2));
    return 0;
}

int RolesLuaWait(lua_State* L)
{
    if (auto* r = static_cast<SMovieScriptRole*>(RolesCurrent(L)))
        r->WaitInput();
    return 0;
}

int RolesLuaPlay(lua_State* L)
{
    if (auto* r = static_cast<SMovieAudioRole*>(RolesCurrent(L)))
        r->Play(static_cast<int32_t>(lua_tointeger(L, 1)), 0, 0);
    return 0;
}

int RolesLuaMark(lua_State* L)
{
    // lua_tostring turns numbers into text, so a result of 1 is marked as "1"; nil and booleans
    // give null, which must not reach a std::string and becomes "".
    g_RolesMarks.push_back(lua_tostring(L, 1) ? lua_tostring(L, 1) : "");
    return 0;
}

int RolesLuaUnload(lua_State*)
{
    // Ends the movie from inside a role's own script, so the roles are dropped while calls into
    // them are still on the stack.
    g_RolesMgr->Unload();
    return 0;
}

// "NAME:yes" when the current role is the role NAME, else "NAME:no".
int RolesLuaIs(lua_State* L)
{
    const char* name = lua_tostring(L, 1) ? lua_tostring(L, 1) : "";
    void* cur = RolesCurrent(L);
    // Testing cur first matters: without it, no current role and an unknown name would both be
    // null and compare as the same role.
    const bool same = cur && g_RolesMgr && cur == static_cast<void*>(g_RolesMgr->FindRole(name));
    // lua_pushstring copies the text, so the temporary string may die at the end of the statement.
    lua_pushstring(L, (std::string(name) + (same ? ":yes" : ":no")).c_str());
    return 1;
}

// The image role NAME shows the picture given.
int RolesLuaChgImage(lua_State* L)
{
    // NAME must be an image role, since the cast is unchecked; an unknown name gives null and the
    // script gets 0.
    auto* r = g_RolesMgr ? static_cast<SImageRole*>(g_RolesMgr->FindRole(lua_tostring(L, 1))) : nullptr;
    lua_pushinteger(L, r ? r->ChgAttr("ImageName", lua_tostring(L, 2)) : 0);
    return 1;
}

// SetUp registers these as the table T, so keyframe text reaches them as T.Mark, T.Play and so on.
const SScriptFuncReg kRolesFuncs[] = {
    {"Is", RolesLuaIs},               {"ChgImage", RolesLuaChgImage},
    {"ScriptExc", RolesLuaScriptExc}, {"EntityExc", RolesLuaEntityExc}, {"ImageExc", RolesLuaImageExc},
    {"Wait", RolesLuaWait},           {"Play", RolesLuaPlay},           {"Mark", RolesLuaMark},
    {"Unload", RolesLuaUnload},       {nullptr, nullptr},
};

// The facade calls the roles make that the shared recording facade leaves out.
class RolesGraphic : public unittest::RecordingGraphic {
public:
    using RecordingGraphic::RecordingGraphic;
    void SetCameraPosition(const SLogicVectorBase& p, const char*) override
    {
        // The second argument is not logged; the line reads like "SetCameraPosition(100,0,0)".
        m_Log.push_back(unittest::Call("SetCameraPosition", p.x, p.y, p.z));
    }
    void MoveCameraTo(const SLogicVectorBase& p, int32_t ms) override
    {
        // The duration in ms comes last, after the target position, as in
        // "MoveCameraTo(500,0,0,2050)".
        m_Log.push_back(unittest::Call("MoveCameraTo", p.x, p.y, p.z, ms));
    }
    void RotCameraTo(const SLogicAngles& a, int32_t ms) override
    {
        m_Log.push_back(unittest::Call("RotCameraTo", a.x, a.y, a.z, ms));
    }
    void ChangeImageUnitPos(int32_t id, int32_t x, int32_t y, int32_t z, int32_t ms, int32_t curve) override
    {
        // Logged in argument order, so the last two numbers are the duration and the curve.
        m_Log.push_back(unittest::Call("ChangeImageUnitPos", id, x, y, z, ms, curve));
    }
};

class RolesAudio : public unittest::RecordingAudio {
public:
    using RecordingAudio::RecordingAudio;
    bool StopSound(const char* path, int32_t key) override
    {
        // The key is logged with the path because two sounds of one file differ by key alone.
        m_Log.push_back(unittest::Call("StopSound", unittest::Text(path), key));
        return true;
    }
};

// A host that does nothing. What counts is that one is set: an entity role's "NpcType" change, for
// one, answers 0 without a host.
class RolesEditorHost : public IMovieEditorHost {
public:
    void SelectNode(int32_t) override {}
    bool NamesToCoords(const char*, const char*, int32_t[6]) override { return false; }
    void ReportMarker(int32_t, int32_t) override {}
    void HandleMouse(const SMovieMouseEvent&) override {}
};

class MovieRolesTest : public npctest::NpcFixture {
protected:
    void SetUp() override
    {
        // One instance serves the whole process: Init is skipped once it has succeeded, and
        // g_pMathUtility does not dangle when a test ends.
        static SLogicMath math;
        if (!math.IsReady()) {
            ASSERT_TRUE(math.Init(65535, 65536, 65536));
        }
        g_pMathUtility = &math;
        npctest::NpcFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure has to
        // be checked here before its members are used.
        if (HasFatalFailure())
            return;
        SSetClientCore(&m_Core);
        SSetClientGraphic(&m_Graphic);
        SSetClientAudioSystem(&m_Audio);
        m_World.m_pNpcSet = &m_Set;
        m_World.m_pMovieSceneMgr = &m_Movies;
        ASSERT_TRUE(m_Env->RegisterFuncs("T", kRolesFuncs));
        // Reading any missing name from OnPlayerEvent yields a function that marks that name, so
        // an event the client raises shows up in g_RolesMarks, as "SceneClear" does for the
        // subtitle role.
        ASSERT_TRUE(m_Env->DoString("OnPlayerEvent = setmetatable({}, {__index = function(t, k)\n"
                                    "  return function(...) T.Mark(k) end end})\n"));
        g_RolesMgr = &m_Movies;
        g_RolesMarks.clear();
        ASSERT_TRUE(m_Movies.Init());
    }
    void TearDown() override
    {
        // Comes first, while the facade, the audio system and g_RolesMgr are still set, because
        // roles that go away make calls such as DestoryImageUnit and StopSound.
        m_Movies.Unit();
        m_Movies.SetEditorHost(nullptr);
        g_RolesMgr = nullptr;
        SSetClientAudioSystem(nullptr);
        SSetClientGraphic(nullptr);
        SSetClientCore(nullptr);
        npctest::NpcFixture::TearDown();
    }

    // A loaded, stopped movie of `frames` frames with the built-in roles.
    void Stage(uint32_t frames)
    {
        // The built-in roles that tests use without creating them are GlobalScript, Subtitle and
        // Director.
        m_Movies.CreateScene(7);
        m_Movies.ChgTotalFrames(frames);
        // A failed ASSERT here leaves Stage but not the test that called it.
        ASSERT_EQ(1, m_Movies.IsProcess());
    }
    // Sets x and leaves the other position and rotation values 0. Note that visible moves ahead of
    // x in the manager's call: Key("cam", 40, 500) becomes ChgRoleKeyFrame("cam", 40, 1, 500, 0,
    // 0, 0, 0, 0, "", 0). The answer is 1 when the keyframe was taken.
    int32_t Key(const char* role, uint32_t frame, int32_t x, const char* text = "", int32_t trans = 0,
                int32_t visible = 1)
    {
        return m_Movies.ChgRoleKeyFrame(role, frame, visible, x, 0, 0, 0, 0, 0, text, trans);
    }
    // Keeps the log's order. The match is on the start of the line, so a prefix also catches
    // longer call names that begin with it.
    std::vector<std::string> Calls(const char* prefix)
    {
        std::vector<std::string> out;
        for (const std::string& l : m_Log)
            if (l.compare(0, std::string(prefix).size(), prefix) == 0)
                out.push_back(l);
        return out;
    }
    int32_t LiveCharacters()
    {
        int32_t n = 0;
        // Looks at pool indexes 0 to 63 only, so a character placed higher would not be counted.
        for (int32_t i = 0; i < 64; ++i)
            n += SGetLiveNpc(i) ? 1 : 0;
        return n;
    }

    // Declared before the facade and audio that write into it, so it is built before them and
    // destroyed after them.
    unittest::CallLog m_Log;
    RolesGraphic m_Graphic{m_Log};
    RolesAudio m_Audio{m_Log};
    SClientCore m_Core{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SClientLogicWorld m_World{znvtest::TestLinks(), SClientLogicWorld::SNoModules{}};
    SMovieSceneMgr m_Movies;
};

}  // namespace

TEST_F(MovieRolesTest, CameraMovesToTheNextKeyFrameOverTheSpanAndAQuarterFrame)
{
    Stage(100);
    ASSERT_EQ(1, m_Movies.CreateCameraRole("cam"));
    m_Movies.SwitchCamera("cam");
    ASSERT_EQ(1, Key("cam", 0, 100, "", MOVIE_TRANS_LINE));
    ASSERT_EQ(1, Key("cam", 40, 500));
    // Setting up the camera may log calls of its own, and the checks below compare whole lists.
    m_Log.clear();
    m_Movies.Seek(0);
    EXPECT_EQ(std::vector<std::string>{"SetCameraPosition(100,0,0)"}, Calls("SetCameraPosition"));
    // Keyframes 0 and 40 lie 40 frames apart, 2000 ms at 20 frames a second; the move is given 50
    // ms more, 2050.
    EXPECT_EQ(std::vector<std::string>{"MoveCameraTo(500,0,0,2050)"}, Calls("MoveCameraTo"));
    EXPECT_TRUE(Calls("RotCameraTo").empty()) << "equal angles are not turned";

    // Equal positions: no move in normal play.
    ASSERT_EQ(1, Key("cam", 40, 100));
    m_Log.clear();
    m_Movies.Seek(0);
    EXPECT_TRUE(Calls("MoveCameraTo").empty());

    // A disabled camera role ignores its keyframes; enabling it re-seeks it.
    ASSERT_EQ(1, m_Movies.CreateCameraRole("other"));
    m_Movies.SwitchCamera("other");
    m_Log.clear();
    m_Movies.Seek(5);
    EXPECT_TRUE(Calls("SetCameraPosition").empty());
    m_Movies.SwitchCamera("cam");
    // The log was empty after Seek(5), so this call comes from SwitchCamera itself. Both keyframes
    // now have x 100, hence the position.
    EXPECT_EQ(std::vector<std::string>{"SetCameraPosition(100,0,0)"}, Calls("SetCameraPosition"));
}

TEST_F(MovieRolesTest, ScriptFragmentsAppendAndWaitInputHoldsTheTimeline)
{
    Stage(20);
    ASSERT_EQ(1, m_Movies.CreateScriptRole("track"));
    // The script runs while the keyframe is set, and the first argument picks the attribute a
    // fragment is filed under. 'A' and 'B' share attribute 0 and are joined, each with a space in
    // front; 'C' goes to 9 and must not show up there.
    ASSERT_EQ(1, Key("track", 3, 0, "T.ScriptExc(0, 'A') T.ScriptExc(0, 'B') T.ScriptExc(9, 'C')"));
    auto* track = static_cast<SMovieScriptRole*>(m_Movies.FindRole("track"));
    ASSERT_NE(nullptr, track->GetFragments().At(0, 3));
    EXPECT_EQ(" A B", *track->GetFragments().At(0, 3));
    // The frame being compiled is what ExcScript files a fragment under; -1 means no compile is
    // running.
    EXPECT_EQ(-1, track->GetCompilingFrame());
    track->ExcScript(0, "late");
    EXPECT_EQ(" A B", *track->GetFragments().At(0, 3)) << "nothing is stored outside a compile";
    m_Movies.DestroyRole("track");

    // The outer text runs now and stores the inner one, which runs when frame 2 is reached. Wait
    // has to sit in the inner text to stop the timeline there.
    ASSERT_EQ(1, Key("GlobalScript", 2, 0, "T.ScriptExc(1, 'T.Mark(\"two\") T.Wait()')"));
    m_Movies.Seek(0);
    m_Movies.Play(0);
    m_Movies.TimeTrigger20FPS();
    m_Movies.TimeTrigger20FPS();
    EXPECT_EQ(2u, m_Movies.GetCurFrame());
    EXPECT_EQ(1, m_Movies.IsInputWaiting());
    for (int i = 0; i < 5; ++i)
        m_Movies.TimeTrigger20FPS();
    EXPECT_EQ(2u, m_Movies.GetCurFrame()) << "held while waiting";
    // Clearing the wait does not move the timeline; the next tick does, to frame 3.
    m_Movies.SetWaitInput(0);
    m_Movies.TimeTrigger20FPS();
    EXPECT_EQ(3u, m_Movies.GetCurFrame());
    // Exactly one mark: neither the five held ticks nor the release ran frame 2's fragment again.
    EXPECT_EQ(1, std::count(g_RolesMarks.begin(), g_RolesMarks.end(), "two"));

    // Replacing the keyframe erases its fragments before the new script runs.
    m_Movies.Stop();
    ASSERT_EQ(1, Key("GlobalScript", 2, 0, "T.ScriptExc(0, 'T.Mark(\"c\")')"));
    auto* script = static_cast<SMovieScriptRole*>(m_Movies.FindRole("GlobalScript"));
    EXPECT_EQ(" T.Mark(\"c\")", *script->GetFragments().At(0, 2));
    // The new script writes attribute 0 only, so attribute 1 is empty because the old keyframe's
    // fragments were erased, not overwritten.
    EXPECT_EQ(nullptr, script->GetFragments().At(1, 2));
}

TEST_F(MovieRolesTest, ImageEditorStepsWrapTheRotationAndStopAtZero)
{
    RolesEditorHost host;
    m_Movies.SetEditorHost(&host);
    // Built directly rather than through the manager, as HandleMouseEvent works on the keyframe
    // data passed to it.
    SImageRole image(&m_Movies, "img", "title.png", 1);
    // The modifier picks the m_Rot slot that changes. Rotation wraps at 65535: 65530 + 10 = 65540
    // becomes 5, and 3 - 10 = -7 becomes 65528. Alpha and scale stop at 0, and a step that changes
    // nothing answers 0. An alpha step of 4 adds 1.
    struct Case {
        int32_t m_Modifier, m_Step, m_Index, m_Before, m_After, m_Changed;
    } cases[] = {
        {kMovieModRotate, 10, MOVIE_IMAGE_ROT, 65530, 5, 1},
        {kMovieModRotate, -10, MOVIE_IMAGE_ROT, 3, 65528, 1},
        {kMovieModAlpha, -4, MOVIE_IMAGE_ALPHA, 0, 0, 0},
        {kMovieModAlpha, 4, MOVIE_IMAGE_ALPHA, 50, 51, 1},
        {kMovieModScale, -1, MOVIE_IMAGE_SCALE, 0, 0, 0},
        {kMovieModScale, -1, MOVIE_IMAGE_SCALE, 100, 99, 1},
    };
    for (const Case& c : cases) {
        SLogicMovieKeyFrameData kf;
        kf.m_Rot[c.m_Index] = c.m_Before;
        SMovieMouseEvent ev;
        // Event 3 takes its step from m_Y.
        ev.m_Event = 3;
        ev.m_Y = c.m_Step;
        ev.m_Modifiers = c.m_Modifier;
        EXPECT_EQ(c.m_Changed, image.HandleMouseEvent(kf, ev)) << c.m_Before << " + " << c.m_Step;
        EXPECT_EQ(c.m_After, kf.m_Rot[c.m_Index]) << c.m_Before << " + " << c.m_Step;
    }
    SLogicMovieKeyFrameData kf;
    SMovieMouseEvent drag;
    // Event 5 carries a move in m_X and m_Y, which goes to the keyframe's position instead of
    // m_Rot.
    drag.m_Event = 5;
    drag.m_X = 7;
    drag.m_Y = -3;
    EXPECT_EQ(1, image.HandleMouseEvent(kf, drag));
    EXPECT_EQ(7, kf.m_Pos[0]);
    EXPECT_EQ(-3, kf.m_Pos[1]);
}

TEST_F(MovieRolesTest, ImageMovesOnACurveAndForcedHiddenKeepsAlphaZero)
{
    Stage(50);
    ASSERT_EQ(1, m_Movies.CreateImageRole("img", "card.png"));
    ASSERT_EQ(1, m_Movies.ChgRoleKeyFrame("img", 0, 1, 10, 20, 0, 0, 100, 100, "", kMovieTransCurve));
    ASSERT_EQ(1, m_Movies.ChgRoleKeyFrame("img", 20, 1, 30, 40, 0, 0, 100, 100, "", 0));
    m_Log.clear();
    m_Movies.Seek(0);
    EXPECT_EQ(std::vector<std::string>{"CreateImageUnit(card.png)"}, Calls("CreateImageUnit"));
    // The target is the next keyframe's position. 20 frames are 1000 ms, plus 50 gives 1050; the
    // final 1 is the curve asked for by the first keyframe.
    EXPECT_EQ(std::vector<std::string>{"ChangeImageUnitPos(7,30,40,0,1050,1)"}, Calls("ChangeImageUnitPos"));
    // The keyframe's 100 reaches the facade as 1.
    EXPECT_EQ(std::vector<std::string>{"SetImageUnitAlpha(7,1)"}, Calls("SetImageUnitAlpha"))
        << "the keyframe's alpha";
    ASSERT_EQ(1, m_Movies.ForceRoleVisible("img", 0));
    m_Log.clear();
    m_Movies.Seek(0);
    // Looks at the last alpha set, since that is the one that stays on screen; it must be 0
    // although the keyframe says visible with alpha 100.
    EXPECT_EQ("SetImageUnitAlpha(7,0)", Calls("SetImageUnitAlpha").back());
    m_Movies.Seek(10);
    // Forced hiding works through alpha and keeps the image unit, which is destroyed when the
    // movie is unloaded.
    EXPECT_TRUE(Calls("DestoryImageUnit").empty());
    m_Movies.Unload();
    EXPECT_EQ(std::vector<std::string>{"DestoryImageUnit(7)"}, Calls("DestoryImageUnit"));
}

// A script role's fragment that changes an image's picture runs the image's own fragments inside
// it (the change seeks the image to the film's frame): the current role is the image there, the
// script role again for the rest of its fragment, and none after it.
TEST_F(MovieRolesTest, APictureChangedFromAScriptRoleHandsTheCurrentRoleBack)
{
    Stage(20);
    ASSERT_EQ(1, m_Movies.CreateImageRole("img", "card.png"));
    ASSERT_EQ(1, m_Movies.ChgRoleKeyFrame("img", 2, 1, 10, 20, 0, 0, 100, 100, "T.ImageExc(0, 'T.Mark(T.Is(\"img\"))')", 0));
    ASSERT_EQ(1, m_Movies.CreateScriptRole("stage"));
    ASSERT_EQ(1, Key("stage", 5, 0, "T.ScriptExc(0, 'T.Mark(T.ChgImage(\"img\", \"logo.png\")) T.Mark(T.Is(\"stage\"))')"));
    m_Movies.Seek(0);
    m_Movies.Play(0);
    // Starting the movie can raise player events, which are marked too, so the marks are cleared
    // after Play.
    g_RolesMarks.clear();
    for (int i = 0; i < 5; ++i)
        m_Movies.TimeTrigger20FPS();
    ASSERT_EQ(5u, m_Movies.GetCurFrame());
    // The first "img:yes" is the image reaching its own keyframe at frame 2. At frame 5 ChgImage
    // seeks the image, which runs that fragment again; Lua finishes this argument before calling
    // Mark, so the second "img:yes" comes ahead of the result "1". Then the script role is current
    // again.
    EXPECT_EQ((std::vector<std::string>{"img:yes", "img:yes", "1", "stage:yes"}), g_RolesMarks);
    EXPECT_EQ((std::vector<std::string>{"CreateImageUnit(card.png)", "CreateImageUnit(logo.png)"}), Calls("CreateImageUnit"));
    EXPECT_TRUE(m_Env->DoString("assert(CurMovieRole == nil)"));
    // The guard against new globals is back on once no role's script runs.
    EXPECT_FALSE(m_Env->DoString("RolesStrayGlobal = 1"));
}

TEST_F(MovieRolesTest, AudioPlaysWhenReachedNotWhenSeekedPast)
{
    Stage(30);
    ASSERT_EQ(1, m_Movies.CreateAudioRole("snd", "a.ogg"));
    ASSERT_EQ(1, Key("snd", 4, 0, "T.Play(500)"));
    // Frame 6 lies past the keyframe at 4, so the seek must stay silent; the four ticks below land
    // on frame 4 itself.
    m_Movies.Seek(6);
    EXPECT_TRUE(Calls("PlaySound").empty()) << "a seek past the keyframe does not replay it";
    m_Movies.Seek(0);
    m_Movies.Play(0);
    for (int i = 0; i < 4; ++i)
        m_Movies.TimeTrigger20FPS();
    // Sound ids count over the whole process: the id comes from the role.
    auto* audio = static_cast<SMovieAudioRole*>(m_Movies.FindRole("snd"));
    const int32_t first = audio->GetSoundId();
    // T.Play(500) reaches the audio system as 0.5, and the 1000 further down as 1.
    EXPECT_EQ(std::vector<std::string>{"PlaySound(a.ogg,0.5,1,0,1," + std::to_string(first) + ",0)"},
              Calls("PlaySound"));
    m_Log.clear();
    audio->Play(1000, 1, 0);
    // Compares the whole log, so it proves the order of the two calls and that nothing else was
    // called.
    EXPECT_EQ((std::vector<std::string>{"StopSound(a.ogg," + std::to_string(first) + ")",
                                        "PlaySound(a.ogg,1,1,1,1," + std::to_string(first + 1) + ",0)"}),
              m_Log)
        << "the first sound stops before the second starts, with a fresh id";
    m_Log.clear();
    m_Movies.Unload();
    // Unloading stops the sound still held, which is the second one.
    EXPECT_EQ(std::vector<std::string>{"StopSound(a.ogg," + std::to_string(first + 1) + ")"}, Calls("StopSound"));
}

TEST_F(MovieRolesTest, SubtitleClearsBeforeItsFirstKeyFrameAndADisabledDirectorIsSilent)
{
    Stage(30);
    ASSERT_EQ(1, Key("Subtitle", 5, 0, "T.Mark('line')"));
    ASSERT_EQ(1, Key("Director", 5, 0, "T.Mark('cut')"));
    g_RolesMarks.clear();
    m_Movies.Seek(2);
    // Frame 2 is before the first keyframe, so no line is shown; the clear arrives as a player
    // event through the OnPlayerEvent table.
    EXPECT_EQ(std::vector<std::string>{"SceneClear"}, g_RolesMarks);
    g_RolesMarks.clear();
    m_Movies.Seek(5);
    // The subtitle's keyframe was set first, so the order in which keyframes are added does not
    // decide which role runs first.
    EXPECT_EQ((std::vector<std::string>{"cut", "line"}), g_RolesMarks) << "the director first";
    m_Movies.FindRole("Director")->Enable(0);
    g_RolesMarks.clear();
    m_Movies.Seek(5);
    EXPECT_EQ(std::vector<std::string>{"line"}, g_RolesMarks);
}

TEST_F(MovieRolesTest, EffectSeeksItsTimeAndGlidesAfterATransition)
{
    Stage(60);
    ASSERT_EQ(1, m_Movies.CreateEffectRole("fx", "spark"));
    ASSERT_EQ(1, Key("fx", 10, 100, "", MOVIE_TRANS_NONE));
    ASSERT_EQ(1, Key("fx", 40, 200));
    m_Log.clear();
    m_Movies.Seek(30);
    EXPECT_EQ(std::vector<std::string>{"PlayEffect(spark)"}, Calls("PlayEffect"));
    const int32_t node = m_Movies.FindNodeRole("fx")->GetNode();
    // (30 - 10) frames at 50 ms each are 1000 ms: the effect joins at the age it would have had if
    // played from its first keyframe.
    EXPECT_EQ(std::vector<std::string>{"SeekSceneNode(" + std::to_string(node) + ",1000)"}, Calls("SeekSceneNode"))
        << "frame 30 of a life from frame 10";
    m_Movies.Seek(5);
    EXPECT_EQ(-1, m_Movies.FindNodeRole("fx")->GetNode()) << "before its first keyframe the effect is gone";
}

TEST_F(MovieRolesTest, EntityFragmentsAreStoredPerAttributeAndItsCharacterGoesWithTheRole)
{
    Stage(30);
    // Counted first so that the checks below compare against whatever the fixture already has
    // alive.
    const int32_t before = LiveCharacters();
    ASSERT_EQ(1, m_Movies.CreateNormalNpcRole("hero", 3));
    EXPECT_EQ(0, m_Movies.CreateNormalNpcRole("hero", 3)) << "names are unique";
    ASSERT_EQ(1, Key("hero", 0, 100, "T.EntityExc(0, 'A') T.EntityExc(0, 'B') T.EntityExc(17, 'X')"));
    auto* hero = static_cast<SMovieEntityRole*>(m_Movies.FindRole("hero"));
    ASSERT_NE(nullptr, hero->GetFragments().At(0, 0));
    EXPECT_EQ(" A B", *hero->GetFragments().At(0, 0));
    // The new text writes attribute 2 only, so an empty attribute 0 shows that the old fragments
    // were erased.
    ASSERT_EQ(1, Key("hero", 0, 100, "T.EntityExc(2, 'T.Mark(\"c\")')"));
    EXPECT_EQ(nullptr, hero->GetFragments().At(0, 0)) << "replacing a keyframe erases its fragments";
    m_Movies.Seek(1);
    SNpc* npc = m_Movies.FindNpcRole("hero");
    ASSERT_NE(nullptr, npc);
    EXPECT_EQ(npc, m_Movies.FindNpcRoleById(npc->GetId()));
    EXPECT_EQ(before + 1, LiveCharacters());
    m_Movies.Unload();
    EXPECT_EQ(before, LiveCharacters()) << "the spawned character is removed with its role";
}

// Scripts that end the movie while roles are walked, compiled or seeked: every role they free
// stays valid until the call into it returns (run under AddressSanitizer by the sanitizer pass).
TEST_F(MovieRolesTest, AnUnloadDuringARoleWalkIsClean)
{
    // "advance" unloads from a fragment run by a tick, "compile" from keyframe text run while the
    // keyframe is being set.
    struct Case {
        const char* m_Name;
        bool m_DuringCompile;
    } cases[] = {{"advance", false}, {"compile", true}};
    for (const Case& c : cases) {
        Stage(40);
        ASSERT_EQ(1, m_Movies.CreateNormalNpcRole("a_hero", 3)) << c.m_Name;
        ASSERT_EQ(1, m_Movies.CreateEffectRole("b_fx", "spark"));
        ASSERT_EQ(1, m_Movies.CreateImageRole("c_img", "card.png"));
        ASSERT_EQ(1, m_Movies.CreateAudioRole("d_snd", "a.ogg"));
        ASSERT_EQ(1, m_Movies.CreateScriptRole("e_script"));
        // Gives each role a state at frame 0 and a transition under way when the movie ends.
        for (const char* role : {"a_hero", "b_fx", "c_img", "d_snd", "e_script"})
            ASSERT_EQ(1, Key(role, 0, 1, "", MOVIE_TRANS_LINE));
        ASSERT_EQ(1, Key("a_hero", 2, 5, "T.EntityExc(0, 'T.Mark(\"late\")')"));
        ASSERT_EQ(1, Key("e_script", 2, 0, "T.ScriptExc(0, 'T.Mark(\"late\")')"));
        g_RolesMarks.clear();
        if (c.m_DuringCompile) {
            // The text unloads the movie in the middle of this call, yet the call still answers 1.
            EXPECT_EQ(1, Key("e_script", 3, 0, "T.Unload()")) << c.m_Name;
        } else {
            // Attribute 0 unloads the movie, so attribute 1 of the same keyframe must not run, nor
            // the frame 2 fragments of a_hero and e_script. A run of one of them would leave a
            // "late" mark.
            ASSERT_EQ(1, Key("GlobalScript", 2, 0, "T.ScriptExc(0, 'T.Unload()') T.ScriptExc(1, 'T.Mark(\"late\")')"));
            m_Movies.Seek(0);
            m_Movies.Play(0);
            m_Movies.TimeTrigger20FPS();
            m_Movies.TimeTrigger20FPS();
        }
        EXPECT_EQ(0, m_Movies.IsProcess()) << c.m_Name;
        EXPECT_TRUE(m_Movies.GetRoles().empty()) << c.m_Name;
        EXPECT_EQ(0, std::count(g_RolesMarks.begin(), g_RolesMarks.end(), "late")) << c.m_Name;
        // A tick with no movie loaded has to be harmless, and the next case stages a new movie on
        // the same manager.
        m_Movies.TimeTrigger20FPS();
    }
}

// Seeking a character on stage past a keyframe: the latest action fragment before that keyframe is
// the character's action, run again and fast-forwarded; without one the channels stop and the
// character stands.
TEST_F(MovieRolesTest, ASeekRestoresTheRolesActionOrStopsItsChannels)
{
    struct Case {
        const char* m_Text;
        bool m_Restored;
    } cases[] = {{"T.EntityExc(0, 'T.Mark(\\'acted\\')')", true}, {"", false}};
    for (const Case& c : cases) {
        Stage(30);
        ASSERT_EQ(1, m_Movies.CreateNormalNpcRole("hero", 3));
        ASSERT_EQ(1, Key("hero", 0, 100, c.m_Text));
        // The second keyframe has no text, so in the first case the latest action fragment is
        // still the one at frame 0.
        ASSERT_EQ(1, Key("hero", 10, 100));
        m_Movies.Seek(1);
        SNpc* npc = m_Movies.FindNpcRole("hero");
        ASSERT_NE(nullptr, npc);
        SMeshUnit& mesh = npc->GetRepresent().GetMesh();
        // The mesh needs a node and a playing action, or there would be no channel whose stop
        // could be logged.
        ASSERT_TRUE(mesh.Create(0, nullptr, 0));
        mesh.PlayAction("wave", 0, -1, 1.0f, 2, 0, 0, 0, 0);
        g_RolesMarks.clear();
        m_Log.clear();
        m_Movies.Seek(15);
        const std::vector<std::string> stops = Calls("StopSceneNodeAction");
        const auto acted = std::count(g_RolesMarks.begin(), g_RolesMarks.end(), "acted");
        if (c.m_Restored) {
            EXPECT_EQ(1, acted);
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(stops.empty()) << stops.front();
        } else {
            EXPECT_EQ(0, acted);
            // An ASSERT, because the next lines index into the list.
            ASSERT_EQ(1u, stops.size());
            // find returning 0 means the line starts with this text; the remaining arguments are
            // left open.
            EXPECT_EQ(0u, stops[0].find("StopSceneNodeAction(" + std::to_string(mesh.GetNode()) + ",wave,"))
                << stops[0];
            EXPECT_EQ(NPCDO_STAND, npc->GetAction().GetCurKind());
        }
        m_Movies.Unload();
    }
}

// The editor switches a role between its own character and a participant's look-alike; the role's
// kind, template and character stay consistent.
TEST_F(MovieRolesTest, TheEditorSwitchesARolesCharacterKind)
{
    Stage(10);
    ASSERT_EQ(1, m_Movies.CreateNormalNpcRole("hero", 3));
    ASSERT_EQ(1, Key("hero", 0, 100));
    m_Movies.Seek(0);
    auto* hero = static_cast<SMovieEntityRole*>(m_Movies.FindRole("hero"));
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(0, hero->ChgAttr("NpcType", "0")) << "outside the editor";
    RolesEditorHost host;
    m_Movies.SetEditorHost(&host);
    struct Case {
        const char* m_Value;
        int32_t m_Result, m_Kind;
    } cases[] = {{"0", 1, 0}, {"0", 0, 0}, {"5", 0, 0}, {"-2", 0, 0}, {"-1", 1, -1}};
    for (const Case& c : cases) {
        const int32_t before = hero->GetNpcIdx();
        EXPECT_EQ(c.m_Result, hero->ChgAttr("NpcType", c.m_Value)) << c.m_Value;
        EXPECT_EQ(c.m_Kind, hero->GetRtType()) << c.m_Value;
        // Fetched anew in each round, because a switch can give the role another character.
        SNpc* npc = hero->GetNpc();
        ASSERT_NE(nullptr, npc) << c.m_Value;
        EXPECT_EQ(3, hero->GetNpcTemplate()) << c.m_Value;
        EXPECT_EQ(3, npc->GetTemplateId()) << c.m_Value;
        if (c.m_Result == 0) {
            EXPECT_EQ(before, hero->GetNpcIdx()) << c.m_Value;
        }
    }
    m_Movies.Unload();
    // The host is a local of this test, so the manager has to let go of it before the test
    // returns.
    m_Movies.SetEditorHost(nullptr);
}
